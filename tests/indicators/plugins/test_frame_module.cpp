// Our Polars-compatible frame module, checked against plain numpy by a table of cases kept in
// tests/data/plugins/frame_module_cases.py (each case an expression and its expected values), and
// a plug-in written the usual Polars way checked against a plain loop.
#include "python_probe.h"

#include "plugin_fixtures.h"

#include "common/test_support.h"

#include <algorithm>
#include <cmath>

namespace tessaro::test {
namespace {

class FrameModule : public PluginFolder {};

TEST_F(FrameModule, CasesAgreeWithNumpy) {
    const std::string path = data_path("plugins/frame_module_cases.py").toStdString();
    py_exec(("import runpy, sys\n"
             "sys.modules.pop('polars', None)\n"
             "import polars\n"
             "assert getattr(polars, 'TESSARO_FRAME_MODULE', False)\n"
             "FRAME_FAILURES = runpy.run_path(r'" + path + "')['run']()\n").c_str());
    EXPECT_EQ(py_eval("'\\n'.join(FRAME_FAILURES)"), "");
    EXPECT_EQ(py_eval(("len(runpy.run_path(r'" + path + "')['CASES']) > 30").c_str()), "True");
}

TEST_F(FrameModule, TrueRangeAtrWithMaxHorizontalMatchesAPlainLoop) {
    copy_fixture("true_range_atr.py");
    const auto registry = scan();
    const auto* entry = registry->find("USER_ATR");
    ASSERT_NE(entry, nullptr) << (records->empty() ? std::string() : records->front().error.toStdString());
    // Gaps up and down, so that each of the three ranges is the largest somewhere.
    const std::vector<double> closes{10, 15, 14, 9, 9.5, 20, 19, 12, 12.5};
    constexpr int PERIOD = 4;
    const auto result = (*entry->adapter)(make_bars(closes), {{"period", PERIOD}});
    EXPECT_EQ(py_eval("getattr(sys.modules['polars'], 'TESSARO_FRAME_MODULE', False)"), "True");

    std::vector<double> tr, atr;
    for (size_t i = 0; i < closes.size(); ++i) {
        const double high = closes[i] + 1, low = closes[i] - 2;  // as make_bars builds them
        double range = high - low;
        if (i > 0) range = std::max({range, std::abs(high - closes[i - 1]), std::abs(low - closes[i - 1])});
        tr.push_back(range);
        atr.push_back(i == 0 ? range : atr.back() + (range - atr.back()) / PERIOD);
    }
    ASSERT_EQ(result->size(), 2u);
    for (const auto& [name, expected] : {std::pair{QStringLiteral("tr"), tr}, std::pair{QStringLiteral("atr"), atr}}) {
        const auto found = std::find_if(result->begin(), result->end(), [&](const auto& s) { return s.first == name; });
        ASSERT_NE(found, result->end()) << name.toStdString();
        ASSERT_EQ(found->second.numbers.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(found->second.numbers[i], expected[i], 1e-12) << name.toStdString() << " row " << i;
    }
    EXPECT_EQ(tr[1], 6.0);  // high over the previous close
    EXPECT_EQ(tr[2], 3.0);  // high less low
    EXPECT_EQ(tr[3], 7.0);  // previous close over low
}

}  // namespace
}  // namespace tessaro::test
