#pragma once
// The desktop services of the settings tools, behind hooks tests replace: the browser, the
// report's private temporary file and its later deletion, and the detached start of a program.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace tessaro {

struct SettingsToolsServices {
    // Asks the default browser to open `url`.
    std::function<bool(const QUrl& url)> open_url;
    // Writes `html` (UTF-8) to a new uniquely named temporary ".html" file readable by the user
    // alone and returns its path; fails with tessaro::Error.
    std::function<QString(const QString& html)> write_temp_html;
    // Deletes `path` after `delay_ms`, failures ignored; a deletion still waiting at exit is dropped.
    std::function<void(const QString& path, int delay_ms)> delete_later;
    // Starts `program` with `arguments` in `working_dir`, not waited for; false when it cannot.
    std::function<bool(const QString& program, const QStringList& arguments, const QString& working_dir)> start_detached;
};

// The services in force; every hook not set by `set_settings_tools_services` is the real one.
const SettingsToolsServices& settings_tools_services();
void set_settings_tools_services(SettingsToolsServices services);

}  // namespace tessaro
