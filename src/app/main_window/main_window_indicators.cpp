// The indicator manager each chart of the window gets.

#include "app/main_window/main_window_p.h"
#include "indicators/ui/indicator_manager.h"

namespace tessaro::detail {

std::unique_ptr<IndicatorManager> WindowChartHost::make_indicator_manager(ChartWidget* chart) {
    return std::make_unique<indicators::IndicatorManager>(chart);
}

}  // namespace tessaro::detail
