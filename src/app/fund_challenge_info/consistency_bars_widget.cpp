/*
 * Turns daily profits into shares of the challenge total and paints them as bars around a middle
 * zero line. consistency_entries makes the list, consistency_max_abs_pct and consistency_scale_top
 * derive the scale from it, and the widget is given the results. paintEvent asks layout_for and
 * limit_y_for for the positions; both are static and depend on their arguments alone. The widget
 * does not recompute the scale, so scale_top must belong to the same data.
 */
#include "app/fund_challenge_info/consistency_bars_widget.h"

#include "app/fund_challenge_info/fund_info_format.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Bars may take 34% of the height on either side of the middle, which leaves room for the labels.
// At the minimum height of 115 the zero line is at 57 and a full bar is 39 px.
constexpr double BAR_HEIGHT_SHARE = 0.34;
constexpr int MIN_BAR_HEIGHT = 3;
constexpr double CORNER_RADIUS = 4.0;
constexpr int LINE_OVERHANG_LEFT = 6;
constexpr int LINE_OVERHANG_RIGHT = 4;
constexpr int LIMIT_TOP_BOUND = 15;
constexpr int LIMIT_ZERO_GAP = 8;
constexpr double HIGHLIGHT_TOLERANCE = 0.01;
constexpr double ZERO_TOTAL_DIVISOR = 0.000001;
constexpr int LABEL_BOTTOM_GAP = 7;
const char* const LIMIT_COLOUR = "#EF4444";

// Rounds down for negative values too, where plain int division rounds towards zero: -5 / 2 gives
// -3, not -2. This matters when a label is wider than its bar.
int floor_div(int a, int b) { return int(std::floor(double(a) / double(b))); }

QFont text_font() {
    QFont font(QStringLiteral("Segoe UI"), 7);
    font.setBold(true);
    return font;
}

}  // namespace

double consistency_max_abs_pct(const std::vector<ConsistencyDayEntry>& data) {
    double largest = 0.0;
    for (const ConsistencyDayEntry& entry : data) largest = std::max(largest, std::abs(entry.pct));
    return largest;
}

double consistency_scale_top(double max_abs_pct) { return std::max(std::ceil(max_abs_pct / 10.0) * 10.0, 20.0); }

std::vector<ConsistencyDayEntry> consistency_entries(const std::vector<std::pair<QDate, double>>& daily_profit,
                                                     double total, size_t max_days) {
    std::vector<std::pair<QDate, double>> days = daily_profit;
    std::stable_sort(days.begin(), days.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // With 14 days and a maximum of 12 the two oldest go, which works only because the days are
    // already sorted.
    if (days.size() > max_days) days.erase(days.begin(), days.end() - std::ptrdiff_t(max_days));
    // A total of 0 gives finite but huge shares: a day of 50 becomes 5,000,000,000%, which is why
    // paintEvent caps a bar's height before casting it to int.
    const double divisor = total == 0.0 ? ZERO_TOTAL_DIVISOR : total;
    std::vector<ConsistencyDayEntry> entries;
    entries.reserve(days.size());
    for (const auto& [day, profit] : days) entries.push_back({day, profit, profit / divisor * 100.0});
    return entries;
}

ConsistencyBarsWidget::ConsistencyBarsWidget(std::vector<ConsistencyDayEntry> data_, double scale_top_,
                                             double limit_pct_, QString grid_color_, QString muted_color_,
                                             QWidget* parent)
    : QWidget(parent),
      data(std::move(data_)),
      scale_top(scale_top_),
      limit_pct(limit_pct_),
      grid_color(std::move(grid_color_)),
      muted_color(std::move(muted_color_)) {
    setMinimumHeight(MIN_HEIGHT_PX);
}

// Twelve bars in a width of 600 have 530 usable px but need 12 × 62 − 34 = 710. The spacing
// shrinks to int((530 − 336) / 11) = 17, the row becomes 523 wide and starts at 42 + 3 = 45. When
// even the minimum spacing is too wide, the row starts at the left padding.
ConsistencyBarsWidget::Layout ConsistencyBarsWidget::layout_for(int width, int height, int bars) {
    Layout layout;
    layout.zero_line_y = floor_div(height, 2);
    layout.max_bar_height = int(height * BAR_HEIGHT_SHARE);
    const int usable_width = width - LEFT_PADDING - RIGHT_PADDING;
    const int total_needed = bars * (BAR_WIDTH + BAR_SPACING) - BAR_SPACING;
    if (total_needed > usable_width)
        layout.bar_spacing = std::max(
            MIN_BAR_SPACING, int(double(usable_width - bars * BAR_WIDTH) / double(std::max(1, bars - 1))));
    const int total_width = bars * (BAR_WIDTH + layout.bar_spacing) - layout.bar_spacing;
    layout.start_x = LEFT_PADDING + std::max(0, floor_div(usable_width - total_width, 2));
    return layout;
}

// With a zero line at 57, a full bar of 39 and a scale of 70, a limit of 40 lies int(22.3) = 22 px
// up, at y 35. A limit of 200 would land at -54 and is held at 15. scale_top must not be 0.
int ConsistencyBarsWidget::limit_y_for(const Layout& layout, double limit_pct, double scale_top) {
    const double offset = limit_pct / scale_top * layout.max_bar_height;
    // A limit far beyond the scale is held at the top bound anyway; keep the cast in range.
    const int raw = layout.zero_line_y - int(std::clamp(offset, -1e6, 1e6));
    return std::max(LIMIT_TOP_BOUND, std::min(layout.zero_line_y - LIMIT_ZERO_GAP, raw));
}

void ConsistencyBarsWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (data.empty()) return;
    const int w = width();
    const int h = height();
    const Layout layout = layout_for(w, h, int(data.size()));

    painter.setPen(QPen(QColor(grid_color), 1, Qt::SolidLine));
    painter.drawLine(LEFT_PADDING - LINE_OVERHANG_LEFT, layout.zero_line_y, w - RIGHT_PADDING + LINE_OVERHANG_RIGHT,
                     layout.zero_line_y);
    // Without a scale only the zero line can be drawn; the limit and the bars both divide by it.
    if (scale_top == 0.0) return;

    const QFont font = text_font();
    // A limit that is not a finite number draws no line rather than one at an arbitrary place.
    if (limit_pct > 0.0 && std::isfinite(limit_pct)) {
        const int limit_y = limit_y_for(layout, limit_pct, scale_top);
        painter.setPen(QPen(QColor(QLatin1String(LIMIT_COLOUR)), 1, Qt::DashLine));
        painter.drawLine(LEFT_PADDING - LINE_OVERHANG_LEFT, limit_y, w - RIGHT_PADDING + LINE_OVERHANG_RIGHT, limit_y);
        painter.setFont(font);
        painter.drawText(2, limit_y - 4, detail::fund_fixed(limit_pct, 0) + QLatin1Char('%'));
    }

    const double max_abs = consistency_max_abs_pct(data);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    for (size_t i = 0; i < data.size(); ++i) {
        const ConsistencyDayEntry& entry = data[i];
        const int x = layout.start_x + int(i) * (BAR_WIDTH + layout.bar_spacing);
        const double height_share = std::abs(entry.pct) / scale_top * layout.max_bar_height;
        const int bar_h = std::max(MIN_BAR_HEIGHT, int(std::min(height_share, 1e6)));
        const bool is_max = std::abs(entry.pct) >= max_abs - HIGHLIGHT_TOLERANCE;
        int y = layout.zero_line_y;
        QColor colour;
        // The side and colour come from the profit, not from pct, whose sign turns when the total
        // is a loss.
        if (entry.profit >= 0.0) {
            y = layout.zero_line_y - bar_h;
            colour = QColor(QLatin1String(is_max ? "#059669" : "#10B981"));
        } else {
            colour = QColor(QLatin1String(is_max ? "#BE123C" : "#F43F5E"));
        }
        // The label at the end of each pass sets a pen, so the outline has to be switched off
        // again for every bar.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(x, y, BAR_WIDTH, bar_h), CORNER_RADIUS, CORNER_RADIUS);

        painter.setPen(QColor(muted_color));
        const QString label = detail::fund_fixed(entry.pct, 0, true) + QLatin1Char('%');
        painter.drawText(x + floor_div(BAR_WIDTH - metrics.horizontalAdvance(label), 2), h - LABEL_BOTTOM_GAP, label);
    }
}

}  // namespace tessaro
