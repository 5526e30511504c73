/*
 * ListChart builds a ChartWidget whose host creates a ListManager, so a test works on the manager
 * that the chart itself uses. Two overrides divert its calls: plug-in adds are recorded and
 * answered with a preset result, and a series calculation can be replaced by preset bands. The
 * host is declared before the chart because the chart receives its address at construction and
 * must be destroyed first.
 */
#pragma once
// A chart with the real indicator manager (the plug-in path answered by the test), for the
// stateful redraws, the list side and editing.

#include "indicators/ui/indicator_fixtures.h"

namespace tessaro::indicators::test {

class ListManager : public IndicatorManager {
public:
    using IndicatorManager::IndicatorManager;
    std::vector<IndicatorConfig> external_adds;
    bool external_result = false;
    // Bands handed to the Bollinger redraw in place of the calculation; none: the real one.
    std::optional<SeriesResult> bands;

    // The config is recorded even when the answer is false, so external_adds counts attempts, not
    // successes.
    bool _add_external(IndicatorConfig config, AddRefused) override {
        external_adds.push_back(config);
        return external_result;
    }
    // While bands is set it answers every name and parameter set, not only a Bollinger.
    SeriesResult _calc_series(const QString& name, const QVariantList& params, const frame::FramePtr& data) override {
        if (bands) return *bands;
        return IndicatorManager::_calc_series(name, params, data);
    }
};

class ListHost : public Host {
public:
    std::unique_ptr<tessaro::IndicatorManager> make_indicator_manager(ChartWidget* chart) override {
        return std::make_unique<ListManager>(chart);
    }
};

struct ListChart {
    ListHost host;
    std::unique_ptr<ChartWidget> chart;

    explicit ListChart(frame::FramePtr bars = make_bars(200), long long start = 100, long long length = 80)
        : chart(std::make_unique<ChartWidget>(std::move(bars), DateTime::from_fields(2024, 3, 4), QStringLiteral("M1"),
                                              nullptr, &host)) {
        set_window(start, length);
    }
    // The slice is taken from the chart's current bars, so new bars must be set first, as set_data
    // does.
    void set_window(long long start, long long length) {
        chart->set_start_idx(start);
        chart->set_plot_data(chart->bars()->slice(start, length));
    }
    void set_data(frame::FramePtr bars, long long start, long long length) {
        chart->set_bars(std::move(bars));
        set_window(start, length);
    }
    // The static cast holds because ListHost makes nothing but a ListManager.
    ListManager& manager() { return static_cast<ListManager&>(*chart->indicator_manager()); }
    IndicatorItem& last() { return *manager().items.back(); }
    bool add(IndicatorConfig config) { return manager().add_indicator(config); }
    std::vector<QString> names() {
        std::vector<QString> out;
        for (const auto& item : manager().items) out.push_back(item->name);
        return out;
    }
};

inline IndicatorConfig named(const char* name, IndicatorConfig extra = {}) {
    extra.insert(QStringLiteral("name"), QString::fromUtf8(name));
    return extra;
}

inline plot::Vec xs(QGraphicsItem* item) { return dynamic_cast<plot::CurveItem*>(item)->getData().first; }

}  // namespace tessaro::indicators::test
