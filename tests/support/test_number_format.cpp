/*
 * Checks how doubles are turned into text and how text is read back as numbers. The formatting
 * tests run tables that compare exact strings, since sign, exponent form and rounding are what
 * matter there. The parsing tests look at both the returned bool and the output variable: a number
 * out of a double's range is still accepted, as an infinity or a signed zero, while malformed text
 * is refused.
 */
#include "platform/base/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tessaro {
namespace {

// A value and its expected text; comparing text is what lets NaN and -0.0 be checked, as NaN
// equals nothing and -0.0 equals 0.0.
struct ReprCase {
    double value;
    const char* text;
};

TEST(FloatRepr, ShortestRoundTripWithPythonExponentRules) {
    // The rows enclose both switches of notation: 0.0001 is written out while 1e-05 uses an
    // exponent, and 1e15 is written out while 1e16 becomes 1e+16. Exponents have at least two
    // digits.
    const ReprCase cases[] = {
        {0.0, "0.0"},        {-0.0, "-0.0"},      {2500.0, "2500.0"},    {25000.0, "25000.0"}, {0.1, "0.1"},
        {1e-05, "1e-05"},    {0.0001, "0.0001"},  {1e16, "1e+16"},       {1.5e16, "1.5e+16"},  {123.456, "123.456"},
        {1e15, "1000000000000000.0"}, {-12.5, "-12.5"}, {1.2345e-07, "1.2345e-07"}, {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"}, {INFINITY, "inf"}, {-INFINITY, "-inf"}, {NAN, "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_float_repr(c.value), c.text) << c.text;
}

struct FixedCase {
    double value;
    // A negative count acts like 0 and does not round to tens: 12.5 with -1 gives "12", not "10".
    int places;
    const char* plain;
    // Adds a plus to values that are not negative, zero and infinity included, but not to NaN. A
    // negative value keeps its minus even when it rounds to zero, so -0.001 gives "-0.00", while
    // -0.0 itself gives "+0.00".
    const char* with_sign;
    // Grouping applies to the rounded digits: 999.996 first becomes 1000.00 and so gains a comma,
    // "1,000.00".
    const char* grouped;
};

// Exact binary ties go to the even digit; 0.005 lies just above its tie and 2.675 just below.
TEST(FixedPointText, RoundsTheExactStoredValueWithTiesToEven) {
    const FixedCase cases[] = {
        {0.125, 2, "0.12", "+0.12", "0.12"},
        {0.375, 2, "0.38", "+0.38", "0.38"},
        {2.625, 2, "2.62", "+2.62", "2.62"},
        {-0.125, 2, "-0.12", "-0.12", "-0.12"},
        {0.005, 2, "0.01", "+0.01", "0.01"},
        {2.675, 2, "2.67", "+2.67", "2.67"},
        {1000.125, 2, "1000.12", "+1000.12", "1,000.12"},
        {-1234567.5, 0, "-1234568", "-1234568", "-1,234,568"},
        {2.5, 0, "2", "+2", "2"},
        {6.25, 1, "6.2", "+6.2", "6.2"},
        {0.0, 2, "0.00", "+0.00", "0.00"},
        {-0.001, 2, "-0.00", "-0.00", "-0.00"},
        {-0.0, 2, "0.00", "+0.00", "0.00"},
        {999.996, 2, "1000.00", "+1000.00", "1,000.00"},
        {12.5, -1, "12", "+12", "12"},
        {INFINITY, 2, "inf", "+inf", "inf"},
        {-INFINITY, 2, "-inf", "-inf", "-inf"},
        {NAN, 2, "nan", "nan", "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixed_point_text(c.value, c.places), QString::fromLatin1(c.plain)) << c.plain;
        EXPECT_EQ(signed_fixed_point_text(c.value, c.places), QString::fromLatin1(c.with_sign)) << c.with_sign;
        EXPECT_EQ(grouped_fixed_point_text(c.value, c.places), QString::fromLatin1(c.grouped)) << c.grouped;
    }
}

TEST(FloatParse, AcceptsDecimalAndInfinityRejectsTheRest) {
    double v = 0;
    EXPECT_TRUE(parse_float_strict(" 2.5 ", v));
    EXPECT_EQ(v, 2.5);
    EXPECT_TRUE(parse_float_strict("-1e-3", v));
    EXPECT_EQ(v, -0.001);
    EXPECT_TRUE(parse_float_strict("INF", v));
    EXPECT_TRUE(std::isinf(v));
    // Also moves v away from infinity, so the check after "1e999" cannot pass on the value left by
    // "INF".
    EXPECT_TRUE(parse_float_strict(".5", v));
    EXPECT_EQ(v, 0.5);
    EXPECT_TRUE(parse_float_strict("1e999", v));
    EXPECT_TRUE(std::isinf(v));
    // Among these, "0x10" is a form that strtod would accept, and "1e" and "nan1" start like valid
    // numbers, so the whole text has to match.
    for (const char* bad : {"", " ", "1,5", "abc", "0x10", "1e", "--1", "1.2.3", "nan1"}) {
        EXPECT_FALSE(parse_float_strict(bad, v)) << bad;
    }
    long long i = 0;
    EXPECT_TRUE(parse_int_strict(" -42 ", i));
    EXPECT_EQ(i, -42);
    EXPECT_FALSE(parse_int_strict("4.0", i));
    // Integers have no infinity to fall back on, so a value too large for long long is refused,
    // unlike "1e999" above.
    EXPECT_FALSE(parse_int_strict("99999999999999999999", i));
}

// A number beyond the range of double reads as an infinity above it and as a signed zero below
// it, decided by where its first digit that is not zero stands, whatever the number of digits
// and wherever the point and the exponent put it.
TEST(FloatParse, ANumberBeyondTheRangeReadsAsInfinityAboveAndZeroBelow) {
    const std::string nines(1000, '9');
    // With 999 zeros, "1" + zeros is 1e999 and "0." + zeros + "1" is 1e-1000. The shifted rows
    // therefore stay out of range: 1e999 with e-5 is 1e994, and 1e-1000 with e+400 is 1e-600.
    const std::string zeros(999, '0');
    struct Row {
        const char* name;
        std::string text;
        double expected;
    };
    const Row rows[] = {
        {"exponent above", "1e999", INFINITY},
        {"exponent below", "-1e-999", -0.0},
        {"a thousand digits", nines, INFINITY},
        {"a thousand digits, negative", "-" + nines, -INFINITY},
        {"a thousand digits with a fraction", nines + ".5", INFINITY},
        {"a thousand-digit fraction", "0." + zeros + "1", 0.0},
        {"a thousand-digit fraction, negative", "-0." + zeros + "1", -0.0},
        {"a thousand-digit fraction without its zero", "." + zeros + "1", 0.0},
        {"a long whole number moved down by less than its length", "1" + zeros + "e-5", INFINITY},
        {"a long fraction moved up by less than its zeros", "0." + zeros + "1e+400", 0.0},
        {"a fraction moved up past the range", "0.5e309", INFINITY},
        {"an exponent of twenty digits", "1e99999999999999999999", INFINITY},
        {"an exponent of twenty digits, below", "1e-99999999999999999999", 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // 1.0 is not an expected result in this table, so a parse that returns true without
        // storing a value is caught.
        double v = 1.0;
        ASSERT_TRUE(parse_float_strict(row.text, v));
        EXPECT_EQ(v, row.expected);
        // -0.0 == 0.0 is true, so the comparison above cannot tell the two zeros apart.
        EXPECT_EQ(std::signbit(v), std::signbit(row.expected));
    }
}

}  // namespace
}  // namespace tessaro
