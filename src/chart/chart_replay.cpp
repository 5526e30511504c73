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
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessaro {

using detail::ReplayStep;

// The step's own way to a chart's cursor: the step brings it up to date itself, and a master's
// step moving its own cursor leaves the followers' deferring alone.
struct detail::ReplayEngine {
    static ChartWidget::ReplayCursor& cursor(ChartWidget& chart) { return chart._cursor; }
    // The data processor of the chart's host; null without a host or a processor.
    static DataProcessor* processor_of(const ChartWidget& chart) {
        return chart._backtest_app ? chart._backtest_app->data_processor() : nullptr;
    }
    // A follower's step in skip mode (ChartWidget::advance_backtest), out of line: the master's
    // step never pays for its frame.
    [[gnu::noinline]] static void follow_in_skip_mode(ChartWidget& chart, DateTime master_time,
                                                      std::optional<int> master_speed);

    // The stages of a whole step (ChartWidget::_advance_backtest_in_full), in their order.
    static ReplayStep new_step(const ChartWidget& chart, std::optional<int> master_speed);
    // The data processor whose ticks the step reads, with the chart's tick arrays up to date;
    // null when the step stops here (no data, or the tick window could not move).
    static DataProcessor* ticks_for_step(ChartWidget& chart, const ReplayStep& step);
    // Moves the cursor to the step's tick and reads its prices and time; false when the step
    // stops here (no such tick, or a tick without a time).
    static bool land_on_step_tick(ChartWidget& chart, ReplayStep& step, std::optional<DateTime> master_time,
                                  bool follower);
    // Ticks that share a time stamp: `idx`, the last tick of the follower's at or before the
    // master's time, or the master's own tick of that stamp when the master stands at that time
    // on the same ticks, so that every chart shows the quote the account has (and checks its
    // stops at it) rather than one a tick further on.
    static long long not_past_master(const ChartWidget& chart, long long idx, DateTime master_time);
    // The stops, the pending orders, the fund challenge's live check and the strategy.
    static void run_account_stages(ChartWidget& chart, ReplayStep& step, std::optional<DateTime> master_time,
                                   bool follower);
    // The master's skip-mode step on a quiet tick, taken without the whole step's frame; false,
    // with nothing done, when the tick asks for the whole step. Inside the step's own frame: it is
    // most of the step.
    [[gnu::always_inline]] static inline bool quiet_master_step(ChartWidget& chart);
    // The quiet step's tests of the forming candle, made once a candle: true, with what they found
    // kept in `_quiet_candle`, when they pass.
    [[gnu::noinline]] static bool keep_quiet_candle(ChartWidget& chart, const DataProcessor& dp);
    // What the quiet step does once its tests passed, with the followers' steps inside it
    // (`WITH_FOLLOWERS`) or without them; the first out of line, so that the step of one chart
    // keeps its frame.
    template <bool WITH_FOLLOWERS>
    [[gnu::always_inline]] static inline void take_quiet_tick(ChartWidget& chart, ChartHost& app, long long idx,
                                                              int64_t t, ChartWidget::FormingCandle& open);
    [[gnu::noinline]] static void take_quiet_tick_with_followers(ChartWidget& chart, ChartHost& app, long long idx,
                                                                 int64_t t, ChartWidget::FormingCandle& open);
    // The exit check of a quiet tick the engine cannot tell quiet, out of line and handed its
    // values: a stage built in the step itself would keep the tick's prices and time in memory
    // on every tick.
    template <bool WITH_FOLLOWERS>
    [[gnu::noinline]] static void run_quiet_tick_exits(ChartWidget& chart, TradingDesk& desk, double bid, double ask,
                                                       DateTime time);
    // The pending orders' stage of a step, entered only while the chart has something for it.
    [[gnu::always_inline]] static inline void run_pending_stage(ChartWidget& chart, double bid, double ask,
                                                                DateTime time);
    [[gnu::noinline]] static void run_due_pending_stage(ChartWidget& chart, double bid, double ask, DateTime time);
    // The master's stop-out at its tick, after the stops and the pending orders, entered only when
    // the quote leaves the band in which the account surely stands above its floor.
    [[gnu::always_inline]] static inline void run_stop_out_stage(ChartWidget& chart, double bid, double ask,
                                                                 DateTime time);
    [[gnu::noinline]] static void run_due_stop_out_stage(ChartWidget& chart, double bid, double ask, DateTime time);
    // The fund challenge's real-time check of a master tick, entered only when the check's band
    // cannot tell the tick quiet; true when it found a breach (the positions closed at the tick).
    [[gnu::always_inline]] static inline bool run_fund_stage(ChartWidget& chart, double bid, double ask,
                                                             DateTime time);
    [[gnu::noinline]] static bool run_due_fund_stage(ChartWidget& chart, TradingDesk& desk);
    // A new candle of the master outside skip mode counts towards the compulsory pause.
    static void count_pause_window(ChartWidget& chart);

    // The step's pieces: the chart's tick arrays, its candle rows and span, the closed-bar
    // strategy, the publication of the step, the follower's deferring and the adaptive redraw.
    // Those the step calls on its hot path are inlined into it, as they were while they were
    // free functions of this file.
    [[gnu::always_inline]] static inline void take_arrays(ChartWidget& chart, const TickArraysPtr& arrays);
    static void fetch_arrays_if_new(ChartWidget& chart, DataProcessor& dp, const frame::FramePtr& frame);
    static std::vector<std::shared_ptr<ChartWidget::FormingCandle>> build_rows(const ChartWidget& chart, long long idx);
    static void open_candle(ChartWidget& chart, ChartWidget::ReplayCursor& c, DateTime start, double bid, double ask,
                            double volume);
    [[gnu::always_inline]] static inline void set_candle_span(ChartWidget& chart, DateTime start);
    [[gnu::always_inline]] static inline bool fold_passed_ticks(ChartWidget& chart, ChartWidget::ReplayCursor& c,
                                                                long long from, long long to);
    [[gnu::always_inline]] static inline void bucket_tick(ChartWidget& chart, ReplayStep& step, long long n_ticks);
    // Inline wherever it is used: its try costs nothing until a stage throws.
    template <class F>
    [[gnu::always_inline]] static inline void run_stage(ChartWidget& chart, const char* stage, F&& body);
    [[gnu::always_inline]] static inline void run_auto_strategy_on_closed_bar(ChartWidget& chart, ReplayStep& step);
    [[gnu::always_inline]] static inline void publish_and_test_end(ChartWidget& chart, DataProcessor& dp);
    [[gnu::always_inline]] static inline void allow_deferring(ChartWidget& chart, DateTime master_time);
    [[gnu::always_inline]] static inline void redraw_if_due(ChartWidget& chart, ReplayStep& step);
    [[gnu::noinline]] static bool follow_within_candle(ChartWidget& chart, DateTime master_time);
};

namespace {

constexpr int JUST_CHANGED_TIMEFRAME_MS = 250;
constexpr int64_t END_OF_DATA_MARGIN_MICROS = MICROS_PER_SECOND;
constexpr long long STRATEGY_MIN_ROWS = 11;
constexpr int64_t NANOS_PER_MICRO = 1000;

// An engaged optional time built in one 16-byte register rather than as a value and then its
// flag: the quiet step hands it on at once (to the cursor, the desk and the host), and reading
// back in one piece what was just written in two pieces stalls the processor on every tick.
std::optional<DateTime> engaged(DateTime t) {
#if defined(__SSE2__)
    static_assert(sizeof(std::optional<DateTime>) == sizeof(__m128i) && std::endian::native == std::endian::little);
    const __m128i both = _mm_set_epi64x(1, t.micros());  // the flag is the byte after the value
    std::optional<DateTime> out;
    std::memcpy(static_cast<void*>(&out), &both, sizeof out);
    return out;
#else
    return t;
#endif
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

// The stop check of a tick, left out when an earlier chart of the same master step made it at the
// same prices and closed nothing.
void check_stops_once(TradingDesk& desk, double bid, double ask, DateTime time) {
    const TradingSystem& engine = desk.engine();
    if (stop_check_done(engine, bid, ask, time)) return;
    forget_stop_check();
    if (desk.check_sl_tp(bid, ask, time).empty()) note_stop_check(engine, bid, ask, time);
}

}  // namespace

void detail::ReplayEngine::take_arrays(ChartWidget& chart, const TickArraysPtr& arrays) {
    chart._timeline_take_arrays(chart._tick_arrays_source, arrays);
}

void detail::ReplayEngine::fetch_arrays_if_new(ChartWidget& chart, DataProcessor& dp, const frame::FramePtr& frame) {
    if (chart._tick_arrays_source == frame) return;
    chart._tick_arrays_source = frame;
    take_arrays(chart, dp.get_tick_arrays(frame));
}

// The candle rows of ticks 0..idx, grouped by the chart's bucket rule.
std::vector<std::shared_ptr<ChartWidget::FormingCandle>> detail::ReplayEngine::build_rows(const ChartWidget& chart,
                                                                                       long long idx) {
    std::vector<std::shared_ptr<ChartWidget::FormingCandle>> rows;
    std::optional<DateTime> open_start;
    BarAccumulator acc;
    auto flush = [&] {
        if (!open_start) return;
        const auto v = acc.values();
        rows.push_back(std::make_shared<ChartWidget::FormingCandle>(ChartWidget::FormingCandle{
            *open_start, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]}));
    };
    const int64_t length = replay_candle_length_micros(chart._timeframe);
    for (long long i = 0; i <= idx; ++i) {
        const std::optional<DateTime> t = tick_time(chart._time_array[i]);
        if (!t) continue;
        const DateTime start = replay_candle_start_of_length(*t, length);
        const double bid = chart._bid_array[i], ask = chart._ask_array[i], vol = chart._volume_array[i];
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

namespace {

ChartWidget::FormingCandle opened_candle(DateTime start, double bid, double ask, double volume) {
    return {start, bid, bid, bid, bid, ask, ask, ask, ask, volume};
}

// The tick folded into a candle whose high, low, ask high, ask low and volume are all there (every
// candle the replay opens); the caller has made sure of it.
[[gnu::always_inline]] inline void fold_tick_into_whole_candle(ChartWidget::FormingCandle& c, double bid, double ask,
                                                               double volume) {
    *c.high = std::max(bid, *c.high);
    *c.low = std::min(bid, *c.low);
    c.close = bid;
    *c.ask_high = std::max(ask, *c.ask_high);
    *c.ask_low = std::min(ask, *c.ask_low);
    c.ask_close = ask;
    *c.volume += volume;
}

inline void add_tick_to_candle(ChartWidget::FormingCandle& c, double bid, double ask, double volume) {
    if (c.high && c.low && c.ask_high && c.ask_low && c.volume) {  // every candle the replay opens
        fold_tick_into_whole_candle(c, bid, ask, volume);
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

}  // namespace

// The candle a tick at `start` opens, as the forming one, after the candles before it.
void detail::ReplayEngine::open_candle(ChartWidget& chart, ChartWidget::ReplayCursor& c, DateTime start, double bid,
                                       double ask, double volume) {
    chart._last_candle_start = start;
    auto rec = std::make_shared<ChartWidget::FormingCandle>(opened_candle(start, bid, ask, volume));
    c.data_rows.push_back(rec);
    c.current_candle = ChartWidget::CandleRef(std::move(rec));
}

// The span of the candle starting at `start`: the ticks of the next steps inside it are bucketed
// with no division.
void detail::ReplayEngine::set_candle_span(ChartWidget& chart, DateTime start) {
    const int64_t length = chart._candle_length_micros != 0 ? chart._candle_length_micros : 7 * MICROS_PER_DAY;
    chart._candle_span_start_micros = start.micros();
    chart._candle_span_end_micros = start.micros() + length;
}

// Ticks `from` + 1 to `to` into the candle rows, each into the forming candle or opening the next,
// as building the rows from the first tick would leave them; false (nothing done) when the rows do
// not stand as the step left them.
bool detail::ReplayEngine::fold_passed_ticks(ChartWidget& chart, ChartWidget::ReplayCursor& c, long long from,
                                             long long to) {
    if (c.data_rows.empty() || !c.current_candle || c.current_candle.shared() != c.data_rows.back() ||
        !chart._last_candle_start)
        return false;
    const ChartWidget::FormingCandle& open = *c.current_candle;
    if (!open.high || !open.low || !open.ask_high || !open.ask_low || !open.volume) return false;
    for (long long k = from + 1; k <= to; ++k) {
        const std::optional<DateTime> t = tick_time(chart._time_array[k]);
        if (!t) continue;
        const DateTime start = replay_candle_start_of_length(*t, chart._candle_length_micros);
        const double bid = chart._bid_array[k], ask = chart._ask_array[k], volume = chart._volume_array[k];
        if (start == *chart._last_candle_start) add_tick_to_candle(*c.current_candle, bid, ask, volume);
        else open_candle(chart, c, start, bid, ask, volume);
    }
    return true;
}

void detail::ReplayEngine::bucket_tick(ChartWidget& chart, ReplayStep& step, long long n_ticks) {
    ChartWidget::ReplayCursor& c = detail::ReplayEngine::cursor(chart);
    // The same text (one buffer, or one literal) needs no comparison of its characters.
    const bool same_text = chart._candle_timeframe.constData() == chart._timeframe.constData() &&
                           chart._candle_timeframe.size() == chart._timeframe.size();
    if (chart._candle_timeframe.isNull() || (!same_text && chart._candle_timeframe != chart._timeframe)) {
        chart._candle_timeframe = chart._timeframe;
        chart._candle_length_micros = replay_candle_length_micros(chart._timeframe);
        chart._candle_span_end_micros = 0;
    }
    // Most ticks fall in the candle of the tick before: no division for them.
    const int64_t t = c.current_time->micros();
    if (chart._candle_span_end_micros != 0 && t >= chart._candle_span_start_micros && t < chart._candle_span_end_micros) {
        step.candle_start = DateTime::from_micros(chart._candle_span_start_micros);
    } else {
        step.candle_start = replay_candle_start_of_length(*c.current_time, chart._candle_length_micros);
        set_candle_span(chart, step.candle_start);
    }
    // The last tick of the data consumed again adds nothing: no replay time passed.
    if (c.last_processed_idx && *c.last_processed_idx == step.idx && step.idx == n_ticks - 1 &&
        !c.data_rows.empty() && c.current_candle)
        return;
    const std::optional<long long> last_idx = c.last_processed_idx;
    step.need_rebuild = !last_idx || step.idx != *last_idx + 1 || c.data_rows.empty();
    c.last_processed_idx = step.idx;
    // A follower whose tick stays (the master stepped within a time several ticks share) or
    // passes over ticks folds what it passed over: the rows up to its last tick are already
    // built, and building them again from the first tick on each such step would grow with the
    // data.
    if (step.need_rebuild && last_idx && step.idx >= *last_idx && fold_passed_ticks(chart, c, *last_idx, step.idx)) {
        step.is_new_candle = true;  // as after a build: the bars are drawn and read anew
        chart._candle_rows_changed(false);
        return;
    }

    if (step.need_rebuild) {
        ++chart._replay_build_count;
        std::vector<std::shared_ptr<ChartWidget::FormingCandle>> built = build_rows(chart, step.idx);
        // The bars before the first built candle (older history, bars loaded in front) stay.
        long long kept = 0;
        // The bars as they stood after the last step: rows recorded since are built first.
        const frame::FramePtr& bars = chart.bars();
        if (!built.empty() && bars && bars->height() > 0)
            kept = std::max<long long>(0, detail::last_bar_at_or_before(bars, built.front()->datetime->add_micros(-1)) + 1);
        std::vector<std::shared_ptr<ChartWidget::FormingCandle>> rows(static_cast<size_t>(kept), nullptr);
        rows.insert(rows.end(), built.begin(), built.end());
        c.data_rows = std::move(rows);
        if (!built.empty()) {
            c.current_candle = ChartWidget::CandleRef(c.data_rows.back());
            chart._last_candle_start = c.current_candle->datetime;
        } else {
            auto rec = std::make_shared<ChartWidget::FormingCandle>(
                opened_candle(step.candle_start, step.bid, step.ask, step.volume));
            c.data_rows.push_back(rec);
            c.current_candle = ChartWidget::CandleRef(rec);
            chart._last_candle_start = step.candle_start;
        }
        step.is_new_candle = true;
        chart._candle_rows_changed(true);
        return;
    }

    step.is_new_candle = !chart._last_candle_start || *chart._last_candle_start != step.candle_start;
    if (step.is_new_candle) {
        if (!step.skip_ui) chart._hide_live_replay_candle_overlay();
        open_candle(chart, c, step.candle_start, step.bid, step.ask, step.volume);
    } else {
        if (!c.current_candle) throw Error(QStringLiteral("current_candle"));
        add_tick_to_candle(*c.current_candle, step.bid, step.ask, step.volume);
    }
    chart._candle_rows_changed(false);
    if (!step.skip_ui && !step.is_new_candle) chart._draw_live_candle_at_frame_pace(step.timer_interval_ms);
}

template <class F>
void detail::ReplayEngine::run_stage(ChartWidget& chart, const char* stage, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        chart._report_core_runtime_error(QString::fromLatin1(stage), e);
    } catch (...) {
        chart._report_core_runtime_error(QString::fromLatin1(stage), std::runtime_error(""));
    }
}

void detail::ReplayEngine::run_pending_stage(ChartWidget& chart, double bid, double ask, DateTime time) {
    // Inside the band the stage would return at once, with nothing filled: the stop check done
    // before it still holds, and the stage's frame and call are left out.
    if (chart._pending_stage_due && !chart.pending_quote_inside_band(bid, ask)) [[unlikely]]
        run_due_pending_stage(chart, bid, ask, time);
}

void detail::ReplayEngine::run_due_pending_stage(ChartWidget& chart, double bid, double ask, DateTime time) {
    ++chart._replay_quiet_steps_not_bare;
    run_stage(chart, "pending-orders", [&] {
        if (!chart.pending_orders().empty()) forget_stop_check();
        chart.manage_pending_orders(bid, ask, time);
    });
}

void detail::ReplayEngine::run_stop_out_stage(ChartWidget& chart, double bid, double ask, DateTime time) {
    TradingDesk* desk = chart._desk;
    if (desk && chart._is_master && !desk->stop_out_surely_quiet(bid, ask)) [[unlikely]]
        run_due_stop_out_stage(chart, bid, ask, time);
}

void detail::ReplayEngine::run_due_stop_out_stage(ChartWidget& chart, double bid, double ask, DateTime time) {
    ++chart._replay_quiet_steps_not_bare;
    run_stage(chart, "stop-out", [&] {
        if (chart._desk->judge_stop_out(bid, ask, time)) forget_stop_check();
    });
}

bool detail::ReplayEngine::run_fund_stage(ChartWidget& chart, double bid, double ask, DateTime time) {
    TradingDesk* desk = chart._desk;
    if (!desk || desk->fund_check_surely_quiet(bid, ask, time.micros())) [[likely]]
        return false;
    return run_due_fund_stage(chart, *desk);
}

bool detail::ReplayEngine::run_due_fund_stage(ChartWidget& chart, TradingDesk& desk) {
    ++chart._replay_quiet_steps_not_bare;
    bool breach = false;
    run_stage(chart, "fund-realtime", [&] { breach = desk.check_fund_challenge_realtime_violation(); });
    if (!breach) return false;
    forget_stop_check();
    // Skip mode ends at the breach: the replay stands at the tick the run failed at, and a
    // strategy books nothing more while the outcome is told.
    if (chart._skip_ui_update && chart._is_backtest_running) chart.pause_backtest();
    return true;
}

void detail::ReplayEngine::run_auto_strategy_on_closed_bar(ChartWidget& chart, ReplayStep& step) {
    const ChartWidget::ReplayCursor& c = chart.cursor();
    if (!chart._auto_trading || !step.is_new_candle || (long long)c.data_rows.size() < STRATEGY_MIN_ROWS) return;
    const frame::FramePtr& bars = chart.bars();
    if (!bars || bars->height() < 2) return;
    const frame::FramePtr closed = bars->slice(0, bars->height() - 1);
    if (closed->height() == 0) return;
    const long long closed_idx = closed->height() - 1;
    const DateTime closed_time = DateTime::from_micros(detail::bar_time_micros(closed, closed_idx));
    if (chart._last_strategy_closed_bar_time && *chart._last_strategy_closed_bar_time == closed_time) return;
    forget_stop_check();
    const auto answer = chart.execute_auto_strategy(closed, closed_idx, *c.current_time, step.bid, step.ask);
    chart._last_strategy_closed_bar_time = closed_time;
    // An entry the strategy could not place is told by every chart and in skip mode too, where
    // the trader would otherwise see nothing at all; the step tells a repeat once.
    if (answer.refused_entry) emit chart.strategy_entry_refused(answer.message);
    if (answer.placed_entry) emit chart.strategy_entry_placed();
    // Only an action of the master is put on its status; in skip mode nothing is.
    if (!step.skip_ui && chart._is_master && answer.result == true) emit chart.status_update(answer.message);
}

void detail::ReplayEngine::count_pause_window(ChartWidget& chart) {
    ChartHost* app = chart._backtest_app;
    if (app && app->count_pause_candle(chart._timeframe)) forget_stop_check();
}

void detail::ReplayEngine::publish_and_test_end(ChartWidget& chart, DataProcessor& dp) {
    const ChartWidget::ReplayCursor& c = chart.cursor();
    if (TradingDesk* desk = chart._desk) desk->set_quote(c.last_close_price, c.current_ask_price, c.current_time);
    ChartHost* app = chart._backtest_app;
    app->set_master_time(c.current_time);
    app->set_master_speed(chart._speed);
    if (app->chart_count() > 1) app->sync_backtest();

    std::optional<DateTime> limit = dp.global_max_date();
    if (!limit && dp.data() && dp.data()->height() > 0) {
        const frame::Column& col = dp.data()->column("datetime");
        limit = DateTime::from_micros(unit_to_micros(col.i64().back(), col.type().unit));
    }
    if (!limit) return;
    if (*c.current_time < limit->add_micros(-END_OF_DATA_MARGIN_MICROS)) {
        chart._replay_end_queued = false;
        return;
    }
    if (chart._replay_end_queued) return;
    chart._replay_end_queued = true;
    QTimer::singleShot(0, &chart, [&chart] {
        if (chart._backtest_app) chart._backtest_app->_handle_training_replay_end();
    });
}

// A follower's skip-mode step while its candle stays open: the master moved one tick on within
// that candle and nothing asks for its candle rows to be made anew (a jump, a new timeframe or
// tick window, the end of the data). The full step would then only move the tick, fold it into the
// forming candle, run the stop check the tick needs once (the first chart to see the tick runs
// it) and the pending orders' stage; this does the same without the rest of the step.
// Anything else, a new candle first of all (the strategy, the redraw), takes the full step.
[[gnu::noinline]] bool detail::ReplayEngine::follow_within_candle(ChartWidget& chart, DateTime master_time) {
    ChartWidget::ReplayCursor& c = detail::ReplayEngine::cursor(chart);
    // (A span never set, its end 0, holds no tick: the span test below sends the step the full way.)
    if (!c.tick_idx || c.last_processed_idx != c.tick_idx) return false;
    if (c.data_rows.empty() || !c.current_candle || c.current_candle.shared() != c.data_rows.back())
        return false;
    if (chart._candle_timeframe.constData() != chart._timeframe.constData() ||
        chart._candle_timeframe.size() != chart._timeframe.size())
        return false;
    DataProcessor* dp = processor_of(chart);
    if (!dp || !dp->filtered_data() || chart._tick_arrays_source != dp->filtered_data()) return false;
    // The full step's tick: the last one at or before the master's time, which must be the one
    // after the follower's (a tick shared by several times or a gap is left to it).
    const frame::SharedArray<int64_t>& times = chart._time_array;
    const long long n = times.size;
    const long long idx = *c.tick_idx + 1;
    if (idx >= n) return false;
    int64_t master_ns = 0;
    if (__builtin_mul_overflow(master_time.micros(), NANOS_PER_MICRO, &master_ns)) return false;
    const int64_t tick_ns = times[idx];
    if (tick_ns == NOT_A_TIME || tick_ns > master_ns || (idx + 1 < n && times[idx + 1] <= master_ns)) return false;
    const int64_t t = tick_ns >= 0 ? tick_ns / NANOS_PER_MICRO : floor_div(tick_ns, NANOS_PER_MICRO);
    if (chart._candle_span_end_micros == 0 || t < chart._candle_span_start_micros || !chart._last_candle_start ||
        chart._last_candle_start->micros() != chart._candle_span_start_micros)
        return false;
    const DateTime time = DateTime::from_micros(t);
    // The tick after the open candle opens the next one, as the full step's bucketing would; a
    // closed bar for the strategy is the full step's.
    const bool new_candle = t >= chart._candle_span_end_micros;
    DateTime start;
    if (new_candle) {
        if (chart._auto_trading) return false;
        start = replay_candle_start_of_length(time, chart._candle_length_micros);
        if (start == *chart._last_candle_start) return false;
    }

    ++chart._step_counter;
    const double bid = chart._bid_array[idx], ask = chart._ask_array[idx], volume = chart._volume_array[idx];
    c.land(idx, bid, ask, time);
    if (new_candle) {
        set_candle_span(chart, start);
        open_candle(chart, c, start, bid, ask, volume);
    } else {
        add_tick_to_candle(*c.current_candle, bid, ask, volume);
    }
    chart._candle_rows_changed(false);
    TradingDesk* desk = chart._desk;
    if (desk && !stop_check_done(desk->engine(), bid, ask, time) && chart._backtest_app &&
        chart._backtest_app->master_time() == master_time)
        run_stage(chart, "sl-tp", [&] { check_stops_once(*desk, bid, ask, time); });
    run_pending_stage(chart, bid, ask, time);
    return true;
}

namespace {

// The first index in [from, to) whose time is at or after `key` (`to` when none is), in times
// that rise there: probed at from, from + 1, + 3, + 7, ... before the binary search, so a bound
// a few ticks ahead is found in the cache lines the follower reads anyway.
long long gallop_lower_bound(const int64_t* times, long long from, long long to, int64_t key) {
    long long below = from;  // every index before it is before `key`
    long long probe = from;
    long long stride = 1;
    while (probe < to && times[probe] < key) {
        below = probe + 1;
        probe = from + stride;
        stride = stride * 2 + 1;
    }
    const long long bound = std::min(probe, to);
    return std::lower_bound(times + below, times + bound, key) - times;
}

// The last tick of first + 1 .. last before the first one whose quote leaves `band` (a pending
// order's trigger reached, or a price that is not a number), `first` when the next one does.
long long last_tick_inside_band(const ChartWidget::PendingBand& band, const double* bids, const double* asks,
                                long long first, long long last) {
    for (long long k = first + 1; k <= last; ++k)
        if (!(band.bid_floor < bids[k] && asks[k] < band.ask_ceiling)) return k - 1;
    return last;
}

// Ticks looked at ahead when a follower's deferring is allowed: a candle longer than this in ticks
// is allowed again in parts, each part one step of the short way.
constexpr long long DEFER_SCAN_TICKS = 1 << 16;

}  // namespace

// After a follower's step in skip mode: allows the master's next steps to be deferred while each
// of them would take the short way above and do nothing the stops of the master do not cover.
// The follower must be at the master's own moment (a shifted follower takes its step), hold no
// pending order the deferred ticks reach, and stand in its open candle as the short way wants it; the ticks ahead are
// read for the last one the master can step to with nothing but the fold of one tick: every
// tick up to it lies in the open candle, on a whole microsecond (the master's time is one), at
// least a microsecond before the next tick (the follower's tick is the master's), before the last
// tick of the data. The master's stop check then covers the follower's: the same engine at the
// same prices and time, after the followers' steps.
void detail::ReplayEngine::allow_deferring(ChartWidget& chart, DateTime master_time) {
    ChartHost* app = chart._backtest_app;
    if (chart._is_master || !chart._skip_ui_update || !app || app->master_time() != master_time) return;
    // Pending orders allow it while the band of the list (worked out by the step that found none
    // of them to trigger) holds every tick deferred: their stage then does nothing on those ticks.
    // A change of the list ends the deferring.
    if (!chart._pending_refusals_told.empty()) return;
    const bool pending = !chart.pending_orders().empty();
    if (pending && !chart._pending_band.valid) return;
    const ChartWidget::ReplayCursor& c = detail::ReplayEngine::cursor(chart);
    if (!c.tick_idx || c.last_processed_idx != c.tick_idx) return;
    if (c.data_rows.empty() || !c.current_candle || c.current_candle.shared() != c.data_rows.back()) return;
    const ChartWidget::FormingCandle& candle = *c.current_candle;
    if (!candle.high || !candle.low || !candle.ask_high || !candle.ask_low || !candle.volume) return;
    if (chart._candle_timeframe.constData() != chart._timeframe.constData() ||
        chart._candle_timeframe.size() != chart._timeframe.size())
        return;
    if (chart._candle_span_end_micros == 0 || !chart._last_candle_start ||
        chart._last_candle_start->micros() != chart._candle_span_start_micros)
        return;
    DataProcessor* dp = processor_of(chart);
    if (!dp || dp->windowed() || !dp->filtered_data() || chart._tick_arrays_source != dp->filtered_data()) return;
    if (chart._trading_system) {
        const ChartWidget* master = app->master_chart();
        if (!master || master->_trading_system != chart._trading_system) return;
    }
    int64_t end_ns = 0;
    if (__builtin_mul_overflow(chart._candle_span_end_micros, NANOS_PER_MICRO, &end_ns)) return;
    const frame::SharedArray<int64_t>& times = chart._time_array;
    const long long first = *c.tick_idx;
    const long long limit = std::min<long long>(times.size - 1, first + DEFER_SCAN_TICKS);
    const TickArrays* arrays = chart._tick_arrays.get();
    long long last = first;
    while (last + 1 < limit) {
        // Ticks in a run the arrays know to be on whole, rising microseconds pass the tests below
        // but for the candle's end, as long as the tick after them is in the run too: the last
        // one before the end is searched for.
        const long long run_end = arrays ? arrays->distinct_whole_micros_until(last + 1, limit + 1) : last + 1;
        const long long searched = std::min<long long>(limit, run_end - 1);
        if (searched > last + 1) {
            const long long at_end = gallop_lower_bound(times.data, last + 1, searched, end_ns);
            last = at_end - 1;
            if (at_end < searched) break;
            if (last + 1 >= limit) break;
        }
        // Elsewhere the ticks are read one by one, to the end of the block at hand.
        const long long block_end = ((last + 1) | (TickArrays::TIME_BLOCK_TICKS - 1)) + 1;
        const long long read_to = std::min<long long>(limit, block_end);
        bool stopped = false;
        while (last + 1 < read_to) {
            // (A tick at or after the end stops the loop first: the sum below cannot overflow.)
            const int64_t t = times[last + 1];
            stopped = t == NOT_A_TIME || t >= end_ns || t % NANOS_PER_MICRO != 0 ||
                      times[last + 2] < t + NANOS_PER_MICRO;
            if (stopped) break;
            ++last;
        }
        if (stopped) break;
    }
    if (pending) last = last_tick_inside_band(chart._pending_band, chart._bid_array.data, chart._ask_array.data,
                                              first, last);
    if (last > first) chart._defer_until(times[last] / NANOS_PER_MICRO + 1, last);
}

namespace {

double now_ms() { return std::floor(double(program_clock().utc_now().micros()) / 1000.0); }

}  // namespace

void detail::ReplayEngine::redraw_if_due(ChartWidget& chart, ReplayStep& step) {
    const double tick_dur_ms = (program_clock().monotonic_seconds() - step.tick_start) * 1000.0;
    chart._tick_duration_avg = chart._tick_duration_avg == 0.0
                                  ? tick_dur_ms
                                  : chart.ema_alpha * tick_dur_ms + (1.0 - chart.ema_alpha) * chart._tick_duration_avg;
    if (chart._tick_duration_avg > chart.high_load_threshold) chart._plot_update_interval = chart.high_interval;
    else if (chart._tick_duration_avg < chart.low_load_threshold) chart._plot_update_interval = chart._original_plot_interval;

    const double current_ms = now_ms();
    const bool due = current_ms - chart._last_plot_update >= chart._plot_update_interval;
    if (!due && !step.is_new_candle) return;

    const std::optional<long long> old_backtest_idx = chart._backtest_idx;
    const long long old_start_idx = chart._start_idx;
    const int64_t bar = detail::last_bar_at_or_before(chart.bars(), step.candle_start);
    if (bar >= 0) chart._backtest_idx = bar;
    if (!chart._is_scrolled_to_history && chart._backtest_idx)
        chart._start_idx = std::max<long long>(0, *chart._backtest_idx + 1 - chart._num_candles);
    // The slice about to be drawn is tested, so an empty slice left by a navigation refresh
    // never stops the replay's redraws.
    const frame::FramePtr visible = chart.get_visible_data();
    if (!chart.is_data_valid(visible)) {
        chart._backtest_idx = old_backtest_idx;
        chart._start_idx = old_start_idx;
        return;
    }
    chart.update_plot(chart._full_update_due || step.is_new_candle);
    chart._last_plot_update = current_ms;
    ++chart._replay_redraw_count;
}

// ---- preparation ----

void ChartWidget::initialize_backtest(const TimeValue& current_time_arg) {
    // A replay put at a point anew has not reached the data's end from there: the next step tests
    // it again. Left set, the end of an earlier run would keep a training mode from starting it.
    _replay_end_queued = false;
    ReplayCursor& c = edit_cursor();
    frame::FramePtr data = bars();
    if (!data || data->height() == 0) {
        _is_backtest_ready = false;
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
            _is_backtest_ready = false;
            return;
        }
    }
    const std::optional<DateTime> start = TimeUtils::normalize_time(_start_date);
    const std::optional<DateTime> given = TimeUtils::normalize_time(current_time_arg);
    const int64_t n = data->height();
    const std::optional<DateTime> master_time = _backtest_app ? _backtest_app->master_time() : std::nullopt;

    int64_t chosen = -1;
    if (!_is_master && master_time) {
        // The bar nearest the master's time, the earlier of two at the same distance.
        const int64_t after = std::min<int64_t>(detail::last_bar_at_or_before(data, master_time->add_micros(-1)) + 1, n - 1);
        chosen = after;
        if (after > 0) {
            const int64_t d_before = master_time->micros() - detail::bar_time_micros(data, after - 1);
            const int64_t d_after = std::abs(detail::bar_time_micros(data, after) - master_time->micros());
            if (std::abs(d_before) <= d_after) chosen = after - 1;
        }
    } else if (!_is_master || !given) {
        chosen = start ? detail::last_bar_at_or_before(data, *start) : -1;
        if (chosen < 0) {
            _is_backtest_ready = false;
            return;
        }
    } else {
        chosen = detail::last_bar_at_or_before(data, *given);
        if (chosen < 0) chosen = n - 1;
    }
    _backtest_idx = chosen;
    c.current_time = DateTime::from_micros(detail::bar_time_micros(data, chosen));
    _start_idx = std::max<long long>(0, chosen + 1 - _num_candles);
    _is_scrolled_to_history = false;
    _is_backtest_ready = true;

    _plot_data = get_visible_data();
    if (!_plot_data || _plot_data->height() == 0) {
        _is_backtest_ready = false;
        return;
    }
    c.current_candle = detail::candle_from_row(data, n - 1);
    _last_candle_start = c.current_candle->datetime;
    _just_changed_timeframe = true;
    QTimer::singleShot(JUST_CHANGED_TIMEFRAME_MS, this, [this] { _just_changed_timeframe = false; });

    _prime_incremental_replay_state(given ? given : c.current_time);
    update_plot();
}

bool ChartWidget::_prime_incremental_replay_state(std::optional<DateTime> anchor_time) {
    try {
        DataProcessor* dp = detail::ReplayEngine::processor_of(*this);
        if (!dp) return false;
        const frame::FramePtr frame = dp->filtered_data();
        if (!frame || frame->height() == 0 || !frame->has_column("datetime")) return false;
        detail::ReplayEngine::fetch_arrays_if_new(*this, *dp, frame);
        ReplayCursor& c = edit_cursor();
        std::optional<DateTime> anchor = anchor_time;
        if (!anchor) anchor = c.last_reference_time;
        if (!anchor) anchor = c.current_time;
        if (!anchor) anchor = _start_date;
        if (_time_array.empty()) return false;
        const long long n = _time_array.size;
        const long long pos = clamp_index(tick_insertion(_time_array, *anchor, true) - 1, n);
        const std::optional<DateTime> exact = tick_time(_time_array[pos]);
        c.tick_idx = pos;
        c.last_processed_idx = pos;
        c.current_time = exact;
        c.last_reference_time = exact;
        c.last_close_price = _bid_array[pos];
        c.current_ask_price = _ask_array[pos];
        // The replay stands on a new tick outside its step (a start, a re-cut, a rewind, a new
        // start date): the account is valued at the master's new quote, paused too.
        if (_is_master && _desk) _desk->place_quote(c.last_close_price, c.current_ask_price, c.current_time);
        frame::FramePtr data = bars();
        if (!data || data->height() == 0) return true;

        // Bars after the anchor tick's candle are not replayed yet: the forming candle is never
        // a future bar.
        if (exact) {
            const int64_t keep = detail::last_bar_at_or_before(data, replay_candle_start(*exact, _timeframe)) + 1;
            if (keep > 0 && keep < data->height()) {
                data = data->slice(0, keep);
                set_bars(data);
                if (_backtest_idx && *_backtest_idx >= keep) _backtest_idx = keep - 1;
                _start_idx = std::min<long long>(_start_idx, std::max<long long>(0, keep - _num_candles));
            }
        }
        const int64_t rows = data->height();
        c.data_rows.assign(size_t(rows), nullptr);
        for (int64_t r = std::max<int64_t>(0, rows - 2); r < rows; ++r)
            c.data_rows[size_t(r)] = std::make_shared<FormingCandle>(detail::candle_from_row(data, r));
        _replay_synced_row_count = rows;
        c.current_candle = CandleRef(c.data_rows.back());
        _last_candle_start = c.current_candle->datetime;
        return true;
    } catch (...) {
        log_caught_failure("ChartWidget::_prime_incremental_replay_state");
        return false;
    }
}

// ---- the replay step ----

void ChartWidget::advance_backtest(const std::optional<DateTime>& master_time, const std::optional<int>& master_speed) {
    // The master never defers: its step goes straight on to the whole step, with no frame here.
    if (_is_master || !_skip_ui_update || !master_time) {
        if (_is_master && _skip_ui_update && detail::ReplayEngine::quiet_master_step(*this)) return;
        return _advance_backtest_in_full(master_time, master_speed);
    }
    detail::ReplayEngine::follow_in_skip_mode(*this, *master_time, master_speed);
}

ChartWidget::MasterStepRun ChartWidget::_run_master_steps(long long most, const bool& alive) {
    for (long long made = 1;; ++made) {
        const long long not_bare_before = _replay_quiet_steps_not_bare;
        if (!detail::ReplayEngine::quiet_master_step(*this)) [[unlikely]] {
            _advance_backtest_in_full(std::nullopt, std::nullopt);
            return {made, false};
        }
        if (!alive || _replay_quiet_steps_not_bare != not_bare_before) [[unlikely]]
            return {made, false};
        if (made == most) return {made, true};
    }
}

ChartWidget::MasterStepRun ChartWidget::_run_master_steps_one_by_one(long long most, const bool& alive) {
    // The master's step takes no master time or speed. Built once, not per step: an absent optional
    // built on the stack writes only its flag byte, and the call reads the flag's whole 8-byte
    // half back at once, which stalls the processor on every step.
    static constexpr std::optional<DateTime> NO_MASTER_TIME{};
    static constexpr std::optional<int> NO_MASTER_SPEED{};
    for (long long made = 1;; ++made) {
        const long long quiet_before = _replay_quiet_step_count;
        const long long not_bare_before = _replay_quiet_steps_not_bare;
        advance_backtest(NO_MASTER_TIME, NO_MASTER_SPEED);
        if (!alive) return {made, false};
        if (_replay_quiet_step_count != quiet_before + 1 || _replay_quiet_steps_not_bare != not_bare_before)
            return {made, false};
        if (made == most) return {made, true};
    }
}

void detail::ReplayEngine::follow_in_skip_mode(ChartWidget& chart, DateTime master_time,
                                               std::optional<int> master_speed) {
    // The steps deferred so far are made first; this one may change what deferring allows.
    chart._catch_up();
    chart._stop_deferring();
    if (!follow_within_candle(chart, master_time)) chart._advance_backtest_in_full(master_time, master_speed);
    allow_deferring(chart, master_time);
}

// The deferred steps of a follower, made at once: each moved the follower one tick on within its
// open candle (allow_deferring saw to it), so they come down to the last tick at or before the
// last master time noted, its prices and time, and the ticks between folded into the forming
// candle in their order (the same sums and extremes as one tick a step).
void ChartWidget::_catch_up_deferred() {
    const DateTime told = DateTime::from_micros(_deferred_to_micros);
    const int64_t told_ns = _deferred_to_micros * NANOS_PER_MICRO;
    _deferred_to_micros = NO_DEFERRED_TIME;
    ReplayCursor& c = _cursor;
    const long long from = *c.tick_idx;
    const long long n = _time_array.size;
    long long i = from;
    const int64_t* times = _time_array.data;
    // Most reads come after the deferring ran to its end: its last tick is the one (the ticks up to
    // it rise). Otherwise the ticks are walked to the last one at or before the time.
    const long long to = _defer_last_tick;
    if (to > from && to + 1 < n && times[to] <= told_ns && times[to + 1] > told_ns) {
        i = to;
    } else {
        while (i + 1 < n && times[i + 1] <= told_ns) ++i;
    }
    i = std::max(from, detail::ReplayEngine::not_past_master(*this, i, told));
    if (i == from) return;
    FormingCandle& candle = *c.current_candle;
    double high = *candle.high, low = *candle.low, ask_high = *candle.ask_high, ask_low = *candle.ask_low;
    double volume = *candle.volume;
    const double* bids = _bid_array.data;
    const double* asks = _ask_array.data;
    const double* volumes = _volume_array.data;
    for (long long k = from + 1; k <= i; ++k) {
        const double bid = bids[k], ask = asks[k];
        high = std::max(bid, high);
        low = std::min(bid, low);
        ask_high = std::max(ask, ask_high);
        ask_low = std::min(ask, ask_low);
        volume += volumes[k];
    }
    candle.high = high;
    candle.low = low;
    candle.close = _bid_array[i];
    candle.ask_high = ask_high;
    candle.ask_low = ask_low;
    candle.ask_close = _ask_array[i];
    candle.volume = volume;
    c.land(i, _bid_array[i], _ask_array[i], DateTime::from_micros(times[i] / NANOS_PER_MICRO));
    _candle_rows_changed(false);
}

void ChartWidget::_stop_followers_deferring() {
    if (!_backtest_app) return;
    for (ChartWidget* chart : _backtest_app->charts())
        if (chart && chart != this) chart->_stop_deferring();
}

ReplayStep detail::ReplayEngine::new_step(const ChartWidget& chart, std::optional<int> master_speed) {
    ReplayStep step;
    step.skip_ui = chart._skip_ui_update;
    step.is_master = chart._is_master;
    // A follower moves at the master's pace.
    step.timer_interval_ms = replay_interval_ms(master_speed ? *master_speed : chart._speed);
    // Only the redraw outside skip mode reads how long the step took.
    if (!step.skip_ui) step.tick_start = program_clock().monotonic_seconds();
    return step;
}

DataProcessor* detail::ReplayEngine::ticks_for_step(ChartWidget& chart, const ReplayStep& step) {
    DataProcessor* dp = processor_of(chart);
    // Only a windowed load moves its tick window; a load held whole asks nothing per step.
    if (step.is_master && dp && dp->windowed()) {
        try {
            chart._refresh_tick_window_if_needed(chart._cursor.current_time);
        } catch (const std::exception& e) {
            // Going on with the ticks at hand would run the replay to the window's end and stand
            // it still there while it looks running: the step stops before it consumes a tick.
            chart._on_tick_window_failure(e);
            return nullptr;
        }
    }
    if (!dp) return nullptr;
    // Read in place: a copy would count a shared owner up and down on every step of every chart.
    const frame::FramePtr& frame = dp->filtered_data();
    if (!frame || frame->height() == 0) return nullptr;
    ++chart._step_counter;
    fetch_arrays_if_new(chart, *dp, frame);
    return dp;
}

long long detail::ReplayEngine::not_past_master(const ChartWidget& chart, long long idx, DateTime master_time) {
    const frame::SharedArray<int64_t>& times = chart._time_array;
    // A stamp of its own (the usual case) asks nothing of the master.
    if (idx <= 0 || idx >= times.size || times[idx - 1] != times[idx]) return idx;
    const ChartWidget* master = chart._backtest_app ? chart._backtest_app->master_chart() : nullptr;
    if (!master || master == &chart || master->_tick_arrays_source != chart._tick_arrays_source) return idx;
    const std::optional<long long>& at = master->_cursor.tick_idx;
    if (!at || *at < 0 || *at >= idx || master->_cursor.current_time != master_time) return idx;
    return times[*at] == times[idx] ? *at : idx;
}

bool detail::ReplayEngine::land_on_step_tick(ChartWidget& chart, ReplayStep& step, std::optional<DateTime> master_time,
                                             bool follower) {
    ChartWidget::ReplayCursor& c = chart._cursor;
    const long long n_ticks = chart._time_array.size;
    if (follower) {
        c.tick_idx = not_past_master(chart, last_tick_at_or_before(chart._time_array, *master_time, c.tick_idx),
                                     *master_time);
    } else if (c.tick_idx) {
        c.tick_idx = std::min(*c.tick_idx + 1, n_ticks - 1);
    } else if (c.current_time) {
        c.tick_idx = clamp_index(tick_insertion(chart._time_array, *c.current_time, false), n_ticks);
    } else {
        c.tick_idx = 0;
    }
    step.idx = *c.tick_idx;
    if (step.idx < 0 || step.idx >= n_ticks) return false;

    step.bid = chart._bid_array[step.idx];
    step.ask = chart._ask_array[step.idx];
    step.volume = chart._volume_array[step.idx];
    c.last_close_price = step.bid;
    c.current_ask_price = step.ask;
    // The time is stored as a value rather than copied over as a whole optional: the step runs
    // for every chart on every tick, and reading back a just-written optional stalls.
    const int64_t tick_ns = chart._time_array[step.idx];
    if (tick_ns == NOT_A_TIME) {
        c.last_reference_time.reset();
        c.current_time.reset();
        return false;
    }
    const DateTime t = DateTime::from_micros(floor_div(tick_ns, 1000));
    c.last_reference_time = t;
    c.current_time = t;
    return true;
}

void detail::ReplayEngine::run_account_stages(ChartWidget& chart, ReplayStep& step,
                                              std::optional<DateTime> master_time, bool follower) {
    const ChartWidget::ReplayCursor& c = chart._cursor;
    // A follower shifted in time checks stops only at the master's own moment, never at a
    // price from another time.
    const bool at_master_time =
        step.is_master || !follower || (chart._backtest_app && chart._backtest_app->master_time() == master_time);
    auto stops = [&] {
        TradingDesk* desk = chart._desk;
        if (!desk || !at_master_time) return;
        check_stops_once(*desk, step.bid, step.ask, *c.current_time);
    };
    run_stage(chart, "sl-tp", stops);
    run_pending_stage(chart, step.bid, step.ask, *c.current_time);
    if (step.is_master) run_stop_out_stage(chart, step.bid, step.ask, *c.current_time);
    // In skip mode too: a strategy trading there is judged at the tick it breaks a limit. Nothing
    // more is booked in a step that broke one.
    if (step.is_master && run_fund_stage(chart, step.bid, step.ask, *c.current_time)) return;
    // Every follower runs the step on every tick, and most ticks close no bar: the strategy's
    // stage is not entered then.
    if (chart._auto_trading && step.is_new_candle)
        run_stage(chart, "auto-strategy", [&] { run_auto_strategy_on_closed_bar(chart, step); });
}

// The followers step inside the master's step, as in the whole step: after the master's quote and
// time are out and before its candle takes the tick. Their steps touch their own cursors and
// candles only, so what the quiet step's tests found of the master's still holds after them.
template <bool WITH_FOLLOWERS>
void detail::ReplayEngine::take_quiet_tick(ChartWidget& chart, ChartHost& app, long long idx, int64_t t,
                                           ChartWidget::FormingCandle& open) {
    // Only with followers is a stop check shared (their steps and the master's): without them
    // the step keeps no memo of it (outside a master step's scope none is noted or read).
    const MasterStepScope master_step(WITH_FOLLOWERS);
    ++chart._step_counter;
    ++chart._replay_quiet_step_count;
    const DateTime time = DateTime::from_micros(t);
    // The host's call comes first, while no price is read yet: nothing it writes is read before
    // the followers' steps, and no price has to be kept across it on the stack.
    app.publish_master_step(time, chart._speed);
    ChartWidget::ReplayCursor& c = chart._cursor;
    const double bid = chart._bid_array[idx], ask = chart._ask_array[idx], volume = chart._volume_array[idx];
    const std::optional<DateTime> when = engaged(time);
    c.land(idx, bid, ask, when);
    if (TradingDesk* desk = chart._desk) desk->set_step_quote(bid, ask, when);
    if constexpr (WITH_FOLLOWERS) {
        ++chart._replay_quiet_steps_not_bare;
        app.sync_backtest();
    }
    chart._replay_end_queued = false;
    // Its five fields are known to be there (tested above).
    fold_tick_into_whole_candle(open, bid, ask, volume);
    chart._candle_rows_changed(false);
    // Most ticks stay inside every position's band: the check's frame and handler are entered
    // only for a tick the engine cannot tell quiet from what it keeps.
    TradingDesk* desk = chart._desk;
    if (desk && !desk->exit_check_surely_quiet(bid, ask)) [[unlikely]]
        run_quiet_tick_exits<WITH_FOLLOWERS>(chart, *desk, bid, ask, time);
    run_pending_stage(chart, bid, ask, time);
    run_stop_out_stage(chart, bid, ask, time);
    run_fund_stage(chart, bid, ask, time);
}

template <bool WITH_FOLLOWERS>
void detail::ReplayEngine::run_quiet_tick_exits(ChartWidget& chart, TradingDesk& desk, double bid, double ask,
                                                DateTime time) {
    if constexpr (!WITH_FOLLOWERS) ++chart._replay_quiet_steps_not_bare;
    if constexpr (WITH_FOLLOWERS)
        run_stage(chart, "sl-tp", [&] { check_stops_once(desk, bid, ask, time); });
    else
        run_stage(chart, "sl-tp", [&] { desk.check_sl_tp(bid, ask, time); });
}

void detail::ReplayEngine::take_quiet_tick_with_followers(ChartWidget& chart, ChartHost& app, long long idx,
                                                          int64_t t, ChartWidget::FormingCandle& open) {
    take_quiet_tick<true>(chart, app, idx, t, open);
}

// A master's step in skip mode while nothing but the tick changes: the next tick lies in the forming
// candle and before the last second of the data, the load is held whole and its tick arrays are
// the chart's, and the candle rows stand as the last step left them. The whole step then lands on
// the tick, publishes its quote and time, brings the followers to it, folds it into the forming
// candle and runs the stops and the pending orders (each tells a quiet tick in a few comparisons);
// no strategy, redraw or trade refresh is due. This does the same with no more than those reads.
bool detail::ReplayEngine::quiet_master_step(ChartWidget& chart) {
    ChartHost* app = chart._backtest_app;
    if (!app || chart.has_deferred_steps()) return false;
    const ChartHost::QuietStepInputs inputs = app->quiet_step_inputs();
    const DataProcessor* dp = inputs.processor;
    if (!dp) return false;
    const ChartWidget::QuietCandle& kept = chart._quiet_candle;
    // What was found of the processor holds while its replay inputs' count stands (a forgotten
    // candle keeps no processor).
    if ((kept.processor != dp || kept.processor_revision != dp->replay_inputs_revision()) &&
        !keep_quiet_candle(chart, *dp)) [[unlikely]]
        return false;
    // The cursor's tick is its last processed one: keep_quiet_candle found it so, and only a step
    // that lands it on a tick, or an edit that forgets the candle, has moved it since.
    const long long idx = *chart._cursor.tick_idx + 1;
    // The last tick is the whole step's: it tests what is left of the data there.
    if (idx >= kept.tick_end) return false;
    const int64_t tick_ns = chart._time_array[idx];
    if (tick_ns < kept.first_ns || tick_ns >= kept.end_ns) return false;
    // Not before 1970 (first_ns is never below 0): the division needs no rounding down.
    const auto t = int64_t(uint64_t(tick_ns) / uint64_t(NANOS_PER_MICRO));
    ChartWidget::FormingCandle& open = *kept.candle;
    if (inputs.chart_count > 1) take_quiet_tick_with_followers(chart, *app, idx, t, open);
    else take_quiet_tick<false>(chart, *app, idx, t, open);
    return true;
}

// The processor holds the whole load and its ticks are the chart's arrays, the forming candle's
// span is the chart's last one, cut for the chart's timeframe, and the candle rows stand as the
// last step left them, the forming candle with all its fields.
bool detail::ReplayEngine::keep_quiet_candle(ChartWidget& chart, const DataProcessor& dp) {
    chart._forget_quiet_candle();
    if (dp.windowed() || !dp.global_max_date() || !dp.filtered_data() || chart._tick_arrays_source != dp.filtered_data())
        return false;
    // Ticks before 1970 take the whole step: the quiet one divides their times unsigned.
    if (chart._candle_span_start_micros < 0) return false;
    const ChartWidget::ReplayCursor& c = chart._cursor;
    if (chart._candle_span_end_micros == 0 || !chart._last_candle_start ||
        chart._last_candle_start->micros() != chart._candle_span_start_micros)
        return false;
    if (chart._candle_timeframe.isNull() || chart._candle_timeframe.constData() != chart._timeframe.constData() ||
        chart._candle_timeframe.size() != chart._timeframe.size())
        return false;
    if (!c.tick_idx || *c.tick_idx < 0 || c.last_processed_idx != c.tick_idx) return false;
    if (c.data_rows.empty() || !c.current_candle || c.current_candle.shared() != c.data_rows.back()) return false;
    ChartWidget::FormingCandle& open = *c.current_candle;
    if (!open.high || !open.low || !open.ask_high || !open.ask_low || !open.volume) return false;
    // Whole microseconds compare as their nanoseconds do: floor(ns / 1000) < m exactly when ns < m * 1000.
    const auto to_ns = [](int64_t micros) {
        constexpr int64_t LIMIT = std::numeric_limits<int64_t>::max() / NANOS_PER_MICRO;
        return std::clamp(micros, -LIMIT, LIMIT) * NANOS_PER_MICRO;
    };
    const int64_t end_micros =
        std::min(chart._candle_span_end_micros, dp.global_max_date()->micros() - END_OF_DATA_MARGIN_MICROS);
    chart._quiet_candle = {&open, chart._time_array.size - 1, to_ns(chart._candle_span_start_micros),
                           to_ns(end_micros), &dp, dp.replay_inputs_revision()};
    return true;
}

// Kept out of line: its frame is far heavier than the short way's.
[[gnu::noinline]] void ChartWidget::_advance_backtest_in_full(std::optional<DateTime> master_time,
                                                               std::optional<int> master_speed) {
    using Engine = detail::ReplayEngine;
    // This step may move on to another candle or change what the quiet step found of this one.
    _forget_quiet_candle();
    // A follower that left skip mode with steps deferred makes them before this one.
    _catch_up();
    ReplayStep step = Engine::new_step(*this, master_speed);
    const MasterStepScope master_step(step.is_master);
    DataProcessor* dp = Engine::ticks_for_step(*this, step);
    if (!dp) return;
    const bool follower = !step.is_master && master_time.has_value();
    if (!Engine::land_on_step_tick(*this, step, master_time, follower)) return;
    if (step.is_master) Engine::publish_and_test_end(*this, *dp);
    Engine::bucket_tick(*this, step, _time_array.size);
    if (!step.skip_ui && step.is_master && step.is_new_candle) Engine::count_pause_window(*this);
    Engine::run_account_stages(*this, step, master_time, follower);
    if (step.skip_ui) return;
    _refresh_trade_ui_throttled(step.is_new_candle);
    Engine::redraw_if_due(*this, step);
    if (step.is_master) apply_speed(master_speed ? *master_speed : _speed);
}

std::optional<long long> ChartWidget::_check_passed_ticks(const TickArrays& arrays, long long from, long long to) {
    TradingDesk* desk = _desk;
    if (!desk || !_is_master) return std::nullopt;
    // Read a tick at a time at the arrays' own unit: the step passes a few ticks of a history
    // that may hold millions.
    const TimeArray& times = arrays.times;
    to = std::min<long long>(to, arrays.size() - 1);
    for (long long k = std::max<long long>(from + 1, 0); k <= to; ++k) {
        const int64_t stamp = times.values[k];
        if (stamp == NOT_A_TIME) continue;  // the step stops at a tick without a time and checks nothing
        const DateTime time = DateTime::from_micros(unit_to_micros(stamp, times.unit));
        const double bid = arrays.bids[k], ask = arrays.asks[k];
        // What a close or a fill reads of the replay stands at this tick, as in the step.
        ReplayCursor& c = edit_cursor();
        c.land(k, bid, ask, time);
        desk->set_step_quote(bid, ask, c.current_time);
        if (_backtest_app) _backtest_app->set_master_time(time);
        detail::ReplayEngine::run_stage(*this, "sl-tp", [&] { desk->check_sl_tp(bid, ask, time); });
        detail::ReplayEngine::run_stage(*this, "pending-orders", [&] { manage_pending_orders(bid, ask, time); });
        detail::ReplayEngine::run_stop_out_stage(*this, bid, ask, time);
        // A broken challenge limit ends the walk at its tick: nothing after it is booked.
        if (detail::ReplayEngine::run_fund_stage(*this, bid, ask, time)) return k;
    }
    return std::nullopt;
}

void ChartWidget::refresh_after_follow(bool replay_running) {
    if (replay_running && !_skip_ui_update) {
        const double current_ms = now_ms();
        if (current_ms - _last_plot_update < _plot_update_interval) return;
        _last_plot_update = current_ms;
    }
    update_plot();
}

}  // namespace tessaro
