/*
 * Turns stored practice sessions and the trade history into an HTML page with a table and a
 * Chart.js chart. training_report_rows copies the counts and profit from a session's record, then
 * derives the average win and loss from the trades closed within its time span.
 * build_training_report takes those rows, whose amounts are still in USD, and converts them to the
 * display currency while filling the templates. The page is assembled first, then translated, then
 * given its currency symbol, and the chart library goes in last.
 */
#include "reports/training_report.h"

#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/html/html_entities.h"
#include "reports/report_chart_library.h"
#include "support/datetime_parser.h"
#include "support/time_utils.h"
#include "support/ui_html.h"
#include "trading/currency_converter.h"
#include "trading/records.h"

#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace tessaro {

namespace {

// Must match the comment in PAGE_HEAD character for character: build_training_report searches the
// page for this text and puts the chart library in its place.
const char* const LIBRARY_SLOT = "<!--TESSARO_TRAINING_CHARTJS-->";

// Ends with the table still open, so session rows can be appended straight after the header row;
// CHART_SCRIPT begins with the closing tag.
const char* const PAGE_HEAD = R"HTML(<!DOCTYPE html>
<html lang="vi">
<head>
<meta charset="UTF-8">
<title>Báo cáo chi tiết các phiên luyện tập</title>
<!--TESSARO_TRAINING_CHARTJS-->
<style>
body { font-family: "Segoe UI", sans-serif; margin: 40px; background: #f8f9fa; }
h1 { text-align: center; color: #1e3a8a; }
table { width: 100%; border-collapse: collapse; margin: 30px 0; background: white; box-shadow: 0 4px 12px rgba(0,0,0,0.1); }
th { background: #1e3a8a; color: white; padding: 15px; }
td { padding: 12px; text-align: center; border-bottom: 1px solid #ddd; }
tr:hover { background: #f1f5f9; }
.positive { background: #d4edda !important; }
.negative { background: #f8d7da !important; }
.chart-container { width: 90%; max-width: 1100px; margin: 50px auto; background: white; padding: 30px; border-radius: 12px; box-shadow: 0 6px 20px rgba(0,0,0,0.1); }
</style>
</head>
<body>
<h1>BÁO CÁO CHI TIẾT CÁC PHIÊN LUYỆN TẬP</h1>
<table>
<tr><th>Phiên</th><th>Chế độ</th><th>Thời gian</th><th>Thời lượng</th><th>Tổng lệnh</th><th>Thắng</th><th>Thua</th><th>Win Rate</th><th>Avg Win</th><th>Avg Loss</th><th>Lợi nhuận</th></tr>
)HTML";

// Placeholders %1 to %7 are filled by position: labels, profits, trade counts, wins, losses,
// average wins, average losses. A dataset's yAxisID has to name a key under scales. Profit, counts
// and averages have separate axes because their magnitudes can differ widely.
const char* const CHART_SCRIPT = R"HTML(</table>
<div class="chart-container"><canvas id="combinedChart"></canvas></div>
<script>
const ctx = document.getElementById('combinedChart').getContext('2d');
new Chart(ctx, {
  type: 'bar',
  data: {
    labels: [%1],
    datasets: [
      { label: 'Lợi nhuận (__CURRENCY__)', data: [%2], type: 'line', fill: false, tension: 0.3, borderColor: '#6366f1', backgroundColor: '#6366f1', yAxisID: 'y-profit' },
      { label: 'Số lệnh', data: [%3], backgroundColor: '#3b82f6', borderColor: '#3b82f6', yAxisID: 'y-count' },
      { label: 'Lệnh thắng', data: [%4], backgroundColor: '#10b981', borderColor: '#10b981', yAxisID: 'y-count' },
      { label: 'Lệnh thua', data: [%5], backgroundColor: '#ef4444', borderColor: '#ef4444', yAxisID: 'y-count' },
      { label: 'Avg Win (__CURRENCY__)', data: [%6], backgroundColor: '#84cc16', borderColor: '#84cc16', yAxisID: 'y-avg' },
      { label: 'Avg Loss (__CURRENCY__)', data: [%7], backgroundColor: '#f59e0b', borderColor: '#f59e0b', yAxisID: 'y-avg' }
    ]
  },
  options: {
    responsive: true,
    plugins: {
      legend: { position: 'top' },
      title: { display: true, text: 'So sánh chi tiết các phiên luyện tập', font: { size: 20 } }
    },
    scales: {
      'y-profit': { type: 'linear', position: 'left', title: { display: true, text: 'Lợi nhuận (__CURRENCY__)' }, grid: { drawOnChartArea: false } },
      'y-count': { type: 'linear', position: 'right', title: { display: true, text: 'Số lượng lệnh' }, grid: { drawOnChartArea: false } },
      'y-avg': { type: 'linear', position: 'right', title: { display: true, text: 'Giá trị trung bình (__CURRENCY__)' }, beginAtZero: true }
    }
  }
});
</script>
</body>
</html>
)HTML";

// Accepts a QDateTime or a text. A missing, null or unparsable value gives nullopt, which keeps
// the session in the report but blanks its time and length cells and leaves its averages at 0.
std::optional<DateTime> read_time(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    if (value.metaType().id() == QMetaType::QDateTime) return TimeUtils::from_qdatetime(value.toDateTime());
    try {
        return parse_datetime_tolerant(value.toString()).to_naive_utc();
    } catch (...) {
        log_caught_failure("reading a training report time");
        return std::nullopt;
    }
}

// A stored number written as it was stored: whole numbers without a point, floats as literals.
QString stored_number_text(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("0");
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // A double 50.0 is written "50.0" while an integer 50 is written "50", so the type the
        // value was stored with stays visible.
        return float_literal(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    default:
        // Text passes through unchanged; build_training_report escapes the result before it enters
        // the table.
        return value.toString();
    }
}

// Pairs a close time with the trade's place in the trades vector, so the pairs can be sorted by
// time while the trades stay where they are.
struct ClosedAt {
    DateTime time;
    size_t index;  // position in the history: sums run in history order, as a scan would
};

double mean(const std::vector<double>& values) {
    // Avoids dividing by zero: a session with no winning or no losing trade reports 0 for that
    // average.
    if (values.empty()) return 0.0;
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// Joins one literal per row, in row order, for a script array; with no rows the array becomes [].
// It takes a plain function pointer, so a lambda passed here cannot capture anything.
QString join_literals(const std::vector<TrainingReportRow>& rows, QString (*literal)(const TrainingReportRow&)) {
    QStringList parts;
    parts.reserve(qsizetype(rows.size()));
    for (const TrainingReportRow& row : rows) parts << literal(row);
    return parts.join(QStringLiteral(", "));
}

}  // namespace

double round_cents_half_even(double value) { return round_to_places(value, 2); }

QString float_literal(double value) {
    // Script forms of the values a file's number form writes as "nan", "inf" and "-inf".
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return QString::fromStdString(format_float_repr(value));
}

QString session_length_text(DateTime start, DateTime end) {
    // Rounds down to whole seconds. Integer division truncates toward zero, so a negative
    // remainder takes off one more: -1.5 s gives -1 with remainder -500000 and ends as -2.
    const int64_t seconds_total = (end - start).count() / MICROS_PER_SECOND -
                                  (((end - start).count() % MICROS_PER_SECOND) < 0 ? 1 : 0);
    constexpr int64_t DAY_SECONDS = 86400;
    int64_t days = seconds_total / DAY_SECONDS;
    int64_t rest = seconds_total % DAY_SECONDS;
    // Borrows a day so the clock part stays within 0 to 86399 seconds: -2 becomes -1 day and
    // 86398, printed as "-1 day, 23:59:58".
    if (rest < 0) {
        rest += DAY_SECONDS;
        --days;
    }
    const QString clock = QStringLiteral("%1:%2:%3")
                              .arg(rest / 3600)
                              .arg((rest / 60) % 60, 2, 10, QLatin1Char('0'))
                              .arg(rest % 60, 2, 10, QLatin1Char('0'));
    if (days == 0) return clock;
    return QStringLiteral("%1 %2, ").arg(days).arg(std::llabs(days) == 1 ? QStringLiteral("day") : QStringLiteral("days")) +
           clock;
}

std::vector<TrainingReportRow> training_report_rows(const QVariantList& sessions,
                                                    const std::vector<ClosedTradeRecord>& trades) {
    std::vector<ClosedAt> closed;
    closed.reserve(trades.size());
    for (size_t i = 0; i < trades.size(); ++i)
        if (trades[i].real_close_time) closed.push_back({*trades[i].real_close_time, i});
    // The binary searches below depend on this order.
    std::stable_sort(closed.begin(), closed.end(), [](const ClosedAt& a, const ClosedAt& b) { return a.time < b.time; });

    std::vector<TrainingReportRow> rows;
    rows.reserve(size_t(sessions.size()));
    const long long count = sessions.size();
    std::vector<size_t> window;
    for (long long i = 0; i < count; ++i) {
        // Reads the list from the back. With three sessions, i = 0 takes element 2 and numbers it
        // 3, so a session keeps its number when later ones are appended.
        const QVariantMap record = sessions[qsizetype(count - 1 - i)].toMap();
        TrainingReportRow row;
        row.number = count - i;
        row.label = QStringLiteral("Phiên ") + QString::number(row.number);
        row.start = read_time(record.value(QStringLiteral("start")));
        row.end = read_time(record.value(QStringLiteral("end")));
        row.mode = record.value(QStringLiteral("mode")).toString();
        // Counts, win rate and profit come from the session's own record, with 0 for a missing
        // key; the trades passed in affect the averages alone.
        row.trades = record.value(QStringLiteral("trades"), 0).toLongLong();
        row.wins = record.value(QStringLiteral("wins"), 0).toLongLong();
        row.win_rate = record.value(QStringLiteral("win_rate"), 0).toDouble();
        row.win_rate_text = stored_number_text(record.value(QStringLiteral("win_rate")));
        row.profit = record.value(QStringLiteral("profit"), 0).toDouble();

        // The vector is reused between sessions to keep its capacity, so it must be emptied even
        // when this session has no valid times.
        window.clear();
        if (row.start && row.end) {
            // Both ends are inclusive: lower_bound finds the first close at or after the start,
            // upper_bound the first one after the end. For closes at 10:00, 10:05 and 10:30, a
            // session from 10:05 to 10:30 gets the last two.
            const auto first = std::lower_bound(closed.begin(), closed.end(), *row.start,
                                                [](const ClosedAt& c, DateTime t) { return c.time < t; });
            // Searching from first means last cannot come before it, so a session whose end
            // precedes its start gets an empty window.
            const auto last = std::upper_bound(first, closed.end(), *row.end,
                                               [](DateTime t, const ClosedAt& c) { return t < c.time; });
            for (auto it = first; it < last; ++it) window.push_back(it->index);
            // Back from time order to history order. Floating-point sums depend on the order of
            // addition, and a changed last bit could tip the rounding to cents.
            std::sort(window.begin(), window.end());
        }
        std::vector<double> wins, losses;
        for (size_t index : window) {
            // A trade with no profit value, or with exactly 0, joins neither list and so does not
            // dilute an average. Profits of 10, -4, 0 and -7 give an average win of 10 and an
            // average loss of 5.5.
            const double p = trades[index].profit.value_or(0.0);
            if (p > 0) wins.push_back(p);
            else if (p < 0) losses.push_back(std::fabs(p));
        }
        row.avg_win = round_cents_half_even(mean(wins));
        row.avg_loss = round_cents_half_even(mean(losses));
        rows.push_back(std::move(row));
    }
    return rows;
}

QString build_training_report(const std::vector<TrainingReportRow>& rows, const CurrencyConverter& converter,
                              const std::optional<QString>& chart_library) {
    const auto money = [&converter](double usd) { return converter.format(usd); };
    QString html = QString::fromUtf8(PAGE_HEAD);
    // Losses are computed as trades minus wins, here and in the chart, so whatever the record does
    // not count as a win appears as a loss. A profit of exactly 0 gets the positive row colour.
    for (const TrainingReportRow& row : rows) {
        // The end shows its clock time without a date, as in "05/03 09:00 → 10:30".
        const QString when = row.start && row.end
                                 ? QString::fromStdString(row.start->strftime("%d/%m %H:%M")) + QStringLiteral(" → ") +
                                       QString::fromStdString(row.end->strftime("%H:%M"))
                                 : QString();
        const QString length = row.start && row.end ? session_length_text(*row.start, *row.end) : QString();
        // One pass: a stored text holding "%1" is never read as a placeholder.
        html += QStringLiteral("<tr class=\"%1\"><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td>"
                               "<td>%8</td><td>%9%</td>")
                    .arg(row.profit >= 0 ? QStringLiteral("positive") : QStringLiteral("negative"),
                         QString::number(row.number), html::escape(row.mode, true), html::escape(when, true), length,
                         QString::number(row.trades), QString::number(row.wins), QString::number(row.trades - row.wins),
                         html::escape(row.win_rate_text, true));
        html += QStringLiteral("<td>%1</td><td>%2</td><td><b>%3</b></td></tr>\n")
                    .arg(html::escape(money(row.avg_win), false), html::escape(money(row.avg_loss), false),
                         html::escape(money(row.profit), false));
    }
    // Captures nothing, so it converts to the function pointer join_literals takes. The money
    // lists need the converter, which is why a loop builds them instead.
    const auto label = [](const TrainingReportRow& r) { return QLatin1Char('\'') + r.label + QLatin1Char('\''); };
    // The script needs bare numbers, so the chart uses to_display where the table uses the
    // converter's formatted text.
    const auto display = [&converter](double usd) { return float_literal(converter.to_display(usd)); };
    QStringList profits, avg_wins, avg_losses;
    for (const TrainingReportRow& row : rows) {
        profits << display(row.profit);
        avg_wins << display(row.avg_win);
        avg_losses << display(row.avg_loss);
    }
    const QString sep = QStringLiteral(", ");
    // All seven lists follow the order of rows, so the nth value of a dataset belongs to the nth
    // label. The currency placeholders survive this step.
    html += QString::fromUtf8(CHART_SCRIPT)
                .arg(join_literals(rows, +label), profits.join(sep),
                     join_literals(rows, [](const TrainingReportRow& r) { return QString::number(r.trades); }),
                     join_literals(rows, [](const TrainingReportRow& r) { return QString::number(r.wins); }),
                     join_literals(rows, [](const TrainingReportRow& r) { return QString::number(r.trades - r.wins); }),
                     avg_wins.join(sep), avg_losses.join(sep));

    // Translation runs before the symbol and the library are inserted, so ui_html receives the
    // currency placeholder unfilled and never processes the library's source.
    QString page = ui_html(html, true);
    page.replace(QStringLiteral("(__CURRENCY__)"), QStringLiteral("(") + converter.symbol() + QStringLiteral(")"));
    // An empty string passed in is kept and does not fall back to the bundled copy. The argument
    // of value_or is evaluated either way.
    const QString library = chart_library.value_or(bundled_chart_library());
    const QString slot = QString::fromLatin1(LIBRARY_SLOT);
    // The first match is the slot in the head, ahead of any row text. An empty library removes the
    // slot without leaving a script element.
    const qsizetype at = page.indexOf(slot);
    if (at >= 0)
        page.replace(at, slot.size(), library.isEmpty() ? QString() : QStringLiteral("<script>") + library + QStringLiteral("</script>"));
    return page;
}

}  // namespace tessaro
