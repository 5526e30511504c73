// The usage journal's core: the run's snapshot against the journal, the journal file, the
// fingerprints and the all-time scan of the legacy workspace files, and the short texts.

#include "app/usage_journal/exit_review_dialog.h"
#include "app/usage_journal/usage_journal.h"

#include "common/test_support.h"
#include "platform/ini/ini_file.h"
#include "support/ui_language.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessaro::test {
namespace {

// The date is fixed at 5 March 2024, so tests can spell out expected texts in full; `us` is
// microseconds, so at(10, 0, 59, 900000) is 59.9 seconds after ten.
DateTime at(int h, int m, int s, int us = 0) { return DateTime::from_fields(2024, 3, 5, h, m, s, us); }

// A settings object with a FundChallenge section of these "key = value" lines; null: no section.
ini::IniFile fund_config(const char* lines) {
    ini::IniFile config;
    // Null gives settings without the section, which the code under test treats differently from a
    // section whose values are empty.
    if (!lines) return config;
    config.add_section("FundChallenge");
    for (const QString& line : QString::fromUtf8(lines).split('\n', Qt::SkipEmptyParts)) {
        // Splits at the first '=', so a value may hold another one, and "package =" stores the key
        // with an empty value. A line must contain '=', or the whole line would become both key
        // and value.
        const qsizetype eq = line.indexOf('=');
        config.set("FundChallenge", line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return config;
}

// Leaves every other field at its default; nullopt stands for a closed trade that has no profit
// stored.
ClosedTradeRecord trade_with(std::optional<double> profit) {
    ClosedTradeRecord t;
    t.profit = profit;
    return t;
}

// The start is pinned to 10:00:00, so a test picks the run's duration through the end time it
// hands to build_usage_snapshot.
UsageRunState run_with_profits(const std::vector<std::optional<double>>& profits) {
    UsageRunState run;
    run.session_id = "abc";
    run.started_at = at(10, 0, 0);
    for (const auto& p : profits) run.closed_trades.push_back(trade_with(p));
    return run;
}

// ---- the snapshot ----

TEST(UsageSnapshot, CurrentRecordFromTheClosedTrades) {
    struct Case {
        const char* name;
        std::vector<std::optional<double>> profits;
        long long wins;
        std::optional<double> profit;
        double win_rate;
    };
    // Both win rates are exact ties at one decimal: 1/16 is 6.25% and 3/16 is 18.75%. Expecting
    // 6.2 and 18.8 pins rounding to the even digit; rounding half up would give 6.3 for the first.
    std::vector<std::optional<double>> one_of_16(16, -1.0), three_of_16(16, -1.0);
    one_of_16[0] = 1.0;
    for (int i = 0; i < 3; ++i) three_of_16[i] = 1.0;
    // A zero or missing profit is no win, yet the trade still counts: one win in three gives 33.3.
    // With no trades the profit is nullopt and not 0.
    const Case cases[] = {
        {"mixed", {10.0, -5.0, 0.0}, 1, 5.0, 33.3},
        {"one of 16", one_of_16, 1, -14.0, 6.2},
        {"three of 16", three_of_16, 3, -10.0, 18.8},
        {"tenths add up", {0.1, 0.2}, 2, 0.3, 100.0},
        {"missing profit is no win", {std::nullopt, 2.0}, 1, 2.0, 50.0},
        {"no trades", {}, 0, std::nullopt, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The run ends 59.9 seconds after its start, and the 59 expected below shows that part
        // seconds are cut off, not rounded.
        const UsageSessionRecord r = build_usage_snapshot(run_with_profits(c.profits), {}, {}, at(10, 0, 59, 900000)).current;
        EXPECT_EQ(r.trades, static_cast<long long>(c.profits.size()));
        EXPECT_EQ(r.wins, c.wins);
        // An exact comparison on purpose: 0.1 + 0.2 in doubles is slightly above 0.3, so this
        // passes only if the sum is rounded.
        EXPECT_EQ(r.profit, c.profit);
        EXPECT_DOUBLE_EQ(r.win_rate, c.win_rate);
        EXPECT_EQ(r.duration_seconds, 59);
    }
}

TEST(UsageSnapshot, DurationNeverNegativeAndStartFallsBackToEnd) {
    UsageRunState run = run_with_profits({});
    // The end lies an hour before the start, as after a clock change; the duration stops at 0
    // instead of becoming -3600.
    EXPECT_EQ(build_usage_snapshot(run, {}, {}, at(9, 0, 0)).current.duration_seconds, 0);
    run.started_at.reset();
    const UsageSessionRecord r = build_usage_snapshot(run, {}, {}, at(11, 2, 3, 4)).current;
    EXPECT_EQ(r.start, r.end);
    // Microseconds appear as six digits when they are not zero; a time on the whole second is
    // written without a fraction, as the record text in the next test shows.
    EXPECT_EQ(r.end, "2024-03-05T11:02:03.000004");
    EXPECT_EQ(r.duration_seconds, 0);
}

TEST(UsageSnapshot, RecordTextKeepsKeyOrderAndTheWholeZeroProfit) {
    UsageRunState run = run_with_profits({});
    run.trade_open_count = 2;
    run.used_level = true;
    const UsageSessionRecord r = build_usage_snapshot(run, {}, {}, at(10, 1, 0)).current;
    // Compared as text, so key order, the missing spaces and the number forms all matter: win_rate
    // is written 0.0, while the profit of a run without trades is a whole 0.
    EXPECT_EQ(r.to_json_text(),
              "{\"session_id\":\"abc\",\"start\":\"2024-03-05T10:00:00\",\"end\":\"2024-03-05T10:01:00\","
              "\"duration_seconds\":60,\"trades\":0,\"orders_opened\":2,\"wins\":0,\"win_rate\":0.0,\"profit\":0,"
              "\"used_level\":true,\"used_challenge\":false}");
    // The close hands the record over as a map and the journal stores the same text.
    EXPECT_EQ(UsageSessionRecord::from_variant(r.to_variant()).to_json_text(), r.to_json_text());
    // Repeated with a real profit, because 5.0 and the whole 0 are written in different number
    // forms and both must survive the map.
    const UsageSessionRecord with_profit = build_usage_snapshot(run_with_profits({5.0}), {}, {}, at(10, 1, 0)).current;
    EXPECT_EQ(UsageSessionRecord::from_variant(with_profit.to_variant()).to_json_text(), with_profit.to_json_text());
}

TEST(UsageSnapshot, AveragesPreviousAndTotalsOverTheJournal) {
    // The first entry lacks orders_opened, the second has it as 0 beside 4 trades, and its profit
    // is a text that must be read as 2.5.
    const std::vector<std::string> journal = {
        R"({"duration_seconds":100,"trades":0,"win_rate":50.0,"profit":1.0})",
        R"({"duration_seconds":201,"trades":4,"orders_opened":0,"win_rate":25.0,"profit":"2.5"})",
    };
    UsageRunState run = run_with_profits({1.0, 2.0, 3.0});
    run.trade_open_count = 4;
    GlobalTradeBaseline baseline;
    baseline.total_orders = 0;
    baseline.total_trades = 10;
    const UsageSessionSnapshot s = build_usage_snapshot(run, journal, baseline, at(10, 1, 0));
    // Averages cover the stored entries and leave the current run out: (100 + 201) / 2 = 150.5
    // seconds, (0 + 4) / 2 = 2 trades, (1.0 + 2.5) / 2 = 1.75 profit.
    EXPECT_DOUBLE_EQ(s.average.duration_seconds, 150.5);
    EXPECT_DOUBLE_EQ(s.average.trades, 2.0);
    EXPECT_DOUBLE_EQ(s.average.win_rate, 25.0);         // only the entry with trades
    EXPECT_DOUBLE_EQ(s.average.orders_opened, 0.0);     // trades 0 without the key, 0 with it
    EXPECT_DOUBLE_EQ(s.average.profit, 1.75);
    // Totals do include the current run: 100 + 201 + 60 seconds.
    EXPECT_EQ(s.totals.duration_seconds, 361);
    // The journey adds the journal's runs: orders 0 + 0 + 4; trades 10 + (0 + 4) + 3.
    EXPECT_EQ(s.totals.orders, 4);
    EXPECT_EQ(s.totals.trades, 17);
    // The previous run is the last entry of the journal, so entries must be kept oldest first. Its
    // orders_opened counts as present although the value is 0.
    ASSERT_TRUE(s.previous);
    EXPECT_DOUBLE_EQ(s.previous->duration_seconds, 201);
    EXPECT_TRUE(s.previous->has_orders_opened);

    // With an empty journal there is no previous run, the averages are 0 without a division by
    // zero, and the total is this run's 60 seconds alone.
    const UsageSessionSnapshot empty = build_usage_snapshot(run, {}, baseline, at(10, 1, 0));
    EXPECT_FALSE(empty.previous);
    EXPECT_DOUBLE_EQ(empty.average.duration_seconds, 0.0);
    EXPECT_EQ(empty.totals.duration_seconds, 60);
}

TEST(UsageSnapshot, MalformedEntriesCountAsZero) {
    const std::vector<std::string> journal = {R"("x")", R"({"trades":"abc","duration_seconds":[1]})", R"(17)",
                                              R"({"trades":5})"};
    const UsageSessionSnapshot s = build_usage_snapshot(run_with_profits({}), journal, {}, at(10, 0, 0));
    // All four entries stay in the divisor, including those that are not objects, so 5 trades
    // average to 1.25.
    EXPECT_DOUBLE_EQ(s.average.trades, 5.0 / 4);
    EXPECT_DOUBLE_EQ(s.average.orders_opened, 5.0 / 4);  // no orders_opened: the trades count
    EXPECT_DOUBLE_EQ(s.average.duration_seconds, 0.0);
    ASSERT_TRUE(s.previous);
    // `empty` tells an entry that is not an object from one that merely lacks keys: {"trades":5}
    // is a usable previous run, the bare text "x" is not.
    EXPECT_FALSE(s.previous->empty);
    EXPECT_TRUE(read_usage_entry(R"("x")").empty);
}

// ---- the journal file ----

class JournalFile : public ::testing::Test {
protected:
    // The "user" folder is not created here; write() makes it, and the save test relies on
    // save_usage_journal making it.
    QString path() const { return dir.path() + "/user/" + USAGE_JOURNAL_FILE_NAME; }
    void write(const std::string& text) {
        QDir().mkpath(dir.path() + "/user");
        write_file(path(), text);
    }
    // Finds the files that loading has renamed, by the ".bad-" suffix it adds to the journal's
    // name.
    QStringList set_aside() const {
        return QDir(dir.path() + "/user").entryList({QString(USAGE_JOURNAL_FILE_NAME) + ".bad-*"}, QDir::Files);
    }
    QTemporaryDir dir;
};

TEST_F(JournalFile, LoadsObjectsAndArraysAndKeepsBadFilesAside) {
    struct Case {
        const char* name;
        std::string text;
        size_t entries;
        bool kept_aside;
    };
    // The loader checks the container and not its entries: a text and an array inside "sessions"
    // are kept, and schema_version 7 is accepted. A missing, null or object "sessions" makes the
    // whole file bad. The byte 0xff can never occur in UTF-8.
    const Case cases[] = {
        {"object", R"({"schema_version":7,"sessions":[{"a":1},"x",[2]]})", 3, false},
        {"array", R"([{"a":1},{"b":2}])", 2, false},
        {"no sessions", R"({"schema_version":1})", 0, true},
        {"sessions null", R"({"sessions":null})", 0, true},
        {"sessions object", R"({"sessions":{}})", 0, true},
        {"broken json", R"({"sessions":[)", 0, true},
        {"bad utf-8", "[\"\xff\"]", 0, true},
        {"number", "42", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case loads at the same time, so its set-aside file would get the same name;
        // without a clean folder one case's leftover would be seen by the next.
        QDir(dir.path() + "/user").removeRecursively();
        write(c.text);
        std::vector<QString> reports;
        const auto entries = load_usage_journal(path(), at(18, 5, 9), [&](const QString& l) { reports.push_back(l); });
        EXPECT_EQ(entries.size(), c.entries);
        EXPECT_EQ(set_aside(), c.kept_aside ? QStringList{QString(USAGE_JOURNAL_FILE_NAME) + ".bad-20240305-180509"}
                                            : QStringList{});
        EXPECT_EQ(reports.size(), c.kept_aside ? 1u : 0u);
        if (c.kept_aside) {
            // The bad file is moved, not copied or emptied: the old path is free for a new journal
            // and the bytes are still there unchanged.
            EXPECT_FALSE(QFileInfo::exists(path()));
            EXPECT_EQ(read_file(dir.path() + "/user/" + set_aside().front()), c.text);
        }
    }
    // A missing file is a normal first start and gives no entries.
    EXPECT_TRUE(load_usage_journal(dir.path() + "/missing.json", at(1, 0, 0)).empty());
    EXPECT_TRUE(load_usage_journal(dir.path(), at(1, 0, 0)).empty());  // a folder
}

TEST_F(JournalFile, KeepsTheNewest500AndTheRecordDropsTheOldest) {
    std::string text = "[";
    // Entries are numbered 0 to 699, so the numbers left at the front show which end was cut: the
    // newest 500 begin at 700 - 500 = 200.
    for (int i = 0; i < 700; ++i) text += (i ? "," : "") + std::string("{\"n\":") + std::to_string(i) + "}";
    write(text + "]");
    auto entries = load_usage_journal(path(), at(1, 0, 0));
    ASSERT_EQ(entries.size(), 500u);
    EXPECT_EQ(entries.front(), "{\"n\":200}");
    UsageSessionRecord r;
    r.session_id = "new";
    // Appending makes 501 entries, so the cap drops number 200 and 201 becomes the front, with the
    // new record at the back.
    const auto updated = journal_with_record(entries, r);
    ASSERT_TRUE(updated);
    ASSERT_EQ(updated->size(), 500u);
    EXPECT_EQ(updated->front(), "{\"n\":201}");
    EXPECT_EQ(updated->back(), r.to_json_text());
}

TEST_F(JournalFile, RecordSkipsAStoredSessionIdComparedAsText) {
    const std::vector<std::string> entries = {R"({"session_id":17})", R"("17")", R"({"session_id":""})"};
    UsageSessionRecord r;
    r.session_id = "17";
    // The stored id is the number 17 and the record's is the text "17"; they count as the same
    // run, and the empty result means there is nothing to append.
    EXPECT_FALSE(journal_with_record(entries, r));
    r.session_id = "18";
    EXPECT_EQ(journal_with_record(entries, r)->size(), 4u);
    r.session_id.clear();
    EXPECT_EQ(journal_with_record(entries, r)->size(), 4u);  // an empty id is always appended
}

TEST_F(JournalFile, SaveWritesTheCompactFormInOneStep) {
    const std::vector<std::string> entries = {R"({"note":"Phiên tự do","n":2.0})", R"("x")"};
    // Nothing has created the "user" folder at this point, so the save has to make it as well.
    save_usage_journal(path(), entries, at(18, 0, 0, 120));
    // Entries are stored without reshaping: accented letters stay plain UTF-8 rather than escapes,
    // and 2.0 keeps its fraction.
    EXPECT_EQ(read_file(path()), "{\"schema_version\":1,\"saved_at\":\"2024-03-05T18:00:00.000120\",\"sessions\":["
                                 "{\"note\":\"Phiên tự do\",\"n\":2.0},\"x\"]}");
    // The journal must be the only file in the folder, so a temporary file used while saving may
    // not be left behind.
    EXPECT_EQ(QDir(dir.path() + "/user").entryList(QDir::Files), QStringList{USAGE_JOURNAL_FILE_NAME});
    // What was saved reads back entry for entry.
    EXPECT_EQ(load_usage_journal(path(), at(1, 0, 0)), entries);
}

// ---- fingerprints and the all-time scan ----

QString fingerprint(const char* json_text) { return trade_fingerprint(json::parse(json_text)); }

TEST(TradeFingerprint, IdOrDigestOfTheTenFields) {
    // An id is taken as trimmed text, so the number 17 and the text " 17 " name the same trade
    // whatever the other fields hold.
    EXPECT_EQ(fingerprint(R"({"trade_id":17})"), "id:17");
    EXPECT_EQ(fingerprint(R"({"trade_id":" 17 ","profit":3})"), "id:17");
    // Nine separators between ten empty fields. An id of 0 or an empty text counts as no id and
    // falls back to this digest.
    const QString none = "fp:" + QString::fromLatin1(QCryptographicHash::hash("|||||||||", QCryptographicHash::Sha1).toHex());
    EXPECT_EQ(fingerprint(R"({})"), none);
    EXPECT_EQ(fingerprint(R"({"trade_id":0})"), none);
    EXPECT_EQ(fingerprint(R"({"trade_id":""})"), none);
    // The digest has its own field order: lot_size precedes close_price in the object below but
    // follows it here. An absent field is empty, null is "None", true is "True", and 1e16 becomes
    // "1e+16". Changing any of these forms would change the fingerprint of stored trades.
    const QByteArray fields = "XAU|buy|None|||||1e-05|True|1e+16";
    EXPECT_EQ(fingerprint(R"({"asset":"XAU","type":"buy","real_open_time":null,"lot_size":true,"close_price":1e-05,"profit":1e16})"),
              "fp:" + QString::fromLatin1(QCryptographicHash::hash(fields, QCryptographicHash::Sha1).toHex()));
    // The digest works on text, so 2 and 2.0 differ, as do an absent field and a null one.
    EXPECT_NE(fingerprint(R"({"open_price":2})"), fingerprint(R"({"open_price":2.0})"));
    EXPECT_NE(fingerprint(R"({})"), fingerprint(R"({"asset":null})"));
}

class LegacyScan : public ::testing::Test {
protected:
    void file(const QString& name, const std::string& text) { write_file(dir.path() + "/" + name, text); }
    // Both arguments are pasted in as raw JSON, so a test can pass a value of the wrong kind, such
    // as {} where a list belongs.
    static std::string account(const std::string& history, const std::string& positions) {
        return R"({"account":{"trade_history":)" + history + R"(,"positions":)" + positions + "}}";
    }
    QTemporaryDir dir;
};

TEST_F(LegacyScan, CountsEachOrderOnceOverAllFiles) {
    // The bare 7 in the history is ignored. Among the positions, 1 is already closed, " open" with
    // its leading blank is not taken as open, and neither are "closed" and null; 13 has no status
    // and counts as open.
    file("a.workspace.v2.json",
         account(R"([{"trade_id":"1","profit":10},{"trade_id":"2","profit":-5},{"trade_id":"3","profit":0},7])",
                 R"([{"trade_id":"1"},{"trade_id":"9","status":"OPEN"},{"trade_id":"10","status":" open"},
                     {"trade_id":"11","status":"closed"},{"trade_id":"12","status":null},{"trade_id":"13"}])"));
    // The number 1 matches the text "1" of the first file, so this trade is a duplicate. Profits
    // that are unreadable or of another type still leave their trades counted.
    file("b.workspace.v2.json",
         account(R"([{"trade_id":1,"profit":99},{"trade_id":"9","profit":"12.5"},{"trade_id":"4","profit":"abc"},
                     {"trade_id":"5","profit":true},{"trade_id":"6","profit":2.675}])",
                 R"({})"));
    // Broken JSON and a top-level array add nothing and, as the empty reports below show, are
    // passed over silently.
    file("broken.workspace.v2.json", "{\"account\":");
    file("array.workspace.v2.json", "[1,2]");
    // A history of the wrong kind does not spoil the file: its position 20 is still counted.
    file("history-object.workspace.v2.json", R"({"account":{"trade_history":{},"positions":[{"trade_id":"20"}]}})");
    // From here on no file may count: another version, a longer suffix, a subfolder and a name in
    // capitals. Each holds its own trade id, so a wrong match would raise the totals.
    file("c.workspace.v3.json", account(R"([{"trade_id":"30","profit":1}])", "[]"));
    file("d.workspace.v2.json.reset.tmp", account(R"([{"trade_id":"31","profit":1}])", "[]"));
    QDir(dir.path()).mkpath("sub");
    file("sub/e.workspace.v2.json", account(R"([{"trade_id":"32","profit":1}])", "[]"));
    file("Upper.WORKSPACE.V2.JSON", account(R"([{"trade_id":"33","profit":1}])", "[]"));

    std::vector<QString> reports;
    const GlobalTradeBaseline b = preload_global_trade_summary(dir.path(), [&](const QString& l) { reports.push_back(l); });
    // closed: 1, 2, 3, 9, 4, 5, 6; open besides: 13 and 20 (9 is open in one file and closed in the
    // other, whichever is listed first: one order). The upper-case name is another file here.
    EXPECT_EQ(b.total_trades, 7);
    // Seven closed orders plus the open 13 and 20.
    EXPECT_EQ(b.total_orders, 9);
    EXPECT_TRUE(reports.empty());
}

TEST_F(LegacyScan, ProfitsAreCoercedAndRoundedHalfEvenOnTheStoredValue) {
    // The text " 0.1 " reads as 0.1, true as 1, and the list and "x" as 0, giving 1.3 and three
    // wins. Without ids, the trades are told apart by the digest of their fields.
    file("a.workspace.v2.json",
         account(R"([{"profit":" 0.1 ","asset":"b"},{"profit":0.2,"asset":"c"},{"profit":true,"asset":"d"},
                     {"profit":[],"asset":"e"},{"profit":"x","asset":"f"}])",
                 "[]"));
    const GlobalTradeBaseline b = preload_global_trade_summary(dir.path());
    EXPECT_EQ(b.total_trades, 5);
    EXPECT_EQ(b.wins, 3);
    EXPECT_DOUBLE_EQ(b.profit, 1.3);
    QTemporaryDir other;
    // A separate folder keeps this trade out of the 1.3 above. As a double 2.675 is about
    // 2.67499999999999982, so it rounds to 2.67 and not 2.68.
    write_file(other.path() + "/a.workspace.v2.json", account(R"([{"profit":2.675}])", "[]"));
    EXPECT_DOUBLE_EQ(preload_global_trade_summary(other.path()).profit, 2.67);  // stored just below the half
    EXPECT_DOUBLE_EQ(preload_global_trade_summary(dir.path() + "/missing").profit, 0.0);
}

TEST_F(LegacyScan, AnUnreadableFileIsSkippedWithOneLine) {
    file("a.workspace.v2.json", account(R"([{"trade_id":"1","profit":1}])", "[]"));
    file("b.workspace.v2.json", account(R"([{"trade_id":"2","profit":1}])", "[]"));
    QFile::setPermissions(dir.path() + "/b.workspace.v2.json", QFileDevice::Permissions());
    QFile probe(dir.path() + "/b.workspace.v2.json");
    // Clearing the permissions does not stop every account, root for one, from reading the file.
    // The test would then have nothing to show, so it is skipped instead of failing.
    if (probe.open(QIODevice::ReadOnly)) GTEST_SKIP() << "running with rights that read any file";
    std::vector<QString> reports;
    const GlobalTradeBaseline b = preload_global_trade_summary(dir.path(), [&](const QString& l) { reports.push_back(l); });
    // The scan carries on past the unreadable file and keeps the trade from the other one.
    EXPECT_EQ(b.total_trades, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports.front().startsWith("skipped b.workspace.v2.json"));
}

// ---- texts ----

TEST(UsageTexts, DurationShort) {
    // Seconds are cut to whole minutes: 3599 is 59m, and 3725 is one hour and 125 seconds, so 1h
    // 02m. Minutes get two digits once there are hours, and hours run past 24 rather than turning
    // into days. Absent, negative and NaN values read as 0m.
    const std::pair<std::optional<double>, const char*> cases[] = {
        {0.0, "0m"},    {std::nullopt, "0m"}, {-5.0, "0m"},      {std::nan(""), "0m"},        {59.0, "0m"},
        {60.0, "1m"},   {3599.0, "59m"},      {3600.0, "1h 00m"}, {3661.0, "1h 01m"},         {3725.0, "1h 02m"},
        {90060.0, "25h 01m"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(format_duration_short(seconds), text) << text;
}

TEST(UsageTexts, QuickSessionCommentRules) {
    struct Case {
        const char* name;
        long long trades;
        double wr;
        double pnl;
        std::optional<UsageEntryFigures> previous;
        std::optional<UsageAverage> average;
        const char* vietnamese;
    };
    auto prev = [](double trades, double wr, double pnl) {
        UsageEntryFigures f;
        // Marks the figures as coming from a real entry.
        f.empty = false;
        f.trades = trades;
        f.win_rate = wr;
        f.profit = pnl;
        return f;
    };
    auto avg = [](double trades, double wr) {
        UsageAverage a;
        a.trades = trades;
        a.win_rate = wr;
        return a;
    };
    // The first rule that fits decides. No closed trades wins over all figures. A win rate 5
    // points above the previous run fits (60 - 55), 4.9 does not and falls to P/L; equal P/L falls
    // to the average. A previous run with 0.9 trades is ignored, although it would win on both
    // counts, so 54 is set against the average of 50.
    const Case cases[] = {
        {"no trades", 0, 90.0, 50.0, prev(3, 10, 0), avg(3, 10),
         "Phiên này chưa có lệnh đóng. Thời gian sử dụng vẫn đã được ghi nhận."},
        {"win rate up 5", 2, 60.0, 0.0, prev(3, 55, 10), std::nullopt, "Tỷ lệ thắng cao hơn phiên trước 5.0 điểm %."},
        {"P/L better", 2, 59.9, 10.01, prev(3, 55, 10), std::nullopt, "P/L tốt hơn phiên trước +0.01."},
        {"equal P/L tries the average", 2, 59.9, 10.0, prev(3, 55, 10), avg(0.5, 55.0),
         "Tỷ lệ thắng đang cao hơn mức trung bình 4.9 điểm %."},
        {"previous below one trade", 2, 54.0, 0.0, prev(0.9, 10, -100), avg(2, 50.0),
         "Tỷ lệ thắng đang cao hơn mức trung bình 4.0 điểm %."},
        {"loss", 2, 50.0, -0.01, std::nullopt, std::nullopt,
         "Một phiên âm vẫn là dữ liệu hữu ích. Hãy đối chiếu lại các lệnh vừa thực hiện."},
        {"zero profit", 2, 50.0, 0.0, std::nullopt, std::nullopt,
         "Phiên này đã được ghi nhận. So sánh sẽ rõ hơn khi bạn tích lũy thêm phiên."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UsageSessionRecord current;
        current.trades = c.trades;
        current.win_rate = c.wr;
        current.profit = c.pnl;
        EXPECT_EQ(derive_quick_session_comment(current, c.previous, c.average, nullptr), QString::fromUtf8(c.vietnamese));
    }
    // The language is shared by the whole process. It is set back below because later tests expect
    // the texts in "vi"; the EXPECT between does not leave the test, so the reset is reached.
    set_ui_language("en");
    UsageSessionRecord current;
    current.trades = 1;
    current.win_rate = 60.0;
    EXPECT_EQ(derive_quick_session_comment(current, prev(1, 50, 0), std::nullopt, nullptr),
              "Win rate improved by 10.0 percentage points versus the previous session.");
    set_ui_language("vi");
}

TEST(UsageTexts, PracticeModeKeyFirstRuleWins) {
    struct Case {
        const char* name;
        bool challenge;
        const char* fund_section;
        bool level;
        const char* mode;
        const char* expected;
    };
    // Order of the rules: the challenge flag, an enabled fund section, the level flag, then the
    // mode. The value "maybe" counts as not enabled, so the level decides.
    const Case cases[] = {
        {"challenge over level", true, nullptr, true, "Dễ", "challenge"},
        {"section enabled", false, "enabled = True\n", false, "", "challenge"},
        {"bad enabled is ignored", false, "enabled = maybe\n", true, "", "level"},
        {"level over reaction", false, "enabled = False\n", true, "Dễ", "level"},
        {"reaction", false, nullptr, false, "Dễ", "reaction"},
        {"empty mode is normal", false, nullptr, false, "", "free"},
        {"normal", false, nullptr, false, "Bình thường", "free"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ini::IniFile config = fund_config(c.fund_section);
        // The inputs hold a pointer to `config`, which therefore has to outlive them; both live
        // for one turn of the loop.
        PracticeModeInputs in{c.challenge, &config, c.level, QString::fromUtf8(c.mode)};
        EXPECT_EQ(practice_mode_key(in), c.expected);
    }
}

TEST(ChallengeStartupFigures, SettingsAndMetricsJoinedOrTheDefault) {
    // The summary comes through a callback, so a test can supply figures, none at all, or an
    // exception.
    const auto summary = [] { return std::optional<ChallengeSummaryFigures>(ChallengeSummaryFigures{1.5, 4, 75.0}); };
    const auto no_summary = [] { return std::optional<ChallengeSummaryFigures>(); };
    auto from = [](const char* lines) { return fund_config(lines); };
    {
        const ini::IniFile c = from("package = 5000 USD\nprofit_target = 10\ndaily_loss = 5\n"
                                    "max_drawdown = 10\nconsistency = 40\n");
        const ChallengeStartupFigures f = challenge_startup_data(&c, summary);
        EXPECT_EQ(f.package, "5000 USD");
        // Profit and win rate come from the summary, the four limits from the settings.
        EXPECT_EQ(std::vector<double>({f.profit_pct, f.target, f.daily_loss, f.max_dd, f.consistency, f.win_rate}),
                  std::vector<double>({1.5, 10.0, 5.0, 10.0, 40.0, 75.0}));
        EXPECT_EQ(f.trades, 4);
    }
    {
        // Keys present but empty are not an error: the package stays an empty text and the target
        // is 0.
        const ini::IniFile c = from("package =\nprofit_target =\ndaily_loss = 3\n");
        const ChallengeStartupFigures f = challenge_startup_data(&c, no_summary);
        EXPECT_EQ(f.package, "");
        EXPECT_EQ(f.target, 0.0);
        EXPECT_EQ(f.daily_loss, 3.0);
    }
    // The two failures differ. One unreadable number throws away everything, the summary's 1.5 and
    // 4 included; a missing section gives the dash for the package but keeps the summary's
    // figures.
    for (const char* broken : std::initializer_list<const char*>{"package = 5000 USD\nprofit_target = abc\n", nullptr}) {
        const ini::IniFile c = from(broken);
        const ChallengeStartupFigures f = challenge_startup_data(&c, summary);
        EXPECT_EQ(f.package, QString::fromUtf8("—"));
        EXPECT_EQ(f.profit_pct, broken ? 0.0 : 1.5);
        EXPECT_EQ(f.trades, broken ? 0 : 4);
    }
    const ini::IniFile c = from("package = P\n");
    // An exception from the callback must not escape, and the result is the full default: even the
    // readable package "P" gives way to the dash.
    EXPECT_EQ(challenge_startup_data(&c, []() -> std::optional<ChallengeSummaryFigures> { throw std::runtime_error("x"); })
                  .package,
              QString::fromUtf8("—"));
}

TEST(LevelConditionText, ValueTableAndFallback) {
    struct Case {
        const char* name;
        QVariant current;
        QVariant required;
        bool bar;
        const char* value;
        const char* label;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Times and counts are cut, not rounded: 59.9 gives 59 and 2.7 gives 2. Ratios and percentages
    // show two decimals. An unknown name serves as its own label and is formatted as a minimum. A
    // value that cannot become a whole number, such as "abc" or an infinite time, is shown raw and
    // without a unit.
    const Case cases[] = {
        {"time", 65, 120, true, "1h 05m / 2h", "Thời gian luyện tập"},
        {"time", 59.9, 120, false, "59 / 120 min", "Thời gian luyện tập"},
        {"min_trades", 3, 5, false, "3 / 5", "Số lệnh tối thiểu"},
        {"max_trades", 7, 10, false, "7 / ≤ 10", "Mốc số lệnh tối đa"},
        {"streak", 2.7, 3, false, "2 / ≤ 3", "Chuỗi thua hiện tại"},
        {"dd", 4.5, 10, false, "4.50% / ≤ 10.00%", "Sụt giảm vốn (DD)"},
        {"pf", 1.234, 1.5, false, "1.23 / ≥ 1.50", "Hệ số lợi nhuận (PF)"},
        {"pf", inf, 1.5, false, "inf / ≥ 1.50", "Hệ số lợi nhuận (PF)"},
        {"rr", 2, 1, false, "2.00 / ≥ 1.00", "Tỷ lệ lợi nhuận/rủi ro"},
        {"custom", 1, 2, false, "1.00 / ≥ 2.00", "custom"},
        {"min_trades", QString("abc"), 5, false, "abc / 5", "Số lệnh tối thiểu"},
        {"time", inf, 120, false, "inf / 120", "Thời gian luyện tập"},
    };
    for (const Case& c : cases) {
        // Traced by value, since several cases share a name.
        SCOPED_TRACE(c.value);
        const LevelMissionConditionRow row = format_level_condition(c.name, true, c.current, c.required, c.bar);
        EXPECT_EQ(row.value, QString::fromUtf8(c.value));
        EXPECT_EQ(row.label, QString::fromUtf8(c.label));
        // The verdict is the caller's and is passed through, not worked out from the figures: 3 of
        // 5 trades still reads as met here.
        EXPECT_TRUE(row.ok);
    }
    set_ui_language("en");
    EXPECT_EQ(format_level_condition("dd", false, 1, 2, false).label, "Drawdown (DD)");
    set_ui_language("vi");
}

TEST(ExitReviewProgress, ChallengeFirstThenTheLevelTable) {
    ReviewProgressInputs challenge;
    // Both flags are set, so the lines below also show that the challenge takes precedence over
    // the level.
    challenge.used_challenge = challenge.used_level = true;
    challenge.challenge_start_pct = 1.5;
    challenge.challenge_now_pct = 3.25;
    challenge.challenge_target = 10.0;
    challenge.challenge_start_id = "a";
    challenge.challenge_current_id = "a";
    EXPECT_EQ(exit_review_progress_line(challenge), QString::fromUtf8("Challenge: +1.50% → +3.25% · Target 10.00%"));
    // The start percentage belongs to challenge "a"; with "b" running, a line from start to now
    // would join two different challenges, so only the current figure is shown.
    challenge.challenge_current_id = "b";
    EXPECT_EQ(exit_review_progress_line(challenge), QString::fromUtf8("Challenge hiện tại: +3.25% / Target 10.00%"));
    // An unknown current id does not count as a change, so the start figure is used again.
    challenge.challenge_current_id.clear();
    EXPECT_EQ(exit_review_progress_line(challenge), QString::fromUtf8("Challenge: +1.50% → +3.25% · Target 10.00%"));
    challenge.challenge_start_pct.reset();
    EXPECT_EQ(exit_review_progress_line(challenge), QString::fromUtf8("Challenge hiện tại: +3.25% / Target 10.00%"));

    struct Case {
        std::optional<double> start_pct;
        std::optional<long long> start_level;
        long long end_level;
        long long end_pct;
        const char* line;
    };
    // A start percentage is compared only within the same level: 40% of LV2 says nothing about 12%
    // of LV3. With either start value missing, or a start level above the end level, the line
    // gives the current progress alone.
    const Case cases[] = {
        {40.0, 3, 3, 65, "LV3: 40% → 65%"},
        {40.0, 2, 3, 12, "Đã tiến từ LV2 → LV3 · LV3 hiện 12%"},
        {std::nullopt, 3, 3, 65, "LV3: 65% tiến độ"},
        {std::nullopt, std::nullopt, 3, 65, "LV3: 65% tiến độ"},
        {40.0, 4, 3, 65, "LV3: 65% tiến độ"},
    };
    for (const Case& c : cases) {
        ReviewProgressInputs level;
        level.used_level = level.has_level_snapshot = true;
        level.level_start_percent = c.start_pct;
        level.level_start_level = c.start_level;
        level.end_level = c.end_level;
        level.end_percent = c.end_pct;
        EXPECT_EQ(exit_review_progress_line(level), QString::fromUtf8(c.line));
    }
    // Using the level mode is not enough: without a snapshot there is no line at all, rather than
    // one filled with default figures.
    ReviewProgressInputs no_snapshot;
    no_snapshot.used_level = true;
    EXPECT_FALSE(exit_review_progress_line(no_snapshot));
    EXPECT_FALSE(exit_review_progress_line({}));
}

}  // namespace
}  // namespace tessaro::test
