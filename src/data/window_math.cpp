/*
 * Holds the time arithmetic and timeframe lookups behind data windows. Shifts by days or seconds
 * go through one helper that rounds to whole microseconds and stops at the ends of the DateTime
 * range. Column bounds go through datetime_of_count, which turns a raw count at any of three units
 * into a DateTime or into nothing when it does not fit.
 */
#include "data/window_math.h"

#include "platform/frame/ops.h"

#include <cmath>

namespace tessaro {

namespace {

// Micros between the ends of the supported range; no shift can usefully exceed it.
double max_span_micros() {
    static const double span = double(DateTime::max().micros() - DateTime::min().micros());
    return span;
}

DateTime shift_micros(DateTime t, double micros) {
    // NaN would pass both range tests below, and casting it to an integer is undefined, so the
    // time stays unchanged.
    if (std::isnan(micros)) return t;
    const double rounded = std::nearbyint(micros);  // the default rounding mode: ties to even
    // Infinities and huge shifts must be caught before the cast, which is undefined for values
    // outside int64_t.
    if (rounded >= max_span_micros()) return DateTime::max();
    if (rounded <= -max_span_micros()) return DateTime::min();
    const int64_t delta = int64_t(rounded);
    // The limit is moved by delta instead of the time, so the comparison itself cannot overflow.
    if (delta > 0 && t.micros() > DateTime::max().micros() - delta) return DateTime::max();
    if (delta < 0 && t.micros() < DateTime::min().micros() - delta) return DateTime::min();
    return t.add_micros(delta);
}

}  // namespace

DateTime shift_days(DateTime t, double days) { return shift_micros(t, days * double(MICROS_PER_DAY)); }

DateTime shift_seconds(DateTime t, double seconds) { return shift_micros(t, seconds * double(MICROS_PER_SECOND)); }

std::optional<DateTime> datetime_of_count(int64_t count, frame::TimeUnit unit) {
    switch (unit) {
        case frame::TimeUnit::Nanoseconds: {
            // Floor division, so a time before 1970 is cut towards the past like a positive one.
            int64_t micros = count / 1000;
            // Division truncates towards zero: -1500 gives -1 with remainder -500, and the
            // decrement makes it -2.
            if (count % 1000 < 0) --micros;
            return DateTime::from_epoch_micros_checked(micros);
        }
        case frame::TimeUnit::Microseconds: return DateTime::from_epoch_micros_checked(count);
        case frame::TimeUnit::Milliseconds:
            // Checked before multiplying, because signed overflow is undefined.
            if (count > INT64_MAX / 1000 || count < INT64_MIN / 1000) return std::nullopt;
            return DateTime::from_epoch_micros_checked(count * 1000);
    }
    return std::nullopt;
}

std::optional<std::pair<DateTime, DateTime>> time_bounds(const frame::Column& column) {
    if (!column.type().is_datetime()) return std::nullopt;
    const frame::Scalar lo = frame::min(column);
    const frame::Scalar hi = frame::max(column);
    // Either bound being null means there is no range to report.
    if (lo.is_null() || hi.is_null()) return std::nullopt;
    const auto first = datetime_of_count(lo.as_int64(), column.type().unit);
    const auto last = datetime_of_count(hi.as_int64(), column.type().unit);
    if (!first || !last) return std::nullopt;
    return std::make_pair(*first, *last);
}

const TimeframeRow* find_timeframe(QStringView code) {
    // Compared in place: the replay step looks codes up on every tick.
    for (const auto& row : detail::TIMEFRAMES)
        if (code == QLatin1String(row.code.data(), qsizetype(row.code.size()))) return &row;
    return nullptr;
}

double history_days_for(QStringView code) {
    const TimeframeRow* row = find_timeframe(code);
    return row ? row->history_days : UNKNOWN_TIMEFRAME_HISTORY_DAYS;
}

}  // namespace tessaro
