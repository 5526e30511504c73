#pragma once
// The indicators of one chart: their records, the panels below the price plot, the on-chart
// labels, adding a built-in indicator and the redraw of every indicator for the chart's window.
// The chart owns it and reaches it through its `indicator_manager`; it reaches the chart's
// plots, bars and main window through `chart` at the moment of each operation.

#include "chart/chart_host.h"
#include "indicators/calc_series.h"
#include "indicators/calculations.h"
#include "indicators/ui/indicator_item.h"
#include "platform/plot/types.h"

#include <QGraphicsProxyWidget>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;

namespace tessaro::indicators {

// An indicator's label: colour dot, text, settings and remove buttons, shown in the plots'
// scene. The plug-in side changes its text and dot through the two references.
class IndicatorLabel : public QGraphicsProxyWidget {
public:
    QLabel* _label_widget = nullptr;
    QFrame* _color_dot = nullptr;
    QPushButton* settings_button = nullptr;
    QPushButton* remove_button = nullptr;
};

// The terms every redraw of one pass shares: the full frame, the window start and length, the
// window positions, and for each visible bar the row of the full frame it shows.
struct RedrawWindow {
    frame::FramePtr full_df;
    frame::FramePtr visible_df;
    long long start_idx = 0;
    long long visible_len = 0;
    plot::Vec x_visible;
    // Row of `full_df` drawn at x = k, matched by bar time (-1: the full frame has no such bar).
    std::vector<int64_t> rows;
};

class IndicatorManager : public tessaro::IndicatorManager, public IndicatorCalculations {
public:
    explicit IndicatorManager(ChartWidget* chart);

    using ItemPtr = std::shared_ptr<IndicatorItem>;
    std::vector<ItemPtr> items;
    // Labels placed per panel view box.
    std::map<const QGraphicsItem*, int> panel_label_offsets;

    // ---- labels ----
    IndicatorLabel* _create_label(const QString& text, const std::optional<QColor>& color, QGraphicsItem* parent_item,
                                  bool is_panel, const QString& indicator_id);
    void _update_overlay_label_positions();

    // ---- the list side, which later work fills ----
    virtual void edit_indicator(const QString& indicator_id) { (void)indicator_id; }
    virtual void remove_indicator(const std::optional<QString>& indicator_id, const std::optional<QString>& name = {}) {
        (void)indicator_id;
        (void)name;
    }

    // ---- creation ----
    // Adds one indicator; false when nothing was added (unknown name, no price plot or bars,
    // or a fault while building it).
    bool add_indicator(const IndicatorConfig& config);

    // ---- redraw ----
    void redraw_all() override;
    // The lowest and highest finite value the overlay curves now show; none without any.
    std::optional<std::pair<double, double>> overlay_y_range() const;

    // The named series of custom strategies and the Bollinger bands (see calc_series.h).
    SeriesResult _calc_series(const QString& name, const QVariantList& params, const frame::FramePtr& data = nullptr);

    // The window terms of the chart now; none when the chart has no bars or an empty window.
    std::optional<RedrawWindow> _redraw_window() const;

    void _redraw_ma(IndicatorItem& item, const RedrawWindow& w);
    void _redraw_vwap(IndicatorItem& item, const RedrawWindow& w);
    void _redraw_obv(IndicatorItem& item, const RedrawWindow& w);
    void _redraw_oscillator(IndicatorItem& item, const RedrawWindow& w);
    void _redraw_rsi(IndicatorItem& item, const RedrawWindow& w);
    void _redraw_macd(IndicatorItem& item, const RedrawWindow& w);
    void _redraw_stochastic(IndicatorItem& item, const RedrawWindow& w);
    void _redraw_williams_r(IndicatorItem& item, const RedrawWindow& w);
    // Redraws of the multi-part overlays and of plug-in records, which later work fills; the
    // drawing made at creation stays until then.
    virtual void _redraw_supertrend(IndicatorItem& item, const RedrawWindow& w) { (void)item, (void)w; }
    virtual void _redraw_bollinger(IndicatorItem& item, const RedrawWindow& w) { (void)item, (void)w; }
    virtual void _redraw_ichimoku(IndicatorItem& item, const RedrawWindow& w) { (void)item, (void)w; }
    virtual void _redraw_volume_profile(IndicatorItem& item, const frame::FramePtr& visible_df) {
        (void)item, (void)visible_df;
    }
    virtual void _redraw_pivot(IndicatorItem& item, const frame::FramePtr& full_df) { (void)item, (void)full_df; }

    // ---- plug-in side, which the plug-in indicators fill ----
    virtual bool _add_external(IndicatorConfig config) {
        (void)config;
        return false;
    }
    virtual void _redraw_external(IndicatorItem& item) { (void)item; }
    virtual void _set_external_error(IndicatorItem& item, const std::exception& error) { (void)item, (void)error; }
    // A plug-in output ("ID.output") over `bars`; none: the name is unknown.
    virtual SeriesResult _external_series(const QString& id, const QString& output, const frame::FramePtr& bars) {
        (void)id, (void)output, (void)bars;
        return std::nullopt;
    }

protected:
    // The panel of a built-in panel kind, made in its row on first use.
    plot::PlotItem* create_panel(const QString& name);
    plot::PlotItem** panel_slot(const QString& name);

private:
    void _build(IndicatorItem& record, const RedrawWindow& w);
    void _report_failure(const IndicatorItem& item, const QString& message);
    // Record id and message pairs already written to standard error.
    std::set<std::pair<QString, QString>> _reported;
};

}  // namespace tessaro::indicators
