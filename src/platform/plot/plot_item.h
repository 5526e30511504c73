#pragma once
// A plot: a view box with up to four axis strips around it (left, right, top, bottom), laid
// out by hand so that showing or hiding a strip takes effect at once.

#include "platform/plot/axis_item.h"
#include "platform/plot/view_box.h"

#include <QGraphicsWidget>
#include <QPointer>

#include <map>
#include <optional>

namespace tessaro::plot {

class CurveItem;

class PlotItem : public QGraphicsWidget {
    Q_OBJECT
public:
    // Axes not given are plain AxisItems; "bottom" and "left" are shown at first.
    explicit PlotItem(ViewBox* viewBox = nullptr, std::map<QString, AxisItem*> axes = {},
                      QGraphicsItem* parent = nullptr);

    ViewBox* getViewBox() const { return _view; }
    AxisItem* getAxis(const QString& name) const;
    // Replaces the given axes; the old ones leave the scene and are deleted later.
    void setAxisItems(std::map<QString, AxisItem*> axes);
    void showAxis(const QString& name, bool show = true);
    void hideAxis(const QString& name) { showAxis(name, false); }
    bool isAxisShown(const QString& name) const;

    void addItem(QGraphicsItem* item, bool ignoreBounds = false);
    void removeItem(QGraphicsItem* item);
    // A curve of the data, added to the view box.
    CurveItem* plot(const Vec& x, const Vec& y, std::optional<QPen> pen = {});
    // Grid lines of the x and y axes at `alpha` (0..1) opacity, drawn by the axis shown on
    // each side (the hidden one if none is shown).
    void showGrid(bool x, bool y, double alpha = 0.3);
    void setLabel(const QString& axis, const QString& text, const QString& units = {});
    void setMenuEnabled(bool enabled);
    // There are no corner buttons; the call is kept for callers.
    void hideButtons() {}

    void setXLink(PlotItem* other);
    void setRange(std::optional<Range> x, std::optional<Range> y, std::optional<double> padding = {},
                  bool disableAutoRange = true);
    void setXRange(double min, double max, std::optional<double> padding = {});
    void setYRange(double min, double max, std::optional<double> padding = {});
    void setMouseEnabled(bool x, bool y);
    void setLimits(const ViewBox::Limits& limits);

    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* ev) override;

private:
    struct Side {
        QPointer<AxisItem> axis;
        bool shown = false;
    };
    void _install_axis(const QString& name, AxisItem* axis);
    void _layout();
    void _apply_grid();
    double _strip(const QString& name) const;

    QPointer<ViewBox> _view;
    std::map<QString, Side> _sides;
    std::optional<int> _grid_x_alpha, _grid_y_alpha;
};

}  // namespace tessaro::plot
