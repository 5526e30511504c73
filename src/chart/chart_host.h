#pragma once
// What a chart reaches of the main window (the host), and the two managers a chart owns whose
// real classes live in areas built after the chart: the indicator list and the drawings. A
// manager's defaults are those of a chart without indicators or drawings; the host has no
// defaults, since the main window answers every member (NullChartHost gives the neutral answers
// of a chart without one).

#include "platform/frame/frame.h"
#include "support/datetime.h"
#include "trading/level_order_rules.h"

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;
class QGraphicsSceneMouseEvent;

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
    // A left drag on the plot begins, its button having gone down at `press_scene_pos`: when the
    // armed tool is one drawn by dragging and no drawing is under way, its drawing starts there,
    // as a press with the tool's key held starts it; whether it did.
    virtual bool begin_drag_drawing(QPointF press_scene_pos) {
        (void)press_scene_pos;
        return false;
    }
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
    // The chart took a theme: what the indicators draw in the chart's own colours (their labels'
    // buttons, their level labels) takes the new ground's; nothing without indicators.
    virtual void apply_chart_theme() {}
    // Output `output` of plug-in `id` over `bars` for a custom strategy, the parameters in the
    // plug-in's declared order; none while the manager knows no plug-in of that id (a manager
    // without plug-ins knows none). Fails with the plug-in's message when its run fails.
    virtual std::optional<std::vector<frame::Column>> _external_series(const QString& id, const QString& output,
                                                                       const QVariantList& params,
                                                                       const frame::FramePtr& bars) {
        (void)id, (void)output, (void)params, (void)bars;
        return std::nullopt;
    }
};

// The main window as a chart sees it. Every member is one the window answers; a chart without a
// window (a test, a tool) is given a NullChartHost.
class ChartHost {
public:
    virtual ~ChartHost() = default;

    // The shared settings object of settings.ini; none: every display setting takes its fallback.
    virtual ini::IniFile* config() = 0;
    // The theme applied to the application (an entry of THEMES); none before the first.
    virtual const Theme* theme() = 0;
    // The main window's charts, the master first.
    virtual std::vector<ChartWidget*> charts() = 0;
    // How many charts() lists, without the list: the replay step asks on every tick.
    virtual size_t chart_count() { return charts().size(); }
    // The master chart (the first of charts()), without the list; none without charts.
    virtual ChartWidget* master_chart() {
        const std::vector<ChartWidget*> all = charts();
        return all.empty() ? nullptr : all.front();
    }
    // The data processor whose tick window the chart's bars come from.
    virtual DataProcessor* data_processor() = 0;
    // The processor and the chart count in one call: the master's quiet step asks for both on
    // every tick.
    struct QuietStepInputs {
        DataProcessor* processor = nullptr;
        size_t chart_count = 0;
    };
    // (Defined out of line: an inline default has the compiler guess it at every call, and the
    // hosts that step a replay override it.)
    virtual QuietStepInputs quiet_step_inputs();
    // Level training and the fund challenge: the risk cap of a stop-loss drag reads them, both
    // hide the time axis, and in the challenge the crosshair shows no bar times.
    virtual bool level_based_training() = 0;
    virtual bool fund_challenge_enabled() = 0;
    // The display-currency converter; none: the trading engine's.
    virtual CurrencyConverter* converter() = 0;

    // ---- the replay clock and the window state a chart reads ----
    // The master's replay time, which the other charts follow (none before it runs), and its
    // speed step (1 to 30; 1 at start).
    virtual std::optional<DateTime> master_time() = 0;
    virtual void set_master_time(std::optional<DateTime> time) = 0;
    virtual int master_speed() = 0;
    virtual void set_master_speed(int level) = 0;
    // A master's step publishing its tick's time and its speed: both setters in one call, as
    // the quiet step makes it on every tick. It and quiet_step_inputs note and answer, no more:
    // the skip-mode batch reads neither the timer nor the replay's switches after a quiet step
    // that entered no stage.
    virtual void publish_master_step(DateTime time, int level);
    // Brings the charts after the master to its replay step (see sync_followers).
    virtual void sync_backtest() = 0;
    // The drawing a left click starts while N, L or R is held: "note", "line" or "rectangle".
    virtual std::optional<QString> drawing_key() = 0;
    virtual void set_drawing_key(const std::optional<QString>& key) = 0;
    virtual bool skip_ui_update() = 0;
    virtual bool is_closing() = 0;
    // The end-of-data handler of a locked level-training replay.
    virtual void _handle_training_replay_end() = 0;
    // The themed message popup above the main window; returns at once.
    virtual void show_popup(const QString& message, const QString& title = QStringLiteral("Thông báo")) = 0;
    // The same for a failure the trader must act on (data that cannot be read): shown before any
    // notice.
    virtual void show_failure_popup(const QString& message, const QString& title) = 0;
    // The same for the refusal of what the trader drags (a level past the quote): on top, leaving
    // the keyboard where it was. A host that shows every popup alike shows it as any other.
    virtual void show_refusal_popup(const QString& message, const QString& title) { show_popup(message, title); }
    // A replay start ends the start-up fallback and the session restore.
    virtual void end_startup_fallback() = 0;
    // The master's new candle of `timeframe`, counted on the pause after a level-rule breach;
    // true when it ended the pause.
    virtual bool count_pause_candle(const QString& timeframe) = 0;
    // ---- chart navigation members ----
    // Arms a drawing tool by name; none (or "None") disarms.
    virtual void set_drawing_mode(std::optional<QString> mode) = 0;
    // The replay start point is being picked on `replay_cut_chart()`.
    virtual bool replay_point_mode() = 0;
    virtual ChartWidget* replay_cut_chart() = 0;
    // The main window's widget: the skip-mode popup is centred on its screen; none: the chart's.
    virtual QWidget* main_widget() = 0;
    // The window's controls floating over the charts (the replay bar) while shown, in global
    // pixels: the tags a chart draws keep clear of them.
    virtual std::vector<QRect> controls_over_charts() = 0;

    // ---- trades on the chart ----
    // The lot as the trading panel writes it; none: the chart writes 2 or 3 decimals.
    virtual std::optional<QString> format_lot_size(double lot) = 0;

    // ---- SL/TP lines: the replay slow-down while a line is held ----
    // Shows `value` on the speed label; none: the speed slider's value (1 without a slider).
    virtual void _update_speed_value_label(std::optional<int> value = std::nullopt) = 0;
    // The master's speed from before the slow-down of a held line; none while none is in force.
    // Kept here, with the main window, so one slow-down covers every chart.
    std::optional<int> _sl_tp_drag_original_speed;
    // ---- end of SL/TP lines ----
    // ---- pending orders ----
    // The lot step and lot decimals of the trading panel (0.001 and 3 with mini lots).
    virtual std::pair<double, int> lot_step_spec() = 0;
    // What the trader's level asks of an order (see VavororeZiz::level_order_rules): the pending
    // dialogs hold their orders to the same rules as BUY, SELL and the order form.
    virtual LevelOrderRules level_order_rules(LevelLockTelling telling) = 0;
    // ---- end of pending orders ----
    // ---- indicators ----
    // Whether an upper-case indicator name is a key of the plug-in registry.
    virtual bool has_external_indicator(const QString& name) = 0;
    // Rebuilds the plug-in rows of the indicator selector.
    virtual void _refresh_external_slot_ui() = 0;

    // ---- drawings ----
    // Marks the workspace as changed (a drawing was hidden, locked, renamed or removed).
    virtual void mark_workspace_dirty() = 0;
    // ---- end of drawings ----

    // The managers of a new chart.
    virtual std::unique_ptr<IndicatorManager> make_indicator_manager(ChartWidget* chart) = 0;
    // Parented to the chart.
    virtual DrawingManager* make_drawing_manager(plot::PlotItem* plot, ChartWidget* chart) = 0;
};

// A chart without a main window: no settings, theme, data or modes, nothing to refresh, a stop
// of the replay clock kept nowhere, and managers that draw nothing. Tests and tools derive their
// hosts from it and answer what they need.
class NullChartHost : public ChartHost {
public:
    ini::IniFile* config() override { return nullptr; }
    const Theme* theme() override { return nullptr; }
    std::vector<ChartWidget*> charts() override { return {}; }
    DataProcessor* data_processor() override { return nullptr; }
    bool level_based_training() override { return false; }
    bool fund_challenge_enabled() override { return false; }
    CurrencyConverter* converter() override { return nullptr; }
    std::optional<DateTime> master_time() override { return std::nullopt; }
    void set_master_time(std::optional<DateTime>) override {}
    int master_speed() override { return 1; }
    void set_master_speed(int) override {}
    void sync_backtest() override {}
    std::optional<QString> drawing_key() override { return std::nullopt; }
    void set_drawing_key(const std::optional<QString>&) override {}
    bool skip_ui_update() override { return false; }
    bool is_closing() override { return false; }
    void _handle_training_replay_end() override {}
    void show_popup(const QString&, const QString& = QStringLiteral("Thông báo")) override {}
    void show_failure_popup(const QString&, const QString&) override {}
    void end_startup_fallback() override {}
    bool count_pause_candle(const QString&) override { return false; }
    void set_drawing_mode(std::optional<QString>) override {}
    bool replay_point_mode() override { return false; }
    ChartWidget* replay_cut_chart() override { return nullptr; }
    QWidget* main_widget() override { return nullptr; }
    std::vector<QRect> controls_over_charts() override { return {}; }
    std::optional<QString> format_lot_size(double) override { return std::nullopt; }
    void _update_speed_value_label(std::optional<int> = std::nullopt) override {}
    std::pair<double, int> lot_step_spec() override { return {0.01, 2}; }
    LevelOrderRules level_order_rules(LevelLockTelling) override { return {}; }
    bool has_external_indicator(const QString&) override { return false; }
    void _refresh_external_slot_ui() override {}
    void mark_workspace_dirty() override {}
    std::unique_ptr<IndicatorManager> make_indicator_manager(ChartWidget* chart) override;
    DrawingManager* make_drawing_manager(plot::PlotItem* plot, ChartWidget* chart) override;
};

}  // namespace tessaro
