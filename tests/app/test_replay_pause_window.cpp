// What the window shows once the replay pauses at x30: one bid and one ask line across the plot at
// the quote the replay reached, and each chart's legend at its last bar, read from what the window
// last painted (the offscreen screen hands back the window's backing store).

#include "chart_window_fixtures.h"

#include "chart/rounded_price_label.h"
#include "platform/base/number_format.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/text_item.h"
#include "platform/plot/view_box.h"

#include <QElapsedTimer>
#include <QGraphicsTextItem>
#include <QImage>
#include <QScreen>
#include <QSlider>

#include <cmath>

namespace tessaro::test {
namespace {

// Bound of every wait on the running replay: a wait ends as soon as what it waits for holds.
constexpr int WAIT_BOUND_MS = 20000;

// Ticks every 2 s from 2024-03-04 00:00 whose bid swings a few dollars from one tick to the next
// within a steady band, so that every replay step moves the lines many pixels while the price
// range of the view stays put; the ask is 0.6 above the bid.
frame::FramePtr swinging_ticks() {
    std::vector<Tick> ticks;
    const DateTime first = at(2024, 3, 4);
    for (int i = 0; i < 6 * 1800; ++i) {
        const double bid = 2000.0 + 5.0 * std::sin(i * 0.9);
        ticks.push_back({first.add_seconds(2.0 * i), bid, bid + 0.6, 1.0});
    }
    return make_ticks(ticks);
}

// Runs the event loop one turn at a time until `done` holds; whether it did within the bound.
template <class Pred>
bool turn_until(Pred done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > WAIT_BOUND_MS) return false;
        QCoreApplication::processEvents();
    }
    return true;
}

// The plot of `chart` as the window last painted it, without the price axis.
QImage shown_plot(ChartWidget& chart) {
    QWidget* view = chart.plot_widget()->viewport();
    const QPoint origin = view->mapTo(view->window(), QPoint(0, 0));
    const QImage window = view->window()->screen()->grabWindow(view->window()->winId()).toImage();
    const int plot_width = int(chart.candle_plot()->getViewBox()->sceneBoundingRect().width());
    return window.copy(origin.x(), origin.y(), plot_width, view->height());
}

// The rows of `image` drawn in `colour` across at least half its width.
std::vector<int> rows_in(const QImage& image, const QColor& colour) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        int hits = 0;
        for (int x = 0; x < image.width(); ++x) hits += QColor(image.pixel(x, y)).rgb() == colour.rgb();
        if (hits * 2 >= image.width()) rows.push_back(y);
    }
    return rows;
}

// The price's row in the chart's plot (viewport pixels).
double row_of(ChartWidget& chart, double price) {
    plot::ViewBox* box = chart.candle_plot()->getViewBox();
    return chart.plot_widget()->mapFromScene(box->mapViewToScene(QPointF(0, price))).y();
}

QString legend_of(ChartWidget& chart) { return chart.last_candle_label()->textItem()->toPlainText(); }

QString last_close_text(const ChartWidget& chart) {
    const frame::FramePtr& bars = chart.bars();
    return fixed_point_text(bars->column("close").as_double(bars->height() - 1), 2);
}

class ReplayPauseWindowTest : public ChartWindowTest {
protected:
    // The window at 1366 x 768 replaying the swinging ticks at x30 from 01:00 on a master chart and
    // a follower of each of `follower_timeframes`; the master.
    ChartWidget* play_at_x30(ChartsWindow& w, const std::vector<QString>& follower_timeframes) {
        ChartWidget* master = replay_charts(w, swinging_ticks(), at(2024, 3, 4, 1), follower_timeframes,
                                            REPLAY_BATCH_BUDGET_MS);
        w.showNormal();
        w.resize(1366, 768);
        run_events_for(100);
        w.replay_speed_slider()->setValue(30);
        w.toggle_backtest();
        EXPECT_TRUE(master->is_backtest_running());
        return master;
    }
};

// At x30 the forming candle is drawn once a frame, so the last steps before a pause are drawn
// after it, and the window's next frame may paint some other part of the plot (the play button
// over it, a chart window over it) before the scene has taken that draw's move of the lines. The
// pause ends with one line and one tag per side all the same, at the quote the replay reached.
TEST_F(ReplayPauseWindowTest, APauseLeavesOneBidAndOneAskLineAtTheQuoteReached) {
    ChartsWindow& w = make_charts_window();
    ChartWidget* master = play_at_x30(w, {});
    // The pause comes while the frame's draw is still due and the lines stand well away from the
    // quote the steps reached.
    ASSERT_TRUE(turn_until([&] {
        return master->step_counter() > 200 && master->live_candle_draw_pending() && master->last_close_price() &&
               std::abs(row_of(*master, master->bid_line()->value()) - row_of(*master, *master->last_close_price())) >= 6;
    }));
    w.toggle_backtest();
    ASSERT_FALSE(master->is_backtest_running());
    QWidget* view = master->plot_widget()->viewport();
    // The first move of the lines from here on meets a paint of a corner of the plot before the
    // scene has taken it.
    QMetaObject::Connection meet;
    meet = QObject::connect(master->bid_line(), &plot::InfiniteLine::sigPositionChanged, view, [&] {
        QObject::disconnect(meet);
        view->repaint(QRect(0, 0, 4, 4));
    });
    ASSERT_TRUE(turn_until([&] { return !master->live_candle_draw_pending(); }));
    run_events_for(100);
    QObject::disconnect(meet);

    const QImage shown = shown_plot(*master);
    // Each line in its colour on this theme's chart.
    const std::vector<int> bid_rows = rows_in(shown, master->bid_line()->pen().color());
    const std::vector<int> ask_rows = rows_in(shown, master->ask_line()->pen().color());
    EXPECT_EQ(bid_rows.size(), 1u) << testing::PrintToString(bid_rows);
    EXPECT_EQ(ask_rows.size(), 1u) << testing::PrintToString(ask_rows);
    ASSERT_FALSE(bid_rows.empty());
    ASSERT_FALSE(ask_rows.empty());
    // Each at the quote reached (the pen's pixel row holds the price's row).
    EXPECT_LE(std::abs(bid_rows.front() - row_of(*master, *master->last_close_price())), 1.0);
    EXPECT_LE(std::abs(ask_rows.front() - row_of(*master, *master->current_ask_price())), 1.0);
    EXPECT_EQ(master->bid_line()->value(), *master->last_close_price());
    EXPECT_EQ(master->bid_label()->toPlainText(), fixed_point_text(*master->last_close_price(), 5));
}

// Between two of its throttled redraws the running replay moves only the forming candle and the
// lines; once paused, every chart's legend reads its last bar, whose close is the chart's bid.
TEST_F(ReplayPauseWindowTest, APauseBringsEveryLegendToItsLastBar) {
    ChartsWindow& w = make_charts_window();
    ChartWidget* master = play_at_x30(w, {QStringLiteral("H1")});
    ChartWidget* follower = w.chart_list().back();
    const auto legend_close = [](ChartWidget& chart) {
        const QString legend = legend_of(chart);
        return legend.mid(legend.lastIndexOf(QStringLiteral("C: ")) + 3);
    };
    // The pause comes while the master's legend is behind its bid.
    ASSERT_TRUE(turn_until([&] {
        return master->step_counter() > 200 && master->last_close_price() &&
               legend_close(*master) != fixed_point_text(*master->last_close_price(), 2);
    }));
    w.toggle_backtest();
    run_events_for(100);
    for (ChartWidget* chart : {master, follower}) {
        SCOPED_TRACE(chart->timeframe().toStdString());
        ASSERT_TRUE(chart->last_close_price());
        EXPECT_EQ(last_close_text(*chart), fixed_point_text(*chart->last_close_price(), 2));
        EXPECT_EQ(legend_close(*chart), last_close_text(*chart)) << legend_of(*chart).toStdString();
        EXPECT_EQ(chart->bid_line()->value(), *chart->last_close_price());
    }
}

}  // namespace
}  // namespace tessaro::test
