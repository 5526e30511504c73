/*
 * Forwards each question of the heads-up bar to the main window, reading the window anew on every
 * call, so nothing is kept here and later changes of the window show at once. While the window has
 * no trading system, both engine queries answer an empty optional; an exception from the engine
 * passes on to the caller.
 */
#include "app/fund_challenge/fund_challenge_host.h"

#include "app/main_window.h"
#include "trading/trading_system.h"

namespace tessaro {

bool WindowFundChallengeHost::fund_challenge_enabled() const { return _window.fund_challenge_enabled; }
ini::IniFile* WindowFundChallengeHost::config() const { return _window.config; }
const CurrencyConverter* WindowFundChallengeHost::converter() const { return _window.converter.get(); }

std::optional<FundChallengeStatus> WindowFundChallengeHost::current_fund_challenge_status() {
    if (!_window.trading_system) return std::nullopt;
    return _window.trading_system->get_current_fund_challenge_status();
}

std::optional<FundChallengeMetrics> WindowFundChallengeHost::fund_challenge_metrics() {
    if (!_window.trading_system) return std::nullopt;
    return _window.trading_system->get_fund_challenge_metrics();
}

const Theme* WindowFundChallengeHost::theme() const { return _window.theme; }
void WindowFundChallengeHost::show_fund_challenge_info() { _window.show_fund_challenge_info(); }

}  // namespace tessaro
