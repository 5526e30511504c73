#pragma once
// The gesture events the scene synthesises for layer items: a drag (start, moves, finish), a
// click (single or double) and a hover round with its button claims. Positions are mapped
// into the receiving item's coordinates when the event is delivered to it.

#include <QGraphicsItem>
#include <QMetaType>
#include <QPointF>
#include <QPointer>

#include <map>

class QGraphicsObject;

namespace tessaro::plot {

namespace detail {
// Accepted state of a synthesised event: not accepted until a handler takes it.
class Acceptable {
public:
    void accept() { _accepted = true; }
    void ignore() { _accepted = false; }
    bool isAccepted() const { return _accepted; }

private:
    bool _accepted = false;
};
}  // namespace detail

class MouseDragEvent : public detail::Acceptable {
public:
    MouseDragEvent(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                   QPointF scenePos, QPointF lastScenePos, QPointF buttonDownScenePos, bool start, bool finish);

    Qt::MouseButton button() const { return _button; }
    Qt::MouseButtons buttons() const { return _buttons; }
    Qt::KeyboardModifiers modifiers() const { return _modifiers; }
    bool isStart() const { return _start; }
    bool isFinish() const { return _finish; }

    // In the receiver's coordinates. At the start, lastPos() is the press point.
    QPointF pos() const { return _pos; }
    QPointF lastPos() const { return _last_pos; }
    QPointF buttonDownPos() const { return _down_pos; }
    QPointF scenePos() const { return _scene_pos; }
    QPointF lastScenePos() const { return _last_scene_pos; }
    QPointF buttonDownScenePos() const { return _down_scene_pos; }

    // Maps the positions into `item` (called by the scene before each delivery).
    void setReceiver(const QGraphicsItem* item);

private:
    Qt::MouseButton _button;
    Qt::MouseButtons _buttons;
    Qt::KeyboardModifiers _modifiers;
    QPointF _scene_pos, _last_scene_pos, _down_scene_pos;
    QPointF _pos, _last_pos, _down_pos;
    bool _start, _finish;
};

class MouseClickEvent : public detail::Acceptable {
public:
    MouseClickEvent(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF scenePos, QPointF screenPos,
                    bool isDouble);

    Qt::MouseButton button() const { return _button; }
    Qt::KeyboardModifiers modifiers() const { return _modifiers; }
    bool isDouble() const { return _double; }
    QPointF pos() const { return _pos; }
    QPointF scenePos() const { return _scene_pos; }
    QPointF screenPos() const { return _screen_pos; }

    void setReceiver(const QGraphicsItem* item);

private:
    Qt::MouseButton _button;
    Qt::KeyboardModifiers _modifiers;
    QPointF _scene_pos, _screen_pos, _pos;
    bool _double;
};

namespace detail {
// Which item reserved which button during one hover round; the first item to ask wins.
struct HoverClaims {
    std::map<Qt::MouseButton, QPointer<QGraphicsObject>> drags, clicks;
};
}  // namespace detail

class HoverEvent {
public:
    HoverEvent(bool enter, bool exit, detail::HoverClaims* claims, QPointF scenePos, QPointF lastScenePos,
               Qt::KeyboardModifiers modifiers);

    bool isEnter() const { return _enter; }
    bool isExit() const { return _exit; }
    // True when the receiver holds (or now takes) the claim on drags / clicks of `button`.
    bool acceptDrags(Qt::MouseButton button);
    bool acceptClicks(Qt::MouseButton button);

    QPointF pos() const { return _pos; }
    QPointF lastPos() const { return _last_pos; }
    QPointF scenePos() const { return _scene_pos; }
    QPointF lastScenePos() const { return _last_scene_pos; }
    Qt::KeyboardModifiers modifiers() const { return _modifiers; }

    void setReceiver(QGraphicsObject* item);

private:
    bool claim(std::map<Qt::MouseButton, QPointer<QGraphicsObject>>& claims, Qt::MouseButton button);

    bool _enter, _exit;
    detail::HoverClaims* _claims;
    QPointF _scene_pos, _last_scene_pos, _pos, _last_pos;
    Qt::KeyboardModifiers _modifiers;
    QGraphicsObject* _receiver = nullptr;
};

}  // namespace tessaro::plot

Q_DECLARE_METATYPE(tessaro::plot::MouseClickEvent*)
