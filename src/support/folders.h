#pragma once
// The two folders every file of the program hangs off. The program folder holds what comes with
// the program (sounds, pictures, demo data, the default asset configuration, bundled indicator
// scripts); it is worked out at each call and never created. The working folder holds the user's
// data; the user chooses it once, on the first start, and the choice is kept in settings.json in
// the per-user folder "TESSARO PRO" under the local application data folder.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessaro {

// The dialogs of the first-run prompt, modal and parented by the implementation (the widgets
// area has the real ones; tests give fakes). Every text arrives translated.
class WorkingDirPrompt {
public:
    virtual ~WorkingDirPrompt() = default;
    // An information box with one OK button.
    virtual void information(const QString& title, const QString& text) = 0;
    // A warning box with one OK button: a folder that cannot be used, a choice not saved.
    virtual void warning(const QString& title, const QString& text) = 0;
    // The folder chooser opened in `start_folder`; an empty result means the user cancelled.
    virtual QString choose_folder(const QString& caption, const QString& start_folder) = 0;
    // A warning box with two buttons, `retry_text` and `other_text`: true for the first.
    virtual bool retry(const QString& title, const QString& text, const QString& retry_text,
                       const QString& other_text) = 0;
};

// The prompt that get_data_dir() and get_user_config_dir() use. Without one (a process that shows
// no windows), the prompt behaves as a chooser the user cancelled, and no box is shown.
void set_working_dir_prompt(std::shared_ptr<WorkingDirPrompt> prompt);

// The program folder: for a start path ending in ".exe" (any letter case) the folder of that
// file, else the folder of the running executable.
QString get_app_dir();

// The per-user settings folder, settings.json in it, and the working folder offered by default
// (Documents/TESSARO PRO).
QString user_settings_dir();
QString settings_json_path();
QString default_working_dir();

// Why `folder` cannot be written, in the system's words (the program's own where the system gives
// none): every box that asks the trader to fix a folder and try again names this reason.
QString folder_write_reason(const QString& folder);

// The working folder, the same one for the whole run: the first call reads settings.json and,
// when it names no existing writable folder, asks the user through `prompt` (the installed one
// when null). A stored folder that exists but cannot be written (a drive mounted read-only, lost
// rights) holds the trader's data: the prompt names it with the system's reason and offers to try
// again; only when the user declines does the first-run choice follow. A chosen folder that cannot be created or written is reported and the chooser comes
// again; a cancel falls back to the default folder. When that one cannot be used either, the user
// is told why and this fails with tessaro::Error carrying the same text (start-up then ends).
QString _load_or_ask_working_dir(WorkingDirPrompt* prompt = nullptr);
QString get_user_config_dir();
QString get_data_dir();

namespace detail {

struct WorkingDirSetup {
    QString settings_dir;
    QString default_dir;
    std::function<bool(const QString&)> is_writable;  // the access test for writing
    // The system's reason a folder the test refused cannot be written; empty or unset: the
    // program's own words.
    std::function<QString(const QString&)> write_refusal;
};

// `refusal`, the system's reason a folder cannot be written, or the program's own words when it
// is empty.
QString write_reason_text(const QString& refusal);

// The steps behind _load_or_ask_working_dir with the cache and the folders passed in.
QString load_or_ask_working_dir(std::optional<QString>& cache, const WorkingDirSetup& setup,
                                WorkingDirPrompt* prompt);

// The program folder from the start path, the current folder and the executable file.
QString app_dir_from(const QString& start_path, const QString& current_dir, const QString& executable_file);

}  // namespace detail

}  // namespace tessaro
