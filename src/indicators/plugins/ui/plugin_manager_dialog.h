#pragma once
// The plug-in manager: every candidate of the last scan with its state, switching single plug-ins
// off and on, rescanning, opening the indicators folder, and the author guide (read, shown and
// copied behind a request to an AI assistant).

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <optional>

class QPushButton;
class QTableWidget;

namespace tessaro::indicators {

inline constexpr const char* PLUGIN_GUIDE_FILE = "EXTERNAL_INDICATOR_API_V2_README.md";

// What the manager needs of the main window, which answers both members.
class PluginManagerHost {
public:
    virtual ~PluginManagerHost() = default;
    // Rebuilds the registry and the charts' plug-in indicators behind the window; shows a summary
    // when asked. `done` runs once the new list has arrived (at once when there is nothing to
    // wait for), and always on the GUI thread.
    virtual void reload_external_indicators(bool show_message, std::function<void()> done) = 0;
    // Upper-case plug-in id → number of charts that draw it.
    virtual std::map<QString, int> get_custom_indicator_usage_counts() = 0;
};

// A manager without a window: the reload does nothing (so its list is there at once) and no
// chart draws a plug-in.
class NullPluginManagerHost : public PluginManagerHost {
public:
    void reload_external_indicators(bool, std::function<void()> done) override {
        if (done) done();
    }
    std::map<QString, int> get_custom_indicator_usage_counts() override { return {}; }
};

// Opens a folder in the system's file manager; tests replace it.
using FolderOpener = std::function<bool(const QString& folder)>;
void set_folder_opener(FolderOpener opener);
// Runs a modal box or viewer; tests replace it to answer at once. `kind` is "information",
// "warning" or "viewer".
using ManagerDialogRunner = std::function<void(const QString& kind, QDialog* dialog)>;
void set_manager_dialog_runner(ManagerDialogRunner runner);

class ExternalIndicatorManagerDialog : public QDialog {
public:
    ExternalIndicatorManagerDialog(PluginManagerHost* app, QWidget* parent = nullptr);

    PluginManagerHost* app;
    QPushButton* guide_btn = nullptr;
    QPushButton* copy_guide_btn = nullptr;
    QTableWidget* table = nullptr;
    QPushButton* reload_btn = nullptr;
    QPushButton* toggle_btn = nullptr;
    QPushButton* folder_btn = nullptr;

    void toggle_selected();
    // Asks the host for a new list: the table shows a waiting row and the reload button is off
    // until the list arrives.
    void reload_plugins();
    void open_folder();
    void refresh_table();

    // The guide's text, or none after a warning has said why it cannot be read.
    std::optional<QString> _read_indicator_guide();
    void open_indicator_guide();
    // Copies the request and the guide (read anew when no text is given) to the clipboard.
    void copy_indicator_guide(const std::optional<QString>& text = std::nullopt);

private:
    void _show_scanning();
    void _show_box(const QString& kind, const QString& title, const QString& text);
};

}  // namespace tessaro::indicators
