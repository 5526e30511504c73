#pragma once
// The performance statistics of an account: `get_performance_metrics` turns the closed trades and
// the funding entries into one `PerformanceMetrics` record (capital flows and balances, profit
// totals, win rates, streaks, drawdown, return ratios, stop-loss and take-profit use, the buy and
// sell figures, and tables by emotion tag and by note), optionally for the trades whose open or
// close note is among given texts. The statistics panel, the CSV export and the master report
// read it.

#include "support/json.h"
#include "trading/records.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tessaro {

class TradingSystem;

// One figure whose kind varies: null (a figure that has no value, which every reader shows as
// "—"), an integer, a float (possibly +inf) or a text (the "inf" of a profit factor). Readers
// print each kind in its own way, so the kind is kept.
class MetricValue {
public:
    using Storage = std::variant<std::monostate, long long, double, QString>;

    MetricValue() = default;
    MetricValue(long long value) : _value(value) {}
    MetricValue(int value) : _value(static_cast<long long>(value)) {}
    MetricValue(double value) : _value(value) {}
    MetricValue(const QString& text) : _value(text) {}
    static MetricValue null() { return {}; }

    bool is_null() const { return std::holds_alternative<std::monostate>(_value); }
    bool is_integer() const { return std::holds_alternative<long long>(_value); }
    bool is_float() const { return std::holds_alternative<double>(_value); }
    bool is_text() const { return std::holds_alternative<QString>(_value); }
    const Storage& storage() const { return _value; }

    // An integer or a float as a double; the text "inf" as +infinity; `fallback` otherwise.
    double to_double(double fallback = 0.0) const;
    // The printed form: "None", "0", "0.0", "12.5", "inf", or the text itself.
    QString to_text() const;
    json::Value to_json(json::Allocator& allocator) const;

    bool operator==(const MetricValue&) const = default;

private:
    Storage _value;
};

// One emotion tag's trades.
struct EmotionStatsRow {
    long long count = 0;
    double pct = 0.0;       // share of all trades, percent, 1 decimal
    long long wins = 0;
    long long losses = 0;
    double win_rate = 0.0;  // percent, 1 decimal

    bool operator==(const EmotionStatsRow&) const = default;
};

// One note's trades.
struct NoteStatsRow {
    QString note;      // trimmed, the same text as its key
    QString group_by;  // "open_note" or "close_note"
    long long total_trades = 0;
    long long winning_trades = 0;
    long long losing_trades = 0;
    double win_rate = 0.0;
    double net_profit = 0.0;
    double gross_profit = 0.0;
    double gross_loss = 0.0;
    MetricValue profit_factor;  // a float, the text "inf", or null without a gain or a loss
    long long max_consecutive_wins = 0;
    long long max_consecutive_losses = 0;
    // Averages over the trades that have the figure; empty when none has it.
    std::optional<double> avg_rr_ratio;
    std::optional<double> avg_risk_pct;
    std::optional<double> avg_reward_pct;
    std::optional<double> max_risk_single_pct;

    bool operator==(const NoteStatsRow&) const = default;
};

// Rows by key, in the record's order; each key occurs once.
template <class Row>
using KeyedRows = std::vector<std::pair<QString, Row>>;

template <class Row>
const Row* find_row(const KeyedRows<Row>& rows, const QString& key) {
    for (const auto& [k, row] : rows)
        if (k == key) return &row;
    return nullptr;
}

// The statistics record. A figure that has no value (a side without trades, an average over no
// trade, a ratio without its divisor) is an empty optional or a null `MetricValue`. A default record is empty (no key at all: what the readers carry on
// with when the computation fails); the early result of an account without events holds only
// `initial_balance`, `current_balance` and `total_trades`; the full record holds the 83 keys in
// the order of the fields below.
struct PerformanceMetrics {
    enum class Form { Empty, Early, Full };
    Form form = Form::Empty;

    QString file_name = QStringLiteral("Unknown");
    // Sums that stay the integer 0 when nothing was added to them.
    MetricValue initial_balance = 0.0;
    MetricValue ending_balance = 0.0;
    MetricValue total_deposited = 0LL;
    MetricValue total_withdrawn = 0LL;
    MetricValue von_goc = 0LL;
    double total_profit = 0.0;
    double gross_profit = 0.0;
    double gross_loss = 0.0;
    double net_profit_pct = 0.0;
    long long total_trades = 0;
    long long winning_trades = 0;
    long long losing_trades = 0;
    double win_rate = 0.0;
    double avg_profit = 0.0;
    double avg_win = 0.0;
    double avg_loss = 0.0;
    MetricValue profit_factor = QStringLiteral("inf");  // null without a gain or a loss
    long long max_consecutive_wins = 0;
    long long max_consecutive_losses = 0;
    double max_drawdown = 0.0;
    double max_drawdown_percent_original = 0.0;
    double calmar_ratio = 0.0;
    double recovery_factor = 0.0;
    std::optional<double> cagr;
    double sharpe_ratio = 0.0;
    double sortino_ratio = 0.0;
    std::optional<double> kelly_fraction;  // empty without a losing trade
    MetricValue total_commission = 0LL;
    MetricValue total_spread_cost = 0LL;
    QString start_date;
    QString end_date;
    long long trades_with_sl_tp = 0;
    long long trades_with_any_sl_or_tp = 0;
    long long trades_without_sl_tp = 0;
    double pct_with_sl_tp = 0.0;
    long long trades_with_sl_lost = 0;
    long long trades_without_sl_lost = 0;
    long long trades_with_tp_won = 0;
    long long trades_without_tp_won = 0;
    double pct_sl_lost = 0.0;
    double pct_no_sl_lost = 0.0;
    double pct_tp_won = 0.0;
    double pct_no_tp_won = 0.0;
    long long hit_sl_count = 0;
    long long hit_tp_count = 0;
    // The trades whose close reached their stop or their target, each once: a trade whose levels
    // crossed counts in both counts above.
    long long hit_sl_or_tp_count = 0;
    long long early_exit_sl_loss = 0;
    long long early_exit_tp_win = 0;
    double hit_sl_rate = 0.0;
    double hit_tp_rate = 0.0;
    // Over the trades that have the figure: a trade without a target has no reward and no R:R,
    // a stop already in profit is no risk.
    std::optional<double> avg_risk_per_trade_pct;
    std::optional<double> avg_reward_per_trade_pct;
    std::optional<double> avg_rr_ratio;
    std::optional<double> max_risk_single_trade_pct;
    double capital_lost_to_sl_pct = 0.0;
    double capital_lost_no_sl_pct = 0.0;
    long long buy_trades = 0;
    long long sell_trades = 0;
    // A side without trades has no win rate, profit factor or averages.
    std::optional<double> buy_win_rate;
    std::optional<double> sell_win_rate;
    double buy_total_profit = 0.0;
    double sell_total_profit = 0.0;
    double buy_gross_profit = 0.0;
    double sell_gross_profit = 0.0;
    double buy_gross_loss = 0.0;
    double sell_gross_loss = 0.0;
    MetricValue buy_profit_factor = QStringLiteral("inf");
    MetricValue sell_profit_factor = QStringLiteral("inf");
    long long buy_max_consecutive_wins = 0;
    long long buy_max_consecutive_losses = 0;
    long long sell_max_consecutive_wins = 0;
    long long sell_max_consecutive_losses = 0;
    std::optional<double> buy_avg_risk_pct;
    std::optional<double> buy_avg_reward_pct;
    std::optional<double> buy_avg_rr;
    std::optional<double> buy_max_risk_single_pct;
    std::optional<double> sell_avg_risk_pct;
    std::optional<double> sell_avg_reward_pct;
    std::optional<double> sell_avg_rr;
    std::optional<double> sell_max_risk_single_pct;
    KeyedRows<EmotionStatsRow> emotion_stats;  // by descending count
    KeyedRows<NoteStatsRow> note_stats;        // in no promised order

    // initial_balance 0.0, current_balance 0.0, total_trades 0 and nothing else.
    static PerformanceMetrics early_result();

    // The keys this record holds, in order.
    std::vector<std::string_view> keys() const;
    bool contains(std::string_view key) const;
    // The value of a key other than the two tables; absent when the record lacks the key.
    std::optional<MetricValue> value(std::string_view key) const;

    // An object in key order; +infinity is written as the Infinity token.
    json::Value to_json(json::Allocator& allocator) const;
    std::string to_json_text() const;
    // One "key: value" line per key, each value in its printed form, the tables as JSON.
    QString to_text() const;

    bool operator==(const PerformanceMetrics&) const = default;
};

// The 83 keys of the full record, in order.
const std::vector<std::string_view>& performance_metrics_keys();

// The note filters of one call. Absent: no filter on that note. A list keeps the trades whose
// trimmed note equals one of its texts exactly; the empty text stands for a trade without a note
// (null, empty or white space only). An empty list keeps no trade and still counts as a filter.
struct NoteFilters {
    std::optional<std::vector<QString>> open_note_filter;
    std::optional<std::vector<QString>> close_note_filter;

    bool any() const { return open_note_filter.has_value() || close_note_filter.has_value(); }
};

// What one computation reads.
struct MetricsSource {
    const std::vector<ClosedTradeRecord>& trade_history;
    const std::vector<FundingRecord>& funding_history;
    // Units per lot of the current symbol, used for every trade; absent: 100000.
    std::optional<double> contract_size;
    // The path of the loaded data file, which names the statistics; absent: "Unknown".
    std::optional<QString> current_file;
};

// Whether a balance (a balance before a trade, the capital, a peak) is one a return or a
// percentage may be measured against: at least MIN_MEASURED_BALANCE_USD once rounded to whole
// cents. Anything less, a residue just above or below zero included, is no balance.
bool is_measurable_balance(double balance_usd);

// Fails with tessaro::Error when a trade carries a commission that is not a number.
PerformanceMetrics get_performance_metrics(const MetricsSource& source, const NoteFilters& filters = {});
// The engine's histories, its configuration's contract size and its main window's data file.
PerformanceMetrics get_performance_metrics(const TradingSystem& engine, const NoteFilters& filters = {});

}  // namespace tessaro
