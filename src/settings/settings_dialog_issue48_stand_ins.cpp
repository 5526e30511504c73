// Filled by the dialog behaviour area (the chart axes rule): until it lands the call is recorded.

#include "settings/settings_dialog.h"

namespace tessaro {

void SettingsDialog::update_charts_axes(bool hide_axes) {
    stand_in_calls << QStringLiteral("update_charts_axes(%1)").arg(hide_axes ? "true" : "false");
}

}  // namespace tessaro
