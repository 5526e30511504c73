#pragma once
// A plug-in folder of a window test's own, and the pipe gate its plug-ins may wait at.

#include "chart_window_fixtures.h"
#include "common/test_support.h"
#include "indicators/plugins/plugin_files.h"
#include "indicators/plugins/python_runtime.h"

#include <QFile>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A named pipe a plug-in reads at a point of its own (its import, its calculation) until the test
// lets it go: a writer opens the pipe without waiting only while a reader is there, and while the
// writer stays open and silent the reader stays blocked in its read.
class PipeGate {
public:
    PipeGate() : _path(_folder.path() + "/gate") {}
    ~PipeGate() { release(); }
    PipeGate(const PipeGate&) = delete;
    PipeGate& operator=(const PipeGate&) = delete;
    // Makes the pipe; false when it cannot be made.
    bool make() { return ::mkfifo(_path.toUtf8().constData(), 0600) == 0; }
    const QString& path() const { return _path; }
    // Holds the gate once the plug-in waits at it; whether it does now.
    bool hold() {
        if (_writer < 0) _writer = ::open(_path.toUtf8().constData(), O_WRONLY | O_NONBLOCK);
        return _writer >= 0;
    }
    // The reader gets the end of the pipe and goes on.
    void release() {
        if (_writer >= 0) ::close(_writer);
        _writer = -1;
    }

private:
    QTemporaryDir _folder;
    QString _path;
    int _writer = -1;
};

// A chart window test over a plug-in folder of its own with the interpreter up; the plug-ins find
// the gate's pipe under TESSARO_TEST_GATE. Skipped where the process fixed its working folder
// before (see own_plugin_folder).
class PluginGateTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        folder = own_plugin_folder(root.path());
        if (folder.isEmpty()) GTEST_SKIP() << "the working folder was fixed earlier in this process";
        ASSERT_TRUE(indicators::ensure_python().available) << indicators::ensure_python().reason.toStdString();
        ASSERT_TRUE(gate.make());
    }
    // Copies tests/data/plugins/`fixture` into the plug-in folder as `name`.
    void install_plugin(const QString& fixture, const QString& name) {
        QFile source(data_path(QStringLiteral("plugins/") + fixture));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << fixture.toStdString();
        write_file(folder + "/" + name, source.readAll().toStdString());
    }
    // Holds the gate once a plug-in waits at it.
    bool hold_gate() { return gate.hold(); }
    void release_gate() { gate.release(); }

    QTemporaryDir root;
    PipeGate gate;
    ScopedEnv local_app_data{"LOCALAPPDATA", root.path() + "/local"};
    ScopedEnv gate_env{"TESSARO_TEST_GATE", gate.path()};
    QString folder;
};

}  // namespace tessaro::test
