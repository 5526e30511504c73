/*
 * Turns raw mouse input into hover, drag and click events for layer items. While no button is held
 * and no item grabs the mouse, moves run hover rounds in which items may claim buttons. A press
 * records the items under it and the claims in _gesture, then goes to Qt or the double-click
 * dispatch; if an item grabs the mouse there, Qt handles the rest. Otherwise a move that reaches
 * the threshold starts a drag, offered to the claimant first and then to the other items from the
 * top down, and a release without a drag becomes a click.
 */
#include "platform/plot/graphics_scene.h"

#include "platform/plot/constants.h"
#include "platform/plot/graphics_object.h"

#include <QGraphicsSceneMouseEvent>

#include <cmath>

namespace tessaro::plot {

namespace {

// Null counts as no, which lets callers pass a pointer whose item has been deleted.
bool takes_button(const QGraphicsItem* item, Qt::MouseButton button) {
    return item && item->isVisible() && item->isEnabled() && (item->acceptedMouseButtons() & button);
}

QGraphicsObject* layer_object(QGraphicsItem* item) {
    return detail::layerItem(item) ? item->toGraphicsObject() : nullptr;
}

void deliver_drag(QGraphicsObject* item, MouseDragEvent* ev) {
    ev->setReceiver(item);
    if (LayerItem* layer = detail::layerItem(item)) layer->mouseDragEvent(ev);
}

}  // namespace

GraphicsScene::GraphicsScene(QObject* parent) : QGraphicsScene(parent), _drag_threshold(DRAG_THRESHOLD_PX) {
    // Plots move, add and remove items all the time; a linear index is cheaper than a tree here.
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

// Removes an item's claims between hover rounds, so that a press finds none for it. erase()
// returns the following entry, so the loop steps on by itself only when nothing was erased.
void GraphicsScene::dropHoverClaims(QGraphicsObject* item) {
    for (auto* claims : {&_claims.drags, &_claims.clicks})
        for (auto it = claims->begin(); it != claims->end();)
            it = it->second == item ? claims->erase(it) : std::next(it);
}

// Topmost first. The probe is a square of one scene unit to the right of and below the point: (10,
// 20) tests 10 to 11 and 20 to 21.
QList<QGraphicsItem*> GraphicsScene::_items_at(QPointF scenePos) const {
    return items(QRectF(scenePos, QSizeF(1, 1)), Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform());
}

bool GraphicsScene::event(QEvent* ev) {
    const bool result = QGraphicsScene::event(ev);
    if (ev->type() == QEvent::GraphicsSceneLeave) _end_hover(QPointF());
    return result;
}

void GraphicsScene::_begin_gesture(QGraphicsSceneMouseEvent* ev, bool is_double) {
    Gesture g;
    g.active = true;
    g.is_double = is_double;
    g.button = ev->button();
    g.modifiers = ev->modifiers();
    g.scene_pos = ev->scenePos();
    g.screen_pos = ev->screenPos();
    g.last_scene_pos = ev->scenePos();
    const QList<QGraphicsItem*> under = _items_at(ev->scenePos());
    // The search stops at the first item that takes the button even if it is no QGraphicsObject;
    // raw_target is then null and no release is passed on later.
    for (QGraphicsItem* item : under)
        if (item->acceptedMouseButtons() & g.button) {
            g.raw_target = item->toGraphicsObject();
            break;
        }
    // Candidates are listed whatever buttons they accept; takes_button() decides when the drag or
    // click is delivered, since an item may change in between.
    for (QGraphicsItem* item : under)
        if (QGraphicsObject* obj = layer_object(item)) g.candidates.append(obj);
    // A claim counts only for an item still under the press point (the pointer may have left it
    // without a move in between).
    auto claimed = [&g](const std::map<Qt::MouseButton, QPointer<QGraphicsObject>>& claims) {
        auto it = claims.find(g.button);
        if (it == claims.end() || !it->second) return QPointer<QGraphicsObject>();
        return g.candidates.contains(it->second) ? it->second : QPointer<QGraphicsObject>();
    };
    g.claimed_drag = claimed(_claims.drags);
    g.claimed_click = claimed(_claims.clicks);
    _gesture = g;

    if (is_double)
        _dispatch_double_click(ev, under);
    else
        QGraphicsScene::mousePressEvent(ev);
    // Known only after the press was delivered: a grabber means that the gesture belongs to Qt's
    // own handlers.
    _gesture.grabbed = mouseGrabberItem() != nullptr;
    // The scene owns the gesture now, so the press does not travel on to parent widgets.
    ev->accept();
}

void GraphicsScene::mousePressEvent(QGraphicsSceneMouseEvent* ev) {
    if (_gesture.active && _gesture.dragging && _gesture.owner) {
        // Another button ends the drag under way; nothing more is synthesised for the gesture.
        MouseDragEvent de(_gesture.button, ev->buttons(), ev->modifiers(), ev->scenePos(), _gesture.last_scene_pos,
                          _gesture.scene_pos, false, true);
        // The owner is cleared and refused is set before the delivery, so neither later moves nor
        // the release can send this item a second finish.
        QGraphicsObject* owner = _gesture.owner;
        _gesture.owner = nullptr;
        _gesture.refused = true;
        deliver_drag(owner, &de);
    }
    // A press during a gesture goes to Qt alone; starting a new gesture here would lose the state
    // of the first.
    if (_gesture.active || mouseGrabberItem()) {
        QGraphicsScene::mousePressEvent(ev);
        return;
    }
    _begin_gesture(ev, false);
}

void GraphicsScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* ev) {
    // A window system's double click arrives as a second press and then the double click: the
    // gesture that press began is the double click, and its click is reported as one.
    if (_gesture.active && !_gesture.grabbed && !_gesture.dragging && ev->button() == _gesture.button &&
        !mouseGrabberItem()) {
        _gesture.is_double = true;
        _dispatch_double_click(ev, _items_at(ev->scenePos()));
        _gesture.grabbed = mouseGrabberItem() != nullptr;
        ev->accept();
        return;
    }
    if (_gesture.active || mouseGrabberItem()) {
        QGraphicsScene::mouseDoubleClickEvent(ev);
        return;
    }
    _begin_gesture(ev, true);
}

// Qt would turn the double click into a press for any item other than the last grabber; the
// layer needs the double click itself (a line's double-click handler), so it is delivered here
// in Qt's order, and the item that takes it grabs the mouse until the release.
void GraphicsScene::_dispatch_double_click(QGraphicsSceneMouseEvent* ev, const QList<QGraphicsItem*>& under) {
    const Qt::MouseButton button = ev->button();
    for (QGraphicsItem* item : under) {
        if (!(item->acceptedMouseButtons() & button)) continue;
        // A disabled item that accepts the button still blocks the items below it, and so does a
        // panel that declines.
        if (!item->isEnabled()) break;
        ev->setPos(item->mapFromScene(ev->scenePos()));
        ev->setButtonDownPos(button, ev->pos());
        ev->accept();
        sendEvent(item, ev);
        if (ev->isAccepted()) {
            // An explicit grab outlasts Qt's own release handling, so the item is remembered for
            // mouseReleaseEvent() to ungrab.
            item->grabMouse();
            _explicit_grab_item = item;
            return;
        }
        if (item->isPanel()) break;
    }
    ev->ignore();
}

void GraphicsScene::mouseMoveEvent(QGraphicsSceneMouseEvent* ev) {
    emit sigMouseMoved(ev->scenePos());
    if (mouseGrabberItem()) {
        QGraphicsScene::mouseMoveEvent(ev);
        return;
    }
    if (_gesture.active && !(ev->buttons() & _gesture.button)) {
        // The release never arrived (it happened outside the view): end the gesture here.
        const Gesture g = _gesture;
        // Cleared before the delivery, with a copy to work from. A press that had not become a
        // drag is dropped without a click.
        _gesture = {};
        if (g.dragging && g.owner) {
            MouseDragEvent de(g.button, ev->buttons(), ev->modifiers(), ev->scenePos(), g.last_scene_pos, g.scene_pos,
                              false, true);
            deliver_drag(g.owner, &de);
        }
    }
    if (ev->buttons() == Qt::NoButton) {
        QGraphicsScene::mouseMoveEvent(ev);
        _hover(ev);
        return;
    }
    if (!_gesture.active || _gesture.grabbed || _gesture.refused) return;
    if (!_gesture.dragging) {
        // The larger axis distance counts, not the diagonal: a move of (3, 4) measures 4. Reaching
        // the threshold exactly already starts the drag.
        const QPointF d = ev->scenePos() - _gesture.scene_pos;
        if (std::max(std::abs(d.x()), std::abs(d.y())) < _drag_threshold) return;
        _start_drag(ev);
        return;
    }
    if (QGraphicsObject* owner = _gesture.owner) {
        MouseDragEvent de(_gesture.button, ev->buttons(), ev->modifiers(), ev->scenePos(), _gesture.last_scene_pos,
                          _gesture.scene_pos, false, false);
        // Advanced after the event is built, so that event spans the step just made and the next
        // one begins here.
        _gesture.last_scene_pos = ev->scenePos();
        deliver_drag(owner, &de);
    }
}

void GraphicsScene::_start_drag(QGraphicsSceneMouseEvent* ev) {
    _gesture.dragging = true;
    QList<QPointer<QGraphicsObject>> order;
    // The claimant goes first even when it lies below others; the loop then skips it so that it is
    // offered the drag once.
    if (takes_button(_gesture.claimed_drag, _gesture.button)) order.append(_gesture.claimed_drag);
    for (const auto& c : std::as_const(_gesture.candidates))
        if (c && c != _gesture.claimed_drag && takes_button(c, _gesture.button)) order.append(c);
    const QPointF press = _gesture.scene_pos;
    const Qt::MouseButton button = _gesture.button;
    _gesture.last_scene_pos = ev->scenePos();
    for (const auto& c : std::as_const(order)) {
        if (!c) continue;
        // Each candidate gets a fresh, unaccepted event. Its position is already at or past the
        // threshold while lastPos() is the press point, so the distance covered so far is not
        // lost.
        MouseDragEvent de(button, ev->buttons(), ev->modifiers(), ev->scenePos(), press, press, true, false);
        deliver_drag(c, &de);
        if (de.isAccepted()) {
            _gesture.owner = c;
            return;
        }
    }
    // Nobody took the drag: later moves are ignored, and as dragging stays set the release gives
    // no click.
    _gesture.refused = true;
}

void GraphicsScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* ev) {
    if (mouseGrabberItem()) {
        QGraphicsScene::mouseReleaseEvent(ev);
        if (ev->buttons() == Qt::NoButton) {
            if (_explicit_grab_item && mouseGrabberItem() == _explicit_grab_item) _explicit_grab_item->ungrabMouse();
            _explicit_grab_item = nullptr;
            _gesture = {};
        }
        return;
    }
    if (!_gesture.active || ev->button() != _gesture.button) {
        QGraphicsScene::mouseReleaseEvent(ev);
        return;
    }
    const Gesture g = _gesture;
    _gesture = {};
    if (g.grabbed) return;  // the grabber went away during its gesture
    if (g.dragging) {
        if (QGraphicsObject* owner = g.owner) {
            MouseDragEvent de(g.button, ev->buttons(), ev->modifiers(), ev->scenePos(), g.last_scene_pos, g.scene_pos,
                              false, true);
            deliver_drag(owner, &de);
        }
    } else {
        _deliver_click(g);
    }
    _release_to_press_target(g, ev);
}

void GraphicsScene::_deliver_click(const Gesture& g) {
    // Uses the position and modifiers of the press, not those of the release.
    MouseClickEvent click(g.button, g.modifiers, g.scene_pos, g.screen_pos, g.is_double);
    QList<QPointer<QGraphicsObject>> order;
    if (takes_button(g.claimed_click, g.button)) order.append(g.claimed_click);
    for (const auto& c : g.candidates)
        if (c && c != g.claimed_click && takes_button(c, g.button)) order.append(c);
    for (const auto& c : std::as_const(order)) {
        if (!c) continue;
        click.setReceiver(c);
        if (LayerItem* layer = detail::layerItem(c.data())) layer->mouseClickEvent(&click);
        if (click.isAccepted()) break;
    }
    // Listeners get scene coordinates in pos() and can tell from isAccepted() whether an item took
    // the click. The event is a local object, so its pointer must not be kept after the signal
    // returns.
    click.setReceiver(nullptr);
    emit sigMouseClicked(&click);
}

// The first item offered the press hears the release too, so that what it began at the press
// (a slowed replay) ends even when the gesture became a click or a pan.
void GraphicsScene::_release_to_press_target(const Gesture& g, QGraphicsSceneMouseEvent* ev) {
    QGraphicsObject* target = g.raw_target;
    // The click or drag handlers ran before this and may have deleted the item or taken it out of
    // the scene.
    if (!target || target->scene() != this) return;
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setWidget(ev->widget());
    release.setButton(ev->button());
    release.setButtons(ev->buttons());
    release.setModifiers(ev->modifiers());
    release.setScenePos(ev->scenePos());
    release.setScreenPos(ev->screenPos());
    release.setLastScenePos(ev->lastScenePos());
    release.setLastScreenPos(ev->lastScreenPos());
    release.setPos(target->mapFromScene(ev->scenePos()));
    release.setLastPos(target->mapFromScene(ev->lastScenePos()));
    release.setButtonDownScenePos(g.button, g.scene_pos);
    release.setButtonDownScreenPos(g.button, g.screen_pos.toPoint());
    release.setButtonDownPos(g.button, target->mapFromScene(g.scene_pos));
    release.setAccepted(false);
    sendEvent(target, &release);
}

void GraphicsScene::_hover(QGraphicsSceneMouseEvent* ev) {
    // Claims last for one round: an item has to ask again on every move to keep a button.
    _claims = {};
    const QPointF pos = ev->scenePos();
    QList<QPointer<QGraphicsObject>> now;
    for (QGraphicsItem* item : _items_at(pos)) {
        if (!item->isVisible() || !item->isEnabled() || !item->acceptHoverEvents()) continue;
        if (QGraphicsObject* obj = layer_object(item)) now.append(obj);
    }
    for (const auto& item : std::as_const(now)) {
        if (!item) continue;
        // Enter is true when the item was not in the previous round's list, so _hovered must keep
        // the old list until this loop is done.
        HoverEvent he(!_hovered.contains(item), false, &_claims, pos, ev->lastScenePos(), ev->modifiers());
        he.setReceiver(item);
        if (LayerItem* layer = detail::layerItem(item.data())) layer->hoverEvent(&he);
    }
    const auto before = _hovered;
    _hovered = now;
    for (const auto& item : before) {
        if (!item || now.contains(item)) continue;
        // An exit carries no claims table, so an item that is being left cannot reserve a button.
        HoverEvent he(false, true, nullptr, pos, ev->lastScenePos(), ev->modifiers());
        he.setReceiver(item);
        if (LayerItem* layer = detail::layerItem(item.data())) layer->hoverEvent(&he);
    }
}

void GraphicsScene::_end_hover(QPointF scenePos) {
    // With the claims gone, a press that arrives before the next hover round falls back to the
    // stacking order.
    _claims = {};
    const auto before = _hovered;
    _hovered.clear();
    for (const auto& item : before) {
        if (!item) continue;
        HoverEvent he(false, true, nullptr, scenePos, scenePos, Qt::NoModifier);
        he.setReceiver(item);
        if (LayerItem* layer = detail::layerItem(item.data())) layer->hoverEvent(&he);
    }
}

}  // namespace tessaro::plot
