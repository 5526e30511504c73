// The dialog's behaviours and tools that other areas build (collecting, applying, previewing and
// cancelling, the level restrictions, the two immediate switches, the three resets). Until they
// land each one records its call in `stand_in_calls` and does what the dialog needs to close.

#include "settings/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>

namespace tessaro {

void SettingsDialog::apply_settings_restrictions() { stand_in_calls << QStringLiteral("apply_settings_restrictions"); }

void SettingsDialog::save_and_apply_config_restrictions() {
    stand_in_calls << QStringLiteral("save_and_apply_config_restrictions");
}

void SettingsDialog::on_lock_funding_clicked(bool) { stand_in_calls << QStringLiteral("on_lock_funding_clicked"); }

void SettingsDialog::on_level_training_clicked(bool) { stand_in_calls << QStringLiteral("on_level_training_clicked"); }

void SettingsDialog::reset_current_symbol_completely() {
    stand_in_calls << QStringLiteral("reset_current_symbol_completely");
}

void SettingsDialog::show_all_training_reports(QWidget*, SettingsDialogHost&) {}

void SettingsDialog::reset_and_resurvey() { stand_in_calls << QStringLiteral("reset_and_resurvey"); }

void SettingsDialog::reset_all_app_config_preserve_data_setup_account() {
    stand_in_calls << QStringLiteral("reset_all_app_config_preserve_data_setup_account");
}

}  // namespace tessaro
