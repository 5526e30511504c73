// The replay controls overlay: its construction, the dimmed and revealed states, the fade and
// its turn-around, the watched controls and the cursor check after a leave.

#include "support/ui_language.h"
#include "widgets/replay_controls_overlay.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// A chart area holding the overlay with two buttons, shown, the cursor far away.
struct Area {
    // The order matters: the buttons become children of the overlay before watch_controls() runs,
    // because a button added later is not watched. The cursor is parked at (5, 5) of the chart,
    // outside the overlay whose corner is at (100, 200), so a Leave sent by a test finds the
    // pointer really off it.
    Area() {
        chart.resize(600, 300);
        overlay = new ReplayControlsOverlay(&chart);
        auto* layout = new QHBoxLayout(overlay);
        layout->addWidget(play = new QPushButton(QStringLiteral("▶"), overlay));
        layout->addWidget(forward = new QPushButton(QStringLiteral("»"), overlay));
        overlay->watch_controls();
        overlay->setGeometry(100, 200, 300, REPLAY_OVERLAY_HEIGHT_PX);
        chart.show();
        overlay->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&chart));
        QCursor::setPos(chart.mapToGlobal(QPoint(5, 5)));
    }
    qreal opacity() const { return overlay->_opacity_effect->opacity(); }
    // Delivers the event straight to the target before returning. Enter needs its own branch
    // because Qt hands an event of that type to handlers as a QEnterEvent, which a plain QEvent is
    // not.
    void send(QObject* target, QEvent::Type type) {
        if (type == QEvent::Enter) {
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QCoreApplication::sendEvent(target, &enter);
        } else {
            QEvent event(type);
            QCoreApplication::sendEvent(target, &event);
        }
    }
    // Moves the animation's own clock to its full length, so it writes its end value and stops
    // without the test waiting in real time.
    void finish_fade() { overlay->_fade->setCurrentTime(REPLAY_OVERLAY_FADE_MS); }

    // The chart is held by value and is the parent of the overlay, which is the parent of the
    // buttons. Destroying the Area frees them all, so the raw pointers below must not be deleted.
    QWidget chart;
    ReplayControlsOverlay* overlay = nullptr;
    QPushButton* play = nullptr;
    QPushButton* forward = nullptr;
};

TEST(ReplayControlsOverlay, Construction) {
    set_ui_language(QStringLiteral("vi"));
    ReplayControlsOverlay overlay;
    EXPECT_EQ(overlay.objectName(), QStringLiteral("replayControlsOverlay"));
    // Sizes here and the duration below are compared with literals, so changing a constant has to
    // be a deliberate change in this test too.
    EXPECT_EQ(overlay.minimumHeight(), 40);
    EXPECT_EQ(overlay.maximumHeight(), 40);
    EXPECT_TRUE(overlay.hasMouseTracking());
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_StyledBackground));
    EXPECT_EQ(overlay.toolTip(), QStringLiteral("Di chuột vào để điều khiển replay"));
    EXPECT_EQ(overlay.graphicsEffect(), overlay._opacity_effect);
    EXPECT_DOUBLE_EQ(overlay._opacity_effect->opacity(), REPLAY_OVERLAY_DIMMED_OPACITY);
    EXPECT_EQ(overlay._fade->targetObject(), overlay._opacity_effect);
    EXPECT_EQ(overlay._fade->propertyName(), QByteArray("opacity"));
    EXPECT_EQ(overlay._fade->duration(), 160);
    EXPECT_EQ(overlay._fade->easingCurve().type(), QEasingCurve::OutCubic);
    // The overlay was never shown, and the next step depends on that: a visible one would fade
    // instead of switching at once.
    EXPECT_TRUE(overlay.isHidden());

    // Hidden: a change applies at once.
    overlay.set_revealed(true);
    EXPECT_DOUBLE_EQ(overlay._opacity_effect->opacity(), 1.0);
    EXPECT_NE(overlay._fade->state(), QAbstractAnimation::Running);

    // The first overlay took its tooltip under the earlier language, so a fresh one is built for
    // English. The language outlives the test and is put back for the tests that follow.
    set_ui_language(QStringLiteral("en"));
    EXPECT_EQ(ReplayControlsOverlay().toolTip(), QStringLiteral("Hover to control the replay"));
    set_ui_language(QStringLiteral("vi"));
}

TEST(ReplayControlsOverlay, EnteringFadesInAndLeavingFadesOutFromWhereItStood) {
    Area area;
    area.send(area.overlay, QEvent::Enter);
    ASSERT_EQ(area.overlay->_fade->state(), QAbstractAnimation::Running);
    EXPECT_DOUBLE_EQ(area.overlay->_fade->startValue().toDouble(), REPLAY_OVERLAY_DIMMED_OPACITY);
    EXPECT_DOUBLE_EQ(area.overlay->_fade->endValue().toDouble(), 1.0);

    // With OutCubic, 40 of 160 ms is a quarter of the time but 1 - 0.75^3, about 0.58, of the way
    // from dimmed to 1.0.
    area.overlay->_fade->setCurrentTime(40);  // part of the way in
    const qreal midway = area.opacity();
    EXPECT_GT(midway, REPLAY_OVERLAY_DIMMED_OPACITY);
    EXPECT_LT(midway, 1.0);
    area.send(area.overlay, QEvent::Leave);  // the cursor is outside
    // Lets a cursor check queued by the leave run before the fade is read.
    QCoreApplication::processEvents();
    ASSERT_EQ(area.overlay->_fade->state(), QAbstractAnimation::Running);
    // The turned fade starts at the opacity reached so far; starting from 1.0 would make the
    // overlay flash.
    EXPECT_DOUBLE_EQ(area.overlay->_fade->startValue().toDouble(), midway);
    EXPECT_DOUBLE_EQ(area.overlay->_fade->endValue().toDouble(), REPLAY_OVERLAY_DIMMED_OPACITY);
    area.finish_fade();
    EXPECT_DOUBLE_EQ(area.opacity(), REPLAY_OVERLAY_DIMMED_OPACITY);

    // The owner's theme step: dimmed without animation.
    area.send(area.overlay, QEvent::Enter);
    // The Enter above has just started a fade in. It must be stopped as well as the opacity set,
    // or its next tick would overwrite the dimmed value.
    area.overlay->set_revealed(false, false);
    EXPECT_NE(area.overlay->_fade->state(), QAbstractAnimation::Running);
    EXPECT_DOUBLE_EQ(area.opacity(), REPLAY_OVERLAY_DIMMED_OPACITY);
}

TEST(ReplayControlsOverlay, CrossingOntoItsControlsKeepsItRevealed) {
    Area area;
    area.send(area.play, QEvent::Enter);  // a watched control reveals it
    area.finish_fade();
    EXPECT_DOUBLE_EQ(area.opacity(), 1.0);
    // The cursor moves from the play button onto the next one, inside the overlay.
    QCursor::setPos(area.forward->mapToGlobal(area.forward->rect().center()));
    area.send(area.play, QEvent::Leave);
    // Both leaves arrive while the pointer rests on the forward button. A leave alone therefore
    // does not dim the overlay; where the cursor is decides.
    area.send(area.overlay, QEvent::Leave);
    QCoreApplication::processEvents();
    // No fade towards the dimmed state (moving the cursor may re-enter: a fade to 1.0 is fine).
    if (area.overlay->_fade->state() == QAbstractAnimation::Running) {
        EXPECT_DOUBLE_EQ(area.overlay->_fade->endValue().toDouble(), 1.0);
    }
    area.finish_fade();
    EXPECT_DOUBLE_EQ(area.opacity(), 1.0);
    // Off the overlay: dimmed again.
    QCursor::setPos(area.chart.mapToGlobal(QPoint(5, 5)));
    // Only the button is told here, and by a hover event, so the overlay has to react to a watched
    // control without a Leave of its own.
    area.send(area.forward, QEvent::HoverLeave);
    QCoreApplication::processEvents();
    area.finish_fade();
    EXPECT_DOUBLE_EQ(area.opacity(), REPLAY_OVERLAY_DIMMED_OPACITY);
}

TEST(ReplayControlsOverlay, OnlyControlsPresentAtWatchTimeAreWatchedAndNoEventIsConsumed) {
    Area area;
    auto* later = new QPushButton(QStringLiteral("later"), area.overlay);
    later->show();
    // The event goes to the late button alone, so the overlay could only learn of it through a
    // filter, and none was put on this button.
    area.send(later, QEvent::Enter);
    EXPECT_DOUBLE_EQ(area.opacity(), REPLAY_OVERLAY_DIMMED_OPACITY);
    EXPECT_NE(area.overlay->_fade->state(), QAbstractAnimation::Running);

    int clicks = 0;
    QObject::connect(area.play, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(area.play, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    QEvent hover(QEvent::HoverEnter);
    // Returning false lets Qt pass the event on to the button; true would swallow it.
    EXPECT_FALSE(area.overlay->eventFilter(area.play, &hover));
}

}  // namespace
}  // namespace tessaro
