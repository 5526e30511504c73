// The workspace file: its text form, the writer's backup and atomic replace, the reader's rules
// (and its fuzz target's property), the saved-time conversion and the replay anchor.

#include "persistence/file_write.h"
#include "persistence/runtime_state.h"
#include "persistence/workspace_file.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"

#include "common/test_support.h"
#include "workspace_round_trip.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <thread>

namespace tessaro {
namespace {

std::string text_of(const json::Value& v) { return json::write(v, {.allow_nan_inf = true}); }

json::Document parsed(const std::string& text) { return json::parse(text, {.allow_nan_inf = true}); }

std::string valid_workspace(const std::string& extra = "") {
    return R"({"schema_version":3,"state_namespace":"runtime_state_v10","file_name":"XAUUSD.parquet")" + extra + "}";
}

QStringList folder_entries(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

TEST(WorkspaceText, CompactOrderedUnescapedWithNonFiniteTokens) {
    json::Document doc = parsed(R"({"z":1,"a":"Lệnh vàng","n":NaN,"i":Infinity,"m":-Infinity,"f":0.1,"k":[1,2]})");
    EXPECT_EQ(workspace_text(doc).toStdString(),
              R"({"z":1,"a":"Lệnh vàng","n":NaN,"i":Infinity,"m":-Infinity,"f":0.1,"k":[1,2]})");
    const json::Document back = parsed(workspace_text(doc).toStdString());
    EXPECT_TRUE(std::isnan(back["n"].GetDouble()));
}

TEST(WorkspaceWriter, BackupIsThePreviousFileWithItsTimesAndOneFsyncAndRenamePerSave) {
    QTemporaryDir dir;
    const QString path = dir.filePath("workspaces/k.workspace.v3.json");
    const FileWriteCounters before = file_write_counters();
    write_workspace_file(path, "first");
    EXPECT_FALSE(QFileInfo::exists(path + ".backup"));
    const FileWriteCounters after_one = file_write_counters();
    EXPECT_EQ(after_one.fsyncs - before.fsyncs, 1);
    EXPECT_EQ(after_one.renames - before.renames, 1);

    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadWrite));
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1700000000);
    first.setFileTime(stamp, QFileDevice::FileModificationTime);
    first.close();
    write_workspace_file(path, "second");
    EXPECT_EQ(test::read_file(path), "second");
    EXPECT_EQ(test::read_file(path + ".backup"), "first");
    EXPECT_EQ(QFileInfo(path + ".backup").lastModified(), stamp);
    // Nothing else is left beside the two files.
    EXPECT_EQ(folder_entries(dir.filePath("workspaces")),
              QStringList({"k.workspace.v3.json", "k.workspace.v3.json.backup"}));
}

TEST(WorkspaceWriter, APlantedTemporaryNameNeitherBlocksNorRedirectsTheSave) {
    QTemporaryDir dir;
    const QString path = dir.filePath("k.workspace.v3.json");
    QDir().mkpath(dir.filePath("target"));
    QFile::link(dir.filePath("target/x"), path + ".tmp");
    write_workspace_file(path, "new");
    EXPECT_EQ(test::read_file(path), "new");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("target/x")));
}

// A main file the reader passed over, whether it could not be read or a newer program left it, is
// kept aside once instead of becoming the backup, and the next save is an ordinary one again.
TEST(WorkspaceWriter, AMainFileThatWasNotTakenIsKeptAsideInsteadOfReplacingTheBackup) {
    struct Case {
        const char* name;
        std::string main;
    };
    const Case cases[] = {
        {"unreadable", R"({"schema_version":3,"state_nam)"},
        {"of a newer program", R"({"schema_version":4,"state_namespace":"runtime_state_v10","file_name":"XAUUSD.parquet"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("k.workspace.v3.json");
        test::write_file(path, c.main);
        test::write_file(path + ".backup", valid_workspace());
        const std::optional<json::Document> read = read_workspace_file(path, "XAUUSD.parquet");
        ASSERT_TRUE(read);
        EXPECT_TRUE((*read)["_loaded_from_backup"].GetBool());

        testing::internal::CaptureStderr();
        write_workspace_file(path, "new");
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(test::read_file(path + ".backup"), valid_workspace());
        EXPECT_EQ(test::read_file(path + ".rejected"), c.main);
        EXPECT_NE(log.find("[Tessaro core] k.workspace.v3.json could not be read ("), std::string::npos);
        EXPECT_NE(log.find("it is kept as k.workspace.v3.json.rejected and a new one is written"), std::string::npos);
        // The next save is an ordinary one again, and the copy stays.
        write_workspace_file(path, "newer");
        EXPECT_EQ(test::read_file(path + ".backup"), "new");
        EXPECT_EQ(test::read_file(path + ".rejected"), c.main);
    }
}

// A process may write no file beyond a set size: every write past it fails as one on a full disk
// does, whatever room the disk has. The limit holds for the life of this object.
class NoRoomToWrite {
public:
    explicit NoRoomToWrite(rlim_t bytes) {
        _previous_signal = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
        getrlimit(RLIMIT_FSIZE, &_previous);
        rlimit limit = _previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~NoRoomToWrite() {
        setrlimit(RLIMIT_FSIZE, &_previous);
        std::signal(SIGXFSZ, _previous_signal);
    }
    NoRoomToWrite(const NoRoomToWrite&) = delete;
    NoRoomToWrite& operator=(const NoRoomToWrite&) = delete;

private:
    rlimit _previous{};
    void (*_previous_signal)(int) = nullptr;
};

// A save with no room for the files leaves the backup as it was, its times too: its replacement
// is written whole beside it before it goes. The save itself fails and leaves the file it would
// have replaced; nothing half written stays in the folder.
TEST(WorkspaceWriter, ASaveWithNoRoomLeavesTheBackupAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("workspaces/k.workspace.v3.json");
    const std::string older = valid_workspace(R"(,"charts":")" + std::string(4000, 'o') + "\"");
    const std::string last = valid_workspace(R"(,"charts":")" + std::string(4000, 'l') + "\"");
    write_workspace_file(path, QByteArray::fromStdString(older));
    write_workspace_file(path, QByteArray::fromStdString(last));
    ASSERT_EQ(test::read_file(path + ".backup"), older);
    const QDateTime backup_time = QFileInfo(path + ".backup").lastModified();
    {
        const NoRoomToWrite no_room(1024);
        EXPECT_THROW(write_workspace_file(path, QByteArray::fromStdString(valid_workspace(std::string(4000, ' ')))), Error);
    }
    EXPECT_EQ(test::read_file(path + ".backup"), older);
    EXPECT_EQ(QFileInfo(path + ".backup").lastModified(), backup_time);
    EXPECT_EQ(test::read_file(path), last);
    EXPECT_EQ(folder_entries(dir.filePath("workspaces")),
              QStringList({"k.workspace.v3.json", "k.workspace.v3.json.backup"}));
}

// A stored file the reader does not take is noted for the next save to keep aside, with why,
// whether it could not be read or was read and failed a check (one a newer program left): only a
// file that is not there is nothing to keep. A byte-order mark an editor put in front is read past.
TEST(WorkspaceReader, AcceptsAndRejectsStoredFiles) {
    struct Case {
        const char* name;
        std::string main;  // "" = no main file
        bool accepted;
        const char* noted = "";  // the start of the reason noted for the next save ("" = none)
    };
    const std::string mark = "\xEF\xBB\xBF";
    const std::string spread = "{\r\n  \"schema_version\": 3,\r\n  \"state_namespace\": \"runtime_state_v10\",\r\n"
                               "  \"file_name\": \"XAUUSD.parquet\"\r\n}\r\n";
    const Case cases[] = {
        {"valid", valid_workspace(), true},
        {"schema as text", R"({"schema_version":"3","state_namespace":"runtime_state_v10"})", true},
        {"schema true", R"({"schema_version":true,"state_namespace":"runtime_state_v10"})", false,
         "schema_version is true, not 3"},
        {"schema 2", R"({"schema_version":2,"state_namespace":"runtime_state_v10"})", false,
         "schema_version is 2, not 3"},
        {"schema of a newer program", R"({"schema_version":4,"state_namespace":"runtime_state_v10"})", false,
         "schema_version is 4, not 3"},
        {"schema missing", R"({"state_namespace":"runtime_state_v10"})", false, "schema_version is missing, not 3"},
        {"schema beyond any whole number", R"({"schema_version":1e300,"state_namespace":"runtime_state_v10"})", false,
         "schema_version is 1e+300, not 3"},
        {"schema not a number", R"({"schema_version":"three","state_namespace":"runtime_state_v10"})", false,
         "schema_version is not a whole number"},
        {"namespace missing", R"({"schema_version":3})", false, "state_namespace is \"\", not \"runtime_state_v10\""},
        {"other namespace", R"({"schema_version":3,"state_namespace":"runtime_state_v9"})", false,
         "state_namespace is \"runtime_state_v9\", not \"runtime_state_v10\""},
        {"name with folders",
         R"({"schema_version":3,"state_namespace":"runtime_state_v10","file_name":"C:\\data\\XAUUSD.parquet"})", true},
        {"name with posix folders",
         R"({"schema_version":3,"state_namespace":"runtime_state_v10","file_name":"/data/XAUUSD.parquet"})", true},
        {"name in other case", R"({"schema_version":3,"state_namespace":"runtime_state_v10","file_name":"xauusd.parquet"})",
         false, "file_name is \"xauusd.parquet\", not \"XAUUSD.parquet\""},
        {"another file's name", R"({"schema_version":3,"state_namespace":"runtime_state_v10","file_name":"EURUSD.parquet"})",
         false, "file_name is \"EURUSD.parquet\", not \"XAUUSD.parquet\""},
        {"empty name", R"({"schema_version":3,"state_namespace":"runtime_state_v10","file_name":""})", true},
        {"truncated", R"({"schema_version":3,"state_na)", false, "JSON không hợp lệ"},
        {"not an object", "[3]", false, "not a JSON object"},
        {"a byte-order mark", mark + valid_workspace(), true},
        {"a byte-order mark and CRLF", mark + spread, true},
        {"CRLF", spread, true},
        {"two byte-order marks", mark + mark + valid_workspace(), false, "JSON không hợp lệ"},
        {"a mark before text that is not UTF-8", mark + valid_workspace(R"(,"note":")" + std::string("\xC3(") + "\""),
         false, "JSON không hợp lệ"},
        {"neither file", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("k.workspace.v3.json");
        if (!c.main.empty()) test::write_file(path, c.main);
        const std::optional<json::Document> read = read_workspace_file(path, "XAUUSD.parquet");
        EXPECT_EQ(read.has_value(), c.accepted);
        if (read) {
            EXPECT_FALSE((*read)["_loaded_from_backup"].GetBool());
        }
        const std::optional<QString> noted = take_rejected_state_file(path);
        if (*c.noted)
            EXPECT_TRUE(noted && noted->startsWith(QString::fromUtf8(c.noted))) << noted.value_or("(none)").toStdString();
        else
            EXPECT_FALSE(noted) << noted->toStdString();
    }
}

TEST(WorkspaceReader, FallsBackToTheBackupAndCleansChartEntries) {
    QTemporaryDir dir;
    const QString path = dir.filePath("k.workspace.v3.json");
    test::write_file(path, R"({"schema_version":2,"state_namespace":"runtime_state_v10"})");
    test::write_file(path + ".backup", valid_workspace(R"(,"charts":[{"timeframe":"H1","y_range":[1,2]},7])"));
    std::optional<json::Document> read = read_workspace_file(path, "XAUUSD.parquet");
    ASSERT_TRUE(read);
    EXPECT_EQ(text_of((*read)["charts"]), R"([{"timeframe":"H1"},7])");
    EXPECT_TRUE((*read)["_loaded_from_backup"].GetBool());

    test::write_file(path, valid_workspace(R"(,"charts":5)"));
    read = read_workspace_file(path, "XAUUSD.parquet");
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)["charts"].GetInt(), 5);
    EXPECT_FALSE((*read)["_loaded_from_backup"].GetBool());
}

// A key given twice in one object of a stored workspace (a hand edit, a merge tool) is read once,
// its last value counting, and the next save writes it once: the file reads back as it was
// saved, however often it is saved. The stored file's repeat is logged once.
TEST(WorkspaceReader, ARepeatedKeyIsReadOnceAsItsLastValueAndSavedOnce) {
    struct Case {
        const char* name;
        std::string stored;
        const char* key;   // the repeated key
        const char* read;  // the object that holds it, as read
        std::function<const json::Value&(const json::Value&)> object;
    };
    const Case cases[] = {
        {"a chart's y range (the fuzzer's smallest finding)",
         R"({"schema_version":3,"state_namespace":"runtime_state_v10","file_name":"data.csv","replay":{"current_time":)"
         R"("2024-03-01 09:30:00","speed":2},"charts":[{"timeframe":"M5","y_range":[1.1,1.2],"y_range":[1.3,1.4]}]})",
         "y_range", R"({"timeframe":"M5"})", [](const json::Value& ws) -> const json::Value& { return ws["charts"][0]; }},
        {"the replay's speed", valid_workspace(R"(,"replay":{"current_time":"2024-03-01T09:30:00","speed":2,"speed":4})"),
         "speed", R"({"current_time":"2024-03-01T09:30:00","speed":4})",
         [](const json::Value& ws) -> const json::Value& { return ws["replay"]; }},
        {"a chart's timeframe", valid_workspace(R"(,"charts":[{"timeframe":"M5","num_candles":200,"timeframe":"H1"}])"),
         "timeframe", R"({"timeframe":"H1","num_candles":200})",
         [](const json::Value& ws) -> const json::Value& { return ws["charts"][0]; }},
        {"a closed trade's profit",
         valid_workspace(R"(,"account":{"trade_history":[{"type":"buy","profit":1.5,"lot_size":0.01,"profit":2.5}]})"),
         "profit", R"({"type":"buy","profit":2.5,"lot_size":0.01})",
         [](const json::Value& ws) -> const json::Value& { return ws["account"]["trade_history"][0]; }},
        {"an indicator's period",
         valid_workspace(R"(,"charts":[{"timeframe":"M5","indicators":[{"name":"EMA","params":{"period":21,"period":50}}]}])"),
         "period", R"({"period":50})",
         [](const json::Value& ws) -> const json::Value& { return ws["charts"][0]["indicators"][0]["params"]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget_logged_failures();
        QTemporaryDir dir;
        const QString path = dir.filePath("k.workspace.v3.json");
        test::write_file(path, c.stored);
        testing::internal::CaptureStderr();
        const std::optional<json::Document> read = read_workspace_file(path, QString());
        (void)read_workspace_file(path, QString());
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(read);
        EXPECT_EQ(text_of(c.object(*read)), c.read);
        const std::string logged = std::string("k.workspace.v3.json holds the key \"") + c.key +
                                   "\" more than once in one object; the last one is read and the next save writes it once";
        EXPECT_NE(log.find(logged), std::string::npos) << log;
        EXPECT_EQ(log.find(logged), log.rfind(logged)) << "logged more than once: " << log;

        // Saved and read again, twice: the same workspace each time, nothing logged.
        std::string saved = text_of(*read);
        for (int save = 1; save <= 2; ++save) {
            SCOPED_TRACE(save);
            write_workspace_file(path, workspace_text(*read));
            testing::internal::CaptureStderr();
            const std::optional<json::Document> again = read_workspace_file(path, QString());
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            ASSERT_TRUE(again);
            EXPECT_EQ(text_of(*again), saved);
            EXPECT_EQ(test::read_file(path).find(std::string("\"") + c.key + "\":"),
                      test::read_file(path).rfind(std::string("\"") + c.key + "\":"));
        }
    }
}

// The workspace fuzz target's property (a stored file is not taken, or saved as it reads) holds
// for its seeds and for what it found.
TEST(WorkspaceFuzzFindings, AStoredFileIsNotTakenOrReadsBackAsItIsSaved) {
    const QTemporaryDir dir;
    const std::string findings[] = {
        // A chart's y range given twice: the first was removed, the second read and saved.
        R"({"schema_version":3,"state_namespace":"runtime_state_v10","file_name":"data.csv","replay":{"current_time":)"
        R"("2024-03-01 09:30:00","speed":2},"charts":[{"timeframe":"M5","y_range":[1.1,1.2],"y_range":[1.3,1.4]}]})",
        // The reader's own mark given twice: the first was replaced, the second read and saved.
        valid_workspace(R"(,"_loaded_from_backup":true,"charts":[7],"_loaded_from_backup":1)"),
    };
    for (const std::string& finding : findings) EXPECT_EQ(workspace_round_trip_fault(finding, dir.path()), "") << finding;
    const QString seeds = QStringLiteral(TESSARO_SOURCE_DIR "/tests/fuzz/corpus/workspace");
    const QStringList files = QDir(seeds).entryList(QDir::Files);
    EXPECT_FALSE(files.isEmpty());
    for (const QString& name : files)
        EXPECT_EQ(workspace_round_trip_fault(test::read_file(seeds + QLatin1Char('/') + name), dir.path()), "")
            << name.toStdString();
}

TEST(WorkspaceTimes, ConvertsTheTenTimeKeysAtAnyDepth) {
    struct Case {
        const char* name;
        double offset;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"offset 5", 5, R"({"open_time":"2024-03-05T10:15:00","real_close_time":"2024-03-05T10:20:00"})",
         R"({"open_time":"2024-03-05T15:15:00","real_close_time":"2024-03-05T10:20:00"})"},
        {"offset -5", -5, R"({"open_time":"2024-03-05T10:15:00"})", R"({"open_time":"2024-03-05T05:15:00"})"},
        {"half an hour", 0.5, R"({"time":"2024-03-05T10:15:00","real_time":"2024-03-05T10:15:00"})",
         R"({"time":"2024-03-05T10:45:00","real_time":"2024-03-05T10:15:00"})"},
        {"zoned text to UTC", 0, R"({"close_time":"2024-03-05T10:15:00+02:00"})", R"({"close_time":"2024-03-05T08:15:00"})"},
        {"nested and in lists", 5, R"([{"a":{"b":[{"start":"2024-03-05T09:00:00"}]}}])",
         R"([{"a":{"b":[{"start":"2024-03-05T14:00:00"}]}}])"},
        {"unreadable text kept", 5, R"({"open_time":"soon","close_time":"2024-03-05T10:00:00"})",
         R"({"open_time":"soon","close_time":"2024-03-05T15:00:00"})"},
        {"blank shifted kept", 5, R"({"open_time":" "})", R"({"open_time":" "})"},
        {"blank unshifted null", 0, R"({"open_time":" ","real_time":""})", R"({"open_time":null,"real_time":null})"},
        {"blank wall clock null", 5, R"({"real_time":""})", R"({"real_time":null})"},
        {"other kinds and keys", 5, R"({"time":17,"note":"2024-03-05T10:00:00","Open_Time":"2024-03-05T10:00:00"})",
         R"({"time":17,"note":"2024-03-05T10:00:00","Open_Time":"2024-03-05T10:00:00"})"},
    };
    for (const Case& c : cases) {
        const json::Document in = parsed(c.in);
        const std::string before = text_of(in);
        json::Document out;
        const json::Value converted = workspace_parse_times(in, c.offset, out.GetAllocator());
        EXPECT_EQ(text_of(converted), c.out) << c.name;
        EXPECT_EQ(text_of(in), before) << c.name;
    }
}

TEST(WorkspaceAnchor, WorkspaceTimeMovedByTheDisplayChangeElseSymbolStateUnmoved) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("k.ini");
    test::write_file(ini, "[BacktestState]\nlast_current_time = 2024-01-02T03:04:05\n\n");
    const auto anchor = [&](const std::string& workspace, bool now_on, std::optional<QString> state = std::nullopt) {
        const json::Document doc = parsed(workspace.empty() ? "{}" : workspace);
        return workspace_anchor(workspace.empty() ? nullptr : &doc, now_on, state);
    };
    const DateTime ten = DateTime::from_fields(2024, 3, 5, 10);
    const std::string off = R"({"replay":{"current_time":"2024-03-05T10:00:00"},"display_vietnam_time_at_save":false})";
    const std::string on = R"({"replay":{"current_time":"2024-03-05T10:00:00"},"display_vietnam_time_at_save":true})";
    const std::string unflagged = R"({"replay":{"current_time":"2024-03-05T10:00:00"}})";
    EXPECT_EQ(anchor(off, true), DateTime::from_fields(2024, 3, 5, 15));
    EXPECT_EQ(anchor(on, false), DateTime::from_fields(2024, 3, 5, 5));
    EXPECT_EQ(anchor(on, true), ten);
    EXPECT_EQ(anchor(off, false), ten);
    EXPECT_EQ(anchor(unflagged, false), DateTime::from_fields(2024, 3, 5, 5));
    const DateTime saved = DateTime::from_fields(2024, 1, 2, 3, 4, 5);
    EXPECT_EQ(anchor(R"({"replay":{}})", false, ini), saved);
    EXPECT_EQ(anchor(R"({"replay":{"current_time":"later"}})", true, ini), saved);
    EXPECT_EQ(anchor("", true, ini), saved);
    EXPECT_EQ(anchor("", true), std::nullopt);
    test::write_file(ini, "[AccountState]\naccount_balance = 1.0\n\n");
    EXPECT_EQ(anchor("", true, ini), std::nullopt);
    test::write_file(ini, "[BacktestState]\nlast_current_time = \n\n");
    EXPECT_EQ(anchor("", true, ini), std::nullopt);
}

}  // namespace
}  // namespace tessaro
