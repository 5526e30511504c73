// The levels an order's own fill finds: its quote, its open price at the largest slippage, its
// levels as booked and its trailing stop after the next step.

#include "trading/fill_levels.h"

#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "support/ui_text.h"
#include "trading/constants.h"
#include "trading/currency_converter.h"
#include "trading/level_sides.h"
#include "trading/records.h"
#include "trading/rounding.h"
#include "trading/trading_system.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace tessaro {

// An engine without an asset configuration still gets a usable request: default volatility, no
// news and no time zone. Without a time, the request keeps the current time it was constructed
// with.
SlippageRequest market_fill_request(const TradingSystem& engine, const QString& side, double price, double lot,
                                    const std::optional<DateTime>& time, std::optional<double> limit_price) {
    const AssetConfig* config = engine.config();
    SlippageRequest request;
    request.price = price;
    request.side = side;
    request.lot_size = lot;
    request.volatility = config ? config->volatility.value_or(DEFAULT_FILL_VOLATILITY) : DEFAULT_FILL_VOLATILITY;
    request.news = config ? config->news.value_or(false) : false;
    if (time) request.current_time = *time;
    request.tz = config ? config->tz : std::nullopt;
    request.tz_offset_hours = config ? config->tz_offset_hours : std::nullopt;
    request.limit_price = limit_price;
    return request;
}

double fill_slip_ceiling(const TradingSystem& engine, const std::optional<DateTime>& time) {
    if (!time) return MAX_CAP;
    try {
        // Side, price and lot are fixed, so between calls only the asset's settings and the time
        // vary; the result is a share of the price, which the caller applies to its own quote.
        return largest_slip_pct(market_fill_request(engine, QStringLiteral("buy"), 1.0, 1.0, time));
    } catch (const std::exception&) {
        // A zone the time-zone database does not know fails the fill as well; until then the
        // check allows the most any fill may slip.
        log_caught_failure("fill_slip_ceiling");
        return MAX_CAP;
    }
}

// Only an exact 0 counts as no level, and it is tested before rounding. A price of 0.001 at 2
// decimals therefore comes back as a present 0, and a negative price is passed on too;
// checked_level is what keeps both out of the crossing test.
std::optional<double> booked_level(const TradingSystem& engine, const std::optional<double>& price) {
    if (!price || *price == 0) return std::nullopt;
    return round_half_even(*price, engine.price_decimals());
}

// Tries each count of decimals from 0 up until the scaled tick is a whole number: 0.25 gives 0.25,
// then 2.5, then 25, so 2.
int tick_size_decimals(double tick_size) {
    constexpr int MAX_TICK_DECIMALS = 10;
    if (!std::isfinite(tick_size) || tick_size <= 0) return 2;
    for (int d = 0; d < MAX_TICK_DECIMALS; ++d) {
        const double scaled = tick_size * std::pow(10.0, d);
        // The product carries binary rounding noise, so whole is judged within a tolerance, one
        // that grows with the scaled value once it exceeds 1.
        if (std::fabs(scaled - std::round(scaled)) < 1e-9 * std::max(1.0, scaled)) return d;
    }
    return MAX_TICK_DECIMALS;
}

int price_text_decimals(const TradingSystem& engine) {
    // Without a configuration the 0.0 is no valid tick, which makes the answer 2.
    return tick_size_decimals(engine.config() ? engine.config()->tick_size : 0.0);
}

namespace {

// A level the exit check meets: a finite price above 0.
bool checked_level(const std::optional<double>& price) { return price && std::isfinite(*price) && *price > 0; }

}  // namespace

const char* fill_level_name(FillLevel level) {
    switch (level) {
    case FillLevel::StopLoss: return "Stop Loss";
    case FillLevel::TakeProfit: return "Take Profit";
    case FillLevel::TrailingStop: return "Trailing SL";
    }
    // Reached only by a value outside the enumeration. The switch has no default case, so a
    // compiler can warn when a new level is left without a name.
    return "Stop Loss";
}

// Works out the quote and the worst open price first, then tests the stop before the take-profit
// and returns at the first one crossed, so an order with both crossed reports its stop.
std::optional<CrossedAtFill> level_crossed_at_fill(const TradingSystem& engine, const OrderAtFill& order) {
    // A quote worked out from a price and a spread carries the rounding of their difference
    // (2075.00 + (2076.62 - 2076.26) is 2075.3599999999997): held at the price decimals, as the
    // booking holds its levels, a level on the quote is on it and one a tick past it is past it.
    const double held_bid = round_half_even(order.bid, engine.price_decimals());
    const double held_ask = round_half_even(order.ask, engine.price_decimals());
    const std::optional<double> bid = held_bid, ask = held_ask;
    // The fill starts from the quote as given, not from the held one: rounding serves only the
    // comparison with the levels.
    const double quoted = order.fill_quote.value_or(order.buy ? order.ask : order.bid);
    // The fill's price at its ceiling against the trader, as the slippage moves it; a limit order's
    // stops at its limit.
    double open_price = quoted * (1.0 + (order.buy ? order.slip_ceiling : -order.slip_ceiling));
    // A buy quoted at 2000 with a ceiling of 0.001 opens at 2002, or at 2001 if that is its limit;
    // a sell mirrors this downwards. A quote of 0 skips the limit, as a sell would otherwise take
    // the limit for its open price.
    const std::optional<double>& limit = order.limit_price;
    if (limit && quoted != 0 && (order.buy ? open_price > *limit : open_price < *limit)) open_price = *limit;

    CrossedAtFill crossed;
    crossed.open_price = open_price;
    crossed.bid = held_bid;
    crossed.ask = held_ask;
    const std::optional<double> stop_loss = booked_level(engine, order.stop_loss);
    // A trailing order's own stop-loss is not tested itself; it only goes into the temporary
    // position from which the engine works out the next trailing stop. That position is never
    // booked.
    if (order.trailing_distance_usd > 0) {
        PositionRecord position;
        position.type = order.buy ? QStringLiteral("buy") : QStringLiteral("sell");
        position.open_price = open_price;
        position.lot_size = order.lot;
        position.stop_loss = stop_loss;
        crossed.trailing = engine.next_trailing_stop(position, order.trailing_distance_usd, held_bid, held_ask);
        if (checked_level(crossed.trailing.stop)) {
            // An empty refusal means the level stands. The second argument is false for both kinds
            // of stop and true for the take-profit.
            crossed.refusal = level_refusal(*crossed.trailing.stop, false, order.buy, bid, ask);
            if (!crossed.refusal.isEmpty()) {
                crossed.level = FillLevel::TrailingStop;
                crossed.price = *crossed.trailing.stop;
                return crossed;
            }
        }
    } else if (checked_level(stop_loss)) {
        crossed.refusal = level_refusal(*stop_loss, false, order.buy, bid, ask);
        if (!crossed.refusal.isEmpty()) {
            crossed.level = FillLevel::StopLoss;
            crossed.price = *stop_loss;
            return crossed;
        }
    }
    // Also reached when the trailing step leaves no stop above 0. The refusal is overwritten here,
    // which loses nothing because a stop that was refused has already returned.
    if (const std::optional<double> take_profit = booked_level(engine, order.take_profit); checked_level(take_profit)) {
        crossed.refusal = level_refusal(*take_profit, true, order.buy, bid, ask);
        if (!crossed.refusal.isEmpty()) {
            crossed.level = FillLevel::TakeProfit;
            crossed.price = *take_profit;
            return crossed;
        }
    }
    return std::nullopt;
}

// Each sentence takes the same four values in order: the price the stop is measured from, the
// stop, the quote and the gap between them. A new wording must keep that numbering.
TrailingCrossingText trailing_crossing_text(const NextTrailingStop& next, bool after_fill, int decimals,
                                            const CurrencyConverter& converter) {
    const auto price = [decimals](double value) { return fixed_point_text(value, decimals); };
    const double stop = next.stop.value_or(0.0);
    QString where;
    // Holds for a fresh fill and for a first stop; only a moved stop replaces it with the extreme.
    // The fill case is tested first, so a stop that moved right after the fill is still told from
    // the open price.
    double from = next.open_price;
    if (after_fill) {
        where = next.buy ? QString::fromUtf8("Trailing SL sau khi khớp, tính từ giá mở %1 (với trượt giá lớn nhất có "
                                             "thể), sẽ nằm ở %2: cao hơn hoặc bằng giá Bid %3 (lệch %4), nên vị thế sẽ "
                                             "bị đóng ngay ở tick kế tiếp.")
                         : QString::fromUtf8("Trailing SL sau khi khớp, tính từ giá mở %1 (với trượt giá lớn nhất có "
                                             "thể), sẽ nằm ở %2: thấp hơn hoặc bằng giá Ask %3 (lệch %4), nên vị thế sẽ "
                                             "bị đóng ngay ở tick kế tiếp.");
    } else if (next.moved) {
        from = next.extreme;
        where = next.buy ? QString::fromUtf8("Trailing SL ở bước kế tiếp, tính từ giá cao nhất đã đạt %1, sẽ nằm ở %2: "
                                             "cao hơn hoặc bằng giá Bid hiện tại %3 (lệch %4), nên vị thế sẽ bị đóng "
                                             "ngay ở tick kế tiếp.")
                         : QString::fromUtf8("Trailing SL ở bước kế tiếp, tính từ giá thấp nhất đã đạt %1, sẽ nằm ở %2: "
                                             "thấp hơn hoặc bằng giá Ask hiện tại %3 (lệch %4), nên vị thế sẽ bị đóng "
                                             "ngay ở tick kế tiếp.");
    } else {
        where = next.buy ? QString::fromUtf8("Trailing SL đầu tiên, tính từ giá mở %1, sẽ nằm ở %2: cao hơn hoặc bằng "
                                             "giá Bid hiện tại %3 (lệch %4), nên vị thế sẽ bị đóng ngay ở tick kế tiếp.")
                         : QString::fromUtf8("Trailing SL đầu tiên, tính từ giá mở %1, sẽ nằm ở %2: thấp hơn hoặc bằng "
                                             "giá Ask hiện tại %3 (lệch %4), nên vị thế sẽ bị đóng ngay ở tick kế tiếp.");
    }
    const QString needed =
        QString::fromUtf8("Ở lot này, khoảng cách Trailing cần lớn hơn %1. Hãy đổi khoảng cách hoặc hủy.");
    // The gap is shown without a sign, since a buy's stop lies above its quote and a sell's below:
    // a stop of 2001.50 against a bid of 2001.20 reads 0.30 at 2 decimals. One call fills all the
    // places, so inserted text is not searched for further markers.
    return {ui_text(where.arg(price(from), price(stop), price(next.quote), price(std::abs(stop - next.quote)))),
            ui_text(needed.arg(converter.format(next.needed_distance_usd)))};
}

}  // namespace tessaro
