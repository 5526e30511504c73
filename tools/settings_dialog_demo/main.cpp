// settings_dialog_demo [--theme NAME] [--lang en] [--tab N] [--level N] [--preset NAME] [--fund]
//                      [--fund-enabled] [--lock SECONDS] [--currency CODE] --screenshot file.png
// Builds the main window on a fresh temporary working folder, themes it, then opens the settings
// dialog over it. --level turns level training on at that level; --fund makes the hidden fund tab
// visible and current; --fund-enabled stores an enabled challenge (below level 5 under level
// training the warning box is what the screenshot shows); --lock shows a lock countdown.

#include "app/main_window.h"
#include "common/whole_settings.h"
#include "settings/settings_dialog.h"
#include "settings/settings_dialog_host.h"
#include "support/clock.h"
#include "support/ui_language.h"
#include "widgets/prompt_service.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// The window as the dialog's host, with a lock of the demo's choosing.
class DemoHost final : public tessaro::NullSettingsDialogHost {
public:
    // Keeps only a reference, so the window has to outlive the host; main declares the window
    // first, which destroys it last.
    explicit DemoHost(tessaro::VavororeZiz& window) : _window(window) {}
    // The dialog works on the window's own settings object, not on a copy.
    tessaro::ini::IniFile& config() override { return *_window.settings(); }
    // The raw pointer is borrowed; ownership stays with the smart pointer it is taken from.
    const tessaro::CurrencyConverter* converter() const override { return _window.currency_converter().get(); }
    bool level_based_training() const override { return _window.level_progress().training_on(); }
    QString training_mode() const override { return _window.practice_mode(); }
    std::optional<tessaro::UserProgress> user_progress() const override {
        return tessaro::user_progress_of(_window.level_progress());
    }
    // This answer and fund_lock_until() both come from lock_until, so they cannot disagree: no
    // value means no lock.
    std::pair<bool, QString> is_fund_challenge_locked() override { return {lock_until.has_value(), QString()}; }
    std::optional<tessaro::DateTime> fund_lock_until() const override { return lock_until; }
    QString working_dir() const override { return _window.working_folder(); }
    // Set before the dialog is constructed, because the constructor already receives this host.
    std::optional<tessaro::DateTime> lock_until;
    // ---- settings tools ----
    std::optional<QString> open_data_file() const override { return QStringLiteral("/data/XAUUSD_2023.parquet"); }
    std::optional<QString> user_profile() const override { return _window.level_progress().profile(); }
    // ---- end settings tools ----

private:
    tessaro::VavororeZiz& _window;
};

// Grabs the whole primary screen rather than one widget, so a box lying over the dialog is in the
// picture too. Returns false when the image cannot be written, which main turns into the exit
// code.
bool save_screen(const QString& path) {
    const QPixmap shot = QApplication::primaryScreen()->grabWindow(0);
    const bool ok = shot.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// Shows a warning without a nested modal loop, long enough to photograph it.
class PhotographedPrompts final : public tessaro::PromptService {
public:
    explicit PhotographedPrompts(QString path) : _path(std::move(path)) {}
    // The box is shown without exec(), and a local event loop runs for 700 ms so that it gets
    // painted. The picture is taken while the box still exists; it goes away when the function
    // returns. With an empty path only the wait and the flag remain.
    void warning(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        box.show();
        QEventLoop loop;
        QTimer::singleShot(700, &loop, &QEventLoop::quit);
        loop.exec();
        if (!_path.isEmpty()) save_screen(_path);
        warned = true;
    }
    // Read by main right after the dialog is constructed, to learn whether the picture has already
    // been taken.
    bool warned = false;

    // ---- settings tools ----
    // With --prompt every question and message is photographed as <screenshot>-N.png and
    // answered Yes (the confirmation word with "RESET").
    bool numbered = false;
    // Once numbered is set, the result is Yes whatever default the caller passes in `answer`, so
    // the tool carries on past its confirmation.
    tessaro::PromptAnswer question(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                   tessaro::PromptAnswer answer) override {
        if (!numbered) return PromptService::question(parent, icon, title, text, answer);
        QMessageBox box(icon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
        // Changes only how the photographed box looks; the returned answer does not depend on it.
        box.setDefaultButton(QMessageBox::No);
        photograph(box);
        return tessaro::PromptAnswer::Yes;
    }
    void message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) override {
        if (!numbered) return PromptService::message(parent, icon, title, text);
        QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
        photograph(box);
    }
    // The typed word is put into the box for the picture and returned separately, as nobody
    // accepts the box.
    std::optional<QString> text_input(QWidget* parent, const QString& title, const QString& label) override {
        if (!numbered) return PromptService::text_input(parent, title, label);
        QInputDialog box(parent);
        box.setWindowTitle(title);
        box.setLabelText(label);
        box.setTextValue(QStringLiteral("RESET"));
        photograph(box);
        return QStringLiteral("RESET");
    }
    // Shared by the three numbered prompts. It blocks its caller for 700 ms, so boxes raised one
    // after another are photographed in that order and never overlap.
    void photograph(QWidget& box) {
        box.show();
        QEventLoop loop;
        QTimer::singleShot(700, &loop, &QEventLoop::quit);
        loop.exec();
        // replace() edits in place, hence the copy of _path. With shot.png the first box becomes
        // shot-1.png and the second shot-2.png; the path must contain ".png" for the names to
        // differ.
        if (!_path.isEmpty()) save_screen(QString(_path).replace(QStringLiteral(".png"), QStringLiteral("-%1.png").arg(++_shots)));
    }
    int _shots = 0;
    // ---- end settings tools ----

private:
    QString _path;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption theme_opt("theme", "Theme name.", "name", "Mint Minimal");
    const QCommandLineOption lang_opt("lang", "Interface language (vi or en).", "code", "vi");
    const QCommandLineOption tab_opt("tab", "Current tab (0 to 2).", "index", "0");
    const QCommandLineOption level_opt("level", "Level training on at this level.", "level");
    const QCommandLineOption preset_opt("preset", "Stored candle preset.", "name");
    const QCommandLineOption currency_opt("currency", "Stored display currency.", "code");
    const QCommandLineOption fund_opt("fund", "Show the fund challenge tab.");
    const QCommandLineOption fund_enabled_opt("fund-enabled", "Store an enabled fund challenge.");
    const QCommandLineOption lock_opt("lock", "A fund challenge lock with these seconds left.", "seconds");
    const QCommandLineOption shot_opt("screenshot", "Write the screen to this PNG and quit.", "file");
    // ---- settings tools ----
    const QCommandLineOption prompt_opt("prompt",
                                        "Run a tool and photograph its boxes: locked, level-on, deposit-off, wipe, "
                                        "resurvey or reset-config.",
                                        "tool");
    parser.addOption(prompt_opt);
    // ---- end settings tools ----
    parser.addOptions({theme_opt, lang_opt, tab_opt, level_opt, preset_opt, currency_opt, fund_opt, fund_enabled_opt,
                       lock_opt, shot_opt});
    parser.addHelpOption();
    // Handles --help and unknown options itself by ending the program, so the code below sees only
    // known options.
    parser.process(app);

    // Declared before the window, so the folder is removed only after the window has been
    // destroyed.
    QTemporaryDir dir;
    const QString working = dir.path() + "/work";
    app.setProperty("_tsr_has_intro", false);
    {
        // QFile does not create missing folders, so the path has to exist before the open. The
        // enclosing block closes the file, and so flushes it, before the window is built on this
        // folder.
        QDir().mkpath(working + "/user");
        QFile file(working + "/user/settings.ini");
        if (!file.open(QIODevice::WriteOnly)) return 1;
        QString text = QString("[Settings]\ntheme = %1\nui_language = %2\n").arg(parser.value(theme_opt), parser.value(lang_opt));
        if (parser.isSet(preset_opt)) text += "candle_preset_name = " + parser.value(preset_opt) + "\n";
        if (parser.isSet(currency_opt)) text += "display_currency = " + parser.value(currency_opt) + "\n";
        // Opens a new section, so it has to come after the preset and currency lines, which belong
        // to [Settings].
        if (parser.isSet(fund_enabled_opt)) text += "[FundChallenge]\nenabled = True\npackage = 20000 USD\n";
        file.write(tessaro::test::with_every_section(text).toUtf8());
    }
    tessaro::WindowOptions options;
    // Captures the path by value, so the function stays usable after options has been moved into
    // the window.
    options.working_dir = [working] { return working; };
    tessaro::VavororeZiz window(std::move(options));
    // ---- onboarding: no welcome box over the demo ----
    window.set_dialog(&tessaro::WindowDialogs::exec_welcome_box, [](QMessageBox&) {});
    // ---- end onboarding ----
    window.apply_theme(parser.value(theme_opt));
    if (parser.isSet(level_opt)) {
        window.level_progress().restore_training_on(true);
        {
        // Snapshot, change, restore: only the level is replaced, and the other progress values go
        // back as they were. Text that is not a number gives level 0.
        tessaro::LevelProgressSnapshot state = window.level_progress().snapshot();
        state.level = parser.value(level_opt).toLongLong();
        window.level_progress().restore(state);
    }
    }
    DemoHost host(window);
    // With --lock 90 the lock ends 90 seconds after the program clock's present time. Text that is
    // not a number counts as 0, which still sets a lock, one that ends at once.
    if (parser.isSet(lock_opt))
        host.lock_until = tessaro::program_clock().now().add_seconds(parser.value(lock_opt).toDouble());

    const QString shot_path = parser.value(shot_opt);
    // A warning during the build is modal: it is photographed and closed from the event loop.
    // A warning during the build is photographed instead of waiting for the user.
    auto prompts = std::make_shared<PhotographedPrompts>(shot_path);
    // Has to be installed before the dialog is constructed, or a warning from the constructor
    // would miss it. main keeps its own pointer to read warned and to set numbered later.
    tessaro::set_prompt_service(prompts);
    tessaro::SettingsDialog dialog(&host, &window, true);
    // The warning's picture is already at shot_path; going on would overwrite it with a picture of
    // the dialog.
    if (prompts->warned && !shot_path.isEmpty()) return 0;
    if (auto* tabs = dialog.findChild<QTabWidget*>()) {
        if (parser.isSet(fund_opt)) {
            const int fund = tabs->indexOf(dialog.tab_fund);
            // The fund tab is made visible and enabled before it is selected, so that its page can
            // be shown as the current one.
            tabs->setTabVisible(fund, true);
            tabs->setTabEnabled(fund, true);
            tabs->setCurrentIndex(fund);
        } else {
            // Text that is not a number selects tab 0, and an index out of range leaves the
            // current tab as it is.
            tabs->setCurrentIndex(parser.value(tab_opt).toInt());
        }
    }
    dialog.move(40, 40);
    dialog.show();
    // ---- settings tools ----
    if (parser.isSet(prompt_opt)) {
        // Switched on only now, so that a warning or question during construction is not treated
        // as part of the tool's run.
        prompts->numbered = true;
        const QString tool = parser.value(prompt_opt);
        // Fires from app.exec() below, when the dialog is already on screen. The references stay
        // valid because main does not return before exec() does.
        QTimer::singleShot(300, [&, tool] {
            // click() acts like a user's press: it emits clicked, which setChecked() would not,
            // and does nothing on a disabled box.
            if (tool == "locked") dialog.hide_labels_axes_checkbox->click();
            else if (tool == "level-on") dialog.level_training_checkbox->click();
            else if (tool == "deposit-off") dialog.lock_funding_checkbox->click();
            else if (tool == "wipe") dialog.reset_current_symbol_completely();
            else if (tool == "resurvey") dialog.reset_and_resurvey();
            else if (tool == "reset-config") dialog.reset_all_app_config_preserve_data_setup_account();
            // Reached after the tool has returned, with its boxes already photographed. An unknown
            // tool name also ends here, having run nothing.
            app.exit(0);
        });
        return app.exec();
    }
    // ---- end settings tools ----
    if (!shot_path.isEmpty())
        QTimer::singleShot(600, [&] { app.exit(save_screen(shot_path) ? 0 : 1); });
    // Without --screenshot or --prompt the dialog simply stays open for use by hand.
    return app.exec();
}
