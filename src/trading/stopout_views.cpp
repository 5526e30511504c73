/*
 * Sums the balance-protection records of a funding history per trade id, using a hash from id to
 * vector slot so entries keep first-seen order.
 */
#include "trading/stopout_views.h"

#include "trading/trading_system.h"

namespace tessaro {

void ProtectionByTrade::add(const QString& trade_id, double amount) {
    const auto it = _index.constFind(trade_id);
    if (it != _index.constEnd()) {
        _entries[*it].second += amount;
        return;
    }
    // The size before the append is the new entry's slot, so this must precede the emplace_back.
    _index.insert(trade_id, _entries.size());
    // Adding to 0.0 turns a first amount of -0.0 into 0.0.
    _entries.emplace_back(trade_id, 0.0 + amount);
}

double ProtectionByTrade::value(const QString& trade_id) const {
    const auto it = _index.constFind(trade_id);
    return it == _index.constEnd() ? 0.0 : _entries[*it].second;
}

double ProtectionByTrade::total() const {
    double sum = 0.0;
    for (const auto& entry : _entries) sum += entry.second;
    return sum;
}

ProtectionByTrade _balance_protection_by_trade_id(const std::vector<FundingRecord>& funding_history) {
    ProtectionByTrade protection;
    for (const FundingRecord& record : funding_history) {
        if (!TradingSystem::_is_balance_protection_record(record)) continue;
        const QString trade_id = record.trade_id.value_or(QString());
        if (trade_id.isEmpty()) continue;
        // An absent amount still creates the id's entry, so size() counts it.
        protection.add(trade_id, record.amount.value_or(0.0));
    }
    return protection;
}

ProtectionByTrade TradingSystem::_balance_protection_by_trade_id() const {
    // Unqualified, the name would find this member, which takes no arguments.
    return tessaro::_balance_protection_by_trade_id(_funding_history);
}

}  // namespace tessaro
