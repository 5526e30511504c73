#pragma once
// Bars in data coordinates. Vertical: [x - w/2, x + w/2] x [y0, y0 + height]; horizontal:
// [x0, x1] x [y - height/2, y + height/2]. Arrays of length 1 apply to every bar. The
// rectangles are built once per setOpts and mapped to device pixels once per view change,
// then painted in batches of equal brush and pen.

#include "platform/plot/graphics_object.h"

#include <optional>
#include <variant>

namespace tessaro::plot {

class BarItem : public GraphicsObject {
    Q_OBJECT
public:
    struct Opts {
        std::optional<Vec> x{}, y0{}, height{}, x0{}, x1{}, y{};
        std::optional<std::variant<double, Vec>> width{};
        std::optional<QBrush> brush{};
        std::optional<QPen> pen{};
        std::optional<QVector<QBrush>> brushes{};
        std::optional<QVector<QPen>> pens{};
    };

    explicit BarItem(const Opts& opts, QGraphicsItem* parent = nullptr);

    // Changes only the fields given. Arrays of mismatched lengths throw std::invalid_argument
    // and keep the old options. Options equal to the current ones change nothing.
    void setOpts(const Opts& opts);
    const Opts& opts() const { return _opts; }
    // The bars in data coordinates, normalised (for inspection).
    const QVector<QRectF>& rects() const { return _rects; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    DataBounds dataBounds() const override;

private:
    struct Batch {
        QBrush brush;
        QPen pen;
        QVector<int> bars;
        QVector<QRectF> device;
    };
    void _build(const Opts& opts);

    Opts _opts;
    QVector<QRectF> _rects;
    QVector<Batch> _batches;
    QRectF _bounds;
    QTransform _device_transform;
    bool _device_valid = false;
    bool _built = false;
};

}  // namespace tessaro::plot
