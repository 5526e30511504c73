// One-click orders from the trading bar with a lot still being typed in its box: BUY and SELL
// take no focus, so the click itself finishes the typing by the box's rule; a lot the box refuses
// (an emptied box too) places nothing (it was placed at the value the box took back) and is told
// once the click has ended, one it takes is placed as typed.
// A real window system decides where clicks and keys go: the same rows run on xcb (their own CTest
// entries, on a bare X server and under a window manager) and offscreen. The refusal is told on
// top of the window without taking the keyboard from the lot box: the lot typed next replaces the
// lot put back.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/window_system_input.h"

#include "widgets/custom_popup.h"
#include "widgets/decimal_field.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace tessaro::test {
namespace {

class OneClickTest : public ChartWindowTest {
protected:
    // A shown window quoting 2000.00 / 2000.30 with one-click on and mini lots (three decimals),
    // its lot box at 0.015; without mini lots (two decimals), at 0.30.
    ChartsWindow& one_click_window(const char* language, bool mini_lots = true) {
        // The last row's window ends as the program ends: only dropped, it would leave its mark
        // of a booking not yet saved, which this row's start would tell in a popup.
        end_window();
        write_settings(QStringLiteral("[Settings]\nui_language = %1\none_click_trading = True\nmini_lot_enabled = %2\n")
                           .arg(QLatin1String(language), mini_lots ? QStringLiteral("True") : QStringLiteral("False")));
        ChartsWindow& w = make_charts_window();
        w.resize(1366, 768);
        w.show();
        add_master_chart(w, 2000.0, 2000.3);
        w.trading_desk()->restore_balance({.initial_balance = 100'000.0, .account_balance = 100'000.0, .peak_balance = 100'000.0});
        w.loading_session()->name_symbol("XAUUSD");
        w.lot_size_box()->setValue(mini_lots ? 0.015 : 0.30);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The start's notices come first, so that a popup of the row is the row's own and none
        // takes the keyboard after the row has it.
        EXPECT_TRUE(run_loop_until([&] { return w.startup_notices_done(); }, 10000));
        EXPECT_TRUE(keyboard_to_window(&w));
        return w;
    }

    // Clicks into the lot box, selects what it shows and types `text` key by key (none: Backspace
    // empties it).
    static void type_lot(ChartsWindow& w, const QString& text) {
        QDoubleSpinBox* box = w.lot_size_box();
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        // The click gives the box the keyboard once its window has it, which a window shown
        // meanwhile (a notice) may have taken.
        ASSERT_TRUE(keyboard_to_field(box));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty()) QTest::keyClick(box, Qt::Key_Backspace);
        for (const QChar c : text) QTest::keyClick(box, c.toLatin1());
    }

    static int popups_shown(ChartsWindow& w) {
        int shown = 0;
        for (CustomPopup* popup : w.findChildren<CustomPopup*>()) shown += popup->isVisible();
        return shown;
    }


    void rows_of_the_click() {
        const struct {
            const char* typed;  // empty: the box emptied with Backspace
            bool buy;
            bool mini_lots;
            std::optional<double> placed;  // none: refused, nothing placed
            const char* refusal_holds;     // a part of the refusal's text, in either language
            const char* refusal_holds_en;
        } rows[] = {
            {"0,0125", true, true, std::nullopt, "\"0,0125\"", "\"0,0125\""},
            {"1.000,5", true, true, std::nullopt, "\"1.000,5\"", "\"1.000,5\""},
            {"0,0125", false, true, std::nullopt, "\"0,0125\"", "\"0,0125\""},
            {"0,05", true, true, 0.05, nullptr, nullptr},
            {"0.125", false, true, 0.125, nullptr, nullptr},
            // Three places are a lot's own in mini lots: no thousands mark there.
            {"1.000", true, true, 1.0, nullptr, nullptr},
            // An emptied box is no lot (a Buy of the lot it held before was placed without a word).
            {"", true, false, std::nullopt, "ô đang trống", "the field is empty"},
            {"", false, true, std::nullopt, "ô đang trống", "the field is empty"},
            // A lot of a thousandth where lots have two decimals: the mini lots give one.
            {"0.005", true, false, std::nullopt, "Mini Lot 0.001", "Mini Lot 0.001"},
            {"+0,5", true, false, 0.5, nullptr, nullptr},
        };
        for (const char* language : {"vi", "en"}) {
            const bool en = QLatin1String(language) == QLatin1String("en");
            for (const auto& row : rows) {
                SCOPED_TRACE(std::string(language) + " \"" + row.typed + (row.buy ? "\" BUY" : "\" SELL") +
                             (row.mini_lots ? " mini lots" : ""));
                ChartsWindow& w = one_click_window(language, row.mini_lots);
                const double held = w.lot_size_box()->value();
                auto* box = qobject_cast<DecimalSpinBox*>(w.lot_size_box());
                ASSERT_TRUE(box);
                QStringList told;
                QObject::connect(box, &DecimalSpinBox::refused, [&told](const QString& m) { told << m; });
                type_lot(w, QString::fromLatin1(row.typed));
                ASSERT_TRUE(box->hasFocus()) << "the test must click with the typing unfinished";
                int shown_in_the_click = 0;
                const QStringList boxes = boxes_while([&] {
                    QTest::mouseClick(row.buy ? w.buy_button() : w.sell_button(), Qt::LeftButton);
                    shown_in_the_click = popups_shown(w);
                });
                EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
                EXPECT_EQ(shown_in_the_click, 0) << "the refusal was told before the click had ended";
                // The typing is over: leaving the box now tells nothing more.
                w.chart_list().front()->setFocus(Qt::MouseFocusReason);
                QApplication::processEvents();

                const std::vector<PositionRecord>& placed = w.engine()->positions();
                if (!row.placed) {
                    EXPECT_TRUE(placed.empty()) << "placed " << placed.front().lot_size.value_or(0.0) << " lot";
                    EXPECT_DOUBLE_EQ(box->value(), held) << "the box keeps the lot it held";
                    EXPECT_EQ(told.size(), 1) << told.join("\n").toStdString();
                    if (told.isEmpty()) continue;
                    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Lot: "))) << told[0].toStdString();
                    EXPECT_TRUE(told[0].contains(QString::fromUtf8(en ? row.refusal_holds_en : row.refusal_holds)))
                        << told[0].toStdString();
                    EXPECT_EQ(popup_texts(w), std::vector<QString>{told[0]});
                    continue;
                }
                EXPECT_TRUE(told.isEmpty()) << told.join("\n").toStdString();
                EXPECT_EQ(placed.size(), 1u);
                if (placed.size() != 1) continue;
                EXPECT_NEAR(placed[0].lot_size.value_or(0.0), *row.placed, 1e-9);
                EXPECT_EQ(placed[0].type.value_or(""), row.buy ? "buy" : "sell");
            }
        }
    }
};

TEST_F(OneClickTest, TheClickFinishesTheLotStillBeingTypedByItsRule) { rows_of_the_click(); }

class OneClickOnX11 : public OneClickTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        OneClickTest::SetUp();
    }
};

TEST_F(OneClickOnX11, TheClickFinishesTheLotStillBeingTypedByItsRule) { rows_of_the_click(); }

// The lot box emptied (select all, Delete) and its typing ended by BUY, SELL or Enter: nothing is
// placed, the refusal is told on top of the window and the keyboard stays in the box with the lot
// it put back selected, so the lot typed next replaces it and the next click places that lot; the
// notice stays until its own OK closes it. Under a window manager the notice took the keyboard as
// it showed: the lot typed next was the notice's and the next click placed the lot put back.
// Each case has a window, and a working folder, of its own.
struct EmptiedLot {
    const char* name;
    const char* language;
    bool buy;
    bool by_enter;  // the emptied lot ended by Enter in the box, the order then clicked
};
void PrintTo(const EmptiedLot& c, std::ostream* out) { *out << c.name; }

class OneClickRefusalOnX11 : public OneClickOnX11, public ::testing::WithParamInterface<EmptiedLot> {};

TEST_P(OneClickRefusalOnX11, TheLotTypedAfterTheEmptiedLotsRefusalIsTheLotPlaced) {
    const EmptiedLot& c = GetParam();
    const bool en = QLatin1String(c.language) == QLatin1String("en");
    ChartsWindow& w = one_click_window(c.language, false);
    auto* box = qobject_cast<DecimalSpinBox*>(w.lot_size_box());
    ASSERT_TRUE(box);
    QLineEdit* line = box->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    QAbstractButton* order = c.buy ? w.buy_button() : w.sell_button();
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    ASSERT_TRUE(keyboard_to_field(box));
    window_key(&w, Qt::Key_A, Qt::ControlModifier);
    window_key(&w, Qt::Key_Delete);
    ASSERT_TRUE(box->cleanText().isEmpty()) << box->cleanText().toStdString();
    if (c.by_enter)
        window_key(&w, Qt::Key_Return);
    else
        window_click(order);
    QPointer<CustomPopup> notice;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (notice = shown_popup(&w)) != nullptr; })) << "no refusal told";
    EXPECT_TRUE(notice->plain_message().contains(QString::fromUtf8(en ? "the field is empty" : "ô đang trống")))
        << notice->plain_message().toStdString();
    EXPECT_TRUE(w.engine()->positions().empty()) << "the emptied lot placed an order";

    // Whatever the window manager does with the notice, it has done it now.
    ASSERT_TRUE(window_manager_caught_up());
    EXPECT_TRUE(w.isActiveWindow()) << "the refusal took the keyboard: " << keyboard_holder() << " has it";
    EXPECT_TRUE(box->hasFocus()) << "the keyboard is not in the lot box";
    EXPECT_EQ(line->selectedText(), box->cleanText()) << "the lot put back is not selected";
    const QPoint middle = notice->frameGeometry().center();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::topLevelAt(middle) == notice; }))
        << "the notice is not on top";

    window_keys(QStringLiteral("0.02"));
    window_click(order);
    const std::vector<PositionRecord>& placed = w.engine()->positions();
    ASSERT_EQ(placed.size(), 1u) << "the lot typed placed nothing";
    EXPECT_NEAR(placed[0].lot_size.value_or(0.0), 0.02, 1e-9) << "the lot typed was not the lot placed";
    EXPECT_EQ(placed[0].type.value_or(""), c.buy ? "buy" : "sell");

    // The notice tells what it told until the trader closes it, with its own OK.
    ASSERT_TRUE(notice && notice->isVisible());
    auto* ok = notice->findChild<QPushButton*>(QStringLiteral("ok"));
    ASSERT_TRUE(ok);
    window_click(ok);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notice || !notice->isVisible(); })) << "its OK left the notice open";
}

INSTANTIATE_TEST_SUITE_P(Ways, OneClickRefusalOnX11,
                         ::testing::Values(EmptiedLot{"vi_BUY", "vi", true, false}, EmptiedLot{"vi_SELL", "vi", false, false},
                                           EmptiedLot{"vi_Enter", "vi", true, true}, EmptiedLot{"en_BUY", "en", true, false},
                                           EmptiedLot{"en_SELL", "en", false, false}, EmptiedLot{"en_Enter", "en", true, true}),
                         [](const ::testing::TestParamInfo<EmptiedLot>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaro::test
