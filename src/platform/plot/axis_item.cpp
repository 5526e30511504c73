/*
 * Lays out an axis strip and paints the kept result. Setters, resizes and range changes of the
 * linked box only mark the layout dirty; the next paint, of the strip or of its grid, rebuilds
 * tick lines, grid lines and placed texts in one pass through _ensure_layout. That pass asks the
 * virtual tickValues and tickStrings what to mark, so a subclass can change the ticks without
 * touching the drawing. The grid is a separate item inside the view box that reads its lines, pen
 * and alpha from the axis.
 */
#include "platform/plot/axis_item.h"

#include "platform/base/number_format.h"
#include "platform/plot/constants.h"
#include "platform/plot/view_box.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <cmath>

namespace tessaro::plot {

namespace detail {

// Grid lines of one axis, drawn across its view box behind the data group.
class AxisGridItem : public QGraphicsObject {
public:
    // As a child of the box it draws in the box's pixels, and the negative z puts it behind its
    // sibling items.
    AxisGridItem(AxisItem* axis, ViewBox* box) : QGraphicsObject(box), _axis(axis) {
        setZValue(-1);
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
    }
    QRectF boundingRect() const override {
        auto* box = static_cast<ViewBox*>(parentItem());
        return QRectF(QPointF(0, 0), box->size());
    }
    // An empty shape keeps the grid out of pointer hit tests.
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        if (!_axis || _axis->_grid_alpha <= 0) return;
        // The grid may be painted before the strip, so whichever comes first builds the layout and
        // the other reuses it.
        _axis->_ensure_layout();
        QColor color = _axis->_pen.color();
        color.setAlpha(_axis->_grid_alpha);
        painter->setPen(makePen(color, 1));
        painter->drawLines(_axis->_grid_lines);
    }
    void boxResized() { prepareGeometryChange(); }

private:
    QPointer<AxisItem> _axis;
};

}  // namespace detail

namespace {

// Removes the minus sign when only zeros are left after rounding: "-0.00" becomes "0.00", while
// "-0.01" keeps its sign.
QString fixed_text(double value, int decimals) {
    QString text = tessaro::fixed_point_text(value, decimals);
    if (text.startsWith('-')) {
        bool zero = true;
        for (qsizetype i = 1; i < text.size() && zero; ++i) zero = text[i] == '0' || text[i] == '.';
        if (zero) text.remove(0, 1);
    }
    return text;
}

}  // namespace

AxisItem::AxisItem(const QString& orientation, QGraphicsItem* parent)
    : GraphicsWidget(parent),
      _orientation(orientation),
      _vertical(orientation == "left" || orientation == "right"),
      _pen(makePen(foregroundColor(), 1)),
      _text_pen(makePen(foregroundColor(), 1)),
      _text_offset(AXIS_TICK_TEXT_OFFSET_PX) {
    setAcceptHoverEvents(true);
    setFlag(ItemClipsChildrenToShape, false);
    QFont tick_font = font();
    tick_font.setPixelSize(AXIS_FONT_PIXEL_SIZE);
    setFont(tick_font);
    if (_vertical)
        resize(AXIS_STRIP_WIDTH_PX, 100);
    else
        resize(100, AXIS_STRIP_HEIGHT_PX);
}

// The grid item belongs to the box and not to this item, so it has to be deleted here. If the box
// went first, the QPointer is already null and the delete does nothing.
AxisItem::~AxisItem() { delete _grid.data(); }

// Relinking first cuts the old box's connections and removes its grid, otherwise the old box would
// go on invalidating this layout. Null unlinks. Only the range along the strip is followed: y for
// vertical strips, x for horizontal ones.
void AxisItem::linkToView(ViewBox* view) {
    for (const auto& c : std::as_const(_view_connections)) disconnect(c);
    _view_connections.clear();
    delete _grid.data();
    _view = view;
    if (view) {
        if (_vertical)
            _view_connections.append(connect(view, &ViewBox::sigYRangeChanged, this, [this] { _layout_dirty(); }));
        else
            _view_connections.append(connect(view, &ViewBox::sigXRangeChanged, this, [this] { _layout_dirty(); }));
        _view_connections.append(connect(view, &ViewBox::sigResized, this, [this] {
            if (_grid) _grid->boxResized();
            _layout_dirty();
        }));
        // With alpha 0 no grid item is made here; setGrid creates it once it is wanted.
        if (_grid_alpha > 0) _grid = new detail::AxisGridItem(this, view);
    }
    _layout_dirty();
}

QList<TickLevel> AxisItem::tickValues(double minVal, double maxVal, double size) {
    if (!std::isfinite(minVal) || !std::isfinite(maxVal) || !(maxVal > minVal) || !(size > 0)) return {};
    // The data distance covered by the minimal tick spacing, rounded up below to 1, 2, 5 or 10
    // times a power of ten. For 0..100 on 500 px, raw is 100 * 80 / 500 = 16, the decade is 10 and
    // the step becomes 20, so ticks stand 100 px apart.
    const double raw = (maxVal - minVal) * AXIS_TICK_MIN_SPACING_PX / size;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    double step = decade * 10;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= raw * (1 - 1e-9)) {
            step = m * decade;
            break;
        }
    TickLevel level{step, {}};
    // The small tolerance keeps a tick that lies on minVal when the division comes out a hair
    // above a whole number.
    const double first = std::ceil(minVal / step - 1e-9);
    for (int i = 0;; ++i) {
        // Multiplying instead of adding the step repeatedly keeps rounding errors from piling up.
        // The limit on i ends the loop after 1001 values at the latest.
        const double v = (first + i) * step;
        if (v > maxVal + step * 1e-9 || i > 1000) break;
        // A value that is zero but for rounding becomes exactly 0.
        level.values.append(std::abs(v) < step * 1e-9 ? 0.0 : v);
    }
    return {level};
}

QStringList AxisItem::tickStrings(const Vec& values, double, double spacing) {
    int decimals = 0;
    // Spacing 0.05 gives ceil(1.30) = 2 decimals and spacing 0.1 gives 1; spacing 20 gives a
    // negative number that is clamped to 0. The tolerance stops an exact power of ten from gaining
    // a decimal through rounding.
    if (spacing > 0 && std::isfinite(spacing)) decimals = std::clamp(int(std::ceil(-std::log10(spacing) - 1e-9)), 0, 12);
    QStringList out;
    out.reserve(values.size());
    for (double v : values) out.append(fixed_text(v, decimals));
    return out;
}

void AxisItem::invalidatePicture() { _layout_dirty(); }

void AxisItem::setPen(const QPen& pen) {
    _pen = cosmeticPen(pen);
    _layout_dirty();
}

void AxisItem::setTextPen(const QPen& pen) {
    _text_pen = cosmeticPen(pen);
    _layout_dirty();
}

// The layout stays valid, because grid lines are computed whatever the alpha is. Going back to 0
// keeps the grid item, which then paints nothing.
void AxisItem::setGrid(int alpha) {
    alpha = std::clamp(alpha, 0, 255);
    if (alpha == _grid_alpha) return;
    _grid_alpha = alpha;
    if (!_grid && _view && alpha > 0) _grid = new detail::AxisGridItem(this, _view);
    if (_grid) _grid->update();
}

void AxisItem::setTickTextOffset(int px) {
    _text_offset = px;
    _layout_dirty();
}

void AxisItem::setLabel(const QString& text, const QString& units) {
    _label = text;
    _units = units;
    _title = QStaticText(labelText());
    _layout_dirty();
    // The default strip size depends on whether there is a label, so its users have to be told.
    emit stripSizeChanged();
}

QString AxisItem::labelText() const {
    if (_label.isEmpty()) return {};
    // The two-argument arg() fills both places in one pass, so a "%2" inside the label is not
    // replaced by the units.
    return _units.isEmpty() ? _label : QStringLiteral("%1 (%2)").arg(_label, _units);
}

// Does nothing on a horizontal strip, as setHeight does nothing on a vertical one.
void AxisItem::setWidth(qreal px) {
    if (!_vertical) return;
    _strip = px;
    emit stripSizeChanged();
}

void AxisItem::setHeight(qreal px) {
    if (_vertical) return;
    _strip = px;
    emit stripSizeChanged();
}

qreal AxisItem::stripSize() const {
    // A size set explicitly wins, and no room for the title is added to it. Otherwise a label adds
    // one text line: a line height of 12.4 px makes a vertical strip 50 + 13 = 63 px wide.
    if (_strip) return *_strip;
    const double base = _vertical ? AXIS_STRIP_WIDTH_PX : AXIS_STRIP_HEIGHT_PX;
    if (_label.isEmpty()) return base;
    return base + std::ceil(QFontMetricsF(font()).height());
}

QRectF AxisItem::boundingRect() const { return QRectF(QPointF(0, 0), size()); }

void AxisItem::resizeEvent(QGraphicsSceneResizeEvent* ev) {
    GraphicsWidget::resizeEvent(ev);
    _layout_dirty();
}

void AxisItem::changeEvent(QEvent* ev) {
    if (ev->type() == QEvent::FontChange) {
        // These texts were shaped for the old font and would be reused by the next layout.
        _prepared.clear();
        _layout_dirty();
    }
    GraphicsWidget::changeEvent(ev);
}

// Only sets the flag and asks for repaints, so several changes before the next paint cost one
// layout. The grid needs its own update because it draws lines kept here.
void AxisItem::_layout_dirty() {
    _dirty = true;
    update();
    if (_grid) _grid->update();
}

double AxisItem::_length() const {
    const QSizeF own = size();
    const double length = _vertical ? own.height() : own.width();
    // A hidden or still empty strip takes the box's length instead, so that the grid lines can be
    // laid out without a usable strip.
    if (isVisible() && length > 0) return length;
    if (_view) return _vertical ? _view->size().height() : _view->size().width();
    return length;
}

Range AxisItem::_range() const {
    if (!_view) return {};
    return _vertical ? _view->currentRange().y : _view->currentRange().x;
}

void AxisItem::_ensure_layout() {
    if (!_dirty) return;
    // Cleared before the early returns below, so an axis without a box or a usable range does not
    // try again on each paint. The lists are emptied before them too, which leaves no stale ticks.
    _dirty = false;
    ++counters().axisPictureBuilds;
    _grid_lines.clear();
    _lines.clear();
    _texts.clear();
    // Prepared for the rotation it is drawn with, so that painting lays it out no more.
    _title.prepare(_vertical ? QTransform().rotate(-90) : QTransform(), font());
    if (!_view) return;
    const Range r = _range();
    const double length = _length();
    if (!(length > 0) || !(r.span() > 0)) return;

    const QSizeF own = size();
    const QSizeF box = _view->size();
    const QFontMetricsF metrics(font());
    const double text_h = metrics.height();
    const double tick = AXIS_TICK_LENGTH_PX;
    const bool far_side = _orientation == "left" || _orientation == "top";
    // The side of the strip that touches the box: the right side of a left strip, the left side of
    // a right strip. Ticks and texts run from there in the direction of out, away from the box.
    const double edge = _vertical ? (far_side ? own.width() : 0) : (far_side ? own.height() : 0);
    const double out = far_side ? -1 : 1;
    if (_vertical)
        _lines.append(QLineF(edge, 0, edge, own.height()));
    else
        _lines.append(QLineF(0, edge, own.width(), edge));

    const QList<TickLevel> levels = tickValues(r.min, r.max, length);
    // A pan or a replay step moves the ticks but keeps most of their texts: those are taken
    // over from the last layout instead of being shaped again.
    QHash<QString, QStaticText> prepared;
    // Texts already placed along the axis (start, end), so that none is drawn over another.
    QVector<std::pair<double, double>> taken;
    // With the 4 px gap, after a text at 10..40 one starting at 43 is refused and one starting at
    // 44 fits.
    auto overlaps = [&taken](double a, double b) {
        for (const auto& [x, y] : std::as_const(taken))
            if (a < y + AXIS_TEXT_GAP_PX && b > x - AXIS_TEXT_GAP_PX) return true;
        return false;
    };
    for (const TickLevel& level : levels) {
        const QStringList texts = tickStrings(level.values, 1, level.spacing);
        for (qsizetype i = 0; i < level.values.size(); ++i) {
            const double v = level.values[i];
            // An overridden tickValues may return values outside the range; the tolerance keeps
            // ticks lying exactly on its ends.
            if (!std::isfinite(v) || v < r.min - r.span() * 1e-9 || v > r.max + r.span() * 1e-9) continue;
            // Pixel y grows downwards, so the maximum is at 0: in 0..100 on 500 px, the value 20
            // lies at y = 400.
            const double px = _vertical ? (r.max - v) / r.span() * length : (v - r.min) / r.span() * length;
            if (_vertical) {
                _lines.append(QLineF(edge, px, edge + out * tick, px));
                _grid_lines.append(QLineF(0, px, box.width(), px));
            } else {
                _lines.append(QLineF(px, edge, px, edge + out * tick));
                _grid_lines.append(QLineF(px, 0, px, box.height()));
            }
            // A missing or empty text leaves the tick and its grid line without a label.
            if (i >= texts.size() || texts[i].isEmpty()) continue;
            QStaticText text = _prepared.value(texts[i]);
            if (text.text().isEmpty()) {
                ++counters().axisTextLayouts;
                text = QStaticText(texts[i]);
                text.setTextFormat(Qt::PlainText);
                text.prepare(QTransform(), font());
            }
            // Stored before the overlap test, so a text left out this time is still ready for the
            // next layout.
            prepared.insert(texts[i], text);
            const QSizeF ts = text.size();
            QPointF pos;
            double along = 0, extent = 0;
            if (_vertical) {
                const double x = far_side ? edge - tick - _text_offset - ts.width() : edge + tick + _text_offset;
                // Shifts texts at the ends back inside the strip. The inner max keeps the upper
                // limit from falling below 0, which std::clamp does not allow, when the text is
                // taller than the axis.
                const double y = std::clamp(px - ts.height() / 2, 0.0, std::max(0.0, length - ts.height()));
                pos = QPointF(x, y);
                along = y;
                extent = ts.height();
            } else {
                const double x = std::clamp(px - ts.width() / 2, 0.0, std::max(0.0, length - ts.width()));
                const double y = far_side ? edge - tick - _text_offset - text_h : edge + tick + _text_offset;
                pos = QPointF(x, y);
                along = x;
                extent = ts.width();
            }
            // Earlier texts win, so the order of levels and values decides which labels stay when
            // space is short.
            if (overlaps(along, along + extent)) continue;
            taken.append({along, along + extent});
            _texts.append({pos, text});
        }
    }
    // Replacing the whole table drops texts this layout did not use, so it does not grow as the
    // range moves.
    _prepared = std::move(prepared);
}

void AxisItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    _ensure_layout();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(_pen);
    painter->drawLines(_lines);
    painter->setPen(_text_pen);
    painter->setFont(font());
    for (const TickText& t : std::as_const(_texts)) painter->drawStaticText(t.pos, t.text);
    if (_title.text().isEmpty()) return;
    const QSizeF own = size();
    const QSizeF ts = _title.size();
    painter->save();
    if (_vertical) {
        const double x = _orientation == "left" ? 0 : own.width() - ts.height();
        // Starts at the lower end of the centred title, because the rotated text runs upwards: on
        // a 300 px strip a 100 px title starts at y = 200 and ends at y = 100.
        painter->translate(x, own.height() / 2 + ts.width() / 2);
        painter->rotate(-90);
        painter->drawStaticText(QPointF(0, 0), _title);
    } else {
        const double y = _orientation == "top" ? 0 : own.height() - ts.height();
        painter->drawStaticText(QPointF(own.width() / 2 - ts.width() / 2, y), _title);
    }
    painter->restore();
}

void AxisItem::mouseDragEvent(MouseDragEvent* ev) {
    if (!_view) {
        ev->ignore();
        return;
    }
    // 1 restricts the drag to y, 0 to x.
    _view->mouseDragEvent(ev, _vertical ? 1 : 0);
}

}  // namespace tessaro::plot
