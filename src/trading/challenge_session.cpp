/*
 * Runs a fund challenge from its start to its outcome, keeping the settings section, the desk and
 * the engine in step. load, start and restart can switch a run on; the engine then reports closes
 * and breaches, which may lead through pass or fail to a history entry and the ended signal, and a
 * third failure in a row also starts a timed lock. _running says whether a run is on, _resolving
 * keeps a second outcome from starting while one is handled, and the terminal key and result
 * remember the end already announced. The settings pointer may be null.
 */
#include "trading/challenge_session.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/datetime_parser.h"
#include "trading/challenge_history.h"
#include "trading/fund_challenge_section.h"
#include "trading/prague_date.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

const QString SECTION = QStringLiteral("FundChallenge");
const QString ENABLED = QStringLiteral("enabled");
const QString LOCK_UNTIL = QStringLiteral("lock_until");
const QString FAIL_COUNT = QStringLiteral("fail_count");
const QString PASSED = QStringLiteral("PASSED");
const QString FAILED = QStringLiteral("FAILED");
// lock() stores the text "3" as the fail count on its own, so a change of this limit has to be
// carried there too.
constexpr long long LOCKING_STREAK = 3;
constexpr int64_t LOCK_MINUTES = 15;
constexpr int LOCK_TICK_MS = 1000;
constexpr double FALLBACK_CAPITAL = 5000.0;

// Blank gives null; otherwise a decimal number rounded to cents (half-even); unreadable gives null.
std::optional<double> read_day_balance(const ini::IniFile& config) {
    const QString text = config.get(SECTION, QStringLiteral("daily_start_balance")).trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return round_to_places(value, 2);
}

// Blank gives null; otherwise a calendar date YYYY-MM-DD; a time part or anything else gives null.
std::optional<QDate> read_day_date(const ini::IniFile& config) {
    static const QRegularExpression CALENDAR_DATE(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString text = config.get(SECTION, QStringLiteral("daily_start_date")).trimmed();
    // The pattern lets through the bare date shape alone; the validity test below then refuses a
    // date of that shape that does not exist, such as one in month 13.
    if (text.isEmpty() || !CALENDAR_DATE.match(text).hasMatch()) return std::nullopt;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    return date;
}

// Raises the flag for a scope and puts it back as it was on every way out of it.
struct ResolutionScope {
    // Going back to the saved value rather than to false matters when scopes nest: the inner one
    // ends and the outer one still holds the flag up.
    explicit ResolutionScope(bool& flag) : flag(flag), saved(flag) { flag = true; }
    ~ResolutionScope() { flag = saved; }
    bool& flag;
    bool saved;
};

}  // namespace

ChallengeSession::ChallengeSession(TradingDesk& desk, ini::IniFile* settings, std::function<void()> save_settings,
                                   std::function<bool()> suppressed, QObject* parent)
    : QObject(parent),
      _desk(desk),
      _engine(*desk._engine),
      _settings(settings),
      _save_settings(std::move(save_settings)),
      _suppressed(std::move(suppressed)),
      _lock_timer(new QTimer(this)) {
    // The timer is set up but not started; lock() and resume_lock() start it when there is an end
    // to count towards.
    _lock_timer->setInterval(LOCK_TICK_MS);
    connect(_lock_timer, &QTimer::timeout, this, [this] { count_down(); });
    // Comes last, when the members that the engine's calls rely on are set.
    _engine.set_challenge_referee(this);
}

// The engine holds a plain pointer to this object, so it is taken back here; the engine therefore
// has to outlive the session.
ChallengeSession::~ChallengeSession() { _engine.set_challenge_referee(nullptr); }

void ChallengeSession::_set_running(bool running) {
    const bool changed = running != _running;
    // The flag is stored before the signal goes out, so a slot that asks finds the new state.
    _running = running;
    if (changed) emit running_changed(running);
}

// A true answer also means that _settings is not null, which after_close and fail rely on when
// they go on to use it.
bool ChallengeSession::_section_on() const {
    return _settings && _settings->has_section(SECTION) && _settings->getboolean(SECTION, ENABLED, false);
}

// ---- the switch ----

void ChallengeSession::load() {
    // Without a section the engine's challenge is cleared as well, so nothing of an earlier load
    // stays active.
    if (!_settings || !_settings->has_section(SECTION)) {
        _engine.clear_fund_challenge();
        _set_running(false);
        return;
    }
    bool on = false;
    std::optional<QString> package;
    std::optional<double> day_start_balance;
    std::optional<QDate> day_start_date;
    // The values are gathered in locals and reach the engine in one call after the block. The
    // metrics are asked for inside it too, so an error there switches the challenge off just like
    // an unreadable setting.
    try {
        on = _settings->getboolean(SECTION, ENABLED, false);
        if (on) {
            package = _settings->value(SECTION, QStringLiteral("package"));
            day_start_balance = read_day_balance(*_settings);
            day_start_date = read_day_date(*_settings);
            (void)_engine.get_fund_challenge_metrics();
        }
    } catch (const std::exception& e) {
        // The challenge is off for this call only; the settings stay as stored. Said once, so an
        // active challenge is never switched off without a trace.
        on = false;
        package.reset();
        day_start_balance.reset();
        day_start_date.reset();
        write_core_line(QStringLiteral("Không đọc được [FundChallenge] (%1); chế độ luyện thi quỹ tắt")
                            .arg(QString::fromUtf8(e.what())));
    }
    _engine.load_fund_challenge(on, package, day_start_balance, day_start_date);
    _set_running(on);
}

ActionResult ChallengeSession::start(const std::optional<QString>& package, bool new_session,
                                     const ChallengeTerms& terms) {
    // An account that takes no booking starts no challenge: nothing of its start could be saved.
    if (const std::optional<QString> refused = _desk.booking_refused_now()) return ActionResult::failure(*refused);
    const std::size_t open_positions = _engine.positions().size();
    // Open positions bar a start from the stopped state; a challenge already running may be
    // started again with positions open.
    if (!_running && open_positions > 0)
        return ActionResult::failure(
            QStringLiteral("Challenge chưa bắt đầu: tài khoản còn %1 vị thế đang mở.").arg(open_positions));
    // The switch and the terms go into the settings object, and this method does not call
    // _save_settings itself.
    if (_settings) {
        _settings->ensure_section(SECTION);
        _settings->set(SECTION, ENABLED, QStringLiteral("True"));
        for (const auto& [key, value] : terms) _settings->set(SECTION, key, value);
    }
    if (package) _engine.set_fund_challenge_package(*package);
    _desk.set_fund_challenge(true, new_session);
    // A new session may reach an outcome again even if its run key equals the last one. A
    // continued session keeps its mark, so an outcome already announced is not repeated.
    if (new_session) {
        _terminal_key.reset();
        _terminal_result.reset();
    }
    _set_running(true);
    return ActionResult::success();
}

void ChallengeSession::clear_day_start() {
    _desk.clear_fund_day_start();
    if (_settings && _settings->has_section(SECTION)) {
        // The keys are emptied rather than removed; read_day_balance and read_day_date take a
        // blank as no value.
        _settings->set(SECTION, QStringLiteral("daily_start_balance"), QString());
        _settings->set(SECTION, QStringLiteral("daily_start_date"), QString());
        if (_save_settings) _save_settings();
    }
}

bool ChallengeSession::restart() {
    // With no section there is no run to begin again, but the lock and the day start are still
    // cleared before the false answer.
    if (!_settings || !_settings->has_section(SECTION)) {
        release_lock();
        clear_day_start();
        return false;
    }
    // Everything that can fail is formed before the first write, so a restart is whole or not at all.
    const Clock& clock = program_clock();
    const QString created_time = clock.now().to_qstring();
    const QString package = _settings->get(SECTION, QStringLiteral("package"), QStringLiteral("5,000 USD"));
    // A package text that yields no capital falls back to 5000.
    const double capital = fund_package_capital(package).value_or(FALLBACK_CAPITAL);
    const QDate prague_day = prague_date(clock.utc_now());
    if (!prague_day.isValid()) throw Error(QStringLiteral("no date in Europe/Prague"));
    if (const std::optional<QString> refused = _desk.booking_refused_now()) throw Error(*refused);

    release_lock();
    clear_day_start();
    // This time is the run's identity: _run_key reads it to tell runs apart, and the history entry
    // takes it as the start.
    _settings->set(SECTION, QStringLiteral("created_time"), created_time);
    _settings->set(SECTION, ENABLED, QStringLiteral("True"));
    if (_save_settings) _save_settings();
    _engine.set_fund_challenge_enabled(true);
    _desk.start_fund_session_at(capital, prague_day);
    // Reads the section just written back into the engine and sets _running from it.
    load();
    // The outcome of the run before is forgotten, or it could hold back the same outcome of the
    // new one.
    _terminal_key.reset();
    _terminal_result.reset();
    return true;
}

void ChallengeSession::stop() { stop({}); }

// The standing is taken first, while the engine and the settings still describe the run; the steps
// after it clear what standing() reads. last_standing() hands this copy out later.
void ChallengeSession::stop(const std::vector<QString>& removed_keys, SettingsSave save) {
    // A passed or failed run that does not go on ends here too.
    if (_running) _keep_standing();
    _engine.clear_fund_day_start();
    if (_settings && _settings->has_section(SECTION)) {
        for (const QString& key : removed_keys) _settings->remove_option(SECTION, key);
        _settings->set(SECTION, ENABLED, QStringLiteral("False"));
        // With another save choice the changes stay in the settings object and the caller has to
        // write them out.
        if (save == SettingsSave::Now && _save_settings) _save_settings();
    }
    // The engine's copy goes with the switch: left on, it would write the day start just emptied
    // back into [FundChallenge] at the next day change.
    _engine.set_fund_challenge_package(std::nullopt);
    _desk.set_fund_challenge(false, false);
    _set_running(false);
}

// ---- its own positions ----

int ChallengeSession::own_positions() const {
    const std::vector<PositionRecord>& positions = _engine.positions();
    return int(std::count_if(positions.begin(), positions.end(), &TradingSystem::_is_fund_margin_position));
}

ActionResult ChallengeSession::close_own_positions(double bid, double ask, const TimeValue& close_time,
                                                   const QString& note) {
    ActionResult closed;
    {
        // While the flag is up, after_close and fail return at once, so closing several positions
        // cannot end the run halfway through. The inner block lowers it before the result is
        // judged.
        const ResolutionScope held(_resolving);
        closed = _desk.close_fund_positions(bid, ask, close_time, note);
    }
    if (!closed.ok) return closed;
    // The desk's success is not taken as proof that all are closed: if one of three positions is
    // left, the answer is a failure that names 1.
    if (const int left = own_positions(); left > 0)
        return ActionResult::failure(QStringLiteral("Còn %1 vị thế chưa đóng được.").arg(left));
    return closed;
}

// ---- the end ----

void ChallengeSession::after_close(double /*trade_profit*/) {
    try {
        // Closes are ignored when the owner suppresses them, while an outcome is being resolved,
        // and when no run is on.
        if ((_suppressed && _suppressed()) || _resolving || !_running) return;
        if (!_section_on()) return;
        // The rules are read at each close that gets this far, so a changed setting counts from
        // the next one. _rules_told lives as long as the session and keeps a bad value from being
        // reported each time.
        const std::optional<FundEndRules> rules = read_fund_end_rules(*_settings, _rules_told);
        if (!rules) return;
        const FundChallengeMetrics metrics = _engine.get_fund_challenge_metrics();
        if (!metrics.enabled) return;
        const FundChallengeSummary summary = metrics.summary.value_or(FundChallengeSummary{});
        const FundEndDecision decision =
            decide_fund_end(*rules, summary.trading_days, summary.profit_pct, summary.consistency_rule_pct);
        if (decision.verdict == FundEndVerdict::Passed) pass();
        else if (decision.verdict == FundEndVerdict::Failed) fail(decision.reason);
    } catch (...) {
        // Nothing of the challenge's end may cut the close (or the other closes of a tick) short.
        log_caught_failure("ChallengeSession::after_close");
    }
}

// The guards are in fail(), so a breach reported again at the next step does not end the same run
// twice.
void ChallengeSession::breach(const QString& reason) {
    try {
        fail(reason);
    } catch (...) {
        // A failure of the replay step's check must not stop the replay.
        log_caught_failure("ChallengeSession::breach");
    }
}

QString ChallengeSession::_run_key() const {
    const QString key = _settings->get(SECTION, QStringLiteral("created_time"), QString()).trimmed();
    // Runs without a stored time share this key, so between them it is the reset of the terminal
    // mark that lets the next one end.
    return key.isEmpty() ? QStringLiteral("current-session") : key;
}

void ChallengeSession::_record_result(const QString& result, const QString& reason) {
    try {
        const Clock& clock = program_clock();
        const int64_t unix_seconds = clock.utc_now().micros() / MICROS_PER_SECOND;
        const std::optional<FundChallengeSummary> summary = _engine.get_fund_challenge_metrics().summary;
        // The absent start makes the entry take the stored created_time, while the end is given as
        // the current time.
        const FundChallengeHistoryEntry entry = make_fund_history_entry(
            *_settings, result, reason, std::nullopt, clock.now().to_qstring(), summary, clock.now());
        write_fund_history_entry(*_settings, entry, unix_seconds);
        if (_save_settings) _save_settings();
    } catch (...) {
        // The outcome is announced all the same; the line says that its entry is missing.
        log_caught_failure("ChallengeSession (the result is not recorded)");
    }
}

void ChallengeSession::pass() {
    if (_resolving || !_running || !_settings || !_settings->has_section(SECTION)) return;
    const QString key = _run_key();
    // Key and result are compared together, so what is held back is the same outcome of the same
    // run.
    if (_terminal_key == key && _terminal_result == PASSED) return;
    // Held until after the signal, so a directly connected slot that closes positions or lets the
    // replay go on cannot set off a second outcome.
    const ResolutionScope scope(_resolving);
    _terminal_key = key;
    _terminal_result = PASSED;
    _record_result(PASSED, QStringLiteral("Hoàn thành tất cả quy tắc"));
    emit ended(FundEndVerdict::Passed, QString(), 0, false);
}

void ChallengeSession::fail(const QString& reason) {
    if (_resolving || !_running || !_section_on()) return;
    const QString key = _run_key();
    if (_terminal_key == key && _terminal_result == FAILED) return;
    const ResolutionScope scope(_resolving);
    // The run stays marked failed whatever follows, so the next replay step does not fail it again.
    _terminal_key = key;
    _terminal_result = FAILED;
    _record_result(FAILED, reason);
    // The streak is counted from the stored history, so the entry has to be written before this
    // line for the present failure to be included.
    const long long streak = fail_streak();
    const bool locking = streak >= LOCKING_STREAK;
    // Locking comes before the signal, so a slot that asks for the lock state finds it in place. A
    // streak of 2 does not lock; 3 or more does.
    if (locking) lock();
    emit ended(FundEndVerdict::Failed, reason, streak, locking);
}

long long ChallengeSession::fail_streak() const { return _settings ? count_consecutive_fund_fails(*_settings) : 0; }

// ---- where it stood ----

ChallengeStanding ChallengeSession::standing() const {
    ChallengeStanding standing;
    if (!_settings || !_settings->has_section(SECTION)) return standing;
    // The run and the target are read in separate blocks, so an error in one does not cost the
    // other. The run's id is set before the metrics are asked for and survives an error there.
    try {
        standing.run_id = _settings->get(SECTION, QStringLiteral("created_time"), QString());
        if (const std::optional<FundChallengeSummary> summary = _engine.get_fund_challenge_metrics().summary)
            standing.profit_pct = summary->profit_pct;
    } catch (...) {
        log_caught_failure("ChallengeSession::standing (the run and its profit)");
    }
    try {
        const QString target = _settings->get(SECTION, QStringLiteral("profit_target"), QString()).trimmed();
        // A blank target counts as readable and leaves the default in place without a message.
        bool number = target.isEmpty();
        if (!number) standing.target_pct = target.toDouble(&number);
        if (!number) {
            standing.target_pct = 0.0;
            write_core_line(QStringLiteral("[FundChallenge] profit_target is no number: ") + target);
        }
    } catch (...) {
        log_caught_failure("ChallengeSession::standing (the target)");
    }
    return standing;
}

ChallengeStanding ChallengeSession::last_standing() const {
    // A running challenge is read live, and so is one that this session has not stopped yet;
    // otherwise the copy kept by stop() is given.
    if (_running || !_stopped_standing) return standing();
    return *_stopped_standing;
}

void ChallengeSession::_keep_standing() { _stopped_standing = standing(); }

// ---- the lock ----

void ChallengeSession::lock() {
    if (!_settings) return;
    // The end is in local time, which is why lock_state compares it with now() and not with the
    // UTC clock.
    _lock_until = program_clock().now().add_micros(LOCK_MINUTES * MICROS_PER_MINUTE);
    _settings->ensure_section(SECTION);
    _settings->set(SECTION, LOCK_UNTIL, _lock_until->to_qstring());
    _settings->set(SECTION, FAIL_COUNT, QStringLiteral("3"));
    if (_save_settings) _save_settings();
    _lock_timer->start();
    // Called directly so that the first tick goes out at once instead of a second later.
    count_down();
}

// More than a query: it refreshes _lock_until from the settings, and an expired or unreadable end
// is released, which saves the settings and emits lock_ticked.
std::pair<bool, QString> ChallengeSession::lock_state() {
    if (!_settings || !_settings->has_section(SECTION)) return {false, QString()};
    QString text;
    try {
        text = _settings->get(SECTION, LOCK_UNTIL, QString()).trimmed();
    } catch (...) {
        log_caught_failure("ChallengeSession::lock_state");
        text = QStringLiteral("%");  // unreadable: released below
    }
    if (text.isEmpty()) {
        // The timer is left alone here; if it is running, count_down finds no end at the next tick
        // and stops it.
        _lock_until.reset();
        return {false, QString()};
    }
    const std::optional<ParsedDateTime> parsed = try_parse_iso8601(text);
    // An end with a UTC offset cannot be compared with the local clock: no lock.
    if (!parsed || parsed->utc_offset_seconds) {
        release_lock();
        return {false, QString()};
    }
    _lock_until = parsed->wall;
    const DateTime now = program_clock().now();
    if (*_lock_until > now) {
        const double seconds_left = DateTime::seconds_between(*_lock_until, now);
        // Rounding down and adding one keeps the text from showing 0 while locked: 59 seconds give
        // 1, 60 give 2 and 90 give 2.
        const long long minutes = static_cast<long long>(std::floor(seconds_left / 60.0)) + 1;
        return {true, QStringLiteral("Đang khóa (%1 phút còn lại)").arg(minutes)};
    }
    release_lock();
    return {false, QString()};
}

void ChallengeSession::count_down() {
    if (!_lock_until) {
        _lock_timer->stop();
        return;
    }
    const DateTime now = program_clock().now();
    if (now >= *_lock_until) {
        release_lock();
        return;
    }
    // Whole seconds, cut down: 12.9 seconds left are sent as 12. A 0 can therefore still mean
    // locked; the release is told by the empty value.
    emit lock_ticked((*_lock_until - now).count() / MICROS_PER_SECOND);
}

// Clears the lock in memory and in the settings, then tells listeners. The stored end is removed
// before the signal, so a slot that calls lock_state takes the blank branch and does not come back
// here. The history is untouched: after three failures and a release, a further failure makes a
// streak of 4 and locks again.
void ChallengeSession::release_lock() {
    _lock_until.reset();
    _lock_timer->stop();
    if (_settings && _settings->has_section(SECTION)) {
        _settings->set(SECTION, FAIL_COUNT, QStringLiteral("0"));
        _settings->remove_option(SECTION, LOCK_UNTIL);
    }
    if (_save_settings) _save_settings();
    emit lock_ticked(std::nullopt);
}

void ChallengeSession::resume_lock() {
    // lock_state fills _lock_until from the stored end and drops an expired one, so it has to run
    // before the test below; the first tick then comes one interval later.
    const auto [locked, text] = lock_state();
    (void)text;
    if (locked && _lock_until) _lock_timer->start();
}

bool ChallengeSession::lock_counting_down() const { return _lock_timer->isActive(); }

}  // namespace tessaro
