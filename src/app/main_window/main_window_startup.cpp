// Construction of the main window: the application state, the settings, the shared services, the
// layout and theme, the timers and the deferred start-up steps, in the order later steps rely on.

#include "app/account_bar/account_bar.h"
#include "app/positions/positions_panel.h"
#include "app/constants.h"
#include "app/history/history_panel.h"
#include "app/account_bar/account_bar_services.h"
#include "app/history/history_panel_services.h"
#include "app/positions/positions_panel_services.h"
#include "app/statistics/stats_panel_services.h"
#include "app/main_window.h"
#include "app/main_window/progress_overlay.h"
#include "app/main_window/window_data_processor.h"
#include "app/main_window/window_chart_look_managers.h"
#include "app/main_window/main_window_layout_p.h"
#include "app/main_window/main_window_p.h"
#include "app/workspace_store/session_mark.h"
#include "app/workspace_store/workspace_store.h"
#include "data/data_processor.h"
#include "persistence/app_config.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/desktop/desktop_paths.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/datetime_parser.h"
#include "support/folders.h"
#include "support/themes.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "training/level_referee.h"
#include "training/level_requirements.h"
#include "widgets/desktop_sound_manager.h"
#include "widgets/screen_room.h"
#include "widgets/tinted_media_style.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QTimer>
#include <QUuid>

#include <cmath>

namespace tessaro {

namespace detail {

namespace {

void report_bad_value(const char* section, const char* key, const Error& e, const QString& fallback) {
    write_core_line(QStringLiteral("Giá trị [%1] %2 không hợp lệ (%3); dùng %4")
                        .arg(QString::fromUtf8(section), QString::fromUtf8(key), e.message(), fallback));
}

}  // namespace

// Why the program cannot start without `folder`, and what the user can do about it: the
// system's reason alone ("Not a directory") names neither the path nor the way out.
QString folder_failure_text(const QString& folder, const QString& reason) {
    const QString shown = QDir::toNativeSeparators(folder);
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return ui_text(QString::fromUtf8("Không thể khởi động: ") + ui_data(shown) +
                       QString::fromUtf8(" là một tệp, nhưng chương trình cần một thư mục ở đó để lưu cài đặt và dữ "
                                         "liệu. Hãy đổi tên hoặc chuyển tệp này sang chỗ khác rồi mở lại chương trình."));
    return ui_text(QString::fromUtf8("Không thể khởi động: không tạo được thư mục ") + ui_data(shown) +
                   QStringLiteral(" (") + ui_data(reason) +
                   QString::fromUtf8("). Chương trình cần thư mục này trong thư mục làm việc để lưu cài đặt và dữ liệu. "
                                     "Hãy kiểm tra quyền ghi vào thư mục làm việc hoặc chọn thư mục làm việc khác, rồi "
                                     "mở lại chương trình."));
}

bool read_bool(const ini::IniFile& config, const char* section, const char* key, bool fallback) {
    try {
        return config.getboolean(QString::fromUtf8(section), QString::fromUtf8(key), fallback);
    } catch (const Error& e) {
        report_bad_value(section, key, e, fallback ? QStringLiteral("True") : QStringLiteral("False"));
        return fallback;
    }
}

long long read_int(const ini::IniFile& config, const char* section, const char* key, long long fallback) {
    try {
        return config.getint(QString::fromUtf8(section), QString::fromUtf8(key), fallback);
    } catch (const Error& e) {
        report_bad_value(section, key, e, QString::number(fallback));
        return fallback;
    }
}

double read_float(const ini::IniFile& config, const char* section, const char* key, double fallback) {
    try {
        return config.getfloat(QString::fromUtf8(section), QString::fromUtf8(key), fallback);
    } catch (const Error& e) {
        report_bad_value(section, key, e, QString::number(fallback));
        return fallback;
    }
}

QString read_text(const ini::IniFile& config, const char* section, const char* key, const QString& fallback) {
    try {
        return config.get(QString::fromUtf8(section), QString::fromUtf8(key), fallback);
    } catch (const Error& e) {
        report_bad_value(section, key, e, fallback);
        return fallback;
    }
}

}  // namespace detail

using detail::read_bool;
using detail::read_float;
using detail::read_int;
using detail::read_text;

VavororeZiz::VavororeZiz(WindowOptions options)
    : QMainWindow(nullptr),
      _options(std::move(options)),
      _trading_host(std::make_unique<detail::WindowTradingHost>(*this)),
      _level_referee_host(std::make_unique<detail::WindowLevelRefereeHost>(*this)),
      _chart_host(std::make_unique<detail::WindowChartHost>(*this)),
      _config_host(std::make_unique<detail::WindowConfigHost>(*this)) {
    // 1-5. Style, title and size; the lock and the control font exist as members.
    // Fusion, with its media icons in the theme's button text colour (the replay buttons' glyphs
    // are dark and vanished on a dark theme's chart).
    QApplication::setStyle(new TintedMediaStyle(QStringLiteral("Fusion")));
    setWindowTitle(QStringLiteral("Tessaro Trading Simulator"));
    // A 720 px screen is lower than the least height with a window's frame: the window restored
    // from maximised and made as small as it goes keeps what the screen holds, its lower edge on it.
    setMinimumSize(size_within_screen(*this, QSize(MAIN_WINDOW_MIN_WIDTH, MAIN_WINDOW_MIN_HEIGHT), QSize()));
    _listen_to_level_progress();
    // The start-date controls, the apply and replay-point buttons follow the replay's lock.
    connect(&_level_progress, &LevelProgress::replay_lock_changed, this, [this] { _sync_training_replay_lock_ui(); });

    // 6-7. Shown before anything else is built, transparent while the intro video runs.
    if (qApp->property(APP_HAS_INTRO_PROPERTY).toBool()) setWindowOpacity(0.0);
    showMaximized();

    // 8 (the profile and bookkeeping groups start at their declared values), 9. Folders.
    user_working_dir = _options.working_dir ? _options.working_dir() : get_data_dir();
    user_dir = QDir(user_working_dir).filePath(QStringLiteral("user"));
    data_subdir = QDir(user_working_dir).filePath(QStringLiteral("data"));
    for (const QString& folder : {user_dir, data_subdir}) {
        QString error;
        if (!desktop::make_folder(folder, &error)) throw Error(detail::folder_failure_text(folder, error));
    }

    // The charts' indicator lists and drawings as their saved look.
    chart_look_managers = std::make_shared<WindowChartLookManagers>();

    // 10-11. Settings (the fund challenge is read by its owner, made with the engine).
    config_file = settings_file_in(user_working_dir);
    app_config = std::make_unique<AppConfig>(config_file);
    config = &app_config->config();
    app_config->load_config(*_config_host);
    _carry_rejected_settings_marks();

    // 12-13. Usage-session identity.
    const DateTime started = program_clock().now();
    _app_session_started_at = TimeUtils::normalize_time(TimeValue(started)).value_or(started);
    _app_session_started_monotonic_s = program_clock().monotonic_seconds();
    _app_session_id = QUuid::createUuid().toString(QUuid::Id128);
    _open_session_mark();
    _usage_sessions = _load_usage_sessions();
    _global_trade_baseline = _preload_global_trade_summary();

    // 14-16. Progress set-up, then the profile settings (whose profile read is the last).
    init_progress_system();
    is_closing = false;
    _level_progress.mark_level_checked(false);
    read_profile_settings();

    // 17. Theme and sound.
    theme = &theme_by_name(read_text(*config, "Settings", "theme", QString::fromLatin1(DEFAULT_THEME_NAME.data())));
    sound_enabled = read_bool(*config, "Settings", "enable_sound", true);
    sound = new DesktopSoundManager(this, [this] { return sound_enabled; }, std::move(_options.sound_players));
    if (!_options.sounds_dir.isEmpty()) sound->sounds_dir = _options.sounds_dir;

    // 18-19. Data, display converter and trading engine on the shared settings object.
    auto processor = std::make_unique<detail::WindowDataProcessor>();
    processor->use_settings(config);
    converter = std::make_shared<CurrencyConverter>(config);
    desk = std::make_unique<TradingDesk>(QString::fromLatin1(START_SYMBOL), config, _trading_host.get());
    data_session = std::make_unique<DataSession>(std::move(processor), *desk);
    _listen_to_data_session();
    dataset_catalogue = std::make_unique<DatasetCatalogue>();
    _listen_to_dataset_catalogue();
    trading_system = &desk->engine();
    _level_referee = std::make_unique<LevelReferee>(_level_progress, *desk, *_level_referee_host, config);
    _listen_to_level_referee();
    desk->set_level_listener(_level_referee.get());
    _listen_to_desk();
    _workspace_host = std::make_unique<detail::WindowWorkspaceHost>(*this);
    workspace_store = std::make_unique<WorkspaceStore>(*desk, *_workspace_host);
    _booked_save_host = std::make_unique<detail::WindowBookedSaveHost>(*this);
    _booked_save = std::make_unique<BookedSave>(*desk, *_booked_save_host, BOOKED_SAVE_DELAY_MS);
    _save_writer = std::make_unique<SaveWriter>(SAVE_SETTLE_MS);
    connect(_save_writer.get(), &SaveWriter::written, this, &VavororeZiz::_took_save_outcome);
    // The mark says a booking waits to be saved before any file of its save holds it, and hears
    // that the booking is on disk from the write itself, on its thread.
    if (_session_mark) {
        _save_writer->before_writing([mark = _session_mark] { mark->write_asked(SESSION_MARK_WRITE_BOUND_MS); });
        _save_writer->on_state_landed([mark = _session_mark](unsigned long long order) { mark->state_written(order); });
    }
    // The fund challenge's owner beside the desk, with its switch read from the settings.
    challenge = std::make_unique<ChallengeSession>(*desk, config, [this] { save_config(); },
                                                   [this] { return _level_progress.violation_check_suppressed(); });
    connect(challenge.get(), &ChallengeSession::ended, this, &VavororeZiz::_show_fund_outcome);
    connect(challenge.get(), &ChallengeSession::lock_ticked, this, &VavororeZiz::_show_fund_lock);
    load_fund_challenge_config();
    _config_engine = std::make_unique<detail::EngineConfigAdapter>(*desk, config);
    // Every amount the engine asks for is asked by the one amount box, as a deposit's is.
    desk->set_amount_prompt([this](const AmountPromptRequest& request) { return _ask_funding_amount(request); });
    _config_host->_load_level_windows();
    desk->load_risk_profile_and_penalty(*config);

    // 20-22. Replay registry, the level practice clock, loader state.
    _level_progress.start_practice_clock(program_clock().monotonic_seconds());
    level_realtime_timer = new QTimer(this);
    level_realtime_timer->setInterval(LEVEL_REALTIME_INTERVAL_MS);
    connect(level_realtime_timer, &QTimer::timeout, this, [this] { _tick_level_realtime(); });
    level_realtime_timer->start();

    // 23-25. Dataset catalogue and plug-in indicators (loaded behind the window, see step 26).
    dataset_catalogue->set_data_root(QDir(data_subdir).filePath(QStringLiteral("tessaro")));
    remove_stale_catalogue_files();
    dataset_catalogue->set_manifest_url(QString::fromLatin1(TESSARO_DATA_MANIFEST_URL));

    // 26-29. Layout, plug-ins and their watcher, theme, status bars and wallet.
    setup_ui();
    _start_external_indicator_load();
    _setup_external_indicator_watcher();
    apply_theme();
    try {
        _sync_training_status_bars();
        update_wallet_challenge_lock();
    } catch (...) {
        // Start-up goes on without them; the next refresh brings them in line.
        log_caught_failure("VavororeZiz::VavororeZiz (status bars and wallet)");
    }

    // 30. The data selector, filled and set to "None" before its change signal is connected.
    if (QFileInfo(data_subdir).isDir() && file_combo) {
        file_combo->blockSignals(true);
        load_available_files();
        file_combo->setCurrentText(QStringLiteral("None"));
        file_combo->blockSignals(false);
        connect(file_combo, &QComboBox::currentTextChanged, this, [this](const QString& text) { on_file_selected(text); });
        // A repeated pick goes the same road: a file already loaded stays as it is there, a file
        // whose load failed is tried again.
        if (auto* picker = qobject_cast<DataFileCombo*>(file_combo))
            connect(picker, &DataFileCombo::repicked, this, [this] { on_file_selected(file_combo->currentText()); });
        _catalogue_refresh_timer = new QTimer(this);
        _catalogue_refresh_timer->setSingleShot(true);
        _catalogue_refresh_timer->setInterval(CATALOGUE_REFRESH_DELAY_MS);
        connect(_catalogue_refresh_timer, &QTimer::timeout, this, [this] { refresh_tessaro_data_catalog(false); });
        _catalogue_refresh_timer->start();
    }

    // 31. History table menu and the stored column visibility.
    history_panel->init_history_table_context_menu();
    load_ui_column_config();

    // 32. Account timer: the account bar first, then the positions table.
    equity_update_timer = new QTimer(this);
    connect(equity_update_timer, &QTimer::timeout, this, [this] { account_bar->update_equity_label(); });
    connect(equity_update_timer, &QTimer::timeout, this, [this] { positions_panel->update_positions_table(); });
    equity_update_timer->start(EQUITY_UPDATE_INTERVAL_MS);

    // 33. Practice and reaction timers; training modes give them intervals and start them.
    training_timer = new QTimer(this);
    connect(training_timer, &QTimer::timeout, this, [this] { update_training_timer(); });
    psycho_timer = new QTimer(this);
    connect(psycho_timer, &QTimer::timeout, this, [this] { update_psycho_timer(); });

    // 34-36. Workspace autosave.
    workspace_autosave_timer = new QTimer(this);
    workspace_autosave_timer->setInterval(WORKSPACE_AUTOSAVE_INTERVAL_MS);
    connect(workspace_autosave_timer, &QTimer::timeout, this, [this] { _workspace_autosave_tick(); });
    workspace_autosave_timer->start();

    // 37-42. Restore or ready, the watchdog, the welcome sound and the deferred steps.
    arm_startup_steps();

    // 44. Store the level start time chosen in step 16. Nothing is loaded yet, so the saved data
    // source stays as the file names it: the restore armed above reads it from there.
    if (!_level_progress.start_is_stored(*config))
        _settle_settings_save(app_config->save_config(*_config_host, AppConfig::SourceToSave::AsStored));
    // The start's one-off steps are all armed: a step armed from here on (a challenge switched on
    // later) is no part of the start.
    _startup_steps_counting = false;
}

VavororeZiz::~VavororeZiz() {
    // The guided buttons stop asking before the members that answer them go.
    retire_level_start_owner();
    // The controls are destroyed after this body and signal as they go (tab and sub-window
    // changes, hides): none of that may reach a half-destroyed window.
    if (mdi_area) mdi_area->viewport()->removeEventFilter(this);
    for (QObject* child : findChildren<QObject*>()) {
        QObject::disconnect(child, nullptr, this, nullptr);
        child->removeEventFilter(this);
    }
    // The layout's widgets (the charts among them) reach the engine and the hosts: they go first.
    charts.clear();
    active_chart.clear();
    delete takeCentralWidget();
    // The engine's host and prompt point back here: drop them before the members go.
    if (desk) {
        desk->set_stop_out_judge(nullptr);
        desk->set_amount_prompt(nullptr);
        desk->set_host(nullptr);
        desk->set_level_listener(nullptr);
    }
    _config_engine.reset();
    // A write under way ends before what it reports to goes.
    _save_writer.reset();
    _booked_save.reset();
    // The mark still waiting is written, and none after the window (a write let go past its bound
    // still holds the mark).
    if (_session_mark) _session_mark->stop(SESSION_MARK_WRITE_BOUND_MS, true);
    // The loaded file's saved state is let go once nothing of this window writes it any more.
    _saved_state_lock.reset();
    workspace_store.reset();
    challenge.reset();
    trading_system = nullptr;
    desk.reset();
    _level_referee.reset();
}

void VavororeZiz::read_profile_settings() {
    const ini::IniFile& c = *config;
    _level_progress.set_profile(stored_level_profile(c));
    const bool survey_completed = read_bool(c, "User", "survey_completed", false);
    _level_progress.restore_training_on(read_bool(c, "Settings", "level_based_training", survey_completed));
    _level_progress.read_replay_lock(c);
    _training_replay_notice_symbol.reset();
    _training_replay_completion_handled = false;

    _level_progress.read_progress(c, program_clock().now());
}

void VavororeZiz::remove_stale_catalogue_files() {
    // The manifest is fetched afresh each run; a folder of the same name is left alone.
    try {
        for (const char* name : STALE_CATALOGUE_FILES) {
            const QString path = QDir(dataset_catalogue->data_root()).filePath(QString::fromLatin1(name));
            const QFileInfo info(path);
            if (info.exists() && info.isFile() && !QFile::remove(path)) return;
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::remove_stale_catalogue_files");
    }
}

void VavororeZiz::arm_startup_steps() {
    const QString last_file = read_text(*config, "BacktestState", "last_file", QString());
    // A running challenge's own data file is reopened whatever the last session named.
    const bool challenge_file = fund_challenge_on() && !_fund_challenge_locked_source_path().isEmpty();
    _restore_runs.arm_startup((config->has_section(QStringLiteral("BacktestState")) && !last_file.trimmed().isEmpty()) ||
                              challenge_file);
    if (_restore_runs.at_startup()) {
        QTimer::singleShot(0, this, [this] { _show_restore_overlay(QStringLiteral("Đang khôi phục phiên làm việc trước…")); });
        QTimer::singleShot(RESTORE_DELAY_MS, this, [this] { restore_backtest_state(); });
    } else {
        QTimer::singleShot(RESTORE_DELAY_MS, this, [this] { _notify_startup_ready(); });
    }

    _startup_watchdog_timer = new QTimer(this);
    _startup_watchdog_timer->setSingleShot(true);
    _startup_watchdog_timer->setInterval(_options.startup_watchdog_ms);
    connect(_startup_watchdog_timer, &QTimer::timeout, this, [this] { _startup_fail_open_watchdog(); });
    _startup_watchdog_timer->start();

    restarting_for_vn_time = false;
    drawing_key.reset();
    _arm_welcome_sound();
    // The post-start sequence waits for the reveal: the step has run once the sequence has.
    _startup_step_armed();
    QTimer::singleShot(POST_STARTUP_DELAY_MS, this, [this] {
        _after_intro([this] {
            _run_post_startup_sequence();
            _startup_step_ran();
        });
    });
    _arm_startup_step(USER_RESTRICTIONS_DELAY_MS, [this] { apply_user_restrictions(); });
}

void VavororeZiz::_arm_startup_step(int delay_ms, std::function<void()> step) {
    if (!_startup_steps_counting) {
        QTimer::singleShot(delay_ms, this, std::move(step));
        return;
    }
    _startup_step_armed();
    QTimer::singleShot(delay_ms, this, [this, step = std::move(step)] {
        step();
        _startup_step_ran();
    });
}

void VavororeZiz::_startup_step_armed() { ++_startup_steps_waiting; }

void VavororeZiz::_startup_step_ran() {
    --_startup_steps_waiting;
    _announce_startup_steps_if_done();
}

void VavororeZiz::_announce_startup_steps_if_done() {
    if (_startup_steps_announced || _startup_steps_waiting > 0 || !_startup_ready_emitted) return;
    _startup_steps_announced = true;
    emit startup_steps_ran();
}

bool VavororeZiz::_settings_keep_stored_source() const {
    // Until the start-up restore has reopened the last session's file, the window's data source is
    // not yet the session's: the file keeps naming it, as the constructor's own save leaves it. So
    // while a running challenge's own file is away: nothing else may be opened in its place, and
    // the next start must look for that file again. So while the last file is another running
    // program's: nothing was loaded in its place, and the next start tries it again.
    return _restore_runs.at_startup() || _fund_challenge_source_missing() || _start_refused_last_file;
}

void VavororeZiz::save_config() {
    // settings.ini counts the level's closes: it never reaches the disk ahead of the per-file
    // state holding them, which is written off the GUI thread (a booking waiting for its save, a
    // copy still to be written). It then follows that state, through the same writer.
    if (_save_settings_after_state()) return;
    const AppConfig::SourceToSave source =
        _settings_keep_stored_source() ? AppConfig::SourceToSave::AsStored : AppConfig::SourceToSave::Window;
    _settle_settings_save(app_config->save_config(*_config_host, source));
}

void VavororeZiz::_settle_settings_save(const std::optional<QString>& failure) {
    if (failure)
        _report_failed_save(SaveTarget::Settings, *failure);
    else
        _save_failures.succeeded(SaveTarget::Settings);
}

void VavororeZiz::_notify_startup_ready() {
    if (_startup_watchdog_timer) _startup_watchdog_timer->stop();
    if (_startup_ready_emitted) return;
    _startup_ready_emitted = true;
    emit startup_ready();
    _announce_startup_steps_if_done();
}

void VavororeZiz::_startup_fail_open_watchdog() {
    if (_startup_ready_emitted) return;
    _restore_runs.fail_open();
    // The restore goes on behind the scenes; the window is handed to the user as it stands.
    if (_restore_overlay) _restore_overlay->finish();
    if (equity_update_timer && !equity_update_timer->isActive()) equity_update_timer->start(EQUITY_UPDATE_INTERVAL_MS);
    _notify_startup_ready();
}

void VavororeZiz::_after_intro(std::function<void()> callback) {
    // Without the program entry's reveal state (a tool, a test) the window counts as revealed.
    const QVariant revealed = qApp->property(APP_INTRO_REVEALED_PROPERTY);
    if (!revealed.isValid() || revealed.toBool()) {
        callback();
        return;
    }
    QTimer::singleShot(INTRO_POLL_INTERVAL_MS, this, [this, callback = std::move(callback)] { _after_intro(callback); });
}

}  // namespace tessaro
