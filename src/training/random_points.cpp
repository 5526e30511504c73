/*
 * Turns a data range or a tick frame's timestamps into a random place for replay to go next. The
 * anchor path draws moments from the range directly. The day path works on dates: distinct_dates
 * gives the pool for pick_jump_date, and candidate_jump_day can give the date it aims at. Nothing
 * is kept here between calls; the draws advance the generator behind program_random().
 */
#include "training/random_points.h"

#include "data/bars.h"
#include "platform/frame/frame.h"
#include "support/random.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace tessaro {

namespace {

// C++ division truncates toward zero, which would put times just before 1970 on day 0. With b
// positive, a = -1 gives quotient 0 and remainder -1, so q drops to -1, the day 1969-12-31.
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

const QDate EPOCH_DATE(1970, 1, 1);

}  // namespace

std::optional<DateTime> choose_reaction_anchor(const std::optional<DateTime>& range_start,
                                               const std::optional<DateTime>& range_end,
                                               const std::optional<QDate>& current_day) {
    if (!range_start || !range_end || !(*range_end > *range_start)) return range_start;
    DateTime lo = *range_start;
    DateTime hi = *range_end;
    if ((hi - lo).count() > 2 * MICROS_PER_DAY) {
        lo = lo.add_days(1);
        hi = hi.add_days(-1);
    }
    const double span_micros = double((hi - lo).count());
    std::optional<DateTime> anchor;
    // The last draw is returned even if it is on current_day, so a range lying wholly within that
    // day still yields an anchor.
    for (int draw = 0; draw < REACTION_ANCHOR_DRAWS; ++draw) {
        const auto offset = static_cast<int64_t>(program_random().uniform(0.0, span_micros));
        const DateTime t = lo.add_micros(offset);
        // The remainder is taken from the start of the day, so 10:37:42 becomes 10:37:00.
        anchor = DateTime::from_micros(t.micros() - (t.micros() - t.date_start().micros()) % MICROS_PER_MINUTE);
        if (!current_day || anchor->date() != *current_day) break;
    }
    return anchor;
}

std::vector<QDate> distinct_dates(const TickFrame& frame) {
    std::vector<QDate> out;
    if (!frame || !frame->has_column("datetime")) return out;
    const frame::Column& column = frame->column("datetime");
    if (!column.type().is_datetime()) return out;
    const int64_t per_day = micros_to_unit(MICROS_PER_DAY, column.type().unit);
    const std::span<const int64_t> values = column.i64();
    std::unordered_set<int64_t> seen;
    // Day 0 is a real date, so `last` alone cannot say that no day has been met yet.
    bool have_last = false;
    int64_t last = 0;
    const bool nulls = column.has_validity();
    for (size_t i = 0; i < values.size(); ++i) {
        if (nulls && column.is_null(int64_t(i))) continue;
        const int64_t day = floor_div(values[i], per_day);
        // Ticks come sorted, so a day repeats in runs: only a change of day reaches the set.
        if (have_last && day == last) continue;
        have_last = true;
        last = day;
        if (seen.insert(day).second) out.push_back(EPOCH_DATE.addDays(day));
    }
    return out;
}

QDate candidate_jump_day(QDate first, QDate last, const std::optional<QDate>& current_day) {
    const int64_t a = first.toJulianDay();
    const int64_t b = last.toJulianDay();
    if (b > a && current_day && current_day->toJulianDay() >= a && current_day->toJulianDay() <= b) {
        // Draws from one day fewer and steps over the current day, which keeps the rest equally
        // likely. For 10..14 with current day 12, a draw of 10..13 maps to 10, 11, 13 or 14.
        int64_t day = program_random().randint(a, b - 1);
        if (day >= current_day->toJulianDay()) ++day;
        return QDate::fromJulianDay(day);
    }
    return QDate::fromJulianDay(program_random().randint(a, std::max(a, b)));
}

std::optional<QDate> pick_jump_date(const std::vector<QDate>& dates, const std::optional<QDate>& current_day,
                                    const std::optional<QDate>& candidate) {
    if (dates.empty()) return std::nullopt;
    std::vector<QDate> pool;
    for (const QDate& d : dates)
        if (!current_day || d != *current_day) pool.push_back(d);
    if (pool.empty()) pool = dates;
    if (!candidate) return pool[size_t(program_random().randint(0, int64_t(pool.size()) - 1))];
    const QDate* best = &pool.front();
    int64_t best_key = std::llabs(best->toJulianDay() - candidate->toJulianDay());
    for (const QDate& d : pool) {
        const int64_t key = std::llabs(d.toJulianDay() - candidate->toJulianDay());
        if (key < best_key) {
            best = &d;
            best_key = key;
        }
    }
    return *best;
}

}  // namespace tessaro
