// The equity history of the fund-challenge chart: its points and daily floors, the trades it takes
// and the live point.

#include "challenge_fixtures.h"
#include "platform/base/error.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::at;
using test::ChallengeDesk;
using test::fund_trade;

using Points = std::vector<EquityHistoryPoint>;

// Capital 500 with a 10 % daily loss limit.
struct SmallChallenge : ChallengeDesk {
    SmallChallenge() : ChallengeDesk("500 USD") {
        host.set_fund("daily_loss", "10");
        engine.set_floating(0.0);
    }
};

TEST(FundEquityHistory, OnePointPerTradeWithTheFloorOfItsDay) {
    SmallChallenge desk;
    EXPECT_EQ(desk.engine.get_equity_chart_history(), (Points{{500.0, 450.0}}));

    // Listed out of close order; the points come in close order.
    desk.engine.replace_trade_history({fund_trade(10.0, at(2024, 3, 2, 9)), fund_trade(40.0, at(2024, 3, 1, 9)),
                                 fund_trade(-20.0, at(2024, 3, 1, 17))});
    EXPECT_EQ(desk.engine.get_equity_chart_history(), (Points{{500.0, 450.0}, {540.0, 450.0}, {520.0, 450.0},
                                                              {530.0, 468.0}}));

    // A live equity apart from the closed trades adds a point at the live day start's floor.
    test::set_day_start(desk.engine, 520.0, desk.engine.daily_start_date().value());
    desk.engine.set_floating(15.0);
    EXPECT_EQ(desk.engine.get_equity_chart_history(), (Points{{500.0, 450.0}, {540.0, 450.0}, {520.0, 450.0},
                                                              {530.0, 468.0}, {545.0, 468.0}}));
}

TEST(FundEquityHistory, WhichTradesCount) {
    SmallChallenge desk;
    desk.host.set_fund("created_time", "2024-03-01T08:00:00");
    ClosedTradeRecord replay_closed = fund_trade(5.0, std::nullopt, "untagged counts here");
    replay_closed.close_time = at(2024, 3, 1, 10);
    ClosedTradeRecord no_close = fund_trade(7.0, std::nullopt);
    no_close.close_time.reset();
    ClosedTradeRecord profit_key_missing = fund_trade(std::nullopt, at(2024, 3, 1, 12));
    desk.engine.replace_trade_history({fund_trade(100.0, at(2024, 3, 1, 7, 59, 59)), replay_closed, no_close,
                                 profit_key_missing, fund_trade(-3.0, at(2024, 3, 1, 8))});
    // The live status counts only the tagged trades closed on the wall clock (497), so it adds a
    // live point apart from the untagged trade's running balance.
    EXPECT_EQ(desk.engine.get_equity_chart_history(),
              (Points{{500.0, 450.0}, {497.0, 450.0}, {502.0, 450.0}, {497.0, 450.0}}));

    // An unreadable start takes the earlier trade too.
    desk.host.set_fund("created_time", "whenever");
    EXPECT_EQ(desk.engine.get_equity_chart_history(),
              (Points{{500.0, 450.0}, {600.0, 450.0}, {597.0, 450.0}, {602.0, 450.0}, {597.0, 450.0}}));
}

TEST(FundEquityHistory, NoHistoryWithoutARunningChallenge) {
    for (const char* package : {"0 USD", "-500 USD", "five hundred", ""}) {
        SCOPED_TRACE(package);
        ChallengeDesk desk(package);
        EXPECT_TRUE(desk.engine.get_equity_chart_history().empty());
    }
    {
        SmallChallenge desk;
        desk.host.set_fund("daily_loss", "ten");
        EXPECT_TRUE(desk.engine.get_equity_chart_history().empty());
    }
    {
        SmallChallenge desk;
        desk.host.set_fund("enabled", "0");
        EXPECT_TRUE(desk.engine.get_equity_chart_history().empty());
        desk.host.file.remove_section(QStringLiteral("FundChallenge"));
        EXPECT_TRUE(desk.engine.get_equity_chart_history().empty());
        desk.host.set_fund("enabled", "2");
        EXPECT_THROW(desk.engine.get_equity_chart_history(), Error);
    }
    test::ChallengeEngine alone(QStringLiteral("XAUUSD"));
    EXPECT_TRUE(alone.get_equity_chart_history().empty());

    ChallengeDesk desk("5,000 USD");
    EXPECT_EQ(desk.engine.get_equity_chart_history(), (Points{{5000.0, 4750.0}}));
}

}  // namespace
}  // namespace tessaro
