// The data centre's entry on the main window and the import of one user file into the data
// folder. The import publishes only a file the loader can open: a CSV is converted and must pass
// the loader's strict reading; any other file must open as a Parquet tick file, whatever its
// name. A refusal changes nothing in the data folder.

#include "app/data_centre_dialog.h"
#include "app/main_window.h"
#include "app/main_window/window_panel_hosts.h"
#include "data/tick_source.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/frame/csv.h"
#include "platform/frame/lazy_frame.h"
#include "platform/frame/parquet.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "widgets/dialog_buttons.h"
#include "widgets/file_chooser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>

namespace tessaro {

namespace {

const char* const TIME_COLUMN_NAMES[] = {"datetime", "DateTime", "Datetime", "DATE_TIME"};

std::filesystem::path to_path(const QString& text) { return std::filesystem::path(text.toStdString()); }

bool same_file(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

// A file the import refuses, shown as "<name> không dùng được làm dữ liệu: <reason>": the reason
// is the reader's own text, translated on its own before the words around it, and the name is
// shown as written.
struct UnusableFile : Error {
    UnusableFile(QString file, QString why)
        : Error(file + QStringLiteral(" không dùng được làm dữ liệu: ") + why), name(std::move(file)), reason(std::move(why)) {}
    QString name;
    QString reason;
};

// The loader's own reading of ticks, run to its end: a price or volume that does not convert,
// or a missing column, fails here as it would when the file is opened.
void check_loads(const std::function<frame::LazyFrame()>& source, const QString& name) {
    try {
        (void)tick_query(source(), TickSourceOptions{}).collect();
    } catch (const Error& e) {
        throw UnusableFile(name, QString::fromUtf8(e.what()));
    }
}

// The separator a header without a comma splits on, a tab or a semicolon (both kinds of export
// are common): the reader takes only commas, so it would read such a header as one column named by
// the whole line, and the trader would be told the file lacks the time column it has. The header
// is the first line that is not empty; separators inside double quotes count for nothing. None
// when the file cannot be opened: the reader then says why.
std::optional<char> foreign_separator(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // A header longer than this is no export's.
    constexpr qint64 HEADER_LIMIT_BYTES = 1 << 16;
    QByteArray line = file.readLine(HEADER_LIMIT_BYTES);
    if (line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);
    while (!file.atEnd() && line.trimmed().isEmpty()) line = file.readLine(HEADER_LIMIT_BYTES);
    bool quoted = false;
    bool tab = false;
    bool semicolon = false;
    for (const char c : line) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == ',') return std::nullopt;
        tab = tab || c == '\t';
        semicolon = semicolon || c == ';';
    }
    if (tab) return '\t';
    if (semicolon) return ';';
    return std::nullopt;
}

// Why the time column stays text, naming the value and the forms the import reads.
QString unread_time_reason(const frame::Column& times) {
    const std::optional<TimeUtils::UnreadTime> unread = TimeUtils::first_unread_time(times);
    if (!unread) return QStringLiteral("cột datetime không đọc được");
    QStringList forms;
    for (const std::string& form : TimeUtils::text_time_formats()) forms << QString::fromStdString(form);
    const QString value = ui_data(QString::fromStdString(unread->value));
    if (!unread->format)
        return QStringLiteral("cột datetime không đọc được: \"%1\" không theo dạng nào trong các dạng được đọc: %2")
            .arg(value, forms.join(QStringLiteral(", ")));
    return QStringLiteral("cột datetime không đọc được: \"%1\" không theo dạng của thời gian đầu tiên (%2); cả cột "
                          "phải theo cùng một trong các dạng được đọc: %3")
        .arg(value, QString::fromStdString(*unread->format), forms.join(QStringLiteral(", ")));
}

// The refusal's words in the interface's language. A message that wraps another (the reader's,
// the file system's) is translated layer by layer, the inner text first, so that no Vietnamese is
// left inside an English line.
QString import_refusal_text(const std::exception& e) {
    QString reason;
    if (const auto* unusable = dynamic_cast<const UnusableFile*>(&e))
        reason = ui_text(ui_data(unusable->name) + QStringLiteral(" không dùng được làm dữ liệu: ") +
                         ui_text(unusable->reason));
    else
        reason = ui_text(QString::fromUtf8(e.what()));
    return ui_text(QStringLiteral("❌ Lỗi khi thêm dữ liệu: ") + reason);
}

}  // namespace

void VavororeZiz::show_tessaro_data_center() {
    if (_fund_challenge_strict_active()) {
        show_popup(ui_choice("Data Center bị khóa trong thời gian Challenge để dữ liệu không thay đổi giữa phiên.",
                             "Data Center is locked during the Challenge so the dataset cannot change mid-session."),
                   ui_choice("Data Center đã khóa", "Data Center locked"));
        return;
    }
    const WindowDialogs& dialogs = _options.dialogs;
    auto* dialog = new DataCentreDialog(std::make_shared<WindowDataCentreHost>(*this),
                                        dialogs.folder_opener ? dialogs.folder_opener : desktop_folder_opener());
    dialog->open_sequence();
    if (dialogs.data_centre_shown)
        dialogs.data_centre_shown(*dialog);
    else
        dialog->exec();
    // A closed window polls no more and is released (its timer stops with it).
    dialog->poll_timer->stop();
    dialog->deleteLater();
}

void VavororeZiz::download_file() {
    if (_fund_challenge_strict_active()) {
        show_popup(ui_choice("Không thể thêm/cập nhật dữ liệu khi Challenge đang chạy.",
                             "Data cannot be added or updated while the Challenge is active."),
                   ui_choice("Cập nhật dữ liệu đã khóa", "Data updates locked"));
        return;
    }
    const QString title = ui_text("Thêm dữ liệu từ máy");
    const QString start_folder = QDir::home().filePath(QStringLiteral("Downloads"));
    const QString filter = QStringLiteral("Data Files (*.parquet *.csv);;Parquet Files (*.parquet);;CSV Files (*.csv)");
    const QString src_path = _options.dialogs.choose_import_file
                                 ? _options.dialogs.choose_import_file(title, start_folder, filter)
                                 : choose_open_file(this, title, start_folder, filter);
    if (src_path.isEmpty()) return;
    try {
        if (!QDir().mkpath(data_subdir))
            throw Error(QStringLiteral("Không tạo được thư mục: ") + ui_data(data_subdir));
        const QFileInfo source(src_path);
        const QString dest_name = source.completeBaseName() + QStringLiteral(".parquet");
        const QString dest_path = QDir(data_subdir).filePath(dest_name);
        const bool same = same_file(src_path, dest_path);
        if (QFileInfo::exists(dest_path) && !same) {
            const QString question_title = ui_text("File đã tồn tại");
            const QString question = ui_text(ui_data(dest_name) + QStringLiteral(" đã tồn tại. Ghi đè?"));
            bool yes = false;
            if (_options.dialogs.confirm_overwrite) {
                yes = _options.dialogs.confirm_overwrite(question_title, question);
            } else {
                QMessageBox box(QMessageBox::Question, question_title, question, QMessageBox::Yes | QMessageBox::No,
                                this);
                box.setTextFormat(Qt::PlainText);
                box.setDefaultButton(QMessageBox::No);
                mark_yes_no_question(box);
                yes = box.exec() == QMessageBox::Yes;
            }
            if (!yes) return;
        }
        if (source.suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0) {
            if (const std::optional<char> separator = foreign_separator(src_path))
                throw UnusableFile(source.fileName(),
                                   *separator == '\t'
                                       ? QStringLiteral("dòng tiêu đề tách các cột bằng dấu tab; các cột phải được "
                                                        "phân cách bằng dấu phẩy")
                                       : QStringLiteral("dòng tiêu đề tách các cột bằng dấu chấm phẩy; các cột phải "
                                                        "được phân cách bằng dấu phẩy"));
            frame::FramePtr df = frame::read_csv(src_path.toStdString());
            const char* time_col = nullptr;
            for (const char* name : TIME_COLUMN_NAMES)
                if (df->has_column(name)) {
                    time_col = name;
                    break;
                }
            if (!time_col) throw Error(QStringLiteral("CSV phải có cột datetime / DateTime"));
            if (std::string(time_col) != "datetime") df = df->rename({{time_col, "datetime"}});
            df = TimeUtils::normalize_dataframe(df, "datetime");
            // Times that no format reads would be dropped without a word when the file opens.
            if (df->height() > 0 && !df->column("datetime").type().is_datetime())
                throw UnusableFile(source.fileName(), unread_time_reason(df->column("datetime")));
            check_loads([&df] { return frame::LazyFrame::from_frame(df); }, source.fileName());
            frame::parquet::write_file(*df, dest_path.toStdString());
        } else if (!same) {
            check_loads([&src_path] { return frame::LazyFrame::scan_parquet(src_path.toStdString()); }, source.fileName());
            const QString tmp_path = dest_path + QStringLiteral(".tmp");
            QFile::remove(tmp_path);
            if (!QFile::copy(src_path, tmp_path))
                throw Error(QStringLiteral("Không sao chép được ") + ui_data(src_path));
            {
                QFile copy(tmp_path);
                if (copy.open(QIODevice::ReadWrite)) {
                    copy.setFileTime(source.lastRead(), QFileDevice::FileAccessTime);
                    copy.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
                }
                copy.setPermissions(source.permissions());
            }
            std::error_code error;
            std::filesystem::rename(to_path(tmp_path), to_path(dest_path), error);
            if (error) throw Error(QString::fromStdString(error.message()) + QStringLiteral(": ") + ui_data(dest_path));
        }
        try {
            load_available_files(true);
        } catch (...) {
            log_caught_failure("VavororeZiz::download_file (refreshing the data selector)");
        }
        show_popup(ui_text(QStringLiteral("Đã thêm dữ liệu: ") + ui_data(dest_name)));
    } catch (const std::exception& e) {
        log_caught_failure("VavororeZiz::download_file");
        show_popup(import_refusal_text(e));
    }
}

}  // namespace tessaro
