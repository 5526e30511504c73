// plugin_chart_demo [--screenshot file.png]
// A chart of 400 generated bars with three plug-ins from a stand-in source: an overlay with a
// line, a band, markers, a level and candle colours; a panel with a histogram, a line and a
// level; and a panel plug-in paused after repeated failures.

#include "chart/chart_host.h"
#include "chart/chart_widget.h"
#include "indicators/plugins/ui/plugin_indicator_manager.h"
#include "platform/ini/ini_file.h"
#include "support/themes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cmath>
#include <iostream>
#include <map>

namespace {

using namespace tessaro;
using indicators::OrderedConfig;
using indicators::PluginMeta;
using indicators::PluginResult;
using indicators::PluginSeries;

// Shows a chart of generated bars with plug-in indicators whose values come from an in-memory
// source. The host gives its source to the indicator manager it creates for the chart, and main
// fills that source's metadata before adding an indicator by name. calculate turns the bars into
// named series, and the outputs in the metadata say how those names are drawn. A third plug-in is
// added and then has errors reported against it by hand, to show the paused state.
PluginSeries series(std::vector<double> v, PluginSeries::Kind kind = PluginSeries::Kind::Numeric) {
    PluginSeries s;
    s.kind = kind;
    s.numbers = std::move(v);
    return s;
}

// Holds plug-in metadata by id and computes results on request. It keeps no results, so each
// calculate call works from the bars and parameters it is given.
class DemoSource final : public indicators::PluginSource {
public:
    std::map<QString, PluginMeta> metas;
    // The returned pointer goes into the map. Inserting other ids later leaves it valid, as
    // std::map does not move its nodes, but erasing that id would not.
    const PluginMeta* meta(const QString& id) override {
        auto it = metas.find(id);
        return it == metas.end() ? nullptr : &it->second;
    }
    std::shared_ptr<const PluginResult> calculate(const QString& id, const frame::FramePtr& bars,
                                                  const QVariantMap& params) override {
        // Falls back to 20 when no period is passed, the same default that the metadata declares.
        const int period = params.value("period", 20).toInt();
        const auto& close = bars->column("close");
        const long long n = bars->height();
        // Bars without a full history stay NaN in the averages, bands and momentum, while the
        // breakout signal and the tone start at 0.
        std::vector<double> ma(size_t(n), NAN), up(size_t(n), NAN), lo(size_t(n), NAN), sig(size_t(n), 0),
            colour(size_t(n), 0), hist(size_t(n), NAN), mom(size_t(n), NAN);
        // Starts at period, not period - 1, because momentum reads the close that many bars back.
        // With 20, the first computed bar is 20: its average covers bars 1 to 20 and its momentum
        // reads bar 0. With no more bars than the period, the loop does not run.
        for (long long i = period; i < n; ++i) {
            double sum = 0, sq = 0;
            for (long long k = i - period + 1; k <= i; ++k) sum += close.as_double(k);
            const double mean = sum / period;
            for (long long k = i - period + 1; k <= i; ++k) sq += std::pow(close.as_double(k) - mean, 2);
            // Divides by the full period, which makes this the population deviation. The bands
            // then lie two deviations either side of the mean.
            const double sd = std::sqrt(sq / period);
            ma[size_t(i)] = mean;
            up[size_t(i)] = mean + 2 * sd;
            lo[size_t(i)] = mean - 2 * sd;
            // Strictly above the upper band: a close exactly on it gives no signal.
            sig[size_t(i)] = (close.as_double(i) > up[size_t(i)]) ? 1 : 0;
            colour[size_t(i)] = close.as_double(i) - mean;
            mom[size_t(i)] = close.as_double(i) - close.as_double(i - period);
            hist[size_t(i)] = mom[size_t(i)] / 2;
        }
        if (id == "USER_BANDS")
            return std::make_shared<const PluginResult>(PluginResult{{"mid", series(ma)},
                                                                     {"upper", series(up)},
                                                                     {"lower", series(lo)},
                                                                     {"breakout", series(sig, PluginSeries::Kind::Boolean)},
                                                                     {"tone", series(colour)}});
        // Any id other than USER_BANDS ends here, so USER_PAUSED can use the same series names as
        // USER_MOMENTUM.
        return std::make_shared<const PluginResult>(PluginResult{{"hist", series(hist)}, {"momentum", series(mom)}});
    }
};

// Builds metadata with a single parameter, period. The pane is stored twice, as a field and under
// the key pane in values, and the two must agree.
PluginMeta meta(const QString& id, const QString& name, const QString& pane,
                std::vector<std::pair<QString, OrderedConfig>> outputs, QStringList required) {
    PluginMeta m;
    m.id = id;
    m.name = name;
    m.pane = pane;
    m.values.insert("pane", pane);
    m.version = "1.0.0";
    m.params = {OrderedConfig{{"name", "period"}, {"default", 20}, {"label", "Period"}}};
    m.outputs = std::move(outputs);
    m.required_series = required;
    return m;
}

class DemoHost : public NullChartHost {
public:
    ini::IniFile settings;
    // Not owned, and null until main sets it, which has to happen before the chart is given this
    // host.
    const Theme* app_theme = nullptr;
    std::shared_ptr<DemoSource> source = std::make_shared<DemoSource>();
    ini::IniFile* config() override { return &settings; }
    const Theme* theme() override { return app_theme; }
    // Looks names up in upper case, so the keys in metas must be upper case too: user_bands finds
    // USER_BANDS.
    bool has_external_indicator(const QString& name) override { return source->meta(name.toUpper()) != nullptr; }
    void show_popup(const QString& message, const QString&) override { std::cerr << message.toStdString() << "\n"; }
    // The manager receives the same source object that main edits, so metadata inserted after the
    // chart is built can still be found.
    std::unique_ptr<IndicatorManager> make_indicator_manager(ChartWidget* chart) override {
        return std::make_unique<indicators::PluginIndicatorManager>(chart, source);
    }
};

frame::FramePtr demo_bars(int n) {
    std::vector<int64_t> times;
    std::vector<double> cols[5];
    double price = 2040;
    const int64_t start = DateTime::from_fields(2024, 3, 4).micros();
    for (int i = 0; i < n; ++i) {
        // Each bar opens at the previous close. The 0.05 adds a slight upward drift to the two
        // waves.
        const double o = price, c = o + 1.8 * std::sin(i * 0.37) + 0.9 * std::cos(i * 0.11) + 0.05;
        price = c;
        times.push_back(start + int64_t(i) * 15 * 60'000'000LL);
        // The order here must match names below, since values and column names are paired by
        // position alone. Volume runs from 50 to 139: i = 2 gives 50 + 106 % 90 = 66.
        const double row[5] = {o, std::max(o, c) + 0.8, std::min(o, c) - 0.8, c, 50.0 + (i * 53) % 90};
        for (int k = 0; k < 5; ++k) cols[k].push_back(row[k]);
    }
    std::vector<frame::Column> columns{frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds)};
    const char* names[5] = {"open", "high", "low", "close", "volume"};
    for (int k = 0; k < 5; ++k) columns.push_back(frame::Column::from_float64(names[k], cols[k]));
    return frame::Frame::make(std::move(columns));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption shot_opt("screenshot", "Write the window to this PNG and quit.", "file");
    parser.addOption(shot_opt);
    // Handles --help and unknown options by itself and ends the process there, so the code below
    // sees only valid arguments.
    parser.process(app);

    // Declared before the chart, which holds a pointer to it, so it is destroyed after the chart.
    DemoHost host;
    host.settings.add_section("Settings");
    host.settings.set("Settings", "show_volume", "False");
    host.app_theme = &theme_by_name("Mint Minimal");
    auto& metas = host.source->metas;
    // An output key need not be a computed series: band refers to upper and lower, and level is a
    // constant at 2050. The last list names the five series that calculate returns for this id.
    metas["USER_BANDS"] = meta("USER_BANDS", "Bands <b>demo</b>", "overlay",
                               {{"mid", {{"type", "line"}, {"color", "#1565C0"}, {"width", 2}}},
                                {"band", {{"type", "band"}, {"upper", "upper"}, {"lower", "lower"}, {"color", "#42A5F5"}, {"opacity", 40}}},
                                {"breakout", {{"type", "marker"}, {"color", "#FF6F00"}, {"signal", true}, {"price", "high"}}},
                                {"level", {{"type", "hline"}, {"value", 2050}, {"color", "#6A1B9A"}}},
                                {"tone", {{"type", "candle_color"}, {"positive_color", "#00897B"}, {"negative_color", "#C62828"}}}},
                               {"mid", "upper", "lower", "breakout", "tone"});
    // Here zero is a fixed level without a series, so only hist and momentum are listed as
    // required.
    metas["USER_MOMENTUM"] = meta("USER_MOMENTUM", "Momentum", "panel",
                                  {{"hist", {{"type", "histogram"}, {"color", "#26A69A"}}},
                                   {"momentum", {{"type", "line"}, {"color", "#EF6C00"}, {"style", "dot"}}},
                                   {"zero", {{"type", "hline"}, {"value", 0}, {"color", "#9E9E9E"}}}},
                                  {"hist", "momentum"});

    ChartWidget chart(demo_bars(400), DateTime::from_fields(2024, 3, 4), "M15", nullptr, &host);
    chart.resize(1400, 900);
    chart.show();
    chart.update_plot(true);
    // The last 150 bars as the window, drawn as the replay would show them.
    chart.set_start_idx(chart.bars()->height() - 150);
    // With 400 bars the window starts at index 250 and covers rows 250 to 399. The start index is
    // set first because the slice reads it back.
    chart.set_plot_data(chart.bars()->slice(chart.start_idx(), 150));
    chart.draw_candlestick(chart.plot_data(), true);
    // The downcast holds because DemoHost creates no other kind of manager. A host returning
    // another type would make this undefined behaviour.
    auto& manager = static_cast<indicators::PluginIndicatorManager&>(*chart.indicator_manager());
    std::cerr << "plot_data rows: " << (chart.plot_data() ? chart.plot_data()->height() : -1) << "\n";
    const bool bands = manager.add_indicator({{"name", "USER_BANDS"}});
    // Passes its own period of 14, so its values begin at bar 14 instead of 20.
    const bool momentum = manager.add_indicator({{"name", "USER_MOMENTUM"}, {"params", QVariantMap{{"period", 14}}}});
    if (!bands || !momentum) std::cerr << "a plug-in was not added\n";
    // A plug-in that failed at every redraw since it was added: paused, its values cleared.
    metas["USER_PAUSED"] = metas["USER_MOMENTUM"];
    metas["USER_PAUSED"].name = "Paused momentum";
    // The metadata entry must exist by now, as names are looked up in metas.
    manager.add_indicator({{"name", "USER_PAUSED"}});
    // Guards back(), which is undefined on an empty list. Five errors in a row stand for five
    // failed redraws.
    if (!manager.items.empty())
        for (int i = 0; i < 5; ++i)
            manager._set_external_error(*manager.items.back(), QString("ZeroDivisionError: division by zero"));
    // Comes after the errors, so the chart is drawn with the third plug-in's failed state.
    manager.redraw_all();

    if (parser.isSet(shot_opt)) {
        // Waits 600 ms inside the event loop so that the window is painted before the grab.
        // Without the option the window stays open until the user closes it.
        QTimer::singleShot(600, [&] {
            chart.grab().save(parser.value(shot_opt));
            app.quit();
        });
    }
    return app.exec();
}
