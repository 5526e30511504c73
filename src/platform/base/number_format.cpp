#include "platform/base/number_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

namespace tessaro {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view strip(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Of a checked decimal text (digits, an optional fraction and exponent) whose value lies beyond
// the range of double: whether it lies above it rather than below. The decimal order of the first
// digit that is not zero, moved by the exponent, is far above zero for an overflow and far below
// it for an underflow, wherever the point and the exponent put it ("999…9" with a thousand digits,
// "0.000…01e+400" or "1000…0e-5" alike).
bool above_the_range(std::string_view text) {
    constexpr long long EXPONENT_LIMIT = 1'000'000'000;  // beyond any order a text of digits reaches
    size_t i = 0;
    // The digits before the point from the first that is not zero, or minus the zeros after it.
    long long order = 0;
    bool seen_digit = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (text[i] != '0') seen_digit = true;
        if (seen_digit) ++order;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (seen_digit) continue;
            if (text[i] != '0')
                seen_digit = true;
            else
                --order;
        }
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        for (; i < text.size(); ++i) exponent = std::min(EXPONENT_LIMIT, exponent * 10 + (text[i] - '0'));
        if (negative) exponent = -exponent;
    }
    return order + exponent > 0;
}

}  // namespace

std::string format_float_repr(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";

    // Shortest digits and decimal exponent from the scientific form.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    bool negative = sci[0] == '-';
    std::string body = negative ? sci.substr(1) : sci;
    size_t e_pos = body.find('e');
    std::string mantissa = body.substr(0, e_pos);
    int exponent = std::stoi(body.substr(e_pos + 1));
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;

    std::string out = negative ? "-" : "";
    double magnitude = std::fabs(value);
    if (magnitude >= 1e16 || magnitude < 1e-4) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char exp_buf[16];
        std::snprintf(exp_buf, sizeof exp_buf, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp_buf;
        return out;
    }
    int point = exponent + 1;  // digits before the decimal point
    if (point <= 0) {
        out += "0." + std::string(size_t(-point), '0') + digits;
    } else if (size_t(point) >= digits.size()) {
        out += digits + std::string(size_t(point) - digits.size(), '0') + ".0";
    } else {
        out += digits.substr(0, size_t(point)) + "." + digits.substr(size_t(point));
    }
    return out;
}

std::string format_fixed(double value, int places) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buf[400];  // the largest double has 309 integer digits
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, places);
    if (res.ec != std::errc()) return format_float_repr(value);
    return std::string(buf, res.ptr);
}

QString fixed_point_text(double value, int places) {
    // A negative zero shows as zero; a negative value that rounds to zero keeps its minus.
    if (value == 0.0) value = 0.0;
    return QString::fromStdString(format_fixed(value, std::max(places, 0)));
}

QString signed_fixed_point_text(double value, int places) {
    const QString digits = fixed_point_text(value, places);
    return std::isnan(value) || value < 0.0 ? digits : QLatin1Char('+') + digits;
}

QString grouped_fixed_point_text(double value, int places) {
    QString text = fixed_point_text(value, places);
    if (!std::isfinite(value)) return text;
    constexpr qsizetype GROUP_DIGITS = 3;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype integer_end = point < 0 ? text.size() : point;
    const qsizetype digits_start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (qsizetype at = integer_end - GROUP_DIGITS; at > digits_start; at -= GROUP_DIGITS)
        text.insert(at, QLatin1Char(','));
    return text;
}

namespace {

constexpr int MAX_FAST_PLACES = 15;
constexpr double POW10[MAX_FAST_PLACES + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr double TWO_POW_52 = 4503599627370496.0;
// How far from a tie the scaled value must lie for its product error (half an ulp) and the
// error of its fraction to leave the side of the tie certain.
constexpr double TIE_MARGIN_ULPS = 4.0;

// The exact decimal form: the fixed form of to_chars is exact in the binary value and breaks
// exact ties to even; reading it back gives the nearest double to the rounded decimal.
double round_through_text(double value, int places) {
    constexpr int STACK_DIGITS = 400;  // the largest double has 309 integer digits
    char stack_buffer[STACK_DIGITS + 64];
    std::string heap_buffer;
    char* first = stack_buffer;
    char* last = stack_buffer + sizeof stack_buffer;
    if (places > 64) {
        heap_buffer.resize(size_t(STACK_DIGITS + places));
        first = heap_buffer.data();
        last = first + heap_buffer.size();
    }
    const auto written = std::to_chars(first, last, value, std::chars_format::fixed, places);
    if (written.ec != std::errc()) return value;
    double out = value;
    std::from_chars(first, written.ptr, out);
    return out;
}

}  // namespace

double round_to_places(double value, int places) {
    if (!std::isfinite(value)) return value;
    if (places < 0) places = 0;
    // Prices and money are rounded on every replay step: away from a tie the nearest whole
    // number of the scaled value is certain, and the integer over the power of ten is the double
    // nearest to that decimal, as the text form would read back. Ties, near-ties and values too
    // large to keep a fraction at this scale go through the exact text form.
    if (places <= MAX_FAST_PLACES) {
        const double scale = POW10[places];
        const double scaled = value * scale;
        const double magnitude = std::fabs(scaled);
        if (magnitude < TWO_POW_52) {
            const double floor_scaled = std::floor(scaled);
            const double fraction = scaled - floor_scaled;
            // The next double up from a finite non-negative one is the next bit pattern (what
            // nextafter gives, without its call on every rounding).
            const double next_up = std::bit_cast<double>(std::bit_cast<uint64_t>(magnitude) + 1);
            const double margin = TIE_MARGIN_ULPS * (next_up - magnitude);
            if (std::fabs(fraction - 0.5) > margin) {
                const double whole = fraction < 0.5 ? floor_scaled : floor_scaled + 1;
                // A negative value that rounds to zero stays a negative zero, as its text "-0" reads.
                return std::copysign(whole / scale, value);
            }
        }
    }
    return round_through_text(value, places);
}

bool parse_float_strict(std::string_view text, double& out) {
    text = strip(text);
    if (text.empty()) return false;
    std::string_view unsigned_part = text;
    bool negative = false;
    if (unsigned_part.front() == '+' || unsigned_part.front() == '-') {
        negative = unsigned_part.front() == '-';
        unsigned_part.remove_prefix(1);
    }
    if (iequals(unsigned_part, "inf") || iequals(unsigned_part, "infinity")) {
        out = negative ? -INFINITY : INFINITY;
        return true;
    }
    if (iequals(unsigned_part, "nan")) {
        out = NAN;
        return true;
    }
    // Only digits, one point, and an exponent: from_chars alone would also take "0x..." forms.
    size_t i = 0;
    size_t int_digits = 0, frac_digits = 0;
    while (i < unsigned_part.size() && unsigned_part[i] >= '0' && unsigned_part[i] <= '9') ++i, ++int_digits;
    if (i < unsigned_part.size() && unsigned_part[i] == '.') {
        ++i;
        while (i < unsigned_part.size() && unsigned_part[i] >= '0' && unsigned_part[i] <= '9') ++i, ++frac_digits;
    }
    if (int_digits + frac_digits == 0) return false;
    if (i < unsigned_part.size() && (unsigned_part[i] == 'e' || unsigned_part[i] == 'E')) {
        ++i;
        if (i < unsigned_part.size() && (unsigned_part[i] == '+' || unsigned_part[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < unsigned_part.size() && unsigned_part[i] >= '0' && unsigned_part[i] <= '9') ++i, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    if (i != unsigned_part.size()) return false;
    double value = 0;
    auto res = std::from_chars(unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity and underflow as zero, as a decimal reader should.
        value = above_the_range(unsigned_part) ? INFINITY : 0.0;
    } else if (res.ec != std::errc() || res.ptr != unsigned_part.data() + unsigned_part.size()) {
        return false;
    }
    out = negative ? -value : value;
    return true;
}

bool parse_int_strict(std::string_view text, long long& out) {
    text = strip(text);
    if (text.empty()) return false;
    std::string_view digits = text;
    const bool plus = digits.front() == '+';
    if (plus) digits.remove_prefix(1);
    if (digits.empty()) return false;
    std::string_view check = (!plus && digits.front() == '-') ? digits.substr(1) : digits;
    if (check.empty()) return false;
    for (char c : check)
        if (c < '0' || c > '9') return false;
    long long value = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) return false;
    out = value;
    return true;
}

}  // namespace tessaro
