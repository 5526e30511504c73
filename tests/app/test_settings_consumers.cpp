// The main window's consumers of settings.ini: the fund challenge, the table columns, the lot size
// mode and the settings dialog's completion.

#include "window_fixtures.h"
#include "common/desk_seam.h"

#include "app/history/history_panel.h"
#include "trading/trading_system.h"

#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>

namespace tessaro::test {
namespace {

// ---- fund challenge ----

struct FundCase {
    const char* name;
    const char* section;  // lines of [FundChallenge]; null: no section
    // Expected on the window and on the engine alike; the wallet button must be enabled exactly
    // when this is false.
    bool enabled;
    // Empty means the engine holds a package entry whose value is null, which differs from an
    // engine that was never given one.
    std::optional<QString> package;
    std::optional<double> balance;
    std::optional<QDate> date;
    // Number of newlines the load may write to stderr: 1 where a setting is refused or the metrics
    // fail, 0 where the input is accepted or passed over quietly.
    int stderr_lines;
};

class FundChallengeConfig : public WindowTest, public ::testing::WithParamInterface<FundCase> {};

// Each case starts from an engine that has already run a challenge, so a load that forgets to
// reset something shows up as a leftover and not as a default that happens to match.
TEST_P(FundChallengeConfig, SetsTheWindowAndTheEngine) {
    const FundCase& c = GetParam();
    RecordingWindow& w = make_window();
    TradingSystem& e = engine_of(*w.trading_desk());
    // A summary of a running challenge leaves its closed profit on the engine.
    w.settings()->ensure_section("FundChallenge");
    w.settings()->set("FundChallenge", "enabled", "True");
    w.settings()->set("FundChallenge", "package", "5,000 USD");
    w.settings()->set("FundChallenge", "created_time", "2024-03-01T00:00:00");
    ClosedTradeRecord won;
    won.profit = 55.0;
    // The trade closes a day after created_time, so it falls inside the challenge and the metrics
    // call below counts its 55.0.
    won.real_close_time = won.close_time = DateTime::from_fields(2024, 3, 2, 9);
    won.open_note = QStringLiteral("([Fund]) a");
    e.replace_trade_history({won});
    e.get_fund_challenge_metrics();
    // Guards the setup: without a nonzero profit here, the later check for 0.0 would pass even if
    // the load reset nothing.
    ASSERT_EQ(e.fund_closed_profit(), 55.0);
    // Emptying the history does not run the metrics again here, so the 55.0 stays on the engine
    // until the load under test deals with it.
    e.replace_trade_history({});
    w.settings()->remove_section("FundChallenge");
    // A null section leaves [FundChallenge] absent altogether, which is a different input from a
    // section whose keys are blank.
    if (c.section) {
        w.settings()->add_section("FundChallenge");
        for (const QString& line : QString::fromUtf8(c.section).split('\n', Qt::SkipEmptyParts)) {
            // Splits at the first '=' and trims both sides, so "enabled = " stores an empty value
            // and "package = 5,000 USD" keeps its comma. Each line of a case needs an '='.
            const qsizetype eq = line.indexOf('=');
            w.settings()->set("FundChallenge", line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
        }
    }
    ::testing::internal::CaptureStderr();
    // The capture starts after the settings are written, so the line count covers what this call
    // prints and nothing from the setup.
    w.load_fund_challenge_config();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(w.fund_challenge_on(), c.enabled);
    EXPECT_EQ(e.fund_challenge_enabled(), c.enabled);
    // Holds even without a section: the load sets the package to null instead of leaving it unset.
    EXPECT_TRUE(e.fund_challenge_package().present());
    EXPECT_EQ(e.fund_challenge_package().value(), c.package);
    EXPECT_EQ(e.daily_start_balance().value(), c.balance);
    EXPECT_EQ(e.daily_start_date().value(), c.date);
    // Only a missing section is held to a zero profit; there the 55.0 left by the setup must be
    // cleared by the load itself.
    if (!c.section) {
        EXPECT_EQ(e.fund_closed_profit(), 0.0);
    }
    EXPECT_EQ(w.wallet_button()->isEnabled(), !c.enabled);
    if (c.enabled) {
        EXPECT_EQ(w.wallet_button()->toolTip(), QString::fromUtf8("Ví bị khóa trong thời gian luyện thi quỹ. Bấm thanh "
                                                             "Challenge phía trên để xem tiến độ."));
    }
    // Streaming the captured text shows the actual messages when the count is off.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.stderr_lines) << err;
}

// The cases separate quiet fallbacks from reported ones. "Yes" enables, while "Y" and an empty
// value leave the challenge off with one line on stderr. With the challenge on, 1234.567 is stored
// as 1234.57, and a blank or grouped balance ("5,000") becomes null without a message. With it
// off, a package and balance that are present in the section are still not taken over.
INSTANTIATE_TEST_SUITE_P(
    Window, FundChallengeConfig,
    ::testing::Values(
        FundCase{"NoSection", nullptr, false, {}, {}, {}, 0},
        FundCase{"YesEnables", "enabled = Yes\npackage = 5,000 USD\n", true, QStringLiteral("5,000 USD"), {}, {}, 0},
        FundCase{"YIsUnreadable", "enabled = Y\n", false, {}, {}, {}, 1},
        FundCase{"EmptyIsUnreadable", "enabled = \n", false, {}, {}, {}, 1},
        FundCase{"OffIgnoresTheDay", "enabled = false\ndaily_start_balance = 1000\npackage = 5,000 USD\n", false, {}, {}, {}, 0},
        FundCase{"BalanceRoundsHalfEven", "enabled = True\ndaily_start_balance = 1234.567\ndaily_start_date = 2025-03-01\n",
                 true, {}, 1234.57, QDate(2025, 3, 1), 0},
        FundCase{"BlankBalanceAndTimedDate", "enabled = True\ndaily_start_balance =  \ndaily_start_date = 2025-03-01T00:00:00\n",
                 true, {}, {}, {}, 0},
        FundCase{"GroupedBalanceIsNull", "enabled = True\ndaily_start_balance = 5,000\n", true, {}, {}, {}, 0},
        // The engine's metrics read behavior_tracking and fail on it: the challenge goes off, said once.
        FundCase{"FailingMetricsDisable", "enabled = True\npackage = 5,000 USD\ncreated_time = 2025-03-01T09:00:00\nbehavior_tracking = maybe\ndaily_start_balance = 10\n", false,
                 {}, {}, {}, 1}),
    [](const ::testing::TestParamInfo<FundCase>& info) { return std::string(info.param.name); });

// The counterpart of the present() check above: before a window loads its configuration, the
// package is not even present, so "unset" and "set to null" stay distinguishable.
TEST(FundChallengePackage, AFreshEngineHasNone) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    EXPECT_FALSE(engine.fund_challenge_package().present());
}

TEST_F(WindowTest, FundChallengeSchedulesItsStepsOnlyWithTheSection) {
    RecordingWindow& w = make_window();
    run_events_for(1300);  // start-up's own steps are done
    // Drops the calls recorded during start-up, so the counts below belong to the three loads that
    // follow.
    w.calls.clear();
    w.settings()->remove_section("FundChallenge");
    w.load_fund_challenge_config();
    w.settings()->add_section("FundChallenge");
    w.settings()->set("FundChallenge", "enabled", "False");
    w.load_fund_challenge_config();
    w.load_fund_challenge_config();
    // The steps are scheduled and not run inside the load, so the event loop has to turn before
    // they can be counted.
    run_events_for(1300);
    // Three loads but two calls: the one without a section schedules nothing, and the two with it
    // each schedule their own step without being merged.
    EXPECT_EQ(w.count("load_fund_challenge_lock_status"), 2);
    EXPECT_EQ(w.count("_sync_fund_challenge_strict_ui"), 0);
}

// ---- table columns ----

struct ColumnCase {
    const char* name;
    const char* positions;  // null: key missing
    const char* history;
    // Zero-based column indexes in ascending order, as hidden_columns returns them.
    std::vector<int> hidden_positions;
    std::vector<int> hidden_history;
};

class ColumnConfig : public WindowTest, public ::testing::WithParamInterface<ColumnCase> {};

std::vector<int> hidden_columns(const QTableWidget* table) {
    std::vector<int> out;
    for (int i = 0; i < table->columnCount(); ++i)
        if (table->isColumnHidden(i)) out.push_back(i);
    return out;
}

// The settings file has to be written before make_window(), because the columns are checked
// straight after the window is built, with no further call to apply them.
TEST_P(ColumnConfig, HidesEveryColumnWhoseEntryIsNotTrue) {
    const ColumnCase& c = GetParam();
    QString ini = "[UI]\n";
    // A null pointer omits the key, while an empty string writes the key with an empty value; the
    // two give different results.
    if (c.positions) ini += QString("positions_columns_visible = ") + c.positions + "\n";
    if (c.history) ini += QString("history_columns_visible = ") + c.history + "\n";
    write_settings(ini);
    RecordingWindow& w = make_window();
    EXPECT_EQ(hidden_columns(w.positions_view()->table()), c.hidden_positions);
    EXPECT_EQ(hidden_columns(w.history_view()->history_table()), c.hidden_history);
}

// Entries match columns by position, and columns beyond the end of the list stay visible:
// "True,False" hides only column 1. An empty value still counts as one entry that is not "True",
// so it hides column 0. In the surplus case the entries at 11 and 12 are both False, yet only 11
// is hidden, since the table has no column 12.
INSTANTIATE_TEST_SUITE_P(
    Window, ColumnConfig,
    ::testing::Values(ColumnCase{"NoKeys", nullptr, nullptr, {}, {}},
                      ColumnCase{"TrueFalse", "True,False", nullptr, {1}, {}},
                      ColumnCase{"EmptyHidesTheFirst", "", "", {0}, {0}},
                      ColumnCase{"BlanksAreTrimmed", "True, False", " True ,True,False", {1}, {2}},
                      ColumnCase{"LowerCaseHides", "true,True", nullptr, {0}, {}},
                      ColumnCase{"SurplusIgnored", "True,True,True,True,True,True,True,True,True,True,True,False,False",
                                 nullptr, {11}, {}},
                      // A bad "%" in the first key ends the reading: the history table stays as built.
                      ColumnCase{"ErrorInTheFirstKeyLeavesTheHistory", "%(nope)s", "False", {}, {}}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

// ---- lot size mode ----

using LotSizeTest = WindowTest;

TEST_F(LotSizeTest, FormatsLotsByTheMode) {
    RecordingWindow& w = make_window();
    struct Row {
        double lot;
        const char* standard;
        const char* mini;
    };
    // Standard mode uses two decimals and mini mode three, but small positive lots get three in
    // both: 0.005 stays "0.005" where two decimals would lose it. Zero and negative lots keep the
    // two-decimal form, and 0.0004 still rounds down to "0.000".
    for (const Row& r : {Row{0.1, "0.10", "0.100"}, Row{1, "1.00", "1.000"}, Row{0, "0.00", "0.000"},
                         Row{-0.25, "-0.25", "-0.250"}, Row{0.005, "0.005", "0.005"}, Row{0.0005, "0.001", "0.001"},
                         Row{0.0004, "0.000", "0.000"}, Row{9999999, "9999999.00", "9999999.000"},
                         Row{0.0015, "0.002", "0.002"}, Row{0.004, "0.004", "0.004"}}) {
        w.settings()->set("Settings", "mini_lot_enabled", "False");
        EXPECT_EQ(w.format_lot_size(r.lot), r.standard) << r.lot;
        w.settings()->set("Settings", "mini_lot_enabled", "True");
        EXPECT_EQ(w.format_lot_size(r.lot), r.mini) << r.lot;
    }
    // The loop's last pass left the mini mode on, hence three decimals here. Numeric text is
    // formatted like a number, and text that is not a number comes back unchanged.
    EXPECT_EQ(w.format_lot_size(QStringLiteral("0.25")), "0.250");
    EXPECT_EQ(w.format_lot_size(QStringLiteral("abc")), "abc");
    EXPECT_EQ(w.trading_host().format_lot_size(0.1), QStringLiteral("0.100"));
}

TEST_F(LotSizeTest, ModeIsReadAtEveryCall) {
    RecordingWindow& w = make_window();
    using Spec = std::pair<double, int>;
    // The same window serves all values, so a mode cached at construction or at first use would
    // fail on a later pass. An unreadable "maybe" counts as off.
    for (const auto& [value, on] : std::vector<std::pair<const char*, bool>>{
             {"yes", true}, {"ON", true}, {"1", true}, {"maybe", false}, {"off", false}}) {
        w.settings()->set("Settings", "mini_lot_enabled", value);
        EXPECT_EQ(w.is_mini_lot_enabled(), on) << value;
        EXPECT_EQ(w.trading_host().is_mini_lot_enabled(), on) << value;
        // The pair is the step and its number of decimals, and the two must agree: 0.001 needs 3,
        // 0.01 needs 2.
        EXPECT_EQ(w.lot_step_spec(), (on ? Spec{0.001, 3} : Spec{0.01, 2})) << value;
    }
    w.settings()->remove_option("Settings", "mini_lot_enabled");
    EXPECT_FALSE(w.is_mini_lot_enabled());
}

TEST_F(LotSizeTest, ApplyingTheModeRestepsTheLotFieldSilently) {
    RecordingWindow& w = make_window();
    QDoubleSpinBox* lot = w.lot_size_box();
    QSignalSpy changed(lot, &QDoubleSpinBox::valueChanged);

    w.settings()->set("Settings", "mini_lot_enabled", "True");
    // The test mutes its own setValue, so whatever the spy counts can only come from
    // apply_lot_size_mode().
    lot->blockSignals(true);
    lot->setValue(0.10);
    lot->blockSignals(false);
    w.apply_lot_size_mode();
    EXPECT_EQ(lot->decimals(), 3);
    EXPECT_DOUBLE_EQ(lot->singleStep(), 0.001);
    EXPECT_DOUBLE_EQ(lot->minimum(), 0.001);
    EXPECT_DOUBLE_EQ(lot->maximum(), 9999999.0);
    EXPECT_DOUBLE_EQ(lot->value(), 0.1);
    EXPECT_EQ(lot->toolTip(), QString::fromUtf8("Khối lượng đặt lệnh (lot) · Mini Lot bật: bước 0.001"));

    lot->blockSignals(true);
    // 0.005 is valid in mini mode but smaller than the standard step, so going back to standard
    // has to bring it to 0.01, still without a valueChanged.
    lot->setValue(0.005);
    lot->blockSignals(false);
    w.settings()->set("Settings", "mini_lot_enabled", "False");
    set_ui_language(QStringLiteral("en"));
    w.apply_lot_size_mode();
    EXPECT_EQ(lot->decimals(), 2);
    EXPECT_DOUBLE_EQ(lot->value(), 0.01);
    EXPECT_EQ(lot->toolTip(), "Order volume (lot) · Standard 0.01 step");
    EXPECT_EQ(changed.count(), 0);
    // Applying the mode must leave signals unblocked, or later edits by the user would go
    // unnoticed.
    EXPECT_FALSE(lot->signalsBlocked());
}

// ---- opening the settings dialog ----

struct DialogScript {
    // Returned by exec_dialog(): true plays a confirmed dialog, false a cancelled one.
    bool accept = false;
    QString initial_language = QStringLiteral("vi");
    QVariantMap settings;
    int built = 0;
};

// Stands in for the dialog without running an event loop. It refers to the fixture's script
// instead of copying it, so answers changed between two openings take effect.
class ScriptedDialog : public NullSettingsDialogHandle {
public:
    explicit ScriptedDialog(DialogScript& s) : s(s) {}
    bool exec_dialog() override { return s.accept; }
    QString _initial_ui_language() const override { return s.initial_language; }
    QVariantMap get_settings() override { return s.settings; }
    DialogScript& s;
};

class SettingsDialogTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Installed after the base SetUp and before any window opens its settings; each call
        // counts one built dialog.
        dialog_factory = [this](VavororeZiz&) {
            ++script.built;
            return std::make_unique<ScriptedDialog>(script);
        };
    }
    DialogScript script;
};

TEST_F(SettingsDialogTest, CancelChangesNothing) {
    RecordingWindow& w = make_window();
    const std::string before = read_file(settings_path());
    // Changed in memory only. After the cancel, neither the file nor the lot field may show it, so
    // the cancel path must not save or apply pending values.
    w.settings()->set("Settings", "mini_lot_enabled", "True");
    w.settings_button()->click();
    EXPECT_EQ(read_file(settings_path()), before);
    EXPECT_EQ(w.lot_size_box()->decimals(), 2);
    EXPECT_EQ(script.built, 1);
}

TEST_F(SettingsDialogTest, ConfirmCompletesTheSettingsOnTheWindow) {
    RecordingWindow& w = make_window();
    script.accept = true;
    script.settings = {{"lock_funding", false}, {"training_duration", "45 phút"}, {"ui_language", "vi"}};
    w.settings()->set("Settings", "mini_lot_enabled", "True");
    w.settings()->set("Settings", "theme", "Midnight");
    w.open_settings_dialog();
    const SettingsDialogHandle* first = w.settings_dialog_handle();
    EXPECT_FALSE(w.engine()->lock_funding_enabled);
    // The mode and theme were set in memory without being applied; confirming is what brings them
    // to the lot field and the window.
    EXPECT_EQ(w.lot_size_box()->decimals(), 3);
    EXPECT_EQ(w.current_theme(), &theme_by_name("Midnight"));
    EXPECT_NE(read_file(settings_path()).find("training_duration = 45 phút"), std::string::npos);
    EXPECT_NE(read_file(settings_path()).find("mini_lot_enabled = True"), std::string::npos);

    // Without lock_funding the lock goes on; a second opening makes a new dialog.
    script.settings.remove("lock_funding");
    w.open_settings_dialog();
    EXPECT_TRUE(w.engine()->lock_funding_enabled);
    EXPECT_EQ(script.built, 2);
    EXPECT_NE(w.settings_dialog_handle(), first);
}

TEST_F(SettingsDialogTest, ALanguageChangeShowsTheRestartNote) {
    RecordingWindow& w = make_window();
    script.accept = true;
    script.settings = {{"training_duration", "30"}, {"ui_language", "en"}};
    QString seen;
    // Queued before the dialog opens, because the message box blocks inside
    // open_settings_dialog(). The timer fires in the box's own event loop, reads it and closes it;
    // without the accept() the call would not return. If no box appears, seen stays empty and the
    // check fails.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen = box->windowTitle() + "|" + box->text();
            box->accept();
        }
    });
    w.open_settings_dialog();
    // The script's initial language is "vi" and the chosen one "en"; the note still appears in
    // Vietnamese, since the new language waits for the restart.
    EXPECT_EQ(seen, QString::fromUtf8("Ngôn ngữ giao diện|Ngôn ngữ mới sẽ được áp dụng khi bạn mở lại ứng dụng."));
}

}  // namespace
}  // namespace tessaro::test
