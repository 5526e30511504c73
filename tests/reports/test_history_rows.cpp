// The history tables' rows: split, order, balances and cell texts.

#include "common/qt_printers.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_text.h"
#include "reports/history_rows.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"
#include "trading/metrics_fixtures.h"

#include <gtest/gtest.h>

namespace tessaro::test {
namespace {

// Checks how build_history_rows turns trades and funding entries into a normal and a fund table:
// which table an event goes to, the order of rows, the running balance and the text and colour of
// cells. The small builders give events a real time apart from their ordinary one, since the rows
// are ordered by real time while the close time cell shows the ordinary one. Balances add up from
// the oldest event, but rows are returned newest first, so row 0 carries the latest balance. Cells
// are mostly read by column number, so a moved column breaks many checks.
ClosedTradeRecord timed_trade(double profit, DateTime real_close, const QString& open_note = {}) {
    ClosedTradeRecord record = trade(profit, day(1), open_note);
    record.real_close_time = real_close;
    record.open_time = day(0, 9, 30);
    return record;
}

// The entry's ordinary time stays at day 0 whatever is passed in, so the row order in these tests
// comes from real_time alone.
FundingRecord timed_funding(double amount, DateTime real_time) {
    FundingRecord record = funding(amount, day(0));
    record.real_time = real_time;
    return record;
}

// Passes XAUUSD as the symbol for trades that name no asset. Without a capital the fund balances
// would start from zero, and without a lot formatter the rows use two decimals.
HistoryTables build(const std::vector<ClosedTradeRecord>& trades, const std::vector<FundingRecord>& entries,
                    const CurrencyConverter& converter, double capital = 0.0,
                    std::function<QString(double)> lot = nullptr) {
    return build_history_rows({trades, entries, QStringLiteral("XAUUSD"), converter, capital, std::move(lot)});
}

TEST(HistoryRows, DepositThenLossShowsNewestFirstWithRunningBalance) {
    const CurrencyConverter usd;
    // The deposit comes first in time: 0 + 100 = 100, then the loss leaves 70. Both balances are
    // checked below, in reverse order.
    const auto tables = build({timed_trade(-30.0, day(2))}, {timed_funding(100.0, day(1))}, usd);
    ASSERT_EQ(tables.normal.size(), 2u);
    EXPECT_TRUE(tables.fund.empty());
    const HistoryRow& top = tables.normal[0];
    // Numbers count from the oldest event, so the top row has the highest one.
    EXPECT_EQ(top[0].text, "2");
    EXPECT_EQ(top[2].text, "Buy");
    EXPECT_EQ(top[12].text, "-30.00 $");
    // A loss is coloured, while the deposit further down has no colour at all, so an amount's
    // colour belongs to trade results.
    EXPECT_EQ(top[12].color, QString("#FF4444"));
    EXPECT_EQ(top[13].text, "70.00 $");
    const HistoryRow& deposit = tables.normal[1];
    EXPECT_EQ(deposit[0].text, "1");
    EXPECT_EQ(deposit[2].text, QString::fromUtf8("Nạp vốn"));
    EXPECT_EQ(deposit[12].text, "100.00 $");
    EXPECT_FALSE(deposit[12].color.has_value());
    EXPECT_EQ(deposit[13].text, "100.00 $");
    EXPECT_EQ(deposit[3].text, "");
}

TEST(HistoryRows, EqualTimesKeepTradesBeforeFundingAndMissingTimesSinkToTheBottom) {
    const CurrencyConverter usd;
    // This trade has no real close time, which empties its time cell and places it before the
    // dated events. Its ordinary close time is not used instead.
    ClosedTradeRecord undated = trade(5.0, day(1));
    const auto tables = build({timed_trade(10.0, day(3)), undated}, {timed_funding(50.0, day(3))}, usd);
    ASSERT_EQ(tables.normal.size(), 3u);
    // Oldest first: the undated trade (5), the trade (15), the deposit (65); shown reversed.
    EXPECT_EQ(tables.normal[0][12].text, "50.00 $");
    EXPECT_EQ(tables.normal[0][13].text, "65.00 $");
    EXPECT_EQ(tables.normal[1][13].text, "15.00 $");
    EXPECT_EQ(tables.normal[2][1].text, "");
    EXPECT_EQ(tables.normal[2][13].text, "5.00 $");
}

TEST(HistoryRows, FundMarkerSendsEventsToTheChallengeTableOnItsCapital) {
    const CurrencyConverter usd;
    ClosedTradeRecord fund_trade = timed_trade(-200.0, day(2));
    // The marker is found inside a longer text, and the close note alone is enough to move the
    // trade to the fund table.
    fund_trade.close_note = QStringLiteral("Đóng ([Fund])");
    const auto tables = build({timed_trade(1.0, day(1)), fund_trade}, {}, usd, 5000.0);
    ASSERT_EQ(tables.fund.size(), 1u);
    ASSERT_EQ(tables.normal.size(), 1u);
    // Row numbers start again at 1 in each table.
    EXPECT_EQ(tables.fund[0][0].text, "1");
    // 5000 - 200 = 4,800. The normal trade's profit of 1 plays no part in it.
    EXPECT_EQ(tables.fund[0][13].text, "4,800.00 $");
}

// Each challenge's rows count from the capital: a trade belongs to the challenge it was opened
// in, even when it closes after the next one began; trades that name none are one challenge of
// their own; a funding entry counts in the challenge of the event before it. The trade table
// keeps one balance whatever challenge its trades name.
TEST(HistoryRows, EachChallengesBalanceStartsAtTheCapital) {
    const CurrencyConverter usd;
    // Builds a trade for a given challenge. The fund flag adds the marker that selects the table;
    // the challenge id by itself does not, as the last two trades show.
    const auto trade_in = [](double profit, DateTime close, const std::optional<QString>& run, bool fund) {
        ClosedTradeRecord t = timed_trade(profit, close, fund ? QStringLiteral("([Fund])") : QString());
        t.challenge_id = run;
        return t;
    };
    const QString a = QStringLiteral("2024-03-01T09:00:00");
    const QString b = QStringLiteral("2024-03-02T09:00:00");
    // Falls after b's trade on day 2 and before a's second trade on day 3, so its 20 goes to b.
    FundingRecord fund_entry = timed_funding(20.0, day(2, 12));
    // Extra values are raw JSON text, hence the inner quotes. The marker in this note sends the
    // entry to the fund table.
    fund_entry.extra.insert_or_assign("note", "\"([Fund])\"");
    const auto tables = build({trade_in(10.0, day(0), std::nullopt, true), trade_in(-100.0, day(1), a, true),
                               trade_in(50.0, day(2), b, true), trade_in(30.0, day(3), a, true),
                               trade_in(1.0, day(1, 6), a, false), trade_in(2.0, day(2, 6), b, false)},
                              {fund_entry}, usd, 5000.0);
    QStringList fund, normal;
    for (const HistoryRow& row : tables.fund) fund.push_back(row[HISTORY_COL_BALANCE].text);
    for (const HistoryRow& row : tables.normal) normal.push_back(row[HISTORY_COL_BALANCE].text);
    // Read from the end: the trade without a challenge gives 5010, a falls to 4900, b rises to
    // 5050 and the entry makes it 5070. Then a goes on from its own 4900, not from b's balance, to
    // 4930.
    EXPECT_EQ(fund, (QStringList{"4,930.00 $", "5,070.00 $", "5,050.00 $", "4,900.00 $", "5,010.00 $"}));
    // Both trades add to one balance, 1 and then 3, though they name different challenges.
    EXPECT_EQ(normal, (QStringList{"3.00 $", "1.00 $"}));
}

TEST(HistoryRows, FundCapitalReadsThePackageText) {
    // The group comma is dropped and a currency word after the number is optional. A missing
    // section, key or value and text that is no number all give 0.
    const struct {
        const char* ini;
        double capital;
    } cases[] = {{"[FundChallenge]\npackage = 5,000 USD\n", 5000.0},
                 {"[FundChallenge]\npackage = 25,000\n", 25000.0},
                 {"[FundChallenge]\n", 0.0},
                 {"[FundChallenge]\npackage = abc USD\n", 0.0},
                 {"[FundChallenge]\npackage =\n", 0.0},
                 {"[Other]\npackage = 5,000 USD\n", 0.0}};
    for (const auto& c : cases) {
        ini::IniFile file = ini::parse_ini(QByteArray(c.ini), ini::Dialect::settings_ini()).document;
        EXPECT_DOUBLE_EQ(fund_challenge_capital(&file), c.capital) << c.ini;
    }
    // A null file is allowed and means no capital.
    EXPECT_DOUBLE_EQ(fund_challenge_capital(nullptr), 0.0);
}

TEST(HistoryRows, ProtectionEntriesAreShownButNotCounted) {
    const CurrencyConverter usd;
    FundingRecord guard = protection(12.0, QStringLiteral("t1"));
    // The latest time of all, so the entry is row 0 in each build below.
    guard.real_time = day(4);
    const std::vector<FundingRecord> entries{timed_funding(100.0, day(1)), guard};
    // One trade, one deposit and one protection entry go in, and the count leaves the last one
    // out.
    EXPECT_EQ(history_record_count({timed_trade(1.0, day(2))}, entries), 2);
    set_ui_language(QStringLiteral("vi"));
    EXPECT_EQ(build({}, entries, usd).normal[0][2].text, QString::fromUtf8("Bảo vệ số dư âm"));
    // The label is chosen when the rows are built, so each language needs a build of its own.
    set_ui_language(QStringLiteral("en"));
    EXPECT_EQ(build({}, entries, usd).normal[0][2].text, "Negative Balance Protection");
    set_ui_language(QStringLiteral("vi"));
}

TEST(HistoryRows, TradeCellsFollowTheColumnTable) {
    CurrencyConverter usd;
    ClosedTradeRecord full = timed_trade(12.5, day(2), QStringLiteral("  setup A  "));
    full.type = QStringLiteral("SELL");
    full.asset = QStringLiteral("EURUSD");
    full.open_price = 1.1;
    full.close_price = 1.23456789;
    full.close_time = day(1, 14, 5);
    full.lot_size = 0.005;
    // A cost is stored as a positive amount but shown as a deduction, -1.50; the slippage value
    // below keeps the sign it was stored with.
    full.spread_cost = 1.5;
    full.open_slippage_value = -0.25;
    full.stop_loss = 1.05;
    full.close_note = QStringLiteral("tp");
    ClosedTradeRecord bare = timed_trade(0.0, day(3));
    bare.asset.reset();
    bare.lot_size.reset();
    // The bare trade closes a day later in real time, so it is row 0 and the full one is row 1.
    const auto rows = build({full, bare}, {}, usd, 0.0, [](double lot) { return QString::number(lot, 'g', 6); }).normal;
    const HistoryRow& r = rows[1];
    EXPECT_EQ(r[2].text, "Sell");
    EXPECT_EQ(r[3].text, "EURUSD");
    EXPECT_EQ(r[4].text, "1.10000");
    // Prices are rounded to five decimals: 1.23456789 gives 1.23457.
    EXPECT_EQ(r[5].text, "1.23457");
    EXPECT_EQ(r[6].text, "2024-01-01 09:30:00");
    // Shows close_time, day 1 at 14:05, and not the real close time of day 2 that orders the row.
    EXPECT_EQ(r[7].text, "2024-01-02 14:05:00");
    EXPECT_EQ(r[8].text, "0.005");
    EXPECT_EQ(r[9].text, "-1.50 $");
    EXPECT_EQ(r[10].text, "-0.25 $");
    EXPECT_EQ(r[11].text, "0.00 $");
    EXPECT_EQ(r[12].color, QString("#44AA44"));
    EXPECT_EQ(r[14].text, "1.05000");
    EXPECT_EQ(r[15].text, "");
    // The note is trimmed for both the cell and its tooltip.
    EXPECT_EQ(r[16].text, "setup A");
    EXPECT_EQ(r[16].tooltip, "setup A");
    EXPECT_EQ(r[17].text, "tp");
    // The defaults of the bare trade: the symbol passed to build stands in for its asset, the
    // formatter receives 0 for the missing lot, a spread cost it never sets stays blank, and a
    // result of zero has no colour.
    const HistoryRow& b = rows[0];
    EXPECT_EQ(b[3].text, "XAUUSD");
    EXPECT_EQ(b[8].text, "0");
    EXPECT_EQ(b[9].text, "");
    EXPECT_FALSE(b[12].color.has_value());
    EXPECT_EQ(b[16].tooltip, "");

    // Without a lot formatter two decimals; VND without decimals and with "." groups.
    usd.display_currency = QStringLiteral("VND");
    // Built again with the same converter after its currency changed. A lot of 0.005 rounds to
    // 0.01, and 12.5 at 26,350 gives 329,375.
    const auto vnd = build({full}, {}, usd).normal;
    EXPECT_EQ(vnd[0][8].text, "0.01");
    EXPECT_EQ(vnd[0][12].text, QString::fromUtf8("329.375 ₫"));
}

TEST(HistoryRows, OlderTradesTakeTheirFreeNoteWhenTheyHaveNoOpenNote) {
    const CurrencyConverter usd;
    ClosedTradeRecord old = timed_trade(1.0, day(1));
    // The free note stands in when the open note is absent. It serves both as the text of the note
    // cell and as a place to look for the fund marker.
    old.open_note.reset();
    old.extra.insert_or_assign("note", "\"ghi chú cũ ([Fund])\"");
    const auto tables = build({old}, {}, usd);
    ASSERT_EQ(tables.fund.size(), 1u);
    EXPECT_EQ(tables.fund[0][16].text, QString::fromUtf8("ghi chú cũ ([Fund])"));
}

}  // namespace
}  // namespace tessaro::test
