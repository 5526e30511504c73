// The master report's sections on notes, on the account's equity and drawdown over real time
// (with the daily calendar) and on the risk-adjusted ratios.

#include "platform/base/core_log.h"
#include "reports/report_content.h"
#include "reports/report_format.h"
#include "support/ui_report_text.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/performance_metrics.h"
#include "trading/stopout_views.h"
#include "trading/trading_system.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>

namespace tessaro {

namespace {

// For literals with letters or signs outside ASCII, given as UTF-8 bytes.
QString u(const char* text) { return QString::fromUtf8(text); }

// Compared with the size of a day's net funding before any display currency is applied. A deposit
// of 500 and a withdrawal of 500 on one day net to 0, so that day shows no funding line; a net of
// exactly 0.01 is hidden too.
inline constexpr double FUNDING_LINE_MIN = 0.01;

// Built per report: one header cell follows the interface language.
QString notes_head() {
    QString th;
    // The eleven titles stand in the same order as the cells of note_row. A column added or moved
    // here must be added or moved there as well, or the figures end up under the wrong heading.
    for (const char* title : {"Tên Note", "Tổng lệnh", "Thắng", "Thua", "Win Rate", "Net Profit", "Gross Profit", "Gross Loss",
                              "Profit Factor", "Max Win Streak", "Avg R:R"}) {
        // "Thua" holds no Vietnamese letter, so the language pass would leave it as it is.
        const QString text = qstrcmp(title, "Thua") == 0 ? ui_choice(u(title), QStringLiteral("Losses")) : u(title);
        // The blues deep enough that the white words read at both ends of the gradient.
        th += QStringLiteral("<th style=\"background: linear-gradient(135deg, #1F618D 0%, #2471A3 100%) !important; "
                             "color:white !important;\">") +
              text + QStringLiteral("</th>");
    }
    // Leaves the section, the table and its body open; report_notes_section appends the rows and
    // then the closing tags.
    return u("<div class=\"section\"><h2 class=\"section-header\">📊 THỐNG KÊ CHI TIẾT THEO TỪNG NOTE</h2>"
             "<table class=\"analysis-table\" style=\"width:100%; border-collapse:collapse; margin-top:15px; box-shadow: 0 4px "
             "12px rgba(0,0,0,0.08);\"><thead><tr>") +
           th + QStringLiteral("</tr></thead><tbody>");
}

// The content goes in as markup, unescaped, so text that came from outside must be escaped by the
// caller, as note_row does with the note's name.
QString cell(const char* style, const QString& content) {
    return QStringLiteral("<td style=\"padding:13px 12px; ") + QLatin1String(style) + QStringLiteral("\">") + content +
           QStringLiteral("</td>");
}

// The colour is appended to the style text, so that text must end with a semicolon, or the browser
// reads the two declarations as one and drops both.
QString color_cell(const char* style, const QString& color, const QString& content) {
    return QStringLiteral("<td style=\"padding:13px 12px; ") + QLatin1String(style) + QStringLiteral(" color:") + color +
           QStringLiteral(";\">") + content + QStringLiteral("</td>");
}

QString note_row(const ReportContext& ctx, const QString& note, const NoteStatsRow& row) {
    const MetricValue& pf = row.profit_factor;
    const double pf_value = pf.to_double(0.0);
    // An unlimited profit factor can arrive as the text "inf" or as a floating-point infinity, and
    // both must count as such for the colour below.
    const bool infinite = (pf.is_text() && pf.to_text() == QLatin1String("inf")) || pf_value == INFINITY;
    const QString pf_str = report::profit_factor(pf, 2);
    const QString green = QStringLiteral("#1E874B");
    const QString red = QStringLiteral("#E22E1C");
    const QString net_color = row.net_profit >= 0 ? green : red;
    // Any text other than "inf" is red, and so is a factor of exactly 1.00, although a net result
    // of 0 counts as green above.
    const QString pf_color = infinite || (!pf.is_text() && pf_value > 1.0) ? green : red;
    // The cells follow the header's order. The gross loss cell writes its own minus sign, so the
    // figure is expected as a positive amount. A reward ratio of 1.5 reads 1:1.50, and a note
    // without one gets a dash.
    return QStringLiteral("<tr style=\"border-bottom: 1px solid #ecf0f1;\">") +
           cell("text-align:left; font-weight:600; color:#2c3e50;", report::escape(ui_system_note(note))) +
           cell("text-align:center; font-weight:500;", QString::number(row.total_trades)) +
           cell("text-align:center; color:#1E874B; font-weight:500;", QString::number(row.winning_trades)) +
           cell("text-align:center; color:#E22E1C; font-weight:500;", QString::number(row.losing_trades)) +
           cell("text-align:center; font-weight:600;", report::fixed(row.win_rate, 1) + QLatin1Char('%')) +
           color_cell("text-align:right; font-weight:600;", net_color, ctx.money(row.net_profit, true)) +
           cell("text-align:right; color:#1E874B;", ctx.money(row.gross_profit)) +
           cell("text-align:right; color:#E22E1C;", QStringLiteral("-") + ctx.money(row.gross_loss)) +
           color_cell("text-align:center; font-weight:600;", pf_color, pf_str) +
           cell("text-align:center;", QString::number(row.max_consecutive_wins)) +
           cell("text-align:center;", row.avg_rr_ratio ? QStringLiteral("1:") + report::fixed(*row.avg_rr_ratio, 2) : u("—")) +
           QStringLiteral("</tr>");
}

// One point of the account curve before merging.
struct EquityEvent {
    std::optional<DateTime> dt;  // none: the minimum date-time
    // The step of the balance in the account's own currency. For a trade it includes protection
    // money, which is why the plain result is kept apart in profit.
    double change = 0.0;
    const char* type = "start";
    // Empty for funding, for the start and for trades outside a stop-out batch; events that share
    // an id are merged into one point.
    QString stopout_batch_id;
    QString time_str;
    QString event_line;
    double profit = 0.0;  // trade events: the trade's own result, without protection money
};

// The label has no year, so points exactly one year apart carry the same text. The order of the
// curve comes from the date-times, never from these labels.
QString time_text(const std::optional<DateTime>& dt) {
    return dt ? QString::fromStdString(dt->strftime("%m/%d %H:%M")) : QStringLiteral("Unknown");
}

// A missing time sorts before each real one, and two missing times are equal, which gives the
// strict ordering that std::stable_sort requires. Undated events therefore keep the order in which
// they were added.
bool earlier(const std::optional<DateTime>& a, const std::optional<DateTime>& b) {
    if (!a) return b.has_value();
    return b && *a < *b;
}

// Trading results and funding are kept apart, so a deposit never makes a day look profitable.
struct DailyResult {
    double profit = 0.0;
    long long trades = 0;
    long long wins = 0;
    double funding_change = 0.0;
};

// The map is ordered by date, so the calendar runs from the oldest day to the newest. A day exists
// once a dated trade or funding record falls on it, so a day with only a deposit has no trades.
std::map<QDate, DailyResult> daily_results(const ReportContext& ctx) {
    std::map<QDate, DailyResult> days;
    for (const ClosedTradeRecord* trade : ctx.filtered_trades) {
        // The real close time is preferred, as in account_equity, so that a trade falls on the
        // same day in the calendar and on the curve.
        const std::optional<DateTime> when = trade->real_close_time ? trade->real_close_time : trade->close_time;
        // A trade without a close time belongs to no day and is left out here, while the curve
        // still counts it; the sums of the two can differ for that reason.
        if (!when) continue;
        DailyResult& day = days[when->date()];
        const double profit = report::profit_of(*trade);
        day.profit += profit;
        ++day.trades;
        if (profit > 0) ++day.wins;
    }
    if (ctx.funding_history)
        for (const FundingRecord& record : *ctx.funding_history) {
            // Protection money is not a deposit. The curve adds it to the trade it belongs to, and
            // the calendar leaves it out altogether.
            if (TradingSystem::_is_balance_protection_record(record)) continue;
            const std::optional<DateTime> when = record.real_time ? record.real_time : record.time;
            if (!when) continue;
            days[when->date()].funding_change += record.amount.value_or(0.0);
        }
    return days;
}

QString equity_chart(const ReportContext& ctx, const AccountEquity& curve) {
    std::vector<double> converted;
    converted.reserve(curve.equity.size());
    // Only this copy is converted for display. The drawdowns are percentages and need no rate, and
    // the curve itself stays in the account's currency for the later sections.
    for (double value : curve.equity) converted.push_back(value * ctx.currency_rate);
    double max_dd = 0.0;
    for (double dd : curve.drawdowns) max_dd = std::max(max_dd, dd);
    // Leaves a fifth of headroom above the deepest drawdown, with an axis of at least 10%: a
    // drawdown of 25 gives 30, while one of 4 would give 4.8 and gets 10.
    const double axis_max = std::max(10.0, 1.2 * max_dd);
    QString js;
    js += QStringLiteral("<div class=\"chart-container\" style=\"position:relative; height:400px; margin:30px 0;\">"
                         "<canvas id=\"equityChartCanvas\"></canvas></div>\n<script>\n"
                         "document.addEventListener('DOMContentLoaded', function () {\n");
    // Texts enter the script as JSON literals, so a quote inside one cannot end the string early.
    js += QStringLiteral("  const symbol = ") + report::json_string(ctx.currency_symbol) + QStringLiteral(";\n");
    js += QStringLiteral("  const currencyDecimals = ") + QString::number(ctx.currency_decimals) + QStringLiteral(";\n");
    // Script texts are not read by the language pass: they are translated here.
    const auto translated = [](const std::vector<QString>& texts) {
        std::vector<QString> out;
        out.reserve(texts.size());
        for (const QString& text : texts) out.push_back(ui_report_text(text));
        return out;
    };
    js += QStringLiteral("  const labels = ") + report::json_strings(translated(curve.times)) + QStringLiteral(";\n");
    js += QStringLiteral("  const equity = ") + report::json_numbers(converted) + QStringLiteral(";\n");
    js += QStringLiteral("  const drawdowns = ") + report::json_numbers(curve.drawdowns) + QStringLiteral(";\n");
    js += QStringLiteral("  const eventLines = ") + report::json_strings(translated(curve.event_lines)) + QStringLiteral(";\n");
    js += QStringLiteral("  const balanceLabel = ") + report::json_string(ui_choice(u("Số dư: "), u("Balance: "))) +
          QStringLiteral(";\n");
    js += QStringLiteral("  const ddMax = ") + report::json_number(axis_max) + QStringLiteral(";\n");
    // The callbacks use one dataIndex for the labels, balances, drawdowns and event lines, so the
    // four arrays must have equal length; account_equity adds to each of them once per event. A
    // segment is green only if it rises, so a flat one is red. The drawdown has its own axis on
    // the right, because percentages would vanish beside the balances.
    js += QStringLiteral(R"JS(  const fmt = (v) => Number(v).toLocaleString(undefined, {minimumFractionDigits: currencyDecimals, maximumFractionDigits: currencyDecimals});
  new Chart(document.getElementById('equityChartCanvas'), {
    type: 'line',
    data: {
      labels: labels,
      datasets: [{
        label: 'Equity Curve', data: equity, borderWidth: 5, pointRadius: 6, pointHoverRadius: 12, tension: 0.4,
        fill: true, backgroundColor: 'rgba(52, 152, 219, 0.15)', borderColor: '#3498DB',
        segment: {
          borderColor: (c) => c.p1.parsed.y > c.p0.parsed.y ? '#27AE60' : '#E74C3C',
          backgroundColor: (c) => c.p1.parsed.y > c.p0.parsed.y ? 'rgba(39, 174, 96, 0.3)' : 'rgba(231, 76, 60, 0.3)'
        }
      }, {
        label: 'Drawdown (%)', data: drawdowns, borderColor: '#E74C3C', backgroundColor: 'rgba(231, 76, 60, 0.1)',
        borderWidth: 3, pointRadius: 0, fill: false, tension: 0.4, borderDash: [8, 5], yAxisID: 'yDD'
      }]
    },
    options: {
      responsive: true, maintainAspectRatio: false,
      plugins: {
        legend: {display: false},
        tooltip: {
          mode: 'nearest', intersect: false,
          callbacks: {
            title: (items) => items.length ? labels[items[0].dataIndex] : '',
            label: (item) => [balanceLabel + fmt(equity[item.dataIndex]) + ' ' + symbol,
                              'Drawdown: ' + Number(drawdowns[item.dataIndex]).toFixed(2) + '%'],
            footer: (items) => (items.length && eventLines[items[0].dataIndex]) || ''
          }
        }
      },
      scales: {
        y: {beginAtZero: true, ticks: {callback: (v) => fmt(v) + ' ' + symbol}},
        yDD: {position: 'right', beginAtZero: true, max: ddMax, grid: {display: false},
              ticks: {color: '#E74C3C', font: {weight: 'bold'}, callback: (v) => v + '%'}}
      }
    }
  });
});
</script>)JS");
    return js;
}

QString daily_calendar(const ReportContext& ctx, const std::map<QDate, DailyResult>& days) {
    QString html = u("<div style=\"margin:40px 0 20px;\"><h3 style=\"color:#2c3e50; font-size:1.5em; margin-bottom:18px; "
                     "text-align:center;\">Kết quả Giao dịch Theo Ngày – Lịch Hiệu Suất (Professional Calendar View)</h3>"
                     "<div style=\"display: grid; grid-template-columns: repeat(auto-fit, minmax(185px, 1fr)); gap: 18px;\">");
    for (const auto& [date, day] : days) {
        // Days with only funding have no trades, and the test keeps them from dividing by zero.
        // Three wins in four trades give 75.0.
        const double win_rate = day.trades > 0 ? double(day.wins) / double(day.trades) * 100.0 : 0.0;
        // A result of 0 is green, which includes the days that hold only funding.
        const QString color = day.profit >= 0 ? QStringLiteral("#1E874B") : QStringLiteral("#E22E1C");
        html += QStringLiteral("<div style=\"background:white; border-radius:16px; padding:22px; box-shadow:0 6px 20px "
                               "rgba(0,0,0,0.06); border:3px solid ") +
                color +
                QStringLiteral("; text-align:center; min-height:195px; display:flex; flex-direction:column;\">"
                               "<div style=\"font-weight:700; font-size:1.15em; color:#2c3e50; margin-bottom:8px;\">") +
                date.toString(QStringLiteral("dd/MM/yyyy")) +
                QStringLiteral("</div><div style=\"font-size:2.1em; font-weight:800; color:") + color +
                QStringLiteral("; margin:12px 0 8px;\">") + ctx.money(day.profit, true) +
                u("</div><div style=\"margin-top:auto; color:#697576; font-size:0.95em; line-height:1.5;\">Số lệnh: <b>") +
                QString::number(day.trades) + u("</b><br>Tỷ lệ thắng: <b>") + report::fixed(win_rate, 1) + u("%</b>");
        if (std::fabs(day.funding_change) > FUNDING_LINE_MIN)
            html += u("<div style=\"color:#217CBA; margin-top:4px;\">Nạp/Rút: ") + ctx.money(day.funding_change, true) +
                    QStringLiteral("</div>");
        html += QStringLiteral("</div></div>");
    }
    return html + QStringLiteral("</div></div>");
}

}  // namespace

// Returns the starting balance followed by one point per trade with a close time. It sorts a copy,
// so the caller's order is kept, and it deducts commission, which account_equity does not.
std::vector<double> trade_balance_series(const ReportTrades& trades, double initial_balance) {
    static const DateTime fallback = DateTime::from_fields(1900, 1, 1);
    ReportTrades sorted = trades;
    const auto key = [](const ClosedTradeRecord* t) {
        // A trade without a close time is placed by its open time, and one without either goes to
        // the front.
        return t->close_time ? *t->close_time : t->open_time ? *t->open_time : fallback;
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&key](const auto* a, const auto* b) { return key(a) < key(b); });
    std::vector<double> series{report::rounded(initial_balance, 2)};
    double balance = initial_balance;
    for (const ClosedTradeRecord* trade : sorted) {
        // The running balance is not rounded, only the stored points are, so cents do not drift
        // over many trades. A start of 1000 with a profit of 50 and a commission of 2 gives 1048.
        // A trade without a close time changes the balance but adds no point, so its effect shows
        // in the next one.
        balance += report::profit_of(*trade) - report::commission_of(*trade);
        if (trade->close_time) series.push_back(report::rounded(balance, 2));
    }
    return series;
}

AccountEquity account_equity(const ReportContext& ctx) {
    std::vector<EquityEvent> events;
    // Added first and without a time, so the stable sort keeps it at the front, ahead of other
    // undated events. The curve begins at 0 and the deposits lift it.
    events.push_back({std::nullopt, 0.0, "start", QString(), u("Khởi đầu"), u("Bắt đầu hệ thống")});
    static const std::vector<FundingRecord> no_funding;
    const std::vector<FundingRecord>& funding = ctx.funding_history ? *ctx.funding_history : no_funding;
    const ProtectionByTrade protection = _balance_protection_by_trade_id(funding);
    // Funding goes in before the trades, so that at one moment it counts first, as in the statistics.
    std::vector<EquityEvent> trade_events;
    for (const ClosedTradeRecord* trade : ctx.filtered_trades) {
        EquityEvent event;
        event.dt = trade->real_close_time ? trade->real_close_time : trade->close_time;
        const double profit = report::profit_of(*trade);
        // The protection money joins the result of its trade here, and the funding loop below
        // skips those records; without that skip it would be counted twice.
        event.change = profit + protection.value(trade->trade_id.value_or(QString()));
        event.type = "trade";
        event.stopout_batch_id = trade->stopout_batch_id.value_or(QString());
        event.time_str = time_text(event.dt);
        event.event_line = u("Lợi nhuận lệnh: ") + ctx.money(profit, true);
        event.profit = profit;
        trade_events.push_back(std::move(event));
    }
    for (const FundingRecord& record : funding) {
        if (TradingSystem::_is_balance_protection_record(record)) continue;
        EquityEvent event;
        event.dt = record.real_time ? record.real_time : record.time;
        event.change = record.amount.value_or(0.0);
        event.type = "funding";
        event.time_str = time_text(event.dt);
        event.event_line = (event.change > 0 ? ui_choice(u("Nạp vốn"), u("Deposit")) : ui_choice(u("Rút vốn"), u("Withdrawal"))) +
                           QStringLiteral(": ") + ctx.money(event.change, true);
        events.push_back(std::move(event));
    }
    for (EquityEvent& event : trade_events) events.push_back(std::move(event));
    AccountEquity curve;
    // Only the start event is present. The single point returned is what report_equity_section
    // recognises as having nothing to draw.
    if (events.size() <= 1) {
        curve.times = {events[0].time_str};
        curve.equity = {0.0};
        curve.drawdowns = {0.0};
        curve.event_lines = {events[0].event_line};
        return curve;
    }
    std::stable_sort(events.begin(), events.end(), [](const EquityEvent& a, const EquityEvent& b) { return earlier(a.dt, b.dt); });
    // A stop-out batch is one step of the curve, and its line tells the whole batch.
    QHash<QString, std::pair<long long, double>> batches;
    // Count and profit are gathered before the merge, while each trade of a batch is still an
    // event of its own.
    for (const EquityEvent& event : events) {
        if (event.stopout_batch_id.isEmpty()) continue;
        auto& [count, profit] = batches[event.stopout_batch_id];
        ++count;
        profit += event.profit;
    }
    events = _collapse_stopout_events(events, &EquityEvent::change);

    double balance = 0.0;
    double peak = -INFINITY;
    for (EquityEvent& event : events) {
        if (!event.stopout_batch_id.isEmpty()) {
            const auto [count, profit] = batches.value(event.stopout_batch_id);
            // A batch of one trade keeps its ordinary line. The count is filled in before the
            // money text is appended, so that text is never searched for a placeholder.
            if (count > 1)
                event.event_line = u("Stop-out %1 lệnh: ").arg(count) + ctx.money(profit, true);
        }
        const bool funding_event = std::string_view(event.type) == "funding";
        curve.times.push_back(event.time_str);
        balance += event.change;
        const double point = report::rounded(balance, 2);
        curve.equity.push_back(point);
        // One entry per point, zero for trades and the start, so that ulcer_index can read it by
        // the same index as the balances.
        curve.funding.push_back(funding_event ? event.change : 0.0);
        // Funding moves the peak with the balance: a withdrawal is no drawdown, a deposit no recovery.
        if (funding_event && std::isfinite(peak)) peak += event.change;
        // After a deposit of 1000 and a loss of 100, the peak is 1000 and the drawdown 10%.
        // Withdrawing 400 brings the balance to 500 and the peak to 600: the gap is still 100, now
        // 16.67% of the peak. A profit of 200 then sets a new peak of 700, and the drawdown is 0.
        peak = std::max(peak, point);
        // Withdrawals that empty the account can leave the peak a residue of a fraction of a cent.
        const double dd = is_measurable_balance(peak) ? report::rounded((peak - balance) / peak * 100.0, 2) : 0.0;
        curve.drawdowns.push_back(dd);
        curve.event_lines.push_back(event.event_line);
    }
    return curve;
}

// The root of the mean squared drawdown from the running peak, in percent, so deep falls weigh
// more than shallow ones. Balances of 100, 90 and 100 give drawdowns of 0, 0.1 and 0, and a result
// of about 5.77.
double ulcer_index(const std::vector<double>& series, const std::vector<double>& funding) {
    if (series.empty()) return 0.0;
    double peak = series.front();
    double squares = 0.0;
    for (size_t i = 0; i < series.size(); ++i) {
        const double value = series[i];
        // One infinite or undefined balance would spoil the whole sum, so the result is then 0.
        if (!std::isfinite(value)) return 0.0;
        // The first balance already contains its own funding, so shifting starts at the second.
        // The size test lets the funding list be shorter or empty, in which case nothing is
        // shifted.
        if (i > 0 && i < funding.size()) peak += funding[i];
        if (value > peak) peak = value;
        const double drawdown = is_measurable_balance(peak) ? (peak - value) / peak : 0.0;
        squares += drawdown * drawdown;
    }
    return std::sqrt(squares / double(series.size())) * 100.0;
}

QString report_notes_section(const ReportContext& ctx, const MasterReportSections& sections) {
    QString html;
    const auto& stats = ctx.metrics.note_stats;
    if (stats.empty()) {
        html = u("<div class=\"section\" style=\"background:#f8f9fa; text-align:center; padding:30px; border-radius:12px; "
                 "color:#697576; font-style:italic;\">Không có dữ liệu phân loại theo Note hoặc chưa áp dụng bộ lọc.</div>");
    } else {
        std::vector<const std::pair<QString, NoteStatsRow>*> rows;
        // Only pointers to the entries are sorted. They stay valid because the statistics belong
        // to the context and are not changed here.
        for (const auto& entry : stats) rows.push_back(&entry);
        // The notes with the most trades come first; equal counts keep the order of the
        // statistics.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto* a, const auto* b) { return a->second.total_trades > b->second.total_trades; });
        QStringList parts{notes_head()};
        for (const auto* row : rows) parts.push_back(note_row(ctx, row->first, row->second));
        parts.push_back(QStringLiteral("</tbody></table></div>"));
        html = parts.join(QLatin1Char('\n'));
    }
    // The anchor is written even without note data, so the sidebar link has a target in both
    // cases.
    return html + QStringLiteral("\n<span id=\"mr-notes\"></span>\n") +
           sections.diagnose(QStringLiteral("notes"), ctx.filtered_trades, ctx.metrics, ctx.converter);
}

QString report_equity_section(const ReportContext& ctx, const MasterReportSections& sections) {
    QStringList parts{u("<div class=\"section\"><h2 id=\"mr-equity\" class=\"section-header\">Equity Curve – Đường Cong Tăng "
                        "Trưởng Vốn Theo Thời Gian Thực Tế</h2>")};
    // A failure while computing or drawing the curve costs only this section. Parts already added
    // stay, and the error box follows them.
    try {
        const AccountEquity curve = account_equity(ctx);
        if (curve.equity.size() <= 1) {
            parts.push_back(u("<p style=\"text-align:center; color:#647677; padding:70px; background:#f8f9fa; border-radius:12px; "
                              "font-size:1.3em;\">Chưa có dữ liệu giao dịch hoặc nạp/rút</p>"));
        } else {
            const auto days = daily_results(ctx);
            // Stored for report_risk_section, which must therefore run after this one. Both lists
            // come from the same curve, so their indexes match.
            ctx.equity = curve.equity;
            ctx.equity_funding = curve.funding;
            parts.push_back(equity_chart(ctx, curve));
            parts.push_back(days.empty() ? u("<p style=\"text-align:center; color:#647677; padding:30px; background:#f8f9fa; "
                                             "border-radius:12px;\">Chưa có dữ liệu theo ngày.</p>")
                                         : daily_calendar(ctx, days));
            parts.push_back(sections.diagnose(QStringLiteral("equity"), ctx.filtered_trades, ctx.metrics, ctx.converter));
        }
    } catch (const std::exception& error) {
        log_caught_failure("drawing the report's equity curve");
        // The message is outside text: escaped, so it cannot change the page.
        parts.push_back(u("<div style=\"background:#ffe6e6; color:#c0392b; padding:18px; border-radius:10px;\">Lỗi vẽ Equity Curve: ") +
                        report::escape(QString::fromUtf8(error.what())) + QStringLiteral("</div>"));
    }
    // Outside the try block, so the section is closed after an error as well; otherwise the rest
    // of the report would be nested inside it.
    parts.push_back(QStringLiteral("</div>"));
    return parts.join(QLatin1Char('\n'));
}

QString report_risk_section(const ReportContext& ctx, const MasterReportSections& sections) {
    const PerformanceMetrics& f = ctx.metrics;
    // With no stored balances, as when the curve had a single point and nothing was stored
    // earlier, the index is 0.
    const double ulcer = ulcer_index(ctx.equity, ctx.equity_funding);
    const auto card = [](const char* title, const QString& value, const char* note) {
        return QStringLiteral("<div class=\"metric-card\"><h3>") + u(title) + QStringLiteral("</h3><p>") + value +
               QStringLiteral("</p><small>") + u(note) + QStringLiteral("</small></div>");
    };
    const QString cards =
        QStringLiteral("<div class=\"metric-card-container section\">") +
        card("Sharpe quan sát", report::figure(f.sharpe_ratio, 3), "Chỉ tham khảo khi số lệnh và thời gian quan sát đủ lớn") +
        card("Sortino quan sát", report::figure(f.sortino_ratio, 3), "Nhạy với số phiên thua trong mẫu") +
        card("Calmar quan sát", report::figure(f.calmar_ratio, 3), "Nhạy với thời gian và drawdown") +
        card("Ulcer Index", report::fixed(ulcer, 2) + QLatin1Char('%'), "Diễn biến giảm vốn trong mẫu") +
        u("</div><p style=\"color:#617387\">Kelly và xác suất cháy tài khoản tính từ mẫu quá nhỏ có thể biến động rất mạnh, nên "
          "không dùng để gợi ý quy mô vốn. Không so sánh trực tiếp Sharpe của backtest ngắn với quỹ hoặc chỉ số khác.</p>");
    return QStringList{u("<div class=\"section\"><h2 id=\"mr-risk\" class=\"section-header\">Hệ Số Rủi Ro Điều Chỉnh "
                         "(Risk-Adjusted Returns)</h2>"),
                       cards, sections.diagnose(QStringLiteral("risk"), ctx.filtered_trades, ctx.metrics, ctx.converter),
                       QStringLiteral("</div>")}
        .join(QLatin1Char('\n'));
}

}  // namespace tessaro
