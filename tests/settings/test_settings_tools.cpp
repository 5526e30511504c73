// The reset zone's tools and the practice-session report as the dialog runs them: refusals,
// confirmations, what each confirmed tool changes, and its failures.

#include "tools_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace tessaro::test {
namespace {

// The icon number is kept as text because ToolsPrompts::message stores "icon|title|text". An
// expected string that starts with one of these checks the severity as well as the wording.
const QString INFO = QString::number(int(QMessageBox::Information));
const QString WARN = QString::number(int(QMessageBox::Warning));
const QString CRIT = QString::number(int(QMessageBox::Critical));

// Creates a stub INI; the tests that use it check only whether the file exists. ASSERT_TRUE
// returns from this helper alone, so a failed open is recorded but the calling test carries on.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[x]\n");
}

using OpenFileWipe = ToolsTest;

// Both refusals come before any question and before any logged host call. The fixture alias gives
// these tests their own suite name while they share ToolsTest.
TEST_F(OpenFileWipe, RefusesWithoutAnOpenFile) {
    struct Row {
        // No value and a null string are separate cases: the first is answered with a warning, the
        // second with plain information.
        std::optional<QString> file;
        QString message;
    };
    const Row rows[] = {
        {std::nullopt, WARN + QString::fromUtf8("|Lỗi|Không tìm thấy file đang mở!")},
        {QString(), INFO + QString::fromUtf8("|Thông báo|Chưa mở file nào để reset.")},
    };
    for (const Row& row : rows) {
        // host and prompts outlive each row's dialog, so messages left by the previous row would
        // break the exact comparison below.
        prompts->messages.clear();
        host.data_file = row.file;
        SettingsDialog& d = make();
        d.reset_current_symbol_completely();
        EXPECT_EQ(prompts->messages, QStringList({row.message}));
        EXPECT_TRUE(prompts->questions.isEmpty());
        EXPECT_TRUE(host.log.isEmpty());
    }
}

// The INI to delete takes its name from the data file: "/data/XAUUSD_2023.parquet" leads to
// XAUUSD_2023.ini in the config folder. Data files called Settings or ASSET_CONFIGS must not take
// the shared INIs with them, whatever their case. A data file with no INI still counts as a
// complete wipe.
TEST_F(OpenFileWipe, ConfirmedWipeDeletesOnlyTheFilesOwnIni) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    host.folder_of_config = dir.path();
    for (const char* name : {"settings.ini", "asset_configs.ini", "XAUUSD_2023.ini", "other.ini"})
        touch(dir.filePath(QLatin1String(name)));
    struct Row {
        const char* data_file;
        const char* deleted;  // null: nothing deleted
    };
    const Row rows[] = {
        {"/data/XAUUSD_2023.parquet", "XAUUSD_2023.ini"},
        {"/data/Settings.parquet", nullptr},
        {"/data/ASSET_CONFIGS.csv", nullptr},
        {"/data/missing.parquet", nullptr},
    };
    // The rows share one folder, so XAUUSD_2023.ini stays gone after the first row. The later rows
    // check only the three files that must survive each wipe.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.data_file);
        host.log.clear();
        prompts->messages.clear();
        host.data_file = QString::fromLatin1(row.data_file);
        host.mode = QString::fromUtf8("Khó");
        host.progress = UserProgress{6, 0, 0, 0};
        SettingsDialog& d = make();
        // Starts from hard, so that finding normal checked after the wipe shows the tool switched
        // it.
        d.training_hard->setChecked(true);
        // Assigning replaces the whole queue. With a single Yes, a second question would be
        // answered Escape.
        prompts->answers = {PromptAnswer::Yes};
        d.reset_current_symbol_completely();
        // The exact list fixes the order, state wiped first and the refresh after it, and shows
        // that the wipe makes no other logged call such as save_config.
        EXPECT_EQ(host.log, QStringList({"wipe_open_file_state", "refresh_after_open_file_wipe"}));
        for (const char* name : {"settings.ini", "asset_configs.ini", "other.ini"})
            EXPECT_TRUE(QFile::exists(dir.filePath(QLatin1String(name)))) << name;
        if (row.deleted) {
            EXPECT_FALSE(QFile::exists(dir.filePath(QLatin1String(row.deleted))));
        }
        // The OK on the same click finds the normal mode.
        EXPECT_TRUE(d.training_normal->isChecked());
        EXPECT_FALSE(d.training_hard->isChecked());
        ASSERT_EQ(prompts->messages.size(), 1);
        EXPECT_TRUE(prompts->messages[0].startsWith(INFO + QString::fromUtf8("|Reset hoàn tất|<center><h3>Reset hoàn tất!"))) ;
    }
    // The questions are not cleared between rows, so index 0 is still the one asked for
    // XAUUSD_2023.parquet. It shows the name without folder or extension.
    EXPECT_TRUE(prompts->questions[0].startsWith(QString::fromUtf8("XÁC NHẬN RESET HOÀN TOÀN|")));
    EXPECT_TRUE(prompts->questions[0].contains(QStringLiteral("<b>XAUUSD_2023</b>")));
}

// One dialog runs the tool twice, first declined and then confirmed with a deletion that fails.
// The declined run must leave both log and messages empty, because the second half counts on
// starting from nothing.
TEST_F(OpenFileWipe, DeclinedOrFailedWipeSaysSo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    host.folder_of_config = dir.path();
    host.data_file = QStringLiteral("/data/Locked.parquet");
    // A folder in the INI's place cannot be deleted as a file.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Locked.ini/keep")));
    SettingsDialog& d = make();
    prompts->answers = {PromptAnswer::No};
    d.reset_current_symbol_completely();
    EXPECT_TRUE(host.log.isEmpty());
    EXPECT_TRUE(prompts->messages.isEmpty());

    prompts->answers = {PromptAnswer::Yes};
    d.reset_current_symbol_completely();
    ASSERT_EQ(prompts->messages.size(), 1);
    // Only the fixed part of the message is compared; the reason after the line break is left
    // open.
    EXPECT_TRUE(prompts->messages[0].startsWith(CRIT + QString::fromUtf8("|Lỗi|Không thể reset hoàn toàn:\n")));
    // The state wipe had already run when the deletion failed, and the refresh that follows a
    // successful wipe is absent.
    EXPECT_EQ(host.log, QStringList({"wipe_open_file_state"}));
}

using ProfileReset = ToolsTest;

// Runs the whole reset on a shown dialog: the sections are rewritten, the dialog commits and
// closes, the survey opens, and a guard blocks a second run until it is released.
TEST_F(ProfileReset, ConfirmedResetRewritesTheProfileCommitsOnceAndReopensTheSurvey) {
    // Every section gets a stray key. The exact comparison of User below therefore shows that its
    // old content was replaced, not merged, and Other shows that unrelated sections are left
    // alone.
    for (const char* section : {"User", "RiskProfile", "Progress", "Penalty", "Funding", "AccountState", "Other"})
        host.set(section, "k", QStringLiteral("v"));
    // Both values are the opposite of what the reset must leave, so the checks below cannot pass
    // on leftovers.
    host.set("Settings", "lock_funding", QStringLiteral("False"));
    host.set("Settings", "one_click_trading", QStringLiteral("True"));
    SettingsDialog& d = make(true);
    prompts->answers = {PromptAnswer::Yes};
    d.reset_and_resurvey();
    // The profile first, then the dialog's one commit (level training off, its save), then the
    // reset's own save and the survey.
    EXPECT_EQ(host.log, QStringList({"reset_profile_progress", "_set_level_training_active(false)", "save_config",
                                     "save_config", "init_onboarding_survey"}));
    // The host copies the flag at the moment the survey opens, which shows the guard was already
    // up by then and not set afterwards.
    EXPECT_EQ(host.survey_guard, true);
    // The commit closes the dialog from the event loop, after its per-chart step.
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.result() == QDialog::Accepted; }, 2000));
    EXPECT_EQ(host.ini.items(QStringLiteral("User")),
              (std::vector<std::pair<QString, QString>>{{"profile", "UNKNOWN"}, {"survey_data", "{}"}, {"survey_completed", "False"}}));
    for (const char* section : {"RiskProfile", "Progress", "Penalty", "Funding", "AccountState"})
        EXPECT_FALSE(host.ini.has_section(QLatin1String(section))) << section;
    EXPECT_TRUE(host.ini.has_section(QStringLiteral("Other")));
    // The stored values and the checkboxes are checked separately, since a correct INI does not
    // prove that the open dialog shows the same state.
    EXPECT_EQ(setting("lock_funding"), QStringLiteral("True"));
    EXPECT_EQ(setting("one_click_trading"), QStringLiteral("False"));
    EXPECT_EQ(setting("hide_labels_axes"), QStringLiteral("True"));
    EXPECT_TRUE(d.lock_funding_checkbox->isChecked());
    EXPECT_FALSE(d.one_click_trading_checkbox->isChecked());
    EXPECT_TRUE(d.hide_labels_axes_checkbox->isChecked());

    // While the guard holds, a second request does nothing and asks nothing.
    ASSERT_TRUE(d.reset_survey_in_progress);
    // Drops the question from the first run, so that any entry found after the second call must
    // come from that call.
    prompts->questions.clear();
    d.reset_and_resurvey();
    EXPECT_TRUE(prompts->questions.isEmpty());
    // The guard is released later from the event loop, which qWaitFor keeps running. The 5000 ms
    // is only an upper limit; the wait ends as soon as the flag drops.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d.reset_survey_in_progress; }, 5000));
}

// An empty log means no save, no commit and no survey, and the stored profile keeps its value.
TEST_F(ProfileReset, DeclinedResetChangesNothing) {
    host.set("User", "profile", QStringLiteral("PRO"));
    SettingsDialog& d = make();
    prompts->answers = {PromptAnswer::No};
    d.reset_and_resurvey();
    EXPECT_TRUE(host.log.isEmpty());
    EXPECT_EQ(host.ini.get(QStringLiteral("User"), QStringLiteral("profile")), QStringLiteral("PRO"));
    EXPECT_EQ(prompts->questions.size(), 1);
    EXPECT_TRUE(prompts->questions[0].startsWith(QString::fromUtf8("Xác nhận Reset Khảo sát & Risk|<h3>")));
}

using FullConfigReset = ToolsTest;

// Covers the three ways out: No to the question, a cancelled word prompt, and a wrong word. Only
// the wrong word is answered with a message.
TEST_F(FullConfigReset, BackingOutLeavesTheDialogOpenAndNothingChanged) {
    struct Row {
        PromptAnswer answer;
        std::optional<QString> word;
        QStringList messages;
    };
    // The first row offers the right word to show that it cannot override a No. "reseT?" fails
    // because of the question mark, not its case, as the next test gets through with lower case.
    const Row rows[] = {
        {PromptAnswer::No, QStringLiteral("RESET"), {}},
        {PromptAnswer::Yes, std::nullopt, {}},
        {PromptAnswer::Yes, QStringLiteral("reseT?"),
         {WARN + QString::fromUtf8("|Thông báo|Sai mã xác nhận. Không có dữ liệu nào bị thay đổi.")}},
    };
    for (const Row& row : rows) {
        prompts->messages.clear();
        SettingsDialog& d = make(true);
        // Both queues are replaced for each row, so a word left unread after a No cannot reach the
        // next row's prompt.
        prompts->answers = {row.answer};
        prompts->inputs = {row.word};
        d.reset_app_config_btn->click();
        EXPECT_TRUE(host.log.isEmpty());
        EXPECT_EQ(prompts->messages, row.messages);
        EXPECT_TRUE(d.isVisible());
    }
}

// "  reset " is accepted, so the word is compared without outer spaces and without regard to case.
TEST_F(FullConfigReset, ConfirmedResetDismissesTheDialogAndRestartsLater) {
    SettingsDialog& d = make(true);
    prompts->answers = {PromptAnswer::Yes};
    prompts->inputs = {QStringLiteral("  reset ")};
    d.reset_app_config_btn->click();
    // Checked straight after the click: the restart is not there yet, so it does not run inside
    // the click handler. There is no save_config either, which fits the Rejected result below.
    EXPECT_EQ(host.log, QStringList({"prepare_config_reset(true)", "reset_app_config"}));
    EXPECT_EQ(prompts->messages, QStringList({INFO + QString::fromUtf8("|Thông báo|Đã reset config ứng dụng")}));
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
    // The restart arrives from the event loop as the third log entry, after the dialog has already
    // closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.log.size() == 3; }, 5000));
    EXPECT_EQ(host.log.last(), QStringLiteral("_restart_after_reset"));
}

// The host logs the reset before it throws, so the attempt shows up in the log.
// prepare_config_reset(false) must follow it to undo the earlier true, and the dialog stays open.
TEST_F(FullConfigReset, FailedResetClearsTheFlagsAndNeverRestarts) {
    host.fail_reset = true;
    SettingsDialog& d = make(true);
    prompts->answers = {PromptAnswer::Yes};
    prompts->inputs = {QStringLiteral("RESET")};
    d.reset_app_config_btn->click();
    EXPECT_EQ(prompts->messages, QStringList({CRIT + QString::fromUtf8("|Lỗi|Không thể reset config ứng dụng:\ndisk full")}));
    QTest::qWait(400);  // past the restart's delay: nothing may have been scheduled
    EXPECT_EQ(host.log, QStringList({"prepare_config_reset(true)", "reset_app_config", "prepare_config_reset(false)"}));
    EXPECT_TRUE(d.isVisible());
}

using TrainingReportTool = ToolsTest;

TEST_F(TrainingReportTool, NoSessionsOnlyTells) {
    // A host without session data and one with an empty list must get the same message, and no
    // report may be written for either.
    for (const std::optional<QVariantList>& sessions : {std::optional<QVariantList>(), std::optional<QVariantList>(QVariantList())}) {
        prompts->messages.clear();
        host.sessions = sessions;
        bool wrote = false;
        SettingsToolsServices services;
        services.write_temp_html = [&](const QString&) {
            wrote = true;
            return QString();
        };
        set_settings_tools_services(services);
        SettingsDialog::show_all_training_reports(nullptr, host);
        EXPECT_FALSE(wrote);
        EXPECT_EQ(prompts->messages,
                  QStringList({INFO + QString::fromUtf8("|Báo cáo luyện tập|Chưa có dữ liệu phiên luyện tập nào.")}));
    }
}

// Follows the report through the replaced services: write the page, open its address, then
// schedule the deletion. The tool is static and runs here with a null parent and no dialog.
TEST_F(TrainingReportTool, ReportIsWrittenOpenedAndDeletedLater) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("report.html"));
    host.sessions = QVariantList{QVariantMap{{"start", "2025-03-05T14:20:00"}, {"end", "2025-03-05T15:20:00"}, {"mode", "Dễ"}}};
    QStringList calls;
    SettingsToolsServices services;
    services.open_url = [&](const QUrl& url) {
        calls << url.toString();
        return true;
    };
    // The file has to exist for real, because canonicalFilePath() returns an empty string for a
    // missing file and the expected address below is built from it.
    services.write_temp_html = [&](const QString& html) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html.toUtf8());
        calls << QStringLiteral("write");
        return path;
    };
    services.delete_later = [&](const QString& p, int ms) { calls << p + " " + QString::number(ms); };
    set_settings_tools_services(services);
    SettingsDialog::show_all_training_reports(nullptr, host);
    // The address uses the resolved path, while the deletion gets the path just as the writer
    // returned it. 60000 ms leaves the browser one minute to load the page.
    EXPECT_EQ(calls, QStringList({"write", "file://" + QFileInfo(path).canonicalFilePath(), path + " 60000"}));
    EXPECT_TRUE(prompts->messages.isEmpty());

    // A file that cannot be written is reported; nothing is opened or scheduled.
    calls.clear();
    // The return type is spelled out because a body that only throws would be deduced as void. The
    // other two services still record, so an empty list proves that neither was called.
    services.write_temp_html = [](const QString&) -> QString { throw Error(QStringLiteral("No space left")); };
    set_settings_tools_services(services);
    SettingsDialog::show_all_training_reports(nullptr, host);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(prompts->messages, QStringList({CRIT + QString::fromUtf8("|Lỗi|Không thể mở báo cáo:\nNo space left")}));
}

}  // namespace
}  // namespace tessaro::test
