#include "app/positions/sl_tp_dialog.h"

#include "platform/base/core_log.h"
#include "widgets/decimal_field.h"
#include "widgets/finish_typed_fields.h"
#include "widgets/point_validator.h"

#include "platform/base/number_format.h"
#include "support/ui_text.h"
#include "widgets/readable_colour.h"
#include "widgets/refusal_line.h"
#include "trading/currency_converter.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace tessaro {

namespace {

constexpr int DIALOG_WIDTH_PX = 360;
constexpr int PRESET_WIDTH_PX = 45;
constexpr double PRICE_MAX = 999999.0;
constexpr int PRICE_INPUT_DECIMALS = 5;
constexpr double PCT_MAX = 100.0;
constexpr int PCT_DECIMALS = 2;
constexpr double PRESETS[] = {0.5, 1.0, 2.0, 5.0};
// The longest refusal at the dialog's width (a percentage that may hold a thousands mark, with
// what the field keeps) takes four lines.
constexpr int REFUSAL_LINES = 4;
// The projection's longest text (why a level on the wrong side makes no gain or loss) and the
// padding its first look carries.
constexpr int PROJECTION_LINES = 2;
constexpr int PROJECTION_PADDING_PX = 10;
const char* const GAIN_COLOUR = "#2E7D32";
const char* const LOSS_COLOUR = "#D32F2F";

// A percentage is no price: either mark is its decimal mark, by the typed number fields' rule.
const DecimalRange PCT_RANGE{0.0, PCT_MAX, PCT_DECIMALS};

}  // namespace

SlTpDialog::SlTpDialog(SlTpDialogInput input_, QWidget* parent) : QDialog(parent), input(std::move(input_)) {
    setWindowTitle(ui_text(QStringLiteral("Thiết lập ") + field().toUpper()));
    setFixedWidth(DIALOG_WIDTH_PX);
    auto* layout = new QVBoxLayout(this);

    info_label = new QLabel(ui_text(QStringLiteral("<b>") + input.order_type.toUpper() + QStringLiteral("</b> ") +
                                    QString::fromStdString(format_float_repr(std::round(input.lots * 1e8) / 1e8)) + QStringLiteral(" Lot | Entry: ") +
                                    fixed_point_text(input.entry_price, 5)),
                            this);
    info_label->setStyleSheet(QStringLiteral("padding: 8px; background: #E8EAF6; border-radius: 4px; color: #1A237E;"));
    layout->addWidget(info_label);

    layout->addWidget(new QLabel(ui_text(QStringLiteral("\nGiá ") + field().toUpper() + QString::fromUtf8(" mục tiêu:")), this));
    price_input = new QLineEdit(this);
    price_input->setValidator(make_point_validator(PRICE_MAX, PRICE_INPUT_DECIMALS, price_input));
    mark_plain_field(price_input, PlainField::Price);
    if (input.current_val && *input.current_val != 0.0) price_input->setText(QString::fromStdString(format_float_repr(*input.current_val)));
    price_input->setPlaceholderText(ui_text("Để trống = Không đặt"));
    layout->addWidget(price_input);

    layout->addWidget(new QLabel(ui_text("Số % vốn (Equity):"), this));
    pct_input = new DecimalLineEdit(PCT_RANGE, this);
    pct_input->set_field_name(QStringLiteral("Số % vốn"));
    pct_input->setPlaceholderText(ui_text("Vd: 1.5"));
    connect(pct_input, &DecimalLineEdit::keeping_before_typing, this, [this] { _price_before_pct = price_input->text(); });
    layout->addWidget(pct_input);

    auto* presets = new QHBoxLayout();
    for (const double preset : PRESETS) {
        auto* button = new QPushButton(ui_text(fixed_point_text(preset, 1) + QLatin1Char('%')), this);
        button->setFixedWidth(PRESET_WIDTH_PX);
        connect(button, &QPushButton::clicked, this, [this, preset] { update_price_from_pct(preset); });
        presets->addWidget(button);
        preset_buttons.push_back(button);
    }
    layout->addLayout(presets);

    calc_label = new QLabel(ui_text(QString::fromUtf8("Dự kiến: 0.00% (") + money(0.0, false) + QLatin1Char(')')), this);
    calc_label->setStyleSheet(QStringLiteral("font-style: italic; color: gray; font-weight: bold; padding: 5px;"));
    // A level on the wrong side of the quote is explained here in a sentence that takes two lines
    // at the dialog's width: the room is there from the opening, so nothing below it moves.
    calc_label->setWordWrap(true);
    QFont projection_font = calc_label->font();
    projection_font.setBold(true);
    calc_label->setMinimumHeight(PROJECTION_LINES * QFontMetrics(projection_font).lineSpacing() + PROJECTION_PADDING_PX);
    layout->addWidget(calc_label);

    connect(price_input, &QLineEdit::textChanged, this, [this] { update_calc_info(); });
    connect(pct_input, &QLineEdit::textChanged, this, [this] { update_price_from_pct(); });
    connect(pct_input, &DecimalLineEdit::refused, this, [this](const QString& message) {
        if (_price_before_pct) price_input->setText(*_price_before_pct);
        _price_before_pct = price_input->text();
        emit refused(message, pct_input);
    });
    update_calc_info();

    refusal_line = new RefusalLine(this, REFUSAL_LINES);
    layout->addWidget(refusal_line);
    // What OK books is the price the field shows: a percentage refused puts back the price that
    // stood before it, which the trader reads there.
    connect(this, &SlTpDialog::refused, this,
            [this](const QString& message, QWidget* field) { refusal_line->tell(message, field); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString SlTpDialog::field() const {
    return input.take_profit ? QStringLiteral("take_profit") : QStringLiteral("stop_loss");
}

QString SlTpDialog::money(double usd, bool signed_) const {
    if (input.converter) return input.converter->format(usd, {}, signed_);
    return (signed_ && usd > 0 ? QStringLiteral("+") : QString()) + fixed_point_text(usd, 2) + QStringLiteral(" $");
}

void SlTpDialog::update_price_from_pct(std::optional<double> pct_val) {
    try {
        if (pct_val) {
            _set_price_from_pct(*pct_val, true);
            return;
        }
        // The one reading of the field: a text it will refuse moves nothing.
        const std::optional<double> typed = decimal_value(pct_input->text(), PCT_RANGE);
        if (typed) _set_price_from_pct(*typed, false);
    } catch (const std::exception&) {
        log_caught_failure("SlTpDialog::update_price_from_pct");
    }
}

void SlTpDialog::_set_price_from_pct(double pct, bool write_pct) {
    const double units = input.lots * input.contract_size;
    if (units == 0.0) return;
    const double target_usd = pct / 100.0 * input.total_equity_usd;
    const double delta_p = target_usd / units;
    const bool buy = input.order_type == QLatin1String("buy");
    // A percentage always puts the stop on the losing side and the target on the winning side.
    const bool above = input.take_profit ? buy : !buy;
    const double price = above ? input.entry_price + delta_p : input.entry_price - delta_p;
    {
        const QSignalBlocker blocker(price_input);
        price_input->setText(ui_text(fixed_point_text(price, 5)));
    }
    _project(write_pct);
}

void SlTpDialog::update_calc_info() { _project(true); }

void SlTpDialog::_project(bool write_pct) {
    try {
        const QString text = price_input->text().trimmed();
        if (text.isEmpty()) {
            calc_label->setText(ui_text("Trạng thái: Sẽ xóa SL/TP"));
            if (write_pct) {
                const QSignalBlocker blocker(pct_input);
                pct_input->clear();
            }
            return;
        }
        const std::optional<double> target = read_point_number(text);
        if (!target) {
            // The figures of another price (the digits before a comma) would be read as this one's.
            if (write_pct) {
                const QSignalBlocker blocker(pct_input);
                pct_input->clear();
            }
            calc_label->setText(ui_text("Dự kiến: — (không phải là giá hợp lệ)"));
            calc_label->setStyleSheet(QStringLiteral("color: ") + readable_on_window(*this, LOSS_COLOUR) +
                                      QStringLiteral("; font-weight: bold;"));
            return;
        }
        if (const QString wrong_side = _level_refusal(*target); !wrong_side.isEmpty()) {
            // A level OK would refuse makes no gain or loss: the projection says why instead.
            if (write_pct) {
                const QSignalBlocker blocker(pct_input);
                pct_input->clear();
            }
            calc_label->setText(ui_text(QString::fromUtf8("Dự kiến: — (%1)").arg(wrong_side)));
            calc_label->setStyleSheet(QStringLiteral("color: ") + readable_on_window(*this, LOSS_COLOUR) +
                                      QStringLiteral("; font-weight: bold;"));
            return;
        }
        const bool buy = input.order_type == QLatin1String("buy");
        const double diff = buy ? *target - input.entry_price : input.entry_price - *target;
        const double profit_usd = diff * input.lots * input.contract_size;
        const double pct = input.total_equity_usd > 0 ? profit_usd / input.total_equity_usd * 100.0 : 0.0;
        if (write_pct) {
            const QSignalBlocker blocker(pct_input);
            pct_input->setText(ui_text(fixed_point_text(std::fabs(pct), 2)));
        }
        // The gain's green or the loss's red where it reads on the dialog's ground, else its
        // nearest shade that does.
        const QString colour = readable_on_window(*this, profit_usd > 0 ? GAIN_COLOUR : LOSS_COLOUR);
        calc_label->setText(ui_text(QString::fromUtf8("Dự kiến: ") + fixed_point_text(pct, 2) + QStringLiteral("% (") +
                                    money(profit_usd, true) + QLatin1Char(')')));
        calc_label->setStyleSheet(QStringLiteral("color: ") + colour + QStringLiteral("; font-weight: bold;"));
    } catch (const std::exception&) {
        log_caught_failure("SlTpDialog::update_calc_info");
    }
}

QString SlTpDialog::_price_refusal(const QString& raw) const {
    if (raw.isEmpty() || read_point_number(raw)) return {};
    // The field is named: a decimal comma is refused here, never read another way.
    return ui_text(QString::fromUtf8("%1: \"%2\" không phải là giá hợp lệ: hãy nhập một số dùng dấu chấm thập phân.")
                       .arg(ui_text(input.take_profit ? "Chốt lời" : "Dừng lỗ"), raw));
}

QString SlTpDialog::_level_refusal(double price) const {
    if (!input.level_refusal) return {};
    const QString refusal = input.level_refusal(price);
    return refusal.isEmpty() ? QString() : ui_text(refusal);
}

void SlTpDialog::accept() {
    if (!finish_typed_fields(*this)) return;
    const QString raw = price_input->text().trimmed();
    if (const QString refusal = _price_refusal(raw); !refusal.isEmpty()) {
        emit refused(refusal, price_input);
        select_typed_field(*price_input);
        return;
    }
    std::optional<double> level;
    if (!raw.isEmpty()) {
        level = read_point_number(raw);
        if (const QString refusal = _level_refusal(*level); !refusal.isEmpty()) {
            emit refused(refusal, price_input);
            select_typed_field(*price_input);
            return;
        }
    }
    _confirmed = level;
    QDialog::accept();
}

}  // namespace tessaro
