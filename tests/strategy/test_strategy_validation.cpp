/*
 * Checks which custom strategy rules, written as JSON, are accepted, what a refusal says, and how
 * a configuration is shown as HTML. The validation tests splice rule text into a "rules" array,
 * parse it and compare the verdict, the rule number and the message. The summary test reads JSON
 * into a StrategyConfig, renders it and examines the result line by line. The UI language is
 * shared state that outlasts a test, so the tests that switch to English go back to Vietnamese
 * before they end.
 */
#include "strategy/strategy_summary.h"
#include "strategy/strategy_validation.h"

#include "common/test_support.h"
#include "support/ui_language.h"
#include "support/ui_text.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// ---- validation ----

TEST(StrategyValidation, RulesTheExecutorCannotEvaluateAreRefused) {
    // One rule object as JSON text and the verdict expected for it; the loop below puts the text
    // into a whole configuration.
    struct Case {
        const char* rule;
        bool ok;
    };
    // Many rows come in pairs that differ in one detail. "close" passes and "Close" does not; "H7"
    // passes and "H2" does not. RANDOM needs the action BUY in an "entry" rule, while the same
    // rule typed "Entry", or an exit with "long", passes. A bad "tf" is refused for RANDOM but
    // ignored for CandlePattern, whose empty "pattern" falls back to "indicator2". A fraction is
    // refused as the SMA length but accepted as the second BOLLINGER parameter.
    const Case cases[] = {
        {R"({"type": "entry", "indicator": " RSI ", "params": [14], "condition": ">", "value": 70.0})", true},
        {R"({"type": "entry", "indicator": "rsi", "condition": ">"})", false},
        {R"({"type": "entry", "indicator": "close", "condition": "<", "tf": "H7"})", true},
        {R"({"type": "entry", "indicator": "close", "condition": "<", "tf": "W"})", true},
        {R"({"type": "entry", "indicator": "Close", "condition": "<"})", false},
        {R"({"type": "entry", "indicator": "close", "condition": "<", "tf": "H2"})", false},
        {R"({"type": "entry", "indicator": "close", "condition": "<", "tf": "m1"})", false},
        {R"({"type": "entry", "indicator": "RANDOM", "action": "BUY"})", true},
        {R"({"type": "entry", "indicator": "RANDOM", "action": "long"})", false},
        {R"({"type": "entry", "indicator": "RANDOM"})", false},
        {R"({"type": "Entry", "indicator": "RANDOM"})", true},
        {R"({"type": "exit", "indicator": "RANDOM", "action": "long"})", true},
        {R"({"type": "entry", "indicator": "RANDOM", "action": "buy", "tf": "X"})", false},
        {R"({"type": "entry", "indicator": "CandlePattern", "pattern": "Doji", "tf": "X"})", true},
        {R"({"type": "entry", "indicator": "CandlePattern", "pattern": "", "indicator2": "Doji"})", true},
        {R"({"type": "entry", "indicator": "CandlePattern", "pattern": "doji"})", false},
        {R"({"type": "entry", "indicator": "CandlePattern", "pattern": "Doji", "params": [1]})", false},
        {R"({"type": "entry", "indicator": "CandlePattern", "pattern": "Doji", "params2": [1]})", false},
        {R"({"type": "entry", "indicator": "CandlePattern"})", false},
        // Refused beyond the rule editor's lists: what would fail or compare with the close.
        {R"({"type": "entry", "indicator": "", "condition": ">"})", false},
        {R"({"type": "entry", "indicator": "USER_X.line", "condition": ">"})", false},
        {R"({"type": "entry", "indicator": "SMA", "params": [0], "condition": ">"})", false},
        {R"({"type": "entry", "indicator": "SMA", "params": [20.5], "condition": ">"})", false},
        {R"({"type": "entry", "indicator": "SMA", "params": [5001], "condition": ">"})", false},
        {R"({"type": "entry", "indicator": "BOLLINGER", "params": [20, 2.5], "condition": ">"})", true},
        {R"({"type": "entry", "indicator": "VWAP", "condition": ">"})", true},
        {R"({"type": "entry", "indicator": "close", "condition": "cross_up", "indicator2": "VWAP"})", true},
        {R"({"type": "entry", "indicator": "SMA", "params": ["x"], "condition": ">"})", false},
        {R"({"type": "entry", "indicator": "SMA", "condition": "cross_up", "indicator2": "SMAX"})", false},
        {R"({"type": "entry", "indicator": "SMA", "condition": "cross_up", "indicator2": "BOLLINGER_UPPER", "params2": [20, 2.0]})", true},
        {R"({"type": "entry", "indicator": "SMA", "condition": "above"})", false},
        {R"({"type": "entry", "indicator": "SMA", "condition": ">", "logic": "XOR"})", false},
        {R"({"type": "entry", "indicator": "SMA", "condition": ">", "value": "70"})", false},
    };
    for (const Case& c : cases) {
        // A valid exit rule goes first, so the rule under test is the second one. The std::string
        // on the left is what makes the + operators join text, since two character pointers cannot
        // be added.
        const json::Document config =
            json::parse(std::string(R"({"rules": [{"type": "exit", "indicator": "RANDOM"}, )") + c.rule + "]}");
        const StrategyValidation v = validate_custom_strategy_config(config);
        EXPECT_EQ(v.ok, c.ok) << c.rule;
        // A refusal may come without a rule number, so the number is compared only when there is
        // one. It counts from one: the tested rule sits at array index 1 and is reported as 2.
        if (!v.ok && v.bad_rule) {
            EXPECT_EQ(*v.bad_rule, 2) << c.rule;
        }
    }
    // A configuration without a single rule is refused, whether the key is missing, the array is
    // empty or the value is null.
    for (const char* none : {"{}", R"({"rules": []})", R"({"rules": null})"})
        EXPECT_FALSE(validate_custom_strategy_config(json::parse(none)).ok);
    // Built by hand from a verdict and a number only, so no indicator name is set and the plain
    // line comes out.
    EXPECT_EQ(validation_detail({false, 2}), QStringLiteral("Rule số 2 không hợp lệ."));
}

// A rule refused because an operand names no indicator the executor has says which one; a known
// indicator refused for another reason keeps the plain line.
TEST(StrategyValidation, ARuleNamingAMissingIndicatorIsRefusedNamingIt) {
    struct Case {
        const char* rule;
        const char* detail;
    };
    // The second row shows that the name is quoted without its surrounding spaces, the third that
    // the second operand is checked too. In the last row both the condition "above" and the name
    // "SMAX" are wrong, and the plain line wins. An empty name also gets the plain line, as there
    // is nothing to quote.
    const Case cases[] = {
        {R"({"type": "entry", "indicator": "MissingInd", "condition": ">"})",
         "Rule số 1: chỉ báo \"MissingInd\" không có trên biểu đồ"},
        {R"({"type": "entry", "indicator": " USER_X.line ", "condition": ">"})",
         "Rule số 1: chỉ báo \"USER_X.line\" không có trên biểu đồ"},
        {R"({"type": "entry", "indicator": "SMA", "condition": "cross_up", "indicator2": "SMAX"})",
         "Rule số 1: chỉ báo \"SMAX\" không có trên biểu đồ"},
        {R"({"type": "entry", "indicator": "SMA", "params": [0], "condition": ">"})", "Rule số 1 không hợp lệ."},
        {R"({"type": "entry", "indicator": "", "condition": ">"})", "Rule số 1 không hợp lệ."},
        {R"({"type": "entry", "indicator": "SMA", "condition": "above", "indicator2": "SMAX"})", "Rule số 1 không hợp lệ."},
    };
    for (const Case& c : cases) {
        // The rule stands alone in the array here, which is why the expected texts speak of rule
        // 1.
        const StrategyValidation v = validate_custom_strategy_config(json::parse(std::string(R"({"rules": [)") + c.rule + "]}"));
        EXPECT_FALSE(v.ok) << c.rule;
        EXPECT_EQ(validation_detail(v), QString::fromUtf8(c.detail)) << c.rule;
    }
    // The English text is obtained by passing the detail through ui_text, which has to keep the
    // quoted name as it is.
    set_ui_language(QStringLiteral("en"));
    EXPECT_EQ(ui_text(validation_detail(validate_custom_strategy_config(json::parse(
                  R"({"rules": [{"type": "entry", "indicator": "MissingInd", "condition": ">"}]})")))),
              QStringLiteral("Rule 1: indicator \"MissingInd\" is not on the chart"));
    set_ui_language(QStringLiteral("vi"));
}

// An operand of the form plugin, dot, output is valid only when the registry passed in declares
// both parts. The same configuration is therefore checked with and without the registry.
TEST(StrategyValidation, ALoadedPluginOutputIsAnOperand) {
    StrategyPluginRegistry plugins{{QStringLiteral("USER_X"), QStringLiteral("panel"),
                                    {{QStringLiteral("line"), QStringLiteral("line")}}, nullptr}};
    const json::Document config = json::parse(
        R"({"rules": [{"type": "entry", "indicator": "USER_X.line", "condition": ">", "indicator2": "USER_X.line"}]})");
    EXPECT_TRUE(validate_custom_strategy_config(config, &plugins).ok);
    EXPECT_FALSE(validate_custom_strategy_config(config).ok);
}

// ---- the summary ----

TEST(StrategySummary, LinesOfTheSettingsAndTheRulesWithOutsideTextEscaped) {
    set_ui_language(QStringLiteral("vi"));
    // Few settings are given, so most of the lines checked below show defaults, such as at most 5
    // orders and an interval of 15.0 to 20.0 minutes.
    const StrategyConfig config = StrategyConfig::from_json(json::parse(R"({"lot_size": 1, "trailing_enabled": true,
        "rules": [{"type": "entry", "action": "sell", "indicator": "RSI", "params": [14], "condition": ">", "value": 70.0},
                  {"type": "exit", "action": "buy", "indicator": "close", "condition": "<", "indicator2": "RANDOM",
                   "group": "<g>"}]})"));
    // Amounts go through the caller's formatter, here the plain number and a dollar sign: a stop
    // loss of 0 becomes "0 $".
    const QString html = strategy_summary_html(config, [](double usd) { return QString::number(usd) + " $"; });
    const QStringList lines = html.split(QStringLiteral("<br>"));
    // Nine lines come before the two rules, at indexes 9 and 10. The check must stop the test on
    // failure, because the lines are then read by index.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[2], QStringLiteral("<b>💰 Lot size:</b> 1.00"));
    EXPECT_EQ(lines[3], QStringLiteral("<b>🛑 Stop Loss:</b> 0 $"));
    EXPECT_EQ(lines[5], QStringLiteral("<b>🏃 Trailing Stop:</b> 10 $"));
    EXPECT_EQ(lines[6], QStringLiteral("<b>🔢 Số lệnh tối đa:</b> 5"));
    EXPECT_EQ(lines[7], QStringLiteral("<b>⏳ Khoảng cách lệnh:</b> 15.0 → 20.0 phút"));
    // The missing group is shown as "default", and the comparison sign is escaped so that it
    // cannot be read as markup.
    EXPECT_EQ(lines[9], QStringLiteral(" 1. <span style='color: #007bff; font-weight: bold;'>Entry(SELL)</span>: "
                                       "<b>RSI(14)</b> <span style='color: #d9534f; font-weight: bold;'>&gt;</span> "
                                       "70.0 <i>(Group: default)</i>"));
    // The exit rule's "buy" is not shown. A price operand appears in capitals without brackets,
    // while RANDOM keeps an empty pair, and the group text is escaped like the sign.
    EXPECT_EQ(lines[10], QStringLiteral(" 2. <span style='color: #f0ad4e; font-weight: bold;'>Exit</span>: CLOSE "
                                        "<span style='color: #d9534f; font-weight: bold;'>&lt;</span> <b>RANDOM()</b> "
                                        "<i>(Group: &lt;g&gt;)</i>"));
    set_ui_language(QStringLiteral("en"));
    // With the time limit off the interval reads "Unlimited", and without rules a sentence takes
    // the place of the list.
    const QString empty = strategy_summary_html(StrategyConfig::from_json(json::parse(R"({"time_limit_enabled": false})")),
                                                [](double) { return QStringLiteral("0"); });
    EXPECT_TRUE(empty.contains(QStringLiteral("<b>⏳ Order interval:</b> Unlimited")));
    EXPECT_TRUE(empty.endsWith(QStringLiteral("<br><b>Rules:</b> No rules have been configured.")));
    set_ui_language(QStringLiteral("vi"));
    // An empty name falls back to "Custom Strategy".
    EXPECT_EQ(strategy_summary_title({}), QStringLiteral("Chiến lược: Custom Strategy"));
}

}  // namespace
}  // namespace tessaro
