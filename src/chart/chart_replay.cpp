// The replay of one chart: its preparation (initialize_backtest), the priming of its tick
// position and candle rows, and the replay step (advance_backtest) with its tick intake,
// bucketing, trading checks, closed-bar strategy, trade refresh and adaptive redraw.

#include "chart/chart_replay.h"
#include "chart/chart_replay_p.h"

#include "data/bars.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "data/data_processor.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tessaro {

using detail::ReplayStep;

namespace {

constexpr int JUST_CHANGED_TIMEFRAME_MS = 250;
constexpr int64_t END_OF_DATA_MARGIN_MICROS = MICROS_PER_SECOND;
constexpr long long STRATEGY_MIN_ROWS = 11;
constexpr int64_t NANOS_PER_MICRO = 1000;

DataProcessor* processor_of(const ChartWidget& chart) {
    return chart.backtest_app ? chart.backtest_app->data_processor() : nullptr;
}

std::optional<DateTime> tick_time(int64_t ns) {
    if (ns == NOT_A_TIME) return std::nullopt;
    return DateTime::from_micros(unit_to_micros(ns, frame::TimeUnit::Nanoseconds));
}

// The number of ticks at or before `t` (right side) or before it (left side).
long long tick_insertion(const frame::SharedArray<int64_t>& times, DateTime t, bool right) {
    const std::span<const int64_t> s = times.span();
    const int64_t ns = saturated_nanos(t);
    const auto it = right ? std::upper_bound(s.begin(), s.end(), ns) : std::lower_bound(s.begin(), s.end(), ns);
    return (long long)(it - s.begin());
}

long long clamp_index(long long i, long long n) { return std::clamp<long long>(i, 0, n - 1); }

// The last tick at or before `t` (the first tick when none is), looked for first at `hint` and
// the tick after it: a follower moves on with the master one tick a step.
long long last_tick_at_or_before(const frame::SharedArray<int64_t>& times, DateTime t, std::optional<long long> hint) {
    const long long n = times.size;
    if (hint && *hint >= 0 && *hint < n) {
        const int64_t ns = saturated_nanos(t);
        for (long long i = *hint; i <= *hint + 1 && i < n; ++i)
            if (times[i] <= ns && (i + 1 == n || times[i + 1] > ns)) return i;
    }
    return clamp_index(tick_insertion(times, t, true) - 1, n);
}

// The stop check of one master step: the followers at the master's own moment and the master
// check the same positions at the same prices, one after another. A check that closed nothing
// leaves nothing for a second one at the same prices to do, unless a pending-order pass or a
// strategy ran in between; the memo lets the later ones be left out. It is kept only while a
// master step runs (the replay runs on the GUI thread only).
struct StopCheckMemo {
    const TradingSystem* engine = nullptr;
    double bid = 0.0, ask = 0.0;
    DateTime time;
};
StopCheckMemo last_stop_check;
int master_steps_running = 0;

void forget_stop_check() { last_stop_check.engine = nullptr; }

bool stop_check_done(const TradingSystem& engine, double bid, double ask, DateTime time) {
    const StopCheckMemo& m = last_stop_check;
    return master_steps_running > 0 && m.engine == &engine && m.bid == bid && m.ask == ask && m.time == time;
}

void note_stop_check(const TradingSystem& engine, double bid, double ask, DateTime time) {
    if (master_steps_running > 0) last_stop_check = {&engine, bid, ask, time};
}

// The span of a master's step, with the memo forgotten when it starts and when it ends.
struct MasterStepScope {
    explicit MasterStepScope(bool is_master) : active(is_master) {
        if (!active) return;
        forget_stop_check();
        ++master_steps_running;
    }
    ~MasterStepScope() {
        if (!active) return;
        forget_stop_check();
        --master_steps_running;
    }
    MasterStepScope(const MasterStepScope&) = delete;
    MasterStepScope& operator=(const MasterStepScope&) = delete;
    bool active;
};

void take_arrays(ChartWidget& chart, const TickArraysPtr& arrays) {
    const TickArraysPtr held = arrays ? arrays : empty_tick_arrays();
    chart._tick_arrays = held;
    chart.time_array = to_nanoseconds(held->times).values;
    chart.bid_array = held->bids;
    chart.ask_array = held->asks;
    chart.volume_array = held->volumes;
}

void fetch_arrays_if_new(ChartWidget& chart, DataProcessor& dp, const frame::FramePtr& frame) {
    if (chart._np_cache_source == frame) return;
    chart._np_cache_source = frame;
    take_arrays(chart, dp.get_tick_arrays(frame));
}

// The candle rows of ticks 0..idx, grouped by the chart's bucket rule.
std::vector<std::shared_ptr<ChartWidget::FormingCandle>> build_rows(const ChartWidget& chart, long long idx) {
    std::vector<std::shared_ptr<ChartWidget::FormingCandle>> rows;
    std::optional<DateTime> open_start;
    BarAccumulator acc;
    auto flush = [&] {
        if (!open_start) return;
        const auto v = acc.values();
        rows.push_back(std::make_shared<ChartWidget::FormingCandle>(ChartWidget::FormingCandle{
            *open_start, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]}));
    };
    const int64_t length = replay_candle_length_micros(chart.timeframe);
    for (long long i = 0; i <= idx; ++i) {
        const std::optional<DateTime> t = tick_time(chart.time_array[i]);
        if (!t) continue;
        const DateTime start = replay_candle_start_of_length(*t, length);
        const double bid = chart.bid_array[i], ask = chart.ask_array[i], vol = chart.volume_array[i];
        if (open_start && *open_start == start) {
            acc.add(bid, ask, vol);
            continue;
        }
        flush();
        open_start = start;
        acc.start(bid, ask, vol);
    }
    flush();
    return rows;
}

ChartWidget::FormingCandle opened_candle(DateTime start, double bid, double ask, double volume) {
    return {start, bid, bid, bid, bid, ask, ask, ask, ask, volume};
}

inline void add_tick_to_candle(ChartWidget::FormingCandle& c, double bid, double ask, double volume) {
    if (c.high && c.low && c.ask_high && c.ask_low && c.volume) {  // every candle the replay opens
        *c.high = std::max(bid, *c.high);
        *c.low = std::min(bid, *c.low);
        c.close = bid;
        *c.ask_high = std::max(ask, *c.ask_high);
        *c.ask_low = std::min(ask, *c.ask_low);
        c.ask_close = ask;
        *c.volume += volume;
        return;
    }
    c.high = std::max(bid, c.high.value_or(bid));
    c.low = std::min(bid, c.low.value_or(bid));
    c.close = bid;
    c.ask_high = std::max(ask, c.ask_high.value_or(ask));
    c.ask_low = std::min(ask, c.ask_low.value_or(ask));
    c.ask_close = ask;
    c.volume = c.volume.value_or(0.0) + volume;
}

void bucket_tick(ChartWidget& chart, ReplayStep& step, long long n_ticks) {
    // The same text (one buffer, or one literal) needs no comparison of its characters.
    const bool same_text = chart._candle_timeframe.constData() == chart.timeframe.constData() &&
                           chart._candle_timeframe.size() == chart.timeframe.size();
    if (chart._candle_timeframe.isNull() || (!same_text && chart._candle_timeframe != chart.timeframe)) {
        chart._candle_timeframe = chart.timeframe;
        chart._candle_length_micros = replay_candle_length_micros(chart.timeframe);
        chart._candle_span_end_micros = 0;
    }
    // Most ticks fall in the candle of the tick before: no division for them.
    const int64_t t = chart.current_time->micros();
    if (chart._candle_span_end_micros != 0 && t >= chart._candle_span_start_micros && t < chart._candle_span_end_micros) {
        step.candle_start = DateTime::from_micros(chart._candle_span_start_micros);
    } else {
        step.candle_start = replay_candle_start_of_length(*chart.current_time, chart._candle_length_micros);
        const int64_t length = chart._candle_length_micros != 0 ? chart._candle_length_micros : 7 * MICROS_PER_DAY;
        chart._candle_span_start_micros = step.candle_start.micros();
        chart._candle_span_end_micros = step.candle_start.micros() + length;
    }
    // The last tick of the data consumed again adds nothing: no replay time passed.
    if (chart._last_processed_idx && *chart._last_processed_idx == step.idx && step.idx == n_ticks - 1 &&
        !chart.data_rows.empty() && chart.current_candle)
        return;
    const std::optional<long long> last_idx = chart._last_processed_idx;
    step.need_rebuild = !last_idx || step.idx != *last_idx + 1 || chart.data_rows.empty();
    chart._last_processed_idx = step.idx;

    if (step.need_rebuild) {
        ++chart.replay_build_count;
        std::vector<std::shared_ptr<ChartWidget::FormingCandle>> built = build_rows(chart, step.idx);
        // The bars before the first built candle (older history, bars loaded in front) stay.
        long long kept = 0;
        // The bars as they stood after the last step: rows recorded since are built first.
        const frame::FramePtr& bars = chart.bars();
        if (!built.empty() && bars && bars->height() > 0)
            kept = std::max<long long>(0, detail::last_bar_at_or_before(bars, built.front()->datetime->add_micros(-1)) + 1);
        std::vector<std::shared_ptr<ChartWidget::FormingCandle>> rows(static_cast<size_t>(kept), nullptr);
        rows.insert(rows.end(), built.begin(), built.end());
        chart.data_rows = std::move(rows);
        if (!built.empty()) {
            chart.current_candle = ChartWidget::CandleRef(chart.data_rows.back());
            chart.last_candle_start = chart.current_candle->datetime;
        } else {
            auto rec = std::make_shared<ChartWidget::FormingCandle>(
                opened_candle(step.candle_start, step.bid, step.ask, step.volume));
            chart.data_rows.push_back(rec);
            chart.current_candle = ChartWidget::CandleRef(rec);
            chart.last_candle_start = step.candle_start;
        }
        step.is_new_candle = true;
        chart._candle_rows_changed(true);
        return;
    }

    step.is_new_candle = !chart.last_candle_start || *chart.last_candle_start != step.candle_start;
    if (step.is_new_candle) {
        if (!step.skip_ui) chart._hide_live_replay_candle_overlay();
        chart.last_candle_start = step.candle_start;
        auto rec = std::make_shared<ChartWidget::FormingCandle>(
            opened_candle(step.candle_start, step.bid, step.ask, step.volume));
        chart.data_rows.push_back(rec);
        chart.current_candle = ChartWidget::CandleRef(rec);
    } else {
        if (!chart.current_candle) throw Error(QStringLiteral("current_candle"));
        add_tick_to_candle(*chart.current_candle, step.bid, step.ask, step.volume);
    }
    chart._candle_rows_changed(false);
    if (!step.skip_ui && !step.is_new_candle) chart._draw_live_candle_at_frame_pace(step.timer_interval_ms);
}

template <class F>
void run_stage(ChartWidget& chart, const char* stage, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        chart._report_core_runtime_error(QString::fromLatin1(stage), e);
    } catch (...) {
        chart._report_core_runtime_error(QString::fromLatin1(stage), std::runtime_error(""));
    }
}

void run_auto_strategy_on_closed_bar(ChartWidget& chart, ReplayStep& step) {
    if (!chart.auto_trading || !step.is_new_candle || (long long)chart.data_rows.size() < STRATEGY_MIN_ROWS) return;
    const frame::FramePtr& bars = chart.bars();
    if (!bars || bars->height() < 2) return;
    const frame::FramePtr closed = bars->slice(0, bars->height() - 1);
    if (closed->height() == 0) return;
    const long long closed_idx = closed->height() - 1;
    const DateTime closed_time = DateTime::from_micros(detail::bar_time_micros(closed, closed_idx));
    if (chart._last_strategy_closed_bar_time && *chart._last_strategy_closed_bar_time == closed_time) return;
    forget_stop_check();
    const auto answer = chart.execute_auto_strategy(closed, closed_idx, *chart.current_time, step.bid, step.ask);
    chart._last_strategy_closed_bar_time = closed_time;
    // Only an action of the master is shown; in skip mode nothing is.
    if (!step.skip_ui && chart.is_master && answer.first == true && answer.second)
        emit chart.status_update(*answer.second);
}

void count_pause_window(ChartWidget& chart) {
    ChartHost* app = chart.backtest_app;
    if (!app || !app->in_pause_window()) return;
    const long long counter = app->pause_candle_counter() + pause_minutes_of(chart.timeframe);
    app->set_pause_candle_counter(counter);
    if (counter < app->pause_required_candles()) return;
    app->set_in_pause_window(false);
    app->set_current_streak(0);
    app->set_pause_candle_counter(0);
    forget_stop_check();
    app->show_popup(ui_text("Hết thời gian nghỉ bắt buộc."));
}

void publish_and_test_end(ChartWidget& chart, DataProcessor& dp) {
    if (TradingDesk* desk = chart.desk) desk->set_quote(chart.last_close_price, chart.current_ask_price, chart.current_time);
    ChartHost* app = chart.backtest_app;
    app->set_master_time(chart.current_time);
    app->set_master_speed(chart.speed);
    if (app->chart_count() > 1) app->sync_backtest();

    std::optional<DateTime> limit = dp.global_max_date;
    if (!limit && dp.data && dp.data->height() > 0) {
        const frame::Column& col = dp.data->column("datetime");
        limit = DateTime::from_micros(unit_to_micros(col.i64().back(), col.type().unit));
    }
    if (!limit) return;
    if (*chart.current_time < limit->add_micros(-END_OF_DATA_MARGIN_MICROS)) {
        chart._replay_end_queued = false;
        return;
    }
    if (chart._replay_end_queued) return;
    chart._replay_end_queued = true;
    QTimer::singleShot(0, &chart, [&chart] {
        if (chart.backtest_app) chart.backtest_app->_handle_training_replay_end();
    });
}

// A follower's skip-mode step while its candle stays open: the master moved one tick on within
// that candle, the follower has no pending orders and nothing asks for its candle rows to be made
// anew (a jump, a new timeframe or tick window, the end of the data). The full step would then
// only move the tick, fold it into the forming candle and run the stop check the tick needs once
// (the first chart to see the tick runs it); this does the same without the rest of the step.
// Anything else, a new candle first of all (the strategy, the redraw), takes the full step.
[[gnu::noinline]] bool follow_within_candle(ChartWidget& chart, DateTime master_time) {
    // (A span never set, its end 0, holds no tick: the span test below sends the step the full way.)
    if (!chart.tick_idx || chart._last_processed_idx != chart.tick_idx) return false;
    if (!chart.pending_orders().empty() || !chart._pending_refusals_told.empty()) return false;
    if (chart.data_rows.empty() || !chart.current_candle || chart.current_candle.shared() != chart.data_rows.back())
        return false;
    if (chart._candle_timeframe.constData() != chart.timeframe.constData() ||
        chart._candle_timeframe.size() != chart.timeframe.size())
        return false;
    DataProcessor* dp = processor_of(chart);
    if (!dp || !dp->filtered_data || chart._np_cache_source != dp->filtered_data) return false;
    // The full step's tick: the last one at or before the master's time, which must be the one
    // after the follower's (a tick shared by several times or a gap is left to it).
    const frame::SharedArray<int64_t>& times = chart.time_array;
    const long long n = times.size;
    const long long idx = *chart.tick_idx + 1;
    if (idx >= n) return false;
    int64_t master_ns = 0;
    if (__builtin_mul_overflow(master_time.micros(), NANOS_PER_MICRO, &master_ns)) return false;
    const int64_t tick_ns = times[idx];
    if (tick_ns == NOT_A_TIME || tick_ns > master_ns || (idx + 1 < n && times[idx + 1] <= master_ns)) return false;
    const int64_t t = tick_ns >= 0 ? tick_ns / NANOS_PER_MICRO : floor_div(tick_ns, NANOS_PER_MICRO);
    if (t < chart._candle_span_start_micros || t >= chart._candle_span_end_micros || !chart.last_candle_start ||
        chart.last_candle_start->micros() != chart._candle_span_start_micros)
        return false;

    ++chart.step_counter;
    const double bid = chart.bid_array[idx], ask = chart.ask_array[idx], volume = chart.volume_array[idx];
    const DateTime time = DateTime::from_micros(t);
    chart.tick_idx = idx;
    chart._last_processed_idx = idx;
    chart.last_close_price = bid;
    chart.current_ask_price = ask;
    chart.last_reference_time = time;
    chart.current_time = time;
    add_tick_to_candle(*chart.current_candle, bid, ask, volume);
    chart._candle_rows_changed(false);
    TradingSystem* engine = chart.trading_system;
    if (engine && !stop_check_done(*engine, bid, ask, time) && chart.backtest_app &&
        chart.backtest_app->master_time() == master_time)
        run_stage(chart, "sl-tp", [&] {
            forget_stop_check();
            if (engine->check_sl_tp(bid, ask, time).empty()) note_stop_check(*engine, bid, ask, time);
        });
    return true;
}

double now_ms() { return std::floor(double(program_clock().utc_now().micros()) / 1000.0); }

void redraw_if_due(ChartWidget& chart, ReplayStep& step) {
    const double tick_dur_ms = (program_clock().monotonic_seconds() - step.tick_start) * 1000.0;
    chart.tick_duration_avg = chart.tick_duration_avg == 0.0
                                  ? tick_dur_ms
                                  : chart.ema_alpha * tick_dur_ms + (1.0 - chart.ema_alpha) * chart.tick_duration_avg;
    if (chart.tick_duration_avg > chart.high_load_threshold) chart.plot_update_interval = chart.high_interval;
    else if (chart.tick_duration_avg < chart.low_load_threshold) chart.plot_update_interval = chart.original_plot_interval;

    const double current_ms = now_ms();
    const bool due = current_ms - chart.last_plot_update >= chart.plot_update_interval;
    if (!due && !step.is_new_candle) return;

    const std::optional<long long> old_backtest_idx = chart.backtest_idx;
    const long long old_start_idx = chart.start_idx;
    const int64_t bar = detail::last_bar_at_or_before(chart.bars(), step.candle_start);
    if (bar >= 0) chart.backtest_idx = bar;
    if (!chart.is_scrolled_to_history && chart.backtest_idx)
        chart.start_idx = std::max<long long>(0, *chart.backtest_idx + 1 - chart.num_candles);
    // The slice about to be drawn is tested, so an empty slice left by a navigation refresh
    // never stops the replay's redraws.
    const frame::FramePtr visible = chart.get_visible_data();
    if (!chart.is_data_valid(visible)) {
        chart.backtest_idx = old_backtest_idx;
        chart.start_idx = old_start_idx;
        return;
    }
    chart.update_plot(chart._force_full_update || step.is_new_candle);
    chart.last_plot_update = current_ms;
    ++chart.replay_redraw_count;
}

}  // namespace

// ---- preparation ----

void ChartWidget::initialize_backtest(const TimeValue& current_time_arg) {
    frame::FramePtr data = bars();
    if (!data || data->height() == 0) {
        is_backtest_ready = false;
        return;
    }
    // Bars already with naive date-times are kept as they are (their unit too).
    const frame::Column* time_col = data->find("datetime");
    if (!time_col || time_col->type().id != frame::TypeId::Datetime || !time_col->type().time_zone.empty()) {
        data = TimeUtils::normalize_dataframe(data, "datetime");
        set_bars(data);
    }
    for (const char* name : {"open", "high", "low", "close", "volume"}) {
        if (!data->has_column(name)) {
            is_backtest_ready = false;
            return;
        }
    }
    const std::optional<DateTime> start = TimeUtils::normalize_time(start_date);
    const std::optional<DateTime> given = TimeUtils::normalize_time(current_time_arg);
    const int64_t n = data->height();
    const std::optional<DateTime> master_time = backtest_app ? backtest_app->master_time() : std::nullopt;

    int64_t chosen = -1;
    if (!is_master && master_time) {
        // The bar nearest the master's time, the earlier of two at the same distance.
        const int64_t after = std::min<int64_t>(detail::last_bar_at_or_before(data, master_time->add_micros(-1)) + 1, n - 1);
        chosen = after;
        if (after > 0) {
            const int64_t d_before = master_time->micros() - detail::bar_time_micros(data, after - 1);
            const int64_t d_after = std::abs(detail::bar_time_micros(data, after) - master_time->micros());
            if (std::abs(d_before) <= d_after) chosen = after - 1;
        }
    } else if (!is_master || !given) {
        chosen = start ? detail::last_bar_at_or_before(data, *start) : -1;
        if (chosen < 0) {
            is_backtest_ready = false;
            return;
        }
    } else {
        chosen = detail::last_bar_at_or_before(data, *given);
        if (chosen < 0) chosen = n - 1;
    }
    backtest_idx = chosen;
    current_time = DateTime::from_micros(detail::bar_time_micros(data, chosen));
    start_idx = std::max<long long>(0, chosen + 1 - num_candles);
    is_scrolled_to_history = false;
    is_backtest_ready = true;

    plot_data = get_visible_data();
    if (!plot_data || plot_data->height() == 0) {
        is_backtest_ready = false;
        return;
    }
    current_candle = detail::candle_from_row(data, n - 1);
    last_candle_start = current_candle->datetime;
    just_changed_timeframe = true;
    QTimer::singleShot(JUST_CHANGED_TIMEFRAME_MS, this, [this] { just_changed_timeframe = false; });

    const bool primed = _prime_incremental_replay_state(given ? given : current_time);
    if (primed && is_master && desk) desk->set_quote(last_close_price, current_ask_price, current_time);
    update_plot();
}

bool ChartWidget::_prime_incremental_replay_state(std::optional<DateTime> anchor_time) {
    try {
        DataProcessor* dp = processor_of(*this);
        if (!dp) return false;
        const frame::FramePtr frame = dp->filtered_data;
        if (!frame || frame->height() == 0 || !frame->has_column("datetime")) return false;
        fetch_arrays_if_new(*this, *dp, frame);
        std::optional<DateTime> anchor = anchor_time;
        if (!anchor) anchor = last_reference_time;
        if (!anchor) anchor = current_time;
        if (!anchor) anchor = start_date;
        if (time_array.empty()) return false;
        const long long n = time_array.size;
        const long long pos = clamp_index(tick_insertion(time_array, *anchor, true) - 1, n);
        const std::optional<DateTime> exact = tick_time(time_array[pos]);
        tick_idx = pos;
        _last_processed_idx = pos;
        current_time = exact;
        last_reference_time = exact;
        last_close_price = bid_array[pos];
        current_ask_price = ask_array[pos];
        frame::FramePtr data = bars();
        if (!data || data->height() == 0) return true;

        // Bars after the anchor tick's candle are not replayed yet: the forming candle is never
        // a future bar.
        if (exact) {
            const int64_t keep = detail::last_bar_at_or_before(data, replay_candle_start(*exact, timeframe)) + 1;
            if (keep > 0 && keep < data->height()) {
                data = data->slice(0, keep);
                set_bars(data);
                if (backtest_idx && *backtest_idx >= keep) backtest_idx = keep - 1;
                start_idx = std::min<long long>(start_idx, std::max<long long>(0, keep - num_candles));
            }
        }
        const int64_t rows = data->height();
        data_rows.assign(size_t(rows), nullptr);
        for (int64_t r = std::max<int64_t>(0, rows - 2); r < rows; ++r)
            data_rows[size_t(r)] = std::make_shared<FormingCandle>(detail::candle_from_row(data, r));
        _replay_synced_row_count = rows;
        current_candle = CandleRef(data_rows.back());
        last_candle_start = current_candle->datetime;
        return true;
    } catch (...) {
        log_caught_failure("ChartWidget::_prime_incremental_replay_state");
        return false;
    }
}

// ---- the replay step ----

void ChartWidget::advance_backtest(std::optional<DateTime> master_time, std::optional<int> master_speed) {
    if (is_master || !skip_ui_update_ || !master_time || !follow_within_candle(*this, *master_time))
        _advance_backtest_in_full(master_time, master_speed);
}

// Kept out of line: its frame is far heavier than the short way's.
[[gnu::noinline]] void ChartWidget::_advance_backtest_in_full(std::optional<DateTime> master_time,
                                                               std::optional<int> master_speed) {
    ReplayStep step;
    step.skip_ui = skip_ui_update_;
    step.is_master = is_master;
    // A follower moves at the master's pace.
    step.timer_interval_ms = replay_interval_ms(master_speed ? *master_speed : speed);
    // Only the redraw outside skip mode reads how long the step took.
    if (!step.skip_ui) step.tick_start = program_clock().monotonic_seconds();
    const MasterStepScope master_step(step.is_master);

    DataProcessor* dp = processor_of(*this);
    // Only a windowed load moves its tick window; a load held whole asks nothing per step.
    if (step.is_master && dp && dp->windowed) {
        try {
            _refresh_tick_window_if_needed(current_time);
        } catch (const std::exception& e) {
            // Going on with the ticks at hand would run the replay to the window's end and stand
            // it still there while it looks running: the step stops before it consumes a tick.
            _on_tick_window_failure(e);
            return;
        }
    }
    if (!dp) return;
    // Read in place: a copy would count a shared owner up and down on every step of every chart.
    const frame::FramePtr& frame = dp->filtered_data;
    if (!frame || frame->height() == 0) return;
    ++step_counter;
    fetch_arrays_if_new(*this, *dp, frame);
    const long long n_ticks = time_array.size;

    const bool follower = !step.is_master && master_time.has_value();
    if (follower) {
        tick_idx = last_tick_at_or_before(time_array, *master_time, tick_idx);
    } else if (tick_idx) {
        tick_idx = std::min(*tick_idx + 1, n_ticks - 1);
    } else if (current_time) {
        tick_idx = clamp_index(tick_insertion(time_array, *current_time, false), n_ticks);
    } else {
        tick_idx = 0;
    }
    step.idx = *tick_idx;
    if (step.idx < 0 || step.idx >= n_ticks) return;

    step.bid = bid_array[step.idx];
    step.ask = ask_array[step.idx];
    step.volume = volume_array[step.idx];
    last_close_price = step.bid;
    current_ask_price = step.ask;
    // The time is stored as a value rather than copied over as a whole optional: the step runs
    // for every chart on every tick, and reading back a just-written optional stalls.
    const int64_t tick_ns = time_array[step.idx];
    if (tick_ns == NOT_A_TIME) {
        last_reference_time.reset();
        current_time.reset();
        return;
    }
    const DateTime t = DateTime::from_micros(floor_div(tick_ns, 1000));
    last_reference_time = t;
    current_time = t;

    if (step.is_master) publish_and_test_end(*this, *dp);

    bucket_tick(*this, step, n_ticks);

    // A follower shifted in time checks stops only at the master's own moment, never at a
    // price from another time.
    const bool at_master_time =
        step.is_master || !follower || (backtest_app && backtest_app->master_time() == master_time);
    auto stops = [&] {
        if (!trading_system || !at_master_time) return;
        if (stop_check_done(*trading_system, step.bid, step.ask, *current_time)) return;
        forget_stop_check();
        if (trading_system->check_sl_tp(step.bid, step.ask, *current_time).empty())
            note_stop_check(*trading_system, step.bid, step.ask, *current_time);
    };
    auto pending = [&] {
        if (!_pending_orders.empty()) forget_stop_check();
        manage_pending_orders(step.bid, step.ask, *current_time);
    };
    auto strategy = [&] { run_auto_strategy_on_closed_bar(*this, step); };
    // Every follower runs the step on every tick, and most ticks close no bar: the strategy's
    // stage is not entered then.
    const auto strategy_due = [&] { return auto_trading && step.is_new_candle; };

    if (step.skip_ui) {
        run_stage(*this, "sl-tp", stops);
        run_stage(*this, "pending-orders", pending);
        if (strategy_due()) run_stage(*this, "auto-strategy", strategy);
        return;
    }
    if (step.is_master && step.is_new_candle) count_pause_window(*this);
    run_stage(*this, "sl-tp", stops);
    run_stage(*this, "pending-orders", pending);
    if (step.is_master)
        run_stage(*this, "fund-realtime", [&] {
            if (trading_system) trading_system->check_fund_challenge_realtime_violation();
        });
    if (strategy_due()) run_stage(*this, "auto-strategy", strategy);
    _refresh_trade_ui_throttled(step.is_new_candle);
    redraw_if_due(*this, step);
    if (step.is_master) apply_speed(master_speed ? *master_speed : speed);
}

void ChartWidget::refresh_after_follow(bool replay_running) {
    if (replay_running && !skip_ui_update_) {
        const double current_ms = now_ms();
        if (current_ms - last_plot_update < plot_update_interval) return;
        last_plot_update = current_ms;
    }
    update_plot();
}

}  // namespace tessaro
