// The heads-up card: its first colours, partial re-theming and what it paints.

#include "widgets/premium_hud_card.h"

#include <QImage>

#include <gtest/gtest.h>

namespace tessaro::detail {
namespace {

TEST(PremiumHudCard, StartsWithItsDefaultsAndKeepsWhatATimeLeavesOut) {
    PremiumHudCard card;
    EXPECT_EQ(card.accent(), QColor("#2F81F7"));
    EXPECT_EQ(card.bg_mid(), QColor("#0B1824"));
    EXPECT_EQ(card.wash_alpha(), 34);
    EXPECT_EQ(card.border_alpha(), 95);
    EXPECT_EQ(card.top_highlight(), QColor(255, 255, 255, 20));
    EXPECT_TRUE(card.testAttribute(Qt::WA_StyledBackground));
    EXPECT_EQ(card.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_TRUE(card.children().isEmpty());

    HudCardTheme some;
    some.accent = QStringLiteral("#1FD97D");
    some.border_alpha = 140;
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
    black.bg_start = black.bg_mid = black.bg_end = QStringLiteral("#000000");
    black.wash_alpha = 0;
    card.setTheme(black);
    card.resize(200, 50);
    QImage image(card.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);                 // outside the rounded corner
    EXPECT_EQ(image.pixelColor(100, 25), QColor(Qt::black));      // the body
    const QColor rail = image.pixelColor(3, 25);                  // 2.25..4.75 px from the left
    EXPECT_GT(rail.red(), 200);
    EXPECT_LT(rail.green(), 10);
}

}  // namespace
}  // namespace tessaro::detail
