#pragma once
// The rows of the two history tables (trade history and challenge history): closed trades and
// funding entries on one time line per table, running balances, newest first, as cell texts. No
// widget here: the main window writes the cells into its tables.

#include "trading/records.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tessaro {

class CurrencyConverter;
namespace ini {
class IniFile;
}  // namespace ini

inline constexpr int HISTORY_COLUMN_COUNT = 18;
inline constexpr int HISTORY_COL_TYPE = 2;
inline constexpr int HISTORY_COL_CLOSE_TIME = 7;
inline constexpr int HISTORY_COL_LOT = 8;
inline constexpr int HISTORY_COL_PROFIT = 12;
inline constexpr int HISTORY_COL_OPEN_NOTE = 16;
inline constexpr int HISTORY_COL_CLOSE_NOTE = 17;
inline constexpr const char* HISTORY_FUND_MARKER = "([Fund])";
inline constexpr const char* HISTORY_PROFIT_GREEN = "#44AA44";
inline constexpr const char* HISTORY_PROFIT_RED = "#FF4444";

// A key kept among a record's unknown keys as text: a JSON string as its text, another value as
// its JSON text; none when absent or null (the `note` of older trades and of funding entries).
std::optional<QString> extra_text(const ExtraKeys& extra, const std::string& key);

// The 18 headers in Vietnamese (callers pass them through ui_text_list).
const QStringList& history_table_headers();

// One cell as shown: its text, its tooltip (empty: none) and its text colour (none: the table's).
struct HistoryCell {
    QString text;
    QString tooltip;
    std::optional<QString> color;
};
using HistoryRow = std::array<HistoryCell, HISTORY_COLUMN_COUNT>;

struct HistoryRowsInput {
    const std::vector<ClosedTradeRecord>& trades;
    const std::vector<FundingRecord>& funding;
    QString engine_symbol;
    const CurrencyConverter& converter;
    // The challenge table's starting balance (fund_challenge_capital).
    double fund_capital = 0.0;
    // The lot text (the positions table's mini-lot rule); none: two decimals.
    std::function<QString(double)> format_lot;
};

// Rows in display order (newest first) of the trade table and of the challenge table.
struct HistoryTables {
    std::vector<HistoryRow> normal;
    std::vector<HistoryRow> fund;
};

// The count of the change check: every trade and every funding entry that is not a
// balance-protection entry.
long long history_record_count(const std::vector<ClosedTradeRecord>& trades, const std::vector<FundingRecord>& funding);

// The first word of `[FundChallenge] package` without its commas ("5,000 USD" -> 5000); 0 without
// the section or for a text that is no number.
double fund_challenge_capital(const ini::IniFile* config);

HistoryTables build_history_rows(const HistoryRowsInput& input);

}  // namespace tessaro
