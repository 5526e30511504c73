// Floating profit of the open positions at the latest quotes: in the quote currency, in ticks and
// in USD, with the spread cost paid at the opening. The net result is what a close at these quotes
// books: a buy was filled at the ask and a sell at the bid, so the spread is in the entry price
// already and is not taken off a second time.

#include "platform/base/core_log.h"
#include "trading/rounding.h"
#include "trading/trading_system.h"

#include <QLatin1StringView>

#include <mutex>

namespace tessaro {

namespace {

constexpr int MONEY_DECIMALS = 2;
constexpr int PIPS_DECIMALS = 1;

}  // namespace

std::vector<UnrealizedRow> TradingSystem::calculate_unrealized_profit() {
    const std::optional<double> bid = _latest_bid;
    const std::optional<double> ask = _latest_ask;
    if (_positions.empty() || !bid || !ask) return {};
    try {
        const double contract_size = _config ? _config->contract_size : DEFAULT_CONTRACT_SIZE;
        const double tick = _config ? _config->tick_size : DEFAULT_TICK_SIZE;
        const QString sym = _symbol.toUpper();

        std::lock_guard lock(positions_lock);
        // One rate for every row, looked up once.
        const auto [base, quote] = _get_base_quote(sym);
        const bool convert = quote != QLatin1StringView("USD");
        const double rate = convert ? _get_fx_rate(QStringLiteral("USD"), quote) : 1.0;

        std::vector<UnrealizedRow> rows;
        rows.reserve(_positions.size());
        for (const auto& pos : _positions) {
            if (pos.status.value_or(QString()) != QLatin1StringView("open")) continue;
            UnrealizedRow row;
            row.spread_cost = pos.spread_cost.value_or(0.0);
            if (pos.open_price) {
                // Buys are valued at the bid, everything else (a missing side included) at the ask.
                const double diff =
                    pos.type.value_or(QString()) == QLatin1StringView("buy") ? *bid - *pos.open_price : *pos.open_price - *ask;
                row.profit_pips = round_half_even(diff / tick, PIPS_DECIMALS);
                if (pos.lot_size) {
                    const double raw_quote = diff * *pos.lot_size * contract_size;
                    const double profit_quote = round_half_even(raw_quote, MONEY_DECIMALS);
                    row.profit_usd = convert ? profit_quote / rate : profit_quote;
                    // Converted before rounding, as the close converts its profit.
                    row.net_profit = round_half_even(convert && rate > 0 ? raw_quote / rate : raw_quote, MONEY_DECIMALS);
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    } catch (...) {
        // Not valued at this moment; callers allow for a list shorter than the positions.
        log_caught_failure("TradingSystem::calculate_unrealized_profit");
        return {};
    }
}

}  // namespace tessaro
