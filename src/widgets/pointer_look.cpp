#include "widgets/pointer_look.h"

#include "platform/base/core_log.h"
#include "widgets/readable_colour.h"

#include <QSet>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tessaro {

namespace {

// Two looks are told apart from this ratio up (a margin over 1.1 for the rounding of whole
// channels), and the looks go as far apart as this where they can.
constexpr double LEAST_APART = 1.11;
constexpr double FAR_APART = 1.3;
// The lightness (0 to 1) between two shades tried.
constexpr double LIGHTNESS_STEP = 0.005;

bool light(const QColor& c) { return contrast_ratio(c, Qt::black) > contrast_ratio(c, Qt::white); }

struct Shade {
    QColor fill, text;
    double lightness = 0;  // HSL
    double luminance = 0;  // relative, as contrast ratios take it
};

double luminance_of(const QColor& c) { return contrast_ratio(c, Qt::black) * 0.05 - 0.05; }

double ratio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// `fill` with the words' colour on it, where its words and every icon read on it.
std::optional<Shade> readable(const QColor& fill, const QColor& text, const std::vector<std::vector<QColor>>& icons) {
    const QColor words = readable_on(fill, text, READABLE_TEXT);
    if (contrast_ratio(words, fill) < READABLE_TEXT || light(words) != light(text)) return std::nullopt;
    for (const std::vector<QColor>& icon : icons) {
        double best = 1.0;
        for (const QColor& c : icon) best = std::max(best, contrast_ratio(c, fill));
        if (best < READABLE_ICON) return std::nullopt;
    }
    return Shade{fill, words, fill.lightnessF(), luminance_of(fill)};
}

}  // namespace

PointerLook pointer_look(const QColor& rest, const QColor& text, const std::vector<std::vector<QColor>>& icons) {
    const double hue = std::max(double(rest.hslHueF()), 0.0);
    const double saturation = rest.hslSaturationF();
    std::vector<Shade> shades;
    for (int step = 0; step * LIGHTNESS_STEP <= 1.0; ++step) {
        // In whole channels, as a style sheet draws it.
        const QColor fill(QColor::fromHslF(hue, saturation, step * LIGHTNESS_STEP).toRgb().rgb());
        if (const std::optional<Shade> shade = readable(fill, text, icons)) shades.push_back(*shade);
    }
    // The pair whose nearest two looks stand farthest apart (up to FAR_APART); of pairs as far
    // apart, the one pressed darker than under the pointer, then the one nearest the look at rest.
    const Shade* best_hover = nullptr;
    const Shade* best_pressed = nullptr;
    double best_score = 0.0;
    bool best_darker = false;
    double best_change = 0.0;
    const double at_rest = luminance_of(rest);
    for (const Shade& hover : shades) {
        const double from_rest = std::min(ratio(hover.luminance, at_rest), FAR_APART);
        for (const Shade& pressed : shades) {
            const double score =
                std::min({from_rest, ratio(pressed.luminance, at_rest), ratio(pressed.luminance, hover.luminance), FAR_APART});
            const bool darker = pressed.lightness < hover.lightness;
            const double change = std::fabs(hover.lightness - rest.lightnessF()) + std::fabs(pressed.lightness - rest.lightnessF());
            const bool better = score > best_score + 1e-9 ||
                                (score > best_score - 1e-9 && (darker > best_darker ||
                                                               (darker == best_darker && change < best_change)));
            if (!better) continue;
            best_hover = &hover;
            best_pressed = &pressed;
            best_score = score;
            best_darker = darker;
            best_change = change;
        }
    }
    if (!best_hover || best_score < LEAST_APART) {
        // Once per kind: the look is asked for again at every change of theme.
        static QSet<QString> told;
        const QString line = QStringLiteral("pointer look: no two shades of %1 stand apart with %2 readable on them")
                                 .arg(rest.name(), text.name());
        if (!told.contains(line)) {
            told.insert(line);
            write_core_line(line);
        }
        if (!best_hover) {
            const QColor words = readable_on(rest, text, READABLE_TEXT);
            return {rest, rest, words, words};
        }
    }
    return {best_hover->fill, best_pressed->fill, best_hover->text, best_pressed->text};
}

}  // namespace tessaro
