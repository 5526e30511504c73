// The main window's layout: the frame and its hooks, the top strip, the trade-control strip, the
// account cards and overlays, the tabs and what a change of page refreshes, and where each
// control's signal goes.

#include "app/main_window/main_window_layout_p.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"
#include "window_fixtures.h"

#include "app/history/history_panel.h"
#include "app/statistics/stats_panel.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/themes.h"
#include "trading/currency_converter.h"
#include "trading/metrics_fixtures.h"
#include "trading/trading_system.h"
#include "widgets/checkable_combo_box.h"
#include "widgets/level_start_guided_button.h"
#include "widgets/replay_controls_overlay.h"

#include <QFrame>
#include <QFontMetrics>
#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMoveEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaro::test {
namespace {

// Records the layout's calls into the later areas (after construction).
class LayoutWindow final : public RecordingWindow {
public:
    using RecordingWindow::RecordingWindow;
    // Read when the overrides below run, so one window can go through several failure cases by
    // setting the flags between popups.
    bool fail_file_list = false;
    bool fail_catalogue = false;
    // -1 stands for "no refresh reached the override yet". A real delay of 0 can therefore be told
    // from no call at all.
    int last_delay_ms = -1;

    // Keeps the delay and goes no further: the base class is not called, so a click on the refresh
    // button does no chart work in these tests.
    void refresh_chart_instantly(int delay_ms, bool, bool) override {
        last_delay_ms = delay_ms;
        calls.push_back("refresh_chart_instantly");
    }
    // The call is recorded before the throw, so a listing that fails still leaves its entry in
    // `calls`. Without a failure it goes on to the base class, which does the rest.
    void load_available_files(bool preserve_current) override {
        calls.push_back("load_available_files");
        if (fail_file_list) throw Error("no folder");
        RecordingWindow::load_available_files(preserve_current);
    }
    // The other way round from the file list: the base class runs first and leaves the entry that
    // ends in ":force", and the failure comes after it. A catalogue that is offline has therefore
    // been asked, and the list of calls shows it.
    void refresh_tessaro_data_catalog(bool force) override {
        RecordingWindow::refresh_tessaro_data_catalog(force);
        if (fail_catalogue) throw Error("offline");
    }
    // The argument goes into the entry, so a test can count one choice apart from another, such as
    // "chart_type:Line" against "chart_type:Candlestick".
    void on_chart_type_changed(const QString& type) override { calls.push_back("chart_type:" + type); }
    void on_select_indicator(const QString& text) override { calls.push_back("indicator:" + text); }
    // The two flags are written as numbers: a manual check that also asks for the versions is
    // recorded as "check_app_updates:1,1".
    void check_app_updates(bool manual, bool versions) override {
        calls.push_back(QString("check_app_updates:%1,%2").arg(manual).arg(versions));
    }
    void start_new_user_guide() override { calls.push_back("guide"); }
    void handle_add_funds() override { calls.push_back("handle_add_funds"); }
    void withdraw_funds() override { calls.push_back("withdraw_funds"); }
};

class LayoutTest : public WindowTest {
protected:
    // The new window is built before the assignment drops the one held so far. A test that makes
    // several windows therefore resets `window` at the end of a pass, so that two of them do not
    // live side by side. The cast holds because the object was created as a LayoutWindow on the
    // line before.
    LayoutWindow& make() {
        window = std::make_unique<LayoutWindow>(options());
        return static_cast<LayoutWindow&>(*window);
    }
    // A window shown at a laptop's screen size, in `language` (which the window reads from its
    // settings).
    LayoutWindow& make_at_laptop_width(const char* language) {
        // Has to come before make(): the language is read from the settings when the window is
        // built, and a later write would not reach the texts already set.
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        LayoutWindow& w = make();
        // Put into the normal state before the resize, so that the size asked for is not overruled
        // by a maximised window. No events have run when this returns: the caller turns the loop
        // before it measures anything.
        w.showNormal();
        w.resize(1366, 768);
        return w;
    }
};

// Describes a layout as a list of names, so that its order can be compared in one line. A widget
// gives its object name, or its class name if it has none; a spacer gives "stretch" and a nested
// layout gives "layout". The centre zone, for example, comes out as buy, layout, sell. Nested
// layouts are not opened.
QStringList item_texts(const QLayout* layout) {
    QStringList out;
    for (int i = 0; i < layout->count(); ++i) {
        // itemAt() leaves the item with the layout, so the walk changes nothing and there is
        // nothing to free.
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget())
            out.push_back(item->widget()->objectName().isEmpty() ? item->widget()->metaObject()->className()
                                                                 : item->widget()->objectName());
        else if (item->spacerItem())
            out.push_back("stretch");
        else
            out.push_back("layout");
    }
    return out;
}

// Checks the frame's structure first, then shows one window narrow and afterwards wide. Using the
// same window for both sizes also proves that the toolbar gives back the height it took for the
// scroll bar.
TEST_F(LayoutTest, FrameStacksTheStripBarsAndSplitterAndScrollsTheControlStripSideways) {
    LayoutWindow& w = make();
    auto* main_layout = qobject_cast<QVBoxLayout*>(w.centralWidget()->layout());
    ASSERT_NE(main_layout, nullptr);
    EXPECT_EQ(item_texts(main_layout),
              QStringList({"toolbar", "LevelTrainingStatusBar", "FundChallengeStatusBar", "QSplitter"}));
    EXPECT_EQ(dynamic_cast<QWidget*>(w.level_bar())->maximumHeight(), 58);
    // Neither training mode is on: both bars stay out of the way.
    EXPECT_FALSE(dynamic_cast<QWidget*>(w.level_bar())->isVisible());
    EXPECT_FALSE(dynamic_cast<QWidget*>(w.fund_challenge_bar())->isVisible());
    // The places in the splitter matter further down, where sizes()[0] is read as the chart area
    // and sizes()[1] as the trading panel.
    EXPECT_EQ(w.main_splitter_widget()->widget(0), w.chart_area());
    EXPECT_EQ(w.main_splitter_widget()->widget(1), w.trading_panel_frame());

    QScrollArea* strip = w.trade_control_scroll_area();
    EXPECT_EQ(strip->objectName(), "compactTradeControls");
    EXPECT_EQ(strip->maximumHeight(), 64);
    EXPECT_EQ(strip->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(strip->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(strip->styleSheet(), "QScrollArea#compactTradeControls { border: none; background: transparent; }"
                                   "QScrollArea#compactTradeControls QScrollBar:horizontal { height: 8px; }");
    auto* grid = qobject_cast<QGridLayout*>(strip->widget()->layout());
    ASSERT_NE(grid, nullptr);
    // The outer columns share the spare width equally and the middle one takes none of it, which
    // is what holds the centre zone in the middle of a wide strip.
    EXPECT_EQ(grid->columnStretch(0), 1);
    EXPECT_EQ(grid->columnStretch(1), 0);
    EXPECT_EQ(grid->columnStretch(2), 1);
    EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), w.trade_center_zone_widget());
    EXPECT_EQ(grid->itemAtPosition(0, 1)->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);

    auto* top_strip = w.toolbar_frame()->findChild<QScrollArea*>("topStripScroll");
    ASSERT_NE(top_strip, nullptr);
    // 36 px wide where the strip has room, never narrower than 29.
    const auto timeframes_side_by_side = [&w](int width_from) {
        // `width_from` is the lower bound and 36 the upper one, so a call with 29 accepts 29 to 36
        // px and a call with 36 accepts exactly 36. The buttons are compared in the group's order,
        // and each must start no further left than the last pixel of the one before: after a
        // button at x 0 with width 36, whose right() is 35, a start at 36 passes and one at 30
        // does not.
        const QList<QAbstractButton*> buttons = w.timeframe_buttons()->buttons();
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            if (buttons[i]->height() != 20 || buttons[i]->width() < width_from || buttons[i]->width() > 36) return false;
            if (i > 0 && buttons[i]->x() < buttons[i - 1]->geometry().right()) return false;
        }
        return true;
    };

    // Narrow: both strips keep their height and scroll sideways, and no timeframe button is
    // squeezed under its neighbour. Wide: nothing scrolls and the centre zone is centred.
    // The help and settings buttons stay in view in the toolbar at every width, and while the top
    // strip scrolls the toolbar grows by its scroll bar, which then covers none of the controls.
    const auto end_in_view = [&w] {
        // The casts give both buttons one type, which the braced list needs. Each rectangle is
        // mapped into the toolbar's own coordinates, because the buttons sit in a child widget and
        // their own x and y count from there.
        for (QWidget* b : {static_cast<QWidget*>(w.help_button()), static_cast<QWidget*>(w.settings_button())})
            if (!w.toolbar_frame()->rect().contains(QRect(b->mapTo(w.toolbar_frame(), QPoint(0, 0)), b->size()))) return false;
        return true;
    };
    const auto controls_above_the_bar = [&] {
        // The viewport leaves out the scroll bar, so a control whose bottom edge lies within the
        // viewport's height cannot be under the bar.
        QWidget* viewport = top_strip->viewport();
        for (QWidget* c : {static_cast<QWidget*>(w.data_source_frame()), static_cast<QWidget*>(w.replay_date_frame())})
            if (c->mapTo(viewport, QPoint(0, c->height())).y() > viewport->height()) return false;
        return true;
    };
    // Layouts are redone in the event loop, so the sizes are read only after it has turned. The
    // same holds for the second resize below.
    w.showNormal();
    w.resize(1000, 700);
    run_events_for(20);
    const QList<int> sizes = w.main_splitter_widget()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // The splitter shares its height 700 to 320 between chart and panel, a ratio of about 2.19. A
    // ratio is compared because the real pixel heights depend on the window's size.
    EXPECT_NEAR(double(sizes[0]) / sizes[1], 700.0 / 320.0, 0.05);
    // A scroll bar's maximum above 0 means the content is wider than the view; 0 means that all of
    // it fits. The tests in this file use it as their measure of "scrolls".
    EXPECT_TRUE(strip->horizontalScrollBar()->maximum() > 0);
    EXPECT_EQ(strip->height(), 64);
    EXPECT_TRUE(top_strip->horizontalScrollBar()->maximum() > 0);
    // The toolbar is 30 px without scrolling. The bar's own height is asked for and not written as
    // a number, since the widget style decides it.
    EXPECT_EQ(w.toolbar_frame()->height(), 30 + top_strip->horizontalScrollBar()->height());
    EXPECT_TRUE(end_in_view());
    EXPECT_TRUE(controls_above_the_bar());
    EXPECT_TRUE(timeframes_side_by_side(29));
    w.resize(1900, 1000);
    run_events_for(20);
    EXPECT_EQ(strip->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(top_strip->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(w.toolbar_frame()->height(), 30);
    EXPECT_TRUE(end_in_view());
    EXPECT_TRUE(timeframes_side_by_side(36));
    // Both values are in the coordinates of the strip's content widget, the zone's parent, so no
    // mapping is needed. The 8 px leave room for margins that differ between the two sides.
    const int centre = w.trade_center_zone_widget()->geometry().center().x();
    EXPECT_NEAR(centre, strip->widget()->width() / 2, 8);
}

// The saved text is compared as it stands, with upper and lower case told apart: "H4" checks its
// button, while "h4" matches none and leaves the group with no button checked. It does not fall
// back to M1, which is the choice for a setting that is absent.
TEST_F(LayoutTest, SavedTimeframeChecksTheButtonOfExactlyThatText) {
    struct Row {
        const char* ini;
        const char* checked;  // nullptr: none
    } rows[] = {{"", "M1"}, {"[Settings]\ntimeframe = H4\n", "H4"}, {"[Settings]\ntimeframe = h4\n", nullptr}};
    for (const Row& r : rows) {
        write_settings(r.ini);
        LayoutWindow& w = make();
        QAbstractButton* checked = w.timeframe_buttons()->checkedButton();
        // The null check comes first in the rows that expect a button, because the next line reads
        // its text.
        if (r.checked) {
            ASSERT_NE(checked, nullptr) << r.ini;
            EXPECT_EQ(checked->text(), r.checked);
        } else {
            EXPECT_EQ(checked, nullptr) << r.ini;
        }
        // The window goes before the next row writes its settings, so that each row starts from a
        // fresh one.
        window.reset();
    }
}

// Placing the replay overlay is put off to the event loop, so a burst of requests ends in one
// placement. The counter is read before and after each burst, and only the difference is compared.
TEST_F(LayoutTest, ViewportBurstsMergeIntoOnePlacementAndNothingIsConsumed) {
    LayoutWindow& w = make();
    // Building the window asks for placements of its own. They are worked off here, or they would
    // be counted with the first row.
    run_events_for(10);
    ASSERT_NE(w.replay_controls_overlay(), nullptr);
    QWidget* viewport = w.chart_area()->viewport();
    // The first three types can change where the overlay belongs or what lies above it, and each
    // asks for a placement. The other three must ask for none.
    struct Row {
        QEvent::Type type;
        long long placements;
    } rows[] = {{QEvent::Resize, 1}, {QEvent::Show, 1}, {QEvent::ChildAdded, 1},
                {QEvent::Move, 0},   {QEvent::Hide, 0}, {QEvent::Paint, 0}};
    for (const Row& r : rows) {
        const long long before = w.replay_overlay_placements();
        // A plain QEvent carries nothing but its type. The filter may go by the type alone: a cast
        // to QResizeEvent to read sizes would reach past this object.
        QEvent event(r.type);
        // The filter is called directly, 25 times without a turn of the loop in between. False
        // means that the event goes on to the viewport, which still has to handle it.
        for (int i = 0; i < 25; ++i) EXPECT_FALSE(w.eventFilter(viewport, &event));
        run_events_for(5);
        EXPECT_EQ(w.replay_overlay_placements() - before, r.placements) << int(r.type);
    }
    // Closing the last chart window (activation of none) still asks for one placement.
    const long long before = w.replay_overlay_placements();
    // Qt sends a null window when no subwindow is active any more. The handler has to accept that,
    // and two signals in a row still merge into one placement.
    emit w.chart_area()->subWindowActivated(nullptr);
    emit w.chart_area()->subWindowActivated(nullptr);
    run_events_for(5);
    EXPECT_EQ(w.replay_overlay_placements() - before, 1);
}

// Separates setting the replay date from acting on it: the field may change freely, and the
// refresh button is what sends a request to the chart.
TEST_F(LayoutTest, DataAndReplayDateControls) {
    LayoutWindow& w = make();
    EXPECT_EQ(w.data_source_frame()->objectName(), "topControlGroup");
    EXPECT_EQ(w.data_selector()->objectName(), "topDataSelector");
    EXPECT_EQ(w.data_selector()->minimumWidth(), 112);
    EXPECT_EQ(w.start_date_field()->displayFormat(), "yyyy-MM-dd HH:mm:ss");
    // A change of the field alone moves no chart: only the refresh reads it.
    const QDateTime picked(QDate(2024, 3, 4), QTime(9, 30));
    w.start_date_field()->setDateTime(picked);
    EXPECT_EQ(w.start_date_field()->dateTime(), picked);
    // Still the starting value, so the change of date has not called refresh_chart_instantly().
    EXPECT_EQ(w.last_delay_ms, -1);

    w.update_chart_button()->click();
    EXPECT_EQ(w.last_delay_ms, 0);  // the shortest delay, not the default 300
    EXPECT_EQ(w.replay_point_button()->text(), QString::fromUtf8("✂"));
    EXPECT_EQ(w.replay_point_button()->size(), QSize(24, 18));
}

// Opening the list runs three steps in order: the file list, then the catalogue, then the popup.
// The rows break the first two in turn. A failed catalogue still lets the list open with what is
// there, while a failed file list stops before the catalogue is asked and nothing opens.
TEST_F(LayoutTest, OpeningTheDataListRebuildsItAndRefreshesTheCatalogueFirst) {
    LayoutWindow& w = make();
    struct Row {
        bool fail_list;
        bool fail_catalogue;
        QStringList calls;
        bool shown;
    } rows[] = {
        {false, false, {"load_available_files", "refresh_tessaro_data_catalog:force"}, true},
        {false, true, {"load_available_files", "refresh_tessaro_data_catalog:force"}, true},
        {true, false, {"load_available_files"}, false},
    };
    for (const Row& r : rows) {
        w.calls.clear();
        w.fail_file_list = r.fail_list;
        w.fail_catalogue = r.fail_catalogue;
        // A failure may come out of showPopup() or be dealt with inside it; both are accepted
        // here. What counts is which calls were made and whether the list is showing.
        try {
            w.data_selector()->showPopup();
        } catch (const Error&) {
        }
        QStringList calls(w.calls.begin(), w.calls.end());
        // The recording window notes other calls too. The anchored pattern keeps the two that this
        // test orders and drops the rest.
        calls = calls.filter(QRegularExpression("^(load_available_files|refresh_tessaro_data_catalog)"));
        EXPECT_EQ(calls, r.calls);
        EXPECT_EQ(w.data_selector()->view()->isVisible(), r.shown);
        // Closed again, so that the next row's visibility comes from its own showPopup().
        w.data_selector()->hidePopup();
    }
}

// Covers the controls in the middle of the top strip and the palette that floats below it: the
// texts and order of the buttons, what a repeated click does, and where the palette is placed.
TEST_F(LayoutTest, TimeframeChartTypeAndDrawingControls) {
    LayoutWindow& w = make();
    QStringList texts;
    for (QAbstractButton* b : w.timeframe_buttons()->buttons()) texts.push_back(b->text());
    EXPECT_EQ(texts, QStringList({"M1", "M2", "M5", "M15", "M30", "H1", "H4", "H7", "D1", "W"}));
    EXPECT_TRUE(w.timeframe_buttons()->exclusive());
    QAbstractButton* m1 = w.timeframe_buttons()->buttons().first();
    // In an exclusive group a click on the checked button leaves it checked, so it sends clicked
    // but not toggled. The count of 2 below therefore needs the handler to hang on the click,
    // which lets a user load the same timeframe again.
    m1->click();
    m1->click();  // the checked button again
    EXPECT_EQ(w.count("update_timeframe:M1"), 2);

    EXPECT_TRUE(w.candlestick_button()->isChecked());
    // No pictures beside the test program: the buttons have no icon and still work.
    EXPECT_TRUE(w.line_button()->icon().isNull());
    // One click on Line and two on Candlestick, the second while it is already checked. The counts
    // of 1 and 2 show that a repeated click is passed on here as well.
    w.line_button()->click();
    w.candlestick_button()->click();
    w.candlestick_button()->click();
    EXPECT_EQ(w.calls.back(), "chart_type:Candlestick");
    EXPECT_EQ(w.count("chart_type:Line"), 1);
    EXPECT_EQ(w.count("chart_type:Candlestick"), 2);

    ASSERT_NE(w.drawing_palette(), nullptr);
    // Addresses are compared: the window hands out the palette's own container and not a copy, so
    // a change made through one is seen through the other.
    EXPECT_EQ(w.drawing_palette_buttons(), &w.drawing_palette()->drawing_buttons);
    EXPECT_TRUE(w.drawing_palette()->isVisible());
    EXPECT_EQ(w.drawing_palette()->size(), QSize(555, 35));
    // The order of the container is the order checked here, so a new drawing mode has to be added
    // to this list at its own place. The keys are codes with mixed spelling, such as "triangle"
    // beside "Rectangle", and are compared exactly.
    QStringList modes;
    for (const auto& [mode, button] : *w.drawing_palette_buttons()) modes.push_back(mode);
    EXPECT_EQ(modes, QStringList({"Objects", "Crosshair", "Rectangle", "triangle", "Line", "Hray", "Fibonacci", "ZigZag",
                                  "VLine", "Note", "Long Position", "Short Position", "arrow_up", "arrow_down",
                                  "circle_marker"}));
    // Placed under the strip once the event loop ran: right edge 10 px left of the corner.
    run_events_for(10);
    // The palette's position is compared in screen coordinates, so the toolbar's lower right
    // corner is mapped to the screen first. QRect::right() is the last pixel inside, hence the +
    // 1: with the corner at x 1000, right() must be 989.
    const QPoint corner = w.toolbar_frame()->mapToGlobal(QPoint(w.toolbar_frame()->width(), w.toolbar_frame()->height()));
    EXPECT_EQ(w.drawing_palette()->geometry().right() + 1, corner.x() - 10);
    EXPECT_EQ(w.drawing_palette()->y(), corner.y() + 4);
}

// Fills a bare combo box without a window. Without plug-ins it has 22 rows; two plug-ins make it
// 25, because a section heading comes before them.
TEST(IndicatorList, BuiltInRowsPluginSectionAndFormatting) {
    const QFont combo_font(QStringLiteral("Segoe UI"), 10);
    // The second case holds both kinds of plug-in: one with a name of its own, and one without a
    // name whose id, "SMA", is also the code of a built-in row.
    struct Row {
        const char* name;
        std::vector<detail::PluginIndicatorRow> plugins;
        int rows;
    } rows[] = {{"no plug-ins", {}, 22},
                {"two plug-ins", {{"kama", QString("KAMA adaptive")}, {"SMA", std::nullopt}}, 25}};
    for (const Row& r : rows) {
        QComboBox combo;
        combo.setFont(combo_font);
        detail::fill_indicator_combo(combo, r.plugins);
        // Stops the test if the count is off, since the rows below are read by fixed index and a
        // missing item would be a null pointer.
        ASSERT_EQ(combo.count(), r.rows) << r.name;
        EXPECT_EQ(combo.currentText(), "None");
        auto* model = qobject_cast<QStandardItemModel*>(combo.model());
        EXPECT_EQ(combo.itemText(1), QString::fromUtf8("── Trend ──"));
        EXPECT_EQ(combo.itemText(21), "PIVOT");
        const QStandardItem* rsi = model->item(7);
        EXPECT_EQ(rsi->text(), "RSI");
        EXPECT_TRUE(rsi->font().bold());
        // The combo's font was set to 10 points above, so 9 shows that the row carries a font of
        // its own and does not simply take the combo's.
        EXPECT_EQ(rsi->font().pointSize(), 9);
        EXPECT_EQ(rsi->foreground().color(), QColor("#000000"));
        EXPECT_FALSE(model->item(0)->font().bold());  // "None" keeps the default look
        EXPECT_FALSE(model->item(1)->font().bold());
        // A built-in row whose code is also a plug-in id is formatted as a plug-in row.
        EXPECT_EQ(model->item(2)->font().bold(), r.plugins.empty()) << r.name;
    }
    // Filled again from the second case, this time to look at the plug-in section: its heading is
    // row 22, right after the last built-in row, and the plug-ins follow at 23 and 24.
    QComboBox combo;
    detail::fill_indicator_combo(combo, rows[1].plugins);
    auto* model = qobject_cast<QStandardItemModel*>(combo.model());
    EXPECT_EQ(combo.itemText(22), QString::fromUtf8("── Chỉ báo tự thêm ──"));
    // The heading is disabled so that it cannot be chosen as an indicator.
    EXPECT_FALSE(model->item(22)->isEnabled());
    EXPECT_EQ(combo.itemText(23), "KAMA adaptive");
    // The shown name and the id are kept apart: the row reads "KAMA adaptive" and its data holds
    // "kama", so a name can be changed without changing which plug-in is meant.
    EXPECT_EQ(combo.itemData(23).toString(), "kama");
    EXPECT_EQ(combo.itemText(24), "SMA");  // no name: the id
    EXPECT_TRUE(model->item(23)->isEnabled());
    EXPECT_FALSE(model->item(23)->font().bold());
    EXPECT_EQ(model->item(23)->foreground().color(), QColor("#000000"));
}

TEST_F(LayoutTest, IndicatorAndChartToolControls) {
    LayoutWindow& w = make();
    EXPECT_EQ(w.indicator_selector()->count(), 22);
    // Chosen by text, as a user picks a row. The change of the current row is what sends the text
    // on, and the entry at the end of `calls` shows it arrived unchanged.
    w.indicator_selector()->setCurrentText("EMA");
    EXPECT_EQ(w.calls.back(), "indicator:EMA");
    // The offset field has no validator, so it takes whatever is typed; whoever reads the field
    // has to cope with text that is not a number.
    EXPECT_EQ(w.offset_field()->validator(), nullptr);
    EXPECT_EQ(w.offset_field()->text(), "");
    w.add_table_button()->click();
    EXPECT_EQ(w.count("add_new_chart"), 1);
}

// Checks which controls stand outside the scrolling part, what the help menu offers and in which
// order, and that the lock countdown's timer runs although no lock is set.
TEST_F(LayoutTest, RightEndOfTheStripHelpMenuAndLockTimer) {
    LayoutWindow& w = make();
    // The scrolling strip ends in a stretch; the right end sits beside it, outside the scrolling.
    auto* strip = w.toolbar_frame()->findChild<QWidget*>("topStrip")->layout();
    EXPECT_NE(strip->itemAt(strip->count() - 1)->spacerItem(), nullptr);
    QWidget* end_widget = w.toolbar_frame()->findChild<QWidget*>("topStripEnd");
    ASSERT_NE(end_widget, nullptr);
    EXPECT_EQ(end_widget->parentWidget(), w.toolbar_frame());
    QLayout* end = end_widget->layout();
    // Counted from the end, so that something added further left does not disturb these four.
    EXPECT_EQ(end->itemAt(end->count() - 1)->widget(), w.level_box());
    EXPECT_EQ(end->itemAt(end->count() - 2)->widget(), w.settings_button());
    EXPECT_EQ(end->itemAt(end->count() - 3)->widget(), w.help_button());
    EXPECT_EQ(end->itemAt(end->count() - 4)->widget(), w.lock_timer_text());
    EXPECT_EQ(w.level_box()->layout()->count(), 0);
    EXPECT_FALSE(w.lock_timer_text()->isVisible());
    // The timer runs from the start, once a second. A lock that begins later therefore shows up at
    // its next tick without anyone having to start it.
    EXPECT_TRUE(w.lock_countdown()->isActive());
    EXPECT_EQ(w.lock_countdown()->interval(), 1000);

    EXPECT_EQ(w.help_button()->popupMode(), QToolButton::InstantPopup);
    // Separators have no text, so each is written as a dash. That way the comparison also covers
    // where the groups are divided.
    QStringList entries;
    for (QAction* a : w.help_button()->menu()->actions()) entries.push_back(a->isSeparator() ? "—" : a->text());
    EXPECT_EQ(entries, QStringList({QString::fromUtf8("Chạy hướng dẫn nhanh trong app"),
                                    QString::fromUtf8("Mở trung tâm hướng dẫn tính năng"), "—",
                                    QString::fromUtf8("Xem video hướng dẫn"), QString::fromUtf8("Liên hệ Zalo"),
                                    QString::fromUtf8("Liên hệ Telegram"), "—",
                                    // A literal "&" is doubled: a single one would underline the space after it.
                                    QString::fromUtf8("Phiên bản && cập nhật")}));
    EXPECT_EQ(w.help_button()->menu()->actions().last(), w.app_update_menu_action());
    // The last and the first entry are triggered directly, without opening the menu. The update
    // entry asks for a manual check with the versions; the first one starts the guide.
    w.app_update_menu_action()->trigger();
    w.help_button()->menu()->actions().first()->trigger();
    EXPECT_EQ(w.count("check_app_updates:1,1"), 1);
    EXPECT_EQ(w.count("guide"), 1);
    EXPECT_EQ(w.settings_button()->size(), QSize(20, 18));
}

// An unknown glyph name gives the fallback, or a null icon where no fallback was passed. A caller
// without a fallback must be ready for a button without a picture.
TEST(IconFallback, NullIconGivesTheFallback) {
    // The pixmap's content does not matter. Copies of a QIcon share their cache key, so an equal
    // key shows that the very icon passed in came back.
    const QIcon fallback(QPixmap(4, 4));
    EXPECT_EQ(detail::icon_or("fa5s.no-such-glyph", Qt::white, fallback).cacheKey(), fallback.cacheKey());
    EXPECT_TRUE(detail::icon_or("fa5s.no-such-glyph", Qt::white).isNull());
    EXPECT_FALSE(detail::icon_or("fa5s.cog", Qt::white, fallback).isNull());
}

// The state of the strategy row and the replay controls in a new window, before any strategy is
// chosen or chart opened.
TEST_F(LayoutTest, StrategyRowAndReplayControls) {
    LayoutWindow& w = make();
    // The two rows are told apart by the codes in their data and not by their texts, so the texts
    // may be translated. Any saved strategy would add to the count; this test has none.
    ASSERT_EQ(w.strategy_selector()->count(), 2);
    EXPECT_EQ(w.strategy_selector()->currentData().toString(), "__none__");
    EXPECT_EQ(w.strategy_selector()->itemData(1).toString(), "__new__");
    // isHidden() tells of the button's own state, whether or not the window around it is on the
    // screen.
    EXPECT_TRUE(w.edit_strategy_button()->isHidden());
    EXPECT_EQ(w.auto_trade_button()->objectName(), "auto_trade");
    // No chart: switching Auto on puts it back off.
    w.auto_trade_button()->click();
    EXPECT_FALSE(w.auto_trade_button()->isChecked());
    EXPECT_EQ(w.auto_trade_button()->text(), "Auto");

    EXPECT_EQ(w.replay_speed_slider()->minimum(), 1);
    EXPECT_EQ(w.replay_speed_slider()->maximum(), 30);
    EXPECT_EQ(w.replay_speed_slider()->value(), 10);
    // The label repeats the slider's value with an x in front: 10 gives "x10".
    EXPECT_EQ(w.speed_value_text()->text(), "x10");
    EXPECT_EQ(w.rewind_button()->size(), QSize(28, 28));
    EXPECT_EQ(w.run_pause_button()->size(), QSize(40, 28));
    EXPECT_EQ(w.forward_button()->size(), QSize(28, 28));
    // The type of the list is written out because the controls are of different classes. As
    // children of the overlay they move and hide with it, so placing the overlay is enough to
    // place them.
    for (QWidget* control : std::initializer_list<QWidget*>{w.rewind_button(), w.run_pause_button(), w.forward_button(), w.speed_caption(),
                                                             w.replay_speed_slider(), w.speed_value_text()})
        EXPECT_EQ(control->parentWidget(), w.replay_controls_overlay());
    EXPECT_EQ(w.replay_controls_overlay()->parentWidget(), w.chart_area());
    w.run_pause_button()->click();
    EXPECT_EQ(w.count("toggle_backtest"), 1);
}

// The setting decides decimals, step and smallest volume together: 0.01 with two decimals, or
// 0.001 with three. An absent setting behaves like False.
TEST_F(LayoutTest, LotBoxFollowsTheMiniLotSettingAndStaysInItsRange) {
    struct Row {
        const char* ini;
        int decimals;
        double step;
        const char* tooltip_end;
    } rows[] = {{"", 2, 0.01, " · Bước chuẩn 0.01"},
                {"[Settings]\nmini_lot_enabled = False\n", 2, 0.01, " · Bước chuẩn 0.01"},
                {"[Settings]\nmini_lot_enabled = True\n", 3, 0.001, " · Mini Lot bật: bước 0.001"}};
    for (const Row& r : rows) {
        write_settings(r.ini);
        LayoutWindow& w = make();
        QDoubleSpinBox* lot = w.lot_size_box();
        // 0.10 or 0.100, with the decimal sign of the interface language's locale.
        EXPECT_EQ(lot->decimals(), r.decimals) << r.ini;
        EXPECT_DOUBLE_EQ(lot->value(), 0.1);
        EXPECT_EQ(lot->text(), lot->locale().toString(0.1, 'f', r.decimals) + " lot");
        EXPECT_DOUBLE_EQ(lot->singleStep(), r.step);
        // The smallest volume is one step, so the box cannot be brought to zero.
        EXPECT_DOUBLE_EQ(lot->minimum(), r.step);
        EXPECT_EQ(lot->buttonSymbols(), QAbstractSpinBox::NoButtons);
        EXPECT_TRUE(lot->toolTip().endsWith(QString::fromUtf8(r.tooltip_end))) << lot->toolTip().toStdString();
        // One step below the minimum would be 0. The minus button has to stay at the minimum
        // instead: 0.01 remains 0.01.
        lot->setValue(lot->minimum());
        w.lot_minus_button()->click();
        EXPECT_DOUBLE_EQ(lot->value(), r.step);
        // The same at the other end: 9999999 is the largest volume the box takes, and the plus
        // button leaves it there.
        lot->setValue(9999999);
        w.lot_plus_button()->click();
        EXPECT_DOUBLE_EQ(lot->value(), 9999999);
        window.reset();
    }
}

// Follows the clicks on the order and wallet buttons to the window's methods, and checks the order
// of the strip's parts.
TEST_F(LayoutTest, OrderStripAndWallet) {
    LayoutWindow& w = make();
    // The lot box and its two small buttons sit in a layout of their own, which is why the middle
    // entry reads "layout".
    EXPECT_EQ(item_texts(w.trade_center_zone_widget()->layout()), QStringList({"buy", "layout", "sell"}));
    EXPECT_EQ(w.buy_button()->text(), "MUA");
    EXPECT_EQ(w.sell_button()->text(), QString::fromUtf8("BÁN"));
    // BUY and SELL keep their own sheets after the account bar's theme ran.
    EXPECT_TRUE(w.buy_button()->styleSheet().startsWith("QPushButton#buy { background-color: #00796B;"));
    EXPECT_TRUE(w.sell_button()->styleSheet().startsWith("QPushButton#sell { background-color: #C62828;"));
    w.buy_button()->click();
    w.sell_button()->click();
    EXPECT_EQ(w.count("buy"), 1);
    EXPECT_EQ(w.count("sell"), 1);

    EXPECT_EQ(w.wallet_button()->popupMode(), QToolButton::InstantPopup);
    QList<QAction*> actions = w.wallet_actions()->actions();
    // Has to hold before the entries are read by index.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QString::fromUtf8("Nạp Tiền"));
    EXPECT_EQ(actions[1]->text(), QString::fromUtf8("Rút Tiền"));
    actions[0]->trigger();
    actions[1]->trigger();
    EXPECT_EQ(w.count("handle_add_funds"), 1);
    EXPECT_EQ(w.count("withdraw_funds"), 1);
    // The left zone ends with a stretch, the wallet lock label and the capital card.
    const QStringList left = item_texts(w.trade_left_zone_widget()->layout());
    // Only the last three entries are compared, so the strategy controls before the stretch may
    // change without touching this test.
    EXPECT_EQ(left.mid(left.size() - 3), QStringList({"stretch", "QLabel", "accountCapitalCard"}));
    EXPECT_TRUE(w.wallet_lock_text()->isHidden());
    // The wallet button belongs to the capital card and not to the strip, so it moves with the
    // card.
    EXPECT_EQ(w.wallet_button()->parentWidget(), w.account_bar_view()->capital_card());
}

// Goes through the account cards, the room for long figures and the timers' widths, then lays the
// reaction overlay over the order buttons to see which widget a click would find.
TEST_F(LayoutTest, AccountCardsAndTheOverlayThatLetsClicksThrough) {
    LayoutWindow& w = make();
    ASSERT_EQ(w.account_bar_view()->metric_cards().size(), 5u);
    struct Card {
        const char* name;
        int min_width;
    } cards[] = {{"metricEquity", 116}, {"metricChange", 132}, {"metricOpenPL", 105}, {"metricMargin", 108}, {"metricML", 82}};
    for (size_t i = 0; i < 5; ++i) {
        QFrame* frame = w.account_bar_view()->metric_cards()[i];
        EXPECT_EQ(frame->objectName(), cards[i].name);
        // The width where the bar has room; a narrower bar may take the card below it.
        EXPECT_GE(frame->sizeHint().width(), cards[i].min_width);
        // Each card holds its icon label, caption label and icon name as properties. Code that
        // restyles the cards finds them under these names, so renaming a property breaks it
        // without a compile error.
        EXPECT_TRUE(frame->property("_metric_icon_label").value<QObject*>() != nullptr);
        EXPECT_TRUE(frame->property("_metric_caption_label").value<QObject*>() != nullptr);
        EXPECT_FALSE(frame->property("_metric_icon_name").toString().isEmpty());
    }
    // The figures start as a dash, which keeps "nothing calculated yet" apart from a real zero.
    for (QLabel* value : {w.account_bar_view()->equity_value(), w.account_bar_view()->change_value(), w.account_bar_view()->change_pct(), w.account_bar_view()->open_pl_value(),
                          w.account_bar_view()->margin_value(), w.account_bar_view()->ml_value()})
        EXPECT_EQ(value->text(), QString::fromUtf8("—"));
    // A long figure widens its card instead of being cut off.
    QCoreApplication::processEvents();  // the cards' labels are shown once the loop runs
    // Taken after the loop has run, because a label that is not shown yet adds nothing to the
    // layout's minimum and the comparison would start from too small a width.
    const int before = w.account_bar_view()->change_card()->minimumSizeHint().width();
    w.account_bar_view()->change_value()->setText(QStringLiteral("+1,234,567.89 $"));
    w.account_bar_view()->change_pct()->setText(QStringLiteral("+123.45%"));
    QCoreApplication::processEvents();  // the layouts are redone on the loop's next turn
    EXPECT_GT(w.account_bar_view()->change_card()->minimumSizeHint().width(), before);
    // Growing is not enough: amount and percentage stand side by side in the card, so its minimum
    // has to hold both at their full width.
    EXPECT_GE(w.account_bar_view()->change_card()->minimumSizeHint().width(),
              w.account_bar_view()->change_value()->sizeHint().width() + w.account_bar_view()->change_pct()->sizeHint().width());
    EXPECT_EQ(w.account_bar_view()->change_pct()->parentWidget(), w.account_bar_view()->change_card());
    EXPECT_EQ(w.account_bar_view()->equity_card()->findChildren<QLabel*>().size(), 3);  // icon, caption, value: no badge
    EXPECT_EQ(w.training_manager_button()->objectName(), "trainingManagerButton");
    EXPECT_TRUE(w.psycho_timer_text()->isHidden());
    EXPECT_TRUE(w.training_timer_text()->isHidden());
    // The reaction timer is wide enough for its longest texts in this machine's bold face, and
    // the overlay holds it beside the session timer.
    QFont timer_font = w.psycho_timer_text()->font();
    // The widest text is measured in bold at 11 points and not in the label's current font, since
    // the timer turns bold and a width taken from the regular face would cut it off.
    timer_font.setBold(true);
    timer_font.setPointSize(11);
    for (const QString& text : {QString::fromUtf8("CHỜ..."), QStringLiteral("00:00:000")})
        EXPECT_GE(w.psycho_timer_text()->width(), QFontMetrics(timer_font).horizontalAdvance(text)) << text.toStdString();
    EXPECT_GE(w.psycho_timer_text()->width(), 80);
    // Both timers and the 6 px between them have to fit, even though both are hidden at this
    // point.
    EXPECT_GE(w.reaction_overlay()->width(), w.psycho_timer_text()->width() + 6 + w.training_timer_text()->width());

    w.showNormal();
    w.resize(1600, 900);
    run_events_for(20);
    // Laid over the centre zone (it sits just below it when there is room), the overlay still
    // lets each control beneath it get the click.
    const QRect zone_in_panel = w.trade_center_zone_widget()->geometry().translated(
        w.trade_center_zone_widget()->parentWidget()->mapTo(w.trading_panel_frame(), QPoint(0, 0)));
    // Moved onto the centre zone on purpose. If the overlay lay beside the zone, the clicks below
    // would reach the buttons whatever it did with them, so the next check makes sure that the two
    // overlap.
    w.reaction_overlay()->move(zone_in_panel.center() - QPoint(90, 14));
    ASSERT_TRUE(w.reaction_overlay()->geometry().intersects(w.trade_center_zone_widget()->geometry().translated(
        w.trade_center_zone_widget()->parentWidget()->mapTo(w.trading_panel_frame(), QPoint(0, 0)))));
    for (QWidget* target : std::initializer_list<QWidget*>{w.buy_button(), w.sell_button(), w.lot_size_box()}) {
        const QPoint at = target->mapTo(w.trading_panel_frame(), target->rect().center());
        // childAt() passes over widgets that are transparent for the mouse, so it gives the widget
        // a click at this point would reach. For the lot box that may be the line edit inside it,
        // hence the check for a child as well.
        QWidget* hit = w.trading_panel_frame()->childAt(at);
        EXPECT_TRUE(hit == target || target->isAncestorOf(hit)) << target->metaObject()->className();
    }
}

// On a laptop's screen the whole trading bar shows, in both languages and with the figures of an
// account in use: the cards give up their icons and margins and the strategy list narrows before
// anything scrolls. A narrower window scrolls the bar; a wide one gives the cards their icons.
TEST_F(LayoutTest, TheTradingBarFitsALaptopsWidthAndScrollsOnlyBelowIt) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        LayoutWindow& w = make_at_laptop_width(language);
        // Texts with a sign, thousands separators and decimals. They are set on the labels
        // directly, so the widths do not depend on an engine's calculation.
        const struct {
            QLabel* label;
            const char* text;
        } figures[] = {{w.account_bar_view()->initial_capital_label(), "12,000.00 $"}, {w.account_bar_view()->equity_value(), "10,994.96 $"},
                       {w.account_bar_view()->change_value(), "-1,005.04 $"},   {w.account_bar_view()->change_pct(), "-10.05%"},
                       {w.account_bar_view()->open_pl_value(), "-3.42 $"},      {w.account_bar_view()->margin_value(), "141.63 $"},
                       {w.account_bar_view()->ml_value(), "7,758.40%"}};
        for (const auto& f : figures) f.label->setText(QString::fromLatin1(f.text));
        run_events_for(20);
        QScrollArea* bar = w.trade_control_scroll_area();
        EXPECT_EQ(bar->horizontalScrollBar()->maximum(), 0);
        // Contained in the viewport's rectangle means that the control is in full view; one that
        // is merely touched by the view's edge does not pass.
        const QRect view = bar->viewport()->rect();
        std::vector<QWidget*> controls{w.strategy_selector(), w.auto_trade_button(), w.account_bar_view()->capital_card(), w.buy_button(),
                                       w.lot_size_box(), w.sell_button(), w.training_manager_button()};
        for (QFrame* card : w.account_bar_view()->metric_cards()) controls.push_back(card);
        for (QWidget* c : controls)
            EXPECT_TRUE(view.contains(QRect(c->mapTo(bar->viewport(), QPoint(0, 0)), c->size())))
                << c->objectName().toStdString() << " " << c->metaObject()->className();
        // A label narrower than its size hint cuts its text, so this catches a figure that is
        // squeezed although the bar does not scroll.
        for (const auto& f : figures) EXPECT_GE(f.label->width(), f.label->sizeHint().width()) << f.text;

        // The same window gets narrower and then wide. Below the laptop's width nothing more can
        // be given up and the bar scrolls; at 1920 the icons have to come back.
        w.resize(1000, 700);
        run_events_for(20);
        EXPECT_GT(bar->horizontalScrollBar()->maximum(), 0);
        w.resize(1920, 1000);
        run_events_for(20);
        for (QFrame* card : w.account_bar_view()->metric_cards())
            EXPECT_TRUE(qobject_cast<QLabel*>(card->property("_metric_icon_label").value<QObject*>())->isVisible())
                << card->objectName().toStdString();
        window.reset();
    }
}

// Delivers the layout requests that a change of size hints sends up the widget tree, hop by hop.
void settle_layouts() {
    // A layout that handles a request may post another one to its parent, so one pass can climb a
    // single level. Ten passes cover the depth of the bar, and the fixed number ends the loop even
    // if requests kept coming.
    for (int hop = 0; hop < 10; ++hop) {
        // A null receiver delivers the layout requests waiting for any object. The call after it
        // handles what they set off, such as moves and resizes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// At a laptop's width the whole trading bar shows in every display currency, theme and language,
// with the figures of an account in use: no scroll bar, every control inside the bar and every
// figure whole. A switch back to dollars gives the bar its dollar widths back.
TEST_F(LayoutTest, TheTradingBarFitsALaptopsWidthInEveryCurrencyAndASwitchBackGivesItsWidthsBack) {
    for (const char* language : {"vi", "en"}) {
        LayoutWindow& w = make_at_laptop_width(language);
        std::vector<QWidget*> controls{w.strategy_selector(), w.auto_trade_button(), w.account_bar_view()->capital_card(),
                                       w.buy_button(),        w.lot_minus_button(),  w.lot_size_box(),
                                       w.lot_plus_button(),   w.sell_button(),       w.training_manager_button()};
        for (QFrame* card : w.account_bar_view()->metric_cards()) controls.push_back(card);
        QLabel* const figures[] = {w.account_bar_view()->initial_capital_label(), w.account_bar_view()->equity_value(),
                                   w.account_bar_view()->change_value(),          w.account_bar_view()->change_pct(),
                                   w.account_bar_view()->open_pl_value(),         w.account_bar_view()->margin_value(),
                                   w.account_bar_view()->ml_value()};
        QScrollArea* bar = w.trade_control_scroll_area();
        // The place and size of each control within the visible part of the bar. The order follows
        // `controls`, so two results can be compared index by index.
        const auto places = [&] {
            std::vector<QRect> out;
            for (QWidget* c : controls) out.emplace_back(c->mapTo(bar->viewport(), QPoint(0, 0)), c->size());
            return out;
        };
        // Accounts in use: the first cycle's 800 $ put in with a position of 0.05 lot, and 1 000 $
        // with one so small that the margin level takes six figures.
        const struct {
            double deposited, balance, lot;
        } accounts[] = {{800.0, 781.40, 0.05}, {1'000.0, 986.88, 0.002}};
        for (const auto& account : accounts) {
            for (const ThemeEntry& theme : THEMES) {
                // The account is set up again for each theme: balance first, then one open
                // position, then a quote, so that open profit and margin have figures to show.
                w.trading_desk()->restore_balance(
                    {.initial_balance = account.deposited, .account_balance = account.balance, .peak_balance = account.deposited});
                TradingSystem& e = engine_of(*w.trading_desk());
                // Clears the position left by the theme before, which was restored under the same
                // id.
                e.replace_positions({});
                restore_open_position(e, QStringLiteral("p1"), 2003.42, [&](PositionRecord& p) { p.lot_size = account.lot; });
                w.trading_desk()->set_quote(2000.0, 2000.3);
                // The theme's name is a view with a length and need not end in a zero, so the
                // length is passed along.
                w.apply_theme(QString::fromLatin1(theme.name.data(), int(theme.name.size())));
                // Empty again for each theme, because a theme may change the widths: dollars are
                // compared with dollars of the same theme.
                std::optional<std::vector<QRect>> in_dollars;
                // Dollars come first and last. The first pass stores the places, the four
                // currencies between them change the figures' widths, and the last pass has to
                // find the stored places again.
                for (const char* currency : {"USD", "VND", "EUR", "CNY", "JPY", "USD"}) {
                    SCOPED_TRACE(std::string(language) + " " + std::string(theme.name) + " " + currency + " " +
                                 std::to_string(account.deposited));
                    // As the settings' commit switches it.
                    w.currency_converter()->display_currency = QString::fromLatin1(currency);
                    w.trading_desk()->set_converter(w.currency_converter());
                    w.account_bar_view()->update_equity_label();
                    settle_layouts();
                    // A margin level that is still a dash would mean that the position did not
                    // count, and the widths below would be measured with too short a text.
                    ASSERT_NE(w.account_bar_view()->ml_value()->text(), QString::fromUtf8("—"));
                    EXPECT_EQ(bar->horizontalScrollBar()->maximum(), 0);
                    const QRect view = bar->viewport()->rect();
                    for (QWidget* c : controls)
                        EXPECT_TRUE(view.contains(QRect(c->mapTo(bar->viewport(), QPoint(0, 0)), c->size())))
                            << c->objectName().toStdString() << " " << c->metaObject()->className();
                    for (QLabel* f : figures)
                        EXPECT_GE(f->width(), f->sizeHint().width()) << f->text().toStdString();
                    // The places are compared in dollars alone. The other currencies may widen the
                    // cards, as long as the bar fits.
                    if (QLatin1String(currency) != QLatin1String("USD")) continue;
                    if (!in_dollars) {
                        in_dollars = places();
                        continue;
                    }
                    const std::vector<QRect> now = places();
                    for (size_t i = 0; i < controls.size(); ++i)
                        EXPECT_EQ(now[i], (*in_dollars)[i]) << controls[i]->objectName().toStdString() << " "
                                                            << controls[i]->metaObject()->className();
                }
            }
        }
        window.reset();
    }
}

// The trading bar keeps its buttons where they are while what it shows changes width: every card
// keeps room for a figure of five digits with its sign, the strategy row for its edit button and
// the wallet for its lock badge at its widest, and the bar still fits a laptop's width with all
// of them shown, as the top strip does with the trading lock's countdown.
TEST_F(LayoutTest, TheTradingBarsButtonsStayPutAsItsFiguresBadgeAndEditButtonComeAndGo) {
    const DateTime noon = DateTime::from_fields(2024, 6, 1, 12);
    const DateTime tomorrow = DateTime::from_fields(2024, 6, 2);
    // Holds the time at noon of 1 June, so that remaining times do not run down during the test.
    // The clock is declared before the pin and so outlives it.
    FixedClock clock(noon);
    ScopedClock pin(clock);
    // The strategy has to be on disk before a window is made, or its name would not be in the list
    // that the states below choose from.
    QDir().mkpath(working() + "/user");
    write_file(working() + "/user/strategies.json",
               R"({"version": 1, "strategies": {"Trend H1": {"config": {"rules": [{"type": "entry", )"
               R"("indicator": "RANDOM", "action": "buy"}]}, "realtime_ui_update": true}}})");
    // What comes and goes: a deposit or margin-call badge, the edit button of a strategy in force
    // and the countdown of a trading lock.
    struct State {
        const char* name;
        std::optional<DateTime> deposit_lock_until;
        bool margin_call_until_tomorrow;
        bool strategy;
        std::optional<DateTime> trading_lock_until;
    };
    // One state for each thing that comes and goes, then all at once. 599 seconds are 9:59, and
    // 7265 are 121 minutes and 5 seconds, long enough for three figures of minutes.
    const State states[] = {
        {"nothing", {}, false, false, {}},
        {"deposit cooldown", noon.add_seconds(599), false, false, {}},
        {"deposits locked for the day", tomorrow, false, false, {}},
        {"margin call for the day", {}, true, false, {}},
        {"strategy in force", {}, false, true, {}},
        {"trading lock of two hours", {}, false, false, noon.add_seconds(7265)},
        {"all of them", tomorrow, true, true, noon.add_seconds(7265)},
    };
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        LayoutWindow& w = make_at_laptop_width(language);
        // The figures shown are the test's own: the account timer, which shows the engine's (an
        // empty account) every second, is held. On a busy machine it came due in the event turns
        // after the widest figures and put "0.00 $" back.
        const QSignalBlocker hold_account_timer(w.equity_timer());
        TradingSystem& e = engine_of(*w.trading_desk());
        // Formats with the window's own converter, so the expected texts further down are made the
        // same way as the shown ones.
        const std::function<QString(double)> money = [&w](double usd) { return w.currency_converter()->format(usd); };
        // Puts the same amount into all the money figures, so that every card is tested at the
        // same length at once, and then lets the layouts settle.
        const auto show = [&](double amount, double pct, double margin_level) {
            w.account_bar_view()->render_compact_equity(amount, amount, amount, amount, amount, amount, pct, margin_level, money);
            run_events_for(20);
        };
        // Writes every field for each state, including the empty ones, since the states follow one
        // another on one engine and a lock left standing would show in the next.
        const auto put = [&](const State& s) {
            e.lock_funding_enabled = true;
            // The counts below belong to a day. Both dates are set to the pinned one, so that the
            // counts are taken as today's.
            e.funding_cycle_date = noon.date().toString(Qt::ISODate);
            e.margin_call_date = e.funding_cycle_date;
            e.deposit_lock_until = s.deposit_lock_until;
            e.deposit_lock_reason = QString("cycle");
            // A lock for the rest of the day is the day's last step: the fourth cycle, the fifth call.
            e.funding_cycles_completed = s.deposit_lock_until == tomorrow ? 4 : 0;
            e.margin_call_daily_count = s.margin_call_until_tomorrow ? 5 : 0;
            // Two locks with similar names: this one comes from the margin call and shows on the
            // wallet's badge, while `lock_until` below drives the countdown in the top strip.
            e.trading_lock_until = s.margin_call_until_tomorrow ? std::optional<DateTime>(tomorrow) : std::nullopt;
            e.trading_lock_reason = QString("margin_call");
            e.lock_until = s.trading_lock_until;
            e.lock_reason = QString("loss_streak");
            // Called directly, so the test does not have to wait up to a second for the timer.
            w.update_lock_countdown();
            w.strategy_selector()->setCurrentIndex(w.strategy_selector()->findData(s.strategy ? "Trend H1" : "__none__"));
            run_events_for(20);
            // Confirms that the state really shows what it is meant to show; without that, unmoved
            // buttons would prove nothing. ASSERT needs a function that returns nothing, as this
            // lambda does.
            ASSERT_EQ(w.wallet_lock_text()->isHidden(), !s.deposit_lock_until && !s.margin_call_until_tomorrow);
            ASSERT_EQ(w.edit_strategy_button()->isHidden(), !s.strategy);
            ASSERT_EQ(w.lock_timer_text()->isHidden(), !s.trading_lock_until);
        };
        std::vector<QWidget*> controls{w.strategy_selector(), w.auto_trade_button(), w.account_bar_view()->capital_card(),
                                       w.buy_button(),        w.lot_minus_button(),  w.lot_size_box(),
                                       w.lot_plus_button(),   w.sell_button(),       w.training_manager_button()};
        for (QFrame* card : w.account_bar_view()->metric_cards()) controls.push_back(card);
        const auto places = [&] {
            std::vector<QRect> out;
            // Mapped to the window and not to the bar's viewport, so a shift of the whole bar
            // would be noticed too.
            for (QWidget* c : controls) out.emplace_back(c->mapTo(&w, QPoint(0, 0)), c->size());
            return out;
        };
        QScrollArea* top_strip = w.toolbar_frame()->findChild<QScrollArea*>("topStripScroll");
        QWidget* trading_view = w.trade_control_scroll_area()->viewport();
        // The starting point is the bar with the shortest figures and no badge, edit button or
        // countdown. It is stored once, and all the states are compared with it, with short and
        // with wide figures alike.
        show(0.0, 0.0, 0.0);
        ASSERT_EQ(w.account_bar_view()->change_value()->text(), money(0.0));
        const std::vector<QRect> before = places();
        for (const bool widest_figures : {false, true}) {
            if (widest_figures) {
                // A sign, five digits and two decimals: the widest figure for which the cards keep
                // room. From here on the places must still equal those taken with 0.00.
                show(-12345.67, -12.35, 1234.56);
                ASSERT_EQ(w.account_bar_view()->equity_value()->text(), money(-12345.67));
            }
            for (const State& state : states) {
                SCOPED_TRACE(state.name);
                put(state);
                const std::vector<QRect> after = places();
                for (size_t i = 0; i < controls.size(); ++i)
                    EXPECT_EQ(after[i], before[i]) << controls[i]->objectName().toStdString() << " "
                                                  << controls[i]->metaObject()->className();
                // Nothing past either bar's edge.
                for (QScrollArea* bar : {w.trade_control_scroll_area(), top_strip})
                    EXPECT_EQ(bar->horizontalScrollBar()->maximum(), 0) << bar->objectName().toStdString();
                // Each text whole, inside its bar.
                const struct {
                    // The widget goes with the area that has to contain it: the countdown stands
                    // in the toolbar, everything else in the trading bar's viewport.
                    QWidget* shown;
                    QWidget* view;
                } whole[] = {{w.account_bar_view()->initial_capital_label(), trading_view},
                             {w.account_bar_view()->equity_value(), trading_view},
                             {w.account_bar_view()->change_value(), trading_view},
                             {w.account_bar_view()->change_pct(), trading_view},
                             {w.account_bar_view()->open_pl_value(), trading_view},
                             {w.account_bar_view()->margin_value(), trading_view},
                             {w.account_bar_view()->ml_value(), trading_view},
                             {w.wallet_lock_text(), trading_view},
                             {w.edit_strategy_button(), trading_view},
                             {w.lock_timer_text(), w.toolbar_frame()}};
                for (const auto& [shown, view] : whole) {
                    // What the current state hides has no place to check.
                    if (shown->isHidden()) continue;
                    EXPECT_GE(shown->width(), shown->sizeHint().width()) << shown->metaObject()->className();
                    EXPECT_TRUE(view->rect().contains(QRect(shown->mapTo(view, QPoint(0, 0)), shown->size())))
                        << shown->metaObject()->className();
                }
            }
        }
        window.reset();
    }
}

// A trading lock's countdown comes and goes at the top strip's right end without moving anything
// in the strip: its room is kept while it is hidden, at a laptop's width, in both languages and
// every theme, for every lock reason's text; the timeframe buttons keep their full width.
TEST_F(LayoutTest, TheTopStripKeepsEveryControlInPlaceAsALockCountdownComesAndGoes) {
    const DateTime noon = DateTime::from_fields(2024, 6, 1, 12);
    FixedClock clock(noon);
    ScopedClock pin(clock);
    struct Lock {
        std::optional<QString> reason;
        double seconds_left;
    };
    // The widest texts: every reason with three figures of minutes, and the bare "Khóa" one.
    const Lock locks[] = {{QString("margin_call"), 7265}, {QString("limit"), 7265}, {QString("loss_streak"), 7265},
                          {QString("dd_violation"), 7265}, {std::nullopt, 7265},      {QString("loss_streak"), 5}};
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        LayoutWindow& w = make_at_laptop_width(language);
        run_events_for(20);
        TradingSystem& e = engine_of(*w.trading_desk());
        QScrollArea* top_strip = w.toolbar_frame()->findChild<QScrollArea*>("topStripScroll");
        ASSERT_NE(top_strip, nullptr);
        const QList<QPushButton*> timeframes =
            w.toolbar_frame()->findChild<QWidget*>("timeframeButtons")->findChildren<QPushButton*>();
        ASSERT_EQ(timeframes.size(), 10u);
        for (const ThemeEntry& entry : THEMES) {
            const QString theme = QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
            SCOPED_TRACE(theme.toStdString());
            w.apply_theme(theme);
            run_events_for(20);
            ASSERT_TRUE(w.lock_timer_text()->isHidden());
            // Every control the strip shows without a lock, where it stands.
            std::vector<QWidget*> controls;
            for (QWidget* c : w.toolbar_frame()->findChildren<QWidget*>())
                if (c->isVisible()) controls.push_back(c);
            const auto places = [&] {
                std::vector<QRect> out;
                for (QWidget* c : controls) out.emplace_back(c->mapTo(&w, QPoint(0, 0)), c->size());
                return out;
            };
            // Taken anew for each theme, since a theme may change sizes. Within a theme the places
            // must stay the same through all the locks.
            const std::vector<QRect> before = places();
            const auto expect_in_place = [&](const char* when) {
                const std::vector<QRect> now = places();
                for (size_t i = 0; i < controls.size(); ++i)
                    EXPECT_EQ(now[i], before[i]) << when << ": " << controls[i]->metaObject()->className() << " "
                                                 << controls[i]->objectName().toStdString() << " at " << now[i].x()
                                                 << "+" << now[i].width() << ", was " << before[i].x() << "+"
                                                 << before[i].width();
                EXPECT_EQ(top_strip->horizontalScrollBar()->maximum(), 0) << when;
                for (QPushButton* tf : timeframes)
                    EXPECT_EQ(tf->width(), tf->sizeHint().width()) << when << " " << tf->text().toStdString();
            };
            expect_in_place("without a lock");
            for (const Lock& lock : locks) {
                // The half second keeps the remaining time away from a whole number, so rounding
                // down gives the full 7265 and not 7264.
                e.lock_until = noon.add_seconds(lock.seconds_left + 0.5);
                if (lock.reason)
                    e.lock_reason = *lock.reason;
                else
                    e.lock_reason = std::nullopt;
                w.update_lock_countdown();
                run_events_for(20);
                // The shown text goes into the failure messages, which tells at once which lock's
                // wording was too wide.
                const std::string shown = w.lock_timer_text()->text().toStdString();
                ASSERT_FALSE(w.lock_timer_text()->isHidden()) << shown;
                expect_in_place(shown.c_str());
                // The countdown reads whole inside the toolbar.
                EXPECT_GE(w.lock_timer_text()->width(), w.lock_timer_text()->sizeHint().width()) << shown;
                EXPECT_TRUE(w.toolbar_frame()->rect().contains(
                    QRect(w.lock_timer_text()->mapTo(w.toolbar_frame(), QPoint(0, 0)), w.lock_timer_text()->size())))
                    << shown;
                // End and reason are both cleared, so that the next lock starts from none. The
                // strip is checked once more, because hiding the countdown could move things just
                // as showing it could.
                e.lock_until.reset();
                e.lock_reason = std::nullopt;
                w.update_lock_countdown();
                run_events_for(20);
                ASSERT_TRUE(w.lock_timer_text()->isHidden());
                expect_in_place("after the lock");
            }
        }
        window.reset();
    }
}

// At a laptop's width the drawing palette stands below the level bar and the challenge HUD,
// covering none of their cards, and follows a bar that shows after it was placed.
TEST_F(LayoutTest, TheDrawingPaletteCoversNoCardOfTheTrainingBarsAtALaptopsWidth) {
    LayoutWindow& w = make();
    w.showNormal();
    w.resize(1366, 768);
    run_events_for(20);
    // Lists the cards of a bar that the palette overlaps. An empty list is the passing result;
    // otherwise it names the covered cards. All rectangles are in screen coordinates, as palette
    // and bar do not share a parent.
    const auto covered_cards = [&](QWidget* bar) {
        QStringList covered;
        const QRect palette = w.drawing_palette()->frameGeometry();
        for (QFrame* card : bar->findChildren<QFrame*>()) {
            if (!card->isVisible() || card->width() <= 0) continue;
            // What of the card shows: its holders clip it.
            QRect on_screen(card->mapToGlobal(QPoint(0, 0)), card->size());
            // Walks up from the card's holder to the bar itself, which still counts, and stops at
            // the bar's parent. A card scrolled out of view ends with an empty rectangle and
            // cannot be covered.
            for (QWidget* holder = card->parentWidget(); holder && holder != bar->parentWidget();
                 holder = holder->parentWidget())
                on_screen &= QRect(holder->mapToGlobal(QPoint(0, 0)), holder->size());
            if (palette.intersects(on_screen)) covered << card->objectName() + " " + card->metaObject()->className();
        }
        return covered;
    };
    auto* level = dynamic_cast<QWidget*>(w.level_bar());
    auto* hud = dynamic_cast<QWidget*>(w.fund_challenge_bar());
    w.level_progress().restore_training_on(true);
    // Setting the mode does not show the bar by itself; this call brings the bars in line with it.
    // The palette then follows in the event loop, hence the turn of it before the checks.
    w._sync_training_status_bars();
    run_events_for(20);
    ASSERT_TRUE(level->isVisible());
    EXPECT_TRUE(w.drawing_palette()->isVisible());
    EXPECT_EQ(covered_cards(level), QStringList());
    // The palette's top edge must be level with the bar's lower edge or below it, which also rules
    // out covering the space between the cards.
    EXPECT_GE(w.drawing_palette()->y(), level->mapToGlobal(QPoint(0, level->height())).y());

    // Training is switched off before the challenge starts, so that the HUD is measured alone.
    w.level_progress().restore_training_on(false);
    w.challenge_session()->start(std::nullopt, false, {});
    w._sync_training_status_bars();
    run_events_for(20);
    ASSERT_TRUE(hud->isVisible());
    EXPECT_EQ(covered_cards(hud), QStringList());
    EXPECT_GE(w.drawing_palette()->y(), hud->mapToGlobal(QPoint(0, hud->height())).y());

    // Both off: back under the strip.
    w.challenge_session()->stop();
    w._sync_training_status_bars();
    run_events_for(20);
    const QPoint corner = w.toolbar_frame()->mapToGlobal(QPoint(w.toolbar_frame()->width(), w.toolbar_frame()->height()));
    // The same 4 px below the strip as in a new window, so a bar that has gone leaves no offset
    // behind.
    EXPECT_EQ(w.drawing_palette()->y(), corner.y() + 4);
}

// First the fixed parts of the lower tabs, then what each change of page sets off. Refreshing
// belongs to the page being opened: history tabs rebuild the history, the statistics tab refills
// its filters, and the positions tab does neither.
TEST_F(LayoutTest, TabsTablesAndWhatATabChangeRefreshes) {
    LayoutWindow& w = make();
    ASSERT_EQ(w.bottom_tabs()->count(), 4);
    EXPECT_EQ(w.bottom_tabs()->tabText(0), QString::fromUtf8("Vị thế mở"));
    EXPECT_EQ(w.bottom_tabs()->tabText(3), QString::fromUtf8("Thống kê"));
    // The history tables are the tab pages themselves, without their panel around them, while the
    // statistics page is the whole view.
    EXPECT_EQ(w.bottom_tabs()->widget(1), w.history_view()->history_table());
    EXPECT_EQ(w.bottom_tabs()->widget(2), w.history_view()->fund_history_table());
    EXPECT_EQ(w.bottom_tabs()->widget(3), w.stats_view());
    EXPECT_EQ(w.bottom_tabs()->currentIndex(), 0);

    QTableWidget* positions = w.positions_view()->table();
    EXPECT_EQ(positions->columnCount(), 12);
    EXPECT_EQ(positions->horizontalHeaderItem(11)->text(), "Action");
    ASSERT_EQ(positions->rowCount(), 1);
    // Without open positions the table holds just the totals row. These three columns carry its
    // cells; column 1, checked below, has no item at all, so code that walks the row has to expect
    // null.
    for (int column : {0, 7, 10}) {
        const QTableWidgetItem* cell = positions->item(0, column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->font().family(), "Arial");
        EXPECT_TRUE(cell->font().bold());
        EXPECT_EQ(cell->background().color(), QColor(200, 200, 200));
    }
    EXPECT_EQ(positions->item(0, 0)->text(), QString::fromUtf8("Tổng lãi/lỗ"));
    EXPECT_EQ(positions->item(0, 7)->text(), "0.00");
    EXPECT_EQ(positions->item(0, 1), nullptr);
    struct Height {
        QTableWidget* table;
        int px;
    } heights[] = {{w.positions_view()->table(), 21},
                   {w.history_view()->history_table(), 18},
                   {w.history_view()->fund_history_table(), 20},
                   {w.stats_view()->stats_table(), 20}};
    for (const Height& h : heights) {
        EXPECT_EQ(h.table->verticalHeader()->defaultSectionSize(), h.px);
        EXPECT_EQ(h.table->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    // What a page change refreshes, seen in the panels: each switch comes after a new trade, so
    // a history table asked to refresh rebuilds (either history tab asks), and a statistics page
    // refills its filters.
    QSignalSpy history_rebuilds(w.history_view(), &HistoryPanel::history_table_updated);
    int stats_refreshes = 0;
    // Stands in for the source of the statistics, counts the request and passes it on to the
    // engine, so the page still gets real results.
    w.stats_view()->metrics_source = [&](const NoteFilters& filters) {
        ++stats_refreshes;
        return w.engine()->get_performance_metrics(filters);
    };
    struct Switch {
        int index;
        int history_rebuilds;
        int stats_refreshes;
    } switches[] = {{1, 1, 0}, {3, 0, 1}, {2, 1, 0}, {0, 0, 0}};
    int trades = 0;
    for (const Switch& s : switches) {
        const QString note = QStringLiteral("N%1").arg(++trades);
        // The trade goes straight into the engine, past the window, so no panel hears of it.
        // Whatever appears afterwards comes from the change of page.
        engine_of(*w.trading_desk()).restore_trade(trade(1.0, day(trades), note));
        history_rebuilds.clear();
        stats_refreshes = 0;
        w.bottom_tabs()->setCurrentIndex(s.index);
        EXPECT_EQ(history_rebuilds.count(), s.history_rebuilds) << s.index;
        EXPECT_EQ(stats_refreshes, s.stats_refreshes) << s.index;
        bool refilled = false;
        // Looks for this step's own note in the filter list. N2 arrives with the switch to the
        // statistics tab and is found; N3 and N4 arrive after it and must be missing, as those
        // switches leave the filters alone.
        for (int row = 0; row < w.stats_view()->open_note_combo()->count(); ++row)
            refilled = refilled || w.stats_view()->open_note_combo()->itemData(row, Qt::UserRole).toString() == note;
        EXPECT_EQ(refilled, s.index == 3) << s.index;
    }
}

// The overlay is a child of the panel and not of the scrolling strip, so it does not move with the
// strip's content. It has to be placed again whenever the strip scrolls.
TEST_F(LayoutTest, ScrollingTheStripKeepsTheReactionOverlayOverTheCentreZone) {
    LayoutWindow& w = make();
    w.showNormal();
    w.resize(1000, 700);
    run_events_for(20);
    QScrollBar* bar = w.trade_control_scroll_area()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    for (int value : {bar->maximum() / 2, bar->maximum()}) {
        // No turn of the event loop follows, so the overlay must have moved by the time setValue()
        // returns; otherwise it would trail behind the buttons.
        bar->setValue(value);
        const QPoint zone = w.trade_center_zone_widget()->mapTo(w.trading_panel_frame(), QPoint(0, 0));
        const int wide = w.reaction_overlay()->width();
        // Centred over the zone, but kept inside the panel. With a zone 200 px wide and an overlay
        // of 180, a zone at x 300 gives 310, while one scrolled to -50 would give -40 and is held
        // at 0.
        const int expected_x =
            std::clamp(zone.x() + (w.trade_center_zone_widget()->width() - wide) / 2, 0, w.trading_panel_frame()->width() - wide);
        EXPECT_EQ(w.reaction_overlay()->x(), expected_x) << value;
    }
}

// Two places connect the header's menu signal. Connected twice, one right click would run the
// handler twice, and the menu would announce itself two times instead of once.
TEST_F(LayoutTest, HistoryHeaderMenuOpensOnceAfterTheLayoutAndTheConstructorBothWiredIt) {
    LayoutWindow& w = make();
    QSignalSpy shown(w.history_view()->history_menu(), &QMenu::aboutToShow);
    // Sent by hand in place of a right click. The handler has to come back with the menu still
    // open, which is why the menu is hidden at the end.
    emit w.history_view()->history_table()->horizontalHeader()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(shown.count(), 1);
    w.history_view()->history_menu()->hide();
}

// Texts for the user follow the language, while timeframe codes, numbers and the two captions of
// the top strip stay as they are.
TEST_F(LayoutTest, EnglishInterfaceTranslatesTextsButNotCodesOrCaptions) {
    write_settings("[Settings]\nui_language = en\n");
    LayoutWindow& w = make();
    QStringList tabs;
    for (int i = 0; i < w.bottom_tabs()->count(); ++i) tabs.push_back(w.bottom_tabs()->tabText(i));
    EXPECT_EQ(tabs, QStringList({"Open Positions", "Trade History", "Challenge History", "Statistics"}));
    EXPECT_EQ(w.stats_view()->update_filter_btn()->text(), "Refresh Statistics");
    EXPECT_EQ(w.positions_view()->table()->item(0, 7)->text(), "0.00");
    // The doubled "&" has to survive the translation too, because a menu takes a single one as the
    // mark of a shortcut key.
    EXPECT_EQ(w.app_update_menu_action()->text(), "Versions && updates");
    EXPECT_EQ(w.lot_size_box()->toolTip(), QString::fromUtf8("Order volume (lot) · Standard 0.01 step"));
    EXPECT_EQ(w.timeframe_buttons()->buttons().first()->text(), "M1");
    QStringList captions;
    // The captions are found by their shared object name, which the style sheet can use as well;
    // other labels in the toolbar are passed over.
    for (QLabel* label : w.toolbar_frame()->findChildren<QLabel*>())
        if (label->objectName() == "topControlCaption") captions.push_back(label->text());
    EXPECT_EQ(captions, QStringList({"DATA", "REPLAY"}));
}

}  // namespace
}  // namespace tessaro::test
