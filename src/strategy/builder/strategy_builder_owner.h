#pragma once
// What the strategy builder asks of the window that opens it: the window itself (the dialog's
// parent) and its display converter. The defaults are those of a window without a converter.

#include "strategy/builder_converter.h"
#include "strategy/strategy_plugins.h"

#include <memory>

class QWidget;

namespace tessaro {

class StrategyBuilderOwner {
public:
    virtual ~StrategyBuilderOwner() = default;
    virtual QWidget* owner_window() const { return nullptr; }
    // The window's display converter, shared with the builder (a `SharedConverter` over the
    // window's one `CurrencyConverter`); null when it has none.
    virtual std::shared_ptr<BuilderConverter> converter() const { return nullptr; }
    // The window's registry of loaded plug-in indicators; null when it has none.
    virtual std::shared_ptr<const StrategyPluginRegistry> external_indicators() const { return nullptr; }
};

}  // namespace tessaro
