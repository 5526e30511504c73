#pragma once
// The bars and the chart host the indicator benchmarks share: minute bars on a slow wave with a
// fast ripple, and a host that gives each chart the real indicator manager.

#include "chart/chart_host.h"
#include "indicators/ui/indicator_manager.h"
#include "platform/frame/frame.h"

#include <cmath>
#include <memory>
#include <vector>

namespace tessaro::bench {

class IndicatorBenchHost : public NullChartHost {
public:
    std::unique_ptr<IndicatorManager> make_indicator_manager(ChartWidget* chart) override {
        return std::make_unique<indicators::IndicatorManager>(chart);
    }
};

inline frame::FramePtr indicator_bench_bars(int n) {
    std::vector<int64_t> t;
    std::vector<double> h, l, c, v;
    for (int i = 0; i < n; ++i) {
        t.push_back(1709510400LL * 1'000'000LL + int64_t(i) * 60'000'000LL);
        const double p = 2000 + 20 * std::sin(i * 0.01) + 3 * std::sin(i * 0.37);
        c.push_back(p), h.push_back(p + 1.5), l.push_back(p - 1.2), v.push_back(100 + i % 13);
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", t, frame::TimeUnit::Microseconds),
                               frame::Column::from_float64("open", c), frame::Column::from_float64("high", h),
                               frame::Column::from_float64("low", l), frame::Column::from_float64("close", c),
                               frame::Column::from_float64("volume", v)});
}

}  // namespace tessaro::bench
