// The scan: folders, candidate order, which copy wins, the import and its clean-up, and errors
// of plug-in code that never stop the scan or the program.
#include "python_probe.h"

#include "plugin_fixtures.h"

#include "common/test_support.h"
#include "platform/base/error.h"
#include "support/folders.h"

#include <QFileInfo>

#include <map>

namespace tessaro::test {
namespace {

using indicators::PluginDiagnostic;

// Starts with a line break so that it can follow any text, and returns one series a, as long as
// the frame.
const QByteArray OK_BODY = "\ndef calculate(data, params):\n    return {'a': [1.0] * data.height}\n";

// Builds the source of a working plug-in. The extra text stands between INDICATOR and calculate,
// so it runs at import and may still change the declaration.
QByteArray plugin(const char* id, const QByteArray& extra = {}) {
    return QByteArray("INDICATOR = {'id': '") + id + "', 'outputs': {'a': '#fff'}}\n" + extra + OK_BODY;
}

class PluginLoading : public PluginFolder {};

// The scan starts without a plug-in folder; it makes the folder and does not fail. With no legacy
// folder present, the search list holds the primary one alone.
TEST_F(PluginLoading, PrimaryFolderIsCreatedAndAnEmptyScanIsEmpty) {
    const auto registry = scan();
    EXPECT_TRUE(QFileInfo(indicators()).isDir());
    EXPECT_EQ(registry->size(), 0);
    EXPECT_TRUE(records->empty());
    EXPECT_EQ(indicators::get_indicator_search_dirs(), QStringList{indicators()});
}

TEST_F(PluginLoading, CandidatesComeFilesFirstThenPackagesInLowerCasedOrder) {
    write("B.py", plugin("USER_B"));
    // The helper is found because the plug-in's folder is on the search path during the import.
    // Its leading underscore keeps it from being a candidate itself.
    write("a.py", plugin("USER_A", "import _helper\nassert _helper.VALUE == 7\n"));
    write("_helper.py", "VALUE = 7\n");
    write("notes.txt", "not a plug-in");
    write("zpkg/indicator.py", plugin("USER_Z", "from . import calc\n"));
    // Raises if it is ever run, so the loaded status of zpkg proves that indicator.py is the entry
    // and that even its relative import does not run this file.
    write("zpkg/__init__.py", "raise RuntimeError('the package entry is indicator.py')\n");
    write("zpkg/calc.py", "X = 1\n");
    // Without an indicator.py, the __init__.py serves as the entry.
    write("Mpkg/__init__.py", plugin("USER_M"));
    write("empty/readme.md", "no entry file");
    write("__pycache__/x.py", "raise RuntimeError('never a candidate')\n");
    const auto registry = scan();
    QStringList order;
    // Each record becomes "entry:status", followed by its error if there is one, so that a
    // mismatch shows the reason.
    for (const PluginDiagnostic& r : *records) order << r.entry + ":" + r.status + (r.error.isEmpty() ? "" : ":" + r.error);
    // By character code B would come before a; lower-cased, a.py is first. The helper, the text
    // file, the folder without an entry and __pycache__ leave no record at all.
    EXPECT_EQ(order, (QStringList{"a.py:loaded", "B.py:loaded", "Mpkg:loaded", "zpkg:loaded"}));
    EXPECT_EQ(registry->ids(), (QStringList{"USER_A", "USER_B", "USER_M", "USER_Z"}));
    // The entry of a package is its folder name, while the path names the file that was run.
    EXPECT_TRUE(record("zpkg")->path.endsWith("zpkg/indicator.py"));
}

TEST_F(PluginLoading, WhichCopyWins) {
    // The legacy folder is the program folder's "indicators"; the test makes it and removes it.
    const QString legacy = QDir(get_app_dir()).filePath("indicators");
    // The folder is removed with all its contents further down, so the test must stop here if one
    // exists already.
    ASSERT_FALSE(QFileInfo::exists(legacy));
    QDir().mkpath(legacy);
    // The fixture's own write goes to the primary folder, so the legacy one needs a writer of its
    // own.
    const auto write_legacy = [&](const QString& name, const QByteArray& text) {
        QFile file(QDir(legacy).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The list must exist before the scan, as each marked plug-in appends to it during its import.
    py_exec("import builtins; builtins.RAN = []");
    // Records the last two parts of the path. Both folders are called indicators, so it is the
    // file name that tells the copies apart.
    const QByteArray mark = "import builtins; builtins.RAN.append(__file__.split('/')[-2] + '/' + __file__.split('/')[-1])\n";
    write("same.py", plugin("USER_SAME", mark));
    // The id differs on purpose: the legacy copy loses by its file name alone.
    write_legacy("same.py", plugin("USER_SAME_LEGACY", mark));
    write("off.py", plugin("USER_OFF", mark));
    write_legacy("off.py", plugin("USER_OFF", mark));
    write("dup1.py", plugin("USER_DUP", mark));
    // The opposite case, another file name with the same id. The clash shows only once the file
    // has been imported, which is why its record carries a name and a version.
    write_legacy("dup2.py", "INDICATOR = {'id': 'USER_DUP', 'name': 'Second', 'version': '2.0', 'api_version': 2, "
                            "'outputs': {'a': '#fff'}}\n" + mark + OK_BODY);
    // Claims USER_LATE and then fails, so the id must stay free for late_ok.py after it.
    write("early_fail.py", "INDICATOR = {'id': 'USER_LATE', 'outputs': {'a': '#fff'}}\n");  // no calculate
    write("late_ok.py", plugin("USER_LATE"));
    write("RSI.py", plugin("USER_RSI_UP"));
    // The names differ in case only and do not count as the same file, so both load.
    write_legacy("rsi.py", plugin("USER_RSI_LOW"));
    ASSERT_TRUE(indicators::save_external_disabled_plugins({"off.py"}));

    const auto registry = scan();
    // Removed before the first check, so that an assertion that ends the test cannot leave the
    // folder behind. The registry was built by then and no longer needs the files.
    QDir(legacy).removeRecursively();
    // The primary folder comes first in its file order, dup1, late_ok, RSI, same, and then the
    // legacy rsi.
    EXPECT_EQ(registry->ids(), (QStringList{"USER_DUP", "USER_LATE", "USER_RSI_UP", "USER_SAME", "USER_RSI_LOW"}));

    struct Expect {
        QString entry, status, error;
    };
    // off.py is listed twice: the primary copy is switched off by the user, and the legacy one
    // still counts as shadowed. Switching a plug-in off therefore does not bring its legacy copy
    // forward.
    const std::vector<Expect> expected = {
        {"dup1.py", "loaded", ""},
        {"early_fail.py", "error", QString::fromUtf8("Cần calculate(data, params) hoặc update(candle, state)")},
        {"late_ok.py", "loaded", ""},
        {"off.py", "disabled", QString::fromUtf8("Đã tắt bởi người dùng")},
        {"RSI.py", "loaded", ""},
        {"same.py", "loaded", ""},
        {"dup2.py", "disabled", QString::fromUtf8("Đã có indicator cùng ID ở thư mục ưu tiên")},
        {"off.py", "disabled", QString::fromUtf8("Đã có bản ưu tiên trong thư mục indicators chính")},
        {"rsi.py", "loaded", ""},
        {"same.py", "disabled", QString::fromUtf8("Đã có bản ưu tiên trong thư mục indicators chính")},
    };
    // The loop indexes both lists, so they must have the same length.
    ASSERT_EQ(records->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const PluginDiagnostic& r = (*records)[i];
        SCOPED_TRACE(expected[i].entry.toStdString());
        EXPECT_EQ(r.entry, expected[i].entry);
        EXPECT_EQ(r.status, expected[i].status);
        EXPECT_EQ(r.error, expected[i].error);
        // Records that never imported anything carry no plug-in fields.
        EXPECT_EQ(r.id.has_value(), r.status == "loaded" || r.entry == "dup2.py");
    }
    // Index 6 is dup2.py, the first record of the legacy folder after the six primary ones.
    const PluginDiagnostic& dup = (*records)[6];
    EXPECT_EQ(dup.id, QString("USER_DUP"));
    EXPECT_EQ(dup.name, QString("Second"));
    EXPECT_EQ(dup.version, QString("2.0"));
    EXPECT_EQ(dup.api_version, 2);
    // A SHA-256 digest in hex has 64 digits.
    EXPECT_EQ(dup.hash->size(), 64);
    // The duplicate id ran once; switched-off and shadowed copies never ran.
    EXPECT_EQ(py_eval("sorted(builtins.RAN)"), "['indicators/dup1.py', 'indicators/dup2.py', 'indicators/same.py']");
}

TEST_F(PluginLoading, ModuleNameSearchPathAndDiagnosticsList) {
    // The plug-in notes its module name and its place on the search path in its own declaration.
    // Keys the contract does not know are kept in the values, where the test reads them.
    write("my-rsi 2.py", plugin("USER_NAMED", "import sys, os\nINDICATOR['mod'] = __name__\n"
                                              "INDICATOR['first'] = sys.path[0] == os.path.dirname(__file__)\n"));
    const auto before = indicators::external_indicator_diagnostics();
    const auto registry = scan();
    ASSERT_EQ(registry->size(), 1);
    const indicators::PluginMeta& meta = registry->entries().front().second.meta;
    // The "-", the space and the dot of "my-rsi 2.py" each become an underscore, and the first ten
    // digits of the fingerprint follow.
    EXPECT_EQ(meta.values.value("mod").toString(), "tessaro_indicator_my_rsi_2_py_" + meta.plugin_hash.left(10));
    EXPECT_TRUE(meta.values.value("first").toBool());
    EXPECT_EQ(meta.plugin_entry, "my-rsi 2.py");
    // The folder is on the search path only while the import lasts.
    EXPECT_EQ(py_eval(("r'" + indicators().toStdString() + "' in __import__('sys').path").c_str()), "False");
    // A root already on the path stays there.
    py_exec(("import sys; sys.path.append(r'" + indicators().toStdString() + "')").c_str());
    scan();
    // A count of 1 rules out two mistakes: adding the folder a second time, and removing an entry
    // that the scan did not add.
    EXPECT_EQ(py_eval(("__import__('sys').path.count(r'" + indicators().toStdString() + "')").c_str()), "1");
    // The interpreter outlives the test, so the entry must not stay for the tests after it.
    py_exec(("import sys; sys.path.remove(r'" + indicators().toStdString() + "')").c_str());
    // Each scan rebinds the list; a reader of the old one keeps its records.
    EXPECT_NE(before, records);
    EXPECT_EQ(records->size(), 1u);
}

TEST_F(PluginLoading, PluginErrorsAreRecordedAndNeverEndTheProgram) {
    copy_fixture("exits_at_import.py");
    copy_fixture("interrupts.py");
    write("broken.py", "INDICATOR = {'id': 'USER_BROKEN', 'outputs': {'a': '#fff'}}\nraise ValueError('bad import')\n");
    write("no_meta.py", OK_BODY);
    write("syntax.py", "def (:\n");
    write("fine.py", plugin("USER_FINE"));
    const auto registry = scan();
    // An exit during the import becomes a record with the type in front of its value, whereas the
    // ValueError below is recorded by its message alone.
    EXPECT_EQ(record("exits_at_import.py")->error, "SystemExit: 3");
    EXPECT_EQ(record("broken.py")->error, "bad import");
    // The message holds the module name, so the expected text is built from the fingerprint of the
    // file, cut to ten digits.
    EXPECT_EQ(record("no_meta.py")->error, QString("module '%1' has no attribute 'INDICATOR'")
                                                .arg("tessaro_indicator_no_meta_py_" +
                                                     indicators::hash_external_plugin(indicators() + "/no_meta.py", indicators()).left(10)));
    // Python words syntax errors differently from version to version, so only the status is
    // compared.
    EXPECT_EQ(record("syntax.py")->status, "error");
    EXPECT_EQ(record("fine.py")->status, "loaded");
    const auto* interrupts = registry->find("USER_INTERRUPT");
    ASSERT_NE(interrupts, nullptr);
    // Raised inside a call and not at import: it reaches the caller as an error named after its
    // type, and the program lives on.
    EXPECT_EQ(error_of([&] { (*interrupts->adapter)(make_bars({1, 2})); }), "KeyboardInterrupt");
}

// An import stuck in a call the time limit cannot interrupt is left behind once the limit has
// passed: the scan goes on, and the plug-ins after it still run under a limit of their own.
TEST_F(PluginLoading, AnImportThatBlocksIsLeftBehindAndTheLimitStillHoldsForTheRest) {
    indicators::set_plugin_call_limit_ms(300);
    // Renamed so that it sorts first and the other three plug-ins are scanned after it is stuck.
    copy_fixture("blocks_at_import.py", "a_blocks.py");
    // Runs Python code all the time, so the limit can interrupt it, unlike the import before it.
    write("b_loops.py", "while True:\n    pass\n");
    write("c_fine.py", plugin("USER_FINE"));
    // Its output is its own although the blocked import is still capturing in its thread.
    write("d_prints.py", "print('clue')\nraise ValueError('bad')\n");
    // Called directly and not through the fixture's scan, because the test needs the list of
    // abandoned imports and the unpublished diagnostics.
    const indicators::PluginScan result = indicators::scan_external_indicators();
    // Put back at once, so that an assertion that ends the test further down cannot leave the
    // short limit in force.
    indicators::set_plugin_call_limit_ms(indicators::PLUGIN_CALL_LIMIT_MS);
    std::map<QString, QString> outcome;
    for (const PluginDiagnostic& r : *result.diagnostics) outcome[r.entry] = r.status + ": " + r.error;
    // The two messages tell the cases apart: the first import was left behind while loading, the
    // second was interrupted while running. The output of d_prints.py follows its error on a line
    // of its own.
    const std::map<QString, QString> expected{
        {"a_blocks.py", QString::fromUtf8("error: Plugin nạp quá 5 giây nên đã bị bỏ qua")},
        {"b_loops.py", QString::fromUtf8("error: Plugin chạy quá 5 giây")},
        {"c_fine.py", "loaded: "},
        {"d_prints.py", "error: bad\nclue"}};
    EXPECT_EQ(outcome, expected);
    // Only the import that could not be interrupted counts as abandoned; the endless loop was
    // ended.
    ASSERT_EQ(result.abandoned.size(), 1u);
    EXPECT_EQ(result.abandoned[0].entry, "a_blocks.py");
    EXPECT_EQ(result.registry->ids(), QStringList{"USER_FINE"});
    // The scan publishes nothing by itself: the diagnostics are the last published ones.
    EXPECT_NE(indicators::external_indicator_diagnostics(), result.diagnostics);
    // Python still answers other threads while the import sleeps in its own.
    EXPECT_EQ(py_eval("sum(range(10))"), "45");
}

TEST_F(PluginLoading, LinksOutOfTheFolderAreRefused) {
    QTemporaryDir outside;
    const QString target = QDir(outside.path()).filePath("evil.py");
    write_file(target, "import builtins; builtins.EVIL = True\n" + std::string(plugin("USER_EVIL").constData()));
    QDir().mkpath(indicators());
    ASSERT_TRUE(QFile::link(target, QDir(indicators()).filePath("evil.py")));
    // A linked folder is tried as well as a linked file.
    ASSERT_TRUE(QFile::link(outside.path(), QDir(indicators()).filePath("evilpkg")));
    // Gives the linked folder an entry file, so that it would be a proper package if the link were
    // followed.
    QFile::copy(target, QDir(outside.path()).filePath("indicator.py"));
    // Sets the mark to False first, so that the check at the end has a value to read and any run
    // of the file would turn it to True.
    py_exec("import builtins; builtins.EVIL = False");
    const auto registry = scan();
    EXPECT_EQ(registry->size(), 0);
    ASSERT_EQ(records->size(), 2u);
    // Both links leave a record with the reason, so they are refused openly and not passed over.
    for (const PluginDiagnostic& r : *records) EXPECT_EQ(r.error, QString::fromUtf8("Liên kết trỏ ra ngoài thư mục indicators"));
    EXPECT_EQ(py_eval("builtins.EVIL"), "False");
}

TEST_F(PluginLoading, AFolderThatCannotBeMadeFailsTheScanAndKeepsTheRecords) {
    write("fine.py", plugin("USER_FINE"));
    scan();
    // Holds the published list itself, to be compared after the scan that fails.
    const auto kept = records;
    QDir(indicators()).removeRecursively();
    // A file with the folder's name keeps the folder from being made.
    write_file(indicators(), "a file where the folder should be");
    EXPECT_THROW(indicators::load_external_indicators(), Error);
    // A failed scan publishes nothing, so readers still see the records of the last good one.
    EXPECT_EQ(indicators::external_indicator_diagnostics(), kept);
    QFile::remove(indicators());
}

TEST_F(PluginLoading, ARealPolarsIsPreferredToOurs) {
    QTemporaryDir standin;
    // Python finds a module by its file name, so the copy has to be called polars.py.
    QFile::copy(data_path("plugins/standin_polars.py"), QDir(standin.path()).filePath("polars.py"));
    copy_fixture("which_frame.py");
    const auto registry = scan();
    auto& adapter = *registry->find("USER_WHICH")->adapter;
    const auto ours = adapter(make_bars({1, 2, 3}));
    // The plug-in marks each row with 0 for our frame and with 1 for the other.
    EXPECT_EQ(ours->front().second.numbers, (std::vector<double>{0, 0, 0}));
    // Taking the loaded module out forces the next import to search again, and position 0 makes
    // the other polars the first one found.
    py_exec(("import sys; saved = sys.modules.pop('polars'); sys.path.insert(0, r'" + standin.path().toStdString() + "')").c_str());
    // The same adapter is used without a new scan, so the frame is chosen at the call. The bars
    // are new, as the cache would answer for the old ones.
    const auto theirs = adapter(make_bars({4, 5, 6}));
    // Undoes both changes before the check, because the tests after this one share the
    // interpreter.
    py_exec("import sys; sys.path.pop(0); sys.modules['polars'] = saved");
    EXPECT_EQ(theirs->front().second.numbers, (std::vector<double>{1, 1, 1}));
}

}  // namespace
}  // namespace tessaro::test
