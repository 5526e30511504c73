// Routing of mouse gestures: raw presses, synthesised drags and clicks, hover claims, the
// move signal, the release to the press target, wheel delivery and proxied widgets.
#include "plot_fixture.h"

#include "platform/plot/infinite_line.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>

namespace tessaro::plot::test {
namespace {

using Log = std::vector<std::string>;

// Start is tested before finish, so an event that is both reads as "start".
std::string drag_phase(const MouseDragEvent* ev) {
    return ev->isStart() ? "start" : ev->isFinish() ? "finish" : "move";
}

// A view box that logs what reaches it before acting on it, so offers it turns down are recorded
// too. The using declaration keeps the base class's other mouseDragEvent overloads visible, which
// the override would otherwise hide.
class RecordingBox : public ViewBox {
public:
    Log drags;
    // Filled in step with drags: entry i is the axis restriction that came with phase i, empty
    // when there was none.
    std::vector<std::optional<int>> axes;
    bool refuse = false;
    int wheels = 0;
    using ViewBox::mouseDragEvent;
    void mouseDragEvent(MouseDragEvent* ev, std::optional<int> axis) override {
        drags.push_back(drag_phase(ev));
        axes.push_back(axis);
        if (refuse) {
            // Ignoring the event and returning before the base class runs means that a refused
            // drag neither pans the box nor stays with it.
            ev->ignore();
            return;
        }
        ViewBox::mouseDragEvent(ev, axis);
    }

protected:
    void wheelEvent(QGraphicsSceneWheelEvent* ev) override {
        ++wheels;
        ViewBox::wheelEvent(ev);
    }
};

// A layer item behind the plot that takes every drag offered to it.
class Catcher : public GraphicsWidget {
public:
    Log drags;
    void mouseDragEvent(MouseDragEvent* ev) override {
        drags.push_back(drag_phase(ev));
        ev->accept();
    }
};

// An axis that reserves left drags while the pointer is over it, before any button is pressed. A
// test must therefore send a hover move first, or no claim exists when the drag begins.
class ClaimingAxis : public AxisItem {
public:
    ClaimingAxis() : AxisItem("right") {}
    Log drags;
    void hoverEvent(HoverEvent* ev) override {
        // An exit event means the pointer has left, so no claim is made on it.
        if (!ev->isExit()) ev->acceptDrags(Qt::LeftButton);
    }
    void mouseDragEvent(MouseDragEvent* ev) override {
        drags.push_back(drag_phase(ev));
        ev->accept();
    }
};

// Replaces the plot of the base fixture by one built on a RecordingBox, with the same axis layout
// and ranges, so that pixel positions mean the same as in the other tests.
class Routing : public PlotFixture {
protected:
    void SetUp() override {
        PlotFixture::SetUp();
        widget->clear();
        // Deferred deletions are carried out now, so that items dropped by clear() are gone before
        // the new plot is built and do not disappear in the middle of a test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        recording = new RecordingBox();
        plot = new PlotItem(recording);
        plot->showAxis("right");
        plot->hideAxis("left");
        widget->addItem(plot, 0, 0);
        // The inherited plot and box pointers must follow the new objects, because the tests and
        // the inherited helpers work through them. The recording pointer keeps the derived type
        // for access to the logs.
        box = recording;
        box->setRange(Range{0, 100}, Range{10, 20}, 0);
        // Created last, so the spy starts at zero for each test and watches the scene that the new
        // plot lives in.
        clicks = std::make_unique<QSignalSpy>(widget->plotScene(), &GraphicsScene::sigMouseClicked);
    }
    RecordingBox* recording = nullptr;
    std::unique_ptr<QSignalSpy> clicks;
};

// The second gesture wanders by one pixel in each direction and must still be a click, reported at
// the press position (300, 300) and not at the release. The two clicks lie far apart and are both
// single.
TEST_F(Routing, PressAndReleaseInPlaceIsOneClick) {
    std::vector<QPointF> at_press;
    std::vector<bool> doubles;
    QObject::connect(widget->plotScene(), &GraphicsScene::sigMouseClicked, [&](MouseClickEvent* ev) {
        at_press.push_back(ev->scenePos());
        doubles.push_back(ev->isDouble());
    });
    press(QPoint(200, 200));
    release(QPoint(200, 200));
    press(QPoint(300, 300));
    move(QPoint(301, 301));
    release(QPoint(301, 301));
    EXPECT_EQ(at_press, (std::vector<QPointF>{QPointF(200, 200), QPointF(300, 300)}));
    EXPECT_EQ(doubles, (std::vector<bool>{false, false}));
    EXPECT_TRUE(recording->drags.empty());
    EXPECT_EQ(box->viewRange().x, (Range{0, 100}));
}

// The window system's double click goes press, release, press, double click, release: the
// second click is reported once, as a double click, and never as a second single click.
TEST_F(Routing, AWindowSystemDoubleClickIsOneDoubleClick) {
    std::vector<bool> doubles;
    QObject::connect(widget->plotScene(), &GraphicsScene::sigMouseClicked,
                     [&](MouseClickEvent* ev) { doubles.push_back(ev->isDouble()); });
    // Sending to the native window, not to the viewport, takes the events through Qt's own window
    // system handling, which produces the double click itself. The position must then be in window
    // coordinates, hence the mapTo.
    QWindow* window = widget->window()->windowHandle();
    ASSERT_TRUE(window);
    const QPoint at = viewport()->mapTo(widget->window(), QPoint(200, 200));
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    EXPECT_EQ(doubles, (std::vector<bool>{false, true}));
    // The older delivery without the second press still gives the same pair.
    doubles.clear();
    doubleClick(QPoint(300, 300));
    EXPECT_EQ(doubles, (std::vector<bool>{false, true}));
}

// Three steps give a start and two moves, and the release adds the finish. 75 pixels at 7.5 per
// unit shift x by 10, and a gesture that became a drag must not also count as a click.
TEST_F(Routing, DragPansTheBox) {
    drag(QPoint(300, 300), QPoint(375, 300), Qt::LeftButton, 3);
    EXPECT_EQ(recording->drags, (Log{"start", "move", "move", "finish"}));
    EXPECT_NEAR(box->viewRange().x.min, -10, 1e-9);
    EXPECT_NEAR(box->viewRange().x.max, 90, 1e-9);
    EXPECT_EQ(clicks->count(), 0);
}

// The refusal comes at the start phase. The catcher, lower in the stack, is then offered that same
// start and gets the remaining phases too, while the box hears nothing more.
TEST_F(Routing, RefusedDragGoesToTheNextItem) {
    auto* catcher = new Catcher();
    catcher->setZValue(-1);
    catcher->setGeometry(0, 0, 800, 600);
    widget->plotScene()->addItem(catcher);
    recording->refuse = true;
    drag(QPoint(300, 300), QPoint(375, 300), Qt::LeftButton, 3);
    EXPECT_EQ(recording->drags, (Log{"start"}));
    EXPECT_EQ(catcher->drags, (Log{"start", "move", "move", "finish"}));
    EXPECT_EQ(box->viewRange().x, (Range{0, 100}));
}

// A plain Qt item takes part through its own press and move handlers, so the scene must synthesise
// neither a drag nor a click. The item lives in view coordinates: 75 pixels become 10 units.
TEST_F(Routing, MovableQtItemsMoveNatively) {
    auto* rect = new QGraphicsRectItem(40, 12, 20, 4);
    rect->setFlag(QGraphicsItem::ItemIsMovable);
    plot->addItem(rect, true);
    const QPoint centre = at(50, 14);
    drag(centre, centre + QPoint(75, 0));
    EXPECT_NEAR(rect->pos().x(), 10, 1e-9);
    EXPECT_EQ(clicks->count(), 0);
    EXPECT_TRUE(recording->drags.empty());
    EXPECT_EQ(box->viewRange().x, (Range{0, 100}));
}

// The press lands in the axis strip to the right of the 750 pixel wide box, at the height of the
// movable line (y = 15 is scene y 285). The claim made while hovering decides, so the line keeps
// its value and the box is not asked.
TEST_F(Routing, HoverClaimTakesTheDrag) {
    auto* axis = new ClaimingAxis();
    plot->setAxisItems({{"right", axis}});
    auto* line = new InfiniteLine(15, 0, std::nullopt, std::nullopt, true);
    plot->addItem(line);
    move(QPoint(775, 285));
    drag(QPoint(775, 285), QPoint(700, 285), Qt::LeftButton, 3);
    EXPECT_EQ(axis->drags, (Log{"start", "move", "move", "finish"}));
    EXPECT_TRUE(recording->drags.empty());
    EXPECT_EQ(line->value(), 15);
}

TEST_F(Routing, MiddleDragOnAnAxisPansOnlyItsAxis) {
    drag(QPoint(775, 300), QPoint(700, 357), Qt::MiddleButton, 3);
    ASSERT_FALSE(recording->axes.empty());
    for (const auto& axis : recording->axes) EXPECT_EQ(axis, std::optional<int>(1));
    EXPECT_EQ(box->viewRange().x, (Range{0, 100}));
    EXPECT_NEAR(box->viewRange().y.min, 11, 1e-9);
    EXPECT_NEAR(box->viewRange().y.max, 21, 1e-9);
}

class LoggingRect : public QGraphicsRectItem {
public:
    // The movable flag matters: without it Qt's default press handler ignores the press, and the
    // item would not become the mouse grabber.
    LoggingRect(Log* log) : QGraphicsRectItem(0, 0, 40, 40), _log(log) { setFlag(ItemIsMovable); }

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* ev) override {
        _log->push_back("grabber");
        QGraphicsRectItem::mouseMoveEvent(ev);
    }

private:
    // Not owned. It is written on each move, so the log must exist for as long as events are
    // delivered.
    Log* _log;
};

class LoggingLine : public InfiniteLine {
public:
    LoggingLine(Log* log) : InfiniteLine(15, 0), _log(log) {}
    // Logs before forwarding, so the entry shows when the scene delivers hover relative to the
    // move signal.
    void hoverEvent(HoverEvent* ev) override {
        _log->push_back("hover");
        InfiniteLine::hoverEvent(ev);
    }

private:
    Log* _log;
};

TEST_F(Routing, MoveSignalComesFirstInConnectionOrder) {
    Log log;
    GraphicsScene* scene = widget->plotScene();
    QMetaObject::Connection once;
    // The handle is captured by reference because it is assigned after the lambda has been
    // created. Disconnecting from inside the slot must not make the later slots miss this
    // emission.
    once = QObject::connect(scene, &GraphicsScene::sigMouseMoved, [&](QPointF) {
        log.push_back("once");
        QObject::disconnect(once);
    });
    QObject::connect(scene, &GraphicsScene::sigMouseMoved, [&](QPointF) { log.push_back("first"); });
    QObject::connect(scene, &GraphicsScene::sigMouseMoved, [&](QPointF) { log.push_back("second"); });
    plot->addItem(new LoggingLine(&log));
    auto* rect = new LoggingRect(&log);
    // Added to the scene directly, so its position is in pixels and not in plot units: it covers
    // 600..640 by 500..540.
    scene->addItem(rect);
    rect->setPos(600, 500);
    rect->setZValue(5);

    move(QPoint(100, 285));
    EXPECT_EQ(log, (Log{"once", "first", "second", "hover"}));
    log.clear();
    // While the button is held over an empty part of the plot, the move signal still fires, but no
    // hover reaches the line.
    press(QPoint(100, 100));
    move(QPoint(150, 100));
    release(QPoint(150, 100));
    EXPECT_EQ(log, (Log{"first", "second"}));
    log.clear();
    // The press lands on the rectangle, which becomes the grabber. Its own move handler must run
    // after both signal slots.
    press(QPoint(610, 510));
    move(QPoint(630, 510));
    release(QPoint(630, 510));
    EXPECT_EQ(log, (Log{"first", "second", "grabber"}));
}

// Records the native press and release and leaves it to InfiniteLine whether to accept them.
class IgnoringLine : public InfiniteLine {
public:
    IgnoringLine(Log* log) : InfiniteLine(15, 0), _log(log) {}

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* ev) override {
        _log->push_back("press");
        InfiniteLine::mousePressEvent(ev);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* ev) override {
        _log->push_back("release");
        InfiniteLine::mouseReleaseEvent(ev);
    }

private:
    Log* _log;
};

// The line sees the press at scene y 285 and must get the matching release even when the gesture
// ends up elsewhere. For a click, the signal comes before the release; for a drag, the box gets
// the drag and the line still hears the release.
TEST_F(Routing, PressTargetHearsTheRelease) {
    Log log;
    plot->addItem(new IgnoringLine(&log));
    QObject::connect(widget->plotScene(), &GraphicsScene::sigMouseClicked, [&](MouseClickEvent*) { log.push_back("click"); });
    press(QPoint(300, 285));
    release(QPoint(300, 285));
    EXPECT_EQ(log, (Log{"press", "click", "release"}));
    log.clear();
    drag(QPoint(300, 285), QPoint(360, 285));
    EXPECT_EQ(log, (Log{"press", "release"}));
    EXPECT_FALSE(recording->drags.empty());
}

class WheelEatingWidget : public GraphicsLayoutWidget {
protected:
    // Accepts without calling the base class, so the event ends at the view and never enters the
    // scene.
    void wheelEvent(QWheelEvent* ev) override { ev->accept(); }
};

// One notch of 120 shrinks the span from 100 to 85 around the pointer. Pixel 375 is the middle, x
// = 50, so the range starts at 50 - 42.5 = 7.5.
TEST_F(Routing, WheelZoomsUnlessTheViewTakesIt) {
    wheel(QPoint(375, 285), 120);
    EXPECT_EQ(recording->wheels, 1);
    EXPECT_NEAR(box->viewRange().x.span(), 85, 1e-9);
    EXPECT_NEAR(box->viewRange().x.min, 7.5, 1e-9);

    WheelEatingWidget eating;
    eating.resize(400, 300);
    auto* other = new RecordingBox();
    eating.addItem(new PlotItem(other), 0, 0);
    eating.show();
    QApplication::processEvents();
    // A fixed range without padding gives an exact value to compare with after the wheel event.
    other->setXRange(0, 10, 0);
    QWheelEvent ev(QPointF(100, 100), eating.viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(eating.viewport(), &ev);
    EXPECT_EQ(other->wheels, 0);
    EXPECT_EQ(other->viewRange().x, (Range{0, 10}));
}

// The proxy covers 10..50 by 2..22 pixels, so the press at (25, 10) hits the button, which takes
// it from the scene: no scene click is reported. As a child of the box and not of its panned
// contents, the proxy keeps its place when the view moves.
TEST_F(Routing, ProxiedButtonGrabsTheClick) {
    auto* button = new QPushButton("x");
    button->resize(40, 20);
    QSignalSpy clicked(button, &QPushButton::clicked);
    auto* proxy = new QGraphicsProxyWidget(box);
    proxy->setWidget(button);
    proxy->setPos(10, 2);
    press(QPoint(25, 10));
    release(QPoint(25, 10));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicks->count(), 0);
    EXPECT_EQ(box->viewRange().x, (Range{0, 100}));
    drag(QPoint(300, 300), QPoint(375, 300));
    EXPECT_NEAR(box->viewRange().x.min, -10, 1e-9);
    EXPECT_EQ(proxy->pos(), QPointF(10, 2));
    EXPECT_EQ(proxy->scenePos(), QPointF(10, 2));
}

}  // namespace
}  // namespace tessaro::plot::test

namespace tessaro::plot::test {
namespace {

// A press of another button ends a running drag at once. The two releases that follow must not
// finish it again, even though the left one comes 10 pixels further down.
TEST_F(Routing, SecondButtonFinishesTheDrag) {
    auto* line = new InfiniteLine(15, 0, std::nullopt, std::nullopt, true);
    plot->addItem(line);
    QSignalSpy finished(line, &InfiniteLine::sigPositionChangeFinished);
    move(QPoint(300, 285));
    press(QPoint(300, 285));
    move(QPoint(300, 300));
    move(QPoint(300, 320));
    EXPECT_TRUE(line->isDragging());
    QTest::mousePress(viewport(), Qt::RightButton, {}, QPoint(300, 320));
    EXPECT_FALSE(line->isDragging());
    EXPECT_EQ(finished.count(), 1);
    QTest::mouseRelease(viewport(), Qt::RightButton, {}, QPoint(300, 320));
    release(QPoint(300, 330));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(widget->plotScene()->isDragging());
}

}  // namespace
}  // namespace tessaro::plot::test
