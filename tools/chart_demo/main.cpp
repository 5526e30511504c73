// chart_demo [--theme NAME] [--no-grid] [--timeframe TF] [--screenshot file.png]
// One chart on 600 generated hourly bars. With --screenshot it renders the window into the file
// and quits; otherwise it stays open.

#include "chart/chart_host.h"
#include "chart/chart_widget.h"
#include "platform/ini/ini_file.h"
#include "platform/plot/view_box.h"
#include "support/themes.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTimer>

#include <cmath>
#include <iostream>
#include <random>

namespace {

using namespace tessaro;

frame::FramePtr generated_bars(int n) {
    std::mt19937 rng(11);
    std::normal_distribution<double> step(0, 2.0);
    std::uniform_real_distribution<double> wick(0.2, 3.0);
    std::vector<int64_t> times;
    std::vector<double> open, high, low, close, ask_open, ask_high, ask_low, ask_close, volume;
    const DateTime start = DateTime::from_fields(2024, 3, 4);
    double price = 2050;
    for (int i = 0; i < n; ++i) {
        const double o = price, c = o + step(rng);
        const double h = std::max(o, c) + wick(rng), l = std::min(o, c) - wick(rng);
        price = c;
        times.push_back(start.micros() + int64_t(i) * 3'600'000'000LL);
        open.push_back(o);
        high.push_back(h);
        low.push_back(l);
        close.push_back(c);
        ask_open.push_back(o + 0.3);
        ask_high.push_back(h + 0.3);
        ask_low.push_back(l + 0.3);
        ask_close.push_back(c + 0.3);
        volume.push_back(100 + i % 50);
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds),
                               frame::Column::from_float64("open", open), frame::Column::from_float64("high", high),
                               frame::Column::from_float64("low", low), frame::Column::from_float64("close", close),
                               frame::Column::from_float64("ask_open", ask_open),
                               frame::Column::from_float64("ask_high", ask_high),
                               frame::Column::from_float64("ask_low", ask_low),
                               frame::Column::from_float64("ask_close", ask_close),
                               frame::Column::from_float64("volume", volume)});
}

class DemoHost : public ChartHost {
public:
    ini::IniFile settings;
    const Theme* app_theme = nullptr;
    ini::IniFile* config() override { return &settings; }
    const Theme* theme() override { return app_theme; }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption theme_opt("theme", "Theme name.", "name", "Midnight");
    QCommandLineOption grid_opt("no-grid", "Hide the grid.");
    QCommandLineOption tf_opt("timeframe", "Timeframe code.", "tf", "H1");
    QCommandLineOption shot_opt("screenshot", "Write the window to this PNG and quit.", "file");
    parser.addOptions({theme_opt, grid_opt, tf_opt, shot_opt});
    parser.process(app);

    DemoHost host;
    host.settings.add_section("Settings");
    host.settings.set("Settings", "show_grid", parser.isSet(grid_opt) ? "False" : "True");
    const Theme& theme = theme_by_name(parser.value(theme_opt));
    host.app_theme = &theme;
    TradingSystem engine(QStringLiteral("XAUUSD"));
    const frame::FramePtr bars = generated_bars(600);

    ChartWidget chart(bars, DateTime::from_fields(2024, 3, 4), parser.value(tf_opt), &engine, &host);
    chart.apply_chart_theme(theme);
    chart.resize(1200, 700);
    chart.setWindowTitle("chart_demo");
    chart.show();

    // The viewport fitting comes with the navigation; here the demo frames the window itself.
    chart.plot_data = chart.get_visible_data();
    const frame::FramePtr& window = chart.plot_data;
    double lo = INFINITY, hi = -INFINITY;
    for (double v : window->column("low").f64()) lo = std::min(lo, v);
    for (double v : window->column("high").f64()) hi = std::max(hi, v);
    chart.candle_plot->getViewBox()->setRange(plot::Range{-0.5, double(window->height()) + 5}, plot::Range{lo, hi}, 0.0);
    chart.time_axis->sync_plot_window(window, true);
    const int64_t last = window->height() - 1;
    const DateTime last_time = DateTime::from_micros(window->column("datetime").i64()[size_t(last)]);
    chart.last_candle_label->setText(QString::asprintf(
        "Time: %s | O: %.2f H: %.2f L: %.2f C: %.2f", last_time.strftime("%Y-%m-%d %H:%M").c_str(),
        window->column("open").f64()[size_t(last)], window->column("high").f64()[size_t(last)],
        window->column("low").f64()[size_t(last)], window->column("close").f64()[size_t(last)]));

    if (parser.isSet(shot_opt)) {
        QTimer::singleShot(200, &app, [&] {
            const bool ok = chart.grab().save(parser.value(shot_opt));
            std::cout << (ok ? "wrote " : "could not write ") << parser.value(shot_opt).toStdString() << "\n";
            app.exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
