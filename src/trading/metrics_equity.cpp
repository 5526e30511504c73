// Capital flows, balances, the equity curve with its drawdown, and the curve of a filtered view.
#include "trading/constants.h"
#include "trading/metrics_constants.h"
#include "trading/performance_metrics_p.h"
#include "trading/trading_system.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace tessaro::detail {

namespace {

// Deposits and withdrawals with a time; balance-protection money is booked to its trade instead.
void append_funding_events(const std::vector<FundingRecord>& funding_history, std::vector<EquityEvent>& events) {
    for (const FundingRecord& record : funding_history) {
        if (!record.time || !record.amount || TradingSystem::_is_balance_protection_record(record)) continue;
        EquityEvent event;
        event.time = *record.time;
        event.type = EquityEvent::Type::Funding;
        event.amount = *record.amount;
        events.push_back(std::move(event));
    }
}

EquityEvent trade_event(const ClosedTradeRecord& trade, size_t trade_index, const ProtectionByTrade& protection) {
    EquityEvent event;
    event.trade_index = trade_index;
    event.time = *trade.close_time;
    event.type = EquityEvent::Type::Trade;
    event.profit = trade.profit.value_or(0.0) + protection.value(trade.trade_id.value_or(QString()));
    event.stopout_batch_id = trade.stopout_batch_id.value_or(QString());
    return event;
}

// Equal times keep the order of appending: funding before trades, each in history order.
void sort_by_time(std::vector<EquityEvent>& events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const EquityEvent& a, const EquityEvent& b) { return a.time < b.time; });
}

std::vector<EquityEvent> ordered_and_collapsed(std::vector<EquityEvent> events) {
    sort_by_time(events);
    return _collapse_stopout_events(events, &EquityEvent::profit);
}

// The place of each sorted event on the collapsed curve: every event of a stop-out batch takes the
// place of the batch's first event, as the collapse merges them.
std::vector<size_t> collapsed_positions(const std::vector<EquityEvent>& sorted) {
    std::vector<size_t> positions;
    positions.reserve(sorted.size());
    QHash<QString, size_t> batch_position;
    size_t next = 0;
    for (const EquityEvent& event : sorted) {
        const QString batch = event.stopout_batch_id.value_or(QString());
        if (!batch.isEmpty()) {
            const auto it = batch_position.constFind(batch);
            if (it != batch_position.constEnd()) {
                positions.push_back(*it);
                continue;
            }
            batch_position.insert(batch, next);
        }
        positions.push_back(next++);
    }
    return positions;
}

// The deposit or withdrawal at each point of a curve built from `events`.
std::vector<double> funding_points(const std::vector<EquityEvent>& events) {
    std::vector<double> funding;
    funding.reserve(events.size());
    for (const EquityEvent& event : events)
        funding.push_back(event.type == EquityEvent::Type::Funding ? event.amount : 0.0);
    return funding;
}

// The running balance after each event, from `start`.
std::vector<double> running_balance(const std::vector<EquityEvent>& events, double start) {
    std::vector<double> curve;
    curve.reserve(events.size());
    double balance = start;
    for (const EquityEvent& event : events) {
        balance += event.type == EquityEvent::Type::Funding ? event.amount : event.profit;
        curve.push_back(balance);
    }
    return curve;
}

}  // namespace

Balances collect_balances(const MetricsSource& source) {
    Balances b;
    for (const FundingRecord& record : source.funding_history) {
        const double amount = record.amount.value_or(0.0);
        if (amount > 0 && !TradingSystem::_is_balance_protection_record(record)) b.total_deposited.add(amount);
    }
    for (const FundingRecord& record : source.funding_history) {
        const double amount = record.amount.value_or(0.0);
        if (amount < 0 && !TradingSystem::_is_balance_protection_record(record))
            b.total_withdrawn.add(std::abs(amount));
    }
    b.von_goc = b.total_deposited.value() - b.total_withdrawn.value();
    b.von_goc_is_integer = !b.total_deposited.any() && !b.total_withdrawn.any();

    for (const ClosedTradeRecord& trade : source.trade_history) b.profit_from_trades += trade.profit.value_or(0.0);
    b.profit_from_trades_is_integer = source.trade_history.empty();

    b.protection_by_trade = _balance_protection_by_trade_id(source.funding_history);
    b.current_balance = (b.von_goc + b.profit_from_trades) + b.protection_by_trade.total();
    b.current_balance_is_integer =
        b.von_goc_is_integer && b.profit_from_trades_is_integer && b.protection_by_trade.empty();

    b.contract_size = source.contract_size.value_or(DEFAULT_CONTRACT_SIZE);

    append_funding_events(source.funding_history, b.events);
    for (size_t i = 0; i < source.trade_history.size(); ++i)
        if (source.trade_history[i].close_time)
            b.events.push_back(trade_event(source.trade_history[i], i, b.protection_by_trade));
    b.balance_before_trade.assign(source.trade_history.size(), std::numeric_limits<double>::quiet_NaN());
    return b;
}

Drawdown largest_drawdown(std::span<const double> curve, std::span<const double> funding) {
    Drawdown dd;
    if (curve.empty()) return dd;
    double peak = curve[0];
    for (size_t i = 0; i < curve.size(); ++i) {
        if (i > 0 && i < funding.size()) peak += funding[i];
        peak = std::max(peak, curve[i]);
        const double gap = peak - curve[i];
        if (i == 0 || gap - dd.max_abs > SAME_FALL_RELATIVE_TOLERANCE * dd.max_abs) {
            dd.max_abs = gap;
            dd.index = i;
            dd.peak_at_max = peak;
        }
    }
    return dd;
}

void build_equity_curve(Balances& b) {
    sort_by_time(b.events);
    const std::vector<size_t> positions = collapsed_positions(b.events);
    std::vector<EquityEvent> collapsed = _collapse_stopout_events(b.events, &EquityEvent::profit);
    b.equity_curve = running_balance(collapsed, 0.0);
    // Funding at the same moment as a trade was sorted before it, so it counts before the trade.
    for (size_t i = 0; i < b.events.size(); ++i) {
        const EquityEvent& event = b.events[i];
        if (event.type != EquityEvent::Type::Trade || event.trade_index >= b.balance_before_trade.size()) continue;
        b.balance_before_trade[event.trade_index] = positions[i] == 0 ? 0.0 : b.equity_curve[positions[i] - 1];
    }
    b.events = std::move(collapsed);
    b.time_points.clear();
    b.time_points.reserve(b.events.size());
    for (const EquityEvent& event : b.events) b.time_points.push_back(event.time);

    const Drawdown dd = largest_drawdown(b.equity_curve, funding_points(b.events));
    b.max_dd_abs = dd.max_abs;
    b.max_dd_pct = dd.max_abs > 0 && is_measurable_balance(dd.peak_at_max) ? dd.max_abs / dd.peak_at_max * 100 : 0.0;
}

FilteredView filtered_view(const TradeStatsFrame& table, const MetricsSource& source, const Balances& balances) {
    FilteredView view;
    if (table.rows.empty()) return view;

    std::unordered_set<int64_t> selected_close_times;
    for (const TradeStatsRow& row : table.rows)
        if (row.close_time) selected_close_times.insert(row.close_time->micros());

    std::vector<EquityEvent> events;
    append_funding_events(source.funding_history, events);
    // By close time, not by identity: a trade closed together with a selected one is on the curve.
    for (size_t i = 0; i < source.trade_history.size(); ++i) {
        const ClosedTradeRecord& trade = source.trade_history[i];
        if (trade.close_time && selected_close_times.contains(trade.close_time->micros()))
            events.push_back(trade_event(trade, i, balances.protection_by_trade));
    }
    if (events.empty()) return view;

    events = ordered_and_collapsed(std::move(events));
    const Drawdown dd = largest_drawdown(running_balance(events, balances.von_goc), funding_points(events));
    view.max_dd_abs = dd.max_abs;
    // Against the account's net capital; without a cent of it there is nothing to measure against.
    if (view.max_dd_abs > 0 && is_measurable_balance(balances.von_goc))
        view.max_dd_pct = view.max_dd_abs / balances.von_goc * 100;
    for (const TradeStatsRow& row : table.rows) view.net_profit += row.profit;
    return view;
}

}  // namespace tessaro::detail
