/*
 * Turns left-button mouse input into direct value setting instead of page steps. A press starts a
 * drag, and each move and the release map the pointer to a value and apply it through the same two
 * helpers. One flag ties the handlers together and is set and cleared alongside setSliderDown(),
 * so that QSlider's own pressed state follows the drag. Mouse events outside such a drag go on to
 * QSlider.
 */
#include "widgets/replay_speed_slider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace tessaro::detail {

ReplaySpeedSlider::ReplaySpeedSlider(QWidget* parent) : QSlider(parent) { init(); }

ReplaySpeedSlider::ReplaySpeedSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    init();
}

void ReplaySpeedSlider::init() {
    _speed_drag_from_track = false;
    setTracking(true);
    setCursor(Qt::PointingHandCursor);
}

// With a groove from 0, 110 wide, and a handle 10 wide, start is 5 and length 100, so a pointer at
// x = 55 gives position 50, which is value 5 in a range of 0 to 10. Positions beyond either end
// give that end's value.
int ReplaySpeedSlider::_speed_value_at(const QMouseEvent* event) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const double start = groove.left() + handle.width() / 2.0;
    // The handle's centre can only travel the groove less one handle width; the floor of 1 keeps
    // the span positive on a very narrow slider.
    const int length = std::max(1, groove.width() - handle.width());
    // Half to the even neighbour, under the default rounding mode.
    const int position = int(std::nearbyint(event->position().x() - start));
    return QStyle::sliderValueFromPosition(minimum(), maximum(), position, length, option.upsideDown);
}

// With tracking on, the first call already sets the value; setValue() makes it hold if tracking is
// switched off.
void ReplaySpeedSlider::jump_to(int value) {
    setSliderPosition(value);
    setValue(value);
}

void ReplaySpeedSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) {
        _speed_drag_from_track = true;
        // Down comes before the jump, so that the first jump also emits sliderMoved().
        setSliderDown(true);
        jump_to(_speed_value_at(event));
        event->accept();
        return;
    }
    QSlider::mousePressEvent(event);
}

void ReplaySpeedSlider::mouseMoveEvent(QMouseEvent* event) {
    if (_speed_drag_from_track && isEnabled()) {
        jump_to(_speed_value_at(event));
        event->accept();
        return;
    }
    QSlider::mouseMoveEvent(event);
}

void ReplaySpeedSlider::mouseReleaseEvent(QMouseEvent* event) {
    // The enabled state is not asked: a drag always ends cleanly.
    if (_speed_drag_from_track && event->button() == Qt::LeftButton) {
        _speed_drag_from_track = false;
        // The last value is set before the slider goes up, so listeners to sliderReleased() read
        // the final one.
        jump_to(_speed_value_at(event));
        setSliderDown(false);
        event->accept();
        return;
    }
    QSlider::mouseReleaseEvent(event);
}

void ReplaySpeedSlider::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled() && _speed_drag_from_track) {
        _speed_drag_from_track = false;
        setSliderDown(false);
    }
    QSlider::changeEvent(event);
}

}  // namespace tessaro::detail
