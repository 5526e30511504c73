/*
 * Draws many small symbols at fixed pixel size on top of data coordinates. Each spot may carry its
 * own symbol, size, pen or brush, and whatever it leaves unset comes from the item's style. New
 * data passes through _data_changed, which finds the finite extent and largest size, and then
 * _update_geometry, which pads that extent by pixels for the current zoom. Painting maps positions
 * to the device itself and either stamps pixmaps from a cache shared by all scatter items or draws
 * the paths directly.
 */
#include "platform/plot/scatter_item.h"

#include "platform/plot/constants.h"

#include <QCache>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <stdexcept>

namespace tessaro::plot {

namespace {

QPainterPath polygon_path(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    path.closeSubpath();
    return path;
}

// The complete appearance of one symbol, after a spot's own settings have been merged with the
// style.
struct Look {
    QString symbol;
    double size;
    QPen pen;
    QBrush brush;
    bool antialias;
};

// What tells two cached symbols apart. A plain struct: the key is looked up for every spot
// of every paint, and formatting it as text cost more than drawing the symbol directly.
struct LookKey {
    QString symbol;
    double size;
    QRgb pen_color;
    double pen_width;
    int pen_style;
    QRgb brush_color;
    int brush_style;
    bool antialias;
    // Part of the key because the pixmap is rendered at this ratio; a screen with another ratio
    // needs its own copy.
    double dpr;
    bool operator==(const LookKey&) const = default;
};

// Covers the same fields as operator==, so equal keys hash alike, which QCache needs to find them.
size_t qHash(const LookKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.symbol, key.size, key.pen_color, key.pen_width, key.pen_style, key.brush_color,
                      key.brush_style, key.antialias, key.dpr);
}

LookKey look_key(const Look& look, double dpr) {
    // Invisible pens and brushes get a fixed colour, and such pens a fixed width, so two looks
    // that differ only in the colour of a NoPen pen share one pixmap.
    const bool no_pen = look.pen.style() == Qt::NoPen, no_brush = look.brush.style() == Qt::NoBrush;
    return {look.symbol,
            look.size,
            no_pen ? 0u : look.pen.color().rgba(),
            no_pen ? -1.0 : look.pen.widthF(),
            int(look.pen.style()),
            no_brush ? 0u : look.brush.color().rgba(),
            int(look.brush.style()),
            look.antialias,
            dpr};
}

// Side of the square pixmap that holds a symbol: even, so that its centre is a pixel corner
// exactly as in direct drawing.
int cache_side(const Look& look) {
    const double pen = look.pen.style() == Qt::NoPen ? 0 : std::max(1.0, look.pen.widthF());
    // Leaves room for the pen and a 2 px margin before rounding up to even: size 10 with a pen of
    // width 1 gives 13, then 14.
    int side = int(std::ceil(look.size + pen + 2));
    return side + (side % 2);
}

void draw_symbol(QPainter* painter, const Look& look, QPointF origin) {
    painter->setRenderHint(QPainter::Antialiasing, look.antialias);
    painter->setPen(look.pen);
    painter->setBrush(look.brush);
    painter->drawPath(ScatterItem::symbolPath(look.symbol, look.size).translated(origin));
}

const QPixmap& cached_symbol(const Look& look, double dpr) {
    static QCache<LookKey, QPixmap> cache(SYMBOL_CACHE_CAPACITY);
    const LookKey key = look_key(look, dpr);
    if (QPixmap* hit = cache.object(key)) return *hit;
    ++counters().symbolRenders;
    const int side = cache_side(look);
    // Allocated in physical pixels but painted in logical ones: a side of 14 at a ratio of 2 makes
    // a 28 by 28 pixmap whose centre is still at (7, 7).
    auto* pixmap = new QPixmap(QSize(side, side) * dpr);
    pixmap->setDevicePixelRatio(dpr);
    pixmap->fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the cache, which takes
        // ownership of it.
        QPainter p(pixmap);
        draw_symbol(&p, look, QPointF(side / 2, side / 2));
    }
    cache.insert(key, pixmap);
    return *cache.object(key);
}

// Coordinates are compared one by one because QPointF's own equality is tolerant and could hide a
// tiny move. NaN differs from itself, so data with a NaN position counts as changed every time.
bool same_spots(const QVector<Spot>& a, const QVector<Spot>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Spot &p = a[i], &q = b[i];
        if (p.pos.x() != q.pos.x() || p.pos.y() != q.pos.y() || p.size != q.size || p.symbol != q.symbol ||
            p.pen != q.pen || p.brush != q.brush)
            return false;
    }
    return true;
}

}  // namespace

// Builds the outline centred on (0, 0) for device coordinates, where y grows downwards, so "t1"
// points up and "t" points down. Names that match no case give a circle.
QPainterPath ScatterItem::symbolPath(const QString& symbol, double size) {
    const double h = size / 2;
    QPainterPath path;
    if (symbol == "t1") return polygon_path({{0, -h}, {h, h}, {-h, h}});
    if (symbol == "t") return polygon_path({{0, h}, {-h, -h}, {h, -h}});
    if (symbol == "t2") return polygon_path({{h, 0}, {-h, h}, {-h, -h}});
    if (symbol == "t3") return polygon_path({{-h, 0}, {h, -h}, {h, h}});
    if (symbol == "s") {
        path.addRect(-h, -h, size, size);
        return path;
    }
    if (symbol == "d") return polygon_path({{0, -h}, {h, 0}, {0, h}, {-h, 0}});
    if (symbol == "+" || symbol == "x") {
        // Half the thickness of an arm: at size 10 the arms are 2 wide and 10 long. The "x" is the
        // same outline turned by 45 degrees.
        const double t = size / 10;
        QPainterPath plus = polygon_path({{-t, -h}, {t, -h}, {t, -t}, {h, -t}, {h, t}, {t, t}, {t, h}, {-t, h},
                                          {-t, t}, {-h, t}, {-h, -t}, {-t, -t}});
        if (symbol == "+") return plus;
        return QTransform().rotate(45).map(plus);
    }
    path.addEllipse(QPointF(0, 0), h, h);
    return path;
}

ScatterItem::ScatterItem(const Vec& x, const Vec& y, const Style& style, QGraphicsItem* parent)
    : GraphicsObject(parent), _style(style) {
    _style.pen = cosmeticPen(_style.pen);
    setData(x, y);
}

ScatterItem::ScatterItem(const QVector<Spot>& spots, const Style& style, QGraphicsItem* parent)
    : GraphicsObject(parent), _style(style) {
    _style.pen = cosmeticPen(_style.pen);
    setData(spots);
}

void ScatterItem::setData(const Vec& x, const Vec& y) {
    // Checked before anything is stored, so a length mismatch throws and leaves the current spots
    // as they were.
    if (x.size() != y.size())
        throw std::invalid_argument("scatter data: x has " + std::to_string(x.size()) + " values, y has " +
                                    std::to_string(y.size()));
    QVector<Spot> spots(x.size());
    for (qsizetype i = 0; i < x.size(); ++i) spots[i].pos = QPointF(x[i], y[i]);
    if (same_spots(spots, _spots)) return;
    _spots = std::move(spots);
    _data_changed();
}

void ScatterItem::setData(const QVector<Spot>& spots) {
    // Works on a copy because pens are made cosmetic before the compare. The stored spots hold
    // converted pens, so comparing the raw ones could report a change on every redraw.
    QVector<Spot> given = spots;
    for (Spot& s : given)
        if (s.pen) s.pen = cosmeticPen(*s.pen);
    // Redraws hand over the same points again and again; those cost a compare only.
    if (same_spots(given, _spots)) return;
    _spots = std::move(given);
    _data_changed();
}

void ScatterItem::setBrush(const QBrush& brush) {
    _style.brush = brush;
    // Clears the spots' own brushes so the new one applies to all of them. The other style setters
    // do the same for their field.
    for (Spot& s : _spots) s.brush.reset();
    update();
}

void ScatterItem::setPen(const QPen& pen) {
    _style.pen = cosmeticPen(pen);
    for (Spot& s : _spots) s.pen.reset();
    // The style pen's width is part of the padding, so the bounds may change along with the look.
    _update_geometry();
    update();
}

void ScatterItem::setSymbol(const QString& symbol) {
    _style.symbol = symbol;
    for (Spot& s : _spots) s.symbol.reset();
    update();
}

void ScatterItem::setSize(double size) {
    _style.size = size;
    for (Spot& s : _spots) s.size.reset();
    // The largest spot size was measured from the old values, so the full pass runs again although
    // no position has moved.
    _data_changed();
}

void ScatterItem::setUseCache(bool useCache) {
    _style.useCache = useCache;
    update();
}

void ScatterItem::_data_changed() {
    // The ranges start inverted, so x0 <= x1 holds afterwards only if a finite spot was found.
    // Points (1, 5), (3, 2) and (NaN, 4) give x 1..3 and y 2..5. A single point gives a rectangle
    // of zero size but still counts as data.
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY, max_size = 0;
    for (const Spot& s : std::as_const(_spots)) {
        if (!std::isfinite(s.pos.x()) || !std::isfinite(s.pos.y())) continue;
        x0 = std::min(x0, s.pos.x());
        x1 = std::max(x1, s.pos.x());
        y0 = std::min(y0, s.pos.y());
        y1 = std::max(y1, s.pos.y());
        max_size = std::max(max_size, s.size.value_or(_style.size));
    }
    _has_points = x0 <= x1;
    _data_rect = _has_points ? QRectF(QPointF(x0, y0), QPointF(x1, y1)) : QRectF();
    _max_size = max_size;
    _update_geometry();
    notifyBoundsChanged();
    update();
}

void ScatterItem::_update_geometry() {
    QRectF bounding;
    if (_has_points) {
        const double pen = std::max(1.0, _style.pen.widthF());
        // Pixel padding, converted below with the parent's scale: size 10 and a pen of width 1
        // give 5 + 1 + 2 = 8 px, which is 0.16 units at 50 px per unit. This is why a zoom changes
        // the bounds.
        const double pad_px = _max_size / 2 + pen + 2;
        QPointF unit(1, 1);
        if (const QGraphicsItem* parent = parentItem()) {
            const QTransform t = parent->sceneTransform();
            if (t.m11() != 0 && t.m22() != 0) unit = QPointF(1 / std::abs(t.m11()), 1 / std::abs(t.m22()));
        }
        bounding = _data_rect.adjusted(-pad_px * unit.x(), -pad_px * unit.y(), pad_px * unit.x(), pad_px * unit.y());
    }
    if (bounding == _bounding) return;
    prepareGeometryChange();
    _bounding = bounding;
}

void ScatterItem::viewTransformChanged() { _update_geometry(); }

QRectF ScatterItem::boundingRect() const { return _bounding; }

QPainterPath ScatterItem::shape() const { return detail::rectShape(_bounding); }

void ScatterItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (_spots.isEmpty()) return;
    const QTransform t = painter->worldTransform();
    const double dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QRect device_rect =
        painter->device() ? QRect(0, 0, int(painter->device()->width()), int(painter->device()->height())) : QRect();
    // From here on drawing is in device coordinates, so zooming moves the symbols without
    // stretching them. The transform was saved in t beforehand to map the positions.
    painter->setWorldMatrixEnabled(false);
    // Points without looks of their own share one resolved look (and one cached symbol).
    const Look common{_style.symbol, _style.size, _style.pen, _style.brush, _style.antialias};
    const QPixmap* common_symbol = _style.useCache ? &cached_symbol(common, dpr) : nullptr;
    const int common_half = cache_side(common) / 2;
    for (const Spot& s : std::as_const(_spots)) {
        if (!std::isfinite(s.pos.x()) || !std::isfinite(s.pos.y())) continue;
        const bool own = s.symbol || s.size || s.pen || s.brush;
        const QPointF d = t.map(s.pos);
        // Whole-pixel centres together with the even pixmap side put the stamp on the pixel grid,
        // so it is not blurred by resampling.
        const QPointF origin(std::round(d.x()), std::round(d.y()));
        const double reach = (own ? s.size.value_or(_style.size) : _style.size) + 4;
        // Skips spots well outside the device: with size 10, those more than 14 px beyond an edge.
        // Without a device the rectangle is null and nothing is skipped.
        if (!device_rect.isNull() && (origin.x() < device_rect.left() - reach || origin.x() > device_rect.right() + reach ||
                                      origin.y() < device_rect.top() - reach || origin.y() > device_rect.bottom() + reach))
            continue;
        if (!own && common_symbol) {
            painter->drawPixmap(QPointF(origin.x() - common_half, origin.y() - common_half), *common_symbol);
            continue;
        }
        const Look look = own ? Look{s.symbol.value_or(_style.symbol), s.size.value_or(_style.size),
                                     s.pen.value_or(_style.pen), s.brush.value_or(_style.brush), _style.antialias}
                              : common;
        if (_style.useCache) {
            const int half = cache_side(look) / 2;
            painter->drawPixmap(QPointF(origin.x() - half, origin.y() - half), cached_symbol(look, dpr));
        } else {
            draw_symbol(painter, look, origin);
        }
    }
}

// Reports the bare data extent without the pixel padding, so the result does not depend on zoom or
// symbol size. Without a finite point it is a default DataBounds.
DataBounds ScatterItem::dataBounds() const {
    if (!_has_points) return {};
    return {Range{_data_rect.left(), _data_rect.right()}, Range{_data_rect.top(), _data_rect.bottom()}};
}

}  // namespace tessaro::plot
