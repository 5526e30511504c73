// Market orders and manual closes through a chart: the quote, time and lot the chart knows
// complete the request, the engine decides, and the tables follow what the desk announces.

#include "chart/chart_orders_p.h"
#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "platform/base/number_format.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QDoubleSpinBox>

#include <cmath>

namespace tessaro {

namespace cc = chart_constants;

namespace {

// The chart's refusals before the engine is asked.
const QString REFUSED = QStringLiteral("xin chào");
const QString REFUSED_NO_REPLAY = QStringLiteral("Xin chào");

}  // namespace

namespace detail {

bool is_refusal_before_engine(const QString& message) { return message == REFUSED || message == REFUSED_NO_REPLAY; }

std::optional<double> safe_float(const QVariant& value, std::optional<double> fallback) {
    if (!value.isValid() || value.isNull()) return fallback;
    QString text = value.toString().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text.remove(QChar(0x00A0));
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? std::optional<double>(number) : fallback;
}

QString slippage_suffix(std::optional<double> value, std::optional<double> fraction) {
    return QStringLiteral(" (Slippage: ") + signed_fixed_point_text(value.value_or(0.0), 6) + QStringLiteral(", ") +
           signed_fixed_point_text(fraction.value_or(0.0) * 100, 4) + QStringLiteral("%)");
}

}  // namespace detail

namespace {

// False for an absent time and for the empty text, 0 and 0.0, as a caller's "no time".
bool has_time(const TimeValue& time) {
    return std::visit(
        [](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) return false;
            else if constexpr (std::is_same_v<T, QString>) return !v.isEmpty();
            else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, double>) return v != 0;
            else return true;
        },
        time.value());
}

// A stop-loss or take-profit as the caller gave it: none for none and the empty text.
std::optional<double> level(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty()) return std::nullopt;
    return detail::safe_float(value);
}

bool usable_quote(double price) { return std::isfinite(price) && price > 0; }

}  // namespace

ActionResult ChartWidget::place_order(const QString& side, std::optional<double> bid, std::optional<double> ask,
                                      const TimeValue& time, const QVariant& lot_size, const QVariant& stop_loss,
                                      const QVariant& take_profit, bool trailing_sl_enabled, double trailing_distance,
                                      const std::optional<QString>& note, std::optional<double> initial_risk_usd,
                                      std::optional<double> limit_price) {
    const bool skip_ui = _skip_ui_update;
    if (!_backtest_idx || !current_time() || !_desk) return ActionResult::failure(REFUSED);

    std::optional<double> quote_bid = last_close_price() ? last_close_price() : _trading_system->latest_bid();
    std::optional<double> quote_ask = current_ask_price() ? current_ask_price() : _trading_system->latest_ask();
    if (bid) quote_bid = bid;
    if (ask) quote_ask = ask;
    if (!quote_bid || !quote_ask) return ActionResult::failure(REFUSED);
    // A refused quote is never written: the engine keeps its last good one.
    if (!usable_quote(*quote_bid) || !usable_quote(*quote_ask)) return ActionResult::failure(REFUSED);
    if (!_filling_pending_order) _desk->set_quote(*quote_bid, *quote_ask);

    QVariant lot = lot_size;
    if (!lot.isValid() || lot.isNull()) {
        if (!skip_ui && _lot_size_input)
            lot = detail::safe_float(_lot_size_input->value()).value_or(0.0);
        else
            lot = cc::DEFAULT_ORDER_LOT;
    }
    // A lot that reads as no number leaves the sizing to the engine.
    const std::optional<double> lots = detail::safe_float(lot);

    const std::optional<DateTime> order_time =
        has_time(time) ? TimeUtils::normalize_time(time) : TimeUtils::normalize_time(current_time());
    const ActionResult result =
        _desk->place_order(side, *quote_bid, *quote_ask, order_time, lots, level(stop_loss), level(take_profit),
                          trailing_sl_enabled, trailing_distance, note, initial_risk_usd, limit_price);

    return result;
}

ActionResult ChartWidget::close_position(long long pos_idx, const std::optional<QString>& note) {
    const bool skip_ui = _skip_ui_update;
    if (!_backtest_idx || !current_time()) return ActionResult::failure(REFUSED_NO_REPLAY);
    if (!_desk) return ActionResult::failure(REFUSED);
    const std::optional<double> bid = _trading_system->latest_bid();
    const std::optional<double> ask = _trading_system->latest_ask();
    if (!bid || !ask || *bid <= 0 || *ask <= 0) return ActionResult::failure(REFUSED);

    const std::optional<DateTime> close_time = TimeUtils::normalize_time(current_time());
    // The desk tells the tables of the trader's close once it is complete.
    ActionResult result = _desk->close_position(pos_idx, *bid, *ask, close_time, note);
    if (!result.ok || skip_ui) return result;

    if (!_trading_system->trade_history().empty()) {
        const ClosedTradeRecord& last = _trading_system->trade_history().back();
        result.message += detail::slippage_suffix(last.close_slippage_value, last.close_slippage_pct);
    }
    _need_refresh_positions = true;
    _need_refresh_trades = true;
    update_plot();
    return result;
}

}  // namespace tessaro
