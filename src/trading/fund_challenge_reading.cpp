// How the fund-challenge computations read their settings and records: the package capital and
// the loss limits, the challenge start, the note tag, the tolerant number reader, and the key
// lists of the challenge records.

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "trading/constants.h"
#include "trading/fund_challenge_constants.h"
#include "trading/fund_challenge_p.h"
#include "trading/fund_challenge_section.h"
#include "trading/trading_system.h"

#include <QLatin1StringView>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace detail {

namespace {

// The tag as a view over the constant, so the tag tests below search the notes without building a
// string.
QLatin1StringView tag() { return QLatin1StringView(FUND_NOTE_TAG); }

// The result refers either to the caller's own text or to one static empty string, so nothing is
// copied for a note. It must not be kept longer than the record that holds the text.
const QString& text_or_empty(const std::optional<QString>& text) {
    static const QString empty;
    return text ? *text : empty;
}

// An unknown key of a record as JSON; absent when the record does not have it.
std::optional<json::Document> extra_value(const ExtraKeys& extra, std::string_view key) {
    // The record keeps an unknown key as raw JSON text, so a string still has its quotes and
    // escapes until it is parsed here. NaN and infinity words are accepted, a leading byte order
    // mark is not. Text that does not parse is logged and then looks the same to the caller as a
    // missing key.
    const std::string* raw = extra.find(std::string(key));
    if (!raw) return std::nullopt;
    try {
        return json::parse(*raw, {.allow_bom = false, .allow_nan_inf = true});
    } catch (const Error&) {
        log_caught_failure("reading a stored extra value");
        return std::nullopt;
    }
}

// Only a JSON string can carry a note; a number, a null or an unreadable value gives the empty
// text. The test for an empty set comes first so that a record without unknown keys costs no key
// string and no parse.
QString extra_text(const ExtraKeys& extra, std::string_view key) {
    if (extra.empty()) return {};
    const auto value = extra_value(extra, key);
    return value && value->IsString() ? json::to_qstring(*value) : QString();
}

// Whether `text` ends with the beginning of the tag (not the whole of it).
bool ends_with_tag_start(const QString& text) {
    // Tries the longest proper beginning first and goes down to one character: for a tag "ABCD"
    // these are "ABC", "AB" and "A". The whole tag is left out because the caller has already
    // searched each note for it. An empty text makes the count start at 0, and the answer is
    // false.
    for (qsizetype n = std::min<qsizetype>(tag().size() - 1, text.size()); n > 0; --n)
        if (text.endsWith(tag().first(n))) return true;
    return false;
}

// The tag in any of the notes, or across the joint of two of them.
bool notes_carry_tag(const QString& first, const QString& second, const QString& third) {
    // The third note needs no test for a tag start below, since no text follows it. A tag spread
    // over all three notes begins in the first one and is found that way.
    if (first.contains(tag()) || second.contains(tag()) || third.contains(tag())) return true;
    // A tag split over the notes begins at the end of the first or the second one; the notes
    // are joined (a copy) only then, which a status walk over the whole history rarely needs.
    if (!ends_with_tag_start(first) && !ends_with_tag_start(second)) return false;
    return (first + second + third).contains(tag());
}

}  // namespace

// Built once on first use and handed out by reference, because the settings reads of each replay
// step need this name.
const QString& fund_section() {
    static const QString section = QLatin1StringView(FUND_CHALLENGE_SECTION);
    return section;
}

// The length is passed along because a string view need not end in a null character.
QString fund_key(std::string_view key) { return QString::fromLatin1(key.data(), qsizetype(key.size())); }

// For " 5,000 USD" the scan stops at first = 1 and last = 6, the word is "5,000", and without its
// comma it reads as 5000. "USD 5,000" gives nothing, since only the first word is looked at. The
// sign is not tested here: the real-time check itself stops at a capital of 0 or less.
std::optional<double> package_capital(const QString& package) {
    const qsizetype n = package.size();
    qsizetype first = 0;
    while (first < n && package.at(first).isSpace()) ++first;
    qsizetype last = first;
    while (last < n && !package.at(last).isSpace()) ++last;
    if (first == last) return std::nullopt;
    QString word = package.mid(first, last - first);
    word.remove(QLatin1Char(','));
    double capital = 0.0;
    if (!parse_float_strict(word.trimmed().toStdString(), capital)) return std::nullopt;
    return capital;
}

// A missing key and an unreadable text are kept apart on purpose of the callers: the loss limits
// become unusable on an unreadable text, while the day limits turn it into their fallback.
std::optional<double> read_fund_number(const ini::IniFile& settings, std::string_view key, double fallback) {
    const std::optional<QString> text = settings.value(fund_section(), fund_key(key));
    if (!text) return fallback;
    double number = 0.0;
    if (!parse_float_strict(text->toStdString(), number)) return std::nullopt;
    return number;
}

// All three numbers or none: a limit that is present but unreadable is not replaced by its
// default, because the challenge would then be judged by a limit nobody had set. An absent result
// makes the real-time check return without a verdict.
std::optional<FundLimits> read_fund_limits(const ini::IniFile& settings) {
    try {
        const QString package =
            settings.get(fund_section(), fund_key(FUND_KEY_PACKAGE), fund_key(FUND_DEFAULT_PACKAGE));
        const auto capital = package_capital(package);
        if (!capital) return std::nullopt;
        const auto max_loss = read_fund_number(settings, FUND_KEY_MAX_DRAWDOWN, FUND_DEFAULT_MAX_DRAWDOWN_PCT);
        const auto daily_loss = read_fund_number(settings, FUND_KEY_DAILY_LOSS, FUND_DEFAULT_DAILY_LOSS_PCT);
        if (!max_loss || !daily_loss) return std::nullopt;
        return FundLimits{*capital, *max_loss, *daily_loss};
    } catch (const Error&) {
        // A stored text the settings object cannot read makes the package unusable too.
        log_caught_failure("reading the fund challenge limits");
        return std::nullopt;
    }
}

// The notes are passed in the order open, close, older note. The order matters, since a tag split
// over two notes is found only when its parts meet in the joined text.
bool has_fund_tag(const ClosedTradeRecord& trade) {
    return notes_carry_tag(text_or_empty(trade.open_note), text_or_empty(trade.close_note),
                           extra_text(trade.extra, "note"));
}

bool has_fund_tag(const PositionRecord& pos) {
    return notes_carry_tag(text_or_empty(pos.note), extra_text(pos.extra, "open_note"), QString());
}

bool is_counted_challenge_trade(const ClosedTradeRecord& trade, const ChallengeStart& start) {
    // The notes come last: they are the only part read from outside the record.
    return trade.real_close_time && start.admits(*trade.real_close_time) && has_fund_tag(trade);
}

double floating_profit(TradingSystem& engine) {
    try {
        double total = 0.0;
        // A row without a net profit adds nothing, but an exception drops the whole sum, including
        // the rows already added. The equity then consists of the capital and the closed profit.
        for (const auto& row : engine.calculate_unrealized_profit()) total += row.net_profit.value_or(0.0);
        return total;
    } catch (...) {
        log_caught_failure("fund challenge floating profit");
        return 0.0;
    }
}

QString iso_date(const QDate& date) { return date.toString(Qt::ISODate); }

// A boolean counts as 1 or 0, and a text is read over its full stored length. Null, arrays,
// objects and unreadable texts all end at the last return.
double safe_float(const json::Value& value) {
    if (value.IsBool()) return value.GetBool() ? 1.0 : 0.0;
    if (value.IsNumber()) return value.GetDouble();
    double number = 0.0;
    if (value.IsString() && parse_float_strict(std::string_view(value.GetString(), value.GetStringLength()), number))
        return number;
    return 0.0;
}

double safe_float(const std::optional<double>& value) { return value.value_or(0.0); }

// Three outcomes: no such key gives an absent result, a key with a readable number gives that
// number, and a key with anything else gives 0.0. The separate contains test is needed because
// extra_value answers the same for a missing key and for broken JSON.
std::optional<double> extra_number(const ExtraKeys& extra, std::string_view key) {
    if (extra.empty()) return std::nullopt;
    if (!extra.contains(std::string(key))) return std::nullopt;
    const auto value = extra_value(extra, key);
    return value ? safe_float(*value) : 0.0;
}

// A current value of 0.0 still wins over the older key; only an empty one falls back.
double current_or_older(const std::optional<double>& current, const ExtraKeys& extra, std::string_view older_key) {
    if (current) return *current;
    return extra_number(extra, older_key).value_or(0.0);
}

}  // namespace detail

// ---- The public section reader ---------------------------------------------------------

std::optional<double> fund_package_capital(const QString& package) { return detail::package_capital(package); }

bool read_fund_behavior_tracking(const ini::IniFile& settings) { return detail::read_behavior_tracking(settings); }

FundBehaviourSettings read_fund_behaviour_settings(const ini::IniFile& settings) {
    return detail::read_behaviour_settings(settings);
}

namespace {

// A day count truncated toward zero, kept inside the range of long long.
long long whole_days(double value) {
    // The limit lies just below the largest long long, about 9.223e18, because converting a double
    // outside that range is undefined. The clamp does not stop NaN, so callers must test for a
    // finite value first. 2.9 becomes 2 and -0.5 becomes 0.
    constexpr double LIMIT = 9.2e18;
    const double whole = std::trunc(std::clamp(value, -LIMIT, LIMIT));
    return static_cast<long long>(whole);
}

}  // namespace

// The minimum is settled first because it is the lower bound of the maximum. An input of 2.9 and 1
// gives 2 and 2; an input of 0 and 30 gives 1 and 30. NaN and infinity take the defaults, which
// pass through the same bounds.
FundDayLimits fund_day_limits(double min_trading_days, double max_challenge_days) {
    FundDayLimits limits;
    const long long min_days =
        std::isfinite(min_trading_days) ? whole_days(min_trading_days) : FUND_MIN_TRADING_DAYS_DEFAULT;
    limits.min_trading_days = std::max(1LL, min_days);
    const long long max_days =
        std::isfinite(max_challenge_days) ? whole_days(max_challenge_days) : FUND_MAX_CHALLENGE_DAYS_DEFAULT;
    limits.max_challenge_days = std::max(limits.min_trading_days, max_days);
    return limits;
}

FundDayLimits read_fund_day_limits(const ini::IniFile& settings) {
    // Each key is read on its own, so a missing, unreadable or non-finite one takes its fallback
    // without touching the other.
    const auto day_setting = [&](std::string_view key, long long fallback) {
        try {
            const auto value = detail::read_fund_number(settings, key, double(fallback));
            return value && std::isfinite(*value) ? *value : double(fallback);
        } catch (const Error&) {
            log_caught_failure("reading a fund challenge day limit");
            return double(fallback);
        }
    };
    return fund_day_limits(day_setting(FUND_KEY_MIN_TRADING_DAYS, FUND_MIN_TRADING_DAYS_DEFAULT),
                           day_setting(FUND_KEY_MAX_CHALLENGE_DAYS, FUND_MAX_CHALLENGE_DAYS_DEFAULT));
}

// ---- Challenge start ---------------------------------------------------------------------

ChallengeStart ChallengeStart::from_text(const std::optional<QString>& text) {
    // The start stays unset for a missing or empty text, and also when the parse throws, since the
    // assignment is then never reached.
    ChallengeStart start;
    if (!text || text->isEmpty()) return start;
    try {
        start._value = parse_datetime_tolerant(*text);
    } catch (const Error&) {
        // An unreadable start is no start: every tagged trade counts.
        log_caught_failure("ChallengeStart::from_text");
    }
    return start;
}

ChallengeStart ChallengeStart::read(const ini::IniFile& settings) {
    return from_text(settings.value(detail::fund_section(), detail::fund_key(FUND_KEY_CREATED_TIME)));
}

// Two unset starts are equal. The offset counts as well as the wall time, so a start that differs
// only in its offset is another start, and the closed profit tally is then summed afresh.
bool ChallengeStart::operator==(const ChallengeStart& other) const {
    if (_value.has_value() != other._value.has_value()) return false;
    return !_value || (_value->wall == other._value->wall && _value->utc_offset_seconds == other._value->utc_offset_seconds);
}

// ---- Key lists -----------------------------------------------------------------------------

FundChallengeStatus FundChallengeStatus::disabled() {
    FundChallengeStatus s;
    s.status = detail::fund_key(FUND_STATUS_DISABLED);
    return s;
}

FundChallengeStatus FundChallengeStatus::invalid_package() {
    FundChallengeStatus s;
    s.shape = Shape::InvalidPackage;
    s.enabled = true;
    s.status = detail::fund_key(FUND_STATUS_INVALID_PACKAGE);
    return s;
}

// Each shape offers its own keys, and the running one leaves the switch for the long list below.
std::vector<std::string_view> FundChallengeStatus::keys() const {
    switch (shape) {
    case Shape::Disabled:
        return {"enabled", "status"};
    case Shape::InvalidPackage:
        return {"enabled", "initial_capital", "status"};
    case Shape::Running:
        break;
    }
    return {"enabled",           "initial_capital",     "current_equity",       "daily_start_balance",
            "closed_profit",     "floating_profit",     "daily_loss_amount",    "daily_loss_used_pct",
            "daily_loss_limit_pct", "max_dd_used_pct",  "status",               "current_date",
            "daily_start_date",  "violation_just_detected"};
}

std::vector<std::string_view> FundChallengeSummary::keys() const {
    std::vector<std::string_view> keys = {"profit_usd",
                                          "profit_pct",
                                          "trading_days",
                                          "total_trades",
                                          "win_count",
                                          "loss_count",
                                          "winrate",
                                          "best_day_profit_usd",
                                          "best_day_profit_pct",
                                          "worst_day_loss_usd",
                                          "worst_day_loss_pct",
                                          "consistency_rule_pct",
                                          "max_consecutive_losses"};
    // Pushed at this point so that the optional key sits between the two fixed groups and the
    // others keep their order with or without it.
    if (daily_profit) keys.push_back("daily_profit");
    for (std::string_view key : {"sl_tp_usage_pct", "avg_lot", "max_lot", "lot_consistency_ratio", "rrr",
                                 "max_risk_usd", "max_risk_pct", "behavior_tracking_enabled", "revenge_trade_signals",
                                 "quick_reentry_after_loss_count", "risk_increase_after_loss_count",
                                 "overtrading_events"})
        keys.push_back(key);
    return keys;
}

// The status text itself picks the list, by an exact comparison. A status matching none of the
// three words gets the short list at the end, without a summary.
std::vector<std::string_view> FundChallengeMetrics::keys() const {
    const auto is = [&](std::string_view word) { return status == QLatin1StringView(word.data(), qsizetype(word.size())); };
    if (is(FUND_STATUS_DISABLED)) return {"enabled", "status"};
    if (is(FUND_STATUS_NO_TRADES_YET)) return {"enabled", "initial_capital", "created_time", "summary", "status"};
    if (is(FUND_STATUS_IN_PROGRESS))
        return {"enabled", "initial_capital", "package", "created_time", "summary", "status"};
    return {"enabled", "initial_capital", "status"};
}

}  // namespace tessaro
