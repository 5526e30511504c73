#pragma once
// Small pure pieces of the session restore: the end of a chart's saved view among its bar times,
// and a saved rectangle brought back onto the area it must be seen in.

#include <QRect>

#include <algorithm>
#include <cstdint>
#include <span>

namespace tessaro {

// The index of the last bar whose time is at or before `t` (bisection over ascending times);
// -1 when `t` lies before the first bar.
inline long long view_end_index(std::span<const int64_t> times, int64_t t) {
    return static_cast<long long>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
}

// `rect` moved inside `area`, keeping its size where it fits and shrinking it where it does not.
// A rectangle already inside is returned unchanged.
inline QRect fit_rect_into(const QRect& rect, const QRect& area) {
    if (area.isEmpty() || area.contains(rect)) return rect;
    const int width = std::min(rect.width(), area.width());
    const int height = std::min(rect.height(), area.height());
    const int x = std::clamp(rect.x(), area.left(), area.left() + area.width() - width);
    const int y = std::clamp(rect.y(), area.top(), area.top() + area.height() - height);
    return QRect(x, y, width, height);
}

// A chart's saved sub-window as it stood while its title bar can be reached in `area`, the chart
// area as it is during the restore: that area is still the start-up window's and grows or shrinks
// with the window's own layout coming back afterwards, so a window partly beyond it is left where
// the trader put it. Only one wholly outside it, or with its title above it, is brought onto it.
inline QRect reachable_rect(const QRect& rect, const QRect& area) {
    if (area.isEmpty() || (area.intersects(rect) && rect.top() >= area.top())) return rect;
    return fit_rect_into(rect, area);
}

}  // namespace tessaro
