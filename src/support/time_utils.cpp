#include "support/time_utils.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/frame/cast.h"
#include "platform/frame/ops.h"
#include "support/clock.h"
#include "support/datetime_parser.h"

#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <limits>

namespace tessaro {

namespace {

using frame::Column;
using frame::FramePtr;
using frame::TimeUnit;
using frame::TypeId;

// Exact total microseconds of a double count of seconds, rounded half to even; false when it
// does not fit.
bool seconds_to_micros_half_even(double seconds, int64_t& out) {
    if (!std::isfinite(seconds)) return false;
    if (seconds == 0.0) {
        out = 0;
        return true;
    }
    int exp = 0;
    const double mant = std::frexp(seconds, &exp);  // seconds = mant * 2^exp, 0.5 <= |mant| < 1
    const int64_t m = int64_t(std::ldexp(mant, 53));  // exact 53-bit integer
    const int shift = exp - 53;                      // seconds = m * 2^shift
    __int128 scaled = __int128(m) * 1'000'000;
    if (shift >= 0) {
        if (shift > 60) return false;
        const __int128 v = scaled << shift;
        if (v > __int128(INT64_MAX) || v < __int128(INT64_MIN)) return false;
        out = int64_t(v);
        return true;
    }
    const int rshift = -shift;
    if (rshift >= 120) {
        out = 0;
        return true;
    }
    const bool negative = scaled < 0;
    if (negative) scaled = -scaled;
    __int128 q = scaled >> rshift;
    const __int128 rem = scaled - (q << rshift);
    const __int128 half = __int128(1) << (rshift - 1);
    if (rem > half || (rem == half && (q & 1))) ++q;
    if (negative) q = -q;
    if (q > __int128(INT64_MAX) || q < __int128(INT64_MIN)) return false;
    out = int64_t(q);
    return true;
}

std::optional<DateTime> from_nanos_count(double nanos) {
    if (std::isnan(nanos) || nanos < 0) return std::nullopt;
    return TimeUtils::from_epoch_seconds(nanos / 1'000'000'000.0);
}

// A scalar's count as nanoseconds since the epoch (as a double, like the count/1e9 that follows),
// with years and months counted on the calendar.
std::optional<double> scalar_nanos(const DateTimeScalar& s) {
    constexpr double NS_PER_SECOND = 1e9;
    switch (s.unit) {
        case ScalarUnit::Year:
        case ScalarUnit::Month: {
            // Beyond the year 9999 before the count is scaled, so that scaling cannot overflow.
            constexpr int64_t MAX_MONTHS = (9999 - 1970 + 1) * 12;
            if (s.count > (s.unit == ScalarUnit::Year ? MAX_MONTHS / 12 : MAX_MONTHS)) return std::nullopt;
            const int64_t months = s.unit == ScalarUnit::Year ? s.count * 12 : s.count;
            const int64_t year = 1970 + (months >= 0 ? months / 12 : -((-months + 11) / 12));
            const int64_t month = months - (year - 1970) * 12 + 1;
            if (year < 1 || year > 9999) return std::nullopt;
            const int64_t days = days_from_civil(int(year), unsigned(month), 1);
            return double(days) * 86400.0 * NS_PER_SECOND;
        }
        case ScalarUnit::Week: return double(s.count) * 7 * 86400.0 * NS_PER_SECOND;
        case ScalarUnit::Day: return double(s.count) * 86400.0 * NS_PER_SECOND;
        case ScalarUnit::Hour: return double(s.count) * 3600.0 * NS_PER_SECOND;
        case ScalarUnit::Minute: return double(s.count) * 60.0 * NS_PER_SECOND;
        case ScalarUnit::Second: return double(s.count) * NS_PER_SECOND;
        case ScalarUnit::Millisecond: return double(s.count) * 1e6;
        case ScalarUnit::Microsecond: return double(s.count) * 1e3;
        case ScalarUnit::Nanosecond: return double(s.count);
    }
    return std::nullopt;
}

// Scalars at day precision or coarser give their midnight exactly (no rounding through doubles).
std::optional<DateTime> scalar_to_datetime(const DateTimeScalar& s) {
    if (s.not_a_time || s.count < 0) return std::nullopt;
    if (s.unit == ScalarUnit::Day || s.unit == ScalarUnit::Week) {
        constexpr int64_t MAX_DAYS = 3'000'000;  // past the year 9999
        if (s.count > (s.unit == ScalarUnit::Week ? MAX_DAYS / 7 : MAX_DAYS)) return std::nullopt;
        const int64_t days = s.unit == ScalarUnit::Week ? s.count * 7 : s.count;
        return DateTime::from_epoch_micros_checked(days * MICROS_PER_DAY);
    }
    const auto nanos = scalar_nanos(s);
    if (!nanos) return std::nullopt;
    return from_nanos_count(*nanos);
}

bool ends_with(const QString& s, QLatin1String suffix) { return s.endsWith(suffix); }

std::optional<DateTime> normalize_text(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (ends_with(text, QLatin1String(".000000000"))) return parse_iso8601(QStringView(text).chopped(3)).to_naive_utc();
    if (ends_with(text, QLatin1String(".000000"))) return parse_iso8601(text).to_naive_utc();
    return parse_datetime_tolerant(text).to_naive_utc();
}

// One compiled format per entry of text_time_formats(), for whole-column matching.
const std::vector<frame::TimeFormat>& compiled_text_formats() {
    static const std::vector<frame::TimeFormat> formats = [] {
        std::vector<frame::TimeFormat> out;
        for (const auto& f : TimeUtils::text_time_formats()) out.emplace_back(f);
        return out;
    }();
    return formats;
}

}  // namespace

const std::vector<std::string>& TimeUtils::text_time_formats() {
    static const std::vector<std::string> formats{
        "%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M:%S.%f", "%Y-%m-%d %H:%M:%S.%f%z", "%Y-%m-%dT%H:%M:%S.%f",
        "%Y-%m-%dT%H:%M:%S",
    };
    return formats;
}

std::optional<DateTime> TimeUtils::from_epoch_seconds(double seconds) {
    int64_t micros = 0;
    if (!seconds_to_micros_half_even(seconds, micros)) return std::nullopt;
    return DateTime::from_epoch_micros_checked(micros);
}

std::optional<DateTime> TimeUtils::normalize_time(const TimeValue& x) {
    const auto& v = x.value();
    // The order of these tests is the order in which kinds are told apart.
    if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
    if (const auto* dt = std::get_if<DateTime>(&v)) return *dt;
    if (const auto* z = std::get_if<ZonedDateTime>(&v)) return z->to_utc();
    if (const auto* s = std::get_if<DateTimeScalar>(&v)) return scalar_to_datetime(*s);
    if (const auto* q = std::get_if<QDateTime>(&v)) return from_qdatetime(*q);
    if (const auto* d = std::get_if<QDate>(&v)) {
        if (!d->isValid()) return std::nullopt;
        return DateTime::try_from_fields(d->year(), d->month(), d->day());
    }
    if (const auto* t = std::get_if<QString>(&v)) return normalize_text(*t);
    if (const auto* i = std::get_if<int64_t>(&v)) {
        if (*i < 0) return std::nullopt;
        return from_nanos_count(double(*i));
    }
    if (const auto* f = std::get_if<double>(&v)) return from_nanos_count(*f);
    const auto& other = std::get<UnsupportedValue>(v);
    throw Error(QStringLiteral("[TimeUtils] Không hỗ trợ kiểu %1").arg(other.type_name));
}

frame::FramePtr TimeUtils::normalize_dataframe(const frame::FramePtr& df, const std::string& time_col) {
    if (!df) return df;
    const Column* col = df->find(time_col);
    if (!col) return df;
    const auto& type = col->type();
    if (type.is_naive_datetime(TimeUnit::Nanoseconds)) return df;
    try {
        if (type.id == TypeId::Text) {
            for (const auto& f : compiled_text_formats()) {
                if (auto converted = frame::try_parse_datetime(*col, {f}, TimeUnit::Nanoseconds))
                    return df->with_column(std::move(*converted));
            }
            return df;
        }
        if (type.is_naive_datetime(TimeUnit::Microseconds))
            return df->with_column(frame::cast(*col, frame::DataType::datetime(TimeUnit::Nanoseconds)));
    } catch (const std::exception&) {
        log_caught_failure("converting a frame's time column");
        // Never fails: a frame that cannot be converted comes back as it was.
    }
    return df;
}

std::optional<TimeUtils::UnreadTime> TimeUtils::first_unread_time(const frame::Column& text) {
    if (text.type().id != frame::TypeId::Text) return std::nullopt;
    // A time the column would hold: read by the format and within the nanosecond column's range.
    const auto reads = [](const frame::TimeFormat& f, std::string_view s) {
        int64_t micros = 0;
        constexpr int64_t LIMIT = std::numeric_limits<int64_t>::max() / 1000;
        return f.parse(s, micros) && micros <= LIMIT && micros >= -LIMIT;
    };
    const std::vector<frame::TimeFormat>& formats = compiled_text_formats();
    const frame::TimeFormat* form = nullptr;
    for (int64_t i = 0; i < text.size(); ++i) {
        if (text.is_null(i)) continue;
        const std::string_view value = text.text(i);
        if (!form) {
            for (const auto& f : formats)
                if (reads(f, value)) {
                    form = &f;
                    break;
                }
            if (!form) return UnreadTime{std::string(value), std::nullopt};
            continue;
        }
        if (!reads(*form, value)) return UnreadTime{std::string(value), form->pattern()};
    }
    return std::nullopt;
}

QDate TimeUtils::to_qdate(const std::optional<DateTime>& dt) {
    if (!dt) return QDate();
    return dt->date();
}

QDateTime TimeUtils::to_qdatetime(const std::optional<DateTime>& dt) {
    if (!dt) return QDateTime();
    const QDate date = dt->date();
    const QTime time(dt->hour(), dt->minute(), dt->second());
    QDateTime out(date, time, Qt::LocalTime);
    if (out.isValid()) return out;
    // A wall time inside a daylight-saving gap: step forward to the first valid local minute.
    for (int minutes = 1; minutes <= 180; ++minutes) {
        QDateTime probe(date, time.addSecs(minutes * 60), Qt::LocalTime);
        if (time.addSecs(minutes * 60) < time) probe = QDateTime(date.addDays(1), time.addSecs(minutes * 60), Qt::LocalTime);
        if (probe.isValid()) return probe;
    }
    return out;
}

std::optional<DateTime> TimeUtils::from_qdatetime(const QDateTime& value) {
    if (!value.isValid()) return std::nullopt;
    const QDate d = value.date();
    const QTime t = value.time();
    return DateTime::try_from_fields(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec() * 1000);
}

}  // namespace tessaro
