// Regions of interest and bands: change signals, body and handle drags, handles, inert edges.
#include "plot_fixture.h"

#include "platform/plot/region_band.h"
#include "platform/plot/roi.h"

#include <QSignalSpy>

namespace tessaro::plot::test {
namespace {

// The normal and hover pens differ, so a test can tell whether a region is hovered by comparing
// currentPen() with either one. Red is used for hovered handles alone, which lets the pixel test
// further down look for that colour.
Roi::Pens pens() {
    Roi::Pens p;
    p.pen = makePen("b", 1);
    p.hoverPen = makePen("y", 2);
    p.handlePen = makePen("b", 1);
    p.handleHoverPen = makePen("r", 3);
    return p;
}

using Regions = PlotFixture;

// The spies are not cleared between the steps, so each expected count includes the changes before
// it.
TEST_F(Regions, RectSignalsOnlyOnChange) {
    auto* roi = new RectRoi({10, 12}, {10, 2}, pens());
    plot->addItem(roi);
    QSignalSpy changed(roi, &Roi::sigRegionChanged);
    QSignalSpy finished(roi, &Roi::sigRegionChangeFinished);
    roi->setPos({10, 12});
    EXPECT_EQ(changed.count(), 0);
    roi->setPos({11, 12});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    // With false as second argument the size still changes and is announced, but no finish
    // follows: changed goes from 1 to 2 while finished stays at 1.
    roi->setSize({5, 1}, false);
    EXPECT_EQ(roi->size(), QPointF(5, 1));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(finished.count(), 1);
}

// The box shows 100 by 10 units on 750 by 570 pixels, so an x unit is 7.5 pixels and a y unit 57.
// Dragging 38 pixels right and 57 up moves the region by about 5.07 and exactly 1, hence the loose
// tolerance on x.
TEST_F(Regions, BodyDragTranslates) {
    auto* roi = new RectRoi({10, 12}, {10, 2}, pens());
    plot->addItem(roi);
    QSignalSpy changed(roi, &Roi::sigRegionChanged);
    QSignalSpy started(roi, &Roi::sigRegionChangeStarted);
    QSignalSpy finished(roi, &Roi::sigRegionChangeFinished);
    bool interacting = false;
    // The flag has to be sampled inside the signal, because isInteracting() is false again once
    // the drag has ended.
    QObject::connect(roi, &Roi::sigRegionChanged, [&](Roi* r) { interacting = interacting || r->isInteracting(); });
    move(QPoint(110, 400));
    drag(QPoint(110, 400), QPoint(148, 343), Qt::LeftButton, 4);
    EXPECT_NEAR(roi->pos().x(), 15, 0.1);
    EXPECT_NEAR(roi->pos().y(), 13, 1e-9);
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(interacting);
    EXPECT_FALSE(roi->isInteracting());
    // An unchanged view range shows that the region took the drag and the box did not pan along
    // with it.
    EXPECT_EQ(box->viewRange().x, (Range{0, 100}));
}

// The handle sits at the corner opposite the origin, (10 + 10, 12 + 2). Pulling it to (30, 15)
// with the origin fixed at (10, 12) gives a size of 20 by 3.
TEST_F(Regions, ScaleHandleChangesOnlyTheSize) {
    auto* roi = new RectRoi({10, 12}, {10, 2}, pens());
    plot->addItem(roi);
    ASSERT_EQ(roi->getHandles().size(), 1);
    const QPoint corner = at(20, 14);
    EXPECT_EQ(roi->getHandles()[0]->scenePos(), QPointF(corner));
    move(corner);
    drag(corner, at(30, 15));
    EXPECT_NEAR(roi->size().x(), 20, 1e-9);
    EXPECT_NEAR(roi->size().y(), 3, 1e-9);
    EXPECT_EQ(roi->pos(), QPointF(10, 12));
}

// Handle positions are in the region's own coordinates, so they go through mapToParent before they
// are compared with plot coordinates. The handles are fetched once and used again after setSize
// and movePoint, so both calls have to keep the same handle objects.
TEST_F(Regions, SegmentHandlesMapToItsPoints) {
    auto* roi = new SegmentRoi({10, 11}, {20, 19}, pens());
    plot->addItem(roi);
    const auto handles = roi->getHandles();
    ASSERT_EQ(handles.size(), 2);
    EXPECT_EQ(roi->mapToParent(handles[0]->pos()), QPointF(10, 11));
    EXPECT_EQ(roi->mapToParent(handles[1]->pos()), QPointF(20, 19));
    EXPECT_EQ(handles[1]->scenePos(), QPointF(at(20, 19)));
    EXPECT_EQ(roi->size(), QPointF(10, 8));
    // A segment is defined by its end points, so a call to setSize must leave them where they are.
    roi->setSize({1, 1});
    EXPECT_EQ(roi->mapToParent(handles[1]->pos()), QPointF(20, 19));

    QSignalSpy changed(roi, &Roi::sigRegionChanged);
    QSignalSpy finished(roi, &Roi::sigRegionChangeFinished);
    roi->movePoint(handles[1], {30, 12}, true);
    EXPECT_EQ(roi->mapToParent(handles[1]->pos()), QPointF(30, 12));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    // Blocking silences the signals but not the move itself. The event loop runs after unblocking
    // so that a notification merely postponed would still show up in the counts.
    roi->blockSignals(true);
    roi->movePoint(handles[1], {40, 13}, true);
    roi->blockSignals(false);
    QApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(roi->mapToParent(handles[1]->pos()), QPointF(40, 13));
}

// The line at y = 15 lies at scene y 285. A point 3 pixels below it counts as inside and one 6
// pixels below does not, so the body can be grabbed slightly off the line.
TEST_F(Regions, SegmentBodyIsABandAroundTheLine) {
    auto* roi = new SegmentRoi({10, 15}, {50, 15}, pens());
    plot->addItem(roi);
    EXPECT_TRUE(roi->contains(roi->mapFromScene(QPointF(200, 288))));
    EXPECT_FALSE(roi->contains(roi->mapFromScene(QPointF(200, 291))));
    move(QPoint(200, 286));
    EXPECT_EQ(roi->currentPen(), roi->hoverPen());
    drag(QPoint(200, 286), QPoint(275, 286));
    EXPECT_NEAR(roi->mapToParent(roi->getHandles()[0]->pos()).x(), 20, 1e-9);
}

// A region that refuses body drags lets them through to the box: 75 pixels to the right pan x from
// 0..100 to -10..90. Its corner handle still resizes it.
TEST_F(Regions, FixedRegionPansButItsHandlesMove) {
    auto* roi = new RectRoi({10, 12}, {10, 2}, pens(), false);
    plot->addItem(roi);
    drag(QPoint(110, 400), QPoint(185, 400));
    EXPECT_EQ(roi->pos(), QPointF(10, 12));
    EXPECT_NEAR(box->viewRange().x.min, -10, 1e-9);
    // The pan is undone first, since the pixel positions computed next depend on the current view
    // range.
    box->setXRange(0, 100, 0);
    const QPoint corner = at(20, 14);
    move(corner);
    drag(corner, at(25, 14));
    EXPECT_NEAR(roi->size().x(), 15, 0.1);

    // Being translatable is not enough: with movable switched off, the body drag pans the box
    // again.
    roi->setTranslatable(true);
    roi->setMovable(false);
    move(corner);
    drag(at(15, 13), at(25, 13));
    EXPECT_EQ(roi->pos(), QPointF(10, 12));
    EXPECT_NEAR(box->viewRange().x.min, -10, 1e-9);
}

TEST_F(Regions, ClosedPolylineEdgesCanBeMadeInert) {
    auto* roi = new PolylineRoi({{10, 11}, {40, 11}, {25, 19}}, true, pens());
    plot->addItem(roi);
    EXPECT_EQ(roi->getHandles().size(), 3);
    ASSERT_EQ(roi->segments().size(), 3);
    const QPoint on_edge = at(25, 11);
    move(on_edge);
    EXPECT_EQ(roi->currentPen(), roi->hoverPen());
    drag(on_edge, on_edge + QPoint(75, 0));
    EXPECT_NEAR(roi->pos().x(), 10, 1e-9);

    // Back at the origin, the edge lies under on_edge again, so the second drag starts from the
    // same place as the first.
    roi->setPos({0, 0});
    for (QGraphicsObject* edge : roi->segments()) {
        edge->setAcceptHoverEvents(false);
        edge->setAcceptedMouseButtons(Qt::NoButton);
        edge->setEnabled(false);
    }
    // The pointer leaves the spot and comes back, so hover is worked out afresh with the edges
    // disabled.
    move(on_edge + QPoint(0, 2));
    move(on_edge);
    EXPECT_EQ(roi->currentPen(), roi->pen());
    drag(on_edge, on_edge + QPoint(75, 0));
    EXPECT_EQ(roi->pos(), QPointF(0, 0));
    EXPECT_NEAR(box->viewRange().x.min, -10, 1e-9);
}

// The segment's pos() stays (0, 0) because its end points hold the plot coordinates, so an unmoved
// region is checked against the origin and not against (10, 15).
TEST_F(Regions, NoPenHandlesShowOnHoverAndNoButtonRegionsPassDrags) {
    Roi::Pens p = pens();
    p.handlePen = QPen(Qt::NoPen);
    auto* roi = new SegmentRoi({10, 15}, {50, 15}, p);
    roi->setAcceptedMouseButtons(Qt::NoButton);
    plot->addItem(roi);
    const QPoint end = at(50, 15);
    QImage img = grab();
    // The pixel is 5 to the right of the end point, off the segment itself, so red can come there
    // from the handle's outline and not from the line.
    EXPECT_FALSE(near_color(img.pixelColor(end + QPoint(5, 0)), Qt::red, 90));
    move(end);
    ASSERT_TRUE(roi->getHandles()[1]->isHovered());
    img = grab();
    EXPECT_TRUE(near_color(img.pixelColor(end + QPoint(5, 0)), Qt::red, 90));
    drag(at(30, 15), at(40, 15));
    EXPECT_NEAR(box->viewRange().x.min, -10, 1e-9);
    EXPECT_EQ(roi->pos(), QPointF(0, 0));
}

// The bounds are given in reverse and must come back in order. At 7.5 pixels per unit, 3..5 covers
// scene x 22.5 to 37.5, and the height is that of the whole box.
TEST_F(Regions, BandIsSortedAndSpansTheHeight) {
    auto* band = new RegionBand({5, 3});
    plot->addItem(band);
    EXPECT_EQ(band->getRegion(), (Range{3, 5}));
    const QRectF r = band->sceneBoundingRect();
    EXPECT_NEAR(r.top(), 0, 1e-6);
    EXPECT_NEAR(r.bottom(), 570, 1e-6);
    EXPECT_NEAR(r.left(), 22.5, 1e-6);
    EXPECT_NEAR(r.right(), 37.5, 1e-6);
    QSignalSpy changed(band, &RegionBand::sigRegionChanged);
    band->setRegion({3, 5});
    EXPECT_EQ(changed.count(), 0);
    band->lines()[1]->setValue(8);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(band->getRegion(), (Range{3, 8}));
}

}  // namespace
}  // namespace tessaro::plot::test
