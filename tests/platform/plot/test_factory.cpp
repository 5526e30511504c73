// Colours, pens and brushes of the factory, and the life cycle of plots and items.
#include "plot_fixture.h"

#include "platform/plot/curve_item.h"

#include <QPointer>

namespace tessaro::plot::test {
namespace {

// Checks how texts become colours, pens and brushes, then who owns plots, items and axes as they
// are added, replaced and cleared. The life-cycle tests work on the shown widget of the fixture
// and watch objects through QPointer, which turns null once the object is destroyed. Deletion is
// deferred there, so the tests send the DeferredDelete events themselves before they look. The
// last test builds its own widget to try the mouse hook and a plot with the mouse disabled.
TEST(Factory, ReadsColourTexts) {
    struct Row {
        const char* text;
        QColor expected;
    };
    // Eight hex digits start with alpha: "#A5A2A2DF" is alpha A5, red A2, green A2, blue DF. The
    // name "green" is the half-bright (0, 128, 0), and blanks around a name are ignored.
    const Row rows[] = {
        {"green", QColor(0, 128, 0)},     {"#A5A2A2DF", QColor(0xA2, 0xA2, 0xDF, 0xA5)},
        {"w", QColor(255, 255, 255)},     {"k", QColor(0, 0, 0)},
        {"#4DA6FF", QColor(0x4D, 0xA6, 0xFF)}, {"#fff", QColor(255, 255, 255)},
        {"r", QColor(255, 0, 0)},         {" blue ", QColor(0, 0, 255)},
    };
    for (const Row& row : rows) {
        const QColor c = makeColor(row.text);
        EXPECT_TRUE(c.isValid()) << row.text;
        EXPECT_EQ(c.rgba(), row.expected.rgba()) << row.text;
    }
    for (const char* bad : {"#zz", "", "nocolour", "#12345"}) EXPECT_FALSE(makeColor(bad).isValid()) << bad;
    EXPECT_EQ(makeColor(std::array<int, 4>{0, 255, 150, 60}), QColor(0, 255, 150, 60));
    EXPECT_EQ(makeColor(QColor(1, 2, 3)), QColor(1, 2, 3));
}

TEST(Factory, MakesCosmeticPens) {
    const QPen pen = makePen("red", 2.5, Qt::DashLine);
    EXPECT_TRUE(pen.isCosmetic());
    EXPECT_EQ(pen.widthF(), 2.5);
    EXPECT_EQ(pen.style(), Qt::DashLine);
    EXPECT_EQ(pen.color(), QColor(255, 0, 0));
    EXPECT_EQ(makePen(std::nullopt).style(), Qt::NoPen);
    EXPECT_TRUE(makePen("k", 0).isCosmetic());
    EXPECT_EQ(makeBrush("#FF0000").color(), QColor(255, 0, 0));
    EXPECT_EQ(makeBrush(std::nullopt).style(), Qt::NoBrush);
}

using Lifecycle = PlotFixture;

TEST_F(Lifecycle, RemovingUnknownOrDetachedItemsIsHarmless) {
    PlotItem* fresh = widget->addPlot(1, 0);
    auto* kept = fresh->plot(Vec{0, 10}, Vec{0, 10});
    auto* stranger = new CurveItem(Vec{0, 1}, Vec{0, 1});
    fresh->removeItem(stranger);
    fresh->removeItem(nullptr);
    auto* detached = fresh->plot(Vec{0, 1000}, Vec{0, 1000});
    // Taken out through the scene, behind the plot's back. The removeItem call that follows must
    // still make the plot forget the item.
    widget->plotScene()->removeItem(detached);
    fresh->removeItem(detached);
    // The kept curve spans 0 to 10, and 2% padding makes that 10.2. Were the detached curve still
    // counted, the maximum would be 1020.
    EXPECT_NEAR(fresh->getViewBox()->viewRange().x.max, 10.2, 1e-9);
    // Neither curve is in a scene any more, so the test has to delete both.
    delete stranger;
    delete detached;
    EXPECT_NE(kept->scene(), nullptr);
}

TEST_F(Lifecycle, ClearDeletesPlotsLater) {
    QPointer<PlotItem> old = plot;
    QPointer<ViewBox> old_box = box;
    widget->clear();
    // No event loop runs inside the test, so the deferred deletions have to be sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(old_box.isNull());
    PlotItem* next = widget->addPlot(0, 0);
    EXPECT_EQ(next->geometry(), QRectF(0, 0, 800, 600));
    next->plot(Vec{0, 1}, Vec{0, 1});
    EXPECT_NEAR(next->getViewBox()->viewRange().x.max, 1.02, 1e-9);
}

TEST_F(Lifecycle, ReplacedAxisLeavesTheScene) {
    QPointer<AxisItem> old = plot->getAxis("bottom");
    auto* axis = new AxisItem("bottom");
    plot->setAxisItems({{"bottom", axis}});
    // The old axis leaves the scene at once but is destroyed later, when its deferred deletion is
    // delivered.
    EXPECT_EQ(old->scene(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(axis->linkedView(), box);
    EXPECT_EQ(axis->scene(), widget->plotScene());
    EXPECT_EQ(axis->geometry(), QRectF(0, 570, 750, 30));
    // Counted from here to show that the next grab paints the new axis and not a picture left from
    // the old one.
    const long before = counters().axisPictureBuilds;
    grab();
    EXPECT_GT(counters().axisPictureBuilds, before);
}

TEST(PlotWidgetHook, MouseDisabledPlotKeepsItsRangeAndTheHookSeesMoves) {
    PlotWidget widget;
    widget.resize(400, 200);
    widget.hideAxis("bottom");
    widget.hideAxis("left");
    widget.setMouseEnabled(false, false);
    widget.setRange(Range{0, 10}, Range{0, 100}, 0);
    widget.show();
    QApplication::processEvents();
    std::vector<QPointF> seen;
    widget.setMouseMoveHook([&](QMouseEvent* ev) {
        if (ev->buttons() == Qt::NoButton) seen.push_back(widget.getViewBox()->mapSceneToView(ev->position()));
    });
    QWidget* vp = widget.viewport();
    QTest::mouseMove(vp, QPoint(200, 50));
    ASSERT_EQ(seen.size(), 1u);
    // Without axes the view fills 400 x 200 pixels: 200 / 400 of 0..10 is 5, and 50 pixels from
    // the top of 0..100 is 75.
    EXPECT_NEAR(seen[0].x(), 5, 1e-9);
    EXPECT_NEAR(seen[0].y(), 75, 1e-9);
    widget.setMouseMoveHook({});
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(100, 100));
    for (int x = 110; x <= 200; x += 30) QTest::mouseMove(vp, QPoint(x, 100));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(200, 100));
    QWheelEvent wheel(QPointF(100, 100), vp->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &wheel);
    // With the mouse enabled, the 100 pixel drag would pan x by 2.5 units and the wheel would
    // zoom, so the ranges are compared exactly.
    EXPECT_EQ(widget.getViewBox()->viewRange().x, (Range{0, 10}));
    EXPECT_EQ(widget.getViewBox()->viewRange().y, (Range{0, 100}));
}

}  // namespace
}  // namespace tessaro::plot::test
