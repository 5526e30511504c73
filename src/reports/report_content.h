#pragma once
// What the master report shows: the cover with its executive brief, the diagnosis panel that
// closes every section, and the six analysis sections (notes, equity and drawdown, risk ratios,
// profit distribution, exit discipline, BUY and SELL). The frame (master_report.h) calls them in
// document order.

#include "reports/master_report.h"

#include <QDate>
#include <QString>

#include <vector>

namespace tessaro {

class CurrencyConverter;

// The header `mr-top` and the board `mr-summary`. `open_label` and `close_label` arrive escaped.
QString build_master_report_cover(const ReportTrades& trades, const QString& file_name, const QString& open_label,
                                  const QString& close_label, const CurrencyConverter& converter, QDate today);

// The diagnosis panel of one kind: "notes", "equity", "risk", "distribution", "execution",
// "direction" or "overview"; any other kind fails with tessaro::Error.
QString diagnose_trade_section(const QString& kind, const ReportTrades& trades, const PerformanceMetrics& metrics,
                               const CurrencyConverter& converter);

QString report_notes_section(const ReportContext& ctx, const MasterReportSections& sections);
QString report_equity_section(const ReportContext& ctx, const MasterReportSections& sections);
QString report_risk_section(const ReportContext& ctx, const MasterReportSections& sections);
QString report_distribution_section(const ReportContext& ctx, const MasterReportSections& sections);
QString report_exit_section(const ReportContext& ctx, const MasterReportSections& sections);
QString report_direction_section(const ReportContext& ctx, const MasterReportSections& sections);

// The trade balance series: the initial balance, then the running balance after each trade that
// has a close time (trades sorted by close, else open time), each to 2 decimals.
std::vector<double> trade_balance_series(const ReportTrades& trades, double initial_balance);

// The account equity curve: one point per event after the stop-out batches are merged.
struct AccountEquity {
    std::vector<QString> times;
    std::vector<double> equity;     // USD, 2 decimals
    std::vector<double> drawdowns;  // percent below the running peak (moved by funding), 2 decimals
    std::vector<double> funding;    // the deposit or withdrawal at each point, 0 for a trade
    std::vector<QString> event_lines;
};
// The events of the filtered trades and the funding history (protection entries left out),
// merged and measured; a single start point when there is nothing else.
AccountEquity account_equity(const ReportContext& ctx);

// The root mean square of the drawdowns from the running peak, percent; 0 for an empty series.
// `funding` holds the deposit or withdrawal at each point (empty: none); it moves the peak by the
// same amount as the balance.
double ulcer_index(const std::vector<double>& series, const std::vector<double>& funding = {});

}  // namespace tessaro
