#pragma once
// The chart item of the arrow tools: a segment region in data coordinates, drawn as a tapered
// shaft and a triangular head sized from the arrow's length on screen, so the head keeps its
// shape whatever the scales of the two axes. The head is at the second point.

#include "drawing/drawing_object.h"
#include "platform/plot/roi.h"

#include <QBrush>
#include <QColor>
#include <QPen>

#include <optional>

namespace tessaro::drawing {

// The sizes of an arrow `length_px` long on screen, in pixels.
struct ArrowGeometry {
    double head_height = 0;       // along the arrow, 5 to 80
    double head_base = 0;         // across the head's base, 4 to 64
    double tail_start_width = 0;  // the shaft at the start point
    double tail_end_width = 0;    // the shaft where it meets the head
};

class ArrowROI : public plot::SegmentRoi {
    Q_OBJECT
public:
    ArrowROI(QPointF p1, QPointF p2, std::optional<QPen> pen = std::nullopt, std::optional<QBrush> brush = std::nullopt,
             QGraphicsItem* parent = nullptr);

    static ArrowGeometry arrow_geometry(double length_px);
    // The head and the shaft between two scene points, as one odd-even path; empty when the
    // points are less than a pixel apart.
    static QPainterPath arrow_path(QPointF p1_pix, QPointF p2_pix);

    void hoverEvent(plot::HoverEvent* ev) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // A band 5 px wide around the segment (in scene pixels), or the base's shape without two
    // handles.
    QPainterPath shape() const override;
    // Also covers the pixel-sized head, so a moved arrow leaves nothing behind.
    QRectF boundingRect() const override;

    QColor pen_color;
    // The fill of the whole arrow, read at every paint.
    QBrush brush;
    // The drawing this arrow shows; none for a preview.
    DrawingObjectPtr obj_dict;

private:
    std::optional<std::pair<QPointF, QPointF>> _scene_points() const;
};

}  // namespace tessaro::drawing
