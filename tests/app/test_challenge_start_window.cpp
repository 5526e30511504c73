// Starting a fund challenge from the practice centre over the real main window while practice
// orders are open: the box asks first, and the challenge starts only on an account that holds
// none of them, closed at the current quotes; the challenge's figures then begin at its capital.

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

#include <QCheckBox>
#include <QPushButton>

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

class ChallengeStartTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        set_prompt_service(prompts);
    }
    void TearDown() override {
        set_prompt_service(nullptr);
        ChartWindowTest::TearDown();
    }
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
    static void start_challenge(ChartsWindow& w, bool on = true) {
        const std::unique_ptr<TrainingHubHost> host = make_window_training_hub_host(w);
        TrainingManagerDialog hub(*host);
        hub.fund_checkbox->setChecked(on);
        hub.apply_btn->click();
    }

    std::shared_ptr<ChoosingPrompts> prompts = std::make_shared<ChoosingPrompts>();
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

}  // namespace
}  // namespace tessaro::test
