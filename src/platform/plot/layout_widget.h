#pragma once
// Views of a plotting scene. GraphicsLayoutWidget shows its scene unscaled from the top-left
// corner (scene coordinates are viewport pixels) and lays plots and panels out in a grid that
// fills the viewport. PlotWidget is a layout widget holding one plot.

#include "platform/plot/graphics_scene.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/types.h"

#include <QGraphicsView>

#include <functional>

class QGraphicsGridLayout;

namespace tessaro::plot {

class GraphicsLayoutWidget : public QGraphicsView {
    Q_OBJECT
public:
    explicit GraphicsLayoutWidget(QWidget* parent = nullptr);

    // A new plot in the grid cell.
    PlotItem* addPlot(int row, int col);
    void addItem(QGraphicsWidget* item, int row, int col, int rowSpan = 1, int colSpan = 1);
    // Takes an item out of the grid and the scene; it stays a child of this widget until the
    // caller deletes it.
    void removeItem(QGraphicsWidget* item);
    // Removes every grid item and deletes it later.
    void clear();
    void setBackground(const ColorSpec& color);
    void setAntialiasing(bool on);
    GraphicsScene* plotScene() const { return _scene; }
    QGraphicsGridLayout* gridLayout() const { return _grid; }

protected:
    void resizeEvent(QResizeEvent* ev) override;
    void showEvent(QShowEvent* ev) override;

private:
    void _fit_viewport();

    GraphicsScene* _scene;
    QGraphicsWidget* _central;
    QGraphicsGridLayout* _grid;
};

class PlotWidget : public GraphicsLayoutWidget {
    Q_OBJECT
public:
    explicit PlotWidget(QWidget* parent = nullptr);

    PlotItem* plotItem() const { return _plot; }
    // Runs on every mouse move in place of the default move handling.
    void setMouseMoveHook(std::function<void(QMouseEvent*)> hook) { _move_hook = std::move(hook); }

    ViewBox* getViewBox() const { return _plot->getViewBox(); }
    AxisItem* getAxis(const QString& name) const { return _plot->getAxis(name); }
    void showAxis(const QString& name, bool show = true) { _plot->showAxis(name, show); }
    void hideAxis(const QString& name) { _plot->hideAxis(name); }
    void addItem(QGraphicsItem* item, bool ignoreBounds = false) { _plot->addItem(item, ignoreBounds); }
    void removeItem(QGraphicsItem* item) { _plot->removeItem(item); }
    CurveItem* plot(const Vec& x, const Vec& y, std::optional<QPen> pen = {}) { return _plot->plot(x, y, pen); }
    void showGrid(bool x, bool y, double alpha = 0.3) { _plot->showGrid(x, y, alpha); }
    void setLabel(const QString& axis, const QString& text, const QString& units = {}) {
        _plot->setLabel(axis, text, units);
    }
    void setMenuEnabled(bool enabled) { _plot->setMenuEnabled(enabled); }
    void hideButtons() { _plot->hideButtons(); }
    void setXLink(PlotItem* other) { _plot->setXLink(other); }
    void setRange(std::optional<Range> x, std::optional<Range> y, std::optional<double> padding = {},
                  bool disableAutoRange = true) {
        _plot->setRange(x, y, padding, disableAutoRange);
    }
    void setXRange(double min, double max, std::optional<double> padding = {}) { _plot->setXRange(min, max, padding); }
    void setYRange(double min, double max, std::optional<double> padding = {}) { _plot->setYRange(min, max, padding); }
    void setMouseEnabled(bool x, bool y) { _plot->setMouseEnabled(x, y); }
    void setLimits(const ViewBox::Limits& limits) { _plot->setLimits(limits); }

protected:
    void mouseMoveEvent(QMouseEvent* ev) override;

private:
    PlotItem* _plot;
    std::function<void(QMouseEvent*)> _move_hook;
};

}  // namespace tessaro::plot
