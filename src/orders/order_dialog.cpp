#include "orders/order_dialog.h"

#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/journal_tags.h"
#include "trading/level_sides.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "trading/fill_levels.h"
#include "widgets/message_box.h"
#include "widgets/decimal_field.h"
#include "widgets/finish_typed_fields.h"
#include "widgets/readable_colour.h"
#include "widgets/refusal_line.h"
#include "widgets/screen_room.h"
#include "widgets/whole_content_scroll_area.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessaro {

namespace {

constexpr int QUOTE_INTERVAL_MS = 200;
constexpr int FIRST_CALCULATION_MS = 200;
constexpr int RISK_LABEL_REFRESH_MS = 50;
constexpr double HIGH_RISK_PCT = 95.0;
constexpr double MAX_LOT_FROM_RISK = 50.0;
constexpr double PENDING_ENTRY_Z = 100;
// The line's signals are connected once the dialog's handlers are in place.
constexpr int PENDING_CONNECT_MS = 100;
// An equity below one cent is written as 0.00: a percentage of it is no figure to show.
constexpr double MIN_SHOWN_EQUITY_USD = 0.01;
// The lot field holds the widest lot it takes, with room for its frame.
constexpr double LOT_TOP = 9999.999;
constexpr const char* WIDEST_LOT_TEXT = "9999.999";
constexpr double RR_BOTTOM = 0.1;
constexpr double RR_TOP = 100.0;
constexpr int RR_DECIMALS = 2;
constexpr double RISK_PCT_TOP = 100.0;
constexpr int RISK_PCT_DECIMALS = 2;
// The largest amount of money typed in the display currency (a target risk, a trailing amount).
constexpr double MONEY_TOP = 999'999'999'999.0;
constexpr int LOT_FIELD_FRAME_PX = 16;
// The longest refusal of a field at the form's width (a target risk that may hold a thousands
// mark, with what the field keeps) takes three lines.
constexpr int REFUSAL_LINES = 3;
// The risk line: the figures, and two lines for what a stop the quote has crossed means.
constexpr int RISK_LINES = 3;
// The form's first size, where the screen holds it and its rows take no more.
constexpr int FORM_WIDTH_PX = 430;
constexpr int FORM_HEIGHT_PX = 690;
// The form's least width and its side margins: its lines are measured at the width they leave
// (the mini-lot hint's longest advice).
constexpr int FORM_MIN_WIDTH_PX = 420;
constexpr int FORM_SIDE_MARGIN_PX = 12;
constexpr int FORM_ROW_SPACING_PX = 4;
// An ideal lot is below the 0.01 step only by more than the price's rounding: a risk sized for the
// 0.01 lot reads 0.0099999... lot back from the stop it wrote.
constexpr double IDEAL_LOT_ROUNDING = 1e-9;

// The warning red where it reads on the dialog's ground, else its nearest shade that does; on
// the pale red warning grounds a darker red.
QString warning_style(const QWidget& dialog) {
    return QStringLiteral("color: %1; font-weight: bold;").arg(readable_on_window(dialog, "#D32F2F"));
}
// The margin caption's blue, the estimate's green and the live hint's grey where they read on the
// dialog's ground, else their nearest shades that do (the dark themes' and Ocean Mist's grounds).
QString status_ok_style(const QWidget& dialog) {
    return QStringLiteral("color: %1; font-size: 9pt;").arg(readable_on_window(dialog, "#1976D2"));
}
QString profit_style(const QWidget& dialog) {
    const QColor shade = readable_on(dialog.palette().color(QPalette::Window), QColor(0x38, 0x8E, 0x3C), READABLE_TEXT);
    return QStringLiteral("color: %1; font-weight: bold;").arg(shade.name());
}
const char* const MARK_STYLE = "color: #D32F2F; font-weight: bold; font-size: 20pt; padding: 0px 2px;";

QString fixed(double v, int decimals) { return fixed_point_text(v, decimals); }

// The mini-lot advice's ideal lot, which it says lies at or above 0.001 and below 0.01: cut (never
// rounded) to four decimals and kept inside that range, so that 0.00999 reads 0.0099 beside "0.01
// lot is more than needed". The nudge keeps a lot that is a whole number of 0.0001 in binary
// (0.0015 held as 0.00149999...) at its own figure.
constexpr double MINI_LOT_PRINT_STEPS = 10000.0;
constexpr double MINI_LOT_PRINT_NUDGE = 1e-7;
constexpr double MINI_LOT_FIRST_STEPS = 10.0;  // 0.0010
constexpr double MINI_LOT_LAST_STEPS = 99.0;   // 0.0099
constexpr int MINI_LOT_PRINT_DECIMALS = 4;
QString mini_lot_below_step(double ideal) {
    const double steps = std::floor(ideal * MINI_LOT_PRINT_STEPS + MINI_LOT_PRINT_NUDGE);
    return fixed(std::clamp(steps, MINI_LOT_FIRST_STEPS, MINI_LOT_LAST_STEPS) / MINI_LOT_PRINT_STEPS,
                 MINI_LOT_PRINT_DECIMALS);
}

// A price: a plain decimal number with "." as the decimal point (under the rule of the number
// fields a five-decimal price would read "2,091" as 2.091).
std::optional<double> read_plain(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}
bool is_buy(const QString& order_type) { return order_type == QStringLiteral("buy"); }

// A mark keeps its room while hidden: one that took it only when shown moved every row below.
void keep_room_when_hidden(QWidget* mark) {
    QSizePolicy policy = mark->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    mark->setSizePolicy(policy);
}

QLabel* mark_label(const char* tooltip) {
    auto* mark = new QLabel(ui_text("!"));
    mark->setStyleSheet(QString::fromLatin1(MARK_STYLE));
    mark->setToolTip(ui_text(tooltip));
    keep_room_when_hidden(mark);
    mark->hide();
    return mark;
}

}  // namespace

void OrderDialogHost::warn(QWidget* parent, const QString& title, const QString& text) {
    show_refusal_box(parent, title, text);
}
void OrderDialogHost::critical(QWidget* parent, const QString& title, const QString& text) {
    show_plain_message_box(parent, QMessageBox::Critical, title, text);
}

OrderDialog::OrderDialog(OrderDialogHost& host_, OrderDialogSetup setup, QWidget* parent)
    : QDialog(parent), host(host_), s(std::move(setup)), price(s.price), avail_margin(s.avail_margin) {
    rate = s.converter ? s.converter->rate_for() : 1.0;
    std::tie(raw_max_lot_by_margin, max_lot_by_margin) = margin_lot_limits(price, avail_margin);
    build_form();
    if (raw_max_lot_by_margin >= 0.001 && raw_max_lot_by_margin < 0.01) {
        const double suggested =
            std::max(0.001, round_to_places(std::floor((raw_max_lot_by_margin + 1e-12) / 0.001) * 0.001, 3));
        set_mini_lot_hint(MiniLotAdvice::Margin, margin_advice(suggested));
    }
    ensurePolished();
    open_within_screen();
    wire();
    draw_pending_entry();
    connect(this, &QDialog::finished, this, &OrderDialog::cleanup_pending);
    QTimer::singleShot(FIRST_CALCULATION_MS, this, [this] {
        update_from_lot_and_risk();
        update_ui_from_sl();
        update_rr_display();
    });
    quote_timer = new QTimer(this);
    quote_timer->setInterval(QUOTE_INTERVAL_MS);
    connect(quote_timer, &QTimer::timeout, this, [this] {
        try {
            refresh_dialog_quote();
        } catch (...) {
            // A tick that fails part-way shows nothing; the next one starts over.
            log_caught_failure("OrderDialog quote refresh (timer)");
        }
    });
    connect(this, &QDialog::finished, quote_timer, &QTimer::stop);
    quote_timer->start();
    try {
        refresh_dialog_quote();
    } catch (...) {
        log_caught_failure("OrderDialog quote refresh (opening)");
    }
}

OrderDialog::~OrderDialog() { cleanup_pending(); }

void OrderDialog::draw_pending_entry() {
    ChartWidget* chart = host.entry_chart();
    if (!chart || !chart->candle_plot()) return;
    try {
        auto* line = new PendingEntryLine(chart, price, s.order_type);
        chart->candle_plot()->addItem(line);
        line->setZValue(PENDING_ENTRY_Z);
        pending_entry = line;
        chart->set_pending_entry_line(line);
        QTimer::singleShot(PENDING_CONNECT_MS, this, [this] {
            if (!pending_entry) return;
            connect(pending_entry, &PendingEntryLine::sl_moved, this, &OrderDialog::on_sl_moved);
            connect(pending_entry, &PendingEntryLine::tp_moved, this, &OrderDialog::on_tp_moved);
        });
    } catch (...) {
        log_caught_failure("OrderDialog::draw_pending_entry");
        lot_status_label->setText(ui_text("Không thể vẽ đường tạm (xem console)"));
        lot_status_label->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    }
}

void OrderDialog::cleanup_pending() {
    // Each dialog takes its own line away; a line of a dialog opened later stays on the chart.
    PendingEntryLine* line = pending_entry.data();
    pending_entry = nullptr;
    if (!line) return;
    try {
        line->remove();
    } catch (...) {
        log_caught_failure("OrderDialog::cleanup_pending");
    }
    // The chart's slot is a guarded pointer: it empties itself when the line is its own.
    delete line;
}

int OrderDialog::height_showing_every_row() const {
    const QMargins margins = layout()->contentsMargins();
    const int rows = body->layout()->totalHeightForWidth(FORM_WIDTH_PX - margins.left() - margins.right());
    return layout()->totalHeightForWidth(FORM_WIDTH_PX) - body_area->sizeHint().height() + rows;
}

void OrderDialog::open_within_screen() {
    // The form opens as tall as its rows take (a line that wraps, the live hint's two lines in
    // English, takes its room from none below it), as far as the screen holds it with its frame.
    // Where it does not, the room kept for the mini-lot hint gives way first, as far as needed; what
    // the screen still cannot hold scrolls in the body.
    const int room = room_on_screen(*this).height();
    const int whole = height_showing_every_row();
    if (room > 0 && whole > room)
        mini_lot_hint->setMinimumHeight(std::max(0, mini_lot_hint->minimumHeight() - (whole - room)));
    resize_within_screen(*this, QSize(FORM_WIDTH_PX, std::max(FORM_HEIGHT_PX, height_showing_every_row())));
}

void OrderDialog::build_form() {
    const QString side = s.order_type.toUpper();
    setWindowTitle(ui_text(QStringLiteral("Đặt lệnh ") + side));
    setMinimumWidth(FORM_MIN_WIDTH_PX);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(FORM_ROW_SPACING_PX);
    layout->setContentsMargins(FORM_SIDE_MARGIN_PX, 10, FORM_SIDE_MARGIN_PX, 10);
    // The rows are the form's body, which scrolls where the screen is lower than the form: the
    // refusal line and OK and Cancel stay below it, on the screen.
    body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setSpacing(FORM_ROW_SPACING_PX);
    rows->setContentsMargins(0, 0, 0, 0);

    price_label = new QLabel(ui_choice(QStringLiteral("Giá ") + side + QStringLiteral(" hiện tại: ") + fixed(price, 5),
                                       QStringLiteral("Current ") + side + QStringLiteral(" price: ") + fixed(price, 5)));
    price_label->setAlignment(Qt::AlignCenter);
    price_label->setStyleSheet(QStringLiteral("font-size: 13pt; color: #1565C0; font-weight: 900; padding: 7px; "
                                              "background: #EAF3FF; border: 1px solid #B7D4F5; border-radius: 8px;"));
    rows->addWidget(price_label);
    live_hint = new QLabel(ui_choice("Giá đồng bộ theo tick · Replay tạm giảm về x2 khi có thể",
                                     "Price follows live replay ticks · Replay temporarily slows to x2 when possible"));
    live_hint->setAlignment(Qt::AlignCenter);
    live_hint->setWordWrap(true);
    live_hint->setStyleSheet(QStringLiteral("color:%1;font-size:8.5pt;").arg(readable_on_window(*this, "#607D8B")));
    rows->addWidget(live_hint);

    // "&" would be read as a mnemonic marker in a group box title.
    auto* order_group = new QGroupBox(ui_choice("Khối lượng & rủi ro mục tiêu", "Size & target risk").replace(QLatin1Char('&'), QStringLiteral("&&")));
    auto* form_layout = new QFormLayout(order_group);
    form_layout->setContentsMargins(10, 8, 10, 8);
    form_layout->setSpacing(6);
    auto* lot_hbox = new QHBoxLayout;
    // Either mark is the decimal mark, in both languages: "0,1" is a tenth of a lot.
    lot_input = new DecimalLineEdit(DecimalRange{0.0, LOT_TOP, s.lot_decimals});
    lot_input->set_field_name(QStringLiteral("Lot"));
    lot_input->set_mini_lots_offered(true);
    lot_input->setText(fmt_lot(s.initial_lot));
    lot_input->setPlaceholderText(ui_text("Nhập lot tự do"));
    // The field keeps the width of the widest lot, so the status beside it has the room of its
    // longest text ("Lot lớn hơn giới hạn margin (…)") in two lines.
    lot_input->setFixedWidth(lot_input->fontMetrics().horizontalAdvance(QLatin1String(WIDEST_LOT_TEXT)) + LOT_FIELD_FRAME_PX);
    lot_warning = new QLabel(ui_text("!"));
    lot_warning->setStyleSheet(QStringLiteral("color: #D32F2F; font-weight: bold; font-size: 16pt; padding: 0 4px;"));
    lot_warning->setToolTip(ui_text("Lot lớn hơn giới hạn margin khả dụng"));
    keep_room_when_hidden(lot_warning);
    lot_warning->hide();
    lot_status_label = new QLabel(ui_choice(QStringLiteral("Lot tối đa theo margin: ") + fmt_lot(max_lot_by_margin),
                                            QStringLiteral("Maximum lot by margin: ") + fmt_lot(max_lot_by_margin)));
    lot_status_label->setStyleSheet(status_ok_style(*this));
    // The refusal is longer than the room beside the field: it wraps rather than being cut.
    lot_status_label->setWordWrap(true);
    lot_status_label->setMinimumHeight(2 * lot_status_label->fontMetrics().lineSpacing());
    lot_hbox->addWidget(lot_input);
    lot_hbox->addWidget(lot_warning);
    lot_hbox->addWidget(lot_status_label, 1);
    form_layout->addRow(ui_text("Khối lượng (Lot):"), lot_hbox);
    auto* risk_row = new QHBoxLayout;
    risk_row->setSpacing(6);
    // The target risk takes the rule as every typed amount does: "1,5" is 1.50 $ or 1.5 %, and
    // the thousands marks of the display currency's own writing are refused by name ("50.000" ₫),
    // never dropped (a ten times larger risk booked a stop ten times as far).
    risk_percent_input = new DecimalLineEdit(DecimalRange{0.0, RISK_PCT_TOP, RISK_PCT_DECIMALS});
    risk_percent_input->set_field_name(QString::fromUtf8("Rủi ro mục tiêu (%)"));
    risk_percent_input->setPlaceholderText(ui_text("% vốn, vd 1.0"));
    const int money_decimals = s.converter ? s.converter->decimals_for() : 2;
    risk_currency_input = new DecimalLineEdit(DecimalRange{0.0, MONEY_TOP, money_decimals});
    risk_currency_input->set_field_name(QString::fromUtf8("Rủi ro mục tiêu (tiền)"));
    const QString code = s.converter ? s.converter->code() : QStringLiteral("USD");
    const QString sign = s.converter ? s.converter->symbol() : QStringLiteral("$");
    const bool vnd = code == QStringLiteral("VND");
    risk_currency_input->setPlaceholderText(ui_text((vnd ? QStringLiteral("1000000") : QStringLiteral("100.00")) +
                                                    (vnd ? QString::fromUtf8(" ₫") : QStringLiteral(" ") + sign)));
    risk_row->addWidget(risk_percent_input, 1);
    risk_row->addWidget(risk_currency_input, 1);
    form_layout->addRow(ui_text("Rủi ro mục tiêu:"), risk_row);
    rows->addWidget(order_group);

    mini_lot_hint = new QLabel;
    mini_lot_hint->setWordWrap(true);
    mini_lot_hint->setStyleSheet(QStringLiteral("color:#8A5A00; background:#FFF8E1; border:1px solid #FFD54F; "
                                                "border-radius:6px; padding:6px; font-size:9pt;"));
    // The hint's room is there from the opening, as the refusal line's is: the room of the longest
    // advice it can give here (the largest figures of this symbol and price, in the interface's
    // language, at the form's least width), so the form keeps its size and OK its place when the
    // hint comes and goes.
    mini_lot_hint->ensurePolished();
    int hint_room = 0;
    for (const QString& advice : longest_mini_lot_advice()) {
        mini_lot_hint->setText(ui_text(advice));
        hint_room = std::max(hint_room, mini_lot_hint->heightForWidth(FORM_MIN_WIDTH_PX - 2 * FORM_SIDE_MARGIN_PX));
    }
    mini_lot_hint->clear();
    mini_lot_hint->setMinimumHeight(hint_room);
    keep_room_when_hidden(mini_lot_hint);
    mini_lot_hint->hide();
    rows->addWidget(mini_lot_hint);

    auto* sl_group = new QGroupBox(ui_text("Quản lý Rủi ro (Stop Loss)"));
    auto* sl_v_layout = new QVBoxLayout(sl_group);
    tsl_check = new QCheckBox(ui_text("Chế độ Trailing SL (Theo Tiền)"));
    sl_v_layout->addWidget(tsl_check);
    auto* sl_h_layout = new QHBoxLayout;
    sl_label = new QLabel(ui_text("Giá SL:"));
    // The trailing amount is money of the display currency, under the rule ("50.000" ₫ was 50 ₫);
    // the price is read by the form.
    sl_input = new DecimalLineEdit(DecimalRange{0.0, MONEY_TOP, money_decimals});
    sl_input->set_field_name(QStringLiteral("Tiền Trail"));
    sl_input->set_holds_number(false);
    warning_sl = mark_label("Bắt buộc nhập SL hoặc tiền Trail hợp lệ (> 0)");
    sl_h_layout->addWidget(sl_label);
    sl_h_layout->addWidget(sl_input);
    sl_h_layout->addWidget(warning_sl);
    sl_h_layout->addStretch();
    sl_v_layout->addLayout(sl_h_layout);
    const QString zero_money = s.converter ? s.converter->format(0.0) : QStringLiteral("$0.00");
    risk_label = new QLabel(ui_text(QStringLiteral("Thực tế: 0.00% | ") + zero_money));
    risk_label->setStyleSheet(warning_style(*this));
    // What a crossed stop means goes on the two lines below the risk, within the form's width, in
    // room kept for it: the form moves nothing when it comes and goes.
    risk_label->setWordWrap(true);
    risk_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    risk_label->setMinimumHeight(RISK_LINES * risk_label->fontMetrics().lineSpacing());
    sl_v_layout->addWidget(risk_label);
    if (s.limits.has_risk_limit && s.limits.initial_risk_usd) {
        const double pct = s.total_equity_usd >= MIN_SHOWN_EQUITY_USD
                               ? *s.limits.initial_risk_usd / s.total_equity_usd * 100.0
                               : 0.0;
        const QString rest = fixed(pct, 2) + QStringLiteral("% · ") +
                             (s.converter ? s.converter->format(*s.limits.initial_risk_usd) : fixed(*s.limits.initial_risk_usd, 2));
        risk_limit_lbl = new QLabel(ui_choice(QString::fromUtf8("Giới hạn LV: ≤ ") + rest, QString::fromUtf8("Level limit: ≤ ") + rest));
        risk_limit_lbl->setWordWrap(true);
        risk_limit_lbl->setStyleSheet(QStringLiteral("color:#C62828;font-size:8.8pt;font-weight:800;padding:4px 6px;"
                                                     "background:#FFF1F1;border:1px solid #F4C7C7;border-radius:5px;"));
        sl_v_layout->addWidget(risk_limit_lbl);
    }
    rows->addWidget(sl_group);

    auto* tp_group = new QGroupBox(ui_text("Quản lý Lợi nhuận (Take Profit)"));
    auto* tp_v_layout = new QVBoxLayout(tp_group);
    auto* tp_h_layout = new QHBoxLayout;
    tp_input = new QLineEdit;
    mark_plain_field(tp_input, PlainField::Price);
    tp_input->setPlaceholderText(ui_text("0.00000"));
    warning_tp = mark_label("Bắt buộc nhập Take Profit hợp lệ (> 0 và đúng hướng)");
    // The ratio the form writes ("0.8") reads back as written in every language: a locale's
    // validator took the point for a thousands mark and made it 8 when the field was left.
    rr_input = new DecimalLineEdit(DecimalRange{RR_BOTTOM, RR_TOP, RR_DECIMALS});
    rr_input->set_field_name(QStringLiteral("R:R"));
    rr_input->setFixedWidth(60);
    tp_h_layout->addWidget(new QLabel(ui_text("Giá TP:")));
    tp_h_layout->addWidget(tp_input);
    tp_h_layout->addWidget(warning_tp);
    auto* rr_caption = new QLabel(ui_text("<b>R/R:</b>"));
    rr_caption->setTextFormat(Qt::RichText);
    tp_h_layout->addWidget(rr_caption);
    tp_h_layout->addWidget(rr_input);
    tp_v_layout->addLayout(tp_h_layout);
    profit_label = new QLabel(ui_choice(QStringLiteral("Lợi nhuận dự kiến: ") + zero_money,
                                        QStringLiteral("Estimated profit: ") + zero_money));
    profit_label->setStyleSheet(profit_style(*this));
    tp_v_layout->addWidget(profit_label);
    if (s.limits.has_min_rr_limit) {
        const QString rr = fixed(s.limits.min_rr_open, 1);
        rr_limit_lbl = new QLabel(ui_choice(QString::fromUtf8("Yêu cầu LV: R:R ≥ ") + rr, QString::fromUtf8("Level rule: R:R ≥ ") + rr));
        rr_limit_lbl->setStyleSheet(QStringLiteral("color:#6A1B9A;font-size:8.8pt;font-weight:800;padding:4px 6px;"
                                                   "background:#F7F0FB;border:1px solid #DEC6EB;border-radius:5px;"));
        tp_v_layout->addWidget(rr_limit_lbl);
    }
    rows->addWidget(tp_group);

    rows->addWidget(new QLabel(ui_text("<b>Nhật ký & Lý do:</b>")));
    auto* emotion_h_layout = new QHBoxLayout;
    emotion_combo = new QComboBox;
    for (const QString& item : JournalTags::EMOTIONS()) emotion_combo->addItem(ui_text(item), item);
    warning_emotion = mark_label("Bắt buộc chọn cảm xúc");
    emotion_h_layout->addWidget(emotion_combo);
    emotion_h_layout->addWidget(warning_emotion);
    emotion_h_layout->addStretch();
    rows->addLayout(emotion_h_layout);
    preset_combo = new QComboBox;
    for (const QString& item : JournalTags::PRESETS()) preset_combo->addItem(ui_text(item), item);
    rows->addWidget(preset_combo);
    auto* note_h_layout = new QHBoxLayout;
    note_edit = new QPlainTextEdit;
    note_edit->setFixedHeight(60);
    warning_note = mark_label("Bắt buộc ghi lý do vào lệnh");
    note_h_layout->addWidget(note_edit);
    note_h_layout->addWidget(warning_note);
    rows->addLayout(note_h_layout);
    body_area = new WholeContentScrollArea(body);
    layout->addWidget(body_area, 1);
    refusal_line = new RefusalLine(this, REFUSAL_LINES);
    layout->addWidget(refusal_line);
    btns = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(btns);
    // The lot the form proposes is typed over, as the amount box's is.
    lot_input->setFocus(Qt::OtherFocusReason);
    lot_input->selectAll();
}

void OrderDialog::wire() {
    const auto risk_chain = [this] {
        update_from_lot_and_risk();
        update_ui_from_sl();
        update_rr_display();
    };
    connect(lot_input, &QLineEdit::textChanged, this, [this](const QString& text) { on_lot_text_changed(text); });
    connect(risk_percent_input, &QLineEdit::textChanged, this, risk_chain);
    connect(risk_currency_input, &QLineEdit::textChanged, this, risk_chain);
    connect(sl_input, &QLineEdit::textChanged, this, [this] {
        update_from_risk_and_sl();
        update_ui_from_sl();
        update_rr_display();
        sync_sl_to_line();
    });
    connect(tp_input, &QLineEdit::textChanged, this, [this] {
        update_rr_display();
        sync_tp_to_line();
    });
    connect(rr_input, &QLineEdit::textChanged, this, [this] {
        update_tp_from_rr();
        update_rr_ui();
    });
    connect(tsl_check, &QCheckBox::stateChanged, this, [this, risk_chain](int state) {
        sl_label->setText(state == Qt::Checked ? ui_text("Tiền Trail:") : ui_text("Giá SL:"));
        sl_input->set_holds_number(state == Qt::Checked);
        risk_chain();
    });
    for (DecimalLineEdit* field : number_fields()) {
        // textEdited comes before textChanged, so the field's own handlers already know.
        connect(field, &QLineEdit::textEdited, this, [this, field] {
            if (_typing.data() != field) keep_what_typing_moves();
            _typing = field;
        });
        connect(field, &QLineEdit::returnPressed, this, [this, field] { finish_typed_value(field); });
        // A number field's refusal, said by name beside it when the trader leaves it: the field
        // has taken back what it held, and what its keys moved comes back with it before the value
        // is finished. A box opened as the field is left would take the click that left it. The
        // lot and the trailing amount are booked as they stand, so what they took back is no lot
        // or amount to book until the trader has typed one; a target risk or a ratio books only
        // the figures the form shows from it.
        connect(field, &DecimalLineEdit::refused, this, [this, field](const QString& message) {
            if (_typing.data() == field) bring_back_what_typing_moved(field);
            finish_typed_value(field);
            const bool booked = field == lot_input || field == sl_input;
            refusal_line->tell(message, field, booked ? RefusalLine::FieldHolds::TakenBack : RefusalLine::FieldHolds::Refused);
        });
        field->installEventFilter(this);
    }
    connect(preset_combo, &QComboBox::currentIndexChanged, this, [this](int index) { append_preset(index); });
    // Connected after the fields' own handlers, so the marks see the values those left.
    for (QLineEdit* field : std::initializer_list<QLineEdit*>{sl_input, tp_input, rr_input})
        connect(field, &QLineEdit::textChanged, this, [this] { clear_marks_of_valid_fields(); });
    connect(emotion_combo, &QComboBox::currentIndexChanged, this, [this] { clear_marks_of_valid_fields(); });
    connect(note_edit, &QPlainTextEdit::textChanged, this, [this] { clear_marks_of_valid_fields(); });
    // The slot catches everything: nothing may cross the event loop from a placement.
    connect(btns, &QDialogButtonBox::accepted, this, [this] { validate_and_place_order(); });
    connect(btns, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool OrderDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == _typing.data()) {
        // A menu over the field or another window taking the keyboard is no finished value: the
        // trader comes back to the same digits. A text the field refuses is finished by the
        // refusal, which comes after this: the rules must not meet the refused text first.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !refuses_its_text(_typing.data()))
            finish_typed_value(_typing.data());
    }
    return QDialog::eventFilter(watched, event);
}

bool OrderDialog::refuses_its_text(const DecimalLineEdit* field) const {
    if (field == sl_input && !tsl_check->isChecked()) return false;
    return !field->text().trimmed().isEmpty() && !field->number();
}

void OrderDialog::finish_typed_value(DecimalLineEdit* field) {
    if (!field || _typing.data() != field) return;
    _typing = nullptr;
    _before_typing.reset();
    update_ui_from_sl();
}

void OrderDialog::keep_what_typing_moves() {
    BeforeTyping before;
    before.lot_text = lot_input->text();
    before.sl_text = sl_input->text();
    before.tp_text = tp_input->text();
    before.sl_from_line = sl_from_line;
    before.tp_from_line = tp_from_line;
    if (plot::InfiniteLine* line = pending_sl_line()) before.sl_line = line->value();
    if (plot::InfiniteLine* line = pending_tp_line()) before.tp_line = line->value();
    _before_typing = before;
}

void OrderDialog::bring_back_what_typing_moved(const DecimalLineEdit* refusing) {
    if (!_before_typing) return;
    const BeforeTyping before = *std::exchange(_before_typing, std::nullopt);
    // Each field as it stood, without its handlers: they would size one field from another
    // again. The displays follow once the value is finished.
    const auto put_back = [](QLineEdit* field, const QString& text) {
        if (field->text() == text) return;
        const QSignalBlocker block(field);
        field->setText(text);
    };
    if (refusing != lot_input) put_back(lot_input, before.lot_text);
    if (refusing != sl_input) put_back(sl_input, before.sl_text);
    put_back(tp_input, before.tp_text);
    sl_from_line = before.sl_from_line;
    tp_from_line = before.tp_from_line;
    if (plot::InfiniteLine* line = pending_sl_line(); line && before.sl_line) line->setValue(*before.sl_line);
    if (plot::InfiniteLine* line = pending_tp_line(); line && before.tp_line) line->setValue(*before.tp_line);
    clear_marks_of_valid_fields();
}

// ---- quotes ----

QuotePair OrderDialog::resolve_order_quotes() {
    QuoteSources sources;
    sources.master = [this] { return host.master_quotes(); };
    sources.chart_bid = host.chart_last_close();
    sources.chart_ask = host.chart_current_ask();
    sources.ticks = [this] { return host.tick_arrays(); };
    sources.replay_time = host.replay_time();
    if (s.ts) {
        sources.latest_bid = s.ts->latest_bid();
        sources.latest_ask = s.ts->latest_ask();
    }
    return tessaro::resolve_order_quotes(sources);
}

void OrderDialog::refresh_dialog_quote() {
    const QuotePair q = resolve_order_quotes();
    const std::optional<double> new_price = is_buy(s.order_type) ? q.ask : q.bid;
    if (!new_price) return;
    price = *new_price;
    _tick_quotes = q;
    const int decimals = price >= 1000 ? 2 : price >= 100 ? 3 : price >= 10 ? 4 : 5;
    const QString side = s.order_type.toUpper();
    price_label->setText(ui_choice(QStringLiteral("Giá ") + side + QStringLiteral(" hiện tại: ") + fixed(price, decimals),
                                   QStringLiteral("Current ") + side + QStringLiteral(" price: ") + fixed(price, decimals)));
    if (pending_entry) {
        try {
            pending_entry->entry_price = price;
            pending_entry->setValue(price);
            if (RoundedPriceLabel* tag = pending_entry->entry_label) {
                tag->setText(ui_text(QStringLiteral("ENTRY ") + fixed(price, decimals)));
                pending_entry->_update_price_label_position(tag, price);
            }
            if (plot::GraphicsWidget* group = pending_entry->label_group; group && group->isVisible())
                group->setPos(group->pos().x(), price);
        } catch (...) {
            log_caught_failure("OrderDialog::refresh_dialog_quote (entry line)");
        }
    }
    try {
        update_ui_from_sl();
        update_rr_display();
    } catch (...) {
        log_caught_failure("OrderDialog::refresh_dialog_quote (SL and R:R)");
    }
    try {
        std::shared_ptr<const EquityInfo> eq = s.desk->fresh_equity_for_order();
        if (!eq || eq->empty()) eq = s.ts->last_equity_info();
        if (eq && eq->available_margin) avail_margin = *eq->available_margin;
    } catch (...) {
        log_caught_failure("OrderDialog::refresh_dialog_quote (margin)");
    }
    std::tie(raw_max_lot_by_margin, max_lot_by_margin) = margin_lot_limits(price, avail_margin);
    const double lot_now = lot_or_zero();
    const double required_now =
        lot_now > 0 ? s.desk->hedged_margin_for_new_order(s.order_type, lot_now, price, s.ts->symbol()).increase : 0.0;
    // The tick never touches the field's own border: that is the edit handler's.
    show_lot_status(required_now > 0 && TradingSystem::_margin_shortfall_usd(required_now, avail_margin) > 0);
}

void OrderDialog::show_lot_status(bool over_margin) {
    lot_warning->setVisible(over_margin);
    if (over_margin) {
        lot_status_label->setText(ui_text(QString::fromUtf8("Lot lớn hơn giới hạn margin (") + fmt_lot(max_lot_by_margin) + QStringLiteral(")")));
        lot_status_label->setStyleSheet(warning_style(*this));
    } else {
        lot_status_label->setText(ui_choice(QStringLiteral("Lot tối đa theo margin: ") + fmt_lot(max_lot_by_margin),
                                            QStringLiteral("Maximum lot by margin: ") + fmt_lot(max_lot_by_margin)));
        lot_status_label->setStyleSheet(status_ok_style(*this));
    }
}

// ---- lot, risk and margin ----

QString OrderDialog::fmt_lot(double value) const { return fixed(value, s.lot_decimals); }

void OrderDialog::set_mini_lot_hint(MiniLotAdvice advice, const QString& message) {
    if (advice == MiniLotAdvice::Margin) _margin_hint = message;
    _hint_advice = advice;
    if (s.mini_lot_enabled) {
        mini_lot_hint->hide();
        return;
    }
    mini_lot_hint->setText(ui_text(message));
    mini_lot_hint->show();
}

void OrderDialog::drop_mini_lot_hint(MiniLotAdvice advice) {
    if (_hint_advice != advice) return;
    // The margin's advice holds for the whole form: it comes back when a risk's has gone.
    if (advice != MiniLotAdvice::Margin && !_margin_hint.isEmpty()) {
        set_mini_lot_hint(MiniLotAdvice::Margin, _margin_hint);
        return;
    }
    _hint_advice.reset();
    mini_lot_hint->clear();
    mini_lot_hint->hide();
}

void OrderDialog::drop_risk_hints() {
    drop_mini_lot_hint(MiniLotAdvice::CloseStop);
    drop_mini_lot_hint(MiniLotAdvice::IdealLot);
}

double OrderDialog::close_stop_bound() const {
    const QString code = s.ts ? s.ts->symbol().toUpper() : QString();
    return (code.contains(QStringLiteral("XAU")) || code.contains(QStringLiteral("GOLD"))) ? 0.002 : 0.0008;
}

QString OrderDialog::margin_advice(double suggested_lot) const {
    return QString::fromUtf8("💡 Margin hiện tại không đủ cho 0.01 lot, nhưng có thể phù hợp khoảng ") +
           fixed(suggested_lot, 3) +
           QString::fromUtf8(" lot. Bạn có thể bật Mini Lot 0.001 tại Cài đặt → Quy tắc vào lệnh.");
}

QString OrderDialog::close_stop_advice(double risk_usd, double distance, double relative, double mini_distance) const {
    return QString::fromUtf8("💡 Risk mục tiêu ") + s.converter->format(risk_usd) +
           QString::fromUtf8(" với 0.01 lot tạo khoảng SL chỉ ") + fixed(distance, 3) + QStringLiteral(" (") +
           fixed(relative * 100, 2) +
           QString::fromUtf8("% giá). Nếu muốn SL rộng hơn mà vẫn giữ cùng risk, hãy bật Mini Lot "
                             "0.001; cùng risk này khoảng SL có thể rộng tới ~") +
           fixed(mini_distance, 3) + QStringLiteral(".");
}

QString OrderDialog::ideal_lot_advice(double risk_usd, double ideal_lot) const {
    // Below the mini lot even mini lots may be too large; from it up to 0.01, the lot to take.
    if (ideal_lot < 0.001)
        return QString::fromUtf8("💡 Với SL hiện tại, lot lý tưởng chỉ khoảng ") + fixed(ideal_lot, 4) +
               QString::fromUtf8(". Ngay cả Mini Lot 0.001 cũng có thể vẫn lớn so với risk mục tiêu này.");
    return QString::fromUtf8("💡 Với SL hiện tại, risk mục tiêu ") + s.converter->format(risk_usd) +
           QString::fromUtf8(" tương ứng khoảng ") + mini_lot_below_step(ideal_lot) +
           QString::fromUtf8(" lot. 0.01 lot sẽ lớn hơn mức cần thiết; hãy bật Mini Lot 0.001 tại "
                             "Cài đặt → Quy tắc vào lệnh.");
}

std::vector<QString> OrderDialog::longest_mini_lot_advice() const {
    std::vector<QString> advice{margin_advice(0.009)};
    if (!s.ts || !s.converter || price <= 0) return advice;
    try {
        // The close stop's largest figures: the bound itself, at 0.01 lot.
        const double bound = close_stop_bound();
        const double distance = bound * price;
        const double risk = s.ts->_price_move_value_usd(distance, DEFAULT_LOT_STEP, s.ts->symbol(), s.contract_size);
        const double mini = s.ts->_price_distance_for_usd(risk, 0.001, s.ts->symbol(), s.contract_size);
        advice.push_back(close_stop_advice(risk, distance, bound, mini));
        // The ideal lot's: a stop as far as the price itself, the lot just under 0.01.
        const double far_risk = s.ts->_price_move_value_usd(price, DEFAULT_LOT_STEP, s.ts->symbol(), s.contract_size);
        advice.push_back(ideal_lot_advice(far_risk, 0.0099));
    } catch (...) {
        log_caught_failure("OrderDialog::longest_mini_lot_advice");
    }
    return advice;
}

std::pair<double, double> OrderDialog::margin_lot_limits(double current_price, double available) {
    if (!s.ts) return {0.0, 0.0};
    return tessaro::margin_lot_limits(*s.desk, s.order_type, current_price, available, s.contract_size, s.leverage,
                                      lot_step(), s.lot_decimals);
}

std::optional<double> OrderDialog::lot_value() const {
    if (lot_input->text().trimmed().isEmpty()) return 0.0;
    return lot_input->number();
}

std::optional<double> OrderDialog::stop_value() const {
    return tsl_check->isChecked() ? sl_input->number() : read_plain(sl_input->text());
}

std::optional<double> OrderDialog::ratio_value() const {
    const QString text = rr_input->text();
    if (!_written_ratio.isEmpty() && text == _written_ratio)
        if (const std::optional<DecimalText> shown = read_decimal_text(text)) return shown->value;
    return rr_input->number();
}

double OrderDialog::get_risk_usd_from_inputs() const {
    // The money field wins whenever it holds text; a text either field refuses is no risk, so it
    // moves no stop-loss.
    if (!risk_currency_input->text().trimmed().isEmpty()) {
        const std::optional<double> money = risk_currency_input->number();
        return money && s.converter ? s.converter->from_display(*money) : 0.0;
    }
    const std::optional<double> pct = risk_percent_input->number();
    return pct ? s.total_equity_usd * (*pct / 100.0) : 0.0;
}

double OrderDialog::get_current_risk_usd() const {
    if (sl_input->text().trimmed().isEmpty()) return 0.0;
    const std::optional<double> val = stop_value();
    const std::optional<double> lot = lot_value();
    if (!val || !lot) return 0.0;
    if (tsl_check->isChecked()) return *val / rate;
    try {
        return s.ts->_price_move_value_usd(std::abs(price - *val), *lot, s.ts->symbol(), s.contract_size);
    } catch (...) {
        log_caught_failure("OrderDialog::get_current_risk_usd");
        return 0.0;
    }
}

void OrderDialog::update_from_lot_and_risk() {
    if (_typing.data() == sl_input) return;  // the stop-loss being typed is the trader's
    try {
        // A target risk the field refuses ("1.000" after its "1"), or none, advises nothing: the
        // advice of the risk its first keys read goes with it.
        const double risk_usd = get_risk_usd_from_inputs();
        if (risk_usd <= 0) drop_risk_hints();
        if (lot_input->text().trimmed().isEmpty()) return;
        const std::optional<double> lot = lot_value();
        if (!lot) return;
        if (risk_usd <= 0) return;
        const double delta_price = advise_close_stop(risk_usd, *lot);
        if (tsl_check->isChecked()) {
            sl_input->setText(fixed(risk_usd * rate, s.converter ? s.converter->decimals_for() : 2));
        } else {
            const double sl_price = is_buy(s.order_type) ? price - delta_price : price + delta_price;
            sl_input->setText(fixed(sl_price, 5));
        }
    } catch (...) {
        log_caught_failure("OrderDialog::update_from_lot_and_risk");
    }
}

double OrderDialog::advise_close_stop(double risk_usd, double lot) {
    const double delta_price = s.ts->_price_distance_for_usd(risk_usd, lot, s.ts->symbol(), s.contract_size);
    const double relative = price > 0 ? std::abs(delta_price) / price : 0.0;
    if (!s.mini_lot_enabled && lot <= 0.0100001 && relative > 0 && relative < close_stop_bound()) {
        const double mini = s.ts->_price_distance_for_usd(risk_usd, 0.001, s.ts->symbol(), s.contract_size);
        set_mini_lot_hint(MiniLotAdvice::CloseStop, close_stop_advice(risk_usd, delta_price, relative, mini));
    } else {
        // A wider stop, or a lot above 0.01, is no case for mini lots.
        drop_mini_lot_hint(MiniLotAdvice::CloseStop);
    }
    return delta_price;
}

void OrderDialog::follow_lot_set(double risk_usd) {
    if (_hint_advice != MiniLotAdvice::CloseStop) return;
    if (const std::optional<double> shown = lot_value()) advise_close_stop(risk_usd, *shown);
}

void OrderDialog::update_from_risk_and_sl() {
    if (_typing.data() == lot_input) return;  // the lot being typed is the trader's
    try {
        const double risk_usd = get_risk_usd_from_inputs();
        if (risk_usd <= 0) {
            drop_risk_hints();
            return;
        }
        // The ideal lot is that of the stop the field holds: without one it advises nothing.
        const std::optional<double> sl_val = sl_input->text().trimmed().isEmpty() ? std::nullopt : stop_value();
        if (!sl_val || tsl_check->isChecked() || std::abs(price - *sl_val) < 1e-8)
            drop_mini_lot_hint(MiniLotAdvice::IdealLot);
        if (!sl_val) return;
        if (tsl_check->isChecked()) {
            {
                const QSignalBlocker block(lot_input);
                lot_input->setText(fixed(max_lot_by_margin, 2));
            }
            follow_lot_set(risk_usd);
            return;
        }
        const double distance = std::abs(price - *sl_val);
        if (distance < 1e-8) return;
        const double risk_per_lot = s.ts->_price_move_value_usd(distance, 1.0, s.ts->symbol(), s.contract_size);
        const double ideal_raw = risk_per_lot > 0 ? risk_usd / risk_per_lot : 0.0;
        if (!s.mini_lot_enabled && ideal_raw > 0 && ideal_raw < DEFAULT_LOT_STEP - IDEAL_LOT_ROUNDING) {
            set_mini_lot_hint(MiniLotAdvice::IdealLot, ideal_lot_advice(risk_usd, ideal_raw));
        } else {
            drop_mini_lot_hint(MiniLotAdvice::IdealLot);
        }
        const double clamped = std::max(s.min_lot, std::min(MAX_LOT_FROM_RISK, ideal_raw));
        const double lot = round_lot_to_step(clamped, lot_step(), s.lot_decimals);
        {
            const QSignalBlocker block(lot_input);
            lot_input->setText(fmt_lot(lot));
        }
        follow_lot_set(risk_usd);
    } catch (...) {
        log_caught_failure("OrderDialog::update_from_risk_and_sl");
    }
}

void OrderDialog::on_lot_text_changed(const QString&) {
    const std::optional<double> v = lot_value();
    const double required_now =
        v && *v > 0 ? s.desk->hedged_margin_for_new_order(s.order_type, *v, price, s.ts->symbol()).increase : 0.0;
    const bool over = v && required_now > 0 && TradingSystem::_margin_shortfall_usd(required_now, avail_margin) > 0;
    show_lot_status(over);
    lot_input->setStyleSheet(over ? QStringLiteral("border: 1px solid #FF9800;") : QString());
    update_from_lot_and_risk();
    update_ui_from_sl();
    update_rr_display();
}

// ---- stop-loss, take-profit and reward-to-risk ----

void OrderDialog::update_ui_from_sl() {
    const double risk_usd = get_current_risk_usd();
    const bool beyond_limit = s.limits.has_risk_limit && s.limits.initial_risk_usd && risk_usd > *s.limits.initial_risk_usd;
    const double pct = show_actual_risk(risk_usd, beyond_limit);
    risk_label->setStyleSheet(beyond_limit ? QStringLiteral("color: #B71C1C; font-weight: bold; background: #FFCDD2;")
                                           : warning_style(*this));
    bool updated = false;
    const bool rule_holds = pct >= HIGH_RISK_PCT && !host.fund_challenge_enabled();
    if (rule_holds && _typing && _typing.data() != rr_input) {
        // The figures above follow the keys; the cut waits for the finished value.
    } else if (rule_holds && tsl_check->isChecked()) {
        // A trailing amount risks itself whatever the lot: only a smaller amount lowers it.
        high_risk_mode_active = true;
        updated = cap_trailing_amount();
        warning_sl->show();
        warning_sl->setToolTip(ui_text(QString::fromUtf8("Tiền Trail ≥95% vốn → đã điều chỉnh về mức lỗ tối đa 95% vốn")));
    } else if (rule_holds) {
        high_risk_mode_active = true;
        const double current_lot = lot_input->text().trimmed().isEmpty() ? s.min_lot : lot_value().value_or(s.min_lot);
        const bool above_min = current_lot > s.min_lot + 1e-12;
        // One cut, straight to the lot that brings the risk under the rule: a cut per quote tick
        // would shrink the lot again on every refresh while nothing else changed.
        const std::optional<double> safe_lot = above_min ? largest_lot_below_high_risk() : std::nullopt;
        if (safe_lot) {
            if (*safe_lot < current_lot) {
                const QSignalBlocker block(lot_input);
                lot_input->setText(fmt_lot(*safe_lot));
                updated = true;
            }
            warning_sl->show();
            warning_sl->setToolTip(ui_text(QString::fromUtf8("Tự động giảm lot xuống ") + fmt_lot(*safe_lot) +
                                           QString::fromUtf8(" để cân bằng rủi ro (≥95% vốn)")));
        } else {
            if (above_min) {
                const QSignalBlocker block(lot_input);
                lot_input->setText(fmt_lot(s.min_lot));
            }
            const double max_distance =
                s.ts->_price_distance_for_usd(s.total_equity_usd * 0.95, s.min_lot, s.ts->symbol(), s.contract_size);
            const double new_sl = is_buy(s.order_type) ? price - max_distance : price + max_distance;
            {
                const QSignalBlocker block(sl_input);
                sl_input->setText(ui_text(fixed(new_sl, 5)));
            }
            // The protected stop is what goes out: the line moves there and can no longer be
            // dragged away while the rule holds.
            sl_from_line = false;
            if (plot::InfiniteLine* line = pending_sl_line()) {
                line->setValue(new_sl);
                line->setMovable(false);
            }
            min_lot_reached_and_still_high_risk = true;
            warning_sl->show();
            warning_sl->setToolTip(ui_text(QString::fromUtf8("Rủi ro vẫn ≥95% ngay cả lot min ") + fmt_lot(s.min_lot) +
                                           QString::fromUtf8(" → SL đã điều chỉnh về mức lỗ tối đa 95% vốn")));
            updated = true;
        }
    } else if (!rule_holds && high_risk_mode_active) {
        high_risk_mode_active = false;
        min_lot_reached_and_still_high_risk = false;
        warning_sl->hide();
        if (plot::InfiniteLine* line = pending_sl_line()) line->setMovable(true);
    }
    if (updated) refresh_risk_label_later();
    update_rr_display();
    update_rr_ui();
}

bool OrderDialog::cap_trailing_amount() {
    const int decimals = s.converter ? s.converter->decimals_for() : 2;
    const QString amount = fixed(s.total_equity_usd * HIGH_RISK_PCT / 100.0 * rate, decimals);
    if (sl_input->text() == amount) return false;
    const QSignalBlocker block(sl_input);
    sl_input->setText(amount);
    return true;
}

std::optional<double> OrderDialog::largest_lot_below_high_risk() const {
    if (tsl_check->isChecked() || s.total_equity_usd <= 0 || !s.ts) return std::nullopt;  // a trail's risk has no lot
    const std::optional<double> sl = read_plain(sl_input->text());
    if (!sl) return std::nullopt;
    const double distance = std::abs(price - *sl);
    const auto risk_pct = [&](double lot) {
        return s.ts->_price_move_value_usd(distance, lot, s.ts->symbol(), s.contract_size) / s.total_equity_usd * 100.0;
    };
    try {
        const double per_step = risk_pct(lot_step());
        if (!(per_step > 0) || !std::isfinite(per_step)) return std::nullopt;
        for (double steps = std::floor(HIGH_RISK_PCT / per_step); steps >= 1; --steps) {
            const double lot = round_to_places(steps * lot_step(), s.lot_decimals);
            if (lot < s.min_lot - 1e-12) break;
            if (risk_pct(lot) < HIGH_RISK_PCT) return lot;
        }
    } catch (...) {
        log_caught_failure("OrderDialog::largest_lot_below_high_risk");
    }
    return std::nullopt;
}

double OrderDialog::show_actual_risk(double risk_usd, bool beyond_limit) {
    const double pct = s.total_equity_usd > 0 ? risk_usd / s.total_equity_usd * 100.0 : 0.0;
    QString text = ui_text(QStringLiteral("Thực tế: ") + fixed(pct, 2) + QStringLiteral("% | ") + s.converter->format(risk_usd));
    if (beyond_limit) text = ui_text(text + ui_text(" (Vượt giới hạn level!)"));
    // A risk worked out for a stop the market has already crossed is no risk the trader runs: the
    // position would close at the next tick, for the spread's cost or more.
    if (const std::optional<CrossedStop> crossed = crossed_stop(_tick_quotes))
        text += QLatin1Char('\n') + (crossed->spread_note.isEmpty() ? ui_text(crossed->editor_text) : crossed->spread_note);
    risk_label->setText(text);
    return pct;
}

void OrderDialog::refresh_risk_label_later() {
    QTimer::singleShot(RISK_LABEL_REFRESH_MS, this, [this] {
        show_actual_risk(get_current_risk_usd());
        risk_label->setStyleSheet(QStringLiteral("color: #C62828; font-weight: bold; background: #FFEBEE;"));
    });
}

void OrderDialog::update_tp_from_rr() {
    try {
        // A ratio still being typed that the field will refuse ("1,000") moves nothing.
        const std::optional<double> rr_val = rr_input->number();
        if (!rr_val) return;
        const double risk_usd = get_current_risk_usd();
        if (risk_usd <= 0) return;
        const double lot = lot_or_zero();
        const double target = risk_usd * *rr_val;
        const double delta = s.ts->_price_distance_for_usd(target, lot, s.ts->symbol(), s.contract_size);
        const double tp_price = is_buy(s.order_type) ? price + delta : price - delta;
        {
            const QSignalBlocker block(tp_input);
            tp_input->setText(ui_text(fixed(tp_price, 5)));
        }
        // The take-profit of the ratio is what goes out; the line shows it.
        tp_from_line = false;
        if (plot::InfiniteLine* line = pending_tp_line()) line->setValue(tp_price);
        const QString money = s.converter->format(target);
        profit_label->setText(ui_choice(QStringLiteral("Lợi nhuận (") + fixed(*rr_val, 1) + QStringLiteral("R): ") + money,
                                        QStringLiteral("Profit (") + fixed(*rr_val, 1) + QStringLiteral("R): ") + money));
        update_rr_ui();
    } catch (...) {
        log_caught_failure("OrderDialog::update_tp_from_rr");
    }
}

void OrderDialog::update_rr_display() {
    // The ratio being typed is the trader's: the quote tick and the other fields' handlers write
    // nothing into it (the tick wrote "0.0" after the first key of "0,8").
    const bool ratio_typed = _typing.data() == rr_input;
    const auto show_ratio = [this, ratio_typed](const QString& text) {
        if (ratio_typed) return;
        const QSignalBlocker block(rr_input);
        rr_input->setText(text);
        _written_ratio = text;
    };
    try {
        const QString tp_t = tp_input->text().trimmed();
        const double risk_usd = get_current_risk_usd();
        if (tp_t.isEmpty() || risk_usd <= 0) {
            show_ratio(QString());
            update_rr_ui();
            return;
        }
        const std::optional<double> tp_price = read_plain(tp_t);
        if (!tp_price) {
            update_rr_ui();
            return;
        }
        const double lot = lot_or_zero();
        const double profit =
            s.ts->_price_move_value_usd(std::abs(*tp_price - price), lot, s.ts->symbol(), s.contract_size);
        const double rr_val = profit / risk_usd;
        show_ratio(ui_text(fixed(rr_val, 1)));
        const QString money = s.converter->format(profit);
        profit_label->setText(ui_choice(QStringLiteral("Lợi nhuận (") + fixed(rr_val, 1) + QStringLiteral("R): ") + money,
                                        QStringLiteral("Profit (") + fixed(rr_val, 1) + QStringLiteral("R): ") + money));
        update_rr_ui();
    } catch (...) {
        log_caught_failure("OrderDialog::update_rr_display");
        update_rr_ui();
    }
}

void OrderDialog::update_rr_ui() {
    const std::optional<double> rr_val = ratio_value();
    if (rr_val && s.limits.has_min_rr_limit && *rr_val < s.limits.min_rr_open) {
        rr_input->setStyleSheet(QStringLiteral("background-color: #FFCDD2; color: #D32F2F; font-weight: bold;"));
        profit_label->setStyleSheet(QStringLiteral("color: #D32F2F; font-weight: bold;"));
        return;
    }
    rr_input->setStyleSheet(QString());
    profit_label->setStyleSheet(profit_style(*this));
}

void OrderDialog::on_sl_moved(double value) {
    // While trailing, the field holds a money amount: a price dragged on the chart is not one.
    if (tsl_check->isChecked()) return;
    // The dragged price replaces what was being typed: it is a finished value.
    if (_typing.data() == sl_input) {
        _typing = nullptr;
        _before_typing.reset();
    }
    {
        const QSignalBlocker block(sl_input);
        sl_input->setText(ui_text(fixed(value, 5)));
    }
    sl_from_line = true;
    update_from_risk_and_sl();
    update_ui_from_sl();
}

void OrderDialog::on_tp_moved(double value) {
    {
        const QSignalBlocker block(tp_input);
        tp_input->setText(ui_text(fixed(value, 5)));
    }
    tp_from_line = true;
    update_rr_display();
}

plot::InfiniteLine* OrderDialog::pending_sl_line() const {
    return pending_entry ? pending_entry->pending_sl_line.data() : nullptr;
}
plot::InfiniteLine* OrderDialog::pending_tp_line() const {
    return pending_entry ? pending_entry->pending_tp_line.data() : nullptr;
}

void OrderDialog::sync_sl_to_line() {
    sl_from_line = false;
    // A trail amount is no price.
    if (tsl_check->isChecked()) return;
    const std::optional<double> v = read_plain(sl_input->text());
    plot::InfiniteLine* line = pending_sl_line();
    if (v && std::isfinite(*v) && line) line->setValue(*v);
}

void OrderDialog::sync_tp_to_line() {
    tp_from_line = false;
    const std::optional<double> v = read_plain(tp_input->text());
    plot::InfiniteLine* line = pending_tp_line();
    if (v && std::isfinite(*v) && line) line->setValue(*v);
}

void OrderDialog::append_preset(int index) {
    if (index <= 0 || index >= JournalTags::PRESETS().size()) return;
    note_edit->appendPlainText(QStringLiteral("- ") + ui_text(JournalTags::PRESETS().at(index)));
}

// ---- validation and placement ----

bool OrderDialog::field_reads_at_ok(QLineEdit* field, bool readable, const QString& message) {
    if (readable || field->text().trimmed().isEmpty()) return true;
    refuse_field_at_ok(field, message);
    return false;
}

void OrderDialog::refuse_field_at_ok(QLineEdit* field, const QString& message) {
    refusal_line->tell(message, field);
    select_typed_field(*field);
}

std::optional<double> OrderDialog::stop_loss_to_send() const {
    if (tsl_check->isChecked()) return std::nullopt;
    if (plot::InfiniteLine* line = pending_sl_line(); line && sl_from_line) return line->value();
    if (sl_input->text().trimmed().isEmpty()) return std::nullopt;
    return stop_value();
}

std::optional<double> OrderDialog::take_profit_to_send() const {
    if (plot::InfiniteLine* line = pending_tp_line(); line && tp_from_line) return line->value();
    if (tp_input->text().trimmed().isEmpty()) return std::nullopt;
    return read_plain(tp_input->text());
}

std::optional<OrderDialog::CrossedStop> OrderDialog::crossed_stop(const QuotePair& q) const {
    const bool buy = is_buy(s.order_type);
    const std::optional<double> lot = lot_value();
    if (tsl_check->isChecked()) {
        // The engine places the trailing stop the amount's distance from the open price, which the
        // fill's slippage may carry up to its ceiling of this moment, and the next step moves it
        // from there: the stop asked is the one the worst fill leaves.
        const std::optional<double> amount = stop_value();
        if (!(amount && *amount > 0 && lot && *lot > 0 && q.bid && q.ask && s.ts)) return std::nullopt;
        OrderAtFill order;
        order.buy = buy;
        order.bid = *q.bid;
        order.ask = *q.ask;
        order.lot = *lot;
        order.trailing_distance_usd = *amount / rate;
        order.slip_ceiling = fill_slip_ceiling(*s.ts, host.replay_time());
        std::optional<CrossedAtFill> crossed;
        try {
            crossed = level_crossed_at_fill(*s.ts, order);
        } catch (...) {
            log_caught_failure("OrderDialog::crossed_stop (trailing stop)");
        }
        if (!crossed) return std::nullopt;
        if (!s.converter) return CrossedStop{crossed->refusal, {}, {}};
        const TrailingCrossingText told =
            trailing_crossing_text(crossed->trailing, true, price_text_decimals(*s.ts), *s.converter);
        return CrossedStop{crossed->refusal, told.needed, told.where};
    }
    const std::optional<double> stop = stop_loss_to_send();
    // A stop of 0 or below is no stop the exit check meets.
    if (!stop || !std::isfinite(*stop) || *stop <= 0) return std::nullopt;
    const QString refusal = level_refusal(*stop, false, buy, q.bid, q.ask);
    if (refusal.isEmpty()) return std::nullopt;
    CrossedStop crossed{refusal, {}, {}};
    const bool inside_spread = q.bid && q.ask && *stop >= std::min(*q.bid, *q.ask) && *stop <= std::max(*q.bid, *q.ask);
    if (inside_spread && lot && *lot > 0 && s.ts && s.converter) {
        try {
            const double spread_cost =
                s.ts->_price_move_value_usd(std::abs(*q.ask - *q.bid), *lot, s.ts->symbol(), s.contract_size);
            crossed.spread_note = ui_text(QString::fromUtf8("SL nằm trong spread: ở lot này SL cần rủi ro lớn hơn ") +
                                          s.converter->format(spread_cost) + QString::fromUtf8(" (chi phí spread)."));
        } catch (...) {
            log_caught_failure("OrderDialog::crossed_stop (spread cost)");
        }
    }
    return crossed;
}

bool OrderDialog::levels_stand_at_ok() {
    const QuotePair q = resolve_order_quotes();
    if (const std::optional<CrossedStop> crossed = crossed_stop(q)) {
        QString message = ui_text(crossed->editor_text);
        if (!crossed->detail.isEmpty()) message += QLatin1Char('\n') + crossed->detail;
        if (!crossed->spread_note.isEmpty()) message += QLatin1Char('\n') + crossed->spread_note;
        refuse_field_at_ok(sl_input, message);
        return false;
    }
    if (const std::optional<double> take_profit = take_profit_to_send(); take_profit && *take_profit > 0) {
        const QString refusal = level_refusal(*take_profit, true, is_buy(s.order_type), q.bid, q.ask);
        if (!refusal.isEmpty()) {
            refuse_field_at_ok(tp_input, ui_text(refusal));
            return false;
        }
    }
    return true;
}

OrderDialog::LevelFieldsValid OrderDialog::level_fields_valid() const {
    const std::optional<double> sl_v = stop_value();
    const std::optional<double> tp_v = read_plain(tp_input->text().trimmed());
    LevelFieldsValid valid;
    valid.sl = sl_v && *sl_v > 0;
    valid.tp = tp_v && *tp_v > 0 && (is_buy(s.order_type) ? *tp_v > price : *tp_v < price);
    valid.emotion = emotion_combo->currentIndex() > 0;
    valid.note = !note_edit->toPlainText().trimmed().isEmpty();
    return valid;
}

void OrderDialog::clear_marks_of_valid_fields() {
    if (!(s.is_training_mode && s.level < FREE_ENTRY_LEVEL)) return;
    const LevelFieldsValid valid = level_fields_valid();
    // The 95 % rule's mark on the stop-loss is the rule's own: it goes when the rule lets go.
    if (valid.sl && !high_risk_mode_active) warning_sl->hide();
    if (valid.tp) warning_tp->hide();
    if (valid.emotion) warning_emotion->hide();
    if (valid.note) warning_note->hide();
}

bool OrderDialog::validate_and_place_order() {
    // OK ends the typing of every number field by the field's rule before it reads anything,
    // whether or not the click took the focus from the field: a text the field refuses (told once,
    // by the field) places nothing, neither as typed nor at the value the refusal brought back,
    // which the trader never confirmed; the field is given back for the next try.
    if (!finish_typed_fields(*this)) return false;
    // A field still holding the value a refusal brought back confirms nothing: the Enter meant to
    // answer the refusal is no OK of that value.
    if (refusal_line->holds_back_confirm()) return false;
    // A value still being typed is finished by OK: the rules see it whole before the checks.
    finish_typed_value(_typing.data());
    const bool buy = is_buy(s.order_type);
    // Levels 1 to 4 of level training: every mark is brought up to date before anything stops.
    if (s.is_training_mode && s.level < FREE_ENTRY_LEVEL) {
        const LevelFieldsValid valid = level_fields_valid();
        const bool sl_ok = valid.sl, tp_ok = valid.tp, emotion_ok = valid.emotion, note_ok = valid.note;
        warning_sl->setVisible(!sl_ok);
        warning_tp->setVisible(!tp_ok);
        warning_emotion->setVisible(!emotion_ok);
        warning_note->setVisible(!note_ok);
        if (s.limits.has_min_rr_limit) {
            const QString rr_t = rr_input->text().trimmed();
            const std::optional<double> rr_v = ratio_value();
            if (rr_t.isEmpty() || !rr_v || *rr_v < s.limits.min_rr_open) {
                const QString detail = rr_t.isEmpty() ? QString::fromUtf8("Bạn chưa nhập RR")
                                                      : QString::fromUtf8("RR bạn nhập: ") + rr_input->text();
                host.warn(this, ui_text("RR không đạt yêu cầu"),
                          ui_text(QString::fromUtf8("Level hiện tại yêu cầu RR tối thiểu là ") + fixed(s.limits.min_rr_open, 1) +
                                  QStringLiteral("\n") + detail));
                rr_input->setFocus();
                return false;
            }
        }
        if (!(sl_ok && tp_ok && emotion_ok && note_ok)) return false;
        const double risk = get_current_risk_usd();
        if (s.limits.has_risk_limit && s.limits.initial_risk_usd && risk > *s.limits.initial_risk_usd) {
            host.warn(this, ui_text("Vượt giới hạn"),
                      ui_text(QString::fromUtf8("Rủi ro lệnh ") + s.converter->format(risk) + QString::fromUtf8(" > giới hạn level ") +
                              s.converter->format(*s.limits.initial_risk_usd)));
            return false;
        }
    }

    // Fields typed but unreadable refuse the order by name; nothing is placed on a guess.
    const bool trailing = tsl_check->isChecked();
    if (!risk_currency_input->text().trimmed().isEmpty()) {
        if (!field_reads_at_ok(risk_currency_input, risk_currency_input->number().has_value(),
                               ui_text("Không đọc được số tiền rủi ro mục tiêu")))
            return false;
    } else if (!field_reads_at_ok(risk_percent_input, risk_percent_input->number().has_value(),
                                  ui_text("Không đọc được % rủi ro mục tiêu"))) {
        return false;
    }
    const std::optional<double> stop = stop_value();
    // A trailing amount is refused as its field refuses it (a price left in the field when the box
    // was ticked): by the field's name and the text, which stays.
    const QString stop_text = sl_input->text().trimmed();
    const QString stop_refusal =
        trailing ? decimal_refusal(QStringLiteral("Tiền Trail"), stop_text, sl_input->range(), fixed(0.0, 0),
                                   fixed(MONEY_TOP, 0), stop_text)
                 : ui_text("Không đọc được giá SL (dùng dấu chấm thập phân)");
    if (!field_reads_at_ok(sl_input, stop && std::isfinite(*stop), stop_refusal)) return false;
    const std::optional<double> take_profit = read_plain(tp_input->text());
    if (!field_reads_at_ok(tp_input, take_profit && std::isfinite(*take_profit),
                           ui_text("Không đọc được giá TP (dùng dấu chấm thập phân)")))
        return false;
    if (!field_reads_at_ok(rr_input, ratio_value().has_value(), ui_text("Không đọc được R:R"))) return false;
    // A level the market has already crossed would close the position at the next tick, for a loss
    // or gain the trader never set: refused as the SL/TP editor refuses it. An order without one
    // goes on as before.
    if (!levels_stand_at_ok()) return false;

    // Lot and margin.
    double lot = 0.0;
    try {
        // The field's own reading: "0,1" a tenth, "1,000" no lot.
        const std::optional<double> v = lot_value();
        if (!v || !std::isfinite(*v)) {
            host.warn(this, ui_text("Lỗi"), ui_text("Lot phải là số hợp lệ"));
            select_typed_field(*lot_input);
            return false;
        }
        lot = *v;
        if (lot <= 0) {
            lot_status_label->setText(ui_text("Lot phải > 0"));
            lot_status_label->setStyleSheet(QStringLiteral("color: #D32F2F;"));
            lot_input->setFocus();
            return false;
        }
        if (lot < s.min_lot - 1e-12) {
            lot_status_label->setText(ui_text(QString::fromUtf8("Lot tối thiểu hiện tại là ") + fmt_lot(s.min_lot)));
            lot_status_label->setStyleSheet(QStringLiteral("color: #D32F2F;"));
            lot_input->setFocus();
            return false;
        }
        const QuotePair q = resolve_order_quotes();
        const double live_price = (buy ? q.ask : q.bid).value_or(price);
        const std::shared_ptr<const EquityInfo> eq = s.desk->fresh_equity_for_order();
        const double required =
            s.desk->hedged_margin_for_new_order(s.order_type, lot, live_price, s.ts->symbol()).increase;
        const double free_margin = eq ? eq->available_margin.value_or(0.0) : 0.0;
        const double shortfall = required > 0 ? TradingSystem::_margin_shortfall_usd(required, free_margin) : 0.0;
        if (!host.fund_challenge_setting_enabled() && shortfall > 0) {
            QString message = ui_choice("Không đủ Margin!", "Insufficient margin!") + QStringLiteral("\n") +
                              ui_choice("Cần thêm: ", "Additional amount needed: ") + s.converter->format(shortfall) +
                              QStringLiteral("\n") + ui_choice("Ký quỹ cần: ", "Required margin: ") +
                              s.converter->format(required) + QStringLiteral("\n") +
                              ui_choice("Khả dụng: ", "Free margin: ") + s.converter->format(free_margin) +
                              QStringLiteral("\n") + ui_choice("Lot tối đa theo margin: ", "Maximum lot by margin: ") +
                              fmt_lot(max_lot_by_margin);
            if (!s.mini_lot_enabled && raw_max_lot_by_margin >= 0.001 && raw_max_lot_by_margin < 0.01) {
                const double suggested = std::max(0.001, std::floor((raw_max_lot_by_margin + 1e-12) / 0.001) * 0.001);
                message += QString::fromUtf8("\n\n💡 Với margin hiện tại, khoảng ") + fixed(suggested, 3) +
                           QString::fromUtf8(" lot có thể phù hợp. Bật Mini Lot 0.001 tại Cài đặt → Quy tắc vào lệnh.");
            }
            host.warn(this, ui_text("Không đủ margin"), ui_text(message));
            lot_input->setFocus();
            return false;
        }
    } catch (...) {
        log_caught_failure("OrderDialog::validate_and_place_order (margin check)");
        host.warn(this, ui_text("Lỗi"), ui_text("Không thể kiểm tra margin"));
        return false;
    }

    // Building and placing the order.
    try {
        OrderRequest request;
        request.side = s.order_type;
        request.lot_size = lot;
        // The levels checked above are the levels that go out.
        request.stop_loss = stop_loss_to_send();
        request.take_profit = take_profit_to_send();
        request.trailing_sl_enabled = trailing;
        request.trailing_distance = trailing && !stop_text.isEmpty() ? stop.value_or(0.0) / rate : 0.0;
        request.note = JournalTags::open_note(emotion_combo->currentData().toString(), note_edit->toPlainText());
        request.initial_risk_usd = s.limits.initial_risk_usd;
        const ActionResult result = host.place_order(request);
        if (result.ok) {
            accept();
            return true;
        }
        if (!engine_told_trader(result))
            host.warn(parentWidget(), ui_text("Lỗi đặt lệnh"), ui_text(refusal_message(result)));
        return false;
    } catch (const std::exception& e) {
        log_caught_failure("OrderDialog::validate_and_place_order");
        host.critical(parentWidget(), ui_text("Lỗi nghiêm trọng"), ui_text(QString::fromUtf8("Lỗi khi đặt lệnh: ") + QString::fromUtf8(e.what())));
    } catch (...) {
        log_caught_failure("OrderDialog::validate_and_place_order");
        host.critical(parentWidget(), ui_text("Lỗi nghiêm trọng"), ui_text(QString::fromUtf8("Lỗi khi đặt lệnh: ")));
    }
    return false;
}

}  // namespace tessaro
