#pragma once
// Helpers shared by the position-exit sources of TradingSystem.

#include "platform/base/error.h"
#include "support/datetime.h"
#include "support/time_utils.h"
#include "trading/records.h"

#include <QString>

#include <exception>
#include <optional>

namespace tessaro::detail {

// The tag "([Fund])" in a position's note or open note marks a fund-challenge trade: it is
// recorded but not booked to the account. The alternative tag "([Quỹ])" alone books normally.
bool is_fund_challenge_position(const PositionRecord& pos);
// The same test on a closed trade's open note followed by its close note.
bool is_fund_challenge_trade(const ClosedTradeRecord& trade);

// A time as the exit rules read it: a count since the epoch (seconds; milliseconds above
// 10 000 000 000) as the computer's local wall-clock time; a text through the tolerant reader
// (as UTC when it carries an offset); a date-time as it is; any other kind through TimeUtils.
// Absent for an absent value; fails with tessaro::Error for a value it cannot read.
std::optional<DateTime> read_exit_time(const TimeValue& value);

// One line on standard error for a step of a close that failed after the trade was recorded.
void report_exit_failure(const QString& step, const QString& what);

// The text of an error caught while closing.
QString error_text(const std::exception& e);

// "Vị thế thiếu khóa <key>": a position without a key that closing needs.
[[noreturn]] void throw_missing_key(const char* key);

template <class T>
const T& required_key(const std::optional<T>& value, const char* key) {
    if (!value) throw_missing_key(key);
    return *value;
}

}  // namespace tessaro::detail
