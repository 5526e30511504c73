// The road from a pick in the data selector to the installed ticks: the pick and the switch to
// another data file, the application reset, the loader's start and end, the symbol of a file
// name, and the handling of the loader's one result. Everything runs on the GUI thread; worker
// threads are only ever asked to stop, and one that outlives its wait is left to a reaper.

#include "app/account_bar/account_bar.h"
#include "app/positions/positions_panel.h"
#include "app/data_selection.h"
#include "app/data_session/data_session.h"
#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "data/tick_source.h"
#include "persistence/app_config.h"
#include "persistence/constants.h"
#include "persistence/symbol_state.h"
#include "platform/base/allocator.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/frame/parquet.h"
#include "platform/ini/ini_text.h"
#include "support/json.h"
#include "support/themes.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace tessaro {

namespace {

// The pause after stopping a running replay before the switch saves.
inline constexpr int SWITCH_PAUSE_SETTLE_MS = 150;
inline constexpr int SWITCH_REFRESH_DELAY_MS = 1000;
inline constexpr int FIRST_LOAD_NOTICE_DELAY_MS = 50;
inline constexpr int STRICT_SYNC_DELAY_MS = 250;
// The symbol of a file whose name yields none: a built-in asset, so such a file still loads.
inline constexpr const char* FALLBACK_SYMBOL = "XAUUSD";
const char* const SAVED_STATE_HELD_TITLE = "Dữ liệu đang được dùng";
// The loader's failure for a saved anchor that lies in a gap of the data.
inline constexpr const char* EMPTY_WINDOW_MESSAGE = "Không có dữ liệu hợp lệ trong cửa sổ đã chọn";
// The lot box's value: the asset records carry no default lot of their own.
inline constexpr double DEFAULT_LOT = 0.1;

bool is_placeholder_text(const QString& text) {
    static const char* const fixed[] = {"None", "Không có file Parquet trong data/", "Không thể truy cập thư mục data/"};
    for (const char* t : fixed)
        if (text == QString::fromUtf8(t)) return true;
    static const char* const shown[] = {"Không thể truy cập thư mục data/", "Không có file Parquet nào", "Lỗi khi load file"};
    for (const char* t : shown)
        if (text == ui_text(t)) return true;
    return false;
}

QString missing_columns_list(const QStringList& names) {
    QStringList quoted;
    for (const QString& n : names) quoted << QLatin1Char('\'') + n + QLatin1Char('\'');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

// ---- The pick and the switch ----

void VavororeZiz::on_file_selected(const QString& selected_text) {
    if (_fund_challenge_strict_active()) {
        _restore_file_combo_to_current_source();
        show_popup(ui_choice("Mã dữ liệu đang bị khóa trong Challenge hiện tại.", "The dataset is locked for the current Challenge."),
                   ui_choice("Dữ liệu đã khóa", "Dataset locked"));
        return;
    }
    if (selected_text.isEmpty() || is_placeholder_text(selected_text)) {
        // Only the data is dropped here, as a placeholder pick always did; the charts and the
        // replay keep what they hold until the next load.
        if (data_processor) data_processor->set_data(nullptr);
        return;
    }
    const int index = file_combo ? file_combo->currentIndex() : -1;
    const QVariant data = index >= 0 ? file_combo->itemData(index) : QVariant();
    const QString text = data.isValid() && !data.isNull() ? data.toString() : QString();
    const QString prefix = QString::fromLatin1(DATASET_ITEM_PREFIX.data(), qsizetype(DATASET_ITEM_PREFIX.size()));
    if (text.startsWith(prefix)) {
        const QString symbol = text.mid(text.indexOf(QStringLiteral("://")) + 3);
        const QString descriptor = _tessaro_descriptor_path(symbol);
        bool on_disk = false;
        try {
            const QFileInfo info(descriptor);
            const QDir parts(info.absoluteDir().filePath(QStringLiteral("parts")));
            on_disk = info.isFile() && parts.exists() &&
                      !parts.entryList({QStringLiteral("*.parquet")}, QDir::Files).isEmpty();
        } catch (...) {
            log_caught_failure("VavororeZiz::on_file_selected (file on disk)");
            on_disk = false;
        }
        if (on_disk)
            _switch_to_data_path(descriptor, true);
        else
            _start_tessaro_symbol_sync(symbol);
        return;
    }
    if (text.isEmpty()) return;
    _switch_to_data_path(text, true);
}

void VavororeZiz::_switch_to_data_path(const QString& file_path, bool ask_confirmation, bool force_reload) {
    // 2. The strict challenge keeps its own source.
    if (_fund_challenge_strict_active() && !_fund_challenge_source_matches(file_path)) {
        _restore_file_combo_to_current_source();
        show_popup(ui_choice("Không thể chuyển mã/file khi Luyện Thi Quỹ đang chạy.\nHãy kết thúc Challenge trước.",
                             "You cannot change the dataset/file while the Funded Challenge is active.\nEnd the Challenge first."),
                   ui_choice("Dữ liệu đã khóa", "Dataset locked"));
        return;
    }
    // The selector goes back to the data still loaded, or to "None" when it does not list it, so
    // that it never names a file that is not on the chart (a refused or declined one).
    const auto show_loaded_file = [this, &file_path] {
        _restore_file_combo_to_current_source();
        if (file_combo && file_combo->currentData() == QVariant(selection_target(file_path))) {
            const QSignalBlocker blocker(file_combo);
            file_combo->setCurrentIndex(0);
        }
    };
    // 3. Existence.
    const QFileInfo info(file_path);
    if (!info.exists() || !info.isFile()) {
        show_loaded_file();
        show_failure_popup(ui_text(QStringLiteral("File ") + ui_data(file_path) + QStringLiteral(" không tồn tại hoặc không thể truy cập.")));
        return;
    }
    // 4. Readability: the footer of a Parquet file, the descriptor and its parts.
    const QString suffix = QLatin1Char('.') + info.suffix().toLower();
    if (suffix == QLatin1String(".parquet")) {
        try {
            (void)frame::parquet::Reader::open(file_path.toStdString());
        } catch (const std::exception& e) {
            log_caught_failure("VavororeZiz::_switch_to_data_path (opening the file)");
            const Error* error = dynamic_cast<const Error*>(&e);
            const QString text = error ? error->message() : QString::fromUtf8(e.what());
            show_loaded_file();
            show_failure_popup(ui_text(QStringLiteral("Không thể truy cập file Parquet ") + ui_data(file_path) + QStringLiteral(": ") + text));
            return;
        }
    } else if (suffix == QLatin1String(".ksdt")) {
        QString problem;
        try {
            const json::Document descriptor = read_dataset_descriptor(file_path);
            const auto type = descriptor.IsObject() ? json::get_string(descriptor, "type") : std::nullopt;
            if (!type || *type != "tessaro_remote_dataset") {
                problem = QStringLiteral("descriptor không hợp lệ");
            } else {
                const QDir parts(dataset_parts_dir(file_path, descriptor));
                if (!parts.exists() || parts.entryList({QStringLiteral("*.parquet")}, QDir::Files).isEmpty())
                    problem = QStringLiteral("chưa có data parts");
            }
        } catch (const Error& e) {
            log_caught_failure("VavororeZiz::_switch_to_data_path (dataset)");
            problem = e.message();
        } catch (const std::exception& e) {
            log_caught_failure("VavororeZiz::_switch_to_data_path (dataset)");
            problem = QString::fromUtf8(e.what());
        }
        if (!problem.isEmpty()) {
            show_loaded_file();
            show_failure_popup(ui_text(QStringLiteral("Tessaro Data bị lỗi: ") + problem));
            return;
        }
    }
    // 5-6. Show the entry; the file already loaded is not loaded again unless asked.
    _select_file_combo_for_path(file_path);
    // A file whose saved state another program took since it was loaded is loaded again, as that
    // program saved it.
    const std::optional<QString>& current = data_processor ? data_processor->current_file() : _unsupported_asset_file;
    if (!force_reload && !_saved_state_taken && current && !current->isEmpty() && current != _unsupported_asset_file &&
        resolved_path_text(*current) == resolved_path_text(file_path))
        return;
    // Another running program with this file loaded would write its account over this one's,
    // and this one's over it: the file is not loaded, and nothing here changes.
    std::optional<SavedStateClaim> claim = _claim_saved_state(file_path);
    if (!claim) {
        show_loaded_file();
        return;
    }
    // A claim that goes unused goes back where it was taken from (the file loaded now).
    const auto keep_unused_claim = [this, &claim] {
        if (claim->lock && claim->lock->lock_file() == _saved_state_lock_path_for_file(QString()))
            _hold_saved_state(std::move(*claim));
    };
    // 7-8. The question.
    const bool running = !charts.empty() && charts.front() && charts.front()->is_backtest_running();
    if (ask_confirmation) {
        const QString title = ui_text("Xác nhận chuyển file");
        const QString text = running ? ui_text("Backtest đang chạy.\nBạn có chắc chắn muốn chuyển sang file mới không?\n"
                                               "(Nếu có, trạng thái hiện tại sẽ được lưu sau khi dừng.)")
                                     : ui_text("Bạn có chắc chắn muốn chuyển sang dữ liệu mới không?");
        const bool yes = _options.dialogs.confirm_switch
                             ? _options.dialogs.confirm_switch(title, text)
                             : ask_yes_no(this, title, text, QMessageBox::No) == QMessageBox::Yes;
        if (!yes) {
            // Declining keeps the loaded data.
            keep_unused_claim();
            show_loaded_file();
            return;
        }
    }
    // 9. Pause every chart, then let the pause settle.
    if (running) {
        _pause_replay_before_switch();
        QThread::msleep(SWITCH_PAUSE_SETTLE_MS);
    }
    // 10. Save what belongs to the current file; a failing save never stops the switch.
    try {
        save_workspace_v2(true, true);
        save_symbol_state_for_current_file(true);
    } catch (...) {
        log_caught_failure("VavororeZiz::_switch_to_data_path (saving the current file's state)");
    }
    // 11-13. Reset (which lets the old file's lock go), name the new file, start its load.
    reset_app();
    _hold_saved_state(std::move(*claim));
    _start_refused_last_file = false;
    _open_data_file(file_path, _workspace_anchor_for_file(file_path));
    // 14. The T+2 rule follows the kind of file. The whole settings object is written at once,
    // outside the settings writer's upkeep, through a temporary file: a failed write keeps the
    // new value in memory and the old file whole on disk.
    const bool is_vn_stock = is_vn_stock_file(file_path);
    bool tplus2 = false;
    try {
        tplus2 = config->getboolean(QStringLiteral("Settings"), QStringLiteral("tplus2_mode"), false);
    } catch (...) {
        log_caught_failure("VavororeZiz::_switch_to_data_path (T+2 setting)");
        tplus2 = false;
    }
    if (is_vn_stock != tplus2) {
        if (settings_dialog)
            if (QCheckBox* box = settings_dialog->tplus2_checkbox()) box->setChecked(is_vn_stock);
        config->set(QStringLiteral("Settings"), QStringLiteral("tplus2_mode"),
                    is_vn_stock ? QStringLiteral("true") : QStringLiteral("false"));
        try {
            app_config->replace_config_file(*config);
            _save_failures.succeeded(SaveTarget::Settings);
        } catch (const std::exception& e) {
            _report_failed_save(SaveTarget::Settings, QString::fromUtf8(e.what()));
        }
    }
    // 15. The tables once the new account exists.
    QTimer::singleShot(SWITCH_REFRESH_DELAY_MS, this, [this] { refresh_all_tables_and_stats(); });
}

void VavororeZiz::_pause_replay_before_switch() { pause_replay(); }

// ---- The loader's start and end ----

void VavororeZiz::load_file_from_path(const QString& file_path, bool use_saved_anchor) {
    const std::optional<DateTime> anchor = use_saved_anchor ? _workspace_anchor_for_file(file_path) : std::nullopt;
    if (const ActionResult started = data_session->start(file_path, anchor); !started.ok) show_popup(started.message);
}

void VavororeZiz::_open_data_file(const QString& file_path, std::optional<DateTime> anchor) {
    if (const ActionResult started = data_session->open(file_path, anchor); !started.ok) show_popup(started.message);
}

// ---- The lock of the loaded file's saved state ----

std::optional<SavedStateClaim> VavororeZiz::_claim_saved_state(const QString& file_path) {
    const std::optional<QString> lock_file = _saved_state_lock_path_for_file(file_path);
    // Without a runtime-state root nothing of the file is saved: nothing to hold.
    if (!lock_file) return SavedStateClaim{};
    if (_saved_state_lock && _saved_state_lock->lock_file() == *lock_file) {
        SavedStateClaim held;
        held.lock = std::move(_saved_state_lock);
        return held;
    }
    SavedStateClaim claim = claim_saved_state(*lock_file, file_path, working_folder());
    if (!claim.lock && !claim.held_by) claim.unlocked = file_path;
    if (!claim.held_by) return claim;
    show_failure_popup(saved_state_held_text(file_path, *claim.held_by), ui_text(SAVED_STATE_HELD_TITLE),
                       QStringLiteral("warning"));
    return std::nullopt;
}

void VavororeZiz::_hold_saved_state(SavedStateClaim claim) {
    _saved_state_lock = std::move(claim.lock);
    _unlocked_saved_state = std::move(claim.unlocked);
    _let_loaded_file_book();
}

void VavororeZiz::_let_loaded_file_book() {
    _saved_state_taken = false;
    if (!desk) return;
    desk->accept_bookings();
    // Loaded without its lock, the file may be taken by another program at any moment: each
    // booking asks for the lock first, so that one made after the take-over is refused instead of
    // told done and half saved.
    desk->set_booking_gate(_unlocked_saved_state ? TradingDesk::BookingGate([this] { return _refusal_before_booking(); })
                                                 : TradingDesk::BookingGate());
}

std::optional<QString> VavororeZiz::_refusal_before_booking() {
    if (_may_save_loaded_file_state()) return std::nullopt;
    return desk ? desk->booking_refusal() : std::nullopt;
}

bool VavororeZiz::_may_save_loaded_file_state() {
    if (_saved_state_taken) return false;
    if (!_unlocked_saved_state) return true;
    const QString file = *_unlocked_saved_state;
    const std::optional<QString> lock_file = _saved_state_lock_path_for_file(file);
    if (!lock_file) return true;
    SavedStateClaim claim = claim_saved_state(*lock_file, file, working_folder());
    if (claim.lock) {
        write_core_line(QStringLiteral("The saved state of the data file %1 is locked now, before its save").arg(file));
        _saved_state_lock = std::move(claim.lock);
        _unlocked_saved_state.reset();
        if (desk) desk->set_booking_gate({});
        return true;
    }
    // Still no lock file: the save goes on as the load did (a root that takes no file fails it).
    if (!claim.held_by) return true;
    write_core_line(QStringLiteral("Nothing more of the data file %1 is saved: it was loaded while its lock could not be "
                                   "made, and another running copy took the lock since")
                        .arg(file));
    _saved_state_taken = true;
    _unlocked_saved_state.reset();
    // Nothing booked here from now on could be saved: the replay stops, and the desk refuses
    // every booking with the notice's words, so that none is told as done.
    const QString taken = saved_state_taken_text(file, *claim.held_by);
    if (desk) {
        desk->refuse_bookings(taken);
        desk->set_booking_gate({});
    }
    pause_replay();
    show_failure_popup(taken, ui_text(SAVED_STATE_HELD_TITLE), QStringLiteral("warning"));
    return false;
}

void VavororeZiz::_listen_to_refused_bookings() {
    if (!desk) return;
    connect(desk.get(), &TradingDesk::booking_refused, this,
            [this](const QString& reason) { show_refusal_popup(reason, ui_text(SAVED_STATE_HELD_TITLE)); });
}

// ---- The application reset ----

void VavororeZiz::reset_app() {
    if (data_session->is_resetting()) return;
    bool was_equity_timer_active = false;
    if (equity_update_timer && equity_update_timer->isActive()) {
        equity_update_timer->stop();
        was_equity_timer_active = true;
    }
    // The session stops the workers and empties the processor; its `gone` closes the rest.
    data_session->reset();
    try {
        if (was_equity_timer_active && equity_update_timer) equity_update_timer->start(EQUITY_UPDATE_INTERVAL_MS);
        release_free_memory();
    } catch (...) {
        log_caught_failure("VavororeZiz::reset_app");
    }
}

void VavororeZiz::_on_data_gone(const QString&) {
    // The file is unloaded: its saved state is free for another program, and the desk books
    // for the file loaded next.
    _saved_state_lock.reset();
    _unlocked_saved_state.reset();
    _let_loaded_file_book();
    if (desk) {
        desk->reset(true, false);
        desk->replace_positions({});
        desk->replace_trade_history({});
        desk->replace_funding_history({});
    }
    if (mdi_area) {
        const QList<QMdiSubWindow*> windows = mdi_area->subWindowList();
        for (QMdiSubWindow* window : windows) {
            if (auto* chart = qobject_cast<ChartWidget*>(window->widget())) {
                for (QTimer* timer : {chart->draw_timer(), chart->backtest_timer()})
                    if (timer && timer->isActive()) timer->stop();
                try {
                    chart->reset();
                } catch (...) {
                    log_caught_failure("VavororeZiz::reset_app (resetting a chart)");
                }
            }
            mdi_area->removeSubWindow(window);
            window->deleteLater();
        }
        charts.clear();
        active_chart = nullptr;
    }
    master_time.reset();
    master_speed = 1;
}

// ---- Symbols ----

std::optional<QString> VavororeZiz::infer_symbol_from_filename(const QString& filename) {
    const std::optional<QString> raw = raw_symbol_from_filename(filename);
    if (!raw) {
        show_popup(ui_text("Tên file không đúng quy ước (không lấy được symbol)."));
        return std::nullopt;
    }
    if (!trading_system || trading_system->asset_symbols().empty()) {
        show_popup(ui_text("Lỗi hệ thống: asset_configs chưa sẵn sàng."));
        return std::nullopt;
    }
    // The load reads the asset files afresh (the desk's select below): a symbol the trader has just
    // described there is taken at this load, not only at the one after it.
    if (trading_system->asset_config(*raw) || trading_system->_default_asset_configs().contains(*raw)) return raw;
    show_popup(ui_text(QStringLiteral("Mã tài sản '") + *raw +
                       QStringLiteral("' chưa được cấu hình trong hệ thống.\nBạn có thể thêm vào file asset_configs.ini (thư mục user).")));
    return std::nullopt;
}

bool VavororeZiz::is_vn_stock_file(const QString& filename) { return is_vn_stock_name(filename); }

void VavororeZiz::update_trading_system_ui() {
    if (lot_size_input) lot_size_input->setValue(DEFAULT_LOT);
    for (ChartWidget* chart : charts) {
        chart->set_desk(desk.get());
        chart->initialize_backtest();
    }
    positions_panel->update_positions_table();
}

// ---- The load result ----

void VavororeZiz::handle_file_load_result(const FileLoadResult& result, FileThread* loader) {
    // 1. The selector is free exactly when no strict challenge holds the source.
    if (file_combo) file_combo->setEnabled(!_fund_challenge_strict_active());

    // A saved replay time inside a gap of the data leaves the window empty: the file is loaded
    // again without it, so a saved workspace can never make its file unloadable.
    if (!result.success && loader && loader->anchor_time &&
        result.message.contains(QString::fromUtf8(EMPTY_WINDOW_MESSAGE))) {
        const QString path = loader->file_path;
        QTimer::singleShot(0, this, [this, path] { _open_data_file(path, std::nullopt); });
        return;
    }

    // 2. A failed load.
    if (!result.success) {
        data_session->fail(loader ? loader->file_path : data_session->current_file().value_or(QString()), result.message);
        return;
    }
    const TickFrame& data = result.data;

    // 3. Columns.
    QStringList missing;
    for (const char* name : {"datetime", "bid", "ask", "volume"})
        if (!data || !data->has_column(name)) missing << QString::fromLatin1(name);
    if (!missing.isEmpty()) {
        _finish_restore_overlay();
        show_failure_popup(ui_text(QStringLiteral("Thiếu cột trong file: ") + missing_columns_list(missing)));
        reset_app();
        return;
    }

    // 6-10. The overlay, then the one frame everywhere; the range of the start date: from the
    // day after the first tick to the last day.
    _set_restore_status(ui_text("Đang chuẩn bị dữ liệu biểu đồ…"));
    const DataRange range = data_session->install(result, loader);
    if (start_date_edit) {
        const QSignalBlocker blocker(start_date_edit);
        start_date_edit->setEnabled(true);
        if (range.first && range.last) {
            const QDate min_qdate = range.first->date().addDays(1);
            const QDate max_qdate = range.last->date();
            start_date_edit->setMinimumDate(min_qdate);
            start_date_edit->setMaximumDate(max_qdate);
            if (start_date_edit->date() < min_qdate) start_date_edit->setDate(min_qdate);
        }
    }

    // 11-13. The source's symbol.
    const std::optional<QString> inferred = infer_symbol_from_filename(_loaded_source_name());
    const QString symbol = inferred && !inferred->isEmpty() ? *inferred : QString::fromLatin1(FALLBACK_SYMBOL);
    data_session->name_symbol(symbol);
    _prepare_training_replay_for_loaded_symbol(symbol);

    // 14. The asset table, read afresh, and the symbol's entry in it. A symbol the table lacks
    // leaves the engine trading the one it had, with that one's entry. Selected, the session
    // announces the load and `_on_data_loaded` goes on.
    if (!data_session->select(symbol)) {
        _finish_restore_overlay();
        show_popup(ui_text(QStringLiteral("Tài sản không hỗ trợ: ") + ui_data(symbol)));
        // The file stays named as current, but a re-pick after fixing the asset file loads it.
        _unsupported_asset_file = data_session->current_file();
        return;
    }
    // A file traded under the fallback because its own symbol is not configured is loaded again
    // when picked again: the trader told to describe the symbol picks it once that is done.
    if (!inferred && raw_symbol_from_filename(_loaded_source_name())) _unsupported_asset_file = data_session->current_file();
}

QString VavororeZiz::_loaded_source_name() const {
    if (const std::optional<QString> file = data_session->current_file(); file && !file->isEmpty()) return *file;
    return file_combo ? file_combo->currentText() : QString();
}

void VavororeZiz::_on_data_failed(const QString&, const QString& reason) {
    reset_app();
    _finish_restore_overlay();
    show_failure_popup(ui_text(reason + QStringLiteral(". Vui lòng kiểm tra file và thử lại.")));
    if (start_date_edit) start_date_edit->setEnabled(false);
}

void VavororeZiz::_on_data_loaded(const QString& symbol, const DataRange&) {
    _unsupported_asset_file.reset();
    const QString source_name = _loaded_source_name();

    // 15-16. The display, the settings.
    update_trading_system_ui();
    config->set(QStringLiteral("Settings"), QStringLiteral("symbol"), symbol);
    config->set(QStringLiteral("Settings"), QStringLiteral("default_files"), source_name);
    save_config();

    // 17. A file without any saved state is greeted.
    bool brand_new = true;
    if (const std::optional<QString> workspace = _workspace_path_for_file(source_name); workspace && QFileInfo(*workspace).isFile())
        brand_new = false;
    if (const std::optional<QString> state = _symbol_state_path_for_file(source_name); state && QFileInfo(*state).isFile()) {
        // A file its reader rejects, or one cut before its first line, held a session all the same:
        // the restore tells what became of it.
        const ini::ReadResult read = ini::read_ini_file(*state, ini::Dialect::symbol_state());
        brand_new = brand_new && read.ok() && !holds_saved_session(read.document);
    }

    // 18. A dataset becomes a used one, and the selector shows it so.
    try {
        const QString current = data_session->current_file().value_or(QString());
        if (is_dataset_descriptor(current)) {
            _mark_tessaro_dataset_used(current);
            load_available_files(true);
            _restore_file_combo_to_current_source();
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_on_data_loaded (dataset mark and selector)");
    }

    // 19-21. The notice, the hand-over to the restore, the strict display.
    if (brand_new && !_training_date_lock_required())
        QTimer::singleShot(FIRST_LOAD_NOTICE_DELAY_MS, this, [this] {
            show_markup_popup(detail::with_readable_greeting_heading(QString::fromUtf8(detail::LOAD_GREETING),
                                                                     theme_from_settings(*config)),
                              QStringLiteral("Thông báo"), QString());
        });
    restore_after_load();
    if (_fund_challenge_strict_active())
        QTimer::singleShot(STRICT_SYNC_DELAY_MS, this, [this] { _sync_fund_challenge_strict_ui(); });
}

void VavororeZiz::_listen_to_data_session() {
    connect(data_session.get(), &DataSession::result_arrived, this,
            [this](const FileLoadResult& result, FileThread* loader) { handle_file_load_result(result, loader); });
    // A load started during the start-up restore shows its progress on the restore's overlay.
    connect(data_session.get(), &DataSession::started, this, [this](const QString&) {
        _restore_runs.load_started();
        // A move of the replay that waited for its look ahead was asked of the data going now.
        _drop_forward_move();
    });
    connect(data_session.get(), &DataSession::progress, this, [this](int value) {
        if (_restore_runs.load_progress_to_overlay()) _on_restore_file_progress(value);
    });
    connect(data_session.get(), &DataSession::failed, this, &VavororeZiz::_on_data_failed);
    connect(data_session.get(), &DataSession::loaded, this, &VavororeZiz::_on_data_loaded);
    connect(data_session.get(), &DataSession::gone, this, &VavororeZiz::_on_data_gone);
}

DataProcessor* SharedServicesState::ProcessorView::get() const { return _session ? _session->processor() : nullptr; }

}  // namespace tessaro
