// The order dialog as the trader meets it from the main window's BUY button: values typed key by
// key (a stop-loss, a lot, a target risk, a trailing amount) that the 95 % rule leaves alone until
// they are finished, the level whose first stage opens no position, and the keyboard reaching
// the dialog (Escape cancels it) on a real window system.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/no_slippage.h"

#include "app/main_window/main_window_p.h"
#include "chart/pending_order_dialog.h"
#include "indicators/dialog/indicator_dialog.h"
#include "orders/order_dialog.h"
#include "trading/records.h"
#include "widgets/constants.h"
#include "widgets/custom_popup.h"
#include "widgets/refusal_line.h"
#include "widgets/whole_content_scroll_area.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <array>
#include <functional>

namespace tessaro::test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

class OrderEntryTest : public ChartWindowTest {
protected:
    // A window with its master chart quoting 2000.00 / 2000.30 (its ticks stand there too) on an
    // account of `balance` USD.
    ChartsWindow& window_with_quotes(double balance) {
        ChartsWindow& w = make_charts_window();
        w.resize(1366, 768);
        w.show();
        add_master_chart(w, 2000.0, 2000.3);
        engine_of(*w.trading_desk()).account_balance = balance;
        w.loading_session()->name_symbol("XAUUSD");
        w.lot_size_box()->setValue(0.01);
        return w;
    }
    // Level training at `level` of the FOUNDATION path, its start point confirmed on the symbol.
    static void at_foundation_level(ChartsWindow& w, long long level) {
        w.level_progress().restore_training_on(true);
        w.level_progress().set_profile("FOUNDATION");
        put_level(w, level);
        w.level_progress().restore_replay_lock({true, "XAUUSD", {}});
        w.apply_user_restrictions();
    }
    // The dialog BUY (or SELL) opened; none when it did not open.
    static OrderDialog* buy(ChartsWindow& w, bool buy_side = true) {
        if (buy_side)
            w.handle_buy_click();
        else
            w.handle_sell_click();
        const QList<OrderDialog*> open = w.findChildren<OrderDialog*>();
        if (open.isEmpty()) return nullptr;
        // What the waits below let run may close the form (a stop-out does): none is then given.
        const QPointer<OrderDialog> form = open.back();
        // The focus moves between the dialog's fields only in the active window. Under a window
        // manager an activation of the window asked for before the form (a notice's, the main
        // window's) may land after the form's: the form has the keyboard once every one has.
        EXPECT_TRUE(window_manager_caught_up());
        if (form) {
            EXPECT_TRUE(keyboard_to_window(form));
        }
        return form;
    }
    // Ends the window as the tests do, without its close: its session mark, which says the session
    // booked orders and ended unsaved, goes with it, or the next window in the same folder would
    // tell it in a popup that takes the keyboard from the order form.
    void end_window() {
        charts_window.reset();
        QFile::remove(working() + "/user/session.open");
    }
    // OK clicked with `typed` still in the lot field, never left, in either language: a lot the
    // field refuses places nothing, keeps the form open and selects the field for the next try
    // (the click that took the focus told the refusal and booked the lot brought back; where it
    // did not take the focus, "0,123" of two decimals was booked as 0.123 without a word); a lot
    // the field takes is placed as typed.
    void ok_with_a_lot_not_yet_left() {
        const struct {
            const char* typed;
            std::optional<double> lot;  // none: refused
        } cases[] = {{"0,123", {}}, {"1,000", {}}, {"1.000,5", {}}, {"0,05", 0.05}, {"0.1", 0.10}};
        for (const char* language : {"vi", "en"}) {
            write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
            ChartsWindow& w = window_with_quotes(100000.0);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(language) + " " + c.typed);
                OrderDialog* d = buy(w);
                ASSERT_TRUE(d);
                QPointer<OrderDialog> form = d;
                type_with_ticks(*d, d->lot_input, u(c.typed));
                const QStringList boxes = boxes_while([&] {
                    QTest::mouseClick(d->btns->button(QDialogButtonBox::Ok), Qt::LeftButton);
                    // The refusal is told once the click has ended.
                    if (!c.lot) settle();
                });
                if (c.lot) {
                    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
                    ASSERT_EQ(w.engine()->positions().size(), 1u);
                    EXPECT_NEAR(w.engine()->positions()[0].lot_size.value_or(0.0), *c.lot, 1e-9);
                    engine_of(*w.trading_desk()).replace_positions({});
                    continue;
                }
                // Told in the form beside the lot, not in a box that would take the click.
                EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
                EXPECT_TRUE(d->refusal_line->text().contains(u(c.typed))) << d->refusal_line->text().toStdString();
                EXPECT_TRUE(is_marked_refused(*d->lot_input));
                EXPECT_TRUE(w.engine()->positions().empty()) << "booked at "
                                                             << w.engine()->positions()[0].lot_size.value_or(0.0);
                ASSERT_TRUE(form);
                EXPECT_TRUE(form->isVisible());
                EXPECT_EQ(form->lot_input->text(), u("0.01")) << "the field holds what it held";
                // The field the form gives the keyboard to once it is active again, as a window
                // manager makes it when the box over it has gone.
                EXPECT_EQ(form->focusWidget(), form->lot_input) << "the lot is not selected for the next try";
                form->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(form));
                settle();
                EXPECT_EQ(form->lot_input->selectedText(), form->lot_input->text());
                form->reject();
            }
            end_window();
        }
    }
    // A target risk the OK click refuses (the click takes the keyboard from the field) is told in
    // the form beside the field, and the trader's next keys type over the value it put back: the
    // box the refusal opened at the press took the keyboard, and "1000000" typed after it reached
    // no field.
    // The form the BUY button opens has the keyboard in its lot, the lot it proposes selected:
    // the first keys the keyboard sends once the form is shown replace it ("1,000" gave
    // "0.101,000"), as in the amount box.
    void form_opens_with_its_lot_selected() {
        ChartsWindow& w = window_with_quotes(100000.0);
        ASSERT_TRUE(shown_active(w));
        w.lot_size_box()->setValue(0.1);
        window_click(w.buy_button());
        const QList<OrderDialog*> open = w.findChildren<OrderDialog*>();
        ASSERT_EQ(open.size(), 1);
        OrderDialog* d = open.front();
        ASSERT_TRUE(QTest::qWaitFor([d] {
            return QGuiApplication::focusWindow() == d->windowHandle() && QApplication::focusWidget() == d->lot_input;
        })) << "the keyboard is elsewhere";
        EXPECT_EQ(d->lot_input->selectedText(), u("0.10"));
        window_keys(u("0,25"));
        EXPECT_EQ(d->lot_input->text(), u("0,25"));
        d->reject();
    }
    void keys_after_a_refusal_at_ok_land_in_the_field() {
        write_settings(QStringLiteral("[Settings]\nui_language = en\ndisplay_currency = VND\nusd_to_vnd = 25000\n"));
        ChartsWindow& w = window_with_quotes(100000.0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        OrderDialog* d = buy(w);
        ASSERT_TRUE(d);
        QLineEdit* risk = d->risk_currency_input;
        QTest::mouseClick(risk, Qt::LeftButton);
        ASSERT_EQ(d->focusWidget(), risk);
        QTest::keyClicks(risk, u("50.000"));
        QWidget* keyboard = nullptr;
        const QStringList boxes = boxes_while([&] {
            QTest::mouseClick(d->btns->button(QDialogButtonBox::Ok), Qt::LeftButton);
            // The trader's click and the keys after it are apart: the event loop turns between them.
            QCoreApplication::processEvents();
            // Where the window system hands the keyboard over, the form must have it, once the
            // window manager has dealt with whatever the click showed.
            if (QGuiApplication::platformName() == QLatin1String("xcb")) {
                EXPECT_TRUE(window_manager_caught_up());
                EXPECT_EQ(QApplication::activeWindow(), d);
            }
            keyboard = d->focusWidget();
            if (keyboard) QTest::keyClicks(keyboard, u("1000000"));
        });
        EXPECT_EQ(keyboard, risk) << "the keys after the refusal went to "
                                  << (keyboard ? keyboard->metaObject()->className() : "no widget");
        EXPECT_TRUE(boxes.isEmpty()) << "told in a box: " << boxes.join('\n').toStdString();
        EXPECT_TRUE(w.engine()->positions().empty());
        EXPECT_EQ(risk->text(), u("1000000")) << "the keys after the refusal did not land in the field";
        EXPECT_FALSE(d->refusal_line->told()) << "the refusal stays over the value typed since";
        d->reject();
    }
    // A click into `field`, all of it selected, `text` key by key, then Tab.
    static void click_and_type(QLineEdit* field, const QString& text) {
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text) QTest::keyClick(field, c.toLatin1());
        QTest::keyClick(field, Qt::Key_Tab);
    }
    // Keys into a field as the keyboard types them, with a quote tick of the dialog after each.
    static void type_with_ticks(OrderDialog& d, QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        for (const QChar c : text) {
            QTest::keyClick(field, c.toLatin1());
            d.refresh_dialog_quote();
        }
    }
};

// A stop-loss typed digit by digit on a small account: every digit stays where it was typed and
// the risk follows the keys; only the finished value meets the 95 % rule.
TEST_F(OrderEntryTest, ATypedStopLossKeepsItsDigitsUntilItIsFinished) {
    ChartsWindow& w = window_with_quotes(150.0);
    OrderDialog* d = buy(w);
    ASSERT_TRUE(d);
    type_with_ticks(*d, d->sl_input, u("2"));
    EXPECT_EQ(d->sl_input->text(), u("2")) << "the first digit is no stop-loss yet";
    EXPECT_TRUE(d->risk_label->text().startsWith(u("Thực tế: 1332.20%"))) << d->risk_label->text().toStdString();
    EXPECT_EQ(d->lot_input->text(), u("0.01"));
    type_with_ticks(*d, d->sl_input, u("1999.60"));
    EXPECT_EQ(d->sl_input->text(), u("1999.60"));
    EXPECT_EQ(d->risk_label->text(), u("Thực tế: 0.47% | 0.70 $"));
    d->tp_input->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(d->sl_input->text(), u("1999.60")) << "a finished value under 95 % stands";
    EXPECT_FALSE(d->high_risk_mode_active);

    // Left at a first digit, the value is finished when the focus moves on: the rule holds then.
    type_with_ticks(*d, d->sl_input, u("2"));
    EXPECT_EQ(d->sl_input->text(), u("2"));
    d->tp_input->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(d->sl_input->text(), u("1857.80000")) << "the stop at a 95 % loss of the minimum lot";
    EXPECT_TRUE(d->high_risk_mode_active);
    EXPECT_FALSE(d->warning_sl->isHidden());
}

// Below the 0.01 lot the hint advises mini lots with the ideal lot cut to four decimals, so the
// figure agrees with its own comparison: 0.00999 lot is "0.0099" (three decimals rounded it to
// "0.010" beside "0.01 lot would be more than needed"), and the least of the range keeps its
// place as "0.0010", in either language.
TEST_F(OrderEntryTest, TheMiniLotHintPrintsAnIdealLotThatAgreesWithItsComparison) {
    const struct {
        const char* stop;  // 7.42 or 74.00 under the ask of 2000.30, for a target risk of 7.41 $
        const char* lot;
    } cases[] = {{"1992.88", "0.0099"}, {"1926.30", "0.0010"}};
    for (const char* language : {"vi", "en"}) {
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        ChartsWindow& w = window_with_quotes(10000.0);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.stop);
            OrderDialog* d = buy(w);
            ASSERT_TRUE(d);
            type_with_ticks(*d, d->risk_currency_input, u("7.41"));
            type_with_ticks(*d, d->sl_input, u(c.stop));
            ASSERT_FALSE(d->mini_lot_hint->isHidden());
            const QString expected =
                std::string(language) == "en"
                    ? u("💡 With the current SL, the target risk 7.41 $ corresponds to about %1 lot. 0.01 lot would be "
                        "more than needed; enable Mini Lot 0.001 under Settings → Entry rules.")
                    : u("💡 Với SL hiện tại, risk mục tiêu 7.41 $ tương ứng khoảng %1 lot. 0.01 lot sẽ lớn hơn mức cần "
                        "thiết; hãy bật Mini Lot 0.001 tại Cài đặt → Quy tắc vào lệnh.");
            EXPECT_EQ(d->mini_lot_hint->text(), expected.arg(u(c.lot)));
            d->reject();
        }
        end_window();
    }
}

// The mini-lot hint has its room from the opening, as far as the screen holds it (here the
// offscreen platform's 800 x 600, where the body scrolls): when it comes (a 0.01 lot with a target
// risk that puts the stop close, a lot the margin holds only in mini lots) and goes, the form keeps
// its size and OK its place, and every row shows whole, the hint's too (the form grew from 430 x
// 690 to 430 x 704 and OK moved 13 px as the hint came, and the stop-loss group gave up the room it
// keeps for what a crossed stop means). A target risk the field refuses
// works out no hint: "1.000" left the hint of its first key ("Risk mục tiêu 1.00 $") standing over
// its refusal.
TEST_F(OrderEntryTest, TheMiniLotHintKeepsItsRoomAndComesOnlyFromARiskTheFieldTakes) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        const bool vi = language == std::string("vi");
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        const auto place = [](OrderDialog& d) {
            const QPoint ok = d.btns->button(QDialogButtonBox::Ok)->mapTo(&d, QPoint(0, 0));
            return QStringLiteral("%1 x %2, OK at %3, %4").arg(d.width()).arg(d.height()).arg(ok.x()).arg(ok.y()).toStdString();
        };
        const auto shown_whole = [](QLabel* hint) {
            return hint->isVisible() && hint->height() >= hint->heightForWidth(hint->width());
        };
        // The form's rows (its body's and those below it) that have less height than they take at
        // their width.
        const auto squeezed = [](OrderDialog& d) {
            QStringList rows;
            for (QWidget* row : d.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly) +
                                    d.body->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (row->isWindow() || (row->isHidden() && row != d.mini_lot_hint)) continue;
                const int takes = std::min(row->hasHeightForWidth() ? row->heightForWidth(row->width())
                                                                    : row->minimumSizeHint().height(),
                                           row->maximumHeight());
                if (row->height() < takes)
                    rows << QStringLiteral("%1 %2 < %3").arg(QLatin1String(row->metaObject()->className())).arg(row->height()).arg(takes);
            }
            return rows.join(QStringLiteral(", ")).toStdString();
        };
        ChartsWindow& w = window_with_quotes(10000.0);
        OrderDialog* d = buy(w);
        ASSERT_TRUE(d);
        QApplication::processEvents();
        ASSERT_TRUE(d->mini_lot_hint->isHidden()) << d->mini_lot_hint->text().toStdString();
        const std::string at_rest = place(*d);
        EXPECT_EQ(squeezed(*d), "");

        // 1 $ at 0.01 lot is a stop 1.00 under the ask: closer than the hint's bound.
        type_with_ticks(*d, d->risk_currency_input, u("1"));
        QApplication::processEvents();
        EXPECT_TRUE(shown_whole(d->mini_lot_hint)) << d->mini_lot_hint->text().toStdString();
        EXPECT_TRUE(d->mini_lot_hint->text().startsWith(vi ? u("💡 Risk mục tiêu 1.00 $") : u("💡 A target risk of 1.00 $")))
            << d->mini_lot_hint->text().toStdString();
        EXPECT_EQ(place(*d), at_rest) << "the hint moved the form";
        EXPECT_EQ(squeezed(*d), "");

        // The same field, on to "1.000" and left: refused, and the hint of its "1" goes.
        for (const QChar c : u(".000")) {
            QTest::keyClick(d->risk_currency_input, c.toLatin1());
            d->refresh_dialog_quote();
        }
        QTest::keyClick(d->risk_currency_input, Qt::Key_Tab);
        settle();
        ASSERT_EQ(d->refusal_line->refused_field(), d->risk_currency_input) << d->refusal_line->text().toStdString();
        EXPECT_TRUE(d->mini_lot_hint->isHidden()) << "a hint from a refused risk: " << d->mini_lot_hint->text().toStdString();
        EXPECT_EQ(place(*d), at_rest);

        // The ideal lot of a target risk over a stop typed, below 0.01: the longest of the hints.
        type_with_ticks(*d, d->risk_currency_input, u("7.41"));
        type_with_ticks(*d, d->sl_input, u("1992.88"));
        QApplication::processEvents();
        EXPECT_TRUE(shown_whole(d->mini_lot_hint)) << d->mini_lot_hint->text().toStdString();
        EXPECT_EQ(place(*d), at_rest) << "the hint moved the form";
        EXPECT_EQ(squeezed(*d), "");
        d->reject();
        end_window();

        // An account whose margin holds only mini lots: the hint is there from the opening.
        ChartsWindow& small = window_with_quotes(2.0);
        OrderDialog* tight = buy(small);
        ASSERT_TRUE(tight);
        QApplication::processEvents();
        EXPECT_TRUE(shown_whole(tight->mini_lot_hint)) << tight->mini_lot_hint->text().toStdString();
        EXPECT_EQ(place(*tight), at_rest) << "the form opened with the hint is not the form without it";
        EXPECT_EQ(squeezed(*tight), "");
        tight->reject();
        end_window();
    }
}

// The lot and the target risk follow the same rule: a lot typed with a target risk set keeps its
// digits (no lot worked out from the stop it moves comes back into it), and a risk typed to 95 %
// cuts the lot only once it is finished.
TEST_F(OrderEntryTest, ATypedLotAndATypedRiskAreTheTradersUntilFinished) {
    ChartsWindow& w = window_with_quotes(150.0);
    OrderDialog* d = buy(w);
    ASSERT_TRUE(d);
    d->risk_percent_input->setText(u("1"));
    type_with_ticks(*d, d->lot_input, u("0.55"));
    EXPECT_EQ(d->lot_input->text(), u("0.55"));
    d->note_edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(d->lot_input->text(), u("0.55"));
    // 1.50 $ at 0.55 lot is a stop 0.03 under the ask, inside the spread of 0.30.
    EXPECT_EQ(d->risk_label->text(), u("Thực tế: 1.00% | 1.50 $\n"
                                       "SL nằm trong spread: ở lot này SL cần rủi ro lớn hơn 16.50 $ (chi phí spread)."));

    type_with_ticks(*d, d->risk_percent_input, u("95"));
    EXPECT_EQ(d->lot_input->text(), u("0.55")) << "no cut while the risk is being typed";
    EXPECT_FALSE(d->high_risk_mode_active);
    d->note_edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(d->lot_input->text(), u("0.54")) << "the largest lot under 95 %, once the risk is finished";
    EXPECT_TRUE(d->high_risk_mode_active);
}

// In trailing mode the field holds the trailing amount in money: the rule brings it to the
// amount that loses 95 % of the equity, never a price.
TEST_F(OrderEntryTest, TheRuleOnATrailingAmountWritesTheAmountOfA95PercentLoss) {
    ChartsWindow& w = window_with_quotes(150.0);
    OrderDialog* d = buy(w);
    ASSERT_TRUE(d);
    d->tsl_check->setChecked(true);
    type_with_ticks(*d, d->sl_input, u("200"));
    EXPECT_EQ(d->sl_input->text(), u("200"));
    d->tp_input->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(d->sl_input->text(), u("142.50"));
    EXPECT_EQ(d->lot_input->text(), u("0.01"));
    EXPECT_FALSE(d->warning_sl->isHidden());
    EXPECT_DOUBLE_EQ(d->get_current_risk_usd(), 142.5);
}

// Enter in the field finishes the value and is the dialog's OK: the order goes out as the rule
// left it; OK itself finishes a value still being typed in the same way.
TEST_F(OrderEntryTest, EnterAndOkFinishAValueStillBeingTyped) {
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter ? "Enter" : "OK");
        ChartsWindow& w = window_with_quotes(150.0);
        OrderDialog* d = buy(w);
        ASSERT_TRUE(d);
        type_with_ticks(*d, d->sl_input, u("2"));
        const QStringList boxes = boxes_while([&] {
            if (enter)
                QTest::keyClick(d->sl_input, Qt::Key_Return);
            else
                d->btns->button(QDialogButtonBox::Ok)->click();
        });
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        ASSERT_EQ(w.engine()->positions().size(), 1u);
        EXPECT_NEAR(w.engine()->positions()[0].stop_loss.value_or(0.0), 1857.80, 0.005);
    }
}

// A lot typed with either decimal mark is the lot typed, in either language: the comma key reaches
// the field (it was dropped, so "0,1" became "01" and a 1.00-lot position).
TEST_F(OrderEntryTest, ALotTypedWithACommaIsTheLotTypedInEitherLanguage) {
    const struct {
        const char* typed;
        double lot;
    } cases[] = {{"0,1", 0.10}, {"0.1", 0.10}, {"0,05", 0.05}};
    for (const char* language : {"vi", "en"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.typed);
            write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
            ChartsWindow& w = window_with_quotes(100000.0);
            OrderDialog* d = buy(w);
            ASSERT_TRUE(d);
            type_with_ticks(*d, d->lot_input, u(c.typed));
            EXPECT_EQ(d->lot_input->text(), u(c.typed));
            const QStringList boxes = boxes_while([d] { QTest::mouseClick(d->btns->button(QDialogButtonBox::Ok), Qt::LeftButton); });
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
            ASSERT_EQ(w.engine()->positions().size(), 1u);
            EXPECT_NEAR(w.engine()->positions()[0].lot_size.value_or(0.0), c.lot, 1e-9);
        }
    }
}

// The ratio the form writes after the stop-loss and the take-profit are typed is read back as
// written when the trader Tabs through its field: the take-profit booked is the one shown (in the
// Vietnamese locale the "." of "2.0" was taken for a thousands mark, the field made it 20 and the
// take-profit moved to 20R).
TEST_F(OrderEntryTest, TabbingThroughTheRatioKeepsTheTakeProfitShown) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        ChartsWindow& w = window_with_quotes(100000.0);
        OrderDialog* d = buy(w);
        ASSERT_TRUE(d);
        type_with_ticks(*d, d->sl_input, u("1998.30"));
        type_with_ticks(*d, d->tp_input, u("2004.30"));
        EXPECT_EQ(d->rr_input->text(), u("2.0"));
        QTest::keyClick(d->tp_input, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d->rr_input);
        QTest::keyClick(d->rr_input, Qt::Key_Tab);
        d->emotion_combo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(d->emotion_combo, Qt::Key_Down);
        EXPECT_EQ(d->tp_input->text(), u("2004.30"));
        EXPECT_EQ(d->rr_input->text(), u("2.0"));
        const QStringList boxes = boxes_while([d] { QTest::mouseClick(d->btns->button(QDialogButtonBox::Ok), Qt::LeftButton); });
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        ASSERT_EQ(w.engine()->positions().size(), 1u);
        EXPECT_NEAR(w.engine()->positions()[0].take_profit.value_or(0.0), 2004.30, 1e-9);
    }
}

// The amounts of the order form take the rule, typed key by key and left with Tab, in either
// language: a target risk in money or in percent gives the stop-loss booked, and a trailing amount
// the trailing distance booked (in USD). A text the field refuses is told by the field's name with
// the text, the field takes back what it held (empty) and no stop-loss moves ("1,5" was 15 $ and
// booked a stop ten times as far, "1.000" 1.00 $, "50.000" dong 50 dong, "1e3" percent 1000 %).
TEST_F(OrderEntryTest, TheTargetRiskAndTheTrailingAmountBookWhatTheFieldTakes) {
    enum Kind { Money, Percent, Trail };
    const char* const texts[] = {"1,5", "1.5", "1.000", "1,000", "25.000", "7.245", "7.2450", "300", "50000", "50.000"};
    // Per text: the stop-loss (Money, Percent) or trailing distance in USD (Trail) booked; none: refused.
    using Row = std::array<std::optional<double>, 10>;
    const std::nullopt_t no = std::nullopt;
    // A buy at 2000.30 of 1.00 lot (USD): 100 $ for each 1.00 of price; of 0.01 lot (VND, 25000 ₫
    // to the dollar): 1 $ for each 1.00.
    const Row usd_money{2000.285, 2000.285, no, no, no, no, no, 1997.30, 1500.30, no};
    const Row vnd_money{no, no, no, no, no, no, no, 2000.288, 1998.30, no};
    const Row percent{1850.30, 1850.30, no, no, no, no, no, no, no, no};
    const Row usd_trail{1.5, 1.5, no, no, no, no, no, 300.0, 50000.0, no};
    const Row vnd_trail{no, no, no, no, no, no, no, 0.012, 2.0, no};
    // A trailing amount the field takes whose stop a fill at the slippage's ceiling (about 0.10 of
    // price here) would put over the bid: OK refuses it by the editor's text and books nothing.
    using Flags = std::array<bool, 10>;
    const Flags usd_trail_past{true, true, false, false, false, false, false, false, false, false};
    const Flags vnd_trail_past{false, false, false, false, false, false, false, true, false, false};
    const Flags none_past{};
    const struct {
        const char* currency;
        Kind kind;
        const Row* booked;
        const char* vi_name;
        const char* en_name;
        const Flags* past_the_bid;
    } fields[] = {
        {"USD", Money, &usd_money, "Rủi ro mục tiêu (tiền)", "Target risk (amount)", &none_past},
        {"USD", Percent, &percent, "Rủi ro mục tiêu (%)", "Target risk (%)", &none_past},
        {"USD", Trail, &usd_trail, "Tiền Trail", "Trailing amount", &usd_trail_past},
        {"VND", Money, &vnd_money, "Rủi ro mục tiêu (tiền)", "Target risk (amount)", &none_past},
        {"VND", Trail, &vnd_trail, "Tiền Trail", "Trailing amount", &vnd_trail_past},
    };
    for (const char* language : {"vi", "en"}) {
        for (const char* currency : {"USD", "VND"}) {
            write_settings(QStringLiteral("[Settings]\nui_language = %1\ndisplay_currency = %2\nusd_to_vnd = 25000\n")
                               .arg(QLatin1String(language), QLatin1String(currency)));
            ChartsWindow& w = window_with_quotes(1'000'000.0);
            // A spread of one cent, so that the stops of the smallest amounts stand outside it.
            set_master_quotes(w, 2000.29, 2000.3);
            const double lot = QLatin1String(currency) == QLatin1String("USD") ? 1.0 : 0.01;
            w.lot_size_box()->setValue(lot);
            for (const auto& field : fields) {
                if (QLatin1String(field.currency) != QLatin1String(currency)) continue;
                for (size_t i = 0; i < std::size(texts); ++i) {
                    const QString typed = u(texts[i]);
                    SCOPED_TRACE(std::string(language) + " " + currency + " " + field.vi_name + " " + texts[i]);
                    OrderDialog* d = buy(w);
                    ASSERT_TRUE(d);
                    if (field.kind == Money && QLatin1String(currency) == QLatin1String("VND")) {
                        EXPECT_EQ(d->risk_currency_input->placeholderText(), u("1000000 ₫"));
                    }
                    QLineEdit* input = field.kind == Money     ? d->risk_currency_input
                                       : field.kind == Percent ? d->risk_percent_input
                                                               : d->sl_input;
                    if (field.kind == Trail) {
                        d->tsl_check->setFocus(Qt::TabFocusReason);
                        QTest::keyClick(d->tsl_check, Qt::Key_Space);
                        ASSERT_TRUE(d->tsl_check->isChecked());
                    }
                    const QStringList boxes = boxes_while([&] {
                        type_with_ticks(*d, input, typed);
                        EXPECT_EQ(input->text(), typed) << "a key was dropped";
                        QTest::keyClick(input, Qt::Key_Tab);
                        settle();
                    });
                    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
                    const QString told = d->refusal_line->text();
                    const std::optional<double> booked = (*field.booked)[i];
                    if (!booked) {
                        const QString name = u(QLatin1String(language) == QLatin1String("vi") ? field.vi_name : field.en_name);
                        EXPECT_TRUE(told.contains(name + u(": ")) && told.contains(typed))
                            << "the refusal names neither the field nor the text: " << told.toStdString();
                        EXPECT_EQ(input->text(), QString()) << "the field takes back what it held";
                        if (field.kind == Trail) {
                            // The amount is booked as it stands: OK over what the refusal brought
                            // back books nothing and gives the field back.
                            QTest::mouseClick(d->btns->button(QDialogButtonBox::Ok), Qt::LeftButton);
                            EXPECT_TRUE(w.engine()->positions().empty());
                            EXPECT_EQ(QApplication::focusWidget(), input);
                            d->reject();
                            continue;
                        }
                    } else {
                        EXPECT_TRUE(told.isEmpty()) << told.toStdString();
                    }
                    const QStringList at_ok = boxes_while([d] { QTest::mouseClick(d->btns->button(QDialogButtonBox::Ok), Qt::LeftButton); });
                    EXPECT_TRUE(at_ok.isEmpty()) << at_ok.join('\n').toStdString();
                    if ((*field.past_the_bid)[i]) {
                        EXPECT_TRUE(w.engine()->positions().empty());
                        EXPECT_TRUE(d->refusal_line->text().startsWith(
                            QLatin1String(language) == QLatin1String("vi")
                                ? u("Dừng lỗ của lệnh BUY phải thấp hơn giá Bid hiện tại.")
                                : u("A BUY's stop-loss must be below the current Bid.")))
                            << d->refusal_line->text().toStdString();
                        d->reject();
                        continue;
                    }
                    ASSERT_EQ(w.engine()->positions().size(), 1u);
                    const PositionRecord placed = w.engine()->positions()[0];
                    engine_of(*w.trading_desk()).replace_positions({});
                    EXPECT_NEAR(placed.lot_size.value_or(0.0), lot, 1e-9);
                    if (field.kind == Trail) {
                        EXPECT_NEAR(placed.trailing_distance.value_or(0.0), booked.value_or(0.0), 1e-9);
                    } else if (booked) {
                        EXPECT_NEAR(placed.stop_loss.value_or(0.0), *booked, 1e-9);
                    } else {
                        EXPECT_FALSE(placed.stop_loss.has_value()) << "a refused risk moved the stop-loss to "
                                                                   << placed.stop_loss.value_or(0.0);
                    }
                }
            }
            end_window();
        }
    }
}

// The ratio typed key by key with the form's quote tick between every two keys, in either
// language: the tick writes nothing into the ratio being typed (it wrote "0.0" after the first key
// of "0,8" and booked the take-profit at the entry), the take-profit follows each key the field
// takes and nothing it will refuse, and a refusal brings back the take-profit that stood before
// ("1.000" left the take-profit at 1 R). What is shown is what is booked.
TEST_F(OrderEntryTest, TheRatioTypedBetweenQuoteTicksIsTheTakeProfitShownAndBooked) {
    // A buy at 2000.30 with the stop-loss 2.00 below: 1 R is 2.00 of price.
    const struct {
        const char* typed;
        const char* take_profit;
        bool refused;
    } cases[] = {{"0,8", "2001.90000", false},
                 {"1,1", "2002.50000", false},
                 {"2,5", "2005.30000", false},
                 {"1.5", "2003.30000", false},
                 {"1.000", "2004.30", true}};
    for (const char* language : {"vi", "en"}) {
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        ChartsWindow& w = window_with_quotes(100000.0);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.typed);
            OrderDialog* d = buy(w);
            ASSERT_TRUE(d);
            type_with_ticks(*d, d->sl_input, u("1998.30"));
            type_with_ticks(*d, d->tp_input, u("2004.30"));
            ASSERT_EQ(d->rr_input->text(), u("2.0"));
            QStringList shown;
            d->rr_input->setFocus(Qt::TabFocusReason);
            d->rr_input->selectAll();
            for (const QChar key : u(c.typed)) {
                QTest::keyClick(d->rr_input, key.toLatin1());
                d->refresh_dialog_quote();
                shown << d->rr_input->text();
            }
            QTest::keyClick(d->rr_input, Qt::Key_Tab);
            settle();
            EXPECT_EQ(shown.last(), u(c.typed)) << "the tick wrote the ratio being typed: " << shown.join(u(" | ")).toStdString();
            EXPECT_EQ(d->refusal_line->told(), c.refused) << d->refusal_line->text().toStdString();
            EXPECT_EQ(d->tp_input->text(), u(c.take_profit));
            const QStringList at_ok = boxes_while([d] { QTest::mouseClick(d->btns->button(QDialogButtonBox::Ok), Qt::LeftButton); });
            EXPECT_TRUE(at_ok.isEmpty()) << at_ok.join('\n').toStdString();
            ASSERT_EQ(w.engine()->positions().size(), 1u);
            EXPECT_NEAR(w.engine()->positions()[0].take_profit.value_or(0.0), u(c.take_profit).toDouble(), 1e-9);
            engine_of(*w.trading_desk()).replace_positions({});
        }
        end_window();
    }
}

TEST_F(OrderEntryTest, OkWithALotNotYetLeftBooksOnlyWhatTheFieldTakes) { ok_with_a_lot_not_yet_left(); }

TEST_F(OrderEntryTest, TheKeysAfterARefusalAtOkLandInTheRefusedField) { keys_after_a_refusal_at_ok_land_in_the_field(); }

// A refusal stands in the form's line, its field framed, only while the field holds what the
// refusal was told over: when the form itself writes the field from the trader's other fields
// (the lot from the target risk and the stop, the ratio from the take-profit, the take-profit from
// the ratio), the refusal and the frame go with the text they were about, and OK books what the
// form shows. They stayed beside a value the form had written and took.
TEST_F(OrderEntryTest, ARefusalGoesOnceTheFormRewritesItsField) {
    enum class Refused { Lot, Ratio, TakeProfit };
    const struct {
        const char* name;
        Refused refused;
        double lot;
        const char* take_profit;
    } rows[] = {
        // 100 $ over a stop 10.00 under the ask is 0.10 lot.
        {"the lot, then a target risk and a stop", Refused::Lot, 0.10, ""},
        // A take-profit 20.00 over the ask is twice the stop's 10.00: a ratio of 2.0.
        {"the ratio, then a take-profit", Refused::Ratio, 0.01, "2020.30000"},
        // A ratio of 2 over a stop 10.00 under the ask is a take-profit 20.00 over it.
        {"the take-profit, then a ratio", Refused::TakeProfit, 0.01, "2020.30000"},
    };
    for (const char* language : {"vi", "en"}) {
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        ChartsWindow& w = window_with_quotes(100000.0);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(language) + ", " + row.name);
            OrderDialog* d = buy(w);
            ASSERT_TRUE(d);
            QLineEdit* field = nullptr;
            switch (row.refused) {
            case Refused::Lot:
                field = d->lot_input;
                type_with_ticks(*d, d->lot_input, u("1,000"));
                QTest::keyClick(d->lot_input, Qt::Key_Tab);
                break;
            case Refused::Ratio:
                field = d->rr_input;
                type_with_ticks(*d, d->sl_input, u("1990.30"));
                type_with_ticks(*d, d->rr_input, u("1,000"));
                QTest::keyClick(d->rr_input, Qt::Key_Tab);
                break;
            case Refused::TakeProfit:
                field = d->tp_input;
                type_with_ticks(*d, d->sl_input, u("1990.30"));
                type_with_ticks(*d, d->tp_input, u("2020,30"));
                QTest::mouseClick(d->btns->button(QDialogButtonBox::Ok), Qt::LeftButton);
                break;
            }
            settle();
            ASSERT_TRUE(d->refusal_line->told()) << "nothing refused";
            ASSERT_EQ(d->refusal_line->refused_field(), field) << d->refusal_line->text().toStdString();
            ASSERT_TRUE(is_marked_refused(*field));
            const QString told_over = field->text();
            switch (row.refused) {
            case Refused::Lot:
                type_with_ticks(*d, d->risk_currency_input, u("100"));
                type_with_ticks(*d, d->sl_input, u("1990.30"));
                break;
            case Refused::Ratio: type_with_ticks(*d, d->tp_input, u("2020.30")); break;
            case Refused::TakeProfit: type_with_ticks(*d, d->rr_input, u("2")); break;
            }
            ASSERT_NE(field->text(), told_over) << "the form wrote nothing into the refused field";
            EXPECT_FALSE(d->refusal_line->told()) << d->refusal_line->text().toStdString();
            EXPECT_FALSE(is_marked_refused(*field)) << "a value the form wrote and takes is framed as refused";
            const QStringList boxes =
                boxes_while([d] { QTest::mouseClick(d->btns->button(QDialogButtonBox::Ok), Qt::LeftButton); });
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
            ASSERT_EQ(w.engine()->positions().size(), 1u);
            const PositionRecord placed = w.engine()->positions()[0];
            engine_of(*w.trading_desk()).replace_positions({});
            EXPECT_NEAR(placed.lot_size.value_or(0.0), row.lot, 1e-9);
            EXPECT_NEAR(placed.stop_loss.value_or(0.0), 1990.30, 1e-9);
            if (*row.take_profit) {
                EXPECT_NEAR(placed.take_profit.value_or(0.0), u(row.take_profit).toDouble(), 1e-9);
            }
        }
        end_window();
    }
}

TEST_F(OrderEntryTest, TheFormOpensWithItsLotSelected) { form_opens_with_its_lot_selected(); }

// A stop-loss or take-profit the quote it is tested at has already crossed (a buy's at the bid, a
// sell's at the ask) is refused at OK by the SL/TP editor's own text, in either language: the form
// stays open with the level's field selected and nothing is booked. A target risk that writes the
// stop inside the spread says so on the risk line before OK (5 $ at 0.10 lot wrote 2091.41 over
// the bid 2091.31, OK booked it and the next tick closed the position at -6.07 $, "Hit SL"). A
// stop on the right side, and an order without any, books as before.
TEST_F(OrderEntryTest, ALevelTheQuoteHasCrossedIsRefusedAtOkWithTheEditorsText) {
    enum Field { None, Stop, Take };
    const struct {
        const char* name;
        bool buy;
        bool trailing;
        const char* risk_money;  // typed into the target risk, then Tab
        const char* take_profit;  // typed, then Tab
        Field refused;
        const char* vi;  // the refusal's first line; the booked stop-loss for a row that books
        const char* en;
        const char* spread_cost;  // the risk line and the refusal say what a stop needs at this lot
    } rows[] = {
        {"buy, risk inside the spread", true, false, "5", "", Stop, "Dừng lỗ của lệnh BUY phải thấp hơn giá Bid hiện tại.",
         "A BUY's stop-loss must be below the current Bid.", "6.00 $"},
        {"sell, risk inside the spread", false, false, "5", "", Stop, "Dừng lỗ của lệnh SELL phải cao hơn giá Ask hiện tại.",
         "A SELL's stop-loss must be above the current Ask.", "6.00 $"},
        {"buy, trailing amount inside the spread", true, true, "5", "", Stop,
         // Trailing, the lot follows the margin (1.19 lot) and the stop is the one the amount leaves
         // after a fill at the slippage's ceiling: the note says the distance it needs instead.
         "Dừng lỗ của lệnh BUY phải thấp hơn giá Bid hiện tại.", "A BUY's stop-loss must be below the current Bid.", ""},
        {"buy, take-profit under the bid", true, false, "", "2091.30", Take,
         "Chốt lời của lệnh BUY phải cao hơn giá Bid hiện tại.", "A BUY's take-profit must be above the current Bid.", ""},
        {"sell, take-profit over the ask", false, false, "", "2092.00", Take,
         "Chốt lời của lệnh SELL phải thấp hơn giá Ask hiện tại.", "A SELL's take-profit must be below the current Ask.", ""},
        {"buy, risk past the spread", true, false, "10", "2093.00", None, "2090.91", "2090.91", ""},
        {"sell, risk past the spread", false, false, "10", "", None, "2092.31", "2092.31", ""},
        {"buy without a stop", true, false, "", "", None, "", "", ""},
    };
    for (const char* language : {"vi", "en"}) {
        const bool vi = QLatin1String(language) == QLatin1String("vi");
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        ChartsWindow& w = window_with_quotes(500.0);
        set_master_quotes(w, 2091.31, 2091.91);
        w.lot_size_box()->setValue(0.10);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(language) + ": " + row.name);
            OrderDialog* d = buy(w, row.buy);
            ASSERT_TRUE(d);
            QPointer<OrderDialog> form = d;
            if (row.trailing) {
                QTest::mouseClick(d->tsl_check, Qt::LeftButton, {}, QPoint(6, d->tsl_check->height() / 2));
                ASSERT_TRUE(d->tsl_check->isChecked());
            }
            if (*row.risk_money) click_and_type(d->risk_currency_input, u(row.risk_money));
            if (*row.take_profit) click_and_type(d->tp_input, u(row.take_profit));
            const bool inside_spread = *row.spread_cost || row.trailing;
            const QString spread_note =
                row.trailing ? (vi ? u("Ở lot này, khoảng cách Trailing cần lớn hơn ")
                                   : u("At this lot the trailing distance must be more than "))
                             : (vi ? u("SL nằm trong spread: ở lot này SL cần rủi ro lớn hơn %1 (chi phí spread).")
                                   : u("SL inside the spread: at this lot a stop needs a risk above %1 (the spread's cost)."))
                                   .arg(u(row.spread_cost));
            EXPECT_EQ(d->risk_label->text().contains(spread_note), inside_spread) << d->risk_label->text().toStdString();
            const QStringList boxes = boxes_while([d] { QTest::mouseClick(d->btns->button(QDialogButtonBox::Ok), Qt::LeftButton); });
            if (row.refused == None) {
                EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
                ASSERT_EQ(w.engine()->positions().size(), 1u);
                const PositionRecord placed = w.engine()->positions()[0];
                engine_of(*w.trading_desk()).replace_positions({});
                if (*row.vi)
                    EXPECT_NEAR(placed.stop_loss.value_or(0.0), u(row.vi).toDouble(), 1e-9);
                else
                    EXPECT_FALSE(placed.stop_loss.has_value());
                continue;
            }
            EXPECT_TRUE(w.engine()->positions().empty()) << "booked with the stop-loss "
                                                         << w.engine()->positions()[0].stop_loss.value_or(0.0);
            // Told in the form beside the level, not in a box over it.
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
            const QString told = d->refusal_line->text();
            EXPECT_TRUE(told.startsWith(u(vi ? row.vi : row.en))) << told.toStdString();
            EXPECT_EQ(told.contains(spread_note), inside_spread) << told.toStdString();
            ASSERT_TRUE(form);
            EXPECT_TRUE(form->isVisible());
            QLineEdit* field = row.refused == Stop ? static_cast<QLineEdit*>(form->sl_input) : form->tp_input;
            EXPECT_EQ(form->focusWidget(), field) << "the refused level is not selected for the next try";
            EXPECT_EQ(field->selectedText(), field->text());
            form->reject();
        }
        end_window();
    }
}

// The form's trailing amount places its stop from the fill, which the fill's slippage may move up
// to its ceiling of that moment: 6.50 $ at 0.10 lot (just above the spread's 6.00 $) passed from
// the ask, its stop 2091.26 under the bid 2091.31, and filled at the ceiling it stood at 2091.36
// over the bid: the next tick closed it. Such an amount is refused at OK with the distance it
// needs, in either language; an amount past it, filled at the same slippage, books a stop under
// the bid that the next step leaves standing.
TEST_F(OrderEntryTest, ATrailingAmountTheFillsSlippageWouldPutPastTheBidIsRefusedAtOk) {
    // Every fill slips by its ceiling, against the trader.
    FixedSlippage largest{1.0, true};
    ScopedRandom random{largest};
    constexpr double BID = 2091.31, ASK = 2091.91;
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        const bool vi = QLatin1String(language) == QLatin1String("vi");
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        ChartsWindow& w = window_with_quotes(100000.0);
        set_master_quotes(w, BID, ASK);
        w.lot_size_box()->setValue(0.10);
        OrderDialog* d = buy(w);
        ASSERT_TRUE(d);
        QPointer<OrderDialog> form = d;
        QTest::mouseClick(d->tsl_check, Qt::LeftButton, {}, QPoint(6, d->tsl_check->height() / 2));
        ASSERT_TRUE(d->tsl_check->isChecked());
        click_and_type(d->sl_input, u("6.5"));
        QStringList boxes = boxes_while([d] { QTest::mouseClick(d->btns->button(QDialogButtonBox::Ok), Qt::LeftButton); });
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        ASSERT_TRUE(w.engine()->positions().empty())
            << "booked with its stop at " << w.engine()->positions()[0].stop_loss.value_or(0.0) << " against the bid "
            << BID;
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->isVisible());
        const QString told = d->refusal_line->text();
        EXPECT_TRUE(told.startsWith(vi ? u("Dừng lỗ của lệnh BUY phải thấp hơn giá Bid hiện tại.\n")
                                       : u("A BUY's stop-loss must be below the current Bid.\n")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(vi ? u("Trailing SL sau khi khớp, tính từ giá mở ")
                                     : u("The trailing stop after the fill, measured from the open price ")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(vi ? u("Ở lot này, khoảng cách Trailing cần lớn hơn ")
                                     : u("At this lot the trailing distance must be more than ")))
            << told.toStdString();
        EXPECT_EQ(form->focusWidget(), form->sl_input) << "the amount is not selected for the next try";

        click_and_type(d->sl_input, u("10"));
        boxes = boxes_while([d] { QTest::mouseClick(d->btns->button(QDialogButtonBox::Ok), Qt::LeftButton); });
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        ASSERT_EQ(w.engine()->positions().size(), 1u) << d->refusal_line->text().toStdString();
        const PositionRecord booked = w.engine()->positions()[0];
        EXPECT_GT(booked.open_price.value_or(0.0), ASK) << "the fill slipped against the trader";
        EXPECT_LT(booked.stop_loss.value_or(BID), BID);
        // The next step moves the stop from the open price, the highest the bid has been since: it stays.
        w.trading_desk()->check_sl_tp(BID, ASK, at(2024, 3, 4, 0, 11));
        ASSERT_EQ(w.engine()->positions().size(), 1u) << "the next step closed it";
        EXPECT_TRUE(w.engine()->trade_history().empty());
        end_window();
    }
}

// At the first FOUNDATION level BUY says that the level is for watching and how long is left,
// instead of opening an order form that could only be refused; a level with a position limit
// names it when the limit refuses the order.
TEST_F(OrderEntryTest, TheLevelsPositionRuleIsNamedWithTheTimeLeft) {
    ChartsWindow& w = window_with_quotes(1000.0);
    at_foundation_level(w, 1);
    ASSERT_EQ(w.engine()->max_positions, 0);
    put_level(w, w.level_progress().level(), 18 * 60 + 5);
    EXPECT_EQ(buy(w), nullptr);
    ASSERT_FALSE(popup_texts(w).empty());
    EXPECT_EQ(popup_texts(w).back(), u("Level 1 là giai đoạn quan sát: Mua/Bán mở sau 30 phút quan sát biểu đồ.\n\n"
                                       "Còn khoảng 12 phút quan sát."));
    // The refusal stays only while its rule holds: level training turned off (the practice
    // centre's road ends in the status bars' sync) closes it.
    const auto shown_refusals = [&w] {
        int shown = 0;
        for (CustomPopup* popup : w.findChildren<CustomPopup*>()) shown += popup->isVisible();
        return shown;
    };
    EXPECT_EQ(shown_refusals(), 1);
    w.level_progress().restore_training_on(false);
    w._sync_training_status_bars();
    EXPECT_EQ(shown_refusals(), 0);
    w.level_progress().restore_training_on(true);

    put_level(w, 2);
    w.apply_user_restrictions();
    ASSERT_EQ(w.engine()->max_positions, 1);
    PositionRecord open;
    open.type = "buy";
    open.lot_size = 0.01;
    open.open_price = 2000.3;
    open.status = "open";
    engine_of(*w.trading_desk()).replace_positions({open});
    OrderDialog* d = buy(w);
    ASSERT_TRUE(d);
    d->sl_input->setText(u("1998.30"));
    d->tp_input->setText(u("2004.30"));
    d->emotion_combo->setCurrentIndex(1);
    d->note_edit->setPlainText(u("thử"));
    const QStringList boxes = boxes_while([d] { d->btns->button(QDialogButtonBox::Ok)->click(); }, true);
    EXPECT_EQ(boxes, QStringList{u("Lỗi đặt lệnh|Level 2 cho phép tối đa 1 vị thế mở cùng lúc.")});
    EXPECT_EQ(w.engine()->positions().size(), 1u);
}

// A level that asks for R:R refuses an order without it and marks the fields that were missing;
// each mark goes as soon as its field is made valid, typed key by key, and stays while it is not
// (a take-profit on the losing side); the order then goes through with its R:R.
TEST_F(OrderEntryTest, ARefusedOrdersMarkGoesOnceItsFieldIsMadeValid) {
    ChartsWindow& w = window_with_quotes(1000.0);
    at_foundation_level(w, 2);
    OrderDialog* d = buy(w);
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->s.limits.has_min_rr_limit);
    QPushButton* ok = d->btns->button(QDialogButtonBox::Ok);
    const QStringList refused = boxes_while([ok] { QTest::mouseClick(ok, Qt::LeftButton); }, true);
    EXPECT_EQ(refused, QStringList{u("RR không đạt yêu cầu|Level hiện tại yêu cầu RR tối thiểu là 1.0\nBạn chưa nhập RR")});
    const auto marks = [d] {
        QString shown;
        for (QLabel* mark : {d->warning_sl, d->warning_tp, d->warning_emotion, d->warning_note})
            shown += mark->isVisible() ? u("!") : u(".");
        return shown.toStdString();
    };
    EXPECT_EQ(marks(), "!!!!") << "SL, TP, emotion and reason all missing";

    type_with_ticks(*d, d->sl_input, u("1998.30"));
    EXPECT_EQ(marks(), ".!!!") << "the stop-loss is valid";
    type_with_ticks(*d, d->tp_input, u("1990.00"));
    EXPECT_EQ(marks(), ".!!!") << "a take-profit below a buy's price is not valid";
    type_with_ticks(*d, d->tp_input, u("2004.30"));
    EXPECT_EQ(marks(), "..!!");
    d->emotion_combo->setFocus();
    QTest::keyClick(d->emotion_combo, Qt::Key_Down);
    ASSERT_GT(d->emotion_combo->currentIndex(), 0);
    EXPECT_EQ(marks(), "...!");
    d->note_edit->setFocus();
    QTest::keyClicks(d->note_edit, u("vao theo xu huong"));
    EXPECT_EQ(marks(), "....");

    type_with_ticks(*d, d->rr_input, u("2"));
    EXPECT_TRUE(boxes_while([ok] { QTest::mouseClick(ok, Qt::LeftButton); }).isEmpty());
    EXPECT_EQ(w.engine()->positions().size(), 1u);
}

// The red marks of a refused OK come and go without moving the form (they took their room only
// when shown, so every row below moved by about 20 px), and the lot over the margin limit is
// told in full in the room beside the field (its line was cut at its top and bottom).
TEST_F(OrderEntryTest, TheMarksAndTheMarginRefusalMoveNothingAndShowWhole) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        ChartsWindow& w = window_with_quotes(1000.0);
        at_foundation_level(w, 2);
        OrderDialog* d = buy(w);
        ASSERT_TRUE(d);
        QApplication::processEvents();
        const auto places = [d] {
            QStringList at;
            for (QWidget* field : std::initializer_list<QWidget*>{d->lot_input, d->sl_input, d->tp_input, d->rr_input,
                                                                  d->emotion_combo, d->note_edit, d->btns})
                at << QStringLiteral("%1,%2 %3x%4")
                          .arg(field->mapTo(d, QPoint(0, 0)).x())
                          .arg(field->mapTo(d, QPoint(0, 0)).y())
                          .arg(field->width())
                          .arg(field->height());
            return at.join(QStringLiteral(" | ")).toStdString();
        };
        const std::string before = places();
        boxes_while([d] { QTest::mouseClick(d->btns->button(QDialogButtonBox::Ok), Qt::LeftButton); }, true);
        QApplication::processEvents();
        ASSERT_TRUE(d->warning_sl->isVisible());
        EXPECT_EQ(places(), before) << "the marks moved the form";

        type_with_ticks(*d, d->lot_input, u("50"));
        QApplication::processEvents();
        ASSERT_TRUE(d->lot_warning->isVisible());
        EXPECT_EQ(places(), before) << "the margin mark moved the form";
        QLabel* status = d->lot_status_label;
        EXPECT_GE(status->height(), status->heightForWidth(status->width())) << status->text().toStdString();
    }
}

// The keyboard reaches the dialog BUY opens, so Escape cancels it as in every dialog: only a real
// window system decides which window has the keyboard (its own CTest entry runs this on xcb).
// A button's resting fill, read beside its left edge, half-way down: where no text lies.
QRgb fill_of(QPushButton* button) {
    return button->grab().toImage().pixel(4, button->height() / 2);
}

// The order dialog's OK and the dialogs' own Confirm and Cancel stand as tall as every dialog's
// buttons, and the button that confirms is told apart from Cancel, in every theme.
TEST_F(OrderEntryTest, TheDialogsButtonsAreAsTallAsTheBoxesAndTheirConfirmStandsApart) {
    ChartsWindow& w = window_with_quotes(1000.0);
    for (const char* theme : {"Midnight", "Sunset Gold", "Ocean Mist", "Mint Minimal"}) {
        SCOPED_TRACE(theme);
        w.apply_theme(QString::fromLatin1(theme));
        OrderDialog* order = buy(w);
        ASSERT_NE(order, nullptr);
        QPushButton* ok = order->btns->button(QDialogButtonBox::Ok);
        QPushButton* cancel = order->btns->button(QDialogButtonBox::Cancel);
        EXPECT_EQ(ok->height(), widget_constants::DIALOG_BUTTON_HEIGHT_PX);
        EXPECT_NE(fill_of(ok), fill_of(cancel)) << "OK looks like Cancel";
        order->reject();

        PendingOrderDialog pending(w.chart_list().front(), PendingOrderDialog::Kind::LimitStop,
                                   QStringLiteral("buy_limit"), 1990.0);
        pending.show();
        QApplication::processEvents();
        EXPECT_EQ(pending.confirm_btn->height(), widget_constants::DIALOG_BUTTON_HEIGHT_PX);

        indicators::IndicatorDialog indicator(QStringLiteral("EMA"));
        indicator.show();
        QApplication::processEvents();
        EXPECT_EQ(indicator.confirm_button->height(), widget_constants::DIALOG_BUTTON_HEIGHT_PX);
        EXPECT_EQ(indicator.cancel_button->height(), widget_constants::DIALOG_BUTTON_HEIGHT_PX);
        EXPECT_NE(fill_of(indicator.confirm_button), fill_of(indicator.cancel_button)) << "Confirm looks like Cancel";
    }
}

class OrderDialogOnX11 : public OrderEntryTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        OrderEntryTest::SetUp();
    }
};

TEST_F(OrderDialogOnX11, EscapeCancelsTheDialogTheBuyButtonOpened) {
    ChartsWindow& w = window_with_quotes(1000.0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(w.buy_button(), Qt::LeftButton);
    const QList<OrderDialog*> open = w.findChildren<OrderDialog*>();
    ASSERT_EQ(open.size(), 1);
    QPointer<OrderDialog> dialog = open.front();
    // The window system hands the keyboard over a moment after the window shows.
    const bool keyboard_there = QTest::qWaitFor([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == dialog.data();
    });
    ASSERT_TRUE(keyboard_there) << "the keyboard stayed with the main window";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_TRUE(w.engine()->positions().empty());
}

// Where the click on OK leaves the keyboard with the lot field, OK itself ends the typing.
TEST_F(OrderDialogOnX11, OkWithALotNotYetLeftBooksOnlyWhatTheFieldTakes) { ok_with_a_lot_not_yet_left(); }

TEST_F(OrderDialogOnX11, TheKeysAfterARefusalAtOkLandInTheRefusedField) { keys_after_a_refusal_at_ok_land_in_the_field(); }

// Shown on a window system, where the window manager hands the new form the keyboard.
TEST_F(OrderDialogOnX11, TheFormOpensWithItsLotSelected) { form_opens_with_its_lot_selected(); }

// The form a trader opens stands on the screen it opens on with its frame, in every state the
// trader brings it to (level training's two lines, the mini-lot hint's longest advice, trailing
// ticked, a refusal told), in both languages: OK and Cancel whole on the screen, every row of the
// body reachable and none squeezed. On a 1366 x 768 screen all of it shows at rest, but for the
// longest hint under level training's lines, for which the room kept shrank to what the screen
// holds; on a 1280 x 720 one (its own entry) the body scrolls. With level training on the form
// was 430 x 794 in English at 1366 x 768, OK below the screen's lower edge, and at 1280 x 720 OK
// and Cancel were below it in every state.
TEST_F(OrderDialogOnX11, TheFormAndItsButtonsStandOnTheScreenInEveryState) {
    const bool managed = !qEnvironmentVariableIsEmpty("TESSARO_WINDOW_MANAGER");
    enum class State { AtRest, LongestHint, Trailing, Refusal };
    const struct {
        const char* name;
        State state;
    } states[] = {{"at rest", State::AtRest},
                  {"the longest mini-lot hint", State::LongestHint},
                  {"trailing ticked", State::Trailing},
                  {"a refusal told", State::Refusal}};
    const auto rect_text = [](const QRect& r) {
        return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
    };
    const auto on_screen = [](QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    for (const char* language : {"vi", "en"}) {
        for (const bool level : {false, true}) {
            write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
            ChartsWindow& w = window_with_quotes(10000.0);
            if (level) at_foundation_level(w, 2);
            // The window as the program opens it.
            w.showMaximized();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            for (const auto& c : states) {
                SCOPED_TRACE(std::string(language) + (level ? ", level training on, " : ", level training off, ") + c.name);
                OrderDialog* d = buy(w);
                ASSERT_TRUE(d);
                if (level) {
                    ASSERT_TRUE(d->risk_limit_lbl && d->rr_limit_lbl) << "no level lines";
                }
                switch (c.state) {
                case State::AtRest: break;
                case State::LongestHint:
                    // The ideal lot of a target risk over a stop typed.
                    type_with_ticks(*d, d->risk_currency_input, u("7.41"));
                    type_with_ticks(*d, d->sl_input, u("1992.88"));
                    break;
                case State::Trailing: d->tsl_check->click(); break;
                case State::Refusal:
                    type_with_ticks(*d, d->risk_currency_input, u("1.000"));
                    QTest::keyClick(d->risk_currency_input, Qt::Key_Tab);
                    break;
                }
                settle();
                const bool brought = c.state == State::LongestHint ? d->mini_lot_hint->isVisible()
                                     : c.state == State::Trailing  ? d->tsl_check->isChecked()
                                     : c.state == State::Refusal   ? d->refusal_line->told()
                                                                   : true;
                ASSERT_TRUE(brought) << "the form is not in the state";
                ASSERT_TRUE(window_manager_caught_up());
                // The frame the window manager put round the form is known to the program.
                if (managed) {
                    ASSERT_TRUE(QTest::qWaitFor([d] { return d->frameGeometry() != d->geometry(); })) << "no frame";
                }
                const QRect area = d->screen()->availableGeometry();
                EXPECT_TRUE(area.contains(d->frameGeometry()))
                    << "the form " << rect_text(d->frameGeometry()) << " with its frame, the screen " << rect_text(area);
                for (QWidget* shown : std::initializer_list<QWidget*>{d->btns->button(QDialogButtonBox::Ok),
                                                                      d->btns->button(QDialogButtonBox::Cancel),
                                                                      d->refusal_line}) {
                    if (shown == d->refusal_line && c.state != State::Refusal) continue;
                    EXPECT_TRUE(shown->isVisible() && area.contains(on_screen(shown)))
                        << shown->metaObject()->className() << " " << rect_text(on_screen(shown)) << ", the screen "
                        << rect_text(area);
                }
                // Every row of the body shows whole once scrolled to, down to the note.
                for (QWidget* row : d->body->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                    if (!row->isVisible()) continue;
                    const int takes = row->hasHeightForWidth() ? row->heightForWidth(row->width()) : row->minimumSizeHint().height();
                    EXPECT_GE(row->height(), std::min(takes, row->maximumHeight())) << row->metaObject()->className() << " squeezed";
                }
                QScrollBar* bar = d->body_area->verticalScrollBar();
                const bool scrolls = bar->maximum() > 0;
                bar->setValue(bar->maximum());
                const QRect note(d->note_edit->mapTo(d->body_area->viewport(), QPoint(0, 0)), d->note_edit->size());
                EXPECT_TRUE(d->body_area->viewport()->rect().contains(note)) << "the note " << rect_text(note) << " out of reach";
                if (area.height() >= 768) {
                    EXPECT_EQ(scrolls, level && c.state == State::LongestHint) << "the body scrolls: " << scrolls;
                }
                d->reject();
            }
            end_window();
        }
    }
}

// The mini-lot hint speaks of the lot the form shows. A target risk of 1 $ at the 0.01 lot gives
// a stop only 1.00 from the price, and the hint advises mini lots for that lot; ticking Trailing
// SL (clicked) sets the lot to what the margin holds, which is no case for mini lots: the hint
// that still said "with 0.01 lot" beside a lot of 0.76 goes with it.
TEST_F(OrderDialogOnX11, TheMiniLotHintFollowsTheLotTrailingSets) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        ChartsWindow& w = window_with_quotes(10000.0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        OrderDialog* d = buy(w);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->lot_input->text(), QStringLiteral("0.01"));
        type_with_ticks(*d, d->risk_currency_input, QStringLiteral("1"));
        settle();
        const QString at_mini = QLatin1String(language) == QLatin1String("en") ? QStringLiteral("with 0.01 lot")
                                                                                : QString::fromUtf8("với 0.01 lot");
        ASSERT_TRUE(d->mini_lot_hint->isVisible() && d->mini_lot_hint->text().contains(at_mini))
            << "no hint for the 0.01 lot: " << d->mini_lot_hint->text().toStdString();
        // On the box, where a click ticks it whatever the width of its words.
        EXPECT_EQ(window_click(d->tsl_check, QPoint(6, d->tsl_check->height() / 2)), 0);
        ASSERT_TRUE(d->tsl_check->isChecked());
        const QString lot = d->lot_input->text();
        ASSERT_NE(lot, QStringLiteral("0.01")) << "trailing left the lot";
        EXPECT_FALSE(d->mini_lot_hint->isVisible() && d->mini_lot_hint->text().contains(at_mini))
            << "beside " << lot.toStdString() << " lot: " << d->mini_lot_hint->text().toStdString();
        d->reject();
        end_window();
    }
}

// The margin box OK opens comes once the click has ended: closed with the pointer elsewhere, it
// leaves OK in its look at rest, and the keyboard back in the lot. The box opened inside the click
// kept OK drawn under the pointer after it closed.
TEST_F(OrderDialogOnX11, OkIsAtRestOnceItsRefusalBoxClosesWithThePointerElsewhere) {
    ChartsWindow& w = window_with_quotes(100.0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    OrderDialog* d = buy(w);
    ASSERT_TRUE(d);
    QPointer<OrderDialog> form = d;
    QPushButton* ok = d->btns->button(QDialogButtonBox::Ok);
    type_with_ticks(*d, d->lot_input, u("5"));
    QStringList told;
    bool answered = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible() || answered) continue;
            answered = true;
            told << box->windowTitle();
            EXPECT_FALSE(ok->underMouse()) << "OK under the pointer behind the box";
            // The box's own OK, away from the form's; the pointer moved by the window system.
            QAbstractButton* box_ok = box->button(QMessageBox::Ok);
            QCursor::setPos(box_ok->mapToGlobal(box_ok->rect().center()));
            EXPECT_TRUE(QTest::qWaitFor([box_ok] { return box_ok->underMouse(); }, 1000))
                << "the pointer never reached the box's OK";
            QTest::mouseClick(box_ok, Qt::LeftButton);
        }
    });
    poll.start();
    QCursor::setPos(ok->mapToGlobal(ok->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([ok] { return ok->underMouse(); })) << "the pointer never reached OK";
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; })) << "no margin box";
    QCoreApplication::processEvents();
    ASSERT_TRUE(form);
    EXPECT_EQ(told, QStringList{u("Không đủ margin")});
    EXPECT_TRUE(w.engine()->positions().empty());
    EXPECT_FALSE(ok->underMouse()) << "OK stays in its under-pointer look";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form->lot_input; }))
        << "the keyboard is not back in the lot";
    form->reject();
}

// A lot the BUY click refuses (the trading bar's lot box still being typed) opens no order form:
// the refusal is told once the click has ended, in the window's popup on top, which stops
// nothing, and the keyboard is back in the lot box with its lot selected, so the next keys
// replace it. The box lay under the form the click opened, unseen, and its Enter could reach the
// form. Only a real window system stacks windows and hands the keyboard over.
TEST_F(OrderDialogOnX11, ALotRefusedByTheBuyClickOpensNoFormAndGivesTheLotBack) {
    ChartsWindow& w = window_with_quotes(1000.0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QDoubleSpinBox* lot = w.lot_size_box();
    lot->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(lot, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(lot, u("1,000"));
    QTest::mouseClick(w.buy_button(), Qt::LeftButton);
    CustomPopup* refusal = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (CustomPopup* popup : w.findChildren<CustomPopup*>())
            if (popup->isVisible()) refusal = popup;
        return refusal != nullptr;
    })) << "no refusal told";
    EXPECT_TRUE(w.findChildren<OrderDialog*>().isEmpty()) << "a form opened on the lot the refusal put back";
    const QPoint middle = refusal->frameGeometry().center();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::topLevelAt(middle) == refusal; }))
        << "under " << (QApplication::topLevelAt(middle) ? QApplication::topLevelAt(middle)->metaObject()->className() : "nothing");
    // A window manager hands the keyboard to a window shown some time after: it has done so now.
    ASSERT_TRUE(window_manager_caught_up());
    const auto keyboard_in = [](QWidget* window) {
        return QTest::qWaitFor([window] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus->window() == window;
        });
    };
    ASSERT_TRUE(keyboard_in(&w)) << "the keyboard is not the window's: active "
                                 << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    EXPECT_EQ(QApplication::focusWidget(), lot) << "the keyboard is not back in the lot box";
    QTest::keyClicks(QApplication::focusWidget(), u("0,02"));
    EXPECT_EQ(lot->findChild<QLineEdit*>()->text().remove(lot->suffix()), u("0,02"))
        << "the next keys did not replace the lot";
    EXPECT_TRUE(w.engine()->positions().empty());
}

// A notice the trader left open (the load's greeting stays on top until its OK) is no message of
// the BUY click: the form the click opens has the keyboard and keeps it, and Escape cancels the
// form, not the notice. The keyboard went to the notice a moment after the form had it, so a
// trader's keys and Escape were the notice's.
TEST_F(OrderDialogOnX11, ANoticeLeftOpenBeforeTheBuyClickLeavesTheKeyboardWithTheForm) {
    ChartsWindow& w = window_with_quotes(1000.0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.show_markup_popup(QString::fromUtf8(detail::LOAD_GREETING), u("Thông báo"), QString());
    QPointer<CustomPopup> notice;
    for (CustomPopup* popup : w.findChildren<CustomPopup*>())
        if (popup->isVisible()) notice = popup;
    ASSERT_TRUE(notice);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(notice));
    // Back in the main window, the trader picks the replay start and then clicks BUY.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(w.start_date_field(), Qt::LeftButton);
    // A trader's two clicks are apart: the window's event loop turns between them.
    QCoreApplication::processEvents();
    QTest::mouseClick(w.buy_button(), Qt::LeftButton);
    const QList<OrderDialog*> forms = w.findChildren<OrderDialog*>();
    ASSERT_EQ(forms.size(), 1);
    QPointer<OrderDialog> form = forms.front();
    const auto keyboard_window = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->window() : nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard_window() == form.data(); }))
        << "the form never had the keyboard";
    // A window mapped now is exposed after every focus change asked of the window system before
    // it: any hand-over of the keyboard the click set going has come by then.
    QWidget probe(nullptr, Qt::ToolTip);
    probe.setAttribute(Qt::WA_ShowWithoutActivating);
    probe.setGeometry(0, 0, 4, 4);
    probe.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe));
    QCoreApplication::processEvents();
    ASSERT_EQ(keyboard_window(), form.data())
        << "the keyboard went to "
        << (keyboard_window() ? keyboard_window()->metaObject()->className() : "no window");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(!form || !form->isVisible()) << "Escape did not cancel the form";
    EXPECT_TRUE(notice && notice->isVisible()) << "the notice was closed instead of the form";
    EXPECT_TRUE(w.engine()->positions().empty());
    if (form) form->reject();
}

}  // namespace
}  // namespace tessaro::test
