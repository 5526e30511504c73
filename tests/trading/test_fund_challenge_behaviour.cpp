// Behaviour tracking of the fund-challenge summary: quick re-entries after a loss, risk increases,
// overtrading bursts, the openings that take part, and the settings' bounds.

#include "challenge_fixtures.h"
#include "trading/fund_challenge_p.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

using test::at;
using test::ChallengeDesk;

// Most scenarios count their minutes from this instant. It lies three days after the challenge
// start set in `TrackedChallenge`, so trades placed minutes around it belong to the challenge.
const DateTime T10 = at(2024, 3, 4, 10);

// Takes fractions and negative values: 2.0 + 1.0 / 60 gives 121 seconds after `t`, and -0.5 gives
// 30 seconds before it.
DateTime minutes_after(DateTime t, double minutes) { return t.add_seconds(minutes * 60); }

struct TrackedChallenge : ChallengeDesk {
    TrackedChallenge() { host.set_fund("created_time", "2024-03-01T09:00:00"); }

    // A closed challenge trade opened and closed on the wall clock.
    void closed(double profit, std::optional<DateTime> opened, DateTime closed_at, double lot = 0.1,
                double planned_risk = 0.0) {
        ClosedTradeRecord t = test::fund_trade(profit, closed_at);
        t.real_open_time = opened;
        t.lot_size = lot;
        t.planned_risk_usd = planned_risk;
        engine.restore_trade(t);
    }
    // An open challenge position.
    // `edit` finishes the record before it is put in.
    const PositionRecord& opened(DateTime at_time, double lot = 0.1, double planned_risk = 0.0,
                                 const std::function<void(PositionRecord&)>& edit = {}) {
        PositionRecord pos;
        pos.status = QStringLiteral("open");
        pos.note = QStringLiteral("([Fund]) entry");
        pos.real_open_time = at_time;
        pos.lot_size = lot;
        pos.planned_risk_usd = planned_risk;
        // Runs after the defaults so that it can replace the tag or the status set above. The
        // check is needed because calling an empty std::function throws.
        if (edit) edit(pos);
        engine.restore_position(pos);
        return engine.positions().back();
    }
    // Asks the engine for a new summary on each call, so a test can add records or change a
    // setting and compare again. The braces fill the struct by position, so the four values must
    // stay in the order of its fields.
    detail::BehaviourCounters counters() {
        const FundChallengeSummary s = engine.get_fund_challenge_metrics().summary.value_or(FundChallengeSummary{});
        return {s.revenge_trade_signals, s.quick_reentry_after_loss_count, s.risk_increase_after_loss_count,
                s.overtrading_events};
    }
};

// {revenge signals, quick re-entries, risk increases, overtrading events}
using Counters = detail::BehaviourCounters;

TEST(FundBehaviour, QuickReentryWindow) {
    struct Case {
        const char* name;
        double gap_minutes;
        long long quick;
    };
    // The window is the default of two minutes with both ends included: a gap of 120 seconds or of
    // zero counts, 121 seconds does not, and an opening before the loss closed is no re-entry.
    const Case cases[] = {{"two minutes", 2.0, 1}, {"a second more", 2.0 + 1.0 / 60, 0}, {"the same instant", 0.0, 1},
                          {"opened before the loss closed", -0.5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackedChallenge desk;
        desk.closed(-50.0, minutes_after(T10, -30), T10);
        desk.opened(minutes_after(T10, c.gap_minutes));
        EXPECT_EQ(desk.counters().quick_reentry_after_loss_count, c.quick);
    }
}

TEST(FundBehaviour, RiskIncreaseAfterALoss) {
    struct Case {
        const char* name;
        double loss_lot, loss_risk, entry_lot, entry_risk;
        bool increased;
    };
    // The default factor is 1.5 and is reached by equality: 150 / 100 counts, 149 / 100 does not.
    // Either measure is enough, so a lot of 0.2 against 0.1 counts although the risk grew only
    // 1.49 times. With no risk recorded for the loss, the 500 of the entry has nothing to be
    // compared with and only the lots decide.
    const Case cases[] = {
        {"risk at 150 percent", 0.1, 100.0, 0.1, 150.0, true},
        {"risk just below", 0.1, 100.0, 0.1, 149.0, false},
        {"lot doubled", 0.1, 100.0, 0.2, 149.0, true},
        {"loss risk not recorded, lot decides", 0.1, 0.0, 0.1, 500.0, false},
        {"loss risk not recorded, larger lot", 0.1, 0.0, 0.2, 0.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackedChallenge desk;
        desk.closed(-50.0, minutes_after(T10, -30), T10, c.loss_lot, c.loss_risk);
        desk.opened(minutes_after(T10, 1), c.entry_lot, c.entry_risk);
        const long long n = c.increased ? 1 : 0;
        // The quick re-entry is counted in each case, but the revenge signal appears only together
        // with the risk increase.
        EXPECT_EQ(desk.counters(), (Counters{n, 1, n, 0}));
    }
}

TEST(FundBehaviour, OneLossIsTheReferenceOfEveryReentryUntilALaterLoss) {
    TrackedChallenge desk;
    desk.closed(-50.0, minutes_after(T10, -30), T10, 0.1);
    desk.closed(20.0, minutes_after(T10, 0.5), minutes_after(T10, 5), 0.2);  // a win, re-entered with double the lot
    // Both openings lie within two minutes of the loss and are measured against its lot: 0.2 / 0.1
    // = 2. Measured against the re-entry before it, this one would be 0.2 / 0.2 = 1 and no
    // increase.
    desk.opened(minutes_after(T10, 1.5), 0.2);
    EXPECT_EQ(desk.counters(), (Counters{2, 2, 2, 0}));

    // A closed trade without a wall-clock opening is no re-entry, but its loss is a reference.
    desk.closed(-10.0, std::nullopt, minutes_after(T10, 30), 0.5);
    // The third quick re-entry proves that the reference moved: this opening is one minute after
    // the new loss, but 31 minutes after the one at T10.
    desk.opened(minutes_after(T10, 31), 0.6);  // 1.2 x the lot: no increase
    EXPECT_EQ(desk.counters(), (Counters{2, 3, 2, 0}));

    // A trade that broke even is no loss.
    TrackedChallenge even;
    even.closed(0.0, minutes_after(T10, -30), T10);
    even.opened(minutes_after(T10, 1));
    EXPECT_EQ(even.counters(), (Counters{0, 0, 0, 0}));
}

TEST(FundBehaviour, WhichOpenPositionsTakePart) {
    struct Case {
        const char* name;
        const char* note;
        const char* status;
        double opened_minutes;  // after the loss
        bool counts;
    };
    // Each rejected case differs from the first in one field. The last offset is four days, which
    // puts the opening on 29 February, before the challenge start on 1 March at 09:00.
    const Case cases[] = {
        {"a challenge position", "([Fund]) x", "open", 1.0, true},
        {"untagged", "x", "open", 1.0, false},
        {"not open", "([Fund]) x", "closed", 1.0, false},
        {"opened before the challenge", "([Fund]) x", "open", -60 * 24 * 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackedChallenge desk;
        // This loss was opened on 28 February, before the challenge, and still serves as the
        // reference in the first case, since its close falls inside the challenge.
        desk.closed(-50.0, minutes_after(T10, -60 * 24 * 5), T10);
        desk.opened(minutes_after(T10, c.opened_minutes), 0.1, 0.0, [&](PositionRecord& pos) {
            pos.note = QString::fromUtf8(c.note);
            pos.status = QString::fromUtf8(c.status);
        });
        EXPECT_EQ(desk.counters().quick_reentry_after_loss_count, c.counts ? 1 : 0);
    }
    // The tag in an older record's `open_note`, and a risk worked out from the stop.
    TrackedChallenge desk;
    desk.closed(-50.0, minutes_after(T10, -30), T10, 0.1, 100.0);
    desk.opened(minutes_after(T10, 1), 0.1, 0.0, [](PositionRecord& pos) {
        pos.note.reset();
        // Values in `extra` are JSON text, hence the inner quotes around the string. The note is
        // reset first so that the tag can come only from here.
        pos.extra.insert_or_assign("open_note", "\"([Fund]) older\"");
        pos.open_price = 2000.0;
        // The lots are equal and no risk is planned, so the increase can come only from this
        // figure: 150 / 100 reaches the factor of 1.5.
        pos.stop_loss = 1985.0;  // 15 x 0.1 x 100 = 150 USD
    });
    EXPECT_EQ(desk.counters(), (Counters{1, 1, 1, 0}));
}

TEST(FundBehaviour, OvertradingBursts) {
    TrackedChallenge desk;
    // A winning trade takes the challenge past NO_TRADES_YET without adding a loss that the
    // openings could refer to.
    desk.closed(5.0, at(2024, 3, 2, 10), at(2024, 3, 2, 11));  // the challenge is under way
    // The default limit is four openings in ten minutes, so the fifth, at minute 8, makes the
    // event. Further openings in the same run add none.
    for (const double minute : {0.0, 2.0, 4.0, 6.0, 8.0}) desk.opened(minutes_after(T10, minute));
    EXPECT_EQ(desk.counters().overtrading_events, 1);
    desk.opened(minutes_after(T10, 9));  // a sixth in the same run
    EXPECT_EQ(desk.counters().overtrading_events, 1);
    // Four openings only reach the limit. The fifth, at minute 68, passes it and starts a second
    // event, because the first run is long over.
    for (const double minute : {60.0, 62.0, 64.0, 66.0}) desk.opened(minutes_after(T10, minute));
    EXPECT_EQ(desk.counters().overtrading_events, 1);
    desk.opened(minutes_after(T10, 68));
    EXPECT_EQ(desk.counters().overtrading_events, 2);

    // Openings exactly ten minutes apart share a window.
    for (const auto& [last, events] : {std::pair{10.0, 1LL}, std::pair{10.0 + 1.0 / 60, 0LL}}) {
        TrackedChallenge edge;
        edge.closed(5.0, at(2024, 3, 2, 10), at(2024, 3, 2, 11));
        // With the last opening at minute 10 all five share the window. One second later the first
        // has dropped out, and the four that are left do not exceed the limit.
        for (const double minute : {0.0, 3.0, 6.0, 9.0, last}) edge.opened(minutes_after(T10, minute));
        EXPECT_EQ(edge.counters().overtrading_events, events);
    }
}

TEST(FundBehaviour, TrackingOffCountsNothing) {
    TrackedChallenge desk;
    desk.host.set_fund("behavior_tracking", "false");
    desk.closed(-50.0, minutes_after(T10, -30), T10, 0.1);
    for (const double minute : {0.0, 1.0, 2.0, 3.0, 4.0}) desk.opened(minutes_after(T10, minute), 0.5);
    const FundChallengeSummary s = desk.engine.get_fund_challenge_metrics().summary.value();
    EXPECT_FALSE(s.behavior_tracking_enabled);
    EXPECT_EQ(desk.counters(), (Counters{0, 0, 0, 0}));

    // The switch is read again on each call, so the same records now count. Openings at minutes 0,
    // 1 and 2 are within two minutes of the loss, each with five times its lot, and the five
    // openings together make one burst.
    desk.host.set_fund("behavior_tracking", "true");
    EXPECT_EQ(desk.counters(), (Counters{3, 3, 3, 1}));
}

TEST(FundBehaviour, SettingsBoundsAndFallbacks) {
    struct Case {
        const char* key;
        const char* value;
        double expected;
    };
    // Readable numbers below the minimum are raised to it, and text that is no number gives the
    // default. Not-a-number ends at the minimum for the revenge window, while infinity gives the
    // default for the trade limit. That limit drops its fraction: 3.9 becomes 3.
    const Case cases[] = {
        {"revenge_window_minutes", "0", 0.1},       {"revenge_window_minutes", "7.5", 7.5},
        {"revenge_window_minutes", "nan", 0.1},     {"revenge_window_minutes", "soon", 2.0},
        {"risk_after_loss_percent", "50", 1.0},     {"risk_after_loss_percent", "200", 2.0},
        {"risk_after_loss_percent", "1,5", 1.5},    {"overtrade_max_trades", "3.9", 3},
        {"overtrade_max_trades", "1", 2},           {"overtrade_max_trades", "-7", 2},
        {"overtrade_max_trades", "inf", 4},         {"overtrade_max_trades", "many", 4},
        {"overtrade_window_minutes", "0.5", 1.0},   {"overtrade_window_minutes", "", 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        test::FakeChallengeHost host;
        host.set_fund(c.key, c.value);
        const detail::BehaviourSettings s = detail::read_behaviour_settings(host.file);
        const std::string key = c.key;
        // The risk setting is written in percent but held as a factor, so 200 is compared as 2.0
        // and 50, which would be 0.5, as the minimum of 1.0.
        const double read = key == "revenge_window_minutes"    ? s.revenge_window_minutes
                            : key == "risk_after_loss_percent" ? s.risk_after_loss_multiplier
                            : key == "overtrade_max_trades"    ? double(s.overtrade_max_trades)
                                                               : s.overtrade_window_minutes;
        EXPECT_EQ(read, c.expected);
    }
    test::FakeChallengeHost host;
    // Writes none of the behaviour keys, so the values below are the defaults that the other tests
    // here count on.
    host.set_fund("enabled", "true");
    const detail::BehaviourSettings defaults = detail::read_behaviour_settings(host.file);
    EXPECT_TRUE(defaults.tracking);
    EXPECT_EQ(defaults.revenge_window_minutes, 2.0);
    EXPECT_EQ(defaults.risk_after_loss_multiplier, 1.5);
    EXPECT_EQ(defaults.overtrade_max_trades, 4);
    EXPECT_EQ(defaults.overtrade_window_minutes, 10.0);
}

}  // namespace
}  // namespace tessaro
