#pragma once
// What a chart's sub-window asks of the window that holds it: the theme its title is drawn in
// and the hand-over of a closing chart. The window's adapter answers both; tests and tools
// start from NullChartSubWindowHost.

namespace tessaro {

class ChartWidget;
struct Theme;

class ChartSubWindowHost {
public:
    virtual ~ChartSubWindowHost() = default;
    // The window's current theme; null when it has none (or is gone).
    virtual const Theme* theme() const = 0;
    // Takes a closing chart out of the window's chart list and chart state (the active chart,
    // the engine's chart, the master), before the chart is released.
    virtual void forget_chart(ChartWidget* chart) = 0;
};

// A sub-window outside any window: no theme, and a closing chart concerns nobody else.
class NullChartSubWindowHost : public ChartSubWindowHost {
public:
    const Theme* theme() const override { return nullptr; }
    void forget_chart(ChartWidget*) override {}
};

}  // namespace tessaro
