// The instant refresh and what it relies on: the bucket of the fast re-cut (the bars it keeps
// and the partial bar it rebuilds agree with a full resample), the refusals, the reuse of the
// chart in place, the first chart window, the snap to the replay anchor, the synchronisation
// of the followers and the saved look of a chart.

#include "chart_window_fixtures.h"

#include "app/charts/chart_look_managers.h"
#include "app/charts/chart_window_rules.h"
#include "app/charts/custom_mdi_sub_window.h"
#include "app/main_window/window_chart_look_managers.h"
#include "drawing/chart_drawing_manager.h"
#include "indicators/ui/indicator_manager.h"
#include "data/bars.h"
#include "platform/base/error.h"
#include "support/json.h"

#include <QTimer>

namespace tessaro::test {
namespace {

// The codes on which the fast re-cut is compared with the full resample. M3 is not among them: the
// tests below use it as the code that has no bucket and cannot be resampled.
constexpr const char* TIMEFRAMES[] = {"M1", "M2", "M5", "M15", "M30", "H1", "H4", "H7", "D1", "W"};

// Each row gives a moment and the opening of the bar that holds it. A moment exactly on an opening
// belongs to the bar it opens, as 10:05 does for M5, and the last microsecond before 10:45 still
// belongs to the M15 bar of 10:30. Weeks open on Monday, so Sunday 2024-03-10 13:00 goes back to
// 2024-03-04.
TEST(ChartRecut, BucketStartsCountAsTheBarResamplingCounts) {
    struct Row {
        const char* tf;
        DateTime end;
        DateTime start;
    };
    const Row rows[] = {
        {"W", at(2024, 3, 10, 13), at(2024, 3, 4)},
        {"W", at(2024, 3, 4), at(2024, 3, 4)},
        {"D1", at(2024, 3, 6, 17, 45, 12), at(2024, 3, 6)},
        {"H4", at(2024, 3, 4, 15, 30), at(2024, 3, 4, 12)},
        // H7 windows run from 1970-01-01 00:00: on 2024-03-04 they open at 02:00, 09:00, 16:00, 23:00.
        {"H7", at(2024, 3, 4, 6, 59), at(2024, 3, 4, 2)},
        {"H7", at(2024, 3, 4, 15, 30), at(2024, 3, 4, 9)},
        {"H7", at(2024, 3, 4, 22, 10), at(2024, 3, 4, 16)},
        {"M15", at(2024, 3, 4, 10, 44, 59, 999999), at(2024, 3, 4, 10, 30)},
        {"M5", at(2024, 3, 4, 10, 5), at(2024, 3, 4, 10, 5)},
    };
    for (const Row& row : rows) EXPECT_EQ(bar_bucket_start(QString::fromLatin1(row.tf), row.end), row.start) << row.tf;
    // An unknown code gives no start at all rather than a default one; the fast re-cut has to give
    // up on such a timeframe.
    EXPECT_FALSE(bar_bucket_start(QStringLiteral("M3"), at(2024, 3, 4)));
}

// Gives the refresh tests a window with two days of ticks and a start date, but no chart: each
// test adds the charts it needs, so those about an empty window can use the same setup.
class RefreshTest : public ChartWindowTest {
protected:
    ChartsWindow& loaded(DateTime start = at(2024, 3, 5, 18, 7)) {
        ChartsWindow& w = make_charts_window();
        load(w, two_days());
        set_start(w, start);
        return w;
    }
    // A chart over the bars of `tf` up to `anchor`, standing at `anchor`.
    std::unique_ptr<ChartWidget> chart_at(ChartsWindow& w, const QString& tf, DateTime anchor) {
        // The chart is built directly and belongs to the returned pointer. It does not go through
        // add_new_chart, so a test can call the re-cut on it without the window's own refresh
        // taking part.
        auto chart = std::make_unique<ChartWidget>(w.processor()->resample_data(tf, anchor, true), anchor, tf,
                                                   nullptr, &w.chart_host());
        // The re-cut is only granted up to the time the chart stands at, so the cursor has to
        // agree with the bars cut above. An end one second later is refused.
        chart->edit_cursor().current_time = anchor;
        return chart;
    }
    // Compares two frames cell by cell over the bar columns. The heights are asserted first
    // because the loop takes its row count from `got` and would otherwise read beyond a shorter
    // `want`. An ASSERT here leaves only this helper, so the calling test goes on to its next
    // case.
    static void expect_same_bars(const frame::FramePtr& got, const frame::FramePtr& want, const QString& what) {
        ASSERT_TRUE(got) << what.toStdString();
        ASSERT_EQ(got->height(), want->height()) << what.toStdString();
        for (const char* name : BAR_COLUMNS) {
            const frame::Column& a = got->column(name);
            const frame::Column& b = want->column(name);
            for (int64_t r = 0; r < got->height(); ++r)
                ASSERT_DOUBLE_EQ(a.as_double(r), b.as_double(r)) << what.toStdString() << " " << name << " row " << r;
        }
    }
};

// Uses the full resample as the reference: for each timeframe, one chart standing at 23:50 is cut
// back to three earlier moments, and each result must equal the bars resampled from the ticks to
// that same moment.
TEST_F(RefreshTest, FastRecutGivesTheBarsOfAFullResampleOnEveryTimeframe) {
    ChartsWindow& w = loaded();
    const DateTime anchor = at(2024, 3, 5, 23, 50);
    for (const char* code : TIMEFRAMES) {
        const QString tf = QString::fromLatin1(code);
        auto chart = chart_at(w, tf, anchor);
        // The ends are not in rising order: 22:10:15 follows 15:30 on the same chart, so a call
        // that trimmed the chart's own bars would spoil the next one. 15:30 is itself a bucket
        // start for M30, 22:10:15 falls inside an M1 bar, and 06:59 on the first day leaves D1 and
        // W with nothing but the rebuilt partial bar.
        for (DateTime end : {at(2024, 3, 5, 15, 30), at(2024, 3, 5, 22, 10, 15), at(2024, 3, 4, 6, 59)}) {
            const frame::FramePtr fast = w._fast_resample_existing_chart_to_time(chart.get(), tf, end);
            expect_same_bars(fast, w.processor()->resample_data(tf, end, true), tf + " " + end.to_qstring());
        }
    }
}

// Changes one condition at a time and puts it back before the next, with a granted call in
// between, so that each refusal can be put down to the one condition that changed.
TEST_F(RefreshTest, FastRecutGivesUpWhereItDoesNotApply) {
    ChartsWindow& w = loaded();
    const DateTime anchor = at(2024, 3, 5, 12);
    auto chart = chart_at(w, "M5", anchor);
    EXPECT_FALSE(w._fast_resample_existing_chart_to_time(nullptr, "M5", anchor));
    // The bars of an M5 chart cannot serve another timeframe, even a coarser one.
    EXPECT_FALSE(w._fast_resample_existing_chart_to_time(chart.get(), "M15", anchor));
    // One second past the chart's own time is already too late; the next line shows that the time
    // itself is still accepted.
    EXPECT_FALSE(w._fast_resample_existing_chart_to_time(chart.get(), "M5", anchor.add_seconds(1)));
    EXPECT_TRUE(w._fast_resample_existing_chart_to_time(chart.get(), "M5", anchor));

    // Windowed data: bars cut from another window generation do not count.
    w.processor()->mark_windowed(true);
    // With windowed data the chart's generation has to match the processor's. Marking it stale
    // breaks the match, and taking over the current generation makes the same call succeed again.
    chart->mark_data_window_stale();
    EXPECT_FALSE(w._fast_resample_existing_chart_to_time(chart.get(), "M5", anchor));
    chart->set_data_window_generation(w.processor()->window_generation());
    EXPECT_TRUE(w._fast_resample_existing_chart_to_time(chart.get(), "M5", anchor));
    // Back to unwindowed data, so the refusals below do not depend on the generation.
    w.processor()->mark_windowed(false);

    // The chart itself is set to M3, so the requested timeframe matches the chart's and the
    // refusal comes from the unknown code, not from a mismatch.
    chart->set_timeframe("M3");
    EXPECT_FALSE(w._fast_resample_existing_chart_to_time(chart.get(), "M3", anchor));
    chart->set_timeframe("M5");
    // Holds on to the tick frame while the processor is without one, so that the same frame can be
    // handed back at the end.
    const frame::FramePtr ticks = w.processor()->filtered_data();
    w.processor()->set_filtered_data(nullptr);
    EXPECT_FALSE(w._fast_resample_existing_chart_to_time(chart.get(), "M5", anchor));
    w.processor()->set_filtered_data(ticks);
}

// Works with two ticks only, so that each part of the result can be told apart: the bars kept from
// the chart, the bar rebuilt from ticks, and the case where neither exists.
TEST_F(RefreshTest, BucketWithoutTicksKeepsTheEarlierBarsAndTheArraysAreConvertedOnce) {
    ChartsWindow& w = make_charts_window();
    // Ticks at 10:00:00 and 10:07:00 only; the 10:05 bucket up to 10:06 holds none.
    load(w, make_ticks({{at(2024, 3, 4, 10), 1.0, 1.5, 1}, {at(2024, 3, 4, 10, 7), 2.0, 2.5, 3}}));
    // At 10:07 this chart has two bars, 10:00 and 10:05. Cutting it to 10:06 drops the 10:05 bar,
    // finds no tick between 10:05 and 10:06 to rebuild it from, and leaves the 10:00 bar alone.
    auto chart = chart_at(w, "M5", at(2024, 3, 4, 10, 7));
    const frame::FramePtr kept = w._fast_resample_existing_chart_to_time(chart.get(), "M5", at(2024, 3, 4, 10, 6));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->height(), 1);
    // Read after the first re-cut, which has already converted the ticks to arrays. The later cut
    // from the same tick frame must find those arrays on the chart and leave the count unchanged.
    const int64_t builds = w.processor()->tick_array_build_count();
    EXPECT_EQ(chart->tick_arrays_source(), w.processor()->filtered_data());
    // A single tick stamped at the bucket start makes a bar of equal prices.
    const frame::FramePtr one = w._fast_resample_existing_chart_to_time(chart.get(), "M5", at(2024, 3, 4, 10, 0));
    // The end equals the bucket start, so no earlier bar is kept and the tick at 10:00:00 has to
    // count as inside the range. Bid 1.0 and ask 1.5 then fill all four prices of their side.
    ASSERT_TRUE(one);
    ASSERT_EQ(one->height(), 1);
    for (const char* name : {"open", "high", "low", "close"}) EXPECT_EQ(one->column(name).as_double(0), 1.0) << name;
    for (const char* name : {"ask_open", "ask_high", "ask_low", "ask_close"}) EXPECT_EQ(one->column(name).as_double(0), 1.5);
    EXPECT_EQ(w.processor()->tick_array_build_count(), builds);
    // Before the first tick and without kept bars: nothing to show.
    EXPECT_FALSE(w._fast_resample_existing_chart_to_time(chart.get(), "M5", at(2024, 3, 4, 9, 59)));
}

// ---- the refresh's checks ----

class LockingWindow : public ChartsWindow {
public:
    using ChartsWindow::ChartsWindow;
    // With these defaults nothing is locked and the question is answered with yes, so a test sets
    // only the flag it is about.
    bool strict = false, locked = false, waiting = false, lock_required = false, confirm = true;
    std::vector<QString> committed;
    bool _fund_challenge_strict_active() override { return strict; }
    bool _training_replay_locked_for_current_symbol() override { return locked; }
    bool _level_training_waiting_for_start() override { return waiting; }
    bool _training_date_lock_required() override { return lock_required; }
    // Answers in place of the question to the user, so a test can confirm or decline without a
    // dialog holding up the event loop.
    bool _confirm_training_replay_anchor(const std::optional<DateTime>&) override { return confirm; }
    // Keeps the committed moments in order, which lets a test see both that a commit happened and
    // that no further one did.
    void _commit_training_replay_lock(const std::optional<DateTime>& t) override { committed.push_back(t->to_qstring()); }
};

// Runs the refresh on a window whose locks and question are set by flags, with one chart already
// open at 2024-03-05 12:00.
class RefreshChecksTest : public RefreshTest {
protected:
    LockingWindow& locking() {
        // The window is stored in the fixture's own pointer, replacing the one before. The cast
        // below holds because the object has just been created as a LockingWindow.
        charts_window = std::make_unique<LockingWindow>(options());
        auto& w = static_cast<LockingWindow&>(*charts_window);
        load(w, two_days());
        set_start(w, at(2024, 3, 5, 12));
        w.add_new_chart();
        flush();
        // The load's own notices (shown on a timer, late on a loaded machine) are put away, so a
        // case reads only the popups its refresh shows.
        run_events_for(120);
        // findChildren returns a list of its own, so deleting the popups while walking through it
        // does not disturb the loop.
        for (CustomPopup* popup : w.findChildren<CustomPopup*>()) delete popup;
        return w;
    }
    // Gives the title of the last popup found, or an empty string without one. The refusal test
    // first asserts that there is exactly one text, so title and text belong to the same popup.
    static QString popup_title(QWidget& w) {
        const auto popups = w.findChildren<CustomPopup*>();
        return popups.isEmpty() ? QString() : popups.back()->windowTitle();
    }
};

// Each row brings a fresh window into one state that forbids the refresh, then checks the notice
// shown at once and, after the event loop has run, that bars, running state, master time and
// commits are untouched.
TEST_F(RefreshChecksTest, RefusalsShowTheirTextsAndScheduleNothing) {
    struct Row {
        const char* name;
        std::function<void(LockingWindow&)> arrange;
        QString text;
        QString title;
    };
    // The order of the checks shows in P2: its chart is running as well, yet the notice is that of
    // the level lock, not the one of P3. In P5 the start of 2024-03-01 lies before the first tick,
    // so the ticks are there but no bar comes out of them.
    const Row rows[] = {
        {"P1 strict challenge", [](LockingWindow& w) { w.strict = true; },
         QString::fromUtf8("Không thể cập nhật/cắt lại mốc Replay khi Challenge đang chạy."),
         QString::fromUtf8("Replay đã khóa")},
        {"P2 level lock", [](LockingWindow& w) { w.locked = true; w.chart_list()[0]->mark_backtest_running(true); },
         QString::fromUtf8("Mốc Replay đã khóa trong Level Training.\n\nHãy tiếp tục replay tới cuối dữ liệu hoặc "
                           "chuyển sang mã khác để chọn mốc mới."),
         QString::fromUtf8("Mốc Replay đã khóa")},
        {"P3 running", [](LockingWindow& w) { w.chart_list()[0]->mark_backtest_running(true); },
         QString::fromUtf8("Không thể cập nhật biểu đồ!\n\nLý do: Hệ thống Replay đang chạy.\n→ Vui lòng nhấn nút "
                           "'Tạm dừng' (Pause) trước khi cập nhật."),
         QString::fromUtf8("Thông báo")},
        {"P4 no data", [](LockingWindow& w) { w.processor()->set_filtered_data(nullptr); },
         QString::fromUtf8("Không có dữ liệu! Vui lòng chọn lại ngày bắt đầu và ấn cập nhật lại"),
         QString::fromUtf8("Thông báo")},
        {"P5 no bars", [](LockingWindow& w) { set_start(w, at(2024, 3, 1)); },
         QString::fromUtf8("Không có dữ liệu cho khung thời gian này"), QString::fromUtf8("Thông báo")},
        {"P6 unknown timeframe",
         [](LockingWindow& w) {
             // An exclusive button group does not let its checked button be unchecked, so
             // exclusivity is lifted for the moment. With no timeframe ticked the refresh falls
             // back on the chart's own, here M3, and the error text names it.
             w.timeframe_buttons()->setExclusive(false);
             for (QAbstractButton* b : w.timeframe_buttons()->buttons()) b->setChecked(false);
             w.timeframe_buttons()->setExclusive(true);
             w.chart_list()[0]->set_timeframe("M3");
         },
         QString::fromUtf8("Lỗi xử lý dữ liệu: TF không hợp lệ: M3"), QString::fromUtf8("Thông báo")},
    };
    for (const Row& row : rows) {
        LockingWindow& w = locking();
        ChartWidget* chart = w.chart_list()[0];
        const frame::FramePtr bars = chart->bars();
        const std::optional<DateTime> master = w.master_replay_time();
        row.arrange(w);
        // Read after the row's arrangement, since P2 and P3 set the replay running themselves: a
        // refusal must neither pause nor start it.
        const bool running = chart->is_backtest_running();
        w.refresh_chart_instantly(0);
        const auto texts = popup_texts(w);
        ASSERT_EQ(texts.size(), 1u) << row.name;
        EXPECT_EQ(texts[0], row.text) << row.name;
        EXPECT_EQ(popup_title(w), row.title) << row.name;
        // Gives a deferred replacement time to run if one had been scheduled; without this wait
        // the unchanged bars below would prove nothing.
        run_events_for(120);
        EXPECT_EQ(chart->bars(), bars) << row.name;
        EXPECT_EQ(chart->is_backtest_running(), running) << row.name;
        // A refusal after the bars were asked for leaves the master time with the bars it shows.
        EXPECT_EQ(w.master_replay_time(), master) << row.name;
        EXPECT_TRUE(w.committed.empty()) << row.name;
        // The window is destroyed and its pending events are run before the next row, so no late
        // event of one row reaches the next.
        charts_window.reset();
        flush();
    }
}

// While a level waits for its start, a running replay is paused instead of being refused as in P3.
// Declining the question then leaves the bars as they are and shows no popup.
TEST_F(RefreshChecksTest, AwaitedLevelStartPausesTheReplayAndADeclinedQuestionEndsQuietly) {
    LockingWindow& w = locking();
    ChartWidget* chart = w.chart_list()[0];
    chart->mark_backtest_running(true);
    w.waiting = true;
    w.lock_required = true;
    w.confirm = false;
    const frame::FramePtr bars = chart->bars();
    w.refresh_chart_instantly(0);
    EXPECT_FALSE(chart->is_backtest_running());
    EXPECT_TRUE(popup_texts(w).empty());
    // The bars are compared once the deferred step would have run, not straight after the call.
    run_events_for(120);
    EXPECT_EQ(chart->bars(), bars);

    // Confirmed: committed once the bars are found.
    w.confirm = true;
    set_start(w, at(2024, 3, 5, 9));
    w.refresh_chart_instantly(0);
    // Checked without running events, so the commit happens within the call itself. The single
    // entry also proves that the declined refresh before it committed nothing; otherwise 12:00
    // would stand ahead of 09:00.
    EXPECT_EQ(w.committed, (std::vector<QString>{at(2024, 3, 5, 9).to_qstring()}));
}

// ---- the deferred replacement ----

TEST_F(RefreshTest, ReuseReplacesTheBarsOfTheSameChartInTheSameWindow) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    flush();
    // A QPointer turns null when its object is destroyed, so the checks below notice a chart that
    // was deleted and replaced by a new one.
    QPointer<ChartWidget> chart = w.chart_list()[0];
    QMdiSubWindow* sub = window_of(chart);
    tick_timeframe(w, "M5");
    set_start(w, at(2024, 3, 5, 9, 7));
    chart->mark_backtest_running(false);
    w.refresh_chart_instantly(0);
    run_events_for(200);  // the step and its follow-up snap
    ASSERT_EQ(w.chart_list().size(), 1u);
    EXPECT_EQ(w.chart_list()[0], chart.data());
    EXPECT_EQ(window_of(chart), sub);
    EXPECT_EQ(w.chart_area()->subWindowList().size(), 1);
    EXPECT_EQ(chart->timeframe(), "M5");
    EXPECT_EQ(chart->current_time(), at(2024, 3, 5, 9, 7));
    EXPECT_EQ(w.master_replay_time(), at(2024, 3, 5, 9, 7));
    EXPECT_EQ(w.master_replay_speed(), 1);
    EXPECT_TRUE(chart->is_master());
    EXPECT_EQ(w.focused_chart(), chart.data());
    EXPECT_EQ(dynamic_cast<CustomMdiSubWindow*>(sub)->windowTitle(), QString::fromUtf8("Biểu đồ XAUUSD M5 (1)"));
    const frame::Column& times = chart->bars()->column("datetime");
    // The anchor 09:07 falls in the M5 bar that opens at 09:05, so that bar is the last. The
    // expected time is converted to the column's own unit before the raw values are compared.
    EXPECT_EQ(times.as_double(times.size() - 1), double(micros_to_unit(at(2024, 3, 5, 9, 5).micros(), times.type().unit)));
    // The visible window is placed by the shared snap rule, so that it ends at the replay bar.
    EXPECT_EQ(chart->start_idx(), snap_start_index(*chart->backtest_idx(), chart->num_candles()));

    // A second refresh on the same tick frame converts no tick arrays.
    const int64_t builds = w.processor()->tick_array_build_count();
    // Moves only the start date. The tick frame stays the same, so the arrays from the first
    // refresh are still valid and the count must not rise.
    set_start(w, at(2024, 3, 5, 8, 2));
    w.refresh_chart_instantly(0);
    run_events_for(120);
    EXPECT_EQ(w.processor()->tick_array_build_count(), builds);
    EXPECT_EQ(chart->current_time(), at(2024, 3, 5, 8, 2));
}

// A follower re-cut alone would be put back on the master's time at its next step: with a
// follower active the refresh moves the whole replay, the master and its followers.
TEST_F(RefreshTest, RefreshingWithAFollowerActiveMovesTheWholeReplay) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    w.add_new_chart();
    flush();
    // The second chart is a follower. Making it active is what sets this case apart from a refresh
    // with the master in front.
    w.make_chart_active(w.chart_list()[1]);
    set_start(w, at(2024, 3, 5, 6));
    w.refresh_chart_instantly(0);
    run_events_for(120);
    EXPECT_EQ(w.chart_list()[1]->current_time(), at(2024, 3, 5, 6));
    EXPECT_EQ(w.chart_list()[0]->current_time(), at(2024, 3, 5, 6));
    EXPECT_EQ(w.master_replay_time(), at(2024, 3, 5, 6));
    // The follower keeps its window number 2: the refresh gives it new bars but does not change
    // its place among the charts.
    EXPECT_EQ(dynamic_cast<CustomMdiSubWindow*>(window_of(w.chart_list()[1]))->windowTitle(),
              QString::fromUtf8("Biểu đồ XAUUSD M1 (2)"));
}

TEST_F(RefreshTest, WithoutChartsTheStepBuildsTheOneMasterWindow) {
    ChartsWindow& w = loaded();
    w.refresh_chart_instantly(0);
    // The master time is set within the call, before the deferred step has built any chart.
    EXPECT_EQ(w.master_replay_time(), at(2024, 3, 5, 18, 7));
    // A chart added before the step runs is master of an empty list too; the step's chart takes
    // the front and is then the only master, followed by the other.
    w.add_new_chart();
    // Still one chart: the step scheduled by the refresh has not run yet, so `added` is the chart
    // from add_new_chart and is the master for now.
    ASSERT_EQ(w.chart_list().size(), 1u);
    ChartWidget* added = w.chart_list()[0];
    run_events_for(200);
    ASSERT_EQ(w.chart_list().size(), 2u);
    ChartWidget* built = w.chart_list()[0];
    EXPECT_NE(built, added);
    EXPECT_TRUE(built->is_master());
    EXPECT_FALSE(added->is_master());
    EXPECT_TRUE(window_of(built)->isMaximized());
    EXPECT_EQ(dynamic_cast<CustomMdiSubWindow*>(window_of(built))->windowTitle(),
              QString::fromUtf8("Biểu đồ XAUUSD M1 (1)"));
    EXPECT_EQ(w.focused_chart(), built);
    // disconnect returns true only if there was such a connection, so this proves that the new
    // master's time signal drives the chart added earlier.
    EXPECT_TRUE(QObject::disconnect(built, &ChartWidget::endTimeChanged, added, &ChartWidget::on_end_time_changed));
}

// The chart is closed between the refresh and its deferred step. The step then finds the chart it
// was meant for gone and must not build a new one, although the list is as empty as in the test
// above.
TEST_F(RefreshTest, AChartClosedBeforeTheStepIsLeftAlone) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    flush();
    w.refresh_chart_instantly(0);
    window_of(w.chart_list()[0])->close();
    run_events_for(200);
    EXPECT_TRUE(w.chart_list().empty());
    EXPECT_TRUE(w.chart_area()->subWindowList().isEmpty());
}

TEST_F(RefreshTest, ThinWindowIsWidenedOnceByDoublingItsDepth) {
    // Depth in days before and after. The depth is doubled but kept between 3 and 365: 5 becomes
    // 10, 1 would become 2 and is raised to 3, 300 would become 600 and is cut to 365, and 0 is
    // raised to 3.
    const std::pair<double, double> rows[] = {{1.0, 3.0}, {5.0, 10.0}, {300.0, 365.0}, {0.0, 3.0}};
    for (auto [before, after] : rows) {
        ChartsWindow& w = loaded();
        tick_timeframe(w, "H4");  // a dozen bars: a thin window
        w.processor()->mark_windowed(true);
        w.processor()->widen_window_before(before);
        // The source data begins on 2024-03-04 and the start is 18:07 on the next day, more than a
        // day later, so there is earlier data to widen into.
        w.processor()->set_source_range(at(2024, 3, 4), w.processor()->global_max_date());
        w.refresh_chart_instantly(0);
        EXPECT_EQ(w.processor()->window_before_days(), after) << before;
        charts_window.reset();
        flush();
    }
    // Within the first day of the data there is no widening.
    ChartsWindow& w = loaded(at(2024, 3, 4, 20));
    // The start is now 20:00 on the first day. H4 shows even fewer bars than before, but the depth
    // of 1.0 stays because the start is less than a day after the beginning of the source.
    tick_timeframe(w, "H4");
    w.processor()->mark_windowed(true);
    w.processor()->widen_window_before(1.0);
    w.processor()->set_source_range(at(2024, 3, 4), w.processor()->global_max_date());
    w.refresh_chart_instantly(0);
    EXPECT_EQ(w.processor()->window_before_days(), 1.0);
}

// Covers the three cases of a jump to 03:00: the first chart is manual and stands elsewhere, so it
// becomes automatic; the second is manual but already at 03:00, so it stays manual; the third was
// automatic and remains so.
TEST_F(RefreshTest, ManualScaleChartsThatJumpScaleAutomatically) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    w.add_new_chart();
    w.add_new_chart();
    flush();
    for (ChartWidget* c : w.chart_list()) c->set_auto_adjust_y(false);
    w.chart_list()[1]->edit_cursor().current_time = at(2024, 3, 5, 3);
    w.chart_list()[2]->set_auto_adjust_y(true);
    w._enable_auto_y_before_date_jump(at(2024, 3, 5, 3));
    EXPECT_TRUE(w.chart_list()[0]->auto_adjust_y());
    EXPECT_FALSE(w.chart_list()[1]->auto_adjust_y());
    EXPECT_TRUE(w.chart_list()[2]->auto_adjust_y());
}

// ---- snap, sync and the saved look ----

TEST_F(RefreshTest, SnapFindsTheAnchorBarOnlyWhenNoneIsSetAndEndsTheWindowThere) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    flush();
    ChartWidget* chart = w.chart_list()[0];
    const frame::Column& times = chart->bars()->column("datetime");
    struct Row {
        std::optional<DateTime> time;
        long long expected;
    };
    const long long last = chart->bars()->height() - 1;
    // A time inside a bar finds that bar: 20 seconds after the opening of bar 57 gives 57. A time
    // before all bars gives the first, and one after all bars, or no time at all, gives the last.
    const Row rows[] = {{DateTime::from_micros(unit_to_micros(times.i64()[57], times.type().unit)).add_seconds(20), 57},
                        {at(2024, 3, 1), 0},
                        {at(2024, 4, 1), last},
                        {std::nullopt, last}};
    for (const Row& row : rows) {
        // The index is cleared for every row, because a set index would be kept and the time never
        // looked at. The scrolled state is likewise set each time, so that clearing it can be
        // seen.
        chart->set_replay_bar(std::nullopt);
        chart->edit_cursor().current_time = row.time;
        chart->set_num_candles(200);
        chart->set_scrolled_to_history(true);
        w._snap_chart_to_replay_anchor(chart, true);
        EXPECT_EQ(chart->backtest_idx(), row.expected);
        // The window of 200 ends at the found bar and cannot begin before the first: for bar 57,
        // 57 + 1 - 200 is negative and becomes 0.
        EXPECT_EQ(chart->start_idx(), std::max(0LL, row.expected + 1 - 200));
        EXPECT_FALSE(chart->is_scrolled_to_history());
        EXPECT_TRUE(chart->plot_data() && chart->plot_data()->height() > 0);
    }
    // A set index is kept whatever the time; 5 candles count as 10.
    chart->set_replay_bar(900);
    chart->edit_cursor().current_time = at(2024, 3, 1);
    chart->set_num_candles(5);
    w._snap_chart_to_replay_anchor(chart, false);
    EXPECT_EQ(chart->backtest_idx(), 900);
    // With 5 candles raised to 10, the window that ends at bar 900 starts at 900 + 1 - 10 = 891.
    EXPECT_EQ(chart->start_idx(), 891);
}

// Moves only the master's cursor and calls the synchronisation by hand, then checks the followers'
// time, their last bar and the quote given to the engine.
TEST_F(RefreshTest, FollowersTakeTheMastersMomentAndTheEngineItsQuote) {
    ChartsWindow& w = loaded();
    tick_timeframe(w, "M1");
    w.add_new_chart();
    tick_timeframe(w, "M1");
    w.add_new_chart();
    tick_timeframe(w, "M30");
    w.add_new_chart();
    flush();
    ChartWidget* master = w.chart_list()[0];
    // A moment inside a bar and between two ticks, which tells the bar's opening at 10:00, the
    // last tick at 10:00:30 and the moment itself apart.
    master->edit_cursor().current_time = at(2024, 3, 5, 10, 0, 45);
    w.chart_list()[1]->set_num_candles(101);
    w.sync_all_charts_to_current_time();
    for (ChartWidget* follower : {w.chart_list()[1], w.chart_list()[2]}) {
        EXPECT_EQ(follower->current_time(), at(2024, 3, 5, 10, 0, 45));
        const frame::Column& times = follower->bars()->column("datetime");
        // The forming bar is shown, M1 included.
        EXPECT_EQ(DateTime::from_micros(unit_to_micros(times.i64()[*follower->backtest_idx()], times.type().unit)),
                  at(2024, 3, 5, 10));
        // The replay bar is also the last one, so a follower holds no bar from after the master's
        // moment.
        EXPECT_EQ(*follower->backtest_idx(), times.size() - 1);
    }
    // The visible window is redrawn around the current bar, ending at it.
    const frame::FramePtr& shown = w.chart_list()[1]->plot_data();
    ASSERT_TRUE(shown && shown->height() > 0);
    const frame::Column& bar_times = w.chart_list()[1]->bars()->column("datetime");
    EXPECT_EQ(shown->column("datetime").as_double(shown->height() - 1),
              bar_times.as_double(*w.chart_list()[1]->backtest_idx()));
    // The tick at or before 10:00:45 is the one of 10:00:30.
    const frame::FramePtr& ticks = w.processor()->filtered_data();
    // The ticks come every 30 seconds from 2024-03-04 00:00. 10:00:30 on the next day is 122,430
    // seconds later, which makes row 4081.
    const int64_t row = (at(2024, 3, 5, 10, 0, 30).micros() - at(2024, 3, 4).micros()) / 30'000'000;
    EXPECT_EQ(w.engine()->latest_bid(), ticks->column("bid").as_double(row));
    EXPECT_EQ(w.engine()->latest_ask(), ticks->column("ask").as_double(row));

    // A chart that fails (an unknown timeframe) keeps what it had; the next one is synchronised.
    w.chart_list()[1]->set_timeframe("M3");
    master->edit_cursor().current_time = at(2024, 3, 5, 11, 0, 5);
    w.sync_all_charts_to_current_time();
    // The time of the failing chart moves along with the master even though its bars cannot be cut
    // for M3.
    EXPECT_EQ(w.chart_list()[1]->current_time(), at(2024, 3, 5, 11, 0, 5));
    EXPECT_EQ(w.chart_list()[2]->current_time(), at(2024, 3, 5, 11, 0, 5));
    const frame::Column& third = w.chart_list()[2]->bars()->column("datetime");
    EXPECT_EQ(DateTime::from_micros(unit_to_micros(third.i64()[third.size() - 1], third.type().unit)),
              at(2024, 3, 5, 11));

    // One chart, or a master without a time: nothing happens.
    w.trading_desk()->set_quote(1.0, w.trading_desk()->ask());
    master->edit_cursor().current_time.reset();
    w.sync_all_charts_to_current_time();
    EXPECT_EQ(w.engine()->latest_bid(), 1.0);
}

// Takes the place of the window's look managers. Reading yields one indicator and no drawings, or
// throws on demand; restoring changes nothing on the chart and only writes down what was passed
// and in which order.
class RecordingLook : public ChartLookManagers {
public:
    std::vector<std::string> calls;
    bool fail_reads = false;
    json::Value indicator_configs(ChartWidget&, json::Allocator& a) override {
        if (fail_reads) throw Error("broken");
        // The values are built with the caller's allocator, so the list can become part of the
        // captured document and live as long as it does.
        json::Value list(rapidjson::kArrayType);
        json::Value one(rapidjson::kObjectType);
        one.AddMember("name", json::make_string(std::string_view("EMA"), a), a);
        list.PushBack(one, a);
        return list;
    }
    json::Value drawing_objects(ChartWidget&, json::Allocator&) override {
        if (fail_reads) throw Error("broken");
        return json::Value(rapidjson::kArrayType);
    }
    void load_and_add_indicators(ChartWidget&, const json::Value& c) override { calls.push_back("indicators:" + json::write(c)); }
    void load_and_add_objects(ChartWidget&, const json::Value& o, double hours) override {
        calls.push_back("objects:" + json::write(o) + "@" + std::to_string(int(hours)));
    }
};

TEST(ChartLookRules, RestoredValuesAreNormalised) {
    const auto v = [](const char* text) { return json::parse(text); };
    // Numbers and strings holding a whole number are taken, with 10 as the lower limit: 2.7 ends
    // at 10, as 5 does. Zero, null and text that is not a whole number, such as "150.5", give the
    // default of 200. 5000 shows that large counts are not cut.
    const std::pair<const char*, int> counts[] = {{"5", 10},     {"2.7", 10},     {"\"150\"", 150}, {"0", 200},
                                                  {"null", 200}, {"\"abc\"", 200}, {"\"150.5\"", 200}, {"5000", 5000}};
    for (auto [text, n] : counts) {
        const json::Document d = v(text);
        EXPECT_EQ(restored_num_candles(&d), n) << text;
    }
    EXPECT_EQ(restored_num_candles(nullptr), 200);
    // Letter case does not matter, and a mode other than line ends as candlestick, an unknown word
    // or an empty string included.
    const std::pair<const char*, const char*> modes[] = {
        {"\"LINE\"", "line"}, {"\"Candlestick\"", "candlestick"}, {"\"bars\"", "candlestick"}, {"\"\"", "candlestick"}};
    for (auto [text, mode] : modes) {
        const json::Document d = v(text);
        EXPECT_EQ(restored_chart_mode(&d), mode) << text;
    }
    EXPECT_EQ(restored_right_margin(nullptr, 84.0), 84.0);
    EXPECT_EQ(restored_right_margin(nullptr, 0.0), 84.0);
    // The 99 passed as the chart's margin never comes out: a saved 0 or null gives 84, not the
    // current margin. Text that is no number gives no value, which on restoring leaves the chart's
    // margin alone.
    const std::pair<const char*, std::optional<double>> margins[] = {
        {"0", 84.0}, {"\"120\"", 120.0}, {"\"wide\"", std::nullopt}, {"null", 84.0}, {"130.5", 130.5}};
    for (auto [text, margin] : margins) {
        const json::Document d = v(text);
        EXPECT_EQ(restored_right_margin(&d, 99.0), margin) << text;
    }
}

TEST_F(RefreshTest, CaptureAndRestoreCarryTheLookOverToAFreshChart) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    flush();
    ChartWidget* chart = w.chart_list()[0];
    // Without managers the lists are empty and the three scalars are there, in order.
    json::Document bare = w._capture_chart_visual_state(chart);
    EXPECT_EQ(json::write(bare),
              R"({"indicators":[],"objects":[],"chart_mode":"candlestick","num_candles":200,"auto_adjust_y":true})");

    auto look = std::make_shared<RecordingLook>();
    w.set_chart_looks(look);
    look->fail_reads = true;
    // An error while reading indicators or drawings does not spoil the capture: the lists stay
    // empty and the three scalars are still written, just as without managers.
    EXPECT_EQ(json::write(w._capture_chart_visual_state(chart)), json::write(bare));
    look->fail_reads = false;
    // All three scalars are moved away from their defaults, so that a value lost on the way would
    // show as the default.
    chart->restore_chart_mode("line");
    chart->set_num_candles(150);
    chart->set_auto_adjust_y(false);
    json::Document state = w._capture_chart_visual_state(chart);
    EXPECT_EQ(json::write(state),
              R"({"indicators":[{"name":"EMA"}],"objects":[],"chart_mode":"line","num_candles":150,"auto_adjust_y":false})");

    w.add_new_chart();
    flush();
    ChartWidget* fresh = w.chart_list()[1];
    fresh->set_scrolled_to_history(true);
    w._restore_chart_visual_state(fresh, &state, 2.0);
    EXPECT_EQ(fresh->chart_mode(), "line");
    EXPECT_EQ(fresh->num_candles(), 150);
    // The saved manual scale is not applied at once: the chart scales automatically after the
    // restore, and the wanted value, false, waits in a dynamic property.
    EXPECT_TRUE(fresh->auto_adjust_y());
    EXPECT_EQ(fresh->property("_restore_desired_auto_y"), QVariant(false));
    EXPECT_FALSE(fresh->is_scrolled_to_history());
    // The restored chart ends its visible window at the latest position it allows, and is no
    // longer marked as scrolled back.
    EXPECT_EQ(fresh->start_idx(), fresh->_tv_max_start_idx());
    // An empty drawing list leaves the drawings alone.
    EXPECT_EQ(look->calls, (std::vector<std::string>{R"(indicators:[{"name":"EMA"}])"}));

    // This state lacks a candle count and has a margin that cannot be read. The two are treated
    // differently: the count goes from 150 back to the default of 200, while the margin keeps its
    // 70.
    json::Document drawings = json::parse(R"({"objects":[{"type":"line"}],"right_margin_px":"wide"})");
    fresh->restore_tv_right_margin_px(70.0);
    w._restore_chart_visual_state(fresh, &drawings, 2.0);
    EXPECT_EQ(look->calls.back(), R"(objects:[{"type":"line"}]@2)");
    EXPECT_EQ(fresh->tv_right_margin_px(), 70.0);
    EXPECT_EQ(fresh->num_candles(), 200);

    // Nothing for no or an empty state; a state that is not a record fails after the candle count.
    json::Document empty = json::parse("{}");
    // 77 is neither the default nor a saved value, so it shows whether a restore touched the chart
    // at all.
    fresh->set_num_candles(77);
    w._restore_chart_visual_state(fresh, &empty);
    w._restore_chart_visual_state(fresh, nullptr);
    EXPECT_EQ(fresh->num_candles(), 77);
    // A list with one element is not empty and so gets past the check that ends the two calls
    // above quietly. The candle count has already been reset to 200 when the error is thrown.
    json::Document list = json::parse("[1]");
    EXPECT_EQ(error_of([&] { w._restore_chart_visual_state(fresh, &list); }),
              QString::fromUtf8("Trạng thái biểu đồ không phải bản ghi"));
    EXPECT_EQ(fresh->num_candles(), 200);
}

// The same round trip with the window's real managers: an indicator and a line are captured from
// one chart, restored on another and captured again, and both captures must agree.
TEST_F(RefreshTest, TheWindowsLookManagersCarryIndicatorsAndDrawingsToAFreshChart) {
    ChartsWindow& w = loaded();
    ASSERT_NE(std::dynamic_pointer_cast<WindowChartLookManagers>(w.chart_looks()), nullptr);
    w.add_new_chart();
    flush();
    ChartWidget* chart = w.chart_list()[0];
    auto* indicators = dynamic_cast<indicators::IndicatorManager*>(chart->indicator_manager());
    auto* drawings = dynamic_cast<drawing::ChartDrawingManager*>(chart->drawing_manager());
    ASSERT_NE(indicators, nullptr);
    ASSERT_NE(drawings, nullptr);
    ASSERT_TRUE(indicators->add_indicator({{"name", "EMA"}, {"params", QVariantMap{{"period", 21}}}}));
    // Puts the line's first point in the middle of the shown bars and its second five units to the
    // right.
    const double x = double(chart->plot_data()->height()) / 2.0;
    drawings->add_object("line", {QVariant(QPointF(x, 2050.0)), QVariant(QPointF(x + 5.0, 2060.0))});
    ASSERT_EQ(drawings->objects.size(), 1u);

    const json::Document state = w._capture_chart_visual_state(chart);
    ASSERT_EQ(json::find(state, "indicators")->Size(), 1u);
    ASSERT_EQ(json::find(state, "objects")->Size(), 1u);

    w.add_new_chart();
    flush();
    ChartWidget* fresh = w.chart_list()[1];
    w._restore_chart_visual_state(fresh, &state, 0.0);
    auto* fresh_indicators = dynamic_cast<indicators::IndicatorManager*>(fresh->indicator_manager());
    auto* fresh_drawings = dynamic_cast<drawing::ChartDrawingManager*>(fresh->drawing_manager());
    ASSERT_EQ(fresh_indicators->items.size(), 1u);
    ASSERT_EQ(fresh_drawings->objects.size(), 1u);
    // What the fresh chart would save is what was saved.
    const json::Document again = w._capture_chart_visual_state(fresh);
    // Comparing the written text covers every saved field and the order of the fields, so nothing
    // may be added, lost or rounded on the way through the second chart.
    EXPECT_EQ(json::write(*json::find(again, "objects")), json::write(*json::find(state, "objects")));
    EXPECT_EQ(json::write(*json::find(again, "indicators")), json::write(*json::find(state, "indicators")));

    // The staged restore: cleared, then added in batches, then placed.
    WindowChartLookManagers& look = *std::dynamic_pointer_cast<WindowChartLookManagers>(w.chart_looks());
    // Clearing is a step of its own, because adding does not clear: the caller has to empty the
    // chart before the first batch.
    look.clear_objects(*fresh);
    EXPECT_TRUE(fresh_drawings->objects.empty());
    look.add_saved_objects(*fresh, *json::find(state, "objects"));
    // The same batch once more. Adding neither replaces nor drops equal drawings, so the chart
    // ends with two, and they are placed by one update after the last batch.
    look.add_saved_objects(*fresh, *json::find(state, "objects"));
    look.update_objects(*fresh);
    EXPECT_EQ(fresh_drawings->objects.size(), 2u);
}

}  // namespace
}  // namespace tessaro::test
