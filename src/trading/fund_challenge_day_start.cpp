// The day start of the fund challenge: the equity at the start of the challenge day (a calendar
// day of the replay clock) against which the daily loss is measured, how a check moves it, and
// its copy in [FundChallenge], and the named changes of the challenge's state.

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/text_forms.h"
#include "trading/fund_challenge_constants.h"
#include "trading/fund_challenge_p.h"
#include "trading/rounding.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

namespace tessaro {

namespace {

constexpr int BALANCE_DECIMALS = 2;

// The day start a previous run saved, as the challenge configuration load reads it back: a
// blank or unreadable key gives nothing.
struct SavedDayStart {
    std::optional<double> balance;
    std::optional<QDate> date;
};

SavedDayStart read_saved_day_start(const ini::IniFile& settings) {
    SavedDayStart saved;
    const QString& section = detail::fund_section();
    const QString balance = settings.get(section, detail::fund_key(FUND_KEY_DAILY_START_BALANCE)).trimmed();
    double number = 0.0;
    if (!balance.isEmpty() && parse_float_strict(balance.toStdString(), number))
        saved.balance = round_half_even(number, BALANCE_DECIMALS);
    const QString date = settings.get(section, detail::fund_key(FUND_KEY_DAILY_START_DATE)).trimmed();
    const QDate parsed = QDate::fromString(date, Qt::ISODate);
    if (!date.isEmpty() && parsed.isValid()) saved.date = parsed;
    return saved;
}

// A value, or null for none: a cleared key is written back as null, never left out.
template <typename T>
void set_or_clear(AddedKey<T>& key, const std::optional<T>& value) {
    if (value)
        key = *value;
    else
        key = std::nullopt;
}

}  // namespace

void TradingSystem::set_fund_challenge_enabled(bool enabled) {
    _fund_challenge_enabled = enabled;
    _forget_fund_band();
}

void TradingSystem::set_fund_challenge_package(const std::optional<QString>& package) {
    set_or_clear(_fund_challenge_package, package);
}

void TradingSystem::load_fund_challenge(bool enabled, const std::optional<QString>& package,
                                        const std::optional<double>& day_start_balance,
                                        const std::optional<QDate>& day_start_date) {
    _forget_fund_band();
    _fund_challenge_enabled = enabled;
    set_or_clear(_fund_challenge_package, package);
    set_or_clear(_daily_start_balance, day_start_balance);
    set_or_clear(_daily_start_date, day_start_date);
}

void TradingSystem::clear_fund_challenge() {
    load_fund_challenge(false, std::nullopt, std::nullopt, std::nullopt);
    _fund_closed_profit = 0.0;
}

void TradingSystem::start_fund_session() {
    _forget_fund_band();
    _daily_start_balance = std::nullopt;
    _daily_start_date = std::nullopt;
    _is_new_fund_session = true;
}

void TradingSystem::start_fund_session_at(double capital, const QDate& day) {
    _forget_fund_band();
    _is_new_fund_session = true;
    _daily_start_balance = capital;
    _daily_start_date = day;
    _save_daily_fund_state_internal();
}

void TradingSystem::clear_fund_day_start() {
    _forget_fund_band();
    _daily_start_balance = std::nullopt;
    _daily_start_date = std::nullopt;
    _is_new_fund_session = false;
}

bool TradingSystem::_roll_fund_day_start(double initial_capital, double equity, const QDate& day) {
    bool moved = false;
    if (_is_new_fund_session) {
        _daily_start_balance = initial_capital;
        _is_new_fund_session = false;
        moved = true;
    } else {
        // A restarted program has no day start of its own yet: the one it saved for this very
        // day still holds, so restarting never hands out a fresh daily-loss budget.
        if (!_daily_start_date.present() && app && app->config()) {
            try {
                const SavedDayStart saved = read_saved_day_start(*app->config());
                if (saved.balance && saved.date && *saved.date == day) {
                    _daily_start_balance = *saved.balance;
                    _daily_start_date = *saved.date;
                }
            } catch (const Error&) {
                // Unreadable saved keys: the day starts as for any missing day start.
                log_caught_failure("TradingSystem::_roll_fund_day_start");
            }
        }
        if (!_daily_start_balance.has_value()) {
            _daily_start_balance = initial_capital;
            moved = true;
        } else if (!_daily_start_date.has_value() || *_daily_start_date != day) {
            _daily_start_balance = equity;
            moved = true;
        }
    }
    _daily_start_date = day;
    if (moved) _save_daily_fund_state_internal();
    return moved;
}

void TradingSystem::_save_daily_fund_state_internal() {
    if (!app || !_fund_challenge_enabled) return;
    try {
        ini::IniFile* settings = app->config();
        if (!settings) return;
        const QString& section = detail::fund_section();
        settings->ensure_section(section);
        const QString balance =
            _daily_start_balance.has_value() ? ini::rounded_decimal_text(*_daily_start_balance) : QString();
        settings->set(section, detail::fund_key(FUND_KEY_DAILY_START_BALANCE), balance);
        const QString date = _daily_start_date.has_value() ? detail::iso_date(*_daily_start_date) : QString();
        settings->set(section, detail::fund_key(FUND_KEY_DAILY_START_DATE), date);
        app->save_config();
    } catch (...) {
        // The day start stays on the engine; the next move saves it again.
        log_caught_failure("TradingSystem::_save_daily_fund_state_internal");
    }
}

}  // namespace tessaro
