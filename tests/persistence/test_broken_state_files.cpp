// Broken runtime-state files: the reader goes on with what it can read, nothing the trader had is
// written over, and each kind of failure says once on standard error what could not be read.

#include "persistence/runtime_state.h"
#include "persistence/symbol_state.h"
#include "persistence/workspace_file.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_text.h"

#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

namespace tessaro {
namespace {

std::string text_of(const json::Value& v) { return json::write(v, {.allow_nan_inf = true}); }

int lines_starting(const std::string& log, const std::string& start) {
    int count = 0;
    for (size_t at = log.find(start); at != std::string::npos; at = log.find(start, at + 1))
        if (at == 0 || log[at - 1] == '\n') ++count;
    return count;
}

int core_lines(const std::string& log) { return lines_starting(log, CORE_LOG_PREFIX); }

const std::string GOOD_TRADES =
    "trade_history = [{\"open_time\": \"2024-03-05T09:00:00\", \"entry_time\": \"2024-03-05T09:00:00\", "
    "\"close_time\": \"2024-03-05T10:00:00\"}]\n";
const std::string GOOD_POSITIONS = "positions = [{\"open_time\": \"2024-03-05T10:00:00\"}]\n";

TEST(BrokenSymbolState, ReadsWhatItCanKeepsTheFileForTheNextSaveAndSaysOncePerKind) {
    struct Case {
        const char* name;
        std::string file;
        const char* line;  // the one core line the read writes; none where the caller names what is missing
        const char* positions;
        size_t trades;
        bool has_balance;
        const char* kept_because;  // the reason the copy is kept under
    };
    const Case cases[] = {
        {"positions not JSON", "[BacktestState]\npositions = [{\"open_time\": \n" + GOOD_TRADES,
         "reading the symbol state (positions) failed: Error: ", "[]", 1, false, "unreadable positions"},
        {"trade history not JSON", "[BacktestState]\n" + GOOD_POSITIONS + "trade_history = lots\n",
         "reading the symbol state (trade_history) failed: Error: ", R"([{"open_time":"2024-03-05T10:00:00"}])", 0,
         false, "unreadable trade_history"},
        {"objects not JSON", "[BacktestState]\n" + GOOD_POSITIONS + GOOD_TRADES + "objects = {\n",
         "reading the symbol state (objects) failed: Error: ", R"([{"open_time":"2024-03-05T10:00:00"}])", 1, false,
         "unreadable objects"},
        {"balance no number",
         "[BacktestState]\n" + GOOD_POSITIONS + GOOD_TRADES + "\n[AccountState]\naccount_balance = lots\n",
         nullptr, R"([{"open_time":"2024-03-05T10:00:00"}])", 1, false, "account_balance is not a finite number (lots)"},
        {"sessions not JSON",
         "[BacktestState]\n" + GOOD_POSITIONS + GOOD_TRADES +
             "\n[AccountState]\naccount_balance = 7.5\n\n[TrainingSessions]\nsessions = [1,\n",
         "reading the symbol state (sessions) failed: Error: ", R"([{"open_time":"2024-03-05T10:00:00"}])", 1, true,
         "unreadable sessions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("k.ini");
        test::write_file(path, c.file);
        forget_logged_failures();

        testing::internal::CaptureStderr();
        const SymbolStateRead read = read_symbol_state_file(path, true, true, 0);
        const SymbolStateRead again = read_symbol_state_file(path, true, true, 0);
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.line) {
            EXPECT_EQ(lines_starting(log, std::string(CORE_LOG_PREFIX) + c.line), 1) << log;
        }
        EXPECT_EQ(core_lines(log), c.line ? 1 : 0) << log;

        // The reader goes on: the readable parts come back as they are.
        EXPECT_EQ(text_of(read.positions), c.positions);
        EXPECT_EQ(read.trade_history.Size(), c.trades);
        EXPECT_EQ(read.account_balance.has_value(), c.has_balance);
        EXPECT_EQ(text_of(again.positions), c.positions);
        EXPECT_TRUE(read.records_dropped);

        // The save after such a read writes its own file but first keeps the trader's one whole.
        testing::internal::CaptureStderr();
        write_symbol_state_file(path, build_symbol_state_sections({}));
        const std::string save_log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(test::read_file(path + ".rejected"), c.file);
        EXPECT_NE(save_log.find(std::string("k.ini could not be read (") + c.kept_because + "); it is kept as k.ini.rejected"),
                  std::string::npos)
            << save_log;
        EXPECT_FALSE(take_rejected_state_file(path));
    }
}

TEST(BrokenSymbolState, AFileReadWholeSavesOverItselfWithoutKeepingACopy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("k.ini");
    test::write_file(path, "[BacktestState]\n" + GOOD_POSITIONS + GOOD_TRADES);
    forget_logged_failures();
    testing::internal::CaptureStderr();
    const SymbolStateRead read = read_symbol_state_file(path, true, true, 0);
    write_symbol_state_file(path, build_symbol_state_sections({}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(read.records_dropped);
    EXPECT_FALSE(QFileInfo::exists(path + ".rejected"));
}

std::string text_of(const std::optional<json::Document>& v) { return v ? text_of(*v) : "(absent)"; }

// The record lists of a read, in one text (the account section is the saving session's own).
std::string records_of(const SymbolStateRead& r) {
    return "positions " + text_of(r.positions) + "\ntrades " + text_of(r.trade_history) + "\npending " +
           text_of(r.pending_orders) + "\nindicators " + text_of(r.indicators) + "\nobjects " + text_of(r.objects) +
           "\nsessions " + text_of(r.sessions) + "\n";
}

// A damaged file (here a cut that left a stray header and a session list that is not JSON) is set
// aside once: the save after the read keeps it whole as the rejected copy and writes neither the
// section the reader rejected nor the stray one back, so the next read finds nothing it cannot
// read and the next save keeps no second copy. What the first read gave back comes back again;
// a readable section of another name stays.
TEST(BrokenSymbolState, ADamagedSectionIsNotWrittenBackSoTheFileIsSetAsideOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath("k.ini");
    const std::string stored =
        test::read_file(test::data_path("persistence/saved-then-dropped.ini")) + "[Extra]\nnote = kept\n\n";
    test::write_file(path, stored);
    forget_logged_failures();
    testing::internal::CaptureStderr();
    std::vector<bool> dropped;
    std::vector<std::string> records;
    for (int round = 0; round < 2; ++round) {
        const SymbolStateRead read = read_symbol_state_file(path, true, true, 0);
        dropped.push_back(read.records_dropped);
        records.push_back(records_of(read));
        // The save of a session that restored what the read gave back.
        SymbolStateInput in;
        in.has_trading_engine = true;
        in.positions = &read.positions;
        in.trade_history = &read.trade_history;
        json::Document no_funding;
        no_funding.SetArray();
        in.funding_history = read.funding_history ? &*read.funding_history : &no_funding;
        if (read.sessions) in.sessions = &*read.sessions;
        write_symbol_state_file(path, build_symbol_state_sections(in));
    }
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(dropped, std::vector<bool>({true, false}));
    EXPECT_EQ(records[1], records[0]);  // what the first read kept, the save kept
    EXPECT_EQ(QDir(dir.path()).entryList({"k.ini.rejected*"}, QDir::Files), QStringList{"k.ini.rejected"});
    EXPECT_EQ(test::read_file(path + ".rejected"), stored);
    const ini::ReadResult written = ini::read_ini_file(path, ini::Dialect::symbol_state());
    ASSERT_TRUE(written.ok()) << written.error->toStdString();
    EXPECT_EQ(written.document.sections(), QStringList({"Extra", "BacktestState", "AccountState"}));
    EXPECT_EQ(written.document.get("Extra", "note"), "kept");
}

std::string valid_workspace(const std::string& extra = "") {
    return R"({"schema_version":3,"state_namespace":"runtime_state_v10","file_name":"XAUUSD.parquet")" + extra + "}";
}

TEST(BrokenWorkspace, TheBackupAnswersForABrokenMainFileAndTheFailureIsSaidOnce) {
    struct Case {
        const char* name;
        std::string main;
        const char* line;
    };
    const Case cases[] = {
        {"truncated", R"({"schema_version":3,"state_na)", "reading the workspace file failed: Error: "},
        {"not an object", "[3]", "k.workspace.v3.json is not a JSON object; it is not restored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("k.workspace.v3.json");
        const std::string backup = valid_workspace(R"(,"active_chart_index":1)");
        test::write_file(path, c.main);
        test::write_file(path + ".backup", backup);
        forget_logged_failures();

        testing::internal::CaptureStderr();
        const std::optional<json::Document> read = read_workspace_file(path, "XAUUSD.parquet");
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(read);
        EXPECT_TRUE((*read)["_loaded_from_backup"].GetBool());
        EXPECT_EQ((*read)["active_chart_index"].GetInt(), 1);
        EXPECT_EQ(lines_starting(log, std::string(CORE_LOG_PREFIX) + c.line), 1) << log;
        EXPECT_EQ(core_lines(log), 1) << log;

        // The next save keeps the broken main file aside and leaves the good backup in place.
        testing::internal::CaptureStderr();
        write_workspace_file(path, QByteArray::fromStdString(valid_workspace()));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(test::read_file(path + ".rejected"), c.main);
        EXPECT_EQ(test::read_file(path + ".backup"), backup);
    }
}

TEST(BrokenWorkspace, AMainFileThatDoesNotPassIsSkippedForTheBackupAndSaysWhyOnce) {
    struct Case {
        const char* name;
        std::string main;  // empty: a folder stands where the file should be
        const char* why;
    };
    const Case cases[] = {
        {"cannot be opened", "", "k.workspace.v3.json cannot be opened ("},
        {"older schema", R"({"schema_version":2,"state_namespace":"runtime_state_v10"})",
         "k.workspace.v3.json schema_version is 2, not 3; it is not restored"},
        {"no schema", R"({"state_namespace":"runtime_state_v10"})",
         "k.workspace.v3.json schema_version is missing, not 3; it is not restored"},
        {"other namespace", R"({"schema_version":3,"state_namespace":"runtime_state_v9"})",
         "k.workspace.v3.json state_namespace is \"runtime_state_v9\", not \"runtime_state_v10\"; it is not restored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("k.workspace.v3.json");
        if (c.main.empty())
            QDir().mkpath(path);
        else
            test::write_file(path, c.main);
        test::write_file(path + ".backup", valid_workspace(R"(,"active_chart_index":1)"));
        forget_logged_failures();

        testing::internal::CaptureStderr();
        const std::optional<json::Document> read = read_workspace_file(path, "XAUUSD.parquet");
        const std::optional<json::Document> again = read_workspace_file(path, "XAUUSD.parquet");
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(read && again);
        EXPECT_TRUE((*read)["_loaded_from_backup"].GetBool());
        EXPECT_EQ((*again)["active_chart_index"].GetInt(), 1);
        EXPECT_EQ(lines_starting(log, std::string(CORE_LOG_PREFIX) + "checking the workspace file failed: Error: " + c.why),
                  1)
            << log;
        EXPECT_EQ(core_lines(log), 1) << log;
    }
}

TEST(BrokenWorkspace, AnUnreadableReplayTimeFallsBackToTheSymbolStateOnce) {
    QTemporaryDir dir;
    const QString state = dir.filePath("k.ini");
    test::write_file(state, "[BacktestState]\nlast_current_time = 2024-03-05 10:15:00\n");
    const json::Document workspace = json::parse(R"({"replay":{"current_time":"soon"}})");
    forget_logged_failures();

    testing::internal::CaptureStderr();
    const std::optional<DateTime> first = workspace_anchor(&workspace, false, state);
    const std::optional<DateTime> second = workspace_anchor(&workspace, false, state);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, DateTime::from_fields(2024, 3, 5, 10, 15));
    EXPECT_EQ(second, first);
    EXPECT_EQ(lines_starting(log, std::string(CORE_LOG_PREFIX) + "workspace_anchor (workspace replay time) failed: "), 1)
        << log;
    EXPECT_EQ(core_lines(log), 1) << log;
}

}  // namespace
}  // namespace tessaro
