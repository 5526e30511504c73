// The chart's order menu and its three pending-order dialogs.

#include "chart/pending_order_dialog.h"

#include "chart/chart_widget.h"
#include "chart/crosshair_p.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/fill_levels.h"
#include "trading/level_sides.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/decimal_field.h"
#include "widgets/finish_typed_fields.h"
#include "widgets/dialog_buttons.h"
#include "widgets/refusal_line.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessaro {

namespace {

constexpr double LOT_TOP = 9999.999;
// The trailing distance in the display currency (the trailing stop dialog's range).
constexpr double TRAILING_TOP = 999999999.0;
const char* const LOT_NAME = "Lot size";
const char* const TRAILING_NAME = "Trailing Distance";
// Offsets of the proposed second price, in price units.
constexpr double STOP_LIMIT_OFFSET = 0.5;
constexpr double OCO_SECOND_OFFSET = 10.0;
const QString OCO_ENTRY = QStringLiteral("oco");
// The dialog's least width, at which its refusals are measured, and the lines its refusal line
// keeps at least (a lot that may hold a thousands mark, with the value kept, takes four there).
constexpr int DIALOG_MIN_WIDTH_PX = 320;
constexpr int REFUSAL_LINES = 4;
// Figures of the widest refusals: a price a digit wider than any the dialog opens with.
constexpr double WIDER_PRICE_FACTOR = 10.0;

QString lot_field_text(ChartWidget* chart, std::pair<double, int> spec) {
    const auto [step, decimals] = spec;
    const double typed = chart->lot_size_input() ? chart->lot_size_input()->value() : step;
    return QString::fromStdString(format_fixed(std::max(step, typed), decimals));
}

bool buy_type(const QString& type) { return type.startsWith(QLatin1String("buy")); }

// A leg as a refusal names it: the name of the field its price is typed in (untranslated), its
// type key and its price as typed.
struct LegText {
    const char* field;
    QString type;
    QString price;
};

// The price field `field` (untranslated) holds `typed`, which is no price.
QString unread_price_refusal(const char* field, const QString& typed) {
    return ui_text(QString::fromUtf8("%1: \"%2\" không phải là giá hợp lệ: hãy nhập một số dùng dấu chấm thập phân.")
                       .arg(ui_text(QString::fromUtf8(field)), typed));
}

// The quote `quote_name` at `quote` has reached the leg already.
QString reached_leg_refusal(const LegText& leg, const char* quote_name, const QString& quote) {
    return ui_text(QString::fromUtf8("%1: %2 tại %3 sẽ kích hoạt ngay vì giá %4 hiện tại là %5.")
                       .arg(ui_text(QString::fromUtf8(leg.field)), pending::menu_type_name(leg.type), leg.price,
                            QLatin1String(quote_name), quote));
}

// The leg's fill at the quote `bid` / `ask` finds its stop-loss or take-profit (`take`), typed as
// `level`, crossed; the rule of the leg's side follows.
QString crossed_level_refusal(const LegText& leg, const QString& bid, const QString& ask, bool take,
                              const QString& level) {
    return ui_text(QString::fromUtf8("%1: %2 tại %3 khớp khi giá Bid là %4 và Ask là %5, nên %6 %7 đã bị vượt ngay "
                                     "khi khớp.")
                       .arg(ui_text(QString::fromUtf8(leg.field)), pending::menu_type_name(leg.type), leg.price, bid, ask,
                            QLatin1String(take ? "Take Profit" : "Stop Loss"), level)) +
           QLatin1Char('\n') + ui_text(level_rule_at_fill(take, buy_type(leg.type)));
}

// The leg's fill at the quote `bid` / `ask` leaves its trailing stop past it, where `where` says.
QString crossed_trailing_refusal(const LegText& leg, const QString& bid, const QString& ask,
                                 const TrailingCrossingText& where) {
    return ui_text(QString::fromUtf8("%1: %2 tại %3 khớp khi giá Bid là %4 và Ask là %5.")
                       .arg(ui_text(QString::fromUtf8(leg.field)), pending::menu_type_name(leg.type), leg.price, bid, ask)) +
           QLatin1Char('\n') + where.lines();
}

// ---- the level's rules ----

// The stop an order risks at, as a refusal names it: its stop-loss at its price, or where it has
// none its trailing stop by its distance.
QString stop_part(const std::optional<double>& stop_loss, const QString& stop_text, const QString& trailing_money) {
    return stop_loss ? QStringLiteral("Stop Loss ") + stop_text : QStringLiteral("Trailing SL ") + trailing_money;
}

// The level's rule (`rule`, untranslated) and the leg's prices (`prices`, untranslated), each line
// in the trader's language.
QString level_rule_refusal(const QString& rule, const QString& prices) {
    return ui_text(rule) + QLatin1Char('\n') + ui_text(prices);
}

// The leg's figures as the rules' refusals name them.
struct LevelFigures {
    QString level;
    QString stop;         // stop_part
    QString take_profit;  // as typed
    QString rr, min_rr;
    QString risk, cap;
};

QString leg_prefix(const LegText& leg) {
    return QStringLiteral("%1: %2 tại %3").arg(ui_text(QString::fromUtf8(leg.field)), pending::menu_type_name(leg.type), leg.price);
}

QString no_stop_refusal(const LegText& leg, const LevelFigures& f) {
    return level_rule_refusal(QStringLiteral("Level %1 yêu cầu Stop Loss (hoặc Trailing SL) cho mỗi lệnh.").arg(f.level),
                              leg_prefix(leg) + QStringLiteral(" chưa có Stop Loss."));
}

// A take-profit missing (`typed` empty) or on the losing side of the leg's price.
QString take_profit_refusal(const LegText& leg, const LevelFigures& f) {
    return level_rule_refusal(
        QStringLiteral("Level %1 yêu cầu Take Profit ở phía có lời của giá lệnh.").arg(f.level),
        f.take_profit.isEmpty() ? leg_prefix(leg) + QStringLiteral(" chưa có Take Profit.")
                                : leg_prefix(leg) + QStringLiteral(" có Take Profit %1 ở phía lỗ.").arg(f.take_profit));
}

QString rr_refusal(const LegText& leg, const LevelFigures& f) {
    return level_rule_refusal(QStringLiteral("Level %1 yêu cầu RR tối thiểu %2.").arg(f.level, f.min_rr),
                              leg_prefix(leg) + QStringLiteral(" với %1 và Take Profit %2 có RR %3.")
                                                    .arg(f.stop, f.take_profit, f.rr));
}

QString risk_refusal(const LegText& leg, const LevelFigures& f) {
    return level_rule_refusal(QStringLiteral("Level %1 giới hạn rủi ro mỗi lệnh ở %2.").arg(f.level, f.cap),
                              leg_prefix(leg) + QStringLiteral(" với %1 rủi ro %2.").arg(f.stop, f.risk));
}

}  // namespace

// ---- shared rules ----

namespace pending {

std::vector<MenuEntry> menu_entries(double y, double current_price) {
    const MenuEntry buy_limit{QStringLiteral("🟢 Buy Limit"), QString::fromLatin1(BUY_LIMIT)};
    const MenuEntry sell_limit{QStringLiteral("🔴 Sell Limit"), QString::fromLatin1(SELL_LIMIT)};
    const MenuEntry buy_stop{QStringLiteral("🟢 Buy Stop"), QString::fromLatin1(BUY_STOP)};
    const MenuEntry sell_stop{QStringLiteral("🔴 Sell Stop"), QString::fromLatin1(SELL_STOP)};
    const MenuEntry buy_stop_limit{QStringLiteral("🟢 Buy Stop-Limit"), QString::fromLatin1(BUY_STOP_LIMIT)};
    const MenuEntry sell_stop_limit{QStringLiteral("🔴 Sell Stop-Limit"), QString::fromLatin1(SELL_STOP_LIMIT)};
    const MenuEntry oco{QStringLiteral("🔗 OCO"), OCO_ENTRY};
    if (y < current_price) return {buy_limit, sell_stop, sell_stop_limit, oco};
    if (y > current_price) return {sell_limit, buy_stop, buy_stop_limit, oco};
    return {buy_limit, sell_limit, buy_stop, sell_stop, buy_stop_limit, sell_stop_limit, oco};
}

QStringList oco_types(double price, double reference) {
    if (price < reference) return {QStringLiteral("Buy Limit"), QStringLiteral("Sell Stop")};
    if (price > reference) return {QStringLiteral("Sell Limit"), QStringLiteral("Buy Stop")};
    return {QStringLiteral("Buy Limit"), QStringLiteral("Sell Limit"), QStringLiteral("Buy Stop"),
            QStringLiteral("Sell Stop")};
}

int tick_decimals(double tick_size) { return tick_size_decimals(tick_size); }

QString tick_price_text(double price, double tick_size) {
    if (!std::isfinite(tick_size) || tick_size <= 0) tick_size = 0.01;
    const double rounded = std::round(price / tick_size) * tick_size;
    return QString::fromStdString(format_fixed(rounded, tick_decimals(tick_size)));
}

}  // namespace pending

// ---- the dialogs ----

PendingOrderDialog::PendingOrderDialog(ChartWidget* chart, Kind kind, const QString& order_type, double price)
    : QDialog(chart), kind(kind), order_type(order_type), _chart(chart) {
    setWindowTitle(ui_text(kind == Kind::Oco ? QStringLiteral("Đặt lệnh OCO") : QStringLiteral("Đặt lệnh ") + order_type));
    auto* layout = new QVBoxLayout;

    ChartHost* host = chart->backtest_app();
    _converter = host ? host->converter() : nullptr;
    if (!_converter && chart->trading_system()) _converter = chart->trading_system()->converter.get();
    if (!_converter) {
        _own_converter = std::make_unique<CurrencyConverter>(host ? host->config() : nullptr);
        _converter = _own_converter.get();
    }

    const double tick = chart->price_tick_size();
    const auto price_field = [&](double value) {
        auto* field = new QLineEdit(pending::tick_price_text(value, tick), this);
        // Point only: under the rule of typed numbers a five-decimal price would read "2,091" as 2.091.
        mark_plain_field(field, PlainField::Price);
        return field;
    };
    const auto label = [&](const QString& text) { layout->addWidget(new QLabel(ui_text(text), this)); };

    switch (kind) {
        case Kind::LimitStop:
            price_input = price_field(price);
            label(QStringLiteral("Giá:"));
            layout->addWidget(price_input);
            break;
        case Kind::StopLimit: {
            stop_price_input = price_field(price);
            const bool buy = order_type.contains(QLatin1String("buy"));
            limit_price_input = price_field(buy ? price + STOP_LIMIT_OFFSET : price - STOP_LIMIT_OFFSET);
            label(QStringLiteral("Stop Price:"));
            layout->addWidget(stop_price_input);
            label(QStringLiteral("Limit Price:"));
            layout->addWidget(limit_price_input);
            break;
        }
        case Kind::Oco: {
            type1_combo = new QComboBox(this);
            type2_combo = new QComboBox(this);
            // Taken where the pair is listed and triggered, the list chart: a follower shifted in
            // time would offer, at its own older price, types that fill at once at the master's.
            const ChartWidget& quoted = *chart->pending_list_chart();
            double reference = price;
            if (quoted.last_close_price()) {
                reference = *quoted.last_close_price();
            } else if (quoted.plot_data() && quoted.plot_data()->height() > 0 &&
                       quoted.plot_data()->has_column("close")) {
                if (std::optional<double> close =
                        detail::bar_value(*quoted.plot_data(), "close", quoted.plot_data()->height() - 1))
                    reference = *close;
            }
            // Each leg's list by its own price: the second lies across the market from a click
            // near it, where the first's types would fill at once.
            _oco_reference = reference;
            const double second = price > reference ? price - OCO_SECOND_OFFSET : price + OCO_SECOND_OFFSET;
            type1_combo->addItems(pending::oco_types(price, reference));
            type2_combo->addItems(pending::oco_types(second, reference));
            price1_input = price_field(price);
            price2_input = price_field(second);
            for (int leg : {0, 1}) {
                QComboBox* combo = leg == 0 ? type1_combo : type2_combo;
                connect(combo, &QComboBox::activated, this,
                        [this, leg, combo](int index) { _picked_types[leg] = combo->itemText(index); });
                connect(leg == 0 ? price1_input : price2_input, &QLineEdit::textChanged, this,
                        [this, leg] { _follow_leg_price(leg); });
            }
            label(QStringLiteral("Lệnh 1 Type:"));
            layout->addWidget(type1_combo);
            label(QStringLiteral("Lệnh 1 Giá:"));
            layout->addWidget(price1_input);
            label(QStringLiteral("Lệnh 2 Type:"));
            layout->addWidget(type2_combo);
            label(QStringLiteral("Lệnh 2 Giá:"));
            layout->addWidget(price2_input);
            break;
        }
    }

    const std::pair<double, int> spec = host ? host->lot_step_spec() : std::pair<double, int>{0.01, 2};
    lot_input = new DecimalLineEdit(DecimalRange{spec.first, LOT_TOP, spec.second}, this);
    lot_input->setText(lot_field_text(chart, spec));
    lot_input->set_field_name(QString::fromLatin1(LOT_NAME));
    lot_input->set_mini_lots_offered(true);
    sl_input = new QLineEdit(this);
    tp_input = new QLineEdit(this);
    for (QLineEdit* level : {sl_input, tp_input}) mark_plain_field(level, PlainField::Price);
    trailing_enabled_cb = new QCheckBox(
        ui_text(kind == Kind::Oco ? QStringLiteral("Enable Trailing SL for both") : QStringLiteral("Enable Trailing SL")),
        this);
    // Money of the display currency, at its decimals (none for the dong).
    trailing_distance_input =
        new DecimalLineEdit(DecimalRange{0.0, TRAILING_TOP, _converter->decimals_for()}, this);
    trailing_distance_input->setText(QStringLiteral("0.0"));
    trailing_distance_input->set_field_name(QString::fromLatin1(TRAILING_NAME));
    for (DecimalLineEdit* field : {lot_input, trailing_distance_input})
        // The field has taken back what it held before the typing: a value the trader did not type.
        connect(field, &DecimalLineEdit::refused, this, [this, field](const QString& message) {
            refusal_line->tell(message, field, RefusalLine::FieldHolds::TakenBack);
        });

    label(QStringLiteral("Lot size:"));
    layout->addWidget(lot_input);
    label(kind == Kind::Oco ? QStringLiteral("Stop Loss (giá):") : QStringLiteral("Stop Loss:(giá)"));
    layout->addWidget(sl_input);
    label(kind == Kind::Oco ? QStringLiteral("Take Profit (giá):") : QStringLiteral("Take Profit:(giá)"));
    layout->addWidget(tp_input);
    layout->addWidget(trailing_enabled_cb);
    label(QStringLiteral("Trailing Distance (") + _converter->code() + QStringLiteral("):"));
    layout->addWidget(trailing_distance_input);

    refusal_line = new RefusalLine(this, REFUSAL_LINES);
    layout->addWidget(refusal_line);
    setMinimumWidth(DIALOG_MIN_WIDTH_PX);

    confirm_btn = new QPushButton(ui_text("Xác nhận"), this);
    mark_dialog_button(confirm_btn, DialogButtonRole::Confirm);
    connect(confirm_btn, &QPushButton::clicked, this, &PendingOrderDialog::confirm);
    layout->addWidget(confirm_btn);
    setLayout(layout);
    const QMargins margins = layout->contentsMargins();
    refusal_line->keep_room_for(_longest_refusals(), DIALOG_MIN_WIDTH_PX - margins.left() - margins.right());
}

PendingOrderDialog::~PendingOrderDialog() = default;

std::optional<QString> PendingOrderDialog::trailing_distance_usd_text() const {
    const QString text = trailing_distance_input->text();
    if (text.trimmed().isEmpty()) return QStringLiteral("0.0");
    const std::optional<double> amount = trailing_distance_input->number();
    if (!amount) return std::nullopt;
    const double usd = _converter->from_display(*amount);
    // A rate that sends a distance out of the numbers is no distance: none is kept.
    if (!std::isfinite(usd)) return QStringLiteral("0.0");
    return QString::fromStdString(format_float_repr(usd));
}

QString PendingOrderDialog::type_key(const QString& combo_text) {
    return combo_text.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
}

void PendingOrderDialog::_tell_refused(const QString& message, QWidget* field) { refusal_line->tell(message, field); }

void PendingOrderDialog::_refuse(DecimalLineEdit* field) {
    _tell_refused(field->standing_refusal(), field);
    select_typed_field(*field);
}

namespace {

// A price field of a pending dialog with the name it is refused by; a field whose price a leg of
// the order triggers at carries that leg's type key.
struct PriceField {
    QLineEdit* field;
    const char* name;
    bool optional;
    QString leg_type;
};

// The dialog's price fields in the order of its rows.
std::vector<PriceField> price_fields(const PendingOrderDialog& d) {
    using Kind = PendingOrderDialog::Kind;
    std::vector<PriceField> prices;
    switch (d.kind) {
        case Kind::LimitStop: prices = {{d.price_input, "Giá", false, d.order_type}}; break;
        case Kind::StopLimit:
            prices = {{d.stop_price_input, "Stop Price", false, d.order_type},
                      {d.limit_price_input, "Limit Price", false, {}}};
            break;
        case Kind::Oco: {
            const auto type = [](const QComboBox* combo) { return PendingOrderDialog::type_key(combo->currentText()); };
            prices = {{d.price1_input, "Lệnh 1 Giá", false, type(d.type1_combo)},
                      {d.price2_input, "Lệnh 2 Giá", false, type(d.type2_combo)}};
            break;
        }
    }
    prices.push_back({d.sl_input, "Stop Loss", true, {}});
    prices.push_back({d.tp_input, "Take Profit", true, {}});
    return prices;
}

}  // namespace

bool PendingOrderDialog::_prices_read() {
    for (const PriceField& price : price_fields(*this)) {
        // The writers' own reading of a price, so what passes here is what they record.
        const QString text = price.field->text();
        if ((price.optional && text.isEmpty()) || pending::typed_number(text)) continue;
        _tell_refused(unread_price_refusal(price.name, text.trimmed()), price.field);
        select_typed_field(*price.field);
        return false;
    }
    return true;
}

void PendingOrderDialog::_follow_leg_price(int leg) {
    QComboBox* combo = leg == 0 ? type1_combo : type2_combo;
    const std::optional<double> price = pending::typed_number((leg == 0 ? price1_input : price2_input)->text());
    // A text that is no price yet leaves the list as it stands.
    if (!price) return;
    const QStringList types = pending::oco_types(*price, _oco_reference);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
    if (shown == types) return;
    combo->clear();
    combo->addItems(types);
    combo->setCurrentIndex(std::max(0, int(types.indexOf(_picked_types[leg]))));
}

bool PendingOrderDialog::_legs_wait() {
    const double tick = _chart->price_tick_size();
    // The order waits on the list chart's list and is triggered at its quotes.
    const ChartWidget& quoted = *_chart->pending_list_chart();
    for (const PriceField& leg : price_fields(*this)) {
        if (leg.leg_type.isEmpty()) continue;
        const std::optional<double> price = pending::typed_number(leg.field->text());
        if (!price) continue;
        const std::optional<pending::ReachingQuote> reached =
            pending::reaching_quote(leg.leg_type, *price, quoted.last_close_price(), quoted.current_ask_price());
        if (!reached) continue;
        _tell_refused(reached_leg_refusal({leg.name, leg.leg_type, leg.field->text().trimmed()}, reached->name,
                                          pending::tick_price_text(reached->price, tick)),
                      leg.field);
        select_typed_field(*leg.field);
        return false;
    }
    return true;
}

namespace {

// A leg of the order at its fill: the field its price is typed in, the name it is refused by, its
// type key and price (a stop-limit order's stop price), and a stop-limit order's limit price.
struct FillLeg {
    QLineEdit* field;
    const char* name;
    QString type;
    double price;
    double limit_price;
};

}  // namespace

bool PendingOrderDialog::_levels_stand_at_fill(double lot, const QString& trailing_usd) {
    const TradingSystem* engine = _chart->trading_system();
    if (!engine) return true;
    const auto price_of = [](const QLineEdit* field) { return pending::typed_number(field->text()).value_or(0.0); };
    std::vector<FillLeg> legs;
    switch (kind) {
        case Kind::LimitStop: legs = {{price_input, "Giá", order_type, price_of(price_input), 0.0}}; break;
        case Kind::StopLimit:
            // Judged as the stop order it is at its wake, its limit the cap of its fill.
            legs = {{stop_price_input, "Stop Price", order_type, price_of(stop_price_input),
                     price_of(limit_price_input)}};
            break;
        case Kind::Oco:
            // Each leg by its own fill: one level may stand for both legs of opposite sides (a
            // stop-loss between a buy stop above and a sell stop below).
            legs = {{price1_input, "Lệnh 1 Giá", type_key(type1_combo->currentText()), price_of(price1_input), 0.0},
                    {price2_input, "Lệnh 2 Giá", type_key(type2_combo->currentText()), price_of(price2_input), 0.0}};
            break;
    }
    const std::optional<double> stop_loss = pending::optional_price(sl_input->text());
    const std::optional<double> take_profit = pending::optional_price(tp_input->text());
    const double trailing = trailing_enabled_cb->isChecked() ? pending::to_number(trailing_usd) : 0.0;

    const double tick = _chart->price_tick_size();
    const ChartWidget& quoted = *_chart->pending_list_chart();
    const std::optional<double> bid = quoted.last_close_price(), ask = quoted.current_ask_price();
    const double spread = bid && ask ? std::max(0.0, *ask - *bid) : 0.0;
    for (const FillLeg& leg : legs) {
        const std::optional<pending::LegFill> fill = pending::leg_fill(leg.type, leg.price, leg.limit_price, spread);
        if (!fill) continue;
        OrderAtFill order;
        order.buy = fill->buy;
        order.bid = fill->bid;
        order.ask = fill->ask;
        order.fill_quote = fill->fill_quote;
        order.limit_price = fill->limit_price;
        order.lot = lot;
        order.stop_loss = stop_loss;
        order.take_profit = take_profit;
        order.trailing_distance_usd = trailing;
        // The fill's time is not known yet: the most any fill may slip.
        order.slip_ceiling = fill_slip_ceiling(*engine, std::nullopt);
        const std::optional<CrossedAtFill> crossed = level_crossed_at_fill(*engine, order);
        if (!crossed) continue;
        const LegText named{leg.name, leg.type, leg.field->text().trimmed()};
        const QString fill_bid = pending::tick_price_text(crossed->bid, tick),
                      fill_ask = pending::tick_price_text(crossed->ask, tick);
        QString message;
        QLineEdit* field = nullptr;
        if (crossed->level == FillLevel::TrailingStop) {
            field = trailing_distance_input;
            message = crossed_trailing_refusal(
                named, fill_bid, fill_ask,
                trailing_crossing_text(crossed->trailing, true, pending::tick_decimals(tick), *_converter));
        } else {
            const bool take = crossed->level == FillLevel::TakeProfit;
            field = take ? tp_input : sl_input;
            message = crossed_level_refusal(named, fill_bid, fill_ask, take, field->text().trimmed());
        }
        _tell_refused(message, field);
        select_typed_field(*field);
        return false;
    }
    return true;
}

namespace {

// A leg of the order as the level's rules see it: at its own price (a stop-limit order's limit
// price, each leg of a pair its own).
struct RuledLeg {
    const char* name;
    QString type;
    QLineEdit* field;
};

// The figures of the rules' refusals written as the trader reads them.
QString rr_text(double rr) { return QString::fromStdString(format_fixed(rr, 2)); }
QString min_rr_text(double rr) { return QString::fromStdString(format_fixed(rr, 1)); }

// Ratios a hair below the least one, from the prices' binary forms, meet it.
constexpr double RR_TOLERANCE = 1e-9;

}  // namespace

bool PendingOrderDialog::_meets_level_rules(const LevelOrderRules& rules, double lot, const QString& trailing_usd) {
    const TradingSystem* engine = _chart->trading_system();
    if (!rules.asks_levels() || !engine) return true;
    std::vector<RuledLeg> legs;
    switch (kind) {
        case Kind::LimitStop: legs = {{"Giá", order_type, price_input}}; break;
        case Kind::StopLimit: legs = {{"Limit Price", order_type, limit_price_input}}; break;
        case Kind::Oco:
            legs = {{"Lệnh 1 Giá", type_key(type1_combo->currentText()), price1_input},
                    {"Lệnh 2 Giá", type_key(type2_combo->currentText()), price2_input}};
            break;
    }
    const std::optional<double> stop_loss = pending::optional_price(sl_input->text());
    const std::optional<double> take_profit = pending::optional_price(tp_input->text());
    const double trailing = trailing_enabled_cb->isChecked() ? pending::to_number(trailing_usd) : 0.0;
    const bool has_stop = (stop_loss && *stop_loss > 0) || (trailing > 0 && std::isfinite(trailing));
    for (const RuledLeg& leg : legs) {
        const std::optional<double> price = pending::typed_number(leg.field->text());
        if (!price) continue;
        const bool buy = buy_type(leg.type);
        const LegText named{leg.name, leg.type, leg.field->text().trimmed()};
        LevelFigures f;
        f.level = QString::number(rules.level);
        f.take_profit = tp_input->text().trimmed();
        f.stop = stop_part(stop_loss, sl_input->text().trimmed(), _converter->format(trailing));
        const auto refuse = [&](const QString& message, QLineEdit* field) {
            _tell_refused(message, field);
            select_typed_field(*field);
            return false;
        };
        if (!has_stop) return refuse(no_stop_refusal(named, f), sl_input);
        const bool profit_side = take_profit && *take_profit > 0 && (buy ? *take_profit > *price : *take_profit < *price);
        if (!profit_side) return refuse(take_profit_refusal(named, f), tp_input);
        // The risk at the stop as the booking counts it: the stop-loss's distance, else the trailing one.
        double risk_usd = trailing;
        if (stop_loss && *stop_loss > 0)
            risk_usd = engine->_price_move_value_usd(std::abs(*price - *stop_loss), lot, engine->symbol());
        const double reward_usd = engine->_price_move_value_usd(std::abs(*take_profit - *price), lot, engine->symbol());
        const OrderLevelLimits& limits = rules.limits;
        if (limits.has_min_rr_limit && risk_usd > 0) {
            const double rr = reward_usd / risk_usd;
            if (rr + RR_TOLERANCE < limits.min_rr_open) {
                f.rr = rr_text(rr);
                f.min_rr = min_rr_text(limits.min_rr_open);
                return refuse(rr_refusal(named, f), tp_input);
            }
        }
        if (limits.has_risk_limit && limits.initial_risk_usd && risk_usd > *limits.initial_risk_usd) {
            f.risk = _converter->format(risk_usd);
            f.cap = _converter->format(*limits.initial_risk_usd);
            return refuse(risk_refusal(named, f), stop_loss ? sl_input : static_cast<QLineEdit*>(trailing_distance_input));
        }
    }
    return true;
}

QStringList PendingOrderDialog::_longest_refusals() const {
    const double tick = _chart->price_tick_size();
    double widest = 0.0;
    for (const PriceField& price : price_fields(*this))
        if (const std::optional<double> value = pending::typed_number(price.field->text()))
            widest = std::max(widest, std::abs(*value));
    const double figure = WIDER_PRICE_FACTOR * widest;
    const QString price = pending::tick_price_text(figure, tick);

    const QString top_money = _converter->format(_converter->from_display(TRAILING_TOP));
    QStringList refusals;
    // Each leg by the name of its price field, in every type it may take.
    QStringList types{order_type};
    if (kind == Kind::Oco) {
        types.clear();
        for (const QString& shown : pending::oco_types(figure, figure)) types << type_key(shown);
    }
    for (const PriceField& field : price_fields(*this)) {
        refusals << unread_price_refusal(field.name, price);
        if (field.leg_type.isEmpty()) continue;
        for (const QString& type : types) {
            const LegText leg{field.name, type, price};
            refusals << reached_leg_refusal(leg, "Bid", price);
            for (const bool take : {false, true}) refusals << crossed_level_refusal(leg, price, price, take, price);
            NextTrailingStop next;
            next.buy = buy_type(type);
            next.open_price = next.extreme = next.quote = figure;
            next.stop = figure;
            next.needed_distance_usd = _converter->from_display(TRAILING_TOP);
            refusals << crossed_trailing_refusal(
                leg, price, price, trailing_crossing_text(next, true, pending::tick_decimals(tick), *_converter));
            // The level's rules, at the last level that asks for them and the widest figures; a
            // stop-limit order is held to them at its limit price.
            const LegText ruled{kind == Kind::StopLimit ? "Limit Price" : field.name, type, price};
            LevelFigures f;
            f.level = QString::number(FREE_ENTRY_LEVEL - 1);
            f.take_profit = f.rr = f.min_rr = price;
            f.risk = f.cap = top_money;
            for (const QString& stop : {QStringLiteral("Stop Loss ") + price, QStringLiteral("Trailing SL ") + top_money}) {
                f.stop = stop;
                refusals << no_stop_refusal(ruled, f) << take_profit_refusal(ruled, f) << rr_refusal(ruled, f)
                         << risk_refusal(ruled, f);
            }
        }
    }
    // The lot and the distance at their top, a mark too many, a possible thousand, a place too many.
    for (const DecimalLineEdit* field : {lot_input, trailing_distance_input}) {
        const QString top = QString::fromStdString(format_fixed(field->range().top, field->range().decimals));
        for (const QString& typed : {top + QStringLiteral(",9"), QStringLiteral("1.000"), QStringLiteral("0.0005"),
                                     top + QLatin1Char('9')})
            refusals << field->typed_refusal(typed, top);
    }
    // The desk's own: while another running copy has taken the data file, it refuses every
    // placing with the words of that notice, told in the same line.
    if (const TradingDesk* desk = _chart->desk(); desk && desk->booking_refusal()) refusals << *desk->booking_refusal();
    return refusals;
}

void PendingOrderDialog::confirm() {
    // A click that does not take the focus from the field still ends its typing by the rule:
    // what the rule refuses is refused here too, by the field itself.
    if (!finish_typed_fields(*this)) return;
    if (refusal_line->holds_back_confirm()) return;
    // The level as it stands now: a lock that came while the dialog was open refuses here.
    ChartHost* host = _chart->backtest_app();
    const LevelOrderRules rules = host ? host->level_order_rules(LevelLockTelling::Quiet) : LevelOrderRules{};
    if (rules.lock) {
        _tell_refused(*rules.lock);
        return;
    }
    if (!_prices_read()) return;
    const std::optional<double> lot = lot_input->number();
    if (!lot) {
        _refuse(lot_input);
        return;
    }
    const std::optional<QString> trailing_usd = trailing_distance_usd_text();
    if (!trailing_usd) {
        _refuse(trailing_distance_input);
        return;
    }
    if (!_legs_wait()) return;
    if (!_levels_stand_at_fill(*lot, *trailing_usd)) return;
    if (!_meets_level_rules(rules, *lot, *trailing_usd)) return;
    const bool trailing = trailing_enabled_cb->isChecked();
    switch (kind) {
        case Kind::LimitStop:
            _chart->add_pending_order(order_type, price_input->text(), *lot, sl_input->text(), tp_input->text(),
                                      trailing, *trailing_usd, this);
            break;
        case Kind::StopLimit:
            _chart->add_stop_limit_order(order_type, stop_price_input->text(), limit_price_input->text(), *lot,
                                         sl_input->text(), tp_input->text(), trailing, *trailing_usd, this);
            break;
        case Kind::Oco:
            _chart->add_oco_order(type_key(type1_combo->currentText()), price1_input->text(),
                                  type_key(type2_combo->currentText()), price2_input->text(), *lot, sl_input->text(),
                                  tp_input->text(), trailing, *trailing_usd, this);
            break;
    }
}

// ---- the chart's side ----

double ChartWidget::price_tick_size() const {
    if (_trading_system && _trading_system->config()) {
        const double tick = _trading_system->config()->tick_size;
        if (std::isfinite(tick) && tick > 0) return tick;
    }
    return 0.01;
}

namespace {

void run_dialog(ChartWidget* chart, PendingOrderDialog::Kind kind, const QString& order_type, double price) {
    // A level that opens no order says so with the window's words, as BUY does, before a form is
    // filled in.
    if (ChartHost* host = chart->backtest_app(); host && host->level_order_rules(LevelLockTelling::Tell).lock) return;
    // Heap-made and guarded: the chart may go away while the nested loop runs.
    QPointer<PendingOrderDialog> dialog = new PendingOrderDialog(chart, kind, order_type, price);
    if (chart->pending_order_ui().exec_dialog)
        chart->pending_order_ui().exec_dialog(*dialog);
    else
        dialog->exec();
    delete dialog.data();
}

}  // namespace

void ChartWidget::show_order_dialog(const QString& order_type, double price) {
    run_dialog(this, PendingOrderDialog::Kind::LimitStop, order_type, price);
}

void ChartWidget::show_stop_limit_dialog(const QString& order_type, double price) {
    run_dialog(this, PendingOrderDialog::Kind::StopLimit, order_type, price);
}

void ChartWidget::show_oco_dialog(double price) { run_dialog(this, PendingOrderDialog::Kind::Oco, QString(), price); }

void ChartWidget::show_order_menu(double, double y) {
    ++_order_menu_requests;
    if (!bars() || !_backtest_idx) return;
    std::optional<double> current_price;
    try {
        current_price = detail::bar_value(*bars(), "close", *_backtest_idx);
    } catch (const std::exception&) {
        log_caught_failure("ChartWidget::show_order_menu");
        return;
    }
    // The entries are those that wait at the bid the order is triggered by, the list chart's: a
    // follower shifted in time would offer, at its own older close, orders filled at once there.
    if (const ChartWidget* quoted = pending_list_chart(); quoted != this) {
        const std::optional<double> bid = quoted->last_close_price();
        if (bid && std::isfinite(*bid)) current_price = bid;
    }
    if (!current_price || std::isnan(*current_price)) return;

    QMenu menu(this);
    for (const pending::MenuEntry& entry : pending::menu_entries(y, *current_price))
        menu.addAction(entry.text)->setData(entry.type);
    QAction* chosen = _pending_order_ui.exec_menu ? _pending_order_ui.exec_menu(menu) : menu.exec(QCursor::pos());
    if (!chosen) return;
    const QString type = chosen->data().toString();
    if (type == OCO_ENTRY)
        show_oco_dialog(y);
    else if (type.contains(QLatin1String("stop_limit")))
        show_stop_limit_dialog(type, y);
    else
        show_order_dialog(type, y);
}

}  // namespace tessaro
