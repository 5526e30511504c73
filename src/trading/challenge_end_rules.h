#pragma once
// The rules that end a fund challenge after a closed trade, read from [FundChallenge], and the
// decision they give on the challenge summary: passed, failed at the deadline, or going on.

#include "trading/fund_challenge_section.h"

#include <QString>

#include <optional>
#include <set>

namespace tessaro {

namespace ini {
class IniFile;
}

struct FundEndRules {
    double profit_target = 10.0;      // percent of the capital
    double consistency_limit = 40.0;  // largest share of the profit one day may carry, percent
    long long min_trading_days = FUND_MIN_TRADING_DAYS_DEFAULT;
    // The last allowed trading day, never before the minimum.
    long long max_challenge_days = FUND_MAX_CHALLENGE_DAYS_DEFAULT;
};

// Absent when a rule is no number ("10%", "abc"): the check then does nothing for this trade.
// Each unreadable value is named once on standard error; `told` remembers which were named.
// Day counts that are no finite number take their fallbacks (4 and 30).
std::optional<FundEndRules> read_fund_end_rules(const ini::IniFile& config, std::set<QString>& told);

enum class FundEndVerdict { GoingOn, Passed, Failed };

struct FundEndDecision {
    FundEndVerdict verdict = FundEndVerdict::GoingOn;
    QString reason;  // the failure reason in the interface language of now
};

// The pass test comes first (all three met, equality passing), then the deadline.
FundEndDecision decide_fund_end(const FundEndRules& rules, long long trading_days, double profit_pct,
                                double consistency_pct);

}  // namespace tessaro
