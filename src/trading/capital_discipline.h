#pragma once
// Capital discipline: the records of the trader's risk profile and funding recommendation, the
// status of the day's funding cycle, the withdrawal's amount prompt, and the stateless
// deposit-limit ladder that the engine, the onboarding survey and the wallet share. The ladder
// never fails on its inputs: unreadable amounts count as 0.0, unreadable levels as 1 and an
// empty profile as FOUNDATION.

#include "platform/ini/text_forms.h"
#include "support/time_utils.h"
#include "trading/ordered_map.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace tessaro {

class CurrencyConverter;

// A loosely typed answer of the risk-profile maps: null, a truth value, a whole number, a decimal
// or a text (numbers may come as texts holding them).
using ProfileValue = ini::ScalarValue;
// The answers in their own order.
using ProfileResponses = OrderedMap<QString, ProfileValue>;

// False for null, false, zero and the empty text.
bool profile_value_truthy(const ProfileValue& value);
// The text form: "None", "True"/"False", the digits, the shortest decimal ("2500.0"), the text.
QString profile_value_text(const ProfileValue& value);
// The value as a decimal; fails with tessaro::Error "Not a decimal number: <text>" for a text
// that holds none, and for null.
double profile_value_float(const ProfileValue& value);
// The value as a whole number: a decimal is truncated toward zero, a text must spell an integer
// (blanks around allowed); absent when it cannot be converted.
std::optional<long long> profile_value_int(const ProfileValue& value);

// The trader's risk profile with the inputs of the funding recommendation, as the recommendation
// writes it. The onboarding survey may store its own answers here: keys outside the record go to
// `extra`, in their order.
struct UserRiskProfile {
    std::optional<double> income;
    std::optional<double> assets;
    std::optional<double> real_usd;
    std::optional<double> funding_reference;
    std::optional<QString> funding_source;
    std::optional<QString> risk_level;
    std::optional<double> risk_factor;
    std::optional<double> exp_factor;
    std::optional<QString> profile;
    std::optional<long long> funding_policy_version;
    ProfileResponses extra;

    // Every key it holds with its value: the record's keys in order, then the others.
    ProfileResponses items() const;
    bool empty() const { return items().empty(); }
    bool operator==(const UserRiskProfile&) const = default;
};

// What the funding recommendation returns (each the engine attribute of the same name).
struct FundingRecommendation {
    double funding_reference = 0.0;
    double deposit_limit_per_transaction = 0.0;
    double recommended_max_fund = 0.0;
    double recommended_loss_per_order = 0.0;  // percent
    double max_fund_after_call_base = 0.0;
    bool operator==(const FundingRecommendation&) const = default;
};

// The current funding cycle of the capital-discipline day (USD amounts).
struct FundingCycleStatus {
    long long cycle = 1;                // 1 to FUNDING_MAX_CYCLES_PER_DAY
    long long completed = 0;            // cycles completed today
    double limit = 0.0;                 // the live deposit limit
    double used = 0.0;                  // new money of this cycle
    double withdrawal_credit = 0.0;
    double remaining_new = 0.0;         // limit - used, at least 0
    double gross_capacity = 0.0;        // remaining_new + withdrawal_credit; not reduced by `locked`
    bool locked = false;                // deposits refused now
    bool operator==(const FundingCycleStatus&) const = default;
};

// A deposit or trading-entry lock as the trader is told it at a moment. The day roll drops every
// capital lock at the next local midnight, so the lock is over at the earlier of its own end and
// that midnight; whatever tells its time left (the stop-out's report, the wallet's badge, the
// locked BUY and SELL, a refusal) counts to `end`, and no lock is announced for longer than it
// holds.
struct CapitalLockTerm {
    DateTime end;
    // Set for the rest of the day by a cooldown tables' step without minutes (the fifth margin
    // call of a day, the day's last funding cycle): told "until tomorrow" rather than counted
    // down. A cooldown of minutes is never one, also when it ends exactly at midnight.
    bool for_the_day = false;
    // A cooldown of minutes whose own end lies past the midnight that ends it.
    bool cut_at_midnight = false;
    bool operator==(const CapitalLockTerm&) const = default;
};
CapitalLockTerm capital_lock_term(DateTime end, bool for_the_day, DateTime now);

// The modal number input of a withdrawal, as the user interface shows it (texts already in the
// interface language, limits in units of the currency).
struct AmountPromptRequest {
    QString title;
    QString label;
    double value = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    int decimals = 2;
    // The maximum as the label names it (amount and unit): the dialog names it when it refuses a
    // larger amount.
    QString maximum_text;
};

// The largest amount with `decimals` decimals that is not above `amount`: the most an amount box
// with that many decimals may book without passing a limit of `amount`.
double amount_limit_in_steps(double amount, int decimals);
// A limit of `limit_usd` as an amount box in `currency` (the display currency when empty) takes
// it: converted, then floored to that currency's decimals.
double amount_limit_shown(const CurrencyConverter& converter, double limit_usd, const QString& currency = {});
// The money text of `amount_limit_shown`. Every text that names a funding limit or what is left
// of one writes it so: a figure named is one the box takes, never one rounded past the limit.
QString amount_limit_text(const CurrencyConverter& converter, double limit_usd, const QString& currency = {});
// The smallest deposit an amount box in `currency` (the display currency when empty) takes:
// SMALLEST_DEPOSIT_USD converted, then rounded up to that currency's decimals (0.01 €, 264 ₫).
double smallest_deposit_shown(const CurrencyConverter& converter, const QString& currency = {});
// Whether `left_usd` of a funding cycle can take no deposit in `currency`: the box takes less of
// it (amount_limit_shown) than its smallest deposit.
bool below_smallest_deposit(const CurrencyConverter& converter, double left_usd, const QString& currency = {});
// Set by the user interface; returns the confirmed number, or absent when the user cancelled.
// The engine runs without one: a withdrawal that would ask then counts as cancelled.
using AmountPrompt = std::function<std::optional<double>(const AmountPromptRequest&)>;

// ---- The deposit-limit ladder ------------------------------------------------------------

// The profile as the ladder reads it: FOUNDATION for an empty one, else upper-cased (blanks kept).
QString _funding_normalise_profile(const QString& profile);
// The level as a whole number clamped to 1..6; 1 when it cannot be converted.
int _funding_normalise_level(const ProfileValue& level);
// The default reference of a (normalised) profile; 1000.0 for a name the table lacks.
double _funding_default_reference(const QString& normalised_profile);

// (reference in USD, source tag): "real_deposit", "income+assets", "income", "assets", "default".
std::pair<double, QString> _funding_reference_for_profile(const QString& profile, const ProfileValue& income_usd = 0.0,
                                                          const ProfileValue& assets_usd = 0.0,
                                                          const ProfileValue& real_usd = 0.0);
double _funding_level_multiplier(const QString& profile, const ProfileValue& level);
// 1.0 minus the multiplier: positive when the level lowers the limit.
double _funding_level_reduction(const QString& profile, const ProfileValue& level);
// "tăng N%", "giảm N%" or "giữ nguyên", for the survey preview (not translated here).
QString _funding_level_adjustment_text(const QString& profile, const ProfileValue& level);
// The limit of one funding cycle; a reference of 0 or less (or unreadable) is the profile's default.
double _funding_deposit_limit(const QString& profile, const ProfileValue& level, const ProfileValue& reference_usd);
// The level a limit is previewed at before the trader has level progress: 6 for PRO, else 1.
int _funding_preview_level(const QString& profile);

// A penalty lock reason as settings.ini stores it: the writer's "None" for a null reason reads
// back as no reason; every other text (the empty one included) as it stands.
std::optional<QString> lock_reason_from_stored(const std::optional<QString>& stored);

}  // namespace tessaro
