// The level card's painted widgets and the bar's colour presets: values, repaint requests and the
// pixels they paint.

#include "app/level_status/hud_painted.h"
#include "widgets/readable_colour.h"
#include "app/level_status/hud_theme_presets.h"
#include "platform/base/error.h"

#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::detail {
namespace {

QImage rendered(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(ShieldBadge, LevelIsTruncatedRaisedToOneAndRepaintsOnlyOnAChange) {
    LevelShieldBadge badge;
    EXPECT_EQ(badge.size(), QSize(44, 48));
    EXPECT_EQ(badge.level(), 1);
    struct Row {
        double given;
        long long shown;
        long long repaints;
    };
    for (const Row& r : {Row{0, 1, 0}, Row{-4, 1, 0}, Row{2.9, 2, 1}, Row{2, 2, 1}, Row{12, 12, 2}}) {
        badge.setLevel(r.given);
        EXPECT_EQ(badge.level(), r.shown) << r.given;
        EXPECT_EQ(badge.repaint_requests(), r.repaints) << r.given;
    }
    EXPECT_THROW(badge.setLevel(std::nan("")), Error);
    EXPECT_EQ(badge.level(), 12);

    badge.setTheme("#20E684", "#DFFFF0", "#153F31", "#0E2A23", "#081B18", 7);
    badge.setTheme("#20E684", "#DFFFF0", "#153F31", "#0E2A23", "#081B18");
    EXPECT_EQ(badge.repaint_requests(), 4);  // setTheme always repaints
    EXPECT_EQ(badge.glow_alpha(), 55);
    badge.setTheme("no colour", "#DFFFF0", "#153F31", "#0E2A23", "#081B18");
    EXPECT_FALSE(badge.accent().isValid());  // stored as read, no fallback
}

TEST(ShieldBadge, PaintsBodyGradientGlowHaloAndNumber) {
    LevelShieldBadge badge;
    badge.setTheme("#1FD97D", "#FFFFFF", "#000000", "#404040", "#202020", 55);
    const QImage image = rendered(badge);
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    // Inside the body at y = 12.5 the gradient is 12.5/48 of the way from the top stop to the 0.55 stop.
    const double t = 12.5 / 48.0 / 0.55;
    EXPECT_TRUE(near(image.pixelColor(22, 12), QColor::fromRgbF(0.251 * t, 0.251 * t, 0.251 * t)))
        << image.pixelColor(22, 12).name().toStdString();
    // Right of the flank's outline only the glow: the accent at the glow alpha.
    const QColor halo = image.pixelColor(38, 18);
    EXPECT_NEAR(halo.alpha(), 55, 4);
    EXPECT_TRUE(near(halo, QColor("#1FD97D"), 6)) << halo.name().toStdString();
    int text_pixels = 0;
    for (int y = 16; y < 32; ++y)
        for (int x = 14; x < 30; ++x) text_pixels += image.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
    EXPECT_GT(text_pixels, 4);
}

// The level's figure reads on the body wherever it crosses it: a light theme's green under its
// white figure (3.7:1 in Ocean Mist) takes its nearest shade under which white reads; a stop the
// figure reads on stays.
TEST(ShieldBadge, TheFigureReadsOnEveryStopOfTheBody) {
    LevelShieldBadge badge;
    badge.setTheme("#1AA978", "#FFFFFF", "#27B684", "#1A936B", "#107451", 26);
    const QImage image = rendered(badge);
    // Beside and above and below the figure, which stands in the middle.
    for (const QPoint at : {QPoint(22, 9), QPoint(12, 20), QPoint(31, 26), QPoint(22, 38)}) {
        const QColor body = image.pixelColor(at);
        EXPECT_EQ(body.alpha(), 255) << at.x() << "," << at.y();
        EXPECT_GE(contrast_ratio(body, Qt::white), READABLE_TEXT) << at.x() << "," << at.y() << " " << body.name().toStdString();
        EXPECT_GT(body.green(), body.red()) << "still green at " << at.x() << "," << at.y();
    }
    LevelShieldBadge dark;
    dark.setTheme("#1FD97D", "#DFFFF0", "#153F31", "#0E2A23", "#081B18", 55);
    // At y = 12.5, 12.5/48/0.55 of the way from its top stop to its middle one, unchanged.
    const double t = 12.5 / 48.0 / 0.55;
    const QColor top("#153F31"), mid("#0E2A23");
    const QColor expected = QColor::fromRgbF(float(top.redF() + (mid.redF() - top.redF()) * t),
                                             float(top.greenF() + (mid.greenF() - top.greenF()) * t),
                                             float(top.blueF() + (mid.blueF() - top.blueF()) * t));
    EXPECT_TRUE(near(rendered(dark).pixelColor(22, 12), expected, 4));
}

TEST(Sparkline, ProgressIsClampedAndThemeDefaultsToTheLineColour) {
    HudSparkline spark;
    EXPECT_EQ(spark.size(), QSize(62, 28));
    EXPECT_TRUE(spark.testAttribute(Qt::WA_TransparentForMouseEvents));
    struct Row {
        double given;
        int stored;
        long long repaints;
    };
    for (const Row& r : {Row{150, 100, 1}, Row{100, 100, 1}, Row{-20, 0, 2}, Row{37.9, 37, 3}}) {
        spark.setProgress(r.given);
        EXPECT_EQ(spark.progress(), r.stored) << r.given;
        EXPECT_EQ(spark.repaint_requests(), r.repaints) << r.given;
    }
    spark.setTheme("#112233", "#445566", "#778899", 10);
    spark.setTheme("#ABCDEF");
    EXPECT_EQ(spark.dot(), QColor("#ABCDEF"));
    EXPECT_EQ(spark.fill(), QColor("#ABCDEF"));
    EXPECT_EQ(spark.fill_alpha(), 72);
    spark.setTheme("#ABCDEF", QString(""), QString("#010203"), 5);
    EXPECT_EQ(spark.dot(), QColor("#ABCDEF"));
    EXPECT_EQ(spark.fill(), QColor("#010203"));
}

TEST(Sparkline, PaintsFillLineAndEndDotTheSameForEveryProgress) {
    HudSparkline spark;
    spark.setTheme("#00FF00", QString("#FF0000"), QString("#0000FF"), 72);
    const QImage image = rendered(spark);
    EXPECT_EQ(image.pixelColor(59, 3), QColor("#FF0000"));  // the dot at (60, 4.1)
    EXPECT_EQ(image.pixelColor(3, 6).alpha(), 0);           // above the line
    const QColor low_fill = image.pixelColor(30, 23);       // near the bottom the fill fades to alpha 2
    EXPECT_GE(low_fill.alpha(), 3);
    EXPECT_LE(low_fill.alpha(), 12);
    spark.setProgress(80);
    EXPECT_EQ(rendered(spark), image);
}

TEST(HudPresets, FourThemesWithEveryKey) {
    const auto& presets = hud_theme_presets();
    const char* names[] = {"Midnight", "Sunset Gold", "Ocean Mist", "Mint Minimal"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(presets[size_t(i)].name, names[i]);
        for (std::string_view key : HUD_PRESET_KEYS)
            EXPECT_TRUE(presets[size_t(i)].colours.value(key)) << names[i] << " " << key;
    }
    EXPECT_FALSE(presets[0].colours.value("no_such_key"));
    EXPECT_EQ(&default_hud_preset(), hud_theme_preset("Mint Minimal"));
    EXPECT_EQ(hud_theme_preset("mint minimal"), nullptr);
    const QColor highlight(QString::fromLatin1(presets[0].colours.top_highlight.data()));
    EXPECT_EQ(highlight.alpha(), 32);
    EXPECT_EQ(highlight.rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(presets[1].colours.value("border_alpha"), QStringLiteral("145"));
}

}  // namespace
}  // namespace tessaro::detail
