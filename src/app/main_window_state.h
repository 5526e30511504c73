#pragma once
// The application state that the main window holds for the whole program, one struct per concern.
// VavororeZiz derives from them privately: only the window's own member functions address a value
// by its name (`training_mode`); its host adapters, the program's drivers, the tools and the tests
// read a value through the window's named readers and change it through its named members. No
// panel and no other area includes this header: they reach the window through their host
// interfaces. Each value starts as it does before the constructor's steps assign it, because the
// layout's calls read some of them (`training_mode`, `psycho_active`, `is_auto_trading_active`,
// `drawing_key`) before the constructor reaches them.

#include "app/usage_journal/usage_journal.h"
#include "app/workspace_store/restore_runs.h"
#include "persistence/config_host.h"
#include "support/datetime.h"
#include "support/json.h"
#include "trading/performance_metrics.h"

#include <QDate>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QFileSystemWatcher;
class QThread;
class QTimer;
class QWidget;

namespace tessaro {

class AppConfig;
class ChartWidget;
class CurrencyConverter;
class DataProcessor;
class DataSession;
class DatasetCatalogue;
class DesktopSoundManager;
class ProgressOverlay;
class TradingDesk;
class ChallengeSession;
class BookedSave;
class BookedSaveHost;
class SaveWriter;
class WorkspaceHost;
class WorkspaceStore;
class TradingSystem;
struct Theme;
namespace ini {
class IniFile;
}

inline constexpr const char* TRAINING_MODE_NORMAL = "Bình thường";

// 1. Window-wide objects and flags.
struct WindowFlagsState {
    bool _startup_ready_emitted = false;
    // The start's one-off deferred steps (the restrictions, the post-start sequence, the fund
    // challenge's lock and strict interface) armed by the constructor and not yet run; while
    // `_startup_steps_counting` holds, a step armed is one of them. Once none waits and start-up
    // has been reported, `startup_steps_ran` is announced, once.
    int _startup_steps_waiting = 0;
    bool _startup_steps_counting = true;
    bool _startup_steps_announced = false;
    // The control font the layout applies ("font" would hide QWidget::font()).
    QFont font_{QStringLiteral("Segoe UI"), 10};
    bool is_closing = false;
    bool restarting_for_vn_time = false;
    // ---- settings behaviour ----
    // The Vietnam-time flag the saved times were written under, set with `restarting_for_vn_time`
    // by the settings dialog's restart: the close's workspace save records it.
    bool old_vietnam_time = true;
    // ---- end settings behaviour ----
};

// 2. Level training's notices kept by the window: which symbol's start notice was queued and
// whether the end of a locked replay was told (the switch, the trader profile, the level, its
// practice time, counters, streak, pause, windows and the replay's lock are the `LevelProgress`
// owner's).
struct ProfileProgressState {
    std::optional<QString> _training_replay_notice_symbol;
    bool _training_replay_completion_handled = false;
};

// 3. Fund challenge: its owner beside the desk (the switch, the end, the results, the lock);
// the window shows what it announces. Made with the desk, gone before it.
struct FundChallengeState {
    std::unique_ptr<ChallengeSession> challenge;
};

// 4. Folders and settings.
struct FolderSettingsState {
    QString user_working_dir;
    QString user_dir;
    QString data_subdir;
    // Owns the shared settings object; `config` is the object itself.
    std::unique_ptr<AppConfig> app_config;
    ini::IniFile* config = nullptr;
    QString config_file;
};

// 5. Usage-session identity and counters.
struct UsageSessionState {
    DateTime _app_session_started_at;
    double _app_session_started_monotonic_s = 0.0;  // the start on the monotonic clock
    QString _app_session_id;  // 32 lower-case hexadecimal digits
    long long _session_trade_open_count = 0;
    std::vector<ClosedTradeRecord> _session_closed_trades;  // copies as they stood at the close
    bool _session_used_level = false;
    bool _session_used_challenge = false;
    std::optional<double> _session_level_start_percent;
    std::optional<long long> _session_level_start_level;
    std::optional<double> _session_challenge_start_profit_pct;
    QString _session_challenge_start_id;
    std::vector<std::string> _usage_sessions;  // the journal's entries as compact JSON, oldest first
    GlobalTradeBaseline _global_trade_baseline;
    // Set when an unreadable journal could not be kept aside: it is then never overwritten.
    bool _usage_journal_locked = false;
};

// 6. Shared services.
struct SharedServicesState {
    // An entry of THEMES (or a table the settings dialog passed); never a copy.
    const Theme* theme = nullptr;
    bool sound_enabled = true;
    DesktopSoundManager* sound = nullptr;  // child of the window
    // The data session's processor as the window's files read it: always the one the session
    // holds now (null before the session exists).
    class ProcessorView {
    public:
        explicit ProcessorView(const std::unique_ptr<DataSession>& session) : _session(session) {}
        DataProcessor* get() const;
        DataProcessor* operator->() const { return get(); }
        DataProcessor& operator*() const { return *get(); }
        explicit operator bool() const { return get() != nullptr; }

    private:
        const std::unique_ptr<DataSession>& _session;
    };
    std::shared_ptr<CurrencyConverter> converter;
    // The one owner of the engine and the quotes; loading another file resets the engine but
    // never replaces the desk.
    std::unique_ptr<TradingDesk> desk;
    // The desk's engine, for reading it; every change goes through the desk.
    const TradingSystem* trading_system = nullptr;
    // The owner of the loading: the processor, the loader and the dataset workers, the current
    // file. Made after the desk it hands the ticks to, gone before it.
    std::unique_ptr<DataSession> data_session;
    ProcessorView data_processor{data_session};
    // The owner of the server datasets' catalogue: the dataset root, the manifest and its status,
    // the manifest and sync workers in flight (whose stop goes through the data session).
    std::unique_ptr<DatasetCatalogue> dataset_catalogue;
};

// 7. Replay, chart and strategy state.
struct ReplayChartState {
    bool is_running = false;
    std::vector<ChartWidget*> charts;  // the master first
    // Null once the chart is deleted, so a chart released meanwhile is never used.
    QPointer<ChartWidget> active_chart;
    std::optional<DateTime> master_time;
    int master_speed = 1;
    std::optional<DateTime> last_sync_time;
    std::optional<QString> current_mode;
    std::optional<QString> drawing_key;  // "note", "line" or "rectangle"
    bool skip_ui_update = false;
    bool want_realtime_ui_off = false;
    bool is_auto_trading_active = false;
    bool strategy_successfully_loaded = false;
    // The strategy configuration in force (an object); null: the empty configuration.
    std::shared_ptr<const json::Document> current_config;
    QStringList price_types{QStringLiteral("close"), QStringLiteral("open"), QStringLiteral("high"),
                            QStringLiteral("low")};
};

// 8. Data file selector and level practice clock (the loading is the data session's).
struct LoaderState {
    QComboBox* file_combo = nullptr;
    QTimer* level_realtime_timer = nullptr;
};

// 10. Plug-in indicators (the registry's class comes with the plug-in area).
struct PluginIndicatorState {
    std::shared_ptr<void> external_indicators;
    // True while a scan runs (the window's first scan or a reload) until its plug-ins arrive; the
    // window is up and answers meanwhile.
    bool external_indicators_loading = false;
    int _external_indicator_rescans = 0;  // reloads since the first scan began: a later list wins
    bool _external_indicators_arrived = false;  // a list has arrived (restored charts waited for it)
    bool _external_indicator_summary_due = false;  // a reload asked for the summary of its list
    // What waits for the running reload's list (the plug-in manager's refresh).
    std::vector<std::function<void()>> _external_indicator_reload_waiters;
    // Plug-ins told left behind at import: each is told once, again only after it loaded.
    QStringList _external_indicators_told_abandoned;
    bool _indicator_reload_pending = false;
    QFileSystemWatcher* _indicator_watcher = nullptr;
};

// 11. Practice, reaction and countdown state.
struct PracticeReactionState {
    bool random_jump_enabled = false;
    bool flash_active = false;
    std::optional<DateTime> training_start_time;
    QVariantList training_sessions;
    long long training_total_minutes = 30;
    QTimer* training_timer = nullptr;
    QString training_mode = QString::fromUtf8(TRAINING_MODE_NORMAL);
    QTimer* psycho_timer = nullptr;
    long long flash_step = 0;
    bool psycho_killed = false;
    bool psycho_active = false;
    bool reaction_session_started = false;
    bool reaction_trade_window_open = true;
};

// 12. Start-up, restore and workspace autosave.
struct StartupRestoreState {
    bool _startup_post_sequence_started = false;
    bool _startup_notifications_done = false;
    bool _startup_mission_shown = false;
    bool _startup_mission_timer_armed = false;
    // The restore's runs and the start-up's fallback; it outlives every reset of the session.
    RestoreRuns _restore_runs;
    // The overlay of the restore and the dataset download, made on its first use.
    ProgressOverlay* _restore_overlay = nullptr;
    // The one writer and reader of the data file's workspace, made with the desk, over the
    // window's answers for its charts and layout.
    std::unique_ptr<WorkspaceHost> _workspace_host;
    std::unique_ptr<WorkspaceStore> workspace_store;
    // What the desk books is written within a moment of its booking, not at the next autosave.
    std::unique_ptr<BookedSaveHost> _booked_save_host;
    std::unique_ptr<BookedSave> _booked_save;
    // Writes the booked save and the autosave off the GUI thread; the saves written at once wait
    // for it first.
    std::unique_ptr<SaveWriter> _save_writer;
    QTimer* equity_update_timer = nullptr;
    QTimer* workspace_autosave_timer = nullptr;
    QTimer* _startup_watchdog_timer = nullptr;
    // The start-up's one catalogue refresh, a moment after the window is up (single shot).
    QTimer* _catalogue_refresh_timer = nullptr;
};

}  // namespace tessaro
