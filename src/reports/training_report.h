#pragma once
// The practice-session report: every timed session of the open file as one table row and one
// combined chart, the newest session first, written as a self-contained HTML page (the chart
// library inline, so it opens offline).

#include "support/datetime.h"

#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

namespace tessaro {

class CurrencyConverter;
struct ClosedTradeRecord;

// One session row's figures, in USD; the averages rounded to two decimals (half to even).
struct TrainingReportRow {
    long long number = 0;
    QString label;  // "Phiên " + number
    std::optional<DateTime> start;
    std::optional<DateTime> end;
    QString mode;
    long long trades = 0;
    long long wins = 0;
    double win_rate = 0.0;
    QString win_rate_text;  // as stored ("66.7", "0")
    double profit = 0.0;
    double avg_win = 0.0;
    double avg_loss = 0.0;  // a positive amount
};

// The rows, newest session first. The close times are sorted once and each session's window
// [start, end] found by bisection; a trade without a close time is in no window.
std::vector<TrainingReportRow> training_report_rows(const QVariantList& sessions,
                                                    const std::vector<ClosedTradeRecord>& trades);

// "H:MM:SS", whole days first ("1 day, 2:03:04"), fractions of a second dropped.
QString session_length_text(DateTime start, DateTime end);
// The shortest literal that reads back to `value`, with a fractional digit (12.5, -3.0), in
// exponent form only from 1e16 and below 1e-4; NaN and the infinities in their script forms.
QString float_literal(double value);
// `value` rounded to two decimals, an exact half to the even hundredth.
double round_cents_half_even(double value);

// The finished page: translated by ui_html (report texts), the currency placeholder filled with
// the converter's symbol, then the chart library (the bundled copy unless one is given) inlined.
QString build_training_report(const std::vector<TrainingReportRow>& rows, const CurrencyConverter& converter,
                              const std::optional<QString>& chart_library = std::nullopt);

}  // namespace tessaro
