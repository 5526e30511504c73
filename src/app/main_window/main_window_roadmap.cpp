// The level roadmap, opened from the level status bar, the level story popups and the level
// badge. It is built on the stack, so a closed roadmap is gone at once.

#include "app/level_roadmap/progress_dialog.h"
#include "app/main_window.h"
#include "app/main_window/window_panel_hosts.h"
#include "platform/base/core_log.h"

#include <exception>

namespace tessaro {

void VavororeZiz::show_progress_dialog() {
    // Called from slots: a roadmap that cannot be built ends this opening with one line.
    try {
        WindowRoadmapHost host(*this);
        ProgressDialog dialog(host, this);
        dialog.exec();
    } catch (const std::exception& e) {
        write_core_line(QStringLiteral("level roadmap: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        write_core_line(QStringLiteral("level roadmap: unknown error"));
    }
}

}  // namespace tessaro
