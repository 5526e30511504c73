/*
 * These tests pin down how rule parameters travel between stored text and typed values, and what
 * the indicator tables and plugin lookups return. Stored text is parsed into RuleParams, and
 * stored_params_text writes it back as a comma list or as JSON behind an "@json:" prefix. The
 * remaining cases cover the display text of cell values, which values count as empty, how plugin
 * names are matched, and the order and defaults of the catalogue. Most cases sit in tables whose
 * input is streamed into the failure message, so a failing row can be identified.
 */
#include "strategy/rule_params.h"
#include "strategy/strategy_catalogue.h"
#include "strategy/strategy_plugins.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// An empty list is the result both for blank input and for input that can't be read, so the result
// alone doesn't tell them apart. Blank items are skipped, as "14,,2" gives two values, but one bad
// item empties the whole list. Numbers are respelt on the way: "+7" becomes 7, "007" becomes 7 and
// "1e3" becomes 1000.0. 1e400 overflows a double and is refused like a typed "inf".
TEST(RuleParams, ParameterTextsReadAsLists) {
    const struct {
        const char* raw;
        // Each entry is JSON text, so a string keeps its quotes and "\"close\"" can't be confused
        // with a bare null or true.
        RuleParams expected;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        // A whole number typed as one stays one; a point or an exponent makes a real.
        {"14", {"14"}},
        {"12, 26, 9", {"12", "26", "9"}},
        {"12,26,9", {"12", "26", "9"}},
        {"14,,2", {"14", "2"}},
        {"20, 2.0", {"20", "2.0"}},
        {"+7, -3, 007", {"7", "-3", "7"}},
        {"14.0", {"14.0"}},
        {"-0.25, 1e3", {"-0.25", "1000.0"}},
        {"99999999999999999999", {"1e+20"}},  // beyond a 64-bit integer: read as a real
        {"14,abc", {}},  // the whole list is given up
        {"@json:[14,2.5,true]", {"14", "2.5", "true"}},
        {R"(@json:[14,"close",null,[1]])", {"14", "\"close\"", "null", "[1]"}},
        {"@json:{}", {}},
        {"@json:", {}},
        {"@json:[1", {}},
        {"@JSON:[1]", {}},
        {"inf", {}},
        {"14, nan", {}},
        {"Infinity", {}},
        {"1e400", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_rule_params(QString::fromUtf8(c.raw)), c.expected) << c.raw;
}

TEST(RuleParams, StoredListsKeepWhatTheyHold) {
    const struct {
        RuleParams params;
        // The flag isn't the only thing that selects the JSON form: an empty list gives empty text
        // even when it is true, and a string or flag forces JSON even when it is false.
        bool plugin;
        const char* text;
    } cases[] = {
        {{}, true, ""},
        {{"14.0"}, false, "14.0"},
        {{"12.0", "26.0", "9.0"}, false, "12.0, 26.0, 9.0"},
        {{"25", "1e-05"}, false, "25, 1e-05"},
        {{"14", "2.5", "true", "\"close\""}, true, R"(@json:[14,2.5,true,"close"])"},
        // A text or a flag never goes into a comma list, where it would be lost.
        {{"14", "\"close\"", "true"}, false, R"(@json:[14,"close",true])"},
        {{"\"Đóng\""}, true, "@json:[\"Đóng\"]"},
    };
    for (const auto& c : cases) {
        const QString text = stored_params_text(c.params, c.plugin);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        // What the loader writes reads back the same: integers, reals and flags as they were.
        EXPECT_EQ(parse_rule_params(text), c.params) << c.text;
    }
}

TEST(RuleParams, TextFormsOfCellValues) {
    // Strings lose their quotes here, unlike in RuleParams, and flags and null take Python's
    // spelling.
    const struct {
        const char* json;
        const char* text;
    } cases[] = {
        {R"("RSI")", "RSI"}, {"14", "14"}, {"-3", "-3"}, {"30.0", "30.0"}, {"0.5", "0.5"}, {"1e-05", "1e-05"},
        {"1e16", "1e+16"},   {"true", "True"}, {"false", "False"}, {"null", "None"},
    };
    for (const auto& c : cases) EXPECT_EQ(cell_text_form(json::parse(c.json)), QString::fromUtf8(c.text)) << c.json;
}

TEST(RuleParams, PluginNamesAndEmptyValues) {
    // The prefix matches in either case but must open the name and be followed by something.
    for (const char* name : {"USER_MY.line", "user_my.line", "USER_A1_B", "USER_X.a.b"})
        EXPECT_TRUE(has_plugin_id_form(QString::fromLatin1(name))) << name;
    for (const char* name : {"RSI", "USER_", "USER-X.line", "", "MY_USER_X.line"})
        EXPECT_FALSE(has_plugin_id_form(QString::fromLatin1(name))) << name;

    StrategyPluginRegistry registry{{QStringLiteral("USER_A"), QStringLiteral("panel"), {}, nullptr}};
    // Lookup ignores case and whatever follows the first dot. The result points into the registry
    // itself, so it lasts only as long as that element stays in place.
    EXPECT_EQ(find_strategy_plugin(&registry, QStringLiteral("user_a.out.more")), &registry[0]);
    EXPECT_EQ(find_strategy_plugin(&registry, QStringLiteral("USER_A")), &registry[0]);
    EXPECT_EQ(find_strategy_plugin(&registry, QStringLiteral("RSI")), nullptr);
    EXPECT_EQ(find_strategy_plugin(nullptr, QStringLiteral("USER_A")), nullptr);

    for (const char* empty : {"null", "false", "0", "0.0", R"("")", "[]", "{}"})
        EXPECT_TRUE(is_empty_value(json::parse(empty))) << empty;
    // A single space is a set value, and so is a list holding only 0: contents aren't examined.
    for (const char* set : {"true", "1", R"(" ")", "[0]", R"({"a":1})"})
        EXPECT_FALSE(is_empty_value(json::parse(set))) << set;
}

TEST(StrategyCatalogue, TablesAsTheEditorReadsThem) {
    EXPECT_EQ(IND_ALL.size(), 13u);
    EXPECT_EQ(IND_ALL[0], "SMA");
    EXPECT_EQ(IND_ALL[5], "VWAP");
    EXPECT_EQ(IND_ALL[6], "RSI");
    EXPECT_EQ(IND_ALL[12], "WILLIAMS_R");
    // Overlays come first and oscillators follow directly, so an index into IND_ALL depends on
    // both tables.
    for (std::size_t i = 0; i < IND_OVERLAY.size(); ++i) EXPECT_EQ(IND_ALL[i], IND_OVERLAY[i]);
    for (std::size_t i = 0; i < IND_OSCILLATOR.size(); ++i) EXPECT_EQ(IND_ALL[IND_OVERLAY.size() + i], IND_OSCILLATOR[i]);
    EXPECT_EQ(find_indicator_config("WILLIAMS_R"), nullptr);
    EXPECT_EQ(find_indicator_config("sma"), nullptr);
    // ASSERT stops the test here, because the next line dereferences the pointer.
    ASSERT_NE(find_indicator_config("VWAP"), nullptr);
    EXPECT_EQ(find_indicator_config("VWAP")->param_count, 0);
    // Every entry but WILLIAMS_R's name has one, and only BOLLINGER and SUPERTREND default to reals.
    for (std::string_view name : IND_ALL) {
        const IndicatorEntry* entry = find_indicator_config(name);
        if (name == "WILLIAMS_R") continue;
        ASSERT_NE(entry, nullptr) << name;
        // Only the first param_count slots are checked; for VWAP that is none.
        for (int i = 0; i < entry->param_count; ++i) {
            const bool real = std::holds_alternative<double>(entry->params_storage[std::size_t(i)].default_);
            const bool expected_real = (name == "BOLLINGER" || name == "SUPERTREND") && i == 1;
            EXPECT_EQ(real, expected_real) << name << " " << i;
        }
    }
    const IndicatorEntry* ichimoku = find_indicator_config("ICHIMOKU");
    ASSERT_EQ(ichimoku->param_count, 3);
    EXPECT_EQ(ichimoku->params_storage[0].name, "Tenkan");
    // std::get throws if the default holds the other type, so this checks the type as well as the
    // number.
    EXPECT_EQ(std::get<int>(ichimoku->params_storage[2].default_), 52);
    EXPECT_EQ(std::get<double>(find_indicator_config("BOLLINGER")->params_storage[1].default_), 2.0);
    EXPECT_EQ(std::get<double>(find_indicator_config("SUPERTREND")->params_storage[1].default_), 3.0);
    // One fewer than the 13 names, since WILLIAMS_R is listed without a configuration.
    EXPECT_EQ(INDICATOR_CONFIG.size(), 12u);
    EXPECT_EQ(TIMEFRAMES.size(), 7u);
}

}  // namespace
}  // namespace tessaro
