// The writer of the saves that leave the GUI thread, without the window: one write per file per
// save, a save asked while one writes followed by exactly one more with the latest copies, a save
// written at once waiting for the one under way (within its bound) and having the last word, a
// failure told on the GUI thread; and the workspace's backup taken at most once per autosave
// interval.

#include "app/workspace_store/save_writer.h"
#include "app/workspace_store/workspace_store.h"

#include "common/test_support.h"
#include "persistence/app_config.h"
#include "persistence/file_write.h"
#include "persistence/runtime_state.h"
#include "persistence/symbol_state.h"
#include "persistence/workspace_file.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "write_watch.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::test {
namespace {

constexpr int LONG_BOUND_MS = 20000;
constexpr int SHORT_BOUND_MS = 50;

// Both files of one data file, each save telling its copies apart by the balance it holds; in a
// folder of their own, or in `root`.
class TwoFiles {
public:
    TwoFiles() : TwoFiles(QString()) {}
    explicit TwoFiles(const QString& root)
        : root(root.isEmpty() ? folder.path() : root), workspace(this->root + "/workspaces/k.workspace.v3.json"),
          state(this->root + "/symbols/k.ini") {}

    SessionSave save(double balance, bool with_state = true) const {
        auto account = std::make_shared<AccountCopy>();
        account->account_balance = balance;
        account->save_mark = 1;
        SessionSave out;
        if (with_state) {
            SymbolStateCopy copy;
            copy.path = state;
            copy.last_file = QStringLiteral("k.parquet");
            copy.account = account;
            copy.order = next_write_order();
            out.symbol_state = std::move(copy);
        }
        out.workspace = workspace_copy(account);
        return out;
    }
    WorkspaceCopy workspace_copy(std::shared_ptr<const AccountCopy> account) const {
        WorkspaceCopy copy;
        copy.path = workspace;
        copy.data_file = QStringLiteral("/data/k.parquet");
        copy.charts.SetArray();
        copy.ui.SetObject();
        copy.training_sessions.SetArray();
        copy.account = std::move(account);
        copy.order = next_write_order();
        return copy;
    }
    // A save of both settings.ini (at `settings`) and the per-file state in the given order, each
    // telling its copy apart by `balance`.
    SessionSave both_files(const QString& settings, int balance, bool settings_first) const {
        SessionSave out = save(balance);
        out.settings = SettingsFileCopy{settings, "[A]\nk = " + QByteArray::number(balance) + "\n", next_write_order()};
        out.settings_first = settings_first;
        return out;
    }
    // The balance such a settings.ini holds; -1 without one.
    static int balance_in(const QString& settings) {
        const std::string text = QFileInfo::exists(settings) ? read_file(settings) : std::string();
        return text.empty() ? -1 : std::stoi(text.substr(text.find('=') + 1));
    }
    double workspace_balance() const {
        const std::optional<json::Document> doc = read_workspace_file(workspace, QStringLiteral("k.parquet"));
        return doc ? (*doc)["account"]["account_balance"].GetDouble() : -1.0;
    }
    double state_balance() const { return read_symbol_state_file(state, false, true, 0).account_balance.value_or(-1.0); }
    // No temporary of a write is left beside the workspace file: every write of it is over.
    bool workspace_writes_over() const {
        return QDir(QFileInfo(workspace).absolutePath()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty();
    }

    double backup_balance() const {
        const std::optional<json::Document> doc =
            read_workspace_file(workspace + QLatin1String(WORKSPACE_BACKUP_SUFFIX), QStringLiteral("k.parquet"));
        return doc ? (*doc)["account"]["account_balance"].GetDouble() : -1.0;
    }

    QTemporaryDir folder;
    const QString root;
    const QString workspace;
    const QString state;
};

// What the writer announced, as the window hears it.
struct Told {
    std::optional<double> workspace_balance;  // of the save's workspace copy
    bool with_state = false;
    SessionSaveOutcome outcome;
    QThread* thread = nullptr;
};

bool saved(const std::optional<FileSaveOutcome>& outcome) {
    return outcome && outcome->kind == FileSaveOutcome::Kind::Saved;
}

class SaveWriterTest : public ::testing::Test {
protected:
    // A writer with `bound_ms`, listened to, writing the save of `balance` with its workspace
    // write held.
    SaveWriter& writing_held(double balance, int bound_ms = LONG_BOUND_MS, bool with_state = true) {
        watch.hold(files.workspace);
        SaveWriter& w = listened(bound_ms);
        w.write(files.save(balance, with_state));
        EXPECT_TRUE(process_events_until([&] { return watch.holding(); }, LONG_BOUND_MS));
        return w;
    }
    SaveWriter& listened(int bound_ms = LONG_BOUND_MS) {
        writer = std::make_unique<SaveWriter>(bound_ms);
        QObject::connect(writer.get(), &SaveWriter::written, writer.get(),
                         [this](const SessionSave& save, const SessionSaveOutcome& outcome) {
                             told.push_back({save.workspace ? std::optional(save.workspace->account->account_balance)
                                                            : std::nullopt,
                                             save.symbol_state.has_value(), outcome, QThread::currentThread()});
                         });
        return *writer;
    }
    bool written_all() {
        return process_events_until([&] { return !writer->busy() && !writer->follow_up_waiting(); }, LONG_BOUND_MS);
    }
    // The writes end before what they report to and the watch go.
    void TearDown() override {
        watch.release();
        writer.reset();
    }

    const TwoFiles files;
    WriteWatch watch;
    std::unique_ptr<SaveWriter> writer;
    std::vector<Told> told;
};

TEST_F(SaveWriterTest, ASaveAskedWhileOneWritesIsFollowedByExactlyOneMoreWithTheLatestCopies) {
    SaveWriter& w = writing_held(1.0);
    EXPECT_TRUE(w.busy());
    for (double balance : {2.0, 3.0, 4.0}) w.write(files.save(balance));
    EXPECT_TRUE(w.follow_up_waiting());
    watch.release();
    ASSERT_TRUE(written_all());

    ASSERT_EQ(told.size(), 2u) << "the first save and one that follows it";
    EXPECT_EQ(told[0].workspace_balance, 1.0);
    EXPECT_EQ(told[1].workspace_balance, 4.0);
    for (const Told& t : told) {
        EXPECT_TRUE(saved(t.outcome.symbol_state) && saved(t.outcome.workspace));
        EXPECT_EQ(t.thread, QThread::currentThread()) << "told on the GUI thread";
    }
    EXPECT_EQ(watch.writes(files.workspace), 2) << "one write per file per save";
    EXPECT_EQ(watch.writes(files.state), 2);
    for (const QString& path : {files.workspace, files.state})
        for (QThread* thread : watch.threads(path)) EXPECT_NE(thread, QThread::currentThread());
    EXPECT_EQ(files.workspace_balance(), 4.0);
    EXPECT_EQ(files.state_balance(), 4.0);

    // A later copy of one file leaves the waiting copy of the other as it is.
    told.clear();
    watch.hold(files.workspace);
    w.write(files.save(5.0));
    ASSERT_TRUE(process_events_until([&] { return watch.holding(); }, LONG_BOUND_MS));
    w.write(files.save(6.0));
    w.write(files.save(7.0, false));
    watch.release();
    ASSERT_TRUE(written_all());
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].workspace_balance, 7.0);
    EXPECT_TRUE(told[1].with_state);
    EXPECT_EQ(files.workspace_balance(), 7.0);
    EXPECT_EQ(files.state_balance(), 6.0);
}

// The close, a file switch or an update writes its own save at once: the write under way ends
// first and is told before, the waiting copy of the same file is forgotten (the one written at
// once is newer), and the other file's waiting copy is written afterwards.
TEST_F(SaveWriterTest, ASaveWrittenAtOnceWaitsForTheOneUnderWayAndHasTheLastWord) {
    SaveWriter& w = writing_held(1.0);
    w.write(files.save(2.0));
    std::thread letting_go([&] {
        QThread::msleep(100);
        watch.release();
    });
    EXPECT_TRUE(w.settle(SaveTarget::Workspace));
    letting_go.join();
    ASSERT_EQ(told.size(), 1u) << "the write under way is told before the save at once writes";
    EXPECT_EQ(told[0].workspace_balance, 1.0);
    EXPECT_EQ(files.workspace_balance(), 1.0);
    auto account = std::make_shared<AccountCopy>();
    account->account_balance = 3.0;
    EXPECT_EQ(write_workspace(files.workspace_copy(account)).kind, FileSaveOutcome::Kind::Saved);

    ASSERT_TRUE(written_all());
    ASSERT_EQ(told.size(), 2u);
    EXPECT_FALSE(told[1].workspace_balance) << "the waiting workspace copy was forgotten";
    EXPECT_TRUE(told[1].with_state);
    EXPECT_EQ(files.workspace_balance(), 3.0);
    EXPECT_EQ(files.state_balance(), 2.0);
    EXPECT_EQ(watch.writes(files.workspace), 2);
}

// A write that goes on beyond the bound (a disk that does not answer) is left to end on its own
// and never told; when it ends, its older content does not go over the save written at once.
TEST_F(SaveWriterTest, AWriteThatOutlastsTheBoundIsLeftAndNeverPutsItsOlderFileBack) {
    SaveWriter& w = writing_held(1.0, 50, false);
    EXPECT_FALSE(w.settle(SaveTarget::Workspace));
    EXPECT_FALSE(w.busy());
    auto account = std::make_shared<AccountCopy>();
    account->account_balance = 2.0;
    EXPECT_EQ(write_workspace(files.workspace_copy(account)).kind, FileSaveOutcome::Kind::Saved);
    watch.release();
    ASSERT_TRUE(process_events_until([&] { return files.workspace_writes_over(); }, LONG_BOUND_MS));
    QTest::qWait(50);
    EXPECT_EQ(files.workspace_balance(), 2.0);
    EXPECT_TRUE(told.empty());
}

// The settings a deposit or a withdrawal saves ride with the save: written before its other files,
// a later copy taking the waiting one's place, and a copy made before a settings save written at
// once never put over that one.
TEST_F(SaveWriterTest, AFundingSavesSettingsAreWrittenFirstAndAnOlderCopyNeverReplacesALaterOne) {
    const QString settings = files.folder.filePath("user/settings.ini");
    const auto copy = [&](const char* text) { return SettingsFileCopy{settings, QByteArray(text), next_write_order()}; };
    const auto settings_outcome = [](const Told& t) {
        return t.outcome.settings ? std::optional(t.outcome.settings->kind) : std::nullopt;
    };
    SaveWriter& w = writing_held(1.0);
    SessionSave second = files.save(2.0);
    second.settings = copy("[A]\nk = 2\n");
    second.settings_first = true;
    w.write(std::move(second));
    SessionSave third;
    third.settings = copy("[A]\nk = 3\n");
    w.write(std::move(third));
    watch.release();
    ASSERT_TRUE(written_all());
    EXPECT_EQ(read_file(settings), "[A]\nk = 3\n");
    EXPECT_EQ(watch.writes(settings), 1) << "the waiting copy was replaced by the later one";
    // The workspace's backup is written within the workspace's own write, whose place is its file's.
    std::vector<QString> sequence = watch.sequence();
    std::erase_if(sequence, [&](const QString& path) { return path == files.workspace + WORKSPACE_BACKUP_SUFFIX; });
    ASSERT_EQ(sequence.size(), 5u);
    EXPECT_EQ(sequence[2], settings) << "the follow-up's settings before its per-file state";
    EXPECT_EQ(sequence[3], files.state);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(settings_outcome(told[1]), FileSaveOutcome::Kind::Saved);
    EXPECT_EQ(files.state_balance(), 2.0);

    told.clear();
    watch.hold(files.workspace);
    w.write(files.save(4.0, false));
    ASSERT_TRUE(process_events_until([&] { return watch.holding(); }, LONG_BOUND_MS));
    SessionSave older;
    older.settings = copy("[A]\nk = 5\n");
    w.write(std::move(older));
    // As the settings saved at once are written, on the GUI thread, while that copy waits.
    ASSERT_TRUE(write_settings_file(copy("[A]\nk = 6\n")));
    watch.release();
    ASSERT_TRUE(written_all());
    EXPECT_EQ(read_file(settings), "[A]\nk = 6\n");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(settings_outcome(told[1]), FileSaveOutcome::Kind::Overtaken);
}

// A save that follows a close writes the per-file state before settings.ini, a funding's save
// settings.ini first. One of each order waiting behind a write keeps both orders: the waiting
// one's first file is still written ahead of the newer save, whose own first file overtakes the
// waiting one's second. Saves of one order merge into the newer copies alone.
TEST_F(SaveWriterTest, EachSaveKeepsItsOrderOfTheTwoFilesAlsoWhenItWaitsBehindTheOtherOrder) {
    const QString settings = files.folder.filePath("user/settings.ini");
    const auto save = [&](int balance, bool settings_first) { return files.both_files(settings, balance, settings_first); };
    const auto settings_balance = [&] { return TwoFiles::balance_in(settings); };
    struct Row {
        const char* name;
        std::vector<bool> waiting;  // settings first, for each save asked while the first one writes
        // The writes that follow the first save's: "P2" is the per-file state of the save of
        // balance 2, "S2" its settings.ini.
        std::vector<std::string> written;
    };
    const Row rows[] = {
        {"a close's save", {false}, {"P2", "S2"}},
        {"a funding's save", {true}, {"S2", "P2"}},
        {"a close's save, then a funding's", {false, true}, {"P2", "S3", "P3"}},
        {"a funding's save, then a close's", {true, false}, {"S2", "P3", "S3"}},
        {"a close's, a funding's and a close's", {false, true, false}, {"P2", "S3", "P4", "S4"}},
        {"two closes' saves", {false, false}, {"P3", "S3"}},
        {"two fundings' saves", {true, true}, {"S3", "P3"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each write's content is what its file holds as the next write begins, or at the end.
        std::mutex lock;
        std::vector<std::pair<std::string, std::pair<int, int>>> moments;  // file, (state, settings)
        watch.observe([&](const QString& path) {
            const std::string file = path == settings ? "S" : path == files.state ? "P" : "";
            if (file.empty()) return;
            const std::lock_guard guard(lock);
            moments.push_back({file, {int(files.state_balance()), settings_balance()}});
        });
        SaveWriter& w = writing_held(1.0);
        int balance = 2;
        for (const bool settings_first : row.waiting) w.write(save(balance++, settings_first));
        watch.release();
        ASSERT_TRUE(written_all());
        watch.observe({});
        moments.push_back({"", {int(files.state_balance()), settings_balance()}});
        std::vector<std::string> written;
        // The first save's own write of its per-file state comes first.
        for (size_t i = 1; i + 1 < moments.size(); ++i) {
            const auto& [state_after, settings_after] = moments[i + 1].second;
            written.push_back(moments[i].first + std::to_string(moments[i].first == "P" ? state_after : settings_after));
        }
        EXPECT_EQ(written, row.written);
        writer.reset();
        QFile::remove(settings);
        QFile::remove(files.state);
    }
}

// A per-file state written at once (a file switch, the close) settles the writer first and holds
// every booking the waiting saves hold. A waiting funding's settings.ini, which must reach the disk
// before the per-file state holding the deposit, is written before the state written at once
// (with what the waiting saves wrote ahead of it), never after it: a kill between them would leave
// a deposit no funding cycle or cooldown counts. A close's settings.ini still follows the state.
TEST_F(SaveWriterTest, AStateWrittenAtOnceKeepsTheWaitingSavesOrderOfTheTwoFiles) {
    const QString settings = files.folder.filePath("user/settings.ini");
    const auto save = [&](int balance, bool settings_first) { return files.both_files(settings, balance, settings_first); };
    const auto settings_balance = [&] { return TwoFiles::balance_in(settings); };
    constexpr int AT_ONCE = 9;
    struct Row {
        const char* name;
        std::vector<bool> waiting;  // settings first, for each save asked while the first one writes
        int state_before;           // the per-file state's balance as the state at once is written
        int settings_before;        // settings.ini's then (-1: none yet)
        int settings_after;         // settings.ini's once every write is over
    };
    const Row rows[] = {
        {"a funding's save", {true}, 1, 2, 2},
        {"a close's save", {false}, 1, -1, 2},
        {"two fundings' saves", {true, true}, 1, 3, 3},
        {"a funding's save, then a close's", {true, false}, 1, 2, 3},
        {"a close's save, then a funding's", {false, true}, 2, 3, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SaveWriter& w = writing_held(1.0);
        int balance = 2;
        for (const bool settings_first : row.waiting) w.write(save(balance++, settings_first));
        watch.release();
        ASSERT_TRUE(w.settle(SaveTarget::SymbolState));
        // As the window writes its per-file state at once, on the GUI thread.
        const std::pair<int, int> before{int(files.state_balance()), settings_balance()};
        SymbolStateCopy at_once = *files.save(AT_ONCE).symbol_state;
        ASSERT_EQ(write_symbol_state(at_once).kind, FileSaveOutcome::Kind::Saved);
        ASSERT_TRUE(written_all());
        EXPECT_EQ(before, std::pair(row.state_before, row.settings_before));
        EXPECT_EQ(files.state_balance(), AT_ONCE) << "the state written at once has the last word";
        EXPECT_EQ(settings_balance(), row.settings_after);
        writer.reset();
        told.clear();
        QFile::remove(settings);
        QFile::remove(files.state);
    }
}

TEST_F(SaveWriterTest, AFailedFileIsToldOnTheGuiThreadWithItsCauseAndTheOtherIsStillWritten) {
    watch.fail(files.state);
    listened().write(files.save(1.0));
    ASSERT_TRUE(written_all());
    ASSERT_EQ(told.size(), 1u);
    ASSERT_TRUE(told[0].outcome.symbol_state);
    EXPECT_EQ(told[0].outcome.symbol_state->kind, FileSaveOutcome::Kind::Failed);
    EXPECT_EQ(told[0].outcome.symbol_state->cause,
              QString::fromUtf8("Không ghi được %1: No space left on device").arg(ui_data(files.state)));
    EXPECT_TRUE(saved(told[0].outcome.workspace));
    EXPECT_EQ(told[0].thread, QThread::currentThread());
    EXPECT_FALSE(QFileInfo::exists(files.state));
    EXPECT_EQ(files.workspace_balance(), 1.0);
}

// How many times `line` stands in `log`.
int count_of(const std::string& log, const QString& line) {
    const std::string text = line.toStdString();
    int found = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++found;
    return found;
}

// As the writer ends (the window goes), every copy still waiting is written, the settings alone
// too, unless a later write of its file was already put in place: that copy is dropped, with one
// line in the log.
TEST_F(SaveWriterTest, AsTheWriterEndsEveryWaitingCopyIsWrittenUnlessALaterWriteOfItsFileWasMade) {
    enum class File { settings, symbol_state };
    struct Row {
        const char* name;
        File file;
        bool later_write_made;
    };
    const Row rows[] = {
        {"the settings alone", File::settings, false},
        {"the settings, written later at once", File::settings, true},
        {"the per-file state alone", File::symbol_state, false},
        {"the per-file state, written later at once", File::symbol_state, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TwoFiles two;
        const QString settings = two.folder.filePath("user/settings.ini");
        const auto settings_copy = [&](const char* text) {
            return SettingsFileCopy{settings, QByteArray(text), next_write_order()};
        };
        const auto state_copy = [&](double balance) { return *two.save(balance).symbol_state; };
        watch.hold(two.workspace);
        SaveWriter& w = listened();
        w.write(two.save(1.0));
        ASSERT_TRUE(process_events_until([&] { return watch.holding(); }, LONG_BOUND_MS));
        SessionSave waiting;
        if (row.file == File::settings)
            waiting.settings = settings_copy("[A]\nk = 2\n");
        else
            waiting.symbol_state = state_copy(2.0);
        w.write(std::move(waiting));
        EXPECT_TRUE(w.follow_up_waiting());
        if (row.later_write_made) {
            if (row.file == File::settings)
                ASSERT_TRUE(write_settings_file(settings_copy("[A]\nk = 3\n")));
            else
                ASSERT_EQ(write_symbol_state(state_copy(3.0)).kind, FileSaveOutcome::Kind::Saved);
        }
        watch.release();
        testing::internal::CaptureStderr();
        writer.reset();
        const std::string log = testing::internal::GetCapturedStderr();

        const QString path = row.file == File::settings ? settings : two.state;
        if (row.file == File::settings) {
            EXPECT_EQ(QFileInfo::exists(settings) ? read_file(settings) : std::string(),
                      row.later_write_made ? "[A]\nk = 3\n" : "[A]\nk = 2\n");
        } else {
            EXPECT_EQ(two.state_balance(), row.later_write_made ? 3.0 : 2.0);
        }
        EXPECT_EQ(two.workspace_balance(), 1.0) << "the write under way ended";
        const QString dropped =
            QStringLiteral("[Tessaro core] A waiting copy of %1 is not written as its writer ends: a later write of "
                           "that file was already made\n")
                .arg(path);
        EXPECT_EQ(count_of(log, dropped), row.later_write_made ? 1 : 0) << log;
        EXPECT_EQ(count_of(log, QStringLiteral("not written")), row.later_write_made ? 1 : 0) << log;
    }
}

// A write whose outcome nobody hears logs each file it failed with its cause, settings.ini as the
// others: one let go past the bound by a save written at once, the one under way as the writer
// ends, and a waiting copy the writer's end writes.
TEST_F(SaveWriterTest, AFailedWriteNobodyHearsIsLoggedWithItsCauseTheSettingsAsTheOthers) {
    enum class Unheard { let_go, under_way_at_the_end, waiting_at_the_end };
    struct Row {
        const char* name;
        Unheard unheard;
    };
    const Row rows[] = {
        {"let go past the bound", Unheard::let_go},
        {"under way as the writer ends", Unheard::under_way_at_the_end},
        {"waiting as the writer ends", Unheard::waiting_at_the_end},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TwoFiles two;
        const QString settings = two.folder.filePath("user/settings.ini");
        watch.fail(settings);
        watch.fail(two.state);
        // The failing save: the settings and the per-file state, with the workspace file.
        SessionSave failing = two.save(2.0);
        failing.settings = SettingsFileCopy{settings, QByteArray("[A]\nk = 2\n"), next_write_order()};
        testing::internal::CaptureStderr();
        watch.hold(two.workspace);
        SaveWriter& w = listened(row.unheard == Unheard::let_go ? SHORT_BOUND_MS : LONG_BOUND_MS);
        if (row.unheard == Unheard::waiting_at_the_end) {
            SessionSave first;
            first.workspace = two.workspace_copy(std::make_shared<AccountCopy>());
            w.write(std::move(first));
            ASSERT_TRUE(process_events_until([&] { return watch.holding(); }, LONG_BOUND_MS));
            w.write(std::move(failing));
        } else {
            w.write(std::move(failing));
            ASSERT_TRUE(process_events_until([&] { return watch.holding(); }, LONG_BOUND_MS));
        }
        if (row.unheard == Unheard::let_go) {
            EXPECT_FALSE(w.settle(SaveTarget::Workspace));
            watch.release();
            EXPECT_TRUE(SaveWriter::wait_for_left_writes(LONG_BOUND_MS));
        } else {
            watch.release();
        }
        writer.reset();
        const std::string log = testing::internal::GetCapturedStderr();
        watch.fail(settings, false);
        watch.fail(two.state, false);

        EXPECT_TRUE(told.empty());
        for (const QString& path : {settings, two.state}) {
            const QString line = QStringLiteral("[Tessaro core] A save whose outcome nobody hears failed: %1\n")
                                     .arg(QString::fromUtf8("Không ghi được %1: No space left on device").arg(ui_data(path)));
            EXPECT_EQ(count_of(log, line), 1) << log;
        }
    }
}

// The store of one data file's workspace on a test clock, and the files it writes.
struct OneWorkspace {
    FixedClock clock{DateTime::from_fields(2024, 3, 5, 12)};
    const ScopedClock pinned{clock};
    TradingDesk desk{QStringLiteral("XAUUSD")};
    class OneFile final : public NullWorkspaceHost {
        QString workspace_file() const override { return QStringLiteral("/data/k.parquet"); }
    } host;
    WorkspaceStore store{desk, host};
    const TwoFiles files;
};

// The workspace file becomes its backup at the first save of a run that finds it and then once
// per autosave interval, not at every save.
TEST(WorkspaceBackupTest, TheWorkspaceFileBecomesItsBackupAtMostOncePerAutosaveInterval) {
    OneWorkspace one;
    FixedClock& clock = one.clock;
    TradingDesk& desk = one.desk;
    WorkspaceStore& store = one.store;
    const TwoFiles& files = one.files;
    const QString backup = files.workspace + QLatin1String(WORKSPACE_BACKUP_SUFFIX);
    const auto save = [&](double balance) {
        desk.restore_balance({.account_balance = balance});
        ASSERT_TRUE(store.save(files.workspace, false));
    };
    const auto backup_balance = [&] {
        const std::optional<json::Document> doc = read_workspace_file(backup, QStringLiteral("k.parquet"));
        return doc ? (*doc)["account"]["account_balance"].GetDouble() : -1.0;
    };
    save(1.0);
    EXPECT_FALSE(QFileInfo::exists(backup));
    save(2.0);
    EXPECT_EQ(backup_balance(), 1.0);
    clock.advance_seconds(WORKSPACE_AUTOSAVE_MS / 1000.0 - 1.0);
    save(3.0);
    EXPECT_EQ(backup_balance(), 1.0) << "within the interval";
    clock.advance_seconds(1.0);
    save(4.0);
    EXPECT_EQ(backup_balance(), 3.0);
    EXPECT_EQ(files.workspace_balance(), 4.0);
}

// The backup is decided by the write that makes it, not by the copy it writes: a waiting copy
// that a newer booking replaces, or that a save written at once makes needless, takes no
// interval's backup with it. Bookings come faster than the held writes over two intervals; the
// backup is refreshed once in each, with the file as that interval's first write found it.
TEST(WorkspaceBackupTest, BookingsFasterThanTheWritesRefreshTheBackupOnceInEachInterval) {
    enum class Replaced { ByANewerBooking, ByASaveWrittenAtOnce };
    for (const Replaced replaced : {Replaced::ByANewerBooking, Replaced::ByASaveWrittenAtOnce}) {
        SCOPED_TRACE(replaced == Replaced::ByANewerBooking ? "a newer booking" : "a save written at once");
        OneWorkspace one;
        FixedClock& clock = one.clock;
        TradingDesk& desk = one.desk;
        WorkspaceStore& store = one.store;
        const TwoFiles& files = one.files;
        WriteWatch watch;
        SaveWriter writer(LONG_BOUND_MS);
        const auto booked = [&](double balance) {
            desk.restore_balance({.account_balance = balance});
            SessionSave save;
            save.workspace = store.capture(files.workspace, false, store.copy_account());
            writer.write(std::move(save));
        };
        const auto written_all = [&] {
            return process_events_until([&] { return !writer.busy() && !writer.follow_up_waiting(); }, LONG_BOUND_MS);
        };
        // Every content the backup took, in turn.
        std::vector<double> backups;
        const auto look = [&] {
            if (const double now = files.backup_balance(); now >= 0.0 && (backups.empty() || backups.back() != now))
                backups.push_back(now);
        };

        desk.restore_balance({.account_balance = 0.0});
        ASSERT_TRUE(store.save(files.workspace, false));
        look();
        EXPECT_TRUE(backups.empty()) << "the first save of a file makes no backup";

        // The first interval: a write held while two bookings wait behind it, the second
        // already in the next interval.
        watch.hold(files.workspace);
        booked(1.0);
        ASSERT_TRUE(process_events_until([&] { return watch.holding(); }, LONG_BOUND_MS));
        look();
        booked(2.0);
        clock.advance_seconds(WORKSPACE_AUTOSAVE_MS / 1000.0);
        booked(3.0);
        // The second interval: the waiting copy is replaced before it is written.
        watch.release();
        if (replaced == Replaced::ByANewerBooking) {
            booked(4.0);
            ASSERT_TRUE(written_all());
        } else {
            EXPECT_TRUE(writer.settle(SaveTarget::Workspace));
            desk.restore_balance({.account_balance = 4.0});
            ASSERT_TRUE(store.save(files.workspace, true));
            ASSERT_TRUE(written_all());
        }
        look();
        clock.advance_seconds(1.0);
        booked(5.0);
        ASSERT_TRUE(written_all());
        look();

        EXPECT_EQ(files.workspace_balance(), 5.0);
        EXPECT_EQ(backups, (std::vector<double>{0.0, 1.0}));
    }
}

// ---- a write left writing at the end of the program ----

// Set in a child of this test program: which of its rows it runs, and the folder of its files.
constexpr const char* LEFT_WRITE_CHILD_ENV = "TESSARO_LEFT_WRITE_CHILD";

// What the child leaves for its very end. Constructed before main, after this program's own
// objects and before those of the libraries it links, it is destroyed after theirs: the held write
// is let go while the process's statics are destroyed, and must end on none of them.
struct HeldToTheEnd {
    ~HeldToTheEnd() {
        if (!watch) return;
        watch->release();
        if (!SaveWriter::wait_for_left_writes(LONG_BOUND_MS)) std::_Exit(3);
    }
    WriteWatch* watch = nullptr;  // never destroyed: the write asks it until its very end
};
HeldToTheEnd held_to_the_end;

// The child: a booking's save held on the workspace file past the bound of the close's save of
// that file, written at once; the next booking's save waiting behind it as the writer goes; then
// the end of the program, before or after the held write is let go.
void leave_a_write(const QString& root, bool let_go_before_the_end) {
    const TwoFiles files(root);
    held_to_the_end.watch = new WriteWatch;
    held_to_the_end.watch->hold(files.workspace);
    {
        SaveWriter writer(SHORT_BOUND_MS);
        writer.write(files.save(1.0));
        ASSERT_TRUE(process_events_until([&] { return held_to_the_end.watch->holding(); }, LONG_BOUND_MS));
        writer.write(files.save(2.0));
        EXPECT_FALSE(writer.settle(SaveTarget::Workspace));
        auto account = std::make_shared<AccountCopy>();
        account->account_balance = 3.0;
        EXPECT_EQ(write_workspace(files.workspace_copy(account)).kind, FileSaveOutcome::Kind::Saved);
        EXPECT_TRUE(writer.follow_up_waiting()) << "the per-file state's copy of the next save";
    }
    if (let_go_before_the_end) {
        held_to_the_end.watch->release();
        EXPECT_TRUE(SaveWriter::wait_for_left_writes(LONG_BOUND_MS));
    } else {
        EXPECT_FALSE(SaveWriter::wait_for_left_writes(SHORT_BOUND_MS));
    }
}

// A write left past the bound (a disk that does not answer) is waited for at the end of the
// program, and said to be left when it outlasts that wait too; whenever it ends, even while the
// process's statics go, it ends on nothing destroyed and never puts its older file over the later
// one. The copy that waited behind it is written as the writer ends. Each row runs in a child of
// this test program, whose end is the one looked at.
TEST(SaveWriterEnd, AWriteLeftPastTheBoundEndsOnNothingDestroyedAndNothingWaitingVanishes) {
    if (const QString child = qEnvironmentVariable(LEFT_WRITE_CHILD_ENV); !child.isEmpty()) {
        leave_a_write(child.section(QLatin1Char('|'), 1), child.section(QLatin1Char('|'), 0, 0) == QLatin1String("let go"));
        return;
    }
    struct Row {
        const char* name;
        bool left_at_the_end;
    };
    for (const Row& row : {Row{"let go", false}, Row{"left", true}}) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(LEFT_WRITE_CHILD_ENV), QString::fromLatin1(row.name) + "|" + folder.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SaveWriterEnd.AWriteLeftPastTheBoundEndsOnNothingDestroyedAndNothingWaitingVanishes")});
        ASSERT_TRUE(child.waitForFinished(120'000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QString err = QString::fromUtf8(child.readAllStandardError());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << err.toStdString();

        const TwoFiles files(folder.path());
        EXPECT_EQ(files.workspace_balance(), 3.0) << "the later write stays";
        EXPECT_TRUE(files.workspace_writes_over());
        EXPECT_EQ(files.state_balance(), 2.0) << "the waiting copy of the per-file state";
        EXPECT_FALSE(err.contains(QStringLiteral("not written"))) << err.toStdString();
        const QString left = QStringLiteral("[Tessaro core] A save of %1 was still writing %2 ms after the end of the "
                                            "program began to wait for it; it is left to end with the process")
                                 .arg(files.state + ", " + files.workspace)
                                 .arg(SHORT_BOUND_MS);
        EXPECT_EQ(err.contains(left), row.left_at_the_end) << err.toStdString();
    }
}

}  // namespace
}  // namespace tessaro::test
