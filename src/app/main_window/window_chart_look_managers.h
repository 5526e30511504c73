#pragma once
// The chart's own indicator list and drawings as its saved look: the indicator manager's saved
// entries and the drawing manager's saved records, so that a workspace and a file's saved state
// carry them and a restore brings them back.

#include "app/charts/chart_look_managers.h"

namespace tessaro {

class WindowChartLookManagers final : public ChartLookManagers {
public:
    json::Value indicator_configs(ChartWidget& chart, json::Allocator& allocator) override;
    json::Value drawing_objects(ChartWidget& chart, json::Allocator& allocator) override;
    void load_and_add_indicators(ChartWidget& chart, const json::Value& configs) override;
    void load_and_add_objects(ChartWidget& chart, const json::Value& objects, double time_offset_hours) override;
    void clear_objects(ChartWidget& chart) override;
    void add_saved_objects(ChartWidget& chart, const json::Value& objects) override;
    void update_objects(ChartWidget& chart) override;
};

}  // namespace tessaro
