// What the real window does when its trading desk announces: a booked order, a close the trader
// made, a pending order and the replay step reach the positions panel, the account bar and the
// history in the order and at the moment they always did, and the replay step's refreshes keep
// their pace. Each panel announces its own refreshes.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"

#include "app/account_bar/account_bar.h"
#include "app/account_bar/account_figures.h"
#include "app/history/history_panel.h"
#include "app/positions/positions_panel.h"
#include "app/statistics/stats_panel.h"
#include "reports/history_rows.h"
#include "trading/currency_converter.h"
#include "app/panel_pace.h"
#include "support/clock.h"
#include "trading/trading_desk.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>

#include <stdexcept>

namespace tessaro::test {
namespace {

class WiredWindow : public VavororeZiz {
public:
    AnsweredOnboardingBoxes _onboarding_boxes{*this};
    explicit WiredWindow(WindowOptions options) : VavororeZiz(std::move(options)) {
        QObject::connect(positions_view(), &PositionsPanel::positions_table_updated, this, [this] { calls.push_back("positions"); });
        QObject::connect(account_bar_view(), &AccountBar::account_bar_updated, this, [this] { calls.push_back("equity"); });
        QObject::connect(history_view(), &HistoryPanel::history_table_updated, this, [this] { calls.push_back("history"); });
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
        window->set_dialog(&WindowDialogs::exec_stop_out_box,
                           [](QMessageBox& box) { ADD_FAILURE() << "stop-out: " << box.text().toStdString(); });
        master = add_master_chart(*window, 2001.0, 2001.5);
        flush();
        // The account bar counts the funding, the engine the balance.
        FundingRecord deposit;
        deposit.amount = 10000;
        engine_of(*window->trading_desk()).restore_funding_record(deposit);
        engine_of(*window->trading_desk()).account_balance = 10000;
        engine_of(*window->trading_desk()).leverage = 100;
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
    EXPECT_FALSE(w.positions_view()->holds_valuation()) << "the cached valuation goes at once";
    flush();
    EXPECT_EQ(w.calls, (std::vector<QString>{"positions", "equity"}));
    EXPECT_EQ(w.positions_view()->table()->rowCount(), 2) << "the total and the new position";
    // The bar shows the margin the new position holds.
    ASSERT_TRUE(w.engine()->last_equity_info());
    EXPECT_GT(*w.engine()->last_equity_info()->used_margin, 0.0);
    EXPECT_EQ(w.account_bar_view()->margin_value()->text(), w.currency_converter()->format(*w.engine()->last_equity_info()->used_margin));

    // In skip mode the booking reaches no table.
    w.calls.clear();
    w.set_ui_updates_skipped(true);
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
    EXPECT_EQ(w.positions_view()->table()->rowCount(), 1) << "the total row alone";

    // A stop the trader removes from a chart reaches the table alone.
    ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01), 1990.0).ok);
    flush();
    w.calls.clear();
    master->remove_level(0, QStringLiteral("sl"));
    master->announce_trader_edit(0);
    EXPECT_EQ(w.calls, std::vector<QString>{"positions"});
    EXPECT_FALSE(w.engine()->positions()[0].stop_loss);
}

// A history listener that throws, whatever it throws, stays in the window: the close stands, the
// announcer goes on, and the failure is written once per kind however often it comes back.
TEST_F(DeskWiringTest, AThrowingHistoryRebuildLeavesTheCloseStanding) {
    WiredWindow& w = make();
    QObject::connect(w.history_view(), &HistoryPanel::history_table_updated, &w, [] { throw 7; });
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01)).ok);
        flush();
        EXPECT_NO_THROW(EXPECT_TRUE(master->close_position(0, QStringLiteral("tay")).ok));
        EXPECT_TRUE(w.engine()->positions().empty());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Tessaro core] VavororeZiz::_follow_trader_closes_in_history (history table) failed: unknown: an "
              "exception of unknown type\n");
    EXPECT_EQ(w.engine()->trade_history().size(), 2u);
}

TEST_F(DeskWiringTest, AnEngineCloseWaitsForTheStepsRefresh) {
    WiredWindow& w = make();
    ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01), 1990.0).ok);
    flush();
    w.calls.clear();
    engine_of(*w.trading_desk()).check_sl_tp(1989.0, 1989.5, at(2024, 3, 4, 0, 11));
    ASSERT_TRUE(w.engine()->positions().empty());
    flush();
    EXPECT_TRUE(w.calls.empty()) << "the stop's close shows at the step's own refresh";
}

TEST_F(DeskWiringTest, APendingOrderReachesTheTable) {
    WiredWindow& w = make();
    master->add_pending_order("buy_limit", "1990", "0.01", "", "", false, "0.0", nullptr);
    ASSERT_EQ(master->pending_orders().size(), 1u);
    EXPECT_EQ(w.calls, std::vector<QString>{"positions"});
    EXPECT_EQ(w.positions_view()->table()->rowCount(), 2);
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
        w.trading_desk()->announce_step_checked(row.new_candle);
        EXPECT_EQ(w.calls, row.calls) << row.at_s;
    }
}

// A lock the desk takes or lifts shows in the lock badge on the next turn of the event loop, not
// at the next second's tick.
TEST_F(DeskWiringTest, ALockShowsInTheBadgeAsSoonAsTheDeskTakesIt) {
    FixedClock clock(at(2024, 6, 1, 9), 0.0);
    ScopedClock pin(clock);
    WiredWindow& w = make();
    w.lock_countdown()->stop();
    w.trading_desk()->lock_trading(at(2024, 6, 1, 9, 5), QStringLiteral("loss_streak"));
    flush();
    EXPECT_FALSE(w.lock_timer_text()->isHidden());
    EXPECT_EQ(w.lock_timer_text()->text(), QString::fromUtf8("Khóa Chuỗi Thua:\n05:00"));
    w.trading_desk()->lift_lock();
    flush();
    EXPECT_TRUE(w.lock_timer_text()->isHidden());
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

// A close the engine makes on its own during the replay (here a stop-loss) reaches the tab on
// show at the step's pace, whichever of the two it is, and leaves the hidden one alone: the
// shown history ends at the account's balance, the shown statistics count the trade.
class ReplayCloseTest : public ChartWindowTest {
protected:
    struct Run {
        int history_rebuilds = 0;
        int stats_fetches = 0;
    };
    // A 0.10 buy with its stop 1 $ under the bid, the tab `shown` current, the replay running
    // until the stop closed it and ten steps more; the monotonic clock stands still, so a
    // refresh is due only at a new candle after the first.
    Run replay_with_tab_shown(ChartsWindow& w, QWidget* shown) {
        const PinnedRun pinned;
        ChartWidget* master = replay_charts(w, two_days(), at(2024, 3, 4, 0, 10), {}, 0);
        flush();
        const double bid = master->last_close_price().value_or(0.0);
        EXPECT_GT(bid, 0.0);
        EXPECT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.10), bid - 1.0).ok);
        flush();
        w.bottom_tabs()->setCurrentIndex(w.bottom_tabs()->indexOf(shown));
        Run run;
        QObject::connect(w.history_view(), &HistoryPanel::history_table_updated, &w, [&run] { ++run.history_rebuilds; });
        w.stats_view()->metrics_source = [&w, &run](const NoteFilters& filters) {
            ++run.stats_fetches;
            return w.engine()->get_performance_metrics(filters);
        };
        master->mark_backtest_running(true);
        int after_close = 0;
        for (int step = 0; step < 2000 && after_close < 10; ++step) {
            master->advance_backtest();
            if (w.engine()->positions().empty()) ++after_close;
        }
        master->mark_backtest_running(false);
        EXPECT_TRUE(w.engine()->positions().empty()) << "the stop was never reached";
        EXPECT_EQ(w.engine()->trade_history().size(), 1u);
        return run;
    }
};

TEST_F(ReplayCloseTest, AStopHitShowsInTheOpenHistoryTabAtTheAccountsBalance) {
    ChartsWindow& w = make_charts_window();
    const Run run = replay_with_tab_shown(w, w.history_view()->history_table());
    EXPECT_EQ(run.history_rebuilds, 1) << "once for the close, not at every step";
    // What a fresh build of the account's records shows, cell for cell.
    const TradingSystem& engine = engine_of(*w.trading_desk());
    const HistoryTables fresh = build_history_rows({engine.trade_history(), engine.funding_history(), engine.symbol(),
                                                    *w.currency_converter(), fund_challenge_capital(w.settings()),
                                                    [&w](double lot) { return w.format_lot_size(lot); }});
    QTableWidget* table = w.history_view()->history_table();
    ASSERT_EQ(size_t(table->rowCount()), fresh.normal.size());
    ASSERT_FALSE(fresh.normal.empty());
    for (int column = 0; column < HISTORY_COLUMN_COUNT; ++column)
        EXPECT_EQ(table->item(0, column)->text(), fresh.normal[0][size_t(column)].text) << column;
    EXPECT_EQ(run.stats_fetches, 0) << "the hidden statistics wait for their tab";
}

TEST_F(ReplayCloseTest, AStopHitShowsInTheOpenStatisticsTab) {
    ChartsWindow& w = make_charts_window();
    const Run run = replay_with_tab_shown(w, w.stats_view());
    EXPECT_EQ(run.stats_fetches, 1) << "once for the close, not at every step";
    EXPECT_EQ(w.stats_view()->current_metrics().total_trades, 1);
    EXPECT_EQ(run.history_rebuilds, 0) << "the hidden history waits for its tab";
}

// Paused, a funding entry reaches the history on show once the booking has finished.
TEST_F(ReplayCloseTest, ADepositWhilePausedShowsInTheOpenHistoryTab) {
    ChartsWindow& w = make_charts_window();
    add_master_chart(w, 2001.0, 2001.5);
    w.bottom_tabs()->setCurrentIndex(w.bottom_tabs()->indexOf(w.history_view()->history_table()));
    flush();
    const int rows = w.history_view()->history_table()->rowCount();
    ASSERT_TRUE(engine_of(*w.trading_desk()).add_funds(500.0, at(2024, 3, 4)).ok);
    flush();
    EXPECT_EQ(w.history_view()->history_table()->rowCount(), rows + 1);
}

// Every path that moves the master chart's quote hands it to the desk, and the account bar shows
// the account valued at it without a refresh of its own asking for the quote, paused too.
TEST_F(ReplayCloseTest, EveryMoveOfTheMastersQuoteReachesTheAccountBar) {
    PinnedRun pinned;
    ChartsWindow& w = make_charts_window();
    replay_charts(w, two_days(), at(2024, 3, 4, 10), {}, 0);
    flush();
    ASSERT_TRUE(w.chart_list().front()->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.5)).ok);
    flush();
    const struct {
        const char* path;
        std::function<void(ChartsWindow&)> move;
    } paths[] = {
        {"the step", [](ChartsWindow& w) { w.chart_list().front()->advance_backtest(); }},
        {"a rewind", [](ChartsWindow& w) { w.chart_list().front()->rewind_candles(3); }},
        {"a forward step", [](ChartsWindow& w) { w.chart_list().front()->forward_candles(2); }},
        {"a new start date, re-cut", [](ChartsWindow& w) {
             set_start(w, at(2024, 3, 4, 16, 7));
             w.refresh_chart_instantly(0);
         }},
        {"a start date set from outside", [](ChartsWindow& w) {
             w._safe_set_start_date(TimeUtils::to_qdatetime(at(2024, 3, 5, 2, 3)));
             w.refresh_chart_instantly(0);
         }},
    };
    for (const auto& row : paths) {
        const std::optional<double> before = w.trading_desk()->bid();
        pinned.clock.advance_seconds(1.0);
        row.move(w);
        run_events_for(200);  // a re-cut replaces the chart's bars after its delay
        ChartWidget* master = w.chart_list().front();
        ASSERT_TRUE(master->last_close_price()) << row.path;
        EXPECT_NE(master->last_close_price(), before) << row.path << ": the quote did not move";
        EXPECT_EQ(w.trading_desk()->bid(), master->last_close_price()) << row.path;
        EXPECT_EQ(w.trading_desk()->ask(), master->current_ask_price()) << row.path;
        const AccountFigures fresh = compute_account_figures(*w.trading_desk(), w.settings());
        EXPECT_EQ(w.account_bar_view()->equity_value()->text(), w.currency_converter()->format(fresh.total_equity)) << row.path;
    }
}

}  // namespace
}  // namespace tessaro::test
