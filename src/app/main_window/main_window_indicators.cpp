// The indicator manager each chart of the window gets.

#include "app/main_window/main_window_p.h"
#include "indicators/plugins/ui/plugin_indicator_manager.h"
#include "indicators/ui/indicator_manager.h"

#include <QPointer>

namespace tessaro::detail {

std::unique_ptr<IndicatorManager> WindowChartHost::make_indicator_manager(ChartWidget* chart) {
    // The plug-ins come from the registry of the moment: a reload replaces it as a whole.
    QPointer<VavororeZiz> window(&w);
    auto source = std::make_shared<indicators::RegistryPluginSource>([window]() -> indicators::PluginRegistryPtr {
        if (!window) return nullptr;
        return std::static_pointer_cast<const indicators::PluginRegistry>(window->plugin_registry());
    }, QStringLiteral("chart:") + QString::number(quintptr(chart), 16));
    return std::make_unique<indicators::PluginIndicatorManager>(chart, std::move(source));
}

}  // namespace tessaro::detail
