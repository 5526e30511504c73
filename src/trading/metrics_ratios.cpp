// Streaks, average risk and reward, capital lost, gross figures and profit factor, growth rate,
// Calmar and recovery ratios, Sharpe, Sortino and Kelly, and the data file's name.
#include "trading/metrics_constants.h"
#include "trading/performance_metrics_p.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro::detail {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// An empty list would give 0/0, which is NaN, so callers check the size first.
double mean_of(const std::vector<double>& values) {
    double sum = 0.0;
    for (double v : values) sum += v;
    return sum / double(values.size());
}

// The population standard deviation (divided by the number of values).
double population_std(const std::vector<double>& values, double mean) {
    double squares = 0.0;
    for (double v : values) squares += (v - mean) * (v - mean);
    return std::sqrt(squares / double(values.size()));
}

// The annualised ratios of the per-trade returns. Only trades with a balance before them give a
// return: on a balance below zero a loss would read as a positive return, and on a residue of a
// fraction of a cent any profit as a return of trillions.
void sharpe_and_sortino(const TradeStatsFrame& table, Ratios& r) {
    std::vector<double> returns;
    returns.reserve(table.rows.size());
    for (const TradeStatsRow& row : table.rows)
        if (is_measurable_balance(row.balance_before)) returns.push_back(row.profit / row.balance_before);
    // A single return has no spread to divide by, so both ratios keep the values Ratios starts
    // with.
    if (returns.size() <= 1) return;
    const double mean = mean_of(returns);
    const double sigma = population_std(returns, mean);
    // Written as a negation so that a NaN sigma leaves here too, along with the zero of identical
    // returns.
    if (!(sigma > 0)) return;
    const double annualise = std::sqrt(TRADING_DAYS_PER_YEAR);
    r.sharpe = mean > 0 ? mean / sigma * annualise : 0.0;

    std::vector<double> downside;
    for (double v : returns)
        if (v < 0) downside.push_back(v);
    // The spread is taken around the mean of the losing returns, not around zero, so a single loss
    // gives 0. Returns of 0.04 and -0.01 have a mean of 0.015 and no downside spread, and the
    // ratio becomes infinite.
    const double sigma_down = downside.empty() ? 0.0 : population_std(downside, mean_of(downside));
    if (sigma_down > 0)
        r.sortino = mean > 0 ? mean / sigma_down * annualise : 0.0;
    else
        r.sortino = mean > 0 ? INF : 0.0;
}

void growth_and_calmar(const Balances& b, double max_dd_abs, double profit_from_trades, const NoteFilters& filters,
                       Ratios& r) {
    // Leaving here sets nothing in r: growth, Calmar and recovery all keep their initial values.
    // The check also guards front() and back() and the division by von_goc below.
    if (b.events.size() < 2 || !is_measurable_balance(b.von_goc)) return;
    const double seconds = DateTime::seconds_between(b.events.back().time, b.events.front().time);
    const double days = std::max(CAGR_SPAN_FLOOR_DAYS, seconds / SECONDS_PER_DAY);
    const double ratio = b.current_balance / b.von_goc;
    r.cagr_available = days >= CAGR_MIN_DAYS && !filters.any();
    if (r.cagr_available) {
        // A negative base with a fractional exponent makes pow return NaN, so a balance at or
        // below zero gets a fixed figure instead.
        if (ratio <= 0) {
            r.cagr = CAGR_LOSS_ALL;
        } else {
            // A ratio of 1.1 reached in half of DAYS_PER_YEAR is squared to 1.21, a growth of 21
            // percent. A large gain over a short span can overflow to infinity, which the check
            // below replaces.
            const double power = std::pow(ratio, DAYS_PER_YEAR / days);
            if (std::isfinite(power))
                r.cagr = (power - 1) * 100;
            else
                r.cagr = ratio < 1 ? CAGR_LOSS_ALL : CAGR_OVERFLOW;
        }
    }
    // Neither side is annualised: a profit of 300 against a drawdown of 150 gives 2. Both must be
    // amounts in the same unit.
    if (max_dd_abs > 0)
        r.calmar_ratio = profit_from_trades / max_dd_abs;
    else
        r.calmar_ratio = profit_from_trades > 0 ? INF : 0.0;
    r.recovery_factor = r.calmar_ratio;
}

// Without a losing trade the fraction has nothing to weigh the wins against: it is missing, not
// "stake everything".
std::optional<double> kelly_fraction(long long total, long long wins, double gross_profit, double gross_loss) {
    // A break-even trade counts as a loss here, since is_win needs a profit above zero.
    const long long losses = total - wins;
    if (total <= 0 || losses <= 0) return std::nullopt;
    const double win_rate = double(wins) / double(total);
    const double avg_win = wins > 0 ? gross_profit / double(wins) : 0.0;
    const double avg_loss = losses > 0 ? gross_loss / double(losses) : 0.0;
    if (avg_loss > 0 && win_rate > 0) {
        const double rr = avg_win / avg_loss;
        // With 6 wins in 10 trades, 600 won and 200 lost, rr is 100 / 50 = 2 and the fraction 0.6
        // - 0.4 / 2 = 0.4. A losing edge comes out negative and is clamped to 0.
        const double kelly = rr > 0 ? win_rate - (1 - win_rate) / rr : 0.0;
        return std::max(std::min(kelly, 1.0), 0.0);
    }
    return 0.0;
}

}  // namespace

// Trades must arrive in order. The best is updated on every trade, so a streak still running at
// the end counts: win, win, loss, win gives 2 wins and 1 loss.
void StreakCounter::add(bool win) {
    if (_run > 0 && win == _run_is_win)
        ++_run;
    else {
        _run = 1;
        _run_is_win = win;
    }
    long long& best = win ? _best.wins : _best.losses;
    best = std::max(best, _run);
}

// Expects gross_loss as a positive amount. Without wins or losses there is no factor at all, which
// differs from the 0 of a history with losses only.
std::optional<double> profit_factor_rule(double gross_profit, double gross_loss) {
    if (gross_loss > 0) return gross_profit / gross_loss;
    if (gross_profit > 0) return INF;
    return std::nullopt;
}

// Each figure has its own row count, so a trade lacking one of them does not pull that average
// towards zero.
void RiskAccumulator::add(const TradeStatsRow& row) {
    if (row.risk_pct) {
        // The first value seeds the maximum, whatever _max_risk held before.
        _max_risk = _risk_rows == 0 ? *row.risk_pct : std::max(_max_risk, *row.risk_pct);
        ++_risk_rows;
        _risk_sum += *row.risk_pct;
    }
    if (row.reward_pct) {
        ++_reward_rows;
        _reward_sum += *row.reward_pct;
    }
    if (row.rr_ratio) {
        ++_rr_rows;
        _rr_sum += *row.rr_ratio;
    }
}

RiskAverages RiskAccumulator::result() const {
    RiskAverages a;
    if (_risk_rows > 0) {
        a.avg_risk_pct = _risk_sum / double(_risk_rows);
        a.max_risk_pct_single = _max_risk;
    }
    if (_reward_rows > 0) a.avg_reward_pct = _reward_sum / double(_reward_rows);
    if (_rr_rows > 0) a.avg_rr = _rr_sum / double(_rr_rows);
    return a;
}

// Reads is_win and the risk columns, so add_stop_and_risk_columns must have filled the row first.
// A break-even trade adds 0 to the losses but still ends a winning streak.
void GroupFigures::add(const TradeStatsRow& row) {
    ++trades;
    profit += row.profit;
    if (row.is_win) {
        ++wins;
        gross_profit += row.profit;
    } else {
        gross_loss_sum += row.profit;
    }
    streaks.add(row.is_win);
    risk.add(row);
}

double GroupFigures::gross_loss() const { return std::abs(gross_loss_sum); }

Ratios compute_ratios(const TradeStatsFrame& table, const Balances& b, double max_dd_abs, double profit_from_trades,
                      const NoteFilters& filters) {
    Ratios r;
    GroupFigures all;
    for (const TradeStatsRow& row : table.rows) all.add(row);
    const long long total = all.trades;

    if (total > 0) r.streaks = all.streaks.result();

    if (total > 0 && is_measurable_balance(b.von_goc)) {
        r.averages = all.risk.result();
        bool any_hit_sl = false;
        double planned_risk_hit = 0.0;
        bool any_unprotected_loss = false;
        double unprotected_loss = 0.0;
        for (const TradeStatsRow& row : table.rows) {
            // A stop already in profit lost no capital when it was hit.
            if (row.hit_sl && row.risk_abs_usd >= 0) {
                any_hit_sl = true;
                planned_risk_hit += row.risk_abs_usd;
            }
            if (!row.has_sl && !row.is_win) {
                any_unprotected_loss = true;
                unprotected_loss += std::abs(row.profit);
            }
        }
        // Uses the risk planned at the stop, not the loss booked: stops worth 50 and 30 on a
        // capital of 1000 give 8 percent.
        if (any_hit_sl) r.capital_lost_sl_pct = planned_risk_hit / b.von_goc * 100;
        if (any_unprotected_loss) r.capital_lost_no_sl_pct = unprotected_loss / b.von_goc * 100;
    } else if (total > 0) {
        // Without positive capital the averages are reported as 0, as they always were.
        r.averages = {0.0, 0.0, 0.0, 0.0};
    }

    r.gross_profit = all.gross_profit;
    r.gross_loss = all.gross_loss();
    r.profit_factor = profit_factor_rule(r.gross_profit, r.gross_loss);

    growth_and_calmar(b, max_dd_abs, profit_from_trades, filters, r);
    if (total > 0) sharpe_and_sortino(table, r);
    r.kelly = kelly_fraction(total, all.wins, r.gross_profit, r.gross_loss);
    return r;
}

// Both separators count on every platform, and only the last extension goes: "C:\data\pair.h1.csv"
// gives "pair.h1".
QString data_file_name(const std::optional<QString>& current_file) {
    if (!current_file) return QString::fromUtf8(UNKNOWN_FILE_NAME);
    QString path = *current_file;
    const auto is_separator = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    while (path.size() > 1 && is_separator(path.back())) path.chop(1);
    qsizetype start = path.size();
    while (start > 0 && !is_separator(path[start - 1])) --start;
    QString name = path.mid(start);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at either end of the name is no extension, so ".csv" and "pair." stay whole.
    if (dot > 0 && dot < name.size() - 1) name.truncate(dot);
    return name;
}

}  // namespace tessaro::detail
