// Application updates as the main window runs them: its update entry points hand over to the
// update flow, which reaches back for the saves, the close and the quit through WindowUpdateHost.

#include "app/main_window.h"
#include "updates/app_update_flow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace tessaro {

namespace {

class WindowUpdateHost final : public UpdateHost {
public:
    explicit WindowUpdateHost(VavororeZiz& w) : w(w) {}
    void flush_pending_candles_if_needed() override { w.flush_pending_candles_if_needed(); }
    void save_workspace_v2(bool clean_shutdown, bool force) override { w.save_workspace_v2(clean_shutdown, force); }
    void save_symbol_state_for_current_file(bool save_current_time) override {
        w.save_symbol_state_for_current_file(save_current_time);
    }
    void save_config() override { w.save_config(); }
    void saving_for_close(bool closing) override { w._saving_for_close = closing; }
    bool settle_unsaved_close() override { return w._settle_unsaved_close(); }
    void skip_persistence_on_close() override { w._skip_persistence_on_close = true; }
    void schedule_close_and_quit(int close_ms, int quit_ms) override {
        QPointer<VavororeZiz> window(&w);
        QTimer::singleShot(close_ms, &w, [window] {
            if (window) window->close();
        });
        QTimer::singleShot(quit_ms, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    }
    void open_folder(const QString& folder) override { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }

private:
    VavororeZiz& w;
};

}  // namespace

AppUpdateFlow& VavororeZiz::app_updates() {
    if (!_app_updates) _app_updates = new AppUpdateFlow(this, std::make_unique<WindowUpdateHost>(*this));
    return *_app_updates;
}

void VavororeZiz::check_app_updates(bool manual, bool show_versions) { app_updates().check_app_updates(manual, show_versions); }

void VavororeZiz::_on_app_update_result(const std::optional<AppRelease>& candidate, const QString& error) {
    app_updates()._on_app_update_result(candidate, error);
}

void VavororeZiz::_show_version_center(const std::vector<AppRelease>& history) { app_updates()._show_version_center(history); }

void VavororeZiz::_download_and_install_release(const AppRelease& release) {
    app_updates()._download_and_install_release(release);
}

void VavororeZiz::_begin_install_update(const QString& installer_path, const QString& version) {
    app_updates()._begin_install_update(installer_path, version);
}

}  // namespace tessaro
