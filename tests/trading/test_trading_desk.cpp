// The trading desk: the one writer of the live quote, and what it announces.

#include "trading/trading_desk.h"
#include "common/desk_seam.h"

#include "common/no_slippage.h"
#include "exit_fixtures.h"
#include "support/random.h"
#include "trading/capital_discipline.h"
#include "trading/constants.h"
#include "trading/stop_out_watch.h"

#include <QSignalSpy>
#include <QStringList>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The desk hands its engine out to read only, a writable desk too: every change goes through
// the desk's methods.
static_assert(std::is_same_v<decltype(std::declval<TradingDesk&>().engine()), const TradingSystem&>);

TEST(TradingDeskQuote, WritesTheEngineAndKeepsTheLastTime) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    EXPECT_FALSE(desk.bid() || desk.ask() || desk.quote_time());

    const DateTime tick = DateTime::from_fields(2024, 3, 4, 9, 30);
    desk.set_quote(2001.5, 2001.8, tick);
    EXPECT_EQ(desk.engine().latest_bid(), 2001.5);
    EXPECT_EQ(desk.engine().latest_ask(), 2001.8);
    EXPECT_EQ(desk.quote_time(), tick);

    // A quote without a time keeps the last one.
    desk.set_quote(2001.5, 2001.8);
    EXPECT_EQ(desk.quote_time(), tick);

    // One side cleared: the engine values nothing without it.
    desk.set_quote(2001.5, std::nullopt);
    EXPECT_FALSE(desk.engine().latest_ask());
    EXPECT_TRUE(test::engine_of(desk).calculate_unrealized_profit().empty());
}

TEST(TradingDeskQuote, OwnsTheEngineItIsGiven) {
    auto engine = std::make_unique<TradingSystem>(QStringLiteral("USDJPY"));
    TradingSystem* given = engine.get();
    TradingDesk desk(std::move(engine));
    EXPECT_EQ(&test::engine_of(desk), given);
    EXPECT_EQ(test::engine_of(desk).symbol(), QStringLiteral("USDJPY"));
}

// The symbol and the leverage are the desk's to change: the engine's symbol, its entry and its
// lot move together, and a symbol the table lacks changes nothing, the table included.
TEST(TradingDeskTerms, SelectsASymbolWithItsEntryOrChangesNothing) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    QSignalSpy terms(&desk, &TradingDesk::terms_changed);
    const AssetConfig* const gold = engine.config();
    ASSERT_TRUE(gold);

    // A symbol only the engine's own table knows is refused when the table is read afresh.
    AssetConfig only_here;
    only_here.lot_size = 0.3;
    engine.set_asset_config(QStringLiteral("EURUSD"), only_here);
    EXPECT_FALSE(desk.select_symbol(QStringLiteral("EURUSD"), true));
    EXPECT_EQ(engine.symbol(), QStringLiteral("XAUUSD"));
    EXPECT_EQ(engine.config(), gold);
    const AssetConfig* const euro = engine.asset_config(QStringLiteral("EURUSD"));
    ASSERT_TRUE(euro) << "the table it had stays";
    EXPECT_EQ(*euro, only_here);
    EXPECT_EQ(terms.count(), 0);

    // Without reading afresh the engine's table holds it.
    ASSERT_TRUE(desk.select_symbol(QStringLiteral("EURUSD")));
    EXPECT_EQ(engine.symbol(), QStringLiteral("EURUSD"));
    EXPECT_EQ(engine.config(), euro);
    EXPECT_EQ(engine.lot_size, 0.3);
    EXPECT_EQ(terms.count(), 1);

    // Read afresh: the entry is the fresh table's own.
    ASSERT_TRUE(desk.select_symbol(QStringLiteral("XAUUSD"), true));
    EXPECT_FALSE(engine.asset_config(QStringLiteral("EURUSD")));
    const AssetConfig* const fresh = engine.asset_config(QStringLiteral("XAUUSD"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(engine.config(), fresh);
    EXPECT_EQ(engine.lot_size, fresh->lot_size);
    EXPECT_EQ(terms.count(), 2);

    // The leverage: both places, or the entry's alone.
    desk.set_leverage(200);
    EXPECT_EQ(engine.leverage, 200);
    EXPECT_EQ(engine.config()->leverage, 200);
    desk.set_asset_leverage(50);
    EXPECT_EQ(engine.leverage, 200);
    EXPECT_EQ(engine.config()->leverage, 50);
    EXPECT_EQ(terms.count(), 4);
}

TEST(TradingDeskMoney, PutsBackTheFiguresGivenAndTakesOverFunding) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    QSignalSpy restored(&desk, &TradingDesk::account_restored);
    engine.total_profit = 12.0;

    desk.restore_balance({});
    EXPECT_EQ(restored.count(), 0) << "nothing given, nothing announced";
    desk.restore_balance({.account_balance = 900.0, .peak_balance = 1000.0, .max_drawdown = 10.0});
    EXPECT_EQ(engine.account_balance, 900.0);
    EXPECT_EQ(engine.peak_balance, 1000.0);
    EXPECT_EQ(engine.max_drawdown, 10.0);
    EXPECT_EQ(engine.total_profit, 12.0) << "a figure not given stays";
    EXPECT_EQ(restored.count(), 1);

    // Entries booked elsewhere: on the balance, in the totals when asked, the drawdown after all.
    FundingRecord deposit;
    deposit.type = QStringLiteral("DEPOSIT");
    deposit.amount = 300.0;
    FundingRecord withdrawal;
    withdrawal.type = QStringLiteral("WITHDRAW");
    withdrawal.amount = -400.0;
    desk.take_over_funding({deposit, withdrawal}, true);
    EXPECT_EQ(engine.account_balance, 800.0);
    EXPECT_EQ(engine.total_deposited, 300.0);
    EXPECT_EQ(engine.total_withdrawn, 400.0);
    EXPECT_EQ(engine.peak_balance, 1000.0) << "the 1200 between the two entries is no peak";
    EXPECT_DOUBLE_EQ(engine.max_drawdown, 20.0);
    EXPECT_EQ(engine.funding_history().size(), 2u);
    EXPECT_EQ(restored.count(), 2);

    desk.take_over_funding({deposit}, false);
    EXPECT_EQ(engine.account_balance, 1100.0);
    EXPECT_EQ(engine.total_deposited, 300.0) << "totals that still count it";
    EXPECT_EQ(engine.peak_balance, 1100.0);
    desk.take_over_funding({}, true);
    EXPECT_EQ(restored.count(), 3);
}

// A quote placed outside the step and the challenge switched on or off are announced as a
// restore, each once, the quote even when it stands where it was (a paused re-cut on the same tick).
TEST(TradingDeskMoney, PlacedQuotesAndTheChallengeSwitchAreAnnouncedAsARestore) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    QSignalSpy restored(&desk, &TradingDesk::account_restored);
    const DateTime tick = DateTime::from_fields(2024, 3, 4, 9, 30);
    desk.place_quote(2001.5, 2001.8, tick);
    EXPECT_EQ(engine.latest_bid(), 2001.5);
    EXPECT_EQ(engine.latest_ask(), 2001.8);
    EXPECT_EQ(desk.quote_time(), tick);
    desk.place_quote(2001.5, 2001.8);
    EXPECT_EQ(restored.count(), 2);
    desk.set_quote(2002.0, 2002.3);
    EXPECT_EQ(restored.count(), 2) << "the step's quote is not a restore";

    const struct {
        bool enabled, new_session;
        bool session_waiting;
    } rows[] = {{true, true, true}, {false, false, false}, {true, false, false}};
    for (const auto& row : rows) {
        desk.set_fund_challenge(row.enabled, row.new_session);
        EXPECT_EQ(engine.fund_challenge_enabled(), row.enabled);
        EXPECT_EQ(engine.is_new_fund_session(), row.session_waiting) << row.enabled << row.new_session;
    }
    EXPECT_EQ(restored.count(), 5);
}

// A level violation's liquidation closes every position at the one price with its note; a
// reset and the challenge's day start are announced as restores (the reset as a discipline
// change too).
TEST(TradingDeskMoney, LiquidatesResetsAndTakesTheChallengesDayStart) {
    test::NoSlippage no_slippage;
    ScopedRandom pin_random{no_slippage};
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    desk.restore_balance({.initial_balance = 1000.0, .account_balance = 1000.0, .peak_balance = 1000.0});
    for (const char* id : {"a", "b"}) {
        PositionRecord pos;
        pos.trade_id = QString::fromLatin1(id);
        pos.status = QStringLiteral("open");
        pos.type = QStringLiteral("buy");
        pos.lot_size = 0.01;
        pos.open_price = 2000.0;
        pos.open_time = DateTime::from_fields(2024, 3, 4, 9);
        pos.asset = QStringLiteral("XAUUSD");
        engine.restore_position(pos);
    }
    ASSERT_TRUE(desk.liquidate_for_violation(1990.0, DateTime::from_fields(2024, 3, 4, 10)).ok);
    EXPECT_TRUE(engine.positions().empty());
    ASSERT_EQ(engine.trade_history().size(), 2u);
    for (const ClosedTradeRecord& trade : engine.trade_history()) {
        EXPECT_EQ(trade.close_price, 1990.0);
        EXPECT_TRUE(trade.close_note.value_or(QString()).contains(QString::fromUtf8("Thanh lý do vi phạm")));
    }

    QSignalSpy restored(&desk, &TradingDesk::account_restored);
    QSignalSpy discipline(&desk, &TradingDesk::discipline_changed);
    desk.start_fund_session_at(5000.0, QDate(2024, 3, 4));
    EXPECT_EQ(engine.daily_start_balance().value(), 5000.0);
    EXPECT_TRUE(engine.is_new_fund_session());
    desk.clear_fund_day_start();
    EXPECT_FALSE(engine.daily_start_balance().value());
    EXPECT_EQ(restored.count(), 2);
    desk.reset(true, false);
    EXPECT_EQ(restored.count(), 3);
    EXPECT_EQ(discipline.count(), 1);
}

// The capital discipline: what the survey set, what a file load keeps across the asset table
// read again, and a new start that clears it all; each announced once.
TEST(TradingDeskDiscipline, SetsKeepsAcrossAReloadAndResets) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    QSignalSpy discipline(&desk, &TradingDesk::discipline_changed);
    QSignalSpy restored(&desk, &TradingDesk::account_restored);

    auto profile = std::make_shared<UserRiskProfile>();
    profile->risk_level = QStringLiteral("LOW");
    desk.set_risk_profile(profile, {.funding_reference = 500.0,
                                    .funding_reference_source = QStringLiteral("survey"),
                                    .deposit_limit_per_transaction = 100.0,
                                    .recommended_max_fund = 500.0,
                                    .recommended_loss_per_order = 5.0,
                                    .max_fund_after_call_base = 250.0});
    EXPECT_EQ(engine.user_risk_profile, profile);
    EXPECT_EQ(engine.funding_reference, 500.0);
    EXPECT_EQ(engine.funding_reference_source, QStringLiteral("survey"));
    EXPECT_EQ(engine.deposit_limit_per_transaction, 100.0);
    EXPECT_EQ(engine.recommended_loss_per_order, 5.0);
    EXPECT_EQ(engine.max_fund_after_call_base, 250.0);
    EXPECT_EQ(discipline.count(), 1);

    // A file load: the mark taken before the table is read again comes back whole after it.
    const DateTime call = DateTime::from_fields(2024, 3, 4, 9, 30);
    const DateTime until = DateTime::from_fields(2024, 3, 4, 10, 0);
    engine.margin_call_count = 2;
    engine.last_margin_call_time = call;
    engine.lock_until = until;
    const TradingDesk::DisciplineMark mark = desk.discipline_mark();
    engine.user_risk_profile.reset();
    engine.margin_call_count = 0;
    engine.last_margin_call_time.reset();
    engine.lock_until.reset();
    ASSERT_TRUE(desk.select_symbol(QStringLiteral("XAUUSD"), true));
    desk.restore_discipline(mark);
    EXPECT_EQ(engine.user_risk_profile, profile);
    EXPECT_EQ(engine.margin_call_count, 2);
    EXPECT_EQ(engine.last_margin_call_time, call);
    EXPECT_EQ(engine.lock_until, until);
    EXPECT_EQ(discipline.count(), 2);

    // A new start clears the profile, its advice, the calls, the lock and the money totals, and
    // locks funding after a call again.
    engine.lock_funding_enabled = false;
    engine.total_deposited = 300.0;
    engine.total_withdrawn = 50.0;
    engine.total_profit = 20.0;
    engine.total_withdrawn_profit = 10.0;
    desk.reset_discipline();
    EXPECT_FALSE(engine.user_risk_profile);
    EXPECT_FALSE(engine.funding_reference || engine.funding_reference_source || engine.deposit_limit_per_transaction ||
                 engine.recommended_max_fund || engine.recommended_loss_per_order || engine.max_fund_after_call_base);
    EXPECT_EQ(engine.margin_call_count, 0);
    EXPECT_FALSE(engine.last_margin_call_time || engine.lock_until);
    EXPECT_TRUE(engine.lock_funding_enabled);
    EXPECT_EQ(engine.total_deposited + engine.total_withdrawn + engine.total_profit + engine.total_withdrawn_profit, 0.0);
    EXPECT_EQ(discipline.count(), 3);
    EXPECT_EQ(restored.count(), 1);

    // The level's position limit: announced when it moves only.
    desk.set_max_positions(engine.max_positions);
    EXPECT_EQ(discipline.count(), 3);
    desk.set_max_positions(3);
    EXPECT_EQ(engine.max_positions, 3);
    EXPECT_EQ(discipline.count(), 4);
}

// The trading lock: set with its reason, named, lifted; a reason already null is no change.
TEST(TradingDeskDiscipline, LocksNamesAndLiftsTheLock) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    QSignalSpy discipline(&desk, &TradingDesk::discipline_changed);
    const DateTime until = DateTime::from_fields(2024, 3, 4, 10, 0);

    desk.lock_trading(until, QStringLiteral("loss_streak"));
    EXPECT_EQ(engine.lock_until, until);
    EXPECT_EQ(engine.lock_reason.value(), QStringLiteral("loss_streak"));
    desk.name_lock_reason(QStringLiteral("dd_violation"));
    EXPECT_EQ(engine.lock_reason.value(), QStringLiteral("dd_violation"));
    EXPECT_EQ(discipline.count(), 2);

    // A level change lifts the lock and leaves a margin call standing; a cooldown that ran out
    // lowers it too.
    engine.is_margin_call_triggered = true;
    desk.lift_lock();
    EXPECT_FALSE(engine.lock_until);
    EXPECT_TRUE(engine.lock_reason.present());
    EXPECT_FALSE(engine.lock_reason.has_value());
    EXPECT_TRUE(engine.is_margin_call_triggered);
    desk.lock_trading(until, QStringLiteral("dd_violation"));
    desk.lift_lock(true);
    EXPECT_FALSE(engine.is_margin_call_triggered);
    EXPECT_EQ(discipline.count(), 5);

    // Forgetting a reason: announced when one was stored only.
    desk.forget_lock_reason();
    EXPECT_EQ(discipline.count(), 5);
    desk.name_lock_reason(QStringLiteral("loss_streak"));
    desk.forget_lock_reason();
    EXPECT_FALSE(engine.lock_reason.has_value());
    EXPECT_EQ(discipline.count(), 7);
}


// The penalty record put back from the settings, a margin call and the deposit control switch
// each reach the engine and are announced, so that the lock badge follows them.
TEST(TradingDeskDiscipline, PutsBackThePenaltyAndAnnouncesEachChange) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    const TradingSystem& engine = desk.engine();
    QSignalSpy discipline(&desk, &TradingDesk::discipline_changed);
    const DateTime until = DateTime::from_fields(2024, 3, 4, 10, 0);
    const DateTime call = DateTime::from_fields(2024, 3, 4, 9, 0);

    desk.restore_lock_until(until);
    desk.restore_lock_reason(QStringLiteral("margin_call"));
    desk.restore_margin_calls(2, call);
    EXPECT_EQ(engine.lock_until, until);
    EXPECT_EQ(engine.lock_reason.value(), QStringLiteral("margin_call"));
    EXPECT_EQ(engine.margin_call_count, 2);
    EXPECT_EQ(engine.last_margin_call_time, call);
    // A null reason read back stays present, as the settings had it.
    desk.restore_lock_reason(std::nullopt);
    EXPECT_TRUE(engine.lock_reason.present());
    EXPECT_FALSE(engine.lock_reason.has_value());
    EXPECT_EQ(discipline.count(), 4);

    desk.toggle_lock_funding(false);
    EXPECT_FALSE(engine.lock_funding_enabled);
    EXPECT_GE(desk.register_margin_call(DateTime::from_fields(2024, 3, 4, 11, 0)).first, 1);
    EXPECT_EQ(discipline.count(), 6);
}

// A booking on the desk; the message it was refused with, none for one that has no result to
// carry it ("ok" when it was booked).
using Booking = std::function<std::optional<QString>(TradingDesk&)>;
struct BookingRow {
    const char* name;
    Booking book;
    bool announced;  // refused without a result: announced as booking_refused
    void (*prepare)(TradingDesk&) = nullptr;  // what the booking needs beyond set_up_account's
};

// An account whose figures stand at its floor, by the judge the window would be.
struct FloorReached final : StopOutJudge {
    bool may_act() override { return true; }
    std::optional<StopOutFigures> figures() override {
        StopOutFigures f;
        f.holds = true;
        f.equity = 1.0;
        f.floor = 2.0;
        return f;
    }
};
FloorReached floor_reached;

const DateTime BOOKED_AT = DateTime::from_fields(2024, 3, 4, 10);

std::vector<BookingRow> every_booking() {
    const DateTime at = BOOKED_AT;
    const auto result = [](const ActionResult& r) { return r.ok ? std::optional<QString>(QStringLiteral("ok")) : r.message; };
    const auto took = [](bool done) { return done ? std::optional<QString>(QStringLiteral("ok")) : std::nullopt; };
    return {
        {"an order", [=](TradingDesk& d) { return result(d.place_order(QStringLiteral("buy"), 2000.0, 2000.2, at, 0.01)); }, false},
        {"a close", [=](TradingDesk& d) { return result(d.close_position(0, 2000.0, 2000.2, at)); }, false},
        {"a close of all", [=](TradingDesk& d) { return result(d.close_all_positions(2000.0, 2000.2, at, std::nullopt)); }, false},
        {"a batch close", [=](TradingDesk& d) {
             return result(d.close_all_positions_as_batch(2000.0, 2000.2, at, false, std::nullopt, true, false));
         }, false},
        {"a liquidation", [=](TradingDesk& d) { return result(d.liquidate_for_violation(2000.0, at)); }, false},
        {"a deposit", [=](TradingDesk& d) { return result(d.add_funds(5.0, at)); }, false},
        {"a withdrawal", [=](TradingDesk& d) { return result(d.withdraw_funds(5.0, at)); }, false},
        {"a trailing stop on", [=](TradingDesk& d) { return result(d.enable_trailing_sl(0, 5.0)); }, false},
        {"a trailing stop off", [=](TradingDesk& d) { return result(d.disable_trailing_sl(0)); }, false},
        {"a stop loss", [=](TradingDesk& d) { return took(d.set_stop_loss(0, 1995.0)); }, true},
        {"a take profit", [=](TradingDesk& d) { return took(d.set_take_profit(0, std::nullopt)); }, true},
        {"a trailing stop removed", [=](TradingDesk& d) { return took(d.remove_trailing_stop(0)); }, true},
        {"a wipe of the account", [=](TradingDesk& d) { return result(d.wipe_account()); }, false},
        {"a close of the challenge's positions", [=](TradingDesk& d) {
             return result(d.close_fund_positions(2000.0, 2000.2, at, QStringLiteral("end")));
         }, false, [](TradingDesk& d) {
             PositionRecord pos = d.engine().positions().front();
             pos.note = QString::fromLatin1(FUND_NOTE_TAG);
             d.replace_positions({pos});
         }},
        // No result carries the refusal of a stop-out or an exit: it is the desk's own, told by
        // whoever gave it.
        {"a stop-out", [=](TradingDesk& d) {
             return d.judge_stop_out(2000.0, 2000.2, at) ? std::optional<QString>(QStringLiteral("ok")) : d.booking_refusal();
         }, false, [](TradingDesk& d) { d.set_stop_out_judge(&floor_reached); }},
        {"an exit at the stop loss", [=](TradingDesk& d) {
             return d.check_sl_tp(1985.0, 1985.2, at).empty() ? d.booking_refusal() : std::optional<QString>(QStringLiteral("ok"));
         }, false, [](TradingDesk& d) {
             // Without its trailing stop, which would move the stop on the way down (no booking).
             PositionRecord pos = d.engine().positions().front();
             pos.trailing_sl_enabled = false;
             d.replace_positions({pos});
         }},
    };
}

// A desk with 1 000 $ and one buy with its stop, target and trailing stop, at a quote.
void set_up_account(TradingDesk& desk) {
    TradingSystem& engine = test::engine_of(desk);
    engine.lock_funding_enabled = false;
    desk.restore_balance({.initial_balance = 1000.0, .account_balance = 1000.0, .peak_balance = 1000.0});
    PositionRecord pos = test::exit_position("buy", 2000.0, 0.01, "a");
    pos.stop_loss = 1990.0;
    pos.take_profit = 2010.0;
    pos.trailing_sl_enabled = true;
    pos.trailing_distance = 5.0;
    engine.restore_position(pos);
    desk.set_quote(2000.0, 2000.2, BOOKED_AT);
}

// The account's money, records and the stop, target and trailing stop of each position.
QStringList account_of(const TradingSystem& engine) {
    QStringList out{QString::number(engine.account_balance, 'f', 2), QString::number(engine.total_deposited, 'f', 2),
                    QString::number(engine.total_withdrawn, 'f', 2), QString::number(engine.trade_history().size()),
                    QString::number(engine.funding_history().size())};
    for (const PositionRecord& p : engine.positions())
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(p.trade_id.value_or(QString()))
                   .arg(p.stop_loss.value_or(0.0))
                   .arg(p.take_profit.value_or(0.0))
                   .arg(p.trailing_sl_enabled.value_or(false));
    return out;
}

// Every announcement of a change of the account, counted.
struct AccountSpies {
    explicit AccountSpies(TradingDesk& desk)
        : positions(&desk, &TradingDesk::positions_changed), history(&desk, &TradingDesk::history_changed),
          funding(&desk, &TradingDesk::funding_changed), money(&desk, &TradingDesk::account_changed),
          trader(&desk, &TradingDesk::trader_changed), refused(&desk, &TradingDesk::booking_refused) {}
    int changes() const { return int(positions.count() + history.count() + funding.count() + money.count() + trader.count()); }
    QSignalSpy positions, history, funding, money, trader, refused;
};

// An account that takes no booking: each booking is refused with the reason given, and the account
// (its money, its records, the stop and target of its position) and its announcements stay as they
// were; a booking with no result to carry the refusal announces it. Accepted again, the same
// booking reaches the engine.
TEST(TradingDeskRefusal, EveryBookingIsRefusedWithItsReasonAndChangesNothingUntilAccepted) {
    test::NoSlippage no_slippage;
    ScopedRandom pin_random{no_slippage};
    const QString reason = QStringLiteral("Dữ liệu này đang được một bản Tessaro khác đang chạy mở");
    for (const BookingRow& row : every_booking()) {
        SCOPED_TRACE(row.name);
        TradingDesk desk(QStringLiteral("XAUUSD"));
        set_up_account(desk);
        if (row.prepare) row.prepare(desk);
        const TradingSystem& engine = desk.engine();
        const QStringList before = account_of(engine);

        desk.refuse_bookings(reason);
        ASSERT_EQ(desk.booking_refusal(), reason);
        AccountSpies spies(desk);
        EXPECT_EQ(row.book(desk), row.announced ? std::nullopt : std::optional<QString>(reason));
        EXPECT_EQ(account_of(engine), before);
        EXPECT_EQ(spies.changes(), 0);
        ASSERT_EQ(spies.refused.count(), row.announced ? 1 : 0);
        if (row.announced) {
            EXPECT_EQ(spies.refused.front().front().toString(), reason);
        }

        desk.accept_bookings();
        EXPECT_FALSE(desk.booking_refusal());
        EXPECT_NE(row.book(desk), std::optional<QString>(reason));
        EXPECT_NE(account_of(engine), before) << "accepted, the booking reaches the engine";
        EXPECT_EQ(spies.refused.count(), row.announced ? 1 : 0);
    }
}

// The gate the window hands while the account's file has no lock is asked once before each
// booking, and never by the quote, the exit check or a valuation. A gate that lets the booking go
// books it; one that names a reason refuses that booking and every later one with it, without being
// asked again, and the refusal it told is not announced a second time. Before, the desk knew only
// what the window had told it: the first booking after another program took the file was made.
TEST(TradingDeskRefusal, TheGateIsAskedBeforeEachBookingAndItsRefusalStandsForEveryLaterOne) {
    test::NoSlippage no_slippage;
    ScopedRandom pin_random{no_slippage};
    const QString reason = QStringLiteral("Dữ liệu này đang được một bản Tessaro khác đang chạy mở");
    for (const bool refuses : {false, true}) {
        for (const BookingRow& row : every_booking()) {
            SCOPED_TRACE(std::string(row.name) + (refuses ? ", refused" : ", let go"));
            TradingDesk desk(QStringLiteral("XAUUSD"));
            set_up_account(desk);
            if (row.prepare) row.prepare(desk);
            const TradingSystem& engine = desk.engine();
            int asked = 0;
            desk.set_booking_gate([&]() -> std::optional<QString> {
                ++asked;
                return refuses ? std::optional<QString>(reason) : std::nullopt;
            });
            const QStringList before = account_of(engine);
            AccountSpies spies(desk);
            const std::optional<QString> booked = row.book(desk);
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(spies.refused.count(), 0) << "the gate told its own refusal";
            if (!refuses) {
                EXPECT_EQ(booked, QStringLiteral("ok"));
                EXPECT_NE(account_of(engine), before);
                EXPECT_FALSE(desk.booking_refusal());
                // Not bookings: the replay's quote, its exit check and the valuations.
                desk.set_step_quote(2000.1, 2000.3, BOOKED_AT);
                (void)desk.check_sl_tp(2000.1, 2000.3, BOOKED_AT);
                (void)desk.calculate_unrealized_profit();
                (void)desk.is_deposit_locked(BOOKED_AT);
                EXPECT_EQ(asked, 1);
                continue;
            }
            EXPECT_EQ(booked, row.announced ? std::nullopt : std::optional<QString>(reason));
            EXPECT_EQ(account_of(engine), before);
            EXPECT_EQ(spies.changes(), 0);
            EXPECT_EQ(desk.booking_refusal(), reason);
            // Refused from then on, as by refuse_bookings, and the gate is not asked again.
            EXPECT_EQ(row.book(desk), row.announced ? std::nullopt : std::optional<QString>(reason));
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(spies.refused.count(), row.announced ? 1 : 0);
            EXPECT_EQ(account_of(engine), before);
        }
    }
}

// A gate that drops itself while it is asked (the window's, once it took the lock) lets that booking
// go, and no later booking asks.
TEST(TradingDeskRefusal, AGateThatDropsItselfWhileAskedIsNotAskedAgain) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    set_up_account(desk);
    int asked = 0;
    desk.set_booking_gate([&]() -> std::optional<QString> {
        ++asked;
        desk.set_booking_gate({});
        return std::nullopt;
    });
    EXPECT_TRUE(desk.add_funds(5.0, BOOKED_AT).ok);
    EXPECT_TRUE(desk.add_funds(5.0, BOOKED_AT).ok);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(desk.booking_refusal());
}

}  // namespace
}  // namespace tessaro
