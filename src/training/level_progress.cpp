#include "training/level_progress.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/text_forms.h"
#include "support/clock.h"
#include "support/datetime_parser.h"
#include "support/json.h"
#include "trading/constants.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace tessaro {
namespace {

const QString PROGRESS = QStringLiteral("Progress");
const QString PENALTY = QStringLiteral("Penalty");
// The first run's drawdown limits (percent), before any level applies its own.
constexpr double FIRST_RUN_DD_LIMIT_PERCENT = 12.0;
constexpr double FIRST_RUN_HARD_DD_CAP_PERCENT = 30.0;
constexpr double SECONDS_PER_MINUTE = 60.0;
// The held violation's key and the stored name of each violation it may hold.
const QString HELD_VIOLATION_KEY = QStringLiteral("held_violation");
const QString MISSING_STOP_LOSS_NAME = QStringLiteral("missing_stop_loss");

QString key_of(const char* key) { return QString::fromLatin1(key); }

// A stored value read by `get`, or `fallback` (named once in the core log) when it cannot be read.
template <typename T, typename Get>
T tolerant(const char* key, T fallback, const QString& fallback_text, Get get) {
    try {
        return get(key_of(key), fallback);
    } catch (const Error& e) {
        write_core_line(QStringLiteral("Giá trị [Progress] %1 không hợp lệ (%2); dùng %3").arg(key_of(key), e.message(), fallback_text));
        return fallback;
    }
}

long long tolerant_int(const ini::IniFile& c, const char* key, long long fallback) {
    return tolerant(key, fallback, QString::number(fallback),
                    [&](const QString& k, long long f) { return c.getint(PROGRESS, k, f); });
}

double tolerant_float(const ini::IniFile& c, const char* key, double fallback) {
    return tolerant(key, fallback, QString::number(fallback),
                    [&](const QString& k, double f) { return c.getfloat(PROGRESS, k, f); });
}

bool tolerant_bool(const ini::IniFile& c, const char* key, bool fallback) {
    return tolerant(key, fallback, fallback ? QStringLiteral("True") : QStringLiteral("False"),
                    [&](const QString& k, bool f) { return c.getboolean(PROGRESS, k, f); });
}

// Whole minutes of `seconds`; a count past the range of a whole number fails.
long long whole_minutes(double seconds) {
    constexpr double MINUTES_LIMIT = 9223372036854775808.0;  // 2^63
    const double minutes = std::floor(seconds / SECONDS_PER_MINUTE);
    if (!(std::fabs(minutes) < MINUTES_LIMIT)) throw Error(QStringLiteral("Too many seconds: %1").arg(seconds));
    return static_cast<long long>(minutes);
}

// A present key of the penalty limits: a Decimal, or "None" for a null limit.
std::optional<double> read_limit(const ini::IniFile& config, const char* key, double fallback) {
    const auto text = config.value(PENALTY, key_of(key));
    if (!text) return fallback;
    std::optional<double> out;
    if (!ini::parse_decimal_or_none(*text, out)) throw Error(QStringLiteral("Not a decimal number: %1").arg(*text));
    return out;
}

QString held_violation_name(HeldLevelViolation violation) {
    switch (violation) {
        case HeldLevelViolation::MissingStopLoss:
            return MISSING_STOP_LOSS_NAME;
    }
    return MISSING_STOP_LOSS_NAME;
}

// The stored held violation: none when the key is missing or empty; an unreadable value or an
// unknown name is named once in the core log and read as none.
std::optional<HeldLevelViolation> read_held_violation(const ini::IniFile& config) {
    QString text;
    try {
        text = config.get(PROGRESS, HELD_VIOLATION_KEY, QString()).trimmed();
        if (text.isEmpty()) return std::nullopt;
        if (text == MISSING_STOP_LOSS_NAME) return HeldLevelViolation::MissingStopLoss;
    } catch (const Error& e) {
        text = e.message();
    }
    write_core_line(QStringLiteral("Giá trị [Progress] %1 không hợp lệ (%2); bỏ qua").arg(HELD_VIOLATION_KEY, text));
    return std::nullopt;
}

}  // namespace

LevelProgress::LevelProgress(QObject* parent) : QObject(parent), _profile(QString::fromLatin1(DEFAULT_TRADER_PROFILE)) {}

void LevelProgress::set_profile(const QString& profile) {
    if (profile != _profile) _state.held_violation.reset();
    _profile = profile;
}

void LevelProgress::_take_stored_level(long long level) {
    if (level != _state.level) _state.held_violation.reset();
    _state.level = level;
}

void LevelProgress::record_close(bool is_win, bool is_loss, double trade_profit) {
    _state.stats.count(is_win, is_loss, trade_profit);
    emit progress_changed();
}

long long LevelProgress::count_streak(bool is_loss) {
    _state.current_streak = is_loss ? _state.current_streak + 1 : 0;
    return _state.current_streak;
}

void LevelProgress::clear_streak() { _state.current_streak = 0; }

long long LevelProgress::count_streak_lock() { return ++_state.penalty.streak_lock_count; }

void LevelProgress::apply_dd_limits(double limit, double hard_cap) {
    _state.penalty.current_dd_limit = limit;
    _state.penalty.hard_dd_cap = hard_cap;
    _state.penalty.dd_penalty_added = 0.0;
}

void LevelProgress::clear_dd_violations() { _state.penalty.dd_violation_count = 0; }

bool LevelProgress::count_pause_candle(long long candle_minutes) {
    if (!_state.in_pause_window) return false;
    _state.pause_candle_counter += candle_minutes;
    if (_state.pause_candle_counter < _state.pause_required_candles) return false;
    _state.in_pause_window = false;
    _state.current_streak = 0;
    _state.pause_candle_counter = 0;
    emit pause_window_ended();
    return true;
}

void LevelProgress::reset(LevelReset kind, DateTime now, double balance, bool training_on) {
    _state.real_seconds = 0.0;
    _state.practice_minutes = 0;
    _practice_last_tick = program_clock().monotonic_seconds();
    _state.start_time = now;
    _state.stats = LevelTradeStats{};
    _state.current_streak = 0;
    _state.held_violation.reset();
    if (kind == LevelReset::Violation || kind == LevelReset::Counters) {
        _state.in_pause_window = false;
        _state.pause_candle_counter = 0;
        _state.pause_required_candles = 0;
    }
    if (kind != LevelReset::Counters) {
        _state.penalty.streak_lock_count = 0;
        _state.penalty.dd_lock_count = 0;
        _state.penalty.dd_violation_count = 0;
        _state.penalty.dd_penalty_added = 0.0;
    }
    _state.active_windows.clear();
    if (training_on) _state.active_windows.push_back({level_window_time(now), std::nullopt});
    _state.balance_origin = std::max(0.01, std::isfinite(balance) ? balance : 0.0);
    emit progress_changed();
}

void LevelProgress::_start_level(LevelReset kind, long long level, DateTime now, double balance, bool training_on) {
    _state.level = level;
    reset(kind, now, balance, training_on);
}

void LevelProgress::level_up(DateTime now, double balance, bool training_on) {
    _start_level(LevelReset::LevelUp, _state.level + 1, now, balance, training_on);
}

void LevelProgress::demote(long long new_level, DateTime now, double balance, bool training_on) {
    _state.sl_count = 0;
    _state.candle_counting_locked = false;
    _start_level(LevelReset::Violation, new_level, now, balance, training_on);
}

long long LevelProgress::stop_out(bool demote, DateTime now, double balance, bool training_on) {
    const long long level = demote && _state.level > 1 ? _state.level - 1 : _state.level;
    _start_level(LevelReset::Counters, level, now, balance, training_on);
    return level;
}

void LevelProgress::start_profile(long long level, DateTime now, double balance, bool training_on) {
    _state.sl_count = 0;
    _start_level(LevelReset::Profile, level, now, balance, training_on);
}

void LevelProgress::clear_profile(DateTime now, double balance, bool training_on) {
    _state.sl_count = 0;
    _state.candle_counting_locked = false;
    _start_level(LevelReset::Counters, 1, now, balance, training_on);
}

LevelPracticeTick LevelProgress::add_practice_time(double monotonic_now, bool counting, std::optional<long long> target_minutes) {
    LevelPracticeClock clock;
    clock.level_real_seconds = _state.real_seconds;
    clock.pending_candle_inc = _state.practice_minutes;
    clock.last_tick = _practice_last_tick;
    const LevelPracticeTick tick = clock.tick(monotonic_now, counting, target_minutes);
    _practice_last_tick = clock.last_tick;
    _state.real_seconds = clock.level_real_seconds;
    _state.practice_minutes = clock.pending_candle_inc;
    return tick;
}

void LevelProgress::start_practice_clock(double monotonic_now) { _practice_last_tick = monotonic_now; }

void LevelProgress::set_training_active(bool enabled, DateTime now) {
    if (_training_on == enabled) return;
    _training_on = enabled;
    const QString at = level_window_time(now);
    if (enabled) {
        if (_state.active_windows.empty() || _state.active_windows.back().end) _state.active_windows.push_back({at, std::nullopt});
    } else if (!_state.active_windows.empty() && !_state.active_windows.back().end) {
        _state.active_windows.back().end = at;
    }
    emit progress_changed();
}

void LevelProgress::adopt_balance_origin(double balance, double unset_below) {
    if (_state.balance_origin <= unset_below && balance > unset_below) _state.balance_origin = balance;
}

bool LevelProgress::trade_counts(const ClosedTradeRecord& trade, DateTime now) const {
    const auto same_list = [this](const std::vector<LevelActiveWindow>& cached) {
        return cached.size() == _state.active_windows.size() &&
               (cached.empty() || (cached.front() == _state.active_windows.front() && cached.back() == _state.active_windows.back()));
    };
    if (!_parsed_windows || !same_list(_parsed_windows->first))
        _parsed_windows.emplace(_state.active_windows, ParsedLevelWindows(_state.active_windows));
    return level_trade_in_active_window(trade, _parsed_windows->second, now);
}

void LevelProgress::restore(const LevelProgressSnapshot& snapshot) {
    _state = snapshot;
    emit progress_changed();
}

void LevelProgress::restore_trade_count(long long trades) { _state.stats.level_trades = trades; }

void LevelProgress::restore_penalty(const LevelPenalty& penalty) { _state.penalty = penalty; }

LevelProgressSnapshot LevelProgress::snapshot() const { return _state; }

int LevelProgress::load_windows(const QString& stored_windows, const QString& stored_origin, bool training_on, DateTime now,
                                double balance) {
    const LoadedLevelWindows loaded = load_level_windows(stored_windows, training_on, now);
    _state.active_windows = loaded.windows;
    _state.balance_origin = level_balance_origin_from(stored_origin, balance);
    return loaded.unreadable;
}

void LevelProgress::read_progress(const ini::IniFile& c, DateTime now) {
    double seconds = tolerant_float(c, "level_real_seconds", 0.0);
    if (!std::isfinite(seconds)) {
        write_core_line(QStringLiteral("Giá trị [Progress] level_real_seconds không hợp lệ (%1); dùng 0.0").arg(seconds));
        seconds = 0.0;
    }
    LevelProgressSnapshot read = _state;
    read.real_seconds = std::max(0.0, seconds);
    read.practice_minutes = static_cast<long long>(std::floor(read.real_seconds / SECONDS_PER_MINUTE));
    read.level = tolerant_int(c, "current_level", 1);
    read.stats.level_trades = tolerant_int(c, "trades_completed", 0);
    read.sl_count = tolerant_int(c, "sl_consistent_count", 0);
    read.stats.level_winning_trades = tolerant_int(c, "level_winning_trades", 0);
    read.stats.level_losing_trades = tolerant_int(c, "level_losing_trades", 0);
    read.stats.level_gross_profit = tolerant_float(c, "level_gross_profit", 0.0);
    read.stats.level_gross_loss = tolerant_float(c, "level_gross_loss", 0.0);
    read.stats.level_win_rate = tolerant_float(c, "level_win_rate", 0.0);
    read.stats.level_avg_rr = tolerant_float(c, "level_avg_rr", 0.0);
    read.candle_counting_locked = tolerant_bool(c, "is_candle_counting_locked", false);
    read.in_pause_window = tolerant_bool(c, "in_pause_window", false);
    read.pause_candle_counter = tolerant_int(c, "pause_candle_counter", 0);
    read.pause_required_candles = tolerant_int(c, "pause_required_candles", 0);
    read.current_streak = tolerant_int(c, "current_streak", 0);
    read.held_violation = read_held_violation(c);
    // A missing or unreadable start is `now`.
    std::optional<DateTime> start;
    const std::optional<QString> text = c.value(PROGRESS, QStringLiteral("level_start_time"));
    if (text) {
        if (const auto parsed = try_parse_iso8601(text->trimmed()))
            start = parsed->wall;
        else
            write_core_line(QStringLiteral("Giá trị [Progress] level_start_time không hợp lệ (%1); dùng thời điểm hiện tại").arg(*text));
    }
    read.start_time = start.value_or(now);
    restore(read);
}

void LevelProgress::reload_progress(const ini::IniFile& c, DateTime now) {
    if (!c.has_section(PROGRESS)) return;
    double seconds = c.getfloat(PROGRESS, QStringLiteral("level_real_seconds"), 0.0);
    if (seconds < 0.0) seconds = 0.0;
    // A count too large for minutes fails here, before the practice clock takes it: once held,
    // it would make every later save fail.
    const long long minutes = whole_minutes(seconds);
    _state.real_seconds = seconds;
    const long long level = c.getint(PROGRESS, QStringLiteral("current_level"), 1);
    const long long trades = c.getint(PROGRESS, QStringLiteral("trades_completed"), 0);
    const long long sl_count = c.getint(PROGRESS, QStringLiteral("sl_consistent_count"), 0);
    _take_stored_level(level);
    _state.practice_minutes = minutes;
    _state.stats.level_trades = trades;
    _state.sl_count = sl_count;
    std::optional<DateTime> start;
    if (const auto text = c.value(PROGRESS, QStringLiteral("level_start_time"))) {
        if (const auto parsed = try_parse_iso8601(text->trimmed())) start = parsed->wall;
    }
    _state.start_time = start.value_or(now);
    emit progress_changed();
}

void LevelProgress::read_windows(const ini::IniFile& c, bool training_on, DateTime now, double balance) {
    const int unreadable = load_windows(c.get(PROGRESS, QStringLiteral("level_active_windows")),
                                        c.get(PROGRESS, QStringLiteral("level_balance_origin"), QStringLiteral("0")),
                                        training_on, now, balance);
    if (unreadable > 0) report_core_failure(QStringLiteral("Progress level_active_windows: %1 mục không đọc được đã bỏ").arg(unreadable));
}

void LevelProgress::read_penalty(const ini::IniFile& c) {
    if (!c.has_section(PENALTY)) {
        LevelPenalty first_run;
        first_run.current_dd_limit = FIRST_RUN_DD_LIMIT_PERCENT;
        first_run.hard_dd_cap = FIRST_RUN_HARD_DD_CAP_PERCENT;
        _state.penalty = first_run;
        return;
    }
    // Key by key: the keys read before an unreadable one are kept.
    LevelPenalty& p = _state.penalty;
    p.dd_lock_count = c.getint(PENALTY, QStringLiteral("dd_lock_count"), 0);
    p.dd_violation_count = c.getint(PENALTY, QStringLiteral("dd_violation_count"), 0);
    p.dd_penalty_added = c.getfloat(PENALTY, QStringLiteral("dd_penalty_added"), 0.0);
    p.current_dd_limit = read_limit(c, "current_dd_limit", FIRST_RUN_DD_LIMIT_PERCENT);
    p.hard_dd_cap = read_limit(c, "hard_dd_cap", FIRST_RUN_HARD_DD_CAP_PERCENT);
    p.streak_lock_count = c.getint(PENALTY, QStringLiteral("streak_lock_count"), 0);
}

bool LevelProgress::start_is_stored(const ini::IniFile& c) const {
    return c.has_option(PROGRESS, QStringLiteral("level_start_time"));
}

void LevelProgress::prepare_progress_section(ini::IniFile& c) {
    if (!c.has_section(PROGRESS)) {
        c.add_section(PROGRESS);
        for (const char* key : {"current_level", "candles_counted", "practice_minutes_counted", "level_real_seconds",
                                "trades_completed", "sl_consistent_count"})
            c.set(PROGRESS, key_of(key), std::string_view(key) == "current_level" ? QStringLiteral("1") : QStringLiteral("0"));
    }
    for (const char* key : {"level_real_seconds", "practice_minutes_counted"})
        if (!c.has_option(PROGRESS, key_of(key))) c.set(PROGRESS, key_of(key), QStringLiteral("0"));
    // Only the level is named by key when unreadable, since the start-up read that follows names
    // the others; these fall back here without a line of their own.
    const auto quiet = [&](auto get, auto fallback) {
        try {
            return get();
        } catch (const Error&) {
            // Passed on: the start-up read that follows names each unreadable value once.
            return fallback;
        }
    };
    double seconds = quiet([&] { return c.getfloat(PROGRESS, QStringLiteral("level_real_seconds"), 0.0); }, 0.0);
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    _take_stored_level(tolerant_int(c, "current_level", 1));
    _state.practice_minutes = static_cast<long long>(std::floor(seconds / SECONDS_PER_MINUTE));
    _state.stats.level_trades = quiet([&] { return c.getint(PROGRESS, QStringLiteral("trades_completed"), 0); }, 0LL);
    _state.sl_count = quiet([&] { return c.getint(PROGRESS, QStringLiteral("sl_consistent_count"), 0); }, 0LL);
    c.set(PROGRESS, QStringLiteral("current_level"), ini::int_text(_state.level));
    c.set(PROGRESS, QStringLiteral("candles_counted"), ini::int_text(_state.practice_minutes));
    c.set(PROGRESS, QStringLiteral("practice_minutes_counted"), ini::int_text(_state.practice_minutes));
}

void LevelProgress::write_progress(ini::IniFile& c) {
    // A count that cannot be written as minutes is saved as no practice time rather than
    // blocking every save of the run.
    double seconds = std::max(0.0, _state.real_seconds);
    if (!std::isfinite(seconds) || seconds / SECONDS_PER_MINUTE >= 9.2e18) seconds = 0.0;
    _state.practice_minutes = whole_minutes(seconds);
    const auto set = [&](const char* key, const QString& value) { c.set(PROGRESS, key_of(key), value); };
    c.ensure_section(PROGRESS);
    set("current_level", ini::int_text(_state.level));
    set("level_real_seconds", ini::fixed3_text(seconds));
    set("practice_minutes_counted", ini::int_text(_state.practice_minutes));
    set("candles_counted", ini::int_text(_state.practice_minutes));
    set("trades_completed", ini::int_text(_state.stats.level_trades));
    set("sl_consistent_count", ini::int_text(_state.sl_count));
    set("level_start_time", _state.start_time ? _state.start_time->to_qstring() : QString());
    json::WriteOptions options = json::spaced_one_line(c.dialect().json == ini::JsonForm::SpacedAscii);
    options.allow_nan_inf = true;
    set("level_active_windows",
        QString::fromStdString(json::write(json::parse(windows_text().toStdString()), options)));
    set("level_balance_origin", ini::decimal_text(_state.balance_origin));
    const LevelTradeStats& stats = _state.stats;
    set("level_winning_trades", ini::int_text(stats.level_winning_trades));
    set("level_losing_trades", ini::int_text(stats.level_losing_trades));
    set("level_gross_profit", ini::rounded_decimal_text(stats.level_gross_profit));
    set("level_gross_loss", ini::rounded_decimal_text(stats.level_gross_loss));
    set("level_win_rate", ini::rounded_decimal_text(stats.level_win_rate));
    set("level_avg_rr", ini::rounded_decimal_text(stats.level_avg_rr));
    set("is_candle_counting_locked", ini::bool_text(_state.candle_counting_locked));
    set("in_pause_window", ini::bool_text(_state.in_pause_window));
    set("pause_candle_counter", ini::int_text(_state.pause_candle_counter));
    set("pause_required_candles", ini::int_text(_state.pause_required_candles));
    set("current_streak", ini::int_text(_state.current_streak));
    if (_state.held_violation)
        c.set(PROGRESS, HELD_VIOLATION_KEY, held_violation_name(*_state.held_violation));
    else
        c.remove_option(PROGRESS, HELD_VIOLATION_KEY);
}

void LevelProgress::write_penalty(ini::IniFile& c) const {
    const LevelPenalty& p = _state.penalty;
    c.set(PENALTY, QStringLiteral("streak_lock_count"), ini::int_text(p.streak_lock_count));
    c.set(PENALTY, QStringLiteral("dd_lock_count"), ini::int_text(p.dd_lock_count));
    c.set(PENALTY, QStringLiteral("dd_violation_count"), ini::int_text(p.dd_violation_count));
    c.set(PENALTY, QStringLiteral("current_dd_limit"), ini::decimal_or_none_text(p.current_dd_limit));
    c.set(PENALTY, QStringLiteral("dd_penalty_added"), ini::decimal_text(p.dd_penalty_added));
    c.set(PENALTY, QStringLiteral("hard_dd_cap"), ini::decimal_or_none_text(p.hard_dd_cap));
}

void LevelProgress::erase_sections(ini::IniFile& c) const {
    for (const QString& section : {PROGRESS, PENALTY})
        if (c.has_section(section)) c.remove_section(section);
}

QString LevelProgress::windows_text() const { return level_windows_json(_state.active_windows); }

QString LevelProgress::balance_origin_text() const { return QString::fromStdString(format_float_repr(_state.balance_origin)); }

// ---- the training replay's lock ----

namespace {

const QString SETTINGS = QStringLiteral("Settings");
const QString LOCK_ACTIVE_KEY = QStringLiteral("training_replay_lock_active");
const QString LOCK_SYMBOL_KEY = QStringLiteral("training_replay_lock_symbol");
const QString LOCK_ANCHOR_KEY = QStringLiteral("training_replay_lock_anchor");

// A stored lock value read by `get`, or `fallback` (named in the core log) when it cannot be read.
template <typename T, typename Get>
T tolerant_setting(const QString& key, T fallback, const QString& fallback_text, Get get) {
    try {
        return get();
    } catch (const Error& e) {
        write_core_line(QStringLiteral("Giá trị [%1] %2 không hợp lệ (%3); dùng %4").arg(SETTINGS, key, e.message(), fallback_text));
        return fallback;
    }
}

}  // namespace

void LevelProgress::lock_replay(const QString& symbol, const std::optional<DateTime>& anchor) {
    const LevelReplayLock lock{true, symbol, anchor ? anchor->to_qstring() : QString()};
    if (lock == _replay_lock) return;
    _replay_lock = lock;
    emit replay_lock_changed();
}

bool LevelProgress::clear_replay_lock() {
    if (_replay_lock == LevelReplayLock{}) return false;
    _replay_lock = LevelReplayLock{};
    emit replay_lock_changed();
    return true;
}

void LevelProgress::restore_replay_lock(const LevelReplayLock& lock) { _replay_lock = lock; }

void LevelProgress::read_replay_lock(const ini::IniFile& c) {
    const auto text = [&](const QString& key) {
        return tolerant_setting(key, QString(), QString(), [&] { return c.get(SETTINGS, key, QString()).trimmed(); });
    };
    LevelReplayLock read;
    read.active = tolerant_setting(LOCK_ACTIVE_KEY, false, ini::bool_text(false),
                                   [&] { return c.getboolean(SETTINGS, LOCK_ACTIVE_KEY, false); });
    read.symbol = text(LOCK_SYMBOL_KEY);
    read.anchor = text(LOCK_ANCHOR_KEY);
    restore_replay_lock(read);
}

void LevelProgress::write_replay_lock(ini::IniFile& c) const {
    c.ensure_section(SETTINGS);
    c.set(SETTINGS, LOCK_ACTIVE_KEY, ini::bool_text(_replay_lock.active));
    c.set(SETTINGS, LOCK_SYMBOL_KEY, _replay_lock.symbol);
    c.set(SETTINGS, LOCK_ANCHOR_KEY, _replay_lock.anchor);
}

}  // namespace tessaro
