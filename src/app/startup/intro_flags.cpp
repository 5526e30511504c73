/*
 * Signals between two processes by the mere existence of files in the temporary folder. The launch
 * makes a fresh token, derives the paths from it, clears them, starts the child with them and
 * polls for the ready file. The caller receives the child together with the paths, which it needs
 * for later signals.
 */
#include "app/startup/intro_flags.h"

#include "platform/desktop/desktop_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <chrono>
#include <thread>

namespace tessaro {

QString make_intro_token() {
    return QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(QUuid::createUuid().toString(QUuid::Id128));
}

IntroFlagPaths intro_flag_paths(const QString& token) {
    const QString base = QDir(QDir::tempPath()).filePath(QStringLiteral("tessaro_intro_") + token);
    return {base + QStringLiteral(".ready"), base + QStringLiteral(".done")};
}

QString abort_flag_path(const QString& done_flag) {
    // Without this check the suffix alone would name a file ".abort" in the current folder.
    if (done_flag.isEmpty()) return {};
    return done_flag + QLatin1String(ABORT_FLAG_SUFFIX);
}

void touch_flag(const QString& path, bool create_parents) {
    if (path.isEmpty()) return;
    if (create_parents) QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write("1");
}

void remove_flag(const QString& path) {
    if (path.isEmpty()) return;
    QFile::remove(path);
}

bool flag_exists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

QString runtime_app_dir() {
    const QString dir = desktop::executable_dir();
    return dir.isEmpty() ? desktop::current_dir() : dir;
}

IntroLaunch launch_startup_video_helper(const QString& video_path, const IntroLaunchHooks& hooks) {
    const IntroFlagPaths paths = intro_flag_paths(make_intro_token());
    // This must come before the start: a leftover ready file would end the wait at once, and a
    // later removal could delete the child's own signal.
    for (const QString& stale : {paths.ready, paths.done, abort_flag_path(paths.done)}) remove_flag(stale);

    const QString exe = hooks.executable.isEmpty() ? desktop::executable_path() : hooks.executable;
    auto process = hooks.start(exe, {QString::fromLatin1(STARTUP_VIDEO_HELPER_SWITCH), video_path, paths.ready, paths.done});
    if (!process) return {};

    const auto sleep = hooks.sleep_ms ? hooks.sleep_ms
                                      : std::function<void(int)>([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    // Counts requested sleep, not elapsed time: 7000 ms in steps of 35 gives at most 200 sleeps,
    // and slow wake-ups lengthen the wait.
    for (int waited = 0; waited < hooks.wait_ms; waited += HELPER_READY_POLL_MS) {
        if (flag_exists(paths.ready) || process->has_ended()) break;
        sleep(HELPER_READY_POLL_MS);
    }
    // Reached after a timeout or an early end of the child too, so a process here does not prove
    // that it became ready.
    return {std::move(process), paths.ready, paths.done};
}

}  // namespace tessaro
