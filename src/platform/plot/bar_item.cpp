/*
 * Turns arrays of bar options into rectangles grouped by brush and pen, and paints them in device
 * pixels. setOpts merges the given fields into a copy of the current options and passes it to
 * _build, which checks all lengths before it replaces any state, so a throw leaves the item as it
 * was. paint maps the rectangles again only after a rebuild or when the painter's transform
 * differs from the last one; other repaints reuse the mapped ones.
 */
#include "platform/plot/bar_item.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>

namespace tessaro::plot {

namespace {

constexpr double DEFAULT_BAR_WIDTH = 0.8;

// Value i of an array that has either one value for every bar or one value for all.
class PerBar {
public:
    // Keeps a pointer to the given array, which must therefore outlive this object. A missing
    // array stands for the fallback at each index.
    PerBar(const std::optional<Vec>& values, double fallback, qsizetype n, const char* name) : _fallback(fallback) {
        if (!values) return;
        if (values->size() != 1 && values->size() != n)
            throw std::invalid_argument(std::string("bar data: ") + name + " has " + std::to_string(values->size()) +
                                        " values for " + std::to_string(n) + " bars");
        _values = &*values;
    }
    double operator[](qsizetype i) const {
        if (!_values) return _fallback;
        return _values->size() == 1 ? (*_values)[0] : (*_values)[i];
    }

private:
    const Vec* _values = nullptr;
    double _fallback;
};

// An absent field leaves the earlier value in place, so setOpts can replace a field but not clear
// it. An item that was once given x can therefore not become horizontal later.
template <class T>
void take(std::optional<T>& into, const std::optional<T>& from) {
    if (from) into = from;
}

bool same(const std::optional<Vec>& a, const std::optional<Vec>& b) {
    return a.has_value() == b.has_value() && (!a || sameValues(*a, *b));
}

bool same(const std::optional<std::variant<double, Vec>>& a, const std::optional<std::variant<double, Vec>>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    // A single width of 0.8 and an array holding just 0.8 count as different, which costs a
    // rebuild but gives the same bars.
    if (a->index() != b->index()) return false;
    if (const double* w = std::get_if<double>(&*a)) return *w == std::get<double>(*b);
    return sameValues(std::get<Vec>(*a), std::get<Vec>(*b));
}

bool same(const BarItem::Opts& a, const BarItem::Opts& b) {
    return same(a.x, b.x) && same(a.y0, b.y0) && same(a.height, b.height) && same(a.x0, b.x0) && same(a.x1, b.x1) &&
           same(a.y, b.y) && same(a.width, b.width) && a.brush == b.brush && a.pen == b.pen &&
           a.brushes == b.brushes && a.pens == b.pens;
}

// True only if neither fill nor outline would show; such bars are left out of the batches but keep
// their rectangles.
bool invisible(const QBrush& brush, const QPen& pen) {
    const bool no_fill = brush.style() == Qt::NoBrush || brush.color().alpha() == 0;
    const bool no_line = pen.style() == Qt::NoPen || pen.color().alpha() == 0;
    return no_fill && no_line;
}

}  // namespace

BarItem::BarItem(const Opts& opts, QGraphicsItem* parent) : GraphicsObject(parent) {
    // The exact exposed area lets a partial repaint (a crosshair moving) skip the other bars.
    setFlag(ItemUsesExtendedStyleOption);
    setOpts(opts);
}

void BarItem::setOpts(const Opts& opts) {
    Opts merged = _opts;
    take(merged.x, opts.x);
    take(merged.y0, opts.y0);
    take(merged.height, opts.height);
    take(merged.x0, opts.x0);
    take(merged.x1, opts.x1);
    take(merged.y, opts.y);
    take(merged.width, opts.width);
    take(merged.brush, opts.brush);
    take(merged.pen, opts.pen);
    take(merged.brushes, opts.brushes);
    take(merged.pens, opts.pens);
    // Redraws hand over whole arrays several times a second; unchanged ones cost a compare only.
    if (_built && same(merged, _opts)) return;
    _build(merged);  // throws before anything is changed
    _built = true;
    _opts = std::move(merged);
    notifyBoundsChanged();
    update();
}

// With x and height the bars are vertical; without x but with y and x1 they are horizontal. Any
// other combination gives no bars and no error, unless brushes or pens are given, whose number
// then has to be 0.
void BarItem::_build(const Opts& o) {
    QVector<QRectF> rects;
    if (o.x && o.height) {
        const qsizetype n = o.x->size();
        PerBar y0(o.y0, 0, n, "y0"), height(o.height, 0, n, "height");
        std::optional<Vec> widths;
        double width = DEFAULT_BAR_WIDTH;
        if (o.width) {
            if (const double* w = std::get_if<double>(&*o.width))
                width = *w;
            else
                widths = std::get<Vec>(*o.width);
        }
        PerBar w(widths, width, n, "width");
        rects.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            const double x = (*o.x)[i], bw = w[i];
            // Normalising turns negative heights round: x = 5, width 0.8, y0 = 0 and height -3
            // cover 4.6..5.4 by -3..0.
            rects.append(QRectF(x - bw / 2, y0[i], bw, height[i]).normalized());
        }
    } else if (!o.x && o.y && o.x1) {
        const qsizetype n = o.y->size();
        PerBar x0(o.x0, 0, n, "x0"), x1(o.x1, 0, n, "x1"), height(o.height, DEFAULT_BAR_WIDTH, n, "height");
        rects.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            const double y = (*o.y)[i], h = height[i];
            // In the same way x0 = 0 and x1 = -4 give a bar over -4..0.
            rects.append(QRectF(x0[i], y - h / 2, x1[i] - x0[i], h).normalized());
        }
    }
    const qsizetype n = rects.size();
    // Unlike the number arrays, a list with one brush or pen is not spread over all bars: the
    // count must match exactly.
    if (o.brushes && o.brushes->size() != n)
        throw std::invalid_argument("bar data: " + std::to_string(o.brushes->size()) + " brushes for " +
                                    std::to_string(n) + " bars");
    if (o.pens && o.pens->size() != n)
        throw std::invalid_argument("bar data: " + std::to_string(o.pens->size()) + " pens for " + std::to_string(n) +
                                    " bars");

    ++counters().barGeometryBuilds;
    const QBrush common_brush = o.brush.value_or(QBrush(Qt::NoBrush));
    const QPen common_pen = cosmeticPen(o.pen.value_or(makePen(foregroundColor(), 1)));
    QVector<Batch> batches;
    // One style for all bars needs no lookup, so a single batch takes them in index order.
    if (!o.brushes && !o.pens) {
        Batch all{common_brush, common_pen, {}, {}};
        all.bars.resize(n);
        for (qsizetype i = 0; i < n; ++i) all.bars[i] = int(i);
        if (n > 0 && !invisible(all.brush, all.pen)) batches.append(std::move(all));
    } else {
        using Key = std::tuple<int, QRgb, int, QRgb, double, int>;
        // Maps a style to its place in batches, which stand in order of first appearance. Styles
        // A, B, A give A with bars 0 and 2, then B with bar 1, so bar 1 is painted after bar 2
        // where they overlap.
        std::map<Key, int> index;
        for (qsizetype i = 0; i < n; ++i) {
            const QBrush brush = o.brushes ? (*o.brushes)[i] : common_brush;
            const QPen pen = o.pens ? cosmeticPen((*o.pens)[i]) : common_pen;
            if (invisible(brush, pen)) continue;
            const Key key{int(brush.style()), brush.color().rgba(), int(pen.style()), pen.color().rgba(),
                          pen.widthF(), int(pen.capStyle())};
            // The stored index is the place of the batch appended next, so nothing may be appended
            // between these two steps.
            auto [it, added] = index.try_emplace(key, int(batches.size()));
            if (added) batches.append(Batch{brush, pen, {}, {}});
            batches[it->second].bars.append(int(i));
        }
    }

    QRectF bounds;
    // Invisible bars count here as well, so they still widen the data bounds.
    for (const QRectF& r : std::as_const(rects)) bounds = bounds.isNull() ? r : bounds.united(r);
    // The scene has to hear of the change while boundingRect still returns the old area.
    if (bounds != _bounds) prepareGeometryChange();
    _bounds = bounds;
    _rects = std::move(rects);
    _batches = std::move(batches);
    // The new batches have no device rectangles yet; this makes the next paint fill them.
    _device_valid = false;
}

QRectF BarItem::boundingRect() const { return _bounds; }

QPainterPath BarItem::shape() const { return detail::rectShape(_bounds); }

void BarItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    if (_batches.isEmpty()) return;
    const QTransform t = painter->worldTransform();
    // Panning, zooming or resizing changes the transform; a repaint caused by another item does
    // not, and skips the mapping.
    if (!_device_valid || t != _device_transform) {
        ++counters().barPictureBuilds;
        for (Batch& batch : _batches) {
            batch.device.resize(batch.bars.size());
            QRectF* out = batch.device.data();
            for (qsizetype i = 0; i < batch.bars.size(); ++i) out[i] = t.mapRect(_rects[batch.bars[i]]);
        }
        _device_transform = t;
        _device_valid = true;
    }
    // Widened by 2 px because an outline reaches beyond its rectangle.
    const QRectF exposed = t.mapRect(option->exposedRect).adjusted(-2, -2, 2, 2);
    const bool everything = exposed.contains(t.mapRect(_bounds));
    // The rectangles are already in device pixels, so the world transform must not be applied a
    // second time.
    painter->setWorldMatrixEnabled(false);
    // Shared by the paints of one thread so that its memory can be reused; it is cleared for each
    // batch.
    static thread_local QVector<QRectF> visible;
    for (const Batch& batch : std::as_const(_batches)) {
        painter->setPen(batch.pen);
        painter->setBrush(batch.brush);
        if (everything) {
            painter->drawRects(batch.device.constData(), int(batch.device.size()));
            continue;
        }
        visible.clear();
        // Compared by hand with inclusive limits, because QRectF::intersects is false for
        // rectangles of zero width or height and would drop flat bars that still show a line.
        for (const QRectF& r : batch.device)
            if (r.right() >= exposed.left() && r.left() <= exposed.right() && r.bottom() >= exposed.top() &&
                r.top() <= exposed.bottom())
                visible.append(r);
        painter->drawRects(visible.constData(), int(visible.size()));
    }
}

DataBounds BarItem::dataBounds() const {
    if (_rects.isEmpty()) return {};
    // In a normalised rectangle top is the smaller y, so it is the lower end of the data range.
    return {Range{_bounds.left(), _bounds.right()}, Range{_bounds.top(), _bounds.bottom()}};
}

}  // namespace tessaro::plot
