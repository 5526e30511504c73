// Trailing stops: switching a position's trailing stop on (its distance in USD for the whole lot,
// the first stop placed from the open price) and off. The stop itself moves in the exit check of
// every replay step.

#include "trading/currency_converter.h"
#include "trading/exits_p.h"
#include "trading/rounding.h"
#include "trading/trading_system.h"
#include "trading/trailing_placement.h"

#include <QLatin1StringView>

#include <cmath>

namespace tessaro {

TrailingPlacement trailing_placement(const TradingSystem& engine, const PositionRecord& pos) {
    TrailingPlacement placement;
    placement.open_price = detail::required_key(pos.open_price, "open_price");
    placement.buy = pos.type && *pos.type == QLatin1StringView("buy");
    const double contract_size = engine.config() ? engine.config()->contract_size : TRAILING_FIRST_STOP_CONTRACT_SIZE;
    placement.usd_per_price = pos.lot_size.value_or(1.0) * contract_size;
    placement.price_decimals = engine.price_decimals();
    return placement;
}

std::optional<double> TrailingPlacement::first_stop(double distance_usd) const {
    if (usd_per_price == 0) return std::nullopt;
    const double price_distance = distance_usd / usd_per_price;
    return round_half_even(buy ? open_price - price_distance : open_price + price_distance, price_decimals);
}

double TrailingPlacement::distance_to(double price) const { return std::abs(open_price - price) * usd_per_price; }

namespace {

bool valid_index(long long idx, size_t count) { return idx >= 0 && idx < static_cast<long long>(count); }

ActionResult no_such_position() { return ActionResult::failure(QStringLiteral("Vị thế không tồn tại.")); }

}  // namespace

ActionResult TradingSystem::enable_trailing_sl(long long pos_idx, double distance_usd) {
    if (!valid_index(pos_idx, _positions.size())) return no_such_position();
    PositionRecord& pos = _positions[size_t(pos_idx)];

    // What can fail comes before the first write. The first stop does not convert the quote
    // currency; the exit check's moves do.
    const TrailingPlacement placement = trailing_placement(*this, pos);
    const double open_price = placement.open_price;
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
    if (const std::optional<double> first = placement.first_stop(distance_usd)) pos.stop_loss = first;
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
