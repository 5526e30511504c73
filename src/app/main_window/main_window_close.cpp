// The orderly close of the main window: the exit review, the saves of the run (a failure asks,
// before anything stops, whether to try again or quit without saving), the pause of the replay,
// the timers and worker threads stopped, the charts released, the settings saved and the chart
// windows closed; or, when told beforehand, only the timers and threads. The close the end of the
// program asks for runs the same saves. The session mark that tells the next start of a close
// without its saves lives here too.

#include "app/main_window.h"
#include "app/constants.h"
#include "app/workspace_store/session_mark.h"
#include "app/workspace_store/workspace_store.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "data/file_thread.h"
#include "datasets/dataset_client_thread.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "persistence/file_write.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "widgets/level_start_guided_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QMdiArea>
#include <QStyle>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>


namespace tessaro {

namespace {

// A step whose failure must not stop the close; the failure is written once as `name`'s.
template <typename F>
void guarded(const char* name, F&& step) {
    try {
        step();
    } catch (...) {
        log_caught_failure(name);
    }
}

void stop_close_timers(VavororeZiz& w) {
    for (QTimer* timer : {w.equity_timer(), w.training_countdown(), w.psycho_countdown(), w.autosave_timer()})
        guarded("VavororeZiz::closeEvent (stopping a timer)", [timer] {
            if (timer && timer->isActive()) timer->stop();
        });
}

// Asks each running worker to stop and waits for it. One still running after its wait is never
// destroyed with the window: it loses its parent and deletes itself once it has finished.
void stop_workers(VavororeZiz& w, int wait_ms) {
    for (QThread* thread : std::vector<QThread*>(w.loading_session()->workers())) {
        guarded("VavororeZiz::closeEvent (stopping a worker)", [&] {
            if (!thread || !thread->isRunning()) return;
            if (auto* loader = qobject_cast<FileThread*>(thread)) loader->request_stop();
            // A dataset worker aborts its reply at its next wait for data.
            if (auto* data = qobject_cast<TessaroDataClientThread*>(thread)) data->cancel();
            thread->requestInterruption();
            thread->quit();
            if (thread->wait(wait_ms)) return;
            const bool owned_by_processor =
                w.processor() && static_cast<const QThread*>(w.processor()->loader_thread()) == thread;
            if (owned_by_processor) return;  // the processor reaps its own loader
            if (thread->parent() == &w) thread->setParent(nullptr);
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            if (thread->isFinished()) thread->deleteLater();
        });
    }
}

// Which of the run's files the close writes. While the start-up restore is still taking the last
// session from the files, the desk and the charts hold only part of it: the data file's saved
// state stays as it stands, and so do the settings until the window is handed to the trader (they
// name the last data file, and the start has not yet read or worked out all its values). After
// the hand-over the settings name the data source as the file does (save_config).
// The data file another program took since it was loaded without its lock is no longer this
// window's to save: its per-file state is not written, and a retry could write none of it.
struct CloseWrites {
    bool per_file_state = true;
    bool settings = true;
    bool file_taken = false;
};

CloseWrites close_writes(const VavororeZiz& w) {
    CloseWrites writes;
    if (w.restoring_at_startup()) writes = {false, w.startup_ready_announced()};
    if (w.loaded_file_taken()) writes = {false, writes.settings, true};
    return writes;
}

// The saves of the run that hold the trader's orders and account (the workspace file carries the
// positions and pending orders too).
void save_orders_and_account(VavororeZiz& w) {
    const CloseWrites writes = close_writes(w);
    if (writes.per_file_state)
        guarded("VavororeZiz::closeEvent (saving the workspace and the symbol state)", [&w] {
            w.save_workspace_v2(true, true);
            if (!w.restarting_for_time_setting())
                w.save_symbol_state_for_current_file(true);
            else
                // The settings' restart saves under the time setting the file was written with.
                w.save_symbol_state_for_current_file(true, true, true, w.vietnam_time_before_restart());
        });
    if (writes.settings) guarded("VavororeZiz::save_config", [&w] { w.save_config(); });
}

// The session mark: the session's id on its first line, then what a close could not save, one
// name a line, in the room the start leaves for them. A session that has changed nothing it saves
// names only that, and one whose every booking is on disk that it is saved; one that names nothing
// ended without any close while a booking of its orders or account was not yet saved.
inline constexpr const char* UNSAVED_ORDERS_AND_ACCOUNT = "orders_and_account";
inline constexpr const char* UNSAVED_SETTINGS = "settings";
inline constexpr const char* UNSAVED_USAGE_JOURNAL = "usage_journal";
inline constexpr const char* SESSION_UNCHANGED = "unchanged";
inline constexpr const char* SESSION_SAVED = "saved";
inline constexpr int SESSION_MARK_ROOM_BYTES = 64;

QByteArray session_mark_text(const QString& session_id, const QStringList& unsaved) {
    const QByteArray names = unsaved.join(QLatin1Char('\n')).toUtf8();
    return session_id.toUtf8() + '\n' + names + QByteArray(std::max(0, SESSION_MARK_ROOM_BYTES - int(names.size())), ' ') +
           '\n';
}

// A part of the run's files that a close could not save, with the cause of its last failure.
struct UnsavedPart {
    const char* mark_name;  // as the session mark names it
    const char* log_name;   // as the program's log names it
    const char* question;   // the close's question's sentence of it, with its cause as %1
    QString cause;
    // A retry writes it again; none can write the state of a file another program took.
    bool retried = true;
    // The cause as the log gives it, where the cause is the program's own words.
    const char* log_cause = nullptr;
};

inline constexpr const char* ORDERS_AND_ACCOUNT_UNSAVED = "Không lưu được lệnh và tài khoản: %1.";
inline constexpr const char* FILE_TAKEN_CAUSE =
    "một bản Tessaro khác đang chạy đã mở dữ liệu này, nên bản này không lưu gì cho nó nữa";

// What of the files the close writes is still failing, in this order: the orders and account (the
// per-file state, or the workspace file, which carries the positions and pending orders too), the
// settings (they hold the level, the locks and the funding) and the usage journal. The loaded
// file's state, when another program took the file, only while a booking of the session is not
// on disk (`bookings_unsaved`): otherwise the files hold all it booked and nothing was lost.
std::vector<UnsavedPart> unsaved_at_close(const SaveFailures& failures, CloseWrites writes, bool bookings_unsaved) {
    std::vector<UnsavedPart> parts;
    if (writes.file_taken && bookings_unsaved)
        parts.push_back({UNSAVED_ORDERS_AND_ACCOUNT, "orders and account", ORDERS_AND_ACCOUNT_UNSAVED,
                         QString::fromUtf8(FILE_TAKEN_CAUSE), false,
                         "another running copy took the data file, and this one saves nothing more of it"});
    if (writes.per_file_state) {
        std::optional<QString> orders = failures.failing(SaveTarget::SymbolState);
        if (!orders) orders = failures.failing(SaveTarget::Workspace);
        if (orders) parts.push_back({UNSAVED_ORDERS_AND_ACCOUNT, "orders and account", ORDERS_AND_ACCOUNT_UNSAVED, *orders});
    }
    if (writes.settings)
        if (const std::optional<QString> settings = failures.failing(SaveTarget::Settings))
            parts.push_back({UNSAVED_SETTINGS, "settings", "Không lưu được cài đặt: %1.", *settings});
    if (const std::optional<QString> journal = failures.failing(SaveTarget::UsageJournal))
        parts.push_back({UNSAVED_USAGE_JOURNAL, "usage journal", "Không lưu được nhật ký phiên sử dụng: %1.", *journal});
    return parts;
}

QStringList unsaved_names(const std::vector<UnsavedPart>& parts) {
    QStringList names;
    for (const UnsavedPart& part : parts) names << QLatin1String(part.mark_name);
    return names;
}

bool any_retried(const std::vector<UnsavedPart>& parts) {
    return std::any_of(parts.begin(), parts.end(), [](const UnsavedPart& part) { return part.retried; });
}

// The log line of a close that quits without saving: what it did not save, and why.
QString unsaved_close_line(const std::vector<UnsavedPart>& parts) {
    const auto log_cause = [](const UnsavedPart& part) {
        return part.log_cause ? QString::fromUtf8(part.log_cause) : part.cause;
    };
    QStringList names;
    QStringList causes;
    for (const UnsavedPart& part : parts) {
        names << QLatin1String(part.log_name);
        causes << QStringLiteral("%1: %2").arg(QLatin1String(part.log_name), log_cause(part));
    }
    const QString what = names.size() > 1 ? names.mid(0, names.size() - 1).join(QStringLiteral(", ")) +
                                                QStringLiteral(" and ") + names.last()
                                          : names.join(QString());
    QString plain = parts.size() > 1 ? causes.join(QStringLiteral("; ")) : log_cause(parts.front());
    // The log holds the plain text: without the marks of the user's data for the English layer.
    plain.remove(QChar(UI_DATA_OPEN)).remove(QChar(UI_DATA_CLOSE));
    return QStringLiteral("The window closed without its %1 saved: %2").arg(what, plain);
}

// The close's question, naming what was not saved and why: the orders and account (the per-file
// state, or the workspace file, which carries the positions and pending orders too), the
// settings and the usage journal. A retry is offered only while a part can be written again.
QString unsaved_close_question(const std::vector<UnsavedPart>& parts) {
    QStringList sentences;
    for (const UnsavedPart& part : parts) sentences << ui_text(QString::fromUtf8(part.question).arg(ui_text(part.cause)));
    sentences << (any_retried(parts) ? ui_text("Thử lại hay thoát mà không lưu?") : ui_text("Thoát mà không lưu?"));
    return sentences.join(QLatin1Char(' '));
}

}  // namespace

bool VavororeZiz::_settle_unsaved_close() {
    for (;;) {
        const CloseWrites writes = close_writes(*this);
        const std::vector<UnsavedPart> unsaved = unsaved_at_close(_save_failures, writes, _bookings_unsaved());
        if (unsaved.empty()) return true;
        const auto quit_without_saving = [this, &unsaved] {
            _quit_without_saving = true;
            write_core_line(unsaved_close_line(unsaved));
            _name_unsaved_in_session_mark(unsaved_names(unsaved));
            return true;
        };
        // The end of the program with nobody to answer: what was not saved is lost either way.
        if (_termination_can_ask && !_termination_can_ask()) return quit_without_saving();
        QMessageBox box(QMessageBox::Warning, ui_text("Lỗi lưu dữ liệu"), unsaved_close_question(unsaved),
                        QMessageBox::NoButton, this);
        // The causes quote paths and system texts.
        box.setTextFormat(Qt::PlainText);
        QPushButton* retry = any_retried(unsaved) ? box.addButton(ui_text("Thử lại"), QMessageBox::AcceptRole) : nullptr;
        QPushButton* quit = box.addButton(ui_text("Thoát không lưu"), QMessageBox::DestructiveRole);
        box.setDefaultButton(retry ? retry : quit);
        _unsaved_close_quit = quit;
        if (_termination_can_ask) _time_out_unsaved_close_question();
        if (_options.dialogs.exec_unsaved_close_box)
            _options.dialogs.exec_unsaved_close_box(box);
        else
            box.exec();
        _unsaved_close_quit = nullptr;
        if (box.clickedButton() == quit) return quit_without_saving();
        // A box closed without an answer keeps the window open: nothing is lost. The end of the
        // program is not refused that way.
        if (!retry || box.clickedButton() != retry) return _termination_can_ask ? quit_without_saving() : false;
        save_orders_and_account(*this);
        if (_save_failures.failing(SaveTarget::UsageJournal)) _save_usage_sessions();
    }
}

void VavororeZiz::_time_out_unsaved_close_question() {
    const QPointer<QAbstractButton> quit = _unsaved_close_quit;
    if (!quit) return;
    QTimer::singleShot(_options.unsaved_close_timeout_ms, quit.data(), [quit, timeout_ms = _options.unsaved_close_timeout_ms] {
        if (!quit) return;
        write_core_line(QStringLiteral("Nobody answered the question about the failed save within %1 ms of the request "
                                       "to end the program: quitting without saving")
                            .arg(timeout_ms));
        quit->click();
    });
}

bool VavororeZiz::close_for_termination(std::function<bool()> can_ask) {
    _termination_can_ask = can_ask ? std::move(can_ask) : [] { return false; };
    if (is_closing) {
        // The trader's own close is under way and goes on as this one: its exit review ends as a
        // confirmed exit, and its question about a failed save waits only so long.
        if (_open_exit_review) _open_exit_review->done(QDialog::Accepted);
        _time_out_unsaved_close_question();
        return false;
    }
    const bool closed = close();
    if (!closed) _termination_can_ask = nullptr;
    return closed;
}

QString VavororeZiz::_session_mark_path() const { return QDir(user_dir).filePath(QStringLiteral("session.open")); }

void VavororeZiz::_open_session_mark() {
    const QString path = _session_mark_path();
    _last_session_unsaved.reset();
    if (QFileInfo::exists(path)) {
        QFile mark(path);
        QStringList lines;
        if (mark.open(QIODevice::ReadOnly)) {
            for (const QString& line : QString::fromUtf8(mark.readAll()).split(QLatin1Char('\n')))
                if (!line.trimmed().isEmpty()) lines << line.trimmed();
        } else {
            write_core_line(QStringLiteral("The session mark %1 could not be read: %2").arg(path, mark.errorString()));
        }
        _last_session_unsaved = lines.mid(1);
        if (_last_session_unsaved == QStringList{QLatin1String(SESSION_UNCHANGED)}) _last_session_unsaved.reset();
    }
    if (!_session_mark) _session_mark = std::make_shared<SessionMark>(path);
    _session_mark->stop(SESSION_MARK_WRITE_BOUND_MS, false);
    guarded("VavororeZiz::_open_session_mark", [&] {
        write_file_direct(path, session_mark_text(_app_session_id, {QLatin1String(SESSION_UNCHANGED)}));
        _session_mark->open(session_mark_text(_app_session_id, {}),
                            session_mark_text(_app_session_id, {QLatin1String(SESSION_SAVED)}));
    });
}

void VavororeZiz::_took_state_copy(unsigned long long order) {
    if (_session_mark) _session_mark->took_state_copy(order);
}

void VavororeZiz::_state_written(unsigned long long order, const FileSaveOutcome& outcome) {
    const bool written = outcome.kind == FileSaveOutcome::Kind::Saved || outcome.kind == FileSaveOutcome::Kind::Kept;
    if (written && _session_mark) _session_mark->state_written(order);
}

bool VavororeZiz::_bookings_unsaved() const {
    return _session_mark && _session_mark->says() == SessionMark::Says::Unsaved;
}

void VavororeZiz::_end_session_mark_writes() {
    if (_session_mark) _session_mark->stop(SESSION_MARK_WRITE_BOUND_MS, false);
}

void VavororeZiz::_follow_changes_for_session_mark() {
    TradingDesk* d = desk.get();
    if (!d) return;
    // The desk's bookings as the booked save hears them. What a restore puts back is no change,
    // nor is the desk emptied as its file is unloaded (a switch, a failed load): the switch saved
    // the old file's account first, and the new file's starts as its own files hold it.
    const auto changed = [this] {
        if (_restore_runs.under_way() || data_session->is_resetting() || !_session_mark) return;
        _session_mark->booked();
    };
    connect(d, &TradingDesk::positions_changed, this, [changed](const PositionChange& change) {
        if (change.kind != PositionChange::Kind::TrailingMoved) changed();
    });
    for (auto announcement : {&TradingDesk::history_changed, &TradingDesk::funding_changed,
                              &TradingDesk::account_changed, &TradingDesk::pending_orders_changed})
        connect(d, announcement, this, changed);
}

void VavororeZiz::_start_point_move_asked() {
    if (!_session_mark || _restore_runs.under_way() || data_session->is_resetting()) return;
    // What was booked before the click goes to disk in its own save, which holds none of the
    // start; from here the mark says a booking waits, and says it on disk before any setting of
    // the start is written: a kill before the landing's save lost the start, and is told so.
    if (_booked_save) _booked_save->take_now();
    _session_mark->booked();
    _session_mark->write_asked(SESSION_MARK_WRITE_BOUND_MS);
}

void VavororeZiz::_start_point_move_ended() {
    if (workspace_store) workspace_store->start_point_landed();
    if (_session_mark && !_restore_runs.under_way() && !data_session->is_resetting()) _session_mark->booked();
    if (_booked_save) _booked_save->book_now();
}

void VavororeZiz::_close_session_mark() {
    _end_session_mark_writes();
    const QString path = _session_mark_path();
    if (QFileInfo::exists(path) && !QFile::remove(path))
        write_core_line(QStringLiteral("The session mark %1 could not be removed").arg(path));
}

void VavororeZiz::_name_unsaved_in_session_mark(const QStringList& unsaved) {
    _end_session_mark_writes();
    const QString path = _session_mark_path();
    const QByteArray text = session_mark_text(_app_session_id, unsaved);
    // Over the room the start left, in place: the disk that failed the saves may have no more.
    QFile mark(path);
    if (mark.exists() && mark.size() == text.size() && mark.open(QIODevice::ReadWrite) && mark.write(text) == text.size() &&
        mark.flush())
        return;
    write_core_line(QStringLiteral("The session mark %1 could not be written in place (%2); it is written anew")
                        .arg(path, mark.errorString()));
    mark.close();
    guarded("VavororeZiz::_name_unsaved_in_session_mark", [&] { write_file_direct(path, text); });
}

void VavororeZiz::_tell_last_session_unsaved() {
    const std::optional<QStringList> unsaved = std::exchange(_last_session_unsaved, std::nullopt);
    if (!unsaved) return;
    // Ended without any close, its every booking on disk: nothing was lost, the close was not orderly.
    if (*unsaved == QStringList{QLatin1String(SESSION_SAVED)}) {
        show_popup(ui_text("Lần trước chương trình đóng không đúng cách; lệnh và tài khoản được giữ như lần lưu cuối."));
        return;
    }
    const bool orders = unsaved->contains(QLatin1String(UNSAVED_ORDERS_AND_ACCOUNT));
    const bool settings = unsaved->contains(QLatin1String(UNSAVED_SETTINGS));
    const bool journal = unsaved->contains(QLatin1String(UNSAVED_USAGE_JOURNAL));
    // A mark that names nothing was left by a session that ended without any close while a booking
    // of its orders or account was not yet on disk.
    QString text = QString::fromUtf8("Lần trước chương trình đóng khi chưa lưu được lệnh và tài khoản; những thay đổi sau "
                                     "lần lưu cuối đã mất.");
    if (orders && settings)
        text = QString::fromUtf8("Lần trước chương trình đóng khi chưa lưu được lệnh, tài khoản và cài đặt; những thay đổi "
                                 "sau lần lưu cuối đã mất.");
    else if (settings)
        text = QString::fromUtf8("Lần trước chương trình đóng khi chưa lưu được cài đặt; những thay đổi cài đặt sau lần "
                                 "lưu cuối đã mất.");
    else if (journal && !orders)
        text = QString::fromUtf8("Lần trước chương trình đóng khi chưa lưu được nhật ký phiên sử dụng; lần chạy đó không có "
                                 "trong nhật ký.");
    QString shown = ui_text(text);
    if (journal && (orders || settings))
        shown += QLatin1Char(' ') + ui_text("Nhật ký phiên sử dụng của lần chạy đó cũng không được lưu.");
    show_failure_popup(shown, ui_text("Lỗi lưu dữ liệu"));
}

void VavororeZiz::closeEvent(QCloseEvent* event) {
    try {
        if (_skip_persistence_on_close) {
            is_closing = true;
            stop_close_timers(*this);
            stop_workers(*this, close_thread_wait_no_persistence_ms);
            guarded("VavororeZiz::closeEvent (forgetting the workers)", [this] { data_session->forget_all_workers(); });
            // A full reset discards the data; an update's close saved and asked beforehand.
            if (!_quit_without_saving) _close_session_mark();
            event->accept();
            return;
        }

        is_closing = true;
        bool replay_running = false;
        if (!charts.empty()) replay_running = charts.front()->is_backtest_running();

        // A review that fails closes the window as a confirmed one would: the run is still saved.
        // The end of the program shows none; the run is recorded as it stands.
        std::pair<bool, QVariantMap> review{true, {}};
        try {
            if (!_termination_can_ask) review = _show_exit_quick_review(replay_running);
        } catch (...) {
            log_caught_failure("VavororeZiz::closeEvent (exit review; closing with the saves)");
            review = {true, {}};
        }
        if (!review.first) {
            is_closing = false;
            event->ignore();
            return;
        }
        _saving_for_close = true;

        guarded("VavororeZiz::closeEvent (ending the training mode)", [this] {
            if (training_mode == QString::fromUtf8(TRAINING_MODE_NORMAL)) return;
            training_mode = QString::fromUtf8(TRAINING_MODE_NORMAL);
            reaction_session_started = false;
            training_start_time.reset();
            if (training_timer) training_timer->stop();
            if (psycho_timer) psycho_timer->stop();
        });
        // Computed after the review: the start-up restore may have ended while it was open.
        const CloseWrites writes = close_writes(*this);
        guarded("VavororeZiz::_record_usage_session", [&] { _record_usage_session(review.second); });
        if (writes.per_file_state)
            guarded("VavororeZiz::closeEvent (saving the workspace and the symbol state)", [this] {
                save_workspace_v2(true, true);
                if (!restarting_for_vn_time) save_symbol_state_for_current_file(true);
            });
        // After the per-file state: the level's count never reaches the disk before the closes it counts.
        if (writes.settings)
            guarded("VavororeZiz::flush_pending_candles_if_needed", [this] { flush_pending_candles_if_needed(); });
        // Read before the question, whose quit without saving ends the mark's writes.
        const bool bookings_unsaved = _bookings_unsaved();
        // Nothing has stopped yet: a window that stays open runs on as before.
        if (!_settle_unsaved_close()) {
            _saving_for_close = false;
            is_closing = false;
            event->ignore();
            return;
        }

        if (replay_running) {
            // A real pause of every chart: the play/pause toggle may restart a replay or open a
            // dialog during the close.
            guarded("VavororeZiz::closeEvent (pausing the replay)", [this] {
                pause_replay();
                QCoreApplication::processEvents();
            });
        }

        stop_close_timers(*this);
        stop_workers(*this, close_thread_wait_ms);
        data_session->forget_all_workers();

        if (tf_button_group) {
            for (QAbstractButton* button : tf_button_group->buttons())
                QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
        }
        for (ChartWidget* chart : std::vector<ChartWidget*>(charts)) {
            guarded("VavororeZiz::closeEvent (releasing a chart)", [chart] {
                if (chart->backtest_timer()) chart->backtest_timer()->stop();
                if (chart->draw_timer()) chart->draw_timer()->stop();
                chart->deleteLater();
            });
        }
        charts.clear();
        if (writes.settings) guarded("VavororeZiz::save_config", [this] { save_config(); });
        _saving_for_close = false;
        // What is still failing at the end is what this run lost.
        const QStringList unsaved = unsaved_names(unsaved_at_close(_save_failures, writes, bookings_unsaved));
        if (unsaved.isEmpty())
            _close_session_mark();
        else
            _name_unsaved_in_session_mark(unsaved);
        if (mdi_area) mdi_area->closeAllSubWindows();
        event->accept();
    } catch (...) {
        log_caught_failure("VavororeZiz::closeEvent");
        event->accept();
    }
}

// Usage journal: _show_exit_quick_review and _record_usage_session are in main_window_usage.cpp.
// Level missions.
// flush_pending_candles_if_needed is with the level rules (main_window_level_rules.cpp).

}  // namespace tessaro
