#pragma once
// VavororeZiz: the simulator's one main window and the application state it holds, kept in private
// state structs and read by others through named members. Its method bodies live in main_window/,
// one file per concern; the areas reach it only through the host interfaces it implements
// (TradingHost, ChartHost, ConfigHost).
//
// The members under "later neighbours" belong to areas built after the window's core;
// main_window/main_window_neighbours.cpp names the file of each.

#include "app/constants.h"
#include "app/data_session/data_session.h"
#include "app/data_session/dataset_catalogue.h"
#include "app/data_session/saved_state_lock.h"
#include "app/main_window_layout_widgets.h"
#include "app/main_window_state.h"
#include "app/panel_pace.h"
#include "app/level_status/level_snapshot.h"
#include "app/usage_journal/usage_journal.h"
#include "app/workspace_store/account_lacks.h"
#include "app/workspace_store/booked_save.h"
#include "app/workspace_store/save_writer.h"
#include "app/strategy_library_dialogs.h"
#include "app/themed_faces.h"
#include "persistence/save_failures.h"
#include "persistence/strategy_library.h"
#include "data/file_thread.h"
#include "platform/frame/frame.h"
#include "support/json.h"
#include "support/refused_value.h"
#include "support/time_utils.h"
#include "widgets/desktop_sound_manager.h"
#include "widgets/level_start_guided_button.h"
#include "trading/challenge_session.h"
#include "trading/level_order_rules.h"
#include "trading/level_progress_metrics.h"
#include "trading/records.h"
#include "trading/stop_out_watch.h"
#include "support/action_result.h"
#include "training/level_progress.h"
#include "training/level_windows.h"
#include "training/practice_session.h"
#include "updates/app_release.h"
// Positions panel: the close confirmation and the valuation rows.
#include "chart/close_order_dialog.h"
#include "trading/order_records.h"

#include <QDate>
#include <QMainWindow>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

class QAbstractButton;
class QAction;
class QMenu;
class QUrl;
class QButtonGroup;
class QCheckBox;
class QDateTimeEdit;
class QDialog;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QSlider;
class QTabWidget;
class QTableWidget;

namespace tessaro {

struct AccountBarPalette;
struct StoredAccount;
struct AmountPromptRequest;
struct AccountFigures;
class ChartHost;
class ChartLookManagers;
class ReplayGapCheck;
class ChartSubWindowHost;
class SoundManager;
class SettingsDialog;  // settings dialog
class ConfigEngine;
class SessionMark;
class ConfigHost;
class LevelReferee;
class LevelRefereeHost;
class TradingHost;
class AccountBarServices;  // account bar
class HistoryPanelServices;  // history tables
class PositionsPanelServices;  // positions table
class StatsPanelServices;    // statistics page
class VavororeZiz;
namespace test {
struct WindowSaveSeam;
}
class FolderOpener;      // data centre
class DataCentreDialog;  // data centre
class UserSurveyDialog;  // onboarding
class FundChallengeStatusBar;
class LevelTrainingStatusBar;
class GuideTooltip;  // guided tour
// ---- replay point and speed: the plot items of the start-point picking ----
namespace plot {
class InfiniteLine;
class MouseClickEvent;
class RegionBand;
}  // namespace plot
class AppUpdateFlow;  // application updates
namespace indicators {
struct PluginScan;
}  // namespace indicators

// The settings dialog as opening it needs it; the settings area gives the real one, which
// answers every member.
class SettingsDialogHandle {
public:
    virtual ~SettingsDialogHandle() = default;
    virtual void apply_settings_restrictions() = 0;
    // ---- level rules: the dialog's level-training limits applied to the settings ----
    virtual void save_and_apply_config_restrictions() = 0;
    // Modal; true when the user confirmed.
    virtual bool exec_dialog() = 0;
    // The interface language when the dialog was built ("vi" or "en").
    virtual QString _initial_ui_language() const = 0;
    // The dialog's values by key (it also writes them into [Settings]).
    virtual QVariantMap get_settings() = 0;
    // ---- settings dialog: the real dialog behind the handle (null for a scripted one) ----
    virtual SettingsDialog* dialog() = 0;
    // The check box of [Settings] tplus2_mode; null when the dialog has none.
    virtual QCheckBox* tplus2_checkbox() = 0;
};

// A dialog that applies nothing, is cancelled at once and has no widgets: tests and tools derive
// their scripted dialogs from it.
class NullSettingsDialogHandle : public SettingsDialogHandle {
public:
    void apply_settings_restrictions() override {}
    void save_and_apply_config_restrictions() override {}
    bool exec_dialog() override { return false; }
    QString _initial_ui_language() const override { return QStringLiteral("vi"); }
    QVariantMap get_settings() override { return {}; }
    SettingsDialog* dialog() override { return nullptr; }
    QCheckBox* tplus2_checkbox() override { return nullptr; }
};

// The window's modal steps and outside services that tests and tools answer in its place. Each
// seam left empty (null) is the real dialog, box or service.
struct WindowDialogs {
    // ---- start-up mission, exit review and onboarding ----
    // The two modal windows of the usage journal: the result of exec().
    std::function<int(QDialog&)> exec_startup_mission;
    std::function<int(QDialog&)> exec_exit_review;
    // The first start's welcome box and the survey's exec().
    std::function<void(QMessageBox&)> exec_welcome_box;
    std::function<int(UserSurveyDialog&)> exec_survey;
    // The guided tour's offer box and the help centre; null: exec().
    std::function<void(QMessageBox&)> exec_guide_offer;
    std::function<void(QDialog&)> exec_help_center;
    // ---- replay control ----
    // The start-point question box (returns the clicked button), the start guide (returns the
    // dialog's result) and the application's active modal widget.
    std::function<QAbstractButton*(QMessageBox&)> exec_training_anchor_box;
    std::function<int(QDialog&)> exec_level_start_guide;
    std::function<QWidget*()> active_modal_widget;
    // The history table's jump: the question (true for Yes) and the warning. Null: Qt's boxes.
    std::function<bool(const QString& title, const QString& text)> confirm_history_jump;
    std::function<void(const QString& title, const QString& text)> warn_history_jump;
    // ---- data files, datasets and the data centre ----
    // Asks before a switch of data file; true for Yes. Null: Qt's question box.
    std::function<bool(const QString& title, const QString& text)> confirm_switch;
    // Where the restore's deferred steps are started; tests replace it to run them by hand.
    std::function<void(int delay_ms, std::function<void()> step)> restore_scheduler;
    // The sync's range dialog (first and last day, or none when not accepted) and its Yes/No
    // question. Null: the real dialog and question box.
    std::function<std::optional<std::pair<QDate, QDate>>(const QString& symbol, QDate first, QDate last)>
        ask_sync_range;
    std::function<bool(const QString& title, const QString& text)> confirm_sync;
    // Null: the desktop's file manager. Tests record what would be opened.
    std::shared_ptr<FolderOpener> folder_opener;
    // Null: run the data centre modally. Tests drive the window themselves.
    std::function<void(DataCentreDialog& dialog)> data_centre_shown;
    // The import's file choice (empty: cancelled) and overwrite question; null: Qt's dialogs.
    std::function<QString(const QString& title, const QString& folder, const QString& filter)> choose_import_file;
    std::function<bool(const QString& title, const QString& text)> confirm_overwrite;
    // ---- positions, account and funding ----
    // Makes the close confirmation (modal). Null: the themed dialog.
    std::function<std::unique_ptr<CloseOrderDialog>(int pos_idx, bool is_all)> close_dialog_factory;
    // Runs a position editing dialog modally and gives its result. Null: exec().
    std::function<int(QDialog&)> position_dialog_runner;
    // Runs the stop-out report; without one it is shown modally.
    std::function<void(QMessageBox&)> exec_stop_out_box;
    // The amount dialog of the deposit and the withdrawal and the deposit's result box;
    // QInputDialog::getDouble and QMessageBox when unset.
    std::function<std::optional<double>(const AmountPromptRequest&)> funding_amount_dialog;
    std::function<void(bool success, const QString& title, const QString& text)> funding_result_box;
    // ---- fund challenge and training ----
    // Runs an outcome box modally and gives the clicked button (null: closed without one).
    // Null: exec().
    std::function<QAbstractButton*(QMessageBox&)> exec_fund_outcome_box;
    // The info dialog's openers: a box by kind ("information", "warning") with plain text, and
    // the dialog's run, whose result is not used. Null: Qt's own.
    std::function<void(const QString& kind, const QString& title, const QString& text)> fund_info_message_box;
    std::function<void(QDialog& dialog)> fund_info_dialog_runner;
    // The training report's boxes; without one they are shown modally.
    std::function<void(QMessageBox&)> exec_training_report_box;
    // ---- the close and the strategy library ----
    // The close's question when its saves failed; without one it is shown modally.
    std::function<void(QMessageBox&)> exec_unsaved_close_box;
    // The strategy library's message boxes, name prompt and builder (the real ones by default).
    std::shared_ptr<StrategyLibraryDialogs> strategy_dialogs = std::make_shared<StrategyLibraryDialogs>();
};

// What a test or a tool changes about construction; the program uses the defaults.
struct WindowOptions {
    // The working folder (get_data_dir(), which may ask the user on the first run).
    std::function<QString()> working_dir;
    int startup_watchdog_ms = STARTUP_WATCHDOG_MS;
    // How long the close's question about a failed save waits once the program is asked to end.
    int unsaved_close_timeout_ms = UNSAVED_CLOSE_TERMINATION_TIMEOUT_MS;
    // The sound players and their folder; the real media players and <program>/sounds by default.
    std::unique_ptr<SoundPlayerFactory> sound_players;
    QString sounds_dir;
    // Makes the settings dialog; without one it is the real settings dialog.
    std::function<std::unique_ptr<SettingsDialogHandle>(VavororeZiz&)> settings_dialog_factory;
    // The modal steps' answers; the real dialogs by default.
    WindowDialogs dialogs;
};

class VavororeZiz : public QMainWindow,
                    private WindowFlagsState,
                    private ProfileProgressState,
                    private FundChallengeState,
                    private FolderSettingsState,
                    private UsageSessionState,
                    private SharedServicesState,
                    private ReplayChartState,
                    private LoaderState,
                    private PluginIndicatorState,
                    private PracticeReactionState,
                    private StartupRestoreState,
                    private LayoutWidgets,
                    private LevelStartOwner {
    Q_OBJECT
    // The tests' reader of the save writer (tests/common/window_save_seam.h).
    friend struct test::WindowSaveSeam;

public:
    // Builds the whole window and its state and schedules the deferred start-up steps. Fails with
    // tessaro::Error when the working folder cannot be used (the program entry then exits).
    explicit VavororeZiz(WindowOptions options = {});
    ~VavororeZiz() override;

    // One step of the guided tour: the control it points at and its message.
    struct GuideStep {
        QPointer<QWidget> widget;
        QString msg;
    };

    // ==== The window's state as others read it: one reader per value that a host adapter, a
    // driver, a tool or a test reads; a change goes through the window's named members. ====
    // Window-wide flags.
    bool startup_ready_announced() const { return _startup_ready_emitted; }
    // Whether every one-off step of the start has run (start-up reported, the restrictions, the
    // post-start sequence, the fund challenge's): what the window does of itself at start is over.
    bool startup_steps_done() const { return _startup_steps_announced; }
    const QFont& control_font() const { return font_; }
    bool closing() const { return is_closing; }
    bool restarting_for_time_setting() const { return restarting_for_vn_time; }
    bool vietnam_time_before_restart() const { return old_vietnam_time; }
    // Level training's notices.
    const std::optional<QString>& training_notice_symbol() const { return _training_replay_notice_symbol; }
    // The fund challenge's owner (null before the desk exists).
    ChallengeSession* challenge_session() const { return challenge.get(); }
    // Folders and settings.
    const QString& working_folder() const { return user_working_dir; }
    const QString& user_folder() const { return user_dir; }
    const QString& data_folder() const { return data_subdir; }
    AppConfig* app_settings() const { return app_config.get(); }
    ini::IniFile* settings() const { return config; }
    // Where the window keeps it: the address stays for the window's life.
    ini::IniFile* const* settings_slot() const { return &config; }
    const QString& settings_path() const { return config_file; }
    // The usage session.
    const QString& app_session_id() const { return _app_session_id; }
    long long session_trade_open_count() const { return _session_trade_open_count; }
    const std::vector<ClosedTradeRecord>& session_closed_trades() const { return _session_closed_trades; }
    bool session_used_level() const { return _session_used_level; }
    bool session_used_challenge() const { return _session_used_challenge; }
    std::optional<double> session_level_start_percent() const { return _session_level_start_percent; }
    std::optional<long long> session_level_start_level() const { return _session_level_start_level; }
    std::optional<double> session_challenge_start_profit_pct() const { return _session_challenge_start_profit_pct; }
    const QString& session_challenge_start_id() const { return _session_challenge_start_id; }
    // Shared services: the theme, the sounds, the desk and its engine, the data session, the datasets.
    const Theme* current_theme() const { return theme; }
    bool sounds_on() const { return sound_enabled; }
    DesktopSoundManager* sound_manager() const { return sound; }
    const std::shared_ptr<CurrencyConverter>& currency_converter() const { return converter; }
    TradingDesk* trading_desk() const { return desk.get(); }
    const TradingSystem* engine() const { return trading_system; }
    DataSession* loading_session() const { return data_session.get(); }
    DataProcessor* processor() const { return data_processor.get(); }
    DatasetCatalogue* datasets() const { return dataset_catalogue.get(); }
    // Replay, charts and strategy.
    bool replay_running() const { return is_running; }
    const std::vector<ChartWidget*>& chart_list() const { return charts; }
    ChartWidget* focused_chart() const;
    std::optional<DateTime> master_replay_time() const { return master_time; }
    int master_replay_speed() const { return master_speed; }
    std::optional<DateTime> last_chart_sync_time() const { return last_sync_time; }
    const std::optional<QString>& chart_tool_mode() const { return current_mode; }
    const std::optional<QString>& drawing_tool_key() const { return drawing_key; }
    bool ui_updates_skipped() const { return skip_ui_update; }
    bool realtime_ui_off_wanted() const { return want_realtime_ui_off; }
    bool auto_trading_on() const { return is_auto_trading_active; }
    bool strategy_loaded() const { return strategy_successfully_loaded; }
    // The data selector and the level's practice clock.
    QComboBox* data_selector() const { return file_combo; }
    QTimer* level_practice_timer() const { return level_realtime_timer; }
    // Plug-in indicators.
    const std::shared_ptr<void>& plugin_registry() const { return external_indicators; }
    bool plugins_loading() const { return external_indicators_loading; }
    // Reloads since the first scan began (0 while the first scan is the only one).
    int plugin_rescans() const { return _external_indicator_rescans; }
    bool plugin_reload_pending() const { return _indicator_reload_pending; }
    QFileSystemWatcher* plugin_folder_watcher() const { return _indicator_watcher; }
    // Practice, reaction and countdowns.
    bool random_jump_on() const { return random_jump_enabled; }
    std::optional<DateTime> training_started_at() const { return training_start_time; }
    const QVariantList& practice_sessions() const { return training_sessions; }
    long long training_minutes() const { return training_total_minutes; }
    QTimer* training_countdown() const { return training_timer; }
    const QString& practice_mode() const { return training_mode; }
    QTimer* psycho_countdown() const { return psycho_timer; }
    bool psycho_on() const { return psycho_active; }
    bool reaction_started() const { return reaction_session_started; }
    bool reaction_window_open() const { return reaction_trade_window_open; }
    // Start-up, restore and the workspace.
    bool post_startup_started() const { return _startup_post_sequence_started; }
    bool startup_notices_done() const { return _startup_notifications_done; }
    bool startup_mission_shown() const { return _startup_mission_shown; }
    bool startup_mission_armed() const { return _startup_mission_timer_armed; }
    bool restoring_at_startup() const { return _restore_runs.at_startup(); }
    bool startup_safe_mode() const { return _restore_runs.safe_mode(); }
    bool startup_failed_open() const { return _restore_runs.failed_open(); }
    const RestoreRuns& restore_runs() const { return _restore_runs; }
    QWidget* restore_overlay() const;
    QTimer* restore_spinner_timer() const;
    WorkspaceStore* workspaces() const { return workspace_store.get(); }
    QTimer* equity_timer() const { return equity_update_timer; }
    QTimer* autosave_timer() const { return workspace_autosave_timer; }
    QTimer* startup_watchdog_timer() const { return _startup_watchdog_timer; }
    // Null when the start-up found no data folder (nothing to list yet).
    QTimer* catalogue_refresh_timer() const { return _catalogue_refresh_timer; }
    // The layout's controls and panels (null until setup_ui made them).
    QSplitter* main_splitter_widget() const { return main_splitter; }
    QScrollArea* trade_control_scroll_area() const { return trade_control_scroll; }
    QWidget* trade_left_zone_widget() const { return trade_left_zone; }
    QWidget* trade_center_zone_widget() const { return trade_center_zone; }
    QFrame* data_source_frame() const { return data_source_group; }
    QFrame* replay_date_frame() const { return replay_date_group; }
    QToolButton* replay_point_button() const { return replay_point_btn; }
    QToolButton* candlestick_button() const { return btn_candlestick; }
    QToolButton* line_button() const { return btn_line; }
    DrawingPalette* drawing_palette() const { return drawing_popup; }
    DrawingButtons* drawing_palette_buttons() const { return drawing_buttons; }
    QComboBox* indicator_selector() const { return indicator_combo; }
    QPushButton* add_table_button() const { return add_table_btn; }
    QLineEdit* offset_field() const { return offset_input; }
    QLabel* lock_timer_text() const { return lock_timer_label; }
    QTimer* lock_countdown() const { return lock_countdown_timer; }
    QToolButton* help_button() const { return help_btn; }
    QAction* app_update_menu_action() const { return app_update_action; }
    QWidget* level_box() const { return level_container; }
    QComboBox* strategy_selector() const { return strategy_dropdown; }
    QPushButton* edit_strategy_button() const { return edit_strategy_btn; }
    QPushButton* auto_trade_button() const { return btn_auto_trade; }
    QPushButton* rewind_button() const { return rewind_btn; }
    detail::LevelStartGuidedButton* run_pause_button() const { return run_pause_btn; }
    QPushButton* forward_button() const { return forward_btn; }
    QLabel* speed_caption() const { return speed_label; }
    QLabel* speed_value_text() const { return speed_value_label; }
    detail::LevelStartGuidedButton* buy_button() const { return btn_buy; }
    detail::LevelStartGuidedButton* sell_button() const { return btn_sell; }
    QPushButton* lot_minus_button() const { return btn_lot_minus; }
    QPushButton* lot_plus_button() const { return btn_lot_plus; }
    QMenu* wallet_actions() const { return wallet_menu; }
    QLabel* wallet_lock_text() const { return wallet_lock_label; }
    QWidget* reaction_overlay() const { return reaction_status_overlay; }
    QLabel* psycho_timer_text() const { return psycho_timer_label; }
    QLabel* training_timer_text() const { return training_timer_label; }
    QToolButton* training_manager_button() const { return btn_training_manager; }
    AccountBar* account_bar_view() const { return account_bar; }
    PositionsPanel* positions_view() const { return positions_panel; }
    HistoryPanel* history_view() const { return history_panel; }
    StatsPanel* stats_view() const { return stats_panel; }
    QFrame* toolbar_frame() const { return toolbar; }
    QFrame* trading_panel_frame() const { return trading_panel; }
    QDateTimeEdit* start_date_field() const { return start_date_edit; }
    QPushButton* update_chart_button() const { return update_chart_btn; }
    QPushButton* settings_button() const { return settings_btn; }
    QButtonGroup* timeframe_buttons() const { return tf_button_group; }
    QMdiArea* chart_area() const { return mdi_area; }
    QSlider* replay_speed_slider() const { return speed_slider; }
    QDoubleSpinBox* lot_size_box() const { return lot_size_input; }
    QToolButton* wallet_button() const { return btn_wallet; }
    QTabWidget* bottom_tabs() const { return tab_widget; }
    LevelTrainingStatusBar* level_bar() const { return level_status_bar; }
    FundChallengeStatusBar* fund_challenge_bar() const { return fund_challenge_status_bar; }
    QWidget* replay_controls_overlay() const { return replay_overlay; }
    long long replay_overlay_placements() const { return _replay_overlay_placements; }
    bool replay_overlay_placement_pending() const { return _replay_position_pending; }
    // The objects the window made: the settings dialog open now (null before the first), the
    // charts' saved looks, the replay point's chart, band and line, the restore overlay's
    // controls, the centre countdown, the open order dialogs and the guided tour's card and frame.
    SettingsDialogHandle* settings_dialog_handle() const { return settings_dialog.get(); }
    const std::shared_ptr<ChartLookManagers>& chart_looks() const { return chart_look_managers; }
    ChartWidget* replay_cut_chart() const;
    plot::RegionBand* replay_cut_band() const { return _replay_cut_region; }
    plot::InfiniteLine* replay_cut_line() const { return _replay_cut_line; }
    QLabel* restore_spinner_text() const;
    QLabel* restore_message_text() const;
    QLabel* restore_hint_text() const;
    QLabel* countdown_label() const;
    const std::vector<QPointer<QObject>>& open_order_dialogs() const { return _order_dialogs; }
    GuideTooltip* guide_card() const;
    QLabel* guide_highlight() const;
    QObject* guide_highlight_animation() const { return current_animation; }
    // The window's own state: the strategy in force, the close's and the restore's flags, the
    // replay start's picking and the speed cap, the strict mode's kept offset, the level start's
    // guide and notice, the follower batch, the centre countdown and the guided tour.
    const std::optional<QString>& strategy_in_force() const { return current_strategy_name; }
    bool persistence_skipped_on_close() const { return _skip_persistence_on_close; }
    bool challenge_replay_change_internal() const { return _fund_challenge_internal_replay_change; }
    bool saving_empty_training_sessions() const { return _save_empty_training_sessions; }
    bool labels_axes_hidden() const { return hide_labels_axes; }
    bool replay_point_mode_on() const { return _replay_point_mode; }
    std::optional<int> max_replay_speed() const { return current_max_speed; }
    const std::optional<QString>& offset_before_strict_mode() const { return _fund_challenge_prev_offset; }
    bool level_start_guide_open() const { return _level_start_guide_open; }
    bool level_start_notice_scheduled() const { return _level_start_notice_scheduled; }
    bool ui_batch_scheduled() const { return _ui_batch_scheduled; }
    bool restore_equity_timer_was_active() const { return _restore_equity_timer_was_active; }
    std::optional<DateTime> restored_master_time() const { return _restore_runs.resumed_at(); }
    bool stop_out_box_open() const { return _stop_out_box_open; }
    // Raised whenever the training state moves on (a deferred step checks it is still current).
    unsigned long long training_generation() const { return _training_generation; }
    int centre_countdown() const { return pre_count; }
    bool reaction_random_jump_pending() const { return _reaction_random_jump_pending; }
    const std::vector<GuideStep>& guide_tour_steps() const { return guide_steps; }
    int guide_step() const { return current_step; }
    // The modal steps' answers in force.
    const WindowDialogs& dialogs() const { return _options.dialogs; }
    // ==== end of the window's state readers ====
    // ---- named changes of that state, for the adapters and drivers that make them ----
    // A close that writes nothing (a full reset, an update's installation); a close under way
    // whose failed saves the close itself asks about.
    void set_skip_persistence_on_close(bool skip) { _skip_persistence_on_close = skip; }
    void set_saving_for_close(bool saving) { _saving_for_close = saving; }
    // The level's hiding of the charts' labels and axes, as the settings dialog and the training
    // centre switch it.
    void set_hide_labels_axes(bool hide) { hide_labels_axes = hide; }
    // The value and the flag are written one by one: the time comes in two registers, and copying
    // it over as one 16-byte block reads back what was just spilled in halves, which stalls the
    // processor on every replay step.
    void set_master_time(std::optional<DateTime> time) {
        if (time)
            master_time.emplace(*time);
        else
            master_time.reset();
    }
    void set_master_speed(int speed) { master_speed = speed; }
    // A master step's time and speed together (the quiet replay step's one call on every tick).
    void set_master_step(DateTime time, int speed) {
        master_time.emplace(time);
        master_speed = speed;
    }
    void set_replay_running(bool running) { is_running = running; }
    void set_drawing_key(const std::optional<QString>& key) { drawing_key = key; }
    void set_chart_tool_mode(std::optional<QString> mode) { current_mode = std::move(mode); }
    // The chart the window's actions address (the active sub-window's).
    void make_chart_active(ChartWidget* chart);
    // A chart taken into the list at `at` (at the end when `at` is past it).
    void insert_chart(size_t at, ChartWidget* chart);
    // The converter over the settings, made at the first call.
    const std::shared_ptr<CurrencyConverter>& ensure_currency_converter();
    // A new converter over the settings as they stand now (after the settings dialog).
    void renew_currency_converter();
    void set_sounds_on(bool on) { sound_enabled = on; }
    void set_random_jump(bool on) { random_jump_enabled = on; }
    void set_training_minutes(long long minutes) { training_total_minutes = minutes; }
    // The settings dialog's restart for a changed time setting: the close then saves under the
    // time setting the files were written with.
    void mark_restart_for_time_setting(bool restarting, bool vietnam_time_before) {
        restarting_for_vn_time = restarting;
        old_vietnam_time = vietnam_time_before;
    }
    // A reaction session of `mode` under way from now, or none (the normal mode): the state its
    // countdown's end leaves, for a scene or test that starts the cycle by hand.
    void begin_reaction_session(const QString& mode);
    void end_reaction_session();
    // The start-up mission may be shown again (it is shown once a run).
    void allow_startup_mission_again() { _startup_mission_shown = false; }
    // The practice sessions the workspace restores.
    void restore_practice_sessions(const QVariantList& sessions) { training_sessions = sessions; }
    // ---- named changes that tests and benchmarks make to set up a case ----
    // One of the modal steps answered from now on by `answer`, the others as they were
    // (`window.set_dialog(&WindowDialogs::confirm_switch, ...)`); null gives the real dialog back.
    template <typename Seam, typename Answer>
    void set_dialog(Seam WindowDialogs::*seam, Answer&& answer) {
        _options.dialogs.*seam = std::forward<Answer>(answer);
    }
    void set_chart_list(std::vector<ChartWidget*> list) { charts = std::move(list); }
    void append_chart(ChartWidget* chart) { charts.push_back(chart); }
    void set_last_chart_sync_time(std::optional<DateTime> time) { last_sync_time = time; }
    void set_closing(bool on) { is_closing = on; }
    // The restore's runs and the start-up's fallback, changed through their named operations.
    RestoreRuns& restore_runs() { return _restore_runs; }
    void set_startup_ready_announced(bool on) { _startup_ready_emitted = on; }
    void set_post_startup_started(bool on) { _startup_post_sequence_started = on; }
    void set_startup_notices_done(bool on) { _startup_notifications_done = on; }
    void set_realtime_ui_off_wanted(bool on) { want_realtime_ui_off = on; }
    void set_auto_trading_on(bool on) { is_auto_trading_active = on; }
    void set_strategy_loaded(bool on) { strategy_successfully_loaded = on; }
    void set_ui_updates_skipped(bool on) { skip_ui_update = on; }
    void set_current_theme(const Theme* table) { theme = table; }
    void drop_currency_converter() { converter.reset(); }
    void set_practice_mode(const QString& mode) { training_mode = mode; }
    void set_reaction_started(bool on) { reaction_session_started = on; }
    void set_reaction_window_open(bool on) { reaction_trade_window_open = on; }
    void set_training_started_at(std::optional<DateTime> time) { training_start_time = time; }
    void set_training_notice_symbol(std::optional<QString> symbol) { _training_replay_notice_symbol = std::move(symbol); }
    void set_training_replay_end_told(bool on) { _training_replay_completion_handled = on; }
    void set_data_folder(const QString& folder) { data_subdir = folder; }
    void set_plugin_registry(std::shared_ptr<void> registry) { external_indicators = std::move(registry); }
    void set_sell_button(detail::LevelStartGuidedButton* button) { btn_sell = button; }
    void set_speed_slider(QSlider* slider) { speed_slider = slider; }
    void set_level_bar(LevelTrainingStatusBar* bar) { level_status_bar = bar; }
    // The settings dialog taken as the open one, as open_settings_dialog makes it.
    void set_settings_dialog(std::unique_ptr<SettingsDialogHandle> dialog) { settings_dialog = std::move(dialog); }
    void set_chart_looks(std::shared_ptr<ChartLookManagers> looks) { chart_look_managers = std::move(looks); }
    // The close's and the restore's waits (ms), shortened by tests.
    void set_close_thread_wait_ms(int ms) { close_thread_wait_ms = ms; }
    void set_close_thread_wait_no_persistence_ms(int ms) { close_thread_wait_no_persistence_ms = ms; }
    void set_challenge_replay_change_internal(bool on) { _fund_challenge_internal_replay_change = on; }
    // The mode the centre countdown starts when it ends, and the trade window's length (ms).
    void set_mode_to_start(const QString& mode) { mode_to_start = mode; }
    void set_psycho_trade_time_ms(long long ms) { psycho_trade_time = ms; }

    // ---- host interfaces ----
    TradingHost& trading_host() { return *_trading_host; }
    ChartHost& chart_host() { return *_chart_host; }
    ConfigHost& config_host() { return *_config_host; }
    // The one host of every chart sub-window (made at the first call).
    std::shared_ptr<ChartSubWindowHost> chart_sub_window_host();
    // The engine as the settings writer sees it; null before the engine exists.
    ConfigEngine* config_engine() { return _config_engine.get(); }

    // ---- settings (the one writer) ----
    void save_config();
    // Whether a settings save now writes the data source as the file names it (not the window's).
    bool _settings_keep_stored_source() const;

    // ---- popup and number reading ----
    // Non-blocking themed popup in the theme the settings name now; returns at once.
    void show_popup(const QString& message, const QString& title = QStringLiteral("Thông báo"),
                    const QString& icon = QString());
    // The plain popup of a failure the trader must act on (a save that failed, data that cannot be
    // read): it shows at once, before any notice, which comes back after it.
    void show_failure_popup(const QString& message, const QString& title = QStringLiteral("Thông báo"),
                            const QString& icon = QString());
    // The plain popup of a refusal of what the trader is typing or dragging (the lot box's text, a
    // line dragged past the quote): on top, but the keyboard stays where the trader types.
    void show_refusal_popup(const QString& message, const QString& title);
    // The same for the program's own markup (shown as rich text); never for outside text.
    void show_markup_popup(const QString& message, const QString& title, const QString& icon);
    // The plain popup of a message whose text changes while its cause stays (a countdown): while a
    // popup of `cause` is shown, no second window opens.
    void show_cause_popup(const QString& cause, const QString& message,
                          const QString& title = QStringLiteral("Thông báo"), const QString& icon = QString());
    // A number typed with "," or "." as decimal separator; `default_` when absent or unreadable.
    static double safe_float(const QVariant& value, double default_);

    // ---- theme ----
    // No argument: the theme the settings name; a name: that entry of THEMES (the default theme
    // for a name it lacks); a table: that table itself, which must outlive its use.
    void apply_theme();
    void apply_theme(const QString& theme_name);
    void apply_theme(const Theme& table);
    static QString darken_color(const QString& color_str, double factor);
    static QString lighten_color(const QString& hex_color, double factor);

    // ---- fund challenge, table columns, lot size mode, settings dialog ----
    void load_fund_challenge_config();
    void load_ui_column_config();
    bool is_mini_lot_enabled() const;
    std::pair<double, int> lot_step_spec() const;
    QString format_lot_size(double value) const;
    QString format_lot_size(const QString& value) const;
    void apply_lot_size_mode();
    void open_settings_dialog();
    // The practice-session report of the settings dialog, run on another dialog (the practice
    // centre), which is the parent of its message boxes.
    void show_all_training_reports(QWidget* host);

    // ---- keyboard (public for the tests' direct delivery) ----
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    // ---- start-up report (the session restore area fills the restore itself) ----
    void _notify_startup_ready();
    void _startup_fail_open_watchdog();
    // A one-off step of the start, run `delay_ms` after now; while the constructor arms them, it
    // counts towards `startup_steps_ran`.
    void _arm_startup_step(int delay_ms, std::function<void()> step);
    // The welcome sound waits for the first paint of a chart, or for the start's end when no
    // chart is shown and no file is loading: the first play creates the media player and starts
    // the multimedia back end, whose first scan would otherwise hold the window's build and the
    // chart's first paint. It plays once.
    void _arm_welcome_sound();
    void _play_welcome_sound_if_due();
    // Runs `callback` once the window has been revealed after the intro.
    void _after_intro(std::function<void()> callback);

    // ---- later neighbours ----
    // Session restore.
    virtual void _show_restore_overlay(const QString& message = QString(), const QString& hint = QString());
    virtual void restore_backtest_state();
    // Level rules: the Progress section, the progress map, the profile and its limits.
    virtual void init_progress_system();
    virtual void apply_user_restrictions();
    // Level missions.
    virtual void _tick_level_realtime();
    virtual void _run_post_startup_sequence();
    virtual void _sync_training_status_bars();
    // Usage journal.
    virtual std::vector<std::string> _load_usage_sessions();
    virtual GlobalTradeBaseline _preload_global_trade_summary();
    // Fund challenge flow.
    virtual void update_wallet_challenge_lock();
    virtual void load_fund_challenge_lock_status();
    virtual void update_fund_lock_countdown();
    // Replay control.
    virtual void _sync_fund_challenge_strict_ui();
    virtual void toggle_backtest();
    virtual void sync_backtest();
    // One follower brought to the master's time (and the trader's offset) and its quote.
    void _advance_follower(ChartWidget* follower);
    // Replay point and speed.
    virtual void _apply_replay_overlay_theme();
    // The run / pause button's glyph, pause while the replay runs and play otherwise, in the tints
    // that read on the replay buttons' fill in each of their looks (as the three glyphs take them).
    void _show_run_pause_icon(bool running);
    // The toolbar's icon buttons in their colours, or the nearest shade that reads on the buttons.
    void _tint_toolbar_icons(const Theme& table);
    // The timeframe and chart-type buttons' looks under the pointer, pressed and chosen.
    void _theme_chart_controls(const Theme& table);
    virtual void update_speed(int value);
    // `speed` within the speeds allowed now: the reaction mode's floor, or the level's cap.
    int _speed_within_cap(int speed);
    // Multi-chart windows.
    virtual void add_new_chart();
    virtual void update_timeframe(const QString& code);
    // Order entry.
    virtual void handle_buy_click();
    virtual void handle_sell_click();
    // Training modes: the lowest replay speed of the reaction mode in force.
    virtual int _reaction_min_speed() const;
    virtual void update_training_timer();
    virtual void update_psycho_timer();
    // Datasets.
    virtual void refresh_tessaro_data_catalog(bool force = false);
    // Plug-in indicators (49, 51).
    // Runs one scan of the plug-in folders behind the window and hands it to `done` on the GUI
    // thread; nothing arrives once the window is gone. Tests answer with a registry of their own.
    virtual void _scan_external_indicators(std::function<void(indicators::PluginScan)> done);
    // Arms the first scan: the window starts with no plug-ins, loading. The scan itself (the
    // embedded interpreter's start on the GUI thread, then the imports on a thread of their own)
    // waits for the first chart paint, or for the start's end, whichever comes first, so that the
    // interpreter holds neither the window's build nor the chart's first paint. The plug-ins reach
    // the combo, the charts' restored indicators and the diagnostics when it ends, and one popup
    // names what failed.
    void _start_external_indicator_load();
    void _scan_external_indicators_if_due();
    // Starts a scan whose list wins over every scan begun before it.
    void _begin_external_indicator_scan();
    // A winning scan's list: the registry, the charts' plug-in indicators, and what failed.
    void _take_external_indicator_scan(indicators::PluginScan scan);
    virtual void _setup_external_indicator_watcher();
    // ---- plug-in reload, usage counts, the combo's custom rows and the folder watcher ----
    // Rescans behind the window: the window keeps answering while plug-ins import. When the list
    // arrives (the latest reload's list; an earlier one still running is dropped) the registry is
    // replaced, every chart's plug-in indicators move onto it, and `done` runs. A reload that a
    // later one overtakes has its `done` run when the later list arrives.
    void reload_external_indicators(bool show_message = true, std::function<void()> done = {});
    // Moves every chart's plug-in indicators onto the registry in force, keeping each one's place
    // and settings; one whose plug-in is gone or fails keeps its place with the failure shown.
    void _move_plugin_indicators_onto_registry();
    // The reload's summary of the last list: loaded, failed and switched off.
    void _show_external_indicator_summary();
    // Upper-case plug-in id -> charts that carry at least one of its indicators.
    std::map<QString, int> get_custom_indicator_usage_counts() const;
    void _refresh_external_indicator_combo();
    void _refresh_external_slot_ui();
    void _reset_external_indicator_watcher_paths();
    void _schedule_external_indicator_reload();
    void _auto_reload_external_indicators();
    // ---- end of plug-in reload ----
    // Workspace.
    virtual void _workspace_autosave_tick();
    // The per-file state, the settings and the workspace written after a booking (see BookedSave).
    BookedSaveHost::Outcome _save_booked_changes();
    // The booked save and the autosave: the copies taken here, the files written off the GUI
    // thread: the per-file state, and the settings taken with it, only with `with_symbol_state`;
    // the settings after the per-file state unless `settings_first` (an action whose settings
    // must lead, see SessionSave).
    void _save_in_background(bool with_symbol_state, bool settings_first = false);
    // The settings file's content of now put into `save`, to be written with the rest of it.
    void _copy_settings_into(SessionSave& save);
    // A settings save while the per-file state has a booking still to write: handed to the save
    // writer after it (with the booking's own save when that still waits). False when the
    // settings may be written at once.
    bool _save_settings_after_state();
    // For the soak driver's run to compare with: bookings are no longer saved until the autosave
    // or the close (never a setting of the trader's).
    void stop_booked_saves() { _booked_save.reset(); }

    // ---- layout: the frame's hook and the members of other areas that the controls call ----
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Multi-chart windows.
    virtual void on_subwindow_activated(QMdiSubWindow* window);
    virtual void refresh_chart_instantly(int delay_ms = 300, bool challenge_internal = false,
                                         bool internal_reaction = false);
    virtual void on_chart_type_changed(const QString& chart_type);
    // Replay control.
    virtual void rewind_candles();
    virtual void forward_candles();
    // Every way of moving the replay asks this before it moves anything: true, with a popup that
    // names them, when a position was opened or a pending order placed after `target`; moved
    // there, the replay would close the position before it opened or fill the order at prices
    // from before it was placed. `hidden_target` keeps the target's time out of the popup (the
    // fund challenge's hidden start).
    bool _replay_move_refused(const std::optional<DateTime>& target, bool hidden_target = false);
    // A move of the replay forward to `target` asks this next: Clear when the ticks it would pass
    // reach no level of an open position or a pending order (or nothing stands open), Refused with
    // a popup naming the first level they reach and its time, or the stretch that could not be
    // read; Waiting while the look at those ticks runs off the window, after which `again` is
    // called, and the move, asking again, is answered at once. Moved over such a level, the replay
    // would book a stop at the quote it lands on, or leave unfilled an order the market reached.
    enum class ForwardCheck { Clear, Refused, Waiting };
    ForwardCheck _replay_forward_checked(const std::optional<DateTime>& target, std::function<void()> again);
    // The move waiting for its look is not made: the replay was started, or another file loads.
    void _drop_forward_move();
    // The look ahead of the forward moves (tests read how many looks it made).
    ReplayGapCheck& replay_gap_check();
    // "Không thể chuyển Replay" with `text`, the REPLAY field showing the time the replay stands
    // at again (the text names the time asked for).
    void _tell_replay_move_refused(const QString& text);
    // Replay point and speed.
    virtual void handle_filter_result(const QVariant& filtered_data, const QString& message);
    virtual void activate_replay_point_mode();
    virtual void _on_start_date_ui_changed(const QDateTime& value);
    virtual void _setup_replay_overlay();
    void _position_replay_overlay();
    void _schedule_replay_overlay_position();
    // The floating replay controls moved, showed or hid over the charts, or a chart's window
    // moved under them: each chart places the tags that keep clear of them again.
    void _controls_over_charts_moved();
    // Positions panel.
    virtual void toggle_auto_trading(bool checked);
    void _reset_auto_trade_button();
    // The account bar's cards and the trade strip's controls beside them (lot box, wallet,
    // training button) in the theme's and the wallet mode's colours.
    virtual void _apply_account_bar_theme();
    void _style_trade_controls();
    // BUY's and SELL's sheets from the theme in force, in the look given (their resting look or a
    // blink step of the reaction practice; with the corner radius given), else in the one they
    // have: a render of the bar restyles them without ending a blink.
    void _style_order_buttons(std::optional<bool> blink = std::nullopt, std::optional<int> corner_px = std::nullopt);
    // BUY's and SELL's sheets in their look from `palette` (the bar's render has it at hand).
    void _set_order_button_sheets(const AccountBarPalette& palette);
    // Trading locks and funding.
    virtual void update_lock_countdown();
    virtual void handle_add_funds();
    virtual void withdraw_funds();
    // ---- Deposit and withdrawal actions (main_window_funding.cpp) ----
    // After a booked deposit: sound, settings, symbol state, account bar.
    virtual void _after_funding_sync();
    // The settings and the per-file state after a deposit or a withdrawal: copied now, written
    // off the GUI thread in that order (each failure told as a booked save's).
    void _save_after_funding();
    std::optional<double> _ask_funding_amount(const AmountPromptRequest& request);
    void _show_funding_result(bool success, const QString& title, const QString& text);
    // Notes a deposit or withdrawal booked while no data file is open.
    void _note_funding_without_file();
    // `totals_restored`: the account's deposit and withdrawal totals came from the saved workspace.
    void _carry_funding_booked_without_file(bool totals_restored);
    // ---- end of deposit and withdrawal actions ----
    // The bottom tabs: what a change of page refreshes (the history tables, or the statistics
    // page with its note filters).
    virtual void handle_tab_change(int index);
    // Plug-in indicators and drawing tools (49, 51).
    virtual void open_external_indicator_manager();
    virtual void on_select_indicator(const QString& text);
    virtual void set_drawing_mode(const QString& mode);
    // The chart window `now` took over from `former`: an armed tool goes with it (see
    // drawing::follow_active_chart).
    void _drawing_tool_follows(ChartWidget* former, ChartWidget* now);
    void position_drawing_popup();
    void update_popup_position();
    QWidget* _drawing_popup_anchor() const;
    // Strategy library.
    virtual void _refresh_strategy_dropdown(const std::optional<QString>& select_name = std::nullopt);
    virtual void _on_strategy_combo_changed(int index);
    virtual void edit_current_strategy();
    // ---- strategy library: the saved strategies, the dropdown's switch, the create and edit
    // flows, putting a strategy in force on every chart and its summary (main_window_strategy*.cpp) ----
    QString _strategy_library_path();
    // The library as stored now; an unreadable file reads as empty and is told once.
    StrategyLibrary _load_strategy_library();
    // Keeps an unreadable file aside first; false after the error box.
    bool _save_strategy_library(const StrategyLibrary& library);
    void update_strategy(const QString& strategy_name);
    void update_ui_update_policy();
    // Whether `config` may be put in force; `detail` gets the line naming the first bad rule.
    bool _validate_custom_strategy_config(const json::Value& config, QString* detail = nullptr);
    // True when every engine took the strategy; otherwise every engine is cleared and the user told.
    bool _apply_saved_strategy_config(const QString& strategy_name, const json::Value* config,
                                      bool realtime_ui_update = true, bool show_popup = false);
    std::optional<QString> _prompt_new_strategy_name();
    bool _create_new_strategy();
    bool _handle_random_strategy(bool is_edit_mode = false, const QString& strategy_name = {});
    void _show_custom_strategy_success_popup(const json::Value& config, const QString& strategy_name = {});
    // The dropdown back on the strategy in force (clearing one that is no saved strategy).
    void _show_strategy_in_force();
    // Clears the strategy on every engine, without touching the dropdown.
    void _clear_strategy_everywhere();
    // The strategy row's line tells `text` (Vietnamese, as the chart announces it), replacing what
    // it told before; the replay goes on.
    void _tell_strategy_refusal(const QString& text);
    // The line emptied, its room kept while a strategy is in force (so that nothing moves when it
    // tells) and given back while none is: a strategy put in force starts with nothing told, as
    // the strategy itself does.
    void _reset_strategy_refusal_line();
    // ---- end of strategy library ----
    // Training modes.
    void _position_reaction_status_overlay();
    // Level missions and the fund challenge flow.
    virtual void update_level_icon();
    virtual void _update_training_manager_button();
    virtual void update_fund_challenge_icon();
    // Training hub.
    virtual void show_training_manager();
    // Onboarding and application updates.
    virtual void start_new_user_guide();
    virtual void show_app_help_center();
    virtual void check_app_updates(bool manual, bool show_versions);
    // ==== Application updates: the release check and its answer, the version centre, the
    // installer download and the hand-over (main_window_updates.cpp; the flow is src/updates/) ====
    AppUpdateFlow& app_updates();
    virtual void _on_app_update_result(const std::optional<AppRelease>& candidate, const QString& error);
    virtual void _show_version_center(const std::vector<AppRelease>& history = {});
    virtual void _download_and_install_release(const AppRelease& release);
    virtual void _begin_install_update(const QString& installer_path, const QString& version);
    // ==== end of application updates ====

    // ==== Chart windows: creation and clearing, the active chart, the instant refresh, the
    // synchronisation of all charts and the orderly close (main_window_charts*.cpp) ====
    void clear_all_charts();
    // A closing chart sub-window's chart leaves the chart list and the window's chart state.
    void _forget_chart(ChartWidget* chart);
    // Level missions and account bar.
    virtual void _schedule_startup_mission_if_ready();
    virtual void _refresh_order_quotes();
    // The view of a chart back on its replay anchor: the window of candles ends at the replay
    // bar, scroll and plot caches are reset and the chart is redrawn in full.
    void _snap_chart_to_replay_anchor(ChartWidget* chart, bool force_y = true);
    // After a one-candle step of the master: every other chart rebuilt at the master's time.
    void sync_all_charts_to_current_time();
    // A chart's look for the workspace (ChartVisualState: indicators, objects, chart_mode,
    // num_candles, auto_adjust_y) and its application to a freshly built chart. A state that is
    // present but not a record fails after the candle count has been set.
    json::Document _capture_chart_visual_state(ChartWidget* chart);
    void _restore_chart_visual_state(ChartWidget* chart, const json::Value* state, double time_offset_hours = 0.0);
    // The chart's bars re-cut at an earlier `end_time` with only the last bar rebuilt from the
    // ticks; null when that does not apply (the caller then resamples).
    frame::FramePtr _fast_resample_existing_chart_to_time(ChartWidget* chart, const QString& timeframe,
                                                          const TimeValue& end_time);
    void _enable_auto_y_before_date_jump(const TimeValue& target_time);
    // Replay control, level training and drawing tools as the refresh asks them.
    virtual bool _fund_challenge_strict_active();
    virtual bool _training_replay_locked_for_current_symbol();
    virtual bool _level_training_waiting_for_start();
    virtual bool _training_date_lock_required();
    virtual bool _confirm_training_replay_anchor(const std::optional<DateTime>& start_time);
    virtual void _commit_training_replay_lock(const std::optional<DateTime>& start_time);
    virtual void clear_all_modes(ChartWidget* chart);
    // The close: the exit review and the other areas' saves.
    void closeEvent(QCloseEvent* event) override;
    // The close a request to end the program makes (a signal, the desktop session's end): the
    // close's saves without the exit review, which may have nobody to answer it and must not keep
    // the program from ending. A failed save is asked about while `can_ask` says a question can
    // be answered, and anything but a retry then quits without saving; with nobody to ask, the
    // close quits without saving at once (the session mark tells the next start). False when a
    // close is already under way.
    bool close_for_termination(std::function<bool()> can_ask);
    // (confirmed, this run's usage session record).
    virtual std::pair<bool, QVariantMap> _show_exit_quick_review(bool is_running);
    virtual void flush_pending_candles_if_needed();
    virtual void _record_usage_session(const QVariantMap& current);
    virtual void save_workspace_v2(bool clean_shutdown, bool force);
    virtual void save_symbol_state_for_current_file(bool save_current_time);
    // ---- Workspace and symbol state: saves, snapshot, capture and reads ----
    // The writer behind save_workspace_v2: true when the file was written.
    bool _save_workspace_file(bool clean_shutdown, bool force);
    void save_symbol_state_for_current_file(bool save_current_time, bool save_vn_flag, bool override_vn_flag = false,
                                            bool override_vn_value = true);
    // Fails with tessaro::Error for a symbol-state file the INI reader rejects, before any change.
    // Returns what the file gave the account (none when there is no file), for the restore to
    // decide what the account lacks and what the stop-out is held for.
    std::optional<RestoredFile> load_symbol_state(const QString& file_path, bool full_load = true,
                                                  bool safe_validate = true, double time_offset_hours = 0.0);
    std::optional<json::Document> _load_workspace_v2(const QString& file_path = QString());
    json::Document _capture_chart_workspace_state(ChartWidget* chart);
    json::Document _capture_workspace_ui_state();
    // `display_vietnam_time` of [Settings]; true when missing or not a boolean word (reported once).
    bool _display_vietnam_time_setting() const;
    // A save of user data that failed: each cause is told once in the popup and logged once,
    // and every later save tries again (main_window_workspace.cpp).
    void _report_failed_save(SaveTarget target, const QString& cause);
    // What became of a file of a save: a failure is told, a full save lets the next failure be
    // told anew.
    void _settle_file_outcome(SaveTarget target, const FileSaveOutcome& outcome);
    // The outcome of a save the writer wrote off the GUI thread.
    void _took_save_outcome(const SessionSave& save, const SessionSaveOutcome& outcome);
    // What the per-file state of the open data file is written from; absent without one. Its
    // account is `account`, else copied from the desk now.
    std::optional<SymbolStateCopy> _symbol_state_copy(bool save_current_time, bool save_vn_flag, bool override_vn_flag,
                                                      bool override_vn_value,
                                                      std::shared_ptr<const AccountCopy> account = nullptr);
    // ---- end of Workspace and symbol state ----
    // A close whose orders and account could not be saved asks before anything stops
    // (main_window_close.cpp): true when it goes on (saved on a retry, or the trader quits
    // without saving), false when the window stays open.
    bool _settle_unsaved_close();
    // Once the program is to end, the open question of a failed save quits without saving when
    // nobody has answered it within its bound.
    void _time_out_unsaved_close_question();
    // The session mark: written at the start, while there is room, and removed by a close whose
    // saves all succeeded; a close that could not save names in it what was not saved. Found at
    // a start, it tells that the last session's late changes to what it names were lost (once,
    // with the start-up notices). Until the session first books a change of its orders or account
    // outside a restore, the mark says that it changed nothing: ended then, however it ends, it
    // lost nothing. After that it says whether a booking is still to reach the disk: a kill then
    // lost it, else the close was only not orderly.
    QString _session_mark_path() const;
    void _open_session_mark();
    void _follow_changes_for_session_mark();
    void _close_session_mark();
    void _name_unsaved_in_session_mark(const QStringList& unsaved);
    void _tell_last_session_unsaved();
    // A booking marks the session as holding changes not yet on disk; the write of the per-file
    // state copy that holds the last of them, with its save's settings.ini, marks it saved (a kill
    // then lost nothing): decided on the thread that writes them (SessionMark), or here for a
    // per-file state written at once.
    void _took_state_copy(unsigned long long order);
    void _state_written(unsigned long long order, const FileSaveOutcome& outcome);
    // No mark is rewritten after this (a close takes the mark or names in it what it lost).
    void _end_session_mark_writes();
    // Whether the mark says a booking of the session is still to reach the disk.
    bool _bookings_unsaved() const;
    // A start point the trader does not choose (a fund challenge's start or restart, a level
    // start point confirmed) is a booking from its click to the replay's landing there, the move
    // being deferred: asked at the click, before any of its settings are written; ended where
    // the move lands (or where no move comes after all), with the booked save taken at once, so
    // that the per-file state and the workspace hold the start point beside the settings.ini that
    // locks it.
    void _start_point_move_asked();
    void _start_point_move_ended();
    // A settings file rejected at start (main_window_rejected_settings.cpp): the folder is not
    // taken for a first run (the survey and guide marks are set where the file's readable lines
    // did not carry them), and once the window is up the file is kept aside and told of, once.
    void _carry_rejected_settings_marks();
    void _tell_rejected_settings();
    // Values of the current data file's stored state that a restore refused
    // (main_window_refused_state.cpp): the stored file is kept aside at once, and all that one
    // restore set aside is told in one popup with where each copy is kept. The same refusal of an
    // unchanged file is kept and told once a run.
    void _set_aside_refused(const QString& stored_path, const std::vector<RefusedValue>& refused);
    // The workspace file of `data_file` or its backup, when its reader could not read it at all:
    // kept aside and out of the way at once, so that no save makes it the backup, and told with
    // the refused values; `workspace` is what was read instead (none). Returns the workspace
    // file's path when nothing of it could be read and no backup stood in.
    std::optional<QString> _set_aside_unreadable_workspace(const QString& data_file, const json::Value* workspace);
    // The per-file state at `stored_path`, which its reader rejected whole: kept aside and out of
    // the way at once, and told with the refused values. Returns what it gave: nothing.
    RestoredFile _set_aside_unreadable_state(const QString& stored_path);
    // A stored file nothing of which could be read, `why`: kept aside and removed, to be told;
    // `stood_in` names the backup read in its place (empty for none).
    void _keep_unreadable_aside(const QString& stored_path, const QString& why, const QString& stood_in);
    // What the restore's files gave: the account's balance is made the lists' own where its
    // stored figure counts what they lack, the trader is told what did not come back and what the
    // account lacks, and the desk holds the stop-out for what the decision holds (the restore
    // itself holds it until the trader plays on where a missing part holds it).
    void _settle_restored_account(const RestoredFiles& files);
    // Tells what the restore did not bring back (what `lacks` still tells of each file) and what
    // the account now lacks.
    void _tell_refused_saved_state(const RestoredFiles& files, const AccountLacks& lacks);
    // The trader plays on (a replay started, one candle on): once after each restore that left
    // the desk holding the stop-out, the trader hears what the account lacks, that nothing
    // liquidates it, and what ends the hold.
    void _tell_stop_out_hold();
    // The path of the workspace file `workspace` was read from (its backup when it came from there).
    std::optional<QString> _loaded_workspace_path(const json::Value* workspace) const;
    // ==== end of chart windows ====

    // ==== Start-up mission and usage journal: BEGIN (main_window_startup_mission.cpp,
    // main_window_usage.cpp; the texts and the journal file are in src/app/usage_journal/) ====
    // The practice mode of the moment and the run's trade hooks (the engine calls them through
    // its TradingHost; both swallow every error).
    QString _current_practice_mode_key();
    void _register_session_trade_open(const PositionRecord& pos);
    void _register_session_trade_close(ClosedTradeRecord& trade);
    void _capture_training_session_baseline(const QString& mode = QString());
    // The level status bar's evaluation with fresh metrics; absent without a bar or on a failure.
    virtual std::optional<LevelSnapshot> _current_level_snapshot();
    UsageSessionSnapshot _usage_session_snapshot();
    QString _usage_sessions_path() const;
    void _save_usage_sessions();
    QString _format_duration_short(std::optional<double> seconds) const { return format_duration_short(seconds); }
    QString _derive_quick_session_comment(const UsageSessionRecord& current,
                                          const std::optional<UsageEntryFigures>& previous,
                                          const std::optional<UsageAverage>& average) const;
    ChallengeStartupFigures _challenge_startup_data();
    void show_startup_mission_popup();
    void _show_startup_mission_when_clear();
    virtual void _show_level_story_dialog(const QString& profile, long long level);
    LevelMissionConditionRow _format_level_condition(const QString& name, bool ok, const QVariant& current,
                                                     const QVariant& required) const;
    struct LevelMissionRows {
        std::vector<LevelMissionConditionRow> rows;
        std::optional<QString> objective;
        long long percent = 0;
    };
    LevelMissionRows _level_mission_rows();
    // Onboarding: the stored survey answer, the first start's welcome and the updated-guide offer.
    virtual bool _is_survey_completed();
    virtual void show_initial_welcome();
    virtual bool offer_updated_guide();
    // ==== Start-up mission and usage journal: END ====

    // ==== Replay control and strict mode: BEGIN (main_window_replay*.cpp) ====
    // A real pause of the replay: every chart paused, the Play icon, the account timer stopped.
    // Callers that mean "pause" use it; the play/pause toggle may restart or open a guide.
    void pause_replay();
    // A chart's replay started or paused: when it is the master, `is_running` and the play
    // button's icon take its state, and a pause stops the account timer.
    void _on_replay_running_changed(ChartWidget* chart, bool running);
    virtual void _safe_start_backtest();
    void _safe_start_backtest_after_jump();
    // Level training waits for a start point: the start notice in place of Play, BUY or SELL.
    virtual void _show_level_start_required();
    // Run 400 ms after level training is switched on.
    void _prompt_level_start_after_toggle();
    // The end of the data of a locked level-training replay (scheduled by the master).
    void _handle_training_replay_end();
    // The two replay locks: the fund challenge's strict mode and the level start-point lock.
    QString _fund_challenge_current_source_path() const;
    QString _fund_challenge_locked_source_path() const;
    // A challenge runs and its own data file is not at its locked path.
    bool _fund_challenge_source_missing() const;
    QString _training_symbol_key(const std::optional<QString>& symbol = std::nullopt) const;
    void _save_training_replay_lock_state();
    void _clear_training_replay_lock(bool save = true);
    // The start notice: queued once per symbol after a load, deferred while a modal window is open.
    void _queue_training_start_notice(int delay_ms = 280, bool allow_without_data = false);
    void _show_training_start_notice();
    // The fund challenge's strict mode.
    bool _fund_challenge_can_start_strict(bool show_message = true);
    std::pair<std::optional<DateTime>, double> _choose_fund_challenge_random_anchor();
    bool _activate_fund_challenge_strict_mode(bool randomize = false);
    void _clear_fund_challenge_strict_state();
    void _apply_fund_challenge_time_privacy(bool enabled);
    void _sync_training_replay_lock_ui();
    // The followers' offset read from the offset field's text when it changes.
    void _note_follower_offset(const QString& text);
    // Data loaded: a data processor with a non-empty tick frame.
    bool _has_loaded_data() const;
    // Other areas: reaction training, the session journal, the speed limits and
    // the session restore's start-date setter.
    virtual bool _reaction_training_active();
    virtual void _mark_session_mode_activity(const QString& mode);
    virtual void _safe_set_start_date(const QDateTime& value);
    // ==== Replay control and strict mode: END ====

    // ==== Replay point and speed: BEGIN (main_window_replay_start.cpp, main_window_replay_point.cpp,
    // main_window_replay_speed.cpp) ====
    // The start (none: the start-date field's) applied to the loaded data; a moved low-memory
    // window hands its frame to the engine and marks every chart's tick arrays stale.
    void update_start_date(const std::optional<QDateTime>& qdt = std::nullopt);
    void handle_filter_result(const TickFrame& filtered, const QString& error);
    // Picking the replay start on the first chart: a band and a line follow the mouse, a left
    // click on a candle writes its time into the start-date field and queues the refresh.
    void _clear_replay_point_overlay();
    std::optional<long long> _replay_point_index_from_scene_pos(QPointF scene_pos);
    void _on_replay_point_mouse_moved(QPointF scene_pos);
    void _on_replay_point_mouse_clicked(plot::MouseClickEvent* event);
    // The history table's jump to the close of a trade, given by its close-time cell as read when
    // its row was right-clicked; the second step runs 150 ms later.
    void on_view_trade_history_chart(const QString& close_time_text);
    void jump_to_specific_time_for_history(DateTime target_time);
    void _continue_history_jump(DateTime target_time);
    // The jump's second step once its forward check answered Clear: the master time and the field
    // moved to `target`, then the refresh.
    void _land_history_jump(DateTime target);
    // Where the history jump to a trade closed at `close_time` lands: one candle of the active
    // chart past it, within the data.
    DateTime _history_jump_target(DateTime close_time);
    static long long _timeframe_to_minutes(const std::optional<QString>& tf);
    long long _get_timeframe_offset_minutes();
    // Speed caps by profile and level; the slider's lock by the trading lock and reaction mode.
    virtual void _sync_speed_slider_enabled();
    void _update_speed_value_label(std::optional<int> value = std::nullopt);
    // ==== Replay point and speed: END ====

    // ==== Session restore: BEGIN (main_window_restore*.cpp) ====
    // The progress overlay over the central widget: built once, shown and finished many times.
    QWidget* _ensure_restore_overlay();
    void _advance_restore_spinner();
    // Whether `run_id` is the restore run in force (a later load replaces a run).
    void _restore_later(int delay_ms, std::function<void()> step);
    // Order overlays of every chart redrawn now and, with `repeat`, 80, 220 and 500 ms later.
    void _refresh_restored_order_overlays(bool repeat = true);
    // The workspace's charts, one per event-loop turn, then `done_callback` exactly once.
    virtual void _restore_workspace_charts_v2(const json::Value* workspace, double time_offset_hours,
                                              std::function<void()> done_callback);
    // The workspace's account lists and figures and its training sessions; returns what the
    // workspace file (or the backup read in its place) gave the account, none without one.
    virtual std::optional<RestoredFile> _apply_workspace_core_v2(const json::Value* workspace, double time_offset_hours);
    // The main window's geometry, splitters, tab, speed and show state.
    virtual void _restore_workspace_ui_state(const json::Value* workspace);
    // The active chart's indicators and drawings from the symbol-state file, in small batches.
    virtual void _restore_visual_state_staged(const QString& file_path, double time_offset_hours,
                                              std::function<void()> done_callback);
    // A chart sub-window's saved state: view end, window size, window geometry, auto-Y.
    void _restore_chart_window_state_v2(ChartWidget* chart, const json::Value& entry, double time_offset_hours);
    // The timeframe buttons' check moved without a change signal.
    virtual void set_tf_button(const QString& timeframe);
    // ==== Session restore: END ====

    // ==== Data file loading: BEGIN (main_window_data_*.cpp) ====
    // The data selector: its rows rebuilt from the disk and the dataset catalogue, and its
    // current entry moved without letting the move start a load.
    virtual void load_available_files(bool preserve_current = true);
    void _select_file_combo_for_path(const QString& file_path);
    void _restore_file_combo_to_current_source();
    // A pick in the selector, and the one road from the open data file to another one.
    virtual void on_file_selected(const QString& text);
    virtual void _switch_to_data_path(const QString& file_path, bool ask_confirmation = true,
                                      bool force_reload = false);
    // The loader's start (refused while another start is under way) and its end. Without
    // `use_saved_anchor` the load is placed without the file's saved replay time.
    void load_file_from_path(const QString& file_path, bool use_saved_anchor = true);
    // Names the file current and starts its load at `anchor`; a refusal is shown.
    void _open_data_file(const QString& file_path, std::optional<DateTime> anchor);
    // The lock of a data file's saved state (SavedStateLock): the one this window holds for it
    // already, taken out of its place, else taken now. Absent when another running program
    // holds it: the trader is told which, and the file must not be loaded.
    std::optional<SavedStateClaim> _claim_saved_state(const QString& file_path);
    // Keeps the claim's lock while its file is loaded, in place of the one held before (or, for a
    // file loaded without one, which file that is).
    void _hold_saved_state(SavedStateClaim claim);
    // Whether the loaded file's saved state may be saved now. A file loaded while its lock could
    // not be made asks for it again first: taken, it is held from then on; held by another
    // program, which has its own account of the file since, nothing more of it is saved here and
    // the trader is told once. The attempt is the load's own small file operation, on the window's
    // thread, where the lock is kept, before any copy goes to the writer.
    bool _may_save_loaded_file_state();
    // Whether another program took the loaded file since: from its notice on, nothing more of the
    // file is saved and the desk refuses every booking with the notice's words, until the file is
    // loaded again (or another one is).
    bool loaded_file_taken() const { return _saved_state_taken; }
    // The desk takes bookings again, asking before each one while the loaded file has no lock.
    void _let_loaded_file_book();
    // The gate the desk asks before a booking on a file loaded without its lock: none while the
    // file may be saved (its lock taken now or still not to be made), else the notice's words.
    std::optional<QString> _refusal_before_booking();
    // The desk's refusals that have no result to tell them with, told in the words they carry.
    void _listen_to_refused_bookings();
    // The start-up restore loads nothing: another running program holds its last file.
    void _start_refused_its_last_file() { _start_refused_last_file = true; }
    std::optional<QString> _saved_state_lock_path_for_file(const QString& file_path) const;
    // Back to an empty replay state; threads stopped cooperatively, charts closed (on `gone`).
    void reset_app();
    // What the window does on the data session's announcements.
    void _listen_to_data_session();
    // The selector rebuilt at the end of each manifest fetch the dataset catalogue announces.
    void _listen_to_dataset_catalogue();
    void _on_data_loaded(const QString& symbol, const DataRange& range);
    void _on_data_failed(const QString& file, const QString& reason);
    void _on_data_gone(const QString& file);
    // The loaded source's name: the current file, else the selector's text.
    QString _loaded_source_name() const;
    // The symbol of a data file's name when the engine knows it; absent after a popup.
    std::optional<QString> infer_symbol_from_filename(const QString& filename);
    static bool is_vn_stock_file(const QString& filename);
    void update_trading_system_ui();
    // The loader's one result; `loader` is the thread that sent it (its tick arrays and window).
    virtual void handle_file_load_result(const FileLoadResult& result, FileThread* loader = nullptr);
    // The replay paused on every chart before a switch (Play icon, account timer stopped).
    virtual void _pause_replay_before_switch();
    // Dataset catalogue as the selector reads it (main_window_datasets.cpp).
    QString _tessaro_descriptor_path(const QString& symbol) const;
    struct LocalDescriptor {
        QString path;
        QVariantMap meta;
    };
    std::map<QString, LocalDescriptor> _tessaro_local_descriptors() const;
    bool _tessaro_is_used(const QString& symbol) const;
    std::pair<std::optional<DateTime>, std::optional<DateTime>> _tessaro_local_coverage(
        const QString& symbol, const QVariantMap& meta) const;
    void _mark_tessaro_dataset_used(const QString& file_path);
    virtual void _start_tessaro_symbol_sync(const QString& symbol);
    // The program's sample files ("datademo" beside the program).
    virtual QString _demo_data_dir() const;
    // Workspace and symbol state: the per-file paths and the saved replay time; the saves,
    // the snapshot and the reads are in the block "Workspace and symbol state" below. The root is
    // empty when no per-user folder can be used (nothing is then saved).
    virtual QString _runtime_state_root() const;
    static QString _runtime_state_key(const QString& file_path);
    std::optional<QString> _symbol_state_path_for_file(const QString& file_path = QString()) const;
    std::optional<QString> _workspace_path_for_file(const QString& file_path = QString()) const;
    virtual std::optional<DateTime> _workspace_anchor_for_file(const QString& file_path);
    // Session restore: the overlay's status and the hand-over after a load.
    virtual void _set_restore_status(const QString& message, const std::optional<QString>& hint = std::nullopt);
    virtual void _finish_restore_overlay();
    virtual void _on_restore_file_progress(int value);
    virtual void restore_after_load();
    // Replay locks as the data loading asks them (the strict and date-lock tests are the chart
    // windows' below).
    virtual bool _fund_challenge_source_matches(const QString& path) const;
    virtual void _prepare_training_replay_for_loaded_symbol(const QString& symbol);
    // Positions panel.
    virtual void refresh_all_tables_and_stats();
    // ==== Data file loading: END ====

    // ==== Account bar, stop-out and lock gating: BEGIN (main_window_account*.cpp, main_window_locks.cpp) ====
    // The master chart's quotes (else the first chart's) into the engine: (bid, ask), or
    // (none, none) with the engine untouched when either is not finite and above 0.
    std::pair<std::optional<double>, std::optional<double>> _sync_trading_quotes_from_master_chart();
    // A stop-out the desk booked at a tick: its report waits for the step or walk to end (and
    // for skip mode to end), then comes with the level consequence, the sound and the box.
    void _on_stopped_out(const StopOutBooking& booking);
    void _report_waiting_stop_out();
    void _report_stop_out(const StopOutBooking& booking);
    // The level consequence of a stop-out as the report's rich-text paragraph.
    QString _stop_out_level_consequence();
    void _tell_stop_out_left_open(size_t closed_count);
    // The lock tick's second half: controls, badge, wallet and the trading lock of BUY and SELL.
    // Returns the trading lock's line for BUY's and SELL's tooltips while that lock holds.
    std::optional<QString> _gate_controls(DateTime now, bool is_locked, const QString& reason, bool lock_funding_active);
    // BUY's and SELL's tooltips and locked look: the shortcut, and after it why a lock disables
    // them (`why`), or the shortcut alone again once no lock does. While the level waits for its
    // start they stay enabled for its guide: a lock still draws them locked, and their tooltips
    // name it first and the level's hint after it.
    void _tell_order_lock(const std::optional<QString>& why);
    // Play's tooltip: its own, and after it why a penalty lock or a mode that drives the replay
    // holds it (`why`); its own again once nothing does. While the level waits for its start the
    // tooltip is the level's.
    void _tell_play_lock(const std::optional<QString>& why);
    // Play, BUY and SELL take their own tips back (with what still holds BUY and SELL) once the
    // level no longer waits for its start.
    void _drop_level_start_hint();
    // Gives the top strip's countdown the width of its widest text in the interface language.
    void _keep_lock_countdown_room();
    // The sound service the account bar plays on (the window's `sound`).
    virtual SoundManager* _account_sound();
    // Reaction training as the gating asks it: orders allowed, and its own controls.
    virtual bool _reaction_order_allowed();
    virtual void _apply_reaction_controls();
    // ==== Account bar, stop-out and lock gating: END ====

    // ==== Training modes and reaction training: BEGIN (main_window_training*.cpp) ====
    // The lowest replay speed of `mode` (empty: the mode in force).
    int _reaction_min_speed(const QString& mode) const;
    void toggle_training_mode(const QString& mode, bool from_timer = false);
    void start_center_countdown(const QString& mode);
    void update_center_count();
    void finish_center_countdown();
    void finalize_start_training();
    void update_training_checkbox_if_open();
    // The trade-window cycle of Medium and Hard.
    void start_psycho_mode(int trade_time_s = 60, int delay_min_s = 5, int delay_max_s = 15, bool flash = false);
    void start_psycho_delay(bool flash);
    void start_psycho_countdown(bool flash);
    void continuous_flash();
    void stop_psycho_countdown();
    void stop_psycho_mode();
    void flash_buttons(int times = 4);
    // The engine's locks as reaction training reads them; both fail open.
    bool _reaction_entry_blocked_by_system();
    bool _reaction_replay_hard_locked();
    // True when a jump was started (its completion follows by timer).
    bool jump_to_random_day(bool internal_reaction = false);
    std::optional<DateTime> _choose_reaction_random_anchor();
    // The plain jump's day choice, run 100 ms after the pause; `finish` restarts the replay.
    void _continue_after_pause(const std::function<void()>& finish);
    // The plain jump to the day chosen, once the checks allow it (asked again after a look).
    void _land_random_day(DateTime new_start, const QString& timeframe, const std::function<void()>& finish);
    // The reaction jump to `anchor` once the checks allow it; false, with the jump ended, when
    // they refuse it (the session then starts where the replay stands).
    bool _land_reaction_jump(DateTime anchor);
    void show_training_report();
    // The session trades between `start` and `end` and their figures: the one source of the
    // session record and of the report.
    SessionFigures _training_session_figures(DateTime start, DateTime end);
    // ==== Training modes and reaction training: END ====

    // ==== Level rules and level windows ====
    // True when a level lock that outlives switching level training off refuses an order now
    // (the referee then announces its notice, which the window shows once per cause).
    bool _inactive_level_lock_refuses_order();
    // What the trader's level asks of an order about to be entered, for BUY and SELL, the order
    // form and the chart's pending dialogs alike: the level's words while it opens no order (the
    // inactive level lock, the start point still awaited, the observation stage), told as BUY tells
    // them when `telling` says so, and the stop-loss, take-profit and limits of its checks.
    LevelOrderRules level_order_rules(LevelLockTelling telling);
    // The level's open-position rule as the trader reads it, while level training sets the limit
    // (the observation stage with its watching time still to go, or the most positions open at a
    // time); none outside level training.
    std::optional<QString> level_position_rule() const;
    // The words of the level_order_rules lock, told when `tell`.
    std::optional<QString> _level_order_lock(bool tell);
    // What the window shows of the referee's announcements: a violation's reset (the
    // restrictions, the level icon, the settings dialog's restrictions, the lock countdown, the
    // message) and a level passed (the same, the speed caps, the saved settings, the story).
    void _show_violation_reset(const ViolationResetOutcome& outcome);
    void _show_level_passed(long long completed_level, long long new_level);
    void _load_level_windows();
    // The balance a fresh level's drawdown is measured from: the account's, 0 without an engine.
    double _level_balance() const;
    // The owner writes the level's progress into the settings held in memory.
    void _store_level_progress();
    // Shows what the level's owner announces.
    void _listen_to_level_progress();
    void _listen_to_level_referee();
    void _set_level_training_active(bool enabled);
    // The hidden settings dialog a reset or level-up builds from the current settings.
    std::unique_ptr<SettingsDialogHandle> _make_hidden_settings_dialog();
    // The owner of the level, its practice time, counters, streak, pause and windows.
    LevelProgress& level_progress() { return _level_progress; }
    const LevelProgress& level_progress() const { return _level_progress; }
    // The referee of the level's rules on each close and on the practice clock; made with the desk.
    LevelReferee& level_referee() { return *_level_referee; }
    // The replay speed caps of the level and the level-up story once nothing else is on show.
    virtual void apply_speed_restrictions(bool force_max = false);
    virtual void _show_level_up_story_when_clear(long long completed_level, long long new_level);
    // ==== Level rules and level windows: END ====
    // ==== Level status bar ====
    // The level roadmap dialog, run modally.
    virtual void show_progress_dialog();
    // ==== Level status bar: END ====
    // ==== Fund-challenge HUD bar ====
    // Opens the fund-challenge info dialog on a click of the bar.
    virtual void show_fund_challenge_info();
    // ==== Fund-challenge HUD bar: END ====
    // ==== Dataset catalogue and sync request: BEGIN (main_window_dataset_sync.cpp) ====
    // The completion slot of every dataset worker and the progress slot of a sync.
    void _on_tessaro_data_thread_completed(const QString& action, bool success,
                                           const std::shared_ptr<const json::Document>& payload,
                                           const QString& message);
    void _on_tessaro_sync_progress(int value, const QString& message);
    // Each forgets `worker` in the data session and in the catalogue (a late `finished` of an
    // older worker leaves a newer one in flight there).
    void _release_tessaro_manifest_thread(QThread* worker);
    void _release_tessaro_sync_thread(QThread* worker);
    // The request with a range; absent ends open the range dialog.
    virtual void _start_tessaro_symbol_sync(const QString& symbol, const std::optional<DateTime>& start_date,
                                            const std::optional<DateTime>& end_date);
    // The overlay's progress bar, once the overlay exists.
    QProgressBar* _restore_progress() const;
    // ==== Dataset catalogue and sync request: END ====
    // ==== Data centre and user-file import: BEGIN (main_window_data_centre.cpp) ====
    // Refused during a fund challenge; else the modal window over local and server data.
    virtual void show_tessaro_data_center();
    // Adds one CSV or Parquet file to the data folder, only when it loads (main_window_data_import.cpp).
    virtual void download_file();
    // ==== Data centre and user-file import: END ====
    // ==== Order entry: BEGIN (main_window_orders.cpp) ====
    // Builds and shows the non-modal order dialog for "buy" or "sell" on the master chart.
    virtual void open_order_with_sl_tp(const QString& order_type);
    // Whether one-click orders are free at the trader's level (always outside level training).
    bool _one_click_free_at_level() const;
    // ==== Order entry: END ====
    // ==== The desk's listeners: BEGIN (main_window_desk.cpp) ====
    // What the window does when the desk announces: the charts' and speakers' reactions. The
    // panels listen on their own; the history follows a close the trader made after them.
    void _listen_to_desk();
    // Builds the positions panel and the account bar (in this order, so that a step refreshes the
    // table before the bar) with their services, before the layout places their widgets.
    void _build_trading_panels();
    // The history tables rebuilt after a close the trader made, once the panels above have shown it.
    void _follow_trader_closes_in_history();
    // ==== The desk's listeners: END ====
    // ==== Positions panel: BEGIN (main_window_positions.cpp, src/app/positions/) ====
    // The row buttons: each acts on the position (trade id) or pending order (record identity)
    // its row showed, found again when clicked; `index` is the place the row was built with.
    virtual void close_position_at_index(int index);
    virtual void close_all_positions();
    virtual void cancel_pending_order(int idx);
    std::unique_ptr<CloseOrderDialog> _make_close_dialog(int pos_idx, bool is_all);
    // The same themed dialog for a double click on a chart's entry line.
    CloseOrderDialogFactory _chart_close_dialog_factory();
    // The close and cancel steps behind the buttons, and the message of a refusal.
    void _close_position_by_id(int index, const std::optional<QString>& trade_id);
    void _cancel_pending_by_identity(uint64_t identity);
    bool _manual_close_locked();
    void _tell_close_refusal(const ActionResult& result);
    // Position editing dialogs: the Trailing SL button of a row.
    virtual void show_trailing_sl_dialog(int idx);
    // ==== Positions panel: END ====
    // ==== Position editing dialogs and columns: BEGIN (main_window_position_editing.cpp, src/app/positions/) ====
    // A right click on a stop-loss or take-profit cell of an open position: the SL/TP editor.
    virtual void show_sl_tp_context_menu(const QPoint& pos);
    int _run_position_dialog(QDialog& dialog);
    // The base of every percentage of the editing dialogs: the order form's (risk_equity_base).
    double _position_equity_base();
    // ==== Position editing dialogs and columns: END ====
    // ---- fund challenge flow ----
    // (main_window_fund_challenge*.cpp; the owner is trading/challenge_session.h)
    // Whether a challenge runs, as its owner says.
    bool fund_challenge_on() const;
    // The end check after a closed trade and the two outcomes, as the owner makes them.
    virtual void check_fund_challenge_violation(double trade_profit);
    virtual void _handle_fund_pass();
    virtual void _handle_fund_failure(const QString& reason);
    // The outcome boxes of the owner's announcement; the answer goes back to the owner.
    void _show_fund_outcome(FundEndVerdict verdict, const QString& reason, long long streak, bool locking);
    long long get_consecutive_fund_fail_count();
    // The 15-minute lock after three failures in a row: (locked, "Đang khóa (<m> phút còn lại)").
    std::pair<bool, QString> is_fund_challenge_locked();
    void start_fund_lock_countdown();
    void clear_fund_lock();
    // The lock's second shown on an open settings dialog's check box (none: released).
    void _show_fund_lock(std::optional<int64_t> seconds_left);
    // A new run of the same challenge, or the challenge switched off with its own positions and
    // pending orders (stop_fund_challenge_with_orders); neither shows a message of its own, except
    // a reset that cannot be formed.
    virtual void reset_fund_challenge_session();
    virtual void disable_fund_challenge_mode();
    void _clear_internal_fund_variables();
    // The running challenge's own open positions and pending orders (the master chart's); none
    // while no challenge runs.
    std::pair<int, int> fund_challenge_orders() const;
    // The failed run's box names what it still holds ("\n\nTài khoản Challenge đang có …"): it
    // goes with the run, whether the trader restarts or stops; empty when nothing is open.
    QString _failed_run_orders_text() const;
    // The switch off (the practice centre's, the end of a run): a running challenge's positions
    // closed at the current quotes and its pending orders cancelled before the switch, then the
    // close, the history and the switch written in one save. Fails, with the challenge still on,
    // when any stays open.
    ActionResult stop_fund_challenge_with_orders();
    // At the end of a restore: positions a challenge left open with no challenge running (an
    // older program's stop, the settings dialog's switch) closed into the challenge's history at
    // the first quote, the trader told.
    void _close_stranded_challenge_positions();
    // At the end of a restore, before the replay steps on: pending orders of a challenge with no
    // challenge running (a kill after the switch off reached the disk and before their cancel did)
    // cancelled, the trader told; none fills into the practice account.
    void _cancel_stranded_challenge_orders();
    // The challenge's own positions closed at the quote of now, noted as closed by its switch off.
    ActionResult _close_challenge_positions();
    // The running challenge's own positions closed at the quote of now and its pending orders
    // cancelled, as a run that ends takes them (the switch off, a restart after a failure); fails
    // naming what stays open.
    ActionResult _end_fund_challenge_orders();
    // The master's quote and replay time of this moment, for a close the window makes on its own
    // (a challenge's start or stop); none without a usable quote.
    struct ClosingQuote {
        double bid = 0.0;
        double ask = 0.0;
        std::optional<DateTime> time;
    };
    std::optional<ClosingQuote> _closing_quote();
    // Every pending order of the master chart cancelled with its line; fails naming how many stay.
    ActionResult _cancel_master_pending_orders();
    // The wallet button's own form (menu, instant popup, icon or "¤").
    void _set_wallet_button_mode();
    // The training centre's results history: the info dialog in its history-only form.
    virtual void show_fund_challenge_history(QWidget* owner = nullptr);
    // ---- end fund challenge flow ----
    // ---- practice centre ----
    // Starts the fund challenge's strict mode in a later turn of the event loop; when it refuses,
    // the trader is told and the challenge is switched off again.
    void _start_fund_challenge_strict_later(bool randomize);
    // ---- end practice centre ----

    // ---- settings tools ----
    // The wipe of the open file: the engine's account and histories, the practice state; then
    // the tables and charts refreshed and the wiped state saved at once (sessions written empty).
    void _wipe_open_file_state();
    void _refresh_after_open_file_wipe();
    // The profile, level progress and capital-discipline figures of a new trader.
    void _reset_profile_progress();
    // `is_resetting`, `_skip_persistence_on_close` and the workspace autosave around a full reset.
    void _prepare_config_reset(bool active);
    // settings.ini back to its first-run sections, keeping the data setup.
    void _reset_app_config();
    // Tells a failed settings save (or forgets the last failure after one that succeeded).
    void _settle_settings_save(const std::optional<QString>& failure);
    // Starts the program anew (same executable and arguments, in its own folder) and closes
    // this window, which saves nothing.
    void _restart_after_reset();
    // ---- end settings tools ----

    // ---- onboarding survey and guided tour ----
    // Runs the survey modally; its finish applies the result. The profile reset of the settings
    // dialog calls it directly, without the welcome box.
    virtual void init_onboarding_survey();
    // Applies a finished survey: the profile, the fresh level path, the funding figures, the
    // save and the roadmap story.
    virtual void show_profile_result_popup(const QString& profile, const struct UserSurveyResult& answers);
    // The roadmap form of the level story shown after a survey.
    virtual void _show_survey_roadmap_story(const QString& profile, long long level);
    // Whether the last save put the applied survey into the file on disk.
    virtual bool _survey_result_saved();
    // The guided tour: its steps, the step card and the pulsing frame of the current control.
    void next_guide_step();
    void highlight_widget(QWidget* widget, const QColor& highlight_color = QColor(255, 100, 0));
    void remove_highlight();
    // ---- end onboarding survey and guided tour ----
signals:
    void startup_ready();
    // After the last of the start's one-off steps, and after `startup_ready`: a separate point,
    // which neither moves start-up's report nor any step's delay.
    void startup_steps_ran();
    void file_load_result(const tessaro::FileLoadResult& result);
    void filter_result(const QVariant& filtered_data, const QString& message);
    void status_update(const QString& text);

protected:
    // Builds every control of the window, once, from the constructor.
    virtual void setup_ui();
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void read_profile_settings();  // constructor step 16
    void remove_stale_catalogue_files();
    void arm_startup_steps();
    void _startup_step_armed();
    void _startup_step_ran();
    void _announce_startup_steps_if_done();
    void apply_theme_table(const Theme& theme);
    bool handle_restricted_key(QKeyEvent* event);
    bool handle_normal_key(QKeyEvent* event);
    void toggle_full_screen();
    void select_m1_timeframe();
    // The stretches of setup_ui, in build order.
    void build_data_controls(QHBoxLayout* toolbar_layout);
    void build_chart_controls(QHBoxLayout* toolbar_layout);
    void build_indicator_controls(QHBoxLayout* toolbar_layout);
    void build_toolbar_end(QHBoxLayout* toolbar_layout);
    void build_strategy_and_replay(QHBoxLayout* left_controls);
    // The strategy row's line, under the control strip.
    void build_strategy_refusal_line(QVBoxLayout* trading_layout);
    void build_order_strip(QHBoxLayout* left_controls, QHBoxLayout* center_order_layout);
    void build_account_cards(QHBoxLayout* right_status_layout);
    void build_tabs(QVBoxLayout* trading_layout);
    // The replay bar moved to its place over the chart area, or hidden where it has no room.
    void _place_replay_overlay();

    // ==== The window's own state, in the order of the concerns above ====
    // Start-up: the welcome sound waits for the first chart paint (it plays once).
    bool _welcome_sound_due = false;
    // Plug-in indicators: the first scan waits for the first chart paint or the start's end.
    bool _external_scan_due = false;
    // Deposits and withdrawals booked while no data file is open. The first file's account takes
    // them over once its saved state is restored (a file switch resets the account, and the
    // funding cycle has counted them already); an entry the account still holds is not added twice.
    std::vector<FundingRecord> _funding_booked_without_file;
    // Strategy library: the strategy in force, and whether an unreadable file was told.
    std::optional<QString> current_strategy_name;
    bool _strategy_library_unreadable_told = false;
    // Set before a close that must write nothing (a full reset, an update's installation).
    bool _skip_persistence_on_close = false;
    // A replay change the fund challenge's strict mode makes itself, which its lock lets through.
    bool _fund_challenge_internal_replay_change = false;
    // The failed saves told so far (main_window_workspace.cpp).
    SaveFailures _save_failures;
    // While the close saves, a failed save is asked about by the close instead of being told
    // with a promise to try again.
    bool _saving_for_close = false;
    bool _quit_without_saving = false;
    // Set for the close a request to end the program makes: whether its question can be answered.
    std::function<bool()> _termination_can_ask;
    // The session mark found at the start (the last session's late changes were lost), with
    // what its close named as not saved; none when there was no mark.
    std::optional<QStringList> _last_session_unsaved;
    // What this session's mark says and the bookings it follows; not open when there is none to
    // rewrite (not written at the start, or taken by a close). Shared with the writes of the saves,
    // which may outlive the window.
    std::shared_ptr<SessionMark> _session_mark;
    // The exit review and the quit button of the close's question while they are open: a request
    // to end the program ends the one and times out the other.
    QPointer<QDialog> _open_exit_review;
    QPointer<QAbstractButton> _unsaved_close_quit;
    bool _rejected_settings_told = false;
    // What the restore under way set aside, per stored file, until it is told; what was told.
    struct RefusedStoredFile {
        QString stored_path;
        QString kept_as;  // the copy's path; empty when it could not be made
        QString failure;  // why it could not
        std::vector<RefusedValue> refused;
        bool told = false;  // the same refusal of the unchanged file was told before
        bool whole = false;  // nothing of it could be read: it is set aside, not read again
        QString stood_in;    // the copy read in its place; empty for none
    };
    std::vector<RefusedStoredFile> _refused_untold;
    std::set<QString> _refused_told;
    // The desk's hold of the stop-out was told since the last restore set it.
    bool _stop_out_hold_told = false;
    // During a restore's account step, each stored file's account for the other file's restore:
    // what one refuses comes from the other where that holds it sound.
    std::shared_ptr<const StoredAccount> _stand_ins_from_workspace;
    std::shared_ptr<const StoredAccount> _stand_ins_from_state;
    // How long the close waits for each running worker (ms) on each path.
    int close_thread_wait_ms = 2000;
    int close_thread_wait_no_persistence_ms = 1500;
    // The guide keys that could not be read were reported once.
    bool _guide_keys_unreadable_told = false;
    // Level training's start guide is open; its notice is queued behind a modal window.
    bool _level_start_guide_open = false;
    bool _level_start_notice_scheduled = false;
    bool hide_labels_axes = false;
    // The follower step's memory: the master step followed last and a pending redraw batch.
    std::optional<long long> _last_synced_step;
    bool _ui_batch_scheduled = false;
    // The followers' offset in minutes, read from the offset field when its text changes.
    long long _follower_offset_minutes = 0;
    // The offset text from before strict mode put "0" into the field.
    std::optional<QString> _fund_challenge_prev_offset;
    // The replay start is being picked on the first chart.
    bool _replay_point_mode = false;
    // The speed cap; none until the caps are first applied (then 30 counts).
    std::optional<int> current_max_speed;
    // The speed the value label shows (a held line's slowed speed may differ from the slider's),
    // coloured again for a new theme's ground; none before it first showed one.
    std::optional<int> _speed_value_shown;
    // Session restore: whether the account timer ran when the overlay stopped it.
    bool _restore_equity_timer_was_active = false;
    // The file whose symbol had no asset entry: loading it again is not "the same file".
    std::optional<QString> _unsupported_asset_file;
    // The lock of the loaded data file's saved state; let go when the file is unloaded.
    std::unique_ptr<SavedStateLock> _saved_state_lock;
    // The start-up restore found its last file held by another program and loaded nothing: until
    // the trader picks a file, the settings keep naming that one, so the next start tries it again.
    bool _start_refused_last_file = false;
    // The loaded file, while it is held without its lock (no lock file could be made).
    std::optional<QString> _unlocked_saved_state;
    // Another program took the lock of the file loaded without it: its state is saved no more
    // until the file is loaded again.
    bool _saved_state_taken = false;
    // Positions a stop-out could not close that the user has been told of; the report's box is
    // open; the level consequence's paragraph.
    std::set<QString> _stop_out_open_reported;
    bool _stop_out_box_open = false;
    QString _stop_out_penalty_html;
    // The stop-outs booked whose reports have not come yet, and who values the account for the desk.
    std::vector<StopOutBooking> _stop_out_waiting;
    std::unique_ptr<StopOutJudge> _stop_out_judge;
    // Why a lock holds BUY and SELL, as last told on them.
    std::optional<QString> _order_lock_shown;
    // Whether Play's tooltip says why something holds it.
    bool _play_lock_shown = false;
    // Whether Play, BUY and SELL show the level's start hint in place of their own tips.
    bool _level_start_hint_shown = false;
    // BUY's and SELL's look: the corner radius (the layout's, or the reaction practice's once it
    // styled them) and whether a blink step shows.
    int _order_button_corner_px = ORDER_BUTTON_CORNER_PX;
    bool _order_buttons_blink = false;
    // Training modes. Raised by a mode switch, a new countdown and the end of the cycle: a
    // deferred step of the training state runs only while the value it was scheduled with still
    // holds.
    unsigned long long _training_generation = 0;
    // The centre countdown's count and the mode it starts.
    int pre_count = 0;
    QString mode_to_start;
    // The trade-window cycle of Medium and Hard: its window (ms), its waits (s) and its start.
    long long psycho_trade_time = 60000;
    int psycho_delay_min = 5;
    int psycho_delay_max = 15;
    long long psycho_start_ms = 0;
    bool _reaction_random_jump_pending = false;
    bool _training_duration_told = false;
    // Set by the wipe for its one save: the symbol state then writes an empty session list.
    bool _save_empty_training_sessions = false;
    // The guided tour's steps and the step on show (-1 before the first).
    std::vector<GuideStep> guide_steps;
    int current_step = -1;
    // ==== end of the window's own state ====

    // ==== The objects the window made, in the order of the concerns above ====
    // The settings dialog open now, or the last one opened.
    std::unique_ptr<SettingsDialogHandle> settings_dialog;
    // The watch on the first chart paint that the welcome sound waits for.
    QPointer<QObject> _welcome_paint_watch;
    // Application updates: the flow, made at its first use.
    AppUpdateFlow* _app_updates = nullptr;
    // The charts' saved looks; without one, charts have no saved indicators or drawings.
    std::shared_ptr<ChartLookManagers> chart_look_managers;
    // Replay point: the chart the start is picked on; its band and line are owned by that
    // chart's candle plot while the mode is on (and deleted with it).
    QPointer<ChartWidget> _replay_cut_chart;
    plot::RegionBand* _replay_cut_region = nullptr;
    plot::InfiniteLine* _replay_cut_line = nullptr;
    // The look ahead of the forward moves (a child of the window, made at its first use), and the
    // step of the move that waits for its answer.
    ReplayGapCheck* _replay_gap_check = nullptr;
    std::function<void()> _forward_move_waiting;
    // The history tables and the statistics page own their tables, menus, seams and state; the
    // window builds them in the layout, answers their services and wires them. Their services.
    std::unique_ptr<HistoryPanelServices> _history_services;
    std::unique_ptr<StatsPanelServices> _stats_services;
    // Training modes: the centre countdown's label while it counts.
    QPointer<QLabel> countdown_overlay;
    // Order entry: the order dialogs open now; each is deleted once it has finished.
    std::vector<QPointer<QObject>> _order_dialogs;
    // The positions table's and the account bar's services.
    std::unique_ptr<PositionsPanelServices> _positions_services;
    std::unique_ptr<AccountBarServices> _account_bar_services;
    // The guided tour: the step card, the pulsing frame of the current control and the frame's
    // opacity animation (a QPropertyAnimation); the timer of the start-up mission check a
    // finished tour schedules (a new tour cancels it).
    QPointer<class GuideTooltip> tooltip;
    QPointer<QLabel> current_overlay;
    QPointer<QObject> current_animation;
    QPointer<QObject> _guide_mission_timer;
    // ==== end of the objects the window made ====

    WindowOptions _options;
    std::unique_ptr<TradingHost> _trading_host;
    std::unique_ptr<LevelRefereeHost> _level_referee_host;
    std::unique_ptr<LevelReferee> _level_referee;
    std::unique_ptr<ChartHost> _chart_host;
    std::unique_ptr<ConfigHost> _config_host;
    std::unique_ptr<ConfigEngine> _config_engine;
    std::shared_ptr<ChartSubWindowHost> _chart_sub_window_host;
    LevelProgress _level_progress;
};

}  // namespace tessaro
