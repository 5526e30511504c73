#pragma once
// Symbols at data points, each of a fixed pixel size whatever the zoom. Symbols: "o" circle,
// "t1" triangle tip up, "t" tip down, "t2" tip right, "t3" tip left, "s" square, "d" diamond,
// "+" plus, "x" cross (unknown codes draw a circle). With the cache on, each look (symbol,
// size, pen, brush) is rendered once and blitted; both ways put symbols on whole pixels.

#include "platform/plot/graphics_object.h"

#include <optional>

namespace tessaro::plot {

// One point; fields left empty take the item's style.
struct Spot {
    QPointF pos{};
    std::optional<double> size{};
    std::optional<QString> symbol{};
    std::optional<QPen> pen{};
    std::optional<QBrush> brush{};
};

// The look of a scatter item's points.
struct ScatterStyle {
    QString symbol = "o";
    double size = 7;
    QPen pen;
    QBrush brush;
    bool antialias = true;
    bool useCache = true;
};

class ScatterItem : public GraphicsObject {
    Q_OBJECT
public:
    using Style = ScatterStyle;

    explicit ScatterItem(const Vec& x = {}, const Vec& y = {}, const Style& style = {}, QGraphicsItem* parent = nullptr);
    explicit ScatterItem(const QVector<Spot>& spots, const Style& style = {}, QGraphicsItem* parent = nullptr);

    // Unequal lengths throw std::invalid_argument. The style is kept. The same points as
    // before change nothing.
    void setData(const Vec& x, const Vec& y);
    void setData(const QVector<Spot>& spots);
    QVector<Spot> points() const { return _spots; }

    // Each setter restyles every point (per-point values of that field are dropped).
    void setBrush(const QBrush& brush);
    void setPen(const QPen& pen);
    void setSymbol(const QString& symbol);
    void setSize(double size);
    const Style& style() const { return _style; }
    void setUseCache(bool useCache);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    DataBounds dataBounds() const override;
    void viewTransformChanged() override;

    // The outline of a symbol of `size` pixels centred on (0, 0), y down.
    static QPainterPath symbolPath(const QString& symbol, double size);

private:
    void _data_changed();
    void _update_geometry();

    QVector<Spot> _spots;
    Style _style;
    QRectF _data_rect;
    QRectF _bounding;
    double _max_size = 0;
    bool _has_points = false;
};

}  // namespace tessaro::plot
