#pragma once
// Small helpers shared by the order-execution sources of TradingSystem.

#include "platform/base/core_log.h"

#include <QString>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

class QObject;

namespace tessaro {
class TradingChart;
class TradingSystem;
struct PositionRecord;
}  // namespace tessaro

namespace tessaro::detail {

inline constexpr double PERCENT = 100.0;

// 0.0 for a missing amount.
inline double or_zero(const std::optional<double>& value) { return value.value_or(0.0); }

// Equity over used margin in percent; +inf without used margin.
inline double margin_level_of(double equity, double used_margin) {
    return used_margin > 0 ? equity / used_margin * PERCENT : std::numeric_limits<double>::infinity();
}

// One line on standard error for a step that failed after the position was booked.
void report_order_failure(const QString& step, const QString& what);

// Says on standard error that one step failed, and what.
using StepReporter = void (*)(const QString& step, const QString& what);
// Runs one step; a failure is reported and goes no further.
void guarded_step(const char* step, const std::function<void()>& run, StepReporter report = report_order_failure);
// The object that keeps the engine's queued calls from outliving it (made on first use).
QObject* engine_timer_context(TradingSystem& engine);
// Queues one chart redraw with a zero-delay single shot, so nothing is drawn before the
// caller returns; a failing redraw is reported.
void defer_chart_call(TradingSystem& engine, TradingChart* chart, void (TradingChart::*method)(), const char* name,
                      StepReporter report = report_order_failure);
// The charts a change of the positions reaches: the main window's, else the engine's own.
std::vector<TradingChart*> engine_charts(const TradingSystem& engine);

// The text form of a key the record keeps among its unknown keys (`open_note` of older files):
// a text as it is, null as "None", anything else as its JSON.
QString extra_text(const PositionRecord& pos, const char* key);

}  // namespace tessaro::detail
