#pragma once
// The trading sessions shaded behind the candles: which bars lie in the Asian, London and New
// York sessions, in Vietnam time or in the data's own time (where the Asian session moves an
// hour with daylight saving by calendar date), and the timeframes that get no boxes.

#include "support/datetime.h"

#include <QColor>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace tessaro::sessions {

inline constexpr std::array<const char*, 3> SESSION_KEYS = {"asian", "london", "ny"};
// Fills in the order of SESSION_KEYS.
inline constexpr std::array<std::array<int, 4>, 3> SESSION_RGBA = {
    {{0, 191, 255, 40}, {0, 255, 0, 40}, {255, 105, 180, 40}}};
inline constexpr double SESSION_Z = -30;
inline constexpr double MIN_BOX_WIDTH = 1.0;
// The boxes reach this share of the visible price span above and below it.
inline constexpr double Y_MARGIN_SHARE = 0.1;
inline constexpr double MIN_Y_SPAN = 1e-06;

struct SessionHours {
    double open = 0;
    double close = 0;
};

// The boxes' vertical extent (bottom, top) for a visible price range: 10 % of the span (the
// span never below 1e-06, the margin never below 1e-06) beyond each end; none for a
// non-finite end.
std::optional<std::pair<double, double>> session_y_bounds(double lower, double upper);

// open <= hour < close; a session with open >= close wraps past midnight.
bool is_in_session(double hour, double open_hour, double close_hour);
// Daylight saving by calendar date: April to October, March from the 10th, November before the 7th.
bool is_daylight_saving(int month, int day);
// The hours of the three sessions on the date of `dt`, in the order of SESSION_KEYS.
std::array<SessionHours, 3> get_session_hours(DateTime dt, bool is_vn_time);
// Hour plus minute / 60 (seconds are not used).
double bar_hour(DateTime dt);
// Every timeframe but "H4", "MN1", "1W", "1D", "D1", "W1" and "1M".
bool has_session_boxes(const QString& timeframe);

}  // namespace tessaro::sessions
