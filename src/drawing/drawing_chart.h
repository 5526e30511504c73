#pragma once
// What a chart's drawing manager reaches of its chart: the plotted bars, the candle plot item,
// the main window's workspace mark and the replay clock. The chart's own form reads the
// ChartWidget; tests pass a fake with bars of their own.

#include "data/tick_arrays.h"
#include "platform/frame/frame.h"
#include "support/datetime.h"
#include "support/time_utils.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>

class QGraphicsView;
#include <utility>
#include <vector>

namespace tessaro {
class ChartWidget;
namespace plot {
class PlotItem;
}
}  // namespace tessaro

namespace tessaro::drawing {

class DrawingChart {
public:
    virtual ~DrawingChart() = default;

    // Whether the manager has a chart at all.
    virtual bool has_chart() const { return false; }
    // The candle window the chart plots (row i at x = i); null before the chart has been filled.
    virtual frame::FramePtr plot_data() const { return nullptr; }
    // The plot item every drawing item goes on; null without a chart.
    virtual plot::PlotItem* plot_item() const { return nullptr; }
    // Whether the chart has a main window; only then is the workspace mark set.
    virtual bool has_main_window() const { return false; }
    virtual void mark_workspace_dirty() {}
    // The time of the last tick the chart has processed; none before the replay starts.
    virtual std::optional<DateTime> replay_time() const { return std::nullopt; }
    // ---- the main window's drawing mode ----
    // Whether the chart is in the active chart window (the one the main window's modes act on).
    virtual bool is_active_chart() const { return false; }
    // Asks the main window to leave its drawing modes ("None").
    virtual void end_main_window_mode() {}
    // Whether the main window picks the replay start point on this very chart.
    virtual bool replay_point_picking_here() const { return false; }
    // The chart's graphics view, whose viewport carries the inline note editor; none without one.
    virtual QGraphicsView* graphics_view() const { return nullptr; }
    // The ground the chart draws its drawings on: the built-in colours take a shade that reads
    // there. White for a chart without a theme.
    virtual QColor chart_ground() const { return QColor(Qt::white); }
    // What stands over the plot, in scene coordinates: the chart's OHLC line and the window's
    // floating controls. The position tools' tags keep clear of them.
    virtual std::vector<QRectF> plot_covers() const { return {}; }
    // ---- end of the main window's drawing mode ----
    // ---- what the position tools read of the replay ----
    // The time of the latest replayed tick as the replay stored it; absent before the replay.
    virtual TimeValue last_reference_time() const { return {}; }
    // The replay time; none before the replay starts.
    virtual std::optional<DateTime> current_time() const { return std::nullopt; }
    // The latest replayed bid; none before the replay starts.
    virtual std::optional<double> last_close_price() const { return std::nullopt; }
    // The chart's timeframe code as given ("M5", "H1", ...); empty without one.
    virtual QString timeframe() const { return {}; }
    // All bars of the chart's timeframe; null without them.
    virtual frame::FramePtr data() const { return nullptr; }
    // The replay's tick frame (the data processor's filtered data); null without one.
    virtual frame::FramePtr tick_frame() const { return nullptr; }
    // The chart's tick-array cache for `ticks`, the very cache the replay engine reads: kept
    // while `ticks` is the cached frame, else rebuilt once, source and arrays together. Null
    // when the arrays cannot be built.
    virtual TickArraysPtr tick_arrays(const frame::FramePtr& ticks) {
        (void)ticks;
        return nullptr;
    }
    // ---- end of what the position tools read of the replay ----
};

// The chart's own form: everything read from the ChartWidget at the moment of the call.
class ChartWidgetDrawingChart final : public DrawingChart {
public:
    ChartWidgetDrawingChart(ChartWidget* chart, plot::PlotItem* plot) : _chart(chart), _plot(plot) {}

    bool has_chart() const override { return _chart != nullptr; }
    frame::FramePtr plot_data() const override;
    plot::PlotItem* plot_item() const override { return _plot; }
    bool has_main_window() const override;
    void mark_workspace_dirty() override;
    std::optional<DateTime> replay_time() const override;
    bool is_active_chart() const override;
    void end_main_window_mode() override;
    bool replay_point_picking_here() const override;
    QGraphicsView* graphics_view() const override;
    QColor chart_ground() const override;
    std::vector<QRectF> plot_covers() const override;
    // ---- what the position tools read of the replay ----
    TimeValue last_reference_time() const override;
    std::optional<DateTime> current_time() const override;
    std::optional<double> last_close_price() const override;
    QString timeframe() const override;
    frame::FramePtr data() const override;
    frame::FramePtr tick_frame() const override;
    TickArraysPtr tick_arrays(const frame::FramePtr& ticks) override;
    // ---- end of what the position tools read of the replay ----

private:
    ChartWidget* _chart;
    plot::PlotItem* _plot;
};

// Fixed bars on a plot of their own, for tools and benchmarks that draw without a ChartWidget.
class FixedBarsDrawingChart final : public DrawingChart {
public:
    FixedBarsDrawingChart(frame::FramePtr bars, plot::PlotItem* plot) : _bars(std::move(bars)), _plot(plot) {}
    // `count` candles an hour apart from `start`.
    static frame::FramePtr hourly_bars(DateTime start, int count);

    bool has_chart() const override { return true; }
    frame::FramePtr plot_data() const override { return _bars; }
    plot::PlotItem* plot_item() const override { return _plot; }

private:
    frame::FramePtr _bars;
    plot::PlotItem* _plot;
};

}  // namespace tessaro::drawing
