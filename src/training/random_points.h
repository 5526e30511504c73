#pragma once
// The random replay points of a practice session: the anchor of a reaction jump (a random minute
// of the data's range, away from its ends and off the current replay day) and the day of a plain
// jump (another day that has ticks). Every draw comes from program_random().

#include "data/tick_frame.h"
#include "support/datetime.h"

#include <QDate>

#include <optional>
#include <vector>

namespace tessaro {

inline constexpr int REACTION_ANCHOR_DRAWS = 24;

// A range longer than two days keeps a day away from either end; the anchor is truncated to the
// minute and drawn again (up to 24 draws) while it falls on `current_day`. An empty or reversed
// range gives its start unchanged.
std::optional<DateTime> choose_reaction_anchor(const std::optional<DateTime>& range_start,
                                               const std::optional<DateTime>& range_end,
                                               const std::optional<QDate>& current_day);

// The distinct calendar dates of the frame's `datetime` column, in the order first met; one pass
// over the column's values. Empty for an absent frame or one without that column.
std::vector<QDate> distinct_dates(const TickFrame& frame);

// Windowed mode's candidate day: uniform over first..last without the current day when it lies
// in the range, else uniform over first..max(first, last).
QDate candidate_jump_day(QDate first, QDate last, const std::optional<QDate>& current_day);

// The pool (dates other than the current day; all when none remains) and from it the date nearest
// to `candidate` (first met on a tie), or a uniform pick when there is no candidate.
std::optional<QDate> pick_jump_date(const std::vector<QDate>& dates, const std::optional<QDate>& current_day,
                                    const std::optional<QDate>& candidate);

}  // namespace tessaro
