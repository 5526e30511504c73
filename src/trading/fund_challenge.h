#pragma once
// The records of the fund challenge, the account run as a virtual funded account: its live
// status, the points of its equity chart, and the challenge summary with its trading-behaviour
// counters. The engine computes all of them on demand (trading_system.h, "fund challenge").

#include "support/datetime.h"
#include "support/datetime_parser.h"

#include <QDate>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaro {

class TradingHost;

namespace ini {
class IniFile;
}  // namespace ini

// The live state of the challenge account. Three shapes, each with its keys in this order:
// off (`enabled`, `status` "DISABLED"), an unusable package (`enabled`, `initial_capital` 0.0,
// `status` "INVALID_PACKAGE"), and a running challenge with all fourteen fields below. Money is
// in USD to 2 decimals, the used percentages to 4; every comparison was made on unrounded values.
struct FundChallengeStatus {
    enum class Shape { Disabled, InvalidPackage, Running };
    Shape shape = Shape::Disabled;

    bool enabled = false;
    double initial_capital = 0.0;
    double current_equity = 0.0;       // capital + closed profit + floating profit
    double daily_start_balance = 0.0;
    double closed_profit = 0.0;        // the tagged trades closed since the start
    double floating_profit = 0.0;      // every open position, tagged or not
    double daily_loss_amount = 0.0;    // negative while the equity is above the day start
    double daily_loss_used_pct = 0.0;  // likewise negative on a winning day
    double daily_loss_limit_pct = 0.0;
    double max_dd_used_pct = 0.0;      // never negative
    QString status;                    // "SAFE", "MAX_DD_BREACH" or "DAILY_LOSS_BREACH"
    QString current_date;              // ISO date, "None" for an emptied one
    QString daily_start_date;          // ISO date or "None"
    bool violation_just_detected = false;

    static FundChallengeStatus disabled();
    static FundChallengeStatus invalid_package();

    // The keys this record holds, in order (2, 3 or 14).
    std::vector<std::string_view> keys() const;
    bool operator==(const FundChallengeStatus&) const = default;
};

// One point of the challenge's equity chart; the list order is the time order.
struct EquityHistoryPoint {
    double equity = 0.0;       // USD
    double daily_floor = 0.0;  // the day start of the point's day less the daily loss limit
    bool operator==(const EquityHistoryPoint&) const = default;
};

// The moment a challenge started, from its `created_time` text: absent when the text is missing,
// empty or unreadable. Trade and position times are naive date-times; a start written with a
// zone cannot be compared with them, so such a start admits none of them.
class ChallengeStart {
public:
    ChallengeStart() = default;
    static ChallengeStart from_text(const std::optional<QString>& text);
    // The [FundChallenge] `created_time` of the settings.
    static ChallengeStart read(const ini::IniFile& settings);

    bool exists() const { return _value.has_value(); }
    const std::optional<ParsedDateTime>& value() const { return _value; }
    // At or after the start; every time is, without a start.
    bool admits(DateTime time) const {
        if (!_value) return true;
        return !_value->utc_offset_seconds && time >= _value->wall;
    }
    bool operator==(const ChallengeStart& other) const;

private:
    std::optional<ParsedDateTime> _value;
};

// Profit of the tagged trades per replay day, in the order each day first occurs.
using DailyProfit = std::vector<std::pair<QDate, double>>;

// The figures of the challenge's trades. The summary of "NO_TRADES_YET" has every key but
// `daily_profit` (25 keys) with zero figures; that of "IN_PROGRESS" has all 26. Rounded figures:
// money, percentages, lots and ratios to 2 decimals, `sl_tp_usage_pct` to 1.
struct FundChallengeSummary {
    double profit_usd = 0.0;
    double profit_pct = 0.0;
    long long trading_days = 0;
    long long total_trades = 0;
    long long win_count = 0;
    long long loss_count = 0;          // every trade that is no win, break-even included
    double winrate = 0.0;
    double best_day_profit_usd = 0.0;
    double best_day_profit_pct = 0.0;
    double worst_day_loss_usd = 0.0;
    double worst_day_loss_pct = 0.0;
    double consistency_rule_pct = 0.0;  // best day's share of the total profit
    long long max_consecutive_losses = 0;
    std::optional<DailyProfit> daily_profit;  // unrounded; absent in "NO_TRADES_YET"
    double sl_tp_usage_pct = 0.0;
    double avg_lot = 0.0;
    double max_lot = 0.0;
    double lot_consistency_ratio = 0.0;
    double rrr = 0.0;
    double max_risk_usd = 0.0;
    double max_risk_pct = 0.0;
    bool behavior_tracking_enabled = true;
    long long revenge_trade_signals = 0;
    long long quick_reentry_after_loss_count = 0;
    long long risk_increase_after_loss_count = 0;
    long long overtrading_events = 0;

    std::vector<std::string_view> keys() const;
    bool operator==(const FundChallengeSummary&) const = default;
};

// The state of the running challenge. Keys by status, in order: "DISABLED" `enabled`, `status`;
// "INVALID_PACKAGE" and "NO_CREATED_TIME" `enabled`, `initial_capital`, `status`;
// "NO_TRADES_YET" `enabled`, `initial_capital`, `created_time`, `summary`, `status`;
// "IN_PROGRESS" `enabled`, `initial_capital`, `package`, `created_time`, `summary`, `status`.
struct FundChallengeMetrics {
    bool enabled = false;
    // The package capital: 0.0 for an unusable package, unrounded without a start time, to 2
    // decimals once there is one.
    double initial_capital = 0.0;
    QString package;                              // the setting as stored ("IN_PROGRESS")
    std::optional<ParsedDateTime> created_time;   // the parsed start
    std::optional<FundChallengeSummary> summary;
    QString status;

    std::vector<std::string_view> keys() const;
};

namespace detail {

// The challenge capital and its two loss limits (percent) as the settings hold them.
struct FundLimits {
    double initial_capital = 0.0;
    double max_loss_pct = 0.0;
    double daily_loss_pct = 0.0;
};

// The closed profit of the challenge trades among the first `counted` records of the history,
// for one start. The history's revision and the last record counted are kept to notice a
// history that was replaced rather than extended (the record also for lists set directly).
struct FundClosedProfitTally {
    bool valid = false;
    uint64_t history_revision = 0;
    ChallengeStart start;
    // The `created_time` text `start` was read from, once a check has read it: a step whose text
    // is the same takes `start` without reading the text again.
    bool start_text_known = false;
    std::optional<QString> start_text;
    size_t counted = 0;
    std::optional<QString> last_trade_id;
    std::optional<DateTime> last_real_close_time;
    std::optional<DateTime> last_close_time;
    std::optional<double> last_profit;
    double total = 0.0;
};

// What the real-time check last read of [FundChallenge]: kept while the settings object and its
// contents stay the same, so that a replay tick reads no setting.
struct FundCheckRead {
    const ini::IniFile* settings = nullptr;
    uint64_t revision = 0;
    bool valid = false;
    bool section = false;
    bool enabled = false;
    std::optional<FundLimits> limits;
    std::optional<QString> created;
};

// Quotes and times at which the real-time check surely finds no breach, worked out by the last
// check that found none: its equity less the lower of the two floors, shared out over what the
// open positions lose per unit of the bid (buys) and of the ask (the others), with room for the
// cents each position's value is rounded to. Inside it, and on the same replay day (a new day
// moves the day start), the check would find what it found. Its state is the positions, the
// history, the day start, the symbol's basis and the settings contents it was worked out from.
struct FundQuietBand {
    bool valid = false;
    // Every quote of every day: the check returns at once (no host, no section, the challenge off).
    bool everywhere = false;
    double bid_floor = 0.0;
    double ask_ceiling = 0.0;
    int64_t day_begin_micros = 0;
    int64_t day_end_micros = 0;
    const TradingHost* host = nullptr;
    const ini::IniFile* settings = nullptr;
    uint64_t settings_revision = 0;
    size_t history_size = 0;
    uint64_t history_revision = 0;
};

}  // namespace detail
}  // namespace tessaro
