/*
 * Drives the custom strategy through the engine's automatic step and through its single parts. A
 * step passes the closed-bar check, the position, time and candle gates, then the exit groups and
 * the entry groups, whose orders end in a fake chart that logs them. Each test sets rules and
 * scripted series, runs steps at chosen times and compares the answer, the orders and the state
 * left in the strategy. The later tests call rule groups, candle patterns, cached operand values
 * and entry notes directly, without a whole step. Tests that change the interface language put the
 * saved one back, since it is shared by the whole process.
 */
#include "strategy/custom_strategy.h"

#include "common/engine_desk.h"
#include "common/test_support.h"
#include "strategy_fakes.h"
#include "support/clock.h"
#include "support/random.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"

#include <gtest/gtest.h>

namespace tessaro {

// GoogleTest finds this by argument-dependent lookup, so it has to stay outside the unnamed
// namespace below. Without it a failed comparison would not show the message text.
void PrintTo(const StrategyStepResult& r, std::ostream* os) {
    *os << "{" << (r.result ? (*r.result ? "true" : "false") : "none") << ", \"" << r.message.toStdString() << "\""
        << (r.refused_entry ? ", refused entry" : "") << "}";
}

namespace {

using namespace test;

json::Document settings_json(const char* text) { return json::parse(text); }

// GoogleTest builds a new fixture for each test, so engine, chart and strategy state do not carry
// over between tests.
struct Engine : ::testing::Test {
    void SetUp() override {
        register_custom_strategy();
        // 100 units per lot fixes the money sums used below: at 0.01 lot a price move of 1.0 is
        // worth 1 $, at 1.00 lot it is worth 100 $.
        test::edit_asset_config(engine, [](AssetConfig& entry) { entry.contract_size = 100; });
    }
    // The engine's shared pointer keeps the returned reference alive. Putting another strategy in
    // force can end it, so don't use an old reference after that.
    ScriptedStrategy& strategy(CustomStrategySettings s = {}) {
        auto made = std::make_shared<ScriptedStrategy>(engine, &chart, std::move(s));
        engine.strategy = made;
        return *made;
    }
    // Runs the step on the last row as a closed bar, at Bid 2000.0 and Ask 2000.5. Without a chart
    // in the last argument the orders go to the one given to the strategy when it was built.
    StrategyStepResult step(const frame::FramePtr& data, DateTime time, TradingChart* through = nullptr) {
        return engine.execute_auto_strategy(data, data->height() - 1, time, true, 2000.0, 2000.5, through);
    }
    TradingSystem engine{QStringLiteral("XAUUSD")};
    FakeChart chart;
};

// ---- selection ----

TEST_F(Engine, SelectionClearsOnNoneAndRefusesUnknownNamesKeepingTheStrategy) {
    engine.set_strategy(QStringLiteral("One For All"));
    auto* made = dynamic_cast<CustomStrategy*>(engine.strategy.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->settings.lot_size, 0.01);
    EXPECT_EQ(made->settings.max_positions, 5);
    EXPECT_TRUE(made->settings.time_limit_enabled);
    EXPECT_EQ(made->settings.min_minutes, 15.0);
    EXPECT_EQ(made->settings.trailing_distance, 10.0);
    EXPECT_EQ(made->settings.order_mode, QStringLiteral("random"));
    // Names are matched with their case, so the lower-case spelling is unknown. The error must
    // leave the strategy already in force where it was, which the pointer comparison below checks.
    EXPECT_EQ(test::error_of([&] { engine.set_strategy(QStringLiteral("one for all")); }),
              QStringLiteral("Chiến lược không hỗ trợ: one for all"));
    EXPECT_EQ(engine.strategy.get(), made);
    for (const std::optional<QString>& none : {std::optional<QString>(), std::optional<QString>(QString()),
                                               std::optional<QString>(QStringLiteral("None"))}) {
        // Set again in each round, so that every spelling of none has a strategy to clear.
        engine.set_strategy(QStringLiteral("One For All"));
        engine.set_strategy(none);
        EXPECT_EQ(engine.strategy, nullptr);
    }
}

TEST_F(Engine, OnlyTheStrategyKeysReachItAndTheChartIsTheGivenOne) {
    // The chart_widget key in the settings must not replace the chart passed as an argument, and
    // the bogus key is passed over without an error.
    const json::Document s = settings_json(
        R"({"chart_widget": 5, "lot_size": 0.5, "time_limit_enabled": false, "order_mode": "sell", "bogus": [1]})");
    engine.set_strategy(QStringLiteral("One For All"), &s, &chart);
    auto* made = dynamic_cast<CustomStrategy*>(engine.strategy.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->chart_widget, &chart);
    EXPECT_EQ(made->settings.lot_size, 0.5);
    EXPECT_FALSE(made->settings.time_limit_enabled);
    EXPECT_EQ(made->settings.order_mode, QStringLiteral("sell"));
    // A value of the wrong kind is refused when the strategy is put in force.
    const json::Document bad = settings_json(R"({"rules": [{"type": "entry", "value": "high"}]})");
    EXPECT_FALSE(test::error_of([&] { engine.set_strategy(QStringLiteral("One For All"), &bad); }).isEmpty());
    EXPECT_EQ(engine.strategy.get(), made);
}

TEST_F(Engine, ANewStrategyStartsWithoutTheStateOfTheOldOne) {
    CustomStrategySettings s;
    // A RANDOM rule fires here whatever the bars hold, so the tests use it as a condition that is
    // true at every step.
    s.rules = {rule("entry", "RANDOM", "", 0)};
    ScriptedStrategy& first = strategy(s);
    ASSERT_EQ(step(closes({1, 2, 3}), T0).result, std::optional<bool>(true));
    EXPECT_TRUE(first.last_trade_time);
    engine.set_strategy(QStringLiteral("One For All"));
    auto* fresh = dynamic_cast<CustomStrategy*>(engine.strategy.get());
    EXPECT_FALSE(fresh->last_trade_time);
    EXPECT_FALSE(fresh->current_candle_time);
    EXPECT_FALSE(fresh->entered_this_candle);
}

// ---- the step ----

TEST_F(Engine, TheStepAnswersWaitingAndGateMessages) {
    // No strategy is set yet, and still the answer is about the open bar: that check comes before
    // the one for a strategy.
    EXPECT_EQ(engine.execute_auto_strategy(closes({1, 2}), 1, T0, false), (StrategyStepResult{std::nullopt, "Chờ nến đóng."}));
    EXPECT_EQ(step(closes({1, 2}), T0), (StrategyStepResult{std::nullopt, "Chưa có chiến lược."}));
    CustomStrategySettings s;
    s.rules = {rule("entry", "RANDOM", "", 0)};
    ScriptedStrategy& st = strategy(s);
    EXPECT_EQ(step(closes({1}), T0), (StrategyStepResult{std::nullopt, "Dữ liệu không đủ"}));
    // The step turned back before it noted the candle, so too little data leaves no trace in the
    // state.
    EXPECT_FALSE(st.current_candle_time);
    ASSERT_EQ(step(closes({1, 2}), T0).result, std::optional<bool>(true));
    // The time limit is switched off to let the next gate show: a second entry at the same candle
    // time is held back even when no waiting time applies.
    st.settings.time_limit_enabled = false;
    EXPECT_EQ(step(closes({1, 2}), T0), (StrategyStepResult{std::nullopt, "Đang quét..."}));  // one per candle
    st.settings.time_limit_enabled = true;
    // 14.97 of the 15 minutes have passed, so the 0.03 left prints as 0.0 and the entry still
    // waits. A step one minute before the last trade has 15 + 1 = 16.0 minutes to go.
    EXPECT_EQ(step(closes({1, 2}), T0.add_seconds(14.97 * 60)),
              (StrategyStepResult{std::nullopt, "Chờ tối thiểu 0.0 phút"}));
    EXPECT_EQ(step(closes({1, 2}), T0.add_seconds(-60)), (StrategyStepResult{std::nullopt, "Chờ tối thiểu 16.0 phút"}));
    // A position the strategy did not open counts towards its limit. Only one minute has passed
    // since the last trade, so the answer also shows that the limit is checked before the waiting
    // time.
    engine.restore_position(PositionRecord{});  // opened by hand
    st.settings.max_positions = 1;
    EXPECT_EQ(step(closes({1, 2}), T0.add_seconds(60)), (StrategyStepResult{std::nullopt, "Đạt giới hạn 1 lệnh"}));
    engine.replace_positions({});
    // With no positions open, 0 has already reached the limit of 0, so a zero limit blocks entries
    // altogether.
    st.settings.max_positions = 0;
    EXPECT_EQ(step(closes({1, 2}), T0.add_seconds(60)), (StrategyStepResult{std::nullopt, "Đạt giới hạn 0 lệnh"}));
}

TEST_F(Engine, EntryStopsFromUsdAmountsAndNoneWhenZero) {
    struct Case {
        const char* action;
        double sl_usd, tp_usd;
        std::optional<double> sl, tp;
    };
    // At 0.01 lot of 100 units, 10 $ is a distance of 10.0 in price: a buy at 2000 gets its stop
    // at 1990 and, for 20 $, its target at 2020. A sell mirrors both. An amount of 0 means no
    // level, not a level at the entry price.
    const Case cases[] = {{"buy", 10, 20, 1990.0, 2020.0}, {"sell", 10, 20, 2010.0, 1980.0}, {"buy", 0, 0, {}, {}}};
    for (const Case& c : cases) {
        chart.orders.clear();
        CustomStrategySettings s;
        StrategyRule r = rule("entry", "RANDOM", "", 0);
        r.action = QString::fromLatin1(c.action);
        s.rules = {r};
        s.sl_usd = c.sl_usd;
        s.tp_usd = c.tp_usd;
        // A new strategy for each case. The old one would remember its entry at T0 and hold back
        // the next.
        strategy(s);
        // Bid and Ask are equal here, so the expected levels contain no spread.
        engine.execute_auto_strategy(closes({1, 2}), 1, T0, true, 2000.0, 2000.0);
        ASSERT_EQ(chart.orders.size(), 1u) << c.action;
        EXPECT_EQ(chart.orders[0].side, QString::fromLatin1(c.action));
        EXPECT_EQ(chart.orders[0].sl, c.sl);
        EXPECT_EQ(chart.orders[0].tp, c.tp);
        EXPECT_EQ(chart.orders[0].lot, 0.01);
        EXPECT_EQ(chart.orders[0].distance, 10.0);
    }
}

TEST_F(Engine, TheFirstFiringExitGroupEndsTheStepBeforeAnyEntry) {
    CustomStrategySettings s;
    s.rules = {rule("exit", "RANDOM", "", 0), rule("entry", "RANDOM", "", 0)};
    s.rules[0].group = QStringLiteral("g1");
    s.rules.push_back(rule("exit", "RANDOM", "", 0));
    s.rules.back().group = QStringLiteral("g2");
    strategy(s);
    // Both exit groups would fire, and the message names only the first. An exit that succeeds
    // ends the step.
    EXPECT_EQ(step(closes({1, 2}), T0), (StrategyStepResult{true, "🚫 Đóng tất cả lệnh theo Exit [g1]"}));
    // With nothing open the engine answers success, and the entry group waits for the next bar.
    EXPECT_TRUE(chart.orders.empty());
}

TEST_F(Engine, ARefusedOrderHandsOnToTheNextGroupAndChangesNoState) {
    CustomStrategySettings s;
    s.rules = {rule("entry", "RANDOM", "", 0), rule("entry", "RANDOM", "", 0)};
    s.rules[0].group = QStringLiteral("a");
    s.rules[0].action = QStringLiteral("buy");
    s.rules[1].group = QStringLiteral("b");
    s.rules[1].action = QStringLiteral("sell");
    ScriptedStrategy& st = strategy(s);
    chart.accept = false;
    // The first group refused is the one told.
    EXPECT_EQ(step(closes({1, 2}), T0),
              (StrategyStepResult{std::nullopt, "Entry [a]: lệnh BUY không được đặt: no", true}));
    // Both groups were tried in the same step, as the chart logs an order before refusing it.
    EXPECT_EQ(chart.orders.size(), 2u);
    EXPECT_FALSE(st.last_trade_time);
    chart.accept = true;
    // One minute later is well inside the 15-minute wait, so this entry can only go through
    // because the refused ones left last_trade_time unset.
    const StrategyStepResult placed = step(closes({1, 2}), T0.add_seconds(60));
    EXPECT_TRUE(placed.message.contains(QStringLiteral(" | Entry a: "))) << placed.message.toStdString();
}

// A money stop-loss under the spread's cost at 1.00 lot lands inside the spread, where its own fill
// finds it crossed ("RSI50", 5 $ at 1.00 lot: a stop 0.05 under the ask and 0.18 over the bid, hit
// 25 s later for -58.55 $). The order is not placed; the step tells it by the group and the level,
// once while the same refusal repeats, and goes on to the next entry group. A stop past the
// spread's cost is placed as computed.
TEST_F(Engine, AnEntryWhoseOwnFillWouldFindItsStopCrossedIsNotPlacedAndIsToldOnce) {
    CustomStrategySettings s;
    s.rules = {rule("entry", "RANDOM", "", 0), rule("entry", "GATE", ">", 0)};
    s.rules[0].group = QStringLiteral("RSI50");
    s.rules[0].action = QStringLiteral("buy");
    s.rules[1].group = QStringLiteral("next");
    s.rules[1].action = QStringLiteral("sell");
    s.lot_size = 1.0;
    // The stop is taken from the Ask of a buy: 2000.50 - 5 / (1.0 * 100) = 2000.45. The Bid of
    // 2000.00 is already below it, so the position would be stopped at its own fill.
    s.sl_usd = 5.0;  // 0.05 of price at 1.00 lot of 100 ounces; the spread is 0.50
    s.tp_usd = 100.0;
    s.time_limit_enabled = false;
    ScriptedStrategy& st = strategy(s);
    // The second group needs a scripted series so that its evaluation leaves a name in calc_names.
    // It fires too, but its sell stop of 2000.05 lies under the Ask of 2000.50 and is refused in
    // the same way.
    st.series[QStringLiteral("GATE")] = {{1, 1}};
    const QString told =
        QString::fromUtf8("Entry [RSI50]: lệnh BUY không được đặt vì Stop Loss 2000.45 đã bị vượt ngay khi khớp (giá Bid "
                          "2000.00, Ask 2000.50).");
    EXPECT_EQ(step(closes({1, 2}), T0), (StrategyStepResult{std::nullopt, told, true}));
    EXPECT_TRUE(chart.orders.empty()) << "placed with its stop at " << chart.orders[0].sl.value_or(0.0);
    EXPECT_EQ(st.calc_names, std::vector<QString>{QStringLiteral("GATE")}) << "the next entry group was not tried";
    EXPECT_FALSE(st.last_trade_time);
    EXPECT_FALSE(st.entered_this_candle);
    // The same refusal on the next bars is not told again.
    for (int bar = 1; bar <= 2; ++bar)
        EXPECT_EQ(step(closes({1, 2}), T0.add_seconds(60 * bar)), (StrategyStepResult{std::nullopt, "Đang quét..."}));
    EXPECT_TRUE(chart.orders.empty());
    {
        // The language is global to the process, so it is put back at the end of the block. An
        // ASSERT in between would return early and leave English on for later tests.
        const QString saved = ui_language();
        set_ui_language(QStringLiteral("en"));
        EXPECT_EQ(ui_text(told), QStringLiteral("Entry [RSI50]: the BUY order was not placed, as its Stop Loss 2000.45 "
                                                "would be crossed at its fill (Bid 2000.00, Ask 2000.50)."));
        set_ui_language(saved);
    }

    // A stop past the spread's cost is placed as computed, and a refusal after it is told again.
    st.settings.sl_usd = 60.0;
    const StrategyStepResult placed = step(closes({1, 2}), T0.add_seconds(180));
    EXPECT_EQ(placed.result, std::optional<bool>(true)) << placed.message.toStdString();
    ASSERT_EQ(chart.orders.size(), 1u);
    EXPECT_EQ(chart.orders[0].sl, std::optional<double>(1999.9));
    engine.replace_positions({});
    // The same text as the first refusal is expected again: the entry placed in between made the
    // step forget what it had told.
    st.settings.sl_usd = 5.0;
    EXPECT_EQ(step(closes({1, 2}), T0.add_seconds(240)), (StrategyStepResult{std::nullopt, told, true}));
}

// An entry the chart's order refuses is told with the engine's own message, the first group
// refused so, once while the same refusal repeats; another message is another cause, told again.
// A refusal the engine told in a box of its own (the missing margin) carries no message: the step
// says the entry was not placed all the same. A placed entry tells nothing of the kind.
TEST_F(Engine, AnEntryTheOrderRefusesIsToldWithTheEnginesMessageOncePerCause) {
    CustomStrategySettings s;
    s.rules = {rule("entry", "RANDOM", "", 0)};
    s.rules[0].group = QStringLiteral("RSI>0");
    s.rules[0].action = QStringLiteral("buy");
    s.time_limit_enabled = false;
    ScriptedStrategy& st = strategy(s);
    chart.accept = false;
    // Only the latest cause is remembered. The last row repeats the message of the first and is
    // told again, because other causes came in between. An empty engine message counts as a cause
    // of its own and ends the sentence without a colon.
    const struct {
        const char* engine_message;
        const char* told;  // none: not told again
    } bars[] = {
        {"Quá giới hạn vị thế", "Entry [RSI>0]: lệnh BUY không được đặt: Quá giới hạn vị thế"},
        {"Quá giới hạn vị thế", nullptr},
        {"Quá giới hạn vị thế", nullptr},
        {"Lot size không hợp lệ", "Entry [RSI>0]: lệnh BUY không được đặt: Lot size không hợp lệ"},
        {"", "Entry [RSI>0]: lệnh BUY không được đặt."},
        {"", nullptr},
        {"Quá giới hạn vị thế", "Entry [RSI>0]: lệnh BUY không được đặt: Quá giới hạn vị thế"},
    };
    int bar = 0;
    for (const auto& b : bars) {
        SCOPED_TRACE(bar);
        chart.refusal = QString::fromUtf8(b.engine_message);
        // Every round is one minute later, so each refusal belongs to a new candle, and a silent
        // answer comes from the repeated cause, not from the same bar being read twice.
        const StrategyStepResult answer = step(closes({1, 2}), T0.add_seconds(60 * bar++));
        if (b.told)
            EXPECT_EQ(answer, (StrategyStepResult{std::nullopt, QString::fromUtf8(b.told), true}));
        else
            EXPECT_EQ(answer, (StrategyStepResult{std::nullopt, "Đang quét..."}));
    }
    EXPECT_FALSE(st.last_trade_time);

    // In English the engine's words are its English ones, and so is the whole line.
    const QString saved = ui_language();
    set_ui_language(QStringLiteral("en"));
    // The engine's message is given in Vietnamese and translated together with the sentence around
    // it, so ui_text has to handle the part after the colon as well.
    chart.refusal = QString::fromUtf8("Chưa có equity info");
    const StrategyStepResult english = step(closes({1, 2}), T0.add_seconds(60 * bar++));
    EXPECT_TRUE(english.refused_entry);
    EXPECT_EQ(ui_text(english.message),
              QStringLiteral("Entry [RSI>0]: the BUY order was not placed: Equity information is not available yet"));
    chart.refusal.clear();
    EXPECT_EQ(ui_text(step(closes({1, 2}), T0.add_seconds(60 * bar++)).message),
              QStringLiteral("Entry [RSI>0]: the BUY order was not placed."));
    set_ui_language(saved);

    chart.accept = true;
    const StrategyStepResult placed = step(closes({1, 2}), T0.add_seconds(60 * bar++));
    EXPECT_EQ(placed.result, std::optional<bool>(true));
    EXPECT_FALSE(placed.refused_entry);
}

// An entry the capital-discipline lock refuses is told in the lock's own words with its time left,
// in the interface's language, once while the same lock lasts; a new lock is told again, and an
// entry placed once the lock is over says that it placed one.
TEST_F(Engine, AnEntryTheLockRefusesIsToldInTheLocksOwnWordsOncePerLock) {
    const DateTime now = DateTime::from_fields(2024, 3, 5, 12, 0);
    // Pinned so that the minutes left stay at 9 and 12. The lock is measured on this clock and not
    // on the step's time, which is a day earlier.
    FixedClock clock{now};
    ScopedClock pin_clock{clock};
    engine.account_balance = 10000;
    engine._ensure_capital_discipline_day(now);
    // Orders now reach the real engine, so the refusal is the engine's own answer and an accepted
    // entry becomes a real position.
    chart.books_in = &engine;
    CustomStrategySettings s;
    s.rules = {rule("entry", "RANDOM", "", 0)};
    s.rules[0].action = QStringLiteral("buy");
    s.time_limit_enabled = false;
    strategy(s);
    // The second row of each pair keeps the same lock and must be silent. The 12-minute lock is a
    // new one and is told, here in English, and the last row lifts the lock so that the entry goes
    // through.
    const struct {
        int lock_minutes;  // 0: no lock
        const char* language;
        const char* told;  // none: not told again
    } bars[] = {
        {9, "vi", "Entry [default]: lệnh BUY không được đặt: Tài khoản đang bị khóa mở lệnh mới sau Margin Call (9 phút còn lại)."},
        {9, "vi", nullptr},
        {12, "en", "Entry [default]: the BUY order was not placed: New trades are locked after a Margin Call (12 minutes remaining)."},
        {12, "en", nullptr},
        {0, "vi", nullptr},
    };
    const QString saved = ui_language();
    int bar = 0;
    for (const auto& b : bars) {
        SCOPED_TRACE(bar);
        set_ui_language(QString::fromLatin1(b.language));
        if (b.lock_minutes) {
            engine.trading_lock_until = now.add_seconds(60.0 * b.lock_minutes);
            engine.trading_lock_reason = QStringLiteral("margin_call");
        } else {
            engine.trading_lock_until.reset();
        }
        const StrategyStepResult answer = step(closes({1, 2}), T0.add_seconds(60 * bar++));
        if (b.told) {
            EXPECT_TRUE(answer.refused_entry);
            EXPECT_EQ(ui_text(answer.message), QString::fromUtf8(b.told));
        } else if (b.lock_minutes) {
            EXPECT_EQ(answer, (StrategyStepResult{std::nullopt, "Đang quét..."}));
        } else {
            EXPECT_EQ(answer.result, std::optional<bool>(true)) << answer.message.toStdString();
            EXPECT_TRUE(answer.placed_entry);
            EXPECT_FALSE(answer.refused_entry);
        }
    }
    set_ui_language(saved);
    // Five steps leave one position: the refused entries booked nothing.
    EXPECT_EQ(engine.positions().size(), 1u);
}

TEST_F(Engine, EntriesGoThroughTheChartWhoseBarClosedWithItsOwnCaches) {
    FakeChart other;
    CustomStrategySettings s;
    s.rules = {rule("entry", "close", ">", 2)};
    ScriptedStrategy& st = strategy(s);
    st.settings.time_limit_enabled = false;
    // The close of 3 is above 2, so the rule fires, and the order must go to the chart named for
    // this step instead of the strategy's own.
    step(closes({1, 3}), T0, &other);
    ASSERT_EQ(other.orders.size(), 1u);
    EXPECT_TRUE(chart.orders.empty());
    // Same replay time, same row count, other chart: its own value, not the first chart's.
    st.entered_this_candle = false;
    EXPECT_EQ(step(closes({1, 1}), T0, &chart).message, QStringLiteral("Đang quét..."));
    // One entry per chart for the same operand and time. Were the chart not part of the key, the
    // second step would read the 3 of the first one and trade.
    EXPECT_EQ(st.ind_cache.size(), 2u);
}

TEST_F(Engine, DecideSideTakesTheFirstNamedSideThenTheOrderModeThenChance) {
    ScriptedStrategy& st = strategy();
    auto r = [](const char* action) {
        StrategyRule x;
        if (action) x.action = QString::fromLatin1(action);
        return x;
    };
    const StrategyRule sell = r("SELL"), buy = r("buy"), random = r("random"), none = r(nullptr);
    // "random" names no side and is passed over. The next rule decides, whatever the case of its
    // text, and the later buy is not looked at.
    EXPECT_EQ(st._decide_side({&random, &sell, &buy}), QStringLiteral("sell"));
    st.settings.order_mode = QStringLiteral("buy");
    EXPECT_EQ(st._decide_side({&none}), QStringLiteral("buy"));
    // Unlike a rule's action, the order mode is matched with its case, so "BUY" names no side and
    // the choice falls to chance.
    st.settings.order_mode = QStringLiteral("BUY");
    struct Scripted final : RandomSource {
        // One draw for each of the two calls below: 0.2 gives buy and 0.7 gives sell. A third call
        // would read from an empty list.
        std::vector<double> draws{0.2, 0.7};
        double random() override {
            const double d = draws.front();
            draws.erase(draws.begin());
            return d;
        }
        double gauss(double, double) override { return 0; }
        int64_t randint(int64_t a, int64_t) override { return a; }
        uint64_t bits64() override { return 0; }
    } source;
    ScopedRandom scripted(source);
    EXPECT_EQ(st._decide_side({&none}), QStringLiteral("buy"));
    EXPECT_EQ(st._decide_side({&none}), QStringLiteral("sell"));
}

// ---- rule groups and checks ----

TEST_F(Engine, GroupsKeepFirstAppearanceAndReadTypesAsTheBuilderMapDoes) {
    CustomStrategySettings s;
    const char* groups[] = {"trend_follow", "reversal", "trend_follow", nullptr, ""};
    for (const char* g : groups) {
        // The type is written with spaces and a capital and must still count as an entry rule.
        StrategyRule r = rule(" Entry ", "RANDOM", "", 0);
        if (g) r.group = QString::fromLatin1(g);
        s.rules.push_back(r);
    }
    s.rules.push_back(rule("exit", "RANDOM", "", 0));
    ScriptedStrategy& st = strategy(s);
    const auto map = st._group_rules(QStringLiteral("entry"));
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[0].first, QStringLiteral("trend_follow"));
    // The groups point into the strategy's own rule list, so they hold only until that list is
    // changed. A missing group name and an empty one both fall under default.
    EXPECT_EQ(map[0].second, (std::vector<const StrategyRule*>{&st.settings.rules[0], &st.settings.rules[2]}));
    EXPECT_EQ(map[1].first, QStringLiteral("reversal"));
    EXPECT_EQ(map[2].first, QStringLiteral("default"));
    EXPECT_EQ(map[2].second.size(), 2u);
}

TEST_F(Engine, GroupsJoinLeftToRightWithTheAndShortCut) {
    ScriptedStrategy& st = strategy();
    const frame::FramePtr data = closes({1, 5});
    auto T = [](QString logic = {}) { return rule("entry", "close", ">", 1, logic); };   // 5 > 1
    auto F = [](QString logic = {}) { return rule("entry", "close", ">", 10, logic); };  // 5 > 10
    struct Case {
        std::vector<StrategyRule> rules;
        bool expected;
    };
    // The second case shows the short cut: read strictly from left to right, (true and false) or
    // true would be true, but a false AND rule ends the group as false. A cross against a fixed
    // number is false although the close goes from 1 to 5, and NOT turns that into true. Equality
    // has a tolerance: a difference of 0.0000004 passes, 0.000002 does not. RANDOM stays true even
    // under NOT.
    const std::vector<Case> cases = {
        {{}, false},
        {{T(), F("AND"), T("OR")}, false},
        {{F(), T("OR"), T("AND")}, true},
        {{F(), F("NOT"), T("OR")}, true},
        {{T(), rule("entry", "RANDOM", "", 0, "NOT")}, true},
        {{F(), T("and")}, false},
        {{T("NOT")}, false},
        {{rule("entry", "close", ">", 70, "NOT")}, true},
        {{rule("entry", "close", "cross_up", 1)}, false},
        {{rule("entry", "close", "cross_up", 1, "NOT")}, true},
        {{rule("entry", "close", "==", 5.0000004)}, true},
        {{rule("entry", "close", "==", 5.000002)}, false},
        {{rule("entry", "close", "~", 1)}, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<const StrategyRule*> ptrs;
        for (const StrategyRule& r : cases[i].rules) ptrs.push_back(&r);
        EXPECT_EQ(st._evaluate_group(data, ptrs), cases[i].expected) << "case " << i;
    }
}

TEST_F(Engine, MissingValuesAreFalseEvenUnderNotAndCrossesNeedThePreviousBar) {
    ScriptedStrategy& st = strategy();
    const frame::FramePtr data = closes({1, 2, 3});
    struct Case {
        std::vector<double> first, second;
        const char* condition;
        const char* logic;
        bool expected;
    };
    // A cross may start from equality: 10 against 10, then 11 against 10 is a cross up, but ending
    // equal is none. A NaN on either side makes the rule false before NOT is applied, so missing
    // data can't open a trade through a negated rule.
    const Case cases[] = {
        {{1, 10, 11}, {1, 10, 10}, "cross_up", "AND", true},
        {{1, 10, 10}, {1, 10, 10}, "cross_up", "AND", false},
        {{11}, {10}, "cross_up", "AND", false},
        {{1, 10, 9}, {1, 10, 10}, "cross_down", "AND", true},
        {{1, 2, NaN}, {1, 2, 3}, ">", "NOT", false},
        {{1, 2, 5}, {1, 2, NaN}, "<", "NOT", false},
        {{1, NaN, 5}, {1, 2, 3}, "cross_up", "AND", false},
        {{1, 2, 5}, {1, 2, 3}, ">", "NOT", false},
    };
    for (const Case& c : cases) {
        // Each case reuses the names A and B on the same frame. With the old cache entries left in
        // place it would be answered with the series of the case before.
        st.ind_cache.clear();
        st._ind_cache_order.clear();
        st.series[QStringLiteral("A")] = {c.first};
        st.series[QStringLiteral("B")] = {c.second};
        StrategyRule r = rule("entry", "A", QString::fromLatin1(c.condition), 0, QString::fromLatin1(c.logic));
        r.indicator2 = QStringLiteral("B");
        EXPECT_EQ(st._check_rule_once(data, r), c.expected) << c.condition << " " << c.first.back();
    }
    // 3 > 0 or its negation is not the point here: one bar is too little history, and the answer
    // is false even with NOT.
    StrategyRule short_history = rule("entry", "close", ">", 0, "NOT");
    EXPECT_FALSE(st._check_rule_once(closes({1}), short_history));
}

TEST(CustomStrategyTime, ToDatetimeReadsThreeTextFormsAfterTheFraction) {
    const DateTime t = DateTime::from_fields(2024, 3, 5, 14, 30);
    struct Case {
        TimeValue value;
        std::optional<DateTime> expected;
    };
    // The fraction of a second is cut off, not rounded into the result. A day-first date and a
    // text with a zone offset match none of the forms and give no time.
    const Case cases[] = {
        {t, t},
        {QStringLiteral("2024-03-05 14:30:00.250"), t},
        {QStringLiteral("2024-03-05T14:30:00"), t},
        {QStringLiteral("2024-03-05"), DateTime::from_fields(2024, 3, 5)},
        {QStringLiteral("05/03/2024"), std::nullopt},
        {QStringLiteral("2024-03-05 14:30:00+00:00"), std::nullopt},
        {TimeValue(), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CustomStrategy::_to_datetime(c.value), c.expected);
    // An epoch number is read as local time. The expected value goes through the same conversion,
    // so the test holds in whatever time zone it runs.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(1709650200, Qt::LocalTime);
    EXPECT_EQ(CustomStrategy::_to_datetime(TimeValue((long long)1709650200)), TimeUtils::from_qdatetime(local));
}

// ---- candle patterns ----

TEST(CustomStrategyPatterns, TheFivePatternsOnTheirEdgeBars) {
    const Bar filler{100, 101, 99, 100};
    struct Case {
        Bar prev, cur;
        const char* pattern;
        bool expected;
    };
    // The engulfing edges are inclusive: a body from 100 to 101 covers the previous 101 to 100,
    // while a close at 100.9 falls short. Pinbars need the right colour as well as the long wick.
    // The bar with a body of 0.05 in a range of 1.06 is both a Doji and a hammer. A bar with no
    // range matches nothing, and pattern names are matched with their case.
    const Case cases[] = {
        {{101, 101.5, 99.5, 100}, {100, 101.2, 99.8, 101}, "Bullish Engulfing", true},
        {{101, 101.5, 99.5, 100}, {100, 101.2, 99.8, 100.9}, "Bullish Engulfing", false},
        {{100, 101.5, 99.5, 101}, {101, 101.2, 99.4, 99.5}, "Bearish Engulfing", true},
        {filler, {100, 100.25, 99, 100.2}, "Bullish Pinbar (Hammer)", true},
        {filler, {100.2, 100.25, 99, 100}, "Bullish Pinbar (Hammer)", false},
        {filler, {100.2, 100.25, 99, 100}, "Bearish Pinbar (Shooting Star)", false},
        {filler, {100.2, 101.2, 99.95, 100}, "Bearish Pinbar (Shooting Star)", true},
        {filler, {100, 100.06, 99, 100.05}, "Doji", true},
        {filler, {100, 100.06, 99, 100.05}, "Bullish Pinbar (Hammer)", true},
        {filler, {100, 100, 100, 100}, "Doji", false},
        {filler, {100, 100, 100, 100}, "Bullish Pinbar (Hammer)", false},
        {filler, {100, 100.06, 99, 100.05}, "doji", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CustomStrategy::_detect_candle_pattern(bars({filler, c.prev, c.cur}), QString::fromLatin1(c.pattern)),
                  c.expected)
            << c.pattern << " " << c.cur.close;
    // The two bars form an engulfing pair, but without a third bar in front the answer is false.
    // That is why the frames above begin with a filler.
    EXPECT_FALSE(CustomStrategy::_detect_candle_pattern(bars({{101, 102, 99, 100}, {100, 101.2, 99.8, 101}}),
                                                        QStringLiteral("Bullish Engulfing")));
}

// ---- operand values ----

TEST_F(Engine, RepeatedOperandsAreComputedOncePerStepAndNothingAbsentIsStored) {
    ScriptedStrategy& st = strategy();
    // Time and chart are normally set by the step. They are set by hand here because the operand
    // values are asked for directly.
    st.current_candle_time = T0;
    st.step_chart = &chart;
    const frame::FramePtr data = closes({1, 2, 3});
    st.series[QStringLiteral("RSI")] = {{1, 2, 3}};
    // Several columns are scripted, and the value comes from the first: 6 with 5 before it, not 9
    // with 8.
    st.series[QStringLiteral("MACD")] = {{4, 5, 6}, {7, 8, 9}, {0, 0, 0}};
    st.series[QStringLiteral("NAN")] = {{1, 2, NaN}};
    st.series[QStringLiteral("ONE")] = {{7}};
    const RuleParams p14{"14"};
    EXPECT_EQ(st._get_indicator_value(data, "RSI", p14), (IndicatorValue{3.0, 2.0}));
    EXPECT_EQ(st._get_indicator_value(data, "RSI", p14), (IndicatorValue{3.0, 2.0}));
    EXPECT_EQ(st.calc_calls, 1);
    st._get_indicator_value(data, "RSI", {"21"});
    EXPECT_EQ(st.calc_calls, 2);
    EXPECT_EQ(st._get_indicator_value(data, "MACD", {}), (IndicatorValue{6.0, 5.0}));
    // A series with a single value has a current value and no previous one. A NaN at the end, in
    // contrast, leaves the whole operand empty.
    EXPECT_EQ(st._get_indicator_value(data, "ONE", {}), (IndicatorValue{7.0, std::nullopt}));
    EXPECT_EQ(st._get_indicator_value(data, "NAN", {}), IndicatorValue{});
    EXPECT_EQ(st._get_indicator_value(data, "close", {}), (IndicatorValue{3.0, 2.0}));
    EXPECT_EQ(st._get_indicator_value(closes({3}), "close", {}), IndicatorValue{});
    // A pattern rule without a pattern name, and the second operand of a pattern rule.
    EXPECT_EQ(st._get_indicator_value(data, "CandlePattern", {}), IndicatorValue{});
    const size_t stored = st.ind_cache.size();
    st._get_indicator_value(data, "NAN", {});
    EXPECT_EQ(st.ind_cache.size(), stored);
    // Stored are RSI with 14 and with 21, MACD, ONE and close. The NaN series, the one-bar frame
    // and the nameless pattern gave no value and took no place in the cache.
    EXPECT_EQ(stored, 5u);
}

// VWAP is computed as the chart draws it, and a rule on it trades: here the closes cross above
// the volume-weighted price, which the heavy first bar holds low.
TEST_F(Engine, VwapOperandsAreTheChartsVwapAndTheirRulesTrade) {
    // The first bar carries 50 of the 53 units of volume and holds the VWAP near 1999.7 and then
    // 1999.8. The closes go from 1995 to 2004, from below it to above it, which is the cross the
    // rule waits for. High, low and close are equal in each bar, so averaging them changes
    // nothing.
    const std::vector<double> close{2000, 1990, 1995, 2004}, volume{50, 1, 1, 1};
    std::vector<int64_t> times;
    for (size_t i = 0; i < close.size(); ++i) times.push_back(T0.micros() + int64_t(i) * MINUTE_US);
    const frame::FramePtr data = frame::Frame::make(
        {frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds),
         frame::Column::from_float64("open", close), frame::Column::from_float64("high", close),
         frame::Column::from_float64("low", close), frame::Column::from_float64("close", close),
         frame::Column::from_float64("volume", volume)});
    auto vwap = [&](size_t rows) {
        double pv = 0, v = 0;
        for (size_t i = 0; i < rows; ++i) pv += close[i] * volume[i], v += volume[i];
        // The small term in the divisor is not negligible: it lowers the result by about
        // 0.000000004 here, more than the tolerance of the comparisons below. It has to stay in
        // step with the indicator's own formula.
        return pv / (v + 1e-10);
    };
    CustomStrategySettings s;
    StrategyRule r = rule("entry", "close", "cross_up", 0);
    r.indicator2 = QStringLiteral("VWAP");
    r.action = QStringLiteral("buy");
    s.rules = {r};
    ScriptedStrategy& st = strategy(s);
    const IndicatorValue got = st._get_indicator_value(data, "VWAP", {});
    ASSERT_TRUE(got.value && got.previous);
    EXPECT_NEAR(*got.value, vwap(4), 1e-9);
    EXPECT_NEAR(*got.previous, vwap(3), 1e-9);
    step(data, T0.add_seconds(180), &chart);
    ASSERT_EQ(chart.orders.size(), 1u);
    EXPECT_EQ(chart.orders[0].side, QStringLiteral("buy"));
}

TEST_F(Engine, OtherTimeframesAreResampledOncePerStepUpToTheLastBarsOpening) {
    ScriptedStrategy& st = strategy();
    st.step_chart = &chart;
    chart.resampled[QStringLiteral("H1")] = closes({10, 20, 30});
    // A timeframe with no rows yet. Its operands are empty, but the frame is still kept, so asking
    // for another column does not resample again.
    chart.resampled[QStringLiteral("D1")] = closes({});
    const frame::FramePtr data = closes({1, 2, 3});
    EXPECT_EQ(st._get_indicator_value(data, "close", {}, "H1"), (IndicatorValue{30.0, 20.0}));
    EXPECT_EQ(st._get_indicator_value(data, "open", {}, "H1"), (IndicatorValue{30.0, 20.0}));
    EXPECT_EQ(st._get_indicator_value(data, "close", {}, "D1"), IndicatorValue{});
    EXPECT_EQ(st._get_indicator_value(data, "high", {}, "D1"), IndicatorValue{});
    ASSERT_EQ(chart.resamples.size(), 2u);
    // The end passed to the chart is the opening time of the last bar, two minutes after T0, so
    // that the higher timeframe holds nothing later than the bar being judged.
    EXPECT_EQ(chart.resamples[0], std::make_pair(QStringLiteral("H1"), std::optional<DateTime>(T0.add_seconds(120))));
    EXPECT_EQ(test::error_of([&] { st._get_indicator_value(data, "close", {}, "H2"); }),
              QStringLiteral("TF không hợp lệ: H2"));
    // Still H1 and D1 only: the failed H2 request left no entry. The operand cache has the two H1
    // values and none for the empty D1.
    EXPECT_EQ(st.resampled_data_cache.size(), 2u);
    EXPECT_EQ(st.ind_cache.size(), 2u);
    // The next step at another time starts with empty caches.
    st.settings.rules = {rule("entry", "close", ">", 100)};
    step(data, T0.add_seconds(600), &chart);
    EXPECT_TRUE(st.resampled_data_cache.empty());
}

TEST_F(Engine, TheCacheKeepsItsNewestThreeHundredPairs) {
    ScriptedStrategy& st = strategy();
    st.series[QStringLiteral("SMA")] = {{1, 2}};
    const frame::FramePtr data = closes({1, 2});
    // 301 different parameters overfill the cache by one, which pushes out the oldest, "1".
    for (int i = 0; i < 301; ++i) st._get_indicator_value(data, "SMA", {std::to_string(i + 1)});
    EXPECT_EQ(st.ind_cache.size(), 300u);
    const int calls = st.calc_calls;
    // "2" is asked for before "1" on purpose. Computing "1" again puts it into a full cache, which
    // drops the oldest entry, and that would be "2".
    st._get_indicator_value(data, "SMA", {"2"});
    EXPECT_EQ(st.calc_calls, calls);
    st._get_indicator_value(data, "SMA", {"1"});
    EXPECT_EQ(st.calc_calls, calls + 1);
}

TEST_F(Engine, PatternOperandsAreKeyedByPatternName) {
    ScriptedStrategy& st = strategy();
    const frame::FramePtr data = bars({{100, 101, 99, 100}, {101, 101.5, 99.5, 100}, {100, 101.2, 99.8, 101}});
    StrategyRule engulfing, doji;
    engulfing.pattern = QStringLiteral("Bullish Engulfing");
    doji.pattern = QStringLiteral("Doji");
    // Both calls agree in name, parameters, timeframe and bars and differ only in the rule's
    // pattern. Without the pattern in the key the Doji would be answered with the 1.0 of the
    // engulfing.
    EXPECT_EQ(st._get_indicator_value(data, "CandlePattern", {}, "M1", &engulfing), (IndicatorValue{1.0, std::nullopt}));
    EXPECT_EQ(st._get_indicator_value(data, "CandlePattern", {}, "M1", &doji), (IndicatorValue{0.0, std::nullopt}));
}

// ---- entry notes ----

TEST(CustomStrategyNotes, NotesNameTheGroupAndUpToThreeConditions) {
    auto r = [](const char* ind, RuleParams params, const char* cond, std::optional<double> value, const char* action,
                const char* ind2 = nullptr, RuleParams params2 = {}) {
        StrategyRule x;
        x.indicator = QString::fromUtf8(ind);
        x.params = params;
        x.condition = QString::fromUtf8(cond);
        x.value = value;
        if (action) x.action = QString::fromUtf8(action);
        // An empty text still sets indicator2. The RANDOM case below uses this to show that an
        // empty second indicator counts as none and the fixed value is printed.
        if (ind2) x.indicator2 = QString::fromUtf8(ind2), x.params2 = params2;
        return x;
    };
    auto note = [](const QString& group, const std::vector<StrategyRule>& rules) {
        std::vector<const StrategyRule*> ptrs;
        for (const StrategyRule& x : rules) ptrs.push_back(&x);
        return CustomStrategy::_build_entry_note(group, ptrs);
    };
    // The side is printed only when the action names one. Lower-case "random" leaves it out, but
    // "Random" is not recognised as such and appears as RANDOM. A second indicator takes the place
    // of the fixed value.
    EXPECT_EQ(note("default", {r("RSI", {"14"}, "<", 30.0, "buy")}), QStringLiteral("Entry default: BUY khi RSI(14) < 30.0"));
    EXPECT_EQ(note("default", {r("SMA", {"20"}, "cross_up", {}, "random", "EMA", {"50"})}),
              QStringLiteral("Entry default: SMA(20) cross_up EMA(50)"));
    EXPECT_EQ(note("default", {r("close", {}, ">", {}, "sell", "BOLLINGER_UPPER", {"20", "2.0"})}),
              QStringLiteral("Entry default: SELL khi close > BOLLINGER_UPPER(20, 2.0)"));
    EXPECT_EQ(note("default", {r("RSI", {"0.5"}, "<", 30.0, "Random", "")}),
              QStringLiteral("Entry default: RANDOM khi RSI(0.5) < 30.0"));
    EXPECT_EQ(note("trend", {}), QStringLiteral("Entry trend"));
    StrategyRule own = r("RSI", {}, "<", 1.0, "buy");
    own.note = QStringLiteral("  RSI oversold  ");
    StrategyRule blank = r("RSI", {}, "<", 1.0, nullptr);
    blank.note = QStringLiteral("   ");
    // A rule's own note is trimmed and replaces its condition, while a blank note falls back to
    // the built text. Fields that are not set print as question marks. The fourth rule is over the
    // limit of three and is only counted.
    EXPECT_EQ(note("g", {own, blank, StrategyRule{}, own}),
              QStringLiteral("Entry g: RSI oversold & RSI < 1.0 & ? ? ? + 1 điều kiện khác"));
}

}  // namespace
}  // namespace tessaro
