/*
 * Connects layer items to Qt's graphics framework and to the view box around them. Both base
 * classes pass Qt's item changes to layerItemChanged(), which reports visibility changes to the
 * view box and announces a new parent or scene down the tree through viewTransformChanged(). Both
 * also route hit tests through shapeContains() and shapeCollides(), falling back to Qt when these
 * return no answer. The remaining helpers find an item's layer interface, undo the scaling of its
 * ancestors and claim left drags.
 */
#include "platform/plot/graphics_object.h"

#include "platform/plot/view_box.h"

#include <cmath>

namespace tessaro::plot {

void LayerItem::hoverEvent(HoverEvent*) {}

void LayerItem::mouseDragEvent(MouseDragEvent* ev) { ev->ignore(); }

void LayerItem::mouseClickEvent(MouseClickEvent* ev) { ev->ignore(); }

void LayerItem::viewTransformChanged() {}

DataBounds LayerItem::dataBounds() const { return {}; }

// Starts at the parent, so a view box never finds itself. A box already being destroyed gives
// null, and the search does not go on to one further out.
ViewBox* LayerItem::getViewBox() const {
    for (QGraphicsItem* item = graphicsItem()->parentItem(); item; item = item->parentItem()) {
        if (item->isWidget())
            if (auto* box = qobject_cast<ViewBox*>(static_cast<QGraphicsWidget*>(item)))
                return box->isBeingDestroyed() ? nullptr : box;
    }
    return nullptr;
}

void LayerItem::notifyBoundsChanged() {
    if (ViewBox* box = getViewBox()) box->itemBoundsChanged(graphicsItem());
}

void LayerItem::layerItemChanged(QGraphicsItem::GraphicsItemChange change) {
    switch (change) {
    case QGraphicsItem::ItemVisibleHasChanged:
        notifyBoundsChanged();
        break;
    case QGraphicsItem::ItemParentHasChanged:
    case QGraphicsItem::ItemSceneHasChanged:
        // Pixel-sized geometry of the item and of everything below it follows its new place.
        viewTransformChanged();
        // Reaches only the items below, which is why the item's own handler is called separately.
        detail::notifyViewTransformChanged(graphicsItem());
        break;
    default:
        break;
    }
}

GraphicsObject::GraphicsObject(QGraphicsItem* parent) : QGraphicsObject(parent) {}

QRectF GraphicsObject::boundingRect() const { return {}; }

void GraphicsObject::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

QVariant GraphicsObject::itemChange(GraphicsItemChange change, const QVariant& value) {
    QVariant result = QGraphicsObject::itemChange(change, value);
    layerItemChanged(change);
    return result;
}

bool GraphicsObject::contains(const QPointF& point) const {
    if (auto hit = detail::shapeContains(this, point)) return *hit;
    return QGraphicsObject::contains(point);
}

bool GraphicsObject::collidesWithPath(const QPainterPath& path, Qt::ItemSelectionMode mode) const {
    if (auto hit = detail::shapeCollides(this, path, mode)) return *hit;
    return QGraphicsObject::collidesWithPath(path, mode);
}

GraphicsWidget::GraphicsWidget(QGraphicsItem* parent) : QGraphicsWidget(parent) {}

bool GraphicsWidget::contains(const QPointF& point) const {
    if (auto hit = detail::shapeContains(this, point)) return *hit;
    return QGraphicsWidget::contains(point);
}

bool GraphicsWidget::collidesWithPath(const QPainterPath& path, Qt::ItemSelectionMode mode) const {
    if (auto hit = detail::shapeCollides(this, path, mode)) return *hit;
    return QGraphicsWidget::collidesWithPath(path, mode);
}

QVariant GraphicsWidget::itemChange(GraphicsItemChange change, const QVariant& value) {
    QVariant result = QGraphicsWidget::itemChange(change, value);
    layerItemChanged(change);
    return result;
}

namespace detail {

// QGraphicsItem and LayerItem are unrelated bases, so only a dynamic cast can get from one to the
// other.
LayerItem* layerItem(QGraphicsItem* item) { return item ? dynamic_cast<LayerItem*>(item) : nullptr; }

QTransform pixelTransform(const QGraphicsItem* item) {
    if (item->flags() & QGraphicsItem::ItemIgnoresTransformations) return {};
    const QGraphicsItem* parent = item->parentItem();
    if (!parent) return {};
    for (const QGraphicsItem* a = parent; a; a = a->parentItem())
        if (a->flags() & QGraphicsItem::ItemIgnoresTransformations) return {};
    // Only the scale factors are undone, not rotation or shear. With a parent scale of 2 and -4
    // the result is 0.5 and -0.25, so one item unit becomes one scene unit on both axes and the
    // flipped y axis points down again.
    const QTransform t = parent->sceneTransform();
    const double sx = t.m11(), sy = t.m22();
    // A collapsed or non-finite scale has no usable inverse, so the item gets the identity.
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0) return {};
    if (std::abs(sx - 1) < 1e-12 && std::abs(sy - 1) < 1e-12) return {};
    return QTransform::fromScale(1 / sx, 1 / sy);
}

namespace {

const QGraphicsItem* clipping_ancestor(const QGraphicsItem* item) {
    for (const QGraphicsItem* a = item->parentItem(); a; a = a->parentItem())
        if (a->flags() & QGraphicsItem::ItemClipsChildrenToShape) return a;
    return nullptr;
}

}  // namespace

std::optional<bool> shapeCollides(const QGraphicsItem* item, const QPainterPath& path, Qt::ItemSelectionMode mode) {
    // The bounding-rectangle modes are left to Qt, as are unclipped items below.
    if (mode != Qt::IntersectsItemShape && mode != Qt::ContainsItemShape) return std::nullopt;
    const QGraphicsItem* clip = clipping_ancestor(item);
    if (!clip) return std::nullopt;
    if (path.isEmpty()) return false;
    const QPainterPath shape = item->shape();
    const bool hit = mode == Qt::IntersectsItemShape ? shape.intersects(path) : path.contains(shape);
    if (!hit) return false;
    // The clip test compares bounding rectangles in the ancestor's coordinates, so the rectangle
    // around the path decides, not its outline.
    const QRectF in_clip = item->itemTransform(clip).map(path).boundingRect();
    return clip->boundingRect().intersects(in_clip);
}

std::optional<bool> shapeContains(const QGraphicsItem* item, const QPointF& point) {
    const QGraphicsItem* clip = clipping_ancestor(item);
    if (!clip) return std::nullopt;
    if (!item->shape().contains(point)) return false;
    return clip->boundingRect().contains(item->itemTransform(clip).map(point));
}

QPainterPath rectShape(const QRectF& rect) {
    QPainterPath path;
    path.addRect(rect);
    return path;
}

bool claimLeftDrag(HoverEvent* ev, const QGraphicsItem* item, bool able) {
    // Exit rounds, items that are not able to follow and items that refuse the left button must
    // leave the claim free for others, so they return before acceptDrags(), which would take it.
    if (ev->isExit() || !able || !(item->acceptedMouseButtons() & Qt::LeftButton)) return false;
    return ev->acceptDrags(Qt::LeftButton);
}

void notifyViewTransformChanged(QGraphicsItem* root) {
    const auto children = root->childItems();
    for (QGraphicsItem* child : children) {
        // Plain Qt items get no call but are still searched, since layer items may sit below them.
        if (LayerItem* layer = layerItem(child)) layer->viewTransformChanged();
        notifyViewTransformChanged(child);
    }
}

}  // namespace detail

}  // namespace tessaro::plot
