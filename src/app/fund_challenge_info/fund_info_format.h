#pragma once
// Fixed-point number texts of the fund-challenge info dialog: rounded from the exact binary value
// with an exact half to the even digit, so 12.5 with no decimals reads 12.

#include "platform/base/number_format.h"

#include <QString>

namespace tessaro::detail {

// `value` with `decimals` digits; `sign` puts "+" before zero and positive values.
inline QString fund_fixed(double value, int decimals, bool sign = false) {
    return sign ? signed_fixed_point_text(value, decimals) : fixed_point_text(value, decimals);
}

}  // namespace tessaro::detail
