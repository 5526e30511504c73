// The restart of a fund challenge after a failure (a new run: the failed run's orders closed into
// its own history, new start time, new day start, the lock released, strict mode from a new
// hidden point) and its exit after a pass or a stop: the owner changes the challenge, the window
// its strict mode and what shows the switch. Switched off from the practice centre, a challenge
// takes its own positions and pending orders with it, and a position a challenge left open
// without one running is closed at the next start.

#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QMessageBox>

namespace tessaro {

namespace {

// The close note of a challenge's position closed because the challenge went off.
const char* const CHALLENGE_OFF_NOTE = "Đóng khi tắt Challenge";

}  // namespace

void VavororeZiz::_clear_internal_fund_variables() {
    if (challenge) challenge->clear_day_start();
}

void VavororeZiz::reset_fund_challenge_session() {
    if (!challenge) return;
    // The failed run's positions and pending orders go with it, as a stop takes them: closed into
    // its own history before the new run's start time, they count in none of the new run's
    // figures, and its new start cannot land before them. Without a quote to close at, no new
    // run starts over them: the run ends as a stop ends it.
    if (challenge->running()) {
        if (const ActionResult ended = _end_fund_challenge_orders(); !ended.ok) {
            write_core_line(QStringLiteral("fund challenge restart: the failed run's orders stay open: ") + ended.message);
            QMessageBox::warning(this, ui_text("Luyện Thi Quỹ"),
                                 ui_text(QStringLiteral("Không thể bắt đầu lại Challenge:\n") + ui_text(ended.message)));
            disable_fund_challenge_mode();
            return;
        }
    }
    // The new run starts at a new hidden point, where the replay lands after this handler.
    _start_point_move_asked();
    try {
        if (!challenge->restart()) {
            _start_point_move_ended();
            return;
        }
    } catch (const std::exception& e) {
        write_core_line(QStringLiteral("fund challenge restart: ") + QString::fromUtf8(e.what()));
        _start_point_move_ended();
        QMessageBox::warning(this, ui_text("Luyện Thi Quỹ"),
                             ui_text(QStringLiteral("Không thể bắt đầu lại Challenge:\n") + QString::fromUtf8(e.what())));
        return;
    }
    load_fund_challenge_config();
    update_fund_challenge_icon();
    // After the handler has returned; a start that refuses switches the challenge off again
    // rather than leaving it running where the failed run stood.
    _start_fund_challenge_strict_later(true);
}

void VavororeZiz::disable_fund_challenge_mode() {
    if (challenge) {
        challenge->clear_day_start();
        // The run is over: its own positions and pending orders go with it. Without a quote to
        // close at, it stops all the same, and the next restore closes what it left.
        if (const ActionResult stopped = stop_fund_challenge_with_orders(); !stopped.ok) {
            write_core_line(QStringLiteral("The ended challenge leaves orders open: ") + stopped.message);
            challenge->stop();
        }
    }
    update_fund_challenge_icon();
    try {
        _clear_fund_challenge_strict_state();
    } catch (...) {
        log_caught_failure("VavororeZiz::disable_fund_challenge_mode (clearing the strict state)");
    }
}

std::pair<int, int> VavororeZiz::fund_challenge_orders() const {
    if (!challenge || !challenge->running()) return {0, 0};
    const ChartWidget* master = charts.empty() ? nullptr : charts.front();
    return {challenge->own_positions(), master ? int(master->pending_orders().size()) : 0};
}

std::optional<VavororeZiz::ClosingQuote> VavororeZiz::_closing_quote() {
    // The price and the time of this moment, at the master's real bid and ask.
    _sync_trading_quotes_from_master_chart();
    const std::optional<double> bid = trading_system ? trading_system->latest_bid() : std::nullopt;
    const std::optional<double> ask = trading_system ? trading_system->latest_ask() : std::nullopt;
    if (!bid || !ask || *bid <= 0 || *ask <= 0) return std::nullopt;
    const ChartWidget* master = charts.empty() ? nullptr : charts.front();
    return ClosingQuote{*bid, *ask, master ? TimeUtils::normalize_time(master->current_time()) : std::nullopt};
}

ActionResult VavororeZiz::_cancel_master_pending_orders() {
    ChartWidget* master = charts.empty() ? nullptr : charts.front();
    if (!master) return ActionResult::success();
    // Each cancel takes an order's pair with it; the bound keeps a cancel that fails from looping.
    for (size_t tries = master->pending_orders().size(); tries > 0 && !master->pending_orders().empty(); --tries)
        cancel_pending_order(0);
    if (!master->pending_orders().empty())
        return ActionResult::failure(QString::fromUtf8("Còn %1 lệnh chờ chưa hủy được.").arg(master->pending_orders().size()));
    return ActionResult::success();
}

ActionResult VavororeZiz::_close_challenge_positions() {
    const std::optional<ClosingQuote> quote = _closing_quote();
    if (!quote) return ActionResult::failure(QString::fromUtf8("Chưa có giá hiện tại để đóng lệnh."));
    return challenge->close_own_positions(quote->bid, quote->ask, quote->time, QString::fromUtf8(CHALLENGE_OFF_NOTE));
}

ActionResult VavororeZiz::_end_fund_challenge_orders() {
    if (challenge->own_positions() > 0) {
        const ActionResult closed = _close_challenge_positions();
        if (!closed.ok) return closed;
    }
    return _cancel_master_pending_orders();
}

ActionResult VavororeZiz::stop_fund_challenge_with_orders() {
    if (!challenge) return ActionResult::success();
    if (!challenge->running()) {
        challenge->stop();
        return ActionResult::success();
    }
    // Left open past the switch, a position would stand outside any account and a pending order
    // would fill into the practice account: both go first, and the switch only when none is left.
    if (const ActionResult ended = _end_fund_challenge_orders(); !ended.ok) return ended;
    challenge->stop({}, ChallengeSession::SettingsSave::ByCaller);
    // The settings first: a kill between the two files leaves the challenge stopped with its
    // positions still open, which the next start closes.
    _save_in_background(true, true);
    return ActionResult::success();
}

void VavororeZiz::_close_stranded_challenge_positions() {
    if (!challenge || challenge->running() || challenge->own_positions() == 0) return;
    const ActionResult closed = _close_challenge_positions();
    if (!closed.ok) {
        // Without a quote yet, the replay's first step brings one; any other failure is told in
        // the log and the positions wait for the next start.
        if (!_closing_quote() && desk)
            connect(desk.get(), &TradingDesk::step_checked, this, [this] { _close_stranded_challenge_positions(); },
                    Qt::SingleShotConnection);
        else
            write_core_line(QStringLiteral("Positions of a stopped challenge are left open: ") + closed.message);
        return;
    }
    show_popup(ui_text("Challenge đã tắt nhưng còn vị thế của Challenge đang mở. Các vị thế này được đóng theo giá "
                       "hiện tại và ghi vào lịch sử Challenge; số dư tài khoản luyện tập không đổi."));
}

}  // namespace tessaro
