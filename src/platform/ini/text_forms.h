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
#include <variant>

namespace tessaro::ini {

inline constexpr const char* NONE_TEXT = "None";

// A loosely typed value kept in INI-backed records (the trader's risk profile): null, a truth
// value, a whole number, a decimal or a text.
using ScalarValue = std::variant<std::monostate, bool, long long, double, QString>;
// The text form: "None" for null, "True"/"False", digits, the Decimal form, the text itself.
QString scalar_text(const ScalarValue& value);
// False for null, false, zero and the empty text.
bool scalar_truthy(const ScalarValue& value);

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
