// indicator_demo [--theme NAME] [--only NAME,NAME...] [--screenshot file.png]
// One chart on 1500 generated 15-minute bars carrying every built-in indicator (or the ones
// named): the overlays on the price plot, the panels below it, each with its label. With
// --screenshot it writes the window to a PNG and quits.

#include "chart/chart_host.h"
#include "chart/chart_widget.h"
#include "indicators/ui/indicator_manager.h"
#include "platform/ini/ini_file.h"
#include "support/themes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>

namespace {

using namespace tessaro;

class DemoHost : public NullChartHost {
public:
    ini::IniFile settings;
    const Theme* app_theme = nullptr;
    ini::IniFile* config() override { return &settings; }
    const Theme* theme() override { return app_theme; }
    std::unique_ptr<IndicatorManager> make_indicator_manager(ChartWidget* chart) override {
        return std::make_unique<indicators::IndicatorManager>(chart);
    }
};

// Bars every 15 minutes from Monday 4 March 2024: a trending random walk with daily swings.
frame::FramePtr demo_bars(int n) {
    std::mt19937 rng(23);
    std::normal_distribution<double> step(0.05, 1.6);
    std::uniform_real_distribution<double> wick(0.3, 2.5);
    std::vector<int64_t> times;
    std::vector<double> cols[9];
    double price = 2040;
    const int64_t start = DateTime::from_fields(2024, 3, 4).micros();
    for (int i = 0; i < n; ++i) {
        const double o = price, c = o + step(rng) + 4 * std::sin(i / 40.0) * 0.3;
        const double h = std::max(o, c) + wick(rng), l = std::min(o, c) - wick(rng);
        price = c;
        times.push_back(start + int64_t(i) * 15 * 60'000'000LL);
        const double row[9] = {o, h, l, c, o + 0.3, h + 0.3, l + 0.3, c + 0.3, 50.0 + (i * 53) % 90};
        for (int k = 0; k < 9; ++k) cols[k].push_back(row[k]);
    }
    std::vector<frame::Column> columns{frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds)};
    const char* names[9] = {"open", "high", "low", "close", "ask_open", "ask_high", "ask_low", "ask_close", "volume"};
    for (int k = 0; k < 9; ++k) columns.push_back(frame::Column::from_float64(names[k], cols[k]));
    return frame::Frame::make(std::move(columns));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption theme_opt("theme", "Theme name.", "name", "Midnight");
    QCommandLineOption only_opt("only", "Comma-separated indicator names.", "names");
    QCommandLineOption shot_opt("screenshot", "Write the window to this PNG and quit.", "file");
    // ---- replay steps: the chart grows bar by bar before the picture, as in a replay ----
    QCommandLineOption steps_opt("steps", "Bars the chart gains one by one after the indicators are added.", "n", "0");
    parser.addOption(steps_opt);
    // ---- end of replay steps ----
    parser.addOptions({theme_opt, only_opt, shot_opt});
    parser.process(app);

    DemoHost host;
    host.settings.add_section("Settings");
    host.settings.set("Settings", "show_volume", "False");
    const Theme& theme = theme_by_name(parser.value(theme_opt));
    host.app_theme = &theme;
    // The labels take their text colour from the application, as under the main window's theme.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::WindowText, QColor(QString::fromUtf8(theme.text.data(), qsizetype(theme.text.size()))));
    QApplication::setPalette(palette);
    const frame::FramePtr bars = demo_bars(1500);
    const DateTime last = DateTime::from_micros(bars->column("datetime").i64().back());
    // ---- replay steps ----
    const int steps = std::max(0, parser.value(steps_opt).toInt());
    ChartWidget chart(bars->slice(0, bars->height() - steps), last, QStringLiteral("M15"), nullptr, &host);
    // ---- end of replay steps ----
    chart.apply_chart_theme(theme);
    chart.resize(1600, 1000);
    chart.show();
    chart.jump_to_latest_view(true);

    QStringList names = {"SMA", "EMA",  "VWAP",       "BOLLINGER", "ICHIMOKU", "SUPERTREND", "VOLUME_PROFILE", "PIVOT",
                         "RSI", "MACD", "STOCHASTIC", "ATR",       "CCI",      "ADX",        "WILLIAMS_R",     "OBV"};
    if (parser.isSet(only_opt)) names = parser.value(only_opt).split(',');
    auto& manager = static_cast<indicators::IndicatorManager&>(*chart.indicator_manager());
    for (const QString& name : names) {
        indicators::IndicatorConfig config{{"name", name}};
        if (name == "EMA") config["period"] = 50, config["color"] = "#FFA500";
        if (!manager.add_indicator(config)) std::cout << "not added: " << name.toStdString() << "\n";
    }
    chart.update_plot(true);
    // ---- replay steps ----
    for (int i = steps - 1; i >= 0; --i) {
        chart.set_bars(bars->slice(0, bars->height() - i));
        chart.jump_to_latest_view(true);
        chart.update_plot(true);
    }
    // ---- end of replay steps ----
    if (const auto range = manager.overlay_y_range())
        std::cout << "overlay range " << range->first << " .. " << range->second << "\n";

    if (parser.isSet(shot_opt)) {
        QTimer::singleShot(300, &app, [&] {
            const bool ok = chart.grab().save(parser.value(shot_opt));
            std::cout << (ok ? "wrote " : "could not write ") << parser.value(shot_opt).toStdString() << "\n";
            app.exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
