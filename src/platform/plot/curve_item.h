#pragma once
// A line through (x, y) points in data coordinates. In Finite mode every non-finite x or y
// ends a segment (wicks are 3 points per candle, the NaN break included). The path lives in a
// child path item and is rebuilt once per data or connect change, never per paint.

#include "platform/plot/graphics_object.h"

#include <QGraphicsPathItem>

#include <optional>
#include <utility>

namespace tessaro::plot {

namespace detail {
class CurvePath;
}

class CurveItem : public GraphicsObject {
    Q_OBJECT
public:
    enum class Connect { Finite, All };

    // Pen omitted: the foreground colour, 1 px.
    explicit CurveItem(const Vec& x = {}, const Vec& y = {}, std::optional<QPen> pen = {}, bool antialias = false,
                       QGraphicsItem* parent = nullptr);

    // Unequal lengths throw std::invalid_argument and keep the old data. The same values as
    // before change nothing (no rebuild, no signal).
    void setData(const Vec& x, const Vec& y);
    std::pair<Vec, Vec> getData() const { return {_x, _y}; }
    void setPen(const QPen& pen);
    QPen pen() const;
    bool hasPen() const;
    void setConnect(Connect connect);
    void setAntialias(bool antialias);
    bool antialias() const { return _antialias; }

    // The child holding the path, in this item's coordinates.
    QGraphicsPathItem* curve() const;

    DataBounds dataBounds() const override;

signals:
    void sigDataChanged(tessaro::plot::CurveItem* curve);

private:
    void _rebuild();

    Vec _x, _y;
    Connect _connect = Connect::Finite;
    bool _built = false;
    bool _antialias;
    detail::CurvePath* _path;
    mutable std::optional<DataBounds> _bounds;
};

}  // namespace tessaro::plot
