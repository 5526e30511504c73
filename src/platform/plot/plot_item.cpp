/*
 * Arranges a view box and four axis strips by hand and forwards data, range and mouse calls to the
 * view box. Each side keeps its axis and a shown flag, and _layout derives the geometry from the
 * strip sizes of the shown axes. It runs again when the plot is resized, an axis is shown, hidden
 * or replaced, or a strip changes size. Grid settings are stored here as well, so they can be
 * applied again when the axes change.
 */
#include "platform/plot/plot_item.h"

#include "platform/plot/curve_item.h"

#include <QGraphicsScene>

#include <cmath>

namespace tessaro::plot {

namespace {
// These names are the keys of _sides. The constructor enters all four, and later calls ignore or
// report as absent any other name.
const QStringList SIDES = {"left", "right", "top", "bottom"};
}

PlotItem::PlotItem(ViewBox* viewBox, std::map<QString, AxisItem*> axes, QGraphicsItem* parent)
    : QGraphicsWidget(parent), _view(viewBox ? viewBox : new ViewBox()) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _view->setParentItem(this);
    for (const QString& name : SIDES) {
        auto it = axes.find(name);
        _install_axis(name, it != axes.end() && it->second ? it->second : new AxisItem(name));
        _sides[name].shown = name == "bottom" || name == "left";
        _sides[name].axis->setVisible(_sides[name].shown);
    }
    _layout();
}

AxisItem* PlotItem::getAxis(const QString& name) const {
    auto it = _sides.find(name);
    return it == _sides.end() ? nullptr : it->second.axis.data();
}

// The side's shown flag outlives its axis, so a replacement appears or stays hidden like the one
// before it.
void PlotItem::_install_axis(const QString& name, AxisItem* axis) {
    axis->setParentItem(this);
    axis->linkToView(_view);
    connect(axis, &AxisItem::stripSizeChanged, this, [this] { _layout(); });
    Side& side = _sides[name];
    side.axis = axis;
    axis->setVisible(side.shown);
}

void PlotItem::setAxisItems(std::map<QString, AxisItem*> axes) {
    for (auto& [name, axis] : axes) {
        if (!axis || !_sides.count(name)) continue;
        AxisItem* old = _sides[name].axis;
        if (old == axis) continue;
        if (old) {
            // The old axis lives on until the event loop deletes it. Cutting its connections and
            // its view link first keeps it from triggering _layout or following the view in the
            // meantime.
            old->disconnect(this);
            old->linkToView(nullptr);
            if (old->scene()) old->scene()->removeItem(old);
            old->setParentItem(nullptr);
            old->deleteLater();
        }
        _install_axis(name, axis);
    }
    // A new axis knows nothing of the stored grid opacity, so it is handed over here.
    _apply_grid();
    _layout();
}

void PlotItem::showAxis(const QString& name, bool show) {
    auto it = _sides.find(name);
    if (it == _sides.end()) return;
    it->second.shown = show;
    if (it->second.axis) it->second.axis->setVisible(show);
    // Hiding one axis can pass the grid to the opposite one, so the choice is made again.
    _apply_grid();
    _layout();
}

bool PlotItem::isAxisShown(const QString& name) const {
    auto it = _sides.find(name);
    return it != _sides.end() && it->second.shown;
}

double PlotItem::_strip(const QString& name) const {
    auto it = _sides.find(name);
    // The flag is used rather than isVisible, which is also false while a parent item is hidden
    // and would collapse the strip.
    if (it == _sides.end() || !it->second.shown || !it->second.axis) return 0;
    return it->second.axis->stripSize();
}

// The view box gets what the strips leave. At 600 x 400 with left 50 and bottom 30 it is 550 x 370
// at (50, 0), and the bottom axis is 550 x 30 at (50, 370). Strips larger than the plot leave a
// size of 0, never a negative one.
void PlotItem::_layout() {
    const QSizeF s = size();
    const double left = _strip("left"), right = _strip("right"), top = _strip("top"), bottom = _strip("bottom");
    const double w = std::max(0.0, s.width() - left - right), h = std::max(0.0, s.height() - top - bottom);
    if (AxisItem* a = getAxis("left")) a->setGeometry(0, top, left, h);
    if (AxisItem* a = getAxis("right")) a->setGeometry(left + w, top, right, h);
    if (AxisItem* a = getAxis("top")) a->setGeometry(left, 0, w, top);
    if (AxisItem* a = getAxis("bottom")) a->setGeometry(left, top + h, w, bottom);
    if (_view) _view->setGeometry(left, top, w, h);
}

void PlotItem::resizeEvent(QGraphicsSceneResizeEvent* ev) {
    QGraphicsWidget::resizeEvent(ev);
    _layout();
}

QSizeF PlotItem::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const {
    switch (which) {
    // A zero minimum lets the surrounding grid shrink a plot as far as it must.
    case Qt::MinimumSize: return {0, 0};
    case Qt::PreferredSize: return {200, 100};
    case Qt::MaximumSize: return {1e7, 1e7};
    default: return QGraphicsWidget::sizeHint(which, constraint);
    }
}

void PlotItem::addItem(QGraphicsItem* item, bool ignoreBounds) {
    // _view is a QPointer, so once the view box is destroyed this and the other forwarding calls
    // do nothing.
    if (_view) _view->addItem(item, ignoreBounds);
}

void PlotItem::removeItem(QGraphicsItem* item) {
    if (_view) _view->removeItem(item);
}

CurveItem* PlotItem::plot(const Vec& x, const Vec& y, std::optional<QPen> pen) {
    auto* curve = new CurveItem(x, y, pen);
    addItem(curve);
    return curve;
}

void PlotItem::showGrid(bool x, bool y, double alpha) {
    // Opacity becomes 0..255, so 0.5 gives 128 and anything above 1 gives 255.
    const int a = std::clamp(int(std::lround(alpha * 255)), 0, 255);
    _grid_x_alpha = x ? a : 0;
    _grid_y_alpha = y ? a : 0;
    _apply_grid();
}

void PlotItem::_apply_grid() {
    auto apply = [this](std::optional<int> alpha, const QString& first, const QString& second) {
        // Empty until showGrid is first called, so until then showing or replacing axes leaves
        // their own grid setting untouched. A grid switched off is stored as 0 and does get
        // applied.
        if (!alpha) return;
        // The first name wins unless only the second is shown: with bottom hidden and top shown,
        // top draws the x grid. The other axis is set to 0 so that the lines are not drawn twice.
        const QString& target = (!isAxisShown(first) && isAxisShown(second)) ? second : first;
        const QString& other = target == first ? second : first;
        if (AxisItem* a = getAxis(target)) a->setGrid(*alpha);
        if (AxisItem* a = getAxis(other)) a->setGrid(0);
    };
    apply(_grid_x_alpha, "bottom", "top");
    apply(_grid_y_alpha, "left", "right");
}

void PlotItem::setLabel(const QString& axis, const QString& text, const QString& units) {
    if (AxisItem* a = getAxis(axis)) a->setLabel(text, units);
}

void PlotItem::setMenuEnabled(bool enabled) {
    if (_view) _view->setMenuEnabled(enabled);
}

void PlotItem::setXLink(PlotItem* other) {
    // A null plot passes a null view box on as the link target.
    if (_view) _view->setXLink(other ? other->getViewBox() : nullptr);
}

void PlotItem::setRange(std::optional<Range> x, std::optional<Range> y, std::optional<double> padding,
                        bool disableAutoRange) {
    if (_view) _view->setRange(x, y, padding, disableAutoRange);
}

void PlotItem::setXRange(double min, double max, std::optional<double> padding) {
    if (_view) _view->setXRange(min, max, padding);
}

void PlotItem::setYRange(double min, double max, std::optional<double> padding) {
    if (_view) _view->setYRange(min, max, padding);
}

void PlotItem::setMouseEnabled(bool x, bool y) {
    if (_view) _view->setMouseEnabled(x, y);
}

void PlotItem::setLimits(const ViewBox::Limits& limits) {
    if (_view) _view->setLimits(limits);
}

}  // namespace tessaro::plot
