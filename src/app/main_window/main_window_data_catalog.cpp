// The data selector: its rows (used files, files never used, the sample files, the server
// datasets) rebuilt from the disk and the dataset catalogue at every call, and the moves of its
// current entry, which never let a move start a load. The catalogue is the server's list and
// what the disk holds: the local descriptors and their usage marks.

#include "app/data_selection.h"
#include "app/main_window.h"
#include "app/main_window/main_window_layout_p.h"
#include "data/data_processor.h"
#include "data/tick_source.h"
#include "persistence/constants.h"
#include "persistence/file_write.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/desktop/desktop_paths.h"
#include "platform/ini/ini_text.h"
#include "support/clock.h"
#include "support/datetime_parser.h"
#include "support/folders.h"
#include "support/json.h"
#include "support/themes.h"
#include "support/ui_text.h"
#include "widgets/readable_colour.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <algorithm>

namespace tessaro {

namespace {

// Dataset rows store this prefix plus the symbol as their user data, while file rows store a
// resolved path; the code below tells the two kinds apart by it. The static converts the constant
// once, on first use, so the returned reference stays valid for the whole run.
const QString& item_prefix() {
    static const QString prefix =
        QString::fromLatin1(DATASET_ITEM_PREFIX.data(), qsizetype(DATASET_ITEM_PREFIX.size()));
    return prefix;
}

// A missing bound shows as "?", so a half-known range still reads as a range, for example
// "2024-01-02 → ?".
QString day_or_unknown(const std::optional<DateTime>& t) {
    return t ? QString::fromStdString(t->strftime("%Y-%m-%d")) : QStringLiteral("?");
}

QString or_unknown(const QString& text) { return text.isEmpty() ? QStringLiteral("?") : text; }

// Lists one folder level without descending, and returns an empty list when the folder does not
// exist. Qt matches the pattern without regard to case here, so "A.PARQUET" is found too. The
// paths are the folder joined with the name, not yet resolved.
QStringList parquet_files_in(const QString& folder) {
    QStringList paths;
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList({QStringLiteral("*.parquet")}, QDir::Files, QDir::NoSort))
        paths.push_back(dir.filePath(entry.fileName()));
    // Qt is told not to sort because file_name_before sets the order, which the rows of each file
    // section then keep.
    std::sort(paths.begin(), paths.end(), file_name_before);
    return paths;
}

}  // namespace

// ---- The rebuild ----

void VavororeZiz::load_available_files(bool preserve_current) {
    // The new rows are built in a separate model while the old list stays in place, and the two
    // are swapped near the end with the combo's signals blocked. Any exception on the way ends in
    // a single error row, so callers see no throw from the rebuild itself.
    if (!file_combo) return;
    // True while the combo's signals are blocked by this call, so that the last line releases them
    // on the failure path as well.
    bool blocked = false;
    try {
        // 1. The folders (created on every call).
        QString error;
        if (!desktop::make_folder(data_subdir, &error)) throw Error(error);
        if (!desktop::make_folder(dataset_catalogue->data_root(), &error)) throw Error(error);

        // 2-3. The current choice and the data folder.
        const int current_index = file_combo->currentIndex();
        // Read before the swap, because the old rows go away with their model. With no current
        // entry (index -1) the value is invalid and the choice falls back to the first row.
        const QVariant remembered = current_index >= 0 ? file_combo->itemData(current_index) : QVariant();
        const QStringList data_files = parquet_files_in(data_subdir);

        // 4. The catalogue: the server's entries, then the datasets only the disk knows.
        QVariantMap catalog;
        const QVariantMap& remote = dataset_catalogue->remote_catalog();
        // A key that fails the symbol check gets no row; the keys kept here are later turned into
        // descriptor paths. The map is ordered by key, so datasets are listed in symbol order
        // whatever order they arrive in.
        for (auto it = remote.cbegin(); it != remote.cend(); ++it)
            if (is_safe_dataset_symbol(it.key())) catalog.insert(it.key(), it.value());
        // When a symbol is both on the server and on the disk, the server's entry wins and the
        // local one is skipped.
        for (const auto& [symbol, local] : _tessaro_local_descriptors()) {
            if (!is_safe_dataset_symbol(symbol) || catalog.contains(symbol)) continue;
            // The entry uses the same field names that the row builder reads from a server entry,
            // so both kinds go through the same code. The extra mark adds one line to the tooltip.
            QVariantMap entry;
            entry.insert(QStringLiteral("coverage_start"), local.meta.value(QStringLiteral("coverage_start")));
            entry.insert(QStringLiteral("coverage_end"), local.meta.value(QStringLiteral("coverage_end")));
            entry.insert(QStringLiteral("files"), local.meta.value(QStringLiteral("files"), QVariantList()));
            entry.insert(QStringLiteral("_offline_local_only"), true);
            catalog.insert(symbol, entry);
        }

        // 5. The model, its header font and the none entry.
        auto* model = new QStandardItemModel(file_combo);
        QFont header_font = font();
        header_font.setBold(true);
        // This row has to stay first and carry no user data: index 0 is the fallback whenever no
        // earlier choice can be kept.
        model->appendRow(new QStandardItem(QStringLiteral("None")));
        // The section titles are grey, or its nearest shade that reads on the list's ground (the
        // theme's popup colour): the list is built again each time it opens.
        const QColor list_ground = theme && !theme->colour("popup").isEmpty()
                                       ? QColor(theme->colour("popup"))
                                       : file_combo->view()->palette().color(QPalette::Base);
        const QColor header_colour = readable_on(list_ground, QColor(QStringLiteral("gray")), READABLE_TEXT);

        const auto add_header = [&](const char* title) {
            auto* item = new QStandardItem(ui_text(title));
            // Without flags a title is neither enabled nor selectable. It also has no user data,
            // so the searches for a remembered choice pass over it.
            item->setFlags(Qt::NoItemFlags);
            item->setFont(header_font);
            item->setForeground(header_colour);
            model->appendRow(item);
        };
        const auto add_local_files = [&](const QStringList& files, const QString& source) {
            for (const QString& path : files) {
                const QFileInfo info(path);
                // Only the last suffix is dropped: "gold.2024.parquet" is shown as "gold.2024".
                auto* item = new QStandardItem(info.completeBaseName());
                // Selection compares this value with paths resolved the same way, so storing the
                // raw path here would make the current file hard to find again.
                item->setData(resolved_path_text(path), Qt::UserRole);
                // The path is outside text: only the program's own lines are translated.
                QString tip = path;
                if (!source.isEmpty()) tip += QLatin1Char('\n') + ui_text(QStringLiteral("Nguồn: ") + source);
                item->setToolTip(tip);
                model->appendRow(item);
            }
        };
        const auto add_server_dataset_item = [&](const QString& symbol, const QVariantMap& meta, bool compact) {
            // The row's label depends on the descriptor file being present, while the tooltip's
            // local line depends on the coverage found; the two are worked out separately.
            const bool installed = QFileInfo::exists(_tessaro_descriptor_path(symbol));
            const QString start = coverage_day_text(meta.value(QStringLiteral("coverage_start")));
            const QString end = coverage_day_text(meta.value(QStringLiteral("coverage_end")));
            auto* item = new QStandardItem(server_row_text(symbol, start, end, installed, compact));
            item->setData(item_prefix() + symbol, Qt::UserRole);
            QStringList lines{symbol};
            // One known bound is enough for the line: an empty start with an end of 2024-05-31
            // gives "Server: ? → 2024-05-31". With both empty the line is left out.
            if (!start.isEmpty() || !end.isEmpty())
                lines << QStringLiteral("Server: ") + or_unknown(start) + QStringLiteral(" → ") + or_unknown(end);
            const auto [first, last] = _tessaro_local_coverage(symbol, meta);
            if (first || last)
                lines << QStringLiteral("Trên máy: ") + day_or_unknown(first) + QStringLiteral(" → ") + day_or_unknown(last);
            else
                lines << QStringLiteral("Chưa tải về máy");
            if (_tessaro_is_used(symbol)) lines << QStringLiteral("Đã từng sử dụng");
            if (meta.value(QStringLiteral("_offline_local_only")).toBool())
                lines << QStringLiteral("Đang dùng dữ liệu đã lưu trên máy");
            for (QString& line : lines) line = ui_text(line);
            item->setToolTip(lines.join(QLatin1Char('\n')));
            model->appendRow(item);
        };

        // 6-7. Used files and used datasets.
        QStringList used_files;
        QStringList fresh_files;
        for (const QString& path : data_files) {
            // A file counts as used when a state path can be derived for it and a regular file
            // exists there; no derivable path puts it among the fresh ones.
            const std::optional<QString> state = _symbol_state_path_for_file(path);
            (state && QFileInfo(*state).isFile() ? used_files : fresh_files).push_back(path);
        }
        QStringList used_symbols;
        // Both conditions are needed: a dataset with a usage mark but no descriptor on the disk is
        // listed in the server section instead. That section takes what is left over, so a symbol
        // gets one row and not two.
        for (auto it = catalog.cbegin(); it != catalog.cend(); ++it)
            if (QFileInfo::exists(_tessaro_descriptor_path(it.key())) && _tessaro_is_used(it.key()))
                used_symbols.push_back(it.key());

        // 8-10. The local sections.
        if (!used_files.isEmpty() || !used_symbols.isEmpty()) {
            add_header("▸ Dữ liệu đã từng sử dụng");
            add_local_files(used_files, QStringLiteral("Local"));
            for (const QString& symbol : used_symbols) add_server_dataset_item(symbol, catalog.value(symbol).toMap(), true);
        }
        if (!fresh_files.isEmpty()) {
            add_header("▸ Dữ liệu trên máy · Chưa từng sử dụng");
            add_local_files(fresh_files, QStringLiteral("Local"));
        }
        // The sample files while the data folder has none, and while one of them is the file
        // loaded: a data file copied in meanwhile must not take the loaded file off the list (a
        // failed pick goes back to it, and the close remembers it).
        const QString demo = _demo_data_dir();
        const QStringList demo_files = QFileInfo(demo).isDir() ? parquet_files_in(demo) : QStringList();
        const std::optional<QString> loaded = data_processor ? data_processor->current_file() : std::nullopt;
        const bool sample_loaded =
            loaded && !loaded->isEmpty() && std::any_of(demo_files.begin(), demo_files.end(), [&](const QString& path) {
                // Both sides are resolved, so two spellings of one path still count as the same
                // file.
                return resolved_path_text(path) == resolved_path_text(*loaded);
            });
        // With two data files present and a sample loaded, the section still appears; with two
        // data files and one of those loaded, it does not.
        if ((data_files.isEmpty() || sample_loaded) && !demo_files.isEmpty()) {
            add_header("▸ DataDemo (File mẫu)");
            add_local_files(demo_files, QStringLiteral("Demo"));
        }

        // 11. The server section.
        QStringList server_symbols;
        for (auto it = catalog.cbegin(); it != catalog.cend(); ++it)
            if (!used_symbols.contains(it.key())) server_symbols.push_back(it.key());
        if (!server_symbols.isEmpty()) {
            add_header("▸ Dữ liệu từ Server");
            for (const QString& symbol : server_symbols) add_server_dataset_item(symbol, catalog.value(symbol).toMap(), false);
        } else if (catalog.isEmpty()) {
            // The status title needs an empty catalogue, not just an empty server section. With
            // one installed, used dataset and the server offline, the catalogue holds one entry
            // and no status title is added. Other status values add nothing.
            const QString& status = dataset_catalogue->status();
            if (status == QLatin1String("loading"))
                add_header("▸ Dữ liệu từ Server · Đang tải…");
            else if (status == QLatin1String("offline"))
                add_header("▸ Dữ liệu từ Server · Offline");
        }

        // 12. Install without signals and keep the choice. The list paints through a styled
        // delegate, which honours the rows' own font and colour under the window's style sheet.
        if (!qobject_cast<QStyledItemDelegate*>(file_combo->itemDelegate()))
            file_combo->setItemDelegate(new QStyledItemDelegate(file_combo));
        // Replacing the model and setting the index would otherwise emit index changes, which
        // listeners could take for a pick by the user.
        file_combo->blockSignals(true);
        blocked = true;
        // The combo deletes the model it replaces (it is that model's parent).
        if (auto* picker = qobject_cast<DataFileCombo*>(file_combo))
            picker->set_entries(model);
        else
            file_combo->setModel(model);
        int target = 0;
        // A remembered title or none row has no data, so it counts as no choice and leads to index
        // 0.
        const bool remembered_set = remembered.isValid() && !remembered.isNull() && !remembered.toString().isEmpty();
        if (preserve_current && remembered_set) {
            // Both searches stop at the first match, and the second runs only if the first found
            // nothing.
            int match = -1;
            for (int i = 0; i < model->rowCount() && match < 0; ++i)
                if (model->item(i)->data(Qt::UserRole) == remembered) match = i;
            // The remembered row may be gone while a dataset is still loaded; its descriptor then
            // gives the symbol, and prefix plus symbol finds the row. A plain file that has
            // vanished has no such second chance and ends on the none row.
            if (match < 0 && data_processor && data_processor->current_file() &&
                is_dataset_descriptor(*data_processor->current_file())) {
                const QString wanted = item_prefix() + dataset_symbol_of_descriptor(*data_processor->current_file());
                for (int i = 0; i < model->rowCount() && match < 0; ++i)
                    if (model->item(i)->data(Qt::UserRole).toString() == wanted) match = i;
            }
            if (match >= 0) target = match;
        }
        // The index has to be set before signals are released on the next line, or the restored
        // choice would be announced as a change.
        file_combo->setCurrentIndex(target);
        file_combo->blockSignals(false);
        blocked = false;

        // 13. A completer follows the model.
        if (QCompleter* completer = file_combo->completer()) completer->setModel(file_combo->model());
    } catch (...) {
        // The inner try keeps a failure of the error row from escaping. That row carries no data,
        // so the next rebuild finds nothing remembered and lands on the none row.
        try {
            file_combo->blockSignals(true);
            file_combo->clear();
            file_combo->addItem(ui_text("Lỗi khi load file"), QVariant());
            file_combo->setCurrentIndex(0);
        } catch (...) {
            log_caught_failure("VavororeZiz::load_available_files (error row)");
        }
        // Set even if the block above failed partway, so the line below leaves the combo able to
        // signal again.
        blocked = true;
    }
    if (blocked) file_combo->blockSignals(false);
}

// ---- Selection ----

void VavororeZiz::_select_file_combo_for_path(const QString& file_path) {
    // Moves the entry to the first row whose data equals the target for this path. Without a match
    // the current entry stays as it was.
    if (!file_combo) return;
    try {
        const QString target = selection_target(file_path);
        for (int i = 0; i < file_combo->count(); ++i) {
            const QVariant data = file_combo->itemData(i);
            // Rows without data read as empty text, so an empty target would stop at the none row.
            const QString text = data.isValid() && !data.isNull() ? data.toString() : QString();
            if (text == target) {
                // The blocker restores the earlier signal state when it goes out of scope, even if
                // the combo was already blocked by a caller.
                const QSignalBlocker blocker(file_combo);
                file_combo->setCurrentIndex(i);
                return;
            }
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_select_file_combo_for_path");
    }
}

void VavororeZiz::_restore_file_combo_to_current_source() {
    // With nothing loaded there is no row to go back to, so the current entry is left alone.
    if (!file_combo || !data_processor || !data_processor->current_file() || data_processor->current_file()->isEmpty())
        return;
    const QSignalBlocker blocker(file_combo);
    try {
        const QString current = *data_processor->current_file();
        const QString target = selection_target(current);
        const QString resolved_current = resolved_path_text(current);
        // Each row gets two tests in one pass: exact equality with the target, which covers
        // datasets, then a comparison of resolved paths for file rows. The first row to pass
        // either one wins.
        for (int i = 0; i < file_combo->count(); ++i) {
            const QVariant data = file_combo->itemData(i);
            if (data.isValid() && !data.isNull() && data == QVariant(target)) {
                file_combo->setCurrentIndex(i);
                return;
            }
            if (data.typeId() != QMetaType::QString) continue;
            const QString text = data.toString();
            // A dataset row holds prefix and symbol, not a path, so it must not reach the path
            // comparison.
            if (text.startsWith(item_prefix())) continue;
            // The try covers one row, so a path that cannot be resolved is logged and the search
            // goes on to the next.
            try {
                // Paths of this platform: letter case counts on Linux.
                if (resolved_path_text(text) == resolved_current) {
                    file_combo->setCurrentIndex(i);
                    return;
                }
            } catch (...) {
                log_caught_failure("VavororeZiz::_restore_file_combo_to_current_source (one row)");
            }
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_restore_file_combo_to_current_source");
    }
}

// The folder is looked up under the application's directory and not created here, which is why the
// rebuild checks that it exists before listing it.
QString VavororeZiz::_demo_data_dir() const { return QDir(get_app_dir()).filePath(QStringLiteral("datademo")); }

}  // namespace tessaro
