#pragma once
// The real settings dialog behind the main window's handle, with the window as its host.

#include "app/main_window.h"

#include <memory>

namespace tessaro {

// `shown`: built for the settings action (true) or only for its restrictions (after a level-up
// or the survey), which never warns.
std::unique_ptr<SettingsDialogHandle> make_settings_dialog(VavororeZiz& window, bool shown);

}  // namespace tessaro
