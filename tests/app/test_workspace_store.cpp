// The workspace store without the window: the payload it builds from each part, its save's
// guards, the account it hands back to the desk, and where a restore resumes.

#include "app/workspace_store/workspace_store.h"

#include "app/workspace_store/account_lacks.h"

#include "app/workspace_store/booked_save.h"
#include "app/workspace_store/restore_runs.h"

#include "common/test_support.h"
#include "persistence/runtime_state.h"
#include "persistence/stop_out_hold.h"
#include "persistence/symbol_state.h"
#include "persistence/workspace_file.h"
#include "platform/base/error.h"
#include "support/clock.h"
#include "support/json.h"
#include "trading/records.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace tessaro::test {
namespace {

// Hour and minute fall back to 0, so at(2024, 3, 4) is midnight and a row can spell out only the
// fields it cares about.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0) { return DateTime::from_fields(y, mo, d, h, mi); }

// Non-finite numbers are allowed in the text, so a stray NaN in a payload shows up in the
// comparison instead of stopping the write.
std::string text_of(const json::Value& v) { return json::write(v, {.allow_nan_inf = true}); }

// The payload a save of the store writes for the host's data file, its thirteen keys in their
// stored order; absent when no file is open.
std::optional<json::Document> snapshot(WorkspaceStore& store, bool clean_shutdown) {
    // A save has two steps: the store copies its parts while it can reach the host, then a free
    // function builds the JSON from that copy alone. The account is copied separately and handed
    // in. The capture comes back empty when the host names no file, which the guard below passes
    // on.
    const std::optional<WorkspaceCopy> copy = store.capture(QString(), clean_shutdown, store.copy_account());
    if (!copy) return std::nullopt;
    return workspace_payload(*copy);
}

// Members are walked in the order they are stored, so comparing this list with an expected one
// checks the order of the keys as well as their presence. The value must be an object, as
// GetObject asserts it.
std::vector<std::string> keys_of(const json::Value& object) {
    std::vector<std::string> keys;
    for (const auto& m : object.GetObject()) keys.emplace_back(m.name.GetString());
    return keys;
}

// A session's window parts as plain values; what the store hands back is noted.
class SessionParts final : public NullWorkspaceHost {
public:
    // The letters outside ASCII are there to show that the name survives the way into the payload
    // and back. The folder part shows that only the last component is stored: the payload holds
    // "Vàng XAUUSD.parquet" without "/data/".
    QString file = QStringLiteral("/data/Vàng XAUUSD.parquet");
    // The middle 0 comes out as "speed":1 in the payload the first test compares, so the two
    // numbers are not expected to be equal.
    WorkspaceReplay replay_now{at(2024, 3, 5, 12, 30), 0, true};
    std::string pending_text = R"([{"type":"buy_stop","price":2105.5}])";
    QVariantList sessions;
    // Called from inside chart_entries(), that is, in the middle of a capture. A test uses it to
    // enter the store again while a save is still running; left empty it does nothing.
    std::function<void()> while_capturing;
    // One entry per call, never overwritten, so its size tells how often the store handed pending
    // orders back and not only what the last ones were.
    std::vector<std::string> restored_pending;

    QString workspace_file() const override { return file; }
    bool display_vietnam_time_at_save() const override { return false; }
    WorkspaceReplay replay() const override { return replay_now; }
    int active_chart_index() const override { return 1; }
    // Strings and arrays are built with the allocator passed in, because the returned value
    // becomes part of the caller's document and must live as long as it does. PushBack moves the
    // entry, leaving the local one null, so each turn of the loop makes a new one.
    json::Value chart_entries(json::Allocator& a) override {
        if (while_capturing) while_capturing();
        json::Value list(rapidjson::kArrayType);
        for (const char* tf : {"M1", "H1"}) {
            json::Value entry(rapidjson::kObjectType);
            entry.AddMember("timeframe", json::make_string(std::string_view(tf), a), a);
            list.PushBack(entry, a);
        }
        return list;
    }
    std::optional<json::Value> pending_orders(json::Allocator& a) const override {
        // The parsed document dies at the end of this function. Building the result with the
        // caller's allocator copies the whole tree; returning a value that still pointed into doc
        // would leave it dangling.
        const json::Document doc = json::parse(pending_text);
        return json::Value(doc, a);
    }
    // Kept as text and not as a JSON value, since the value belongs to a document that may be gone
    // by the time the test looks at it.
    void restore_pending_orders(const json::Value& list, const char*) override { restored_pending.push_back(text_of(list)); }
    QVariantList training_sessions() const override { return sessions; }
    // Replaces the whole list, so a test can tell "left alone" from "replaced" by what is in
    // sessions afterwards.
    void restore_training_sessions(const QVariantList& list) override { sessions = list; }
};

class WorkspaceStoreTest : public ::testing::Test {
protected:
    // The store works on the desk and the parts by reference, so both have to be declared before
    // it: members are built in this order and destroyed in the reverse one. Changing a field of
    // parts is therefore seen by the next call on the store.
    TradingDesk desk{QStringLiteral("XAUUSD")};
    SessionParts parts;
    WorkspaceStore store{desk, parts};
    // Each test gets its own folder, removed with the fixture, so files of one test cannot be
    // found by another.
    QTemporaryDir folder;
};

TEST_F(WorkspaceStoreTest, TheSnapshotHoldsEachPartUnderItsKeyInTheStoredOrder) {
    PositionRecord position;
    position.note = QString::fromUtf8("Lệnh thử");
    position.open_time = at(2024, 3, 5, 12, 1);
    desk.replace_positions({position});
    desk.restore_balance({.account_balance = 12345.5, .total_deposited = 100.0});

    const std::optional<json::Document> doc = snapshot(store, true);
    ASSERT_TRUE(doc);
    // The comparison is of whole lists: a key added, dropped or moved in the payload fails here,
    // and the expected list has to be changed together with it.
    EXPECT_EQ(keys_of(*doc), (std::vector<std::string>{"schema_version", "state_namespace", "saved_at", "clean_shutdown",
                                                        "save_mark", "file_name", "display_vietnam_time_at_save", "replay",
                                                        "active_chart_index", "charts", "ui", "account",
                                                        "training_sessions"}));
    EXPECT_EQ(json::to_qstring((*doc)["file_name"]), QString::fromUtf8("Vàng XAUUSD.parquet"));
    EXPECT_FALSE((*doc)["display_vietnam_time_at_save"].GetBool());
    EXPECT_EQ(text_of((*doc)["replay"]), R"({"current_time":"2024-03-05T12:30:00","speed":1,"is_running":true})");
    EXPECT_EQ((*doc)["active_chart_index"].GetInt(), 1);
    // Both charts come through as the host gave them, in its order. That order matters on the way
    // back, because restore_point() takes the timeframe from the first chart.
    EXPECT_EQ(text_of((*doc)["charts"]), R"([{"timeframe":"M1"},{"timeframe":"H1"}])");
    EXPECT_EQ(keys_of((*doc)["account"]),
              (std::vector<std::string>{"positions", "pending_orders", "trade_history", "funding_history",
                                        "account_balance", "peak_balance", "max_drawdown", "total_profit",
                                        "total_deposited", "total_withdrawn"}));
    // The pending orders come from the host and not from the desk, yet are stored inside the
    // account beside the desk's own lists. Equal text shows that the store passes them through
    // unchanged.
    EXPECT_EQ(text_of((*doc)["account"]["pending_orders"]), parts.pending_text);
    EXPECT_EQ(json::to_qstring((*doc)["account"]["positions"][0]["note"]), QString::fromUtf8("Lệnh thử"));
    EXPECT_EQ((*doc)["account"]["account_balance"].GetDouble(), 12345.5);
    EXPECT_EQ((*doc)["account"]["total_deposited"].GetDouble(), 100.0);

    // With an empty file name there is nothing the workspace could belong to, so the store gives
    // no payload at all, not one with an empty name.
    parts.file.clear();
    EXPECT_FALSE(snapshot(store, false));
}

TEST_F(WorkspaceStoreTest, ASaveClearsTheChangeAndASecondSaveInsideItOrAFailedOneWritesNothing) {
    const QString path = folder.filePath("workspaces/x.workspace.v3.json");
    // Optional so that three outcomes can be told apart: empty if the hook never ran, true if the
    // inner save wrote, false if it was turned away. The comparison with false further down thus
    // also proves that the hook was called.
    std::optional<bool> inner;
    parts.while_capturing = [&] { inner = store.save(path, false); };
    // A new store counts as changed before anything was marked, so the first save has something to
    // clear.
    EXPECT_TRUE(store.dirty());
    // The "workspaces" folder does not exist yet in the fresh temporary folder, so the save has to
    // make it as well as write the file.
    ASSERT_TRUE(store.save(path, false));
    EXPECT_EQ(inner, false);
    EXPECT_FALSE(store.dirty());
    EXPECT_FALSE(store.saving());
    // Reading it back with the bare file name of the host's data file shows that the file on disk
    // is whole and belongs to that data file, not merely that save() returned true.
    EXPECT_TRUE(read_workspace_file(path, QString::fromUtf8("Vàng XAUUSD.parquet")));
    // Taken off before the next saves; otherwise the failing save below would again try an inner
    // save to the good path.
    parts.while_capturing = nullptr;

    // The save above cleared the flag. Without setting it again, a store that stays dirty after a
    // failure could not be told from one that was never dirty.
    store.mark_dirty();
    // A folder where the file's folder should be: the save fails, the change stays to be saved.
    write_file(folder.filePath("blocked"), "x");
    // "blocked" is an ordinary file, so no folder of that name can be made and the write fails. A
    // failure throws, unlike a save that is turned away, which returns false.
    EXPECT_THROW(store.save(folder.filePath("blocked/x.workspace.v3.json"), false), Error);
    EXPECT_TRUE(store.dirty());
    // The mark of a running save has to be taken back on the way out of an exception too. Left
    // set, it would make later saves look like one inside another, and they would be refused.
    EXPECT_FALSE(store.saving());

    parts.file.clear();
    // No open file is an ordinary case, so the save answers false and does not throw.
    EXPECT_FALSE(store.save(path, false));
}

TEST_F(WorkspaceStoreTest, TheAccountGoesBackToTheDeskWithOnlyWhatTheWorkspaceHolds) {
    // A reference to the desk's engine, not a copy: each check below reads what the latest restore
    // left there.
    const TradingSystem& ts = desk.engine();
    ClosedTradeRecord kept;
    kept.close_time = at(2024, 3, 1, 9);
    desk.replace_trade_history({kept});
    // Values the desk holds before any restore. They differ from those in the workspace texts, so
    // a figure that was left alone can be told from one that was written.
    desk.restore_balance({.peak_balance = 777.0, .total_profit = 5.0});

    // What it put back, named as the symbol-state file's reader names the parts.
    QStringList put_back;
    // Each call runs one restore on the same desk, so the steps build on each other: a later check
    // may rely on what an earlier text left. The offset is in hours and is meant for the times in
    // the records.
    auto apply = [&](const char* text, double offset) {
        const json::Document ws = json::parse(text);
        put_back = store.restore_account(&ws, offset).put_back;
    };
    apply(R"({"account":{"account_balance":1000}})", 0.0);
    EXPECT_EQ(ts.account_balance, 1000.0);
    EXPECT_EQ(ts.trade_history().size(), 1u);  // a partial workspace never wipes restored records
    EXPECT_EQ(ts.peak_balance, 777.0);
    // Only what was really put back is named. The peak of 777 stayed, so it is not in the list,
    // although the desk has a value for it.
    EXPECT_EQ(put_back, QStringList{"account_balance"});

    // Four figures, four cases. The null balance counts as given and becomes 0. The peak is taken
    // from text as 1250.5. The drawdown "abc" is no number and ends the figures there, so the
    // total profit of 9 is never reached and the desk keeps its 5.
    apply(R"({"account":{"account_balance":null,"peak_balance":"1250.5","max_drawdown":"abc","total_profit":9}})", 0.0);
    EXPECT_EQ(ts.account_balance, 0.0);
    EXPECT_EQ(ts.peak_balance, 1250.5);
    EXPECT_EQ(ts.total_profit, 5.0);  // after the failing figure
    EXPECT_EQ(put_back, (QStringList{"account_balance", "peak_balance"}));

    // The records carry two kinds of time. With an offset of 5 hours the close at 10:00 moves to
    // 15:00, while the real close at 17:00 stays at 17:00, as it does not depend on the display
    // the workspace was saved under.
    apply(R"({"account":{"trade_history":[{"open_time":"2024-03-01T09:30:00","close_time":"2024-03-01T10:00:00",)"
          R"("real_close_time":"2024-03-01T17:00:00"}],)"
          R"("pending_orders":[{"type":"sell_limit","time":"2024-03-01T10:00:00"}]}})",
          5.0);
    // The pending orders are named first although the text has them second: the list follows the
    // store's own order, not the file's.
    EXPECT_EQ(put_back, (QStringList{"pending_orders", "trade_history"}));
    // The list replaces what the desk held. The trade kept from the start is gone, so one record
    // here means the new one and not an addition to the old.
    ASSERT_EQ(ts.trade_history().size(), 1u);
    EXPECT_EQ(ts.trade_history()[0].close_time, at(2024, 3, 1, 15));
    EXPECT_EQ(ts.trade_history()[0].real_close_time, at(2024, 3, 1, 17));
    ASSERT_EQ(parts.restored_pending.size(), 1u);
    EXPECT_NE(parts.restored_pending[0].find("sell_limit"), std::string::npos);

    parts.sessions = {QVariantMap{{"mode", "x"}}};
    // An empty session list does not wipe the sessions in place, and it is not reported as put
    // back either. A list with entries, as in the next step, replaces them.
    apply(R"({"training_sessions":[]})", 5.0);
    EXPECT_EQ(parts.sessions.size(), 1);
    EXPECT_TRUE(put_back.isEmpty());
    apply(R"({"training_sessions":[{"mode":"a","start":"2024-03-01T10:00:00"},{"mode":"b"}]})", 5.0);
    EXPECT_EQ(put_back, QStringList{"sessions"});
    ASSERT_EQ(parts.sessions.size(), 2);
    // The start stays at 10:00 in spite of the 5 hour offset: the store hands sessions back
    // unshifted, unlike the times of the account's records.
    EXPECT_EQ(parts.sessions[0].toMap().value("start").toString(), QStringLiteral("2024-03-01T10:00:00"));
}

// The per-file state's account goes to the desk figure by figure: the balance, its peak and the
// drawdown together, so that the first of them the file cannot give (and the workspace does not
// hold sound) ends the figures there; a total an older file lacks leaves the desk's as it is.
TEST_F(WorkspaceStoreTest, ThePerFileStatesFiguresGoBackInOrderAndStopWhereNeitherFileGivesOne) {
    const TradingSystem& ts = desk.engine();
    const QString path = folder.filePath("k.ini");
    // Stands for what another file could give in place of a refused figure. It has a peak and a
    // drawdown but no balance and no lists, so anything else that appears on the desk must come
    // from the per-file state.
    StoredAccount workspace;
    workspace.path = QStringLiteral("w.json");
    workspace.lists.SetObject();
    workspace.figures = {{"peak_balance", 1250.5}, {"max_drawdown", 3.0}};
    // The text ends inside [AccountState], so each row's figures are added to that section just by
    // appending them. The balance of 1000 is in every row; the rows differ from the peak on.
    const std::string head = "[BacktestState]\nlast_file = x.parquet\npositions = []\ntrade_history = []\n\n"
                             "[AccountState]\nfunding_history = []\naccount_balance = 1000.0\n";
    const struct {
        const char* name;
        std::string figures;
        // Null where there is no other file to stand in. The two "abc" rows have the same figures
        // and differ in this pointer alone, which is what decides whether the figures go on after
        // the peak.
        const StoredAccount* other;
        QStringList put_back;  // the figures among what it put back
        // Empty where the peak could not be had from either file; the check then expects the 7.0
        // the desk started with.
        std::optional<double> peak;
        double total_profit;
        QString stood_in_from;
    } rows[] = {
        {"whole", "peak_balance = 1100.0\nmax_drawdown = 2.0\ntotal_profit = 4.0\ntotal_deposited = 1000.0\n"
                  "total_withdrawn = 0.0\n",
         nullptr, {"account_balance", "peak_balance", "max_drawdown", "total_profit", "total_deposited", "total_withdrawn"},
         1100.0, 4.0, QString()},
        {"an older file without the totals", "peak_balance = 1100.0\nmax_drawdown = 2.0\n", nullptr,
         {"account_balance", "peak_balance", "max_drawdown"}, 1100.0, 9.0, QString()},
        {"a peak that is no number", "peak_balance = abc\nmax_drawdown = 2.0\ntotal_profit = 4.0\n", nullptr,
         {"account_balance"}, std::nullopt, 9.0, QString()},
        {"a peak that is no number, sound in the workspace", "peak_balance = abc\nmax_drawdown = 2.0\ntotal_profit = 4.0\n",
         &workspace, {"account_balance", "peak_balance", "max_drawdown", "total_profit"}, 1250.5, 4.0,
         QStringLiteral("w.json")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Set anew for each row, since all rows share one desk. The three values occur in none of
        // the files, so a figure left over from the desk is easy to see.
        desk.restore_balance({.account_balance = 1.0, .peak_balance = 7.0, .total_profit = 9.0});
        write_file(path, head + row.figures);
        const SymbolStateRead read = read_symbol_state_file(path, false, true, 0.0);
        take_rejected_state_file(path);
        const RestoredFile gave = store.restore_state_account(read, path, row.other);
        QStringList figures = gave.put_back;
        // The restore also names lists such as the positions. Dropping every key that has no
        // figure index leaves the figures, still in the order they were put back.
        figures.removeIf([](const QString& key) { return !account_figure_index(key.toStdString()); });
        EXPECT_EQ(figures, row.put_back);
        EXPECT_TRUE(gave.put_back.contains("positions") && gave.put_back.contains("funding_history"));
        EXPECT_EQ(ts.account_balance, 1000.0);
        EXPECT_EQ(ts.peak_balance, row.peak.value_or(7.0));
        EXPECT_EQ(ts.total_profit, row.total_profit);
        const auto refused = std::find_if(gave.refused.begin(), gave.refused.end(),
                                          [](const RefusedValue& value) { return value.where == "peak_balance"; });
        // A refusal is reported in both "abc" rows, not only where the figure was lost. In the
        // last row the workspace's 1250.5 took its place, yet the value is still in the list, with
        // "w.json" as the file that stood in.
        EXPECT_EQ(refused != gave.refused.end(), !row.peak || row.other);
        if (refused != gave.refused.end()) {
            EXPECT_EQ(refused->stood_in_from, row.stood_in_from);
        }
    }
}

// Goes through the saved payload in one piece, so a field written under one name and read under
// another, or not written at all, makes the two desks differ.
TEST_F(WorkspaceStoreTest, ASavedAccountComesBackOnAnotherDeskAsItWas) {
    PositionRecord position;
    position.type = QStringLiteral("buy");
    position.open_price = 2090.5;
    position.open_time = at(2024, 3, 5, 12, 1);
    ClosedTradeRecord trade;
    trade.open_time = at(2024, 3, 5, 10);
    trade.close_time = at(2024, 3, 5, 11);
    // A loss with cents, and below zero: the sign and the fraction both have to survive, as the
    // comparison further down is exact.
    trade.profit = -15.02;
    FundingRecord funding;
    funding.amount = 250.0;
    funding.time = at(2024, 3, 4, 9);
    desk.replace_positions({position});
    desk.replace_trade_history({trade});
    desk.replace_funding_history({funding});
    desk.restore_balance({.account_balance = 10234.98, .peak_balance = 10300.0, .max_drawdown = 0.6,
                          .total_profit = -15.02, .total_deposited = 250.0, .total_withdrawn = 0.0});
    const std::optional<json::Document> saved = snapshot(store, false);
    ASSERT_TRUE(saved);

    TradingDesk other{QStringLiteral("XAUUSD")};
    SessionParts other_parts;
    // The second store lives only for this statement. What it restored stays in the other desk and
    // the other parts, which is where the checks look. The offset is 0, so the times have to come
    // back just as they were.
    WorkspaceStore(other, other_parts).restore_account(&*saved, 0.0);
    const TradingSystem& a = desk.engine();
    const TradingSystem& b = other.engine();
    EXPECT_EQ(b.positions(), a.positions());
    EXPECT_EQ(b.trade_history(), a.trade_history());
    EXPECT_EQ(b.funding_history(), a.funding_history());
    // Going over pointers to the members compares the six figures with one line. A new figure of
    // the account has to be added to this list, or its loss on the way would go unseen.
    for (auto figure : {&TradingSystem::account_balance, &TradingSystem::peak_balance, &TradingSystem::max_drawdown,
                        &TradingSystem::total_profit, &TradingSystem::total_deposited, &TradingSystem::total_withdrawn})
        EXPECT_EQ(b.*figure, a.*figure);
    EXPECT_EQ(other_parts.restored_pending, std::vector<std::string>{parts.pending_text});
}

// The mark two files written from the same account share: a new one after each change the desk
// announces, the same while nothing changed, rising with the clock standing still and after a
// mark restored from a file, the highest included; the workspace payload carries it.
TEST_F(WorkspaceStoreTest, ASaveMarkIsNewAfterEachAnnouncedChangeAndAboveEveryRestoredOne) {
    FixedClock clock(at(2024, 3, 5, 12));
    // The clock is pinned for the length of the test, so a mark can grow only through the store's
    // own rule and not because time went by.
    const ScopedClock pinned(clock);
    const long long first = store.save_mark();
    // With no earlier mark the clock gives the value itself, in microseconds, which is the unit of
    // the sums below.
    EXPECT_EQ(first, at(2024, 3, 5, 12).micros());
    EXPECT_EQ(store.save_mark(), first) << "nothing announced";
    long long last = first;
    // The signals are sent by hand and the desk's data stays the same. A new mark therefore
    // depends on the announcement alone, not on any comparison of the account. A moved trailing
    // stop counts here too, although BookedSave does not take it for a booking.
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { emit desk.positions_changed({PositionChange::Kind::TrailingMoved, 0, std::nullopt}); },
             [&] { emit desk.trader_changed({PositionChange::Kind::Edited, 0, std::nullopt}); },
             [&] { emit desk.pending_orders_changed(); },
             [&] { emit desk.history_changed(); },
             [&] { emit desk.funding_changed(); },
             [&] { emit desk.account_changed(); }}) {
        change();
        // The clock stands still, so its time is no longer above the last mark and the next one is
        // the last plus 1. Asking again on the following line must give the same number, as
        // nothing was announced in between.
        EXPECT_EQ(store.save_mark(), last + 1);
        last = store.save_mark();
    }
    const std::optional<json::Document> doc = snapshot(store, false);
    ASSERT_TRUE(doc);
    // Building a payload takes no new mark: it carries the one the last change made. Two files
    // written from the same account can only be matched by mark because of this.
    EXPECT_EQ((*doc)["save_mark"].GetInt64(), last);

    // A file of a run whose clock was ahead: the marks go on above it.
    store.saw_save_mark(first + 5'000'000);
    EXPECT_EQ(store.save_mark(), first + 5'000'000);
    emit desk.history_changed();
    EXPECT_EQ(store.save_mark(), first + 5'000'001);
    // Restoring can move the mark forward but not back; otherwise a later save could look older
    // than a file already written.
    store.saw_save_mark(first);
    EXPECT_EQ(store.save_mark(), first + 5'000'001) << "an older mark changes nothing";
    // Ten seconds are 10,000,000 microseconds, which is above the 5,000,001 reached so far, so the
    // mark leaves the counting and takes the clock's time again.
    clock.advance_seconds(10);
    emit desk.history_changed();
    EXPECT_EQ(store.save_mark(), first + 10'000'000) << "the clock's time once it is higher";

    // A mark set by hand near the highest the reader takes is before the clock's: it changes nothing.
    store.saw_save_mark(MAX_SAVE_MARK - 1);
    emit desk.history_changed();
    EXPECT_EQ(store.save_mark(), first + 10'000'001);

    // From a restored mark at or near the highest the marks go on after it, from the clock's (after
    // the highest comes 0): never the same mark twice.
    for (const long long restored : {MAX_SAVE_MARK - 1, MAX_SAVE_MARK}) {
        SCOPED_TRACE(restored);
        SessionParts fresh_parts;
        // A new store for each restored mark, on the same desk, so it hears the same signals but
        // starts without a mark of its own.
        WorkspaceStore fresh(desk, fresh_parts);
        fresh.saw_save_mark(restored);
        long long previous = restored;
        // Both turns expect the clock's time first and that plus 1 second. Both are far smaller
        // numbers than the restored mark, so counting on from it by size would fail here.
        for (const long long mark : {first + 10'000'000, first + 10'000'001}) {
            emit desk.history_changed();
            EXPECT_EQ(fresh.save_mark(), mark);
            // save_mark_after() has to agree with the order the store hands marks out in, across
            // the step from the top back to the clock's time as well. A plain comparison with >
            // would give false for the first of the two.
            EXPECT_TRUE(save_mark_after(mark, previous));
            previous = mark;
        }
    }
}

// restore_point() is static and works on the values it is given, so the table needs no desk, host
// or file.
TEST(WorkspaceRestorePoint, AnchorOffsetAndTimeframeRules) {
    struct Case {
        const char* name;
        // Empty where there is no per-file state at all, which is not the same as a state whose
        // texts are empty or unreadable.
        std::optional<SavedSymbolState> state;
        const char* workspace;  // nullptr: none
        bool display_now;
        std::optional<DateTime> anchor;
        // Hours to add to the stored times of the account. It is +5 if they were saved with the
        // display off and it is now on, -5 the other way round, and 0 if the two agree.
        double offset;
        // The first chart's timeframe wins, then the state's. M1 steps in only where there is a
        // first chart but neither gives one. With no chart and no timeframe in the state it stays
        // empty.
        QString timeframe;
        // False unless a row says otherwise. It turns true just where the per-file state has the
        // strictly later mark of two readable ones.
        bool account_from_state = false;
    };
    // The fields hold the texts as they stand in the file, so the flag is a word. A row below uses
    // "TRUE" to show that its case does not matter.
    const SavedSymbolState saved_10_false{"2024-03-04T10:00:00", "false", "H1"};
    const auto marked = [](const char* mark) { return SavedSymbolState{"2024-03-04T10:00:00", "false", "H1", mark}; };
    // A text like the state's other fields, and far above 100, the mark of the workspace it is set
    // against.
    const char* const later_than_100 = "1709633700000000";
    // A workspace saved under the other display, with the mark of its save.
    const auto workspace_marked = [](const char* mark) {
        return std::string(R"({"replay":{"current_time":"2024-03-05T12:00:00"},"display_vietnam_time_at_save":true,)") +
               mark + R"("charts":[{"timeframe":"M15"}]})";
    };
    // The rows keep bare pointers into these two strings, so they have to outlive the loop over
    // the table and must not be changed after the rows are built.
    const std::string ws_100 = workspace_marked(R"("save_mark":100,)");
    const std::string ws_unmarked = workspace_marked("");
    // "Missing" refers to the timeframe, which is empty; the time and the flag are there.
    const SavedSymbolState saved_10_missing{"2024-03-04T10:00:00", "false", ""};
    // A state time of 10:00 saved with "false" becomes 15:00 when the display is now on; saved
    // with "TRUE" and now off it becomes 05:00. A workspace time of 12:00 saved on and shown off
    // becomes 07:00. With the null workspace time the anchor is still the state's 15:00, but the
    // offset is 0, as the workspace's flag is missing and counts as on. Equal, missing or
    // unreadable marks leave the workspace in charge.
    const Case cases[] = {
        {"nothing saved", std::nullopt, nullptr, true, std::nullopt, 0.0, ""},
        {"state saved under the other display, now on", saved_10_missing, nullptr, true, at(2024, 3, 4, 15), 5.0, ""},
        {"state saved on, now off", SavedSymbolState{"2024-03-04T10:00:00", "TRUE", "M5"}, nullptr, false,
         at(2024, 3, 4, 5), -5.0, "M5"},
        {"equal flags", saved_10_false, nullptr, false, at(2024, 3, 4, 10), 0.0, "H1"},
        {"an unreadable state time leaves no anchor and keeps its timeframe",
         SavedSymbolState{"nonsense", "false", "H1"}, nullptr, true, std::nullopt, 0.0, "H1"},
        {"the workspace's time and first chart win", saved_10_false,
         R"({"replay":{"current_time":"2024-03-05T12:00:00"},"display_vietnam_time_at_save":true,)"
         R"("charts":[{"timeframe":"M15"},{"timeframe":"D1"}]})",
         true, at(2024, 3, 5, 12), 0.0, "M15"},
        {"a workspace time without its flag counts as saved on", std::nullopt,
         R"({"replay":{"current_time":"2024-03-05T12:00:00"}})", false, at(2024, 3, 5, 7), -5.0, ""},
        {"a null workspace time keeps the state's shifted anchor with offset 0", saved_10_missing,
         R"({"replay":{"current_time":null},"charts":[]})", true, at(2024, 3, 4, 15), 0.0, ""},
        {"a first chart without timeframe takes the state's", saved_10_false, R"({"charts":[{}]})", false,
         at(2024, 3, 4, 10), 0.0, "H1"},
        {"or M1 without one", saved_10_missing, R"({"charts":[{"timeframe":null}]})", false, at(2024, 3, 4, 10), 0.0,
         "M1"},
        {"a numeric timeframe as its text", std::nullopt, R"({"charts":[{"timeframe":5}]})", true, std::nullopt, 0.0,
         "5"},
        // The later of two marks gives the account, the time and the display; the charts stay the
        // workspace's.
        {"a per-file state saved after the workspace", marked(later_than_100), ws_100.c_str(), false,
         at(2024, 3, 4, 10), 0.0, "M15", true},
        {"the same mark in both", marked("100"), ws_100.c_str(), false, at(2024, 3, 5, 7), -5.0, "M15"},
        {"a workspace saved after the per-file state", marked("99"), ws_100.c_str(), false, at(2024, 3, 5, 7), -5.0,
         "M15"},
        {"a workspace without a mark", marked(later_than_100), ws_unmarked.c_str(), false, at(2024, 3, 5, 7), -5.0,
         "M15"},
        {"a per-file state without a mark", saved_10_false, ws_100.c_str(), false, at(2024, 3, 5, 7), -5.0, "M15"},
        {"a mark that is no number", marked("soon"), ws_100.c_str(), false, at(2024, 3, 5, 7), -5.0, "M15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The document has to live until restore_point() has returned, as only its address is
        // passed; a row without a workspace passes null.
        std::optional<json::Document> ws;
        if (c.workspace) ws = json::parse(c.workspace);
        const RestorePoint point = WorkspaceStore::restore_point(ws ? &*ws : nullptr, c.state, c.display_now);
        EXPECT_EQ(point.anchor, c.anchor);
        EXPECT_EQ(point.time_offset_hours, c.offset);
        EXPECT_EQ(point.timeframe, c.timeframe);
        EXPECT_EQ(point.account_from_state, c.account_from_state);
    }
}

// What an account a restore put back lacks, from what each stored file gave, as a table of
// files: a refused value is missing unless the other file put its part back (or its copy stood
// in); a file that could not be read lacks the whole account unless the other holds it; the
// stop-out is held for what it measures (not the pending orders) and for what the saved hold of
// the file the account came from names; a hold that cannot be read holds for a part nobody can
// name, beside what the other file's hold names. Every value a file refused is told, with the
// other file's copy where that came in its place, except the account of a workspace not taken.
TEST(RestoredAccountLacks, TheMissingAndTheHeldPartsFromWhatEachFileGave) {
    using Why = RefusedValue::Why;
    const QString state_path = QStringLiteral("symbols/x.ini");
    const QString workspace_path = QStringLiteral("workspaces/x.workspace.v3.json");
    // What a whole per-file state puts back. The hold's key has to stay last: rows take it off
    // with mid(0, 6) to show a file whose hold could not be read.
    const QStringList state_keys = {"positions", "trade_history", "funding_history", "account_balance",
                                    "peak_balance", "max_drawdown", "stop_out_held_for"};
    // Ten parts of the account and then the hold's key, which rows drop with mid(0, 10). Rows that
    // need the sessions as well add them at the end.
    const QStringList workspace_keys = {"positions",       "pending_orders",  "trade_history",  "funding_history",
                                        "account_balance", "peak_balance",    "max_drawdown",   "total_profit",
                                        "total_deposited", "total_withdrawn", "stop_out_held_for"};
    // A file that was read: the flag after the path is false, and the three lists tell what it
    // refused, what it put back and what its saved hold names. The hold defaults to nothing held.
    const auto state = [&](std::vector<RefusedValue> refused, QStringList put_back, std::vector<QString> hold = {}) {
        return RestoredFile{state_path, false, std::move(refused), std::move(put_back), std::move(hold)};
    };
    const auto workspace = [&](std::vector<RefusedValue> refused, QStringList put_back, std::vector<QString> hold = {}) {
        return RestoredFile{workspace_path, false, std::move(refused), std::move(put_back), std::move(hold)};
    };
    // A file that could not be read gives no lists at all. What is lacking then follows from the
    // flag alone, not from single refusals.
    const auto unreadable = [](const QString& path) { return RestoredFile{path, true, {}, {}, {}}; };
    const RefusedValue deposit{"funding_history[1].amount", Why::not_finite, "NaN"};
    // The same refusal with its fourth field filled: the other file's copy of this one value was
    // taken. That is enough to make it not missing, even where the other file did not put the
    // whole list back.
    const RefusedValue stood_in_deposit{"funding_history[1].amount", Why::not_finite, "NaN", workspace_path};
    const RefusedValue hold_key{"stop_out_held_for", Why::unreadable};
    // Places inside a workspace start with "account.", those of the per-file state do not. The
    // prefix has to come off before parts from the two files can be compared.
    const RefusedValue workspace_hold_key{"account.stop_out_held_for", Why::unreadable, R"({"x": 1})"};
    // A file that breaks off after its positions: every later key is refused as absent. Rows using
    // it still list trade_history as put back, because a file's own list does not make up for what
    // the same file refused.
    std::vector<RefusedValue> cut;
    for (const char* key : {"trade_history", "funding_history", "account_balance", "peak_balance", "max_drawdown",
                            "total_profit", "total_deposited", "total_withdrawn"})
        cut.push_back({QString::fromLatin1(key), Why::absent});
    // The part is the record and not its field: a refusal at "funding_history[1].amount" makes
    // "funding_history[1]" missing.
    const std::vector<QString> lost_deposit = {"funding_history[1]"};
    const QString unknown = QString::fromLatin1(STOP_OUT_HOLD_UNKNOWN_PART);
    struct Row {
        const char* name;
        // The per-file state, then the workspace, either of which may be empty. A third value of
        // true says that the account came from the per-file state, so the workspace's account and
        // its hold do not count.
        RestoredFiles files;
        std::vector<QString> missing;
        // Usually the missing parts plus those the saved hold names. Pending orders can be missing
        // without being held, and a held part need not be missing: a hold read from the file is
        // enough.
        std::vector<QString> held;
        // True in the rows where closed trades or funding are missing, as one record or as the
        // whole list. A missing position, a refused balance or a part that is merely held leaves
        // it false.
        bool shown_balance_lacks;
        // True where the held parts include closed trades, funding, the balance or the unknown
        // part. A held position or a held deposit total alone leaves it false.
        bool balance_from_lists;
        std::vector<QString> state_told;  // where each told value stood, and the file it came back from
        std::vector<QString> workspace_told;
    };
    // Each of the eight refusals with the workspace's path behind it, in the form wheres() gives.
    // Expected where the workspace has every part the cut file lost.
    std::vector<QString> cut_from_workspace;
    for (const RefusedValue& value : cut) cut_from_workspace.push_back(value.where + " <- " + workspace_path);
    // Figures that follow from the balance are not listed beside it: the cut file's eight refusals
    // come down to three missing parts, the two lists and the balance. A deposit total refused by
    // itself is still listed on its own. The told lists are not shortened in this way and keep the
    // order of the refusals.
    const Row rows[] = {
        {"a deposit refused in the per-file state alone", {state({deposit}, state_keys), std::nullopt},
         lost_deposit, lost_deposit, true, true, {"funding_history[1].amount"}, {}},
        {"the same deposit, its list put back by the workspace: told with the workspace's copy",
         {state({deposit}, state_keys), workspace({}, workspace_keys)}, {}, {}, false, false,
         {"funding_history[1].amount <- " + workspace_path}, {}},
        {"the same deposit refused in both files: missing, as the workspace's refusal tells",
         {state({deposit}, state_keys),
          workspace({{"account.funding_history[1].amount", Why::not_finite, "NaN"}}, workspace_keys)},
         lost_deposit, lost_deposit, true, true, {"funding_history[1].amount"}, {"account.funding_history[1].amount"}},
        {"the same deposit, its copy taken from the workspace",
         {state({stood_in_deposit}, state_keys), workspace({}, {"positions"})}, {}, {}, false, false,
         {"funding_history[1].amount <- " + workspace_path}, {}},
        {"a held account's figure, named by its saved hold",
         {state({}, state_keys), workspace({}, workspace_keys, {"account_balance"})}, {}, {"account_balance"}, false,
         true, {}, {}},
        {"a position refused in the workspace",
         {state({}, state_keys), workspace({{"account.positions[3].lot_size", Why::out_of_range, "1e+300"}}, workspace_keys)},
         {"positions[3]"}, {"positions[3]"}, false, false, {}, {"account.positions[3].lot_size"}},
        {"a closed trade refused in the per-file state alone",
         {state({{"trade_history[2].profit", Why::not_finite, "nan"}}, state_keys), std::nullopt}, {"trade_history[2]"},
         {"trade_history[2]"}, true, true, {"trade_history[2].profit"}, {}},
        {"the pending orders unreadable", {state({{"pending_orders", Why::unreadable}}, state_keys), std::nullopt},
         {"pending_orders"}, {}, false, false, {"pending_orders"}, {}},
        {"a pending order refused in the workspace",
         {state({}, state_keys), workspace({{"account.pending_orders[2].price", Why::out_of_range, "-1"}}, workspace_keys)},
         {"pending_orders[2]"}, {}, false, false, {}, {"account.pending_orders[2].price"}},
        {"the balance refused, the figures after it with it",
         {state({{"peak_balance", Why::not_finite, "x"}, {"account_balance", Why::not_finite, "nan"}}, state_keys),
          std::nullopt},
         {"account_balance"}, {"account_balance"}, false, true, {"peak_balance", "account_balance"}, {}},
        {"the balance refused, the workspace holding the figures",
         {state({{"account_balance", Why::not_finite, "nan"}}, state_keys), workspace({}, workspace_keys)}, {}, {},
         false, false, {"account_balance <- " + workspace_path}, {}},
        {"a deposit total refused in the workspace",
         {state({}, state_keys), workspace({{"account.total_deposited", Why::out_of_range, "-500"}}, workspace_keys)},
         {"total_deposited"}, {"total_deposited"}, false, false, {}, {"account.total_deposited"}},
        {"a per-file state that could not be read, no workspace", {unreadable(state_path), std::nullopt},
         {"positions", "trade_history", "funding_history", "account_balance"},
         {"positions", "trade_history", "funding_history", "account_balance"}, true, true, {}, {}},
        {"a per-file state that could not be read, the workspace holding the account",
         {unreadable(state_path), workspace({}, workspace_keys)}, {}, {}, false, false, {}, {}},
        {"a per-file state that could not be read, the workspace holding only the positions",
         {unreadable(state_path), workspace({}, {"positions"})}, {"trade_history", "funding_history", "account_balance"},
         {"trade_history", "funding_history", "account_balance"}, true, true, {}, {}},
        {"a per-file state cut after its positions", {state(cut, {"positions", "trade_history"}), std::nullopt},
         {"trade_history", "funding_history", "account_balance"}, {"trade_history", "funding_history", "account_balance"},
         true, true,
         {"trade_history", "funding_history", "account_balance", "peak_balance", "max_drawdown", "total_profit",
          "total_deposited", "total_withdrawn"},
         {}},
        {"the same cut, the workspace holding the account: told, as the workspace's copy came instead",
         {state(cut, {"positions", "trade_history"}), workspace({}, workspace_keys)}, {}, {}, false, false,
         cut_from_workspace, {}},
        {"a workspace that could not be read, no per-file state", {std::nullopt, unreadable(workspace_path)},
         {"positions", "trade_history", "funding_history", "account_balance"},
         {"positions", "trade_history", "funding_history", "account_balance"}, true, true, {}, {}},
        {"a workspace that could not be read beside the per-file state",
         {state({}, state_keys), unreadable(workspace_path)}, {}, {}, false, false, {}, {}},
        {"a workspace whose account was not taken: only what is no part of the account is told",
         {state({}, state_keys),
          workspace({{"account.funding_history[1].amount", Why::not_finite, "NaN"}, workspace_hold_key,
                     {"save_mark", Why::not_a_save_mark, "-1"}},
                    workspace_keys),
          true},
         {}, {}, false, false, {}, {"save_mark"}},
        {"the workspace's saved hold", {state({}, state_keys), workspace({}, workspace_keys, lost_deposit)}, {},
         lost_deposit, false, true, {}, {}},
        {"the per-file state's hold where the workspace's account holds none",
         {state({}, state_keys, lost_deposit), workspace({}, workspace_keys)}, {}, {}, false, false, {}, {}},
        {"the per-file state's hold, its account taken as the later",
         {state({}, state_keys, lost_deposit), workspace({}, workspace_keys), true}, {}, lost_deposit, false, true, {},
         {}},
        {"a hold unreadable in the workspace, sound in the per-file state",
         {state({}, state_keys, lost_deposit), workspace({workspace_hold_key}, workspace_keys.mid(0, 10))}, {unknown},
         {"funding_history[1]", unknown}, false, true, {}, {"account.stop_out_held_for"}},
        {"a hold unreadable in both files",
         {state({hold_key}, state_keys.mid(0, 6)), workspace({workspace_hold_key}, workspace_keys.mid(0, 10))},
         {unknown}, {unknown}, false, true, {"stop_out_held_for"}, {"account.stop_out_held_for"}},
        {"a hold unreadable in the per-file state, sound in the workspace",
         {state({hold_key}, state_keys.mid(0, 6)), workspace({}, workspace_keys, lost_deposit)}, {}, lost_deposit, false,
         true, {"stop_out_held_for <- " + workspace_path}, {}},
        {"a hold unreadable in the per-file state alone", {state({hold_key}, state_keys.mid(0, 6)), std::nullopt},
         {unknown}, {unknown}, false, true, {"stop_out_held_for"}, {}},
        {"the sessions refused in the per-file state, put back by the workspace",
         {state({{"sessions", Why::unreadable}}, state_keys), workspace({}, workspace_keys + QStringList{"sessions"})},
         {}, {}, false, false, {"sessions <- " + workspace_path}, {}},
    };
    const auto wheres = [](const std::vector<RefusedValue>& values) {
        std::vector<QString> out;
        for (const RefusedValue& value : values)
            out.push_back(value.stood_in_from.isEmpty() ? value.where : value.where + " <- " + value.stood_in_from);
        return out;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AccountLacks lacks = account_lacks(row.files);
        EXPECT_EQ(lacks.missing, row.missing);
        EXPECT_EQ(lacks.held, row.held);
        EXPECT_EQ(lacks.shown_balance_lacks, row.shown_balance_lacks);
        EXPECT_EQ(lacks.balance_from_lists, row.balance_from_lists);
        // The told values are checked apart from the missing ones, since a value can be told and
        // yet not be missing, as when the other file's copy came in its place.
        EXPECT_EQ(wheres(lacks.state_told), row.state_told);
        EXPECT_EQ(wheres(lacks.workspace_told), row.workspace_told);
    }
}

// Each part as the notices name it; what is no part of the account is none.
TEST(RestoredAccountLacks, APartIsAListsRecordOrTheListAFigureOrTheUnknownOne) {
    using Kind = AccountPart::Kind;
    EXPECT_EQ(account_part("funding_history[1]")->kind, Kind::funding_history);
    EXPECT_EQ(account_part("funding_history[1]")->record, 1);
    EXPECT_EQ(account_part("positions")->kind, Kind::positions);
    // An absent record means the whole list, which has to stay distinct from record 0, the list's
    // first entry.
    EXPECT_FALSE(account_part("positions")->record);
    EXPECT_EQ(account_part("pending_orders[12]")->record, 12);
    EXPECT_EQ(account_part("total_withdrawn")->kind, Kind::figure);
    EXPECT_EQ(account_part("total_withdrawn")->figure, QStringLiteral("total_withdrawn"));
    EXPECT_EQ(account_part(STOP_OUT_HOLD_UNKNOWN_PART)->kind, Kind::unknown);
    // An index is good only on a list, so "account_balance[2]" is no part although
    // "account_balance" is. The key of the hold is none either: it names parts but is not one.
    for (const char* none : {"sessions", "save_mark", "[TrainingSessions]", "stop_out_held_for", "indicators",
                             "account_balance[2]", ""})
        EXPECT_FALSE(account_part(QString::fromLatin1(none))) << none;
    // From a refusal's place both ends are cut: "account." in front and the field behind the
    // index.
    EXPECT_EQ(account_part_of({"account.trade_history[4].profit", RefusedValue::Why::not_finite}),
              QStringLiteral("trade_history[4]"));
    EXPECT_EQ(account_part_of({"account.account_balance", RefusedValue::Why::not_finite}),
              QStringLiteral("account_balance"));
    // An unreadable hold gives no part here; account_lacks() is what turns it into the unknown
    // one.
    EXPECT_TRUE(account_part_of({"account.stop_out_held_for", RefusedValue::Why::unreadable}).isEmpty());
    // The section name in front makes this a different place from the account's own
    // total_deposited, so the same last word does not make it a part.
    EXPECT_TRUE(account_part_of({"[Funding] total_deposited", RefusedValue::Why::out_of_range}).isEmpty());
}

// A run's limit that could never end anything is refused with its value, and the limit in force
// stays; the start-up's fallback ends whichever way the restore ends.
TEST(RestoreRunsTest, ALimitOfNoTimeIsRefusedAndTheStartUpEndsWithTheOverlayOrTheTradersPlay) {
    RestoreRuns runs;
    // A limit that is neither the refused values nor likely to be confused with them, so the check
    // after each refusal shows that the earlier setting was kept.
    runs.set_limit_ms(40);
    for (int refused : {0, -5}) {
        // Caught by hand because the message is checked as well: it has to hold the refused
        // number. The line after the call is reached only if nothing was thrown, and fails the
        // test then.
        try {
            runs.set_limit_ms(refused);
            ADD_FAILURE() << refused;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::number(refused))) << e.message().toStdString();
        }
        EXPECT_EQ(runs.limit_ms(), 40);
    }

    EXPECT_FALSE(runs.under_way());
    const long long first = runs.begin_run();
    // Starting a run replaces the one before. The first number is no longer current from here on,
    // so late work of the old run can be recognised by it.
    const long long second = runs.begin_run();
    EXPECT_FALSE(runs.current(first));
    EXPECT_TRUE(runs.current(second));
    // Only the current run's own end ends it: not a replaced run's, nor the overlay's end for the
    // start-up (which finds nothing to restore while a load's run goes on).
    EXPECT_TRUE(runs.under_way());
    // A replaced run may still finish later. Its end has to be ignored, or it would close the run
    // that took its place.
    runs.end_run(first);
    EXPECT_TRUE(runs.under_way());

    // The start-up is a state of its own beside the run: it can end while the run goes on and the
    // run can end while safe mode stays. The steps below end the three one at a time.
    runs.arm_startup(true);
    runs.load_started();
    // Load progress goes to the overlay during the start-up. The same question after finish()
    // answers false, although a load was started again.
    EXPECT_TRUE(runs.load_progress_to_overlay());
    runs.fail_open();
    EXPECT_TRUE(runs.safe_mode());
    // True says that there was a start-up to end. The call at the very end of the test, with none
    // armed, answers false.
    EXPECT_TRUE(runs.finish());  // the overlay's end ends the start-up restore, not its safe mode
    EXPECT_TRUE(runs.under_way());
    runs.end_run(second);
    EXPECT_FALSE(runs.under_way());
    EXPECT_FALSE(runs.at_startup());
    EXPECT_TRUE(runs.safe_mode());
    runs.load_started();
    EXPECT_FALSE(runs.load_progress_to_overlay());
    // This is the other way out of the fallback: safe mode outlived both the overlay and the run
    // and ends only here.
    runs.end_fallback();
    EXPECT_FALSE(runs.safe_mode());
    EXPECT_TRUE(runs.failed_open());  // what the start did stays told until the next start
    // Arming anew clears the note of the earlier failure even when the argument is false, so one
    // start's failure is not told for the next.
    runs.arm_startup(false);
    EXPECT_FALSE(runs.failed_open());
    EXPECT_FALSE(runs.finish());
}

// ---- the save after a booking ----

class CountingBookedSaveHost final : public BookedSaveHost {
public:
    QString booked_file() const override { return file; }
    Outcome save_booked_changes() override {
        // Counted before the outcome is chosen, so an attempt answered with NotNow counts too.
        // That is why the test of a held save expects 2.
        ++saves;
        // The exchange empties the list and gives its first entry, so a set outcome holds for one
        // call and later calls answer Saved. Entries after the first would be dropped with it.
        return next.empty() ? Outcome::Saved : std::exchange(next, {}).front();
    }
    QString file = QStringLiteral("/data/ticks.parquet");
    std::vector<Outcome> next;
    int saves = 0;
};

// A burst of bookings is written once, a delay after its first change; a booking that comes while
// a load or restore holds the save is written once it ends; a change of file drops what was
// booked on the old one; the trailing stop the exit check moves is no booking.
TEST(BookedSaveTest, ABurstIsWrittenOnceAfterItsDelayAndWaitsOutALoadButNotAFileChange) {
    TradingDesk desk{QStringLiteral("XAUUSD")};
    CountingBookedSaveHost host;
    // Short enough to keep the test quick, yet long enough for two bookings made one after the
    // other to fall into the same wait.
    constexpr int delay_ms = 30;
    BookedSave save(desk, host, delay_ms);
    // Until the waiting save has run, however busy the machine is.
    const auto settle = [&] {
        // The save runs from a timer, so the event loop has to turn for it to happen; a plain
        // sleep would wait for ever. The limit of 5 seconds turns a save that never comes into a
        // failed check and not a hanging test. With nothing pending it returns at once.
        QElapsedTimer waited;
        waited.start();
        while (save.pending() && waited.elapsed() < 5000) QTest::qWait(5);
    };

    // Nothing becomes pending, so settle() returns straight away and the count stays 0.
    emit desk.positions_changed({PositionChange::Kind::TrailingMoved, 0, std::nullopt});
    settle();
    EXPECT_EQ(host.saves, 0) << "a trailing stop moved by the exit check";

    for (const auto& booking : std::vector<std::function<void()>>{
             [&] { emit desk.positions_changed({PositionChange::Kind::Opened, 0, std::nullopt}); },
             [&] { emit desk.pending_orders_changed(); },
             [&] { emit desk.history_changed(); },
             [&] { emit desk.funding_changed(); },
             [&] { emit desk.account_changed(); },
             [&] { emit desk.positions_changed({PositionChange::Kind::Edited, 0, std::nullopt}); }}) {
        // Compared with the count before and not with a fixed number, as the host counts on over
        // all six kinds of booking.
        const int before = host.saves;
        booking();
        // The second booking comes while the first is still waiting and must join it: two writes
        // here would mean that each change starts its own save.
        booking();
        EXPECT_TRUE(save.pending());
        settle();
        EXPECT_EQ(host.saves, before + 1);
    }

    host.saves = 0;
    // The first attempt is turned away and the second, with the list used up, succeeds. The
    // booking has to stay pending in between, or the change would be lost once the load ended.
    host.next = {BookedSaveHost::Outcome::NotNow};
    emit desk.history_changed();
    settle();
    EXPECT_EQ(host.saves, 2) << "asked again once the load or restore had ended";
    EXPECT_FALSE(save.pending());

    host.saves = 0;
    emit desk.history_changed();
    // The file changes while the save is still waiting. Writing now would put the old file's
    // booking under the new file's name, so the save is dropped before the host is even asked.
    host.file = QStringLiteral("/data/other.parquet");
    settle();
    EXPECT_EQ(host.saves, 0) << "booked on the file that was closed";

    host.file.clear();
    // Here the booking is turned away at once: with no file name nothing starts to wait, so there
    // is no need to settle.
    emit desk.history_changed();
    EXPECT_FALSE(save.pending()) << "no file open, nothing to write";
}

}  // namespace
}  // namespace tessaro::test
