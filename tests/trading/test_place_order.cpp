// Market order placement: admission and its refusals, the level risk cap, the fill, the booked
// record and what the booking does around it.

#include "common/test_support.h"
#include "common/engine_desk.h"
#include "order_fixtures.h"
#include "platform/base/error.h"
#include "support/clock.h"
#include "support/json.h"
#include "support/ui_language.h"
#include "trading/desk_reactions.h"
#include "trading/rounding.h"
#include "trading/trading_system.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>

namespace tessaro {
namespace {

using test::FakeChart;
using test::FakeOrderHost;
using test::FakeSound;
using test::OrderEngine;
using test::ScriptedRandom;
using test::make_settings;
using test::open_position;
using test::UiLanguage;
using test::run_queued_calls;

// Stands both for an unusable lot size in the admission tests and for the margin level expected
// when no margin is used.
constexpr double INF = std::numeric_limits<double>::infinity();
// A NaN compares false with everything, so a plain "not above zero" rejection written as lot <= 0
// would let it through; the lot test therefore feeds it in by itself.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The wall clock of the tests. Lock end times are measured from it and it becomes a record's
// real_open_time, while REPLAY, ninety minutes earlier, is what an order passes as its own time.
// Keeping the two apart shows at once when one is stored in place of the other.
const DateTime NOW = DateTime::from_fields(2024, 3, 5, 12, 0);
// Replay time of the orders: 10:30 UTC, Europe mid-session.
const DateTime REPLAY = DateTime::from_fields(2024, 3, 5, 10, 30);

// A main window with one chart and a sound service, a pinned clock, fills without slippage, and
// an XAUUSD account of 10 000 USD at 1:100.
struct Desk {
    // With with_main_window false the host is still built and wired to the sound and the chart,
    // but the engine gets a null pointer instead of it. Tests of the windowless path then hand a
    // chart to engine->charts themselves when they need one.
    explicit Desk(bool with_main_window = true, const char* symbol = "XAUUSD") {
        host.sound_service = &sound;
        host.chart_list = {&chart};
        // The desk takes ownership of the engine, so the raw pointer kept below stays valid for as
        // long as trading does.
        trading = std::make_unique<TradingDesk>(
            std::make_unique<OrderEngine>(QString::fromLatin1(symbol), nullptr, with_main_window ? &host : nullptr));
        // The downcast has no runtime check; it holds because the engine handed to the desk just
        // above was made as an OrderEngine. Changing that type means changing this cast too.
        engine = static_cast<OrderEngine*>(&test::engine_of(*trading));
        if (with_main_window) engine->level_listener = &host;
        // The charts' and speakers' part of a booking, as the main window has it.
        new DeskReactions(*trading);
        // The margin figures in the tests follow from these two values: one lot of 100 units at
        // 2000.5 and leverage 100 ties up 2000.5 * 100 / 100 = 2000.50 USD, so the default 0.1 lot
        // needs 200.05 and fits easily into 10 000.
        engine->account_balance = 10000;
        engine->leverage = 100;
        // Today's capital-discipline day has started, as it has once the settings are loaded.
        engine->_ensure_capital_discipline_day(NOW);
    }

    // Leaving the lot out gives 0.1, whereas passing nullopt asks the engine to size the order
    // itself. The quote is fixed at bid 2000.0 and ask 2000.5, so without slippage the buy fills
    // at 2000.5.
    ActionResult buy(std::optional<double> lot = 0.1, std::optional<double> stop_loss = {}) {
        return engine->place_order(QStringLiteral("buy"), 2000.0, 2000.5, REPLAY, lot, stop_loss);
    }

    // The order of the members matters. Each pin refers to the object declared just before it, so
    // that object has to be built first and destroyed last. The desk comes after the host, sound
    // and chart, so it is destroyed while the fakes that the engine points to still exist. The
    // pins are also in place before the constructor body builds the engine.
    FixedClock clock{NOW};
    ScopedClock pin_clock{clock};
    test::NoSlippage no_slippage;
    ScopedRandom pin_random{no_slippage};
    FakeOrderHost host;
    FakeSound sound;
    FakeChart chart;
    std::unique_ptr<TradingDesk> trading;
    // Not owned: it points into trading and must not be used once that is reset.
    OrderEngine* engine = nullptr;
};

// ---- Admission ---------------------------------------------------------------------------------

TEST(PlaceOrderAdmission, SideMustBeLowerCaseBuyOrSell) {
    Desk desk;
    // The comparison is exact. Other capitals and an empty side are refused, and so is a pending
    // order type, since this call places market orders.
    for (const char* side : {"BUY", "Sell", "", "buy_limit"}) {
        EXPECT_EQ(desk.engine->place_order(QString::fromUtf8(side), 2000, 2000.5, REPLAY),
                  ActionResult::failure(QStringLiteral("Lệnh không hợp lệ")));
    }
    // No snapshot exists yet, which shows that the side is checked before the equity is computed.
    EXPECT_EQ(desk.engine->last_equity_info(), nullptr);
}

TEST(PlaceOrderAdmission, LevelLockOutlivesSwitchingLevelTrainingOff) {
    Desk desk;
    // The same future lock is met in three settings. Training off gives a plain refusal and a
    // notice to the host; training on makes the attempt a violation that is reported to the host;
    // no main window gives the violation's refusal as well. The reason text stays set to the end,
    // so the final order proves that the end time decides.
    desk.engine->lock_until = NOW.add_seconds(600);
    desk.engine->lock_reason = QStringLiteral("loss_streak");
    EXPECT_EQ(desk.buy(), ActionResult::failure(QStringLiteral("Đang khóa giao dịch do vi phạm Level")));
    EXPECT_EQ(desk.host.inactive_lock_notices, std::vector<DateTime>{NOW});
    {
        // The language is switched back at the end of this block. The expectations after it are in
        // Vietnamese again and would fail if the block were removed.
        UiLanguage english("en");
        EXPECT_EQ(desk.buy().message, QStringLiteral("Trading is locked due to a Level violation"));
    }
    // With level training on the same lock is a violation.
    desk.host.level_training = true;
    desk.engine->lock_reason = QStringLiteral("dd_violation");
    EXPECT_EQ(desk.buy(), ActionResult::failure(QStringLiteral("Vi phạm lock (giảm level)")));
    EXPECT_EQ(desk.host.violations,
              std::vector<QString>{QStringLiteral("⚠️ VI PHẠM NẶNG: Mở lệnh trong lúc bị khóa dd_violation!\n"
                                                  "→ Giảm level ngay lập tức.")});
    // Without a main window it is refused the same way.
    Desk alone(false);
    alone.engine->lock_until = NOW.add_seconds(600);
    alone.engine->lock_reason = QStringLiteral("loss_streak");
    EXPECT_EQ(alone.buy(), ActionResult::failure(QStringLiteral("Vi phạm lock (giảm level)")));
    // An expired lock does not refuse.
    desk.engine->lock_until = NOW.add_seconds(-1);
    EXPECT_TRUE(desk.buy().ok);
}

TEST(PlaceOrderAdmission, PositionLimitCountsEveryRecordBeforeTheSnapshot) {
    Desk desk;
    desk.engine->max_positions = 2;
    desk.engine->replace_positions({open_position("buy", 0.1, 2000), open_position("buy", 0.1, 2000)});
    // One of the two records is closed, yet the order is still refused at a limit of 2: the limit
    // compares the length of the list, not the number of open positions. A count of open positions
    // would give 1 and let the order through.
    test::edit_position(*desk.engine, 1, [&](PositionRecord& p) { p.status = QStringLiteral("closed"); });
    EXPECT_EQ(desk.buy(), ActionResult::failure(QStringLiteral("Quá giới hạn vị thế")));
    EXPECT_EQ(desk.engine->last_equity_info(), nullptr);
}

TEST(PlaceOrderAdmission, ReactionTrainingLock) {
    Desk desk;
    // The refusal comes from the host's answer alone; no lock time or reason is set on the engine.
    desk.host.reaction_allowed = false;
    EXPECT_EQ(desk.buy(), ActionResult::failure(QStringLiteral("Reaction training lock")));
}

TEST(PlaceOrderAdmission, MarginCallLock) {
    struct Row {
        const char* name;
        // The minutes told are the seconds left divided by 60 and rounded half to even: 90 s is
        // 1.5 and becomes 2, 150 s is 2.5 and also becomes 2. With no end time, or one already
        // past, the text says 0 and not a negative number such as -2.
        std::optional<double> lock_seconds;  // from now; absent: no lock time
        bool forced;                         // the capital-discipline check says locked
        const char* minutes;
    } rows[] = {
        {"ninety_seconds_half_to_even", 90, false, "2"},
        {"two_and_a_half_minutes", 150, false, "2"},
        {"ten_minutes", 600, false, "10"},
        {"locked_without_a_time", std::nullopt, true, "0"},
        {"locked_past_its_time", -120, true, "0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Desk desk;
        if (row.lock_seconds) desk.engine->trading_lock_until = NOW.add_seconds(*row.lock_seconds);
        // Forces the locked answer of the discipline check, so that the popup can be tested
        // without a lock time still running. With an end time 120 s in the past the time alone
        // would not show that case.
        if (row.forced) desk.engine->entry_locked = true;
        EXPECT_EQ(desk.buy(), ActionResult::failure(QStringLiteral("Capital discipline lock")));
        EXPECT_EQ(desk.host.popups, std::vector<QString>{QStringLiteral(
                                        "Tài khoản đang bị khóa mở lệnh mới sau Margin Call (%1 phút còn lại).")
                                                             .arg(QString::fromUtf8(row.minutes))});
        EXPECT_TRUE(desk.engine->positions().empty());
    }
    // Ten minutes from 23:57:37 are told as the 2 min 23 s to the midnight that ends them.
    Desk desk;
    desk.clock.set_now(NOW.date_start().add_seconds(23 * 3600 + 57 * 60 + 37));
    // The lock ends at 00:07:37 the next day, 600 s away, but the popup counts to midnight: 143 s
    // is 2.38 minutes, told as 2. Counting to the lock's own end would give 10.
    desk.engine->trading_lock_until = NOW.date_start().add_days(1).add_seconds(7 * 60 + 37);
    EXPECT_EQ(desk.buy(), ActionResult::failure(QStringLiteral("Capital discipline lock")));
    EXPECT_EQ(desk.host.popups, std::vector<QString>{QString::fromUtf8(
                                    "Tài khoản đang bị khóa mở lệnh mới sau Margin Call (2 phút còn lại).")});
}

// A lock's refusal is told as the margin refusal is: its popup (for the lock's cause), automatic
// trading off and the replay paused. An order that its caller places again at every step is told
// once per cause: the same lock once, a new lock, the missing margin and another lock once more
// each, and a cause told before not again when it comes back; a caller without the scope is told
// every time.
TEST(PlaceOrderAdmission, RefusalsOfARetriedOrderAreToldOncePerCause) {
    Desk desk;
    TradingSystem& engine = *desk.engine;
    // The memory of told causes belongs to the caller and outlives the attempts. The scope below
    // is built anew for each attempt and merely refers to it; a memory created inside the lambda
    // would be empty every time and nothing would be silenced.
    TradingSystem::ToldCauses told;
    const auto retried = [&](double lot) {
        const TradingSystem::RetriedOrderScope scope(engine, told);
        return desk.buy(lot);
    };
    // Both lists are added up because a level lock with training off is told through a notice and
    // not a popup. That is why five causes are counted here while popup_causes below holds four
    // entries.
    const auto told_count = [&] { return desk.host.popups.size() + desk.host.inactive_lock_notices.size(); };
    struct Step {
        const char* name;
        std::function<void()> cause;
        // A running total over the steps, not a count per step. The steps build on each other: the
        // balance of 10 USD set for the missing margin stays in place under the two locks that
        // follow, so those locks are seen to be checked before the margin. Clearing the lock
        // brings the margin refusal back, a cause already told, and the total stays at 5.
        size_t told_after_two;  // refusals told after two retried attempts
    } steps[] = {
        {"margin-call lock", [&] { engine.trading_lock_until = NOW.add_seconds(600); engine.trading_lock_reason = "margin_call"; }, 1},
        {"a later margin call", [&] { engine.trading_lock_until = NOW.add_seconds(900); }, 2},
        {"missing margin", [&] { engine.trading_lock_until.reset(); engine.account_balance = 10.0; }, 3},
        {"penalty lock", [&] { engine.lock_until = NOW.add_seconds(600); engine.lock_reason = QStringLiteral("overtrading"); }, 4},
        {"level lock, training off", [&] { engine.lock_reason = QStringLiteral("loss_streak"); }, 5},
        {"missing margin again", [&] { engine.lock_until.reset(); }, 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.cause();
        // Two attempts per step: the first may tell a new cause, the second must stay silent. Both
        // are refused, since silencing the message does not let the order through.
        EXPECT_FALSE(retried(0.1).ok);
        EXPECT_FALSE(retried(0.1).ok);
        EXPECT_EQ(told_count(), step.told_after_two);
        EXPECT_EQ(size_t(desk.host.auto_trade_unchecked), step.told_after_two);
        // Builds a list of told_after_two copies of the same call, so a silent refusal must not
        // pause the replay again either.
        EXPECT_EQ(desk.chart.calls, std::vector<std::string>(step.told_after_two, "pause_backtest"));
        EXPECT_TRUE(engine.positions().empty());
    }
    // The cause of a lock contains its end time. Moving the end from 12:10 to 12:15 therefore
    // makes a new cause that is told again, although the reason is still margin_call. The missing
    // margin has no time in its cause and so counts as the same one whenever it returns.
    EXPECT_EQ(desk.host.popup_causes,
              (std::vector<QString>{"trading_lock:margin_call:2024-03-05 12:10:00",
                                    "trading_lock:margin_call:2024-03-05 12:15:00", "margin",
                                    "lock:overtrading:2024-03-05 12:10:00"}));
    // Without the scope every attempt is told.
    engine.lock_reason = QStringLiteral("overtrading");
    desk.buy();
    desk.buy();
    // The 5 told under the scope plus these 2 attempts without it.
    EXPECT_EQ(told_count(), 7u);
    // The cause gone, the retried order fills.
    engine.lock_until.reset();
    engine.account_balance = 10000;
    // The told causes silence messages and nothing else: with the lock gone and the balance
    // restored, the same scope and the same memory let the order fill.
    EXPECT_TRUE(retried(0.1).ok);
}

// A strategy's entry refused by the capital-discipline lock is the strategy's to tell, in its own
// line: the lock's cause and words go to the entry's scope, untranslated, and no popup shows,
// automatic trading and the replay run on; the engine's message stays the lock's tag. Within the
// scope the missing margin keeps its popup, and outside it the same lock is told in its popup.
TEST(PlaceOrderAdmission, AStrategysEntryRefusedByTheLockIsHandedToItsScope) {
    Desk desk;
    TradingSystem& engine = *desk.engine;
    engine.trading_lock_until = NOW.add_seconds(9 * 60);
    engine.trading_lock_reason = QStringLiteral("margin_call");
    const QString words = QString::fromUtf8("Tài khoản đang bị khóa mở lệnh mới sau Margin Call (9 phút còn lại).");
    // The expected words are the same for both languages, which is how the test shows that the
    // scope receives the untranslated text. A new scope is made in each pass, so the second
    // refusal cannot be a leftover of the first.
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        UiLanguage shown(language);
        const TradingSystem::StrategyEntryScope entry(engine);
        EXPECT_EQ(desk.buy(), ActionResult::failure(QStringLiteral("Capital discipline lock")));
        // Must be an ASSERT: the next lines dereference the refusal.
        ASSERT_TRUE(entry.lock_refusal());
        EXPECT_EQ(entry.lock_refusal()->cause, QStringLiteral("trading_lock:margin_call:2024-03-05 12:09:00"));
        EXPECT_EQ(entry.lock_refusal()->message, words);
    }
    // The text after the check is evaluated only when the check fails, that is when a popup
    // exists, so front() is never called on an empty list.
    EXPECT_TRUE(desk.host.popups.empty()) << desk.host.popups.front().toStdString();
    EXPECT_EQ(desk.host.auto_trade_unchecked, 0);
    EXPECT_TRUE(desk.chart.calls.empty());
    EXPECT_TRUE(engine.positions().empty());

    EXPECT_EQ(desk.buy(), ActionResult::failure(QStringLiteral("Capital discipline lock")));
    EXPECT_EQ(desk.host.popups, std::vector<QString>{words});
    EXPECT_EQ(desk.host.auto_trade_unchecked, 1);
    EXPECT_EQ(desk.chart.calls, std::vector<std::string>{"pause_backtest"});

    engine.trading_lock_until.reset();
    // 10 USD cannot carry the 200.05 USD that 0.1 lot needs, so with the lock gone the order now
    // fails on margin.
    engine.account_balance = 10.0;
    {
        const TradingSystem::StrategyEntryScope entry(engine);
        // The margin refusal returns a null message because its words are in the popup; the scope
        // stays empty since it takes lock refusals and not this one.
        EXPECT_EQ(desk.buy(), ActionResult::failure());
        EXPECT_FALSE(entry.lock_refusal());
    }
    // One popup from the lock told outside the scope and one from the margin refusal; back() is
    // the margin one.
    ASSERT_EQ(desk.host.popups.size(), 2u);
    EXPECT_TRUE(desk.host.popups.back().startsWith(QStringLiteral("Không đủ Margin!")));
    EXPECT_EQ(desk.host.auto_trade_unchecked, 2);
}

TEST(PlaceOrderAdmission, OtherLevelLocks) {
    // Both times end up as 2 minutes by half-to-even rounding: 1.5 goes up to 2 and 2.5 goes down
    // to 2. Rounding halves up would tell 3 for the second.
    for (const double seconds : {90.0, 150.0}) {
        Desk desk;
        desk.engine->lock_until = NOW.add_seconds(seconds);
        desk.engine->lock_reason = QStringLiteral("overtrading");
        EXPECT_EQ(desk.buy(), ActionResult::failure(QStringLiteral("Đang khóa overtrading")));
        EXPECT_EQ(desk.host.popups, std::vector<QString>{QStringLiteral(
                                        "Bạn đang bị khóa overtrading (2 phút còn lại)!\nKhông thể mở lệnh lúc này.")});
    }
    UiLanguage english("en");
    Desk desk;
    desk.engine->lock_until = NOW.add_seconds(600);
    desk.engine->lock_reason = QStringLiteral("overtrading");
    desk.buy();
    EXPECT_EQ(desk.host.popups, std::vector<QString>{QStringLiteral(
                                    "You are locked (overtrading, 10 minutes remaining)!\nYou cannot open a trade right now.")});
}

TEST(PlaceOrderAdmission, LotSizes) {
    // Zero and negative lots, and the values that are not finite. Positive infinity is greater
    // than zero, so a sign check alone would accept it.
    for (const double lot : {0.0, -0.1, NaN, INF, -INF}) {
        SCOPED_TRACE(lot);
        Desk desk;
        EXPECT_EQ(desk.buy(lot), ActionResult::failure(QStringLiteral("Lot size không hợp lệ")));
        EXPECT_TRUE(desk.engine->positions().empty());
    }
    // No lot: sized from the stop (1 % of 10 000 over 10.5 USD of move per 0.01 lot).
    Desk desk;
    // The risk of 100 USD divided by 10.5 gives 9.52 steps of 0.01 lot. The result is cut down to
    // 9 steps, 0.09, and not rounded to 0.10, which would risk 105 USD and exceed the one percent.
    ASSERT_TRUE(desk.buy(std::nullopt, 1990.0).ok);
    EXPECT_DOUBLE_EQ(*desk.engine->positions()[0].lot_size, 0.09);
    // A caller's lot is used unchanged.
    ASSERT_TRUE(desk.buy(0.123456).ok);
    // Rounding to a lot step would have stored 0.12 here; the sizing rules apply just when the
    // caller gives no lot.
    EXPECT_DOUBLE_EQ(*desk.engine->positions()[1].lot_size, 0.123456);
    // The engine's default lot when sizing is impossible.
    desk.engine->lot_size = 0.0;
    // Without a stop there is no distance to size from, so the engine falls back to its own
    // lot_size. That fallback goes through the same validity check as a caller's lot, and zero is
    // refused.
    EXPECT_EQ(desk.buy(std::nullopt).message, QStringLiteral("Lot size không hợp lệ"));
}

// A challenge switch that holds no boolean word leaves the booking to the challenge owner's switch,
// as the margin walk does: off here, so the order books into the trader's own account.
TEST(PlaceOrderAdmission, FundChallengeSettingThatIsNoBooleanBooksByTheOwnersSwitch) {
    // The word is neither true nor false to the parser, unlike "yes" in the challenge test further
    // down, which switches the challenge on.
    auto settings = make_settings({{"FundChallenge", {{"enabled", "maybe"}}}});
    Desk desk;
    desk.host.settings = &settings;
    const ActionResult placed = desk.buy();
    EXPECT_TRUE(placed.ok) << placed.message.toStdString();
    ASSERT_EQ(desk.engine->positions().size(), 1u);
    EXPECT_FALSE(desk.engine->positions()[0].note.value_or(QString()).contains(QString::fromUtf8(FUND_NOTE_TAG)));
}

// ---- Margin refusal ------------------------------------------------------------------------

// An account whose free margin is worth `lots_worth` lots of XAUUSD at 2000.5 (1:100).
std::unique_ptr<Desk> desk_with_free_margin_of(double lots_worth, bool with_main_window = true) {
    // Returned through a pointer because the engine holds addresses of the desk's own host and
    // chart. Copying or moving a Desk would leave those addresses pointing at the old object.
    auto desk = std::make_unique<Desk>(with_main_window);
    // One lot needs 2000.50 USD, so the balance is simply that many times the lots wanted: 0.2
    // lots give 400.10 USD. With no position open all of it is free margin.
    desk->engine->account_balance = lots_worth * 2000.5;
    return desk;
}

TEST(PlaceOrderMargin, RefusalPopupStopsAutoTradingAndPausesTheReplay) {
    auto desk = desk_with_free_margin_of(0.2);
    // One lot needs 2000.50 against 400.10 free, which leaves 1600.40 missing, the three amounts
    // in the popup.
    const ActionResult result = desk->buy(1.0);
    EXPECT_FALSE(result.ok);
    // The text has already been shown in the popup. The null message tells the caller that the
    // order failed without giving it words to show a second time.
    EXPECT_TRUE(result.message.isNull());
    EXPECT_TRUE(desk->engine->positions().empty());
    EXPECT_EQ(desk->host.popups,
              std::vector<QString>{QStringLiteral("Không đủ Margin!\nCần thêm: 1,600.40 $\nKý quỹ cần: 2,000.50 $\n"
                                                  "Margin khả dụng: 400.10 $")});
    EXPECT_EQ(desk->host.auto_trade_unchecked, 1);
    EXPECT_EQ(desk->chart.calls, std::vector<std::string>{"pause_backtest"});
    // The refused order leaves the snapshot with the used margin before it.
    EXPECT_DOUBLE_EQ(*desk->engine->last_equity_info()->used_margin, 0.0);
    EXPECT_DOUBLE_EQ(*desk->engine->last_equity_info()->available_margin, 400.1);
}

TEST(PlaceOrderMargin, EnglishPopup) {
    UiLanguage english("en");
    auto desk = desk_with_free_margin_of(0.2);
    desk->buy(1.0);
    EXPECT_EQ(desk->host.popups,
              std::vector<QString>{QStringLiteral("Insufficient margin!\nAdditional amount needed: 1,600.40 $\n"
                                                  "Required margin: 2,000.50 $\nFree margin: 400.10 $")});
}

TEST(PlaceOrderMargin, MiniLotHint) {
    struct Row {
        const char* name;
        double lots_worth;
        bool mini_lots;
        // The suggestion is cut to thousandths and not rounded: 0.0057 becomes 0.005 and 0.0099
        // becomes 0.009, since a rounded 0.006 or 0.010 would again lack margin. It appears when
        // the account can carry at least 0.001 but less than 0.01 lot and the mini lot setting is
        // off. From 0.01 up a normal lot fits, and below 0.001 not even a mini lot does.
        const char* suggested;  // null: no hint
    } rows[] = {
        {"below_a_hundredth", 0.0057, false, "0.005"}, {"just_below_a_hundredth", 0.0099, false, "0.009"},
        {"a_hundredth_and_more", 0.012, false, nullptr}, {"below_a_thousandth", 0.0004, false, nullptr},
        {"mini_lots_already_on", 0.0057, true, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto desk = desk_with_free_margin_of(row.lots_worth);
        desk->host.mini_lots = row.mini_lots;
        desk->buy(1.0);
        // Guards the indexing below; without a popup the next line would read past the end of the
        // list.
        ASSERT_EQ(desk->host.popups.size(), 1u);
        const QString hint = QStringLiteral("\n\n💡 Margin hiện tại có thể phù hợp khoảng %1 lot. Bật Mini Lot 0.001 "
                                            "tại Cài đặt → Quy tắc vào lệnh.");
        if (row.suggested) {
            EXPECT_TRUE(desk->host.popups[0].endsWith(hint.arg(QString::fromUtf8(row.suggested))))
                << desk->host.popups[0].toStdString();
        } else {
            EXPECT_FALSE(desk->host.popups[0].contains(QStringLiteral("💡")));
        }
    }
}

TEST(PlaceOrderMargin, EnglishPopupWithTheHint) {
    UiLanguage english("en");
    auto desk = desk_with_free_margin_of(0.0057);
    desk->buy(1.0);
    ASSERT_EQ(desk->host.popups.size(), 1u);
    // The free margin is 0.0057 * 2000.5 = 11.40285, shown as 11.40. The missing amount is worked
    // out before rounding, 1989.09715, and shown as 1,989.10.
    EXPECT_EQ(desk->host.popups[0],
              QStringLiteral("Insufficient margin!\nAdditional amount needed: 1,989.10 $\nRequired margin: 2,000.50 $\n"
                             "Free margin: 11.40 $\n\n💡 Your current margin may suit about 0.005 lots. Enable Mini Lot "
                             "0.001 under Settings → Order Entry Rules."));
}

TEST(PlaceOrderMargin, WithoutAMainWindowTheEnginesChartsArePaused) {
    auto desk = desk_with_free_margin_of(0.2, false);
    // With no host there is no chart list to ask for and nowhere to show a popup, so the engine
    // pauses the charts it holds itself. The returned value is the same empty failure as with a
    // window.
    desk->engine->charts = {&desk->chart};
    const ActionResult result = desk->buy(1.0);
    EXPECT_EQ(result, ActionResult::failure());
    EXPECT_TRUE(result.message.isNull());
    EXPECT_EQ(desk->chart.calls, std::vector<std::string>{"pause_backtest"});
}

TEST(PlaceOrderMargin, AHedgingOrderNeedsNoFreeMargin) {
    Desk desk;
    // Opposite positions offset each other in the used margin. The open buy of 1 lot needs 2000
    // USD; a sell of 1 lot brings the net volume to zero and the margin with it, so the order is
    // accepted although the account holds 100 USD.
    desk.engine->replace_positions({open_position("buy", 1.0, 2000.0)});
    desk.engine->account_balance = 100;  // far below the margin of the open buy
    const ActionResult result = desk.engine->place_order(QStringLiteral("sell"), 2000.0, 2000.5, REPLAY, 1.0);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    // Used margin after the order is 0: the margin level is infinite.
    const EquityInfo& eq = *desk.engine->last_equity_info();
    EXPECT_DOUBLE_EQ(*eq.used_margin, 0.0);
    EXPECT_EQ(*eq.margin_level, INF);
    EXPECT_DOUBLE_EQ(*eq.available_margin, *eq.equity);
}

// ---- Level risk cap and the fund challenge ---------------------------------------------------

TEST(PlaceOrderRiskBudget, Table) {
    struct Row {
        const char* name;
        const char* profile;
        std::optional<long long> level;
        bool level_training;
        bool fund_flag;
        double balance;
        std::optional<double> caller;
        // An empty value expects the record to carry no cap at all, not a cap of zero. With the
        // limits set below, the cap is 3 percent of the balance but at least 5 USD: 1000 gives 30,
        // and 100 gives 3, which is raised to 5. A caller's 50 is kept and not lowered to 30, and
        // the fund challenge drops the caller's value and the level's cap alike.
        std::optional<double> expected;
    } rows[] = {
        {"foundation_4_percent", "FOUNDATION", 4, true, false, 1000, {}, 30.0},
        {"foundation_4_usd_floor", "FOUNDATION", 4, true, false, 100, {}, 5.0},
        {"foundation_3_no_cap", "FOUNDATION", 3, true, false, 1000, {}, {}},
        // A trader who has chosen no profile trains as FOUNDATION, here as in every level rule.
        {"no_profile_is_foundation_4", "", 4, true, false, 1000, {}, 30.0},
        {"disciplined_3", "DISCIPLINED", 3, true, false, 1000, {}, 30.0},
        {"pro_4", "PRO", 4, true, false, 1000, {}, 30.0},
        {"pro_5_no_cap", "PRO", 5, true, false, 1000, {}, {}},
        {"level_missing_is_one", "DISCIPLINED", std::nullopt, true, false, 1000, {}, {}},
        {"training_off", "FOUNDATION", 4, false, false, 1000, {}, {}},
        {"caller_kept", "FOUNDATION", 4, true, false, 1000, 50.0, 50.0},
        {"fund_drops_the_caller", "FOUNDATION", 4, true, true, 1000, 50.0, {}},
        {"fund_no_cap", "FOUNDATION", 4, true, true, 1000, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Desk desk;
        desk.host.profile = QString::fromUtf8(row.profile);
        // An empty level is passed on as it is; the row for it expects no cap because the trader
        // then counts as level 1.
        desk.host.level = row.level;
        desk.host.level_training = row.level_training;
        desk.engine->set_fund_challenge_enabled(row.fund_flag);
        // The switch follows the settings, as when the challenge's owner loads them.
        auto settings = make_settings({{"FundChallenge", {{"enabled", row.fund_flag ? "true" : "false"}}}});
        desk.host.settings = &settings;
        desk.engine->fund_figures = {5000.0, 0.0};
        desk.host.requirements = LevelRiskLimits{3.0, 5.0, std::nullopt, std::nullopt};
        desk.engine->account_balance = row.balance;
        // The trailing arguments are positional: stop loss, take profit, trailing switch, trailing
        // distance, note, and last the caller's risk budget. A value put one place too early would
        // become the note or the distance.
        const ActionResult result = desk.engine->place_order(QStringLiteral("buy"), 2000, 2000.5, REPLAY, 0.01, {}, {},
                                                             false, 0.0, {}, row.caller);
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        // Compares the optionals themselves, so an empty expectation matches an empty field and
        // nothing else, not even 0.0.
        EXPECT_EQ(desk.engine->positions()[0].initial_risk_usd, row.expected);
    }
    // Without a main window the caller's budget stays.
    Desk alone(false);
    alone.engine->place_order(QStringLiteral("buy"), 2000, 2000.5, REPLAY, 0.01, {}, {}, false, 0.0, {}, 12.5);
    EXPECT_EQ(alone.engine->positions()[0].initial_risk_usd, 12.5);
}

TEST(PlaceOrderRiskBudget, RequirementsWithoutLimits) {
    Desk desk;
    desk.host.level = 4;
    desk.host.level_training = true;
    // All four limits are empty. The host is asked for the level's requirements once, with the
    // default profile, and the record still gets no cap: a missing limit is not taken as zero.
    desk.host.requirements = LevelRiskLimits{};
    ASSERT_TRUE(desk.buy(0.01).ok);
    EXPECT_EQ(desk.host.requirement_queries, (std::vector<std::pair<QString, long long>>{{"FOUNDATION", 4}}));
    EXPECT_FALSE(desk.engine->positions()[0].initial_risk_usd.has_value());
}

TEST(PlaceOrderFundChallenge, TagsTheNoteAndFillsDespiteAShortfall) {
    struct Row {
        std::optional<const char*> note;
        // The tag is put in front of whatever note comes in. A missing and an empty note both
        // become the bare tag, without a trailing space, and a note that already starts with the
        // tag gets it once more.
        const char* stored;
    } rows[] = {{std::nullopt, "([Fund])"}, {"", "([Fund])"}, {"breakout", "([Fund]) breakout"},
                {"([Fund]) again", "([Fund]) ([Fund]) again"}};
    auto settings = make_settings({{"FundChallenge", {{"enabled", "yes"}, {"created_time", "2024-03-01T09:00:00"}}}});
    for (const auto& row : rows) {
        Desk desk;
        desk.host.settings = &settings;
        // The margin check would refuse this order by far, 2000.50 needed against 1. That it fills
        // without a popup shows that a challenge order does not depend on the trader's own
        // balance.
        desk.engine->account_balance = 1;  // nowhere near the margin of 1 lot
        const auto note = row.note ? std::optional(QString::fromUtf8(*row.note)) : std::nullopt;
        const ActionResult result =
            desk.engine->place_order(QStringLiteral("buy"), 2000, 2000.5, REPLAY, 1.0, {}, {}, false, 0.0, note);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(desk.engine->positions()[0].note, QString::fromUtf8(row.stored));
        // The challenge is identified by its creation time, copied from the settings as text.
        EXPECT_EQ(desk.engine->positions()[0].challenge_id, QStringLiteral("2024-03-01T09:00:00"));
        EXPECT_TRUE(desk.host.popups.empty());
    }
}

// ---- Fill and booking ------------------------------------------------------------------------

TEST(PlaceOrderBooking, TheRecordAsWritten) {
    Desk desk;
    desk.host.session_id = QStringLiteral("0123456789abcdef0123456789abcdef");
    desk.host.practice_mode = QStringLiteral("level");
    desk.host.level_training = true;
    desk.host.level = 3;
    // Decides how the stop is stored: 1990.234567 becomes 1990.23. The fill message keeps five
    // decimals regardless.
    desk.engine->set_price_decimals(2);
    // Moves the clock away from NOW so that real_open_time can be seen to be read when the order
    // is booked.
    desk.clock.set_now(NOW.add_seconds(7));

    // The time is passed as text here, unlike in the other tests, and must come out as the same
    // REPLAY moment. The take profit of 0.0 means none.
    const ActionResult result = desk.engine->place_order(QStringLiteral("buy"), 2000.0, 2000.5,
                                                         QStringLiteral("2024-03-05 10:30:00"), 1.0, 1990.234567, 0.0,
                                                         false, 0.0, QStringLiteral("plan A"));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.message, QStringLiteral("Mở BUY 1.00 lot @ 2000.50000"));
    ASSERT_EQ(desk.engine->positions().size(), 1u);
    const PositionRecord& pos = desk.engine->positions()[0];

    json::Document doc;
    // The value's memory comes from the document's allocator, so doc has to outlive written.
    const json::Value written = pos.to_json(doc.GetAllocator());
    std::vector<std::string> keys;
    for (auto it = written.MemberBegin(); it != written.MemberEnd(); ++it) keys.emplace_back(it->name.GetString());
    // The names are compared as an ordered list, so a key that is added, dropped or moved fails
    // the test even if its value is right.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "idx", "trade_id", "session_id", "practice_mode", "level_active_at_entry", "level_at_entry",
                        "challenge_id", "challenge_capital", "real_open_time", "asset", "type", "open_price",
                        "open_time", "lot_size",
                        "stop_loss", "take_profit", "status", "spread_cost", "open_slippage_value",
                        "open_slippage_pct", "session", "phase", "note", "trailing_sl_enabled", "trailing_distance",
                        "initial_risk_usd", "planned_risk_usd"}));

    EXPECT_EQ(pos.idx, 0);
    // The trade id is random, so its form is checked instead of its value: 32 lower-case hex
    // digits without dashes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(*pos.trade_id).hasMatch());
    EXPECT_EQ(pos.session_id, desk.host.session_id);
    EXPECT_EQ(pos.practice_mode, QStringLiteral("level"));
    EXPECT_EQ(pos.level_active_at_entry, true);
    EXPECT_EQ(pos.level_at_entry, 3);
    EXPECT_EQ(pos.challenge_id, QString());
    EXPECT_EQ(pos.real_open_time, NOW.add_seconds(7));
    EXPECT_EQ(pos.asset, QStringLiteral("XAUUSD"));
    EXPECT_EQ(pos.type, QStringLiteral("buy"));
    EXPECT_EQ(pos.open_price, 2000.5);
    EXPECT_EQ(pos.open_time, REPLAY);
    EXPECT_EQ(pos.lot_size, 1.0);
    EXPECT_EQ(pos.stop_loss, 1990.23);
    EXPECT_FALSE(pos.take_profit.has_value());
    EXPECT_EQ(pos.status, QStringLiteral("open"));
    // The spread of 0.5 times 100 units times 1 lot. It is recorded for information, as the fill
    // at the ask already contains it.
    EXPECT_DOUBLE_EQ(*pos.spread_cost, 50.0);
    EXPECT_EQ(pos.open_slippage_value, 0.0);
    EXPECT_EQ(pos.open_slippage_pct, 0.0);
    EXPECT_EQ(pos.session, QStringLiteral("europe"));
    EXPECT_EQ(pos.phase, QStringLiteral("mid"));
    EXPECT_EQ(pos.note, QStringLiteral("plan A"));
    EXPECT_EQ(pos.trailing_sl_enabled, false);
    EXPECT_EQ(pos.trailing_distance, 0.0);
    EXPECT_FALSE(pos.initial_risk_usd.has_value());
    // 1 lot from 2000.5 down to the unrounded stop 1990.234567.
    EXPECT_NEAR(*pos.planned_risk_usd, (2000.5 - 1990.234567) * 100, 1e-9);
    // The usage journal saw the record itself.
    EXPECT_EQ(desk.host.registered_trade_ids, std::vector<QString>{*pos.trade_id});
}

TEST(PlaceOrderBooking, OpenResultIsWhatACloseAtTheSameQuotesBooks) {
    // The fill is at the ask for a buy and at the bid for a sell, so the recorded spread cost is in
    // the entry price already: the open result shown must not take it off again.
    struct Row {
        const char* symbol;
        const char* side;
        // The first quote opens the position, the second values and closes it. In the first row a
        // buy of 0.1 lot at 2000.5 is valued at the bid 2003.21: a move of 2.71 on 10 units,
        // 27.10. Taking the recorded 5.00 of spread off once more would show 22.10.
        double bid, ask, lot, later_bid, later_ask;
    } rows[] = {
        {"XAUUSD", "buy", 2000.0, 2000.5, 0.1, 2003.21, 2003.66},
        {"XAUUSD", "sell", 2000.0, 2000.5, 0.1, 1987.13, 1987.61},
        {"XAUUSD", "buy", 2081.0, 2081.41, 0.1, 2080.29, 2080.7},
        {"BTCUSD", "sell", 64012.5, 64031.75, 0.37, 63877.25, 63896.0},
        {"USDJPY", "buy", 150.0, 150.02, 0.37, 151.0, 151.02},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.symbol) + " " + row.side);
        Desk desk(true, row.symbol);
        ASSERT_TRUE(desk.engine->place_order(QString::fromLatin1(row.side), row.bid, row.ask, REPLAY, row.lot).ok);
        // Without a spread cost the row would prove nothing, because deducting zero twice goes
        // unnoticed.
        ASSERT_GT(desk.engine->positions()[0].spread_cost.value_or(0.0), 0.0);
        desk.trading->set_quote(row.later_bid, row.later_ask);
        const std::vector<UnrealizedRow> open = desk.engine->calculate_unrealized_profit();
        ASSERT_EQ(open.size(), 1u);
        ASSERT_TRUE(open[0].net_profit);
        // Read before the close, which books the profit into this same field.
        const double balance_before = desk.engine->account_balance;

        ASSERT_TRUE(desk.engine->close_position(0, row.later_bid, row.later_ask, REPLAY.add_seconds(60)).ok);
        // An exact comparison on purpose: the shown and the booked result must be the same number,
        // not merely close.
        EXPECT_EQ(desk.engine->trade_history().back().profit, *open[0].net_profit);
        EXPECT_EQ(desk.engine->account_balance, round_half_even(balance_before + *open[0].net_profit, 2));
    }
}

TEST(PlaceOrderBooking, WithoutAMainWindow) {
    Desk desk(false);
    // The lot is printed with two decimals unless it needs a third: 0.005 stays 0.005, and 0.1
    // below becomes 0.10. The sell reports the bid as its price where the buy reports the ask.
    ASSERT_EQ(desk.buy(0.005).message, QStringLiteral("Mở BUY 0.005 lot @ 2000.50000"));
    ASSERT_EQ(desk.engine->place_order(QStringLiteral("sell"), 2000.0, 2000.5, REPLAY, 0.1).message,
              QStringLiteral("Mở SELL 0.10 lot @ 2000.00000"));
    const PositionRecord& pos = desk.engine->positions()[0];
    EXPECT_EQ(pos.session_id, QString());
    EXPECT_EQ(pos.challenge_id, QString());
    EXPECT_EQ(pos.practice_mode, QStringLiteral("free"));
    EXPECT_EQ(pos.level_active_at_entry, false);
    // Without a window no level is known and the field stays empty, whereas a window with no level
    // on record gives level 1.
    EXPECT_FALSE(pos.level_at_entry.has_value());
    EXPECT_EQ(pos.note, QString());
}

TEST(PlaceOrderBooking, MainWindowFallbacks) {
    Desk desk;
    // A host that cannot give its practice mode does not stop the order; the record falls back to
    // the mode used without a window.
    desk.host.practice_mode_fails = true;
    desk.host.lot_formatter = [](double lot) { return QStringLiteral("<%1>").arg(lot); };
    EXPECT_EQ(desk.buy(0.005).message, QStringLiteral("Mở BUY <0.005> lot @ 2000.50000"));
    EXPECT_EQ(desk.engine->positions()[0].practice_mode, QStringLiteral("free"));
    // No level in the progress record: level 1.
    EXPECT_EQ(desk.engine->positions()[0].level_at_entry, 1);
}

TEST(PlaceOrderBooking, IdxIsTheListLengthAtTheAppend) {
    Desk desk;
    ASSERT_TRUE(desk.buy().ok);
    ASSERT_TRUE(desk.buy().ok);
    EXPECT_EQ(desk.engine->positions()[1].idx, 1);
    EXPECT_NE(desk.engine->positions()[0].trade_id, desk.engine->positions()[1].trade_id);
    test::drop_position(*desk.engine, 0);
    ASSERT_TRUE(desk.buy().ok);
    // After the removal the list holds one record, so the new order gets idx 1, the number the
    // second order was given before it. An idx can thus be handed out twice, and the trade_id is
    // what tells records apart.
    EXPECT_EQ(desk.engine->positions()[1].idx, 1);
}

TEST(PlaceOrderBooking, StopsAndTakeProfitsOfNothingAreNull) {
    Desk desk;
    // An absent level and a level of 0.0 are stored alike, as no value. The planned risk is then a
    // real 0.0 and not empty.
    for (const std::optional<double> level : {std::optional<double>(), std::optional<double>(0.0)}) {
        ASSERT_TRUE(desk.engine->place_order(QStringLiteral("buy"), 2000, 2000.5, REPLAY, 0.1, level, level).ok);
        EXPECT_FALSE(desk.engine->positions().back().stop_loss.has_value());
        EXPECT_FALSE(desk.engine->positions().back().take_profit.has_value());
        EXPECT_EQ(desk.engine->positions().back().planned_risk_usd, 0.0);
    }
}

TEST(PlaceOrderBooking, SlippageCostsAreSigned) {
    struct Row {
        const char* side;
        double uniform;  // below the adverse probability: adverse
        double open_price;
        // The sign follows the price and not the trader's gain: a fill above the quote is positive
        // for a buy, where it hurts, and for a sell, where it helps. The size is 2500 * 0.0001 =
        // 0.25 in price, times 100 units, 25 USD.
        double slippage_value;
        double slip_pct;
    } rows[] = {
        {"buy", 0.1, 2500.25, 25.0, 0.0001},     // adverse for a buy: above the ask
        {"sell", 0.9, 2500.25, 25.0, 0.0001},    // favourable for a sell: above the bid
        {"sell", 0.1, 2499.75, -25.0, -0.0001},  // adverse for a sell: below the bid
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.side) + " " + std::to_string(row.uniform));
        Desk desk;
        desk.engine->account_balance = 1e6;
        // Declared before the pin that refers to it, so it is destroyed after it. The pin replaces
        // the desk's slippage-free source until the end of the pass.
        ScriptedRandom random;
        random.normals = {0.0001};
        random.uniforms = {row.uniform};
        ScopedRandom pin(random);
        // 15:00 UTC: the US opening, whose ceiling leaves 0.0001 unclipped.
        const DateTime us_open = DateTime::from_fields(2024, 3, 5, 15, 0);
        ASSERT_TRUE(
            desk.engine->place_order(QString::fromUtf8(row.side), 2500.0, 2500.0, us_open, 1.0).ok);
        const PositionRecord& pos = desk.engine->positions()[0];
        EXPECT_NEAR(*pos.open_price, row.open_price, 1e-9);
        EXPECT_NEAR(*pos.open_slippage_value, row.slippage_value, 1e-7);
        EXPECT_DOUBLE_EQ(*pos.open_slippage_pct, row.slip_pct);
        EXPECT_EQ(pos.session, QStringLiteral("us"));
        EXPECT_EQ(pos.phase, QStringLiteral("early"));
        EXPECT_EQ(pos.spread_cost, 0.0);
        // The script records the order of the draws: one normal for the size, then one uniform for
        // the direction. A draw added or swapped would shift the values that scripted tests feed
        // in.
        EXPECT_EQ(random.draws, "nu");
    }
}

TEST(PlaceOrderBooking, TrailingStopAndPlannedRisk) {
    struct Row {
        const char* name;
        std::optional<double> stop_loss;
        bool trailing;
        double distance;
        // A given stop counts first: 2000.5 - 1990.5 is 10, times 100 units, 1000 USD. Without one
        // the trailing distance is taken as an amount in USD, without its sign, but only when
        // trailing was asked for. Trailing itself is switched on just for a distance above zero,
        // which is why -30 plans 30 and still leaves it off.
        double planned;
        bool trailing_switched_on;
        // The stop and take profit lines are redrawn when a stop was passed, even if it was 0.0
        // and stored as none; the trailing lines are redrawn when trailing was switched on.
        std::vector<std::string> redraws;
    } rows[] = {
        {"trailing_only", std::nullopt, true, 25.0, 25.0, true,
         {"update_position_hlines", "update_trailing_sl_lines_only"}},
        {"trailing_distance_zero", std::nullopt, true, 0.0, 0.0, false, {"update_position_hlines"}},
        {"trailing_negative_distance", std::nullopt, true, -30.0, 30.0, false, {"update_position_hlines"}},
        {"stop_zero_still_redraws_sl_tp", 0.0, true, 25.0, 25.0, true,
         {"update_position_hlines", "update_sl_tp_lines", "update_trailing_sl_lines_only"}},
        {"stop_wins_over_trailing", 1990.5, true, 25.0, 1000.0, true,
         {"update_position_hlines", "update_sl_tp_lines", "update_trailing_sl_lines_only"}},
        {"distance_without_trailing", std::nullopt, false, 25.0, 0.0, false, {"update_position_hlines"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Desk desk;
        ASSERT_TRUE(desk.engine->place_order(QStringLiteral("buy"), 2000, 2000.5, REPLAY, 1.0, row.stop_loss, {},
                                             row.trailing, row.distance)
                        .ok);
        EXPECT_DOUBLE_EQ(*desk.engine->positions()[0].planned_risk_usd, row.planned);
        EXPECT_EQ(desk.engine->trailing_calls.size(), row.trailing_switched_on ? 1u : 0u);
        if (row.trailing_switched_on) {
            // The pair holds the position's index in the list and the distance as passed.
            EXPECT_EQ(desk.engine->trailing_calls[0], (std::pair<size_t, double>{0, row.distance}));
        }
        // The redraws wait in the event queue, so the list has to be empty until run_queued_calls
        // lets them run.
        EXPECT_TRUE(desk.chart.calls.empty());
        run_queued_calls();
        EXPECT_EQ(desk.chart.calls, row.redraws);
    }
}

TEST(PlaceOrderBooking, ChartWorkIsQueuedNotDrawn) {
    Desk desk;
    FakeChart second;
    // The empty entry in the middle must be skipped without keeping the chart after it from being
    // served.
    desk.host.chart_list = {&desk.chart, nullptr, &second};
    ASSERT_TRUE(desk.buy(0.1, 1990.0).ok);
    // Nothing is redrawn before the order returns; the overlay flags are already up.
    EXPECT_TRUE(desk.chart.calls.empty());
    EXPECT_TRUE(second.calls.empty());
    EXPECT_TRUE(desk.chart.need_refresh_positions && desk.chart.need_refresh_trades);
    EXPECT_TRUE(second.need_refresh_positions && second.need_refresh_trades);
    run_queued_calls();
    const std::vector<std::string> expected{"update_position_hlines", "update_sl_tp_lines"};
    EXPECT_EQ(desk.chart.calls, expected);
    EXPECT_EQ(second.calls, expected);
    // One sound per order, not one per chart.
    EXPECT_EQ(desk.sound.played, (std::vector<std::pair<QString, double>>{{"order_success.wav", 0.5}}));
}

TEST(PlaceOrderBooking, QueuedRedrawsOfADestroyedChartAreDropped) {
    Desk desk;
    auto gone = std::make_unique<FakeChart>();
    desk.host.chart_list = {gone.get()};
    ASSERT_TRUE(desk.buy().ok);
    // The host forgets the chart before it is deleted, so that the redraw already queued is the
    // one remaining way to reach it.
    desk.host.chart_list.clear();
    gone.reset();
    run_queued_calls();  // must not reach the deleted chart
    SUCCEED();
}

TEST(PlaceOrderBooking, EnginesOwnChartsWithoutAMainWindow) {
    Desk desk(false);
    desk.engine->charts = {&desk.chart};
    ASSERT_TRUE(desk.buy().ok);
    run_queued_calls();
    EXPECT_EQ(desk.chart.calls, std::vector<std::string>{"update_position_hlines"});
    // A main window without charts falls back to them as well.
    Desk with_window;
    // An empty chart list counts like a missing window: the engine turns to its own charts.
    with_window.host.chart_list.clear();
    FakeChart engine_chart;
    with_window.engine->charts = {&engine_chart};
    ASSERT_TRUE(with_window.buy().ok);
    run_queued_calls();
    EXPECT_EQ(engine_chart.calls, std::vector<std::string>{"update_position_hlines"});
}

TEST(PlaceOrderBooking, SkipMode) {
    Desk desk;
    // Two separate switches. The engine's own silences the sound, the redraws and the overlay
    // flags; the chart's decides whether the order is added to that chart's count.
    desk.engine->skip_ui_update = true;
    desk.chart.skip = true;
    ASSERT_TRUE(desk.buy().ok);
    ASSERT_TRUE(desk.buy().ok);
    run_queued_calls();
    EXPECT_TRUE(desk.sound.played.empty());
    EXPECT_TRUE(desk.chart.calls.empty());
    EXPECT_FALSE(desk.chart.need_refresh_positions);
    EXPECT_EQ(desk.chart.skip_mode_orders_opened, 2);
    // The count follows the chart's own flag.
    desk.chart.skip = false;
    ASSERT_TRUE(desk.buy().ok);
    // The engine's switch is still on here, yet the third order is not counted, because the chart
    // is no longer skipping.
    EXPECT_EQ(desk.chart.skip_mode_orders_opened, 2);
}

// Each booked order hands the level the balance it was booked at (the level decides whether it
// starts a window's origin); a refused order hands nothing.
TEST(PlaceOrderBooking, EachBookedOrderHandsTheLevelItsBalance) {
    Desk desk;
    desk.engine->account_balance = 2500;
    ASSERT_TRUE(desk.buy().ok);
    desk.engine->account_balance = 2600;
    ASSERT_TRUE(desk.buy().ok);
    // The balance is the one at the time of each booking, so the change from 2500 to 2600 between
    // the two orders shows up in the second entry.
    EXPECT_EQ(desk.host.booked_balances, (std::vector<double>{2500.0, 2600.0}));
    EXPECT_FALSE(desk.buy(-1.0).ok);
    EXPECT_EQ(desk.host.booked_balances.size(), 2u);
}

TEST(PlaceOrderBooking, EquitySnapshotIsTheStoredRecord) {
    Desk desk;
    ASSERT_TRUE(desk.buy(1.0).ok);
    const EquityInfo& eq = *desk.engine->last_equity_info();
    EXPECT_DOUBLE_EQ(*eq.equity, 10000.0);
    EXPECT_DOUBLE_EQ(*eq.used_margin, 2000.5);
    EXPECT_DOUBLE_EQ(*eq.available_margin, 10000.0 - 2000.5);
    // Equity over used margin in percent: 10000 / 2000.5 * 100 is about 499.88.
    EXPECT_DOUBLE_EQ(*eq.margin_level, 10000.0 / 2000.5 * 100.0);

    // A snapshot that fails hands back a copy; the order still writes into the stored record.
    desk.engine->valuation_fails = true;
    const auto stored = desk.engine->last_equity_info();
    ASSERT_TRUE(desk.buy(1.0).ok);
    // Compares the pointers, not the contents: the second order must update the same stored
    // record, whose used margin then doubles to 4001. Writing to the copy would leave the 2000.5
    // of the first order visible here.
    EXPECT_EQ(desk.engine->last_equity_info(), stored);
    EXPECT_DOUBLE_EQ(*stored->used_margin, 2 * 2000.5);
}

TEST(PlaceOrderBooking, FailuresAfterTheAppendAreReportedNotRaised) {
    Desk desk;
    // Both failing steps come after the position is in the list. The trade already exists then, so
    // reporting failure to the caller would invite a second order for it.
    desk.sound.fail = true;
    desk.engine->trailing_fails = true;
    // Capture begins right before the order and ends right after it, so the log holds the output
    // of this one call.
    testing::internal::CaptureStderr();
    const ActionResult result =
        desk.engine->place_order(QStringLiteral("buy"), 2000, 2000.5, REPLAY, 1.0, {}, {}, true, 25.0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(desk.engine->positions().size(), 1u);
    // The later steps still ran.
    EXPECT_DOUBLE_EQ(*desk.engine->last_equity_info()->used_margin, 2000.5);
    run_queued_calls();
    // The trailing lines are redrawn although switching trailing on failed, so one failed step
    // does not cancel the work queued for it.
    EXPECT_EQ(desk.chart.calls, (std::vector<std::string>{"update_position_hlines", "update_trailing_sl_lines_only"}));
    EXPECT_NE(log.find("sound"), std::string::npos) << log;
    EXPECT_NE(log.find("no audio device"), std::string::npos) << log;
    EXPECT_NE(log.find("enable_trailing_sl"), std::string::npos) << log;
}

TEST(PlaceOrderBooking, FailuresBeforeTheAppendReachTheCaller) {
    Desk desk;
    try {
        desk.engine->place_order(QStringLiteral("buy"), 2000, 2000.5, QString(), 0.1);
        // Reached only if the empty time is accepted; an Error leaves the try block before it.
        FAIL() << "placed";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Thời gian không được để trống"));
    }
    // With a valid time the order now fails on the unknown time zone instead, and again it throws
    // before anything is appended.
    test::edit_asset_config(*desk.engine, [](AssetConfig& entry) { entry.tz = QStringLiteral("Nowhere/Land"); });
    EXPECT_THROW(desk.buy(), Error);
    EXPECT_TRUE(desk.engine->positions().empty());
}

TEST(PlaceOrderLocking, PlacementByTheHolderOfThePositionsLock) {
    Desk desk;
    desk.trading->set_quote(2000.0, 2000.5);
    // Bought at 1990 and valued at the bid of 2000: a gain of 10 on 0.1 lot of 100 units is the
    // 100 USD of unrealized profit expected at the end.
    desk.engine->replace_positions({open_position("buy", 0.1, 1990.0)});
    // A stop check or strategy holding the lock opens an order: the snapshot values the positions
    // and the margin check takes the lock again on the same thread.
    std::lock_guard held(desk.engine->positions_lock);
    // This thread already holds the lock, so the placement can finish only if the lock may be
    // taken again by its owner. With a plain mutex the order would hang here.
    const ActionResult result = desk.buy();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(desk.engine->positions().size(), 2u);
    EXPECT_DOUBLE_EQ(*desk.engine->last_equity_info()->unrealized, 100.0);
}

}  // namespace
}  // namespace tessaro
