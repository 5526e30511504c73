#pragma once
// Slippage of market fills: every opening and closing fill is moved away from its quote by a
// random fraction of the price whose size depends on the trading session of the fill time, the
// session's phase, the lot size, a volatility figure and a news flag. Stateless; the draws come
// from the program-wide generator (a normal draw, then a uniform draw, on every call).

#include "support/datetime.h"
#include "support/time_utils.h"
#include "trading/constants.h"

#include <QString>

#include <optional>
#include <variant>

namespace tessaro {

// Where a UTC time falls among the trading sessions.
struct SessionInfo {
    QString session;  // "asia", "europe", "us", "off"
    double progress = 0.0;  // in [0, 1]
    QString phase;    // "early", "mid", "late"
    double open_h = 0.0;
    double close_h = 0.0;  // past 24 for a session that wraps midnight ("asia": 30.0)

    bool operator==(const SessionInfo&) const = default;
};

// Fails with tessaro::Error "Thời gian không được để trống" for an absent time. Hours and
// minutes are read as UTC; seconds are ignored.
SessionInfo _detect_session_info(const std::optional<DateTime>& dt);

// The time of a fill: naive (read through `tz` or `tz_offset_hours`, else as UTC) or zoned.
using FillTime = std::variant<DateTime, ZonedDateTime>;

// The arguments of one fill, passed by name.
struct SlippageRequest {
    double price = 0.0;
    QString side{};  // "buy" or "sell" in any letter case; anything else does not slip
    double lot_size = 1.0;
    double volatility = DEFAULT_FILL_VOLATILITY;
    bool news = false;
    std::optional<FillTime> current_time{};
    std::optional<QString> tz{};  // IANA zone name of a naive time
    std::optional<double> tz_offset_hours{};  // local = UTC + offset
    double adverse_prob = ADVERSE_PROB_DEFAULT;
    // A limit's price (a limit order's, or the target of a take-profit close): the fill may slip
    // in the trader's favour but never past it, above it for a buy or below it for a sell.
    std::optional<double> limit_price{};
};

struct SlippageFill {
    double filled_price = 0.0;  // price x (1 + slip_pct)
    double slip_pct = 0.0;      // signed; positive moves the price up
    QString session;
    QString phase;

    bool operator==(const SlippageFill&) const = default;
};

// A fill that would pass the request's limit is the limit itself, its fraction the limit's
// distance from the quote. Fails with tessaro::Error "Thời gian không được để trống" without a
// time and with "Không tìm thấy múi giờ: <tz>" for a zone name the time-zone database does not
// know.
SlippageFill simulate_slippage_percent(const SlippageRequest& request);

// The largest |slip_pct| of a session and phase at a UTC hour of day (hour + minutes / 60).
double slippage_ceiling(const QString& session, const QString& phase, double hour_dec);
// The largest |slip_pct| a fill of `request` may take: the ceiling of the session and phase of its
// time, read as simulate_slippage_percent reads it (and failing as it does).
double largest_slip_pct(const SlippageRequest& request);

}  // namespace tessaro
