// The fixed pixel grid: its painted lines, its size and its repaints.

#include "chart/chart_counters.h"
#include "chart/fixed_grid_item.h"

#include <QImage>

#include <random>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Columns (or rows) of the picture holding more visible pixels than `min_pixels`.
int lines(const QImage& image, bool vertical, int min_pixels) {
    int count = 0;
    const int outer = vertical ? image.width() : image.height();
    const int inner = vertical ? image.height() : image.width();
    for (int a = 0; a < outer; ++a) {
        int visible = 0;
        for (int b = 0; b < inner; ++b)
            if (qAlpha(vertical ? image.pixel(a, b) : image.pixel(b, a)) > 0) ++visible;
        if (visible > min_pixels) ++count;
    }
    return count;
}

TEST(FixedGrid, DashedLinesAtTheSpacingLeavingTheMarginsEmpty) {
    FixedGridItem grid(50, QColor(220, 220, 220), 90);
    EXPECT_TRUE(grid.pixmap().isNull()) << "nothing painted before the first size";
    EXPECT_TRUE(grid.flags().testFlag(QGraphicsItem::ItemIgnoresTransformations));
    EXPECT_EQ(grid.zValue(), -50);
    grid.update_size(1920, 1080);
    const QImage image = grid.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(1920, 1080));
    // Dashes of 4 px and gaps of 6: a vertical line over 1050 px shows 420 px.
    EXPECT_EQ(lines(image, true, 300), 38);
    EXPECT_EQ(lines(image, false, 300), 22);
    int run = 0;
    while (qAlpha(image.pixel(50, run)) > 0) ++run;
    EXPECT_EQ(run, 4);
    int gap = 0;
    while (qAlpha(image.pixel(50, run + gap)) == 0) ++gap;
    EXPECT_EQ(gap, 6);
    const QColor line = QColor::fromRgba(image.pixel(50, 1));
    // (The pixmap is premultiplied: a channel may come back one off.)
    for (int channel : {line.red(), line.green(), line.blue()}) EXPECT_NEAR(channel, 220, 1);
    EXPECT_EQ(line.alpha(), 90);
    // The right and bottom margin strips stay empty.
    for (int y = 0; y < 1080; ++y) ASSERT_EQ(qAlpha(image.pixel(1875, y)), 0) << y;
    for (int x = 0; x < 1920; ++x) ASSERT_EQ(qAlpha(image.pixel(x, 1055)), 0) << x;
}

TEST(FixedGrid, LinesOnTheFarEdgeFallOutside) {
    FixedGridItem grid(50);
    grid.margin_right = 0;
    grid.margin_bottom = 0;
    grid.update_size(300, 200);
    const QImage image = grid.pixmap().toImage();
    EXPECT_EQ(lines(image, true, 60), 6);   // x = 0 .. 250; 300 is outside
    EXPECT_EQ(lines(image, false, 90), 4);  // y = 0 .. 150; 200 is outside
}

TEST(FixedGrid, SizesRepaintsAndParameters) {
    FixedGridItem grid;
    grid.update_size(400, 300);
    const qint64 key = grid.pixmap().cacheKey();
    grid.update_size(0, 600);
    EXPECT_EQ(grid.pixmap().cacheKey(), key) << "a collapsed size keeps the old pixmap";
    grid.update_size(400, -1);
    EXPECT_EQ(grid.pixmap().cacheKey(), key);

    grid.setPos(30, 40);
    grid.setScale(3);
    auto& paints = detail::chart_counters().grid_paints;
    const long before = paints;
    grid.update_size(500, 300);
    EXPECT_EQ(grid.pos(), QPointF(0, 0));
    EXPECT_EQ(grid.scale(), 1.0);
    EXPECT_EQ(paints - before, 1);
    // Asked again for what the pixmap already shows, the grid keeps it.
    grid.set_grid_params();
    grid.set_grid_params(grid.grid_spacing, grid.grid_color, grid.alpha);
    grid.update_size(500, 300);
    grid.update_pixmap();
    EXPECT_EQ(paints - before, 1) << "nothing changed, nothing repainted";

    // The alpha field wins over the colour's own alpha.
    grid.set_grid_params(std::nullopt, QColor(10, 20, 30, 255), 0);
    const QImage image = grid.pixmap().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
    EXPECT_EQ(grid.grid_color, QColor(10, 20, 30, 255));
    grid.set_grid_params(25);
    EXPECT_EQ(grid.grid_spacing, 25);
}

// The kept pixmap against a grid painted afresh from the same fields, after random changes
// made through every path: the setters, the size and the public fields the chart writes.
TEST(FixedGrid, KeptPixmapIsAlwaysWhatAFreshPaintWouldShow) {
    std::mt19937 random(20261228);
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const QColor colours[] = {QColor(220, 220, 220), QColor(40, 40, 40), QColor(10, 200, 90, 128)};
    FixedGridItem grid;
    grid.update_size(320, 200);
    long repaints = 0;
    for (int round = 0; round < 300; ++round) {
        const long before = detail::chart_counters().grid_paints;
        switch (pick(0, 5)) {
        case 0: grid.update_size(pick(0, 1) ? 320 : pick(200, 360), pick(0, 1) ? 200 : pick(150, 240)); break;
        case 1: grid.set_grid_params(pick(0, 1) ? 50 : pick(20, 80)); break;
        case 2: grid.set_grid_params(std::nullopt, colours[pick(0, 2)]); break;
        case 3: grid.set_grid_params(std::nullopt, std::nullopt, pick(0, 1) ? 90 : pick(0, 255)); break;
        case 4:
            grid.margin_right = pick(0, 1) ? 50 : 0;
            grid.margin_bottom = pick(0, 1) ? 30 : 0;
            grid.update_pixmap();
            break;
        default: grid.update_pixmap(); break;
        }
        repaints += detail::chart_counters().grid_paints - before;
        FixedGridItem fresh(grid.grid_spacing, grid.grid_color, grid.alpha);
        fresh.margin_right = grid.margin_right;
        fresh.margin_bottom = grid.margin_bottom;
        fresh.update_size(grid._scene_size.width(), grid._scene_size.height());
        ASSERT_EQ(grid.pixmap().toImage(), fresh.pixmap().toImage()) << "round " << round;
    }
    EXPECT_LT(repaints, 300) << "unchanged rounds keep the pixmap";
}

}  // namespace
}  // namespace tessaro
