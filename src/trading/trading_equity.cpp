// Lot sizing from the stop distance, and the fresh equity snapshot an order is admitted against.

#include "platform/base/core_log.h"
#include "trading/order_execution_p.h"
#include "trading/rounding.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <QLatin1StringView>

#include <cmath>

namespace tessaro {

using detail::margin_level_of;
using detail::or_zero;

double TradingSystem::calculate_lot_size(double price, std::optional<double> stop_loss) const {
    if (!stop_loss || *stop_loss == 0 || *stop_loss == price) return lot_size;
    const double risk = std::max(0.0, account_balance * risk_per_trade);
    const double price_diff = std::fabs(price - *stop_loss);
    if (risk <= 0 || price_diff <= 0) return lot_size;
    const double risk_per_lot = _price_move_value_usd(price_diff, 1.0);
    if (risk_per_lot <= 0) return lot_size;
    const double raw_lot = risk / risk_per_lot;
    const double step = _config && _config->lot_size != 0 ? _config->lot_size : DEFAULT_LOT_STEP;
    const int decimals = step < DEFAULT_LOT_STEP ? 3 : 2;
    // The guard keeps a raw lot that is a whole number of steps on that count (0.29 / 0.01 falls
    // a hair short of 29 in binary).
    const double lot = std::floor((raw_lot + LOT_STEP_GUARD) / step) * step;
    return std::max(step, round_half_even(lot, decimals));
}

std::shared_ptr<EquityInfo> TradingSystem::_equity_snapshot_for_order() {
    const auto challenge_running = [&] { return app && _fund_challenge_enabled; };

    EquityInfo base = _last_equity_info ? *_last_equity_info : EquityInfo{};
    if (base.empty()) {
        double balance_value = account_balance;
        if (challenge_running()) {
            const FundChallengeFigures figures = _order_fund_challenge_figures();
            balance_value = or_zero(figures.initial_capital) + or_zero(figures.closed_profit);
        }
        base = EquityInfo{};
        base.equity = balance_value;
        base.unrealized = 0.0;
    }

    try {
        double balance_component = or_zero(base.equity) - or_zero(base.unrealized);
        // The fund account's balance is the last equity less the last unrealised profit.
        if (!challenge_running()) balance_component = account_balance;

        const std::vector<UnrealizedRow> fresh_rows = calculate_unrealized_profit();
        const bool is_fund_account = _fund_margin_mode_enabled();
        double fresh_unrealized = 0.0;
        size_t open_index = 0;
        for (const auto& pos : _positions) {
            if (pos.status.value_or(QString()) != QLatin1StringView("open")) continue;
            // A position of the other account still takes its row.
            if (_is_fund_margin_position(pos) == is_fund_account && open_index < fresh_rows.size())
                fresh_unrealized += or_zero(fresh_rows[open_index].net_profit);
            ++open_index;
        }
        const double used_margin = _hedged_used_margin(_margin_positions_for_active_account());
        const double fresh_equity = balance_component + fresh_unrealized;

        auto fresh = std::make_shared<EquityInfo>(base);
        fresh->equity = fresh_equity;
        fresh->unrealized = fresh_unrealized;
        fresh->used_margin = used_margin;
        fresh->available_margin = fresh_equity - used_margin;
        fresh->margin_level = margin_level_of(fresh_equity, used_margin);
        _last_equity_info = fresh;
        return fresh;
    } catch (...) {
        // The stored record stays as it was.
        log_caught_failure("TradingSystem::_fresh_equity_snapshot_for_order");
        return std::make_shared<EquityInfo>(base);
    }
}

}  // namespace tessaro
