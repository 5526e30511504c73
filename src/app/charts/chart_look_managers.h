#pragma once
// The indicator list and the drawings of a chart as its saved look (ChartVisualState) reaches
// them. The indicator and drawing areas give the real ones; without them a chart has no saved
// indicators or drawings, and restoring a look adds none.

#include "support/json.h"

namespace tessaro {

class ChartWidget;

class ChartLookManagers {
public:
    virtual ~ChartLookManagers() = default;
    // The chart's saved indicator configurations and drawings: JSON lists, possibly empty.
    virtual json::Value indicator_configs(ChartWidget& chart, json::Allocator& allocator);
    virtual json::Value drawing_objects(ChartWidget& chart, json::Allocator& allocator);
    // Adds one indicator per record to those the chart has.
    virtual void load_and_add_indicators(ChartWidget& chart, const json::Value& configs);
    // Replaces the chart's drawings; stored times move by `time_offset_hours`.
    virtual void load_and_add_objects(ChartWidget& chart, const json::Value& objects, double time_offset_hours);
    // ---- session restore: the staged drawing restore, a few records per event-loop turn ----
    // Removes the chart's drawings.
    virtual void clear_objects(ChartWidget& chart);
    // Adds drawings to those the chart has, from records whose times are already moved.
    virtual void add_saved_objects(ChartWidget& chart, const json::Value& objects);
    // Places the drawings on the plotted bars once a restore has added them.
    virtual void update_objects(ChartWidget& chart);
    // ---- end of session restore ----
};

}  // namespace tessaro
