// The drag of a stop-loss or take-profit line: the hover card and the line's tag follow the line
// (a stop-loss is held at the opening risk in level training), the release writes the level where
// the quote takes it and keeps the one from before the drag where it does not, and the replay runs
// at speed 3 at most while the line is held. Also the two conversions between a price and a
// position's profit or loss.

#include "chart/chart_lines_p.h"
#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "platform/base/number_format.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/level_sides.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessaro {

namespace cc = chart_constants;

namespace {

bool is_buy(const PositionRecord& pos) { return pos.type && pos.type->toLower() == QLatin1String("buy"); }

// Why `price` cannot stand as the position's stop-loss (`is_sl`) or take-profit at the engine's
// quote, the one the exit check tests it against; empty when it can.
QString refusal_at_quote(const TradingDesk& desk, const PositionRecord& pos, bool is_sl, double price) {
    return level_refusal(price, !is_sl, is_buy(pos), desk.bid(), desk.ask());
}

double units_of(const PositionRecord& pos, const TradingSystem* engine) {
    const double contract_size =
        engine && engine->config() ? engine->config()->contract_size : cc::PL_DEFAULT_CONTRACT_SIZE;
    return pos.lot_size.value_or(cc::PL_DEFAULT_LOT) * contract_size;
}

}  // namespace

CurrencyConverter* detail::display_converter(ChartWidget* chart, std::optional<CurrencyConverter>& fallback) {
    if (chart->backtest_app())
        if (CurrencyConverter* converter = chart->backtest_app()->converter()) return converter;
    if (chart->trading_system() && chart->trading_system()->converter) return chart->trading_system()->converter.get();
    fallback.emplace(chart->backtest_app() ? chart->backtest_app()->config() : nullptr);
    return &*fallback;
}

std::optional<double> detail::reward_to_risk(ChartWidget* chart, const PositionRecord& pos) {
    const auto pl_at = [&](const std::optional<double>& level) -> std::optional<double> {
        if (!level || *level == 0) return std::nullopt;
        return chart->_pl_at_price(pos, *level);
    };
    const std::optional<double> pl_at_sl = pl_at(pos.stop_loss);
    const std::optional<double> pl_at_tp = pl_at(pos.take_profit);
    if (!pl_at_sl || !pl_at_tp || !(*pl_at_sl < 0)) return std::nullopt;
    return std::max(0.0, *pl_at_tp) / -*pl_at_sl;
}

double ChartWidget::_pl_at_price(const PositionRecord& pos, double price) {
    const double entry = pos.open_price.value_or(0.0);
    const double move = is_buy(pos) ? price - entry : entry - price;
    return move * units_of(pos, _trading_system);
}

std::optional<double> ChartWidget::_price_at_pl(const PositionRecord& pos, double target_pl) {
    const double denominator = units_of(pos, _trading_system);
    if (!(denominator > 0)) return std::nullopt;
    const int decimals = _trading_system ? _trading_system->price_decimals() : cc::PL_DEFAULT_PRICE_DECIMALS;
    const double entry = pos.open_price.value_or(0.0);
    const double move = target_pl / denominator;
    return round_to_places(is_buy(pos) ? entry + move : entry - move, decimals);
}

void ChartWidget::drag_sl_tp(int idx, const QString& dragging_type, double new_value) {
    if (!detail::is_position_index(_trading_system, idx)) return;
    const PositionRecord& pos = _trading_system->positions()[size_t(idx)];
    // A refresh in the middle of the drag may give the held line's key to another position (an
    // earlier one closed): its steps are no edit of that one.
    if (_held_drag_level && _held_drag_level->idx == idx && _held_drag_level->kind == dragging_type &&
        _held_drag_level->trade_id != pos.trade_id)
        return;
    const bool is_sl = dragging_type == QLatin1String("sl");
    _dragging = dragging_type;
    _dragging_pos_idx = idx;

    double value = new_value;
    const double pl_at_line = _pl_at_price(pos, new_value);
    const std::shared_ptr<const EquityInfo> figures = _trading_system->last_equity_info();
    const double equity = figures ? figures->equity.value_or(0.0) : 0.0;
    std::optional<QString> warning;
    const bool training = _backtest_app && _backtest_app->level_based_training();
    const bool challenge = _backtest_app && _backtest_app->fund_challenge_enabled();
    if (is_sl && training && !challenge && pos.initial_risk_usd && equity > 0 && pl_at_line < -*pos.initial_risk_usd) {
        const double risk = *pos.initial_risk_usd;
        if (const std::optional<double> safe = _price_at_pl(pos, -risk)) {
            value = *safe;
            std::optional<CurrencyConverter> fallback;
            const QString risk_text = detail::display_converter(this, fallback)->format(risk);
            const QString safe_text = detail::fixed_price_text(value, cc::SAFE_PRICE_DECIMALS);
            warning = ui_choice(QStringLiteral("Không được vượt rủi ro tối đa ") + risk_text +
                                    QStringLiteral("!\nSL được đưa về mức an toàn: ") + safe_text,
                                QStringLiteral("Maximum risk ") + risk_text +
                                    QStringLiteral(" exceeded!\nSL moved to safe price: ") + safe_text);
        } else {
            value = pos.open_price.value_or(new_value);
            warning = ui_choice(QStringLiteral("SL được đưa về giá mở do không tính được mức an toàn"),
                                QStringLiteral("SL moved to entry price because a safe level could not be calculated"));
        }
    }
    // Nothing is written while the line is held: the exit check runs between the mouse's events,
    // and a level the line only passed through would close the position on it. The card tells
    // at once where a release would be refused.
    if (const QString refusal = refusal_at_quote(*_desk, pos, is_sl, value); !refusal.isEmpty())
        warning = ui_text(refusal);
    _held_drag_level = HeldDragLevel{idx, pos.trade_id, dragging_type, value};

    PositionRecord shown = pos;
    (is_sl ? shown.stop_loss : shown.take_profit) = value;
    update_sl_tp_tooltip(value, _pl_at_price(pos, value), detail::reward_to_risk(this, shown), warning, dragging_type);

    if (QPointer<RoundedPriceLabel>* tag = _sl_tp_axis_labels.find(SlTpLineKey{idx, dragging_type}); tag && *tag) {
        (*tag)->setText(ui_text(detail::fixed_price_text(value, detail::symbol_price_decimals(_trading_system))));
        (*tag)->target_price = value;
        update_price_labels_position();
    }
}

void ChartWidget::end_drag_sl_tp(int, const QString&) {
    _end_sl_tp_drag_slowdown();
    _hide_sl_tp_hover_card();
    _dragging.reset();
    _dragging_pos_idx.reset();
    // The released line is judged at the quote of this moment. A position that closed meanwhile
    // (another at its index now) is left alone.
    const std::optional<HeldDragLevel> held = std::exchange(_held_drag_level, std::nullopt);
    bool wrote = false;
    QString notice;
    if (held && _desk && detail::is_position_index(_trading_system, held->idx) &&
        _trading_system->positions()[size_t(held->idx)].trade_id == held->trade_id) {
        const PositionRecord& pos = _trading_system->positions()[size_t(held->idx)];
        const bool is_sl = held->kind == QLatin1String("sl");
        if (const QString refusal = refusal_at_quote(*_desk, pos, is_sl, held->price); refusal.isEmpty()) {
            if (is_sl)
                _desk->set_stop_loss(held->idx, held->price);
            else
                _desk->set_take_profit(held->idx, held->price);
            wrote = true;
        } else {
            notice = ui_text(refusal);
            if (const std::optional<double>& kept = is_sl ? pos.stop_loss : pos.take_profit) {
                const QString level = detail::fixed_price_text(*kept, detail::symbol_price_decimals(_trading_system));
                notice += QLatin1Char('\n') + ui_text((is_sl ? QString::fromUtf8("SL giữ ở %1.")
                                                             : QString::fromUtf8("TP giữ ở %1."))
                                                           .arg(level));
            }
        }
    }
    update_sl_tp_lines();
    update_trailing_sl_lines_only();
    if (_plot_widget) _plot_widget->update();
    if (wrote) announce_trader_edit(held->idx);
    if (!notice.isEmpty() && _backtest_app)
        _backtest_app->show_refusal_popup(notice, ui_text("Giá trị không hợp lệ"));
}

void ChartWidget::_begin_sl_tp_drag_slowdown() {
    ChartHost* host = _backtest_app;
    if (!host) return;
    const std::vector<ChartWidget*> charts = host->charts();
    if (charts.empty() || !charts.front()) return;
    ChartWidget* master = charts.front();
    if (!master->_is_backtest_running) return;
    if (host->_sl_tp_drag_original_speed) return;
    const int prior = std::max(1, master->_speed);
    host->_sl_tp_drag_original_speed = prior;
    const int reduced = std::min(prior, cc::DRAG_SLOWDOWN_SPEED);
    master->apply_speed(reduced);
    host->set_master_speed(reduced);
    host->_update_speed_value_label(reduced);
}

void ChartWidget::_end_sl_tp_drag_slowdown() {
    ChartHost* host = _backtest_app;
    if (!host || !host->_sl_tp_drag_original_speed) return;
    const int original = *std::exchange(host->_sl_tp_drag_original_speed, std::nullopt);
    host->set_master_speed(original);
    const std::vector<ChartWidget*> charts = host->charts();
    if (!charts.empty() && charts.front()) charts.front()->apply_speed(original);
    host->_update_speed_value_label();
}

}  // namespace tessaro
