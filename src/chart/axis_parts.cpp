/*
 * Sets the hover cursor and drag claim of an axis and manages the life of its two readout items.
 * make_readout fills the axis' pointers through TrackedItem; an item that goes with its scene
 * empties its pointer, and delete_readout then passes over it.
 */
#include "chart/axis_parts.h"

#include "platform/plot/events.h"
#include "platform/plot/view_box.h"

#include <QBrush>
#include <QCursor>
#include <QFont>
#include <QGraphicsScene>
#include <QPen>

namespace tessaro::detail {

namespace {
inline constexpr int READOUT_BOX_Z = 99;
inline constexpr int READOUT_TEXT_Z = 100;
inline constexpr int READOUT_POINT_SIZE = 10;

template <class Item>
void delete_tracked(Item** slot) {
    if (!*slot) return;
    // The cast holds only for a slot filled by make_readout, which creates each item as a
    // TrackedItem; a plain item put there would break it.
    auto* item = static_cast<TrackedItem<Item>*>(*slot);
    if (item->scene()) item->scene()->removeItem(item);
    item->release();
    *slot = nullptr;
    delete item;
}
}  // namespace

void axis_drag_hover(plot::AxisItem* axis, plot::HoverEvent* ev, Qt::CursorShape cursor) {
    if (ev->isExit()) {
        axis->unsetCursor();
        return;
    }
    axis->setCursor(cursor);
    ev->acceptDrags(Qt::LeftButton);
}

void make_readout(QGraphicsRectItem** box, QGraphicsSimpleTextItem** label) {
    // The constructor stores the new item in *box, so the result of new is not lost.
    new TrackedItem<QGraphicsRectItem>(box);
    (*box)->setBrush(QColor(40, 40, 40, 200));
    (*box)->setPen(Qt::NoPen);
    (*box)->setZValue(READOUT_BOX_Z);
    (*box)->setVisible(false);
    new TrackedItem<QGraphicsSimpleTextItem>(label);
    (*label)->setBrush(QColor("white"));
    QFont font;
    font.setPointSize(READOUT_POINT_SIZE);
    font.setBold(true);
    (*label)->setFont(font);
    (*label)->setZValue(READOUT_TEXT_Z);
    (*label)->setVisible(false);
}

void delete_readout(QGraphicsRectItem** box, QGraphicsSimpleTextItem** label) {
    delete_tracked(box);
    delete_tracked(label);
}

}  // namespace tessaro::detail
