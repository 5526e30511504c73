// The replay start and speed from the main window: the start date applied to the data, picking
// the start on the chart, the history table's jump, the speed caps and the slider's lock, and
// the placement and look of the floating replay bar.

#include "chart_window_fixtures.h"
#include "data/data_processor_probe.h"
#include "common/desk_seam.h"

#include "app/history/history_panel.h"
#include "app/main_window/main_window_p.h"
#include "app/replay_point_rules.h"
#include "chart/chart_view_box.h"
#include "data/bars.h"
#include "orders/order_dialog.h"
#include "platform/frame/parquet.h"
#include "platform/plot/events.h"
#include "platform/plot/graphics_scene.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/region_band.h"
#include "platform/plot/view_box.h"
#include "support/clock.h"
#include "support/themes.h"
#include "widgets/readable_colour.h"
#include "widgets/replay_controls_overlay.h"

#include <QGraphicsOpacityEffect>
#include <QMdiArea>
#include <QSlider>
#include <QTableWidget>
#include <QToolButton>

#include <cmath>

namespace tessaro::test {
namespace {

// The areas still to come, and the boxes of the jump, as the tests set them.
class StartWindow : public ChartsWindow {
public:
    using ChartsWindow::ChartsWindow;
    // Recorded in call order; a test clears it once its setup is done, so that what remains comes
    // from the step under test.
    std::vector<int> refreshes;  // delay_ms of each refresh
    int modes_cleared = 0;
    int toggles = 0;
    int speed_calls = 0;
    bool reaction = false;
    std::optional<bool> level_locked;
    // The delay is noted and the base is not called, so no chart is rebuilt. A test can therefore
    // go on using frames and columns it took from a chart before the refresh.
    void refresh_chart_instantly(int delay_ms, bool, bool) override { refreshes.push_back(delay_ms); }
    // Counts the call and then runs the real one, because tests also check its effect, such as the
    // chart tool mode being dropped.
    void clear_all_modes(ChartWidget* chart) override {
        ++modes_cleared;
        ChartsWindow::clear_all_modes(chart);
    }
    // The base is not called here, so a replay that stops while this count stays 0 was paused by
    // another path than the toggle.
    void toggle_backtest() override { ++toggles; }
    bool _reaction_training_active() override { return reaction; }
    // Unset, the base decides as usual; set to true or false, it forces the answer without
    // building a real level lock.
    bool _training_replay_locked_for_current_symbol() override {
        return level_locked ? *level_locked : ChartsWindow::_training_replay_locked_for_current_symbol();
    }
    // Counts direct calls and those that arrive through the slider's signal alike, then does the
    // real work. A test resets the counter just before the step it measures.
    void update_speed(int value) override {
        ++speed_calls;
        ChartsWindow::update_speed(value);
    }
};

// Owns one window per test. The helpers build on each other: make_start_window() shows an empty
// window, loaded() fills it with two days of ticks, chart_of() adds a chart, and picking() leaves
// that chart waiting for a start to be chosen.
class ReplayStartTest : public ChartWindowTest {
protected:
    // The window has to go before the base fixture is torn down. Left to the member's destructor
    // it would outlive ChartWindowTest::TearDown(), since the fixture object is destroyed after
    // TearDown().
    void TearDown() override {
        start_window.reset();
        flush();
        ChartWindowTest::TearDown();
    }
    // The returned reference holds until the next call or TearDown(); a second call replaces the
    // window.
    StartWindow& make_start_window() {
        start_window = std::make_unique<StartWindow>(options());
        start_window->resize(1400, 900);
        start_window->show();
        return *start_window;
    }
    StartWindow& loaded() {
        StartWindow& w = make_start_window();
        load(w, two_days());
        // These bounds matter to the history jump, which keeps its target between 4 March 00:00
        // and 5 March 23:59:30.
        w.processor()->set_source_range(at(2024, 3, 4), at(2024, 3, 5, 23, 59, 30));
        // Noon of the second day leaves candles on both sides of the start and differs from each
        // date that the tests set later.
        set_start(w, at(2024, 3, 5, 12));
        return w;
    }
    // One real chart window of `tf` at the field's start, shown and laid out.
    ChartWidget* chart_of(StartWindow& w, const QString& tf = "M1") {
        // The timeframe is ticked before the chart is added, because the new chart opens in the
        // one ticked at that moment.
        tick_timeframe(w, tf);
        w.add_new_chart();
        flush();
        // A new chart is appended, so the last entry is the one just made, while the first entry
        // stays the master.
        ChartWidget* chart = w.chart_list().back();
        // The second flush() lets the maximised size reach the plot, as scene positions taken
        // before the layout settles would be off.
        if (QMdiSubWindow* sub = window_of(chart)) sub->showMaximized();
        flush();
        return chart;
    }
    static plot::ViewBox* view_of(ChartWidget* chart) { return chart->candle_plot()->getViewBox(); }
    // A chart whose view reaches `past_end` candles beyond its last one, in picking mode.
    ChartWidget* picking(StartWindow& w, double past_end) {
        ChartWidget* chart = chart_of(w);
        // With no padding the view runs exactly from 0 to the candle count plus past_end. For 100
        // candles and past_end 8 it ends at 108, which leaves empty room to the right of the last
        // candle.
        view_of(chart)->setXRange(0, double(chart->plot_data()->height()) + past_end, 0.0);
        w.activate_replay_point_mode();
        return chart;
    }
    // Turns a candle position into a scene point. The height is the middle of the visible price
    // range, so the point falls inside the candle plot's box as long as x is in view.
    static QPointF scene_at(ChartWidget* chart, double x) {
        plot::ViewBox* view = view_of(chart);
        const plot::ViewRange r = view->viewRange();
        return view->mapViewToScene(QPointF(x, (r.y.min + r.y.max) / 2));
    }
    std::vector<QString> popups() { return popup_texts(*start_window); }
    std::vector<QString> popup_titles() {
        std::vector<QString> out;
        for (CustomPopup* popup : start_window->findChildren<CustomPopup*>()) out.push_back(popup->windowTitle());
        return out;
    }
    // Deletes the popups outright instead of closing them, so the next popups() or popup_titles()
    // holds just what was shown since.
    void close_popups() {
        for (CustomPopup* popup : start_window->findChildren<CustomPopup*>()) delete popup;
    }

    std::unique_ptr<StartWindow> start_window;
};

// ---- the start date ----

// The colour the speed label's sheet gives its words.
QColor speed_label_colour(VavororeZiz& w) {
    // Takes what stands between the first "color:" and the next semicolon:
    // "font-weight:900;color:#cbd5e1;" gives #cbd5e1.
    const QString sheet = w.speed_value_text()->styleSheet();
    return QColor(sheet.section(QStringLiteral("color:"), 1).section(QLatin1Char(';'), 0, 0));
}

// Whether the bar's words in `colour` read on the chart's ground revealed (4.7:1) and as the
// replay bar rests faded (3.3:1 at the dimmed opacity), and are `band` itself where it reads so.
::testing::AssertionResult reads_on_the_chart(VavororeZiz& w, const QColor& colour, const char* band) {
    // The window must have a theme here, as its pointer is used unchecked.
    const QColor ground(w.current_theme()->colour("chart_bg"));
    const auto reads = [&ground](const QColor& c) {
        // Both conditions must hold. The second blends the colour into the ground at the bar's
        // resting opacity first, because that mixture is what the eye gets while the bar is faded.
        return contrast_ratio(c, ground) >= READABLE_TEXT &&
               contrast_ratio(blended(ground, c, REPLAY_OVERLAY_DIMMED_OPACITY), ground) >= READABLE_FADED_TEXT;
    };
    const QColor preferred(QString::fromLatin1(band));
    // Where the band's own colour is readable it must be used unchanged. Where it is not, any
    // shade that passes both limits is accepted, so the test does not pin how the shade is found.
    if (reads(preferred) ? colour == preferred : reads(colour)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << colour.name().toStdString() << " for " << band << " on "
                                         << ground.name().toStdString();
}

TEST_F(ReplayStartTest, StartDateWithoutDataOnlyDisablesTheField) {
    StartWindow& w = make_start_window();
    // Two kinds of missing data: no frame at all, and a frame that exists but has no rows.
    for (const frame::FramePtr& data : {frame::FramePtr(), tick_run(at(2024, 3, 4), 0, 30.0)}) {
        w.processor()->set_data(data);
        w.processor()->set_filtered_data(nullptr);
        // Enabled again in each round, or the second round would pass on what the first one left
        // behind.
        w.start_date_field()->setEnabled(true);
        w.update_start_date();
        EXPECT_FALSE(w.start_date_field()->isEnabled());
        EXPECT_EQ(w.processor()->filtered_data(), nullptr);
        EXPECT_TRUE(popups().empty());
    }
}

TEST_F(ReplayStartTest, StartDateSucceedsSilentlyFailsWithItsPopupAndWaitsInAChallenge) {
    StartWindow& w = loaded();
    // A challenge moves the start only itself.
    w.challenge_session()->start(std::nullopt, false, {});
    // Cleared first, so that a call which does nothing can be told from one that filters again.
    w.processor()->set_filtered_data(nullptr);
    w.update_start_date();
    EXPECT_EQ(w.processor()->filtered_data(), nullptr);
    // With this flag set the challenge counts as the caller, and the same call now goes through.
    // The filter hands back the very frame the processor holds, hence the comparison of pointers.
    w.set_challenge_replay_change_internal(true);
    w.update_start_date();
    EXPECT_EQ(w.processor()->filtered_data(), w.processor()->data());
    EXPECT_EQ(w.processor()->start_date(), at(2024, 3, 5, 12));
    w.challenge_session()->stop();
    w.set_challenge_replay_change_internal(false);
    // An explicit start wins over the field's; success shows nothing.
    w.update_start_date(TimeUtils::to_qdatetime(at(2024, 3, 4, 9)));
    EXPECT_EQ(w.processor()->start_date(), at(2024, 3, 4, 9));
    EXPECT_TRUE(popups().empty());
    // A start that is no date-time is refused by the filter.
    w.update_start_date(QDateTime());
    EXPECT_EQ(popups(), std::vector<QString>{QString::fromUtf8("Lỗi lọc dữ liệu.")});
    // A failed filter drops the filtered frame but keeps the last good start, 4 March 09:00,
    // rather than storing the invalid one.
    EXPECT_EQ(w.processor()->filtered_data(), nullptr);
    EXPECT_EQ(w.processor()->start_date(), at(2024, 3, 4, 9));
}

// Covers the three shapes a result can have: a frame with rows is stored without a popup, while a
// frame without rows and a default-made one both end in the popup that quotes the status text.
TEST_F(ReplayStartTest, FilterResultKeepsAFrameAndRefusesAnEmptyOne) {
    StartWindow& w = loaded();
    const frame::FramePtr ticks = w.processor()->data();
    w.processor()->set_filtered_data(nullptr);
    // Goes through the signal to show that the handler is connected; the later cases call the
    // handler directly.
    emit w.filter_result(QVariant::fromValue(ticks), "ok");
    EXPECT_EQ(w.processor()->filtered_data(), ticks);
    EXPECT_TRUE(popups().empty());
    w.handle_filter_result(tick_run(at(2024, 3, 4), 0, 30.0), "kaput");
    EXPECT_EQ(w.processor()->filtered_data(), nullptr);
    EXPECT_EQ(popups(), std::vector<QString>{QString::fromUtf8(
                            "Lỗi lọc dữ liệu: kaput. Vui lòng kiểm tra file dữ liệu hoặc khoảng thời gian lọc.")});
    close_popups();
    set_ui_language("en");
    w.handle_filter_result(TickFrame(), "kaput");
    EXPECT_EQ(popups(), std::vector<QString>{"Data filtering error: kaput. Please check the data file or the filter period."});
}

TEST_F(ReplayStartTest, OnlyAMovedWindowReplacesTheEnginesFrameAndMarksEveryChartStale) {
    StartWindow& w = loaded();
    ChartWidget* first = chart_of(w);
    ChartWidget* second = chart_of(w);
    // A separate frame that serves as a marker: finding it afterwards in the engine or a chart
    // means that nobody replaced it.
    const frame::FramePtr engine_frame = tick_run(at(2024, 3, 4), 10, 30.0);
    // Puts the engine and both charts into a known state before each of the two calls. The
    // generation 7 is an arbitrary mark, so that both "left alone" and "reset to -1" can be seen.
    const auto mark = [&] {
        w.trading_desk()->set_tick_data(engine_frame);
        for (ChartWidget* c : {first, second}) {
            c->_timeline_take_arrays(engine_frame, c->tick_arrays());
            c->set_data_window_generation(7);
        }
    };
    mark();
    // The whole data is loaded here, so the start lies within it, no window moves, and the marks
    // must survive.
    w.update_start_date();
    EXPECT_EQ(w.engine()->data, engine_frame);
    for (ChartWidget* c : {first, second}) {
        EXPECT_EQ(c->tick_arrays_source(), engine_frame);
        EXPECT_EQ(c->data_window_generation(), 7);
    }
    // A low-memory source whose window lies far from the start: the filter moves the window.
    const QString path = dir.path() + "/XAUUSD.parquet";
    // The same ticks are written to a real file, because moving the window means reading rows from
    // the source again.
    frame::parquet::write_file(*two_days(), path.toStdString(), {});
    DataProcessor& p = *w.processor();
    p.set_current_file(path);
    p.mark_windowed(true);
    probe(p).active_data_mode = QStringLiteral("low_memory");
    // Installs just a run of ticks from the beginning of 4 March, so noon on 5 March is not among
    // them and the filter has to fetch another window.
    p.install_ticks(tick_run(at(2024, 3, 4), 240, 30.0));
    probe(p)._data_sorted_unique = false;
    // A quarter of a day on each side makes the window reach about six hours before and after the
    // start.
    probe(p).window_before_days = probe(p).window_after_days = 0.25;
    // Taken after the setup, since the check below wants exactly one further step from the update
    // itself.
    const int64_t generation = p.window_generation();
    // The marks are laid again because the setup above has installed new ticks in the meantime.
    mark();
    w.append_chart(nullptr);  // a slot that cannot be marked does not stop the others
    w.update_start_date();
    // Takes the empty slot out again before the list is used any further.
    w.set_chart_list({w.chart_list().begin(), w.chart_list().end() - 1});
    ASSERT_EQ(p.window_generation(), generation + 1);
    EXPECT_EQ(w.engine()->data, p.data());
    // Together with the line above, this shows that the engine follows the processor's new frame
    // and has let go of the marker.
    EXPECT_NE(w.engine()->data, engine_frame);
    for (ChartWidget* c : {first, second}) {
        // A chart with no source frame and generation -1 counts as stale, so its next refresh
        // cannot take the old arrays for current ones.
        EXPECT_EQ(c->tick_arrays_source(), nullptr);
        EXPECT_EQ(c->data_window_generation(), -1);
    }
    EXPECT_TRUE(popups().empty());
}

TEST_F(ReplayStartTest, ChangingTheFieldAppliesNothing) {
    StartWindow& w = loaded();
    chart_of(w);
    flush();
    // Adding the chart may have asked for refreshes of its own; from here on, any entry would come
    // from the date field.
    w.refreshes.clear();
    const frame::FramePtr filtered = w.processor()->filtered_data();
    const std::optional<DateTime> start = w.processor()->start_date();
    w.start_date_field()->setDateTime(TimeUtils::to_qdatetime(at(2024, 3, 4, 15)));
    // Gives queued work its chance to run, so that a delayed reaction to the field would be caught
    // too.
    flush();
    EXPECT_EQ(w.processor()->filtered_data(), filtered);
    EXPECT_EQ(w.processor()->start_date(), start);
    EXPECT_TRUE(w.refreshes.empty());
}

// ---- the speed caps ----

TEST_F(ReplayStartTest, SpeedCapsFollowProfileLevelAndTraining) {
    struct Row {
        const char* profile;
        long long level;
        bool training;
        bool force_max;
        int cap;
        const char* tooltip;
    };
    // Level caps hold only while training is on and force_max is off: FOUNDATION goes 15, 25, 30,
    // DISCIPLINED 20, 30, and PRO starts at 30. The tooltip names the level just where the cap is
    // below 30.
    const Row rows[] = {
        {"FOUNDATION", 1, true, false, 15, "Kéo hoặc nhấp để chỉnh tốc độ x1–x15 (LV 1)"},
        {"FOUNDATION", 2, true, false, 25, "Kéo hoặc nhấp để chỉnh tốc độ x1–x25 (LV 2)"},
        {"FOUNDATION", 3, true, false, 30, "Kéo hoặc nhấp để chỉnh tốc độ x1–x30"},
        {"DISCIPLINED", 1, true, false, 20, "Kéo hoặc nhấp để chỉnh tốc độ x1–x20 (LV 1)"},
        {"DISCIPLINED", 2, true, false, 30, "Kéo hoặc nhấp để chỉnh tốc độ x1–x30"},
        {"PRO", 1, true, false, 30, "Kéo hoặc nhấp để chỉnh tốc độ x1–x30"},
        {"FOUNDATION", 6, true, false, 30, "Kéo hoặc nhấp để chỉnh tốc độ x1–x30"},
        {"FOUNDATION", 1, false, false, 30, "Kéo hoặc nhấp để chỉnh tốc độ x1–x30"},
        {"FOUNDATION", 1, true, true, 30, "Kéo hoặc nhấp để chỉnh tốc độ x1–x30"},
    };
    StartWindow& w = loaded();
    ChartWidget* master = chart_of(w);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.profile) + " " + std::to_string(r.level));
        w.level_progress().set_profile(r.profile);
        put_level(w, r.level);
        w.level_progress().restore_training_on(r.training);
        {
            // Silences the slider during setup. The blocker ends with this scope, so the count of
            // 0 below is earned by apply_speed_restrictions() itself.
            const QSignalBlocker blocker(w.replay_speed_slider());
            w.replay_speed_slider()->setRange(1, 30);
            // 22 lies between the caps, so some rows cut it and others leave it: a cap of 15 gives
            // 15 and a cap of 20 gives 20, while 25 and 30 keep 22.
            w.replay_speed_slider()->setValue(22);
        }
        w.speed_calls = 0;
        w.apply_speed_restrictions(r.force_max);
        EXPECT_EQ(w.max_replay_speed(), r.cap);
        EXPECT_EQ(w.replay_speed_slider()->minimum(), 1);
        EXPECT_EQ(w.replay_speed_slider()->maximum(), r.cap);
        const int speed = std::min(22, r.cap);
        EXPECT_EQ(w.replay_speed_slider()->value(), speed);
        EXPECT_EQ(master->speed(), speed);
        EXPECT_EQ(w.speed_calls, 0);  // the correction never comes back through the signal
        EXPECT_EQ(w.replay_speed_slider()->toolTip(), QString::fromUtf8(r.tooltip));
        EXPECT_EQ(w.speed_value_text()->text(), "x" + QString::number(speed));
    }
    // FOUNDATION level 1: the label of 15 is green (in the shade that reads on the chart).
    EXPECT_TRUE(reads_on_the_chart(w, speed_label_colour(w), "#f59e0b"));
    // The last row left the slider at 22, in the band from 20 to 24. Without force_max, level 1
    // now pulls it down to 15, which falls in the band from 10 to 19.
    w.level_progress().restore_training_on(true);
    w.level_progress().set_profile("FOUNDATION");
    put_level(w, 1);
    w.apply_speed_restrictions();
    EXPECT_TRUE(reads_on_the_chart(w, speed_label_colour(w), "#22c55e"));
    set_ui_language("en");
    w.apply_speed_restrictions();
    EXPECT_EQ(w.replay_speed_slider()->toolTip(), QString::fromUtf8("Drag or click to adjust speed: x1–x15 (LV 1)"));

    // Reaction training lifts the cap and raises the floor.
    w.reaction = true;
    // This mode has a floor of 25. The slider stood at 15 from the level cap, so the pass must
    // widen the range to 30 and lift the value to 25.
    w.set_practice_mode(QString::fromUtf8("Khó"));
    w.apply_speed_restrictions();
    EXPECT_EQ(w.replay_speed_slider()->minimum(), 25);
    EXPECT_EQ(w.replay_speed_slider()->maximum(), 30);
    EXPECT_EQ(w.replay_speed_slider()->value(), 25);
    EXPECT_EQ(master->speed(), 25);
    EXPECT_EQ(w.replay_speed_slider()->toolTip(), QString::fromUtf8("Drag or click to adjust speed: x25–x30"));
    set_ui_language("vi");
    w.apply_speed_restrictions();
    EXPECT_EQ(w.replay_speed_slider()->toolTip(), QString::fromUtf8("Kéo hoặc nhấp để chỉnh tốc độ x25–x30"));

    // Before the layout exists only the cap is set.
    w.reaction = false;
    // Kept aside because the window is about to forget its slider, and the test still has to look
    // at it and put it back.
    QSlider* slider = w.replay_speed_slider();
    w.set_speed_slider(nullptr);
    w.apply_speed_restrictions();
    EXPECT_EQ(w.max_replay_speed(), 15);
    // The minimum is still 25 from the reaction pass, although the cap has already gone back to
    // 15: the detached slider was left untouched.
    EXPECT_EQ(slider->minimum(), 25);
    w.set_speed_slider(slider);
}

TEST_F(ReplayStartTest, UpdateSpeedClampsCorrectsTheSliderQuietlyAndFeedsOnlyTheMaster) {
    StartWindow& w = loaded();
    ChartWidget* master = chart_of(w);
    ChartWidget* follower = chart_of(w);
    // Whatever the second chart's speed is at the start, it must be the same after the changes
    // that reach the master.
    const int follower_speed = follower->speed();
    // Never applied: the cap counts as 30.
    w.update_speed(40);
    EXPECT_EQ(w.replay_speed_slider()->value(), 30);
    EXPECT_EQ(master->speed(), 30);
    w.level_progress().restore_training_on(true);
    w.level_progress().set_profile("FOUNDATION");
    put_level(w, 1);
    w.apply_speed_restrictions();
    w.speed_calls = 0;
    // With the slider's own limit out of the way, cutting 40 down to 15 is the work of
    // update_speed().
    w.replay_speed_slider()->setMaximum(30);  // a range the slider would let through
    w.update_speed(40);
    // The one call is the direct one. Had the slider's correction gone out through its signal,
    // there would be a second.
    EXPECT_EQ(w.speed_calls, 1);
    EXPECT_EQ(w.replay_speed_slider()->value(), 15);
    EXPECT_EQ(master->speed(), 15);
    EXPECT_EQ(follower->speed(), follower_speed);
    // The slider already there: the label and the master are still refreshed.
    w.speed_value_text()->setText("?");
    // Label and master are both put out of step while the slider stays at 15. A shortcut for an
    // unchanged slider value would leave them wrong.
    master->apply_speed(3);
    w.update_speed(15);
    EXPECT_EQ(w.speed_value_text()->text(), "x15");
    EXPECT_EQ(master->speed(), 15);
    // The slider's own change goes through the signal once.
    w.speed_calls = 0;
    w.replay_speed_slider()->setValue(12);
    EXPECT_EQ(w.speed_calls, 1);
    EXPECT_EQ(master->speed(), 12);
    // Reaction floor.
    w.reaction = true;
    // The floor of this mode is 20, so a request for 3 ends at 20.
    w.set_practice_mode(QString::fromUtf8("Trung bình"));
    w.update_speed(3);
    EXPECT_EQ(master->speed(), 20);
    // No chart: the slider and the label still follow.
    w.reaction = false;
    // The charts still exist and are merely taken off the list, so the master can be checked once
    // it is back.
    const std::vector<ChartWidget*> charts = w.chart_list();
    w.set_chart_list({});
    w.update_speed(7);
    EXPECT_EQ(w.speed_value_text()->text(), "x7");
    w.set_chart_list(charts);
    // Still 20 from the reaction step: the 7 reached the label but no chart, since the list was
    // empty.
    EXPECT_EQ(master->speed(), 20);
}

// The order dialog slows a running replay to the order speed and gives the speed back on close,
// but never above a cap lowered while it was open; a second BUY or SELL raises the open dialog.
TEST_F(ReplayStartTest, OrderDialogIsOneAndGivesBackAtMostTheCapInForce) {
    StartWindow& w = loaded();
    ChartWidget* master = chart_of(w);
    // The replay has to count as running, because the order dialog slows a running replay.
    master->mark_backtest_running(true);
    w.trading_desk()->set_quote(2000.0, 2000.5);
    w.replay_speed_slider()->setValue(20);
    ASSERT_EQ(master->speed(), 20);
    // Counts visible dialogs, since a rejected one may still be a child of the window until its
    // deletion is carried out.
    const auto open_dialogs = [&w] {
        int visible = 0;
        for (OrderDialog* d : w.findChildren<OrderDialog*>()) visible += d->isVisible() ? 1 : 0;
        return visible;
    };
    w.open_order_with_sl_tp("buy");
    ASSERT_EQ(open_dialogs(), 1);
    OrderDialog* dialog = w.findChildren<OrderDialog*>().front();
    EXPECT_EQ(master->speed(), 2);
    w.open_order_with_sl_tp("sell");
    EXPECT_EQ(open_dialogs(), 1);
    EXPECT_EQ(w.findChildren<OrderDialog*>().front(), dialog);
    // The second request raised the dialog without turning it into a sell order, so what the user
    // had begun is kept.
    EXPECT_EQ(dialog->s.order_type, "buy");

    // Level 1 of FOUNDATION caps the replay at 15 while the dialog is open.
    w.level_progress().set_profile("FOUNDATION");
    put_level(w, 1);
    w.level_progress().restore_training_on(true);
    // Lowers the cap from 30 to 15 while the dialog still remembers the speed of 20 that it found.
    w.apply_speed_restrictions();
    dialog->reject();
    // The speed given back is the smaller of the remembered 20 and the cap of 15, and the slider
    // has to agree with it.
    EXPECT_EQ(master->speed(), 15);
    EXPECT_EQ(w.replay_speed_slider()->value(), 15);
    // Lets the closed dialog really go away; until then the window could still find it as a child.
    flush();
    w.open_order_with_sl_tp("sell");  // the closed dialog is gone: a new one opens
    EXPECT_EQ(open_dialogs(), 1);
    EXPECT_EQ(w.findChildren<OrderDialog*>().back()->s.order_type, "sell");
}

TEST_F(ReplayStartTest, SpeedLabelColoursByBand) {
    StartWindow& w = make_start_window();
    struct Row {
        int speed;
        const char* colour;
    };
    // The rows sit on both sides of each border: up to 9 the theme's text colour, 10 to 19 green,
    // 20 to 24 amber, and red from 25. An empty colour stands for the text colour.
    const Row themed[] = {{9, ""}, {10, "#22c55e"}, {19, "#22c55e"}, {20, "#f59e0b"}, {24, "#f59e0b"}, {25, "#ef4444"}};
    ASSERT_NE(w.current_theme(), nullptr);
    // Copied now, because the theme is taken away further down.
    const QString text = w.current_theme()->colour("text");
    for (const Row& r : themed) {
        w._update_speed_value_label(r.speed);
        // The band's colour, darkened or lightened as far as the chart's ground needs to read,
        // revealed and as the bar rests faded.
        EXPECT_TRUE(reads_on_the_chart(w, speed_label_colour(w), *r.colour ? r.colour : qPrintable(text))) << r.speed;
        EXPECT_EQ(w.speed_value_text()->text(), "x" + QString::number(r.speed));
    }
    // Done after the loop, as reads_on_the_chart() needs a theme. Without one the label falls back
    // to a fixed sheet, which can be compared word for word.
    w.set_current_theme(nullptr);
    w._update_speed_value_label(1);
    EXPECT_EQ(w.speed_value_text()->styleSheet(), "font-weight:900;color:#cbd5e1;");
    // No value: the slider's; the chart's host shows a held line's slowed speed the same way.
    w.replay_speed_slider()->setValue(21);
    w._update_speed_value_label();
    EXPECT_EQ(w.speed_value_text()->text(), "x21");
    // The slider stays at 21 while the label shows 2, so an explicit value wins over the slider's
    // and does not move it.
    w.chart_host()._update_speed_value_label(2);
    EXPECT_EQ(w.speed_value_text()->text(), "x2");
}

TEST_F(ReplayStartTest, SliderLocksDuringAMarginCallOrLimitLockAndAWaitingReactionMode) {
    StartWindow& w = make_start_window();
    const DateTime now = at(2024, 6, 1, 12);
    // Time stands still unless the test moves it, so a lock that ends exactly now can be tested.
    // The clock is declared before its scope object and therefore outlives it.
    FixedClock clock{now};
    ScopedClock scoped{clock};
    struct Row {
        std::optional<DateTime> until;
        std::optional<QString> reason;
        bool reaction;
        bool started;
        bool enabled;
    };
    // Margin call and limit lock the slider while their end lies in the future; an end equal to
    // now is already over, and other reasons do not lock it. A reaction mode locks it until
    // started, but starting does not lift a limit lock, as the last row shows.
    const Row rows[] = {
        {now.add_seconds(600), QString("margin_call"), false, false, false},
        {now.add_seconds(600), QString("limit"), false, false, false},
        {now.add_seconds(600), QString("loss_streak"), false, false, true},
        {now.add_seconds(600), std::nullopt, false, false, true},
        {now.add_seconds(-600), QString("margin_call"), false, false, true},
        {now, QString("margin_call"), false, false, true},
        {std::nullopt, QString("margin_call"), false, false, true},
        {std::nullopt, std::nullopt, true, false, false},
        {std::nullopt, std::nullopt, true, true, true},
        {now.add_seconds(600), QString("limit"), true, true, false},
    };
    for (const Row& r : rows) {
        engine_of(*w.trading_desk()).lock_until = r.until;
        if (r.reason)
            engine_of(*w.trading_desk()).lock_reason = *r.reason;
        else
            engine_of(*w.trading_desk()).lock_reason = std::nullopt;
        w.reaction = r.reaction;
        w.set_reaction_started(r.started);
        // Called by hand after each change, since writing the engine's fields directly tells the
        // window nothing.
        w._sync_speed_slider_enabled();
        EXPECT_EQ(w.replay_speed_slider()->isEnabled(), r.enabled) << r.reason.value_or("-").toStdString() << r.reaction << r.started;
    }
    // The end of every restriction pass resynchronises the lock.
    engine_of(*w.trading_desk()).lock_until = now.add_seconds(60);
    engine_of(*w.trading_desk()).lock_reason = QString("margin_call");
    w.reaction = false;
    w.apply_speed_restrictions();
    EXPECT_FALSE(w.replay_speed_slider()->isEnabled());
    // One second past the end of the 60-second lock. The sync that follows is what frees the
    // slider.
    clock.set_now(now.add_seconds(61));
    w._sync_speed_slider_enabled();
    EXPECT_TRUE(w.replay_speed_slider()->isEnabled());
}

// ---- the floating bar ----

TEST_F(ReplayStartTest, BarIsCentredAboveTheBottomGapOrHiddenWithoutRoom) {
    StartWindow& w = make_start_window();
    flush();
    auto* bar = w.replay_controls_overlay();
    // A fixed size makes the expected positions plain arithmetic.
    bar->setFixedSize(400, 40);
    QWidget* area = w.chart_area()->viewport();
    // The bar's position is compared in the chart area's coordinates while the rows count from the
    // viewport's corner, so that corner is added as an offset.
    const QPoint origin = area->mapTo(w.chart_area(), QPoint(0, 0));
    struct Row {
        int width, height;
        bool shown;
        int x, y;  // from the area's origin
    };
    // A 400 by 40 bar is centred: (1000 - 400) / 2 = 300. At height 700 the gap below it is 700 -
    // 580 - 40 = 80, at height 1000 it is 110. It needs a width of at least 408 and a height of at
    // least 52, and at height 52 it may lie above the area's top, at -68.
    const Row rows[] = {{1000, 700, true, 300, 580}, {1000, 1000, true, 300, 850}, {407, 300, false, 0, 0},
                        {408, 300, true, 4, 180},     {1000, 51, false, 0, 0},     {1000, 52, true, 300, -68}};
    for (const Row& r : rows) {
        area->resize(r.width, r.height);
        // Shown again for each row, since a row without room leaves it hidden and the next must
        // not start from that.
        bar->show();
        w._position_replay_overlay();
        EXPECT_EQ(bar->isVisible(), r.shown) << r.width << "x" << r.height;
        if (r.shown) {
            EXPECT_EQ(bar->pos(), origin + QPoint(r.x, r.y)) << r.width << "x" << r.height;
        }
    }
    EXPECT_FALSE(w.replay_overlay_placement_pending());
}

// The bar's labels take the theme's text colour on the chart's own ground, so the candles drawn
// beneath never stand behind their text.
TEST_F(ReplayStartTest, BarTakesTheThemeTextColourAndDimsAtOnce) {
    StartWindow& w = make_start_window();
    auto* bar = qobject_cast<ReplayControlsOverlay*>(w.replay_controls_overlay());
    ASSERT_NE(bar, nullptr);
    // Builds the complete expected sheet, so an extra or missing rule fails too and not just a
    // wrong colour.
    const auto sheet = [](const QString& colour, const QString& ground) {
        return "QFrame#replayControlsOverlay { background: transparent; border: none; }QFrame#replayControlsOverlay "
               "QLabel { background: " +
               ground + "; border-radius: 3px; color: " + colour + "; border: none; }";
    };
    for (const ThemeEntry& e : THEMES) {
        w.apply_theme(QString::fromUtf8(e.name.data(), qsizetype(e.name.size())));
        // The colour is read back from the bar, because it may be a shade adjusted for the ground.
        // It goes into the expected sheet as found and is judged for readability separately.
        const QString shown = bar->styleSheet().section(QStringLiteral("color: "), 1).section(QLatin1Char(';'), 0, 0);
        EXPECT_EQ(bar->styleSheet(), sheet(shown, QColor(e.colours.colour("chart_bg")).name())) << e.name;
        EXPECT_TRUE(reads_on_the_chart(w, QColor(shown), e.colours.colour("text").toLatin1().constData())) << e.name;
    }
    Theme plain = *w.current_theme();
    const QString ground = QColor(plain.colour("chart_bg")).name();
    // A theme without a text colour: the bar then starts from its own default, the one named in
    // the readability check below.
    plain.text = {};
    // Revealed beforehand, so the dimmed opacity at the end must come from applying the theme. No
    // events run in between, which rules out a fade that is still on its way.
    bar->set_revealed(true, false);
    w.apply_theme(plain);
    const QString fallback = bar->styleSheet().section(QStringLiteral("color: "), 1).section(QLatin1Char(';'), 0, 0);
    EXPECT_EQ(bar->styleSheet(), sheet(fallback, ground));
    EXPECT_TRUE(reads_on_the_chart(w, QColor(fallback), "#e0c68a"));
    EXPECT_DOUBLE_EQ(bar->_opacity_effect->opacity(), REPLAY_OVERLAY_DIMMED_OPACITY);
}

// ---- picking the start on the chart ----

TEST_F(ReplayStartTest, PickingIsRefusedInOrderWithItsPopups) {
    StartWindow& w = loaded();
    struct Row {
        const char* name;
        // The steps build on one another: each runs on the window as the previous row left it, so
        // the order of the rows matters.
        std::function<void()> arrange;
        const char* text;
        const char* title;
    };
    // Declared outside the rows because their lambdas fill it by reference and the last line still
    // needs the running chart.
    ChartWidget* chart = nullptr;
    const Row rows[] = {
        {"challenge without charts", [&] { w.challenge_session()->start(std::nullopt, false, {}); },
         "Replay Point bị khóa trong Challenge. Điểm bắt đầu đã được random và không thể cắt lại.",
         "Replay Point đã khóa"},
        {"no chart", [&] { w.challenge_session()->stop(); }, "Không có biểu đồ để chọn mốc Replay.", "Thông báo"},
        {"no candles",
         [&] {
             chart = chart_of(w);
             chart->set_plot_data(tick_run(at(2024, 3, 4), 0, 30.0));
         },
         "Biểu đồ chưa có dữ liệu để chọn mốc Replay.", "Thông báo"},
        {"running",
         [&] {
             // Empties the list so that the new chart becomes the first, which is the one picking
             // works on; the chart without candles would otherwise answer again.
             w.set_chart_list({});
             chart = chart_of(w);
             chart->mark_backtest_running(true);
         },
         "Vui lòng tạm dừng Replay trước khi chọn mốc mới.", "Thông báo"},
    };
    for (const Row& r : rows) {
        r.arrange();
        // Comes after arrange(), so a popup caused by the setup is not counted as part of the
        // refusal.
        close_popups();
        w.activate_replay_point_mode();
        EXPECT_EQ(popups(), std::vector<QString>{QString::fromUtf8(r.text)}) << r.name;
        EXPECT_EQ(popup_titles(), std::vector<QString>{QString::fromUtf8(r.title)}) << r.name;
        EXPECT_FALSE(w.replay_point_mode_on()) << r.name;
        // A refusal must come before anything is changed, so the other chart modes stay as they
        // were.
        EXPECT_EQ(w.modes_cleared, 0) << r.name;
    }
    // Ends the pretended replay before the window is torn down.
    chart->mark_backtest_running(false);
}

TEST_F(ReplayStartTest, ActivationMarksTheLastCandleOnTheFirstChart) {
    StartWindow& w = loaded();
    ChartWidget* first = chart_of(w);
    ChartWidget* second = chart_of(w);
    // The second chart is made both active and focused, so picking must choose the first by its
    // place in the list and bring it forward.
    w.chart_area()->setActiveSubWindow(window_of(second));
    w.make_chart_active(second);
    w.set_chart_tool_mode(QStringLiteral("crosshair"));
    const long long n = first->plot_data()->height();
    // With at least two candles the last index is not 0 and cannot be mistaken for a default.
    ASSERT_GT(n, 1);
    // Scrolled back: the visible right edge lies before the last candle.
    view_of(first)->setXRange(0, double(n) / 2, 0.0);
    w.activate_replay_point_mode();

    EXPECT_TRUE(w.replay_point_mode_on());
    EXPECT_EQ(w.replay_cut_chart(), first);
    EXPECT_EQ(w.focused_chart(), first);
    EXPECT_EQ(w.chart_area()->activeSubWindow(), window_of(first));
    EXPECT_EQ(w.modes_cleared, 1);
    EXPECT_FALSE(w.chart_tool_mode().has_value());
    plot::RegionBand* band = w.replay_cut_band();
    plot::InfiniteLine* line = w.replay_cut_line();
    ASSERT_TRUE(band && line);
    // The view ends at n / 2, before the last candle, so the band cannot reach to the view's edge
    // and is one candle wide instead, from n - 1 to n.
    EXPECT_EQ(band->getRegion(), (plot::Range{double(n - 1), double(n)}));
    EXPECT_EQ(band->brush().color(), QColor(25, 30, 38, 92));
    EXPECT_EQ(band->zValue(), 900);
    // The band, its edges and the line take no mouse buttons, so clicks and drags pass through
    // them to the chart beneath.
    EXPECT_EQ(band->acceptedMouseButtons(), Qt::NoButton);
    for (plot::InfiniteLine* edge : band->lines()) {
        EXPECT_EQ(edge->pen().style(), Qt::NoPen);
        EXPECT_EQ(edge->acceptedMouseButtons(), Qt::NoButton);
    }
    EXPECT_EQ(line->value(), double(n - 1));
    EXPECT_EQ(line->angle(), 90);
    EXPECT_EQ(line->pen().color(), QColor("#FFB300"));
    EXPECT_EQ(line->pen().width(), 2);
    // Above the band's 900, so the line stays visible on the band's left edge.
    EXPECT_EQ(line->zValue(), 1000);
    EXPECT_FALSE(line->movable());
    EXPECT_EQ(line->acceptedMouseButtons(), Qt::NoButton);
    EXPECT_EQ(band->scene(), first->plot_widget()->plotScene());
    EXPECT_EQ(first->plot_widget()->viewport()->cursor().shape(), Qt::CrossCursor);

    // The picking chart does not pan on a drag; another chart does.
    auto* first_view = qobject_cast<CustomViewBox*>(view_of(first));
    auto* second_view = qobject_cast<CustomViewBox*>(view_of(second));
    ASSERT_TRUE(first_view && second_view);
    EXPECT_TRUE(first_view->_tv_pan_is_blocked());
    EXPECT_FALSE(second_view->_tv_pan_is_blocked());

    // Pressing again leaves one overlay, back at the last candle.
    view_of(first)->setXRange(0, double(n) + 20, 0.0);
    // Moves the line away to candle 3, so that finding it at n - 1 again shows that the second
    // activation placed it anew.
    w._on_replay_point_mouse_moved(scene_at(first, 3));
    w.activate_replay_point_mode();
    flush();
    int bands = 0;
    // Counts in the scene itself, because the window's pointer would not reveal a first band left
    // behind.
    for (QGraphicsItem* item : first->plot_widget()->plotScene()->items())
        if (dynamic_cast<plot::RegionBand*>(item)) ++bands;
    EXPECT_EQ(bands, 1);
    EXPECT_EQ(w.replay_cut_line()->value(), double(n - 1));
    // The view now ends near n + 20, and the band stretches to it instead of being one candle
    // wide; one unit is allowed for tolerance.
    EXPECT_GE(w.replay_cut_band()->getRegion().max, double(n) + 19);

    w._clear_replay_point_overlay();
    EXPECT_FALSE(w.replay_point_mode_on());
    EXPECT_EQ(w.replay_cut_chart(), nullptr);
    EXPECT_EQ(w.replay_cut_band(), nullptr);
    // The cursor is unset rather than replaced by an arrow, so the viewport takes its parent's
    // cursor again.
    EXPECT_FALSE(first->plot_widget()->viewport()->testAttribute(Qt::WA_SetCursor));
    EXPECT_FALSE(first_view->_tv_pan_is_blocked());
    w._clear_replay_point_overlay();  // nothing active: only the members
    EXPECT_FALSE(w.replay_point_mode_on());
}

TEST_F(ReplayStartTest, ScenePointsMapToCandlesInsideTheCandlePlotOnly) {
    StartWindow& w = loaded();
    ChartWidget* chart = picking(w, 8);
    const long long n = chart->plot_data()->height();
    struct Row {
        double x;
        long long want;
    };
    // The chart's view starts at candle 0; right of the last candle the line snaps back to it.
    const Row rows[] = {{2.4, 2}, {2.6, 3}, {0.2, 0}, {double(n) + 5, n - 1}, {double(n - 2), n - 2}};
    // The result is optional, and an empty one equals no number, so each row also proves that a
    // candle was found. Positions round to the nearest candle: 2.4 gives 2, 2.6 gives 3, and five
    // places past the end gives the last one.
    for (const Row& r : rows) EXPECT_EQ(w._replay_point_index_from_scene_pos(scene_at(chart, r.x)), r.want) << r.x;
    // Outside the candle plot's box (the axes, the panels below): none.
    const QRectF box = view_of(chart)->sceneBoundingRect();
    // The first point lies to the right of the box and the second below it, each centred in the
    // other direction, so a single coordinate outside is enough to refuse.
    EXPECT_FALSE(w._replay_point_index_from_scene_pos(QPointF(box.right() + 5, box.center().y())));
    EXPECT_FALSE(w._replay_point_index_from_scene_pos(QPointF(box.center().x(), box.bottom() + 5)));
    // The same kind of point was valid a moment ago; with picking ended there is no chart to map
    // it on.
    w._clear_replay_point_overlay();
    EXPECT_FALSE(w._replay_point_index_from_scene_pos(scene_at(chart, 2)));
}

TEST_F(ReplayStartTest, MovesFollowTheMouseAndALeftClickOnACandleSetsTheStart) {
    StartWindow& w = loaded();
    ChartWidget* chart = picking(w, 10);
    plot::GraphicsScene* scene = chart->plot_widget()->plotScene();
    // Remembered because picking overwrites the button's tooltip with the candle's time and has to
    // put this text back at the end.
    const QString tooltip = w.replay_point_button()->toolTip();

    // The signal is emitted directly, which tests the connection made on activation without
    // depending on a real pointer.
    emit scene->sigMouseMoved(scene_at(chart, 4.2));
    EXPECT_EQ(w.replay_cut_line()->value(), 4.0);
    const plot::Range band = w.replay_cut_band()->getRegion();
    EXPECT_EQ(band.min, 4.0);
    // The view reaches 10 candles past the end, so the band runs from the chosen candle to the
    // view's right edge.
    EXPECT_DOUBLE_EQ(band.max, view_of(chart)->viewRange().x.max);
    const frame::Column& times = chart->plot_data()->column("datetime");
    // The column stores plain integers in its own time unit, so they are converted to microseconds
    // before a date is made.
    const DateTime candle4 = DateTime::from_micros(unit_to_micros(times.i64()[4], times.type().unit));
    EXPECT_EQ(w.replay_point_button()->toolTip(),
              QString::fromUtf8("Click trái để chọn mốc Replay\n") + QString::fromStdString(candle4.strftime("%Y-%m-%d %H:%M:%S")));
    set_ui_language("en");
    // The tooltip text is made on each move, so the new language shows once the mouse moves again,
    // even over the same candle.
    emit scene->sigMouseMoved(scene_at(chart, 4.2));
    EXPECT_EQ(w.replay_point_button()->toolTip(),
              "Left-click to choose the Replay Point\n" + QString::fromStdString(candle4.strftime("%Y-%m-%d %H:%M:%S")));
    set_ui_language("vi");

    // Right clicks and clicks off the candle plot leave the mode on.
    int field_changes = 0;
    // Connected before the clicks, so any change the field announces along the way is counted.
    QObject::connect(w.start_date_field(), &QDateTimeEdit::dateTimeChanged, &w, [&] { ++field_changes; });
    const QDateTime field_before = w.start_date_field()->dateTime();
    plot::MouseClickEvent right(Qt::RightButton, {}, scene_at(chart, 6), {}, false);
    emit scene->sigMouseClicked(&right);
    const QRectF box = view_of(chart)->sceneBoundingRect();
    plot::MouseClickEvent off(Qt::LeftButton, {}, QPointF(box.right() + 5, box.center().y()), {}, false);
    emit scene->sigMouseClicked(&off);
    EXPECT_TRUE(w.replay_point_mode_on());
    EXPECT_EQ(w.start_date_field()->dateTime(), field_before);

    // A left click on candle 6, with the field's signals already blocked by a caller.
    w.refreshes.clear();
    // The click must put the field's blocked state back as it found it. Simply unblocking at the
    // end would pass with an unblocked field but fail here.
    w.start_date_field()->blockSignals(true);
    const frame::FramePtr filtered = w.processor()->filtered_data();
    plot::MouseClickEvent left(Qt::LeftButton, {}, scene_at(chart, 6.1), {}, false);
    emit scene->sigMouseClicked(&left);
    EXPECT_TRUE(left.isAccepted());
    EXPECT_TRUE(w.start_date_field()->signalsBlocked());
    w.start_date_field()->blockSignals(false);
    const DateTime candle6 = DateTime::from_micros(unit_to_micros(times.i64()[6], times.type().unit));
    EXPECT_EQ(w.start_date_field()->dateTime(), TimeUtils::to_qdatetime(candle6));
    // The date was set while the signals were blocked, and lifting the block does not send it
    // later. The start therefore takes effect through one path, the queued refresh.
    EXPECT_EQ(field_changes, 0);
    EXPECT_FALSE(w.replay_point_mode_on());
    EXPECT_EQ(w.replay_cut_line(), nullptr);
    EXPECT_EQ(w.replay_point_button()->toolTip(), tooltip);
    EXPECT_TRUE(w.refreshes.empty());  // queued, not run inside the click
    // Runs the queued refresh; its delay of 0 means that it was merely put off until the click had
    // been handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.refreshes, std::vector<int>{0});
    EXPECT_EQ(w.processor()->filtered_data(), filtered);  // the start goes through the refresh alone
    // The scene is no longer connected.
    emit scene->sigMouseMoved(scene_at(chart, 2));
    // The same event can be sent again, because what should stop it is the missing connection and
    // not its accepted state.
    emit scene->sigMouseClicked(&left);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.refreshes.size(), 1u);
}

// ---- the history jump ----

TEST(ReplayStartRules, CandleOfAPositionRoundsHalvesToEvenWithinTheCandles) {
    struct Row {
        double x;
        long long n;
        std::optional<long long> want;
    };
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -0.5 gives 0. The
    // result is then held between 0 and n - 1, so even 1e300 gives 9 of 10. No candles, NaN or
    // infinity give no result.
    const Row rows[] = {{2.5, 10, 2},  {3.5, 10, 4},  {-0.5, 10, 0}, {2.49, 10, 2},          {-5, 10, 0},
                        {15, 10, 9},   {0.7, 1, 0},   {4, 0, std::nullopt}, {NAN, 10, std::nullopt},
                        {1e300, 10, 9}, {-INFINITY, 10, std::nullopt}};
    for (const Row& r : rows) EXPECT_EQ(replay_point_candle(r.x, r.n), r.want) << r.x << " of " << r.n;
}

TEST(ReplayStartRules, TimeframeMinutes) {
    struct Row {
        std::optional<QString> code;
        long long minutes;
    };
    // The number may stand before or after the unit letter, in either case and with spaces around
    // it. A bare number means minutes, a bare letter means one unit, so W is 10080 and 3W is
    // 30240. Codes that cannot be read give 5, but 0H really gives 0.
    const Row rows[] = {{"15M", 15},  {"4h", 240},   {"2D", 2880}, {"90", 90},   {"M15", 15}, {"H7", 420},
                        {"W", 10080}, {"MN", 5},     {"", 5},      {std::nullopt, 5}, {" m5 ", 5}, {"0H", 0},
                        {"3W", 30240}, {"D1", 1440}, {"M3", 3},    {"H2", 120}};
    for (const Row& r : rows) EXPECT_EQ(VavororeZiz::_timeframe_to_minutes(r.code), r.minutes) << r.code.value_or("none").toStdString();
}

TEST_F(ReplayStartTest, OffsetIsTheActiveChartsCandleElseTheSetting) {
    StartWindow& w = loaded();
    struct Row {
        std::optional<QString> setting;
        long long minutes;
    };
    // A missing setting gives 5, and so does 0H: the parser returns 0 for it, but an offset of no
    // minutes is not accepted here.
    const Row rows[] = {{"M1", 1}, {std::nullopt, 5}, {"0H", 5}, {"H4", 240}};
    for (const Row& r : rows) {
        if (r.setting)
            w.settings()->set("Settings", "timeframe", *r.setting);
        else
            w.settings()->remove_option("Settings", "timeframe");
        EXPECT_EQ(w._get_timeframe_offset_minutes(), r.minutes) << r.setting.value_or("absent").toStdString();
    }
    // The setting was last written as H4, or 240 minutes, so a result of 60 has to come from the
    // chart.
    chart_of(w, "H1");
    EXPECT_EQ(w._get_timeframe_offset_minutes(), 60);
}

// Replaces the two dialogs of the history jump with recorders, so the tests run without a modal
// box. A jump can then be followed through the question, its answer and the warning or popup.
class HistoryJumpTest : public ReplayStartTest {
protected:
    StartWindow& ready() {
        StartWindow& w = loaded();
        // The handlers capture the fixture, which is fine because TearDown() destroys the window
        // first. The answer is read at the moment of the question, so a test can change it between
        // jumps.
        w.set_dialog(&WindowDialogs::confirm_history_jump, [this](const QString& title, const QString& text) {
            questions.push_back(title + "|" + text);
            return answer;
        });
        w.set_dialog(&WindowDialogs::warn_history_jump,
                     [this](const QString& title, const QString& text) { warnings.push_back(title + "|" + text); });
        // One row is enough, but it needs enough columns for the close time, which sits in column
        // 7.
        w.history_view()->history_table()->setRowCount(1);
        w.history_view()->history_table()->setColumnCount(18);
        return w;
    }
    // The table takes ownership of the item and deletes the one it replaces, so a test can set the
    // cell repeatedly.
    static void close_time(StartWindow& w, const QString& text) { w.history_view()->history_table()->setItem(0, 7, new QTableWidgetItem(text)); }
    // The jump as the row's menu asks it: with the row's close-time cell.
    static void jump_from_row(StartWindow& w) { w.on_view_trade_history_chart(w.history_view()->close_time_text(0)); }

    bool answer = true;
    std::vector<QString> questions, warnings;
};

TEST_F(HistoryJumpTest, RefusalsComeBeforeAndAfterTheQuestion) {
    StartWindow& w = ready();
    // In a challenge: refused before the question, and a direct jump does nothing.
    w.challenge_session()->start(std::nullopt, false, {});
    // A valid time, so the refusal can only be due to the challenge.
    close_time(w, "2024-03-05 14:20:00");
    jump_from_row(w);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(popups(), std::vector<QString>{QString::fromUtf8("Không thể quay lại biểu đồ lịch sử khi Challenge đang chạy.")});
    EXPECT_EQ(popup_titles(), std::vector<QString>{QString::fromUtf8("Chỉ chạy một chiều")});
    close_popups();
    // Skips the menu's checks, question and popup; the jump itself has to stop silently as well.
    w.jump_to_specific_time_for_history(at(2024, 3, 5, 14, 20));
    // A jump takes effect after a delay that is over by this time, so a wrongly started one would
    // show up here.
    run_events_for(200);
    EXPECT_TRUE(popups().empty());
    EXPECT_TRUE(w.refreshes.empty());
    w.challenge_session()->stop();

    // No: nothing.
    answer = false;
    jump_from_row(w);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], QString::fromUtf8("Xác nhận|Bạn có muốn xem lại biểu đồ tại thời điểm đóng lệnh này?\n"
                                              "(Cần bật hiển thị lịch sử trên chart)"));
    answer = true;

    // Close times that are missing or do not read.
    struct Row {
        const char* cell;
        const char* warning;
    };
    // The format is strict: unpadded numbers, a fraction of a second and a date that does not
    // exist are all refused, and the cell's text is quoted as written, angle brackets included. A
    // cell of spaces counts as missing.
    const Row rows[] = {
        {"   ", "Lỗi|Không tìm thấy thời gian đóng lệnh."},
        {"2024-1-5 9:03:00", "Lỗi|Thời gian không hợp lệ: \"2024-1-5 9:03:00\" không khớp định dạng %Y-%m-%d %H:%M:%S"},
        {"2024-03-05 14:20:00.5",
         "Lỗi|Thời gian không hợp lệ: \"2024-03-05 14:20:00.5\" không khớp định dạng %Y-%m-%d %H:%M:%S"},
        {"2024-02-30 14:20:00",
         "Lỗi|Thời gian không hợp lệ: \"2024-02-30 14:20:00\" không khớp định dạng %Y-%m-%d %H:%M:%S"},
        {"<b>x</b>", "Lỗi|Thời gian không hợp lệ: \"<b>x</b>\" không khớp định dạng %Y-%m-%d %H:%M:%S"},
    };
    for (const Row& r : rows) {
        warnings.clear();
        close_time(w, r.cell);
        jump_from_row(w);
        EXPECT_EQ(warnings, std::vector<QString>{QString::fromUtf8(r.warning)}) << r.cell;
    }
    warnings.clear();
    // A row with no item at all in the column must give the same warning as a blank cell.
    w.history_view()->history_table()->takeItem(0, 7);
    jump_from_row(w);
    EXPECT_EQ(warnings, std::vector<QString>{QString::fromUtf8("Lỗi|Không tìm thấy thời gian đóng lệnh.")});
    set_ui_language("en");
    warnings.clear();
    close_time(w, "2024-1-5 9:03:00");
    jump_from_row(w);
    EXPECT_EQ(warnings, std::vector<QString>{"Error|Invalid time: \"2024-1-5 9:03:00\" does not match the format %Y-%m-%d %H:%M:%S"});
    set_ui_language("vi");
    run_events_for(200);
    EXPECT_TRUE(w.refreshes.empty());
    EXPECT_FALSE(w.master_replay_time() == at(2024, 3, 5, 15, 20));

    // The level start point locked: asked first, refused after Yes, the replay not paused.
    ChartWidget* master = chart_of(w);
    master->mark_backtest_running(true);
    // Forces the answer of the override above, so no real level lock has to be set up.
    w.level_locked = true;
    questions.clear();
    close_time(w, "2024-03-05 14:20:00");
    jump_from_row(w);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(popups(), std::vector<QString>{QString::fromUtf8(
                            "Không thể nhảy tới thời điểm khác khi Level Training đang khóa mốc Replay.")});
    EXPECT_EQ(popup_titles(), std::vector<QString>{QString::fromUtf8("Mốc Replay đã khóa")});
    // The refusal comes before the jump pauses anything, so the replay goes on as it was.
    EXPECT_TRUE(master->is_backtest_running());
    master->mark_backtest_running(false);
}

TEST_F(HistoryJumpTest, JumpPausesAtOnceAndLandsOneCandleLaterWithinTheData) {
    StartWindow& w = ready();
    // An H1 chart makes the offset 60 minutes, so a close at 14:20 lands at 15:20.
    ChartWidget* master = chart_of(w, "H1");
    w.refreshes.clear();
    master->mark_backtest_running(true);
    w.processor()->mark_windowed(true);  // a window that already serves the time reads nothing
    close_time(w, "2024-03-05 14:20:00");
    jump_from_row(w);
    // Paused before any event has run, so the replay cannot move on during the delay before the
    // jump.
    EXPECT_FALSE(master->is_backtest_running());
    EXPECT_EQ(w.toggles, 0);
    EXPECT_TRUE(w.refreshes.empty());
    // Nothing may happen after 100 ms, and after 150 ms more the jump must be done, which brackets
    // the delay without fixing its exact length.
    run_events_for(100);
    EXPECT_TRUE(w.refreshes.empty());
    run_events_for(150);
    EXPECT_EQ(w.master_replay_time(), at(2024, 3, 5, 15, 20));
    EXPECT_EQ(w.start_date_field()->dateTime(), TimeUtils::to_qdatetime(at(2024, 3, 5, 15, 20)));
    EXPECT_EQ(w.refreshes, std::vector<int>{400});
    EXPECT_FALSE(master->is_backtest_running());
    w.processor()->mark_windowed(false);

    // Within one candle of the data's end: the data's last time; before its start: the first.
    struct Row {
        DateTime close;
        bool global_bounds;
        DateTime want;
    };
    // 23:30 plus 60 minutes would be 00:30 on the next day and is held at the last tick, 23:59:30.
    // 1 March 00:00 becomes 01:00, still before the data, and is raised to 4 March 00:00.
    const Row rows[] = {{at(2024, 3, 5, 23, 30), true, at(2024, 3, 5, 23, 59, 30)},
                        {at(2024, 3, 5, 23, 30), false, at(2024, 3, 5, 23, 59, 30)},
                        {at(2024, 3, 1), true, at(2024, 3, 4)},
                        {at(2024, 3, 1), false, at(2024, 3, 4)}};
    for (const Row& r : rows) {
        if (!r.global_bounds) {
            // Without a source range the limits must come from the loaded ticks. They hold the
            // same two days, so both ways give the same answer.
            w.processor()->set_source_range(std::nullopt, std::nullopt);
        }
        w.refreshes.clear();
        w.jump_to_specific_time_for_history(r.close);
        run_events_for(200);
        EXPECT_EQ(w.master_replay_time(), r.want) << r.close.to_qstring().toStdString() << r.global_bounds;
        EXPECT_EQ(w.refreshes.size(), 1u);
        // Put back for the following row, which may rely on the source range again.
        w.processor()->set_source_range(at(2024, 3, 4), at(2024, 3, 5, 23, 59, 30));
    }
}

}  // namespace
}  // namespace tessaro::test
