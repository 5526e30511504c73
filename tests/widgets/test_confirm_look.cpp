// The look of the button that confirms a dialog: the blue's three shades where they are live beside
// the dialog's other buttons, and never a pale tint, which reads as a button one cannot press.

#include "widgets/confirm_look.h"

#include "support/themes.h"
#include "widgets/readable_colour.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaro {
namespace {

// Where the only shades of the blue that stand apart from the other buttons and make a shape on
// every ground are pale tints, no shade is live: the blue keeps its own three shades.
TEST(ConfirmLook, APaleTintIsNeverTakenAsLive) {
    const struct {
        const char* name;
        std::vector<QColor> others, grounds;
    } rows[] = {
        // Beside a dark blue button and on grounds from it to a light grey, only a blue lighter
        // than a tint stands 3:1 from the button and makes a shape on each ground.
        {"a tinted confirm beside a dark button",
         {QColor("#1E3A8A")},
         {QColor("#1E3A8A"), QColor("#7A7A7A"), QColor("#AAAAAA")}},
        // Beside a pale orange Cancel, on grounds from black to a mid grey, a blue that makes a
        // shape on each is too light to stand 3:1 from the Cancel: its hue alone does not tell it
        // from a tint.
        {"a confirm beside a tinted Cancel, told apart by hue alone",
         {QColor("#FED7AA")},
         {QColor("#000000"), QColor("#303030"), QColor("#555555"), QColor("#6E6E6E")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ConfirmLook look = confirm_look(row.others, row.grounds);
        EXPECT_EQ(look.fill.name().toStdString(), "#2563eb");
        EXPECT_EQ(look.hover.name().toStdString(), "#1d4ed8");
        EXPECT_EQ(look.pressed.name().toStdString(), "#1e40af");
    }
}

// Under the pointer the fill changes from its look at rest, and pressed from its look under the
// pointer, by the ratio a trader sees, in every theme: in the light themes the other buttons leave
// the blue a narrow band of dark shades, and an edge alone (white) does not show on a white box.
TEST(ConfirmLook, EachLookChangesTheFillInEveryTheme) {
    constexpr double SEEN_APART = 1.1;
    for (const ThemeEntry& entry : THEMES) {
        SCOPED_TRACE(std::string(entry.name));
        const ConfirmLook look = confirm_look(entry.colours);
        EXPECT_GE(contrast_ratio(look.hover, look.fill), SEEN_APART)
            << "under the pointer " << look.hover.name().toStdString() << ", at rest " << look.fill.name().toStdString();
        EXPECT_GE(contrast_ratio(look.pressed, look.hover), SEEN_APART)
            << "pressed " << look.pressed.name().toStdString() << ", under the pointer " << look.hover.name().toStdString();
        for (const QColor& fill : {look.fill, look.hover, look.pressed}) EXPECT_LE(fill.lightnessF(), 0.8);
    }
}

}  // namespace
}  // namespace tessaro
