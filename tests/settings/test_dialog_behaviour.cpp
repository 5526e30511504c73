// Collecting the dialog's values, the commit on OK with its deferred chart step and the one-commit
// guard, the axis rule on the charts, the live preview and the cancel.

#include "settings/behaviour_fixtures.h"

#include "common/window_system_input.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/text_item.h"
#include "widgets/refusal_line.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace tessaro::test {
namespace {

// The 26 keys in the order the dialog collects them. The comparison is between lists, so a key in
// the wrong place fails as well as a missing one. A typed rate adds a 27th key after these.
const QStringList TABLE_KEYS = {
    "theme",           "ui_language",      "show_grid",         "show_close_line",    "show_ask_line",
    "show_volume",     "show_trade_history", "show_color_filter", "hide_labels_axes",   "lock_funding",
    "candle_up_color", "candle_preset_name", "candle_down_color", "one_click_trading", "display_currency",
    "tplus2_mode",     "leverage",          "mini_lot_enabled",  "enable_sound",       "random_jump_enabled",
    "level_based_training", "display_vietnam_time", "training_duration", "show_sessions", "data_mode",
    "training_mode"};

// Visibility and margins are compared together, because a hidden axis whose margin stayed would
// leave an empty strip beside the chart.
struct AxisView {
    bool label;
    bool price_axis;
    bool time_axis;
    int margin_right;
    int margin_bottom;
    bool operator==(const AxisView&) const = default;
};

// A chart without a last-candle label counts as having it hidden; the pointer is tested before
// isVisible() is called.
AxisView axes_of(ChartWidget& chart) {
    return {chart.last_candle_label() && chart.last_candle_label()->isVisible(),
            chart.candle_plot()->getAxis("right")->isVisible(), chart.candle_plot()->getAxis("bottom")->isVisible(),
            chart.fixed_grid()->margin_right, chart.fixed_grid()->margin_bottom};
}

// With both axes hidden, the two margins shrink to 0 as well.
const AxisView HIDDEN{false, false, false, 0, 0};
// The view for hidden axes in level training: the price axis and the last-candle label stay with
// their margin of 50, and the time axis goes.
const AxisView PRICE_ONLY{true, true, false, 50, 0};
const AxisView SHOWN{true, true, true, 50, 30};

// ---- collection ----

TEST_F(BehaviourTest, CollectsTheTableInOrderAndCopiesTextsIntoSettings) {
    // SetUp has already written a theme, so the section is removed to show that get_settings()
    // creates it.
    host.ini.remove_section("Settings");
    SettingsDialog& d = make();
    d.trade_history_checkbox->setChecked(false);
    d.color_filter_checkbox->setChecked(true);  // hidden, yet checked
    const SettingsValues values = d.get_settings();
    EXPECT_EQ(values.keys(), TABLE_KEYS);
    // The colour filter depends on the trade history: with the history off it is collected as off,
    // even though its own box is checked.
    EXPECT_FALSE(values.flag("show_color_filter"));
    EXPECT_EQ(values.text("leverage"), "500");
    EXPECT_EQ(values.text("data_mode"), "auto");
    EXPECT_EQ(values.text("training_duration"), QString::fromUtf8("30 phút"));
    ASSERT_TRUE(host.ini.has_section("Settings"));
    EXPECT_EQ(host.ini.get("Settings", "show_trade_history"), "False");
    EXPECT_EQ(host.ini.get("Settings", "show_grid"), "True");
    EXPECT_EQ(host.ini.get("Settings", "training_mode"), QString::fromUtf8("Bình thường"));
    // 26 entries for the 26 keys of TABLE_KEYS: each collected value reached the section and
    // nothing else did.
    EXPECT_EQ(host.ini.items("Settings").size(), size_t(26));

    // English lists the durations in English; the value stays the stored Vietnamese label.
    set_ui_language("en");
    SettingsDialog& english = make();
    EXPECT_EQ(english.collect_settings().text("training_duration"), QString::fromUtf8("30 phút"));
}

// With several boxes checked the easier one wins: easy and hard give "Dễ", medium and hard give
// "Trung bình". With none checked the mode is "Bình thường".
TEST_F(BehaviourTest, PracticeDifficultyIsTheFirstCheckedOfEasyMediumHard) {
    struct Row {
        bool easy, medium, hard;
        const char* mode;
    };
    const Row rows[] = {{false, false, false, "Bình thường"}, {true, false, true, "Dễ"},
                        {false, true, true, "Trung bình"},   {false, false, true, "Khó"}};
    SettingsDialog& d = make();
    // One dialog serves all rows. Each row sets all three boxes, so nothing is left over from the
    // row before.
    for (const Row& row : rows) {
        // Set without the exclusive-choice handler, so that several can be checked at once.
        for (auto [box, on] : {std::pair{d.training_easy, row.easy}, {d.training_medium, row.medium}, {d.training_hard, row.hard}}) {
            const QSignalBlocker blocker(box);
            box->setChecked(on);
        }
        EXPECT_EQ(d.collect_settings().text("training_mode"), QString::fromUtf8(row.mode)) << row.mode;
    }
}

// The rate field's text gives a key only when the field takes it: either mark is the decimal
// mark, and one to three digits, a mark and exactly three digits may be a thousands mark as well
// as three decimals, so it is refused whatever the field's six decimals allow.
TEST_F(BehaviourTest, TypedRateGivesAKeyOnlyWhenTheFieldTakesIt) {
    struct Row {
        const char* currency;
        const char* typed;
        const char* stored;  // null: no rate key
    };
    // "7.245" could also mean 7245 and is refused, while "7.2450" has a fourth decimal and is
    // plainly 7.245. "0,925" is taken, since a thousands group does not follow a lone zero.
    // "0.000001" just fits six decimals and "0.0000001" does not. Stored values are in float form,
    // so 26350 becomes "26350.0". USD has no rate to itself, so it gives no key.
    const Row rows[] = {
        {"VND", "26350", "26350.0"},   {"VND", "26350.5", "26350.5"}, {"VND", "26350,5", "26350.5"},
        {"EUR", "0.92", "0.92"},       {"EUR", "0,925", "0.925"},     {"EUR", "1.0850", "1.085"},
        {"CNY", "7.2450", "7.245"},    {"CNY", "7.25", "7.25"},       {"JPY", "151.25", "151.25"},
        {"JPY", "0.000001", "1e-06"},  {"VND", "25.000", nullptr},    {"VND", "25,000", nullptr},
        {"VND", "26.350", nullptr},    {"CNY", "7.245", nullptr},     {"JPY", "151.250", nullptr},
        {"VND", "1.000.000", nullptr}, {"VND", "1.000,5", nullptr},   {"VND", " 2.5e4 ", nullptr},
        {"VND", "", nullptr},          {"VND", "0", nullptr},         {"CNY", "-7", nullptr},
        {"VND", "inf", nullptr},       {"EUR", "0.0000001", nullptr}, {"USD", "5", nullptr},
    };
    SettingsDialog& d = make();
    for (const Row& row : rows) {
        d.currency_combo->setCurrentText(row.currency);
        d.rate_input->setText(row.typed);
        const SettingsValues values = d.collect_settings();
        // The key comes from the currency in lower case: EUR gives usd_to_eur.
        const QString key = QStringLiteral("usd_to_") + QString::fromLatin1(row.currency).toLower();
        EXPECT_EQ(values.size(), row.stored ? 27 : 26) << row.typed;
        if (row.stored) {
            // The rate key follows the table's keys, which leaves the order of the first 26
            // unchanged.
            EXPECT_EQ(values.keys().last(), key) << row.typed;
            EXPECT_EQ(values.text(key), row.stored) << row.typed;
        }
    }
}

// ---- commit ----

TEST_F(BehaviourTest, FundChallengeSectionFollowsWhatChanged) {
    const QString created = "2025-03-01T08:00:00";
    // Writes a running challenge with 13 keys directly into the settings, so the next dialog opens
    // with it as stored state. The section is removed first to drop what the block before left
    // behind.
    const auto running = [&] {
        host.ini.remove_section("FundChallenge");
        for (auto [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"enabled", "True"}, {"package", "10000 USD"}, {"max_drawdown", "10"}, {"daily_loss", "5"},
                 {"consistency", "40"}, {"profit_target", "10"}, {"min_trading_days", "4"},
                 {"max_challenge_days", "30"}, {"daily_start_balance", "10000.0"}, {"daily_start_date", "2025-03-01"},
                 {"lock_until", ""}, {"fail_count", "1"}})
            host.set("FundChallenge", k, v);
        host.set("FundChallenge", "created_time", created);
    };
    // The fixture clock's time in ISO form, with its 250 microseconds. A created_time equal to
    // this shows that a new session began.
    const QString now = "2025-03-10T09:00:05.000250";

    // Unchanged and off: only the empty section appears.
    {
        SettingsDialog& d = make();
        d.accept();
        EXPECT_TRUE(host.ini.has_section("FundChallenge"));
        EXPECT_TRUE(host.ini.items("FundChallenge").empty());
        // The optional is still empty, so set_fund_challenge() was not called at all.
        EXPECT_FALSE(host.fund);
    }
    // Switched on: every rule, a fresh session, the engine told to start a new day.
    {
        host.ini.remove_section("FundChallenge");
        SettingsDialog& d = make();
        d.fund_mode_checkbox->setChecked(true);
        // Three entries that need correcting: the empty drawdown takes 10, 0 trading days is
        // raised to 1, and "2.9" days is cut to 2, not rounded to 3.
        d.max_dd_edit->setText("");
        d.min_trading_days_edit->setText("0");
        d.max_challenge_days_edit->setText("2.9");
        d.accept();
        EXPECT_EQ(host.ini.get("FundChallenge", "enabled"), "True");
        EXPECT_EQ(host.ini.get("FundChallenge", "package"), "5000 USD");
        EXPECT_EQ(host.ini.get("FundChallenge", "max_drawdown"), "10");
        EXPECT_EQ(host.ini.get("FundChallenge", "min_trading_days"), "1");
        EXPECT_EQ(host.ini.get("FundChallenge", "max_challenge_days"), "2");
        EXPECT_EQ(host.ini.get("FundChallenge", "created_time"), now);
        EXPECT_EQ(host.ini.value("FundChallenge", "daily_start_balance"), QString(""));
        ASSERT_TRUE(host.fund);
        EXPECT_TRUE(host.fund->enabled && host.fund->engine && host.fund->new_session);
    }
    // A rule changed on a running challenge: rules rewritten, the session kept, the engine untouched.
    {
        running();
        // Cleared so that the check below sees this block's change and not the one recorded by the
        // block before.
        host.fund.reset();
        SettingsDialog& d = make();
        d.max_dd_edit->setText("12.5");
        d.min_trading_days_edit->setText("4");
        // The longest duration may not be shorter than the fewest trading days: 1 is raised to the
        // 4 set on the line above.
        d.max_challenge_days_edit->setText("1");
        d.accept();
        EXPECT_EQ(host.ini.get("FundChallenge", "max_drawdown"), "12.5");
        EXPECT_EQ(host.ini.get("FundChallenge", "max_challenge_days"), "4");
        EXPECT_EQ(host.ini.get("FundChallenge", "created_time"), created);
        EXPECT_EQ(host.ini.get("FundChallenge", "daily_start_balance"), "10000.0");
        ASSERT_TRUE(host.fund);
        EXPECT_FALSE(host.fund->engine);
        // Changed rules send the terms without restarting anything: the creation time and the
        // day's start balance keep the values checked above.
        EXPECT_EQ(host.fund->terms.size(), 7u);
    }
    // A changed package is a new session.
    {
        running();
        SettingsDialog& d = make();
        // The package alone changes here, and that is enough to replace created_time and set
        // new_session.
        d.fund_package_combo->setCurrentIndex(d.fund_package_combo->findData("20000 USD"));
        d.accept();
        EXPECT_EQ(host.ini.get("FundChallenge", "package"), "20000 USD");
        EXPECT_EQ(host.ini.get("FundChallenge", "created_time"), now);
        EXPECT_TRUE(host.fund->new_session);
    }
    // Switched off: the ten session keys go, the lock's keys stay.
    {
        running();
        SettingsDialog& d = make();
        d.fund_mode_checkbox->setChecked(false);
        d.accept();
        QStringList keys;
        // Keys and values are gathered in stored order, so the comparison covers what is left and
        // where it stands. Of the 13 keys, 10 are removed and 3 remain.
        for (const auto& [key, value] : host.ini.items("FundChallenge")) keys << key + "=" + value;
        EXPECT_EQ(keys, QStringList({"enabled=False", "lock_until=", "fail_count=1"}));
        EXPECT_EQ(host.fund->removed_keys.size(), 10u);
        EXPECT_FALSE(host.fund->enabled || host.fund->new_session);
    }
}

// accept() works in two parts. Values, saving and the money views are finished when it returns;
// the charts and the dialog's result follow from the event loop. The checks before the first
// settle() cover the first part.
TEST_F(BehaviourTest, CommitPushesValuesSavesOnceAndDefersTheCharts) {
    host.set("Settings", "usd_to_eur", "0.9");
    CountingChart& chart = add_chart();
    SettingsDialog& d = make();
    d.sound_checkbox->setChecked(false);
    d.grid_checkbox->setChecked(false);
    d.leverage_combo->setCurrentText("100");
    d.currency_combo->setCurrentText("EUR");
    d.rate_input->setText("abc");
    // The item shows "?" and carries the stored label as its data, so the expected 0 minutes can
    // come only from the data.
    d.training_duration_combo->addItem("?", QString::fromUtf8("Không giới hạn"));
    d.training_duration_combo->setCurrentIndex(d.training_duration_combo->count() - 1);
    {
        // Without the blocker the box's own handler would run on the click. Blocked, the mode
        // change found in the log comes from the commit alone.
        const QSignalBlocker blocker(d.training_medium);
        d.training_medium->setChecked(true);
    }
    d.accept();

    EXPECT_EQ(host.count("save_config"), 1);
    // Turning the sound off has to silence a tick that may be playing, not just prevent the next
    // one.
    EXPECT_EQ(host.count("stop_sound:psycho_tick.wav"), 1);
    EXPECT_EQ(host.leverage, 100);
    EXPECT_EQ(host.minutes, 0);
    EXPECT_EQ(host.log.filter("toggle_training_mode"), QStringList({QString::fromUtf8("toggle_training_mode:Trung bình")}));
    EXPECT_EQ(host.ini.get("Settings", "training_mode"), QString::fromUtf8("Trung bình"));
    EXPECT_EQ(host.live_converter->display_currency, "EUR");
    // No valid typed rate: the rate saved before stays, not the default 0.92.
    EXPECT_DOUBLE_EQ(host.live_converter->rates["EUR"], 0.9);
    EXPECT_EQ(host.ini.get("Settings", "usd_to_eur"), "0.9");
    // Compares pointers: the engine must use the same converter object, not one with equal rates.
    EXPECT_EQ(host.engine_converter, host.live_converter);
    ASSERT_TRUE(host.committed);
    EXPECT_FALSE(host.committed->sound_enabled);
    // The money views ran in order after the save; the charts wait for the event loop.
    const qsizetype save_at = host.log.indexOf("save_config");
    // mid() runs to the end of the log, so this also shows that nothing further was logged before
    // accept() returned.
    EXPECT_EQ(host.log.mid(host.log.indexOf("update_equity_label")),
              QStringList({"update_equity_label", "update_positions_table", "update_history_table:1",
                           "update_stats:1", "_sync_training_status_bars"}));
    EXPECT_LT(save_at, host.log.indexOf("update_equity_label"));
    // accept() has returned, yet the chart still shows its grid and the result is still 0: the
    // second part has not run.
    EXPECT_TRUE(chart.show_grid());
    EXPECT_EQ(d.result(), 0);

    ASSERT_TRUE(settle([&] { return d.result() == QDialog::Accepted; }));
    EXPECT_FALSE(chart.show_grid());
    // A wait of its own, because the accepted result does not by itself show that the redraw has
    // happened.
    ASSERT_TRUE(settle([&] { return !chart.redraws.empty(); }));
    EXPECT_TRUE(chart.redraws.front());  // the deferred redraw is a full one
    // Lets the late timers fire first; otherwise the second privacy pass might be missing from the
    // counts below.
    drain();
    EXPECT_EQ(host.count("update_level_icon"), 1);
    EXPECT_EQ(host.count("update_fund_challenge_icon"), 1);
    EXPECT_EQ(host.count("privacy:0"), 2);         // at once and 80 ms later
    EXPECT_EQ(host.log.filter("apply_theme"), QStringList());  // theme unchanged
}

TEST_F(BehaviourTest, ShortDurationsAndTheSameModeChangeNothingElse) {
    struct Row {
        const char* duration;
        long long minutes;
    };
    // A duration counts when its text begins with the number: "45 phút" gives 45, while "phút 45"
    // and an empty text fall back to 30.
    for (const Row& row : {Row{"45 phút", 45}, Row{"phút 45", 30}, Row{"", 30}}) {
        // The host outlives the dialogs of this loop, so each row starts with an empty log.
        host.log.clear();
        SettingsDialog& d = make();
        d.training_duration_combo->addItem("?", QString::fromUtf8(row.duration));
        d.training_duration_combo->setCurrentIndex(d.training_duration_combo->count() - 1);
        d.accept();
        EXPECT_EQ(host.minutes, row.minutes) << row.duration;
        // The mode chosen equals the host's present mode, so the commit must not toggle it again.
        EXPECT_EQ(host.log.filter("toggle_training_mode"), QStringList()) << row.duration;
        EXPECT_EQ(host.log.filter("stop_sound"), QStringList()) << row.duration;
    }
}

TEST_F(BehaviourTest, FailingStatisticsEndOnlyTheViewGroup) {
    // update_stats() will throw. It runs after the history table and before the status bars, so
    // the first is logged and the second is skipped, while the commit itself still completes.
    host.stats_fail = true;
    SettingsDialog& d = make();
    d.accept();
    EXPECT_EQ(host.count("update_history_table:1"), 1);
    EXPECT_EQ(host.count("_sync_training_status_bars"), 0);
    EXPECT_TRUE(settle([&] { return d.result() == QDialog::Accepted; }));
}

TEST_F(BehaviourTest, OneCommitPerDialog) {
    add_chart();
    SettingsDialog& d = make();
    d.accept();
    d.accept();  // a second slot of the same click, while the chart step is pending
    ASSERT_TRUE(settle([&] { return d.result() == QDialog::Accepted; }));
    d.accept();  // after the commit
    drain();
    EXPECT_EQ(host.count("save_config"), 1);
    // One commit makes two privacy passes, so a count of 2 shows that the other two calls to
    // accept() did nothing.
    EXPECT_EQ(host.count("privacy:0"), 2);
}

TEST_F(BehaviourTest, AnUnguardedFailureLeavesTheDialogOpenAndSaysSoOnce) {
    SettingsDialog& d = make();
    // "x5" is no number, so the commit fails while it converts the leverage, and no guard inside
    // the commit catches that.
    d.leverage_combo->addItem("x5");
    d.leverage_combo->setCurrentText("x5");
    testing::internal::CaptureStderr();
    d.accept();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("x5"), std::string::npos);
    // The first newline is also the last character, which means exactly one line was written.
    EXPECT_EQ(err.find('\n'), err.size() - 1);
    // A chart step left behind by the failed commit would run during this wait and close the
    // dialog; the result of 0 shows that none was pending.
    drain();
    EXPECT_EQ(d.result(), 0);
    // The pending mark must be cleared after a failure, or the one-commit guard would swallow the
    // next OK.
    EXPECT_FALSE(d.commit_pending());
    // Fixed, OK works again.
    d.leverage_combo->setCurrentText("200");
    d.accept();
    EXPECT_TRUE(settle([&] { return d.result() == QDialog::Accepted; }));
}

// ---- deferred step: axes and the Vietnam-time restart ----

TEST_F(BehaviourTest, DeferredStepAppliesTheAxisCaseToEveryChartWindow) {
    struct Row {
        bool hide, level;
        AxisView expected;
    };
    // Level training matters only while the axes are hidden: it keeps the price axis. With hiding
    // off, both rows expect the full view.
    for (const Row& row : {Row{true, false, HIDDEN}, Row{true, true, PRICE_ONLY}, Row{false, true, SHOWN}, Row{false, false, SHOWN}}) {
        // Both lists are emptied together, because host.area holds plain pointers to the charts
        // destroyed here.
        charts.clear();
        host.area.clear();
        host.privacy_offered = false;  // the chart step's own result, without the privacy pass
        host.training = row.level;
        CountingChart& first = add_chart();
        CountingChart& second = add_chart();
        SettingsDialog& d = make();
        d.hide_labels_axes_checkbox->setChecked(row.hide);
        d.accept();
        ASSERT_TRUE(settle([&] { return d.result() == QDialog::Accepted; }));
        EXPECT_EQ(axes_of(first), row.expected) << row.hide << row.level;
        EXPECT_EQ(axes_of(second), row.expected) << row.hide << row.level;
        EXPECT_EQ(first.hide_labels_axes(), row.hide);
        // The commit also sets the window's own flag, unlike the preview, which leaves it alone.
        EXPECT_EQ(host.hide_axes, row.hide);
    }
}

TEST_F(BehaviourTest, ChangedThemeFollowsTheCharts) {
    SettingsDialog& d = make();
    d.theme_combo->setCurrentText("Midnight");
    d.accept();
    // The theme comes last in the deferred step: by the time it is logged, the dialog is already
    // accepted.
    ASSERT_TRUE(settle([&] { return host.count("apply_theme:Midnight") == 1; }));
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(BehaviourTest, VietnamTimeChangeAsksForARestart) {
    struct Row {
        PromptAnswer answer;
        bool close_succeeds;
        int result;
        QStringList calls;
        bool restarting;
    };
    // Yes with a successful close leaves the result at 0, because the window is closing and the
    // dialog need not finish. No accepts the dialog at once, with no state saved and no close.
    const Row rows[] = {
        {PromptAnswer::Yes, true, 0, {"save_symbol_state:1111", "close"}, true},
        // The close is cancelled: the flag is cleared again and OK works again.
        {PromptAnswer::Yes, false, 0, {"save_symbol_state:1111", "close"}, false},
        {PromptAnswer::No, true, QDialog::Accepted, {}, false},
    };
    for (const Row& row : rows) {
        host.log.clear();
        // The commit of the previous row stored False, so the setting is put back; without a
        // change there would be no question.
        host.set("Settings", "display_vietnam_time", "True");
        host.restarting = false;
        host.close_succeeds = row.close_succeeds;
        prompts->answer = row.answer;
        prompts->questions.clear();
        SettingsDialog& d = make();
        // The dialog remembers the value it opened with, and the restart question depends on the
        // difference from it.
        ASSERT_TRUE(d.old_vietnam_time);
        d.vietnam_time_checkbox->setChecked(false);
        d.accept();
        ASSERT_TRUE(settle([&] { return !prompts->questions.isEmpty(); }));
        // The number after the bar is the default button, so this also checks that Yes is offered
        // as the default.
        EXPECT_EQ(prompts->questions,
                  QStringList({QString::fromUtf8("Cần khởi động lại ứng dụng|") + QString::number(int(PromptAnswer::Yes))}));
        QStringList calls = host.log.filter("save_symbol_state") + host.log.filter("close");
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(host.restarting, row.restarting);
        EXPECT_TRUE(host.restart_old_flag);
        EXPECT_EQ(d.result(), row.result);
        // The commit stays pending only while a restart is really under way. After No or a
        // cancelled close it is over, and OK can be used again.
        EXPECT_EQ(d.commit_pending(), row.close_succeeds && row.answer == PromptAnswer::Yes);
        if (row.answer == PromptAnswer::Yes && !row.close_succeeds) {
            // The same dialog commits again on the next OK.
            prompts->answer = PromptAnswer::No;
            d.accept();
            EXPECT_TRUE(settle([&] { return d.result() == QDialog::Accepted; }));
            // One save from the commit whose close was cancelled and one from the second OK.
            EXPECT_EQ(host.count("save_config"), 2);
        }
    }
}

TEST_F(BehaviourTest, UpdateChartsAxesVisitsEachChartOnceAndFallsBackWithoutPrivacy) {
    CountingChart& both = add_chart();
    CountingChart& area_only = add_chart();
    auto own = std::make_unique<CountingChart>();
    // The window's own list holds a null, a chart that is also in the chart area and one found
    // nowhere else. The pass has to skip the null and reach all three charts.
    host.own_list = {nullptr, &both, own.get()};
    SettingsDialog& d = make();

    // A strict challenge makes the privacy pass run with `true`, although the axes are not to be
    // hidden.
    host.strict = true;
    d.update_charts_axes(false);
    EXPECT_EQ(host.log.filter("privacy"), QStringList({"privacy:1"}));
    // The host only logs the pass. The unchanged charts show that the dialog did not apply the
    // privacy itself once the host had taken the call.
    for (ChartWidget* chart : {static_cast<ChartWidget*>(&both), static_cast<ChartWidget*>(&area_only), static_cast<ChartWidget*>(own.get())})
        EXPECT_FALSE(chart->fund_challenge_privacy_applied());

    // The privacy pass fails: the own pass runs, without the fund challenge's column.
    struct Row {
        bool hide, level;
        AxisView expected;
    };
    // From here on the host's pass throws, so update_charts_axes() has to set the axes itself.
    host.privacy_fails = true;
    for (const Row& row : {Row{true, false, HIDDEN}, Row{true, true, PRICE_ONLY}, Row{false, false, SHOWN}}) {
        host.training = row.level;
        d.update_charts_axes(row.hide);
        EXPECT_EQ(host.hide_axes, row.hide);
        for (CountingChart* chart : {&both, &area_only, own.get()}) {
            EXPECT_EQ(axes_of(*chart), row.expected) << row.hide << row.level;
            EXPECT_EQ(chart->hide_labels_axes(), row.hide);
            const AxisView& e = row.expected;
            // The fallback also stores the pair of price and time axis visibility on the chart,
            // and it must agree with what is shown.
            EXPECT_EQ(chart->last_axis_visibility_state(), (std::pair<bool, bool>{e.price_axis, e.time_axis}));
        }
    }
    own.reset();
}

// ---- preview and cancel ----

TEST_F(BehaviourTest, PreviewShowsWithoutTouchingTheSettingsObject) {
    host.set("Settings", "show_grid", "True");
    // The whole settings object as text, so one comparison finds any key the preview added,
    // changed or removed.
    const QByteArray before = ini::write_ini(host.ini);
    CountingChart& chart = add_chart();
    // These two start opposite to what the dialog will hold, so a preview that applied them would
    // be noticed.
    chart.set_show_sessions(false);
    chart.set_show_color_filter(true);
    SettingsDialog& d = make();
    d.language_combo->setCurrentIndex(d.language_combo->findData("en"));
    d.grid_checkbox->setChecked(false);
    d.show_sessions_checkbox->setChecked(true);
    d.trade_history_checkbox->setChecked(false);
    d.hide_labels_axes_checkbox->setChecked(true);
    d.candle_preset_combo->setCurrentText("Blue & Orange");
    d.currency_combo->setCurrentText("VND");
    d.rate_input->setText("25000");
    d.theme_combo->setCurrentText("Sunset Gold");

    d.preview_settings();
    EXPECT_EQ(ini::write_ini(host.ini), before);
    EXPECT_FALSE(host.ini.has_option("Settings", "ui_language"));
    EXPECT_EQ(host.live_converter->display_currency, "VND");
    EXPECT_DOUBLE_EQ(host.live_converter->rates["VND"], 25000.0);
    EXPECT_FALSE(chart.show_grid());
    EXPECT_FALSE(chart.show_trade_history());
    EXPECT_EQ(chart.candle_up(), "#2196f3");
    EXPECT_EQ(axes_of(chart), HIDDEN);
    EXPECT_TRUE(chart.redraws.back());
    EXPECT_FALSE(chart.show_sessions());      // not previewed
    EXPECT_TRUE(chart.show_color_filter());   // not previewed
    EXPECT_FALSE(host.hide_axes);           // the window's own flag stays
    EXPECT_EQ(host.log.filter("privacy"), QStringList({"privacy:0"}));

    // With the field empty, the converter goes from the previewed 25000 to the default 26350, not
    // to the last rate previewed.
    d.rate_input->setText("");
    d.preview_settings();
    EXPECT_DOUBLE_EQ(host.live_converter->rates["VND"], 26350.0);
    // Each of the two previews applies the theme once, later, from the event loop.
    ASSERT_TRUE(settle([&] { return host.count("apply_theme:Sunset Gold") == 2; }));
    EXPECT_EQ(d.result(), 0);
}

// A rate still being typed when Preview or OK is pressed is finished by the field's rule first: a
// text it refuses is told once, by the field's name, and previews and commits nothing; the field
// holds the rate from before, selected.
TEST_F(BehaviourTest, PreviewAndOkFinishARateStillBeingTyped) {
    host.set("Settings", "display_currency", "VND");
    host.set("Settings", "usd_to_vnd", "25500.0");
    SettingsDialog& d = make();
    // The field opens with the stored rate, which is what a refusal has to bring back.
    ASSERT_EQ(d.rate_input->text(), "25500.0");
    // Preview and OK go through the same steps, so both must finish the field before doing their
    // own work.
    const std::pair<const char*, std::function<void()>> presses[] = {{"Preview", [&] { d.preview_settings(); }},
                                                                       {"OK", [&] { d.accept(); }}};
    for (const auto& [name, press] : presses) {
        SCOPED_TRACE(name);
        prompts->warnings.clear();
        // Selecting the text makes the typed keys replace it instead of adding to it.
        d.rate_input->selectAll();
        // Sent as key presses because setText() would not leave the field in the middle of being
        // typed in.
        QTest::keyClicks(d.rate_input, QStringLiteral("26.350"));
        press();
        test::settle();
        // Told once, in the dialog's refusal line with the rate framed, never in a box.
        EXPECT_TRUE(prompts->warnings.isEmpty());
        EXPECT_EQ(d.refusal_line->text(),
                  QString::fromUtf8("Tỷ giá: \"26.350\" có thể có dấu phân cách hàng nghìn. "
                                    "Hãy gõ số không có dấu phân cách hàng nghìn (26350) hoặc thêm chữ số thập "
                                    "phân thứ tư (26.3500).\nGiữ giá trị trước: 25500.0."));
        EXPECT_EQ(d.refusal_line->refused_field(), d.rate_input);
        EXPECT_EQ(d.rate_input->text(), "25500.0");
        EXPECT_EQ(d.rate_input->selectedText(), "25500.0");
        EXPECT_DOUBLE_EQ(host.live_converter->rates["VND"], 26350.0) << "nothing previewed or committed";
        EXPECT_EQ(host.count("save_config"), 0);
        // A refusal ends accept() before a commit starts, so the dialog stays usable.
        EXPECT_FALSE(d.commit_pending());
    }
    // Confirmed again over the rate the refusal brought back, it commits nothing: the trader did
    // not type it; the rate is given back selected.
    d.rate_input->deselect();
    d.accept();
    test::settle();
    EXPECT_FALSE(d.commit_pending());
    EXPECT_EQ(host.count("save_config"), 0);
    EXPECT_EQ(d.rate_input->selectedText(), "25500.0");
    // Typed as the refusal says, it previews and commits.
    d.rate_input->selectAll();
    QTest::keyClicks(d.rate_input, QStringLiteral("26400"));
    d.preview_settings();
    EXPECT_DOUBLE_EQ(host.live_converter->rates["VND"], 26400.0);
    d.rate_input->selectAll();
    // The comma is the decimal mark here: one digit after it cannot be a thousands group, so
    // 26350.5 is stored.
    QTest::keyClicks(d.rate_input, QStringLiteral("26350,5"));
    d.accept();
    EXPECT_EQ(host.ini.get("Settings", "usd_to_vnd"), "26350.5");
    // One save in the whole test: the refused OK and the repeated one added none.
    EXPECT_EQ(host.count("save_config"), 1);
}

TEST_F(BehaviourTest, PreviewEndsAtAFailingChart) {
    CountingChart& first = add_chart();
    CountingChart& second = add_chart();
    // The first chart takes its new grid flag and then throws in the redraw. The preview stops
    // there, so the second chart keeps its grid and the privacy pass is not reached.
    first.fail_redraw = true;
    SettingsDialog& d = make();
    d.grid_checkbox->setChecked(false);
    testing::internal::CaptureStderr();
    d.preview_settings();
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_FALSE(first.show_grid());
    EXPECT_TRUE(second.show_grid());
    EXPECT_TRUE(host.log.filter("privacy").isEmpty());
}

// Cancel reads the file again and rebuilds the converter and the theme from it; the charts and
// the window's hide flag go back to what they showed when the dialog opened, whatever the file
// says, except for a key committed while the dialog was open.
TEST_F(BehaviourTest, CancelBringsTheStoredConfigurationBack) {
    host.set("Settings", "usd_to_jpy", "140.0");  // only in memory: survives the re-read
    // The text turns the grid off and hides the axes, the opposite of what the chart shows. The
    // checks below can therefore tell the file's values from the state at opening.
    host.file_text = QString::fromUtf8(
        "[Settings]\nshow_grid = False\nhide_labels_axes = True\ndisplay_currency = JPY\ntheme = Ocean Mist\n");
    CountingChart& chart = add_chart();
    chart.set_show_sessions(true);
    // converters_built keeps counting over both rounds, so the expected number grows with each
    // cancel.
    int cancels = 0;
    for (const bool level : {false, true}) {
        SCOPED_TRACE(level ? "level training" : "free practice");
        host.hide_axes = false;
        host.training = level;
        // Without the host's privacy pass, the axes checked below are the result of the dialog's
        // own work.
        host.privacy_offered = false;
        host.log.clear();
        SettingsDialog& d = make();
        d.grid_checkbox->setChecked(false);
        d.preview_settings();
        // The preview must really have changed the chart, or finding the grid back after the
        // cancel would prove nothing.
        ASSERT_FALSE(chart.show_grid());
        d.reject();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(host.ini.get("Settings", "show_grid"), "False");
        // The text has no such key, and the merge leaves it in place; the rebuilt converter then
        // takes its rate of 140 from it.
        EXPECT_EQ(host.ini.get("Settings", "usd_to_jpy"), "140.0");
        EXPECT_EQ(host.converters_built, ++cancels);
        EXPECT_EQ(host.engine_converter, host.live_converter);
        EXPECT_EQ(host.live_converter->display_currency, "JPY");
        EXPECT_DOUBLE_EQ(host.live_converter->rates["JPY"], 140.0);
        ASSERT_TRUE(host.stored);
        // The stored display carries the file's values, with the grid off, while the chart itself
        // returns to the grid it showed at opening.
        EXPECT_FALSE(host.stored->show_grid);
        EXPECT_FALSE(host.stored->show_sessions);  // falls back to off
        // The text names no candle colours, so these are the fallbacks.
        EXPECT_EQ(host.stored->candle_up_color, "green");
        EXPECT_EQ(host.stored->candle_down_color, "red");
        EXPECT_FALSE(host.hide_axes);
        EXPECT_TRUE(chart.show_grid());
        EXPECT_TRUE(chart.show_sessions());
        EXPECT_EQ(chart.candle_up(), "green");
        EXPECT_EQ(axes_of(chart), SHOWN);
        ASSERT_TRUE(settle([&] { return host.count("apply_theme:Ocean Mist") == 1; }));
    }
    // A key committed while the dialog is open (an immediate switch) takes its stored value.
    SettingsDialog& d = make();
    ASSERT_TRUE(chart.show_volume());
    // Written after the dialog opened, so the stored value differs from the one it remembers. That
    // difference makes the cancel follow the settings for this key, while the grid goes back to
    // its state at opening.
    host.set("Settings", "show_volume", "False");
    d.reject();
    EXPECT_FALSE(chart.show_volume());
    EXPECT_TRUE(chart.show_grid());
}

// The preview leaves its theme change waiting on a timer. The cancel has to drop it, or "Midnight"
// would be applied after the stored theme.
TEST_F(BehaviourTest, ACancelRightAfterAPreviewEndsWithTheStoredTheme) {
    host.set("Settings", "theme", "Mint Minimal");
    SettingsDialog& d = make();
    d.theme_combo->setCurrentText("Midnight");
    d.preview_settings();
    d.reject();  // within the preview's 80 ms
    // Waits longer than the preview's 80 ms, so a timer still alive would show up in the log.
    drain();
    EXPECT_EQ(host.log.filter("apply_theme"), QStringList({"apply_theme:Mint Minimal"}));
}

TEST_F(BehaviourTest, CancelWithoutAFileAppliesWhatIsInMemoryAndCloses) {
    host.set("Settings", "show_volume", "False");
    host.set("Settings", "show_sessions", "maybe");  // no boolean word: its fallback, said once
    CountingChart& chart = add_chart();
    // The chart agrees with the settings before the dialog opens, so the preview's change is the
    // one thing the cancel has to undo.
    chart.set_show_volume(false);  // as the settings say
    SettingsDialog& d = make();
    d.volume_checkbox->setChecked(true);
    d.preview_settings();
    ASSERT_TRUE(chart.show_volume());
    // Captured to keep the message about "maybe" out of the test output; its text is not checked.
    testing::internal::CaptureStderr();
    d.reject();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(chart.show_volume());
    EXPECT_FALSE(chart.show_sessions());
    // The converter is rebuilt even though reread_config() returned false, this time from the
    // settings in memory.
    EXPECT_EQ(host.converters_built, 1);
}

}  // namespace
}  // namespace tessaro::test
