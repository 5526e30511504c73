/*
 * Paints a widget tree at partial opacity from one cached pixmap. Two checks decide whether the
 * pixmap still holds: the event filter on the widget and its descendants drops it on events that
 * may alter the look, and `draw` compares a byte snapshot of the tree's state with the one taken
 * at the last render. The snapshot catches changes that come without a telling event, such as a
 * new slider value.
 */
#include "widgets/kept_opacity_effect.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QChildEvent>
#include <QDataStream>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace tessaro {

KeptOpacityEffect::KeptOpacityEffect(QWidget* widget) : QGraphicsEffect(widget), _widget(widget) {
    _watch(widget);
    widget->setGraphicsEffect(this);
}

void KeptOpacityEffect::setOpacity(qreal opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    // An unchanged value asks for no repaint. The clamp comes first, so 1.3 on an effect already
    // at 1.0 also ends here.
    if (qFuzzyCompare(opacity, _opacity)) return;
    _opacity = opacity;
    update();
}

// Recursion covers a child that arrives with a subtree of its own. Qt keeps a filter once per
// object, so watching a widget again does not double its events.
void KeptOpacityEffect::_watch(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children())
        if (child->isWidgetType()) _watch(child);
}

void KeptOpacityEffect::sourceChanged(ChangeFlags) { invalidate_picture(); }

bool KeptOpacityEffect::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType()) _watch(child);
        invalidate_picture();
        break;
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::Timer:
    case QEvent::MetaCall:
    case QEvent::ToolTip:
    case QEvent::DeferredDelete:
        break;  // none of these changes what is drawn by itself
    default:
        // Hover, presses, focus, style, palette, font, geometry, visibility, enabled state: any
        // other event may change a control's look, so the next repaint renders it again.
        invalidate_picture();
        break;
    }
    // The base implementation returns false, so the watched widgets still receive their events.
    return QGraphicsEffect::eventFilter(watched, event);
}

// The values are written one after another into a byte array, so one comparison covers the whole
// tree: a slider going from 40 to 41 changes the bytes and forces a render. Hidden children are
// left out, and showing one lengthens the snapshot.
QByteArray KeptOpacityEffect::_look() const {
    QByteArray look;
    QDataStream out(&look, QIODevice::WriteOnly);
    const auto describe = [&out](const QWidget* w) {
        out << w->geometry() << w->isEnabled() << w->underMouse() << w->hasFocus() << w->styleSheet()
            << w->palette().cacheKey() << w->font().key();
        if (const auto* label = qobject_cast<const QLabel*>(w))
            out << label->text() << label->pixmap().cacheKey() << int(label->alignment());
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            out << button->text() << button->icon().cacheKey() << button->iconSize() << button->isDown()
                << button->isChecked();
        if (const auto* slider = qobject_cast<const QAbstractSlider*>(w))
            out << slider->minimum() << slider->maximum() << slider->value() << slider->sliderPosition()
                << slider->isSliderDown();
    };
    if (!_widget) return look;
    describe(_widget);
    for (const QWidget* child : _widget->findChildren<QWidget*>())
        if (child->isVisible()) describe(child);
    return look;
}

void KeptOpacityEffect::draw(QPainter* painter) {
    // At full opacity the source is drawn directly, with no snapshot or pixmap made.
    if (_opacity >= 1.0) {
        drawSource(painter);
        return;
    }
    if (_opacity <= 0.0) return;
    const QByteArray look = _look();
    if (_picture.isNull() || look != _picture_look) {
        _picture = sourcePixmap(Qt::LogicalCoordinates, &_picture_offset, QGraphicsEffect::NoPad);
        _picture_look = look;
        ++_renders;
    }
    if (_picture.isNull()) return;
    painter->save();
    // Opacity is set on the painter and is not part of the pixmap, so the same picture serves at
    // 0.4 and at 0.8.
    painter->setOpacity(_opacity);
    painter->drawPixmap(_picture_offset, _picture);
    painter->restore();
}

}  // namespace tessaro
