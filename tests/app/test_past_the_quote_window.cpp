// What the trader sets with the mouse on the window's chart never stands past the quote it is
// tested against, where the next tick would act on it at once. A position's stop-loss or
// take-profit line dragged past the quote (a buy's against the bid, a sell's against the ask)
// goes back to the level that stood and the trader is told with the SL/TP editor's words; short of
// it the level is taken.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"

#include "chart/chart_fixtures.h"
#include "chart/sl_tp_lines.h"
#include "chart/slow_sl_tp_line.h"

#include <QSlider>
#include <QTableWidget>
#include <QTest>

namespace tessaro::test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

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

    // The point of the plot view at the middle of the candles and `price`.
    static QPoint point_at(ChartWidget* chart, double price) {
        plot::ViewBox* box = chart->candle_plot()->getViewBox();
        const double middle = (box->viewRange().x.min + box->viewRange().x.max) / 2;
        return chart->plot_widget()->mapFromScene(box->mapViewToScene(QPointF(middle, price)));
    }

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

    // Presses on the line at `from`, moves in four steps half way to `to`, then to `to`, and
    // releases there.
    static void drag(ChartWidget* chart, double from, double to) {
        QWidget* view = chart->plot_widget()->viewport();
        const QPoint start = point_at(chart, from), end = point_at(chart, to);
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 4; ++step) QTest::mouseMove(view, start + (end - start) * step / 8);
        QTest::mouseMove(view, end);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, end);
        flush();
    }
};

std::optional<double>& level_of(PositionRecord& pos, const Level& level) {
    return QLatin1String(level.kind) == QLatin1String("sl") ? pos.stop_loss : pos.take_profit;
}
std::optional<double> level_of(const TradingSystem& engine, const Level& level) {
    PositionRecord pos = engine.positions()[size_t(level.idx)];
    return level_of(pos, level);
}

TEST_P(LevelDragWindowTest, ALevelDraggedPastTheQuoteStaysWhereItStoodAndIsTold) {
    ChartWidget* master = two_positions();
    ChartsWindow& w = *charts_window;
    TradingSystem& engine = engine_of(*w.trading_desk());
    ASSERT_EQ(engine.positions().size(), 2u);
    const double b = bid(master), a = ask(master);
    ASSERT_GT(a - b, 2 * INTO_SPREAD) << "the spread holds the drags' ends";
    take_shown_popups();

    // Past the quote each is tested against, though still short of the other quote.
    const struct {
        double to;
        const char* told_vi;
        const char* told_en;
    } past[] = {
        {b + INTO_SPREAD, "Dừng lỗ của lệnh BUY phải thấp hơn giá Bid hiện tại.",
         "A BUY's stop-loss must be below the current Bid."},
        {b - INTO_SPREAD, "Chốt lời của lệnh BUY phải cao hơn giá Bid hiện tại.",
         "A BUY's take-profit must be above the current Bid."},
        {a - INTO_SPREAD, "Dừng lỗ của lệnh SELL phải cao hơn giá Ask hiện tại.",
         "A SELL's stop-loss must be above the current Ask."},
        {a + INTO_SPREAD, "Chốt lời của lệnh SELL phải thấp hơn giá Ask hiện tại.",
         "A SELL's take-profit must be below the current Ask."},
    };
    for (size_t i = 0; i < std::size(LEVELS); ++i) {
        const Level& level = LEVELS[i];
        SCOPED_TRACE(std::string(language()) + ": " + level.name);
        const std::optional<double> from = level_of(engine, level);
        ASSERT_TRUE(from);
        drag(master, *from, past[i].to);
        // The last step short of the quote, half way, wrote the level that stood.
        const std::optional<double> stood = level_of(engine, level);
        ASSERT_TRUE(stood);
        EXPECT_NEAR(*stood, (*from + past[i].to) / 2, MOUSE_PRICE) << "the level that stood stays";
        ASSERT_TRUE(line(master, level.idx, level.kind));
        EXPECT_NEAR(line(master, level.idx, level.kind)->value(), *stood, 1e-4) << "the line went back";
        EXPECT_FALSE(master->dragging());
        EXPECT_EQ(take_shown_popups(), QStringList{u(english() ? past[i].told_en : past[i].told_vi)});
    }

    // The levels that stood are those the replay tests: a few steps close nothing.
    ASSERT_TRUE(play_steps(w, master, 3));
    ASSERT_EQ(engine.positions().size(), 2u) << "a level past the quote closed a position";
    EXPECT_TRUE(engine.trade_history().empty());
    take_shown_popups();

    // Short of the quote, each drag is written as the mouse left it. (The account timer of a
    // paused replay is stopped: nothing refreshes the table on its own.)
    w.equity_timer()->stop();
    frame_view(master);
    const double short_of[] = {bid(master) - 5, bid(master) + 5, ask(master) + 1, ask(master) - 1};
    for (size_t i = 0; i < std::size(LEVELS); ++i) {
        const Level& level = LEVELS[i];
        SCOPED_TRACE(std::string(language()) + ", short of the quote: " + level.name);
        drag(master, *level_of(engine, level), short_of[i]);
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
}

INSTANTIATE_TEST_SUITE_P(Languages, LevelDragWindowTest, ::testing::Values("vi", "en"));

}  // namespace
}  // namespace tessaro::test
