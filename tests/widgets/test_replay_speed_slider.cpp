// The replay speed slider: the value under the pointer, jumps, drags clamped at both ends, the
// disabled slider, the right button and the slider too short for its handle.

#include "widgets/replay_speed_slider.h"

#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::detail {
namespace {

// Where the handle's centre can go, in pixels along x: start is its place at the minimum, length
// the distance it travels to the maximum.
struct Geometry {
    double start;
    int length;
};

// Asks the slider's style for both rectangles, so the tests hold under whichever style runs them.
// The handle stays inside the groove, which shortens the travel by one handle width: a groove of
// 200 from x = 0 and a handle of 20 give start 10 and length 180. The travel is kept at 1 or more.
Geometry geometry_of(const ReplaySpeedSlider& slider) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.subControls = QStyle::SC_All;
    const QRect groove = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, &slider);
    const QRect handle = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
    return {groove.left() + handle.width() / 2.0, std::max(1, groove.width() - handle.width())};
}

struct Speed {
    // The range 1 to 30 has 29 steps, and the expected values in the tests are worked out from
    // that.
    explicit Speed(int width = 200) : slider(Qt::Horizontal) {
        slider.setRange(1, 30);
        slider.resize(width, 24);
        slider.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&slider));
    }
    // Builds a press and asks for its value without delivering it, so the slider sees no press and
    // no drag begins.
    int value_at(double x) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(x, 12), slider.mapToGlobal(QPointF(x, 12)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        return slider._speed_value_at(&event);
    }
    ReplaySpeedSlider slider;
};

TEST(ReplaySpeedSlider, Construction) {
    ReplaySpeedSlider slider(Qt::Horizontal);
    EXPECT_TRUE(slider.hasTracking());
    EXPECT_EQ(slider.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(slider._speed_drag_from_track);
    EXPECT_EQ(slider.orientation(), Qt::Horizontal);
}

TEST(ReplaySpeedSlider, TheValueUnderThePointer) {
    Speed speed;
    const Geometry g = geometry_of(speed.slider);
    // Left of the handle's first centre the offset is negative and clamps to the minimum, just as
    // x = 199 clamps to the maximum.
    EXPECT_EQ(speed.value_at(0), 1);
    EXPECT_EQ(speed.value_at(g.start), 1);
    EXPECT_EQ(speed.value_at(g.start + g.length), 30);
    EXPECT_EQ(speed.value_at(199), 30);
    const int middle = speed.value_at(g.start + g.length / 2.0);
    // Half of 29 steps is 14.5, which puts the middle at 15.5; the pixel rounding decides between
    // the two neighbours.
    EXPECT_TRUE(middle == 15 || middle == 16) << middle;
    // Every position maps as Qt's own mapping of the rounded offset (half to even).
    for (double x = -5; x < 210; x += 0.5) {
        // nearbyint rounds halves to even in the default mode: 0.5 gives 0 and 1.5 gives 2, where
        // lround would give 1 and 2. The half-pixel steps of the loop reach such cases, and its
        // ends lie beyond the slider on both sides.
        const int position = int(std::nearbyint(x - g.start));
        EXPECT_EQ(speed.value_at(x), QStyle::sliderValueFromPosition(1, 30, position, g.length, false)) << x;
    }
}

TEST(ReplaySpeedSlider, APressJumpsAndADragFollowsClampedUntilTheRelease) {
    Speed speed;
    const Geometry g = geometry_of(speed.slider);
    QSignalSpy changed(&speed.slider, &QSlider::valueChanged);
    QSignalSpy pressed(&speed.slider, &QSlider::sliderPressed);
    QSignalSpy released(&speed.slider, &QSlider::sliderReleased);
    // The value 20 lies 19 of the 29 steps above the minimum. With a travel of 180 that is offset
    // 117.9, so pixel 118, which maps back to 20.
    const QPoint at_20(int(std::lround(g.start + g.length * 19.0 / 29.0)), 12);
    QTest::mousePress(&speed.slider, Qt::LeftButton, {}, at_20);
    EXPECT_EQ(speed.slider.value(), 20);  // no page step
    // One change means the value went to 20 in a single jump, not through values between.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_TRUE(speed.slider.isSliderDown());
    EXPECT_TRUE(speed.slider._speed_drag_from_track);

    // A move names no button as its cause; the held left button is in the buttons argument, and
    // that is what marks it as a drag.
    QMouseEvent far_right(QEvent::MouseMove, QPointF(500, 12), speed.slider.mapToGlobal(QPointF(500, 12)),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&speed.slider, &far_right);
    EXPECT_EQ(speed.slider.value(), 30);
    QMouseEvent far_left(QEvent::MouseMove, QPointF(-300, 12), speed.slider.mapToGlobal(QPointF(-300, 12)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&speed.slider, &far_left);
    EXPECT_EQ(speed.slider.value(), 1);

    QTest::mouseRelease(&speed.slider, Qt::LeftButton, {}, at_20);
    EXPECT_FALSE(speed.slider._speed_drag_from_track);
    EXPECT_FALSE(speed.slider.isSliderDown());
    EXPECT_EQ(released.count(), 1);
    // The last move left the value at 1, so the release applies its own position too.
    EXPECT_EQ(speed.slider.value(), 20);

    // Disabled mid-drag (it then gets no release): the drag ends there, the value stays.
    QTest::mousePress(&speed.slider, Qt::LeftButton, {}, at_20);
    speed.slider.setEnabled(false);
    EXPECT_FALSE(speed.slider._speed_drag_from_track);
    EXPECT_FALSE(speed.slider.isSliderDown());
    // The first release counted one; ending the drag by disabling reports the second.
    EXPECT_EQ(released.count(), 2);
    speed.slider.setEnabled(true);
    // No button is held and x = 2 is near the left end, so a drag that had survived the disabling
    // would pull the value down from 20.
    QMouseEvent hover(QEvent::MouseMove, QPointF(2, 12), speed.slider.mapToGlobal(QPointF(2, 12)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&speed.slider, &hover);
    EXPECT_EQ(speed.slider.value(), 20);
}

TEST(ReplaySpeedSlider, DisabledSliderAndRightButtonAreLeftToTheBase) {
    Speed speed;
    speed.slider.setValue(5);
    speed.slider.setEnabled(false);
    // x = 190 is close to the right end, where a jump would be plain to see against the value 5.
    QTest::mousePress(&speed.slider, Qt::LeftButton, {}, QPoint(190, 12));
    EXPECT_EQ(speed.slider.value(), 5);
    EXPECT_FALSE(speed.slider._speed_drag_from_track);
    QTest::mouseRelease(&speed.slider, Qt::LeftButton, {}, QPoint(190, 12));
    EXPECT_EQ(speed.slider.value(), 5);

    speed.slider.setEnabled(true);
    QTest::mousePress(&speed.slider, Qt::RightButton, {}, QPoint(190, 12));
    EXPECT_FALSE(speed.slider._speed_drag_from_track);
    QTest::mouseRelease(&speed.slider, Qt::RightButton, {}, QPoint(190, 12));
    EXPECT_NE(speed.slider.value(), 30);  // no jump: the base slider had it
}

TEST(ReplaySpeedSlider, ASliderNoWiderThanItsHandleHasATravelOfOnePixel) {
    Speed speed(8);
    const Geometry g = geometry_of(speed.slider);
    ASSERT_EQ(g.length, 1);
    // With a travel of one pixel only the two ends can be reached: offset 0 is the minimum, offset
    // 1 is the whole travel and so the maximum.
    EXPECT_EQ(speed.value_at(g.start + 0.5), 1);  // rounds to 0 (even)
    EXPECT_EQ(speed.value_at(g.start + 0.6), 30);
    EXPECT_EQ(speed.value_at(g.start - 3), 1);
}

}  // namespace
}  // namespace tessaro::detail
