#pragma once
// Small bar frames, a fake main window and a chart that records what its later members are asked.

#include "chart/chart_host.h"
#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "data/data_processor.h"
#include "platform/ini/ini_file.h"
#include "platform/plot/view_box.h"
#include "support/themes.h"
#include "support/ui_language.h"

#include <QString>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::test {

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double Inf = std::numeric_limits<double>::infinity();

inline DateTime bar_start() { return DateTime::from_fields(2024, 3, 4); }

// `n` bars from 4 March 2024 00:00, one every `minutes`, prices around 100.
inline frame::FramePtr make_bars(int n, long long minutes = 1, DateTime start = bar_start()) {
    std::vector<int64_t> times;
    std::vector<double> open, high, low, close, volume;
    for (int i = 0; i < n; ++i) {
        times.push_back(start.micros() + int64_t(i) * minutes * 60'000'000LL);
        const double o = 100 + std::sin(i * 0.1) * 5;
        const double c = o + ((i % 3) - 1) * 0.5;
        open.push_back(o);
        close.push_back(c);
        high.push_back(std::max(o, c) + 0.3);
        low.push_back(std::min(o, c) - 0.3);
        volume.push_back(10 + i);
    }
    const auto plus = [](std::vector<double> v, double d) {
        for (double& x : v) x += d;
        return v;
    };
    return frame::Frame::make({
        frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds),
        frame::Column::from_float64("open", open),
        frame::Column::from_float64("high", high),
        frame::Column::from_float64("low", low),
        frame::Column::from_float64("close", close),
        frame::Column::from_float64("ask_open", plus(open, 0.1)),
        frame::Column::from_float64("ask_high", plus(high, 0.1)),
        frame::Column::from_float64("ask_low", plus(low, 0.1)),
        frame::Column::from_float64("ask_close", plus(close, 0.1)),
        frame::Column::from_float64("volume", volume),
    });
}

// Puts the candle view at exactly `y` (and `x` when given), without padding. A chart's automatic
// fit keeps later ranges within one span of its candles; a test that places the view elsewhere
// first gives the view box back the limits of a new plot.
inline void set_view_range(plot::ViewBox* box, std::optional<plot::Range> x, plot::Range y) {
    box->setLimits({.yMin = -chart_constants::VIEW_Y_LIMIT, .yMax = chart_constants::VIEW_Y_LIMIT});
    box->setRange(x, y, 0.0);
}

// Switches the interface language for the life of the scope.
class LanguageScope {
public:
    explicit LanguageScope(const char* language) : _saved(ui_language()) { set_ui_language(QString::fromUtf8(language)); }
    ~LanguageScope() { set_ui_language(_saved); }

private:
    QString _saved;
};

// A right press on a chart opens the order menu; in a test that does not look at it, the menu
// closes at once instead of running its modal loop.
inline bool close_order_menus(ChartWidget& chart) {
    chart.set_order_menu_runner([](QMenu&) -> QAction* { return nullptr; });
    return true;
}

// The main window as the chart tests need it.
class ChartTestHost : public NullChartHost {
public:
    ini::IniFile settings;
    bool has_config = true;
    const Theme* app_theme = nullptr;
    DataProcessor* processor = nullptr;
    std::vector<QString>* calls = nullptr;  // where the fake drawing manager records

    ini::IniFile* config() override { return has_config ? &settings : nullptr; }
    const Theme* theme() override { return app_theme; }
    DataProcessor* data_processor() override { return processor; }
    DrawingManager* make_drawing_manager(plot::PlotItem* plot, ChartWidget* chart) override;

    void set(const char* key, const char* value) {
        if (!settings.has_section(QStringLiteral("Settings"))) settings.add_section(QStringLiteral("Settings"));
        settings.set(QStringLiteral("Settings"), QString::fromUtf8(key), QString::fromUtf8(value));
    }
};

class RecordingDrawingManager : public DrawingManager {
public:
    RecordingDrawingManager(plot::PlotItem* plot, ChartWidget* chart, std::vector<QString>* calls)
        : DrawingManager(plot, chart), calls(calls) {}
    void connect_mouse_events(plot::GraphicsScene* scene) override {
        if (calls) calls->push_back(QStringLiteral("connect_mouse_events"));
        connected_scene = scene;
    }
    void schedule_position_view_sync() override {
        if (calls) calls->push_back(QStringLiteral("schedule_position_view_sync"));
    }
    std::vector<QString>* calls;
    plot::GraphicsScene* connected_scene = nullptr;
};

inline DrawingManager* ChartTestHost::make_drawing_manager(plot::PlotItem* plot, ChartWidget* chart) {
    return new RecordingDrawingManager(plot, chart, calls);
}

// A chart whose later members record their calls (only after construction: a constructor
// calls its own class's members).
class RecordingChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    using ChartWidget::_clear_full_update_due;
    // Items of the modes put in place by hand.
    using ChartWidget::set_close_line;
    using ChartWidget::set_up_bars;
    using ChartWidget::set_volume_viewbox;
    std::vector<QString>* calls = nullptr;
    struct Zoom {
        int count;
        std::optional<long long> endpoint;
        bool full;
    };
    std::vector<Zoom> zooms;
    int plot_updates = 0;
    std::optional<bool> last_full_update;

    void note(const char* what) {
        if (calls) calls->push_back(QString::fromLatin1(what));
    }
    void update_price_labels_position() override { note("update_price_labels_position"); }
    void _position_tv_right_handle() override { note("_position_tv_right_handle"); }
    void _sync_position_line_label_positions() override { note("_sync_position_line_label_positions"); }
    void update_position_hlines() override { note("update_position_hlines"); }
    void update_sl_tp_lines() override { note("update_sl_tp_lines"); }
    void update_trailing_sl_lines_only() override { note("update_trailing_sl_lines_only"); }
    void _tv_restore_running_replay_view() override { note("_tv_restore_running_replay_view"); }
    void update_plot(bool full) override {
        ++plot_updates;
        last_full_update = full;
    }
    void _tv_set_num_candles_right_anchored(int n, std::optional<long long> endpoint, bool full) override {
        zooms.push_back({n, endpoint, full});
    }
};

}  // namespace tessaro::test
