#pragma once
// A zone of a long or short position tool: the filled rectangle of its target or its stop, and
// the body the trader drags the tool by. A left drag begun inside it is offered to the tool's
// owner, which moves the tool as its entry handle does; a drag the owner refuses goes on to the
// chart, which pans.

#include "drawing/path_fill_item.h"
#include "platform/plot/graphics_object.h"

#include <functional>

namespace tessaro::drawing {

class PositionZoneItem final : public PathFillItem, public plot::LayerItem {
    Q_OBJECT
public:
    // Given every step of a left drag begun inside the zone; whether it takes the drag (its
    // answer at the start decides, for the whole drag).
    using DragHandler = std::function<bool(plot::MouseDragEvent* event)>;

    explicit PositionZoneItem(DragHandler on_drag, QGraphicsItem* parent = nullptr);

    void mouseDragEvent(plot::MouseDragEvent* event) override;
    QGraphicsItem* graphicsItem() override { return this; }

private:
    DragHandler _on_drag;
};

}  // namespace tessaro::drawing
