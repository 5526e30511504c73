#pragma once
// The master report: one self-contained HTML document about the closed trades that pass the
// statistics panel's note filters. This is the frame: filters, the two short pages (statistics
// error, no trade), the shared values every section reads (figures, money, filtered trades,
// profit list), the order of the fragments and the one language pass. The cover, the sections
// and the diagnosis blocks are functions of `MasterReportSections`.

#include "support/datetime.h"
#include "trading/performance_metrics.h"
#include "trading/records.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tessaro {

class CurrencyConverter;

// The report's money text: the converter's `format` (force_sign: "+" before a positive
// amount); "—" for |value| < 0.01 with blank_zero; "0" for a value that is no finite number.
QString report_money(const CurrencyConverter& converter, double value, bool force_sign = false, bool blank_zero = false);
QString report_money(const CurrencyConverter& converter, const QString& value, bool force_sign = false,
                     bool blank_zero = false);

// The results of the filtered trades, in history order, and the shares of results >= 0 and < 0.
struct ProfitList {
    std::vector<double> profits;
    double pos_pct = 0.0;
    double neg_pct = 0.0;
};
ProfitList filtered_profit_list(const std::vector<const ClosedTradeRecord*>& filtered_trades);

// The trades whose trimmed notes pass both filters (absent: no filter; "" stands for no note).
std::vector<const ClosedTradeRecord*> filter_report_trades(const std::vector<ClosedTradeRecord>& history,
                                                           const NoteFilters& filters);

// What the sections of one report share.
struct ReportContext {
    // The statistics for the filters; every section reads its figures here.
    const PerformanceMetrics& metrics;
    const CurrencyConverter& converter;
    QString currency_symbol;
    double currency_rate = 1.0;
    int currency_decimals = 2;
    NoteFilters filters;
    const std::vector<const ClosedTradeRecord*>& filtered_trades;
    const ProfitList& profit_list;
    // Report content: the account's funding history (null: none) and the report's equity series,
    // the trade balance series until the equity section puts the account equity curve in place.
    const std::vector<FundingRecord>* funding_history = nullptr;
    mutable std::vector<double> equity;
    // The deposit or withdrawal at each point of `equity` (empty: none), which moves its peak.
    mutable std::vector<double> equity_funding;
    QString money(double value, bool force_sign = false, bool blank_zero = false) const {
        return report_money(converter, value, force_sign, blank_zero);
    }
};

using ReportTrades = std::vector<const ClosedTradeRecord*>;

struct MasterReportSections {
    // The cover: the header `mr-top` and the board `mr-summary`. The captions arrive escaped; money
    // is shown through the report's converter.
    std::function<QString(const ReportTrades&, const PerformanceMetrics&, const QString& file_name,
                          const QString& open_caption, const QString& close_caption, const CurrencyConverter&)>
        cover;
    // One diagnosis block of a kind ("notes", ..., "overview").
    std::function<QString(const QString& kind, const ReportTrades&, const PerformanceMetrics&, const CurrencyConverter&)>
        diagnose;
    // The six sections, each with its diagnosis block (given as `diagnose`).
    using Section = std::function<QString(const ReportContext&, const MasterReportSections&)>;
    Section notes, equity, risk, distribution, exit, direction;
};
// The report's cover, diagnosis panels and sections (report_content.h).
MasterReportSections default_master_report_sections();

struct MasterReportInput {
    // The engine's trade history; null: the engine has none.
    const std::vector<ClosedTradeRecord>* trade_history = nullptr;
    // The checked rows' data of each note filter widget; none: the widget is absent.
    std::optional<QStringList> selected_open;
    std::optional<QStringList> selected_close;
    // The statistics for the filters; may fail (the error page).
    std::function<PerformanceMetrics(const NoteFilters&)> metrics;
    // The converter in force (the main window's; never null).
    const CurrencyConverter* converter = nullptr;
    // The chart library text written inline; none: the bundled copy. An empty text leaves it out
    // (every chart then takes the offline drawing).
    std::optional<QString> chart_library;
    MasterReportSections sections = default_master_report_sections();
    // The moment of the reading guide's footer.
    DateTime now;
    // Report content: the engine's deposits, withdrawals and protection entries; null: none.
    const std::vector<FundingRecord>* funding_history = nullptr;
    // Test seam: fragments placed after the conclusion, before the reading guide.
    QStringList extra_fragments;
};

// The report text: the full document, the statistics error page or the no-trade page.
QString analyze_metrics(const MasterReportInput& input);

}  // namespace tessaro
