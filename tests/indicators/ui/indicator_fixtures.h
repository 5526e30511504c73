/*
 * Builds a chart on synthetic minute bars whose host creates a recording manager in place of the
 * plain one, so a test can drive indicators and then read back which hooks were called. The
 * fixture hands its host to the chart, the host's factory supplies the manager, and the manager's
 * overrides log their arguments instead of drawing or opening anything. Flags on the manager
 * choose whether the plug-in hooks succeed, refuse or throw. Free helpers make the bars and pick
 * out plot items by type.
 */
#pragma once
// A chart with the real indicator manager, a main window whose plug-in registry the test fills,
// and a manager that records what the label buttons, the plug-in side and the redraws of later
// work are asked.

#include "chart/chart_host.h"
#include "chart/chart_widget.h"
#include "indicators/ui/indicator_manager.h"
#include "platform/base/error.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"

#include <cmath>
#include <set>
#include <vector>

namespace tessaro::indicators::test {

class RecordingManager : public IndicatorManager {
public:
    using IndicatorManager::IndicatorManager;
    // Redraws share `calls` in the order they happen, so a test can check sequence as well as
    // presence.
    std::vector<QString> edits, removes, calls;
    std::vector<IndicatorConfig> external_adds;
    std::vector<std::pair<QString, QString>> external_errors;
    bool external_result = true, external_throws = false, external_redraw_throws = false;

    void edit_indicator(const QString& id) override { edits.push_back(id); }
    // The id wins when both are given; with neither, an empty string is still recorded, so the
    // call can be counted.
    void remove_indicator(const std::optional<QString>& id, const std::optional<QString>& name) override {
        removes.push_back(id.value_or(name.value_or(QString())));
    }
    // A throwing add leaves no entry in `external_adds`, while a refused one (`external_result`
    // false) does.
    bool _add_external(IndicatorConfig config, AddRefused) override {
        if (external_throws) throw Error("plug-in failed");
        external_adds.push_back(config);
        return external_result;
    }
    // The call is logged before the throw, so a failed redraw still shows up in `calls`.
    void _redraw_external(IndicatorItem& item) override {
        calls.push_back("external:" + item.name);
        if (external_redraw_throws) throw Error("Thiếu output: line");
    }
    void _set_external_error(IndicatorItem& item, const std::exception& error) override {
        external_errors.emplace_back(item.name, QString::fromUtf8(error.what()));
    }
    void _redraw_supertrend(IndicatorItem& item, const RedrawWindow&) override {
        calls.push_back("supertrend:" + item.kind);
    }
    void _redraw_bollinger(IndicatorItem&, const RedrawWindow&) override { calls.push_back("bollinger"); }
    void _redraw_ichimoku(IndicatorItem&, const RedrawWindow&) override { calls.push_back("ichimoku"); }
    void _redraw_volume_profile(IndicatorItem&, const frame::FramePtr&) override { calls.push_back("volume_profile"); }
    void _redraw_pivot(IndicatorItem&, const frame::FramePtr&) override { calls.push_back("pivot"); }
};

class Host : public NullChartHost {
public:
    // Names that count as installed plug-ins; empty until the test fills it.
    std::set<QString> plugins;
    int slot_refreshes = 0;
    bool has_external_indicator(const QString& name) override { return plugins.count(name) > 0; }
    void _refresh_external_slot_ui() override { ++slot_refreshes; }
    std::unique_ptr<tessaro::IndicatorManager> make_indicator_manager(ChartWidget* chart) override {
        return std::make_unique<RecordingManager>(chart);
    }
};

inline constexpr int64_t MINUTE_US = 60'000'000LL;

// `n` one-minute bars from 4 March 2024, prices around `base` on a slow wave.
inline frame::FramePtr make_bars(int n, double base = 100.0, double swing = 5.0) {
    std::vector<int64_t> times;
    std::vector<double> high, low, close, volume;
    const int64_t start = DateTime::from_fields(2024, 3, 4).micros();
    for (int i = 0; i < n; ++i) {
        times.push_back(start + i * MINUTE_US);
        // The second term cycles through -0.4, 0 and 0.4, so closes jitter around the sine: with
        // the defaults bar 0 closes at 99.6 and bar 1 at about 100.75.
        const double c = base + swing * std::sin(i * 0.15) + ((i % 3) - 1) * 0.4;
        close.push_back(c);
        high.push_back(c + 0.6);
        low.push_back(c - 0.7);
        volume.push_back(10 + i % 7);
    }
    auto f = [](const char* name, const std::vector<double>& v) { return frame::Column::from_float64(name, v); };
    // Open repeats the close, and every bar spans 1.3 from low to high, so no range is zero.
    return frame::Frame::make({frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds),
                               f("open", close), f("high", high), f("low", low), f("close", close),
                               f("volume", volume)});
}

// The fixture's chart, which a test can leave without its candle plot.
class FixtureChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    using ChartWidget::set_candle_plot;
};

struct ChartFixture {
    // Must stay declared before `chart`, which receives its address on construction and is
    // destroyed first.
    Host host;
    FixtureChart chart;

    // The defaults show rows 100 to 179 of 200, leaving bars on both sides of the window.
    explicit ChartFixture(int bars = 200, long long start = 100, long long length = 80)
        : chart(make_bars(bars), DateTime::from_fields(2024, 3, 4), QStringLiteral("M1"), nullptr, &host) {
        set_window(start, length);
    }
    void set_window(long long start, long long length) {
        // The start index and the slice must describe the same rows, so both change together.
        chart.set_start_idx(start);
        chart.set_plot_data(chart.bars()->slice(start, length));
    }
    // The cast holds because `Host` creates the chart's manager as a `RecordingManager`.
    RecordingManager& manager() { return static_cast<RecordingManager&>(*chart.indicator_manager()); }
    // Needs at least one indicator added before.
    IndicatorItem& last() { return *manager().items.back(); }
    bool add(IndicatorConfig config) { return manager().add_indicator(config); }
};

// The items of a plot's view box of one type.
template <class T>
std::vector<T*> items_of(plot::PlotItem* plot) {
    std::vector<T*> out;
    // Looks at direct children only; the pointers stay owned by the scene side.
    for (QGraphicsItem* child : plot->getViewBox()->childGroup()->childItems())
        if (auto* item = dynamic_cast<T*>(child)) out.push_back(item);
    return out;
}

// An item that never set the key yields an invalid QVariant, which reads as false.
inline bool ignores_bounds(QGraphicsItem* item) { return item->data(plot::detail::IGNORE_BOUNDS_KEY).toBool(); }

}  // namespace tessaro::indicators::test
