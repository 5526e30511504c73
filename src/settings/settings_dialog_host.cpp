/*
 * Gives the windowless host its normal training mode and a working folder looked up per call.
 */
#include "settings/settings_dialog_host.h"

#include "support/folders.h"

namespace tessaro {

QString NullSettingsDialogHost::training_mode() const { return QStringLiteral("Bình thường"); }

QString NullSettingsDialogHost::working_dir() const { return _load_or_ask_working_dir(); }

}  // namespace tessaro
