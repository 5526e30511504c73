/*
 * Shows a rectangle of data in a widget by giving one child group a transform from data to pixels,
 * and changes that rectangle by calls, drags, the wheel or a fit to the items. Range changes end
 * in _set_range_internal, which stores the range, updates the transform, passes x on to linked
 * boxes and emits the signals. Changes of the items only mark the bounds dirty and queue one fit;
 * methods that read the range or map points run a pending fit first. Once _dying is set, fits and
 * range changes do nothing.
 */
#include "platform/plot/view_box.h"

#include "platform/plot/constants.h"

#include <QGraphicsItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace tessaro::plot {

// The data group: an empty item whose transform maps data onto the box's pixels. It tells the
// box when its membership changes, so that the automatic range refits.
class ViewBoxChildGroup : public QGraphicsItem {
public:
    explicit ViewBoxChildGroup(ViewBox* box) : QGraphicsItem(box), _box(box) {
        setFlag(ItemHasNoContents);
    }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override {
        if ((change == ItemChildAddedChange || change == ItemChildRemovedChange) && !_box->_dying) {
            auto* child = value.value<QGraphicsItem*>();
            // Adding or removing an item flagged to be ignored cannot alter the fit, so none is
            // queued.
            if (!child || !child->data(detail::IGNORE_BOUNDS_KEY).toBool()) _box->_invalidate_bounds();
        }
        return QGraphicsItem::itemChange(change, value);
    }

private:
    ViewBox* _box;
};

namespace {

bool finite_range(const Range& r) { return std::isfinite(r.min) && std::isfinite(r.max); }

Range sorted(Range r) {
    if (r.min > r.max) std::swap(r.min, r.max);
    return r;
}

// A degenerate range gets a span so that the mapping stays invertible.
Range with_span(Range r) {
    if (r.max > r.min) return r;
    // One percent of the value on each side, so 200 becomes 198 to 202; zero has no scale of its
    // own and becomes -0.5 to 0.5.
    const double half = r.min == 0 ? 0.5 : std::abs(r.min) * 0.01;
    return {r.min - half, r.max + half};
}

Range padded(Range r, double padding) {
    const double margin = r.span() * padding;
    return {r.min - margin, r.max + margin};
}

// Inside the limits: shifted in when the span fits between them, else clipped to them.
Range limited(Range r, std::optional<double> lo, std::optional<double> hi) {
    // A span wider than the limits cannot be shifted in, so it becomes the limits themselves.
    // Otherwise the range moves and keeps its span: with limits 0 to 10, -2 to 3 becomes 0 to 5.
    if (lo && hi && *hi > *lo && r.span() > *hi - *lo) return {*lo, *hi};
    if (lo && r.min < *lo) r = {*lo, *lo + r.span()};
    if (hi && r.max > *hi) r = {*hi - r.span(), *hi};
    if (lo && r.min < *lo) r.min = *lo;
    return r;
}

// The data extent of a plain Qt item: its geometry without the pen, whose width is in pixels.
QRectF plain_geometry(const QGraphicsItem* item) {
    if (auto* rect = qgraphicsitem_cast<const QGraphicsRectItem*>(item)) return rect->rect().normalized();
    if (auto* ellipse = qgraphicsitem_cast<const QGraphicsEllipseItem*>(item)) return ellipse->rect().normalized();
    if (auto* line = qgraphicsitem_cast<const QGraphicsLineItem*>(item))
        return QRectF(line->line().p1(), line->line().p2()).normalized();
    // The control point rectangle is cheaper than the exact bounds of a curve, and may be somewhat
    // larger.
    if (auto* path = qgraphicsitem_cast<const QGraphicsPathItem*>(item)) return path->path().controlPointRect();
    if (auto* polygon = qgraphicsitem_cast<const QGraphicsPolygonItem*>(item)) return polygon->polygon().boundingRect();
    return item->boundingRect();
}

void include(std::optional<Range>& into, double a, double b) {
    // One NaN or infinite edge drops the pair, so a single bad item cannot spoil the union of the
    // others.
    if (!std::isfinite(a) || !std::isfinite(b)) return;
    if (a > b) std::swap(a, b);
    if (!into)
        into = Range{a, b};
    else
        into = Range{std::min(into->min, a), std::max(into->max, b)};
}

}  // namespace

ViewBox::ViewBox(QGraphicsItem* parent)
    : GraphicsWidget(parent), _padding(DEFAULT_PADDING), _child_group(new ViewBoxChildGroup(this)) {
    // Items keep their full data extent, so those reaching past the visible range must be cut off
    // at the box's edge.
    setFlag(ItemClipsChildrenToShape);
    setAcceptHoverEvents(false);
    _update_transform();
}

ViewBox::~ViewBox() {
    // Set before anything is torn down: item changes set off by deleting the group must not queue
    // a fit or move the range.
    _dying = true;
    // The data group goes first, while the box can still answer its items.
    delete _child_group;
    _child_group = nullptr;
    for (const auto& link : std::as_const(_x_links))
        if (link) {
            // Links are recorded on both sides, so this box has to take itself out of each
            // partner's list and clear the partner's _x_link if it points here.
            link->_x_links.removeAll(this);
            if (link->_x_link == this) link->_x_link = nullptr;
        }
}

void ViewBox::setMouseEnabled(bool x, bool y) {
    _mouse_x = x;
    _mouse_y = y;
}

void ViewBox::setAutoVisible(bool x, bool y) {
    _auto_visible_x = x;
    _auto_visible_y = y;
}

void ViewBox::setDefaultPadding(double padding) { _padding = padding; }

void ViewBox::setLimits(const Limits& limits) {
    // Only the edges given are replaced; an empty field keeps the earlier limit. The current range
    // is then brought inside the new limits at once.
    if (limits.xMin) _limits.xMin = limits.xMin;
    if (limits.xMax) _limits.xMax = limits.xMax;
    if (limits.yMin) _limits.yMin = limits.yMin;
    if (limits.yMax) _limits.yMax = limits.yMax;
    _set_range_internal(limited(_range.x, _limits.xMin, _limits.xMax), limited(_range.y, _limits.yMin, _limits.yMax),
                        nullptr);
}

std::optional<Range> ViewBox::_prepare(Range r, double padding, int axis) const {
    // An empty result means "leave this axis alone" to the callers.
    if (!finite_range(r)) return std::nullopt;
    // Limits come after padding, so the margin cannot push the view past them. With a padding of
    // 0.02, 0 to 100 becomes -2 to 102, and a lower limit of 0 alone then shifts it to 0 to 104.
    r = padded(with_span(sorted(r)), padding);
    if (axis == 0) return limited(r, _limits.xMin, _limits.xMax);
    return limited(r, _limits.yMin, _limits.yMax);
}

void ViewBox::setRange(std::optional<Range> x, std::optional<Range> y, std::optional<double> padding,
                       bool disableAutoRange) {
    const double p = padding.value_or(_padding);
    std::optional<Range> nx, ny;
    if (x) {
        nx = _prepare(*x, p, 0);
        // Automatic range is given up only for a usable range; a NaN request leaves both the view
        // and the automatic mode as they were.
        if (nx && disableAutoRange) _auto_x = false;
    }
    if (y) {
        ny = _prepare(*y, p, 1);
        if (ny && disableAutoRange) _auto_y = false;
    }
    _set_range_internal(nx, ny, nullptr);
}

void ViewBox::setXRange(double min, double max, std::optional<double> padding) {
    setRange(Range{min, max}, std::nullopt, padding);
}

void ViewBox::setYRange(double min, double max, std::optional<double> padding) {
    setRange(std::nullopt, Range{min, max}, padding);
}

ViewRange ViewBox::viewRange() {
    updateViewRange();
    return _range;
}

// Only switches axes on: false leaves an axis as it is, and disableAutoRange switches both off.
// The fit runs before this returns.
void ViewBox::enableAutoRange(bool x, bool y) {
    _auto_x = _auto_x || x;
    _auto_y = _auto_y || y;
    if (x || y) {
        _bounds_dirty = true;
        _flush_auto_range();
    }
}

void ViewBox::disableAutoRange() {
    _auto_x = false;
    _auto_y = false;
}

void ViewBox::updateViewRange() {
    if (_bounds_dirty && (_auto_x || _auto_y)) _flush_auto_range();
}

void ViewBox::_invalidate_bounds() {
    _bounds_dirty = true;
    // While a fit is queued, further changes only keep the dirty mark, so adding a hundred items
    // in a row costs one fit. Waiting for the event loop also lets a newly parented item finish
    // its construction before it is asked for bounds.
    if (_dying || _flush_posted || !(_auto_x || _auto_y)) return;
    _flush_posted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _flush_posted = false;
            // Does nothing if a reader such as viewRange() has already run the fit in the
            // meantime.
            updateViewRange();
        },
        Qt::QueuedConnection);
}

void ViewBox::itemBoundsChanged(QGraphicsItem* item) {
    // Only direct children of the data group take part in the fit, so a change deeper down is not
    // followed here.
    if (!item || item->parentItem() != _child_group) return;
    if (item->data(detail::IGNORE_BOUNDS_KEY).toBool()) return;
    _invalidate_bounds();
}

std::pair<std::optional<Range>, std::optional<Range>> ViewBox::_children_bounds() const {
    std::optional<Range> bx, by;
    const auto children = _child_group->childItems();
    for (QGraphicsItem* child : children) {
        if (!child->isVisible() || child->data(detail::IGNORE_BOUNDS_KEY).toBool()) continue;
        // Asked before the flag tests below, so a layer item reports its data bounds whatever its
        // flags. The axes are mapped separately because an item may have bounds on just one of
        // them.
        if (LayerItem* layer = detail::layerItem(child)) {
            const DataBounds b = layer->dataBounds();
            if (b.x) {
                const QPointF a = child->mapToParent(b.x->min, 0), c = child->mapToParent(b.x->max, 0);
                include(bx, a.x(), c.x());
            }
            if (b.y) {
                const QPointF a = child->mapToParent(0, b.y->min), c = child->mapToParent(0, b.y->max);
                include(by, a.y(), c.y());
            }
            continue;
        }
        // The size of an item that ignores transformations is in pixels and says nothing about its
        // data extent.
        if (child->flags() & (QGraphicsItem::ItemHasNoContents | QGraphicsItem::ItemIgnoresTransformations)) continue;
        if (child->isWidget()) continue;  // proxies and other widgets take no part
        const QRectF r = child->mapRectToParent(plain_geometry(child));
        // Null means both width and height are zero; a vertical or horizontal line still counts.
        if (r.isNull()) continue;
        include(bx, r.left(), r.right());
        include(by, r.top(), r.bottom());
    }
    return {bx, by};
}

void ViewBox::_flush_auto_range() {
    if (_dying) return;
    // Cleared before the fit, so a change reported while the bounds are collected marks them dirty
    // again.
    _bounds_dirty = false;
    if (!_auto_x && !_auto_y) return;
    ++counters().boundsComputations;
    const auto [bx, by] = _children_bounds();
    std::optional<Range> nx, ny;
    // With no bounds on an axis, as in an empty box, nx stays empty and the view keeps its range.
    if (_auto_x && bx) nx = _prepare(*bx, _padding, 0);
    if (_auto_y && by) ny = _prepare(*by, _padding, 1);
    _set_range_internal(nx, ny, nullptr);
}

void ViewBox::_set_range_internal(std::optional<Range> x, std::optional<Range> y, ViewBox* link_source) {
    if (_dying) return;
    ViewRange next = _range;
    if (x) next.x = *x;
    if (y) next.y = *y;
    const bool x_changed = next.x != _range.x, y_changed = next.y != _range.y;
    // Besides saving work, this ends the passing of a range around a ring of linked boxes: a box
    // that already has it stops.
    if (!x_changed && !y_changed) return;
    _range = next;
    _update_transform();
    update();
    if (x_changed)
        for (const QPointer<ViewBox>& link : QList<QPointer<ViewBox>>(_x_links))
            if (link && link != link_source) link->_set_range_internal(next.x, std::nullopt, this);
    if (x_changed) emit sigXRangeChanged(this, next.x);
    if (y_changed) emit sigYRangeChanged(this, next.y);
    emit sigRangeChanged(this, next);
}

void ViewBox::_update_transform() {
    const QSizeF s = size();
    // A box not laid out yet has no size; one pixel keeps the scale above zero and the transform
    // invertible.
    const double w = s.width() > 0 ? s.width() : 1, h = s.height() > 0 ? s.height() : 1;
    const double sx = w / _range.x.span(), sy = h / _range.y.span();
    // Pixel y grows downwards, so y is flipped: x maps to (x - min) * sx and y to (max - y) * sy.
    // With y from 0 to 10 in 200 pixels, sy is 20, 10 lands at 0 and 0 at 200.
    const QTransform t(sx, 0, 0, -sy, -_range.x.min * sx, _range.y.max * sy);
    if (_child_group->transform() == t) return;
    _child_group->setTransform(t);
    // Must follow setTransform, as the items work out their pixel-dependent state from the new
    // transform.
    detail::notifyViewTransformChanged(_child_group);
}

QGraphicsItem* ViewBox::childGroup() const { return _child_group; }

void ViewBox::addItem(QGraphicsItem* item, bool ignoreBounds) {
    if (!item) return;
    // Set before the item is parented, because the group reads the flag as soon as the child is
    // added.
    item->setData(detail::IGNORE_BOUNDS_KEY, ignoreBounds);
    // Widgets shown in a data group keep their pixel size at their data position.
    if (item->isWidget() && !detail::layerItem(item) && qobject_cast<QGraphicsProxyWidget*>(
                                                             static_cast<QGraphicsWidget*>(item)))
        item->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    item->setParentItem(_child_group);
}

void ViewBox::removeItem(QGraphicsItem* item) {
    if (!item || item->parentItem() != _child_group) return;
    // Unparenting comes first, so the group notices the removal; the item is then a top-level one
    // and has to leave the scene too. The caller owns it afterwards.
    item->setParentItem(nullptr);
    if (item->scene()) item->scene()->removeItem(item);
}

QPointF ViewBox::mapSceneToView(QPointF scenePos) {
    // A pending fit would move the transform, so it is applied before mapping.
    updateViewRange();
    return _child_group->mapFromScene(scenePos);
}

QPointF ViewBox::mapViewToScene(QPointF viewPos) {
    updateViewRange();
    return _child_group->mapToScene(viewPos);
}

QRectF ViewBox::mapSceneToView(const QRectF& sceneRect) {
    updateViewRange();
    return _child_group->mapRectFromScene(sceneRect);
}

QRectF ViewBox::mapViewToScene(const QRectF& viewRect) {
    updateViewRange();
    return _child_group->mapRectToScene(viewRect);
}

QPointF ViewBox::pixelSize() const {
    const QSizeF s = size();
    // Uses the same one-pixel fallback as _update_transform, so the two agree on an empty box.
    const double w = s.width() > 0 ? s.width() : 1, h = s.height() > 0 ? s.height() : 1;
    return {_range.x.span() / w, _range.y.span() / h};
}

void ViewBox::setXLink(ViewBox* other) {
    if (other == this || other == _x_link) return;
    if (_x_link) {
        // The old link is undone on both sides before the new one is entered.
        _x_link->_x_links.removeAll(this);
        _x_links.removeAll(_x_link);
    }
    _x_link = other;
    if (!other) return;
    _x_links.append(other);
    other->_x_links.append(this);
    // Automatic range on x would compete with the range taken from the partner.
    _auto_x = false;
    _set_range_internal(other->currentRange().x, std::nullopt, other);
}

void ViewBox::mouseDragEvent(MouseDragEvent* ev) { mouseDragEvent(ev, std::nullopt); }

void ViewBox::mouseDragEvent(MouseDragEvent* ev, std::optional<int> axis) {
    // With an axis given, the drag acts on that one only: 0 is x, 1 is y.
    const bool x = _mouse_x && (!axis || *axis == 0);
    const bool y = _mouse_y && (!axis || *axis == 1);
    if (!x && !y) {
        ev->ignore();
        return;
    }
    const QPointF delta = ev->scenePos() - ev->lastScenePos();
    switch (ev->button()) {
    case Qt::LeftButton:
    case Qt::MiddleButton:
        _translate_by_pixels(delta.x(), delta.y(), x, y);
        ev->accept();
        break;
    case Qt::RightButton: {
        // The press position keeps its data point while zooming about it, so mapping it anew at
        // each step gives the same centre.
        const QPointF center = mapSceneToView(ev->buttonDownScenePos());
        // Exponential factors multiply over the steps of a drag, so equal moves back and forth
        // cancel out unless a limit cuts in.
        _scale_about(std::exp(-RIGHT_DRAG_ZOOM_PER_PX * delta.x()), std::exp(RIGHT_DRAG_ZOOM_PER_PX * delta.y()),
                     center, x, y);
        ev->accept();
        break;
    }
    default:
        ev->ignore();
    }
}

void ViewBox::_translate_by_pixels(double dx, double dy, bool x, bool y) {
    const QPointF px = pixelSize();
    std::optional<Range> nx, ny;
    if (x && dx != 0) {
        // The data follows the pointer, so the range moves the other way: 50 pixels to the right
        // at 0.1 per pixel shifts x by -5. On y the flip already turns the sign.
        const double shift = -dx * px.x();
        nx = limited({_range.x.min + shift, _range.x.max + shift}, _limits.xMin, _limits.xMax);
        _auto_x = false;
    }
    if (y && dy != 0) {
        const double shift = dy * px.y();
        ny = limited({_range.y.min + shift, _range.y.max + shift}, _limits.yMin, _limits.yMax);
        _auto_y = false;
    }
    _set_range_internal(nx, ny, nullptr);
}

void ViewBox::_scale_about(double fx, double fy, QPointF center, bool x, bool y) {
    std::optional<Range> nx, ny;
    if (x && fx != 1 && std::isfinite(fx)) {
        // Each edge's distance from the centre is scaled, so the centre stays on its pixel. For 0
        // to 10 about 2 with factor 0.5 the result is 1 to 6, and 2 is still a fifth of the way
        // in.
        const Range r{center.x() + (_range.x.min - center.x()) * fx, center.x() + (_range.x.max - center.x()) * fx};
        // Zooming in very far can round both edges to one value; with_span keeps the range
        // invertible.
        nx = limited(with_span(r), _limits.xMin, _limits.xMax);
        _auto_x = false;
    }
    if (y && fy != 1 && std::isfinite(fy)) {
        const Range r{center.y() + (_range.y.min - center.y()) * fy, center.y() + (_range.y.max - center.y()) * fy};
        ny = limited(with_span(r), _limits.yMin, _limits.yMax);
        _auto_y = false;
    }
    _set_range_internal(nx, ny, nullptr);
}

// An ignored press goes on to the items beneath and does not make the box the mouse grabber;
// panning and zooming come in through mouseDragEvent.
void ViewBox::mousePressEvent(QGraphicsSceneMouseEvent* ev) { ev->ignore(); }

void ViewBox::mouseMoveEvent(QGraphicsSceneMouseEvent* ev) { ev->ignore(); }

void ViewBox::mouseReleaseEvent(QGraphicsSceneMouseEvent* ev) { ev->ignore(); }

void ViewBox::wheelEvent(QGraphicsSceneWheelEvent* ev) {
    if ((!_mouse_x && !_mouse_y) || ev->delta() == 0) {
        ev->ignore();
        return;
    }
    // Two notches give the square of the factor for one, and turning back gives its inverse.
    const double factor = std::pow(WHEEL_ZOOM_FACTOR, ev->delta() / WHEEL_NOTCH);
    const QPointF center = mapSceneToView(ev->scenePos());
    _scale_about(factor, factor, center, _mouse_x, _mouse_y);
    ev->accept();
}

void ViewBox::resizeEvent(QGraphicsSceneResizeEvent* ev) {
    GraphicsWidget::resizeEvent(ev);
    // The data range stays and the scale changes, so a wider box stretches the same data over more
    // pixels.
    _update_transform();
    if (ev->oldSize() != ev->newSize()) emit sigResized(this);
}

}  // namespace tessaro::plot
