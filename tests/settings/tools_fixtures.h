/*
 * Lets tests drive the settings dialog without a real main window or message boxes. A test fills
 * the host's fields and the prompt queues, gets a dialog from make(), runs a tool, and then reads
 * back the host's log and the recorded prompts. Calls and messages are kept as plain strings in
 * the order they arrive, so one list comparison checks both content and order. Host and prompts
 * last for the whole test and make() does not clear them, so a test that builds several dialogs
 * has to empty them itself.
 */
#pragma once
// A main window double that records the calls of the level switches and the reset tools, prompts
// that answer from a script and keep every message, and the fixture that builds dialogs over them.

#include "dialog_fixtures.h"

#include "platform/base/error.h"
#include "settings/settings_tools_services.h"
#include "trading/records.h"

#include <QCheckBox>
#include <QComboBox>

namespace tessaro::test {

// The getters return whatever the test stored and, like set_hide_labels_axes, add nothing to the
// log, so exact log comparisons are not disturbed by reads.
struct ToolsHost : FakeHost {
    std::optional<QString> profile;
    bool strict = false;
    bool hide_flag = false;
    std::optional<QVariantList> sessions;
    std::vector<ClosedTradeRecord> trades;
    // No value and a null string both mean that nothing is open, but the wipe tool words its
    // refusal differently for each.
    std::optional<QString> data_file;
    QString folder_of_config;
    // The failure switches throw after the call has been logged, so a failed attempt is still
    // visible in the log.
    bool fail_engine = false;
    bool fail_reset = false;
    // Each call in order ("save_config", "toggle_lock_funding(true)", ...).
    QStringList log;
    // reset_survey_in_progress of the dialog when the survey opened.
    std::optional<bool> survey_guard;

    std::optional<QString> user_profile() const override { return profile; }
    bool _fund_challenge_strict_active() override { return strict; }
    // Stores the state as well as logging it, so the double's training flag follows the dialog's
    // switches.
    void _set_level_training_active(bool active) override {
        training = active;
        log << QStringLiteral("_set_level_training_active(%1)").arg(active ? "true" : "false");
    }
    bool hide_labels_axes() const override { return hide_flag; }
    void set_hide_labels_axes(bool hide) override { hide_flag = hide; }
    void save_config() override { log << QStringLiteral("save_config"); }
    bool toggle_lock_funding(bool enabled) override {
        log << QStringLiteral("toggle_lock_funding(%1)").arg(enabled ? "true" : "false");
        if (fail_engine) throw Error(QStringLiteral("engine"));
        return true;
    }
    void apply_user_restrictions() override { log << QStringLiteral("apply_user_restrictions"); }
    void update_level_icon() override { log << QStringLiteral("update_level_icon"); }
    void update_fund_challenge_icon() override { log << QStringLiteral("update_fund_challenge_icon"); }
    void update_lock_countdown() override { log << QStringLiteral("update_lock_countdown"); }
    void show_popup(const QString& message) override { log << QStringLiteral("popup:") + message; }
    std::optional<QVariantList> training_sessions() const override { return sessions; }
    // Never null: without trades the caller gets a pointer to an empty vector, valid as long as
    // the host lives.
    const std::vector<ClosedTradeRecord>* trade_history() const override { return &trades; }
    std::optional<QString> open_data_file() const override { return data_file; }
    QString config_folder() const override { return folder_of_config; }
    void wipe_open_file_state() override { log << QStringLiteral("wipe_open_file_state"); }
    void refresh_after_open_file_wipe() override { log << QStringLiteral("refresh_after_open_file_wipe"); }
    void reset_profile_progress() override { log << QStringLiteral("reset_profile_progress"); }
    void init_onboarding_survey() override {
        log << QStringLiteral("init_onboarding_survey");
        // Without a dialog the guard stays unset, which a test can tell apart from false.
        if (dialog) survey_guard = dialog->reset_survey_in_progress;
    }
    void prepare_config_reset(bool active) override {
        log << QStringLiteral("prepare_config_reset(%1)").arg(active ? "true" : "false");
    }
    void reset_app_config() override {
        log << QStringLiteral("reset_app_config");
        if (fail_reset) throw Error(QStringLiteral("disk full"));
    }
    void _restart_after_reset() override { log << QStringLiteral("_restart_after_reset"); }
};

// Answers are used from the front, one per prompt. An exhausted queue acts like a user who
// cancels, so an unplanned prompt neither blocks the test nor confirms anything.
struct ToolsPrompts : ScriptedPrompts {
    std::deque<PromptAnswer> answers;  // Escape once they run out
    std::deque<std::optional<QString>> inputs;
    QStringList questions;  // "title|text"
    QStringList messages;   // "icon|title|text"

    // The icon and the default answer are ignored, so a test cannot check them through this
    // double.
    PromptAnswer question(QWidget*, QMessageBox::Icon, const QString& title, const QString& text, PromptAnswer) override {
        questions << title + "|" + text;
        if (answers.empty()) return PromptAnswer::Escape;
        const PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void message(QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text) override {
        // Information is 1 in Qt, so an information box is stored as "1|title|text".
        messages << QString::number(int(icon)) + "|" + title + "|" + text;
    }
    std::optional<QString> text_input(QWidget*, const QString&, const QString&) override {
        if (inputs.empty()) return std::nullopt;
        auto v = inputs.front();
        inputs.pop_front();
        return v;
    }
};

// A fresh fixture is built for each test, so logs, queues and INI values do not carry over between
// tests.
class ToolsTest : public testing::Test {
protected:
    void SetUp() override {
        // The expected texts are Vietnamese, so the language must be set before any dialog is
        // built.
        set_ui_language(QStringLiteral("vi"));
        set_prompt_service(prompts);
    }
    void TearDown() override {
        // The dialog goes first, while the prompt service it may use is still installed.
        dialog.reset();
        set_prompt_service(nullptr);
        // Test services hold lambdas that capture the test's locals by reference, so they must not
        // stay installed once the test has ended.
        set_settings_tools_services({});
    }
    // Replaces the previous dialog, so a reference from an earlier call is dead afterwards. show()
    // does not block as exec() would, and the test goes on while the dialog is open.
    SettingsDialog& make(bool shown = false) {
        dialog = std::make_unique<SettingsDialog>(&host, nullptr, shown);
        host.dialog = dialog.get();
        if (shown) dialog->show();
        return *dialog;
    }
    static QStringList leverage_items(const SettingsDialog& d) {
        QStringList items;
        for (int i = 0; i < d.leverage_combo->count(); ++i) items << d.leverage_combo->itemText(i);
        return items;
    }
    // Reads the stored value, not the widget, so it shows what was really written.
    QString setting(const char* key) const { return host.ini.get(QStringLiteral("Settings"), QString::fromLatin1(key)); }

    ToolsHost host;
    std::shared_ptr<ToolsPrompts> prompts = std::make_shared<ToolsPrompts>();
    // Time stands still at 10 March 2025, 09:00. It is declared before scoped_clock because
    // members are initialised in this order.
    FixedClock clock{DateTime::from_fields(2025, 3, 10, 9, 0)};
    ScopedClock scoped_clock{clock};
    // Declared last and so destroyed first, before the host it points to.
    std::unique_ptr<SettingsDialog> dialog;
};

}  // namespace tessaro::test
