/*
 * Checks how dollar amounts are converted and printed, and how a strategy record passes between
 * JSON and its struct. The fallback converter is tried with its built-in rates, the shared one
 * against a live application converter whose fields change under it. The record tests cover
 * reading, the message for a bad field, and writing followed by reading again.
 */
#include "strategy/builder_converter.h"
#include "strategy/fallback_converter.h"
#include "strategy/strategy_config.h"

#include "common/test_support.h"
#include "trading/currency_converter.h"

#include <gtest/gtest.h>

#include <optional>

namespace tessaro {
namespace {

struct FormatCase {
    std::optional<double> value;
    const char* currency;
    const char* expected;
};

TEST(FallbackConverter, FormatsWithTheDefaultRates) {
    // The amounts are dollars and are converted before formatting: 0.03 at 150 yen is 4.5, printed
    // as 4. An empty currency means the display currency, lower-case codes are accepted, and GBP
    // has no rate here, so its amount stays 10.00 and the code takes the place of a symbol.
    const FormatCase cases[] = {
        {1234.5, "", "1,234.50 $"},
        {1, "vnd", "26.350 ₫"},
        {0.03, "JPY", "4 ¥"},  // 4.5 to the even 4
        {0.05, "JPY", "8 ¥"},  // 7.5 to the even 8
        {0.5, "EUR", "0.46 €"},
        {10, "GBP", "10.00 GBP"},
        {-1234.5, "", "-1,234.50 $"},
        {-0.00001, "VND", "0 ₫"},  // -0.26 rounds to zero: no sign
        {-1, "VND", "-26.350 ₫"},
        {10, "JPY", "1,500 ¥"},
        {std::nullopt, "", "0.00 $"},
    };
    const FallbackConverter converter;
    for (const FormatCase& c : cases)
        EXPECT_EQ(converter.format(c.value, QString::fromUtf8(c.currency)), QString::fromUtf8(c.expected))
            << c.currency << " " << c.value.value_or(0);
}

TEST(FallbackConverter, ConvertsAtTheDefaultRates) {
    const FallbackConverter converter;
    EXPECT_EQ(converter.display_currency(), QStringLiteral("USD"));
    EXPECT_EQ(converter.symbol(), QStringLiteral("$"));
    EXPECT_EQ(converter.to_display(std::nullopt), 0.0);
    // 2.0 at a rate of 7.25 gives 14.5. A code without a rate, such as XAU below, counts as 1.0
    // and leaves the amount as it is.
    EXPECT_EQ(converter.to_display(2.0, QStringLiteral("cny")), 14.5);
    EXPECT_EQ(converter.rate_for(QStringLiteral("XAU")), 1.0);
    EXPECT_EQ(converter.from_display(26350, QStringLiteral("VND")), 1.0);
    EXPECT_FALSE(converter.offers_decimals_for());
    EXPECT_FALSE(converter.offers_parse_display_to_usd());
    ASSERT_NE(converter.rates(), nullptr);
    EXPECT_EQ(converter.rates()->size(), 5u);
}

TEST(SharedConverter, FollowsTheApplicationConverter) {
    auto app = std::make_shared<CurrencyConverter>();
    const SharedConverter shared(app);
    EXPECT_EQ(shared.shared(), app);
    // Changed after the wrapper was built, to show that it reads the application's converter at
    // each call and holds no copy of its settings. The same goes for the rate below: 50000 at the
    // new 25000 is 2.0, as 52700 was at 26350.
    app->display_currency = QStringLiteral("VND");
    EXPECT_EQ(shared.display_currency(), QStringLiteral("VND"));
    EXPECT_EQ(shared.decimals_for(QStringLiteral("VND")), 0);
    EXPECT_EQ(shared.format(1.0, QStringLiteral("VND")), QStringLiteral("26.350 ₫"));
    EXPECT_EQ(shared.parse_display_to_usd(52700, QStringLiteral("VND")), 2.0);
    app->rates.insert_or_assign(QStringLiteral("VND"), 25000.0);
    EXPECT_EQ(shared.parse_display_to_usd(50000, QStringLiteral("VND")), 2.0);
}

TEST(StrategyConfig, ReadsAndWritesTheRecordKeys) {
    // The record mixes the tolerated forms: a whole number written as 3.0 for an integer field,
    // null for an unset amount, an unknown key, and a minimum of minutes above the maximum, which
    // reading does not refuse.
    const json::Document record = json::parse(R"({
        "lot_size": 0.5, "max_positions": 3.0, "sl_usd": 12.5, "tp_usd": null, "trailing_enabled": true,
        "trailing_distance": 7, "time_limit_enabled": false, "min_minutes": 30, "max_minutes": 20,
        "unknown": [1],
        "rules": [{"type": "entry", "indicator": "RSI", "params": [14, 2.5, "x"], "value": 30.0, "action": "buy"}]
    })");
    const StrategyConfig config = StrategyConfig::from_json(record);
    EXPECT_EQ(config.lot_size, 0.5);
    EXPECT_EQ(config.max_positions, 3);
    EXPECT_EQ(config.tp_usd, std::nullopt);
    EXPECT_EQ(config.min_minutes, 30.0);
    ASSERT_TRUE(config.rules && config.rules->size() == 1);
    // Each parameter is kept as its JSON text, so the string keeps its quotes. That is how writing
    // can tell "x" from a number.
    EXPECT_EQ((*config.rules)[0].params, (RuleParams{"14", "2.5", "\"x\""}));
    // The unset tp_usd and the unknown key are gone, and 7 comes back as 7.0 because the field is
    // a double. A rule without indicator2 still writes it as null.
    EXPECT_EQ(json::write(config.to_json()),
              R"({"lot_size":0.5,"max_positions":3,"sl_usd":12.5,"trailing_enabled":true,"trailing_distance":7.0,)"
              R"("time_limit_enabled":false,"min_minutes":30.0,"max_minutes":20.0,)"
              R"("rules":[{"type":"entry","indicator":"RSI","params":[14,2.5,"x"],"indicator2":null,"value":30.0,"action":"buy"}]})");
    EXPECT_TRUE(StrategyConfig::from_json(json::parse("{}")).empty());
}

TEST(StrategyConfig, NamesTheFirstFaultOfARecord) {
    // Numeric text is treated by field: lot_size refuses "0.1", while sl_usd accepts "12.5" in the
    // round-trip test below and refuses only text that is no finite number, such as "abc" or
    // "inf". Faults inside a rule carry its index, counted from 0.
    const struct {
        const char* record;
        const char* error;
    } cases[] = {
        {R"([1])", "Cấu hình chiến lược phải là một đối tượng JSON"},
        {R"({"lot_size": "0.1"})", "lot_size phải là một số"},
        {R"({"max_positions": 2.5})", "max_positions phải là một số nguyên"},
        {R"({"trailing_enabled": 1})", "trailing_enabled phải là true hoặc false"},
        {R"({"rules": {}})", "rules phải là một danh sách"},
        {R"({"rules": [{}, 3]})", "rules[1] phải là một đối tượng JSON"},
        {R"({"rules": [{"logic": 1}]})", "rules[0].logic phải là một chuỗi"},
        {R"({"rules": [{"params": 5}]})", "rules[0].params phải là một danh sách"},
        {R"({"sl_usd": "abc"})", "sl_usd phải là một số"},
        {R"({"tp_usd": "inf"})", "tp_usd phải là một số"},
        {R"({"trailing_distance": [1]})", "trailing_distance phải là một số"},
    };
    for (const auto& c : cases) {
        const json::Document record = json::parse(c.record);
        EXPECT_EQ(test::error_of([&] { StrategyConfig::from_json(record); }), QString::fromUtf8(c.error)) << c.record;
    }
}

TEST(StrategyConfig, WrittenRecordsReadBackTheSame) {
    for (const char* text : {
             R"({})",
             R"({"trailing_distance": 4})",
             R"({"trailing_enabled": false, "trailing_distance": null, "rules": []})",
             R"({"lot_size": 1e300, "rules": [{"params": [], "note": "ổn", "value": -0.0}]})",
             R"({"sl_usd": "12.5", "rules": [{"type": "entry", "params": [14, true, "close", null, [1]]}]})",
         }) {
        const StrategyConfig config = StrategyConfig::from_json(json::parse(text));
        // The structs are compared, not the texts, because the first writing already changes the
        // form: 4 becomes 4.0 and a null field is dropped.
        EXPECT_EQ(StrategyConfig::from_json(json::parse(json::write(config.to_json()))), config) << text;
    }
}

}  // namespace
}  // namespace tessaro
