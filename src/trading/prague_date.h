#pragma once
// The calendar date in Europe/Prague, where a challenge day starts. The system's zone database
// is used when it has the zone; otherwise the EU rule: UTC+1, and UTC+2 from the last Sunday of
// March 01:00 UTC to the last Sunday of October 01:00 UTC.

#include "support/datetime.h"

#include <QDate>

namespace tessaro {

// The date in Prague at the UTC instant `utc`.
QDate prague_date(DateTime utc);
// The same by the EU rule alone.
QDate prague_date_by_eu_rule(DateTime utc);

}  // namespace tessaro
