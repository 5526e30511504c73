// Loading settings.ini at start: the first-run file, the language, the values copied into the
// main window and the engine, and files the reader rejects.
#include "config_fakes.h"

#include "platform/ini/ini_text.h"

#include <QDateTime>
#include <QProcess>

#include <cmath>

namespace tessaro::test {
namespace {

using LoadConfig = ConfigTest;

// Compares with a reference file; on a mismatch the output is left beside the build and
// `diff -u` is shown.
void expect_same_as_reference(const std::string& actual, const QString& reference) {
    const std::string expected = read_file(reference);
    if (actual == expected) return;
    const QString out = QDir::current().filePath(QFileInfo(reference).fileName() + QStringLiteral(".actual"));
    write_file(out, actual);
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), reference, out});
    diff.waitForFinished();
    ADD_FAILURE() << "differs from " << reference.toStdString() << "; output kept as " << out.toStdString() << "\n"
                  << diff.readAllStandardOutput().toStdString();
}

TEST_F(LoadConfig, FirstRunWritesTheDefaultFileAndKeepsVietnamese) {
    set_ui_language(QStringLiteral("vi"));
    AppConfig app(config_path());
    FakeHost host;
    edit_level(host.level, [](LevelProgressSnapshot& l) {
        l.level = 4;
        l.practice_minutes = l.stats.level_trades = l.sl_count = 9;
    });
    app.load_config(host);

    expect_same_as_reference(file_text(), data_path(QStringLiteral("persistence/first_run_settings.ini")));
    EXPECT_EQ(ui_language(), "vi");
    EXPECT_EQ(QLocale().name(), QLocale::c().name());  // the default locale is left alone
    EXPECT_EQ(host.user_profile_v, "PRO");
    EXPECT_EQ(host.level.level(), 1);
    EXPECT_EQ(host.level.practice_minutes(), 0);
    EXPECT_EQ(host.level.stats().level_trades, 0);
    EXPECT_EQ(host.level.sl_count(), 0);
    EXPECT_EQ(host.level.practice_seconds(), 0.0);
    EXPECT_EQ(host.level.start_time(), clock.now());
    EXPECT_EQ(host.level_windows_loads, 1);
    EXPECT_EQ(host.level.penalty().current_dd_limit, 12.0);
    EXPECT_EQ(host.level.penalty().hard_dd_cap, 30.0);
    EXPECT_FALSE(app.config().has_option("Settings", "ui_language"));
    EXPECT_EQ(folder_entries(), QStringList({"settings.ini"}));
}

TEST_F(LoadConfig, FirstRunWithoutAFolderKeepsTheDefaultsInMemoryOnly) {
    write_file(dir.path() + QStringLiteral("/blocker"), "a file where the folder should be");
    AppConfig app(dir.path() + QStringLiteral("/blocker/user/settings.ini"));
    FakeHost host;
    host.user_profile_v = QStringLiteral("DISCIPLINED");
    app.load_config(host);
    EXPECT_EQ(app.config().sections(), QStringList({"Settings", "User", "RiskProfile", "Penalty", "Funding",
                                                    "BacktestState", "Progress", "GlobalMetrics"}));
    EXPECT_EQ(host.user_profile_v, "DISCIPLINED");  // loading ended before the profile step
}

TEST_F(LoadConfig, InterfaceLanguageAndLocale) {
    const struct {
        const char* file;
        const char* language;
        const char* locale;
    } cases[] = {
        {"[Settings]\nui_language = EN\n", "en", "en_US"},
        {"[Settings]\nui_language = en\n", "en", "en_US"},
        {"[Settings]\nui_language = de\n", "vi", "vi_VN"},
        {"[Settings]\nui_language = \n", "vi", "vi_VN"},
        {"[Settings]\ntheme = Midnight\n", "vi", "vi_VN"},
        {"[User]\nprofile = PRO\n", "vi", "vi_VN"},
    };
    for (const auto& c : cases) {
        set_ui_language(QStringLiteral("en"));
        QLocale::setDefault(QLocale::c());
        write_config(c.file);
        AppConfig app(config_path());
        FakeHost host;
        app.load_config(host);
        EXPECT_EQ(ui_language(), c.language) << c.file;
        EXPECT_EQ(QLocale().name(), c.locale) << c.file;
        EXPECT_EQ(file_text(), c.file) << "loading never writes an existing file";
    }
}

TEST_F(LoadConfig, ProgressMinutesAndTrades) {
    const struct {
        const char* seconds;
        double level_real_seconds;
        long long minutes;
    } cases[] = {{"3599.9", 3599.9, 59}, {"3600", 3600.0, 60}, {"-10", 0.0, 0}, {"125.500", 125.5, 2}};
    for (const auto& c : cases) {
        write_config(std::string("[Progress]\ncurrent_level = 3\nlevel_real_seconds = ") + c.seconds +
                     "\ntrades_completed = 7\nsl_consistent_count = 5\nlevel_start_time = 2025-02-01T08:00:00\n");
        AppConfig app(config_path());
        FakeHost host;
        app.load_config(host);
        EXPECT_EQ(host.level.practice_seconds(), c.level_real_seconds) << c.seconds;
            EXPECT_EQ(host.level.level(), 3);
        EXPECT_EQ(host.level.practice_minutes(), c.minutes) << c.seconds;
        EXPECT_EQ(host.level.stats().level_trades, 7);
        EXPECT_EQ(host.level.sl_count(), 5);
        EXPECT_EQ(host.level.practice_minutes(), c.minutes) << c.seconds;
        EXPECT_EQ(host.level.stats().level_trades, 7);
        EXPECT_EQ(host.level.start_time(), DateTime::from_fields(2025, 2, 1, 8));
        EXPECT_EQ(host.level_windows_loads, 1);
        // Missing sections are added in memory.
        EXPECT_EQ(app.config().sections(), QStringList({"Progress", "Settings", "User", "GlobalMetrics",
                                                        "RiskProfile", "Penalty", "Funding", "BacktestState"}));
    }
}

TEST_F(LoadConfig, LevelStartTimeFallsBackToNowAndKeepsItsWallClock) {
    const struct {
        const char* value;
        DateTime expected;
    } cases[] = {
        {"", DateTime::from_fields(2025, 3, 1, 9, 30, 15)},
        {"yesterday", DateTime::from_fields(2025, 3, 1, 9, 30, 15)},
        {"2025-01-05T10:00:00+07:00", DateTime::from_fields(2025, 1, 5, 10)},
        {"2025-01-05 10:00:00.250000", DateTime::from_fields(2025, 1, 5, 10, 0, 0, 250000)},
    };
    for (const auto& c : cases) {
        write_config(std::string("[Progress]\nlevel_start_time = ") + c.value + "\n");
        AppConfig app(config_path());
        FakeHost host;
        app.load_config(host);
        EXPECT_EQ(host.level.start_time(), c.expected) << c.value;
        EXPECT_TRUE(app.config().has_section("Penalty")) << "loading goes on: " << c.value;
    }
}

TEST_F(LoadConfig, AnUnparsableValueEndsLoadingThere) {
    write_config("[Progress]\nlevel_real_seconds = 90\ncurrent_level = 2.0\n[Penalty]\ndd_lock_count = 3\n");
    AppConfig app(config_path());
    FakeHost host;
    edit_level(host.level, [](LevelProgressSnapshot& l) {
        l.penalty.dd_lock_count = -1;
        l.practice_minutes = -1;
    });
    app.load_config(host);
    EXPECT_EQ(host.level.practice_seconds(), 90.0);
    EXPECT_EQ(host.level.level(), 1);  // the constructor's value stays
    EXPECT_EQ(host.level.practice_minutes(), -1);
    EXPECT_EQ(host.level.penalty().dd_lock_count, -1);
    EXPECT_EQ(host.level_windows_loads, 0);
    // Missing sections are not added, but for the deposits' hold while the day of a file that
    // lost its [Funding] lasts.
    EXPECT_EQ(app.config().sections(), QStringList({"Progress", "Penalty", "Funding"}));
}

TEST_F(LoadConfig, SecondsWithoutAWholeMinuteCountEndLoading) {
    for (const char* seconds : {"inf", "nan", "1e300"}) {
        write_config(std::string("[Progress]\nlevel_real_seconds = ") + seconds + "\ncurrent_level = 4\n");
        AppConfig app(config_path());
        FakeHost host;
        app.load_config(host);
        // The practice clock never takes a count it could not save again.
        EXPECT_EQ(host.level.practice_seconds(), 0.0) << seconds;
        EXPECT_EQ(host.level.level(), 1) << seconds;
        EXPECT_FALSE(app.config().has_section("Penalty")) << seconds;
    }
}

TEST_F(LoadConfig, PenaltyValuesWithNullLimitsRoundTrip) {
    write_config(
        "[Penalty]\ndd_lock_count = 2\ndd_violation_count = 4\ndd_penalty_added = 1.5\ncurrent_dd_limit = None\n"
        "hard_dd_cap = None\nstreak_lock_count = 1\n");
    AppConfig app(config_path());
    FakeHost host;
    edit_level(host.level, [](LevelProgressSnapshot& l) { l.penalty.current_dd_limit = l.penalty.hard_dd_cap = 5.0; });
    app.load_config(host);
    EXPECT_EQ(host.level.penalty(), (LevelPenalty{.dd_violation_count = 4, .dd_penalty_added = 1.5, .current_dd_limit = std::nullopt,
                                          .streak_lock_count = 1, .dd_lock_count = 2, .hard_dd_cap = std::nullopt}));
    EXPECT_TRUE(app.config().has_section("GlobalMetrics"));  // loading ran to its end
}

TEST_F(LoadConfig, PenaltyLimitsReadInfinityAndStopAtOtherText) {
    write_config("[Penalty]\ndd_lock_count = 2\ncurrent_dd_limit = inf\nhard_dd_cap = none\nstreak_lock_count = 1\n");
    AppConfig app(config_path());
    FakeHost host;
    app.load_config(host);
    ASSERT_TRUE(host.level.penalty().current_dd_limit);
    EXPECT_TRUE(std::isinf(*host.level.penalty().current_dd_limit));
    EXPECT_EQ(host.level.penalty().hard_dd_cap, std::nullopt);  // the constructor's null stays
    EXPECT_EQ(host.level.penalty().streak_lock_count, 0);
    EXPECT_EQ(host.level.penalty().dd_lock_count, 2);  // read before the unreadable key: kept
    EXPECT_FALSE(app.config().has_section("Settings"));
}

TEST_F(LoadConfig, NoPenaltySectionGivesTheDefaultsInMemoryOnly) {
    write_config("[Settings]\ntimeframe = M5\n");
    AppConfig app(config_path());
    FakeEngine engine;
    FakeHost host;
    host.engine = &engine;
    edit_level(host.level, [](LevelProgressSnapshot& l) {
        l.penalty.dd_lock_count = l.penalty.dd_violation_count = l.penalty.streak_lock_count = 7;
        l.penalty.dd_penalty_added = 7.0;
    });
    app.load_config(host);
    EXPECT_EQ(host.level.penalty(), (LevelPenalty{.current_dd_limit = 12.0, .hard_dd_cap = 30.0}));
    EXPECT_FALSE(engine.lock_reason_was_set);
    EXPECT_TRUE(app.config().has_section("Penalty"));
    EXPECT_TRUE(app.config().items("Penalty").empty());
    EXPECT_EQ(file_text(), "[Settings]\ntimeframe = M5\n");
}

TEST_F(LoadConfig, AnExistingEngineGetsTheLockState) {
    const struct {
        const char* penalty;
        std::optional<DateTime> lock_until;
        std::optional<QString> lock_reason;
        long long margin_calls;
    } cases[] = {
        {"lock_until = 2025-03-01T10:00:00+07:00\nlock_reason = \nmargin_call_count = 2\n",
         DateTime::from_fields(2025, 3, 1, 3), QString(""), 2},
        {"lock_until = 2025-03-01T10:00:00\nlock_reason = Chuỗi thua\n", DateTime::from_fields(2025, 3, 1, 10),
         QString("Chuỗi thua"), 0},
        {"lock_until = soon\n", std::nullopt, std::nullopt, 0},
        {"lock_until = \n", std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        write_config(std::string("[Penalty]\n") + c.penalty + "last_margin_call_time = 2025-02-28T23:00:00Z\n");
        AppConfig app(config_path());
        FakeEngine engine;
        engine.lock_until_v = DateTime::from_fields(2000, 1, 1);
        FakeHost host;
        host.engine = &engine;
        app.load_config(host);
        EXPECT_EQ(engine.lock_until_v, c.lock_until) << c.penalty;
        EXPECT_TRUE(engine.lock_reason_was_set);
        EXPECT_EQ(engine.lock_reason_set, c.lock_reason) << c.penalty;
        EXPECT_EQ(engine.margin_call_count_v, c.margin_calls) << c.penalty;
        EXPECT_EQ(engine.last_margin_call_time_v, DateTime::from_fields(2025, 2, 28, 23));
    }
}

TEST_F(LoadConfig, PercentSignsFollowTheDoubledRule) {
    write_config("[User]\nprofile = 100%% PRO\n[Penalty]\ndd_lock_count = 1\nlock_reason = 50% loss\n");
    AppConfig app(config_path());
    FakeEngine engine;
    FakeHost host;
    host.engine = &engine;
    app.load_config(host);
    EXPECT_EQ(host.user_profile_v, "100% PRO");
    EXPECT_EQ(host.level.penalty().dd_lock_count, 1);
    EXPECT_TRUE(engine.lock_until_v == std::nullopt);
    EXPECT_FALSE(engine.lock_reason_was_set);  // a lone "%" ends loading at that value
    EXPECT_FALSE(app.config().has_section("Settings"));
}

// A file an editor saved with a byte-order mark, with either line end, is read past the mark and
// not rejected: nothing of it is kept aside at the next save.
TEST_F(LoadConfig, AByteOrderMarkIsReadPast) {
    for (std::string end : {"\n", "\r\n"}) {
        std::string file = "\xEF\xBB\xBF[User]" + end + "profile = FOUNDATION" + end + "[Penalty]" + end + "current_dd_limit = 8.0" + end;
        for (const char* section : {"Settings", "RiskProfile", "Funding", "BacktestState", "Progress", "GlobalMetrics"})
            file += std::string("[") + section + "]" + end;
        write_config(file);
        AppConfig app(config_path());
        FakeHost host;
        app.load_config(host);
        EXPECT_FALSE(app.rejected_reason().has_value()) << app.rejected_reason()->toStdString();
        EXPECT_EQ(host.user_profile_v, "FOUNDATION");
        EXPECT_EQ(host.level.penalty().current_dd_limit, 8.0);
    }
}

// A rejected file stays on disk as it is; what its readable lines say of each section goes over
// the first-run values (the last of a key given twice), sections of other names included.
TEST_F(LoadConfig, ARejectedFileContributesItsReadableLinesAndStaysOnDisk) {
    struct Row {
        const char* file;
        const char* profile;
        double dd_limit;
        const char* other_section = nullptr;  // carried after the first-run sections
    };
    const Row rows[] = {
        {"profile = PRO\n[User]\nprofile = FOUNDATION\n", "FOUNDATION", 12.0},
        {"[User]\nprofile = FOUNDATION\n[User]\nsurvey_completed = True\n", "FOUNDATION", 12.0},
        {"[User]\nprofile = FOUNDATION\nProfile = PRO\n", "PRO", 12.0},
        {"[User]\nprofile = FOUNDATION\nthis line is neither\n", "FOUNDATION", 12.0},
        {"[User]\nprofile = FOUND\xFF" "ATION\n[Penalty]\ncurrent_dd_limit = 8.0\n", "PRO", 8.0},
        {"[Penalty]\ncurrent_dd_limit = 8.0\n[FundChallenge]\nenabled = True\n[Penalty]\ncurrent_dd_limit = 9.5\n[Funding]\nfunding_cycle_li",
         "PRO", 9.5, "FundChallenge"},
    };
    for (const Row& row : rows) {
        write_config(row.file);
        AppConfig app(config_path());
        app.config().add_section("Memory");
        FakeHost host;
        host.user_profile_v = QStringLiteral("DISCIPLINED");
        set_ui_language(QStringLiteral("vi"));
        app.load_config(host);
        QStringList sections{"Memory",        "Settings", "User",         "RiskProfile", "Penalty",
                             "Funding",       "BacktestState", "Progress", "GlobalMetrics"};
        if (row.other_section) sections << row.other_section;
        EXPECT_EQ(app.config().sections(), sections) << row.file;
        EXPECT_EQ(app.config().get("User", "profile"), row.profile) << row.file;
        EXPECT_EQ(app.config().get("Settings", "display_vietnam_time"), "True") << row.file;
        EXPECT_EQ(host.user_profile_v, row.profile) << row.file;
        EXPECT_EQ(host.level.penalty().current_dd_limit, row.dd_limit) << row.file;
        EXPECT_EQ(host.level.penalty().hard_dd_cap, 30.0) << row.file;
        EXPECT_EQ(ui_language(), "vi");
        EXPECT_EQ(QLocale().name(), QLocale::c().name());
        EXPECT_TRUE(app.rejected_reason().has_value()) << row.file;
        EXPECT_EQ(app.rejected_at_load(), app.rejected_reason()) << row.file;
        EXPECT_EQ(file_text(), row.file);
    }
}

// A rejected file that names its interface language keeps it; kept aside on demand, once.
TEST_F(LoadConfig, ARejectedFileKeepsItsLanguageAndIsKeptAsideOnDemand) {
    const std::string file = "[Settings]\nui_language = EN\ntheme = Midnight\ntheme = Ocean Mist\n";
    write_config(file);
    AppConfig app(config_path());
    FakeHost host;
    app.load_config(host);
    EXPECT_EQ(ui_language(), "en");
    EXPECT_EQ(app.config().get("Settings", "theme"), "Ocean Mist");
    EXPECT_EQ(*app.rejected_at_load(), "line 4: key given twice in section Settings: theme");
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.keep_rejected_now(), config_path() + ".rejected");
    EXPECT_EQ(app.keep_rejected_now(), config_path() + ".rejected");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("kept as settings.ini.rejected"), std::string::npos);
    EXPECT_EQ(read_file(config_path() + ".rejected"), file);
    EXPECT_EQ(app.rejected_at_load(), QString("line 4: key given twice in section Settings: theme"));
    EXPECT_FALSE(app.rejected_reason());
    set_ui_language(QStringLiteral("vi"));
    QLocale::setDefault(QLocale::c());
}

// A file that lacks a section every save writes, as one cut at a line's end after [Progress], is
// no first run: the sections it lacks are refused, and the file is kept aside before a save writes
// over what it still holds. The day's funding cycles and the deposits' cooldown went with
// [Funding]: while the day the file was written lasts, the deposits wait for midnight, so that the
// cooldown is never lifted; a file written on an earlier day lost none of them (the day roll clears
// them). Loading added the sections empty in silence, and the next save wrote [Funding] with
// nothing in it.
TEST_F(LoadConfig, AFileThatLacksASectionEverySaveWritesIsRefusedAndHoldsTheDaysDeposits) {
    const std::string cut = "[Settings]\ntimeframe = M1\nlock_funding = True\n\n[User]\nprofile = PRO\n\n[RiskProfile]\n\n"
                            "[Penalty]\nmargin_call_count = 0\n\n[BacktestState]\nlast_file = XAUUSD.parquet\n\n"
                            "[Progress]\ncurrent_level = 5\n";
    const struct Row {
        const char* name;
        QDateTime written;
        std::optional<DateTime> held;
    } rows[] = {
        {"written today", QDateTime(QDate(2025, 3, 1), QTime(8, 0)), DateTime::from_fields(2025, 3, 2)},
        {"written yesterday", QDateTime(QDate(2025, 2, 28), QTime(23, 59)), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        write_config(cut);
        {
            QFile file(config_path());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(row.written, QFileDevice::FileModificationTime));
        }
        AppConfig app(config_path());
        FakeHost host;
        app.load_config(host);
        EXPECT_EQ(app.lacking_sections(), QStringList({"GlobalMetrics", "Funding"}));
        ASSERT_TRUE(app.rejected_reason());
        EXPECT_EQ(*app.rejected_reason(), "no [GlobalMetrics], no [Funding]");
        EXPECT_EQ(host.level.level(), 5);
        EXPECT_EQ(app.deposits_held_until(), row.held);
        EXPECT_EQ(app.config().value("Funding", "deposit_lock_until"),
                  row.held ? std::optional<QString>("2025-03-02T00:00:00") : std::nullopt);
        EXPECT_EQ(app.config().value("Funding", "funding_cycle_date"),
                  row.held ? std::optional<QString>("2025-03-01") : std::nullopt);
        EXPECT_EQ(app.keep_rejected_now(), config_path() + ".rejected");
        EXPECT_EQ(read_file(config_path() + ".rejected"), cut);
        QFile::remove(config_path() + ".rejected");
    }
    // A whole file lacks nothing, and a first run keeps its defaults.
    for (const bool first_run : {false, true}) {
        if (!first_run) write_config(read_file(data_path(QStringLiteral("persistence/first_run_settings.ini"))));
        if (first_run) QFile::remove(config_path());
        AppConfig app(config_path());
        FakeHost host;
        app.load_config(host);
        EXPECT_TRUE(app.lacking_sections().isEmpty()) << first_run;
        EXPECT_FALSE(app.rejected_reason()) << first_run;
        EXPECT_FALSE(app.deposits_held_until()) << first_run;
    }
}

// A file found where no account was ever kept was written by hand before the first start: its
// keys go over the first-run sections, in memory (the file stays as written until a save), its language is taken, and nothing is refused, kept aside or held, however
// few sections it has. Read as a cut file, it was told lacking seven sections and held the deposits.
TEST_F(LoadConfig, AHandWrittenFileBeforeTheFirstStartGoesOverTheFirstRunSections) {
    const std::string written = "[Settings]\nui_language = EN\nlock_funding = False\n\n[Penalty]\ncurrent_dd_limit = 8.0\n";
    write_config(written);
    AppConfig app(config_path());
    FakeHost host;
    host.account_kept = false;
    app.load_config(host);
    EXPECT_TRUE(app.lacking_sections().isEmpty());
    EXPECT_FALSE(app.rejected_reason());
    EXPECT_FALSE(app.deposits_held_until());
    EXPECT_EQ(ui_language(), "en");
    EXPECT_EQ(QLocale().name(), "en_US");
    const ini::IniFile& config = app.config();
    EXPECT_EQ(config.get("Settings", "ui_language"), "EN");
    EXPECT_EQ(config.get("Settings", "lock_funding"), "False");
    EXPECT_EQ(config.get("Settings", "timeframe"), "M1");
    EXPECT_EQ(config.get("Penalty", "current_dd_limit"), "8.0");
    EXPECT_EQ(config.get("Penalty", "hard_dd_cap"), "30.0");
    EXPECT_EQ(config.get("Funding", "total_deposited"), "0.0");
    EXPECT_EQ(config.get("Funding", "deposit_lock_until", "(none)"), "");
    EXPECT_EQ(config.get("User", "profile"), "PRO");
    EXPECT_EQ(host.level.penalty().current_dd_limit, 8.0);
    for (const char* section : {"User", "RiskProfile", "BacktestState", "Progress", "GlobalMetrics"})
        EXPECT_TRUE(config.has_section(section)) << section;
    EXPECT_EQ(file_text(), written);
    EXPECT_EQ(folder_entries(), QStringList({"settings.ini"}));
}

TEST_F(LoadConfig, RereadMergesTheFileIntoMemory) {
    write_config("[Settings]\ntheme = Midnight\nshow_grid = True\n");
    AppConfig app(config_path());
    FakeHost host;
    app.load_config(host);
    app.config().set("Settings", "theme", "Sunset Gold");
    app.config().set("Settings", "preview_only", "x");
    write_config("[Settings]\ntheme = Ocean Mist\n[UI]\npositions_columns_visible = True,False\n");
    EXPECT_TRUE(app.reread_config());
    EXPECT_EQ(app.config().get("Settings", "theme"), "Ocean Mist");
    EXPECT_EQ(app.config().get("Settings", "preview_only"), "x");
    EXPECT_EQ(app.config().get("Settings", "show_grid"), "True");
    EXPECT_EQ(app.config().get("UI", "positions_columns_visible"), "True,False");
    write_config("[Settings]\ntheme = Midnight\ntheme = Midnight\n");
    EXPECT_FALSE(app.reread_config());
    EXPECT_EQ(app.config().get("Settings", "theme"), "Ocean Mist");
}

}  // namespace
}  // namespace tessaro::test
