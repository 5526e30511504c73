// Trailing stops: switching a position's trailing stop on (its distance in USD for the whole lot,
// the first stop placed from the open price) and off. The stop itself moves in the exit check of
// every replay step.

#include "trading/currency_converter.h"
#include "trading/exits_p.h"
#include "trading/rounding.h"
#include "trading/trading_system.h"
#include "trading/trailing_placement.h"

#include <QLatin1StringView>

#include <algorithm>
#include <bit>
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

double trailing_move_distance(double distance_usd, double lot, double contract_size, double usd_per_quote) {
    const double size = std::fabs(distance_usd);
    const double lots = std::fabs(lot);
    if (size <= 0 || lots <= 0 || contract_size <= 0) return 0.0;
    const double denom = lots * contract_size * usd_per_quote;
    return denom > 0 ? size / denom : 0.0;
}

double trailing_move_amount(double price_distance, double lot, double contract_size, double usd_per_quote) {
    if (!(price_distance > 0) || contract_size <= 0 || !(usd_per_quote > 0)) return 0.0;
    return price_distance * std::fabs(lot) * contract_size * usd_per_quote;
}

double trailing_move_stop(double extreme, double distance_usd, double lot, double contract_size, double usd_per_quote,
                          int decimals, bool below) {
    const double dist_price = trailing_move_distance(distance_usd, lot, contract_size, usd_per_quote);
    const double unrounded = below ? extreme - dist_price : extreme + dist_price;
    return round_half_even(unrounded, decimals);
}

NextTrailingStop TradingSystem::next_trailing_stop(const PositionRecord& pos, double distance_usd, double bid,
                                                   double ask) const {
    const TrailingPlacement placement = trailing_placement(*this, pos);
    NextTrailingStop next;
    next.buy = placement.buy;
    next.open_price = placement.open_price;
    next.quote = next.buy ? bid : ask;
    // Switching on: the first stop replaces the stop, unless the distance has no price.
    next.stop = pos.stop_loss;
    if (const std::optional<double> first = placement.first_stop(distance_usd)) next.stop = first;
    // The step: the extreme follows the quote past the kept one (the open price where none is
    // kept), and the stop moves from it where that is better.
    const AddedKey<double>& stored = next.buy ? pos.highest_since_open : pos.lowest_since_open;
    const double previous = stored ? *stored : placement.open_price;
    const double price_check = next.quote;
    next.extreme = next.buy ? (price_check > previous ? price_check : previous)
                            : (price_check < previous ? price_check : previous);
    if (!(distance_usd > 0)) return next;
    const double contract_size = _config ? _config->contract_size : DEFAULT_CONTRACT_SIZE;
    const double usd_per_quote = std::bit_cast<double>(_trailing_basis_now().usd_per_quote_bits);
    const double lot = pos.lot_size.value_or(1.0);
    const double moved =
        trailing_move_stop(next.extreme, distance_usd, lot, contract_size, usd_per_quote, _price_decimals, next.buy);
    if (!next.stop || (next.buy ? moved > *next.stop : moved < *next.stop)) {
        next.stop = moved;
        next.moved = true;
    }
    const double sign = next.buy ? 1.0 : -1.0;
    const double first_needed =
        std::max(0.0, sign * (placement.open_price - next.quote)) * std::fabs(placement.usd_per_price);
    const double move_needed =
        trailing_move_amount(sign * (next.extreme - next.quote), lot, contract_size, usd_per_quote);
    next.needed_distance_usd = std::max(first_needed, move_needed);
    return next;
}

TradingSystem::TrailingQuoteValue TradingSystem::trailing_quote_value() const {
    TrailingQuoteValue value{std::bit_cast<double>(_trailing_basis_now().usd_per_quote_bits), false};
    if (_basis_comes_the_quick_way()) return value;
    // As _convert_to_usd reads the rate of one unit of the quote currency.
    const BaseQuoteMemo& memo = _base_quote_of(_symbol);
    if (memo.quote_is_usd) return value;
    value.from_mid = _is_traded_pair(QStringLiteral("USD"), memo.base_quote.second);
    return value;
}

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
