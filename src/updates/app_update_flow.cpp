/*
 * Takes an update from the check to the hand-over, one step leading to the next: check_app_updates
 * starts a checker, _on_app_update_result decides what to show, _download_and_install_release runs
 * the worker behind a dialog, and _begin_install_update saves the work and starts the helper. The
 * version centre leads back into the download step. The two QPointers mark a check or a download
 * in progress and keep a second one from starting. The settings store holds the time of the last
 * successful check and the one version the user skipped.
 */
#include "updates/app_update_flow.h"

#include "platform/base/core_log.h"
#include "support/ui_text.h"
#include "updates/app_release_checker.h"
#include "updates/download_dialog.h"
#include "updates/installer_download_worker.h"
#include "updates/installer_store.h"
#include "updates/version_center.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QWidget>

namespace tessaro {

namespace {

QSettings update_settings() { return QSettings(QStringLiteral("TessaroPro"), QStringLiteral("AppUpdates")); }

// Local time, ISO 8601 without a zone; the fraction only when it is not zero.
QString local_check_time() {
    const QDateTime now = QDateTime::currentDateTime();
    QString text = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Milliseconds are widened to six digits: 7 ms becomes 7000, padded to .007000.
    if (const int ms = now.time().msec(); ms != 0) text += QLatin1Char('.') + QString::number(ms * 1000).rightJustified(6, QLatin1Char('0'));
    return text;
}

// Logs and swallows whatever the step throws, so the code after it still runs. Steps inside one
// call are not shielded from each other: a throw skips the rest of that lambda.
template <typename F>
void guarded(F&& step) {
    try {
        step();
    } catch (...) {
        log_caught_failure("an update flow step");
    }
}

}  // namespace

// Null arguments are replaced by defaults, so the other methods use _host and _prompts unchecked.
AppUpdateFlow::AppUpdateFlow(QWidget* window, std::unique_ptr<UpdateHost> host, std::unique_ptr<UpdatePrompts> prompts)
    : QObject(window), _window(window), _host(host ? std::move(host) : std::make_unique<NullUpdateHost>()),
      _prompts(prompts ? std::move(prompts) : std::make_unique<UpdatePrompts>()) {}

AppUpdateFlow::~AppUpdateFlow() = default;

AppReleaseChecker* AppUpdateFlow::make_checker() { return new AppReleaseChecker(_window ? static_cast<QObject*>(_window) : this); }

AppInstallerDownloadWorker* AppUpdateFlow::make_download_worker(const AppRelease& release, QObject* parent) {
    return new AppInstallerDownloadWorker(release, parent);
}

void AppUpdateFlow::run_version_center(VersionCenterDialog& dialog) { dialog.exec(); }
void AppUpdateFlow::run_download_dialog(InstallerDownloadDialog& dialog) { dialog.exec(); }

std::optional<UpdateHelperStart> AppUpdateFlow::launch_helper(const QString& installer, qint64 pid, const QString& version) {
    return _launch_update_helper(installer, pid, version);
}

void AppUpdateFlow::start_installer_directly(const QString& installer) {
    guarded([&] { start_detached_default(installer, {}, QFileInfo(installer).absolutePath()); });
}

// An automatic check runs once per session, and the flag is set before the outcome is known, so a
// failed one is not repeated. Manual checks neither depend on it nor set it. While a check is
// running, a new call returns before touching the two request flags, which still belong to the
// running check.
void AppUpdateFlow::check_app_updates(bool manual, bool show_versions) {
    if (_app_update_checker) return;
    if (!manual && _auto_update_checked_this_session) return;
    if (!manual) _auto_update_checked_this_session = true;
    _app_update_manual = manual;
    _app_update_show_versions = show_versions;
    AppReleaseChecker* checker = make_checker();
    _app_update_checker = checker;
    connect(checker, &AppReleaseChecker::result, this, &AppUpdateFlow::_on_app_update_result);
    checker->start();
}

void AppUpdateFlow::_on_app_update_result(const std::optional<AppRelease>& candidate, const QString& error) {
    if (AppReleaseChecker* checker = _app_update_checker) {
        // Cleared before any prompt, so that a new check can start from inside one, as
        // _show_version_center does when it has no releases. deleteLater is needed because the
        // checker is still emitting the signal that led here.
        _app_update_checker = nullptr;
        checker->deleteLater();
    }
    // Copied now, because a check started while a prompt is open overwrites the members.
    const bool manual = _app_update_manual;
    const bool show_versions = _app_update_show_versions;
    QSettings store = update_settings();
    if (!error.isEmpty() || !candidate) {
        if (manual) _prompts->check_failed(_window);
        return;
    }
    store.setValue(QStringLiteral("last_check_at"), local_check_time());
    store.sync();
    const std::vector<AppRelease> history = candidate->history;
    _app_release_history = history;
    if (manual && show_versions) return _show_version_center(history);
    const auto current = _app_version_key(TESSARO_APP_VERSION);
    // A version key that could not be formed counts as not newer, so nothing is offered. An
    // automatic check stays silent here.
    if (!candidate->key || !current || *candidate->key <= *current) {
        if (manual && _prompts->latest_version(_window) == UpdatePrompts::LatestChoice::ViewVersions) _show_version_center(history);
        return;
    }
    // The skipped version silences automatic checks only. After skipping 2.1.0, a candidate 2.2.0
    // no longer matches and is offered.
    if (!manual && store.value(QStringLiteral("ignored_version")).toString() == candidate->version) return;
    switch (_prompts->update_available(_window, *candidate)) {
    case UpdatePrompts::UpdateChoice::UpdateNow:
        return _download_and_install_release(*candidate);
    case UpdatePrompts::UpdateChoice::Versions:
        return _show_version_center(history);
    case UpdatePrompts::UpdateChoice::SkipVersion:
        store.setValue(QStringLiteral("ignored_version"), candidate->version);
        store.sync();
        return;
    case UpdatePrompts::UpdateChoice::Later:
        return;
    }
}

void AppUpdateFlow::_show_version_center(const std::vector<AppRelease>& history) {
    std::vector<AppRelease> releases = history;
    if (releases.empty() && _app_release_history) releases = *_app_release_history;
    // With nothing to list, a manual check is started, and a successful answer comes back to this
    // method.
    if (releases.empty()) return check_app_updates(true, true);
    VersionCenterDialog dialog(releases, *_prompts, [this](const AppRelease& release) { _download_and_install_release(release); },
                               _window);
    run_version_center(dialog);
}

void AppUpdateFlow::_download_and_install_release(const AppRelease& release) {
    if (_app_update_download_worker && _app_update_download_worker->isRunning()) return;
    // Both live as long as the main window: a worker closed out of sight still reports here.
    auto* dialog = new InstallerDownloadDialog(release.version, _window);
    AppInstallerDownloadWorker* worker = make_download_worker(release, dialog);
    _app_update_download_worker = worker;
    connect(worker, &AppInstallerDownloadWorker::progress, dialog, &InstallerDownloadDialog::_progress);
    // With the dialog as context the slots run on the GUI thread, though run emits from the
    // worker's own. The pointer is cleared first, so a new download can start while the warning is
    // open.
    connect(worker, &AppInstallerDownloadWorker::failed, dialog, [this, dialog](const QString& message) {
        _app_update_download_worker = nullptr;
        dialog->reject();
        _prompts->warning(_window, update_failed_title(), message);
    });
    connect(worker, &AppInstallerDownloadWorker::completed, dialog, [this, dialog](const QString& path, const QString& version) {
        _app_update_download_worker = nullptr;
        dialog->accept();
        _begin_install_update(path, version);
    });
    // Only raises a flag, which run polls between blocks and while waiting.
    connect(dialog->cancel, &QPushButton::clicked, worker, [worker] { worker->requestInterruption(); });
    connect(dialog->cancel, &QPushButton::clicked, dialog, &InstallerDownloadDialog::show_cancelling);
    // Started before the modal loop; reports made meanwhile are queued and delivered once the loop
    // runs.
    worker->start();
    run_download_dialog(*dialog);
}

void AppUpdateFlow::_begin_install_update(const QString& installer_path, const QString& version) {
    if (!QFileInfo(installer_path).isFile()) return _prompts->warning(_window, update_failed_title(), installer_text_not_found());
    // Checked again seconds before anything may start it: the file on disk, not the download.
    if (const auto reason = check_installer_before_run(installer_path))
        return _prompts->warning(_window, update_failed_title(), *reason);
    guarded([&] { _host->flush_pending_candles_if_needed(); });
    _host->saving_for_close(runs_installers);
    guarded([&] {
        _host->save_workspace_v2(true, true);
        _host->save_symbol_state_for_current_file(true);
        _host->save_config();
    });
    _host->saving_for_close(false);
    if (!runs_installers) {
        if (_prompts->installer_ready(_window, installer_path, version) == UpdatePrompts::ReadyChoice::OpenFolder)
            _host->open_folder(QFileInfo(installer_path).absolutePath());
        return;
    }
    // The helper waits for this copy to end: it starts only once the close is sure to go on.
    if (!_host->settle_unsaved_close()) return;
    std::optional<UpdateHelperStart> started;
    // If the launch throws, started stays empty and takes the same path as a returned nullopt.
    guarded([&] { started = launch_helper(installer_path, QCoreApplication::applicationPid(), version); });
    if (!started) {
        _prompts->warning(_window, update_failed_title(),
                          ui_choice("Không thể khởi chạy trình cập nhật. Bộ cài đã được tải xuống và sẽ được mở để bạn chạy thủ công.",
                                    "Could not start the update helper. The installer has been downloaded and will be opened "
                                    "for manual installation."));
        start_installer_directly(installer_path);
        return;
    }
    // Said only after the helper has started, so the manual path above leaves the host's closing
    // behaviour unchanged.
    _host->skip_persistence_on_close();
    _host->schedule_close_and_quit(UPDATE_CLOSE_DELAY_MS, UPDATE_QUIT_DELAY_MS);
}

}  // namespace tessaro
