// The start-up reopening of the data file worked with last: the saved name turned into a local
// file or a downloaded dataset's descriptor through a fixed order of candidates, its selector entry
// shown without the selector's file switch, and the load started; the restore after the load ends
// the overlay.

#include "app/data_selection.h"
#include "app/main_window.h"
#include "platform/base/core_log.h"
#include "persistence/constants.h"
#include "platform/ini/ini_file.h"
#include "support/ui_catalogue.h"
#include "support/ui_text.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>

namespace tessaro {

namespace {

const char* const MISSING_LAST_FILE =
    "Không tìm thấy file dữ liệu của phiên trước:\n{0}\n\nPhiên làm việc đã lưu của file này vẫn được giữ nguyên; "
    "khi file có lại trong thư mục dữ liệu, hãy chọn nó để làm tiếp.";

const char* const MISSING_CHALLENGE_FILE =
    "File dữ liệu của Challenge đang chạy không còn ở chỗ cũ. Chương trình tìm nó ở:\n{0}\n\nChallenge và phiên "
    "làm việc đã lưu của nó vẫn được giữ nguyên, không có gì bị ghi đè. Khi file có lại ở đường dẫn này, hãy mở lại "
    "chương trình để thi tiếp; hoặc kết thúc Challenge để dùng dữ liệu khác.";

const QString SERVER_PREFIX =
    QString::fromLatin1(DATASET_ITEM_PREFIX.data(), qsizetype(DATASET_ITEM_PREFIX.size()));

// The file the last session's saved name stands for, through the fixed order of candidates;
// `selected_combo_index` is the selector's entry that named it, when one did.
std::optional<QString> saved_file_candidate(VavororeZiz& w, QString saved_value, int& selected_combo_index) {
    // A symbol that fails the dataset rule has no descriptor, so no path is made from it.
    auto descriptor_for_symbol = [&w](const QString& symbol) -> std::optional<QString> {
        const QString s = symbol.trimmed();
        if (s.isEmpty()) return std::nullopt;
        const QString path = w._tessaro_descriptor_path(s);
        if (path.isEmpty() || !QFileInfo::exists(path)) return std::nullopt;
        return path;
    };

    // A CSV name stands for its Parquet file.
    QFileInfo saved_path(saved_value);
    if (saved_path.suffix().toLower() == QStringLiteral("csv")) {
        saved_value = saved_path.completeBaseName() + QStringLiteral(".parquet");
        saved_path = QFileInfo(saved_value);
    }

    std::optional<QString> resolved_path;
    if (saved_path.suffix().toLower() == QStringLiteral("ksdt"))
        resolved_path = descriptor_for_symbol(dataset_symbol_of_descriptor(saved_path.filePath()));
    if (!resolved_path && saved_path.exists() && saved_path.isFile()) resolved_path = saved_path.filePath();
    if (!resolved_path) {
        const QString saved_lower = saved_value.toLower();
        const QString saved_stem = QFileInfo(saved_value).completeBaseName();
        for (int i = 0; i < w.data_selector()->count() && !resolved_path; ++i) {
            const QString text_value = w.data_selector()->itemText(i);
            const QVariant data = w.data_selector()->itemData(i);
            const bool matched = text_value == saved_value;
            if (data.typeId() != QMetaType::QString) continue;
            const QString data_value = data.toString();
            if (data_value.isEmpty()) continue;
            if (data_value.startsWith(SERVER_PREFIX)) {
                const QString symbol = data_value.mid(data_value.indexOf(QStringLiteral("://")) + 3).trimmed();
                const std::optional<QString> descriptor = descriptor_for_symbol(symbol);
                if (!descriptor) continue;
                // A symbol found anywhere in the saved name is taken, as the selector's rows come.
                if (matched || saved_lower.contains(symbol.toLower())) {
                    resolved_path = descriptor;
                    selected_combo_index = i;
                }
                continue;
            }
            const QFileInfo data_path(data_value);
            const bool named = data_path.fileName() == saved_value || data_path.completeBaseName() == saved_stem || matched;
            if (named && data_path.exists()) {
                resolved_path = data_path.filePath();
                selected_combo_index = i;
            }
        }
    }
    if (!resolved_path) {
        // A sample file the selector no longer lists (the data folder holds files now) is still
        // the one the last session worked with.
        const QFileInfo sample(QDir(w._demo_data_dir()).filePath(QFileInfo(saved_value).fileName()));
        if (!w._demo_data_dir().isEmpty() && sample.isFile()) resolved_path = sample.filePath();
    }
    if (!resolved_path) {
        const std::map<QString, VavororeZiz::LocalDescriptor> local_descriptors = w._tessaro_local_descriptors();
        const QString preferred_symbol = w.settings()->get(QStringLiteral("Settings"), QStringLiteral("symbol")).trimmed();
        std::vector<QString> ordered_symbols;
        for (const auto& [symbol, record] : local_descriptors)
            if (symbol != preferred_symbol) ordered_symbols.push_back(symbol);
        if (local_descriptors.count(preferred_symbol)) ordered_symbols.insert(ordered_symbols.begin(), preferred_symbol);
        const QString saved_lower = saved_value.toLower();
        for (const QString& symbol : ordered_symbols) {
            const bool wanted = saved_lower.contains(symbol.toLower()) || (!preferred_symbol.isEmpty() && preferred_symbol == symbol);
            if (!wanted) continue;
            const QString candidate = local_descriptors.at(symbol).path;
            if (candidate.isEmpty()) continue;
            if (QFileInfo::exists(candidate)) {
                resolved_path = candidate;
                break;
            }
        }
    }
    return resolved_path;
}

// The candidates, the selection and the load.
void run_startup_restore(VavororeZiz& w) {
    // 1. Guards.
    if (!w.data_selector() || !w.settings()) {
        w._finish_restore_overlay();
        return;
    }
    const QString section = QStringLiteral("BacktestState");
    const QString saved_name =
        w.settings()->has_section(section) ? w.settings()->get(section, QStringLiteral("last_file")).trimmed() : QString();
    // A running challenge goes on with its own data file whatever the last session named: a close
    // while that file was away may have named none.
    const QString locked = w._fund_challenge_strict_active() ? w._fund_challenge_locked_source_path() : QString();
    if (saved_name.isEmpty() && locked.isEmpty()) {
        w._finish_restore_overlay();
        return;
    }

    // 2. Status.
    w._set_restore_status(QStringLiteral("Đang tải dữ liệu phiên trước…"),
                          saved_name.isEmpty() ? QFileInfo(locked).fileName() : saved_name);

    // 3-4. Candidates.
    int selected_combo_index = -1;
    std::optional<QString> resolved_path =
        saved_name.isEmpty() ? std::nullopt : saved_file_candidate(w, saved_name, selected_combo_index);
    // A running challenge is bound to its own data file, and its account is saved under that
    // file's path: the start opens that file, or none while it is not there (another copy of the
    // data elsewhere would show an empty account and save over nothing of the challenge's).
    if (!locked.isEmpty() && !(resolved_path && w._fund_challenge_source_matches(*resolved_path))) {
        if (!QFileInfo(locked).isFile()) {
            write_core_line(QStringLiteral("Start-up restore: the data file of the running challenge is missing: %1").arg(locked));
            w._finish_restore_overlay();
            w.show_failure_popup(detail::fill_template(ui_text(MISSING_CHALLENGE_FILE), {ui_data(QDir::toNativeSeparators(locked))}),
                                 QStringLiteral("Cảnh báo"), QStringLiteral("warning"));
            return;
        }
        resolved_path = locked;
        selected_combo_index = -1;
    }
    if (!resolved_path) {
        // The saved session of that file stays on disk for when it comes back; the trader must
        // learn why the window opens empty.
        write_core_line(QStringLiteral("Start-up restore: the data file of the last session is missing: %1").arg(saved_name));
        w._finish_restore_overlay();
        w.show_failure_popup(detail::fill_template(ui_text(MISSING_LAST_FILE), {ui_data(QDir::toNativeSeparators(saved_name))}),
                     QStringLiteral("Cảnh báo"), QStringLiteral("warning"));
        return;
    }

    // 5. Selection and load, unless another running program has the file loaded: its account
    // would be saved over this one's (the trader is told which program holds it).
    std::optional<SavedStateClaim> claim = w._claim_saved_state(*resolved_path);
    if (!claim) {
        w._start_refused_its_last_file();
        w._finish_restore_overlay();
        return;
    }
    w._hold_saved_state(std::move(*claim));
    try {
        if (selected_combo_index < 0) {
            const QString target = selection_target(*resolved_path);
            for (int i = 0; i < w.data_selector()->count(); ++i) {
                if (w.data_selector()->itemData(i).toString() == target) {
                    selected_combo_index = i;
                    break;
                }
            }
        }
        if (selected_combo_index >= 0) {
            const QSignalBlocker blocker(w.data_selector());
            w.data_selector()->setCurrentIndex(selected_combo_index);
        }
        w.load_file_from_path(*resolved_path);
        // A file the list offers only while it is the one loaded (a sample file beside data files).
        if (selected_combo_index < 0) {
            w.load_available_files(false);
            w._restore_file_combo_to_current_source();
        }
    } catch (const std::exception& e) {
        write_core_line(QStringLiteral("Start-up restore of %1 failed: %2").arg(*resolved_path, QString::fromUtf8(e.what())));
        w._finish_restore_overlay();
    }
}

}  // namespace

void VavororeZiz::restore_backtest_state() {
    // A failure before the load is asked for leaves the overlay to the start-up watchdog; it must
    // not leave this timer slot as an exception.
    try {
        run_startup_restore(*this);
    } catch (const std::exception& e) {
        write_core_line(QStringLiteral("Start-up restore stopped: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        write_core_line(QStringLiteral("Start-up restore stopped"));
    }
}

}  // namespace tessaro
