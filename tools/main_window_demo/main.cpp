// main_window_demo [--theme NAME] [--lang en] [--size WxH] [--intro] [--popup] [--save-failure] [--chart] [--charts N [--close-master]]
//                  [--data-list used|demo|error|restore] [--restore-look start|progress|core|drawings]
//                  [--scene NAME [--whole-screen]] --screenshot file.png
// --scene opens one of the shared scenes (tools/scenes: the window check reads the same ones) over
// the window with the sample file loaded and the demo trades, and writes each window it shows
// into the PNG ("-2", "-3" ... before the extension for the second and later); --scene list
// names them. --whole-screen photographs the screen instead (under a window manager: the windows with
// its frames, where they stand on the screen).
// Builds the main window on a fresh temporary working folder, optionally with a chart window and
// a popup over it, at the screen's size or at --size, and writes the screen into the PNG.

// ---- practice centre ----
#include "app/account_bar/account_bar.h"
#include "app/level_status/level_training_status_bar.h"
#include "app/positions/positions_panel.h"
#include "app/training_hub/training_hub_host.h"
#include "app/training_hub/training_manager_dialog.h"
#include "common/desk_seam.h"
#include "support/clock.h"
#include <QScrollArea>
#include <QScrollBar>
// ---- end practice centre ----
#include <QLineEdit>
#include <QToolTip>
#include <QLabel>
#include <QMessageBox>
#include "support/clock.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "app/main_window.h"
#include "training/level_referee.h"
#include "app/startup/program.h"
#include "demo_scenes.h"
#include "data_list_demo.h"
#include "chart_tools_demo.h"
#include "data_centre_demo.h"
#include "fund_info_demo.h"  // fund-challenge info dialog
#include "../common/demo_ticks.h"
#include "chart/chart_widget.h"
#include "indicators/ui/indicator_manager.h"
#include "data/data_processor.h"
#include "drawing/draggable_popup.h"
#include "platform/ini/ini_file.h"
#include "support/ui_language.h"
#include "trading/trading_system.h"
#include "support/ui_text.h"  // trade history looks
#include "app/history/history_panel.h"  // trade history looks
#include "app/positions/close_confirm_dialog.h"  // positions panel
#include "app/guide/guide_tooltip.h"                // onboarding
#include "app/onboarding/user_survey_dialog.h"     // onboarding
#include <QMessageBox>                              // onboarding
#include <QPushButton>                              // onboarding
#include <QStackedWidget>                           // onboarding
#include <QComboBox>  // positions panel
#include "app/positions/sl_tp_dialog.h"      // position editing
#include "app/positions/trailing_dialog.h"  // position editing
#include "trading/currency_converter.h"        // position editing
#include <QCheckBox>                           // position editing
#include "app/main_window/settings_dialog_adapter.h"        // settings dialog behaviour
#include "settings/settings_dialog.h"          // settings dialog behaviour
#include <QTabWidget>
// ---- fund challenge flow ----
#include <QToolButton>
// ---- end fund challenge flow ----
#include <QTableWidget>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QCommandLineParser>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QMouseEvent>
#include <QLineEdit>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Puts the window's level where a scene needs it, through the owner's snapshot.
void put_level(tessaro::VavororeZiz& window, long long level, std::optional<double> practice_seconds = std::nullopt) {
    // Edits a copy of the whole snapshot and restores it, so whatever else the snapshot holds goes
    // back as it was. Without practice_seconds the practised time is kept too, which lets a caller
    // change the level alone.
    tessaro::LevelProgressSnapshot state = window.level_progress().snapshot();
    state.level = level;
    if (practice_seconds) state.real_seconds = *practice_seconds;
    window.level_progress().restore(state);
}

// 400 one-minute bars around 2000 from 4 March 2024.
tessaro::frame::FramePtr demo_bars() {
    using namespace tessaro;
    // Six parallel columns that must stay the same length, one entry per bar in each. Bar 0 starts
    // at 00:00 and bar 399 at 06:39, so a chart that asks for 05:00 lands on bar 300 with bars on
    // both sides of it.
    std::vector<int64_t> times;
    std::vector<double> open, high, low, close, volume;
    const DateTime start = DateTime::from_fields(2024, 3, 4);
    double price = 2000.0;
    for (int i = 0; i < 400; ++i) {
        times.push_back(start.micros() + int64_t(i) * 60'000'000LL);
        const double o = price;
        // Each close becomes the next open, so the series has no gaps, and the wicks reach 0.7
        // past the body, which keeps high and low outside open and close. Bar 0 opens at 2000.0
        // and closes at 2000.6, giving a high of 2001.3 and a low of 1999.3. No random source is
        // used, so every run draws the same bars.
        const double c = o + std::sin(i * 0.37) * 1.8 + std::cos(i * 0.05) * 0.6;
        open.push_back(o);
        close.push_back(c);
        high.push_back(std::max(o, c) + 0.7);
        low.push_back(std::min(o, c) - 0.7);
        volume.push_back(100 + i % 17);
        price = c;
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds),
                               frame::Column::from_float64("open", open), frame::Column::from_float64("high", high),
                               frame::Column::from_float64("low", low), frame::Column::from_float64("close", close),
                               frame::Column::from_float64("volume", volume)});
}

}  // namespace

// Runs one block per option, in the order they stand here, on a single window. Most blocks set up
// state at once and leave popups to single-shot timers, which fire when an event loop runs: the
// one at the end, or the nested loop of a modal dialog. Looks that block in such a nested loop arm
// their own shot beforehand and end the process from it; the others are photographed by the common
// timer near the end.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption theme_opt("theme", "Theme name.", "name", "Mint Minimal");
    const QCommandLineOption lang_opt("lang", "Interface language (vi or en).", "code", "vi");
    const QCommandLineOption intro_opt("intro", "Start as while the intro video runs (opacity 0.0).");
    const QCommandLineOption popup_opt("popup", "Show a popup over the window.");
    const QCommandLineOption chart_opt("chart", "Open one chart window on generated bars.");
    const QCommandLineOption indicator_opt("indicator", "Add these indicators (comma-separated) to every chart.", "names");
    const QCommandLineOption then_theme_opt("then-theme", "Switch to this theme once the charts and their indicators are made.",
                                            "name");
    const QCommandLineOption shot_opt("screenshot", "Write the screen to this PNG and quit.", "file");
    const QCommandLineOption size_opt("size", "Window size instead of the screen's area.", "WxH");
    // ---- chart windows: N windows through add_new_chart over generated ticks ----
    const QCommandLineOption charts_opt("charts", "Open N chart windows as the add-chart button does.", "N");
    const QCommandLineOption close_master_opt("close-master", "Then close the master chart's window.");
    parser.addOptions({charts_opt, close_master_opt});
    // ---- end of chart windows ----
    parser.addOptions({theme_opt, lang_opt, intro_opt, popup_opt, chart_opt, indicator_opt, then_theme_opt, shot_opt, size_opt});
    const QCommandLineOption scene_opt("scene", "Open this shared scene and photograph its windows (list: names).", "name");
    parser.addOption(scene_opt);
    const QCommandLineOption whole_screen_opt("whole-screen", "With --scene: photograph the whole screen, frames included.");
    parser.addOption(whole_screen_opt);
    const QCommandLineOption chart_tools_opt(
        "chart-tools",
        "On the sample file's chart: panes, a note, positions, a triangle and an arrow (tools, stats, drag, edges).",
        "what");
    parser.addOption(chart_tools_opt);
    // ---- drawing palette ----
    const QCommandLineOption mode_opt("drawing-mode", "Choose this palette mode (needs --chart).", "mode");
    const QCommandLineOption level_bar_opt("level-bar", "Show the level status bar, the palette's other anchor.");
    const QCommandLineOption drag_opt("drag-palette", "Drag the palette by its header by DX,DY.", "dx,dy");
    parser.addOptions({mode_opt, level_bar_opt, drag_opt});
    // Data file loading: the data selector's list and the restore overlay.
    const QCommandLineOption data_list_opt("data-list", "Open the data selector's list (used, demo, error), show "
                                                        "the restore overlay (restore) or load the sample file (load).",
                                           "mode");
    parser.addOption(data_list_opt);
    // ---- replay control: the start guide, the start question, the end of data, strict mode ----
    const QCommandLineOption replay_look_opt(
        "replay-look",
        "Show guide-data, guide-nodata, confirm, end, strict, or skip (a buy on the second chart, the replay "
        "run in skip mode to the end of the ticks, then paused) (needs --charts N).",
        "what");
    parser.addOption(replay_look_opt);
    // ---- end of replay control ----
    // ---- strategy library: the dropdown's list, the name prompt, the summary popup ----
    const QCommandLineOption strategy_look_opt("strategy-look", "Show dropdown, prompt or summary.", "what");
    parser.addOption(strategy_look_opt);
    // ---- end of strategy library ----
    // ---- trade history: the tables, their two menus, the export dialog and a result box ----
    const QCommandLineOption history_look_opt(
        "history-look", "Show the history tab: table, column-menu, row-menu, export or result.", "what");
    parser.addOption(history_look_opt);
    // ---- end of trade history ----
    // ---- level rules: the lock notice, the reset popups and the offset field's locked tooltip ----
    const QCommandLineOption level_popup_opt("level-popup", "Show a level-training popup: lock, demote, level1, reset, "
                                                            "observe (BUY at the first FOUNDATION level) or offset (the "
                                                            "offset field's tooltip).", "kind");
    parser.addOption(level_popup_opt);
    // ---- end of level rules ----
    // ---- account bar: normal, fund, wallet, stopout or lock ----
    const QCommandLineOption account_opt("account", "Fill the account bar: normal, fund, wallet, stopout or lock.", "kind");
    parser.addOption(account_opt);
    // ---- end of account bar ----
    // ---- data centre: local or server tab, the range dialog, the confirmation ----
    const QCommandLineOption centre_opt("data-centre", "Show the data centre (local, server, offline) or the sync "
                                                       "request's range dialog (range) or question (confirm).", "what");
    parser.addOption(centre_opt);
    // ---- end of data centre ----
    // ---- training modes: the countdown, the trade window's wait and open states, the report ----
    const QCommandLineOption training_opt("training", "Show countdown, wait, window or report.", "what");
    parser.addOption(training_opt);
    // ---- end of training modes ----
    // ---- plug-in tools: the indicator combo's custom section, the reload summary ----
    const QCommandLineOption plugins_opt("plugins", "Open the indicator combo (combo) or reload the plug-ins with "
                                                    "their summary (reload), over four plug-in files.", "what");
    parser.addOption(plugins_opt);
    // ---- end of plug-in tools ----
    // ---- positions panel: the table, or the close confirmation for one position or all ----
    const QCommandLineOption positions_opt("positions", "Fill the positions panel: table, close or close-all.", "what");
    parser.addOption(positions_opt);
    // ---- end of positions panel ----
    // ---- session restore: the overlay at start-up, during a load and in the restore stages ----
    const QCommandLineOption restore_opt("restore-look", "Show the restore overlay: start, progress, core or drawings.",
                                         "what");
    parser.addOption(restore_opt);
    // ---- end of session restore ----
    // ---- position editing: with --positions table, the column menu or an editing dialog ----
    const QCommandLineOption edit_opt("edit-position",
                                      "Show columns, sl-buy, tp-buy, sl-sell, tp-sell or trailing.", "what");
    parser.addOption(edit_opt);
    // ---- end of position editing ----
    // ---- fund challenge flow ----
    const QCommandLineOption fund_outcome_opt(
        "fund-outcome", "Show the challenge's pass, fail, fail3 or lock, or the wallet in wallet-on or wallet-off.", "what");
    parser.addOption(fund_outcome_opt);
    // ---- end fund challenge flow ----
    // ---- practice centre ----
    const QCommandLineOption hub_opt("training-hub",
                                     "Show the practice centre; a comma list of level=N, level-on, fund-on, locked "
                                     "(a timed challenge lock) and bottom (scrolled to card 03).",
                                     "state");
    parser.addOption(hub_opt);
    // ---- end practice centre ----
    // ---- settings dialog behaviour: with --charts N, the chosen values on the charts ----
    const QCommandLineOption settings_opt("settings-step",
                                          "Choose grid off, blue/orange candles and the axes, then: preview, cancel "
                                          "(after a preview), ok, or restart (a Vietnam-time change).",
                                          "step");
    const QCommandLineOption axes_opt("settings-axes", "The axes to choose: hidden, price (level training) or shown.",
                                      "case", "hidden");
    parser.addOptions({settings_opt, axes_opt});
    // ---- end settings dialog behaviour ----
    // ---- onboarding: the welcome, the survey pages, a tour step, the offer, the help centre ----
    const QCommandLineOption onboarding_opt(
        "onboarding",
        "Show welcome, survey-q1, survey-beginner, survey-trader, survey-vnd, tour-N (step N), offer or help.", "what");
    parser.addOption(onboarding_opt);
    // ---- end onboarding ----
    // ---- fund-challenge info dialog ----
    const QCommandLineOption fund_info_opt(
        "fund-info", "Show the fund-challenge info dialog: empty, running, breach, days12, off, history-empty or history.",
        "what");
    parser.addOption(fund_info_opt);
    // ---- end fund-challenge info dialog ----
    // ---- failed saves ----
    const QCommandLineOption save_failure_opt(
        "save-failure", "Replace the settings file's folder by a plain file, then save: the failed save's notice.");
    parser.addOption(save_failure_opt);
    // ---- end failed saves ----
    parser.addHelpOption();
    // Has to come after every addOption call, since an option not yet added counts as unknown. On
    // an unknown option or --help the parser prints its text and ends the process here, before any
    // working folder is made.
    parser.process(app);

    tessaro::prepare_application(app);
    // ---- shared scenes ----
    if (parser.isSet(scene_opt) || parser.isSet(chart_tools_opt)) {
        using namespace tessaro;
        // Answers before a workspace or window exists, so listing the names leaves nothing behind
        // and needs no --screenshot.
        if (parser.value(scene_opt) == "list") {
            for (const demo::Scene& scene : demo::scenes())
                std::printf("%-20s %s\n", qPrintable(scene.name), qPrintable(scene.about));
            return 0;
        }
        // The chart's tools are drawn on the window a scene opens, with the sample file loaded.
        const bool chart_tools = parser.isSet(chart_tools_opt);
        // With --chart-tools a --scene name is not looked up at all; the null pointer then stands
        // for the chart tools in the tests below, not for an unknown scene.
        const demo::Scene* scene = chart_tools ? nullptr : demo::find_scene(parser.value(scene_opt));
        if (!scene && !chart_tools) {
            std::fprintf(stderr, "no scene %s (--scene list names them)\n", qPrintable(parser.value(scene_opt)));
            return 1;
        }
        // Declared before the window, so it is destroyed after it: the window still has its
        // working folder while it closes.
        demo::DemoWorkspace workspace(parser.value(theme_opt), parser.value(lang_opt));
        if (!workspace.valid()) return 1;
        auto window = demo::make_demo_window(workspace);
        demo::fill_screen(*window);
        window->show();
        demo::settle();
        QString error;
        // Scenes marked before_load want the window without data, so they skip the sample file
        // and, further down, the demo trades. The chart tools have no scene and take the loading
        // path.
        const bool loaded = !scene || !scene->before_load;
        if (loaded && !demo::load_demo_file(*window, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        if (chart_tools) {
            // The tools are drawn directly and the whole screen is saved without entering
            // app.exec(), so the exit code can tell whether the save worked.
            chart_tools_demo::draw(*window, parser.value(chart_tools_opt));
            const bool ok = QApplication::primaryScreen()->grabWindow(0).save(parser.value(shot_opt));
            std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(parser.value(shot_opt)));
            window->set_skip_persistence_on_close(true);
            return ok ? 0 : 1;
        }
        // The demo trades go in after the sample file, and not at all when the scene asked for a
        // window without it.
        if (loaded) demo::add_demo_trades(*window);
        int shots = 0;
        const QString file = parser.value(shot_opt);
        const bool whole_screen = parser.isSet(whole_screen_opt);
        scene->run(*window, [&](QWidget& shown, const QString&) {
            QString name = file;
            // The first picture keeps the given name and later ones get their number before the
            // extension: look.png, then look-2.png, then look-3.png. The counter lives outside the
            // callback because one scene may hand over several windows.
            if (++shots > 1) name.insert(name.lastIndexOf('.'), QStringLiteral("-%1").arg(shots));
            // grabWindow(0) copies the screen with whatever frames and neighbours are on it, while
            // grab() renders just the top-level window the widget belongs to, even if another
            // window covers it. window() matters when the scene passes a child widget.
            const bool ok = whole_screen ? shown.screen()->grabWindow(0).save(name) : shown.window()->grab().save(name);
            std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(name));
        });
        // Has to be set before the return, as the window is closed and destroyed on the way out
        // and would otherwise go through its saving on close.
        window->set_skip_persistence_on_close(true);
        // Success means the scene showed at least one window. Whether each picture could be saved
        // is told by the printed lines.
        return shots > 0 ? 0 : 1;
    }
    // ---- end shared scenes ----
    app.setProperty("_tsr_has_intro", parser.isSet(intro_opt));
    // From here on a fresh workspace serves the looks that are not shared scenes. It must stay in
    // scope until main returns, because the window below is built from its options and later
    // blocks write into its folder.
    tessaro::demo::DemoWorkspace workspace(parser.value(theme_opt), parser.value(lang_opt));
    if (!workspace.valid()) return 1;
    const QString working = workspace.working();
    // ---- plug-in tools: the plug-in folder is the working folder's, named in settings.json ----
    if (parser.isSet(plugins_opt)) {
        // The workspace names its working folder in settings.json already.
        QDir().mkpath(working + "/indicators");
        // Opening a file does not create its folder, so the mkpath above has to come first. The
        // plug-in files are written before the window is constructed, so they are in place
        // whenever it first looks for them.
        const auto plugin = [&working](const QString& name, const QByteArray& text) {
            QFile file(working + "/indicators/" + name);
            if (file.open(QIODevice::WriteOnly)) file.write(text);
        };
        // The most complete of the four: version, pane and a coloured output are all given, and
        // calculate returns a value under the same key, rsi, that outputs declares.
        plugin("rsi_plus.py", "INDICATOR = {'id': 'USER_RSI_PLUS', 'name': 'RSI Plus', 'version': '1.2.0',\n"
                              "             'pane': 'panel', 'outputs': {'rsi': '#f59e0b'}}\n"
                              "def calculate(data, params):\n    return {'rsi': data['close'].rolling_mean(14)}\n");
        // The name carries markup characters, which shows whether the combo and the summary
        // display them as text. Version and pane are left out, so this one also shows a plug-in
        // that relies on defaults.
        plugin("trend_band.py", "INDICATOR = {'id': 'USER_TREND_BAND', 'name': 'Trend <b>Band</b>',\n"
                                "             'outputs': {'mid': '#22c55e'}}\n"
                                "def calculate(data, params):\n    return {'mid': data['close'].rolling_mean(50)}\n");
        // The dictionary is never closed, so this is not valid Python and gives the reload summary
        // a file that fails.
        plugin("broken.py", "INDICATOR = {'id': 'USER_BROKEN',\n");
        // Well formed, but named in the .disabled_plugins.json written next, so the set holds a
        // plug-in that is off by choice beside one that is broken. The name in that list must
        // match this file name.
        plugin("switched_off.py", "INDICATOR = {'id': 'USER_OFF', 'outputs': {'a': '#fff'}}\n"
                                  "def calculate(data, params):\n    return {'a': 0.0}\n");
        plugin(".disabled_plugins.json", "[\n  \"switched_off.py\"\n]");
    }
    // ---- end of plug-in tools ----
    data_list_demo::DemoWindow window(workspace.options());
    // A virtual display has no window manager to carry out the maximised state: give the window
    // the screen's area by hand.
    if (window.isMaximized() && window.size() != QApplication::primaryScreen()->availableSize())
        window.setGeometry(QApplication::primaryScreen()->availableGeometry());
    if (parser.isSet(size_opt)) {
        const QStringList wh = parser.value(size_opt).split('x');
        // Any value that does not split into exactly two parts is ignored and the window keeps its
        // size. For 1280x800 the window first leaves the maximised state, since a geometry set
        // while maximised would not be the one shown.
        if (wh.size() == 2) {
            window.showNormal();
            window.setGeometry(0, 0, wh[0].toInt(), wh[1].toInt());
        }
    }

    if (parser.isSet(chart_opt)) {
        // The time passed is 05:00, bar 300 of the generated bars. The chart is built on the
        // window's own desk and host, so orders and quotes go through the same objects as those of
        // charts the window opens itself.
        auto* chart = new tessaro::ChartWidget(demo_bars(), tessaro::DateTime::from_fields(2024, 3, 4, 5),
                                               QStringLiteral("M1"), window.trading_desk(), &window.chart_host());
        // The window's chart list and the MDI area are separate: append_chart makes the chart
        // known to the window, addSubWindow gives it a frame on screen. Both are needed here
        // because add_new_chart, which the --charts path uses, is not called.
        window.append_chart(chart);
        QMdiSubWindow* sub = window.chart_area()->addSubWindow(chart);
        sub->setWindowTitle("XAUUSD · M1 · #1");
        sub->resize(900, 460);
        sub->show();
        window.apply_theme();
    }
    // ---- chart windows ----
    if (parser.isSet(charts_opt)) {
        using namespace tessaro;
        // The same frame goes to the data processor and to the trading desk, so charts and order
        // handling work on identical ticks. Both have to have it before the first add_new_chart
        // below.
        const frame::FramePtr ticks = demo::two_days_of_ticks();
        window.processor()->install_ticks(ticks);
        window.trading_desk()->set_tick_data(ticks);
        // Sets the start field to 14:07, a time that lies inside a candle for M5, M15 and H1, so
        // the larger timeframes begin with an unfinished one. It has to be set before the charts
        // are opened.
        window.start_date_field()->setDateTime(TimeUtils::to_qdatetime(DateTime::from_fields(2024, 3, 5, 14, 7)));
        // The timeframes repeat after four charts: with --charts 5 the fifth is M1 again. The
        // button is checked before each add_new_chart, as the call takes no timeframe itself; a
        // name without a button would leave the previous choice in force.
        const QStringList frames{"M1", "M5", "H1", "M15"};
        for (int i = 0; i < parser.value(charts_opt).toInt(); ++i) {
            for (QAbstractButton* b : window.timeframe_buttons()->buttons())
                if (b->text() == frames[i % frames.size()]) b->setChecked(true);
            window.add_new_chart();
        }
        // The first chart in the list is taken as the master. The pending events are handled
        // first, so that the new windows are fully shown before one is closed. The close goes to
        // the chart's parent, the MDI frame, as a user's click would, not to the chart inside it.
        if (parser.isSet(close_master_opt) && !window.chart_list().empty()) {
            QCoreApplication::processEvents();
            if (QWidget* sub = window.chart_list().front()->parentWidget()) sub->close();
        }
    }
    if (parser.isSet(indicator_opt)) {
        QCoreApplication::processEvents();
        // indicator_manager() is declared with a more general type, so the cast finds the class
        // that can add by name; a chart with another manager or none is passed over. Empty names
        // are dropped: RSI,,SMA adds two indicators to each chart.
        for (tessaro::ChartWidget* chart : window.chart_list())
            if (auto* manager = dynamic_cast<tessaro::indicators::IndicatorManager*>(chart->indicator_manager()))
                for (const QString& name : parser.value(indicator_opt).split(QLatin1Char(','), Qt::SkipEmptyParts))
                    manager->add_indicator({{"name", name}});
    }
    // Comes after the indicators are added, so charts and indicators have to change over to the
    // new theme instead of being created in it. That is the difference from --theme, which applies
    // from the start.
    if (parser.isSet(then_theme_opt)) {
        QCoreApplication::processEvents();
        window.apply_theme(parser.value(then_theme_opt));
    }
    // ---- end of chart windows ----
    // ---- settings dialog behaviour ----
    std::unique_ptr<tessaro::SettingsDialogHandle> settings_demo;
    if (parser.isSet(settings_opt)) {
        const QString step = parser.value(settings_opt);
        const QString axes = parser.value(axes_opt);
        // Training is switched before the dialog is made, so the dialog is built and filled under
        // the state the axes case asks for. Only the price case turns it on.
        window.level_progress().restore_training_on(axes == "price");
        // settings_demo is captured by reference and belongs to main's scope, so the dialog lives
        // on after this callback. Held inside the callback it would be gone before the shot at 900
        // ms.
        QTimer::singleShot(200, [&window, &settings_demo, step, axes] {
            settings_demo = tessaro::make_settings_dialog(window, true);
            tessaro::SettingsDialog* d = settings_demo->dialog();
            d->grid_checkbox->setChecked(false);
            d->candle_preset_combo->setCurrentText("Blue & Orange");
            // Both hidden and price tick the box; they differ in the training state set above, not
            // in what is chosen here.
            d->hide_labels_axes_checkbox->setChecked(axes != "shown");
            // The steps build on one another: cancel previews first so that reject has a preview
            // to take back, and restart changes the time setting before the same accept that ok
            // uses.
            if (step == "preview" || step == "cancel") d->preview_settings();
            if (step == "cancel") d->reject();
            if (step == "restart") d->vietnam_time_checkbox->setChecked(!d->vietnam_time_checkbox->isChecked());
            if (step == "ok" || step == "restart") d->accept();
        });
    }
    // ---- end settings dialog behaviour ----
    // Data file loading: the selector's list, with its state kept beside the working folder.
    if (parser.isSet(data_list_opt)) data_list_demo::prepare(window, parser.value(data_list_opt));
    // ---- replay control: the modal looks are written from inside their own event loop ----
    if (parser.isSet(replay_look_opt)) {
        const QString what = parser.value(replay_look_opt);
        const QString shot_file = parser.value(shot_opt);
        // Must be called before the modal call it photographs. That call does not return until its
        // box is closed, so a timer armed after it would come too late; armed before, it fires
        // inside the box's own event loop and leaves through _Exit, with no need to close the box.
        const auto shoot_modal = [shot_file] {
            QTimer::singleShot(900, [shot_file] {
                const bool ok = QApplication::primaryScreen()->grabWindow(0).save(shot_file);
                std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(shot_file));
                std::fflush(stdout);
                std::_Exit(ok ? 0 : 1);
            });
        };
        window.show();
        QCoreApplication::processEvents();
        if (what.startsWith("guide") || what == "confirm") {
            // The guide and the question both depend on training being on, a level and a known
            // symbol. All three are set before _sync_training_replay_lock_ui, which brings the
            // controls in line with them.
            window.level_progress().restore_training_on(true);
            put_level(window, 2);
            window.loading_session()->name_symbol(QStringLiteral("XAUUSD"));
            // Takes the data away but leaves the symbol named, so guide-nodata differs from
            // guide-data in this one point.
            if (what == "guide-nodata") window.processor()->set_data(nullptr);
            window._sync_training_replay_lock_ui();
            shoot_modal();
            if (what == "confirm")
                window._confirm_training_replay_anchor(tessaro::DateTime::from_fields(2024, 3, 5, 14, 7));
            else
                window._show_training_start_notice();
        } else if (what == "end") {
            window.level_progress().restore_training_on(true);
            put_level(window, 2);
            window.loading_session()->name_symbol(QStringLiteral("XAUUSD"));
            // The end is reported for a replay that counts as locked on this symbol, without
            // running one. No shot is armed here, so the picture comes from the common timer at
            // the end of main.
            window.level_progress().restore_replay_lock({true, QStringLiteral("XAUUSD"), {}});
            window._handle_training_replay_end();
        } else if (what == "skip") {
            // The replay as a strategy runs it without its display: a buy placed on a follower, every
            // chart following in skip mode to the end of the ticks, then each shown at its last candle.
            window.trading_desk()->restore_balance({.account_balance = 5000.0});
            // The three switches describe a strategy running without live drawing. They are set
            // first, and update_ui_update_policy then works out the drawing policy from the
            // finished state.
            window.set_realtime_ui_off_wanted(true);
            window.set_auto_trading_on(true);
            window.set_strategy_loaded(true);
            window.update_ui_update_policy();
            // The second chart is used because the first acts as master and this look is about a
            // follower. With fewer than two charts no order is placed and the replay still runs.
            if (window.chart_list().size() > 1) window.chart_list()[1]->place_order(QStringLiteral("buy"), {}, {}, {}, 0.1);
            window.toggle_backtest();
            // The pause and the jump wait for the event loop, which the replay also needs in order
            // to advance. The replay is paused first, so no further step moves a chart after it
            // has jumped to its last candle; the shot at 900 ms comes well after.
            QTimer::singleShot(300, [&window] {
                window.pause_replay();
                for (tessaro::ChartWidget* chart : window.chart_list()) chart->jump_to_latest_view(true);
            });
        } else if (what == "strict") {
            (void)window.challenge_session()->start(std::nullopt, false, {});
            // The offset is typed after the challenge has started and before the strict controls
            // are brought up to date, so the sync meets a value that is already in the field.
            window.offset_field()->setText(QStringLiteral("15"));
            window._sync_fund_challenge_strict_ui();
            for (tessaro::ChartWidget* chart : window.chart_list()) chart->update_plot(true);
        }
    }
    // ---- end of replay control ----
    // ---- strategy library ----
    if (parser.isSet(strategy_look_opt)) {
        // The library is written as a file and read back by the window, so the look goes through
        // the real loading code. One record has rules of two kinds, a fixed value and a second
        // indicator in a group, and angle brackets in its name; the other has an empty config.
        const QString what = parser.value(strategy_look_opt);
        QFile library(working + "/user/strategies.json");
        if (library.open(QIODevice::WriteOnly))
            library.write(R"({"version": 1, "strategies": {"Trend <H1>": {"config": {"rules": [
                {"type": "entry", "action": "sell", "indicator": "RSI", "params": [14], "condition": ">", "value": 70.0},
                {"type": "exit", "indicator": "close", "condition": "cross_down", "indicator2": "SMA", "params2": [50],
                 "group": "out"}]}, "realtime_ui_update": true, "updated_at": ""},
                "Scalper": {"config": {}, "realtime_ui_update": false, "updated_at": ""}}})");
        // Closing flushes the buffered text to disk. Without it the refresh a few lines below
        // could read an empty or partial file.
        library.close();
        window.show();
        QCoreApplication::processEvents();
        window._refresh_strategy_dropdown(QStringLiteral("Trend <H1>"));
        if (what == "dropdown") {
            QTimer::singleShot(200, [&window] { window.strategy_selector()->showPopup(); });
        } else if (what == "prompt") {
            const QString shot_file = parser.value(shot_opt);
            // Armed outside the callback that opens the prompt: the prompt keeps that callback
            // busy in its own event loop from 100 ms on, and this timer still fires in that loop
            // at 900 ms.
            QTimer::singleShot(900, [shot_file] {
                const bool ok = QApplication::primaryScreen()->grabWindow(0).save(shot_file);
                std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(shot_file));
                std::fflush(stdout);
                std::_Exit(ok ? 0 : 1);
            });
            QTimer::singleShot(100, [&window] { window._create_new_strategy(); });
        } else if (what == "summary") {
            // The library is held in a named local because find hands out a pointer to a record; a
            // temporary would be gone before the record's config is used.
            const tessaro::StrategyLibrary saved = window._load_strategy_library();
            if (const tessaro::StrategyLibraryRecord* record = saved.find(QStringLiteral("Trend <H1>")))
                window._apply_saved_strategy_config(QStringLiteral("Trend <H1>"), record->config.get(), true, true);
        }
    }
    // ---- end of strategy library ----
    // ---- trade history ----
    if (parser.isSet(history_look_opt)) {
        const QString what = parser.value(history_look_opt);
        const QString shot_file = parser.value(shot_opt);
        // Reaches the trading system behind the desk, so finished records can be put in directly.
        // No order is opened or closed for them, and the figures shown are the ones written here.
        tessaro::TradingSystem& engine = tessaro::test::engine_of(*window.trading_desk());
        tessaro::FundingRecord deposit;
        deposit.type = QString::fromUtf8("Nạp vốn");
        deposit.amount = 1000.0;
        deposit.time = tessaro::DateTime::from_fields(2024, 3, 4, 9);
        deposit.real_time = tessaro::DateTime::from_fields(2026, 12, 1, 8, 0);
        // Replaces the whole funding history, so the table starts with exactly this one deposit.
        engine.replace_funding_history({deposit});
        for (int i = 0; i < 6; ++i) {
            tessaro::ClosedTradeRecord t;
            // Even numbers are buys and odd ones sells. Profit is set by its own rule, not worked
            // out from the prices: trade 1, a sell from 2346.5 to 2344.75, still carries -12.5.
            // Trades 1 and 4 lose, and the others earn 37.25 times their place, so trade 2 shows
            // 111.75.
            t.type = i % 2 ? QStringLiteral("sell") : QStringLiteral("buy");
            t.asset = QStringLiteral("XAUUSD");
            t.open_price = 2345.5 + i;
            t.close_price = 2346.25 + i * (i % 2 ? -1.5 : 2.0);
            t.open_time = tessaro::DateTime::from_fields(2024, 3, 4, 10 + i, 5);
            t.close_time = tessaro::DateTime::from_fields(2024, 3, 4, 10 + i, 45);
            t.real_close_time = tessaro::DateTime::from_fields(2026, 12, 1, 9 + i, 30);
            // One lot size needs three decimals, which shows how the column formats a value finer
            // than the usual 0.1.
            t.lot_size = i == 2 ? 0.005 : 0.1;
            t.profit = i % 3 == 1 ? -12.5 : 37.25 * (i + 1);
            t.spread_cost = i == 0 ? 0.0 : 0.35;
            // Buys carry a stop loss and sells have none, so filled and empty cells alternate in
            // that column: 2340, empty, 2342, empty, 2344, empty.
            t.stop_loss = i % 2 ? std::optional<double>() : std::optional<double>(2340.0 + i);
            t.open_note = i < 3 ? QStringLiteral("Breakout") : QStringLiteral("Pullback");
            t.close_note = i == 4 ? QString::fromUtf8("Đóng do chạm SL") : QString();
            engine.restore_trade(t);
        }
        tessaro::HistoryPanel& history = *window.history_view();
        history.update_history_table(true);
        history.init_history_table_context_menu();
        window.show();
        // The tab is looked up by its widget, so the look does not depend on the order of the
        // tabs.
        window.bottom_tabs()->setCurrentIndex(window.bottom_tabs()->indexOf(history.history_table()));
        QCoreApplication::processEvents();
        // Shared by all looks of this block. The delay must be longer than the 500 ms after which
        // a menu or dialog opens; the order in which the two timers are armed does not matter, as
        // the delays decide.
        const auto shoot = [shot_file](int delay_ms) {
            QTimer::singleShot(delay_ms, [shot_file] {
                const bool ok = QApplication::primaryScreen()->grabWindow(0).save(shot_file);
                std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(shot_file));
                std::fflush(stdout);
                std::_Exit(ok ? 0 : 1);
            });
        };
        if (what == "column-menu") {
            QTimer::singleShot(500, &window, [&history] { history.show_history_columns_menu(QPoint(300, 5)); });
            shoot(1200);
        } else if (what == "row-menu") {
            shoot(1200);
            QTimer::singleShot(500, &window, [&history] {
                // Half the height of row 0 is a point in the middle of the first row, so the menu
                // opens on a record and not on empty space below the table.
                history.show_history_context_menu(QPoint(400, history.history_table()->rowHeight(0) / 2));
            });
        } else if (what == "export") {
            shoot(1200);
            QTimer::singleShot(500, &window, [&history] { history.export_history(); });
        } else if (what == "result") {
            shoot(1200);
            QTimer::singleShot(500, &window, [&window] {
                // Just the box is shown; no export runs and the path in the text is not written
                // to.
                QMessageBox::information(&window, tessaro::ui_text("Thành công"),
                                         tessaro::ui_text(QString::fromUtf8("Đã xuất thành công → /home/trader/lich_su.csv")));
            });
        } else {
            shoot(900);
        }
    }
    // ---- end of trade history ----
    if (parser.isSet(popup_opt))
        window.show_popup(QString::fromUtf8("Chưa có biểu đồ nào để chạy backtest."), QString::fromUtf8("Thông báo"),
                          QStringLiteral("warning"));
    // ---- failed saves ----
    if (parser.isSet(save_failure_opt)) {
        // A plain file takes the place of the user folder, so nothing can be created beneath that
        // path and save_config has to fail. The rename must come first, since a file cannot be
        // opened for writing where a folder of that name stands; the old contents stay in
        // user.aside.
        QDir().rename(working + "/user", working + "/user.aside");
        QFile blocker(working + "/user");
        if (blocker.open(QIODevice::WriteOnly)) blocker.write("a plain file");
        blocker.close();
        window.save_config();
    }
    // ---- end failed saves ----

    // ---- level rules ----
    if (parser.isSet(level_popup_opt)) {
        const QString kind = parser.value(level_popup_opt);
        window.level_progress().set_profile(QStringLiteral("DISCIPLINED"));
        // The starting level decides between demote and level1, which later make the same call:
        // from level 4 there are levels below to fall to, from level 1 there are none.
        put_level(window, kind == "level1" ? 1 : 4);
        if (kind == "lock") {
            window.level_progress().restore_training_on(false);
            // The end of the lock is reckoned from the program's clock, the one the lock is
            // measured against, and leaves about a minute on it when the shot is taken. The
            // refusal is then asked for directly, with training off and no order placed.
            window.trading_desk()->lock_trading(tessaro::program_clock().now().add_seconds(61), QStringLiteral("loss_streak"));
            window._inactive_level_lock_refuses_order();
        } else if (kind == "demote" || kind == "level1") {
            window.level_progress().restore_training_on(true);
            window.level_referee().reset_for_violation(
                QStringLiteral("DD vượt HARD CAP (26.00% > 25.00%). Vi phạm nghiêm trọng – hạ level nếu có thể."), 15,
                QStringLiteral("dd_violation"));
        } else if (kind == "reset") {
            window.level_progress().restore_training_on(true);
            window.level_referee().reset_for_violation(QStringLiteral("⚠️ VI PHẠM: Lệnh không có Stop Loss!"));
        } else if (kind == "observe") {
            // BUY at the first FOUNDATION level, 18 of its 30 watching minutes done.
            window.level_progress().set_profile(QStringLiteral("FOUNDATION"));
            // The level is set twice. First without a practice time, so that the restrictions are
            // applied for level 1, then with 18 * 60 = 1080 seconds, which leaves 12 of the 30
            // watching minutes when BUY is pressed.
            put_level(window, 1);
            window.level_progress().restore_training_on(true);
            window.loading_session()->name_symbol(QStringLiteral("XAUUSD"));
            window.level_progress().restore_replay_lock({true, QStringLiteral("XAUUSD"), {}});
            window.VavororeZiz::apply_user_restrictions();
            put_level(window, 1, 18 * 60);
            // The qualified name calls VavororeZiz's own version even if DemoWindow overrides it,
            // so the look gets the program's real restrictions and BUY handling. The same holds
            // for apply_user_restrictions above and in the offset case.
            window.VavororeZiz::handle_buy_click();
        } else if (kind == "offset") {
            window.level_progress().restore_training_on(true);
            window.VavororeZiz::apply_user_restrictions();
            // The restrictions have already been applied, so the tooltip text is the locked one by
            // the time it is read. The tip is placed at the field's lower edge, and the delay
            // gives the window time to take its place on screen.
            QTimer::singleShot(400, [&window] {
                if (!window.offset_field()) return;
                QToolTip::showText(window.offset_field()->mapToGlobal(QPoint(0, window.offset_field()->height())),
                                   window.offset_field()->toolTip(), window.offset_field());
            });
        }
    }
    // ---- end of level rules ----

    // ---- account bar ----
    if (parser.isSet(account_opt)) {
        using namespace tessaro;
        const QString kind = parser.value(account_opt);
        TradingSystem& engine = tessaro::test::engine_of(*window.trading_desk());
        // Stops the periodic refresh so that the figures change when this block asks for it, with
        // the single update_equity_label call 100 ms later.
        window.equity_timer()->stop();
        FundingRecord deposit;
        // A deposit of 1 against a buy opened at 2100 and quoted at 1960 leaves nothing to carry
        // the loss. The other kinds have 1000 deposited, a closed profit of 42.5 and a buy at 2000
        // that stands 3.456 higher.
        deposit.amount = kind == "stopout" ? 1.0 : 1000.0;
        engine.restore_funding_record(deposit);
        ClosedTradeRecord trade;
        trade.profit = 42.5;
        if (kind != "stopout") engine.restore_trade(trade);
        PositionRecord pos;
        pos.trade_id = QStringLiteral("5d41402abc4b2a76b9719d911017c592");
        pos.asset = engine.symbol();
        pos.type = QStringLiteral("buy");
        pos.open_price = kind == "stopout" ? 2100.0 : 2000.0;
        pos.lot_size = 0.05;
        pos.status = QStringLiteral("open");
        pos.spread_cost = 0.15;
        pos.open_time = DateTime::from_fields(2024, 3, 4, 5);
        if (kind == "fund") {
            // The marker in the note ties the position to the challenge; the pass look of
            // --fund-outcome puts the same one in its trade's opening note.
            pos.note = QStringLiteral("([Fund])");
            window.settings()->ensure_section("FundChallenge");
            window.settings()->set("FundChallenge", "enabled", "true");
            window.settings()->set("FundChallenge", "package", "5,000 USD");
        }
        // The wallet's challenge colours come with a running challenge, which starts on an empty account.
        if (kind == "wallet" && window.challenge_session()) (void)window.challenge_session()->start(std::nullopt, false, {});
        // The open position goes in after the wallet's challenge has started, so that the start
        // does not meet an open trade.
        engine.restore_position(pos);
        auto* chart = new ChartWidget(demo_bars(), DateTime::from_fields(2024, 3, 4, 5), QStringLiteral("M1"), window.trading_desk(),
                                      &window.chart_host());
        // The bar takes its quote from a master chart, so this one is marked as master and its
        // cursor is filled by hand instead of running a replay. The same pair, 2003.456 and
        // 2003.756, is given to the desk below; the two must agree or the equity would depend on
        // which is asked.
        chart->set_master(true);
        chart->edit_cursor().last_close_price = 2003.456;
        chart->edit_cursor().current_ask_price = 2003.756;
        chart->edit_cursor().current_time = DateTime::from_fields(2024, 3, 4, 5, 30);
        window.append_chart(chart);
        window.trading_desk()->set_quote(2003.456, 2003.756);
        if (kind == "stopout") {
            std::vector<int64_t> ns;
            std::vector<double> bid, ask, vol;
            // One tick per second for an hour from 05:00, in nanoseconds. The bid runs from 1960.0
            // to 1960.8 and the ask stays 0.3 above it, so the price never comes back near the
            // 2100 the position was opened at.
            for (int i = 0; i < 3600; ++i) {
                ns.push_back(DateTime::from_fields(2024, 3, 4, 5).nanos() + int64_t(i) * 1'000'000'000LL);
                bid.push_back(1960.0 + (i % 9) * 0.1);
                ask.push_back(1960.3 + (i % 9) * 0.1);
                vol.push_back(1.0);
            }
            const frame::FramePtr ticks =
                frame::Frame::make({frame::Column::from_datetime("datetime", ns, frame::TimeUnit::Nanoseconds),
                                    frame::Column::from_float64("bid", bid), frame::Column::from_float64("ask", ask),
                                    frame::Column::from_float64("volume", vol)});
            window.processor()->install_ticks(ticks);
            engine.data = ticks;
            // Overrides the 2003 quote set above for all kinds. Desk and chart cursor are changed
            // together, so both stand at the losing price.
            window.trading_desk()->set_quote(1960.0, 1960.3);
            chart->edit_cursor().last_close_price = 1960.0;
            chart->edit_cursor().current_ask_price = 1960.3;
            QMdiSubWindow* sub = window.chart_area()->addSubWindow(chart);
            sub->resize(900, 460);
            sub->show();
            window.level_progress().restore_training_on(true);
            put_level(window, 3);
        }
        if (kind == "lock") {
            const DateTime now = program_clock().now();
            engine.lock_until = now.add_seconds(245);
            engine.lock_reason = QStringLiteral("loss_streak");
            engine.deposit_lock_until = now.add_seconds(450);
            engine.deposit_lock_reason = QStringLiteral("cycle");
            // This call brings the day's discipline state up to date and may touch the deposit
            // lock. The lock's end is therefore written again after it, so that 450 seconds stand
            // whatever the call did.
            engine._ensure_capital_discipline_day(now);
            engine.deposit_lock_until = now.add_seconds(450);
            // Fills the countdown text at once instead of waiting for its next tick.
            window.update_lock_countdown();
        }
        QTimer::singleShot(100, [&window] { window.account_bar_view()->update_equity_label(); });
    }
    // ---- end of account bar ----
    // ---- data centre: the modal looks are written from inside their own event loop ----
    if (parser.isSet(centre_opt)) {
        const QString what = parser.value(centre_opt);
        const QString shot_file = parser.value(shot_opt);
        // Files, catalogue and status must be in place before the window is shown and the dialog
        // reads them.
        data_centre_demo::prepare(window);
        window.show();
        QCoreApplication::processEvents();
        // Armed before show, which stays inside the dialog's exec until it is closed. In the
        // server look the status is set back to online 600 ms after the dialog opens, in time for
        // this shot.
        QTimer::singleShot(900, [shot_file] {
            const bool ok = QApplication::primaryScreen()->grabWindow(0).save(shot_file);
            std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(shot_file));
            std::fflush(stdout);
            std::_Exit(ok ? 0 : 1);
        });
        data_centre_demo::show(window, what);
    }
    // ---- end of data centre ----
    // ---- training modes ----
    if (parser.isSet(training_opt)) {
        using namespace tessaro;
        const QString what = parser.value(training_opt);
        // The parser and the option are captured by reference; both are locals of main and stay
        // alive as long as app.exec() runs.
        QTimer::singleShot(100, [&window, &app, &parser, &shot_opt, what] {
            if (what == "countdown") {
                window.toggle_training_mode(QString::fromUtf8("Khó"));
                return;
            }
            window.set_practice_mode(QString::fromUtf8("Trung bình"));
            // Puts the window into a running session by hand instead of going through the
            // countdown. The figures have to agree: 30 minutes started just now, a label of 29:59
            // and the style for 1799 seconds, which is 29 * 60 + 59.
            window.set_reaction_started(true);
            window.set_training_started_at(program_clock().now());
            window.set_training_minutes(30);
            window.training_timer_text()->setText(QStringLiteral("29:59"));
            window.training_timer_text()->setStyleSheet(training_clock_style(1799));
            window.training_timer_text()->show();
            if (what == "wait") {
                // Shared start of two looks: wait stops here, while window calls
                // start_psycho_countdown right after it to go on to the open state.
                window.start_psycho_mode(15, 30, 30, true);
            } else if (what == "window") {
                window.start_psycho_mode(15, 30, 30, true);
                window.start_psycho_countdown(true);
            } else if (what == "report") {
                // The record is used twice: the second trade changes type and profit and keeps the
                // closing time of the first. Together they give the report one win of 12.5 and one
                // loss of 4.0.
                ClosedTradeRecord t;
                t.type = QStringLiteral("buy");
                t.profit = 12.5;
                t.real_close_time = program_clock().now();
                window.trading_desk()->restore_trade(t);
                t.type = QStringLiteral("sell");
                t.profit = -4.0;
                window.trading_desk()->restore_trade(t);
                QVariantList sessions = window.practice_sessions();
                // The session reaches from 1800 seconds ago to one second from now, so the two
                // trades closed a moment earlier fall inside it. Ending it exactly now would put
                // them on the edge.
                sessions.append(make_session_record(program_clock().now().add_seconds(-1800),
                                                    program_clock().now().add_seconds(1), QString::fromUtf8("Khó"),
                                                    {}, 30)
                                    .to_variant());
                window.restore_practice_sessions(sessions);
                // Takes the place of the box's exec, so it has to call exec itself. The shot is
                // armed first, with the box as context, and fires about 700 ms after the event
                // loop starts, before the common shot at 900 ms.
                const auto shoot_report = [&app, &parser, &shot_opt](QMessageBox& box) {
                    QTimer::singleShot(600, &box, [&box, &app, &parser, &shot_opt] {
                        const bool ok = QApplication::primaryScreen()->grabWindow(0).save(parser.value(shot_opt));
                        std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(parser.value(shot_opt)));
                        box.done(0);
                        std::fflush(stdout);
                        std::_Exit(ok ? 0 : 1);
                    });
                    box.exec();
                };
                window.set_dialog(&tessaro::WindowDialogs::exec_training_report_box, shoot_report);
                window.show_training_report();
            }
        });
    }
    // ---- end of training modes ----
    // ---- plug-in tools ----
    if (parser.isSet(plugins_opt)) {
        window.show();
        QCoreApplication::processEvents();
        // Any value other than reload opens the combo. Both wait for the event loop, since a popup
        // or a summary opened here directly would come before the window is settled.
        if (parser.value(plugins_opt) == "reload")
            QTimer::singleShot(300, &window, [&window] { window.reload_external_indicators(true); });
        else
            QTimer::singleShot(300, &window, [&window] { window.indicator_selector()->showPopup(); });
    }
    // ---- end of plug-in tools ----
    // ---- positions panel ----
    std::unique_ptr<tessaro::CloseConfirmDialog> positions_dialog;
    if (parser.isSet(positions_opt)) {
        using namespace tessaro;
        const QString what = parser.value(positions_opt);
        TradingSystem& engine = tessaro::test::engine_of(*window.trading_desk());
        window.equity_timer()->stop();
        const DateTime open = DateTime::from_fields(2024, 3, 4, 5);
        const double prices[] = {1998.25, 2010.5, 2001.75};
        const char* types[] = {"buy", "buy", "sell"};
        // Three positions opened at 05:00, 05:10 and 05:20 with lots of 0.05, 0.10 and 0.15. At
        // 2003.456 bid and 2003.756 ask the first is ahead by 5.206, the second behind by 7.044
        // and the sell behind by 2.006, so the table shows gains and losses.
        for (int i = 0; i < 3; ++i) {
            PositionRecord pos;
            // Pads the number to 32 hexadecimal digits, 31 zeros and then 1, 2 or 3, so the ids
            // are as long as the one used in the account look and still differ.
            pos.trade_id = QStringLiteral("%1").arg(i + 1, 32, 16, QLatin1Char('0'));
            pos.asset = engine.symbol();
            pos.type = QString::fromLatin1(types[i]);
            pos.open_price = prices[i];
            pos.lot_size = 0.05 * (i + 1);
            pos.status = QStringLiteral("open");
            pos.spread_cost = 0.15 * (i + 1);
            pos.open_time = open.add_seconds(600 * i);
            // Position 0 has a stop loss and no take profit, position 2 the reverse, and position
            // 1 neither. --edit-position relies on this: it opens sl-buy and tp-sell with a value,
            // tp-buy and sl-sell without one.
            if (i == 0) {
                pos.stop_loss = 1990.0;
                pos.trailing_sl_enabled = true;
            }
            if (i == 2) {
                pos.take_profit = 1995.5;
                pos.note = QString::fromUtf8("[😐 Bình thản] Breakout");
            }
            engine.restore_position(pos);
        }
        auto* chart = new ChartWidget(demo_bars(), open, QStringLiteral("M1"), window.trading_desk(), &window.chart_host());
        chart->set_master(true);
        chart->set_replay_bar(30);
        chart->edit_cursor().last_close_price = 2003.456;
        chart->edit_cursor().current_ask_price = 2003.756;
        // 05:30 is later than the last opening at 05:20 and the pending orders' 05:15, so nothing
        // in the table lies in the future of the chart.
        chart->edit_cursor().current_time = open.add_seconds(1800);
        window.append_chart(chart);
        // Both orders lie below the market, a buy limit at 1992.5 and a sell stop at 1985.0, so
        // neither is due at the quote above. They share one oco_id and so belong to the same
        // group.
        for (int i = 0; i < 2; ++i) {
            PendingOrder order;
            order.type = i ? QStringLiteral("sell_stop") : QStringLiteral("buy_limit");
            order.price = i ? 1985.0 : 1992.5;
            order.lot_size = 0.1;
            order.time = open.add_seconds(900);
            order.oco_id = QStringLiteral("oco-1");
            chart->list_pending_order(order);
        }
        if (what == "table") {
            window.bottom_tabs()->setCurrentIndex(0);
            QTimer::singleShot(100, [&window] { window.positions_view()->update_positions_table(); });
        } else {
            const bool all = what == "close-all";
            // Copies the master chart's quote to the trading side before the dialog is built, so
            // its figures rest on 2003.456 and 2003.756. The chart must have been appended by
            // then.
            window._sync_trading_quotes_from_master_chart();
            // An index of -1 goes with all positions; otherwise it is position 1, the losing buy
            // from 2010.5. The pointer lives in main's scope, so the timer below can still show
            // the dialog.
            positions_dialog = std::make_unique<CloseConfirmDialog>(all ? -1 : 1, &engine, chart, &window, all,
                                                                    &window.chart_host());
            positions_dialog->psy_combo->setCurrentIndex(2);
            positions_dialog->reason_combo->setCurrentIndex(all ? 0 : 1);
            QTimer::singleShot(200, [&positions_dialog] { positions_dialog->show(); });
        }
    }
    // ---- end of positions panel ----
    // ---- session restore ----
    if (parser.isSet(restore_opt)) {
        const QString what = parser.value(restore_opt);
        QTimer::singleShot(200, [&window, what] {
            // The overlay has to be up before a progress value or a status is set on it. For start
            // nothing more is set, so the opening text stays.
            window._show_restore_overlay(QStringLiteral("Đang khôi phục phiên làm việc trước…"));
            if (what == "progress") window._on_restore_file_progress(70);
            if (what == "core") window._set_restore_status(QStringLiteral("Đang khôi phục lệnh và tài khoản…"));
            if (what == "drawings")
                window._set_restore_status(QStringLiteral("Đang khôi phục đối tượng trên biểu đồ…"), QStringLiteral("12/14"));
            // Moves the spinner by hand, so the picture shows it under way whether or not its own
            // timer has run.
            for (int i = 0; i < 2; ++i) window._advance_restore_spinner();
        });
    }
    // ---- end of session restore ----
    // ---- position editing ----
    std::unique_ptr<QDialog> editing_dialog;
    // Needs --positions as well, because the three positions made there are read by index below;
    // without it the option has no effect.
    if (parser.isSet(edit_opt) && parser.isSet(positions_opt)) {
        using namespace tessaro;
        const QString what = parser.value(edit_opt);
        TradingSystem& engine = tessaro::test::engine_of(*window.trading_desk());
        // A base that makes the percentages readable.
        window.trading_desk()->restore_balance({.account_balance = 5000.0});
        if (what == "columns") {
            // Later than the table's own update at 100 ms. The column is unticked before the menu
            // opens, so the menu is built with one entry off.
            QTimer::singleShot(300, [&window] {
                window.positions_view()->column_checkboxes()[1].second->setChecked(false);
                window.positions_view()->show_columns_context_menu(QPoint(40, 10));
                window.positions_view()->column_checkboxes()[1].second->setChecked(false);
            });
        } else if (what == "trailing") {
            // Describes position 0, the one that was given a trailing stop above. Clicking the
            // second preset after construction puts the dialog through its own handler, so the
            // fields match the button.
            TrailingDialogInput in;
            in.idx = 0;
            in.trailing_sl_enabled = true;
            in.trailing_distance = 25.0;
            in.total_equity_usd = window._position_equity_base();
            in.converter = std::make_shared<CurrencyConverter>(window.settings());
            auto dialog = std::make_unique<TrailingSlDialog>(in, &window);
            dialog->preset_buttons[1]->click();
            editing_dialog = std::move(dialog);
        } else {
            // Sells use position 2 and buys position 0. A name that is none of the listed ones
            // passes both tests as false and shows the stop loss of the buy.
            const bool sell = what.endsWith("sell");
            const PositionRecord& pos = engine.positions()[sell ? 2 : 0];
            SlTpDialogInput in;
            in.take_profit = what.startsWith("tp");
            in.current_val = in.take_profit ? pos.take_profit : pos.stop_loss;
            // Missing fields of the record fall back to plain values, and an engine without a
            // config to a contract size of 100000, so the dialog has numbers to calculate with.
            in.lots = pos.lot_size.value_or(0.01);
            in.contract_size = engine.config() ? engine.config()->contract_size : 100000.0;
            in.entry_price = pos.open_price.value_or(0.0);
            in.order_type = pos.type.value_or(QString());
            in.total_equity_usd = window._position_equity_base();
            in.converter = std::make_shared<CurrencyConverter>(window.settings());
            auto dialog = std::make_unique<SlTpDialog>(in, &window);
            // Without a stored level, as in tp-buy and sl-sell, the price is worked out from 1
            // percent so the dialog does not open empty. The stored 1990.0 and 1995.5 are shown
            // unchanged.
            if (!in.current_val) dialog->update_price_from_pct(1.0);
            editing_dialog = std::move(dialog);
        }
        // Stays null for the columns look, which opens a menu and no dialog.
        if (editing_dialog) QTimer::singleShot(300, [&editing_dialog] { editing_dialog->show(); });
    }
    // ---- end of position editing ----
    // ---- fund challenge flow ----
    if (parser.isSet(fund_outcome_opt)) {
        using namespace tessaro;
        const QString what = parser.value(fund_outcome_opt);
        const QString fc = QStringLiteral("FundChallenge");
        window.settings()->ensure_section(fc);
        // The rules are loose enough for one trade to settle the challenge: one trading day is
        // enough, and a consistency of 100 allows that day to hold the whole profit.
        // load_fund_challenge_config has to follow the last set, as it reads these values.
        window.settings()->set(fc, "enabled", what == "wallet-off" ? "False" : "True");
        window.settings()->set(fc, "package", "5,000 USD");
        window.settings()->set(fc, "created_time", "2024-03-01T09:00:00");
        window.settings()->set(fc, "min_trading_days", "1");
        window.settings()->set(fc, "consistency", "100");
        window.load_fund_challenge_config();
        if (what == "fail3") {
            window.settings()->ensure_section("FundChallengeHistory");
            // Two failures already on record; the one raised by the timer below makes the third,
            // which is what separates fail3 from fail. The first field, the start time, is left
            // empty.
            window.settings()->set("FundChallengeHistory", "session_1", "|2024-03-08T10:00:00|FAILED|3|-4.10|40.0|Max Loss");
            window.settings()->set("FundChallengeHistory", "session_2", "|2024-03-09T10:00:00|FAILED|5|-6.20|35.0|Daily Loss");
        }
        window.update_fund_challenge_icon();
        QTimer::singleShot(300, &window, [&window, what] {
            if (what == "pass") {
                // The trade closed after the created_time of 1 March by both of its times and
                // carries the challenge's marker, so it counts for this challenge. 600 on a
                // package of 5,000 is 12 percent. It must be restored before the check, which
                // judges the recorded trades.
                ClosedTradeRecord trade;
                trade.profit = 600.0;
                trade.close_time = DateTime::from_fields(2024, 3, 4, 12);
                trade.real_close_time = DateTime::from_fields(2024, 3, 2, 12);
                trade.open_note = QStringLiteral("([Fund]) Setup");
                window.trading_desk()->restore_trade(trade);
                window.check_fund_challenge_violation(600.0);
            } else if (what == "fail" || what == "fail3") {
                window._handle_fund_failure(QStringLiteral("Max Loss (12.00% > 10.0%)"));
            } else if (what == "lock") {
                // The window takes over the dialog's handle, so the countdown started below can
                // find the dialog through the window and write into it.
                window.set_settings_dialog(make_settings_dialog(window, true));
                SettingsDialog* dialog = window.settings_dialog_handle()->dialog();
                dialog->show();
                // The tab is found by asking which page contains the fund checkbox, so it does not
                // depend on titles or tab order and works with nested tab widgets.
                for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
                    for (int i = 0; i < tabs->count(); ++i)
                        if (tabs->widget(i)->isAncestorOf(dialog->fund_mode_checkbox)) tabs->setCurrentIndex(i);
                window.start_fund_lock_countdown();
            } else if (window.wallet_button()) {
                QToolTip::showText(window.wallet_button()->mapToGlobal(QPoint(0, window.wallet_button()->height())),
                                   window.wallet_button()->toolTip(), window.wallet_button());
            }
        });
    }
    // ---- end fund challenge flow ----
    // ---- practice centre ----
    std::unique_ptr<tessaro::TrainingManagerDialog> hub;
    std::unique_ptr<tessaro::TrainingHubHost> hub_host;
    if (parser.isSet(hub_opt)) {
        using namespace tessaro;
        // The items may come in any order, as each is looked up by name: level=3,level-on,bottom
        // sets level 3, turns training on and scrolls down. Of several level= items the last one
        // counts. Without level-on training is switched off explicitly.
        const QStringList state = parser.value(hub_opt).split(',', Qt::SkipEmptyParts);
        for (const QString& item : state)
            if (item.startsWith("level=")) put_level(window, item.mid(6).toLongLong());
        window.level_progress().restore_training_on(state.contains("level-on"));
        window.level_progress().set_profile(QStringLiteral("FOUNDATION"));
        if (state.contains("fund-on")) {
            window.settings()->ensure_section("FundChallenge");
            window.settings()->set("FundChallenge", "enabled", "True");
            window.load_fund_challenge_config();
        }
        if (state.contains("locked")) {
            window.settings()->ensure_section("FundChallenge");
            // 11 * 60 + 20 = 680 seconds from the program's clock. The lock status is read from
            // the settings, so it has to be loaded after this is written, and before the dialog is
            // built.
            window.settings()->set("FundChallenge", "lock_until",
                               program_clock().now().add_seconds(11 * 60 + 20).to_qstring());
            window.load_fund_challenge_lock_status();
        }
        hub_host = make_window_training_hub_host(window);
        hub = std::make_unique<TrainingManagerDialog>(*hub_host, &window);
        const bool bottom = state.contains("bottom");
        const QString shot_file = parser.value(shot_opt);
        // The dialog is shown first and the events handled, since the scroll bars have no range
        // until it is laid out. The shot follows 400 ms later, some 600 ms in all, so it ends the
        // process before the common one; it grabs the dialog alone, not the screen.
        QTimer::singleShot(200, [&hub, bottom, shot_file] {
            hub->show();
            QCoreApplication::processEvents();
            if (bottom)
                for (auto* area : hub->findChildren<QScrollArea*>()) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            QTimer::singleShot(400, [&hub, shot_file] {
                const bool ok = hub->grab().save(shot_file);
                std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(shot_file));
                std::fflush(stdout);
                std::_Exit(ok ? 0 : 1);
            });
        });
    }
    // ---- end practice centre ----
    // ---- onboarding ----
    window.set_dialog(&tessaro::WindowDialogs::exec_welcome_box, [](QMessageBox&) {});
    std::unique_ptr<tessaro::UserSurveyDialog> survey_dialog;
    if (parser.isSet(onboarding_opt)) {
        QTimer::singleShot(400, [&] {
            const QString what = parser.value(onboarding_opt);
            if (what == "welcome") {
                // Takes away the do-nothing handler set just above, so that in this look the
                // welcome box appears. The survey is answered with 0 at once, so nothing else
                // opens after it. Both must be set before show_initial_welcome.
                window.set_dialog(&tessaro::WindowDialogs::exec_welcome_box, nullptr);
                window.set_dialog(&tessaro::WindowDialogs::exec_survey, [](tessaro::UserSurveyDialog&) { return 0; });
                window.show_initial_welcome();
            } else if (what.startsWith("survey")) {
                // "survey-vnd": the dialog's own converter, showing dong.
                survey_dialog = std::make_unique<tessaro::UserSurveyDialog>(
                    &window, what == "survey-vnd" ? nullptr : window.currency_converter(), window.settings());
                // Each letter is the button to press on one page, A being the first: BDABC presses
                // buttons 1, 3, 0, 1 and 2 on five pages in turn. An empty string stays on the
                // first question.
                const QString letters = what == "survey-trader" ? "BDABC" : what == "survey-q1" ? "" : "AAA";
                for (const QChar letter : letters)
                    survey_dialog->stack->currentWidget()->findChildren<QPushButton*>().at(letter.unicode() - 'A')->click();
                // The amount fields are tested one by one, because which of them exist depends on
                // the dialog.
                if (survey_dialog->income_input) survey_dialog->income_input->setText("50000000");
                if (survey_dialog->assets_input) survey_dialog->assets_input->setText("200000000");
                if (survey_dialog->real_deposit_input) survey_dialog->real_deposit_input->setText("100000000");
                survey_dialog->show();
            } else if (what.startsWith("tour-")) {
                window.start_new_user_guide();
                // Step 1 is on screen once the guide starts, so tour-3 goes on twice. The box is
                // ticked before each click on next, and the card is fetched anew and tested every
                // time, as the tour may end before the count does.
                for (int n = what.mid(5).toInt(); n > 1 && window.guide_card(); --n) {
                    window.guide_card()->read_check->setChecked(true);
                    window.guide_card()->next_btn->click();
                }
            } else if (what == "offer") {
                window.offer_updated_guide();
            } else if (what == "help") {
                window.show_app_help_center();
            }
        });
    }
    // ---- end onboarding ----
    // ---- drawing palette ----
    QTimer::singleShot(300, [&] {
        // The bar is shown and laid out before the popups are placed, because the palette's
        // position is measured from it.
        if (parser.isSet(level_bar_opt)) {
            if (QWidget* bar = window.level_bar()) bar->show();
            QCoreApplication::processEvents();
            window.update_popup_position();
        }
        if (parser.isSet(mode_opt)) {
            // Without a window manager nothing activates the window and its chart by itself.
            window.activateWindow();
            if (!window.chart_area()->subWindowList().isEmpty())
                window.chart_area()->setActiveSubWindow(window.chart_area()->subWindowList().first());
            // The mode is set once a chart is active; the palette and its tools work on the active
            // chart window.
            window.set_drawing_mode(parser.value(mode_opt));
        }
        // Without the option the value is an empty string, which splits into one part, so the size
        // test also covers the missing case. 40,-20 moves the palette right by 40 and up by 20.
        const QStringList delta = parser.value(drag_opt).split(',');
        if (delta.size() == 2 && window.drawing_palette()) {
            QWidget* palette = window.drawing_palette();
            const QPoint grab(12, 12);
            const QPoint start = palette->mapToGlobal(grab);
            // Imitates the mouse with events sent straight to the palette: a press inside the
            // header at 12,12, then a move. Local and global positions must describe the same
            // point, as a drag is reckoned from the global one.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(grab), QPointF(start), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(palette, &press);
            const QPoint end = start + QPoint(delta[0].toInt(), delta[1].toInt());
            // A move event names no button that caused it but lists the left one as held down,
            // which is how a drag is told from plain hovering. No release follows, so the shot
            // shows the palette in mid-drag.
            QMouseEvent move(QEvent::MouseMove, QPointF(palette->mapFromGlobal(end)), QPointF(end), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(palette, &move);
        }
    });
    // ---- fund-challenge info dialog ----
    if (parser.isSet(fund_info_opt)) {
        // Leaves main here with its own event loop, so the common shot below is not armed;
        // fund_info_demo::show has set its own, which ends the process after 900 ms.
        window.show();
        QCoreApplication::processEvents();
        fund_info_demo::show(window, parser.value(fund_info_opt), parser.value(shot_opt));
        return app.exec();
    }
    // ---- end fund-challenge info dialog ----
    if (parser.isSet(shot_opt)) {
        // Photographs the looks that did not take their own picture. app.exit() lets main return
        // normally, so window and workspace are destroyed and the folder is tidied by its owner,
        // unlike the paths through _Exit. The opacity is printed because with --intro the window
        // may be invisible in the picture.
        QTimer::singleShot(900, [&] {
            const QPixmap shot = QApplication::primaryScreen()->grabWindow(0);
            const bool ok = shot.save(parser.value(shot_opt));
            std::printf("%s %s (opacity %.1f)\n", ok ? "wrote" : "could not write",
                        qPrintable(parser.value(shot_opt)), window.windowOpacity());
            app.exit(ok ? 0 : 1);
        });
    }
    // Without --screenshot the window stays open for use by hand until it is closed.
    return app.exec();
}
