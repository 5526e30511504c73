#pragma once
// Tick frames made by the tests, a main window with the replay members (counted), and a chart
// whose pending orders and strategy are counted fakes.

#include "chart/chart_replay.h"
#include "chart_fixtures.h"

#include "data/data_processor.h"
#include "data/window_math.h"
#include "trading/records.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <tuple>

namespace tessaro::test {

struct Tick {
    DateTime time;
    double bid;
    double ask;
    double volume = 1.0;
};

inline frame::FramePtr make_ticks(const std::vector<Tick>& ticks) {
    std::vector<int64_t> ns;
    std::vector<double> bid, ask, vol;
    for (const Tick& t : ticks) {
        ns.push_back(t.time.micros() * 1000);
        bid.push_back(t.bid);
        ask.push_back(t.ask);
        vol.push_back(t.volume);
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", ns, frame::TimeUnit::Nanoseconds),
                               frame::Column::from_float64("bid", bid), frame::Column::from_float64("ask", ask),
                               frame::Column::from_float64("volume", vol)});
}

// `n` ticks from `start`, one every `step_s` seconds, bids rising by 0.01.
inline frame::FramePtr tick_series(int n, DateTime start, double step_s = 1.0) {
    std::vector<Tick> ticks;
    for (int i = 0; i < n; ++i) ticks.push_back({start.add_seconds(step_s * i), 100 + 0.01 * i, 100.1 + 0.01 * i, 1.0});
    return make_ticks(ticks);
}

class ReplayHost : public ChartTestHost {
public:
    std::optional<DateTime> master;
    int speed = 1;
    std::vector<ChartWidget*> chart_list;
    int minute_offset = 0;
    int syncs = 0, ends = 0;
    std::vector<QString> popups;
    std::vector<QString> pause_candles;  // the timeframe of each new master candle handed over

    // Called as the master's time is published, which every master step does before its stages.
    std::function<void()> on_master_time;

    std::optional<DateTime> master_time() override { return master; }
    void set_master_time(std::optional<DateTime> t) override {
        if (on_master_time) on_master_time();
        master = t;
    }
    int master_speed() override { return speed; }
    void set_master_speed(int level) override { speed = level; }
    std::vector<ChartWidget*> charts() override { return chart_list; }
    void sync_backtest() override {
        ++syncs;
        sync_followers(chart_list, master, minute_offset, speed);
    }
    void _handle_training_replay_end() override { ++ends; }
    void show_popup(const QString& message, const QString&) override { popups.push_back(message); }
    bool count_pause_candle(const QString& timeframe) override {
        pause_candles.push_back(timeframe);
        return false;
    }
};

class ReplayChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    int pending_calls = 0;
    std::vector<DateTime> strategy_bars;
    bool fail_pending = false;
    // The step enters its pending stage only while the chart lists an order (or remembers a
    // refusal): a test that counts or fails it lists one.
    void manage_pending_orders(double, double, DateTime) override {
        ++pending_calls;
        if (fail_pending) throw std::runtime_error("pending");
    }
    // The step's answer on every bar, scripted by a test.
    StrategyStepResult strategy_answer;
    StrategyStepResult execute_auto_strategy(const frame::FramePtr& closed, long long idx, DateTime, double,
                                             double) override {
        strategy_bars.push_back(DateTime::from_micros(closed->column("datetime").i64()[size_t(idx)] / 1000));
        return strategy_answer;
    }
};

// Opens, on `engine`, a 0.01-lot position at 100 of each (side, stop-loss, take-profit) given.
inline void open_stopped_positions(TradingSystem& engine,
                                   std::initializer_list<std::tuple<const char*, double, double>> positions) {
    for (const auto& [type, sl, tp] : positions) {
        PositionRecord pos;
        pos.status = QStringLiteral("open");
        pos.type = QString::fromLatin1(type);
        pos.lot_size = 0.01;
        pos.open_price = 100.0;
        pos.asset = QStringLiteral("XAUUSD");
        pos.stop_loss = sl;
        pos.take_profit = tp;
        engine.restore_position(pos);
    }
}

// A processor whose whole data is `ticks` (full mode).
inline void load_ticks(DataProcessor& dp, const frame::FramePtr& ticks) {
    dp.install_ticks(ticks);
}

// As a load leaves the processor: `ticks` and the range of the source they came from (the replay
// tests the end of the data against its last time, and steps quietly only with it).
inline void load_ticks_as_loaded(DataProcessor& dp, const frame::FramePtr& ticks) {
    dp.install_ticks(ticks);
    if (const auto bounds = ticks && ticks->height() > 0 ? time_bounds(ticks->column("datetime")) : std::nullopt)
        dp.set_source_range(bounds->first, bounds->second);
}

}  // namespace tessaro::test
