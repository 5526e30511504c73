#pragma once
// A plug-in folder of a window test's own.

#include "common/test_support.h"
#include "indicators/plugins/plugin_files.h"

#include <QDir>
#include <QString>

namespace tessaro::test {

// The working folder is chosen once per process: a test gets one of its own by naming
// `root`/work in the settings file under `root`/local (with LOCALAPPDATA pointing there) before
// the first use. Gives the plug-in folder, or an empty text when the working folder was fixed
// earlier in this process.
inline QString own_plugin_folder(const QString& root) {
    QDir().mkpath(root + "/local/TESSARO PRO");
    QDir().mkpath(root + "/work");
    write_file(root + "/local/TESSARO PRO/settings.json", "{\"working_dir\": \"" + (root + "/work").toStdString() + "\"}");
    const QString folder = indicators::get_indicators_dir();
    return folder.startsWith(root) ? folder : QString();
}

}  // namespace tessaro::test
