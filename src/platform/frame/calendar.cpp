/*
 * Converts between dates and day counts by letting the year begin in March, which puts the leap
 * day last, and by working in eras of 400 years, each 146097 days long.
 */
#include "platform/frame/calendar.h"

namespace tessaro::frame {

int64_t days_from_civil(int year, unsigned month, unsigned day) {
    const int64_t y = int64_t(year) - (month <= 2 ? 1 : 0);
    // 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
    // 719468 is 0.
    const int64_t era = floor_div(y, 400);
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void civil_from_days(int64_t days, int& year, unsigned& month, unsigned& day) {
    days += 719468;
    const int64_t era = floor_div(days, 146097);
    const auto doe = unsigned(days - era * 146097);
    // Takes out the leap days first, so that dividing by 365 gives the year of the era. Day -1 has
    // doe 135079 and yoe 369, and ends as 1969-12-31.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = int(y + (month <= 2 ? 1 : 0));
}

bool is_valid_civil_date(int year, int month, int day) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    // 2000 is a leap year, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int limit = month == 2 && leap ? 29 : DAYS[month - 1];
    return day <= limit;
}

}  // namespace tessaro::frame
