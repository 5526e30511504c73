#pragma once
// Sample records shared by the benchmark programs that build trade histories.

#include "trading/records.h"

#include <QString>

#include <random>

namespace tessaro::bench {

// One closed trade drawn from `random`: a random side, an entry from 2000.0 to 2099.9, a lot of
// 0.01 to 0.10, a profit from `profit_low_cents` to 40 USD above it, a stop-loss 5 away in two
// trades out of three and a take-profit 10 away in one out of two. Id, times, notes and prices
// of the close are the caller's. The draws always come in the same order, so a seed gives the
// same history.
inline ClosedTradeRecord random_closed_trade(std::mt19937& random, int index, int profit_low_cents) {
    ClosedTradeRecord t;
    const bool buy = random() % 2;
    t.type = buy ? QStringLiteral("buy") : QStringLiteral("sell");
    t.open_price = 2000.0 + double(random() % 1000) / 10;
    t.lot_size = 0.01 * double(1 + random() % 10);
    t.trade_id = QString::number(index);
    t.profit = double(int(random() % 4001) + profit_low_cents) / 100;
    if (random() % 3) t.stop_loss = *t.open_price + (buy ? -5.0 : 5.0);
    if (random() % 2) t.take_profit = *t.open_price + (buy ? 10.0 : -10.0);
    return t;
}

// Trade `index` of a sample history from `start`: `random_closed_trade` with profits from -19 to
// +21 USD, closed 7 minutes after the trade before it, opened with the note "Setup <index mod 40>".
inline ClosedTradeRecord sample_history_trade(std::mt19937& random, int index, const DateTime& start) {
    ClosedTradeRecord t = random_closed_trade(random, index, -1900);
    t.close_time = start.add_micros(int64_t(index + 1) * 7 * MICROS_PER_MINUTE);
    t.open_note = QStringLiteral("Setup %1").arg(index % 40);
    return t;
}

// A deposit of `amount` USD at `time`.
inline FundingRecord sample_deposit(double amount, const DateTime& time) {
    FundingRecord deposit;
    deposit.type = QStringLiteral("Nạp vốn");
    deposit.amount = amount;
    deposit.time = time;
    return deposit;
}

}  // namespace tessaro::bench
