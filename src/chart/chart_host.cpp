#include "chart/chart_host.h"

#include "chart/chart_widget.h"

namespace tessaro {

ChartHost::QuietStepInputs ChartHost::quiet_step_inputs() { return {data_processor(), chart_count()}; }
void ChartHost::publish_master_step(DateTime time, int level) {
    set_master_time(time);
    set_master_speed(level);
}

DrawingManager::DrawingManager(plot::PlotItem* plot, ChartWidget* chart) : QObject(chart), _plot(plot), _chart(chart) {}
DrawingManager::~DrawingManager() = default;

void DrawingManager::connect_mouse_events(plot::GraphicsScene*) {}
void DrawingManager::schedule_position_view_sync() {}

std::unique_ptr<IndicatorManager> NullChartHost::make_indicator_manager(ChartWidget* chart) {
    return std::make_unique<IndicatorManager>(chart);
}

DrawingManager* NullChartHost::make_drawing_manager(plot::PlotItem* plot, ChartWidget* chart) {
    return new DrawingManager(plot, chart);
}

}  // namespace tessaro
