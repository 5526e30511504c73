// The written forms of values and the boolean, whole-number and decimal readers.
#include "common/test_support.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/text_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro::ini {
namespace {

// Drives the boolean, whole-number and decimal readers and the matching writers from tables of
// texts and expected results. The reader tables go through an IniFile: each row overwrites the
// same key "k" in section "S" and reads it back, so a row depends on nothing but its own text. An
// empty optional in a table means the text must be refused with an Error. The writer table
// compares exact strings, and the last test covers the reader that also accepts "None".
TEST(TextForms, BooleanWords) {
    const struct {
        const char* text;
        std::optional<bool> value;
    } cases[] = {
        {"1", true},       {"yes", true},    {"true", true},   {"on", true},     {"TRUE", true},  {"Yes", true},
        {"oN", true},      {"0", false},     {"no", false},    {"false", false}, {"off", false},  {"False", false},
        {"NO", false},     {"", std::nullopt}, {"2", std::nullopt}, {"y", std::nullopt}, {"maybe", std::nullopt},
        {"truee", std::nullopt}, {"None", std::nullopt},
    };
    IniFile doc;
    doc.add_section("S");
    for (const auto& c : cases) {
        EXPECT_EQ(IniFile::parse_boolean(c.text), c.value) << c.text;
        doc.set("S", "k", c.text);
        if (c.value) {
            // The fallback is the opposite of the expected value, so a lookup that ignored the
            // stored text would fail: "yes" is read with fallback false and must still give true.
            EXPECT_EQ(doc.getboolean("S", "k", !*c.value), *c.value) << c.text;
        } else {
            // A fallback does not excuse unreadable text. It serves a missing key or a missing
            // section, as the two lookups after the loop show.
            EXPECT_THROW(doc.getboolean("S", "k", true), Error) << c.text;
        }
    }
    EXPECT_TRUE(doc.getboolean("S", "absent", true));
    EXPECT_FALSE(doc.getboolean("Missing", "k", false));
    EXPECT_EQ(bool_text(true), "True");
    EXPECT_EQ(bool_text(false), "False");
}

TEST(TextForms, WholeAndDecimalNumbersRead) {
    IniFile doc;
    doc.add_section("S");
    // Both readers see each text and may disagree: "2.0" is a decimal but no whole number. The
    // last row is 2^63, one more than a 64-bit long long holds, yet exact as a double.
    const struct {
        const char* text;
        std::optional<long long> whole;
        std::optional<double> decimal;
    } cases[] = {
        {"3", 3, 3.0},
        {"  -42 ", -42, -42.0},
        {"+7", 7, 7.0},
        {"2.0", std::nullopt, 2.0},
        {"1e-05", std::nullopt, 1e-05},
        {".5", std::nullopt, 0.5},
        {"5.", std::nullopt, 5.0},
        {"INF", std::nullopt, std::numeric_limits<double>::infinity()},
        {"-inf", std::nullopt, -std::numeric_limits<double>::infinity()},
        {"1e-320", std::nullopt, 1e-320},
        {"", std::nullopt, std::nullopt},
        {"None", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt},
        {"+-5", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"9223372036854775808", std::nullopt, 9223372036854775808.0},
    };
    for (const auto& c : cases) {
        doc.set("S", "k", c.text);
        if (c.whole) {
            EXPECT_EQ(doc.getint("S", "k"), *c.whole) << c.text;
        } else {
            EXPECT_THROW(doc.getint("S", "k"), Error) << c.text;
        }
        if (c.decimal) {
            // Compared exactly, not nearly, so 1e-320, which is below the normal range of a
            // double, must come through unrounded and without an underflow error.
            EXPECT_EQ(doc.getfloat("S", "k"), *c.decimal) << c.text;
        } else {
            EXPECT_THROW(doc.getfloat("S", "k"), Error) << c.text;
        }
    }
    doc.set("S", "k", "2.0");
    try {
        doc.getint("S", "k");
    } catch (const Error& e) {
        // The message quotes the stored text. That "2.0" throws at all is asserted by its row in
        // the table above.
        EXPECT_EQ(e.message(), "Not a whole number: 2.0");
    }
    EXPECT_EQ(doc.getint("S", "absent", 9), 9);
    EXPECT_EQ(doc.getfloat("S", "absent", 1.5), 1.5);
}

TEST(TextForms, WrittenNumbers) {
    // The double nearest to 2.675 lies slightly below it, so two places give "2.67", while 0.125
    // is an exact tie and goes to the even "0.12". A negative value rounded to nothing keeps its
    // sign: -0.001 becomes "-0.0".
    const struct {
        double value;
        const char* decimal;
        const char* rounded;
        const char* fixed3;
    } cases[] = {
        {0.0, "0.0", "0.0", "0.000"},
        {12.0, "12.0", "12.0", "12.000"},
        {1520.75, "1520.75", "1520.75", "1520.750"},
        {12.3456, "12.3456", "12.35", "12.346"},
        {2.675, "2.675", "2.67", "2.675"},
        {0.125, "0.125", "0.12", "0.125"},
        {-0.001, "-0.001", "-0.0", "-0.001"},
        {125.5, "125.5", "125.5", "125.500"},
        {3599.9996, "3599.9996", "3600.0", "3600.000"},
        {1e-05, "1e-05", "0.0", "0.000"},
        {0.0001, "0.0001", "0.0", "0.000"},
        {1e16, "1e+16", "1e+16", "10000000000000000.000"},
        {123456789012345.67, "123456789012345.67", "123456789012345.67", "123456789012345.672"},
        {std::numeric_limits<double>::infinity(), "inf", "inf", "inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decimal_text(c.value), c.decimal) << c.decimal;
        EXPECT_EQ(rounded_decimal_text(c.value), c.rounded) << c.decimal;
        EXPECT_EQ(fixed3_text(c.value), c.fixed3) << c.decimal;
    }
    EXPECT_EQ(int_text(0), "0");
    EXPECT_EQ(int_text(-12), "-12");
    EXPECT_EQ(decimal_or_none_text(std::nullopt), "None");
    EXPECT_EQ(decimal_or_none_text(30.0), "30.0");
}

TEST(TextForms, NullLimitRoundTrips) {
    // Starts with a value, so that reading "None" has to clear it.
    std::optional<double> v = 1.0;
    ASSERT_TRUE(parse_decimal_or_none("None", v));
    EXPECT_FALSE(v.has_value());
    ASSERT_TRUE(parse_decimal_or_none(" 12.5 ", v));
    EXPECT_EQ(v, 12.5);
    ASSERT_TRUE(parse_decimal_or_none("inf", v));
    EXPECT_TRUE(std::isinf(*v));
    for (const char* bad : {"none", "NONE", "", "null"}) {
        // Set again before each text: a refused text must return false and leave the caller's
        // value as it was, unlike "None", which succeeds with an empty value.
        v = 3.0;
        EXPECT_FALSE(parse_decimal_or_none(bad, v)) << bad;
        EXPECT_EQ(v, 3.0);
    }
}

}  // namespace
}  // namespace tessaro::ini
