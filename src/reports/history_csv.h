#pragma once
// The CSV export of the trade history and the statistics (`HistoryCsvExport`): UTF-8 with a
// byte-order mark, CR LF after every record, "," between fields, quotes only where a field needs
// them. Building the file is pure; writing it and the message boxes belong to the caller.

#include "trading/performance_metrics.h"
#include "trading/records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessaro {

class CurrencyConverter;

enum class HistoryExportType { History, Stats, Both };

// "history", "stats" or "both"; none for any other text.
std::optional<HistoryExportType> history_export_type(const QString& text);

struct HistoryCsvInput {
    const std::vector<ClosedTradeRecord>& trades;
    QString engine_symbol;
    const CurrencyConverter& converter;
    // The statistics over all trades (an empty record when they failed).
    const PerformanceMetrics& metrics;
    // The interface language is English: headers and statistics labels are translated.
    bool english = false;
};

// The records of the file, header first; none when there is nothing to export ("history" with
// no trade).
std::optional<std::vector<QStringList>> history_csv_records(const HistoryCsvInput& input, HistoryExportType type);

// The file's bytes for those records.
QByteArray history_csv_bytes(const std::vector<QStringList>& records);

// The value formats of the export, shared with its tests.
namespace csv_format {
QString fixed(double value, int decimals);          // "2,345.50000"; NaN/inf: "0.00" ("0" at 0 decimals)
QString percent(double value);                      // "55.50%"
QString ratio(const MetricValue& value);            // "Vô hạn" for inf, "—" for null, "-inf", "nan", "1.85"
QString reward_risk(double value);                  // "1:1.50"
QString guarded(const QString& stored_text);        // a leading "'" before = + - @, also after leading tabs, CR, LF
}  // namespace csv_format

}  // namespace tessaro
