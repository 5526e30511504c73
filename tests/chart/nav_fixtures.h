/*
 * Doubles for navigation tests, where the chart's own state changes for real but the costly or
 * modal parts are replaced. The host holds plain fields that the chart reads and writes through
 * virtual members, and it supplies a drawing manager that logs calls as strings. The chart counts
 * redraws without drawing, while jumps and candle-count changes are recorded and normally passed
 * on to the real code. Work the chart defers to the event loop takes effect only once the test
 * pumps events.
 */
#pragma once
// A chart whose redraws, restores, order menu and measurement are counted, on a host with the
// drawing keys and the replay-point state, and a drawing manager that records its calls.

#include "chart_fixtures.h"

#include "chart/chart_widget_p.h"
#include "platform/frame/combine.h"
#include "platform/plot/events.h"

#include <stdexcept>

#include <QApplication>
#include <QGraphicsSceneMouseEvent>

namespace tessaro::test {

class NavDrawingManager : public DrawingManager {
public:
    using DrawingManager::DrawingManager;
    std::vector<QString> calls;
    void clear_all() override { calls.push_back(QStringLiteral("clear_all")); }
    void on_button_press(QGraphicsSceneMouseEvent*) override { calls.push_back(QStringLiteral("on_button_press")); }
    void _handle_mouse_release(QPointF) override { calls.push_back(QStringLiteral("release")); }
    void add_object(const QString& type, const std::vector<QPointF>&, const QString& color,
                    const QString& content) override {
        // The points are left out of the entry: type "line", color "red" and empty content are
        // logged as "line|red|".
        calls.push_back(type + "|" + color + "|" + content);
    }
};

class NavHost : public ChartTestHost {
public:
    std::optional<QString> key;
    // Each requested mode is appended, including an empty optional, and `key` is left as it was.
    std::vector<std::optional<QString>> modes;
    bool point_mode = false;
    ChartWidget* cut_chart = nullptr;
    std::optional<DateTime> master;
    std::vector<ChartWidget*> chart_list;
    int ends = 0;
    std::optional<QString> drawing_key() override { return key; }
    void set_drawing_key(const std::optional<QString>& k) override { key = k; }
    void set_drawing_mode(std::optional<QString> m) override { modes.push_back(m); }
    bool replay_point_mode() override { return point_mode; }
    ChartWidget* replay_cut_chart() override { return cut_chart; }
    std::optional<DateTime> master_time() override { return master; }
    void set_master_time(std::optional<DateTime> t) override { master = t; }
    std::vector<ChartWidget*> charts() override { return chart_list; }
    void _handle_training_replay_end() override { ++ends; }
    DrawingManager* make_drawing_manager(plot::PlotItem* plot, ChartWidget* chart) override {
        return new NavDrawingManager(plot, chart);
    }
};

class NavChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    using ChartWidget::_clear_full_update_due;
    using ChartWidget::_clear_indicator_dirty;
    // The initializer runs after the ChartWidget base is built, so the menu runner is in place
    // before a test can send a press.
    bool menus_closed = close_order_menus(*this);
    int full_updates = 0, light_updates = 0, restores = 0, jumps = 0;
    std::vector<std::pair<int, std::optional<long long>>> count_changes;
    bool fake_counts = false;
    // The conditional picks one of the two counters and increments that one; nothing is drawn.
    void update_plot(bool full) override { ++(full ? full_updates : light_updates); }
    void _tv_restore_running_replay_view() override { ++restores; }
    void jump_to_latest_view(bool refresh) override {
        ++jumps;
        ChartWidget::jump_to_latest_view(refresh);
    }
    // The request is recorded either way; with `fake_counts` set, the real change of the view is
    // skipped.
    void _tv_set_num_candles_right_anchored(int n, std::optional<long long> e, bool full) override {
        count_changes.push_back({n, e});
        if (!fake_counts) ChartWidget::_tv_set_num_candles_right_anchored(n, e, full);
    }
    // A stand-in history loader: `history_gain` bars one minute apart before the first bar.
    std::optional<long long> history_gain;
    bool history_fails = false;
    std::vector<std::optional<long long>> history_requests;
    // Without `history_gain` the real loader runs. The request is logged before the simulated
    // failure, which throws before the bars or indices change. With a gain of 3 and a first bar at
    // 00:00, bars at 23:57, 23:58 and 23:59 go in front, and a start index of 5 becomes 8, still
    // on the same bar. The chart needs at least one bar here, since the first time is
    // dereferenced.
    long long _prepend_history_bars(std::optional<long long> requested) override {
        if (!history_gain) return ChartWidget::_prepend_history_bars(requested);
        history_requests.push_back(requested);
        if (history_fails) throw std::runtime_error("history");
        const long long n = *history_gain;
        if (n <= 0) return 0;
        const DateTime first = *detail::frame_time_at(bars()->column("datetime"), 0);
        set_bars(frame::concat_vertical({make_bars(int(n), 1, first - std::chrono::minutes(n)), bars()}));
        if (backtest_idx()) set_replay_bar(*backtest_idx() + n);
        set_start_idx(start_idx() + n);
        return n;
    }
    // The cast is unchecked, so it is valid only when the chart's manager came from NavHost.
    NavDrawingManager* drawings() { return static_cast<NavDrawingManager*>(drawing_manager()); }
};

// Runs the zero-delay single shots queued so far.
inline void run_queued() {
    // Repeated passes give a shot queued by an earlier shot its turn too.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace tessaro::test
