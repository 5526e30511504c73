// The program entry: the role chosen from the command line, the process environment, the
// update-apply helper's exit codes, the intro flag files, the launch of the intro helper and the
// lock of the working folder against a second running copy.

#include "app/startup/intro_flags.h"
#include "app/startup/program.h"
#include "app/startup/startup_env.h"
#include "app/startup/startup_video_splash.h"
#include "app/startup/update_apply.h"
#include "app/startup/working_folder_lock.h"
#include "common/test_support.h"
#include "common/window_system_input.h"
#include "platform/desktop/child_process.h"
#include "platform/frame/lazy_frame.h"
#include "support/folders.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "updates/installer_store.h"
#include "widgets/working_dir_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace tessaro::test {
namespace {

// Checks choose_role() row by row. A role is picked by an argument that equals the switch as a
// whole, so "--tsr-apply-update=x" leaves the Simulator role. The update switch wins even when the
// video switch stands before it: "--tsr-startup-video-helper v --tsr-apply-update i 1" gives
// ApplyUpdate with {"i", "1"}. What follows the first occurrence of the winning switch becomes the
// role's arguments, cut to three for the update role, so a b c d yields a b c.
TEST(ProgramRole, ChosenFromWholeArgumentsFirstOccurrenceApplyUpdateWins) {
    struct Row {
        const char* name;
        QStringList args;
        ProgramRole role;
        QStringList rest;
    };
    const Row rows[] = {
        {"none", {"tessaro", "-x"}, ProgramRole::Simulator, {}},
        {"update last", {"tessaro", "--tsr-apply-update"}, ProgramRole::ApplyUpdate, {}},
        {"update args", {"tessaro", "--tsr-apply-update", "a.exe", "12", "3.02"}, ProgramRole::ApplyUpdate, {"a.exe", "12", "3.02"}},
        {"only three", {"tessaro", "--tsr-apply-update", "a", "b", "c", "d"}, ProgramRole::ApplyUpdate, {"a", "b", "c"}},
        {"first occurrence", {"tessaro", "--tsr-startup-video-helper", "v", "--tsr-startup-video-helper", "w"},
         ProgramRole::StartupVideoHelper, {"v", "--tsr-startup-video-helper", "w"}},
        {"both: update wins", {"tessaro", "--tsr-startup-video-helper", "v", "--tsr-apply-update", "i", "1"},
         ProgramRole::ApplyUpdate, {"i", "1"}},
        {"joined by =", {"tessaro", "--tsr-apply-update=x", "--tsr-startup-video-helper=v"}, ProgramRole::Simulator, {}},
    };
    for (const Row& row : rows) {
        const RoleChoice choice = choose_role(row.args);
        EXPECT_EQ(choice.role, row.role) << row.name;
        // The arguments are compared for the two helper roles alone; what the Simulator role
        // carries in them is not pinned by this test.
        if (row.role != ProgramRole::Simulator) {
            EXPECT_EQ(choice.arguments, row.rest) << row.name;
        }
    }
}

// The expected limit is the processor count less two, held between 1 and 6: 3 gives 1, 5 gives 3,
// 8 and 16 both give 6. An unknown count and a count of 0 share the fallback of 2, so 0 must not
// be clamped to 1 like the small counts.
TEST(StartupEnvironment, ThreadLimitByProcessorCount) {
    const std::pair<std::optional<int>, const char*> rows[] = {
        {1, "1"}, {2, "1"}, {3, "1"}, {4, "2"}, {5, "3"}, {6, "4"}, {7, "5"}, {8, "6"}, {16, "6"},
        {std::nullopt, "2"}, {0, "2"}};
    // The -1 in the failure message stands for the row without a processor count.
    for (const auto& [cpus, limit] : rows) EXPECT_EQ(frame_thread_limit_for(cpus), limit) << cpus.value_or(-1);
}

// Covers the two ways the environment is prepared. A thread limit that is already set stays as it
// is, while the logging rules are overwritten even though the caller had set them.
TEST(StartupEnvironment, PresentLimitIsKeptLoggingRulesAlwaysReplaced) {
    ScopedEnv rules("QT_LOGGING_RULES", QStringLiteral("*.debug=true"));
    {
        // The value is no number on purpose: being present is enough to keep it, and preparing the
        // environment must not parse or correct it.
        ScopedEnv limit(frame::MAX_THREADS_ENV, QStringLiteral("not-a-number"));
        const StartupEnvironment env = prepare_startup_environment();
        // With a limit already there the processor count is not reported, so an empty _cpu_count
        // tells that the limit was left alone.
        EXPECT_FALSE(env._cpu_count.has_value());
        EXPECT_EQ(qEnvironmentVariable(frame::MAX_THREADS_ENV), "not-a-number");
        EXPECT_EQ(qEnvironmentVariable("QT_LOGGING_RULES"), "qt.multimedia.*=false");
    }
    ScopedEnv limit(frame::MAX_THREADS_ENV, std::nullopt);
    const StartupEnvironment env = prepare_startup_environment();
    ASSERT_TRUE(env._cpu_count.has_value());
    // The expectation is worked out from the count this same call reported, so the test holds on a
    // machine with any number of processors.
    EXPECT_EQ(qEnvironmentVariable(frame::MAX_THREADS_ENV), frame_thread_limit_for(env._cpu_count));
}

// Pins the exit codes: 2 for unusable arguments, 3 for an installer that is not accepted, 4 when
// the installer does not start and 0 on success. The steps run in that order, with the wait for
// the old process between accepting the installer and starting it. Both hooks replace real
// processes and note their calls, which is how the order shows.
TEST(UpdateApplyHelper, ExitCodes) {
    QTemporaryDir dir;
    // Has to stand before ensure_update_folder() is called below, so that the update folder lies
    // under this temporary directory and not in the user's own.
    ScopedEnv local("LOCALAPPDATA", dir.filePath("local"));
    // Only an installer verified into the update folder is ever started.
    const QString installer = QDir(ensure_update_folder()).filePath("setup.exe");
    write_file(installer, "MZ");
    // The record must match the file it describes: 2 is the length of "MZ", and the digest is the
    // SHA-256 of those same two bytes in hex.
    ASSERT_TRUE(write_installer_record(installer, 2, QCryptographicHash::hash("MZ", QCryptographicHash::Sha256).toHex(), nullptr));
    QStringList started;
    QList<long long> waited;
    UpdateApplyHooks hooks;
    hooks.wait_for_exit = [&](long long pid, double timeout) {
        waited << pid;
        EXPECT_DOUBLE_EQ(timeout, 180.0);
        return true;
    };
    // Captured by reference, so setting it to false further down makes the same hook report a
    // failed start.
    bool start_ok = true;
    hooks.start_installer = [&](const QString& path) {
        started << path;
        return start_ok;
    };
    EXPECT_EQ(_run_update_apply_helper({}, hooks), 2);
    // The installer is good here; "12x" alone is refused, since a process id with trailing letters
    // is not taken as 12.
    EXPECT_EQ(_run_update_apply_helper({installer, "12x", "3.02"}, hooks), 2);
    EXPECT_EQ(_run_update_apply_helper({dir.filePath("missing.exe"), "12"}, hooks), 3);
    // The path exists but is a folder, which is refused with the same code as a missing file.
    EXPECT_EQ(_run_update_apply_helper({dir.path(), "12"}, hooks), 3);
    const QString unverified = dir.filePath("other.exe");  // outside the update folder, no record
    write_file(unverified, "MZ");
    EXPECT_EQ(_run_update_apply_helper({unverified, "12"}, hooks), 3);
    // The size still matches the file while the digest does not, so this run shows that the
    // contents are checked and not just the length.
    write_file(installer + ".sha256", "sha256:" + std::string(64, '0') + "\nsize:2\n");
    EXPECT_EQ(_run_update_apply_helper({installer, "12"}, hooks), 3);
    // Puts the matching record back, as the successful runs below need an accepted installer.
    ASSERT_TRUE(write_installer_record(installer, 2, QCryptographicHash::hash("MZ", QCryptographicHash::Sha256).toHex(), nullptr));
    // None of the refused runs above got as far as waiting or starting, so a refusal has no side
    // effect through the hooks.
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(waited.isEmpty());
    EXPECT_EQ(_run_update_apply_helper({installer}, hooks), 0);  // a path alone: process id 0, no wait
    EXPECT_TRUE(waited.isEmpty());
    EXPECT_EQ(_run_update_apply_helper({installer, "4242", "3.02"}, hooks), 0);
    start_ok = false;
    // The wait comes before the start, so process id 4242 is noted again although the start then
    // fails. The fourth argument changes nothing.
    EXPECT_EQ(_run_update_apply_helper({installer, "4242", "3.02", "ignored"}, hooks), 4);
    // Three starts against two waits: the run with a path alone started the installer without
    // waiting, and the failed start counts as an attempt.
    EXPECT_EQ(started, QStringList({installer, installer, installer}));
    EXPECT_EQ(waited, QList<long long>({4242, 4242}));
    // The bound has a floor of one second: 0.5 is raised to 1.0, while 180 passes through
    // unchanged.
    EXPECT_DOUBLE_EQ(update_wait_bound_s(0.5), 1.0);
    EXPECT_DOUBLE_EQ(update_wait_bound_s(180), 180.0);
    EXPECT_TRUE(_wait_for_process_exit(0, 180));  // never the idle process
}

TEST(UpdateApplyHelper, WaitsForTheProcessToEnd) {
    auto child = desktop::start_child("/bin/sleep", {"0.2"});
    ASSERT_NE(child, nullptr);
    // This test's own process cannot end while it waits, so the call must run out its 0.05 seconds
    // and report false.
    EXPECT_FALSE(desktop::wait_for_process_exit(QCoreApplication::applicationPid(), 0.05));
    EXPECT_TRUE(desktop::wait_for_process_exit(999'999'999, 0.05));  // no such process
    // Ends well before the bound; the bound only stops a hang.
    EXPECT_TRUE(desktop::wait_for_process_exit(child->pid(), 30.0));
    EXPECT_TRUE(child->has_ended());
}

TEST(IntroFlags, TokenPathsAndWrites) {
    const QString token = make_intro_token();
    // A token is this process's id, an underscore and 32 lowercase hex digits; arg() puts the id
    // in place of %1 before the pattern is compiled.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1_[0-9a-f]{32}$").arg(QCoreApplication::applicationPid()))
                    .match(token).hasMatch())
        << token.toStdString();
    // The process id is the same in both tokens, so the hex part has to differ, or two launches
    // from one process would share their flag files.
    EXPECT_NE(make_intro_token(), token);
    const IntroFlagPaths paths = intro_flag_paths(token);
    EXPECT_EQ(paths.ready, QDir(QDir::tempPath()).filePath("tessaro_intro_" + token + ".ready"));
    EXPECT_EQ(paths.done, QDir(QDir::tempPath()).filePath("tessaro_intro_" + token + ".done"));
    EXPECT_EQ(abort_flag_path(paths.done), paths.done + ".abort");
    // An empty path stays empty. Adding the suffix anyway would give ".abort", a real file name in
    // the current folder.
    EXPECT_EQ(abort_flag_path(QString()), QString());

    QTemporaryDir dir;
    const QString nested = dir.filePath("a/b/flag.ready");
    touch_flag(nested, false);  // the simulator never creates folders
    EXPECT_FALSE(QFile::exists(nested));
    StartupVideoSplash::_touch_flag(nested);  // the helper does
    EXPECT_EQ(read_file(nested), "1");
    // An existing flag is overwritten and not appended to, so whatever was there before ends up as
    // exactly "1".
    write_file(nested, "old content");
    touch_flag(nested, false);
    EXPECT_EQ(read_file(nested), "1");
    // A plain file stands where a folder would be needed, so the flag below cannot be made even
    // with folder creation allowed. This call, the one with an empty path and the removal of a
    // missing file have no result to check; the test passes if they return without throwing.
    write_file(dir.filePath("file"), "x");
    touch_flag(dir.filePath("file/under-a-file"), true);  // fails quietly
    touch_flag(QString(), true);
    remove_flag(dir.filePath("missing"));
    remove_flag(nested);
    EXPECT_FALSE(QFile::exists(nested));
}

// One behaviour of the stub helper. The mode is handed over in the place of the video path, and
// ready_written says whether the ready flag should be on disk once the launch returns.
struct LaunchCase {
    const char* mode;
    bool ready_written;
    bool ended;
};

TEST(IntroLaunch, WaitsForTheReadyFlagOrTheChildsEnd) {
    for (const LaunchCase& c : {LaunchCase{"ready", true, false}, LaunchCase{"exit", false, true}}) {
        int sleeps = 0;
        IntroLaunchHooks hooks;
        hooks.executable = QStringLiteral(INTRO_HELPER_STUB);
        // Sleeps for real, unlike the hook in the next test, because the stub is a separate
        // process that needs time to write its flag or to exit.
        hooks.sleep_ms = [&](int ms) {
            EXPECT_EQ(ms, 35);
            ++sleeps;
            QThread::msleep(ms);
        };
        IntroLaunch launch = launch_startup_video_helper(QString::fromLatin1(c.mode), hooks);
        ASSERT_NE(launch.process, nullptr) << c.mode;
        // The full wait is 7000 / 35 = 200 sleeps. Fewer than that means the loop was left because
        // of the flag or the child's end, not because time ran out.
        EXPECT_LT(sleeps, 7000 / 35) << c.mode << ": the wait ended early";
        EXPECT_EQ(QFile::exists(launch.ready_flag), c.ready_written) << c.mode;
        touch_flag(launch.done_flag, false);
        launch.process->end(5000);
        EXPECT_TRUE(launch.process->has_ended());
        // The flags lie in the shared temporary folder and not in a QTemporaryDir, so the test
        // removes them itself. The "exit" case has no ready flag, which remove_flag() tolerates.
        for (const QString& p : {launch.ready_flag, launch.done_flag}) remove_flag(p);
    }
}

TEST(IntroLaunch, BoundedWaitAndStartFailure) {
    int sleeps = 0;
    IntroLaunchHooks hooks;
    hooks.executable = QStringLiteral(INTRO_HELPER_STUB);
    // Counts without sleeping. The launch measures its wait in steps and not by the clock, so the
    // seven seconds pass at once and the count comes out exact.
    hooks.sleep_ms = [&](int) { ++sleeps; };  // a helper that never gets ready
    IntroLaunch hung = launch_startup_video_helper(QStringLiteral("hang"), hooks);
    ASSERT_NE(hung.process, nullptr);
    EXPECT_EQ(sleeps, 200);  // 7 s in 35 ms steps
    // Running out of time does not end the helper: the launch hands back the live process, and the
    // caller has to end it.
    EXPECT_FALSE(hung.process->has_ended());
    hung.process->end(100);
    EXPECT_TRUE(hung.process->has_ended());

    hooks.executable = QStringLiteral("/nonexistent/tessaro");
    const IntroLaunch failed = launch_startup_video_helper(QStringLiteral("v"), hooks);
    // A failed start gives no process and empty flag paths, so a caller must test the process for
    // null before using any of them.
    EXPECT_EQ(failed.process, nullptr);
    EXPECT_TRUE(failed.ready_flag.isEmpty());
    EXPECT_TRUE(failed.done_flag.isEmpty());
}

TEST(IntroHelperEntry, NoVideoPathExitsWithTwo) { EXPECT_EQ(run_startup_video_helper({}, "tessaro"), 2); }

// ---- the working-folder lock ----

// The in-use box as the trader answers it: each box is noted, the answers are taken in turn (a
// quit after the last), and `on_ask` runs while the box is up.
class AnsweringPrompt final : public WorkingDirPrompt {
public:
    void information(const QString&, const QString&) override {}
    void warning(const QString&, const QString&) override {}
    QString choose_folder(const QString&, const QString&) override { return {}; }
    // The box is noted before on_ask runs, so on_ask already sees it counted in boxes. The answer
    // is looked up last: with answers {true, true} the first two boxes mean "try again" and a
    // third means quit. With no answers the first box is a quit.
    bool retry(const QString& title, const QString& text, const QString& retry_text, const QString& other_text) override {
        boxes << title + "|" + text + "|" + retry_text + "|" + other_text;
        if (on_ask) on_ask();
        const size_t asked = size_t(boxes.size());
        return asked <= answers.size() && answers[asked - 1];
    }
    // Each entry holds title, text, retry button and other button joined by "|", the layout
    // in_use_box() writes out.
    QStringList boxes;
    std::vector<bool> answers;
    std::function<void()> on_ask;
};

// Another running copy holding the lock of `folder` for `hold_ms`; "abandon" leaves it behind.
std::unique_ptr<QProcess> start_holder(const QString& folder, int hold_ms, bool abandon = false) {
    auto holder = std::make_unique<QProcess>();
    QStringList arguments{QDir(folder).filePath(WORKING_FOLDER_LOCK_FILE), QString::number(hold_ms)};
    if (abandon) arguments << "abandon";
    holder->start(QStringLiteral(FOLDER_LOCK_HOLDER), arguments);
    EXPECT_TRUE(holder->waitForStarted(5000));
    // A started process does not hold the lock yet. Waiting for its "locked" line keeps the test
    // from taking the lock before the holder does.
    EXPECT_TRUE(holder->waitForReadyRead(5000));
    EXPECT_EQ(holder->readAllStandardOutput().trimmed(), "locked");
    // The caller must keep the result for as long as the lock is needed, since destroying a
    // QProcess kills its process.
    return holder;
}

QString in_use_box(const QString& folder, qint64 pid) {
    return QString::fromUtf8("Thư mục làm việc đang được dùng|Thư mục làm việc này đang được một bản Tessaro khác đang "
                             "chạy sử dụng (tiến trình %1):\n%2\n\nHai bản cùng ghi vào một thư mục sẽ ghi đè lệnh và "
                             "tài khoản của nhau. Hãy đóng bản kia rồi bấm \"Thử lại\", hoặc bấm \"Thoát\".|Thử lại|Thoát")
        .arg(pid)
        .arg(QDir::toNativeSeparators(folder));
}

TEST(WorkingFolderLock, ASecondCopyIsToldTheFolderIsInUseAndMayTryAgainOrQuit) {
    QTemporaryDir folder;
    std::unique_ptr<QProcess> holder = start_holder(folder.path(), 30000);

    // Quit: no lock, and the other copy's lock stays.
    AnsweringPrompt quit;
    // The prompt has no answers, so the first box is a quit, and a quit yields a null lock.
    EXPECT_EQ(lock_working_folder(folder.path(), quit, {}), nullptr);
    EXPECT_EQ(quit.boxes, QStringList({in_use_box(folder.path(), holder->processId())}));
    QLockFile probe(QDir(folder.path()).filePath(WORKING_FOLDER_LOCK_FILE));
    // Zero turns off staleness by age, so the probe cannot take the lock merely because it is old.
    // tryLock(0) then fails at once, which shows that the holder still has it.
    probe.setStaleLockTime(0);
    EXPECT_FALSE(probe.tryLock(0));

    // Try again while it still runs, then again after it has ended (killed, its lock left
    // behind): the lock of the ended copy is taken over.
    AnsweringPrompt patient;
    // The first box is answered while the holder runs, so that retry fails and a second box comes.
    // on_ask kills the holder during the second box, and the retry after it succeeds: two boxes in
    // all.
    patient.answers = {true, true};
    int before_asking = 0;
    WorkingFolderLockOptions options;
    options.before_asking = [&] { ++before_asking; };
    patient.on_ask = [&] {
        if (patient.boxes.size() == 2) {
            holder->kill();
            // Waits until the process is really gone; a retry while it still existed would find a
            // living owner and ask a third time.
            holder->waitForFinished(5000);
        }
    };
    std::unique_ptr<QLockFile> lock = lock_working_folder(folder.path(), patient, options);
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->isLocked());
    EXPECT_EQ(patient.boxes.size(), 2);
    // The callback runs once for the whole call, before the first box, and not again for the
    // second.
    EXPECT_EQ(before_asking, 1);

    // In English.
    lock.reset();
    std::unique_ptr<QProcess> second = start_holder(folder.path(), 30000);
    set_ui_language("en");
    AnsweringPrompt english;
    EXPECT_EQ(lock_working_folder(folder.path(), english, {}), nullptr);
    ASSERT_EQ(english.boxes.size(), 1);
    EXPECT_EQ(english.boxes[0],
              QString("The working folder is in use|This working folder is in use by another running copy of Tessaro "
                      "(process %1):\n%2\n\nTwo copies writing to one folder overwrite each other's orders and "
                      "account. Close the other copy and press \"Try again\", or press \"Quit\".|Try again|Quit")
                  .arg(second->processId())
                  .arg(ui_data(QDir::toNativeSeparators(folder.path()))));
    // The interface language is shared by the whole process, and the tests after this one expect
    // Vietnamese texts.
    set_ui_language("vi");
    second->kill();
    second->waitForFinished(5000);
}

TEST(WorkingFolderLock, StaleLockIsTakenOverAndTheRestartedCopyWaitsForTheClosingOne) {
    QTemporaryDir folder;
    // A copy that crashed: its lock is taken without a word.
    std::unique_ptr<QProcess> crashed = start_holder(folder.path(), 0, true);
    ASSERT_TRUE(crashed->waitForFinished(5000));
    // Makes sure there is a leftover lock file; without one the takeover below would pass without
    // proving anything.
    ASSERT_TRUE(QFile::exists(QDir(folder.path()).filePath(WORKING_FOLDER_LOCK_FILE)));
    AnsweringPrompt none;
    std::unique_ptr<QLockFile> lock = lock_working_folder(folder.path(), none, {});
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(none.boxes.isEmpty());
    lock.reset();

    // The copy a full reset starts waits for the closing copy's lock, without a box.
    struct Row {
        const char* name;
        int hold_ms;
        int wait_ms;
        bool restarted;
        bool boxed;
    } rows[] = {{"closes within the wait", 600, 5000, true, false},
                {"still running after the wait", 30000, 300, true, true},
                {"not a restart", 600, 5000, false, true}};
    // A holder of 600 ms fits in the 5000 ms wait, so the lock comes without a box. One of 30000
    // ms outlasts 300 ms, so the box comes. In the last row 5000 ms would be enough, but without
    // the restart mark the wait is not used and the box comes at once.
    for (const Row& row : rows) {
        std::unique_ptr<QProcess> closing = start_holder(folder.path(), row.hold_ms);
        AnsweringPrompt prompt;
        WorkingFolderLockOptions options;
        options.restarted = row.restarted;
        options.restart_wait_ms = row.wait_ms;
        lock = lock_working_folder(folder.path(), prompt, options);
        // The prompt has no answers, so a box here means a quit: a null lock and a box go
        // together.
        EXPECT_EQ(lock == nullptr, row.boxed) << row.name;
        EXPECT_EQ(prompt.boxes.size(), row.boxed ? 1 : 0) << row.name;
        // Both this copy's lock and the holder must be gone before the next row, whose own holder
        // has to lock the same folder.
        lock.reset();
        closing->kill();
        closing->waitForFinished(5000);
    }
}

TEST(WorkingFolderLock, TheRestartMarkIsReadOnceAndALockThatCannotBeMadeIsTold) {
    qputenv(RESTART_OF_ENV, "1234");
    EXPECT_TRUE(working_folder_lock_options_from_environment().restarted);
    // Reading the mark removes it from the environment. A second read then finds no restart, and
    // processes started later do not inherit the mark.
    EXPECT_FALSE(qEnvironmentVariableIsSet(RESTART_OF_ENV));
    EXPECT_FALSE(working_folder_lock_options_from_environment().restarted);

    QTemporaryDir dir;
    const QString not_a_folder = dir.filePath("plain");
    // A plain file in the place of the folder, so no lock file can be made inside it.
    write_file(not_a_folder, "x");
    AnsweringPrompt prompt;
    EXPECT_EQ(lock_working_folder(not_a_folder, prompt, {}), nullptr);
    // boxes is filled by retry() alone, so this failure is also told through a box with a retry,
    // and the unanswered prompt quits.
    ASSERT_EQ(prompt.boxes.size(), 1);
    // Just the beginning is compared, because the reason after the last colon is not fixed by this
    // test.
    EXPECT_TRUE(prompt.boxes[0].startsWith(
        QString::fromUtf8("Không mở được thư mục làm việc|Không tạo được tệp khóa trong thư mục làm việc:\n") +
        QDir::toNativeSeparators(not_a_folder) + "\n\nLý do: "))
        << prompt.boxes[0].toStdString();
}

// The in-use box as a second copy meets it before its window is made, on a window system: the
// real box, in the interface language the folder's settings name, though the window that sets the
// language from them is not made yet; its Quit clicked where the X server has the box. The
// settings file is only read. A file naming no language the program speaks, or none, leaves the
// box in the language the program speaks.
TEST(WorkingFolderLockOnX11, TheInUseBoxSpeaksTheLanguageTheFoldersSettingsName) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    const struct {
        const char* name;
        const char* settings;
        bool english;
    } rows[] = {{"English named", "[Settings]\nui_language = en\n", true},
                {"English named in capitals", "[User]\nprofile = PRO\n\n[Settings]\nui_language = EN\n", true},
                {"Vietnamese named", "[Settings]\nui_language = vi\n", false},
                {"a language the program does not speak", "[Settings]\nui_language = fr\n", false},
                {"no settings file", nullptr, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Set anew for each row, since a row naming English leaves the process speaking English.
        set_ui_language("vi");
        QTemporaryDir folder;
        const QString settings = QDir(folder.path()).filePath("user/settings.ini");
        if (row.settings) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).absolutePath()));
            write_file(settings, row.settings);
        }
        std::unique_ptr<QProcess> holder = start_holder(folder.path(), 30000);
        QString title, text, clicked;
        bool answered = false;
        const BoxesAskedFor the_box;
        QTimer poll;
        poll.setInterval(10);
        // lock_working_folder() does not return while the modal box is up, so the box has to be
        // answered from inside its event loop. The timer is therefore started before the call and
        // looks for a visible box every 10 ms.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (answered || !box || !box->isVisible()) return;
            answered = true;
            // Stopped before the wait below, which runs the event loop and would otherwise let the
            // timer fire again in the middle of this handler.
            poll.stop();
            title = box->windowTitle();
            text = box->text();
            // The click goes to screen coordinates, so the box must be shown and placed by the
            // window manager before the button's position is read.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box, WINDOW_SYSTEM_WAIT_MS));
            EXPECT_TRUE(window_manager_caught_up());
            QAbstractButton* quit = nullptr;
            // Quit is found by its role and not its text, because the text is one of the things
            // that change with the language.
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::RejectRole) quit = button;
            ASSERT_TRUE(quit);
            clicked = quit->text();
            EXPECT_EQ(click_on_screen(on_screen(quit).center()), box) << "the click on Quit went elsewhere";
        });
        poll.start();
        WorkingDirDialogs dialogs;
        EXPECT_EQ(lock_working_folder(folder.path(), dialogs, {}), nullptr);
        EXPECT_TRUE(answered) << "no box came";
        EXPECT_EQ(title, row.english ? QString("The working folder is in use") : QString::fromUtf8("Thư mục làm việc đang được dùng"));
        EXPECT_TRUE(text.startsWith(row.english ? QString("This working folder is in use by another running copy")
                                                : QString::fromUtf8("Thư mục làm việc này đang được một bản Tessaro khác")))
            << text.toStdString();
        EXPECT_EQ(clicked, row.english ? QString("Quit") : QString::fromUtf8("Thoát"));
        if (row.settings) {
            // The whole file is compared, so even a rewrite that kept the language but changed
            // spacing or capitals, such as "EN" to "en", would fail.
            EXPECT_EQ(read_file(settings), std::string(row.settings)) << "the settings file was changed";
        } else {
            EXPECT_FALSE(QFileInfo::exists(settings)) << "a settings file was made";
        }
        holder->kill();
        holder->waitForFinished(5000);
    }
    set_ui_language("vi");
}

}  // namespace
}  // namespace tessaro::test
