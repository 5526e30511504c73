#include "app/positions/trailing_dialog.h"

#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "widgets/decimal_field.h"
#include "widgets/finish_typed_fields.h"
#include "widgets/dialog_buttons.h"
#include "widgets/refusal_line.h"

#include "support/ui_text.h"
#include "trading/currency_converter.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace tessaro {

namespace {

constexpr int DIALOG_WIDTH_PX = 420;
constexpr int PCT_WIDTH_PX = 60;
constexpr int PRESET_WIDTH_PX = 45;
constexpr double DISTANCE_MAX = 999999999.0;
constexpr double DEFAULT_DISTANCE_USD = 10.0;
constexpr double PRESETS[] = {1.0, 2.0, 3.0, 5.0};
// Either mark is a percentage's decimal mark, by the typed number fields' rule.
const DecimalRange PCT_RANGE{0.0, 100.0, 2};
// The longest refusal at the dialog's width (a first stop past the quote: the side it must stand
// on, where it would stand, the distance it needs) takes six lines.
constexpr int REFUSAL_LINES = 6;
const QString PCT_FIELD_NAME = QStringLiteral("Theo % vốn");

// The percentages the distance field can hold: up to the one whose distance is the field's top,
// to the field's decimals (37.95 % of 100 000 $ in dong), never more than 100 %.
DecimalRange pct_range_for(double total_equity_usd, double rate) {
    DecimalRange range = PCT_RANGE;
    const double full = total_equity_usd * rate;
    const double scale = std::pow(10.0, range.decimals);
    if (full > 0) range.top = std::min(range.top, std::floor(DISTANCE_MAX / full * 100.0 * scale) / scale);
    return range;
}

// A range's end as the field's own refusal writes it: the interface locale's shortest text.
QString range_end_text(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

TrailingSlDialog::TrailingSlDialog(TrailingDialogInput input_, QWidget* parent) : QDialog(parent), input(std::move(input_)) {
    setWindowTitle(ui_text(QStringLiteral("Thiết lập Trailing SL - Vị thế ") + QString::number(input.idx)));
    setFixedWidth(DIALOG_WIDTH_PX);
    const CurrencyConverter* converter = input.converter.get();
    const QString symbol = converter ? converter->symbol() : QStringLiteral("$");
    rate = converter ? converter->rate_for() : 1.0;
    auto* layout = new QVBoxLayout(this);

    auto* form = new QFormLayout();
    trailing_checkbox = new QCheckBox(ui_text("Kích hoạt Trailing SL"), this);
    trailing_checkbox->setChecked(input.trailing_sl_enabled);
    form->addRow(ui_text(QString::fromUtf8("Trạng thái:")), trailing_checkbox);
    // An amount of money by the typed number fields' rule, in every currency: "1,5" is one and a
    // half, "1.000" and "50.000" are refused by name (the toolkit's reader made them 15 and 1).
    trailing_distance_input = new DecimalSpinBox(this);
    trailing_distance_input->set_field_name(QStringLiteral("Khoảng cách Trailing"));
    connect(trailing_distance_input, &DecimalSpinBox::refused, this, [this](const QString& message) {
        const QScopedValueRollback took_back(_refusal_took_back, true);
        emit refused(message, trailing_distance_input);
    });
    trailing_distance_input->setRange(0.0, DISTANCE_MAX);
    trailing_distance_input->setDecimals(2);
    trailing_distance_input->setSuffix(QLatin1Char(' ') + symbol);
    const double distance = input.trailing_distance.value_or(DEFAULT_DISTANCE_USD);
    trailing_distance_input->setValue(converter ? converter->to_display(distance) : distance);
    _opened_value = trailing_distance_input->value();
    form->addRow(ui_text(QString::fromUtf8("Khoảng cách (") + symbol + QStringLiteral("):")), trailing_distance_input);
    layout->addLayout(form);

    auto* pct_row = new QHBoxLayout();
    pct_row->addWidget(new QLabel(ui_text(QString::fromUtf8("Theo % vốn:")), this));
    pct_manual_input = new DecimalLineEdit(pct_range_for(input.total_equity_usd, rate), this);
    pct_manual_input->set_field_name(PCT_FIELD_NAME);
    pct_manual_input->setPlaceholderText(QStringLiteral("%"));
    pct_manual_input->setFixedWidth(PCT_WIDTH_PX);
    connect(pct_manual_input, &DecimalLineEdit::keeping_before_typing, this,
            [this] { _distance_before_pct = trailing_distance_input->value(); });
    connect(pct_manual_input, &QLineEdit::textChanged, this, [this](const QString& text) { apply_pct_to_dist(text); });
    connect(pct_manual_input, &DecimalLineEdit::refused, this, [this](const QString& message) {
        if (_distance_before_pct) trailing_distance_input->setValue(*_distance_before_pct);
        _distance_before_pct = trailing_distance_input->value();
        emit refused(message, pct_manual_input);
    });
    pct_row->addWidget(pct_manual_input);
    for (const double preset : PRESETS) {
        const QString text = fixed_point_text(preset, 1);
        auto* button = new QPushButton(ui_text(text + QLatin1Char('%')), this);
        button->setFixedWidth(PRESET_WIDTH_PX);
        // Enter is the apply button's: a preset took it as the dialog's first button, and Enter in
        // the distance replaced the distance with 1 % of the equity.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, text] { apply_preset(text); });
        pct_row->addWidget(button);
        preset_buttons.push_back(button);
    }
    pct_row->addStretch();
    layout->addLayout(pct_row);

    info_label = new QLabel(this);
    info_label->setStyleSheet(QStringLiteral(
        "color: #D32F2F; font-weight: bold; padding: 10px; background: #FFEBEE; border-radius: 4px;"));
    layout->addWidget(info_label);
    connect(trailing_distance_input, &DecimalSpinBox::valueChanged, this, [this] { update_info(); });
    update_info();

    refusal_line = new RefusalLine(this, REFUSAL_LINES);
    layout->addWidget(refusal_line);
    // The distance is booked as it stands: what its refusal took back is no distance the trader
    // typed. A percentage refused puts back the distance that stood before it, shown beside it,
    // and a first stop past the quote is checked again at each apply.
    connect(this, &TrailingSlDialog::refused, this, [this](const QString& message, QWidget* field) {
        refusal_line->tell(message, field,
                           _refusal_took_back ? RefusalLine::FieldHolds::TakenBack : RefusalLine::FieldHolds::Refused);
    });

    ok_btn = new QPushButton(ui_text(QString::fromUtf8("ÁP DỤNG THAY ĐỔI")), this);
    mark_dialog_button(ok_btn, DialogButtonRole::Confirm);
    ok_btn->setDefault(true);
    connect(ok_btn, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok_btn);
}

void TrailingSlDialog::accept() {
    if (!finish_typed_fields(*this) || refusal_line->holds_back_confirm()) return;
    // A first stop the market has already crossed would close the position at the next tick: the
    // trader changes the distance or cancels. A running trailing stop left as it is moves nothing.
    if (trailing_checkbox->isChecked() && !keeps_running_trailing() && input.first_stop_refusal) {
        if (const QString refusal = input.first_stop_refusal(distance_usd()); !refusal.isEmpty()) {
            emit refused(refusal, trailing_distance_input);
            select_typed_field(*trailing_distance_input);
            return;
        }
    }
    QDialog::accept();
}

void TrailingSlDialog::apply_preset(const QString& text) {
    const DecimalRange& range = pct_manual_input->range();
    if (decimal_value(text, range)) {
        pct_manual_input->setText(ui_text(text));
        return;
    }
    emit refused(decimal_refusal(PCT_FIELD_NAME, text, range, range_end_text(range.bottom), range_end_text(range.top),
                                 pct_manual_input->text().trimmed()),
                 pct_manual_input);
    select_typed_field(*pct_manual_input);
}

void TrailingSlDialog::apply_pct_to_dist(const QString& pct_val) {
    try {
        // The one reading of the field: a text it will refuse moves nothing.
        const std::optional<double> pct = decimal_value(pct_val, pct_manual_input->range());
        if (!pct) return;
        trailing_distance_input->setValue(*pct / 100.0 * input.total_equity_usd * rate);
    } catch (const std::exception&) {
        log_caught_failure("TrailingSlDialog::apply_pct_to_dist");
    }
}

double TrailingSlDialog::distance_usd() const {
    const double shown = trailing_distance_input->value();
    return input.converter ? input.converter->from_display(shown) : shown;
}

bool TrailingSlDialog::keeps_running_trailing() const {
    return input.trailing_sl_enabled && trailing_checkbox->isChecked() && trailing_distance_input->value() == _opened_value;
}

void TrailingSlDialog::update_info() {
    const double dist_usd = distance_usd();
    const double percent = input.total_equity_usd > 0 ? dist_usd / input.total_equity_usd * 100.0 : 0.0;
    const QString amount = input.converter ? input.converter->format(dist_usd) : fixed_point_text(dist_usd, 2);
    info_label->setText(ui_text(QString::fromUtf8("Tương ứng rủi ro: ") + fixed_point_text(percent, 2) +
                                QString::fromUtf8("% vốn (~") + amount + QLatin1Char(')')));
}

}  // namespace tessaro
