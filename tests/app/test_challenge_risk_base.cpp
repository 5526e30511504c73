// While a challenge runs, the order form, the SL/TP editor and the trailing dialog measure risk on
// the challenge account's equity, as the account bar works it and over the same positions; outside
// a challenge, on the practice account's balance and every open position. (With about 318 $ of
// practice money beside a 5 000 $ challenge, a 148.50 $ stop read 46.71 % and "1 %" sized a 3 $
// risk.)

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"

#include "app/account_bar/account_figures.h"
#include "app/positions/sl_tp_dialog.h"
#include "app/positions/trailing_dialog.h"
#include "orders/order_dialog.h"
#include "trading/challenge_session.h"
#include "widgets/decimal_field.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace tessaro::test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The account of a row: the practice balance is 318 $ with an untagged buy of 0.01 lot at 2000
// (floating +1 $) open beside; a challenge of 5 000 $ may run, with its own buy of 0.10 lot at
// 2002 (floating -10 $). The quotes are 2001.0 / 2001.5.
struct Account {
    const char* name;
    bool challenge;
    bool challenge_position;
    double base;  // the equity every percentage is of
    // The order form, 0.10 lot: the risk line of a stop 300 $ away, and the stop "1" % places.
    const char* form_risk;
    double form_stop_by_one_pct;
    // The SL/TP editor on the row's own position (the challenge's when it has one): the
    // projection of a stop 300 $ away, and the stop the 1.0% preset books.
    const char* editor_projection;
    double editor_stop_by_one_pct;
    // The trailing dialog: the risk line of a 300 $ distance, and the distance the 1.0% preset
    // applies.
    const char* trailing_info;
    double trailing_by_one_pct;
};

const Account ACCOUNTS[] = {
    {"challenge off", false, false, 319.0, "Thực tế: 94.04% | 300.00 $", 2001.181, "Dự kiến: -94.04% (-300.00 $)", 1996.81,
     "Tương ứng rủi ro: 94.04% vốn (~300.00 $)", 3.19},
    {"challenge on, none of its positions open", true, false, 5000.0, "Thực tế: 6.00% | 300.00 $", 1996.5,
     "Dự kiến: -6.00% (-300.00 $)", 1950.0, "Tương ứng rủi ro: 6.00% vốn (~300.00 $)", 50.0},
    {"challenge on, its position at a floating loss", true, true, 4990.0, "Thực tế: 6.01% | 300.00 $", 1996.51,
     "Dự kiến: -6.01% (-300.00 $)", 1997.01, "Tương ứng rủi ro: 6.01% vốn (~300.00 $)", 49.9},
};

class ChallengeRiskBase : public ChartWindowTest {
protected:
    ChartsWindow& window_for(const Account& a) {
        ChartsWindow& w = make_charts_window();
        w.resize(1366, 768);
        w.show();
        add_master_chart(w, 2001.0, 2001.5);
        w.loading_session()->name_symbol("XAUUSD");
        w.trading_desk()->restore_balance({.initial_balance = 318.0, .account_balance = 318.0, .peak_balance = 318.0});
        if (a.challenge) {
            const QString fc = QStringLiteral("FundChallenge");
            w.settings()->ensure_section(fc);
            w.settings()->set(fc, "package", "5,000 USD");
            w.settings()->set(fc, "created_time", "2024-03-01T09:00:00");
            const ActionResult started = w.challenge_session()->start(std::nullopt, false, {});
            EXPECT_TRUE(started.ok) << started.message.toStdString();
            EXPECT_TRUE(w.fund_challenge_on());
        }
        add_position(w, 0.01, 2000.0, false);
        if (a.challenge_position) add_position(w, 0.10, 2002.0, true);
        w.lot_size_box()->setValue(0.10);
        w.positions_view()->update_positions_table();
        return w;
    }
    static void add_position(ChartsWindow& w, double lot, double open, bool challenge) {
        PositionRecord p;
        p.trade_id = QString::number(w.engine()->positions().size());
        p.asset = w.engine()->symbol();
        p.type = QStringLiteral("buy");
        p.open_price = open;
        p.lot_size = lot;
        p.status = QStringLiteral("open");
        p.open_time = at(2024, 3, 4);
        if (challenge) p.note = QStringLiteral("([Fund]) setup");
        engine_of(*w.trading_desk()).restore_position(p);
    }
    // The runner of the next position dialog: shown, driven, then cancelled when left open.
    template <typename Dialog>
    static void drive_next(ChartsWindow& w, std::function<void(Dialog&)> drive) {
        w.set_dialog(&WindowDialogs::position_dialog_runner, [drive](QDialog& d) {
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            drive(static_cast<Dialog&>(d));
            const int result = d.result();
            if (d.isVisible()) d.reject();
            return result;
        });
    }
    static void type_into(QWidget* field, const QString& text) {
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        if (!field->hasFocus()) field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text) QTest::keyClick(field, c.toLatin1());
    }
};

TEST_F(ChallengeRiskBase, TheThreeDialogsMeasureRiskOnTheAccountTheBarShows) {
    for (const Account& a : ACCOUNTS) {
        SCOPED_TRACE(a.name);
        ChartsWindow& w = window_for(a);
        EXPECT_NEAR(compute_account_figures(*w.trading_desk(), w.settings()).total_equity, a.base, 1e-9)
            << "the account bar's equity";
        const size_t own = w.engine()->positions().size() - 1;
        const double own_open = w.engine()->positions()[own].open_price.value_or(0.0);
        const double own_lot = w.engine()->positions()[own].lot_size.value_or(0.0);

        // The order form.
        w.handle_buy_click();
        const QList<OrderDialog*> forms = w.findChildren<OrderDialog*>();
        ASSERT_EQ(forms.size(), 1);
        OrderDialog* form = forms.front();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        type_into(form->sl_input, u("1971.50"));
        EXPECT_EQ(form->risk_label->text(), u(a.form_risk));
        type_into(form->risk_percent_input, u("1"));
        EXPECT_NEAR(form->sl_input->text().toDouble(), a.form_stop_by_one_pct, 1e-9) << form->sl_input->text().toStdString();
        form->reject();
        flush();

        // The SL/TP editor on the row's own position: a stop 300 $ away, then the 1.0% preset, booked.
        QString projection;
        drive_next<SlTpDialog>(w, [&](SlTpDialog& d) {
            const double stop = own_open - 300.0 / (own_lot * 100.0);
            type_into(d.price_input, QString::number(stop, 'f', 2));
            projection = d.calc_label->text();
            d.preset_buttons[1]->click();
            QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTableWidget* table = w.positions_view()->table();
        table->resize(1400, 400);
        QTableWidgetItem* cell = table->item(int(own) + 1, 4);
        ASSERT_NE(cell, nullptr);
        w.show_sl_tp_context_menu(table->visualItemRect(cell).center());
        EXPECT_EQ(projection, u(a.editor_projection));
        EXPECT_NEAR(w.engine()->positions()[own].stop_loss.value_or(0.0), a.editor_stop_by_one_pct, 1e-9);

        // The trailing dialog: a 300 $ distance, then the 1.0% preset, applied.
        QString info;
        drive_next<TrailingSlDialog>(w, [&](TrailingSlDialog& d) {
            d.trailing_checkbox->setChecked(true);
            type_into(d.trailing_distance_input, u("300"));
            info = d.info_label->text();
            d.preset_buttons[0]->click();
            QTest::mouseClick(d.ok_btn, Qt::LeftButton);
        });
        w.show_trailing_sl_dialog(int(own));
        EXPECT_EQ(info, u(a.trailing_info));
        EXPECT_NEAR(w.engine()->positions()[own].trailing_distance.value_or(0.0), a.trailing_by_one_pct, 1e-9);
    }
}

}  // namespace
}  // namespace tessaro::test
