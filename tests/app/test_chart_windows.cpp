// The chart windows: the sub-window's own title and its close, adding and clearing charts, the
// active chart, the timeframe buttons and the chart type.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"

#include "app/charts/chart_window_rules.h"
#include "app/charts/custom_mdi_sub_window.h"
#include "app/main_window/window_data_processor.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "widgets/ui_widget_translation.h"

#include <QCloseEvent>
#include <QEvent>
#include <QSignalSpy>
#include <QStyle>

namespace tessaro::test {
namespace {

// ---- pure rules ----

TEST(ChartWindowRules, TitleLabelGeometryFollowsTheWindowWidth) {
    // In each row the label is 42 percent of the window's width with a floor of 220, centred: 650
    // gives 273 and x = (650 - 273) / 2 = 188. From 380 down its right edge stays 88 pixels short
    // of the window's right edge, which pulls it left of centre: 380 - 88 - 220 = 72 instead of
    // 80.
    struct Row {
        int width;
        QRect expected;
    };
    // The narrow rows show which limit wins. At 300 the label shrinks to 178 and still ends at
    // 212, which is 300 - 88. At 200 and 100 it stops shrinking at 80, so x has to give way
    // instead and turns negative at 100: 100 - 88 - 80 = -68.
    const Row rows[] = {{1000, {290, 0, 420, 24}}, {650, {188, 0, 273, 24}}, {400, {90, 0, 220, 24}},
                        {380, {72, 0, 220, 24}},   {300, {34, 0, 178, 24}},  {200, {32, 0, 80, 24}},
                        {100, {-68, 0, 80, 24}}};
    for (const Row& row : rows) EXPECT_EQ(title_overlay_geometry(row.width, 22), row.expected) << row.width;
    // The height follows the style's title bar metric only within bounds: 28 gives 30, while 18 is
    // held up at 24 and 40 is held down at 32.
    for (auto [metric, height] : {std::pair{18, 24}, {28, 30}, {40, 32}})
        EXPECT_EQ(title_overlay_geometry(1000, metric).height(), height) << metric;
}

TEST(ChartWindowRules, TitleColourFallsBackFromHeaderTextToTextToDefault) {
    const Theme& mint = theme_by_name("Mint Minimal");
    EXPECT_EQ(title_colour(&mint), mint.colour("header_text"));
    // A value-initialised theme has no header text colour, so setting just the text colour reaches
    // the second choice of the fallback chain.
    Theme text_only{};
    text_only.text = "#123456";
    EXPECT_EQ(title_colour(&text_only), "#123456");
    const Theme bare{};
    EXPECT_EQ(title_colour(&bare), "#EAF2FB");
    // A missing theme has to give the same default as a theme without colours, because a
    // sub-window may be built with no host to ask for one.
    EXPECT_EQ(title_colour(nullptr), "#EAF2FB");
}

TEST(ChartWindowRules, StartupBarLimitPerTimeframe) {
    // The last two rows are codes without a limit of their own. M3 and the empty code both get
    // 12000, the same number as H1, so an unknown timeframe still has a bounded start.
    const std::pair<const char*, long long> rows[] = {{"M1", 30000}, {"M2", 30000}, {"M5", 30000}, {"M15", 20000},
                                                      {"M30", 15000}, {"H1", 12000}, {"H4", 8000},  {"H7", 6000},
                                                      {"D1", 2500},  {"W", 1200},   {"M3", 12000}, {"", 12000}};
    for (auto [code, bars] : rows) EXPECT_EQ(startup_bar_limit(QString::fromLatin1(code)), bars) << code;
}

// ---- the sub-window ----

class SubWindowTest : public ChartWindowTest {};

TEST_F(SubWindowTest, PlatformTitleStaysEmptyWhileTheStoredTitleIsShownTranslated) {
    CustomMdiSubWindow sub(nullptr, nullptr);
    // The qualified call reads the title Qt itself keeps, while the plain call reads the one
    // stored by the sub-window class. The two are compared separately throughout, since the first
    // must stay empty whatever the second holds.
    EXPECT_EQ(sub.QWidget::windowTitle(), "");
    EXPECT_EQ(sub.windowTitle(), "");
    auto* label = sub.findChild<QLabel*>("mdiTitleOverlay");
    ASSERT_NE(label, nullptr);
    // The label lies over the title bar, so it has to let mouse events through. Otherwise a press
    // on the title text would land on the label and not on the window beneath it.
    EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(label->text(), "");

    set_ui_language("en");
    sub.setWindowTitle(QString::fromUtf8("Biểu đồ XAUUSD H4 (2)"));
    // The stored title keeps the text exactly as it was given, and translation is applied just to
    // what the label shows. Callers that read the title back therefore don't see the interface
    // language here.
    EXPECT_EQ(sub.windowTitle(), QString::fromUtf8("Biểu đồ XAUUSD H4 (2)"));
    EXPECT_EQ(label->text(), "Chart XAUUSD H4 (2)");
    EXPECT_EQ(sub.QWidget::windowTitle(), "");

    // Each of these state and appearance changes must leave the platform title empty. A title that
    // came back here would be held by Qt as well as shown by the label.
    for (QEvent::Type type : {QEvent::ActivationChange, QEvent::WindowStateChange, QEvent::StyleChange,
                              QEvent::PaletteChange}) {
        QEvent change(type);
        QCoreApplication::sendEvent(&sub, &change);
        EXPECT_EQ(sub.QWidget::windowTitle(), "") << int(type);
    }

    // A caller holding a plain widget (the chart's own timeframe change) reaches the stored title.
    static_cast<QWidget&>(sub).setWindowTitle(QString::fromUtf8("Biểu đồ M5 (1)"));
    // QWidget::setWindowTitle is not virtual, so the call through the base reference bypasses the
    // class's own setter. The sub-window has to pick the text up afterwards, move it to the stored
    // title and empty the platform title again.
    EXPECT_EQ(sub.windowTitle(), QString::fromUtf8("Biểu đồ M5 (1)"));
    EXPECT_EQ(sub.QWidget::windowTitle(), "");

    // The interface-language pass replaces the stored title with its translation.
    sub.setWindowTitle(QString::fromUtf8("Biểu đồ XAUUSD M1 (1)"));
    ui_translate_widget_tree(&sub);
    EXPECT_EQ(sub.windowTitle(), "Chart XAUUSD M1 (1)");
    EXPECT_EQ(label->text(), "Chart XAUUSD M1 (1)");
}

// A host whose theme the test sets.
class ThemeHost final : public NullChartSubWindowHost {
public:
    const Theme* theme() const override { return shown; }
    // Null until a test sets it, so a sub-window built on this host starts without a theme. The
    // pointer is not owned, and the theme must outlive its use here.
    const Theme* shown = nullptr;
};

TEST_F(SubWindowTest, LabelIsPlacedByTheTitleRuleAndStyledFromTheTheme) {
    auto host = std::make_shared<ThemeHost>();
    CustomMdiSubWindow sub(host, nullptr);
    sub.resize(650, 300);
    sub.show();
    auto* label = sub.findChild<QLabel*>("mdiTitleOverlay");
    // The title bar metric depends on the style in use, so the expected rectangle is worked out
    // from the live value and not written as fixed numbers.
    const int metric = sub.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &sub);
    EXPECT_EQ(label->geometry(), title_overlay_geometry(650, metric));

    Theme text_only{};
    text_only.text = "#123456";
    // The host still has no theme at this point, so the colour in the style sheet can only come
    // from the theme passed in. The call without an argument further down takes the theme from the
    // host instead.
    sub.sync_title_style(&text_only);
    EXPECT_EQ(label->styleSheet(), "background: transparent; border: none; color: #123456; font-family: 'Segoe UI'; "
                                   "font-size: 12px; font-weight: 800; padding: 0px 8px;");
    host->shown = &theme_by_name("Midnight");
    sub.sync_title_style();
    EXPECT_TRUE(label->styleSheet().contains(theme_by_name("Midnight").colour("header_text")));
}

// ---- adding and clearing charts ----

class ChartCreationTest : public ChartWindowTest {
protected:
    // Gives a window with two days of data and the start editor at 12:07 on 4 March. Many
    // expectations below rest on that minute, such as the master time of 12:07 and a last closed
    // M1 bar of 12:06.
    ChartsWindow& loaded(Started started = Started::AfterItsSteps) {
        ChartsWindow& w = make_charts_window(started);
        load(w, two_days());
        set_start(w, at(2024, 3, 4, 12, 7));
        return w;
    }
};

TEST_F(ChartCreationTest, WithoutDataTheGuidePopupComesAndNothingChanges) {
    ChartsWindow& w = make_charts_window();
    w.add_new_chart();
    EXPECT_TRUE(w.chart_list().empty());
    // The refusal must come before the clock is touched: a master time set without a chart would
    // make the window look as if a replay had begun.
    EXPECT_FALSE(w.master_replay_time());
    EXPECT_TRUE(w.chart_area()->subWindowList().isEmpty());
    const auto texts = popup_texts(w);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].contains("Load file thành công!"));
}

TEST_F(ChartCreationTest, FirstChartIsTheMasterAtTheEditorsTimeMaximisedAndTitledOne) {
    ChartsWindow& w = loaded();
    for (QAbstractButton* b : w.timeframe_buttons()->buttons()) b->setChecked(false);
    // Qt ignores unchecking the checked button of an exclusive group, so the first loop can't
    // clear the ticked one. The group is made non-exclusive for the second loop and then restored,
    // which leaves no timeframe ticked and makes the new chart fall back to M1.
    w.timeframe_buttons()->setExclusive(false);
    for (QAbstractButton* b : w.timeframe_buttons()->buttons()) b->setChecked(false);
    w.timeframe_buttons()->setExclusive(true);
    w.add_new_chart();
    ASSERT_EQ(w.chart_list().size(), 1u);
    ChartWidget* chart = w.chart_list()[0];
    EXPECT_TRUE(chart->is_master());
    EXPECT_EQ(chart->timeframe(), "M1");
    EXPECT_EQ(w.master_replay_time(), at(2024, 3, 4, 12, 7));
    EXPECT_EQ(w.focused_chart(), chart);
    EXPECT_EQ(w.engine()->chart_widget, static_cast<TradingChart*>(chart));
    auto* sub = dynamic_cast<CustomMdiSubWindow*>(window_of(chart));
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(sub->windowTitle(), QString::fromUtf8("Biểu đồ XAUUSD M1 (1)"));
    EXPECT_EQ(w.chart_area()->viewMode(), QMdiArea::SubWindowView);
    // Without this option Qt carries the maximised state over to the next sub-window that is
    // activated. The second chart could then not open at its own size beside the maximised first
    // one.
    EXPECT_TRUE(w.chart_area()->testOption(QMdiArea::DontMaximizeSubWindowOnActivation));
    EXPECT_EQ(w.missions, 1);
    // An M1 chart holds closed minutes only: the last bar is the one before 12:07.
    const frame::Column& times = chart->bars()->column("datetime");
    // The column counts in nanoseconds and micros() in microseconds, hence the division by 1000.
    EXPECT_EQ(times.i64()[times.size() - 1] / 1000, at(2024, 3, 4, 12, 6).micros());
    EXPECT_EQ(w.timeframe_buttons()->checkedButton()->text(), "M1");
}

// The welcome sound and the first load's daily and weekly pre-build wait for the chart's first
// paint, however long the start took: a start that ends with a chart not yet painted (the window
// still hidden) plays nothing and builds nothing until it is shown; later loads pre-build at once.
TEST_F(ChartCreationTest, TheWelcomeSoundAndTheFirstPreBuildWaitForTheFirstChartPaint) {
    ChartsWindow& w = loaded(Started::AsBuilt);
    w.hide();
    auto* processor = dynamic_cast<detail::WindowDataProcessor*>(w.processor());
    ASSERT_NE(processor, nullptr);
    // Configuring once more with the data already loaded leaves the pre-build on hold, because no
    // chart has been painted yet.
    processor->configure_from_loader(nullptr, w.processor()->data());
    EXPECT_TRUE(processor->coarse_prewarm_waiting());
    w.add_new_chart();
    ASSERT_EQ(w.chart_list().size(), 1u);
    ASSERT_FALSE(w.isVisible());
    // The spy is connected before the event loop runs, so a ready signal sent from the loop is
    // counted.
    QSignalSpy ready(&w, &VavororeZiz::startup_ready);
    ASSERT_TRUE(run_loop_until([&] { return ready.count() > 0; }, 5000));
    // The extra 100 ms give a wrongly started sound time to show up. Checking straight after the
    // ready signal could pass too early.
    run_events_for(100);
    EXPECT_TRUE(sounds->started.empty()) << "a hidden chart was not painted";
    EXPECT_TRUE(processor->coarse_prewarm_waiting());
    w.show();
    ASSERT_TRUE(run_loop_until([&] { return !sounds->started.empty(); }, 5000));
    EXPECT_TRUE(sounds->started[0].endsWith("welcome.wav"));
    EXPECT_FALSE(processor->coarse_prewarm_waiting());
    // An update and a resize cause further paints of the same chart. The welcome belongs to the
    // first paint alone, so the count of sounds has to stay at one.
    w.chart_list()[0]->update();
    w.resize(w.width() + 40, w.height());
    run_events_for(150);
    EXPECT_EQ(sounds->started.size(), 1u) << "once";
    processor->configure_from_loader(nullptr, w.processor()->data());
    EXPECT_FALSE(processor->coarse_prewarm_waiting()) << "a later load is not held";
}

TEST_F(ChartCreationTest, LaterChartStartsAtTheMasterTimeCascadedAndFollowsTheMaster) {
    ChartsWindow& w = loaded();
    tick_timeframe(w, "M1");
    w.add_new_chart();
    // The master's replay moved on: it stands on its tick of 10:07.
    w.chart_list()[0]->edit_cursor().current_time = at(2024, 3, 5, 10, 7);
    // Both the chart's cursor and the window's master time are moved, as they would be in a
    // replay. The editor is then set to 03:00 the day before, a time the second chart must ignore
    // in favour of 10:07.
    w.set_master_time(at(2024, 3, 5, 10, 7));
    set_start(w, at(2024, 3, 4, 3, 0));
    tick_timeframe(w, "M5");
    w.add_new_chart();
    ASSERT_EQ(w.chart_list().size(), 2u);
    ChartWidget* master = w.chart_list()[0];
    ChartWidget* follower = w.chart_list()[1];
    EXPECT_FALSE(follower->is_master());
    EXPECT_EQ(follower->timeframe(), "M5");
    // Bars up to the master time, the forming 10:05 bar included.
    const frame::Column& times = follower->bars()->column("datetime");
    // A five-minute bar is stamped with its opening time, so the master time of 10:07 falls in the
    // bar of 10:05.
    EXPECT_EQ(times.i64()[times.size() - 1] / 1000, at(2024, 3, 5, 10, 5).micros());
    QMdiSubWindow* sub = window_of(follower);
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_EQ(sub->size(), QSize(650, 450));
    EXPECT_EQ(sub->pos(), QPoint(40, 40));
    EXPECT_EQ(w.focused_chart(), follower);
    EXPECT_EQ(dynamic_cast<CustomMdiSubWindow*>(sub)->windowTitle(), QString::fromUtf8("Biểu đồ XAUUSD M5 (2)"));
    // QObject::disconnect returns true only if there was a connection to remove, so it serves as
    // the check that the follower listens to the master. It also cuts the link, which is why these
    // checks come last. The reverse direction must not exist, or the two charts would drive each
    // other.
    EXPECT_TRUE(QObject::disconnect(master, &ChartWidget::endTimeChanged, follower, &ChartWidget::on_end_time_changed));
    EXPECT_TRUE(QObject::disconnect(master, &ChartWidget::crosshairTimeChanged, follower,
                                    &ChartWidget::on_crosshair_time_changed));
    EXPECT_FALSE(QObject::disconnect(follower, &ChartWidget::endTimeChanged, master, &ChartWidget::on_end_time_changed));
}

// A chart added while the replay stands still shows the master's bid and ask at once, not the
// quote of its own bar's opening tick.
TEST_F(ChartCreationTest, AChartAddedToAReplayUnderWayShowsTheMastersQuote) {
    ChartsWindow& w = loaded();
    tick_timeframe(w, "M1");
    w.add_new_chart();
    ChartWidget* master = w.chart_list()[0];
    // Seven steps move the master away from its starting quote, so a chart that merely took the
    // opening tick of its own bar could be told apart from one that took the master's prices.
    for (int i = 0; i < 7; ++i) master->advance_backtest();
    ASSERT_TRUE(master->last_close_price() && master->current_ask_price());
    for (const char* timeframe : {"M5", "H1"}) {
        tick_timeframe(w, timeframe);
        w.add_new_chart();
        ChartWidget* added = w.chart_list().back();
        ASSERT_NE(added, master) << timeframe;
        EXPECT_EQ(added->last_close_price(), master->last_close_price()) << timeframe;
        EXPECT_EQ(added->current_ask_price(), master->current_ask_price()) << timeframe;
        // The first draw is deferred to the event loop, so the bid line is looked for only after
        // the flush. The prices above must already match before it.
        flush();
        ASSERT_TRUE(added->bid_line()) << timeframe;
        EXPECT_DOUBLE_EQ(added->bid_line()->value(), *master->last_close_price()) << timeframe;
    }
}

TEST_F(ChartCreationTest, EmptyBarsAtTheStartGiveThePopupNamingTheTimeframe) {
    ChartsWindow& w = loaded();
    // The chosen start has no M5 bars up to it, so no chart can be built. The time stays as the
    // master time all the same, although no chart was added.
    set_start(w, at(2024, 3, 1));
    tick_timeframe(w, "M5");
    w.add_new_chart();
    EXPECT_TRUE(w.chart_list().empty());
    EXPECT_EQ(w.master_replay_time(), at(2024, 3, 1));
    const auto texts = popup_texts(w);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], QString::fromUtf8("Không có dữ liệu M5 tại thời điểm đã chọn."));
}

TEST_F(ChartCreationTest, StartupRestoreCapsTheBarsOnlyWhileItRuns) {
    ChartsWindow& w = make_charts_window();
    // 30500 ticks at 60 second steps cover 21 days, 4 hours and 20 minutes, one tick for each M1
    // bar. That is 500 more than the 30000 bars the start-up limit allows for M1, so the cap is
    // sure to show.
    load(w, tick_run(at(2024, 1, 1), 30500, 60.0));
    set_start(w, at(2024, 1, 22, 4, 21));  // just after the last tick
    tick_timeframe(w, "M1");
    w.restore_runs().arm_startup(true);
    w.add_new_chart();
    ASSERT_EQ(w.chart_list().size(), 1u);
    EXPECT_EQ(w.chart_list()[0]->bars()->height(), 30000);
    w.clear_all_charts();
    // The restore is ended before the next chart is added. With the same data and the same start,
    // the second chart then gets more than 30000 bars, which shows the limit belongs to the
    // restore and not to the timeframe.
    w.restore_runs().finish();
    w.add_new_chart();
    ASSERT_EQ(w.chart_list().size(), 1u);
    EXPECT_GT(w.chart_list()[0]->bars()->height(), 30000);
}

TEST_F(ChartCreationTest, DeferredFirstDrawThemesTheChartAndSkipsAChartClosedBeforeIt) {
    ChartsWindow& w = loaded();
    w.settings()->set("Settings", "theme", "No Such Theme");
    w.add_new_chart();
    ChartWidget* chart = w.chart_list()[0];
    // No theme is set until the deferred draw has run. After the flush the unknown theme name
    // resolves to Mint Minimal, so a bad setting still gives a drawn chart.
    EXPECT_EQ(chart->current_theme(), nullptr);
    flush();
    EXPECT_EQ(chart->current_theme(), &theme_by_name("Mint Minimal"));

    w.settings()->set("Settings", "theme", "Midnight");
    w.add_new_chart();
    // The QPointer turns null when the chart is destroyed, which lets the check below tell a
    // deleted chart from one merely removed from the list.
    QPointer<ChartWidget> second = w.chart_list()[1];
    window_of(second)->close();
    flush();  // the zero-delay draw of a deleted chart never runs
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(w.chart_list().size(), 1u);
}

TEST_F(ChartCreationTest, AClosedMainWindowGoingAwayBeforeTheFirstDrawLeavesNothingToRun) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    QCloseEvent event;
    w.closeEvent(&event);  // the chart leaves its window and waits for its deletion
    // The reference w is dangling from here on and must not be used again.
    charts_window.reset();
    QCoreApplication::processEvents();  // its first draw, due before the deletion, would reach the destroyed window
    flush();
    // There is no value left to compare. Getting here without a crash is the result.
    SUCCEED();
}

TEST_F(ChartCreationTest, ClosingWindowsMovesTheActiveAndEngineChartAndHandsTheClockOn) {
    ChartsWindow& w = loaded();
    for (int i = 0; i < 3; ++i) w.add_new_chart();
    ChartWidget* first = w.chart_list()[0];
    ChartWidget* second = w.chart_list()[1];
    ChartWidget* third = w.chart_list()[2];

    // The active chart's window: the last remaining chart takes over, the engine's chart too.
    w.make_chart_active(second);
    engine_of(*w.trading_desk()).chart_widget = second;
    // Ten seconds is far longer than the test takes, so the timer can't run out by itself. Finding
    // it inactive afterwards means the close stopped it.
    second->draw_timer()->start(10000);
    window_of(second)->close();
    EXPECT_EQ(w.chart_list(), (std::vector<ChartWidget*>{first, third}));
    EXPECT_EQ(w.focused_chart(), third);
    EXPECT_EQ(w.engine()->chart_widget, static_cast<TradingChart*>(third));
    EXPECT_FALSE(second->draw_timer()->isActive());
    // The closed chart is taken out of its window and lives on until the flush below, which is why
    // second may still be read here.
    EXPECT_EQ(second->parentWidget(), nullptr);
    // Titles count the charts present.
    w.add_new_chart();
    // Three charts were made before, but one is gone: two remain and the new one is number 3, not
    // 4.
    EXPECT_EQ(dynamic_cast<CustomMdiSubWindow*>(window_of(w.chart_list()[2]))->windowTitle(),
              QString::fromUtf8("Biểu đồ XAUUSD M1 (3)"));
    flush();
    EXPECT_EQ(w.chart_area()->subWindowList().size(), 3);

    // The master's window: the times clear, and exactly one chart carries the clock on, with the
    // account's pending orders (placed from a follower's menu, listed on the master): listed and
    // drawn on the new master, drawn on the follower left.
    w.chart_list()[1]->add_pending_order("buy_limit", 1990.0, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
    ASSERT_EQ(first->pending_orders().size(), 1u);
    // The identity is kept so that the order found on the new master can be shown to be the same
    // one, not a copy placed anew.
    const uint64_t order = first->pending_orders().front().identity;
    w.set_last_chart_sync_time(at(2024, 3, 4, 12));
    window_of(first)->close();
    EXPECT_FALSE(w.last_chart_sync_time());
    ASSERT_EQ(w.chart_list().size(), 2u);
    EXPECT_TRUE(w.chart_list()[0]->is_master());
    EXPECT_FALSE(w.chart_list()[1]->is_master());
    ASSERT_EQ(w.chart_list()[0]->pending_orders().size(), 1u);
    EXPECT_EQ(w.chart_list()[0]->pending_orders().front().identity, order);
    // Listing and drawing are separate: only the master's list holds the order, while each chart
    // has one line for it. An order listed on both charts would be counted twice.
    EXPECT_TRUE(w.chart_list()[1]->pending_orders().empty());
    for (ChartWidget* c : w.chart_list()) {
        ASSERT_TRUE(c->pending_line_map());
        EXPECT_EQ(c->pending_line_map()->size(), 1u);
    }
    w.chart_list()[0]->clear_pending_orders();
    // The window's clock must agree with the new master's own time, or the charts would go on from
    // a different moment than the window shows.
    EXPECT_EQ(w.master_replay_time(), w.chart_list()[0]->current_time());
    EXPECT_TRUE(QObject::disconnect(w.chart_list()[0], &ChartWidget::endTimeChanged, w.chart_list()[1],
                                    &ChartWidget::on_end_time_changed));

    // A replay the closed master drove stops with it: nothing is left shown as running.
    for (ChartWidget* c : w.chart_list()) c->mark_backtest_running(true);
    w.set_replay_running(true);
    window_of(w.chart_list()[0])->close();
    ASSERT_EQ(w.chart_list().size(), 1u);
    EXPECT_TRUE(w.chart_list()[0]->is_master());
    EXPECT_FALSE(w.chart_list()[0]->is_backtest_running());
    EXPECT_FALSE(w.replay_running());
}

TEST_F(ChartCreationTest, ClosingTheMasterWhileTheWindowClosesKeepsTheTimes) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    w.set_last_chart_sync_time(at(2024, 3, 4, 12));
    // With the closing flag set, the master's close leaves both times in place. Without it the
    // same close clears the last sync time, as the test above shows.
    w.set_closing(true);
    window_of(w.chart_list()[0])->close();
    EXPECT_TRUE(w.chart_list().empty());
    EXPECT_EQ(w.focused_chart(), nullptr);
    EXPECT_EQ(w.engine()->chart_widget, nullptr);
    EXPECT_EQ(w.master_replay_time(), at(2024, 3, 4, 12, 7));
    EXPECT_EQ(w.last_chart_sync_time(), at(2024, 3, 4, 12));
}

TEST_F(ChartCreationTest, ClosingAWindowThatHoldsNoChartChangesNothing) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    // This window has the same host as the chart windows, so its close is reported in the same
    // way. The handler has to notice that the label inside is no chart.
    auto* sub = new CustomMdiSubWindow(w.chart_sub_window_host(), nullptr);
    sub->setWidget(new QLabel("x"));
    w.chart_area()->addSubWindow(sub);
    sub->close();
    EXPECT_EQ(w.chart_list().size(), 1u);
    EXPECT_EQ(w.focused_chart(), w.chart_list()[0]);
    EXPECT_EQ(w.master_replay_time(), at(2024, 3, 4, 12, 7));
}

TEST_F(ChartCreationTest, ClearingLeavesNoChartNoWindowAndTheMasterTime) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    w.add_new_chart();
    w.set_closing(true);  // the master's close then keeps the time
    w.clear_all_charts();
    w.set_closing(false);
    EXPECT_TRUE(w.chart_list().empty());
    EXPECT_EQ(w.focused_chart(), nullptr);
    EXPECT_TRUE(w.chart_area()->subWindowList().isEmpty());
    EXPECT_EQ(w.master_replay_time(), at(2024, 3, 4, 12, 7));
    flush();
    // With the list empty the next chart is a first chart again: it becomes the master and takes
    // the editor's 18:00, not the 12:07 kept from before.
    set_start(w, at(2024, 3, 4, 18));
    w.add_new_chart();
    ASSERT_EQ(w.chart_list().size(), 1u);
    EXPECT_TRUE(w.chart_list()[0]->is_master());
    EXPECT_EQ(w.master_replay_time(), at(2024, 3, 4, 18));
}

// ---- active chart, timeframe and chart type ----

TEST_F(ChartCreationTest, ActivationTicksTheChartsTimeframeWithoutChangingIt) {
    ChartsWindow& w = loaded();
    tick_timeframe(w, "H4");
    w.add_new_chart();
    tick_timeframe(w, "M1");
    w.add_new_chart();
    ChartWidget* h4 = w.chart_list()[0];
    int clicks = 0;
    // The counter listens to the group's own toggle signal. Ticking H4 on activation must not send
    // it, since a toggle taken for a user's choice would change the timeframe of a chart.
    QObject::connect(w.timeframe_buttons(), &QButtonGroup::buttonToggled, [&clicks] { ++clicks; });
    const int quotes_before = w.quotes;
    w.on_subwindow_activated(window_of(h4));
    EXPECT_EQ(w.focused_chart(), h4);
    EXPECT_EQ(w.quotes, quotes_before + 1);
    EXPECT_EQ(w.timeframe_buttons()->checkedButton()->text(), "H4");
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(h4->timeframe(), "H4");

    // A timeframe without a button leaves no button ticked.
    h4->set_timeframe("M3");
    w.on_subwindow_activated(window_of(h4));
    EXPECT_EQ(w.timeframe_buttons()->checkedButton(), nullptr);
    // An exclusive group can't be left with nothing ticked unless exclusivity is lifted for a
    // moment, so the check makes sure it is back on.
    EXPECT_TRUE(w.timeframe_buttons()->exclusive());

    // No window, or a window without a chart: nothing changes.
    w.make_chart_active(w.chart_list()[1]);
    w.on_subwindow_activated(nullptr);
    QMdiSubWindow plain;
    w.on_subwindow_activated(&plain);
    EXPECT_EQ(w.focused_chart(), w.chart_list()[1]);
}

TEST_F(ChartCreationTest, TimeframeChangeRetitlesTheActiveWindowAndAlwaysWritesTheSetting) {
    ChartsWindow& w = loaded();
    // With no chart open there is nothing to retitle, yet the setting is written, so the choice
    // holds for later.
    w.update_timeframe("H1");
    EXPECT_EQ(w.settings()->get("Settings", "timeframe"), "H1");

    w.add_new_chart();
    w.add_new_chart();
    // The change goes to the chart in the area's active sub-window, so that is set and confirmed
    // first. The other chart must keep M1, and the title keeps its number 2 while its timeframe
    // part changes.
    w.chart_area()->setActiveSubWindow(window_of(w.chart_list()[1]));
    ASSERT_EQ(w.chart_area()->activeSubWindow(), window_of(w.chart_list()[1]));
    w.update_timeframe("M15");
    EXPECT_EQ(w.chart_list()[1]->timeframe(), "M15");
    EXPECT_EQ(w.chart_list()[0]->timeframe(), "M1");
    EXPECT_EQ(dynamic_cast<CustomMdiSubWindow*>(window_of(w.chart_list()[1]))->windowTitle(),
              QString::fromUtf8("Biểu đồ XAUUSD M15 (2)"));
    EXPECT_EQ(window_of(w.chart_list()[1])->QWidget::windowTitle(), "");
    EXPECT_EQ(w.settings()->get("Settings", "timeframe"), "M15");
}

TEST_F(ChartCreationTest, ChartTypeSwitchesOnlyTheCurrentWindowsChart) {
    ChartsWindow& w = loaded();
    w.add_new_chart();
    w.add_new_chart();
    w.chart_area()->setActiveSubWindow(window_of(w.chart_list()[0]));
    w.on_chart_type_changed("Line");
    EXPECT_EQ(w.chart_list()[0]->chart_mode(), "line");
    EXPECT_EQ(w.chart_list()[1]->chart_mode(), "candlestick");
    // Bars gives the candlestick mode again, so choosing it after Line takes the chart back to
    // where it began.
    w.on_chart_type_changed("Bars");
    EXPECT_EQ(w.chart_list()[0]->chart_mode(), "candlestick");
}

}  // namespace
}  // namespace tessaro::test
