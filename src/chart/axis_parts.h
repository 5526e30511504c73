#pragma once
// Parts the two chart axes share: the hover that shows a resize cursor and claims left drags,
// and the two items of a crosshair readout (box and text) that an axis owns. The crosshair adds
// those to the scene, which deletes its items when it goes first; each item clears the axis'
// pointer when it is deleted, so the axis deletes only what is still alive.

#include "platform/plot/axis_item.h"

#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>

namespace tessaro::detail {

template <class Item>
class TrackedItem : public Item {
public:
    explicit TrackedItem(Item** slot) : _slot(slot) { *slot = this; }
    ~TrackedItem() override {
        if (_slot) *_slot = nullptr;
    }
    void release() { _slot = nullptr; }

private:
    Item** _slot;
};

// The axis' own hover in place of the base one: `cursor` over the axis, none after it, and the
// claim on left-button drags, which then reach the axis' mouseDragEvent.
void axis_drag_hover(plot::AxisItem* axis, plot::HoverEvent* ev, Qt::CursorShape cursor);

// Creates both items hidden: a dark box (40, 40, 40, 200) without outline at z 99 and a white
// bold 10-point text at z 100.
void make_readout(QGraphicsRectItem** box, QGraphicsSimpleTextItem** label);
// Deletes the items still alive (taking them out of their scene first).
void delete_readout(QGraphicsRectItem** box, QGraphicsSimpleTextItem** label);

}  // namespace tessaro::detail
