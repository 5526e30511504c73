// Negative balance protection: rounding of a balance at or above zero, the protection entry and
// its link to the last booked trade, and the recognition of protection entries.

#include "exit_fixtures.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::EXIT_NOW;
using test::EXIT_TIME;
using test::ExitDesk;

// Builds a closed trade whose balance_after is 55.0, a value the protection would not produce. A
// record that later shows 0.0 was therefore rewritten, and one that still shows 55.0 was left
// alone.
ClosedTradeRecord trade(const char* id, const char* open_note, const char* close_note = "") {
    ClosedTradeRecord t;
    t.trade_id = QString::fromUtf8(id);
    t.open_note = QString::fromUtf8(open_note);
    t.close_note = QString::fromUtf8(close_note);
    t.balance_after = 55.0;
    return t;
}

// A balance that rounds to zero or more gets no credit and no funding entry, so -0.004 counts as
// zero, not as a loss. The row 2.675 gives 2.67 because the nearest double lies just below 2.675.
TEST(BalanceProtection, BalanceAtOrAboveZeroIsOnlyRounded) {
    struct Row {
        double balance;
        double after;
    } rows[] = {{12.3456, 12.35}, {0.0, 0.0}, {-0.004, 0.0}, {-0.0049, 0.0}, {2.675, 2.67}, {1e9, 1e9}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.balance);
        ExitDesk desk;
        desk.engine->account_balance = row.balance;
        EXPECT_EQ(desk.engine->_apply_negative_balance_protection(EXIT_TIME), 0.0);
        EXPECT_DOUBLE_EQ(desk.engine->account_balance, row.after);
        // Rounding -0.004 to two places can leave a negative zero. EXPECT_DOUBLE_EQ takes -0.0 and
        // 0.0 as equal, so the sign needs its own check.
        EXPECT_FALSE(std::signbit(desk.engine->account_balance));
        EXPECT_TRUE(desk.engine->funding_history().empty());
    }
}

TEST(BalanceProtection, NegativeBalanceIsLiftedAndLinked) {
    ExitDesk desk;
    // Two ordinary trades show which one is linked: t1, the last in the history, gets the entry
    // and the zero balance, while t0 keeps its 55.0.
    desk.engine->replace_trade_history({trade("t0", "plan"), trade("t1", "plan")});
    desk.engine->account_balance = -125.5;
    EXPECT_DOUBLE_EQ(desk.engine->_apply_negative_balance_protection(EXIT_TIME), 125.5);
    EXPECT_DOUBLE_EQ(desk.engine->account_balance, 0.0);
    ASSERT_EQ(desk.engine->funding_history().size(), 1u);
    const FundingRecord& entry = desk.engine->funding_history()[0];
    EXPECT_EQ(entry.type, QStringLiteral("BALANCE_PROTECTION"));
    EXPECT_DOUBLE_EQ(*entry.amount, 125.5);
    EXPECT_EQ(entry.time, EXIT_TIME);
    EXPECT_EQ(entry.real_time, EXIT_NOW);
    EXPECT_DOUBLE_EQ(*entry.balance_after, 0.0);
    EXPECT_EQ(entry.trade_id.value(), QStringLiteral("t1"));
    EXPECT_EQ(entry.reason.value(), QStringLiteral("Negative Balance Protection"));
    EXPECT_EQ(desk.engine->trade_history()[1].balance_after, 0.0);
    EXPECT_EQ(desk.engine->trade_history()[0].balance_after, 55.0);

    // Without a close time the entry's time is the wall clock.
    desk.engine->account_balance = -1.004;
    // The credit is rounded to cents as well: -1.004 becomes -1.00, so 1.0 is returned and not
    // 1.004.
    EXPECT_DOUBLE_EQ(desk.engine->_apply_negative_balance_protection(), 1.0);
    EXPECT_EQ(desk.engine->funding_history()[1].time, EXIT_NOW);
}

// The link goes to the latest trade without the "[Fund]" tag, whether the tag sits in the opening
// or the closing note. With t1 tagged, the entry names t0.
TEST(BalanceProtection, LinkSkipsTradesThatWereNotBooked) {
    struct Row {
        const char* name;
        std::vector<ClosedTradeRecord> history;
        const char* linked;  // "" for none
    } rows[] = {
        {"fund_trade_last", {trade("t0", "plan"), trade("t1", "([Fund]) scalp")}, "t0"},
        {"fund_tag_in_close_note", {trade("t0", "plan"), trade("t1", "plan", "([Fund])")}, "t0"},
        // "([Quỹ])" alone is booked like any trade, so it is the one that caused the loss.
        {"alternative_tag_is_booked", {trade("t0", "plan"), trade("t1", "([Quỹ]) scalp")}, "t1"},
        {"only_fund_trades", {trade("t0", "([Fund])")}, ""},
        {"empty_history", {}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        desk.engine->replace_trade_history(row.history);
        desk.engine->account_balance = -10;
        desk.engine->_apply_negative_balance_protection(EXIT_TIME);
        // The entry is written even when no trade qualifies for the link, so the empty history
        // also yields one record.
        ASSERT_EQ(desk.engine->funding_history().size(), 1u);
        EXPECT_EQ(desk.engine->funding_history()[0].trade_id.value(), QString::fromUtf8(row.linked));
        // The linked trade must show 0.0 and the others their 55.0. In the rows without a link no
        // id matches the empty text, so the whole history stays untouched.
        for (const auto& t : desk.engine->trade_history())
            EXPECT_EQ(t.balance_after, *t.trade_id == QString::fromUtf8(row.linked) ? 0.0 : 55.0) << t.trade_id->toStdString();
    }
}

// Letter case is ignored but the underscore is required, and an entry without a type is simply not
// recognised.
TEST(BalanceProtection, RecognisedByTypeInAnyLetterCase) {
    struct Row {
        std::optional<QString> type;
        bool recognised;
    } rows[] = {{QStringLiteral("BALANCE_PROTECTION"), true},
                {QStringLiteral("balance_protection"), true},
                {QStringLiteral("Balance_Protection"), true},
                {QStringLiteral("BALANCE PROTECTION"), false},
                {QStringLiteral("Nạp vốn"), false},
                {std::nullopt, false}};
    for (const auto& row : rows) {
        FundingRecord entry;
        entry.type = row.type;
        EXPECT_EQ(TradingSystem::_is_balance_protection_record(entry), row.recognised) << row.type.value_or("-").toStdString();
    }
}

}  // namespace
}  // namespace tessaro
