// The main window's side of the server datasets and its sync request: the manifest fetch in the
// background (when the dataset catalogue says one is due), the completion and progress slots that
// hand what came to the catalogue, and the request that asks for a range, confirms it and starts
// one sync worker behind the overlay. The workers do the network and file work.

#include "app/main_window.h"
#include "data/data_processor.h"
#include "datasets/dataset_client_thread.h"
#include "datasets/dataset_dates.h"
#include "datasets/dataset_variant.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "support/ui_text.h"
#include "widgets/dialog_buttons.h"
#include "widgets/interface_locale.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {

// A null thread counts as not running, so the result of a catalogue getter can be passed in
// unchecked.
bool running(const QThread* thread) { return thread && thread->isRunning(); }

// Day first, so 5 March 2024 reads "05/03/2024"; an unset time becomes "?" instead of being
// dereferenced.
QString day_text(const OptDatasetTime& t) {
    return t ? QString::fromStdString(t->wall.strftime("%d/%m/%Y")) : QStringLiteral("?");
}

// Earlier of two known times; an offset met against none is an ordering error and leaves the
// first value.
bool earlier(const DatasetTime& a, const DatasetTime& b) {
    try {
        // Strictly less, so equal times give false and a search for the first or last bound keeps
        // the value it already has.
        return compare_dataset_times(a, b) < 0;
    } catch (const Error&) {
        log_caught_failure("dataset sync (comparing part times)");
        return false;
    }
}

// A step whose failure leaves the rest of the completion to run; it is written once as `name`'s.
void ignore_errors(const char* name, const std::function<void()>& step) {
    // Catches everything, not just Error: the steps run inside Qt slots, and an exception must not
    // travel out of a slot into the event loop.
    try {
        step();
    } catch (...) {
        log_caught_failure(name);
    }
}

}  // namespace

// ---- catalogue ----

void VavororeZiz::_listen_to_dataset_catalogue() {
    // With `this` as context the connection ends with the window, and a selector that cannot be
    // rebuilt is logged without disturbing the code that announced the fetch's end.
    connect(dataset_catalogue.get(), &DatasetCatalogue::manifest_fetch_ended, this, [this] {
        ignore_errors("VavororeZiz::_on_tessaro_data_thread_completed (data selector after the manifest)",
                      [this] { load_available_files(true); });
    });
}

// Starts at most one manifest worker per call and returns at once. The result comes back through
// _on_tessaro_data_thread_completed, and the thread is let go separately when it finishes. `force`
// is just handed to the catalogue, which decides whether a fetch is due.
void VavororeZiz::refresh_tessaro_data_catalog(bool force) {
    DatasetCatalogue& catalogue = *dataset_catalogue;
    if (!catalogue.fetch_due(force)) return;
    catalogue.mark_status(QStringLiteral("loading"));
    // A manifest fetch has no manifest to start from, no symbol and no range, hence the null, the
    // empty string and the two empty times; the sync worker fills all four.
    auto* worker = new TessaroDataClientThread(QStringLiteral("manifest"), catalogue.data_root(),
                                               catalogue.manifest_url(), nullptr, QString(), std::nullopt,
                                               std::nullopt, this);
    // The catalogue and the data session both learn of the worker before it starts;
    // _release_tessaro_manifest_thread takes it out of both again.
    catalogue.record_manifest_thread(worker);
    data_session->register_worker(worker);
    // Queued, so the slot runs from the GUI thread's event loop even though the worker emits from
    // its own thread; the slot touches widgets and may open popups.
    connect(worker, &TessaroDataClientThread::completed, this, &VavororeZiz::_on_tessaro_data_thread_completed,
            Qt::QueuedConnection);
    // The release hangs on the thread's end, not on its result, so a worker that stops without
    // reporting a result is forgotten too.
    connect(worker, &QThread::finished, this, [this, worker] { _release_tessaro_manifest_thread(worker); },
            Qt::QueuedConnection);
    worker->start();
}

// Passes on the very thread that ended, so the session and the catalogue can tell it from another
// worker they may hold by then.
void VavororeZiz::_release_tessaro_manifest_thread(QThread* worker) {
    data_session->forget_worker(worker, nullptr);
    dataset_catalogue->forget_manifest_thread(worker);
}

// The counterpart for the sync worker: the session part is the same, but the catalogue keeps the
// sync thread apart from the manifest thread, so the two releases cannot be swapped.
void VavororeZiz::_release_tessaro_sync_thread(QThread* worker) {
    data_session->forget_worker(worker, nullptr);
    dataset_catalogue->forget_sync_thread(worker);
}

namespace {

// The manifest of a payload when it is an object.
std::optional<QVariantMap> payload_manifest(const std::shared_ptr<const json::Document>& payload) {
    // A null payload, one that is no object, and a missing or non-object "manifest" all give
    // nothing. An empty object still gives a map, an empty one, so callers can tell "no manifest"
    // from "a manifest without entries".
    if (!payload || !payload->IsObject()) return std::nullopt;
    const json::Value* manifest = json::find(*payload, "manifest");
    if (!manifest || !manifest->IsObject()) return std::nullopt;
    return json_to_variant(*manifest).toMap();
}

bool payload_flag(const std::shared_ptr<const json::Document>& payload, const char* key) {
    if (!payload || !payload->IsObject()) return false;
    return json_is_set(json::find(*payload, key));
}

}  // namespace

// Both kinds of worker end here, told apart by `action`. A manifest result goes to the catalogue
// and stops there; a sync result closes the overlay, updates the catalogue and, when it succeeded,
// loads the dataset it wrote.
void VavororeZiz::_on_tessaro_data_thread_completed(const QString& action, bool success,
                                                    const std::shared_ptr<const json::Document>& payload,
                                                    const QString& message) {
    DatasetCatalogue& catalogue = *dataset_catalogue;
    if (action == QLatin1String("manifest")) {
        // The selector is rebuilt on the catalogue's announcement.
        catalogue.end_manifest_fetch(success, success ? payload_manifest(payload) : std::nullopt,
                                     payload_flag(payload, "from_cache"));
        return;
    }
    if (action != QLatin1String("sync")) return;
    // Done before the outcome is looked at, so that a failed sync also leaves no overlay over the
    // window and no sync open in the catalogue.
    _finish_restore_overlay();
    catalogue.end_sync();
    if (!success) {
        show_popup(ui_text(QStringLiteral("Không thể đồng bộ dữ liệu từ Server:\n") + message));
        // The selector may still show the dataset that was picked for the sync, so it goes back to
        // the data actually loaded.
        ignore_errors("VavororeZiz::_on_tessaro_data_thread_completed (data selector after a failed sync)", [this] {
            load_available_files(false);
            _restore_file_combo_to_current_source();
        });
        return;
    }
    if (const auto manifest = payload_manifest(payload)) {
        catalogue.take_manifest(*manifest);
        // From here on a symbol missing from this manifest is reported as unknown to the server,
        // not as the server being offline.
        catalogue.mark_status(QStringLiteral("online"));
    }
    QString descriptor;
    if (payload && payload->IsObject())
        if (const auto path = json::get_string(*payload, "descriptor_path")) descriptor = QString::fromStdString(*path);
    // An absent path leaves `descriptor` empty and ends here too. This is a first check; the
    // switch below also wants a regular file, a valid descriptor and at least one part.
    if (descriptor.isEmpty() || !QFileInfo::exists(descriptor)) {
        show_popup(ui_text("Đồng bộ xong nhưng không tìm thấy dataset local."));
        return;
    }
    // A selector that fails to rebuild is logged and the downloaded dataset is still opened.
    ignore_errors("VavororeZiz::_on_tessaro_data_thread_completed (data selector after a sync)",
                  [this] { load_available_files(false); });
    _select_file_combo_for_path(descriptor);
    // No question, since the trader already confirmed the sync. The reload is forced because the
    // dataset may be the one loaded now: its path is then unchanged while its parts are new, and
    // the switch would otherwise return early.
    _switch_to_data_path(descriptor, false, true);
}

void VavororeZiz::_on_tessaro_sync_progress(int value, const QString& message) {
    // Progress is display only: a failure here is logged and the sync goes on.
    ignore_errors("VavororeZiz::_on_tessaro_sync_progress", [&] {
        // Keeps the value inside the bar's range: 130 becomes 100 and -5 becomes 0.
        const int clamped = std::clamp(value, 0, 100);
        _set_restore_status(QStringLiteral("Đang đồng bộ dữ liệu từ Server…"));
        if (QProgressBar* bar = _restore_progress()) {
            bar->setRange(0, 100);
            bar->setValue(clamped);
            // QProgressBar fills in %p, %v and %m in its format, so a message containing them
            // shows the current figures.
            bar->setFormat(ui_text(message));
            bar->setTextVisible(!message.isEmpty());
            bar->show();
        }
    });
}

// ---- the sync request ----

void VavororeZiz::_start_tessaro_symbol_sync(const QString& symbol) {
    // Without a range the full request asks the trader for one.
    _start_tessaro_symbol_sync(symbol, std::nullopt, std::nullopt);
}

// Runs through its gates in order: the challenge lock, the symbol's manifest entry, the range, a
// part inside that range, the confirmation, and no sync already running. The worker starts after
// the last of them; until then a return leaves no thread behind.
void VavororeZiz::_start_tessaro_symbol_sync(const QString& symbol_in, const std::optional<DateTime>& start_in,
                                             const std::optional<DateTime>& end_in) {
    if (_fund_challenge_strict_active()) {
        show_popup(ui_choice("Không thể tải/cập nhật dữ liệu Server khi Challenge đang chạy.",
                             "Server data cannot be downloaded or updated while the Challenge is active."),
                   ui_choice("Cập nhật dữ liệu đã khóa", "Data updates locked"));
        return;
    }
    const QString symbol = symbol_in.trimmed();
    if (symbol.isEmpty()) return;
    const QString local_descriptor = _tessaro_descriptor_path(symbol);

    const DatasetCatalogue& catalogue = *dataset_catalogue;
    QVariantMap remote_meta;
    bool has_entry = false;
    if (const std::optional<QVariantMap>& manifest = catalogue.remote_manifest()) {
        const QVariant symbols = manifest->value(QStringLiteral("symbols"));
        if (symbols.typeId() == QMetaType::QVariantMap) {
            const QVariant entry = symbols.toMap().value(symbol);
            if (entry.typeId() == QMetaType::QVariantMap) {
                // A copy, so the entry stays the same through the dialogs below even if the
                // catalogue takes a new manifest while they are open.
                remote_meta = entry.toMap();
                // Kept apart from the map's contents: an entry that is an empty object still
                // counts as an entry, while a string or a list does not.
                has_entry = true;
            }
        }
    }
    const auto restore_selector = [this] {
        ignore_errors("VavororeZiz::_start_tessaro_symbol_sync (data selector)", [this] {
            load_available_files(false);
            _restore_file_combo_to_current_source();
        });
    };
    if (!has_entry) {
        // A manifest from the server that simply lacks the symbol is not an offline server.
        const bool online_without_symbol = catalogue.remote_manifest() &&
                                           catalogue.status() != QLatin1String("offline") &&
                                           catalogue.status() != QLatin1String("cache");
        const bool has_copy = QFileInfo(local_descriptor).isFile();
        if (online_without_symbol) {
            show_popup(ui_text(QStringLiteral("Server không có mã dữ liệu ") + ui_data(symbol) + QStringLiteral(".")));
            if (has_copy) _switch_to_data_path(local_descriptor, true);
            return;
        }
        if (has_copy) {
            show_popup(ui_text(QStringLiteral("Server đang offline. Mở bản ") + ui_data(symbol) +
                               QStringLiteral(" đã tải trên máy.")));
            _switch_to_data_path(local_descriptor, true);
            return;
        }
        show_popup(ui_text("Chưa tải được danh sách dữ liệu từ Server. Hãy thử lại khi có Internet."));
        // Forced, so that a later pick may find the symbol; this request is not resumed when the
        // list arrives.
        refresh_tessaro_data_catalog(true);
        return;
    }

    // The entry as JSON, with the file items whose dates cannot be read left out: one bad month
    // must not end the request without a word.
    json::Document entry = variant_to_json(remote_meta);
    // These point into `entry`, which must stay alive and unchanged until the last loop over them.
    std::vector<const json::Value*> files_all;
    if (const json::Value* files = json::find(entry, "files"); files && files->IsArray())
        for (const json::Value& item : files->GetArray()) {
            if (!item.IsObject()) continue;
            try {
                (void)_tessaro_file_bounds(item);
                files_all.push_back(&item);
            } catch (const Error&) {
                log_caught_failure("VavororeZiz::_start_tessaro_symbol_sync (a part without a period)");
            }
        }

    OptDatasetTime server_start = _tessaro_parse_date_value(json::find(entry, "coverage_start"));
    OptDatasetTime server_end = _tessaro_parse_date_value(json::find(entry, "coverage_end"));
    // Fills just the side the entry does not state. With parts for 1-31 January and 1-31 March and
    // no usable "coverage_end", the end becomes 31 March while a stated start is kept.
    if (!server_start || !server_end) {
        OptDatasetTime first, last;
        for (const json::Value* item : files_all) {
            const auto [b0, b1] = _tessaro_file_bounds(*item);
            if (b0 && (!first || earlier(*b0, *first))) first = b0;
            if (b1 && (!last || earlier(*last, *b1))) last = b1;
        }
        if (!server_start) server_start = first;
        if (!server_end) server_end = last;
    }

    // Made naive like the dates from the dialog, so the two ends can be compared with each other
    // below.
    OptDatasetTime start_date = start_in ? OptDatasetTime(naive_dataset_time(*start_in)) : std::nullopt;
    OptDatasetTime end_date = end_in ? OptDatasetTime(naive_dataset_time(*end_in)) : std::nullopt;
    // One missing end is enough to ask, and the answer then replaces both. A range passed whole
    // skips this block and needs no known server coverage.
    if (!start_date || !end_date) {
        if (!server_start || !server_end) {
            show_popup(ui_text("Không xác định được khoảng dữ liệu trên Server."));
            return;
        }
        const QDate first = server_start->wall.date();
        const QDate last = server_end->wall.date();
        std::optional<std::pair<QDate, QDate>> chosen;
        // When set, this callback stands in for the dialog; an empty answer means cancelled, and a
        // given one passes the same order check.
        if (_options.dialogs.ask_sync_range) {
            chosen = _options.dialogs.ask_sync_range(symbol, first, last);
        } else {
            QDialog dialog(this);
            dialog.setWindowTitle(ui_text(QStringLiteral("Tải dữ liệu ") + ui_data(symbol)));
            auto* column = new QVBoxLayout(&dialog);
            auto* info = new QLabel(ui_text(QStringLiteral("Dữ liệu trên Server: ") + day_text(server_start) +
                                            QStringLiteral(" → ") + day_text(server_end) +
                                            QStringLiteral("\nChọn khoảng thời gian muốn tải về máy.")),
                                    &dialog);
            info->setTextFormat(Qt::PlainText);
            info->setWordWrap(true);
            column->addWidget(info);
            auto* row = new QHBoxLayout;
            auto* start_edit = new QDateEdit(&dialog);
            auto* end_edit = new QDateEdit(&dialog);
            for (QDateEdit* edit : {start_edit, end_edit}) {
                edit->setCalendarPopup(true);
                edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
                use_interface_locale(edit);
                // Each edit is held within the server's days, but the two can still cross, which
                // is checked after the dialog.
                edit->setMinimumDate(first);
                edit->setMaximumDate(last);
            }
            start_edit->setObjectName(QStringLiteral("start_edit"));
            end_edit->setObjectName(QStringLiteral("end_edit"));
            start_edit->setDate(first);
            end_edit->setDate(last);
            row->addWidget(new QLabel(ui_text("Từ:"), &dialog));
            row->addWidget(start_edit);
            row->addWidget(new QLabel(ui_text("Đến:"), &dialog));
            row->addWidget(end_edit);
            column->addLayout(row);
            auto* note =
                new QLabel(ui_text("Dữ liệu trên Server được lưu theo tháng; chọn ngày nào trong tháng sẽ tải tháng đó."),
                           &dialog);
            note->setStyleSheet(QStringLiteral("color:#78909C;"));
            note->setWordWrap(true);
            column->addWidget(note);
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
            connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
            column->addWidget(buttons);
            if (dialog.exec() == QDialog::Accepted) chosen = std::make_pair(start_edit->date(), end_edit->date());
        }
        if (!chosen) {
            restore_selector();
            return;
        }
        // Equal days pass and mean that one whole day.
        if (chosen->first > chosen->second) {
            show_popup(ui_text("Khoảng thời gian không hợp lệ."));
            return;
        }
        start_date = naive_dataset_time(DateTime::from_qdate(chosen->first));
        // 86399 seconds is 23:59:59, so a last day of 10 March runs to 10 March 23:59:59 and is
        // included. The 64-bit factor matters: the product, 86,399,000,000 microseconds, does not
        // fit in 32 bits.
        end_date = naive_dataset_time(DateTime::from_qdate(chosen->second).add_micros(int64_t(86399) * 1000000));
    }
    // Matters for a range passed in by the caller; one picked in the dialog is already in order
    // here.
    if (start_date && end_date && earlier(*end_date, *start_date)) std::swap(start_date, end_date);

    bool any_in_range = false;
    for (const json::Value* item : files_all) {
        try {
            if (_tessaro_file_in_range(*item, start_date, end_date)) {
                any_in_range = true;
                break;
            }
        } catch (const Error&) {
            log_caught_failure("VavororeZiz::_start_tessaro_symbol_sync (a part without a period)");
        }
    }
    // Also reached when the entry has no readable part at all. Stopping here spares the trader a
    // confirmation for a download with nothing in it.
    if (!any_in_range) {
        show_popup(ui_text("Không có dữ liệu trong khoảng thời gian đã chọn."));
        return;
    }

    const auto [local_start, local_end] = _tessaro_local_coverage(symbol, remote_meta);
    // Dereferences its argument, so it may be called just for a time known to be set.
    const auto local_day = [](const std::optional<DateTime>& t) {
        return QString::fromStdString(t->strftime("%d/%m/%Y"));
    };
    QString text = QStringLiteral("Tessaro Data: ") + symbol + QStringLiteral("\n\nKhoảng sẽ tải: ") +
                   day_text(start_date) + QStringLiteral(" → ") + day_text(end_date) +
                   QStringLiteral("\nĐã có trên máy: ") + (local_start ? local_day(local_start) : QStringLiteral("Chưa có"));
    if (local_end) text += QStringLiteral(" → ") + local_day(local_end);
    text += QStringLiteral("\n\nApp chỉ tải phần còn thiếu hoặc phần đã được cập nhật. Tiếp tục?");
    bool yes = false;
    if (_options.dialogs.confirm_sync) {
        yes = _options.dialogs.confirm_sync(ui_text("Tessaro Data"), ui_text(text));
    } else {
        // The symbol comes from the manifest: shown as plain text, never as markup.
        QMessageBox box(QMessageBox::Question, ui_text("Tessaro Data"), ui_text(text),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Yes);
        mark_yes_no_question(box);
        yes = box.exec() == QMessageBox::Yes;
    }
    if (!yes) {
        restore_selector();
        return;
    }
    // Asked after the dialogs, because their event loops keep the window's slots running and
    // another sync may have started while they were open.
    if (running(catalogue.sync_thread())) {
        show_popup(ui_text("Đang đồng bộ dữ liệu, hãy chờ xong."));
        return;
    }

    _set_restore_status(QStringLiteral("Đang đồng bộ dữ liệu từ Server…"));
    if (QProgressBar* bar = _restore_progress()) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setFormat(ui_text(QStringLiteral("Chuẩn bị ") + ui_data(symbol)));
        bar->show();
    }
    // The worker gets its own immutable JSON copy, so nothing the GUI thread later does to the
    // catalogue's manifest reaches it.
    auto manifest = std::make_shared<const json::Document>(variant_to_json(*catalogue.remote_manifest()));
    auto* worker = new TessaroDataClientThread(QStringLiteral("sync"), catalogue.data_root(), catalogue.manifest_url(),
                                               std::move(manifest), symbol, start_date, end_date, this);
    // Goes through the member because `catalogue` is a const reference here.
    dataset_catalogue->record_sync_thread(worker);
    data_session->register_worker(worker);
    connect(worker, &TessaroDataClientThread::progress, this, &VavororeZiz::_on_tessaro_sync_progress,
            Qt::QueuedConnection);
    connect(worker, &TessaroDataClientThread::completed, this, &VavororeZiz::_on_tessaro_data_thread_completed,
            Qt::QueuedConnection);
    // Queued events from one thread to one receiver arrive in the order they were posted, so a
    // result emitted before the thread ends is taken up before this release.
    connect(worker, &QThread::finished, this, [this, worker] { _release_tessaro_sync_thread(worker); },
            Qt::QueuedConnection);
    // Started last, once the worker is recorded and all three connections stand, so no early
    // signal is lost.
    worker->start();
}

}  // namespace tessaro
