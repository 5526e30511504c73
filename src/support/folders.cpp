/*
 * Works out the program and per-user folders and settles one working folder for the whole run.
 * get_data_dir() and get_user_config_dir() both go through _load_or_ask_working_dir(), which
 * gathers the real folders and access tests and hands them, with the run's cache, to
 * detail::load_or_ask_working_dir(). That function tries settings.json first, then the prompt, and
 * fills the cache only once a folder is settled. A prompt has to be installed before the first of
 * these calls to have a say in it.
 */
#include "support/folders.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/desktop/desktop_paths.h"
#include "support/json.h"
#include "support/ui_catalogue.h"
#include "support/ui_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <string_view>
#include <utility>

namespace tessaro {

namespace {

constexpr std::string_view WORKING_DIR_KEY = "working_dir";
const QString FOLDER_NAME = QStringLiteral("TESSARO PRO");

const char* const PROMPT_TITLE = "Chọn thư mục lưu dữ liệu";
const char* const PROMPT_TEXT =
    "Lần chạy đầu tiên hoặc thư mục cũ không hợp lệ.\n\nVui lòng chọn thư mục lưu/đọc dữ liệu ứng dụng "
    "(config, data, dữ liệu giá, backup....):\nMặc định gợi ý: {0}";
const char* const CHOOSER_CAPTION = "Chọn thư mục lưu dữ liệu TESSARO PRO";
const char* const NOTICE_TITLE = "Thông báo";
const char* const NOTICE_TEXT = "Sử dụng thư mục mặc định:\n";
const char* const WARNING_TITLE = "Cảnh báo";
const char* const ERROR_TITLE = "Lỗi";
const char* const FOLDER_UNUSABLE =
    "Không thể dùng thư mục này để lưu dữ liệu:\n{0}\n\nLý do: {1}\n\nVui lòng chọn thư mục khác.";
const char* const DEFAULT_UNUSABLE =
    "Không thể dùng thư mục mặc định để lưu dữ liệu:\n{0}\n\nLý do: {1}\n\nỨng dụng sẽ đóng lại.";
const char* const CHOICE_NOT_SAVED =
    "Không lưu được lựa chọn thư mục vào {0}:\n{1}\n\nThư mục đã chọn vẫn được dùng trong lần chạy này; "
    "lần mở sau ứng dụng sẽ hỏi lại.";
const char* const NOT_WRITABLE = "Không có quyền ghi vào thư mục.";
const char* const STORED_READ_ONLY_TITLE = "Thư mục làm việc không ghi được";
const char* const STORED_READ_ONLY =
    "Không ghi được vào thư mục làm việc đã chọn trước đây:\n{0}\n\nLý do: {1}\n\nNếu thư mục này chỉ tạm thời không "
    "ghi được (ổ đĩa chưa sẵn sàng, mất quyền ghi), hãy khắc phục rồi bấm \"Thử lại\". Bấm \"Chọn thư mục khác\" để "
    "chọn thư mục làm việc mới.";
const char* const RETRY = "Thử lại";
const char* const CHOOSE_OTHER = "Chọn thư mục khác";

// Without an installed prompt nothing is shown and the chooser counts as cancelled.
class SilentPrompt final : public WorkingDirPrompt {
public:
    void information(const QString&, const QString&) override {}
    void warning(const QString&, const QString&) override {}
    QString choose_folder(const QString&, const QString&) override { return {}; }
    bool retry(const QString&, const QString&, const QString&, const QString&) override { return false; }
};

// A function-local static is built on first use, so a call made during another file's static
// initialisation still finds it ready. It holds null until a prompt is set.
std::shared_ptr<WorkingDirPrompt>& installed_prompt() {
    static std::shared_ptr<WorkingDirPrompt> prompt;
    return prompt;
}

// Set once per run, on the GUI thread, and never changed afterwards.
std::optional<QString> _working_dir_cache;

// Folders are kept with forward slashes and without "..", doubled or trailing separators: on
// Windows "C:\Data\..\Work\" becomes "C:/Work". shown() turns the slashes back for texts and for
// settings.json.
QString as_path(const QString& text) { return QDir::cleanPath(QDir::fromNativeSeparators(text)); }
QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

QString translated(const char* templ, const QStringList& parts) {
    // ui_text gets the template with {0} and {1} still in it, so the text it looks at does not
    // vary with the folder; the parts go in afterwards.
    return detail::fill_template(ui_text(templ), parts);
}

// The stored folder, or absent for a missing, unreadable or malformed file (a byte-order mark
// and bytes that are not UTF-8 included) and for a value that is not a text.
std::optional<QString> read_stored_folder(const QString& file_path) {
    QFile file(file_path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before a failure, so only the error state tells a cut-off
    // read from a whole file.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // decode() converts only when its result becomes a string, so hasError() means something only
    // after this assignment. The parse below reads the raw bytes, not this text.
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) return std::nullopt;
    try {
        const json::Document doc = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
        // A file holding just a list or a number parses without error, but members may be walked
        // only on an object.
        if (!doc.IsObject()) return std::nullopt;
        // A repeated key: the last one counts.
        const json::Value* value = nullptr;
        for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it)
            if (std::string_view(it->name.GetString(), it->name.GetStringLength()) == WORKING_DIR_KEY)
                value = &it->value;
        if (!value || !value->IsString()) return std::nullopt;
        return json::to_qstring(*value);
    } catch (const Error&) {
        // A malformed file counts as no stored choice, so start-up goes on to the prompt instead
        // of ending here.
        log_caught_failure("reading the working folder file");
        return std::nullopt;
    }
}

bool write_stored_folder(const QString& file_path, const QString& folder, QString* error) {
    json::Document doc;
    doc.SetObject();
    doc.AddMember(json::make_string(WORKING_DIR_KEY, doc.GetAllocator()),
                  json::make_string(shown(folder), doc.GetAllocator()), doc.GetAllocator());
    const std::string text = json::write(doc, json::indented(4, true));
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves the previous settings.json in place.
    QSaveFile out(file_path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

// Why `folder` cannot hold the working data (it is created first), or absent when it can.
std::optional<QString> unusable_reason(const QString& folder, const detail::WorkingDirSetup& setup) {
    QString error;
    if (!desktop::make_folder(folder, &error)) return error;
    if (!setup.is_writable(folder)) return ui_text(NOT_WRITABLE);
    return std::nullopt;
}

QString last_suffix(const QString& path) {
    const QString name = QFileInfo(QDir::fromNativeSeparators(path)).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at either end does not start a suffix: "run.old.exe" gives ".exe", while ".exe",
    // "run." and a name without a dot give an empty text.
    return dot > 0 && dot < name.size() - 1 ? name.mid(dot) : QString();
}

}  // namespace

void set_working_dir_prompt(std::shared_ptr<WorkingDirPrompt> prompt) { installed_prompt() = std::move(prompt); }

QString get_app_dir() {
    return detail::app_dir_from(desktop::program_start_path(), desktop::current_dir(), desktop::executable_path());
}

QString user_settings_dir() { return desktop::local_app_data_dir() + QLatin1Char('/') + FOLDER_NAME; }
QString settings_json_path() { return user_settings_dir() + QStringLiteral("/settings.json"); }
QString default_working_dir() { return desktop::documents_dir() + QLatin1Char('/') + FOLDER_NAME; }

QString _load_or_ask_working_dir(WorkingDirPrompt* prompt) {
    if (_working_dir_cache) return *_working_dir_cache;
    // The first two fields are both QString, so swapping them would still compile: settings folder
    // first, default folder second.
    const detail::WorkingDirSetup setup{user_settings_dir(), default_working_dir(), desktop::folder_is_writable,
                                        desktop::folder_write_refusal};
    // A prompt passed in wins over the installed one. Only a raw pointer goes along, so the
    // installed prompt must not be replaced while the call runs.
    return detail::load_or_ask_working_dir(_working_dir_cache, setup, prompt ? prompt : installed_prompt().get());
}

QString folder_write_reason(const QString& folder) {
    return detail::write_reason_text(desktop::folder_write_refusal(folder));
}

// Either of these two can be the run's first call, and so the one that opens the dialogs or throws
// Error.
QString get_user_config_dir() { return _load_or_ask_working_dir(); }
QString get_data_dir() { return _load_or_ask_working_dir(); }

namespace detail {

QString write_reason_text(const QString& refusal) { return refusal.isEmpty() ? ui_text(NOT_WRITABLE) : refusal; }

QString load_or_ask_working_dir(std::optional<QString>& cache, const WorkingDirSetup& setup, WorkingDirPrompt* prompt) {
    if (cache) return *cache;
    SilentPrompt silent;
    WorkingDirPrompt& ask = prompt ? *prompt : silent;

    // A settings folder that cannot be made leaves nothing to read; the save below then fails
    // and says so.
    desktop::make_folder(setup.settings_dir);
    const QString settings_file = setup.settings_dir + QStringLiteral("/settings.json");
    if (const std::optional<QString> stored = read_stored_folder(settings_file); stored && !stored->isEmpty()) {
        const QString folder = as_path(*stored);
        // Only a folder that is there can hold the trader's data; one that cannot be written now
        // may be writable again after a fix, so the choice is not thrown away without asking.
        while (QFileInfo(folder).isDir()) {
            // Tested anew each round, so a folder repaired before "retry" is taken without
            // touching settings.json. One that has vanished meanwhile ends the loop and leads to
            // the first-run choice.
            if (setup.is_writable(folder)) {
                cache = folder;
                return folder;
            }
            // Calling an empty std::function throws, hence the test before the call.
            const QString reason = write_reason_text(setup.write_refusal ? setup.write_refusal(folder) : QString());
            // SilentPrompt answers false, so without a real prompt the loop ends after one round
            // instead of spinning.
            if (!ask.retry(ui_text(STORED_READ_ONLY_TITLE), translated(STORED_READ_ONLY, {shown(folder), reason}),
                           ui_text(RETRY), ui_text(CHOOSE_OTHER)))
                break;
        }
    }

    const QString default_dir = as_path(setup.default_dir);
    desktop::make_folder(default_dir);  // offered even when it failed; a cancel checks it again
    ask.information(ui_text(PROMPT_TITLE), translated(PROMPT_TEXT, {shown(default_dir)}));

    QString chosen;
    for (;;) {
        const QString answer = ask.choose_folder(ui_text(CHOOSER_CAPTION), default_dir);
        if (answer.isEmpty()) {
            if (const std::optional<QString> reason = unusable_reason(default_dir, setup)) {
                const QString text = translated(DEFAULT_UNUSABLE, {shown(default_dir), *reason});
                ask.warning(ui_text(ERROR_TITLE), text);
                // Thrown before the save and the cache, so nothing is recorded and a later call
                // starts from the beginning.
                throw Error(text);
            }
            chosen = default_dir;
            ask.information(ui_text(NOTICE_TITLE), ui_text(QString::fromUtf8(NOTICE_TEXT) + shown(default_dir)));
            break;
        }
        // Only an accepted folder leaves the loop with this value; after a refusal the next round
        // overwrites it, with the new answer or, on a cancel, with the default folder.
        chosen = as_path(answer);
        const std::optional<QString> reason = unusable_reason(chosen, setup);
        if (!reason) break;
        ask.warning(ui_text(WARNING_TITLE), translated(FOLDER_UNUSABLE, {shown(chosen), *reason}));
    }

    // A failed save only warns: the folder is still cached and returned, so this run works with
    // it.
    if (QString error; !write_stored_folder(settings_file, chosen, &error))
        ask.warning(ui_text(WARNING_TITLE), translated(CHOICE_NOT_SAVED, {shown(settings_file), error}));

    cache = chosen;
    return chosen;
}

QString app_dir_from(const QString& start_path, const QString& current_dir, const QString& executable_file) {
    // The start path counts only with a current folder to resolve it against; "RUN.EXE" passes as
    // well as "run.exe". path() then drops the file name, so "C:/App/run.exe" gives "C:/App".
    if (last_suffix(start_path).compare(QLatin1String(".exe"), Qt::CaseInsensitive) == 0 && !current_dir.isEmpty())
        return QFileInfo(desktop::resolve_path(start_path, current_dir)).path();
    // With no executable path either, the current folder is the last resort, and it may itself be
    // empty.
    if (executable_file.isEmpty()) return current_dir;
    return QFileInfo(desktop::resolve_path(executable_file, current_dir)).path();
}

}  // namespace detail

}  // namespace tessaro
