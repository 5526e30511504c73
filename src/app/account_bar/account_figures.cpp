/*
 * Works out an account's money figures and the texts shown around them. `compute_account_figures`
 * picks the normal or the challenge account, fills the balance, adds the floating profit of that
 * account's own open positions, then derives equity, margin level and the stop-out condition, so
 * each step needs the fields set before it. The stop-out figures and, while a challenge runs, the
 * risk base go through the same function and so rest on the same arithmetic. `RealizedSums` is
 * state the caller keeps between calls, which lets the walks over trades and funding entries go on
 * where they ended. The remaining functions turn levels, times and report data into volumes,
 * indexes and text.
 */
#include "app/account_bar/account_figures.h"
#include "trading/trading_desk.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/ui_text.h"
#include "trading/capital_discipline.h"
#include "trading/fund_tags.h"
#include "trading/performance_metrics.h"
#include "trading/rounding.h"
#include "trading/trading_system.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

QString u(const char* text) { return QString::fromUtf8(text); }

// The challenge capital of a package text ("5,000 USD"); absent when the first word is no number.
std::optional<double> package_capital(const QString& package) {
    // Static, so the pattern is built once and not at each call.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = package.split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty()) return std::nullopt;
    QString word = words.front();
    // The thousands commas have to go before the strict parse: "5,000 USD" gives the word "5,000",
    // then "5000", then 5000.0.
    word.remove(QLatin1Char(','));
    double capital = 0.0;
    if (!parse_float_strict(word.trimmed().toStdString(), capital)) return std::nullopt;
    return capital;
}

void fund_balance(TradingDesk& desk, const ini::IniFile& config, AccountFigures& f) {
    const TradingSystem& engine = desk.engine();
    bool realized_done = false;
    try {
        const auto capital = package_capital(config.get(QStringLiteral("FundChallenge"), QStringLiteral("package"),
                                                        QStringLiteral("0 USD")));
        // Thrown to the catch below on purpose, so an unreadable package and a failing desk call
        // end in the same fallback.
        if (!capital) throw Error(QStringLiteral("package"));
        // A capital of 0, which the default "0 USD" gives, or below 0 means that no challenge
        // capital is stated; the engine's initial balance then takes its place.
        f.initial_balance = *capital > 0.0 ? *capital : engine.get_initial_balance();
        const double closed_profit = desk.get_current_fund_challenge_status().closed_profit;
        f.realized_profit = closed_profit;
        realized_done = true;
        f.account_balance = f.initial_balance + closed_profit;
    } catch (...) {
        // Both balance fields are written again here because `initial_balance` may already hold
        // the challenge's capital when the desk call fails; leaving it would mix two accounts in
        // one set of figures.
        log_caught_failure("compute_account_figures (fund challenge balance)");
        // An unreadable package shows the engine's own account instead of the challenge's.
        f.initial_balance = engine.get_initial_balance();
        f.account_balance = engine.account_balance;
        if (!realized_done) f.realized_profit = 0.0;
    }
}

// Adds one funding entry to the two funding sums.
void add_entry(RealizedSums::Funding& sums, const FundingRecord& entry) {
    // Tagged entries go into neither sum. With a deposit of 500 and a balance protection of 20,
    // `amounts` becomes 520 and `capital` 500: the protection counts in the balance but not in the
    // stop-out's base.
    if (is_fund_tagged(entry)) return;
    sums.amounts += entry.amount.value_or(0.0);
    if (!TradingSystem::_is_balance_protection_record(entry)) sums.capital += entry.amount.value_or(0.0);
}

RealizedSums::Funding funding_walk(const TradingSystem& engine) {
    RealizedSums::Funding sums;
    for (const FundingRecord& entry : engine.funding_history()) add_entry(sums, entry);
    return sums;
}

// The balance to the cent, as the engine books it at each close and as its balance protection
// makes it up: what binary sums of cents leave over (-1e-14 after a protection) is no money, and
// would read "-0.00" beside a balance brought to zero.
constexpr int CENTS = 2;

double summed_balance(double funding, double realized_profit, double initial_balance) {
    const double balance = funding + realized_profit;
    // Holds only when funding and profit are both nothing, and gives the initial balance
    // unrounded. Funding of 1000 with a loss of 1000 also sums to 0, but its funding is not 0, so
    // that account correctly reads 0.00.
    if (balance == 0.0 && funding == 0.0) return initial_balance + realized_profit;
    // Adding 0.0 turns a negative zero left by the rounding into a plain zero and changes no other
    // value.
    return round_half_even(balance, CENTS) + 0.0;
}

void normal_balance(const TradingSystem& engine, AccountFigures& f, RealizedSums* sums) {
    f.initial_balance = engine.get_initial_balance();
    // A null `sums` costs a walk over the whole list at each call; the number that comes out is
    // the same.
    f.realized_profit = sums ? sums->realized_profit(engine) : normal_realized_profit(engine.trade_history());
    const double funding = (sums ? sums->funding(engine) : funding_walk(engine)).amounts;
    f.account_balance = summed_balance(funding, f.realized_profit, f.initial_balance);
}

// A challenge is measured on its initial balance, the normal account on its funding without the
// protections. When that funding comes to 0 or less, the initial balance steps in, itself floored
// at 0, so the result is never negative.
double capital_base(const TradingSystem& engine, const AccountFigures& f, RealizedSums* sums) {
    double base = f.initial_balance;
    if (!f.is_fund_active) base = (sums ? sums->funding(engine) : funding_walk(engine)).capital;
    // The order of the arguments matters: `std::max(0.0, x)` returns 0.0 when x is NaN, and the
    // fallback below then applies.
    base = std::max(0.0, base);
    if (base <= 0.0) base = std::max(0.0, f.initial_balance);
    return base;
}

QString grouped_fixed(double value, int decimals) { return grouped_fixed_point_text(value, decimals); }

// Small prices need more decimals to show a move: 2345.6 gets 2, 145.2 gets 3, 23.4 gets 4 and
// 1.08 gets 5. Each bound belongs to the larger size, so exactly 100 gets 3.
int quote_decimals(double price) {
    if (price >= 1000.0) return 2;
    if (price >= 100.0) return 3;
    if (price >= 10.0) return 4;
    return 5;
}

int64_t to_unit(DateTime time, frame::TimeUnit unit) {
    const int64_t us = time.micros();
    switch (unit) {
        case frame::TimeUnit::Nanoseconds: return us * 1000;
        case frame::TimeUnit::Microseconds: return us;
        // Rounds down for times before the epoch too: -1500 µs becomes -2 ms. Plain division would
        // give -1 ms, which is later than the time asked for, and the tick search could then
        // return a tick from the future.
        case frame::TimeUnit::Milliseconds: return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
    }
    return us;
}

// Translated first, escaped after, so that the lookup sees the text as written and not its HTML
// entities.
QString line(const QString& text) { return ui_text(text).toHtmlEscaped(); }

}  // namespace

double AccountFigures::profit_percentage() const {
    // With 5000 of initial balance, 100 realized and 150 floating, this gives 250 / 5000 * 100 =
    // 5.
    return is_measurable_balance(initial_balance) ? total_pnl() / initial_balance * 100.0
                                                  : std::numeric_limits<double>::quiet_NaN();
}

double RealizedSums::realized_profit(const TradingSystem& engine) {
    const std::vector<ClosedTradeRecord>& trades = engine.trade_history();
    // The running sum may be continued only if the part already counted is unchanged. The size
    // test has to stand before the indexing, or a shortened list would be read past its end. Only
    // the last counted record is compared, so a change to an earlier one must show in the
    // revision.
    const bool extends = _trades.valid && _trades.revision == engine.trade_history_revision() && _trades.counted <= trades.size() &&
                         (_trades.counted == 0 || (trades[_trades.counted - 1].trade_id == _trades.last_id &&
                                                   trades[_trades.counted - 1].real_close_time == _trades.last_real_time &&
                                                   trades[_trades.counted - 1].close_time == _trades.last_time &&
                                                   trades[_trades.counted - 1].profit == _trades.last_amount));
    // `_read` is left out of the reset: it counts reads over the object's whole life, repeated
    // ones included.
    if (!extends) {
        _trades = {};
        _trades.valid = true;
        _trades.revision = engine.trade_history_revision();
        _profit = 0.0;
    }
    // With 3 trades counted and 5 in the list, only indexes 3 and 4 are added. Tagged trades are
    // skipped in the sum but still count as read, which keeps `counted` equal to a position in the
    // list.
    for (size_t i = _trades.counted; i < trades.size(); ++i, ++_read)
        if (!is_fund_tagged(trades[i])) _profit += trades[i].profit.value_or(0.0);
    _trades.counted = trades.size();
    // An empty list leaves no last record to remember; with `counted` at 0 the next call does not
    // compare one.
    if (!trades.empty()) {
        _trades.last_id = trades.back().trade_id;
        _trades.last_real_time = trades.back().real_close_time;
        _trades.last_time = trades.back().close_time;
        _trades.last_amount = trades.back().profit;
    }
    return _profit;
}

// Works as `realized_profit` does, with a tally of its own, because the two lists grow and are
// replaced independently.
RealizedSums::Funding RealizedSums::funding(const TradingSystem& engine) {
    const std::vector<FundingRecord>& entries = engine.funding_history();
    Tally& t = _funding_tally;
    // The entry's type takes the place of the trade's id in `last_id`; together with both times
    // and the amount it identifies the last counted entry.
    const bool extends = t.valid && t.revision == engine.funding_history_revision() && t.counted <= entries.size() &&
                         (t.counted == 0 || (entries[t.counted - 1].type == t.last_id &&
                                             entries[t.counted - 1].real_time == t.last_real_time &&
                                             entries[t.counted - 1].time == t.last_time &&
                                             entries[t.counted - 1].amount == t.last_amount));
    if (!extends) {
        // `t` refers to the member, so this clears the stored tally; the sums must be cleared with
        // it, or the new walk would add each entry a second time.
        t = {};
        t.valid = true;
        t.revision = engine.funding_history_revision();
        _funding = {};
    }
    for (size_t i = t.counted; i < entries.size(); ++i, ++_read) add_entry(_funding, entries[i]);
    t.counted = entries.size();
    if (!entries.empty()) {
        t.last_id = entries.back().type;
        t.last_real_time = entries.back().real_time;
        t.last_time = entries.back().time;
        t.last_amount = entries.back().amount;
    }
    return _funding;
}

double normal_account_balance(const TradingSystem& engine) {
    // Uses the same `summed_balance` as the bar's figures, so both follow one rule for rounding
    // and for an account without funding.
    return summed_balance(funding_walk(engine).amounts, normal_realized_profit(engine.trade_history()),
                          engine.get_initial_balance());
}

double normal_realized_profit(const std::vector<ClosedTradeRecord>& trades) {
    double sum = 0.0;
    for (const ClosedTradeRecord& trade : trades)
        if (!is_fund_tagged(trade)) sum += trade.profit.value_or(0.0);
    return sum;
}

namespace {

// Whether the bar shows the challenge account; fails on an `enabled` value that is no boolean word.
bool fund_account_active(const ini::IniFile* config) {
    // The tests run from left to right: a null config or a missing section gives false before
    // `enabled` is read, so only a section that exists can make this fail.
    return config && config->has_section(QStringLiteral("FundChallenge")) &&
           config->getboolean(QStringLiteral("FundChallenge"), QStringLiteral("enabled"), false);
}

}  // namespace

std::optional<StopOutFigures> stop_out_figures(TradingDesk& desk, const ini::IniFile* config, RealizedSums& sums) {
    try {
        const AccountFigures f = compute_account_figures(desk, config, &sums);
        // The values are matched to the fields of `StopOutFigures` by position. Most are doubles,
        // so the compiler would not notice two that were swapped; keep this order in step with the
        // struct.
        return StopOutFigures{!f.is_fund_active,   f.stop_out_condition, f.total_equity, f.stopout_equity_floor_usd,
                              f.total_unrealized, f.margin_level,       f.equity_ratio_pct};
    } catch (...) {
        // The bar shows dashes for the same figures; nothing is decided on them.
        log_caught_failure("stop_out_figures");
        return std::nullopt;
    }
}

AccountFigures compute_account_figures(TradingDesk& desk, const ini::IniFile* config, RealizedSums* sums) {
    const TradingSystem& engine = desk.engine();
    AccountFigures f;
    f.is_fund_active = fund_account_active(config);
    // `config` can be dereferenced here because the challenge counts as active only with a config
    // that is not null.
    if (f.is_fund_active)
        fund_balance(desk, *config, f);
    else
        normal_balance(engine, f, sums);

    std::vector<UnrealizedRow> rows;
    try {
        rows = desk.calculate_unrealized_profit();
    } catch (...) {
        log_caught_failure("compute_account_figures (open positions' valuation)");
        rows.clear();  // no valuation: open P/L 0, the margin still counts
    }
    std::vector<const PositionRecord*> kept;
    size_t open_index = 0;
    // `rows` is matched to the open positions by their order, both accounts together. With open
    // positions A (normal), B (challenge) and C (normal), the normal account takes rows 0 and 2.
    for (size_t i = 0; i < engine.positions().size(); ++i) {
        const PositionRecord& pos = engine.positions()[i];
        if (pos.status.value_or(QString()) != QLatin1String("open")) continue;
        // Must be counted before the account filter; counting only the kept positions would give C
        // the profit of B.
        const size_t row = open_index++;
        if (TradingSystem::_is_fund_margin_position(pos) != f.is_fund_active) continue;
        f.filtered_open_positions.push_back(i);
        // These pointers point into the engine's list, which must not change until the margin has
        // been worked from them.
        kept.push_back(&pos);
        // A position without a row adds no profit but stays in `kept`, so its margin is still
        // counted.
        if (row < rows.size()) f.total_unrealized += rows[row].net_profit.value_or(0.0);
    }

    f.current_margin = desk.hedged_used_margin(kept);
    f.total_equity = f.account_balance + f.total_unrealized;
    f.available_margin = f.total_equity - f.current_margin;
    // With a balance of 1000, a floating loss of 50 and a margin of 190, equity is 950, 760 is
    // available and the level is 500 %. Without used margin the level is infinite, which raises no
    // warning.
    f.margin_level = f.current_margin > 0.0 ? f.total_equity / f.current_margin * 100.0 : INF;

    f.capital_base_for_stopout = capital_base(engine, f, sums);
    // Otherwise the ratio keeps its initial NaN.
    if (is_measurable_balance(f.capital_base_for_stopout))
        f.equity_ratio_pct = f.total_equity / f.capital_base_for_stopout * 100.0;
    // Needs an open position of this account, since there is otherwise nothing to close. The
    // finite test keeps an equity of minus infinity, which would pass the comparison, from causing
    // a stop-out. An equity exactly at the floor does count.
    f.stop_out_condition = !f.filtered_open_positions.empty() && std::isfinite(f.total_equity) &&
                           f.total_equity <= f.stopout_equity_floor_usd;
    return f;
}

double risk_equity_base(TradingDesk& desk, const ini::IniFile* config) {
    try {
        // Passing no `sums` costs nothing here, as a challenge's figures need no walk over the
        // trades or funding entries.
        if (fund_account_active(config)) return compute_account_figures(desk, config).total_equity;
    } catch (...) {
        // The bar shows dashes then; the dialogs still need a base, the engine's.
        log_caught_failure("risk_equity_base (challenge account)");
    }
    const TradingSystem& engine = desk.engine();
    // Without positions there is no floating profit, so the valuation and its possible failure are
    // avoided.
    if (engine.positions().empty()) return engine.account_balance;
    try {
        double open_profit = 0.0;
        for (const UnrealizedRow& row : desk.calculate_unrealized_profit()) open_profit += row.net_profit.value_or(0.0);
        return engine.account_balance + open_profit;
    } catch (...) {
        log_caught_failure("risk_equity_base (open positions' valuation)");
        // The partial sum is dropped: a balance with only some of the positions' profit would be a
        // misleading base.
        return engine.account_balance;
    }
}

std::optional<double> margin_warning_volume(double margin_level) {
    // Written as a negated comparison because NaN fails each comparison; `margin_level > ...`
    // would let NaN through to the loudest volume.
    if (!(margin_level <= MARGIN_WARNING_LEVEL_PCT)) return std::nullopt;
    // The bounds are strict, so a level exactly on one takes the louder step.
    if (margin_level > MARGIN_DANGER_LEVEL_PCT) return 0.2;
    if (margin_level > MARGIN_CRITICAL_LEVEL_PCT) return 0.6;
    return 0.85;
}

QString order_quote_label(const QString& title, std::optional<double> price) {
    // The checks go from missing to non-finite to not positive, so the price is read only when
    // there is one.
    if (!price || !std::isfinite(*price) || *price <= 0.0) return title;
    return title + QLatin1Char('\n') + grouped_fixed(*price, quote_decimals(*price));
}

std::optional<int64_t> tick_index_at_or_before(const TimeArray& times, DateTime time) {
    const std::span<const int64_t> values = times.values.span();
    const int64_t key = to_unit(time, times.unit);
    const auto it = std::upper_bound(values.begin(), values.end(), key);
    // `upper_bound` finds the first tick after the key, and the one before it is wanted. For times
    // 10, 20, 20, 30 and key 20 it stops at 3, giving index 2; for key 5, or an empty array, the
    // index is -1 and the result absent.
    const int64_t index = int64_t(it - values.begin()) - 1;
    if (index < 0) return std::nullopt;
    return index;
}

QString fixed2(double value) {
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return fixed_point_text(value, 2);
}

int64_t whole_seconds_left(DateTime end, DateTime now) {
    const int64_t micros = (end - now).count();
    // The division drops the fraction, so 1.9 s left gives 1; an end already past gives 0.
    return std::max<int64_t>(0, micros / MICROS_PER_SECOND);
}

QString minutes_seconds(int64_t seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// `text` with the first space from `from` on made a line break.
QString break_at_space(QString text, qsizetype from) {
    // The lower bound matters because `lastIndexOf` gives -1 when nothing is found, and `indexOf`
    // counts a negative start from the end of the text.
    const qsizetype space = text.indexOf(QLatin1Char(' '), std::max<qsizetype>(0, from));
    if (space >= 0) text[space] = QLatin1Char('\n');
    return text;
}

}  // namespace

QString wallet_lock_badge_text(bool margin_call, std::optional<int64_t> seconds_left) {
    // The text is translated while still on one line; the break is put into the result, whose
    // spaces may stand elsewhere in another language.
    const QString text = ui_text(seconds_left ? u(margin_call ? "MC " : "NẠP ") + minutes_seconds(*seconds_left)
                                              : u(margin_call ? "MC 🔒 HẾT NGÀY" : "NẠP 🔒 HẾT NGÀY"));
    // The kind is the first word, with the lock after it.
    const qsizetype lock = text.indexOf(u("🔒"));
    // "MC 🔒 HẾT NGÀY" breaks after the lock, at the first space behind it; "NẠP 04:05" has no lock
    // and breaks at its first space.
    return break_at_space(text, lock >= 0 ? lock : 0);
}

QString trading_lock_line(const QString& reason_text, int64_t seconds_left) {
    return ui_text(reason_text + QStringLiteral(": ") + minutes_seconds(seconds_left));
}

QString trading_lock_countdown_text(const QString& reason_text, int64_t seconds_left) {
    const QString text = trading_lock_line(reason_text, seconds_left);
    // The time is the last word.
    return break_at_space(text, text.lastIndexOf(QLatin1Char(' ')));
}

QString stop_out_lock_text(const std::optional<CapitalLockTerm>& lock, DateTime now) {
    // The lock for the day is tested first, so it wins over the midnight cut when both are set.
    if (!lock || lock->for_the_day) return u("đến ngày mai");
    if (lock->cut_at_midnight) return u("đến 00:00");
    // Whole minutes, rounded towards minus infinity, never below 0.
    const int64_t micros = (lock->end - now).count();
    // 90 s left gives 1 minute and 59 s gives 0; an end 30 s in the past gives -1, which the next
    // line raises to 0.
    const int64_t minutes = micros >= 0 ? micros / MICROS_PER_MINUTE : -((-micros + MICROS_PER_MINUTE - 1) / MICROS_PER_MINUTE);
    return QString::number(std::max<int64_t>(0, minutes)) + u(" phút");
}

QString stop_out_report_html(const StopOutReport& r, const std::function<QString(double)>& money,
                             const std::function<QString(double)>& limit) {
    QStringList lines;
    // Each line is put together with its amounts before `line` translates and escapes it, so what
    // `money` returns is escaped too and cannot carry markup. `money` is called on each report and
    // must hold a function; an empty one would throw.
    lines << line(u("TRẠNG THÁI: TÀI KHOẢN ĐÃ BỊ THANH LÝ")) << QString(40, QLatin1Char('-'))
          << line(u("Hệ thống đã tự động đóng các vị thế để bảo vệ tài khoản."))
          << line(u("Margin Level lúc Stop Out: ") + fixed2(r.margin_level) + u("% (chỉ dùng cảnh báo)"))
          << line(std::isnan(r.equity_ratio_pct)
                      ? u("Equity còn lại: — vốn nền · ngưỡng tiền mặt: ") + money(r.equity_floor_usd)
                      : u("Equity còn lại: ") + fixed2(r.equity_ratio_pct) + u("% vốn nền · ngưỡng tiền mặt: ") +
                            money(r.equity_floor_usd))
          << line(u("Equity thực tế trước Stop Out: ") + money(r.equity_usd) + u(" · P/L mở: ") + money(r.unrealized_usd))
          << line(u("Đã nạp tổng cộng: ") + money(r.total_deposited)) << QString();
    const QString lock = stop_out_lock_text(r.enforced_lock, r.now);
    QString call_line = u("Margin Call #") + QString::number(r.margin_call_count) +
                        u(" trong ngày → khóa NẠP VỐN + MỞ LỆNH MỚI ") + lock + u(".");
    // `penalty_html` below does not go through `line`, since escaping would show its tags as text.
    lines << line(call_line);
    // The level paragraph brings its own line breaks; the next line is the empty one.
    QString html = lines.join(QStringLiteral("<br>")) + QStringLiteral("<br>") + r.penalty_html;
    QStringList tail;
    // The empty first item makes the join start with a break; after the break that ends the level
    // paragraph, this shows as one blank line.
    tail << QString();
    // Both amounts are shown only with a known limit, so `limit` is not called in the other two
    // cases.
    if (r.lock_enabled && r.per_deposit_limit) {
        tail << line(u("Hạn mức chu kỳ nạp hiện tại: ") + limit(*r.per_deposit_limit))
             << line(u("Quota vốn mới còn lại sau cooldown: ") + limit(r.remaining_cycle));
    } else if (r.lock_enabled) {
        tail << line(u("Hạn mức nạp sẽ được tính lại khi mở chức năng nạp vốn."));
    } else {
        tail << line(u("Khóa Margin Call vẫn áp dụng cho nạp vốn và mở lệnh mới."));
    }
    tail << line(u("⚠️ Vui lòng kiểm tra lại quản lý vốn trước khi tiếp tục!"));
    return html + tail.join(QStringLiteral("<br>"));
}

}  // namespace tessaro
