// The pending orders of a chart: the writers behind the order dialogs, the trigger pass of every
// replay step and the cancel of a whole pair.

#include "chart/chart_widget.h"
#include "chart/pending_order_dialog.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "support/ui_text.h"
#include "widgets/finish_typed_fields.h"
#include "widgets/refusal_line.h"
#include "trading/fill_levels.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QDialog>
#include <QScopedValueRollback>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <tuple>
#include <unordered_set>

namespace tessaro {

namespace {

const QString STATUS_PENDING = QStringLiteral("pending");
const QString LOT_REFUSED = QStringLiteral("lot_size <= 0");
const QString BUY_STOP_LIMIT_REFUSED = QStringLiteral("Buy Stop-Limit: Limit Price phải ≥ Stop Price!");
const QString SELL_STOP_LIMIT_REFUSED = QStringLiteral("Sell Stop-Limit: Limit Price phải ≤ Stop Price!");
const QString OCO_NOTE = QStringLiteral("OCO với ");

// The values every writer stores after the prices, in their key order.
struct CommonValues {
    double lot = 0;
    std::optional<double> stop_loss, take_profit;
    bool trailing = false;
    double trailing_distance = 0;
};

CommonValues common_values(double lot, const QVariant& sl, const QVariant& tp, bool trailing,
                           const QVariant& distance) {
    return {lot, pending::optional_price(sl), pending::optional_price(tp), trailing,
            pending::trailing_value(trailing, distance)};
}

void set_optional(AddedKey<double>& key, std::optional<double> value) {
    if (value)
        key = *value;
    else
        key = std::nullopt;
}

void fill_common(PendingOrder& order, const CommonValues& values, std::optional<DateTime> time) {
    order.lot_size = values.lot;
    set_optional(order.stop_loss, values.stop_loss);
    set_optional(order.take_profit, values.take_profit);
    order.trailing_sl_enabled = values.trailing;
    order.trailing_distance = values.trailing_distance;
    if (time)
        order.time = *time;
    else
        order.time = std::nullopt;
    order.status = STATUS_PENDING;
}

// An account that takes no booking lists no new order: refused with its reason, as the writers
// refuse their other bad requests.
void refuse_when_bookings_refused(TradingDesk* desk) {
    if (!desk) return;
    if (const std::optional<QString> refusal = desk->booking_refused_now()) throw Error(*refusal);
}

// A price that may be none, as the writers and place_order take it.
QVariant price_variant(const std::optional<double>& value) { return value ? QVariant(*value) : QVariant(); }

// A trigger price the record lacks ends its handling for this step.
struct MissingPrice {};
double trigger_price(const AddedKey<double>& key) {
    if (!key) throw MissingPrice{};
    return *key;
}

}  // namespace

// ---- the trader's cancel ----

void ChartWidget::_unlist_pending_order(uint64_t identity) {
    std::erase_if(_pending_orders, [&](const PendingOrder& o) { return o.identity == identity; });
    _pending_orders_changed();
}

bool ChartWidget::cancel_pending_order(int idx) {
    if (ChartWidget* list = pending_list_chart(); list != this) return list->cancel_pending_order(idx);
    if (idx < 0 || size_t(idx) >= _pending_orders.size()) return false;
    if (_desk && _desk->refuses_booking()) return false;
    const PendingOrder order = _pending_orders[size_t(idx)];
    if (order.oco_id && !order.oco_id->isEmpty()) {
        const std::vector<PendingOrder> snapshot = _pending_orders;
        for (const PendingOrder& other : snapshot) {
            if (other.identity == order.identity || other.oco_id.value() != order.oco_id.value()) continue;
            _unlist_pending_order(other.identity);
            remove_pending_line(other);
        }
    }
    _unlist_pending_order(order.identity);
    remove_pending_line(order);
    if (_pending_line_map && _pending_line_map->size() > _pending_orders.size()) draw_pending_orders();
    if (_desk) _desk->announce_pending_orders();
    return true;
}

// ---- writers ----

// A refusal reaches the trader; the dialog that asked stays open with the texts typed. The order
// dialogs are modal, so a popup of the window would wait behind them, out of reach: a refusal of
// theirs stands in the dialog, beside `field` where the refusal is about one.
static void show_refusal(ChartHost* host, QDialog* dialog, const QString& message, QWidget* field = nullptr) {
    if (auto* pending = qobject_cast<PendingOrderDialog*>(dialog)) {
        pending->refusal_line->tell(ui_text(message), field);
        if (field) select_typed_field(*field);
        return;
    }
    if (host) host->show_popup(message, QStringLiteral("Cảnh báo"));
}

// A writer's record whose later step fails is taken out again (with its line), so the list
// holds only what a writer reported recorded.
void ChartWidget::_record_pending_order(const PendingOrder& placed, bool keep_on_failure) {
    refuse_when_bookings_refused(_desk);
    PendingOrder order = placed;
    // Placed while a fund challenge runs, the order books into the challenge's account when it
    // fills (as the fill's note says); its record says so, for as long as it waits.
    if (_desk && _desk->engine()._fund_margin_mode_enabled()) order.fund_challenge = true;
    _pending_orders.push_back(order);
    _pending_orders_changed();
    try {
        draw_single_pending_line(order);
        if (_desk) _desk->announce_pending_orders();
    } catch (...) {
        if (!keep_on_failure) {
            _unlist_pending_order(order.identity);
            try {
                remove_pending_line(order);
            } catch (const std::exception&) {
                // The refusal below is what matters.
                log_caught_failure("recording a pending order (taking its line off)");
            }
        }
        throw;
    }
}

// The nine keys of a limit or stop order; fails as the conversions and the lot rule say.
static PendingOrder price_order(const QString& type, const QVariant& price, const QVariant& lot_size,
                                const QVariant& sl, const QVariant& tp, bool trailing_enabled,
                                const QVariant& trailing_distance, std::optional<DateTime> time) {
    const double order_price = pending::to_number(price);
    const double lot = pending::to_number(lot_size);
    if (lot <= 0) throw Error(LOT_REFUSED);
    const CommonValues values = common_values(lot, sl, tp, trailing_enabled, trailing_distance);
    PendingOrder order;
    order.type = type;
    order.price = order_price;
    fill_common(order, values, time);
    return order;
}

void ChartWidget::add_pending_order(const QString& order_type, const QVariant& price, const QVariant& lot_size,
                                    const QVariant& sl, const QVariant& tp, bool trailing_enabled,
                                    const QVariant& trailing_distance, QDialog* dialog) {
    if (ChartWidget* list = pending_list_chart(); list != this)
        return list->add_pending_order(order_type, price, lot_size, sl, tp, trailing_enabled, trailing_distance,
                                       dialog);
    try {
        _record_pending_order(price_order(order_type, price, lot_size, sl, tp, trailing_enabled, trailing_distance,
                                        current_time()),
                              false);
    } catch (const std::exception& e) {
        log_caught_failure("ChartWidget::add_pending_order");
        show_refusal(_backtest_app, dialog, QString::fromUtf8(e.what()));
        return;
    }
    if (dialog) dialog->accept();
}

std::optional<PendingOrder> ChartWidget::add_pending_order_internal(const QString& order_type, const QVariant& price,
                                                                    const QVariant& lot_size, const QVariant& sl,
                                                                    const QVariant& tp, bool trailing_enabled,
                                                                    const QVariant& trailing_distance,
                                                                    const std::optional<QString>& note) {
    if (ChartWidget* list = pending_list_chart(); list != this)
        return list->add_pending_order_internal(order_type, price, lot_size, sl, tp, trailing_enabled,
                                                trailing_distance, note);
    try {
        PendingOrder order =
            price_order(order_type, price, lot_size, sl, tp, trailing_enabled, trailing_distance, current_time());
        if (note)
            order.note = *note;
        else
            order.note = std::nullopt;
        // A late failure keeps the record: it is the one the trigger pass or a pair relies on.
        _record_pending_order(order, true);
        return order;
    } catch (const std::exception&) {
        log_caught_failure("ChartWidget::add_pending_order_internal");
        return std::nullopt;
    }
}

void ChartWidget::add_stop_limit_order(const QString& order_type, const QVariant& stop_price,
                                       const QVariant& limit_price, const QVariant& lot_size, const QVariant& sl,
                                       const QVariant& tp, bool trailing_enabled, const QVariant& trailing_distance,
                                       QDialog* dialog) {
    if (ChartWidget* list = pending_list_chart(); list != this)
        return list->add_stop_limit_order(order_type, stop_price, limit_price, lot_size, sl, tp, trailing_enabled,
                                          trailing_distance, dialog);
    try {
        const double stop = pending::to_number(stop_price);
        const double limit = pending::to_number(limit_price);
        // The lot's sign is not tested here: the trigger pass never fills a lot of 0 or less.
        const double lot = pending::to_number(lot_size);
        const CommonValues values = common_values(lot, sl, tp, trailing_enabled, trailing_distance);
        const bool buy = order_type.contains(QLatin1String("buy"));
        if (buy ? limit < stop : limit > stop) {
            auto* pending = qobject_cast<PendingOrderDialog*>(dialog);
            show_refusal(_backtest_app, dialog, buy ? BUY_STOP_LIMIT_REFUSED : SELL_STOP_LIMIT_REFUSED,
                         pending ? pending->limit_price_input : nullptr);
            return;
        }
        PendingOrder order;
        order.type = order_type;
        order.stop_price = stop;
        order.limit_price = limit;
        fill_common(order, values, current_time());
        _record_pending_order(order, false);
    } catch (const std::exception& e) {
        log_caught_failure("ChartWidget::add_stop_limit_order");
        show_refusal(_backtest_app, dialog, QString::fromUtf8(e.what()));
        return;
    }
    if (dialog) dialog->accept();
}

void ChartWidget::add_oco_order(const QString& type1, const QVariant& price1, const QString& type2,
                                const QVariant& price2, const QVariant& lot_size, const QVariant& sl,
                                const QVariant& tp, bool trailing_enabled, const QVariant& trailing_distance,
                                QDialog* dialog) {
    if (ChartWidget* list = pending_list_chart(); list != this)
        return list->add_oco_order(type1, price1, type2, price2, lot_size, sl, tp, trailing_enabled,
                                   trailing_distance, dialog);
    try {
        const double first = pending::to_number(price1);
        const double second = pending::to_number(price2);
        const double lot = pending::to_number(lot_size);
        // Both legs would fail in the plain writer: refused here, before any leg is recorded.
        if (lot <= 0) throw Error(LOT_REFUSED);
        // The legs' own writer keeps its refusals to itself.
        refuse_when_bookings_refused(_desk);
        const CommonValues values = common_values(lot, sl, tp, trailing_enabled, trailing_distance);
        const QString oco_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const size_t before = _pending_orders.size();
        for (const auto& [type, price, partner] : {std::tuple{type1, first, type2}, std::tuple{type2, second, type1}})
            add_pending_order_internal(type, price, lot, price_variant(values.stop_loss),
                                       price_variant(values.take_profit), trailing_enabled, values.trailing_distance,
                                       OCO_NOTE + partner);
        for (size_t i = before; i < _pending_orders.size(); ++i) {
            PendingOrder& leg = _pending_orders[i];
            _pending_orders_changed();
            leg.oco_id = oco_id;
            leg.oco_partner = leg.type.value_or(QString()) == type1 ? type2 : type1;
            draw_single_pending_line(PendingOrder(leg));
        }
        // The legs were announced as they were recorded, before they carried the pair's id: the
        // table shows the id now, not at a refresh a paused replay never makes.
        if (_desk && _pending_orders.size() > before) _desk->announce_pending_orders();
    } catch (const std::exception& e) {
        log_caught_failure("ChartWidget::add_oco_order");
        show_refusal(_backtest_app, dialog, QString::fromUtf8(e.what()));
        return;
    }
    if (dialog) dialog->accept();
}

namespace {

bool positive(const AddedKey<double>& value) { return value && std::isfinite(*value) && *value > 0; }

// A record the trigger pass can act on: a known type, a lot and the prices its type is tested by.
bool restorable(const PendingOrder& order) {
    if (!order.type || !positive(order.lot_size)) return false;
    const QString& type = *order.type;
    for (const char* plain : {pending::BUY_LIMIT, pending::SELL_LIMIT, pending::BUY_STOP, pending::SELL_STOP})
        if (type == QLatin1String(plain)) return positive(order.price);
    if (type == QLatin1String(pending::BUY_STOP_LIMIT) || type == QLatin1String(pending::SELL_STOP_LIMIT))
        return positive(order.stop_price) && positive(order.limit_price);
    return false;
}

}  // namespace

// The record goes in whether or not its line can be drawn: it triggers as it would with its
// line, which the next sync draws.
static void draw_listed_line(ChartWidget& chart, const PendingOrder& order) {
    try {
        chart.draw_single_pending_line(order);
    } catch (...) {
        log_caught_failure("ChartWidget: listing a pending order (drawing its line)");
    }
}

ChartWidget* ChartWidget::pending_list_chart() {
    ChartWidget* master = _backtest_app ? _backtest_app->master_chart() : nullptr;
    return master ? master : this;
}

void ChartWidget::_follow_listed_pending_orders() {
    if (_listed_orders_followed) disconnect(_listed_orders_followed);
    if (_desk)
        _listed_orders_followed =
            connect(_desk, &TradingDesk::pending_orders_changed, this, [this] { show_listed_pending_lines(); });
}

void ChartWidget::show_listed_pending_lines() {
    ChartWidget* list = pending_list_chart();
    if (list == this) return;
    draw_pending_orders();
    for (const PendingOrder& order : list->pending_orders()) draw_listed_line(*this, order);
}

void ChartWidget::list_pending_order(const PendingOrder& order) {
    if (ChartWidget* list = pending_list_chart(); list != this) return list->list_pending_order(order);
    _pending_orders.push_back(order);
    _pending_orders_changed();
    draw_listed_line(*this, order);
    if (_desk) _desk->announce_pending_orders();
}

void ChartWidget::replace_pending_orders(const std::vector<PendingOrder>& orders) {
    for (const PendingOrder& listed : std::vector<PendingOrder>(_pending_orders)) {
        try {
            remove_pending_line(listed);
        } catch (...) {
            // A line that cannot be found is gone already.
            log_caught_failure("ChartWidget::replace_pending_orders (removing a line)");
        }
    }
    _pending_orders.clear();
    _pending_orders_changed();
    for (const PendingOrder& order : orders) {
        _pending_orders.push_back(order);
        draw_listed_line(*this, order);
    }
    if (_desk) _desk->announce_pending_orders();
}

void ChartWidget::hand_pending_orders_to(ChartWidget& to) {
    if (&to == this) return;
    const std::vector<PendingOrder> orders = _pending_orders;
    std::unordered_map<uint64_t, std::vector<QString>> told = std::move(_pending_refusals_told);
    _pending_refusals_told.clear();
    clear_pending_orders();
    to.replace_pending_orders(orders);
    to._pending_refusals_told = std::move(told);
}

int ChartWidget::restore_pending_orders(const std::vector<PendingOrder>& orders) {
    std::vector<PendingOrder> kept;
    kept.reserve(orders.size());
    std::copy_if(orders.begin(), orders.end(), std::back_inserter(kept), restorable);
    replace_pending_orders(kept);
    return int(orders.size() - kept.size());
}

void ChartWidget::handle_oco_cancel(const PendingOrder& order) {
    if (ChartWidget* list = pending_list_chart(); list != this) return list->handle_oco_cancel(order);
    if (!order.oco_id || order.oco_id->isEmpty()) return;
    const QString id = *order.oco_id;
    std::erase_if(_pending_orders, [&](const PendingOrder& o) { return o.oco_id && *o.oco_id == id; });
    _pending_orders_changed();
    if (_desk) _desk->announce_pending_orders();
}

// ---- the trigger pass ----

namespace {

// The quotes a triggered order's fill books at: the fill price on the order's own side and the
// other side the step's spread away, so the position books the spread it crossed, as a market
// order does; and a limit order's limit, which the fill's slippage may not carry it past.
struct PendingFillQuote {
    double bid = 0.0;
    double ask = 0.0;
    std::optional<double> limit;
};

PendingFillQuote pending_fill_quote(const PendingOrder& order, bool buy, double price, double spread) {
    const double gap = std::isfinite(spread) && spread > 0 && (!buy || price - spread > 0) ? spread : 0.0;
    const QString type = order.type.value_or(QString());
    const bool limit_kind = type == QLatin1String(pending::BUY_LIMIT) || type == QLatin1String(pending::SELL_LIMIT);
    return {buy ? price - gap : price, buy ? price : price + gap, limit_kind ? order.price.value() : std::nullopt};
}

// A triggered order whose own fill would find its stop-loss, take-profit or trailing stop crossed
// would be closed by the next tick, for a loss or gain the trader never set: the refusal's cause
// (one a level) and its words, naming the order, the level and the quote. The levels are judged at
// the step's `bid` and `ask`, which the exit check meets: a limit order that fills at its own price
// inside the spread books a bid the spread under it, lower than the market's, and judged there a
// stop-loss within a spread under a buy limit would keep it from ever filling. The fill opens at
// `fill_price`, never past the limit of a limit order, with the slippage the fill's time allows.
// None while every level stands.
struct CrossedPendingFill {
    QString cause;
    QString message;
};

std::optional<CrossedPendingFill> crossed_at_pending_fill(const TradingSystem& engine, const PendingOrder& order,
                                                          bool buy, double bid, double ask, double fill_price,
                                                          const std::optional<double>& limit, double lot,
                                                          DateTime time, double tick) {
    OrderAtFill fill;
    fill.buy = buy;
    fill.bid = bid;
    fill.ask = ask;
    fill.fill_quote = fill_price;
    fill.limit_price = limit;
    fill.lot = lot;
    fill.stop_loss = order.stop_loss.value();
    fill.take_profit = order.take_profit.value();
    fill.trailing_distance_usd =
        order.trailing_sl_enabled.value_or(false) ? order.trailing_distance.value_or(0.0) : 0.0;
    fill.slip_ceiling = fill_slip_ceiling(engine, time);
    const std::optional<CrossedAtFill> crossed = level_crossed_at_fill(engine, fill);
    if (!crossed) return std::nullopt;
    const QLatin1String level(fill_level_name(crossed->level));
    const auto price = [tick](double value) { return pending::tick_price_text(value, tick); };
    return CrossedPendingFill{
        QStringLiteral("pending_fill_level:") + level,
        ui_text(QString::fromUtf8("Lệnh chờ %1 tại %2 đã chạm giá nhưng chưa khớp: %3 %4 đã bị vượt ngay khi khớp "
                                  "(giá Bid %5, Ask %6). Lệnh vẫn chờ và khớp khi giá chạm lệnh mà các mức của lệnh "
                                  "vẫn đứng vững.")
                    .arg(pending::menu_type_name(order.type.value_or(QString())), price(order.price.value_or(0.0)),
                         level, price(crossed->price), price(crossed->bid), price(crossed->ask)))};
}

}  // namespace

ActionResult ChartWidget::_fill_pending_order(const PendingOrder& order, const QString& side, double price,
                                              double spread, double lot, DateTime time) {
    const PendingFillQuote quote = pending_fill_quote(order, side == QLatin1String("buy"), price, spread);
    const QScopedValueRollback filling(_filling_pending_order, true);
    return place_order(side, quote.bid, quote.ask, time, lot, price_variant(order.stop_loss.value()),
                       price_variant(order.take_profit.value()),
                       order.trailing_sl_enabled.value_or(false), order.trailing_distance.value_or(0.0),
                       QStringLiteral("Pending ") + order.type.value_or(QString()) + QStringLiteral(" activated"),
                       std::nullopt, quote.limit);
}

namespace {

bool type_is(const QString& type, const char* literal) { return type == QLatin1String(literal); }

// Whether the pass would act on this record at this quote: the trigger rules alone, read in
// place, so that a step where nothing triggers copies nothing.
// What a record is tested by: its trigger price and the quote that reaches it, the bid from
// above (at or below the price) or the ask from below (at or above it). None for a record the
// pass never acts on (no type or an unknown one, no usable lot, no price).
struct TriggerSide {
    const AddedKey<double>* price = nullptr;
    bool on_bid = false;
};

TriggerSide trigger_side(const PendingOrder& order) {
    if (!order.type || !order.lot_size || !std::isfinite(*order.lot_size) || *order.lot_size <= 0) return {};
    const QString& type = *order.type;
    const pending::TriggerQuote quote = pending::trigger_quote(type);
    if (quote == pending::TriggerQuote::None) return {};
    const bool stop_limit = type_is(type, pending::BUY_STOP_LIMIT) || type_is(type, pending::SELL_STOP_LIMIT);
    return {stop_limit ? &order.stop_price : &order.price, quote == pending::TriggerQuote::BidAtOrBelow};
}

// Whether the pass would act on this record at this quote: the trigger rules alone, read in
// place, so that a step where nothing triggers copies nothing.
bool would_trigger(const PendingOrder& order, double bid, double ask) {
    const TriggerSide side = trigger_side(order);
    if (!side.price || !*side.price) return false;
    return side.on_bid ? bid <= **side.price : ask >= **side.price;
}

// The band of a list in which nothing triggers at the quote it was worked out at. A record
// without a trigger (or with a NaN price, which no quote reaches) bounds nothing.
ChartWidget::PendingBand band_of(const std::vector<PendingOrder>& orders) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    ChartWidget::PendingBand band{true, -INF, INF};
    for (const PendingOrder& order : orders) {
        const TriggerSide side = trigger_side(order);
        if (!side.price || !*side.price || std::isnan(**side.price)) continue;
        if (side.on_bid)
            band.bid_floor = std::max(band.bid_floor, **side.price);
        else
            band.ask_ceiling = std::min(band.ask_ceiling, **side.price);
    }
    return band;
}

}  // namespace

void ChartWidget::manage_pending_orders(double bid, double ask, DateTime time) {
    if (_pending_orders.empty()) {
        // Every step of every chart comes here: clearing an empty hash still sweeps its buckets.
        if (!_pending_refusals_told.empty()) _pending_refusals_told.clear();
        _pending_stage_due = false;
        return;
    }
    // Every change of the list went through the chart and dropped the band.
    if (pending_quote_inside_band(bid, ask)) return;
    _run_pending_pass(bid, ask, time);
}

// Out of line: the step's quick tests above run on every tick of every chart, and the frame
// this pass needs (its sets, its copies, its handlers) would be built and torn down on each.
[[gnu::noinline]] void ChartWidget::_run_pending_pass(double bid, double ask, DateTime time) {
    if (std::none_of(_pending_orders.begin(), _pending_orders.end(),
                     [&](const PendingOrder& o) { return would_trigger(o, bid, ask); })) {
        _pending_band = band_of(_pending_orders);
        return;
    }
    // Records this pass took out; nothing else changes the list while it runs.
    std::unordered_set<uint64_t> removed;
    const auto drop = [&](const PendingOrder& order) {
        _unlist_pending_order(order.identity);
        removed.insert(order.identity);
    };

    const auto execute_order = [&](const PendingOrder& order, const QString& side, double lot) {
        // A limit order never fills worse than its limit.
        const double fill = pending::fill_price(order.type.value_or(QString()), *order.price, bid, ask);
        std::optional<ActionResult> result;
        try {
            // The order stays listed when refused and is tried again next step: its refusal is
            // told once per cause, not at every step.
            std::optional<TradingDesk::RetriedOrderScope> retried;
            if (_desk) retried.emplace(*_desk, _pending_refusals_told[order.identity]);
            // Nothing is booked past its own level: the order waits for a tick at which it is
            // reached with its levels standing (the market back above a buy limit's stop-loss).
            if (_desk) {
                const bool buy = side == QLatin1String("buy");
                const PendingFillQuote quote = pending_fill_quote(order, buy, fill, ask - bid);
                if (const std::optional<CrossedPendingFill> crossed =
                        crossed_at_pending_fill(_desk->engine(), order, buy, bid, ask, fill, quote.limit, lot, time,
                                                price_tick_size())) {
                    _desk->tell_retried_order_refusal(crossed->cause, crossed->message);
                    return;
                }
            }
            result = _fill_pending_order(order, side, fill, ask - bid, lot, time);
        } catch (...) {
            if (_desk) _desk->set_quote(bid, ask, time);
            throw;
        }
        // The fill priced itself at its own quotes; the rest of the step sees this step's quotes.
        if (_desk) _desk->set_quote(bid, ask, time);
        if (!result || !result->ok) return;
        if (order.oco_id && !order.oco_id->isEmpty()) {
            const std::vector<PendingOrder> others = _pending_orders;
            for (const PendingOrder& other : others) {
                if (other.identity == order.identity || other.oco_id.value() != order.oco_id.value()) continue;
                drop(other);
                remove_pending_line(other);
            }
        }
        drop(order);
        remove_pending_line(order);
    };

    const std::vector<PendingOrder> snapshot = _pending_orders;
    for (const PendingOrder& order : snapshot) {
        if (removed.count(order.identity)) continue;
        try {
            if (!order.lot_size || !std::isfinite(*order.lot_size) || *order.lot_size <= 0) continue;
            const double lot = *order.lot_size;
            const QString type = order.type.value_or(QString());
            if (type == QLatin1String(pending::BUY_LIMIT)) {
                if (bid <= trigger_price(order.price)) execute_order(order, QStringLiteral("buy"), lot);
            } else if (type == QLatin1String(pending::SELL_LIMIT)) {
                if (ask >= trigger_price(order.price)) execute_order(order, QStringLiteral("sell"), lot);
            } else if (type == QLatin1String(pending::BUY_STOP)) {
                if (ask >= trigger_price(order.price)) execute_order(order, QStringLiteral("buy"), lot);
            } else if (type == QLatin1String(pending::SELL_STOP)) {
                if (bid <= trigger_price(order.price)) execute_order(order, QStringLiteral("sell"), lot);
            } else if (type == QLatin1String(pending::BUY_STOP_LIMIT) ||
                       type == QLatin1String(pending::SELL_STOP_LIMIT)) {
                const bool buy = type == QLatin1String(pending::BUY_STOP_LIMIT);
                const double stop = trigger_price(order.stop_price);
                if (buy ? ask < stop : bid > stop) continue;
                remove_pending_line(order);
                const std::optional<PendingOrder> limit = add_pending_order_internal(
                    QString::fromLatin1(buy ? pending::BUY_LIMIT : pending::SELL_LIMIT),
                    price_variant(order.limit_price.value()), lot, price_variant(order.stop_loss.value()),
                    price_variant(order.take_profit.value()), order.trailing_sl_enabled.value_or(false),
                    order.trailing_distance.value_or(0.0),
                    buy ? QStringLiteral("từ Buy Stop-Limit") : QStringLiteral("từ Sell Stop-Limit"));
                if (limit) draw_single_pending_line(*limit);
                drop(order);
            }
        } catch (const MissingPrice&) {
            // Stays listed and untriggered.
            log_caught_failure("ChartWidget::manage_pending_orders (missing price)");
        } catch (const std::exception&) {
            // One order's failure never stops the others.
            log_caught_failure("ChartWidget::manage_pending_orders");
        }
    }

    // Every change this pass makes to the list goes through `drop` (a fill, a pair's other leg, a
    // stop-limit order that became a limit order). A reached order that stays refused changes
    // nothing: telling the positions panel and syncing the lines at every step slowed the replay
    // to a third.
    if (removed.empty()) return;
    // A stop-limit order that became a limit order is a new record: the positions panel sees
    // another list and rebuilds its rows.
    if (_desk) _desk->announce_pending_orders();
    draw_pending_orders();
    std::erase_if(_pending_refusals_told, [&](const auto& entry) {
        return std::none_of(_pending_orders.begin(), _pending_orders.end(),
                            [&](const PendingOrder& o) { return o.identity == entry.first; });
    });
}

}  // namespace tessaro
