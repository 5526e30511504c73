#include "widgets/readable_colour.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relative_luminance(const QColor& c) {
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

constexpr int STEPS = 10;

}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = relative_luminance(a), lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable_on(const QColor& background, const QColor& preferred, double ratio) {
    if (contrast_ratio(preferred, background) >= ratio) return preferred;
    const QColor end = contrast_ratio(Qt::white, background) >= contrast_ratio(Qt::black, background)
                           ? QColor(Qt::white)
                           : QColor(Qt::black);
    for (int step = 1; step < STEPS; ++step) {
        const double t = double(step) / STEPS;
        const QColor mixed(int(std::lround(preferred.red() + (end.red() - preferred.red()) * t)),
                           int(std::lround(preferred.green() + (end.green() - preferred.green()) * t)),
                           int(std::lround(preferred.blue() + (end.blue() - preferred.blue()) * t)));
        if (contrast_ratio(mixed, background) >= ratio) return mixed;
    }
    return end;
}

}  // namespace tessaro
