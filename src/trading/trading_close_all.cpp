// Closing all positions (or the fund challenge's alone) at once: newest first, as one batch with
// a shared stop-out id, the negative-balance protection, equity snapshot and drawdown deferred to
// the end of the outermost batch, level violations held off or answered by one reset, and one
// result.

#include "platform/base/core_log.h"
#include "trading/exits_p.h"
#include "trading/level_close_listener.h"
#include "trading/order_execution_p.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <optional>

namespace tessaro {

namespace {

// The current index of the position the batch saw at `hint` when it started: it is still there
// unless something below it was removed meanwhile (a nested batch), so the search starts there.
// Absent when it has left the list.
std::optional<size_t> current_index(const std::vector<PositionRecord>& positions, const PositionRecord& wanted,
                                    size_t hint) {
    const bool by_id = wanted.trade_id && !wanted.trade_id->isEmpty();
    const auto same = [&](const PositionRecord& pos) { return by_id ? pos.trade_id == wanted.trade_id : pos == wanted; };
    if (positions.empty()) return std::nullopt;
    const size_t start = std::min(hint, positions.size() - 1);
    for (size_t i = start + 1; i-- > 0;)
        if (same(positions[i])) return i;
    for (size_t i = start + 1; i < positions.size(); ++i)
        if (same(positions[i])) return i;
    return std::nullopt;
}

// The time of a protection entry; one that cannot be read stands as now.
std::optional<DateTime> protection_time(const TimeValue& close_time) {
    try {
        return detail::read_exit_time(close_time);
    } catch (const std::exception&) {
        log_caught_failure("reading a close time");
        return std::nullopt;
    }
}

// Once per position: a stop-out is retried on every account refresh.
void report_close_error(TradingSystem& engine, const PositionRecord& pos, size_t hint, const QString& what) {
    const QString key = pos.trade_id && !pos.trade_id->isEmpty() ? *pos.trade_id : QStringLiteral("#%1").arg(hint);
    if (!engine._close_errors_reported.insert(key).second) return;
    write_core_line(QStringLiteral("Lỗi hệ thống khi đóng vị thế ") + key + QStringLiteral(": ") + what);
}

// Restores the batch members on every way out of the walk.
class BatchScope {
public:
    BatchScope(TradingSystem& engine, std::optional<QString> batch_id)
        : _engine(engine),
          _saved_defer(engine._defer_negative_balance_protection),
          _saved_batch_id(engine._active_stopout_batch_id) {
        engine._active_stopout_batch_id = std::move(batch_id);
        engine._defer_negative_balance_protection = true;
    }
    ~BatchScope() {
        _engine._defer_negative_balance_protection = _saved_defer;
        _engine._active_stopout_batch_id = _saved_batch_id;
    }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;

    bool nested() const { return _saved_defer; }

private:
    TradingSystem& _engine;
    bool _saved_defer;
    std::optional<QString> _saved_batch_id;
};

// Puts level training's violation flag back on every way out.
class SuppressScope {
public:
    SuppressScope(LevelCloseListener* level, bool suppress)
        : _level(suppress ? level : nullptr), _saved(level && level->suppress_violation_check()) {
        if (_level) _level->set_suppress_violation_check(true);
    }
    ~SuppressScope() {
        if (_level) _level->set_suppress_violation_check(_saved);
    }
    SuppressScope(const SuppressScope&) = delete;
    SuppressScope& operator=(const SuppressScope&) = delete;

private:
    LevelCloseListener* _level;
    bool _saved;
};

}  // namespace

ActionResult TradingSystem::close_all_positions(double bid, double ask, const TimeValue& close_time, bool force_zero,
                                                const std::optional<QString>& note, bool suppress_violation,
                                                bool defer_violation_reset, bool protect_zero,
                                                const std::optional<QString>& close_reason) {
    return _close_batch(BatchOf::All, bid, ask, close_time, force_zero, note, suppress_violation, defer_violation_reset,
                        protect_zero, close_reason);
}

ActionResult TradingSystem::close_fund_positions(double bid, double ask, const TimeValue& close_time,
                                                 const std::optional<QString>& note) {
    return _close_batch(BatchOf::FundOnly, bid, ask, close_time, false, note, false, true, false, std::nullopt);
}

ActionResult TradingSystem::_close_batch(BatchOf which, double bid, double ask, const TimeValue& close_time,
                                         bool force_zero, const std::optional<QString>& note, bool suppress_violation,
                                         bool defer_violation_reset, bool protect_zero,
                                         const std::optional<QString>& close_reason) {
    const auto in_batch = [which](const PositionRecord& pos) {
        return which == BatchOf::All || _is_fund_margin_position(pos);
    };
    if (std::none_of(_positions.begin(), _positions.end(), in_batch))
        return ActionResult::success(QStringLiteral("Không có vị thế để đóng"));

    bool success = true;
    QStringList messages;
    QStringList violations;  // distinct, in the order first seen
    bool nested = false;
    {
        SuppressScope suppress(level_listener, suppress_violation);
        const std::vector<PositionRecord> snapshot = _positions;
        {
            BatchScope batch(*this, protect_zero ? std::optional<QString>(QUuid::createUuid().toString(QUuid::Id128))
                                                 : std::nullopt);
            nested = batch.nested();
            for (size_t k = snapshot.size(); k-- > 0;) {
                const PositionRecord& wanted = snapshot[k];
                if (!in_batch(wanted)) continue;
                try {
                    const std::optional<size_t> index = current_index(_positions, wanted, k);
                    if (!index) continue;  // closed meanwhile, for example by a nested batch
                    const ActionResult result = close_position(static_cast<long long>(*index), bid, ask, close_time,
                                                               std::nullopt, note, protect_zero, close_reason);
                    if (!result.ok) {
                        success = false;
                        messages << QStringLiteral("Lỗi vị thế: ") + result.message;
                    }
                    if (!suppress_violation && level_listener) {
                        std::optional<LevelProgressMetrics> metrics;
                        if (const TradingSystem* engine = app ? app->trading_system() : nullptr)
                            metrics = engine->get_key_progress_metrics();
                        const std::optional<QString> violation = level_listener->check_violation(metrics);
                        if (violation && !violation->isEmpty() && !violations.contains(*violation))
                            violations << *violation;
                    }
                } catch (const std::exception& e) {
                    // The position stays open: it never vanishes without a record.
                    success = false;
                    const QString what = detail::error_text(e);
                    messages << QStringLiteral("Lỗi hệ thống khi đóng: ") + what;
                    report_close_error(*this, wanted, k, what);
                }
            }
        }
        if (!nested) {
            _apply_negative_balance_protection(protection_time(close_time));
            _fresh_equity_snapshot_for_order();
            update_drawdown();
        }
    }

    if (defer_violation_reset && !violations.isEmpty() && level_listener)
        level_listener->trigger_violation_reset(QStringLiteral("VI PHẠM phát hiện trong quá trình đóng:\n") +
                                     violations.join(QLatin1Char('\n')));

    if (force_zero && success) {
        account_balance = 0.0;
        messages << adjust_limits_after_call();
    }

    QString result = messages.isEmpty() ? QStringLiteral("Đã đóng toàn bộ vị thế thành công")
                                        : messages.join(QStringLiteral("; "));
    if (close_reason && !close_reason->isEmpty()) result += QStringLiteral(" (Lý do: ") + *close_reason + QLatin1Char(')');
    return {success, result};
}

}  // namespace tessaro
