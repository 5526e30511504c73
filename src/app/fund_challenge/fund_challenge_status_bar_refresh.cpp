// The fund-challenge bar's once-a-second refresh: settings, live status and cached summary in,
// the four cards' texts, fill levels and state names out.

#include "app/fund_challenge/fund_challenge_status_bar.h"

#include "app/fund_challenge/hud_widgets.h"
#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/ui_text.h"
#include "trading/fund_challenge_section.h"

#include <QLabel>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tessaro {

namespace {

const QString SECTION = QStringLiteral("FundChallenge");
// Share of a loss limit from which the bar warns: with a 10 % limit, from 7 % used.
constexpr double WARNING_SHARE = 0.7;

// The upper end is fixed at 1 and the caller picks the lower: -1 for signed progress, 0 for used
// limits. So 1.3 becomes 1, and -1.2 becomes -1 or 0.
double clamp_unit(double value, double lower) { return std::max(lower, std::min(1.0, value)); }

// The optionals keep "not reported" apart from a real zero, so that refresh can fall back to
// another source only in the first case. The defaults describe an account with no loss used.
struct StatusFigures {
    std::optional<double> initial_capital;
    std::optional<double> current_equity;
    double max_dd_used_pct = 0.0;
    double daily_loss_used_pct = 0.0;
    std::optional<double> daily_start_balance;
    QString state = QStringLiteral("SAFE");
};

// The fields the live status holds in its shape; an absent status holds none.
StatusFigures read_status(const std::optional<FundChallengeStatus>& status) {
    StatusFigures figures;
    if (!status) return figures;
    if (status->shape != FundChallengeStatus::Shape::Disabled) figures.initial_capital = status->initial_capital;
    // Equity, used percentages and the day's starting balance are taken only from a running
    // challenge; in other shapes the defaults stay.
    if (status->shape == FundChallengeStatus::Shape::Running) {
        figures.current_equity = status->current_equity;
        figures.max_dd_used_pct = status->max_dd_used_pct;
        figures.daily_loss_used_pct = status->daily_loss_used_pct;
        figures.daily_start_balance = status->daily_start_balance;
    }
    // An empty state text keeps "SAFE", which would otherwise count as danger in refresh.
    if (!status->status.isEmpty()) figures.state = status->status;
    return figures;
}

}  // namespace

// Settings give the limits, the live status the current figures, and the cached metrics the
// history; all card texts and levels are worked out from these three. With the challenge off, the
// bar hides itself and stops its timer. Without settings or their section, the cards keep what
// they last showed.
void FundChallengeStatusBar::refresh(bool force_metrics) {
    if (!app->fund_challenge_enabled()) {
        set_active(false);
        return;
    }
    ini::IniFile* config = app->config();
    if (!config || !config->has_section(SECTION)) return;

    const QString package =
        config->get(SECTION, QStringLiteral("package"), QString::fromLatin1(FUND_DISPLAY_DEFAULT_PACKAGE));
    // These are percentages; a text that is no number falls back to 10, 10 and 5.
    const double target_pct = _f(config->get(SECTION, QStringLiteral("profit_target")), 10.0);
    const double max_dd_limit = _f(config->get(SECTION, QStringLiteral("max_drawdown")), 10.0);
    const double daily_limit = _f(config->get(SECTION, QStringLiteral("daily_loss")), 5.0);

    std::optional<FundChallengeStatus> status;
    ++counts.status_reads;
    try {
        status = app->current_fund_challenge_status();
    } catch (const std::exception&) {
        log_caught_failure("FundChallengeStatusBar::refresh (live status)");
        // A failed read is treated like an absent status, so the cards are still filled from the
        // metrics and settings.
        status.reset();
    }
    const StatusFigures live = read_status(status);
    const std::optional<FundChallengeMetrics>& metrics = _metrics(force_metrics);
    // Static, so the reference below has a lasting object to bind to when there is no summary.
    static const FundChallengeSummary empty_summary;
    const FundChallengeSummary& summary =
        metrics && metrics->summary ? *metrics->summary : empty_summary;

    // The metrics record carries no capital when the challenge is off.
    const double metrics_initial =
        metrics && metrics->status != QStringLiteral("DISABLED") ? metrics->initial_capital : 0.0;
    // The live capital wins, then that of the metrics, then 0. A missing equity or daily balance
    // is taken as this capital, which makes profit and used loss come out as zero.
    const double initial = live.initial_capital.value_or(metrics_initial);
    const double equity = live.current_equity.value_or(initial);
    const double daily_start_balance = live.daily_start_balance.value_or(initial);
    const double live_profit = equity - initial;
    // Each ratio is guarded against a zero divisor. With a capital of 100,000, equity of 104,000
    // and a 10 % target, the profit is 4,000 or 4 %, the target 10,000, the progress 40 % and the
    // bar's level 0.4.
    const double live_profit_pct = initial > 0.0 ? live_profit / initial * 100.0 : 0.0;
    const double target_usd = std::max(0.0, initial * target_pct / 100.0);
    const double progress_pct = target_usd > 0.0 ? live_profit / target_usd * 100.0 : 0.0;
    // The percentages from the live status decide the safe, warning or danger word, while the
    // dollar amounts computed below feed the risk card's texts and fill bar.
    const double max_dd_used = std::max(0.0, live.max_dd_used_pct);
    const double daily_used = std::max(0.0, live.daily_loss_used_pct);
    const double max_dd_used_usd = std::max(0.0, initial - equity);
    const double max_dd_limit_usd = std::max(0.0, initial * max_dd_limit / 100.0);
    // The daily loss is measured from the day's starting balance, not the capital: from 99,000
    // down to 97,000 uses 2,000 of a 5 % limit of 4,950, a ratio of about 0.40.
    const double daily_used_usd = std::max(0.0, daily_start_balance - equity);
    const double daily_limit_usd = std::max(0.0, daily_start_balance * daily_limit / 100.0);
    const double consistency = std::max(0.0, summary.consistency_rule_pct);
    const double signed_progress = target_usd > 0.0 ? clamp_unit(live_profit / target_usd, -1.0) : 0.0;
    const double dd_ratio = max_dd_limit_usd > 0.0 ? max_dd_used_usd / max_dd_limit_usd : 0.0;
    const double daily_ratio = daily_limit_usd > 0.0 ? daily_used_usd / daily_limit_usd : 0.0;
    const long long days = summary.trading_days;
    const long long trades = summary.total_trades;

    const std::optional<double> amount = fund_package_capital(package);
    // A package that does not translate into a capital is shown as its own text.
    plan_value->setText(ui_text(amount ? _fmt_money(*amount) : package));
    plan_target->setText(ui_text(QLatin1Char('+') + fixed_point_text(target_pct, 1) + QLatin1Char('%')));

    profit_rotator->setItems({QStringLiteral("Lợi nhuận  ") + _fmt_money(live_profit, true),
                              QStringLiteral("Mục tiêu  ") + _fmt_money(target_usd)});
    profit_pct->setText(ui_text(signed_fixed_point_text(live_profit_pct, 2) + QLatin1Char('%')));
    // A profit of exactly zero takes the positive look.
    _set_state_name(profit_pct, live_profit >= 0.0 ? QStringLiteral("fundHudPositive") : QStringLiteral("fundHudNegative"));
    profit_bar->setValue(signed_progress);

    risk_rotator->setItems(
        {QStringLiteral("Max Loss  ") + _fmt_money(max_dd_used_usd) + QStringLiteral(" / ") + _fmt_money(max_dd_limit_usd),
         QStringLiteral("Daily  ") + _fmt_money(daily_used_usd) + QStringLiteral(" / ") + _fmt_money(daily_limit_usd)});
    // Same order as the two lines above, and set before the sync, which reads the pair for the
    // line on show.
    _risk_bar_values = {clamp_unit(dd_ratio, 0.0), clamp_unit(daily_ratio, 0.0)};
    _sync_risk_bar();

    discipline_value->setText(ui_text(QStringLiteral("Consistency ") + fixed_point_text(consistency, 1) + QLatin1Char('%')));
    discipline_rotator->setItems({QString::number(days) + QStringLiteral(" ngày  •  ") + QString::number(trades) +
                                      QStringLiteral(" lệnh"),
                                  QStringLiteral("Profit target: ") + _fmt_money(target_usd)});

    // The limits are read as reached at equality, one step before the engine reports a breach.
    const bool danger = (live.state != QStringLiteral("SAFE") && live.state != QStringLiteral("IN_PROGRESS")) ||
                        max_dd_used >= max_dd_limit || daily_used >= daily_limit;
    // With a 5 % daily limit, 3.4 % used is still safe, 3.6 % warns and 5 % is already danger,
    // which excludes the warning.
    const bool warning = !danger && ((max_dd_limit > 0.0 && max_dd_used >= WARNING_SHARE * max_dd_limit) ||
                                     (daily_limit > 0.0 && daily_used >= WARNING_SHARE * daily_limit));
    if (danger) {
        risk_state->setText(ui_text("NGUY HIỂM"));
        risk_state->setObjectName(QStringLiteral("fundHudDanger"));
        plan_badge->setText(ui_text("RISK"));
        plan_badge->setObjectName(QStringLiteral("fundHudBadgeDanger"));
    } else if (warning) {
        risk_state->setText(ui_text("CẢNH BÁO"));
        risk_state->setObjectName(QStringLiteral("fundHudWarning"));
        plan_badge->setText(ui_text("WATCH"));
        plan_badge->setObjectName(QStringLiteral("fundHudBadgeWarn"));
    } else {
        risk_state->setText(ui_text("AN TOÀN"));
        risk_state->setObjectName(QStringLiteral("fundHudSafe"));
        plan_badge->setText(ui_text("LIVE"));
        plan_badge->setObjectName(QStringLiteral("fundHudBadge"));
    }
    // The branches above only rename the two labels; repolishing here, after the choice, makes the
    // new names take effect.
    _restyle(risk_state);
    _restyle(plan_badge);

    // A reached target outranks danger, so this label can announce the target while the risk card
    // shows danger. A target of zero leaves the progress at 0 and never gets here.
    if (progress_pct >= 100.0) {
        challenge_status->setText(ui_text("ĐẠT TARGET"));
    } else if (danger) {
        challenge_status->setText(ui_text("VI PHẠM"));
    } else if (warning) {
        challenge_status->setText(ui_text("THEO DÕI"));
    } else {
        challenge_status->setText(ui_text("ĐANG THI"));
    }
}

}  // namespace tessaro
