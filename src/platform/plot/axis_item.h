#pragma once
// An axis strip beside a view box: ticks and their texts for the linked box's range along the
// strip, an optional title, and grid lines across the box. The tick layout is computed once per
// range, size, pen or label change and kept for every later paint.

#include "platform/plot/graphics_object.h"

#include <QHash>
#include <QPointer>
#include <QStaticText>

namespace tessaro::plot {

class ViewBox;

// One level of ticks: their distance and their values.
struct TickLevel {
    double spacing = 0;
    Vec values;
};

namespace detail {
class AxisGridItem;
}

class AxisItem : public GraphicsWidget {
    Q_OBJECT
public:
    // "left", "right", "top" or "bottom".
    explicit AxisItem(const QString& orientation, QGraphicsItem* parent = nullptr);
    ~AxisItem() override;

    const QString& orientation() const { return _orientation; }
    bool isVertical() const { return _vertical; }

    void linkToView(ViewBox* view);
    ViewBox* linkedView() const { return _view; }

    // The values to mark for the visible range [minVal, maxVal] on an axis of `size` pixels.
    // Default: one level of 1/2/5 x 10^n steps at least about 80 px apart.
    virtual QList<TickLevel> tickValues(double minVal, double maxVal, double size);
    // One text per value. Default: fixed-point with as many decimals as the spacing needs.
    virtual QStringList tickStrings(const Vec& values, double scale, double spacing);

    // Drops the cached tick layout and repaints.
    void invalidatePicture();
    void setPen(const QPen& pen);
    QPen pen() const { return _pen; }
    void setTextPen(const QPen& pen);
    QPen textPen() const { return _text_pen; }
    // Alpha 1..255 draws grid lines across the linked view box; 0 draws none.
    void setGrid(int alpha);
    int grid() const { return _grid_alpha; }
    // Distance between a tick's end and its text.
    void setTickTextOffset(int px);
    void setLabel(const QString& text, const QString& units = {});
    QString labelText() const;
    // Width of a vertical strip / height of a horizontal strip.
    void setWidth(qreal px);
    void setHeight(qreal px);
    qreal stripSize() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Base: hands the drag to the linked view box along this axis only.
    void mouseDragEvent(MouseDragEvent* ev) override;

signals:
    void stripSizeChanged();

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* ev) override;
    void changeEvent(QEvent* ev) override;

private:
    friend class detail::AxisGridItem;
    struct TickText {
        QPointF pos;
        QStaticText text;
    };

    void _layout_dirty();
    void _ensure_layout();
    double _length() const;
    Range _range() const;

    QString _orientation;
    bool _vertical;
    QPointer<ViewBox> _view;
    QPointer<detail::AxisGridItem> _grid;
    QList<QMetaObject::Connection> _view_connections;
    QPen _pen, _text_pen;
    int _grid_alpha = 0;
    int _text_offset;
    QString _label, _units;
    std::optional<qreal> _strip;
    bool _dirty = true;
    QVector<QLineF> _lines;
    // Grid lines across the linked view box, in its pixels.
    QVector<QLineF> _grid_lines;
    QVector<TickText> _texts;
    // The tick texts of the last layout, prepared for the axis font.
    QHash<QString, QStaticText> _prepared;
    QStaticText _title;
};

}  // namespace tessaro::plot
