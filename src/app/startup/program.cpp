#include "app/startup/program.h"

#include "app/main_window.h"
#include "app/startup/colour_emoji.h"
#include "app/startup/intro_flags.h"
#include "app/startup/intro_reveal.h"
#include "app/startup/orderly_termination.h"
#include "app/startup/smoke_driver.h"
#include "app/startup/soak_driver.h"
#include "app/startup/start_stages.h"
#include "app/startup/startup_env.h"
#include "app/startup/startup_video_splash.h"
#include "app/startup/walk_driver.h"
#include "app/startup/working_folder_lock.h"
#include "app/startup/update_apply.h"
#include "app/workspace_store/save_writer.h"
#include "data/file_thread.h"
#include "platform/base/error.h"
#include "support/clock.h"
#include "support/folders.h"
#include "support/ui_catalogue.h"
#include "platform/desktop/desktop_paths.h"
#include "widgets/dialog_edge.h"
#include "widgets/readable_placeholder.h"
#include "widgets/qt_text_translator.h"
#include "widgets/ui_widget_translation.h"
#include "widgets/working_dir_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace tessaro {

namespace {

void report_failed_start(const QString& reason) {
    std::fprintf(stderr, "Tessaro could not start: %s\n", reason.toLocal8Bit().constData());
    std::fflush(stderr);
}

QStringList decode_arguments(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i) list << QFile::decodeName(argv[i]);
    return list;
}

int run_simulator(int argc, char** argv) {
    const double began_s = program_clock().monotonic_seconds();
    const QString video = QDir(runtime_app_dir()).filePath(QString::fromLatin1(STARTUP_VIDEO_FILE));
    IntroLaunch launch;
    if (QFileInfo(video).isFile()) launch = launch_startup_video_helper(video);

    QApplication app(argc, argv);
    prepare_application(app);

    const QString driver = qEnvironmentVariable(SMOKE_DRIVER_ENV);
    // A start the soak driver runs tells its stages, so that one that never trades says where it
    // waited (the tests that end the program from outside run it).
    StartStages* stages = driver == QLatin1String(SOAK_DRIVER_MODE)
                              ? new StartStages(app, QString::fromLatin1(SOAK_DRIVER_MODE), began_s)
                              : nullptr;
    // The first-hour driver answers the working-folder prompt, which comes before the window.
    WalkDriver* walk = driver == QLatin1String(WALK_DRIVER_MODE) ? install_walk_driver(app) : nullptr;
    std::unique_ptr<VavororeZiz> window;
    auto* reveal = new IntroReveal(std::move(launch.process), launch.ready_flag, launch.done_flag,
                                   IntroRevealHooks{{}, {}, [&window] {
                                       if (window) window->check_app_updates(false, false);
                                   }},
                                   &app);
    // The folder is chosen (on a first run) and locked before anything in it is read; the lock
    // outlives the window, whose close is the last save. A box about the lock must not wait
    // behind the intro video.
    WorkingDirDialogs folder_dialogs;
    WorkingFolderLockOptions lock_options = working_folder_lock_options_from_environment();
    lock_options.before_asking = [reveal] { reveal->_abort_intro(); };
    std::unique_ptr<QLockFile> folder_lock;
    try {
        const QString folder = get_data_dir();
        if (stages) stages->say(QStringLiteral("working folder ") + folder);
        folder_lock = lock_working_folder(folder, folder_dialogs, lock_options);
        if (stages && folder_lock) stages->say(QStringLiteral("working folder locked"));
    } catch (...) {
        reveal->_abort_intro();
        throw;
    }
    if (!folder_lock) return 0;
    // From here a logout, a shutdown or `kill` closes the window with its saves, a request while the
    // window is made once it is there. The watch outlives the window: a request during its
    // destruction waits for the end instead of cutting it short.
    OrderlyTermination termination(app);
    try {
        window = std::make_unique<VavororeZiz>();
        QObject::connect(window.get(), &VavororeZiz::startup_ready, reveal, &IntroReveal::_on_main_ready);
        reveal->attach_main_window(window.get(), window->startup_ready_announced());
    } catch (...) {
        reveal->_abort_intro();
        throw;
    }
    if (stages) stages->watch(*window);
    end_at_start_if_asked();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, reveal, &IntroReveal::_abort_intro);
    if (driver == QLatin1String("1")) install_smoke_driver(app, *window);
    if (driver == QLatin1String(SOAK_DRIVER_MODE)) install_soak_driver(app, *window, stages);
    if (walk) attach_walk_driver(walk, *window);
    termination.attach(*window);
    const int result = app.exec();
    window.reset();
    // A save the close let go on a disk that did not answer may still be writing: it is waited for
    // once more, with the folder still locked; one that outlasts that ends with the process, before
    // anything it writes with is destroyed.
    if (!SaveWriter::wait_for_left_writes(SAVE_SETTLE_MS)) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}

}  // namespace

void prepare_application(QApplication& app) {
    QApplication::setApplicationName(QString::fromLatin1(APP_NAME));
    QApplication::setApplicationDisplayName(QString::fromLatin1(APP_NAME));
    // Every window, chart window and dialog carries the program's logo, the one the chart's
    // watermark reads beside the program.
    const QIcon logo(QDir(desktop::executable_dir()).filePath(QStringLiteral("logo1.ico")));
    if (!logo.availableSizes().isEmpty()) QApplication::setWindowIcon(logo);
    prefer_colour_emoji_fallback();
    install_ui_language_safety_filter(&app);
    install_dialog_edges(&app);
    install_readable_placeholders(&app);
    install_qt_text_translator(&app);
    set_working_dir_prompt(std::make_shared<WorkingDirDialogs>());
    register_loader_meta_types();
}

RoleChoice choose_role(const QStringList& arguments) {
    for (const auto& [name, role] : {std::pair{APPLY_UPDATE_SWITCH, ProgramRole::ApplyUpdate},
                                     std::pair{STARTUP_VIDEO_HELPER_SWITCH, ProgramRole::StartupVideoHelper}}) {
        const qsizetype idx = arguments.indexOf(QString::fromLatin1(name));
        if (idx >= 0) return {role, arguments.mid(idx + 1, 3)};
    }
    return {};
}

int run_program(int argc, char** argv) {
    prepare_startup_environment();
    try {
        // The language tables are built now, so a fault in them shows before any window.
        (void)detail::ui_catalogue();
    } catch (const std::exception& e) {
        report_failed_start(QString::fromLocal8Bit(e.what()));
        return FAILED_START_EXIT;
    }

    const QStringList arguments = decode_arguments(argc, argv);
    const RoleChoice choice = choose_role(arguments);
    switch (choice.role) {
    case ProgramRole::ApplyUpdate: return _run_update_apply_helper(choice.arguments);
    case ProgramRole::StartupVideoHelper: return run_startup_video_helper(choice.arguments, arguments.value(0));
    case ProgramRole::Simulator: break;
    }
    try {
        return run_simulator(argc, argv);
    } catch (const Error& e) {
        report_failed_start(e.message());
    } catch (const std::exception& e) {
        report_failed_start(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        report_failed_start(QStringLiteral("unknown error"));
    }
    return FAILED_START_EXIT;
}

}  // namespace tessaro
