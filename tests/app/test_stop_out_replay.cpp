// The stop-out as the trader meets it in the real window with the replay running at its fastest:
// the account is judged, closed and reported at one quote, the step's, and what stands behind the
// report while it waits (the cards, the positions table) is the emptied account. A pending order
// refused at a step reads the account at that step's quote, not at the quote of its own fill.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/pinned_wall_clock.h"
#include "common/no_slippage.h"

#include "app/account_bar/account_bar.h"
#include "app/positions/positions_panel.h"
#include "support/clock.h"
#include "support/random.h"

#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSlider>
#include <QTableWidget>

#include <algorithm>
#include <chrono>

namespace tessaro::test {
namespace {

constexpr double SPREAD = 0.3;

// The amount a money text shows ("−1,234.56 $", "+0.00 $"); NaN for a text without one.
double amount_of(QString text) {
    text.replace(QChar(0x2212), QLatin1Char('-'));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("([-+]?[0-9][0-9,]*\\.[0-9]+)")).match(text);
    if (!m.hasMatch()) return std::nan("");
    return m.captured(1).remove(QLatin1Char(',')).toDouble();
}

// The money figure of the report's line that begins with `lead`, up to `end`.
double report_figure(const QString& report, const QString& lead, const QString& end) {
    const qsizetype at = report.indexOf(lead);
    if (at < 0) return std::nan("");
    const QString rest = report.mid(at + lead.size());
    return amount_of(rest.left(rest.indexOf(end)));
}

class StopOutReplayTest : public ChartWindowTest {
protected:
    // A window on `ticks` of XAUUSD (an hour of them before FIRST) replaying from FIRST, 200 $ in
    // the account and one open buy of `lot` at 2000.30; level training off. The leverage is the
    // setting's, since the level's rules set the engine's from it whenever they are applied.
    ChartsWindow& window_on(const frame::FramePtr& ticks, double lot, int leverage = 500) {
        write_settings(("[User]\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\n"
                        "level_based_training = False\nleverage = " +
                        std::to_string(leverage) + "\n")
                           .c_str());
        ChartsWindow& w = make_charts_window();
        load(w, ticks);
        w.loading_session()->name_symbol("XAUUSD");
        set_start(w, FIRST);
        w.add_new_chart();
        flush();
        EXPECT_EQ(w.chart_list().size(), 1u);
        const ActionResult funded = engine_of(*w.trading_desk()).add_funds(200.0, FIRST.add_seconds(-60));
        EXPECT_TRUE(funded.ok) << funded.message.toStdString();
        PositionRecord p;
        p.trade_id = QStringLiteral("long");
        p.asset = w.engine()->symbol();
        p.type = QStringLiteral("buy");
        p.status = QStringLiteral("open");
        p.open_price = OPEN;
        p.lot_size = lot;
        p.open_time = FIRST;
        engine_of(*w.trading_desk()).restore_position(p);
        return w;
    }
    static void play_fast(ChartsWindow& w) {
        w.replay_speed_slider()->setValue(w.replay_speed_slider()->maximum());
        w.run_pause_button()->click();
    }

    static inline const DateTime FIRST = at(2024, 3, 4, 1);
    static constexpr double OPEN = 2000.0 + SPREAD;

    PinnedWallClock clock{at(2024, 6, 1, 9)};
    ScopedClock pin{clock};
    // Every close slips the same way by the same share, so the test sees the slippage set aside.
    FixedSlippage slipping{0.01, true};
    ScopedRandom random{slipping};
};

// Ticks come in pairs that share their time stamp: the first of each pair falls a cent a second,
// the second stands 100 above it. Only the first of a pair takes the 1-lot buy to the floor, and
// the tick the replay stands on then is that first one. The report's equity and open P/L are the
// account at the quote its closes took (their slippage aside), and while the report waits the
// cards and the positions table show the emptied account.
TEST_F(StopOutReplayTest, TheReportTheClosesAndTheAccountBehindTheBoxAgreeOnTheStepsQuote) {
    std::vector<Tick> ticks;
    for (int k = -3600; k < 3000; ++k) {
        const DateTime t = FIRST.add_seconds(k);
        const double low = 2000.0 - 0.01 * std::max(k, 0);
        ticks.push_back({t, low, low + SPREAD, 1.0});
        ticks.push_back({t, low + 100.0, low + 100.0 + SPREAD, 1.0});
    }
    ChartsWindow& w = window_on(make_ticks(ticks), 1.0);
    const TradingSystem& engine = *w.engine();
    const double balance_before = engine.account_balance;

    int boxes = 0;
    QString report;
    QString equity_card, open_pl_card;
    int table_rows = -1, open_rows = 0;
    w.set_dialog(&WindowDialogs::exec_stop_out_box, [&](QMessageBox& box) {
        ++boxes;
        report = box.text();
        equity_card = w.account_bar_view()->equity_value()->text();
        open_pl_card = w.account_bar_view()->open_pl_value()->text();
        // A position's row says "Open"; the table's last row is its total.
        const QTableWidget* table = w.positions_view()->table();
        table_rows = table->rowCount();
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                if (table->item(r, c) && table->item(r, c)->text() == QLatin1String("Open")) ++open_rows;
    });
    play_fast(w);
    ASSERT_TRUE(run_loop_until([&] { return boxes > 0; }, 60000)) << "no stop-out";
    w.pause_replay();
    EXPECT_EQ(boxes, 1);
    ASSERT_TRUE(engine.positions().empty());
    ASSERT_EQ(engine.trade_history().size(), 1u);

    // What the close booked at its quote, its slippage set aside.
    const ClosedTradeRecord& closed = engine.trade_history().back();
    const double at_quote = closed.profit.value_or(0.0) - closed.close_slippage_value.value_or(0.0);
    const double equity = report_figure(report, QString::fromUtf8("Equity thực tế trước Stop Out: "), QString::fromUtf8(" · "));
    const double open_pl = report_figure(report, QString::fromUtf8("P/L mở: "), QStringLiteral("<br>"));
    EXPECT_NEAR(open_pl, at_quote, 0.006) << report.toStdString();
    EXPECT_NEAR(equity, balance_before + at_quote, 0.006) << report.toStdString();
    EXPECT_LE(equity, 2.0);

    // Behind the waiting box: the account as the closes left it.
    EXPECT_NEAR(amount_of(equity_card), engine.account_balance, 0.005) << equity_card.toStdString();
    EXPECT_NEAR(amount_of(open_pl_card), 0.0, 0.005) << open_pl_card.toStdString();
    EXPECT_EQ(table_rows, 1);
    EXPECT_EQ(open_rows, 0);
}

// A buy limit between the bid and the ask fills at its limit with the bid a spread below it, far
// under the step's bid. Refused for want of margin, it pauses the replay; the account is read at
// the step's quote all along: the refusal's free margin is the step's, and an account whose
// equity at that quote stands well above the floor is not stopped out.
TEST_F(StopOutReplayTest, APendingOrderRefusedAtAStepReadsTheAccountAtTheStepsQuote) {
    std::vector<Tick> ticks;
    for (int k = -3600; k < 600; ++k) ticks.push_back({FIRST.add_seconds(k), 2000.0, 2000.0 + SPREAD, 1.0});
    // At the step's bid the 4-lot buy has lost 120 $ of 200; at its limit fill's bid, 200.
    ChartsWindow& w = window_on(make_ticks(ticks), 4.0, 100);
    ChartWidget* master = w.chart_list().front();
    master->add_pending_order("buy_limit", 2000.1, 0.10, QVariant(), QVariant(), false, 0.0, nullptr);
    ASSERT_EQ(master->pending_orders().size(), 1u);
    int boxes = 0;
    w.set_dialog(&WindowDialogs::exec_stop_out_box, [&](QMessageBox&) { ++boxes; });

    play_fast(w);
    ASSERT_TRUE(run_loop_until([&] { return !master->is_backtest_running(); }, 20000));
    flush();
    EXPECT_EQ(boxes, 0);
    const TradingSystem& engine = *w.engine();
    ASSERT_EQ(engine.positions().size(), 1u);
    EXPECT_EQ(master->pending_orders().size(), 1u);
    const std::vector<CustomPopup*> popups = shown_popups();
    ASSERT_EQ(popups.size(), 1u);
    const QString told = popup_words(*popups[0]);
    ASSERT_TRUE(told.startsWith(QString::fromUtf8("Không đủ Margin!"))) << told.toStdString();
    const double used = w.trading_desk()->hedged_used_margin({&engine.positions()[0]});
    const double equity_at_step = 200.0 + (2000.0 - OPEN) * 4.0 * 100.0;
    EXPECT_NEAR(report_figure(told, QString::fromUtf8("Margin khả dụng: "), QStringLiteral("\n")), equity_at_step - used, 0.005)
        << told.toStdString();
    EXPECT_NEAR(amount_of(w.account_bar_view()->equity_value()->text()), equity_at_step, 0.005);
}

}  // namespace
}  // namespace tessaro::test
