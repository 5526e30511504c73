#pragma once
// The rows of the two history tables (trade history and challenge history): closed trades and
// funding entries on one time line per table, running balances (in the challenge table, one per
// challenge, from the capital it was played with), newest first, as cell texts. No widget here: the main window writes the cells into
// its tables.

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
inline constexpr int HISTORY_COL_NUMBER = 0;
inline constexpr int HISTORY_COL_PROFIT = 12;
inline constexpr int HISTORY_COL_BALANCE = 13;
inline constexpr int HISTORY_COL_OPEN_NOTE = 16;
inline constexpr int HISTORY_COL_CLOSE_NOTE = 17;
inline constexpr const char* HISTORY_FUND_MARKER = "([Fund])";
inline constexpr const char* HISTORY_PROFIT_GREEN = "#44AA44";
inline constexpr const char* HISTORY_PROFIT_RED = "#FF4444";

// A key kept among a record's unknown keys as text: a JSON string as its text, another value as
// its JSON text; none when absent or null (the `note` of older trades and of funding entries).
std::optional<QString> extra_text(const ExtraKeys& extra, const std::string& key);

// The side of a closed trade as the history shows it in the column "Loại" and the CSV export in
// its first column: "Buy" for a buy, "Sell" otherwise, the same words in either language.
QString trade_side_text(const ClosedTradeRecord& trade);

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
    // The starting balance in the challenge table of each challenge whose trades carry no
    // capital of their own (fund_challenge_capital).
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

// Both tables as last shown, kept between rebuilds: the events of each table in time order with
// their running balances, so that records appended to the engine's lists since are placed among
// the rows shown (their own rows, and the numbers and balances of the rows above them) instead of
// every row being written again. What it gives is exactly what build_history_rows would give for
// the lists as they are then.
class HistoryTimeline {
public:
    // A new row at its place in the table once the change is made (rows in display order).
    struct PlacedRow {
        int row = 0;
        HistoryRow cells;
    };
    // A row shown before whose number and balance moved: an older event was placed below it.
    struct RestatedRow {
        int row = 0;
        QString number;
        QString balance;
    };
    struct TableChange {
        // In ascending rows: inserted one after the other, each lands at its row.
        std::vector<PlacedRow> added;
        std::vector<RestatedRow> restated;
    };
    struct Changes {
        TableChange normal;
        TableChange fund;
    };

    // Both tables anew from the whole lists (what build_history_rows gives), kept.
    HistoryTables rebuild(const HistoryRowsInput& input);
    // Whether `input` can extend what is kept: the same symbol, capital, currency, lot and
    // language texts, and lists no shorter than those kept. The caller answers for the records
    // kept being the same ones (the lists only grew at their ends).
    bool can_extend(const HistoryRowsInput& input) const;
    // The records appended since the last rebuild or extension, placed (can_extend first). A
    // failure leaves the timeline forgotten.
    Changes extend(const HistoryRowsInput& input);
    // Nothing kept: the next change rebuilds.
    void forget();

    // The rows of each table as kept.
    size_t normal_rows() const { return _normal.size(); }
    size_t fund_rows() const { return _fund.size(); }

    // One event as the tables order them: by wall-clock time, then trades before funding
    // entries, each in the order of its list (the order of a stable sort by time alone).
    struct Step {
        DateTime dt = DateTime::min();
        bool funding = false;
        size_t index = 0;
        double change = 0.0;
        double balance_after = 0.0;
        // The challenge a challenge trade was opened in (its `challenge_id`): each challenge's
        // balance starts at its capital. None for the other events: a funding entry counts in
        // the challenge of the event before it, and the trade table has one balance.
        std::optional<QString> run;
        // The capital the trade's challenge was played with (its `challenge_capital`); none for
        // a trade that was saved without it, whose challenge starts at the capital in force.
        std::optional<double> capital;
    };

private:
    // What every row's texts depend on besides its own record.
    struct Context {
        QString symbol;
        double capital = 0.0;
        QString money_probe;
        QString lot_probe;
        QString language_probe;
        bool operator==(const Context&) const = default;
    };
    static Context context_of(const HistoryRowsInput& input);

    std::optional<Context> _context;
    size_t _trades = 0;
    size_t _funding = 0;
    std::vector<Step> _normal;  // oldest first
    std::vector<Step> _fund;
};

}  // namespace tessaro
