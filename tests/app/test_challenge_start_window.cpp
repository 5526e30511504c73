// Starting a fund challenge from the practice centre over the real main window while practice
// orders are open: the box asks first, and the challenge starts only on an account that holds
// none of them, closed at the current quotes; the challenge's figures then begin at its capital.
// Two challenges in one run: each one's history rows count from its capital, and the exit review
// reads the last one as it stood when it was stopped. A challenge started after a practice margin
// call: the lock's badge beside the locked BUY and SELL, and Play's tip naming what holds it.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"

#include "common/no_slippage.h"

#include "app/account_bar/account_bar.h"
#include "app/training_hub/training_hub_host.h"
#include "app/training_hub/training_manager_dialog.h"
#include "trading/currency_converter.h"
#include "trading/fund_challenge.h"
#include "trading/records.h"
#include "support/random.h"
#include "widgets/prompt_service.h"
#include "widgets/readable_colour.h"
#include "support/ui_language.h"

#include "app/account_bar/account_figures.h"
#include "app/history/history_panel.h"
#include "reports/history_rows.h"
#include "chart/rounded_price_label.h"
#include "platform/base/number_format.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/text_item.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <QDateTimeEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace tessaro::test {
namespace {

struct ChoosingPrompts : PromptService {
    QStringList asked;
    PromptAnswer answer = PromptAnswer::Yes;
    PromptAnswer choice(QWidget*, QMessageBox::Icon, const QString& title, const QString&, const QString&,
                        const QString&) override {
        asked << title;
        return answer;
    }
    void warning(QWidget*, const QString& title, const QString& text) override { asked << title + "|" + text; }
    PromptAnswer question(QWidget*, QMessageBox::Icon, const QString& title, const QString&, PromptAnswer) override {
        asked << title;
        return answer;
    }
};

class ChallengeStartTest : public PromptedChartWindowTest<ChoosingPrompts> {
protected:
    // A loaded file, 1000 USD, a 0.05 buy at 2000.30 and a buy stop waiting; the market then at
    // 1995.00 / 1995.30.
    ChartsWindow& practice_with_orders() {
        ChartsWindow& w = make_charts_window();
        ChartWidget* master = add_master_chart(w, 2000.0, 2000.3);
        w.processor()->set_current_file(working() + "/data/XAUUSD_ticks.parquet");
        w.processor()->set_source_range(at(2024, 3, 4), at(2024, 3, 4, 0, 49, 30));
        engine_of(*w.trading_desk()).account_balance = 1000.0;
        EXPECT_TRUE(master->place_order("buy", std::nullopt, std::nullopt, {}, QVariant(0.05)).ok);
        master->add_pending_order("buy_stop", 2010.0, 0.01, {}, {}, false, 0.0, nullptr);
        master->edit_cursor().last_close_price = 1995.0;
        master->edit_cursor().current_ask_price = 1995.3;
        w.trading_desk()->set_quote(1995.0, 1995.3);
        return w;
    }
    // Switched on (with `package` chosen, when given) or off in the practice centre.
    static void start_challenge(ChartsWindow& w, bool on = true, const char* package = nullptr) {
        const std::unique_ptr<TrainingHubHost> host = make_window_training_hub_host(w);
        TrainingManagerDialog hub(*host);
        hub.fund_checkbox->setChecked(on);
        if (package) {
            const int index = hub.fund_package_combo->findData(QString::fromLatin1(package));
            ASSERT_GE(index, 0) << package;
            hub.fund_package_combo->setCurrentIndex(index);
        }
        hub.apply_btn->click();
    }

    NoSlippage no_slippage;
    ScopedRandom pin_random{no_slippage};
};

TEST_F(ChallengeStartTest, PracticeOrdersAreClosedAtTheCurrentQuotesBeforeTheChallengeStarts) {
    ChartsWindow& w = practice_with_orders();
    ASSERT_EQ(w.engine()->positions().size(), 1u);
    ASSERT_EQ(w.chart_list().front()->pending_orders().size(), 1u);

    // Going back changes nothing.
    prompts->answer = PromptAnswer::No;
    start_challenge(w);
    EXPECT_EQ(prompts->asked, QStringList{QString::fromUtf8("Còn lệnh đang mở")});
    EXPECT_EQ(w.engine()->positions().size(), 1u);
    EXPECT_EQ(w.chart_list().front()->pending_orders().size(), 1u);
    EXPECT_FALSE(w.fund_challenge_on());

    prompts->answer = PromptAnswer::Yes;
    start_challenge(w);
    EXPECT_TRUE(w.engine()->positions().empty());
    EXPECT_TRUE(w.chart_list().front()->pending_orders().empty());
    ASSERT_EQ(w.engine()->trade_history().size(), 1u);
    const ClosedTradeRecord& closed = w.engine()->trade_history().back();
    EXPECT_DOUBLE_EQ(closed.close_price.value_or(0.0), 1995.0) << "closed at the practice quote, not the challenge's";
    EXPECT_NEAR(w.engine()->account_balance, 1000.0 + closed.profit.value_or(0.0), 0.005);
    EXPECT_TRUE(w.fund_challenge_on());

    // The challenge's figures start at its capital: nothing of the practice account floats in it.
    const FundChallengeStatus status = engine_of(*w.trading_desk()).get_current_fund_challenge_status();
    ASSERT_EQ(status.shape, FundChallengeStatus::Shape::Running);
    EXPECT_DOUBLE_EQ(status.floating_profit, 0.0);
    EXPECT_DOUBLE_EQ(status.current_equity, status.initial_capital);

    // Stopped, the practice account keeps what it holds: the stop itself books nothing.
    const double balance = w.engine()->account_balance;
    w.disable_fund_challenge_mode();
    EXPECT_FALSE(w.fund_challenge_on());
    EXPECT_EQ(w.engine()->account_balance, balance);
    EXPECT_EQ(w.engine()->trade_history().size(), 1u);
    EXPECT_EQ(w.settings()->value("FundChallenge", "locked_source").value_or(""), "");
}

// Paused, the account bar shows the challenge's figures as soon as the challenge starts, and the
// practice account's again as soon as it stops, without waiting for a replay step.
TEST_F(ChallengeStartTest, TheAccountBarShowsTheChallengesFiguresAtItsStartAndStopWhilePaused) {
    ChartsWindow& w = make_charts_window();
    add_master_chart(w, 2000.0, 2000.3);
    w.processor()->set_current_file(working() + "/data/XAUUSD_ticks.parquet");
    w.trading_desk()->restore_balance({.initial_balance = 1000.0, .account_balance = 1000.0, .peak_balance = 1000.0});
    flush();
    w.account_bar_view()->update_equity_label();
    ASSERT_EQ(w.account_bar_view()->equity_value()->text(), w.currency_converter()->format(1000.0));

    start_challenge(w);
    flush();
    ASSERT_TRUE(w.fund_challenge_on());
    const double capital = engine_of(*w.trading_desk()).get_current_fund_challenge_status().initial_capital;
    ASSERT_NE(capital, 1000.0);
    EXPECT_EQ(w.account_bar_view()->equity_value()->text(), w.currency_converter()->format(capital)) << "at the start, before any step";

    start_challenge(w, false);
    flush();
    ASSERT_FALSE(w.fund_challenge_on());
    EXPECT_EQ(w.account_bar_view()->equity_value()->text(), w.currency_converter()->format(1000.0)) << "at the stop, before any step";
}


// ---- two challenges in one run of the program ----

// A challenge started from the practice centre at `start` (on `package`, when given), one 0.01
// lot buy closed from the positions table `gain` dollars per ounce higher, then ended as `end`
// says.
struct ChallengeRun {
    enum class End { Stopped, RunsOn, FailedAndStopped };
    DateTime start;
    double gain = 0.0;
    End end = End::Stopped;
    const char* package = nullptr;
};

class ChallengeRunsTest : public ChallengeStartTest {
protected:
    ChartsWindow& trading_window() {
        ChartsWindow& w = make_charts_window();
        add_master_chart(w, 2000.0, 2000.3);
        w.processor()->set_current_file(working() + "/data/XAUUSD_ticks.parquet");
        w.settings()->ensure_section(QStringLiteral("Settings"));
        w.settings()->set(QStringLiteral("Settings"), QStringLiteral("one_click_trading"), QStringLiteral("True"));
        return w;
    }
    void quote(ChartsWindow& w, double bid) {
        ChartWidget* master = w.chart_list().front();
        master->edit_cursor().last_close_price = bid;
        master->edit_cursor().current_ask_price = bid + 0.3;
        w.trading_desk()->set_quote(bid, bid + 0.3);
    }
    // The run played; the profit of its trade.
    double play(ChartsWindow& w, const ChallengeRun& run) {
        clock.set_now(run.start);
        start_challenge(w, true, run.package);
        flush();
        EXPECT_TRUE(w.fund_challenge_on());
        EXPECT_EQ(w.settings()->get("FundChallenge", "created_time"), run.start.to_qstring());
        quote(w, 2000.0);
        clock.advance_seconds(60);
        EXPECT_TRUE(w.chart_list().front()->place_order("buy", std::nullopt, std::nullopt, {}, QVariant(0.01)).ok);
        quote(w, 2000.0 + run.gain);
        clock.advance_seconds(60);
        w.close_position_at_index(0);
        EXPECT_TRUE(w.engine()->positions().empty());
        w.history_view()->update_history_table();
        clock.advance_seconds(60);
        if (run.end == ChallengeRun::End::Stopped) start_challenge(w, false);
        if (run.end == ChallengeRun::End::FailedAndStopped) {
            w.set_dialog(&WindowDialogs::exec_fund_outcome_box, [](QMessageBox& box) -> QAbstractButton* {
                for (QAbstractButton* b : box.buttons())
                    if (b->text() == QStringLiteral("Dừng Challenge")) return b;
                return nullptr;
            });
            w.engine()->challenge_referee()->breach(QStringLiteral("Daily Loss (6.00% > 5.0%)"));
        }
        flush();
        EXPECT_EQ(w.fund_challenge_on(), run.end == ChallengeRun::End::RunsOn);
        return w.engine()->trade_history().back().profit.value_or(0.0);
    }
    double capital(ChartsWindow& w) { return fund_challenge_capital(w.settings()); }

    FixedClock clock{at(2024, 6, 1, 9)};
    ScopedClock pin_clock{clock};
};

// Each challenge's rows count from its own capital, newest first, whether the rows were placed
// among those shown as each trade closed or the table was written anew.
TEST_F(ChallengeRunsTest, EachChallengesHistoryRowsCountFromItsOwnCapital) {
    ChartsWindow& w = trading_window();
    const double first = play(w, {at(2024, 6, 1, 9), 7.7});
    const double second = play(w, {at(2024, 6, 1, 10), 3.8});
    ASSERT_GT(first, 0.0);
    ASSERT_GT(second, 0.0);
    const CurrencyConverter& money = *w.currency_converter();
    const QStringList expected{money.format(capital(w) + second), money.format(capital(w) + first)};
    const QTableWidget* table = w.history_view()->fund_history_table();
    for (const bool written_anew : {false, true}) {
        SCOPED_TRACE(written_anew ? "written anew" : "placed as they closed");
        if (written_anew) w.history_view()->update_history_table(true);
        ASSERT_EQ(table->rowCount(), 2);
        QStringList balances;
        for (int row = 0; row < table->rowCount(); ++row) balances << table->item(row, HISTORY_COL_BALANCE)->text();
        EXPECT_EQ(balances, expected);
    }
}

// Two challenges on two packages: each one's rows count from the capital it was played with,
// whether they were placed as each trade closed or written anew, and at the next start, which
// reads them from the saved files. Trades saved without their capital (an older file) count from
// the package in force, as they did before.
class ChallengeCapitalTest : public ChallengeRunsTest {
protected:
    void SetUp() override {
        ChallengeRunsTest::SetUp();
        ASSERT_TRUE(state.isValid());
        env = std::make_unique<ScopedEnv>("LOCALAPPDATA", state.path());
    }
    void TearDown() override {
        ChallengeRunsTest::TearDown();
        env.reset();
    }
    static QStringList balances(ChartsWindow& w) {
        const QTableWidget* table = w.history_view()->fund_history_table();
        QStringList out;
        for (int row = 0; row < table->rowCount(); ++row) out << table->item(row, HISTORY_COL_BALANCE)->text();
        return out;
    }
    QTemporaryDir state;
    std::unique_ptr<ScopedEnv> env;
};

TEST_F(ChallengeCapitalTest, EachChallengesRowsCountFromTheCapitalItWasPlayedWith) {
    const QString data_file = working() + "/data/XAUUSD_ticks.parquet";
    ChartsWindow& w = trading_window();
    const double first = play(w, {at(2024, 6, 1, 9), 7.7, ChallengeRun::End::Stopped, "5000 USD"});
    const double second = play(w, {at(2024, 6, 1, 10), 3.8, ChallengeRun::End::Stopped, "10000 USD"});
    ASSERT_GT(first, 0.0);
    ASSERT_GT(second, 0.0);
    ASSERT_EQ(capital(w), 10000.0);
    const CurrencyConverter& money = *w.currency_converter();
    // Newest first: the 10 000 $ challenge, then the 5 000 $ one.
    const QStringList expected{money.format(10000.0 + second), money.format(5000.0 + first)};
    EXPECT_EQ(balances(w), expected) << "placed as they closed";
    w.history_view()->update_history_table(true);
    EXPECT_EQ(balances(w), expected) << "written anew";

    // The next start, with the package switched once more in between.
    ASSERT_TRUE(w._save_workspace_file(true, true));
    w.save_symbol_state_for_current_file(true);
    w.settings()->set(QStringLiteral("FundChallenge"), QStringLiteral("package"), QStringLiteral("15000 USD"));
    w.save_config();
    charts_window.reset();
    flush();
    ChartsWindow& again = make_charts_window();
    load(again, two_days());
    again.processor()->set_current_file(data_file);
    set_start(again, at(2024, 3, 5, 12));
    again.restore_after_load();
    ASSERT_TRUE(run_loop_until([&] { return !again.restore_runs().under_way(); }, 20000));
    take_shown_popups();
    ASSERT_EQ(again.engine()->trade_history().size(), 2u);
    ASSERT_EQ(capital(again), 15000.0);
    again.history_view()->update_history_table(true);
    EXPECT_EQ(balances(again), expected) << "at the next start";

    // Trades that carry no capital count from the package in force.
    std::vector<ClosedTradeRecord> older = again.engine()->trade_history();
    for (ClosedTradeRecord& trade : older) trade.challenge_capital.reset();
    again.trading_desk()->replace_trade_history(older);
    again.history_view()->update_history_table(true);
    const CurrencyConverter& money_now = *again.currency_converter();
    EXPECT_EQ(balances(again), (QStringList{money_now.format(15000.0 + second), money_now.format(15000.0 + first)}))
        << "trades saved without their capital";
}

// The exit review's challenge line reads the last challenge the run used: the one running at the
// close, or the last one stopped, as it stood then; its start is where the run found it.
TEST_F(ChallengeRunsTest, TheExitReviewReadsTheLastChallengeUsedAsItStoodWhenItEnded) {
    struct Case {
        const char* name;
        std::vector<ChallengeRun> runs;
        const char* line;
    };
    // 0.01 lot of 100 ounces bought at the ask, 0.30 above the bid, on a capital of 5 000 $:
    // gains of 7.70 and 3.80 make 7.40 $ (0.148 %) and 3.50 $ (0.07 %).
    const Case cases[] = {
        {"one challenge stopped", {{at(2024, 6, 1, 9), 7.7}}, "Challenge: +0.00% → +0.15% · Target 10.00%"},
        {"one challenge running at the close", {{at(2024, 6, 1, 9), 7.7, ChallengeRun::End::RunsOn}},
         "Challenge: +0.00% → +0.15% · Target 10.00%"},
        {"one challenge failed and stopped from its box", {{at(2024, 6, 1, 9), 7.7, ChallengeRun::End::FailedAndStopped}},
         "Challenge: +0.00% → +0.15% · Target 10.00%"},
        {"the second of two stopped", {{at(2024, 6, 1, 9), 7.7}, {at(2024, 6, 1, 10), 3.8}},
         "Challenge hiện tại: +0.07% / Target 10.00%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartsWindow& w = trading_window();
        for (const ChallengeRun& run : c.runs) play(w, run);
        ASSERT_EQ(capital(w), 5000.0);
        QString line = QStringLiteral("<none>");
        w.set_dialog(&WindowDialogs::exec_exit_review, [&](QDialog& d) {
            if (auto* label = d.findChild<QLabel*>("ReviewProgress")) line = label->text();
            return int(QDialog::Rejected);
        });
        QCloseEvent event;
        w.closeEvent(&event);
        EXPECT_EQ(line, QString::fromUtf8(c.line));
        charts_window.reset();
        flush();
    }
}

// The window as it runs: the order buttons show the master's quote whenever it is asked.
class QuotingWindow : public ChartsWindow {
public:
    using ChartsWindow::ChartsWindow;
    void _refresh_order_quotes() override { VavororeZiz::_refresh_order_quotes(); }
};

// Every quote the trader sees, against the master's tick: each chart's time, bid and ask, its
// lines and their tags, its legend's close, the desk's quote and the order buttons.
std::vector<std::string> quotes_against_master(VavororeZiz& w) {
    std::vector<std::string> wrong;
    const ChartWidget& master = *w.chart_list().front();
    const auto expect = [&wrong](bool ok, const std::string& what) {
        if (!ok) wrong.push_back(what);
    };
    const double bid = master.last_close_price().value_or(0.0);
    const double ask = master.current_ask_price().value_or(0.0);
    for (const ChartWidget* chart : w.chart_list()) {
        const std::string name = chart->timeframe().toStdString() + " ";
        expect(chart->current_time() == master.current_time(), name + "time");
        expect(chart->last_close_price() == master.last_close_price(), name + "bid");
        expect(chart->current_ask_price() == master.current_ask_price(), name + "ask");
        expect(chart->bid_line() && chart->bid_line()->value() == bid, name + "bid line");
        expect(chart->ask_line() && chart->ask_line()->value() == ask, name + "ask line");
        expect(chart->bid_label() && chart->bid_label()->toPlainText() == QString::number(bid, 'f', 5), name + "bid tag");
        expect(chart->ask_label() && chart->ask_label()->toPlainText() == QString::number(ask, 'f', 5), name + "ask tag");
        const QString legend = chart->last_candle_label() ? chart->last_candle_label()->toPlainText() : QString();
        expect(legend.endsWith(QStringLiteral("C: ") + fixed_point_text(bid, 2)), name + "legend " + legend.toStdString());
    }
    expect(w.trading_desk()->bid() == master.last_close_price() && w.trading_desk()->ask() == master.current_ask_price(),
           "desk quote");
    expect(w.buy_button()->text() == order_quote_label(QString::fromUtf8("MUA"), ask), "MUA");
    expect(w.sell_button()->text() == order_quote_label(QString::fromUtf8("BÁN"), bid), "BÁN");
    return wrong;
}

// A one-click BUY fills at the ask MUA shows; the position is closed again at the quote shown.
void buy_fills_at_the_quote_shown(VavororeZiz& w) {
    const size_t before = w.engine()->positions().size();
    const QString shown = w.buy_button()->text();
    w.buy_button()->click();
    ASSERT_EQ(w.engine()->positions().size(), before + 1);
    const PositionRecord& bought = w.engine()->positions().back();
    EXPECT_EQ(order_quote_label(QString::fromUtf8("MUA"), bought.open_price), shown);
    EXPECT_EQ(bought.open_price.value_or(0.0), w.chart_list().front()->current_ask_price().value_or(0.0));
    ASSERT_TRUE(w.trading_desk()->close_position(int(before), *w.trading_desk()->bid(), *w.trading_desk()->ask(),
                                                 TimeValue(*w.chart_list().front()->current_time())).ok);
}

// Paused, the challenge's start moves the whole replay to its start point at once (the master,
// every follower, the quotes and the order buttons), whichever chart is active; its stop leaves the
// replay where the challenge stood, with the times back in the legends and the REPLAY field
// reading that point. An order at each switch fills at the quote shown.
TEST_F(ChallengeStartTest, EveryQuoteShowsTheReplayPointInForceAtTheStartAndStopWhilePaused) {
    for (const bool follower_active : {true, false}) {
        SCOPED_TRACE(follower_active ? "the follower active" : "the master active");
        charts_window = std::make_unique<QuotingWindow>(options());
        ChartsWindow& w = *charts_window;
        w.resize(1366, 768);
        w.show();
        tick_timeframe(w, "M1");
        ChartWidget* master = replay_charts(w, two_days(), at(2024, 3, 5, 12), {"H1"}, 0.0);
        w.processor()->set_current_file(working() + "/data/XAUUSD_ticks.parquet");
        w.settings()->set(QStringLiteral("Settings"), QStringLiteral("one_click_trading"), QStringLiteral("True"));
        flush();
        for (int step = 0; step < 30; ++step) {
            master->advance_backtest();
            w.sync_backtest();
        }
        flush();
        ChartWidget* active = follower_active ? w.chart_list().back() : master;
        w.chart_area()->setActiveSubWindow(window_of(active));
        flush();
        ASSERT_EQ(w.focused_chart(), active);
        const std::optional<DateTime> practice_point = master->current_time();

        start_challenge(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.chart_list().front()->current_time() != practice_point; }, 5000));
        run_events_for(300);
        ASSERT_TRUE(w.fund_challenge_on());
        ASSERT_EQ(w.chart_list().size(), 2u);
        EXPECT_EQ(w.chart_list().front()->timeframe(), "M1");
        EXPECT_FALSE(w.chart_list().front()->is_backtest_running());
        EXPECT_EQ(quotes_against_master(w), std::vector<std::string>{}) << "at the start";
        buy_fills_at_the_quote_shown(w);

        for (int step = 0; step < 20; ++step) {
            w.chart_list().front()->advance_backtest();
            w.sync_backtest();
        }
        flush();
        const std::optional<DateTime> challenge_point = w.chart_list().front()->current_time();
        start_challenge(w, false);
        run_events_for(300);
        ASSERT_FALSE(w.fund_challenge_on());
        EXPECT_EQ(w.chart_list().front()->current_time(), challenge_point) << "the stop moves no replay";
        EXPECT_EQ(quotes_against_master(w), std::vector<std::string>{}) << "at the stop";
        for (const ChartWidget* chart : w.chart_list())
            EXPECT_TRUE(chart->last_candle_label()->toPlainText().startsWith(QStringLiteral("Time: ")))
                << chart->timeframe().toStdString();
        EXPECT_EQ(w.start_date_field()->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                  TimeUtils::to_qdatetime(challenge_point).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        buy_fills_at_the_quote_shown(w);
        charts_window.reset();
        flush();
    }
}

// ---- a challenge started after a practice margin call ----

// The margin call's lock on new entries stays through a challenge start, as plain as in practice:
// the badge counts it down beside the locked BUY and SELL, and Play says whatever holds it.
class ChallengeAfterMarginCallTest : public ChallengeStartTest {
protected:
    // A practice replay on 1366 x 768 whose account a stop-out has just closed: the day's first
    // margin call locks new entries for ten minutes on the wall clock.
    ChartsWindow& after_practice_margin_call() {
        ChartsWindow& w = make_charts_window();
        w.resize(1366, 768);
        w.show();
        tick_timeframe(w, "M1");
        ChartWidget* master = replay_charts(w, two_days(), at(2024, 3, 5, 12), {}, 0.0);
        w.processor()->set_current_file(working() + "/data/XAUUSD_ticks.parquet");
        flush();
        for (int step = 0; step < 10; ++step) master->advance_backtest();
        PositionRecord losing;
        losing.trade_id = QStringLiteral("losing");
        losing.asset = w.engine()->symbol();
        losing.type = QStringLiteral("buy");
        losing.lot_size = 1.0;
        losing.open_price = master->last_close_price().value_or(2000.0) + 500.0;
        losing.status = QStringLiteral("open");
        losing.open_time = clock.now();
        engine_of(*w.trading_desk()).restore_position(losing);
        w.set_dialog(&WindowDialogs::exec_stop_out_box, [](QMessageBox&) {});
        // The next tick of the replay stops it out, its report after the step.
        master->advance_backtest();
        flush();
        EXPECT_TRUE(w.engine()->positions().empty()) << "stopped out";
        EXPECT_EQ(w.engine()->margin_call_daily_count, 1);
        return w;
    }
    // Half a minute after the margin call, the challenge started from the practice centre and
    // moved to its start point.
    void start_challenge_later(ChartsWindow& w) {
        clock.advance_seconds(30);
        const std::optional<DateTime> practice_point = w.chart_list().front()->current_time();
        start_challenge(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.chart_list().front()->current_time() != practice_point; }, 5000));
        run_events_for(300);
        ASSERT_TRUE(w.fund_challenge_on());
        w.update_lock_countdown();
    }
    FixedClock clock{at(2024, 6, 1, 9)};
    ScopedClock pin_clock{clock};
};

// The button's fill beside its left edge, half-way down, where no word lies, and the bar's
// ground just above it, as the window paints them.
QRgb window_pixel(QWidget& window, QWidget* button, QPoint at) {
    return window.grab(QRect(button->mapTo(&window, at), QSize(1, 1))).toImage().pixel(0, 0);
}
QRgb left_fill(QWidget& window, QWidget* button) { return window_pixel(window, button, {4, button->height() / 2}); }
QRgb ground_above(QWidget& window, QWidget* button) { return window_pixel(window, button, {button->width() / 2, -3}); }

TEST_F(ChallengeAfterMarginCallTest, TheBadgeCountsTheLockDownBesideTheLockedButtonsAsInPractice) {
    ChartsWindow& w = after_practice_margin_call();
    w.update_lock_countdown();
    QLabel* badge = w.wallet_lock_text();
    ASSERT_TRUE(badge->isVisible()) << "the practice badge";
    EXPECT_EQ(badge->text(), QStringLiteral("MC\n10:00"));

    start_challenge_later(w);
    EXPECT_TRUE(badge->isVisible()) << "no badge in the challenge";
    EXPECT_EQ(badge->text(), QStringLiteral("MC\n09:30"));
    EXPECT_EQ(badge->toolTip(), QString::fromUtf8("Margin Call: đang khóa mở lệnh mới, cả trong Challenge"));
    for (QPushButton* order : {static_cast<QPushButton*>(w.buy_button()), static_cast<QPushButton*>(w.sell_button())}) {
        SCOPED_TRACE(order->objectName().toStdString());
        EXPECT_FALSE(order->isEnabled());
        EXPECT_TRUE(order->toolTip().endsWith(QString::fromUtf8("Margin Call: khóa mở lệnh · còn 09:30")))
            << order->toolTip().toStdString();
        // Drawn locked: its fill stands back towards the bar, at most half as far out as live.
        const QRgb ground = ground_above(w, order);
        const QRgb locked = left_fill(w, order);
        order->setEnabled(true);
        const QRgb live = left_fill(w, order);
        order->setEnabled(false);
        EXPECT_LE(contrast_ratio(QColor(locked), QColor(ground)), contrast_ratio(QColor(live), QColor(ground)) * 0.5);
    }
    EXPECT_TRUE(w.run_pause_button()->isEnabled()) << "nothing holds Play";
    EXPECT_EQ(w.run_pause_button()->toolTip(), QString::fromUtf8("Chạy / Tạm dừng\n Phím tắt: Space"));

    set_ui_language("en");
    w.update_lock_countdown();
    EXPECT_EQ(badge->toolTip(), "Margin Call: new entries are locked, in the Challenge too");
    set_ui_language("vi");

    // Once the lock is over, the badge goes and BUY and SELL come back.
    clock.advance_seconds(9 * 60 + 30);
    w.update_lock_countdown();
    EXPECT_FALSE(badge->isVisible());
    EXPECT_TRUE(w.buy_button()->isEnabled());
}

// Where a lock or a mode holds Play in the challenge, its tip says which; when it lets go, the
// tip is Play's own again.
TEST_F(ChallengeAfterMarginCallTest, PlaysTipNamesWhatHoldsIt) {
    ChartsWindow& w = after_practice_margin_call();
    start_challenge_later(w);
    const QString own = QString::fromUtf8("Chạy / Tạm dừng\n Phím tắt: Space");
    struct Case {
        const char* name;
        std::function<void()> hold, release;
        QString why;
    } cases[] = {
        {"a margin-call penalty lock",
         [&] { w.trading_desk()->lock_trading(clock.now().add_seconds(300), QStringLiteral("margin_call")); },
         [&] { w.trading_desk()->lift_lock(); },
         QString::fromUtf8("Margin Call: Replay tự chạy ở tốc độ x3 · còn 05:00")},
        {"a limit penalty lock",
         [&] { w.trading_desk()->lock_trading(clock.now().add_seconds(125), QStringLiteral("limit")); },
         [&] { w.trading_desk()->lift_lock(); },
         QString::fromUtf8("Giới hạn: Replay tạm khóa · còn 02:05")},
        {"reaction training",
         [&] {
             w.set_practice_mode(QString::fromUtf8("Dễ"));
             w.set_reaction_started(true);
         },
         [&] { w.set_practice_mode(QString::fromUtf8("Bình thường")); },
         QString::fromUtf8("Luyện phản xạ (Dễ) đang điều khiển Replay: Chạy / Tạm dừng mở lại khi phiên kết thúc.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.hold();
        w.update_lock_countdown();
        EXPECT_FALSE(w.run_pause_button()->isEnabled());
        EXPECT_EQ(w.run_pause_button()->toolTip(), own + QStringLiteral("\n") + c.why);
        c.release();
        w.update_lock_countdown();
        EXPECT_TRUE(w.run_pause_button()->isEnabled());
        EXPECT_EQ(w.run_pause_button()->toolTip(), own);
    }
    set_ui_language("en");
    cases[2].hold();
    w.update_lock_countdown();
    EXPECT_EQ(w.run_pause_button()->toolTip(),
              "Run / Pause\n Shortcut: Space\nReaction training (Easy) runs the Replay: Play / Pause comes back when "
              "the session ends.");
    cases[2].release();
    set_ui_language("vi");
}

// A reaction mode in force when the practice replay has reached the end of its data: the
// challenge's start moves the replay away from the end, and the mode runs it on from there
// rather than leaving it standing with Play held.
TEST_F(ChallengeAfterMarginCallTest, AReactionModeRunsTheChallengesReplayOnAfterThePracticeEnd) {
    ChartsWindow& w = after_practice_margin_call();
    ChartWidget* master = w.chart_list().front();
    for (int step = 0; step < 20'000 && !master->replay_end_queued(); ++step) master->advance_backtest();
    ASSERT_TRUE(master->replay_end_queued()) << "the practice replay reached the end of its data";
    run_events_for(100);
    w.set_practice_mode(QString::fromUtf8("Dễ"));
    w.set_reaction_started(true);
    start_challenge_later(w);
    w.update_lock_countdown();
    EXPECT_FALSE(w.run_pause_button()->isEnabled()) << "the mode drives the replay";
    const std::optional<DateTime> start = w.chart_list().front()->current_time();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.chart_list().front()->current_time() != start; }, 5000))
        << "the challenge's replay stands still";
    w.set_practice_mode(QString::fromUtf8("Bình thường"));
}

// Level training switched off in the practice centre while the level waited for its start, in
// practice and in a challenge: Play, BUY and SELL drop the level's start hint for their own tips,
// and Play runs the replay.
TEST_F(ChallengeRunsTest, TheLevelStartHintGoesWhenLevelTrainingIsSwitchedOff) {
    const QString hint = QString::fromUtf8("🔒 Chưa bắt đầu Level · bấm để xem hướng dẫn chọn ngày");
    for (const bool challenge : {false, true}) {
        SCOPED_TRACE(challenge ? "in a challenge" : "in practice");
        ChartsWindow& w = trading_window();
        if (challenge) {
            start_challenge(w);
            ASSERT_TRUE(w.fund_challenge_on());
        }
        put_level(w, 3);
        w.level_progress().restore_training_on(true);
        w._sync_training_replay_lock_ui();
        for (QWidget* button : {static_cast<QWidget*>(w.run_pause_button()), static_cast<QWidget*>(w.buy_button()),
                                static_cast<QWidget*>(w.sell_button())})
            ASSERT_TRUE(button->toolTip().contains(hint)) << button->toolTip().toStdString();

        const std::unique_ptr<TrainingHubHost> host = make_window_training_hub_host(w);
        TrainingManagerDialog hub(*host);
        hub.level_checkbox->setChecked(false);
        hub.apply_btn->click();
        ASSERT_FALSE(w.level_progress().training_on());

        EXPECT_EQ(w.run_pause_button()->toolTip(), QString::fromUtf8("Chạy / Tạm dừng\n Phím tắt: Space"));
        EXPECT_EQ(w.buy_button()->toolTip(), QString::fromUtf8("Phím tắt: Shift + B"));
        EXPECT_EQ(w.sell_button()->toolTip(), QString::fromUtf8("Phím tắt: Shift + S"));
        QTest::mouseClick(w.run_pause_button(), Qt::LeftButton);
        EXPECT_TRUE(w.chart_list().front()->is_backtest_running());
        QTest::mouseClick(w.run_pause_button(), Qt::LeftButton);
    }
}

}  // namespace
}  // namespace tessaro::test
