// Replay control: play and pause of the master chart, the followers' step, the one-candle moves,
// the end of a locked level-training replay, and the tests of the two replay locks.

#include "app/account_bar/account_bar.h"
#include "app/positions/positions_panel.h"
#include "app/main_window.h"
#include "app/main_window/main_window_charts_p.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "platform/desktop/desktop_paths.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"
#include "widgets/level_start_guided_button.h"

#include <QDateTimeEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

namespace tessaro {

namespace {

const QString SETTINGS = QStringLiteral("Settings");
const QString FUND_CHALLENGE = QStringLiteral("FundChallenge");
constexpr int MARGIN_CALL_SPEED = 3;
constexpr int MARGIN_CALL_TIMER_MS = 1000;
constexpr int PLAY_TIMER_MS = 2000;
constexpr int AUTO_START_TIMER_MS = 3000;
constexpr long long LEVEL_WITHOUT_DATE_LOCK = 6;
// In skip mode the steps run in batches of thousands between two turns of the event loop: the
// charts follow the replay at this pace, not at every turn.
constexpr int SKIP_MODE_REDRAW_MS = 500;

// A whole number of minutes with an optional sign and surrounding blanks; anything else is 0.
long long offset_minutes(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    const long long v = t.toLongLong(&ok);
    return ok ? v : 0;
}

// The case rule of the platform's file names: case-sensitive except on Windows and macOS.
constexpr Qt::CaseSensitivity PATH_CASE_RULE =
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

}  // namespace

// ---- play and pause ----

// The master started at the speed slider's value, the Pause icon and the account timer at the
// interval that fits the way the replay was started.
static void start_master_at_slider_speed(VavororeZiz& w, ChartWidget& master, int timer_ms) {
    master.start_backtest(w.replay_speed_slider() ? w.replay_speed_slider()->value() : 1);
    // A start the chart refused (an account that takes no booking) leaves the replay paused.
    const bool running = master.is_backtest_running();
    w.set_replay_running(running);
    w._show_run_pause_icon(running);
    if (running && w.equity_timer()) w.equity_timer()->start(timer_ms);
}

void VavororeZiz::pause_replay() {
    for (ChartWidget* chart : std::vector<ChartWidget*>(charts))
        if (chart && chart->is_backtest_running()) chart->pause_backtest();
    is_running = false;
    _show_run_pause_icon(false);
    if (equity_update_timer) equity_update_timer->stop();
}

void VavororeZiz::_on_replay_running_changed(ChartWidget* chart, bool running) {
    if (charts.empty() || charts.front() != chart) return;
    is_running = running;
    // The trader plays on from here: a move that waited for its look ahead is not made.
    if (running) _drop_forward_move();
    _show_run_pause_icon(running);
    if (!running && equity_update_timer) equity_update_timer->stop();
}

void detail::connect_chart_to_window(ChartWidget* chart, VavororeZiz* window) {
    QObject::connect(chart, &ChartWidget::replayRunningChanged, window,
                     [window, chart](bool running) { window->_on_replay_running_changed(chart, running); });
    QObject::connect(chart, &ChartWidget::strategy_entry_refused, window,
                     [window](const QString& text) { window->_tell_strategy_refusal(text); });
    QObject::connect(chart, &ChartWidget::strategy_entry_placed, window,
                     [window] { window->_reset_strategy_refusal_line(); });
}

void VavororeZiz::toggle_backtest() {
    if (_level_training_waiting_for_start()) {
        _show_level_start_required();
        return;
    }
    if (_reaction_training_active()) {
        if (reaction_session_started) _safe_start_backtest();
        return;
    }
    if (charts.empty()) {
        show_popup(ui_text("Chưa có biểu đồ nào để chạy backtest."));
        return;
    }
    ChartWidget* master = charts.front();
    std::optional<DateTime> lock_until;
    QString lock_reason;
    if (trading_system) {
        lock_until = TimeUtils::normalize_time(trading_system->lock_until ? TimeValue(*trading_system->lock_until)
                                                                          : TimeValue());
        if (trading_system->lock_reason.value()) lock_reason = *trading_system->lock_reason.value();
    }
    const DateTime now = program_clock().now();
    if (lock_until && now < *lock_until && lock_reason == QLatin1String("margin_call")) {
        if (master->is_backtest_running() && master->speed() == MARGIN_CALL_SPEED) return;
        master->pause_backtest();
        master->start_backtest(MARGIN_CALL_SPEED);
        is_running = master->is_backtest_running();
        if (run_pause_btn) {
            _show_run_pause_icon(true);
            run_pause_btn->setEnabled(false);
        }
        if (speed_slider) speed_slider->setValue(MARGIN_CALL_SPEED);
        if (equity_update_timer) equity_update_timer->start(MARGIN_CALL_TIMER_MS);
        sync_backtest();
        return;
    }
    if (master->is_backtest_running()) {
        master->pause_backtest();
        is_running = false;
        _show_run_pause_icon(false);
        if (equity_update_timer) equity_update_timer->stop();
    } else {
        start_master_at_slider_speed(*this, *master, PLAY_TIMER_MS);
    }
    sync_backtest();
}

void VavororeZiz::_safe_start_backtest() {
    if (_level_training_waiting_for_start()) {
        _show_level_start_required();
        return;
    }
    if (charts.empty()) return;
    ChartWidget* master = charts.front();
    if (master->is_backtest_running()) return;
    start_master_at_slider_speed(*this, *master, AUTO_START_TIMER_MS);
    sync_backtest();
}

void VavororeZiz::_safe_start_backtest_after_jump() {
    try {
        _safe_start_backtest();
    } catch (...) {
        log_caught_failure("VavororeZiz::_safe_start_backtest_after_jump");
    }
}

void VavororeZiz::_show_level_start_required() { _show_training_start_notice(); }

void VavororeZiz::_prompt_level_start_after_toggle() {
    if (!_level_training_waiting_for_start()) return;
    _sync_training_replay_lock_ui();
    _queue_training_start_notice(0, true);
}

// ---- followers ----

void VavororeZiz::_note_follower_offset(const QString& text) { _follower_offset_minutes = offset_minutes(text); }

void VavororeZiz::_advance_follower(ChartWidget* follower) {
    std::optional<DateTime> t = detail::master_tick_time(charts, master_time);
    const long long offset = offset_input ? _follower_offset_minutes : 0;
    if (t && offset != 0) t = *t + std::chrono::minutes(offset);
    follower->advance_backtest(t, master_speed);
}

void VavororeZiz::sync_backtest() {
    if (charts.empty() || !charts.front()) return;
    const long long step = charts.front()->step_counter();
    if (step == _last_synced_step.value_or(-1)) return;
    _last_synced_step = step;
    // Read from the field as it changes: the followers move on every master step. The time and
    // speed are worked out once for all followers.
    const long long offset = offset_input ? _follower_offset_minutes : 0;
    const std::optional<DateTime> t =
        master_time && offset != 0 ? std::optional<DateTime>(*master_time + std::chrono::minutes(offset)) : master_time;
    const std::optional<int> speed = master_speed;
    for (size_t i = 1; i < charts.size(); ++i) {
        ChartWidget* follower = charts[i];
        if (!follower) continue;
        try {
            follower->follow_master(t, speed);
        } catch (...) {
            log_caught_failure("VavororeZiz::sync_backtest (a follower's step)");
        }
    }
    if (_ui_batch_scheduled) return;
    _ui_batch_scheduled = true;
    QTimer::singleShot(skip_ui_update ? SKIP_MODE_REDRAW_MS : 0, this, [this] {
        _ui_batch_scheduled = false;
        const bool running = !charts.empty() && charts.front() && charts.front()->is_backtest_running();
        for (ChartWidget* chart : std::vector<ChartWidget*>(charts))
            if (chart) chart->refresh_after_follow(running);
    });
}

// ---- one-candle moves ----

namespace {

enum class CandleMove { Back, Forward };

}  // namespace

static void move_one_candle(VavororeZiz& w, CandleMove move) {
    if (w._reaction_training_active()) return;
    if (move == CandleMove::Back && w._fund_challenge_strict_active()) {
        w.show_popup(ui_choice("Challenge chỉ cho phép Replay tiến về phía trước. Không thể lùi nến.",
                               "Challenge Replay is forward-only. Rewinding candles is disabled."),
                     ui_choice("Chỉ chạy một chiều", "Forward-only Replay"));
        return;
    }
    if (w.chart_list().empty()) {
        w.show_popup(ui_text("Chưa có biểu đồ nào để tua."));
        return;
    }
    ChartWidget* master = w.chart_list().front();
    if (master->is_backtest_running()) {
        w.show_popup(ui_text("Vui lòng dừng backtest trước khi tua nến."));
        return;
    }
    if (move == CandleMove::Back) {
        if (w._replay_move_refused(master->rewind_target(1))) return;
        master->rewind_candles(1);
    } else {
        // A step on is the trader playing on: a restore's hold of the stop-out ends with it.
        w.restore_runs().lift_risk_hold();
        w._tell_stop_out_hold();
        master->forward_candles(1);
    }
    w.set_master_time(master->current_time() ? TimeUtils::normalize_time(TimeValue(*master->current_time())) : std::nullopt);
    w.sync_all_charts_to_current_time();
    w.account_bar_view()->update_equity_label();
    w.positions_view()->update_positions_table();
}

void VavororeZiz::rewind_candles() { move_one_candle(*this, CandleMove::Back); }
void VavororeZiz::forward_candles() { move_one_candle(*this, CandleMove::Forward); }

// ---- end of the data ----

void VavororeZiz::_handle_training_replay_end() {
    if (!_training_replay_locked_for_current_symbol()) return;
    if (_training_replay_completion_handled) return;
    _training_replay_completion_handled = true;
    try {
        if (!charts.empty() && charts.front()->is_backtest_running()) {
            charts.front()->pause_backtest();
            is_running = false;
            _show_run_pause_icon(false);
            if (equity_update_timer) equity_update_timer->stop();
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_handle_training_replay_end (pausing)");
    }
    _level_progress.clear_replay_lock();
    _save_training_replay_lock_state();
    show_markup_popup(ui_text("<b>✓ Bạn đã replay tới cuối dữ liệu hiện tại.</b><br><br>Mốc Level Training đã được "
                              "mở lại. Bạn có thể chọn một mốc bắt đầu mới và tiếp tục luyện tập."),
                      ui_text("Hoàn thành dữ liệu"), QString());
}

// ---- the lock tests ----

bool VavororeZiz::_fund_challenge_strict_active() { return fund_challenge_on(); }

QString VavororeZiz::_fund_challenge_current_source_path() const {
    const std::optional<QString> file = data_processor ? data_processor->current_file() : std::nullopt;
    if (!file || file->isEmpty()) return QString();
    try {
        return desktop::resolve_path(*file);
    } catch (...) {
        log_caught_failure("VavororeZiz::_fund_challenge_current_source_path");
        return *file;
    }
}

QString VavororeZiz::_fund_challenge_locked_source_path() const {
    try {
        if (!config) return QString();
        return config->value(FUND_CHALLENGE, QStringLiteral("locked_source")).value_or(QString()).trimmed();
    } catch (...) {
        log_caught_failure("VavororeZiz::_fund_challenge_locked_source_path");
        return QString();
    }
}

bool VavororeZiz::_fund_challenge_source_missing() const {
    if (!fund_challenge_on()) return false;
    const QString locked = _fund_challenge_locked_source_path();
    return !locked.isEmpty() && !QFileInfo(locked).isFile();
}

// The stored path and the candidate are compared with the file system's own case rule: on a
// case-sensitive file system two names that differ in case are two files, and folding them
// together would let another file pass the challenge's data lock.
bool VavororeZiz::_fund_challenge_source_matches(const QString& path) const {
    const QString locked = _fund_challenge_locked_source_path();
    if (locked.isEmpty()) return true;
    const Qt::CaseSensitivity rule = PATH_CASE_RULE;
    try {
        return desktop::resolve_path(path).compare(locked, rule) == 0;
    } catch (...) {
        log_caught_failure("VavororeZiz::_fund_challenge_source_matches");
        return path.compare(locked, rule) == 0;
    }
}

bool VavororeZiz::_training_date_lock_required() {
    const long long level = _level_progress.level();
    return _level_progress.training_on() && level < LEVEL_WITHOUT_DATE_LOCK;
}

QString VavororeZiz::_training_symbol_key(const std::optional<QString>& symbol) const {
    const QString s = symbol ? *symbol : data_session->current_symbol();
    return s.trimmed().toUpper();
}

bool VavororeZiz::_training_replay_locked_for_current_symbol() {
    if (!_training_date_lock_required()) return false;
    const LevelReplayLock& lock = _level_progress.replay_lock();
    if (!lock.active) return false;
    const QString current = _training_symbol_key();
    const QString stored = _training_symbol_key(lock.symbol);
    return !current.isEmpty() && !stored.isEmpty() && current == stored;
}

bool VavororeZiz::_level_training_waiting_for_start() {
    return _training_date_lock_required() && !_training_replay_locked_for_current_symbol();
}

void VavororeZiz::_save_training_replay_lock_state() {
    try {
        if (!config) return;
        _level_progress.write_replay_lock(*config);
        save_config();
    } catch (...) {
        log_caught_failure("VavororeZiz::_save_training_replay_lock_state");
    }
}

bool VavororeZiz::_has_loaded_data() const {
    return data_processor && data_processor->data() && !data_processor->data()->is_empty();
}

// _mark_session_mode_activity is with the usage journal (main_window_usage.cpp).

}  // namespace tessaro
