#include "drawing/position_zone_item.h"

#include "platform/plot/events.h"

namespace tessaro::drawing {

PositionZoneItem::PositionZoneItem(DragHandler on_drag, QGraphicsItem* parent)
    : PathFillItem(parent), _on_drag(std::move(on_drag)) {
    // The left button only: a right click on a zone still opens the chart's order menu.
    setAcceptedMouseButtons(Qt::LeftButton);
}

void PositionZoneItem::mouseDragEvent(plot::MouseDragEvent* event) {
    if (event->button() != Qt::LeftButton || !_on_drag || !_on_drag(event)) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace tessaro::drawing
