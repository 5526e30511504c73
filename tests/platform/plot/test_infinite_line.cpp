// Infinite lines: geometry, change-only signals, dragging, hover pens, labels, double clicks.
#include "plot_fixture.h"

#include "platform/plot/infinite_line.h"

#include <QGraphicsSceneMouseEvent>
#include <QSignalSpy>

namespace tessaro::plot::test {
namespace {

// Exercises infinite lines on the fixture's plot, with real mouse events sent to the viewport and
// pixels read back from a grab. The expected numbers follow from the fixture's range: one x unit
// is 7.5 pixels, one y unit is 57, and y grows upwards, so y = 15 lies at pixel row 285. A movable
// line takes a drag for itself, while a fixed one lets it through to pan the view box. Hover state
// belongs to the last pointer move, so tests that need it move the mouse before they press.
bool dark_near(const QImage& img, QPoint p) {
    for (int dy = -1; dy <= 1; ++dy)
        if (qGray(img.pixel(p + QPoint(0, dy))) < 160) return true;
    return false;
}

// Counts the events that reach the line and then hands them to the base class, so hovering and
// dragging work as in a plain InfiniteLine.
class CountingLine : public InfiniteLine {
public:
    using InfiniteLine::InfiniteLine;
    int enters = 0, leaves = 0, releases = 0;
    std::vector<std::string>* log = nullptr;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* ev) override {
        ++enters;
        InfiniteLine::hoverEnterEvent(ev);
    }
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* ev) override {
        ++leaves;
        InfiniteLine::hoverLeaveEvent(ev);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* ev) override {
        ++releases;
        if (log) log->push_back("release");
        InfiniteLine::mouseReleaseEvent(ev);
    }
};

using Lines = PlotFixture;

TEST_F(Lines, HorizontalLineSpansTheViewAndPassesDragsOn) {
    auto* line = new InfiniteLine(15, 0);
    plot->addItem(line);
    const QRectF r = line->sceneBoundingRect();
    EXPECT_NEAR(r.left(), 0, 1e-9);
    EXPECT_NEAR(r.right(), 750, 1e-9);
    EXPECT_NEAR(r.center().y(), 285, 1e-9);
    const QImage img = grab();
    // Looks near both edges and in the middle, since the line must cross the full 750 pixels of
    // the view.
    for (int x : {2, 375, 748}) EXPECT_TRUE(dark_near(img, QPoint(x, 285))) << x;
    move(QPoint(300, 285));
    drag(QPoint(300, 285), QPoint(375, 285));
    // The fixed line leaves the drag to the view: 75 pixels to the right are 10 units, so 0..100
    // becomes -10..90.
    EXPECT_NEAR(box->viewRange().x.min, -10, 1e-9);
    EXPECT_NEAR(box->viewRange().x.max, 90, 1e-9);
    EXPECT_EQ(line->value(), 15);
}

TEST_F(Lines, PositionSignalOnlyOnChange) {
    auto* line = new InfiniteLine(15, 0);
    plot->addItem(line);
    QSignalSpy changed(line, &InfiniteLine::sigPositionChanged);
    line->setValue(15);
    EXPECT_EQ(changed.count(), 0);
    line->setValue(16);
    EXPECT_EQ(changed.count(), 1);
    // Bounds clamp the current value at once, from 16 to 15.5, and that counts as a change.
    line->setBounds(Range{0, 15.5});
    EXPECT_EQ(line->value(), 15.5);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(Lines, MovableLineFollowsADrag) {
    auto* line = new InfiniteLine(15, 0, std::nullopt, std::nullopt, true);
    plot->addItem(line);
    QSignalSpy dragged(line, &InfiniteLine::sigDragged);
    QSignalSpy finished(line, &InfiniteLine::sigPositionChangeFinished);
    QSignalSpy moved(line, &InfiniteLine::sigPositionChanged);
    move(QPoint(300, 285));
    // The 57 pixels down are one unit, from 15 to 14. The six steps land on six different rows, so
    // each gives one drag signal and one position signal.
    drag(QPoint(300, 285), QPoint(300, 342), Qt::LeftButton, 6);
    EXPECT_NEAR(line->value(), 14, 1e-9);
    EXPECT_EQ(dragged.count(), 6);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(moved.count(), 6);
    // The line has consumed the drag, so the view must not have panned.
    EXPECT_EQ(box->viewRange().x, (Range{0, 100}));
    EXPECT_EQ(box->viewRange().y, (Range{10, 20}));
}

TEST_F(Lines, HoverPenOnlyForMovableLines) {
    auto* movable = new CountingLine(15, 0, makePen("b", 1), std::nullopt, true);
    auto* fixed = new CountingLine(12, 0, makePen("b", 1), makePen("g", 3), false);
    plot->addItem(movable);
    plot->addItem(fixed);
    // No hover pen was given for the movable line, so this is the default, solid red.
    EXPECT_EQ(movable->hoverPen().color(), QColor(255, 0, 0));
    EXPECT_EQ(movable->hoverPen().style(), Qt::SolidLine);
    move(QPoint(200, 285));
    EXPECT_EQ(movable->currentPen(), movable->hoverPen());
    EXPECT_EQ(movable->enters, 1);
    // Row 456 is y = 12, where the fixed line lies: the pointer leaves one line and enters the
    // other.
    move(QPoint(200, 456));
    EXPECT_EQ(movable->currentPen(), movable->pen());
    EXPECT_EQ(movable->leaves, 1);
    // The fixed line does receive the enter event and has a green hover pen, but keeps its normal
    // pen because it cannot be moved.
    EXPECT_EQ(fixed->currentPen(), fixed->pen());
    EXPECT_EQ(fixed->enters, 1);
}

TEST_F(Lines, ProgramMoveDropsTheHoverClaim) {
    auto* line = new InfiniteLine(15, 0, std::nullopt, std::nullopt, true);
    plot->addItem(line);
    move(QPoint(300, 285));
    line->setValue(15.02);  // still under the pointer, but its claim is gone
    line->setValue(18);
    press(QPoint(300, 285));
    // Steps of 13 from 310 end exactly at 375, so the pan is again 75 pixels or 10 units.
    for (int x = 310; x <= 375; x += 13) move(QPoint(x, 285));
    release(QPoint(375, 285));
    EXPECT_EQ(line->value(), 18);
    EXPECT_NEAR(box->viewRange().x.min, -10, 1e-9);
}

TEST_F(Lines, LabelFollowsTheViewCentre) {
    InfiniteLine::LabelOpts opts;
    opts.position = 0.9;
    // The first anchor holds while the line is above the view's centre and the second while it is
    // below, which keeps the label on the outer side of the line.
    opts.anchors = {{1, 1}, {1, 0}};
    auto* line = new InfiniteLine(18, 0, std::nullopt, std::nullopt, false, "SL", opts);
    plot->addItem(line);
    ASSERT_NE(line->label(), nullptr);
    QRectF r = line->label()->sceneBoundingRect();
    EXPECT_NEAR(r.right(), 675, 0.5);
    EXPECT_NEAR(r.bottom(), 114, 0.5);
    // Now the centre is 21 and the line at 18 lies below it, on row (26 - 18) * 57 = 456. The
    // label flips from standing on the line to hanging under it.
    box->setYRange(16, 26, 0);
    r = line->label()->sceneBoundingRect();
    EXPECT_NEAR(r.right(), 675, 0.5);
    EXPECT_NEAR(r.top(), 456, 0.5);
    line->label()->setPosition(0.5);
    EXPECT_NEAR(line->label()->sceneBoundingRect().right(), 375, 0.5);
}

TEST_F(Lines, DoubleClickHookTakesTheEvent) {
    std::vector<std::string> clicks;
    QObject::connect(widget->plotScene(), &GraphicsScene::sigMouseClicked,
                     [&](MouseClickEvent* ev) { clicks.push_back(ev->isDouble() ? "double" : "single"); });
    auto* line = new InfiniteLine(15, 0);
    plot->addItem(line);
    int calls = 0;
    auto hook = [&](QGraphicsSceneMouseEvent*) {
        ++calls;
        // Returning true takes the event, so the scene reports the first click but no double
        // click.
        return true;
    };
    line->setDoubleClickHandler(hook);
    doubleClick(QPoint(300, 285));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(clicks, (std::vector<std::string>{"single"}));

    clicks.clear();
    line->setDoubleClickHandler({});
    doubleClick(QPoint(300, 285));
    EXPECT_EQ(clicks, (std::vector<std::string>{"single", "double"}));

    // After another item grabbed a press, the double click still reaches the line itself.
    auto* grabber = new QGraphicsRectItem(0, 0, 50, 50);
    // Movable, so that the rectangle accepts the press and becomes the mouse grabber. Its z value
    // puts it above the plot.
    grabber->setFlag(QGraphicsItem::ItemIsMovable);
    widget->plotScene()->addItem(grabber);
    grabber->setPos(600, 500);
    grabber->setZValue(10);
    press(QPoint(620, 520));
    release(QPoint(620, 520));
    line->setDoubleClickHandler(hook);
    doubleClick(QPoint(300, 285));
    // One call from the first double click and one from this one; the one in between had no
    // handler.
    EXPECT_EQ(calls, 2);
}

TEST_F(Lines, ChildTextSitsInDataUnitsBelowTheLine) {
    auto* line = new InfiniteLine(15, 0);
    plot->addItem(line);
    auto* text = new TextItem("t", "k", {0, 0}, Qt::NoPen, Qt::NoBrush, line);
    // The position is relative to the line and in data units: 15 - 1 = 14, which is row (20 - 14)
    // * 57 = 342.
    text->setPos(50, -1);
    EXPECT_NEAR(text->sceneBoundingRect().top(), 342, 1e-6);
    EXPECT_NEAR(text->sceneBoundingRect().left(), 375, 1e-6);
    box->setYRange(10, 30, 0);
    EXPECT_NEAR(text->sceneBoundingRect().top(), (30 - 14) / 20.0 * 570, 1e-6);
}

}  // namespace
}  // namespace tessaro::plot::test
