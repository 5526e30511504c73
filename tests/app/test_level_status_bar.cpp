// The level status bar: its layout and first texts, the refresh cycle and its metrics cache, the
// carousel and the unlock list, the click targets and the roadmap, the theme and the icons.

#include "level_status_fixtures.h"

#include "support/clock.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "widgets/premium_hud_card.h"
#include "widgets/readable_colour.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace tessaro::test {
namespace {

// Builds a real bar on a fake host and a fixed clock, so that tests can drive refreshes, timers
// and clicks and count what the bar asks of its host.
class BarTest : public testing::Test {
protected:
    void TearDown() override { set_ui_language(QStringLiteral("vi")); }

    // The host's training flag is set first because the constructor already acts on it. The parent
    // is shown at the end, since isVisible() on a child is true only when its ancestors are shown
    // as well. The returned reference is valid until the fixture ends or make_bar is called again.
    LevelTrainingStatusBar& make_bar(bool training = true) {
        host.training = training;
        _bar = std::make_unique<LevelTrainingStatusBar>(host, &_parent);
        _parent.resize(1400, 70);
        _parent.show();
        return *_bar;
    }

    // Declared before the bar, which keeps a reference to it, so that it is destroyed after the
    // bar.
    FakeLevelHost host;
    FixedClock clock;
    // Member order matters: this needs the clock above it, and it is in place before a bar is
    // built and until that bar is gone.
    ScopedClock scoped{clock};
    QWidget _parent;
    // The bar has two owners, this pointer and its Qt parent. Being the last member it is
    // destroyed first and detaches itself from _parent; in the other order the parent would delete
    // the bar and this pointer would delete it again.
    std::unique_ptr<LevelTrainingStatusBar> _bar;
};

// With training off the constructor lays out and themes the bar but runs no refresh, so the texts
// checked here are the built-in ones.
TEST_F(BarTest, BuiltOffIsHiddenWithItsFirstTextsAndNoTimer) {
    LevelTrainingStatusBar& bar = make_bar(false);
    EXPECT_EQ(bar.objectName(), "LevelTrainingStatusBar");
    EXPECT_TRUE(bar.testAttribute(Qt::WA_StyledBackground));
    EXPECT_EQ(bar.height(), 58);
    EXPECT_EQ(bar.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_FALSE(bar.isVisible());
    for (QTimer* t : {bar._refresh_timer, bar._unlock_timer, bar._condition_timer}) EXPECT_FALSE(t->isActive());
    EXPECT_EQ(bar._refresh_timer->interval(), 1000);
    EXPECT_EQ(bar._unlock_timer->interval(), 4300);
    EXPECT_EQ(bar._condition_timer->interval(), 4600);
    EXPECT_EQ(bar.level_title->text(), "LEVEL 1");
    EXPECT_EQ(bar.profile_pill->text(), QString::fromUtf8("· FOUNDATION"));
    EXPECT_EQ(bar.level_subtitle->text(), QString::fromUtf8("Rèn luyện có lộ trình"));
    EXPECT_EQ(bar.progress_pages[0].primary->text(), QString::fromUtf8("—"));
    EXPECT_EQ(bar.progress_pages[0].percent->text(), "0%");
    EXPECT_EQ(bar.unlock_counter->text(), "1/1");
    EXPECT_EQ(bar.unlock_dots->text(), QString::fromUtf8("•"));
    // isHidden() reads the widget's own flag, so it can tell the two pages apart even though the
    // bar around them is not visible.
    EXPECT_TRUE(bar.progress_pages[1].page->isHidden());
    EXPECT_FALSE(bar.progress_pages[0].page->isHidden());

    auto* root = bar.layout();
    const int stretches[] = {24, 33, 30, 23};
    // layout() returns a plain QLayout, and stretch factors exist only on the box layout, hence
    // the cast.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<QBoxLayout*>(root)->stretch(i), stretches[i]);
    EXPECT_EQ(root->contentsMargins(), QMargins(5, 3, 5, 3));
    EXPECT_EQ(root->spacing(), 7);
    EXPECT_EQ(bar.progress_viewport->height(), 44);
    EXPECT_EQ(bar.objective_icon->size(), QSize(36, 36));
    EXPECT_EQ(bar.unlock_icon->size(), QSize(36, 36));
    EXPECT_EQ(bar.level_detail_btn->size(), QSize(20, 28));
    EXPECT_EQ(bar.unlock_prev->width(), 16);
    EXPECT_EQ(bar.level_card->accent(), QColor("#17A56B"));  // themed "Mint Minimal" at once
    for (QToolButton* b : {bar.unlock_prev, bar.unlock_next, bar.progress_pages[0].detail, bar.progress_pages[1].detail})
        EXPECT_EQ(b->objectName(), "carouselButton");
}

// The test never calls refresh, so the level, profile and subtitle can only come from the refresh
// made during construction.
TEST_F(BarTest, BuiltOnShowsTheFirstRefreshAndRunsItsTimers) {
    host.profile = QStringLiteral("DISCIPLINED");
    host.level = 3;
    LevelTrainingStatusBar& bar = make_bar(true);
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(bar._refresh_timer->isActive());
    EXPECT_TRUE(bar._condition_timer->isActive());
    EXPECT_EQ(bar.level_title->text(), "LEVEL 3");
    EXPECT_EQ(bar.profile_pill->text(), QString::fromUtf8("· DISCIPLINED"));
    EXPECT_EQ(bar.level_subtitle->text(), QString::fromUtf8("Rèn luyện kỷ luật"));
    EXPECT_EQ(bar.level_badge->level(), 3);
    EXPECT_EQ(bar.objective_value->toolTip(), bar.objective_value->text());
    // DISCIPLINED level 3 unlocks a single text: no rotation.
    EXPECT_EQ(bar.unlock_value->text(), QString::fromUtf8("Tối đa 3 vị thế đồng thời"));
    EXPECT_FALSE(bar._unlock_timer->isActive());
}

// One bar is taken through all the rows, so each refresh must also replace what the previous
// profile and level left behind. An unknown profile gets the general subtitle, and without unlock
// texts of its own a level below 6 is told to go on, while 6 and above read as fully unlocked.
TEST_F(BarTest, SubtitlesAndUnlockFallbacksFollowProfileAndLevel) {
    struct Row {
        const char* profile;
        long long level;
        const char* subtitle;
        const char* unlock;
        const char* counter;
    };
    const Row rows[] = {
        {"FOUNDATION", 5, "Xây nền tảng & kỷ luật", "Toàn bộ mức đòn bẩy", "1/6"},
        {"PRO", 2, "Duy trì hiệu suất", "Toàn bộ công cụ chuyên nghiệp", "1/1"},
        {"GUEST", 6, "Rèn luyện có lộ trình", "Toàn bộ chức năng đã mở", "1/1"},
        {"GUEST", 2, "Rèn luyện có lộ trình", "Tiếp tục hoàn thành level hiện tại", "1/1"},
        {"PRO", 9, "Duy trì hiệu suất", "Toàn bộ chức năng đã mở", "1/1"},
    };
    LevelTrainingStatusBar& bar = make_bar(true);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.profile);
        host.profile = QString::fromLatin1(r.profile);
        host.level = r.level;
        bar.refresh(true);
        EXPECT_EQ(bar.level_subtitle->text(), QString::fromUtf8(r.subtitle));
        EXPECT_EQ(bar.unlock_value->text(), QString::fromUtf8(r.unlock));
        EXPECT_EQ(bar.unlock_counter->text(), QString::fromLatin1(r.counter));
        // Rotation runs only when there is more than one text to rotate, so the timer must start
        // and stop again as the rows change.
        EXPECT_EQ(bar._unlock_timer->isActive(), QString::fromLatin1(r.counter) != "1/1");
    }
    // The labels are not rewritten by the language switch itself; the forced refresh after it
    // brings the English texts.
    set_ui_language(QStringLiteral("en"));
    host.profile = QStringLiteral("PRO");
    host.level = 2;
    bar.refresh(true);
    EXPECT_EQ(bar.unlock_value->text(), "All professional tools");
    EXPECT_EQ(bar.level_subtitle->text(), "Sustaining performance");
}

TEST_F(BarTest, SwitchingOffHidesStopsAndARefreshWithTrainingOffWritesNothing) {
    LevelTrainingStatusBar& bar = make_bar(true);
    // The level changes together with the switch off, so a title that still reads LEVEL 1 shows
    // that the refresh stopped before writing.
    host.level = 4;
    host.training = false;
    bar.refresh(true);
    EXPECT_FALSE(bar.isVisible());
    for (QTimer* t : {bar._refresh_timer, bar._unlock_timer, bar._condition_timer}) EXPECT_FALSE(t->isActive());
    EXPECT_EQ(bar.level_title->text(), "LEVEL 1");
    EXPECT_FALSE(bar._unlock_items.isEmpty());  // kept for the next switch on
}

// The timer's path catches the error and reports it, where refresh itself lets it through. Two
// failing ticks give one line on stderr, so a lasting fault does not repeat it every second.
TEST_F(BarTest, AFailingTickKeepsWhatItWroteAndIsReportedOnce) {
    LevelTrainingStatusBar& bar = make_bar(true);
    host.level = 2;
    host.requirements_fail = true;
    testing::internal::CaptureStderr();
    bar._refresh_from_timer();
    bar._refresh_from_timer();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Tessaro core] level status bar refresh: no requirement table\n");
    EXPECT_EQ(bar.level_badge->level(), 1);  // the snapshot failed before anything was written
    EXPECT_THROW(bar.refresh(true), Error);  // a direct caller sees the failure
    host.requirements_fail = false;
    bar._refresh_from_timer();
    EXPECT_EQ(bar.level_title->text(), "LEVEL 2");
    // A successful tick clears the flag, which ends the silence about failures.
    EXPECT_FALSE(bar._refresh_failure_reported);
}

// The cache is fresh while its age is below 4.0 seconds: 3.9 still serves the stored metrics, and
// exactly 4.0 fetches again.
TEST_F(BarTest, MetricsAreCachedForFourSecondsAndRefetchedWhenForcedOrEmptied) {
    LevelTrainingStatusBar& bar = make_bar(false);
    // Reset after construction so that only the calls below are counted.
    host.fetches = 0;
    bar._get_metrics();
    EXPECT_EQ(host.fetches, 1);
    clock.set_monotonic(1003.9);
    bar._get_metrics();
    EXPECT_EQ(host.fetches, 1);
    clock.set_monotonic(1004.0);  // exactly 4.0 s
    bar._get_metrics();
    EXPECT_EQ(host.fetches, 2);
    bar._get_metrics(true);
    EXPECT_EQ(host.fetches, 3);
    bar.invalidate_metrics();
    EXPECT_FALSE(bar._cached_metrics);
    bar._get_metrics();
    EXPECT_EQ(host.fetches, 4);

    // A failed fetch leaves the cache empty instead of keeping the older metrics. The forced call
    // and the plain one after it therefore both reach the host, which takes the count from 4 to 6.
    host.metrics_fail = true;
    EXPECT_FALSE(bar._get_metrics(true));
    EXPECT_FALSE(bar._get_metrics());  // an empty cache is never fresh
    EXPECT_EQ(host.fetches, 6);
}

// The order inside a refresh is the drawdown check first, then the snapshot. If the check resets
// the level, the metrics fetched for it are out of date and must be dropped before the snapshot
// reads them.
TEST_F(BarTest, TheDrawdownCheckThatResetsEmptiesTheCacheBeforeTheSnapshot) {
    LevelTrainingStatusBar& bar = make_bar(true);
    host.req = Req().max_dd(5);
    host.metrics->level_max_dd_pct = 9;
    host.fetches = 0;
    host.enforce = [&] {
        host.metrics->level_max_dd_pct = 0;  // the reset starts the level window afresh
        return true;
    };
    // Ten seconds outlast the cache, so even this unforced refresh fetches once for the check and,
    // after the reset empties the cache, once more for the snapshot.
    clock.advance_seconds(10);
    bar.refresh(false);
    EXPECT_EQ(host.fetches, 2);
    // 9.00 here would mean that the page was filled from the metrics taken before the reset.
    EXPECT_EQ(bar.progress_pages[size_t(bar._progress_page_index)].primary->text(), "0.00 / 5.00");

    // A reset that demotes and refreshes the bar itself in the middle of the refresh.
    bool reset = false;
    host.metrics->level_max_dd_pct = 9;
    // The check calls back into refresh while the outer refresh is still running. The reset flag
    // ends the recursion at the second call. Afterwards the outer refresh must not put its older
    // level or metrics over what the inner one wrote.
    host.enforce = [&] {
        if (reset) return false;
        reset = true;
        host.level = 2;
        host.metrics->level_max_dd_pct = 0;
        bar.refresh(true);
        return true;
    };
    bar.refresh(true);
    // The lambda refers to the local reset flag, so it is removed before that flag goes out of
    // scope.
    host.enforce = nullptr;
    EXPECT_EQ(bar.level_title->text(), "LEVEL 2");
    EXPECT_EQ(bar.level_badge->level(), 2);
    EXPECT_EQ(bar.objective_value->text(), QString::fromUtf8("Đủ điều kiện · chờ hệ thống xác nhận lên cấp"));
    EXPECT_EQ(bar._last_objective_state, QStringLiteral("ready"));
    EXPECT_EQ(bar.unlock_counter->text(), "1/4");
}

TEST_F(BarTest, AnUnchangedRefreshWritesNothingAndFetchesOncePerFourSeconds) {
    host.req = Req().practice_minutes(30).min_trades(5).max_dd(10);
    host.pending = 12;
    host.trades = 2;
    LevelTrainingStatusBar& bar = make_bar(true);
    // One refresh beforehand lets any first-time writes happen, so that the counts taken next
    // describe a settled bar.
    bar.refresh(false);
    // A copy, not a reference; otherwise the comparison below would set the live counters against
    // themselves.
    const HudWriteCounts before = bar.counts;
    const long long badge = bar.level_badge->repaint_requests();
    const long long spark = bar.level_spark->repaint_requests();
    host.fetches = 0;
    for (int i = 0; i < 8; ++i) {
        clock.advance_seconds(1.0);
        bar.refresh(false);
    }
    EXPECT_EQ(bar.counts.set_text, before.set_text);
    EXPECT_EQ(bar.counts.set_style_sheet, before.set_style_sheet);
    EXPECT_EQ(bar.level_badge->repaint_requests(), badge);
    EXPECT_EQ(bar.level_spark->repaint_requests(), spark);
    // Eight steps of one second cover two cache lifetimes of four seconds, so at most two fetches
    // can fall due.
    EXPECT_LE(host.fetches, 2);
}

// Goals (time, min_trades, pf) show a percentage and turn complete, while limits (max_trades, dd,
// streak) show a word for kept or exceeded, and their percent is the share of the limit used.
TEST_F(BarTest, CarouselItemsValuesStatesAndFallback) {
    LevelTrainingStatusBar& bar = make_bar(false);
    using R = LevelConditionRow;
    LevelSnapshot snap;
    // Eight rows give seven items because the unknown name is skipped. The trade count text is cut
    // while the percent uses the full value: 15.9 shows as 15, yet 15.9/20 is 79.5 and gives 80.
    // 4/3 is held at 100, and 0/0 counts as 100 without a division.
    snap.conditions = {R{"time", false, 45, 90}, R{"min_trades", true, 5, 5}, R{"pf", false, 1.234, 1.5},
                       R{"max_trades", true, 15.9, 20}, R{"dd", true, 4.5, 5}, R{"streak", false, 4, 3},
                       R{"other", true, 1, 1}, R{"max_trades", true, 0, 0}};
    const std::vector<ProgressItem> items = bar._build_progress_items(snap);
    struct Row {
        const char* key;
        const char* value;
        int pct;
        const char* percent_text;
        const char* status;
        const char* state;
    };
    const Row expected[] = {
        {"time", "45m / 1h 30m", 50, "50%", "Đang thực hiện", "normal"},
        {"min_trades", "5 / 5", 100, "100%", "Đã đạt", "complete"},
        {"pf", "1.23 / 1.50", 82, "82%", "Đang thực hiện", "normal"},
        {"max_trades", "15 / 20", 80, "ĐẠT", "Còn trong giới hạn", "warning"},  // 79.5 rounds to 80
        {"dd", "4.50 / 5.00", 90, "ĐẠT", "Còn trong giới hạn", "warning"},
        {"streak", "4 / 3", 100, "VƯỢT", "Vượt giới hạn", "breach"},
        {"max_trades", "0 / 0", 100, "ĐẠT", "Còn trong giới hạn", "warning"},
    };
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(items[i].key, expected[i].key);
        EXPECT_EQ(items[i].value, QString::fromUtf8(expected[i].value));
        EXPECT_EQ(items[i].pct, expected[i].pct);
        EXPECT_EQ(items[i].percent_text, QString::fromUtf8(expected[i].percent_text));
        EXPECT_EQ(items[i].status, QString::fromUtf8(expected[i].status));
        EXPECT_EQ(items[i].state, expected[i].state);
    }
    // 62.5 goes down to 62 and 63.5 up to 64, which sets this rounding apart from std::lround,
    // where 62.5 would give 63.
    for (const auto& [used, pct] : {std::pair{62.5, 62}, {63.5, 64}}) {  // half to even
        LevelSnapshot one;
        one.conditions = {R{"dd", true, used, 100}};
        EXPECT_EQ(bar._build_progress_items(one)[0].pct, pct);
    }

    // When no row is known the carousel still needs one item, so it shows the level as a whole
    // with the snapshot's own percent.
    LevelSnapshot none;
    none.percent = 37;
    none.conditions = {R{"other", true, 1, 1}};
    const std::vector<ProgressItem> fallback = bar._build_progress_items(none);
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0].key, "level");
    EXPECT_EQ(fallback[0].pct, 37);
    EXPECT_EQ(fallback[0].percent_text, "37%");
    // Titles and state words are looked up each time the items are built, so the next call is
    // already in English without a refresh.
    set_ui_language(QStringLiteral("en"));
    EXPECT_EQ(bar._build_progress_items(none)[0].title, "Level progress");
    EXPECT_EQ(bar._build_progress_items(snap)[5].percent_text, "BREACH");
}

TEST_F(BarTest, PageStylingFollowsStateAndThemeAndRestylesOnlyOnAChange) {
    LevelTrainingStatusBar& bar = make_bar(false);
    const ProgressPage& page = bar.progress_pages[0];
    bar._style_progress_state(page, QStringLiteral("breach"));
    EXPECT_EQ(page.bar->styleSheet(),
              "QProgressBar#levelProgress { background:#D5DEE5; border:1px solid #C1CED7; border-radius:4px; }"
              "QProgressBar#levelProgress::chunk { background:qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 #E9283B, "
              "stop:1 #FF6070); border-radius:3px; }");
    // The percentage, the state line and the figure are small text: the state's red in its shade
    // that reads on the card.
    EXPECT_EQ(page.percent->styleSheet(), "color:#A31C29; font-size:14px; font-weight:900;");
    EXPECT_EQ(page.hint->styleSheet(), "color:#A31C29; font-size:9px;");
    EXPECT_EQ(page.primary->styleSheet(), "color:#A31C29; font-size:14px; font-weight:800;");
    // Setting a style sheet makes Qt polish the widget again, so the same state on the same theme
    // must not set one; the counter stays where it was.
    const long long sheets = bar.counts.set_style_sheet;
    bar._style_progress_state(page, QStringLiteral("breach"));
    EXPECT_EQ(bar.counts.set_style_sheet, sheets);

    // The state is breach before and after the theme change, so comparing the state alone is not
    // enough: the new theme has to bring its own colours.
    bar.apply_theme(QStringLiteral("Midnight"));
    bar._style_progress_state(page, QStringLiteral("breach"));
    EXPECT_EQ(page.percent->styleSheet(), "color:#FF8390; font-size:14px; font-weight:900;");
    bar._style_progress_state(page, QStringLiteral("normal"));
    // The preset's muted caption, in the shade that reads on the card's ground.
    EXPECT_EQ(page.hint->styleSheet(), "color:#99AAB6; font-size:9px;");
    EXPECT_EQ(page.primary->styleSheet(), "color:#EAF2FB; font-size:14px; font-weight:800;");
    EXPECT_TRUE(page.bar->styleSheet().contains("stop:0 #19C86F, stop:0.60 #34DE89, stop:1 #66E8A7)"));
    bar._style_progress_state(page, QStringLiteral("warning"));
    EXPECT_EQ(page.percent->styleSheet(), "color:#F5B941; font-size:14px; font-weight:900;");
}

// Adds a bar with two conditions, the smallest carousel that can slide.
class CarouselTest : public BarTest {
protected:
    // 10 of 30 minutes and 1 of 5 trades leave two items, time first. Events are pumped so that
    // the layout gives the viewport its real size before a slide works with it.
    LevelTrainingStatusBar& two_item_bar() {
        host.req = Req().practice_minutes(30).min_trades(5);
        host.pending = 10;
        host.trades = 1;
        LevelTrainingStatusBar& bar = make_bar(true);
        pump_events_for(20);
        return bar;
    }
    // Returns the page now on screen. _progress_page_index picks one of the two page widgets,
    // while _progress_index picks the item shown on it; with more than two items the two would not
    // run in step.
    static QWidget* front(LevelTrainingStatusBar& bar) { return bar.progress_pages[size_t(bar._progress_page_index)].page; }
};

// The next item is written to the hidden page, both pages move together, and the roles are swapped
// only when the slide finishes.
TEST_F(CarouselTest, AStepSlidesTheNextItemInAndSwapsThePages) {
    LevelTrainingStatusBar& bar = two_item_bar();
    EXPECT_EQ(bar.progress_pages[0].detail->text(), QString::fromUtf8("1/2  ▾"));
    EXPECT_EQ(bar.progress_pages[0].detail->toolTip(),
              QString::fromUtf8("Chuyển điều kiện; bấm vào ô LEVEL để xem toàn bộ tiến độ"));
    EXPECT_EQ(bar.progress_pages[0].page->size(), bar.progress_viewport->size());

    bar._step_progress();
    EXPECT_TRUE(bar._progress_sliding);
    EXPECT_EQ(bar._progress_index, 1);
    EXPECT_EQ(bar._slide_in->easingCurve().type(), QEasingCurve::OutCubic);
    EXPECT_EQ(bar._slide_in->duration(), 240);
    // The leaving page moves down by 44, the viewport's height, so it ends just outside the
    // visible area.
    EXPECT_EQ(bar._slide_out->endValue().toPoint(), QPoint(0, 44));
    QPropertyAnimation* first_in = bar._slide_in;
    bar._step_progress();  // ignored while sliding
    EXPECT_EQ(bar._progress_index, 1);
    // Painting during the slide could change the text on a page that is moving, so the front page
    // must still show the time item.
    bar.refresh(true);     // stores the items but paints no page
    EXPECT_EQ(bar.progress_pages[0].primary->text(), "10m / 30m");

    // The animation advances only while events are processed. The spy's wait runs the event loop
    // and ends at the signal; 2000 ms is just the upper bound for a slide of 240.
    QSignalSpy finished(bar._slide_in, &QPropertyAnimation::finished);
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_FALSE(bar._progress_sliding);
    EXPECT_EQ(bar._progress_page_index, 1);
    EXPECT_EQ(bar.progress_pages[1].primary->text(), "1 / 5");
    EXPECT_TRUE(bar.progress_pages[0].page->isHidden());
    // The hidden page is put back at the origin, so the next slide does not start with it at the
    // offset where the last one ended.
    EXPECT_EQ(bar.progress_pages[0].page->pos(), QPoint(0, 0));
    EXPECT_EQ(front(bar)->pos(), QPoint(0, 0));

    bar._step_progress();  // wraps back to the first item on page 0, with the same animations
    EXPECT_EQ(bar._progress_index, 0);
    EXPECT_EQ(bar._slide_in, first_in);
    ASSERT_TRUE(QSignalSpy(bar._slide_in, &QPropertyAnimation::finished).wait(2000));
    EXPECT_EQ(bar._progress_page_index, 0);
    // Two slides have run and there are still only two animation objects, so they are reused and
    // do not pile up as children of the bar.
    EXPECT_EQ(bar.findChildren<QPropertyAnimation*>().size(), 2);
}

TEST_F(CarouselTest, StoppingMidSlideLeavesTheCarouselAtRestAndWorking) {
    LevelTrainingStatusBar& bar = two_item_bar();
    bar._step_progress();
    // 60 ms is well inside the 240 ms slide, so the switch off below meets both pages between
    // their end positions.
    pump_events_for(60);
    bar.set_training_enabled(false);
    EXPECT_FALSE(bar._progress_sliding);
    // Stopping completes the swap instead of undoing it: the item index had already moved on, and
    // page 1 holds that item's text.
    EXPECT_EQ(bar._progress_page_index, 1);
    EXPECT_TRUE(bar.progress_pages[0].page->isHidden());
    EXPECT_EQ(bar.progress_pages[0].page->pos(), QPoint(0, 0));
    EXPECT_EQ(bar.progress_pages[1].page->pos(), QPoint(0, 0));

    bar.set_training_enabled(true);
    // Only the time item changes here, while the front page shows the trades item, so the refresh
    // must keep the carousel on its second item.
    host.pending = 20;
    bar.refresh(true);
    EXPECT_EQ(bar.progress_pages[1].primary->text(), "1 / 5");
    bar._step_progress();
    EXPECT_TRUE(bar._progress_sliding);
}

TEST_F(CarouselTest, StepsAreIgnoredWhenHiddenOrWithOneItemAndAManualStepRestartsTheTimer) {
    LevelTrainingStatusBar& bar = two_item_bar();
    // A slide on a hidden bar would not be seen, so even a manual step must leave the index alone.
    bar.hide();
    bar._step_progress(true);
    EXPECT_EQ(bar._progress_index, 0);
    bar.show();
    // The short interval is a marker: reading 4600 afterwards shows that the manual step restarted
    // the timer with its normal period, giving the new item its full time on screen.
    bar._condition_timer->start(50);
    bar._step_progress(true);
    EXPECT_EQ(bar._condition_timer->interval(), 4600);
    EXPECT_EQ(bar._progress_index, 1);
    // Ends the slide at once, since a refresh during one stores the items without painting them.
    bar._stop_progress_slide();

    host.req = Req().min_trades(5);
    bar.refresh(true);  // another key sequence: back to the first item
    EXPECT_EQ(bar._progress_index, 0);
    bar._step_progress(true);
    EXPECT_FALSE(bar._progress_sliding);
}

TEST_F(BarTest, UnlockListRendersStepsAndWraps) {
    LevelTrainingStatusBar& bar = make_bar(false);
    // A bar built with training off has filled no unlock list, so this renders the empty case,
    // where taking an index modulo the list size would divide by zero.
    bar._render_unlock();
    EXPECT_EQ(bar.unlock_value->text(), QString::fromUtf8("—"));
    EXPECT_EQ(bar.unlock_counter->text(), "0/0");
    EXPECT_EQ(bar.unlock_dots->text(), "");
    EXPECT_FALSE(bar.unlock_prev->isEnabled());

    // Seven texts exceed the six dots that are drawn. Stepping back from index 0 wraps to 6, which
    // has no dot of its own, so all six stay hollow before the ellipsis.
    bar._unlock_items = {"a", "b", "c", "d", "e", "f", "g"};
    bar._unlock_index = 0;
    bar._step_unlock(-1);
    EXPECT_EQ(bar.unlock_value->text(), "g");
    EXPECT_EQ(bar.unlock_counter->text(), "7/7");
    EXPECT_EQ(bar.unlock_dots->text(), QString::fromUtf8("○  ○  ○  ○  ○  ○  …"));
    EXPECT_TRUE(bar._unlock_timer->isActive());  // a button step restarts the rotation
    bar._step_unlock(1);
    EXPECT_EQ(bar.unlock_dots->text(), QString::fromUtf8("●  ○  ○  ○  ○  ○  …"));

    bar._unlock_items = {"a", "b", "c"};
    // An index beyond a shortened list is brought back into range when rendering: 7 modulo 3 is 1,
    // which shows b and fills the second dot.
    bar._unlock_index = 7;
    bar._render_unlock();
    EXPECT_EQ(bar.unlock_value->text(), "b");
    EXPECT_EQ(bar.unlock_dots->text(), QString::fromUtf8("○  ●  ○"));
    bar._unlock_timer->stop();
    bar._step_unlock(1, true);
    EXPECT_FALSE(bar._unlock_timer->isActive());  // a timer step leaves the timer alone

    bar._unlock_items = {"only"};
    bar._unlock_index = 0;
    // With a single text a step leads nowhere, so the arrows are disabled.
    bar._step_unlock(1);
    bar._render_unlock();
    EXPECT_EQ(bar.unlock_counter->text(), "1/1");
    EXPECT_EQ(bar.unlock_dots->text(), QString::fromUtf8("●"));
    EXPECT_FALSE(bar.unlock_next->isEnabled());
}

// Refreshes come every second, far more often than the rotation at 4300 ms. If each one reset the
// position or the timer, the list would never leave its first text.
TEST_F(BarTest, ARefreshKeepsTheUnlockPositionAndRhythmWhileTheTextsStay) {
    host.level = 5;
    LevelTrainingStatusBar& bar = make_bar(true);
    EXPECT_EQ(bar.unlock_counter->text(), "1/6");
    EXPECT_EQ(bar.unlock_dots->text(), QString::fromUtf8("●  ○  ○  ○  ○  ○"));
    // Stepped the way the timer does it, so the running countdown is not touched before it is
    // measured.
    bar._step_unlock(1, true);
    const int remaining = bar._unlock_timer->remainingTime();
    bar.refresh(true);
    EXPECT_EQ(bar._unlock_index, 1);
    // A restart would lift the remaining time back towards 4300, so it may only stay or fall
    // across the refresh.
    EXPECT_LE(bar._unlock_timer->remainingTime(), remaining);
    // Level 4 has other texts, so the old position means nothing and the list starts at its first
    // entry.
    host.level = 4;
    bar.refresh(true);
    EXPECT_EQ(bar._unlock_index, 0);
    EXPECT_EQ(bar.unlock_counter->text(), "1/3");
}

TEST_F(BarTest, ObjectiveStateStylesTheTextAndTheBadge) {
    LevelTrainingStatusBar& bar = make_bar(false);
    bar._apply_objective_state(QStringLiteral("danger"));
    // The objective's text in its shade that reads on the card; the badge's letters in the shade of
    // the state's colour that reads on its fill (#C73743 reads 4.26:1 there), its edge in the
    // state's colour.
    EXPECT_EQ(bar.objective_value->styleSheet(), "color:#9F2C36; font-size:12px; font-weight:700;");
    EXPECT_EQ(bar.objective_state_badge->text(), QString::fromUtf8("RỦI RO"));
    EXPECT_EQ(bar.objective_state_badge->styleSheet(),
              "color:#B3323C; background:#F9E4E6; border:1px solid #C73743; border-radius:5px; padding:1px 5px; "
              "font-size:8px; font-weight:800;");
    EXPECT_FALSE(bar.objective_state_badge->isHidden());
    const long long sheets = bar.counts.set_style_sheet;
    bar._apply_objective_state(QStringLiteral("danger"));
    EXPECT_EQ(bar.counts.set_style_sheet, sheets);

    // An unknown state is remembered like the others but gets the neutral text colour and no
    // badge, so a new state name does not leave the red of danger behind.
    bar._apply_objective_state(QStringLiteral("sideways"));
    EXPECT_EQ(bar._last_objective_state, QStringLiteral("sideways"));
    EXPECT_EQ(bar.objective_value->styleSheet(), "color:#375C76; font-size:12px; font-weight:700;");
    EXPECT_TRUE(bar.objective_state_badge->isHidden());

    set_ui_language(QStringLiteral("en"));
    // The loop ends on safe, and that is the state the theme change below has to apply again.
    for (const auto& [state, badge] : {std::pair{"warning", "WARNING"}, {"ready", "READY"}, {"safe", "MAINTAIN"}}) {
        bar._apply_objective_state(QString::fromLatin1(state));
        EXPECT_EQ(bar.objective_state_badge->text(), QString::fromLatin1(badge));
    }
    // A theme application re-applies the remembered state in the new colours.
    bar.apply_theme(QStringLiteral("Midnight"));
    EXPECT_EQ(bar.objective_value->styleSheet(), "color:#43D986; font-size:12px; font-weight:700;");
}

// The objective's badge is small bold text: in every theme and state it reads on its own fill.
TEST_F(BarTest, TheObjectiveBadgeReadsOnItsFillInEveryThemeAndState) {
    LevelTrainingStatusBar& bar = make_bar(false);
    // Takes the badge's letter colour and fill from its own style sheet, so the test measures what
    // is really applied. It relies on color and background standing next to each other in that
    // order, each with six hex digits.
    const QRegularExpression colours(QStringLiteral("color:(#[0-9A-Fa-f]{6}); background:(#[0-9A-Fa-f]{6});"));
    for (const ThemeEntry& entry : THEMES) {
        // The name is passed with its length, so it does not have to end in a null character.
        bar.apply_theme(QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size())));
        for (const char* state : {"danger", "warning", "ready", "safe"}) {
            SCOPED_TRACE(std::string(entry.name) + " " + state);
            bar._apply_objective_state(QString::fromLatin1(state));
            const QRegularExpressionMatch m = colours.match(bar.objective_state_badge->styleSheet());
            // Stops here when the pattern does not match, because the captures would be empty and
            // the colours made from them invalid.
            ASSERT_TRUE(m.hasMatch()) << bar.objective_state_badge->styleSheet().toStdString();
            // 4.5:1 is the least contrast that WCAG level AA asks for text of normal size.
            EXPECT_GE(contrast_ratio(QColor(m.captured(1)), QColor(m.captured(2))), 4.5)
                << m.captured(1).toStdString() << " on " << m.captured(2).toStdString();
        }
    }
}

// Most of the bar acts as one large button through an event filter, while the real buttons handle
// their own clicks.
TEST_F(BarTest, ClickTargetsOpenTheRoadmapOnceAndNavigationButtonsStepFirst) {
    host.level = 5;  // six unlock texts: the arrows are enabled
    LevelTrainingStatusBar& bar = make_bar(true);
    ASSERT_TRUE(bar._level_hud_click_targets);
    const auto& targets = *bar._level_hud_click_targets;
    const auto is_target = [&](QWidget* w) { return std::find(targets.begin(), targets.end(), w) != targets.end(); };
    for (QWidget* w : std::initializer_list<QWidget*>{bar.level_card, bar.level_badge, bar.level_spark, bar.objective_icon,
                                                      bar.unlock_icon, bar.progress_viewport, bar.progress_pages[1].page,
                                                      bar.progress_pages[0].bar, bar.objective_value})
        EXPECT_TRUE(is_target(w)) << w->objectName().toStdString();
    // The buttons open the roadmap from their own click handlers; if they were filter targets too,
    // one click would ask for it twice.
    for (QWidget* w : std::initializer_list<QWidget*>{bar.level_detail_btn, bar.unlock_prev, bar.unlock_next,
                                                      bar.progress_pages[0].detail, bar.progress_pages[1].detail})
        EXPECT_FALSE(is_target(w));
    for (QWidget* w : bar.findChildren<QWidget*>()) EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(bar.objective_card->toolTip(), QString::fromUtf8("Xem chi tiết lộ trình và điều kiện level"));

    // Only the release of the left button counts: right and middle releases and a left press must
    // all pass without opening anything.
    QTest::mouseRelease(bar.objective_value, Qt::RightButton);
    QTest::mouseRelease(bar.level_title, Qt::MiddleButton);
    QTest::mousePress(bar.level_title, Qt::LeftButton);
    pump_events_for(10);
    EXPECT_EQ(host.dialogs, 0);
    QTest::mouseRelease(bar.objective_value, Qt::LeftButton);
    EXPECT_EQ(host.dialogs, 0);  // queued, never inside the filter
    pump_events_for(10);
    EXPECT_EQ(host.dialogs, 1);

    QTest::mouseClick(bar.level_detail_btn, Qt::LeftButton);
    // No events are pumped before this check, so a real button opens the roadmap directly, unlike
    // the filter, which queues it.
    EXPECT_EQ(host.dialogs, 2);
    int index_seen = -1;
    // Records the unlock index at the moment the dialog opens. Seeing 1 and not 0 shows that the
    // arrow moves first, so the roadmap opens on the new position.
    host.on_dialog = [&] { index_seen = bar._unlock_index; };
    QTest::mouseClick(bar.unlock_next, Qt::LeftButton);
    EXPECT_EQ(host.dialogs, 3);
    EXPECT_EQ(index_seen, 1);
    QTest::mouseClick(bar.unlock_prev, Qt::LeftButton);
    EXPECT_EQ(index_seen, 0);

    // Training is looked up again at each click: the count stays at 4 for the arrow and for the
    // queued release alike.
    host.training = false;
    QTest::mouseClick(bar.unlock_next, Qt::LeftButton);
    QTest::mouseRelease(bar.objective_value, Qt::LeftButton);
    pump_events_for(10);
    EXPECT_EQ(host.dialogs, 4);
    EXPECT_EQ(bar._unlock_index, 1);  // the step still happens
}

TEST_F(BarTest, OneRoadmapAtATimeAndAFailingOneIsReported) {
    LevelTrainingStatusBar& bar = make_bar(true);
    // While the first dialog is open, both a direct call and a queued click that is handled inside
    // it must be turned away, so the count ends at 1. Without that guard this callback would call
    // itself without end.
    host.on_dialog = [&] {
        // Two releases handled before the first dialog ran, and a click inside its modal loop.
        bar._open_progress_dialog();
        QTest::mouseRelease(bar.objective_value, Qt::LeftButton);
        pump_events_for(10);
    };
    QTest::mouseRelease(bar.objective_value, Qt::LeftButton);
    pump_events_for(10);
    EXPECT_EQ(host.dialogs, 1);

    // The failure is reported and does not leave the call, since an exception must not travel
    // through Qt's event handling. The guard has to be released as well: the failed attempt is the
    // second dialog counted and the next one still opens as the third.
    host.on_dialog = [] { throw Error("no roadmap"); };
    testing::internal::CaptureStderr();
    bar._open_progress_dialog();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[Tessaro core] level roadmap: no roadmap\n");
    host.on_dialog = nullptr;
    bar._open_progress_dialog();
    EXPECT_EQ(host.dialogs, 3);
}

TEST_F(BarTest, AViewportResizeSizesBothPages) {
    LevelTrainingStatusBar& bar = make_bar(false);
    bar.progress_viewport->setFixedSize(300, 44);
    // The resize event is handed to the filter directly, so the test does not depend on when Qt
    // would deliver one to a bar that is not shown.
    QResizeEvent event(QSize(300, 44), QSize(10, 44));
    // False lets the event go on to the viewport itself; the filter only watches it.
    EXPECT_FALSE(bar.eventFilter(bar.progress_viewport, &event));
    for (const ProgressPage& p : bar.progress_pages) EXPECT_EQ(p.page->size(), QSize(300, 44));
}

// The name is sought in steps: an exact name, or a theme whose colours equal a built-in one, then
// the saved setting, and last Mint Minimal. Names are case-sensitive at both places, so "ocean
// mist" falls through to the setting.
TEST_F(BarTest, ThemeNameResolution) {
    LevelTrainingStatusBar& bar = make_bar(false);
    // Differs from the first theme in its text colour alone, which is enough to make it no match,
    // while the untouched copy matches although its address is another.
    Theme changed = THEMES[0].colours;
    changed.text = "#123456";
    const Theme copy = THEMES[0].colours;
    host.settings = QStringLiteral("Sunset Gold");
    EXPECT_EQ(bar._resolve_theme_name(QStringLiteral("Ocean Mist")), "Ocean Mist");
    EXPECT_EQ(bar._resolve_theme_name(QStringLiteral("ocean mist")), "Sunset Gold");
    EXPECT_EQ(bar._resolve_theme_name(&THEMES[0].colours), "Midnight");
    EXPECT_EQ(bar._resolve_theme_name(&copy), "Midnight");
    EXPECT_EQ(bar._resolve_theme_name(&changed), "Sunset Gold");
    // The cast gives the null pointer its type, so the form that takes a Theme is the one called.
    EXPECT_EQ(bar._resolve_theme_name(static_cast<const Theme*>(nullptr)), "Sunset Gold");
    host.settings = QStringLiteral("sunset gold");
    EXPECT_EQ(bar._resolve_theme_name(static_cast<const Theme*>(nullptr)), "Mint Minimal");
    host.settings_fail = true;
    EXPECT_EQ(bar._resolve_theme_name(static_cast<const Theme*>(nullptr)), "Mint Minimal");
}

TEST_F(BarTest, ThemeApplicationStylesCardsBadgeSparklineAndSheet) {
    LevelTrainingStatusBar& bar = make_bar(false);
    struct Row {
        const char* theme;
        int unlock_border;
        int glow;
    };
    for (const Row& r : {Row{"Midnight", 130, 55}, Row{"Sunset Gold", 170, 55}, Row{"Ocean Mist", 150, 26},
                         Row{"Mint Minimal", 140, 26}}) {
        SCOPED_TRACE(r.theme);
        bar.apply_theme(QString::fromLatin1(r.theme));
        // Dereferenced without a check, so each name in the table must have a preset.
        const HudThemePreset& c = *hud_theme_preset(QString::fromLatin1(r.theme));
        EXPECT_EQ(bar._hud_theme_name, QString::fromLatin1(r.theme));
        EXPECT_EQ(bar.unlock_card->border_alpha(), r.unlock_border);
        EXPECT_EQ(bar.level_badge->glow_alpha(), r.glow);
        // fromLatin1 gets a bare pointer here and reads up to a null character, so the preset's
        // colour strings must be terminated.
        EXPECT_EQ(bar.progress_card->accent(), QColor(QString::fromLatin1(c.progress.data())));
        EXPECT_EQ(bar.unlock_card->bg_mid(), QColor(QString::fromLatin1(c.unlock_mid.data())));
        EXPECT_EQ(bar.level_card->top_highlight().alpha(), QColor(QString::fromLatin1(c.top_highlight.data())).alpha());
        EXPECT_EQ(bar.level_spark->dot(), QColor(QString::fromLatin1(c.progress_c.data())));
        EXPECT_EQ(bar.level_spark->fill_alpha(), c.spark_fill_alpha);
    }
    bar.apply_theme(QStringLiteral("Midnight"));
    const QString sheet = bar.styleSheet();
    EXPECT_TRUE(sheet.startsWith("QFrame#LevelTrainingStatusBar { background:#07111A; border:1px solid #183044; "
                                 "border-radius:8px; }QLabel { background:transparent; border:none; }"));
    EXPECT_TRUE(sheet.contains("QLabel#objectiveStateBadge { color:#8DBEFF; background:#0D2841; border:1px solid #3B82F6;"));
    EXPECT_TRUE(sheet.endsWith("QToolButton#carouselButton:disabled { background:transparent; }"));
    // Counts one opening brace for each rule, so a rule added to or taken from the sheet has to
    // change this number too.
    EXPECT_EQ(sheet.count('{'), 22);
}

TEST_F(BarTest, IconsFromTheFontOrTextGlyphs) {
    LevelTrainingStatusBar& bar = make_bar(false);
    EXPECT_FALSE(bar.objective_icon->icon().isNull());
    EXPECT_FALSE(bar.unlock_next->icon().isNull());
    EXPECT_EQ(bar.objective_icon->iconSize(), QSize(20, 20));
    EXPECT_EQ(bar.unlock_icon->iconSize(), QSize(19, 19));
    EXPECT_EQ(bar.unlock_prev->iconSize(), QSize(8, 8));
    EXPECT_EQ(bar.level_detail_btn->iconSize(), QSize(9, 9));
    EXPECT_EQ(bar.level_detail_btn->text(), "");

    std::vector<QString> asked;
    // Stands in for a missing icon font: it notes each name asked for and returns a null icon.
    bar.icon_for = [&](const QString& name, const QColor&) {
        asked.push_back(name);
        return QIcon();
    };
    // Cleared first, so that a null icon after the theme change shows that the bar did not set
    // this one again.
    bar.objective_icon->setIcon(QIcon());
    bar.apply_theme(QStringLiteral("Ocean Mist"));
    // The first null icon ends the search, so one name is asked for and not one for each button.
    // The arrows then get text glyphs, and the objective's icon is left without either.
    EXPECT_EQ(asked, std::vector<QString>{"fa5s.chevron-right"});  // the rest is skipped
    EXPECT_EQ(bar.level_detail_btn->text(), QString::fromUtf8("›"));
    EXPECT_EQ(bar.unlock_prev->text(), QString::fromUtf8("‹"));
    EXPECT_EQ(bar.unlock_next->text(), QString::fromUtf8("›"));
    EXPECT_EQ(bar.objective_icon->text(), "");
    EXPECT_TRUE(bar.objective_icon->icon().isNull());
}

}  // namespace
}  // namespace tessaro::test
