// The run's usage session: the practice mode, the trade hooks, the baselines of level and
// challenge progress, the journal of runs and the exit review that closes a run.

#include "app/level_status/level_training_status_bar.h"
#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "app/usage_journal/exit_review_dialog.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/challenge_session.h"
#include "trading/trading_system.h"

#include <QDir>

namespace tessaro {

// ---- the engine's hooks ----

QString detail::WindowTradingHost::current_practice_mode_key() { return w._current_practice_mode_key(); }
void detail::WindowTradingHost::register_session_trade_open(const PositionRecord& pos) {
    w._register_session_trade_open(pos);
}
void detail::WindowTradingHost::register_session_trade_close(ClosedTradeRecord& trade) {
    w._register_session_trade_close(trade);
}

QString VavororeZiz::_current_practice_mode_key() {
    PracticeModeInputs in;
    in.fund_challenge_enabled = fund_challenge_on();
    in.config = config;
    in.level_based_training = _level_progress.training_on();
    in.training_mode = training_mode;
    return practice_mode_key(in);
}

void VavororeZiz::_register_session_trade_open(const PositionRecord& pos) {
    try {
        ++_session_trade_open_count;
        QString mode = pos.practice_mode ? *pos.practice_mode : _current_practice_mode_key();
        if (mode.isEmpty()) mode = QStringLiteral("free");
        _mark_session_mode_activity(mode);
    } catch (...) {
        // an order never fails because of the usage bookkeeping
        log_caught_failure("VavororeZiz::_register_session_trade_open");
    }
}

void VavororeZiz::_register_session_trade_close(ClosedTradeRecord& trade) {
    try {
        const QString mode = _current_practice_mode_key();
        trade.close_session_id = _app_session_id;
        trade.close_practice_mode = mode;
        _session_closed_trades.push_back(trade);
        _mark_session_mode_activity(mode);
    } catch (...) {
        // a close is never undone by the usage bookkeeping
        log_caught_failure("VavororeZiz::_register_session_trade_close");
    }
}

void VavororeZiz::_mark_session_mode_activity(const QString& mode_in) {
    const QString mode = mode_in.isEmpty() ? QStringLiteral("free") : mode_in;
    if (mode == QLatin1String("level")) {
        if (!_session_used_level) _capture_training_session_baseline(mode);
        _session_used_level = true;
    } else if (mode == QLatin1String("challenge")) {
        if (!_session_used_challenge) _capture_training_session_baseline(mode);
        _session_used_challenge = true;
    }
}

std::optional<LevelSnapshot> VavororeZiz::_current_level_snapshot() {
    auto* bar = level_status_bar;
    if (!bar) return std::nullopt;
    try {
        return bar->_condition_snapshot(true);
    } catch (...) {
        log_caught_failure("VavororeZiz::_current_level_snapshot");
        return std::nullopt;
    }
}

void VavororeZiz::_capture_training_session_baseline(const QString& mode_in) {
    const QString mode = mode_in.isEmpty() ? _current_practice_mode_key() : mode_in;
    const long long progress_level = (_level_progress.level() != 0 ? _level_progress.level() : 1);
    if (mode == QLatin1String("level") && !_session_level_start_percent) {
        std::optional<LevelSnapshot> snap;
        try {
            snap = _current_level_snapshot();
        } catch (...) {
            log_caught_failure("VavororeZiz::_capture_training_session_baseline (level snapshot)");
            snap.reset();
        }
        if (!snap) return;
        try {
            _session_level_start_percent = static_cast<double>(snap->percent);
            _session_level_start_level = snap->level != 0 ? snap->level : 1;
        } catch (...) {
            log_caught_failure("VavororeZiz::_capture_training_session_baseline (level figures)");
            _session_level_start_percent = 0.0;
            _session_level_start_level = progress_level;
        }
    } else if (mode == QLatin1String("challenge") && !_session_challenge_start_profit_pct) {
        try {
            // Read as the exit review reads the challenge's end, so that both ends compare.
            const ChallengeStanding start = challenge ? challenge->standing() : ChallengeStanding{};
            _session_challenge_start_profit_pct = start.profit_pct;
            _session_challenge_start_id = start.run_id;
        } catch (...) {
            log_caught_failure("VavororeZiz::_capture_training_session_baseline (challenge figures)");
            _session_challenge_start_profit_pct = 0.0;
            _session_challenge_start_id.clear();
        }
    }
}

// ---- the snapshot and the journal ----

UsageSessionSnapshot VavororeZiz::_usage_session_snapshot() {
    UsageRunState run;
    run.session_id = _app_session_id;
    run.started_at = _app_session_started_at;
    run.elapsed_seconds = program_clock().monotonic_seconds() - _app_session_started_monotonic_s;
    run.closed_trades = _session_closed_trades;
    run.trade_open_count = _session_trade_open_count;
    run.used_level = _session_used_level;
    run.used_challenge = _session_used_challenge;
    return build_usage_snapshot(run, _usage_sessions, _global_trade_baseline, program_clock().now());
}

QString VavororeZiz::_usage_sessions_path() const {
    return QDir(user_dir).filePath(QString::fromLatin1(USAGE_JOURNAL_FILE_NAME));
}

std::vector<std::string> VavororeZiz::_load_usage_sessions() {
    try {
        return load_usage_journal(_usage_sessions_path(), program_clock().now(), write_core_line);
    } catch (const std::exception&) {
        log_caught_failure("VavororeZiz::_load_usage_sessions");
        // the unreadable journal stays where it is and is never overwritten in this run
        _usage_journal_locked = true;
        return {};
    }
}

void VavororeZiz::_save_usage_sessions() {
    if (_usage_journal_locked) return;
    try {
        save_usage_journal(_usage_sessions_path(), _usage_sessions, program_clock().now());
        _save_failures.succeeded(SaveTarget::UsageJournal);
    } catch (const std::exception& e) {
        // The journal is written at the close, whose question names it as it names the settings.
        _report_failed_save(SaveTarget::UsageJournal, QString::fromUtf8(e.what()));
    }
}

void VavororeZiz::_record_usage_session(const QVariantMap& current) {
    try {
        // An empty record is what a failed review hands back: the run is recorded as it stands.
        const UsageSessionRecord record =
            current.isEmpty() ? _usage_session_snapshot().current : UsageSessionRecord::from_variant(current);
        std::optional<std::vector<std::string>> updated = journal_with_record(_usage_sessions, record);
        if (!updated) {
            // The run is journaled already; a write of it that failed is tried again.
            if (_save_failures.failing(SaveTarget::UsageJournal)) _save_usage_sessions();
            return;
        }
        _usage_sessions = std::move(*updated);
        _save_usage_sessions();
    } catch (const std::exception& e) {
        write_core_line(QStringLiteral("usage session not recorded: ") + QString::fromUtf8(e.what()));
    }
}

GlobalTradeBaseline VavororeZiz::_preload_global_trade_summary() {
    try {
        return preload_global_trade_summary(user_dir, write_core_line);
    } catch (const std::exception& e) {
        write_core_line(QStringLiteral("trade summary skipped: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

QString VavororeZiz::_derive_quick_session_comment(const UsageSessionRecord& current,
                                                   const std::optional<UsageEntryFigures>& previous,
                                                   const std::optional<UsageAverage>& average) const {
    return derive_quick_session_comment(current, previous, average, converter.get());
}

// ---- the exit review ----

std::pair<bool, QVariantMap> VavororeZiz::_show_exit_quick_review(bool is_running) {
    ExitReviewInputs in;
    in.snapshot = _usage_session_snapshot();
    in.journal_empty = _usage_sessions.empty();
    in.is_running = is_running;
    in.reaction_mode = training_mode != QString::fromUtf8(TRAINING_MODE_NORMAL);
    in.converter = converter.get();

    ReviewProgressInputs p;
    p.used_challenge = _session_used_challenge;
    p.used_level = _session_used_level;
    if (p.used_challenge) {
        // The last challenge the run used, as it stood when it ended: the one current at the
        // close is often none, the run's challenges having been stopped before it.
        const ChallengeStanding shown = challenge ? challenge->last_standing() : ChallengeStanding{};
        p.challenge_now_pct = shown.profit_pct;
        p.challenge_target = shown.target_pct;
        p.challenge_current_id = shown.run_id;
        p.challenge_start_pct = _session_challenge_start_profit_pct;
        p.challenge_start_id = _session_challenge_start_id;
    } else if (p.used_level) {
        if (const std::optional<LevelSnapshot> snap = _current_level_snapshot()) {
            p.has_level_snapshot = true;
            p.end_percent = snap->percent;
            p.end_level = snap->level != 0 ? snap->level : 1;
        }
        p.level_start_percent = _session_level_start_percent;
        p.level_start_level = _session_level_start_level;
    }
    in.progress_line = exit_review_progress_line(p);
    const std::optional<UsageAverage> average =
        _usage_sessions.empty() ? std::nullopt : std::optional<UsageAverage>(in.snapshot.average);
    in.comment = _derive_quick_session_comment(in.snapshot.current, in.snapshot.previous, average);

    std::unique_ptr<QDialog> dialog = build_exit_review_dialog(in, this);
    // A request to end the program while it is open ends it as a confirmed exit.
    _open_exit_review = dialog.get();
    const int result = _options.dialogs.exec_exit_review ? _options.dialogs.exec_exit_review(*dialog) : dialog->exec();
    _open_exit_review = nullptr;
    const bool accepted = result == QDialog::Accepted;
    if (!accepted) return {false, {}};
    // Built at the confirmation: trades closed while the review was open belong to the run.
    return {true, _usage_session_snapshot().current.to_variant()};
}

}  // namespace tessaro
