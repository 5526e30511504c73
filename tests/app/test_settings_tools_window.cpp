// The main window's side of the settings dialog's reset tools: the open-file wipe and its save,
// the full configuration reset's rewrite, and the restart.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"

#include "app/startup/working_folder_lock.h"
#include "platform/ini/ini_file.h"
#include "persistence/app_config.h"
#include "platform/ini/ini_text.h"
#include "settings/settings_tools_services.h"
#include "trading/trading_system.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tessaro::test {
namespace {

// Base for tests of the reset tools. Each test drives the window's reset steps directly, in the
// order wipe and refresh, or prepare, rewrite and restart, and then checks the window's memory as
// well as what a later read of the disk returns.
class SettingsToolsWindow : public StateFolderTest {
protected:
    void TearDown() override {
        // The services are shared beyond a single test, and one test installs a callback that
        // captures its locals by reference; it must be gone before another test can call it.
        set_settings_tools_services({});
        StateFolderTest::TearDown();
    }
    ChartsWindow& window_with_file() { return window_on_file(data_file); }
    // The wipe test opens and later reloads this same path, so both refer to the same saved state.
    QString data_file = "/data/XAUUSD_2023.parquet";
};

TEST_F(SettingsToolsWindow, WipedSessionsAndAccountDoNotComeBackFromTheSavedState) {
    ChartsWindow& w = window_with_file();
    ClosedTradeRecord trade;
    trade.real_close_time = at(2024, 3, 5, 9, 40);
    trade.profit = 25.0;
    engine_of(*w.trading_desk()).replace_trade_history({trade});
    engine_of(*w.trading_desk()).account_balance = 12345.5;
    w.restore_practice_sessions({QVariantMap{{"start", QVariant::fromValue(at(2024, 3, 5, 9))}, {"mode", "Dễ"}}});
    w.set_practice_mode(QString::fromUtf8("Khó"));
    // Puts the trade, balance, session and mode into the saved state first; otherwise the reload
    // below would find nothing to bring back and the test would prove little.
    w.save_symbol_state_for_current_file(true);

    w._wipe_open_file_state();
    w._refresh_after_open_file_wipe();
    EXPECT_TRUE(w.engine()->trade_history().empty());
    EXPECT_EQ(w.engine()->account_balance, 0.0);
    EXPECT_EQ(w.practice_mode(), QString::fromUtf8("Bình thường"));
    EXPECT_FALSE(w.master_replay_time().has_value());
    EXPECT_FALSE(w.saving_empty_training_sessions());

    // What the next load of the file reads back.
    w.restore_practice_sessions({QVariantMap{{"mode", "stale"}}});
    // Memory now holds values that differ from the wiped ones, so the empty sessions and the 0.0
    // balance checked below must come from the load and cannot be left over from the wipe.
    engine_of(*w.trading_desk()).account_balance = 1.0;
    w.load_symbol_state(data_file, false, true, 0.0);
    EXPECT_TRUE(w.practice_sessions().isEmpty());
    EXPECT_TRUE(w.engine()->trade_history().empty());
    EXPECT_EQ(w.engine()->account_balance, 0.0);
}

TEST_F(SettingsToolsWindow, FullResetRewritesTheSettingsKeepingTheDataSetupAndAccount) {
    RecordingWindow& w = make_window();
    w.settings()->set("Settings", "theme", "Ocean Mist");
    w.settings()->set("Settings", "default_files", "/data/a.parquet");
    w.settings()->ensure_section("BacktestState");
    w.settings()->set("BacktestState", "last_file", "/data/a.parquet");
    w.settings()->ensure_section("FundChallenge");
    w.settings()->set("FundChallenge", "enabled", "True");
    // Marks the session as resetting and turns off saving on close, so closing the window cannot
    // write the old state over the reset one. Passing false further down lifts both marks.
    w._prepare_config_reset(true);
    EXPECT_TRUE(w.loading_session()->is_resetting());
    EXPECT_TRUE(w.persistence_skipped_on_close());
    w._reset_app_config();
    // Reads the file from disk with the window's own dialect, so the checks cover what was really
    // written and not just the settings in memory.
    const ini::ReadResult read = ini::read_ini_file(settings_path(), w.settings()->dialect());
    ASSERT_TRUE(read.ok());
    const ini::IniFile& file = read.document;
    EXPECT_EQ(file.get("Settings", "default_files"), "/data/a.parquet");
    // The fallback "none" comes back only when the key is missing, so this shows that the theme
    // was dropped, not set to a default.
    EXPECT_EQ(file.get("Settings", "theme", "none"), "none");
    EXPECT_EQ(file.get("Settings", "lock_funding"), "True");
    EXPECT_EQ(file.get("User", "profile"), "PRO");
    EXPECT_EQ(file.get("BacktestState", "last_file"), "/data/a.parquet");
    EXPECT_FALSE(file.has_section("FundChallenge"));
    // The settings in memory must match the rewritten file, or a later save would bring the old
    // theme back.
    EXPECT_EQ(w.settings()->get("Settings", "theme", "none"), "none");
    w._prepare_config_reset(false);
    EXPECT_FALSE(w.loading_session()->is_resetting());
    EXPECT_FALSE(w.persistence_skipped_on_close());
}

// A settings file the reader refused while the window ran (edited by hand, then read again when
// the settings dialog was cancelled) is kept aside before the reset replaces it, as at start-up.
TEST_F(SettingsToolsWindow, FullResetKeepsARejectedSettingsFileAside) {
    RecordingWindow& w = make_window();
    const std::string broken = "[Settings]\ntheme = Midnight\ntheme = Ocean Mist\n";
    write_file(settings_path(), broken);
    ASSERT_FALSE(w.app_settings()->reread_config());
    testing::internal::CaptureStderr();
    w._reset_app_config();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(settings_path() + ".rejected"), broken);
    EXPECT_NE(log.find("settings.ini could not be read (line 3: key given twice in section Settings: theme); it is kept "
                       "as settings.ini.rejected"),
              std::string::npos)
        << log;
    EXPECT_TRUE(ini::read_ini_file(settings_path(), w.settings()->dialect()).ok());
    // Kept once: the next replace writes no second copy.
    w._reset_app_config();
    // The trailing star would also catch a second copy kept under a suffixed name.
    EXPECT_EQ(QDir(working() + "/user").entryList({"settings.ini.rejected*"}, QDir::Files), QStringList{"settings.ini.rejected"});
}

TEST_F(SettingsToolsWindow, RestartStartsTheSameProgramInItsFolderAndClosesWithoutSaving) {
    RecordingWindow& w = make_window();
    w.show();
    QStringList started;
    SettingsToolsServices services;
    // The new copy inherits the mark that makes it wait for this copy's working-folder lock.
    QString restart_of;
    // Records the request instead of starting a process. The environment mark is read inside the
    // callback because that is the moment a real child would inherit it. Returning true reports a
    // successful start.
    services.start_detached = [&](const QString& program, const QStringList& arguments, const QString& folder) {
        started << program << arguments.join(' ') << folder;
        restart_of = qEnvironmentVariable(RESTART_OF_ENV);
        return true;
    };
    set_settings_tools_services(services);
    w._prepare_config_reset(true);
    // A missing file is treated as empty text, so the comparison works whether or not settings
    // were ever written.
    const std::string before = QFile::exists(settings_path()) ? read_file(settings_path()) : std::string();
    w._restart_after_reset();
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
    // The arguments are passed on without the program name, which is why the first entry is
    // skipped.
    EXPECT_EQ(started, QStringList({exe, QCoreApplication::arguments().mid(1).join(' '), QFileInfo(exe).canonicalPath()}));
    EXPECT_EQ(restart_of, QString::number(QCoreApplication::applicationPid()));
    // The mark stays in this process's environment after the restart call, so it is removed before
    // later tests can see it.
    qunsetenv(RESTART_OF_ENV);
    EXPECT_FALSE(w.isVisible());
    const std::string after = QFile::exists(settings_path()) ? read_file(settings_path()) : std::string();
    EXPECT_EQ(before, after);
}

}  // namespace
}  // namespace tessaro::test
