#pragma once
// The right axis of a chart: ticks at a fixed pixel pitch from the top whatever the price range,
// prices written with decimals by the digit count of their integer part, and a left drag that
// stretches the price scale about its middle (switching the chart to manual vertical scale). It
// is the parent item of every price tag on the axis and owns the crosshair's price readout.

#include "platform/plot/axis_item.h"

#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>

#include <optional>
#include <utility>

namespace tessaro {

class ChartWidget;

class PriceAxis : public plot::AxisItem {
    Q_OBJECT
public:
    explicit PriceAxis(const QString& orientation = "right", int grid_spacing = 50, ChartWidget* owner = nullptr,
                       QGraphicsItem* parent = nullptr);
    ~PriceAxis() override;

    void set_viewbox(plot::ViewBox* vb) { this->vb = vb; }
    // Fixed-point text: 4 decimals for one digit before the point, 3 for two, 2 for three, 1 for
    // four, none for five or six, 2 for seven and more; empty for NaN and infinities.
    static QString _format_price(double value);

    void hoverEvent(plot::HoverEvent* ev) override;
    void mouseDragEvent(plot::MouseDragEvent* ev) override;
    QList<plot::TickLevel> tickValues(double minVal, double maxVal, double size) override;
    QStringList tickStrings(const plot::Vec& values, double scale, double spacing) override;

    ChartWidget* owner;
    const int grid_spacing;
    plot::ViewBox* vb = nullptr;
    // The vertical range at the latest drag start.
    std::optional<std::pair<double, double>> _drag_y_range;
    QGraphicsRectItem* cross_price_bg = nullptr;
    QGraphicsSimpleTextItem* cross_price_label = nullptr;
};

}  // namespace tessaro
