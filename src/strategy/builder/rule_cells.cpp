#include "strategy/builder/rule_cells.h"

#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "strategy/rule_params.h"
#include "strategy/strategy_validation.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <string>

namespace tessaro {

namespace {

// A cell holds any number the program writes into it in fixed form, at any places; one to three
// digits, a mark and three digits may still be a thousand there, as in any field.
constexpr DecimalRange CELL_RANGE{-1e16, 1e16, 17, true};
// A period: what the executor computes a series over, a whole number as the rule editor's field
// takes it ("14.0" is fourteen, as stored records may hold it; "1,5" is no period).
constexpr DecimalRange PERIOD_RANGE{1, MAX_RULE_PERIOD, 0};
// Whole numbers up to here are exact in a double, so they stay integers as typed.
constexpr double EXACT_WHOLE_LIMIT = 9007199254740992.0;

QString repr(double value) { return QString::fromStdString(format_float_repr(value)); }

bool begins_like_number(const QString& text) {
    const QChar first = text.front();
    return first.isDigit() || first == u'-' || first == u'+' || first == u'.' || first == u',';
}

// A whole number typed without a mark or an exponent stays the integer it reads as, so that
// RSI(14) is written back as 14, not 14.0.
std::string element_text(const QString& piece, double value) {
    static const QRegularExpression not_whole(QStringLiteral("[.,eE]"));
    if (!piece.contains(not_whole) && std::fabs(value) < EXACT_WHOLE_LIMIT)
        return std::to_string(static_cast<long long>(value));
    return format_float_repr(value);
}

}  // namespace

QString rule_cell_name(int row, const QString& column_label) {
    return QStringLiteral("Rule %1 · %2").arg(row + 1).arg(column_label);
}

double read_cell_number(const QString& text, const QString& cell) {
    const QString t = text.trimmed();
    static const QRegularExpression exponent(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)[eE][+-]?\d+$)"));
    if (exponent.match(t).hasMatch())
        if (const std::optional<double> number = parse_finite_number(t.toStdString())) return *number;
    if (const std::optional<double> number = decimal_value(t, CELL_RANGE)) return *number;
    // What is wrong with the text alone: the cell keeps it as typed.
    throw Error(decimal_refusal(cell, t, CELL_RANGE, repr(CELL_RANGE.bottom), repr(CELL_RANGE.top), t)
                    .section(QLatin1Char('\n'), 0, 0));
}

namespace {

// A number of a period's cell, read by the rule first; then whole and in the period's range, or
// refused naming the period.
double read_period(const QString& text, const QString& cell, const QString& period) {
    const double number = read_cell_number(text, cell);
    if (number == std::floor(number) && number >= PERIOD_RANGE.bottom && number <= PERIOD_RANGE.top) return number;
    throw Error(decimal_refusal(cell + QStringLiteral(" · ") + period, text.trimmed(), PERIOD_RANGE,
                                QString::number(PERIOD_RANGE.bottom), QString::number(PERIOD_RANGE.top), text.trimmed())
                    .section(QLatin1Char('\n'), 0, 0));
}

}  // namespace

RuleParams read_params_cell(const QString& raw, const QString& cell, std::optional<int> parameters,
                            const QString& indicator) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return {};
    if (text.startsWith(QLatin1String("@json:"))) return parse_rule_params(text);
    static const QRegularExpression apart(QStringLiteral(R"(;|,\s+)"));
    QStringList pieces;
    if (text.contains(apart)) {
        pieces = text.split(apart);
    } else {
        const QStringList commas = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (commas.size() <= 1 || parameters == 1)
            pieces = {text};
        else if (parameters == int(commas.size()))
            pieces = commas;
        else
            throw Error(ui_text(QString::fromUtf8("%1: \"%2\": dấu \",\" ở đây có thể là dấu thập phân hoặc dấu ngăn "
                                                  "cách các tham số. Hãy ngăn cách các tham số bằng \";\" (ví dụ "
                                                  "20; 2,5).")
                                    .arg(cell, text)));
    }
    RuleParams out;
    for (const QString& piece : pieces) {
        const QString item = piece.trimmed();
        if (item.isEmpty()) continue;
        const std::optional<QString> period = rule_period_name(indicator, out.size());
        out.push_back(element_text(item, period ? read_period(item, cell, *period) : read_cell_number(item, cell)));
    }
    return out;
}

ValueCell read_value_cell(const QString& raw, const QString& cell) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return {};
    if (!begins_like_number(text)) return {std::nullopt, text};
    return {read_cell_number(text, cell), std::nullopt};
}

QString cell_number_text(double value) { return cell_number_text(repr(value)); }

QString cell_number_text(const QString& written) { return unambiguous_decimal_text(written, CELL_RANGE); }

}  // namespace tessaro
