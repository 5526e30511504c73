// Mouse navigation of a chart: the view box pan, the wheel zoom, the right-edge handle, the
// axis-strip drags of the event filter, and the older history put in front of the bars.

#include "nav_fixtures.h"
#include "replay_fixtures.h"

#include "chart/chart_layout_widget.h"
#include "chart/chart_view_box.h"
#include "platform/frame/parquet.h"
#include "support/clock.h"

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::NavChart;
using test::NavHost;

// A shown chart with a simulated clock, ready for mouse events. The member order matters: `scoped`
// refers to `clock`, and `chart` holds a pointer to `host`, which in turn points at `dp`. Members
// are destroyed in reverse, so the chart goes first while everything it points at is still alive.
struct Nav {
    // `rows` counts only when no frame is passed. With the default of 400 bars and 200 visible
    // candles, a window that ends on the last bar starts at index 200.
    explicit Nav(int rows = 400, frame::FramePtr bars = nullptr) {
        host.processor = &dp;
        chart = std::make_unique<NavChart>(bars ? bars : test::make_bars(rows), test::bar_start(), "M1", nullptr,
                                           &host);
        chart->resize(1000, 600);
        chart->show();
        // Work queued by the resize and the show runs here, so that the geometry read by the tests
        // is settled.
        test::run_queued();
        chart->set_num_candles(200);
        // The replay stands on the last bar, so the whole frame is reachable by panning. For an
        // empty frame this passes -1.
        chart->set_replay_bar(chart->bars()->height() - 1);
        // The setup itself may have caused full updates; from here on the counter holds only what
        // a test triggers.
        chart->full_updates = 0;
    }
    CustomViewBox* box() const { return static_cast<CustomViewBox*>(chart->candle_plot()->getViewBox()); }
    // One drag event of `dx` pixels at the monotonic second `t`.
    bool drag(double dx, double t, bool start = false, bool finish = false, Qt::MouseButton b = Qt::LeftButton) {
        // The pan's throttle is checked against this clock, so `t` alone decides whether two drags
        // are close together or far apart, whatever the real speed of the test.
        clock.set_monotonic(t);
        // The last position is the box centre for each event, so `dx` is the step of this one
        // event and not the distance since the press. Successive calls therefore add up: 10 px and
        // then 2 px is a pan of 12 px.
        const QPointF last = box()->sceneBoundingRect().center();
        plot::MouseDragEvent ev(b, b, Qt::NoModifier, last + QPointF(dx, 0), last, last, start, finish);
        ev.setReceiver(box());
        // The handler is called directly, without the scene's own drag detection, so the start and
        // finish flags are exactly those passed in.
        box()->mouseDragEvent(&ev, std::nullopt);
        return ev.isAccepted();
    }
    // Lets a test drag by a number of bars without knowing the laid-out width. It has to be read
    // anew after a resize or a change of the candle count.
    double px_per_bar() const { return box()->sceneBoundingRect().width() / chart->num_candles(); }

    FixedClock clock;
    ScopedClock scoped{clock};
    DataProcessor dp;
    NavHost host;
    std::unique_ptr<NavChart> chart;
};

TEST(ViewBoxPan, WholeBarsAtMostEvery22MsWithTheRestCarried) {
    Nav n;
    NavChart& c = *n.chart;
    // An 800 px view box, so that the bar fractions below are exact.
    c.resize(c.width() + 800 - int(n.box()->sceneBoundingRect().width()), c.height());
    test::run_queued();
    // The resize assumes that the view box takes up each added pixel; this stops the test if it
    // does not. 800 px over 200 candles makes one bar exactly 4 px.
    ASSERT_DOUBLE_EQ(n.box()->sceneBoundingRect().width(), 800);
    c.set_start_idx(100);
    ASSERT_TRUE(n.drag(0, 10.0, true));
    EXPECT_TRUE(c.is_scrolling());
    // 10 px are 2.5 bars. Dragging right shows older bars, so two whole bars come off the start,
    // 100 to 98, and the remaining half bar is kept with a negative sign.
    n.drag(10, 10.03);
    EXPECT_EQ(c.start_idx(), 98);
    EXPECT_NEAR(n.box()->_legacy_pan_residual, -0.5, 1e-9);
    // 2 px are another half bar; with the half carried over they make one whole bar, 98 to 97, and
    // nothing is left.
    n.drag(2, 10.06);
    EXPECT_EQ(c.start_idx(), 97);
    EXPECT_NEAR(n.box()->_legacy_pan_residual, 0.0, 1e-9);
    EXPECT_TRUE(c.is_scrolled_to_history());
    // Closer than 22 ms: gathered only, applied all at once later.
    n.drag(12, 10.07);
    EXPECT_EQ(c.start_idx(), 97);
    // 30 ms after the last applied step at 10.06 the gathered 12 px are due, although this event
    // adds no movement: 3 bars, 97 to 94.
    n.drag(0, 10.09);
    EXPECT_EQ(c.start_idx(), 94);
    // One update for each applied step, to 98, 97 and 94; the start event and the gathered one add
    // none.
    EXPECT_EQ(c.full_updates, 3);
    n.drag(0, 10.2, false, true);
    EXPECT_FALSE(c.is_scrolling());
    // The window did not reach bar 0, so the finish has no reason to ask for older bars.
    EXPECT_TRUE(c.history_requests.empty());
}

// Runs the same drag with and without a backtest running. Both stop at bar 0 and gather the
// overshoot, but only the idle chart loads history at the finish; the running one queues a restore
// instead.
TEST(ViewBoxPan, OvershootLoadsHistoryOnceAtTheFinish) {
    for (const bool running : {false, true}) {
        Nav n;
        NavChart& c = *n.chart;
        c.history_gain = 500;
        c.set_start_idx(3);
        c.set_plot_data(c.get_visible_data());
        c.mark_backtest_running(running);
        int emitted = 0;
        QObject::connect(&c, &ChartWidget::endTimeChanged, [&] { ++emitted; });
        n.drag(0, 1.0, true);
        // From index 3 a pan of 10 bars uses up 3 and overshoots by 7, which is kept as pending.
        n.drag(10 * n.px_per_bar(), 1.1);
        EXPECT_EQ(c.start_idx(), 0);
        EXPECT_EQ(n.box()->_legacy_pan_pending_older, 7);
        // This step overshoots by 2, less than the 7 already pending, so the larger value stays.
        n.drag(2 * n.px_per_bar(), 1.2);
        EXPECT_EQ(n.box()->_legacy_pan_pending_older, 7) << "the largest overshoot, not the sum";
        // Only the move from 3 to 0 changes the end of the window; the second drag leaves it at 0
        // and emits nothing more. During a backtest the signal is held back altogether.
        EXPECT_EQ(emitted, running ? 0 : 1);
        // Taken before the finish, so that the check below counts the updates of the history load
        // alone.
        const int updates = c.full_updates;
        n.drag(0, 1.3, false, true);
        if (running) {
            EXPECT_TRUE(c.history_requests.empty());
            EXPECT_EQ(c.start_idx(), 0);
            // The restore is queued by the finish and not run inside it, so it shows up only once
            // the queue is drained.
            test::run_queued();
            EXPECT_EQ(c.restores, 1);
        } else {
            ASSERT_EQ(c.history_requests.size(), 1u);
            EXPECT_EQ(c.history_requests[0], 500);  // max(207, 400, 500)
            EXPECT_EQ(c.start_idx(), 7);
            EXPECT_EQ(c.full_updates, updates + 1);
            EXPECT_EQ(emitted, 1) << "the history move emits nothing";
        }
        // The pending overshoot is cleared on both paths; left over, it would count towards the
        // next gesture.
        EXPECT_EQ(n.box()->_legacy_pan_pending_older, 0);
    }
}

// Three ways in which a pan yields less than usual: the history load fails, another gesture owns
// the mouse, or there are no bars at all.
TEST(ViewBoxPan, HistoryFailureCountsAsNothingAndBlockedDragsAreLeftAlone) {
    Nav n;
    NavChart& c = *n.chart;
    c.history_gain = 500;
    c.history_fails = true;
    c.set_start_idx(0);
    n.drag(0, 1.0, true);
    n.drag(5 * n.px_per_bar(), 1.1);
    n.drag(0, 1.2, false, true);
    // The request was made and failed; the window stays at 0 and the scroll state is still ended,
    // so the chart is not stuck in a pan.
    EXPECT_EQ(c.history_requests.size(), 1u);
    EXPECT_EQ(c.start_idx(), 0);
    EXPECT_FALSE(c.is_scrolling());

    // One chart state set up before the drag, and whether the view box has to leave the mouse to
    // it.
    struct Block {
        const char* name;
        std::function<void(Nav&)> set;
        bool blocks;
    };
    const std::vector<Block> blocks{
        {"replay point here", [](Nav& v) { v.host.point_mode = true, v.host.cut_chart = v.chart.get(); }, true},
        {"replay point elsewhere", [](Nav& v) { v.host.point_mode = true; }, false},
        {"price line dragged", [](Nav& v) { v.chart->set_level_drag(QStringLiteral("sl"), std::nullopt); }, true},
        {"tool armed", [](Nav& v) { v.chart->drawing_manager()->drawing_mode = "line"; }, true},
        {"drawing dragged", [](Nav& v) { v.chart->drawing_manager()->is_dragging = true; }, true},
    };
    for (const Block& b : blocks) {
        Nav v;
        v.chart->set_start_idx(100);
        b.set(v);
        // A blocked start event must stay unaccepted, or it would not be left for the other
        // gesture. The second drag checks that the block also holds after the start: a free chart
        // moves 4 bars, 100 to 96, a blocked one stays at 100.
        const bool accepted = v.drag(0, 1.0, true);
        v.drag(4 * v.px_per_bar(), 1.1);
        EXPECT_EQ(accepted, !b.blocks) << b.name;
        EXPECT_EQ(v.chart->start_idx(), b.blocks ? 100 : 96) << b.name;
    }

    // With no bars the start event is still accepted, but no scrolling state begins.
    Nav empty(0, detail::bar_schema_empty_frame());
    EXPECT_TRUE(empty.drag(0, 1.0, true));
    EXPECT_FALSE(empty.chart->is_scrolling());
}

TEST(ViewBoxPan, AtTheReplayEndTheWindowIsNotInHistory) {
    Nav n;
    NavChart& c = *n.chart;
    c.set_start_idx(190);
    n.drag(0, 1.0, true);
    // 20 bars to the left from 190 would be 210, but the last full window of 400 bars starts at
    // 200. The pan stops there, and a window that ends at the replay bar does not count as
    // scrolled back.
    n.drag(-20 * n.px_per_bar(), 1.1);
    EXPECT_EQ(c.start_idx(), 200);
    EXPECT_FALSE(c.is_scrolled_to_history());
}

// Answers at once with fixed values and shows nothing, so the press handler that opens it does not
// block the test. Its colour differs from the blue of the draft, which proves that the note takes
// the colour from the dialog.
class FakeNoteDialog : public ObjectPropertiesDialog {
public:
    FakeNoteDialog(bool ok, QString text) : ok(ok), text(std::move(text)) {}
    bool exec_accepted() override { return ok; }
    QString content_text() const override { return text; }
    QString selected_color() const override { return QStringLiteral("red"); }
    bool ok;
    QString text;
};

// Sends the press to the view box through the scene, so no other item under the point can take it
// first.
void press(Nav& n, Qt::MouseButton button) {
    QGraphicsSceneMouseEvent ev(QEvent::GraphicsSceneMousePress);
    ev.setButton(button);
    ev.setButtons(button);
    ev.setScenePos(n.box()->sceneBoundingRect().center());
    QGraphicsScene* scene = n.box()->scene();
    scene->sendEvent(n.box(), &ev);
}

TEST(ViewBoxPress, OrderMenuNoteAndDrawingKeys) {
    Nav n;
    NavChart& c = *n.chart;
    press(n, Qt::RightButton);
    EXPECT_EQ(c.order_menu_requests(), 1);

    // One answer of the dialog: accepted with text, accepted with blanks only, or cancelled.
    struct Note {
        bool ok;
        const char* text;
        bool added;
    };
    for (const Note& note : {Note{true, "  hello ", true}, Note{true, "  \t ", false}, Note{false, "x", false}}) {
        std::vector<NoteDraft> drafts;
        // The factory refers to the locals of this round, so it is set again in each round before
        // the press that calls it.
        c.set_object_properties_dialog_factory([&](const NoteDraft& d, QWidget*) {
            drafts.push_back(d);
            return std::make_unique<FakeNoteDialog>(note.ok, note.text);
        });
        c.drawings()->calls.clear();
        n.host.modes.clear();
        n.host.key = QStringLiteral("NOTE");
        press(n, Qt::LeftButton);
        ASSERT_EQ(drafts.size(), 1u);
        EXPECT_EQ(drafts[0].type, "note");
        EXPECT_EQ(drafts[0].content, "");
        EXPECT_EQ(drafts[0].color, "blue");
        // The text is trimmed before it is stored, "  hello " to "hello"; if nothing is left after
        // trimming, no note is made even though the dialog was accepted.
        EXPECT_EQ(c.drawings()->calls, note.added ? std::vector<QString>{"note|red|hello"} : std::vector<QString>{});
        // The armed key is cleared and the mode reset in all three cases, cancelled or not;
        // otherwise the next click would open the dialog again.
        EXPECT_FALSE(n.host.key);
        EXPECT_EQ(n.host.modes, (std::vector<std::optional<QString>>{QStringLiteral("None"), std::nullopt}));
    }

    n.host.modes.clear();
    c.drawings()->calls.clear();
    n.host.key = QStringLiteral("rectangle");
    press(n, Qt::LeftButton);
    // The mode is reported with its display name first and the key second. A reset has the name
    // "None" and no key.
    EXPECT_EQ(n.host.modes, (std::vector<std::optional<QString>>{QStringLiteral("Rectangle"), QStringLiteral("rectangle")}));
    EXPECT_EQ(c.drawings()->calls, std::vector<QString>{"on_button_press"});
}

// Only the vertical angle is set and the pixel delta is null, as for a plain mouse wheel; 120 is
// one notch. The event goes to the viewport, so it takes the chart's normal wheel path.
void wheel(Nav& n, int dy, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWheelEvent ev(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, dy), Qt::NoButton, mods,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(n.chart->plot_widget()->viewport(), &ev);
}

// One event changes the count by a tenth, within 10 and 3000, and keeps the right end of the
// window in place. Only the direction counts: three notches in one event still give 220.
TEST(WheelZoom, OneStepAboutTheRightEnd) {
    struct Case {
        const char* name;
        int count, delta;
        int want;
    };
    const Case cases[] = {{"away", 200, 120, 220},   {"toward", 200, -120, 180}, {"many notches", 200, 360, 220},
                          {"at the floor", 10, -120, 10}, {"at the ceiling", 3000, 120, 3000}, {"no vertical", 200, 0, 200},
                          {"with Ctrl", 200, -120, 180}};
    for (const Case& k : cases) {
        Nav n(4000);
        NavChart& c = *n.chart;
        c.set_num_candles(k.count);
        // Puts the right end at 3500 for each count, 500 bars before the end of the data, so that
        // it is not held by the edge. Zooming from 200 to 220 then moves the start from 3300 to
        // 3280.
        c.set_start_idx(4000 - k.count - 500);
        const long long end = c.start_idx() + c.num_candles();
        wheel(n, k.delta, std::string(k.name) == "with Ctrl" ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(c.num_candles(), k.want) << k.name;
        if (k.want != k.count) {
            EXPECT_EQ(c.start_idx() + c.num_candles(), end) << k.name;
            EXPECT_EQ(c.full_updates, 1) << k.name;
        } else {
            // At a limit or without vertical travel the count stays as it was, and then no redraw
            // is spent on it.
            EXPECT_EQ(c.full_updates, 0) << k.name;
        }
        // Repainting must be on again after each path, also the one that changes nothing; a plot
        // left with updates off would stay frozen.
        EXPECT_TRUE(c.plot_widget()->updatesEnabled());
    }
}

TEST(WheelZoom, HistoryWhenTheWiderWindowNeedsItReprimingTheReplay) {
    // 150 bars are fewer than the 200 candles of the window, so any wider window lacks data on the
    // left.
    Nav n(150);
    NavChart& c = *n.chart;
    // 900 ticks 10 seconds apart cover the same 150 minutes as the bars, so the replay rows can be
    // built from them.
    test::load_ticks(n.dp, test::tick_series(150 * 6, test::bar_start(), 10.0));
    c.history_gain = 200;
    c.set_num_candles(200);
    c.set_start_idx(0);
    c.edit_cursor().current_time = test::bar_start() + std::chrono::minutes(149);
    wheel(n, 120);
    ASSERT_EQ(c.history_requests.size(), 1u);
    EXPECT_EQ(c.history_requests[0], 200);  // max(70, 165, 200)
    EXPECT_EQ(c.num_candles(), 220);
    // The 200 new bars make 350 in all, and a window of 220 that ends at the last one starts at
    // 130.
    EXPECT_EQ(c.start_idx(), 130);
    // The new bars reached the replay rows: the next candle sync is not a rebuild.
    EXPECT_EQ(c.replay_synced_row_count(), c.bars()->height());
    EXPECT_EQ(c.data_rows().size(), size_t(c.bars()->height()));

    // A failing loader is swallowed by the wheel and leaves the count.
    Nav f(150);
    f.chart->history_gain = 200;
    f.chart->history_fails = true;
    f.chart->set_start_idx(0);
    // The count must not grow when the load fails: the window would be wider without the bars to
    // fill it.
    wheel(f, 120);
    EXPECT_EQ(f.chart->num_candles(), 200);
}

// A chart whose next plot update throws once. The text is taken out before the throw, so a second
// update made while handling the failure goes through normally.
class FailingPlotChart : public test::NavChart {
public:
    using NavChart::NavChart;
    const char* failure = nullptr;
    void update_plot(bool full) override {
        const char* f = std::exchange(failure, nullptr);
        if (f) throw std::runtime_error(f);
        NavChart::update_plot(full);
    }
};

TEST(WheelZoom, DrawingSurfaceFailureHalvesTheCountRunningRestores) {
    // Only the text tells the two failures apart, so both run through the same zoom.
    for (const char* text : {"CreateDIBSection failed", "some other failure"}) {
        DataProcessor dp;
        NavHost host;
        FailingPlotChart c(test::make_bars(5000), test::bar_start(), "M1", nullptr, &host);
        c.set_num_candles(2800);
        c.set_start_idx(1000);
        c.set_replay_bar(4999);
        // Set last, directly before the wheel event, because an update made by the setters above
        // would use it up.
        c.failure = text;
        QWheelEvent ev(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(c.plot_widget()->viewport(), &ev);
        const bool surface = QString(text).contains("CreateDIB");
        // A tenth more than 2800 is 3080, held to 3000. After the drawing-surface failure the
        // count is halved to 1500; any other failure keeps 3000. Neither exception leaves the
        // event handler.
        EXPECT_EQ(c.num_candles(), surface ? 1500 : 3000) << text;
        // The start comes from the zoom about the right end, 3800 - 3000 = 800, and the halving
        // does not move it.
        EXPECT_EQ(c.start_idx(), 800) << text;
    }
    Nav r;
    r.chart->mark_backtest_running(true);
    int emitted = 0;
    QObject::connect(r.chart.get(), &ChartWidget::endTimeChanged, [&] { ++emitted; });
    wheel(r, 120);
    wheel(r, -120);
    test::run_queued();
    // Each wheel step during a backtest queues its own restore; two steps are not merged into one.
    EXPECT_EQ(r.chart->restores, 2);
    EXPECT_EQ(emitted, 0);
}

TEST(LayoutWidget, ResizeKeepsTheOverlaysInPlace) {
    Nav n;
    n.chart->resize(900, 500);
    test::run_queued();
    // The button keeps its distance to the bottom right corner, so its position has to be worked
    // out anew at each resize.
    EXPECT_EQ(n.chart->btn_auto_y()->pos(), QPoint(900 - 38, 500 - 40));
}

// The local position is the middle of the 12 by 8 handle and stays the same; only the global x
// carries the travel. `buttons` counts for moves alone, a press or release reports the left
// button.
void handle_event(QWidget* handle, QEvent::Type type, double global_x, Qt::MouseButtons buttons) {
    QMouseEvent ev(type, QPointF(6, 4), QPointF(global_x, 10), Qt::LeftButton,
                   type == QEvent::MouseMove ? buttons : Qt::MouseButtons(Qt::LeftButton), Qt::NoModifier);
    // Straight to the handle: the application's dispatch would round the global position.
    static_cast<QObject*>(handle)->event(&ev);
}

TEST(RightEdgeHandle, ClickJumpsDragSetsTheMargin) {
    Nav n;
    NavChart& c = *n.chart;
    QWidget* h = c.tv_right_handle();
    EXPECT_EQ(h->size(), QSize(12, 8));
    EXPECT_EQ(h->cursor().shape(), Qt::SizeHorCursor);
    struct Case {
        double travel;
        double margin;  // negative: a limit
        bool jumps;
    };
    const double width = c._tv_plot_width();
    // The margin starts at 84 px and shrinks by the travel to the right: 84 - 1.5 = 82.5, 84 + 30
    // = 114. 84 - 100 would be negative and is held at 12; a far drag to the left ends at 45% of
    // the plot width. A travel of 1.5 px still counts as a click, so it moves the margin and jumps
    // as well.
    for (const Case k : {Case{0, 84, true}, Case{1.5, 82.5, true}, Case{-30, 114, false}, Case{100, 12, false},
                         Case{-5000, -1, false}}) {
        c.restore_tv_right_margin_px(84);
        // The counter runs on over all cases, so each one compares with its own starting value.
        const int jumps = c.jumps;
        handle_event(h, QEvent::MouseButtonPress, 500, Qt::LeftButton);
        if (k.travel != 0) handle_event(h, QEvent::MouseMove, 500 + k.travel, Qt::LeftButton);
        handle_event(h, QEvent::MouseButtonRelease, 500 + k.travel, Qt::NoButton);
        EXPECT_DOUBLE_EQ(c.tv_right_margin_px(), k.margin < 0 ? 0.45 * width : k.margin) << k.travel;
        EXPECT_EQ(c.jumps - jumps, k.jumps ? 1 : 0) << k.travel;
    }
}

// Adds three points to aim at: in the time strip under the plot, in the price strip to its right,
// and in the plot itself. They are worked out once, so they hold only while the layout stays as it
// is.
struct Strips : Nav {
    Strips() {
        fake();
        plot::ViewBox* vb = box();
        const QRectF p = vb->sceneBoundingRect();
        time_point = QPointF(p.center().x(), p.bottom() + 5);
        price_point = QPointF(p.right() + 10, p.center().y());
        plot_point = p.center();
    }
    void fake() { chart->fake_counts = true; }
    // Scene points are used as viewport positions, which holds while the view shows the scene
    // unscaled and unscrolled. The result tells whether the event was consumed.
    bool send(QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton,
              Qt::MouseButtons buttons = Qt::LeftButton) {
        QMouseEvent ev(type, pos, chart->plot_widget()->viewport()->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        return QApplication::sendEvent(chart->plot_widget()->viewport(), &ev);
    }
    QPointF time_point, price_point, plot_point;
};

TEST(AxisStripDrag, TimeDragScalesTheCountAboutTheRightEnd) {
    struct Case {
        double dx;
        std::optional<int> want;
    };
    // The count follows 200 * exp(-dx / 220): 220 px give 73.6, rounded to 74, and 152.49 px halve
    // it to 100. Half a pixel gives 199.5, which rounds back to 200 and so is no change. The ends
    // are held at 10 and 3000.
    for (const Case k : {Case{220, 74}, Case{-220, 544}, Case{152.49, 100}, Case{-152.49, 400}, Case{1, 199},
                         Case{0.5, std::nullopt}, Case{5000, 10}, Case{-5000, 3000}}) {
        Strips s;
        NavChart& c = *s.chart;
        c.set_start_idx(150);
        ASSERT_TRUE(s.send(QEvent::MouseButtonPress, s.time_point)) << k.dx;
        EXPECT_EQ(c.plot_widget()->viewport()->cursor().shape(), Qt::SizeHorCursor);
        EXPECT_TRUE(s.send(QEvent::MouseMove, s.time_point + QPointF(k.dx, 0)));
        if (k.want) {
            ASSERT_EQ(c.count_changes.size(), 1u) << k.dx;
            EXPECT_EQ(c.count_changes[0].first, *k.want) << k.dx;
            // The second value is the last visible bar, 150 + 200 - 1 = 349, about which the
            // scaling is done.
            EXPECT_EQ(c.count_changes[0].second, 349) << k.dx;
        } else {
            EXPECT_TRUE(c.count_changes.empty());
        }
        // The end of the drag is recognised by the left button no longer being held, whatever
        // button the release event names.
        EXPECT_TRUE(s.send(QEvent::MouseButtonRelease, s.time_point, Qt::RightButton, Qt::NoButton));
        EXPECT_FALSE(c.tv_axis_drag_mode());
        // The drag leaves the full refresh to this timer, 100 ms after the release.
        EXPECT_TRUE(c.tv_nav_full_timer()->isActive());
        EXPECT_EQ(c.tv_nav_full_timer()->interval(), 100);
    }
}

// The half height of 5 about the centre 105 is scaled by exp(-dy / 220): down 220 px gives 5 / e =
// 1.8394, up 220 px gives 5 * e = 13.5914.
TEST(AxisStripDrag, PriceDragScalesTheRangeAboutItsCentre) {
    for (const auto& [dy, lo, hi] :
         {std::tuple{220.0, 103.1606, 106.8394}, std::tuple{-220.0, 91.4086, 118.5914}}) {
        Strips s;
        NavChart& c = *s.chart;
        plot::ViewBox* vb = s.box();
        // Without the wide limits the view box could hold the range short of the one expected
        // here.
        vb->setLimits({.yMin = -1e9, .yMax = 1e9});
        vb->setYRange(100, 110, 0.0);
        ASSERT_TRUE(s.send(QEvent::MouseButtonPress, s.price_point));
        // The press alone switches off the automatic Y range, or the next update would undo the
        // scaling.
        EXPECT_FALSE(c.auto_adjust_y());
        EXPECT_TRUE(s.send(QEvent::MouseMove, s.price_point + QPointF(0, dy)));
        EXPECT_NEAR(vb->viewRange().y.min, lo, 1e-4);
        EXPECT_NEAR(vb->viewRange().y.max, hi, 1e-4);
        EXPECT_EQ(c.plot_widget()->viewport()->cursor().shape(), Qt::SizeVerCursor);
        EXPECT_TRUE(s.send(QEvent::MouseButtonRelease, s.plot_point, Qt::LeftButton, Qt::NoButton));
        EXPECT_EQ(c.plot_widget()->viewport()->cursor().shape(), Qt::ArrowCursor);
    }
}

TEST(AxisStripDrag, LostReleaseAndLeaveEndTheDragWithoutTheRefresh) {
    Strips s;
    NavChart& c = *s.chart;
    c.mark_backtest_running(true);
    // Stopped first, so that an active timer at the end could only come from the aborted drags.
    c.tv_nav_full_timer()->stop();
    test::run_queued();
    const int restores = c.restores;
    s.send(QEvent::MouseButtonPress, s.time_point);
    // A move with no button held means that the release was missed. It ends the drag, and its 50
    // px are not applied.
    s.send(QEvent::MouseMove, s.time_point + QPointF(50, 0), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(c.tv_axis_drag_mode());
    EXPECT_TRUE(c.count_changes.empty());
    test::run_queued();
    // An aborted drag during a backtest still queues the restore, once for the missed release and
    // once more for the leave.
    EXPECT_EQ(c.restores, restores + 1);
    s.send(QEvent::MouseButtonPress, s.time_point);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(c.plot_widget()->viewport(), &leave);
    EXPECT_FALSE(c.tv_axis_drag_mode());
    EXPECT_FALSE(c.tv_nav_full_timer()->isActive());
    test::run_queued();
    EXPECT_EQ(c.restores, restores + 2);
    // A press in the plot area passes on; a right press in a strip starts nothing.
    EXPECT_FALSE(c.tv_axis_drag_mode());
    s.send(QEvent::MouseButtonPress, s.time_point, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(c.tv_axis_drag_mode());
    c.toggle_crosshair_force();
    // The filter alone: the view's own cursor handling of the scene items comes after it.
    QMouseEvent hover(QEvent::MouseMove, s.plot_point, s.plot_point, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // A plain move is only watched, so the filter returns false and the view still gets it; the
    // cross cursor is set on the way.
    EXPECT_FALSE(c.eventFilter(c.plot_widget()->viewport(), &hover));
    EXPECT_EQ(c.plot_widget()->viewport()->cursor().shape(), Qt::CrossCursor);
}

// The filter watches two objects, and the same key event counts only on the plot widget; on the
// viewport it leaves the measured point alone.
TEST(ChartEventFilter, ShiftReleaseOnThePlotWidgetEndsTheMeasuringDisplay) {
    Nav n;
    NavChart& c = *n.chart;
    c.add_measure_point(1, 1);
    QKeyEvent on_viewport(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    c.eventFilter(c.plot_widget()->viewport(), &on_viewport);
    EXPECT_EQ(c.measure_points().size(), 1u);
    QKeyEvent on_widget(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_TRUE(c.eventFilter(c.plot_widget(), &on_widget));
    EXPECT_TRUE(c.measure_points().empty());
}

// A tick file of one tick a minute and a chart over its last 100 minutes.
struct History {
    History() {
        ticks = test::tick_series(2000, test::bar_start(), 60.0);
        path = dir.filePath("ticks.parquet");
        frame::parquet::write_file(*ticks, path.toStdString());
        dp.set_current_file(path);
        test::load_ticks(dp, ticks);
        dp.set_source_range(test::bar_start(), dp.global_max_date());
        host.processor = &dp;
        chart = std::make_unique<NavChart>(test::make_bars(100, 1, test::bar_start() + std::chrono::minutes(1900)),
                                           test::bar_start(), "M1", nullptr, &host);
        chart->set_replay_bar(99);
        chart->set_start_idx(0);
    }
    QTemporaryDir dir;
    QString path;
    frame::FramePtr ticks;
    DataProcessor dp;
    NavHost host;
    std::unique_ptr<NavChart> chart;
};

TEST(HistoryPrepend, BoundedRequestShiftsTheIndicesAndSetsTheRefreshFlags) {
    struct Case {
        std::optional<long long> requested;
        long long gained;
    };
    // A request of 50 still gains 100 bars, no request and a request of 0 both gain 400, and 20000
    // gets just the 1900 that exist.
    for (const Case k : {Case{50, 100}, Case{std::nullopt, 400}, Case{0, 400}, Case{20000, 1900}}) {
        History h;
        NavChart& c = *h.chart;
        c.set_start_idx(10);
        // Both flags are cleared first; otherwise the setup could have left them set and the
        // checks below would prove nothing.
        c._clear_full_update_due();
        c._clear_indicator_dirty();
        EXPECT_EQ(c._prepend_history_bars(k.requested), k.gained);
        EXPECT_EQ(c.bars()->height(), 100 + k.gained);
        // Bars put in front move each index by the same amount, so the replay bar and the window
        // still stand on the same candles: with 100 gained, 99 becomes 199 and 10 becomes 110.
        EXPECT_EQ(c.backtest_idx(), 99 + k.gained);
        EXPECT_EQ(c.start_idx(), 10 + k.gained);
        EXPECT_TRUE(c.full_update_due());
        EXPECT_TRUE(c.indicator_dirty());
        // The cached range belongs to the old indices and has to be dropped with them.
        EXPECT_FALSE(c.cached_y_range());
    }
}

TEST(HistoryPrepend, TheStartOfTheDataSetsTheExhaustedFlag) {
    History h;
    NavChart& c = *h.chart;
    // The first bar now stands at the start of the source range, so there is nothing older to
    // load.
    c.set_bars(test::make_bars(10, 1, test::bar_start()));
    EXPECT_EQ(c._prepend_history_bars(500), 0);
    EXPECT_TRUE(c.history_exhausted_left());
    // An empty answer within one candle of the start sets it too; far from it, it does not.
    History e;
    // 30 seconds are less than one M1 candle, so no whole bar can be missing on the left.
    e.dp.set_source_range(test::bar_start() - std::chrono::seconds(30), e.dp.global_max_date());
    e.chart->set_bars(test::make_bars(10, 1, test::bar_start()));
    EXPECT_EQ(e.chart->_prepend_history_bars(500), 0);
    EXPECT_TRUE(e.chart->history_exhausted_left());
    History g;
    // The range claims three more days although no ticks lie there. An empty answer is then no
    // proof that the start was reached, and later requests stay possible.
    g.dp.set_source_range(test::bar_start() - std::chrono::hours(72), g.dp.global_max_date());
    g.chart->set_bars(test::make_bars(10, 1, test::bar_start()));
    EXPECT_EQ(g.chart->_prepend_history_bars(500), 0);
    EXPECT_FALSE(g.chart->history_exhausted_left());
    // Without a processor nothing is asked.
    g.host.processor = nullptr;
    EXPECT_EQ(g.chart->_prepend_history_bars(500), 0);
}

// The chart has 600 hourly bars and a window of 100, so a start of 500 shows the newest ones
// before the master's time arrives.
TEST(FollowMaster, EndsAtTheMastersEndIgnoringOneBar) {
    Nav n(600, test::make_bars(600, 60));
    NavChart& c = *n.chart;
    c.set_num_candles(100);
    c.set_start_idx(500);
    // 300 hours and 37 minutes fall into bar 300; a window of 100 that ends there starts at 201.
    c.on_end_time_changed(QVariant::fromValue(test::bar_start() + std::chrono::minutes(60 * 300 + 37)));
    EXPECT_EQ(c.start_idx(), 201);  // ends at the bar of 10:00 of that hour
    EXPECT_TRUE(c.is_scrolled_to_history());
    EXPECT_EQ(c.light_updates, 1);
    // Bar 301 would move the window by a single bar. That is ignored, so the start stays at 201
    // and no second light update is made.
    c.on_end_time_changed(QVariant::fromValue(test::bar_start() + std::chrono::minutes(60 * 301)));
    EXPECT_EQ(c.start_idx(), 201);
    EXPECT_EQ(c.light_updates, 1);
    // Manual Y keeps the range.
    c._set_manual_y_mode();
    plot::ViewBox* vb = n.box();
    vb->setLimits({.yMin = -1e9, .yMax = 1e9});
    vb->setYRange(50, 60, 0.0);
    c.on_end_time_changed(QVariant::fromValue(test::bar_start() + std::chrono::minutes(60 * 400)));
    // In manual mode the window still follows in time, to 400 - 99 = 301, while the Y range set by
    // hand is left as it is.
    EXPECT_EQ(c.start_idx(), 301);
    EXPECT_NEAR(vb->viewRange().y.min, 50, 1e-9);
}

}  // namespace
}  // namespace tessaro
