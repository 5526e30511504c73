// The hand on the charts of the window: each tool of the drawing palette drawn with its own mouse
// input on the active chart, and the wheel zooming a follower chart as it does the master.

#include "chart_window_fixtures.h"

#include "drawing/chart_drawing_manager.h"
#include "drawing/drawing_object.h"

#include <QTest>
#include <QWheelEvent>

namespace tessaro::test {
namespace {

class ChartMouseWindowTest : public ChartWindowTest {
protected:
    // The window at 1366 x 768 with `follower_timeframes` following a master over `ticks` from
    // `start`, the replay paused; the master.
    ChartWidget* shown_charts(ChartsWindow& w, const frame::FramePtr& ticks, DateTime start,
                              const std::vector<QString>& follower_timeframes = {}) {
        ChartWidget* master = replay_charts(w, ticks, start, follower_timeframes, 0.0);
        w.showNormal();
        w.resize(1366, 768);
        run_events_for(100);
        return master;
    }

    static QAbstractButton* palette_button(ChartsWindow& w, const QString& mode) {
        for (const auto& [name, button] : *w.drawing_palette_buttons())
            if (name == mode) return button;
        return nullptr;
    }
};

// The mouse input each tool is drawn with, at points of the plot given as shares of its size.
enum class Hand { Drag, Click, TwoClicks, ThreeClicks, ClicksThenDoubleClick };

struct ToolCase {
    const char* mode;  // the palette's mode name
    Hand hand;
    const char* drawn;  // the drawing's type
};

TEST_F(ChartMouseWindowTest, EachPaletteToolDrawsWithItsOwnMouseInputOnTheActiveChart) {
    ChartsWindow& w = make_charts_window();
    ChartWidget* chart = shown_charts(w, two_days(), at(2024, 3, 5));
    ASSERT_EQ(w.chart_area()->activeSubWindow(), window_of(chart));
    auto* manager = dynamic_cast<drawing::ChartDrawingManager*>(chart->drawing_manager());
    ASSERT_NE(manager, nullptr);
    QWidget* view = chart->plot_widget()->viewport();
    const QRectF plot = chart->candle_plot()->getViewBox()->sceneBoundingRect();
    const auto at_share = [&](double x, double y) {
        return QPoint(int(plot.left() + x * plot.width()), int(plot.top() + y * plot.height()));
    };
    const QPoint a = at_share(0.3, 0.35), b = at_share(0.6, 0.6), c = at_share(0.45, 0.2);

    const ToolCase cases[] = {
        {"Line", Hand::Drag, "line"},
        {"Rectangle", Hand::Drag, "rectangle"},
        {"Fibonacci", Hand::Drag, "fibonacci"},
        {"Long Position", Hand::Drag, "long_position"},
        {"Short Position", Hand::Drag, "short_position"},
        {"Hray", Hand::Click, "hray"},
        {"VLine", Hand::Click, "vline"},
        {"circle_marker", Hand::Click, "circle_marker"},
        {"Note", Hand::Click, "note"},
        {"arrow_up", Hand::TwoClicks, "arrow_up"},
        {"arrow_down", Hand::TwoClicks, "arrow_down"},
        {"triangle", Hand::ThreeClicks, "triangle"},
        {"ZigZag", Hand::ClicksThenDoubleClick, "zigzag"},
    };
    for (const ToolCase& row : cases) {
        SCOPED_TRACE(row.mode);
        manager->clear_all();
        QAbstractButton* button = palette_button(w, QString::fromLatin1(row.mode));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(manager->drawing_mode);
        switch (row.hand) {
        case Hand::Drag:
            QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, a);
            for (int step = 1; step <= 8; ++step) QTest::mouseMove(view, a + (b - a) * step / 8);
            QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, b);
            break;
        case Hand::Click:
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, a);
            break;
        case Hand::TwoClicks:
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, a);
            QTest::mouseMove(view, b);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, b);
            break;
        case Hand::ThreeClicks:
            for (const QPoint& p : {a, b, c}) QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
            break;
        case Hand::ClicksThenDoubleClick:
            for (const QPoint& p : {a, b, c}) QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
            // The second press of a double click comes as the double click, then its release.
            QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, c);
            QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, c);
            break;
        }
        flush();
        std::vector<std::string> drawn;
        for (const drawing::DrawingObjectPtr& obj : manager->objects)
            drawn.push_back(obj->type_or(QStringLiteral("?")).toStdString());
        EXPECT_EQ(drawn, std::vector<std::string>{row.drawn});
        EXPECT_FALSE(manager->drawing_mode) << "the tool ends with its drawing";
        if (row.hand == Hand::Drag && !manager->objects.empty()) {
            // From the press to the release.
            const std::vector<drawing::RelativePoint>& points = manager->objects.front()->relative_coords;
            const QPointF pressed = chart->candle_plot()->getViewBox()->mapSceneToView(chart->plot_widget()->mapToScene(a));
            ASSERT_GE(points.size(), 2u);
            EXPECT_NEAR(*points.front().x, pressed.x(), 0.5);
            EXPECT_NEAR(*points.front().price, pressed.y(), std::abs(pressed.y()) * 1e-3);
        }
        // A tool whose input went elsewhere leaves the chart where it was: the drag draws, it does
        // not pan.
        EXPECT_FALSE(chart->is_scrolled_to_history());
    }
}

// Ticks every minute for thirty days from 2024-03-04, replayed from 2024-03-10 19:22: the H1
// follower has 164 bars up to the replay point, fewer than its window of 200.
TEST_F(ChartMouseWindowTest, TheWheelZoomsAFollowerThatShowsFewerBarsThanItsWindow) {
    ChartsWindow& w = make_charts_window();
    shown_charts(w, tick_run(at(2024, 3, 4), 30 * 24 * 60, 60.0), at(2024, 3, 10, 19, 22), {QStringLiteral("H1")});
    ChartWidget* follower = w.chart_list().back();
    ASSERT_EQ(follower->timeframe(), "H1");
    ASSERT_EQ(follower->num_candles(), 200);
    ASSERT_EQ(follower->plot_data()->height(), 164);
    QWidget* view = follower->plot_widget()->viewport();
    const auto turn = [&](int delta) {
        const QPointF centre(view->width() / 2.0, view->height() / 2.0);
        QWheelEvent wheel(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
        flush();
        return follower->plot_data()->height();
    };
    // Each notch toward the hand shows a tenth fewer candles, one away a tenth more, and the last
    // bar stays at the right end.
    const auto last_time = [&] { return follower->plot_data()->column("datetime").i64().back(); };
    const int64_t last = last_time();
    EXPECT_EQ(turn(-120), 147);
    EXPECT_EQ(turn(-120), 132);
    EXPECT_EQ(turn(120), 145);
    EXPECT_EQ(last_time(), last);
}

}  // namespace
}  // namespace tessaro::test
