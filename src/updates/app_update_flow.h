#pragma once
// The road of one update, as the main window runs it: the release check and its answer, the
// version centre, the installer download with its dialog, and the hand-over to the installer.
// What it needs of the main window comes through UpdateHost; its message boxes through
// UpdatePrompts. The steps are virtual so that tests can stand in for the network, the dialogs'
// modal loops and the process starts.

#include "updates/app_release.h"
#include "updates/update_helper.h"
#include "updates/update_prompts.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace tessaro {

class AppReleaseChecker;
class AppInstallerDownloadWorker;
class InstallerDownloadDialog;
class VersionCenterDialog;

inline constexpr int UPDATE_CLOSE_DELAY_MS = 120;
inline constexpr int UPDATE_QUIT_DELAY_MS = 900;

// What the update flow asks of the main window, which answers every member (NullUpdateHost
// does nothing).
class UpdateHost {
public:
    virtual ~UpdateHost() = default;
    virtual void flush_pending_candles_if_needed() = 0;
    virtual void save_workspace_v2(bool clean_shutdown, bool force) = 0;
    virtual void save_symbol_state_for_current_file(bool save_current_time) = 0;
    virtual void save_config() = 0;
    // Said before the hand-over's saves (true when a close follows them) and after them
    // (false): a failure before a close is asked about by settle_unsaved_close, not told alone.
    virtual void saving_for_close(bool closing) = 0;
    // After the hand-over's saves: true when the close may go on (everything was saved, or the
    // trader chose to quit without saving), false when the window is to stay open.
    virtual bool settle_unsaved_close() = 0;
    // Marks the next closes as writing nothing (the work was saved by the hand-over).
    virtual void skip_persistence_on_close() = 0;
    // Closes the main window after `close_ms` and quits the application after `quit_ms`.
    virtual void schedule_close_and_quit(int close_ms, int quit_ms) = 0;
    virtual void open_folder(const QString& folder) = 0;
};

// An update flow without a window: nothing to save, close or open.
class NullUpdateHost : public UpdateHost {
public:
    void flush_pending_candles_if_needed() override {}
    void save_workspace_v2(bool, bool) override {}
    void save_symbol_state_for_current_file(bool) override {}
    void save_config() override {}
    void saving_for_close(bool) override {}
    bool settle_unsaved_close() override { return true; }
    void skip_persistence_on_close() override {}
    void schedule_close_and_quit(int, int) override {}
    void open_folder(const QString&) override {}
};

class AppUpdateFlow : public QObject {
    Q_OBJECT
public:
    // `window` parents the checker, the dialogs and the message boxes.
    AppUpdateFlow(QWidget* window, std::unique_ptr<UpdateHost> host, std::unique_ptr<UpdatePrompts> prompts = nullptr);
    ~AppUpdateFlow() override;

    void check_app_updates(bool manual = true, bool show_versions = false);
    virtual void _on_app_update_result(const std::optional<AppRelease>& candidate, const QString& error);
    virtual void _show_version_center(const std::vector<AppRelease>& history = {});
    virtual void _download_and_install_release(const AppRelease& release);
    virtual void _begin_install_update(const QString& installer_path, const QString& version);

    UpdateHost& host() { return *_host; }
    UpdatePrompts& prompts() { return *_prompts; }

    QPointer<AppReleaseChecker> _app_update_checker;
    bool _auto_update_checked_this_session = false;
    bool _app_update_manual = false;
    bool _app_update_show_versions = false;
    std::optional<std::vector<AppRelease>> _app_release_history;
    QPointer<AppInstallerDownloadWorker> _app_update_download_worker;
    // Windows starts the installer through the helper; other systems only show where it lies.
    bool runs_installers = RUNS_INSTALLERS;

#ifdef Q_OS_WIN
    static constexpr bool RUNS_INSTALLERS = true;
#else
    static constexpr bool RUNS_INSTALLERS = false;
#endif

protected:
    virtual AppReleaseChecker* make_checker();
    virtual AppInstallerDownloadWorker* make_download_worker(const AppRelease& release, QObject* parent);
    virtual void run_version_center(VersionCenterDialog& dialog);
    virtual void run_download_dialog(InstallerDownloadDialog& dialog);
    virtual std::optional<UpdateHelperStart> launch_helper(const QString& installer, qint64 pid, const QString& version);
    virtual void start_installer_directly(const QString& installer);

private:
    QWidget* _window;
    std::unique_ptr<UpdateHost> _host;
    std::unique_ptr<UpdatePrompts> _prompts;
};

}  // namespace tessaro
