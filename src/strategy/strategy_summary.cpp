/*
 * Builds the HTML shown for a strategy as a list of lines joined by line breaks at the end.
 * strategy_summary_html writes the settings first, filling absent ones with defaults, and then one
 * rule_line per rule, which in turn uses format_indicator for its operands. Texts from the
 * configuration are escaped piece by piece before the markup is put around them, so the tags
 * written here stay intact. Nothing is validated on the way.
 */
#include "strategy/strategy_summary.h"

#include "platform/base/number_format.h"
#include "strategy/rule_params.h"
#include "support/ui_text.h"

#include <QStringList>

namespace tessaro {

namespace {

QString real_text(double value) { return QString::fromStdString(format_float_repr(value)); }

// An absent or empty name gives an empty text. A price name, in any letter case, is shown in
// capitals without its parameters; any other name is bold with its list in brackets, so VWAP
// without parameters reads VWAP().
QString format_indicator(const std::optional<QString>& name, const std::optional<RuleParams>& params) {
    if (!name || name->isEmpty()) return {};
    const QString lower = name->toLower();
    if (lower == QLatin1String("close") || lower == QLatin1String("open") || lower == QLatin1String("high") ||
        lower == QLatin1String("low"))
        return name->toUpper().toHtmlEscaped();
    QStringList texts;
    for (const std::string& element : params.value_or(RuleParams{})) texts << param_element_text(element);
    // Name and parameters are joined first and escaped once, and only then wrapped in the bold
    // tags, which must not be escaped.
    return QStringLiteral("<b>") + (*name + QLatin1Char('(') + texts.join(QStringLiteral(", ")) + QLatin1Char(')')).toHtmlEscaped() +
           QStringLiteral("</b>");
}

QString rule_line(int number, const StrategyRule& rule) {
    // An absent type compares unequal to "entry", so it is shown as Exit, like every type other
    // than "entry".
    const bool entry = rule.type == QStringLiteral("entry");
    // Upper-casing comes before escaping; the other way round it would change the letters of the
    // HTML entities. An entry without an action is shown as RANDOM, and an exit shows no action.
    const QString kind = entry ? QStringLiteral("Entry") + QLatin1Char('(') +
                                     rule.action.value_or(QStringLiteral("random")).toUpper().toHtmlEscaped() +
                                     QLatin1Char(')')
                               : QStringLiteral("Exit");
    const QString colour = entry ? QStringLiteral("#007bff") : QStringLiteral("#f0ad4e");
    // Escaping matters for ordinary input here: the condition "<" would otherwise be read as the
    // start of a tag.
    const QString condition = QStringLiteral("<span style='color: #d9534f; font-weight: bold;'>") +
                              rule.condition.value_or(QString()).toHtmlEscaped() + QStringLiteral("</span>");
    // A second indicator takes precedence over the constant, which is then not shown. With neither
    // present the right side is 0.
    const QString right = rule.indicator2 && !rule.indicator2->isEmpty() ? format_indicator(rule.indicator2, rule.params2)
                                                                        : real_text(rule.value.value_or(0.0));
    const QString description = format_indicator(rule.indicator, rule.params) + QLatin1Char(' ') + condition +
                                QLatin1Char(' ') + right;
    // The numbered places are filled in the fixed prefix alone, before rule text is appended, so a
    // "%1" in a group name stays as typed.
    return QStringLiteral(" %1. <span style='color: %2; font-weight: bold;'>").arg(number).arg(colour) + kind +
           QStringLiteral("</span>: ") + description + QStringLiteral(" <i>(Group: ") +
           rule.group.value_or(QStringLiteral("default")).toHtmlEscaped() + QStringLiteral(")</i>");
}

}  // namespace

QString strategy_summary_html(const StrategyConfig& config, const std::function<QString(double)>& format_amount) {
    QStringList lines;
    lines << ui_choice("<span style='color: #28a745; font-size: 13pt;'><b>✨ Tạo chiến lược thành công!</b></span>",
                       "<span style='color: #28a745; font-size: 13pt;'><b>✨ Strategy created successfully!</b></span>");
    // Becomes a blank row once the lines are joined.
    lines << QString();
    lines << QStringLiteral("<b>💰 Lot size:</b> ") + fixed_point_text(config.lot_size.value_or(0.01), 2);
    lines << QStringLiteral("<b>🛑 Stop Loss:</b> ") + format_amount(config.sl_usd.value_or(0.0)).toHtmlEscaped();
    lines << QStringLiteral("<b>🎯 Take Profit:</b> ") + format_amount(config.tp_usd.value_or(0.0)).toHtmlEscaped();
    // Trailing enabled with no distance shows 10 USD, while an explicit 0 hides the line just as
    // the disabled option does.
    const double trailing = config.trailing_distance.value_or(10.0);
    if (config.trailing_enabled.value_or(false) && trailing != 0.0)
        lines << QStringLiteral("<b>🏃 Trailing Stop:</b> ") + format_amount(trailing).toHtmlEscaped();
    lines << ui_choice("<b>🔢 Số lệnh tối đa:</b> ", "<b>🔢 Maximum open positions:</b> ") +
                 QString::number(config.max_positions.value_or(5));
    // An absent flag counts as enabled, so an empty configuration shows the interval from 15 to 20
    // minutes; only an explicit false shows it as unlimited.
    if (config.time_limit_enabled.value_or(true)) {
        const QString bounds = real_text(config.min_minutes.value_or(15.0)) + QStringLiteral(" → ") +
                               real_text(config.max_minutes.value_or(20.0));
        lines << ui_choice(QStringLiteral("<b>⏳ Khoảng cách lệnh:</b> ") + bounds + QStringLiteral(" phút"),
                           QStringLiteral("<b>⏳ Order interval:</b> ") + bounds + QStringLiteral(" min"));
    } else {
        lines << ui_choice("<b>⏳ Khoảng cách lệnh:</b> Không giới hạn", "<b>⏳ Order interval:</b> Unlimited");
    }
    const std::vector<StrategyRule> rules = config.rules.value_or(std::vector<StrategyRule>{});
    if (rules.empty()) {
        lines << ui_choice("<br><b>Rules:</b> Chưa có rule nào được thiết lập.",
                           "<br><b>Rules:</b> No rules have been configured.");
    } else {
        lines << ui_choice("<hr><b>📋 Danh sách Rules chi tiết:</b>", "<hr><b>📋 Detailed Rule List:</b>");
        // Numbers start at 1, as in the messages of validation_detail, so a refused rule can be
        // found by its number.
        for (std::size_t i = 0; i < rules.size(); ++i) lines << rule_line(int(i) + 1, rules[i]);
    }
    return lines.join(QStringLiteral("<br>"));
}

QString strategy_summary_title(const QString& strategy_name) {
    return QStringLiteral("Chiến lược: ") + (strategy_name.isEmpty() ? QStringLiteral("Custom Strategy") : strategy_name);
}

}  // namespace tessaro
