#pragma once
// The main window as the plug-in manager's host: the reload that moves the charts' plug-in
// indicators onto the new registry, and the usage counts. Answers nothing once the window is gone.

#include "app/main_window.h"
#include "indicators/plugins/ui/plugin_manager_dialog.h"

#include <QPointer>

#include <utility>

namespace tessaro {

// What the manager asks of the window: the reload that moves the charts' plug-in indicators
// onto the new registry, and the usage counts.
class WindowPluginManagerHost final : public indicators::PluginManagerHost {
public:
    explicit WindowPluginManagerHost(VavororeZiz& window) : _window(&window) {}
    void reload_external_indicators(bool show_message, std::function<void()> done) override {
        if (_window)
            _window->reload_external_indicators(show_message, std::move(done));
        else if (done)
            done();
    }
    std::map<QString, int> get_custom_indicator_usage_counts() override {
        return _window ? _window->get_custom_indicator_usage_counts() : std::map<QString, int>{};
    }

private:
    QPointer<VavororeZiz> _window;
};

}  // namespace tessaro
