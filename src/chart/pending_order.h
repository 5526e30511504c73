#pragma once
// A pending order of a chart (limit, stop, stop-limit, a leg of a one-cancels-other pair), the
// rules that turn the order dialogs' texts into its values, and what its price line is drawn
// from. Records live in memory only; the JSON form is the one the positions panel and the
// tests read.

#include "support/datetime.h"
#include "support/json.h"
#include "trading/records.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tessaro {

// Fields in the order the writers insert their keys. Which keys a record has depends on its
// writer: nine for a limit or stop order, ten with `note` from the plain writer, ten with
// `stop_price` and `limit_price` (no `price`, no `note`) for a stop-limit order, twelve for a
// leg of a pair; a present key may hold null (`stop_loss`, `take_profit`, `time`, `note`).
struct PendingOrder {
    AddedKey<QString> type;
    AddedKey<double> price;
    AddedKey<double> stop_price;
    AddedKey<double> limit_price;
    AddedKey<double> lot_size;
    AddedKey<double> stop_loss;
    AddedKey<double> take_profit;
    AddedKey<bool> trailing_sl_enabled;
    AddedKey<double> trailing_distance;  // USD
    AddedKey<DateTime> time;             // the chart's replay time when it was made
    AddedKey<QString> status;            // "pending"
    AddedKey<QString> note;
    AddedKey<QString> oco_id;
    AddedKey<QString> oco_partner;  // the type key of the other leg
    // True on an order placed while a fund challenge ran: the challenge's, never the practice
    // account's. A restore with no challenge running cancels it (a kill may land between the
    // switch off and the cancel on disk). A program that does not know the key keeps it among
    // the unknown keys.
    AddedKey<bool> fund_challenge;
    ExtraKeys extra;

    // Which record this is: copies share it, every record made anew gets its own. Lists
    // remove records by it, never by their values.
    uint64_t identity = next_identity();

    // The keys the record holds, in order (unknown keys last).
    std::vector<std::string> keys() const;
    // A value of a kind the key cannot hold reads as null (a lot "abc" is a null lot).
    static PendingOrder from_json(const json::Value& object);
    // The first key of a stored order kept as a number whose value is no finite number or is out
    // of range (its prices and lot must be above 0), or whose time is neither a time text nor
    // null; a restore leaves such an order out, and a save writes none.
    static std::optional<RefusedField> refused_number(const json::Value& object);
    json::Value to_json(json::Allocator& allocator) const;

    static uint64_t next_identity();
};

namespace pending {

// The order type keys and the text the menu and the pair dialog show for each.
inline constexpr const char* BUY_LIMIT = "buy_limit";
inline constexpr const char* SELL_LIMIT = "sell_limit";
inline constexpr const char* BUY_STOP = "buy_stop";
inline constexpr const char* SELL_STOP = "sell_stop";
inline constexpr const char* BUY_STOP_LIMIT = "buy_stop_limit";
inline constexpr const char* SELL_STOP_LIMIT = "sell_stop_limit";

// The quote that reaches an order of `type`: a buy limit and a sell stop wait for the bid at or
// below their price, a sell limit and a buy stop for the ask at or above it, a stop-limit order's
// stop price as the stop of its side. None for a type the trigger pass never acts on.
enum class TriggerQuote { None, BidAtOrBelow, AskAtOrAbove };
TriggerQuote trigger_quote(const QString& type);
// The quote ("Bid" or "Ask") and its price that have reached an order of `type` at `price`, so
// that the trigger pass would act on it at a step at this quote; none while it waits, and none
// when that quote is absent.
struct ReachingQuote {
    const char* name;
    double price;
};
std::optional<ReachingQuote> reaching_quote(const QString& type, double price, const std::optional<double>& bid,
                                            const std::optional<double>& ask);

// The price a triggered order of `type` at `price` fills at, from the step's quote: its side's
// quote (a buy's ask, a sell's bid), a limit order's never worse than its price.
double fill_price(const QString& type, double price, double bid, double ask);
// The quote an order of `type` at `price` meets at its fill, when the quote it waits for reaches
// its price: a buy limit's and a sell stop's bid at the price, a sell limit's and a buy stop's ask,
// the other side `spread` away. A stop-limit order at its stop price `price` meets the quote of the
// stop order it is at its wake (a buy's ask at its stop, a sell's bid) and fills at the next step
// as the limit order at `limit_price` it has become: at its stop, the limit capping a buy's fill
// and flooring a sell's, its slippage never past the limit. With the side, the price the fill is
// quoted at and the limit its slippage never passes. None for a type the trigger pass never fills,
// and for a stop-limit order whose limit is short of its stop (the writer refuses it).
struct LegFill {
    bool buy = false;
    double bid = 0.0;
    double ask = 0.0;
    double fill_quote = 0.0;
    std::optional<double> limit_price;
};
std::optional<LegFill> leg_fill(const QString& type, double price, double limit_price, double spread);

// A number passes unchanged; a text is read in the plain decimal syntax (sign, digits, point,
// exponent, blanks around); anything else, commas included, fails with "Giá trị không phải là
// số hợp lệ: <text>".
double to_number(const QVariant& value);
// The plain decimal reading of a typed text, as to_number reads it; none where to_number fails.
std::optional<double> typed_number(const QString& text);
// None for none, the empty text and the number zero; otherwise to_number ("0" gives 0.0).
std::optional<double> optional_price(const QVariant& value);
// The distance as a number when the trailing flag is set, otherwise 0.0 whatever was passed.
double trailing_value(bool enabled, const QVariant& distance);

// `price` if present and not zero, else `stop_price` if present and not zero, else
// `limit_price` (which may be absent: no line).
std::optional<double> line_price(const PendingOrder& order);
// (line price, type, time in microseconds or 0); fails with the missing-key error "'type'"
// for a record without `type`.
using LineKey = std::tuple<double, QString, int64_t>;
std::optional<LineKey> line_key(const PendingOrder& order);
QColor line_color(const QString& type);
// Dashed while a stop-limit order waits for its stop; dotted otherwise.
bool line_dashed(const PendingOrder& order);
// An order's type as a trader reads it: "buy_limit" is "Buy Limit", "sell" is "Sell".
QString type_name(const QString& type);
// An order's type as the order menu and the pending dialogs name it, and the refusals that name
// an order after them: "buy_stop_limit" is "Buy Stop-Limit"; the others as type_name.
QString menu_type_name(const QString& type);
// "Buy Stop Limit (0.10) OCO": the type words capitalised, the lot text, the pair mark.
QString line_label(const PendingOrder& order, const QString& lot_text);
// The lot as the shortest decimal text that reads back as it (0.1, 1.0).
QString plain_lot_text(double lot);

}  // namespace pending

}  // namespace tessaro
