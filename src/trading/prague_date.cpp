/*
 * Turns a UTC instant into Prague's calendar date, through Qt's zone data when that zone is valid
 * and through a computed EU summer-time offset otherwise.
 */
#include "trading/prague_date.h"

#include <QDateTime>
#include <QTimeZone>

namespace tessaro {

namespace {

// 01:00 UTC on the last Sunday of the month.
DateTime last_sunday_0100_utc(int year, int month) {
    const QDate last = QDate(year, month, 1).addMonths(1).addDays(-1);
    // dayOfWeek() gives 1 for Monday to 7 for Sunday, so % 7 leaves a Sunday in place; 31 October
    // 2024, a Thursday (4), goes back to the 27th.
    const QDate sunday = last.addDays(-(last.dayOfWeek() % 7));
    return DateTime::from_qdate(sunday).add_micros(MICROS_PER_HOUR);
}

}  // namespace

QDate prague_date_by_eu_rule(DateTime utc) {
    const int year = utc.year();
    const bool summer = utc >= last_sunday_0100_utc(year, 3) && utc < last_sunday_0100_utc(year, 10);
    return utc.add_micros((summer ? 2 : 1) * MICROS_PER_HOUR).date();
}

QDate prague_date(DateTime utc) {
    static const QTimeZone zone("Europe/Prague");
    if (!zone.isValid()) return prague_date_by_eu_rule(utc);
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(utc.micros() / 1000, QTimeZone::utc());
    return instant.toTimeZone(zone).date();
}

}  // namespace tessaro
