/*
 * Builds price bars and gives plug-in tests a throwaway working folder in which to write, load and
 * look up plug-ins. The first request for that folder also redirects the process's settings and
 * Python module path, and later tests share the result. A test writes its plug-ins, calls scan(),
 * then asks record() about the outcome.
 */
#include "plugin_fixtures.h"

#include "common/test_support.h"

#include <QFileInfo>

#include <cstdlib>
#include <memory>

namespace tessaro::test {

// With first_hour 2, closes {10, 15} fall at 02:00 and 03:00 on 2024-03-04 UTC; the second bar has
// open 14, high 16, low 13.
frame::FramePtr make_bars(const std::vector<double>& closes, int64_t first_hour) {
    constexpr int64_t HOUR_US = 3'600'000'000LL;
    constexpr int64_t START_US = 1709510400LL * 1'000'000LL;
    std::vector<int64_t> times;
    std::vector<double> open, high, low, volume;
    for (size_t i = 0; i < closes.size(); ++i) {
        times.push_back(START_US + (first_hour + int64_t(i)) * HOUR_US);
        open.push_back(closes[i] - 1);
        high.push_back(closes[i] + 1);
        low.push_back(closes[i] - 2);
        volume.push_back(10);
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds),
                               frame::Column::from_float64("open", open), frame::Column::from_float64("high", high),
                               frame::Column::from_float64("low", low), frame::Column::from_float64("close", closes),
                               frame::Column::from_float64("volume", volume)});
}

QString plugin_working_dir() {
    static std::unique_ptr<QTemporaryDir> root;
    if (!root) {
        root = std::make_unique<QTemporaryDir>();
        const QDir dir(root->path());
        dir.mkpath(QStringLiteral("local/TESSARO PRO"));
        dir.mkpath(QStringLiteral("work"));
        const QString settings = dir.filePath(QStringLiteral("local/TESSARO PRO/settings.json"));
        // Qt paths use forward slashes, so the folder goes into the JSON without escaping.
        write_file(settings, "{\"working_dir\": \"" + dir.filePath(QStringLiteral("work")).toStdString() + "\"}");
        qputenv("LOCALAPPDATA", dir.filePath(QStringLiteral("local")).toUtf8());
        indicators::set_python_module_dir(QStringLiteral(TESSARO_SOURCE_DIR "/src/indicators/plugins/python"));
    }
    return QDir(root->path()).filePath(QStringLiteral("work"));
}

void PluginFolder::SetUp() {
    // Calling indicators() first also creates the working folder and sets the module path, which
    // must precede ensure_python().
    QDir(indicators()).removeRecursively();
    ASSERT_TRUE(indicators::ensure_python().available) << indicators::ensure_python().reason.toStdString();
}

void PluginFolder::TearDown() { QDir(indicators()).removeRecursively(); }

QString PluginFolder::write(const QString& relative, const QByteArray& text) const {
    const QString path = QDir(indicators()).filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

// An empty `as` keeps the fixture's name. EXPECT does not stop here, so an unreadable fixture
// fails the test yet still writes an empty file.
QString PluginFolder::copy_fixture(const QString& name, const QString& as) const {
    QFile source(data_path(QStringLiteral("plugins/") + name));
    EXPECT_TRUE(source.open(QIODevice::ReadOnly)) << name.toStdString();
    return write(as.isEmpty() ? name : as, source.readAll());
}

indicators::PluginRegistryPtr PluginFolder::scan() {
    auto registry = indicators::load_external_indicators();
    records = indicators::external_indicator_diagnostics();
    return registry;
}

// Needs an earlier scan(), since records starts null. The pointer refers into that list, so don't
// keep it across another scan().
const indicators::PluginDiagnostic* PluginFolder::record(const QString& entry) const {
    for (const auto& r : *records)
        if (r.entry == entry) return &r;
    return nullptr;
}

}  // namespace tessaro::test
