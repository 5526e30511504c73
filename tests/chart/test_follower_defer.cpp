// A follower in skip mode defers its steps while its candle stays open and makes them when it is
// read, and the master takes its quiet step with the followers inside it: against a master and
// followers that take the whole step on every tick, over random walks of ticks with uneven gaps
// (several at one time or none, under a second, over a minute), with reads at random moments,
// pending orders of every kind placed near and far, edited, cancelled and filled on the followers
// and the master, positions opened and closed from outside the step, a timeframe change at a
// boundary, jumps of the master both ways, a closed-bar strategy, and a follower shifted in time.

#include "replay_fixtures.h"
#include "common/desk_seam.h"

#include "support/random.h"
#include "trading/records.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace tessaro {
namespace {

using test::ReplayChart;
using test::ReplayHost;

DateTime at(int h, int m, double s = 0) { return DateTime::from_fields(2024, 3, 4, h, m).add_seconds(s); }

// A follower with the real pending-order pass; `whole` makes it take the whole step every time.
class Follower : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    bool whole = false;
    std::vector<DateTime> strategy_bars;
    void advance_backtest(const std::optional<DateTime>& master_time = std::nullopt,
                          const std::optional<int>& master_speed = std::nullopt) override {
        if (whole) _advance_backtest_in_full(master_time, master_speed);
        else ChartWidget::advance_backtest(master_time, master_speed);
    }
    // The skip-mode batch steps this chart through the override above, a call a step.
    MasterStepRun _run_master_steps(long long most, const bool& alive) override {
        return this->_run_master_steps_one_by_one(most, alive);
    }
    StrategyStepResult execute_auto_strategy(const frame::FramePtr& closed, long long idx, DateTime, double,
                                             double) override {
        strategy_bars.push_back(DateTime::from_micros(closed->column("datetime").i64()[size_t(idx)] / 1000));
        return {};
    }
};

// Where ticks may share a time: the look-ahead searches the ticks where none do, and reads the
// others one by one.
enum class Repeats { Everywhere, Nowhere, InPlaces };

frame::FramePtr walk(int n, unsigned seed, Repeats repeats) {
    std::mt19937 gen(seed);
    const double gaps_s[] = {0.0, 0.0004, 0.4, 1.0, 1.0, 2.0, 3.0, 20.0, 61.0};
    std::uniform_int_distribution<size_t> any_gap(0, std::size(gaps_s) - 1), later(1, std::size(gaps_s) - 1);
    std::normal_distribution<double> move(0.0, 0.03);
    std::vector<test::Tick> ticks;
    DateTime t = at(0, 0, 30);
    double bid = 100.0;
    for (int i = 0; i < n; ++i) {
        ticks.push_back({t, bid, bid + 0.1 + 0.01 * double(i % 3), double(i % 4 + 1)});
        // In places: a stretch of 150 ticks in every 1000 may repeat times.
        const bool may_repeat = repeats == Repeats::Everywhere || (repeats == Repeats::InPlaces && i % 1000 >= 850);
        t = t.add_seconds(gaps_s[may_repeat ? any_gap(gen) : later(gen)]);
        bid += move(gen);
    }
    return test::make_ticks(ticks);
}

struct Rig {
    Rig(const frame::FramePtr& ticks, bool whole, int offset) {
        host.processor = &dp;
        host.minute_offset = offset;
        test::load_ticks(dp, ticks);
        // A processor that knows the data's last time lets the master take its quiet step; without
        // it every master step is the whole step, which finds the same end in the data itself.
        if (!whole) {
            const frame::Column& times = ticks->column("datetime");
            dp.set_source_range(dp.global_min_date(), DateTime::from_micros(times.i64().back() / 1000));
        }
        master = std::make_unique<Follower>(test::make_bars(1), test::bar_start(), "M1", &desk, &host);
        master->set_master(true);
        master->set_skip_ui_update(true);
        host.chart_list = {master.get()};
        for (const char* timeframe : {"M1", "M5", "H1"}) {
            followers.push_back(
                std::make_unique<Follower>(test::make_bars(1), test::bar_start(), timeframe, &desk, &host));
            Follower& f = *followers.back();
            f.set_skip_ui_update(true);
            f.whole = whole;
            host.chart_list.push_back(&f);
        }
        followers[1]->apply_auto_trading_state(true);
        // Money enough for every fill the orders reach.
        desk.restore_balance({.initial_balance = 100'000.0, .account_balance = 100'000.0, .peak_balance = 100'000.0});
        test::open_stopped_positions(engine, {std::tuple{"buy", 99.0, 100.6}, std::tuple{"sell", 100.7, 99.2}});
    }
    // Every field a reader sees of follower `i`, its bars included when `with_bars`.
    std::string read(size_t i, bool with_bars) const {
        const Follower& f = *followers[i];
        std::ostringstream s;
        s.precision(17);
        s << f.timeframe().toStdString() << " step " << f.step_counter() << " tick " << f.tick_idx().value_or(-1)
          << " processed " << f.last_processed_idx().value_or(-1) << " time "
          << (f.current_time() ? f.current_time()->micros() : -1) << " ref "
          << (f.last_reference_time() ? f.last_reference_time()->micros() : -1) << " bid "
          << f.last_close_price().value_or(-1) << " ask " << f.current_ask_price().value_or(-1) << " rows "
          << f.data_rows().size() << " pending " << f.pending_orders().size();
        for (const PendingOrder& order : f.pending_orders())
            s << ' ' << order.type.value_or(QString()).toStdString() << ' ' << order.price.value_or(-1);
        s << " candle";
        if (const ChartWidget::CandleRef& c = f.current_candle())
            for (const std::optional<double>& v :
                 {c->open, c->high, c->low, c->close, c->ask_open, c->ask_high, c->ask_low, c->ask_close, c->volume})
                s << ' ' << v.value_or(-1);
        if (with_bars && f.bars()) {
            const frame::FramePtr& bars = f.bars();
            for (int64_t row = 0; row < bars->height(); ++row)
                for (const frame::Column& col : bars->columns()) s << ' ' << col.as_double(row);
        }
        return s.str();
    }
    std::string account() const {
        std::ostringstream s;
        s.precision(17);
        s << "balance " << engine.account_balance << " open " << engine.positions().size() << " closed "
          << engine.trade_history().size() << " master pending " << master->pending_orders().size();
        for (const auto& position : engine.positions())
            s << ' ' << position.type.value_or(QString()).toStdString() << ' ' << position.open_price.value_or(-1)
              << ' ' << position.stop_loss.value_or(-1);
        for (const auto& trade : engine.trade_history()) s << ' ' << trade.close_price.value_or(-1);
        return s.str();
    }
    DataProcessor dp;
    ReplayHost host;
    TradingDesk desk{QStringLiteral("XAUUSD")};
    TradingSystem& engine = test::engine_of(desk);
    std::unique_ptr<Follower> master;
    std::vector<std::unique_ptr<Follower>> followers;
    EngineRandom random{5};
};

TEST(FollowerDefer, DeferredFollowersReadAsFollowersThatStepEveryTick) {
    for (const int offset : {0, 3}) {
        for (const auto& [seed, repeats] : std::initializer_list<std::pair<unsigned, Repeats>>{
                 {1, Repeats::Everywhere}, {2, Repeats::Everywhere}, {3, Repeats::Everywhere},
                 {5, Repeats::Nowhere}, {6, Repeats::InPlaces}}) {
            const frame::FramePtr ticks = walk(5000, seed, repeats);
            Rig deferred(ticks, false, offset), whole(ticks, true, offset);
            const TickArrays& arrays = *deferred.dp.get_tick_arrays();
            const int64_t searchable = arrays.distinct_whole_micros_until(0, arrays.size());
            if (repeats == Repeats::Nowhere) ASSERT_EQ(searchable, arrays.size()) << seed;
            else if (repeats == Repeats::InPlaces) ASSERT_GT(searchable, 700) << seed;
            else ASSERT_LT(searchable, 100) << seed;
            ASSERT_EQ(arrays.distinct_whole_micros(), repeats == Repeats::Nowhere) << seed;
            std::mt19937 gen(seed * 31);
            std::uniform_int_distribution<int> dice(0, 999);
            bool changed = false;
            int deferred_steps = 0, deferred_with_orders = 0, jumps = 0, orders = 0;
            for (int step = 0; step < 4900; ++step) {
                const int roll = dice(gen);
                const size_t who = size_t(dice(gen) % 3);
                for (Rig* run : {&deferred, &whole}) {
                    const ScopedRandom random(run->random);
                    const std::optional<DateTime> before = run->master->current_time();
                    run->master->advance_backtest();
                    // The M1 follower moves to M5 at the master's step that opens an M5 candle.
                    if (step > 1500 && !changed && before &&
                        replay_candle_start(*before, "M5") != replay_candle_start(*run->master->current_time(), "M5")) {
                        run->followers[0]->update_timeframe(QStringLiteral("M5"), &run->dp);
                        if (run == &whole) changed = true;
                    }
                    // Now and then the orders go on the master instead.
                    Follower& f = roll % 5 == 4 ? *run->master : *run->followers[who];
                    const std::optional<double> market = f.last_close_price();
                    if (roll < 6 && market) {  // an order a little below or above the market
                        const double price = *market + (roll % 2 ? 0.05 : -0.05);
                        f.add_pending_order_internal(roll % 2 ? "buy_stop" : "buy_limit", price, 0.01);
                        if (run == &whole) ++orders;
                    } else if (roll < 9 && !f.pending_orders().empty()) {
                        f.cancel_pending_order(0);
                    } else if (roll == 9 && step > 100) {  // the master jumps back or on, paused
                        run->master->mark_backtest_running(false);
                        if (step % 2) run->master->rewind_candles(2);
                        else run->master->forward_candles(1);
                        if (run == &whole) ++jumps;
                    } else if (roll >= 10 && roll < 14 && market) {  // far enough to stay listed a while, each kind
                        const char* kinds[] = {"buy_limit", "sell_limit", "buy_stop", "sell_stop"};
                        const double away[] = {-0.4, 0.4, 0.4, -0.4};
                        f.add_pending_order_internal(kinds[roll - 10], *market + away[roll - 10], 0.01);
                    } else if (roll == 14 && !f.pending_orders().empty()) {  // the first one moved nearer
                        std::vector<PendingOrder> edited = f.pending_orders();
                        if (edited.front().price && market)
                            edited.front().price = (*edited.front().price + *market) / 2.0;
                        f.replace_pending_orders(edited);
                    } else if (roll == 15 && market) {  // a pair around the market
                        f.add_oco_order("buy_stop", *market + 0.3, "sell_stop", *market - 0.3, 0.01, {}, {}, false,
                                        0.0, nullptr);
                    } else if (roll == 16 && market) {  // a stop-limit above, turning into a limit
                        f.add_stop_limit_order("buy_stop_limit", *market + 0.2, *market + 0.25, 0.01, {}, {}, false,
                                               0.0, nullptr);
                    } else if (roll == 17 && market) {  // a position opened on either side
                        run->desk.place_order(step % 2 ? "sell" : "buy", *market, *market + 0.1,
                                              run->master->current_time(), 0.01, {}, {});
                    } else if (roll == 18 && !run->engine.positions().empty() && market) {  // one closed
                        run->desk.close_position(0, *market, *market + 0.1, run->master->current_time());
                    } else if (roll == 19 && market) {  // every order of the chart gone at once
                        f.clear_pending_orders();
                    }
                }
                if (roll < 20) continue;
                for (const auto& f : deferred.followers) {
                    deferred_steps += f->has_deferred_steps();
                    deferred_with_orders += f->has_deferred_steps() && !deferred.master->pending_orders().empty();
                }
                // Reads now and then, of one follower, mid-candle or not; its bars less often.
                if (roll < 300) {
                    const bool bars = roll < 40;
                    ASSERT_EQ(deferred.read(who, bars), whole.read(who, bars)) << "step " << step << " seed " << seed;
                }
                ASSERT_EQ(deferred.account(), whole.account()) << "step " << step << " seed " << seed;
            }
            for (size_t i = 0; i < 3; ++i) EXPECT_EQ(deferred.read(i, true), whole.read(i, true)) << i;
            EXPECT_TRUE(changed);
            EXPECT_EQ(deferred.followers[0]->timeframe(), QStringLiteral("M5"));
            EXPECT_EQ(deferred.followers[1]->strategy_bars, whole.followers[1]->strategy_bars);
            EXPECT_GT(whole.followers[1]->strategy_bars.size(), 10u);
            EXPECT_EQ(deferred.account(), whole.account());
            EXPECT_GT(whole.engine.trade_history().size(), 0u) << "a stop was reached";
            EXPECT_GT(whole.engine.positions().size() + whole.engine.trade_history().size(), 30u) << "fills were reached";
            EXPECT_GT(jumps, 0);
            EXPECT_GT(orders, 0);
            // Deferring took place unshifted, and never for a follower shifted in time.
            if (offset == 0) {
                EXPECT_GT(deferred_steps, 1000) << seed;
                EXPECT_GT(deferred_with_orders, 2000) << seed;
            } else {
                EXPECT_EQ(deferred_steps, 0) << seed;
            }
            // The master's quiet step ran with its followers, and never in the whole run.
            EXPECT_GT(deferred.master->replay_quiet_step_count(), 1000) << seed;
            EXPECT_EQ(whole.master->replay_quiet_step_count(), 0) << seed;
        }
    }
}

// A reader in the middle of a deferred run sees the follower where the master is, and a read
// leaves the deferring on: the next steps are deferred again until the candle ends.
TEST(FollowerDefer, AReadMidCandleBringsTheFollowerToTheMastersTick) {
    std::vector<test::Tick> ticks;
    for (int i = 0; i < 400; ++i) ticks.push_back({at(0, 0, 1.0 + i), 100.0 + 0.01 * i, 100.2 + 0.01 * i, 1.0});
    const frame::FramePtr data = test::make_ticks(ticks);
    Rig run(data, false, 0);
    for (int i = 0; i < 70; ++i) run.master->advance_backtest();
    Follower& h1 = *run.followers[2];
    EXPECT_TRUE(h1.has_deferred_steps());
    EXPECT_EQ(h1.tick_idx(), run.master->tick_idx());
    EXPECT_FALSE(h1.has_deferred_steps());
    EXPECT_EQ(h1.current_time(), run.master->current_time());
    ASSERT_TRUE(h1.current_candle());
    EXPECT_EQ(h1.current_candle()->close, run.master->last_close_price());
    run.master->advance_backtest();
    EXPECT_TRUE(h1.has_deferred_steps());
    // The M1 follower's candle closed at 00:01: it took that step and defers again after it.
    const frame::FramePtr& m1 = run.followers[0]->bars();
    ASSERT_GE(m1->height(), 2);
    EXPECT_DOUBLE_EQ(m1->column("close").as_double(m1->height() - 1), *run.master->last_close_price());
}

// Where ticks share a time, a follower's tick stays or passes over ticks from one master step to
// the next: it folds what it passed over into the rows it has, which read as rows built afresh
// from the first tick at every step, and it builds them only once.
TEST(FollowerDefer, AFollowerOnRepeatedTimesFoldsThePassedTicksAsAFreshBuild) {
    for (const int offset : {0, 3}) {
        const frame::FramePtr ticks = walk(1500, 7, Repeats::Everywhere);
        Rig folding(ticks, true, offset), fresh(ticks, true, offset);
        long long builds = -1;
        for (int step = 0; step < 1450; ++step) {
            // Both build the rows from the first tick at the first step, the fresh one at every step.
            for (Rig* run : {&folding, &fresh})
                if (run == &fresh || step == 0)
                    for (const auto& f : run->followers) f->edit_cursor().last_processed_idx.reset();
            for (Rig* run : {&folding, &fresh}) {
                const ScopedRandom random(run->random);
                run->master->advance_backtest();
            }
            if (step == 0) builds = folding.followers[1]->replay_build_count();
            if (step % 7 != 0) continue;
            for (size_t i = 0; i < 3; ++i)
                ASSERT_EQ(folding.read(i, step % 49 == 0), fresh.read(i, step % 49 == 0)) << "step " << step << " " << i;
            ASSERT_EQ(folding.account(), fresh.account()) << "step " << step;
        }
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(folding.read(i, true), fresh.read(i, true)) << i;
        EXPECT_EQ(folding.followers[1]->strategy_bars, fresh.followers[1]->strategy_bars);
        EXPECT_GT(fresh.followers[1]->strategy_bars.size(), 5u);
        EXPECT_EQ(folding.followers[1]->replay_build_count(), builds) << "no build after the first step";
        EXPECT_GT(fresh.followers[1]->replay_build_count(), 1000);
    }
}

}  // namespace
}  // namespace tessaro
