#include "training/level_progress.h"

#include "platform/base/number_format.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

LevelProgress::LevelProgress(QObject* parent) : QObject(parent) {}

void LevelProgress::record_close(bool is_win, bool is_loss, double trade_profit) {
    _state.stats.count(is_win, is_loss, trade_profit);
    emit progress_changed();
}

long long LevelProgress::count_streak(bool is_loss) {
    _state.current_streak = is_loss ? _state.current_streak + 1 : 0;
    return _state.current_streak;
}

void LevelProgress::clear_streak() { _state.current_streak = 0; }

long long LevelProgress::count_streak_lock() { return ++_state.penalty.streak_lock_count; }

void LevelProgress::apply_dd_limits(double limit, double hard_cap) {
    _state.penalty.current_dd_limit = limit;
    _state.penalty.hard_dd_cap = hard_cap;
    _state.penalty.dd_penalty_added = 0.0;
}

void LevelProgress::clear_dd_violations() { _state.penalty.dd_violation_count = 0; }

bool LevelProgress::count_pause_candle(long long candle_minutes) {
    if (!_state.in_pause_window) return false;
    _state.pause_candle_counter += candle_minutes;
    if (_state.pause_candle_counter < _state.pause_required_candles) return false;
    _state.in_pause_window = false;
    _state.current_streak = 0;
    _state.pause_candle_counter = 0;
    emit pause_window_ended();
    return true;
}

void LevelProgress::reset(LevelReset kind, DateTime now, double balance, bool training_on) {
    _state.stats = LevelTradeStats{};
    _state.current_streak = 0;
    if (kind == LevelReset::Violation || kind == LevelReset::Counters) {
        _state.in_pause_window = false;
        _state.pause_candle_counter = 0;
        _state.pause_required_candles = 0;
    }
    if (kind != LevelReset::Counters) {
        _state.penalty.streak_lock_count = 0;
        _state.penalty.dd_lock_count = 0;
        _state.penalty.dd_violation_count = 0;
        _state.penalty.dd_penalty_added = 0.0;
    }
    _state.active_windows.clear();
    if (training_on) _state.active_windows.push_back({level_window_time(now), std::nullopt});
    _state.balance_origin = std::max(0.01, std::isfinite(balance) ? balance : 0.0);
    emit progress_changed();
}

void LevelProgress::set_training_active(bool prior, bool enabled, DateTime now) {
    if (prior == enabled) return;
    const QString at = level_window_time(now);
    if (enabled) {
        if (_state.active_windows.empty() || _state.active_windows.back().end) _state.active_windows.push_back({at, std::nullopt});
    } else if (!_state.active_windows.empty() && !_state.active_windows.back().end) {
        _state.active_windows.back().end = at;
    }
    emit progress_changed();
}

void LevelProgress::adopt_balance_origin(double balance, double unset_below) {
    if (_state.balance_origin <= unset_below && balance > unset_below) _state.balance_origin = balance;
}

bool LevelProgress::trade_counts(const ClosedTradeRecord& trade, DateTime now) const {
    const auto same_list = [this](const std::vector<LevelActiveWindow>& cached) {
        return cached.size() == _state.active_windows.size() &&
               (cached.empty() || (cached.front() == _state.active_windows.front() && cached.back() == _state.active_windows.back()));
    };
    if (!_parsed_windows || !same_list(_parsed_windows->first))
        _parsed_windows.emplace(_state.active_windows, ParsedLevelWindows(_state.active_windows));
    return level_trade_in_active_window(trade, _parsed_windows->second, now);
}

void LevelProgress::restore(const LevelProgressSnapshot& snapshot) {
    _state = snapshot;
    emit progress_changed();
}

void LevelProgress::restore_trade_count(long long trades) { _state.stats.level_trades = trades; }

void LevelProgress::restore_penalty(const LevelPenalty& penalty) { _state.penalty = penalty; }

LevelProgressSnapshot LevelProgress::snapshot() const { return _state; }

int LevelProgress::load_windows(const QString& stored_windows, const QString& stored_origin, bool training_on, DateTime now,
                                double balance) {
    const LoadedLevelWindows loaded = load_level_windows(stored_windows, training_on, now);
    _state.active_windows = loaded.windows;
    _state.balance_origin = level_balance_origin_from(stored_origin, balance);
    return loaded.unreadable;
}

QString LevelProgress::windows_text() const { return level_windows_json(_state.active_windows); }

QString LevelProgress::balance_origin_text() const { return QString::fromStdString(format_float_repr(_state.balance_origin)); }

}  // namespace tessaro
