#pragma once
// The engine's view of a strategy that trades by itself, and the table of the strategies it
// accepts by name. The executors live in the strategy area, which registers its factory here.

#include "platform/frame/frame.h"
#include "support/datetime.h"
#include "support/json.h"
#include "trading/ordered_map.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessaro {

class TradingSystem;
class TradingChart;

// What one strategy step did: true when it acted (closed on an exit, placed an entry), false
// when closing on an exit failed, absent when it did nothing on that bar; and its message.
// `refused_entry`: the message tells why an entry that fired was not placed, for the trader to
// read (normal and skip mode alike); `placed_entry`: the step placed an entry, so a refusal told
// before no longer stands.
struct StrategyStepResult {
    std::optional<bool> result;
    QString message;
    bool refused_entry = false;
    bool placed_entry = false;
    bool operator==(const StrategyStepResult&) const = default;
};

// The capital-discipline lock that refused a strategy's entry (see
// TradingSystem::StrategyEntryScope): `cause` names its kind, reason and end (a new lock is a new
// cause), `message` its words with the time left, untranslated.
struct EntryLockRefusal {
    QString cause;
    QString message;
};

class StrategyExecutor {
public:
    virtual ~StrategyExecutor() = default;
    // One step on the closed bars of `chart` (null: the strategy's own chart); the base does
    // nothing.
    virtual StrategyStepResult execute(const frame::FramePtr& /*data*/, long long /*idx*/, DateTime /*time*/,
                                       std::optional<double> /*bid*/, std::optional<double> /*ask*/,
                                       TradingChart* /*chart*/) {
        return {};
    }
};

// Builds the executor for `engine`, bound to `chart` (may be null), from the settings object
// that set_strategy let through. Fails with tessaro::Error for settings it cannot use.
using StrategyFactory =
    std::function<std::unique_ptr<StrategyExecutor>(TradingSystem& engine, TradingChart* chart, const json::Value& settings)>;
using StrategyTable = OrderedMap<QString, StrategyFactory>;

// The factory behind "One For All". Until the strategy area registers its own through
// set_custom_strategy_factory it builds no executor.
StrategyFactory custom_strategy_factory();
void set_custom_strategy_factory(StrategyFactory factory);

}  // namespace tessaro
