// The plug-in folder watcher on a real folder: the watch list it builds from the files on disk
// (no "_" names, no links out of the folder), and the reloads that real writes to those files
// bring, one per burst.
#include "data_loading_fixtures.h"
#include "plugin_window_fixtures.h"
#include "window_fixtures.h"

#include "indicators/plugins/plugin_files.h"
#include "indicators/plugins/plugin_registry.h"

#include <QFileSystemWatcher>

namespace tessaro::test {
namespace {

// The scan answers at once with an empty registry; the reloads are counted (the first scan is no
// reload).
class WatchedWindow : public RecordingWindow {
public:
    using RecordingWindow::RecordingWindow;
    int scans = 0;
    void _scan_external_indicators(std::function<void(indicators::PluginScan)> done) override {
        if (plugin_rescans() != 0) ++scans;
        indicators::PluginScan scan;
        scan.registry = std::make_shared<indicators::PluginRegistry>();
        done(std::move(scan));
    }
};

void append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Long enough for a reload that was due to have come (the delay is 450 ms).
inline constexpr int SETTLE_MS = 1200;

class PluginWatcherTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        folder = own_plugin_folder(root.path());
        if (folder.isEmpty()) GTEST_SKIP() << "the working folder was fixed earlier in this process";
    }
    void TearDown() override {
        w.reset();
        WindowTest::TearDown();
    }
    QStringList watched() const {
        QStringList all = w->plugin_folder_watcher()->directories() + w->plugin_folder_watcher()->files();
        for (QString& path : all) path = QDir(folder).relativeFilePath(path);
        all.sort();
        return all;
    }

    QTemporaryDir root;
    QTemporaryDir outside;
    ScopedEnv local_app_data{"LOCALAPPDATA", root.path() + "/local"};
    QString folder;
    std::unique_ptr<WatchedWindow> w;
};

TEST_F(PluginWatcherTest, WatchesThePluginFilesAndReloadsOncePerBurst) {
    const QDir dir(folder);
    dir.mkpath("deep/er");
    dir.mkpath("pkg");
    for (const char* name : {"top.py", "deep/er/inner.py", "pkg/_init_.py", "_private.py", "notes.txt"})
        write_file(dir.filePath(name), "# not a plug-in\n");
    write_file(outside.path() + "/far.py", "# outside\n");
    QDir(outside.path()).mkpath("tree");
    write_file(outside.path() + "/tree/leaf.py", "# outside\n");
    ASSERT_TRUE(QFile::link(outside.path() + "/far.py", dir.filePath("link.py")));
    ASSERT_TRUE(QFile::link(outside.path() + "/tree", dir.filePath("linked_tree")));

    w = std::make_unique<WatchedWindow>(options());
    ASSERT_TRUE(w->plugin_folder_watcher());
    EXPECT_EQ(watched(), QStringList({".", "deep/er/inner.py", "top.py"}));

    // Nothing watched changes: a file behind a link, an "_" name, a new file in a subfolder.
    const int before = w->scans;
    append(outside.path() + "/far.py", "x = 1\n");
    append(outside.path() + "/tree/leaf.py", "x = 1\n");
    append(dir.filePath("pkg/_init_.py"), "x = 1\n");
    write_file(dir.filePath("deep/fresh.py"), "# new\n");
    run_events_for(SETTLE_MS);
    EXPECT_EQ(w->scans, before);
    EXPECT_FALSE(w->plugin_reload_pending());

    // Three saves of watched files at once: one reload, which rebuilds the list from the disk.
    append(dir.filePath("deep/er/inner.py"), "x = 1\n");
    append(dir.filePath("top.py"), "x = 1\n");
    append(dir.filePath("top.py"), "y = 2\n");
    EXPECT_TRUE(wait_until([&] { return w->scans > before; }));
    run_events_for(SETTLE_MS);
    EXPECT_EQ(w->scans, before + 1);
    EXPECT_FALSE(w->plugin_reload_pending());
    EXPECT_EQ(watched(), QStringList({".", "deep/er/inner.py", "deep/fresh.py", "top.py"}));

    // A later change, now to a file the rebuilt list holds, and a file new in the folder itself.
    append(dir.filePath("deep/fresh.py"), "x = 1\n");
    EXPECT_TRUE(wait_until([&] { return w->scans == before + 2; }));
    write_file(dir.filePath("added.py"), "# new\n");
    EXPECT_TRUE(wait_until([&] { return w->scans == before + 3; }));
    EXPECT_TRUE(watched().contains("added.py"));
}

}  // namespace
}  // namespace tessaro::test
