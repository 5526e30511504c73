#pragma once
// Text forms of numbers shared by every file writer and every shown number: the shortest text
// that reads back to the same double, and fixed-point texts rounded from the exact binary value.

#include <QString>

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

// The text of a number shown with `places` decimals: `format_fixed`'s digits, so an exact tie
// goes to the even last digit (0.125 -> "0.12", 2.625 -> "2.62") and 0.005, stored just above
// the tie, gives "0.01". "." is the decimal mark whatever the C locale; a negative `places` is 0.
// A negative zero reads "0.00", a negative value that rounds to zero "-0.00".
QString fixed_point_text(double value, int places);

// The same with "+" before zero and positive values, as "%+.2f" writes them ("+0.00", and
// "-0.00" for a loss that rounds to nothing); NaN gets no sign.
QString signed_fixed_point_text(double value, int places);

// The same with "," between groups of three digits of the integer part ("-1,234.50").
QString grouped_fixed_point_text(double value, int places);

// The double nearest to `value` rounded to `places` decimal places, by the exact decimal value
// of the double (ties to even): 12.3456 -> 12.35, 2.675 -> 2.67 (stored below the half),
// 8950.125 -> 8950.12 (stored exactly). Non-finite values unchanged; a negative `places` is 0.
double round_to_places(double value, int places);

// Reads a decimal number the way the program's files write them: optional blanks around,
// optional sign, digits with an optional fraction and exponent, or "inf"/"infinity"/"nan"
// in any letter case. A number beyond the range of double reads as an infinity when it lies above
// the range and as a signed zero below it, however many digits it is written with. Returns false
// on anything else (the output is then untouched).
bool parse_float_strict(std::string_view text, double& out);

// Whole number: optional blanks around, optional sign, decimal digits only.
bool parse_int_strict(std::string_view text, long long& out);

}  // namespace tessaro
