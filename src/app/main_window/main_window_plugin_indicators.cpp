// The plug-in indicators of the window: the registry's scan at start-up, its rows in the
// indicator list, the plug-in edit's lookup and the plug-in manager.

#include "app/main_window.h"
#include "app/main_window/main_window_layout_p.h"
#include "app/main_window/main_window_p.h"
#include "indicators/plugins/plugin_registry.h"
#include "indicators/plugins/ui/plugin_form.h"
#include "indicators/plugins/ui/plugin_manager_dialog.h"
#include "platform/base/core_log.h"

#include <QPointer>

namespace tessaro {

namespace {

indicators::PluginRegistryPtr registry_of(const VavororeZiz& window) {
    return std::static_pointer_cast<const indicators::PluginRegistry>(window.external_indicators);
}

// What the manager asks of the window: the reload that moves the charts' plug-in indicators
// onto the new registry, and the usage counts.
class WindowPluginManagerHost final : public indicators::PluginManagerHost {
public:
    explicit WindowPluginManagerHost(VavororeZiz& window) : _window(&window) {}
    void reload_external_indicators(bool show_message) override {
        if (_window) _window->reload_external_indicators(show_message);
    }
    std::map<QString, int> get_custom_indicator_usage_counts() override {
        return _window ? _window->get_custom_indicator_usage_counts() : std::map<QString, int>{};
    }

private:
    QPointer<VavororeZiz> _window;
};

}  // namespace

std::shared_ptr<void> VavororeZiz::load_external_indicators() {
    static const bool installed = [] {
        indicators::install_plugin_form();
        indicators::set_plugin_registry_lookup([](QWidget* parent) -> indicators::PluginRegistryPtr {
            auto* window = dynamic_cast<VavororeZiz*>(parent);
            return window ? registry_of(*window) : nullptr;
        });
        return true;
    }();
    (void)installed;
    try {
        return std::const_pointer_cast<indicators::PluginRegistry>(indicators::load_external_indicators());
    } catch (const std::exception& error) {
        // A folder that cannot be made or listed leaves the window without plug-ins, never down.
        write_core_line(QStringLiteral("plug-in indicators not loaded: ") + QString::fromUtf8(error.what()));
        return std::make_shared<indicators::PluginRegistry>();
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
