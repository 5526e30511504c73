#pragma once
// The phases of one statistics computation and the values they hand each other: balances and the
// equity curve, the per-trade table with its note filters, emotion tags and stop and risk
// columns, the filtered view, the ratios and the breakdowns. Private to the metrics files, the
// tests and the benchmark.

#include "support/datetime.h"
#include "trading/performance_metrics.h"
#include "trading/stopout_views.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace tessaro::detail {

// A sum that is the integer 0 until a first value is added, as the record reports it.
class PlainSum {
public:
    void add(double value) {
        _sum += value;
        _any = true;
    }
    double value() const { return _sum; }
    bool any() const { return _any; }
    MetricValue reported() const { return _any ? MetricValue(_sum) : MetricValue(0LL); }

private:
    double _sum = 0.0;
    bool _any = false;
};

// One point-in-time change of the balance: a deposit or withdrawal, or a closed trade (with the
// protection money booked to it). A stop-out batch becomes one trade event.
struct EquityEvent {
    enum class Type { Funding, Trade };
    DateTime time;
    Type type = Type::Trade;
    double amount = 0.0;  // funding events
    double profit = 0.0;  // trade events
    std::optional<QString> stopout_batch_id;  // trade events: "" when the trade has none
    size_t trade_index = 0;                   // trade events: the trade's place in the history
};

// What the balances phase leaves for the later phases.
struct Balances {
    PlainSum total_deposited;
    PlainSum total_withdrawn;
    double von_goc = 0.0;
    bool von_goc_is_integer = true;
    double profit_from_trades = 0.0;
    bool profit_from_trades_is_integer = true;
    ProtectionByTrade protection_by_trade;
    double current_balance = 0.0;
    bool current_balance_is_integer = true;
    double contract_size = 0.0;
    std::vector<EquityEvent> events;  // time order, stop-out batches merged
    std::vector<double> equity_curve;
    // By history index: the curve's balance just before the trade's own close event (for a
    // stop-out batch, before the batch); NaN for a trade without a close time.
    std::vector<double> balance_before_trade;
    std::vector<DateTime> time_points;
    double max_dd_abs = 0.0;
    double max_dd_pct = 0.0;
};

// Capital flows, protection and the unsorted event list (empty: the early result).
Balances collect_balances(const MetricsSource& source);
// Sorts and merges the events, builds the curve and its drawdown.
void build_equity_curve(Balances& balances);

// The largest fall of a curve below its running peak, the first index where it occurs and the
// peak in force there; all 0 for an empty curve. A later fall that equals it within a relative
// SAME_FALL_RELATIVE_TOLERANCE is the same fall and leaves the first point. `funding` holds the deposit or withdrawal made at
// each point (none: no funding): funding moves the peak by the same amount as the balance, so a
// withdrawal is no fall and a deposit no recovery.
struct Drawdown {
    double max_abs = 0.0;
    size_t index = 0;
    double peak_at_max = 0.0;
};
Drawdown largest_drawdown(std::span<const double> curve, std::span<const double> funding = {});

// One closed trade of the table.
struct TradeStatsRow {
    size_t history_index = 0;
    double profit = 0.0;
    double commission = 0.0;
    double spread_cost = 0.0;
    std::optional<double> stop_loss;
    std::optional<double> take_profit;
    QString type;
    double close_price = 0.0;
    double open_price = 0.0;
    double lot_size = 1.0;
    std::optional<DateTime> close_time;
    std::optional<QString> open_note;
    std::optional<QString> close_note;
    QString emotion;
    bool is_win = false;
    bool has_sl = false;
    bool has_tp = false;
    bool has_both_sltp = false;
    bool has_any_sltp = false;
    bool no_sltp = true;
    bool hit_sl = false;
    bool hit_tp = false;
    bool early_exit_sl_loss = false;
    bool early_exit_tp_win = false;
    double balance_before = 0.0;
    double risk_abs_usd = 0.0;
    double reward_abs_usd = 0.0;
    // Empty where the trade has no such figure: a stop already in profit is no risk, a trade
    // without a target has no reward and no R:R.
    std::optional<double> risk_pct;
    std::optional<double> reward_pct;
    std::optional<double> rr_ratio;
};

// The table of one call. Without any trade in the history it has no columns at all, which the
// record's presence tests see; with trades it has every column, whatever the filters left.
struct TradeStatsFrame {
    bool has_columns = false;
    std::vector<TradeStatsRow> rows;
};

// The rows of the whole history narrowed by the filters, with their emotion tags; fails with
// tessaro::Error on a commission that is not a number.
TradeStatsFrame build_trade_table(const std::vector<ClosedTradeRecord>& trade_history, const NoteFilters& filters);
// Whether one note passes one filter list.
bool note_matches(const std::optional<QString>& note, const std::vector<QString>& filter);
// The text inside the first [...] of the note that holds no line feed, trimmed; "Không có" when
// the note is empty or has none.
QString extract_emotion(const QString& note);
// The win flag, the stop flags, the balance before each trade and the risk columns.
void add_stop_and_risk_columns(TradeStatsFrame& table, const Balances& balances);
// The balance before a trade: the curve's balance just before its own close event; the net capital
// for a trade without a close time.
double balance_before(const Balances& balances, const TradeStatsRow& row);

// The drawdown and net profit of the selected trades alone, on a curve of every funding entry and
// the trades that closed when a selected trade closed.
struct FilteredView {
    double max_dd_abs = 0.0;
    double max_dd_pct = 0.0;
    double net_profit = 0.0;
};
FilteredView filtered_view(const TradeStatsFrame& table, const MetricsSource& source, const Balances& balances);

// Longest runs of wins and of non-wins.
struct Streaks {
    long long wins = 0;
    long long losses = 0;
};
class StreakCounter {
public:
    void add(bool win);
    Streaks result() const { return _best; }

private:
    Streaks _best;
    long long _run = 0;
    bool _run_is_win = false;
};

// Gross profit over gross loss; +infinity with a gain and no loss; empty with neither.
std::optional<double> profit_factor_rule(double gross_profit, double gross_loss);

// The average risk, reward and reward-to-risk and the largest single risk of a set of rows, each
// over the rows that have the figure; empty over no row.
struct RiskAverages {
    std::optional<double> avg_risk_pct;
    std::optional<double> avg_reward_pct;
    std::optional<double> avg_rr;
    std::optional<double> max_risk_pct_single;
};
class RiskAccumulator {
public:
    void add(const TradeStatsRow& row);
    RiskAverages result() const;

private:
    long long _risk_rows = 0;
    double _risk_sum = 0.0;
    double _max_risk = 0.0;
    long long _reward_rows = 0;
    double _reward_sum = 0.0;
    long long _rr_rows = 0;
    double _rr_sum = 0.0;
};

// Counts, sums, streaks and averages of a set of rows.
struct GroupFigures {
    long long trades = 0;
    long long wins = 0;
    double profit = 0.0;
    double gross_profit = 0.0;
    double gross_loss_sum = 0.0;  // the signed sum of the non-winning profits
    StreakCounter streaks;
    RiskAccumulator risk;

    void add(const TradeStatsRow& row);
    double gross_loss() const;
};

struct Ratios {
    Streaks streaks;
    RiskAverages averages;
    double capital_lost_sl_pct = 0.0;
    double capital_lost_no_sl_pct = 0.0;
    double gross_profit = 0.0;
    double gross_loss = 0.0;
    std::optional<double> profit_factor;
    double cagr = 0.0;
    bool cagr_available = false;
    double calmar_ratio = 0.0;
    double recovery_factor = 0.0;
    double sharpe = 0.0;
    double sortino = 0.0;
    std::optional<double> kelly;
};
Ratios compute_ratios(const TradeStatsFrame& table, const Balances& balances, double max_dd_abs,
                      double profit_from_trades, const NoteFilters& filters);

// The last path component (either slash separates) without its last extension; "Unknown"
// without a file.
QString data_file_name(const std::optional<QString>& current_file);

struct SideFigures {
    GroupFigures figures;
    Streaks streaks;
    RiskAverages averages;
    std::optional<double> profit_factor;
};
struct BuySell {
    SideFigures buy;
    SideFigures sell;
};
BuySell buy_sell_breakdown(const TradeStatsFrame& table);

KeyedRows<EmotionStatsRow> emotion_breakdown(const TradeStatsFrame& table);
KeyedRows<NoteStatsRow> note_breakdown(const TradeStatsFrame& table, const NoteFilters& filters);

// Half to even on the exact double; integers and non-finite values unchanged.
double rounded(double value, int decimals);
std::optional<double> rounded(const std::optional<double>& value, int decimals);
MetricValue rounded(const MetricValue& value, int decimals);
// A profit factor as reported: "inf" for +infinity, null when missing, else 2 decimals.
MetricValue reported_profit_factor(const std::optional<double>& profit_factor);

}  // namespace tessaro::detail
