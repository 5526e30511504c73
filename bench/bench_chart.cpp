// Benchmarks of the chart frame: construction on short and long bar series, grid repaints
// while panning and zooming, time-axis list rebuilds per label request, and scene items across
// chart-mode switches, bid and ask line updates, the entry lines' hint-tag work per pan; of the
// candles and the viewport: full drawing per candle, incremental update against full drawing,
// light against full navigation refresh, full refreshes per burst and the forming candle per
// tick; the crosshair's pointer moves with and without followers, the follower's candle search
// and the session boxes per replay step; the entry lines per order, the overlay's time mapping
// and its items per refresh; of the navigation: pan and wheel steps per second at 3000 candles and
// the cost of a 1000-candle jump against a 1-candle one. The counters are the figures to read;
// times are for comparison only.

#include "chart/chart_counters.h"
#include "chart/chart_trade_overlay_p.h"
#include "chart/chart_view_box.h"
#include "common/desk_seam.h"
#include "data/data_processor.h"
#include "platform/plot/events.h"
#include "chart/chart_widget.h"
#include "chart/entry_drag_line.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/view_box.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWheelEvent>

#include <QElapsedTimer>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using namespace tessaro;

frame::FramePtr bars(int n) {
    std::vector<int64_t> times;
    std::vector<double> price, volume;
    const DateTime start = DateTime::from_fields(2024, 3, 4);
    for (int i = 0; i < n; ++i) {
        times.push_back(start.micros() + int64_t(i) * 60'000'000LL);
        price.push_back(2000 + std::sin(i * 0.05) * 20);
        volume.push_back(10 + i % 7);
    }
    std::vector<frame::Column> columns{frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds)};
    for (const char* name : {"open", "high", "low", "close", "ask_open", "ask_high", "ask_low", "ask_close"})
        columns.push_back(frame::Column::from_float64(name, price));
    columns.push_back(frame::Column::from_float64("volume", volume));
    return frame::Frame::make(std::move(columns));
}

// B1: construction of a chart on 200 and on 3000 bars (the window is 200 candles either way).
void B1_Construction(benchmark::State& state) {
    const frame::FramePtr data = bars(int(state.range(0)));
    for (auto _ : state) {
        ChartWidget chart(data, DateTime::from_fields(2024, 3, 4));
        benchmark::DoNotOptimize(chart.plot_data());
    }
}
BENCHMARK(B1_Construction)->Arg(200)->Arg(3000)->Unit(benchmark::kMillisecond);

// B2: grid pixmaps painted over 1000 pan and zoom steps of the candle view (0 expected).
void B2_GridPaintsWhileNavigating(benchmark::State& state) {
    ChartWidget chart(bars(1000), DateTime::from_fields(2024, 3, 4));
    chart.resize(1200, 700);
    chart.show();
    QApplication::processEvents();
    plot::ViewBox* box = chart.candle_plot()->getViewBox();
    long paints = 0;
    for (auto _ : state) {
        const long before = detail::chart_counters().grid_paints;
        for (int i = 0; i < 1000; ++i) {
            const double shift = i % 50, span = 100 + (i % 20) * 10;
            box->setRange(plot::Range{shift, shift + span}, plot::Range{double(1980 - i % 7), double(2020 + i % 5)}, 0.0);
        }
        QApplication::processEvents();
        paints += detail::chart_counters().grid_paints - before;
    }
    state.counters["grid_paints_per_1000_steps"] = double(paints) / double(state.iterations());
}
BENCHMARK(B2_GridPaintsWhileNavigating)->Iterations(5)->Unit(benchmark::kMillisecond);

// B3: time-axis date-list rebuilds per label request while the plotted frame stays (0 expected).
void B3_DatetimeRebuildsPerLabelRequest(benchmark::State& state) {
    ChartWidget chart(bars(1000), DateTime::from_fields(2024, 3, 4));
    chart.set_plot_data(chart.get_visible_data());
    chart.time_axis()->tickStrings({0, 27, 54}, 1, 27);  // binds the frame once
    const plot::Vec ticks{0, 27, 54, 81, 108, 135, 162, 189};
    long requests = 0;
    const long before = detail::chart_counters().datetime_rebuilds;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chart.time_axis()->tickStrings(ticks, 1, 27));
        ++requests;
    }
    state.counters["rebuilds_per_request"] =
        double(detail::chart_counters().datetime_rebuilds - before) / double(requests);
}
BENCHMARK(B3_DatetimeRebuildsPerLabelRequest)->Unit(benchmark::kMicrosecond);

// B4: scene items after construction and after two mode switches (equal expected).
void B4_SceneItemsAcrossModeSwitches(benchmark::State& state) {
    double after_construction = 0, after_switches = 0;
    for (auto _ : state) {
        ChartWidget chart(bars(500), DateTime::from_fields(2024, 3, 4));
        after_construction = double(chart.plot_widget()->plotScene()->items().size());
        chart.set_chart_mode("line");
        chart.set_chart_mode("candlestick");
        after_switches = double(chart.plot_widget()->plotScene()->items().size());
    }
    state.counters["items_after_construction"] = after_construction;
    state.counters["items_after_two_switches"] = after_switches;
}
BENCHMARK(B4_SceneItemsAcrossModeSwitches)->Iterations(5)->Unit(benchmark::kMillisecond);

// B5: bid and ask line updates with both tags shown; scene items made per 1000 updates at
// unchanged visibility (0 expected: lines and tags are moved and retexted, never remade).
void B5_BidAskLineUpdates(benchmark::State& state) {
    ChartWidget chart(bars(1000), DateTime::from_fields(2024, 3, 4));
    chart.resize(1200, 700);
    chart.show();
    QApplication::processEvents();
    chart.candle_plot()->getViewBox()->setRange(plot::Range{0, 200}, plot::Range{1970, 2030}, 0.0);
    chart.edit_cursor().last_close_price = 2000.0;
    chart.edit_cursor().current_ask_price = 2000.3;
    chart.update_close_price_line();
    QGraphicsScene* scene = chart.plot_widget()->plotScene();
    const qsizetype items_before = scene->items().size();
    long updates = 0;
    for (auto _ : state) {
        const double bid = 2000 + (updates % 200) * 0.01;
        chart.edit_cursor().last_close_price = bid;
        chart.edit_cursor().current_ask_price = bid + 0.3;
        chart.update_close_price_line();
        ++updates;
    }
    state.SetItemsProcessed(updates);
    state.counters["items_made_per_1000_updates"] =
        double(scene->items().size() - items_before) * 1000.0 / double(updates);
}
BENCHMARK(B5_BidAskLineUpdates)->Unit(benchmark::kMicrosecond);

// B6: one pan of the candle view with N entry lines whose hint tags are hidden; the tags placed
// per pan (0 expected: each line returns at its first test).
void B6_EntryLinesPerPan(benchmark::State& state) {
    const int n = int(state.range(0));
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    for (int i = 0; i < n; ++i) {
        PositionRecord pos;
        pos.type = QStringLiteral("buy");
        pos.open_price = 1980 + i * (40.0 / n);
        pos.lot_size = 0.01;
        engine.restore_position(pos);
    }
    ChartWidget chart(bars(1000), DateTime::from_fields(2024, 3, 4), "M1", &desk);
    chart.resize(1200, 700);
    chart.show();
    QApplication::processEvents();
    for (int i = 0; i < n; ++i) {
        auto* line = new EntryDragLine(i, &chart, *engine.positions()[size_t(i)].open_price, 0);
        chart.candle_plot()->addItem(line);
    }
    plot::ViewBox* box = chart.candle_plot()->getViewBox();
    const long before = detail::chart_counters().entry_tag_placements;
    long pans = 0;
    for (auto _ : state) {
        const double shift = double(pans % 100);
        box->setRange(plot::Range{shift, shift + 200}, plot::Range{1970, 2030}, 0.0);
        ++pans;
    }
    state.counters["tag_placements_per_pan"] =
        double(detail::chart_counters().entry_tag_placements - before) / double(pans);
}
BENCHMARK(B6_EntryLinesPerPan)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Mean seconds of one call of `f` over `calls` calls.
double seconds_per_call(const std::function<void()>& f, int calls) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
}

// A window of `n` bars whose last candle is the replay's forming one.
void prepare_window(ChartWidget& chart, int n) {
    chart.set_num_candles(n);
    chart.jump_to_latest_view(true);
}

// B7: full candle drawing (force_init) per candle at 200 and 3000 candles (ratio about 1).
void B7_FullDrawPerCandle(benchmark::State& state) {
    ChartWidget chart(bars(3000), DateTime::from_fields(2024, 3, 4));
    const frame::FramePtr small = chart.bars()->slice(0, 200), large = chart.bars();
    double per_small = 0, per_large = 0;
    for (auto _ : state) {
        per_small = seconds_per_call([&] { chart.draw_candlestick(small, true); }, 50) / 200;
        per_large = seconds_per_call([&] { chart.draw_candlestick(large, true); }, 5) / 3000;
    }
    state.counters["us_per_candle_200"] = per_small * 1e6;
    state.counters["us_per_candle_3000"] = per_large * 1e6;
    state.counters["ratio_3000_vs_200"] = per_large / per_small;
}
BENCHMARK(B7_FullDrawPerCandle)->Iterations(3)->Unit(benchmark::kMillisecond);

// B8: incremental update_last_candle against the full drawing at 3000 candles (well below 1),
// with the scene items created and the view ranges set per incremental update (0 each).
void B8_IncrementalAgainstFullDraw(benchmark::State& state) {
    ChartWidget chart(bars(3000), DateTime::from_fields(2024, 3, 4));
    prepare_window(chart, 3000);
    chart.set_last_adjust_time(1e300);  // no refit: the cost of the update itself
    // Two windows that differ in the last close, as two ticks of one forming candle do.
    const frame::FramePtr window = chart.plot_data();
    std::vector<double> closes(window->column("close").f64().begin(), window->column("close").f64().end());
    closes.back() += 0.5;
    const frame::FramePtr ticked = window->with_column(frame::Column::from_float64("close", closes));
    int tick = 0;
    const auto next = [&] { return (tick++ % 2) ? ticked : window; };
    const auto items = [&] { return chart.plot_widget()->plotScene()->items().size(); };
    long ranges = 0;
    QObject::connect(chart.candle_plot()->getViewBox(), &plot::ViewBox::sigRangeChanged, &chart, [&] { ++ranges; });
    double incremental = 0, full = 0, created = 0, ranges_set = 0;
    constexpr int UPDATES = 20;
    for (auto _ : state) {
        const auto items_before = items();
        ranges = 0;
        incremental = seconds_per_call([&] { chart.update_last_candle(next()); }, UPDATES);
        created = double(items() - items_before) / UPDATES;
        ranges_set = double(ranges) / UPDATES;
        full = seconds_per_call([&] { chart.draw_candlestick(next(), true); }, UPDATES);
    }
    state.counters["incremental_vs_full"] = incremental / full;
    state.counters["items_created_per_update"] = created;
    state.counters["ranges_set_per_update"] = ranges_set;
}
BENCHMARK(B8_IncrementalAgainstFullDraw)->Iterations(3)->Unit(benchmark::kMillisecond);

// A chart that counts its full redraws.
class CountingChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    int full_redraws = 0;
    void update_plot(bool full) override {
        if (full) ++full_redraws;
        ChartWidget::update_plot(full);
    }
};

// B9: light against full navigation refresh at 1000 candles.
void B9_LightAgainstFullNavigationRefresh(benchmark::State& state) {
    ChartWidget chart(bars(3000), DateTime::from_fields(2024, 3, 4));
    prepare_window(chart, 1000);
    double light = 0, full = 0;
    for (auto _ : state) {
        light = seconds_per_call([&] { chart._tv_light_refresh_visible_window(); }, 10);
        full = seconds_per_call([&] { chart._tv_refresh_visible_window(true); }, 10);
    }
    chart.tv_nav_full_timer()->stop();
    state.counters["light_vs_full"] = light / full;
}
BENCHMARK(B9_LightAgainstFullNavigationRefresh)->Iterations(3)->Unit(benchmark::kMillisecond);

// B10: full refreshes run after a burst of 10 light ones (1 expected).
void B10_FullRefreshesPerBurst(benchmark::State& state) {
    CountingChart chart(bars(2000), DateTime::from_fields(2024, 3, 4));
    prepare_window(chart, 500);
    long bursts = 0, fulls = 0;
    for (auto _ : state) {
        const int before = chart.full_redraws;
        for (int i = 0; i < 10; ++i) {
            chart.set_start_idx(1000 + i * 5);
            chart._tv_refresh_visible_window(false);
        }
        QElapsedTimer clock;
        clock.start();
        while (chart.tv_nav_full_timer()->isActive() && clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        fulls += chart.full_redraws - before;
        ++bursts;
    }
    state.counters["full_refreshes_per_burst"] = double(fulls) / double(bursts);
}
BENCHMARK(B10_FullRefreshesPerBurst)->Iterations(3)->Unit(benchmark::kMillisecond);

// B11: forming-candle overlay per tick at 3000 against 200 candles (about 1).
void B11_FormingCandlePerTick(benchmark::State& state) {
    const auto per_tick = [](int n) {
        ChartWidget chart(bars(3000), DateTime::from_fields(2024, 3, 4));
        prepare_window(chart, n);
        const frame::FramePtr window = chart.plot_data();
        const int64_t last = window->height() - 1;
        chart.edit_cursor().current_candle = ChartWidget::FormingCandle{
            .datetime = DateTime::from_micros(window->column("datetime").i64()[size_t(last)]),
            .open = 2000, .high = 2001, .low = 1999, .close = 2000.5};
        int tick = 0;
        return seconds_per_call(
            [&] {
                chart.edit_cursor().last_close_price = 2000 + 0.001 * (tick++ % 500);
                chart._update_live_replay_candle_graphics();
            },
            2000);
    };
    double small = 0, large = 0;
    for (auto _ : state) {
        small = per_tick(200);
        large = per_tick(3000);
    }
    state.counters["us_per_tick_200"] = small * 1e6;
    state.counters["us_per_tick_3000"] = large * 1e6;
    state.counters["ratio_3000_vs_200"] = large / small;
}
BENCHMARK(B11_FormingCandlePerTick)->Iterations(3)->Unit(benchmark::kMillisecond);

// C1: pointer moves through the motion hub (the scene's move signal, as the canvas sends it) in
// the forced crosshair mode over 3000 or 300 candles with 50 horizontal lines on the plot, and
// with 0 or 4 follower charts wired to the master. Items created and view fits must stay 0.
void C1_CrosshairMovesThroughTheHub(benchmark::State& state) {
    const int candles = int(state.range(0));
    const int followers = int(state.range(1));
    const frame::FramePtr data = bars(candles);
    ChartWidget chart(data, DateTime::from_fields(2024, 3, 4));
    chart.set_plot_data(data);
    chart.set_master(true);
    chart.resize(1200, 700);
    chart.show();
    QApplication::processEvents();
    plot::ViewBox* box = chart.candle_plot()->getViewBox();
    box->setRange(plot::Range{0, double(candles)}, plot::Range{1975, 2025}, 0.0);
    for (int i = 0; i < 50; ++i) chart.candle_plot()->addItem(new plot::InfiniteLine(1980 + i * 0.8, 0), true);
    std::vector<std::unique_ptr<ChartWidget>> others;
    for (int i = 0; i < followers; ++i) {
        const frame::FramePtr own = bars(candles / 5 + 1);
        auto follower = std::make_unique<ChartWidget>(own, DateTime::from_fields(2024, 3, 4), QStringLiteral("M5"));
        follower->set_plot_data(own);
        QObject::connect(&chart, &ChartWidget::crosshairTimeChanged, follower.get(),
                         &ChartWidget::on_crosshair_time_changed);
        others.push_back(std::move(follower));
    }
    chart.toggle_crosshair_force();
    QApplication::processEvents();
    const QRectF area = box->sceneBoundingRect();
    plot::GraphicsScene* scene = chart.plot_widget()->plotScene();
    const int items = scene->items().size();
    const long fits = plot::counters().boundsComputations;
    long moves = 0;
    for (auto _ : state) {
        const double fx = double(moves % 997) / 997.0, fy = double(moves % 331) / 331.0;
        emit scene->sigMouseMoved(QPointF(area.left() + fx * area.width(), area.top() + fy * area.height()));
        ++moves;
    }
    state.counters["moves_per_s"] = benchmark::Counter(double(moves), benchmark::Counter::kIsRate);
    state.counters["items_created"] = double(scene->items().size() - items);
    state.counters["view_fits"] = double(plot::counters().boundsComputations - fits);
}
BENCHMARK(C1_CrosshairMovesThroughTheHub)
    ->Args({3000, 0})
    ->Args({300, 0})
    ->Args({3000, 4})
    ->Unit(benchmark::kMicrosecond);

// C2: one follower call (binary search of the master's time, the line and both tags) on 1 k and
// 1 M bars; the ratio of the two times is about log(1M) / log(1k), not 1000.
void C2_FollowerOnBars(benchmark::State& state) {
    const frame::FramePtr data = bars(int(state.range(0)));
    ChartWidget chart(nullptr, DateTime::from_fields(2024, 3, 4));
    chart.set_plot_data(data);
    const std::span<const int64_t> times = data->column("datetime").i64();
    long calls = 0;
    for (auto _ : state) {
        const size_t row = size_t((calls * 7919) % int64_t(times.size()));
        chart.on_crosshair_time_changed(QVariant::fromValue(DateTime::from_micros(times[row] + 30'000'000)));
        ++calls;
    }
    state.counters["calls_per_s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(C2_FollowerOnBars)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// C3: session boxes per replay step on 100 k M5 bars, the window sliding by one bar each step
// (rows assigned per step: the new row, 1 expected), against C4, a forced rebuild of the same bars.
struct SessionBench {
    static constexpr int64_t WINDOW = 100'000;
    static constexpr int64_t STEPS = 2000;
    frame::FramePtr all = bars(int(WINDOW + STEPS + 1));
    ChartWidget chart{nullptr, DateTime::from_fields(2024, 3, 4), QStringLiteral("M5")};
    SessionBench() {
        chart.set_show_sessions(true);
        chart.candle_plot()->getViewBox()->setRange(plot::Range{0, double(WINDOW)}, plot::Range{1975, 2025}, 0.0);
    }
};

void C3_SessionStepIncremental(benchmark::State& state) {
    SessionBench b;
    b.chart.set_plot_data(b.all->slice(0, SessionBench::WINDOW));
    b.chart.update_session_lines();
    const long before = detail::chart_counters().session_rows_assigned;
    int64_t steps = 0;
    for (auto _ : state) {
        b.chart.set_plot_data(b.all->slice(++steps, SessionBench::WINDOW));
        b.chart.update_session_lines();
    }
    state.counters["rows_assigned_per_step"] =
        double(detail::chart_counters().session_rows_assigned - before) / double(steps);
    state.counters["boxes"] = double(b.chart.session_lines().size());
}
BENCHMARK(C3_SessionStepIncremental)->Iterations(SessionBench::STEPS)->Unit(benchmark::kMicrosecond);

void C4_SessionForcedRebuild(benchmark::State& state) {
    SessionBench b;
    b.chart.set_plot_data(b.all->slice(0, SessionBench::WINDOW));
    for (auto _ : state) b.chart.update_session_lines(true);
    state.counters["boxes"] = double(b.chart.session_lines().size());
}
BENCHMARK(C4_SessionForcedRebuild)->Unit(benchmark::kMillisecond);

// D1: entry lines with 100 open positions on 4 charts: items constructed per update when no
// entry price changed (0 expected), and updates per second.
void D1_EntryLineUpdates(benchmark::State& state) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    for (int i = 0; i < 100; ++i) {
        PositionRecord pos;
        pos.type = i % 2 ? QStringLiteral("sell") : QStringLiteral("buy");
        pos.open_price = 1990 + 0.25 * i;
        pos.lot_size = 0.01;
        pos.trade_id = QString::number(i);
        engine.restore_position(pos);
    }
    std::vector<std::unique_ptr<ChartWidget>> charts;
    for (int c = 0; c < 4; ++c) {
        charts.push_back(std::make_unique<ChartWidget>(bars(600), DateTime::from_fields(2024, 3, 4), "M1", &desk));
        charts.back()->update_position_hlines();
    }
    const auto scene_items = [&] {
        size_t n = 0;
        for (const auto& chart : charts) n += size_t(chart->candle_plot()->scene()->items().size());
        return n;
    };
    const size_t before = scene_items();
    int64_t updates = 0;
    for (auto _ : state) {
        for (const auto& chart : charts) chart->update_position_hlines();
        updates += 4;
    }
    state.counters["items_constructed_per_update"] = double(scene_items() - before) / double(updates);
    state.counters["updates_per_s"] = benchmark::Counter(double(updates), benchmark::Counter::kIsRate);
}
BENCHMARK(D1_EntryLineUpdates)->Unit(benchmark::kMillisecond);

// D2: times mapped per second by the overlay's bar search: 100 k trade times against 100 k bars.
void D2_TimeMapping(benchmark::State& state) {
    constexpr int N = 100'000;
    std::vector<int64_t> bar_times(N);
    std::vector<std::optional<DateTime>> times(N);
    const DateTime start = DateTime::from_fields(2024, 3, 4);
    for (int i = 0; i < N; ++i) {
        bar_times[size_t(i)] = start.micros() + int64_t(i) * 60'000'000LL;
        times[size_t(i)] = start.add_micros(int64_t((i * 7919LL) % N) * 60'000'000LL + 30'000'000LL);
    }
    int64_t mapped = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(detail::get_indices(bar_times, times));
        mapped += N;
    }
    state.counters["times_per_s"] = benchmark::Counter(double(mapped), benchmark::Counter::kIsRate);
}
BENCHMARK(D2_TimeMapping)->Unit(benchmark::kMillisecond);

// `trades` closed trades of five bars each, alternately bought and sold, with an SL and a TP, spread
// over bars 400 to 594 of a one-minute chart from `start`.
void add_closed_trades(TradingSystem& engine, DateTime start, int trades) {
    for (int i = 0; i < trades; ++i) {
        ClosedTradeRecord t;
        t.type = i % 2 ? QStringLiteral("sell") : QStringLiteral("buy");
        const int64_t row = 400 + i % 190;
        t.open_time = start.add_micros(row * 60'000'000LL);
        t.close_time = start.add_micros((row + 5) * 60'000'000LL);
        t.open_price = 2000;
        t.close_price = 2001;
        t.stop_loss = 1995;
        t.take_profit = 2010;
        engine.restore_trade(t);
    }
}

// D3: overlay items against the number of closed trades (each with an SL and a TP): the reusable
// items stay at most 8 whatever the count, and the zones are two polygons per trade.
void D3_OverlayItemsPerRefresh(benchmark::State& state) {
    const int trades = int(state.range(0));
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    const DateTime start = DateTime::from_fields(2024, 3, 4);
    // The replay stands at the last bar, so the whole window is drawn.
    ChartWidget chart(bars(600), start.add_micros(599 * 60'000'000LL), "M1", &desk);
    chart.resize(1200, 700);
    add_closed_trades(engine, start, trades);
    chart.refresh_overlays(false);
    for (auto _ : state) chart.refresh_overlays(false);
    const size_t reusable = chart.trade_lines_combined().size() + chart.marker_items().size() + chart.pos_items().size();
    state.counters["reusable_items"] = double(reusable);
    state.counters["polygons_per_refresh"] = double(chart.sl_tp_plotitems().size());
}
BENCHMARK(D3_OverlayItemsPerRefresh)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// D4: the overlay refresh as the trader sees it: the chart shown, each refresh followed by the
// repaint of its plot, at 10, 1000 and 10000 closed trades with an SL and a TP each.
void D4_OverlayRefreshWithRepaint(benchmark::State& state) {
    const int trades = int(state.range(0));
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    const DateTime start = DateTime::from_fields(2024, 3, 4);
    ChartWidget chart(bars(600), start.add_micros(599 * 60'000'000LL), "M1", &desk);
    chart.resize(1200, 700);
    chart.show();
    add_closed_trades(engine, start, trades);
    QApplication::processEvents();
    const auto repaint = [&chart] {
        for (QGraphicsView* view : chart.findChildren<QGraphicsView*>()) view->viewport()->repaint();
    };
    chart.refresh_overlays(false);
    repaint();
    for (auto _ : state) {
        chart.refresh_overlays(false);
        repaint();
    }
    state.counters["scene_items"] = double(chart.candle_plot()->scene() ? chart.candle_plot()->scene()->items().size() : 0);
}
BENCHMARK(D4_OverlayRefreshWithRepaint)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- navigation and timeline ----

// N1: pan steps handled per second at 3000 candles (each step moves the window by one bar and
// redraws it in full).
void N1_PanStepsAt3000Candles(benchmark::State& state) {
    ChartWidget chart(bars(9000), DateTime::from_fields(2024, 3, 4));
    chart.resize(1200, 700);
    chart.set_num_candles(3000);
    chart.set_start_idx(3000);
    auto* box = static_cast<CustomViewBox*>(chart.candle_plot()->getViewBox());
    const double bar_px = box->sceneBoundingRect().width() / 3000.0;
    const QPointF at = box->sceneBoundingRect().center();
    long long steps = 0;
    bool left = true;
    for (auto _ : state) {
        // Finishing events move at once, with no wait for the 22 ms spacing.
        const QPointF to = at + QPointF(left ? bar_px * 1.01 : -bar_px * 1.01, 0);
        plot::MouseDragEvent ev(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, to, at, at, true, true);
        ev.setReceiver(box);
        box->mouseDragEvent(&ev, std::nullopt);
        left = !left;
        ++steps;
    }
    state.counters["steps_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(N1_PanStepsAt3000Candles)->Unit(benchmark::kMillisecond);

// N2: wheel steps handled per second around 3000 candles (out to 3000 and back in).
void N2_WheelStepsAt3000Candles(benchmark::State& state) {
    ChartWidget chart(bars(9000), DateTime::from_fields(2024, 3, 4));
    chart.resize(1200, 700);
    chart.set_num_candles(2900);
    chart.set_start_idx(5000);
    long long steps = 0;
    bool out = true;
    for (auto _ : state) {
        QWheelEvent ev(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, out ? 120 : -120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart.plot_widget()->viewport(), &ev);
        out = !out;
        ++steps;
    }
    state.counters["steps_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(N2_WheelStepsAt3000Candles)->Unit(benchmark::kMillisecond);

class TimelineBenchHost : public NullChartHost {
public:
    DataProcessor processor;
    DataProcessor* data_processor() override { return &processor; }
};

// N3: a rewind and a forward jump of 1000 candles against 1 candle (one search, one resample,
// one full redraw either way: about 1).
void N3_JumpCostPerCandleCount(benchmark::State& state) {
    TimelineBenchHost host;
    const int n = 6 * 60 * 24 * 3;  // three days of ticks, one every 10 s
    std::vector<int64_t> ns;
    std::vector<double> bid, ask, vol;
    const DateTime start = DateTime::from_fields(2024, 3, 4);
    for (int i = 0; i < n; ++i) {
        ns.push_back((start.micros() + int64_t(i) * 10'000'000LL) * 1000);
        bid.push_back(2000 + std::sin(i * 0.001) * 20);
        ask.push_back(bid.back() + 0.3);
        vol.push_back(1);
    }
    host.processor.install_ticks(
        frame::Frame::make({frame::Column::from_datetime("datetime", ns, frame::TimeUnit::Nanoseconds),
                            frame::Column::from_float64("bid", bid), frame::Column::from_float64("ask", ask),
                            frame::Column::from_float64("volume", vol)}));
    const DateTime anchor = start + std::chrono::hours(60);
    ChartWidget chart(host.processor.resample_data("M1", anchor, true), anchor, "M1", nullptr, &host);
    chart.resize(1200, 700);
    chart.initialize_backtest(anchor);
    double one = 0, many = 0;
    for (auto _ : state) {
        one = seconds_per_call([&] { chart.rewind_candles(1), chart.forward_candles(1); }, 5);
        many = seconds_per_call([&] { chart.rewind_candles(1000), chart.forward_candles(1000); }, 5);
    }
    state.counters["jump1000_vs_jump1"] = many / one;
}
BENCHMARK(N3_JumpCostPerCandleCount)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

// ==== SL/TP and trailing-stop lines ====

// E1: update_sl_tp_lines with 50 positions (a stop and a target each) when nothing changed: items
// created and lines moved per call (0 expected), and calls per second.
void E1_SlTpLinesUnchanged(benchmark::State& state) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    for (int i = 0; i < 50; ++i) {
        PositionRecord pos;
        pos.type = i % 2 ? QStringLiteral("sell") : QStringLiteral("buy");
        pos.open_price = 2000;
        pos.lot_size = 0.01;
        pos.stop_loss = i % 2 ? 2010 + 0.1 * i : 1990 - 0.1 * i;
        pos.take_profit = i % 2 ? 1990 - 0.1 * i : 2010 + 0.1 * i;
        engine.restore_position(pos);
    }
    ChartWidget chart(bars(600), DateTime::from_fields(2024, 3, 4), "M1", &desk);
    chart.update_sl_tp_lines();
    const detail::ChartCounters before = detail::chart_counters();
    int64_t calls = 0;
    for (auto _ : state) {
        chart.update_sl_tp_lines();
        ++calls;
    }
    const detail::ChartCounters& after = detail::chart_counters();
    state.counters["items_made_per_call"] = double(after.level_items_made - before.level_items_made) / double(calls);
    state.counters["line_moves_per_call"] = double(after.level_line_moves - before.level_line_moves) / double(calls);
    state.counters["calls_per_s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(E1_SlTpLinesUnchanged)->Unit(benchmark::kMicrosecond);

// E2: drag steps of one stop-loss line whose level stays put (the pointer moves along the line):
// hover-card texts set per 1000 steps (1 expected) and steps per second.
void E2_DragStepsAlongOneLine(benchmark::State& state) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    PositionRecord pos;
    pos.type = QStringLiteral("buy");
    pos.open_price = 2000;
    pos.lot_size = 0.5;
    pos.stop_loss = 1995;
    pos.take_profit = 2010;
    engine.restore_position(pos);
    ChartWidget chart(bars(600), DateTime::from_fields(2024, 3, 4), "M1", &desk);
    chart.set_sl_tp_card_window_active([] { return true; });
    chart.resize(900, 600);
    chart.show();
    QApplication::processEvents();
    chart.update_sl_tp_lines();
    const long texts_before = detail::chart_counters().hover_card_texts;
    int64_t steps = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) chart.drag_sl_tp(0, QStringLiteral("sl"), 1995);
        steps += 1000;
    }
    chart.end_drag_sl_tp(0, QStringLiteral("sl"));
    state.counters["card_texts_per_1000_steps"] =
        double(detail::chart_counters().hover_card_texts - texts_before) * 1000 / double(steps);
    state.counters["steps_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(E2_DragStepsAlongOneLine)->Iterations(1)->Unit(benchmark::kMillisecond);
// ==== end of SL/TP and trailing-stop lines ====

TESSARO_WIDGETS_BENCHMARK_MAIN()
