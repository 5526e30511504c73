#pragma once
// Exact decimal amounts of money in cents: a decimal text (or the shortest text that reads back
// as a double, so 100.005 is the decimal 100.005, not the binary value just below it) rounded to
// the cent with halves away from zero, held as a scaled 128-bit integer. Amounts are limited to
// 28 significant digits, as a 28-digit decimal context would hold them.

#include <QString>

#include <optional>
#include <string_view>

namespace tessaro {

using Cents = __int128;

// Absent for text that is no finite decimal number, and for an amount whose cents need more
// than `max_digits` digits.
std::optional<Cents> decimal_text_to_cents(std::string_view text, int max_digits);
std::optional<Cents> double_to_cents(double value, int max_digits);

// `cents` rounded to `max_digits` significant digits (halves to even), as the nearest double of
// the amount in units.
double cents_to_double(Cents cents, int max_digits);

}  // namespace tessaro
