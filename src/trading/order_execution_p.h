#pragma once
// Small helpers shared by the order-execution sources of TradingSystem.

#include <QString>

#include <limits>
#include <optional>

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

}  // namespace tessaro::detail
