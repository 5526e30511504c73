#pragma once
// The plug-in benchmarks' own working folder: a settings file naming it, in a per-user folder of
// its own, set before the first use of the folders so that no plug-in lands in the user's folder.

#include "indicators/plugins/plugin_files.h"
#include "indicators/plugins/python_runtime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace tessaro::bench {

// The indicators folder of that working folder (made on the first call).
inline QString plugin_bench_indicators_dir() {
    static std::unique_ptr<QTemporaryDir> root;
    if (!root) {
        root = std::make_unique<QTemporaryDir>();
        const QDir dir(root->path());
        dir.mkpath(QStringLiteral("local/TESSARO PRO"));
        dir.mkpath(QStringLiteral("work"));
        QFile settings(dir.filePath(QStringLiteral("local/TESSARO PRO/settings.json")));
        settings.open(QIODevice::WriteOnly);
        settings.write("{\"working_dir\": \"" + dir.filePath(QStringLiteral("work")).toUtf8() + "\"}");
        settings.close();
        qputenv("LOCALAPPDATA", dir.filePath(QStringLiteral("local")).toUtf8());
        indicators::set_python_module_dir(QStringLiteral(TESSARO_PLUGIN_PYTHON_SOURCE_DIR));
    }
    return indicators::get_indicators_dir();
}

}  // namespace tessaro::bench
