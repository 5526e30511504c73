#pragma once
// What the chart-window files of the main window share: the wiring of a follower to the master
// and of the play button to the replay, the guard of the engine's plain chart pointer, the timeframe button ticked without its signals,
// the report of a deferred step's failure and the time of the master's tick.

#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/stored_title_window.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QSignalBlocker>

namespace tessaro {
class VavororeZiz;
}

namespace tessaro::detail {

inline void connect_follower(ChartWidget* master, ChartWidget* follower) {
    QObject::connect(master, &ChartWidget::endTimeChanged, follower, &ChartWidget::on_end_time_changed);
    QObject::connect(master, &ChartWidget::crosshairTimeChanged, follower, &ChartWidget::on_crosshair_time_changed);
}

// The account's pending orders go with the replay clock: the chart that gives up the master's
// place hands its list to the one that takes it, which triggers, shows and saves them from then on,
// and what was told about their refused fills goes with them.
inline void hand_over_pending_orders(ChartWidget* from, ChartWidget* to) {
    if (!from || !to || from == to || from->pending_orders().empty()) return;
    from->hand_pending_orders_to(*to);
}

// The play button follows the master's replay, whoever started or paused it; the strategy row's
// line tells the entries the strategy could not place on the chart.
void connect_chart_to_window(ChartWidget* chart, VavororeZiz* window);

// The engine keeps a plain pointer to its chart: a deleted chart must not stay there.
inline void clear_engine_chart_on_destroy(ChartWidget* chart, TradingDesk* desk, QObject* context) {
    if (!desk) return;
    TradingChart* as_engine_chart = chart;
    QObject::connect(chart, &QObject::destroyed, context, [desk, as_engine_chart] {
        if (desk->engine().chart_widget == as_engine_chart) desk->set_chart(nullptr);
    });
}

// The first button reading `timeframe`, ticked with the group's signals blocked.
inline void tick_timeframe_button(QButtonGroup* group, const QString& timeframe) {
    if (!group) return;
    for (QAbstractButton* button : group->buttons()) {
        if (button->text() != timeframe) continue;
        const QSignalBlocker block(group);
        button->setChecked(true);
        return;
    }
}

// The title of a chart window: the stored one of a window that keeps its own.
inline QString window_title(QWidget* window) {
    auto* stored = dynamic_cast<StoredTitleWindow*>(window);
    return stored ? stored->stored_title() : window->windowTitle();
}
inline void set_window_title(QWidget* window, const QString& title) {
    if (auto* stored = dynamic_cast<StoredTitleWindow*>(window))
        stored->set_stored_title(title);
    else
        window->setWindowTitle(title);
}

// Runs a deferred chart step; what it throws is reported, never passed to the event loop.
template <typename F>
void report_failures(const char* scope, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        write_core_line(QStringLiteral("[Charts] %1: %2").arg(QLatin1String(scope), QString::fromUtf8(e.what())));
    }
}

// The time of the tick the master stands on; `master_time` while the master stands on none. After a
// move to a time between ticks `master_time` is the time asked for, and a chart built for it stands
// on its bar's opening tick, earlier: a window cut there would show ticks the replay has not reached.
inline std::optional<DateTime> master_tick_time(const std::vector<ChartWidget*>& charts,
                                                const std::optional<DateTime>& master_time) {
    for (ChartWidget* chart : charts)
        if (chart && chart->is_master()) {
            if (const std::optional<DateTime> t = TimeUtils::normalize_time(chart->current_time())) return t;
            break;
        }
    return master_time;
}

}  // namespace tessaro::detail
