// Our Polars-compatible frame module, checked against plain numpy by a table of cases kept in
// tests/data/plugins/frame_module_cases.py (each case an expression and its expected values).
#include "python_probe.h"

#include "plugin_fixtures.h"

#include "common/test_support.h"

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

}  // namespace
}  // namespace tessaro::test
