#include "platform/base/error.h"
#include "support/json.h"
#include "trading/records.h"
#include "trading_fixtures.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::written_keys;

template <class R>
std::string written(const R& record) {
    json::Document doc;
    json::WriteOptions options;
    options.allow_nan_inf = true;
    return json::write(record.to_json(doc.GetAllocator()), options);
}

json::Document parsed(const std::string& text) { return json::parse(text, {.allow_bom = false, .allow_nan_inf = true}); }

// A stored record, or each record of a list, with the replay times every record of its kind is
// written with (`check` names the kind) put first where it lacks them: the rows beside show the
// numbers' rules on records as a session stores them.
std::string timed(const std::string& text, RefusedNumberCheck check) {
    std::vector<const char*> keys = {"open_time"};
    if (check == &ClosedTradeRecord::refused_number) keys.push_back("close_time");
    if (check == &FundingRecord::refused_number) keys = {"time"};
    json::Document doc = parsed(text);
    const auto add = [&](json::Value& record) {
        json::Value out(rapidjson::kObjectType);
        for (const char* key : keys)
            if (!json::find(record, key))
                out.AddMember(rapidjson::StringRef(key), json::Value("2024-03-05T10:00:00", doc.GetAllocator()),
                              doc.GetAllocator());
        for (auto& member : record.GetObject()) out.AddMember(member.name, member.value, doc.GetAllocator());
        record = std::move(out);
    };
    if (doc.IsArray())
        for (json::Value& record : doc.GetArray()) add(record);
    else
        add(doc);
    return json::write(doc, {.allow_nan_inf = true});
}

TEST(Records, KeysAreWrittenInTheirStoredOrder) {
    EXPECT_EQ(written_keys(PositionRecord{}),
              (std::vector<std::string>{"idx", "trade_id", "session_id", "practice_mode", "level_active_at_entry",
                                        "level_at_entry", "challenge_id", "challenge_capital", "real_open_time",
                                        "asset", "type",
                                        "open_price", "open_time", "lot_size", "stop_loss", "take_profit", "status",
                                        "spread_cost", "open_slippage_value", "open_slippage_pct", "session",
                                        "phase", "note", "trailing_sl_enabled", "trailing_distance",
                                        "initial_risk_usd", "planned_risk_usd"}));
    EXPECT_EQ(written_keys(ClosedTradeRecord{}),
              (std::vector<std::string>{"type", "open_price", "lot_size", "trade_id", "session_id", "practice_mode",
                                        "level_active_at_entry", "level_at_entry", "challenge_id",
                                        "challenge_capital", "real_open_time", "planned_risk_usd", "initial_risk_usd", "open_time", "close_time",
                                        "real_close_time", "close_price", "open_slippage_value",
                                        "open_slippage_pct", "close_slippage_value", "close_slippage_pct", "profit",
                                        "asset", "session", "phase", "amount", "balance_after", "spread_cost",
                                        "total_profit", "stop_loss", "take_profit", "open_note", "close_note",
                                        "stopout_batch_id"}));
    EXPECT_EQ(written_keys(FundingRecord{}),
              (std::vector<std::string>{"type", "amount", "time", "real_time", "balance_after"}));

    // Keys added later come after the stored ones once they are there.
    FundingRecord protection;
    protection.trade_id = QStringLiteral("t1");
    protection.reason = QStringLiteral("Negative Balance Protection");
    EXPECT_EQ(written_keys(protection), (std::vector<std::string>{"type", "amount", "time", "real_time",
                                                                  "balance_after", "trade_id", "reason"}));
    PositionRecord trailing;
    trailing.highest_since_open = 2010.5;
    EXPECT_EQ(written_keys(trailing).back(), "highest_since_open");
}

TEST(Records, PositionRoundTripKeepsValuesAndUnknownKeys) {
    const std::string text =
        R"({"idx":3,"trade_id":"0a1b","session_id":"","practice_mode":"free","level_active_at_entry":false,)"
        R"("level_at_entry":null,"challenge_id":"2024-03-01T09:00:00","challenge_capital":5000.0,)"
        R"("real_open_time":"2024-03-05T10:15:00.250000","asset":"XAUUSD",)"
        R"("type":"buy","open_price":2000.55,"open_time":"2024-03-05T10:15:00","lot_size":0.01,"stop_loss":null,)"
        R"("take_profit":2050.0,"status":"open","spread_cost":0.3,"open_slippage_value":-0.01,)"
        R"("open_slippage_pct":-5e-06,"session":"asia","phase":"early","note":"([Fund]) thử","trailing_sl_enabled":true,)"
        R"("trailing_distance":25.0,"initial_risk_usd":NaN,"planned_risk_usd":25.0,"trail_anchor":2000.55,)"
        R"("highest_since_open":null,"lowest_since_open":1999.0,"emotion":{"calm":[1,2]},"open_note":"x"})";
    const PositionRecord record = PositionRecord::from_json(parsed(text));
    EXPECT_EQ(record.idx, 3);
    EXPECT_EQ(record.open_time, DateTime::from_fields(2024, 3, 5, 10, 15));
    EXPECT_EQ(record.real_open_time, DateTime::from_fields(2024, 3, 5, 10, 15, 0, 250000));
    EXPECT_EQ(record.note, QString::fromUtf8("([Fund]) thử"));
    EXPECT_TRUE(record.highest_since_open.present());
    EXPECT_FALSE(record.highest_since_open.has_value());
    EXPECT_EQ(record.extra.keys(), (std::vector<std::string>{"emotion", "open_note"}));
    EXPECT_EQ(written(record), text);
}

TEST(Records, ValuesOfTheWrongKindReadAsNull) {
    const PositionRecord record = PositionRecord::from_json(parsed(
        R"({"idx":1.0,"level_at_entry":1.5,"open_price":"2000.5","lot_size":true,"open_time":"không phải ngày",)"
        R"("real_open_time":"","level_active_at_entry":1,"type":7,"stop_loss":"abc","take_profit":"1e3"})"));
    EXPECT_EQ(record.idx, 1);
    EXPECT_FALSE(record.level_at_entry.has_value());
    EXPECT_EQ(record.open_price, 2000.5);
    EXPECT_FALSE(record.lot_size.has_value());
    EXPECT_FALSE(record.open_time.has_value());
    EXPECT_FALSE(record.real_open_time.has_value());
    EXPECT_FALSE(record.level_active_at_entry.has_value());
    EXPECT_FALSE(record.type.has_value());
    EXPECT_FALSE(record.stop_loss.has_value());
    EXPECT_EQ(record.take_profit, 1000.0);
    EXPECT_TRUE(record.extra.empty());
}

TEST(Records, ListsMustHoldRecords) {
    EXPECT_EQ(trades_from_json(parsed("[]")).size(), 0u);
    EXPECT_EQ(funding_from_json(parsed(R"([{"type":"Nạp vốn","amount":5}])")).at(0).amount, 5.0);
    EXPECT_THROW(positions_from_json(parsed(R"({"idx":0})")), Error);
    EXPECT_THROW(trades_from_json(parsed(R"([{}, "x"])")), Error);

    std::vector<FundingRecord> entries(2);
    entries[1].amount = -200;
    json::Document doc;
    EXPECT_EQ(json::write(to_json(entries, doc.GetAllocator())),
              R"([{"type":null,"amount":null,"time":null,"real_time":null,"balance_after":null},)"
              R"({"type":null,"amount":-200.0,"time":null,"real_time":null,"balance_after":null}])");
}

TEST(Records, NormalisedListsCarryEveryKeyWithOneKindOfNumber) {
    auto trades = trades_from_json(parsed(R"([{"x":1,"tag":"a"},{"x":2.5},{"y":"s","close_practice_mode":"free"}])"));
    normalise_records(trades);
    for (const auto& trade : trades) {
        EXPECT_EQ(trade.extra.keys(), (std::vector<std::string>{"x", "tag", "y"}));
        EXPECT_TRUE(trade.close_practice_mode.present());
        EXPECT_FALSE(trade.close_session_id.present());
    }
    EXPECT_EQ(*trades[0].extra.find("x"), "1.0");
    EXPECT_EQ(*trades[1].extra.find("x"), "2.5");
    EXPECT_EQ(*trades[2].extra.find("x"), "null");
    EXPECT_EQ(*trades[1].extra.find("tag"), "null");

    // Whole numbers alone, or numbers mixed with text, stay as they are.
    auto mixed = funding_from_json(parsed(R"([{"n":1,"m":"a"},{"n":2,"m":3}])"));
    normalise_records(mixed);
    EXPECT_EQ(*mixed[0].extra.find("n"), "1");
    EXPECT_EQ(*mixed[1].extra.find("m"), "3");
}

// A restore refuses a record holding a number no session books: one that is no finite number (NaN,
// an infinity, a text that reads as no number, however long), one whose magnitude is beyond any
// amount, and an open position's price or lot of 0 or below. Null, numbers up to the bound and
// signed amounts stand. So is one holding a time text that reads as no time, which the reader
// would drop. The first refused key is named with why.
TEST(Records, ARestoreRefusesANumberNoSessionBooks) {
    using Why = RefusedValue::Why;
    const std::string megabyte_text = "\"" + std::string(1 << 20, 'x') + "\"";
    const std::string thousand_digits = std::string(1000, '9');
    struct Row {
        const char* name;
        RefusedNumberCheck check;
        std::string record;
        std::optional<std::string> key;  // none: the record stands
        Why why = Why::not_finite;
    };
    const RefusedNumberCheck position = &PositionRecord::refused_number;
    const RefusedNumberCheck trade = &ClosedTradeRecord::refused_number;
    const RefusedNumberCheck funding = &FundingRecord::refused_number;
    const Row rows[] = {
        {"a whole position", position, R"({"open_price":2001.5,"lot_size":0.01,"stop_loss":0,"take_profit":null})", {}},
        {"a price of NaN", position, R"({"open_price":NaN,"lot_size":0.01})", "open_price"},
        {"a price as text", position, R"({"open_price":"2001.5","lot_size":"abc"})", "lot_size"},
        {"a price of a megabyte of text", position, R"({"open_price":)" + megabyte_text + "}", "open_price"},
        {"a price of a thousand digits", position, R"({"open_price":")" + thousand_digits + R"("})", "open_price"},
        {"a negative price", position, R"({"open_price":-5,"lot_size":0.01})", "open_price", Why::out_of_range},
        {"a price of 0", position, R"({"open_price":0.0,"lot_size":0.01})", "open_price", Why::out_of_range},
        {"a lot of 0 as text", position, R"({"open_price":2001.5,"lot_size":"0"})", "lot_size", Why::out_of_range},
        {"a huge lot", position, R"({"open_price":2001.5,"lot_size":1e300})", "lot_size", Why::out_of_range},
        {"a lot at the bound", position, R"({"open_price":2001.5,"lot_size":1e15})", {}},
        {"a huge stop", position, R"({"open_price":2001.5,"stop_loss":-2e15})", "stop_loss", Why::out_of_range},
        {"a huge place", position, R"({"idx":1e16,"open_price":2001.5})", "idx", Why::out_of_range},
        {"a closed trade's negative price", trade, R"({"open_price":-5,"profit":-12.5})", {}},
        {"a closed trade's huge amount", trade, R"({"amount":1e300})", "amount", Why::out_of_range},
        {"a closed trade's profit as a word", trade, R"({"profit":"Infinity"})", "profit"},
        {"a withdrawal", funding, R"({"type":"Rút vốn","amount":-500.0})", {}},
        {"a deposit of NaN", funding, R"({"amount":NaN})", "amount"},
        {"a deposit as a word", funding, R"({"amount":"abc"})", "amount"},
        {"a deposit beyond any amount", funding, R"({"amount":-1.5e15})", "amount", Why::out_of_range},
        {"a deposit", funding, R"({"type":"Nạp vốn","amount":500.0})", {}},
        {"a deposit of -500", funding, R"({"type":"Nạp vốn","amount":-500.0})", "amount", Why::out_of_range},
        {"a deposit of 0 as text", funding, R"({"type":"nạp vốn","amount":"0"})", "amount", Why::out_of_range},
        {"a deposit without an amount", funding, R"({"type":"Nạp vốn","amount":null})", {}},
        {"a balance protection", funding, R"({"type":"BALANCE_PROTECTION","amount":3.5})", {}},
        {"a balance protection of -3 in lower case", funding, R"({"type":"balance_protection","amount":-3})",
         "amount", Why::out_of_range},
        {"a withdrawal stored positive", funding, R"({"type":"Rút vốn","amount":250.0})", "amount", Why::out_of_range},
        {"a withdrawal of 0", funding, R"({"type":"RÚT VỐN","amount":0})", "amount", Why::out_of_range},
        {"another kind, either sign", funding, R"({"type":"Điều chỉnh","amount":-20.0})", {}},
        // A time the reader would drop: the next save would write the record without it.
        {"a closed trade's time as a word", trade, R"({"profit":1.5,"close_time":"garbage"})", "close_time",
         Why::unreadable_time},
        {"a closed trade's times", trade,
         R"({"open_time":"2024-03-04T06:58:19.794184","close_time":"2024-03-04T07:00:00","real_close_time":null})", {}},
        {"a position's open time as a word", position, R"({"open_price":2001.5,"open_time":"soon"})", "open_time",
         Why::unreadable_time},
        {"a deposit's real time cut short", funding, R"({"amount":500.0,"real_time":"2024-03-0"})", "real_time",
         Why::unreadable_time},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<RefusedField> refused = row.check(parsed(timed(row.record, row.check)));
        ASSERT_EQ(refused.has_value(), row.key.has_value());
        if (!refused) continue;
        EXPECT_EQ(refused->key, *row.key);
        EXPECT_EQ(refused->why, row.why);
    }
}

// A stored time that reads as no time, of any kind, is refused where a record keeps a time: a
// number, a flag, an object, a list, a blank text, a word. Where every record of the kind is
// written with the time (a booking's, a close's, a funding entry's replay time) null and a missing
// key are refused too: read so, the record came back without its time, and the next save wrote
// null into both files, which the per-file state's reader then refused at every start. A
// wall-clock time may be null, as a record read without one is written back; a time text stands.
TEST(Records, ATimeThatReadsAsNoTimeIsRefusedWhereARecordKeepsOne) {
    const RefusedNumberCheck position = &PositionRecord::refused_number;
    const RefusedNumberCheck trade = &ClosedTradeRecord::refused_number;
    const RefusedNumberCheck funding = &FundingRecord::refused_number;
    const std::string trade_record =
        R"({"trade_id":"t1","type":"buy","open_price":1990.0,"lot_size":0.01,"open_time":"2024-03-04T03:20:00",)"
        R"("close_time":"2024-03-04T03:22:21.271033","real_close_time":"2027-01-02T07:30:00","profit":1.5})";
    const std::string position_record =
        R"({"trade_id":"p1","real_open_time":"2027-01-02T07:00:00","type":"buy","open_price":2001.5,)"
        R"("open_time":"2024-03-04T03:22:21.271033","lot_size":0.01})";
    const std::string funding_record =
        R"({"type":"Nạp vốn","amount":800.0,"time":"2024-03-04T03:22:21.271033","real_time":"2027-01-02T07:00:00",)"
        R"("balance_after":800.0})";
    const struct Key {
        const char* name;
        RefusedNumberCheck check;
        const std::string& record;
        const char* key;
        bool required;
    } keys[] = {
        {"a closed trade's close", trade, trade_record, "close_time", true},
        {"a closed trade's open", trade, trade_record, "open_time", true},
        {"a closed trade's wall-clock close", trade, trade_record, "real_close_time", false},
        {"a position's open", position, position_record, "open_time", true},
        {"a position's wall-clock open", position, position_record, "real_open_time", false},
        {"a funding entry's time", funding, funding_record, "time", true},
        {"a funding entry's wall-clock time", funding, funding_record, "real_time", false},
    };
    const struct Stored {
        const char* json;  // none: the key is missing
        bool null;
    } values[] = {{"1704067200", false}, {"true", false}, {"{}", false},         {"[]", false},
                  {R"("")", false},      {R"(" ")", false}, {R"("garbage")", false}, {"null", true},
                  {nullptr, true}};
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        EXPECT_FALSE(k.check(parsed(k.record))) << "the sound record stands";
        for (const Stored& value : values) {
            SCOPED_TRACE(value.json ? value.json : "missing");
            json::Document record = parsed(k.record);
            record.RemoveMember(k.key);
            if (value.json) record.AddMember(rapidjson::StringRef(k.key), json::Value(parsed(value.json), record.GetAllocator()),
                                             record.GetAllocator());
            const std::optional<RefusedField> refused = k.check(record);
            if (value.null && !k.required) {
                EXPECT_FALSE(refused);
                continue;
            }
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->key, k.key);
            EXPECT_EQ(refused->why, RefusedValue::Why::unreadable_time);
        }
    }
}

// The refused record stays out of its list, which keeps its order; each one is named by its
// place and key, with why and its stored text.
TEST(Records, FiniteRecordsLeaveTheRefusedOutAndNameThem) {
    const RefusedNumberCheck check = &PositionRecord::refused_number;
    const json::Document list =
        parsed(timed(R"([{"open_price":2001.5},{"open_price":-5},{"lot_size":NaN},{"open_price":2010}])", check));
    json::Document scratch;
    std::vector<RefusedValue> refused;
    const json::Value kept = finite_records(list, QStringLiteral("positions"), check, scratch.GetAllocator(), refused);
    EXPECT_EQ(json::write(kept), timed(R"([{"open_price":2001.5},{"open_price":2010}])", check));
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].where, "positions[2].open_price");
    EXPECT_EQ(refused[0].why, RefusedValue::Why::out_of_range);
    EXPECT_EQ(refused[0].value, "-5");
    EXPECT_EQ(refused[1].where, "positions[3].lot_size");
    EXPECT_EQ(refused[1].why, RefusedValue::Why::not_finite);
    EXPECT_EQ(refused[1].value, "NaN");
}

// A record refused in one file comes from the other file's copy of the list where that holds a
// record that may stand and is the same record: positions and trades by trade_id, funding entries
// by type, amount and real time (the refused key left out), pending orders by all their keys
// (the rule shown here on a position). A
// copy stands in once, and one the list already holds sound does not.
TEST(Records, ARefusedRecordIsTakenFromTheOtherFilesSoundCopy) {
    struct Row {
        const char* name;
        RefusedNumberCheck check;
        RecordMatch match;
        const char* list;
        const char* other;
        const char* kept;
        bool stood_in;
    };
    const Row rows[] = {
        {"a position by its trade id", &PositionRecord::refused_number, RecordMatch::trade_id,
         R"([{"trade_id":"a1","lot_size":0.01},{"trade_id":"c3","lot_size":1e300}])",
         R"([{"trade_id":"c3","lot_size":0.02},{"trade_id":"a1","lot_size":0.01}])",
         R"([{"trade_id":"a1","lot_size":0.01},{"trade_id":"c3","lot_size":0.02}])", true},
        {"a position without a trade id", &PositionRecord::refused_number, RecordMatch::trade_id,
         R"([{"lot_size":1e300}])", R"([{"lot_size":0.01}])", "[]", false},
        {"a position whose copy is damaged too", &PositionRecord::refused_number, RecordMatch::trade_id,
         R"([{"trade_id":"c3","lot_size":1e300}])", R"([{"trade_id":"c3","lot_size":NaN}])", "[]", false},
        {"a deposit by its type and real time", &FundingRecord::refused_number, RecordMatch::funding_entry,
         R"([{"type":"Nạp vốn","amount":NaN,"real_time":"2024-03-05T08:00:00"}])",
         R"([{"type":"Nạp vốn","amount":900.0,"real_time":"2024-03-04T08:00:00"},)"
         R"({"type":"Nạp vốn","amount":1000.0,"real_time":"2024-03-05T08:00:00"}])",
         R"([{"type":"Nạp vốn","amount":1000.0,"real_time":"2024-03-05T08:00:00"}])", true},
        {"a deposit whose balance after is damaged, by its amount", &FundingRecord::refused_number,
         RecordMatch::funding_entry, R"([{"type":"Nạp vốn","amount":500.0,"balance_after":1e300}])",
         R"([{"type":"Nạp vốn","amount":400.0,"balance_after":400.0},{"type":"Nạp vốn","amount":500.0,"balance_after":900.0}])",
         R"([{"type":"Nạp vốn","amount":500.0,"balance_after":900.0}])", true},
        {"a deposit the list holds sound already", &FundingRecord::refused_number, RecordMatch::funding_entry,
         R"([{"type":"Nạp vốn","amount":1000.0},{"type":"Nạp vốn","amount":NaN}])",
         R"([{"type":"Nạp vốn","amount":1000.0}])", R"([{"type":"Nạp vốn","amount":1000.0}])", false},
        {"a record by all its keys", &PositionRecord::refused_number, RecordMatch::all_keys,
         R"([{"type":"buy","open_price":-1,"lot_size":0.01}])",
         R"([{"type":"buy","open_price":2000.0,"lot_size":0.02},{"type":"buy","open_price":2000.0,"lot_size":0.01}])",
         R"([{"type":"buy","open_price":2000.0,"lot_size":0.01}])", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const json::Document list = parsed(timed(row.list, row.check)), other = parsed(timed(row.other, row.check));
        json::Document scratch;
        std::vector<RefusedValue> refused;
        const json::Value kept = stood_in_records(list, QStringLiteral("positions"), row.check, row.match, &other,
                                                  QStringLiteral("other.ini"), scratch.GetAllocator(), refused);
        EXPECT_EQ(json::write(kept, {.allow_nan_inf = true}), timed(row.kept, row.check));
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].stood_in_from, row.stood_in ? QStringLiteral("other.ini") : QString());
    }
}

}  // namespace
}  // namespace tessaro
