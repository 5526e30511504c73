// What the real window does when its trading desk announces: a booked order, a close the trader
// made, a pending order and the replay step reach the positions panel, the account bar and the
// history in the order and at the moment they always did, and the replay step's refreshes keep
// their pace. Each panel announces its own refreshes.

#include "chart_window_fixtures.h"

#include "app/account_bar/account_bar.h"
#include "app/history/history_panel.h"
#include "app/positions/positions_panel.h"
#include "trading/currency_converter.h"
#include "app/panel_pace.h"
#include "support/clock.h"
#include "trading/trading_desk.h"

#include <QMessageBox>
#include <QTableWidget>

#include <stdexcept>

namespace tessaro::test {
namespace {

class WiredWindow : public VavororeZiz {
public:
    AnsweredOnboardingBoxes _onboarding_boxes{*this};
    explicit WiredWindow(WindowOptions options) : VavororeZiz(std::move(options)) {
        QObject::connect(positions_panel, &PositionsPanel::positions_table_updated, this, [this] { calls.push_back("positions"); });
        QObject::connect(account_bar, &AccountBar::account_bar_updated, this, [this] { calls.push_back("equity"); });
        QObject::connect(history_panel, &HistoryPanel::history_table_updated, this, [this] { calls.push_back("history"); });
    }
    std::vector<QString> calls;
};

class DeskWiringTest : public ChartWindowTest {
protected:
    void TearDown() override {
        window.reset();
        ChartWindowTest::TearDown();
    }
    WiredWindow& make() {
        window = std::make_unique<WiredWindow>(options());
        window->exec_stop_out_box = [](QMessageBox& box) { ADD_FAILURE() << "stop-out: " << box.text().toStdString(); };
        master = add_master_chart(*window, 2001.0, 2001.5);
        flush();
        // The account bar counts the funding, the engine the balance.
        FundingRecord deposit;
        deposit.amount = 10000;
        window->trading_system->restore_funding_record(deposit);
        window->trading_system->account_balance = 10000;
        window->trading_system->leverage = 100;
        window->calls.clear();
        return *window;
    }
    std::unique_ptr<WiredWindow> window;
    ChartWidget* master = nullptr;
};

TEST_F(DeskWiringTest, ABookedOrderReachesTheTableAndTheBarOnceAfterItReturns) {
    WiredWindow& w = make();
    ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01)).ok);
    EXPECT_TRUE(w.calls.empty()) << "nothing is refreshed before the order returns";
    EXPECT_FALSE(w.positions_panel->holds_valuation()) << "the cached valuation goes at once";
    flush();
    EXPECT_EQ(w.calls, (std::vector<QString>{"positions", "equity"}));
    EXPECT_EQ(w.positions_panel->table()->rowCount(), 2) << "the total and the new position";
    // The bar shows the margin the new position holds.
    ASSERT_TRUE(w.trading_system->last_equity_info());
    EXPECT_GT(*w.trading_system->last_equity_info()->used_margin, 0.0);
    EXPECT_EQ(w.account_bar->margin_value()->text(), w.converter->format(*w.trading_system->last_equity_info()->used_margin));

    // In skip mode the booking reaches no table.
    w.calls.clear();
    w.skip_ui_update = true;
    ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01)).ok);
    flush();
    EXPECT_TRUE(w.calls.empty());
}

TEST_F(DeskWiringTest, ATradersCloseRefreshesTableBarAndHistoryAtOnce) {
    WiredWindow& w = make();
    ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01)).ok);
    flush();
    w.calls.clear();
    ASSERT_TRUE(master->close_position(0, QStringLiteral("tay")).ok);
    EXPECT_EQ(w.calls, (std::vector<QString>{"positions", "equity", "history"}));
    EXPECT_EQ(w.positions_panel->table()->rowCount(), 1) << "the total row alone";

    // A stop the trader removes from a chart reaches the table alone.
    ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01), 1990.0).ok);
    flush();
    w.calls.clear();
    master->remove_level(0, QStringLiteral("sl"));
    master->announce_trader_edit(0);
    EXPECT_EQ(w.calls, std::vector<QString>{"positions"});
    EXPECT_FALSE(w.trading_system->positions()[0].stop_loss);
}

// A history listener that throws, whatever it throws, stays in the window: the close stands, the
// announcer goes on, and the failure is written once per kind however often it comes back.
TEST_F(DeskWiringTest, AThrowingHistoryRebuildLeavesTheCloseStanding) {
    WiredWindow& w = make();
    QObject::connect(w.history_panel, &HistoryPanel::history_table_updated, &w, [] { throw 7; });
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01)).ok);
        flush();
        EXPECT_NO_THROW(EXPECT_TRUE(master->close_position(0, QStringLiteral("tay")).ok));
        EXPECT_TRUE(w.trading_system->positions().empty());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Tessaro core] VavororeZiz::_follow_trader_closes_in_history (history table) failed: unknown: an "
              "exception of unknown type\n");
    EXPECT_EQ(w.trading_system->trade_history().size(), 2u);
}

TEST_F(DeskWiringTest, AnEngineCloseWaitsForTheStepsRefresh) {
    WiredWindow& w = make();
    ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01), 1990.0).ok);
    flush();
    w.calls.clear();
    w.trading_system->check_sl_tp(1989.0, 1989.5, at(2024, 3, 4, 0, 11));
    ASSERT_TRUE(w.trading_system->positions().empty());
    flush();
    EXPECT_TRUE(w.calls.empty()) << "the stop's close shows at the step's own refresh";
}

TEST_F(DeskWiringTest, APendingOrderReachesTheTable) {
    WiredWindow& w = make();
    master->add_pending_order("buy_limit", "1990", "0.01", "", "", false, "0.0", nullptr);
    ASSERT_EQ(master->pending_orders().size(), 1u);
    EXPECT_EQ(w.calls, std::vector<QString>{"positions"});
    EXPECT_EQ(w.positions_panel->table()->rowCount(), 2);
}

TEST_F(DeskWiringTest, TheStepsRefreshesKeepTheirPaceTableFirst) {
    FixedClock clock(DateTime::from_fields(2024, 1, 1), 0.0);
    ScopedClock pin(clock);
    WiredWindow& w = make();
    // The table at most every 0.12 s, the bar every 0.25 s, both the first time and on a new candle.
    const struct {
        double at_s;
        bool new_candle;
        std::vector<QString> calls;
    } rows[] = {{0.0, false, {"positions", "equity"}},
                {0.10, false, {}},
                {0.13, false, {"positions"}},
                {0.26, false, {"positions", "equity"}},
                {0.27, true, {"positions", "equity"}}};
    for (const auto& row : rows) {
        w.calls.clear();
        clock.set_monotonic(row.at_s);
        w.desk->announce_step_checked(row.new_candle);
        EXPECT_EQ(w.calls, row.calls) << row.at_s;
    }
}

TEST(PanelPace, RefreshesAtItsIntervalAndReportsOncePerFiveSeconds) {
    FixedClock clock(DateTime::from_fields(2024, 1, 1), 0.0);
    ScopedClock pin(clock);
    PanelPace pace(0.12, QStringLiteral("positions-ui"));
    const struct {
        double at_s;
        bool force, due;
    } rows[] = {{0.0, false, true}, {0.10, false, false}, {0.13, false, true}, {0.14, true, true}, {0.20, false, false}};
    for (const auto& row : rows) {
        clock.set_monotonic(row.at_s);
        EXPECT_EQ(pace.due(row.force), row.due) << row.at_s;
    }

    testing::internal::CaptureStderr();
    for (const double at_s : {0.0, 1.0, 5.5}) {
        clock.set_monotonic(at_s);
        pace.report(std::runtime_error("table"));
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "[Tessaro core] positions-ui: runtime_error: table\n"
                   "[Tessaro core] positions-ui: runtime_error: table\n")
        << "at 0 s and 5.5 s, not at 1 s";
}

}  // namespace
}  // namespace tessaro::test
