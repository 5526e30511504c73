/*
 * Decides whether a custom strategy can be put in force, stopping at the first rule that fails.
 * The JSON overload first converts the record and then calls the other one, which passes each rule
 * to rule_valid. That splits rules into random, candle pattern and comparison, and only a
 * comparison has its operands checked. An unknown operand name travels back through the missing
 * reference into the result, where validation_detail turns it into a message.
 */
#include "strategy/strategy_validation.h"

#include "platform/base/core_log.h"
#include "strategy/strategy_catalogue.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Compared exactly, so "close" is a price and "Close" is not.
const QStringList PRICE_TYPES{QStringLiteral("close"), QStringLiteral("open"), QStringLiteral("high"),
                              QStringLiteral("low")};
const QStringList CANDLE_PATTERNS{QStringLiteral("Bullish Engulfing"), QStringLiteral("Bearish Engulfing"),
                                  QStringLiteral("Bullish Pinbar (Hammer)"),
                                  QStringLiteral("Bearish Pinbar (Shooting Star)"), QStringLiteral("Doji")};
// The series the indicator calculations compute besides the names of IND_ALL.
const QStringList SERIES_PARTS{QStringLiteral("BOLLINGER_SMA"),   QStringLiteral("BOLLINGER_UPPER"),
                               QStringLiteral("BOLLINGER_LOWER"), QStringLiteral("ICHIMOKU_TENKAN"),
                               QStringLiteral("ICHIMOKU_KIJUN"),  QStringLiteral("ICHIMOKU_SPAN_A"),
                               QStringLiteral("ICHIMOKU_SPAN_B"), QStringLiteral("ICHIMOKU_CHIKOU")};
const QStringList CONDITIONS{QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("=="),
                             QStringLiteral("cross_up"), QStringLiteral("cross_down")};
const QStringList LOGIC_WORDS{QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT")};

// The size is deduced, so one function serves both the indicator names and the timeframes. The
// comparison is case-sensitive.
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, const QString& name) {
    const std::string text = name.toStdString();
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool plugin_output(const QString& name, const StrategyPluginRegistry* plugins) {
    // The lookup uses only the part before the first dot, so a bare plug-in id could be found as
    // well; the test makes an output name mandatory.
    if (!name.contains(QLatin1Char('.'))) return false;
    const StrategyPlugin* plugin = find_strategy_plugin(plugins, name);
    if (!plugin) return false;
    // Takes everything after the first dot, so "USER_X.a.b" asks for the output "a.b".
    const QString output = name.section(QLatin1Char('.'), 1);
    return std::any_of(plugin->outputs.begin(), plugin->outputs.end(),
                       [&](const StrategyPluginOutput& o) { return o.name == output; });
}

bool built_in(const QString& name) { return listed(IND_ALL, name); }

// Parameters of a built-in series: finite numbers, whole periods from 1 to MAX_RULE_PERIOD.
bool params_usable(const QString& name, const std::optional<RuleParams>& params) {
    if (!params) return true;
    for (std::size_t i = 0; i < params->size(); ++i) {
        json::Document value;
        // A parameter text that cannot be parsed makes the rule invalid instead of letting the
        // exception end the whole check.
        try {
            value = json::parse((*params)[i]);
        } catch (...) {
            log_caught_failure("checking a rule's parameters");
            return false;
        }
        if (!value.IsNumber()) return false;
        const double number = value.GetDouble();
        if (!std::isfinite(number)) return false;
        // The position decides which test applies. For BOLLINGER with 20 and 2.5, the first is a
        // period and must be whole, while the second need only be finite.
        const bool period = rule_period_name(name, i).has_value();
        // Refuses 14.5, 0 and 5001; both 1 and 5000 pass.
        if (period && (number != std::floor(number) || number < 1 || number > MAX_RULE_PERIOD)) return false;
    }
    return true;
}

// An operand of an ordinary rule: `first` is the rule's own indicator, whose list is narrower.
// A name the executor has no series for is noted in `missing`.
bool operand_usable(const QString& name, const std::optional<RuleParams>& params, bool first,
                    const StrategyPluginRegistry* plugins, QString& missing) {
    if (name.isEmpty()) return false;
    // Prices and plug-in outputs are accepted before the parameter check, so their parameters are
    // not examined.
    if (PRICE_TYPES.contains(name)) return true;
    if (plugin_output(name, plugins)) return true;
    // BOLLINGER_UPPER is accepted as the second operand only; as a rule's own indicator it is
    // reported as missing. Bad parameters leave missing empty, which leads to the general message
    // instead.
    if (!built_in(name) && !(!first && SERIES_PARTS.contains(name))) {
        missing = name;
        return false;
    }
    return params_usable(name, params);
}

bool params_empty(const std::optional<RuleParams>& params) { return !params || params->empty(); }

bool rule_valid(const StrategyRule& rule, const StrategyPluginRegistry* plugins, QString& missing) {
    const QString indicator = rule.indicator.value_or(QString()).trimmed();
    const QString tf = rule.tf.value_or(QStringLiteral("M1"));
    const QString action = rule.action.value_or(QString()).toLower();
    // An absent logic word is accepted, but a present one must match exactly: "and" is refused.
    if (rule.logic && !LOGIC_WORDS.contains(*rule.logic)) return false;
    // A random rule compares nothing, so its condition and operands are ignored. An entry must
    // state buy, sell or random in any letter case; an absent action becomes an empty text and is
    // refused.
    if (indicator == QLatin1String("RANDOM")) {
        if (!listed(RULE_TIMEFRAMES, tf)) return false;
        if (rule.type == QStringLiteral("entry"))
            return action == QLatin1String("buy") || action == QLatin1String("sell") ||
                   action == QLatin1String("random");
        return true;
    }
    if (indicator == QLatin1String("CandlePattern")) {
        // The pattern name may also be stored in indicator2, which is used when pattern is absent
        // or empty.
        QString pattern = rule.pattern.value_or(QString());
        if (pattern.isEmpty()) pattern = rule.indicator2.value_or(QString());
        return CANDLE_PATTERNS.contains(pattern) && params_empty(rule.params) && params_empty(rule.params2);
    }
    // The operand comes before the timeframe and condition, so an unknown indicator is named even
    // if those are wrong too.
    if (!operand_usable(indicator, rule.params, true, plugins, missing)) return false;
    if (!listed(RULE_TIMEFRAMES, tf)) return false;
    if (!CONDITIONS.contains(rule.condition.value_or(QString()))) return false;
    if (rule.indicator2 && !rule.indicator2->isEmpty())
        return operand_usable(*rule.indicator2, rule.params2, false, plugins, missing);
    // Reached only without a second operand. An absent constant counts as 0, the value the summary
    // shows for it.
    return std::isfinite(rule.value.value_or(0.0));
}

}  // namespace

std::optional<QString> rule_period_name(const QString& indicator, std::size_t index) {
    // The parts of a family's series take the family's parameters.
    QString base = indicator;
    // BOLLINGER_UPPER becomes BOLLINGER, so index 0 yields "Period", while index 1 yields none
    // because StdDev has a decimal default.
    for (const char* family : {"BOLLINGER", "ICHIMOKU"})
        if (indicator.startsWith(QLatin1String(family))) base = QLatin1String(family);
    const IndicatorEntry* entry = find_indicator_config(base.toStdString());
    // The count must be tested, not the array size: storage has three slots, and an unused one
    // holds a default-constructed variant, which is an int and would pass for a period with an
    // empty name. WILLIAMS_R has no entry, so none of its parameters is a period.
    if (!entry || index >= std::size_t(entry->param_count)) return std::nullopt;
    const IndicatorParam& param = entry->params_storage[index];
    if (!std::holds_alternative<int>(param.default_)) return std::nullopt;
    // A string_view promises no terminating null, so the length is passed along.
    return QString::fromLatin1(param.name.data(), qsizetype(param.name.size()));
}

StrategyValidation validate_custom_strategy_config(const StrategyConfig& config, const StrategyPluginRegistry* plugins) {
    // The default result is a refusal with no rule number, for which validation_detail returns an
    // empty text.
    if (!config.rules || config.rules->empty()) return {};
    for (std::size_t i = 0; i < config.rules->size(); ++i) {
        // Fresh for every rule, so a name can only come from the rule being refused.
        QString missing;
        if (!rule_valid((*config.rules)[i], plugins, missing)) return {false, int(i) + 1, missing};
    }
    return {true, std::nullopt};
}

StrategyValidation validate_custom_strategy_config(const json::Value& config, const StrategyPluginRegistry* plugins) {
    try {
        return validate_custom_strategy_config(StrategyConfig::from_json(config), plugins);
    } catch (const std::exception&) {
        // Refused as a whole; the line says why.
        log_caught_failure("checking a custom strategy");
        return {};
    }
}

QString validation_detail(const StrategyValidation& validation) {
    if (!validation.bad_rule) return {};
    // Both texts go into one arg call, which replaces the two places together; chained calls could
    // mistake a "%2" inside the first text for a place to fill.
    if (!validation.missing_indicator.isEmpty())
        return QStringLiteral("Rule số %1: chỉ báo \"%2\" không có trên biểu đồ")
            .arg(QString::number(*validation.bad_rule), validation.missing_indicator);
    return QStringLiteral("Rule số %1 không hợp lệ.").arg(*validation.bad_rule);
}

}  // namespace tessaro
