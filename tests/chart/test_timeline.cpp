// The chart's timeline: candle duration, rewind, forward jump, timeframe change and reset.

#include "nav_fixtures.h"
#include "common/desk_seam.h"
#include "replay_fixtures.h"

#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::NavChart;

DateTime at(int h, int m, double s = 0) { return DateTime::from_fields(2024, 3, 4, h, m).add_seconds(s); }

class TimelineHost : public test::NavHost {
public:
    int speed_level = 1;
    void set_master_speed(int level) override { speed_level = level; }
};

// A master chart on M1 over ticks every 10 s from 00:00 (or `first`), prepared at `anchor`.
struct Timeline {
    explicit Timeline(DateTime anchor = at(0, 20, 30), int ticks = 360, DateTime first = at(0, 0),
                      QString tf = "M1")
        : Timeline(test::tick_series(ticks, first, 10.0), first, first.add_seconds(10.0 * (ticks - 1)), anchor, tf) {}
    Timeline(const frame::FramePtr& ticks, DateTime first, DateTime last, DateTime anchor, QString tf = "M1") {
        host.processor = &dp;
        test::load_ticks(dp, ticks);
        dp.set_source_range(first, last);
        chart = std::make_unique<NavChart>(dp.resample_data(tf, anchor, true), anchor, tf, &desk, &host);
        chart->set_master(true);
        host.chart_list = {chart.get()};
        chart->initialize_backtest(anchor);
        chart->full_updates = 0;
    }
    DataProcessor dp;
    TimelineHost host;
    TradingDesk desk{QStringLiteral("XAUUSD")};
    TradingSystem& engine = test::engine_of(desk);
    std::unique_ptr<NavChart> chart;
};

DateTime last_bar(const ChartWidget& c) { return *detail::frame_time_at(c.bars()->column("datetime"), c.bars()->height() - 1); }

TEST(CandleDuration, ByTimeframeCode) {
    Timeline t;
    const std::pair<const char*, long long> table[] = {{"M1", 1},    {"M2", 2},     {"M5", 5},    {"M15", 15},
                                                       {"M30", 30},  {"H1", 60},    {"H4", 240},  {"H7", 420},
                                                       {"D1", 1440}, {"W", 10080}, {"X9", 1}};
    for (const auto& [tf, minutes] : table) {
        t.chart->set_timeframe(tf);
        EXPECT_EQ(t.chart->get_time_delta(), std::chrono::minutes(minutes)) << tf;
    }
}

TEST(Rewind, FullModeGoesBackToTheTargetBarsOpen) {
    Timeline t;
    NavChart& c = *t.chart;
    ASSERT_EQ(c.backtest_idx(), 20);
    c.rewind_candles(1);
    // A tick stamped at 00:19:00 keeps the target bar, holding that tick only.
    EXPECT_EQ(c.backtest_idx(), 19);
    EXPECT_EQ(last_bar(c), at(0, 19));
    EXPECT_EQ(c.current_time(), at(0, 19));
    EXPECT_EQ(c.tick_idx(), 19 * 6);
    EXPECT_EQ(c.start_idx(), 0);
    EXPECT_EQ(c.full_updates, 1);
    EXPECT_EQ(c.replay_synced_row_count(), c.bars()->height());
    // Not ready: nothing happens.
    c.set_backtest_ready(false);
    c.rewind_candles(1);
    EXPECT_EQ(c.backtest_idx(), 19);
}

TEST(Rewind, FullModeToNoBarClearsTheReplayRows) {
    // No tick at the first bar's open: rebuilding up to it leaves no bar.
    Timeline t(at(0, 0, 30), 30, at(0, 0, 5));
    NavChart& c = *t.chart;
    ASSERT_EQ(c.backtest_idx(), 0);
    c.rewind_candles(1);
    EXPECT_EQ(c.bars()->height(), 0);
    EXPECT_EQ(c.tick_idx(), 0);
    EXPECT_EQ(c.current_time(), at(0, 0, 5));
    EXPECT_TRUE(c.data_rows().empty()) << "the rewound candles would come back on the next step";
    EXPECT_FALSE(c.current_candle());
    EXPECT_EQ(c.replay_synced_row_count(), 0);
}

TEST(Rewind, WindowedModeGoesBackWholeCandleDurations) {
    struct Case {
        double step;
        DateTime want;
    };
    for (const Case k : {Case{0, at(0, 19, 30)}, Case{-1, at(0, 19, 30)}, Case{0.5, at(0, 19, 30)},
                         Case{2.9, at(0, 18, 30)}, Case{100, at(0, 0)}}) {
        Timeline t;
        t.dp.mark_windowed(true);
        NavChart& c = *t.chart;
        c.rewind_candles(k.step);
        EXPECT_EQ(c.current_time(), k.want) << k.step;
        EXPECT_EQ(last_bar(c), replay_candle_start(k.want, "M1")) << k.step;
        EXPECT_EQ(c.backtest_idx(), c.bars()->height() - 1);
    }
    // No tick at or before the target (no start clamp): nothing changes.
    Timeline t(at(0, 20, 30), 360, at(0, 10));
    t.dp.mark_windowed(true);
    t.dp.set_source_range(std::nullopt, t.dp.global_max_date());
    const frame::FramePtr before = t.chart->bars();
    t.chart->rewind_candles(30);
    EXPECT_EQ(t.chart->bars(), before);
    EXPECT_EQ(t.chart->current_time(), at(0, 20, 30));
}

TEST(ForwardJump, WholeDurationsClampedToTheLastTickWithTheEngineQuotes) {
    Timeline t(at(0, 20, 30), 360, at(0, 0), "M15");
    NavChart& c = *t.chart;
    c.forward_candles(1);
    EXPECT_EQ(c.current_time(), at(0, 35, 30));
    EXPECT_EQ(last_bar(c), at(0, 30));
    EXPECT_DOUBLE_EQ(*t.engine.latest_bid(), *c.last_close_price());
    EXPECT_DOUBLE_EQ(*t.engine.latest_ask(), *c.current_ask_price());
    test::run_queued();
    EXPECT_EQ(t.host.ends, 0);
    // Step 0 still rebuilds and redraws.
    const int updates = c.full_updates;
    c.forward_candles(0);
    EXPECT_EQ(c.full_updates, updates + 1);
    // Beyond the data: the last tick, and the master hands over to the end of the replay.
    c.forward_candles(10);
    EXPECT_EQ(c.current_time(), at(0, 59, 50));
    test::run_queued();
    EXPECT_EQ(t.host.ends, 1);
    c.set_master(false);
    c.forward_candles(1);
    test::run_queued();
    EXPECT_EQ(t.host.ends, 1);
}

// The replay paused on the last tick before a gap in the data (a weekend), 50 s into its candle:
// one candle forward goes to the first candle after the gap, as far into it, in either data mode,
// and the next press one candle on from there.
TEST(ForwardJump, AGapInTheDataIsCrossedToTheFirstCandleAfterIt) {
    struct Case {
        DateTime after_gap;  // the first tick after the gap
        DateTime lands;
        DateTime next;
    };
    // Ticks every 10 s; the first candle after the gap starts on the minute, or 55 s into it (the
    // landing is never before the first tick after the gap).
    for (const Case k : {Case{at(2, 0), at(2, 0, 50), at(2, 1, 50)}, Case{at(2, 0, 55), at(2, 0, 55), at(2, 1, 55)}}) {
        std::vector<test::Tick> ticks;
        for (int i = 0; i <= 125; ++i) ticks.push_back({at(0, 0, 10.0 * i), 100 + 0.01 * i, 100.1 + 0.01 * i});
        for (int i = 0; i < 60; ++i) ticks.push_back({k.after_gap.add_seconds(10.0 * i), 105 + 0.01 * i, 105.1 + 0.01 * i});
        for (const bool windowed : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (windowed ? "windowed, " : "full, ") << k.after_gap.micros());
            Timeline t(test::make_ticks(ticks), at(0, 0), k.after_gap.add_seconds(590.0), at(0, 20, 50));
            t.dp.mark_windowed(windowed);
            NavChart& c = *t.chart;
            ASSERT_EQ(c.current_time(), at(0, 20, 50));
            c.forward_candles(1);
            EXPECT_EQ(c.current_time(), k.lands);
            EXPECT_EQ(last_bar(c), at(2, 0));
            EXPECT_DOUBLE_EQ(*t.engine.latest_bid(), *c.last_close_price());
            EXPECT_GE(*c.last_close_price(), 105.0);
            c.forward_candles(1);
            EXPECT_EQ(c.current_time(), k.next);
            EXPECT_EQ(last_bar(c), at(2, 1));
        }
    }
}

TEST(TimeframeChange, RebuildsAtTheReplayTimeAndKeepsTheCount) {
    Timeline t(at(0, 50, 30), 6 * 60 * 3);  // three hours of ticks
    NavChart& c = *t.chart;
    QMdiArea area;
    QMdiSubWindow* sub = area.addSubWindow(c.parentWidget() ? nullptr : new QWidget);
    c.setParent(sub);
    sub->setWidget(&c);
    sub->setWindowTitle("old");
    c.set_num_candles(5);
    c.update_timeframe("M1", &t.dp);
    EXPECT_EQ(sub->windowTitle(), "old") << "the same name changes nothing";
    c.update_timeframe("M5", &t.dp);
    EXPECT_EQ(c.timeframe(), "M5");
    EXPECT_EQ(c.num_candles(), 10);
    EXPECT_EQ(last_bar(c), at(0, 50));
    EXPECT_EQ(c.current_time(), at(0, 50, 30));
    EXPECT_EQ(c.backtest_idx(), c.bars()->height() - 1);
    EXPECT_FALSE(c.is_scrolled_to_history());
    EXPECT_EQ(t.host.master, at(0, 50, 30));
    EXPECT_TRUE(c.just_changed_timeframe());
    EXPECT_EQ(sub->windowTitle(), ui_text(QStringLiteral("Biểu đồ M5 (1)")));
    sub->setWidget(nullptr);
    c.setParent(nullptr);
}

TEST(TimeframeChange, UnknownNameLeavesTheChartAndResumesTheRunningMaster) {
    Timeline t;
    NavChart& c = *t.chart;
    c.start_backtest(5);
    const int interval = c.backtest_timer()->interval();
    const frame::FramePtr before = c.bars();
    c.update_timeframe("H2", &t.dp);
    EXPECT_EQ(c.timeframe(), "M1");
    EXPECT_EQ(c.bars(), before);
    EXPECT_TRUE(c.backtest_timer()->isActive());
    EXPECT_EQ(c.backtest_timer()->interval(), interval);
    EXPECT_TRUE(c.is_backtest_running());
    c.pause_backtest();
}

TEST(TimeframeChange, AFollowerAnchorsAtTheMasterTimeAndKeepsItsScrolledEnd) {
    Timeline t(at(2, 50, 30), 6 * 60 * 3);
    NavChart& c = *t.chart;
    c.set_master(false);
    t.host.master = at(2, 37, 10);
    c.set_num_candles(20);
    c.set_start_idx(c.bars()->height() - 80);  // ends at 01:50
    c.set_plot_data(c.get_visible_data());
    c.set_scrolled_to_history(true);
    c.update_timeframe("M5", &t.dp);
    EXPECT_EQ(c.current_time(), at(2, 37, 10)) << "the master's time, with no offset";
    EXPECT_EQ(t.host.master, at(2, 37, 10)) << "a follower publishes nothing";
    EXPECT_EQ(*detail::frame_time_at(c.plot_data()->column("datetime"), c.plot_data()->height() - 1), at(1, 50));
    EXPECT_TRUE(c.is_scrolled_to_history());
}

TEST(ChartReset, BackToTheStateBeforeAnyReplay) {
    Timeline t;
    NavChart& c = *t.chart;
    QPushButton auto_trade;
    auto_trade.setCheckable(true);
    auto_trade.setChecked(true);
    c.set_btn_auto_trade(&auto_trade);
    c.set_num_candles(800);
    c.set_start_idx(30);
    c.set_scrolled_to_history(true);
    c.set_history_exhausted_left(true);
    for (double price : {1990.0, 1991.0}) {
        PendingOrder order;
        order.type = QStringLiteral("buy_limit");
        order.price = price;
        order.lot_size = 0.01;
        c.list_pending_order(order);
    }
    const std::vector<PendingOrder>* orders = &c.pending_orders();
    c.start_backtest(3);
    for (int round = 0; round < 2; ++round) {
        c.drawings()->calls.clear();
        c.reset();
        EXPECT_FALSE(c.backtest_timer()->isActive());
        EXPECT_FALSE(c.is_backtest_running());
        EXPECT_EQ(c.num_candles(), 200);
        EXPECT_FALSE(c.history_exhausted_left());
        EXPECT_EQ(&c.pending_orders(), orders);
        EXPECT_TRUE(c.pending_orders().empty());
        EXPECT_FALSE(auto_trade.isChecked());
        EXPECT_EQ(auto_trade.text(), "Auto");
        EXPECT_EQ(c.drawings()->calls, std::vector<QString>{"clear_all"});
        EXPECT_EQ(c.step_counter(), 0);
    }
}

}  // namespace
}  // namespace tessaro
