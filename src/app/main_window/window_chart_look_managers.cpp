/*
 * Moves a chart's indicators and drawings to and from JSON through the managers the chart holds.
 * Two helpers narrow the chart's manager pointers to concrete types, and a method that needs such
 * a type returns an empty array or does nothing when the cast fails. Indicators go through JSON
 * text in both directions, while drawings pass as JSON values straight to and from their manager.
 */
#include "app/main_window/window_chart_look_managers.h"

#include "chart/chart_widget.h"
#include "drawing/chart_drawing_manager.h"
#include "indicators/ui/indicator_manager.h"
#include "indicators/ui/saved_indicator_json.h"

namespace tessaro {

namespace {

// The cast gives null both for a chart without a manager and for a manager of another type, so one
// test in the caller covers both.
indicators::IndicatorManager* indicators_of(ChartWidget& chart) {
    return dynamic_cast<indicators::IndicatorManager*>(chart.indicator_manager());
}

drawing::ChartDrawingManager* drawings_of(ChartWidget& chart) {
    return dynamic_cast<drawing::ChartDrawingManager*>(chart.drawing_manager());
}

}  // namespace

json::Value WindowChartLookManagers::indicator_configs(ChartWidget& chart, json::Allocator& allocator) {
    indicators::IndicatorManager* manager = indicators_of(chart);
    if (!manager) return json::Value(rapidjson::kArrayType);
    const json::Document saved = json::parse(indicators::saved_indicators_to_json(manager->get_serializable_configs()));
    // The parsed document ends with this function, so its content is copied into the caller's
    // allocator to outlive it.
    return json::Value(saved, allocator);
}

json::Value WindowChartLookManagers::drawing_objects(ChartWidget& chart, json::Allocator& allocator) {
    drawing::ChartDrawingManager* manager = drawings_of(chart);
    if (!manager) return json::Value(rapidjson::kArrayType);
    return manager->get_serializable_objects(allocator);
}

void WindowChartLookManagers::load_and_add_indicators(ChartWidget& chart, const json::Value& configs) {
    indicators::IndicatorManager* manager = indicators_of(chart);
    if (!manager) return;
    std::vector<indicators::OrderedConfig> list = indicators::saved_indicators_from_json(json::write(configs));
    manager->load_and_add_indicators(list);
}

void WindowChartLookManagers::load_and_add_objects(ChartWidget& chart, const json::Value& objects,
                                                   double time_offset_hours) {
    if (drawing::ChartDrawingManager* manager = drawings_of(chart)) manager->load_and_add_objects(objects, time_offset_hours);
}

void WindowChartLookManagers::clear_objects(ChartWidget& chart) {
    // The base interface is enough here, so a manager of any type is cleared without a cast.
    if (chart.drawing_manager()) chart.drawing_manager()->clear_all();
}

void WindowChartLookManagers::add_saved_objects(ChartWidget& chart, const json::Value& objects) {
    if (drawing::ChartDrawingManager* manager = drawings_of(chart)) manager->add_saved_objects(objects);
}

void WindowChartLookManagers::update_objects(ChartWidget& chart) {
    if (chart.drawing_manager()) chart.drawing_manager()->update_objects(chart.plot_data());
}

}  // namespace tessaro
