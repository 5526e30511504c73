// The plug-in indicators of the window: the registry's scans (the first one and each reload's),
// its rows in the indicator list, the plug-in edit's lookup and the plug-in manager.

#include "app/main_window.h"
#include "app/main_window/main_window_layout_p.h"
#include "app/main_window/main_window_p.h"
#include "app/main_window/window_plugin_manager_host.h"
#include "indicators/plugins/plugin_registry.h"
#include "indicators/plugins/python_runtime.h"
#include "chart/chart_widget.h"
#include "indicators/plugins/ui/plugin_form.h"
#include "indicators/plugins/ui/plugin_indicator_manager.h"
#include "indicators/plugins/ui/plugin_manager_dialog.h"
#include "platform/base/core_log.h"
#include "support/ui_text.h"

#include <QPointer>

#include <utility>

namespace tessaro {

namespace {

indicators::PluginRegistryPtr registry_of(const VavororeZiz& window) {
    return std::static_pointer_cast<const indicators::PluginRegistry>(window.plugin_registry());
}

void install_plugin_pieces() {
    static const bool installed = [] {
        indicators::install_plugin_form();
        indicators::set_plugin_registry_lookup([](QWidget* parent) -> indicators::PluginRegistryPtr {
            auto* window = dynamic_cast<VavororeZiz*>(parent);
            return window ? registry_of(*window) : nullptr;
        });
        return true;
    }();
    (void)installed;
}

indicators::PluginIndicatorManager* plugin_manager_of(ChartWidget* chart) {
    return chart ? dynamic_cast<indicators::PluginIndicatorManager*>(chart->indicator_manager()) : nullptr;
}

// The charts' restored plug-in indicators that waited for the scan are added now; the names of
// those whose plug-in is not in the registry are given back.
QStringList add_waiting_indicators(VavororeZiz& window, const indicators::PluginRegistry& registry) {
    QStringList not_shown;
    const std::vector<ChartWidget*> snapshot = window.chart_list();
    for (ChartWidget* chart : snapshot) {
        indicators::PluginIndicatorManager* manager = plugin_manager_of(chart);
        if (!manager || manager->deferred_external_configs.empty()) continue;
        std::vector<indicators::OrderedConfig> waiting;
        waiting.swap(manager->deferred_external_configs);
        bool added = false;
        for (indicators::OrderedConfig& config : waiting) {
            const QString name = config.value(QStringLiteral("name")).toString().toUpper();
            bool ok = false;
            if (registry.contains(name)) {
                try {
                    // Its first values may fail after the call: it is kept then all the same.
                    ok = manager->add_indicator(config.to_map(), [manager, config](const QString&) {
                        manager->deferred_external_configs.push_back(config);
                    });
                } catch (const std::exception&) {
                    log_caught_failure("VavororeZiz::_start_external_indicator_load (a restored plug-in indicator)");
                }
            } else if (!not_shown.contains(name)) {
                not_shown << name;
            }
            added = added || ok;
            // Kept for the next save and the next reload: the trader's settings are never lost.
            if (!ok) manager->deferred_external_configs.push_back(std::move(config));
        }
        if (!added) continue;
        try {
            chart->update_plot();
        } catch (const std::exception&) {
            log_caught_failure("VavororeZiz::_start_external_indicator_load (redrawing a chart)");
        }
    }
    return not_shown;
}

}  // namespace

void VavororeZiz::_start_external_indicator_load() {
    install_plugin_pieces();
    external_indicators = std::make_shared<indicators::PluginRegistry>();
    external_indicators_loading = true;
    _external_scan_due = true;
}

void VavororeZiz::_scan_external_indicators_if_due() {
    if (!_external_scan_due) return;
    _external_scan_due = false;
    // A reload since the window's build brought its own scan, which a later first scan would
    // only be dropped for.
    if (_external_indicator_rescans != 0) return;
    _begin_external_indicator_scan();
}

void VavororeZiz::_scan_external_indicators(std::function<void(indicators::PluginScan)> done) {
    // The interpreter starts here, on the GUI thread: the scan thread then only imports, and a
    // process that ends early never meets Python half started.
    indicators::ensure_python();
    // The scan's thread answers through a relay owned by the window: a close never waits for an
    // import that blocks, and what such a scan finds later is dropped with the relay.
    indicators::scan_external_indicators_async(this, std::move(done));
}

void VavororeZiz::_begin_external_indicator_scan() {
    external_indicators_loading = true;
    const int rescans = _external_indicator_rescans;
    _scan_external_indicators([this, rescans](indicators::PluginScan scan) {
        if (_external_indicator_rescans != rescans) return;  // a later reload brings a newer list
        external_indicators_loading = false;
        _take_external_indicator_scan(std::move(scan));
    });
}

void VavororeZiz::_take_external_indicator_scan(indicators::PluginScan scan) {
    if (!scan.failure.isEmpty())
        write_core_line(QStringLiteral("plug-in indicators not loaded: ") + scan.failure);
    else
        indicators::set_external_indicator_diagnostics(scan.diagnostics);
    if (!scan.registry) scan.registry = std::make_shared<indicators::PluginRegistry>();
    external_indicators = std::const_pointer_cast<indicators::PluginRegistry>(scan.registry);
    _refresh_external_slot_ui();

    QStringList lines;
    // A plug-in left behind at import is told once; it is told again only after it has loaded.
    if (scan.diagnostics)
        for (const indicators::PluginDiagnostic& record : *scan.diagnostics)
            if (record.error != QString::fromUtf8(indicators::PLUGIN_IMPORT_ABANDONED_TEXT))
                _external_indicators_told_abandoned.removeAll(record.entry);
    for (const indicators::PluginDiagnostic& record : scan.abandoned) {
        if (_external_indicators_told_abandoned.contains(record.entry)) continue;
        _external_indicators_told_abandoned << record.entry;
        lines << ui_text(QString::fromUtf8("Plugin %1 nạp quá 5 giây nên đã bị bỏ qua").arg(record.entry));
    }
    // The charts restored at start-up wait for the first list, whichever scan brings it.
    if (!_external_indicators_arrived) {
        _external_indicators_arrived = true;
        for (const QString& name : add_waiting_indicators(*this, *scan.registry))
            lines << ui_text(
                QString::fromUtf8("Chỉ báo %1 trên biểu đồ chưa hiện được vì plugin của nó không nạp được").arg(name));
    }
    if (_external_indicator_rescans != 0) _move_plugin_indicators_onto_registry();
    if (!lines.isEmpty()) show_popup(lines.join(QLatin1Char('\n')));
    if (std::exchange(_external_indicator_summary_due, false)) _show_external_indicator_summary();

    std::vector<std::function<void()>> waiters;
    waiters.swap(_external_indicator_reload_waiters);
    for (const std::function<void()>& waiter : waiters) {
        try {
            waiter();
        } catch (const std::exception&) {
            log_caught_failure("VavororeZiz::_take_external_indicator_scan (a reload's follower)");
        }
    }
}

void VavororeZiz::open_external_indicator_manager() {
    WindowPluginManagerHost host(*this);
    indicators::ExternalIndicatorManagerDialog dialog(&host, this);
    dialog.exec();
}

namespace detail {

std::vector<PluginIndicatorRow> external_indicator_rows(const VavororeZiz& window) {
    std::vector<PluginIndicatorRow> rows;
    if (const auto registry = registry_of(window))
        for (const auto& [id, entry] : registry->entries()) rows.push_back({id, entry.meta.name});
    return rows;
}

bool WindowChartHost::has_external_indicator(const QString& name) {
    const auto registry = registry_of(w);
    return registry && registry->contains(name.toUpper());
}

}  // namespace detail

}  // namespace tessaro
