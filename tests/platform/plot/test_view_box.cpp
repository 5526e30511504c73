// Mapping, padding, limits, automatic range and change-only signals of the view box.
#include "plot_fixture.h"

#include "platform/plot/curve_item.h"
#include "platform/plot/infinite_line.h"

#include <QSignalSpy>

#include <cmath>

namespace tessaro::plot::test {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Starts at 0, so the last value is (n - 1) * step: ramp(101, 0.5) ends at 50.
Vec ramp(int n, double step) {
    Vec v(n);
    for (int i = 0; i < n; ++i) v[i] = i * step;
    return v;
}

void expect_range(const Range& r, double lo, double hi, double tol = 1e-9) {
    EXPECT_NEAR(r.min, lo, tol);
    EXPECT_NEAR(r.max, hi, tol);
}

// Spies on the box's signals, in the fixed order combined range, x, y, resize that the expected
// arrays follow.
struct Counts {
    explicit Counts(ViewBox* box)
        : range(box, &ViewBox::sigRangeChanged), x(box, &ViewBox::sigXRangeChanged),
          y(box, &ViewBox::sigYRangeChanged), resized(box, &ViewBox::sigResized) {}
    // Reading also resets the spies, so each call reports just what happened since the previous
    // one.
    std::array<qsizetype, 4> take() {
        std::array<qsizetype, 4> c{range.count(), x.count(), y.count(), resized.count()};
        range.clear();
        x.clear();
        y.clear();
        resized.clear();
        return c;
    }
    QSignalSpy range, x, y, resized;
};

using Four = std::array<qsizetype, 4>;

using ViewBoxMapping = PlotFixture;

// Scene y grows downwards and view y upwards, so the scene's top left corner is (0, 20) in the
// view and its bottom right (100, 10).
TEST_F(ViewBoxMapping, MapsBetweenSceneAndView) {
    EXPECT_EQ(box->sceneBoundingRect(), QRectF(0, 0, 750, 570));
    const ViewRange r = box->viewRange();
    expect_range(r.x, 0, 100);
    expect_range(r.y, 10, 20);
    const QPointF mid = box->mapViewToScene(QPointF(50, 15));
    EXPECT_NEAR(mid.x(), 375, 1e-9);
    EXPECT_NEAR(mid.y(), 285, 1e-9);
    const QPointF top_left = box->mapSceneToView(QPointF(0, 0));
    EXPECT_NEAR(top_left.x(), 0, 1e-9);
    EXPECT_NEAR(top_left.y(), 20, 1e-9);
    const QPointF bottom_right = box->mapSceneToView(QPointF(750, 570));
    EXPECT_NEAR(bottom_right.x(), 100, 1e-9);
    EXPECT_NEAR(bottom_right.y(), 10, 1e-9);
    for (QPointF p : {QPointF(0, 0), QPointF(123.25, 456.5), QPointF(750, 570)}) {
        const QPointF back = box->mapViewToScene(box->mapSceneToView(p));
        EXPECT_NEAR(back.x(), p.x(), 1e-9);
        EXPECT_NEAR(back.y(), p.y(), 1e-9);
    }
    // Padding is a fraction of the requested span, added on both sides: 0.1 of 100 gives -10..110.
    box->setXRange(0, 100, 0.1);
    expect_range(box->viewRange().x, -10, 110);
}

TEST_F(ViewBoxMapping, AutoRangeFitsCountedItemsOnly) {
    PlotItem* fresh = widget->addPlot(1, 0);
    ViewBox* vb = fresh->getViewBox();
    auto* curve = fresh->plot(ramp(101, 1), ramp(101, 0.5));
    ViewRange r = vb->viewRange();
    expect_range(r.x, -2, 102);
    expect_range(r.y, -1, 51);

    // The first curve is excluded by the flag. The second is counted, but none of its points has
    // both coordinates finite, so neither its x values nor the 3000 may widen the fit.
    fresh->addItem(new CurveItem(Vec{0, 100}, Vec{1000, 1000}), true);
    fresh->addItem(new CurveItem(Vec{50, NaN, 60}, Vec{NaN, 3000, NaN}));
    r = vb->viewRange();
    expect_range(r.x, -2, 102);
    expect_range(r.y, -1, 51);

    // An explicit y range turns only y off.
    vb->setYRange(0, 10, 0);
    // The data now reach 200 in x and 500 in y. x follows to -4..204, while y keeps the range that
    // was set by hand.
    curve->setData(ramp(201, 1), ramp(201, 2.5));
    r = vb->viewRange();
    expect_range(r.y, 0, 10);
    expect_range(r.x, -4, 204);
}

// A horizontal line at 60 has no extent in x, so it widens y alone: 0..60 plus 1.2 on each side.
TEST_F(ViewBoxMapping, AutoRangeCountsLinesOnTheirOwnAxisAndIgnoresRemovedItems) {
    PlotItem* fresh = widget->addPlot(1, 0);
    ViewBox* vb = fresh->getViewBox();
    fresh->plot(Vec{0, 10}, Vec{0, 10});
    auto* line = new InfiniteLine(60, 0);
    fresh->addItem(line);
    ViewRange r = vb->viewRange();
    expect_range(r.x, -0.2, 10.2);
    expect_range(r.y, -1.2, 61.2);
    fresh->removeItem(line);
    // After removeItem the caller owns the line and has to delete it. The range is read after
    // that, so the new fit cannot depend on the removed item.
    delete line;
    expect_range(vb->viewRange().y, -0.2, 10.2);
}

// A range that still fits is shifted with its span kept: -10..90 becomes 0..100. One wider than
// the limits allow is cut down to them: -5..20 becomes 0..10.
TEST_F(ViewBoxMapping, LimitsShiftOrClipRanges) {
    box->setLimits({.xMin = 0});
    box->setXRange(-10, 90, 0);
    expect_range(box->viewRange().x, 0, 100);
    box->setLimits({.yMin = 0, .yMax = 10});
    box->setYRange(-5, 20, 0);
    expect_range(box->viewRange().y, 0, 10);
    // Limits are merged: fields left unset in the call keep their earlier values, as xMin and yMax
    // show.
    box->setLimits({.yMin = -5});
    ASSERT_TRUE(box->limits().xMin.has_value());
    EXPECT_EQ(*box->limits().xMin, 0);
    EXPECT_EQ(*box->limits().yMin, -5);
    EXPECT_EQ(*box->limits().yMax, 10);
    // A pan to the left stops at the limit.
    drag(QPoint(300, 300), QPoint(500, 300));
    expect_range(box->viewRange().x, 0, 100);
}

// The axis takes 50 pixels, so the box goes from 750 to 800 and back. Its view range stays, so of
// the four signals just the resize may fire, once each time.
TEST_F(ViewBoxMapping, HidingAnAxisResizesTheBoxOnce) {
    Counts counts(box);
    plot->hideAxis("right");
    EXPECT_EQ(box->size().width(), 800);
    EXPECT_EQ(counts.take(), (Four{0, 0, 0, 1}));
    plot->showAxis("right");
    EXPECT_EQ(box->size().width(), 750);
    EXPECT_EQ(counts.take(), (Four{0, 0, 0, 1}));
}

using ViewBoxSignals = PlotFixture;

TEST_F(ViewBoxSignals, FireOnlyOnRealChange) {
    Counts counts(box);
    box->setRange(Range{0, 100}, Range{10, 20}, 0);
    for (int i = 0; i < 1000; ++i) box->setRange(Range{0, 100}, Range{10, 20}, 0);
    EXPECT_EQ(counts.take(), (Four{0, 0, 0, 0}));
    box->setXRange(0, 101, 0);
    EXPECT_EQ(counts.take(), (Four{1, 1, 0, 0}));
    box->setYRange(10, 21, 0);
    EXPECT_EQ(counts.take(), (Four{1, 0, 1, 0}));
    // With both axes changed in one call, the combined signal still fires once and not once per
    // axis.
    box->setRange(Range{1, 50}, Range{11, 12}, 0);
    EXPECT_EQ(counts.take(), (Four{1, 1, 1, 0}));
}

// The extra 100 pixels stretch the scale and do not reveal more data: the box grows to 900 - 50 =
// 850 wide with its ranges intact.
TEST_F(ViewBoxSignals, ResizeKeepsTheRange) {
    Counts counts(box);
    widget->resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(counts.take(), (Four{0, 0, 0, 1}));
    expect_range(box->viewRange().x, 0, 100);
    expect_range(box->viewRange().y, 10, 20);
    EXPECT_EQ(box->size().width(), 850);
}

// Linking adopts the main plot's x range at once. The spies are created after that, so this first
// sync and the new row's layout are not counted.
TEST_F(ViewBoxSignals, LinkedPanelFollowsXWithoutEcho) {
    PlotItem* panel = widget->addPlot(2, 0);
    panel->setMaximumHeight(100);
    panel->setXLink(plot);
    ViewBox* pbox = panel->getViewBox();
    expect_range(pbox->viewRange().x, 0, 100);
    Counts main_counts(box), panel_counts(pbox);
    box->setXRange(5, 55, 0);
    // One signal on each side shows that the follower's update does not bounce back to the box
    // that started it.
    EXPECT_EQ(panel_counts.take(), (Four{1, 1, 0, 0}));
    EXPECT_EQ(main_counts.take(), (Four{1, 1, 0, 0}));
    expect_range(pbox->viewRange().x, 5, 55);
    // The link works both ways.
    pbox->setXRange(0, 40, 0);
    expect_range(box->viewRange().x, 0, 40);
    EXPECT_EQ(main_counts.take(), (Four{1, 1, 0, 0}));
    EXPECT_EQ(panel_counts.take(), (Four{1, 1, 0, 0}));
}

// The box must hold its new range before it signals, so that a slot reading viewRange() sees the
// same value as the one passed to it.
TEST_F(ViewBoxSignals, SlotsSeeTheNewRange) {
    std::vector<Range> seen;
    QObject::connect(box, &ViewBox::sigXRangeChanged, [&](ViewBox* b, Range r) {
        seen.push_back(b->viewRange().x);
        EXPECT_EQ(b->viewRange().x, r);
    });
    box->setXRange(20, 30, 0);
    ASSERT_EQ(seen.size(), 1u);
    expect_range(seen[0], 20, 30);
}

TEST_F(ViewBoxSignals, ManyDataCallsInOneTurnFitOnce) {
    PlotItem* fresh = widget->addPlot(1, 0);
    auto* curve = fresh->plot({}, {});
    // Work left over from creating the plot is finished before the counter is sampled, so the
    // difference covers the data calls alone.
    QApplication::processEvents();
    const long before = counters().boundsComputations;
    for (int i = 0; i < 100; ++i) curve->setData(ramp(50, 1), ramp(50, i + 1));
    QApplication::processEvents();
    EXPECT_EQ(counters().boundsComputations - before, 1);
    // The last call scales by 100, so y reaches 49 * 100 = 4900, and 2 percent of that is 98 on
    // each side.
    expect_range(fresh->getViewBox()->viewRange().y, -98, 4998, 1e-6);
}

// The two capped panels get exactly their maximum heights and the price row takes the rest, 600 -
// 90 - 100 = 410. Row 1 is left empty and must take no height: the second panel starts right at
// 410.
TEST(ViewBoxLayout, PanelRowsKeepTheirMaximumHeight) {
    GraphicsLayoutWidget widget;
    widget.resize(800, 600);
    PlotItem* price = widget.addPlot(0, 0);
    PlotItem* rsi = widget.addPlot(2, 0);
    rsi->setMaximumHeight(90);
    PlotItem* macd = widget.addPlot(3, 0);
    macd->setMaximumHeight(100);
    // Sizes are read after the widget is shown and its events have run, so the layout has been
    // applied.
    widget.show();
    QApplication::processEvents();
    EXPECT_EQ(rsi->size().height(), 90);
    EXPECT_EQ(macd->size().height(), 100);
    EXPECT_EQ(price->size().height(), 410);
    EXPECT_EQ(price->geometry().top(), 0);
    EXPECT_EQ(rsi->geometry().top(), 410);
    EXPECT_EQ(macd->geometry().top(), 500);
}

}  // namespace
}  // namespace tessaro::plot::test
