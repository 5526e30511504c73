// The writer of the saves that leave the GUI thread, without the window: one write per file per
// save, a save asked while one writes followed by exactly one more with the latest copies, a save
// written at once waiting for the one under way (within its bound) and having the last word, a
// failure told on the GUI thread; and the workspace's backup taken at most once per autosave
// interval.

#include "app/workspace_store/save_writer.h"
#include "app/workspace_store/workspace_store.h"

#include "common/test_support.h"
#include "persistence/file_write.h"
#include "persistence/runtime_state.h"
#include "persistence/symbol_state.h"
#include "persistence/workspace_file.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "write_watch.h"

#include <QDir>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace tessaro::test {
namespace {

constexpr int LONG_BOUND_MS = 20000;

// Both files of one data file, each save telling its copies apart by the balance it holds.
class TwoFiles {
public:
    TwoFiles() : workspace(folder.filePath("workspaces/k.workspace.v3.json")), state(folder.filePath("symbols/k.ini")) {}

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
    double workspace_balance() const {
        const std::optional<json::Document> doc = read_workspace_file(workspace, QStringLiteral("k.parquet"));
        return doc ? (*doc)["account"]["account_balance"].GetDouble() : -1.0;
    }
    double state_balance() const { return read_symbol_state_file(state, false, true, 0).account_balance.value_or(-1.0); }
    // No temporary of a write is left beside the workspace file: every write of it is over.
    bool workspace_writes_over() const {
        return QDir(QFileInfo(workspace).absolutePath()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty();
    }

    QTemporaryDir folder;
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

// The workspace file becomes its backup at the first save of a run that finds it and then once
// per autosave interval, not at every save.
TEST(WorkspaceBackupTest, TheWorkspaceFileBecomesItsBackupAtMostOncePerAutosaveInterval) {
    FixedClock clock(DateTime::from_fields(2024, 3, 5, 12));
    const ScopedClock pinned(clock);
    TradingDesk desk{QStringLiteral("XAUUSD")};
    class OneFile final : public NullWorkspaceHost {
        QString workspace_file() const override { return QStringLiteral("/data/k.parquet"); }
    } host;
    WorkspaceStore store(desk, host);
    const TwoFiles files;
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

}  // namespace
}  // namespace tessaro::test
