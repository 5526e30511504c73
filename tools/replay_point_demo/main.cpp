// replay_point_demo [--look bar|pick|jump] [--theme NAME] [--lang en] [--size WxH] --screenshot file.png
// The main window on a temporary working folder with one chart window over generated ticks:
// "bar" shows the floating replay bar brightened, "pick" the start-point band and line over the
// chart with the pointer on a candle, "jump" the history jump's question box.

#include "../common/demo_ticks.h"
#include "app/history/history_panel.h"
#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "common/whole_settings.h"
#include "data/data_processor.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"
#include "support/time_utils.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/replay_controls_overlay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCommandLineParser>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace tessaro;

// Grabs the whole screen, because tooltips and message boxes are windows of their own and would be
// missing from a grab of the main window. It never returns: _Exit ends the process even from
// inside a box's own event loop, and since it flushes no stdio buffers, the message is flushed by
// hand first.
void shoot(const QString& file) {
    const bool ok = QApplication::primaryScreen()->grabWindow(0).save(file);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption look_opt("look", "bar, pick or jump.", "what", "bar");
    const QCommandLineOption theme_opt("theme", "Theme name.", "name", "Mint Minimal");
    const QCommandLineOption lang_opt("lang", "Interface language (vi or en).", "code", "vi");
    const QCommandLineOption size_opt("size", "Window size.", "WxH", "1500x900");
    const QCommandLineOption shot_opt("screenshot", "Write the screen to this PNG and quit.", "file");
    parser.addOptions({look_opt, theme_opt, lang_opt, size_opt, shot_opt});
    parser.addHelpOption();
    // Ends the program by itself on --help or an unknown option, so the code below sees only
    // options that parsed.
    parser.process(app);
    const QString look = parser.value(look_opt);
    const QString shot_file = parser.value(shot_opt);

    QTemporaryDir dir;
    const QString working = dir.path() + "/work";
    // Set before the window is built, so that its start already sees the temporary folder.
    qputenv("LOCALAPPDATA", (dir.path() + "/local").toLocal8Bit());
    app.setProperty("_tsr_has_intro", false);
    QDir().mkpath(working + "/user");
    {
        // The inner scope closes the file, and so writes it out in full, before the window is
        // constructed. Theme and language reach the window through this file.
        QFile file(working + "/user/settings.ini");
        if (!file.open(QIODevice::WriteOnly)) return 1;
        file.write(tessaro::test::with_every_section(QString("[Settings]\ntheme = %1\nui_language = %2\n")
                                                         .arg(parser.value(theme_opt), parser.value(lang_opt)))
                       .toUtf8());
    }
    WindowOptions options;
    // Captures its own copy of the path, so the function does not depend on the local variable.
    options.working_dir = [working] { return working; };
    VavororeZiz window(std::move(options));
    // ---- onboarding: no welcome box over the demo ----
    window.set_dialog(&WindowDialogs::exec_welcome_box, [](QMessageBox&) {});
    // ---- end onboarding ----
    const QStringList wh = parser.value(size_opt).split('x');
    window.showNormal();
    // Comes after showNormal(), so the size is given to a window in its normal state. "1500x900"
    // splits into 1500 and 900; a part that is missing or not a number becomes 0.
    window.setGeometry(0, 0, wh.value(0).toInt(), wh.value(1).toInt());

    const frame::FramePtr ticks = demo::two_days_of_ticks();
    // The processor and the trading desk are given the same frame, so the chart and the trades
    // work from the same prices.
    window.processor()->install_ticks(ticks);
    window.processor()->set_source_range(DateTime::from_fields(2024, 3, 4),
                                            DateTime::from_fields(2024, 3, 5, 23, 59, 50));
    window.trading_desk()->set_tick_data(ticks);
    window.start_date_field()->setDateTime(TimeUtils::to_qdatetime(DateTime::from_fields(2024, 3, 4, 14, 7)));
    // The timeframe is chosen before add_new_chart(), so that M5 is already checked when the chart
    // is created.
    for (QAbstractButton* b : window.timeframe_buttons()->buttons())
        if (b->text() == "M5") b->setChecked(true);
    window.add_new_chart();
    window.show();
    // Several rounds, because handling one event can post others, such as a layout after a show.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // The chart sits inside an MDI subwindow, and it is that parent which has to be maximised.
    if (!window.chart_list().empty())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window.chart_list().front()->parentWidget())) sub->showMaximized();
    window.apply_theme(parser.value(theme_opt));
    // The caps of a FOUNDATION trader on level 1.
    window.level_progress().restore_training_on(true);
    window.level_progress().set_profile("FOUNDATION");
    {
        // Taken after the profile is set, so the snapshot carries it; only the level is changed
        // before the state is put back.
        tessaro::LevelProgressSnapshot state = window.level_progress().snapshot();
        state.level = 1;
        window.level_progress().restore(state);
    }
    window.apply_speed_restrictions();
    // Follows apply_speed_restrictions(), so the value is set on a slider that already has the
    // limits of this level.
    window.replay_speed_slider()->setValue(13);

    // Gives the window time to settle once the event loop runs. The reference captures hold
    // because main() stays in app.exec() until the process ends.
    QTimer::singleShot(600, [&] {
        if (look == "bar") {
            if (auto* bar = qobject_cast<ReplayControlsOverlay*>(window.replay_controls_overlay())) bar->set_revealed(true, false);
        } else if (look == "pick" && !window.chart_list().empty()) {
            window.activate_replay_point_mode();
            ChartWidget* chart = window.chart_list().front();
            plot::ViewBox* view = chart->candle_plot()->getViewBox();
            const plot::ViewRange r = view->viewRange();
            // A point 55% of the way across what is visible: a view from 100 to 200 gives 155. It
            // follows the current view, so it needs no known bar number.
            const double x = r.x.min + (r.x.max - r.x.min) * 0.55;
            const QPointF scene = view->mapViewToScene(QPointF(x, (r.y.min + r.y.max) / 2));
            // Stands in for a real mouse move, which is why the point was first mapped to scene
            // coordinates. The mode has to be active already for the start-point line to follow
            // it.
            emit chart->plot_widget()->plotScene()->sigMouseMoved(scene);
            const QPoint global = window.replay_point_button()->mapToGlobal(QPoint(4, window.replay_point_button()->height()));
            QToolTip::showText(global, window.replay_point_button()->toolTip(), window.replay_point_button());
        } else if (look == "jump") {
            QTableWidget* history = window.history_view()->history_table();
            history->setRowCount(1);
            history->setColumnCount(18);
            // The only cell filled: column 7 holds the time that close_time_text(0) is asked for
            // below.
            history->setItem(0, 7, new QTableWidgetItem("2024-03-05 14:20:00"));
            // Replaces the question's seam with a real message box, so it must be set before the
            // jump is requested.
            window.set_dialog(&WindowDialogs::confirm_history_jump, [&](const QString& title, const QString& text) {
                QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, &window);
                box.setDefaultButton(QMessageBox::No);
                // Started before exec(), which blocks; the timer then fires inside the box's own
                // loop, with the box on screen.
                QTimer::singleShot(700, [&] { shoot(shot_file); });
                box.exec();
                // Reached only if the box is closed before the picture is taken; the jump is then
                // declined.
                return false;
            });
            window.on_view_trade_history_chart(window.history_view()->close_time_text(0));
        }
        // Takes the picture for "bar" and "pick", after time for their repaint. A look that
        // matches no branch gets here too and shows the plain window, while "jump" normally ends
        // inside its box.
        QTimer::singleShot(700, [&] { shoot(shot_file); });
    });
    return app.exec();
}
