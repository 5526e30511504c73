#pragma once
// The indicators of one chart: their records, the panels below the price plot, the on-chart
// labels, adding a built-in indicator and the redraw of every indicator for the chart's window.
// The chart owns it and reaches it through its `indicator_manager`; it reaches the chart's
// plots, bars and main window through `chart` at the moment of each operation.

#include "chart/chart_host.h"
#include "indicators/calc_series.h"
#include "indicators/calculations.h"
#include "indicators/ordered_config.h"
#include "indicators/ui/indicator_item.h"
#include "platform/plot/types.h"

#include <QGraphicsProxyWidget>

#include <exception>
#include <functional>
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

    // ---- the list side: removal, editing, the saved list and its restore ----
    // Opens the settings dialog of one indicator and, when confirmed, replaces it by the new
    // configuration; an unknown id does nothing.
    virtual void edit_indicator(const QString& indicator_id);
    // By id (plain equality; it wins over a name even when it matches nothing), else by upper-cased
    // name (every record of it); both empty: nothing.
    virtual void remove_indicator(const std::optional<QString>& indicator_id, const std::optional<QString>& name = {});
    // The saved form of every record and of the plug-in records whose first values are on their
    // way, then the deferred plug-in entries; fails with tessaro::Error naming a missing key, and
    // then gives no list at all.
    std::vector<OrderedConfig> get_serializable_configs() const;
    // Adds every saved entry in order (built-in entries are changed in place: colour texts become
    // colours, a missing id a new one). A plug-in entry that adds nothing is kept in
    // `deferred_external_configs`. Fails with tessaro::Error on an entry without a text name.
    void load_and_add_indicators(std::vector<OrderedConfig>& configs);
    // The configuration the settings dialog is filled from; fails with tessaro::Error for a
    // record without a name.
    OrderedConfig _extract_current_config(const IndicatorItem& item) const;
    // Saved plug-in entries whose plug-in added nothing at restore, kept and written back when
    // the indicator list is saved.
    std::vector<OrderedConfig> deferred_external_configs;
    // Places the labels of every panel again from the first place, in record order.
    void _restack_panel_labels();

    // ---- creation ----
    // A plug-in indicator whose add was under way is refused: its first values failed (the add's
    // popup has told it).
    using AddRefused = std::function<void(const QString& failure)>;
    // Adds one indicator; false when nothing was added (unknown name, no price plot or bars,
    // or a fault while building it). A plug-in indicator joins the chart with its first values,
    // which may come after the call: true then says the add is under way, and `refused` hears
    // if it fails later.
    bool add_indicator(const IndicatorConfig& config, AddRefused refused = {});

    // ---- redraw ----
    void redraw_all() override;
    // The labels' gear and bin and the level lines' words in their shades on the chart's ground,
    // and the built-in indicators' lines drawn again in the colours they keep (see _drawn).
    void apply_chart_theme() override;
    // `kept`, a colour of record `r`, as the chart draws it on its ground now: a colour the
    // indicator comes with in its nearest shade that stands out there as a line, a colour the
    // trader picked as picked. The record keeps the colour itself, so that a later ground (a
    // theme switch, a restart in another theme) draws it in that ground's shade.
    QColor _drawn(const IndicatorItem& r, const QColor& kept) const;
    // The lowest and highest finite value the overlay curves now show; none without any.
    std::optional<std::pair<double, double>> overlay_y_range() const;

    // The named series of custom strategies and the Bollinger bands (see calc_series.h).
    virtual SeriesResult _calc_series(const QString& name, const QVariantList& params,
                                      const frame::FramePtr& data = nullptr);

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
    // The stateful overlays: the Supertrend extends its stored rows, Bollinger fits the window's
    // bands, Ichimoku rebuilds its cloud, the volume profile reuses its bars, pivots move lines.
    virtual void _redraw_supertrend(IndicatorItem& item, const RedrawWindow& w);
    virtual void _redraw_bollinger(IndicatorItem& item, const RedrawWindow& w);
    virtual void _redraw_ichimoku(IndicatorItem& item, const RedrawWindow& w);
    virtual void _redraw_volume_profile(IndicatorItem& item, const frame::FramePtr& visible_df);
    virtual void _redraw_pivot(IndicatorItem& item, const frame::FramePtr& full_df);

    // ---- plug-in side, which the plug-in indicators fill ----
    virtual bool _add_external(IndicatorConfig config, AddRefused refused) {
        (void)config, (void)refused;
        return false;
    }
    virtual void _redraw_external(IndicatorItem& item) { (void)item; }
    // Takes a plug-in record's drawn objects off their plots.
    virtual void _remove_external_render_objects(IndicatorItem& item) { (void)item; }
    // The plug-in edit: the settings dialog with the plug-in's parameter form, filled from the
    // record's params; a confirmed edit is removed and added again.
    virtual void _edit_external(const ItemPtr& item);
    // Removes an edited indicator and adds its new settings; when they cannot be added the old
    // ones come back, with a popup. True when the new settings were added.
    bool _replace_indicator(const QString& indicator_id, const IndicatorConfig& new_config,
                            const IndicatorConfig& old_config);
    virtual void _set_external_error(IndicatorItem& item, const std::exception& error) { (void)item, (void)error; }

protected:
    // Plug-in records built and waiting for their first values before they join `items` (saved
    // all the same: the trader added them).
    virtual std::vector<const IndicatorItem*> _records_awaiting_first_values() const { return {}; }
    // The panel of a built-in panel kind, made in its row on first use.
    plot::PlotItem* create_panel(const QString& name);
    plot::PlotItem** panel_slot(const QString& name);

private:
    void _build(IndicatorItem& record, const RedrawWindow& w);
    // A built-in record's curves and its label's dot in their colours as drawn now (the level
    // lines, histogram bars, cloud and profile take theirs on each redraw).
    void _repaint_lines(IndicatorItem& record);
    // One built-in record's redraw for the window; fails as its type's redraw does.
    void _redraw_built_in(IndicatorItem& record, const RedrawWindow& w);
    void _report_failure(const IndicatorItem& item, const QString& message);
    // Record id and message pairs already written to standard error.
    std::set<std::pair<QString, QString>> _reported;
};

}  // namespace tessaro::indicators
