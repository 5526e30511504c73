#pragma once
// Fixed-point number texts of the fund-challenge info dialog. printf rounds the exact binary
// value and an exact half to the even digit, so 12.5 with no decimals reads 12.

#include <QString>

#include <cstdio>

namespace tessaro::detail {

// `value` with `decimals` digits; `sign` puts "+" before zero and positive values.
inline QString fund_fixed(double value, int decimals, bool sign = false) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, sign ? "%+.*f" : "%.*f", decimals, value);
    return QString::fromLatin1(buffer);
}

}  // namespace tessaro::detail
