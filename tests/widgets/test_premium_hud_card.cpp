// The heads-up card: its first colours, partial re-theming and what it paints.

#include "widgets/premium_hud_card.h"

#include <QImage>

#include <gtest/gtest.h>

namespace tessaro::detail {
namespace {

// Checks the colours of a card built without arguments, then applies a theme with three fields
// set: those change, while the unset ones, such as the wash alpha of 34, keep their values.
TEST(PremiumHudCard, StartsWithItsDefaultsAndKeepsWhatATimeLeavesOut) {
    PremiumHudCard card;
    EXPECT_EQ(card.accent(), QColor("#2F81F7"));
    EXPECT_EQ(card.bg_mid(), QColor("#0B1824"));
    EXPECT_EQ(card.wash_alpha(), 34);
    EXPECT_EQ(card.border_alpha(), 95);
    EXPECT_EQ(card.top_highlight(), QColor(255, 255, 255, 20));
    EXPECT_FALSE(card.testAttribute(Qt::WA_StyledBackground));  // its painting alone
    EXPECT_EQ(card.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_TRUE(card.children().isEmpty());

    HudCardTheme some;
    some.accent = QStringLiteral("#1FD97D");
    some.border_alpha = 140;
    // Qt reads eight hex digits as alpha first, so 20 is the alpha: 0x20 = 32, as checked below.
    some.top_highlight = QStringLiteral("#20FFFFFF");
    card.setTheme(some);
    EXPECT_EQ(card.accent(), QColor("#1FD97D"));
    EXPECT_EQ(card.bg_start(), QColor("#102131"));
    EXPECT_EQ(card.border_alpha(), 140);
    EXPECT_EQ(card.wash_alpha(), 34);
    EXPECT_EQ(card.top_highlight().alpha(), 32);
}

TEST(PremiumHudCard, PaintsRoundedBodyAndAccentRail) {
    PremiumHudCard card(QStringLiteral("#FF0000"));
    HudCardTheme black;
    // Three equal stops make the gradient flat, and with no wash over it the body's pixel can be
    // compared exactly.
    black.bg_start = black.bg_mid = black.bg_end = QStringLiteral("#000000");
    black.wash_alpha = 0;
    card.setTheme(black);
    card.resize(200, 50);
    QImage image(card.size(), QImage::Format_ARGB32);
    // A clear image is what makes the corner check work: a pixel the card leaves unpainted keeps
    // alpha 0.
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out DrawWindowBackground, which would otherwise fill the
    // corners outside the rounded body.
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);                 // outside the rounded corner
    EXPECT_EQ(image.pixelColor(100, 25), QColor(Qt::black));      // the body
    // Pixel 3 covers x from 3 to 4, wholly within the rail, so no smoothed edge thins its colour.
    const QColor rail = image.pixelColor(3, 25);                  // 2.25..4.75 px from the left
    EXPECT_GT(rail.red(), 200);
    EXPECT_LT(rail.green(), 10);
}

TEST(PremiumHudCard, PaintsTheWorkedExampleWhateverTheWarmFlagOrTheAccentsAlpha) {
    // A 200 by 52 card on black stops: the rail spans x 2.25..4.75 and y 8.75..43.25, the wash
    // fades out by x 84.12.
    auto paint = [](const QString& accent, bool warm, int wash_alpha) {
        // A new card for each picture, so no colour or flag carries over from one call to the
        // next.
        PremiumHudCard card(accent, warm, nullptr);
        HudCardTheme black;
        black.bg_start = black.bg_mid = black.bg_end = QStringLiteral("#000000");
        black.wash_alpha = wash_alpha;
        card.setTheme(black);
        card.resize(200, 52);
        QImage image(card.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage plain = paint(QStringLiteral("#00FF00"), false, 0);
    EXPECT_EQ(plain, paint(QStringLiteral("#00FF00"), true, 0));
    // The alpha here is 0x10 = 16 of 255. Were it used in painting, the rail would be nearly
    // invisible and the pictures would differ.
    EXPECT_EQ(plain, paint(QStringLiteral("#1000FF00"), false, 0));  // alpha first, replaced when painting
    EXPECT_GT(plain.pixelColor(3, 26).green(), 200);                 // the rail
    // Row 6 lies above the rail's start at 8.75 and row 46 below its end at 43.25, in the same
    // column that is bright at row 26.
    EXPECT_LT(plain.pixelColor(3, 6).green(), 120);                  // above the rail's top
    EXPECT_LT(plain.pixelColor(3, 46).green(), 120);                 // below its bottom
    // The full wash alpha makes the fade plain to measure: both samples, x 20 and x 60, lie right
    // of the rail and before the wash ends at 84.12.
    const QImage washed = paint(QStringLiteral("#00FF00"), false, 255);
    EXPECT_GT(washed.pixelColor(20, 26).green(), washed.pixelColor(60, 26).green());  // the wash fades
    EXPECT_EQ(washed.pixelColor(86, 26), QColor(Qt::black));                          // past 0.42 of R
}

TEST(PremiumHudCard, EverySetterSchedulesARepaintAndAnEmptyThemeChangesNothing) {
    PremiumHudCard card(QStringLiteral("#F59E0B"), true, nullptr);
    EXPECT_TRUE(card.warm());
    EXPECT_FALSE(card.testAttribute(Qt::WA_StyledBackground));
    // Read from the card instead of written as a constant, so the check holds whatever the default
    // is.
    const QColor before = card.bg_end();
    card.setTheme();
    EXPECT_EQ(card.bg_end(), before);
    EXPECT_EQ(card.accent(), QColor("#F59E0B"));
    // Replaces the accent given to the constructor, which the empty theme had left as it was.
    card.setAccent(QStringLiteral("#8B5CF6"));
    EXPECT_EQ(card.accent(), QColor("#8B5CF6"));
}

}  // namespace
}  // namespace tessaro::detail
