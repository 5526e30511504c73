#pragma once
// Decimal rounding of a double as stored: to the nearest value with n decimals, an exact half of
// the stored binary value going to the even digit (2.675 is stored below the half and gives 2.67;
// 8950.125 is stored exactly and gives 8950.12).

#include "platform/base/number_format.h"

namespace tessaro {

// Non-finite values come back unchanged; a negative `decimals` is taken as 0.
inline double round_half_even(double value, int decimals) { return round_to_places(value, decimals); }

}  // namespace tessaro
