// Order entry: the BUY and SELL actions, one-click orders and the order dialog on the master chart.

#include "app/main_window.h"
#include "app/account_bar/account_figures.h"
#include "app/main_window/main_window_training_indicators_p.h"
#include "app/main_window/window_order_dialog_host.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "orders/order_dialog.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/journal_tags.h"
#include "trading/trading_desk.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"
#include "training/level_referee.h"
#include "training/level_requirements.h"
#include "training/level_rules.h"
#include "widgets/decimal_field.h"

#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPointer>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tessaro {

namespace {

constexpr int ORDER_SPEED = 2;
constexpr long long ONE_CLICK_LEVEL_FOUNDATION = 4;
constexpr long long ONE_CLICK_LEVEL_OTHERS = 3;

// The engine's refusal when the open-position limit is reached.
const char* const POSITION_LIMIT_REFUSAL = "Quá giới hạn vị thế";

// The start point's words where a form tells it in its own line (BUY shows the start guide).
const char* const START_POINT_REFUSAL =
    "Chưa có mốc bắt đầu Level: chọn ngày giờ tại ô REPLAY rồi nhấn BẮT ĐẦU LV để mở khóa Replay và MUA/BÁN.";

// A refusal for the position limit names the level's rule instead of the bare limit.
ActionResult with_level_rule(const VavororeZiz& w, ActionResult result) {
    if (result.ok || result.message != QString::fromUtf8(POSITION_LIMIT_REFUSAL)) return result;
    if (const std::optional<QString> rule = w.level_position_rule()) result.message = *rule;
    return result;
}

}  // namespace

std::optional<QString> VavororeZiz::level_position_rule() const {
    if (!_level_progress.training_on() || !engine()) return std::nullopt;
    const long long limit = engine()->max_positions;
    const long long level = _level_progress.level();
    if (limit > 0)
        return ui_choice(QStringLiteral("Level %1 cho phép tối đa %2 vị thế mở cùng lúc.").arg(level).arg(limit),
                         QStringLiteral("Level %1 allows at most %2 open positions at a time.").arg(level).arg(limit));
    const QString profile = level_profile_or_default(_level_progress.profile());
    const std::optional<long long> target = level_target_minutes(get_level_requirements(profile, level));
    if (!target)
        return ui_choice(QStringLiteral("Level %1 chưa cho phép mở vị thế.").arg(level),
                         QStringLiteral("Level %1 does not allow opening positions yet.").arg(level));
    // The practice clock counts whole seconds watched; what is left is shown in started minutes.
    const double left_s = double(*target) * 60.0 - std::max(0.0, _level_progress.practice_seconds());
    const long long left_min = std::max(1LL, static_cast<long long>(std::ceil(left_s / 60.0)));
    return ui_choice(QStringLiteral("Level %1 là giai đoạn quan sát: Mua/Bán mở sau %2 phút quan sát biểu đồ.\n\n"
                                    "Còn khoảng %3 phút quan sát.")
                         .arg(level)
                         .arg(*target)
                         .arg(left_min),
                     QStringLiteral("Level %1 is the observation stage: Buy/Sell opens after %2 minutes of watching the "
                                    "chart.\n\nAbout %3 minutes of watching left.")
                         .arg(level)
                         .arg(*target)
                         .arg(left_min));
}

// The first lock of the level that opens no order now, in its words; told as BUY tells it when
// `tell`.
std::optional<QString> VavororeZiz::_level_order_lock(bool tell) {
    if (_level_referee) {
        if (const std::optional<LockMessage> lock = _level_referee->inactive_lock(program_clock().now())) {
            if (tell) _inactive_level_lock_refuses_order();
            return lock->text;
        }
    }
    if (_level_training_waiting_for_start()) {
        if (tell) _show_level_start_required();
        return ui_text(START_POINT_REFUSAL);
    }
    // A level that opens no position says so before an order form is filled in.
    if (!_level_progress.training_on() || !engine() || engine()->max_positions > 0) return std::nullopt;
    const std::optional<QString> rule = level_position_rule();
    if (rule && tell)
        show_cause_popup(QString::fromLatin1(LEVEL_ENTRY_REFUSAL_CAUSE), *rule,
                         ui_choice("Chưa thể giao dịch", "Trading not open yet"));
    return rule;
}

LevelOrderRules VavororeZiz::level_order_rules(LevelLockTelling telling) {
    LevelOrderRules rules;
    rules.lock = _level_order_lock(telling == LevelLockTelling::Tell);
    rules.training = _level_progress.training_on() && !fund_challenge_on();
    rules.level = _level_progress.level();
    if (rules.training && desk) {
        if (const std::optional<LevelRiskLimits> req = level_referee().level_risk_limits(_level_progress.profile(), rules.level))
            rules.limits = order_level_limits(req->max_risk_pct, req->max_risk_usd, req->rr_open,
                                              risk_equity_base(*desk, config));
    }
    return rules;
}

ActionResult WindowOrderDialogHost::place_order(const OrderRequest& r) {
    if (!chart) return ActionResult::failure(QStringLiteral("Lệnh không hợp lệ"));
    return with_level_rule(w, chart->place_order(r.side, std::nullopt, std::nullopt, {}, QVariant(r.lot_size),
                                                 r.stop_loss ? QVariant(*r.stop_loss) : QVariant(),
                                                 r.take_profit ? QVariant(*r.take_profit) : QVariant(),
                                                 r.trailing_sl_enabled, r.trailing_distance, r.note,
                                                 r.initial_risk_usd));
}

bool VavororeZiz::_one_click_free_at_level() const {
    if (!_level_progress.training_on()) return true;
    const long long level = _level_progress.level();
    const bool foundation = _level_progress.profile().trimmed().toUpper() == QStringLiteral("FOUNDATION");
    return level >= (foundation ? ONE_CLICK_LEVEL_FOUNDATION : ONE_CLICK_LEVEL_OTHERS);
}

static void run_order_action(VavororeZiz& w, const QString& side) {
    // A level that opens no order says so at the click, before an order form is filled in.
    if (w.level_order_rules(LevelLockTelling::Tell).lock) return;
    if (!w._reaction_order_allowed()) return;
    if (w._reaction_entry_blocked_by_system()) return;
    // BUY and SELL take no focus, nor do their keys: a lot still being typed is finished here, by
    // the box's rule, so a text it refuses (an emptied box included) places nothing at the value
    // it took back and opens no form proposing it; the box tells it once the click is over and
    // has the keyboard back. One it takes is the lot as typed.
    if (auto* lot_box = qobject_cast<DecimalSpinBox*>(w.lot_size_box()); lot_box && lot_box->finish_typing()) return;
    const bool one_click =
        w.settings() && w.settings()->getboolean(QStringLiteral("Settings"), QStringLiteral("one_click_trading"), false);
    // A switch saved before a demotion never bypasses the rules of the level the trader is at.
    if (!one_click || !w._one_click_free_at_level()) {
        w.open_order_with_sl_tp(side);
        return;
    }
    const double lot = w.lot_size_box() ? w.lot_size_box()->value() : 0.0;
    if (lot <= 0) {
        QMessageBox::warning(&w, ui_text("Lỗi"), ui_text("Lot size không hợp lệ!"));
        return;
    }
    if (w.chart_list().empty() || !w.chart_list().front()) {
        QMessageBox::warning(&w, ui_text("Lỗi"), ui_text("Không có biểu đồ nào để đặt lệnh"));
        return;
    }
    const ActionResult result =
        with_level_rule(w, w.chart_list().front()->place_order(side, std::nullopt, std::nullopt, {}, QVariant(lot)));
    if (!result.ok && !engine_told_trader(result))
        QMessageBox::warning(&w, ui_text("Lỗi đặt lệnh"), ui_text(refusal_message(result)));
}

void VavororeZiz::handle_buy_click() { run_order_action(*this, QStringLiteral("buy")); }
void VavororeZiz::handle_sell_click() { run_order_action(*this, QStringLiteral("sell")); }

void VavororeZiz::open_order_with_sl_tp(const QString& order_type) {
    if (_inactive_level_lock_refuses_order()) return;
    // BUY and SELL told the level's other locks at the click; the form takes the level's checks.
    const LevelOrderRules rules = level_order_rules(LevelLockTelling::Quiet);
    // One order at a time: the chart holds one pending entry line and the replay one order speed.
    std::erase_if(_order_dialogs, [](const QPointer<QObject>& d) { return d.isNull(); });
    for (const QPointer<QObject>& open : _order_dialogs) {
        auto* dialog = qobject_cast<QDialog*>(open.data());
        if (!dialog || !dialog->isVisible()) continue;
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    if (charts.empty() || !charts.front() || !charts.front()->trading_system()) {
        QMessageBox::warning(this, ui_text("Lỗi"), ui_text("Không có biểu đồ nào để đặt lệnh"));
        return;
    }
    ChartWidget* chart = charts.front();
    const TradingSystem& ts = *chart->trading_system();

    const QString& current_symbol = data_session->current_symbol();
    desk->select_symbol((!current_symbol.isEmpty() ? current_symbol : ts.symbol()).trimmed());

    // While the dialog is open a running replay slows to the order speed, within the slider.
    std::optional<int> old_speed;
    std::optional<int> old_slider_speed;
    if (chart->is_backtest_running()) {
        old_speed = chart->speed();
        try {
            const int min_speed = speed_slider ? speed_slider->minimum() : 1;
            const int max_speed = speed_slider ? speed_slider->maximum() : 30;
            const int order_speed = std::max(min_speed, std::min(ORDER_SPEED, max_speed));
            if (speed_slider) {
                old_slider_speed = speed_slider->value();
                speed_slider->setValue(order_speed);
            }
            chart->apply_speed(order_speed);
        } catch (...) {
            log_caught_failure("VavororeZiz::open_order_with_sl_tp (replay speed)");
            chart->apply_speed(ORDER_SPEED);
        }
    }
    QPointer<ChartWidget> chart_guard(chart);
    QPointer<QSlider> slider_guard(speed_slider);
    QPointer<VavororeZiz> window_guard(this);
    // A cap lowered while the dialog was open holds: the speed comes back at most to it.
    const auto restore_speed_only = [window_guard, chart_guard, slider_guard, old_speed, old_slider_speed] {
        if (!old_speed || !chart_guard) return;
        try {
            const int speed = window_guard ? window_guard->_speed_within_cap(*old_speed) : *old_speed;
            if (old_slider_speed && slider_guard)
                slider_guard->setValue(window_guard ? window_guard->_speed_within_cap(*old_slider_speed) : *old_slider_speed);
            chart_guard->apply_speed(speed);
        } catch (...) {
            log_caught_failure("VavororeZiz::open_order_with_sl_tp (restoring the replay speed)");
        }
    };

    auto* host = new WindowOrderDialogHost(*this, chart);
    OrderDialogSetup setup;
    setup.order_type = order_type;
    setup.desk = desk.get();
    setup.ts = &ts;
    setup.converter = converter ? converter : std::make_shared<CurrencyConverter>(config);

    QuoteSources probe;
    probe.master = [host] { return host->master_quotes(); };
    probe.chart_bid = chart->last_close_price();
    probe.chart_ask = chart->current_ask_price();
    probe.ticks = [host] { return host->tick_arrays(); };
    probe.replay_time = chart->current_time();
    probe.latest_bid = ts.latest_bid();
    probe.latest_ask = ts.latest_ask();
    const QuotePair quotes = resolve_order_quotes(probe);
    const std::optional<double> price = order_type == QStringLiteral("buy") ? quotes.ask : quotes.bid;
    if (!price) {
        delete host;
        QMessageBox::warning(this, ui_text("Lỗi"), ui_text("Không lấy được giá hiện tại (bid/ask)"));
        restore_speed_only();
        return;
    }
    setup.price = *price;
    setup.is_training_mode = rules.training;
    setup.level = rules.level;
    setup.total_equity_usd = risk_equity_base(*desk, config);
    setup.contract_size = ts.config() ? ts.config()->contract_size : 100000.0;
    setup.leverage = double(desk->effective_leverage());
    std::shared_ptr<const EquityInfo> eq = desk->fresh_equity_for_order();
    if (!eq || eq->empty()) eq = ts.last_equity_info();
    setup.avail_margin = eq ? eq->available_margin.value_or(0.0) : 0.0;
    setup.mini_lot_enabled = is_mini_lot_enabled();
    std::tie(setup.min_lot, setup.lot_decimals) = lot_step_spec();
    setup.initial_lot = lot_size_input ? lot_size_input->value() : setup.min_lot;
    setup.limits = rules.limits;

    auto* dialog = new OrderDialog(*host, std::move(setup), this);
    _order_dialogs.emplace_back(dialog);
    connect(dialog, &QObject::destroyed, this, [host] { delete host; });
    connect(dialog, &QDialog::finished, this, [this, dialog, chart_guard, restore_speed_only] {
        restore_speed_only();
        try {
            _sync_trading_quotes_from_master_chart();
            if (chart_guard) chart_guard->update_close_price_line();
        } catch (...) {
            log_caught_failure("VavororeZiz::open_order_with_sl_tp (quotes and close line)");
        }
        dialog->deleteLater();
    });
    dialog->show();
    // The trader's next keys are for the form (Escape cancels it): a window system without a
    // window manager would leave the keyboard with the main window.
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace tessaro
