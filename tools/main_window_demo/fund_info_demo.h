/*
 * Fills the fund-challenge dialog with made-up figures, opens it over a given window and ends the
 * process with a picture of the screen. show writes the challenge rules into the window's own
 * settings, builds the metrics and status of the chosen look and passes them to the dialog, which
 * gets theme, converter and equity history through DemoHost. Scrolling and the shot run from
 * single-shot timers, so the caller must run the event loop after show returns.
 */
#pragma once
// --fund-info: the fund-challenge info dialog over the demo window in one of its looks: empty (no
// trades yet), running, breach (a broken loss rule), days12 (twelve days of consistency bars),
// off (the challenge switched off), history-empty and history. A look ending in "-low" is shown
// scrolled to the bottom of the current tab, one ending in "-mid" half-way.

#include "app/fund_challenge_info/fund_challenge_info_dialog.h"
#include "app/main_window.h"
#include "platform/ini/ini_file.h"
#include "trading/currency_converter.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace fund_info_demo {

using namespace tessaro;

class DemoHost final : public NullFundChallengeInfoHost {
public:
    explicit DemoHost(VavororeZiz& window) : _window(window) {}
    const Theme* theme() const override { return _window.current_theme(); }
    const CurrencyConverter* converter() const override { return _window.currency_converter().get(); }
    std::optional<std::vector<EquityHistoryPoint>> equity_chart_history() override { return history; }
    // Stays without a value in the off, empty and history looks; running, breach and days12 fill
    // it in show.
    std::optional<std::vector<EquityHistoryPoint>> history;

private:
    VavororeZiz& _window;
};

// The day's result is equity less day_start: breach ends at 9300 after opening the last day at
// 9920, a loss of 620 or 6.2 percent of the 10000 capital, over the 5 percent limit.
inline FundChallengeStatus status_of(double equity, double day_start) {
    FundChallengeStatus s;
    s.shape = FundChallengeStatus::Shape::Running;
    s.enabled = true;
    s.initial_capital = 10000;
    s.current_equity = equity;
    s.daily_start_balance = day_start;
    s.daily_loss_limit_pct = 5;
    s.status = QStringLiteral("SAFE");
    return s;
}

inline void show(VavororeZiz& window, QString what, const QString& shot_file) {
    // Both endings are four characters long, so chop(4) leaves the plain look: running-low becomes
    // running with a share of 2.
    const int scroll_share = what.endsWith("-low") ? 2 : what.endsWith("-mid") ? 1 : 0;
    if (scroll_share) what.chop(4);
    // Static because the dialog is given its address and is still open after show returns.
    static DemoHost host(window);
    ini::IniFile& settings = *window.settings();
    settings.ensure_section("FundChallenge");
    settings.set("FundChallenge", "profit_target", "10");
    settings.set("FundChallenge", "max_drawdown", "10");
    settings.set("FundChallenge", "daily_loss", "5");
    settings.set("FundChallenge", "consistency", "40");
    FundChallengeInfoInputs inputs;
    inputs.config = &settings;
    FundChallengeMetrics metrics;
    metrics.enabled = true;
    metrics.status = QStringLiteral("IN_PROGRESS");
    FundChallengeSummary summary;
    if (what.startsWith("history")) {
        inputs.history_only = true;
        settings.remove_section("FundChallengeHistory");
        if (what == "history") {
            settings.add_section("FundChallengeHistory");
            const char* rows[] = {
                "2025-02-20T08:00:00|2025-02-28T09:00:00|FAILED|3|-10.42|38.5|Max Loss (10.42pct > 10.0pct)",
                "2025-03-01T09:00:00|2025-03-05T10:00:00|PASSED|5|10.35|64.3|Hoàn thành tất cả quy tắc",
                "2025-03-06T09:00:00|2025-03-12T08:30:00|FAILED|2|-5.10|25.0|Daily Loss (5.10pct > 5.0pct)",
            };
            int key = 1741000000;
            for (const char* row : rows) settings.set("FundChallengeHistory", QStringLiteral("session_%1").arg(key++), row);
        }
    } else if (what == "off") {
        inputs.current_status = FundChallengeStatus::disabled();
    } else if (what == "empty") {
        metrics.status = QStringLiteral("NO_TRADES_YET");
        summary.sl_tp_usage_pct = 0;
        metrics.summary = summary;
        inputs.current_status = status_of(10000, 10000);
    } else {
        const bool breach = what == "breach";
        const int days = what == "days12" ? 14 : 4;
        DailyProfit daily;
        double total = 0;
        // Each point pairs the balance after a day with 95 percent of the balance before it. In
        // running, the first profit of 120 gives 10120 and 9500, the next of 145 gives 10265 and
        // 9614.
        std::vector<EquityHistoryPoint> history{{10000, 9500}};
        for (int d = 0; d < days; ++d) {
            // The breach ends on a day that lost more than the daily limit.
            const double profit = breach ? (d == days - 1 ? -620.0 : d % 2 ? -260.0 : 90.0)
                                         : (d % 3 == 2 ? -80.0 : 120.0 + 25.0 * (d % 4));
            daily.push_back({QDate(2025, 3, 1).addDays(d), profit});
            total += profit;
            history.push_back({10000 + total, (10000 + total - profit) * 0.95});
        }
        summary.daily_profit = daily;
        summary.profit_usd = total;
        // Percent of the 10000 capital set in status_of: the four running days of 120, 145, -80
        // and 195 make 380, so 3.8.
        summary.profit_pct = total / 100.0;
        summary.trading_days = days;
        summary.winrate = breach ? 50.0 : 62.5;
        summary.sl_tp_usage_pct = breach ? 55.0 : 85.0;
        summary.avg_lot = 0.5;
        summary.max_lot = breach ? 1.6 : 1.0;
        summary.lot_consistency_ratio = breach ? 3.2 : 2.0;
        summary.rrr = breach ? 0.8 : 1.6;
        summary.max_risk_usd = breach ? 620 : 150;
        summary.max_risk_pct = breach ? 6.2 : 1.5;
        summary.revenge_trade_signals = breach ? 3 : 0;
        summary.quick_reentry_after_loss_count = breach ? 2 : 1;
        summary.max_consecutive_losses = breach ? 4 : 1;
        metrics.summary = summary;
        host.history = history;
        inputs.current_status = status_of(10000 + total, 10000 + total - daily.back().second);
        if (breach) inputs.current_status->status = QStringLiteral("DAILY_LOSS_BREACH");
    }
    if (!inputs.history_only) inputs.metrics = metrics;
    auto* dialog = new FundChallengeInfoDialog(&window, &host, std::move(inputs));
    dialog->show();
    // The delay lets the dialog be laid out first, as the scroll bar has no useful range before
    // that. A share of 2 goes to the maximum, 1 to half of it.
    if (scroll_share)
        QTimer::singleShot(300, [dialog, scroll_share] {
            if (auto* area = dialog->findChild<QScrollArea*>())
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() * scroll_share / 2);
        });
    // Later than the scroll at 300 ms. _Exit skips destructors and stdio flushing, hence the
    // fflush before it.
    QTimer::singleShot(900, [shot_file] {
        const bool ok = QApplication::primaryScreen()->grabWindow(0).save(shot_file);
        std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(shot_file));
        std::fflush(stdout);
        std::_Exit(ok ? 0 : 1);
    });
}

}  // namespace fund_info_demo
