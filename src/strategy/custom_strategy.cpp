// The custom strategy's settings and its step per closed bar: exits first, then the gates
// (open positions, interval between entries, one entry per candle) and the entry groups.

#include "strategy/custom_strategy.h"

#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "support/random.h"
#include "support/ui_text.h"
#include "trading/fill_levels.h"
#include "trading/trading_chart.h"
#include "trading/trading_system.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// A record kept from a restored file may carry the flag `is_open`; one set to false holds no open
// position.
bool counts_as_open(const PositionRecord& pos) {
    // Only the exact text "false" takes a record out of the count; a missing flag or another text
    // leaves it open.
    const std::string* flag = pos.extra.find("is_open");
    return !flag || *flag != "false";
}

const QString SCANNING = QStringLiteral("Đang quét...");

// Scales, rounds to a whole number and scales back: 1.234567 at 5 decimals becomes 123456.7, then
// 123457, then 1.23457. An exact half follows the current floating-point rounding mode, by default
// to the even neighbour.
double round_to(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(value * scale) / scale;
}

// The bid and ask of the step: the quotes given, else the last bar's close and ask close.
std::pair<double, double> step_prices(const frame::FramePtr& data, std::optional<double> bid,
                                      std::optional<double> ask) {
    // Quotes count only as a pair; with one missing, the other is dropped too, so bid and ask
    // always come from the same source. The fallback below reads the last row and needs a frame
    // that is not empty, which execute checks first.
    if (bid && ask) return {*bid, *ask};
    const int64_t last = data->height() - 1;
    const frame::Column* close = data->find("close");
    const double last_close = close ? close->as_double(last) : 0.0;
    const frame::Column* ask_close = data->find("ask_close");
    const double last_ask = ask_close ? ask_close->as_double(last) : last_close;
    // A gap in the ask column gives a zero spread at the close instead of passing a non-finite ask
    // on to the level arithmetic.
    if (!std::isfinite(last_close) || !std::isfinite(last_ask)) return {last_close, last_close};
    return {last_close, last_ask};
}

}  // namespace

// Lays the given settings over the struct's defaults, so a field absent from the JSON keeps its
// default.
CustomStrategySettings CustomStrategySettings::from_json(const json::Value& settings) {
    const StrategyConfig config = StrategyConfig::from_json(settings);
    CustomStrategySettings s;
    if (config.rules) s.rules = *config.rules;
    s.lot_size = config.lot_size.value_or(s.lot_size);
    s.sl_usd = config.sl_usd.value_or(s.sl_usd);
    s.tp_usd = config.tp_usd.value_or(s.tp_usd);
    if (config.max_positions) s.max_positions = *config.max_positions;
    s.time_limit_enabled = config.time_limit_enabled.value_or(s.time_limit_enabled);
    s.min_minutes = config.min_minutes.value_or(s.min_minutes);
    s.max_minutes = config.max_minutes.value_or(s.max_minutes);
    s.trailing_enabled = config.trailing_enabled.value_or(s.trailing_enabled);
    s.trailing_distance = config.trailing_distance.value_or(s.trailing_distance);
    // Read from the raw JSON: absent or null keeps the default, and a value of another type
    // throws. Any string is accepted, since _decide_side treats one it does not know as no
    // preference.
    if (const json::Value* mode = json::find(settings, "order_mode"); mode && !mode->IsNull()) {
        if (!mode->IsString()) throw Error(QStringLiteral("order_mode phải là một chuỗi"));
        s.order_mode = json::to_qstring(*mode);
    }
    return s;
}

// A null chart is accepted here; it matters only when an entry is about to be placed and the call
// brought no chart either.
CustomStrategy::CustomStrategy(TradingSystem& trading_system, TradingChart* chart_widget,
                               CustomStrategySettings settings)
    : trading_system(trading_system), chart_widget(chart_widget), settings(std::move(settings)) {}

// Runs one step and returns at the first stage that settles it. The first value of the result is
// true when positions were closed or an entry placed, false when closing failed, and empty when
// the step did nothing. Within one step at most one entry is placed.
StrategyStepResult CustomStrategy::execute(const frame::FramePtr& data, long long /*idx*/, DateTime time,
                                           std::optional<double> current_bid, std::optional<double> current_ask,
                                           TradingChart* chart) {
    if (!data || data->height() < 2) return {std::nullopt, QStringLiteral("Dữ liệu không đủ")};
    // Calls repeated with the same time share the caches and the entry flag; a new time drops them
    // together, so no indicator value from an earlier candle is reused. The told refusal is left
    // alone on purpose of its comparison from bar to bar.
    if (!current_candle_time || *current_candle_time != time) {
        current_candle_time = time;
        ind_cache.clear();
        _ind_cache_order.clear();
        resampled_data_cache.clear();
        entered_this_candle = false;
    }
    step_chart = chart ? chart : chart_widget;
    const auto [bid, ask] = step_prices(data, current_bid, current_ask);

    // Exits stand before the gates, so neither the position limit nor the waiting time can hold
    // one back. The first matching group ends the step whether closing succeeds or fails, and no
    // entry follows in the same call.
    for (const auto& [group, rules] : _group_rules(QStringLiteral("exit"))) {
        if (!_evaluate_group(data, rules)) continue;
        const ActionResult closed =
            trading_system.close_all_positions(bid, ask, time, false, QStringLiteral("Exit by rule: ") + group, true,
                                               false, false, QStringLiteral("Custom Strategy Exit - ") + group);
        if (closed.ok) return {true, QStringLiteral("🚫 Đóng tất cả lệnh theo Exit [") + group + QStringLiteral("]")};
        return {false, QStringLiteral("Lỗi khi đóng lệnh: ") + closed.message};
    }

    const auto open_positions = std::count_if(trading_system.positions().begin(), trading_system.positions().end(),
                                              [](const PositionRecord& pos) { return counts_as_open(pos); });
    // The limit is reached at equality: with a maximum of 3, three open positions stop a fourth. A
    // maximum of 0 stops every entry, while exits still run.
    if ((long long)open_positions >= settings.max_positions)
        return {std::nullopt, QStringLiteral("Đạt giới hạn %1 lệnh").arg(settings.max_positions)};
    if (settings.time_limit_enabled && last_trade_time) {
        // Microseconds to minutes: 90 seconds are 90,000,000 / 60e6 = 1.5, so a minimum of 5
        // leaves 3.5 to wait. The clock starts at this strategy's own last placed entry, and
        // before the first one there is no wait.
        const double elapsed_minutes = double(time.micros() - last_trade_time->micros()) / 60e6;
        if (elapsed_minutes < settings.min_minutes)
            return {std::nullopt, QStringLiteral("Chờ tối thiểu %1 phút")
                                      .arg(fixed_point_text(settings.min_minutes - elapsed_minutes, 1))};
    }
    // The flag is set only by a placed entry, so after a refusal a later call in the same candle
    // may try again.
    if (entered_this_candle) return {std::nullopt, SCANNING};

    // An entry its own fill would find with a level crossed is not placed, nor one the order
    // refuses, and the next group is tried. The first group refused either way is told, once while
    // the same refusal repeats bar after bar.
    std::optional<EntryRefusal> refused;
    for (const auto& [group, rules] : _group_rules(QStringLiteral("entry"))) {
        if (!_evaluate_group(data, rules)) continue;
        // Decided once per group and kept, because the choice can be random: the levels, the check
        // and the order must all use the same side.
        const QString side = _decide_side(rules);
        const bool buy = side == QLatin1String("buy");
        // A buy fills at the ask and a sell at the bid, so the level distances are measured from
        // that price.
        const double price = buy ? ask : bid;
        const double contract_size = trading_system.config() ? trading_system.config()->contract_size : 100000.0;
        std::optional<double> stop_loss, take_profit;
        // An amount of zero or less means no stop. Otherwise the amount becomes a price distance
        // for this lot: a buy at 1.10000 with a distance of 0.00200 gets its stop at 1.09800, a
        // sell at that price at 1.10200.
        if (settings.sl_usd > 0) {
            const double distance = trading_system._price_distance_for_usd(settings.sl_usd, settings.lot_size,
                                                                           trading_system.symbol(), contract_size);
            stop_loss = round_to(buy ? price - distance : price + distance, 5);
        }
        // The mirror of the stop: above the price for a buy, below it for a sell.
        if (settings.tp_usd > 0) {
            const double distance = trading_system._price_distance_for_usd(settings.tp_usd, settings.lot_size,
                                                                           trading_system.symbol(), contract_size);
            take_profit = round_to(buy ? price + distance : price - distance, 5);
        }
        // Checked before anything is sent, so a group refused here leaves no order behind and the
        // loop goes on to the next one.
        if (std::optional<EntryRefusal> crossed =
                _level_refusal_at_fill(group, side, bid, ask, stop_loss, take_profit, time)) {
            if (!refused) refused = std::move(crossed);
            continue;
        }
        const QString note = _build_entry_note(group, rules);
        if (!step_chart) throw Error(QStringLiteral("Chiến lược không có biểu đồ để đặt lệnh"));
        ActionResult placed;
        std::optional<EntryLockRefusal> lock;
        {
            // The scope object must be alive during the placing and be asked for the lock refusal
            // before it ends; the result is kept outside the block because it is needed after
            // that.
            const TradingSystem::StrategyEntryScope entry(trading_system);
            placed = step_chart->place_strategy_order(side, bid, ask, time, settings.lot_size, stop_loss, take_profit,
                                                      settings.trailing_enabled, settings.trailing_distance, note);
            lock = entry.lock_refusal();
        }
        if (!placed.ok) {
            if (!refused) refused = _order_refusal(group, side, placed.message, lock);
            continue;
        }
        // Changed only after success, so a refused order neither restarts the waiting time nor
        // uses up the candle. Forgetting the told refusal lets the same one be reported again
        // after this entry.
        last_trade_time = time;
        entered_this_candle = true;
        _told_refusal.reset();
        StrategyStepResult entered{true, QStringLiteral("✅ ") + side.toUpper() + QStringLiteral(" | ") + note};
        entered.placed_entry = true;
        return entered;
    }
    // Compared before the stored cause is overwritten. The same cause on two steps running is told
    // on the first only; a step that gets through the groups without a refusal clears it, so its
    // return is told again. Steps that end at an earlier gate leave it as it was.
    const bool told_before = refused && _told_refusal == refused->cause;
    _told_refusal = refused ? std::optional<QString>(refused->cause) : std::nullopt;
    if (refused && !told_before) return {std::nullopt, refused->message, true};
    return {std::nullopt, SCANNING};
}

// Splits a refusal into a cause, used only to recognise a repeat, and a message for the trader.
// The cause joins group, side, the word "order" and the engine's text, so a change in one of them
// counts as a new refusal.
CustomStrategy::EntryRefusal CustomStrategy::_order_refusal(
    const QString& group, const QString& side, const QString& engine_message,
    const std::optional<EntryLockRefusal>& lock) {
    const QString cause = group + QLatin1Char('|') + side + QStringLiteral("|order|") + engine_message;
    // The lock's own words with its time left, told again for a new lock; the engine's message
    // is only the lock's tag.
    if (lock)
        return {cause + QLatin1Char('|') + lock->cause, QString::fromUtf8("Entry [%1]: lệnh %2 không được đặt: %3")
                                                           .arg(group, side.toUpper(), ui_text(lock->message))};
    // The missing margin is told in the engine's own box, and its refusal carries no message.
    if (engine_message.isEmpty())
        return {cause, QString::fromUtf8("Entry [%1]: lệnh %2 không được đặt.").arg(group, side.toUpper())};
    // The engine's words are put in the interface's language here: the line translates the
    // wording around them, not what it quotes.
    return {cause, QString::fromUtf8("Entry [%1]: lệnh %2 không được đặt: %3")
                       .arg(group, side.toUpper(), ui_text(engine_message))};
}

// Describes the order as it would be placed and asks whether a level would already be crossed at
// its fill, allowing for the slip ceiling at this time. It places nothing; an empty result lets
// the entry go ahead.
std::optional<CustomStrategy::EntryRefusal> CustomStrategy::_level_refusal_at_fill(
    const QString& group, const QString& side, double bid, double ask, std::optional<double> stop_loss,
    std::optional<double> take_profit, DateTime time) const {
    OrderAtFill order;
    order.buy = side == QLatin1String("buy");
    order.bid = bid;
    order.ask = ask;
    order.lot = settings.lot_size;
    order.stop_loss = stop_loss;
    order.take_profit = take_profit;
    // With trailing switched off the distance goes in as 0.0, whatever the setting still holds.
    order.trailing_distance_usd = settings.trailing_enabled ? settings.trailing_distance : 0.0;
    order.slip_ceiling = fill_slip_ceiling(trading_system, time);
    const std::optional<CrossedAtFill> crossed = level_crossed_at_fill(trading_system, order);
    if (!crossed) return std::nullopt;
    const char* level = fill_level_name(crossed->level);
    const int decimals = price_text_decimals(trading_system);
    // The same group refused for the same level is one cause, whatever the price it lands at.
    return EntryRefusal{
        group + QLatin1Char('|') + side + QLatin1Char('|') + QLatin1String(level),
        QString::fromUtf8("Entry [%1]: lệnh %2 không được đặt vì %3 %4 đã bị vượt ngay khi khớp (giá Bid %5, Ask %6).")
            .arg(group, side.toUpper(), QLatin1String(level), fixed_point_text(crossed->price, decimals),
                 fixed_point_text(bid, decimals), fixed_point_text(ask, decimals))};
}

// Asks three sources in turn: the side the rules' actions give, then a fixed order mode, then an
// even random draw. A rule without an action adds an empty string to the list, so the list keeps
// one item per rule.
QString CustomStrategy::_decide_side(const std::vector<const StrategyRule*>& rules) const {
    QStringList actions;
    for (const StrategyRule* rule : rules) actions << rule->action.value_or(QString());
    if (const std::optional<QString> side = group_side(actions)) return *side;
    if (settings.order_mode == QLatin1String("buy") || settings.order_mode == QLatin1String("sell"))
        return settings.order_mode;
    // Each call that gets here takes a number from the program's shared generator, so asking twice
    // can give two different sides.
    return program_random().random() < 0.5 ? QStringLiteral("buy") : QStringLiteral("sell");
}

// Must run before a custom strategy is asked of the factory. The settings are parsed when the
// factory is called, not here, so an Error from a bad setting reaches whoever is creating the
// strategy.
void register_custom_strategy() {
    set_custom_strategy_factory([](TradingSystem& engine, TradingChart* chart, const json::Value& settings) {
        return std::make_unique<CustomStrategy>(engine, chart, CustomStrategySettings::from_json(settings));
    });
}

}  // namespace tessaro
