// Closing one position: the worked example, the closed-trade record, the close note and message,
// refusals, fund-challenge trades, the removal, the queued chart refresh, the main window's
// reactions, and a close that is done completely or not at all.

#include "common/test_support.h"
#include "exit_fixtures.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/frame/frame.h"
#include "support/json.h"
#include "support/ui_language.h"
#include "support/ui_text.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::EXIT_NOW;
using test::EXIT_TIME;
using test::ExitDesk;
using test::FakeChart;
using test::exit_position;
using test::UiLanguage;
using test::run_queued_calls;
using test::written_keys;

// Everything the account holds, to show that a refused or failed close changed nothing.
struct AccountState {
    // Copies the two amounts and the three lists by value, so a snapshot taken before a call keeps
    // its contents while the engine changes underneath.
    explicit AccountState(const TradingSystem& e)
        : balance(e.account_balance),
          total_profit(e.total_profit),
          positions(e.positions()),
          trades(e.trade_history()),
          funding(e.funding_history()) {}
    double balance;
    double total_profit;
    std::vector<PositionRecord> positions;
    std::vector<ClosedTradeRecord> trades;
    std::vector<FundingRecord> funding;
    // Memberwise comparison, with the doubles compared exactly: a balance that moved by the
    // smallest fraction already counts as a change. A member added here joins the comparison
    // without further code.
    bool operator==(const AccountState&) const = default;
};

TEST(ClosePosition, WorkedExample) {
    // A fresh desk starts with a balance of 10000, which is where the 10097.99 below comes from.
    ExitDesk desk;
    // The fill slips by -0.0001: a full-size adverse draw for the exit side "sell".
    test::ScriptedRandom slip;
    // The draw is a fraction of the price. On the bid of 2010.00 it takes off 0.201, which gives
    // the fill of 2009.799.
    slip.normals = {0.0001};
    slip.uniforms = {0.0};
    // Has to be in scope when close_position runs, because the fill draws its slippage there.
    ScopedRandom pin(slip);

    PositionRecord pos = exit_position("buy", 2000.00, 0.10, "t-worked");
    pos.session_id = QStringLiteral("run-0");
    // The spread cost and the opening slippage are only carried into the record. The profit
    // expected below is not reduced by either of them.
    pos.spread_cost = 0.3;
    pos.open_slippage_value = 0.12;
    pos.open_slippage_pct = 0.00003;
    pos.stop_loss = 1990.0;
    pos.take_profit = 2050.0;
    pos.note = QStringLiteral("Theo kế hoạch");
    desk.engine->replace_positions({pos});

    EXPECT_EQ(desk.engine->close_position(0, 2010.00, 2010.30, EXIT_TIME),
              ActionResult::success(QStringLiteral("Đóng lệnh thành công")));
    // ASSERT rather than EXPECT, because the next line indexes the list and reading element 0 of
    // an empty vector is undefined.
    ASSERT_EQ(desk.engine->trade_history().size(), 1u);
    const ClosedTradeRecord& t = desk.engine->trade_history()[0];
    // A buy exits at the bid: 2010.00 x (1 - 0.0001) = 2009.799. The ask of 2010.30 plays no part.
    EXPECT_NEAR(*t.close_price, 2009.799, 1e-9);
    // (2009.799 - 2000.00) x 0.10 lot x 100 = 97.99. The comparison allows only a few units in the
    // last place, so the profit has to be rounded to cents, not left with the noise of the
    // subtraction.
    EXPECT_DOUBLE_EQ(*t.profit, 97.99);
    // The slippage in money, not in price: -0.201 per unit x 10 units = -2.01. It is already
    // contained in the profit.
    EXPECT_NEAR(*t.close_slippage_value, -2.01, 1e-9);
    EXPECT_DOUBLE_EQ(*t.close_slippage_pct, -0.0001);
    // The size in units: 0.10 lot x 100.
    EXPECT_DOUBLE_EQ(*t.amount, 10.0);
    EXPECT_DOUBLE_EQ(desk.engine->account_balance, 10097.99);
    // The balance with this trade's profit included, so it equals the account balance after the
    // close.
    EXPECT_DOUBLE_EQ(*t.balance_after, 10097.99);
    EXPECT_DOUBLE_EQ(*t.total_profit, 97.99);

    EXPECT_EQ(*t.type, QStringLiteral("buy"));
    EXPECT_EQ(*t.trade_id, QStringLiteral("t-worked"));
    EXPECT_EQ(*t.session_id, QStringLiteral("run-0"));
    EXPECT_EQ(*t.practice_mode, QStringLiteral("free"));
    EXPECT_EQ(*t.challenge_id, QString());
    EXPECT_EQ(t.open_time, DateTime::from_fields(2024, 3, 4, 9, 0));
    EXPECT_EQ(t.close_time, EXIT_TIME);
    // close_time is the argument of the call, while real_close_time is not passed in and has to
    // match EXIT_NOW.
    EXPECT_EQ(t.real_close_time, EXIT_NOW);
    EXPECT_DOUBLE_EQ(*t.open_slippage_value, 0.12);
    EXPECT_DOUBLE_EQ(*t.open_slippage_pct, 0.00003);
    EXPECT_EQ(*t.asset, QStringLiteral("XAUUSD"));
    EXPECT_EQ(*t.session, QStringLiteral("us"));
    EXPECT_EQ(*t.phase, QStringLiteral("early"));
    EXPECT_DOUBLE_EQ(*t.spread_cost, 0.3);
    // Compares the optional itself with a number, so a missing stop loss fails the expectation
    // without being dereferenced.
    EXPECT_EQ(t.stop_loss, 1990.0);
    EXPECT_EQ(t.take_profit, 2050.0);
    EXPECT_EQ(*t.open_note, QStringLiteral("Theo kế hoạch"));
    EXPECT_EQ(*t.close_note, QString());
    EXPECT_EQ(*t.stopout_batch_id, QString());
    EXPECT_DOUBLE_EQ(*t.planned_risk_usd, 0.0);

    // The 34 keys of the record in their order, then the two the usage journal added.
    const std::vector<std::string> keys = written_keys(t);
    // Stops the test on a wrong count, because the lines below step 34 keys into the vector and
    // read elements 34 and 35.
    ASSERT_EQ(keys.size(), 36u);
    // A default record writes exactly the first 34 keys. The two journal keys therefore appear
    // only once they have been filled, and they come last, leaving the established order intact.
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 34), written_keys(ClosedTradeRecord{}));
    EXPECT_EQ(keys[34], "close_session_id");
    EXPECT_EQ(keys[35], "close_practice_mode");
    EXPECT_TRUE(desk.engine->positions().empty());
}

// The closing note is trimmed, the reason gets the prefix "Đóng do", and the two are joined by " |
// " only when both have text. The reason alone also goes into the message, in parentheses, while
// the note never does. An empty reason counts the same as none.
TEST(ClosePosition, CloseNoteAndMessage) {
    struct Row {
        const char* name;
        std::optional<QString> note;
        std::optional<QString> reason;
        const char* close_note;
        const char* message;
    } rows[] = {
        {"note_only", QStringLiteral("Hit SL"), std::nullopt, "Hit SL", "Đóng lệnh thành công"},
        {"reason_only", std::nullopt, QStringLiteral("Margin Call / Stop Out"), "Đóng do Margin Call / Stop Out",
         "Đóng lệnh thành công (Margin Call / Stop Out)"},
        {"both", QStringLiteral("Exit by rule: Breakout"), QStringLiteral("Custom Strategy Exit - Breakout"),
         "Exit by rule: Breakout | Đóng do Custom Strategy Exit - Breakout",
         "Đóng lệnh thành công (Custom Strategy Exit - Breakout)"},
        {"blank_note", QStringLiteral("   "), std::nullopt, "", "Đóng lệnh thành công"},
        {"empty_note_and_reason", QString(), QString(), "", "Đóng lệnh thành công"},
        {"stripped", QStringLiteral("  chốt lời  "), std::nullopt, "chốt lời", "Đóng lệnh thành công"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        desk.open({{"buy", 2000}});
        // The override price is left out with nullopt so that the arguments behind it, the note
        // and the reason, can be given.
        const ActionResult result =
            desk.engine->close_position(0, 2001, 2001.3, EXIT_TIME, std::nullopt, row.note, false, row.reason);
        EXPECT_EQ(result, ActionResult::success(QString::fromUtf8(row.message)));
        EXPECT_EQ(desk.engine->trade_history().at(0).close_note, QString::fromUtf8(row.close_note));
    }
    // The display layer translates the message and each part of the note.
    UiLanguage english("en");
    EXPECT_EQ(ui_text(QStringLiteral("Đóng lệnh thành công (Margin Call / Stop Out)")),
              QStringLiteral("Position closed successfully (Margin Call / Stop Out)"));
    // The note is translated part by part: the text before the bar stays as it is, and in the
    // second part only the prefix changes, not the name of the rule.
    EXPECT_EQ(ui_system_note(QStringLiteral("Exit by rule: Breakout | Đóng do Custom Strategy Exit - Breakout")),
              QStringLiteral("Exit by rule: Breakout | Closed due to Custom Strategy Exit - Breakout"));
}

TEST(ClosePosition, IndexOutsideTheListChangesNothing) {
    ExitDesk desk;
    desk.open({{"buy", 2000}, {"sell", 2000}});
    // Taken after the positions are opened, so it holds both of them and any removal would show.
    const AccountState before(*desk.engine);
    // With two positions, 2 is the first index past the end. -1 must be refused as well, not
    // turned into a huge unsigned index or read as counting from the back.
    for (const long long idx : {2LL, 3LL, -1LL}) {
        SCOPED_TRACE(idx);
        EXPECT_EQ(desk.engine->close_position(idx, 2001, 2001.3, EXIT_TIME),
                  ActionResult::failure(QStringLiteral("Chỉ số vị thế không tồn tại")));
        // Compared after each refusal, so a change is reported under the index that caused it.
        EXPECT_EQ(AccountState(*desk.engine), before);
    }
    UiLanguage english("en");
    EXPECT_EQ(ui_text(QStringLiteral("Chỉ số vị thế không tồn tại")), QStringLiteral("Position index does not exist"));
}

// A buy leaves at the bid and a sell at the ask, unless an override price is given. An override of
// 0.0 counts as none; taken literally it would close the sell at zero for a huge profit. No draw
// is scripted here, and the fills are expected exactly at the quote.
TEST(ClosePosition, SidesPricesAndOverride) {
    struct Row {
        const char* name;
        const char* type;
        std::optional<double> override_price;
        double close_price;
        // Worked through: (2010 - 2000) x 10 = 100 for the buy, (2000 - 2010.5) x 10 = -105 for
        // the sell, and (1995 - 2000) x 10 = -50 with the override.
        double profit;  // 0.1 lot x 100 from 2000
    } rows[] = {
        {"buy_at_bid", "buy", std::nullopt, 2010.0, 100.0},
        {"sell_at_ask", "sell", std::nullopt, 2010.5, -105.0},
        {"zero_override_is_none", "sell", 0.0, 2010.5, -105.0},
        {"override", "buy", 1995.0, 1995.0, -50.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        desk.open({{row.type, 2000}});
        ASSERT_TRUE(desk.engine->close_position(0, 2010.0, 2010.5, EXIT_TIME, row.override_price).ok);
        EXPECT_DOUBLE_EQ(*desk.engine->trade_history()[0].close_price, row.close_price);
        EXPECT_DOUBLE_EQ(*desk.engine->trade_history()[0].profit, row.profit);
        EXPECT_DOUBLE_EQ(desk.engine->account_balance, 10000 + row.profit);
    }
}

TEST(ClosePosition, AdverseSlippageSignBySide) {
    // An adverse draw: a buy exits below its bid, a sell above its ask.
    for (const char* type : {"buy", "sell"}) {
        SCOPED_TRACE(type);
        ExitDesk desk;
        test::ScriptedRandom slip;
        slip.normals = {0.00005};
        slip.uniforms = {0.0};
        ScopedRandom pin(slip);
        desk.open({{type, 2000}});
        ASSERT_TRUE(desk.engine->close_position(0, 2010.0, 2010.5, EXIT_TIME).ok);
        // The sign tells which way the price moved, not whether money was lost. The same adverse
        // draw is negative for a buy, which sells lower, and positive for a sell, which buys back
        // higher.
        const double value = *desk.engine->trade_history()[0].close_slippage_value;
        // Both sides are wrapped in views because comparing two char pointers would compare
        // addresses instead of text.
        if (QLatin1StringView(type) == QLatin1StringView("buy"))
            EXPECT_LT(value, 0);
        else
            EXPECT_GT(value, 0);
    }
}

// A trade tagged "([Fund])", in its note or in an older file's open_note, is recorded with its
// profit but leaves the balance, the total profit and the funding history alone. The tag "([Quỹ])"
// does not count here, so that trade is booked like a plain one.
TEST(ClosePosition, FundChallengeTradesAreRecordedNotBooked) {
    struct Row {
        const char* name;
        const char* note;
        const char* extra_open_note;  // JSON text of an older file's `open_note`, or null
        bool booked;
    } rows[] = {
        {"fund_note", "([Fund]) scalp", nullptr, false},
        {"fund_open_note", "scalp", "\"([Fund])\"", false},
        {"alternative_tag_alone", "([Quỹ]) scalp", nullptr, true},
        {"plain", "scalp", nullptr, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        // Less than the coming loss of 50, so a booked close drives the balance below zero and
        // brings in the protection, while an unbooked one leaves the 30 visibly untouched.
        desk.engine->account_balance = 30.0;
        PositionRecord pos = exit_position("buy", 2000, 0.1, "t1");
        pos.note = QString::fromUtf8(row.note);
        // The extra map holds raw JSON text, which is why the table's value carries its own inner
        // quotes.
        if (row.extra_open_note) pos.extra.insert_or_assign("open_note", row.extra_open_note);
        desk.engine->replace_positions({pos});
        // A loss of 50 USD.
        ASSERT_TRUE(desk.engine->close_position(0, 1995, 1995.3, EXIT_TIME).ok);
        const ClosedTradeRecord& t = desk.engine->trade_history().at(0);
        EXPECT_DOUBLE_EQ(*t.profit, -50.0);
        if (row.booked) {
            // 30 - 50 = -20, and the protection then pays in 20, which brings the balance to 0.
            EXPECT_DOUBLE_EQ(desk.engine->account_balance, 0.0);
            // Has to show the balance after the protection. A value taken right after booking
            // would be -20.
            EXPECT_DOUBLE_EQ(*t.balance_after, 0.0);
            // The protective payment of 20 is not profit, so the total keeps the full loss.
            EXPECT_DOUBLE_EQ(desk.engine->total_profit, -50.0);
            ASSERT_EQ(desk.engine->funding_history().size(), 1u);
            EXPECT_DOUBLE_EQ(*desk.engine->funding_history()[0].amount, 20.0);
        } else {
            EXPECT_DOUBLE_EQ(desk.engine->account_balance, 30.0);
            EXPECT_DOUBLE_EQ(*t.balance_after, 30.0);
            EXPECT_DOUBLE_EQ(desk.engine->total_profit, 0.0);
            EXPECT_TRUE(desk.engine->funding_history().empty());
        }
        // Hooks and the chart refresh happen for every trade.
        EXPECT_EQ(desk.host.fund_checks, std::vector<double>{-50.0});
        EXPECT_TRUE(desk.chart.need_refresh_trades);
    }
}

TEST(ClosePosition, RecordDefaultsForMissingKeys) {
    ExitDesk desk;
    // Only the three keys a close cannot do without are set: the type, the opening price and the
    // lot size. Whatever else the record needs has to come from a default.
    PositionRecord bare;
    bare.type = QStringLiteral("sell");
    bare.open_price = 2000.0;
    bare.lot_size = 0.1;
    desk.engine->replace_positions({bare});
    ASSERT_TRUE(desk.engine->close_position(0, 1990, 1990.3, EXIT_TIME).ok);
    const ClosedTradeRecord& t = desk.engine->trade_history()[0];
    // An identifier is made up when the position has none: 32 lowercase hexadecimal digits,
    // without dashes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(*t.trade_id).hasMatch()) << t.trade_id->toStdString();
    // An optional equals a plain value only when it holds one. This therefore demands a stored
    // empty text, while the fields compared with nullopt below must hold nothing.
    EXPECT_EQ(t.session_id, QString());
    EXPECT_EQ(t.practice_mode, QStringLiteral("free"));
    EXPECT_EQ(t.challenge_id, QString());
    EXPECT_EQ(t.level_active_at_entry, std::nullopt);
    EXPECT_EQ(t.level_at_entry, std::nullopt);
    EXPECT_EQ(t.real_open_time, std::nullopt);
    // The two risk fields differ: a missing planned risk is recorded as 0.0, whereas a missing
    // initial risk stays absent.
    EXPECT_EQ(t.planned_risk_usd, 0.0);
    EXPECT_EQ(t.initial_risk_usd, std::nullopt);
    // A missing opening time becomes the start of 1970 instead of an empty value.
    EXPECT_EQ(t.open_time, DateTime::from_fields(1970, 1, 1));
    EXPECT_EQ(t.open_slippage_value, 0.0);
    EXPECT_EQ(t.open_slippage_pct, 0.0);
    EXPECT_EQ(t.asset, QStringLiteral("XAUUSD"));
    EXPECT_EQ(t.spread_cost, 0.0);
    EXPECT_EQ(t.stop_loss, std::nullopt);
    EXPECT_EQ(t.take_profit, std::nullopt);
    EXPECT_EQ(t.open_note, QString());

    // An empty id gets a fresh one too, a different one.
    const std::optional<QString> first_id = t.trade_id;
    bare.trade_id = QString();
    desk.engine->replace_positions({bare});
    ASSERT_TRUE(desk.engine->close_position(0, 1990, 1990.3, EXIT_TIME).ok);
    EXPECT_EQ(desk.engine->trade_history()[1].trade_id->size(), 32);
    EXPECT_NE(desk.engine->trade_history()[1].trade_id, first_id);
}

// Older files hold a stop loss as text, null or a number. "None", an empty text and null are
// recorded as no stop. A 0 is kept as 0.0 in the record, but the listener is still told that there
// was no stop loss.
TEST(ClosePosition, StopLossAndOutcomeFlags) {
    struct Row {
        const char* name;
        // Pasted unchanged into the JSON below, so a text value has to bring its own quotes.
        const char* stop_json;  // the stored value of `stop_loss`
        std::optional<double> recorded;
        bool has_sl;
        double bid;
        bool win;
        bool loss;
    } rows[] = {
        {"text_None", "\"None\"", std::nullopt, false, 2010, true, false},
        {"empty_text", "\"\"", std::nullopt, false, 1990, false, true},
        {"null", "null", std::nullopt, false, 2010, true, false},
        {"zero", "0", 0.0, false, 2010, true, false},
        {"price", "1990.5", 1990.5, true, 2000, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        const std::string stored = std::string(R"({"type": "buy", "open_price": 2000, "lot_size": 0.1, "stop_loss": )") +
                                   row.stop_json + "}";
        // Goes through from_json because the conversion of the stored value is part of what is
        // tested; setting the field directly would bypass it.
        desk.engine->replace_positions({PositionRecord::from_json(json::parse(stored))});
        ASSERT_TRUE(desk.engine->close_position(0, row.bid, row.bid + 0.3, EXIT_TIME).ok);
        EXPECT_EQ(desk.engine->trade_history()[0].stop_loss, row.recorded);
        ASSERT_EQ(desk.host.trades_closed.size(), 1u);
        const auto& closed = desk.host.trades_closed[0];
        EXPECT_EQ(closed.has_sl, row.has_sl);
        // At a bid of 2000 the position closes where it opened, so the "price" row expects neither
        // a win nor a loss.
        EXPECT_EQ(closed.is_win, row.win);
        EXPECT_EQ(closed.is_loss, row.loss);
        // The listener gets the size of the result without its sign: closing at 1990 books -100
        // but reports 100, with is_loss giving the direction.
        EXPECT_DOUBLE_EQ(closed.trade_profit, std::fabs(*desk.engine->trade_history()[0].profit));
    }
}

TEST(ClosePosition, LaterPositionsMoveDown) {
    ExitDesk desk;
    desk.open({{"buy", 2000}, {"sell", 2001}, {"buy", 2002}});
    ASSERT_TRUE(desk.engine->close_position(0, 2001, 2001.3, EXIT_TIME).ok);
    // The identifiers follow the order of opening. After index 0 is closed, p1 sits at index 0 and
    // p2 at 1, so a caller holding an old index would now reach a different position.
    EXPECT_EQ(desk.open_ids(), (std::vector<QString>{"p1", "p2"}));
    EXPECT_EQ(desk.closed_ids(), std::vector<QString>{"p0"});
}

TEST(ClosePosition, ChartsAreFlaggedAndTheirLinesRedrawnAfterTheClose) {
    ExitDesk desk;
    FakeChart second;
    FakeChart third;
    // The null entry stands in the middle on purpose: it has to be skipped without ending the
    // walk, or the charts behind it would miss their flags.
    desk.host.chart_list = {&desk.chart, nullptr, &second, &third};
    desk.open({{"buy", 2000}});
    ASSERT_TRUE(desk.engine->close_position(0, 2001, 2001.3, EXIT_TIME).ok);
    for (FakeChart* chart : {&desk.chart, &second, &third}) {
        EXPECT_TRUE(chart->need_refresh_positions);
        EXPECT_TRUE(chart->need_refresh_trades);
        EXPECT_TRUE(chart->calls.empty());  // nothing drawn inside the close
    }
    // The redraws wait in the event queue until it is run. Each chart then gets exactly two calls,
    // the position lines before the stop and target lines.
    run_queued_calls();
    for (FakeChart* chart : {&desk.chart, &second, &third})
        EXPECT_EQ(chart->calls, (std::vector<std::string>{"update_position_hlines", "update_sl_tp_lines"}));

    // A chart closed before the redraws run is passed over; the others still get theirs.
    auto doomed = std::make_unique<FakeChart>();
    desk.host.chart_list = {doomed.get(), &second};
    // Drops the calls of the first round, so the comparison below sees only what the second close
    // caused.
    second.calls.clear();
    desk.open({{"buy", 2000}});
    ASSERT_TRUE(desk.engine->close_position(0, 2001, 2001.3, EXIT_TIME).ok);
    // Destroyed between queueing and running. The list still holds the raw pointer, so a redraw
    // has to notice that its chart is gone instead of calling into it.
    doomed.reset();
    run_queued_calls();
    EXPECT_EQ(second.calls, (std::vector<std::string>{"update_position_hlines", "update_sl_tp_lines"}));

    // With the real-time interface off nothing is flagged or queued.
    ExitDesk quiet;
    // Set before the close, since it is the close that flags the charts and queues their redraws.
    quiet.engine->skip_ui_update = true;
    quiet.open({{"buy", 2000}});
    ASSERT_TRUE(quiet.engine->close_position(0, 2001, 2001.3, EXIT_TIME).ok);
    run_queued_calls();
    EXPECT_FALSE(quiet.chart.need_refresh_positions);
    EXPECT_TRUE(quiet.chart.calls.empty());
}

TEST(ClosePosition, MainWindowReactionsInOrder) {
    ExitDesk desk;
    desk.open({{"buy", 2000}, {"buy", 2000}});
    std::vector<std::string> seen;
    // Runs in the middle of close_position and only notes what is visible at that moment. The
    // string is compared after the call returns.
    desk.host.on_close = [&] {
        // The trade is recorded, journaled and gone from the positions before the level rules run.
        seen.push_back("trades=" + std::to_string(desk.engine->trade_history().size()) +
                       " journaled=" + std::to_string(desk.host.journaled_trade_ids.size()) +
                       " open=" + std::to_string(desk.engine->positions().size()) +
                       " fund_checks=" + std::to_string(desk.host.fund_checks.size()));
    };
    // (1999.9996 - 2000) x 10 = -0.004, which rounds to zero cents: the smallest kind of loss that
    // must not be reported as one.
    ASSERT_TRUE(desk.engine->close_position(1, 1999.9996, 2000.3, EXIT_TIME).ok);
    // Fixes the order: record, journal and removal come first, then the level listener, and the
    // fund check last, which is why its count is still 0.
    EXPECT_EQ(seen, std::vector<std::string>{"trades=1 journaled=1 open=1 fund_checks=0"});
    EXPECT_EQ(desk.host.journaled_trade_ids, std::vector<QString>{"p1"});
    // The journal writes the session in which the trade was closed into the stored record itself,
    // not just into its own list.
    EXPECT_EQ(desk.engine->trade_history()[0].close_session_id.value(), QStringLiteral("run-1"));
    // A profit that rounds to 0.00 is neither a win nor a loss; the fund check gets it signed.
    EXPECT_EQ(desk.host.trades_closed[0], (test::FakeExitHost::TradeClosed{false, false, 0.0, false, false}));
    EXPECT_EQ(desk.host.fund_checks, std::vector<double>{-0.0});
    // The equity snapshot reflects the close at once.
    ASSERT_NE(desk.engine->last_equity_info(), nullptr);
    EXPECT_DOUBLE_EQ(*desk.engine->last_equity_info()->equity, desk.engine->account_balance);
}

// Level training hears each close once, where the close is complete: the drawdown already
// follows it. The level's listener is its own hook: without one the challenge check still runs.
TEST(ClosePosition, TheLevelListenerHearsEachCloseOnceAfterTheDrawdownUpdate) {
    ExitDesk desk;
    desk.open({{"buy", 2000}, {"buy", 2000}});
    std::vector<double> drawdowns;
    // Reads the drawdown while the listener is being called. Reading it after the close could not
    // show which of the two came first.
    desk.host.on_close = [&] { drawdowns.push_back(desk.engine->max_drawdown); };
    // A loss of (1950 - 2000) x 10 = -500 takes the balance from 10000 to 9500, enough to make the
    // drawdown greater than zero.
    ASSERT_TRUE(desk.engine->close_position(0, 1950.0, 1950.3, EXIT_TIME).ok);
    ASSERT_EQ(drawdowns.size(), 1u);
    EXPECT_GT(drawdowns[0], 0.0);
    // Equality means the value the listener saw was final: nothing after it in the same close
    // moves the drawdown again.
    EXPECT_EQ(drawdowns[0], desk.engine->max_drawdown);

    // With the listener removed, the second close leaves the trades_closed count at 1 while the
    // fund checks rise to 2.
    desk.engine->level_listener = nullptr;
    ASSERT_TRUE(desk.engine->close_position(0, 1950.0, 1950.3, EXIT_TIME).ok);
    EXPECT_EQ(desk.host.trades_closed.size(), 1u);
    EXPECT_EQ(desk.host.fund_checks.size(), 2u);
}

// By the time the journal, the level rules and the fund check run, the trade is already booked.
// Each failure is therefore caught and logged by itself: the caller still gets a success, and the
// steps behind it still run.
TEST(ClosePosition, FailingReactionsNeverUndoTheClose) {
    // Each failed reaction says on the core log line what failed; none undoes the close.
    static constexpr const char* JOURNAL_LINE =
        "[Tessaro core] TradingSystem::close_position (usage journal) failed: runtime_error: journal full\n";
    static constexpr const char* LEVEL_RULES_LINE =
        "[Tessaro core] Lệnh đã đóng; bước on_trade_closed lỗi: level bookkeeping failed\n";
    static constexpr const char* FUND_CHECK_LINE = "[Tessaro core] TradingSystem::close_position (fund challenge check) "
                                                   "failed: runtime_error: challenge check failed\n";
    struct Row {
        const char* name;
        bool journal_fails;
        bool trade_closed_fails;
        bool fund_check_fails;
        // The whole expected error output. In the "all" row the joined lines also fix the order of
        // the three steps.
        std::string log;
    } rows[] = {
        {"journal", true, false, false, JOURNAL_LINE},
        {"level_rules", false, true, false, LEVEL_RULES_LINE},
        {"fund_check", false, false, true, FUND_CHECK_LINE},
        {"all", true, true, true, std::string(JOURNAL_LINE) + LEVEL_RULES_LINE + FUND_CHECK_LINE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        desk.host.journal_fails = row.journal_fails;
        desk.host.trade_closed_fails = row.trade_closed_fails;
        desk.host.fund_check_fails = row.fund_check_fails;
        desk.open({{"buy", 2000}});
        // Clears the memory of failures logged before, since the last row expects the very lines
        // that earlier rows have already produced.
        forget_logged_failures();
        // Starts right before the close, so the exact comparison with row.log covers only what the
        // close itself writes.
        testing::internal::CaptureStderr();
        const ActionResult result = desk.engine->close_position(0, 2010, 2010.3, EXIT_TIME);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, ActionResult::success(QStringLiteral("Đóng lệnh thành công")));
        EXPECT_EQ(desk.engine->trade_history().size(), 1u);
        EXPECT_TRUE(desk.engine->positions().empty());
        EXPECT_DOUBLE_EQ(desk.engine->account_balance, 10100.0);
        // The fund-challenge check runs also after the level rules failed.
        EXPECT_EQ(desk.host.fund_checks, std::vector<double>{100.0});
        EXPECT_EQ(err, row.log);
    }
}

// Missing keys and unusable close times have to be found before the first change, because nothing
// is rolled back later. The error leaves as an exception, unlike a wrong index, which is returned
// as a failed result.
TEST(ClosePosition, WhatCanFailFailsBeforeAnyChange) {
    struct Row {
        const char* name;
        std::function<void(PositionRecord&)> spoil;
        TimeValue close_time;
        // Null means that only the kind of exception matters and its wording is left open.
        const char* error;
    } rows[] = {
        {"no_type", [](PositionRecord& p) { p.type.reset(); }, EXIT_TIME, "Vị thế thiếu khóa type"},
        {"no_open_price", [](PositionRecord& p) { p.open_price.reset(); }, EXIT_TIME, "Vị thế thiếu khóa open_price"},
        {"no_lot_size", [](PositionRecord& p) { p.lot_size.reset(); }, EXIT_TIME, "Vị thế thiếu khóa lot_size"},
        {"no_close_time", [](PositionRecord&) {}, TimeValue(), "Thời gian không được để trống"},
        {"unreadable_close_time", [](PositionRecord&) {}, TimeValue("không phải ngày"), nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        desk.engine->account_balance = -5.0;  // a booked close would also write protection
        desk.open({{"buy", 2000}, {"sell", 2000}});
        // Spoils only the first position, after opening, so the list is otherwise complete when
        // the snapshot is taken.
        test::edit_position(*desk.engine, 0, row.spoil);
        const AccountState before(*desk.engine);
        try {
            desk.engine->close_position(0, 2010, 2010.3, row.close_time);
            // Reached only if the close threw nothing. An exception of another type than Error is
            // not caught here and fails the test as well.
            ADD_FAILURE() << "closed";
        } catch (const Error& e) {
            if (row.error) {
                EXPECT_EQ(e.message(), QString::fromUtf8(row.error));
            }
        }
        EXPECT_EQ(AccountState(*desk.engine), before);
        // Not even the hooks or the chart flags may fire, since they would announce a close that
        // never happened.
        EXPECT_TRUE(desk.host.trades_closed.empty());
        EXPECT_FALSE(desk.chart.need_refresh_positions);
    }
    UiLanguage english("en");
    EXPECT_EQ(ui_text(QStringLiteral("Lỗi hệ thống khi đóng: Vị thế thiếu khóa type")),
              QStringLiteral("System error while closing: Position is missing the key type"));
}

TEST(ClosePosition, CloseTimeAsTextOrEpoch) {
    ExitDesk desk;
    desk.open({{"buy", 2000}, {"buy", 2000}});
    // Closes index 1 first, so the remaining position keeps index 0 for the second call.
    ASSERT_TRUE(desk.engine->close_position(1, 2001, 2001.3, QStringLiteral("2024-03-05 16:00:00")).ok);
    EXPECT_EQ(desk.engine->trade_history()[0].close_time, EXIT_TIME);
    // Built in the machine's local time zone, so the seconds since the epoch differ between
    // machines while the recorded time has to come out as 16:00 on each of them.
    const QDateTime local(QDate(2024, 3, 5), QTime(16, 0));
    ASSERT_TRUE(desk.engine->close_position(0, 2001, 2001.3, static_cast<long long>(local.toSecsSinceEpoch())).ok);
    EXPECT_EQ(desk.engine->trade_history()[1].close_time, EXIT_TIME);
}

TEST(ClosePosition, SlippageVolatilityIsTheSpreadOfTheLastLoadedTick) {
    // Runs one close on a new desk and returns the mean that was asked of the first normal draw.
    // That makes the volatility visible through the slippage formula without reading it from the
    // engine.
    const auto mean_of_fill = [](const frame::FramePtr& data, std::optional<double> configured) {
        ExitDesk desk;
        test::ScriptedRandom slip;
        ScopedRandom pin(slip);
        desk.engine->data = data;
        test::edit_asset_config(*desk.engine, [&](AssetConfig& entry) { entry.volatility = configured; });
        desk.open({{"buy", 2000}});
        EXPECT_TRUE(desk.engine->close_position(0, 2001, 2001.3, EXIT_TIME).ok);
        return slip.normal_args.at(0).first;
    };
    using frame::Column;
    using frame::Frame;
    const auto ticks = [](std::vector<double> bids, std::vector<double> asks, const std::vector<bool>& valid = {}) {
        return Frame::make({Column::from_float64("bid", std::move(bids), valid),
                            Column::from_float64("ask", std::move(asks), valid)});
    };
    // Volatility 0 leaves the constant part of the mean. Subtracting it and dividing by the effect
    // of one unit turns each later mean back into the volatility that was used.
    const double base = mean_of_fill(nullptr, 0.0);  // no volatility part
    const double per_unit = mean_of_fill(nullptr, 1.0) - base;
    // Without a configured value the volatility counts as 10.
    EXPECT_NEAR(mean_of_fill(nullptr, std::nullopt) - base, 10.0 * per_unit, 1e-15);      // configured default
    // The last row gives 2000.5 - 2000 = 0.5, which takes precedence over the configured 3.0. The
    // first row, with a spread of 8, must not matter.
    EXPECT_NEAR(mean_of_fill(ticks({1, 2000}, {9, 2000.5}), 3.0) - base, 0.5 * per_unit, 1e-15);  // last row only
    // When the last tick gives no spread, because of null quotes, no rows or no ask column, the
    // configured 3.0 applies.
    EXPECT_NEAR(mean_of_fill(ticks({2000}, {2000.5}, {false}), 3.0) - base, 3.0 * per_unit, 1e-15);  // null quotes
    EXPECT_NEAR(mean_of_fill(ticks({}, {}), 3.0) - base, 3.0 * per_unit, 1e-15);          // no rows
    EXPECT_NEAR(mean_of_fill(Frame::make({Column::from_float64("bid", {2000})}), 3.0) - base, 3.0 * per_unit,
                1e-15);  // no ask column
}

TEST(ClosePosition, NegativeBalanceIsProtectedAfterASingleCloseButNotInsideABatch) {
    ExitDesk desk;
    desk.engine->account_balance = 30.0;
    desk.open({{"buy", 2000}, {"buy", 2000}});
    // 30 - 50 = -20, so a payment of 20 is recorded under the identifier of the trade that caused
    // it, and the balance ends at 0.
    ASSERT_TRUE(desk.engine->close_position(1, 1995, 1995.3, EXIT_TIME).ok);
    ASSERT_EQ(desk.engine->funding_history().size(), 1u);
    EXPECT_EQ(desk.engine->funding_history()[0].trade_id.value(), QStringLiteral("p1"));
    EXPECT_DOUBLE_EQ(desk.engine->account_balance, 0.0);

    // Sets by hand the state of a running stop-out batch. The protection is put off, and the batch
    // identifier is stamped on each trade closed meanwhile.
    desk.engine->_defer_negative_balance_protection = true;
    desk.engine->_active_stopout_batch_id = QStringLiteral("b1");
    ASSERT_TRUE(desk.engine->close_position(0, 1995, 1995.3, EXIT_TIME).ok);
    EXPECT_EQ(desk.engine->funding_history().size(), 1u);
    // 0 - 50 stays at -50: inside a batch the balance may remain negative, and the funding history
    // keeps its single entry from the first close.
    EXPECT_DOUBLE_EQ(desk.engine->account_balance, -50.0);
    EXPECT_EQ(desk.engine->trade_history()[1].stopout_batch_id, QStringLiteral("b1"));
    // The batch also leaves the drawdown to its end.
    EXPECT_DOUBLE_EQ(desk.engine->peak_balance, 10000.0);
}

TEST(ClosePosition, WithoutAMainWindow) {
    // Built without the connection to the main window. The booking has to work all the same, 10000
    // + 100, and the host that the desk still owns must hear nothing.
    ExitDesk desk(false);
    desk.open({{"buy", 2000}});
    ASSERT_TRUE(desk.engine->close_position(0, 2010, 2010.3, EXIT_TIME).ok);
    EXPECT_DOUBLE_EQ(desk.engine->account_balance, 10100.0);
    EXPECT_TRUE(desk.host.trades_closed.empty());
}

}  // namespace
}  // namespace tessaro
