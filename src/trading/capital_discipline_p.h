#pragma once
// Helpers shared by the engine's capital-discipline operations.

#include "support/datetime.h"
#include "support/time_utils.h"
#include "trading/constants.h"

#include <QString>

#include <array>
#include <optional>

namespace tessaro {
class TradingSystem;
}  // namespace tessaro

namespace tessaro::detail {

// The moment of a capital-discipline query: `now` normalised, or the program clock's now when
// it gives nothing.
DateTime capital_now(const TimeValue& now);
// The calendar date of a time as "YYYY-MM-DD".
QString iso_date(DateTime time);

// The cooldown minutes after the n-th event of a day; absent for "until midnight" and for a
// number the table lacks.
template <size_t N>
std::optional<int> cooldown_minutes(const std::array<CooldownStep, N>& table, long long number) {
    for (const auto& step : table)
        if (step.number == number) return step.minutes;
    return std::nullopt;
}
// Starts the funding-cycle group (cycles, used money, limit, credit, deposit lock) on `date`, and
// the margin-call group (daily and account counts, trading-entry lock).
void start_funding_day(TradingSystem& engine, const QString& date);
void start_margin_call_day(TradingSystem& engine, const QString& date);

// The end of a lock of `minutes` from `now`, or the next local midnight without minutes.
DateTime lock_end(DateTime now, std::optional<int> minutes);

}  // namespace tessaro::detail
