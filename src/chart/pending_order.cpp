/*
 * Converts pending orders to and from JSON and works out when an order triggers, what it fills at
 * and how its chart line looks. One table of keys and member pointers drives the listing, reading,
 * checking and writing of a record, so those four stay in step. The trigger rules build on each
 * other: the order type selects the quote to watch, that quote is compared with the price, and the
 * fill is derived from the same choice. Apart from the identity counter, the functions keep no
 * changing state, and types are matched by their exact lower-case key.
 */
#include "chart/pending_order.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "support/time_utils.h"
#include "trading/record_fields.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string_view>
#include <variant>

namespace tessaro {

namespace {

using json::Allocator;
using json::Value;

using Field = record_fields::Field<PendingOrder>;

#define TESSARO_PENDING_FIELD(name) Field{#name, &PendingOrder::name}
// Row order matters: `keys` lists keys in this order, and reading, checking and writing all take
// this same table. A new member needs a row here to take part in any of them.
const Field FIELDS[] = {
    TESSARO_PENDING_FIELD(type),        TESSARO_PENDING_FIELD(price),
    TESSARO_PENDING_FIELD(stop_price),  TESSARO_PENDING_FIELD(limit_price),
    TESSARO_PENDING_FIELD(lot_size),    TESSARO_PENDING_FIELD(stop_loss),
    TESSARO_PENDING_FIELD(take_profit), TESSARO_PENDING_FIELD(trailing_sl_enabled),
    TESSARO_PENDING_FIELD(trailing_distance), TESSARO_PENDING_FIELD(time),
    TESSARO_PENDING_FIELD(status),      TESSARO_PENDING_FIELD(note),
    TESSARO_PENDING_FIELD(oco_id),      TESSARO_PENDING_FIELD(oco_partner),
    TESSARO_PENDING_FIELD(fund_challenge),
};
#undef TESSARO_PENDING_FIELD

// The prices and the lot an order would open at: a restore refuses one of 0 or below.
constexpr std::string_view POSITIVE_KEYS[] = {"price", "stop_price", "limit_price", "lot_size"};

}  // namespace

// The counter is atomic, so concurrent calls still get distinct numbers. It is incremented before
// it is returned, so the first identity is 1 and 0 is not handed out until the counter wraps.
uint64_t PendingOrder::next_identity() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

std::vector<std::string> PendingOrder::keys() const {
    std::vector<std::string> out;
    for (const Field& field : FIELDS)
        std::visit([&](auto member) {
            // The table's members have different types, so the visit picks the right member
            // pointer for each row. Keys that do not count as written are left out.
            if (record_fields::is_written(this->*member)) out.emplace_back(field.key);
        }, field.member);
    for (const auto& [key, text] : extra) out.push_back(key);
    return out;
}

PendingOrder PendingOrder::from_json(const Value& object) {
    return record_fields::record_from_json<PendingOrder>(object, FIELDS);
}

std::optional<RefusedField> PendingOrder::refused_number(const Value& object) {
    return record_fields::refused_number<PendingOrder>(object, FIELDS, POSITIVE_KEYS);
}

Value PendingOrder::to_json(Allocator& allocator) const {
    return record_fields::record_to_json<PendingOrder>(*this, FIELDS, allocator);
}

namespace pending {

// A type in neither list, such as "trailing_stop_buy" or an empty text, gives None, which makes
// `reaching_quote` and `leg_fill` return nothing.
TriggerQuote trigger_quote(const QString& type) {
    for (const char* on_bid : {BUY_LIMIT, SELL_STOP, SELL_STOP_LIMIT})
        if (type == QLatin1String(on_bid)) return TriggerQuote::BidAtOrBelow;
    for (const char* on_ask : {SELL_LIMIT, BUY_STOP, BUY_STOP_LIMIT})
        if (type == QLatin1String(on_ask)) return TriggerQuote::AskAtOrAbove;
    return TriggerQuote::None;
}

std::optional<ReachingQuote> reaching_quote(const QString& type, double price, const std::optional<double>& bid,
                                            const std::optional<double>& ask) {
    switch (trigger_quote(type)) {
        case TriggerQuote::BidAtOrBelow:
            // The comparison includes equality: a buy limit at 100 is reached by a bid of 100.0
            // but still waits at 100.1.
            if (bid && *bid <= price) return ReachingQuote{"Bid", *bid};
            break;
        case TriggerQuote::AskAtOrAbove:
            if (ask && *ask >= price) return ReachingQuote{"Ask", *ask};
            break;
        case TriggerQuote::None: break;
    }
    return std::nullopt;
}

// Only the two plain buy keys take the ask; every other key takes the bid. Stop-limit keys are
// therefore turned into plain limit keys by `leg_fill` before it calls this. A buy limit at 100
// fills at 99.5 when the ask is 99.5, and at 100 when the ask is 100.2.
double fill_price(const QString& type, double price, double bid, double ask) {
    const bool buy = type == QLatin1String(BUY_LIMIT) || type == QLatin1String(BUY_STOP);
    double fill = buy ? ask : bid;
    if (type == QLatin1String(BUY_LIMIT)) fill = std::min(fill, price);
    if (type == QLatin1String(SELL_LIMIT)) fill = std::max(fill, price);
    return fill;
}

// For a buy stop-limit with stop 100, limit 100.5 and spread 0.2, the inner call as a buy stop
// gives ask 100 and bid 99.8. The fill is then min(100, 100.5) = 100, with 100.5 kept as the
// limit.
std::optional<LegFill> leg_fill(const QString& type, double price, double limit_price, double spread) {
    const bool buy_stop_limit = type == QLatin1String(BUY_STOP_LIMIT);
    if (buy_stop_limit || type == QLatin1String(SELL_STOP_LIMIT)) {
        // The writer refuses a limit short of the stop: no such order waits.
        if (buy_stop_limit ? limit_price < price : limit_price > price) return std::nullopt;
        // Woken as the stop of its side at its stop price, then filled at the next step as the
        // limit order it has become, at the same quote.
        std::optional<LegFill> leg = leg_fill(QString::fromLatin1(buy_stop_limit ? BUY_STOP : SELL_STOP), price, 0.0, spread);
        // The inner call used a plain stop key, which has a trigger quote, so `leg` holds a value
        // here and the recursion goes one level deep.
        const char* limit_type = buy_stop_limit ? BUY_LIMIT : SELL_LIMIT;
        leg->fill_quote = fill_price(QString::fromLatin1(limit_type), limit_price, leg->bid, leg->ask);
        leg->limit_price = limit_price;
        return leg;
    }
    const TriggerQuote quote = trigger_quote(type);
    if (quote == TriggerQuote::None) return std::nullopt;
    LegFill leg;
    leg.buy = type == QLatin1String(BUY_LIMIT) || type == QLatin1String(BUY_STOP);
    const bool on_bid = quote == TriggerQuote::BidAtOrBelow;
    // The watched quote sits exactly at the price and the other is derived from the spread. A buy
    // limit at 100 with spread 0.2 gives bid 100 and ask 100.2, and `fill_price` caps the fill at
    // 100.
    leg.bid = on_bid ? price : price - spread;
    leg.ask = on_bid ? price + spread : price;
    leg.fill_quote = fill_price(type, price, leg.bid, leg.ask);
    // A plain stop order leaves `limit_price` empty, so nothing bounds its slippage.
    if (type == QLatin1String(BUY_LIMIT) || type == QLatin1String(SELL_LIMIT)) leg.limit_price = price;
    return leg;
}

double to_number(const QVariant& value) {
    const int type = value.typeId();
    // Booleans are not in this list, so a true value is refused instead of being read as 1.
    if (type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int ||
        type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong)
        return value.toDouble();
    const QString text = value.toString();
    if (type == QMetaType::QString)
        if (const std::optional<double> number = typed_number(text)) return *number;
    throw Error(QStringLiteral("Giá trị không phải là số hợp lệ: ") + text);
}

std::optional<double> typed_number(const QString& text) {
    // The comma test comes first, so "1,000" is refused whatever the parser would make of it.
    double number = 0.0;
    // Non-finite words are no prices or lots.
    if (!text.contains(QLatin1Char(',')) && parse_float_strict(text.toStdString(), number) && std::isfinite(number))
        return number;
    return std::nullopt;
}

std::optional<double> optional_price(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    if (value.typeId() == QMetaType::QString) {
        // Empty text must be caught before `to_number`, which would throw on it.
        if (value.toString().isEmpty()) return std::nullopt;
        return to_number(value);
    }
    const double number = to_number(value);
    if (number == 0) return std::nullopt;
    return number;
}

// With the flag off the distance is not parsed, so an unreadable text cannot throw.
double trailing_value(bool enabled, const QVariant& distance) { return enabled ? to_number(distance) : 0.0; }

std::optional<double> line_price(const PendingOrder& order) {
    if (order.price && *order.price != 0) return *order.price;
    if (order.stop_price && *order.stop_price != 0) return *order.stop_price;
    // Unlike the two prices above, this last fallback is not tested for zero.
    return order.limit_price.value();
}

std::optional<LineKey> line_key(const PendingOrder& order) {
    const std::optional<double> price = line_price(order);
    // Checked before the missing price, so a record lacking both throws. A `type` that is present
    // but null passes and becomes an empty text in the key. Two orders with the same price, type
    // and time get equal keys, so a key does not identify a record.
    if (!order.type.present()) throw Error(QStringLiteral("'type'"));
    if (!price) return std::nullopt;
    return LineKey{*price, order.type.value_or(QString()), order.time ? order.time->micros() : 0};
}

QColor line_color(const QString& type) {
    static const std::pair<const char*, QColor> COLOURS[] = {
        {BUY_LIMIT, QColor(0, 0, 255)},          {SELL_LIMIT, QColor(128, 0, 128)},
        {BUY_STOP, QColor(0, 128, 0)},           {SELL_STOP, QColor(255, 0, 0)},
        {BUY_STOP_LIMIT, QColor(0, 183, 235)},   {SELL_STOP_LIMIT, QColor(255, 69, 0)},
        {"trailing_stop_buy", QColor(0, 206, 209)}, {"trailing_stop_sell", QColor(199, 21, 133)},
    };
    for (const auto& [key, colour] : COLOURS)
        if (type == QLatin1String(key)) return colour;
    return QColor(128, 128, 128);
}

// With stop 100, limit 100.5 and no `price`, the line sits at 100 and is dashed. A non-zero
// `price` other than the stop takes over in `line_price`, the two no longer match, and the line is
// dotted.
bool line_dashed(const PendingOrder& order) {
    return order.type.value_or(QString()).contains(QLatin1String("stop_limit")) && order.stop_price &&
           line_price(order) == order.stop_price.value();
}

QString type_name(const QString& type) {
    QStringList words = type.split(QLatin1Char('_'));
    // Empty pieces are skipped but stay in the list, so a doubled underscore becomes two spaces.
    for (QString& word : words)
        if (!word.isEmpty()) word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

QString menu_type_name(const QString& type) {
    QString name = type_name(type);
    // Works on the capitalised words `type_name` has just produced, so the two functions must
    // agree on that spelling.
    if (type.contains(QLatin1String("stop_limit"))) name.replace(QStringLiteral("Stop Limit"), QStringLiteral("Stop-Limit"));
    return name;
}

QString line_label(const PendingOrder& order, const QString& lot_text) {
    QString text = type_name(order.type.value_or(QString())) + QStringLiteral(" (") + lot_text + QLatin1Char(')');
    if (order.oco_id && !order.oco_id->isEmpty()) text += QStringLiteral(" OCO");
    return text;
}

QString plain_lot_text(double lot) { return QString::fromStdString(format_float_repr(lot)); }

}  // namespace pending

}  // namespace tessaro
