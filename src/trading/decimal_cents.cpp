/*
 * Converts decimal text to whole cents and back without arithmetic on binary fractions. Text is
 * split into sign, digits and a power of ten, which is shifted to count cents; digits below a cent
 * only decide the rounding. A double takes the same path through its text, so both entry points
 * round alike. The way back rounds the integer, writes it with an exponent and parses that text
 * once.
 */
#include "trading/decimal_cents.h"

#include "platform/base/number_format.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tessaro {

namespace {

constexpr int CENT_DIGITS = 2;
// Beyond this an exponent only decides "too large" or "rounds to zero".
constexpr long long EXPONENT_LIMIT = 1'000'000;
// 10^29 still fits a signed 128-bit integer with room for a carry.
constexpr int MAX_INT128_DIGITS = 29;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Has no overflow check, so callers bound the number of digits first; an empty view gives 0.
Cents digits_value(std::string_view digits) {
    Cents value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
}

int digit_count(Cents magnitude) {
    int count = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++count;
    }
    return count;
}

// The do-while runs once even for 0, which gives "0" rather than an empty text. The magnitude must
// not be negative.
std::string digits_of(Cents magnitude) {
    std::string out;
    do {
        out.insert(out.begin(), char('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    return out;
}

// A decimal number split into its sign, its significant digits (no leading zeros; empty for
// zero) and the power of ten of the last digit.
struct Decimal {
    bool negative = false;
    std::string digits;
    long long exponent = 0;
};

std::optional<Decimal> parse_decimal(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    Decimal out;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.negative = text[i++] == '-';
    bool any_digit = false;
    long long fraction_digits = 0;
    bool in_fraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (is_digit(c)) {
            any_digit = true;
            // A leading zero is not stored but still counts as a fraction digit below, so "0.05"
            // becomes digits "5" with exponent -2.
            if (!(out.digits.empty() && c == '0')) out.digits += c;
            if (in_fraction) ++fraction_digits;
        } else if (c == '.' && !in_fraction) {
            in_fraction = true;
        } else {
            break;
        }
    }
    if (!any_digit) return std::nullopt;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
        if (i >= text.size()) return std::nullopt;
        for (; i < text.size(); ++i) {
            if (!is_digit(text[i])) return std::nullopt;
            // Growth stops at the limit, so the value stays below 10,000,000 and cannot overflow;
            // later characters are still checked to be digits.
            if (exponent < EXPONENT_LIMIT) exponent = exponent * 10 + (text[i] - '0');
        }
        if (exponent_negative) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;
    out.exponent = exponent - fraction_digits;
    return out;
}

}  // namespace

std::optional<Cents> decimal_text_to_cents(std::string_view text, int max_digits) {
    const auto decimal = parse_decimal(text);
    if (!decimal) return std::nullopt;
    const std::string& digits = decimal->digits;
    const long long shift = decimal->exponent + CENT_DIGITS;  // cents = digits x 10^shift
    Cents magnitude = 0;
    // Zero is settled before the length checks, so "0e50" is 0 cents and not an amount too large.
    if (digits.empty()) {
        magnitude = 0;
    } else if (shift >= 0) {
        if (static_cast<long long>(digits.size()) + shift > max_digits) return std::nullopt;
        magnitude = digits_value(digits);
        for (long long k = 0; k < shift; ++k) magnitude *= 10;
    } else {
        const long long dropped = -shift;
        // The leading digits that survive: "12.345" has shift -1, keeps 1234 and drops a 5, giving
        // 1235. For "0.005" nothing is kept but the 5 still rounds up to 1 cent; a negative count
        // means the first dropped place is a zero.
        const long long kept = static_cast<long long>(digits.size()) - dropped;
        if (kept > MAX_INT128_DIGITS) return std::nullopt;
        if (kept > 0) magnitude = digits_value(std::string_view(digits).substr(0, size_t(kept)));
        // Halves and more go away from zero.
        const char first_dropped = kept >= 0 ? digits[size_t(kept)] : '0';
        if (first_dropped >= '5') magnitude += 1;
    }
    // Tested after rounding, because a carry can add a digit: "99.995" becomes 10000 cents, too
    // long for a limit of 4.
    if (digit_count(magnitude) > max_digits) return std::nullopt;
    return decimal->negative ? -magnitude : magnitude;
}

std::optional<Cents> double_to_cents(double value, int max_digits) {
    if (!std::isfinite(value)) return std::nullopt;
    return decimal_text_to_cents(format_float_repr(value), max_digits);
}

double cents_to_double(Cents cents, int max_digits) {
    const bool negative = cents < 0;
    Cents magnitude = negative ? -cents : cents;
    int exponent = -CENT_DIGITS;
    // Too many digits for the context: round once to its precision, halves to even.
    const int excess = digit_count(magnitude) - max_digits;
    if (excess > 0) {
        Cents divisor = 1;
        for (int k = 0; k < excess; ++k) divisor *= 10;
        const Cents remainder = magnitude % divisor;
        magnitude /= divisor;
        exponent += excess;
        const Cents twice = remainder * 2;
        // With 3 digits allowed, 12350 leaves 123 and a remainder of 50, a tie that goes up to the
        // even 124; 12250 stays at 122.
        if (twice > divisor || (twice == divisor && magnitude % 2 == 1)) magnitude += 1;
    }
    const std::string text = (negative ? "-" : "") + digits_of(magnitude) + "e" + std::to_string(exponent);
    double out = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

}  // namespace tessaro
