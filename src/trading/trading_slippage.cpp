// Session detection and the random slippage of market fills.

#include "platform/base/error.h"
#include "support/random.h"
#include "trading/slippage.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

constexpr double HOURS_PER_DAY = 24.0;
constexpr double MINUTES_PER_HOUR = 60.0;
constexpr double SECONDS_PER_HOUR = 3600.0;

// Seconds are dropped: 09:30:59 gives 9.5.
double hour_of_day(DateTime dt) { return dt.hour() + dt.minute() / MINUTES_PER_HOUR; }

bool in_window(const SessionWindow& window, double hour) {
    // A window that closes at a smaller hour than it opens runs over midnight. With 22 to 5, hours
    // 23 and 3 are inside and 5 is not, as the closing hour is excluded. Equal hours fall to the
    // next line and contain nothing.
    if (window.close_h < window.open_h) return hour >= window.open_h || hour < window.close_h;
    return hour >= window.open_h && hour < window.close_h;
}

const SessionRange& session_range(const QString& session) {
    for (const auto& range : SESSION_RANGES)
        if (session == QLatin1StringView(range.session)) return range;
    return FALLBACK_SESSION_RANGE;
}

double phase_multiplier(const QString& phase) {
    for (const auto& entry : PHASE_MULTIPLIER)
        if (phase == QLatin1StringView(entry.phase)) return entry.factor;
    // An unlisted phase leaves the session's maximum as it is.
    return 1.0;
}

// A naive wall-clock time in the named zone, as UTC.
DateTime wall_time_in_zone_to_utc(DateTime wall, const QString& tz) {
    const QTimeZone zone(tz.toUtf8());
    // An unknown zone name is an error and does not fall back to the offset or to UTC, which would
    // put the fill in another session.
    if (!zone.isValid()) throw Error(QStringLiteral("Không tìm thấy múi giờ: ") + tz);
    // Built in the zone itself, so that the offset looked up below is the one in force at that
    // local time, daylight saving included. Cutting to milliseconds touches only this lookup; the
    // result is shifted from `wall`.
    const QDateTime local(wall.date(), QTime(wall.hour(), wall.minute(), wall.second(), wall.microsecond() / 1000),
                          zone);
    return wall.add_seconds(-double(zone.offsetFromUtc(local)));
}

// The fill time as UTC: a zoned time converts itself; a naive one is read through the zone
// name, then the offset, else taken as UTC.
std::optional<DateTime> fill_time_utc(const SlippageRequest& request) {
    if (!request.current_time) return std::nullopt;
    if (const auto* zoned = std::get_if<ZonedDateTime>(&*request.current_time)) return zoned->to_utc();
    const DateTime naive = std::get<DateTime>(*request.current_time);
    if (request.tz) return wall_time_in_zone_to_utc(naive, *request.tz);
    // The offset counts hours ahead of UTC, so it is taken away: +7 moves 09:00 back 25200 seconds
    // to 02:00.
    if (request.tz_offset_hours) return naive.add_seconds(-*request.tz_offset_hours * SECONDS_PER_HOUR);
    return naive;
}

}  // namespace

SessionInfo _detect_session_info(const std::optional<DateTime>& dt) {
    // Both callers pass on an empty fill time and rely on this throw: they dereference the same
    // optional right after the call.
    if (!dt) throw Error(QStringLiteral("Thời gian không được để trống"));
    double hour = hour_of_day(*dt);

    // Stands when no window holds the hour. Where windows overlap, the first in table order wins.
    const SessionWindow* window = &OFF_SESSION;
    for (const auto& candidate : SESSION_WINDOWS) {
        if (in_window(candidate, hour)) {
            window = &candidate;
            break;
        }
    }
    const double open_h = window->open_h;
    double close_h = window->close_h;
    // Puts a window over midnight on one rising scale. For 22 to 5 at hour 3, the close becomes 29
    // and the hour 27, so progress is 5 / 7, about 0.71. The returned close_h keeps the added 24.
    if (close_h < open_h) {
        close_h += HOURS_PER_DAY;
        if (hour < open_h) hour += HOURS_PER_DAY;
    }
    // The least span keeps the division sound for a very short window, and the clamp below covers
    // the off session, which is taken without testing that it holds the hour.
    const double span = std::max(MIN_SESSION_SPAN_H, close_h - open_h);
    const double progress = std::clamp((hour - open_h) / span, 0.0, 1.0);
    const char* phase = progress < EARLY_PHASE_BEFORE ? "early" : progress > LATE_PHASE_AFTER ? "late" : "mid";
    return {QLatin1StringView(window->name), progress, QLatin1StringView(phase), open_h, close_h};
}

double slippage_ceiling(const QString& session, const QString& phase, double hour_dec) {
    double max_pct = session_range(session).max_pct * phase_multiplier(phase);
    if (session == QLatin1StringView("us") && hour_dec >= US_OPEN_BOOST_FROM_H && hour_dec < US_OPEN_BOOST_UNTIL_H)
        max_pct *= US_OPEN_BOOST;
    // The cap comes last, so neither the phase factor nor the opening boost can lift the ceiling
    // above it.
    return std::min(max_pct, MAX_CAP);
}

double largest_slip_pct(const SlippageRequest& request) {
    const std::optional<DateTime> dt_utc = fill_time_utc(request);
    const SessionInfo info = _detect_session_info(dt_utc);
    // Draws no random number, so asking for the bound does not disturb the sequence later fills
    // are drawn from.
    return slippage_ceiling(info.session, info.phase, hour_of_day(*dt_utc));
}

SlippageFill simulate_slippage_percent(const SlippageRequest& request) {
    const std::optional<DateTime> dt_utc = fill_time_utc(request);
    const SessionInfo info = _detect_session_info(dt_utc);

    const double min_pct = session_range(info.session).min_pct;
    const double max_pct = slippage_ceiling(info.session, info.phase, hour_of_day(*dt_utc));

    double base_pct = min_pct;
    const double lot_pct = request.lot_size * SLIP_PCT_PER_LOT;
    double vol_pct = request.volatility * SLIP_PCT_PER_VOLATILITY;
    if (request.news) {
        // News scales the base and volatility parts; the part that grows with the lot size stays
        // as it is.
        base_pct *= NEWS_SLIP_FACTOR;
        vol_pct *= NEWS_SLIP_FACTOR;
    }
    // No lower clamp: a negative base probability makes every fill favourable.
    const double adverse_prob = std::min(
        1.0, request.adverse_prob + (request.news ? NEWS_ADVERSE_BONUS : 0.0) + ADVERSE_PER_VOLATILITY * request.volatility);

    const double mean_pct = base_pct + lot_pct + vol_pct;
    // The spread grows with the mean but keeps a floor, so a mean of zero or below still gives a
    // usable scale.
    const double scale = std::max(mean_pct * SLIP_SCALE_OF_MEAN, MIN_SLIP_SCALE);

    RandomSource& random = program_random();
    // Folding the draw with fabs leaves a pure size; the direction comes from the second draw.
    // Keep the two draws in this order, or the same random sequence gives other fills.
    const double magnitude = std::min(std::fabs(random.gauss(mean_pct, scale)), max_pct);
    const bool adverse = random.random() < adverse_prob;

    const QString side = request.side.toLower();
    double slip_pct = 0.0;
    // The sign is that of the price move, not of the gain: an adverse buy fills higher, an adverse
    // sell lower. A side that is neither keeps a slip of 0 and the requested price.
    if (side == QLatin1StringView("buy"))
        slip_pct = adverse ? magnitude : -magnitude;
    else if (side == QLatin1StringView("sell"))
        slip_pct = adverse ? -magnitude : magnitude;
    slip_pct = std::clamp(slip_pct, -max_pct, max_pct);

    double filled_price = request.price * (1.0 + slip_pct);
    // A price of 0 is left out because the slip is worked out again by dividing by it.
    if (const std::optional<double>& limit = request.limit_price; limit && request.price != 0) {
        const bool past_limit = (side == QLatin1StringView("buy") && filled_price > *limit) ||
                                (side == QLatin1StringView("sell") && filled_price < *limit);
        if (past_limit) {
            filled_price = *limit;
            // Keeps the reported slip true to the price given. A buy at 100 with limit 100.02 that
            // drew 100.05 fills at 100.02 with slip 0.0002, a fraction and not a percentage. This
            // slip follows the limit alone and is not held to max_pct again.
            slip_pct = *limit / request.price - 1.0;
        }
    }
    return {filled_price, slip_pct, info.session, info.phase};
}

}  // namespace tessaro
