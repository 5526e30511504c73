#include "trading/rounding.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tessaro {

double round_half_even(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    if (decimals < 0) decimals = 0;
    // The fixed form of to_chars is exact in the binary value and breaks exact ties to even;
    // reading it back gives the nearest double to the rounded decimal.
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

}  // namespace tessaro
