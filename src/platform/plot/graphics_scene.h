#pragma once
// The scene of the layout widgets. Qt delivers each press as usual; when no item grabs it the
// scene synthesises the layer gestures: a drag once the pointer has moved a few pixels, or a
// click at the release, and hover rounds (with button claims) on moves without a button.
// Every move is announced by sigMouseMoved before anything is delivered.

#include "platform/plot/events.h"

#include <QGraphicsScene>
#include <QPointer>

class QGraphicsSceneMouseEvent;

namespace tessaro::plot {

class GraphicsScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit GraphicsScene(QObject* parent = nullptr);

    void setDragThresholdPx(qreal px) { _drag_threshold = px; }
    qreal dragThresholdPx() const { return _drag_threshold; }
    // Forgets the hover claims `item` holds (a line moved by the program takes no later drag).
    void dropHoverClaims(QGraphicsObject* item);
    // True while a synthesised drag runs.
    bool isDragging() const { return _gesture.active && _gesture.dragging; }

signals:
    void sigMouseMoved(QPointF scenePos);
    void sigMouseClicked(tessaro::plot::MouseClickEvent* ev);

protected:
    bool event(QEvent* ev) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* ev) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* ev) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* ev) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* ev) override;

private:
    struct Gesture {
        bool active = false;
        bool is_double = false;
        bool grabbed = false;
        bool dragging = false;
        bool refused = false;
        Qt::MouseButton button = Qt::NoButton;
        Qt::KeyboardModifiers modifiers;
        QPointF scene_pos, screen_pos, last_scene_pos;
        QList<QPointer<QGraphicsObject>> candidates;
        QPointer<QGraphicsObject> raw_target;
        QPointer<QGraphicsObject> owner;
        QPointer<QGraphicsObject> claimed_drag, claimed_click;
    };

    QList<QGraphicsItem*> _items_at(QPointF scenePos) const;
    void _begin_gesture(QGraphicsSceneMouseEvent* ev, bool is_double);
    void _dispatch_double_click(QGraphicsSceneMouseEvent* ev, const QList<QGraphicsItem*>& under);
    void _start_drag(QGraphicsSceneMouseEvent* ev);
    void _deliver_click(const Gesture& g);
    void _release_to_press_target(const Gesture& g, QGraphicsSceneMouseEvent* ev);
    void _hover(QGraphicsSceneMouseEvent* ev);
    void _end_hover(QPointF scenePos);

    qreal _drag_threshold;
    Gesture _gesture;
    QGraphicsItem* _explicit_grab_item = nullptr;  // compared with the grabber only, never used alone
    QList<QPointer<QGraphicsObject>> _hovered;
    detail::HoverClaims _claims;
};

}  // namespace tessaro::plot
