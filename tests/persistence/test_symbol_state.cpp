// The symbol-state file: what the writer puts in each section, what a rewrite keeps, and what the
// reader gives back, damaged and hand-edited files included.

#include "persistence/runtime_state.h"
#include "persistence/save_mark.h"
#include "persistence/symbol_state.h"
#include "platform/base/core_log.h"

#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace tessaro {
namespace {

std::string text_of(const json::Value& v) { return json::write(v, {.allow_nan_inf = true}); }

struct Lists {
    json::Document doc = json::parse(
        R"({"positions":[{"note":"Lệnh vàng 5%","open_time":"2024-03-05T10:15:00.250000"}],)"
        R"("trades":[{"open_time":"2024-03-05T09:00:00","close_time":"2024-03-05T10:00:00"}],)"
        R"("funding":[],"indicators":[],"objects":[{"id":1}],"sessions":[{"start":"2024-03-05T09:00:00"}]})");
};

SymbolStateInput full_input(const Lists& lists) {
    SymbolStateInput in;
    in.last_current_time = DateTime::from_fields(2024, 3, 5, 10, 15);
    in.display_vietnam_time_at_save = true;
    in.last_timeframe = "H1";
    in.last_file = "XAUUSD.parquet";
    in.has_trading_engine = true;
    in.positions = &lists.doc["positions"];
    in.trade_history = &lists.doc["trades"];
    in.funding_history = &lists.doc["funding"];
    in.account_balance = 10000.0;
    in.peak_balance = 10250.5;
    in.max_drawdown = 0.0;
    in.total_profit = 250.5;
    in.total_deposited = 10000.0;
    in.total_withdrawn = 0.0;
    in.save_mark = 1709633700000001;
    in.has_active_chart = true;
    in.indicators = &lists.doc["indicators"];
    in.objects = &lists.doc["objects"];
    in.sessions = &lists.doc["sessions"];
    return in;
}

TEST(SymbolStateWriter, NewFileInSectionOrderPureAscii) {
    QTemporaryDir dir;
    const QString path = dir.filePath("symbols/k.ini");
    const Lists lists;
    write_symbol_state_file(path, build_symbol_state_sections(full_input(lists)));
    EXPECT_EQ(test::read_file(path),
              "[BacktestState]\n"
              "last_current_time = 2024-03-05T10:15:00\n"
              "display_vietnam_time_at_save = true\n"
              "last_timeframe = H1\n"
              "last_file = XAUUSD.parquet\n"
              "save_mark = 1709633700000001\n"
              "positions = [{\"note\": \"L\\u1ec7nh v\\u00e0ng 5%%\", \"open_time\": \"2024-03-05T10:15:00.250000\"}]\n"
              "trade_history = [{\"open_time\": \"2024-03-05T09:00:00\", \"close_time\": \"2024-03-05T10:00:00\"}]\n"
              "indicators = []\n"
              "objects = [{\"id\": 1}]\n"
              "\n"
              "[AccountState]\n"
              "funding_history = []\n"
              "account_balance = 10000.0\n"
              "peak_balance = 10250.5\n"
              "max_drawdown = 0.0\n"
              "total_profit = 250.5\n"
              "total_deposited = 10000.0\n"
              "total_withdrawn = 0.0\n"
              "\n"
              "[TrainingSessions]\n"
              "sessions = [{\"start\": \"2024-03-05T09:00:00\"}]\n"
              "\n");
    // The note with its percent sign comes back as it was, and the totals with the figures.
    const SymbolStateRead read = read_symbol_state_file(path, false, true, 0);
    EXPECT_EQ(json::to_qstring(read.positions[0]["note"]), QString::fromUtf8("Lệnh vàng 5%"));
    EXPECT_EQ(read.total_profit, 250.5);
    EXPECT_EQ(read.total_deposited, 10000.0);
    EXPECT_EQ(read.total_withdrawn, 0.0);
    // A file saved before the totals were kept there leaves them absent, not 0.
    test::write_file(path, "[BacktestState]\nlast_file = XAUUSD.parquet\npositions = []\ntrade_history = []\n\n"
                           "[AccountState]\naccount_balance = 5.0\n");
    const SymbolStateRead older = read_symbol_state_file(path, false, true, 0);
    EXPECT_EQ(older.account_balance, 5.0);
    EXPECT_EQ(older.max_drawdown, 0.0);
    EXPECT_FALSE(older.total_profit || older.total_deposited || older.total_withdrawn);
    EXPECT_TRUE(older.refused.empty());
}

// A file a save wrote, cut at the end of one of its lines, still reads as INI: with its save mark
// before the cut, each list and figure every save writes after it is refused as absent, and the
// figures before the cut come back. Cut before the mark or inside it, the file lacks the open
// positions and the closed trades every save writes for an account: it was cut too, and so was a
// file without a mark (saved before the marks) that lacks them. Only a file written without an
// account, which says so, lacks them as it was saved.
TEST(SymbolStateReader, AFileWithItsMarkCutAtALinesEndLacksWhatTheCutTook) {
    QTemporaryDir dir;
    const QString path = dir.filePath("k.ini");
    const Lists lists;
    write_symbol_state_file(path, build_symbol_state_sections(full_input(lists)));
    const std::string whole = test::read_file(path);
    const auto cut_before = [&](const std::string& key) { return whole.substr(0, whole.find("\n" + key) + 1); };
    const auto absent = [](const SymbolStateRead& read) {
        QStringList keys;
        for (const RefusedValue& value : read.refused) {
            EXPECT_EQ(value.why, RefusedValue::Why::absent) << value.where.toStdString();
            keys << value.where;
        }
        return keys;
    };
    test::write_file(path, cut_before("trade_history"));
    SymbolStateRead read = read_symbol_state_file(path, false, true, 0);
    EXPECT_EQ(read.positions.Size(), 1u);
    EXPECT_EQ(absent(read), (QStringList{"trade_history", "funding_history", "account_balance", "peak_balance",
                                         "max_drawdown", "total_profit", "total_deposited", "total_withdrawn"}));
    EXPECT_FALSE(read.has_account);

    test::write_file(path, cut_before("total_profit"));
    read = read_symbol_state_file(path, false, true, 0);
    EXPECT_EQ(absent(read), (QStringList{"total_profit", "total_deposited", "total_withdrawn"}));
    EXPECT_EQ(read.account_balance, 10000.0);
    EXPECT_EQ(read.max_drawdown, 0.0);
    EXPECT_FALSE(read.total_profit);

    const QStringList all_absent = {"positions",    "trade_history", "funding_history", "account_balance", "peak_balance",
                                    "max_drawdown", "total_profit",  "total_deposited", "total_withdrawn"};
    const struct {
        const char* name;
        std::string text;
        QStringList refused;  // in the order met, each absent unless it is the mark
    } cuts[] = {
        {"after its header", "[BacktestState]\n", all_absent},
        {"after its file's name", cut_before("save_mark"), all_absent},
        {"inside its mark", cut_before("save_mark") + "save_mark = \n", QStringList{"save_mark"} + all_absent},
        {"inside its mark, no line end", cut_before("save_mark") + "save_mark = ", QStringList{"save_mark"} + all_absent},
        {"a mark that is none, cut after its positions",
         QString::fromStdString(cut_before("trade_history")).replace("save_mark = 1709633700000001", "save_mark = later").toStdString(),
         QStringList{"save_mark"} + all_absent.mid(1)},
        {"without a mark, cut after its positions",
         QString::fromStdString(cut_before("trade_history")).remove("save_mark = 1709633700000001\n").toStdString(),
         all_absent.mid(1)},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        test::write_file(path, cut.text);
        read = read_symbol_state_file(path, false, true, 0);
        QStringList refused;
        for (const RefusedValue& value : read.refused) {
            refused << value.where;
            EXPECT_EQ(value.why == RefusedValue::Why::absent, value.where != "save_mark") << value.where.toStdString();
        }
        EXPECT_EQ(refused, cut.refused);
        EXPECT_TRUE(read.records_dropped);
    }
    // A whole file lacks nothing, with its mark or without (saved before the marks).
    for (const std::string& text : {whole, QString::fromStdString(whole).remove("save_mark = 1709633700000001\n").toStdString()}) {
        test::write_file(path, text);
        EXPECT_TRUE(read_symbol_state_file(path, false, true, 0).refused.empty());
    }
}

// A save without a trading engine writes no account, and says so: its file reads whole, while the
// same file without that word is one cut before its account.
TEST(SymbolStateWriter, AFileWrittenWithoutAnAccountSaysSo) {
    QTemporaryDir dir;
    const QString path = dir.filePath("k.ini");
    const Lists lists;
    SymbolStateInput in = full_input(lists);
    in.has_trading_engine = false;
    in.save_mark.reset();
    write_symbol_state_file(path, build_symbol_state_sections(in));
    const std::string written = test::read_file(path);
    EXPECT_EQ(written.substr(0, written.find("indicators")),
              "[BacktestState]\n"
              "last_current_time = 2024-03-05T10:15:00\n"
              "display_vietnam_time_at_save = true\n"
              "last_timeframe = H1\n"
              "last_file = XAUUSD.parquet\n"
              "saved_without_account = true\n");
    SymbolStateRead read = read_symbol_state_file(path, false, true, 0);
    EXPECT_TRUE(read.refused.empty());
    EXPECT_FALSE(read.has_account);
    test::write_file(path, QString::fromStdString(written).remove("saved_without_account = true\n").toStdString());
    read = read_symbol_state_file(path, false, true, 0);
    ASSERT_FALSE(read.refused.empty());
    EXPECT_EQ(read.refused.front().where, "positions");
}

// The stop-out's hold goes beside the account's figures while it lasts and comes back as it
// was written; a file without it holds nothing back, and a value that is no list of texts is
// refused, holding nothing back either.
TEST(SymbolStateWriter, TheStopOutHoldIsWrittenWhileItLastsAndReadBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("k.ini");
    const Lists lists;
    SymbolStateInput in = full_input(lists);
    in.stop_out_held_for = {QStringLiteral("funding_history[1]"), QStringLiteral("account_balance")};
    write_symbol_state_file(path, build_symbol_state_sections(in));
    const std::string written = test::read_file(path);
    EXPECT_NE(written.find("total_withdrawn = 0.0\nstop_out_held_for = [\"funding_history[1]\", \"account_balance\"]\n\n"),
              std::string::npos)
        << written;
    SymbolStateRead read = read_symbol_state_file(path, false, true, 0);
    EXPECT_EQ(read.stop_out_held_for, in.stop_out_held_for);
    EXPECT_TRUE(read.refused.empty());
    in.stop_out_held_for.clear();
    write_symbol_state_file(path, build_symbol_state_sections(in));
    EXPECT_EQ(test::read_file(path).find("stop_out_held_for"), std::string::npos);
    EXPECT_TRUE(read_symbol_state_file(path, false, true, 0).stop_out_held_for.empty());

    for (const char* value : {"yes", "[1]", "[\"\"]", "[\"funding_history[1]\""}) {
        SCOPED_TRACE(value);
        test::write_file(path, std::string("[BacktestState]\nlast_file = XAUUSD.parquet\npositions = []\ntrade_history = []\n\n"
                                           "[AccountState]\n"
                                           "account_balance = 5.0\npeak_balance = 5.0\nmax_drawdown = 0.0\n"
                                           "stop_out_held_for = ") +
                                   value + "\n");
        read = read_symbol_state_file(path, false, true, 0);
        EXPECT_TRUE(read.stop_out_held_for.empty());
        ASSERT_EQ(read.refused.size(), 1u);
        EXPECT_EQ(read.refused[0].where, QStringLiteral("stop_out_held_for"));
        EXPECT_EQ(read.refused[0].why, RefusedValue::Why::unreadable);
        EXPECT_EQ(read.account_balance, 5.0);
    }
}

TEST(SymbolStateWriter, ARewriteReplacesBacktestStateWholeAndKeepsWhatItHasNothingFor) {
    QTemporaryDir dir;
    const QString path = dir.filePath("k.ini");
    test::write_file(path,
                     "[BacktestState]\nlast_current_time = 2024-01-01T00:00:00\nold = 1\n\n"
                     "[Extra]\nmine = kept\n\n"
                     "[TrainingSessions]\nsessions = [{\"start\": \"old\"}]\n\n");
    SymbolStateInput in;  // no replay time, no engine, no chart, no sessions
    in.last_file = "XAUUSD.parquet";
    write_symbol_state_file(path, build_symbol_state_sections(in));
    EXPECT_EQ(test::read_file(path),
              "[BacktestState]\nlast_timeframe = M1\nlast_file = XAUUSD.parquet\nsaved_without_account = true\n\n"
              "[Extra]\nmine = kept\n\n"
              "[TrainingSessions]\nsessions = [{\"start\": \"old\"}]\n\n");
}

// A list holding a note that is not UTF-8, which has no JSON form.
json::Document unencodable_list() {
    json::Document doc;
    doc.SetArray();
    json::Value bad(rapidjson::kObjectType);
    bad.AddMember("note", json::Value(rapidjson::StringRef("\xff\xfe"), doc.GetAllocator()), doc.GetAllocator());
    doc.PushBack(bad, doc.GetAllocator());
    return doc;
}

TEST(SymbolStateWriter, AListThatCannotBeEncodedIsNamedToBeKeptNotLeftOut) {
    const json::Document trades = unencodable_list();
    const json::Document empty = json::parse("[]");
    SymbolStateInput in;
    in.has_trading_engine = true;
    in.positions = &empty;
    in.trade_history = &trades;
    in.funding_history = &empty;
    const SymbolStateSections sections = build_symbol_state_sections(in);
    QStringList keys;
    for (const auto& [key, value] : sections.backtest) keys << key;
    EXPECT_EQ(keys, QStringList({"last_timeframe"}));  // an empty last_file is dropped
    // The positions go with the history they belong to: both keep what the file held.
    EXPECT_EQ(sections.kept_backtest, QStringList({"positions", "trade_history"}));
    EXPECT_EQ(sections.account.size(), 7u);  // the funding list and the six figures
    EXPECT_FALSE(sections.account_failure.isEmpty());
    EXPECT_TRUE(sections.partial());
}

// A save of an account on XAUUSD.parquet whose lists `list` gives by their short names (positions,
// trades, orders, funding).
SymbolStateInput account_input(const std::function<const json::Value*(const char*)>& list) {
    SymbolStateInput in;
    in.last_file = "XAUUSD.parquet";
    in.has_trading_engine = true;
    in.positions = list("positions");
    in.trade_history = list("trades");
    in.pending_orders = list("orders");
    in.funding_history = list("funding");
    return in;
}

TEST(SymbolStateWriter, AListThatCannotBeEncodedKeepsItsRecordsOnDiskAndTheRestIsSaved) {
    const std::string old_file =
        "[BacktestState]\nlast_current_time = 2024-01-01T00:00:00\nlast_timeframe = M5\nlast_file = old.parquet\n"
        "positions = [{\"id\": \"old position\"}]\ntrade_history = [{\"id\": \"old trade\"}]\n"
        "pending_orders = [{\"id\": \"old order\"}]\nindicators = [{\"id\": \"old indicator\"}]\n"
        "objects = [{\"id\": \"old drawing\"}]\n\n"
        "[AccountState]\nfunding_history = [{\"id\": \"old deposit\"}]\naccount_balance = 1.0\npeak_balance = 1.0\n"
        "max_drawdown = 0.0\n\n"
        "[TrainingSessions]\nsessions = [{\"id\": \"old session\"}]\n\n";
    struct Case {
        const char* bad;            // the list that holds a note with no JSON form
        const char* line;           // the one core line the save writes
        QStringList old_kept;       // the old records still in the file
        bool told;                  // the caller hears of a partial save of the account
    };
    const Case cases[] = {
        {"positions", "writing the symbol state (positions and history) failed: ", {"old position", "old trade"}, true},
        {"trades", "writing the symbol state (positions and history) failed: ", {"old position", "old trade"}, true},
        {"orders", "writing the symbol state (pending orders) failed: ", {"old order"}, true},
        {"funding", "writing the symbol state (funding history) failed: ", {"old deposit"}, true},
        {"indicators", "writing the symbol state (indicators) failed: ", {"old indicator"}, false},
        {"objects", "writing the symbol state (objects) failed: ", {"old drawing"}, false},
        {"sessions", "writing the symbol state (sessions) failed: ", {"old session"}, false},
    };
    const QStringList all_old = {"old position", "old trade",   "old order",  "old deposit",
                                 "old indicator", "old drawing", "old session"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        QTemporaryDir dir;
        const QString path = dir.filePath("k.ini");
        test::write_file(path, old_file);
        const json::Document bad = unencodable_list();
        // One record that any of the account's lists may hold: it has the times each kind is written with.
        const json::Document fresh = json::parse(
            R"([{"id": "new", "open_time": "2024-03-05T09:00:00", "close_time": "2024-03-05T10:00:00", "time": "2024-03-05T08:00:00"}])");
        const auto list = [&](const char* name) { return std::string_view(c.bad) == name ? &bad : &fresh; };
        SymbolStateInput in = account_input(list);
        in.account_balance = 2.5;
        in.has_active_chart = true;
        in.indicators = list("indicators");
        in.objects = list("objects");
        in.sessions = list("sessions");
        forget_logged_failures();
        testing::internal::CaptureStderr();
        const SymbolStateSections sections = build_symbol_state_sections(in);
        build_symbol_state_sections(in);  // a second save says nothing new
        write_symbol_state_file(path, sections);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.rfind(std::string(CORE_LOG_PREFIX) + c.line, 0), 0u) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_TRUE(sections.partial());
        EXPECT_EQ(sections.account_failure.isEmpty(), !c.told);

        const std::string saved = test::read_file(path);
        for (const QString& old : all_old)
            EXPECT_EQ(saved.find(old.toStdString()) != std::string::npos, c.old_kept.contains(old)) << old.toStdString();
        // Everything else is the new state, the balance included, in the writer's key order.
        EXPECT_NE(saved.find("account_balance = 2.5\n"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("last_current_time"), std::string::npos) << saved;
        const auto at = [&](const char* key) { return saved.find(std::string("\n") + key + " = "); };
        EXPECT_LT(at("last_file"), at("positions"));
        EXPECT_LT(at("positions"), at("trade_history"));
        EXPECT_LT(at("trade_history"), at("pending_orders"));
        EXPECT_LT(at("pending_orders"), at("indicators"));
        EXPECT_LT(at("indicators"), at("objects"));
        EXPECT_LT(at("funding_history"), at("account_balance"));
        // The kept records read back as they were.
        const SymbolStateRead read = read_symbol_state_file(path, true, false, 0);
        EXPECT_EQ(read.positions.Size(), 1u);
        EXPECT_EQ(read.trade_history.Size(), 1u);
    }
}

// What the reader would refuse is never written: a list holding such a record (a time that reads
// as no time, of every kind of record) keeps what the file held for it, and the save names the
// record as its failure. Written as it stood, the file was refused by its own reader and set aside
// at every start.
std::optional<RefusedField> refused_order(const json::Value& record) {
    const json::Value* time = json::find(record, "time");
    if (time && !time->IsNull() && !time->IsString()) return RefusedField{"time", RefusedValue::Why::unreadable_time};
    return std::nullopt;
}

TEST(SymbolStateWriter, AListHoldingARecordItsReaderRefusesKeepsWhatTheFileHeld) {
    const std::string old_file =
        "[BacktestState]\nlast_timeframe = M5\nlast_file = old.parquet\n"
        "positions = [{\"id\": \"old position\", \"open_time\": \"2024-03-05T10:00:00\"}]\n"
        "trade_history = [{\"id\": \"old trade\", \"open_time\": \"2024-03-05T09:00:00\", "
        "\"close_time\": \"2024-03-05T09:30:00\"}]\n"
        "pending_orders = [{\"id\": \"old order\", \"time\": null}]\n\n"
        "[AccountState]\nfunding_history = [{\"id\": \"old deposit\", \"time\": \"2024-03-05T08:00:00\"}]\n\n";
    const json::Document sound = json::parse(
        R"({"positions": [{"id": "new", "open_time": "2024-03-05T11:00:00"}],)"
        R"("trades": [{"id": "new", "open_time": "2024-03-05T11:00:00", "close_time": "2024-03-05T11:30:00"}],)"
        R"("orders": [{"id": "new", "time": "2024-03-05T11:00:00"}],)"
        R"("funding": [{"id": "new", "time": "2024-03-05T11:00:00"}]})");
    struct Row {
        const char* list;
        const char* refused;  // the list with the record the reader refuses
        const char* failure;
        QStringList old_kept;
    };
    const Row rows[] = {
        {"positions", R"([{"id": "new", "open_time": null}])", "mục positions[1].open_time có thời gian không đọc được",
         {"old position", "old trade"}},
        {"trades", R"([{"id": "new", "open_time": "2024-03-05T11:00:00", "close_time": null}])",
         "mục trade_history[1].close_time có thời gian không đọc được", {"old position", "old trade"}},
        {"trades", R"([{"id": "new", "close_time": "2024-03-05T11:30:00"}])",
         "mục trade_history[1].open_time có thời gian không đọc được", {"old position", "old trade"}},
        {"orders", R"([{"id": "new", "time": 1704067200}])", "mục pending_orders[1].time có thời gian không đọc được",
         {"old order"}},
        {"funding", R"([{"id": "new", "time": null}])", "mục funding_history[1].time có thời gian không đọc được",
         {"old deposit"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failure);
        QTemporaryDir dir;
        const QString path = dir.filePath("k.ini");
        test::write_file(path, old_file);
        const json::Document refused = json::parse(row.refused);
        SymbolStateInput in = account_input([&](const char* name) -> const json::Value* {
            return std::string_view(row.list) == name ? &refused : &sound[name];
        });
        in.pending_order_check = &refused_order;
        forget_logged_failures();
        testing::internal::CaptureStderr();
        const SymbolStateSections sections = build_symbol_state_sections(in);
        write_symbol_state_file(path, sections);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(sections.account_failure, QString::fromUtf8(row.failure));

        const std::string saved = test::read_file(path);
        for (const char* old : {"old position", "old trade", "old order", "old deposit"})
            EXPECT_EQ(saved.find(old) != std::string::npos, row.old_kept.contains(QString::fromLatin1(old))) << old;
        const SymbolStateRead read = read_symbol_state_file(path, false, true, 0);
        EXPECT_TRUE(read.refused.empty()) << refused_values_reason(read.refused).toStdString();
        EXPECT_EQ(read.positions.Size(), 1u);
        EXPECT_EQ(read.trade_history.Size(), 1u);
    }
}

TEST(SymbolStateWriter, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    QTemporaryDir dir;
    test::write_file(dir.filePath("symbols"), "a file where the folder should be");
    const QString path = dir.filePath("symbols/k.ini");
    SymbolStateInput in;
    EXPECT_NE(test::error_of([&] { write_symbol_state_file(path, build_symbol_state_sections(in)); }), "(no error)");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({"symbols"}));
}

const char* const TWO_POSITIONS =
    "[BacktestState]\n"
    "positions = [{\"open_time\": \"2024-03-05T10:00:00\", \"real_open_time\": \"2024-03-05T11:00:00\"}, "
    "{\"open_time\": \"%1\"}]\n"
    "trade_history = [{\"open_time\": \"2024-03-05T08:30:00\", \"entry_time\": \"2024-03-05T09:00:00\", "
    "\"close_time\": \"2024-03-05T10:00:00\", \"real_close_time\": \"2024-03-05T10:20:00\"}]\n\n";

TEST(SymbolStateReader, MovesReplayTimesNotWallClockTimes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("k.ini");
    test::write_file(path, QString(TWO_POSITIONS).arg("2024-03-05T12:00:00").toStdString() +
                               "[AccountState]\nfunding_history = [{\"time\": \"2024-03-05T08:00:00\", "
                               "\"real_time\": \"2024-03-05T08:00:00\"}]\naccount_balance = 500.0\n\n"
                               "[TrainingSessions]\nsessions = [{\"start\": \"2024-03-05T09:00:00\", \"end\": \"x\", "
                               "\"open_time\": \"2024-03-05T09:00:00\"}]\n\n");
    const SymbolStateRead read = read_symbol_state_file(path, false, true, 5);
    EXPECT_EQ(text_of(read.positions),
              R"([{"open_time":"2024-03-05T15:00:00","real_open_time":"2024-03-05T11:00:00"},)"
              R"({"open_time":"2024-03-05T17:00:00"}])");
    EXPECT_EQ(text_of(read.trade_history),
              R"([{"open_time":"2024-03-05T13:30:00","entry_time":"2024-03-05T14:00:00","close_time":"2024-03-05T15:00:00",)"
              R"("real_close_time":"2024-03-05T10:20:00"}])");
    ASSERT_TRUE(read.funding_history);
    EXPECT_EQ(text_of(*read.funding_history), R"([{"time":"2024-03-05T13:00:00","real_time":"2024-03-05T08:00:00"}])");
    EXPECT_EQ(read.account_balance, 500.0);
    EXPECT_EQ(read.peak_balance, 0.0);  // a missing key reads 0.0
    ASSERT_TRUE(read.sessions);
    EXPECT_EQ(text_of(*read.sessions), R"([{"start":"2024-03-05T09:00:00","end":"x","open_time":"2024-03-05T09:00:00"}])");
    EXPECT_FALSE(read.records_dropped);
}

// A key given twice in a record of a list (a hand edit) is read once, its last value counting,
// as the workspace reads it; the file's entry is logged once, and nothing is refused for it.
TEST(SymbolStateReader, AKeyGivenTwiceInARecordIsReadAsItsLastValueAndLoggedOnce) {
    forget_logged_failures();
    QTemporaryDir dir;
    const QString path = dir.filePath("k.ini");
    test::write_file(path, "[BacktestState]\npositions = [{\"open_time\": \"2024-03-05T10:00:00\", \"lot_size\": 0.01, "
                           "\"type\": \"buy\", \"lot_size\": 0.02}]\ntrade_history = []\n\n[AccountState]\n"
                           "funding_history = [{\"time\": \"2024-03-05T08:00:00\", \"amount\": 5.0, \"amount\": 7.5}]\n"
                           "account_balance = 500.0\n\n");
    testing::internal::CaptureStderr();
    const SymbolStateRead read = read_symbol_state_file(path, false, true, 0);
    (void)read_symbol_state_file(path, false, true, 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text_of(read.positions), R"([{"open_time":"2024-03-05T10:00:00","lot_size":0.02,"type":"buy"}])");
    ASSERT_TRUE(read.funding_history);
    EXPECT_EQ(text_of(*read.funding_history), R"([{"time":"2024-03-05T08:00:00","amount":7.5}])");
    EXPECT_FALSE(read.records_dropped);
    for (const char* entry : {"positions", "funding_history"}) {
        const std::string logged = std::string("k.ini, ") + entry + " holds the key \"" +
                                   (entry == std::string("positions") ? "lot_size" : "amount") + "\" more than once";
        EXPECT_NE(log.find(logged), std::string::npos) << log;
        EXPECT_EQ(log.find(logged), log.rfind(logged)) << "logged more than once: " << log;
    }
}

TEST(SymbolStateReader, RecordTimeConversion) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"unreadable becomes null", R"({"open_time":"soon"})", R"({"open_time":null})"},
        {"blank stays", R"({"open_time":"  ","time":""})", R"({"open_time":"  ","time":""})"},
        {"numbers and nulls stay", R"({"time":5,"close_time":null})", R"({"time":5,"close_time":null})"},
        {"start and end are no record keys", R"({"start":"2024-03-05T09:00:00"})", R"({"start":"2024-03-05T09:00:00"})"},
        {"nested", R"([{"x":[{"_open_ts":"2024-03-05T09:00:00"}]}])", R"([{"x":[{"_open_ts":"2024-03-05T10:00:00"}]}])"},
    };
    for (const Case& c : cases) {
        const json::Document in = json::parse(c.in);
        json::Document out;
        EXPECT_EQ(text_of(symbol_state_parse_times(in, 1, out.GetAllocator())), c.out) << c.name;
    }
}

TEST(SymbolStateReader, DamagedRecordTests) {
    struct Case {
        const char* record;
        bool position_damaged;
        bool trade_damaged;
    };
    const Case cases[] = {
        {R"({})", false, false},
        {R"({"close_time":null})", true, true},
        {R"({"open_time":null,"close_time":"2024-03-05T10:00:00"})", true, false},
        {R"({"entry_time":null})", false, true},
    };
    for (const Case& c : cases) {
        const json::Document record = json::parse(c.record);
        EXPECT_EQ(record_damaged(record, {"open_time", "close_time"}), c.position_damaged) << c.record;
        EXPECT_EQ(record_damaged(record, {"entry_time", "close_time"}), c.trade_damaged) << c.record;
    }
}

TEST(SymbolStateReader, ABadTimeEmptiesItsListAndTheNextSaveKeepsTheFileAside) {
    QTemporaryDir dir;
    const QString path = dir.filePath("k.ini");
    const std::string original = QString(TWO_POSITIONS).arg("not a time").toStdString();
    test::write_file(path, original);
    testing::internal::CaptureStderr();
    const SymbolStateRead read = read_symbol_state_file(path, false, true, 0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text_of(read.positions), "[]");
    EXPECT_EQ(read.trade_history.Size(), 1u);
    EXPECT_TRUE(read.records_dropped);
    EXPECT_NE(log.find("[Tessaro core] k.ini: a record with an unreadable time"), std::string::npos);

    testing::internal::CaptureStderr();
    write_symbol_state_file(path, build_symbol_state_sections({}));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(test::read_file(path + ".rejected"), original);

    // Without validation the records come as they are, null in the unreadable entry.
    test::write_file(path, original);
    const SymbolStateRead unchecked = read_symbol_state_file(path, false, false, 0);
    EXPECT_EQ(text_of(unchecked.positions[1]), R"({"open_time":null})");
    take_rejected_state_file(path);
}

// A time that reads as no time, of any kind, empties its record's list, as the reader reads it
// stored: the conversion reads a word as null, and a wall-clock time may be null where the replay
// time of a booking, a close or a funding entry may not. The file is kept aside.
TEST(SymbolStateReader, ARecordWhoseTimeReadsAsNoTimeEmptiesItsList) {
    const std::string positions = "[{\"open_time\": @, \"lot_size\": 0.01}]";
    const std::string trades = "[{\"open_time\": \"2024-03-05T09:00:00\", \"close_time\": @, \"real_close_time\": null}]";
    const std::string funding = "[{\"amount\": 5.0, \"time\": \"2024-03-05T08:00:00\", \"real_time\": @}]";
    const struct Row {
        const char* list;
        const std::string& text;
        bool wall_clock;
    } rows[] = {{"positions", positions, false}, {"trade_history", trades, false}, {"funding_history", funding, true}};
    for (const Row& row : rows) {
        for (const char* value : {"1704067200", "true", "{}", "\"\"", "\" \"", "null", "\"garbage\"", "\"2024-03-0\""}) {
            SCOPED_TRACE(std::string(row.list) + " " + value);
            QTemporaryDir dir;
            const QString path = dir.filePath("k.ini");
            std::string damaged = row.text;
            damaged.replace(damaged.find('@'), 1, value);
            const auto list = [&](const char* name) { return std::string_view(row.list) == name ? damaged : "[]"; };
            test::write_file(path, "[BacktestState]\npositions = " + list("positions") + "\ntrade_history = " +
                                       list("trade_history") + "\n\n[AccountState]\nfunding_history = " +
                                       list("funding_history") + "\n\n");
            testing::internal::CaptureStderr();
            const SymbolStateRead read = read_symbol_state_file(path, false, true, 0);
            testing::internal::GetCapturedStderr();
            const bool stands = row.wall_clock && std::string_view(value) == "null";
            ASSERT_EQ(read.refused.size(), stands ? 0u : 1u);
            EXPECT_EQ(take_rejected_state_file(path).has_value(), !stands);
            const std::string_view name = row.list;
            const json::Value& restored = name == "funding_history" ? *read.funding_history
                                          : name == "positions"     ? read.positions
                                                                    : read.trade_history;
            EXPECT_EQ(restored.Size(), stands ? 1u : 0u);
            if (stands) continue;
            EXPECT_EQ(read.refused[0].where, QString::fromLatin1(row.list));
            EXPECT_EQ(read.refused[0].why, RefusedValue::Why::unreadable_time);
        }
    }
}

TEST(SymbolStateReader, HandEditedAndForeignFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath("k.ini");
    // A duplicate key: the read fails before anything is taken, and the next save keeps it aside.
    const std::string duplicate = "[BacktestState]\nlast_timeframe = H1\nlast_timeframe = M5\n\n";
    test::write_file(path, duplicate);
    EXPECT_EQ(test::error_of([&] { read_symbol_state_file(path, false, true, 0); }),
              "k.ini: line 3: key given twice in section BacktestState: last_timeframe");
    testing::internal::CaptureStderr();
    write_symbol_state_file(path, build_symbol_state_sections({}));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(test::read_file(path + ".rejected"), duplicate);
    EXPECT_NE(log.find("k.ini.rejected and a new one is written"), std::string::npos);
    EXPECT_EQ(test::read_file(path), "[BacktestState]\nlast_timeframe = M1\nsaved_without_account = true\n\n");

    // No BacktestState: nothing is restored, AccountState included.
    test::write_file(path, "[AccountState]\naccount_balance = 7.0\n\n");
    SymbolStateRead read = read_symbol_state_file(path, false, true, 0);
    EXPECT_FALSE(read.has_backtest);
    EXPECT_FALSE(read.account_balance);

    // A balance that is no number keeps the funding history restored before it, and the figures
    // after it are read all the same (whoever restores them decides where they stop).
    test::write_file(path, "[BacktestState]\npositions = not json\n\n"
                           "[AccountState]\nfunding_history = []\naccount_balance = lots\npeak_balance = 3.0\n\n");
    read = read_symbol_state_file(path, false, true, 0);
    EXPECT_EQ(text_of(read.positions), "[]");
    EXPECT_TRUE(read.funding_history);
    EXPECT_FALSE(read.account_balance);
    EXPECT_EQ(read.peak_balance, 3.0);

    // A missing file reads as nothing there.
    EXPECT_FALSE(read_symbol_state_file(dir.filePath("none.ini"), false, true, 0).exists);
}

// A save mark is a whole number from 0 to 2^62 as the program writes it; anything else is refused,
// a refused mark is older than a sound one and counts as none beside a file without one, and a
// mark ahead of any clock stands. The marks run round, so that a save from the highest still
// writes a later one.
TEST(SaveMark, OnlyAWholeNumberFromZeroToTwoToTheSixtyTwoStands) {
    struct Row {
        const char* stored;  // INI text, or JSON text after "json:"
        std::optional<long long> mark;
        bool refused;
    };
    const Row rows[] = {
        {"", std::nullopt, false},
        {"0", 0, false},
        {" 1798713305447246 ", 1798713305447246LL, false},
        {"4611686018427387904", MAX_SAVE_MARK, false},
        {"4611686018427387905", std::nullopt, true},
        {"9223372036854775807", std::nullopt, true},
        {"9223372036854775808", std::nullopt, true},
        {"-1", std::nullopt, true},
        {"+5", std::nullopt, true},
        {"1.5", std::nullopt, true},
        {"later", std::nullopt, true},
        {"json:12", 12, false},
        {"json:4611686018427387904", MAX_SAVE_MARK, false},
        {"json:9223372036854775807", std::nullopt, true},
        {"json:9223372036854775808", std::nullopt, true},
        {"json:-1", std::nullopt, true},
        {"json:12.0", std::nullopt, true},
        {"json:\"7\"", std::nullopt, true},
        {"json:null", std::nullopt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        const std::string text = row.stored;
        StoredSaveMark read;
        if (text.rfind("json:", 0) == 0) {
            const json::Document value = json::parse(text.substr(5));
            read = read_save_mark(&value);
        } else {
            read = read_save_mark(text.empty() ? std::nullopt : std::optional<QString>(QString::fromStdString(text)));
        }
        EXPECT_EQ(read.mark, row.mark);
        EXPECT_EQ(read.refused.has_value(), row.refused);
        if (read.refused) {
            EXPECT_EQ(read.refused->why, RefusedValue::Why::not_a_save_mark);
        }
    }
    const StoredSaveMark none, refused = read_save_mark(std::optional<QString>(QStringLiteral("-1")));
    const StoredSaveMark low = read_save_mark(std::optional<QString>(QStringLiteral("5")));
    const StoredSaveMark clock = read_save_mark(std::optional<QString>(QStringLiteral("1798713305447246")));
    const StoredSaveMark high = read_save_mark(std::optional<QString>(QStringLiteral("4611686018427387904")));
    const StoredSaveMark below_high = read_save_mark(std::optional<QString>(QStringLiteral("4611686018427387903")));
    EXPECT_TRUE(later_save_mark(clock, low));
    EXPECT_FALSE(later_save_mark(low, clock));
    EXPECT_FALSE(later_save_mark(low, low));
    // The marks run round: after the highest comes 0, and the clock's marks are after it.
    EXPECT_TRUE(later_save_mark(high, below_high));
    EXPECT_FALSE(later_save_mark(below_high, high));
    EXPECT_TRUE(later_save_mark(low, high));
    EXPECT_FALSE(later_save_mark(high, low));
    EXPECT_TRUE(later_save_mark(clock, high));
    EXPECT_TRUE(later_save_mark(clock, below_high));
    EXPECT_FALSE(later_save_mark(high, high));
    EXPECT_TRUE(later_save_mark(low, refused));
    EXPECT_TRUE(later_save_mark(high, refused));
    EXPECT_FALSE(later_save_mark(refused, low));
    EXPECT_FALSE(later_save_mark(refused, none));
    EXPECT_FALSE(later_save_mark(none, refused));
    EXPECT_FALSE(later_save_mark(low, none));
    EXPECT_FALSE(later_save_mark(refused, refused));
    // Half the ring apart is the farthest a mark is after another; one more and it is before it.
    constexpr long long HALF = (MAX_SAVE_MARK + 1) / 2;
    EXPECT_TRUE(save_mark_after(HALF, 0));
    EXPECT_FALSE(save_mark_after(0, HALF));
    EXPECT_FALSE(save_mark_after(HALF + 1, 0));
    EXPECT_TRUE(save_mark_after(0, HALF + 1));

    // The next save's mark: the clock's where it is after the last, else the one after the last,
    // 0 after the highest; the clock's before any mark was given.
    EXPECT_EQ(next_save_mark(std::nullopt, 1798713305447246LL), 1798713305447246LL);
    EXPECT_EQ(next_save_mark(5, 1798713305447246LL), 1798713305447246LL);
    EXPECT_EQ(next_save_mark(1798713305447246LL, 5), 1798713305447247LL);
    EXPECT_EQ(next_save_mark(MAX_SAVE_MARK, 1798713305447246LL), 1798713305447246LL);
    EXPECT_EQ(next_save_mark(MAX_SAVE_MARK - 1, 1798713305447246LL), 1798713305447246LL);
    EXPECT_EQ(next_save_mark(MAX_SAVE_MARK - 1, MAX_SAVE_MARK - 1), MAX_SAVE_MARK);
    EXPECT_EQ(next_save_mark(MAX_SAVE_MARK, MAX_SAVE_MARK), 0);
}

}  // namespace
}  // namespace tessaro
