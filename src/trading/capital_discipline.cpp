// The capital-discipline state of the engine: its load from settings.ini, its reset, the
// deposit-control switch, the funding recommendation and the live deposit limit.

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/capital_discipline_p.h"
#include "trading/trader_profile.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <QLatin1StringView>

#include <cstdio>
#include <tuple>

namespace tessaro {

namespace {

const QString RISK_PROFILE = QStringLiteral("RiskProfile");
const QString PENALTY = QStringLiteral("Penalty");
const QString FUNDING = QStringLiteral("Funding");

// The length is passed along because a string_view need not end in a null character.
QString utf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The stored risk level as a level of the factor table: the level itself, or its UTF-8 bytes
// once misread as Latin-1 (an older settings file); anything else is the middle level.
QString risk_level_from_stored(const QString& stored) {
    // Example: "ấ" takes three bytes in UTF-8, so a misread "Thấp" comes back as six Latin-1
    // characters instead of four. Re-encoding the expected text the same way recognises it, and
    // the proper spelling is returned so that the factor tables match it.
    for (const char* level : {"Thấp", "Trung bình"}) {
        const QString text = QString::fromUtf8(level);
        if (stored == text || stored == QString::fromLatin1(text.toUtf8())) return text;
    }
    // Pure ASCII reads the same in UTF-8 and Latin-1, so this level has no misread form to test.
    if (stored == QLatin1String("Cao")) return stored;
    return QString::fromUtf8(DEFAULT_RISK_LEVEL);
}

// The match is exact, including case and accents, which is why stored levels go through
// risk_level_from_stored first. A level the table lacks gives `fallback` and no error.
double level_factor(const std::array<RiskLevelFactor, 3>& table, const QString& level, double fallback) {
    for (const auto& entry : table)
        if (level == utf8(entry.level)) return entry.factor;
    return fallback;
}

// A decimal key: `missing` when absent, 0.0 for the empty text where `empty_is_zero`; fails
// with the settings object's error on any other text that holds no number.
double stored_decimal(const ini::IniFile& settings, const QString& section, const char* key, double missing,
                      bool empty_is_zero = true) {
    const QString name = QLatin1String(key);
    const std::optional<QString> text = settings.value(section, name);
    // The optional tells a missing key from an empty one: with a `missing` of 5.0, no key gives
    // 5.0 while "key =" gives 0.0.
    if (!text) return missing;
    if (text->isEmpty() && empty_is_zero) return 0.0;
    return settings.getfloat(section, name, missing);
}

// A whole-number key of [Funding]: 0 when absent or empty.
long long stored_count(const ini::IniFile& settings, const char* key) {
    const QString name = QLatin1String(key);
    // A text that holds no whole number is left to getint, whose failure ends the caller's reading
    // of the section.
    return settings.get(FUNDING, name).isEmpty() ? 0 : settings.getint(FUNDING, name);
}

// A time of [Penalty]: none for an absent or empty text.
std::optional<DateTime> stored_time(const std::optional<QString>& text) {
    // Unlike stored_lock_end, this does not trim: a text of blanks is passed on to normalize_time.
    if (!text || text->isEmpty()) return std::nullopt;
    return TimeUtils::normalize_time(*text);
}

// A lock end of [Funding]: blanks around do not count.
std::optional<DateTime> stored_lock_end(const ini::IniFile& settings, const char* key) {
    const QString text = settings.get(FUNDING, QLatin1String(key)).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return TimeUtils::normalize_time(text);
}

std::optional<QString> stored_reason(const ini::IniFile& settings, const char* key) {
    const QString text = settings.get(FUNDING, QLatin1String(key));
    // An empty text means no reason here, whereas lock_reason_from_stored keeps an empty [Penalty]
    // reason as a text.
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// A section header with nothing under it counts as absent, so the caller leaves the risk profile
// alone instead of computing one from defaults.
bool section_has_keys(const ini::IniFile& settings, const QString& name) {
    for (const auto& section : settings.all_sections())
        if (section.name == name) return !section.entries.empty();
    return false;
}

// The result points into `responses`, so it must not outlive the map. Null means the key is
// missing, which callers treat differently from a key that holds a null value.
const ProfileValue* response(const ProfileResponses& responses, const char* key) {
    return responses.find(QLatin1String(key));
}

// A number answer: `fallback` when missing, empty, zero or null; fails on an unreadable one.
double answer_number(const ProfileValue* value, double fallback) {
    // Because zero is not truthy, a numeric risk_factor of 0 yields the default factor, not a
    // factor of 0.
    if (!value || !profile_value_truthy(*value)) return fallback;
    return profile_value_float(*value);
}

}  // namespace

// Each step has its own try block, so a bad key in one section does not stop the later ones. The
// order matters: the margin-call count read from [Penalty] is the fallback for the daily count in
// [Funding], and the day roll must see the loaded dates and locks.
void TradingSystem::load_risk_profile_and_penalty(const ini::IniFile& settings) {
    // 1. The risk profile and its recommendation, only from a section that holds keys.
    if (section_has_keys(settings, RISK_PROFILE)) {
        try {
            const QString level = risk_level_from_stored(
                settings.get(RISK_PROFILE, QStringLiteral("risk_level"), QString::fromUtf8(DEFAULT_RISK_LEVEL)));
            // The factor is looked up from the level and not read from the settings, so a change
            // to the table takes effect at the next load.
            const double factor = level_factor(RISK_FACTOR_MAP, level, DEFAULT_RISK_FACTOR);
            const QString profile = level_profile_or_default(app ? app->user_profile() : std::nullopt);
            ProfileResponses inputs;
            inputs.insert_or_assign(QStringLiteral("income"), stored_decimal(settings, RISK_PROFILE, "income", 0.0));
            inputs.insert_or_assign(QStringLiteral("assets"), stored_decimal(settings, RISK_PROFILE, "assets", 0.0));
            inputs.insert_or_assign(QStringLiteral("real_usd"),
                                    stored_decimal(settings, RISK_PROFILE, "real_usd", 0.0));
            inputs.insert_or_assign(QStringLiteral("funding_reference"),
                                    stored_decimal(settings, RISK_PROFILE, "funding_reference", 0.0));
            inputs.insert_or_assign(QStringLiteral("funding_source"),
                                    settings.get(RISK_PROFILE, QStringLiteral("funding_source")));
            inputs.insert_or_assign(QStringLiteral("risk_level"), level);
            inputs.insert_or_assign(QStringLiteral("risk_factor"), factor);
            // With `empty_is_zero` off, an empty exp_factor reaches getfloat and fails, so the
            // profile is dropped instead of being computed from a factor of 0.
            inputs.insert_or_assign(QStringLiteral("exp_factor"),
                                    stored_decimal(settings, RISK_PROFILE, "exp_factor", DEFAULT_EXP_FACTOR, false));
            inputs.insert_or_assign(QStringLiteral("profile"), profile);
            // The recommendation stores its own record of these inputs.
            calculate_reco(inputs);
        } catch (const std::exception& e) {
            log_caught_failure("TradingSystem::load_risk_profile_and_penalty (risk profile)");
            // Only the record is dropped. A failed conversion leaves the limits as they were,
            // since calculate_reco writes them after its last conversion.
            user_risk_profile = nullptr;
            if (app)
                app->show_popup(ui_text(QStringLiteral("Lỗi khi load profile rủi ro: ") + QString::fromUtf8(e.what())),
                                QStringLiteral("Thông báo"));
        }
    }

    // 2. The penalty lock and the margin-call count; a bad key ends the step silently.
    try {
        // The count is assigned before the times are read, so it stays loaded if a later key
        // fails. If the count itself is unreadable, the times and the reason keep their earlier
        // values.
        margin_call_count = settings.getint(PENALTY, QStringLiteral("margin_call_count"), 0);
        const std::optional<QString> last_text = settings.value(PENALTY, QStringLiteral("last_margin_call_time"));
        const std::optional<QString> lock_text = settings.value(PENALTY, QStringLiteral("lock_until"));
        last_margin_call_time = stored_time(last_text);
        lock_until = stored_time(lock_text);
        if (const auto reason = lock_reason_from_stored(settings.value(PENALTY, QStringLiteral("lock_reason"))))
            lock_reason = *reason;
        else
            lock_reason = std::nullopt;
        // The end is exclusive: a lock until 10:00 is already over at 10:00 sharp. Time and reason
        // go together, so no reason outlives its lock.
        if (lock_until && program_clock().now() >= *lock_until) {
            lock_until.reset();
            lock_reason = std::nullopt;
        }
    } catch (const std::exception&) {
        log_caught_failure("TradingSystem::load_risk_profile_and_penalty (lock)");
    }

    // 3. Deposit control. The writer only writes "True" or "False"; any other text keeps the
    // control on, as a missing key does.
    const QString settings_section = QLatin1StringView(SETTINGS_SECTION);
    try {
        lock_funding_enabled = settings.getboolean(settings_section, QStringLiteral("lock_funding"), true);
    } catch (const Error& e) {
        // Set explicitly because the failed read assigned nothing, and the member could still hold
        // false from earlier.
        lock_funding_enabled = true;
        write_core_line(QStringLiteral("Giá trị [%1] lock_funding không hợp lệ (%2); dùng True")
                            .arg(settings_section, e.message()));
    }

    // 4. The funding cycles, the margin calls of the day and the two locks; a bad key ends the
    // reading there, and the day roll runs in any case.
    try {
        // The members are assigned one at a time, so a failure part way keeps what was read before
        // it and leaves the rest at their earlier values. For instance, a bad funding_cycle_limit
        // still leaves the date, the cycle count and the used amount loaded.
        funding_cycle_date = settings.get(FUNDING, QStringLiteral("funding_cycle_date"));
        funding_cycles_completed = stored_count(settings, "funding_cycles_completed");
        funding_cycle_used = stored_decimal(settings, FUNDING, "funding_cycle_used", 0.0);
        funding_cycle_limit = stored_decimal(settings, FUNDING, "funding_cycle_limit", 0.0);
        funding_withdrawal_credit = stored_decimal(settings, FUNDING, "funding_withdrawal_credit", 0.0);
        deposit_lock_until = stored_lock_end(settings, "deposit_lock_until");
        deposit_lock_reason = stored_reason(settings, "deposit_lock_reason");
        margin_call_date = settings.get(FUNDING, QStringLiteral("margin_call_date"));
        // Settings without a daily count start from the [Penalty] count. With 3 stored there and
        // no daily key, both counts become 3; with a daily count of 1, both become 1.
        if (settings.has_option(FUNDING, QStringLiteral("margin_call_daily_count")))
            margin_call_daily_count = stored_count(settings, "margin_call_daily_count");
        else
            margin_call_daily_count = margin_call_count;
        // The two counts are kept equal, as register_margin_call and start_margin_call_day also
        // do.
        margin_call_count = margin_call_daily_count;
        trading_lock_until = stored_lock_end(settings, "trading_lock_until");
        trading_lock_reason = stored_reason(settings, "trading_lock_reason");
    } catch (const std::exception&) {
        log_caught_failure("TradingSystem::load_risk_profile_and_penalty (margin calls)");
    }
    // Stored state may belong to an earlier day. A group whose date is not today's is restarted
    // with zero counts and no lock, and locks of today that have run out are dropped. It stays
    // outside the try block so that partly read state is rolled as well.
    _ensure_capital_discipline_day(program_clock().now());
}

// With funding_reference and recommended_max_fund both absent, the next _get_adjusted_base_limit
// starts from the default reference of the trader's profile.
void TradingSystem::clear_risk_profile() {
    user_risk_profile = nullptr;
    funding_reference.reset();
    deposit_limit_per_transaction.reset();
    funding_reference_source.reset();
    recommended_max_fund.reset();
    recommended_loss_per_order.reset();
    max_fund_after_call_base.reset();
    last_margin_call_time.reset();
    lock_until.reset();
    // No day yet: the next query starts one.
    detail::start_funding_day(*this, QString());
    // An empty date never equals an ISO date, so _ensure_capital_discipline_day restarts both
    // groups under today's date. These two calls also clear the deposit and trading-entry locks
    // with their reasons.
    detail::start_margin_call_day(*this, QString());
}

QString TradingSystem::toggle_lock_funding(bool enabled) {
    // Only the flag changes; a running deposit lock stays stored. While control is off,
    // is_deposit_locked ignores a funding-cycle lock but still honours a margin-call lock, and
    // switching control on again brings back a cycle lock that has not yet ended.
    lock_funding_enabled = enabled;
    return enabled ? QStringLiteral("Bật kiểm soát nạp vốn thành công")
                   : QStringLiteral("Tắt kiểm soát nạp vốn thành công");
}

// Works in two phases: it converts the answers, which may throw, then computes and stores the
// results. A caller that catches the failure therefore still has the previous recommendation
// intact.
FundingRecommendation TradingSystem::calculate_reco(const ProfileResponses& responses) {
    // 1. The inputs; every conversion comes before anything is written.
    const ProfileValue* income_value = response(responses, "income");
    // The "_usd" key is consulted only when the plain key is missing. An "income" that is present
    // but null is kept and counts as 0.0.
    if (!income_value) income_value = response(responses, "income_usd");
    const ProfileValue* assets_value = response(responses, "assets");
    if (!assets_value) assets_value = response(responses, "assets_usd");
    const double income = answer_number(income_value, 0.0);
    const double assets = answer_number(assets_value, 0.0);
    const double real_usd = answer_number(response(responses, "real_usd"), 0.0);
    const double risk_factor = answer_number(response(responses, "risk_factor"), DEFAULT_RISK_FACTOR);
    const double exp_factor = answer_number(response(responses, "exp_factor"), DEFAULT_EXP_FACTOR);

    // There are three outcomes: a missing key gives the default level, a null answer gives no
    // level, and anything else gives its text. Without a level the after-call share is
    // DEFAULT_RISK_ADJUST.
    std::optional<QString> risk_level = QString::fromUtf8(DEFAULT_RISK_LEVEL);
    if (const ProfileValue* v = response(responses, "risk_level"))
        risk_level = std::holds_alternative<std::monostate>(*v) ? std::nullopt
                                                                 : std::optional<QString>(profile_value_text(*v));

    // The answer's profile where it gives one (an empty or false answer gives none), else the trader's.
    std::optional<QString> chosen;
    // The choice depends on whether the key is present, not on its content: an empty "profile"
    // answer leads to level_profile_or_default without asking `app`.
    if (const ProfileValue* v = response(responses, "profile"))
        chosen = profile_value_truthy(*v) ? std::optional<QString>(profile_value_text(*v)) : std::nullopt;
    else if (app)
        chosen = app->user_profile();
    // Upper-cased because the comparisons with the profile constants below are case-sensitive.
    const QString profile = level_profile_or_default(chosen).toUpper();

    const double stored_reference = answer_number(response(responses, "funding_reference"), 0.0);
    long long stored_version = 0;
    // A missing or unreadable version stays 0 and so counts as older than any positive policy
    // version.
    if (const ProfileValue* v = response(responses, "funding_policy_version"); v && profile_value_truthy(*v))
        stored_version = profile_value_int(*v).value_or(0);

    // 2-3. A FOUNDATION reference of an earlier policy is computed afresh from the figures.
    const bool recalculate =
        profile == QLatin1String(DEFAULT_TRADER_PROFILE) && stored_version < FUNDING_POLICY_VERSION;
    double reference = 0.0;
    QString source;
    if (stored_reference > 0 && !recalculate) {
        // A stored reference under the minimum is raised to it; a larger one is taken unchanged.
        reference = std::max(FUNDING_MIN_REFERENCE_USD, stored_reference);
        const ProfileValue* v = response(responses, "funding_source");
        source = v && profile_value_truthy(*v) ? profile_value_text(*v) : QStringLiteral("stored");
    } else {
        std::tie(reference, source) = _funding_reference_for_profile(profile, income, assets, real_usd);
    }

    // 4-7.
    ProfileValue level = static_cast<long long>(profile == QLatin1String(PRO_PROFILE) ? FUNDING_MAX_LEVEL
                                                                                      : FUNDING_MIN_LEVEL);
    // The trader's actual level replaces the starting one. Without it, PRO is computed at the
    // highest level and other profiles at the lowest.
    if (app)
        if (const std::optional<long long> progress_level = app->user_level()) level = *progress_level;
    const double limit = _funding_deposit_limit(profile, level, reference);
    // The result is in percent: a risk_factor of 0.02 with an exp_factor of 1.0 gives 0.02 * 1.0 /
    // 2 * 100 = 1.0.
    const double loss_per_order = risk_factor * exp_factor / 2 * 100;
    const double after_call_share = risk_level ? level_factor(RISK_ADJUST_MAP, *risk_level, DEFAULT_RISK_ADJUST)
                                               : DEFAULT_RISK_ADJUST;
    // A limit of 1000 with a share of 0.5 gives 500, unless FUNDING_MIN_REFERENCE_USD is larger,
    // in which case that minimum is used.
    const double after_call_base = std::max(FUNDING_MIN_REFERENCE_USD, limit * after_call_share);

    // 8-9.
    funding_reference = reference;
    deposit_limit_per_transaction = limit;
    funding_reference_source = source;
    recommended_max_fund = reference;
    recommended_loss_per_order = loss_per_order;
    max_fund_after_call_base = after_call_base;

    // A new record is built instead of editing the old one, so whoever still holds the earlier
    // pointer sees no change. Keys in the earlier record's `extra` are not carried over.
    auto record = std::make_shared<UserRiskProfile>();
    record->income = income;
    record->assets = assets;
    record->real_usd = real_usd;
    record->funding_reference = reference;
    record->funding_source = source;
    record->risk_level = risk_level;
    record->risk_factor = risk_factor;
    record->exp_factor = exp_factor;
    record->profile = profile;
    // The stamp lets a FOUNDATION reference be reused: when these items come back as answers, the
    // version is no longer below the current one and the reference is not recomputed.
    record->funding_policy_version = FUNDING_POLICY_VERSION;
    user_risk_profile = record;

    // The values are matched by position to the fields of FundingRecommendation; the reference
    // appears twice because it also serves as recommended_max_fund.
    return {reference, limit, reference, loss_per_order, after_call_base};
}

// Recomputes the limit from the trader's present profile and level, so a change of either shows
// without a new recommendation. It also writes its results back to the engine, but leaves the loss
// per order and the after-call base alone.
double TradingSystem::_get_adjusted_base_limit() {
    const QString profile = level_profile_or_default(app ? app->user_profile() : std::nullopt).toUpper();
    ProfileValue level =
        static_cast<long long>(profile == QLatin1String(PRO_PROFILE) ? FUNDING_MAX_LEVEL : FUNDING_MIN_LEVEL);
    if (app)
        if (const std::optional<long long> progress_level = app->user_level()) level = *progress_level;

    double reference = funding_reference.value_or(0.0);
    // Written as !(x > 0) so that a NaN falls through to the next source as well as zero and
    // negative values.
    if (!(reference > 0)) reference = recommended_max_fund.value_or(0.0);
    if (!(reference > 0)) reference = _funding_default_reference(profile);

    const double limit = _funding_deposit_limit(profile, level, reference);
    // Storing the reference makes a default chosen above the starting point of the next call, and
    // keeps recommended_max_fund equal to it.
    funding_reference = reference;
    recommended_max_fund = reference;
    deposit_limit_per_transaction = limit;
    return limit;
}

}  // namespace tessaro
