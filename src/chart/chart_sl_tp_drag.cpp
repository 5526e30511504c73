// The drag of a stop-loss or take-profit line: the level follows the line at once (a stop-loss is
// held at the opening risk in level training, and no level is taken past the quote), the hover
// card and the line's tag follow it, and the replay runs at speed 3 at most while the line is
// held. Also the two conversions between a price and a position's profit or loss.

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
    // A level past the quote would close the position at the next tick, for a loss or gain the
    // trader never set: while the line stands there, the level that stood stays, as the card and
    // the tag show, and the release tells why.
    if (const QString refusal = refusal_at_quote(*_desk, pos, is_sl, value); !refusal.isEmpty()) {
        _refused_drag_level = RefusedDragLevel{idx, pos.trade_id, dragging_type, value};
        warning = ui_text(refusal);
        value = (is_sl ? pos.stop_loss : pos.take_profit).value_or(value);
    } else {
        _refused_drag_level.reset();
        _drag_wrote_level = true;
        // The engine's stop checks run on this thread between events, so the level is written
        // without the position lock. A drag step in progress is the engine's edit only: the tables
        // follow the stop at their own pace, as they do while the line is held.
        if (is_sl)
            _desk->set_stop_loss(idx, value);
        else
            _desk->set_take_profit(idx, value);
    }

    update_sl_tp_tooltip(value, _pl_at_price(pos, value), detail::reward_to_risk(this, pos), warning, dragging_type);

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
    const std::optional<int> dragged = std::exchange(_dragging_pos_idx, std::nullopt);
    bool wrote = std::exchange(_drag_wrote_level, false);
    // The quote may have moved since the last step: the line's place is judged as it stands now.
    // A position that closed meanwhile (another at its index now) is left alone.
    QString refusal;
    if (const std::optional<RefusedDragLevel> refused = std::exchange(_refused_drag_level, std::nullopt);
        refused && _desk && detail::is_position_index(_trading_system, refused->idx) &&
        _trading_system->positions()[size_t(refused->idx)].trade_id == refused->trade_id) {
        const bool is_sl = refused->kind == QLatin1String("sl");
        refusal = refusal_at_quote(*_desk, _trading_system->positions()[size_t(refused->idx)], is_sl, refused->price);
        if (refusal.isEmpty()) {
            if (is_sl)
                _desk->set_stop_loss(refused->idx, refused->price);
            else
                _desk->set_take_profit(refused->idx, refused->price);
            wrote = true;
        }
    }
    update_sl_tp_lines();
    update_trailing_sl_lines_only();
    if (_plot_widget) _plot_widget->update();
    // The finished edit reaches the tables now, paused too: the steps were the engine's edits only.
    if (wrote && dragged) announce_trader_edit(*dragged);
    if (!refusal.isEmpty() && _backtest_app)
        _backtest_app->show_refusal_popup(ui_text(refusal), ui_text("Giá trị không hợp lệ"));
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
