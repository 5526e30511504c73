// The orderly close of the main window: the exit review, the saves of the run (a failure asks,
// before anything stops, whether to try again or quit without saving), the pause of the replay,
// the timers and worker threads stopped, the charts released, the settings saved and the chart
// windows closed; or, when told beforehand, only the timers and threads. The close the end of the
// program asks for runs the same saves. The session mark that tells the next start of a close
// without its saves lives here too.

#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "data/file_thread.h"
#include "datasets/dataset_client_thread.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "persistence/file_write.h"
#include "support/ui_text.h"
#include "widgets/level_start_guided_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QMdiArea>
#include <QStyle>
#include <QThread>
#include <QTimer>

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

// The saves of the run that hold the trader's orders and account (the workspace file carries the
// positions and pending orders too).
void save_orders_and_account(VavororeZiz& w) {
    guarded("VavororeZiz::closeEvent (saving the workspace and the symbol state)", [&w] {
        w.save_workspace_v2(true, true);
        if (!w.restarting_for_time_setting())
            w.save_symbol_state_for_current_file(true);
        else
            // The settings' restart saves under the time setting the file was written with.
            w.save_symbol_state_for_current_file(true, true, true, w.vietnam_time_before_restart());
    });
    guarded("VavororeZiz::save_config", [&w] { w.save_config(); });
}

// The settings count with the orders and account: they hold the level, the locks and the funding.
std::optional<QString> orders_and_account_failure(const SaveFailures& failures) {
    for (SaveTarget target : {SaveTarget::SymbolState, SaveTarget::Workspace, SaveTarget::Settings})
        if (auto cause = failures.failing(target)) return cause;
    return std::nullopt;
}

// The close's question, naming what was not saved and why: the orders and account (the per-file
// state, or the workspace file, which carries the positions and pending orders too), the
// settings, or both.
QString unsaved_close_question(const SaveFailures& failures) {
    QStringList sentences;
    std::optional<QString> orders = failures.failing(SaveTarget::SymbolState);
    if (!orders) orders = failures.failing(SaveTarget::Workspace);
    if (orders)
        sentences << ui_text(QString::fromUtf8("Không lưu được lệnh và tài khoản: %1.").arg(ui_text(*orders)));
    if (const std::optional<QString> settings = failures.failing(SaveTarget::Settings))
        sentences << ui_text(QString::fromUtf8("Không lưu được cài đặt: %1.").arg(ui_text(*settings)));
    sentences << ui_text("Thử lại hay thoát mà không lưu?");
    return sentences.join(QLatin1Char(' '));
}

}  // namespace

bool VavororeZiz::_settle_unsaved_close() {
    for (;;) {
        const std::optional<QString> cause = orders_and_account_failure(_save_failures);
        if (!cause) return true;
        const auto quit_without_saving = [this, &cause] {
            _quit_without_saving = true;
            write_core_line(QStringLiteral("The window closed without its orders and account saved: ") + *cause);
            return true;
        };
        // The end of the program with nobody to answer: what was not saved is lost either way.
        if (_termination_can_ask && !_termination_can_ask()) return quit_without_saving();
        QMessageBox box(QMessageBox::Warning, ui_text("Lỗi lưu dữ liệu"), unsaved_close_question(_save_failures),
                        QMessageBox::NoButton, this);
        // The causes quote paths and system texts.
        box.setTextFormat(Qt::PlainText);
        QPushButton* retry = box.addButton(ui_text("Thử lại"), QMessageBox::AcceptRole);
        QPushButton* quit = box.addButton(ui_text("Thoát không lưu"), QMessageBox::DestructiveRole);
        box.setDefaultButton(retry);
        if (_options.dialogs.exec_unsaved_close_box)
            _options.dialogs.exec_unsaved_close_box(box);
        else
            box.exec();
        if (box.clickedButton() == quit) return quit_without_saving();
        // A box closed without an answer keeps the window open: nothing is lost. The end of the
        // program is not refused that way.
        if (box.clickedButton() != retry) return _termination_can_ask ? quit_without_saving() : false;
        save_orders_and_account(*this);
    }
}

bool VavororeZiz::close_for_termination(std::function<bool()> can_ask) {
    if (is_closing) return false;
    _termination_can_ask = can_ask ? std::move(can_ask) : [] { return false; };
    const bool closed = close();
    if (!closed) _termination_can_ask = nullptr;
    return closed;
}

QString VavororeZiz::_session_mark_path() const { return QDir(user_dir).filePath(QStringLiteral("session.open")); }

void VavororeZiz::_open_session_mark() {
    const QString path = _session_mark_path();
    _last_session_unsaved = QFileInfo::exists(path);
    guarded("VavororeZiz::_open_session_mark", [&] { write_file_direct(path, _app_session_id.toUtf8() + '\n'); });
}

void VavororeZiz::_close_session_mark() {
    const QString path = _session_mark_path();
    if (QFileInfo::exists(path) && !QFile::remove(path))
        write_core_line(QStringLiteral("The session mark %1 could not be removed").arg(path));
}

void VavororeZiz::_tell_last_session_unsaved() {
    if (!std::exchange(_last_session_unsaved, false)) return;
    show_failure_popup(ui_text("Lần trước chương trình đóng khi chưa lưu được lệnh và tài khoản; những thay đổi sau lần lưu "
                       "cuối đã mất."),
               ui_text("Lỗi lưu dữ liệu"));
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
        guarded("VavororeZiz::flush_pending_candles_if_needed", [this] { flush_pending_candles_if_needed(); });
        guarded("VavororeZiz::_record_usage_session", [&] { _record_usage_session(review.second); });
        guarded("VavororeZiz::closeEvent (saving the workspace and the symbol state)", [this] {
            save_workspace_v2(true, true);
            if (!restarting_for_vn_time) save_symbol_state_for_current_file(true);
        });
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
        guarded("VavororeZiz::save_config", [this] { save_config(); });
        _saving_for_close = false;
        if (!_quit_without_saving && !orders_and_account_failure(_save_failures)) _close_session_mark();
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
