// What the trader sets with the mouse on the window's chart never stands past the quote it is
// tested against, where the next tick would act on it at once. A position's stop-loss or
// take-profit line held by the mouse writes nothing, wherever it passes, paused or with the replay
// running; released past the quote (a buy's against the bid, a sell's against the ask) it goes
// back to the level from before the drag and the trader is told with the SL/TP editor's words and
// the level kept; released short of it the level is written. The OCO dialog's defaults form a pair neither of whose legs fills at the
// next tick, every pending dialog refuses by name a leg its quote has reached already, and the
// OCO ID of a pair placed while paused shows in the positions table at once.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"

#include "app/data_session/saved_state_lock.h"
#include "chart/chart_fixtures.h"
#include "chart/pending_order_dialog.h"
#include "chart/sl_tp_lines.h"
#include "chart/slow_sl_tp_line.h"
#include "orders/order_dialog.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "widgets/refusal_line.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

namespace tessaro::test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }
QString price_text(double price) { return QString::number(price, 'f', 2); }

// The view's half height around the bid: every level and order stays in sight and far from what a
// few replay steps move.
constexpr double VIEW_HALF_HEIGHT = 9.0;
// Into the spread (0.3 here): past the bid and short of the ask, or past the ask and short of the bid.
constexpr double INTO_SPREAD = 0.1;
// The price one pixel spans here is about 0.03: a level written from the mouse is this near.
constexpr double MOUSE_PRICE = 0.1;

// Each test runs in each interface language, on a working folder of its own: one window per
// test, so that no window starts after another that ended without its close.
class PastTheQuoteWindowTest : public ChartWindowTest, public ::testing::WithParamInterface<const char*> {
protected:
    const char* language() const { return GetParam(); }
    bool english() const { return QLatin1String(GetParam()) == QLatin1String("en"); }

    // The window in the test's language at 1366 x 768 replaying two days from 2024-03-05, paused,
    // its view VIEW_HALF_HEIGHT around the bid; the master.
    ChartWidget* shown_window() {
        write_settings(QStringLiteral("[User]\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\n"
                                      "level_based_training = False\nui_language = %1\n")
                           .arg(QLatin1String(language())));
        ChartsWindow& w = make_charts_window();
        ChartWidget* master = replay_charts(w, two_days(), at(2024, 3, 5), {}, 0.0);
        w.showNormal();
        w.resize(1366, 768);
        run_events_for(100);
        EXPECT_TRUE(master->last_close_price() && master->current_ask_price());
        frame_view(master);
        return master;
    }
    // The master's view VIEW_HALF_HEIGHT around the bid.
    static void frame_view(ChartWidget* master) {
        set_view_range(master->candle_plot()->getViewBox(), plot::Range{0, 100},
                       plot::Range{bid(master) - VIEW_HALF_HEIGHT, bid(master) + VIEW_HALF_HEIGHT});
        run_events_for(50);
    }
    static double bid(ChartWidget* chart) { return chart->last_close_price().value_or(0.0); }
    static double ask(ChartWidget* chart) { return chart->current_ask_price().value_or(0.0); }

    // Play until the master has made `steps` steps (one more at most), then pause. At 50 ms a
    // step the wait sees each step: the replay's saw-tooth falls 3.6 every 37 ticks.
    static bool play_steps(ChartsWindow& w, ChartWidget* master, int steps) {
        constexpr int SPEED_OF_50_MS = 20;
        w.replay_speed_slider()->setValue(SPEED_OF_50_MS);
        const long long from = master->step_counter();
        w.run_pause_button()->click();
        const bool stepped = run_loop_until([&] { return master->step_counter() >= from + steps; }, 10000);
        if (master->is_backtest_running()) w.run_pause_button()->click();
        flush();
        return stepped;
    }
};

// ---- the SL and TP lines ----

struct Level {
    const char* name;
    int idx;  // 0: the buy, 1: the sell
    const char* kind;
};
constexpr Level LEVELS[] = {
    {"the buy's stop-loss", 0, "sl"},
    {"the buy's take-profit", 0, "tp"},
    {"the sell's stop-loss", 1, "sl"},
    {"the sell's take-profit", 1, "tp"},
};

class LevelDragWindowTest : public PastTheQuoteWindowTest {
protected:
    // Distance of the buy's and the sell's levels from the quote when they open: half way to the
    // quote stays far from what a few replay steps move, and no two lines come near.
    static constexpr double BUY_DISTANCE = 6.0, SELL_DISTANCE = 4.0;

    // The shown window with a buy and a sell of 0.01 lot, each with its stop-loss and take-profit
    // their distance from the quote; the master.
    ChartWidget* two_positions() {
        ChartWidget* master = shown_window();
        // A position closed by a level its line only passed through leaves the other open on an
        // account of no capital: the stop-out's box would hold the test.
        charts_window->set_dialog(&WindowDialogs::exec_stop_out_box, [](QMessageBox& box) {
            ADD_FAILURE() << "stop-out after a close: " << box.text().toStdString();
        });
        const double b = bid(master), a = ask(master);
        for (const auto& [side, sl, tp] : {std::tuple{"buy", b - BUY_DISTANCE, b + BUY_DISTANCE},
                                           std::tuple{"sell", a + SELL_DISTANCE, a - SELL_DISTANCE}}) {
            const ActionResult placed =
                master->place_order(QString::fromLatin1(side), std::nullopt, std::nullopt, {}, QVariant(0.01), sl, tp);
            EXPECT_TRUE(placed.ok) << placed.message.toStdString();
        }
        flush();
        return master;
    }

    // The line of (idx, kind) on `chart`; null when it has none.
    static detail::SlowSLTPLine* line(ChartWidget* chart, int idx, const char* kind) {
        const QPointer<detail::SlowSLTPLine>* found =
            chart->sl_tp_lines().find(SlTpLineKey{idx, QString::fromLatin1(kind)});
        return found ? found->data() : nullptr;
    }

    // The positions table's cell of the level (row 0 is the Total).
    static QString table_level(ChartsWindow& w, const Level& level) {
        QTableWidget* table = w.positions_view()->table();
        const bool sl = QLatin1String(level.kind) == QLatin1String("sl");
        const QStringList headers =
            sl ? QStringList{u("Dừng lỗ"), "Stop Loss"} : QStringList{u("Chốt lời"), "Take Profit"};
        for (int c = 0; c < table->columnCount(); ++c)
            if (table->horizontalHeaderItem(c) && headers.contains(table->horizontalHeaderItem(c)->text()))
                return table->item(level.idx + 1, c) ? table->item(level.idx + 1, c)->text() : QString();
        return QStringLiteral("no column");
    }

    // Presses on the line at `from`, moves through each of `via` in four steps from the last place
    // (its prices read in the view as it is at each move), then to `to`; `held` runs with the button
    // still down after every move; then releases at `to`.
    static void drag(ChartWidget* chart, double from, const std::vector<double>& via, double to,
                     const std::function<void()>& held = {}) {
        QWidget* view = chart->plot_widget()->viewport();
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, point_at(chart, from));
        double last = from;
        for (const double price : via) {
            for (int step = 1; step <= 4; ++step) {
                QTest::mouseMove(view, point_at(chart, last + (price - last) * step / 4));
                if (held) held();
            }
            last = price;
        }
        QTest::mouseMove(view, point_at(chart, to));
        if (held) held();
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, point_at(chart, to));
        flush();
    }

    // The refusal of a release past the quote of each level, then the level kept, in the test's
    // language.
    QString kept_notice(const Level& level, double kept) const {
        const bool sl = QLatin1String(level.kind) == QLatin1String("sl");
        const bool buy = level.idx == 0;
        static const char* const told[2][2][2] = {
            {{"Chốt lời của lệnh SELL phải thấp hơn giá Ask hiện tại.", "A SELL's take-profit must be below the current Ask."},
             {"Dừng lỗ của lệnh SELL phải cao hơn giá Ask hiện tại.", "A SELL's stop-loss must be above the current Ask."}},
            {{"Chốt lời của lệnh BUY phải cao hơn giá Bid hiện tại.", "A BUY's take-profit must be above the current Bid."},
             {"Dừng lỗ của lệnh BUY phải thấp hơn giá Bid hiện tại.", "A BUY's stop-loss must be below the current Bid."}}};
        const QString refusal = u(told[buy][sl][english()]);
        const QString stays = english() ? (sl ? QStringLiteral("The stop-loss stays at %1.") : QStringLiteral("The take-profit stays at %1."))
                                        : (sl ? u("SL giữ ở %1.") : u("TP giữ ở %1."));
        return refusal + QLatin1Char('\n') + stays.arg(price_text(kept));
    }
};

std::optional<double>& level_of(PositionRecord& pos, const Level& level) {
    return QLatin1String(level.kind) == QLatin1String("sl") ? pos.stop_loss : pos.take_profit;
}
std::optional<double> level_of(const TradingSystem& engine, const Level& level) {
    PositionRecord pos = engine.positions()[size_t(level.idx)];
    return level_of(pos, level);
}

// `distance` past the quote the level is tested against (a buy's against the bid, a sell's
// against the ask), on the side where it would close the position at once.
double past_the_quote(ChartWidget* chart, const Level& level, double distance) {
    const bool sl = QLatin1String(level.kind) == QLatin1String("sl");
    if (level.idx == 0) return sl ? chart->last_close_price().value_or(0.0) + distance
                                  : chart->last_close_price().value_or(0.0) - distance;
    return sl ? chart->current_ask_price().value_or(0.0) - distance : chart->current_ask_price().value_or(0.0) + distance;
}

// Each level dragged slowly from where it stands across its quote and released past it, paused
// and then with the replay running, the replay making its steps while the line is held: nothing is
// written while the line is held, nothing closes, the release keeps the level from before the drag
// and the notice names it.
TEST_P(LevelDragWindowTest, ALevelReleasedPastTheQuoteKeepsTheOneFromBeforeTheDragAndNamesIt) {
    ChartWidget* master = two_positions();
    ChartsWindow& w = *charts_window;
    TradingSystem& engine = engine_of(*w.trading_desk());
    ASSERT_EQ(engine.positions().size(), 2u);
    ASSERT_GT(ask(master) - bid(master), 2 * INTO_SPREAD) << "the spread holds the drags' ends";
    take_shown_popups();

    for (const bool running : {false, true}) {
        for (const Level& level : LEVELS) {
            SCOPED_TRACE(std::string(language()) + (running ? ", running: " : ", paused: ") + level.name);
            const std::optional<double> from = level_of(engine, level);
            ASSERT_TRUE(from);
            if (running) {
                w.replay_speed_slider()->setValue(20);
                if (!master->is_backtest_running()) w.run_pause_button()->click();
                ASSERT_TRUE(master->is_backtest_running());
                // The running chart fits its view to the candles at its steps: the view is framed
                // again with no step in between, and the replay's steps while the line is held keep
                // the framed prices (the quote stays far from the view's edges).
                set_view_range(master->candle_plot()->getViewBox(), plot::Range{0, 100},
                               plot::Range{bid(master) - VIEW_HALF_HEIGHT, bid(master) + VIEW_HALF_HEIGHT});
            } else {
                frame_view(master);
            }
            // Running, the release lies past the quote by more than a few steps move it; paused,
            // just past it, still short of the other quote.
            const double beyond = running ? 5.0 : INTO_SPREAD;
            bool stepped_while_held = !running;
            const long long steps_before = master->step_counter();
            drag(master, *from, {past_the_quote(master, level, -INTO_SPREAD)}, past_the_quote(master, level, beyond), [&] {
                if (running && !stepped_while_held)
                    stepped_while_held =
                        run_loop_until([&] { return master->step_counter() > steps_before; }, 10000);
                ASSERT_EQ(engine.positions().size(), 2u) << "a position closed while a line was held";
                EXPECT_EQ(level_of(engine, level), from) << "written while the line was held";
            });
            EXPECT_TRUE(stepped_while_held) << "the replay made no step while the line was held";
            EXPECT_EQ(level_of(engine, level), from) << "the level from before the drag stays";
            ASSERT_TRUE(line(master, level.idx, level.kind));
            EXPECT_NEAR(line(master, level.idx, level.kind)->value(), *from, 1e-4) << "the line went back";
            EXPECT_FALSE(master->dragging());
            EXPECT_EQ(take_shown_popups(), QStringList{kept_notice(level, *from)});
        }
    }
    if (master->is_backtest_running()) w.run_pause_button()->click();
    flush();
    ASSERT_EQ(engine.positions().size(), 2u);
    EXPECT_TRUE(engine.trade_history().empty()) << "a level the line passed through closed a position";

    // The levels kept are those the replay tests: a few steps close nothing.
    ASSERT_TRUE(play_steps(w, master, 3));
    ASSERT_EQ(engine.positions().size(), 2u) << "a level past the quote closed a position";
    EXPECT_TRUE(engine.trade_history().empty());
}

// Each level dragged across its quote and back, released short of it: written at the release, not
// before, and the paused table shows it.
TEST_P(LevelDragWindowTest, ALevelReleasedShortOfTheQuoteIsWrittenAtTheRelease) {
    ChartWidget* master = two_positions();
    ChartsWindow& w = *charts_window;
    TradingSystem& engine = engine_of(*w.trading_desk());
    ASSERT_EQ(engine.positions().size(), 2u);
    take_shown_popups();
    // The account timer of a paused replay is stopped: nothing refreshes the table on its own.
    w.equity_timer()->stop();
    const double short_of[] = {bid(master) - 5, bid(master) + 5, ask(master) + 1, ask(master) - 1};
    for (size_t i = 0; i < std::size(LEVELS); ++i) {
        const Level& level = LEVELS[i];
        SCOPED_TRACE(std::string(language()) + ": " + level.name);
        const std::optional<double> from = level_of(engine, level);
        ASSERT_TRUE(from);
        drag(master, *from, {past_the_quote(master, level, 1.0)}, short_of[i],
             [&] { EXPECT_EQ(level_of(engine, level), from) << "written while the line was held"; });
        const std::optional<double> written = level_of(engine, level);
        ASSERT_TRUE(written);
        EXPECT_NEAR(*written, short_of[i], MOUSE_PRICE);
        EXPECT_NEAR(line(master, level.idx, level.kind)->value(), *written, 1e-4);
        EXPECT_TRUE(take_shown_popups().isEmpty());
        // The paused table shows the level the drag wrote.
        bool read = false;
        const double shown = table_level(w, level).toDouble(&read);
        EXPECT_TRUE(read) << table_level(w, level).toStdString();
        EXPECT_NEAR(shown, *written, 0.01);
    }
    EXPECT_TRUE(engine.trade_history().empty());
}

// A level dragged past the quote is told on top of the window without taking the keyboard from
// it: the order key pressed next opens its order form. Under a window manager the notice took the
// keyboard as it showed, and Shift+B and Shift+S were its own.
TEST_P(LevelDragWindowTest, TheOrderKeyPressedAfterADraggedLevelsRefusalOpensItsForm) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    ChartWidget* master = two_positions();
    ChartsWindow& w = *charts_window;
    TradingSystem& engine = engine_of(*w.trading_desk());
    ASSERT_EQ(engine.positions().size(), 2u);
    take_shown_popups();
    const struct {
        const Level& level;
        double to;
        Qt::Key key;
        const char* side;
    } rows[] = {
        {LEVELS[0], bid(master) + INTO_SPREAD, Qt::Key_B, "BUY"},
        {LEVELS[3], ask(master) + INTO_SPREAD, Qt::Key_S, "SELL"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(language()) + ": " + row.level.name + ", then Shift+" + char(row.key));
        ASSERT_TRUE(keyboard_to_window(&w));
        const std::optional<double> from = level_of(engine, row.level);
        ASSERT_TRUE(from);
        drag(master, *from, {}, row.to);
        QPointer<CustomPopup> notice = shown_popup(&w);
        ASSERT_TRUE(notice) << "the drag past the quote was not told";
        // Whatever the window manager does with the notice, it has done it now.
        ASSERT_TRUE(window_manager_caught_up());
        EXPECT_TRUE(w.isActiveWindow()) << "the refusal took the keyboard: " << keyboard_holder() << " has it";

        window_key(&w, row.key, Qt::ShiftModifier);
        OrderDialog* form = nullptr;
        for (OrderDialog* open : w.findChildren<OrderDialog*>())
            if (open->isVisible()) form = open;
        ASSERT_TRUE(form) << "Shift+" << char(row.key) << " opened no order form";
        EXPECT_TRUE(form->windowTitle().contains(QLatin1String(row.side))) << form->windowTitle().toStdString();
        form->reject();
        ASSERT_TRUE(notice && notice->isVisible()) << "the notice went before its OK";
        notice->close();
        flush();
    }
    EXPECT_EQ(engine.positions().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Languages, LevelDragWindowTest, ::testing::Values("vi", "en"));

// ---- the pending order dialogs ----

class PendingDialogsWindowTest : public PastTheQuoteWindowTest {
protected:
    // Replaces what the field holds with `text`, typed key by key.
    static void type_into(QLineEdit* field, const QString& text) {
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }

    // A leg as a refusal of its fill names it: its field's name in each language, its type, its
    // price as typed and the bid and ask of its fill.
    struct LegAt {
        const char* vi;
        const char* en;
        const char* type;
        QString price, bid, ask;
    };
    // "<field>: <type> tại <price> khớp khi giá Bid là <bid> và Ask là <ask>", in the test's language.
    QString leg_fills_text(const LegAt& leg) const {
        return english() ? QStringLiteral("%1: a %2 at %3 fills when the Bid is %4 and the Ask %5")
                               .arg(QLatin1String(leg.en), QLatin1String(leg.type), leg.price, leg.bid, leg.ask)
                         : u("%1: %2 tại %3 khớp khi giá Bid là %4 và Ask là %5")
                               .arg(u(leg.vi), QLatin1String(leg.type), leg.price, leg.bid, leg.ask);
    }
    // The whole refusal of a buy's (`buy`) or a sell's stop-loss or take-profit at `level` that the
    // leg's fill crosses: the leg, the level, the rule of its side.
    QString crossed_text(const LegAt& leg, bool take_profit, const QString& level, bool buy) const {
        static const char* const VI[] = {"Dừng lỗ của lệnh BUY phải thấp hơn giá Bid lúc khớp lệnh.",
                                         "Chốt lời của lệnh BUY phải cao hơn giá Bid lúc khớp lệnh.",
                                         "Dừng lỗ của lệnh SELL phải cao hơn giá Ask lúc khớp lệnh.",
                                         "Chốt lời của lệnh SELL phải thấp hơn giá Ask lúc khớp lệnh."};
        static const char* const EN[] = {"A BUY's stop-loss must be below the Bid at its fill.",
                                         "A BUY's take-profit must be above the Bid at its fill.",
                                         "A SELL's stop-loss must be above the Ask at its fill.",
                                         "A SELL's take-profit must be below the Ask at its fill."};
        const int i = (buy ? 0 : 2) + (take_profit ? 1 : 0);
        const char* name = take_profit ? "Take Profit" : "Stop Loss";
        const QString crossed = english() ? QStringLiteral(", so the %1 %2 would be crossed at its fill.")
                                                .arg(QLatin1String(name), level)
                                          : u(", nên %1 %2 đã bị vượt ngay khi khớp.").arg(QLatin1String(name), level);
        return leg_fills_text(leg) + crossed + QLatin1Char('\n') + u(english() ? EN[i] : VI[i]);
    }

    // Picks each leg's type of a pair by its place in the leg's list, with the keyboard.
    static void pick_types(PendingOrderDialog& d, int first, int second) {
        d.type1_combo->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < first; ++i) QTest::keyClick(d.type1_combo, Qt::Key_Down);
        d.type2_combo->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < second; ++i) QTest::keyClick(d.type2_combo, Qt::Key_Down);
    }

    // Each pending dialog (a buy stop, a buy stop-limit, a pair of two buy stops) opened from the
    // menu 3 above the ask; `on_dialog` runs on it once it is laid out. Nothing is placed.
    static void in_each_pending_dialog(ChartWidget* master, const std::function<void(PendingOrderDialog&)>& on_dialog) {
        const double a = ask(master);
        for (const char* entry : {"buy_stop", "buy_stop_limit", "oco"}) {
            SCOPED_TRACE(entry);
            EXPECT_TRUE(from_menu(master, a + 3, QString::fromLatin1(entry), [&](PendingOrderDialog& d) {
                if (d.type1_combo) {
                    type_into(d.price2_input, price_text(a + 6));
                    pick_types(d, 1, 1);  // two buy stops
                }
                flush();
                on_dialog(d);
            }));
            EXPECT_TRUE(master->pending_orders().empty());
        }
    }

    // Plays the replay until `done` holds, then pauses; whether it held.
    static bool play_until(ChartsWindow& w, ChartWidget* master, const std::function<bool()>& done) {
        constexpr int SPEED_OF_50_MS = 20;
        w.replay_speed_slider()->setValue(SPEED_OF_50_MS);
        w.run_pause_button()->click();
        const bool held = run_loop_until(done, 20000);
        if (master->is_backtest_running()) w.run_pause_button()->click();
        flush();
        return held;
    }

    static QStringList items(const QComboBox* combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
        return out;
    }

    static std::vector<QString> types_of(const ChartWidget* chart) {
        std::vector<QString> out;
        for (const PendingOrder& order : chart->pending_orders()) out.push_back(order.type.value_or(QString()));
        return out;
    }
};

// A click 5 above, then 5 below the bid: each leg's list and first entry follow its own price
// (the second 10 away, across the market), so that confirming the defaults places a pair that waits.
TEST_P(PendingDialogsWindowTest, TheOcoDialogsDefaultsFormAPairNeitherOfWhoseLegsFillsAtTheNextTick) {
    const QStringList below{"Buy Limit", "Sell Stop"}, above{"Sell Limit", "Buy Stop"};
    const struct {
        const char* name;
        double from_bid;
        QStringList leg1, leg2;
        std::vector<QString> placed;
    } rows[] = {
        {"above the market", 5.0, above, below, {"sell_limit", "buy_limit"}},
        {"below the market", -5.0, below, above, {"buy_limit", "sell_limit"}},
    };
    ChartWidget* master = shown_window();
    ChartsWindow& w = *charts_window;
    std::vector<QString> placed;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(from_menu(master, bid(master) + row.from_bid, QStringLiteral("oco"), [&](PendingOrderDialog& d) {
            EXPECT_EQ(items(d.type1_combo), row.leg1);
            EXPECT_EQ(items(d.type2_combo), row.leg2);
            EXPECT_EQ(d.type1_combo->currentIndex(), 0);
            EXPECT_EQ(d.type2_combo->currentIndex(), 0);
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            EXPECT_FALSE(d.isVisible());
        }));
        placed.insert(placed.end(), row.placed.begin(), row.placed.end());
        EXPECT_EQ(types_of(master), placed);
        take_shown_popups();
        ASSERT_TRUE(play_steps(w, master, 3));
        EXPECT_EQ(types_of(master), placed) << "a leg filled";
        EXPECT_TRUE(engine_of(*w.trading_desk()).positions().empty());
        frame_view(master);
    }
}

// The leg's type as the menu or the list gives it, its price typed where that type's quote has
// reached it already: refused by the leg's name with its type, its price and the quote, the dialog
// open with the trader's texts and nothing placed; a price that waits is then placed.
TEST_P(PendingDialogsWindowTest, ALegItsQuoteHasReachedIsRefusedByNameInEveryPendingDialog) {
    ChartWidget* master = shown_window();
    ChartsWindow& w = *charts_window;
    const double b = bid(master), a = ask(master);
    const struct {
        const char* name;
        double click_from_bid;
        const char* entry;
        std::function<QLineEdit*(PendingOrderDialog&)> field;
        double typed, mended;
        const char* leg_vi;
        const char* leg_en;
        const char* type;
        bool on_bid;
    } rows[] = {
        {"a sell limit below the ask", 3, "sell_limit", [](PendingOrderDialog& d) { return d.price_input; }, a - 2,
         a + 4, "Giá", "Price", "Sell Limit", false},
        {"a buy stop below the ask", 3, "buy_stop", [](PendingOrderDialog& d) { return d.price_input; },
         a - INTO_SPREAD, a + 4, "Giá", "Price", "Buy Stop", false},
        {"a buy limit above the bid", -3, "buy_limit", [](PendingOrderDialog& d) { return d.price_input; },
         b + INTO_SPREAD, b - 4, "Giá", "Price", "Buy Limit", true},
        {"a sell stop above the bid", -3, "sell_stop", [](PendingOrderDialog& d) { return d.price_input; }, b + 2,
         b - 4, "Giá", "Price", "Sell Stop", true},
        {"a buy stop-limit's stop below the ask", 5, "buy_stop_limit",
         [](PendingOrderDialog& d) { return d.stop_price_input; }, a - 2, a + 4, "Stop Price", "Stop Price",
         "Buy Stop-Limit", false},
        {"a sell stop-limit's stop above the bid", -5, "sell_stop_limit",
         [](PendingOrderDialog& d) { return d.stop_price_input; }, b + 2, b - 4, "Stop Price", "Stop Price",
         "Sell Stop-Limit", true},
        // Above the bid the list offers a sell limit first, which the ask reaches inside the spread.
        {"a pair's first leg inside the spread", 3, "oco", [](PendingOrderDialog& d) { return d.price1_input; },
         b + INTO_SPREAD, a + 4, "Lệnh 1 Giá", "Order 1 Price", "Sell Limit", false},
        {"a pair's second leg typed into the spread", 3, "oco",
         [](PendingOrderDialog& d) { return d.price2_input; }, a - INTO_SPREAD, a + 4, "Lệnh 2 Giá",
         "Order 2 Price", "Sell Limit", false},
    };
    take_shown_popups();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = master->pending_orders().size();
        const QString typed = price_text(row.typed);
        ASSERT_TRUE(from_menu(master, b + row.click_from_bid, QString::fromLatin1(row.entry), [&](PendingOrderDialog& d) {
            QLineEdit* field = row.field(d);
            type_into(field, typed);
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
            EXPECT_EQ(master->pending_orders().size(), before) << "nothing placed";
            EXPECT_EQ(field->text(), typed) << "the trader's text stays";
            EXPECT_EQ(field->selectedText(), typed) << "the field is selected";
            const QString quote = price_text(row.on_bid ? b : a);
            const char* quote_name = row.on_bid ? "Bid" : "Ask";
            const QString told =
                english() ? QStringLiteral("%1: a %2 at %3 would trigger at once, as the current %4 is %5.")
                                .arg(QLatin1String(row.leg_en), QLatin1String(row.type), typed,
                                     QLatin1String(quote_name), quote)
                          : u("%1: %2 tại %3 sẽ kích hoạt ngay vì giá %4 hiện tại là %5.")
                                .arg(u(row.leg_vi), QLatin1String(row.type), typed, QLatin1String(quote_name), quote);
            // Told in the dialog, beside the field: a popup of the window would wait behind it.
            EXPECT_EQ(d.refusal_line->text(), told);
            EXPECT_TRUE(is_marked_refused(*field));
            EXPECT_TRUE(take_shown_popups().isEmpty());

            type_into(field, price_text(row.mended));
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            EXPECT_FALSE(d.isVisible()) << d.refusal_line->text().toStdString();
        }));
        EXPECT_GT(master->pending_orders().size(), before) << "the mended order is placed";
    }
    // Everything placed waits.
    const size_t placed = master->pending_orders().size();
    ASSERT_TRUE(play_steps(w, master, 3));
    EXPECT_EQ(master->pending_orders().size(), placed);
    EXPECT_TRUE(engine_of(*w.trading_desk()).positions().empty());
}

// A pending order's stop-loss, take-profit and trailing distance meet the quote its own fill gives
// (the leg's price on its trigger side, the other side the spread away; a stop-limit order as the
// stop it is at its wake, by its Stop Price): a level that quote has crossed, or a distance whose
// trailing stop the fill's largest slippage and the next step would put past it, is refused at
// "Xác nhận" by the leg's name with its type and price, the dialog open with the trader's texts
// and nothing placed (a Buy Limit at 2098.40 with its stop at 2098.60 was accepted, filled and
// stopped two seconds later). The same order with its level on the right side (a buy limit's stop
// a cent under its price) is placed with what the trader typed.
TEST_P(PendingDialogsWindowTest, ALevelTheLegsOwnFillWouldFindCrossedIsRefusedByTheLeg) {
    ChartWidget* master = shown_window();
    const double b = bid(master), a = ask(master), spread = a - b;
    // Prices as typed: two decimals, read back as the dialog reads them.
    const auto typed = [](double price) { return price_text(price); };
    const auto read = [&](double price) { return typed(price).toDouble(); };
    enum Field { Sl, Tp, Trail };
    struct Leg {
        const char* vi;
        const char* en;
        const char* type;
        double price;
        bool on_bid;  // the leg's price is the bid at its fill (else the ask)
    };
    struct Row {
        const char* name;
        const char* entry;
        double click;
        double second;  // a pair's second price, or a stop-limit order's limit price
        int second_type;  // a pair's second leg: index in its list
        int first_type;
        Field field;
        double level;  // the price, or the trailing distance in USD
        Leg leg;       // the leg refused
        bool take_profit, buy;
        double mended;
    };
    const double below = read(b - 4), above = read(a + 4);
    const Row rows[] = {
        {"a buy limit's stop-loss above its price", "buy_limit", below, 0, 0, 0, Sl, read(below + 0.2),
         {"Giá", "Price", "Buy Limit", below, true}, false, true, read(below - 0.01)},
        {"a buy limit's take-profit under its price", "buy_limit", below, 0, 0, 0, Tp, read(below - 0.1),
         {"Giá", "Price", "Buy Limit", below, true}, true, true, read(below + 2)},
        {"a sell limit's stop-loss under its price", "sell_limit", above, 0, 0, 0, Sl, read(above - 0.1),
         {"Giá", "Price", "Sell Limit", above, false}, false, false, read(above + 1)},
        {"a sell limit's take-profit above its price", "sell_limit", above, 0, 0, 0, Tp, read(above + 0.1),
         {"Giá", "Price", "Sell Limit", above, false}, true, false, read(above - 2)},
        {"a buy stop's stop-loss inside the spread under it", "buy_stop", above, 0, 0, 0, Sl, read(above - 0.1),
         {"Giá", "Price", "Buy Stop", above, false}, false, true, read(above - 1)},
        {"a buy stop's take-profit under its bid", "buy_stop", above, 0, 0, 0, Tp, read(above - spread - 0.1),
         {"Giá", "Price", "Buy Stop", above, false}, true, true, read(above + 2)},
        {"a sell stop's stop-loss inside the spread above it", "sell_stop", below, 0, 0, 0, Sl, read(below + 0.1),
         {"Giá", "Price", "Sell Stop", below, true}, false, false, read(below + 1)},
        {"a sell stop's take-profit above its ask", "sell_stop", below, 0, 0, 0, Tp, read(below + spread + 0.1),
         {"Giá", "Price", "Sell Stop", below, true}, true, false, read(below - 2)},
        // A stop-limit order as the stop it is at its wake: a buy's ask at its stop price, its bid
        // the spread under; a sell's bid at its stop, its ask the spread above. A stop-loss between
        // the stop and the limit, taken as long as the bid was thought to stand at the limit, is
        // the one its fill meets crossed.
        {"a buy stop-limit's stop-loss between its stop and its limit", "buy_stop_limit", read(a + 5), read(a + 5.5),
         0, 0, Sl, read(a + 5.3), {"Stop Price", "Stop Price", "Buy Stop-Limit", read(a + 5), false}, false, true,
         read(a + 4)},
        {"a buy stop-limit's take-profit under its bid", "buy_stop_limit", read(a + 5), read(a + 5.5), 0, 0, Tp,
         read(a + 5 - spread - 0.1), {"Stop Price", "Stop Price", "Buy Stop-Limit", read(a + 5), false}, true, true,
         read(a + 5.2)},
        {"a sell stop-limit's stop-loss between its stop and its limit", "sell_stop_limit", read(b - 5), read(b - 5.5),
         0, 0, Sl, read(b - 5.1), {"Stop Price", "Stop Price", "Sell Stop-Limit", read(b - 5), true}, false, false,
         read(b - 4)},
        {"a sell stop-limit's take-profit above its ask", "sell_stop_limit", read(b - 5), read(b - 5.5), 0, 0, Tp,
         read(b - 5 + spread + 0.1), {"Stop Price", "Stop Price", "Sell Stop-Limit", read(b - 5), true}, true, false,
         read(b - 5.2)},
        {"a buy stop-limit's trailing distance under the spread", "buy_stop_limit", read(a + 5), read(a + 5.5), 0, 0,
         Trail, 0.05, {"Stop Price", "Stop Price", "Buy Stop-Limit", read(a + 5), false}, false, true, 2.0},
        // Clicked under the bid: the first leg's list is Buy Limit, Sell Stop; the second's (10
        // above) Sell Limit, Buy Stop.
        {"a pair of buys, the stop-loss above the buy limit", "oco", read(b - 3), read(b + 7), 1, 0, Sl, read(b - 2.5),
         {"Lệnh 1 Giá", "Order 1 Price", "Buy Limit", read(b - 3), true}, false, true, read(b - 4)},
        {"a pair of buys, the take-profit under the buy stop's bid", "oco", read(b - 3), read(b + 7), 1, 0, Tp,
         read(b - 1), {"Lệnh 2 Giá", "Order 2 Price", "Buy Stop", read(b + 7), false}, true, true, read(b + 9)},
        {"a pair of sells, the stop-loss under the sell limit", "oco", read(b - 3), read(b + 7), 0, 1, Sl,
         read(b + 6), {"Lệnh 2 Giá", "Order 2 Price", "Sell Limit", read(b + 7), false}, false, false, read(b + 8)},
        // A trailing distance: in USD at 0.01 lot of 100 ounces, a dollar for each 1.00 of price.
        {"a buy stop's trailing distance under the spread", "buy_stop", above, 0, 0, 0, Trail, 0.05,
         {"Giá", "Price", "Buy Stop", above, false}, false, true, 2.0},
        {"a sell stop's trailing distance under the spread", "sell_stop", below, 0, 0, 0, Trail, 0.05,
         {"Giá", "Price", "Sell Stop", below, true}, false, false, 2.0},
        {"a pair of buys, the buy stop's trailing distance under the spread", "oco", read(b - 3), read(b + 7), 1, 0,
         Trail, 0.2, {"Lệnh 2 Giá", "Order 2 Price", "Buy Stop", read(b + 7), false}, false, true, 2.0},
    };
    const auto fill_quotes = [&](const Leg& leg) {
        const double other = leg.on_bid ? leg.price + spread : leg.price - spread;
        return std::pair{price_text(leg.on_bid ? leg.price : other), price_text(leg.on_bid ? other : leg.price)};
    };
    const auto leg_at = [&](const Leg& leg) {
        const auto [fill_bid, fill_ask] = fill_quotes(leg);
        return LegAt{leg.vi, leg.en, leg.type, typed(leg.price), fill_bid, fill_ask};
    };
    take_shown_popups();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = master->pending_orders().size();
        const QString level = row.field == Trail ? QString::number(row.level) : typed(row.level);
        ASSERT_TRUE(from_menu(master, row.click, QString::fromLatin1(row.entry), [&](PendingOrderDialog& d) {
            type_into(d.lot_input, QStringLiteral("0.01"));
            type_into(d.price_input ? d.price_input : d.stop_price_input ? d.stop_price_input : d.price1_input,
                      typed(row.click));
            if (d.limit_price_input) type_into(d.limit_price_input, typed(row.second));
            if (d.price2_input) {
                type_into(d.price2_input, typed(row.second));
                pick_types(d, row.first_type, row.second_type);
            }
            QLineEdit* field = row.field == Sl ? d.sl_input : row.field == Tp ? d.tp_input : d.trailing_distance_input;
            if (row.field == Trail)
                QTest::mouseClick(d.trailing_enabled_cb, Qt::LeftButton, {}, QPoint(6, d.trailing_enabled_cb->height() / 2));
            type_into(field, level);
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
            EXPECT_EQ(master->pending_orders().size(), before) << "nothing placed";
            EXPECT_EQ(field->text(), level) << "the trader's text stays";
            EXPECT_EQ(field->selectedText(), level) << "the field is selected";
            EXPECT_TRUE(is_marked_refused(*field));
            const QString told = d.refusal_line->text();
            if (row.field == Trail) {
                // The stop after the fill at its largest slippage and the distance it needs.
                EXPECT_TRUE(told.startsWith(leg_fills_text(leg_at(row.leg)) + QLatin1Char('.'))) << told.toStdString();
                EXPECT_TRUE(told.contains(english() ? u("At this lot the trailing distance must be more than ")
                                                    : u("Ở lot này, khoảng cách Trailing cần lớn hơn ")))
                    << told.toStdString();
            } else {
                EXPECT_EQ(told, crossed_text(leg_at(row.leg), row.take_profit, level, row.buy));
            }
            EXPECT_TRUE(take_shown_popups().isEmpty());

            type_into(field, row.field == Trail ? QString::number(row.mended) : typed(row.mended));
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            EXPECT_FALSE(d.isVisible()) << d.refusal_line->text().toStdString();
        }));
        ASSERT_GT(master->pending_orders().size(), before) << "the mended order is placed";
        // Placed with what the trader typed.
        const PendingOrder& placed = master->pending_orders().back();
        const double booked = row.field == Sl   ? placed.stop_loss.value().value_or(0.0)
                              : row.field == Tp ? placed.take_profit.value().value_or(0.0)
                                                : placed.trailing_distance.value_or(0.0);
        EXPECT_DOUBLE_EQ(booked, row.mended);
    }

    // Everything placed waits, and nothing it holds stands past its quote.
    const size_t placed = master->pending_orders().size();
    ASSERT_TRUE(play_steps(*charts_window, master, 3));
    EXPECT_EQ(master->pending_orders().size(), placed);
}

// One stop-loss and take-profit serve both legs of a pair, each leg judging them at its own fill: a
// stop-loss between a buy stop above and a sell stop below (the breakout pair), or a take-profit
// between a buy limit below and a sell limit above, stands for both, and the pair is placed; the
// leg that fills books it on its own right side and keeps it. A level one leg's fill crosses is
// refused by that leg, the dialog open and nothing placed.
TEST_P(PendingDialogsWindowTest, EachLegOfAPairJudgesTheSharedLevelsAtItsOwnFill) {
    ChartWidget* master = shown_window();
    ChartsWindow& w = *charts_window;
    const double b = bid(master), a = ask(master), spread = a - b;
    const auto typed = [](double price) { return price_text(price); };
    const auto read = [&](double price) { return typed(price).toDouble(); };
    // Above the bid a leg's list is Sell Limit, Buy Stop; below it Buy Limit, Sell Stop.
    const double above = read(a + 1.5), below = read(b - 1.5);
    enum Pair { Breakout, Range };
    const struct Row {
        const char* name;
        Pair pair;
        bool take_profit;
        double level;
        std::optional<LegAt> refused_by;
        bool buy;  // the refusing leg's side
    } rows[] = {
        {"a breakout pair's stop-loss between its legs", Breakout, false, read(b), {}, false},
        {"a range pair's take-profit between its legs", Range, true, read(b), {}, false},
        {"a breakout pair's take-profit between its legs", Breakout, true, read(b),
         LegAt{"Lệnh 1 Giá", "Order 1 Price", "Buy Stop", typed(above), typed(above - spread), typed(above)}, true},
        {"a breakout pair's take-profit above both", Breakout, true, read(a + 5),
         LegAt{"Lệnh 2 Giá", "Order 2 Price", "Sell Stop", typed(below), typed(below), typed(below + spread)}, false},
    };
    take_shown_popups();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = master->pending_orders().size();
        const QString level = typed(row.level);
        ASSERT_TRUE(from_menu(master, above, QStringLiteral("oco"), [&](PendingOrderDialog& d) {
            type_into(d.lot_input, QStringLiteral("0.01"));
            type_into(d.price1_input, typed(above));
            type_into(d.price2_input, typed(below));
            const int type = row.pair == Breakout ? 1 : 0;
            pick_types(d, type, type);
            ASSERT_EQ(d.type1_combo->currentText(), row.pair == Breakout ? u("Buy Stop") : u("Sell Limit"));
            ASSERT_EQ(d.type2_combo->currentText(), row.pair == Breakout ? u("Sell Stop") : u("Buy Limit"));
            QLineEdit* field = row.take_profit ? d.tp_input : d.sl_input;
            type_into(field, level);
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            if (!row.refused_by) {
                EXPECT_FALSE(d.isVisible()) << d.refusal_line->text().toStdString();
                return;
            }
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(field->text(), level);
            EXPECT_TRUE(is_marked_refused(*field));
            EXPECT_EQ(d.refusal_line->text(), crossed_text(*row.refused_by, row.take_profit, level, row.buy));
        }));
        EXPECT_EQ(master->pending_orders().size(), before + (row.refused_by ? 0 : 2));
    }
    EXPECT_TRUE(take_shown_popups().isEmpty());
    ASSERT_EQ(master->pending_orders().size(), 4u);

    // One leg of each pair fills where the market goes, the other leg is cancelled; each position
    // holds its pair's level, which its side's quote has not crossed.
    TradingSystem& engine = engine_of(*w.trading_desk());
    ASSERT_TRUE(play_until(w, master, [&] { return master->pending_orders().empty(); }));
    ASSERT_TRUE(play_steps(w, master, 2));
    EXPECT_TRUE(engine.trade_history().empty()) << engine.trade_history().front().close_note.value_or("").toStdString();
    ASSERT_EQ(engine.positions().size(), 2u);
    for (const PositionRecord& pos : engine.positions()) {
        SCOPED_TRACE(pos.note.value_or(QString()).toStdString());
        const bool buy = pos.type == QStringLiteral("buy");
        const bool stop_kind = pos.note.value_or(QString()).contains(QLatin1String("_stop "));
        const std::optional<double> level = stop_kind ? pos.stop_loss : pos.take_profit;
        EXPECT_EQ(level, read(b));
        const double open = pos.open_price.value_or(0.0);
        // A buy's bid at its fill is the spread under its open price; a sell's ask the spread over.
        if (stop_kind)
            EXPECT_TRUE(buy ? *level < open - spread : *level > open + spread) << open;
        else
            EXPECT_TRUE(buy ? *level > open - spread : *level < open + spread) << open;
    }
}

// A level on the very quote a leg's fill meets is refused, naming that quote; a tick outside it,
// the order is placed with that level. The quote worked out from the leg's price and the spread is
// held at the price decimals, as the booked level is. Here the spread worked out from the quote
// falls a hair short of 0.30: a sell's ask, its price plus the spread, may fall a hair short of its
// cent, where a stop-loss on it was taken, and each sell's price is one whose ask does; a buy's bid
// lands a hair over its cent, and its take-profit on it is tried at the first price.
TEST_P(PendingDialogsWindowTest, ALevelOnTheQuoteALegsFillMeetsIsRefusedATickOutsideItIsPlaced) {
    ChartWidget* master = shown_window();
    const double b = bid(master), a = ask(master), spread = a - b;
    const auto read = [](double price) { return price_text(price).toDouble(); };
    const struct Row {
        const char* entry;
        const char* type;
        const char* vi;
        const char* en;
        bool buy;
        double from;  // where the leg's price is looked for, away from the market
    } rows[] = {
        {"sell_stop", "Sell Stop", "Giá", "Price", false, read(b - 3)},
        {"sell_stop_limit", "Sell Stop-Limit", "Stop Price", "Stop Price", false, read(b - 3)},
        {"buy_stop", "Buy Stop", "Giá", "Price", true, read(a + 3)},
        {"buy_stop_limit", "Buy Stop-Limit", "Stop Price", "Stop Price", true, read(a + 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        // A buy's take-profit on its bid, the spread under its price; a sell's stop-loss on its ask.
        const auto quote_of = [&](double price) { return row.buy ? price - spread : price + spread; };
        double price = row.from;
        if (!row.buy) {
            for (int cent = 0; cent < 200 && !(quote_of(price) < read(quote_of(price))); ++cent) price = read(price - 0.01);
            ASSERT_LT(quote_of(price), read(quote_of(price))) << "no price whose ask falls short of its cent";
        }
        const QString on_quote = price_text(quote_of(price));
        const double outside = read(quote_of(price) + 0.01);
        const size_t before = master->pending_orders().size();
        ASSERT_TRUE(from_menu(master, price, QString::fromLatin1(row.entry), [&](PendingOrderDialog& d) {
            type_into(d.lot_input, QStringLiteral("0.01"));
            type_into(d.price_input ? d.price_input : d.stop_price_input, price_text(price));
            QLineEdit* field = row.buy ? d.tp_input : d.sl_input;
            type_into(field, on_quote);
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            EXPECT_TRUE(d.isVisible()) << "the level on the quote is refused";
            EXPECT_TRUE(is_marked_refused(*field));
            const QString bid_text = row.buy ? on_quote : price_text(price);
            const QString ask_text = row.buy ? price_text(price) : on_quote;
            EXPECT_EQ(d.refusal_line->text(),
                      crossed_text({row.vi, row.en, row.type, price_text(price), bid_text, ask_text}, row.buy, on_quote,
                                   row.buy));
            type_into(field, price_text(outside));
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            EXPECT_FALSE(d.isVisible()) << d.refusal_line->text().toStdString();
        }));
        ASSERT_EQ(master->pending_orders().size(), before + 1);
        const PendingOrder& placed = master->pending_orders().back();
        EXPECT_EQ(row.buy ? placed.take_profit.value() : placed.stop_loss.value(), outside);
    }
}

// A stop-limit order's levels are judged at the quote its stop wakes it on and booked so. Its
// dialog's own proposal (the limit half a point past the stop) with a stop-loss between the bid
// (a buy) or the ask (a sell) at its stop and its limit is refused by the Stop Price: its fill at
// the stop would cross it at once. A stop-loss clear of that quote is placed; the market reaches
// the stop, the order fills no worse than its limit and the position keeps its stop-loss.
TEST_P(PendingDialogsWindowTest, AStopLimitOrderIsJudgedAndBookedAtTheQuoteOfItsStop) {
    ChartWidget* master = shown_window();
    ChartsWindow& w = *charts_window;
    // Funded as a trader funds it (the cycle's largest deposit): a close books onto what was
    // deposited.
    const ActionResult funded = engine_of(*w.trading_desk()).add_funds(800.0, at(2024, 3, 4));
    ASSERT_TRUE(funded.ok) << funded.message.toStdString();
    w.set_dialog(&WindowDialogs::exec_stop_out_box, [](QMessageBox& box) {
        ADD_FAILURE() << "stop-out: " << box.text().toStdString();
    });
    TradingSystem& engine = engine_of(*w.trading_desk());
    const auto read = [](double price) { return price_text(price).toDouble(); };
    // The replay here climbs 3.6 in 37 ticks (0.05 a tick, a jump of 0.6 every 11) and falls 3.65:
    // a buy stop-limit is placed once the bid has fallen 2.5 from its top, a sell stop-limit once it
    // has climbed 2.5 from its low, each stop a point from the market, which the next climb or fall
    // then reaches; a stop-loss five points clear of the stop stands over the steps after the fill.
    constexpr double SWING = 2.5;
    const struct Row {
        const char* entry;
        const char* type;
        bool buy;
    } rows[] = {{"buy_stop_limit", "Buy Stop-Limit", true}, {"sell_stop_limit", "Sell Stop-Limit", false}};
    take_shown_popups();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        double extreme = bid(master);
        ASSERT_TRUE(play_until(w, master, [&] {
            const double now = bid(master);
            extreme = row.buy ? std::max(extreme, now) : std::min(extreme, now);
            return row.buy ? now <= extreme - SWING : now >= extreme + SWING;
        }));
        frame_view(master);
        const double b = bid(master), a = ask(master), spread = a - b;
        const double side = row.buy ? 1.0 : -1.0;
        const double stop = read(row.buy ? a + 1 : b - 1), limit = read(stop + side * 0.5);
        // Past the bid (a buy) or the ask (a sell) its fill at the stop meets, short of the limit.
        const double crossed = read(stop + side * 0.1), clear = read(stop - side * 5);
        ASSERT_TRUE(from_menu(master, stop, QString::fromLatin1(row.entry), [&](PendingOrderDialog& d) {
            type_into(d.lot_input, QStringLiteral("0.01"));
            type_into(d.stop_price_input, price_text(stop));
            type_into(d.limit_price_input, price_text(limit));
            type_into(d.sl_input, price_text(crossed));
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(is_marked_refused(*d.sl_input));
            const QString at_stop = price_text(stop);
            const QString other = price_text(stop - side * spread);
            EXPECT_EQ(d.refusal_line->text(),
                      crossed_text({"Stop Price", "Stop Price", row.type, at_stop, row.buy ? other : at_stop,
                                    row.buy ? at_stop : other},
                                   false, price_text(crossed), row.buy));
            type_into(d.sl_input, price_text(clear));
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            EXPECT_FALSE(d.isVisible()) << d.refusal_line->text().toStdString();
        }));
        ASSERT_EQ(master->pending_orders().size(), 1u);
        EXPECT_EQ(master->pending_orders()[0].stop_loss.value(), clear);

        const size_t closed_before = engine.trade_history().size();
        ASSERT_TRUE(play_until(w, master, [&] { return !engine.positions().empty(); }));
        ASSERT_TRUE(play_steps(w, master, 2));
        EXPECT_EQ(engine.trade_history().size(), closed_before) << engine.trade_history().back().close_note.value_or("").toStdString();
        ASSERT_EQ(engine.positions().size(), 1u);
        const PositionRecord& pos = engine.positions()[0];
        EXPECT_EQ(pos.type, row.buy ? QStringLiteral("buy") : QStringLiteral("sell"));
        EXPECT_EQ(pos.stop_loss, clear);
        EXPECT_TRUE(row.buy ? pos.open_price <= limit : pos.open_price >= limit) << pos.open_price.value_or(0.0);
        // Closed at the quote, for the next row's account.
        const ActionResult closed = engine.close_all_positions(bid(master), ask(master), master->current_time().value());
        ASSERT_TRUE(closed.ok) << closed.message.toStdString();
        flush();
        take_shown_popups();
        frame_view(master);
    }
}

// Each pending dialog has the room of its longest refusal from its opening, as the other forms
// have: telling one (a price that does not read, a lot with a thousands mark, a level its leg's
// fill crosses, a trailing distance whose stop that fill leaves past its quote) neither grows the
// dialog nor moves Confirm.
TEST_P(PendingDialogsWindowTest, EachPendingDialogKeepsTheRoomOfItsLongestRefusalFromItsOpening) {
    ChartWidget* master = shown_window();
    const double a = ask(master);
    const auto first_price = [](PendingOrderDialog& d) {
        return d.price_input ? d.price_input : d.stop_price_input ? d.stop_price_input : d.price1_input;
    };
    const struct Step {
        const char* name;
        std::function<void(PendingOrderDialog&)> provoke, undo;
    } steps[] = {
        {"a price that does not read", [&](PendingOrderDialog& d) { type_into(first_price(d), u("2.100,50")); },
         [&](PendingOrderDialog& d) { type_into(first_price(d), price_text(a + 3)); }},
        {"a lot with a thousands mark", [](PendingOrderDialog& d) { type_into(d.lot_input, u("1.000")); },
         [](PendingOrderDialog& d) { type_into(d.lot_input, u("0.01")); }},
        {"a stop-loss its leg's fill crosses", [&](PendingOrderDialog& d) { type_into(d.sl_input, price_text(a + 3.1)); },
         [](PendingOrderDialog& d) { type_into(d.sl_input, QString()); }},
        {"a trailing distance its leg's fill crosses",
         [](PendingOrderDialog& d) {
             QTest::mouseClick(d.trailing_enabled_cb, Qt::LeftButton, {}, QPoint(6, d.trailing_enabled_cb->height() / 2));
             type_into(d.trailing_distance_input, u("0.05"));
         },
         [](PendingOrderDialog&) {}},
    };
    in_each_pending_dialog(master, [&](PendingOrderDialog& d) {
        const QSize room = d.size();
        const QRect confirm = d.confirm_btn->geometry();
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.provoke(d);
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            flush();
            ASSERT_TRUE(d.isVisible());
            EXPECT_TRUE(d.refusal_line->told());
            EXPECT_EQ(d.size(), room) << d.refusal_line->text().toStdString();
            EXPECT_EQ(d.confirm_btn->geometry(), confirm);
            step.undo(d);
        }
    });
}

// While another running copy has taken the data file, the desk refuses every placing with the
// words of that notice, told in the dialog's line: each pending dialog opened then keeps their
// room from its opening, so Confirm, clicked, stays where it was. The dialog grew about 55 px.
TEST_P(PendingDialogsWindowTest, APendingDialogKeepsTheRoomOfTheTakenFileRefusalFromItsOpening) {
    ChartWidget* master = shown_window();
    ChartsWindow& w = *charts_window;
    SavedStateHolder holder;
    holder.pid = 48213;
    holder.working_folder = QStringLiteral("/home/trader/Documents/Tessaro working folder");
    const QString taken = saved_state_taken_text(QStringLiteral("/home/trader/Documents/Tessaro/data/XAUUSD_2024.parquet"),
                                                 holder);
    w.trading_desk()->refuse_bookings(taken);
    in_each_pending_dialog(master, [&](PendingOrderDialog& d) {
        const QSize room = d.size();
        const QRect confirm = d.confirm_btn->geometry();
        QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
        flush();
        ASSERT_TRUE(d.isVisible());
        EXPECT_EQ(d.refusal_line->text(), taken);
        EXPECT_EQ(d.size(), room);
        EXPECT_EQ(d.confirm_btn->geometry(), confirm);
    });
    w.trading_desk()->accept_bookings();
}

// While paused nothing refreshes the table on its own: the pair's OCO ID shows once it is placed.
TEST_P(PendingDialogsWindowTest, TheOcoIdOfAPairPlacedWhilePausedShowsAtOnce) {
    ChartWidget* master = shown_window();
    ChartsWindow& w = *charts_window;
    // The account timer of a paused replay is stopped.
    w.equity_timer()->stop();
    ASSERT_FALSE(master->is_backtest_running());
    ASSERT_TRUE(from_menu(master, bid(master) + 3, QStringLiteral("oco"),
                          [&](PendingOrderDialog& d) { QTest::mouseClick(d.confirm_btn, Qt::LeftButton); }));
    ASSERT_EQ(master->pending_orders().size(), 2u);
    const QString id = master->pending_orders()[0].oco_id.value_or(QString());
    ASSERT_FALSE(id.isEmpty());
    QTableWidget* table = w.positions_view()->table();
    int column = -1;
    for (int c = 0; c < table->columnCount(); ++c)
        if (table->horizontalHeaderItem(c) && table->horizontalHeaderItem(c)->text() == QLatin1String("OCO ID")) column = c;
    ASSERT_GE(column, 0);
    QStringList shown;
    for (int r = 0; r < table->rowCount(); ++r)
        if (const QTableWidgetItem* item = table->item(r, column); item && !item->text().isEmpty()) shown << item->text();
    EXPECT_EQ(shown, QStringList({id, id}));
}

INSTANTIATE_TEST_SUITE_P(Languages, PendingDialogsWindowTest, ::testing::Values("vi", "en"));

// ---- the level's rules ----

// A pending order meets the trader's level as BUY and SELL do. Level training on the FOUNDATION
// path in the shown window, its start point confirmed on the symbol.
class LevelPendingWindowTest : public PendingDialogsWindowTest {
protected:
    ChartWidget* at_level(long long level, double practice_seconds) {
        ChartWidget* master = shown_window();
        on_level(*charts_window, level, practice_seconds);
        return master;
    }
    static void on_level(ChartsWindow& w, long long level, double practice_seconds) {
        w.level_progress().restore_training_on(true);
        w.level_progress().set_profile("FOUNDATION");
        put_level(w, level, practice_seconds);
        w.level_progress().restore_replay_lock({true, "XAUUSD", {}});
        w.apply_user_restrictions();
        take_shown_popups();
    }
    // The popups shown now, in the order they came; closes them.
    std::vector<QString> take_told() {
        std::vector<QString> told = popup_texts(*charts_window);
        take_shown_popups();
        return told;
    }
};

// At the observation stage the menu's entries of a pending order open no dialog: the window says
// what BUY says, the level's rule with the watching time left, and nothing is placed.
TEST_P(LevelPendingWindowTest, AtTheObservationStageAPendingOrderIsRefusedWithTheLevelsWords) {
    ChartWidget* master = at_level(1, 18 * 60 + 5);
    ChartsWindow& w = *charts_window;
    ASSERT_EQ(w.engine()->max_positions, 0);
    const std::vector<QString> words{english() ? u("Level 1 is the observation stage: Buy/Sell opens after 30 minutes of "
                                                   "watching the chart.\n\nAbout 12 minutes of watching left.")
                                               : u("Level 1 là giai đoạn quan sát: Mua/Bán mở sau 30 phút quan sát biểu "
                                                   "đồ.\n\nCòn khoảng 12 phút quan sát.")};
    const double above = ask(master) + 3, below = bid(master) - 3;
    const struct {
        const char* entry;
        double price;
    } rows[] = {{"sell_limit", above}, {"buy_stop", above}, {"sell_stop", below}, {"buy_stop_limit", above}, {"oco", above}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        const int asked = master->order_menu_requests();
        bool opened = false;
        from_menu(master, row.price, QString::fromLatin1(row.entry), [&](PendingOrderDialog& d) {
            opened = true;
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
        });
        ASSERT_GT(master->order_menu_requests(), asked) << "the right-click opened no menu";
        EXPECT_FALSE(opened) << "the dialog opened";
        EXPECT_EQ(take_told(), words);
        EXPECT_TRUE(master->pending_orders().empty());
    }
    // BUY says the same.
    w.handle_buy_click();
    EXPECT_EQ(take_told(), words);
}

// At level 2 (least R:R 1, a risk cap of 4 % of the 10 000 $ account, one position at a time) the
// dialog refuses an order without a stop-loss, a take-profit on its losing side, an R:R under 1
// worked out at the order's own price (a stop-limit order's limit price, each leg of a pair its
// own; a trailing stop without a stop-loss risks its distance) and a risk above the cap, each
// naming the rule, its figure and the prices; a demotion while the dialog is open refuses at
// Confirm; the order with them is placed and fills with its stop-loss and take-profit.
TEST_P(LevelPendingWindowTest, AtLevelTwoAnOrderWithoutItsStopOrRRIsRefusedAndOneWithThemFills) {
    ChartWidget* master = at_level(2, 0);
    ChartsWindow& w = *charts_window;
    const double b = bid(master), a = ask(master);
    const auto typed = [](double price) { return price_text(price); };
    const CurrencyConverter& money = *w.chart_host().converter();
    const double limit = b - 1.5, stop = a + 3;
    const struct Row {
        const char* name;
        const char* entry;
        double click, second;  // a stop-limit order's limit price, a pair's second leg
        const char* lot;
        double sl, tp, trailing;  // 0: none
        const char* vi;
        const char* en;
        double ruled;  // the price the rules were worked out at
    } rows[] = {
        {"no stop-loss", "buy_limit", limit, 0, "0.01", 0, limit + 4, 0,
         "Level 2 yêu cầu Stop Loss (hoặc Trailing SL) cho mỗi lệnh.\nGiá: Buy Limit tại {price} chưa có Stop Loss.",
         "Level 2 requires a Stop Loss (or a Trailing SL) on every order.\nPrice: a Buy Limit at {price} has no Stop "
         "Loss.",
         limit},
        {"no take-profit", "buy_limit", limit, 0, "0.01", limit - 2, 0, 0,
         "Level 2 yêu cầu Take Profit ở phía có lời của giá lệnh.\nGiá: Buy Limit tại {price} chưa có Take Profit.",
         "Level 2 requires a Take Profit on the profit side of the order's price.\nPrice: a Buy Limit at {price} has "
         "no Take Profit.",
         limit},
        {"an R:R of 0.50", "buy_limit", limit, 0, "0.01", limit - 2, limit + 1, 0,
         "Level 2 yêu cầu RR tối thiểu 1.0.\nGiá: Buy Limit tại {price} với Stop Loss {sl} và Take Profit {tp} có RR "
         "0.50.",
         "Level 2 requires an R:R of at least 1.0.\nPrice: a Buy Limit at {price} with Stop Loss {sl} and Take Profit "
         "{tp} has an R:R of 0.50.",
         limit},
        {"a trailing stop's R:R at its distance", "buy_limit", limit, 0, "0.01", 0, limit + 1, 2.0,
         "Level 2 yêu cầu RR tối thiểu 1.0.\nGiá: Buy Limit tại {price} với Trailing SL {trail} và Take Profit {tp} có "
         "RR 0.50.",
         "Level 2 requires an R:R of at least 1.0.\nPrice: a Buy Limit at {price} with Trailing SL {trail} and Take "
         "Profit {tp} has an R:R of 0.50.",
         limit},
        // 1.00 from the stop price, 0.50 from the limit price it fills at.
        {"a stop-limit order's R:R at its limit", "buy_stop_limit", stop, stop + 0.5, "0.01", stop - 1.5, stop + 1.5, 0,
         "Level 2 yêu cầu RR tối thiểu 1.0.\nLimit Price: Buy Stop-Limit tại {price} với Stop Loss {sl} và Take Profit "
         "{tp} có RR 0.50.",
         "Level 2 requires an R:R of at least 1.0.\nLimit Price: a Buy Stop-Limit at {price} with Stop Loss {sl} and "
         "Take Profit {tp} has an R:R of 0.50.",
         stop + 0.5},
        // The buy limit's R:R is 5, the buy stop's (4 above its stop-loss, 2 under its take-profit) 0.50.
        {"a pair's second leg at its own price", "oco", limit, limit + 3, "0.01", limit - 1, limit + 5, 0,
         "Level 2 yêu cầu RR tối thiểu 1.0.\nLệnh 2 Giá: Buy Stop tại {price} với Stop Loss {sl} và Take Profit {tp} "
         "có RR 0.50.",
         "Level 2 requires an R:R of at least 1.0.\nOrder 2 Price: a Buy Stop at {price} with Stop Loss {sl} and Take "
         "Profit {tp} has an R:R of 0.50.",
         limit + 3},
        {"a risk of 500 $ over the cap of 400 $", "buy_limit", limit, 0, "1.00", limit - 5, limit + 10, 0,
         "Level 2 giới hạn rủi ro mỗi lệnh ở {cap}.\nGiá: Buy Limit tại {price} với Stop Loss {sl} rủi ro {risk}.",
         "Level 2 caps the risk of an order at {cap}.\nPrice: a Buy Limit at {price} with Stop Loss {sl} risks {risk}.",
         limit},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString sl = row.sl ? typed(row.sl) : QString(), tp = row.tp ? typed(row.tp) : QString();
        ASSERT_TRUE(from_menu(master, row.click, QString::fromLatin1(row.entry), [&](PendingOrderDialog& d) {
            type_into(d.lot_input, QString::fromLatin1(row.lot));
            type_into(d.price_input ? d.price_input : d.stop_price_input ? d.stop_price_input : d.price1_input,
                      typed(row.click));
            if (d.limit_price_input) type_into(d.limit_price_input, typed(row.second));
            if (d.price2_input) {
                type_into(d.price2_input, typed(row.second));
                pick_types(d, 0, 1);
                ASSERT_EQ(d.type2_combo->currentText(), u("Buy Stop"));
            }
            type_into(d.sl_input, sl);
            type_into(d.tp_input, tp);
            if (row.trailing) {
                QTest::mouseClick(d.trailing_enabled_cb, Qt::LeftButton, {}, QPoint(6, d.trailing_enabled_cb->height() / 2));
                type_into(d.trailing_distance_input, QString::number(row.trailing));
            }
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
            const QString expected = u(english() ? row.en : row.vi)
                                         .replace(QLatin1String("{price}"), typed(row.ruled))
                                         .replace(QLatin1String("{sl}"), sl)
                                         .replace(QLatin1String("{tp}"), tp)
                                         .replace(QLatin1String("{trail}"), money.format(row.trailing))
                                         .replace(QLatin1String("{risk}"), money.format(500.0))
                                         .replace(QLatin1String("{cap}"), money.format(400.0));
            EXPECT_EQ(d.refusal_line->text(), expected);
        }));
        EXPECT_TRUE(master->pending_orders().empty());
        EXPECT_TRUE(take_told().empty()) << "told outside the dialog";
    }

    // A level that stops opening orders while the dialog is open (a demotion to the observation
    // stage) refuses at Confirm, in the dialog, with the level's words.
    ASSERT_TRUE(from_menu(master, limit, QStringLiteral("buy_limit"), [&](PendingOrderDialog& d) {
        put_level(w, 1, 60);
        w.apply_user_restrictions();
        QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.refusal_line->text(),
                  english() ? u("Level 1 is the observation stage: Buy/Sell opens after 30 minutes of watching the "
                                "chart.\n\nAbout 29 minutes of watching left.")
                            : u("Level 1 là giai đoạn quan sát: Mua/Bán mở sau 30 phút quan sát biểu đồ.\n\nCòn khoảng "
                                "29 phút quan sát."));
        put_level(w, 2, 0);
        w.apply_user_restrictions();
    }));
    EXPECT_TRUE(master->pending_orders().empty());
    take_told();

    // With an R:R of 2 the order is placed, and fills with its levels.
    const QString sl = typed(limit - 2), tp = typed(limit + 4);
    ASSERT_TRUE(from_menu(master, limit, QStringLiteral("buy_limit"), [&](PendingOrderDialog& d) {
        type_into(d.lot_input, QStringLiteral("0.01"));
        type_into(d.price_input, typed(limit));
        type_into(d.sl_input, sl);
        type_into(d.tp_input, tp);
        QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible()) << d.refusal_line->text().toStdString();
    }));
    ASSERT_EQ(master->pending_orders().size(), 1u);
    const TradingSystem& engine = *w.engine();
    ASSERT_TRUE(play_until(w, master, [&] { return !engine.positions().empty(); }));
    const PositionRecord pos = engine.positions().front();
    EXPECT_EQ(pos.note.value_or(QString()), u("Pending buy_limit activated"));
    EXPECT_EQ(pos.stop_loss, sl.toDouble());
    EXPECT_EQ(pos.take_profit, tp.toDouble());
    EXPECT_TRUE(take_told().empty());
}

// An order listed before level training was switched on still waits and fills as before; while the
// level's position limit keeps it from filling, the first step that reaches it says so once, with
// the level's rule, and the steps after say nothing more.
TEST_P(LevelPendingWindowTest, APendingFillThePositionLimitRefusesIsToldOnce) {
    ChartWidget* master = shown_window();
    ChartsWindow& w = *charts_window;
    const double limit = bid(master) - 1.5;
    ASSERT_TRUE(from_menu(master, limit, QStringLiteral("buy_limit"), [&](PendingOrderDialog& d) {
        type_into(d.lot_input, QStringLiteral("0.01"));
        type_into(d.price_input, price_text(limit));
        QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
    }));
    ASSERT_EQ(master->pending_orders().size(), 1u);
    on_level(w, 1, 60);
    ASSERT_EQ(w.engine()->max_positions, 0);
    // The replay pauses at the refusal, as at a lock's or the margin's.
    ASSERT_TRUE(play_until(w, master, [&] { return !popup_texts(w).empty(); }));
    const std::vector<QString> told = take_told();
    ASSERT_EQ(told.size(), 1u);
    const QString rule = english() ? u("Level 1 is the observation stage: Buy/Sell opens after 30 minutes of watching "
                                       "the chart.\n\nAbout 29 minutes of watching left.")
                                   : u("Level 1 là giai đoạn quan sát: Mua/Bán mở sau 30 phút quan sát biểu đồ.\n\n"
                                       "Còn khoảng 29 phút quan sát.");
    EXPECT_EQ(told[0], (english() ? u("A pending order reached its price but was not filled: the open-position limit "
                                      "is reached (at most 0). It keeps waiting and fills once the limit allows.")
                                  : u("Lệnh chờ đã chạm giá nhưng chưa khớp: quá giới hạn vị thế mở (tối đa 0). Lệnh "
                                      "vẫn chờ và khớp khi giới hạn cho phép.")) +
                           u("\n\n") + rule);
    EXPECT_FALSE(master->is_backtest_running());
    ASSERT_EQ(master->pending_orders().size(), 1u) << "the order waits on";
    ASSERT_TRUE(play_steps(w, master, 40));
    EXPECT_TRUE(take_told().empty()) << "told again";
    EXPECT_TRUE(w.engine()->positions().empty());
    ASSERT_EQ(master->pending_orders().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Languages, LevelPendingWindowTest, ::testing::Values("vi", "en"));

}  // namespace
}  // namespace tessaro::test
