#pragma once
// The records order execution hands around: the account figures of the latest equity snapshot
// (`last_equity_info`), one valued open position (`UnrealizedRow`), and what placement reads of
// the fund challenge and of the level rules.

#include "support/datetime.h"
#include "trading/records.h"

#include <QString>

#include <optional>

namespace tessaro {

// The latest account figures of the active account, in USD. The account bar writes all of them;
// a snapshot built from nothing has no `current_time`.
struct EquityInfo {
    std::optional<double> equity;            // balance plus unrealised profit
    std::optional<double> available_margin;  // equity - used_margin
    std::optional<double> used_margin;       // hedged
    std::optional<double> unrealized;
    std::optional<double> margin_level;      // percent; +inf without used margin
    AddedKey<DateTime> current_time;         // replay time of the account bar's refresh

    bool empty() const {
        return !equity && !available_margin && !used_margin && !unrealized && !margin_level &&
               !current_time.present();
    }
    bool operator==(const EquityInfo&) const = default;
};

// One open position valued at the latest quotes. Null where the position lacks a usable entry
// price or lot size.
struct UnrealizedRow {
    std::optional<double> profit_usd;   // the quote-currency profit to the cent, in USD
    std::optional<double> profit_pips;  // price difference in ticks
    double spread_cost = 0.0;           // USD, as recorded at the opening; already in the fill price
    std::optional<double> net_profit;   // what a close at the latest quotes books, to the cent
    QString warning;                    // always empty

    bool operator==(const UnrealizedRow&) const = default;
};

// What the snapshot reads of the live fund-challenge status; absent figures count as 0.0.
struct FundChallengeFigures {
    std::optional<double> initial_capital;
    std::optional<double> closed_profit;
};

// The per-order risk limits of a level (percent of equity, USD), when the level sets them.
struct LevelRiskLimits {
    std::optional<double> max_risk_pct;
    std::optional<double> max_risk_usd;
    // The level's maximum drawdown in percent; the end of a drawdown lock restores it.
    std::optional<double> max_dd;
    // The least reward-to-risk an order may open with.
    std::optional<double> rr_open;
};

// The used margin of the active account before and after a proposed order, and the increase
// (never below 0.0).
struct NewOrderMargin {
    double used_before = 0.0;
    double used_after = 0.0;
    double increase = 0.0;

    bool operator==(const NewOrderMargin&) const = default;
};

}  // namespace tessaro
