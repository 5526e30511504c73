// The plug-in manager, the guide viewer and a plug-in parameter form, rendered to PNG files.
#include "indicators/dialog/indicator_dialog.h"
#include "indicators/plugins/plugin_files.h"
#include "indicators/plugins/plugin_registry.h"
#include "indicators/plugins/python_runtime.h"
#include "indicators/plugins/ui/plugin_form.h"
#include "indicators/plugins/ui/plugin_manager_dialog.h"
#include "support/folders.h"
#include "support/ui_language.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <utility>

using namespace tessaro;

namespace {

// Makes the parent folder first, because QFile does not create missing folders. WriteOnly
// truncates, so an existing file is replaced, and the file is flushed and closed when `file` goes
// out of scope, before the caller goes on to load what was written.
void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
}

// One host serves both language passes, so it has to outlive each dialog that is given its
// address.
class Host final : public indicators::NullPluginManagerHost {
public:
    // The key is the id that trend.py declares, not its file name; the other plug-ins have no
    // entry here.
    std::map<QString, int> get_custom_indicator_usage_counts() override { return {{"USER_TREND", 2}}; }
    // A reload whose list is held back until `finish`, so the manager shows its wait.
    void reload_external_indicators(bool, std::function<void()> done) override { _held = std::move(done); }
    // The callback is taken out of `_held` before it runs. A second call therefore does nothing,
    // and a reload asked for from inside the callback is kept for the next `finish` instead of
    // being wiped.
    void finish() {
        if (auto done = std::exchange(_held, nullptr)) done();
    }

private:
    // Empty while no reload is waiting. A new reload replaces a callback that has not run yet.
    std::function<void()> _held;
};

}  // namespace

int main(int argc, char** argv) {
    // Declared first, so it is destroyed last and the folder outlives the application object and
    // the registry.
    QTemporaryDir root;
    const QDir dir(root.path());
    // The path goes into the JSON text as it is; QDir joins with forward slashes, so it brings in
    // no backslash that JSON would read as an escape.
    write(dir.filePath("local/TESSARO PRO/settings.json"), "{\"working_dir\": \"" + dir.filePath("work").toUtf8() + "\"}");
    QDir().mkpath(dir.filePath("work"));
    // Set once the settings file exists and before get_indicators_dir() is asked for the folder
    // that the plug-ins go into.
    qputenv("LOCALAPPDATA", dir.filePath("local").toUtf8());
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    indicators::set_python_module_dir(QStringLiteral(TESSARO_SOURCE_DIR "/src/indicators/plugins/python"));

    const QString folder = indicators::get_indicators_dir();
    // Shared by the small plug-ins: it returns the one output 'a' that their INDICATOR
    // dictionaries declare. The leading newline ends the INDICATOR line it is appended to; without
    // it the two statements would run together.
    const QByteArray body = "\ndef calculate(data, params):\n    return {'a': data['close']}\n";
    write(folder + "/trend.py", "INDICATOR = {'id': 'USER_TREND', 'name': 'Trend ribbon', 'version': '1.4.0', "
                                "'api_version': 2, 'outputs': {'a': '#fff'}}" + body);
    write(folder + "/squeeze.py", "INDICATOR = {'id': 'USER_SQUEEZE', 'name': 'Squeeze', 'outputs': {'a': '#fff'}}" + body);
    write(folder + "/old_rsi.py", "INDICATOR = {'id': 'USER_OLD', 'outputs': {'a': '#fff'}}" + body);
    write(folder + "/broken.py", "INDICATOR = {'id': 'user-bad', 'outputs': {'a': '#fff'}}" + body);
    // The body alone: a module that has `calculate` but no INDICATOR dictionary.
    write(folder + "/empty_module.py", body);
    QFile form(QStringLiteral(TESSARO_SOURCE_DIR "/tests/data/plugins/all_inputs.py"));
    form.open(QIODevice::ReadOnly);
    write(folder + "/form.py", form.readAll());
    // The list holds file names, not ids, and is saved before the load below so that it is already
    // in place when the folder is read.
    indicators::save_external_disabled_plugins({"old_rsi.py"});
    const auto registry = indicators::load_external_indicators();

    // The manager in both languages, each with a row selected.
    Host host;
    for (const char* language : {"vi", "en"}) {
        // Set before the dialog is built, so that texts made in its constructor are already in
        // this language.
        set_ui_language(language);
        indicators::ExternalIndicatorManagerDialog dialog(&host);
        dialog.show();
        // Delivers the layout and paint events that show() queued, so the grab has a laid-out
        // dialog to draw.
        app.processEvents();
        dialog.grab().save(QDir(out).filePath(QStringLiteral("manager_%1.png").arg(language)));
        // The same manager while its reload waits for the list.
        dialog.reload_btn->click();
        app.processEvents();
        dialog.grab().save(QDir(out).filePath(QStringLiteral("manager_scanning_%1.png").arg(language)));
        // Releases the callback of this pass while its dialog still exists. Left held, it would
        // run or be replaced during the next pass, after that dialog is gone.
        host.finish();
        app.processEvents();
    }

    // The guide viewer, with the program's guide.
    QFile::copy(QStringLiteral(TESSARO_SOURCE_DIR "/docs/") + indicators::PLUGIN_GUIDE_FILE,
                QDir(get_app_dir()).filePath(indicators::PLUGIN_GUIDE_FILE));
    set_ui_language("en");
    // Shows the dialog without a modal loop, so open_indicator_guide() comes back without a user
    // closing anything. The lambda holds `app` and `out` by reference, and the kind passed in
    // becomes the file name.
    indicators::set_manager_dialog_runner([&](const QString& kind, QDialog* shown) {
        shown->show();
        app.processEvents();
        shown->grab().save(QDir(out).filePath(kind + ".png"));
    });
    {
        indicators::ExternalIndicatorManagerDialog dialog(&host);
        dialog.open_indicator_guide();
    }
    QFile::remove(QDir(get_app_dir()).filePath(indicators::PLUGIN_GUIDE_FILE));

    // A parameter form with one input of each type.
    QWidget window;
    indicators::install_plugin_form();
    // Only a form whose parent is `window` gets the registry; for another parent the lookup gives
    // null. The dialogs below are built with &window for this reason.
    indicators::set_plugin_registry_lookup([&](QWidget* parent) { return parent == &window ? registry : nullptr; });
    for (const char* language : {"vi", "en"}) {
        set_ui_language(language);
        indicators::IndicatorDialog dialog("USER_FORM", &window);
        dialog.show();
        app.processEvents();
        dialog.grab().save(QDir(out).filePath(QStringLiteral("form_%1.png").arg(language)));
    }
    return 0;
}
