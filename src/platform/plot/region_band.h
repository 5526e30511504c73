#pragma once
// A band between two values: vertical (the default) fills the full visible height between two
// x values, horizontal the full visible width between two y values. Its edges are infinite
// lines; a movable band follows drags of its edges and of its body.

#include "platform/plot/infinite_line.h"

#include <array>

namespace tessaro::plot {

class RegionBand : public GraphicsObject {
    Q_OBJECT
public:
    explicit RegionBand(Range region, Qt::Orientation orientation = Qt::Vertical, const QBrush& brush = {},
                        bool movable = false, QGraphicsItem* parent = nullptr);

    void setRegion(Range region);
    // Sorted: min <= max.
    Range getRegion() const;
    void setBrush(const QBrush& brush);
    QBrush brush() const { return _brush; }
    void setMovable(bool movable);
    bool movable() const { return _movable; }
    std::array<InfiniteLine*, 2> lines() const { return _lines; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void mouseDragEvent(MouseDragEvent* ev) override;
    void viewTransformChanged() override;

signals:
    void sigRegionChanged(tessaro::plot::RegionBand* band);

private:
    void _update_geometry();
    void _lines_moved();

    Qt::Orientation _orientation;
    QBrush _brush;
    bool _movable;
    std::array<InfiniteLine*, 2> _lines;
    Range _drag_start;
    bool _dragging = false;
    QRectF _rect;
    bool _setting = false;
};

}  // namespace tessaro::plot
