// Per-file saved state of the main window: the runtime-state paths, the workspace snapshot with
// its chart and window capture, the workspace writer and its 20 s autosave, the symbol-state
// file's save and restore, and the replay anchor of a file about to be loaded.

#include "app/charts/chart_look_managers.h"
#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "app/workspace_store/save_notice.h"
#include "app/workspace_store/workspace_store.h"
#include "chart/chart_widget.h"
#include "chart/pending_order.h"
#include "data/bars.h"
#include "data/data_processor.h"
#include "persistence/file_write.h"
#include "persistence/runtime_state.h"
#include "persistence/stop_out_hold.h"
#include "persistence/symbol_state.h"
#include "persistence/workspace_file.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "support/variant_json.h"
#include "trading/records.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <utility>
#include <variant>

namespace tessaro {

namespace {

inline constexpr double DEFAULT_RIGHT_MARGIN_PX = 84.0;

QString current_file_of(const VavororeZiz& w) {
    return w.processor() && w.processor()->current_file() ? *w.processor()->current_file() : QString();
}

std::optional<QString> state_file_for(const VavororeZiz& w, const QString& file_path, const char* folder,
                                      const char* suffix) {
    const QString path = file_path.isEmpty() ? current_file_of(w) : file_path;
    if (path.isEmpty()) return std::nullopt;
    const QString root = w._runtime_state_root();
    if (root.isEmpty()) return std::nullopt;
    return QDir(QDir(root).filePath(QString::fromLatin1(folder)))
        .filePath(VavororeZiz::_runtime_state_key(path) + QString::fromLatin1(suffix));
}

json::Value time_or_null(const std::optional<DateTime>& t, json::Allocator& a) {
    return t ? json::make_string(t->isoformat(), a) : json::Value();
}

// The session lists: date-times as ISO text, unknown kinds as their text (the workspace store
// reads `start` and `end` back as times).
const VariantWriteOptions SESSION_WRITE = {.string_lists = true, .unsigned_64 = true, .times = true};

json::Value variant_json(const QVariant& v, json::Allocator& a) { return variant_to_json_value(v, a, SESSION_WRITE); }

void add_geometry(json::Value& target, const char* key, const QRect& g, json::Allocator& a) {
    json::Value list(rapidjson::kArrayType);
    for (int v : {g.x(), g.y(), g.width(), g.height()}) list.PushBack(v, a);
    target.AddMember(rapidjson::StringRef(key), list, a);
}

std::optional<DateTime> frame_time(const frame::Column& column, int64_t row) {
    if (row < 0 || row >= column.size() || column.is_null(row) || !column.type().is_datetime()) return std::nullopt;
    return DateTime::from_epoch_micros_checked(unit_to_micros(column.i64()[size_t(row)], column.type().unit));
}

}  // namespace

// ---- pending orders in the saved session ----

std::optional<json::Value> detail::saved_pending_orders(const VavororeZiz& w, json::Allocator& a) {
    const ChartWidget* master = w.chart_list().empty() ? nullptr : w.chart_list().front();
    if (!master) return std::nullopt;
    json::Value list(rapidjson::kArrayType);
    for (const PendingOrder& order : master->pending_orders()) list.PushBack(order.to_json(a), a);
    return list;
}

void detail::restore_saved_pending_orders(VavororeZiz& w, const json::Value& list, const char* source) {
    if (!list.IsArray()) return;
    ChartWidget* master = w.chart_list().empty() ? nullptr : w.chart_list().front();
    if (!master) {
        if (!list.Empty())
            write_core_line(QStringLiteral("Session restore: %1 pending orders of the %2 had no chart to go on")
                                .arg(list.Size())
                                .arg(QString::fromLatin1(source)));
        return;
    }
    std::vector<PendingOrder> orders;
    orders.reserve(list.Size());
    for (const json::Value& record : list.GetArray()) orders.push_back(PendingOrder::from_json(record));
    if (const int left_out = master->restore_pending_orders(orders))
        write_core_line(QStringLiteral("Session restore: %1 saved pending orders of the %2 could not trigger and were "
                                       "left out")
                            .arg(left_out)
                            .arg(QString::fromLatin1(source)));
}

// ---- paths ----

QString VavororeZiz::_runtime_state_root() const { return runtime_state_root().value_or(QString()); }

QString VavororeZiz::_runtime_state_key(const QString& file_path) { return runtime_state_key(file_path); }

std::optional<QString> VavororeZiz::_symbol_state_path_for_file(const QString& file_path) const {
    return state_file_for(*this, file_path, SYMBOL_STATE_FOLDER, SYMBOL_STATE_SUFFIX);
}

std::optional<QString> VavororeZiz::_workspace_path_for_file(const QString& file_path) const {
    try {
        return state_file_for(*this, file_path, WORKSPACE_FOLDER, WORKSPACE_FILE_SUFFIX);
    } catch (...) {
        log_caught_failure("VavororeZiz::_workspace_path_for_file");
        return std::nullopt;
    }
}

std::optional<QString> VavororeZiz::_saved_state_lock_path_for_file(const QString& file_path) const {
    return state_file_for(*this, file_path, "locks", SAVED_STATE_LOCK_SUFFIX);
}

bool VavororeZiz::_display_vietnam_time_setting() const {
    if (!config) return true;
    try {
        return config->getboolean(QStringLiteral("Settings"), QStringLiteral("display_vietnam_time"), true);
    } catch (const std::exception& e) {
        // A hand-edited value must not stop every save: it counts as its default.
        static std::once_flag reported;
        std::call_once(reported, [&] {
            write_core_line(QStringLiteral("[Settings] display_vietnam_time: %1; counted as True").arg(QString::fromUtf8(e.what())));
        });
        return true;
    }
}

// ---- the workspace ----

json::Document VavororeZiz::_capture_chart_workspace_state(ChartWidget* chart) {
    json::Document entry = _capture_chart_visual_state(chart);
    json::Allocator& a = entry.GetAllocator();
    if (!chart) return entry;
    const QString timeframe = chart->timeframe().isEmpty() ? QStringLiteral("M1") : chart->timeframe();
    entry.AddMember("timeframe", json::make_string(timeframe, a), a);
    entry.AddMember("is_master", json::Value(chart->is_master()), a);
    const int speed = chart->speed() != 0 ? chart->speed() : 1;
    entry.AddMember("speed", json::Value(speed), a);
    entry.AddMember("start_idx", json::Value(static_cast<int64_t>(chart->start_idx())), a);
    entry.AddMember("backtest_idx", json::Value(static_cast<int64_t>(chart->backtest_idx().value_or(0))), a);
    entry.AddMember("current_time", time_or_null(chart->current_time(), a), a);
    entry.AddMember("last_reference_time", time_or_null(chart->last_reference_time(), a), a);
    entry.AddMember("was_scrolled_to_history", json::Value(chart->is_scrolled_to_history()), a);
    const double margin = chart->tv_right_margin_px() != 0.0 && !std::isnan(chart->tv_right_margin_px())
                              ? chart->tv_right_margin_px()
                              : DEFAULT_RIGHT_MARGIN_PX;
    entry.AddMember("right_margin_px", json::Value(margin), a);
    try {
        const frame::Column* times = chart->plot_data() ? chart->plot_data()->find("datetime") : nullptr;
        if (times && !chart->plot_data()->is_empty()) {
            entry.AddMember("view_start_time", time_or_null(frame_time(*times, 0), a), a);
            entry.AddMember("view_end_time", time_or_null(frame_time(*times, times->size() - 1), a), a);
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_capture_chart_workspace_state (view)");
    }
    try {
        if (mdi_area) {
            for (QMdiSubWindow* window : mdi_area->subWindowList()) {
                if (window->widget() != chart) continue;
                add_geometry(entry, "window_geometry", window->geometry(), a);
                entry.AddMember("window_maximized", json::Value(window->isMaximized()), a);
                break;
            }
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_capture_chart_workspace_state (window)");
    }
    return entry;
}

json::Document VavororeZiz::_capture_workspace_ui_state() {
    json::Document ui;
    ui.SetObject();
    json::Allocator& a = ui.GetAllocator();
    try {
        add_geometry(ui, "main_geometry", geometry(), a);
        ui.AddMember("main_maximized", json::Value(isMaximized()), a);
        ui.AddMember("main_fullscreen", json::Value(isFullScreen()), a);
    } catch (...) {
        log_caught_failure("VavororeZiz::_capture_workspace_ui_state (window geometry)");
    }
    try {
        if (main_splitter) {
            json::Value sizes(rapidjson::kArrayType);
            for (int size : main_splitter->sizes()) sizes.PushBack(size, a);
            ui.AddMember("splitter_sizes", sizes, a);
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_capture_workspace_ui_state (splitter)");
    }
    try {
        if (tab_widget) ui.AddMember("bottom_tab_index", json::Value(tab_widget->currentIndex()), a);
    } catch (...) {
        log_caught_failure("VavororeZiz::_capture_workspace_ui_state (bottom tab)");
    }
    return ui;
}

// ---- the window's parts of the workspace ----

QString detail::WindowWorkspaceHost::workspace_file() const { return current_file_of(w); }

bool detail::WindowWorkspaceHost::display_vietnam_time_at_save() const {
    // During the settings dialog's Vietnam-time restart the setting has already changed; the
    // saved times were written under the one before (the symbol state records it the same way).
    return w.restarting_for_time_setting() ? w.vietnam_time_before_restart() : w._display_vietnam_time_setting();
}

WorkspaceReplay detail::WindowWorkspaceHost::replay() const {
    std::optional<DateTime> replay_time = w.master_replay_time();
    if (!replay_time && !w.chart_list().empty() && w.chart_list().front()) replay_time = w.chart_list().front()->current_time();
    return {replay_time, w.master_replay_speed(), w.replay_running()};
}

int detail::WindowWorkspaceHost::active_chart_index() const {
    for (size_t i = 0; i < w.chart_list().size(); ++i)
        if (w.focused_chart() && w.chart_list()[i] == w.focused_chart()) return int(i);
    return 0;
}

json::Value detail::WindowWorkspaceHost::chart_entries(json::Allocator& a) {
    json::Value chart_list(rapidjson::kArrayType);
    const std::vector<ChartWidget*> chart_copy = w.chart_list();
    for (ChartWidget* chart : chart_copy) {
        json::Document entry = w._capture_chart_workspace_state(chart);
        chart_list.PushBack(json::Value(entry, a), a);
    }
    return chart_list;
}

json::Value detail::WindowWorkspaceHost::ui_state(json::Allocator& a) {
    const json::Document ui = w._capture_workspace_ui_state();
    return json::Value(ui, a);
}

std::optional<json::Value> detail::WindowWorkspaceHost::pending_orders(json::Allocator& a) const {
    return detail::saved_pending_orders(w, a);
}

void detail::WindowWorkspaceHost::restore_pending_orders(const json::Value& list, const char* source) {
    detail::restore_saved_pending_orders(w, list, source);
}

QVariantList detail::WindowWorkspaceHost::training_sessions() const { return w.practice_sessions(); }

void detail::WindowWorkspaceHost::restore_training_sessions(const QVariantList& sessions) { w.restore_practice_sessions(sessions); }

void detail::WindowChartHost::mark_workspace_dirty() {
    if (w.workspaces()) w.workspaces()->mark_dirty();
}

QString detail::WindowBookedSaveHost::booked_file() const { return current_file_of(w); }

BookedSaveHost::Outcome detail::WindowBookedSaveHost::save_booked_changes() { return w._save_booked_changes(); }

BookedSaveHost::Outcome VavororeZiz::_save_booked_changes() {
    // The replay runs on under the exit review, and what it books then is saved as at any other
    // time; once the close is past its review, its own saves write what stands.
    if ((is_closing && _open_exit_review.isNull()) || _skip_persistence_on_close) return BookedSaveHost::Outcome::Dropped;
    // While a file loads, a restore puts its account back or a reset runs, the desk holds part of
    // what is to be written: the save waits for them to end.
    if (_restore_runs.at_startup() || _restore_runs.under_way() || data_session->is_resetting())
        return BookedSaveHost::Outcome::NotNow;
    if (data_session->loader() && data_session->loader()->isRunning()) return BookedSaveHost::Outcome::NotNow;
    // Both files from the same account, so that the restore puts it back from either, and the
    // settings beside them: the level's record of a close goes to disk with the close. Written
    // off the GUI thread, so that the history's length never holds the window.
    _save_in_background(true);
    return BookedSaveHost::Outcome::Saved;
}

bool VavororeZiz::_save_settings_after_state() {
    if (!_save_writer || !app_config || _skip_persistence_on_close) return false;
    // A booking still waiting for its save goes now, these settings with it, after its per-file state.
    if (_booked_save && _booked_save->take_now()) return true;
    if (_booked_save && _booked_save->pending()) {
        // A load, a restore or a reset holds part of the account, so the booking's per-file state
        // waits for it to end: these settings wait with it and go with that save, after the state,
        // never ahead of a close they count. The copy taken now is what a settings dialog's Cancel
        // reads back in the meantime, not the older file.
        SessionSave waiting;
        _copy_settings_into(waiting);
        return true;
    }
    if (!_save_writer->symbol_state_unwritten()) return false;
    SessionSave save;
    _copy_settings_into(save);
    if (save.settings) _save_writer->write(std::move(save));
    return true;
}

void VavororeZiz::_save_in_background(bool with_symbol_state, bool settings_first) {
    if (!_save_writer || !workspace_store) return;
    // A copy that cannot be taken is told as a failed save of its file.
    std::shared_ptr<const AccountCopy> account;
    try {
        account = workspace_store->copy_account();
    } catch (const std::exception& e) {
        _report_failed_save(with_symbol_state ? SaveTarget::SymbolState : SaveTarget::Workspace,
                            QString::fromUtf8(e.what()));
        return;
    }
    SessionSave save;
    save.settings_first = settings_first;
    if (with_symbol_state) {
        bool state_copied = true;
        try {
            save.symbol_state = _symbol_state_copy(true, true, false, true, account);
        } catch (const std::exception& e) {
            state_copied = false;
            _report_failed_save(SaveTarget::SymbolState, QString::fromUtf8(e.what()));
        }
        // Taken at the same moment and, unless the action asks for them first, written after the
        // per-file state: a kill between the two leaves a close at most uncounted, never counted
        // without its trade. Without the state they count, they wait for the next save that has it.
        if (state_copied || settings_first) _copy_settings_into(save);
    }
    try {
        // The workspace's guards are those of a save that is not forced.
        const std::optional<QString> path = _workspace_path_for_file();
        if (path && !charts.empty() && !workspace_store->saving() && !data_session->is_resetting() &&
            _may_save_loaded_file_state())
            save.workspace = workspace_store->capture(*path, false, account);
    } catch (const std::exception& e) {
        _report_failed_save(SaveTarget::Workspace, QString::fromUtf8(e.what()));
    }
    if (save.settings || save.symbol_state || save.workspace) _save_writer->write(std::move(save));
}

void VavororeZiz::_copy_settings_into(SessionSave& save) {
    if (!app_config) return;
    // A copy that cannot be taken is told as a failed save of the settings.
    try {
        save.settings = app_config->settings_copy(*_config_host, _settings_keep_stored_source()
                                                                     ? AppConfig::SourceToSave::AsStored
                                                                     : AppConfig::SourceToSave::Window);
    } catch (const std::exception& e) {
        _report_failed_save(SaveTarget::Settings, QString::fromUtf8(e.what()));
    }
}

void VavororeZiz::_settle_file_outcome(SaveTarget target, const FileSaveOutcome& outcome) {
    switch (outcome.kind) {
        case FileSaveOutcome::Kind::Saved: _save_failures.succeeded(target); break;
        case FileSaveOutcome::Kind::Failed: _report_failed_save(target, outcome.cause); break;
        case FileSaveOutcome::Kind::Kept:       // logged by the writer; the rest is saved
        case FileSaveOutcome::Kind::Overtaken:  // the later save tells its own outcome
            break;
    }
}

void VavororeZiz::_took_save_outcome(const SessionSave& save, const SessionSaveOutcome& outcome) {
    if (outcome.settings) _settle_file_outcome(SaveTarget::Settings, *outcome.settings);
    // The session mark heard of the per-file state from the write itself (SaveWriter::on_state_landed).
    if (outcome.symbol_state) _settle_file_outcome(SaveTarget::SymbolState, *outcome.symbol_state);
    if (!outcome.workspace) return;
    // The workspace stays changed when its write failed, so the next save tries again.
    if (outcome.workspace->kind == FileSaveOutcome::Kind::Saved && save.workspace && workspace_store)
        workspace_store->saved(*save.workspace);
    _settle_file_outcome(SaveTarget::Workspace, *outcome.workspace);
}

std::optional<json::Document> VavororeZiz::_load_workspace_v2(const QString& file_path) {
    const std::optional<QString> path = _workspace_path_for_file(file_path);
    if (!path) return std::nullopt;
    const QString expected = QFileInfo(file_path.isEmpty() ? current_file_of(*this) : file_path).fileName();
    return read_workspace_file(*path, expected);
}

void VavororeZiz::save_workspace_v2(bool clean_shutdown, bool force) { (void)_save_workspace_file(clean_shutdown, force); }

bool VavororeZiz::_save_workspace_file(bool clean_shutdown, bool force) {
    if (!workspace_store || workspace_store->saving()) return false;
    if (data_session->is_resetting() && !force) return false;
    const std::optional<QString> path = _workspace_path_for_file();
    if (!path) return false;
    if (charts.empty()) return false;
    if (!_may_save_loaded_file_state()) return false;
    // A save being written off the GUI thread ends first: this one holds what came after it.
    if (_save_writer) _save_writer->settle(SaveTarget::Workspace);
    try {
        if (!workspace_store->save(*path, clean_shutdown)) return false;
        _save_failures.succeeded(SaveTarget::Workspace);
        return true;
    } catch (const std::exception& e) {
        // The previous file stays whole; the next save, forced or automatic, tries again.
        _report_failed_save(SaveTarget::Workspace, QString::fromUtf8(e.what()));
        return false;
    }
}

void VavororeZiz::_report_failed_save(SaveTarget target, const QString& cause) {
    if (const std::optional<SaveNotice> notice = failed_save_notice(_save_failures, target, cause, _saving_for_close))
        show_failure_popup(notice->text, notice->title);
}

void VavororeZiz::_workspace_autosave_tick() {
    try {
        if (is_closing || _restore_runs.at_startup()) return;
        if (charts.empty()) return;
        if (data_session->loader() && data_session->loader()->isRunning()) return;
        if (QThread* sync = dataset_catalogue->sync_thread(); sync && sync->isRunning()) return;
        const std::vector<ChartWidget*> chart_copy = charts;
        for (ChartWidget* chart : chart_copy) {
            if (!chart) continue;
            if (chart->is_scrolling() || chart->tv_nav_light_active() || chart->just_changed_timeframe() ||
                chart->is_adjusting())
                return;
            if (chart->tv_nav_full_timer() && chart->tv_nav_full_timer()->isActive()) return;
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_workspace_autosave_tick");
        return;
    }
    _save_in_background(false);
}

std::optional<DateTime> VavororeZiz::_workspace_anchor_for_file(const QString& file_path) {
    std::optional<json::Document> workspace;
    try {
        workspace = _load_workspace_v2(file_path);
    } catch (...) {
        log_caught_failure("VavororeZiz::_workspace_anchor_for_file (workspace)");
    }
    std::optional<QString> symbol_state;
    try {
        symbol_state = _symbol_state_path_for_file(file_path);
    } catch (...) {
        log_caught_failure("VavororeZiz::_workspace_anchor_for_file (symbol state path)");
    }
    return workspace_anchor(workspace ? &*workspace : nullptr, _display_vietnam_time_setting(), symbol_state);
}

// ---- the symbol-state file ----

void VavororeZiz::save_symbol_state_for_current_file(bool save_current_time) {
    save_symbol_state_for_current_file(save_current_time, true);
}

std::optional<SymbolStateCopy> VavororeZiz::_symbol_state_copy(bool save_current_time, bool save_vn_flag,
                                                              bool override_vn_flag, bool override_vn_value,
                                                              std::shared_ptr<const AccountCopy> account) {
    const QString file = current_file_of(*this);
    if (file.isEmpty()) return std::nullopt;
    const std::optional<QString> path = _symbol_state_path_for_file();
    if (!path) return std::nullopt;
    if (!_may_save_loaded_file_state()) return std::nullopt;
    SymbolStateCopy copy;
    copy.path = *path;
    if (save_current_time && master_time) copy.last_current_time = master_time;
    if (save_vn_flag)
        copy.display_vietnam_time_at_save = override_vn_flag ? override_vn_value : _display_vietnam_time_setting();
    if (tf_button_group && tf_button_group->checkedButton()) copy.last_timeframe = tf_button_group->checkedButton()->text();
    copy.last_file = QFileInfo(file).fileName();
    if (trading_system && workspace_store) copy.account = account ? std::move(account) : workspace_store->copy_account();
    if (active_chart) {
        copy.has_active_chart = true;
        // A look that cannot be taken keeps what the file holds for it.
        const auto look = [](std::optional<json::Document>& target, const auto& make, const char* failure) {
            try {
                target = document_of(make);
            } catch (...) {
                log_caught_failure(failure);
            }
        };
        if (ChartLookManagers* looks = chart_look_managers.get()) {
            ChartWidget& chart = *active_chart;
            look(copy.indicators, [&](json::Allocator& a) { return looks->indicator_configs(chart, a); },
                 "VavororeZiz::save_symbol_state_for_current_file (indicators)");
            look(copy.objects, [&](json::Allocator& a) { return looks->drawing_objects(chart, a); },
                 "VavororeZiz::save_symbol_state_for_current_file (drawings)");
        }
    }
    // The wipe's save writes its empty list, so the wiped sessions do not come back at the next load.
    copy.write_empty_sessions = std::exchange(_save_empty_training_sessions, false);
    if (!training_sessions.isEmpty() || copy.write_empty_sessions)
        copy.sessions = document_of([&](json::Allocator& a) { return variant_json(QVariant(training_sessions), a); });
    copy.order = next_write_order();
    _took_state_copy(copy.order);
    return copy;
}

void VavororeZiz::save_symbol_state_for_current_file(bool save_current_time, bool save_vn_flag, bool override_vn_flag,
                                                     bool override_vn_value) {
    try {
        // A save being written off the GUI thread ends first: this one holds what came after it.
        if (_save_writer) _save_writer->settle(SaveTarget::SymbolState);
        const std::optional<SymbolStateCopy> copy =
            _symbol_state_copy(save_current_time, save_vn_flag, override_vn_flag, override_vn_value);
        if (copy) {
            const FileSaveOutcome outcome = write_symbol_state(*copy);
            _settle_file_outcome(SaveTarget::SymbolState, outcome);
            _state_written(copy->order, outcome);
        }
    } catch (const std::exception& e) {
        _report_failed_save(SaveTarget::SymbolState, QString::fromUtf8(e.what()));
    }
}

std::optional<RestoredFile> VavororeZiz::load_symbol_state(const QString& file_path, bool full_load,
                                                           bool safe_validate, double time_offset_hours) {
    const std::optional<QString> path = _symbol_state_path_for_file(file_path);
    if (!path) return std::nullopt;
    const SymbolStateRead read = read_symbol_state_file(*path, full_load, safe_validate, time_offset_hours);
    if (!read.exists) {
        if (!full_load && desk) {
            const std::lock_guard lock(trading_system->positions_lock);
            desk->replace_positions({});
            desk->replace_trade_history({});
        }
        return std::nullopt;
    }
    // This file's account, for what the workspace's restore refuses.
    if (_stand_ins_from_workspace)
        _stand_ins_from_state = std::make_shared<const StoredAccount>(WorkspaceStore::stored_account(read, *path));
    // The store decides what of the account comes back (and from which file); the window shows it.
    RestoredFile gave = trading_system && workspace_store
                            ? workspace_store->restore_state_account(read, *path, _stand_ins_from_workspace.get())
                            : RestoredFile{*path, false, read.refused, {}, {}};
    if (read.has_backtest && trading_system && active_chart && !trading_system->positions().empty()) {
        active_chart->set_need_refresh_positions(true);
        active_chart->set_need_refresh_trades(true);
        QPointer<ChartWidget> chart = active_chart;
        QTimer::singleShot(0, this, [chart] {
            if (chart) chart->update_position_hlines();
        });
    }
    if (read.has_backtest && full_load && active_chart && chart_look_managers) {
        try {
            if (read.indicators) chart_look_managers->load_and_add_indicators(*active_chart, *read.indicators);
        } catch (...) {
            log_caught_failure("VavororeZiz::load_symbol_state (indicators)");
        }
        try {
            if (read.objects) chart_look_managers->load_and_add_objects(*active_chart, *read.objects, time_offset_hours);
        } catch (...) {
            log_caught_failure("VavororeZiz::load_symbol_state (drawings)");
        }
    }
    _set_aside_refused(*path, gave.refused);
    return gave;
}

}  // namespace tessaro
