#pragma once
// TimeUtils: every time value that enters the program becomes one naive date-time. Zoned values
// are converted to UTC and lose their zone; counts since the epoch are read as UTC; naive values
// keep their wall-clock fields. Frames get one nanosecond date-time column.

#include "platform/frame/frame.h"
#include "support/datetime.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessaro {

// A wall-clock time with its offset from UTC (the UTC instant is `wall - offset`).
struct ZonedDateTime {
    DateTime wall;
    int utc_offset_seconds = 0;
    DateTime to_utc() const { return wall.add_micros(-int64_t(utc_offset_seconds) * MICROS_PER_SECOND); }
};

// A 64-bit date-time scalar of the numeric arrays: a count since the epoch in a unit.
enum class ScalarUnit { Year, Month, Week, Day, Hour, Minute, Second, Millisecond, Microsecond, Nanosecond };
struct DateTimeScalar {
    int64_t count = 0;
    ScalarUnit unit = ScalarUnit::Nanosecond;
    bool not_a_time = false;
};

// A value of a kind TimeUtils does not take (a list, a plain calendar date, a time of day...),
// named as the message shows it.
struct UnsupportedValue {
    QString type_name;
};

// The kinds of value normalize_time tells apart, in the order it tests them.
class TimeValue {
public:
    using Variant = std::variant<std::monostate, DateTime, ZonedDateTime, DateTimeScalar, QDateTime, QDate, QString,
                                 int64_t, double, UnsupportedValue>;
    TimeValue() = default;
    TimeValue(std::nullopt_t) {}
    TimeValue(DateTime v) : _v(v) {}
    TimeValue(const std::optional<DateTime>& v) {
        if (v) _v = *v;
    }
    TimeValue(ZonedDateTime v) : _v(v) {}
    TimeValue(DateTimeScalar v) : _v(v) {}
    TimeValue(const QDateTime& v) : _v(v) {}
    TimeValue(const QDate& v) : _v(v) {}
    TimeValue(const QString& v) : _v(v) {}
    TimeValue(const char* v) : _v(QString::fromUtf8(v)) {}
    TimeValue(int v) : _v(int64_t(v)) {}
    TimeValue(long v) : _v(int64_t(v)) {}
    TimeValue(long long v) : _v(int64_t(v)) {}
    TimeValue(double v) : _v(v) {}
    TimeValue(UnsupportedValue v) : _v(std::move(v)) {}

    const Variant& value() const { return _v; }

private:
    Variant _v;
};

class TimeUtils {
public:
    TimeUtils() = delete;

    // Absent for an absent value, an empty or blank text, a not-a-time scalar, a NaN, a negative
    // count and a count or scalar outside the years 1 to 9999. Fails with tessaro::Error
    // "[TimeUtils] Không hỗ trợ kiểu {0}" for a rejected kind; a text that cannot be read fails
    // with the parser's error.
    static std::optional<DateTime> normalize_time(const TimeValue& x);

    // The frame with its time column as naive nanosecond date-times; the very same frame when
    // there is nothing to do or the column cannot be converted. Never fails. A text column takes
    // the first of text_time_formats() that every non-null value fits.
    static frame::FramePtr normalize_dataframe(const frame::FramePtr& df, const std::string& time_col = "datetime");

    // The formats in which the program reads time texts of frames, in the order they are tried
    // ("%Y-%m-%d %H:%M:%S", then with ".%f", with ".%f%z", "T" with ".%f", "T" alone).
    static const std::vector<std::string>& text_time_formats();

    // Why normalize_dataframe leaves a text time column as text: one format must read every value,
    // so the value told is the first that the format of the column's first time does not read,
    // with that format; the first time itself, with no format, when none reads it. Absent when the
    // column converts or holds no time.
    struct UnreadTime {
        std::string value;
        std::optional<std::string> format;
    };
    static std::optional<UnreadTime> first_unread_time(const frame::Column& text);

    static QDate to_qdate(const std::optional<DateTime>& dt);
    // Local time spec; the fraction of a second is cut off. A naive time that does not exist
    // in local time (a daylight-saving gap) comes out as the nearest valid local time.
    static QDateTime to_qdatetime(const std::optional<DateTime>& dt);
    // The wall-clock fields of a QDateTime (its time spec ignored); absent when invalid.
    static std::optional<DateTime> from_qdatetime(const QDateTime& value);

    // Nearest microsecond (halves to even) of a count of seconds since the epoch; absent
    // outside the years 1 to 9999.
    static std::optional<DateTime> from_epoch_seconds(double seconds);
};

}  // namespace tessaro
