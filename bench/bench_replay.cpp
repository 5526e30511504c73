// The replay as the program runs it: the real window's replay timer in an event loop that sleeps,
// in skip mode with 0 and 10 open positions (each with a stop-loss, a take-profit and a trailing
// stop), 1, 3 and 4 charts, and with one pending order; and at speed 30 in normal mode on the
// shown window with 1, 3 and 4 charts (the share of the nominal 1000 steps a second), and with one
// chart with and without a pending order that stays reached and refused.
// TESSARO_BENCH_DRIVEN_MS lengthens the driven runs, for a profiler that slows the program down.
// The replay engine called directly: ticks per second in skip mode (0 and 10 open positions with
// SL, TP and trailing stops, 1, 3 and 4 charts) beside a bare loop over the same tick arrays, the per-step cost in normal mode at 200 and 3000 visible candles, steps per second at
// speed 30, redraws under an injected step load, the bars read after a step at 1000 and 100000 bars, and the
// follower's first builds, in memory on 10 M one-second ticks of a random walk; and the window
// moves per replayed day of a windowed load of a 10 M-tick file from tools/gen_ticks; skip-mode
// steps per second with 0, 1 and 10 pending orders on each of 1 and 3 charts (the table rebuild of
// every step) and pending
// records evaluated per second with 1000 orders that do not trigger; and the forward look over the
// ten million ticks with 10 positions and the stop-out watched, beside a bare band loop.
// Both skip-mode cases of 10 positions on one chart run again with the booking gate of a file
// loaded without its lock set (`gate_asked`: its questions). And the skip-mode step, in a loop and
// as the timer drives it, with 10 positions and pending orders the account holds back by a refusal.

#include "app/account_bar/account_figures.h"
#include "app/data_session/saved_state_lock.h"
#include "chart/chart_replay.h"
#include "chart/chart_replay_p.h"
#include "chart/chart_widget.h"
#include "common/desk_seam.h"
#include "common/fund_challenge_host.h"
#include "data/data_processor.h"
#include "trading/challenge_session.h"
#include "trading/challenge_terms.h"
#include "trading/records.h"
#include "trading/replay_gap.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include "bench_support.h"
#include "bench_window_desk.h"
#include "loader_run.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <random>
#include <span>

namespace tessaro {
namespace {

const DateTime START = DateTime::from_fields(2024, 3, 4);
constexpr double TRAILING_DISTANCE_USD = 1500.0;  // 1500 in price for 0.01 lot of a 100-ounce contract

frame::FramePtr make_ticks(int64_t n, double step_s = 1.0) {
    const auto rows = static_cast<size_t>(n);
    std::vector<int64_t> ns(rows);
    std::vector<double> bid(rows), ask(rows), vol(rows, 1.0);
    std::mt19937 gen(7);
    std::normal_distribution<double> step(0.0, 0.05);
    double price = 2000;
    for (int64_t i = 0; i < n; ++i) {
        ns[size_t(i)] = START.micros() * 1000 + int64_t(double(i) * step_s * 1e9);
        price += step(gen);
        bid[size_t(i)] = price;
        ask[size_t(i)] = price + 0.3;
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", std::move(ns), frame::TimeUnit::Nanoseconds),
                               frame::Column::from_float64("bid", std::move(bid)),
                               frame::Column::from_float64("ask", std::move(ask)),
                               frame::Column::from_float64("volume", std::move(vol))});
}

const frame::FramePtr& ten_million() {
    static const frame::FramePtr ticks = make_ticks(10'000'000);
    return ticks;
}

class Host : public NullChartHost {
public:
    DataProcessor* dp = nullptr;
    std::vector<ChartWidget*> list;
    std::optional<DateTime> master;
    int speed = 1;
    DataProcessor* data_processor() override { return dp; }
    std::vector<ChartWidget*> charts() override { return list; }
    size_t chart_count() override { return list.size(); }
    QuietStepInputs quiet_step_inputs() override { return {dp, list.size()}; }
    ChartWidget* master_chart() override { return list.empty() ? nullptr : list.front(); }
    std::optional<DateTime> master_time() override { return master; }
    // As the window writes it: value and flag apart (see WindowChartHost::set_master_time).
    void set_master_time(std::optional<DateTime> t) override {
        if (t)
            master.emplace(*t);
        else
            master.reset();
    }
    void set_master_speed(int s) override { speed = s; }
    // As the window writes a master step's two.
    void publish_master_step(DateTime t, int s) override {
        master.emplace(t);
        speed = s;
    }
    int master_speed() override { return speed; }
    void sync_backtest() override { sync_followers(list, master, 0, speed); }
};

// A host whose publication of the master's time, made once in every master step, takes `load`
// besides: an injected step load for B4, kept off the other cases' hosts.
class LoadedHost : public Host {
public:
    std::chrono::microseconds load{0};
    void set_master_time(std::optional<DateTime> t) override {
        carry_load();
        Host::set_master_time(t);
    }
    void publish_master_step(DateTime t, int s) override {
        carry_load();
        Host::publish_master_step(t, s);
    }
    void carry_load() const {
        if (load.count() > 0) QThread::usleep((unsigned long)load.count());
    }
};

// 10 000 $ deposited: the open positions stand far above the stop-out's floor.
void fund(TradingSystem& engine) {
    FundingRecord deposit;
    deposit.amount = 10'000.0;
    engine.restore_funding_record(deposit);
}

struct Rig {
    Rig(const frame::FramePtr& ticks, int charts, bool skip, int positions, const QString& tf = "M1",
        bool challenge = false)
        : trading_desk(QStringLiteral("XAUUSD"), nullptr, challenge ? &challenge_host : nullptr) {
        challenge_host.replay_time = [this] { return host.master; };
        if (challenge) engine.set_fund_challenge_enabled(true);
        dp.install_ticks(ticks);
        // As a load leaves them: the step tests the end of the data against the last tick's time.
        const frame::Column& times = ticks->column("datetime");
        dp.set_source_range(DateTime::from_micros(unit_to_micros(times.i64().front(), times.type().unit)),
                            DateTime::from_micros(unit_to_micros(times.i64().back(), times.type().unit)));
        host.dp = &dp;
        engine.skip_ui_update = skip;
        frame::FramePtr bars = dp.resample_data(tf, START.add_seconds(600), true);
        for (int i = 0; i < charts; ++i) {
            auto chart = std::make_unique<ChartWidget>(bars, START, tf, &trading_desk, &host);
            chart->set_master(i == 0);
            chart->set_skip_ui_update(skip);
            host.list.push_back(chart.get());
            owned.push_back(std::move(chart));
        }
        // The stop-out judged at each tick by the account bar's figures, as the window judges it,
        // over an account that stands far above its floor.
        trading_desk.set_stop_out_judge(&judge);
        fund(engine);
        for (int p = 0; p < positions; ++p) {
            // With a challenge, buys and sells in turn: the random walk's drift would otherwise break
            // its loss limits somewhere in the ten million ticks and close the positions measured.
            const bool sell = challenge && p % 2;
            PositionRecord pos;
            pos.status = QStringLiteral("open");
            pos.type = sell ? QStringLiteral("sell") : QStringLiteral("buy");
            pos.lot_size = 0.01;
            pos.open_price = 2000.0;
            pos.asset = QStringLiteral("XAUUSD");
            pos.stop_loss = sell ? 1e6 : 1.0;
            pos.take_profit = sell ? 1.0 : 1e6;
            engine.restore_position(pos);
            // Far enough behind the price never to be hit, following every new high.
            engine.enable_trailing_sl(p, TRAILING_DISTANCE_USD);
        }
    }
    ChartWidget& master() { return *owned.front(); }
    DataProcessor dp;
    Host host;
    // A fund challenge far from its limits, for the cases that run one.
    test::FundChallengeHost challenge_host;
    TradingDesk trading_desk;
    TradingSystem& engine = test::engine_of(trading_desk);
    FiguresStopOutJudge judge{trading_desk, nullptr};
    std::vector<std::unique_ptr<ChartWidget>> owned;
};

// 60 iterations of 100 000 steps: six million of the ten million ticks.
constexpr int64_t B1_ITERATIONS = 60;

// The gate the window hands the desk while the loaded file's lock could not be made (a full disk):
// each question tries the lock on disk, where a file stands in the way of the locks' folder, and
// lets the booking go. `asked` counts the questions.
TradingDesk::BookingGate gate_without_a_lock(std::shared_ptr<int64_t> asked) {
    static QTemporaryDir root;
    const QString locks = root.path() + QStringLiteral("/locks");
    if (QFile blocker(locks); !QFileInfo::exists(locks) && blocker.open(QIODevice::WriteOnly)) blocker.write("not a folder");
    return [asked = std::move(asked), locks, working = root.path()]() -> std::optional<QString> {
        ++*asked;
        const QString lock_file = locks + QStringLiteral("/XAUUSD_bench.lock");
        const SavedStateClaim claim = claim_saved_state(lock_file, lock_file, working);
        return claim.held_by ? std::optional<QString>(QStringLiteral("taken")) : std::nullopt;
    };
}

void skip_mode_ticks_per_second(benchmark::State& state, bool gate) {
    const bool challenge = state.range(2) != 0;
    Rig rig(ten_million(), int(state.range(1)), true, int(state.range(0)), "M1", challenge);
    const auto asked = std::make_shared<int64_t>(0);
    if (gate) rig.trading_desk.set_booking_gate(gate_without_a_lock(asked));
    int64_t steps = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100'000; ++i) rig.master().advance_backtest();
        steps += 100'000;
    }
    state.counters["ticks_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
    state.counters["open_positions"] = double(rig.engine.positions().size());
    if (gate) state.counters["gate_asked"] = double(*asked);
    state.SetLabel("positions " + std::to_string(state.range(0)) + ", charts " + std::to_string(state.range(1)) +
                   (challenge ? ", challenge" : "") + (gate ? ", gate set" : ""));
}
void B1_SkipModeTicksPerSecond(benchmark::State& state) { skip_mode_ticks_per_second(state, false); }
// As B1 while the gate is set: the step asks it at a stop-out, an exit or a fill alone.
void B1_SkipModeTicksPerSecondWithTheGateSet(benchmark::State& state) { skip_mode_ticks_per_second(state, true); }
// A fixed count of iterations: run for as long as the library likes, a fast step would get to the
// end of the ten million ticks and go on stepping on the last one, which is the whole step, not
// the one measured.
BENCHMARK(B1_SkipModeTicksPerSecond)
    ->Args({0, 1, 0})
    ->Args({10, 1, 0})
    ->Args({10, 3, 0})
    ->Args({10, 4, 0})
    ->Args({10, 1, 1})
    ->Iterations(B1_ITERATIONS)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(B1_SkipModeTicksPerSecondWithTheGateSet)->Args({10, 1, 0})->Iterations(B1_ITERATIONS)->Unit(benchmark::kMillisecond);

// The floor B1 is read against: a loop over the same tick arrays, 100 000 ticks an iteration and on
// through the data as the replay goes, doing only what any loop over them must (read each tick's bid,
// ask and time and fold them into a value the optimiser cannot drop). B1 / this is the share of the
// bare loop the step keeps.
void B1_BareLoopTicksPerSecond(benchmark::State& state) {
    const frame::FramePtr& ticks = ten_million();
    const std::span<const double> bid = ticks->column("bid").f64();
    const std::span<const double> ask = ticks->column("ask").f64();
    const std::span<const int64_t> ns = ticks->column("datetime").i64();
    const size_t n = ns.size();
    size_t at = 0;
    double fold = 0.0;
    int64_t last_ns = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100'000; ++i) {
            if (++at == n) at = 0;
            fold += ask[at] - bid[at];
            last_ns ^= ns[at];
            benchmark::DoNotOptimize(fold);
        }
        benchmark::DoNotOptimize(last_ns);
        steps += 100'000;
    }
    state.counters["ticks_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(B1_BareLoopTicksPerSecond)->Unit(benchmark::kMillisecond);

void B2_NormalModeStep(benchmark::State& state) {
    Rig rig(make_ticks(2'000'000, 0.25), 1, false, 0);
    ChartWidget& chart = rig.master();
    chart.resize(1200, 700);
    chart.show();
    chart.set_num_candles(int(state.range(0)));
    chart.mark_backtest_running(true);
    for (int i = 0; i < 3000 * 240; ++i) chart.advance_backtest();  // 3000 minutes of bars
    chart.jump_to_latest_view(true);
    const long long redraws = chart.replay_redraw_count();
    int64_t steps = 0;
    for (auto _ : state) {
        chart.advance_backtest();
        ++steps;
    }
    state.counters["redraws_per_1000"] = 1000.0 * double(chart.replay_redraw_count() - redraws) / double(steps);
    state.SetLabel(std::to_string(state.range(0)) + " visible candles");
}
BENCHMARK(B2_NormalModeStep)->Arg(200)->Arg(3000)->Unit(benchmark::kMicrosecond);

void B3_Speed30StepsPerSecond(benchmark::State& state) {
    Rig rig(make_ticks(2'000'000, 0.25), 1, false, 0);
    ChartWidget& chart = rig.master();
    chart.resize(1200, 700);
    chart.show();
    for (auto _ : state) {
        const long long before = chart.step_counter();
        QElapsedTimer timer;
        timer.start();
        chart.start_backtest(30);
        bench::run_event_loop_for(2000);
        chart.pause_backtest();
        const double rate = double(chart.step_counter() - before) / (double(timer.nsecsElapsed()) / 1e9);
        state.counters["steps_per_s"] = rate;
        state.counters["of_nominal_1000"] = rate / 1000.0;
    }
}
BENCHMARK(B3_Speed30StepsPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

void B4_RedrawsUnderLoad(benchmark::State& state) {
    Rig rig(make_ticks(200'000, 0.25), 1, false, 0);
    ChartWidget& chart = rig.master();
    chart.resize(1200, 700);
    chart.show();
    for (int i = 0; i < 2000; ++i) chart.advance_backtest();
    LoadedHost host;
    host.dp = rig.host.dp;
    host.list = rig.host.list;
    host.master = rig.host.master;
    host.speed = rig.host.speed;
    chart.set_backtest_app(&host);
    host.load = std::chrono::milliseconds(state.range(0));
    const int steps = state.range(0) > 20 ? 100 : 1000;
    for (auto _ : state) {
        const long long before = chart.replay_redraw_count();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < steps; ++i) chart.advance_backtest();
        const double elapsed_ms = double(timer.elapsed());
        const long long redraws = chart.replay_redraw_count() - before;
        state.counters["redraws_per_1000"] = 1000.0 * double(redraws) / steps;
        state.counters["spacing_ms"] = redraws ? elapsed_ms / double(redraws) : 0.0;
        state.counters["interval_ms"] = chart.plot_update_interval();
    }
    state.SetLabel("step load " + std::to_string(state.range(0)) + " ms");
}
BENCHMARK(B4_RedrawsUnderLoad)->Arg(5)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);

void B5_BarsReadAfterAStep(benchmark::State& state) {
    const int64_t bars = state.range(0);
    Rig rig(make_ticks(bars * 60 + 120, 1.0), 1, true, 0);
    ChartWidget& chart = rig.master();
    for (int64_t i = 0; i < bars * 60 + 100; ++i) chart.advance_backtest();
    int64_t k = 0;
    for (auto _ : state) {
        chart.current_candle()->close = 2000.0 + double(k % 7);
        if (++k % 60 == 0) {  // a candle closes now and then
            chart.edit_cursor().data_rows.push_back(std::make_shared<ChartWidget::FormingCandle>(*chart.current_candle()));
            chart.data_rows().back()->datetime = chart.data_rows().back()->datetime->add_seconds(60);
            chart.edit_cursor().current_candle = ChartWidget::CandleRef(chart.data_rows().back());
        }
        chart._candle_rows_changed(false);
        benchmark::DoNotOptimize(chart.bars());
    }
    state.SetLabel(std::to_string(chart.bars()->height()) + " bars");
}
BENCHMARK(B5_BarsReadAfterAStep)->Arg(1000)->Arg(100'000)->Unit(benchmark::kNanosecond);

void B6_FollowerFirstBuilds(benchmark::State& state) {
    Rig rig(make_ticks(200'000, 1.0), 2, true, 0);
    for (auto _ : state) {
        const long long before = rig.owned[1]->replay_build_count();
        for (int i = 0; i < 10'000; ++i) rig.master().advance_backtest();
        state.counters["follower_builds_per_10000"] = double(rig.owned[1]->replay_build_count() - before);
    }
}
BENCHMARK(B6_FollowerFirstBuilds)->Iterations(1)->Unit(benchmark::kMillisecond);

void B7_WindowMovesPerReplayedDay(benchmark::State& state) {
    const QString path = bench::generated_tick_file(QStringLiteral("/tmp/tessaro_ticks_10m.parquet"), 10'000'000);
    if (path.isEmpty()) return state.SkipWithError("gen_ticks failed");
    DataProcessor dp;
    ini::IniFile config;
    config.ensure_section(QStringLiteral("Settings"));
    config.set(QStringLiteral("Settings"), QStringLiteral("data_mode"), QStringLiteral("low_memory"));
    config.set(QStringLiteral("Settings"), QStringLiteral("data_window_target_rows"), QStringLiteral("650000"));
    dp.use_settings(&config);
    if (!bench::load_into_processor(dp, path, dp.global_min_date())) return state.SkipWithError("load failed");
    Host host;
    host.dp = &dp;
    TradingDesk trading_desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(trading_desk);
    engine.skip_ui_update = true;
    const std::optional<DateTime> first = dp.global_min_date();
    ChartWidget chart(dp.resample_data("M1", first, true), first.value_or(START), "M1", &trading_desk, &host);
    chart.set_master(true);
    chart.set_skip_ui_update(true);
    host.list = {&chart};
    chart.initialize_backtest(first);
    const std::optional<DateTime> begin = chart.current_time();
    const int64_t before = dp.window_generation();
    for (auto _ : state) {
        for (int i = 0; i < 3'000'000; ++i) chart.advance_backtest();
    }
    const double days = begin && chart.current_time() ? DateTime::seconds_between(*chart.current_time(), *begin) / 86400.0 : 0.0;
    state.counters["replayed_days"] = days;
    state.counters["window_moves_per_day"] = days > 0 ? double(dp.window_generation() - before) / days : 0.0;
}
BENCHMARK(B7_WindowMovesPerReplayedDay)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- pending orders ----

// The positions panel's rebuild whenever the desk tells of changed pending orders, in its
// simplest form: one row per position and record, nine cells each.
class TableHost : public Host {
public:
    QTableWidget table{0, 9};
    TradingSystem* engine = nullptr;
    void rebuild() {
        const std::vector<PendingOrder>& orders = list.front()->pending_orders();
        table.setRowCount(int(engine->positions().size() + orders.size()) + 1);
        int row = 0;
        for (const PendingOrder& order : orders) {
            table.setItem(row, 0, new QTableWidgetItem(order.type.value_or(QString())));
            table.setItem(row, 1, new QTableWidgetItem(QString::number(order.price.value_or(0.0))));
            table.setItem(row, 2, new QTableWidgetItem(order.time ? QString::fromStdString(order.time->isoformat(' ')) : QString()));
            table.setItem(row, 3, new QTableWidgetItem(QString::number(order.lot_size.value_or(0.0))));
            for (int c = 4; c < 9; ++c) table.setItem(row, c, new QTableWidgetItem(QStringLiteral("Pending")));
            ++row;
        }
    }
};

// The pending orders (given per chart) are placed from every chart, the followers' included, and
// all wait on the master's one list, their lines drawn on every chart.
void B8_SkipModeStepsWithPendingOrders(benchmark::State& state) {
    Rig rig(ten_million(), int(state.range(1)), true, 0);
    TableHost host;
    host.dp = &rig.dp;
    host.engine = &rig.engine;
    for (const auto& chart : rig.owned) {
        host.list.push_back(chart.get());
        chart->set_backtest_app(&host);
    }
    ChartWidget& master = rig.master();
    QObject::connect(&rig.trading_desk, &TradingDesk::pending_orders_changed, [&host] { host.rebuild(); });
    // Far below the market: never triggers.
    for (const auto& chart : rig.owned)
        for (int64_t i = 0; i < state.range(0); ++i)
            chart->add_pending_order("buy_limit", 1.0, 0.01, {}, {}, false, 0.0, nullptr);
    int64_t steps = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20'000; ++i) master.advance_backtest();
        steps += 20'000;
    }
    state.counters["steps_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(state.range(0)) + " pending, charts " + std::to_string(state.range(1)));
}
// 300 iterations of 20 000 steps stay inside the ten million ticks, as B1's count does.
BENCHMARK(B8_SkipModeStepsWithPendingOrders)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({10, 1})
    ->Args({0, 3})
    ->Args({10, 3})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

void B9_PendingRecordsEvaluated(benchmark::State& state) {
    Rig rig(make_ticks(100'000), 1, true, 0);
    ChartWidget& chart = rig.master();
    const char* types[] = {"buy_limit", "sell_limit", "buy_stop", "sell_stop"};
    for (int i = 0; i < 1000; ++i) {
        const bool buy = i % 2 == 0;
        const bool limit = i % 4 < 2;
        // Limits away from the market on their own side, stops beyond it.
        const double price = limit ? (buy ? 1000.0 : 3000.0) - i * 0.01 : (buy ? 3000.0 : 1000.0) + i * 0.01;
        chart.add_pending_order(types[i % 4], price, 0.01, {}, {}, false, 0.0, nullptr);
    }
    chart.add_stop_limit_order("buy_stop_limit", 3000.0, 3001.0, 0.01, {}, {}, false, 0.0, nullptr);
    int64_t records = 0;
    for (auto _ : state) {
        chart.manage_pending_orders(2000.0, 2000.3, START);
        records += int64_t(chart.pending_orders().size());
    }
    state.counters["records_per_s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(chart.pending_orders().size()) + " orders, none triggers");
}
BENCHMARK(B9_PendingRecordsEvaluated)->Unit(benchmark::kMicrosecond);

// The forward look over the ten million ticks with 10 open positions (their levels never reached)
// and the stop-out watched behind its band, beside a bare loop over the same arrays testing one
// fixed band: B10 / the bare loop is the share the look keeps.
void B10_ForwardLookWithTheStopOut(benchmark::State& state) {
    Rig rig(ten_million(), 1, true, 10);
    rig.trading_desk.set_step_quote(2000.0, 2000.3, START);
    GapWatch watch{rig.trading_desk.gap_positions(), {}, rig.trading_desk.gap_stop_out(), std::nullopt};
    // The rig's trailing stops move at once: the look is timed over stops and targets alone.
    for (GapPosition& p : watch.positions) p.trailing = false;
    const frame::FramePtr& ticks = ten_million();
    const std::span<const int64_t> ns = ticks->column("datetime").i64();
    const std::span<const double> bid = ticks->column("bid").f64(), ask = ticks->column("ask").f64();
    for (auto _ : state) {
        GapScan scan(watch);
        const std::optional<GapCrossing> found = scan.run(ns, bid, ask);
        if (found) state.SkipWithError("the look found a level the benchmark's ticks never reach");
        benchmark::DoNotOptimize(found);
    }
    state.counters["ticks_per_s"] =
        benchmark::Counter(double(ns.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["stop_out_watched"] = watch.stop_out.has_value();
}
BENCHMARK(B10_ForwardLookWithTheStopOut)->Unit(benchmark::kMillisecond);

void B10_BareBandLoop(benchmark::State& state) {
    const frame::FramePtr& ticks = ten_million();
    const std::span<const int64_t> ns = ticks->column("datetime").i64();
    const std::span<const double> bid = ticks->column("bid").f64(), ask = ticks->column("ask").f64();
    for (auto _ : state) {
        size_t outside = 0;
        for (size_t k = 0; k < ns.size(); ++k)
            if (ns[k] == std::numeric_limits<int64_t>::min() || !(1.0 < bid[k] && bid[k] < 1e6 && 1.0 < ask[k] && ask[k] < 1e6))
                ++outside;
        benchmark::DoNotOptimize(outside);
    }
    state.counters["ticks_per_s"] =
        benchmark::Counter(double(ns.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(B10_BareBandLoop)->Unit(benchmark::kMillisecond);

// ---- end of pending orders ----

// ---- as the program runs ----

int driven_run_ms() {
    const char* given = std::getenv("TESSARO_BENCH_DRIVEN_MS");
    const int ms = given ? std::atoi(given) : 0;
    return ms > 0 ? ms : 1500;
}

// The CPU time the whole process has used so far, in microseconds: on a loaded machine the wall
// time of a run says little, the CPU a step costs says what the program asks of it.
double process_cpu_us() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// The CPU time the calling thread has used so far, in microseconds: the window's thread runs the
// replay, and B1's rate is read on its thread's CPU time too, so the two compare on a busy machine.
double thread_cpu_us() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// Each iteration plays the window's replay from the play action for `run_ms` of the event loop
// (driven_run_ms() unless given), then pauses it; the master's steps a second of the last run, and the process's CPU time
// per master step as `cpu_us_per_step`, the steps a second of the window thread's CPU time as
// `ticks_per_thread_cpu_s`, and the share of its steps that took the quiet way as `quiet_step_share`.
double driven_steps_per_s(benchmark::State& state, VavororeZiz& w, const ChartWidget& master,
                          int run_ms = driven_run_ms()) {
    double rate = 0.0;
    double cpu_per_step_us = 0.0;
    double quiet_share = 0.0;
    double thread_rate = 0.0;
    for (auto _ : state) {
        const long long first = master.step_counter();
        const long long first_quiet = master.replay_quiet_step_count();
        const double cpu_start_us = process_cpu_us();
        const double thread_start_us = thread_cpu_us();
        QElapsedTimer clock;
        clock.start();
        w.toggle_backtest();
        bench::run_event_loop_for(run_ms);
        w.pause_replay();
        const long long steps = master.step_counter() - first;
        rate = double(steps) / (double(clock.nsecsElapsed()) / 1e9);
        cpu_per_step_us = steps > 0 ? (process_cpu_us() - cpu_start_us) / double(steps) : 0.0;
        const double thread_us = thread_cpu_us() - thread_start_us;
        thread_rate = thread_us > 0 ? double(steps) / (thread_us / 1e6) : 0.0;
        quiet_share = steps > 0 ? double(master.replay_quiet_step_count() - first_quiet) / double(steps) : 0.0;
    }
    state.counters["cpu_us_per_step"] = cpu_per_step_us;
    state.counters["quiet_step_share"] = quiet_share;
    state.counters["ticks_per_thread_cpu_s"] = thread_rate;
    return rate;
}

// Positions with a stop-loss, a take-profit and a trailing stop that the replay never reaches,
// buys and sells in turn, over an account far above the stop-out's floor.
void open_stopped_positions(TradingSystem& engine, int positions) {
    fund(engine);
    for (int p = 0; p < positions; ++p) {
        PositionRecord pos = bench::open_position_at_2000(p);
        pos.stop_loss = p % 2 ? 1e6 : 1.0;
        pos.take_profit = p % 2 ? 1.0 : 1e6;
        engine.restore_position(pos);
        engine.enable_trailing_sl(p, TRAILING_DISTANCE_USD);
    }
}

// How long R1 plays: one chart now makes about eighty million steps a second, and a longer run would
// reach the end of its ticks and go on stepping on the last one, which is another step than the one
// measured.
int skip_mode_run_ms() { return std::getenv("TESSARO_BENCH_DRIVEN_MS") ? driven_run_ms() : 100; }

// The window's replay in skip mode (a strategy trading without its real-time display), started by
// the play action and run by the master's replay timer in the event loop for 0.1 s;
// `end_of_data_reached` is 1 when the run got to the last tick (its rate then says little).
void skip_mode_as_driven(benchmark::State& state, bool gate) {
    const int positions = int(state.range(0)), charts = int(state.range(1)), pending = int(state.range(2));
    const bool challenge = state.range(3) != 0;
    constexpr int64_t TICKS = 10'000'000;
    bench::Desk desk(bench::random_walk_ticks(TICKS));
    VavororeZiz& w = *desk.window;
    desk.start_at(bench::FIRST_TICK.add_seconds(600));
    for (int i = 0; i < charts; ++i) w.add_new_chart();
    bench::run_event_loop_for(50);
    if (challenge) {
        const ChallengeTerms terms = {{QStringLiteral("package"), QStringLiteral("5000 USD")},
                                      {QStringLiteral("daily_loss"), QStringLiteral("5")},
                                      {QStringLiteral("max_drawdown"), QStringLiteral("10")}};
        const ActionResult started = w.challenge_session()->start(QStringLiteral("5000 USD"), true, terms);
        if (!started.ok || !w.fund_challenge_on()) state.SkipWithError("the challenge did not start");
    }
    TradingSystem& engine = test::engine_of(*w.trading_desk());
    open_stopped_positions(engine, positions);
    ChartWidget& master = *w.chart_list().front();
    for (int i = 0; i < pending; ++i)  // far below the market: never triggers
        master.add_pending_order("buy_limit", 1.0, 0.01, {}, {}, false, 0.0, nullptr);
    w.set_realtime_ui_off_wanted(true);
    w.set_auto_trading_on(true);
    w.set_strategy_loaded(true);
    w.update_ui_update_policy();
    const auto asked = std::make_shared<int64_t>(0);
    if (gate) w.trading_desk()->set_booking_gate(gate_without_a_lock(asked));
    state.counters["ticks_per_s"] = driven_steps_per_s(state, w, master, skip_mode_run_ms());
    if (gate) state.counters["gate_asked"] = double(*asked);
    const std::optional<DateTime> reached = master.current_time();
    state.counters["end_of_data_reached"] = reached && *reached >= bench::FIRST_TICK.add_seconds(double(TICKS - 1));
    state.counters["open_positions"] = double(engine.positions().size());
    state.counters["challenge_on"] = w.fund_challenge_on();
    state.SetLabel("positions " + std::to_string(positions) + ", charts " + std::to_string(charts) + ", pending " +
                   std::to_string(pending) + (challenge ? ", challenge" : "") + (gate ? ", gate set" : ""));
}
void R1_SkipModeAsDriven(benchmark::State& state) { skip_mode_as_driven(state, false); }
// As R1 while the gate is set, as the window sets it over a file loaded without its lock.
void R1_SkipModeAsDrivenWithTheGateSet(benchmark::State& state) { skip_mode_as_driven(state, true); }
BENCHMARK(R1_SkipModeAsDriven)
    ->Args({0, 1, 0, 0})
    ->Args({10, 1, 0, 0})
    ->Args({10, 3, 0, 0})
    ->Args({10, 4, 0, 0})
    ->Args({10, 1, 1, 0})
    ->Args({10, 1, 10, 0})
    ->Args({10, 1, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(R1_SkipModeAsDrivenWithTheGateSet)->Args({10, 1, 0, 0})->Iterations(1)->Unit(benchmark::kMillisecond);

// The window's replay at speed 30 (a 1 ms timer) on the shown window at 1366 x 768, every chart
// drawn as the trader sees it, with 10 stopped positions; the master's steps a second against
// the nominal 1000.
void R2_Speed30AsDriven(benchmark::State& state) {
    const int charts = int(state.range(0));
    bench::Desk desk(bench::random_walk_ticks(2'000'000));
    VavororeZiz& w = *desk.window;
    w.resize(1366, 768);
    w.show();
    desk.start_at(bench::FIRST_TICK.add_seconds(600));
    for (int i = 0; i < charts; ++i) w.add_new_chart();
    bench::run_event_loop_for(200);
    TradingSystem& engine = test::engine_of(*w.trading_desk());
    // Money enough that the account bar never calls a stop-out.
    w.trading_desk()->restore_balance({.initial_balance = 100'000.0, .account_balance = 100'000.0, .peak_balance = 100'000.0});
    open_stopped_positions(engine, 10);
    w.replay_speed_slider()->setValue(30);
    ChartWidget& master = *w.chart_list().front();
    const double rate = driven_steps_per_s(state, w, master);
    state.counters["steps_per_s"] = rate;
    state.counters["of_nominal"] = rate / 1000.0;
    state.SetLabel("charts " + std::to_string(charts));
}
BENCHMARK(R2_Speed30AsDriven)->Arg(1)->Arg(3)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

// As R2 with one chart, with and without a pending order that every tick reaches and the account
// refuses at every try (far more lots than the money carries): the order stays listed, so the
// step tries it again each time, told once; `pending_left` shows it stayed.
void R3_Speed30WithAReachedRefusedOrder(benchmark::State& state) {
    bench::Desk desk(bench::random_walk_ticks(2'000'000));
    VavororeZiz& w = *desk.window;
    w.resize(1366, 768);
    w.show();
    desk.start_at(bench::FIRST_TICK.add_seconds(600));
    w.add_new_chart();
    bench::run_event_loop_for(200);
    w.trading_desk()->restore_balance({.initial_balance = 100'000.0, .account_balance = 100'000.0, .peak_balance = 100'000.0});
    open_stopped_positions(test::engine_of(*w.trading_desk()), 10);
    ChartWidget& master = *w.chart_list().front();
    if (state.range(0) > 0) master.add_pending_order("buy_limit", 1e6, 5000.0, {}, {}, false, 0.0, nullptr);
    w.replay_speed_slider()->setValue(30);
    // The first refusal is told and pauses the replay; the trader plays on, and from then on each
    // try is refused without a word.
    w.toggle_backtest();
    bench::run_event_loop_for(200);
    w.pause_replay();
    const double rate = driven_steps_per_s(state, w, master);
    state.counters["steps_per_s"] = rate;
    state.counters["of_nominal"] = rate / 1000.0;
    state.counters["pending_left"] = double(master.pending_orders().size());
    state.SetLabel(state.range(0) > 0 ? "a reached, refused order" : "no pending order");
}
BENCHMARK(R3_Speed30WithAReachedRefusedOrder)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- orders held back by a refusal ----

// Ten buy limits far under the market, each reached once by a quote the replay never comes back to
// and refused there: five by the open-position limit (their levels stand), five by their own
// stop-loss, which that quote has crossed. Each refusal is told once and remembered as told; the
// orders then wait beyond the market for the whole run. The desk's quote is put back afterwards,
// so that the account is valued at the market's again before the run.
constexpr int HELD_BACK_ORDERS = 10;
constexpr int OPEN_POSITIONS = 10;

bool hold_back_orders(ChartWidget& master, TradingDesk& desk, TradingSystem& engine, DateTime at) {
    const std::optional<double> bid = engine.latest_bid(), ask = engine.latest_ask();
    engine.max_positions = OPEN_POSITIONS;
    for (int i = 0; i < HELD_BACK_ORDERS; ++i)
        master.add_pending_order("buy_limit", 1.5, 0.01, i % 2 ? 1.0 : 1.3, {}, false, 0.0, nullptr);
    master.manage_pending_orders(1.2, 1.5, at);
    desk.set_quote(bid, ask, at);
    return master.pending_orders().size() == size_t(HELD_BACK_ORDERS) &&
           engine.positions().size() == size_t(OPEN_POSITIONS);
}

// As B1 with 10 positions on one chart, read against B1_BareLoopTicksPerSecond.
void B11_SkipModeWithHeldBackOrders(benchmark::State& state) {
    Rig rig(ten_million(), 1, true, OPEN_POSITIONS);
    if (!hold_back_orders(rig.master(), rig.trading_desk, rig.engine, START)) return state.SkipWithError("the orders were not held back");
    int64_t steps = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100'000; ++i) rig.master().advance_backtest();
        steps += 100'000;
    }
    state.counters["ticks_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
    state.counters["pending_left"] = double(rig.master().pending_orders().size());
    state.counters["open_positions"] = double(rig.engine.positions().size());
}
BENCHMARK(B11_SkipModeWithHeldBackOrders)->Iterations(B1_ITERATIONS)->Unit(benchmark::kMillisecond);

// As R1 with 10 positions on one chart, read against B11.
void R11_SkipModeAsDrivenWithHeldBackOrders(benchmark::State& state) {
    constexpr int64_t TICKS = 10'000'000;
    bench::Desk desk(bench::random_walk_ticks(TICKS));
    VavororeZiz& w = *desk.window;
    desk.start_at(bench::FIRST_TICK.add_seconds(600));
    w.add_new_chart();
    bench::run_event_loop_for(50);
    TradingSystem& engine = test::engine_of(*w.trading_desk());
    open_stopped_positions(engine, OPEN_POSITIONS);
    ChartWidget& master = *w.chart_list().front();
    if (!hold_back_orders(master, *w.trading_desk(), engine, master.current_time().value_or(bench::FIRST_TICK)))
        return state.SkipWithError("the orders were not held back");
    w.set_realtime_ui_off_wanted(true);
    w.set_auto_trading_on(true);
    w.set_strategy_loaded(true);
    w.update_ui_update_policy();
    state.counters["ticks_per_s"] = driven_steps_per_s(state, w, master, skip_mode_run_ms());
    const std::optional<DateTime> reached = master.current_time();
    state.counters["end_of_data_reached"] = reached && *reached >= bench::FIRST_TICK.add_seconds(double(TICKS - 1));
    state.counters["pending_left"] = double(master.pending_orders().size());
    state.counters["open_positions"] = double(engine.positions().size());
}
BENCHMARK(R11_SkipModeAsDrivenWithHeldBackOrders)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- end of orders held back by a refusal ----

// ---- end as the program runs ----

}  // namespace
}  // namespace tessaro

TESSARO_WIDGETS_BENCHMARK_MAIN()
