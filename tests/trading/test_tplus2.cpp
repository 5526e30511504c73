// The T+2 rule of stock replays: trading-day arithmetic, the refusal of an early close with its
// message and deferred popup, and the cases the rule never touches.

#include "exit_fixtures.h"
#include "common/engine_desk.h"
#include "support/ui_language.h"
#include "support/ui_text.h"

#include <QDateTime>

#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::ExitDesk;
using test::make_settings;
using test::run_queued_calls;

using test::at;

// Epoch seconds of a local wall-clock time.
long long local_epoch_seconds(DateTime t) {
    // Qt reads a date and time without a zone as local time, so the number depends on the
    // machine's zone. The rows using it expect the engine to turn epoch values back into local
    // time too; a UTC reading could shift a close near midnight to another day.
    return QDateTime(t.date(), QTime(t.hour(), t.minute(), t.second())).toSecsSinceEpoch();
}

// The start day itself is not counted and the result is midnight, whatever the time of the start.
// Friday plus two counts Monday and Tuesday; Saturday and Sunday reach the same Tuesday. Zero or
// negative days give the start's own date, even a Saturday. Only weekends are skipped: from
// 31/12/2024 the count takes 1 January as a trading day and ends on the 2nd.
TEST(TradingDays, CountsMondayToFridayFromTheNextDay) {
    struct Row {
        const char* name;
        DateTime start;
        long long days;
        DateTime expected;
    } rows[] = {
        {"thursday_two", at(2024, 1, 4, 14, 30), 2, at(2024, 1, 8)},
        {"friday_two", at(2024, 1, 5, 10), 2, at(2024, 1, 9)},
        {"saturday_two", at(2024, 1, 6, 9), 2, at(2024, 1, 9)},
        {"sunday_two", at(2024, 1, 7, 23, 59), 2, at(2024, 1, 9)},
        {"monday_one", at(2024, 1, 8, 1), 1, at(2024, 1, 9)},
        {"zero_days", at(2024, 1, 6, 9, 15), 0, at(2024, 1, 6)},
        {"negative_days", at(2024, 1, 6, 9, 15), -3, at(2024, 1, 6)},
        {"across_new_year", at(2024, 12, 31, 12), 2, at(2025, 1, 2)},
        {"ten_days", at(2024, 1, 5), 10, at(2024, 1, 19)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TradingSystem::_add_trading_days(row.start, row.days), row.expected);
    }
}

// An exit desk whose host reads the T+2 switch from a settings file held in the desk. The host
// keeps a plain pointer to that member, so a copied desk would still point at the settings of the
// one it was copied from.
struct StockDesk : ExitDesk {
    explicit StockDesk(const char* mode = "true") : settings(make_settings({{"Settings", {{"tplus2_mode", mode}}}})) {
        host.settings = &settings;
    }
    ActionResult close(const TimeValue& close_time, bool protect_zero = false) {
        // Closes the first position at fixed prices, so the close time and the protect_zero flag
        // are all that decides between refusal and success.
        return engine->close_position(0, 2010, 2010.3, close_time, std::nullopt, std::nullopt, protect_zero);
    }
    ini::IniFile settings;
};

// Bought on Friday 05/01, the position counts Monday 08/01 and Tuesday 09/01, which makes Tuesday
// the first day it may be sold. The tests that compare whole messages set the open time to that
// Friday.
const QString REFUSAL = QStringLiteral(
    "Không thể bán – Chưa đủ T+2! Mua 05/01/2024 (Thứ Sáu) → bán từ 09/01/2024 (Thứ Ba)");

TEST(TPlus2, EarlyCloseOfABuyIsRefusedAndThePopupQueued) {
    StockDesk desk;
    desk.open({{"buy", 2000}});
    test::edit_position(*desk.engine, 0, [&](PositionRecord& p) { p.open_time = at(2024, 1, 5, 10); });
    // A copy taken before the attempt: a refused close must leave every field of the position as
    // it was, not merely keep the count.
    const auto before = desk.engine->positions();

    // The last minute of Monday is the latest refused time at this resolution. Together with the
    // close at Tuesday midnight below, it pins the boundary to the date and not to 48 hours after
    // the purchase.
    EXPECT_EQ(desk.close(at(2024, 1, 8, 23, 59)), ActionResult::failure(REFUSAL));
    EXPECT_EQ(desk.engine->positions(), before);
    EXPECT_TRUE(desk.engine->trade_history().empty());
    EXPECT_DOUBLE_EQ(desk.engine->account_balance, 10000);
    EXPECT_TRUE(desk.host.titled_popups.empty());  // not shown inside the call
    // Runs the deferred calls by hand. The popup is expected only after this, so the caller of the
    // close gets its result before any dialog appears.
    run_queued_calls();
    ASSERT_EQ(desk.host.titled_popups.size(), 1u);
    EXPECT_EQ(std::get<0>(desk.host.titled_popups[0]),
              QStringLiteral("<b>Không thể bán – Chưa đủ T+2!</b><br><br>• Mua ngày: <span style='color:#3498db; "
                             "font-weight:bold;'>05/01/2024 (Thứ Sáu)</span><br>• Chỉ được bán từ: <span "
                             "style='color:#e74c3c; font-weight:bold;'>09/01/2024 (Thứ Ba)</span>"));
    EXPECT_EQ(std::get<1>(desk.host.titled_popups[0]), QStringLiteral("Cảnh báo T+2"));
    EXPECT_EQ(std::get<2>(desk.host.titled_popups[0]), QStringLiteral("warning"));

    // Midnight of the earliest day passes.
    EXPECT_TRUE(desk.close(at(2024, 1, 9)).ok);
}

TEST(TPlus2, MessagesInEnglish) {
    // Held in an optional so that the language can be put back at a chosen point rather than at
    // the end of the scope.
    std::optional<test::UiLanguage> english;
    english.emplace("en");
    // The engine's message stays Vietnamese and is translated when shown, with the dates carried
    // over and the weekday names translated along with the sentence.
    EXPECT_EQ(ui_text(REFUSAL),
              QStringLiteral("Cannot sell – T+2 not reached! Bought 05/01/2024 (Friday) → can sell from 09/01/2024 (Tuesday)"));
    StockDesk desk;
    desk.open({{"buy", 2000}});
    test::edit_position(*desk.engine, 0, [&](PositionRecord& p) { p.open_time = at(2024, 1, 5, 10); });
    desk.close(at(2024, 1, 8));
    run_queued_calls();
    // Reset only after the queued call has run, so the popup is built under English whether its
    // text is made at the close or when the queue is emptied.
    english.reset();
    ASSERT_EQ(desk.host.titled_popups.size(), 1u);
    EXPECT_EQ(std::get<1>(desk.host.titled_popups[0]), QStringLiteral("T+2 Warning"));
    const QString popup = std::get<0>(desk.host.titled_popups[0]);
    EXPECT_TRUE(popup.contains(QStringLiteral("Cannot sell – T+2 not reached!"))) << popup.toStdString();
    EXPECT_TRUE(popup.contains(QStringLiteral("09/01/2024 (Tuesday)"))) << popup.toStdString();
}

TEST(TPlus2, OpenAndCloseTimesInTheirStoredForms) {
    // The same rule for each form a time can take: a date and time, text with a space or a T, and
    // epoch seconds or milliseconds, the latter as an integer and as a floating value. Most forms
    // come in pairs around Tuesday midnight, so a misread unit or zone would flip one of the two.
    struct Row {
        const char* name;
        std::optional<DateTime> open_time;
        TimeValue close_time;
        bool refused;
    } rows[] = {
        {"saturday_open_monday_close", at(2024, 1, 6, 9), at(2024, 1, 8, 15), true},
        {"saturday_open_tuesday_close", at(2024, 1, 6, 9), at(2024, 1, 9), false},
        {"close_as_text", at(2024, 1, 5, 10), QStringLiteral("2024-01-08 23:59:00"), true},
        {"close_as_text_tuesday", at(2024, 1, 5, 10), QStringLiteral("2024-01-09T00:00:00"), false},
        {"close_as_epoch_seconds", at(2024, 1, 5, 10), local_epoch_seconds(at(2024, 1, 8, 23, 59)), true},
        {"close_as_epoch_milliseconds", at(2024, 1, 5, 10), local_epoch_seconds(at(2024, 1, 8, 23, 59)) * 1000, true},
        {"close_as_epoch_seconds_tuesday", at(2024, 1, 5, 10), local_epoch_seconds(at(2024, 1, 9)), false},
        {"close_as_epoch_milliseconds_tuesday", at(2024, 1, 5, 10), local_epoch_seconds(at(2024, 1, 9)) * 1000.0, false},
        // Without an open time the position counts as bought now (Tue 05/03/2024 18:00).
        {"no_open_time_close_wednesday", std::nullopt, at(2024, 3, 6, 23, 59), true},
        {"no_open_time_close_thursday", std::nullopt, at(2024, 3, 7), false},
        // An unreadable close time stands as now: before the earliest day of an open today.
        {"unreadable_close_time", std::nullopt, QStringLiteral("không phải ngày"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StockDesk desk;
        desk.open({{"buy", 2000}});
        // Set from the row in every case, since an empty open time is itself one of the cases.
        test::edit_position(*desk.engine, 0, [&](PositionRecord& p) { p.open_time = row.open_time; });
        const ActionResult result = desk.close(row.close_time);
        if (row.refused) {
            EXPECT_FALSE(result.ok);
            // Only the start of the message is compared, because the dates after it differ between
            // rows.
            EXPECT_TRUE(result.message.startsWith(QStringLiteral("Không thể bán – Chưa đủ T+2!"))) << result.message.toStdString();
            EXPECT_EQ(desk.engine->positions().size(), 1u);
        } else {
            EXPECT_TRUE(result.ok) << result.message.toStdString();
        }
    }
}

// Each row closes one minute after the purchase, a time the rule would refuse, so success shows
// the rule was not applied. Apart from the one thing a row changes, the setup is that of a refused
// close.
TEST(TPlus2, NeverChecked) {
    struct Row {
        const char* name;
        const char* mode;  // null: no settings object
        const char* type;
        bool protect_zero;
        bool main_window;
    } rows[] = {
        {"setting_off", "false", "buy", false, true},
        {"setting_word_no", "no", "buy", false, true},
        {"a_sell", "true", "sell", false, true},
        {"forced_stop_out", "true", "buy", true, true},
        {"no_settings", nullptr, "buy", false, true},
        {"no_main_window", "true", "buy", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A row without a mode still starts with the switch on and then takes the settings away,
        // so their absence alone explains the close going through.
        StockDesk desk(row.mode ? row.mode : "true");
        if (!row.mode) desk.host.settings = nullptr;
        if (!row.main_window) desk.engine->app = nullptr;
        desk.open({{row.type, 2000}});
        test::edit_position(*desk.engine, 0, [&](PositionRecord& p) { p.open_time = at(2024, 1, 5, 10); });
        EXPECT_TRUE(desk.close(at(2024, 1, 5, 10, 1), row.protect_zero).ok);
    }
}

// The replay step leaves the exit check out on a tick the engine tells surely quiet, and a buy is
// not quiet while the T+2 switch may hold it: the switch turned on is seen on the next tick,
// whichever way the settings in force changed (no call tells the engine of any of them).
TEST(TPlus2, TheStepsQuietTestSeesTheSwitchOnHoweverTheSettingsInForceChange) {
    ini::IniFile on = make_settings({{"Settings", {{"tplus2_mode", "true"}}}});
    ini::IniFile off = make_settings({{"Settings", {{"tplus2_mode", "false"}}}});
    // Declared outside the loop, like the two settings files, so that they outlive each desk that
    // is pointed at them.
    test::FakeHost other;
    using Change = std::function<void(StockDesk&)>;
    // A row may hold several changes in sequence, and the state left by one is the start of the
    // next. With no settings held the switch counts as off and a check makes the tick quiet again;
    // handing over the settings with the switch on must then end that quiet at once.
    struct Row {
        const char* name;
        std::vector<std::pair<Change, bool>> changes;  // each change, then whether the switch is on
    } rows[] = {
        {"the value written", {{[](StockDesk& d) { d.settings.set("Settings", "tplus2_mode", "true"); }, true}}},
        {"another settings object held", {{[&](StockDesk& d) { d.host.settings = &on; }, true}}},
        {"none held, then one with the switch on",
         {{[](StockDesk& d) { d.host.settings = nullptr; }, false}, {[&](StockDesk& d) { d.host.settings = &on; }, true}}},
        {"another host, its settings then switched",
         {{[&](StockDesk& d) {
               other.settings = &off;
               d.trading->set_host(&other);
           },
           false},
          {[&](StockDesk&) { other.settings = &on; }, true}}},
        {"no host, then the window's again",
         {{[](StockDesk& d) { d.engine->app = nullptr; }, false},
          {[](StockDesk& d) {
               d.settings.set("Settings", "tplus2_mode", "true");
               d.trading->set_host(&d.host);
           },
           true}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StockDesk desk("false");
        desk.open({{"buy", 2000}});
        // A tick the check passes over leaves the memo of the switch it read.
        EXPECT_TRUE(desk.engine->check_sl_tp(2000, 2000.5, test::EXIT_TIME).empty());
        // Asserted first because the changes below prove nothing unless the quick test starts out
        // answering quiet.
        ASSERT_TRUE(desk.trading->exit_check_surely_quiet(2000, 2000.5));
        for (const auto& [change, on_now] : row.changes) {
            change(desk);
            // Quiet with the switch on would leave the hold's check undone.
            if (on_now) {
                // Asked before any further check has run, when only the memo of the old setting
                // exists. An answer of quiet here would mean the memo outlived the change. After a
                // change to off nothing is asked yet, as the quick test may need one check first.
                EXPECT_FALSE(desk.trading->exit_check_surely_quiet(2000, 2000.5));
            }
            desk.engine->check_sl_tp(2000, 2000.5, test::EXIT_TIME);
            // With it off, one check is enough for the quick test to know it again.
            EXPECT_EQ(desk.trading->exit_check_surely_quiet(2000, 2000.5), !on_now);
        }
    }
}

// A value that cannot be read as a boolean counts as off, so a close one hour after the purchase
// succeeds. Both closes remove index 0, the second taking the position that moved up into its
// place.
TEST(TPlus2, ASettingThatIsNoBooleanIsOffAndReportedOnce) {
    StockDesk desk("maybe");
    desk.open({{"buy", 2000}, {"buy", 2000}, {"buy", 2000}});
    test::edit_positions(*desk.engine, [](PositionRecord& pos) { pos.open_time = at(2024, 1, 5, 10); });
    testing::internal::CaptureStderr();
    // These must not be fatal assertions: leaving the test between the start of the capture and
    // its end would keep stderr redirected for the tests that follow.
    EXPECT_TRUE(desk.close(at(2024, 1, 5, 11)).ok);
    EXPECT_TRUE(desk.close(at(2024, 1, 5, 11)).ok);
    const std::string err = testing::internal::GetCapturedStderr();
    // Comparing the whole captured text with a single line shows that the second close read the
    // bad value without reporting it again.
    EXPECT_EQ(err, "[Tessaro core] Giá trị [Settings] tplus2_mode không hợp lệ (Not a boolean: maybe); dùng false\n");
}

}  // namespace
}  // namespace tessaro
