#pragma once
// The lenient number reader and the message and label rules of the chart's order entry and
// entry lines, shared with their tests.

#include <QString>
#include <QVariant>

#include <optional>

namespace tessaro::detail {

// The text form trimmed, commas read as decimal points, no-break spaces dropped, then read as a
// decimal number; `fallback` for none and for anything that does not read ("1,000.50" included).
std::optional<double> safe_float(const QVariant& value, std::optional<double> fallback = std::nullopt);

// Whether `message` is the chart's own refusal of an order before the engine is asked (no replay
// position, no usable quote): its text is a greeting, not a reason the trader could act on.
bool is_refusal_before_engine(const QString& message);

// " (Slippage: <amount with sign, 6 decimals>, <percent with sign, 4 decimals>%)"; a missing
// value counts as 0.
QString slippage_suffix(std::optional<double> value, std::optional<double> fraction);

// Where along a horizontal position line its label goes, for a view `width_px` wide (none: the
// width could not be read).
double position_line_label_fraction(std::optional<double> width_px);

}  // namespace tessaro::detail
