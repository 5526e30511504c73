/*
 * Answers the settings dialog from plain fields, so a test describes a main window by assigning
 * values. FakeHost serves those fields through the host interface and notes tool calls together
 * with the dialog's result at that moment. ScriptedPrompts collects messages in lists and answers
 * at once, so nothing waits for a user. DialogTest joins them: SetUp sets the language and then
 * the prompts, make() builds a dialog and hands the host a pointer to it, and TearDown undoes this
 * in reverse order.
 */
#pragma once
// A main window double for the settings dialog, a prompt service that answers at once, and the
// fixture that builds dialogs over them.

#include "platform/ini/ini_file.h"
#include "settings/settings_dialog.h"
#include "settings/settings_dialog_host.h"
#include "support/clock.h"
#include "support/ui_language.h"
#include "widgets/prompt_service.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <deque>
#include <memory>

namespace tessaro::test {

struct FakeHost : NullSettingsDialogHost {
    // config() hands out a reference to this object, so what the dialog writes can be read here
    // without any saving.
    ini::IniFile ini;
    // Null unless a test fills it; converter() then returns null as well.
    std::unique_ptr<CurrencyConverter> shared_converter;
    bool training = false;
    QString mode = QStringLiteral("Bình thường");
    std::optional<UserProgress> progress = UserProgress{1, 0, 0, 0};
    bool locked = false;
    std::optional<DateTime> until;
    QString folder = QStringLiteral("/home/trader/TESSARO PRO");
    // Each tool call with the dialog's result at that moment ("download_file:0").
    QStringList calls;
    // Borrowed, and set by make() once the constructor has finished. A tool call while the first
    // dialog is being built is therefore recorded with -1.
    SettingsDialog* dialog = nullptr;

    ini::IniFile& config() override { return ini; }
    const CurrencyConverter* converter() const override { return shared_converter.get(); }
    bool level_based_training() const override { return training; }
    QString training_mode() const override { return mode; }
    std::optional<UserProgress> user_progress() const override { return progress; }
    std::pair<bool, QString> is_fund_challenge_locked() override { return {locked, QString()}; }
    std::optional<DateTime> fund_lock_until() const override { return until; }
    QString working_dir() const override { return folder; }
    void download_file() override { record("download_file"); }
    void export_history() override { record("export_history"); }
    void show_tessaro_data_center() override { record("show_tessaro_data_center"); }

    // A result of 1 means the dialog had been accepted before the tool ran, 0 that it had not, and
    // -1 that no dialog was attached.
    void record(const char* name) {
        calls << QString::fromLatin1(name) + QLatin1Char(':') + QString::number(dialog ? dialog->result() : -1);
    }
    // Creates the section when needed, so it works on empty settings too. The value is a QString,
    // because it may hold Vietnamese text that the Latin-1 names cannot.
    void set(const char* section, const char* key, const QString& value) {
        ini.ensure_section(QString::fromLatin1(section));
        ini.set(QString::fromLatin1(section), QString::fromLatin1(key), value);
    }
};

struct ScriptedPrompts : PromptService {
    QStringList warnings;  // "title|text"
    // One entry is taken from the front per colour choice. A nullopt entry is a cancelled choice,
    // and an empty queue gives the same answer.
    std::deque<std::optional<QColor>> colours;

    void warning(QWidget*, const QString& title, const QString& text) override { warnings << title + "|" + text; }
    // The question counts as dismissed, whatever default it offers; a test that needs another
    // answer overrides this.
    PromptAnswer question(QWidget*, QMessageBox::Icon, const QString&, const QString&, PromptAnswer) override {
        return PromptAnswer::Escape;
    }
    std::optional<QColor> choose_color(QWidget*, const QColor&) override {
        // front() on an empty deque is undefined, so this check has to come first.
        if (colours.empty()) return std::nullopt;
        auto colour = colours.front();
        colours.pop_front();
        return colour;
    }
    // ---- settings tools ----
    QStringList infos;  // "title|text" of every message box
    void message(QWidget*, QMessageBox::Icon, const QString& title, const QString& text) override {
        infos << title + "|" + text;
    }
    std::optional<QString> text_input(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    // ---- end settings tools ----
};

class DialogTest : public testing::Test {
protected:
    void SetUp() override {
        set_ui_language(QStringLiteral("vi"));
        set_prompt_service(prompts);
    }
    void TearDown() override {
        // The dialog is destroyed while the host and the prompt service are still in place.
        dialog.reset();
        set_prompt_service(nullptr);
        set_ui_language(QStringLiteral("vi"));
    }

    // A second call replaces the dialog, so a reference from the first call must not be used after
    // it.
    SettingsDialog& make(bool shown = true) {
        dialog = std::make_unique<SettingsDialog>(&host, nullptr, shown);
        host.dialog = dialog.get();
        return *dialog;
    }

    FakeHost host;
    std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
    FixedClock clock{DateTime::from_fields(2025, 3, 10, 9, 0)};
    // Holds on to `clock`, which must be declared above it so that it is constructed earlier and
    // destroyed later.
    ScopedClock scoped_clock{clock};
    std::unique_ptr<SettingsDialog> dialog;
};

}  // namespace tessaro::test
