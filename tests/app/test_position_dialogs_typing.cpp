// The SL/TP editor and the trailing-stop dialog as the trader meets them from the positions table:
// values typed key by key, OK clicked, and what the position then holds. The trailing distance
// and the percentages take the typed number fields' rule ("1,5" one and a half, a possible
// thousands mark refused by name); the editor's percent field keeps the keys typed into it; a
// refused price or a level on the wrong side of the quote keeps the editor open with its field
// selected.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"

#include "app/positions/sl_tp_dialog.h"
#include "app/positions/trailing_dialog.h"
#include "trading/currency_converter.h"
#include "widgets/decimal_field.h"
#include "widgets/refusal_line.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tessaro::test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

class PositionDialogTyping : public ChartWindowTest {
protected:
    // A shown window in `language` showing money in `currency`, its master chart quoting
    // 2001.0 / 2001.5, holding one open buy of 0.01 lot at 2000 without levels: with its floating
    // profit of 1 $ the equity is 10 000 $.
    ChartsWindow& window_with_position(const char* language, const char* currency = "USD") {
        write_settings(QStringLiteral("[Settings]\nui_language = %1\ndisplay_currency = %2\n")
                           .arg(QLatin1String(language), QLatin1String(currency)));
        ChartsWindow& w = make_charts_window();
        w.resize(1366, 768);
        w.show();
        add_master_chart(w, 2001.0, 2001.5);
        w.trading_desk()->restore_balance({.initial_balance = 9'999.0, .account_balance = 9'999.0, .peak_balance = 9'999.0});
        put_position(w, "buy");
        return w;
    }
    static void put_position(ChartsWindow& w, const char* side, double open_price = 2000.0) {
        PositionRecord p;
        p.trade_id = QStringLiteral("a");
        p.asset = w.engine()->symbol();
        p.type = QString::fromLatin1(side);
        p.open_price = open_price;
        p.lot_size = 0.01;
        p.status = QStringLiteral("open");
        p.open_time = at(2024, 3, 4);
        engine_of(*w.trading_desk()).replace_positions({});
        engine_of(*w.trading_desk()).restore_position(p);
        w.positions_view()->update_positions_table();
    }

    // The window's runner for the next dialog: shown, driven as the trader would by `drive`; a
    // dialog the drive leaves open is cancelled, after `drive` has looked at it.
    template <typename Dialog>
    static void drive_next(ChartsWindow& w, std::function<void(Dialog&)> drive, bool* opened) {
        w.set_dialog(&WindowDialogs::position_dialog_runner, [drive, opened](QDialog& d) {
            *opened = true;
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            drive(static_cast<Dialog&>(d));
            const int result = d.result();
            if (d.isVisible()) d.reject();
            return d.isVisible() ? int(QDialog::Rejected) : result;
        });
    }
    // Right-clicks the stop-loss (or take-profit) cell of the first position.
    static void open_level_editor(ChartsWindow& w, bool take_profit) {
        QTableWidget* t = w.positions_view()->table();
        t->resize(1400, 400);
        w.positions_view()->update_positions_table();
        QTableWidgetItem* item = t->item(1, take_profit ? 5 : 4);
        ASSERT_NE(item, nullptr);
        w.show_sl_tp_context_menu(t->visualItemRect(item).center());
    }

    // A click into `field`, all of it selected, then `text` key by key.
    static void type_into(QWidget* field, const QString& text) {
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        if (!field->hasFocus()) field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text) QTest::keyClick(field, c.toLatin1());
    }
    static QPushButton* ok_of(SlTpDialog& d) {
        return d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    }
    // What the dialog tells now: its refusal line's message, and any popup over it (none should be:
    // a popup over a modal dialog takes the keys meant for it).
    static QStringList told_in(QDialog& d) {
        QStringList texts;
        if (const auto* line = d.findChild<RefusalLine*>(); line && line->told()) texts << line->text();
        for (CustomPopup* popup : d.findChildren<CustomPopup*>())
            if (popup->isVisible()) texts << popup_words(*popup);
        return texts;
    }
    // Whether `field` has the dialog's keyboard with all its text selected.
    static bool selected(QDialog& d, QLineEdit* field) {
        return d.focusWidget() == field && field->selectedText() == field->text() && !field->text().isEmpty();
    }
};

// The trailing distance is an amount of the display currency under the rule, with 2 decimals, in
// every currency and both languages: what the dialog applies is what was typed ("1,5" became
// 15.00 and "1.000" 1.00).
TEST_F(PositionDialogTyping, ATrailingDistanceTypedKeyByKeyIsAppliedAsTypedOrRefusedByName) {
    const struct {
        const char* typed;
        std::optional<double> shown;  // in the display currency; none: refused
    } rows[] = {
        {"1,5", 1.5},          {"1.5", 1.5},          {"1.000", std::nullopt}, {"1,000", std::nullopt},
        {"25.000", std::nullopt}, {"7.245", std::nullopt}, {"7.2450", std::nullopt}, {"300", 300.0},
        {"50000", 50000.0},    {"50.000", std::nullopt},
    };
    for (const char* language : {"vi", "en"}) {
        for (const char* currency : {"USD", "VND", "EUR", "CNY", "JPY"}) {
            ChartsWindow& w = window_with_position(language, currency);
            const double rate = CurrencyConverter(w.settings()).rate_for();
            const QString field_name = language == std::string("vi") ? u("Khoảng cách Trailing") : u("Trailing Distance");
            for (const auto& row : rows) {
                SCOPED_TRACE(std::string(language) + " " + currency + " " + row.typed);
                put_position(w, "buy");
                bool opened = false;
                QStringList told;
                bool kept_open = false;
                bool field_selected = false;
                drive_next<TrailingSlDialog>(w, [&](TrailingSlDialog& d) {
                    QTest::mouseClick(d.trailing_checkbox, Qt::LeftButton, {}, QPoint(6, d.trailing_checkbox->height() / 2));
                    ASSERT_TRUE(d.trailing_checkbox->isChecked());
                    type_into(d.trailing_distance_input, QString::fromLatin1(row.typed));
                    QTest::mouseClick(d.ok_btn, Qt::LeftButton);
                    settle();
                    kept_open = d.isVisible();
                    told = told_in(d);
                    field_selected = d.focusWidget() == d.trailing_distance_input;
                }, &opened);
                w.show_trailing_sl_dialog(0);
                ASSERT_TRUE(opened);
                const PositionRecord& after = w.engine()->positions()[0];
                if (!row.shown) {
                    EXPECT_TRUE(kept_open) << "a refusal closed the dialog";
                    EXPECT_TRUE(field_selected);
                    EXPECT_EQ(told.size(), 1) << told.join("\n").toStdString();
                    if (told.isEmpty()) continue;
                    EXPECT_TRUE(told[0].startsWith(field_name + u(": \"") + QString::fromLatin1(row.typed) + u("\"")))
                        << told[0].toStdString();
                    EXPECT_FALSE(after.trailing_sl_enabled.value_or(false)) << "applied " << after.trailing_distance.value_or(-1);
                    continue;
                }
                EXPECT_TRUE(told.isEmpty()) << told.join("\n").toStdString();
                EXPECT_TRUE(after.trailing_sl_enabled.value_or(false));
                EXPECT_NEAR(after.trailing_distance.value_or(-1.0), *row.shown / rate, 1e-9 * (1.0 + *row.shown / rate));
            }
        }
    }
}

// A distance the apply button refuses stands in the dialog with the distance it took back: the
// Enter a trader presses next applies nothing, the keys after it type over that distance, and the
// distance typed is applied.
TEST_F(PositionDialogTyping, TheEnterAfterARefusedDistanceAppliesNothing) {
    ChartsWindow& w = window_with_position("vi");
    bool opened = false;
    drive_next<TrailingSlDialog>(w, [&](TrailingSlDialog& d) {
        // Enter presses the apply button, never a preset's percentage.
        EXPECT_TRUE(d.ok_btn->isDefault());
        for (QPushButton* preset : d.preset_buttons) EXPECT_FALSE(preset->isDefault()) << preset->text().toStdString();
        QTest::mouseClick(d.trailing_checkbox, Qt::LeftButton, {}, QPoint(6, d.trailing_checkbox->height() / 2));
        type_into(d.trailing_distance_input, u("1.000"));
        QTest::mouseClick(d.ok_btn, Qt::LeftButton);
        // The trader's click and the key after it are apart: the event loop turns between them.
        QCoreApplication::processEvents();
        ASSERT_TRUE(d.isVisible());
        ASSERT_EQ(told_in(d).size(), 1);
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(d.isVisible()) << "the Enter applied the distance the refusal brought back";
        EXPECT_FALSE(w.engine()->positions()[0].trailing_sl_enabled.value_or(false));
        EXPECT_EQ(d.focusWidget(), d.trailing_distance_input);
        for (const QChar c : u("15")) QTest::keyClick(d.focusWidget(), c.toLatin1());
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    }, &opened);
    w.show_trailing_sl_dialog(0);
    ASSERT_TRUE(opened);
    const PositionRecord& after = w.engine()->positions()[0];
    EXPECT_TRUE(after.trailing_sl_enabled.value_or(false));
    EXPECT_NEAR(after.trailing_distance.value_or(-1.0), 15.0, 1e-9);
}

// Switching trailing on places its first stop the distance from the open price (the placement
// stays): on a position losing more than the distance, that stop already stands past the quote it
// is tested at and the first tick closes the position ("0,5" on a sell opened at 2091.33 put the
// stop at 2091.83 under the ask 2092.07, and the next tick closed it at -0.63 $, "Trailing SL").
// The dialog names the stop, the quote and the distance the stop needs, selects the distance and
// applies nothing; a distance past the loss, typed next in the same dialog, is applied as before.
TEST_F(PositionDialogTyping, AFirstTrailingStopPastTheQuoteIsToldAndNothingApplied) {
    const struct {
        const char* side;
        double open_price;
        const char* refused;
        const char* vi;
        const char* en;
        const char* then;
        double stop;  // where the applied distance puts the stop
    } rows[] = {
        {"sell", 2091.33, "0,5",
         "Dừng lỗ của lệnh SELL phải cao hơn giá Ask hiện tại.\n"
         "Trailing SL đầu tiên, tính từ giá mở 2091.33, sẽ nằm ở 2091.83: thấp hơn hoặc bằng giá Ask hiện tại 2092.07 "
         "(lệch 0.24), nên vị thế sẽ bị đóng ngay ở tick kế tiếp.\n"
         "Ở lot này, khoảng cách Trailing cần lớn hơn 0.74 $. Hãy đổi khoảng cách hoặc hủy.",
         "A SELL's stop-loss must be above the current Ask.\n"
         "The first trailing stop, measured from the open price 2091.33, would stand at 2091.83: at or below the current "
         "Ask 2092.07 (by 0.24), so the position would be closed at the next tick.\n"
         "At this lot the trailing distance must be more than 0.74 $. Change the distance or cancel.",
         "1", 2092.33},
        {"buy", 2092.0, "0.5",
         "Dừng lỗ của lệnh BUY phải thấp hơn giá Bid hiện tại.\n"
         "Trailing SL đầu tiên, tính từ giá mở 2092.00, sẽ nằm ở 2091.50: cao hơn hoặc bằng giá Bid hiện tại 2091.47 "
         "(lệch 0.03), nên vị thế sẽ bị đóng ngay ở tick kế tiếp.\n"
         "Ở lot này, khoảng cách Trailing cần lớn hơn 0.53 $. Hãy đổi khoảng cách hoặc hủy.",
         "A BUY's stop-loss must be below the current Bid.\n"
         "The first trailing stop, measured from the open price 2092.00, would stand at 2091.50: at or above the current "
         "Bid 2091.47 (by 0.03), so the position would be closed at the next tick.\n"
         "At this lot the trailing distance must be more than 0.53 $. Change the distance or cancel.",
         "0,6", 2091.4},
    };
    for (const char* language : {"vi", "en"}) {
        ChartsWindow& w = window_with_position(language);
        set_master_quotes(w, 2091.47, 2092.07);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(language) + " " + row.side);
            put_position(w, row.side, row.open_price);
            bool opened = false;
            drive_next<TrailingSlDialog>(w, [&](TrailingSlDialog& d) {
                QTest::mouseClick(d.trailing_checkbox, Qt::LeftButton, {}, QPoint(6, d.trailing_checkbox->height() / 2));
                ASSERT_TRUE(d.trailing_checkbox->isChecked());
                type_into(d.trailing_distance_input, u(row.refused));
                QTest::mouseClick(d.ok_btn, Qt::LeftButton);
                ASSERT_TRUE(d.isVisible()) << "applied: stop " << w.engine()->positions()[0].stop_loss.value_or(0.0);
                EXPECT_EQ(told_in(d), QStringList{u(language == std::string("vi") ? row.vi : row.en)});
                const PositionRecord& meanwhile = w.engine()->positions()[0];
                EXPECT_FALSE(meanwhile.trailing_sl_enabled.value_or(false));
                EXPECT_FALSE(meanwhile.stop_loss.has_value()) << meanwhile.stop_loss.value_or(0.0);
                // The trader's clicks are apart: the event loop turns between them.
                QCoreApplication::processEvents();
                EXPECT_DOUBLE_EQ(d.trailing_distance_input->value(), u(row.refused).replace(',', '.').toDouble());
                EXPECT_EQ(d.focusWidget(), d.trailing_distance_input) << "the distance is not selected for the next try";
                type_into(d.trailing_distance_input, u(row.then));
                QTest::mouseClick(d.ok_btn, Qt::LeftButton);
                EXPECT_FALSE(d.isVisible()) << told_in(d).join('\n').toStdString();
            }, &opened);
            w.show_trailing_sl_dialog(0);
            ASSERT_TRUE(opened);
            const PositionRecord& after = w.engine()->positions()[0];
            EXPECT_TRUE(after.trailing_sl_enabled.value_or(false));
            EXPECT_NEAR(after.trailing_distance.value_or(0.0), u(row.then).replace(',', '.').toDouble(), 1e-9);
            EXPECT_NEAR(after.stop_loss.value_or(0.0), row.stop, 1e-9);
        }
    }
}

// The next step moves a trailing stop from the extreme the position keeps, not from its open price:
// a buy whose stop had run with the bid to 2003.00 and back to 2002.50 took the distance 0.30,
// whose first stop 1999.70 stands under the bid, and the next step put it at 2002.70 over the bid
// and closed the position. The same after trailing was switched off and on again, since the
// extremes stay. Such a distance is refused with the extreme, the stop the step places and the
// distance it needs; a distance past that is applied and the next step leaves the position open.
// A sell the same way from its lowest ask.
TEST_F(PositionDialogTyping, ATrailingStopTheNextStepWouldPutPastTheQuoteIsRefused) {
    const char* const buy_vi =
        "Dừng lỗ của lệnh BUY phải thấp hơn giá Bid hiện tại.\n"
        "Trailing SL ở bước kế tiếp, tính từ giá cao nhất đã đạt 2003.00, sẽ nằm ở 2002.70: cao hơn hoặc bằng giá Bid "
        "hiện tại 2002.50 (lệch 0.20), nên vị thế sẽ bị đóng ngay ở tick kế tiếp.\n"
        "Ở lot này, khoảng cách Trailing cần lớn hơn 0.50 $. Hãy đổi khoảng cách hoặc hủy.";
    const char* const buy_en =
        "A BUY's stop-loss must be below the current Bid.\n"
        "At the next step the trailing stop, measured from the highest price reached 2003.00, would stand at 2002.70: "
        "at or above the current Bid 2002.50 (by 0.20), so the position would be closed at the next tick.\n"
        "At this lot the trailing distance must be more than 0.50 $. Change the distance or cancel.";
    const struct {
        const char* side;
        double ran_bid, back_bid;  // the bid the stop ran with, and where it came back (ask 0.5 above)
        bool switched_off;
        const char* vi;
        const char* en;
    } rows[] = {
        {"buy", 2003.0, 2002.5, false, buy_vi, buy_en},
        {"buy", 2003.0, 2002.5, true, buy_vi, buy_en},
        // The sell's ask ran down to 1998.50 and came back to 1999.00.
        {"sell", 1998.0, 1998.5, true,
         "Dừng lỗ của lệnh SELL phải cao hơn giá Ask hiện tại.\n"
         "Trailing SL ở bước kế tiếp, tính từ giá thấp nhất đã đạt 1998.50, sẽ nằm ở 1998.80: thấp hơn hoặc bằng giá Ask "
         "hiện tại 1999.00 (lệch 0.20), nên vị thế sẽ bị đóng ngay ở tick kế tiếp.\n"
         "Ở lot này, khoảng cách Trailing cần lớn hơn 0.50 $. Hãy đổi khoảng cách hoặc hủy.",
         "A SELL's stop-loss must be above the current Ask.\n"
         "At the next step the trailing stop, measured from the lowest price reached 1998.50, would stand at 1998.80: "
         "at or below the current Ask 1999.00 (by 0.20), so the position would be closed at the next tick.\n"
         "At this lot the trailing distance must be more than 0.50 $. Change the distance or cancel."},
    };
    for (const char* language : {"vi", "en"}) {
        ChartsWindow& w = window_with_position(language);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(language) + " " + row.side + (row.switched_off ? ", switched off and on" : ""));
            const bool buy = QLatin1String(row.side) == QLatin1String("buy");
            set_master_quotes(w, 2000.0, 2000.5);
            put_position(w, row.side);
            TradingDesk& desk = *w.trading_desk();
            // A dollar at 0.01 lot: 1.00 of price. The stop runs with the quote, and stays as it comes back.
            ASSERT_TRUE(desk.enable_trailing_sl(0, 1.0).ok);
            for (const double bid : {row.ran_bid, row.back_bid}) {
                set_master_quotes(w, bid, bid + 0.5);
                desk.check_sl_tp(bid, bid + 0.5, at(2024, 3, 4, 0, 11));
                ASSERT_EQ(w.engine()->positions().size(), 1u);
            }
            if (row.switched_off) {
                ASSERT_TRUE(desk.disable_trailing_sl(0).ok);
            }
            w.positions_view()->update_positions_table();
            bool opened = false;
            drive_next<TrailingSlDialog>(w, [&](TrailingSlDialog& d) {
                if (!d.trailing_checkbox->isChecked())
                    QTest::mouseClick(d.trailing_checkbox, Qt::LeftButton, {}, QPoint(6, d.trailing_checkbox->height() / 2));
                ASSERT_TRUE(d.trailing_checkbox->isChecked());
                type_into(d.trailing_distance_input, u("0.3"));
                QTest::mouseClick(d.ok_btn, Qt::LeftButton);
                ASSERT_TRUE(d.isVisible()) << "applied: stop " << w.engine()->positions()[0].stop_loss.value_or(0.0);
                EXPECT_EQ(told_in(d), QStringList{u(language == std::string("vi") ? row.vi : row.en)});
                EXPECT_EQ(w.engine()->positions()[0].trailing_distance.value_or(0.0), 1.0) << "nothing applied";
                QCoreApplication::processEvents();
                EXPECT_EQ(d.focusWidget(), d.trailing_distance_input);
                type_into(d.trailing_distance_input, u("0.6"));
                QTest::mouseClick(d.ok_btn, Qt::LeftButton);
                EXPECT_FALSE(d.isVisible()) << told_in(d).join('\n').toStdString();
            }, &opened);
            w.show_trailing_sl_dialog(0);
            ASSERT_TRUE(opened);
            // The next step at the same quote places the stop 0.60 from the extreme and leaves it open.
            desk.check_sl_tp(row.back_bid, row.back_bid + 0.5, at(2024, 3, 4, 0, 12));
            ASSERT_EQ(w.engine()->positions().size(), 1u) << "the next step closed the position";
            const PositionRecord& after = w.engine()->positions()[0];
            EXPECT_NEAR(after.trailing_distance.value_or(0.0), 0.6, 1e-9);
            EXPECT_NEAR(after.stop_loss.value_or(0.0), buy ? row.ran_bid - 0.6 : row.ran_bid + 0.5 + 0.6, 1e-9);
        }
    }
}

// A percentage of the equity base that asks for more than the distance field holds (999 999 999 ₫
// from 37.95 % of 100 000 $) is refused by the percent field's name with the field's range, and
// the distance stays as it stood (the field's top was written without a word); the largest
// percentage it holds is applied.
TEST_F(PositionDialogTyping, APercentOverTheDistanceFieldsTopIsRefusedByName) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        ChartsWindow& w = window_with_position(language, "VND");
        w.trading_desk()->restore_balance({.initial_balance = 99'999.0, .account_balance = 99'999.0, .peak_balance = 99'999.0});
        const double rate = CurrencyConverter(w.settings()).rate_for();
        bool opened = false;
        drive_next<TrailingSlDialog>(w, [&](TrailingSlDialog& d) {
            QTest::mouseClick(d.trailing_checkbox, Qt::LeftButton, {}, QPoint(6, d.trailing_checkbox->height() / 2));
            const double before = d.trailing_distance_input->value();
            type_into(d.pct_manual_input, u("50"));
            QTest::mouseClick(d.ok_btn, Qt::LeftButton);
            // A refusal is told once the click has ended.
            settle();
            ASSERT_TRUE(d.isVisible());
            const QStringList told = told_in(d);
            ASSERT_EQ(told.size(), 1);
            const bool vi = language == std::string("vi");
            EXPECT_TRUE(told[0].startsWith((vi ? u("Theo % vốn") : u("By % of capital")) + u(": 50 ")) &&
                        told[0].contains(vi ? u("37,95") : u("37.95")))
                << told[0].toStdString();
            EXPECT_DOUBLE_EQ(d.trailing_distance_input->value(), before) << "the distance moved to the field's top";
            EXPECT_FALSE(w.engine()->positions()[0].trailing_sl_enabled.value_or(false));
            QCoreApplication::processEvents();
            type_into(d.pct_manual_input, u("37,95"));
            QTest::mouseClick(d.ok_btn, Qt::LeftButton);
            EXPECT_FALSE(d.isVisible()) << told_in(d).join('\n').toStdString();
        }, &opened);
        w.show_trailing_sl_dialog(0);
        ASSERT_TRUE(opened);
        const PositionRecord& after = w.engine()->positions()[0];
        EXPECT_TRUE(after.trailing_sl_enabled.value_or(false));
        EXPECT_NEAR(after.trailing_distance.value_or(0.0) * rate, 37.95 / 100.0 * 100'000.0 * rate, 0.01);
    }
}

// The editor's percent field keeps every key typed into it (it was rewritten after each key, so
// "1.5" became "1.00.5" and booked 1 %, and "0.5" asked for a stop at the entry): the level
// booked is the percentage typed, with either mark, in both languages.
TEST_F(PositionDialogTyping, ThePercentTypedKeyByKeyBooksItsLevel) {
    const struct {
        const char* typed;
        double stop_loss;  // 2000 less the percentage of 10 000 $ over 0.01 lot
    } rows[] = {{"1.5", 1850.0}, {"1,5", 1850.0}, {"0.5", 1950.0}, {"2", 1800.0}};
    for (const char* language : {"vi", "en"}) {
        ChartsWindow& w = window_with_position(language);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(language) + " " + row.typed);
            put_position(w, "buy");
            bool opened = false;
            QString shown;
            double base = 0.0;
            drive_next<SlTpDialog>(w, [&](SlTpDialog& d) {
                base = d.input.total_equity_usd;
                type_into(d.pct_input, QString::fromLatin1(row.typed));
                shown = d.pct_input->text();
                QTest::mouseClick(ok_of(d), Qt::LeftButton);
                EXPECT_TRUE(told_in(d).isEmpty()) << told_in(d).join("\n").toStdString();
            }, &opened);
            open_level_editor(w, false);
            ASSERT_TRUE(opened);
            EXPECT_EQ(shown, QString::fromLatin1(row.typed));
            EXPECT_DOUBLE_EQ(base, 10000.0);
            EXPECT_EQ(w.engine()->positions()[0].stop_loss, row.stop_loss);
        }
    }
}

// A price the editor refuses (a decimal comma) and a level on the wrong side of the quote are told
// in the dialog, which stays open with the price selected and the trader's text in it; nothing is
// written until a level that stands is confirmed. While the price reads as no price, or stands on
// the wrong side, the projection says so instead of showing figures of a level that cannot be.
TEST_F(PositionDialogTyping, ARefusedLevelKeepsTheEditorOpenWithThePriceSelected) {
    const struct {
        const char* side;
        bool take_profit;
        const char* refused;
        const char* message;
        const char* then;
        double booked;
    } rows[] = {
        {"buy", false, "1990,50", "Dừng lỗ: \"1990,50\" không phải là giá hợp lệ: hãy nhập một số dùng dấu chấm thập phân.",
         "1990.50", 1990.5},
        {"buy", false, "2001.20", "Dừng lỗ của lệnh BUY phải thấp hơn giá Bid hiện tại.", "1995", 1995.0},
        {"buy", true, "2000.50", "Chốt lời của lệnh BUY phải cao hơn giá Bid hiện tại.", "2010", 2010.0},
        {"sell", false, "2001.40", "Dừng lỗ của lệnh SELL phải cao hơn giá Ask hiện tại.", "2003", 2003.0},
        {"sell", true, "2091,5", "Chốt lời: \"2091,5\" không phải là giá hợp lệ: hãy nhập một số dùng dấu chấm thập phân.",
         "1990", 1990.0},
    };
    ChartsWindow& w = window_with_position("vi");
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.side) + (row.take_profit ? " TP " : " SL ") + row.refused);
        put_position(w, row.side);
        bool opened = false;
        drive_next<SlTpDialog>(w, [&](SlTpDialog& d) {
            type_into(d.price_input, QString::fromLatin1(row.refused));
            const bool no_price = QString::fromLatin1(row.refused).contains(',');
            if (no_price) {
                EXPECT_EQ(d.calc_label->text(), u("Dự kiến: — (không phải là giá hợp lệ)"));
                EXPECT_TRUE(d.pct_input->text().isEmpty()) << "the percentage of the digits before the comma";
            } else {
                // A level on the wrong side of the quote projects no gain or loss: it would close
                // the position at the next tick (a BUY's stop above the bid showed "+0.65 $").
                EXPECT_EQ(d.calc_label->text(), u("Dự kiến: — (") + u(row.message) + u(")"));
                EXPECT_TRUE(d.pct_input->text().isEmpty());
            }
            QTest::mouseClick(ok_of(d), Qt::LeftButton);
            ASSERT_TRUE(d.isVisible()) << "the refusal closed the editor";
            EXPECT_EQ(told_in(d), QStringList{u(row.message)});
            const PositionRecord& meanwhile = w.engine()->positions()[0];
            EXPECT_FALSE(row.take_profit ? meanwhile.take_profit : meanwhile.stop_loss) << "written before it stood";
            EXPECT_EQ(d.price_input->text(), QString::fromLatin1(row.refused));
            EXPECT_TRUE(selected(d, d.price_input)) << "focus on "
                << (d.focusWidget() ? d.focusWidget()->metaObject()->className() : "nothing");
            // Typed over the selection, the level that stands closes the editor.
            for (const QChar c : QString::fromLatin1(row.then)) QTest::keyClick(d.price_input, c.toLatin1());
            EXPECT_EQ(d.price_input->text(), QString::fromLatin1(row.then));
            QTest::mouseClick(ok_of(d), Qt::LeftButton);
            EXPECT_FALSE(d.isVisible());
        }, &opened);
        open_level_editor(w, row.take_profit);
        ASSERT_TRUE(opened);
        const PositionRecord& after = w.engine()->positions()[0];
        EXPECT_EQ(row.take_profit ? after.take_profit : after.stop_loss, row.booked);
    }
}

// A percentage the field refuses is told by the field's name and moves no level: the price goes
// back to what stood before the percentage was typed, whose keys moved it on their way.
TEST_F(PositionDialogTyping, ARefusedPercentTakesBackThePriceItsKeysMoved) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        ChartsWindow& w = window_with_position(language);
        bool opened = false;
        drive_next<SlTpDialog>(w, [&](SlTpDialog& d) {
            type_into(d.price_input, u("1990.5"));
            type_into(d.pct_input, u("150"));  // "1" and "15" moved the price
            EXPECT_NE(d.price_input->text(), u("1990.5"));
            QTest::mouseClick(ok_of(d), Qt::LeftButton);
            settle();
            ASSERT_TRUE(d.isVisible());
            const QStringList told = told_in(d);
            ASSERT_EQ(told.size(), 1);
            const QString name = language == std::string("vi") ? u("Số % vốn") : u("% of equity");
            EXPECT_TRUE(told[0].startsWith(name + u(": 150 "))) << told[0].toStdString();
            EXPECT_EQ(d.price_input->text(), u("1990.5"));
            EXPECT_EQ(d.focusWidget(), d.pct_input);
            QTest::mouseClick(ok_of(d), Qt::LeftButton);
            EXPECT_FALSE(d.isVisible());
        }, &opened);
        open_level_editor(w, false);
        ASSERT_TRUE(opened);
        EXPECT_EQ(w.engine()->positions()[0].stop_loss, 1990.5);
    }
}

// A refused percentage stands in the editor's line, its field framed, only while the field holds
// what the refusal was told over: a price typed next has the editor write the price's percentage
// there, and the refusal and the frame go with the text they were about (they stayed beside a
// percentage the editor itself took).
TEST_F(PositionDialogTyping, ARefusedPercentGoesOnceThePriceTypedRewritesIt) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        ChartsWindow& w = window_with_position(language);
        bool opened = false;
        drive_next<SlTpDialog>(w, [&](SlTpDialog& d) {
            type_into(d.pct_input, u("150"));
            QTest::mouseClick(ok_of(d), Qt::LeftButton);
            settle();
            ASSERT_TRUE(d.isVisible());
            ASSERT_EQ(told_in(d).size(), 1);
            ASSERT_TRUE(is_marked_refused(*d.pct_input));
            const QString told_over = d.pct_input->text();
            type_into(d.price_input, u("1990.5"));
            ASSERT_NE(d.pct_input->text(), told_over) << "the editor wrote no percentage of the price";
            EXPECT_TRUE(told_in(d).isEmpty()) << told_in(d).join('\n').toStdString();
            EXPECT_FALSE(is_marked_refused(*d.pct_input)) << "the percentage the editor took is framed as refused";
            QTest::mouseClick(ok_of(d), Qt::LeftButton);
            EXPECT_FALSE(d.isVisible()) << told_in(d).join('\n').toStdString();
        }, &opened);
        open_level_editor(w, false);
        ASSERT_TRUE(opened);
        EXPECT_EQ(w.engine()->positions()[0].stop_loss, 1990.5);
    }
}

// Run modally as the program runs it, the editor's refusal stands in the editor, beside the price,
// and the keyboard stays there with the price selected: the next keys type over it and Enter
// confirms the level typed. It was told in a popup over the modal editor, which took the keyboard
// until it was closed. Only a real window system stacks windows and hands the keyboard over.
class PositionDialogsOnX11 : public PositionDialogTyping {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        PositionDialogTyping::SetUp();
    }
    // Runs `open`, whose modal loop runs `drive` once the dialog is the modal window; whether it
    // was driven.
    template <typename Dialog>
    static bool drive_modal(const std::function<void(Dialog&)>& drive, const std::function<void()>& open) {
        bool driven = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || driven) return;
            driven = true;
            poll.stop();
            drive(*d);
        });
        poll.start();
        open();
        return driven;
    }
    static bool keyboard_in(QWidget* window) {
        return QTest::qWaitFor([window] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus->window() == window;
        });
    }
    // The refusal told in `d` after OK, read there with the keyboard still in `d` (a popup over a
    // modal dialog took it). Its text; none when no refusal came (the dialog is then rejected).
    static std::optional<QString> read_refusal_in(QDialog& d) {
        // The trader's click and what comes after it are apart: the event loop turns between them.
        QCoreApplication::processEvents();
        const QStringList told = told_in(d);
        if (told.size() != 1) {
            ADD_FAILURE() << "told: " << told.join('\n').toStdString();
            d.reject();
            return std::nullopt;
        }
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(keyboard_in(&d)) << "the keyboard left the dialog";
        return told.front();
    }
};

TEST_F(PositionDialogsOnX11, TheModalEditorsRefusalStandsInItAndTheKeysTypeOverThePrice) {
    ChartsWindow& w = window_with_position("vi");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const bool driven = drive_modal<SlTpDialog>(
        [](SlTpDialog& d) {
            EXPECT_TRUE(keyboard_in(&d));
            type_into(d.price_input, u("1990,50"));
            QTest::mouseClick(ok_of(d), Qt::LeftButton);
            if (!read_refusal_in(d)) return;
            EXPECT_TRUE(selected(d, d.price_input));
            for (const QChar c : u("1990.50")) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (d.isVisible()) {
                ADD_FAILURE() << "Enter did not confirm the level that stands";
                d.reject();
            }
        },
        [&w] { open_level_editor(w, false); });
    EXPECT_TRUE(driven);
    EXPECT_EQ(w.engine()->positions()[0].stop_loss, 1990.5);
}

// The trailing dialog's refusal of a first stop past the quote stands in the modal dialog, and the
// keyboard stays with the distance, which a distance past the loss typed next replaces; the apply
// then applies it.
TEST_F(PositionDialogsOnX11, TheTrailingRefusalStandsInTheModalDialogAndGivesTheDistanceBack) {
    ChartsWindow& w = window_with_position("vi");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    set_master_quotes(w, 2091.47, 2092.07);
    put_position(w, "sell", 2091.33);
    const bool driven = drive_modal<TrailingSlDialog>(
        [&w](TrailingSlDialog& d) {
            EXPECT_TRUE(keyboard_in(&d));
            QTest::mouseClick(d.trailing_checkbox, Qt::LeftButton, {}, QPoint(6, d.trailing_checkbox->height() / 2));
            type_into(d.trailing_distance_input, u("0,5"));
            QTest::mouseClick(d.ok_btn, Qt::LeftButton);
            const std::optional<QString> told = read_refusal_in(d);
            if (!told) return;
            EXPECT_TRUE(told->contains(u("2091.83"))) << told->toStdString();
            EXPECT_FALSE(w.engine()->positions()[0].trailing_sl_enabled.value_or(false)) << "applied by the Enter";
            EXPECT_EQ(QApplication::focusWidget(), d.trailing_distance_input);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(QApplication::focusWidget(), '1');
            QTest::mouseClick(d.ok_btn, Qt::LeftButton);
            if (d.isVisible()) {
                ADD_FAILURE() << "the distance that stands was not applied";
                d.reject();
            }
        },
        [&w] { w.show_trailing_sl_dialog(0); });
    EXPECT_TRUE(driven);
    const PositionRecord& after = w.engine()->positions()[0];
    EXPECT_TRUE(after.trailing_sl_enabled.value_or(false));
    EXPECT_NEAR(after.stop_loss.value_or(0.0), 2092.33, 1e-9);
}

// A percentage typed into either editor moves the level or the distance key by key ("1" of
// "1,000" is 1 % of the equity); when the trader gives another window the keyboard in the middle
// of it, comes back and confirms, the refusal of the percentage puts back what stood before it was
// typed, and the confirm after the refusal books that, never the level of its first key (the
// window coming back had the value kept again, at 1 %, and the next confirm booked it).
TEST_F(PositionDialogsOnX11, APercentRefusedAfterAnotherWindowHadTheKeyboardPutsBackWhatStoodBeforeIt) {
    enum class Editor { StopLoss, Trailing };
    for (const char* language : {"vi", "en"}) {
        const bool vi = language == std::string("vi");
        for (const Editor editor : {Editor::StopLoss, Editor::Trailing}) {
            SCOPED_TRACE(std::string(language) + (editor == Editor::Trailing ? " trailing" : " stop-loss"));
            ChartsWindow& w = window_with_position(language);
            ASSERT_TRUE(shown_active(w));
            // Away to a window of the program's own, over the editor, and back to the editor with a
            // click on the field being typed, as the trader does.
            const auto away_and_back = [](QDialog& d, QWidget* field) {
                another_window_and_back(d);
                window_click(field);
                settle();
            };
            QString told;
            QString held_after_refusal;
            const auto read_refusal = [&](QDialog& d) {
                const QStringList lines = told_in(d);
                told = lines.size() == 1 ? lines.front() : lines.join('|');
            };
            bool driven = false;
            if (editor == Editor::Trailing) {
                driven = drive_modal<TrailingSlDialog>(
                    [&](TrailingSlDialog& d) {
                        EXPECT_TRUE(keyboard_in(&d));
                        window_click(d.trailing_checkbox, QPoint(6, d.trailing_checkbox->height() / 2));
                        ASSERT_TRUE(d.trailing_checkbox->isChecked());
                        window_click(d.pct_manual_input);
                        d.pct_manual_input->selectAll();
                        window_keys(u("1,000"));
                        EXPECT_DOUBLE_EQ(d.trailing_distance_input->value(), 100.0) << "the first key moved no distance";
                        away_and_back(d, d.pct_manual_input);
                        EXPECT_EQ(d.pct_manual_input->text(), u("1,000")) << "the digits went with the keyboard";
                        window_click(d.ok_btn);
                        ASSERT_TRUE(d.isVisible()) << "the refused percent was applied";
                        read_refusal(d);
                        held_after_refusal = QString::number(d.trailing_distance_input->value(), 'f', 2);
                        window_click(d.ok_btn);
                        EXPECT_FALSE(d.isVisible()) << told_in(d).join('\n').toStdString();
                    },
                    [&w] { w.show_trailing_sl_dialog(0); });
            } else {
                driven = drive_modal<SlTpDialog>(
                    [&](SlTpDialog& d) {
                        EXPECT_TRUE(keyboard_in(&d));
                        window_click(d.price_input);
                        d.price_input->selectAll();
                        window_keys(u("1995"));
                        window_click(d.pct_input);
                        d.pct_input->selectAll();
                        window_keys(u("1,000"));
                        EXPECT_TRUE(d.price_input->text().startsWith(u("1900"))) << "the first key moved no level: "
                                                                                 << d.price_input->text().toStdString();
                        away_and_back(d, d.pct_input);
                        EXPECT_EQ(d.pct_input->text(), u("1,000")) << "the digits went with the keyboard";
                        window_click(ok_of(d));
                        ASSERT_TRUE(d.isVisible()) << "the refused percent was booked";
                        read_refusal(d);
                        held_after_refusal = d.price_input->text();
                        window_click(ok_of(d));
                        EXPECT_FALSE(d.isVisible()) << told_in(d).join('\n').toStdString();
                    },
                    [&w] { open_level_editor(w, false); });
            }
            ASSERT_TRUE(driven);
            const QString name = editor == Editor::Trailing ? (vi ? u("Theo % vốn") : u("By % of capital"))
                                                            : (vi ? u("Số % vốn") : u("% of equity"));
            EXPECT_TRUE(told.startsWith(name + u(": \"1,000\""))) << told.toStdString();
            const PositionRecord& after = w.engine()->positions()[0];
            if (editor == Editor::Trailing) {
                // The distance the editor opened with, 10 $: the percent was typed over it.
                EXPECT_EQ(held_after_refusal, u("10.00"));
                EXPECT_TRUE(after.trailing_sl_enabled.value_or(false));
                EXPECT_DOUBLE_EQ(after.trailing_distance.value_or(-1.0), 10.0);
            } else {
                EXPECT_EQ(held_after_refusal, u("1995"));
                EXPECT_EQ(after.stop_loss, 1995.0);
            }
        }
    }
}

}  // namespace
}  // namespace tessaro::test
