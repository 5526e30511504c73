/*
 * Measures how well one colour reads on another and moves a colour just far enough to read.
 * Everything rests on the contrast ratio, which is built from relative luminance; most of the
 * pickers hand a test to one shared search that goes from the preferred colour towards white or
 * black in tenths. They differ in what they test: one ground or several, full strength or faded,
 * text, icon or line. Where no shade passes, a colour still comes back, so a result is no proof
 * that the ratio was reached.
 */
#include "widgets/readable_colour.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Undoes the sRGB curve, giving 0 to 1. Values up to 10 (10 / 255 = 0.0392) take the straight part
// near black, those from 11 the power curve.
double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white 1. Alpha is not looked at: a translucent
// colour must be blended with its ground first.
double relative_luminance(const QColor& c) {
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

constexpr int STEPS = 10;

// `preferred` where it `reads` on `background`; else that colour moved towards white or black
// (whichever reads better there) by the least tenth that does, or all the way.
template <class Reads>
QColor nearest_shade(const QColor& background, const QColor& preferred, Reads reads) {
    if (reads(preferred)) return preferred;
    const QColor end = contrast_ratio(Qt::white, background) >= contrast_ratio(Qt::black, background)
                           ? QColor(Qt::white)
                           : QColor(Qt::black);
    // Step 0 was tested above and step 10 would be `end` itself, which is returned untested.
    for (int step = 1; step < STEPS; ++step) {
        const QColor shade = blended(preferred, end, double(step) / STEPS);
        if (reads(shade)) return shade;
    }
    return end;
}

}  // namespace

// `t` must lie from 0 to 1, or a channel can leave its range. From 100 to 200 at 0.3 gives 130.
// The result is opaque whatever the alpha of the two.
QColor blended(const QColor& from, const QColor& to, double t) {
    return QColor(int(std::lround(from.red() + (to.red() - from.red()) * t)),
                  int(std::lround(from.green() + (to.green() - from.green()) * t)),
                  int(std::lround(from.blue() + (to.blue() - from.blue()) * t)));
}

// `by` is taken off the lightness itself, not a share of it: 0.5 less 0.1 is 0.4, and it stops at
// 0. A grey has hue -1, which `fromHslF` takes back.
QColor darkened(const QColor& colour, double by) {
    float h = 0, s = 0, l = 0, a = 0;
    colour.getHslF(&h, &s, &l, &a);
    return QColor::fromHslF(h, s, std::max(0.0f, l - static_cast<float>(by)), a);
}

QString locked_fill_on(const std::vector<QColor>& grounds, const QColor& live) {
    constexpr double LOCKED_FILL_SHARE = 0.45;
    // The share of the live fill mixed into the ground, the largest of these that keeps that.
    constexpr double LOCKED_FILL_MIXES[] = {0.3, 0.25, 0.2, 0.15, 0.1, 0.05, 0.0};
    if (grounds.empty()) return live.name(QColor::HexRgb).toUpper();
    // Mixed from the first ground alone but tested against all of them. If the live fill stands at
    // 6:1 on a ground, the locked one may reach 2.7:1 there. Below about 2.22:1 the limit falls
    // under 1, which no colour meets, so the loop ends at share 0 and the first ground's own
    // colour.
    QColor shade = grounds.front();
    for (const double share : LOCKED_FILL_MIXES) {
        shade = blended(grounds.front(), live, share);
        if (std::all_of(grounds.begin(), grounds.end(), [&](const QColor& g) {
                return contrast_ratio(shade, g) <= contrast_ratio(live, g) * LOCKED_FILL_SHARE;
            }))
            break;
    }
    return shade.name(QColor::HexRgb).toUpper();
}

// The order of the two does not matter. Equal colours give 1, black and white 1.05 / 0.05 = 21.
double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = relative_luminance(a), lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable_on_all(const std::vector<QColor>& grounds, const QColor& preferred, double ratio) {
    // Each step moves the colour away from the ground it reads worst on; grounds on one side of
    // it (all dark, or all light) are reached together.
    QColor colour = preferred;
    for (int step = 0; step <= STEPS; ++step) {
        const auto worst = std::min_element(grounds.begin(), grounds.end(), [&colour](const QColor& a, const QColor& b) {
            return contrast_ratio(colour, a) < contrast_ratio(colour, b);
        });
        // With no grounds there is nothing to read on, and the preferred colour comes back
        // unchanged.
        if (worst == grounds.end() || contrast_ratio(colour, *worst) >= ratio) return colour;
        colour = readable_on(*worst, colour, ratio);
    }
    return colour;
}

// The better of white and black reaches at least 4.58:1 on any opaque ground (their two ratios
// multiply to 21), so a ratio up to that is met at the latest by the end colour.
QColor readable_on(const QColor& background, const QColor& preferred, double ratio) {
    return nearest_shade(background, preferred,
                         [&](const QColor& shade) { return contrast_ratio(shade, background) >= ratio; });
}

namespace {

// White reads better than black on a dark ground.
bool is_dark_ground(const QColor& ground) { return contrast_ratio(Qt::white, ground) > contrast_ratio(Qt::black, ground); }

}  // namespace

QColor default_line_on(const QColor& ground, const QColor& preferred) {
    return is_dark_ground(ground) ? readable_on(ground, preferred, READABLE_LINE) : preferred;
}

// The test looks at the colour as it appears once faded, but the shade returned is the unfaded
// one: the caller still draws it at `opacity`.
QColor readable_at_opacity(const QColor& ground, const QColor& preferred, double opacity, double ratio) {
    return nearest_shade(ground, preferred, [&](const QColor& shade) {
        return contrast_ratio(blended(ground, shade, opacity), ground) >= ratio;
    });
}

// The fill fades along with the icon, so the faded icon is compared with the faded fill, not with
// the bare ground.
QColor readable_icon_faded(const QColor& fill, const QColor& ground, const QColor& preferred, double opacity) {
    const QColor faded_fill = blended(ground, fill, opacity);
    // The faded look is the harder one: the shade moves towards the end that reads better there.
    return nearest_shade(faded_fill, preferred, [&](const QColor& shade) {
        return contrast_ratio(shade, fill) >= READABLE_ICON &&
               contrast_ratio(blended(ground, shade, opacity), faded_fill) >= READABLE_ICON;
    });
}

QColor thin_line_on(const QColor& ground, const QColor& preferred, double width_px) {
    // A width of 0 is the toolkit's full one-pixel pen.
    const double opacity = width_px > 0 ? std::min(width_px, 1.0) : 1.0;
    return readable_at_opacity(ground, preferred, opacity, READABLE_LINE);
}

QColor solid_line_on_light(const QColor& ground, const QColor& preferred) {
    return is_dark_ground(ground) ? preferred : thin_line_on(ground, preferred, 0.0);
}

QString readable_on_window(const QWidget& widget, const char* preferred) {
    return readable_on(widget.palette().color(QPalette::Window), QColor(QLatin1String(preferred)), READABLE_TEXT).name();
}

SwatchLook swatch_look(const QColor& chosen) {
    const QColor text =
        contrast_ratio(chosen, Qt::black) >= contrast_ratio(chosen, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
    if (contrast_ratio(chosen, text) >= READABLE_TEXT) return {chosen, text, std::nullopt};
    // The text colour is the fixed side here and the fill moves away from it. The third value
    // carries the chosen colour when the fill shown is not it.
    return {readable_on(text, chosen, READABLE_TEXT), text, chosen};
}

QColor readable_icon_on(const QColor& background, const QColor& preferred) {
    return readable_on(background, preferred, READABLE_ICON);
}

QColor readable_icon_on(const QColor& first, const QColor& second, const QColor& preferred) {
    const auto reads = [&](const QColor& c) {
        return contrast_ratio(c, first) >= READABLE_ICON && contrast_ratio(c, second) >= READABLE_ICON;
    };
    // Both directions are tried at each step, so the nearest shade that passes wins, white first
    // on a tie. Between a dark and a light ground neither end may do while a grey on the way does.
    for (int step = 0; step <= STEPS; ++step) {
        for (const QColor& end : {QColor(Qt::white), QColor(Qt::black)}) {
            const QColor shade = blended(preferred, end, double(step) / STEPS);
            if (reads(shade)) return shade;
        }
    }
    // No shade reads on both, so the first ground alone decides.
    return readable_icon_on(first, preferred);
}

}  // namespace tessaro
