#pragma once
// The written forms of values in the program's INI files, and the readers of the forms that have
// a counterpart (booleans, whole and decimal numbers are read by IniFile's getters).
//   Boolean          "True" / "False"
//   Integer          decimal digits, "-" for negatives
//   Decimal          shortest text that reads back to the same double, at least one digit after
//                    the point, exponent form for non-zero magnitudes >= 1e16 or < 1e-4 ("0.0",
//                    "1520.75", "1e-05", "inf")
//   Rounded decimal  rounded to 2 places first, then a Decimal ("12.35")
//   Fixed 3 places   exactly three digits after the point ("125.500")
//   Absent number    "None" (a null limit); reads back as null
// Date-times are written by DateTime::isoformat ("2024-05-01T13:45:07[.ffffff]"), absent times
// and texts as the empty text.

#include <QString>

#include <optional>

namespace tessaro::ini {

inline constexpr const char* NONE_TEXT = "None";

QString bool_text(bool value);
QString int_text(long long value);
QString decimal_text(double value);
QString rounded_decimal_text(double value);
QString fixed3_text(double value);
// A Decimal, or "None" for null.
QString decimal_or_none_text(const std::optional<double>& value);

// Reads a Decimal or "None" (blanks around allowed): false for any other text, `out` untouched.
bool parse_decimal_or_none(const QString& text, std::optional<double>& out);

}  // namespace tessaro::ini
