/*
 * Passes the level status bar's questions and requests on to the main window. These methods keep
 * no copy of the window's state: each call reads the field at that moment, so a changed value
 * shows on the bar's next call. The window's trading engine and config may be null, and the
 * methods that use them then answer with an absent value or a default. The drawdown check and the
 * roadmap opening hand control to the window, which does the work.
 */
#include "app/level_status/level_status_host.h"

#include "app/main_window.h"
#include "platform/ini/ini_file.h"
#include "trading/trading_system.h"

namespace tessaro {

bool WindowLevelStatusHost::level_based_training() const { return _window.level_based_training; }
QString WindowLevelStatusHost::user_profile() const { return _window.user_profile; }
std::optional<long long> WindowLevelStatusHost::stored_level() const { return _window.user_progress.level; }

LevelRequirements WindowLevelStatusHost::level_requirements(const QString& profile, long long level) const {
    return get_level_requirements(profile, level);
}

std::optional<LevelProgressMetrics> WindowLevelStatusHost::key_progress_metrics() {
    if (!_window.trading_system) return std::nullopt;
    return _window.trading_system->get_key_progress_metrics();
}

bool WindowLevelStatusHost::enforce_level_dd_violation(const std::optional<LevelProgressMetrics>& metrics) {
    return _window._enforce_level_dd_violation(metrics);
}

long long WindowLevelStatusHost::level_trades() const { return _window.level_trades; }
long long WindowLevelStatusHost::pending_candle_inc() const { return _window.pending_candle_inc; }
double WindowLevelStatusHost::level_avg_rr() const { return _window.level_avg_rr; }
std::optional<double> WindowLevelStatusHost::current_dd_limit() const { return _window.current_dd_limit; }
long long WindowLevelStatusHost::current_streak() const { return _window.current_streak; }

// Absent has two sources, no engine or an engine without a lock, and the caller can't tell them
// apart.
std::optional<DateTime> WindowLevelStatusHost::lock_until() const {
    if (!_window.trading_system) return std::nullopt;
    return _window.trading_system->lock_until;
}

const Theme* WindowLevelStatusHost::theme() const { return _window.theme; }

QString WindowLevelStatusHost::settings_theme() const {
    // Same default as the lookup below, so a null config and an absent key give the same theme.
    if (!_window.config) return QStringLiteral("Mint Minimal");
    return _window.config->get(QStringLiteral("Settings"), QStringLiteral("theme"), QStringLiteral("Mint Minimal"));
}

void WindowLevelStatusHost::show_progress_dialog() { _window.show_progress_dialog(); }

}  // namespace tessaro
