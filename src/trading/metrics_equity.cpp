// Capital flows, balances, the equity curve with its drawdown, and the curve of a filtered view.
#include "trading/constants.h"
#include "trading/metrics_constants.h"
#include "trading/performance_metrics_p.h"
#include "trading/trading_system.h"

#include <algorithm>
#include <cmath>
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

EquityEvent trade_event(const ClosedTradeRecord& trade, const ProtectionByTrade& protection) {
    EquityEvent event;
    event.time = *trade.close_time;
    event.type = EquityEvent::Type::Trade;
    event.profit = trade.profit.value_or(0.0) + protection.value(trade.trade_id.value_or(QString()));
    event.stopout_batch_id = trade.stopout_batch_id.value_or(QString());
    return event;
}

// Equal times keep the order of appending: funding before trades, each in history order.
std::vector<EquityEvent> ordered_and_collapsed(std::vector<EquityEvent> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const EquityEvent& a, const EquityEvent& b) { return a.time < b.time; });
    return _collapse_stopout_events(events, &EquityEvent::profit);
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
    for (const ClosedTradeRecord& trade : source.trade_history)
        if (trade.close_time) b.events.push_back(trade_event(trade, b.protection_by_trade));
    return b;
}

Drawdown largest_drawdown(std::span<const double> curve) {
    Drawdown dd;
    if (curve.empty()) return dd;
    double peak = curve[0];
    for (size_t i = 0; i < curve.size(); ++i) {
        peak = std::max(peak, curve[i]);
        const double gap = peak - curve[i];
        if (gap > dd.max_abs || i == 0) {
            dd.max_abs = gap;
            dd.index = i;
            dd.peak_at_max = peak;
        }
    }
    return dd;
}

void build_equity_curve(Balances& b) {
    b.events = ordered_and_collapsed(std::move(b.events));
    b.equity_curve = running_balance(b.events, 0.0);
    b.time_points.clear();
    b.time_points.reserve(b.events.size());
    for (const EquityEvent& event : b.events) b.time_points.push_back(event.time);

    const Drawdown dd = largest_drawdown(b.equity_curve);
    b.max_dd_abs = dd.max_abs;
    b.max_dd_pct = dd.max_abs > 0 && dd.peak_at_max > 0 ? dd.max_abs / dd.peak_at_max * 100 : 0.0;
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
    for (const ClosedTradeRecord& trade : source.trade_history)
        if (trade.close_time && selected_close_times.contains(trade.close_time->micros()))
            events.push_back(trade_event(trade, balances.protection_by_trade));
    if (events.empty()) return view;

    events = ordered_and_collapsed(std::move(events));
    const Drawdown dd = largest_drawdown(running_balance(events, balances.von_goc));
    view.max_dd_abs = dd.max_abs;
    // Against the account's net capital; without positive capital there is nothing to measure
    // against, and a floor of a millionth would show billions of percent.
    if (view.max_dd_abs > 0 && balances.von_goc > 0)
        view.max_dd_pct = view.max_dd_abs / std::max(balances.von_goc, FILTERED_DRAWDOWN_CAPITAL_FLOOR) * 100;
    for (const TradeStatsRow& row : table.rows) view.net_profit += row.profit;
    return view;
}

}  // namespace tessaro::detail
