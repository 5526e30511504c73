/*
 * Hosts a scene in a view and keeps one central widget, whose grid holds the plots, exactly as
 * large as the viewport. Construction, resizing and showing all end in _fit_viewport, which sets
 * the scene rectangle and lays out the grid. Changes to the grid activate it at once instead of
 * waiting for a layout event. PlotWidget puts a single plot in cell (0, 0) and can divert mouse
 * moves to a hook.
 */
#include "platform/plot/layout_widget.h"

#include <QGraphicsGridLayout>
#include <QMouseEvent>

namespace tessaro::plot {

GraphicsLayoutWidget::GraphicsLayoutWidget(QWidget* parent)
    : QGraphicsView(parent), _scene(new GraphicsScene(this)), _central(new QGraphicsWidget()),
      _grid(new QGraphicsGridLayout()) {
    setScene(_scene);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setCacheMode(QGraphicsView::CacheNone);
    setRenderHint(QPainter::Antialiasing, config().antialias);
    setMouseTracking(true);
    // The viewport is the widget that receives the mouse, and without tracking it gets no moves
    // while no button is down, which hovering needs.
    viewport()->setMouseTracking(true);
    setBackground(config().background);

    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(0);
    _central->setLayout(_grid);
    _central->setFlag(QGraphicsItem::ItemHasNoContents);
    // The scene now owns the central widget, which in turn owns the grid.
    _scene->addItem(_central);
    _fit_viewport();
}

void GraphicsLayoutWidget::_fit_viewport() {
    const QRectF area(QPointF(0, 0), QSizeF(viewport()->size()));
    _scene->setSceneRect(area);
    _central->setGeometry(area);
    _grid->activate();
}

void GraphicsLayoutWidget::resizeEvent(QResizeEvent* ev) {
    QGraphicsView::resizeEvent(ev);
    _fit_viewport();
}

void GraphicsLayoutWidget::showEvent(QShowEvent* ev) {
    QGraphicsView::showEvent(ev);
    _fit_viewport();
}

PlotItem* GraphicsLayoutWidget::addPlot(int row, int col) {
    auto* plot = new PlotItem();
    addItem(plot, row, col);
    return plot;
}

// The grid reparents the item to the central widget, which also brings it into the scene.
void GraphicsLayoutWidget::addItem(QGraphicsWidget* item, int row, int col, int rowSpan, int colSpan) {
    if (!item) return;
    _grid->addItem(item, row, col, rowSpan, colSpan);
    _grid->activate();
}

void GraphicsLayoutWidget::removeItem(QGraphicsWidget* item) {
    if (!item) return;
    bool found = false;
    for (int i = 0; i < _grid->count(); ++i)
        if (_grid->itemAt(i) == item) {
            _grid->removeAt(i);
            found = true;
            break;
        }
    // A widget that is not in this grid keeps its parent and scene.
    if (!found) return;
    item->setParentItem(nullptr);
    if (item->scene()) item->scene()->removeItem(item);
    item->setParent(this);
    _grid->activate();
}

void GraphicsLayoutWidget::clear() {
    while (_grid->count() > 0) {
        auto* item = _grid->itemAt(0);
        _grid->removeAt(0);
        if (item->isLayout()) continue;
        // The cast relies on grid entries being QGraphicsWidgets, the type addItem accepts.
        auto* widget = static_cast<QGraphicsWidget*>(item->graphicsItem());
        if (!widget) continue;
        widget->setParentItem(nullptr);
        if (widget->scene()) widget->scene()->removeItem(widget);
        // Deferred deletion lets an item's own handler call clear without destroying the item
        // under it.
        widget->deleteLater();
    }
    _grid->activate();
}

void GraphicsLayoutWidget::setBackground(const ColorSpec& color) {
    const QColor c = makeColor(color);
    setBackgroundBrush(c.isValid() ? QBrush(c) : QBrush(Qt::NoBrush));
}

void GraphicsLayoutWidget::setAntialiasing(bool on) { setRenderHint(QPainter::Antialiasing, on); }

// The base constructor has already built the grid. addPlot calls the base class's addItem, not the
// one here that forwards to _plot, which is still unset at this point.
PlotWidget::PlotWidget(QWidget* parent) : GraphicsLayoutWidget(parent), _plot(addPlot(0, 0)) {}

void PlotWidget::mouseMoveEvent(QMouseEvent* ev) {
    // While a hook is set the scene receives no moves from this view, so hovering, synthesised
    // drags and sigMouseMoved stop; setting an empty function restores them.
    if (_move_hook) {
        _move_hook(ev);
        return;
    }
    GraphicsLayoutWidget::mouseMoveEvent(ev);
}

}  // namespace tessaro::plot
