#pragma once
// The three flag files through which the simulator and its intro helper process talk, and the
// launch of that helper with its bounded wait for the ready flag. Everything here works before
// any Qt application object exists.

#include "platform/desktop/child_process.h"

#include <QString>

#include <functional>
#include <memory>

namespace tessaro {

inline constexpr const char* STARTUP_VIDEO_HELPER_SWITCH = "--tsr-startup-video-helper";
inline constexpr const char* STARTUP_VIDEO_FILE = "khoidong.mp4";
inline constexpr const char* ABORT_FLAG_SUFFIX = ".abort";
inline constexpr int HELPER_READY_WAIT_MS = 7000;
inline constexpr int HELPER_READY_POLL_MS = 35;

struct IntroFlagPaths {
    QString ready;
    QString done;
};

// "<pid>_<32 lowercase hex digits of a new random UUID>".
QString make_intro_token();
// tessaro_intro_<token>.ready / .done in the temporary folder.
IntroFlagPaths intro_flag_paths(const QString& token);
// The done path with ".abort" appended; empty without a done path.
QString abort_flag_path(const QString& done_flag);

// Writes "1" (UTF-8, no line end) to `path`, creating missing parent folders when asked; an
// empty path and every failure are ignored.
void touch_flag(const QString& path, bool create_parents);
// Removes the file at `path` when there is one; failures are ignored.
void remove_flag(const QString& path);
bool flag_exists(const QString& path);

// The running program's folder (the executable's), or the current folder when it is not known.
QString runtime_app_dir();

struct IntroLaunch {
    std::unique_ptr<desktop::ChildProcess> process;
    QString ready_flag;
    QString done_flag;
};

// How the launch starts a child and sleeps; tests replace both.
struct IntroLaunchHooks {
    std::function<std::unique_ptr<desktop::ChildProcess>(const QString&, const QStringList&)> start =
        desktop::start_child;
    std::function<void(int)> sleep_ms;
    QString executable;  // the program's own file; desktop::executable_path() when empty
    int wait_ms = HELPER_READY_WAIT_MS;
};

// Starts "<exe> --tsr-startup-video-helper <video> <ready> <done>" after removing stale flags, and
// waits (first look at once, then every 35 ms) until the ready flag exists, the child has ended or
// 7 s have passed. A child that cannot be started gives three empty values.
IntroLaunch launch_startup_video_helper(const QString& video_path, const IntroLaunchHooks& hooks = {});

}  // namespace tessaro
