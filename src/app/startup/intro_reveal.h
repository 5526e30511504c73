#pragma once
// The simulator's side of the intro: it keeps the main window out of sight while the intro helper
// plays, writes the done flag once the window is ready and the abort flag when it gives up or
// quits, and reveals and focuses the window once the helper has ended. A helper that hangs is
// ended after a short grace period, so the window is never kept hidden.

#include "platform/desktop/child_process.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

namespace tessaro {

inline constexpr int INTRO_GATE_INTERVAL_MS = 25;
inline constexpr int INTRO_DONE_DELAY_MS = 160;
inline constexpr int INTRO_FOCUS_RETRY_MS = 110;
inline constexpr int INTRO_RELEASE_CHECK_DELAY_MS = 1800;
inline constexpr int INTRO_FAIL_OPEN_MS = 15000;
inline constexpr int INTRO_FAIL_OPEN_RETRY_MS = 120;
// How long a helper told to abort may take to end before it is ended.
inline constexpr int INTRO_HELPER_GRACE_MS = 2000;
inline constexpr int INTRO_HELPER_TERM_MS = 500;

// What the reveal does to the files and the window; tests count or replace the steps.
struct IntroRevealHooks {
    std::function<void(const QString&)> write_flag;   // "1" into the file; failures ignored
    std::function<void(const QString&)> remove_flag;  // failures ignored
    // The release check on the main window, run once 1800 ms after the reveal.
    std::function<void()> check_app_updates;
};

class IntroReveal : public QObject {
    Q_OBJECT
public:
    // Writes `_tsr_has_intro` and `_tsr_intro_revealed` on the application object and starts the
    // 25 ms gate (its ticks come once the event loop runs).
    IntroReveal(std::unique_ptr<desktop::ChildProcess> splash_proc, QString ready_flag, QString done_flag,
                IntroRevealHooks hooks, QObject* parent);

    // Stores the main window; `already_ready` posts the ready handler (the window reported ready
    // in its constructor, before any connection existed). Schedules the fail-open.
    void attach_main_window(QWidget* window, bool already_ready);

    bool helper_running();

    void _on_main_ready();
    void _signal_intro_done();
    void _abort_intro();
    void _prime_main_window();
    void _try_reveal_main();
    void _reveal_main_window();
    void _restore_focus();
    void _intro_fail_open();

    bool _tsr_has_intro = false;
    bool _tsr_intro_revealed = false;
    bool _tsr_main_ready = false;
    QPointer<QWidget> _tsr_main_window;
    std::unique_ptr<desktop::ChildProcess> _tsr_splash_proc;
    QString _tsr_splash_ready_flag;
    QString _tsr_splash_done_flag;
    bool _tsr_splash_done_sent = false;
    QTimer* _tsr_intro_gate_timer = nullptr;

    int focus_restores = 0;

private:
    void end_hung_helper();

    IntroRevealHooks _hooks;
};

}  // namespace tessaro
