/*
 * Gives the update flow the window's saves and its unsaved-work question, then ends the program
 * through two independent timers, one closing the window and one quitting the application.
 */
#pragma once
// The main window as the update flow's host: the saves, the close and the quit it reaches back for.

#include "app/main_window.h"
#include "updates/app_update_flow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace tessaro {

class WindowUpdateHost final : public UpdateHost {
public:
    explicit WindowUpdateHost(VavororeZiz& w) : w(w) {}
    void flush_pending_candles_if_needed() override { w.flush_pending_candles_if_needed(); }
    void save_workspace_v2(bool clean_shutdown, bool force) override { w.save_workspace_v2(clean_shutdown, force); }
    void save_symbol_state_for_current_file(bool save_current_time) override {
        w.save_symbol_state_for_current_file(save_current_time);
    }
    void save_config() override { w.save_config(); }
    void saving_for_close(bool closing) override { w.set_saving_for_close(closing); }
    bool settle_unsaved_close() override { return w._settle_unsaved_close(); }
    void skip_persistence_on_close() override { w.set_skip_persistence_on_close(true); }
    // Both delays count from this call, so the window closes first only when close_ms is the
    // smaller: 200 and 800 leave 600 ms between close and quit.
    void schedule_close_and_quit(int close_ms, int quit_ms) override {
        // Becomes null if the window is destroyed before the timer fires.
        QPointer<VavororeZiz> window(&w);
        QTimer::singleShot(close_ms, &w, [window] {
            if (window) window->close();
        });
        // Tied to the application and not to the window, so the quit still comes when the window
        // is already gone.
        QTimer::singleShot(quit_ms, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    }
    void open_folder(const QString& folder) override { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }

private:
    VavororeZiz& w;
};

}  // namespace tessaro
