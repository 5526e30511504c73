#pragma once
// The rich-text summary of a custom strategy put in force: its order settings and every rule,
// every outside text escaped. Absent settings show the executor's defaults.

#include "strategy/strategy_config.h"

#include <QString>

#include <functional>

namespace tessaro {

// `format_amount` writes a USD amount in the display currency.
QString strategy_summary_html(const StrategyConfig& config, const std::function<QString(double)>& format_amount);
// "Chiến lược: <name>", or "Custom Strategy" for an empty name; untranslated.
QString strategy_summary_title(const QString& strategy_name);

}  // namespace tessaro
