/*
 * Paints the level card's shield badge and sparkline straight from fields, so a paint event
 * computes no state of its own. Each setter stores its values first and then goes through
 * request_repaint, which counts the request and calls update(); Qt later runs paintEvent. Values
 * arrive as doubles and pass through truncated() before they are compared with the stored integer.
 * The sparkline's shape comes from the SPARK_CURVE table, its colours from setTheme.
 */
#include "app/level_status/hud_painted.h"

#include "platform/base/error.h"
#include "widgets/readable_colour.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace tessaro::detail {

namespace {

// Heights of the sparkline's points above the plot's bottom, as shares of its height: six rises
// and five dips, peaks and troughs both climbing.
constexpr std::array<double, 12> SPARK_CURVE{0.18, 0.32, 0.24, 0.45, 0.35, 0.62, 0.47, 0.75, 0.59, 0.87, 0.72, 0.95};
constexpr double SPARK_LINE_WIDTH = 1.3;
constexpr double SPARK_DOT_RADIUS = 2.2;
constexpr int SPARK_FILL_BOTTOM_ALPHA = 2;
// The pen is centred on the path. The body and its 1.8 px outline are painted later and cover the
// inner part, which leaves about 2.5 - 0.9 = 1.6 px of glow outside the outline.
constexpr double BADGE_GLOW_WIDTH = 5.0;
constexpr double BADGE_OUTLINE_WIDTH = 1.8;
constexpr int BADGE_FONT_POINTS = 13;

long long truncated(double value) {
    if (std::isnan(value)) throw Error("cannot convert float NaN to integer");
    return static_cast<long long>(std::trunc(std::clamp(value, -9.0e18, 9.0e18)));
}

// Runs clockwise from the top tip, down the right side to the bottom tip and up the left. The x
// shares mirror around 0.50 (0.86 and 0.14, 0.82 and 0.18), so a changed point needs its partner
// changed too.
QPainterPath shield_path(double w, double h) {
    QPainterPath path;
    path.moveTo(0.50 * w, 0.05 * h);
    path.lineTo(0.86 * w, 0.17 * h);
    path.lineTo(0.82 * w, 0.58 * h);
    path.cubicTo(0.78 * w, 0.76 * h, 0.63 * w, 0.88 * h, 0.50 * w, 0.95 * h);
    path.cubicTo(0.37 * w, 0.88 * h, 0.22 * w, 0.76 * h, 0.18 * w, 0.58 * h);
    path.lineTo(0.14 * w, 0.17 * h);
    path.closeSubpath();
    return path;
}

}  // namespace

LevelShieldBadge::LevelShieldBadge(QWidget* parent) : QWidget(parent) { setFixedSize(WIDTH_PX, HEIGHT_PX); }

void LevelShieldBadge::request_repaint() {
    ++_repaint_requests;
    update();
}

void LevelShieldBadge::setLevel(double level) {
    const long long value = std::max(1LL, truncated(level));
    // The comparison uses the truncated value, so going from 3.2 to 3.9 asks for no repaint.
    if (value == _level) return;
    _level = value;
    request_repaint();
}

void LevelShieldBadge::setTheme(const QString& accent, const QString& text, const QString& fill_top,
                                const QString& fill_mid, const QString& fill_end, int glow_alpha) {
    _accent = QColor(accent);
    // Must be set before the three fills, which are adjusted against it.
    _text = QColor(text);
    // The level's figure reads on the body wherever it crosses it: a stop too light for it (the
    // light themes' green under white) takes its nearest shade that the figure reads on.
    _fill_top = readable_on(_text, QColor(fill_top), READABLE_TEXT);
    _fill_mid = readable_on(_text, QColor(fill_mid), READABLE_TEXT);
    _fill_end = readable_on(_text, QColor(fill_end), READABLE_TEXT);
    _glow_alpha = glow_alpha;
    request_repaint();
}

void LevelShieldBadge::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const QPainterPath path = shield_path(w, h);

    QColor glow = _accent;
    glow.setAlpha(_glow_alpha);
    painter.setPen(QPen(glow, BADGE_GLOW_WIDTH));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);

    QLinearGradient body(0.0, 0.0, 0.0, h);
    body.setColorAt(0.0, _fill_top);
    body.setColorAt(0.55, _fill_mid);
    body.setColorAt(1.0, _fill_end);
    painter.setBrush(body);
    painter.setPen(QPen(_accent, BADGE_OUTLINE_WIDTH));
    painter.drawPath(path);

    painter.setPen(_text);
    QFont font(QStringLiteral("Segoe UI"), BADGE_FONT_POINTS);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.drawText(rect().adjusted(0, 1, 0, -2), Qt::AlignCenter, QString::number(_level));
}

HudSparkline::HudSparkline(QWidget* parent) : QWidget(parent) {
    setFixedSize(WIDTH_PX, HEIGHT_PX);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void HudSparkline::request_repaint() {
    ++_repaint_requests;
    update();
}

void HudSparkline::setProgress(double value) {
    // The clamp to 0..100 comes before the narrowing to int, so a huge value cannot overflow it.
    const int clamped = static_cast<int>(std::clamp(truncated(value), 0LL, 100LL));
    if (clamped == _progress) return;
    _progress = clamped;
    request_repaint();
}

void HudSparkline::setTheme(const QString& line, const std::optional<QString>& dot,
                            const std::optional<QString>& fill, int fill_alpha) {
    _line = QColor(line);
    _dot = QColor(dot && !dot->isEmpty() ? *dot : line);
    _fill = QColor(fill && !fill->isEmpty() ? *fill : line);
    _fill_alpha = fill_alpha;
    request_repaint();
}

void HudSparkline::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves 58 by 22 px of the 62 by 28 widget, room for the line's width and the end
    // dot.
    const QRectF plot = QRectF(rect()).adjusted(2.0, 3.0, -2.0, -3.0);
    const double left = plot.left();
    const double top = plot.top();
    const double right = left + plot.width();
    const double bottom = top + plot.height();

    QPainterPath line;
    // Twelve points make eleven steps, which puts the last point exactly on the right edge, under
    // the dot.
    const double steps = static_cast<double>(SPARK_CURVE.size() - 1);
    for (std::size_t i = 0; i < SPARK_CURVE.size(); ++i) {
        const QPointF point(left + plot.width() * static_cast<double>(i) / steps,
                            bottom - plot.height() * SPARK_CURVE[i]);
        if (i == 0)
            line.moveTo(point);
        else
            line.lineTo(point);
    }
    // The area is a closed copy. The line itself stays open, so its stroke has no sides or
    // baseline.
    QPainterPath area = line;
    area.lineTo(right, bottom);
    area.lineTo(left, bottom);
    area.closeSubpath();

    QColor fill_top = _fill;
    fill_top.setAlpha(_fill_alpha);
    QColor fill_bottom = _fill;
    fill_bottom.setAlpha(SPARK_FILL_BOTTOM_ALPHA);
    QLinearGradient gradient(0.0, top, 0.0, bottom);
    gradient.setColorAt(0.0, fill_top);
    gradient.setColorAt(1.0, fill_bottom);
    painter.fillPath(area, gradient);

    painter.setPen(QPen(_line, SPARK_LINE_WIDTH));
    painter.drawPath(line);

    painter.setPen(Qt::NoPen);
    // Set only after the line is drawn, since drawPath would fill the curve with the current
    // brush.
    painter.setBrush(_dot);
    painter.drawEllipse(QPointF(right, bottom - plot.height() * SPARK_CURVE.back()), SPARK_DOT_RADIUS,
                        SPARK_DOT_RADIUS);
}

}  // namespace tessaro::detail
