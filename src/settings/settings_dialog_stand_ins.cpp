// The dialog's behaviours and tools that other areas build (collecting, applying, previewing and
// cancelling, the level restrictions, the two immediate switches, the three resets). Until they
// land each one records its call in `stand_in_calls` and does what the dialog needs to close.

#include "settings/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>

namespace tessaro {

void SettingsDialog::accept() {
    stand_in_calls << QStringLiteral("accept");
    QDialog::accept();
}

void SettingsDialog::reject() {
    stand_in_calls << QStringLiteral("reject");
    QDialog::reject();
}

void SettingsDialog::preview_settings() { stand_in_calls << QStringLiteral("preview_settings"); }

QVariantMap SettingsDialog::get_settings() {
    // Only what the settings action reads after acceptance, from the controls that hold it.
    stand_in_calls << QStringLiteral("get_settings");
    return {{QStringLiteral("ui_language"), language_combo->currentData()},
            {QStringLiteral("training_duration"), training_duration_combo->currentData()},
            {QStringLiteral("lock_funding"), lock_funding_checkbox->isChecked()}};
}

}  // namespace tessaro
