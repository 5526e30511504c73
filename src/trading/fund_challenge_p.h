#pragma once
// Private to the fund-challenge computations: how they read the challenge settings and the
// records, the rows and entries the summary gathers, and the behaviour counting.

#include "support/datetime.h"
#include "support/json.h"
#include "trading/fund_challenge.h"
#include "trading/fund_challenge_section.h"
#include "trading/records.h"

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace tessaro {

class TradingSystem;

namespace detail {

const QString& fund_section();
QString fund_key(std::string_view key);

// The capital of a package text: its first white-space separated word without commas, read as
// a decimal number ("5,000 USD" is 5000). Absent when there is no word or it is no number.
std::optional<double> package_capital(const QString& package);

// Absent when the package or either limit cannot be read as a number.
std::optional<FundLimits> read_fund_limits(const ini::IniFile& settings);
// One limit, `fallback` when the key is missing; absent when its text is no number.
std::optional<double> read_fund_number(const ini::IniFile& settings, std::string_view key, double fallback);

// Whether the notes carry the challenge tag: open, close and older records' `note` of a trade;
// `note` and an older `open_note` of a position.
bool has_fund_tag(const ClosedTradeRecord& trade);
bool has_fund_tag(const PositionRecord& pos);
// A trade of the running challenge: closed on the wall clock at or after the start and tagged.
bool is_counted_challenge_trade(const ClosedTradeRecord& trade, const ChallengeStart& start);

// The real-time check's verdict on `equity`: the breach's reason ("Max Loss (12.00% > 10.0%)",
// the maximum loss first), or none. A day start of 0 or less has no daily limit.
std::optional<QString> fund_breach(const FundLimits& limits, double day_start, double equity);

// The quotes inside which an equity of `equity` at `bid` / `ask` stays above both floors, the
// room shared out over what `valued` positions lose per unit the bid falls (`per_bid`, buys) and
// the ask rises (`per_ask`, the others), with a cent each for their rounding; none when there is
// no room.
struct FundQuoteBounds {
    double bid_floor = 0.0;
    double ask_ceiling = 0.0;
};
std::optional<FundQuoteBounds> fund_quote_bounds(const FundLimits& limits, double day_start, double equity,
                                                 double per_bid, double per_ask, size_t valued, double bid, double ask);

// Sum of `net_profit` over the engine's valued open positions, a missing one counting as 0.0;
// 0.0 when the valuation fails.
double floating_profit(TradingSystem& engine);

// The ISO calendar form "YYYY-MM-DD".
QString iso_date(const QDate& date);

// The challenge summary's tolerant number reader: null, the empty text and anything that is not
// a number, or a text that is not one decimal number apart from blanks around it, give 0.0.
double safe_float(const json::Value& value);
double safe_float(const std::optional<double>& value);
// A key of a record read by `safe_float`, or its older name, kept among the unknown keys, when
// the current key holds nothing (records read from files hold a null for a missing key).
double current_or_older(const std::optional<double>& current, const ExtraKeys& extra, std::string_view older_key);
// An unknown key of a record by `safe_float`; absent when the record does not have the key.
std::optional<double> extra_number(const ExtraKeys& extra, std::string_view key);

// One closed challenge trade as the summary and the behaviour counters take it.
struct ChallengeTradeRow {
    QString trade_id;
    double profit = 0.0;                 // USD
    std::optional<DateTime> close_dt;    // replay close
    std::optional<DateTime> real_open_dt;
    DateTime real_close_dt;
    double lot = 0.0;
    double planned_risk_usd = 0.0;
    double sl_val = 0.0;                 // 0.0: no stop-loss
    double tp_val = 0.0;                 // 0.0: no take-profit
    double entry_val = 0.0;
    QString asset;                       // the symbol its risk is converted from
};

// One opening of the challenge, and the close of one losing challenge trade (wall clock).
struct BehaviorEntry {
    QString trade_id;
    DateTime open_dt;
    double lot = 0.0;
    double risk = 0.0;  // USD
};
struct LossEvent {
    DateTime close_dt;
    double lot = 0.0;
    double risk = 0.0;
};

// Stable sorts, earliest first.
void sort_behavior_entries(std::vector<BehaviorEntry>& entries);
void sort_loss_events(std::vector<LossEvent>& events);

// The behaviour settings after their bounds and fallbacks (the public reader's record).
using BehaviourSettings = FundBehaviourSettings;
// Fails with the settings object's error for a `behavior_tracking` that is no boolean word.
bool read_behavior_tracking(const ini::IniFile& settings);
BehaviourSettings read_behaviour_settings(const ini::IniFile& settings);

struct BehaviourCounters {
    long long revenge_trade_signals = 0;
    long long quick_reentry_after_loss_count = 0;
    long long risk_increase_after_loss_count = 0;
    long long overtrading_events = 0;
    bool operator==(const BehaviourCounters&) const = default;
};

// The openings of the challenge: the closed rows with a wall-clock open time, then the tagged
// open positions opened since the start, in list order.
std::vector<BehaviorEntry> behavior_entries(const std::vector<ChallengeTradeRow>& rows, const ChallengeStart& start,
                                            const TradingSystem& engine);
// Quick re-entries after a loss, those with a larger risk or lot, and bursts of openings. All
// four are 0 with tracking off and when the counting fails.
BehaviourCounters count_behaviour(std::vector<BehaviorEntry> entries, const std::vector<ChallengeTradeRow>& rows,
                                  const BehaviourSettings& settings);

}  // namespace detail
}  // namespace tessaro
