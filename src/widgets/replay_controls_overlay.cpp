/*
 * Pointer events on the frame and its watched controls drive one opacity effect. An enter reveals
 * at once; a leave only queues a check of the cursor's position, which dims the frame if the
 * cursor is outside. Both paths end in set_revealed, which owns the fade.
 */
#include "widgets/replay_controls_overlay.h"

#include "support/ui_text.h"
#include "widgets/kept_opacity_effect.h"

#include <QCursor>
#include <QEasingCurve>
#include <QEnterEvent>
#include <QPropertyAnimation>
#include <QTimer>

namespace tessaro {

ReplayControlsOverlay::ReplayControlsOverlay(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("replayControlsOverlay"));
    setFixedHeight(REPLAY_OVERLAY_HEIGHT_PX);
    setMouseTracking(true);
    setAttribute(Qt::WA_StyledBackground, true);
    setToolTip(ui_text("Di chuột vào để điều khiển replay"));
    _opacity_effect = new KeptOpacityEffect(this);
    _opacity_effect->setOpacity(REPLAY_OVERLAY_DIMMED_OPACITY);
    _fade = new QPropertyAnimation(_opacity_effect, "opacity", this);
    _fade->setDuration(REPLAY_OVERLAY_FADE_MS);
    _fade->setEasingCurve(QEasingCurve::OutCubic);
    hide();
}

void ReplayControlsOverlay::watch_controls() {
    // The search is recursive, so call this once the controls are in place, nested ones included.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

void ReplayControlsOverlay::set_revealed(bool revealed, bool animate) {
    const qreal target = revealed ? REPLAY_OVERLAY_REVEALED_OPACITY : REPLAY_OVERLAY_DIMMED_OPACITY;
    // A fade left running would overwrite the opacity set directly below.
    _fade->stop();
    if (animate && isVisible()) {
        // From wherever an interrupted fade stood, so a turn-around never jumps.
        _fade->setStartValue(_opacity_effect->opacity());
        _fade->setEndValue(target);
        // The duration is fixed: a reveal turned back at 0.8 takes the full 160 ms to fall to 0.6.
        _fade->start();
    } else {
        _opacity_effect->setOpacity(target);
    }
}

void ReplayControlsOverlay::schedule_fade_check() {
    // After the events already queued: crossing from the frame onto a control delivers the
    // control's enter before the check looks at the cursor.
    QTimer::singleShot(0, this, &ReplayControlsOverlay::_fade_if_outside);
}

void ReplayControlsOverlay::enterEvent(QEnterEvent* event) {
    set_revealed(true);
    QFrame::enterEvent(event);
}

void ReplayControlsOverlay::leaveEvent(QEvent* event) {
    schedule_fade_check();
    QFrame::leaveEvent(event);
}

bool ReplayControlsOverlay::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        set_revealed(true);
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        schedule_fade_check();
        break;
    default:
        break;
    }
    // The base returns false, so the controls still receive the events seen here.
    return QFrame::eventFilter(watched, event);
}

void ReplayControlsOverlay::_fade_if_outside() {
    // The cursor position is global and rect() is local, hence the mapping. Gaps between controls
    // count as inside.
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) set_revealed(false);
}

}  // namespace tessaro
