#pragma once
// A shown chart of a few bars for the crosshair, follower, measuring and session tests, with a
// main window whose fund-challenge flag and settings the test sets.

#include "chart_fixtures.h"
#include "platform/plot/view_box.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace tessaro::test {

class CrossHost : public ChartTestHost {
public:
    bool fund = false;
    bool fund_challenge_enabled() override { return fund; }
};

// `n` bars (make_bars: row i falls for i % 3 == 0, is flat for 1, rises for 2) shown at
// 900 x 600 with the view at x 0..25, y 90..110.
struct ShownCrosshairChart {
    CrossHost host;
    std::unique_ptr<ChartWidget> chart;

    explicit ShownCrosshairChart(int n = 20, long long minutes = 1, bool master = true, DateTime start = bar_start()) {
        auto bars = make_bars(n, minutes, start);
        chart = std::make_unique<ChartWidget>(bars, start, QStringLiteral("M1"), nullptr, &host);
        chart->set_plot_data(bars);
        chart->set_master(master);
        chart->resize(900, 600);
        chart->show();
        QApplication::processEvents();
        set_view_range(box(), plot::Range{0, 25}, plot::Range{90, 110});
        QApplication::processEvents();
    }
    plot::ViewBox* box() const { return chart->candle_plot()->getViewBox(); }
    QPointF scene_at(double x, double y) const { return box()->mapViewToScene(QPointF(x, y)); }
    QPoint viewport_at(double x, double y) const { return chart->plot_widget()->mapFromScene(scene_at(x, y)); }
    QWidget* viewport() const { return chart->plot_widget()->viewport(); }
};

}  // namespace tessaro::test
