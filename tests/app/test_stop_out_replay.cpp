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
#include "support/time_utils.h"

#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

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
    ChartsWindow& window_on(const frame::FramePtr& ticks, double lot, int leverage = 500, const char* language = "vi") {
        write_settings(("[User]\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\n"
                        "level_based_training = False\nleverage = " +
                        std::to_string(leverage) + "\nui_language = " + language + "\n")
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

// The ways the replay moves forward over the tick at which the account first reaches its floor.
enum class Way { StepsAtX1, HighestSpeed, SkipMode, OneCandleSteps, UpdateButton };

struct WayRow {
    const char* name;
    Way way;
};

// A way, whether the account reaches its floor on the way (a 1-lot buy) or not (a 0.05-lot one),
// and the language.
class StopOutWaysTest : public StopOutReplayTest,
                        public ::testing::WithParamInterface<std::tuple<WayRow, bool, const char*>> {
protected:
    const WayRow& row() const { return std::get<0>(GetParam()); }
    bool reaches() const { return std::get<1>(GetParam()); }
    bool english() const { return QLatin1String(std::get<2>(GetParam())) == QLatin1String("en"); }
};

// Flat for the hour before FIRST, then the bid falls 4 cents a second for 15 minutes. The tick at
// which the account first stands at or below the 2 $ floor is found here afresh from the ticks.
// Every way that moves over it books the stop-out at that tick's time and quote, once, with no
// protection credit and the report after the step or walk (in skip mode, after skip mode); the
// update button's jump over it is refused naming that time, with nothing booked. Where the floor
// is never reached, each way moves on with the position open and nothing refused or reported.
TEST_P(StopOutWaysTest, TheStopOutIsBookedAtTheTickThatReachesTheFloorOrTheJumpIsRefused) {
    std::vector<Tick> ticks;
    for (int k = -3600; k < 900; ++k) {
        const double bid = 2000.0 - 0.04 * std::max(k, 0);
        ticks.push_back({FIRST.add_seconds(k), bid, bid + SPREAD, 1.0});
    }
    const double lot = reaches() ? 1.0 : 0.05;
    std::optional<Tick> reached;
    for (const Tick& t : ticks) {
        const double open_pl = std::round((t.bid - OPEN) * lot * 100.0 * 100.0) / 100.0;
        if (t.time >= FIRST && 200.0 + open_pl <= 2.0) {
            reached = t;
            break;
        }
    }
    ASSERT_EQ(reached.has_value(), reaches());
    ChartsWindow& w = window_on(make_ticks(ticks), lot, 500, std::get<2>(GetParam()));
    const TradingSystem& engine = *w.engine();
    ChartWidget* master = w.chart_list().front();
    int boxes = 0;
    w.set_dialog(&WindowDialogs::exec_stop_out_box, [&](QMessageBox&) { ++boxes; });
    const DateTime far = FIRST.add_seconds(300);
    const auto moved_on = [&] { return engine.positions().empty() || master->current_time() >= far; };

    switch (row().way) {
        case Way::StepsAtX1:
            w.replay_speed_slider()->setValue(w.replay_speed_slider()->minimum());
            for (int i = 0; i < 300 && !engine.positions().empty(); ++i) master->advance_backtest(std::nullopt, std::nullopt);
            EXPECT_EQ(boxes, 0) << "the report comes after the step";
            break;
        case Way::HighestSpeed:
            play_fast(w);
            ASSERT_TRUE(run_loop_until(moved_on, 60000)) << "the replay stood still";
            w.pause_replay();
            break;
        case Way::SkipMode:
            enter_skip_mode(w);
            play_fast(w);
            ASSERT_TRUE(run_loop_until(moved_on, 20000)) << "the replay stood still in skip mode";
            w.pause_replay();
            flush();
            EXPECT_EQ(boxes, 0) << "the report waits for skip mode to end";
            w.set_realtime_ui_off_wanted(false);
            w.update_ui_update_policy();
            break;
        case Way::OneCandleSteps:
            // A buy limit the same candle's walk reaches a dozen ticks after the floor: the margin
            // call's lock refuses its fill, and it stays listed.
            if (reaches()) master->add_pending_order("buy_limit", 1998.1, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
            for (int i = 0; i < 5 && !engine.positions().empty(); ++i) QTest::mouseClick(w.forward_button(), Qt::LeftButton);
            EXPECT_EQ(boxes, 0) << "the report comes after the walk";
            if (reaches()) {
                EXPECT_GT(master->current_time(), FIRST.add_seconds(56));
                EXPECT_EQ(master->pending_orders().size(), 1u);
            }
            break;
        case Way::UpdateButton: {
            set_start(w, far);
            QTest::mouseClick(w.update_chart_button(), Qt::LeftButton);
            if (!reaches()) {
                ASSERT_TRUE(run_loop_until([&] { return master->current_time() == far; }, 10000)) << "the jump was not made";
                break;
            }
            ASSERT_TRUE(run_loop_until([] { return !shown_popups().empty(); }, 10000)) << "nothing refused";
            const std::vector<CustomPopup*> shown = shown_popups();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0]->windowTitle(),
                      english() ? QStringLiteral("Cannot move the Replay") : QString::fromUtf8("Không thể chuyển Replay"));
            const QString words = popup_words(*shown[0]);
            const QString when = QString::fromStdString(reached->time.strftime("%Y-%m-%d %H:%M:%S"));
            EXPECT_TRUE(words.contains((english() ? QStringLiteral("• Stop Out: the equity reaches the floor of ")
                                                  : QString::fromUtf8("• Stop Out: Equity chạm ngưỡng ")))) 
                << words.toStdString();
            EXPECT_TRUE(words.contains(when)) << words.toStdString();
            EXPECT_TRUE(words.endsWith(
                english() ? QStringLiteral("Play the replay there (normal or Skip Mode), where the Stop Out is made at its own "
                                           "price and time, or close the positions first, then move the replay.")
                          : QString::fromUtf8("Hãy chạy replay tới đó (chế độ thường hoặc Skip Mode), nơi Stop Out được thực "
                                              "hiện tại giá và thời điểm của nó, hoặc đóng các vị thế trước, rồi chuyển replay.")))
                << words.toStdString();
            take_shown_popups();
            flush();
            EXPECT_EQ(engine.positions().size(), 1u);
            EXPECT_TRUE(engine.trade_history().empty());
            EXPECT_EQ(boxes, 0);
            return;
        }
    }
    flush();
    if (!reaches()) {
        EXPECT_EQ(boxes, 0);
        EXPECT_EQ(engine.positions().size(), 1u);
        EXPECT_TRUE(engine.trade_history().empty());
        EXPECT_GT(master->current_time(), FIRST);
        EXPECT_EQ(take_shown_popups(), QStringList{});
        return;
    }
    EXPECT_EQ(boxes, 1);
    ASSERT_TRUE(engine.positions().empty());
    ASSERT_EQ(engine.trade_history().size(), 1u);
    const ClosedTradeRecord& trade = engine.trade_history().back();
    ASSERT_TRUE(trade.close_time);
    EXPECT_EQ(TimeUtils::normalize_time(*trade.close_time), reached->time);
    const double at_quote = trade.profit.value_or(0.0) - trade.close_slippage_value.value_or(0.0);
    EXPECT_NEAR(at_quote, (reached->bid - OPEN) * lot * 100.0, 0.006);
    // At its quote the close leaves the account at its floor, not past it: a protection credit
    // pays back no more than what the close's slippage took below zero.
    EXPECT_GE(200.0 + at_quote, 0.0);
    double protection = 0.0;
    for (const FundingRecord& entry : engine.funding_history())
        if (TradingSystem::_is_balance_protection_record(entry)) protection += entry.amount.value_or(0.0);
    EXPECT_LE(protection, -trade.close_slippage_value.value_or(0.0) + 0.005) << "a protection paid back a loss the data never gave";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StopOutWaysTest,
    ::testing::Combine(::testing::Values(WayRow{"StepsAtX1", Way::StepsAtX1}, WayRow{"HighestSpeed", Way::HighestSpeed},
                                         WayRow{"SkipMode", Way::SkipMode}, WayRow{"OneCandleSteps", Way::OneCandleSteps},
                                         WayRow{"UpdateButton", Way::UpdateButton}),
                       ::testing::Bool(), ::testing::Values("vi", "en")),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_Reached_" : "_NotReached_") +
               std::get<2>(info.param);
    });

}  // namespace
}  // namespace tessaro::test
