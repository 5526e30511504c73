// The update flow as the main window runs it: which check runs, what each outcome shows, the
// version centre, the download dialog with a scripted worker and the hand-over to the installer.

#include "update_fixtures.h"
#include "common/qt_printers.h"

#include "updates/app_release_checker.h"
#include "updates/app_update_flow.h"
#include "updates/download_dialog.h"
#include "updates/installer_download_worker.h"
#include "updates/installer_store.h"
#include "updates/version_center.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <atomic>

namespace tessaro {
namespace {

// Writes down each prompt as one short string and gives the preset answer at once, so no dialog
// waits for a person. The defaults dismiss, decline or put off the offer.
class FakePrompts : public UpdatePrompts {
public:
    QStringList shown;
    LatestChoice latest = LatestChoice::Dismissed;
    UpdateChoice update = UpdateChoice::Later;
    bool older_answer = false;
    ReadyChoice ready = ReadyChoice::Dismissed;
    void check_failed(QWidget*) override { shown << "failed"; }
    LatestChoice latest_version(QWidget*) override {
        shown << "latest";
        return latest;
    }
    UpdateChoice update_available(QWidget*, const AppRelease& release) override {
        shown << "update:" + release.version;
        return update;
    }
    void information(QWidget*, const QString& title, const QString& text) override { shown << title + "|" + text; }
    void warning(QWidget*, const QString& title, const QString& text) override { shown << title + "|" + text; }
    bool install_older(QWidget*, const QString& version) override {
        shown << "older:" + version;
        return older_answer;
    }
    ReadyChoice installer_ready(QWidget*, const QString& path, const QString& version) override {
        shown << "ready:" + QFileInfo(path).fileName() + ":" + version;
        return ready;
    }
};

// Lists the recorded calls in the order they come, so one list comparison checks both which saves
// ran and their order.
class FakeHost : public NullUpdateHost {
public:
    QStringList calls;
    bool workspace_throws = false;
    bool close_settles = true;  // the window's answer after saves it could not make
    void flush_pending_candles_if_needed() override { calls << "flush"; }
    // The flags are written as digits: clean and force both true give workspace:11. The entry is
    // made before the throw, so a failed save still shows in the list.
    void save_workspace_v2(bool clean, bool force) override {
        calls << QString("workspace:%1%2").arg(clean).arg(force);
        if (workspace_throws) throw std::runtime_error("disk");
    }
    void save_symbol_state_for_current_file(bool t) override { calls << QString("symbol:%1").arg(t); }
    void save_config() override { calls << "config"; }
    bool settle_unsaved_close() override { return close_settles; }
    void skip_persistence_on_close() override { calls << "skip"; }
    void schedule_close_and_quit(int c, int q) override { calls << QString("close:%1,quit:%2").arg(c).arg(q); }
    void open_folder(const QString& folder) override { calls << "open:" + folder; }
};

// Contacts no server: a started check stays open until the test emits result() itself, through
// finish().
class FakeChecker : public AppReleaseChecker {
public:
    using AppReleaseChecker::AppReleaseChecker;
    void start() override {}
};

// Emits what it is told from its own thread; holds until released when asked to.
class ScriptedWorker : public AppInstallerDownloadWorker {
public:
    ScriptedWorker(const AppRelease& r, QObject* parent, std::function<void(ScriptedWorker&)> script)
        : AppInstallerDownloadWorker(r, parent), script(std::move(script)) {}
    std::function<void(ScriptedWorker&)> script;
    // Set by the test thread and polled by the worker in hold(), hence atomic.
    std::atomic<bool> release_now{false};
    void emit_progress(int p, const QString& t) { emit progress(p, t); }
    void emit_failed(const QString& t) { emit failed(t); }
    void emit_completed(const QString& p, const QString& v) { emit completed(p, v); }
    // Returns on release_now or on an interruption, polling every 2 ms. The caller is not told
    // which of them ended the wait, so each script decides what follows.
    void hold() {
        while (!release_now && !isInterruptionRequested()) msleep(2);
    }

protected:
    void run() override { script(*this); }
};

// Replaces the steps that would open a modal dialog, reach the network or start a process with
// ones that record and return. The rest is the code of AppUpdateFlow.
class TestFlow : public AppUpdateFlow {
public:
    // Takes ownership of both pointers. The fixture's own copies stay usable for as long as the
    // flow holds the objects.
    TestFlow(QWidget* window, FakeHost* host, FakePrompts* prompts)
        : AppUpdateFlow(window, std::unique_ptr<UpdateHost>(host), std::unique_ptr<UpdatePrompts>(prompts)) {
        runs_installers = false;
    }
    std::vector<FakeChecker*> checkers;
    QStringList centre;  // the versions each opening of the version centre listed
    std::function<void(VersionCenterDialog&)> in_centre;
    std::function<void(ScriptedWorker&)> worker_script;
    std::vector<QPointer<InstallerDownloadDialog>> dialogs;
    QStringList begun;
    bool fake_begin = false;
    std::optional<UpdateHelperStart> helper;
    bool helper_throws = false;
    QStringList direct_starts;

    AppReleaseChecker* make_checker() override {
        checkers.push_back(new FakeChecker(this, UpdateEndpoints{}));
        return checkers.back();
    }
    AppInstallerDownloadWorker* make_download_worker(const AppRelease& r, QObject* parent) override {
        return new ScriptedWorker(r, parent, worker_script);
    }
    // Reads the first column in row order and joins it with commas, so an opening with 3.5 and
    // 3.02 is noted as 3.5,3.02. The dialog itself is not run.
    void run_version_center(VersionCenterDialog& dialog) override {
        QStringList versions;
        for (int row = 0; row < dialog.table->rowCount(); ++row) versions << dialog.table->item(row, 0)->text();
        centre << versions.join(",");
        if (in_centre) in_centre(dialog);
    }
    // Shows the dialog and returns at once, so the test can press keys and buttons while the
    // worker runs. A QPointer turns null when its dialog is deleted.
    void run_download_dialog(InstallerDownloadDialog& dialog) override {
        dialogs.push_back(&dialog);
        dialog.show();
    }
    // Notes the request, then goes on to the real hand-over unless fake_begin is set, as in the
    // download test, whose path names no real installer.
    void _begin_install_update(const QString& path, const QString& version) override {
        begun << path + "|" + version;
        if (!fake_begin) AppUpdateFlow::_begin_install_update(path, version);
    }
    std::optional<UpdateHelperStart> launch_helper(const QString&, qint64, const QString&) override {
        if (helper_throws) throw std::runtime_error("no temp");
        return helper;
    }
    void start_installer_directly(const QString& installer) override { direct_starts << installer; }
};

AppRelease release(const QString& version, const QString& notes = {}) {
    AppRelease r;
    r.version = version;
    r.key = _app_version_key(version);
    r.notes = notes;
    r.published_at = "2024-05-06T07:08:09Z";
    return r;
}

// The history starts with a copy of the release itself, whose own history is emptied so it does
// not nest, followed by rest in the given order: 3.5 with 3.02 lists 3.5, then 3.02.
AppRelease with_history(AppRelease top, std::vector<AppRelease> rest = {}) {
    top.history = {top};
    top.history.front().history.clear();
    for (auto& r : rest) top.history.push_back(r);
    return top;
}

// host and prompts must be declared before flow, because its initialiser uses them. The flow owns
// both, so the fixture does not delete them.
class UpdateFlow : public ::testing::Test {
protected:
    test::ScopedUserFolders folders;
    QWidget window;
    FakeHost* host = new FakeHost;
    FakePrompts* prompts = new FakePrompts;
    TestFlow* flow = new TestFlow(&window, host, prompts);

    // A new object on each call, yet QSettings objects on the same organisation and application
    // share their values within a process, so a read sees an earlier write.
    QSettings store() const { return QSettings("TessaroPro", "AppUpdates"); }
    void finish(const std::optional<AppRelease>& r, const QString& error = {}) {
        // back() on an empty vector is undefined, so finish() stops here when no check was
        // started.
        ASSERT_FALSE(flow->checkers.empty());
        emit flow->checkers.back()->result(r, error);
    }
};

// Follows two rules side by side: a running check refuses another, and after one accepted
// automatic check later automatic ones are refused while manual ones still run.
TEST_F(UpdateFlow, OneCheckAtATimeAndOneAutomaticCheckPerRun) {
    flow->check_app_updates(true, true);  // manual, running
    flow->check_app_updates(false, false);
    EXPECT_EQ(flow->checkers.size(), 1u);
    EXPECT_FALSE(flow->_auto_update_checked_this_session);  // refused: the run is not marked
    EXPECT_TRUE(flow->_app_update_manual && flow->_app_update_show_versions);
    finish(std::nullopt, "x");
    EXPECT_TRUE(flow->_app_update_checker.isNull());
    flow->check_app_updates(false, false);
    EXPECT_TRUE(flow->_auto_update_checked_this_session);
    finish(std::nullopt, "Connection timed out");  // a failed automatic check still counts
    flow->check_app_updates(false, false);
    EXPECT_EQ(flow->checkers.size(), 2u);
    flow->check_app_updates();  // no arguments: manual, no version list
    EXPECT_EQ(flow->checkers.size(), 3u);
    EXPECT_TRUE(flow->_app_update_manual);
    EXPECT_FALSE(flow->_app_update_show_versions);
    EXPECT_EQ(prompts->shown, QStringList({"failed"}));  // the manual one only
}

TEST_F(UpdateFlow, OutcomeTable) {
    // ignored is the skipped version stored before the row runs, ignored_after the one expected
    // afterwards. writes_check stands for two things that go together: the time of the last check
    // and the history kept in the flow.
    struct Row {
        const char* name;
        bool manual, versions;
        std::optional<AppRelease> result;
        QString error;
        QString ignored;
        UpdatePrompts::UpdateChoice choice;
        QStringList shown;
        QStringList centre;
        bool writes_check;
        QString ignored_after;
    };
    // The running version is 3.2, as the version centre test shows, so 3.2.0 is another text with
    // the same key.
    const auto newer = with_history(release("3.5", "notes"), {release("3.02")});
    const auto same = with_history(release("3.2.0"));
    using C = UpdatePrompts::UpdateChoice;
    // A missing release without an error counts as a failure, shown for a manual check. The
    // skipped version is compared as text, so 3.5.0 does not silence 3.5, and it holds back the
    // automatic offer, not a manual one. Asking for the versions opens the list with no offer
    // before it. Pressing skip replaces 3.4 by 3.5; the other choices leave the stored text as it
    // was.
    const std::vector<Row> rows = {
        {"automatic failure", false, false, std::nullopt, "Connection timed out", "", C::Later, {}, {}, false, ""},
        {"manual failure", true, true, std::nullopt, "x", "", C::Later, {"failed"}, {}, false, ""},
        {"no release, no error", true, false, std::nullopt, "", "", C::Later, {"failed"}, {}, false, ""},
        {"versions asked", true, true, newer, "", "3.5", C::Later, {}, {"3.5,3.02"}, true, "3.5"},
        {"same key, manual", true, false, same, "", "", C::Later, {"latest"}, {}, true, ""},
        {"same key, automatic", false, false, same, "", "", C::Later, {}, {}, true, ""},
        {"skipped, automatic", false, false, newer, "", "3.5", C::Later, {}, {}, true, "3.5"},
        {"skipped text differs", false, false, newer, "", "3.5.0", C::Later, {"update:3.5"}, {}, true, "3.5.0"},
        {"skipped, manual", true, false, newer, "", "3.5", C::Later, {"update:3.5"}, {}, true, "3.5"},
        {"skip pressed", false, false, newer, "", "3.4", C::SkipVersion, {"update:3.5"}, {}, true, "3.5"},
        {"versions pressed", false, false, newer, "", "", C::Versions, {"update:3.5"}, {"3.5,3.02"}, true, ""},
    };
    for (const Row& row : rows) {
        // Every row starts from an empty store and no kept history, so what is found afterwards
        // was written by this row.
        store().clear();
        if (!row.ignored.isEmpty()) store().setValue("ignored_version", row.ignored);
        prompts->shown.clear();
        prompts->update = row.choice;
        flow->centre.clear();
        flow->_app_release_history.reset();
        // Sets the flags and calls the slot directly, which passes by the rule of one automatic
        // check per run.
        flow->_app_update_manual = row.manual;
        flow->_app_update_show_versions = row.versions;
        flow->_on_app_update_result(row.result, row.error);
        EXPECT_EQ(prompts->shown, row.shown) << row.name;
        EXPECT_EQ(flow->centre, row.centre) << row.name;
        EXPECT_EQ(store().contains("last_check_at"), row.writes_check) << row.name;
        EXPECT_EQ(flow->_app_release_history.has_value(), row.writes_check) << row.name;
        EXPECT_EQ(store().value("ignored_version").toString(), row.ignored_after) << row.name;
    }
    // ISO time with seconds; the fraction is optional but has six digits when present.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?$")
                    .match(store().value("last_check_at").toString()).hasMatch());
    prompts->shown.clear();
    flow->centre.clear();
    prompts->latest = UpdatePrompts::LatestChoice::ViewVersions;
    flow->_app_update_manual = true;
    flow->_app_update_show_versions = false;
    flow->_on_app_update_result(same, {});
    EXPECT_EQ(flow->centre, QStringList({"3.2.0"}));
}

TEST_F(UpdateFlow, VersionCentreListAndRows) {
    flow->_show_version_center();
    EXPECT_EQ(flow->checkers.size(), 1u);  // nothing to list: a check that asks for the list
    EXPECT_TRUE(flow->_app_update_manual && flow->_app_update_show_versions);
    EXPECT_TRUE(flow->centre.isEmpty());
    flow->_app_release_history = std::vector<AppRelease>{release("3.01"), release("3.9")};
    flow->_show_version_center();
    EXPECT_EQ(flow->centre, QStringList({"3.01,3.9"}));  // as given, never sorted

    // Has no key to compare, and a date text shorter than a full date; it is expected as an old
    // version with its text shown unchanged.
    AppRelease keyless = release("x");
    keyless.key.reset();
    keyless.published_at = "2024";
    std::vector<AppRelease> list = {release("3.9", "## Heading\r\n\r\n\r\n\r\nline"), release("3.2"), release("3.01"), keyless};
    list[1].notes = "";
    VersionCenterDialog dialog(list, *prompts, {}, &window);
    dialog.show();
    QTest::qWait(20);
    // Against the running 3.2, 3.9 is newer, 3.2 in use and 3.01 older; the release without a key
    // counts as older too.
    const QStringList statuses = {"Mới hơn", "Đang dùng", "Bản cũ", "Bản cũ"};
    for (int row = 0; row < 4; ++row) EXPECT_EQ(dialog.table->item(row, 2)->text(), statuses[row]) << row;
    EXPECT_EQ(dialog.table->item(0, 1)->text(), "2024-05-06");
    EXPECT_EQ(dialog.table->item(3, 1)->text(), "2024");
    EXPECT_EQ(dialog.table->currentRow(), 0);
    EXPECT_EQ(dialog.detail_box->toPlainText(), "Heading\n\nline");
    EXPECT_EQ(dialog.table->columnWidth(0), 110);
    EXPECT_EQ(dialog.table->columnWidth(1), 150);
    EXPECT_EQ(dialog.table->columnWidth(2), 115);
    EXPECT_EQ(dialog.table->horizontalHeader()->sectionResizeMode(3), QHeaderView::Stretch);
    for (int row = 0; row < 4; ++row) {
        EXPECT_GE(dialog.table->rowHeight(row), NOTE_ROW_MIN_PX);
        EXPECT_LE(dialog.table->rowHeight(row), NOTE_ROW_MAX_PX);
    }
    dialog.table->selectRow(1);
    EXPECT_EQ(dialog.detail_box->toPlainText(), "Không có ghi chú.");
    EXPECT_EQ(dialog.table->item(1, 3)->toolTip(), "");
}

TEST(VersionCentreText, NotesPreviewHeightsAndDates) {
    // CRLF and a lone CR become LF. Two or three # signs at the start of a line go when a space
    // follows them, even after leading spaces; #word, seven signs and a sign inside the line stay.
    // Five line breaks in a row shrink to two, and the outer white space goes.
    const std::pair<const char*, const char*> notes[] = {
        {"a\r\nb\rc", "a\nb\nc"},
        {"## word", "word"},
        {"   ### word", "word"},
        {"x\n\n\n\n\ny", "x\n\ny"},
        {"#word", "#word"},
        {"####### word", "####### word"},
        {"a # b", "a # b"},
        {"  \n text \n ", "text"},
    };
    for (const auto& [in, out] : notes) EXPECT_EQ(clean_release_notes(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    const QString exact(550, 'a');
    EXPECT_EQ(release_notes_preview(exact), exact);
    // 551 characters, one over the limit of 550. The cut leaves 549 letters and a space; the space
    // is dropped before the ellipsis.
    const QString longer = QString(549, 'a') + " b";
    EXPECT_EQ(release_notes_preview(longer), QString(549, 'a') + QChar(0x2026));
    // The row height is the content plus 8, held between 76 and 146: 100 gives 108, 50 would give
    // 58 and becomes 76, 300 would give 308 and becomes 146.
    const std::pair<int, int> heights[] = {{50, 76}, {68, 76}, {100, 108}, {138, 146}, {300, 146}};
    for (const auto& [content, fitted] : heights) EXPECT_EQ(fitted_note_row_height(content), fitted) << content;
    EXPECT_EQ(release_date_text("2024-01-02T03:04:05Z"), "2024-01-02");
    EXPECT_EQ(release_date_text("no time"), "no time");
}

TEST_F(UpdateFlow, InstallChoice) {
    std::vector<AppRelease> list = {release("3.9"), release("3.2"), release("3.01")};
    QStringList installed;
    VersionCenterDialog dialog(list, *prompts, [&](const AppRelease& r) { installed << r.version; }, &window);
    dialog.show();
    dialog.table->selectRow(1);
    dialog._install_selected();
    EXPECT_EQ(prompts->shown, QStringList({"Thông báo|Đây chính là phiên bản đang sử dụng."}));
    dialog.table->selectRow(2);
    // older_answer is still false: declining keeps the dialog open with the same row selected.
    dialog._install_selected();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.table->currentRow(), 2);
    prompts->older_answer = true;
    // A double click takes the same path as the button, so the older version is asked about again,
    // and the agreement installs it and accepts the dialog.
    emit dialog.table->cellDoubleClicked(2, 1);
    EXPECT_EQ(installed, QStringList({"3.01"}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    dialog.show();
    dialog.table->selectRow(0);
    dialog.install_btn->click();
    EXPECT_EQ(installed, QStringList({"3.01", "3.9"}));
    EXPECT_EQ(prompts->shown.filter("older:").size(), 2);  // the newer one asked nothing
    // The row's release is kept under Qt::UserRole. With a value of another type there, and with
    // no current row after it, the install does nothing, so the count stays at 2.
    dialog.table->item(0, 0)->setData(Qt::UserRole, QStringLiteral("not a record"));
    dialog._install_selected();
    dialog.table->setCurrentCell(-1, -1);
    dialog._install_selected();
    EXPECT_EQ(installed.size(), 2);
}

TEST_F(UpdateFlow, DownloadDialogWithAScriptedWorker) {
    flow->fake_begin = true;
    // 150 and -5 lie outside a percentage; the last one must end as 0 on the bar. The worker then
    // holds, so the dialog can be examined while the download is open.
    flow->worker_script = [](ScriptedWorker& w) {
        w.emit_progress(150, "");
        w.emit_progress(-5, "Đang tải Tessaro 3.5 · 1.0 MB");
        w.hold();
        w.emit_completed("/x/Setup.exe", "3.5");
    };
    AppRelease r = release("");
    flow->_download_and_install_release(r);
    ASSERT_EQ(flow->dialogs.size(), 1u);
    InstallerDownloadDialog* dialog = flow->dialogs[0];
    EXPECT_EQ(dialog->windowTitle(), "Đang tải cập nhật");
    EXPECT_EQ(dialog->size(), QSize(520, 150));
    EXPECT_EQ(dialog->label->text(), QString("Đang tải Tessaro ") + QChar(0x2026));
    QTRY_COMPARE(dialog->bar->value(), 0);
    QTRY_COMPARE(dialog->label->text(), QString("Đang tải Tessaro 3.5 · 1.0 MB"));
    // Escape hides the dialog; the download goes on and a new request is ignored.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    flow->_download_and_install_release(release("3.6"));
    EXPECT_EQ(flow->dialogs.size(), 1u);
    auto* worker = static_cast<ScriptedWorker*>(flow->_app_update_download_worker.data());
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(worker->isInterruptionRequested());
    worker->release_now = true;
    QTRY_COMPARE(flow->begun, QStringList({"/x/Setup.exe|3.5"}));
    EXPECT_TRUE(flow->_app_update_download_worker.isNull());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    // Cancel asks the worker to stop and says so; the dialog closes when the worker reports.
    flow->worker_script = [](ScriptedWorker& w) {
        w.hold();
        w.emit_failed("Đã hủy tải cập nhật.");
    };
    flow->_download_and_install_release(release("3.6"));
    ASSERT_EQ(flow->dialogs.size(), 2u);
    InstallerDownloadDialog* second = flow->dialogs[1];
    // The interruption from this click ends hold(), so the script goes on to report the failure.
    second->cancel->click();
    EXPECT_EQ(second->label->text(), QString("Đang hủy") + QChar(0x2026));
    QTRY_COMPARE(prompts->shown, QStringList({"Cập nhật thất bại|Đã hủy tải cập nhật."}));
    EXPECT_EQ(second->result(), QDialog::Rejected);
    EXPECT_TRUE(flow->_app_update_download_worker.isNull());
}

TEST_F(UpdateFlow, HandOver) {
    const QString installer = test::write_verified_installer("MZ installer bytes");
    // No file: the hand-over stops before a save is made, as it does below for a file without its
    // record.
    flow->_begin_install_update(QDir(folders.path()).filePath("gone.exe"), "3.5");
    EXPECT_EQ(prompts->shown, QStringList({"Cập nhật thất bại|Không tìm thấy bộ cài đã tải."}));
    EXPECT_TRUE(host->calls.isEmpty());

    QFile::remove(installer_record_path(installer));
    prompts->shown.clear();
    flow->_begin_install_update(installer, "3.5");
    EXPECT_EQ(prompts->shown, QStringList({"Cập nhật thất bại|Bộ cài không có bản ghi kiểm tra."}));
    EXPECT_TRUE(host->calls.isEmpty());

    test::write_verified_installer("MZ installer bytes");
    const QStringList saves = {"flush", "workspace:11", "symbol:1", "config"};
    prompts->shown.clear();
    prompts->ready = UpdatePrompts::ReadyChoice::OpenFolder;
    flow->_begin_install_update(installer, "3.5");  // this system runs no installer
    EXPECT_EQ(prompts->shown, QStringList({"ready:TessaroPro-V3.5-Setup.exe:3.5"}));
    EXPECT_EQ(host->calls, saves + QStringList({"open:" + update_folder_path()}));

    flow->runs_installers = true;
    host->calls.clear();
    prompts->shown.clear();
    // The hand-over goes on after the failed save, and the helper then throws, so the warning is
    // shown and the installer is started directly.
    host->workspace_throws = true;
    flow->helper_throws = true;
    flow->_begin_install_update(installer, "3.5");
    EXPECT_EQ(host->calls, QStringList({"flush", "workspace:11"}));  // a failed save ends the saves
    ASSERT_EQ(prompts->shown.size(), 1);
    EXPECT_TRUE(prompts->shown[0].startsWith("Cập nhật thất bại|Không thể khởi chạy trình cập nhật."));
    EXPECT_EQ(flow->direct_starts, QStringList({installer}));

    host->calls.clear();
    host->workspace_throws = false;
    flow->helper_throws = false;
    flow->helper = UpdateHelperStart{99, "s.cmd"};
    flow->_begin_install_update(installer, "3.5");
    // With a helper started, the window is told to skip its saving on close before the close is
    // scheduled.
    EXPECT_EQ(host->calls, saves + QStringList({"skip", "close:120,quit:900"}));

    // Saves the trader chose to try again instead of quitting without: the window stays, and no
    // helper waits for it to end.
    host->calls.clear();
    host->close_settles = false;
    // A helper launch here would throw, show a warning and add a second direct start; the empty
    // prompts and the single entry prove it was not tried.
    flow->helper_throws = true;
    prompts->shown.clear();
    flow->_begin_install_update(installer, "3.5");
    EXPECT_EQ(host->calls, saves);
    EXPECT_TRUE(prompts->shown.isEmpty());
    EXPECT_EQ(flow->direct_starts, QStringList({installer}));
}

}  // namespace
}  // namespace tessaro
