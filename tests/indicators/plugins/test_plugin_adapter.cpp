// The runtime adapter: defaults, the result cache, the bar-by-bar records and their resets, the
// adapter's messages and the time limit of plug-in code.
#include "python_probe.h"

#include "plugin_fixtures.h"

#include "common/test_support.h"

#include <cmath>

namespace tessaro::test {
namespace {

using indicators::ExternalIndicatorAdapter;
using indicators::PluginSeries;

// Fixture that installs one plug-in, scans and works on its adapter. The registry is kept in a
// member because load returns a reference reached through one of its entries; a registry held only
// inside load could be gone before the test uses the adapter.
class PluginAdapter : public PluginFolder {
protected:
    ExternalIndicatorAdapter& load(const QString& fixture, const QString& id) {
        copy_fixture(fixture);
        registry = scan();
        const auto* entry = registry->find(id);
        // A plug-in that failed to load has no entry, so the reason is taken from the first scan
        // record. The empty check has to come first, since front() on an empty list is undefined.
        EXPECT_NE(entry, nullptr) << (records->empty() ? std::string() : records->front().error.toStdString());
        return *entry->adapter;
    }
    // Finds a series by a linear walk over the name and series pairs. The reference points into
    // the result, so the caller must keep that result in a variable for as long as it uses the
    // series.
    static const PluginSeries& series(const indicators::PluginResult& result, const QString& name) {
        for (const auto& [key, s] : result)
            if (key == name) return s;
        // There is no series to refer to here, so the throw ends the test as a failure instead of
        // letting it go on.
        throw std::runtime_error("no series " + name.toStdString());
    }
    indicators::PluginRegistryPtr registry;
};

TEST_F(PluginAdapter, WholeFrameGetsCompletedParametersAndItsSeriesComeBackTyped) {
    auto& adapter = load("whole_frame.py", "USER_WHOLE");
    // Only label and extra are passed. The period of 3 in the text expected below is filled in by
    // the adapter, and the undeclared-looking extra is passed on to the plug-in as well.
    const auto result = adapter(make_bars({1, 3, 2, 4}), {{"label", QString::fromUtf8("Giá đóng")}, {"extra", 1}});
    // The raw string keeps the backslashes, so the plug-in is expected to return keys in sorted
    // order with non-ASCII letters written as escapes.
    EXPECT_EQ(series(*result, "params").values.front().toString(),
              QString::fromUtf8(R"({"extra": 1, "label": "Gi\u00e1 \u0111\u00f3ng", "period": 3})"));
    const PluginSeries& mean = series(*result, "mean");
    EXPECT_EQ(mean.kind, PluginSeries::Kind::Numeric);
    // With period 3 the mean uses the bars there are: 1, then (1+3)/2 = 2, (1+3+2)/3 = 2 and
    // (3+2+4)/3 = 3.
    EXPECT_EQ(mean.numbers, (std::vector<double>{1, 2, 2, 3}));
    const PluginSeries& flag = series(*result, "flag");
    EXPECT_EQ(flag.kind, PluginSeries::Kind::Boolean);  // a null first row comes out as false
    EXPECT_EQ(flag.numbers, (std::vector<double>{0, 1, 0, 1}));
    EXPECT_EQ(adapter.counts().plugin_runs, 1);
}

TEST_F(PluginAdapter, TheCacheAnswersUnchangedFramesAndForgetsTheLeastRecent) {
    auto& adapter = load("whole_frame.py", "USER_WHOLE");
    const auto bars = make_bars({1, 2, 3});
    const auto first = adapter(bars);
    EXPECT_EQ(adapter(bars), first);                                    // same frame, same result
    // Period 3 is the completed default, so naming it must find the same cache entry as leaving it
    // out. The bars are built anew, which shows that content counts and not the identity of the
    // frame.
    EXPECT_EQ(adapter(make_bars({1, 2, 3}), {{"period", 3}}), first);  // equal content and parameters
    EXPECT_EQ(adapter.counts().plugin_runs, 1);
    // Same height and last bar, other first bar: a new run, never the stale result.
    EXPECT_NE(adapter(make_bars({9, 2, 3})), first);
    EXPECT_EQ(adapter.counts().plugin_runs, 2);
    // 24 results are kept; a hit makes an entry the most recent.
    for (int period = 10; period < 32; ++period) {
        // Each period is a new parameter set and so a run of its own: 22 of them, from 10 to 31.
        adapter(bars, {{"period", period}});
        if (period == 20) {
            EXPECT_EQ(adapter(bars), first);
        }
    }
    // The default run, the frame that starts with 9 and the 22 periods make 24 results, so the
    // cache is exactly full and nothing has been evicted yet.
    const long long runs = adapter.counts().plugin_runs;
    // This hit also makes the default result the most recent, which leaves the frame that starts
    // with 9 as the oldest, followed by period 10.
    EXPECT_EQ(adapter(bars), first);
    EXPECT_EQ(adapter.counts().plugin_runs, runs);
    // Period 40 pushes out the frame that starts with 9 and period 41 pushes out period 10, so
    // asking for period 10 again is the third run.
    adapter(bars, {{"period", 40}});
    adapter(bars, {{"period", 41}});
    adapter(bars, {{"period", 10}});  // evicted: the oldest after the refresh
    EXPECT_EQ(adapter.counts().plugin_runs, runs + 3);
    adapter.clear_cache();
    // The default result was still cached a moment ago; after the clear it has to be computed
    // again, which is the fourth run.
    adapter(bars);
    EXPECT_EQ(adapter.counts().plugin_runs, runs + 4);
}

TEST_F(PluginAdapter, ResultsThatAreNoDictFailAndAreNotCached) {
    // The run counter lives in builtins, where the test can read it without knowing the module
    // name of the plug-in. It is set to zero at import, before the first call.
    write("list.py", "INDICATOR = {'id': 'USER_LIST', 'outputs': {'a': '#fff'}}\n"
                     "import builtins\nbuiltins.LIST_RUNS = 0\n"
                     "def calculate(data, params):\n    import builtins\n    builtins.LIST_RUNS += 1\n    return [1]\n");
    const auto registry = scan();
    auto& adapter = *registry->find("USER_LIST")->adapter;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(error_of([&] { adapter(make_bars({1})); }), QString::fromUtf8("Plugin phải trả về dict {output: values}"));
    // Both calls reached calculate, so a failure is not remembered and the same frame is tried
    // again.
    EXPECT_EQ(py_eval("builtins.LIST_RUNS"), "2");
}

TEST_F(PluginAdapter, BarByBarFeedsOnlyNewBarsAndResetsOnChangedHistory) {
    auto& adapter = load("bar_by_bar.py", "USER_BARS");
    // Each log entry starts with the kind of call, init or update; only these kinds are listed, in
    // call order.
    const auto log = [] { return py_eval("[e[0] for e in builtins.BAR_LOG]"); };
    const auto clear = [] { py_exec("import builtins; builtins.BAR_LOG.clear()"); };

    // A frame without rows still runs init and still yields the declared series, each with no
    // values.
    auto empty = adapter(make_bars({}));
    EXPECT_EQ(log(), "['init']");
    EXPECT_EQ(series(*empty, "total").numbers.size(), 0u);
    // The second item of the init entry is the context handed to the plug-in.
    EXPECT_EQ(py_eval("builtins.BAR_LOG[0][1]"),
              "{'columns': ['datetime', 'open', 'high', 'low', 'close', 'volume'], 'indicator_id': 'USER_BARS', "
              "'api_version': 2}");

    // The steps run in order on one adapter, so the calls expected of a step depend on the frame
    // of the step before it.
    struct Step {
        std::vector<double> closes;
        int64_t first_hour;
        const char* calls;
    };
    // Going from 1, 2, 3, 4 to 1, 2, 3, 5, 6 replaces a bar that was already fed. The state cannot
    // give a bar back, so init runs again and all five bars are fed, although the first three are
    // unchanged.
    const Step steps[] = {
        {{1, 2, 3}, 0, "['init', 'update', 'update', 'update']"},  // rows appear: new first bar
        {{1, 2, 3, 4}, 0, "['update']"},                            // one new bar
        {{1, 2, 3, 4}, 0, "[]"},                                    // unchanged
        {{1, 2, 3, 5, 6}, 0, "['init', 'update', 'update', 'update', 'update', 'update']"},  // last fed bar changed
        {{1, 2, 8}, 0, "['init', 'update', 'update', 'update']"},                            // shorter
        {{7, 2, 8}, 0, "['init', 'update', 'update', 'update']"},                            // first bar changed
    };
    for (const Step& step : steps) {
        // The log is emptied so that it holds the calls of this step alone.
        clear();
        const auto result = adapter(make_bars(step.closes, step.first_hour));
        SCOPED_TRACE(step.calls);
        EXPECT_EQ(log(), step.calls);
        const PluginSeries& total = series(*result, "total");
        // The loops below index by the number of closes, so a series of another length must end
        // the test here.
        ASSERT_EQ(total.numbers.size(), step.closes.size());
        double sum = 0;
        // The sum grows inside the check: closes 1, 2, 3, 4 expect 1, 3, 6, 10. In the step that
        // feeds one bar, the first three totals come from what was recorded earlier.
        for (size_t i = 0; i < step.closes.size(); ++i) EXPECT_EQ(total.numbers[i], sum += step.closes[i]);
        // A bar whose update left the series out gets NaN.
        const PluginSeries& count = series(*result, "count");
        // Rows 0, 2 and 4 are the ones left out. The test goes through isnan because NaN is not
        // equal even to itself.
        for (size_t i = 0; i < step.closes.size(); ++i)
            EXPECT_EQ(std::isnan(count.numbers[i]), i % 2 == 0) << i;
    }
    clear();
    adapter.clear_cache();
    // The closes are those of the last step, so the full replay shows that clear_cache drops the
    // bar-by-bar state too and not just finished results.
    adapter(make_bars({7, 2, 8}));
    EXPECT_EQ(log(), "['init', 'update', 'update', 'update']");
}

TEST_F(PluginAdapter, ErrorAtABarResumesThereAndPairsCarryTheState) {
    auto& adapter = load("bar_by_bar.py", "USER_BARS");
    const auto bars = make_bars({1, 2, 3, 4});
    EXPECT_EQ(error_of([&] { adapter(bars, {{"fail_at", 2}}); }), "bar failed");
    py_exec("import builtins; builtins.BAR_LOG.clear()");
    // Same bars and same parameters as the failed call, so its records are continued. The fixture
    // fails at this bar the first time only.
    const auto result = adapter(bars, {{"fail_at", 2}});
    // Bars 0 and 1 were recorded before the failure at index 2, so only bars 2 and 3 are fed and
    // init does not run again. The total of 6 at bar 2 shows that the failed attempt was not
    // counted twice.
    EXPECT_EQ(py_eval("[e[0] for e in builtins.BAR_LOG]"), "['update', 'update']");
    EXPECT_EQ(series(*result, "total").numbers, (std::vector<double>{1, 3, 6, 10}));
    const auto pair = adapter(bars, {{"shape", "pair"}});
    EXPECT_EQ(series(*pair, "total").numbers, (std::vector<double>{1, 3, 6, 10}));
    for (const char* shape : {"one", "list", "swapped"})
        EXPECT_EQ(error_of([&] { adapter(bars, {{"shape", shape}}); }),
                  QString::fromUtf8("update(candle, state) phải trả dict hoặc (dict, state)"))
            << shape;
}

TEST_F(PluginAdapter, TwoCallersNeverResetEachOther) {
    auto& adapter = load("bar_by_bar.py", "USER_BARS");
    // The second frame starts at hour 10, so to a shared record each frame would look like the
    // other one with a changed history.
    const auto a = make_bars({1, 2, 3}), b = make_bars({5, 6, 7}, 10);
    adapter(a, {}, "chart-1");
    adapter(b, {}, "chart-2");
    const long long updates = adapter.counts().update_calls;
    adapter(make_bars({1, 2, 3, 4}), {}, "chart-1");
    adapter(make_bars({5, 6, 7, 8}, 10), {}, "chart-2");
    // One new bar per caller gives two updates. Were the records shared, each call would start
    // over and feed all its four bars, eight in total.
    EXPECT_EQ(adapter.counts().update_calls, updates + 2);
}

TEST_F(PluginAdapter, PluginCodeThatRunsPastTheLimitEndsWithItsError) {
    // The limit applies to plug-in calls everywhere, not to this adapter alone, so the last line
    // of the test has to put the default back.
    indicators::set_plugin_call_limit_ms(300);
    auto& adapter = load("loops.py", "USER_LOOPS");
    // The message is a fixed text: it speaks of 5 seconds although 300 ms are in force here.
    for (const char* how : {"loop", "except", "sleep"})
        EXPECT_EQ(error_of([&] { adapter(make_bars({1}), {{"how", how}}); }), QString::fromUtf8("Plugin chạy quá 5 giây"))
            << how;
    // A call within the limit is untouched by the interrupts of the calls before it.
    const auto quick = adapter(make_bars({1, 2}), {{"how", "sleep"}, {"seconds", 0.01}});
    EXPECT_EQ(series(*quick, "a").numbers, (std::vector<double>{1, 1}));
    // Python run outside the adapter is not hit by a late interrupt either: 100000 * 99999 / 2 =
    // 4999950000.
    EXPECT_EQ(py_eval("sum(range(100000))"), "4999950000");
    // An import that never ends is cut off the same way, and the scan goes on.
    write("import_loop.py", "while True:\n    pass\n");
    scan();
    EXPECT_EQ(record("import_loop.py")->error, QString::fromUtf8("Plugin chạy quá 5 giây"));
    // loops.py sorts after import_loop.py, so its record shows that the scan went on past the
    // import that was cut off.
    EXPECT_EQ(record("loops.py")->status, "loaded");
    indicators::set_plugin_call_limit_ms(indicators::PLUGIN_CALL_LIMIT_MS);
}

// A plug-in's output never reaches the program's own: each call keeps a few thousand characters
// for the message of its error and drops the rest, which is said once per plug-in.
TEST_F(PluginAdapter, OutputIsCappedPerCallKeptForItsErrorAndItsDropSaidOnce) {
    auto& adapter = load("prints.py", "USER_PRINTS");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Frames of 1, 2 and 3 bars differ, so the cache cannot answer and the plug-in prints in three
    // separate calls.
    for (int bars = 1; bars <= 3; ++bars) adapter(make_bars(std::vector<double>(size_t(bars), 1.0)), {{"size", 200000}});
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    // The plug-in writes "clue ", 200000 characters and a line break, 200006 in all; less the 4096
    // kept, 195910 are dropped.
    const std::string told = "[Tessaro core] plug-in USER_PRINTS wrote more than 4096 characters in one call; the rest "
                             "(195910 characters this time) is dropped, now and later without a word\n";
    // Comparing the whole text proves that three capped calls gave one line and not three.
    EXPECT_EQ(err, told);

    const QString message = error_of([&] { adapter(make_bars({1, 2}), {{"size", 3}, {"fail", true}}); });
    EXPECT_EQ(message, "bad\nclue xxx");
    const QString long_message = error_of([&] { adapter(make_bars({1, 2, 3}), {{"size", 9000}, {"fail", true}}); });
    // The 4096 kept characters include the five of "clue ", which leaves 4091 for the x.
    EXPECT_EQ(long_message, "bad\nclue " + QString(4096 - 5, 'x'));
    // The streams of Python are its own again, even after calls that failed.
    EXPECT_EQ(py_eval("sys.stdout is sys.__stdout__ and sys.stderr is sys.__stderr__"), "True");
}

}  // namespace
}  // namespace tessaro::test
