// Trailing stops: switching a position's trailing stop on (its distance in USD for the whole lot,
// the first stop placed from the open price) and off. The stop itself moves in the exit check of
// every replay step.

#include "trading/currency_converter.h"
#include "trading/exits_p.h"
#include "trading/rounding.h"
#include "trading/trading_system.h"

#include <QLatin1StringView>

namespace tessaro {

namespace {

bool valid_index(long long idx, size_t count) { return idx >= 0 && idx < static_cast<long long>(count); }

ActionResult no_such_position() { return ActionResult::failure(QStringLiteral("Vị thế không tồn tại.")); }

}  // namespace

ActionResult TradingSystem::enable_trailing_sl(long long pos_idx, double distance_usd) {
    if (!valid_index(pos_idx, _positions.size())) return no_such_position();
    PositionRecord& pos = _positions[size_t(pos_idx)];

    // What can fail comes before the first write.
    const double open_price = detail::required_key(pos.open_price, "open_price");
    const double lot = pos.lot_size.value_or(1.0);
    const double contract_size = _config ? _config->contract_size : TRAILING_FIRST_STOP_CONTRACT_SIZE;
    // The first stop does not convert the quote currency; the exit check's moves do.
    const double divisor = lot * contract_size;
    const bool is_buy = pos.type && *pos.type == QLatin1StringView("buy");
    const QString message = QStringLiteral("Đã bật Trailing SL (") + converter->format(distance_usd) +
                            QStringLiteral(") cho vị thế ") + QString::number(pos_idx);

    if (!pos.open_time) pos.open_time = DateTime::from_micros(0);
    pos.trailing_sl_enabled = true;
    pos.trailing_distance = distance_usd;
    if (!pos.trail_anchor) pos.trail_anchor = open_price;
    if (!pos.highest_since_open.present()) pos.highest_since_open = open_price;
    if (!pos.lowest_since_open.present()) pos.lowest_since_open = open_price;
    // Without a lot or a contract size the distance has no price; the exit check places the
    // stop on its first step instead.
    if (divisor != 0) {
        const double price_distance = distance_usd / divisor;
        pos.stop_loss =
            round_half_even(is_buy ? open_price - price_distance : open_price + price_distance, _price_decimals);
    }
    _positions_changed(PositionChange::Kind::Edited, pos_idx);
    return ActionResult::success(message);
}

ActionResult TradingSystem::disable_trailing_sl(long long pos_idx) {
    if (!valid_index(pos_idx, _positions.size())) return no_such_position();
    _positions[size_t(pos_idx)].trailing_sl_enabled = false;
    _positions_changed(PositionChange::Kind::Edited, pos_idx);
    return ActionResult::success(QStringLiteral("Tắt Trailing SL cho vị thế ") + QString::number(pos_idx));
}

void TradingSystem::_order_enable_trailing(size_t pos_idx, double distance_usd) {
    enable_trailing_sl(static_cast<long long>(pos_idx), distance_usd);
}

}  // namespace tessaro
