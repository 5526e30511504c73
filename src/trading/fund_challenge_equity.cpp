// The equity history of the running fund challenge for its chart: the capital, the running
// balance after each trade closed since the start, and the live equity, each with the daily loss
// floor of its day.

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "trading/fund_challenge_constants.h"
#include "trading/fund_challenge_p.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <algorithm>

namespace tessaro {

std::vector<EquityHistoryPoint> TradingSystem::get_equity_chart_history() {
    const ini::IniFile* settings = app ? app->config() : nullptr;
    const QString& section = detail::fund_section();
    if (!settings || !settings->has_section(section)) return {};
    if (!settings->getboolean(section, detail::fund_key(FUND_KEY_ENABLED), false)) return {};

    std::optional<double> capital;
    std::optional<double> daily_loss_pct;
    try {
        capital = detail::package_capital(
            settings->get(section, detail::fund_key(FUND_KEY_PACKAGE), detail::fund_key(FUND_DEFAULT_PACKAGE)));
        daily_loss_pct = detail::read_fund_number(*settings, FUND_KEY_DAILY_LOSS, FUND_DEFAULT_DAILY_LOSS_PCT);
    } catch (const Error&) {
        log_caught_failure("TradingSystem::get_equity_chart_history");
        return {};
    }
    if (!capital || !daily_loss_pct || *capital <= 0) return {};

    // Every trade closed since the start counts here, tagged or not.
    const ChallengeStart start = ChallengeStart::read(*settings);
    struct Kept {
        DateTime close;
        double profit;
    };
    std::vector<Kept> kept;
    for (const auto& trade : _trade_history) {
        const std::optional<DateTime> close = trade.real_close_time ? trade.real_close_time : trade.close_time;
        // A trade without a profit that reads as a number is left out.
        if (!close || !trade.profit || !start.admits(*close)) continue;
        kept.push_back({*close, *trade.profit});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.close < b.close; });

    const double floor_factor = 1 - *daily_loss_pct / 100;
    std::vector<EquityHistoryPoint> points;
    points.reserve(kept.size() + 2);
    points.push_back({*capital, *capital * floor_factor});
    double balance = *capital;
    double day_start = *capital;
    std::optional<QDate> current_day;
    for (const Kept& trade : kept) {
        const QDate day = trade.close.date();
        if (!current_day) {
            current_day = day;
        } else if (day > *current_day) {
            day_start = balance;
            current_day = day;
        }
        balance += trade.profit;
        points.push_back({balance, day_start * floor_factor});
    }

    const FundChallengeStatus live = get_current_fund_challenge_status();
    const bool running = live.shape == FundChallengeStatus::Shape::Running;
    const double live_equity = running ? live.current_equity : balance;
    const double live_day_start = running ? live.daily_start_balance : day_start;
    if (live_equity != balance) points.push_back({live_equity, live_day_start * floor_factor});
    return points;
}

}  // namespace tessaro
