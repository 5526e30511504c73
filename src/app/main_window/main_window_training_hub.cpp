// The practice centre as the main window opens it, and the window's side of the hub.

#include "app/account_bar/account_bar.h"
#include "app/positions/positions_panel.h"
#include "app/main_window.h"
#include "app/training_hub/training_hub_host.h"
#include "app/training_hub/training_manager_dialog.h"
#include "app/level_status/level_training_status_bar.h"
#include "app/main_window/window_training_hub_host.h"
#include "chart/chart_widget.h"

#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QPointer>
#include <QTimer>

namespace tessaro {

namespace {

// Before a challenge starts: every open position closed at the master chart's current quotes, as
// the trader's own close-all books it, and every pending order cancelled with its line.
ActionResult close_orders_before_challenge(VavororeZiz& w) {
    const TradingSystem* engine = w.engine();
    ChartWidget* master = w.chart_list().empty() ? nullptr : w.chart_list().front();
    if (engine && !engine->positions().empty()) {
        const std::optional<VavororeZiz::ClosingQuote> quote = w._closing_quote();
        if (!quote) return ActionResult::failure(QString::fromUtf8("Chưa có giá hiện tại để đóng lệnh."));
        const ActionResult closed = w.trading_desk()->close_all_positions_as_batch(
            quote->bid, quote->ask, quote->time, false, QString::fromUtf8("Đóng trước khi bắt đầu Challenge"), false,
            true);
        if (!closed.ok) return closed;
        if (!engine->positions().empty())
            return ActionResult::failure(QString::fromUtf8("Còn %1 vị thế chưa đóng được.").arg(engine->positions().size()));
    }
    if (const ActionResult cancelled = w._cancel_master_pending_orders(); !cancelled.ok) return cancelled;
    try {
        w.positions_view()->update_positions_table();
        w.account_bar_view()->update_equity_label();
        if (master) master->update_plot();
    } catch (const std::exception& e) {
        write_core_line(QStringLiteral("Challenge start: the tables after the close: ") + QString::fromUtf8(e.what()));
    }
    return ActionResult::success();
}

}  // namespace

ActionResult WindowTrainingHubHost::close_orders_for_challenge() { return close_orders_before_challenge(_w); }

std::unique_ptr<TrainingHubHost> make_window_training_hub_host(VavororeZiz& window) {
    return std::make_unique<WindowTrainingHubHost>(window);
}

void VavororeZiz::show_training_manager() {
    WindowTrainingHubHost host(*this);
    try {
        run_training_hub(host, this);
    } catch (const std::exception& error) {
        // A hub that cannot be built is not shown and the button keeps its look; the error must
        // not leave through the button's signal.
        write_core_line(QStringLiteral("Trung tâm luyện tập: ") + QString::fromUtf8(error.what()));
    }
}

void VavororeZiz::_start_fund_challenge_strict_later(bool randomize) {
    // Runs after the hub has closed; the window may be gone by then.
    QTimer::singleShot(0, this, [window = QPointer<VavororeZiz>(this), randomize] {
        if (!window) return;
        bool started = false;
        bool explained = true;  // every refusal of the activation tells the trader why itself
        try {
            started = window->_activate_fund_challenge_strict_mode(randomize);
        } catch (...) {
            log_caught_failure("VavororeZiz::_start_fund_challenge_strict_later");
            started = false;
            explained = false;
        }
        if (started) return;
        // A fresh start that never moved the replay settles the booking its click told of with
        // what stands once it is switched off again.
        const auto settle = [&window, randomize] {
            if (!randomize || !window) return;
            try {
                window->_start_point_move_ended();
            } catch (...) {
                log_caught_failure("VavororeZiz::_start_fund_challenge_strict_later (saving what stands)");
            }
        };
        if (!window->fund_challenge_on()) return settle();
        // No challenge runs without its locked data source: switch it off again.
        try {
            if (window->challenge) window->challenge->stop();
            window->_clear_fund_challenge_strict_state();
            window->update_fund_challenge_icon();
        } catch (...) {
            log_caught_failure("VavororeZiz::_start_fund_challenge_strict_later (turning the challenge off)");
        }
        settle();
        if (!explained)
            window->show_popup(ui_text("Luyện thi quỹ đã được tắt vì Challenge chưa khóa được nguồn dữ liệu. Hãy mở "
                                       "dữ liệu rồi bật lại trong Trung tâm luyện tập."));
    });
}

}  // namespace tessaro
