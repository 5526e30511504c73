// A fund challenge's loss limits judged at the tick they are broken, whichever way the replay
// moves over it: played at the slowest and the highest speed, in skip mode, and by one-candle
// steps, each books the same liquidation at the same tick, price and reason, whether that tick
// lies inside a candle or opens one after a gap in the ticks; the breach reaches the challenge's
// owner once the step or walk has ended. With no limit reached, every way leaves the position as
// it was.

#include "nav_fixtures.h"
#include "common/desk_seam.h"
#include "common/fund_challenge_host.h"
#include "common/no_slippage.h"
#include "replay_fixtures.h"

#include "trading/challenge_referee.h"
#include "trading/replay_gap.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>

namespace tessaro {
namespace {

DateTime at(int h, int m, double s = 0) { return DateTime::from_fields(2024, 3, 4, h, m).add_seconds(s); }

constexpr double OPEN_PRICE = 2088.07;
constexpr double LOT = 2.0;
constexpr double SPREAD = 0.3;

class Referee : public ChallengeReferee {
public:
    std::vector<QString> breaches;
    void after_close(double) override {}
    void breach(const QString& reason) override { breaches.push_back(reason); }
    bool resolving() const override { return false; }
};

enum class Way { Slowest, Fastest, SkipMode, OneCandleSteps };
const char* way_name(Way way) {
    switch (way) {
        case Way::Slowest: return "x1";
        case Way::Fastest: return "highest speed";
        case Way::SkipMode: return "skip mode";
        case Way::OneCandleSteps: return "one-candle steps";
    }
    return "?";
}

// Ticks a second apart from 09:00, the bid moving by `step` each tick. From tick `gap_at` on (if
// any) the ticks stand an hour later, from 10:00:00, and `gap_drop` lower: a session that opens
// away from where the last one stopped, its first tick the first of a new candle.
frame::FramePtr drifting_ticks(int n, double step, int gap_at = -1, double gap_drop = 0.0) {
    std::vector<test::Tick> ticks;
    for (int i = 0; i < n; ++i) {
        const bool after_gap = gap_at >= 0 && i >= gap_at;
        const double bid = OPEN_PRICE - 0.05 + step * i - (after_gap ? gap_drop : 0.0);
        ticks.push_back({after_gap ? at(10, 0, i - gap_at) : at(9, 0, i), bid, bid + SPREAD, 1.0});
    }
    return test::make_ticks(ticks);
}

// A BUY 2.00 lot at 2088.07 without a stop, on a master chart paused at the first tick.
struct FundReplay {
    FundReplay(const frame::FramePtr& ticks, const QString& tf) {
        nav.processor = &dp;
        test::load_ticks_as_loaded(dp, ticks);
        const DateTime first = at(9, 0);
        chart = std::make_unique<test::NavChart>(dp.resample_data(tf, first, true), first, tf, &desk, &nav);
        chart->set_master(true);
        nav.chart_list = {chart.get()};
        chart->initialize_backtest(first);
        fund.replay_time = [this] { return chart->current_time(); };
        engine.set_fund_challenge_enabled(true);
        engine.set_challenge_referee(&referee);
        PositionRecord pos;
        pos.status = QStringLiteral("open");
        pos.type = QStringLiteral("buy");
        pos.lot_size = LOT;
        pos.open_price = OPEN_PRICE;
        pos.asset = QStringLiteral("XAUUSD");
        pos.note = QStringLiteral("([Fund]) setup");
        engine.restore_position(pos);
    }
    // Moves the replay one way to the end of the ticks (or until the chart stops moving on).
    void play(Way way, long long ticks) {
        if (way == Way::OneCandleSteps) {
            for (long long k = 0; k < ticks && referee.breaches.empty(); ++k) {
                const std::optional<DateTime> before = chart->current_time();
                chart->forward_candles(1);
                if (ended_here()) break;
                if (chart->current_time() == before) break;
            }
            return;
        }
        chart->set_skip_ui_update(way == Way::SkipMode);
        chart->start_backtest(way == Way::Slowest ? 1 : 30);
        // Skip mode pauses itself at the breach; the other ways are stopped there.
        for (long long k = 0; k < ticks && chart->is_backtest_running(); ++k) {
            chart->advance_backtest();
            if (liquidated() && way != Way::SkipMode) break;
        }
        // Paused before the event loop turns: a running replay's timer would step on meanwhile,
        // as far as the wall clock lets it.
        chart->pause_backtest();
        ended_here();
    }
    bool liquidated() const { return engine.positions().empty() && !engine.trade_history().empty(); }
    // After a move: whether it liquidated the challenge, which the owner hears only once the event
    // loop turns, never inside the move.
    bool ended_here() {
        if (!liquidated()) return false;
        EXPECT_TRUE(referee.breaches.empty()) << "told inside the move";
        test::run_queued();
        return true;
    }
    DataProcessor dp;
    test::NavHost nav;
    test::FundChallengeHost fund;
    TradingDesk desk{QStringLiteral("XAUUSD"), nullptr, &fund};
    TradingSystem& engine = test::engine_of(desk);
    Referee referee;
    std::unique_ptr<test::NavChart> chart;
    test::NoSlippage no_slippage;
    ScopedRandom pin_random{no_slippage};
};

struct Booked {
    std::optional<DateTime> close_time;
    std::optional<double> close_price;
    std::vector<QString> reasons;
    size_t open_positions = 0;
    bool operator==(const Booked&) const = default;
};

Booked booked(const FundReplay& r) {
    Booked b;
    if (!r.engine.trade_history().empty()) {
        b.close_time = r.engine.trade_history().back().close_time;
        b.close_price = r.engine.trade_history().back().close_price;
    }
    b.reasons = r.referee.breaches;
    b.open_positions = r.engine.positions().size();
    return b;
}

TEST(ReplayFundBreach, EveryWayBooksTheBreachAtItsTickPriceAndReason) {
    constexpr int N = 900;
    const struct {
        const char* name;
        frame::FramePtr ticks;
    } rows[] = {
        // Broken inside a minute candle: in skip mode, on a tick its quiet step takes.
        {"a steady fall", drifting_ticks(N, -0.01)},
        // Broken by the first tick after the gap, the first of a new M1 and H1 candle: in skip mode,
        // on a tick the whole step takes.
        {"a session opening below", drifting_ticks(N, -0.01, 100, 1.0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The first tick whose bid loses more than the daily 250 USD, worked out here from the ticks.
        FundReplay probe(row.ticks, "M1");
        const double contract = probe.engine.config()->contract_size;
        const frame::FramePtr& ticks = probe.dp.filtered_data();
        const std::span<const int64_t> times = ticks->column("datetime").i64();
        const std::span<const double> bids = ticks->column("bid").f64();
        long long breach_tick = -1;
        for (long long i = 0; i < (long long)bids.size() && breach_tick < 0; ++i)
            if (std::round((bids[i] - OPEN_PRICE) * LOT * contract * 100) / 100 < -250.0) breach_tick = i;
        ASSERT_GT(breach_tick, 1);
        const DateTime breach_time = DateTime::from_micros(times[breach_tick] / 1000);
        const double breach_bid = bids[breach_tick];

        // The look ahead of a jump forward finds the same tick and reason, rolling the day start as
        // the check does.
        {
            GapWatch watch{probe.desk.gap_positions(), {}, std::nullopt, probe.desk.gap_challenge()};
            ASSERT_TRUE(watch.challenge);
            GapScan scan(std::move(watch));
            const std::optional<GapCrossing> crossing =
                scan.run(times.subspan(1), bids.subspan(1), ticks->column("ask").f64().subspan(1));
            ASSERT_TRUE(crossing);
            EXPECT_EQ(crossing->level, GapLevel::ChallengeLimit);
            EXPECT_EQ(crossing->time, breach_time);
            FundReplay played(row.ticks, "M1");
            played.play(Way::Slowest, N);
            ASSERT_EQ(played.referee.breaches.size(), 1u);
            EXPECT_EQ(crossing->reason, played.referee.breaches[0]);
        }

        for (const QString tf : {"M1", "H1", "D1"})
            for (Way way : {Way::Slowest, Way::Fastest, Way::SkipMode, Way::OneCandleSteps}) {
                SCOPED_TRACE(tf.toStdString() + " " + way_name(way));
                FundReplay r(row.ticks, tf);
                r.play(way, N);
                const Booked b = booked(r);
                ASSERT_EQ(b.close_time, breach_time);
                ASSERT_TRUE(b.close_price);
                EXPECT_NEAR(*b.close_price, breach_bid, 1e-9);
                ASSERT_EQ(b.reasons.size(), 1u);
                EXPECT_TRUE(b.reasons[0].startsWith("Daily Loss (")) << b.reasons[0].toStdString();
                EXPECT_TRUE(b.reasons[0].endsWith("% > 5.0%)")) << b.reasons[0].toStdString();
                EXPECT_EQ(b.open_positions, 0u);
                EXPECT_EQ(r.engine.trade_history().back().close_note,
                          QStringLiteral("Đóng do Fund Challenge Violation: ") + b.reasons[0]);
                // The walk, and a run in skip mode, stand at the breach: nothing after it is booked.
                if (way == Way::OneCandleSteps || way == Way::SkipMode) {
                    EXPECT_EQ(r.chart->current_time(), breach_time);
                }
                if (way == Way::SkipMode) {
                    EXPECT_FALSE(r.chart->is_backtest_running());
                }
            }
    }
}

TEST(ReplayFundBreach, WithNoLimitReachedEveryWayLeavesThePositionOpen) {
    constexpr int N = 600;
    const frame::FramePtr rising = drifting_ticks(N, 0.01);
    for (Way way : {Way::Slowest, Way::Fastest, Way::SkipMode, Way::OneCandleSteps}) {
        SCOPED_TRACE(way_name(way));
        FundReplay r(rising, "M1");
        r.play(way, N);
        const Booked b = booked(r);
        EXPECT_EQ(b, (Booked{std::nullopt, std::nullopt, {}, 1u}));
        if (way == Way::Slowest) {
            // Nor does the look ahead find anything.
            FundReplay fresh(rising, "M1");
            GapScan scan({fresh.desk.gap_positions(), {}, std::nullopt, fresh.desk.gap_challenge()});
            const frame::FramePtr& ticks = fresh.dp.filtered_data();
            EXPECT_FALSE(scan.run(ticks->column("datetime").i64(), ticks->column("bid").f64(), ticks->column("ask").f64()));
        }
    }
}

}  // namespace
}  // namespace tessaro
