/*
 * Doubles for driving a real chart through its redraw while recording what it asks of the objects
 * around it. The host's factory methods give the chart counting managers and keep raw pointers to
 * them, so a test reads the counters through the host after acting on the chart. The chart
 * subclass tallies calls by name: some overrides only count, others count and then run the real
 * member, so the actual drawing path is still exercised. The frame builders supply bars whose
 * prices are known exactly, which lets a test work out the expected result by hand.
 */
#pragma once
// A chart that counts what the redraw asks of its neighbours, sees the failures the refresh
// swallows, and can be given a fixed plot area; frames of chosen prices.

#include "chart_fixtures.h"

#include "chart/chart_widget_p.h"
#include "platform/base/error.h"
#include "platform/frame/combine.h"
#include "platform/plot/view_box.h"

#include <QGraphicsScene>

#include <map>
#include <string>

namespace tessaro::test {

// The counter rises before the throw, so a failing redraw is still counted; the exception then
// travels to whatever called redraw_all().
class CountingIndicators : public IndicatorManager {
public:
    using IndicatorManager::IndicatorManager;
    int redraws = 0;
    bool fail = false;
    void redraw_all() override {
        ++redraws;
        if (fail) throw Error("indicator failed");
    }
};

// None of these overrides calls the base class, so the requests are counted but the base class's
// work for them is not done.
class CountingDrawings : public DrawingManager {
public:
    using DrawingManager::DrawingManager;
    int updates = 0, progress = 0, view_syncs = 0;
    void update_objects(const frame::FramePtr&) override { ++updates; }
    bool update_position_progress() override {
        ++progress;
        return false;
    }
    void schedule_position_view_sync() override { ++view_syncs; }
};

// A main window with counting managers and the two training switches.
class CountingHost : public ChartTestHost {
public:
    bool challenge = false, level_training = false;
    // Non-owning, and null until the factory method has run. The chart's side receives the
    // unique_ptr, so this pointer must not be used once that manager is destroyed, and a second
    // call to the factory redirects it to the newer manager.
    CountingIndicators* indicators = nullptr;
    CountingDrawings* drawings = nullptr;
    bool fund_challenge_enabled() override { return challenge; }
    bool level_based_training() override { return level_training; }
    std::unique_ptr<IndicatorManager> make_indicator_manager(ChartWidget* chart) override {
        auto manager = std::make_unique<CountingIndicators>(chart);
        indicators = manager.get();
        return manager;
    }
    DrawingManager* make_drawing_manager(plot::PlotItem* plot, ChartWidget* chart) override {
        drawings = new CountingDrawings(plot, chart);
        return drawings;
    }
};

// While the ChartWidget constructor runs, virtual calls do not reach these overrides, so the
// tallies start with the first call after construction.
class CountingChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    using ChartWidget::_clear_candles_initialized;
    using Calls = std::map<std::string, int>;
    Calls calls;
    std::vector<std::pair<QString, QString>> errors;
    std::optional<QRect> fixed_bounds;
    // Makes the history loader add these rows in front of `data` (shifting the indices).
    frame::FramePtr history;
    std::optional<long long> requested_history;

    // Looks the name up without inserting it, so a member that was never called reads as 0. Full
    // and partial calls have separate keys: update_plot(true) raises "update_plot(full)" and
    // leaves "update_plot" alone.
    int count(const char* name) const {
        const auto it = calls.find(name);
        return it == calls.end() ? 0 : it->second;
    }
    void _on_refresh_error(const QString& scope, const std::exception& error) override {
        errors.emplace_back(scope, QString::fromUtf8(error.what()));
    }
    void update_close_price_line() override { ++calls["update_close_price_line"]; }
    void update_session_lines(bool) override { ++calls["update_session_lines"]; }
    void refresh_overlays(bool full) override { ++calls[full ? "refresh_overlays(full)" : "refresh_overlays"]; }
    bool _prime_incremental_replay_state(std::optional<DateTime>) override {
        ++calls["_prime_incremental_replay_state"];
        return false;
    }
    // Both indices move by the number of rows added, so they keep pointing at the same bars: with
    // 5 history rows, a start index of 10 becomes 15 and a replay bar of 12 becomes 17. The
    // request is recorded even when no history is set and 0 is returned. The history stays set
    // afterwards, so a further call prepends it again.
    long long _prepend_history_bars(std::optional<long long> requested) override {
        ++calls["_prepend_history_bars"];
        requested_history = requested;
        if (!history) return 0;
        const long long added = history->height();
        set_bars(frame::concat_vertical({history, bars()}));
        if (backtest_idx()) set_replay_bar(*backtest_idx() + added);
        set_start_idx(start_idx() + added);
        return added;
    }
    std::optional<QRect> _tv_plot_bounds() const override {
        return fixed_bounds ? fixed_bounds : ChartWidget::_tv_plot_bounds();
    }
    // Counted before the real redraw runs, so the call is on record even if that redraw throws.
    void update_plot(bool full) override {
        ++calls[full ? "update_plot(full)" : "update_plot"];
        ChartWidget::update_plot(full);
    }
    void draw_candlestick(const frame::FramePtr& frame, bool force_init) override {
        ++calls["draw_candlestick"];
        ChartWidget::draw_candlestick(frame, force_init);
    }
    void _tv_refresh_visible_window(bool full) override {
        ++calls[full ? "_tv_refresh_visible_window(full)" : "_tv_refresh_visible_window"];
        ChartWidget::_tv_refresh_visible_window(full);
    }
    plot::ViewBox* box() const { return candle_plot()->getViewBox(); }
};

// Bars with the given prices (one a minute from 4 March 2024), volumes 1, 2, 3 ...; without
// `volume` when `with_volume` is false.
struct Prices {
    double open, high, low, close;
};
// The ask columns reuse the bid prices, so the spread is zero. Row 2, for example, is stamped two
// minutes after bar_start() and has volume 3.
inline frame::FramePtr price_bars(const std::vector<Prices>& rows, bool with_volume = true) {
    std::vector<int64_t> times;
    std::vector<double> o, h, l, c, v;
    for (size_t i = 0; i < rows.size(); ++i) {
        times.push_back(bar_start().micros() + int64_t(i) * 60'000'000LL);
        o.push_back(rows[i].open);
        h.push_back(rows[i].high);
        l.push_back(rows[i].low);
        c.push_back(rows[i].close);
        v.push_back(double(i + 1));
    }
    std::vector<frame::Column> columns{
        frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds),
        frame::Column::from_float64("open", o), frame::Column::from_float64("high", h),
        frame::Column::from_float64("low", l),  frame::Column::from_float64("close", c),
        frame::Column::from_float64("ask_open", o), frame::Column::from_float64("ask_high", h),
        frame::Column::from_float64("ask_low", l),  frame::Column::from_float64("ask_close", c)};
    if (with_volume) columns.push_back(frame::Column::from_float64("volume", v));
    return frame::Frame::make(std::move(columns));
}

// Bars whose lows are all `low` and highs all `high`.
inline frame::FramePtr band_bars(int n, double low, double high) {
    // Open and close both sit at the midpoint, so the bodies are flat: low 90 and high 110 give
    // 100 for both. `n` must not be negative, as the cast would turn it into a huge size.
    std::vector<Prices> rows(size_t(n), Prices{(low + high) / 2, high, low, (low + high) / 2});
    return price_bars(rows);
}

// Counts everything in the scene, not just candles, so it is most useful as a difference between
// two moments.
inline int scene_items(const ChartWidget& chart) { return int(chart.plot_widget()->plotScene()->items().size()); }

}  // namespace tessaro::test
