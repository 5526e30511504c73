// The settings writer: the sections it refreshes from the main window and the engine, the
// sections it leaves alone, the atomic replace and the rejected-file rule.
#include "config_fakes.h"

#include "platform/ini/ini_text.h"
#include "support/json.h"

#include <QFileInfo>

#include <future>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace tessaro::test {
namespace {

// The tests share one path: load() builds the configuration, the test changes the host, the engine
// or the settings in memory, save_config() writes, and reread() parses the result. The engine
// takes part only after a test sets host.engine.
class SaveConfig : public ConfigTest {
protected:
    // A loaded configuration over `file` (first run when empty).
    AppConfig& load(const std::string& file = {}) {
        // Empty text writes nothing, so a file that an earlier load() or save left in the folder
        // would be read again.
        if (!file.empty()) write_config(file);
        // A new object per load drops what the previous one remembered. The host and the engine
        // keep their state from one load to the next.
        app = std::make_unique<AppConfig>(config_path());
        app->load_config(host);
        return *app;
    }
    // Parses the file on disk again, so the checks see what was written and not what the
    // configuration holds in memory. A parse error fails the test but still returns the document.
    ini::IniFile reread() const {
        ini::ReadResult r = ini::read_ini_file(config_path(), ini::Dialect::settings_ini());
        EXPECT_TRUE(r.ok());
        return r.document;
    }
    QStringList keys(const ini::IniFile& doc, const QString& section) const {
        QStringList out;
        for (const auto& [k, v] : doc.items(section)) out << k;
        return out;
    }

    // Members are destroyed in reverse order: the configuration goes first, then the host, and
    // last the engine the host may point to.
    FakeEngine engine;
    FakeHost host;
    std::unique_ptr<AppConfig> app;
};

TEST_F(SaveConfig, KeepsUnknownSectionsAndAppendsMissingOnes) {
    load("[Settings]\ntraining_mode = reaction\ntheme = Midnight\n[AccountState]\naccount_balance = 5000.0\n"
         "[FundChallengeHistory]\nsession_1700000000 = PASSED|x\nsession_1700000000_profit = 12.5\n");
    // Setting training_mode in memory must not bring it back: the save drops the option, whether
    // it came from the file or was set later.
    app->config().set("Settings", "training_mode", "timed");
    // The section is missing from memory at the time of the save, yet has to appear in the file,
    // after the other appended ones.
    app->config().remove_section("GlobalMetrics");
    app->save_config(host);
    const ini::IniFile saved = reread();
    EXPECT_FALSE(saved.has_option("Settings", "training_mode"));
    // The three sections of the loaded file keep their order and come first; the ones it lacked
    // follow.
    EXPECT_EQ(saved.sections(), QStringList({"Settings", "AccountState", "FundChallengeHistory", "User", "Progress",
                                             "RiskProfile", "Penalty", "Funding", "BacktestState", "GlobalMetrics"}));
    EXPECT_EQ(saved.items("AccountState"), app->config().items("AccountState"));
    EXPECT_EQ(saved.get("FundChallengeHistory", "session_1700000000"), "PASSED|x");
    EXPECT_EQ(saved.get("Settings", "theme"), "Midnight");
    EXPECT_EQ(saved.get("Settings", "lock_funding"), "False");  // no engine
    EXPECT_EQ(saved.get("Settings", "has_shown_guide"), "False");
    // A file that lacked sections every save writes is kept aside as it was before the save.
    EXPECT_EQ(folder_entries(), QStringList({"settings.ini", "settings.ini.rejected"}));
}

TEST_F(SaveConfig, ProgressFromTheLevelsOwner) {
    // Negative, infinite and NaN times count as zero. Minutes are whole and come from the
    // unrounded seconds: 125.5 / 60 gives 2, and 3599.9996 gives 59 although the stored text
    // rounds up to 3600.000.
    const struct {
        double seconds;
        const char* stored;
        long long minutes;
    } cases[] = {{-5.0, "0.000", 0}, {125.5, "125.500", 2}, {3599.9996, "3600.000", 59},
                 {0.0, "0.000", 0},  {INFINITY, "0.000", 0}, {NAN, "0.000", 0}};
    load();
    for (const auto& c : cases) {
        edit_level(host.level, [&](LevelProgressSnapshot& l) {
            l.real_seconds = c.seconds;
            l.level = 3;
            l.stats.level_trades = 11;
            l.sl_count = 4;
            // A value no save produces, so the later check on practice_minutes() shows that the
            // save also hands the computed minutes back to the level's owner.
            l.practice_minutes = -1;
        });
        app->save_config(host);
        const ini::IniFile saved = reread();
        EXPECT_EQ(saved.get("Progress", "level_real_seconds"), c.stored);
        EXPECT_EQ(saved.get("Progress", "practice_minutes_counted"), QString::number(c.minutes));
        EXPECT_EQ(saved.get("Progress", "candles_counted"), QString::number(c.minutes));
        EXPECT_EQ(host.level.practice_minutes(), c.minutes);
        EXPECT_EQ(saved.get("Progress", "current_level"), "3");
        EXPECT_EQ(saved.get("Progress", "trades_completed"), "11");
        EXPECT_EQ(saved.get("Progress", "sl_consistent_count"), "4");
    }
    edit_level(host.level, [](LevelProgressSnapshot& l) {
        // Starts from a default snapshot, which drops what the loop left; the level, the trade
        // count, the windows and the balance origin checked below are its defaults.
        l = LevelProgressSnapshot{};
        // The last field counts microseconds: 7 is stored as ".000007".
        l.start_time = DateTime::from_fields(2025, 2, 3, 4, 5, 6, 7);
        l.stats.level_gross_profit = 12.3456;
        // Two decimals are rounded from the binary value. The double nearest to 2.675 lies just
        // below it, so -2.675 becomes "-2.67" and not "-2.68"; 55.555 becomes "55.55" for the same
        // reason.
        l.stats.level_gross_loss = -2.675;
        l.stats.level_win_rate = 55.555;
        l.stats.level_avg_rr = 1.0;
        l.stats.level_winning_trades = 6;
        l.stats.level_losing_trades = 2;
        l.candle_counting_locked = true;
    });
    app->save_config(host);
    const ini::IniFile saved = reread();
    EXPECT_EQ(saved.get("Progress", "current_level"), "1");
    EXPECT_EQ(saved.get("Progress", "trades_completed"), "0");
    EXPECT_EQ(saved.get("Progress", "level_start_time"), "2025-02-03T04:05:06.000007");
    EXPECT_EQ(saved.get("Progress", "level_gross_profit"), "12.35");
    EXPECT_EQ(saved.get("Progress", "level_gross_loss"), "-2.67");
    EXPECT_EQ(saved.get("Progress", "level_win_rate"), "55.55");
    EXPECT_EQ(saved.get("Progress", "level_avg_rr"), "1.0");
    EXPECT_EQ(saved.get("Progress", "level_winning_trades"), "6");
    EXPECT_EQ(saved.get("Progress", "level_losing_trades"), "2");
    EXPECT_EQ(saved.get("Progress", "is_candle_counting_locked"), "True");
    EXPECT_EQ(saved.get("Progress", "level_active_windows"), "[]");
    EXPECT_EQ(saved.get("Progress", "level_balance_origin"), "0.01");
}

TEST_F(SaveConfig, LevelWindowsAsOneLineJsonAndWithoutTheOwnerTheStoredProgressStays) {
    load("[Progress]\nlevel_active_windows = [\"old\"]\nlevel_balance_origin = 250.0\nlevel_gross_profit = 9.0\n");
    // Without an owner for the level the save has no progress to write. The stored values have to
    // survive, and current_level must not be added with a made-up value.
    host.holds_level = false;
    app->save_config(host);
    ini::IniFile saved = reread();
    EXPECT_EQ(saved.get("Progress", "level_active_windows"), "[\"old\"]");
    EXPECT_EQ(saved.get("Progress", "level_balance_origin"), "250.0");
    EXPECT_EQ(saved.get("Progress", "level_gross_profit"), "9.0");
    EXPECT_FALSE(saved.has_option("Progress", "current_level"));

    host.holds_level = true;
    edit_level(host.level, [](LevelProgressSnapshot& l) {
        // Start and end are carried as plain text, so "x" passes as it is. An absent end becomes
        // JSON null, and letters beyond ASCII are written as they are, not as escapes.
        l.active_windows = {{QStringLiteral("2025-03-01T08:00:00"), std::nullopt}, {QString::fromUtf8("Phiên sáng"), QStringLiteral("x")}};
        l.balance_origin = 0.01;
    });
    app->save_config(host);
    saved = reread();
    EXPECT_EQ(saved.get("Progress", "level_active_windows"),
              QString::fromUtf8(R"([{"start": "2025-03-01T08:00:00", "end": null}, {"start": "Phiên sáng", "end": "x"}])"));
    EXPECT_EQ(saved.get("Progress", "level_balance_origin"), "0.01");
}

TEST_F(SaveConfig, TimeframeAndGuideFlag) {
    load("[Settings]\ntimeframe = H4\n");
    // The window's own answer wins over the stored timeframe: M15 replaces H4.
    host.timeframe = [] { return std::optional<QString>("M15"); };
    app->save_config(host);
    EXPECT_EQ(reread().get("Settings", "timeframe"), "M15");

    // A window that has no answer leaves the stored value alone.
    host.timeframe = [] { return std::optional<QString>(); };
    app->config().set("Settings", "timeframe", "D1");
    app->save_config(host);
    EXPECT_EQ(reread().get("Settings", "timeframe"), "D1");

    // With neither an answer nor a stored value the save falls back to M1, and the guide flag to
    // False.
    app->config().remove_option("Settings", "timeframe");
    app->config().remove_option("Settings", "has_shown_guide");
    app->save_config(host);
    EXPECT_EQ(reread().get("Settings", "timeframe"), "M1");
    EXPECT_EQ(reread().get("Settings", "has_shown_guide"), "False");

    app->config().set("Settings", "timeframe", "W");
    app->config().remove_option("Settings", "has_shown_guide");
    // An exception from the window must not stop the save. The stored W stays, and the guide flag
    // is not filled in either, because the error also skips that step; the sections after it are
    // still written.
    host.timeframe = []() -> std::optional<QString> { throw std::runtime_error("button group gone"); };
    app->save_config(host);
    const ini::IniFile saved = reread();
    EXPECT_EQ(saved.get("Settings", "timeframe"), "W");
    EXPECT_FALSE(saved.has_option("Settings", "has_shown_guide"));
    EXPECT_EQ(saved.get("User", "profile"), "FOUNDATION");  // the save went on
}

TEST_F(SaveConfig, DataSource) {
    const struct {
        const char* name;
        std::optional<DataSelectorState> selector;
        std::optional<QString> current_file;
        const char* last_file;
        // Takes the selector's text when the selector has a usable entry, that is, a text other
        // than empty or "None" together with item data. Item data that is present but empty still
        // counts, and then the text serves as last_file too.
        const char* default_files;  // "<stored>" when unchanged
    } cases[] = {
        {"server dataset", DataSelectorState{"XAUUSD (máy chủ)", QString("tessaro:// XAUUSD ")}, std::nullopt,
         "XAUUSD__TESSARO.ksdt", "XAUUSD (máy chủ)"},
        {"loaded file with item data", DataSelectorState{"EURUSD_2023", QString("C:/data/other.parquet")},
         QString("C:/data/EURUSD_2023.parquet"), "EURUSD_2023.parquet", "EURUSD_2023"},
        {"item data path only", DataSelectorState{"Gold", QString("/data/gold/XAU_2024.parquet")}, std::nullopt,
         "XAU_2024.parquet", "Gold"},
        // The selector lost the entry of a file still loaded (it shows a header or "None"): the
        // next start names that file.
        {"entry without item data", DataSelectorState{"EURUSD_2023", std::nullopt}, QString("C:/data/EURUSD_2023.parquet"),
         "EURUSD_2023.parquet", "<stored>"},
        {"selector text None, a file loaded", DataSelectorState{"None", QString("x.parquet")},
         QString("C:/data/EURUSD_2023.parquet"), "EURUSD_2023.parquet", "<stored>"},
        {"selector text None, no file loaded", DataSelectorState{"None", QString("x.parquet")}, std::nullopt, "", "<stored>"},
        {"empty selector text", DataSelectorState{"", QString("x.parquet")}, QString("/d/EURUSD_2023.parquet"),
         "EURUSD_2023.parquet", "<stored>"},
        {"no selector, no file", std::nullopt, std::nullopt, "", "<stored>"},
        {"empty item data", DataSelectorState{"Sel", QString("")}, std::nullopt, "Sel", "Sel"},
    };
    for (const auto& c : cases) {
        // Both options start with a known value in every row. An empty last_file in the result was
        // therefore cleared by the save, and "stored.parquet" was left alone by it.
        load("[Settings]\ndefault_files = stored.parquet\n[BacktestState]\nlast_file = before.parquet\n");
        host.selector = c.selector;
        host.current_file_v = c.current_file;
        app->save_config(host);
        const ini::IniFile saved = reread();
        EXPECT_EQ(saved.get("BacktestState", "last_file"), c.last_file) << c.name;
        const std::string expected_default = std::string(c.default_files) == "<stored>" ? "stored.parquet" : c.default_files;
        EXPECT_EQ(saved.get("Settings", "default_files").toStdString(), expected_default) << c.name;
    }
}

TEST_F(SaveConfig, EngineSectionsAreRefilledInTableOrder) {
    // "old", "extra" and funding_policy_version are not in the tables of the save and have to
    // disappear, and the stored dd_lock_count of 9 has to give way to the level's 2.
    load("[RiskProfile]\nold = 1\n[Penalty]\nextra = x\ndd_lock_count = 9\n[Funding]\nfunding_policy_version = 2\n");
    host.engine = &engine;
    engine.lock_funding = true;
    // The mixed types show how values become text: the integer 50000 stays "50000", while the
    // double 2500.0 keeps its ".0". The entries are out of order on purpose, as the file follows
    // the table's order. income_usd fills income when there is no plain income, and a funding
    // reference of zero is stored as empty text.
    engine.risk_profile = {{"exp_factor", 1.2}, {"income_usd", QString("1200")}, {"assets", 50000LL},
                           {"real_usd", 2500.0}, {"risk_level", QString("Trung bình")}, {"funding_reference", 0.0}};
    engine.funding_reference_source_v.emplace(QString("survey"));
    engine.margin_call_count_v = 2;
    engine.last_margin_call_time_v = DateTime::from_fields(2025, 2, 28, 23, 15);
    engine.lock_until_v = DateTime::from_fields(2025, 3, 1, 12);
    // A reason that is present but holds no value is stored as "None", unlike the unset trading
    // lock fields, which become empty text.
    engine.lock_reason_v.emplace(std::monostate{});
    engine.funding.total_deposited = 1000.0;
    engine.funding.total_profit = -12.25;
    // The date is a day behind, so the day check made during the save starts a new cycle. The file
    // then holds 2025-03-01, the completed cycles fall from 3 to 0 and the used amount from 400 to
    // 0, while the limit and the totals stay.
    engine.funding.funding_cycle_date = QStringLiteral("2025-02-28");  // yesterday for the clock
    engine.funding.funding_cycles_completed = 3;
    engine.funding.funding_cycle_used = 400.0;
    engine.funding.funding_cycle_limit = 1e-05;
    engine.funding.deposit_lock_until = DateTime::from_fields(2025, 3, 2);
    engine.funding.deposit_lock_reason = QStringLiteral("Nạp quá 100% hạn mức");
    engine.funding.margin_call_daily_count = 1;
    host.user_profile_v = QStringLiteral("DISCIPLINED");
    // The Penalty section has two sources: margin calls and the lock come from the engine, the
    // drawdown and streak values from the level. Limits without a value are stored as "None".
    host.level.restore_penalty(LevelPenalty{.dd_violation_count = 3, .dd_penalty_added = 2.5, .current_dd_limit = std::nullopt,
                                            .streak_lock_count = 1, .dd_lock_count = 2, .hard_dd_cap = std::nullopt});
    app->save_config(host);

    const ini::IniFile saved = reread();
    EXPECT_EQ(saved.get("Settings", "lock_funding"), "True");
    // Comparing whole lists checks the order of the options and the absence of others, not just
    // their values.
    EXPECT_EQ(saved.items("RiskProfile"), (std::vector<std::pair<QString, QString>>{
                                              {"income", "1200"},
                                              {"assets", "50000"},
                                              {"real_usd", "2500.0"},
                                              {"funding_reference", ""},
                                              {"funding_source", "survey"},
                                              {"profile", "DISCIPLINED"},
                                              {"risk_level", "Trung bình"},
                                              {"exp_factor", "1.2"},
                                          }));
    EXPECT_EQ(saved.items("Penalty"), (std::vector<std::pair<QString, QString>>{
                                          {"margin_call_count", "2"},
                                          {"last_margin_call_time", "2025-02-28T23:15:00"},
                                          {"lock_until", "2025-03-01T12:00:00"},
                                          {"lock_reason", "None"},
                                          {"streak_lock_count", "1"},
                                          {"dd_lock_count", "2"},
                                          {"dd_violation_count", "3"},
                                          {"current_dd_limit", "None"},
                                          {"dd_penalty_added", "2.5"},
                                          {"hard_dd_cap", "None"},
                                      }));
    // An assertion that ends the test, since the next line would read past the end of an empty
    // list. One save makes one day check, with the time of the test's clock.
    ASSERT_EQ(engine.day_checks.size(), 1u);
    EXPECT_EQ(engine.day_checks[0], clock.now());
    EXPECT_EQ(saved.items("Funding"), (std::vector<std::pair<QString, QString>>{
                                          {"total_deposited", "1000.0"},
                                          {"total_withdrawn", "0.0"},
                                          {"total_profit", "-12.25"},
                                          {"total_withdrawn_profit", "0.0"},
                                          {"funding_cycle_date", "2025-03-01"},
                                          {"funding_cycles_completed", "0"},
                                          {"funding_cycle_used", "0.0"},
                                          {"funding_cycle_limit", "1e-05"},
                                          {"funding_withdrawal_credit", "0.0"},
                                          {"deposit_lock_until", "2025-03-02T00:00:00"},
                                          {"deposit_lock_reason", "Nạp quá 100% hạn mức"},
                                          {"margin_call_date", ""},
                                          {"margin_call_daily_count", "1"},
                                          {"trading_lock_until", ""},
                                          {"trading_lock_reason", ""},
                                      }));
    // reread() turns the doubled percent sign back into one, so the escape can be seen only in the
    // raw text.
    EXPECT_NE(file_text().find("deposit_lock_reason = Nạp quá 100%% hạn mức\n"), std::string::npos);

    // The null limits come back as null at the next start.
    FakeHost next;
    // Both limits start at 1.0, so finding them empty after the load proves that "None" in the
    // file cleared them and that they were not just left untouched.
    next.level.restore_penalty(LevelPenalty{.current_dd_limit = 1.0, .hard_dd_cap = 1.0});
    AppConfig again(config_path());
    again.load_config(next);
    EXPECT_EQ(next.level.penalty().current_dd_limit, std::nullopt);
    EXPECT_EQ(next.level.penalty().hard_dd_cap, std::nullopt);
    EXPECT_EQ(next.level.penalty().streak_lock_count, 1);
    EXPECT_TRUE(again.config().has_section("GlobalMetrics"));
}

TEST_F(SaveConfig, RiskProfileFallbacks) {
    load("[RiskProfile]\nincome = 900\n");
    host.engine = &engine;
    // The engine has no risk profile yet, so the stored section stays exactly as it was; not even
    // the profile name is added.
    app->save_config(host);
    EXPECT_EQ(reread().items("RiskProfile"), (std::vector<std::pair<QString, QString>>{{"income", "900"}}));

    // With both incomes given, the plain one wins: 100, not 200.
    engine.risk_profile = {{"income", 100LL}, {"income_usd", 200LL}, {"funding_reference", 750.0}};
    // Present but zero is not the same as absent: the engine's 0 hides the 750 of the risk profile
    // and is then stored as empty text.
    engine.funding_reference_v.emplace(0LL);
    host.user_profile_v.reset();
    app->save_config(host);
    const ini::IniFile saved = reread();
    EXPECT_EQ(saved.get("RiskProfile", "income"), "100");
    EXPECT_EQ(saved.get("RiskProfile", "assets"), "");
    EXPECT_EQ(saved.get("RiskProfile", "funding_reference"), "");  // the engine's own zero wins
    EXPECT_EQ(saved.get("RiskProfile", "funding_source"), "");
    // A window without a profile stores the one of a trader who chose none, in both sections.
    EXPECT_EQ(saved.get("RiskProfile", "profile"), "FOUNDATION");
    EXPECT_EQ(saved.get("User", "profile"), "FOUNDATION");
}

TEST_F(SaveConfig, ErrorsOfTheDayRollOverAreIgnored) {
    load();
    host.engine = &engine;
    // The check of the day throws, yet the Funding section still has to be written with the
    // amounts the engine holds.
    engine.day_check_throws = true;
    engine.funding.total_withdrawn = 5.0;
    app->save_config(host);
    EXPECT_EQ(reread().get("Funding", "total_withdrawn"), "5.0");
}

TEST_F(SaveConfig, EngineWithItsOwnSettingsObjectGetsACopyOfSettings) {
    load("[Settings]\ntheme = Midnight\n");
    ini::IniFile own;
    own.add_section("Settings");
    // An option the main settings do not have. Equal lists after the save show that the section
    // was replaced and not merged, as a merge would keep "stale".
    own.set("Settings", "stale", "1");
    engine.own_config = &own;
    host.engine = &engine;
    app->save_config(host);
    EXPECT_EQ(own.items("Settings"), app->config().items("Settings"));
    // Source and target are now one object. Clearing the target before copying would lose every
    // setting here, so the theme has to survive.
    engine.own_config = &app->config();  // the usual case: the very same object
    app->save_config(host);
    EXPECT_EQ(reread().get("Settings", "theme"), "Midnight");
}

TEST_F(SaveConfig, LineBreaksAndPercentSignsNeverBreakTheFile) {
    load();
    // Memory holds a single percent sign, and the same text has to come back from the file.
    app->config().set("User", "survey_data", "{\"goal\": \"lãi 10%/tháng\"}");
    // Written as it stands, this note would open a second Penalty section with a lock count of 99.
    // The save joins its lines with blanks, so it remains one value and the real count stays 0.
    app->config().set("Settings", "note", "dòng một\n[Penalty]\ndd_lock_count = 99");
    app->save_config(host);
    const ini::IniFile saved = reread();
    EXPECT_EQ(saved.get("User", "survey_data"), "{\"goal\": \"lãi 10%/tháng\"}");
    EXPECT_EQ(saved.get("Settings", "note"), "dòng một [Penalty] dd_lock_count = 99");
    EXPECT_EQ(saved.get("Penalty", "dd_lock_count"), "0");
}

TEST_F(SaveConfig, ConfigLockIsHeldForTheSaveAndReleased) {
    load();
    std::mutex lock;
    host.lock = &lock;
    bool held_during_save = false;
    // The save calls this function while it collects the settings, which makes it a place to look
    // at the lock from within the save.
    host.timeframe = [&] {
        // The attempt runs on another thread, because calling try_lock on a std::mutex the same
        // thread already owns is undefined. A lock that was obtained is given back at once, and
        // get() waits for the answer before the save goes on.
        held_during_save = !std::async(std::launch::async, [&] {
                                const bool got = lock.try_lock();
                                if (got) lock.unlock();
                                return got;
                            }).get();
        return std::optional<QString>("H1");
    };
    app->save_config(host);
    EXPECT_TRUE(held_during_save);
    // Taking the lock succeeds only if the save has released it. It has to be unlocked again, as a
    // mutex must not be destroyed while held.
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

// Runs `f` on a thread without the capabilities that let root ignore file permissions.
template <class F>
void without_permission_override(F f) {
    // Linux keeps capabilities per thread, and the raw system call changes just the calling one.
    // The rest of the test process keeps its rights, and they need no restoring.
    std::thread worker([&] {
        // Process id 0 means the calling thread. This form of the call describes 64 capabilities
        // in two blocks of 32 bits, hence the array of two.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capget, &header, data) == 0) {
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
                // The division picks the block and the remainder the bit. The three capabilities
                // have the numbers 1 to 3, so all of them are cleared in the first block.
                data[cap / 32].effective &= ~(1u << (cap % 32));
            }
            syscall(SYS_capset, &header, data);
        }
        // Runs whether or not the capabilities could be read; an ordinary user is bound by file
        // permissions anyway.
        f();
    });
    // Waiting here keeps what `f` refers to alive until it is done, and the caller can check the
    // result right after.
    worker.join();
}

TEST_F(SaveConfig, AFailedReplaceLeavesTheOldFileAndNoTemporaryFile) {
    load("[Settings]\ntheme = Midnight\n");
    const std::string before = file_text();
    // Creating or renaming a file needs write permission on the folder, so taking it away makes
    // the replace fail while settings.ini stays readable.
    ASSERT_TRUE(QFile::setPermissions(user_dir(), QFile::ReadOwner | QFile::ExeOwner));
    without_permission_override([&] { app->save_config(host); });
    // Permissions return before the checks, since the later steps and the removal of the folder
    // need to write there.
    QFile::setPermissions(user_dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(file_text(), before);
    EXPECT_EQ(folder_entries(), QStringList({"settings.ini"}));
    EXPECT_EQ(app->config().get("Settings", "lock_funding"), "False");  // memory keeps the changes

    // The rename itself fails: the target is a folder.
    AppConfig blocked(user_dir() + QStringLiteral("/folder.ini"));
    // The folder has content, so a rename cannot put a file in its place.
    ASSERT_TRUE(QDir().mkpath(user_dir() + QStringLiteral("/folder.ini/inside")));
    blocked.save_config(host);
    EXPECT_TRUE(QFileInfo(user_dir() + QStringLiteral("/folder.ini")).isDir());
    // folder.ini exists as a folder and is not in this list, but a temporary file left behind
    // would be.
    EXPECT_EQ(folder_entries(), QStringList({"settings.ini"}));

    // A failed save must not block later ones: the same configuration writes its changes once the
    // folder allows it.
    app->save_config(host);
    EXPECT_EQ(reread().get("Settings", "lock_funding"), "False");
}

TEST_F(SaveConfig, ARejectedFileIsKeptBeforeTheFirstSave) {
    const std::string broken = "[FundChallenge]\nenabled = True\n[UI]\ncols = a\ncols = b\n";
    load(broken);
    // Every section its readable lines hold is carried, the last of a key given twice.
    EXPECT_EQ(app->config().get("FundChallenge", "enabled"), "True");
    EXPECT_EQ(app->config().get("UI", "cols"), "b");
    testing::internal::CaptureStderr();
    app->save_config(host);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log,
              "[Tessaro core] settings.ini could not be read (line 5: key given twice in section UI: cols); it is kept as "
              "settings.ini.rejected and new settings are written\n");
    EXPECT_EQ(read_file(config_path() + QStringLiteral(".rejected")), broken);
    EXPECT_TRUE(reread().has_section("Penalty"));

    // The file on disk is well formed by now, so a second save has nothing to keep and nothing to
    // report.
    testing::internal::CaptureStderr();
    app->save_config(host);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A second rejected file gets a time stamp; the first one stays.
    load(broken + "junk\n");
    testing::internal::CaptureStderr();
    app->save_config(host);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("settings.ini.rejected-20250301-093015"), std::string::npos);
    EXPECT_EQ(read_file(config_path() + QStringLiteral(".rejected")), broken);
    EXPECT_EQ(read_file(config_path() + QStringLiteral(".rejected-20250301-093015")), broken + "junk\n");
}

TEST_F(SaveConfig, ARejectedFileThatCannotBeKeptIsNotReplaced) {
    // An option ahead of any section header makes the file unreadable as settings.
    const std::string broken = "key = before any section\n";
    load(broken);
    // Without write permission no copy can be placed beside the file. Replacing it anyway would
    // destroy the user's only copy, so the save has to give up.
    ASSERT_TRUE(QFile::setPermissions(user_dir(), QFile::ReadOwner | QFile::ExeOwner));
    testing::internal::CaptureStderr();
    without_permission_override([&] { app->save_config(host); });
    // Nothing was kept, so the message that names a kept copy must not appear.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    QFile::setPermissions(user_dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(file_text(), broken);
    EXPECT_EQ(folder_entries(), QStringList({"settings.ini"}));
}

}  // namespace
}  // namespace tessaro::test
