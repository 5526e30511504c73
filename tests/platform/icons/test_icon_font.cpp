// Icons from the embedded fonts: every name the window's controls ask for draws a glyph in its
// colour at the asked size; unknown names and unreadable fonts give the null icon.

#include "platform/icons/icon_font.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessaro::icons {
namespace {

struct Ink {
    int pixels = 0;       // pixels with any coverage
    bool colour_kept = true;  // every opaque pixel has the icon's colour
};

Ink ink_of(const QPixmap& pixmap, const QColor& colour) {
    Ink ink;
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0) continue;
            ++ink.pixels;
            if (pixel.alpha() == 255 && pixel.rgb() != colour.rgb()) ink.colour_kept = false;
        }
    return ink;
}

struct IconRow {
    const char* name;
    const char* colour;
    int size_px;
};

const IconRow WINDOW_ICONS[] = {
    {"fa5s.question-circle", "white", 20}, {"fa5s.cog", "white", 20},
    {"mdi.puzzle-outline", "#546E7A", 20}, {"fa5s.wallet", "#F6C344", 20},
    {"fa5s.plus-circle", "#00C853", 20},   {"fa5s.minus-circle", "#4A90E2", 20},
    {"fa5s.coins", "#64748b", 16},         {"fa5s.chart-line", "#64748b", 16},
    {"fa5s.clock", "#64748b", 16},         {"fa5s.signal", "#64748b", 16},
    {"fa5s.tachometer-alt", "#64748b", 16}, {"fa5s.graduation-cap", "#263549", 20},
    {"mdi.layers-outline", "#263549", 20}, {"mdi.crosshairs-gps", "#263549", 20},
    {"fa5s.square", "#263549", 20},        {"mdi.triangle", "#263549", 20},
    {"fa5s.slash", "#263549", 20},         {"fa5s.arrows-alt-h", "#263549", 20},
    {"fa5s.bars", "#263549", 20},          {"mdi.chart-line", "#263549", 20},
    {"fa5s.arrows-alt-v", "#263549", 20},  {"mdi.arrow-up-bold", "#263549", 20},
    {"mdi.arrow-down-bold", "#263549", 20}, {"fa5s.circle", "#263549", 20},
    // Font Awesome 6 names of the later screens.
    {"fa6s.shield-halved", "#263549", 20}, {"fa6s.calendar-days", "#263549", 16},
    // The level status bar's buttons.
    {"fa5s.chevron-right", "#667B8D", 9}, {"fa5s.bullseye", "#5E96B8", 20},
    {"fa5s.lock", "#CF971F", 19},         {"fa5s.chevron-left", "#CF971F", 8},
    // The level roadmap's condition cards.
    {"fa5s.list-ol", "#16a34a", 15},      {"fa5s.chart-area", "#dc2626", 15},
    {"fa5s.exclamation-triangle", "#d97706", 15},
    // The fund-challenge info dialog.
    {"fa6s.chart-line", "#2F80ED", 16},   {"fa6s.wallet", "#14B8A6", 13},
    {"fa6s.bullseye", "#14B8A6", 12},     {"fa6s.chart-simple", "#7F8A98", 28},
    {"fa6s.calendar-day", "#10B981", 12}, {"fa6s.arrow-trend-up", "#10B981", 13},
};

TEST(IconFont, EveryNameOfTheWindowDrawsAGlyphInItsColourAtItsSize) {
    for (const IconRow& row : WINDOW_ICONS) {
        SCOPED_TRACE(row.name);
        const QColor colour(QString::fromLatin1(row.colour));
        const QIcon made = icon(QString::fromLatin1(row.name), colour);
        ASSERT_FALSE(made.isNull());
        const QPixmap pixmap = made.pixmap(QSize(row.size_px, row.size_px));
        EXPECT_EQ(pixmap.size(), QSize(row.size_px, row.size_px));
        const Ink ink = ink_of(pixmap, colour);
        EXPECT_GT(ink.pixels, row.size_px);  // more than a stray line: a glyph
        EXPECT_LT(ink.pixels, row.size_px * row.size_px);
        EXPECT_TRUE(ink.colour_kept);
        EXPECT_TRUE(has_icon(QString::fromLatin1(row.name)));
    }
}

TEST(IconFont, TheGlyphIsDrawnAtEverySizeAsked) {
    const QIcon made = icon(QStringLiteral("fa5s.circle"), Qt::black);
    const Ink small = ink_of(made.pixmap(QSize(16, 16)), Qt::black);
    const Ink large = ink_of(made.pixmap(QSize(64, 64)), Qt::black);
    EXPECT_GT(large.pixels, small.pixels * 10);  // drawn afresh, not one bitmap scaled
}

TEST(IconFont, UnknownNamesGiveTheNullIcon) {
    for (const char* name : {"fa5s.no-such-icon", "mdi.", "fa5s.", "fa5s.500px" /* a brands icon */,
                             "fa6s.question-circle" /* a Font Awesome 5 name */, "fa.cog", "cog", ""}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(icon(QString::fromLatin1(name), Qt::white).isNull());
        EXPECT_TRUE(icon_pixmap(QString::fromLatin1(name), Qt::white, QSize(20, 20)).isNull());
        EXPECT_FALSE(has_icon(QString::fromLatin1(name)));
    }
}

TEST(IconFont, AFolderWithoutReadableFontsGivesNullIcons) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A table without its font, and a font file that is no font.
    QFile table(folder.filePath(QStringLiteral("fa5s.tsv")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("cog\tf013\n");
    table.close();
    QFile junk(folder.filePath(QStringLiteral("mdi.ttf")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a font");
    junk.close();
    QFile::copy(folder.filePath(QStringLiteral("fa5s.tsv")), folder.filePath(QStringLiteral("mdi.tsv")));
    const detail::IconLibrary library(folder.path());
    EXPECT_TRUE(library.icon(QStringLiteral("fa5s.cog"), Qt::white).isNull());
    EXPECT_TRUE(library.icon(QStringLiteral("mdi.cog"), Qt::white).isNull());
}

}  // namespace
}  // namespace tessaro::icons
