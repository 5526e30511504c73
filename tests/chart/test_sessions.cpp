// The trading-session boxes: the hours tables, assignment, incremental updates, slides,
// rebuilds and the vertical refit.

#include "chart/chart_counters.h"
#include "chart/session_hours.h"
#include "crosshair_fixture.h"
#include "platform/plot/types.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using sessions::SessionHours;

constexpr long long HOUR_MICROS = 3'600'000'000LL;
const DateTime JAN15 = DateTime::from_fields(2024, 1, 15);

TEST(SessionHours, TablesDaylightSavingAndTimeframes) {
    struct In {
        double hour, open, close;
        bool inside;
    };
    const In ins[] = {{16.483, 16.5, 0.0, false}, {16.5, 16.5, 0.0, true}, {23.99, 16.5, 0.0, true},
                      {0.0, 15.0, 0.0, false},     {0.0, 21.5, 5.0, true},  {4.99, 21.5, 5.0, true},
                      {5.0, 21.5, 5.0, false},     {2.0, 2.0, 11.0, true},  {11.0, 2.0, 11.0, false}};
    for (const In& r : ins) EXPECT_EQ(sessions::is_in_session(r.hour, r.open, r.close), r.inside) << r.hour;

    const std::tuple<int, int, bool> dst[] = {{3, 9, false},  {3, 10, true},  {4, 1, true},  {10, 31, true},
                                              {11, 6, true},  {11, 7, false}, {12, 1, false}, {1, 20, false},
                                              {2, 29, false}};
    for (const auto& [m, d, yes] : dst) EXPECT_EQ(sessions::is_daylight_saving(m, d), yes) << m << "/" << d;

    const auto hours = [](int m, int d, bool vn) {
        return sessions::get_session_hours(DateTime::from_fields(2024, m, d), vn);
    };
    const auto eq = [](std::array<SessionHours, 3> h, std::array<double, 6> want) {
        return h[0].open == want[0] && h[0].close == want[1] && h[1].open == want[2] && h[1].close == want[3] &&
               h[2].open == want[4] && h[2].close == want[5];
    };
    EXPECT_TRUE(eq(hours(3, 9, false), {2, 11, 10, 19, 16.5, 0}));
    EXPECT_TRUE(eq(hours(3, 10, false), {3, 12, 10, 19, 16.5, 0}));
    EXPECT_TRUE(eq(hours(11, 6, false), {3, 12, 10, 19, 16.5, 0}));
    EXPECT_TRUE(eq(hours(11, 7, false), {2, 11, 10, 19, 16.5, 0}));
    EXPECT_TRUE(eq(hours(7, 1, true), {7, 16, 15, 0, 21.5, 5}));
    EXPECT_TRUE(eq(hours(1, 1, true), {7, 16, 15, 0, 21.5, 5}));
    EXPECT_DOUBLE_EQ(sessions::bar_hour(DateTime::from_fields(2024, 1, 1, 16, 29, 59)), 16 + 29 / 60.0);

    for (const char* tf : {"H4", "MN1", "1W", "1D", "D1", "W1", "1M"})
        EXPECT_FALSE(sessions::has_session_boxes(tf)) << tf;
    for (const char* tf : {"M1", "M2", "M5", "M15", "M30", "H1", "H7", "W"})
        EXPECT_TRUE(sessions::has_session_boxes(tf)) << tf;

    EXPECT_EQ(sessions::session_y_bounds(100, 110), std::pair(99.0, 111.0));
    EXPECT_EQ(sessions::session_y_bounds(5, 5), std::pair(5 - 1e-06, 5 + 1e-06));  // flat: span and margin 1e-06
    EXPECT_FALSE(sessions::session_y_bounds(0, INFINITY));
    EXPECT_FALSE(sessions::session_y_bounds(NAN, 1));
}

// A chart with sessions on, the view at y 90..110 (boxes 88..112); bars are set by the test.
struct SessionChart {
    test::CrossHost host;
    std::unique_ptr<ChartWidget> chart;
    explicit SessionChart(const char* vn_time = nullptr, QString timeframe = "H1") {
        host.set("show_sessions", "True");
        if (vn_time) host.set("display_vietnam_time", vn_time);
        chart = std::make_unique<ChartWidget>(nullptr, JAN15, timeframe, nullptr, &host);
        chart->resize(900, 600);
        chart->show();
        QApplication::processEvents();
        chart->candle_plot()->getViewBox()->setRange(plot::Range{0, 40}, plot::Range{90, 110}, 0.0);
    }
    long update(frame::FramePtr bars, bool force = false) {
        chart->set_plot_data(std::move(bars));
        const long before = detail::chart_counters().session_rows_assigned;
        chart->update_session_lines(force);
        return detail::chart_counters().session_rows_assigned - before;
    }
    // (x, width) of every box, in creation order.
    std::vector<std::pair<double, double>> spans() const {
        std::vector<std::pair<double, double>> out;
        for (QGraphicsRectItem* b : chart->session_lines()) out.emplace_back(b->rect().x(), b->rect().width());
        return out;
    }
};

using Spans = std::vector<std::pair<double, double>>;

TEST(SessionBoxes, DataBaseInJanuary) {
    SessionChart s;
    EXPECT_EQ(s.update(test::make_bars(24, 60, JAN15)), 24);
    // Asian 2..11, London 10..19, New York from 17:00 (16:00 is before 16:30) open at the end.
    EXPECT_EQ(s.spans(), (Spans{{2, 9}, {10, 9}, {17, 7}}));
    const QColor fills[] = {QColor(0, 191, 255, 40), QColor(0, 255, 0, 40), QColor(255, 105, 180, 40)};
    for (size_t i = 0; i < 3; ++i) {
        QGraphicsRectItem* box = s.chart->session_lines()[i];
        EXPECT_EQ(box->brush().color(), fills[i]);
        EXPECT_EQ(box->pen().style(), Qt::NoPen);
        EXPECT_DOUBLE_EQ(box->zValue(), -30);
        EXPECT_TRUE(box->data(plot::detail::IGNORE_BOUNDS_KEY).toBool());
        EXPECT_DOUBLE_EQ(box->rect().y(), 88);
        EXPECT_DOUBLE_EQ(box->rect().height(), 24);
    }
    EXPECT_EQ(s.chart->session_box_y_bounds(), std::pair(88.0, 112.0));

    // New York opens at 16:30, not at 16:29; a session only on the last row is 1 wide.
    SessionChart m(nullptr, "M1");
    m.update(test::make_bars(3, 1, JAN15.add_micros(16 * HOUR_MICROS + 28 * 60'000'000LL)));
    EXPECT_EQ(m.spans(), (Spans{{0, 3}, {2, 1}}));
    // Asian left one row after it opened keeps width 1.
    SessionChart a(nullptr, "M1");
    a.update(test::make_bars(2, 1, JAN15.add_micros(10 * HOUR_MICROS + 59 * 60'000'000LL)));
    EXPECT_EQ(a.spans(), (Spans{{0, 1}, {0, 2}}));
}

TEST(SessionBoxes, VietnamBaseOnlyWhenTheSettingSaysSo) {
    SessionChart vn("True");
    vn.update(test::make_bars(24, 60, JAN15));
    // New York 0..5, Asian 7..16, London 15..24 (open), New York again from 22:00 (21:00 < 21.5).
    EXPECT_EQ(vn.spans(), (Spans{{0, 5}, {7, 9}, {15, 9}, {22, 2}}));

    // One fallback everywhere, as the loader reads the key: the data's own base.
    const Spans own{{2, 9}, {10, 9}, {17, 7}};
    for (const char* value : {static_cast<const char*>(nullptr), "maybe", "False"}) {
        SessionChart s(value);
        s.update(test::make_bars(24, 60, JAN15));
        EXPECT_EQ(s.spans(), own) << (value ? value : "absent");
    }
    SessionChart no_config("True");
    no_config.host.has_config = false;
    no_config.update(test::make_bars(24, 60, JAN15));
    EXPECT_EQ(no_config.spans(), own);
}

TEST(SessionBoxes, TimeframesWithoutBoxesAndTheSwitch) {
    for (const char* tf : {"H7", "W"}) {
        SessionChart s(nullptr, tf);
        s.update(test::make_bars(24, 60, JAN15));
        EXPECT_EQ(s.chart->session_lines().size(), 3u) << tf;
    }
    for (const char* tf : {"H4", "D1"}) {
        SessionChart s;
        s.update(test::make_bars(24, 60, JAN15));
        s.chart->set_timeframe(tf);
        EXPECT_EQ(s.update(test::make_bars(24, 60, JAN15)), 0);
        EXPECT_TRUE(s.chart->session_lines().empty()) << tf;
    }
    SessionChart off;
    off.update(test::make_bars(24, 60, JAN15));
    QGraphicsScene* scene = off.chart->plot_widget()->plotScene();
    const int items = scene->items().size();
    off.chart->set_show_sessions(false);
    off.update(test::make_bars(24, 60, JAN15));
    EXPECT_TRUE(off.chart->session_lines().empty());
    EXPECT_EQ(scene->items().size(), items - 3);  // removed from the scene
    off.chart->set_show_sessions(true);
    EXPECT_EQ(off.update(test::make_bars(24, 60, JAN15)), 24);  // from row 0 again
}

TEST(SessionBoxes, AppendedRowsAreTheOnlyOnesAssigned) {
    SessionChart s;
    s.update(test::make_bars(24, 60, JAN15));
    const std::vector<QGraphicsRectItem*> kept = s.chart->session_lines();
    EXPECT_EQ(s.update(test::make_bars(30, 60, JAN15)), 6);
    // 00:00 closes New York at row 24; 02:00 (row 26) opens Asian, open to the new right edge.
    EXPECT_EQ(s.spans(), (Spans{{2, 9}, {10, 9}, {17, 7}, {26, 4}}));
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), s.chart->session_lines().begin()));
    EXPECT_EQ(s.update(test::make_bars(30, 60, JAN15)), 0);  // nothing new
    EXPECT_EQ(s.update(test::make_bars(31, 60, JAN15)), 1);
    EXPECT_EQ(s.spans().back(), std::pair(26.0, 5.0));
    // No bars: nothing changes.
    EXPECT_EQ(s.update(frame::Frame::make({})), 0);
    EXPECT_EQ(s.update(nullptr), 0);
    EXPECT_EQ(s.chart->session_lines().size(), 4u);
}

TEST(SessionBoxes, ALeftSlideMovesBoxesAndDropsThoseThatLeft) {
    SessionChart s;
    s.update(test::make_bars(27, 60, JAN15));
    EXPECT_EQ(s.spans(), (Spans{{2, 9}, {10, 9}, {17, 7}, {26, 1}}));
    // The window slides by 12 bars: Asian of day 1 ends at x = -1 and goes; the open Asian of
    // day 2 keeps its box, closes at 11:00 (row 23) and London of day 2 opens at row 22.
    EXPECT_EQ(s.update(test::make_bars(27, 60, JAN15.add_micros(12 * HOUR_MICROS))), 12);
    EXPECT_EQ(s.spans(), (Spans{{-2, 9}, {5, 7}, {14, 9}, {22, 5}}));
    EXPECT_EQ(s.chart->session_lines().size(), 4u);

    // An earlier period cannot be matched: a full rebuild.
    EXPECT_EQ(s.update(test::make_bars(27, 60, JAN15.add_micros(-2 * HOUR_MICROS))), 27);
}

TEST(SessionBoxes, RebuildsOnContextChangeForceAndAMissingBox) {
    SessionChart s;
    const auto bars = test::make_bars(24, 60, JAN15);
    s.update(bars);
    s.chart->set_timeframe("M15");
    EXPECT_EQ(s.update(bars), 24);
    s.host.set("display_vietnam_time", "True");
    EXPECT_EQ(s.update(bars), 24);
    EXPECT_EQ(s.update(bars), 0);
    EXPECT_EQ(s.update(bars, true), 24);
    s.chart->candle_plot()->removeItem(s.chart->session_lines()[1]);
    EXPECT_EQ(s.update(bars), 24);
    EXPECT_EQ(s.chart->session_lines().size(), 4u);
    for (QGraphicsRectItem* b : s.chart->session_lines()) EXPECT_EQ(b->scene(), s.chart->plot_widget()->plotScene());

    // Times that cannot be read (a column of plain numbers) match nothing: the boxes go and the
    // next readable frame is assigned from row 0.
    std::vector<int64_t> counts(24, 5);
    s.update(frame::Frame::make({frame::Column::from_int64("datetime", counts)}));
    EXPECT_TRUE(s.chart->session_lines().empty());
    EXPECT_EQ(s.update(bars), 24);
}

TEST(SessionBoxes, RefitFollowsTheVerticalRangeAndNeverWidensIt) {
    SessionChart s;
    plot::ViewBox* box = s.chart->candle_plot()->getViewBox();
    s.update(test::make_bars(24, 60, JAN15));
    box->setYRange(100, 120, 0.0);  // through sigYRangeChanged
    for (QGraphicsRectItem* b : s.chart->session_lines()) {
        EXPECT_DOUBLE_EQ(b->rect().y(), 98);
        EXPECT_DOUBLE_EQ(b->rect().height(), 24);
    }
    EXPECT_EQ(s.spans(), (Spans{{2, 9}, {10, 9}, {17, 7}}));
    // The same bounds again: no work.
    QGraphicsRectItem* first = s.chart->session_lines()[0];
    first->setRect(2, 0, 9, 1);
    s.chart->_sync_session_rect_vertical_range();
    EXPECT_EQ(first->rect(), QRectF(2, 0, 9, 1));

    // With a curve taking part in the automatic range, the boxes leave it as it is.
    s.chart->candle_plot()->plot({0, 10, 20}, {100, 104, 102});
    box->enableAutoRange(true, true);
    const plot::ViewRange fitted = box->viewRange();
    s.update(test::make_bars(30, 60, JAN15), true);
    box->enableAutoRange(true, true);
    EXPECT_EQ(box->viewRange(), fitted);
}

TEST(SessionBoxes, ADeletedPlotStopsSilently) {
    SessionChart s;
    s.update(test::make_bars(24, 60, JAN15));
    delete s.chart->candle_plot();
    s.chart->_sync_session_rect_vertical_range();
    s.update(test::make_bars(30, 60, JAN15));
    EXPECT_TRUE(s.chart->session_lines().empty());
    s.chart->clear_session_lines();
}

}  // namespace
}  // namespace tessaro
