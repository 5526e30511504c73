#pragma once
// A chart's drawing manager on a fake chart: three hourly candles (10:00, 11:00 and 12:00 on a
// Friday) on a real plot item, a main window that counts its workspace marks, and a settings
// store of the test's own.

#include "drawing/chart_drawing_manager.h"
#include "drawing_fixtures.h"
#include "platform/frame/column.h"
#include "platform/frame/frame.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"

#include <QGraphicsItem>
#include <QGraphicsView>

namespace tessaro::test {

inline DateTime at(int hour, int minute = 0, int day = 5) { return DateTime::from_fields(2024, 1, day, hour, minute); }

inline frame::FramePtr bars_at(const std::vector<DateTime>& times) {
    std::vector<int64_t> micros;
    for (const DateTime& t : times) micros.push_back(t.micros());
    return frame::Frame::make({frame::Column::from_datetime("datetime", micros, frame::TimeUnit::Microseconds)});
}

class FakeDrawingChart : public drawing::DrawingChart {
public:
    bool chart = true;
    bool main_window = true;
    frame::FramePtr bars;
    plot::PlotItem* plot = nullptr;
    int workspace_marks = 0;

    bool has_chart() const override { return chart; }
    frame::FramePtr plot_data() const override { return bars; }
    plot::PlotItem* plot_item() const override { return plot; }
    bool has_main_window() const override { return main_window; }
    void mark_workspace_dirty() override { ++workspace_marks; }
    // ---- replay clock and the main window's mode ----
    std::optional<DateTime> clock;
    bool active = true;
    int mode_requests = 0;
    std::optional<DateTime> replay_time() const override { return clock; }
    bool is_active_chart() const override { return active; }
    void end_main_window_mode() override { ++mode_requests; }
    bool picking = false;
    bool replay_point_picking_here() const override { return picking; }
    QGraphicsView* view = nullptr;
    QGraphicsView* graphics_view() const override { return view; }
    // ---- end of replay clock and the main window's mode ----
    QColor ground{Qt::white};
    QColor chart_ground() const override { return ground; }
};

class DrawingManagerTest : public DefaultsStoreTest {
protected:
    void SetUp() override {
        DefaultsStoreTest::SetUp();
        auto fake = std::make_unique<FakeDrawingChart>();
        chart = fake.get();
        chart->plot = &plot;
        chart->bars = bars_at({at(10), at(11), at(12)});
        manager = std::make_unique<drawing::ChartDrawingManager>(&plot, nullptr, std::move(fake));
    }

    // ---- a manager of the test's own class on a fresh fake chart ----
    template <typename Manager>
    Manager* use_manager() {
        auto fake = std::make_unique<FakeDrawingChart>();
        chart = fake.get();
        chart->plot = &plot;
        chart->bars = bars_at({at(10), at(11), at(12)});
        auto* own = new Manager(&plot, nullptr, std::move(fake));
        manager.reset(own);
        return own;
    }
    // ---- end of a manager of the test's own class ----

    // The items on the plot, in the order they were added.
    QList<QGraphicsItem*> plot_items() const { return plot.getViewBox()->childGroup()->childItems(); }

    // The time at a bar position of the three-candle window.
    static DateTime t(double x) { return at(10).add_micros(static_cast<int64_t>(x * 3600.0 * 1e6)); }

    static std::vector<drawing::DrawingInputPoint> pts(std::initializer_list<QPointF> points) {
        std::vector<drawing::DrawingInputPoint> out;
        for (const QPointF& p : points) out.emplace_back(p);
        return out;
    }

    plot::PlotItem plot;
    FakeDrawingChart* chart = nullptr;
    std::unique_ptr<drawing::ChartDrawingManager> manager;
};

}  // namespace tessaro::test
