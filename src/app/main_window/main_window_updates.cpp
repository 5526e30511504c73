// Application updates as the main window runs them: its update entry points hand over to the
// update flow, which reaches back for the saves, the close and the quit through WindowUpdateHost.

#include "app/main_window.h"
#include "app/main_window/window_update_host.h"
#include "updates/app_update_flow.h"

namespace tessaro {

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
