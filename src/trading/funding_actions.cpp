// Deposits and withdrawals. Each is booked (balance, totals, cycle counters) and recorded in the
// funding history together, or not at all: whatever can fail runs before the booking, and a
// failure after it still reports the booked operation as done, so that the caller saves it.

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/capital_discipline_p.h"
#include "trading/currency_converter.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

FundingRecord funding_record(const char* type, double amount, const std::optional<DateTime>& time, double balance) {
    FundingRecord record;
    record.type = QString::fromUtf8(type);
    record.amount = amount;
    record.time = time;
    record.real_time = program_clock().now();
    record.balance_after = balance;
    return record;
}

QString exception_text(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

ActionResult TradingSystem::add_funds(double amount, const TimeValue& time, const QString& currency) {
    // An amount that is not a number would pass every comparison and corrupt the balance.
    if (!(amount > 0) || !std::isfinite(amount)) return ActionResult::failure(QStringLiteral("Số tiền nạp phải > 0"));
    // The amount always comes in USD; the currency, the one it was typed in, does not change it.
    const QString code = (currency.isEmpty() ? converter->display_currency : currency).toUpper();

    double credit_used = 0.0;
    double net_new = amount;
    std::optional<long long> completed_cycle;
    std::optional<DateTime> replay_time;
    DateTime now;
    QString amount_fmt;
    try {
        replay_time = TimeUtils::normalize_time(time);
        if (!replay_time) throw Error(QStringLiteral("Kiểu dữ liệu thời gian không hợp lệ"));
        now = program_clock().now();
        _ensure_capital_discipline_day(now);

        if (is_deposit_locked(now)) {
            const std::optional<CapitalLockTerm> term = deposit_lock_term(now);
            const double remaining_min = term ? std::max(0.0, DateTime::seconds_between(term->end, now) / 60.0) : 0.0;
            return ActionResult::failure(QStringLiteral("Nạp vốn đang bị khóa. Vui lòng đợi %1 phút nữa")
                                             .arg(QString::fromStdString(format_fixed(remaining_min, 1))));
        }
        if (lock_funding_enabled) {
            const double gross_capacity = get_funding_cycle_status(now).gross_capacity;
            if (amount > gross_capacity + FUNDING_TOLERANCE_USD)
                return ActionResult::failure(QStringLiteral("Vượt hạn mức chu kỳ. Hiện có thể nạp tối đa %1 "
                                                            "(đã tính phần tiền rút được hoàn lại).")
                                                 .arg(amount_limit_text(*converter, gross_capacity)));
        }
        amount_fmt = converter->format(amount);
    } catch (const std::exception& e) {
        log_caught_failure("TradingSystem::add_funds (checking the deposit)");
        return ActionResult::failure(QStringLiteral("Thời gian không hợp lệ: ") + exception_text(e));
    }

    // The booking: withdrawal credit first, the rest is new money of the cycle.
    if (lock_funding_enabled) {
        const double credit = std::max(0.0, funding_withdrawal_credit);
        credit_used = std::min(amount, credit);
        funding_withdrawal_credit = std::max(0.0, credit - credit_used);
        net_new = std::max(0.0, amount - credit_used);
        funding_cycle_used = std::max(0.0, funding_cycle_used) + net_new;
        // What is left below the smallest deposit the box takes in the currency of this deposit
        // can never be deposited: the cycle is used up (a limit with a part of a cent, deposited
        // to the cent the box takes, leaves that part; a cent of USD is less than 0.01 €).
        if (below_smallest_deposit(*converter, funding_cycle_limit - funding_cycle_used, code)) {
            funding_cycle_used = funding_cycle_limit;
            completed_cycle = _complete_funding_cycle(now).first;
        }
    }
    total_deposited += amount;
    account_balance += amount;
    _funding_history.push_back(funding_record(DEPOSIT_RECORD_TYPE, amount, replay_time, account_balance));
    _funding_changed();
    update_drawdown();

    const QString done = QStringLiteral("Nạp %1 thành công").arg(amount_fmt);
    if (!lock_funding_enabled) return ActionResult::success(done);
    try {
        const FundingCycleStatus next_status = get_funding_cycle_status(now);
        QStringList lines{done};
        if (credit_used > 0)
            lines << QStringLiteral("Tiền rút được hoàn lại vào hạn mức: %1").arg(converter->format(credit_used));
        if (net_new > 0) lines << QStringLiteral("Vốn mới tính vào chu kỳ: %1").arg(converter->format(net_new));
        if (completed_cycle && *completed_cycle >= FUNDING_MAX_CYCLES_PER_DAY) {
            lines << QStringLiteral("Đã hoàn thành chu kỳ 4/4: khóa nạp vốn đến ngày mai.");
        } else if (completed_cycle) {
            const int minutes = detail::cooldown_minutes(FUNDING_CYCLE_COOLDOWN_MINUTES, *completed_cycle).value_or(0);
            lines << QStringLiteral("Đã dùng hết chu kỳ %1/4: khóa nạp %2 phút.").arg(*completed_cycle).arg(minutes);
        } else {
            lines << QStringLiteral("Chu kỳ %1/4 còn: %2 vốn mới")
                         .arg(next_status.cycle)
                         .arg(amount_limit_text(*converter, next_status.remaining_new));
        }
        return ActionResult::success(lines.join(QLatin1Char('\n')));
    } catch (const std::exception&) {
        log_caught_failure("TradingSystem::add_funds (the follow-up lines)");
        return ActionResult::success(done);
    }
}

ActionResult TradingSystem::withdraw_funds(std::optional<double> amount, const TimeValue& timestamp,
                                           const QString& currency) {
    const QString code = (currency.isEmpty() ? converter->display_currency : currency).toUpper();
    const double max_balance_usd = account_balance;

    double amount_usd = 0.0;
    if (!amount) {
        // Without a prompt (no user interface) there is nobody to confirm: cancelled.
        if (!amount_prompt) return ActionResult::failure(QStringLiteral("Hủy rút vốn."));
        AmountPromptRequest request;
        request.title = ui_text(QStringLiteral("Rút vốn"));
        request.value = 0.0;
        request.minimum = 0.0;
        request.decimals = converter->decimals_for(code);
        // The label names the most the box books: the balance down to the currency's decimals,
        // never a rounded-up figure that the balance cannot pay.
        request.maximum = amount_limit_shown(*converter, max_balance_usd, code);
        request.maximum_text = amount_limit_text(*converter, max_balance_usd, code);
        request.label = ui_text(QStringLiteral("Nhập số tiền rút (%1, tối đa %2):").arg(code, request.maximum_text));
        // The dialog runs a nested event loop: the replay may change the balance meanwhile.
        const std::optional<double> entered = amount_prompt(request);
        if (!entered) return ActionResult::failure(QStringLiteral("Hủy rút vốn."));
        if (!(*entered > 0)) return ActionResult::failure(QStringLiteral("Số tiền rút phải > 0"));
        amount_usd = converter->from_display(*entered, code);
    } else {
        amount_usd = *amount;
    }
    // A given amount gets the dialog's test too; one that is not a number would corrupt the balance.
    if (!(amount_usd > 0) || !std::isfinite(amount_usd))
        return ActionResult::failure(QStringLiteral("Số tiền rút phải > 0"));

    // Against the balance after the dialog closed; the whole balance may go.
    if (amount_usd > account_balance)
        return ActionResult::failure(
            QStringLiteral("Số dư không đủ: %1").arg(converter->format(account_balance, code)));

    std::optional<DateTime> record_time;
    QString message;
    DateTime now_real;
    try {
        record_time = TimeUtils::normalize_time(timestamp);
        if (!record_time) {
            if (app && app->has_charts())
                record_time = app->master_chart_time();
            else
                record_time = program_clock().now();
        }
        now_real = program_clock().now();
        const double balance_after = account_balance - amount_usd;
        message = QStringLiteral("Rút %1 thành công. Số dư còn: %2")
                      .arg(converter->format(amount_usd, code), converter->format(balance_after, code));
    } catch (const std::exception& e) {
        log_caught_failure("TradingSystem::withdraw_funds");
        return ActionResult::failure(exception_text(e));
    }

    // The booking.
    account_balance -= amount_usd;
    total_withdrawn += amount_usd;
    if (lock_funding_enabled) {
        // The withdrawal first frees new money of this cycle; the rest may come back as credit.
        _ensure_capital_discipline_day(now_real);
        const double used = std::max(0.0, funding_cycle_used);
        const double freed = std::min(used, amount_usd);
        funding_cycle_used = std::max(0.0, used - freed);
        const double excess_credit = std::max(0.0, amount_usd - freed);
        if (excess_credit > 0) funding_withdrawal_credit = std::max(0.0, funding_withdrawal_credit) + excess_credit;
    }
    total_withdrawn_profit += std::max(0.0, amount_usd - total_profit);
    _funding_history.push_back(funding_record(WITHDRAWAL_RECORD_TYPE, -amount_usd, record_time, account_balance));
    update_drawdown();
    _funding_changed();
    // The account bar follows the withdrawal at once; a failing listener never undoes it.
    _account_changed();
    return ActionResult::success(message);
}

double TradingSystem::get_remaining_limit() {
    const DateTime now = program_clock().now();
    if (lock_funding_enabled && is_deposit_locked(now)) return 0.0;
    return std::max(0.0, get_funding_cycle_status(now).gross_capacity);
}

}  // namespace tessaro
