// The replay clock of a chart: start, pause and speed; the tick window that follows the replay
// time in windowed data mode; the throttled trade refresh and the stage error reports.

#include "chart/chart_replay.h"
#include "chart/chart_widget.h"

#include "data/bars.h"
#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "support/clock.h"
#include "support/ui_catalogue.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tessaro {

namespace {

constexpr double REPORT_INTERVAL_S = 5.0;
const char* const TICK_WINDOW_FAILED =
    "Replay đã tạm dừng vì không đọc tiếp được dữ liệu:\n{0}\n\nBiểu đồ giữ nguyên vị trí. Khi file đọc được trở "
    "lại, bấm Chạy để tiếp tục.";

constexpr qint64 NANOS_PER_MS = 1'000'000;
// Whole intervals in `elapsed_s`, counted on whole nanoseconds so that a clock moved by exactly
// n intervals gives n.
long long elapsed_intervals(double elapsed_s, int interval_ms) {
    const long long elapsed_ns = std::llround(elapsed_s * 1e9);
    return elapsed_ns > 0 ? elapsed_ns / (qint64(interval_ms) * NANOS_PER_MS) : 0;
}

int replay_holds = 0;

}  // namespace

ReplayHold::ReplayHold() { ++replay_holds; }
ReplayHold::~ReplayHold() { --replay_holds; }
bool ReplayHold::active() { return replay_holds > 0; }

void ChartWidget::_on_backtest_timer() {
    if (ReplayHold::active()) {
        // The step under way waits for a value; the pace starts afresh once it has it, so the
        // wait is not made up at a burst.
        _replay_pace.since_s.reset();
        return;
    }
    if (_is_master && _skip_ui_update && _backtest_timer->interval() == 0) return _run_skip_mode_batch();

    const QPointer<ChartWidget> self(this);
    const auto running = [&] { return self && _is_backtest_running && _backtest_timer->isActive(); };
    // What the event loop delivers between two timeouts (queued single shots and signals of the
    // step), so that a run of steps sees the same order of events as one step per timeout.
    const auto between_steps = [&] {
        QCoreApplication::sendPostedEvents();
        return running();
    };
    const int interval = _backtest_timer->interval();
    if (!_is_master || interval <= 0) {
        advance_backtest();
        return;
    }
    const Clock& clock = program_clock();
    const double now = clock.monotonic_seconds();
    // An interval set behind the pace's back counts from this timeout, its first due step.
    if (_replay_pace.interval_ms != interval || !_replay_pace.since_s) _set_replay_pace(interval, 1);
    const long long due = _replay_pace.base + elapsed_intervals(now - *_replay_pace.since_s, interval);
    const long long window = std::max<long long>(1, REPLAY_CATCH_UP_WINDOW_MS / interval);
    if (due - _replay_pace.steps > window) _replay_pace.steps = due - window;
    const long long run = std::max<long long>(1, due - _replay_pace.steps);
    // The rest of a run longer than the budget comes at the next timeout, after the event loop
    // has turned.
    const double budget_end_s = now + _replay_batch_budget_ms / 1000.0;
    for (long long k = 0; k < run; ++k) {
        if (k > 0 && (clock.monotonic_seconds() >= budget_end_s || !between_steps())) return;
        advance_backtest();
        if (!self) return;
        ++_replay_pace.steps;
        if (!running() || _backtest_timer->interval() != interval) return;
    }
}

// The master's timeout in skip mode: steps until the budget is spent, delivering what each step
// queued before the next, as one step per timeout would have it delivered.
void ChartWidget::_run_skip_mode_batch() {
    // Whether the chart is still there: a flag on this frame that the chart's destruction clears,
    // read after every step (a guarded pointer's test would cost each step several loads).
    bool alive = true;
    const QMetaObject::Connection watch = connect(this, &QObject::destroyed, [&alive] { alive = false; });
    const auto unwatch = qScopeGuard([&] { QObject::disconnect(watch); });
    const auto budget_ns = qint64(_replay_batch_budget_ms * double(NANOS_PER_MS));
    // With no budget, one step a timeout.
    if (budget_ns <= 0) {
        _run_master_steps(1, alive);
        return;
    }
    QElapsedTimer spent;
    spent.start();
    const auto runs_in_skip_mode = [this] {
        return _is_backtest_running && _skip_ui_update && _backtest_timer->isActive() &&
               _backtest_timer->interval() == 0;
    };
    // The clock is read once REPLAY_BUDGET_CHECK_STEPS steps were made since its last reading.
    long long made = 0;
    long long clock_due = REPLAY_BUDGET_CHECK_STEPS;
    for (;;) {
        // A run of bare steps, the master's quiet step alone with no stage entered, wrote the
        // quote, the cursor, the forming candle and the host's note of the master step, no more:
        // it announced nothing, queued nothing a later step waits for, and left the replay running
        // in skip mode and the timer alone. A run ends at the first step that is not bare, which
        // may have done any of that, or after REPLAY_DELIVERY_STEPS.
        const MasterStepRun run = _run_master_steps(REPLAY_DELIVERY_STEPS, alive);
        if (!alive || (!run.last_bare && !runs_in_skip_mode())) return;
        made += run.made;
        if (made >= clock_due) {
            if (spent.nsecsElapsed() >= budget_ns) return;
            clock_due = made + REPLAY_BUDGET_CHECK_STEPS;
        }
        // What the event loop delivers between two timeouts (queued single shots and signals of
        // the step, other threads' calls).
        QCoreApplication::sendPostedEvents();
        if (!alive || !runs_in_skip_mode()) return;
    }
}

void ChartWidget::_set_replay_pace(int interval_ms, long long due_now) {
    _replay_pace.interval_ms = interval_ms;
    _replay_pace.since_s = program_clock().monotonic_seconds();
    _replay_pace.base = due_now;
    _replay_pace.steps = 0;
}

void ChartWidget::start_backtest(int level) {
    if (!_is_backtest_ready) return;
    // The replay books as it runs (stops, targets, pending fills, the strategy's orders): an
    // account that takes no booking stays where it is.
    if (_is_master && _desk && _desk->refuses_booking()) return;
    try {
        if (_backtest_app) _backtest_app->end_startup_fallback();
    } catch (...) {
        log_caught_failure("ChartWidget::start_backtest (ending the startup fallback)");
    }
    try {
        jump_to_latest_view(true);
    } catch (...) {
        log_caught_failure("ChartWidget::start_backtest (jumping to the latest view)");
    }
    const bool was_running = _is_backtest_running;
    _is_backtest_running = true;
    if (!was_running) emit replayRunningChanged(true);
    _speed = _is_master ? std::clamp(level, MIN_SPEED_LEVEL, MAX_SPEED_LEVEL)
                      : (_backtest_app ? _backtest_app->master_speed() : _speed);
    if (!last_reference_time()) edit_cursor().last_reference_time = current_time();
    if (!last_processed_idx() || !tick_idx())
        _prime_incremental_replay_state(last_reference_time() ? last_reference_time() : current_time());
    if (!_is_master) return;
    if (_skip_ui_update) _open_skip_progress_popup();
    apply_speed(_speed);
    _backtest_timer->start();
    _set_replay_pace(_backtest_timer->interval(), 0);
    if (_backtest_app) _backtest_app->sync_backtest();
}

void ChartWidget::pause_backtest() {
    if (!_is_backtest_running) return;
    if (_is_master) _backtest_timer->stop();
    _is_backtest_running = false;
    emit replayRunningChanged(false);
    if (!last_reference_time()) edit_cursor().last_reference_time = current_time();
    if (_is_master && _backtest_app) {
        _backtest_app->set_master_time(last_reference_time());
        _backtest_app->set_master_speed(_speed);
        _backtest_app->sync_backtest();
        // The account timer rests while paused and the replay's refreshes of the positions and
        // of the account bar are throttled apart: both show the quote the replay stopped at.
        _refresh_trade_ui_throttled(true);
    }
    // Running, a chart redraws at its own pace and draws its forming candle and its bid and ask
    // lines once a frame in between, so the last steps are drawn after its last redraw (its
    // legend among what they left behind) and the lines' last moves may meet a paint of another
    // part of the plot. At the pause every chart shows, once and in full, where the replay
    // stopped. Skip mode draws nothing while it runs.
    if (_skip_ui_update) return;
    const std::vector<ChartWidget*> shown =
        _is_master && _backtest_app ? _backtest_app->charts() : std::vector<ChartWidget*>{this};
    for (ChartWidget* chart : shown)
        if (chart) chart->_redraw_whole_plot();
}

void ChartWidget::apply_speed(std::optional<int> level) {
    if (level) _speed = std::clamp(*level, MIN_SPEED_LEVEL, MAX_SPEED_LEVEL);
    if (!_is_master) return;
    const int interval = _skip_ui_update ? 0 : replay_interval_ms(_speed);
    // Setting an interval restarts a running timer: only a change is applied, so the period
    // stays the interval and skip mode does not restart the timer on every step.
    if (_backtest_timer->interval() != interval) {
        _backtest_timer->setInterval(interval);
        _set_replay_pace(interval, 0);
    }
}

bool ChartWidget::_refresh_tick_window_if_needed(const TimeValue& anchor_time) {
    DataProcessor* dp = _backtest_app ? _backtest_app->data_processor() : nullptr;
    if (!dp || !dp->windowed()) return false;
    std::optional<DateTime> anchor = TimeUtils::normalize_time(anchor_time);
    if (!anchor) anchor = current_time();
    if (!anchor) anchor = last_reference_time();
    if (!anchor || !dp->should_reload_window(*anchor)) return false;
    if (!dp->ensure_window_for_time(*anchor, false, _timeframe)) return false;
    const frame::FramePtr tick_data = dp->filtered_data();
    if (!tick_data || tick_data->height() == 0) return false;
    _timeline_take_arrays(nullptr, dp->get_tick_arrays(tick_data));
    if (_time_array.empty()) return false;
    const std::span<const int64_t> times = _time_array.span();
    const long long found = (long long)(std::upper_bound(times.begin(), times.end(), saturated_nanos(*anchor)) -
                                        times.begin()) - 1;
    const long long pos = std::clamp<long long>(found, 0, _time_array.size - 1);
    edit_cursor().land(pos, _bid_array[pos], _ask_array[pos],
                       _time_array[pos] == NOT_A_TIME
                           ? std::nullopt
                           : std::optional(DateTime::from_micros(unit_to_micros(_time_array[pos], frame::TimeUnit::Nanoseconds))));
    if (_desk) _desk->set_tick_data(tick_data);
    if (_desk) _desk->set_quote(last_close_price(), current_ask_price(), current_time());
    return true;
}

void ChartWidget::_on_tick_window_failure(const std::exception& error) {
    _report_core_runtime_error(QStringLiteral("tick-window"), error);
    const bool was_running = _is_backtest_running;
    pause_backtest();
    if (!was_running || !_backtest_app) return;
    // Composed in Vietnamese: the popup translates the whole, the quoted error with it.
    _backtest_app->show_failure_popup(
        detail::fill_template(QString::fromUtf8(TICK_WINDOW_FAILED), {QString::fromUtf8(error.what())}),
        QStringLiteral("Lỗi"));
}

void ChartWidget::_refresh_trade_ui_throttled(bool force) {
    if (!_is_master || _skip_ui_update || !_desk) return;
    // The panels keep their own pace (and report their own failures); the step only says that
    // its checks are done.
    _desk->announce_step_checked(force);
}

void ChartWidget::_report_core_runtime_error(const QString& scope, const std::exception& error) {
    try {
        const double now = program_clock().monotonic_seconds();
        const auto it = _core_error_report_times.find(scope);
        if (it != _core_error_report_times.end() && now - it->second < REPORT_INTERVAL_S) return;
        _core_error_report_times[scope] = now;
        write_failure_line(scope, error);
    } catch (...) {
        // A report never reaches the replay step.
        log_caught_failure("ChartWidget::_report_core_runtime_error");
    }
}

}  // namespace tessaro
