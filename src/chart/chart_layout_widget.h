#pragma once
// The chart's plot layout widget: the wheel zooms the candle count about the window's right end
// (loading older bars when the wider window needs them), resizes and shows keep the chart's
// overlay widgets in place, and a left release goes to the drawing manager.

#include "platform/plot/layout_widget.h"

namespace tessaro {

class ChartWidget;

class CustomGraphicsLayoutWidget : public plot::GraphicsLayoutWidget {
    Q_OBJECT
public:
    explicit CustomGraphicsLayoutWidget(ChartWidget* parent_widget);

    ChartWidget* pw;
    // Wall-clock milliseconds of the last endTimeChanged from the wheel; never reset.
    long long _last_emit_time = 0;
    int _debounce_interval_ms = 120;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _zoom_step(int delta);
};

}  // namespace tessaro
