// Construction, state and plot assembly of a chart.

#include "chart/chart_counters.h"
#include "data/data_processor_probe.h"
#include "chart/constants.h"
#include "chart/faded_label.h"
#include "chart_fixtures.h"
#include "common/desk_seam.h"
#include "platform/base/error.h"
#include "platform/desktop/desktop_paths.h"
#include "platform/plot/view_box.h"
#include "support/ui_language.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::ChartTestHost;
using test::make_bars;
using test::RecordingChart;

// Runs the event loop for at least the given wall time, so that queued events and single-shot
// timers get to fire. Each pass may spend up to 5 ms on events, so the wait can overshoot a
// little. With 0 or less the loop body is skipped and no event is processed.
void spin_events_ms(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The chart gets neither bars nor a desk nor a main window here, so each value below is the
// chart's own default. The test must change together with a default; the fallbacks for a main
// window without settings repeat two of them.
TEST(ChartConstruction, DefaultsWithoutAMainWindow) {
    ChartWidget chart(nullptr, test::bar_start());
    EXPECT_EQ(chart.candle_up(), "green");
    EXPECT_EQ(chart.candle_down(), "red");
    for (bool flag : {chart.show_grid(), chart.show_close_line(), chart.show_volume(), chart.show_trade_history(),
                      chart.show_color_filter(), chart.show_ask_line()})
        EXPECT_TRUE(flag);
    EXPECT_FALSE(chart.hide_labels_axes());
    EXPECT_FALSE(chart.show_sessions());
    EXPECT_EQ(chart.time_axis()->grid_spacing, 50);
    EXPECT_EQ(chart.price_axis()->grid_spacing, 50);
    EXPECT_EQ(chart.fixed_grid()->grid_spacing, 50);
    EXPECT_EQ(chart.data_window_generation(), 0);
    EXPECT_EQ(chart.original_plot_interval(), 80);
    EXPECT_EQ(chart.plot_update_interval(), 80);
    EXPECT_DOUBLE_EQ(chart.tick_duration_avg(), 0.0);
    EXPECT_EQ(chart.timeframe(), "M1");
    EXPECT_EQ(chart.num_candles(), 200);
    EXPECT_EQ(chart.start_idx(), 0);
    EXPECT_EQ(chart.chart_mode(), "candlestick");
    EXPECT_EQ(chart.speed(), 10);
    EXPECT_FALSE(chart.asset().has_value());
    // No data is a null frame, which is different from a frame without rows; FirstWindowOfBars
    // shows both.
    EXPECT_FALSE(chart.plot_data());
    EXPECT_TRUE(chart.indicator_dirty());
    // The manager points back at the chart that owns it, so the two have to agree on the address.
    EXPECT_EQ(chart.indicator_manager()->chart, &chart);
    // Timers exist and none runs.
    EXPECT_FALSE(chart.backtest_timer()->isActive());
    EXPECT_FALSE(chart.backtest_timer()->isSingleShot());
    EXPECT_TRUE(chart.draw_timer()->isSingleShot());
    EXPECT_EQ(chart.draw_timer()->interval(), 50);
    EXPECT_FALSE(chart.draw_timer()->isActive());
    EXPECT_TRUE(chart.tv_nav_full_timer()->isSingleShot());
    EXPECT_EQ(chart.tv_nav_full_timer()->interval(), 140);
    // The axis-drag state is absent.
    EXPECT_FALSE(chart.tv_axis_drag_mode() || chart.tv_axis_drag_origin() || chart.tv_axis_drag_num() ||
                 chart.tv_axis_drag_endpoint() || chart.tv_axis_drag_y_range() || chart.tv_axis_last_num());
}

// The main window is the fifth constructor argument, and its settings are text. The words are read
// without regard to case ("off", "Yes"), and a number may have blanks around it: " 40 " gives 40.
TEST(ChartConstruction, SettingsComeFromTheMainWindow) {
    ChartTestHost host;
    host.set("candle_up_color", "#00FF00");
    host.set("show_grid", "off");
    host.set("show_sessions", "Yes");
    host.set("grid_spacing", " 40 ");
    DataProcessor processor;
    // Set before the chart is built. A chart without a main window reports 0, so the 3 read back
    // below can only have come through the host's processor.
    probe(processor).window_generation = 3;
    host.processor = &processor;
    // Declared last and therefore destroyed first: the host and the processor it points to outlive
    // the chart.
    ChartWidget chart(nullptr, test::bar_start(), "H1", nullptr, &host);
    // Compared by address: the chart refers to the host's settings object and holds no copy.
    EXPECT_EQ(chart.settings(), &host.settings);
    EXPECT_EQ(chart.candle_up(), "#00FF00");
    EXPECT_FALSE(chart.show_grid());
    EXPECT_TRUE(chart.show_sessions());
    EXPECT_EQ(chart.time_axis()->grid_spacing, 40);
    EXPECT_EQ(chart.fixed_grid()->grid_spacing, 40);
    EXPECT_EQ(chart.data_window_generation(), 3);
    // Hidden, and painted transparent until a theme gives the lines their alpha.
    EXPECT_FALSE(chart.fixed_grid()->isVisible());
    EXPECT_EQ(chart.fixed_grid()->alpha, 0);
    // The grid is already in the plot's scene although it is hidden, so showing it later needs no
    // further insertion.
    EXPECT_EQ(chart.fixed_grid()->scene(), chart.plot_widget()->plotScene());
    EXPECT_EQ(chart.fixed_grid()->_scene_size, QSize(1920, 1080));
}

// A main window may be there and still have no settings. The chart then falls back to the same
// values as without a main window: grid shown, spacing 50.
TEST(ChartConstruction, MainWindowWithoutSettingsUsesTheFallbacks) {
    ChartTestHost host;
    host.has_config = false;
    ChartWidget chart(nullptr, test::bar_start(), "M1", nullptr, &host);
    EXPECT_TRUE(chart.show_grid());
    EXPECT_EQ(chart.time_axis()->grid_spacing, 50);
}

// A value that can't be read stops the construction with an Error; it isn't replaced by the
// default. The message ends with the value as it was given, so "50.5" is reported whole and not
// cut to 50.
TEST(ChartConstruction, BadSettingsFailWithTheSettingsText) {
    struct Row {
        const char* key;
        const char* value;
        const char* message;
    };
    const Row rows[] = {
        {"grid_spacing", "fifty", "Not a whole number: fifty"},
        {"grid_spacing", "50.5", "Not a whole number: 50.5"},
        {"show_volume", "maybe", "Not a boolean: maybe"},
        {"hide_labels_axes", "", "Not a boolean: "},
    };
    // A new host for each row, so that the bad value of one row can't fail the next one.
    for (const Row& row : rows) {
        ChartTestHost host;
        host.set(row.key, row.value);
        try {
            ChartWidget chart(nullptr, test::bar_start(), "M1", nullptr, &host);
            // Reached when the constructor didn't throw. An exception of another type isn't caught
            // here and fails the test through the framework.
            ADD_FAILURE() << row.key << "=" << row.value << " was accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(row.message)) << row.key;
        }
    }
}

// Both values are valid whole numbers, so they pass the parser and are raised to 1 afterwards. A
// tick loop that steps by 0 or by a negative spacing would not reach its end; at spacing 1 the
// call below returns exactly 100 values.
TEST(ChartConstruction, GridSpacingOfZeroOrLessIsOne) {
    for (const char* value : {"0", "-20"}) {
        ChartTestHost host;
        host.set("grid_spacing", value);
        ChartWidget chart(nullptr, test::bar_start(), "M1", nullptr, &host);
        EXPECT_EQ(chart.time_axis()->grid_spacing, 1) << value;
        EXPECT_EQ(chart.price_axis()->grid_spacing, 1) << value;
        EXPECT_EQ(chart.fixed_grid()->grid_spacing, 1) << value;
        // The price axis' tick loop ends.
        EXPECT_EQ(chart.price_axis()->tickValues(0, 0, 100).front().values.size(), 100);
    }
}

// The desk is the fourth constructor argument and supplies the asset. Its engine has room for one
// chart pointer, and each new chart overwrites it. The desk is declared first, so it outlives both
// charts.
TEST(ChartConstruction, TradingSystemGivesTheAssetAndHoldsTheLastChart) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    ChartWidget first(nullptr, test::bar_start(), "M1", &desk);
    EXPECT_EQ(first.asset(), "XAUUSD");
    EXPECT_EQ(engine.chart_widget, &first);
    ChartWidget second(nullptr, test::bar_start(), "M5", &desk);
    EXPECT_EQ(engine.chart_widget, &second);
    // Timers of the first chart stay bound to that chart, although the engine now points to the
    // second.
    EXPECT_EQ(first.timer_context(), &first);
}

// Tells three inputs apart: no frame, a frame without rows, and real bars. The draw counter keeps
// counting across charts, so each check compares it with the value taken at the start.
TEST(ChartConstruction, FirstWindowOfBars) {
    // No data: nothing drawn, updates never suspended.
    const long before = detail::chart_counters().candle_draws;
    ChartWidget none(nullptr, test::bar_start());
    EXPECT_FALSE(none.plot_data());
    EXPECT_EQ(detail::chart_counters().candle_draws, before);
    EXPECT_TRUE(none.plot_widget()->updatesEnabled());

    // Bars without rows: the empty bar window, nothing drawn.
    ChartWidget empty(make_bars(0), test::bar_start());
    // ASSERT and not EXPECT, because the next lines dereference the frame.
    ASSERT_TRUE(empty.plot_data());
    EXPECT_EQ(empty.plot_data()->height(), 0);
    // The columns survive without rows, so code that looks one up by name still finds it.
    EXPECT_EQ(empty.plot_data()->width(), 10u);
    EXPECT_EQ(detail::chart_counters().candle_draws, before);

    // Bars: the first candles are drawn (and once more by the first full redraw of the plot
    // data) and the canvas repaints again.
    ChartWidget bars(make_bars(50), test::bar_start());
    // The two charts above added nothing, so both draws belong to this one.
    EXPECT_EQ(detail::chart_counters().candle_draws, before + 2);
    EXPECT_TRUE(bars.plot_widget()->updatesEnabled());
}

TEST(ChartConstruction, FirstWindowStartsAtTheReplayStartDate) {
    // 300 one-minute bars; the replay starts at bar 40. The first window holds the last 200 bars
    // at or after the start, bars after the replay start included (the replay trims them later).
    RecordingChart chart(make_bars(300), test::bar_start().add_seconds(40 * 60));
    // Called again by hand so that the recording chart can count it; the 1 expected below stands
    // for this call alone.
    chart.initialize_plot_data();
    ASSERT_TRUE(chart.plot_data());
    EXPECT_EQ(chart.plot_data()->height(), 200);
    // Bars 40 to 299 are at or after the start, which makes 260. The last 200 of them are bars 100
    // to 299, so the first row lies 100 minutes after the first bar.
    EXPECT_EQ(chart.plot_data()->column("datetime").i64().front(), test::bar_start().add_seconds(100 * 60).micros());
    EXPECT_EQ(chart.plot_updates, 1);
    EXPECT_EQ(chart.last_full_update, true);
    // A start after the last bar: no rows, the redraw is still asked for.
    chart.set_start_date(test::bar_start().add_days(10));
    // The last bar is at minute 299 and the start is now ten days on, so no bar qualifies. The
    // result is a frame with 0 rows, not a null one.
    chart.initialize_plot_data();
    EXPECT_EQ(chart.plot_data()->height(), 0);
    EXPECT_EQ(chart.plot_updates, 2);
}

// A surface failure halves the number of candles, but not below 80, and draws once more. So 200
// gives 100, 120 gives 80 instead of 60, and 60 is even raised to 80. Another error, such as the
// last row's, leaves the count alone and gets no second draw.
TEST(ChartConstruction, SurfaceFailureOfTheFirstDrawRetriesWithFewerCandles) {
    struct Row {
        const char* error;
        int candles;
        int expected;
        long draws;
    };
    const Row rows[] = {
        {"CreateDIBSection failed", 200, 100, 2},
        {"CreateDIBSection failed", 120, 80, 2},
        {"CreateDIBSection failed", 60, 80, 2},
        {"out of memory", 200, 200, 1},
    };
    for (const Row& row : rows) {
        // The constructor's window is 200 candles; the retry's floor and halving are tested from
        // the value the chart holds when the draw fails.
        ChartWidget chart(make_bars(1000), test::bar_start());
        chart.set_num_candles(row.candles);
        // Taken after the construction, which has already drawn candles of its own.
        const long before = detail::chart_counters().candle_draws;
        // Hits the next draw and no later one, which is why the retry succeeds.
        detail::inject_draw_failure(QString::fromUtf8(row.error));
        // No try block around it: an exception leaving this call would fail the test, so both
        // kinds of error have to be handled inside.
        chart._draw_first_candles();
        EXPECT_EQ(chart.num_candles(), row.expected) << row.error << " " << row.candles;
        EXPECT_EQ(detail::chart_counters().candle_draws - before, row.draws) << row.error;
        // Must hold after the failure without a retry too; a canvas left with updates off would
        // stop repainting.
        EXPECT_TRUE(chart.plot_widget()->updatesEnabled());
        // The retry cuts the window again to the new count. Without a retry there is no new window
        // to compare.
        if (row.draws == 2) {
            EXPECT_EQ(chart.plot_data()->height(), row.expected);
        }
    }
    // At construction: 200 becomes 100 and the second draw gets the new window.
    detail::inject_draw_failure(QStringLiteral("CreateDIBSection failed"));
    // The failure is set before this line because the first draw happens inside the constructor.
    ChartWidget chart(make_bars(1000), test::bar_start());
    EXPECT_EQ(chart.num_candles(), 100);
    EXPECT_EQ(chart.plot_data()->height(), 100);
}

// The overlays are placed by single shots after the construction, so the test has to run the event
// loop to see them. Without an open position there is just the right handle; with one, the
// position and level lines follow in a fixed order.
TEST(ChartConstruction, OpenPositionsScheduleTheOverlaysInOrder) {
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = test::engine_of(desk);
    std::vector<QString> calls;
    {
        RecordingChart chart(nullptr, test::bar_start(), "M1", &desk);
        EXPECT_FALSE(chart.need_refresh_positions());
        EXPECT_FALSE(chart.need_refresh_trades());
        // Setting the recorder after the constructor is early enough: the single shots can't fire
        // before the event loop runs.
        chart.calls = &calls;
        spin_events_ms(120);
        EXPECT_EQ(calls, std::vector<QString>{"_position_tv_right_handle"});
    }
    calls.clear();
    // A default record will do, since it is the existence of an open position that counts. It has
    // to be there before the next chart is built, because the flags are checked right after
    // construction.
    engine.restore_position(PositionRecord{});
    {
        RecordingChart chart(nullptr, test::bar_start(), "M1", &desk);
        EXPECT_TRUE(chart.need_refresh_positions());
        EXPECT_TRUE(chart.need_refresh_trades());
        chart.calls = &calls;
        spin_events_ms(150);
        EXPECT_EQ(calls, (std::vector<QString>{"_position_tv_right_handle", "update_position_hlines",
                                               "update_sl_tp_lines", "update_trailing_sl_lines_only"}));
    }
    // The chart is the context of its single shots: once it is gone they never run.
    calls.clear();
    // On the heap, so that it can be deleted with its shots still pending. The position restored
    // above is still open, so the overlay shots are due for this chart as well.
    auto* chart = new RecordingChart(nullptr, test::bar_start(), "M1", &desk);
    chart->calls = &calls;
    delete chart;
    spin_events_ms(120);
    EXPECT_TRUE(calls.empty());
}

// Pins down who owns what and in which coordinates it lives. Code that moves an overlay or looks
// up an axis depends on these parents.
TEST(ChartPlotAssembly, ObjectTree) {
    ChartTestHost host;
    std::vector<QString> calls;
    // Set before the chart is built, so the host can already record during construction.
    host.calls = &calls;
    ChartWidget chart(nullptr, test::bar_start(), "M1", nullptr, &host);
    auto* layout = qobject_cast<QVBoxLayout*>(chart.layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(layout->spacing(), 0);
    // One item: the button, the handle and the watermark are child widgets placed by hand and must
    // not enter the layout, where they would take room from the canvas.
    ASSERT_EQ(layout->count(), 1);
    EXPECT_EQ(layout->itemAt(0)->widget(), chart.plot_widget());
    EXPECT_EQ(chart.plot_widget()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(chart.plot_widget()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_FALSE(chart.plot_widget()->renderHints().testFlag(QPainter::Antialiasing));
    // Without tracking, Qt sends move events only while a button is pressed, and a crosshair that
    // follows the bare pointer would stand still.
    EXPECT_TRUE(chart.plot_widget()->viewport()->hasMouseTracking());

    plot::ViewBox* box = chart.candle_plot()->getViewBox();
    EXPECT_EQ(chart.candle_plot()->getAxis("bottom"), chart.time_axis());
    EXPECT_EQ(chart.candle_plot()->getAxis("right"), chart.price_axis());
    ASSERT_NE(chart.candle_plot()->getAxis("left"), nullptr);
    EXPECT_TRUE(chart.candle_plot()->isAxisShown("bottom"));
    EXPECT_FALSE(chart.candle_plot()->isAxisShown("top"));
    EXPECT_EQ(chart.time_axis()->vb, box);
    EXPECT_EQ(chart.price_axis()->vb, box);
    EXPECT_EQ(chart.time_axis()->owner, &chart);
    EXPECT_EQ(chart.price_axis()->owner, &chart);
    EXPECT_TRUE(chart.time_axis()->datetimes.empty());
    EXPECT_EQ(chart.candle_plot()->scene(), chart.plot_widget()->plotScene());
    EXPECT_FALSE(box->menuEnabled());
    EXPECT_EQ(box->mouseEnabled(), std::make_pair(true, true));
    EXPECT_DOUBLE_EQ(box->defaultPadding(), 0.02);
    // The view can't be moved left of bar 0. There is no upper x limit, so the space to the right
    // of the last bar stays reachable.
    EXPECT_EQ(box->limits().xMin, 0.0);
    EXPECT_EQ(box->limits().yMin, -1e9);
    EXPECT_EQ(box->limits().yMax, 1e9);
    EXPECT_FALSE(box->limits().xMax.has_value());
    EXPECT_EQ(chart.time_axis()->grid(), 0);
    EXPECT_EQ(chart.price_axis()->grid(), 0);

    // The button is a child of the view, while the handle and the watermark are children of its
    // viewport. Positions for the two groups are therefore counted from different parents.
    EXPECT_EQ(chart.btn_auto_y()->parentWidget(), chart.plot_widget());
    EXPECT_EQ(chart.tv_right_handle()->parentWidget(), chart.plot_widget()->viewport());
    EXPECT_EQ(chart.tv_right_handle()->size(), QSize(12, 8));
    EXPECT_EQ(chart.watermark_container()->parentWidget(), chart.plot_widget()->viewport());
    EXPECT_EQ(chart.watermark_container()->objectName(), "chartWatermarkContainer");
    // Without this the watermark would catch the mouse events meant for the plot under it.
    EXPECT_TRUE(chart.watermark_container()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(chart.watermark_container()->styleSheet(), "background: transparent; border: none;");
    EXPECT_EQ(chart.watermark_logo()->parentWidget(), chart.watermark_container());
    EXPECT_EQ(chart.watermark_logo()->objectName(), "chartWatermarkLogo");
    EXPECT_EQ(chart.watermark_logo()->alignment(), Qt::AlignCenter);
    EXPECT_EQ(chart.watermark_symbol()->parentWidget(), chart.watermark_container());
    EXPECT_EQ(chart.watermark_symbol()->objectName(), "chartWatermarkSymbol");
    // Faded by the painter: no effect renders them offscreen on every repaint of the candles.
    EXPECT_EQ(chart.watermark_logo()->graphicsEffect(), nullptr);
    EXPECT_EQ(chart.watermark_symbol()->graphicsEffect(), nullptr);

    // The drawing manager is bound to the plot and the chart and takes the scene's mouse.
    auto* manager = dynamic_cast<test::RecordingDrawingManager*>(chart.drawing_manager());
    // Null if the chart made its own manager instead of asking the host for one.
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->plot_item(), chart.candle_plot());
    EXPECT_EQ(manager->parent(), &chart);
    EXPECT_EQ(manager->connected_scene, chart.plot_widget()->plotScene());

    // Child of the view box itself, so zooming the data doesn't scale or shift the label;
    // AutoYButtonAndLastCandleLabel measures this.
    EXPECT_EQ(chart.last_candle_label()->parentItem(), box);
    EXPECT_EQ(chart.last_candle_label()->toPlainText(), "");
    EXPECT_EQ(chart.last_candle_label()->color(), QColor(Qt::black));
}

// Qt calls directly connected slots in the order they were connected. Host, chart and drawing
// manager write to one shared list, so the order between them can be compared too.
TEST(ChartPlotAssembly, SignalsRunInConnectionOrder) {
    ChartTestHost host;
    std::vector<QString> calls;
    RecordingChart chart(nullptr, test::bar_start(), "M1", nullptr, &host);
    // Lets the events left over from the construction run before the recording starts.
    QApplication::processEvents();
    host.calls = &calls;
    chart.calls = &calls;
    static_cast<test::RecordingDrawingManager*>(chart.drawing_manager())->calls = &calls;
    plot::ViewBox* box = chart.candle_plot()->getViewBox();
    // Both axes change in one call, and each handler is expected once, not once per axis.
    box->setRange(plot::Range{0, 50}, plot::Range{90, 110}, 0.0);
    EXPECT_EQ(calls, (std::vector<QString>{"update_price_labels_position", "_position_tv_right_handle",
                                           "schedule_position_view_sync"}));
    calls.clear();
    // Emitted by hand: the size stays as it is, so no range change mixes its calls into the list.
    emit box->sigResized(box);
    EXPECT_EQ(calls, (std::vector<QString>{"_sync_position_line_label_positions", "_position_tv_right_handle"}));
}

// The button sits 50 pixels in from the right and bottom edges of the canvas, and the label 2
// pixels in from the top left corner of the view box.
TEST(ChartPlotAssembly, AutoYButtonAndLastCandleLabel) {
    ChartWidget chart(nullptr, test::bar_start());
    const QSize canvas = chart.plot_widget()->size();
    EXPECT_EQ(chart.btn_auto_y()->pos(), QPoint(canvas.width() - 50, canvas.height() - 50));
    EXPECT_EQ(chart.btn_auto_y()->size(), QSize(23, 23));
    EXPECT_EQ(chart.btn_auto_y()->text(), "A");
    EXPECT_TRUE(chart.btn_auto_y()->styleSheet().contains("#357B38"));
    EXPECT_EQ(chart.btn_auto_y()->toolTip(),
              QString::fromUtf8("Auto Adjust Y\nA = Auto (gọi adjust_axes)\nN = None (giữ zoom thủ công)"));

    // The label's place is measured in the scene, so the chart needs a real size and a finished
    // layout first.
    chart.resize(900, 600);
    chart.show();
    QApplication::processEvents();
    plot::ViewBox* box = chart.candle_plot()->getViewBox();
    chart.last_candle_label()->setText("Time: 2024-03-04 00:00 | O: 1.00");
    box->setRange(plot::Range{0, 100}, plot::Range{0, 10}, 0.0);
    const QRectF box_rect = box->sceneBoundingRect();
    const QRectF wide = chart.last_candle_label()->sceneBoundingRect();
    EXPECT_DOUBLE_EQ(wide.left() - box_rect.left(), 2.0);
    EXPECT_DOUBLE_EQ(wide.top() - box_rect.top(), 2.0);
    // From 100 bars by 10 price units to 5 by 0.5, a twentyfold zoom. The label's rectangle must
    // come out identical, in size as well as in place.
    box->setRange(plot::Range{40, 45}, plot::Range{5, 5.5}, 0.0);
    const QRectF zoomed = chart.last_candle_label()->sceneBoundingRect();
    EXPECT_EQ(zoomed, wide);
}

TEST(ChartPlotAssembly, TextsInEnglish) {
    set_ui_language(QStringLiteral("en"));
    ChartWidget chart(nullptr, test::bar_start());
    // Switched back before the checks, so that later tests in the same process find the usual
    // language. It also shows that the texts are taken at construction: the tooltip stays English
    // after the switch.
    set_ui_language(QStringLiteral("vi"));
    EXPECT_EQ(chart.btn_auto_y()->text(), "A");
    EXPECT_EQ(chart.btn_auto_y()->toolTip(), "Auto Adjust Y\nA = Auto (calls adjust_axes)\nN = None (keeps the manual zoom)");
}

// The logo is looked up next to the executable, so the test puts files there itself. Each part
// builds a new chart because the icon is loaded with it.
TEST(ChartPlotAssembly, WatermarkLogoFromTheProgramFolder) {
    const QString target = QDir(desktop::executable_dir()).filePath("logo1.ico");
    // A file left behind by an earlier run would spoil the first case.
    QFile::remove(target);
    {
        // Missing: an empty logo and a complete chart.
        ChartWidget chart(nullptr, test::bar_start());
        EXPECT_TRUE(chart.watermark_icon().isNull());
        EXPECT_TRUE(chart.watermark_logo()->pixmap().isNull());
        EXPECT_NE(chart.drawing_manager(), nullptr);
        EXPECT_NE(chart.last_candle_label(), nullptr);
    }
    {
        // Unreadable: the same.
        QFile bad(target);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not an icon");
        // Closing writes the buffered bytes out, so the chart finds the bad content and not an
        // empty file.
        bad.close();
        ChartWidget chart(nullptr, test::bar_start());
        chart.resize(800, 500);
        chart.show();
        QApplication::processEvents();
        EXPECT_TRUE(chart.watermark_logo()->pixmap().isNull());
    }
    // QFile::copy doesn't overwrite, so the bad file has to go first.
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARO_SOURCE_DIR "/resources/logo1.ico"), target));
    {
        ChartWidget chart(nullptr, test::bar_start());
        chart.resize(800, 500);
        chart.show();
        QApplication::processEvents();
        EXPECT_FALSE(chart.watermark_icon().isNull());
        ASSERT_TRUE(chart.watermark_logo_size().has_value());
        EXPECT_FALSE(chart.watermark_logo()->pixmap().isNull());
    }
    // Leaves the folder without a logo, as the other tests in this process may expect it.
    QFile::remove(target);
}

}  // namespace
}  // namespace tessaro
