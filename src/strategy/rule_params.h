#pragma once
// The texts of a rule row: the parameter text of the `Per` cells and how it is read, and the
// text form of stored values written into cells.

#include "strategy/strategy_config.h"
#include "support/json.h"

#include <QString>

#include <optional>
#include <string_view>

namespace tessaro {

// A whole text read as a finite decimal number: optional sign, digits with an optional point,
// an optional exponent, blanks around. "inf", "nan" and overflowing texts are no numbers.
std::optional<double> parse_finite_number(std::string_view text);

// The parameter text of a `Per` cell as a list: "" gives none; "@json:" followed by an array
// gives its elements as they are; a comma list gives numbers (integers where a piece is a whole
// number without a point or an exponent, else reals), or nothing when one piece is no number.
RuleParams parse_rule_params(const QString& raw);

// The text form of a value put into a cell: a text itself, 14, 2.0, 1e-05, True, None.
QString cell_text_form(const json::Value& value);
// The same for one stored parameter element (its compact JSON text).
QString param_element_text(const std::string& element);

// Whether an indicator name has the plug-in output form: its part before the first "." is a
// plug-in id ("USER_" followed by capitals, digits and underscores), loaded or not.
bool has_plugin_id_form(const QString& indicator_name);

// The parameter text the loader writes for a stored list: "@json:[…]" (compact) when
// `plugin_form` or when an element is not a number, else the elements joined by ", ".
QString stored_params_text(const RuleParams& params, bool plugin_form);

// An empty value: null, false, zero, "", [] or {}.
bool is_empty_value(const json::Value& value);

// "@json:" and the elements as one compact JSON array.
QString json_params_text(const RuleParams& params);

}  // namespace tessaro
