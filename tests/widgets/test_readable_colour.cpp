// A button's edge colour that reads on every ground it is drawn on; a thin line's colour that
// reads as it is painted; an icon's tint on a button of a faded frame.

#include "widgets/readable_colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tessaro {
namespace {

TEST(ReadableOnAll, ReachesTheRatioOnEveryGroundOrKeepsThePreferredColour) {
    const struct {
        const char* name;
        std::vector<QColor> grounds;
        QColor preferred;
        bool kept;
    } rows[] = {
        {"dark grounds", {QColor("#0F161B"), QColor("#1A2229"), QColor("#0C1217")}, QColor("#252D35"), false},
        {"light grounds", {QColor("#EAEEF1"), QColor("#FFFFFF"), QColor("#DFE4E9")}, QColor("#CCD4DB"), false},
        {"already reads", {QColor("#FFFFFF"), QColor("#EAEEF1")}, QColor("#8A9CA9"), true},
    };
    for (const auto& row : rows) {
        const QColor edge = readable_on_all(row.grounds, row.preferred, READABLE_EDGE);
        for (const QColor& ground : row.grounds)
            EXPECT_GE(contrast_ratio(edge, ground), READABLE_EDGE) << row.name << " on " << ground.name().toStdString();
        EXPECT_EQ(edge == row.preferred, row.kept) << row.name;
    }
    EXPECT_EQ(readable_on_all({}, QColor("#123456"), READABLE_EDGE), QColor("#123456"));
}

// A pen under a pixel wide is painted as a pixel at its width as opacity: its colour blended into
// the ground by that much is what must read. A full pixel's pen (width 1, or the toolkit's 0)
// reads as its own colour.
TEST(ThinLineOn, ThePaintedBlendReadsAsALine) {
    const auto painted = [](const QColor& ground, const QColor& pen, double opacity) {
        return QColor(int(std::lround(ground.red() + (pen.red() - ground.red()) * opacity)),
                      int(std::lround(ground.green() + (pen.green() - ground.green()) * opacity)),
                      int(std::lround(ground.blue() + (pen.blue() - ground.blue()) * opacity)));
    };
    const struct {
        const char* ground;
        QColor preferred;
        double width_px;
        bool kept;
        bool lighter;
    } rows[] = {
        {"#0F161B", QColor(0, 0, 255), 0.75, false, true},     {"#0F161B", QColor(0, 183, 235), 0.75, true, false},
        {"#EAEEF1", QColor(0, 183, 235), 0.75, false, false},  {"#EAEEF1", QColor(0, 0, 255), 0.75, true, false},
        {"#0F161B", QColor(255, 0, 0), 0.75, false, true},     {"#0F161B", QColor(255, 0, 0), 1.0, true, false},
        {"#0F161B", QColor(255, 0, 0), 0.0, true, false},      {"#C5D8E0", QColor(255, 69, 0), 0.5, false, false},
    };
    for (const auto& row : rows) {
        const QColor ground(row.ground);
        const QColor shade = thin_line_on(ground, row.preferred, row.width_px);
        const double opacity = row.width_px > 0 ? row.width_px : 1.0;
        const std::string what = row.preferred.name().toStdString() + " " + std::to_string(row.width_px) + " on " + row.ground;
        EXPECT_GE(contrast_ratio(painted(ground, shade, opacity), ground), READABLE_LINE) << what;
        EXPECT_EQ(shade == row.preferred, row.kept) << what;
        if (!row.kept) {
            EXPECT_EQ(shade.lightness() > row.preferred.lightness(), row.lighter) << what;
            EXPECT_LE(std::abs(shade.hsvHue() - row.preferred.hsvHue()), 3) << what;
        }
    }
}

// An icon on a button of a frame faded over the chart reads both faded and revealed where a shade
// does (the theme's text on a light theme's button moves to near black), else takes the extreme
// that reads best faded (white on an orange button over a dark chart, where even white falls just
// short of the margin); a preferred colour that reads both ways stays.
TEST(ReadableIconFaded, ReadsFadedAndRevealedOrTakesTheBestExtreme) {
    constexpr double OPACITY = 0.6;
    const struct {
        const char* name;
        QColor fill, ground, preferred, expected;  // expected: none where any shade reaching the ratio does
    } rows[] = {
        {"a dark theme's text already reads", QColor("#1A2229"), QColor("#0F161B"), QColor("#B8C0CC"), QColor("#B8C0CC")},
        {"a light theme's text moves darker", QColor("#8CA6B8"), QColor("#EAEEF1"), QColor("#263549"), QColor()},
        {"a blue theme's text moves darker", QColor("#4A9BE0"), QColor("#C5D8E0"), QColor("#1C2A38"), QColor()},
        {"on orange over a dark chart no shade reaches it", QColor("#C15F15"), QColor("#2A2420"), QColor("#E0C68A"),
         QColor(Qt::white)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QColor tint = readable_icon_faded(row.fill, row.ground, row.preferred, OPACITY);
        if (row.expected.isValid()) {
            EXPECT_EQ(tint, row.expected) << tint.name().toStdString();
            continue;
        }
        EXPECT_GE(contrast_ratio(tint, row.fill), READABLE_ICON);
        EXPECT_GE(contrast_ratio(blended(row.ground, tint, OPACITY), blended(row.ground, row.fill, OPACITY)), READABLE_ICON);
    }
}

}  // namespace
}  // namespace tessaro
