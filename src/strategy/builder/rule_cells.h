#pragma once
// The numbers a trader types into the rules table, read by the one rule of the typed numbers:
// "." and "," both mark the decimals ("30,5" is thirty and a half), and a text that may mean two
// different numbers is refused by the cell's name rather than read as one of them. A refusal is
// a tessaro::Error carrying the message that names the cell and quotes its text.

#include "strategy/strategy_config.h"

#include <QString>

#include <optional>

namespace tessaro {

// The name a refusal gives a cell: "Rule 2 · Info 2" (`row` from 0, `column_label` the header).
QString rule_cell_name(int row, const QString& column_label);

// One number of a cell. The exponent form the program writes for the smallest and largest values
// ("1e-05") is read with its point; any other text by the rule, where "1,000" and "1.000" are
// refused as possible thousands.
double read_cell_number(const QString& text, const QString& cell);

// A parameter cell's list for `indicator`. Its items stand apart by ";" or by "," and a blank
// ("20; 2,5", "20, 2.5"), and every other "," is then a decimal mark. A text without either reads
// "," by the indicator's count of parameters (`parameters`, none when unknown): one parameter
// makes it a decimal mark ("1,5"), as many as the commas make the mark between items ("12,26,9"
// for three); any other such text may be read either way and is refused. A period of the
// indicator takes a whole number from 1 to MAX_RULE_PERIOD, as the rule editor's field does, and
// any other number is refused naming the period ("Rule 1 · Per 1 · Period"). "@json:" lists are
// read as they are.
RuleParams read_params_cell(const QString& text, const QString& cell, std::optional<int> parameters,
                            const QString& indicator);

// What a value cell compares with: a text that begins like a number ("30,5", "-0.25", ".5") is a
// number by the rule; any other names the second operand ("EMA"); the empty text is neither.
struct ValueCell {
    std::optional<double> value;
    std::optional<QString> indicator2;
};
ValueCell read_value_cell(const QString& text, const QString& cell);

// A stored number as the program writes it into a cell, in the form the cell reads back as that
// same number: "30.0", "1e-05", and "1.1250" for 1.125, whose shortest form the rule would
// refuse as a possible thousand.
QString cell_number_text(double value);
// The same for a number's text the program wrote ("14", "2.125").
QString cell_number_text(const QString& written);

}  // namespace tessaro
