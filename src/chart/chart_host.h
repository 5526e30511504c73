#pragma once
// What a chart reaches of the main window (the host), and the two managers a chart owns whose
// real classes live in areas built after the chart: the indicator list and the drawings. Each
// default does what happens when the main window or the manager lacks that member; tests pass
// fakes.

#include "platform/frame/frame.h"
#include "support/datetime.h"

#include <QObject>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;
class QGraphicsSceneMouseEvent;
class QTableWidget;

namespace tessaro {

namespace ini {
class IniFile;
}
namespace plot {
class GraphicsScene;
class PlotItem;
}  // namespace plot

class ChartWidget;
class CurrencyConverter;
class DataProcessor;
struct Theme;

// The chart's drawings. The drawing area derives the real manager from it.
class DrawingManager : public QObject {
    Q_OBJECT
public:
    // `plot` is the candle plot the drawings go on; status texts are reported through the chart's
    // `status_update`; the chart is the QObject parent.
    DrawingManager(plot::PlotItem* plot, ChartWidget* chart);
    ~DrawingManager() override;

    plot::PlotItem* plot_item() const { return _plot; }
    ChartWidget* chart() const { return _chart; }

    // Takes the scene's clicks and moves for the drawings.
    virtual void connect_mouse_events(plot::GraphicsScene* scene);
    // Re-fits the position tools to a new view (a timer restarted on every change).
    virtual void schedule_position_view_sync();
    // Re-places every drawing for the plotted window; nothing without drawings.
    virtual void update_objects(const frame::FramePtr& plot_data) { (void)plot_data; }
    // Refreshes the progress of the position tools; whether anything changed.
    virtual bool update_position_progress() { return false; }

    // ---- used by the chart's mouse navigation and reset ----
    // The armed tool ("line", "rectangle", ...); none: no tool armed.
    std::optional<QString> drawing_mode;
    // A drawing is being dragged.
    bool is_dragging = false;
    // Removes every drawing and ends any drawing or editing in progress.
    virtual void clear_all() {}
    // A left press on the plot that starts the armed tool's drawing.
    virtual void on_button_press(QGraphicsSceneMouseEvent* event) { (void)event; }
    // A left release on the layout widget (its own coordinates): finishes a drawing being made.
    virtual void _handle_mouse_release(QPointF pos) { (void)pos; }
    // A new drawing of `type` through `points` (view coordinates).
    virtual void add_object(const QString& type, const std::vector<QPointF>& points, const QString& color,
                            const QString& content) {
        (void)type, (void)points, (void)color, (void)content;
    }

private:
    plot::PlotItem* _plot;
    ChartWidget* _chart;
};

// The record a new note starts from in its properties dialog.
struct NoteDraft {
    QString type = QStringLiteral("note");
    QString content;
    QString color = QStringLiteral("blue");
};

// The properties dialog of a drawing as the chart uses it (the drawing area builds the real one).
class ObjectPropertiesDialog {
public:
    virtual ~ObjectPropertiesDialog() = default;
    // Runs the dialog modally; whether it ended accepted.
    virtual bool exec_accepted() = 0;
    // The plain text of its content field and the colour chosen.
    virtual QString content_text() const = 0;
    virtual QString selected_color() const = 0;
};

// The chart's indicator list; it draws nothing when made.
class IndicatorManager {
public:
    explicit IndicatorManager(ChartWidget* chart) : chart(chart) {}
    virtual ~IndicatorManager() = default;

    ChartWidget* chart;
    // Panel plots below the candles; none until an indicator asks for one.
    plot::PlotItem* rsi_plot = nullptr;
    plot::PlotItem* macd_plot = nullptr;
    plot::PlotItem* stochastic_plot = nullptr;
    plot::PlotItem* atr_plot = nullptr;
    plot::PlotItem* cci_plot = nullptr;
    plot::PlotItem* adx_plot = nullptr;
    int indicator_id_counter = 0;
    // ---- indicator panels: Williams %R and OBV ----
    plot::PlotItem* williams_r_plot = nullptr;
    plot::PlotItem* obv_plot = nullptr;

    // Recomputes and redraws every indicator for the chart's window; nothing without indicators.
    virtual void redraw_all() {}
};

// The main window as a chart sees it.
class ChartHost {
public:
    virtual ~ChartHost() = default;

    // The shared settings object of settings.ini; none: every display setting takes its fallback.
    virtual ini::IniFile* config() { return nullptr; }
    // The theme applied to the application (an entry of THEMES); none before the first.
    virtual const Theme* theme() { return nullptr; }
    // The main window's charts, the master first.
    virtual std::vector<ChartWidget*> charts() { return {}; }
    // The data processor whose tick window the chart's bars come from.
    virtual DataProcessor* data_processor() { return nullptr; }
    // Level training and the fund challenge: the risk cap of a stop-loss drag reads them, both
    // hide the time axis, and in the challenge the crosshair shows no bar times.
    virtual bool level_based_training() { return false; }
    virtual bool fund_challenge_enabled() { return false; }
    // The display-currency converter; none: the trading engine's.
    virtual CurrencyConverter* converter() { return nullptr; }

    // ---- the replay clock and the window state a chart reads ----
    // The master's replay time, which the other charts follow (none before it runs), and its
    // speed step (1 to 30; 1 at start).
    virtual std::optional<DateTime> master_time() { return std::nullopt; }
    virtual void set_master_time(std::optional<DateTime> time) { (void)time; }
    virtual int master_speed() { return 1; }
    virtual void set_master_speed(int level) { (void)level; }
    // Brings the charts after the master to its replay step (see sync_followers).
    virtual void sync_backtest() {}
    // The drawing a left click starts while N, L or R is held: "note", "line" or "rectangle".
    virtual std::optional<QString> drawing_key() { return std::nullopt; }
    virtual void set_drawing_key(const std::optional<QString>&) {}
    virtual bool skip_ui_update() { return false; }
    virtual bool is_closing() { return false; }
    virtual void update_positions_table() {}
    virtual void update_equity_label() {}
    // The end-of-data handler of a locked level-training replay.
    virtual void _handle_training_replay_end() {}
    // The themed message popup above the main window; returns at once.
    virtual void show_popup(const QString& message, const QString& title = QStringLiteral("Thông báo")) {
        (void)message;
        (void)title;
    }
    // A replay start ends the start-up fallback and the session restore.
    virtual void end_startup_fallback() {}
    // The pause after a level-rule breach: whether it runs, the candles counted and required;
    // without one nothing is counted.
    virtual bool in_pause_window() { return false; }
    virtual void set_in_pause_window(bool on) { (void)on; }
    virtual long long pause_candle_counter() { return 0; }
    virtual void set_pause_candle_counter(long long count) { (void)count; }
    virtual long long pause_required_candles() { return 0; }
    virtual void set_current_streak(int streak) { (void)streak; }
    // ---- chart navigation members ----
    // Arms a drawing tool by name; none (or "None") disarms.
    virtual void set_drawing_mode(std::optional<QString> mode) { (void)mode; }
    // The replay start point is being picked on `replay_cut_chart()`.
    virtual bool replay_point_mode() { return false; }
    virtual ChartWidget* replay_cut_chart() { return nullptr; }
    // The main window's widget: the skip-mode popup is centred on its screen; none: the chart's.
    virtual QWidget* main_widget() { return nullptr; }

    // ---- trades on the chart ----
    virtual void update_history_table() {}
    // The positions table's cached unrealised result and the quote it was computed at, dropped
    // so that the next table refresh recomputes.
    virtual void clear_last_unrealized() {}
    virtual void clear_last_bid_ask() {}
    // The lot as the trading panel writes it; none: the chart writes 2 or 3 decimals.
    virtual std::optional<QString> format_lot_size(double lot) {
        (void)lot;
        return std::nullopt;
    }

    // ---- SL/TP lines: the replay slow-down while a line is held ----
    // Shows `value` on the speed label; none: the speed slider's value (1 without a slider).
    virtual void _update_speed_value_label(std::optional<int> value = std::nullopt) { (void)value; }
    // The master's speed from before the slow-down of a held line; none while none is in force.
    // Kept here, with the main window, so one slow-down covers every chart.
    std::optional<int> _sl_tp_drag_original_speed;
    // ---- end of SL/TP lines ----
    // ---- pending orders ----
    // The positions table, emptied after a trigger pass that filled or replaced an order;
    // none: nothing to empty.
    virtual QTableWidget* positions_table() { return nullptr; }
    // The lot step and lot decimals of the trading panel (0.001 and 3 with mini lots).
    virtual std::pair<double, int> lot_step_spec() { return {0.01, 2}; }
    // ---- end of pending orders ----
    // ---- indicators ----
    // Whether an upper-case indicator name is a key of the plug-in registry.
    virtual bool has_external_indicator(const QString& name) {
        (void)name;
        return false;
    }
    // Rebuilds the plug-in rows of the indicator selector.
    virtual void _refresh_external_slot_ui() {}

    // ---- drawings ----
    // Marks the workspace as changed (a drawing was hidden, locked, renamed or removed).
    virtual void mark_workspace_dirty() {}
    // ---- end of drawings ----

    // The managers of a new chart; the defaults draw nothing.
    virtual std::unique_ptr<IndicatorManager> make_indicator_manager(ChartWidget* chart);
    // Parented to the chart.
    virtual DrawingManager* make_drawing_manager(plot::PlotItem* plot, ChartWidget* chart);
};

}  // namespace tessaro
