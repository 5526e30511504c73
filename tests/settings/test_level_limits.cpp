// The level limits on the dialog's controls, the leverage cap, the locked boxes and the two
// switches that take effect at the click.

#include "tools_fixtures.h"

#include <QSignalSpy>

namespace tessaro::test {
namespace {

// Checks how the trader's level, profile and a strict challenge narrow the dialog's controls, and
// what is stored when those limits are applied. Host state is set before make(), the dialog locks
// its boxes and cuts the leverage list from it, and the tests then click or save. Results are read
// from the boxes, from the stored settings and from the host's log, whose order counts. The list
// below has to stay in ascending order, because the expected result of a cap is cut from its
// beginning.
const QStringList ALL_LEVERAGES = {"1", "3", "5", "10", "50", "100", "200", "500", "1000", "2000", "5000", "10000"};

// Builds the full text expected from a locked box, in the recorded form of title, bar and message,
// with only the reason in the middle changing.
QString lock_warning(const QString& reason) {
    return QString::fromUtf8("Kỷ Luật Hệ Thống|🛑 <b>TÍNH NĂNG ĐANG BỊ KHÓA</b><br><br>") + reason +
           QString::fromUtf8("<br><br><i>Hãy tập trung hoàn thành lộ trình hiện tại!</i>");
}

using LeverageChoices = ToolsTest;

TEST_F(LeverageChoices, CapCutsTheListAndBringsTheChoiceDown) {
    struct Row {
        const char* current;
        long long cap;
        const char* last;
        const char* expected;
    };
    // A choice above the cap comes down to it, as 2000 does under 500, while 100 under 200 stays.
    // A cap equal to the choice keeps it, and a cap above the whole list, 999999, cuts nothing.
    const Row rows[] = {
        {"2000", 500, "500", "500"},      {"100", 200, "200", "100"},     {"10000", 999999, "10000", "10000"},
        {"1000", 1000, "1000", "1000"},   {"5000", 200, "200", "200"},
    };
    SettingsDialog& d = make();
    for (const Row& row : rows) {
        // The previous row has cut the list: after the cap of 1000, the 5000 of the last row would
        // no longer be among the entries to choose.
        d._restore_leverage_options();
        d.leverage_combo->setCurrentText(QString::fromLatin1(row.current));
        d.restrict_leverage(row.cap);
        const QStringList items = leverage_items(d);
        EXPECT_EQ(items.last(), QString::fromLatin1(row.last)) << row.current << " " << row.cap;
        // For a last entry of 500, found at index 7, the first eight entries must remain, so a gap
        // in the middle fails as well as a wrong end.
        EXPECT_EQ(items, ALL_LEVERAGES.mid(0, ALL_LEVERAGES.indexOf(QString::fromLatin1(row.last)) + 1));
        EXPECT_EQ(d.leverage_combo->currentText(), QString::fromLatin1(row.expected)) << row.current << " " << row.cap;
    }
}

TEST_F(LeverageChoices, CapsDoNotAccumulateAndTheRefillIsSilent) {
    SettingsDialog& d = make();
    d.leverage_combo->setCurrentText(QStringLiteral("100"));
    d.restrict_leverage(200);
    // The second cap is wider than the first. It can bring 1000 back only if each cut starts from
    // the full list and not from what the last one left.
    d.restrict_leverage(1000);
    EXPECT_EQ(leverage_items(d).last(), QStringLiteral("1000"));
    EXPECT_EQ(d.leverage_combo->currentText(), QStringLiteral("100"));
    d.leverage_combo->setCurrentText(QStringLiteral("200"));
    // Attached after the choice of 200, so it sees only the refill. Emptying and filling a combo
    // box passes through other current texts, and none of them may be announced.
    QSignalSpy changes(d.leverage_combo, &QComboBox::currentTextChanged);
    d._restore_leverage_options();
    EXPECT_EQ(leverage_items(d), ALL_LEVERAGES);
    EXPECT_EQ(d.leverage_combo->currentText(), QStringLiteral("200"));
    EXPECT_EQ(changes.count(), 0);
}

using LevelLimits = ToolsTest;

TEST_F(LevelLimits, TableFollowsLevelAndProfile) {
    // What one level and profile must give. Level and profile are optional because the host may
    // have neither.
    struct Row {
        std::optional<long long> level;
        std::optional<QString> profile;
        bool hide_locked;
        std::optional<QString> one_click_reason;  // absent: free
        const char* last_leverage;
        bool easy, medium, hard;
    };
    const QString foundation = QStringLiteral("FOUNDATION");
    // The level sets the leverage: 200 up to level 2, 500 for 3 and 4, 1000 for 5 and the whole
    // list from 6. The profile moves the one-click limit: at level 3 PRO is free while FOUNDATION
    // has to wait for 4. The axes are locked at levels 1 and 2 only.
    const Row rows[] = {
        {1, QStringLiteral("DISCIPLINED"), true,
         QString::fromUtf8("One-click chỉ dành cho Level 3 trở lên (DISCIPLINED) để tránh vào lệnh cảm tính."), "200",
         false, false, false},
        {2, foundation, true, QString::fromUtf8("One-click chỉ dành cho Level 4 trở lên (FOUNDATION) để tránh vào lệnh cảm tính."),
         "200", true, false, false},
        {3, foundation, false, QString::fromUtf8("One-click chỉ dành cho Level 4 trở lên (FOUNDATION) để tránh vào lệnh cảm tính."),
         "500", true, false, false},
        {3, QStringLiteral("PRO"), false, std::nullopt, "500", true, false, false},
        {4, foundation, false, std::nullopt, "500", true, false, false},
        {5, QStringLiteral("PRO"), false, std::nullopt, "1000", true, true, false},
        {6, QStringLiteral("PRO"), false, std::nullopt, "10000", true, true, true},
        {9, QStringLiteral("PRO"), false, std::nullopt, "10000", true, true, true},
        // A missing level counts as 1; a missing profile gives 3 and "UNKNOWN".
        {std::nullopt, std::nullopt, true,
         QString::fromUtf8("One-click chỉ dành cho Level 3 trở lên (UNKNOWN) để tránh vào lệnh cảm tính."), "200", false,
         false, false},
    };
    for (const Row& row : rows) {
        // The 0 only labels a missing level in a failure message; the host is given the missing
        // value itself.
        SCOPED_TRACE(row.level.value_or(0));
        host.training = true;
        host.progress = UserProgress{row.level, 0, 0, 0};
        host.profile = row.profile;
        // The stored values are the opposite of what the limits force, with one-click on, the axes
        // visible and the highest leverage, so every limit that applies leaves a visible change.
        host.set("Settings", "one_click_trading", QStringLiteral("True"));
        host.set("Settings", "hide_labels_axes", QStringLiteral("False"));
        host.set("Settings", "leverage", QStringLiteral("10000"));
        SettingsDialog& d = make();
        // A locked box has a lock connection and a free one has none, so this tells the two apart
        // without a click.
        EXPECT_EQ(bool(d.lock_connection(d.hide_labels_axes_checkbox)), row.hide_locked);
        if (row.hide_locked) EXPECT_TRUE(d.hide_labels_axes_checkbox->isChecked());
        else EXPECT_FALSE(d.hide_labels_axes_checkbox->isChecked());  // free boxes keep their state
        EXPECT_EQ(bool(d.lock_connection(d.one_click_trading_checkbox)), bool(row.one_click_reason));
        EXPECT_EQ(d.one_click_trading_checkbox->isChecked(), !row.one_click_reason);
        EXPECT_TRUE(d.lock_funding_checkbox->isEnabled());
        EXPECT_EQ(leverage_items(d).last(), QString::fromLatin1(row.last_leverage));
        // The stored 10000 is at or above each cap, so the choice always lands on the last entry
        // left.
        EXPECT_EQ(d.leverage_combo->currentText(), QString::fromLatin1(row.last_leverage));
        EXPECT_TRUE(d.training_normal->isEnabled());
        EXPECT_EQ(d.training_easy->isEnabled(), row.easy);
        EXPECT_EQ(d.training_medium->isEnabled(), row.medium);
        EXPECT_EQ(d.training_hard->isEnabled(), row.hard);
        if (row.one_click_reason) {
            // A locked one-click box can still be clicked. The click must leave it unchecked and
            // give exactly one warning with the reason for this level and profile.
            prompts->messages.clear();
            d.one_click_trading_checkbox->click();
            EXPECT_FALSE(d.one_click_trading_checkbox->isChecked());
            EXPECT_EQ(prompts->messages, QStringList({"2|" + lock_warning(*row.one_click_reason)}));
        }
    }
}

TEST_F(LevelLimits, LockedBoxPutsItsStateBackBeforeEachWarning) {
    host.training = true;
    host.progress = UserProgress{2, 0, 0, 0};
    SettingsDialog& d = make();
    const QString reason = QString::fromUtf8("Cấp độ 1 & 2: Bắt buộc ẩn trục thời gian để luyện trực giác nến.");
    // Clicked twice, because a handler that dropped its connection while putting the state back
    // would work only once.
    for (int click = 0; click < 2; ++click) {
        d.hide_labels_axes_checkbox->click();
        EXPECT_TRUE(d.hide_labels_axes_checkbox->isChecked());
        // One new warning for each click: putting the state back must not set off the handler
        // again.
        ASSERT_EQ(prompts->messages.size(), click + 1);
        EXPECT_EQ(prompts->messages.last(), "2|" + lock_warning(reason));
        EXPECT_TRUE(bool(d.lock_connection(d.hide_labels_axes_checkbox)));
    }
}

TEST_F(LevelLimits, LevelTrainingOffFreesEverythingButAStrictChallengeLocksTheAxes) {
    struct Row {
        bool training;
        long long level;
    };
    // Training off and level 4 both leave the axes free under the level rules, so the lock found
    // below can only come from the strict challenge.
    for (const Row row : {Row{false, 1}, Row{true, 4}}) {
        host.training = row.training;
        host.progress = UserProgress{row.level, 0, 0, 0};
        host.strict = true;
        SettingsDialog& d = make();
        // The challenge disables the box and explains itself in a tooltip, while a level lock
        // leaves it clickable and answers with a warning. That is why no lock connection is
        // expected here.
        EXPECT_FALSE(d.hide_labels_axes_checkbox->isEnabled());
        EXPECT_EQ(d.hide_labels_axes_checkbox->toolTip(),
                  QString::fromUtf8("Challenge đang chạy: trục thời gian được khóa ẩn cho tới khi kết thúc Challenge."));
        EXPECT_FALSE(bool(d.lock_connection(d.hide_labels_axes_checkbox)));
        EXPECT_FALSE(bool(d.lock_connection(d.one_click_trading_checkbox)));
        // Level 4 still has its own leverage cap and closed training modes, so full freedom is
        // expected only with training off.
        if (!row.training) {
            EXPECT_EQ(leverage_items(d), ALL_LEVERAGES);
            // The list type is spelled out because the controls have different pointer types, from
            // which no common type could be deduced.
            for (QWidget* w : std::initializer_list<QWidget*>{d.one_click_trading_checkbox, d.leverage_combo,
                                                              d.training_easy, d.training_medium, d.training_hard})
                EXPECT_TRUE(w->isEnabled());
        }
        // A free box runs no lock handler.
        prompts->messages.clear();
        d.one_click_trading_checkbox->click();
        EXPECT_TRUE(prompts->messages.isEmpty());
    }
}

using SavingRestrictions = ToolsTest;

TEST_F(SavingRestrictions, OffPathUnchecksSilentlyAndStoresFalse) {
    host.training = true;
    host.progress = UserProgress{1, 0, 0, 0};
    SettingsDialog& d = make(true);
    // Only the box changes here. The save has to carry it over to the host, which is checked below
    // through host.training.
    d.level_training_checkbox->setChecked(false);
    // Attached after the switch is unchecked, so it counts only toggles made by the save itself.
    QSignalSpy toggles(d.hide_labels_axes_checkbox, &QCheckBox::toggled);
    d.save_and_apply_config_restrictions();
    EXPECT_EQ(toggles.count(), 0);
    EXPECT_FALSE(d.hide_labels_axes_checkbox->isChecked());
    EXPECT_EQ(setting("hide_labels_axes"), QStringLiteral("False"));
    EXPECT_FALSE(host.hide_flag);
    EXPECT_FALSE(host.training);
    EXPECT_EQ(leverage_items(d), ALL_LEVERAGES);
    EXPECT_FALSE(bool(d.lock_connection(d.hide_labels_axes_checkbox)));
}

TEST_F(SavingRestrictions, OnPathWritesWhatTheLevelForces) {
    // The box state before the save and what must be stored. An absent one-click value means that
    // the save must not write that setting.
    struct Row {
        long long level;
        QString profile;
        bool hide_box;
        const char* hide_written;
        std::optional<const char*> one_click_written;
    };
    // Level 1 stores hidden axes although the box is off. At level 3 the axes are the trader's
    // choice, so the checked box gives "True", while FOUNDATION still forces one-click to "False"
    // below level 4.
    const Row rows[] = {
        {1, QStringLiteral("PRO"), false, "True", "False"},
        {4, QStringLiteral("FOUNDATION"), false, "False", std::nullopt},
        {3, QStringLiteral("FOUNDATION"), true, "True", "False"},
        {6, QStringLiteral("PRO"), false, "False", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        host.ini.clear();
        host.training = true;
        host.progress = UserProgress{row.level, 0, 0, 0};
        host.profile = row.profile;
        SettingsDialog& d = make(true);
        d.hide_labels_axes_checkbox->setChecked(row.hide_box);
        // Removed after the build, so a value found later was written by the save, and its absence
        // means the save left it alone.
        host.ini.remove_option(QStringLiteral("Settings"), QStringLiteral("one_click_trading"));
        d.save_and_apply_config_restrictions();
        EXPECT_EQ(setting("hide_labels_axes"), QString::fromLatin1(row.hide_written));
        // The window's own flag must agree with what was stored, whichever side decided the value.
        EXPECT_EQ(host.hide_flag, setting("hide_labels_axes") == QLatin1String("True"));
        EXPECT_EQ(host.ini.value(QStringLiteral("Settings"), QStringLiteral("one_click_trading")),
                  row.one_click_written ? std::optional<QString>(QString::fromLatin1(*row.one_click_written)) : std::nullopt);
    }
}

TEST_F(SavingRestrictions, AHiddenDialogTakesTheWindowsStateNotItsStaleBoxes) {
    // Built while level training was on; the trader has switched it off since.
    host.training = true;
    host.progress = UserProgress{1, 0, 0, 0};
    SettingsDialog& d = make(false);
    // Makes sure that the box really is stale; if it were already unchecked, the test could not
    // tell which state the save used.
    ASSERT_TRUE(d.level_training_checkbox->isChecked());
    host.training = false;
    // Drops what the build logged, so the single entry expected below is the save's own.
    host.log.clear();
    d.save_and_apply_config_restrictions();
    // The argument is false, the host's state, although the hidden dialog's box is still checked.
    EXPECT_EQ(host.log, QStringList({"_set_level_training_active(false)"}));
    EXPECT_EQ(setting("hide_labels_axes"), QStringLiteral("False"));

    // And the other way: switched on at level 3 with hidden axes, the stale box unchecked.
    host.training = true;
    // Level 3 does not force hidden axes, so the "True" stored below can come only from the
    // window's flag.
    host.progress = UserProgress{3, 0, 0, 0};
    host.hide_flag = true;
    d.save_and_apply_config_restrictions();
    EXPECT_TRUE(host.training);
    EXPECT_EQ(setting("hide_labels_axes"), QStringLiteral("True"));
    EXPECT_TRUE(host.hide_flag);
}

using LevelSwitch = ToolsTest;

TEST_F(LevelSwitch, DeclinedSwitchRestoresTheBoxSilently) {
    for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Escape}) {
        host.log.clear();
        host.training = false;
        SettingsDialog& d = make(true);
        // Queued before the click, since the question is asked while the click is being handled.
        prompts->answers = {answer};
        QSignalSpy toggles(d.level_training_checkbox, &QCheckBox::toggled);
        d.level_training_checkbox->click();
        EXPECT_FALSE(d.level_training_checkbox->isChecked());
        EXPECT_EQ(toggles.count(), 1);  // the click's own toggle only
        EXPECT_TRUE(host.log.isEmpty());
        // Declining must stop before anything is stored, and the leverage is one of the values
        // that a confirmed switch writes.
        EXPECT_FALSE(host.ini.has_option(QStringLiteral("Settings"), QStringLiteral("leverage")));
    }
    // The questions of both rounds are kept, and the first is compared as title, bar and text.
    EXPECT_EQ(prompts->questions.first(),
              QString::fromUtf8("Xác nhận chế độ luyện tập theo Level|Bạn có thực sự muốn BẬT chế độ luyện tập theo "
                                "Level?\n\nThay đổi sẽ được lưu và áp dụng ngay, không cần bấm Áp dụng."));
}

TEST_F(LevelSwitch, ConfirmedSwitchStoresTheForcedValuesAndSaves) {
    struct Row {
        long long level;
        const char* leverage_before;
        const char* leverage_saved;
    };
    // Each starting leverage lies above the cap its level brings: 500 comes down to 200 at level
    // 1, and 1000 to 500 at level 3.
    for (const Row row : {Row{1, "500", "200"}, Row{3, "1000", "500"}}) {
        SCOPED_TRACE(row.level);
        host.ini.clear();
        host.log.clear();
        host.training = false;
        host.fail_engine = true;  // swallowed: the file is still written and the window refreshed
        host.progress = UserProgress{row.level, 0, 0, 0};
        SettingsDialog& d = make(true);
        // Set while training is off and nothing is locked. Level 1 must then turn one-click off,
        // and level 3 must leave it on.
        d.one_click_trading_checkbox->setChecked(true);
        d.leverage_combo->setCurrentText(QString::fromLatin1(row.leverage_before));
        prompts->answers = {PromptAnswer::Yes};
        d.level_training_checkbox->click();
        EXPECT_TRUE(d.level_training_checkbox->isChecked());
        EXPECT_EQ(setting("leverage"), QString::fromLatin1(row.leverage_saved));
        if (row.level == 1) {
            EXPECT_EQ(setting("hide_labels_axes"), QStringLiteral("True"));
            EXPECT_EQ(setting("one_click_trading"), QStringLiteral("False"));
        } else {
            EXPECT_EQ(setting("one_click_trading"), QStringLiteral("True"));
        }
        EXPECT_EQ(setting("lock_funding"), QStringLiteral("True"));
        EXPECT_EQ(setting("mini_lot_enabled"), QStringLiteral("False"));
        // The order is part of the check: the level and deposit states reach the host before
        // save_config, and the window is refreshed after it. The failing engine must not cut the
        // list short.
        EXPECT_EQ(host.log, QStringList({"_set_level_training_active(true)", "_set_level_training_active(true)",
                                         "toggle_lock_funding(true)", "save_config", "apply_user_restrictions",
                                         "update_level_icon", "update_fund_challenge_icon", "update_lock_countdown"}));
    }
}

TEST_F(LevelSwitch, SwitchingOffFreesTheControls) {
    host.training = true;
    host.progress = UserProgress{1, 0, 0, 0};
    SettingsDialog& d = make(true);
    // Below the level 1 cap of 200, so it is a permitted choice that has to survive the list being
    // refilled.
    d.leverage_combo->setCurrentText(QStringLiteral("100"));
    prompts->answers = {PromptAnswer::Yes};
    d.level_training_checkbox->click();
    EXPECT_FALSE(host.training);
    // The axes box was checked by the level 1 lock and not by the trader, so leaving level
    // training unchecks it and stores "False".
    EXPECT_FALSE(d.hide_labels_axes_checkbox->isChecked());
    EXPECT_EQ(setting("hide_labels_axes"), QStringLiteral("False"));
    EXPECT_EQ(leverage_items(d), ALL_LEVERAGES);
    EXPECT_EQ(d.leverage_combo->currentText(), QStringLiteral("100"));
    EXPECT_FALSE(bool(d.lock_connection(d.hide_labels_axes_checkbox)));
}

using DepositSwitch = ToolsTest;

TEST_F(DepositSwitch, ClicksApplySaveAndAnnounceAsTheDirectionAsks) {
    // One click on the deposit box, from its starting state to the stored value and the calls
    // expected.
    struct Row {
        bool start_checked;
        std::optional<PromptAnswer> answer;  // absent: no question expected
        bool box_after;
        std::optional<const char*> stored;
        QStringList log;
    };
    const QString popup = QString::fromUtf8(
        "popup:Đã bật lại kiểm soát nạp vốn. Trạng thái chu kỳ/cooldown hôm nay tiếp tục từ dữ liệu đã lưu.");
    // Switching the control off asks first, and Escape counts as No: the box goes back, and
    // nothing is stored or called. Switching it on asks nothing and ends with the announcement,
    // which the other direction does not give.
    const Row rows[] = {
        {true, PromptAnswer::No, true, std::nullopt, {}},
        {true, PromptAnswer::Escape, true, std::nullopt, {}},
        {true, PromptAnswer::Yes, false, "False", {"toggle_lock_funding(false)", "save_config", "update_lock_countdown"}},
        {false, std::nullopt, true, "True", {"toggle_lock_funding(true)", "save_config", "update_lock_countdown", popup}},
    };
    for (const Row& row : rows) {
        host.ini.clear();
        host.log.clear();
        host.fail_engine = true;  // each step is guarded on its own
        host.set("Settings", "lock_funding", row.start_checked ? QStringLiteral("True") : QStringLiteral("False"));
        SettingsDialog& d = make(true);
        // The box has taken its state from the setting during the build. Removing the setting now
        // means that a value found after the click was written by the click, and that a declined
        // click must leave none.
        host.ini.remove_option(QStringLiteral("Settings"), QStringLiteral("lock_funding"));
        prompts->questions.clear();
        // Without an expected question no answer is queued, and the count below must then be 0.
        if (row.answer) prompts->answers = {*row.answer};
        d.lock_funding_checkbox->click();
        EXPECT_EQ(prompts->questions.size(), row.answer ? 1 : 0);
        EXPECT_EQ(d.lock_funding_checkbox->isChecked(), row.box_after);
        EXPECT_EQ(host.ini.value(QStringLiteral("Settings"), QStringLiteral("lock_funding")),
                  row.stored ? std::optional<QString>(QString::fromLatin1(*row.stored)) : std::nullopt);
        EXPECT_EQ(host.log, row.log);
    }
    EXPECT_TRUE(prompts->questions.isEmpty());
}

}  // namespace
}  // namespace tessaro::test
