/*
 * Runs a real ChartWidget and PluginIndicatorManager with no registry and no plug-in files behind
 * them. A test writes metadata into the source's metas, usually through make_meta, sets what a
 * calculation returns, and then adds indicators through PluginChart::manager(). The host hands its
 * own FakeSource to the manager it makes, so both share one object and a test can change metadata
 * or results between redraws. Both must be set before the first add, because that add looks up the
 * plug-in and calculates it.
 */
#pragma once
// A chart whose indicator manager draws plug-ins from a fake source: metadata the test writes
// and series it returns, with the calls and popups counted.

#include "indicators/plugins/ui/plugin_indicator_manager.h"
#include "indicators/ui/indicator_fixtures.h"

#include <QTimer>

#include <functional>
#include <map>

namespace tessaro::indicators::test {

class FakeSource final : public PluginSource {
public:
    std::map<QString, PluginMeta> metas;
    // Answers come from the event loop, as from the registry's worker, instead of at once.
    bool answers_later = false;
    // Has to be set before a calculation: calling an empty std::function throws
    // std::bad_function_call.
    std::function<std::shared_ptr<const PluginResult>(const frame::FramePtr&, const QVariantMap&)> result;
    std::vector<long long> bar_counts;
    std::vector<QVariantMap> params_seen;

    // Matches the key exactly, so metas needs upper-case ids, as the host folds names to upper
    // case before asking. The pointer refers into the map and stays good while other entries come
    // and go, until this one is erased.
    const PluginMeta* meta(const QString& id) override {
        auto it = metas.find(id);
        return it == metas.end() ? nullptr : &it->second;
    }
    std::shared_ptr<const PluginResult> calculate(const QString&, const frame::FramePtr& bars,
                                                  const QVariantMap& params) override {
        // Recorded before result runs, so a calculation that throws is counted too.
        bar_counts.push_back(bars->height());
        params_seen.push_back(params);
        return result(bars, params);
    }
    void calculate_async(const QString& id, const frame::FramePtr& bars, const QVariantMap& params, QObject* receiver,
                         std::function<void(PluginOutcome)> done) override {
        // The qualified name calls the base version; a plain call would come back to this override
        // without end.
        if (!answers_later) return PluginSource::calculate_async(id, bars, params, receiver, std::move(done));
        // The receiver is the timer's context, so an answer is dropped if the receiver is
        // destroyed before the event loop turns. The source is captured by plain pointer and must
        // outlive the wait.
        QTimer::singleShot(0, receiver, [this, id, bars, params, done = std::move(done)] {
            PluginSource::calculate_async(id, bars, params, nullptr, done);
        });
    }
};

class PluginChartHost : public NullChartHost {
public:
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    std::vector<QString> popups;
    bool has_external_indicator(const QString& name) override { return source->meta(name.toUpper()) != nullptr; }
    void show_popup(const QString& message, const QString&) override { popups.push_back(message); }
    std::unique_ptr<tessaro::IndicatorManager> make_indicator_manager(ChartWidget* chart) override {
        return std::make_unique<PluginIndicatorManager>(chart, source);
    }
};

inline PluginSeries numbers(std::vector<double> v) {
    PluginSeries s;
    s.numbers = std::move(v);
    return s;
}
inline PluginSeries flags(std::vector<double> v) {
    PluginSeries s = numbers(std::move(v));
    s.kind = PluginSeries::Kind::Boolean;
    return s;
}
inline PluginSeries generic(QVariantList v) {
    PluginSeries s;
    s.kind = PluginSeries::Kind::Generic;
    s.values = std::move(v);
    return s;
}

// Metadata of one plug-in with the given outputs (required series from their sources).
inline PluginMeta make_meta(const QString& id, const QString& pane,
                            std::vector<std::pair<QString, OrderedConfig>> outputs,
                            std::vector<OrderedConfig> params = {}) {
    PluginMeta m;
    m.id = id;
    // Drops the five characters of the USER_ prefix: USER_LINE becomes "line", the name expected
    // in labels and popups.
    m.name = id.mid(5).toLower();
    m.pane = pane;
    m.version = "1.0.0";
    m.plugin_hash = "hash-1";
    m.values.insert("pane", pane);
    m.params = std::move(params);
    // A band needs its upper and lower series, an hline with a fixed value needs none, and other
    // outputs need their source, or the series named like the output.
    for (const auto& [name, spec] : outputs) {
        const QString type = spec.value("type", "line").toString();
        if (type == "band") {
            m.required_series << spec.value("upper").toString() << spec.value("lower").toString();
        } else if (!(type == "hline" && spec.contains("value"))) {
            m.required_series << spec.value("source", name).toString();
        }
    }
    m.required_series.removeDuplicates();
    // Moved last, since the loop above still reads outputs.
    m.outputs = std::move(outputs);
    return m;
}

// The host is declared before the chart because the chart is built with its address; members are
// destroyed in reverse order, so the chart also goes first.
struct PluginChart {
    PluginChartHost host;
    ChartWidget chart;
    explicit PluginChart(int bars = 200, long long start = 100, long long length = 80)
        : chart(make_bars(bars), DateTime::from_fields(2024, 3, 4), QStringLiteral("M1"), nullptr, &host) {
        set_window(start, length);
    }
    void set_window(long long start, long long length) {
        chart.set_start_idx(start);
        // The slice start is held within 0 and the bar count while the start index stays as given:
        // a start of -5 with length 60 over 60 bars slices rows 0 to 59 and leaves the index at
        // -5.
        chart.set_plot_data(chart.bars()->slice(std::max<long long>(0, std::min<long long>(start, chart.bars()->height())), length));
    }
    PluginIndicatorManager& manager() { return static_cast<PluginIndicatorManager&>(*chart.indicator_manager()); }
    FakeSource& source() { return *host.source; }
    // Every series named by the outputs, `value` at each bar.
    void returns(std::function<PluginResult(long long n)> make) {
        source().result = [make](const frame::FramePtr& bars, const QVariantMap&) {
            return std::make_shared<const PluginResult>(make(bars->height()));
        };
    }
    // Uses at(), so a missing item throws instead of reading past the end.
    ExternalState& state(size_t i = 0) { return *manager().items.at(i)->external_state; }
};

}  // namespace tessaro::indicators::test
