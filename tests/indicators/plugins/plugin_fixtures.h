#pragma once
// A working folder of its own for the whole test run (the working folder is chosen once per
// run), an empty indicators folder for each test, and small plug-ins written into it.

#include "indicators/plugins/plugin_files.h"
#include "indicators/plugins/plugin_registry.h"
#include "indicators/plugins/python_runtime.h"
#include "platform/frame/frame.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace tessaro::test {

// Hourly bars with these closes (open = close - 1, high = close + 1, low = close - 2).
frame::FramePtr make_bars(const std::vector<double>& closes, int64_t first_hour = 0);

// The run's working folder; made (with LOCALAPPDATA pointing at its settings) on first use.
QString plugin_working_dir();

class PluginFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString indicators() const { return QDir(plugin_working_dir()).filePath(QStringLiteral("indicators")); }
    // Writes a file under the indicators folder (folders made as needed); gives its path.
    QString write(const QString& relative, const QByteArray& text) const;
    // Copies a plug-in kept in tests/data/plugins.
    QString copy_fixture(const QString& name, const QString& as = {}) const;
    const indicators::PluginDiagnostic* record(const QString& entry) const;

    indicators::PluginRegistryPtr scan();
    std::shared_ptr<const std::vector<indicators::PluginDiagnostic>> records;
};

}  // namespace tessaro::test
