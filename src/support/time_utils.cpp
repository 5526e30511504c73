#include "support/time_utils.h"

#include "platform/base/error.h"
#include "platform/frame/ops.h"
#include "support/clock.h"
#include "support/datetime_parser.h"

#include <QTimeZone>

#include <cmath>
#include <cstring>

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
        const int64_t days = s.unit == ScalarUnit::Week ? s.count * 7 : s.count;
        if (days > 3'000'000) return std::nullopt;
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

// ---- text column conversion with the five formats ----

struct FormatSpec {
    char date_time_sep;  // ' ' or 'T'
    bool fraction;       // ".%f" required
    bool offset;         // "%z" required
};

constexpr FormatSpec TEXT_FORMATS[] = {
    {' ', false, false},  // %Y-%m-%d %H:%M:%S
    {' ', true, false},   // %Y-%m-%d %H:%M:%S.%f
    {' ', true, true},    // %Y-%m-%d %H:%M:%S.%f%z
    {'T', true, false},   // %Y-%m-%dT%H:%M:%S.%f
    {'T', false, false},  // %Y-%m-%dT%H:%M:%S
};

bool digits_at(std::string_view s, size_t pos, size_t count, int& out) {
    if (pos + count > s.size()) return false;
    int v = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Exact match of one value against a format; the result in nanoseconds since the epoch (UTC
// when an offset is read).
bool match_format(std::string_view s, const FormatSpec& f, int64_t& nanos) {
    int Y, m, d, H, M, S;
    if (s.size() < 19) return false;
    if (!digits_at(s, 0, 4, Y) || s[4] != '-' || !digits_at(s, 5, 2, m) || s[7] != '-' || !digits_at(s, 8, 2, d))
        return false;
    if (s[10] != f.date_time_sep) return false;
    if (!digits_at(s, 11, 2, H) || s[13] != ':' || !digits_at(s, 14, 2, M) || s[16] != ':' || !digits_at(s, 17, 2, S))
        return false;
    size_t pos = 19;
    int64_t frac_ns = 0;
    if (f.fraction) {
        if (pos >= s.size() || s[pos] != '.') return false;
        ++pos;
        size_t digits = 0;
        int64_t value = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && digits < 6) {
            value = value * 10 + (s[pos] - '0');
            ++digits;
            ++pos;
        }
        if (digits == 0) return false;  // %f takes 1 to 6 digits
        for (size_t k = digits; k < 9; ++k) value *= 10;
        frac_ns = value;
    }
    int offset_seconds = 0;
    if (f.offset) {
        if (pos >= s.size()) return false;
        const char sign = s[pos];
        if (sign == 'Z') {
            ++pos;
        } else {
            if (sign != '+' && sign != '-') return false;
            int oh, om = 0;
            if (!digits_at(s, pos + 1, 2, oh)) return false;
            pos += 3;
            if (pos < s.size() && s[pos] == ':') ++pos;
            if (!digits_at(s, pos, 2, om)) return false;
            pos += 2;
            offset_seconds = (sign == '+' ? 1 : -1) * (oh * 3600 + om * 60);
        }
    }
    if (pos != s.size()) return false;
    if (!is_valid_date(Y, m, d) || H > 23 || M > 59 || S > 59) return false;
    const int64_t days = days_from_civil(Y, unsigned(m), unsigned(d));
    const int64_t secs = days * 86400 + H * 3600 + M * 60 + S - offset_seconds;
    nanos = secs * 1'000'000'000 + frac_ns;
    return true;
}

// Converts a whole text column with one format; absent when a non-null value does not match.
std::optional<Column> convert_text_column(const Column& c, const FormatSpec& f) {
    const int64_t n = c.size();
    std::vector<int64_t> values(size_t(n), 0);
    std::vector<bool> valid;
    if (c.null_count() > 0) valid.assign(size_t(n), true);
    for (int64_t i = 0; i < n; ++i) {
        if (c.is_null(i)) {
            valid[size_t(i)] = false;
            continue;
        }
        int64_t ns = 0;
        if (!match_format(c.text(i), f, ns)) return std::nullopt;
        values[size_t(i)] = ns;
    }
    return Column::from_datetime(c.name(), std::move(values), TimeUnit::Nanoseconds, {}, valid);
}

}  // namespace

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
            for (const auto& f : TEXT_FORMATS) {
                if (auto converted = convert_text_column(*col, f)) return df->with_column(std::move(*converted));
            }
            return df;
        }
        if (type.is_naive_datetime(TimeUnit::Microseconds)) {
            const auto us = col->i64();
            std::vector<int64_t> ns(us.size());
            for (size_t i = 0; i < us.size(); ++i) ns[i] = us[i] * 1000;
            std::vector<bool> valid;
            if (col->null_count() > 0) {
                valid.assign(us.size(), true);
                for (size_t i = 0; i < us.size(); ++i) valid[i] = col->is_valid(int64_t(i));
            }
            return df->with_column(Column::from_datetime(col->name(), std::move(ns), TimeUnit::Nanoseconds, {}, valid));
        }
    } catch (const std::exception&) {
        // Never fails: a frame that cannot be converted comes back as it was.
    }
    return df;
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
