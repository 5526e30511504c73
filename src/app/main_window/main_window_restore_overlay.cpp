// The window's side of the progress overlay (app/main_window/progress_overlay.h): it is made on
// the first use over the central widget, the account timer is paused while it is up and runs
// again when it is finished, and the end of the start-up restore's overlay is the start's end.

#include "app/main_window.h"
#include "app/main_window/progress_overlay.h"

#include <QTimer>

#include <algorithm>
#include <array>

namespace tessaro {

namespace {

// The ready notice is posted this many milliseconds after the overlay ends, so it runs from the
// event loop once the code that ended the overlay has returned.
inline constexpr int STARTUP_READY_DELAY_MS = 80;
inline constexpr int ACCOUNT_TIMER_RESTART_MS = 1000;

struct ProgressRow {
    // Exclusive upper bound in percent. The first row whose bound lies above the value is used, so
    // 49 takes the first row, 50 the second and 85 the third; 101 lets the last row take 100 as
    // well.
    int below;
    const char* message;
    const char* hint;
};

const std::array<ProgressRow, 3> PROGRESS_ROWS = {{
    {50, "Đang đọc dữ liệu thị trường…", "File lớn có thể cần thêm thời gian"},
    {85, "Đang chuẩn hóa dữ liệu…", "Ứng dụng vẫn đang hoạt động"},
    {101, "Đang chuẩn bị dữ liệu Replay…", "Sắp hoàn tất tải file"},
}};

}  // namespace

QWidget* VavororeZiz::restore_overlay() const { return _restore_overlay; }
// Null until the overlay has been made, as with the other part accessors here, so callers must
// check the result.
QTimer* VavororeZiz::restore_spinner_timer() const { return _restore_overlay ? _restore_overlay->spinner_timer() : nullptr; }
QLabel* VavororeZiz::restore_spinner_text() const { return _restore_overlay ? _restore_overlay->spinner_text() : nullptr; }
QLabel* VavororeZiz::restore_message_text() const { return _restore_overlay ? _restore_overlay->message_text() : nullptr; }
QLabel* VavororeZiz::restore_hint_text() const { return _restore_overlay ? _restore_overlay->hint_text() : nullptr; }
QProgressBar* VavororeZiz::_restore_progress() const { return _restore_overlay ? _restore_overlay->progress_bar() : nullptr; }

QWidget* VavororeZiz::_ensure_restore_overlay() {
    if (_restore_overlay) return _restore_overlay;
    QWidget* host = centralWidget();
    // Without a central widget nothing is stored, so a later call tries again.
    if (!host) return nullptr;
    _restore_overlay = new ProgressOverlay(host);
    return _restore_overlay;
}

void VavororeZiz::_show_restore_overlay(const QString& message, const QString& hint) {
    if (!_ensure_restore_overlay()) return;
    _restore_overlay->show_over_host(message, hint);
    // The flag is set only when a running timer is stopped. A second show finds the timer idle and
    // leaves the flag set, so the finish still restarts it.
    if (equity_update_timer && equity_update_timer->isActive()) {
        _restore_equity_timer_was_active = true;
        equity_update_timer->stop();
    }
}

void VavororeZiz::_set_restore_status(const QString& message, const std::optional<QString>& hint) {
    // A status for an absent or hidden overlay goes through the show, which also pauses the timer;
    // a missing hint then becomes an empty text.
    if (!_restore_overlay || !_restore_overlay->isVisible()) {
        _show_restore_overlay(message, hint.value_or(QString()));
        return;
    }
    _restore_overlay->set_status(message, hint);
}

void VavororeZiz::_advance_restore_spinner() {
    if (_restore_overlay) _restore_overlay->advance_spinner();
}

void VavororeZiz::_on_restore_file_progress(int value) {
    const int clamped = _restore_overlay ? _restore_overlay->show_percent(value) : std::clamp(value, 0, 100);
    for (const ProgressRow& row : PROGRESS_ROWS) {
        if (clamped < row.below) {
            _set_restore_status(QString::fromUtf8(row.message), QString::fromUtf8(row.hint));
            return;
        }
    }
}

void VavororeZiz::_finish_restore_overlay() {
    const bool was_startup = _restore_runs.finish();
    if (_restore_overlay) _restore_overlay->finish();
    if (_restore_equity_timer_was_active) {
        // The timer comes back with this fixed interval, whatever interval it had when it was
        // paused.
        if (equity_update_timer) equity_update_timer->start(ACCOUNT_TIMER_RESTART_MS);
        _restore_equity_timer_was_active = false;
    }
    // With the window as the context object, the call is dropped if the window is destroyed within
    // the delay.
    if (was_startup) QTimer::singleShot(STARTUP_READY_DELAY_MS, this, [this] { _notify_startup_ready(); });
}

}  // namespace tessaro
