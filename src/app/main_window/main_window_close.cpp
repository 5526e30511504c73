// The orderly close of the main window: the exit review, the saves of the run, the pause of the
// replay, the timers and worker threads stopped, the charts released, the settings saved and the
// chart windows closed; or, when told beforehand, only the timers and threads.

#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "data/file_thread.h"
#include "datasets/dataset_client_thread.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "widgets/level_start_guided_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QMdiArea>
#include <QStyle>
#include <QThread>
#include <QTimer>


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
    for (QTimer* timer : {w.equity_update_timer, w.training_timer, w.psycho_timer, w.workspace_autosave_timer})
        guarded("VavororeZiz::closeEvent (stopping a timer)", [timer] {
            if (timer && timer->isActive()) timer->stop();
        });
}

// Asks each running worker to stop and waits for it. One still running after its wait is never
// destroyed with the window: it loses its parent and deletes itself once it has finished.
void stop_workers(VavororeZiz& w, int wait_ms) {
    for (QThread* thread : std::vector<QThread*>(w.active_threads)) {
        guarded("VavororeZiz::closeEvent (stopping a worker)", [&] {
            if (!thread || !thread->isRunning()) return;
            if (auto* loader = qobject_cast<FileThread*>(thread)) loader->request_stop();
            // A dataset worker aborts its reply at its next wait for data.
            if (auto* data = qobject_cast<TessaroDataClientThread*>(thread)) data->cancel();
            thread->requestInterruption();
            thread->quit();
            if (thread->wait(wait_ms)) return;
            const bool owned_by_processor =
                w.data_processor && static_cast<QThread*>(w.data_processor->loader_thread) == thread;
            if (owned_by_processor) return;  // the processor reaps its own loader
            if (thread->parent() == &w) thread->setParent(nullptr);
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            if (thread->isFinished()) thread->deleteLater();
        });
    }
}

}  // namespace

void VavororeZiz::closeEvent(QCloseEvent* event) {
    try {
        if (_skip_persistence_on_close) {
            is_closing = true;
            stop_close_timers(*this);
            stop_workers(*this, close_thread_wait_no_persistence_ms);
            guarded("VavororeZiz::closeEvent (forgetting the workers)", [this] { active_threads.clear(); });
            event->accept();
            return;
        }

        is_closing = true;
        bool replay_running = false;
        if (!charts.empty()) replay_running = charts.front()->is_backtest_running;

        // A review that fails closes the window as a confirmed one would: the run is still saved.
        std::pair<bool, QVariantMap> review{true, {}};
        try {
            review = _show_exit_quick_review(replay_running);
        } catch (...) {
            log_caught_failure("VavororeZiz::closeEvent (exit review; closing with the saves)");
            review = {true, {}};
        }
        if (!review.first) {
            is_closing = false;
            event->ignore();
            return;
        }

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
        active_threads.clear();

        if (tf_button_group) {
            for (QAbstractButton* button : tf_button_group->buttons())
                QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
        }
        for (ChartWidget* chart : std::vector<ChartWidget*>(charts)) {
            guarded("VavororeZiz::closeEvent (releasing a chart)", [chart] {
                if (chart->backtest_timer) chart->backtest_timer->stop();
                if (chart->draw_timer) chart->draw_timer->stop();
                chart->deleteLater();
            });
        }
        charts.clear();
        guarded("VavororeZiz::save_config", [this] { save_config(); });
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
