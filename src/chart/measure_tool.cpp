// The measuring tool: its texts, the two-point measurement and the live one drawn while the
// pointer is dragged with Shift in the forced crosshair mode.

#include "chart/measure_tool.h"

#include "chart/chart_widget.h"
#include "chart/crosshair_p.h"
#include "platform/base/number_format.h"
#include "support/ui_text.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace measure {

namespace {
inline constexpr double MINUTES_PER_HOUR = 60;
inline constexpr double MINUTES_PER_DAY = 1440;
// At or below this size the first price is too near zero to divide by, and percent_change turns to
// the second one.
inline constexpr double BASE_PRICE_EPSILON = 1e-08;
inline constexpr double MIN_SHOWN_PERCENT = 0.01;
}  // namespace

// The sign is taken off first and put back at the end, so the floors cut towards zero: -90 gives
// "-1h30m", not "-2h30m". From a day up the rest is dropped, so 1500 minutes read "1d".
QString span_text(double minutes) {
    const double a = std::abs(minutes);
    QString text;
    if (a >= MINUTES_PER_DAY) {
        text = fixed_point_text(std::floor(a / MINUTES_PER_DAY), 0) + QLatin1Char('d');
    } else if (a >= MINUTES_PER_HOUR) {
        text = fixed_point_text(std::floor(a / MINUTES_PER_HOUR), 0) + QLatin1Char('h');
        // The minutes are floored before the test, so 120.5 gives "2h" and not "2h0m".
        const double m = std::floor(std::fmod(a, MINUTES_PER_HOUR));
        if (m != 0) text += fixed_point_text(m, 0) + QLatin1Char('m');
    } else {
        text = fixed_point_text(std::floor(a), 0) + QLatin1Char('m');
    }
    return minutes < 0 ? QStringLiteral("-") + text : text;
}

// The difference is rounded to five places before the zeros go: 0.0125 is written "+0.01250" and
// becomes "+0.0125".
QString price_change_text(double difference) {
    return detail::strip_decimal_zeros(signed_fixed_point_text(difference, 5));
}

QString percent_text(double percent) {
    // Written as a negated comparison so that a NaN percent also gives no text.
    if (!(std::abs(percent) >= MIN_SHOWN_PERCENT)) return {};
    return QStringLiteral(" (") + signed_fixed_point_text(percent, 2) + QStringLiteral("%)");
}

double percent_change(double y1, double y2) {
    // Only the base is made positive, so the sign follows the direction of the move even for
    // negative prices: from -10 to -5 is +50. From 0 to 5 the base is 5 and the result 100.
    const double base = std::abs(y1) > BASE_PRICE_EPSILON ? y1 : y2;
    return base != 0 ? (y2 - y1) / std::abs(base) * 100 : 0.0;
}

QString measurement_text(double minutes, double y1, double y2) {
    const QString text = QStringLiteral("Time: ") + span_text(minutes) + QStringLiteral(" | Price: ") +
                         price_change_text(y2 - y1) + percent_text(percent_change(y1, y2));
    return text.trimmed();
}

}  // namespace measure

namespace {

// The minutes between the bars under x1 and x2, each clamped to the bars; none without bars or
// without a time at either end.
std::optional<double> span_minutes(const frame::FramePtr& bars, double x1, double x2) {
    if (!bars || bars->is_empty()) return std::nullopt;
    const long long last = bars->height() - 1;
    const auto row = [last](double x) {
        const long long idx = detail::nearest_bar(x);
        // Where nearest_bar has no index to give, a positive x counts as the last bar and anything
        // else, NaN included, as the first.
        if (idx == detail::NO_BAR) return x > 0 ? last : 0LL;
        // A point beyond the data is timed at the nearest end: with 100 bars, index 130 becomes
        // 99. The box still reaches the point itself, so it can be wider than the time in the
        // text.
        return std::clamp(idx, 0LL, last);
    };
    const std::optional<DateTime> t1 = detail::bar_datetime(*bars, row(x1));
    const std::optional<DateTime> t2 = detail::bar_datetime(*bars, row(x2));
    if (!t1 || !t2) return std::nullopt;
    return DateTime::seconds_between(*t2, *t1) / 60.0;
}

// The box spans the two points whatever their order: corner (x_min, y_max), height y_min − y_max.
QRectF measure_rect(double x1, double y1, double x2, double y2) {
    const double x_min = std::min(x1, x2), x_max = std::max(x1, x2);
    const double y_min = std::min(y1, y2), y_max = std::max(y1, y2);
    // The height is negative or zero on purpose: the points (2, 10) and (5, 4) give the corner (2,
    // 10), width 3 and height -6. Code reading this rectangle cannot take its height as a positive
    // size.
    return QRectF(x_min, y_max, x_max - x_min, y_min - y_max);
}

}  // namespace

// Points are gathered in pairs. The second completes the measurement and a third starts a new
// pair, so the list never grows past two.
void ChartWidget::add_measure_point(double x, double y) {
    if (_measure_points.size() >= 2) _measure_points.clear();
    _measure_points.emplace_back(x, y);
    if (_measure_points.size() == 2) {
        update_measurement();
        return;
    }
    if (_measure_line) {
        // With one point there is no span yet, so both ends of the line are put on it.
        _measure_line->setData({x, x}, {y, y});
        _measure_line->show();
    }
}

// The time and text are worked out before any item is touched, so when a bar has no time the
// earlier drawing stays whole. Each item is checked on its own and drawn if it exists.
void ChartWidget::update_measurement() {
    if (_measure_points.size() != 2 || !_plot_data || _plot_data->is_empty()) return;
    const QPointF a = _measure_points[0], b = _measure_points[1];
    const std::optional<double> minutes = span_minutes(_plot_data, a.x(), b.x());
    if (!minutes) return;
    const QString text = measure::measurement_text(*minutes, a.y(), b.y());
    if (_measure_bg) {
        _measure_bg->setRect(measure_rect(a.x(), a.y(), b.x(), b.y()));
        _measure_bg->show();
    }
    if (_measure_line) {
        _measure_line->setData({a.x(), b.x()}, {a.y(), b.y()});
        _measure_line->show();
    }
    if (_measure_label) {
        _measure_label->setText(ui_text(text));
        _measure_label->setPos((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
        _measure_label->show();
    }
}

// Works from the coordinates passed in and leaves the stored points alone, so a live drag does not
// disturb a two-point measurement's list. The box, line and label must exist before the call.
void ChartWidget::update_measurement_live(double x1, double y1, double x2, double y2) {
    _measure_bg->setRect(measure_rect(x1, y1, x2, y2));
    _measure_bg->show();
    _measure_line->setData({x1, x2}, {y1, y2});
    _measure_line->show();
    // Without bars there is no time to measure: the box and the line show the span, no text.
    const std::optional<double> minutes = span_minutes(_plot_data, x1, x2);
    if (!minutes) {
        // Hidden because the label may still carry the text of an earlier pointer position.
        _measure_label->hide();
        return;
    }
    _measure_label->setText(ui_text(measure::measurement_text(*minutes, y1, y2)));
    _measure_label->setPos((x1 + x2) / 2, (y1 + y2) / 2);
    _measure_label->show();
}

}  // namespace tessaro
