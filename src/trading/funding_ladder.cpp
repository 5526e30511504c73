/*
 * Turns loosely typed survey values into a USD deposit limit and into the figures shown for it.
 * Values are first coerced to numbers, with fallbacks for what cannot be read; a reference amount
 * is then picked from the answers, multiplied by a factor for profile and level, and raised to a
 * floor. The amount helpers cut a USD limit to the steps of a display currency, so that the text
 * shown and the end-of-cycle test rest on the same figure. The functions keep no state between
 * calls.
 */
#include "platform/base/core_log.h"
#include "trading/capital_discipline.h"

#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/text_forms.h"
#include "trading/constants.h"
#include "trading/currency_converter.h"
#include "trading/trader_profile.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

constexpr long long LONG_MAX_VALUE = std::numeric_limits<long long>::max();
constexpr long long LONG_MIN_VALUE = std::numeric_limits<long long>::min();

// A finite decimal truncated toward zero, saturated at the ends of the whole-number range (a
// clamp that follows gives the same answer as an unbounded integer would).
long long truncate_saturated(double value) {
    const double whole = std::trunc(value);
    // The range is tested before the cast, as casting a double that does not fit is undefined. The
    // upper literal becomes 2^63 as a double, the first value too large, hence >= and not >.
    if (whole >= 9223372036854775807.0) return LONG_MAX_VALUE;
    if (whole <= -9223372036854775808.0) return LONG_MIN_VALUE;
    return static_cast<long long>(whole);
}

// Digits too many for a whole number still spell one.
std::optional<long long> text_int(const QString& text) {
    long long out = 0;
    if (parse_int_strict(text.toStdString(), out)) return out;
    // Twenty nines fail the parse but match here and saturate, so a level clamp still ends at the
    // highest level, or at the lowest with a minus sign.
    static const QRegularExpression digits(QStringLiteral("^\\s*([+-]?)\\d+\\s*$"));
    const auto match = digits.match(text);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1) == QLatin1String("-") ? LONG_MIN_VALUE : LONG_MAX_VALUE;
}

// An amount of the ladder: missing, empty, zero or unreadable is 0.0.
double ladder_amount(const ProfileValue& value) {
    // Falsy values leave before the conversion, so an unanswered field is not logged as a failure.
    if (!profile_value_truthy(value)) return 0.0;
    try {
        return profile_value_float(value);
    } catch (const Error&) {
        log_caught_failure("reading a funding ladder amount");
        return 0.0;
    }
}

// A survey figure: as an amount, and never negative or not a number.
double survey_figure(const ProfileValue& value) {
    const double amount = ladder_amount(value);
    // The comparison is false for NaN as well, which therefore becomes 0.0 like a negative figure.
    return amount > 0 ? amount : 0.0;
}

double level_table_entry(const std::array<double, 6>& table, int level) {
    if (level < FUNDING_MIN_LEVEL || level > FUNDING_MAX_LEVEL) return 1.0;
    return table[size_t(level - FUNDING_MIN_LEVEL)];
}

}  // namespace

bool profile_value_truthy(const ProfileValue& value) { return ini::scalar_truthy(value); }

QString profile_value_text(const ProfileValue& value) { return ini::scalar_text(value); }

// Throws Error when the value holds no number or its text does not parse; ladder_amount turns that
// into 0.0.
double profile_value_float(const ProfileValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
    if (const auto* i = std::get_if<long long>(&value)) return double(*i);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* s = std::get_if<QString>(&value)) {
        double out = 0.0;
        if (parse_float_strict(s->toStdString(), out)) return out;
    }
    throw Error(QStringLiteral("Not a decimal number: %1").arg(profile_value_text(value)));
}

std::optional<long long> profile_value_int(const ProfileValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
    if (const auto* i = std::get_if<long long>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) {
        // NaN would pass both saturation tests and reach the cast, so non-finite values are absent
        // instead.
        if (!std::isfinite(*d)) return std::nullopt;
        return truncate_saturated(*d);
    }
    if (const auto* s = std::get_if<QString>(&value)) return text_int(*s);
    return std::nullopt;
}

ProfileResponses UserRiskProfile::items() const {
    ProfileResponses out;
    auto put = [&out](const char* key, const auto& field) {
        if (field) out.insert_or_assign(QString::fromLatin1(key), ProfileValue(*field));
    };
    put("income", income);
    put("assets", assets);
    put("real_usd", real_usd);
    put("funding_reference", funding_reference);
    put("funding_source", funding_source);
    put("risk_level", risk_level);
    put("risk_factor", risk_factor);
    put("exp_factor", exp_factor);
    put("profile", profile);
    put("funding_policy_version", funding_policy_version);
    // Unset fields get no entry. The extra keys go in last, so one that shares a name with a field
    // above replaces it.
    for (const auto& [key, value] : extra) out.insert_or_assign(key, value);
    return out;
}

// ---- The ladder ------------------------------------------------------------------------------

double amount_limit_in_steps(double amount, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // Rounds down, so a limit is never shown higher than it is: 12.345 at two decimals gives
    // 12.34. The tolerance makes up for binary error: 0.29 * 100 comes out just under 29 and would
    // otherwise lose a whole step.
    return std::floor(amount * scale + AMOUNT_STEP_TOLERANCE) / scale;
}

double amount_limit_shown(const CurrencyConverter& converter, double limit_usd, const QString& currency) {
    return amount_limit_in_steps(converter.to_display(limit_usd, currency), converter.decimals_for(currency));
}

QString amount_limit_text(const CurrencyConverter& converter, double limit_usd, const QString& currency) {
    // The formatter takes USD, so the figure already cut to the currency's steps is converted back
    // first.
    return converter.format(converter.from_display(amount_limit_shown(converter, limit_usd, currency), currency), currency);
}

double smallest_deposit_shown(const CurrencyConverter& converter, const QString& currency) {
    const double scale = std::pow(10.0, converter.decimals_for(currency));
    // Rounds up where limits round down: a converted minimum of 0.0092 at two decimals becomes
    // 0.01, an amount that can be typed.
    return std::ceil(converter.to_display(SMALLEST_DEPOSIT_USD, currency) * scale - AMOUNT_STEP_TOLERANCE) / scale;
}

bool below_smallest_deposit(const CurrencyConverter& converter, double left_usd, const QString& currency) {
    // Both sides are in display steps, so a remainder that exists in USD can still count as too
    // small in the given currency. add_funds completes the cycle on true.
    return amount_limit_shown(converter, left_usd, currency) < smallest_deposit_shown(converter, currency);
}

QString _funding_normalise_profile(const QString& profile) {
    return level_profile_or_default(profile).toUpper();
}

int _funding_normalise_level(const ProfileValue& level) {
    const std::optional<long long> whole = profile_value_int(level);
    if (!whole) return FUNDING_MIN_LEVEL;
    // Clamped before narrowing to int, since a saturated value would not fit.
    return int(std::clamp<long long>(*whole, FUNDING_MIN_LEVEL, FUNDING_MAX_LEVEL));
}

// Expects the upper-case name from _funding_normalise_profile, as the match is case-sensitive; an
// unknown name gets the first table entry.
double _funding_default_reference(const QString& normalised_profile) {
    for (const auto& entry : FUNDING_DEFAULT_REFERENCE_USD)
        if (normalised_profile == QLatin1String(entry.profile.data(), qsizetype(entry.profile.size())))
            return entry.usd;
    return FUNDING_DEFAULT_REFERENCE_USD[0].usd;
}

std::pair<double, QString> _funding_reference_for_profile(const QString& profile, const ProfileValue& income_usd,
                                                          const ProfileValue& assets_usd,
                                                          const ProfileValue& real_usd) {
    const QString name = _funding_normalise_profile(profile);
    const double income = survey_figure(income_usd);
    const double assets = survey_figure(assets_usd);
    const double real = survey_figure(real_usd);

    // The experienced profiles go by their real deposit only.
    if (name == QLatin1String(DISCIPLINED_PROFILE) || name == QLatin1String(PRO_PROFILE)) {
        // The minimum lifts a small real deposit, while the table default is returned as it
        // stands.
        if (real > 0) return {std::max(FUNDING_MIN_REFERENCE_USD, real), QStringLiteral("real_deposit")};
        return {_funding_default_reference(name), QStringLiteral("default")};
    }
    // With both figures known the shares are added; a single figure has its own share, so a
    // missing answer is not counted as zero in the sum.
    if (income > 0 && assets > 0) {
        const double value = income * FOUNDATION_INCOME_WITH_ASSETS_SHARE + assets * FOUNDATION_ASSET_SHARE;
        return {std::max(FUNDING_MIN_REFERENCE_USD, value), QStringLiteral("income+assets")};
    }
    if (income > 0)
        return {std::max(FUNDING_MIN_REFERENCE_USD, income * FOUNDATION_INCOME_ONLY_SHARE), QStringLiteral("income")};
    if (assets > 0)
        return {std::max(FUNDING_MIN_REFERENCE_USD, assets * FOUNDATION_ASSETS_ONLY_SHARE), QStringLiteral("assets")};
    return {_funding_default_reference(QString::fromLatin1(DEFAULT_TRADER_PROFILE)), QStringLiteral("default")};
}

double _funding_level_multiplier(const QString& profile, const ProfileValue& level) {
    const QString name = _funding_normalise_profile(profile);
    const int lvl = _funding_normalise_level(level);
    // The level has no effect on this profile.
    if (name == QLatin1String(PRO_PROFILE)) return 1.0;
    if (name == QLatin1String(DISCIPLINED_PROFILE)) return level_table_entry(DISCIPLINED_LEVEL_MULTIPLIER, lvl);
    return level_table_entry(FOUNDATION_LEVEL_MULTIPLIER, lvl);
}

double _funding_level_reduction(const QString& profile, const ProfileValue& level) {
    // Negative when the level raises the limit: a multiplier of 1.2 gives about -0.2.
    return 1.0 - _funding_level_multiplier(profile, level);
}

QString _funding_level_adjustment_text(const QString& profile, const ProfileValue& level) {
    // Halves go to the even neighbour (the default rounding mode).
    const long long delta = std::llrint((_funding_level_multiplier(profile, level) - 1.0) * 100.0);
    // The word carries the direction, so the number is shown unsigned: 0.75 gives -25 and reads
    // "giảm 25%".
    if (delta > 0) return QStringLiteral("tăng %1%").arg(delta);
    if (delta < 0) return QStringLiteral("giảm %1%").arg(-delta);
    return QStringLiteral("giữ nguyên");
}

double _funding_deposit_limit(const QString& profile, const ProfileValue& level, const ProfileValue& reference_usd) {
    const QString name = _funding_normalise_profile(profile);
    double reference = ladder_amount(reference_usd);
    // Catches negative references too, which ladder_amount lets through.
    if (reference <= 0) reference = _funding_default_reference(name);
    const double calculated = reference * _funding_level_multiplier(name, level);
    const double floor =
        name == QLatin1String(DEFAULT_TRADER_PROFILE) ? FOUNDATION_MIN_DEPOSIT_USD : FUNDING_MIN_REFERENCE_USD;
    // A reference of 1000 at multiplier 0.5 gives 500, or the floor if that is higher. The
    // argument order matters: std::max returns its first argument when the comparison fails, so a
    // NaN product yields the floor.
    return std::max(floor, calculated);
}

int _funding_preview_level(const QString& profile) {
    return _funding_normalise_profile(profile) == QLatin1String(PRO_PROFILE) ? FUNDING_MAX_LEVEL : FUNDING_MIN_LEVEL;
}

std::optional<QString> lock_reason_from_stored(const std::optional<QString>& stored) {
    // Only the exact none word means no reason; an empty text is passed on as stored.
    if (stored && *stored == QLatin1String(ini::NONE_TEXT)) return std::nullopt;
    return stored;
}

}  // namespace tessaro
