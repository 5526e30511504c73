#pragma once
// The bottom axis of a chart: x is the row of a bar in the plotted window. Ticks sit on whole
// multiples of a step in bars chosen for a minimum pixel pitch, labelled with the bar's time in
// one format for the whole axis; a left drag zooms the window of bars. It also owns the items
// of the crosshair's time readout.

#include "platform/frame/frame.h"
#include "platform/plot/axis_item.h"
#include "support/datetime.h"

#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>

#include <optional>
#include <vector>

namespace tessaro {

class ChartWidget;

class TimeAxis : public plot::AxisItem {
    Q_OBJECT
public:
    explicit TimeAxis(std::vector<std::optional<DateTime>> datetimes = {}, const QString& orientation = "bottom",
                      int grid_spacing = 50, ChartWidget* owner = nullptr, QGraphicsItem* parent = nullptr);
    ~TimeAxis() override;

    void set_viewbox(plot::ViewBox* vb) { this->vb = vb; }
    // Takes the times of a new plotted window; the same frame object again changes nothing.
    void sync_plot_window(const frame::FramePtr& plot_data, bool repaint = false);
    // The times, first brought up to date with the owner's plotted window.
    const std::vector<std::optional<DateTime>>& _active_datetimes();

    void hoverEvent(plot::HoverEvent* ev) override;
    void mouseDragEvent(plot::MouseDragEvent* ev) override;
    QList<plot::TickLevel> tickValues(double minVal, double maxVal, double size) override;
    QStringList tickStrings(const plot::Vec& values, double scale, double spacing) override;

    ChartWidget* owner;
    // The time of each plotted row (none where the frame holds no value).
    std::vector<std::optional<DateTime>> datetimes;
    // The frame `datetimes` came from; compared by identity only.
    frame::FramePtr _tv_datetime_source;
    const int grid_spacing;
    plot::ViewBox* vb = nullptr;
    std::optional<int> _drag_start_num;
    std::optional<long long> _drag_endpoint;
    // Crosshair readout, added to the scene by the crosshair; owned here (see readout_items.h).
    QGraphicsRectItem* cross_time_bg = nullptr;
    QGraphicsSimpleTextItem* cross_time_label = nullptr;
};

// The strftime format of the labels for a span of `days` between the outermost labelled bars.
const char* time_label_format(double days);

}  // namespace tessaro
