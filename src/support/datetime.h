#pragma once
// The program's one time type: a naive date-time (no zone, no daylight-saving rule) held as
// microseconds since 1970-01-01 00:00, covering the years 1 to 9999.

#include <QDate>
#include <QString>

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace tessaro {

using Microseconds = std::chrono::microseconds;

inline constexpr int64_t MICROS_PER_SECOND = 1'000'000;
inline constexpr int64_t MICROS_PER_MINUTE = 60 * MICROS_PER_SECOND;
inline constexpr int64_t MICROS_PER_HOUR = 60 * MICROS_PER_MINUTE;
inline constexpr int64_t MICROS_PER_DAY = 24 * MICROS_PER_HOUR;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t days_from_civil(int year, unsigned month, unsigned day);
void civil_from_days(int64_t days, int& year, unsigned& month, unsigned& day);
// A date of the years 1 to 9999.
bool is_valid_date(int year, int month, int day);

class DateTime {
public:
    constexpr DateTime() = default;

    // Field-wise construction; throws tessaro::Error on a field out of range.
    static DateTime from_fields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                int microsecond = 0);
    // Field-wise construction without throwing.
    static std::optional<DateTime> try_from_fields(int year, int month, int day, int hour = 0, int minute = 0,
                                                   int second = 0, int microsecond = 0);
    static constexpr DateTime from_micros(int64_t micros) { return DateTime(micros); }
    // A count since the epoch in a given unit; absent outside the years 1 to 9999.
    static std::optional<DateTime> from_epoch_micros_checked(int64_t micros);
    static DateTime from_qdate(const QDate& date);

    static DateTime min();  // 0001-01-01 00:00:00
    static DateTime max();  // 9999-12-31 23:59:59.999999

    constexpr int64_t micros() const { return _micros; }
    int64_t nanos() const { return _micros * 1000; }

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int microsecond() const;
    // Monday = 0 ... Sunday = 6.
    int weekday() const;
    int day_of_year() const;

    QDate date() const;
    DateTime date_start() const;  // midnight of the same day
    int64_t days_since_epoch() const;

    // "YYYY-MM-DDTHH:MM:SS[.ffffff]" (fraction only when it is not zero); `sep` between date and time.
    std::string isoformat(char sep = 'T') const;
    QString to_qstring(char sep = 'T') const { return QString::fromStdString(isoformat(sep)); }
    // The strftime codes %Y %m %d %H %M %S %f %y %b %B %a %A %j %p %I %%.
    std::string strftime(std::string_view format) const;

    DateTime add_micros(int64_t delta) const { return DateTime(_micros + delta); }
    DateTime add_seconds(double seconds) const;
    DateTime add_days(int64_t days) const { return DateTime(_micros + days * MICROS_PER_DAY); }

    friend constexpr auto operator<=>(const DateTime&, const DateTime&) = default;
    friend DateTime operator+(DateTime t, Microseconds d) { return DateTime(t._micros + d.count()); }
    friend DateTime operator-(DateTime t, Microseconds d) { return DateTime(t._micros - d.count()); }
    friend Microseconds operator-(DateTime a, DateTime b) { return Microseconds(a._micros - b._micros); }

    // Seconds between two times as a double (the difference's total_seconds()).
    static double seconds_between(DateTime later, DateTime earlier) {
        return double(later._micros - earlier._micros) / double(MICROS_PER_SECOND);
    }

private:
    constexpr explicit DateTime(int64_t micros) : _micros(micros) {}
    int64_t _micros = 0;
};

using OptDateTime = std::optional<DateTime>;

}  // namespace tessaro
