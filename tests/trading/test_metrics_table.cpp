// The trade table: note filters, emotion tags, the stop and risk columns and bad values.
#include "metrics_fixtures.h"
#include "platform/base/error.h"
#include "trading/performance_metrics_p.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::day;
using test::funding;
using test::History;
using test::trade;

// A null pointer becomes an absent note, so the case tables can tell it from an empty one.
std::optional<QString> note(const char* text) {
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

TEST(MetricsTable, NoteFilterMatches) {
    struct Case {
        std::vector<QString> filter;
        const char* note;  // null: a null note
        bool kept;
    };
    const QString e = QStringLiteral("Breakout");
    const Case cases[] = {
        {{e}, "Breakout", true},
        {{e}, "  Breakout \n", true},  // notes are trimmed
        {{e}, "breakout", false},      // letter case counts
        {{e}, "Breakout retest", false},
        {{e}, nullptr, false},
        {{e}, "", false},
        {{QString()}, nullptr, true},  // the empty text stands for a blank note
        {{QString()}, "", true},
        {{QString()}, "   ", true},
        {{QString()}, "Breakout", false},
        {{QString(), e}, "Breakout", true},
        {{QString(), e}, nullptr, true},
        {{QString(), e}, "other", false},
        {{QStringLiteral(" Breakout")}, "Breakout", false},  // entries are not trimmed
        {{QStringLiteral(" Breakout")}, " Breakout", false},
        {{}, "Breakout", false},  // an empty list keeps nothing
        {{}, nullptr, false},
    };
    // The note is trimmed and the filter entries are not, so an entry with a leading space can
    // never match, not even a note spelled the same way. A null note compares as the empty text,
    // which is why only a list holding an empty entry keeps it.
    for (const Case& c : cases)
        EXPECT_EQ(detail::note_matches(note(c.note), c.filter), c.kept)
            << (c.note ? c.note : "<null>") << " / " << c.filter.size();
}

TEST(MetricsTable, BothFiltersMustPass) {
    History h = test::funded();
    h.trades = {trade(1.0, day(1), QStringLiteral("a")), trade(2.0, day(2), QStringLiteral("a")),
                trade(3.0, day(3), QStringLiteral("b")), trade(4.0, day(4), QStringLiteral("a"))};
    h.trades[0].close_note = QStringLiteral("TP");
    h.trades[1].close_note = QStringLiteral("SL");
    h.trades[2].close_note = QStringLiteral("TP");
    h.trades[3].close_note.reset();
    NoteFilters filters;
    filters.open_note_filter = std::vector<QString>{QStringLiteral("a")};
    filters.close_note_filter = std::vector<QString>{QStringLiteral("TP"), QString()};
    // Only the first and last trades pass both lists: the second fails on its close note, the
    // third on its open note, and the last has no close note, which the empty entry admits. Their
    // profits give 1 + 4 = 5, so the record is computed from the filtered rows.
    const detail::TradeStatsFrame table = detail::build_trade_table(h.trades, filters);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].profit, 1.0);
    EXPECT_EQ(table.rows[1].profit, 4.0);
    EXPECT_EQ(h.metrics(filters).total_profit, 5.0);
}

TEST(MetricsTable, EmotionIsTheFirstTag) {
    struct Case {
        const char* note;
        const char* emotion;
    };
    // The tag runs from an opening bracket to the first closing one after it on the same line, so
    // a nested opening bracket stays in the text. Its inside is trimmed, and a blank tag yields an
    // empty emotion, not the default one used when no tag is found.
    const Case cases[] = {
        {"", "Không có"},
        {"[😇 Tự tin] vào lệnh theo kế hoạch", "😇 Tự tin"},
        {"không có thẻ", "Không có"},
        {"[FOMO] rồi [Tự tin]", "FOMO"},
        {"[   ]", ""},
        {"[Tự\ntin]", "Không có"},   // a tag never spans a line feed
        {"[a\nb] [c]", "c"},
        {"[[lồng]", "[lồng"},
        {"a] [b", "Không có"},
        {"([Fund]) [😡 Cay cú]", "Fund"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::extract_emotion(QString::fromUtf8(c.note)), QString::fromUtf8(c.emotion)) << c.note;
}

TEST(MetricsTable, EmotionFallsBackToTheCloseNoteOnlyWhenTheOpenNoteIsBlank) {
    struct Case {
        const char* open_note;
        const char* close_note;
        const char* emotion;
    };
    // An open note with text but no tag settles the matter: the close note's tag is ignored and
    // the default emotion is used. Spaces alone count as blank.
    const Case cases[] = {
        {"  ", "[😡 Cay cú] | Đóng do SL", "😡 Cay cú"},
        {nullptr, "[Bình tĩnh]", "Bình tĩnh"},
        {"ghi chú", "[Bình tĩnh]", "Không có"},
        {nullptr, nullptr, "Không có"},
    };
    for (const Case& c : cases) {
        ClosedTradeRecord t = trade(1.0, day(1));
        t.open_note = note(c.open_note);
        t.close_note = note(c.close_note);
        const detail::TradeStatsFrame table = detail::build_trade_table({t}, {});
        ASSERT_EQ(table.rows.size(), 1u);
        EXPECT_EQ(table.rows[0].emotion, QString::fromUtf8(c.emotion));
    }
}

TEST(MetricsTable, RowDefaults) {
    ClosedTradeRecord bare;
    bare.close_time = day(1);
    ClosedTradeRecord sell = bare;
    sell.type = QStringLiteral("sell");
    const detail::TradeStatsFrame table = detail::build_trade_table({bare, sell}, {});
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].type, QStringLiteral("BUY"));
    EXPECT_EQ(table.rows[0].lot_size, 1.0);
    EXPECT_EQ(table.rows[0].profit, 0.0);
    EXPECT_EQ(table.rows[0].commission, 0.0);
    EXPECT_FALSE(table.rows[0].stop_loss.has_value());
    EXPECT_EQ(table.rows[1].type, QStringLiteral("SELL"));
    EXPECT_TRUE(detail::build_trade_table({}, {}).rows.empty());
    // has_columns separates a table built from no trades from one whose filter dropped them all;
    // both have zero rows.
    EXPECT_FALSE(detail::build_trade_table({}, {}).has_columns);
    EXPECT_TRUE(detail::build_trade_table({bare}, test::open_filter({})).has_columns);
}

// The order dialog's example: a deposit of 10,000 and one BUY that closes 10 above its entry.
TEST(MetricsTable, StopAndRiskColumnsOfTheWorkedExample) {
    History h;
    h.contract_size = 100;
    h.funding = {funding(10000.0, day(0))};
    ClosedTradeRecord t = trade(100.0, day(1));
    t.open_price = 2000.0;
    t.stop_loss = 1990.0;
    t.take_profit = 2030.0;
    t.lot_size = 0.1;
    t.close_price = 2010.0;
    h.trades = {t};

    // add_stop_and_risk_columns reads the balances, so both steps that prepare them come before
    // it, and it needs the finished rows of the table as well.
    detail::Balances b = detail::collect_balances(h.source());
    detail::build_equity_curve(b);
    detail::TradeStatsFrame table = detail::build_trade_table(h.trades, {});
    detail::add_stop_and_risk_columns(table, b);
    const detail::TradeStatsRow& row = table.rows.at(0);
    EXPECT_TRUE(row.has_sl && row.has_tp && row.has_both_sltp && row.has_any_sltp && row.early_exit_tp_win);
    EXPECT_FALSE(row.no_sltp || row.hit_sl || row.hit_tp || row.early_exit_sl_loss);
    // The balance before the trade, without its own profit.
    EXPECT_EQ(row.balance_before, 10000.0);
    // Risk is (2000 - 1990) * 0.1 * 100 = 100 and reward (2030 - 2000) * 0.1 * 100 = 300, so the
    // ratio is 3. Against the 10,000 before the trade these are 1 and 3 percent; using the balance
    // after it, 10,100, would shift both.
    EXPECT_EQ(row.risk_abs_usd, 100.0);
    EXPECT_EQ(row.reward_abs_usd, 300.0);
    EXPECT_EQ(row.risk_pct, 1.0);
    EXPECT_EQ(row.reward_pct, 3.0);
    EXPECT_EQ(row.rr_ratio, 3.0);

    const PerformanceMetrics m = h.metrics();
    EXPECT_EQ(m.trades_with_sl_tp, 1);
    EXPECT_EQ(m.pct_with_sl_tp, 100.0);
    EXPECT_EQ(m.early_exit_tp_win, 1);
    EXPECT_EQ(m.pct_tp_won, 100.0);
    EXPECT_EQ(m.avg_risk_per_trade_pct, 1.0);
    EXPECT_EQ(m.avg_reward_per_trade_pct, 3.0);
    EXPECT_EQ(m.avg_rr_ratio, 3.0);
    EXPECT_EQ(m.max_risk_single_trade_pct, 1.0);
}

TEST(MetricsTable, StopFlagsAtTheEdges) {
    struct Case {
        const char* name;
        const char* type;
        std::optional<double> stop_loss;
        std::optional<double> take_profit;
        double close_price;
        double profit;
        // A BUY has hit its stop when it closes at or below it; other types mirror this. An early
        // exit needs a level that is set and not reached, with a loss for the stop or a profit for
        // the target, so break-even sets neither. The flags can overlap: a BUY with a stop at 105
        // and a target at 120 that closes at 104 for +4 has hit its stop and also left early.
        bool has_sl, hit_sl, early_sl, hit_tp, early_tp, no_sltp;
        // The risk is signed: entry minus stop for a BUY, the reverse otherwise. A BUY stop at 105
        // gives 100 - 105 = -5 and one at -1 gives 101; no stop gives 0.
        double risk_abs_usd;
        std::optional<double> rr_ratio;  // none without a target or without a risk
    };
    constexpr std::nullopt_t none = std::nullopt;
    // Entry 100, lot 1, contract size 1.
    const Case cases[] = {
        {"no levels", "buy", std::nullopt, std::nullopt, 95.0, -5.0, false, false, false, false, false, true, 0.0, none},
        {"a level of 0 is none", "buy", 0.0, 0.0, 95.0, -5.0, false, false, false, false, false, true, 0.0, none},
        {"buy closed at its stop", "buy", 90.0, std::nullopt, 90.0, -10.0, true, true, false, false, false, false,
         10.0, none},
        {"buy closed above its stop at a loss", "buy", 90.0, 120.0, 95.0, -5.0, true, false, true, false, false,
         false, 10.0, 2.0},
        {"sell closed at its take-profit", "sell", 110.0, 80.0, 80.0, 20.0, true, false, false, true, false, false,
         10.0, 2.0},
        {"a stop beyond the entry is no risk", "buy", 105.0, 120.0, 104.0, 4.0, true, true, false, false,
         true, false, -5.0, none},
        {"break-even is no early exit", "buy", 90.0, 120.0, 100.0, 0.0, true, false, false, false, false, false,
         10.0, 2.0},
        {"any other type uses the sell side", "hold", 110.0, std::nullopt, 111.0, -11.0, true, true, false, false,
         false, false, 10.0, none},
        {"a negative level is a level", "buy", -1.0, std::nullopt, 50.0, -50.0, true, false, true, false, false,
         false, 101.0, none},
    };
    detail::Balances b;
    b.contract_size = 1;
    // Written by hand so that no equity curve is needed, with one entry for the single trade of
    // each case. With 1000 here, a risk of 10 is 1 percent.
    b.balance_before_trade = {1000.0};
    for (const Case& c : cases) {
        ClosedTradeRecord t = trade(c.profit, day(1), {}, c.type);
        t.stop_loss = c.stop_loss;
        t.take_profit = c.take_profit;
        t.close_price = c.close_price;
        t.lot_size = 1.0;
        detail::TradeStatsFrame table = detail::build_trade_table({t}, {});
        detail::add_stop_and_risk_columns(table, b);
        const detail::TradeStatsRow& r = table.rows.at(0);
        EXPECT_EQ(r.has_sl, c.has_sl) << c.name;
        EXPECT_EQ(r.hit_sl, c.hit_sl) << c.name;
        EXPECT_EQ(r.early_exit_sl_loss, c.early_sl) << c.name;
        EXPECT_EQ(r.hit_tp, c.hit_tp) << c.name;
        EXPECT_EQ(r.early_exit_tp_win, c.early_tp) << c.name;
        EXPECT_EQ(r.no_sltp, c.no_sltp) << c.name;
        EXPECT_EQ(r.risk_abs_usd, c.risk_abs_usd) << c.name;
        EXPECT_EQ(r.rr_ratio, c.rr_ratio) << c.name;
        // A negative risk has no percentage, while a trade without a stop has one of 0.
        EXPECT_EQ(r.risk_pct, c.risk_abs_usd >= 0 ? std::optional<double>(c.risk_abs_usd / 1000.0 * 100) : none) << c.name;
        EXPECT_EQ(r.reward_pct.has_value(), c.take_profit && *c.take_profit != 0) << c.name;
    }

    // A balance at or below zero gives no percentages; the ratio stays.
    detail::Balances broke;
    broke.contract_size = 1;
    broke.balance_before_trade = {-5.0};
    ClosedTradeRecord t = trade(-5.0, day(1));
    t.stop_loss = 90.0;
    t.take_profit = 130.0;
    t.lot_size = 1.0;
    detail::TradeStatsFrame table = detail::build_trade_table({t}, {});
    detail::add_stop_and_risk_columns(table, broke);
    // Both percentages are present zeros, not absent values. The ratio needs no balance: (130 -
    // 100) / (100 - 90) = 3.
    EXPECT_EQ(table.rows[0].risk_pct, 0.0);
    EXPECT_EQ(table.rows[0].reward_pct, 0.0);
    EXPECT_EQ(table.rows[0].rr_ratio, 3.0);
}

TEST(MetricsTable, StopAndTakeProfitFiguresOfTheRecord) {
    History h = test::funded();
    // Without any stop-loss or take-profit.
    h.trades = {trade(10.0, day(1)), trade(-5.0, day(2)), trade(-5.0, day(3))};
    const PerformanceMetrics m = h.metrics();
    EXPECT_EQ(m.trades_without_sl_tp, 3);
    EXPECT_EQ(m.trades_without_sl_lost, 2);
    EXPECT_EQ(m.trades_without_tp_won, 1);
    // No trade has a stop or a target, so the rates over those groups have nothing to count and
    // must come out as 0. Over the three trades without levels, two losses give 66.67 and one win
    // gives 33.33, equal to the overall win rate. The lost 5 + 5 = 10 is 1 percent of the 1000 in
    // the account.
    EXPECT_EQ(m.pct_sl_lost, 0.0);
    EXPECT_EQ(m.hit_sl_rate, 0.0);
    EXPECT_EQ(m.pct_tp_won, 0.0);
    EXPECT_EQ(m.pct_no_sl_lost, 66.67);
    EXPECT_EQ(m.pct_no_tp_won, m.win_rate);
    EXPECT_EQ(m.capital_lost_no_sl_pct, 1.0);
}

TEST(MetricsTable, BadCommissionFailsTheWholeCall) {
    struct Case {
        const char* json;
        std::optional<double> commission;  // absent: the call fails
        const char* error;
    };
    // Numeric text is accepted with spaces around it and with an exponent, so " -1e1 " is -10.
    // Null and a missing key mean 0. Booleans, lists and other text fail.
    const Case cases[] = {
        {R"({"profit": 1.0, "commission": 2.5})", 2.5, nullptr},
        {R"({"profit": 1.0, "commission": " -1e1 "})", -10.0, nullptr},
        {R"({"profit": 1.0, "commission": null})", 0.0, nullptr},
        {R"({"profit": 1.0})", 0.0, nullptr},
        {R"({"profit": 1.0, "commission": "abc"})", std::nullopt, "Giá trị commission không phải số: \"abc\""},
        {R"({"profit": 1.0, "commission": "1,5"})", std::nullopt, "Giá trị commission không phải số: \"1,5\""},
        {R"({"profit": 1.0, "commission": true})", std::nullopt, "Giá trị commission không phải số: true"},
        {R"({"profit": 1.0, "commission": [1]})", std::nullopt, "Giá trị commission không phải số: [1]"},
    };
    for (const Case& c : cases) {
        const json::Document doc = json::parse(c.json);
        History h;
        h.funding = {funding(100.0, day(0))};
        h.trades = {trade(1.0, day(1))};
        // Reading the record does not reject a bad commission; this call stands outside the try
        // block, so the error has to come from the metrics.
        ClosedTradeRecord restored = ClosedTradeRecord::from_json(doc);
        restored.close_time = day(2);
        // The bad record is filtered out, yet it still fails the call.
        restored.open_note = QStringLiteral("other");
        h.trades.push_back(restored);
        if (c.commission) {
            const detail::TradeStatsFrame table = detail::build_trade_table(h.trades, {});
            EXPECT_EQ(table.rows.at(1).commission, *c.commission) << c.json;
            continue;
        }
        try {
            h.metrics(test::open_filter({QString()}));
            ADD_FAILURE() << c.json;
        } catch (const Error& e) {
            // The message repeats the value in its JSON form, with quotes for text and none for
            // true or a list.
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
        }
    }
}

}  // namespace
}  // namespace tessaro
