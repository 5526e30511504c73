/*
 * Paints an account's standing as a horizontal bar that runs from the lower of two loss floors
 * towards the profit target, with coloured zones, markers and money labels. set_values stores the
 * levels and asks for a repaint; paintEvent then runs _paint, which places each level through the
 * same mapping and paints from back to front, so later zones and markers cover earlier ones. The
 * money texts come from converter, which the constructor binds to the parent's converter or to one
 * of its own.
 */
#include "app/fund_challenge/equity_risk_bar.h"

#include "platform/base/core_log.h"
#include "trading/currency_converter.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tessaro {

namespace {

constexpr int BAR_TOP = 45;
constexpr int BAR_HEIGHT = 28;
constexpr int BAR_BOTTOM = BAR_TOP + BAR_HEIGHT;
constexpr double SCALE_CAP_SHARE = 1.5;
// The apex lies 14 pixels under the bar's lower edge at 73, and the triangle widens downwards from
// there. The downward markers have theirs 6 pixels above the bar's top.
constexpr double UP_APEX_Y = 87;
constexpr double UP_SIZE = 5;
constexpr double DOWN_APEX_Y = 39;
constexpr double DOWN_SIZE = 6;
constexpr int BOTTOM_LABEL_Y = 113;
constexpr int TOP_LABEL_Y = 20;
// Between the top labels and the downward markers, clear of the bar.
constexpr int PASSED_BASELINE_Y = 34;

// The gradient is laid in widget coordinates, so a zone must pass the same left and right ends
// that it then fills; the colours run from its top left corner to its bottom right.
QBrush zone_brush(int x0, int x1, const char* from, const char* to) {
    QLinearGradient gradient(x0, BAR_TOP, x1, BAR_BOTTOM);
    gradient.setColorAt(0.0, QColor(from));
    gradient.setColorAt(1.0, QColor(to));
    return QBrush(gradient);
}

QPen line_pen(const QColor& colour, double width) {
    QPen pen(colour);
    pen.setWidthF(width);
    return pen;
}

}  // namespace

EquityRiskBar::EquityRiskBar(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(MIN_HEIGHT_PX);
    setMinimumWidth(MIN_WIDTH_PX);
    // The cast gives null both for no parent and for a parent that is no ConverterSource; either
    // way the bar makes its own converter below.
    const auto* source = dynamic_cast<const ConverterSource*>(parent);
    const CurrencyConverter* shared = source ? source->converter() : nullptr;
    if (!shared) {
        _own_converter = std::make_unique<CurrencyConverter>(source ? source->config() : nullptr);
        shared = _own_converter.get();
    }
    // The lambda holds a plain pointer, so a converter shared by the parent must stay alive for as
    // long as this bar can paint.
    converter = [shared](double value) { return shared->format(value); };
}

EquityRiskBar::~EquityRiskBar() = default;

void EquityRiskBar::set_values(double initial_, double current_, double daily_floor_, double total_dd_floor_,
                               double profit_target_) {
    initial = initial_;
    current = current_;
    daily_floor = daily_floor_;
    total_dd_floor = total_dd_floor_;
    profit_target = profit_target_;
    // Only schedules the painting; several calls before the next event pass lead to a single
    // repaint.
    update();
}

void EquityRiskBar::_draw_up_triangle(QPainter& painter, double x, double y, double size, const QColor& color) {
    painter.setBrush(color);
    painter.setPen(line_pen(color.darker(130), 1.5));
    // The apex is the given point and the base lies below it: size 5 gives a triangle 10 wide and
    // 9 high.
    painter.drawPolygon(QPolygonF({QPointF(x, y), QPointF(x - size, y + 1.8 * size), QPointF(x + size, y + 1.8 * size)}));
}

void EquityRiskBar::_draw_down_triangle(QPainter& painter, double x, double y, double size, const QColor& color) {
    painter.setBrush(color);
    painter.setPen(line_pen(color.darker(130), 1.5));
    painter.drawPolygon(QPolygonF({QPointF(x, y), QPointF(x - size, y - 1.7 * size), QPointF(x + size, y - 1.7 * size)}));
}

void EquityRiskBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);  // ends with the scope, whether the painting completes or stops
    // Qt does not support exceptions that leave an event handler, so one thrown while painting, by
    // the converter for instance, has to stop here.
    try {
        _paint(painter);
    } catch (const std::exception&) {
        // What was painted before stays; the bar reports nothing.
        log_caught_failure("EquityRiskBar::paintEvent");
    }
}

void EquityRiskBar::_paint(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const double min_floor = std::min(daily_floor, total_dd_floor);
    // The right end follows a balance above the target, but only up to one and a half times the
    // target. With a target of 110,000, a balance of 120,000 ends the scale at 120,000 and one of
    // 200,000 ends it at 165,000.
    const double max_floor = std::min(std::max(profit_target, current), profit_target * SCALE_CAP_SHARE);
    auto x_pos = [&](double value) -> int {
        // Without any range the ratio would divide by zero, so all levels fall on the left margin.
        if (max_floor == min_floor) return SIDE_MARGIN_PX;
        const double ratio = (value - min_floor) / (max_floor - min_floor);
        // The result may be NaN or beyond the range of int, and converting such a double to int is
        // undefined; hence the NaN test and the clamp in the return.
        const double x = SIDE_MARGIN_PX + ratio * (w - 2 * SIDE_MARGIN_PX);
        // A level off any sensible scale stays far outside the bar.
        return static_cast<int>(std::clamp(std::isnan(x) ? 0.0 : x, -1.0e6, 1.0e6));
    };
    const int left_x = SIDE_MARGIN_PX;
    const int right_x = w - SIDE_MARGIN_PX;
    const int total_x = x_pos(total_dd_floor);
    const int daily_x = x_pos(daily_floor);
    const int initial_x = x_pos(initial);
    const int target_x = x_pos(profit_target);
    // Only the balance is held within the bar, so its marker stays in view when it falls below
    // both floors or passes the cap.
    const int current_x = std::max(left_x, std::min(right_x, x_pos(current)));
    // Touching a floor already counts as failed, just as reaching the target exactly counts as
    // passed.
    const bool is_failed = current <= daily_floor || current <= total_dd_floor;
    const bool is_passed = current >= profit_target;

    painter.setBrush(zone_brush(left_x, right_x, "#d6f3d5", "#85e679"));
    painter.setPen(Qt::NoPen);
    painter.drawRect(left_x, BAR_TOP, right_x - left_x, BAR_HEIGHT);

    // Either floor may be the higher one. The lower is the scale's left end, so this zone starts
    // at the left margin and stops at the higher floor.
    const int danger_left = std::min(total_x, daily_x);
    const int danger_right = std::max(total_x, daily_x);
    painter.setBrush(zone_brush(danger_left, danger_right, "#7f1d1d", "#dc2626"));
    painter.drawRect(danger_left, BAR_TOP, danger_right - danger_left, BAR_HEIGHT);

    // The gain and loss zones start no further left than this, which keeps the danger zone
    // visible. With floors of 90,000 and 95,000, an initial 100,000 and a balance of 93,000, the
    // loss zone covers only 95,000 to 100,000.
    const int safe_left = danger_right;
    if (current > initial) {
        const int start = std::max(initial_x, safe_left);
        const int end = std::max(current_x, safe_left);
        // Both ends can be pushed onto the same place, which leaves no zone to draw.
        if (end > start) {
            painter.setBrush(zone_brush(start, end, "#4ade80", "#15803d"));
            painter.drawRect(start, BAR_TOP, end - start, BAR_HEIGHT);
        }
    } else if (current < initial) {
        const int start = std::max(current_x, safe_left);
        const int end = std::max(initial_x, safe_left);
        if (end > start) {
            painter.setBrush(zone_brush(start, end, "#fca5a5", "#ef4444"));
            painter.drawRect(start, BAR_TOP, end - start, BAR_HEIGHT);
        }
    }

    if (is_passed) {
        // The glow is built from the outside in: a wide faint stroke first, then a narrower and
        // stronger one over it.
        painter.setPen(line_pen(QColor(34, 197, 94, 80), 12));
        painter.drawLine(target_x, 39, target_x, 79);
        painter.setPen(line_pen(QColor(34, 197, 94, 160), 6));
        painter.drawLine(target_x, 42, target_x, 76);
    }
    if (!is_failed) {
        painter.setPen(line_pen(QColor(249, 115, 22, 70), 11));
        painter.drawLine(current_x, 41, current_x, 77);
        painter.setPen(line_pen(QColor(239, 68, 68, 140), 6));
        painter.drawLine(current_x, 43, current_x, 75);
        painter.setPen(line_pen(QColor(245, 158, 11), 2));
        painter.drawLine(current_x, BAR_TOP, current_x, BAR_BOTTOM);
    }
    if (is_failed) {
        // The colour is translucent, so the zones still show through the red laid over the whole
        // bar.
        painter.setBrush(QColor(220, 38, 38, 90));
        painter.drawRect(left_x, BAR_TOP, right_x - left_x, BAR_HEIGHT);
    }

    // Three markers point up from below the bar and two point down from above, which spreads the
    // five labels over two rows.
    _draw_up_triangle(painter, total_x, UP_APEX_Y, UP_SIZE, QColor("#991b1b"));
    _draw_up_triangle(painter, initial_x, UP_APEX_Y, UP_SIZE, QColor("#475569"));
    _draw_up_triangle(painter, target_x, UP_APEX_Y, UP_SIZE, QColor("#15803d"));
    _draw_down_triangle(painter, current_x, DOWN_APEX_Y, DOWN_SIZE, QColor("#1e40af"));
    _draw_down_triangle(painter, daily_x, DOWN_APEX_Y, DOWN_SIZE, QColor("#f97316"));

    painter.setFont(QFont(QStringLiteral("Segoe UI"), 12));
    painter.setPen(QColor("#991b1b"));
    painter.drawText(total_x - 55, BOTTOM_LABEL_Y, QStringLiteral("Min Equity\n") + converter(total_dd_floor));
    painter.setPen(QColor("#475569"));
    painter.drawText(initial_x - 40, BOTTOM_LABEL_Y, QStringLiteral("Initial\n") + converter(initial));
    painter.setPen(QColor("#166534"));
    painter.drawText(target_x - 45, BOTTOM_LABEL_Y, QStringLiteral("Target\n") + converter(profit_target));

    painter.setFont(QFont(QStringLiteral("Segoe UI"), 12, QFont::Bold));
    // Taken after the bold font is set, because the widths below must be those of the font that
    // paints the labels.
    const QFontMetrics fm = painter.fontMetrics();
    painter.setPen(QColor("#c2410c"));
    const QString daily_text = QStringLiteral("Min Daily\n") + converter(daily_floor);
    // A space takes the newline's place for the measurement, so the width covers the whole label
    // in one row, and half of it centres the label on its marker.
    const int daily_w = fm.horizontalAdvance(QString(daily_text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    painter.drawText(daily_x - daily_w / 2, TOP_LABEL_Y, daily_text);
    painter.setPen(QColor("#1e3a8a"));
    const QString current_text = converter(current);
    painter.drawText(current_x - fm.horizontalAdvance(current_text) / 2, TOP_LABEL_Y, current_text);

    if (is_passed) {
        painter.setPen(QColor("#15803d"));
        painter.setFont(QFont(QStringLiteral("Segoe UI"), 13, QFont::Bold));
        // Placed from the held position of the balance, so the word stays near its marker even
        // when the balance is beyond the scale.
        painter.drawText(current_x - 40, PASSED_BASELINE_Y, QStringLiteral("PASSED"));
    }
}

}  // namespace tessaro
