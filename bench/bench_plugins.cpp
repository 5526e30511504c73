// Plug-in indicators: fingerprint throughput (bytes/s), plug-in runs per redraw of an unchanged
// frame (`runs_per_redraw`, 0), update calls per new bar (`updates_per_bar`, 1), the cost of
// handing a 1 M-bar frame to a trivial calculate against a 1 k-bar one (`1M_vs_1k`: far below
// 1000 since no row is copied), and our frame module's rolling_mean over 1 M values against the
// same computed with plain numpy (`vs_numpy`).

#include "bench_support.h"
#include "plugin_bench_folder.h"
#include "indicators/plugins/plugin_files.h"
#include "indicators/plugins/plugin_registry.h"
#include "indicators/plugins/python_runtime.h"
#include "indicators/plugins/python_runtime_p.h"
#include "platform/frame/frame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;

QString indicators_dir() { return bench::plugin_bench_indicators_dir(); }

void write(const QString& relative, const QByteArray& text) {
    const QString path = QDir(indicators_dir()).filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
}

// Bars are one minute apart. The price depends only on the row index and repeats every 1000 rows,
// from 2000.00 up to 2009.99, and the same vector fills all five value columns.
frame::FramePtr bars(int64_t rows) {
    std::vector<int64_t> times(static_cast<size_t>(rows));
    std::vector<double> close(static_cast<size_t>(rows));
    for (int64_t i = 0; i < rows; ++i) {
        times[size_t(i)] = 1709510400LL * 1'000'000LL + i * 60'000'000LL;
        close[size_t(i)] = 2000 + 0.01 * double(i % 1000);
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds),
                               frame::Column::from_float64("open", close), frame::Column::from_float64("high", close),
                               frame::Column::from_float64("low", close), frame::Column::from_float64("close", close),
                               frame::Column::from_float64("volume", close)});
}

// The plug-in files are written before the load, and both happen once, on the first call.
// Benchmarks therefore share the same adapters and their running counters, which is why they
// measure differences rather than totals.
const indicators::PluginRegistry& registry() {
    static const indicators::PluginRegistryPtr loaded = [] {
        indicators_dir();
        write("trivial.py", "INDICATOR = {'id': 'USER_TRIVIAL', 'outputs': {'a': '#fff'}}\n"
                            "def calculate(data, params):\n    return {'a': 0.0}\n");
        write("mean.py", "INDICATOR = {'id': 'USER_MEAN', 'outputs': {'a': '#fff'}}\n"
                         "def calculate(data, params):\n    return {'a': data['close'].rolling_mean(20)}\n");
        // Defines update for a single candle instead of calculate over the whole frame, which
        // gives BM_NewBar update calls to count.
        write("bars.py", "INDICATOR = {'id': 'USER_BARS', 'outputs': {'a': '#fff'}}\n"
                         "def update(candle, state):\n    return {'a': candle['close']}\n");
        return indicators::load_external_indicators();
    }();
    return *loaded;
}

void BM_Fingerprint(benchmark::State& state) {
    const QByteArray megabyte(1 << 20, 'x');
    for (int i = 0; i < 8; ++i) write(QStringLiteral("hashed/part%1.py").arg(i), megabyte);
    write("hashed/indicator.py", "INDICATOR = {}\n");
    const QString root = QDir(indicators_dir()).filePath("hashed");
    for (auto _ : state) benchmark::DoNotOptimize(indicators::hash_external_plugin(root + "/indicator.py", root));
    // Counts the eight 1 MiB parts, 8388608 bytes per iteration, and leaves out the few bytes of
    // indicator.py.
    state.SetBytesProcessed(state.iterations() * 8 * (1 << 20));
}
BENCHMARK(BM_Fingerprint)->Unit(benchmark::kMillisecond);

void BM_RedrawUnchangedFrame(benchmark::State& state) {
    auto& adapter = *registry().find("USER_MEAN")->adapter;
    const auto frame = bars(10'000);
    // This first run happens before the counter is read, so only runs caused by the repeated calls
    // on the same frame would raise the result above 0.
    adapter(frame);
    const long long before = adapter.counts().plugin_runs;
    for (auto _ : state) benchmark::DoNotOptimize(adapter(frame));
    state.counters["runs_per_redraw"] = double(adapter.counts().plugin_runs - before) / double(state.iterations());
}
BENCHMARK(BM_RedrawUnchangedFrame);

void BM_NewBar(benchmark::State& state) {
    auto& adapter = *registry().find("USER_BARS")->adapter;
    const auto all = bars(200'000);
    int64_t rows = 1000;
    adapter(all->slice(0, rows));
    const long long before = adapter.counts().update_calls;
    for (auto _ : state) benchmark::DoNotOptimize(adapter(all->slice(0, ++rows)));
    state.counters["updates_per_bar"] = double(adapter.counts().update_calls - before) / double(state.iterations());
}
// The count is fixed because every iteration lengthens the slice by one row: 2000 iterations end
// at row 3000, well inside the 200,000 prepared.
BENCHMARK(BM_NewBar)->Iterations(2000);

void BM_HandOffFrame(benchmark::State& state) {
    auto& adapter = *registry().find("USER_TRIVIAL")->adapter;
    const auto small = bars(1000), large = bars(1'000'000);
    long long key = 0;
    const auto time_calls = [&](const frame::FramePtr& frame) {
        const auto start = Clock::now();
        // A new k on every call, never reused across sizes or iterations, keeps an earlier result
        // with the same parameters from answering in place of a run.
        for (int i = 0; i < 50; ++i) adapter(frame, {{"k", ++key}});
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    double ratio = 0;
    // Each iteration overwrites the ratio, so the last one is reported. If 50 calls took 5 ms on
    // the large frame and 4 ms on the small, it would be 1.25.
    for (auto _ : state) ratio = time_calls(large) / time_calls(small);
    state.counters["1M_vs_1k"] = ratio;
}
BENCHMARK(BM_HandOffFrame)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RollingMeanVsNumpy(benchmark::State& state) {
    registry();
    double ratio = 0;
    for (auto _ : state) {
        // Declared before scope, so the dictionary and its Python objects are destroyed while the
        // lock is still held.
        indicators::PythonLock lock;
        namespace py = pybind11;
        py::dict scope;
        // The plain version uses prefix sums with a leading 0, so c[i] is the sum of the first i
        // values: out[19] is (c[20] - c[0]) / 20, the mean of x[0] to x[19], and the 19 entries
        // before it stay NaN. Passing scope as the globals lets plain and the lambda find x, s and
        // np. Each side keeps its best of three repeats, and a ratio below 1 means rolling_mean
        // was faster, its conversion to numpy included.
        py::exec(R"(
import timeit, numpy as np, polars as pl
x = np.random.default_rng(1).normal(size=1_000_000).cumsum()
s = pl.Series("x", x)
def plain():
    c = np.concatenate(([0.0], np.cumsum(x)))
    out = np.full(len(x), np.nan)
    out[19:] = (c[20:] - c[:-20]) / 20
    return out
ours = min(timeit.repeat(lambda: s.rolling_mean(20).to_numpy(), number=3, repeat=3))
theirs = min(timeit.repeat(plain, number=3, repeat=3))
ratio = ours / theirs
)", scope);
        ratio = scope["ratio"].cast<double>();
    }
    state.counters["vs_numpy"] = ratio;
}
BENCHMARK(BM_RollingMeanVsNumpy)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_BENCHMARK_MAIN()
