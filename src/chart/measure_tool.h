#pragma once
// The texts of the measuring tool: the time between two bars, the price change and its percent,
// as "Time: 1h30m | Price: +0.0125 (+1.00%)". The chart's measuring members draw them.

#include <QString>

namespace tessaro::measure {

// A signed span of minutes: whole days from a day up ("1d"), hours and any minutes from an
// hour up ("1h30m", "2h"), whole minutes below ("59m"); a "-" before a negative span ("-0m").
QString span_text(double minutes);
// The price change written "+.5f" and stripped ("+0.0125", "+2", "-1.5", "+0").
QString price_change_text(double difference);
// " (+1.25%)" when |percent| >= 0.01, else empty.
QString percent_text(double percent);
// The percent of the change from y1 to y2 against y1 (y2 when |y1| <= 1e-08); 0 for a base of 0.
double percent_change(double y1, double y2);
// The whole line for a span of minutes between the bars and the two prices.
QString measurement_text(double minutes, double y1, double y2);

}  // namespace tessaro::measure
