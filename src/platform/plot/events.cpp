/*
 * Carries pointer positions, buttons and modifiers to layer items as drag, click and hover events.
 * Each event keeps its scene positions unchanged beside a mapped set, which equals the scene set
 * until setReceiver() recomputes it for an item, so one event can be offered to several items in
 * turn. Hover events also let the receiver reserve a button in a claims table passed in by
 * pointer, so setReceiver() must come before a claim.
 */
#include "platform/plot/events.h"

#include <QGraphicsObject>

namespace tessaro::plot {

MouseDragEvent::MouseDragEvent(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                               QPointF scenePos, QPointF lastScenePos, QPointF buttonDownScenePos, bool start,
                               bool finish)
    : _button(button),
      _buttons(buttons),
      _modifiers(modifiers),
      _scene_pos(scenePos),
      _last_scene_pos(lastScenePos),
      _down_scene_pos(buttonDownScenePos),
      _pos(scenePos),
      _last_pos(lastScenePos),
      _down_pos(buttonDownScenePos),
      _start(start),
      _finish(finish) {}

void MouseDragEvent::setReceiver(const QGraphicsItem* item) {
    _pos = item->mapFromScene(_scene_pos);
    _last_pos = item->mapFromScene(_last_scene_pos);
    _down_pos = item->mapFromScene(_down_scene_pos);
}

MouseClickEvent::MouseClickEvent(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF scenePos,
                                 QPointF screenPos, bool isDouble)
    : _button(button),
      _modifiers(modifiers),
      _scene_pos(scenePos),
      _screen_pos(screenPos),
      _pos(scenePos),
      _double(isDouble) {}

// A null item puts pos() back to the scene position; the drag version has no such case and needs a
// real item.
void MouseClickEvent::setReceiver(const QGraphicsItem* item) { _pos = item ? item->mapFromScene(_scene_pos) : _scene_pos; }

HoverEvent::HoverEvent(bool enter, bool exit, detail::HoverClaims* claims, QPointF scenePos, QPointF lastScenePos,
                       Qt::KeyboardModifiers modifiers)
    : _enter(enter),
      _exit(exit),
      _claims(claims),
      _scene_pos(scenePos),
      _last_scene_pos(lastScenePos),
      _pos(scenePos),
      _last_pos(lastScenePos),
      _modifiers(modifiers) {}

void HoverEvent::setReceiver(QGraphicsObject* item) {
    _receiver = item;
    _pos = item->mapFromScene(_scene_pos);
    _last_pos = item->mapFromScene(_last_scene_pos);
}

bool HoverEvent::claim(std::map<Qt::MouseButton, QPointer<QGraphicsObject>>& claims, Qt::MouseButton button) {
    if (_exit || !_claims || !_receiver) return false;
    auto it = claims.find(button);
    // An entry whose item was deleted reads as null and counts as free, so the next item to ask
    // takes it. Asking again for a button already held returns true.
    if (it != claims.end() && it->second) return it->second == _receiver;
    claims[button] = _receiver;
    return true;
}

bool HoverEvent::acceptDrags(Qt::MouseButton button) { return _claims && claim(_claims->drags, button); }

bool HoverEvent::acceptClicks(Qt::MouseButton button) { return _claims && claim(_claims->clicks, button); }

}  // namespace tessaro::plot
