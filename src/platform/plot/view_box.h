#pragma once
// The data area of a plot: a transparent, clipping box whose data group maps data coordinates
// (x right, y up) onto the box's pixels. It holds the visible range, pads, limits and fits it
// to its items, pans and zooms with the mouse and follows a linked box along x.

#include "platform/plot/graphics_object.h"

#include <QPointer>

#include <optional>
#include <utility>

class QGraphicsSceneMouseEvent;
class QGraphicsSceneWheelEvent;

namespace tessaro::plot {

class ViewBox : public GraphicsWidget {
    Q_OBJECT
public:
    struct Limits {
        std::optional<double> xMin{}, xMax{}, yMin{}, yMax{};
    };

    explicit ViewBox(QGraphicsItem* parent = nullptr);
    ~ViewBox() override;

    void setMouseEnabled(bool x, bool y);
    std::pair<bool, bool> mouseEnabled() const { return {_mouse_x, _mouse_y}; }
    // Only the off state matters: automatic fits use all items along the other axis.
    void setAutoVisible(bool x, bool y);
    void setDefaultPadding(double padding);
    double defaultPadding() const { return _padding; }
    // Merges: a limit left empty keeps its current value. The current range is brought within.
    void setLimits(const Limits& limits);
    const Limits& limits() const { return _limits; }

    // An axis left empty keeps its range. Padding omitted: the default padding.
    void setRange(std::optional<Range> x, std::optional<Range> y, std::optional<double> padding = {},
                  bool disableAutoRange = true);
    void setXRange(double min, double max, std::optional<double> padding = {});
    void setYRange(double min, double max, std::optional<double> padding = {});
    // The visible range, after any pending automatic fit.
    ViewRange viewRange();
    // The visible range as it stands, without flushing a pending fit (for painting code).
    const ViewRange& currentRange() const { return _range; }
    // The same as a rectangle of the data group.
    QRectF viewRect() const { return QRectF(QPointF(_range.x.min, _range.y.min), QPointF(_range.x.max, _range.y.max)); }
    void enableAutoRange(bool x = true, bool y = true);
    void disableAutoRange();
    std::pair<bool, bool> autoRangeEnabled() const { return {_auto_x, _auto_y}; }
    // Runs a pending automatic fit now.
    void updateViewRange();

    // Items go into the data group; with ignoreBounds they take no part in the automatic range.
    void addItem(QGraphicsItem* item, bool ignoreBounds = false);
    // Takes an item of the data group out of it and out of the scene (the caller owns it then).
    void removeItem(QGraphicsItem* item);
    QGraphicsItem* childGroup() const;

    QPointF mapSceneToView(QPointF scenePos);
    QPointF mapViewToScene(QPointF viewPos);
    QRectF mapSceneToView(const QRectF& sceneRect);
    QRectF mapViewToScene(const QRectF& viewRect);
    // Data units per pixel along x and y (positive), without flushing.
    QPointF pixelSize() const;

    // Follows `other` along x (and `other` follows this box); nullptr unlinks.
    void setXLink(ViewBox* other);
    ViewBox* xLink() const { return _x_link; }

    // There is no context menu; the switch is kept for callers.
    void setMenuEnabled(bool enabled) { _menu_enabled = enabled; }
    bool menuEnabled() const { return _menu_enabled; }

    // Called by items of the data group when their data bounds changed.
    void itemBoundsChanged(QGraphicsItem* item);
    // True while the destructor runs: its items no longer take it for their box.
    bool isBeingDestroyed() const { return _dying; }

    void mouseDragEvent(MouseDragEvent* ev) override;
    // Base: left or middle drag pans, right drag zooms; `axis` (0 x, 1 y) limits it to one axis.
    virtual void mouseDragEvent(MouseDragEvent* ev, std::optional<int> axis);

signals:
    void sigRangeChanged(tessaro::plot::ViewBox* box, tessaro::plot::ViewRange range);
    void sigXRangeChanged(tessaro::plot::ViewBox* box, tessaro::plot::Range range);
    void sigYRangeChanged(tessaro::plot::ViewBox* box, tessaro::plot::Range range);
    void sigResized(tessaro::plot::ViewBox* box);

protected:
    // Base handlers leave raw presses to the scene's gesture synthesis.
    void mousePressEvent(QGraphicsSceneMouseEvent* ev) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* ev) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* ev) override;
    // Base: a notch zooms the mouse-enabled axes by 0.85 (or 1/0.85) about the pointer.
    void wheelEvent(QGraphicsSceneWheelEvent* ev) override;
    void resizeEvent(QGraphicsSceneResizeEvent* ev) override;

private:
    friend class ViewBoxChildGroup;

    void _invalidate_bounds();
    void _flush_auto_range();
    std::pair<std::optional<Range>, std::optional<Range>> _children_bounds() const;
    std::optional<Range> _prepare(Range r, double padding, int axis) const;
    void _set_range_internal(std::optional<Range> x, std::optional<Range> y, ViewBox* link_source);
    void _update_transform();
    void _translate_by_pixels(double dx, double dy, bool x, bool y);
    void _scale_about(double fx, double fy, QPointF center, bool x, bool y);

    ViewRange _range;
    bool _auto_x = true, _auto_y = true;
    bool _auto_visible_x = false, _auto_visible_y = false;
    bool _mouse_x = true, _mouse_y = true;
    bool _menu_enabled = true;
    double _padding;
    Limits _limits;
    bool _bounds_dirty = false;
    bool _flush_posted = false;
    bool _dying = false;
    QGraphicsItem* _child_group;
    QPointer<ViewBox> _x_link;
    QList<QPointer<ViewBox>> _x_links;
};

namespace detail {
// Item data key marking an item of a data group whose bounds the automatic range ignores.
inline constexpr int IGNORE_BOUNDS_KEY = 0x7e55;
}  // namespace detail

}  // namespace tessaro::plot

Q_DECLARE_METATYPE(tessaro::plot::Range)
Q_DECLARE_METATYPE(tessaro::plot::ViewRange)
