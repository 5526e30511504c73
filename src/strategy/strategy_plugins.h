#pragma once
// The plug-in indicators as the strategy rules see them: each loaded plug-in's id, pane, outputs
// and parameter specifications. A registry is never changed in place; a reload makes a new one,
// so whoever holds the old one keeps seeing the plug-ins as they were.

#include "support/json.h"

#include <QString>

#include <memory>
#include <vector>

namespace tessaro {

struct StrategyPluginOutput {
    QString name;
    QString type;  // "line", "histogram", "marker", "band", "hline", "candle_color"
};

struct StrategyPlugin {
    QString id;                                  // "USER_…"
    QString pane;                                // "overlay" or "panel"
    std::vector<StrategyPluginOutput> outputs;   // in the plug-in's order
    std::shared_ptr<const json::Document> params;  // array of parameter specification records
};

using StrategyPluginRegistry = std::vector<StrategyPlugin>;

// The plug-in an indicator name refers to: the part before the first ".", upper-cased, is its
// id. Null for any other name or registry.
const StrategyPlugin* find_strategy_plugin(const StrategyPluginRegistry* registry, const QString& indicator_name);

}  // namespace tessaro
