#pragma once
// The check a custom strategy configuration passes before it is put in force: it has rules, and
// every rule names what the executor can evaluate on every bar (operands it computes, a listed
// timeframe, a whole period, a finite constant, known condition and logic words, a known candle
// pattern, a side for a random entry).

#include "strategy/strategy_config.h"
#include "strategy/strategy_plugins.h"
#include "support/json.h"

#include <QString>

#include <optional>

namespace tessaro {

// The rule timeframes the editor offers.
inline constexpr std::array<std::string_view, 10> RULE_TIMEFRAMES{"M1", "M2",  "M5", "M15", "M30",
                                                                  "H1", "H4", "H7", "D1",  "W"};
inline constexpr int MAX_RULE_PERIOD = 5000;

struct StrategyValidation {
    bool ok = false;
    // 1-based number of the first rule refused; absent when the whole record is refused (no
    // rules, or a value of the wrong kind).
    std::optional<int> bad_rule;
    // The operand of that rule that names no indicator the executor computes, when that is why.
    QString missing_indicator = {};
};

// The name of parameter `index` of `indicator` when the executor takes it as a period: a whole
// number from 1 to MAX_RULE_PERIOD ("Period" of RSI, "Signal" of MACD, "Period" of BOLLINGER_UPPER);
// none for any other parameter (a multiplier, a plug-in's, one past the indicator's list).
std::optional<QString> rule_period_name(const QString& indicator, std::size_t index);

// `plugins`: the loaded plug-in indicators (null: none), whose outputs are accepted operands.
StrategyValidation validate_custom_strategy_config(const StrategyConfig& config,
                                                   const StrategyPluginRegistry* plugins = nullptr);
// The same over a stored record; a record the configuration reader refuses is invalid.
StrategyValidation validate_custom_strategy_config(const json::Value& config,
                                                   const StrategyPluginRegistry* plugins = nullptr);

// The line naming the first refused rule ("Rule số 2 không hợp lệ.", or with the missing
// indicator named: "Rule số 2: chỉ báo "X" không có trên biểu đồ"), untranslated; empty when no
// rule is named.
QString validation_detail(const StrategyValidation& validation);

}  // namespace tessaro
