#include "widgets/confirm_look.h"

#include "platform/base/core_log.h"
#include "support/themes.h"
#include "widgets/readable_colour.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace tessaro {

namespace {

// The blue the program's own dialogs confirm with, and its shades under the pointer and pressed.
constexpr const char* BLUE_SHADES[] = {"#2563EB", "#1D4ED8", "#1E40AF"};
// Two fills are told apart at a glance by this lightness ratio, or by hues this far round the
// colour wheel where both are at least this saturated (HSL).
constexpr double APART_RATIO = 3.0;
constexpr double APART_HUE_DEGREES = 60.0;
constexpr double APART_SATURATION = 0.5;
// A fill lighter than this (HSL) is a tint, which reads as a button one cannot press whatever stands
// beside it: a tinted confirm stands apart neither by lightness nor by hue, and a tinted other
// button is told from it by lightness alone.
constexpr double TINT_LIGHTNESS = 0.8;
// A fill makes a button's shape on its ground from this ratio up.
constexpr double SHAPE_RATIO = 1.5;
// The lightness (0 to 1) a shade is moved by at each step of the search, and the saturation it is
// given above the others', so that the rounding to whole channels does not take it below them.
constexpr double LIGHTNESS_STEP = 0.005;
// Two looks of the button are told apart from this ratio up, by their fills or their edges; a
// pressed edge drawn darker is the pressed fill this far towards black.
constexpr double LOOKS_APART = 1.15;
constexpr double PRESSED_EDGE_DARKER = 0.6;
constexpr double SATURATION_MARGIN = 0.01;

double hue_distance_degrees(const QColor& a, const QColor& b) {
    const double d = std::fabs(a.hslHueF() - b.hslHueF()) * 360.0;
    return std::min(d, 360.0 - d);
}

bool apart(const QColor& fill, const QColor& other) {
    if (fill.lightnessF() > TINT_LIGHTNESS) return false;
    if (contrast_ratio(fill, other) >= APART_RATIO) return true;
    return fill.hslSaturationF() >= APART_SATURATION && other.hslSaturationF() >= APART_SATURATION &&
           other.lightnessF() <= TINT_LIGHTNESS &&
           hue_distance_degrees(fill, other) >= APART_HUE_DEGREES;
}

struct Shade {
    QColor fill, text;
};

// `fill` with its text where it is the most live button beside `others` on `grounds`.
std::optional<Shade> live(const QColor& fill, const std::vector<QColor>& others, const std::vector<QColor>& grounds) {
    for (const QColor& other : others)
        if (fill.hslSaturationF() < other.hslSaturationF() || !apart(fill, other)) return std::nullopt;
    for (const QColor& ground : grounds)
        if (contrast_ratio(fill, ground) < SHAPE_RATIO) return std::nullopt;
    const QColor text = readable_on(fill, QColor(Qt::white), READABLE_TEXT);
    if (contrast_ratio(text, fill) < READABLE_TEXT) return std::nullopt;
    return Shade{fill, text};
}

// In whole channels, as a style sheet draws it.
QColor drawn(const QColor& colour) { return QColor(colour.toRgb().rgb()); }

bool looks_apart(const QColor& a, const QColor& b) { return contrast_ratio(a, b) >= LOOKS_APART; }

// The live shade nearest `preferred` whose fill stands apart from each of `looks` (the button's
// looks already chosen); none where no live shade does.
std::optional<Shade> live_shade_apart(const QColor& preferred, const std::vector<QColor>& others,
                                      const std::vector<QColor>& grounds, const std::vector<QColor>& looks) {
    const auto fits = [&](const QColor& fill) -> std::optional<Shade> {
        for (const QColor& look : looks)
            if (!looks_apart(fill, look)) return std::nullopt;
        return live(fill, others, grounds);
    };
    if (const std::optional<Shade> as_is = fits(preferred)) return as_is;
    double saturation = preferred.hslSaturationF();
    for (const QColor& other : others) saturation = std::max(saturation, double(other.hslSaturationF()) + SATURATION_MARGIN);
    saturation = std::min(saturation, 1.0);
    const double hue = std::max(double(preferred.hslHueF()), 0.0);
    const double lightness = preferred.lightnessF();
    // Nearest first; of two at one distance, the darker, on which white reads the better.
    for (int step = 1; step * LIGHTNESS_STEP <= 1.0; ++step)
        for (const int side : {-1, 1}) {
            const double l = lightness + side * step * LIGHTNESS_STEP;
            if (l < 0.0 || l > 1.0) continue;
            if (const std::optional<Shade> shade = fits(drawn(QColor::fromHslF(hue, saturation, l)))) return shade;
        }
    return std::nullopt;
}

Shade live_shade(const QColor& preferred, const std::vector<QColor>& others, const std::vector<QColor>& grounds) {
    if (const std::optional<Shade> shade = live_shade_apart(preferred, others, grounds, {})) return *shade;
    QStringList beside;
    for (const QColor& other : others) beside << other.name();
    // Once per kind: the look is asked for again at every change of theme.
    static QSet<QString> told;
    const QString line = QStringLiteral("confirm look: no shade of %1 stands apart from the buttons %2; it is used as it is")
                             .arg(preferred.name(), beside.join(QStringLiteral(", ")));
    if (!told.contains(line)) {
        told.insert(line);
        write_core_line(line);
    }
    return {preferred, readable_on(preferred, QColor(Qt::white), READABLE_TEXT)};
}

}  // namespace

ConfirmLook confirm_look(const std::vector<QColor>& others, const std::vector<QColor>& grounds) {
    const Shade fill = live_shade(QColor(QLatin1String(BLUE_SHADES[0])), others, grounds);
    // Under the pointer and pressed the fill itself changes, as the other buttons' does, where the
    // live shades leave room for it: an edge alone may not show on the ground (a white line on a
    // light theme's white box).
    const QColor hover_blue{QLatin1String(BLUE_SHADES[1])}, pressed_blue{QLatin1String(BLUE_SHADES[2])};
    const Shade hover =
        live_shade_apart(hover_blue, others, grounds, {fill.fill}).value_or(live_shade(hover_blue, others, grounds));
    const Shade pressed = live_shade_apart(pressed_blue, others, grounds, {fill.fill, hover.fill})
                              .value_or(live_shade(pressed_blue, others, grounds));
    // Where the live shades lie too close together for that (a dark theme's buttons leave the blue
    // little room), the edge tells the looks apart.
    const QColor hover_edge = looks_apart(hover.fill, fill.fill) ? hover.fill : hover.text;
    const QColor pressed_edge = looks_apart(pressed.fill, fill.fill) && looks_apart(pressed.fill, hover.fill)
                                    ? pressed.fill
                                    : blended(pressed.fill, QColor(Qt::black), PRESSED_EDGE_DARKER);
    return {fill.fill, hover.fill, pressed.fill, fill.text, hover.text, pressed.text, hover_edge, pressed_edge};
}

ConfirmLook confirm_look(const Theme& theme) {
    const auto colours = [](std::initializer_list<std::string_view> keys) {
        std::vector<QColor> out;
        for (const std::string_view key : keys)
            if (!key.empty()) out.emplace_back(QString::fromLatin1(key.data(), qsizetype(key.size())));
        return out;
    };
    return confirm_look(colours({theme.button}), colours({theme.popup, theme.combo, theme.app_bg, theme.header_bg}));
}

}  // namespace tessaro
