#pragma once
// The main window as the strategy builder's owner: the dialogs' parent, the shared display
// converter and the loaded plug-ins.

#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "strategy/builder/strategy_builder_owner.h"
#include "strategy/builder_converter.h"

namespace tessaro {

class WindowBuilderOwner final : public StrategyBuilderOwner {
public:
    explicit WindowBuilderOwner(VavororeZiz& window) : _window(window) {}
    QWidget* owner_window() const override { return &_window; }
    std::shared_ptr<BuilderConverter> converter() const override {
        if (!_window.currency_converter()) return nullptr;
        return std::make_shared<SharedConverter>(_window.currency_converter());
    }
    std::shared_ptr<const StrategyPluginRegistry> external_indicators() const override {
        return detail::strategy_plugins_of(_window);
    }

private:
    VavororeZiz& _window;
};

}  // namespace tessaro
