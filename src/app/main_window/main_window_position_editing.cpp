// Editing open positions from the positions panel: the stop-loss / take-profit editor of a cell
// and the trailing-stop dialog of a row button.
// Both dialogs are modal while the replay runs on, so they name their position by trade id and
// find it again when the trader confirms.

#include "app/main_window.h"
#include "app/account_bar/account_figures.h"
#include "app/main_window/main_window_p.h"
#include "app/positions/positions_panel.h"
#include "app/positions/sl_tp_dialog.h"
#include "app/positions/trailing_dialog.h"
#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/fill_levels.h"
#include "trading/level_sides.h"
#include "trading/trading_system.h"
#include "trading/trailing_placement.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QTableWidget>
#include <QTimer>

#include <cmath>
#include <exception>
#include <mutex>

namespace tessaro {

namespace {

constexpr int COL_SL = 4;
constexpr int COL_TP = 5;
// A running replay goes on at one step a second while an editing dialog is open.
constexpr int EDITING_DIALOG_SPEED = 3;
constexpr double CONTRACT_SIZE_WITHOUT_CONFIG = 100000.0;
constexpr double LOT_WITHOUT_SIZE = 0.01;

const char* const POSITION_GONE = "Vị thế này đã được đóng.";

std::optional<int> index_by_trade_id(const TradingSystem& ts, const std::optional<QString>& trade_id, int opened_at) {
    if (!trade_id) {
        // A record without id can only be named by its place, and only while one stands there.
        if (opened_at >= 0 && size_t(opened_at) < ts.positions().size() && !ts.positions()[size_t(opened_at)].trade_id)
            return opened_at;
        return std::nullopt;
    }
    return detail::position_index_by_trade_id(ts, trade_id);
}

// Why switching trailing on for `position` at `distance_usd` would leave a stop the quote it is
// tested at has already crossed, translated: the SL/TP editor's text, where the next step would
// place the stop (the first stop from the open price, or the move from the extreme the position
// keeps, which switching off and on again keeps too) with the quote, and the distance the stop
// needs at this lot. Empty when the stop stands.
QString trailing_stop_refusal(const TradingSystem& ts, const PositionRecord& position, double distance_usd,
                              const CurrencyConverter& converter) {
    const std::optional<double> bid = ts.latest_bid();
    const std::optional<double> ask = ts.latest_ask();
    const bool buy = position.type && *position.type == QLatin1String("buy");
    // A side is refused only where its quote is there.
    if (!(buy ? bid : ask)) return {};
    const NextTrailingStop next = ts.next_trailing_stop(position, distance_usd, bid.value_or(0.0), ask.value_or(0.0));
    // A stop at or below 0 is none the exit check meets (a distance beyond the open price).
    if (!next.stop || *next.stop <= 0) return {};
    const QString refusal = level_refusal(*next.stop, false, next.buy, bid, ask);
    if (refusal.isEmpty()) return {};
    return ui_text(refusal) + QLatin1Char('\n') +
           trailing_crossing_text(next, false, table_price_decimals(ts), converter).lines();
}

}  // namespace

// ---- shared by both dialogs ----

int VavororeZiz::_run_position_dialog(QDialog& dialog) {
    if (_options.dialogs.position_dialog_runner) return _options.dialogs.position_dialog_runner(dialog);
    return dialog.exec();
}

double VavororeZiz::_position_equity_base() { return risk_equity_base(*desk, config); }

// ---- the SL/TP editor ----

void VavororeZiz::show_sl_tp_context_menu(const QPoint& pos) {
    QTableWidget* positions_table = positions_panel ? positions_panel->table() : nullptr;
    if (!positions_table || !trading_system) return;
    const QTableWidgetItem* item = positions_table->itemAt(pos);
    if (!item) return;
    const int row = item->row();
    const int column = item->column();
    if (row == 0 || (column != COL_SL && column != COL_TP)) return;
    const TradingSystem& ts = *trading_system;
    const int pos_idx = row - 1;
    if (size_t(pos_idx) >= ts.positions().size()) return;  // pending-order rows follow the positions

    const PositionRecord& record = ts.positions()[size_t(pos_idx)];
    const bool take_profit = column == COL_TP;
    const std::optional<QString> trade_id = record.trade_id;
    SlTpDialogInput input;
    input.take_profit = take_profit;
    input.current_val = take_profit ? record.take_profit : record.stop_loss;
    input.lots = record.lot_size.value_or(LOT_WITHOUT_SIZE);
    input.contract_size = ts.config() ? ts.config()->contract_size : CONTRACT_SIZE_WITHOUT_CONFIG;
    input.entry_price = record.open_price.value_or(0.0);
    input.order_type = record.type.value_or(QString()).toLower();
    input.total_equity_usd = _position_equity_base();
    input.converter = std::make_shared<CurrencyConverter>(config);
    const bool buy = input.order_type == QLatin1String("buy");

    // Checked as OK is pressed, at the quotes of that moment, while the dialog is still open.
    input.level_refusal = [this, take_profit, buy](double price) {
        if (!trading_system) return QString();
        _sync_trading_quotes_from_master_chart();
        return level_refusal(price, take_profit, buy, trading_system->latest_bid(), trading_system->latest_ask());
    };

    std::optional<int> accepted;
    {
        SlTpDialog dialog(input, this);
        ChartWidget* chart = charts.empty() ? nullptr : charts.front();
        const std::optional<int> old_speed = detail::slow_replay(chart, EDITING_DIALOG_SPEED);
        const int result = _run_position_dialog(dialog);
        // Set back also when the replay stopped meanwhile: the chart may have been closed, so
        // it is looked up again.
        chart = charts.empty() ? nullptr : charts.front();
        if (old_speed && chart) chart->apply_speed(*old_speed);
        if (result != QDialog::Accepted || !dialog.confirmed_level()) return;

        const std::optional<double> confirmed = *dialog.confirmed_level();
        const std::optional<double> new_price =
            confirmed ? std::optional<double>(round_to_places(*confirmed, ts.price_decimals())) : std::nullopt;
        accepted = 1;
        {
            const std::lock_guard<std::recursive_mutex> lock(ts.positions_lock);
            const std::optional<int> now = index_by_trade_id(ts, trade_id, pos_idx);
            if (now) {
                if (take_profit)
                    desk->set_take_profit(*now, new_price);
                else
                    desk->set_stop_loss(*now, new_price);
            } else {
                accepted.reset();
            }
        }
    }
    if (!accepted) {
        show_popup(ui_text(POSITION_GONE));
        return;
    }
    positions_panel->update_positions_table();
    ChartWidget* chart = charts.empty() ? nullptr : charts.front();
    if (chart) chart->update_sl_tp_lines();
}

// ---- the trailing-stop dialog ----

void VavororeZiz::show_trailing_sl_dialog(int idx) {
    if (!trading_system) return;
    const TradingSystem& ts = *trading_system;
    if (idx < 0 || size_t(idx) >= ts.positions().size()) return;
    const PositionRecord& record = ts.positions()[size_t(idx)];
    const std::optional<QString> trade_id = record.trade_id;
    TrailingDialogInput input;
    input.idx = idx;
    input.trailing_sl_enabled = record.trailing_sl_enabled.value_or(false);
    input.trailing_distance = record.trailing_distance;
    input.total_equity_usd = _position_equity_base();
    input.converter = std::make_shared<CurrencyConverter>(config);
    // Checked as the trader applies, at the quotes of that moment, on the position the dialog was
    // opened for wherever it stands in the list by then.
    input.first_stop_refusal = [this, trade_id, idx, converter = input.converter](double distance_usd) {
        if (!trading_system) return QString();
        _sync_trading_quotes_from_master_chart();
        const TradingSystem& engine = *trading_system;
        const std::optional<int> now = index_by_trade_id(engine, trade_id, idx);
        // A position gone meanwhile is told by the apply.
        if (!now) return QString();
        try {
            return trailing_stop_refusal(engine, engine.positions()[size_t(*now)], distance_usd, *converter);
        } catch (const std::exception&) {
            // The apply meets the same fault in the engine and tells it.
            log_caught_failure("VavororeZiz::show_trailing_sl_dialog (first stop check)");
            return QString();
        }
    };

    TrailingSlDialog dialog(input, this);
    ChartWidget* chart = charts.empty() ? nullptr : charts.front();
    const std::optional<int> old_speed = detail::slow_replay(chart, EDITING_DIALOG_SPEED);
    const int result = _run_position_dialog(dialog);
    chart = charts.empty() ? nullptr : charts.front();
    // A replay that stopped meanwhile keeps the dialog's speed.
    if (old_speed && chart && chart->is_backtest_running()) chart->apply_speed(*old_speed);
    if (result != QDialog::Accepted) return;
    if (dialog.keeps_running_trailing()) return;

    const auto refuse = [this](const QString& message) {
        const QString shown = ui_text(message);
        emit status_update(shown);
        // Nothing else listens to the status: the trader is told in the popup too.
        show_popup(shown);
    };
    const std::optional<int> now = index_by_trade_id(ts, trade_id, idx);
    if (!now) {
        refuse(QString::fromUtf8(POSITION_GONE));
        return;
    }
    ActionResult outcome;
    try {
        outcome = dialog.trailing_checkbox->isChecked() ? desk->enable_trailing_sl(*now, dialog.distance_usd())
                                                        : desk->disable_trailing_sl(*now);
    } catch (const std::exception& e) {
        log_caught_failure("VavororeZiz::show_trailing_sl_dialog");
        refuse(QString::fromUtf8(e.what()));
        return;
    }
    if (!outcome.ok) {
        refuse(outcome.message);
        return;
    }
    if (chart) {
        // The stop line is drawn only while no trailing stop runs: both kinds follow the switch.
        chart->update_sl_tp_lines();
        chart->update_trailing_sl_lines_only();
    }
    QTimer::singleShot(0, this, [this] { positions_panel->update_positions_table(); });
    emit status_update(ui_text(outcome.message));
}

}  // namespace tessaro
