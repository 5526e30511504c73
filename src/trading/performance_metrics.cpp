// The statistics record: its values, its keys in order with their JSON and text forms, and the
// computation that runs the phases and assembles the record.
#include "trading/performance_metrics.h"

#include "platform/base/number_format.h"
#include "trading/metrics_constants.h"
#include "trading/performance_metrics_p.h"
#include "trading/rounding.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <cmath>
#include <limits>
#include <span>

namespace tessaro {

// ---- Values --------------------------------------------------------------------------------

double MetricValue::to_double(double fallback) const {
    // `std::get_if` gives a null pointer for any kind but the stored one, so at most one branch
    // matches. Null matches none and takes the fallback, as does a text other than the infinity
    // marker: it enters the last `if` and falls through.
    if (const auto* i = std::get_if<long long>(&_value)) return double(*i);
    if (const auto* d = std::get_if<double>(&_value)) return *d;
    if (const auto* t = std::get_if<QString>(&_value))
        if (*t == QLatin1StringView(INFINITE_PROFIT_FACTOR_TEXT)) return std::numeric_limits<double>::infinity();
    return fallback;
}

// The stored kind decides the print, so an integer 0 gives "0" while a float 0.0 keeps its decimal
// part. Turning an integer into a double before this point would therefore change the exported
// text.
QString MetricValue::to_text() const {
    if (const auto* i = std::get_if<long long>(&_value)) return QString::number(*i);
    if (const auto* d = std::get_if<double>(&_value)) return QString::fromStdString(format_float_repr(*d));
    if (const auto* t = std::get_if<QString>(&_value)) return *t;
    return QStringLiteral("None");
}

// An infinite float is stored here as it is, so the result has to be written with options that
// allow infinity, as `with_infinity` does. A default `json::Value` is JSON null.
json::Value MetricValue::to_json(json::Allocator& allocator) const {
    // The cast picks RapidJSON's 64-bit constructor. On platforms where `int64_t` is `long`, a
    // plain `long long` would match several constructors equally well and fail to compile.
    if (const auto* i = std::get_if<long long>(&_value)) return json::Value(static_cast<int64_t>(*i));
    if (const auto* d = std::get_if<double>(&_value)) return json::Value(*d);
    if (const auto* t = std::get_if<QString>(&_value)) return json::make_string(*t, allocator);
    return json::Value();
}

// ---- Keys ----------------------------------------------------------------------------------

namespace {

using PM = PerformanceMetrics;
using Member = std::variant<QString PM::*, MetricValue PM::*, double PM::*, long long PM::*, std::optional<double> PM::*>;

// Ties a key to a pointer to the member that holds its value, so one loop can serve fields of
// different types. The keys are views of string literals, so they stay valid after the record is
// gone.
struct Field {
    std::string_view key;
    Member member;
};

// The key is the member's own name turned into a string, so the two cannot drift apart. It also
// means that renaming a member renames its key in the JSON and text forms.
#define TESSARO_METRIC(name) Field{#name, &PM::name}

// Every key of the full record before the two tables, in the record's order.
const Field SCALAR_FIELDS[] = {
    TESSARO_METRIC(file_name),
    TESSARO_METRIC(initial_balance),
    TESSARO_METRIC(ending_balance),
    TESSARO_METRIC(total_deposited),
    TESSARO_METRIC(total_withdrawn),
    TESSARO_METRIC(von_goc),
    TESSARO_METRIC(total_profit),
    TESSARO_METRIC(gross_profit),
    TESSARO_METRIC(gross_loss),
    TESSARO_METRIC(net_profit_pct),
    TESSARO_METRIC(total_trades),
    TESSARO_METRIC(winning_trades),
    TESSARO_METRIC(losing_trades),
    TESSARO_METRIC(win_rate),
    TESSARO_METRIC(avg_profit),
    TESSARO_METRIC(avg_win),
    TESSARO_METRIC(avg_loss),
    TESSARO_METRIC(profit_factor),
    TESSARO_METRIC(max_consecutive_wins),
    TESSARO_METRIC(max_consecutive_losses),
    TESSARO_METRIC(max_drawdown),
    TESSARO_METRIC(max_drawdown_percent_original),
    TESSARO_METRIC(calmar_ratio),
    TESSARO_METRIC(recovery_factor),
    TESSARO_METRIC(cagr),
    TESSARO_METRIC(sharpe_ratio),
    TESSARO_METRIC(sortino_ratio),
    TESSARO_METRIC(kelly_fraction),
    TESSARO_METRIC(total_commission),
    TESSARO_METRIC(total_spread_cost),
    TESSARO_METRIC(start_date),
    TESSARO_METRIC(end_date),
    TESSARO_METRIC(trades_with_sl_tp),
    TESSARO_METRIC(trades_with_any_sl_or_tp),
    TESSARO_METRIC(trades_without_sl_tp),
    TESSARO_METRIC(pct_with_sl_tp),
    TESSARO_METRIC(trades_with_sl_lost),
    TESSARO_METRIC(trades_without_sl_lost),
    TESSARO_METRIC(trades_with_tp_won),
    TESSARO_METRIC(trades_without_tp_won),
    TESSARO_METRIC(pct_sl_lost),
    TESSARO_METRIC(pct_no_sl_lost),
    TESSARO_METRIC(pct_tp_won),
    TESSARO_METRIC(pct_no_tp_won),
    TESSARO_METRIC(hit_sl_count),
    TESSARO_METRIC(hit_tp_count),
    TESSARO_METRIC(hit_sl_or_tp_count),
    TESSARO_METRIC(early_exit_sl_loss),
    TESSARO_METRIC(early_exit_tp_win),
    TESSARO_METRIC(hit_sl_rate),
    TESSARO_METRIC(hit_tp_rate),
    TESSARO_METRIC(avg_risk_per_trade_pct),
    TESSARO_METRIC(avg_reward_per_trade_pct),
    TESSARO_METRIC(avg_rr_ratio),
    TESSARO_METRIC(max_risk_single_trade_pct),
    TESSARO_METRIC(capital_lost_to_sl_pct),
    TESSARO_METRIC(capital_lost_no_sl_pct),
    TESSARO_METRIC(buy_trades),
    TESSARO_METRIC(sell_trades),
    TESSARO_METRIC(buy_win_rate),
    TESSARO_METRIC(sell_win_rate),
    TESSARO_METRIC(buy_total_profit),
    TESSARO_METRIC(sell_total_profit),
    TESSARO_METRIC(buy_gross_profit),
    TESSARO_METRIC(sell_gross_profit),
    TESSARO_METRIC(buy_gross_loss),
    TESSARO_METRIC(sell_gross_loss),
    TESSARO_METRIC(buy_profit_factor),
    TESSARO_METRIC(sell_profit_factor),
    TESSARO_METRIC(buy_max_consecutive_wins),
    TESSARO_METRIC(buy_max_consecutive_losses),
    TESSARO_METRIC(sell_max_consecutive_wins),
    TESSARO_METRIC(sell_max_consecutive_losses),
    TESSARO_METRIC(buy_avg_risk_pct),
    TESSARO_METRIC(buy_avg_reward_pct),
    TESSARO_METRIC(buy_avg_rr),
    TESSARO_METRIC(buy_max_risk_single_pct),
    TESSARO_METRIC(sell_avg_risk_pct),
    TESSARO_METRIC(sell_avg_reward_pct),
    TESSARO_METRIC(sell_avg_rr),
    TESSARO_METRIC(sell_max_risk_single_pct),
};

#undef TESSARO_METRIC

// The two table keys stay out of `SCALAR_FIELDS` because `Member` has no alternative for
// `KeyedRows`. Code that walks the keys must handle them separately, as `entry_json` and `to_text`
// do.
constexpr std::string_view EMOTION_STATS_KEY = "emotion_stats";
constexpr std::string_view NOTE_STATS_KEY = "note_stats";
// Only the early form uses this key. It shows the `ending_balance` member, which the full form
// lists under its own name.
constexpr std::string_view EARLY_BALANCE_KEY = "current_balance";

// `std::visit` instantiates the lambda once for each pointer type in `Member`. A new member type
// needs an alternative there and a way to become a `MetricValue` here.
MetricValue value_of(const PM& record, const Member& member) {
    return std::visit(
        [&](auto pointer) -> MetricValue {
            const auto& field = record.*pointer;
            using T = std::decay_t<decltype(field)>;
            // Only an optional needs unwrapping: empty becomes null, so the key stays present
            // without a figure. The other types convert through a `MetricValue` constructor, which
            // keeps integers and floats apart.
            if constexpr (std::is_same_v<T, std::optional<double>>)
                return field ? MetricValue(*field) : MetricValue::null();
            else
                return MetricValue(field);
        },
        member);
}

// RapidJSON keeps members in the order they are added, so the order of these calls is the order of
// the output.
json::Value emotion_row_json(const EmotionStatsRow& row, json::Allocator& a) {
    json::Value object(rapidjson::kObjectType);
    object.AddMember("count", json::Value(static_cast<int64_t>(row.count)), a);
    object.AddMember("pct", json::Value(row.pct), a);
    object.AddMember("wins", json::Value(static_cast<int64_t>(row.wins)), a);
    object.AddMember("losses", json::Value(static_cast<int64_t>(row.losses)), a);
    object.AddMember("win_rate", json::Value(row.win_rate), a);
    return object;
}

json::Value optional_json(const std::optional<double>& value) { return value ? json::Value(*value) : json::Value(); }

// The count figures go through the lambda to get the 64-bit cast. The four optional averages
// become JSON null when no trade has the figure, so a row has the same members whatever its trades
// hold.
json::Value note_row_json(const NoteStatsRow& row, json::Allocator& a) {
    const auto count = [](long long n) { return json::Value(static_cast<int64_t>(n)); };
    json::Value object(rapidjson::kObjectType);
    object.AddMember("note", json::make_string(row.note, a), a);
    object.AddMember("group_by", json::make_string(row.group_by, a), a);
    object.AddMember("total_trades", count(row.total_trades), a);
    object.AddMember("winning_trades", count(row.winning_trades), a);
    object.AddMember("losing_trades", count(row.losing_trades), a);
    object.AddMember("win_rate", json::Value(row.win_rate), a);
    object.AddMember("net_profit", json::Value(row.net_profit), a);
    object.AddMember("gross_profit", json::Value(row.gross_profit), a);
    object.AddMember("gross_loss", json::Value(row.gross_loss), a);
    // The profit factor may be a float, a text or null, so it goes through `MetricValue::to_json`
    // instead of being built as a number.
    object.AddMember("profit_factor", row.profit_factor.to_json(a), a);
    object.AddMember("max_consecutive_wins", count(row.max_consecutive_wins), a);
    object.AddMember("max_consecutive_losses", count(row.max_consecutive_losses), a);
    object.AddMember("avg_rr_ratio", optional_json(row.avg_rr_ratio), a);
    object.AddMember("avg_risk_pct", optional_json(row.avg_risk_pct), a);
    object.AddMember("avg_reward_pct", optional_json(row.avg_reward_pct), a);
    object.AddMember("max_risk_single_pct", optional_json(row.max_risk_single_pct), a);
    return object;
}

// Works for both tables: `Row` is deduced from the rows and must agree with the function passed
// in. `AddMember` does not look for an existing name, so the uniqueness of keys in `KeyedRows` is
// what keeps the object free of repeated names.
template <class Row>
json::Value table_json(const KeyedRows<Row>& rows, json::Value (*row_json)(const Row&, json::Allocator&),
                       json::Allocator& a) {
    json::Value object(rapidjson::kObjectType);
    for (const auto& [key, row] : rows) object.AddMember(json::make_string(key, a), row_json(row, a), a);
    return object;
}

// The value of one key the record holds: a table as an object of rows, any other key's value.
json::Value entry_json(const PM& record, std::string_view key, json::Allocator& a) {
    // The tables are tested first because `value()` does not know them and would return nothing,
    // which the last line would turn into JSON null.
    if (key == EMOTION_STATS_KEY) return table_json(record.emotion_stats, emotion_row_json, a);
    if (key == NOTE_STATS_KEY) return table_json(record.note_stats, note_row_json, a);
    return record.value(key).value_or(MetricValue::null()).to_json(a);
}

// Standard JSON has no infinity, and the float fields of the record may hold one. Both text
// outputs use these options so that they treat it alike.
json::WriteOptions with_infinity() {
    json::WriteOptions options;
    options.allow_nan_inf = true;
    return options;
}

}  // namespace

// Built on the first call and then shared; C++ makes that initialization safe between threads.
// `keys_of` hands out spans over this vector, so its contents must stay fixed for the life of the
// program.
const std::vector<std::string_view>& performance_metrics_keys() {
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> out;
        for (const Field& field : SCALAR_FIELDS) out.push_back(field.key);
        out.push_back(EMOTION_STATS_KEY);
        out.push_back(NOTE_STATS_KEY);
        return out;
    }();
    return keys;
}

// The three figures set here are the ones the early form exposes. The other members keep their
// defaults and stay out of reach of `value()` and the outputs, since `form` decides what is
// listed.
PerformanceMetrics PerformanceMetrics::early_result() {
    PerformanceMetrics record;
    record.form = Form::Early;
    record.initial_balance = 0.0;
    record.ending_balance = 0.0;
    record.total_trades = 0;
    return record;
}

namespace {

// The keys of a record of this form, without copying them: readers ask for keys one by one.
std::span<const std::string_view> keys_of(PerformanceMetrics::Form form) {
    // Static storage is required: the function returns a span over this array, which would dangle
    // if the array were a plain local.
    static constexpr std::string_view EARLY_KEYS[] = {"initial_balance", EARLY_BALANCE_KEY, "total_trades"};
    switch (form) {
    case PerformanceMetrics::Form::Empty: return {};
    case PerformanceMetrics::Form::Early: return EARLY_KEYS;
    case PerformanceMetrics::Form::Full: return performance_metrics_keys();
    }
    // Reached only if `form` holds a value outside the enumeration, in which case the record reads
    // as empty.
    return {};
}

}  // namespace

// Copies the views into a vector the caller owns. The text behind them is that of string literals,
// so the result may outlive the record.
std::vector<std::string_view> PerformanceMetrics::keys() const {
    const std::span<const std::string_view> list = keys_of(form);
    return {list.begin(), list.end()};
}

// In the full form this is true for the two table keys as well, though `value()` returns nothing
// for them. A true result alone does not allow dereferencing `value(key)`.
bool PerformanceMetrics::contains(std::string_view key) const {
    for (std::string_view k : keys_of(form))
        if (k == key) return true;
    return false;
}

// There are two kinds of absence: `nullopt` means the record does not offer the key, while a null
// `MetricValue` means the key is there without a figure. An early record answers "current_balance"
// but not "ending_balance"; a full record does the reverse.
std::optional<MetricValue> PerformanceMetrics::value(std::string_view key) const {
    if (form == Form::Empty) return std::nullopt;
    if (form == Form::Early) {
        if (key == "initial_balance") return initial_balance;
        if (key == EARLY_BALANCE_KEY) return ending_balance;
        if (key == "total_trades") return MetricValue(total_trades);
        return std::nullopt;
    }
    for (const Field& field : SCALAR_FIELDS)
        if (field.key == key) return value_of(*this, field.member);
    return std::nullopt;
}

// The strings and members are built with the given allocator, so it must outlive the returned
// value. An empty record gives an object without members.
json::Value PerformanceMetrics::to_json(json::Allocator& a) const {
    json::Value object(rapidjson::kObjectType);
    for (std::string_view key : keys_of(form)) object.AddMember(json::make_string(key, a), entry_json(*this, key, a), a);
    return object;
}

std::string PerformanceMetrics::to_json_text() const {
    // The document serves only as the owner of the allocator. It is declared first so that it is
    // still alive while the value is written.
    json::Document doc;
    return json::write(to_json(doc.GetAllocator()), with_infinity());
}

QString PerformanceMetrics::to_text() const {
    QString text;
    json::Document doc;
    for (std::string_view key : keys_of(form)) {
        const bool table = key == EMOTION_STATS_KEY || key == NOTE_STATS_KEY;
        // `value(key)` is dereferenced without a test. This holds because `keys_of` lists, tables
        // aside, only keys that `value()` answers for the same form. A key added to one must be
        // added to the other.
        const QString shown =
            table ? QString::fromStdString(json::write(entry_json(*this, key, doc.GetAllocator()), with_infinity()))
                  : value(key)->to_text();
        // A `string_view` promises no terminating zero, so its length is passed along.
        text += QString::fromUtf8(key.data(), qsizetype(key.size())) + QStringLiteral(": ") + shown +
                QLatin1Char('\n');
    }
    return text;
}

// ---- Rounding ------------------------------------------------------------------------------

namespace detail {

double rounded(double value, int decimals) { return round_half_even(value, decimals); }

// An empty optional stays empty, so a missing average is never turned into 0.
std::optional<double> rounded(const std::optional<double>& value, int decimals) {
    if (!value) return std::nullopt;
    return round_half_even(*value, decimals);
}

// Only a float is rounded. An integer 0, a text and null come back unchanged, which keeps the kind
// that `to_text` and `to_json` depend on.
MetricValue rounded(const MetricValue& value, int decimals) {
    if (const auto* d = std::get_if<double>(&value.storage())) return MetricValue(round_half_even(*d, decimals));
    return value;
}

// Empty becomes null, positive infinity becomes the marker text, and the rest is rounded to 2
// decimals. The marker is a string in JSON, not the Infinity token, and `MetricValue::to_double`
// turns it back into infinity.
MetricValue reported_profit_factor(const std::optional<double>& profit_factor) {
    if (!profit_factor) return MetricValue::null();
    if (std::isinf(*profit_factor) && *profit_factor > 0) return QString::fromUtf8(INFINITE_PROFIT_FACTOR_TEXT);
    return round_half_even(*profit_factor, 2);
}

}  // namespace detail

// ---- The computation -----------------------------------------------------------------------

namespace {

using namespace detail;

// With the flag set, `value` is ignored and the integer 0 is returned, so the flag may be set only
// for a sum that is 0. The figure then prints as "0", where a float sum of zero would print as
// "0.0".
MetricValue sum_value(double value, bool is_integer) { return is_integer ? MetricValue(0LL) : MetricValue(value); }

// Counts over the stop flags, for the SL/TP keys.
struct StopCounts {
    long long both = 0, any = 0, none = 0;
    long long has_sl = 0, no_sl = 0, has_tp = 0, no_tp = 0;
    long long sl_lost = 0, no_sl_lost = 0, tp_won = 0, no_tp_won = 0;
    long long hit_sl = 0, hit_tp = 0, hit_either = 0, early_sl = 0, early_tp = 0;
    double profit = 0.0, commission = 0.0, spread_cost = 0.0;
    long long wins = 0;

    // One pass over the rows, in which each bool adds 0 or 1. The rows are those left after the
    // note filters, and the stop and risk columns must already be filled in, so this is built
    // after `add_stop_and_risk_columns`.
    explicit StopCounts(const TradeStatsFrame& table) {
        for (const TradeStatsRow& r : table.rows) {
            both += r.has_both_sltp;
            any += r.has_any_sltp;
            none += r.no_sltp;
            has_sl += r.has_sl;
            no_sl += !r.has_sl;
            has_tp += r.has_tp;
            no_tp += !r.has_tp;
            // Lost means not marked `is_win`; there is no third class. Each row lands in one of
            // `has_sl` and `no_sl`, so these two add up to the row count, and they serve as
            // divisors for the lost shares.
            sl_lost += r.has_sl && !r.is_win;
            no_sl_lost += !r.has_sl && !r.is_win;
            tp_won += r.has_tp && r.is_win;
            no_tp_won += !r.has_tp && r.is_win;
            hit_sl += r.hit_sl;
            hit_tp += r.hit_tp;
            // A row with both flags set adds 1 to `hit_sl`, 1 to `hit_tp` and only 1 here, so this
            // count may be smaller than the sum of the other two.
            hit_either += r.hit_sl || r.hit_tp;
            early_sl += r.early_exit_sl_loss;
            early_tp += r.early_exit_tp_win;
            profit += r.profit;
            commission += r.commission;
            spread_cost += r.spread_cost;
            wins += r.is_win;
        }
    }
};

// 100 x part / whole, the product first, when `whole` is above 0.
double share(long long part, long long whole) {
    // The test avoids 0 / 0 when no trade belongs to the group: `share(0, 0)` is 0.0, and
    // `share(1, 8)` is 12.5.
    return whole > 0 ? 100.0 * double(part) / double(std::max(whole, 1LL)) : 0.0;
}

// Writes one side's figures straight into the record's members. Several neighbouring parameters
// share a type, so swapped arguments would still compile; the order in both calls has to follow
// this list exactly.
void assemble_side(const SideFigures& side, std::optional<double>& win_rate, double& total_profit, double& gross_profit,
                   double& gross_loss, MetricValue& profit_factor, long long& max_wins, long long& max_losses,
                   std::optional<double>& avg_risk, std::optional<double>& avg_reward, std::optional<double>& avg_rr,
                   std::optional<double>& max_risk) {
    // Left unset for a side without trades, so the win rate reads as null instead of 0 percent.
    // With 2 wins in 3 trades it is 66.67.
    if (side.figures.trades > 0)
        win_rate = rounded(100.0 * double(side.figures.wins) / double(side.figures.trades), 2);
    total_profit = rounded(side.figures.profit, 2);
    gross_profit = rounded(side.figures.gross_profit, 2);
    gross_loss = rounded(side.figures.gross_loss(), 2);
    profit_factor = reported_profit_factor(side.profit_factor);
    max_wins = side.streaks.wins;
    max_losses = side.streaks.losses;
    avg_risk = rounded(side.averages.avg_risk_pct, 3);
    avg_reward = rounded(side.averages.avg_reward_pct, 3);
    avg_rr = rounded(side.averages.avg_rr, 2);
    max_risk = rounded(side.averages.max_risk_pct_single, 3);
}

}  // namespace

// Rounding comes before the comparison, so a residue such as 0.0000001 is judged as 0.00, and a
// balance a fraction of a cent under the limit passes if it rounds up to it.
bool is_measurable_balance(double balance_usd) {
    constexpr int CENTS = 2;
    return round_half_even(balance_usd, CENTS) >= MIN_MEASURED_BALANCE_USD;
}

// The steps depend on each other: the balances come first, the equity curve extends them, the
// trade table gets its stop and risk columns with their help, and the ratios and breakdowns read
// the finished table. `source` is read without filters for the balances and with them for the
// trades.
PerformanceMetrics get_performance_metrics(const MetricsSource& source, const NoteFilters& filters) {
    Balances b = collect_balances(source);
    // Besides giving the early form, this return guarantees at least one event for the `front()`
    // and `back()` calls that set the dates.
    if (b.events.empty()) return PerformanceMetrics::early_result();
    build_equity_curve(b);

    TradeStatsFrame table = build_trade_table(source.trade_history, filters);
    // These three start with the whole account's figures and are replaced below when a note filter
    // is active, so that drawdown and profit describe the same trades as the table.
    double max_dd_abs = b.max_dd_abs;
    double max_dd_pct = b.max_dd_pct;
    double profit_from_trades = b.profit_from_trades;
    if (table.has_columns) {
        add_stop_and_risk_columns(table, b);
        // A filter list that is present but empty counts too: the filtered figures are then used
        // even though no trade matches.
        if (filters.any()) {
            const FilteredView view = filtered_view(table, source, b);
            max_dd_abs = view.max_dd_abs;
            max_dd_pct = view.max_dd_pct;
            profit_from_trades = view.net_profit;
        }
    }
    // Takes the drawdown and profit chosen above rather than those in `b`, so the ratios follow
    // the filter. The percentage drawdown is not passed in; it goes directly into the record.
    const Ratios r = compute_ratios(table, b, max_dd_abs, profit_from_trades, filters);
    const BuySell sides = buy_sell_breakdown(table);
    const StopCounts c(table);
    const long long total = static_cast<long long>(table.rows.size());
    // Every trade that is not a win counts as losing: 10 rows with 6 wins give 4, trades closed at
    // exactly zero included unless the table marks them as wins.
    const long long losing = total - c.wins;
    const bool columns = table.has_columns;

    PerformanceMetrics m;
    m.form = PerformanceMetrics::Form::Full;
    m.file_name = data_file_name(source.current_file);
    // Rounded once and stored under two keys, so `initial_balance` and `von_goc` are equal in
    // every full record.
    const MetricValue von_goc = rounded(sum_value(b.von_goc, b.von_goc_is_integer), 2);
    m.initial_balance = von_goc;
    m.ending_balance = rounded(sum_value(b.current_balance, b.current_balance_is_integer), 2);
    m.total_deposited = rounded(b.total_deposited.reported(), 2);
    m.total_withdrawn = rounded(b.total_withdrawn.reported(), 2);
    m.von_goc = von_goc;
    m.total_profit = total > 0 ? rounded(c.profit, 2) : 0.0;
    m.gross_profit = rounded(r.gross_profit, 2);
    m.gross_loss = rounded(r.gross_loss, 2);
    // The divisor is at least 1, which rules out division by zero and a negative base. A profit of
    // 250 on 1000 gives 25.0; a profit of 5 on 0.5 is measured against 1 and gives 500.0. The
    // profit follows the note filter, the capital does not.
    m.net_profit_pct = total > 0 ? rounded(c.profit / std::max(b.von_goc, 1.0) * 100, 2) : 0.0;
    m.total_trades = total;
    m.winning_trades = c.wins;
    m.losing_trades = losing;
    // With no trades this is 0 / 1, so the rate is 0.0 and not NaN. The averages below guard their
    // divisors in the same way.
    m.win_rate = rounded(double(c.wins) / double(std::max(total, 1LL)) * 100, 2);
    m.avg_profit = total > 0 ? rounded(c.profit / double(std::max(total, 1LL)), 2) : 0.0;
    m.avg_win = rounded(r.gross_profit / double(std::max(c.wins, 1LL)), 2);
    m.avg_loss = rounded(r.gross_loss / double(std::max(losing, 1LL)), 2);
    m.profit_factor = reported_profit_factor(r.profit_factor);
    m.max_consecutive_wins = r.streaks.wins;
    m.max_consecutive_losses = r.streaks.losses;
    m.max_drawdown = rounded(max_dd_abs, 2);
    m.max_drawdown_percent_original = rounded(max_dd_pct, 2);
    m.calmar_ratio = rounded(r.calmar_ratio, 2);
    m.recovery_factor = rounded(r.recovery_factor, 2);
    // Without an available rate the optional stays empty and the key reads as null, which readers
    // can tell from a growth of 0.
    if (r.cagr_available) m.cagr = rounded(r.cagr, 2);
    m.sharpe_ratio = rounded(r.sharpe, 2);
    m.sortino_ratio = rounded(r.sortino, 2);
    m.kelly_fraction = rounded(r.kelly, 3);
    // Without trades this is the integer 0; with trades it is a float, even when the sum is zero.
    // Both branches are wrapped because a plain conditional would convert the integer to a double.
    m.total_commission = total > 0 ? MetricValue(rounded(c.commission, 2)) : MetricValue(0LL);
    m.total_spread_cost = total > 0 ? MetricValue(rounded(c.spread_cost, 2)) : MetricValue(0LL);
    const char* date_format = "%Y-%m-%d %H:%M";
    // The dates come from the first and last events, not from the filtered trades, so a note
    // filter does not narrow the period. They rely on `b.events` being in time order.
    m.start_date = QString::fromStdString(b.events.front().time.strftime(date_format));
    m.end_date = QString::fromStdString(b.events.back().time.strftime(date_format));

    // Without any trade the table has no flag columns, and every flag figure keeps its fallback.
    if (columns) {
        m.trades_with_sl_tp = c.both;
        m.trades_with_any_sl_or_tp = c.any;
        m.trades_without_sl_tp = c.none;
        // `columns` and `total` are separate conditions: a table may have its columns while the
        // filter has left no rows, so the divisor still needs its lower bound of 1.
        m.pct_with_sl_tp = rounded(100.0 * double(c.both) / double(std::max(total, 1LL)), 2);
        m.trades_with_sl_lost = c.sl_lost;
        m.trades_without_sl_lost = c.no_sl_lost;
        m.trades_with_tp_won = c.tp_won;
        m.trades_without_tp_won = c.no_tp_won;
        // Each share is taken over its own group, not over all trades. With 20 trades, 8 of them
        // with a stop and 2 of those lost, the result is 25.0, not 10.0.
        m.pct_sl_lost = rounded(share(c.sl_lost, c.has_sl), 2);
        m.pct_no_sl_lost = rounded(share(c.no_sl_lost, c.no_sl), 2);
        m.pct_tp_won = rounded(share(c.tp_won, c.has_tp), 2);
        m.pct_no_tp_won = rounded(share(c.no_tp_won, c.no_tp), 2);
        m.hit_sl_count = c.hit_sl;
        m.hit_tp_count = c.hit_tp;
        m.hit_sl_or_tp_count = c.hit_either;
        m.early_exit_sl_loss = c.early_sl;
        m.early_exit_tp_win = c.early_tp;
        // The base is the trades that had a stop, or a target on the next line. A trade without
        // one could not hit it and would only dilute the rate.
        m.hit_sl_rate = rounded(share(c.hit_sl, c.has_sl), 2);
        m.hit_tp_rate = rounded(share(c.hit_tp, c.has_tp), 2);
    }

    // These need no test for columns or rows: an empty average passes through `rounded` still
    // empty and reads as null.
    m.avg_risk_per_trade_pct = rounded(r.averages.avg_risk_pct, 3);
    m.avg_reward_per_trade_pct = rounded(r.averages.avg_reward_pct, 3);
    m.avg_rr_ratio = rounded(r.averages.avg_rr, 2);
    m.max_risk_single_trade_pct = rounded(r.averages.max_risk_pct_single, 3);
    m.capital_lost_to_sl_pct = rounded(r.capital_lost_sl_pct, 2);
    m.capital_lost_no_sl_pct = rounded(r.capital_lost_no_sl_pct, 2);

    m.buy_trades = sides.buy.figures.trades;
    m.sell_trades = sides.sell.figures.trades;
    // The buy and sell calls must pass their members in the same order, since the parameters are
    // matched by position only.
    assemble_side(sides.buy, m.buy_win_rate, m.buy_total_profit, m.buy_gross_profit, m.buy_gross_loss,
                  m.buy_profit_factor, m.buy_max_consecutive_wins, m.buy_max_consecutive_losses, m.buy_avg_risk_pct,
                  m.buy_avg_reward_pct, m.buy_avg_rr, m.buy_max_risk_single_pct);
    assemble_side(sides.sell, m.sell_win_rate, m.sell_total_profit, m.sell_gross_profit, m.sell_gross_loss,
                  m.sell_profit_factor, m.sell_max_consecutive_wins, m.sell_max_consecutive_losses,
                  m.sell_avg_risk_pct, m.sell_avg_reward_pct, m.sell_avg_rr, m.sell_max_risk_single_pct);

    // Both tables are built from the filtered rows, so their counts agree with `total_trades`
    // rather than with the full history.
    m.emotion_stats = emotion_breakdown(table);
    m.note_stats = note_breakdown(table, filters);
    return m;
}

// Gathers the engine's state and hands it to the overload above. `MetricsSource` holds the
// histories by reference, so they must not change during the call. Without a configuration or a
// main window the matching optional stays empty.
PerformanceMetrics get_performance_metrics(const TradingSystem& engine, const NoteFilters& filters) {
    const MetricsSource source{
        .trade_history = engine.trade_history(),
        .funding_history = engine.funding_history(),
        .contract_size = engine.config() ? std::optional<double>(engine.config()->contract_size) : std::nullopt,
        .current_file = engine.app ? engine.app->current_file() : std::nullopt,
    };
    return get_performance_metrics(source, filters);
}

}  // namespace tessaro
