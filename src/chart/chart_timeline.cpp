// The chart's timeline: the candle duration, the rewind and the forward jump of a paused replay,
// the timeframe change at the replay time and the reset to the state before any replay.

#include "chart/chart_replay.h"
#include "chart/chart_replay_p.h"
#include "chart/chart_widget.h"
#include "chart/chart_widget_p.h"
#include "chart/constants.h"
#include "data/bars.h"
#include "data/data_processor.h"
#include "chart/chart_layout_widget.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QAbstractButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace cc = chart_constants;

namespace {
// Moves a chart along its tick data. A rewind or forward jump picks a target time, lets the data
// processor load another window if its data is windowed, finds the last tick at or before the
// target, rebuilds the bars and puts the cursor on that tick; a shared tail then primes the replay
// state and redraws. A timeframe change rebuilds the bars around an anchor time instead, and reset
// empties the state and initializes the backtest again. The held tick arrays belong to one source
// frame, so whoever loads another window must drop or replace them.
constexpr int JUST_CHANGED_TIMEFRAME_RESET_MS = 250;
constexpr int RESET_NUM_CANDLES = 200;
const QString FALLBACK_TIMEFRAME = QStringLiteral("M1");

// The number of ticks at or before `t`.
long long ticks_at_or_before(const TickArrays& arrays, DateTime t) {
    // The binary search needs ascending times. The result is a count, so the last such tick is at
    // the count minus one: for ticks at 10, 20 and 30, t = 20 gives 2, which is index 1, and t = 5
    // gives 0, meaning no tick.
    const TimeArray ns = to_nanoseconds(arrays.times);
    const std::span<const int64_t> s = ns.values.span();
    return (long long)(std::upper_bound(s.begin(), s.end(), saturated_nanos(t)) - s.begin());
}

// The index is not checked, so the caller must keep it within the arrays. A tick without a valid
// time gives none.
std::optional<DateTime> tick_time(const TickArrays& arrays, long long i) {
    const TimeArray ns = to_nanoseconds(arrays.times);
    const int64_t v = ns.values[i];
    if (v == NOT_A_TIME) return std::nullopt;
    return DateTime::from_micros(unit_to_micros(v, frame::TimeUnit::Nanoseconds));
}

QString timeframe_or_m1(const QString& tf) { return tf.isEmpty() ? FALLBACK_TIMEFRAME : tf; }

// A null result of the resampling is handed back as it is, so callers must test for it before
// reading the height.
frame::FramePtr rebuilt_bars(DataProcessor& dp, const QString& tf, DateTime end) {
    frame::FramePtr bars = dp.resample_data(tf, end, true);
    if (!bars) return bars;
    return TimeUtils::normalize_dataframe(bars, "datetime");
}
}  // namespace

// A timeframe whose length is not known counts as one minute, so the steps built on this value
// still move.
Microseconds ChartWidget::get_time_delta() const {
    const std::optional<int64_t> minutes = timeframe_minutes(_timeframe);
    return std::chrono::minutes(minutes.value_or(1));
}

// Position, bid, ask and time must come from the same arrays, and pos must be a valid index into
// them.
void ChartWidget::_timeline_land_on_tick(const TickArrays& arrays, long long pos) {
    edit_cursor().land(pos, arrays.bids[pos], arrays.asks[pos], tick_time(arrays, pos));
}

// Replaces the source frame and everything taken from it in one go, so the time, bid, ask and
// volume arrays stay parallel. Missing arrays become an empty set, not a null pointer. The source
// pointer is what update_timeframe later compares to decide whether the arrays can be reused.
void ChartWidget::_timeline_take_arrays(const frame::FramePtr& source, const TickArraysPtr& arrays) {
    const TickArraysPtr held = arrays ? arrays : empty_tick_arrays();
    _forget_quiet_candle();
    _tick_arrays_source = source;
    _tick_arrays = held;
    _time_array = to_nanoseconds(held->times).values;
    _bid_array = held->bids;
    _ask_array = held->asks;
    _volume_array = held->volumes;
}

// Callers must have set the bars, _backtest_idx and the cursor before this runs, since all three
// are read here.
void ChartWidget::_timeline_common_tail() {
    // Rows primed before a rebuild that left no bar must not come back on the next step.
    if (!detail::has_rows(bars())) {
        _forget_candle_rows();
        edit_cursor().current_candle.reset();
        _last_candle_start.reset();
    }
    _prime_incremental_replay_state(current_time());
    // The view ends at the current bar: with index 499 and 200 candles it starts at 300 and covers
    // 300 to 499. With fewer bars than that behind it, the start is held at 0.
    _start_idx = std::max<long long>(0, _backtest_idx.value_or(0) + 1 - _num_candles);
    _plot_data = get_visible_data();
    update_plot(true);
}

// Works out where a rewind would go without changing the chart. rewind_candles uses it for both
// kinds of data, so a caller asking beforehand gets the same target. None means that no rewind is
// possible.
std::optional<DateTime> ChartWidget::rewind_target(double step) const {
    if (!_is_backtest_ready || !detail::has_rows(bars())) return std::nullopt;
    DataProcessor* dp = _backtest_app ? _backtest_app->data_processor() : nullptr;
    if (!dp) return std::nullopt;
    if (dp->windowed()) {
        // The time the rewind lands at or before: the last tick at or before it, which is no
        // earlier than any order placed at a tick up to it.
        std::optional<DateTime> now = TimeUtils::normalize_time(current_time());
        // Without a cursor time, the time of the current bar stands in, with the row held to the
        // bars that exist.
        if (!now) {
            const long long row = std::max<long long>(0, _backtest_idx.value_or(0));
            now = detail::frame_time_at(bars()->column("datetime"), std::min<long long>(row, bars()->height() - 1));
        }
        if (!now) return std::nullopt;
        // Fractions are cut off and at least one candle is taken: 2.9 counts as 2, and 0.4 as 1.
        // On five-minute candles, 3 steps back from 10:20 give 10:05. This is clock time, so a gap
        // in the data uses up steps.
        const long long n = std::max<long long>(1, static_cast<long long>(std::trunc(step)));
        DateTime target = *now - get_time_delta() * n;
        const std::optional<DateTime> first = TimeUtils::normalize_time(dp->global_min_date());
        // The target never goes before the first date of the whole data, when that date is known.
        if (first && target < *first) target = *first;
        return target;
    }
    // The start of the candle `step` candles back.
    const long long row = std::max<long long>(0, _backtest_idx.value_or(0) - static_cast<long long>(step));
    // Here the step counts bars, not clock time: from row 120, a step of 5 reads the time of bar
    // 115.
    return detail::frame_time_at(bars()->column("datetime"), std::min<long long>(row, bars()->height() - 1));
}

void ChartWidget::rewind_candles(double step) {
    if (!_is_backtest_ready || !detail::has_rows(bars())) return;
    DataProcessor* dp = _backtest_app ? _backtest_app->data_processor() : nullptr;
    if (!dp) return;
    if (dp->windowed()) {
        const std::optional<DateTime> found = rewind_target(step);
        if (!found) return;
        const DateTime target = *found;
        // A failed load is reported and the rewind goes on with whatever ticks the processor
        // holds.
        try {
            dp->ensure_window_for_time(target, dp->should_reload_window(target), timeframe_or_m1(_timeframe));
        } catch (const std::exception& e) {
            _on_refresh_error(QStringLiteral("ensure_window_for_time"), e);
        }
        const frame::FramePtr ticks = dp->filtered_data();
        if (!detail::has_rows(ticks)) return;
        const TickArraysPtr arrays = dp->get_tick_arrays(ticks);
        if (!arrays || arrays->size() == 0) return;
        // The count minus one is -1 when no tick lies at or before the target; the chart's bars
        // and cursor are still untouched at that point.
        long long pos = ticks_at_or_before(*arrays, target) - 1;
        if (pos < 0) return;
        pos = std::min<long long>(pos, arrays->size() - 1);
        // The landing comes before the rebuild because it sets current_time(), and the bars are
        // built up to exactly that tick.
        _timeline_land_on_tick(*arrays, pos);
        _timeline_take_arrays(ticks, arrays);
        if (!current_time()) return;
        frame::FramePtr rebuilt = rebuilt_bars(*dp, _timeframe, *current_time());
        if (!detail::has_rows(rebuilt)) return;
        set_bars(std::move(rebuilt));
        _backtest_idx = std::max<long long>(0, bars()->height() - 1);
    } else {
        // The target has to be taken before _backtest_idx is lowered, or the step would be
        // subtracted twice: from 100, a step of 5 would read bar 90 instead of 95.
        const std::optional<DateTime> target = rewind_target(step);
        _backtest_idx = std::max<long long>(0, _backtest_idx.value_or(0) - static_cast<long long>(step));
        edit_cursor().current_time = target;
        if (!current_time()) return;
        set_bars(rebuilt_bars(*dp, _timeframe, *current_time()));
        _backtest_idx = std::max<long long>(0, (bars() ? bars()->height() : 0) - 1);
        const frame::FramePtr ticks = dp->filtered_data();
        if (detail::has_rows(ticks)) {
            const TickArraysPtr arrays = dp->get_tick_arrays(ticks);
            if (arrays && arrays->size() > 0) {
                // Unlike the windowed branch, a time before the first tick is not refused here but
                // lands on tick 0.
                const long long pos =
                    std::clamp<long long>(ticks_at_or_before(*arrays, *current_time()) - 1, 0, arrays->size() - 1);
                _timeline_land_on_tick(*arrays, pos);
            }
        }
    }
    _timeline_common_tail();
}

// Settles the target time first, through the window load, the data's end, the gap rule and the
// checks of the ticks passed, and only then rebuilds the bars and moves the cursor. The order
// matters because each of these stages can still change the target.
void ChartWidget::forward_candles(double step) {
    if (!_is_backtest_ready || !detail::has_rows(bars()) || !bars()->has_column("datetime")) return;
    // A step on books what it meets, as the running replay does.
    if (_desk && _desk->refuses_booking()) return;
    DataProcessor* dp = _backtest_app ? _backtest_app->data_processor() : nullptr;
    if (!dp) return;
    frame::FramePtr ticks = dp->filtered_data();
    if (!detail::has_rows(ticks)) return;
    TickArraysPtr arrays = dp->get_tick_arrays(ticks);
    if (!arrays || arrays->size() == 0) return;
    std::optional<DateTime> last_tick = tick_time(*arrays, arrays->size() - 1);
    edit_cursor().current_time = TimeUtils::normalize_time(current_time());
    if (!current_time()) return;
    const Microseconds d = get_time_delta();
    // The step may be fractional: half a step on five-minute candles is 150 seconds.
    DateTime new_time = *current_time() + Microseconds(static_cast<int64_t>(std::llround(step * double(d.count()))));
    if (dp->windowed()) {
        try {
            // A target beyond the last tick held forces a reload, since the present window cannot
            // reach it.
            const bool force = last_tick && new_time > *last_tick;
            if (dp->ensure_window_for_time(new_time, force, timeframe_or_m1(_timeframe))) {
                ticks = dp->filtered_data();
                _forget_quiet_candle();
                // The held arrays no longer match the processor's ticks after a reload. Clearing
                // the source makes the next comparison with a frame fail, so they are taken again.
                _tick_arrays_source = nullptr;
                arrays = dp->get_tick_arrays(ticks);
                last_tick = tick_time(*arrays, arrays->size() - 1);
            }
        } catch (const std::exception& e) {
            _on_refresh_error(QStringLiteral("ensure_window_for_time"), e);
        }
    }
    if (!arrays || arrays->size() == 0) return;
    if (last_tick) new_time = std::min(new_time, *last_tick);
    // A jump that ends inside a gap of the data (a weekend, a closed session) finds no tick after
    // the one it started from and would land there again at every press, so the button could
    // never get past the gap: it goes on to the first candle after the gap, as far into it as
    // the replay stood in its own candle, so the next press moves a candle on from there.
    if (step > 0) {
        // The count of ticks up to the current time is also the index of the first tick after it,
        // which is the tick across the gap.
        const long long from = ticks_at_or_before(*arrays, *current_time());
        if (ticks_at_or_before(*arrays, new_time) <= from && from < static_cast<long long>(arrays->size()))
            if (const std::optional<DateTime> next = tick_time(*arrays, from)) {
                const QString tf = timeframe_or_m1(_timeframe);
                const Microseconds into_candle = *current_time() - replay_candle_start(*current_time(), tf);
                // On M15, a replay at 23:50 stands 5 minutes into its candle. If the next tick is
                // at 00:01 two days later, the target becomes 00:05 of that day. If it came at
                // 00:10 instead, the maximum picks 00:10, so that the jump reaches at least one
                // new tick.
                new_time = std::max(*next, replay_candle_start(*next, tf) + into_candle);
                if (last_tick) new_time = std::min(new_time, *last_tick);
            }
    }
    long long pos = std::clamp<long long>(ticks_at_or_before(*arrays, new_time) - 1, 0, arrays->size() - 1);
    // The few ticks of a step forward are played through the step's checks before the chart moves
    // past them, so that a stop, a target, a trailing move or a pending fill among them is booked
    // at its own tick, not at the quote the step lands on. A broken challenge limit ends the step
    // at its tick.
    if (step > 0)
        if (const std::optional<long long> stopped =
                _check_passed_ticks(*arrays, ticks_at_or_before(*arrays, *current_time()) - 1, pos))
            if (const std::optional<DateTime> at = tick_time(*arrays, *stopped)) {
                // Both values move back together, so the bars end at the tick where the step was
                // stopped and the cursor lands on it.
                pos = *stopped;
                new_time = *at;
            }
    set_bars(rebuilt_bars(*dp, _timeframe, new_time));
    _backtest_idx = std::max<long long>(0, (bars() ? bars()->height() : 0) - 1);
    _timeline_land_on_tick(*arrays, pos);
    // The desk gets its quote after the landing, as the values passed are read back from the
    // chart.
    if (_desk) _desk->set_quote(last_close_price(), current_ask_price(), current_time());
    _timeline_common_tail();

    // Only the master chart reports the end of the replay.
    if (!_is_master) return;
    try {
        std::optional<DateTime> end = TimeUtils::normalize_time(dp->global_max_date());
        if (!end && detail::has_rows(dp->data())) {
            // Without a known last date, the rows are scanned for the latest time; rows without a
            // time are skipped and no order is assumed.
            const frame::Column& times = dp->data()->column("datetime");
            for (int64_t i = 0; i < times.size(); ++i) {
                const std::optional<DateTime> t = detail::frame_time_at(times, i);
                if (t && (!end || *t > *end)) end = t;
            }
        }
        if (end && current_time() && *current_time() >= *end - std::chrono::seconds(1) && _backtest_app) {
            ChartHost* app = _backtest_app;
            // The handler runs from the event loop, after this step has returned. With this chart
            // as context, the call is dropped if the chart is destroyed first.
            QTimer::singleShot(0, this, [app] { app->_handle_training_replay_end(); });
        }
    } catch (const std::exception& e) {
        _on_refresh_error(QStringLiteral("forward_candles end"), e);
    }
}

// Switches the timeframe while keeping the replay time. The timeframe, the bars and the cursor are
// changed only after committed is set, so the early returns above it leave those three as they
// were.
void ChartWidget::update_timeframe(const QString& new_timeframe, DataProcessor* data_processor) {
    if (new_timeframe == _timeframe || !data_processor) return;
    DataProcessor& dp = *data_processor;
    frame::FramePtr tick_data = dp.filtered_data();
    if (!detail::has_rows(tick_data) || !tick_data->has_column("datetime")) return;
    const bool was_running = _is_backtest_running;
    const bool master = _is_master;
    // Zero candles counts as 200, and the result is never below MIN_NUM_CANDLES.
    const int old_num_candles = std::max(cc::MIN_NUM_CANDLES, _num_candles != 0 ? _num_candles : RESET_NUM_CANDLES);
    const bool was_history = _is_scrolled_to_history;
    std::optional<DateTime> old_view_end_time;
    // The right edge of a scrolled view is remembered as a time, because row numbers mean
    // something else once the bars have another length.
    if (was_history && detail::has_rows(_plot_data) && _plot_data->has_column("datetime"))
        old_view_end_time = detail::frame_time_at(_plot_data->column("datetime"), _plot_data->height() - 1);

    if (master && _backtest_timer) _backtest_timer->stop();
    // A running master gets its timer back on every way out that does not commit, errors included.
    bool committed = false;
    // Holds committed by reference, so the destructor reads its value at the moment of leaving.
    // After a commit the method restarts the timer itself, once the speed is applied.
    struct Resume {
        ChartWidget* c;
        bool on;
        const bool& committed;
        ~Resume() {
            if (on && !committed && c->_backtest_timer) c->_backtest_timer->start();
        }
    } resume{this, was_running && master, committed};

    // The first time found wins: the last reference time, the cursor, then the start date. A chart
    // that is not the master lets the master's time override them all, which keeps the charts
    // together.
    std::optional<DateTime> anchor = TimeUtils::normalize_time(last_reference_time());
    if (!anchor) anchor = TimeUtils::normalize_time(current_time());
    if (!anchor) anchor = TimeUtils::normalize_time(_start_date);
    if (!master && _backtest_app) {
        const std::optional<DateTime> mt = TimeUtils::normalize_time(_backtest_app->master_time());
        if (mt) anchor = mt;
    }
    if (!anchor) return;
    if (dp.windowed()) {
        try {
            // The anchor may lie inside the window while the bars before it are too few for the
            // new timeframe; that forces a reload too.
            const bool need_context = !dp.window_has_required_context(*anchor, new_timeframe);
            if (dp.ensure_window_for_time(*anchor, need_context, new_timeframe)) {
                tick_data = dp.filtered_data();
                _forget_quiet_candle();
                _tick_arrays_source = nullptr;
                if (_desk) _desk->set_tick_data(tick_data);
            }
        } catch (const std::exception& e) {
            _on_refresh_error(QStringLiteral("update_timeframe window"), e);
        }
    }
    if (!detail::has_rows(tick_data) || !tick_data->has_column("datetime")) return;
    // The same frame means the arrays still fit and are kept. A reload above cleared the source,
    // so it always leads to taking them anew.
    if (_tick_arrays_source != tick_data) {
        _timeline_take_arrays(tick_data, dp.get_tick_arrays(tick_data));
    }
    if (_time_array.empty()) return;
    const std::span<const int64_t> times = _time_array.span();
    // The anchor is moved onto a real tick: with ticks at 09:00:01 and 09:00:04, an anchor of
    // 09:00:03 becomes 09:00:01. One before the first tick goes to tick 0.
    const long long anchor_tick_idx = std::clamp<long long>(
        (long long)(std::upper_bound(times.begin(), times.end(), saturated_nanos(*anchor)) - times.begin()) - 1, 0,
        (long long)times.size() - 1);
    const int64_t anchor_ns = times[size_t(anchor_tick_idx)];
    if (anchor_ns == NOT_A_TIME) return;
    const DateTime exact_anchor = DateTime::from_micros(unit_to_micros(anchor_ns, frame::TimeUnit::Nanoseconds));
    frame::FramePtr new_data;
    try {
        new_data = dp.resample_data(new_timeframe, exact_anchor, true);
        if (!detail::has_rows(new_data)) return;
        new_data = TimeUtils::normalize_dataframe(new_data, "datetime");
    } catch (const std::exception& e) {
        _on_refresh_error(QStringLiteral("update_timeframe resample"), e);
        return;
    }
    // From here on there is no early return, and the end of the method takes care of the timer.
    committed = true;

    _timeframe = new_timeframe;
    _num_candles = old_num_candles;
    _history_exhausted_left = false;
    _update_chart_watermark_text();
    reset_candle_cache();
    set_bars(new_data);
    _data_window_generation = dp.window_generation();
    _is_backtest_ready = true;
    edit_cursor().land(anchor_tick_idx, _bid_array[anchor_tick_idx], _ask_array[anchor_tick_idx], exact_anchor);
    if (_desk) _desk->set_quote(last_close_price(), current_ask_price(), current_time());
    _backtest_idx = std::max<long long>(0, bars()->height() - 1);

    long long endpoint_idx = *_backtest_idx;
    // A scrolled view keeps its right edge in time: one that ended at 10:37 on M1 ends at the
    // 10:30 bar on M15.
    if (old_view_end_time && was_history) {
        const long long pos = detail::last_bar_at_or_before(bars(), *old_view_end_time);
        endpoint_idx = std::clamp<long long>(pos, 0, *_backtest_idx);
    }
    _start_idx = std::max<long long>(0, endpoint_idx + 1 - _num_candles);
    // If the old edge falls into the current bar, the chart no longer counts as scrolled back.
    _is_scrolled_to_history = endpoint_idx < *_backtest_idx;

    _forget_candle_rows();
    _prime_incremental_replay_state(exact_anchor);

    // These ranges describe the old bars. refresh_overlays would otherwise filter the trades by
    // the old time span.
    _cached_y_range.reset();
    _cached_time_range.reset();
    _last_plot_update = 0;
    _full_update_due = true;
    _indicator_dirty = true;
    _just_changed_timeframe = true;

    _plot_data = _tv_get_visible_data_fast();
    if (!detail::has_rows(_plot_data)) _plot_data = get_visible_data();
    if (detail::has_rows(_plot_data)) {
        _tv_sync_time_axis(_plot_data);
        update_plot(true);
        _tv_validate_visible_y(_plot_data, true);
        _tv_apply_x_range(true);
        // The overlays and the position lines are guarded apart, so a failure in one does not keep
        // the other from being drawn.
        try {
            refresh_overlays(true);
        } catch (const std::exception& e) {
            _on_refresh_error(QStringLiteral("refresh_overlays"), e);
        }
        try {
            update_position_hlines();
        } catch (const std::exception& e) {
            _on_refresh_error(QStringLiteral("update_position_hlines"), e);
        }
    }
    // The exact tick time is published, which is what other charts take as their anchor through
    // master_time().
    if (master && _backtest_app) {
        _backtest_app->set_master_time(exact_anchor);
        _backtest_app->set_master_speed(_speed);
    }
    if (QWidget* mdi_parent = parentWidget(); mdi_parent && _backtest_app) {
        const std::vector<ChartWidget*> charts = _backtest_app->charts();
        const auto it = std::find(charts.begin(), charts.end(), this);
        if (it != charts.end()) {
            const QString desired = QStringLiteral("Biểu đồ %1 (%2)").arg(_timeframe).arg(it - charts.begin() + 1);
            if (mdi_parent->windowTitle() != desired) mdi_parent->setWindowTitle(ui_text(desired));
        }
    }
    if (was_running && master) {
        _is_backtest_running = true;
        apply_speed(_speed);
        if (_backtest_timer) _backtest_timer->start();
    } else {
        _is_backtest_running = was_running;
    }
    QTimer::singleShot(JUST_CHANGED_TIMEFRAME_RESET_MS, this, [this] { _just_changed_timeframe = false; });
}

void ChartWidget::reset() {
    // Each stage is caught on its own, so one that throws is reported and the rest of the reset
    // still happens.
    const auto guarded = [this](const char* scope, auto&& stage) {
        try {
            stage();
        } catch (const std::exception& e) {
            _on_refresh_error(QString::fromLatin1(scope), e);
        }
    };
    guarded("backtest_timer", [this] {
        if (_backtest_timer && _backtest_timer->isActive()) _backtest_timer->stop();
    });
    guarded("draw_timer", [this] {
        if (_draw_timer && _draw_timer->isActive()) _draw_timer->stop();
    });
    guarded("reset_candle_cache", [this] { reset_candle_cache(); });
    _is_backtest_running = false;
    _is_backtest_ready = false;
    _backtest_idx.reset();
    edit_cursor().current_time.reset();
    _auto_trading = false;
    guarded("btn_auto_trade", [this] {
        if (auto* button = qobject_cast<QAbstractButton*>(_btn_auto_trade)) {
            button->setChecked(false);
            button->setText(ui_text(QStringLiteral("Auto")));
        }
    });
    _start_idx = 0;
    _num_candles = RESET_NUM_CANDLES;
    _is_scrolled_to_history = false;
    _history_exhausted_left = false;
    _plot_data = nullptr;
    edit_cursor().last_processed_idx.reset();
    _forget_candle_rows();
    _forget_quiet_candle();
    // The source goes together with the arrays: update_timeframe keeps the arrays when the source
    // matches, and would then work on empty ones.
    _tick_arrays_source = nullptr;
    _tick_arrays = nullptr;
    _bid_array = {};
    _ask_array = {};
    _time_array = {};
    _volume_array = {};
    _step_counter = 0;
    _pending_orders.clear();
    _pending_orders_changed();
    guarded("clear_all", [this] {
        if (_drawing_manager) _drawing_manager->clear_all();
    });
    guarded("plot_widget", [this] {
        if (_plot_widget) {
            // An existing plot widget is kept and only emptied. A new one is made as a child of
            // this chart, which therefore owns it.
            if (_plot_widget->scene()) _plot_widget->clear();
        } else {
            _plot_widget = new CustomGraphicsLayoutWidget(this);
            _candle_plot = _plot_widget->addPlot(0, 0);
        }
    });
    // This comes last because it has to start from the emptied state; anything cleared after it
    // would undo its work.
    guarded("initialize_backtest", [this] { initialize_backtest(); });
    // Deferred work queued before the reset (restores, redraws, end-of-data handlers) is bound
    // to this chart and runs from the event loop, never from inside the reset.
}

}  // namespace tessaro
