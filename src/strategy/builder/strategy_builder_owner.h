#pragma once
// What the strategy builder asks of the window that opens it: the window itself (the dialog's
// parent), its display converter and its plug-in indicators. The main window answers every
// member; a builder opened without it (a test, a tool) is given a NullStrategyBuilderOwner.

#include "strategy/builder_converter.h"
#include "strategy/strategy_plugins.h"

#include <memory>

class QWidget;

namespace tessaro {

class StrategyBuilderOwner {
public:
    virtual ~StrategyBuilderOwner() = default;
    virtual QWidget* owner_window() const = 0;
    // The window's display converter, shared with the builder (a `SharedConverter` over the
    // window's one `CurrencyConverter`); null when it has none.
    virtual std::shared_ptr<BuilderConverter> converter() const = 0;
    // The window's registry of loaded plug-in indicators as the rules see it; null when it has
    // none.
    virtual std::shared_ptr<const StrategyPluginRegistry> external_indicators() const = 0;
};

// A builder without a window: no parent, no converter, no plug-ins.
class NullStrategyBuilderOwner : public StrategyBuilderOwner {
public:
    QWidget* owner_window() const override { return nullptr; }
    std::shared_ptr<BuilderConverter> converter() const override { return nullptr; }
    std::shared_ptr<const StrategyPluginRegistry> external_indicators() const override { return nullptr; }
};

}  // namespace tessaro
