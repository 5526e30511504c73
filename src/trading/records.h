#pragma once
// The three records the account keeps and restores: an open position, a closed trade and a
// funding entry. Fields are named and ordered as the stored keys and are written in that order;
// every key of a restored record may be missing or null, so every field is optional. Keys that
// a later operation adds to a record (`AddedKey`) are written only once they are there; unknown
// keys read from a file are kept in `extra` and written back after the known ones.

#include "support/datetime.h"
#include "support/json.h"
#include "support/refused_value.h"
#include "trading/ordered_map.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// A key that a later operation adds to a record: absent until then; once there it may also hold
// null (as it does after a list is normalised).
template <class T>
class AddedKey {
public:
    AddedKey() = default;
    AddedKey(const T& value) : _value(value), _present(true) {}
    AddedKey& operator=(const T& value) {
        _value = value;
        _present = true;
        return *this;
    }
    // Keeps the key, with null.
    AddedKey& operator=(std::nullopt_t) {
        _value.reset();
        _present = true;
        return *this;
    }
    void erase() {
        _value.reset();
        _present = false;
    }

    bool present() const { return _present; }
    bool has_value() const { return _value.has_value(); }
    explicit operator bool() const { return _value.has_value(); }
    const T& operator*() const { return *_value; }
    const T* operator->() const { return &*_value; }
    template <class U>
    T value_or(U&& fallback) const {
        return _value.value_or(std::forward<U>(fallback));
    }
    const std::optional<T>& value() const { return _value; }

    bool operator==(const AddedKey&) const = default;

private:
    std::optional<T> _value;
    bool _present = false;
};

// Unknown keys of a record, in the order read, each value as compact JSON text.
using ExtraKeys = OrderedMap<std::string, std::string>;

// A stored record's number that a restore refuses: its key, and why (no finite number, or out
// of range).
struct RefusedField {
    std::string key;
    RefusedValue::Why why = RefusedValue::Why::not_finite;
};

// One open position of the account, as order placement writes it.
struct PositionRecord {
    std::optional<long long> idx;               // list length when it was opened
    std::optional<QString> trade_id;            // 32 lower-case hexadecimal characters
    std::optional<QString> session_id;          // the program run that opened it
    std::optional<QString> practice_mode;       // "free", "level", "challenge", "reaction"
    std::optional<bool> level_active_at_entry;
    std::optional<long long> level_at_entry;
    std::optional<QString> challenge_id;
    // USD, the package capital of the challenge `challenge_id` names, as it was at the booking;
    // null where the package read as no number (and in records saved before it was kept).
    std::optional<double> challenge_capital;
    std::optional<DateTime> real_open_time;     // wall clock
    std::optional<QString> asset;
    std::optional<QString> type;                // "buy" or "sell"
    std::optional<double> open_price;
    std::optional<DateTime> open_time;          // replay time
    std::optional<double> lot_size;
    std::optional<double> stop_loss;
    std::optional<double> take_profit;
    std::optional<QString> status;              // "open"
    std::optional<double> spread_cost;          // USD
    std::optional<double> open_slippage_value;  // USD, signed
    std::optional<double> open_slippage_pct;    // signed fraction of the price
    std::optional<QString> session;
    std::optional<QString> phase;
    std::optional<QString> note;
    std::optional<bool> trailing_sl_enabled;
    std::optional<double> trailing_distance;    // USD for the whole position
    std::optional<double> initial_risk_usd;
    std::optional<double> planned_risk_usd;
    // Added when the trailing stop is first switched on.
    AddedKey<double> trail_anchor;
    AddedKey<double> highest_since_open;
    AddedKey<double> lowest_since_open;
    ExtraKeys extra;

    // Values of a kind the key cannot hold read as null; numeric text reads as its number, a
    // time text as its date-time. A value that is no object gives an empty record.
    static PositionRecord from_json(const json::Value& object);
    // The first key of a stored record kept as a number whose value is no finite number or is
    // out of range (record_fields::refused_number; `open_price` and `lot_size` must be above 0),
    // or kept as a time whose value reads as no time (`open_time`, which every booking writes,
    // also null or missing); a restore leaves such a record out, and a save writes none.
    static std::optional<RefusedField> refused_number(const json::Value& object);
    // Of its times alone: the per-file state's reader drops the list of a record it refuses.
    static std::optional<RefusedField> refused_time(const json::Value& object);
    json::Value to_json(json::Allocator& allocator) const;
    bool operator==(const PositionRecord&) const = default;
};

// One closed trade, as closing a position writes it.
struct ClosedTradeRecord {
    std::optional<QString> type;
    std::optional<double> open_price;
    std::optional<double> lot_size;
    std::optional<QString> trade_id;
    std::optional<QString> session_id;
    std::optional<QString> practice_mode;
    std::optional<bool> level_active_at_entry;
    std::optional<long long> level_at_entry;
    std::optional<QString> challenge_id;
    std::optional<double> challenge_capital;    // the position's
    std::optional<DateTime> real_open_time;
    std::optional<double> planned_risk_usd;
    std::optional<double> initial_risk_usd;
    std::optional<DateTime> open_time;
    std::optional<DateTime> close_time;
    std::optional<DateTime> real_close_time;
    std::optional<double> close_price;
    std::optional<double> open_slippage_value;
    std::optional<double> open_slippage_pct;
    std::optional<double> close_slippage_value;
    std::optional<double> close_slippage_pct;
    std::optional<double> profit;
    std::optional<QString> asset;
    std::optional<QString> session;
    std::optional<QString> phase;
    std::optional<double> amount;          // lot size x contract size
    std::optional<double> balance_after;
    std::optional<double> spread_cost;
    std::optional<double> total_profit;
    std::optional<double> stop_loss;
    std::optional<double> take_profit;
    std::optional<QString> open_note;
    std::optional<QString> close_note;
    std::optional<QString> stopout_batch_id;
    // Added by the usage journal when the trade closes.
    AddedKey<QString> close_session_id;
    AddedKey<QString> close_practice_mode;
    ExtraKeys extra;

    static ClosedTradeRecord from_json(const json::Value& object);
    // As a position's, without the sign rule: a closed trade only reports what happened. Every
    // close writes `open_time` and `close_time`.
    static std::optional<RefusedField> refused_number(const json::Value& object);
    // Of its times alone: the per-file state's reader drops the list of a record it refuses.
    static std::optional<RefusedField> refused_time(const json::Value& object);
    json::Value to_json(json::Allocator& allocator) const;
    bool operator==(const ClosedTradeRecord&) const = default;
};

// One deposit, withdrawal or balance-protection entry.
struct FundingRecord {
    std::optional<QString> type;            // "Nạp vốn", "Rút vốn", "BALANCE_PROTECTION"
    std::optional<double> amount;           // USD, signed change of the balance
    std::optional<DateTime> time;           // replay time
    std::optional<DateTime> real_time;      // wall clock
    std::optional<double> balance_after;
    // Balance-protection entries only.
    AddedKey<QString> trade_id;
    AddedKey<QString> reason;
    ExtraKeys extra;

    static FundingRecord from_json(const json::Value& object);
    // As a position's, `time` written with every entry; an amount is signed: a deposit or a
    // balance protection (its type compared without letter case) books one above 0, a
    // withdrawal one below 0.
    static std::optional<RefusedField> refused_number(const json::Value& object);
    // Of its times alone: the per-file state's reader drops the list of a record it refuses.
    static std::optional<RefusedField> refused_time(const json::Value& object);
    json::Value to_json(json::Allocator& allocator) const;
    bool operator==(const FundingRecord&) const = default;
};

// The first record of a stored list that `refused_number` (the check of its kind) refuses, named
// as finite_records names it; none when every record may stand or the value is no list. A save
// asks it before it writes a list, so that nothing it writes is refused by its own reader.
using RefusedNumberCheck = std::optional<RefusedField> (*)(const json::Value& record);
std::optional<RefusedValue> first_refused_record(const json::Value& list, const QString& list_name,
                                                 RefusedNumberCheck refused_number);
// A stored list without the records `refused_number` refuses (the check of their kind), in
// order; each one left out is added to `refused` as "<list_name>[<place from 1>].<key>" with why
// and its stored value. A value that is no list comes back as it is.
json::Value finite_records(const json::Value& list, const QString& list_name, RefusedNumberCheck refused_number,
                           json::Allocator& allocator, std::vector<RefusedValue>& refused);
// How a record refused in one stored file of a data file is found in the other file's copy of
// the same list.
enum class RecordMatch {
    trade_id,       // positions and closed trades: the same trade_id
    funding_entry,  // funding entries: the same type, amount and real time
    all_keys,       // pending orders: the same keys, each with the same value
};
// As finite_records, and a record it refuses comes from `other` (the other file's copy of the
// list, its times converted alike) where that holds a record that may stand and that `match`
// names the same, leaving out the key refused; each record of `other` stands in once, and none
// that already stands in the list. The refused value is still added to `refused`, with
// `stood_in_from` set to `other_file`.
json::Value stood_in_records(const json::Value& list, const QString& list_name, RefusedNumberCheck refused_number,
                             RecordMatch match, const json::Value* other, const QString& other_file,
                             json::Allocator& allocator, std::vector<RefusedValue>& refused);
// The account's figures as its stored files name them, in the order a restore takes them.
inline constexpr std::array<const char*, 6> ACCOUNT_FIGURE_KEYS = {
    "account_balance", "peak_balance", "max_drawdown", "total_profit", "total_deposited", "total_withdrawn"};
// The balance, its peak and the drawdown go together: every file with an account holds all three,
// and the first of them a restore cannot take ends the figures there (the account lacks it and
// the ones after it). A total after them stands on its own: a file saved before the totals were
// kept holds none, and the figure stays as it is.
inline constexpr size_t FIGURES_TAKEN_TOGETHER = 3;
// The place of `key` among ACCOUNT_FIGURE_KEYS; none for what is no figure.
std::optional<size_t> account_figure_index(std::string_view key);

// Why an account figure (`account_balance`, `total_deposited`, ...) as read may not stand: beyond
// the magnitude of any amount, or a deposit or withdrawal total below 0 (the profit may be below
// 0). None when it may.
std::optional<RefusedValue::Why> refused_account_figure(std::string_view key, double figure);
// The stored text of a refused value as the notice shows it: JSON (or the text a file holds),
// cut to a readable length.
QString refused_value_text(const json::Value& value);
QString refused_value_text(const QString& stored);

// A JSON list of records; fails with tessaro::Error when the value is not a list of objects.
std::vector<PositionRecord> positions_from_json(const json::Value& list);
std::vector<ClosedTradeRecord> trades_from_json(const json::Value& list);
std::vector<FundingRecord> funding_from_json(const json::Value& list);

json::Value to_json(const std::vector<PositionRecord>& records, json::Allocator& allocator);
json::Value to_json(const std::vector<ClosedTradeRecord>& records, json::Allocator& allocator);
json::Value to_json(const std::vector<FundingRecord>& records, json::Allocator& allocator);

// Makes a list uniform, as a table of it would be: every record carries every key that any
// record of the list carries (null where it had none), and an unknown key whose values are
// numbers, some of them fractional, holds fractional numbers throughout.
void normalise_records(std::vector<ClosedTradeRecord>& records);
void normalise_records(std::vector<FundingRecord>& records);

}  // namespace tessaro
