#include "platform/base/number_format.h"

#include <charconv>
#include <cmath>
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

double round_to_places(double value, int places) {
    if (!std::isfinite(value)) return value;
    const std::string text = format_fixed(value, places);
    double out = value;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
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
        bool big = false;
        for (char c : unsigned_part) {
            if (c == 'e' || c == 'E') {
                big = unsigned_part.find('-', size_t(&c - unsigned_part.data())) == std::string_view::npos;
                break;
            }
        }
        value = big ? INFINITY : 0.0;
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
