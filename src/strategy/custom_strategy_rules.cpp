// The custom strategy's rule groups, the truth of one rule, candle patterns, the entry note and
// the reading of replay times.

#include "platform/base/number_format.h"
#include "strategy/custom_strategy.h"
#include "strategy/rule_params.h"

#include <QDateTime>

#include <cmath>

namespace tessaro {

namespace {

constexpr double EQUAL_TOLERANCE = 1e-6;
constexpr int NOTE_DESCRIPTIONS = 3;

// NaN counts as missing, as an indicator may have no value yet on its early bars.
bool usable(const std::optional<double>& v) { return v && !std::isnan(*v); }

QString operand_text(const QString& name, const RuleParams& params) {
    if (params.empty()) return name;
    QStringList texts;
    for (const std::string& element : params) texts << param_element_text(element);
    return name + QLatin1Char('(') + texts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The rule's own note wins when it is not blank. Otherwise the text is built from the operands,
// with "?" for a missing part: RSI with 14, "<", 30 and action "buy" reads "BUY khi RSI(14) <
// 30.0".
QString rule_description(const StrategyRule& rule) {
    const QString own = rule.note.value_or(QString()).trimmed();
    if (!own.isEmpty()) return own;
    QString text = operand_text(rule.indicator.value_or(QStringLiteral("?")), rule.params.value_or(RuleParams{}));
    text += QLatin1Char(' ') + rule.condition.value_or(QStringLiteral("?")) + QLatin1Char(' ');
    if (rule.indicator2 && !rule.indicator2->isEmpty())
        text += operand_text(*rule.indicator2, rule.params2.value_or(RuleParams{}));
    else
        text += rule.value ? QString::fromStdString(format_float_repr(*rule.value)) : QStringLiteral("?");
    const QString action = rule.action.value_or(QString());
    if (!action.isEmpty() && action != QLatin1String("random")) text = action.toUpper() + QStringLiteral(" khi ") + text;
    return text;
}

struct Candle {
    double open, high, low, close;
};

Candle candle_at(const frame::FramePtr& data, int64_t row) {
    return {data->column("open").as_double(row), data->column("high").as_double(row),
            data->column("low").as_double(row), data->column("close").as_double(row)};
}

}  // namespace

// The groups hold pointers into `settings.rules`, so they are valid only until that vector is
// changed. `rule_type` must come in lower case, since only the rule's side is normalised. Group
// names are trimmed but keep their case, so "A" and "a" are two groups.
CustomStrategy::GroupMap CustomStrategy::_group_rules(const QString& rule_type) const {
    GroupMap groups;
    for (const StrategyRule& rule : settings.rules) {
        if (!rule.type || rule.type->trimmed().toLower() != rule_type) continue;
        QString group = rule.group.value_or(QString()).trimmed();
        if (group.isEmpty()) group = QStringLiteral("default");
        // A linear search over a vector keeps the groups in order of first appearance, which a
        // sorted map would lose.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == group; });
        if (it == groups.end()) groups.push_back({group, {&rule}});
        else it->second.push_back(&rule);
    }
    return groups;
}

bool CustomStrategy::_evaluate_group(const frame::FramePtr& data, const std::vector<const StrategyRule*>& rules) {
    if (rules.empty()) return false;
    // The rules are folded from left to right without precedence, and the first rule's `logic`
    // joins it to nothing. True, OR false, AND true is read as (true or false) and true.
    bool result = _check_rule_once(data, *rules.front());
    for (std::size_t i = 1; i < rules.size(); ++i) {
        const bool value = _check_rule_once(data, *rules[i]);
        const QString logic = rules[i]->logic.value_or(QStringLiteral("AND"));
        if (logic == QLatin1String("AND")) {
            result = result && value;
            // A false result ends the group here, so a later OR is not reached: false, AND true,
            // OR true gives false.
            if (!result) return false;
        } else if (logic == QLatin1String("OR")) {
            result = result || value;
        } else if (logic == QLatin1String("NOT")) {
            // `_check_rule_once` has already inverted a NOT rule, so it is joined with a plain
            // "and"; negating here again would cancel the inversion. Unlike AND, this branch does
            // not end the group, and a later OR can still make it true.
            result = result && value;
        }
    }
    return result;
}

bool CustomStrategy::_check_rule_once(const frame::FramePtr& data, const StrategyRule& rule) {
    const QString indicator = rule.indicator.value_or(QString());
    // Decided before any lookup and before `logic` is read, so a random rule is true even when
    // marked NOT.
    if (indicator == QLatin1String("RANDOM")) return true;
    const QString tf = rule.tf.value_or(QStringLiteral("M1"));
    const QString condition = rule.condition.value_or(QString());
    const IndicatorValue first = _get_indicator_value(data, indicator, rule.params.value_or(RuleParams{}), tf, &rule);
    // Missing data fails the rule before the inversion at the end. Otherwise a NOT rule would fire
    // just because its indicator has no value yet.
    if (!usable(first.value)) return false;
    const double v = *first.value;

    bool compared = false;
    if (indicator == QLatin1String("CandlePattern")) {
        // A pattern rule uses only the detection flag; its condition, second operand and constant
        // are not read.
        compared = v != 0.0;
    } else if (rule.indicator2 && !rule.indicator2->isEmpty()) {
        // The second operand is looked up on the same timeframe, so both sides and their previous
        // values come from the same bars.
        const IndicatorValue second =
            _get_indicator_value(data, *rule.indicator2, rule.params2.value_or(RuleParams{}), tf);
        if (!usable(second.value)) return false;
        const double v2 = *second.value;
        // A cross needs both previous values and counts a start from equality. With 9.8 against
        // 10.0 before and 10.3 against 10.1 now, cross_up holds; if the first operand was already
        // above on the previous bar, it does not. Crosses use no tolerance, unlike "==".
        if (condition == QLatin1String(">")) compared = v > v2;
        else if (condition == QLatin1String("<")) compared = v < v2;
        else if (condition == QLatin1String("==")) compared = std::fabs(v - v2) < EQUAL_TOLERANCE;
        else if (condition == QLatin1String("cross_up"))
            compared = first.previous && second.previous && *first.previous <= *second.previous && v > v2;
        else if (condition == QLatin1String("cross_down"))
            compared = first.previous && second.previous && *first.previous >= *second.previous && v < v2;
    } else {
        // A rule without a second operand and without a constant is compared with zero.
        const double constant = rule.value.value_or(0.0);
        if (condition == QLatin1String(">")) compared = v > constant;
        else if (condition == QLatin1String("<")) compared = v < constant;
        else if (condition == QLatin1String("==")) compared = std::fabs(v - constant) < EQUAL_TOLERANCE;
    }
    // The inversion applies to the outcome of the comparison, so a condition that no branch above
    // recognises counts as false and turns true under NOT.
    return rule.logic.value_or(QStringLiteral("AND")) == QLatin1String("NOT") ? !compared : compared;
}

std::optional<DateTime> CustomStrategy::_to_datetime(const TimeValue& value) {
    return std::visit(
        [](const auto& v) -> std::optional<DateTime> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, DateTime>) {
                return v;
            } else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, double>) {
                // Infinity and NaN must go before the rounding, which has no defined integer for
                // them. Seconds become milliseconds, so 1.5 gives 1500.
                if (!std::isfinite(double(v))) return std::nullopt;
                return TimeUtils::from_qdatetime(QDateTime::fromMSecsSinceEpoch(
                    (qint64)std::llround(double(v) * 1000.0), Qt::LocalTime));
            } else if constexpr (std::is_same_v<T, QString>) {
                // Cutting at the first point drops fractional seconds, which neither format below
                // accepts: "2024-01-02 03:04:05.678" is read as 03:04:05.
                const QString head = v.section(QLatin1Char('.'), 0, 0);
                for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss"}) {
                    const QDateTime parsed = QDateTime::fromString(head, QLatin1String(format));
                    if (parsed.isValid()) return TimeUtils::from_qdatetime(parsed);
                }
                const QDate date = QDate::fromString(head, QStringLiteral("yyyy-MM-dd"));
                if (date.isValid()) return DateTime::from_qdate(date);
                return std::nullopt;
            } else {
                return std::nullopt;
            }
        },
        value.value());
}

bool CustomStrategy::_detect_candle_pattern(const frame::FramePtr& data, const QString& pattern) {
    // Three rows are asked for although the patterns read only the last two.
    if (!data || data->height() < 3) return false;
    const int64_t last = data->height() - 1;
    const Candle cur = candle_at(data, last), prev = candle_at(data, last - 1);
    const double body = std::fabs(cur.close - cur.open);
    const double range = cur.high - cur.low;
    const double upper_wick = cur.high - std::max(cur.open, cur.close);
    const double lower_wick = std::min(cur.open, cur.close) - cur.low;
    // Engulfing compares bodies only, not wicks, and allows equal edges: a fall from 10 to 9
    // followed by a rise from 9 to 10 counts.
    if (pattern == QLatin1String("Bullish Engulfing"))
        return prev.close < prev.open && cur.close > cur.open && cur.open <= prev.close && cur.close >= prev.open;
    if (pattern == QLatin1String("Bearish Engulfing"))
        return prev.close > prev.open && cur.close < cur.open && cur.open >= prev.close && cur.close <= prev.open;
    // Open 10, close 12, low 2, high 12.5 is a hammer: the body 2 is under 0.3 * 10.5 = 3.15, the
    // lower wick 8 is over 4 and the upper wick 0.5 is under 0.6. A bar without a body fails, as
    // no wick is below zero.
    if (pattern == QLatin1String("Bullish Pinbar (Hammer)"))
        return body < 0.3 * range && lower_wick > 2 * body && upper_wick < 0.3 * body && cur.close > cur.open;
    if (pattern == QLatin1String("Bearish Pinbar (Shooting Star)"))
        return body < 0.3 * range && upper_wick > 2 * body && lower_wick < 0.3 * body && cur.close < cur.open;
    // The strict comparison keeps out a bar whose four prices are equal, since 0 < 0 is false.
    if (pattern == QLatin1String("Doji")) return body < 0.1 * range;
    return false;
}

QString CustomStrategy::_build_entry_note(const QString& group_name, const std::vector<const StrategyRule*>& rules) {
    if (rules.empty()) return QStringLiteral("Entry ") + group_name;
    QStringList shown;
    // Five rules show three descriptions, and the line below adds " + 2 điều kiện khác".
    for (std::size_t i = 0; i < rules.size() && i < NOTE_DESCRIPTIONS; ++i) shown << rule_description(*rules[i]);
    QString text = shown.join(QStringLiteral(" & "));
    if (rules.size() > NOTE_DESCRIPTIONS)
        text += QStringLiteral(" + %1 điều kiện khác").arg(rules.size() - NOTE_DESCRIPTIONS);
    return QStringLiteral("Entry ") + group_name + QStringLiteral(": ") + text;
}

}  // namespace tessaro
