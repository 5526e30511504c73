// What the data items draw: curves, bars, scatter symbols, texts, fills, axes, and items that
// paint with the world matrix off.
#include "plot_fixture.h"

#include "platform/plot/axis_item.h"
#include "platform/plot/bar_item.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/fill_between_item.h"
#include "platform/plot/scatter_item.h"
#include "platform/plot/text_item.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QTextDocument>
#include <QPainter>

#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>

namespace tessaro::plot::test {
namespace {

// Adds items to the fixture's plot, grabs the widget and checks single pixels, and reads the
// counters to see which cached pictures, paths and layouts were rebuilt. Data positions turn into
// pixels at 7.5 per x unit and 57 per y unit as long as a test keeps the fixture's range. Small
// helpers search a few pixels around a point, because antialiasing may shift or soften an edge.
// Text items are also compared with freshly made ones, outside the fixture. NaN serves as the gap
// marker in curve data.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Searches a square of 2r + 1 pixels a side; r = 0 tests the pixel itself. The square has to lie
// inside the image, as QImage gives no valid pixel outside.
bool dark_near(const QImage& img, QPoint p, int r = 1) {
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy)
            if (qGray(img.pixel(p + QPoint(dx, dy))) < 128) return true;
    return false;
}

// One matching pixel is enough, which suits thin outlines whose colour is spread over neighbouring
// rows.
bool color_near(const QImage& img, QPoint p, QColor color, int r, int tolerance) {
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy)
            if (near_color(img.pixelColor(p + QPoint(dx, dy)), color, tolerance)) return true;
    return false;
}

// A path starts a new piece with each moveTo, so a curve broken once counts 2.
int subpaths(const QPainterPath& path) {
    int n = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).isMoveTo()) ++n;
    return n;
}

// Both ends of the row are included, and matches need not be adjacent, so the caller picks a
// stretch that holds a single shape.
int filled_in_row(const QImage& img, int y, int x0, int x1, QColor color) {
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        if (near_color(img.pixelColor(x, y), color, 60)) ++n;
    return n;
}

using Items = PlotFixture;

TEST_F(Items, CurveBreaksAtNaN) {
    auto* curve = new CurveItem(Vec{0, 1, 2, 3, 4}, Vec{11, 12, NaN, 13, 14});
    plot->addItem(curve);
    EXPECT_EQ(subpaths(curve->curve()->path()), 2);
    const QImage img = grab();
    EXPECT_TRUE(dark_near(img, at(0.5, 11.5)));
    EXPECT_TRUE(dark_near(img, at(3.5, 13.5)));
    // A line drawn across the gap from (1, 12) to (3, 13) would pass through (2, 12.5).
    for (double x : {1.5, 2.0, 2.5}) EXPECT_TRUE(is_white(img, at(x, 12.5))) << x;
}

TEST_F(Items, CurveDataErrorsKeepTheOldData) {
    auto* curve = new CurveItem();
    plot->addItem(curve, true);
    EXPECT_TRUE(curve->curve()->path().isEmpty());
    // A curve without data reports no bounds at all, not a range at zero.
    EXPECT_FALSE(curve->dataBounds().x.has_value());
    curve->setData(Vec{1, 2}, Vec{11, 12});
    // Lengths are checked before anything is stored, so the earlier pair of vectors must still be
    // there afterwards.
    EXPECT_THROW(curve->setData(Vec{1, 2, 3}, Vec{1, 2}), std::invalid_argument);
    EXPECT_EQ(curve->getData().first, (Vec{1, 2}));
    EXPECT_EQ(curve->getData().second, (Vec{11, 12}));
}

TEST_F(Items, VerticalBarsSpanTheirBaseAndHeight) {
    // Bars are centred on x with their width in data units: 10 with width 4 spans 8..12. The three
    // heights cover a normal, a downward and a flat bar.
    auto* bars = new BarItem({.x = Vec{10, 20, 30}, .y0 = Vec{12, 12, 15}, .height = Vec{4, -1, 0}, .width = 4.0,
                              .brush = QBrush(Qt::red), .pen = makePen("b", 1)});
    plot->addItem(bars);
    ASSERT_EQ(bars->rects().size(), 3);
    EXPECT_EQ(bars->rects()[0], QRectF(QPointF(8, 12), QPointF(12, 16)));
    // A height of -1 from 12 gives a rectangle with its corners in order, 11 to 12, not one with
    // negative height.
    EXPECT_EQ(bars->rects()[1], QRectF(QPointF(18, 11), QPointF(22, 12)));
    // The flat bar keeps its empty rectangle, so that rectangles and data stay matched by index.
    EXPECT_EQ(bars->rects()[2], QRectF(QPointF(28, 15), QPointF(32, 15)));
    QImage img = grab();
    EXPECT_TRUE(near_color(img.pixelColor(at(10, 14)), Qt::red));
    EXPECT_TRUE(near_color(img.pixelColor(at(20, 11.5)), Qt::red));
    EXPECT_TRUE(is_white(img, at(14, 14)));
    // The flat bar is its outline alone (antialiased across two rows).
    EXPECT_TRUE(color_near(img, at(30, 15), Qt::blue, 1, 80));
    EXPECT_TRUE(is_white(img, at(30, 15) + QPoint(0, 3)));

    // Fields left out keep their values: x, base, width and brush stay, and the third bar grows
    // from 15 to 17.
    bars->setOpts({.height = Vec{2, 2, 2}});
    EXPECT_EQ(bars->rects()[2], QRectF(QPointF(28, 15), QPointF(32, 17)));
    img = grab();
    EXPECT_TRUE(near_color(img.pixelColor(at(30, 16)), Qt::red));

    // Two heights do not fit three bars. The call throws and leaves the rectangles of the last
    // good call.
    EXPECT_THROW(bars->setOpts({.height = Vec{1, 2}}), std::invalid_argument);
    EXPECT_EQ(bars->rects()[2], QRectF(QPointF(28, 15), QPointF(32, 17)));
}

TEST_F(Items, HorizontalBarsSpanFromX0ToX1) {
    // A vector of length one applies to all bars, here the height and x0. Bars are centred on y:
    // 12 with height 1 spans 11.5..12.5.
    auto* bars = new BarItem({.height = Vec{1}, .x0 = Vec{0}, .x1 = Vec{50, 25}, .y = Vec{12, 14}});
    plot->addItem(bars);
    ASSERT_EQ(bars->rects().size(), 2);
    EXPECT_EQ(bars->rects()[0], QRectF(QPointF(0, 11.5), QPointF(50, 12.5)));
    EXPECT_EQ(bars->rects()[1], QRectF(QPointF(0, 13.5), QPointF(25, 14.5)));
}

TEST_F(Items, PerBarBrushesOverrideTheCommonOne) {
    // The second bar's own brush is transparent, so the white background must show there instead
    // of the common green.
    auto* bars = new BarItem({.x = Vec{10, 20}, .height = Vec{5, 5}, .width = 4.0, .brush = QBrush(Qt::green),
                              .pen = QPen(Qt::NoPen), .brushes = QVector<QBrush>{QBrush(Qt::red), QBrush(Qt::transparent)}});
    bars->setOpts({.y0 = Vec{12}});
    plot->addItem(bars);
    const QImage img = grab();
    EXPECT_TRUE(near_color(img.pixelColor(at(10, 14)), Qt::red));
    EXPECT_TRUE(is_white(img, at(20, 14)));
    // The list of brushes needs one entry per bar; one brush for two bars is refused.
    EXPECT_THROW(bars->setOpts({.brushes = QVector<QBrush>{QBrush(Qt::red)}}), std::invalid_argument);
}

TEST_F(Items, ScatterSymbolsKeepTheirPixelSize) {
    ScatterItem::Style style;
    style.symbol = "t1";
    style.size = 20;
    style.pen = QPen(Qt::NoPen);
    style.brush = QBrush(Qt::black);
    auto* scatter = new ScatterItem(Vec{50}, Vec{15}, style);
    plot->addItem(scatter);
    QImage img = grab();
    // The symbol's centre is pixel (375, 285). Eight pixels above it the shape is narrow, so 8
    // pixels to the side is already white; eight below, it is close to its full width of 20.
    EXPECT_TRUE(dark_near(img, QPoint(375, 277), 0));
    EXPECT_TRUE(is_white(img, QPoint(367, 277)));
    const int base_width = filled_in_row(img, 293, 355, 395, Qt::black);
    EXPECT_GE(base_width, 17);
    EXPECT_LE(base_width, 20);

    // At 0..1000 the point moves to pixel 37.5, and a symbol sized in data units would shrink to a
    // tenth. The same row must be equally wide.
    box->setXRange(0, 1000, 0);
    img = grab();
    EXPECT_EQ(filled_in_row(img, 293, 37 - 20, 37 + 20, Qt::black), base_width);
    box->setXRange(0, 100, 0);

    // This symbol is the other one upside down, so the narrow and wide rows swap places.
    scatter->setSymbol("t");
    img = grab();
    EXPECT_TRUE(dark_near(img, QPoint(375, 293), 0));
    EXPECT_TRUE(is_white(img, QPoint(367, 293)));
    EXPECT_TRUE(dark_near(img, QPoint(367, 277), 0));
}

TEST_F(Items, ScatterIgnoresTheSamePointsGivenAgain) {
    // No range is set on this plot, so it fits itself to its data, and a change of points shows up
    // as a new bounds computation.
    PlotItem* fresh = widget->addPlot(1, 0);
    auto* scatter = new ScatterItem(Vec{1, 2, 3}, Vec{10, 20, 30});
    fresh->addItem(scatter);
    QApplication::processEvents();
    // The first spot carries its own size, symbol, pen and brush; the second has nothing but a
    // position.
    const QVector<Spot> marked{Spot{QPointF(1, 10), 9.0, QString("t1"), makePen("k", 2), QBrush(Qt::red)},
                               Spot{QPointF(3, 40)}};
    struct Row {
        std::function<void()> call;
        // How many bounds computations the call may cause: 0 when the points are the same as
        // before.
        long fits;
    };
    const Row rows[] = {
        {[&] { scatter->setData(Vec{1, 2, 3}, Vec{10, 20, 30}); }, 0},
        {[&] { scatter->setData(Vec{1, 2, 3}, Vec{10, 20, 31}); }, 1},
        {[&] { scatter->setData(marked); }, 1},
        {[&] { scatter->setData(marked); }, 0},
        // The same positions without their own looks are other points.
        {[&] { scatter->setData(Vec{1, 3}, Vec{10, 40}); }, 1},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const long before = counters().boundsComputations;
        rows[i].call();
        // Runs the event loop before the counter is read, so that a fit posted for later is
        // counted for its own row.
        QApplication::processEvents();
        EXPECT_EQ(counters().boundsComputations - before, rows[i].fits) << "row " << i;
    }
    // The last row gave bare positions, so the brush from the marked spots must be gone.
    EXPECT_FALSE(scatter->points()[0].brush.has_value());
    // The y values span 10..40, and 2% of 30 adds 0.6.
    EXPECT_NEAR(fresh->getViewBox()->viewRange().y.max, 40.6, 1e-9);
}

// Largest colour difference between the cached and the direct drawing of the spots.
int cache_difference(PlotFixture& f, const QVector<Spot>& spots) {
    auto* scatter = new ScatterItem(spots);
    f.plot->addItem(scatter);
    const QImage cached = f.widget->grab().toImage();
    // Both grabs show the same item at the same range, so any difference comes from the way the
    // spots are drawn.
    scatter->setUseCache(false);
    const QImage direct = f.widget->grab().toImage();
    // The item has to leave the plot before it is deleted here, and the next call must find the
    // plot without it.
    f.plot->removeItem(scatter);
    delete scatter;
    int worst = 0;
    for (int y = 0; y < cached.height(); ++y)
        for (int x = 0; x < cached.width(); ++x) {
            const QColor a = cached.pixelColor(x, y), b = direct.pixelColor(x, y);
            // The result is the worst single channel of any pixel, so one bad spot cannot be
            // averaged away.
            worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue())});
        }
    return worst;
}

TEST_F(Items, ScatterCacheDrawsLikeDirectPainting) {
    const char* symbols[] = {"o", "t1", "t", "s", "d", "+"};
    QVector<Spot> opaque, translucent;
    // Twelve spots run through the six symbols twice, with sizes 6 to 17. In the opaque set the
    // pen width changes from spot to spot too, 1 to 3.
    for (int i = 0; i < 12; ++i) {
        const QPointF pos(5 + i * 8, 11 + (i % 7) * 1.3);
        opaque.append(Spot{pos, 6.0 + i, QString(symbols[i % 6]), makePen("k", 1 + i % 3),
                           QBrush(QColor(40 * (i % 6), 200, 30 * (i % 8)))});
        translucent.append(Spot{pos, 6.0 + i, QString(symbols[i % 6]), makePen("k", 1),
                                QBrush(QColor(40 * (i % 6), 200, 30 * (i % 8), 180))});
    }
    opaque.append(Spot{QPointF(50, 15), 20.0, QString("t1"), QPen(Qt::NoPen), QBrush(Qt::black)});
    EXPECT_LE(cache_difference(*this, opaque), 1);
    // Translucent fills are blended twice through the cache: at most one more level off.
    EXPECT_LE(cache_difference(*this, translucent), 2);
}

TEST_F(Items, TextItemsStayAtScreenSize) {
    auto* corner = new TextItem("corner", "k", {0, 0});
    // A child of the view box itself is placed in the box's pixels, so (2, 2) holds at any range.
    // The tag goes through addItem and is placed in data units.
    corner->setParentItem(box);
    corner->setPos(2, 2);
    auto* tag = new TextItem("tag", "w", {0.5, 0.5}, makePen("k", 1), QBrush(QColor(200, 0, 0)));
    plot->addItem(tag);
    tag->setPos(50, 15);
    QApplication::processEvents();
    const QSizeF tag_size = tag->sceneBoundingRect().size();
    for (double span : {100.0, 10.0, 1000.0}) {
        // The range stays centred on x = 50, so the tag's centre must stay at pixel (375, 285)
        // while the scale changes a hundredfold.
        box->setRange(Range{50 - span / 2, 50 + span / 2}, Range{10, 20}, 0);
        EXPECT_EQ(corner->sceneBoundingRect().topLeft(), QPointF(2, 2)) << span;
        const QRectF r = tag->sceneBoundingRect();
        EXPECT_NEAR(r.center().x(), 375, 0.5) << span;
        EXPECT_NEAR(r.center().y(), 285, 0.5) << span;
        EXPECT_NEAR(r.width(), tag_size.width(), 1e-6);
    }
    const QImage img = grab();
    const QRectF r = tag->sceneBoundingRect();
    // Two pixels inside the left edge shows the fill; the edge itself, tested next, shows the
    // black border.
    EXPECT_TRUE(near_color(img.pixelColor(QPoint(int(r.left()) + 2, int(r.center().y()))), QColor(200, 0, 0)));
    EXPECT_TRUE(dark_near(img, QPoint(int(r.left()), int(r.center().y())), 1));
}

TEST(TextItemText, ReplacedTextMatchesAFreshItem) {
    // Each row: the texts set one after the other on one item; the last must read, lay out and
    // format as an item made with it, with no edit history piling up.
    const std::vector<std::vector<QString>> rows = {
        {"2034.50", "2034.55", "2034.5"},
        {"one", "two\nlines", "three\nshort\nlines"},
        {"x", ""},
        {QString::fromUtf8("1\u00a0234,5"), QString::fromUtf8("1\u00a0234,6"), "a\r\nb"},
        {"", "back"},
        {"html first", "<b>bold</b>", "plain again"},
    };
    for (const auto& texts : rows) {
        TextItem item("0", "w", {0.5, 0.5});
        for (const QString& text : texts) {
            // Texts that start with '<' go in as rich text. The plain text after them must not
            // inherit the bold format.
            if (text.startsWith('<'))
                item.setHtml(text);
            else
                item.setText(text);
        }
        const QString last = texts.back();
        TextItem fresh(last, "w", {0.5, 0.5});
        EXPECT_EQ(item.toPlainText(), fresh.toPlainText());
        // With the anchor at the middle, the rectangle depends on the laid-out size, so a stale
        // layout would shift it.
        EXPECT_EQ(item.boundingRect(), fresh.boundingRect()) << last.toStdString();
        // The HTML form also exposes leftover character and block formats that plain text would
        // hide.
        EXPECT_EQ(item.textItem()->document()->toHtml(), fresh.textItem()->document()->toHtml()) << last.toStdString();
        EXPECT_FALSE(item.textItem()->document()->isUndoAvailable()) << last.toStdString();
    }
}

// A text item painted alone at its own scale, fill and text alike.
QImage painted(TextItem& item) {
    QGraphicsScene scene;
    scene.addItem(&item);
    QImage image(160, 60, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and two paintings could not be compared without this
    // fill.
    image.fill(Qt::white);
    QPainter painter(&image);
    // The source is as large as the image, so the item is drawn at scale 1 with its origin in the
    // middle, at (80, 30).
    scene.render(&painter, QRectF(image.rect()), QRectF(-80, -30, 160, 60));
    painter.end();
    // A scene deletes the items it still holds. The item belongs to the caller, so it has to be
    // taken out before the scene goes out of scope.
    scene.removeItem(&item);
    return image;
}

// The kept laid-out texts against an item made afresh after every change: random prices that
// come back, font and colour changes, rich text, and edits made straight into the document.
TEST(TextItemText, KeptLaidOutTextsShowWhatAFreshItemShows) {
    // The fixed seed makes a failing round repeatable with the same standard library; the mapping
    // to ranges may differ between libraries.
    std::mt19937 random(2034);
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Six texts against the 3 passed to keepLaidOutTexts, so prices come back soon as well as
    // after many others.
    const QString prices[] = {"2034.50", "2034.55", "2034.60", "2034.5", "2035.10", ""};
    QFont small = QApplication::font();
    small.setPointSize(8);
    QFont large = small;
    large.setPointSize(11);
    large.setBold(true);
    TextItem item("2034.50", "w", {0, 0.5}, Qt::NoPen, QBrush(QColor(40, 90, 200)));
    item.keepLaidOutTexts(3);
    QFont font = small;
    QColor colour(255, 255, 255);
    item.setFont(font);
    int swaps = 0;
    bool html = false;
    for (int round = 0; round < 200; ++round) {
        const int kind = pick(0, 9);
        // Six of the ten kinds set a price, about 120 of the 200 rounds. The check after the loop
        // demands more than 100, so that the test cannot pass while hardly swapping texts.
        if (kind <= 5) {
            item.setText(prices[pick(0, 5)]);
            html = false;
            ++swaps;
        } else if (kind == 6) {
            font = pick(0, 1) ? small : large;
            item.setFont(font);
        } else if (kind == 7) {
            colour = pick(0, 1) ? QColor(255, 255, 255) : QColor(10, 10, 10);
            item.setColor(colour);
        } else if (kind == 8) {
            item.setHtml(QStringLiteral("<b>%1</b>").arg(pick(0, 9)));
            html = true;
        } else {
            // Edited straight in the document (as a note is), then given a price again.
            item.textItem()->setPlainText(QStringLiteral("edited %1").arg(pick(0, 9)));
            // 3000 + round has not been shown in an earlier round, so this text has to be laid out
            // anew over the direct edit.
            item.setText(QString::number(3000 + round));
            html = false;
        }
        // The reference item gets the current font and colour before its text and carries no
        // history of earlier changes.
        TextItem fresh(QString(), "w", {0, 0.5}, Qt::NoPen, QBrush(QColor(40, 90, 200)));
        fresh.setFont(font);
        fresh.setColor(colour);
        // Rich text is copied as HTML, since the plain text alone would lose the bold digit.
        if (html)
            fresh.setHtml(item.textItem()->toHtml());
        else
            fresh.setText(item.toPlainText());
        ASSERT_EQ(item.toPlainText(), fresh.toPlainText()) << "round " << round;
        ASSERT_EQ(item.boundingRect(), fresh.boundingRect()) << "round " << round;
        // Compares all pixels, which catches a stale colour or font that leaves text and size
        // unchanged.
        ASSERT_EQ(painted(item), painted(fresh)) << "round " << round << ", change " << kind;
    }
    EXPECT_GT(swaps, 100);
}

TEST_F(Items, FillFollowsItsCurves) {
    auto* low = new CurveItem(Vec{0, 100}, Vec{12, 12});
    auto* high = new CurveItem(Vec{0, 100}, Vec{18, 18});
    auto* fill = new FillBetweenItem(low, high, QBrush(QColor(0, 0, 255)));
    // The curves are not added themselves: the fill reads them as its edges, and the test keeps
    // ownership of both.
    plot->addItem(fill);
    QImage img = grab();
    EXPECT_TRUE(near_color(img.pixelColor(375, 285), Qt::blue));
    // Lowering the upper curve from 18 to 14 uncovers y = 15 but still covers y = 13, without the
    // fill being told.
    high->setData(Vec{0, 100}, Vec{14, 14});
    img = grab();
    EXPECT_TRUE(is_white(img, QPoint(375, 285)));
    EXPECT_TRUE(near_color(img.pixelColor(at(50, 13)), Qt::blue));
    // The fill still refers to this curve. It has to notice the deletion and draw nothing at the
    // next grab.
    delete high;
    img = grab();
    EXPECT_TRUE(is_white(img, at(50, 13)));
    delete low;
}

// An axis with ticks at 0, 50 and 100 whatever the range. It counts how often ticks are asked for
// and records which values are turned into text.
class FixedTicksAxis : public AxisItem {
public:
    FixedTicksAxis() : AxisItem("bottom") {}
    QList<TickLevel> tickValues(double, double, double) override {
        ++value_calls;
        return {TickLevel{50, Vec{0, 50, 100}}};
    }
    QStringList tickStrings(const Vec& values, double scale, double spacing) override {
        // Records the values first, then leaves the wording to the base class.
        strings_asked.append(values);
        return AxisItem::tickStrings(values, scale, spacing);
    }
    int value_calls = 0;
    QVector<Vec> strings_asked;
};

TEST_F(Items, AxisDrawsTheTicksItIsGiven) {
    auto* axis = new FixedTicksAxis();
    plot->setAxisItems({{"bottom", axis}});
    EXPECT_EQ(plot->getAxis("bottom"), axis);
    EXPECT_EQ(axis->linkedView(), box);
    const QImage img = grab();
    ASSERT_FALSE(axis->strings_asked.isEmpty());
    EXPECT_EQ(axis->strings_asked.first(), (Vec{0, 50, 100}));
    // The ticks fall at pixels 0, 375 and 750. Row 573 is 3 pixels below the top of the axis
    // strip, above the texts.
    for (int x : {0, 375, 750}) EXPECT_TRUE(dark_near(img, QPoint(x, 573), 0)) << x;
    for (int x : {200, 500}) EXPECT_TRUE(is_white(img, QPoint(x, 573))) << x;
}

TEST_F(Items, AxisGridCrossesTheBoxAndVerticalTitlesStandUp) {
    auto* axis = new FixedTicksAxis();
    plot->setAxisItems({{"bottom", axis}});
    plot->showGrid(true, false, 1.0);
    QImage img = grab();
    for (int x : {0, 375}) EXPECT_TRUE(dark_near(img, QPoint(x, 100), 0)) << x;
    for (int x : {200, 500}) EXPECT_TRUE(is_white(img, QPoint(x, 100))) << x;
    // Column 300 lies between two vertical grid lines, so any ink there would be a horizontal one.
    for (int y : {30, 300, 560}) EXPECT_TRUE(is_white(img, QPoint(300, y))) << "no y grid at " << y;

    plot->setLabel("right", "Price", "USD");
    // What the view box leaves free on the right. It was 50 pixels without a title and must grow
    // to make room for one.
    const double strip = 800 - box->size().width();
    EXPECT_GT(strip, 50);
    img = grab();
    // The title stands in the outer part of the right strip, upright text turned a quarter.
    QRect ink;
    // Unites the dark pixels of the added outer columns into one rectangle, leaving out the inner
    // 50 pixels where ticks and numbers stand.
    for (int y = 0; y < 570; ++y)
        for (int x = 800 - int(strip - 50); x < 800; ++x)
            if (qGray(img.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isNull());
    // Taller than twice its width means the title is turned; the next check puts it at half the
    // height of the 570 pixel box.
    EXPECT_GT(ink.height(), 2 * ink.width());
    EXPECT_NEAR(ink.center().y(), 285, 3);
}

TEST_F(Items, AxisKeepsItsPictureUntilInvalidated) {
    auto* axis = new FixedTicksAxis();
    plot->setAxisItems({{"bottom", axis}});
    // Placed above the axis, at scene rows 560 to 565, to show that children are still painted
    // while the axis itself reuses its picture.
    auto* child = new QGraphicsRectItem(100, -10, 20, 5, axis);
    child->setBrush(Qt::green);
    child->setPen(Qt::NoPen);
    grab();
    // The first grab has built the picture, so the count starts from a filled cache.
    axis->value_calls = 0;
    for (int i = 0; i < 10; ++i) grab();
    EXPECT_EQ(axis->value_calls, 0);
    // Dropping the picture leads to one rebuild at the next grab, and so to one request for ticks.
    axis->invalidatePicture();
    const QImage img = grab();
    EXPECT_EQ(axis->value_calls, 1);
    EXPECT_TRUE(near_color(img.pixelColor(110, 562), Qt::green));
    box->setYRange(0, 50, 0);  // another axis' range: the bottom axis keeps its picture
    grab();
    EXPECT_EQ(axis->value_calls, 1);
}

TEST_F(Items, AxisShapesOnlyTheTickTextsItHasNotShown) {
    // Lays out the texts of the starting range first, so that the counts below show additions
    // alone.
    grab();
    AxisItem* bottom = plot->getAxis("bottom");
    auto shaped_after = [&](Range x) {
        const long before = counters().axisTextLayouts;
        box->setXRange(x.min, x.max, 0);
        grab();
        return counters().axisTextLayouts - before;
    };
    // Ticks every 20: a small pan keeps every text, a longer one brings "120" in.
    EXPECT_EQ(shaped_after({0.1, 100.1}), 0);
    EXPECT_EQ(shaped_after({10.1, 110.1}), 0);
    EXPECT_EQ(shaped_after({30, 130}), 1);
    QFont bigger = bottom->font();
    bigger.setPixelSize(14);
    bottom->setFont(bigger);
    // The new font makes all kept layouts useless. The range shows 40, 60, 80, 100 and 120, hence
    // five.
    EXPECT_EQ(shaped_after({30.5, 130.5}), 5);

    // What a pan leaves drawn is what a plot shown at that range draws.
    box->setXRange(10.1, 110.1, 0);
    // Cuts out the strip of the bottom axis, the part whose texts were partly reused.
    const QImage panned = grab().copy(0, 570, 750, 30);
    // A second fixture inside the test. The empty TestBody makes the class concrete, and SetUp and
    // TearDown must be called by hand because the framework does not run it.
    struct Fresh : PlotFixture {
        void TestBody() override {}
    } fresh;
    fresh.SetUp();
    fresh.plot->getAxis("bottom")->setFont(bigger);
    fresh.box->setXRange(10.1, 110.1, 0);
    EXPECT_EQ(panned, fresh.grab().copy(0, 570, 750, 30));
    fresh.TearDown();
}

// Paints a 2 x 2 pixel square at a data point, working out the scene pixel itself and drawing
// without the item's transform.
class PixelDot : public GraphicsObject {
public:
    explicit PixelDot(ViewBox* box) : _box(box) {}
    QRectF boundingRect() const override { return QRectF(0, 0, 100, 10); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        // From here on the painter takes pixels, so the point has to be mapped by hand: (25, 12.5)
        // is (187.5, 427.5).
        painter->setWorldMatrixEnabled(false);
        const QPointF p = _box->mapViewToScene(QPointF(25, 12.5));
        painter->fillRect(QRectF(p.x() - 1, p.y() - 1, 2, 2), Qt::magenta);
    }

private:
    ViewBox* _box;
};

TEST_F(Items, PaintingWithTheWorldMatrixOffUsesScenePixels) {
    plot->addItem(new PixelDot(box), true);
    const QImage img = grab();
    EXPECT_TRUE(near_color(img.pixelColor(187, 427), Qt::magenta));
    // In data units the square would be 15 x 114 pixels and would cover this point.
    EXPECT_TRUE(is_white(img, QPoint(191, 431)));
}

TEST_F(Items, RepaintWithoutChangeRebuildsNothing) {
    Vec x(300), y0(300), h(300), wx, wy;
    for (int i = 0; i < 300; ++i) {
        x[i] = i / 3.0;
        y0[i] = 12 + (i % 5) * 0.3;
        h[i] = 1;
        // Two points and a NaN per x make separate vertical strokes from 11 to 19 within one
        // curve.
        wx << x[i] << x[i] << NaN;
        wy << 11 << 19 << NaN;
    }
    plot->addItem(new BarItem({.x = x, .y0 = y0, .height = h, .width = 0.1, .brush = QBrush(Qt::red)}));
    plot->addItem(new CurveItem(wx, wy));
    grab();
    // A copy, not a reference, or the comparisons below would compare the counters with
    // themselves.
    const Counters before = counters();
    for (int i = 0; i < 5; ++i) grab();
    EXPECT_EQ(counters().barPictureBuilds, before.barPictureBuilds);
    EXPECT_EQ(counters().curvePathBuilds, before.curvePathBuilds);
    EXPECT_EQ(counters().axisPictureBuilds, before.axisPictureBuilds);
    box->setXRange(0, 50, 0);
    grab();
    // A new x range costs one new bar picture. The curve's path and the bar rectangles are in data
    // units, so they must survive it.
    EXPECT_EQ(counters().barPictureBuilds, before.barPictureBuilds + 1);
    EXPECT_EQ(counters().curvePathBuilds, before.curvePathBuilds);
    EXPECT_EQ(counters().barGeometryBuilds, before.barGeometryBuilds);
}

}  // namespace
}  // namespace tessaro::plot::test

namespace tessaro::plot::test {
namespace {

TEST_F(Items, FreeBoxOverlayFollowsTheMainBox) {
    auto* volume = new ViewBox();
    volume->setZValue(-10);
    widget->plotScene()->addItem(volume);
    const QRectF area = box->sceneBoundingRect();
    // The lowest fifth of the main box: 0.2 * 570 is 114 pixels, rows 456 to 570.
    volume->setGeometry(area.left(), area.bottom() - 0.2 * area.height(), area.width(), 0.2 * area.height());
    // Links x alone; the overlay keeps its own y range, 0..100, which the single bar fills from
    // bottom to top.
    volume->setXLink(box);
    volume->setMenuEnabled(false);
    volume->setMouseEnabled(false, false);
    auto* bars = new BarItem({.x = Vec{50}, .height = Vec{100}, .width = 4.0, .brush = QBrush(Qt::blue),
                              .pen = QPen(Qt::NoPen)});
    volume->addItem(bars);
    volume->setYRange(0, 100, 0);
    EXPECT_EQ(volume->viewRange().x, (Range{0, 100}));
    QImage img = grab();
    EXPECT_TRUE(near_color(img.pixelColor(375, 560), Qt::blue));
    // Row 440 is above the overlay, so the bar must not reach it.
    EXPECT_TRUE(is_white(img, QPoint(375, 440)));
    box->setXRange(25, 75, 0);
    img = grab();
    EXPECT_TRUE(near_color(img.pixelColor(375, 560), Qt::blue));
    // At 25..75 a unit is 15 pixels, so the bar covers 345 to 405. Column 300 is outside, and blue
    // there would mean a wrong scale.
    EXPECT_TRUE(is_white(img, QPoint(300, 560)));
}

TEST_F(Items, ContainerPlacesChildrenAtADataPosition) {
    auto* holder = new GraphicsWidget();
    // The holder merely groups its children and draws nothing, and the flag lets Qt skip painting
    // it.
    holder->setFlag(QGraphicsItem::ItemHasNoContents);
    plot->addItem(holder, true);
    holder->setPos(50, 15);
    auto* left = new TextItem("SL", "w", {0.5, 0.5}, Qt::NoPen, QBrush(Qt::red), holder);
    left->setPos(-5, 0);
    // The child's offset is in data units: 50 - 5 = 45, times 7.5 is 337.5. At 0..50 below, the
    // same 45 falls at 675.
    EXPECT_NEAR(left->sceneBoundingRect().center().x(), 337.5, 0.5);
    EXPECT_NEAR(left->sceneBoundingRect().center().y(), 285, 0.5);
    box->setXRange(0, 50, 0);
    EXPECT_NEAR(left->sceneBoundingRect().center().x(), 675, 0.5);
}

TEST_F(Items, PlainItemsCountWithoutTheirPen) {
    PlotItem* fresh = widget->addPlot(1, 0);
    auto* rect = new QGraphicsRectItem(10, 100, 20, 50);
    rect->setPen(makePen("k", 3));
    fresh->addItem(rect);
    const ViewRange r = fresh->getViewBox()->viewRange();
    // The rectangle spans 10..30 and 100..150, and 2% padding adds 0.4 and 1. Its boundingRect()
    // would add 1.5 on each side for the pen and give a wider range.
    EXPECT_NEAR(r.x.min, 10 - 0.4, 1e-9);
    EXPECT_NEAR(r.y.max, 150 + 1, 1e-9);
}

TEST_F(Items, PixelSizedMovableHandleMovesInDataUnits) {
    // Centred on its own origin, so the 9 pixel square stays centred on the data point at any
    // scale.
    auto* handle = new QGraphicsRectItem(-4.5, -4.5, 9, 9);
    handle->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIgnoresTransformations);
    handle->setBrush(Qt::blue);
    plot->addItem(handle, true);
    handle->setPos(50, 15);
    const QImage img = grab();
    EXPECT_TRUE(near_color(img.pixelColor(375, 285), Qt::blue));
    // Six pixels from the centre is past the half width of 4.5; a square in data units would still
    // cover it.
    EXPECT_TRUE(is_white(img, QPoint(381, 285)));
    drag(QPoint(375, 285), QPoint(450, 342));
    // Although the handle ignores the view's scale when drawn, the drag must be converted by it:
    // 75 pixels right are 10 units and 57 down are one.
    EXPECT_NEAR(handle->pos().x(), 60, 1e-9);
    EXPECT_NEAR(handle->pos().y(), 14, 1e-9);
}

}  // namespace
}  // namespace tessaro::plot::test
