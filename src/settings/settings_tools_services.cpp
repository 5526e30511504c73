/*
 * Keeps one process-wide set of four replaceable hooks that wrap the desktop calls. The set is
 * built from the real Qt implementations on first access. The setter fills the empty hooks of the
 * caller's set with real ones before storing it, so users of the getter may call a hook without
 * testing it for empty. The getter returns a reference to the shared set, so a later replacement
 * also shows through references taken earlier.
 */
#include "settings/settings_tools_services.h"

#include "platform/base/error.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimer>

namespace tessaro {

namespace {

SettingsToolsServices real_services() {
    SettingsToolsServices s;
    s.open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    s.write_temp_html = [](const QString& html) {
        // QTemporaryFile creates the file with owner-only rights and a name nobody can guess.
        QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("tessaro_training_report_XXXXXX.html")));
        // The file has to outlive this local object, whose destructor would otherwise delete it on
        // return.
        file.setAutoRemove(false);
        if (!file.open()) throw Error(file.errorString());
        const QByteArray bytes = html.toUtf8();
        // A short write counts as a failure, and the flush brings out buffered write errors while
        // the file can still be removed.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            // Copied first, because close() clears the error text.
            const QString reason = file.errorString();
            file.close();
            QFile::remove(file.fileName());
            throw Error(reason);
        }
        file.close();
        return file.fileName();
    };
    s.delete_later = [](const QString& path, int delay_ms) {
        // A timer of the application: it never keeps the program running at exit.
        QTimer::singleShot(delay_ms, QCoreApplication::instance(), [path] {
            if (QFile::exists(path)) QFile::remove(path);
        });
    };
    s.start_detached = [](const QString& program, const QStringList& arguments, const QString& working_dir) {
        return QProcess::startDetached(program, arguments, working_dir);
    };
    return s;
}

SettingsToolsServices& installed() {
    static SettingsToolsServices services = real_services();
    return services;
}

}  // namespace

const SettingsToolsServices& settings_tools_services() { return installed(); }

void set_settings_tools_services(SettingsToolsServices services) {
    const SettingsToolsServices real = real_services();
    if (!services.open_url) services.open_url = real.open_url;
    if (!services.write_temp_html) services.write_temp_html = real.write_temp_html;
    if (!services.delete_later) services.delete_later = real.delete_later;
    if (!services.start_detached) services.start_detached = real.start_detached;
    installed() = std::move(services);
}

}  // namespace tessaro
