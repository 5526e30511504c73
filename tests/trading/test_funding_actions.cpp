// Deposits, withdrawals and the remaining deposit limit.

#include "common/test_support.h"
#include "common/desk_seam.h"
#include "common/no_slippage.h"
#include "funding_fixtures.h"
#include "platform/base/error.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using test::at;
using test::FundingHost;
using test::PinnedClock;

// NOW is the pinned wall clock, which decides locks, cooldowns and the funding day. REPLAY is the
// moment in the replayed market that a caller passes along. They lie years apart, so a record that
// mixed the two up would fail its comparison.
const DateTime NOW = at(2024, 5, 1, 9);
const DateTime REPLAY = at(2021, 3, 4, 15, 30);

// Expected messages hold Vietnamese letters and currency signs, so they are decoded explicitly as
// UTF-8.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// A host whose level lookup fails from its n-th call on, as a broken main window might.
class FailingHost : public FundingHost {
public:
    // Counted from 1: a value of 2 lets the first lookup succeed and makes the second and all
    // later ones throw.
    int fail_from_call = 1;
    // Mutable because the lookup it counts is a const method.
    mutable int calls = 0;
    std::optional<long long> user_level() const override {
        if (++calls >= fail_from_call) throw Error(QStringLiteral("boom"));
        return level;
    }
};

// An engine of today with a balance; the live limit is FOUNDATION level 3 of `reference`.
struct Account {
    // The host is a borrowed pointer, so one passed in must outlive the Account; the tests declare
    // it first. The level is set in the body, after the desk exists. Both stored dates are the day
    // of NOW, so values a test presets are not rolled away as yesterday's.
    explicit Account(double reference = 500.0, FundingHost* host_override = nullptr)
        : host(host_override ? host_override : &own_host), desk(QStringLiteral("XAUUSD"), nullptr, host) {
        // The slot captures this, which ties the connection to the address of this Account. It
        // counts before it may throw, so a failing account bar has still heard the announcement.
        QObject::connect(&desk, &TradingDesk::account_changed, [this] {
            ++account_changes;
            if (account_bar_fails) throw Error(QStringLiteral("no bar"));
        });
        host->level = 3;
        engine.funding_reference = reference;
        engine.account_balance = 1000.0;
        engine.peak_balance = 1000.0;
        engine.funding_cycle_date = QStringLiteral("2024-05-01");
        engine.margin_call_date = QStringLiteral("2024-05-01");
    }
    // The order of these members matters: own_host must exist before host can point to it, host
    // before the desk that receives it, and the desk before the engine reference taken from it.
    FundingHost own_host;
    FundingHost* host;
    TradingDesk desk;
    TradingSystem& engine = test::engine_of(desk);
    // What the account bar heard: one announcement per booked withdrawal.
    int account_changes = 0;
    bool account_bar_fails = false;
};

// The money and cycle values that a refused deposit must leave alone. The defaulted comparison is
// exact, without a tolerance, which fits values that should not have been written at all. The lock
// fields and the peak balance are not covered.
struct Snapshot {
    double balance, deposited, withdrawn, used, credit;
    size_t records;
    bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(const TradingSystem& e) {
    return {e.account_balance, e.total_deposited, e.total_withdrawn, e.funding_cycle_used,
            e.funding_withdrawal_credit, e.funding_history().size()};
}

// Each row gets a fresh account, is prepared by its setup and must be refused with exactly the
// given message. The snapshot is taken after the setup, so the preset values count as the
// unchanged state.
TEST(Deposit, RefusalsChangeNothing) {
    PinnedClock clock(NOW);
    struct Row {
        const char* name;
        double amount;
        TimeValue time;
        std::function<void(TradingSystem&)> setup;
        QString message;
    };
    const auto none = [](TradingSystem&) {};
    // NaN has its own row because every ordered comparison with it is false, so a plain test for
    // amounts of zero or less would let it through. A missing time and an empty string are refused
    // with the same message.
    const Row rows[] = {
        {"zero", 0.0, REPLAY, none, text("Số tiền nạp phải > 0")},
        {"negative", -5.0, REPLAY, none, text("Số tiền nạp phải > 0")},
        {"not_a_number", std::nan(""), REPLAY, none, text("Số tiền nạp phải > 0")},
        {"no_time", 100.0, {}, none, text("Thời gian không hợp lệ: Kiểu dữ liệu thời gian không hợp lệ")},
        {"empty_time", 100.0, QString(), none, text("Thời gian không hợp lệ: Kiểu dữ liệu thời gian không hợp lệ")},
        {"unsupported_time", 100.0, UnsupportedValue{QStringLiteral("list")}, none,
         text("Thời gian không hợp lệ: [TimeUtils] Không hỗ trợ kiểu list")},
        {"cycle_cooldown", 100.0, REPLAY,
         [](TradingSystem& e) {
             // 9 * 60 + 30 is 570 seconds, which the message shows as 9.5 minutes.
             e.deposit_lock_until = NOW.add_seconds(9 * 60 + 30);
             e.deposit_lock_reason = QStringLiteral("funding_cycle_1");
         },
         text("Nạp vốn đang bị khóa. Vui lòng đợi 9.5 phút nữa")},
        {"margin_call_lock_without_control", 100.0, REPLAY,
         [](TradingSystem& e) {
             // Switching deposit control off does not lift a margin call's lock for deposits,
             // while a cycle cooldown is ignored then, as WithoutDepositControl shows. The reason
             // string therefore decides whether the lock counts. The 20 seconds left are 0.33
             // minutes, shown as 0.3.
             e.lock_funding_enabled = false;
             e.deposit_lock_until = NOW.add_seconds(20);
             e.deposit_lock_reason = QStringLiteral("margin_call");
         },
         text("Nạp vốn đang bị khóa. Vui lòng đợi 0.3 phút nữa")},
        {"over_the_cycle", 500.01, REPLAY, none,
         text("Vượt hạn mức chu kỳ. Hiện có thể nạp tối đa 500.00 $ (đã tính phần tiền rút được hoàn lại).")},
        {"over_by_more_than_the_tolerance", 500.000001, REPLAY, none,
         text("Vượt hạn mức chu kỳ. Hiện có thể nạp tối đa 500.00 $ (đã tính phần tiền rút được hoàn lại).")},
        // What is left names the most a box can book within it, never the rounded-up 500.00.
        {"over_a_capacity_with_a_part_of_a_cent", 500.0, REPLAY, [](TradingSystem& e) { e.funding_cycle_used = 0.002; },
         text("Vượt hạn mức chu kỳ. Hiện có thể nạp tối đa 499.99 $ (đã tính phần tiền rút được hoàn lại).")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Account account;
        row.setup(account.engine);
        const Snapshot before = snapshot(account.engine);
        EXPECT_EQ(account.engine.add_funds(row.amount, row.time), ActionResult::failure(row.message));
        EXPECT_EQ(snapshot(account.engine), before);
    }
}

// Follows one account through a whole cycle. Capacity is what is left of the limit plus the
// withdrawal credit: 500 - 300 + 100 = 300. A deposit spends the credit first, and just the rest
// counts as new money in the cycle.
TEST(Deposit, CreditFirstThenNewMoneyUntilTheCycleCompletes) {
    PinnedClock clock(NOW);
    Account account;
    TradingSystem& engine = account.engine;
    engine.funding_cycle_limit = 500;
    engine.funding_cycle_used = 300;
    engine.funding_withdrawal_credit = 100;
    EXPECT_DOUBLE_EQ(engine.get_funding_cycle_status().gross_capacity, 300.0);

    // Of the 250, 100 comes from the credit and 150 is new, so the used amount goes from 300 to
    // 450 and 50 is left. The report names these three figures, each on its own line.
    EXPECT_EQ(engine.add_funds(250, REPLAY),
              ActionResult::success(text("Nạp 250.00 $ thành công\n"
                                         "Tiền rút được hoàn lại vào hạn mức: 100.00 $\n"
                                         "Vốn mới tính vào chu kỳ: 150.00 $\n"
                                         "Chu kỳ 1/4 còn: 50.00 $ vốn mới")));
    EXPECT_DOUBLE_EQ(engine.funding_cycle_used, 450.0);
    EXPECT_DOUBLE_EQ(engine.funding_withdrawal_credit, 0.0);

    // With the credit gone, the 50 is all new money and fills the cycle exactly. The used amount
    // restarts at zero, the completed count goes up and the ten-minute cooldown starts from the
    // wall clock, not from the replay time.
    EXPECT_EQ(engine.add_funds(50, REPLAY), ActionResult::success(text("Nạp 50.00 $ thành công\n"
                                                                       "Vốn mới tính vào chu kỳ: 50.00 $\n"
                                                                       "Đã dùng hết chu kỳ 1/4: khóa nạp 10 phút.")));
    EXPECT_EQ(engine.funding_cycles_completed, 1);
    EXPECT_DOUBLE_EQ(engine.funding_cycle_used, 0.0);
    EXPECT_EQ(engine.deposit_lock_until, at(2024, 5, 1, 9, 10));
    EXPECT_EQ(engine.deposit_lock_reason, QStringLiteral("funding_cycle_1"));
    EXPECT_DOUBLE_EQ(engine.account_balance, 1300.0);
    // The total counts the full deposits, credit part included: 250 + 50 = 300.
    EXPECT_DOUBLE_EQ(engine.total_deposited, 300.0);

    EXPECT_EQ(engine.add_funds(10, REPLAY),
              ActionResult::failure(text("Nạp vốn đang bị khóa. Vui lòng đợi 10.0 phút nữa")));

    // After the cooldown, cycle 2 has the full limit.
    clock.set(at(2024, 5, 1, 9, 10));
    // The clock now stands exactly on deposit_lock_until and the deposit passes, so the end of the
    // lock is exclusive.
    EXPECT_EQ(engine.add_funds(100, REPLAY), ActionResult::success(text("Nạp 100.00 $ thành công\n"
                                                                        "Vốn mới tính vào chu kỳ: 100.00 $\n"
                                                                        "Chu kỳ 2/4 còn: 400.00 $ vốn mới")));
}

TEST(Deposit, ExactCapacityAndFullCredit) {
    PinnedClock clock(NOW);
    {
        Account account;
        // An excess of 0.000000001 is accepted and completes the cycle, while the refusal table
        // rejects an excess of 0.000001. The tolerance lies between these two.
        EXPECT_TRUE(account.engine.add_funds(500.000000001, REPLAY).ok);  // within the tolerance
        EXPECT_EQ(account.engine.funding_cycles_completed, 1);
        EXPECT_DOUBLE_EQ(account.engine.funding_cycle_used, 0.0);
    }
    // The credit of 200 covers the whole 150, so 50 of it remains and the used amount stays at
    // 120. The report then has no line for new money and still shows 500 - 120 = 380 left.
    Account account;
    account.engine.funding_cycle_used = 120;
    account.engine.funding_withdrawal_credit = 200;
    EXPECT_EQ(account.engine.add_funds(150, REPLAY),
              ActionResult::success(text("Nạp 150.00 $ thành công\n"
                                         "Tiền rút được hoàn lại vào hạn mức: 150.00 $\n"
                                         "Chu kỳ 1/4 còn: 380.00 $ vốn mới")));
    EXPECT_DOUBLE_EQ(account.engine.funding_cycle_used, 120.0);
    EXPECT_DOUBLE_EQ(account.engine.funding_withdrawal_credit, 50.0);
}

// A limit with a part of a cent, deposited up to the cent the amount box takes, leaves that part:
// it can never be deposited, so the cycle is used up; a whole cent left is not. In a currency
// whose smallest amount the box takes is more than a cent of USD (0.01 € and 264 ₫, rounded up),
// what is left below that amount, in the currency of the deposit, is used up too.
TEST(Deposit, ACycleWithLessThanTheSmallestDepositLeftIsUsedUp) {
    struct Row {
        const char* name;
        double limit;
        double deposit;  // in `currency`
        long long completed;
        const char* currency = "USD";
    };
    // The limit of 455.408 leaves 0.008 after 455.40, less than a cent, so the cycle completes;
    // after 455.39 it leaves 0.018 and stays open. The foreign rows rest on the rates of the test
    // converter: 92.00 EUR is 100 USD, and 2,635,000 VND is 100 USD as well. The cent left of
    // 100.01 is then 0.0092 EUR or 263.5 VND, below what the box takes.
    const Row rows[] = {
        {"a part of a cent left", 455.408, 455.40, 1},
        {"a residue of binary sums", 100.0, 100.0 - 74.93 + 74.93 - 1e-12, 1},
        {"a whole cent left", 455.408, 455.39, 0},
        {"all of it", 455.408, 455.408, 1},
        {"a cent of USD left, 0.0092 EUR below the smallest 0.01 EUR", 100.01, 92.00, 1, "EUR"},
        {"two cents of USD left, 0.0184 EUR that the box takes as 0.01 EUR", 100.02, 92.00, 0, "EUR"},
        {"a cent of USD left, 263 VND below the smallest 264 VND", 100.01, 2635000.0, 1, "VND"},
        {"two cents of USD left, 527 VND", 100.02, 2635000.0, 0, "VND"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PinnedClock clock(NOW);
        Account account(row.limit);
        const QString currency = QString::fromLatin1(row.currency);
        // The display currency and the currency passed to the deposit are kept the same here, so
        // the smallest amount is judged in one currency throughout.
        account.engine.converter->display_currency = currency;
        // Guards the premise of the table: the reference given to the Account has to arrive
        // unchanged as the capacity, or the leftovers worked out in the rows would not hold.
        ASSERT_DOUBLE_EQ(account.engine.get_funding_cycle_status().gross_capacity, row.limit);
        // The engine takes amounts in USD; the currency argument goes along with the converted
        // amount and does not make the engine convert it again.
        const double deposit_usd = account.engine.converter->from_display(row.deposit, currency);
        ASSERT_TRUE(account.engine.add_funds(deposit_usd, REPLAY, currency).ok);
        EXPECT_EQ(account.engine.funding_cycles_completed, row.completed);
        // Compares two truth values, so it fails both when a completed cycle sets no cooldown and
        // when an open cycle sets one.
        EXPECT_EQ(account.engine.deposit_lock_reason == QStringLiteral("funding_cycle_1"), row.completed == 1);
    }
}

TEST(Deposit, FourthCycleLocksUntilTomorrow) {
    PinnedClock clock(NOW);
    Account account;
    // Three cycles are already done, so a full deposit of 500 completes the last of four. The lock
    // then runs to midnight of the next day with a reason of its own, instead of ten minutes.
    account.engine.funding_cycles_completed = 3;
    EXPECT_EQ(account.engine.add_funds(500, REPLAY),
              ActionResult::success(text("Nạp 500.00 $ thành công\n"
                                         "Vốn mới tính vào chu kỳ: 500.00 $\n"
                                         "Đã hoàn thành chu kỳ 4/4: khóa nạp vốn đến ngày mai.")));
    EXPECT_EQ(account.engine.deposit_lock_until, at(2024, 5, 2));
    EXPECT_EQ(account.engine.deposit_lock_reason, QStringLiteral("funding_day_limit"));
    EXPECT_FALSE(account.engine.add_funds(1, REPLAY).ok);
}

// With control off, 5000 passes although the limit is 500. Used amount, credit and completed count
// all stay as they were, so switching control on again finds the cycle where it stood. The report
// shrinks to its first line.
TEST(Deposit, WithoutDepositControl) {
    PinnedClock clock(NOW);
    Account account;
    TradingSystem& engine = account.engine;
    engine.lock_funding_enabled = false;
    engine.funding_cycle_used = 100;
    engine.funding_withdrawal_credit = 40;
    // A cycle cooldown does not count; the cycle values stay.
    engine.deposit_lock_until = at(2024, 5, 1, 9, 30);
    engine.deposit_lock_reason = QStringLiteral("funding_cycle_2");
    EXPECT_EQ(engine.add_funds(5000, REPLAY), ActionResult::success(text("Nạp 5,000.00 $ thành công")));
    EXPECT_DOUBLE_EQ(engine.funding_cycle_used, 100.0);
    EXPECT_DOUBLE_EQ(engine.funding_withdrawal_credit, 40.0);
    EXPECT_EQ(engine.funding_cycles_completed, 0);
    EXPECT_DOUBLE_EQ(engine.account_balance, 6000.0);
}

TEST(Deposit, TheRecord) {
    PinnedClock clock(NOW);
    Account account;
    // The time is given as text here and has to be parsed to the same moment as REPLAY. The record
    // keeps it apart from real_time, which comes from the pinned clock.
    ASSERT_TRUE(account.engine.add_funds(200, QStringLiteral("2021-03-04T15:30:00")).ok);
    ASSERT_EQ(account.engine.funding_history().size(), 1u);
    const FundingRecord& record = account.engine.funding_history().back();
    EXPECT_EQ(record.type, text("Nạp vốn"));
    EXPECT_EQ(record.amount, 200.0);
    EXPECT_EQ(record.time, REPLAY);
    EXPECT_EQ(record.real_time, NOW);
    EXPECT_EQ(record.balance_after, 1200.0);
    // The new balance of 1200 exceeds the old peak of 1000, so the deposit raises the peak too.
    EXPECT_DOUBLE_EQ(account.engine.peak_balance, 1200.0);
}

TEST(Deposit, BookedDepositIsReportedAsDoneWhenTheReportFails) {
    PinnedClock clock(NOW);
    // The second limit query (the one for the report) fails.
    FailingHost host;
    // The count relies on the deposit asking for the level once before the booking, with nothing
    // having asked while the account was set up. One more lookup ahead of the booking would turn
    // this into the case of the next test.
    host.fail_from_call = 2;
    Account account(500.0, &host);
    const ActionResult result = account.engine.add_funds(100, REPLAY);
    // The money has moved by the time the error comes, so the result must stay a success; a
    // failure would invite a second deposit. Just the cycle lines are dropped from the report, and
    // balance, used amount and history are complete.
    EXPECT_EQ(result, ActionResult::success(text("Nạp 100.00 $ thành công")));
    EXPECT_DOUBLE_EQ(account.engine.account_balance, 1100.0);
    EXPECT_DOUBLE_EQ(account.engine.funding_cycle_used, 100.0);
    EXPECT_EQ(account.engine.funding_history().size(), 1u);
}

TEST(Deposit, FailureBeforeTheBookingChangesNothing) {
    PinnedClock clock(NOW);
    FailingHost host;
    host.fail_from_call = 1;
    Account account(500.0, &host);
    const Snapshot before = snapshot(account.engine);
    // The error is caught and its text follows the same prefix that refused times carry, although
    // the time given here is valid.
    EXPECT_EQ(account.engine.add_funds(100, REPLAY), ActionResult::failure(text("Thời gian không hợp lệ: boom")));
    EXPECT_EQ(snapshot(account.engine), before);
}

// ---- Withdrawals ------------------------------------------------------------------------------

TEST(Withdrawal, ThePrompt) {
    PinnedClock clock(NOW);
    Account account;
    TradingSystem& engine = account.engine;
    // No user interface: nobody confirms.
    EXPECT_EQ(engine.withdraw_funds(), ActionResult::failure(text("Hủy rút vốn.")));

    std::vector<AmountPromptRequest> asked;
    std::optional<double> answer;
    // Captures by reference, so each later assignment to answer changes what the next dialog
    // returns. An empty answer stands for a cancelled dialog.
    engine.amount_prompt = [&](const AmountPromptRequest& request) {
        asked.push_back(request);
        return answer;
    };
    EXPECT_EQ(engine.withdraw_funds(), ActionResult::failure(text("Hủy rút vốn.")));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, text("Rút vốn"));
    EXPECT_EQ(asked[0].label, text("Nhập số tiền rút (USD, tối đa 1,000.00 $):"));
    EXPECT_DOUBLE_EQ(asked[0].value, 0.0);
    EXPECT_DOUBLE_EQ(asked[0].minimum, 0.0);
    EXPECT_DOUBLE_EQ(asked[0].maximum, 1000.0);
    EXPECT_EQ(asked[0].decimals, 2);

    // The dialog's minimum is zero, so zero can come back from it; the refusal has to come from
    // the check after the dialog.
    answer = 0.0;
    EXPECT_EQ(engine.withdraw_funds(), ActionResult::failure(text("Số tiền rút phải > 0")));

    // In another currency, the dialog and the messages use it; the amount is converted back.
    answer = 92.0;
    // The currency code is accepted in lower case. At 0.92 EUR per USD the balance of 1000 is
    // offered as 920.00 €, and the answer of 92 € becomes 100 USD. That leaves 900 USD, reported
    // as 828.00 €.
    EXPECT_EQ(engine.withdraw_funds(std::nullopt, {}, QStringLiteral("eur")),
              ActionResult::success(text("Rút 92.00 € thành công. Số dư còn: 828.00 €")));
    EXPECT_EQ(asked.back().label, text("Nhập số tiền rút (EUR, tối đa 920.00 €):"));
    EXPECT_DOUBLE_EQ(asked.back().maximum, 920.0);
    EXPECT_DOUBLE_EQ(engine.account_balance, 900.0);
    // The two cancelled calls and the refused zero wrote no record.
    EXPECT_EQ(engine.funding_history().size(), 1u);
}

TEST(Withdrawal, BalanceTestAfterTheDialog) {
    PinnedClock clock(NOW);
    Account account;
    TradingSystem& engine = account.engine;
    // The replay closes a losing position while the dialog is open.
    engine.amount_prompt = [&](const AmountPromptRequest&) -> std::optional<double> {
        // The dialog offered up to 1000 and 800 was within that, but the balance dropped to 600
        // meanwhile. A check against the balance read before the dialog would book the 800 and
        // leave the account at -200.
        engine.account_balance = 600.0;
        return 800.0;
    };
    EXPECT_EQ(engine.withdraw_funds(), ActionResult::failure(text("Số dư không đủ: 600.00 $")));
    EXPECT_DOUBLE_EQ(engine.account_balance, 600.0);
    EXPECT_TRUE(engine.funding_history().empty());
}

TEST(Withdrawal, AmountsAgainstTheBalance) {
    PinnedClock clock(NOW);
    {
        Account account;
        // One cent over the balance is refused, whereas the exact balance is paid out below, so
        // the bound is inclusive.
        EXPECT_EQ(account.engine.withdraw_funds(1000.01), ActionResult::failure(text("Số dư không đủ: 1,000.00 $")));
        for (double amount : {0.0, -3.0, std::nan("")})
            EXPECT_EQ(account.engine.withdraw_funds(amount), ActionResult::failure(text("Số tiền rút phải > 0")));
        EXPECT_TRUE(account.engine.funding_history().empty());
    }
    Account account;
    // Open positions, their margin and a deposit lock do not limit a withdrawal.
    account.engine.replace_positions(std::vector<PositionRecord>(2));
    account.engine.deposit_lock_until = at(2024, 5, 1, 12);
    account.engine.deposit_lock_reason = QStringLiteral("margin_call");
    EXPECT_EQ(account.engine.withdraw_funds(1000.0),
              ActionResult::success(text("Rút 1,000.00 $ thành công. Số dư còn: 0.00 $")));
    EXPECT_DOUBLE_EQ(account.engine.account_balance, 0.0);
    EXPECT_DOUBLE_EQ(account.engine.total_withdrawn, 1000.0);
    EXPECT_EQ(account.account_changes, 1);
}

TEST(Withdrawal, CycleUsedAndCredit) {
    PinnedClock clock(NOW);
    struct Row {
        const char* name;
        bool control;
        double amount;
        double used_after;
        double credit_after;
    };
    // A withdrawal first frees used cycle money, and what goes beyond it becomes credit. With 300
    // used and a credit of 10, withdrawing 100 leaves 200 used; withdrawing 500 frees all 300 and
    // adds the other 200 to the credit, giving 210. With control off neither value moves.
    const Row rows[] = {
        {"within_the_used_money", true, 100, 200, 10},
        {"beyond_the_used_money", true, 500, 0, 210},
        {"without_deposit_control", false, 500, 300, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Account account;
        account.engine.lock_funding_enabled = row.control;
        account.engine.funding_cycle_used = 300;
        account.engine.funding_withdrawal_credit = 10;
        ASSERT_TRUE(account.engine.withdraw_funds(row.amount).ok);
        EXPECT_DOUBLE_EQ(account.engine.funding_cycle_used, row.used_after);
        EXPECT_DOUBLE_EQ(account.engine.funding_withdrawal_credit, row.credit_after);
    }
    // Yesterday's used money is rolled away before it is freed.
    Account account;
    // The order shows in the credit: after the roll nothing is used, so the whole 100 becomes
    // credit. Freeing first would have spent the 100 on yesterday's 300 and left no credit.
    account.engine.funding_cycle_date = QStringLiteral("2024-04-30");
    account.engine.funding_cycle_used = 300;
    ASSERT_TRUE(account.engine.withdraw_funds(100).ok);
    EXPECT_DOUBLE_EQ(account.engine.funding_cycle_used, 0.0);
    EXPECT_DOUBLE_EQ(account.engine.funding_withdrawal_credit, 100.0);
}

TEST(Withdrawal, WithdrawnProfitCountsThePartBeyondTheProfit) {
    PinnedClock clock(NOW);
    // With a total profit of 30, withdrawing 50 adds 50 - 30 = 20 to the running total of 5, and
    // withdrawing 20 adds nothing, since the part is not allowed below zero.
    const std::pair<double, double> rows[] = {{50, 20}, {20, 0}};
    for (const auto& [amount, added] : rows) {
        SCOPED_TRACE(amount);
        Account account;
        account.engine.total_profit = 30;
        account.engine.total_withdrawn_profit = 5;
        ASSERT_TRUE(account.engine.withdraw_funds(amount).ok);
        EXPECT_DOUBLE_EQ(account.engine.total_withdrawn_profit, 5 + added);
    }
}

TEST(Withdrawal, TheRecordAndItsTime) {
    PinnedClock clock(NOW);
    struct Row {
        const char* name;
        TimeValue timestamp;
        bool charts;
        std::optional<DateTime> chart_time;
        std::optional<DateTime> expected;
    };
    // A given time wins over the chart's. Without one, or with an empty string, the master chart's
    // time is taken; if charts exist but have no time yet, the record stays without a time rather
    // than falling back to the wall clock. The wall clock is used when there are no charts.
    const Row rows[] = {
        {"given", QStringLiteral("2021-03-04T15:30:00"), true, at(2022, 1, 1), REPLAY},
        {"master_chart", {}, true, at(2022, 1, 1), at(2022, 1, 1)},
        {"master_chart_before_its_first_step", QString(), true, std::nullopt, std::nullopt},
        {"no_chart_wall_clock", {}, false, std::nullopt, NOW},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Account account;
        account.host->charts = row.charts;
        account.host->chart_time = row.chart_time;
        ASSERT_TRUE(account.engine.withdraw_funds(50.0, row.timestamp).ok);
        ASSERT_EQ(account.engine.funding_history().size(), 1u);
        const FundingRecord& record = account.engine.funding_history().back();
        EXPECT_EQ(record.type, text("Rút vốn"));
        // Withdrawals are stored with a negative amount in the same history as deposits.
        EXPECT_EQ(record.amount, -50.0);
        EXPECT_EQ(record.time, row.expected);
        EXPECT_EQ(record.real_time, NOW);
        EXPECT_EQ(record.balance_after, 950.0);
    }
}

TEST(Withdrawal, FailingAccountBarRefreshLeavesTheWithdrawalDone) {
    PinnedClock clock(NOW);
    Account account(500.0);
    // The throw comes from the slot that hears account_changed. The withdrawal must be booked by
    // then, and the error must not reach the caller or turn the result into a failure.
    account.account_bar_fails = true;
    EXPECT_EQ(account.engine.withdraw_funds(100.0),
              ActionResult::success(text("Rút 100.00 $ thành công. Số dư còn: 900.00 $")));
    EXPECT_EQ(account.engine.funding_history().size(), 1u);
}

// An account that came back incomplete holds its stop-out until the trader moves money on it: a
// booked deposit or withdrawal, a reset or a wipe ends the hold, announced once; a refused one
// leaves it. While it lasts, a close that leaves the balance below zero books no protection (the
// balance it would make up is one the account lacks a part of); once it ended, the next does.
TEST(StopOutHold, EndsWithTheTradersMoneyAndHoldsTheBalanceProtection) {
    PinnedClock clock(NOW);
    const std::vector<QString> lacks = {QStringLiteral("funding_history[1]")};
    struct Row {
        const char* name;
        std::function<bool(TradingDesk&)> act;  // whether the act went through
        bool ends;
    };
    const Row rows[] = {
        {"a deposit", [](TradingDesk& d) { return d.add_funds(100.0, REPLAY).ok; }, true},
        {"a deposit over the cycle", [](TradingDesk& d) { return d.add_funds(600.0, REPLAY).ok; }, false},
        {"a withdrawal", [](TradingDesk& d) { return d.withdraw_funds(100.0, REPLAY).ok; }, true},
        {"a withdrawal beyond the balance", [](TradingDesk& d) { return d.withdraw_funds(5000.0, REPLAY).ok; }, false},
        {"a reset", [](TradingDesk& d) { return d.reset(true, false).ok; }, true},
        {"a wipe of the account", [](TradingDesk& d) { return d.wipe_account().ok; }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Account account;
        // The hold is set before the spy is attached, so the spy counts just the changes caused by
        // the act.
        account.desk.hold_stop_out_for(lacks);
        QSignalSpy changed(&account.desk, &TradingDesk::stop_out_hold_changed);
        // The column ends serves twice: an act that goes through is expected to end the hold, and
        // a refused one to keep it with its list intact.
        EXPECT_EQ(row.act(account.desk), row.ends);
        EXPECT_EQ(account.desk.stop_out_held(), !row.ends);
        EXPECT_EQ(account.desk.stop_out_held_for(), row.ends ? std::vector<QString>{} : lacks);
        EXPECT_EQ(changed.count(), row.ends ? 1 : 0);
    }

    // A buy of 1 lot at 2000 closed at 1990 loses 1 000 $ on a balance of 5 $.
    test::NoSlippage no_slippage;
    // Fixes the random source so that the close happens at exactly the price given; otherwise the
    // exact balances below could not be compared. The source is declared first because it has to
    // outlive the scope that uses it.
    ScopedRandom pin_random{no_slippage};
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "not held");
        Account account;
        account.engine.account_balance = 5.0;
        // An empty list means no hold, which gives the second pass its ordinary account.
        account.desk.hold_stop_out_for(held ? lacks : std::vector<QString>{});
        PositionRecord pos;
        pos.trade_id = QStringLiteral("t1");
        pos.status = QStringLiteral("open");
        pos.type = QStringLiteral("buy");
        pos.lot_size = 1.0;
        pos.open_price = 2000.0;
        pos.open_time = at(2021, 3, 4, 15);
        pos.asset = QStringLiteral("XAUUSD");
        account.engine.restore_position(pos);
        // A buy closes at the first of the two prices: a fall of 10 on 1 lot costs 1000, where
        // 1990.2 would cost 980.
        ASSERT_TRUE(account.desk.close_position(0, 1990.0, 1990.2, REPLAY).ok);
        // While held, the loss stays visible as 5 - 1000 = -995 and the history stays empty.
        // Without the hold, the protection lifts the balance to zero and leaves one record of it.
        EXPECT_EQ(account.engine.account_balance, held ? -995.0 : 0.0);
        EXPECT_EQ(account.engine.funding_history().size(), held ? 0u : 1u);
    }
}

TEST(RemainingLimit, LocksAndControl) {
    PinnedClock clock(NOW);
    Account account;
    TradingSystem& engine = account.engine;
    engine.funding_cycle_used = 200;
    engine.funding_withdrawal_credit = 50;
    // What is left of the limit plus the credit: 500 - 200 + 50 = 350.
    EXPECT_DOUBLE_EQ(engine.get_remaining_limit(), 350.0);

    engine.deposit_lock_until = at(2024, 5, 1, 9, 5);
    engine.deposit_lock_reason = QStringLiteral("funding_cycle_1");
    EXPECT_DOUBLE_EQ(engine.get_remaining_limit(), 0.0);
    // Without deposit control the lock is not asked, not even a margin call's.
    engine.lock_funding_enabled = false;
    // This differs from add_funds, which still refuses a deposit under a margin call's lock when
    // control is off. A remaining limit above zero therefore does not promise that a deposit will
    // go through.
    engine.deposit_lock_reason = QStringLiteral("margin_call");
    EXPECT_DOUBLE_EQ(engine.get_remaining_limit(), 350.0);

    engine.lock_funding_enabled = true;
    // The lock is cleared so that the zero below comes from the amounts alone. Summed up they give
    // 500 - 900 - 20 = -420, and the result must not drop below zero.
    engine.deposit_lock_until.reset();
    engine.funding_cycle_used = 900;
    engine.funding_withdrawal_credit = -20;
    EXPECT_DOUBLE_EQ(engine.get_remaining_limit(), 0.0);
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// The messages reach the user through ui_text; in English each has its catalogue wording.
TEST(FundingTexts, MessagesHaveTheirEnglish) {
    PinnedClock clock(NOW);
    Account account;
    TradingSystem& engine = account.engine;
    engine.funding_withdrawal_credit = 100;
    // The calls build on each other. The 600 is 100 of credit and 500 of new money, so it
    // completes the cycle and the next deposit meets the cooldown. The withdrawal then leaves 1000
    // + 600 - 100 = 1500. The count of 4 makes the following margin call the fifth.
    const QString report = engine.add_funds(600, REPLAY).message;
    const QString locked = engine.add_funds(10, REPLAY).message;
    const QString withdrawn = engine.withdraw_funds(100.0).message;
    engine.margin_call_daily_count = 4;
    const QString margin_call = engine.adjust_limits_after_call();

    // The messages above were built before the switch to English, so the check covers translating
    // a finished text with its numbers already filled in.
    set_ui_language(QStringLiteral("en"));
    const std::pair<QString, const char*> rows[] = {
        {report,
         "Deposited 600.00 $ successfully\nWithdrawal credit returned to the limit: 100.00 $\n"
         "New capital counted in the cycle: 500.00 $\nCycle 1/4 used up: deposits locked for 10 minutes."},
        {locked, "Deposits are locked. Please wait 10.0 more minutes"},
        {withdrawn, "Withdrew 100.00 $ successfully. Remaining balance: 1,500.00 $"},
        {margin_call, "Margin Call #5 today: deposits and new trades are locked until tomorrow."},
        {engine.toggle_lock_funding(true), "Deposit control enabled successfully"},
        {_funding_level_adjustment_text(QStringLiteral("FOUNDATION"), 1LL), "down 20%"},
        {QStringLiteral("Thời gian không hợp lệ: Kiểu dữ liệu thời gian không hợp lệ"),
         "Invalid time: Invalid time data type"},
    };
    // EXPECT rather than ASSERT keeps the test running after a mismatch, so the language is still
    // set back below. It is shared by the whole process, and tests that follow would otherwise run
    // in English.
    for (const auto& [vietnamese, english] : rows) EXPECT_EQ(ui_text(vietnamese), QString::fromUtf8(english));
    set_ui_language(QStringLiteral("vi"));
}

}  // namespace
}  // namespace tessaro
