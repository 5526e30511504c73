// The main window as the settings dialog's host, and the handle that keeps the dialog.

#include "app/account_bar/account_bar.h"
#include "app/positions/positions_panel.h"
#include "app/main_window/settings_dialog_adapter.h"

#include "app/history/history_panel.h"
#include "app/statistics/stats_panel.h"

#include "settings/settings_dialog.h"
#include "settings/settings_dialog_host.h"

#include <QPointer>
// ---- settings behaviour ----
#include "app/level_status/level_training_status_bar.h"
#include "app/main_window/window_settings_dialog_host.h"
#include "chart/chart_widget.h"
#include "persistence/app_config.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/desktop_sound_manager.h"

#include <QMdiArea>
#include <QMdiSubWindow>
// ---- end settings behaviour ----
// ---- settings tools ----
#include "data/data_processor.h"
#include <QFileInfo>
// ---- end settings tools ----

namespace tessaro {

namespace {

class WindowSettingsDialog final : public SettingsDialogHandle {
public:
    WindowSettingsDialog(VavororeZiz& window, bool shown)
        : _host(window), _dialog(new SettingsDialog(&_host, &window, shown)) {}
    ~WindowSettingsDialog() override { delete _dialog.data(); }

    void apply_settings_restrictions() override { _dialog->apply_settings_restrictions(); }
    void save_and_apply_config_restrictions() override { _dialog->save_and_apply_config_restrictions(); }
    bool exec_dialog() override { return _dialog->exec() == QDialog::Accepted; }
    QString _initial_ui_language() const override { return _dialog->_initial_ui_language; }
    QVariantMap get_settings() override { return _dialog->get_settings().to_variant_map(); }
    SettingsDialog* dialog() override { return _dialog.data(); }
    QCheckBox* tplus2_checkbox() override { return _dialog ? _dialog->tplus2_checkbox : nullptr; }

private:
    // Declared first: the dialog and its timers refer to the host until the dialog is gone.
    WindowDialogHost _host;
    QPointer<SettingsDialog> _dialog;
};

}  // namespace

void VavororeZiz::show_all_training_reports(QWidget* host) {
    WindowDialogHost app(*this);
    SettingsDialog::show_all_training_reports(host, app);
}

std::unique_ptr<SettingsDialogHandle> make_settings_dialog(VavororeZiz& window, bool shown) {
    return std::make_unique<WindowSettingsDialog>(window, shown);
}

}  // namespace tessaro
