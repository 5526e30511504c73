// What the positions panel's row buttons ask of the window, which knows the charts and the level
// rules: closing one position or all of them, cancelling a pending order; and the Auto switch.

#include "app/main_window.h"
#include "app/account_bar/account_bar.h"
#include "app/history/history_panel.h"
#include "app/main_window/main_window_p.h"
#include "app/positions/close_confirm_dialog.h"
#include "app/positions/positions_panel.h"
#include "chart/chart_widget.h"
#include "chart/sl_tp_lines.h"
#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "trading/journal_tags.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "support/ui_text.h"

#include <QDialog>
#include <QSignalBlocker>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

namespace tessaro {

namespace {

constexpr int AUTO_TRADING_MIN_LEVEL = 6;
constexpr double CLOSE_ALL_SOUND_VOLUME = 0.9;
constexpr double CLOSE_ONE_SOUND_VOLUME = 0.7;
constexpr int CLOSE_DIALOG_SPEED = 2;

// The T+2 refusal comes after the engine's own "Cảnh báo T+2" box.
bool engine_told(const QString& message) {
    static const QString tplus2 = QString::fromUtf8("Không thể bán – Chưa đủ T+2!");
    return engine_told_trader(ActionResult::failure(message)) || message.startsWith(tplus2);
}

// A batch's failures are joined by "; ": the panel is silent only when the engine told each one.
bool engine_told_all(const ActionResult& result) {
    if (result.message.isNull()) return true;
    const QStringList parts = result.message.split(QStringLiteral("; "));
    return std::all_of(parts.begin(), parts.end(), [](const QString& part) { return engine_told(part); });
}

// The one-click switch skips the close dialog; a value that does not read leaves it off.
bool one_click_closes(const ini::IniFile* config) {
    try {
        return config && config->getboolean(QStringLiteral("Settings"), QStringLiteral("one_click_trading"), false);
    } catch (const std::exception&) {
        log_caught_failure("one-click close setting");
        return false;
    }
}

// Restores a lowered replay speed when the close is over, whatever happened in it.
struct SpeedRestore {
    SpeedRestore(ChartWidget* chart_, std::optional<int> speed_) : chart(chart_), speed(speed_) {}
    SpeedRestore(const SpeedRestore&) = delete;
    SpeedRestore& operator=(const SpeedRestore&) = delete;
    ChartWidget* chart = nullptr;
    std::optional<int> speed;
    ~SpeedRestore() {
        if (speed && chart && chart->is_backtest_running()) chart->apply_speed(*speed);
    }
};

}  // namespace

std::optional<int> detail::position_index_by_trade_id(const TradingSystem& ts, const std::optional<QString>& trade_id) {
    if (!trade_id) return std::nullopt;
    for (size_t i = 0; i < ts.positions().size(); ++i)
        if (ts.positions()[i].trade_id == trade_id) return int(i);
    return std::nullopt;
}

std::optional<int> detail::slow_replay(ChartWidget* chart, int speed) {
    if (!chart || !chart->is_backtest_running()) return std::nullopt;
    const int former = chart->speed();
    chart->apply_speed(speed);
    return former;
}


std::unique_ptr<CloseOrderDialog> VavororeZiz::_make_close_dialog(int pos_idx, bool is_all) {
    if (_options.dialogs.close_dialog_factory) return _options.dialogs.close_dialog_factory(pos_idx, is_all);
    ChartWidget* master = charts.empty() ? nullptr : charts.front();
    return std::make_unique<CloseConfirmDialog>(pos_idx, trading_system, master, this, is_all, &chart_host());
}

CloseOrderDialogFactory VavororeZiz::_chart_close_dialog_factory() {
    return [](int pos_idx, const TradingSystem* ts, ChartWidget* chart, QWidget* parent) -> std::unique_ptr<CloseOrderDialog> {
        return std::make_unique<CloseConfirmDialog>(pos_idx, ts, chart, parent, false, chart ? chart->backtest_app() : nullptr);
    };
}

// ---- the table ----

void VavororeZiz::refresh_all_tables_and_stats() {
    try {
        if (positions_panel) positions_panel->update_positions_table();
        if (account_bar) account_bar->update_equity_label();
    } catch (...) {
        log_caught_failure("VavororeZiz::refresh_all_tables_and_stats");
    }
}

// ---- closing and cancelling ----

bool VavororeZiz::_manual_close_locked() {
    if (!_level_progress.training_on()) return false;
    const long long level = _level_progress.level();
    QString reason;
    if (_level_progress.profile() == QLatin1StringView("FOUNDATION") && level <= 2)
        reason = QString::fromUtf8("Nút tạm khóa. Hãy tập trung quan sát lệnh chạm SL/TP (FOUNDATION lv1-2).");
    else if (_level_progress.profile() == QLatin1StringView("DISCIPLINED") && level == 1)
        reason = QString::fromUtf8("Nút tạm khóa. Hãy tập trung quan sát lệnh chạm SL/TP (DISCIPLINED lv1).");
    if (reason.isEmpty()) return false;
    show_popup(ui_text(reason), ui_text("Chức năng bị khóa"));
    return true;
}

void VavororeZiz::_tell_close_refusal(const ActionResult& result) {
    if (result.ok || engine_told_all(result)) return;
    show_popup(ui_text(result.message));
}

void VavororeZiz::_close_position_by_id(int index, const std::optional<QString>& trade_id) {
    if (trade_id && trading_system) {
        const std::optional<int> now = detail::position_index_by_trade_id(*trading_system, trade_id);
        if (!now) {
            show_popup(ui_text("Vị thế này đã được đóng."));
            return;
        }
        index = *now;
    }
    close_position_at_index(index);
}

void VavororeZiz::close_position_at_index(int index) {
    if (charts.empty() || !charts.front()) return;
    ChartWidget* master = charts.front();
    if (_manual_close_locked()) return;
    const bool one_click = one_click_closes(config);

    // The chart refuses without a replay bar or quotes; the trader gets the reason, not a blank.
    const auto chart_close = [this, master](long long idx, const QString& note) {
        if (trading_system && (idx < 0 || size_t(idx) >= trading_system->positions().size()))
            return ActionResult::failure(QString::fromUtf8("Chỉ số vị thế không tồn tại"));
        if (!master->backtest_idx() || !master->current_time())
            return ActionResult::failure(QString::fromUtf8("Chưa có nến hiện tại để đóng lệnh."));
        if (trading_system && (!trading_system->latest_bid() || !trading_system->latest_ask() ||
                               *trading_system->latest_bid() <= 0 || *trading_system->latest_ask() <= 0))
            return ActionResult::failure(QString::fromUtf8("Chưa có giá hiện tại để đóng lệnh."));
        return master->close_position(idx, note);
    };
    // A refusal or an error of the close is told once; a success plays the close sound.
    const auto close_now = [&](long long idx, const QString& note) {
        ActionResult result;
        try {
            result = chart_close(idx, note);
        } catch (const std::exception& e) {
            log_caught_failure("VavororeZiz::close_position_at_index");
            result = ActionResult::failure(QString::fromUtf8(e.what()));
        }
        if (!result.ok) {
            _tell_close_refusal(result);
            return false;
        }
        if (sound) sound->play(QStringLiteral("close_order.wav"), CLOSE_ONE_SOUND_VOLUME);
        return true;
    };

    if (one_click) {
        if (!close_now(index, QString::fromUtf8("Đóng lệnh nhanh"))) return;
        positions_panel->update_positions_table();
        account_bar->update_equity_label();
        master->update_plot();
        return;
    }

    // The replay runs on behind the modal dialog and may move the list: the confirmation acts on
    // the position that this index names now, found again by its trade id.
    const std::optional<QString> trade_id =
        trading_system && index >= 0 && size_t(index) < trading_system->positions().size()
            ? trading_system->positions()[size_t(index)].trade_id
            : std::nullopt;
    const SpeedRestore restore{master, detail::slow_replay(master, CLOSE_DIALOG_SPEED)};
    QString note;
    {
        std::unique_ptr<CloseOrderDialog> dialog = _make_close_dialog(index, false);
        if (!dialog || dialog->exec() != QDialog::Accepted) return;
        note = dialog->get_data();
    }  // the dialog goes at once, and its refresh timer with it
    long long idx = index;
    if (trade_id) {
        const std::optional<int> now = detail::position_index_by_trade_id(*trading_system, trade_id);
        if (!now) {
            show_popup(ui_text("Vị thế này đã được đóng."));
            return;
        }
        idx = *now;
    }
    if (!close_now(idx, note)) return;
    positions_panel->forget_valuation();
    positions_panel->update_positions_table();
    account_bar->update_equity_label();
    history_panel->update_history_table();
}

void VavororeZiz::close_all_positions() {
    if (charts.empty() || !charts.front() || !trading_system) return;
    ChartWidget* master = charts.front();
    std::optional<SpeedRestore> restore;
    try {
        if (_manual_close_locked()) return;
        const bool one_click = one_click_closes(config);
        QString note = QString::fromUtf8("Đóng lệnh nhanh (thủ công)");
        if (!one_click) {
            restore.emplace(master, detail::slow_replay(master, CLOSE_DIALOG_SPEED));
            std::unique_ptr<CloseOrderDialog> dialog = _make_close_dialog(-1, true);
            if (!dialog || dialog->exec() != QDialog::Accepted) return;
            note = dialog->get_data();
        }
        // The price and the time of the moment the trader confirms, at the real bid and ask.
        _sync_trading_quotes_from_master_chart();
        const std::optional<double> bid = trading_system->latest_bid();
        const std::optional<double> ask = trading_system->latest_ask();
        const std::optional<DateTime> close_time = TimeUtils::normalize_time(master->current_time());
        ActionResult result;
        if (!trading_system->positions().empty() && (!bid || !ask || *bid <= 0 || *ask <= 0))
            result = ActionResult::failure(QString::fromUtf8("Chưa có giá hiện tại để đóng lệnh."));
        else
            result = desk->close_all_positions(bid.value_or(0.0), ask.value_or(0.0), close_time, note);
        if (!result.ok) {
            _tell_close_refusal(result);
            return;
        }
        if (sound) sound->play(QStringLiteral("close_all.wav"), CLOSE_ALL_SOUND_VOLUME);
        master->update_plot();
    } catch (const std::exception& e) {
        log_caught_failure("VavororeZiz::close_all_positions");
        restore.reset();
        show_popup(ui_text("Lỗi khi đóng toàn bộ vị thế: ") + QString::fromUtf8(e.what()));
    }
}

void VavororeZiz::_cancel_pending_by_identity(uint64_t identity) {
    if (charts.empty() || !charts.front()) return;
    const std::vector<PendingOrder>& orders = charts.front()->pending_orders();
    const auto found = std::find_if(orders.begin(), orders.end(),
                                    [identity](const PendingOrder& o) { return o.identity == identity; });
    if (found == orders.end()) return;  // filled or cancelled meanwhile
    cancel_pending_order(int(found - orders.begin()));
}

void VavororeZiz::cancel_pending_order(int idx) {
    if (charts.empty() || !charts.front()) return;
    ChartWidget* master = charts.front();
    if (idx < 0 || size_t(idx) >= master->pending_orders().size()) return;
    try {
        // The chart's cancel tells the desk, and the table follows; a refused cancel is told by
        // the desk's refusal.
        if (master->cancel_pending_order(idx)) emit master->status_update(ui_text("Đã hủy lệnh chờ."));
    } catch (const std::exception& e) {
        log_caught_failure("VavororeZiz::cancel_pending_order");
        const QString message = ui_text("Lỗi khi hủy lệnh chờ: ") + QString::fromUtf8(e.what());
        emit master->status_update(message);
        show_popup(message);
    }
}

// ---- the Auto switch ----

void VavororeZiz::toggle_auto_trading(bool checked) {
    if (charts.empty()) {
        _reset_auto_trade_button();
        return;
    }
    if (checked && _level_progress.training_on() && _level_progress.level() < AUTO_TRADING_MIN_LEVEL) {
        show_markup_popup(ui_choice("Tính năng Auto Trading yêu cầu <b>Level 6</b> trở lên.",
                             "Auto Trading requires <b>Level 6</b> or above."),
                   ui_text("Kỷ Luật Hệ Thống"), QStringLiteral("lock"));
        _reset_auto_trade_button();
        return;
    }
    // The fund challenge's checks stay on whatever Auto does: only outside the challenge does
    // Auto exempt its trades from the level bookkeeping.
    _level_progress.suppress_violation_check(checked && !fund_challenge_on());
    is_auto_trading_active = checked;
    ChartWidget* target = active_chart ? active_chart.data() : charts.front();
    if (target) target->apply_auto_trading_state(checked);
    if (btn_auto_trade) btn_auto_trade->setText(ui_text(checked ? "Pause" : "Auto"));
    update_ui_update_policy();
    // What the strategy could not place was said of the run that Auto ends.
    if (!checked) _reset_strategy_refusal_line();
}

void VavororeZiz::_reset_auto_trade_button() {
    if (!btn_auto_trade) return;
    const QSignalBlocker blocker(btn_auto_trade);
    btn_auto_trade->setChecked(false);
    btn_auto_trade->setText(ui_text("Auto"));
}

}  // namespace tessaro
