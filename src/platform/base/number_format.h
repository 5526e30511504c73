#pragma once
// Text forms of numbers shared by every file writer: the shortest text that reads back to
// the same double, in the forms the program's files use.

#include <string>
#include <string_view>

namespace tessaro {

// Shortest round-trip digits with at least one fractional digit; exponent form only for
// non-zero magnitudes >= 1e16 or < 1e-4 ("1e-05", "1e+16", "2500.0", "0.1", "-0.0").
// Non-finite values give "nan", "inf" and "-inf".
std::string format_float_repr(double value);

// Exactly `places` digits after the point, correctly rounded from the binary value (ties to
// even), independent of the C locale ("125.500", "3600.000"); "nan", "inf", "-inf" otherwise.
std::string format_fixed(double value, int places);

// The double nearest to `value` rounded to `places` decimal places, by the exact decimal value
// of the double (ties to even): 12.3456 -> 12.35, 2.675 -> 2.67 (stored below the half),
// 8950.125 -> 8950.12 (stored exactly). Non-finite values unchanged; a negative `places` is 0.
double round_to_places(double value, int places);

// Reads a decimal number the way the program's files write them: optional blanks around,
// optional sign, digits with an optional fraction and exponent, or "inf"/"infinity"/"nan"
// in any letter case. Returns false on anything else (the output is then untouched).
bool parse_float_strict(std::string_view text, double& out);

// Whole number: optional blanks around, optional sign, decimal digits only.
bool parse_int_strict(std::string_view text, long long& out);

}  // namespace tessaro
