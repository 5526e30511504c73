/*
 * Turns one signed count of microseconds since 1970-01-01 into calendar fields and text, and back.
 * On the way in, fields are checked, converted to a day number and summed with the time of day. On
 * the way out, floor division splits the count into a day number and a non-negative rest of the
 * day. Nothing derived is cached, so each field getter repeats that split. The field-wise
 * factories refuse bad input, while adding seconds works on the bare count without a range check,
 * so a result can leave the years 1 to 9999.
 */
#include "support/datetime.h"

#include "platform/base/error.h"
#include "platform/frame/calendar.h"

#include <cmath>
#include <cstdio>

namespace tessaro {

namespace {

using frame::floor_div;

// Fixed English names, independent of the system locale. strftime indexes them with the month
// minus one, so January must stay first.
const char* const MONTH_ABBR[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const MONTH_NAME[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
// Monday comes first because the result of weekday() is used directly as the index.
const char* const DAY_ABBR[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const DAY_NAME[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

}  // namespace

// The calendar arithmetic is the frame layer's, so that frames and DateTime agree on every date.
int64_t days_from_civil(int year, unsigned month, unsigned day) { return frame::days_from_civil(year, month, day); }

void civil_from_days(int64_t days, int& year, unsigned& month, unsigned& day) {
    frame::civil_from_days(days, year, month, day);
}

bool is_valid_date(int year, int month, int day) { return frame::is_valid_civil_date(year, month, day); }

std::optional<DateTime> DateTime::try_from_fields(int year, int month, int day, int hour, int minute, int second,
                                                  int microsecond) {
    // The date is checked first because the casts to unsigned below would turn a negative month or
    // day into a huge value.
    if (!is_valid_date(year, month, day)) return std::nullopt;
    // Second 60 is refused, so a leap second has no DateTime; the system clock caps its seconds at
    // 59 before calling from_fields.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || microsecond < 0 ||
        microsecond > 999999)
        return std::nullopt;
    int64_t days = days_from_civil(year, unsigned(month), unsigned(day));
    return DateTime(days * MICROS_PER_DAY + hour * MICROS_PER_HOUR + minute * MICROS_PER_MINUTE +
                    second * MICROS_PER_SECOND + microsecond);
}

DateTime DateTime::from_fields(int year, int month, int day, int hour, int minute, int second, int microsecond) {
    auto value = try_from_fields(year, month, day, hour, minute, second, microsecond);
    if (!value) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "Ngày giờ không hợp lệ: %04d-%02d-%02d %02d:%02d:%02d.%06d", year, month, day,
                      hour, minute, second, microsecond);
        throw Error(buf);
    }
    return *value;
}

DateTime DateTime::min() { return DateTime(days_from_civil(1, 1, 1) * MICROS_PER_DAY); }
// One microsecond before the midnight that ends 9999-12-31, which makes the bound inclusive.
DateTime DateTime::max() { return DateTime((days_from_civil(9999, 12, 31) + 1) * MICROS_PER_DAY - 1); }

std::optional<DateTime> DateTime::from_epoch_micros_checked(int64_t micros) {
    if (micros < min()._micros || micros > max()._micros) return std::nullopt;
    return DateTime(micros);
}

// The result is midnight of that day. An invalid QDate reports year 0, which from_fields refuses
// by throwing.
DateTime DateTime::from_qdate(const QDate& date) {
    return from_fields(date.year(), date.month(), date.day());
}

// Plain division would round towards zero and put times before 1970 on the wrong day. Here -1
// microsecond is day -1 with 86,399,999,999 microseconds of that day elapsed, so hour() gives 23.
int64_t DateTime::days_since_epoch() const { return floor_div(_micros, MICROS_PER_DAY); }

int DateTime::year() const {
    int y;
    unsigned m, d;
    civil_from_days(days_since_epoch(), y, m, d);
    return y;
}
int DateTime::month() const {
    int y;
    unsigned m, d;
    civil_from_days(days_since_epoch(), y, m, d);
    return int(m);
}
int DateTime::day() const {
    int y;
    unsigned m, d;
    civil_from_days(days_since_epoch(), y, m, d);
    return int(d);
}
int DateTime::hour() const { return int((_micros - days_since_epoch() * MICROS_PER_DAY) / MICROS_PER_HOUR); }
int DateTime::minute() const {
    return int(((_micros - days_since_epoch() * MICROS_PER_DAY) % MICROS_PER_HOUR) / MICROS_PER_MINUTE);
}
int DateTime::second() const {
    return int(((_micros - days_since_epoch() * MICROS_PER_DAY) % MICROS_PER_MINUTE) / MICROS_PER_SECOND);
}
int DateTime::microsecond() const { return int((_micros - days_since_epoch() * MICROS_PER_DAY) % MICROS_PER_SECOND); }

int DateTime::weekday() const {
    // 1970-01-01 was a Thursday (3 with Monday = 0).
    int64_t d = days_since_epoch();
    // Adding 7 keeps the sum non-negative for days before 1970: day -1 gives (-1 + 7 + 3) % 7 = 2,
    // a Wednesday.
    return int(((d % 7) + 7 + 3) % 7);
}

int DateTime::day_of_year() const {
    int y = year();
    // The difference is 0 on 1 January, hence the + 1; 31 December of a leap year gives 366.
    return int(days_since_epoch() - days_from_civil(y, 1, 1)) + 1;
}

QDate DateTime::date() const {
    int y;
    unsigned m, d;
    civil_from_days(days_since_epoch(), y, m, d);
    return QDate(y, int(m), int(d));
}

DateTime DateTime::date_start() const { return DateTime(days_since_epoch() * MICROS_PER_DAY); }

DateTime DateTime::add_seconds(double seconds) const {
    // Rounds to the nearest microsecond, halves away from zero. A bare cast would lose a
    // microsecond whenever the product falls just below a whole number.
    return DateTime(_micros + int64_t(std::llround(seconds * double(MICROS_PER_SECOND))));
}

std::string DateTime::isoformat(char sep) const {
    int y;
    unsigned m, d;
    civil_from_days(days_since_epoch(), y, m, d);
    char buf[40];
    int us = microsecond();
    // The fraction is padded to six digits, so 5 microseconds are written ".000005".
    if (us != 0)
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u%c%02d:%02d:%02d.%06d", y, m, d, sep, hour(), minute(), second(),
                      us);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u%c%02d:%02d:%02d", y, m, d, sep, hour(), minute(), second());
    return buf;
}

std::string DateTime::strftime(std::string_view format) const {
    int y;
    unsigned m, d;
    civil_from_days(days_since_epoch(), y, m, d);
    std::string out;
    char buf[16];
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // A "%" at the very end of the format has no code after it and is copied as it is.
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        char code = format[++i];
        switch (code) {
            case 'Y': std::snprintf(buf, sizeof buf, "%04d", y); out += buf; break;
            case 'y': std::snprintf(buf, sizeof buf, "%02d", y % 100); out += buf; break;
            case 'm': std::snprintf(buf, sizeof buf, "%02u", m); out += buf; break;
            case 'd': std::snprintf(buf, sizeof buf, "%02u", d); out += buf; break;
            case 'H': std::snprintf(buf, sizeof buf, "%02d", hour()); out += buf; break;
            // Hours 0 and 12 both show as 12, and 15 shows as 03.
            case 'I': std::snprintf(buf, sizeof buf, "%02d", hour() % 12 == 0 ? 12 : hour() % 12); out += buf; break;
            case 'p': out += hour() < 12 ? "AM" : "PM"; break;
            case 'M': std::snprintf(buf, sizeof buf, "%02d", minute()); out += buf; break;
            case 'S': std::snprintf(buf, sizeof buf, "%02d", second()); out += buf; break;
            case 'f': std::snprintf(buf, sizeof buf, "%06d", microsecond()); out += buf; break;
            case 'j': std::snprintf(buf, sizeof buf, "%03d", day_of_year()); out += buf; break;
            case 'b': out += MONTH_ABBR[m - 1]; break;
            case 'B': out += MONTH_NAME[m - 1]; break;
            case 'a': out += DAY_ABBR[weekday()]; break;
            case 'A': out += DAY_NAME[weekday()]; break;
            case '%': out += '%'; break;
            // An unknown code is kept together with its percent sign, so "%Q" comes out as "%Q".
            default: out += '%'; out += code; break;
        }
    }
    return out;
}

}  // namespace tessaro
