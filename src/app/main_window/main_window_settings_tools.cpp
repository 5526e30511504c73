// The main window's side of the settings dialog's reset tools: the wipe of the open data file,
// the profile reset, the full configuration reset and the restart that follows it.

#include "app/account_bar/account_bar.h"
#include "app/constants.h"
#include "app/positions/positions_panel.h"
#include "app/history/history_panel.h"
#include "app/main_window.h"

#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "persistence/app_config.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "settings/settings_tools_services.h"
#include "support/clock.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <mutex>

namespace tessaro {

namespace {

// What a full configuration reset keeps of settings.ini: the data setup and the account.
const char* const KEPT_SETTINGS_KEYS[] = {"default_files", "symbol"};
const char* const KEPT_SECTIONS[] = {"BacktestState", "AccountState"};

}  // namespace

void VavororeZiz::_wipe_open_file_state() {
    // On a file another program took, the wipe is refused with the notice's words before anything
    // of it is made: its state could not be saved, and the file is the other program's now.
    if (desk)
        if (const ActionResult wiped = desk->wipe_account(); !wiped.ok) throw Error(wiped.message);
    training_sessions = {};
    training_mode = QString::fromUtf8(TRAINING_MODE_NORMAL);
    training_start_time.reset();
    if (training_timer) training_timer->stop();
    if (training_timer_label) {
        training_timer_label->hide();
        training_timer_label->setText(QString());
    }
    if (psycho_timer) psycho_timer->stop();
    if (psycho_timer_label) {
        psycho_timer_label->hide();
        psycho_timer_label->setText(QString());
    }
    flash_active = false;
    stop_psycho_mode();
    for (QWidget* button : {static_cast<QWidget*>(btn_buy), static_cast<QWidget*>(btn_sell)})
        if (button) button->setEnabled(true);
}

void VavororeZiz::_refresh_after_open_file_wipe() {
    positions_panel->update_positions_table();
    account_bar->update_equity_label();
    if (mdi_area) {
        for (QMdiSubWindow* sub : mdi_area->subWindowList(QMdiArea::CreationOrder)) {
            if (auto* chart = qobject_cast<ChartWidget*>(sub->widget())) {
                chart->update_plot(true);
                chart->update_position_hlines();
            }
        }
    }
    master_time.reset();
    _restore_runs.forget_resume_point();
    // Saved at once, so the wiped history cannot come back from the per-file state at the next
    // load; the symbol state writes its empty session list for this save only.
    save_workspace_v2(false, true);
    _save_empty_training_sessions = true;
    save_symbol_state_for_current_file(true);
    _save_empty_training_sessions = false;
    history_panel->update_history_table(true);
}

void VavororeZiz::_reset_profile_progress() {
    _level_progress.set_profile(QStringLiteral("UNKNOWN"));
    _level_progress.clear_profile(program_clock().now(), _level_balance(), _level_progress.training_on());
    if (desk) desk->reset_discipline();
}

void VavororeZiz::_prepare_config_reset(bool active) {
    data_session->hold_reset(active);
    _skip_persistence_on_close = active;
    if (active && workspace_autosave_timer) workspace_autosave_timer->stop();
}

void VavororeZiz::_reset_app_config() {
    if (!config || !app_config || config_file.isEmpty()) throw Error(QStringLiteral("Không có file cấu hình."));
    ini::IniFile& cfg = *config;
    const QString settings = QStringLiteral("Settings");
    std::vector<std::pair<QString, QString>> kept_keys;
    for (const char* key : KEPT_SETTINGS_KEYS)
        if (const std::optional<QString> value = cfg.value(settings, QString::fromLatin1(key)))
            kept_keys.emplace_back(QString::fromLatin1(key), *value);
    std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>> kept_sections;
    for (const char* section : KEPT_SECTIONS)
        if (cfg.has_section(QString::fromLatin1(section)))
            kept_sections.emplace_back(QString::fromLatin1(section), cfg.items(QString::fromLatin1(section)));

    ini::IniFile fresh(cfg.dialect());
    set_first_run_sections(fresh);
    for (const auto& [key, value] : kept_keys) fresh.set(settings, key, value);
    for (const auto& [section, entries] : kept_sections) {
        fresh.ensure_section(section);
        fresh.clear_section(section);
        for (const auto& [key, value] : entries) fresh.set(section, key, value);
    }
    // The file first: a failed write leaves the settings object as the running window uses it.
    // A file the reader rejected is kept aside before it is replaced, as by every save.
    app_config->replace_config_file(fresh);
    cfg = std::move(fresh);
}

void VavororeZiz::_restart_after_reset() {
    try {
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
        const QStringList arguments = QCoreApplication::arguments().mid(1);
        const QString folder = QFileInfo(program).canonicalPath();
        // The new copy inherits the mark and waits for this copy to release the working folder.
        qputenv(RESTART_OF_ENV, QByteArray::number(QCoreApplication::applicationPid()));
        settings_tools_services().start_detached(program, arguments, folder);
    } catch (...) {
        log_caught_failure("VavororeZiz::_restart_after_reset (starting the program again)");
    }
    bool closed = false;
    try {
        closed = close();
    } catch (...) {
        log_caught_failure("VavororeZiz::_restart_after_reset (closing the window)");
    }
    if (!closed) QCoreApplication::quit();
}

}  // namespace tessaro
