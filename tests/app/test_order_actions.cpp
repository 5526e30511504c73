// The BUY and SELL actions: the guards in order, and one-click orders only where the trader's
// level leaves one-click free; elsewhere the order dialog opens.

#include "window_fixtures.h"

#include "trading/trading_host.h"
#include "training/level_referee.h"
#include "widgets/level_start_guided_button.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QTimer>

namespace tessaro::test {
namespace {

class OrderActionWindow final : public RecordingWindow {
public:
    using RecordingWindow::RecordingWindow;
    bool waiting_for_start = false;
    bool reaction_allowed = true;

    void handle_buy_click() override { VavororeZiz::handle_buy_click(); }
    void handle_sell_click() override { VavororeZiz::handle_sell_click(); }
    void open_order_with_sl_tp(const QString& side) override { calls.push_back("dialog:" + side); }
    bool _level_training_waiting_for_start() override { return waiting_for_start; }
    void _show_level_start_required() override { calls.push_back("start_required"); }
    bool _reaction_order_allowed() override { return reaction_allowed; }
};

class OrderActionTest : public WindowTest {
protected:
    OrderActionWindow& make_order_window() {
        auto w = std::make_unique<OrderActionWindow>(options());
        OrderActionWindow& ref = *w;
        window = std::move(w);
        ref.calls.clear();
        return ref;
    }
    // Runs the action, closing and recording every message box shown while it runs: one that
    // something else showed first must not leave the action's own box waiting for a click.
    static void click(OrderActionWindow& w, bool buy) {
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&w] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (!box || !box->isVisible()) continue;
                w.calls.push_back("box:" + box->text());
                box->done(QMessageBox::Ok);
            }
        });
        poll.start();
        buy ? w.handle_buy_click() : w.handle_sell_click();
    }
    // What the action opened: the window's own start-up timers may fire inside a box's loop on a
    // slow machine and record their calls too.
    static std::vector<QString> action_outcomes(const OrderActionWindow& w) {
        std::vector<QString> outcomes;
        for (const QString& c : w.calls)
            if (c.startsWith("box:") || c.startsWith("dialog:") || c == "start_required") outcomes.push_back(c);
        return outcomes;
    }
};

TEST_F(OrderActionTest, OneClickOnlyWhereTheLevelLeavesItFree) {
    const struct {
        const char* name;
        bool one_click;
        bool training;
        const char* profile;
        long long level;
        bool buy;
        const char* outcome;
    } rows[] = {
        {"OneClickOff", false, false, "PRO", 1, true, "dialog:buy"},
        {"OutsideTraining", true, false, "PRO", 1, false, "box:Không có biểu đồ nào để đặt lệnh"},
        {"FoundationLevel3", true, true, "FOUNDATION", 3, true, "dialog:buy"},
        {"FoundationLevel4", true, true, "FOUNDATION", 4, true, "box:Không có biểu đồ nào để đặt lệnh"},
        {"ProLevel2", true, true, "PRO", 2, false, "dialog:sell"},
        {"ProLevel3", true, true, "PRO", 3, false, "box:Không có biểu đồ nào để đặt lệnh"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OrderActionWindow& w = make_order_window();
        w.settings()->set(QStringLiteral("Settings"), QStringLiteral("one_click_trading"),
                      row.one_click ? QStringLiteral("True") : QStringLiteral("False"));
        w.level_progress().restore_training_on(row.training);
        w.level_progress().set_profile(QString::fromLatin1(row.profile));
        put_level(w, row.level);
        click(w, row.buy);
        EXPECT_EQ(action_outcomes(w), std::vector<QString>{QString::fromUtf8(row.outcome)});
    }
}

TEST_F(OrderActionTest, GuardsStopBeforeTheSettingsAreRead) {
    OrderActionWindow& w = make_order_window();
    w.waiting_for_start = true;
    click(w, true);
    EXPECT_EQ(action_outcomes(w), std::vector<QString>{"start_required"});
    w.calls.clear();
    w.waiting_for_start = false;
    w.reaction_allowed = false;
    click(w, false);
    EXPECT_TRUE(action_outcomes(w).empty());
    // A lot of 0 in one-click mode is refused before any chart is looked for.
    w.reaction_allowed = true;
    w.settings()->set(QStringLiteral("Settings"), QStringLiteral("one_click_trading"), QStringLiteral("True"));
    w.lot_size_box()->setMinimum(0.0);
    w.lot_size_box()->setValue(0.0);
    click(w, true);
    EXPECT_EQ(action_outcomes(w), std::vector<QString>{"box:Lot size không hợp lệ!"});
}

// Space after an order is the Play key: the order buttons keep no focus that would take it and
// open a second order instead.
TEST_F(OrderActionTest, SpaceAfterAnOrderButtonPlaysInsteadOfOrderingAgain) {
    OrderActionWindow& w = make_order_window();
    w.show();
    // The wallet button shows only an icon; its name says what its menu does.
    EXPECT_EQ(w.wallet_button()->accessibleName(), QString::fromUtf8("Nạp Tiền / Rút Tiền"));
    EXPECT_EQ(w.wallet_button()->toolTip(), QString::fromUtf8("Quản lý vốn"));
    for (QPushButton* button : {static_cast<QPushButton*>(w.buy_button()), static_cast<QPushButton*>(w.sell_button())}) {
        SCOPED_TRACE(button->objectName().toStdString());
        w.setFocus();
        w.calls.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        // The key goes where the window's focus is (a floating palette may hold the activation).
        QWidget* focused = w.focusWidget();
        QTest::keyClick(focused ? focused : &w, Qt::Key_Space);
        EXPECT_EQ(w.calls, (std::vector<QString>{button == w.buy_button() ? "dialog:buy" : "dialog:sell", "toggle_backtest"}));
    }
}

// The order dialog reads the level's limits through the window's trading host, the minimum
// reward-to-risk included.
TEST_F(OrderActionTest, LevelLimitsOfTheHostCarryTheMinimumRewardToRisk) {
    const struct {
        const char* profile;
        long long level;
        std::optional<double> pct, usd, rr;
    } rows[] = {
        {"FOUNDATION", 2, 4, 5, 1},
        {"FOUNDATION", 4, 3, 5, 1.5},
        {"PRO", 4, 2, 5, 1.8},
        {"FOUNDATION", 5, std::nullopt, std::nullopt, std::nullopt},
    };
    OrderActionWindow& w = make_order_window();
    for (const auto& row : rows) {
        const std::optional<LevelRiskLimits> limits =
            w.level_referee().level_risk_limits(QString::fromLatin1(row.profile), row.level);
        ASSERT_TRUE(limits) << row.profile << row.level;
        EXPECT_EQ(limits->max_risk_pct, row.pct) << row.profile << row.level;
        EXPECT_EQ(limits->max_risk_usd, row.usd);
        EXPECT_EQ(limits->rr_open, row.rr);
    }
    EXPECT_FALSE(w.level_referee().level_risk_limits(QStringLiteral("NOBODY"), 2));
}

}  // namespace
}  // namespace tessaro::test
