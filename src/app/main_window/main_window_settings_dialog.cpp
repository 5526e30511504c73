// The main window as the settings dialog's host, and the handle that keeps the dialog. The calls
// of areas not built yet (the fund-challenge lock, the data import, the data centre, the export)
// answer as a window without them would.

#include "app/settings_dialog_adapter.h"

#include "settings/settings_dialog.h"
#include "settings/settings_dialog_host.h"

#include <QPointer>

namespace tessaro {

namespace {

class WindowDialogHost final : public SettingsDialogHost {
public:
    explicit WindowDialogHost(VavororeZiz& window) : _window(window) {}

    ini::IniFile& config() override { return *_window.config; }
    const CurrencyConverter* converter() const override { return _window.converter.get(); }
    bool level_based_training() const override { return _window.level_based_training; }
    QString training_mode() const override { return _window.training_mode; }
    std::optional<UserProgress> user_progress() const override { return _window.user_progress; }
    std::optional<DateTime> fund_lock_until() const override { return _window.fund_lock_until; }
    QString working_dir() const override { return _window.user_working_dir; }
    // ---- trade history export: the tools tab's export button ----
    void export_history() override { _window.export_history(); }
    // Data centre and user-file import.
    void download_file() override { _window.download_file(); }
    void show_tessaro_data_center() override { _window.show_tessaro_data_center(); }
    // ---- fund challenge flow (issue-67) ----
    std::pair<bool, QString> is_fund_challenge_locked() override { return _window.is_fund_challenge_locked(); }
    // ---- end fund challenge flow ----

private:
    VavororeZiz& _window;
};

class WindowSettingsDialog final : public SettingsDialogHandle {
public:
    WindowSettingsDialog(VavororeZiz& window, bool shown)
        : _host(window), _dialog(new SettingsDialog(&_host, &window, shown)) {}
    ~WindowSettingsDialog() override { delete _dialog.data(); }

    void apply_settings_restrictions() override { _dialog->apply_settings_restrictions(); }
    void save_and_apply_config_restrictions() override { _dialog->save_and_apply_config_restrictions(); }
    bool exec_dialog() override { return _dialog->exec() == QDialog::Accepted; }
    QString _initial_ui_language() const override { return _dialog->_initial_ui_language; }
    QVariantMap get_settings() override { return _dialog->get_settings(); }
    SettingsDialog* dialog() override { return _dialog.data(); }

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
