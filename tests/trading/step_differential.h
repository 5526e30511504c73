#pragma once
// The differential check of what the replay step keeps from tick to tick (the memos of stops
// and rates, the band of prices per position inside which a tick changes nothing, the quiet band
// they join into; pending orders on a chart layer): a seeded generator of trading
// sequences over a random walk of quotes with gaps, run through one account as the replay runs
// it and, after every tick, compared with a fresh account given the same positions and money.
// Every field of every position, every close the step made (its note, price and profit), the
// funding records and the balance must agree.
//
// StepAccount is what the program's paths do to an account: the replay step, order placement,
// a pending order's fill, the closes (the trader's through the desk, a strategy's, a stop-out),
// the trailing dialog, deposits, the account reset, and the edits that the SL/TP dialog, the
// chart's drags and line removals, a workspace restore and a symbol switch make. A layer that keeps state
// of its own derives from it and overrides the step, the hand-over and the comparison;
// TradingSequence takes further actions (pending orders) through add_action.

#include "exit_fixtures.h"
#include "common/desk_seam.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/json.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::test {

// One market of a run: its symbol, price decimals and the shape of its quote walk.
struct StepMarket {
    const char* symbol;
    int decimals;
    double start;       // first bid
    double tick_sigma;  // standard deviation of one tick's move
    double spread;
};

struct StepQuote {
    double bid = 0.0;
    double ask = 0.0;
    DateTime time;
};

// What one account's step did: its results, and where its histories stood before it.
struct StepOutcome {
    std::vector<ActionResult> results;
    size_t trades_before = 0;
    size_t funding_before = 0;
};

namespace step_detail {

inline std::string text(const QString& s) { return s.toStdString(); }

inline std::string text(const ActionResult& r) { return (r.ok ? "ok " : "failed ") + text(r.message); }

inline std::string text(const std::vector<ActionResult>& results) {
    std::string out = "[";
    for (const ActionResult& r : results) out += (out.size() > 1 ? "; " : "") + text(r);
    return out + "]";
}

// The first key of two records that differs, with both values as the record files write them.
template <class Record>
std::string field_difference(const Record& mine, const Record& theirs) {
    json::Document doc;
    const json::Value a = mine.to_json(doc.GetAllocator());
    const json::Value b = theirs.to_json(doc.GetAllocator());
    json::WriteOptions options;
    options.allow_nan_inf = true;
    const auto member = [&](const json::Value& object, const char* key) {
        const json::Value* value = json::find(object, key);
        return value ? json::write(*value, options) : std::string("(absent)");
    };
    for (const json::Value* object : {&a, &b})
        for (const auto& m : object->GetObject()) {
            const char* key = m.name.GetString();
            const std::string x = member(a, key), y = member(b, key);
            if (x != y) return std::string(key) + ": running " + x + ", fresh " + y;
        }
    return "a field that writes the same text";
}

// The first of two lists' records from `mine` and `theirs` on that differs: in number, or in a field.
template <class Record>
std::string records_difference(const char* what, const std::vector<Record>& a, size_t mine,
                               const std::vector<Record>& b, size_t theirs) {
    const size_t n = a.size() - mine;
    if (n != b.size() - theirs)
        return std::string(what) + "s: running " + std::to_string(n) + ", fresh " + std::to_string(b.size() - theirs);
    for (size_t k = 0; k < n; ++k)
        if (!(a[mine + k] == b[theirs + k]))
            return std::string(what) + " " + std::to_string(k) + " " + field_difference(a[mine + k], b[theirs + k]);
    return {};
}

}  // namespace step_detail

// One side of the comparison: an engine with a main window of its own (for the T+2 switch and
// the reactions to a close), without sound or chart; the run pins the clock and fills without
// slippage.
class StepAccount {
public:
    explicit StepAccount(const StepMarket& market) {
        host.settings = &settings;
        settings.ensure_section(QStringLiteral("Settings"));
        second_settings.ensure_section(QStringLiteral("Settings"));
        _desk = std::make_unique<TradingDesk>(QString::fromLatin1(market.symbol), nullptr, &host);
        _engine = &engine_of(*_desk);
        host.engine = _engine;
        _engine->set_price_decimals(market.decimals);
    }
    virtual ~StepAccount() = default;
    StepAccount(const StepAccount&) = delete;
    StepAccount& operator=(const StepAccount&) = delete;

    TradingSystem& engine() { return *_engine; }
    const TradingSystem& engine() const { return *_engine; }
    // The desk a layer's chart trades and quotes through.
    TradingDesk& desk() { return *_desk; }

    // The replay step's calls into the engine, in its order: the quote, then the exit check,
    // left out where the engine tells the tick surely quiet from what it keeps (as the step
    // does: a wrong answer there leaves a close or a trailing move undone).
    virtual std::vector<ActionResult> step(const StepQuote& q) {
        _desk->set_step_quote(q.bid, q.ask, q.time);
        if (_desk->exit_check_surely_quiet(q.bid, q.ask)) return {};
        return _engine->check_sl_tp(q.bid, q.ask, q.time);
    }

    // The records of the running account, and nothing that the step keeps beside them.
    virtual void take_over(const StepAccount& running) {
        const TradingSystem& from = running.engine();
        TradingSystem& to = engine();
        settings = running.settings;
        second_settings = running.second_settings;
        hold_settings(running._held);
        to.set_price_decimals(from.price_decimals());
        to.lot_size = from.lot_size;
        to.leverage = from.leverage;
        to.max_positions = from.max_positions;
        to.skip_ui_update = from.skip_ui_update;
        to.initial_balance = from.initial_balance;
        to.account_balance = from.account_balance;
        to.peak_balance = from.peak_balance;
        to.max_drawdown = from.max_drawdown;
        to.total_deposited = from.total_deposited;
        to.total_withdrawn = from.total_withdrawn;
        to.total_profit = from.total_profit;
        to.total_withdrawn_profit = from.total_withdrawn_profit;
        to.replace_positions(from.positions());
        to.replace_trade_history(from.trade_history());
        to.replace_funding_history(from.funding_history());
        _desk->set_quote(from.latest_bid(), from.latest_ask());
    }

    // What differs after a step, empty when nothing does.
    virtual std::string difference(const StepOutcome& mine, const StepAccount& fresh, const StepOutcome& theirs) const {
        using step_detail::text;
        const TradingSystem& a = engine();
        const TradingSystem& b = fresh.engine();
        if (mine.results != theirs.results)
            return "closes of the step: running " + text(mine.results) + ", fresh " + text(theirs.results);
        using step_detail::records_difference;
        std::string d = records_difference("open position", a.positions(), 0, b.positions(), 0);
        if (d.empty())
            d = records_difference("trade closed by the step", a.trade_history(), mine.trades_before,
                                   b.trade_history(), theirs.trades_before);
        if (d.empty())
            d = records_difference("funding record of the step", a.funding_history(), mine.funding_before,
                                   b.funding_history(), theirs.funding_before);
        if (!d.empty()) return d;
        const std::pair<const char*, double TradingSystem::*> money[] = {
            {"balance", &TradingSystem::account_balance}, {"peak balance", &TradingSystem::peak_balance},
            {"drawdown", &TradingSystem::max_drawdown},   {"total profit", &TradingSystem::total_profit}};
        for (const auto& [name, field] : money)
            if (a.*field != b.*field)
                return std::string(name) + ": running " + format_float_repr(a.*field) + ", fresh " +
                       format_float_repr(b.*field);
        return {};
    }

    // ---- the program's paths into the account ----

    // A market order (the order dialog, the order strip, a strategy).
    ActionResult place(const QString& side, const StepQuote& q, double lot, std::optional<double> stop_loss,
                       std::optional<double> take_profit, bool trailing, double distance_usd) {
        return _engine->place_order(side, q.bid, q.ask, q.time, lot, stop_loss, take_profit, trailing, distance_usd);
    }
    // A pending order the step reached, filled as its chart fills it: at its own price on its side
    // with the other quote the step's spread away, its own levels and trailing stop, the fill's
    // quotes standing while it books and the step's quotes back afterwards.
    ActionResult fill_pending(const QString& type, const QString& side, double price, const StepQuote& q, double lot,
                              std::optional<double> stop_loss, std::optional<double> take_profit, bool trailing,
                              double distance_usd) {
        const bool buy = side == QStringLiteral("buy");
        const double spread = q.ask - q.bid;
        const double gap = spread > 0 && (!buy || price - spread > 0) ? spread : 0.0;
        const double bid = buy ? price - gap : price, ask = buy ? price : price + gap;
        _desk->set_quote(bid, ask, q.time);
        const ActionResult r = _engine->place_order(side, bid, ask, q.time, lot, stop_loss, take_profit, trailing,
                                                    distance_usd, QStringLiteral("Pending ") + type + QStringLiteral(" activated"));
        _desk->set_quote(q.bid, q.ask, q.time);
        return r;
    }
    // A close from the chart or the positions panel (the trader's, through the desk), or one of a
    // strategy's exits (the engine's own).
    ActionResult close(size_t idx, const StepQuote& q, bool by_trader = false) {
        if (by_trader) return _desk->close_position(static_cast<long long>(idx), q.bid, q.ask, q.time);
        return _engine->close_position(static_cast<long long>(idx), q.bid, q.ask, q.time);
    }
    // Close All: the positions panel's through the desk, or a strategy's exit rule or a level reset.
    ActionResult close_all(const StepQuote& q, bool by_trader = false) {
        if (by_trader) return _desk->close_all_positions(q.bid, q.ask, q.time, std::nullopt);
        return _engine->close_all_positions(q.bid, q.ask, q.time);
    }
    // The account bar's stop-out: every position closed as one protected batch.
    ActionResult stop_out(const StepQuote& q) {
        return _engine->close_all_positions(q.bid, q.ask, q.time, false, std::nullopt, true, false, true,
                                            QStringLiteral("stop out"));
    }
    // The account reset that starts the money over: no positions, no trades.
    ActionResult reset_account() { return _engine->reset(true, false); }
    // The order dialog makes the chart's symbol current.
    bool select_symbol() { return _engine->select_symbol(_engine->symbol()); }
    // One saved position put back (a restored workspace adds them one by one).
    void restore_position(PositionRecord position) { _engine->restore_position(std::move(position)); }
    // The trailing dialog: on with a distance (also a new distance), or off.
    ActionResult set_trailing(size_t idx, double distance_usd) {
        return _engine->enable_trailing_sl(static_cast<long long>(idx), distance_usd);
    }
    ActionResult clear_trailing(size_t idx) { return _engine->disable_trailing_sl(static_cast<long long>(idx)); }
    ActionResult deposit(double amount, const StepQuote& q) { return _engine->add_funds(amount, q.time); }

    // The SL/TP dialog: a level on the side the exit check tests (a buy's stop below the bid, ...)
    // is written rounded to the price decimals under the positions lock; an empty field clears it.
    bool set_level_from_dialog(size_t idx, bool take_profit, std::optional<double> price) {
        TradingSystem& ts = engine();
        const std::lock_guard lock(ts.positions_lock);
        const PositionRecord& pos = ts.positions().at(idx);
        if (price) {
            const bool buy = pos.type == QStringLiteral("buy");
            const double bid = ts.latest_bid().value_or(0.0), ask = ts.latest_ask().value_or(0.0);
            if (!(*price > 0)) return false;
            if (buy && (take_profit ? *price <= bid : *price >= bid)) return false;
            if (!buy && (take_profit ? *price >= ask : *price <= ask)) return false;
            price = round_to_places(*price, ts.price_decimals());
        }
        if (take_profit)
            ts.set_take_profit(static_cast<long long>(idx), price);
        else
            ts.set_stop_loss(static_cast<long long>(idx), price);
        return true;
    }
    // A drag of the SL or TP line on the chart: the level follows the pointer, unrounded.
    void drag_level(size_t idx, bool take_profit, double price) { set_level(idx, take_profit, price); }
    // A double click on one position's SL or TP line removes it (a trailing stop's too).
    void remove_level(size_t idx, bool take_profit) { set_level(idx, take_profit, std::nullopt); }
    // A double click on a trailing line: every trailing position of that side whose stop rounds to
    // the line's price stops trailing and loses its stop.
    void delete_trailing_group(size_t idx) {
        TradingSystem& ts = engine();
        const PositionRecord& named = ts.positions().at(idx);
        if (!named.trailing_sl_enabled.value_or(false) || !named.stop_loss || !named.type) return;
        const QString side = named.type->toLower();
        const double key = round_to_places(*named.stop_loss, ts.price_decimals());
        for (size_t i = 0; i < ts.positions().size(); ++i) {
            const PositionRecord& pos = ts.positions()[i];
            if (!pos.trailing_sl_enabled.value_or(false) || !pos.stop_loss || !pos.type) continue;
            if (pos.type->toLower() != side || round_to_places(*pos.stop_loss, ts.price_decimals()) != key) continue;
            ts.remove_trailing_stop(static_cast<long long>(i));
        }
    }
    // A double click on a combined line: every fixed stop (or every target) at that price goes.
    void remove_levels_at(bool take_profit, double price) {
        constexpr double MATCH = 1e-8;
        for (size_t i = 0; i < engine().positions().size(); ++i) {
            const PositionRecord& pos = engine().positions()[i];
            const std::optional<double>& level = take_profit ? pos.take_profit : pos.stop_loss;
            if (!take_profit && pos.trailing_sl_enabled.value_or(false)) continue;
            if (level && std::abs(*level - price) < MATCH) set_level(i, take_profit, std::nullopt);
        }
    }
    // A workspace restore or a reloaded symbol state: the list is replaced as a whole.
    void replace_positions(std::vector<PositionRecord> positions) { engine().replace_positions(std::move(positions)); }
    // A file of another symbol loaded: its asset entry read afresh, its saved positions back.
    void switch_symbol(const StepMarket& market, std::vector<PositionRecord> positions) {
        TradingSystem& ts = engine();
        const QString symbol = QString::fromLatin1(market.symbol);
        ts.select_symbol(symbol, ts._default_asset_configs());
        ts.set_price_decimals(market.decimals);
        ts.replace_positions(std::move(positions));
    }
    // The T+2 switch of the settings dialog.
    void set_tplus2(bool on) {
        settings.set(QStringLiteral("Settings"), QStringLiteral("tplus2_mode"),
                     on ? QStringLiteral("true") : QStringLiteral("false"));
    }

    // The settings object the host holds, switched as a test host or the window's start switches
    // it: the account's own, a second one, or none.
    enum class SettingsHeld { own, second, none };
    void hold_settings(SettingsHeld held) {
        _held = held;
        host.settings = held == SettingsHeld::own      ? &settings
                        : held == SettingsHeld::second ? &second_settings
                                                       : nullptr;
    }
    // The T+2 switch of the second settings object.
    void set_second_tplus2(bool on) {
        second_settings.set(QStringLiteral("Settings"), QStringLiteral("tplus2_mode"),
                            on ? QStringLiteral("true") : QStringLiteral("false"));
    }

    ini::IniFile settings;
    ini::IniFile second_settings;
    FakeExitHost host;

private:
    SettingsHeld _held = SettingsHeld::own;
    void set_level(size_t idx, bool take_profit, std::optional<double> price) {
        if (take_profit)
            engine().set_take_profit(static_cast<long long>(idx), price);
        else
            engine().set_stop_loss(static_cast<long long>(idx), price);
    }

    std::unique_ptr<TradingDesk> _desk;
    TradingSystem* _engine = nullptr;
};

// The seeded trader and market: a random walk of quotes (small moves, repeated quotes, gaps in
// price and in time up to a weekend) and, between two ticks, the trader's actions on the account.
class TradingSequence {
public:
    // What an action did, for the trace of a mismatch; empty when it did nothing.
    using Action = std::function<std::string(StepAccount&, const StepQuote&)>;

    TradingSequence(uint64_t seed, std::vector<StepMarket> markets) : _gen(seed), _markets(std::move(markets)) {
        for (const StepMarket& m : _markets) _bids.push_back(m.start);
        _saved.resize(_markets.size());
        add_engine_actions();
    }

    std::mt19937_64& random() { return _gen; }
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(_gen); }
    bool chance(double p) { return uniform(0, 1) < p; }
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(_gen); }
    const StepMarket& market() const { return _markets[_current]; }

    StepQuote next_quote() {
        const StepMarket& m = market();
        double& bid = _bids[_current];
        const double roll = uniform(0, 1);
        long long seconds = 1;
        if (roll < 0.12) {
            // The same quote again: the step must reuse nothing it should not.
        } else if (roll < 0.95) {
            bid += std::normal_distribution<double>(0, m.tick_sigma)(_gen);
        } else {
            // A gap: the price jumps, and the time by minutes, hours or a weekend.
            bid += (chance(0.5) ? 1 : -1) * uniform(5, 60) * m.tick_sigma;
            constexpr long long DAY = 86400, MINUTE = 60;
            seconds = chance(0.1) ? DAY * (1 + static_cast<long long>(pick(3)))
                                  : MINUTE * (1 + static_cast<long long>(pick(600)));
        }
        bid = std::max(round_to_places(bid, m.decimals), m.start * 0.5);
        _time = _time.add_seconds(seconds);
        return {bid, round_to_places(bid + m.spread, m.decimals), _time};
    }

    // `name` is the program path the action takes, counted each time it did something.
    void add_action(const std::string& name, double weight, Action action) {
        _names.push_back(name);
        _weights.push_back(weight);
        _actions.push_back(std::move(action));
        _taken.emplace(name, 0);
    }
    // How often each path did something; every path named, taken or not.
    const std::map<std::string, int>& taken() const { return _taken; }

    // The trader between two ticks: nothing on most ticks, now and then one action or more.
    std::vector<std::string> act(StepAccount& account, const StepQuote& q) {
        std::vector<std::string> done;
        while (chance(0.18)) {
            const size_t k = std::discrete_distribution<size_t>(_weights.begin(), _weights.end())(_gen);
            std::string what = _actions[k](account, q);
            if (what.empty()) continue;
            ++_taken[_names[k]];
            done.push_back(std::move(what));
        }
        return done;
    }

    // A trailing distance in USD that puts the exit check's stop a few to many ticks away.
    double distance_usd(const TradingSystem& ts, double lot) {
        const double ticks[] = {4, 10, 25, 60};
        const double cs = ts.config() ? ts.config()->contract_size : DEFAULT_CONTRACT_SIZE;
        const double usd_per_quote = std::fabs(ts._convert_to_usd(1.0, ts.symbol()));
        const double usd = ticks[pick(std::size(ticks))] * market().tick_sigma * lot * cs * usd_per_quote;
        return std::max(0.01, round_to_places(usd, 2));
    }

private:
    static QString other(const QString& side) {
        return side == QStringLiteral("buy") ? QStringLiteral("sell") : QStringLiteral("buy");
    }
    static std::string name(const PositionRecord& pos) { return step_detail::text(pos.type.value_or(QString())); }

    // A level `steps` ticks away from the price, on the side given.
    double level(const StepQuote& q, bool above, double steps) const {
        return above ? q.ask + steps * market().tick_sigma : q.bid - steps * market().tick_sigma;
    }

    // A position and one of its levels.
    struct LevelPick {
        size_t idx;
        bool take_profit;
        bool buy;
        std::string name() const { return (take_profit ? "TP " : "SL ") + std::to_string(idx); }
    };
    std::optional<size_t> pick_position(const StepAccount& a) {
        const size_t n = a.engine().positions().size();
        if (n == 0) return std::nullopt;
        return pick(n);
    }
    std::optional<LevelPick> pick_level(const StepAccount& a) {
        const std::optional<size_t> idx = pick_position(a);
        if (!idx) return std::nullopt;
        return LevelPick{*idx, chance(0.4), a.engine().positions()[*idx].type == QStringLiteral("buy")};
    }

    std::string open(StepAccount& a, const StepQuote& q, const QString& side, double lot, bool trailing,
                     double distance, const std::string& why) {
        TradingSystem& ts = a.engine();
        const bool buy = side == QStringLiteral("buy");
        std::optional<double> sl, tp;
        if (chance(0.3)) sl = level(q, !buy, uniform(3, 40));
        if (chance(0.3)) tp = level(q, buy, uniform(3, 40));
        // A strategy's levels are rounded to five decimals, the dialog's to the price decimals.
        if (sl && chance(0.5)) sl = round_to_places(*sl, 5);
        if (tp && chance(0.5)) tp = round_to_places(*tp, 5);
        const ActionResult r = a.place(side, q, lot, sl, tp, trailing, distance);
        std::string out = why + " " + step_detail::text(side) + " " + format_float_repr(lot);
        if (trailing) out += " trailing " + format_float_repr(distance);
        out += r.ok ? "" : " (refused: " + step_detail::text(r.message) + ")";
        // The first stop of a pair quoted in another currency can lie inside the spread: the
        // trader removes it and lets the trail set the stop from the price.
        if (r.ok && trailing && chance(0.3)) {
            a.remove_level(ts.positions().size() - 1, false);
            out += ", its first stop removed";
        }
        return out;
    }

    void add_engine_actions() {
        const double lots[] = {0.01, 0.05, 0.1, 0.1, 0.2, 0.5};
        const auto any_lot = [this, lots] { return lots[pick(std::size(lots))]; };
        constexpr size_t MOST_OPEN = 8;

        add_action("open", 3, [this, any_lot](StepAccount& a, const StepQuote& q) -> std::string {
            if (a.engine().positions().size() >= MOST_OPEN) return {};
            const double lot = any_lot();
            const bool trailing = chance(0.6);
            const double distance = trailing ? distance_usd(a.engine(), lot) : 0.0;
            return open(a, q, chance(0.5) ? QStringLiteral("buy") : QStringLiteral("sell"), lot, trailing, distance,
                        "open");
        });
        // A reversal with the same lot and distance, most often at the top: the newest position
        // closes and the new one takes its place in the list.
        add_action("reverse", 3, [this](StepAccount& a, const StepQuote& q) -> std::string {
            const std::vector<PositionRecord>& ps = a.engine().positions();
            if (ps.empty()) return {};
            size_t idx = ps.size() - 1;
            if (chance(0.3)) idx = pick(ps.size());
            const PositionRecord pos = ps[idx];
            const ActionResult r = a.close(idx, q);
            if (!r.ok) return "reverse " + name(pos) + " " + std::to_string(idx) + " refused";
            const double distance = pos.trailing_distance.value_or(0.0);
            const bool trailing = pos.trailing_sl_enabled.value_or(false) || chance(0.5);
            return open(a, q, other(pos.type.value_or(QString())), pos.lot_size.value_or(0.1), trailing,
                        distance > 0 ? distance : distance_usd(a.engine(), pos.lot_size.value_or(0.1)),
                        "reverse " + std::to_string(idx) + " into");
        });
        // A hedge: the other side with the same lot and distance, both open.
        add_action("hedge", 1.5, [this](StepAccount& a, const StepQuote& q) -> std::string {
            const std::vector<PositionRecord>& ps = a.engine().positions();
            if (ps.empty() || ps.size() >= MOST_OPEN) return {};
            const PositionRecord pos = ps[pick(ps.size())];
            const double distance = pos.trailing_distance.value_or(0.0);
            return open(a, q, other(pos.type.value_or(QString())), pos.lot_size.value_or(0.1), distance > 0, distance,
                        "hedge with");
        });
        // A close, most often of the oldest position: the others move down a place.
        add_action("close", 2, [this](StepAccount& a, const StepQuote& q) -> std::string {
            const std::vector<PositionRecord>& ps = a.engine().positions();
            if (ps.empty()) return {};
            const size_t idx = chance(0.5) ? 0 : pick(ps.size());
            const ActionResult r = a.close(idx, q);
            return "close " + std::to_string(idx) + (r.ok ? "" : " refused");
        });
        add_action("close all", 0.15, [](StepAccount& a, const StepQuote& q) -> std::string {
            if (a.engine().positions().empty()) return {};
            a.close_all(q);
            return "close all";
        });
        add_action("dialog", 2, [this](StepAccount& a, const StepQuote& q) -> std::string {
            const std::optional<LevelPick> p = pick_level(a);
            if (!p) return {};
            std::optional<double> price;
            // Now and then a level just on the wrong side of the price, which the dialog refuses.
            if (chance(0.85)) price = level(q, p->take_profit == p->buy, uniform(-2, 30));
            const bool written = a.set_level_from_dialog(p->idx, p->take_profit, price);
            return "dialog " + p->name() + " " + (price ? format_float_repr(*price) : "cleared") +
                   (written ? "" : " refused");
        });
        add_action("drag", 1, [this](StepAccount& a, const StepQuote& q) -> std::string {
            const std::optional<LevelPick> p = pick_level(a);
            if (!p) return {};
            // A drag may end past the price: the next step closes the position.
            const double price = level(q, p->take_profit == p->buy, uniform(-1, 25));
            a.drag_level(p->idx, p->take_profit, price);
            return "drag " + p->name() + " to " + format_float_repr(price);
        });
        add_action("remove level", 0.8, [this](StepAccount& a, const StepQuote&) -> std::string {
            const std::optional<LevelPick> p = pick_level(a);
            if (!p) return {};
            a.remove_level(p->idx, p->take_profit);
            return "remove " + p->name();
        });
        add_action("trailing line", 0.4, [this](StepAccount& a, const StepQuote&) -> std::string {
            const std::optional<size_t> idx = pick_position(a);
            if (!idx) return {};
            a.delete_trailing_group(*idx);
            return "delete the trailing line of " + std::to_string(*idx);
        });
        add_action("combined line", 0.3, [this](StepAccount& a, const StepQuote&) -> std::string {
            const std::vector<PositionRecord>& ps = a.engine().positions();
            if (ps.empty()) return {};
            const PositionRecord& pos = ps[pick(ps.size())];
            const bool take_profit = chance(0.5);
            const std::optional<double> at = take_profit ? pos.take_profit : pos.stop_loss;
            if (!at) return {};
            a.remove_levels_at(take_profit, *at);
            return std::string("delete the combined ") + (take_profit ? "TP" : "SL") + " line at " +
                   format_float_repr(*at);
        });
        // The trailing dialog: on (a new distance when it is on already), or off.
        add_action("trailing on", 1.5, [this, any_lot](StepAccount& a, const StepQuote&) -> std::string {
            const std::optional<size_t> idx = pick_position(a);
            if (!idx) return {};
            const double distance = distance_usd(a.engine(), a.engine().positions()[*idx].lot_size.value_or(any_lot()));
            a.set_trailing(*idx, distance);
            std::string out = "trailing " + std::to_string(*idx) + " at " + format_float_repr(distance);
            if (chance(0.3)) {
                a.remove_level(*idx, false);
                out += ", its first stop removed";
            }
            return out;
        });
        add_action("trailing off", 0.6, [this](StepAccount& a, const StepQuote&) -> std::string {
            const std::optional<size_t> idx = pick_position(a);
            if (!idx) return {};
            a.clear_trailing(*idx);
            return "trailing off " + std::to_string(*idx);
        });
        add_action("deposit", 0.4, [this](StepAccount& a, const StepQuote& q) -> std::string {
            const double amount = round_to_places(uniform(100, 3000), 2);
            const ActionResult r = a.deposit(amount, q);
            return "deposit " + format_float_repr(amount) + (r.ok ? "" : " refused");
        });
        add_action("T+2", 0.1, [this](StepAccount& a, const StepQuote&) -> std::string {
            const bool on = chance(0.5);
            a.set_tplus2(on);
            return std::string("T+2 ") + (on ? "on" : "off");
        });
        // The host's settings object replaced under the engine (no call tells it), or taken away.
        add_action("settings object", 0.1, [this](StepAccount& a, const StepQuote&) -> std::string {
            const auto held = StepAccount::SettingsHeld(pick(3));
            const bool on = chance(0.5);
            if (held == StepAccount::SettingsHeld::second) a.set_second_tplus2(on);
            a.hold_settings(held);
            if (held == StepAccount::SettingsHeld::own) return "the own settings object held";
            if (held == StepAccount::SettingsHeld::none) return "no settings object held";
            return std::string("a second settings object held, T+2 ") + (on ? "on" : "off");
        });
        // A workspace restore: the positions as they were some time ago, in the same slots.
        add_action("restore", 0.4, [this](StepAccount& a, const StepQuote&) -> std::string {
            std::vector<PositionRecord>& snapshot = _saved[_current];
            if (chance(0.6) || snapshot.empty()) {
                snapshot = a.engine().positions();
                return {};
            }
            a.replace_positions(snapshot);
            return "restore " + std::to_string(snapshot.size()) + " positions";
        });
        // One saved position restored on its own, after the others.
        add_action("restore one", 0.3, [this](StepAccount& a, const StepQuote&) -> std::string {
            const std::vector<PositionRecord>& snapshot = _saved[_current];
            if (snapshot.empty() || a.engine().positions().size() >= MOST_OPEN) return {};
            const size_t k = pick(snapshot.size());
            a.restore_position(snapshot[k]);
            return "restore saved position " + std::to_string(k);
        });
        // A pending order the step reached: a limit fills at its own price or better, a stop at
        // the market, each with levels and a trailing stop of its own.
        add_action("pending fill", 1.5, [this, any_lot](StepAccount& a, const StepQuote& q) -> std::string {
            if (a.engine().positions().size() >= MOST_OPEN) return {};
            static const char* const TYPES[] = {"buy_limit", "sell_limit", "buy_stop", "sell_stop"};
            const QString type = QString::fromLatin1(TYPES[pick(std::size(TYPES))]);
            const bool buy = type.startsWith(QStringLiteral("buy"));
            const double spread = q.ask - q.bid;
            double price = buy ? q.ask : q.bid;
            if (type == QStringLiteral("buy_limit")) price = std::min(q.ask, q.bid + uniform(0, spread));
            if (type == QStringLiteral("sell_limit")) price = std::max(q.bid, q.ask - uniform(0, spread));
            price = round_to_places(price, market().decimals);
            std::optional<double> sl, tp;
            if (chance(0.5)) sl = level(q, !buy, uniform(3, 40));
            if (chance(0.5)) tp = level(q, buy, uniform(3, 40));
            const double lot = any_lot();
            const bool trailing = chance(0.4);
            const double distance = trailing ? distance_usd(a.engine(), lot) : 0.0;
            const ActionResult r = a.fill_pending(type, buy ? QStringLiteral("buy") : QStringLiteral("sell"), price, q,
                                                  lot, sl, tp, trailing, distance);
            return "pending " + step_detail::text(type) + " filled at " + format_float_repr(price) +
                   (r.ok ? "" : " (refused: " + step_detail::text(r.message) + ")");
        });
        add_action("trader close", 1, [this](StepAccount& a, const StepQuote& q) -> std::string {
            const std::vector<PositionRecord>& ps = a.engine().positions();
            if (ps.empty()) return {};
            const size_t idx = pick(ps.size());
            const ActionResult r = a.close(idx, q, true);
            return "the trader closes " + std::to_string(idx) + (r.ok ? "" : " refused");
        });
        add_action("trader close all", 0.1, [](StepAccount& a, const StepQuote& q) -> std::string {
            if (a.engine().positions().empty()) return {};
            a.close_all(q, true);
            return "the trader closes all";
        });
        add_action("stop-out", 0.05, [](StepAccount& a, const StepQuote& q) -> std::string {
            if (a.engine().positions().empty()) return {};
            a.stop_out(q);
            return "stop-out";
        });
        add_action("reset", 0.03, [](StepAccount& a, const StepQuote&) -> std::string {
            const ActionResult r = a.reset_account();
            return "account reset" + std::string(r.ok ? "" : " refused");
        });
        add_action("select symbol", 0.2, [](StepAccount& a, const StepQuote&) -> std::string {
            return a.select_symbol() ? "the order dialog selects the symbol" : "";
        });
        // The engine's price decimals changed between ticks (and back): every trailing stop's
        // basis moves, which the quiet test must not miss.
        add_action("decimals edited", 0.05, [this](StepAccount& a, const StepQuote&) -> std::string {
            TradingSystem& ts = a.engine();
            const int decimals = ts.price_decimals() == market().decimals ? market().decimals + 1 : market().decimals;
            ts.set_price_decimals(decimals);
            return "the price decimals become " + std::to_string(decimals);
        });
        // Another symbol's file: its own positions, asset entry, decimals and prices.
        add_action("switch symbol", 0.05, [this](StepAccount& a, const StepQuote&) -> std::string {
            if (_markets.size() < 2) return {};
            _saved[_current] = a.engine().positions();
            _current = (_current + 1) % _markets.size();
            a.switch_symbol(market(), _saved[_current]);
            return std::string("switch to ") + market().symbol;
        });
    }

    std::mt19937_64 _gen;
    std::vector<StepMarket> _markets;
    std::vector<double> _bids;
    std::vector<std::vector<PositionRecord>> _saved;
    size_t _current = 0;
    DateTime _time = DateTime::from_fields(2024, 3, 4, 9, 0);
    std::vector<std::string> _names;
    std::vector<double> _weights;
    std::vector<Action> _actions;
    std::map<std::string, int> _taken;
};

// One run of the differential check.
struct StepDifferential {
    StepDifferential(uint64_t seed_, std::vector<StepMarket> markets_, int ticks_)
        : seed(seed_), markets(std::move(markets_)), ticks(ticks_) {}
    uint64_t seed;
    std::vector<StepMarket> markets;
    int ticks;
    // The two accounts; a layer with state of its own builds its own kind.
    std::function<std::unique_ptr<StepAccount>(const StepMarket&)> make_account = [](const StepMarket& m) {
        return std::make_unique<StepAccount>(m);
    };
    // Adds a layer's own actions to the sequence.
    std::function<void(TradingSequence&)> extend;
    // The draws of every fill's slippage, the same for both accounts; none: fills without slippage.
    RandomSource* draws = nullptr;
};

// What a run went through, so that a test can tell that it reached what it checks.
struct StepRunCounts {
    std::map<std::string, int> step_closes;  // by close note
    std::map<std::string, int> paths;        // the actions that did something, by the path they took
    int actions = 0;
    int reversals = 0;
    int switches = 0;
};

// Runs the sequence and returns the first difference, with the seed, the tick and the actions
// taken since the tick before; empty when the accounts agreed after every tick.
inline std::string run_step_differential(const StepDifferential& run, StepRunCounts* counts = nullptr) {
    FixedClock clock(EXIT_NOW);
    ScopedClock pin_clock(clock);
    NoSlippage no_slippage;
    ScopedRandom pin_random(run.draws ? *run.draws : static_cast<RandomSource&>(no_slippage));

    TradingSequence sequence(run.seed, run.markets);
    if (run.extend) run.extend(sequence);
    const std::unique_ptr<StepAccount> running = run.make_account(sequence.market());
    running->engine().account_balance = running->engine().peak_balance = 10000;
    StepRunCounts seen;
    std::vector<std::string> since_last_tick;
    for (int tick = 0; tick < run.ticks; ++tick) {
        const StepQuote q = sequence.next_quote();
        const std::unique_ptr<StepAccount> fresh = run.make_account(sequence.market());
        fresh->take_over(*running);

        StepOutcome mine{{}, running->engine().trade_history().size(), running->engine().funding_history().size()};
        StepOutcome theirs{{}, fresh->engine().trade_history().size(), fresh->engine().funding_history().size()};
        mine.results = running->step(q);
        theirs.results = fresh->step(q);
        const std::string difference = running->difference(mine, *fresh, theirs);
        if (!difference.empty()) {
            std::string trace;
            for (const std::string& what : since_last_tick) trace += "\n  " + what;
            return "seed " + std::to_string(run.seed) + ", tick " + std::to_string(tick) + " (" +
                   sequence.market().symbol + " " + format_float_repr(q.bid) + "/" + format_float_repr(q.ask) +
                   "): " + difference + (trace.empty() ? "" : "\n after:" + trace);
        }
        for (size_t k = mine.trades_before; k < running->engine().trade_history().size(); ++k)
            ++seen.step_closes[step_detail::text(running->engine().trade_history()[k].close_note.value_or(QString()))];

        since_last_tick = sequence.act(*running, q);
        seen.actions += int(since_last_tick.size());
        for (const std::string& what : since_last_tick) {
            seen.reversals += what.rfind("reverse", 0) == 0;
            seen.switches += what.rfind("switch", 0) == 0;
        }
    }
    seen.paths = sequence.taken();
    if (counts) *counts = seen;
    return {};
}

}  // namespace tessaro::test
