// The hand on the charts of the window: each tool of the drawing palette drawn with its own mouse
// input on the active chart, and the wheel zooming a follower chart as it does the master.

#include "chart_window_fixtures.h"

#include "drawing/arrow_roi.h"
#include "drawing/chart_drawing_manager.h"
#include "drawing/drawing_object.h"
#include "drawing/note_text_item.h"
#include "drawing/position_tool_handle.h"
#include "platform/plot/roi.h"
#include "common/widget_mouse.h"
#include "trading/trading_system.h"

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

    // The point of the chart's candle plot at these shares of its size, in the plot view's pixels.
    static QPoint at_share(ChartWidget* chart, double x, double y) {
        const QRectF plot = chart->candle_plot()->getViewBox()->sceneBoundingRect();
        return chart->plot_widget()->mapFromScene(
            QPointF(plot.left() + x * plot.width(), plot.top() + y * plot.height()));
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

// While a tool is armed its clicks and double clicks are the tool's: a zigzag whose middle vertex
// lands on a position's entry line and whose double click ends it on the take-profit line is
// drawn through all three points, and the level is not one answer away from removal; with the
// tool done, the same double click asks about the take-profit again.
TEST_F(ChartMouseWindowTest, AnArmedToolTakesTheClicksThatLandOnAPositionsLines) {
    ChartsWindow& w = make_charts_window();
    ChartWidget* chart = shown_charts(w, two_days(), at(2024, 3, 5));
    auto* manager = dynamic_cast<drawing::ChartDrawingManager*>(chart->drawing_manager());
    ASSERT_NE(manager, nullptr);
    QWidget* view = chart->plot_widget()->viewport();
    plot::ViewBox* box = chart->candle_plot()->getViewBox();
    const plot::ViewRange range = box->viewRange();
    // Halfway between the ask and the plot's top, which its margin keeps above every candle.
    ASSERT_TRUE(chart->current_ask_price());
    const double ask = *chart->current_ask_price();
    ASSERT_LT(ask, range.y.max);
    const double take_profit = ask + 0.5 * (range.y.max - ask);
    const ActionResult placed = chart->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {},
                                                   QVariant(0.1), QVariant(), QVariant(take_profit));
    ASSERT_TRUE(placed.ok) << placed.message.toStdString();
    flush();
    const PositionRecord& position = chart->trading_system()->positions().at(0);
    ASSERT_LT(*position.open_price, take_profit);
    int questions = 0;
    chart->set_sl_tp_removal_question([&](QWidget*, const QString&, const QString&) { return ++questions, false; });
    const auto point = [&](double share_x, double price) {
        return chart->plot_widget()->mapFromScene(
            box->mapViewToScene(QPointF(range.x.min + share_x * (range.x.max - range.x.min), price)));
    };
    const QPoint free = at_share(chart, 0.3, 0.5);
    const QPoint on_entry = point(0.45, *position.open_price);
    const QPoint on_target = point(0.6, take_profit);

    QTest::mouseClick(palette_button(w, QStringLiteral("ZigZag")), Qt::LeftButton);
    ASSERT_TRUE(manager->drawing_mode);
    for (const QPoint& p : {free, on_entry}) {
        QTest::mouseMove(view, p);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
    }
    QTest::mouseMove(view, on_target);
    send_double_click(view, on_target);
    flush();

    EXPECT_EQ(questions, 0) << "the double click asked to remove the take-profit";
    EXPECT_EQ(chart->trading_system()->positions().at(0).take_profit, take_profit);
    ASSERT_EQ(manager->objects.size(), 1u);
    EXPECT_EQ(manager->objects.front()->type_or(QString()), QStringLiteral("zigzag"));
    const std::vector<drawing::RelativePoint>& vertices = manager->objects.front()->relative_coords;
    ASSERT_EQ(vertices.size(), 3u) << "a click on a line was lost to it";
    EXPECT_NEAR(*vertices[1].price, *position.open_price, (range.y.max - range.y.min) * 0.01);
    EXPECT_NEAR(*vertices[2].price, take_profit, (range.y.max - range.y.min) * 0.01);
    EXPECT_FALSE(manager->drawing_mode);

    send_double_click(view, on_target);
    flush();
    EXPECT_EQ(questions, 1) << "with no tool armed the line's double click asks";
}

// A note written with the note tool stands inside the plot wherever its point is, next to the
// chart's edges too, and its words are drawn over the candles, the forming one included; it still
// stands at its point, and keeps inside after the chart is drawn again.
TEST_F(ChartMouseWindowTest, ANoteStaysInsideThePlotAndOverTheCandles) {
    ChartsWindow& w = make_charts_window();
    ChartWidget* chart = shown_charts(w, two_days(), at(2024, 3, 5));
    auto* manager = dynamic_cast<drawing::ChartDrawingManager*>(chart->drawing_manager());
    ASSERT_NE(manager, nullptr);
    QWidget* view = chart->plot_widget()->viewport();
    plot::ViewBox* box = chart->candle_plot()->getViewBox();
    const QString words = QStringLiteral("Vung khang cu manh tuan truoc, cho gia quay lai roi moi vao lenh");
    struct Place {
        const char* name;
        double x, y;  // shares of the plot
    };
    const Place places[] = {{"left edge", 0.02, 0.5}, {"right edge", 0.85, 0.5}, {"top", 0.5, 0.01},
                            {"bottom", 0.5, 0.99},     {"middle", 0.5, 0.5}};
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        manager->clear_all();
        QTest::mouseClick(palette_button(w, QStringLiteral("Note")), Qt::LeftButton);
        const QPoint at_point = at_share(chart, place.x, place.y);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at_point);
        flush();
        auto* editor = chart->findChild<drawing::InlineNoteEditor*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, words);
        QTest::keyClick(editor, Qt::Key_Return);
        flush();
        ASSERT_EQ(manager->objects.size(), 1u);
        auto* note = qobject_cast<drawing::NoteTextItem*>(manager->objects.front()->artist.data());
        ASSERT_NE(note, nullptr);
        ASSERT_EQ(note->toPlainText(), words);
        for (const char* when : {"as written", "after a redraw"}) {
            SCOPED_TRACE(when);
            ASSERT_TRUE(note->isVisible());
            const QRectF plot = box->sceneBoundingRect();
            const QRectF shown = note->sceneBoundingRect();
            ASSERT_LT(shown.width(), plot.width());
            EXPECT_GE(shown.left(), plot.left() - 0.5);
            EXPECT_LE(shown.right(), plot.right() + 0.5);
            EXPECT_GE(shown.top(), plot.top() - 0.5);
            EXPECT_LE(shown.bottom(), plot.bottom() + 0.5);
            const QPointF point = box->mapViewToScene(note->pos());
            EXPECT_GE(point.x(), shown.left() - 0.5) << "the note left its point";
            EXPECT_LE(point.x(), shown.right() + 0.5) << "the note left its point";
            // Nothing of the candles is stacked over the note's words.
            const std::vector<QGraphicsItem*> candles = {chart->up_bars(), chart->down_bars(), chart->live_candle_body()};
            for (QGraphicsItem* item : note->scene()->items(shown, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder)) {
                if (item == note || item->parentItem() == note) break;
                const bool candle = std::find(candles.begin(), candles.end(), item) != candles.end();
                EXPECT_FALSE(candle) << "a candle item is drawn over the note";
            }
            chart->update_plot(true);
            flush();
        }
    }
}

// The pixels where two pictures of one rectangle differ.
int differing_pixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// The triangle's three clicks leave a closed outline on the chart: each of its three edges, the
// one from the third corner back to the first included, is painted along its whole length, read
// from the window's pixels with and without the outline.
TEST_F(ChartMouseWindowTest, ATrianglesThreeClicksLeaveItsThreeEdgesPainted) {
    ChartsWindow& w = make_charts_window();
    ChartWidget* chart = shown_charts(w, two_days(), at(2024, 3, 5));
    auto* manager = dynamic_cast<drawing::ChartDrawingManager*>(chart->drawing_manager());
    ASSERT_NE(manager, nullptr);
    QWidget* view = chart->plot_widget()->viewport();
    const QPoint corners[] = {at_share(chart, 0.25, 0.3), at_share(chart, 0.5, 0.75), at_share(chart, 0.4, 0.15)};
    QTest::mouseClick(palette_button(w, QStringLiteral("triangle")), Qt::LeftButton);
    for (const QPoint& p : corners) {
        QTest::mouseMove(view, p);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
    }
    flush();
    // The chart goes on with its replay: every full redraw places the drawings again.
    chart->update_plot();
    flush();
    ASSERT_EQ(manager->objects.size(), 1u);
    auto* outline = qobject_cast<plot::PolylineRoi*>(manager->objects.front()->artist.data());
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(outline->isClosed());
    ASSERT_EQ(outline->segments().size(), 3);
    const auto picture = [&] { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage with = picture();
    outline->setOpacity(0.0);
    const QImage without = picture();
    outline->setOpacity(1.0);
    for (int edge = 0; edge < 3; ++edge) {
        SCOPED_TRACE(edge);
        const QPoint from = corners[edge], to = corners[(edge + 1) % 3];
        // Every tenth of the edge, its handles' circles left aside, shows the outline's pen.
        for (int step = 2; step <= 8; ++step) {
            const QPoint p = from + (to - from) * step / 10;
            const QRect around(p - QPoint(2, 2), QSize(5, 5));
            EXPECT_GT(differing_pixels(with.copy(around), without.copy(around)), 0)
                << "nothing drawn at " << step << "/10";
        }
    }
}

// A tool chosen on the palette acts on the chart the trader works on: a triangle begun on one chart
// and left there for another chart ends with its points; an arrow then drawn on the first chart
// shows from its first click an arrow that follows the pointer, and its second click builds it
// from the first click's point, on that chart alone.
TEST_F(ChartMouseWindowTest, AToolGoesWithTheChartTheTraderClicksAndLeavesNoPointsBehind) {
    ChartsWindow& w = make_charts_window();
    shown_charts(w, two_days(), at(2024, 3, 5), {QStringLiteral("M5")});
    w.chart_area()->tileSubWindows();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    run_events_for(50);
    ChartWidget* first = w.chart_list()[0];
    ChartWidget* second = w.chart_list()[1];
    auto* first_drawings = dynamic_cast<drawing::ChartDrawingManager*>(first->drawing_manager());
    auto* second_drawings = dynamic_cast<drawing::ChartDrawingManager*>(second->drawing_manager());
    ASSERT_TRUE(first_drawings && second_drawings);
    const auto click = [&](ChartWidget* chart, double x, double y) {
        QWidget* view = chart->plot_widget()->viewport();
        QTest::mouseMove(view, at_share(chart, x, y));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at_share(chart, x, y));
        flush();
    };
    click(first, 0.5, 0.5);
    ASSERT_EQ(w.chart_area()->activeSubWindow(), window_of(first));

    // Two corners of a triangle on the first chart, then the trader turns to the second.
    QTest::mouseClick(palette_button(w, QStringLiteral("triangle")), Qt::LeftButton);
    click(first, 0.2, 0.3);
    click(first, 0.4, 0.6);
    click(second, 0.5, 0.5);
    ASSERT_EQ(w.chart_area()->activeSubWindow(), window_of(second));
    EXPECT_TRUE(first_drawings->temp_points.empty()) << "the first chart keeps the triangle's corners";
    EXPECT_EQ(first_drawings->temp_artist, nullptr) << "the first chart keeps the triangle's rubber band";

    // The arrow, chosen there, drawn back on the first chart.
    QTest::mouseClick(palette_button(w, QStringLiteral("arrow_up")), Qt::LeftButton);
    click(first, 0.6, 0.6);
    ASSERT_EQ(w.chart_area()->activeSubWindow(), window_of(first));
    QWidget* view = first->plot_widget()->viewport();
    for (int step = 1; step <= 5; ++step) QTest::mouseMove(view, at_share(first, 0.6 + 0.02 * step, 0.6 - 0.05 * step));
    flush();
    auto* preview = qobject_cast<drawing::ArrowROI*>(first_drawings->temp_artist);
    ASSERT_NE(preview, nullptr) << "no arrow follows the pointer after the first click";
    EXPECT_TRUE(preview->isVisible());
    click(first, 0.7, 0.35);
    std::vector<std::string> drawn;
    for (const drawing::DrawingObjectPtr& obj : first_drawings->objects)
        drawn.push_back(obj->type_or(QStringLiteral("?")).toStdString());
    EXPECT_EQ(drawn, std::vector<std::string>{"arrow_up"});
    EXPECT_TRUE(second_drawings->objects.empty());
    EXPECT_FALSE(second_drawings->drawing_mode) << "the second chart keeps the arrow armed";
    EXPECT_FALSE(first_drawings->drawing_mode);
    if (!first_drawings->objects.empty()) {
        const std::vector<drawing::RelativePoint>& points = first_drawings->objects.front()->relative_coords;
        const QPointF tail = first->candle_plot()->getViewBox()->mapSceneToView(
            first->plot_widget()->mapToScene(at_share(first, 0.6, 0.6)));
        ASSERT_EQ(points.size(), 2u);
        EXPECT_NEAR(*points.front().x, tail.x(), 0.5) << "the arrow's tail is its first click";
    }
}

// A long and a short position move with their bodies as with their entry handles: a drag that
// starts inside a zone carries entry, target, stop and right edge along, and the chart stays put.
TEST_F(ChartMouseWindowTest, APositionToolMovesWithItsBodyAsWithItsEntryHandle) {
    ChartsWindow& w = make_charts_window();
    ChartWidget* chart = shown_charts(w, two_days(), at(2024, 3, 5));
    auto* manager = dynamic_cast<drawing::ChartDrawingManager*>(chart->drawing_manager());
    ASSERT_NE(manager, nullptr);
    QWidget* view = chart->plot_widget()->viewport();
    plot::ViewBox* box = chart->candle_plot()->getViewBox();
    const auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 8; ++step) QTest::mouseMove(view, from + (to - from) * step / 8);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
        flush();
    };
    for (const char* mode : {"Long Position", "Short Position"}) {
        SCOPED_TRACE(mode);
        manager->clear_all();
        QTest::mouseClick(palette_button(w, QString::fromLatin1(mode)), Qt::LeftButton);
        drag(at_share(chart, 0.3, 0.5), at_share(chart, 0.45, 0.35));
        ASSERT_EQ(manager->objects.size(), 1u);
        const drawing::DrawingObjectPtr tool = manager->objects.front();
        const std::vector<drawing::RelativePoint> before = tool->relative_coords;
        ASSERT_EQ(before.size(), 4u);
        const auto view_range = box->viewRange();
        // Press inside the target zone, between the entry and the target, and drag.
        const double inside_price = (*before[0].price + *before[2].price) / 2;
        const QPoint press = chart->plot_widget()->mapFromScene(box->mapViewToScene(
            QPointF((*before[0].x + *before[1].x) / 2, inside_price)));
        const QPoint shift(60, 40);
        drag(press, press + shift);
        run_events_for(150);
        const QPointF moved = box->mapSceneToView(chart->plot_widget()->mapToScene(press + shift)) -
                              box->mapSceneToView(chart->plot_widget()->mapToScene(press));
        const std::vector<drawing::RelativePoint>& after = tool->relative_coords;
        ASSERT_EQ(after.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(*after[i].x - *before[i].x, moved.x(), 0.5);
            EXPECT_NEAR(*after[i].price - *before[i].price, moved.y(), std::abs(moved.y()) * 0.05 + 1e-6);
        }
        for (const auto& [role, handle] : tool->position_handles) {
            SCOPED_TRACE(role.toStdString());
            const QPointF at = handle->pos();
            const size_t index = role == QLatin1String("entry") ? 0 : role == QLatin1String("width") ? 1
                               : role == QLatin1String("target") ? 2 : 3;
            EXPECT_NEAR(at.x(), *after[index].x, 1e-9);
            EXPECT_NEAR(at.y(), *after[index].price, 1e-9);
        }
        // Times follow once the drag has settled.
        EXPECT_EQ(tool->coords[0].time, manager->_x_to_time(*after[0].x));
        EXPECT_EQ(box->viewRange().x.min, view_range.x.min) << "the chart panned";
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
