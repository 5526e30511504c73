/*
 * Checks the converter that shows USD amounts in a display currency, reads typed amounts back, and
 * loads and saves its rates. Rates are units per USD, so formatting multiplies by them and reading
 * back to USD divides. The first tests run tables against a converter at its default rates; the
 * later ones build it from an in-memory settings file or change its public fields directly. Bad
 * input is met at two points: loading skips unusable rates, and the lookup guards against those
 * set afterwards.
 */
#include "platform/ini/ini_file.h"
#include "trading/currency_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro {
namespace {

struct FormatRow {
    const char* currency;
    const char* plain;          // format(2500)
    const char* negative;       // format(-2500, signed)
    const char* signed_code;    // format(2500, signed, include_code)
};

// The worked table for 2500 USD at the default rates.
const FormatRow WORKED_TABLE[] = {
    {"USD", "2,500.00 $", "-2,500.00 $", "+2,500.00 USD"},
    {"VND", "65.875.000 ₫", "-65.875.000 ₫", "+65.875.000 VND"},
    {"EUR", "2,300.00 €", "-2,300.00 €", "+2,300.00 EUR"},
    {"CNY", "18,125.00 ¥", "-18,125.00 ¥", "+18,125.00 CNY"},
    {"JPY", "375,000 ¥", "-375,000 ¥", "+375,000 JPY"},
};

// At the default rate of 26350, 2500 USD are 65,875,000 dong, written with dots between the
// thousands and no decimals. The yen has no decimals either but keeps commas.
TEST(CurrencyConverter, WorkedTableFormatsAndReadsBack) {
    const CurrencyConverter converter;
    for (const auto& row : WORKED_TABLE) {
        SCOPED_TRACE(row.currency);
        const QString currency = QString::fromUtf8(row.currency);
        EXPECT_EQ(converter.format(2500, currency), QString::fromUtf8(row.plain));
        // A minus shows with or without the signed option; that option only adds the plus to
        // gains.
        EXPECT_EQ(converter.format(-2500, currency, true), QString::fromUtf8(row.negative));
        EXPECT_EQ(converter.format(2500, currency, true, true),
                  QString::fromUtf8(row.signed_code));
        // Exact because 2500 USD loses no digits in any of these currencies: 375,000 yen / 150 is
        // 2500 again. An amount rounded for display would not come back exactly.
        EXPECT_DOUBLE_EQ(converter.parse_display_to_usd(QString::fromUtf8(row.plain), currency), 2500.0);
    }
}

struct NumberRow {
    const char* name;
    double value_usd;
    const char* currency;
    // Left empty, the currency's own number of decimals applies.
    std::optional<int> decimals;
    bool signed_;
    const char* expected;  // format_number, or format when `with_unit`
    bool with_unit;
};

// Rounding works on the exact binary value. 8950.125 is a true half and goes to the even digit,
// 8,950.12, while 2.675 is stored slightly below the half and gives 2.67. Thousands are grouped
// after rounding, so 999.999 becomes 1,000.00. The minus is decided before rounding, so a loss of
// 0.001 still reads -0.00, yet an exact zero gets no plus. An unknown code is shown in place of a
// symbol.
const NumberRow NUMBER_ROWS[] = {
    {"ten_usd_in_eur", 10, "EUR", {}, false, "9.20 €", true},
    {"ten_usd_in_cny", 10, "CNY", {}, false, "72.50 ¥", true},
    {"ten_usd_in_vnd", 10, "VND", {}, false, "263.500 ₫", true},
    {"ten_usd_in_jpy", 10, "JPY", {}, false, "1,500 ¥", true},
    {"usd_without_decimals", 2500, "USD", 0, false, "2,500", false},
    {"small_loss_keeps_its_minus", -0.001, "USD", {}, false, "-0.00 $", true},
    {"small_loss_without_decimals", -0.001, "JPY", {}, false, "-0 ¥", true},
    {"zero_never_signed", 0, "USD", {}, true, "0.00 $", true},
    {"exact_half_goes_to_even", 8950.125, "USD", {}, false, "8,950.12", false},
    {"half_below_stays_below", 2.675, "USD", {}, false, "2.67", false},
    {"vnd_ignores_decimals", 2500, "VND", 2, false, "65.875.000", false},
    {"vnd_ignores_negative_decimals", 2500, "VND", -1, false, "65.875.000", false},
    {"negative_decimals_give_zero", 2500, "USD", -1, true, "0", false},
    {"lower_case_currency", 2500, "eur", {}, false, "2,300.00 €", true},
    {"unknown_code_at_rate_one", 2500, "GBP", {}, false, "2,500.00 GBP", true},
    {"three_decimals", 1234567.0625, "USD", 3, false, "1,234,567.062", false},
    {"below_one_thousand", 999.999, "USD", {}, false, "1,000.00", false},
};

TEST(CurrencyConverter, NumberForms) {
    const CurrencyConverter converter;
    for (const auto& row : NUMBER_ROWS) {
        SCOPED_TRACE(row.name);
        const QString currency = QString::fromUtf8(row.currency);
        // The two methods take the sign option and the decimals in opposite order.
        const QString got = row.with_unit
                                ? converter.format(row.value_usd, currency, row.signed_, false, row.decimals)
                                : converter.format_number(row.value_usd, currency, row.decimals, row.signed_);
        EXPECT_EQ(got, QString::fromUtf8(row.expected));
    }
}

// Neither grouping nor decimals apply to these, and multiplying by a rate leaves infinity as it
// is, so the dong shows the same word with its own sign.
TEST(CurrencyConverter, NonFiniteAmountsAreWrittenAsWords) {
    const CurrencyConverter converter;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(converter.format(std::nan("")), QStringLiteral("nan $"));
    EXPECT_EQ(converter.format(inf), QStringLiteral("inf $"));
    EXPECT_EQ(converter.format(-inf), QStringLiteral("-inf $"));
    EXPECT_EQ(converter.format(-inf, QStringLiteral("VND")), QString::fromUtf8("-inf ₫"));
}

struct ParseRow {
    const char* text;
    const char* currency;
    // In the row's own currency, not in USD: no rate is applied.
    double expected;
};

// The currency decides what the separators mean. For VND the dot groups and the comma is the
// decimal mark, so "1.234,5" is 1234.5; elsewhere the comma is dropped, leaving 1.2345. Unreadable
// text gives 0.0, which a caller cannot tell from a typed zero.
const ParseRow PARSE_ROWS[] = {
    {"1.234,5", "VND", 1234.5},
    {"1.234,5", "EUR", 1.2345},
    {"12 usd", "USD", 0.0},  // the code is removed only as written
    {"12 USD", "USD", 12.0},
    {"1 000 000", "JPY", 1000000.0},
    {"¥18,125", "JPY", 18125.0},
    {"¥18,125", "CNY", 18125.0},
    {"  -2,500.00 $ ", "USD", -2500.0},
    {"", "USD", 0.0},
    {"   ", "USD", 0.0},
    {"abc", "USD", 0.0},
};

TEST(CurrencyConverter, ReadsTypedText) {
    const CurrencyConverter converter;
    for (const auto& row : PARSE_ROWS) {
        SCOPED_TRACE(row.text);
        EXPECT_DOUBLE_EQ(converter.parse_display_number(QString::fromUtf8(row.text), QString::fromUtf8(row.currency)),
                         row.expected);
    }
}

// The section is added even for an empty list, which the saving test relies on. Converters take a
// pointer to the file and write through it on saving, so callers keep the result in a named
// variable that outlives them.
ini::IniFile settings_with(std::initializer_list<std::pair<const char*, const char*>> values) {
    ini::IniFile file;
    file.add_section(QStringLiteral("Settings"));
    for (const auto& [key, value] : values) file.set(QStringLiteral("Settings"), key, QString::fromUtf8(value));
    return file;
}

// These values all parse as numbers, but only a finite one above zero replaces the default of
// 0.92. The others are skipped.
TEST(CurrencyConverter, LoadsRatesAndKeepsThePreviousOneForUnusableValues) {
    struct Row {
        const char* value;
        double eur_rate;
    } rows[] = {{"0.95", 0.95}, {"0", 0.92}, {"-5", 0.92}, {"inf", 0.92}, {"nan", 0.92}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        auto settings = settings_with({{"usd_to_eur", row.value}});
        const CurrencyConverter converter(&settings);
        EXPECT_DOUBLE_EQ(converter.rates.at(QStringLiteral("EUR")), row.eur_rate);
    }
}

// Rates are read in the order VND, EUR, CNY, JPY, and text that is no number ends the reading
// there. The dong read before it stays at 25000, while CNY and JPY keep their defaults although
// the file holds usable values for them.
TEST(CurrencyConverter, NonNumericRateStopsTheLoading) {
    auto settings = settings_with({{"usd_to_vnd", "25000"}, {"usd_to_eur", "abc"}, {"usd_to_cny", "7.0"},
                                   {"usd_to_jpy", "140"}});
    const CurrencyConverter converter(&settings);
    EXPECT_DOUBLE_EQ(converter.rates.at(QStringLiteral("VND")), 25000.0);
    EXPECT_DOUBLE_EQ(converter.rates.at(QStringLiteral("EUR")), 0.92);
    EXPECT_DOUBLE_EQ(converter.rates.at(QStringLiteral("CNY")), 7.25);
    EXPECT_DOUBLE_EQ(converter.rates.at(QStringLiteral("JPY")), 150.0);
}

TEST(CurrencyConverter, DisplayCurrencyIsUpperCasedAndNotValidated) {
    auto jpy = settings_with({{"display_currency", "jpy"}});
    const CurrencyConverter in_jpy(&jpy);
    EXPECT_EQ(in_jpy.display_currency, QStringLiteral("JPY"));
    EXPECT_EQ(in_jpy.symbol(), QString::fromUtf8("¥"));
    // Called without a currency, the methods use the display currency, here the yen with no
    // decimals.
    EXPECT_EQ(in_jpy.decimals_for(), 0);
    EXPECT_EQ(in_jpy.format(2500), QString::fromUtf8("375,000 ¥"));

    auto gbp = settings_with({{"display_currency", "GBP"}});
    const CurrencyConverter in_gbp(&gbp);
    EXPECT_EQ(in_gbp.code(), QStringLiteral("GBP"));
    EXPECT_EQ(in_gbp.symbol(), QStringLiteral("GBP"));
    // A code without a rate counts one to one, so 2500 USD appear as 2,500.00 GBP, unconverted.
    EXPECT_DOUBLE_EQ(in_gbp.rate_for(), 1.0);
    EXPECT_EQ(in_gbp.format(2500), QStringLiteral("2,500.00 GBP"));

    auto empty = settings_with({{"display_currency", ""}});
    const CurrencyConverter in_empty(&empty);
    EXPECT_EQ(in_empty.display_currency, QString());
    EXPECT_EQ(in_empty.code(), QStringLiteral("USD"));
}

// The rates map is public, so a bad value can arrive after loading. The lookup therefore checks
// again and answers 1.0, which keeps a division by the rate defined.
TEST(CurrencyConverter, RateForNeverGivesAnUnusableRate) {
    CurrencyConverter converter;
    converter.rates[QStringLiteral("EUR")] = 0.0;
    converter.rates[QStringLiteral("CNY")] = std::nan("");
    converter.rates[QStringLiteral("JPY")] = -3;
    EXPECT_DOUBLE_EQ(converter.rate_for(QStringLiteral("EUR")), 1.0);
    // Codes are matched in upper case, so "cny" finds the entry set to NaN above.
    EXPECT_DOUBLE_EQ(converter.rate_for(QStringLiteral("cny")), 1.0);
    EXPECT_DOUBLE_EQ(converter.rate_for(QStringLiteral("JPY")), 1.0);
    EXPECT_DOUBLE_EQ(converter.rate_for(QStringLiteral("VND")), 26350.0);
}

TEST(CurrencyConverter, SavesIntoAnExistingSettingsSectionOnly) {
    auto settings = settings_with({});
    CurrencyConverter converter(&settings);
    // Assigned directly, the field keeps its lower case; saving writes it in upper case.
    converter.display_currency = QStringLiteral("vnd");
    converter.rates[QStringLiteral("VND")] = 25000.0;
    converter.save_to_config();
    const auto items = settings.items(QStringLiteral("Settings"));
    // Stops the test here on a mismatch, since the lines below index the entries. Their order is
    // part of what is checked: display currency first, then the rates in the order they are
    // loaded.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], std::make_pair(QStringLiteral("display_currency"), QStringLiteral("VND")));
    EXPECT_EQ(items[1], std::make_pair(QStringLiteral("usd_to_vnd"), QStringLiteral("25000.0")));
    EXPECT_EQ(items[2], std::make_pair(QStringLiteral("usd_to_eur"), QStringLiteral("0.92")));
    EXPECT_EQ(items[3], std::make_pair(QStringLiteral("usd_to_cny"), QStringLiteral("7.25")));
    EXPECT_EQ(items[4], std::make_pair(QStringLiteral("usd_to_jpy"), QStringLiteral("150.0")));

    // Without the section the converter starts on its defaults, and saving leaves the file alone
    // instead of creating the section.
    ini::IniFile without_section;
    CurrencyConverter detached(&without_section);
    EXPECT_EQ(detached.code(), QStringLiteral("USD"));
    detached.save_to_config();
    EXPECT_FALSE(without_section.has_section(QStringLiteral("Settings")));
}

}  // namespace
}  // namespace tessaro
