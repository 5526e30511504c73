#pragma once
// A custom strategy's configuration as the strategy builder receives and returns it, and one
// rule of it. A key missing from a stored record is an absent value; the readers of the record
// give each absent key its default. Amounts are in USD.
//
// A parameter list keeps each element as its compact JSON text ("14", "2.5", "true", "\"close\""),
// so a plug-in's integers, flags and texts survive a round trip through the builder unchanged.

#include "support/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessaro {

using RuleParams = std::vector<std::string>;

struct StrategyRule {
    std::optional<QString> type;
    std::optional<QString> group;
    std::optional<QString> logic;
    std::optional<QString> tf;
    std::optional<QString> indicator;
    std::optional<RuleParams> params;
    std::optional<QString> condition;
    std::optional<QString> indicator2;
    std::optional<RuleParams> params2;
    std::optional<QString> pattern;
    std::optional<double> value;
    std::optional<QString> action;
    std::optional<QString> note;

    bool operator==(const StrategyRule&) const = default;
};

// The side a group of rules enters on, from its rules' actions in their order: the first that reads
// "buy" or "sell" in any letter case, in lower case; none when no rule names one (the strategy then
// takes its order mode or a random side). The other actions of the group trade nothing.
std::optional<QString> group_side(const QStringList& actions);

struct StrategyConfig {
    std::optional<double> lot_size;
    std::optional<int> max_positions;
    std::optional<double> sl_usd;
    std::optional<double> tp_usd;
    std::optional<bool> trailing_enabled;
    std::optional<double> trailing_distance;
    std::optional<bool> time_limit_enabled;
    std::optional<double> min_minutes;
    std::optional<double> max_minutes;
    std::optional<std::vector<StrategyRule>> rules;

    bool empty() const { return *this == StrategyConfig{}; }
    bool operator==(const StrategyConfig&) const = default;

    // Checks the whole record before anything is taken from it (the money amounts may also be
    // texts holding a decimal number, "" counting as none): fails with tessaro::Error
    // naming the first key of the wrong kind ("rules[1].logic phải là một chuỗi"). A key whose
    // value is null counts as missing; unknown keys are ignored.
    static StrategyConfig from_json(const json::Value& record);
    // The keys that hold a value, in the order the builder writes them; a rule with a `type`
    // carries `indicator2` as null when it has none, as `get_config` writes it.
    json::Document to_json() const;
};

}  // namespace tessaro
