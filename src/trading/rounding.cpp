#include "trading/rounding.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace tessaro {

namespace {

constexpr int MAX_FAST_DECIMALS = 15;
constexpr std::array<double, MAX_FAST_DECIMALS + 1> POW10{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr double TWO_POW_52 = 4503599627370496.0;
// How far from a tie the scaled value must lie for its product error (half an ulp) and the
// error of its fraction to leave the side of the tie certain.
constexpr double TIE_MARGIN_ULPS = 4.0;

// The exact decimal form: the fixed form of to_chars is exact in the binary value and breaks
// exact ties to even; reading it back gives the nearest double to the rounded decimal.
double round_through_text(double value, int decimals) {
    constexpr int STACK_DIGITS = 400;
    char stack_buffer[STACK_DIGITS + 64];
    std::string heap_buffer;
    char* first = stack_buffer;
    char* last = stack_buffer + sizeof stack_buffer;
    if (decimals > 64) {
        heap_buffer.resize(size_t(STACK_DIGITS + decimals));
        first = heap_buffer.data();
        last = first + heap_buffer.size();
    }
    const auto written = std::to_chars(first, last, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc()) return value;
    double out = value;
    std::from_chars(first, written.ptr, out);
    return out;
}

}  // namespace

double round_half_even(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    if (decimals < 0) decimals = 0;
    // Prices and money are rounded on every replay step: away from a tie the nearest whole
    // number of the scaled value is certain, and the integer over the power of ten is the double
    // nearest to that decimal, as the text form would read back. Ties, near-ties and values too
    // large to keep a fraction at this scale go through the exact text form.
    if (decimals <= MAX_FAST_DECIMALS) {
        const double scale = POW10[size_t(decimals)];
        const double scaled = value * scale;
        const double magnitude = std::fabs(scaled);
        if (magnitude < TWO_POW_52) {
            const double floor_scaled = std::floor(scaled);
            const double fraction = scaled - floor_scaled;
            const double margin = TIE_MARGIN_ULPS * (std::nextafter(magnitude, INFINITY) - magnitude);
            if (std::fabs(fraction - 0.5) > margin) {
                const double whole = fraction < 0.5 ? floor_scaled : floor_scaled + 1;
                // A negative value that rounds to zero stays a negative zero, as its text "-0" reads.
                return std::copysign(whole / scale, value);
            }
        }
    }
    return round_through_text(value, decimals);
}

}  // namespace tessaro
