/*
 * Constructs TradingSystem engines directly, mostly for XAUUSD, and checks their starting values,
 * what they restore from settings, and how drawdown, initial balance, reset and the positions lock
 * behave. Input arrives by two routes: the engine's own settings argument feeds the position
 * limit, funding and account state, while a FakeHost supplies the asset file's folder, the
 * leverage and a shared converter. The account tests then set public fields or replace record
 * lists, call a method and read the fields back. Settings and hosts are passed by pointer, so each
 * is declared before the engine that uses it and outlives it.
 */
#include "common/test_support.h"
#include "platform/base/error.h"
#include "support/json.h"
#include "trading/trading_chart.h"
#include "trading/trading_system.h"
#include "trading_fixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace tessaro {
namespace {

using test::FakeHost;
using test::make_settings;

// The default symbol is spelled with a slash, while the built-in table knows XAUUSD, US100, BTCUSD
// and USDJPY. Without an entry from the asset file the lookup fails and the constructor throws.
TEST(TradingSystemConstruction, DefaultSymbolIsRefusedWithoutAnAssetFileEntry) {
    // A try block is used because the message matters too; EXPECT_THROW checks the exception's
    // type alone.
    try {
        TradingSystem engine;
        // FAIL also returns from the test, so the EURUSD check below is not reached if this
        // construction succeeds.
        FAIL() << "construction succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tài sản không hỗ trợ: XAU/USD"));
    }
    EXPECT_THROW(TradingSystem(QStringLiteral("EURUSD")), Error);
}

TEST(TradingSystemConstruction, DefaultSymbolWhenTheAssetFileDefinesIt) {
    QTemporaryDir folder;
    // The file has to exist before the engine is built, because the constructor reads it. The
    // section name writes the slash as an underscore: XAU_USD becomes the symbol XAU/USD.
    test::write_file(QDir(folder.path()).filePath(QStringLiteral("asset_configs.ini")),
                     "[Asset_XAU_USD]\nlot_size = 0.02\ncontract_size = 100\n");
    FakeHost host;
    host.folder = folder.path();
    TradingSystem engine(QString::fromUtf8(DEFAULT_ENGINE_SYMBOL), nullptr, &host);
    EXPECT_EQ(engine.symbol(), QStringLiteral("XAU/USD"));
    // The symbol from the file comes ahead of the four built-in ones, so the order is part of what
    // is checked.
    EXPECT_EQ(engine.asset_symbols(),
              (std::vector<QString>{"XAU/USD", "XAUUSD", "US100", "BTCUSD", "USDJPY"}));
    EXPECT_EQ(engine.config(), engine.asset_config(QStringLiteral("XAU/USD")));
    // The lot size is the file's 0.02, not the 0.01 that XAUUSD starts with. The file's contract
    // size shows in the profit below: a move of 10 x 0.02 lots x 100 = 20.0.
    EXPECT_DOUBLE_EQ(engine.lot_size, 0.02);
    // Base and quote come from the symbol's letters.
    EXPECT_DOUBLE_EQ(engine._calculate_profit(QStringLiteral("buy"), 2000, 2010, 0.02, engine.symbol()), 20.0);
}

// With neither settings nor host, the engine runs on its built-in values. Balance, peak and
// initial balance start at 0.001 instead of zero, so the peak that drawdown is measured against is
// already positive.
TEST(TradingSystemConstruction, WithoutSettings) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    EXPECT_DOUBLE_EQ(engine.account_balance, 0.001);
    EXPECT_DOUBLE_EQ(engine.peak_balance, 0.001);
    EXPECT_DOUBLE_EQ(engine.initial_balance, 0.001);
    EXPECT_DOUBLE_EQ(engine.max_drawdown, 0.0);
    EXPECT_EQ(engine.max_positions, 50);
    EXPECT_EQ(engine.leverage, 500);
    // Ten decimals is the starting precision; tests that expect prices rounded to cents have to
    // set two decimals themselves.
    EXPECT_EQ(engine.price_decimals(), 10);
    EXPECT_DOUBLE_EQ(engine.risk_per_trade, 0.01);
    EXPECT_TRUE(engine.positions().empty());
    EXPECT_TRUE(engine.trade_history().empty());
    EXPECT_TRUE(engine.funding_history().empty());
    EXPECT_EQ(engine.asset_symbols(),
              (std::vector<QString>{"XAUUSD", "US100", "BTCUSD", "USDJPY"}));
    // `config()` is the table's own record, not a copy.
    EXPECT_EQ(engine.config(), engine.asset_config(QStringLiteral("XAUUSD")));
    EXPECT_DOUBLE_EQ(engine.lot_size, 0.01);
    EXPECT_EQ(engine.strategy, nullptr);
    EXPECT_EQ(engine.available_strategies.keys(), std::vector<QString>{QStringLiteral("One For All")});
    EXPECT_TRUE(engine.lock_funding_enabled);
    EXPECT_EQ(engine.user_risk_profile, nullptr);
    EXPECT_FALSE(engine.fund_challenge_enabled());
    EXPECT_FALSE(engine.latest_bid().has_value());
    // An ASSERT, because front(), back() and index 7 below would be undefined on a list that is
    // too short.
    ASSERT_EQ(engine._position_frame_schema.size(), 13u);
    EXPECT_EQ(engine._position_frame_schema.front().first, "idx");
    EXPECT_EQ(engine._position_frame_schema[7].second, frame::DataType::datetime(frame::TimeUnit::Microseconds));
    EXPECT_EQ(engine._position_frame_schema.back().first, "trailing_distance");
    ASSERT_NE(engine.converter, nullptr);
    // A converter the engine makes for itself holds the engine's settings pointer, here null, and
    // then falls back to USD.
    EXPECT_EQ(engine.converter->config, nullptr);
    EXPECT_EQ(engine.converter->code(), QStringLiteral("USD"));
}

// The engine borrows its chart and must not delete it. The chart lives on the stack, so an engine
// that took ownership would free memory that never came from the heap.
TEST(TradingSystemConstruction, StrategyChartIsAReferenceOnly) {
    struct Chart : NullTradingChart {
        int* destroyed;
        // Inside the parentheses the parameter hides the member, so this copies the argument into
        // the member of the same name.
        explicit Chart(int* destroyed) : destroyed(destroyed) {}
        ~Chart() override { ++*destroyed; }
    };
    // Declared before the chart so that it outlives it: the chart's destructor still writes to
    // this counter when the test ends.
    int destroyed = 0;
    Chart chart(&destroyed);
    {
        TradingSystem engine(QStringLiteral("XAUUSD"));
        EXPECT_EQ(engine.chart_widget, nullptr);
        engine.chart_widget = &chart;
    }
    // The engine is gone; the chart it referred to was not deleted with it.
    EXPECT_EQ(destroyed, 0);
}

// A converter offered by the host is adopted as the same shared object, so a change of display
// currency made through either pointer is seen by both. Without one the engine builds its own.
TEST(TradingSystemConstruction, SharesTheMainWindowsConverter) {
    FakeHost host;
    host.shared_converter = std::make_shared<CurrencyConverter>();
    TradingSystem shared(QStringLiteral("XAUUSD"), nullptr, &host);
    EXPECT_EQ(shared.converter, host.shared_converter);
    EXPECT_EQ(shared.app, &host);

    auto settings = make_settings({{"Settings", {{"display_currency", "EUR"}}}});
    FakeHost without_converter;
    // This host has no converter to share, so the engine's own settings argument reaches the new
    // converter and EUR becomes its code.
    TradingSystem own(QStringLiteral("XAUUSD"), &settings, &without_converter);
    ASSERT_NE(own.converter, nullptr);
    EXPECT_EQ(own.converter->config, &settings);
    EXPECT_EQ(own.converter->code(), QStringLiteral("EUR"));
}

// The value must be a whole number. Blanks around it are accepted, as in " 1000 ", but "abc" and
// "2.5" give the default of 500; 2.5 is not cut down to 2.
TEST(TradingSystemConstruction, LeverageComesFromTheMainWindowsSettings) {
    struct Row {
        const char* value;
        long long leverage;
    } rows[] = {{"200", 200}, {" 1000 ", 1000}, {"abc", 500}, {"2.5", 500}, {"", 500}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        auto settings = make_settings({{"Settings", {{"leverage", row.value}}}});
        FakeHost host;
        host.settings = &settings;
        // Anything written to standard error during construction is captured and dropped, since
        // this test looks at the resulting number alone.
        testing::internal::CaptureStderr();
        TradingSystem engine(QStringLiteral("XAUUSD"), nullptr, &host);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(engine.leverage, row.leverage);
    }
    // The engine's own settings argument does not set the leverage.
    auto settings = make_settings({{"Settings", {{"leverage", "100"}}}});
    EXPECT_EQ(TradingSystem(QStringLiteral("XAUUSD"), &settings).leverage, 500);
}

// Restoring account state from the engine's own settings argument, with no host involved. Keys
// that are missing take a fallback: with just a balance of 2500 stored, the peak becomes 2500 too
// and the drawdown stays 0.
TEST(TradingSystemRestore, AccountStateAndFunding) {
    auto settings = make_settings({
        {"Settings", {{"max_positions", "20"}}},
        {"Funding", {{"total_deposited", "3000"}, {"total_withdrawn", "500.5"}, {"total_profit", "-12.25"},
                     {"total_withdrawn_profit", "100"}}},
        {"AccountState", {{"account_balance", "2500"}}},
    });
    TradingSystem engine(QStringLiteral("XAUUSD"), &settings);
    // Unlike the leverage, the position limit is read from the engine's own settings argument.
    EXPECT_EQ(engine.max_positions, 20);
    EXPECT_DOUBLE_EQ(engine.total_deposited, 3000.0);
    EXPECT_DOUBLE_EQ(engine.total_withdrawn, 500.5);
    EXPECT_DOUBLE_EQ(engine.total_profit, -12.25);
    EXPECT_DOUBLE_EQ(engine.total_withdrawn_profit, 100.0);
    EXPECT_DOUBLE_EQ(engine.account_balance, 2500.0);
    EXPECT_DOUBLE_EQ(engine.peak_balance, 2500.0);
    EXPECT_DOUBLE_EQ(engine.max_drawdown, 0.0);
    EXPECT_TRUE(engine.positions().empty());
    EXPECT_TRUE(engine.trade_history().empty());
    EXPECT_TRUE(engine.funding_history().empty());

    // The three stored figures agree with each other: (1000 - 800) / 1000 = 20 %. Drawdown is held
    // in percent, not as a fraction.
    auto full = make_settings({{"AccountState", {{"account_balance", "800"}, {"peak_balance", "1000"},
                                                 {"max_drawdown", "20.0"}}}});
    TradingSystem restored(QStringLiteral("XAUUSD"), &full);
    EXPECT_DOUBLE_EQ(restored.account_balance, 800.0);
    EXPECT_DOUBLE_EQ(restored.peak_balance, 1000.0);
    EXPECT_DOUBLE_EQ(restored.max_drawdown, 20.0);
}

// Records of one stored list may carry different keys. After loading, a key found in one trade
// exists in both, with null where the record did not have it. A field can therefore be absent,
// present but null, or present with a value, and the checks tell these apart.
TEST(TradingSystemRestore, RestoredTradeListsAreNormalised) {
    auto settings = make_settings({{"AccountState",
                                    {{"positions", R"([{"idx": 0, "type": "buy", "open_price": 2000, "extra_key": 1}])"},
                                     {"trade_history", R"([{"type": "buy", "profit": 5}, {"type": "sell", "b": 1.5,)"
                                                       R"( "close_session_id": "r2"}])"},
                                     {"funding_history",
                                      R"([{"type": "Nạp vốn", "amount": 1000}, {"type": "BALANCE_PROTECTION",)"
                                      R"( "amount": 50, "trade_id": "t1", "reason": "Negative Balance Protection"}])"}}}});
    TradingSystem engine(QStringLiteral("XAUUSD"), &settings);

    ASSERT_EQ(engine.positions().size(), 1u);
    EXPECT_EQ(engine.positions()[0].idx, 0);
    EXPECT_EQ(engine.positions()[0].open_price, 2000.0);
    // A key that has no field of its own is not lost but kept in extra.
    EXPECT_EQ(engine.positions()[0].extra.keys(), std::vector<std::string>{"extra_key"});

    ASSERT_EQ(engine.trade_history().size(), 2u);
    for (const auto& trade : engine.trade_history()) {
        EXPECT_EQ(trade.extra.keys(), std::vector<std::string>{"b"});
        EXPECT_TRUE(trade.close_session_id.present());
    }
    // Extras are held as JSON text, so the filled-in null is the four-letter string, not an empty
    // value.
    EXPECT_EQ(*engine.trade_history()[0].extra.find("b"), "null");
    EXPECT_FALSE(engine.trade_history()[0].close_session_id.has_value());
    // Neither stored trade has this key, so it is not filled in and stays absent.
    EXPECT_FALSE(engine.trade_history()[0].close_practice_mode.present());
    EXPECT_EQ(engine.trade_history()[1].close_session_id.value(), QStringLiteral("r2"));

    ASSERT_EQ(engine.funding_history().size(), 2u);
    // The first record gets trade_id as a null because the second one has it.
    EXPECT_TRUE(engine.funding_history()[0].trade_id.present());
    EXPECT_FALSE(engine.funding_history()[0].trade_id.has_value());
    EXPECT_EQ(engine.funding_history()[1].reason.value(), QStringLiteral("Negative Balance Protection"));

    // Written back, every record carries every key of its list.
    json::Document doc;
    // The value is built with the document's allocator, so doc must stay alive until the text has
    // been written. The closing brace in the pattern below pins the extra key as the last one
    // written.
    const std::string first = json::write(engine.trade_history()[0].to_json(doc.GetAllocator()));
    EXPECT_NE(first.find(R"("close_session_id":null,"b":null})"), std::string::npos) << first;
}

// One unreadable stored value and the report it should cause. The name labels the row in failure
// output.
struct BadValueRow {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
    const char* report;  // a part of the line on standard error; empty: no line
};

// The list texts fail at different depths: broken JSON, JSON that is not a list, and a list whose
// items are not records. An empty text is treated differently by list: for positions no report is
// expected, for trade_history there is one.
const BadValueRow BAD_VALUES[] = {
    {"max_positions_not_whole", "Settings", "max_positions", "abc", "[Settings] max_positions"},
    {"funding_not_a_number", "Funding", "total_deposited", "x1", "[Funding] total_deposited"},
    {"balance_not_a_number", "AccountState", "account_balance", "12,5", "[AccountState] account_balance"},
    {"peak_not_a_number", "AccountState", "peak_balance", "?", "[AccountState] peak_balance"},
    {"positions_not_json", "AccountState", "positions", "[{", "[AccountState] positions"},
    {"positions_not_a_list", "AccountState", "positions", R"({"a": 1})", "[AccountState] positions"},
    {"positions_not_records", "AccountState", "positions", "[1, 2]", "[AccountState] positions"},
    {"trades_not_json", "AccountState", "trade_history", "nope", "[AccountState] trade_history"},
    {"trades_empty_text", "AccountState", "trade_history", "", "[AccountState] trade_history"},
    {"funding_empty_text", "AccountState", "funding_history", " ", "[AccountState] funding_history"},
    {"positions_empty_text", "AccountState", "positions", "", ""},
};

// A bad value must not stop the engine from starting. It is replaced by its fallback and named in
// a single line on standard error.
TEST(TradingSystemRestore, BadSettingValuesFallBackAndAreReportedOnce) {
    for (const auto& row : BAD_VALUES) {
        SCOPED_TRACE(row.name);
        auto settings = make_settings({{"AccountState", {{"account_balance", "2500"}}},
                                       {row.section, {{row.key, row.value}}}});
        testing::internal::CaptureStderr();
        // A pointer, so that the engine can be built inside ASSERT_NO_THROW and still be examined
        // afterwards.
        std::unique_ptr<TradingSystem> engine;
        ASSERT_NO_THROW(engine = std::make_unique<TradingSystem>(QStringLiteral("XAUUSD"), &settings));
        const std::string err = testing::internal::GetCapturedStderr();
        if (*row.report) {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            EXPECT_EQ(err.rfind("[Tessaro core] ", 0), 0u) << err;
            EXPECT_NE(err.find(row.report), std::string::npos) << err;
            // One line break means one complete report; a value read twice with two reports would
            // fail here.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        } else {
            EXPECT_EQ(err, "");
        }
        // These checks hold for each row: the key under test falls back, and the other keys were
        // never set.
        EXPECT_EQ(engine->max_positions, 50);
        EXPECT_DOUBLE_EQ(engine->total_deposited, 0.0);
        EXPECT_TRUE(engine->positions().empty());
        EXPECT_TRUE(engine->trade_history().empty());
        EXPECT_TRUE(engine->funding_history().empty());
    }
    // The peak falls back to the balance just read; a bad balance to the starting balance.
    auto bad_peak = make_settings({{"AccountState", {{"account_balance", "2500"}, {"peak_balance", "?"}}}});
    testing::internal::CaptureStderr();
    TradingSystem engine(QStringLiteral("XAUUSD"), &bad_peak);
    testing::internal::GetCapturedStderr();
    EXPECT_DOUBLE_EQ(engine.peak_balance, 2500.0);
}

// The steps share one engine, so their order matters. 800 under a peak of 1000 is 20 %; 900 is
// just 10 %, so the maximum stays; 1200 raises the peak without lowering the maximum; 840 under
// 1200 gives (1200 - 840) / 1200 = 30 %.
TEST(TradingSystemAccount, DrawdownFollowsThePeak) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    engine.peak_balance = 1000;
    struct Step {
        double balance;
        double peak;
        double drawdown;
    } steps[] = {{800, 1000, 20.0}, {900, 1000, 20.0}, {1200, 1200, 20.0}, {840, 1200, 30.0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.balance);
        engine.account_balance = step.balance;
        engine.update_drawdown();
        EXPECT_DOUBLE_EQ(engine.peak_balance, step.peak);
        EXPECT_DOUBLE_EQ(engine.max_drawdown, step.drawdown);
    }
}

TEST(TradingSystemAccount, DrawdownWithAZeroPeakDoesNotDivide) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    engine.peak_balance = 0;
    engine.account_balance = 0;
    // A non-zero marker: if the update overwrote the maximum with zero, infinity or NaN, it would
    // show.
    engine.max_drawdown = 5.0;
    engine.update_drawdown();
    EXPECT_DOUBLE_EQ(engine.max_drawdown, 5.0);
    engine.peak_balance = 0;
    // Below a zero peak the drawdown would be 10 / 0, so the maximum must be left alone and the
    // peak must not follow the balance down.
    engine.account_balance = -10;
    engine.update_drawdown();
    EXPECT_DOUBLE_EQ(engine.peak_balance, 0.0);
    EXPECT_DOUBLE_EQ(engine.max_drawdown, 5.0);
    engine.account_balance = 50;
    engine.update_drawdown();
    EXPECT_DOUBLE_EQ(engine.peak_balance, 50.0);
    EXPECT_DOUBLE_EQ(engine.max_drawdown, 5.0);
}

// Builds a funding record. A null type leaves the field unset, which gives a record without a
// type; other text is read as UTF-8 for the Vietnamese names.
FundingRecord funding(const char* type, double amount) {
    FundingRecord record;
    if (type) record.type = QString::fromUtf8(type);
    record.amount = amount;
    return record;
}

// The sum starts at 0.001 and adds the signed amounts: 1000 + 500 - 200 + 3 = 1303, hence
// 1303.001. Both protection credits are left out whatever their letter case, while the record
// without a type counts.
TEST(TradingSystemAccount, InitialBalanceLeavesOutProtectionCredits) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    EXPECT_DOUBLE_EQ(engine.get_initial_balance(), 0.001);
    engine.replace_funding_history({funding("Nạp vốn", 1000), funding("Nạp vốn", 500), funding("Rút vốn", -200),
                              funding("BALANCE_PROTECTION", 50), funding("balance_protection", 7),
                              funding(nullptr, 3)});
    EXPECT_DOUBLE_EQ(engine.get_initial_balance(), 1303.001);
    // Drops the last two records. The lower-case credit never counted, so the total falls by just
    // the untyped 3.
    engine.replace_funding_history({engine.funding_history().begin(), engine.funding_history().end() - 2});
    EXPECT_DOUBLE_EQ(engine.get_initial_balance(), 1300.001);
}

TEST(TradingSystemAccount, ResetOfTheAccountKeepsFunding) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    engine.account_balance = 1500;
    engine.peak_balance = 2000;
    engine.max_drawdown = 25;
    engine.total_profit = 300;
    engine.total_deposited = 1200;
    engine.replace_positions(std::vector<PositionRecord>(2));
    engine.replace_trade_history(std::vector<ClosedTradeRecord>(3));
    engine.replace_funding_history({funding("Nạp vốn", 1000), funding("Nạp vốn", 500), funding("Rút vốn", -200)});
    engine.margin_call_count = 2;

    // The first argument resets the account, the second the risk profile. With false for the
    // second, margin_call_count keeps its 2.
    const ActionResult result = engine.reset(true, false);
    EXPECT_EQ(result, ActionResult::success(QStringLiteral("Reset thành công")));
    EXPECT_DOUBLE_EQ(engine.account_balance, 0.001);
    EXPECT_DOUBLE_EQ(engine.peak_balance, 0.001);
    EXPECT_DOUBLE_EQ(engine.max_drawdown, 0.0);
    EXPECT_DOUBLE_EQ(engine.total_profit, 0.0);
    // The deposit total is kept along with the funding records and is not recalculated from them;
    // they would give 1500.
    EXPECT_DOUBLE_EQ(engine.total_deposited, 1200.0);
    EXPECT_TRUE(engine.positions().empty());
    EXPECT_TRUE(engine.trade_history().empty());
    EXPECT_EQ(engine.funding_history().size(), 3u);
    // The initial balance still includes the kept funding, so after this reset it differs from the
    // account balance of 0.001.
    EXPECT_DOUBLE_EQ(engine.get_initial_balance(), 1300.001);
    EXPECT_EQ(engine.margin_call_count, 2);
}

// With the account left alone, the profile part clears the call count, its time, lock_until and
// the recommended limits. Daily counts, the funding reference, completed cycles and the deposit
// and trading locks survive, so a reset does not end a running lock.
TEST(TradingSystemAccount, ResetOfTheProfileKeepsDailyCountsAndLocks) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    const DateTime later = DateTime::from_fields(2024, 5, 1, 12);
    engine.margin_call_count = 3;
    engine.last_margin_call_time = later;
    engine.lock_until = later;
    engine.recommended_max_fund = 5000;
    engine.recommended_loss_per_order = 50;
    engine.max_fund_after_call_base = 800;
    engine.funding_reference = 2000;
    engine.margin_call_daily_count = 2;
    engine.deposit_lock_until = later;
    engine.deposit_lock_reason = QStringLiteral("margin_call");
    engine.trading_lock_until = later;
    engine.funding_cycles_completed = 1;
    // Set against its default of true, so that a reset to the default would be noticed.
    engine.lock_funding_enabled = false;
    engine.account_balance = 700;

    EXPECT_TRUE(engine.reset(false).ok);
    EXPECT_EQ(engine.margin_call_count, 0);
    EXPECT_FALSE(engine.last_margin_call_time.has_value());
    EXPECT_FALSE(engine.lock_until.has_value());
    EXPECT_FALSE(engine.recommended_max_fund.has_value());
    EXPECT_FALSE(engine.recommended_loss_per_order.has_value());
    EXPECT_FALSE(engine.max_fund_after_call_base.has_value());
    EXPECT_EQ(engine.funding_reference, 2000.0);
    EXPECT_EQ(engine.margin_call_daily_count, 2);
    EXPECT_EQ(engine.deposit_lock_until, later);
    EXPECT_EQ(engine.deposit_lock_reason, QStringLiteral("margin_call"));
    EXPECT_EQ(engine.trading_lock_until, later);
    EXPECT_EQ(engine.funding_cycles_completed, 1);
    EXPECT_FALSE(engine.lock_funding_enabled);
    EXPECT_DOUBLE_EQ(engine.account_balance, 700.0);
}

// A failure result does not mean that nothing changed: the strategy is already gone when the
// caller sees the message, and the negative balance is still there.
TEST(TradingSystemAccount, ResetWithANegativeBalanceReportsAndKeepsItsChanges) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    engine.account_balance = -5;
    engine.strategy = std::make_shared<StrategyExecutor>();
    EXPECT_EQ(engine.reset(), ActionResult::failure(QStringLiteral("Số dư tài khoản không hợp lệ")));
    EXPECT_EQ(engine.strategy, nullptr);
    EXPECT_DOUBLE_EQ(engine.account_balance, -5.0);
}

TEST(TradingSystemAccount, PositionsLockIsReentrantForItsHolder) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    // The stop check holds the lock while a close re-takes it for the equity snapshot.
    std::lock_guard<std::recursive_mutex> stop_check(engine.positions_lock);
    // The same thread can take the recursive mutex again. This adds a second level, which the
    // unlock below gives back; the guard's own level remains.
    ASSERT_TRUE(engine.positions_lock.try_lock());
    {
        std::lock_guard<std::recursive_mutex> snapshot(engine.positions_lock);
        engine.restore_position(PositionRecord{});
    }
    engine.positions_lock.unlock();
    // Other threads still wait for the holder.
    bool other_got_it = true;
    // A real second thread is needed, since a try from this one would succeed. It releases the
    // lock itself if it gets it, because a mutex must be unlocked by its owner.
    std::thread other([&] {
        other_got_it = engine.positions_lock.try_lock();
        if (other_got_it) engine.positions_lock.unlock();
    });
    // The flag is read only after the join, so the two threads never touch it at the same time.
    other.join();
    EXPECT_FALSE(other_got_it);
    EXPECT_EQ(engine.positions().size(), 1u);
}

}  // namespace
}  // namespace tessaro
