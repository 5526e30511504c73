// A button's looks under the pointer and pressed, made from its look at rest: apart from each other
// and readable, on the grounds the themes give the toolbar's buttons and on the accent.

#include "support/themes.h"
#include "widgets/pointer_look.h"
#include "widgets/readable_colour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro {
namespace {

QColor key(std::string_view colour) { return QColor(QString::fromLatin1(colour.data(), qsizetype(colour.size()))); }

// Each look's words read, its icons too, and each look stands apart from the two others.
void expect_looks_apart_and_readable(const QColor& rest, const QColor& text, const std::vector<std::vector<QColor>>& icons) {
    const PointerLook look = pointer_look(rest, text, icons);
    const QColor rest_text = readable_on(rest, text, READABLE_TEXT);
    EXPECT_GE(contrast_ratio(look.hover, rest), 1.1) << look.hover.name().toStdString();
    EXPECT_GE(contrast_ratio(look.pressed, rest), 1.1) << look.pressed.name().toStdString();
    EXPECT_GE(contrast_ratio(look.pressed, look.hover), 1.1)
        << look.pressed.name().toStdString() << " beside " << look.hover.name().toStdString();
    EXPECT_GE(contrast_ratio(look.hover_text, look.hover), 4.5);
    EXPECT_GE(contrast_ratio(look.pressed_text, look.pressed), 4.5);
    // The words keep their side: dark words stay dark, light ones light.
    EXPECT_EQ(contrast_ratio(look.hover_text, Qt::black) > contrast_ratio(look.hover_text, Qt::white),
              contrast_ratio(rest_text, Qt::black) > contrast_ratio(rest_text, Qt::white));
    for (const std::vector<QColor>& icon : icons)
        for (const QColor& fill : {look.hover, look.pressed}) {
            double best = 1.0;
            for (const QColor& c : icon) best = std::max(best, contrast_ratio(c, fill));
            EXPECT_GE(best, 3.0) << fill.name().toStdString();
        }
}

TEST(PointerLook, ApartAndReadableOnEveryThemesStripAndOnTheAccent) {
    // A blue line, and candles drawn green and red with a dark edge.
    const std::vector<std::vector<QColor>> pictures{{QColor("#2962FF")},
                                                    {QColor("#26A69A"), QColor("#EF5350"), QColor("#1E2530")}};
    for (const ThemeEntry& theme : THEMES) {
        SCOPED_TRACE(std::string(theme.name));
        const QColor strip = key(theme.colours.toolbar);
        const QColor words = readable_on(strip, key(theme.colours.text), READABLE_TEXT);
        expect_looks_apart_and_readable(strip, words, {});
        expect_looks_apart_and_readable(strip, words, pictures);
    }
    expect_looks_apart_and_readable(QColor("#2962FF"), Qt::white, {});
}

TEST(PointerLook, PressedIsTheDarkerWhereBothWaysAreOpen) {
    // A mid grey with black words: lighter and darker shades read alike.
    const PointerLook look = pointer_look(QColor("#B0B0B0"), Qt::black);
    EXPECT_LT(look.pressed.lightnessF(), look.hover.lightnessF());
}

}  // namespace
}  // namespace tessaro
