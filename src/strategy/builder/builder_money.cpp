// The money fields: USD amounts shown in the display currency, typed amounts read back in USD,
// and the currency refresh from the owner window.
#include "strategy/builder/custom_strategy_dialog.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "strategy/builder/strategy_builder_owner.h"
#include "strategy/builder/strategy_builder_prompts.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

constexpr double MIN_READ_RATE = 1e-12;
constexpr double EMPTY_TRAILING_USD = 10.0;

int money_decimals(const BuilderConverter& converter, const QString& code) {
    return converter.offers_decimals_for() ? converter.decimals_for(code)
                                           : (code == QLatin1String("VND") || code == QLatin1String("JPY") ? 0 : 2);
}

// The field text of a USD amount in `code`, "." as decimal point.
QString field_text(const BuilderConverter& converter, const QString& code, std::optional<double> usd_value) {
    try {
        const double value = converter.to_display(usd_value.value_or(0.0), code);
        const int decimals = money_decimals(converter, code);
        if (!std::isfinite(value) || decimals < 0) return QStringLiteral("0");
        return QString::fromStdString(format_fixed(value, decimals));
    } catch (...) {
        log_caught_failure("showing a strategy money value");
        return QStringLiteral("0");
    }
}

// The text the program writes, in the interface language's decimal mark, as the trader would
// type it there.
QString in_field_notation(QString text) {
    const QString mark = QLocale().decimalPoint();
    if (mark != QLatin1String(".")) text.replace(QLatin1Char('.'), mark);
    return text;
}

}  // namespace

void CustomStrategyDialog::_take_currency_decimals() {
    int decimals = 2;
    try {
        decimals = std::max(0, money_decimals(*converter, display_currency));
    } catch (...) {
        log_caught_failure("reading the decimals of the strategy currency");
    }
    for (QLineEdit* field : {sl_input, tp_input, trailing_distance_input})
        if (auto* money = qobject_cast<DecimalLineEdit*>(field)) money->set_decimals(decimals);
    // What an empty field holds, as the program writes an amount there: nothing ("0.00" in
    // dollars, "0" in dong), and for the trailing distance its 10 USD in the currency beside it.
    const QString zero = in_field_notation(QString::fromStdString(format_fixed(0.0, decimals)));
    sl_input->setPlaceholderText(ui_text(zero));
    tp_input->setPlaceholderText(ui_text(zero));
    trailing_distance_input->setPlaceholderText(ui_text(in_field_notation(_currency_input_text(EMPTY_TRAILING_USD))));
}

QString CustomStrategyDialog::_currency_input_text(std::optional<double> usd_value) const {
    return field_text(*converter, display_currency, usd_value);
}

void CustomStrategyDialog::_update_money_input(QLineEdit* field, double usd_value) {
    const QString tooltip = converter->format(usd_value, display_currency);
    field->setText(ui_text(in_field_notation(_currency_input_text(usd_value))));
    field->setToolTip(ui_text(tooltip));
}

void CustomStrategyDialog::_update_sl_input(double usd_value) { _update_money_input(sl_input, usd_value); }
void CustomStrategyDialog::_update_tp_input(double usd_value) { _update_money_input(tp_input, usd_value); }
void CustomStrategyDialog::_update_trailing_input(double usd_value) {
    _update_money_input(trailing_distance_input, usd_value);
}

double CustomStrategyDialog::_read_money(const QLineEdit* field, double on_empty, double on_failure) const {
    const QString text = field->text().trimmed();
    if (text.isEmpty()) return on_empty;
    try {
        // "." and "," alike mark the decimals; a text with both, or two of either, is no number.
        const std::optional<DecimalText> number = read_decimal_text(text);
        // The application converter reads text that is no number as 0.0.
        if (converter->offers_parse_display_to_usd())
            return number ? converter->parse_display_to_usd(number->value, display_currency) : 0.0;
        if (!number) return on_failure;
        double rate = 1.0;
        if (const auto* rates = converter->rates())
            if (const double* entry = rates->find(display_currency)) rate = *entry;
        if (std::isnan(rate)) return on_failure;
        return number->value / std::max(rate, MIN_READ_RATE);
    } catch (...) {
        log_caught_failure("reading a strategy money value");
        return on_failure;
    }
}

double CustomStrategyDialog::get_usd_sl() const { return _read_money(sl_input, 0.0, 0.0); }
double CustomStrategyDialog::get_usd_tp() const { return _read_money(tp_input, 0.0, 0.0); }
// An empty trailing field is 10 USD in every currency, before the converter is asked.
double CustomStrategyDialog::get_usd_trailing() const {
    return _read_money(trailing_distance_input, EMPTY_TRAILING_USD, EMPTY_TRAILING_USD);
}

void CustomStrategyDialog::refresh_currency() {
    if (!parent) return;
    std::shared_ptr<BuilderConverter> owner_converter = parent->converter();
    if (!owner_converter) return;

    struct Staged {
        QLineEdit* field;
        QString text;
        QString tooltip;
    };
    // Amounts read in the old currency. The trailing field is rewritten too, ticked or not,
    // so that its text is always in the currency beside it; left empty it stays empty (it
    // means 10 USD in every currency).
    std::vector<std::pair<QLineEdit*, double>> amounts{{sl_input, get_usd_sl()}, {tp_input, get_usd_tp()}};
    if (!trailing_distance_input->text().trimmed().isEmpty())
        amounts.emplace_back(trailing_distance_input, get_usd_trailing());

    const QString code = owner_converter->display_currency();
    // Every new text is made before anything changes, so a failing converter leaves the old
    // currency, labels and fields in place.
    std::vector<Staged> staged;
    try {
        for (const auto& [field, usd] : amounts) {
            const QString tooltip = owner_converter->format(usd, code);
            staged.push_back({field, in_field_notation(field_text(*owner_converter, code, usd)), tooltip});
        }
    } catch (const std::exception& e) {
        log_caught_failure("changing the strategy currency");
        strategy_builder_prompts().warning(this, ui_text("Cảnh báo"),
                                           ui_text("Không thể đổi tiền tệ: ") + QString::fromUtf8(e.what()));
        return;
    }

    converter = std::move(owner_converter);
    display_currency = code;
    _take_currency_decimals();
    const QString label = ui_text(QStringLiteral(" %1 ").arg(code));
    for (QLabel* currency_label : {currency_sl_label, currency_tp_label, currency_trailing_label})
        currency_label->setText(label);
    for (const Staged& s : staged) {
        s.field->setText(ui_text(s.text));
        s.field->setToolTip(ui_text(s.tooltip));
    }
    strategy_builder_prompts().information(this, ui_text("Cập nhật"), ui_text("Đã reload tiền tệ: " + code));
}

QString CustomStrategyDialog::smart_float(double v) {
    if (!std::isfinite(v)) throw Error(QStringLiteral("cannot convert float %1 to integer").arg(v));
    if (v == std::trunc(v)) return QString::number(v, 'g', 6);
    return fixed_point_text(v, 2);
}

}  // namespace tessaro
