#pragma once
// The plug-in indicators of one chart: the plot objects of each declared output, the label with
// its error state, the redraw over the chart's bars up to the window's last one, adding and
// removing. A failing plug-in never takes the chart down: its errors go to its label.

#include "indicators/plugins/plugin_registry.h"
#include "indicators/ui/indicator_manager.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QGraphicsItem;

namespace tessaro::plot {
class CurveItem;
class PlotItem;
}  // namespace tessaro::plot

namespace tessaro::indicators {

// Where a chart's manager finds its plug-ins: the window's registry, or a fake in tests.
class PluginSource {
public:
    virtual ~PluginSource() = default;
    // Null: the id is not registered now.
    virtual const PluginMeta* meta(const QString& id) = 0;
    // The plug-in's series over the bars; null stands for a result that is not a mapping.
    virtual std::shared_ptr<const PluginResult> calculate(const QString& id, const frame::FramePtr& bars,
                                                          const QVariantMap& params) = 0;
    // The same calculation, its outcome handed to `done` on the thread of `receiver` (never once
    // `receiver` is gone). The registry's plug-ins run on a worker and answer later; by default
    // the answer comes at once, from calculate().
    virtual void calculate_async(const QString& id, const frame::FramePtr& bars, const QVariantMap& params,
                                 QObject* receiver, std::function<void(PluginOutcome)> done);
};

// A source over a registry read anew at every call (a reload replaces it as a whole).
class RegistryPluginSource final : public PluginSource {
public:
    // `caller` keeps this chart's bar-by-bar plug-in records apart from other charts'.
    explicit RegistryPluginSource(std::function<PluginRegistryPtr()> registry, QString caller = QStringLiteral("chart"))
        : _registry(std::move(registry)), _caller(std::move(caller)) {}
    const PluginMeta* meta(const QString& id) override;
    std::shared_ptr<const PluginResult> calculate(const QString& id, const frame::FramePtr& bars,
                                                  const QVariantMap& params) override;
    void calculate_async(const QString& id, const frame::FramePtr& bars, const QVariantMap& params,
                         QObject* receiver, std::function<void(PluginOutcome)> done) override;

private:
    std::function<PluginRegistryPtr()> _registry;
    QString _caller;
    PluginRegistryPtr _held;  // keeps the metadata handed out alive until the next lookup
};

// The plot objects of one output.
struct ExternalRenderObject {
    QString type;
    plot::PlotItem* target = nullptr;
    std::vector<QGraphicsItem*> objects;
    plot::CurveItem* upper = nullptr;
    plot::CurveItem* lower = nullptr;
    QGraphicsItem* main = nullptr;
};

// What a plug-in record carries besides the keys saved in `IndicatorItem::external`.
struct ExternalState {
    OrderedConfig params;  // declared parameters first, in order, then the configured extras
    std::optional<int> panel_row;
    std::vector<std::pair<QString, ExternalRenderObject>> render_objects;
    QString plugin_hash, plugin_version;
    int api_version = 1;
    bool compat_warning = false;
    int error_count = 0;
    QString error_message;
    int max_errors = 5;
    bool runtime_disabled = false;
    // A calculation of this record is under way on a worker; a redraw asked for meanwhile only
    // marks `calc_wanted`, so redraws that fall behind merge into one run over the chart as it
    // then stands.
    bool calc_running = false;
    bool calc_wanted = false;
};

inline constexpr int PLUGIN_PANEL_FIRST_ROW = 10;
inline constexpr int PLUGIN_PANEL_HEIGHT = 105;
inline constexpr int PLUGIN_ERROR_LABEL_CHARS = 110;
inline constexpr const char* PLUGIN_ERROR_COLOR = "#EF5350";
inline constexpr const char* PLUGIN_DEFAULT_COLOR = "#2196F3";

class PluginIndicatorManager : public IndicatorManager {
public:
    PluginIndicatorManager(ChartWidget* chart, std::shared_ptr<PluginSource> source);

    // The plug-in state of a record; null for a record the plug-in side did not build.
    static ExternalState* state_of(const IndicatorItem& item);

    // ---- render objects ----
    ExternalRenderObject _make_external_render_object(plot::PlotItem* target, const QString& out_name,
                                                      const OrderedConfig& spec);
    static Qt::PenStyle _external_pen_style(const QVariant& value);

    // ---- label and error state ----
    QString _external_base_label_text(const IndicatorItem& item, const PluginMeta* meta = nullptr);
    void _set_external_label(IndicatorItem& item, const QString& text, const std::optional<QString>& color = {});
    void _set_external_error(IndicatorItem& item, const std::exception& error) override;
    void _set_external_error(IndicatorItem& item, const QString& message);
    void _clear_external_error(IndicatorItem& item);

    // ---- redraw, add, remove ----
    // Asks for the plug-in's values over the chart's bars up to the window's last one; the drawn
    // values stay until they come (from a worker for the registry's plug-ins, merged while one
    // runs). A failure known at once (no such plug-in, an answer given at once) is thrown.
    void _redraw_external(IndicatorItem& item) override;
    bool _add_external(IndicatorConfig config, AddRefused refused) override;
    // How an add ended once the indicator's first values came: empty when it joined the chart,
    // else why it was refused.
    using AddSettled = std::function<void(const QString& failure)>;
    // Adds from an ordered configuration. False when nothing was added: the chart has nothing
    // plotted yet, or the add failed within the call. Otherwise true, and `settled` hears the end
    // of the add: at once from a source that answers at once, else when the worker's first values
    // come, the replay and the window going on meanwhile; the indicator joins the chart only with
    // them, and a failure then takes its plot objects off again. A failure is told in a popup, or,
    // with `popup` false, in `failure` (within the call) or to `settled` (later), as the reload
    // shows it in the old record's label. A waiting add is saved with the records unless `saved`
    // is false (a reload's replacement, whose old record is saved instead).
    bool add_external_ordered(const OrderedConfig& config, bool popup = true, QString* failure = nullptr,
                              AddSettled settled = {}, bool saved = true);
    void _remove_external_render_objects(IndicatorItem& item) override;
    // A custom strategy's plug-in operand: the series its output reads (a fixed hline's level on
    // every bar), over the strategy's bars, the parameters given by position in the plug-in's
    // declared order and the rest completed with their defaults.
    std::optional<std::vector<frame::Column>> _external_series(const QString& id, const QString& output,
                                                               const QVariantList& params,
                                                               const frame::FramePtr& bars) override;
    // Takes this very record off the chart (the reload's replacement carries the same id).
    void remove_record(const ItemPtr& record);

    PluginSource& source() { return *_source; }

protected:
    std::vector<const IndicatorItem*> _records_awaiting_first_values() const override;

private:
    struct PendingAdd;
    // The end of an add whose first values came from the worker.
    void _settle_add(const std::shared_ptr<PendingAdd>& pending, const frame::FramePtr& bars, PluginOutcome outcome);
    void _forget_pending(const PendingAdd& pending);
    // The label, the place in `items` and the stacking of the overlay labels.
    void _join_added(PendingAdd& pending);
    // Takes the add's plot objects and panel off the chart and tells the failure where the add
    // asked; gives the failure's own text.
    QString _refuse_add(PendingAdd& pending, const std::exception& error);
    void _paint_error(IndicatorItem& item, ExternalState& state);
    // The plug-in's result over `bars` drawn for the chart's window as it stands now, up to the
    // last of `bars`; throws the first fault found in the result. A result whose bars no longer
    // match the chart's draws nothing and asks again.
    void _draw_result(IndicatorItem& item, const frame::FramePtr& bars, const std::shared_ptr<const PluginResult>& result);
    // An answer that came from a worker, for the record it was asked for (dropped when the record
    // has left the chart meanwhile).
    void _take_outcome(const std::weak_ptr<IndicatorItem>& record, const frame::FramePtr& bars, PluginOutcome outcome);
    // The bars and parameters of a redraw of `item` now; no bars while the chart has no window.
    std::pair<frame::FramePtr, QVariantMap> _calc_input(const IndicatorItem& item) const;
    // Runs the plug-in and waits for its outcome, the replay held and the window's event loop
    // turning without input (it paints, its timers run); throws the plug-in's failure.
    std::shared_ptr<const PluginResult> _calculate_waiting(const QString& id, const frame::FramePtr& bars,
                                                           const QVariantMap& params);
    std::shared_ptr<PluginSource> _source;
    // Adds whose first values are on their way, oldest first.
    std::vector<std::shared_ptr<PendingAdd>> _pending_adds;
};

}  // namespace tessaro::indicators
