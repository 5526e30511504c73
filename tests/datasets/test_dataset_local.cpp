// Server datasets on disk: the descriptor's place and scan, the usage marks and the local
// coverage.

#include "common/test_support.h"
#include "datasets/dataset_local.h"
#include "support/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Keeps datasets and usage marks in two sibling folders of one temporary directory. Neither exists
// until a test writes into it, which lets tests cover the missing-folder case as well.
class DatasetLocal : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Has to follow `dir`, whose path the initialisers read.
    QString root = QDir(dir.path()).filePath("tessaro");
    QString state = QDir(dir.path()).filePath("state");

    // An empty `base` means the dataset root; tests pass `state` to plant usage files.
    void put(const QString& relative, const std::string& bytes, const QString& base = QString()) {
        const QString path = QDir(base.isEmpty() ? root : base).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        test::write_file(path, bytes);
    }
    // Dereferences the path without a check, so use it only with a symbol that yields one.
    QString usage_text(const QString& symbol) { return QString::fromStdString(test::read_file(*dataset_usage_path(state, symbol))); }
};

TEST_F(DatasetLocal, DescriptorPathKeepsCaseAndRefusesSymbolsThatLeaveTheRoot) {
    // Outer blanks are trimmed, case is kept and an inner dot is allowed.
    EXPECT_EQ(dataset_descriptor_path(root, " XAUUSD "), root + "/XAUUSD/XAUUSD__TESSARO.ksdt");
    EXPECT_EQ(dataset_descriptor_path(root, "xauusd"), root + "/xauusd/xauusd__TESSARO.ksdt");
    EXPECT_EQ(dataset_descriptor_path(root, "XAU.USD"), root + "/XAU.USD/XAU.USD__TESSARO.ksdt");
    // Refused are empty names, the two dot names, both kinds of slash, a drive colon and an inner
    // blank. Each would leave the symbol's folder or make an ambiguous name.
    for (const char* bad : {"", "  ", ".", "..", "../x", "/etc", "a/b", "a\\b", "C:x", "x y"})
        EXPECT_TRUE(dataset_descriptor_path(root, bad).isEmpty()) << bad;
    // An empty root must not turn into a path relative to the working directory.
    EXPECT_TRUE(dataset_descriptor_path(QString(), "XAUUSD").isEmpty());
}

TEST_F(DatasetLocal, ScanFindsDescriptorsOneFolderDown) {
    // The root has not been created yet; that counts as no datasets.
    EXPECT_TRUE(local_dataset_descriptors(root).empty());
    // A missing or empty `symbol` falls back to the file name, as here and for EUR, while a set
    // one is trimmed and wins over it: GBP is listed as OTHER.
    put("XAUUSD/XAUUSD__TESSARO.ksdt", "{}");
    put("EUR/EUR__TESSARO.ksdt", R"({"symbol":""})");
    put("GBP/GBP__TESSARO.ksdt", R"({"symbol":" OTHER "})");
    // From here on no file may be listed: broken JSON, JSON that is not an object, a byte order
    // mark, a name with nothing before the suffix, a file directly in the root, one two folders
    // down, and a wrong extension.
    put("BAD/BAD__TESSARO.ksdt", "{broken");
    put("LIST/LIST__TESSARO.ksdt", "[1]");
    put("BOM/BOM__TESSARO.ksdt", "\xEF\xBB\xBF{}");
    put("EMPTY/__TESSARO.ksdt", "{}");
    put("ROOT__TESSARO.ksdt", "{}");
    put("DEEP/a/DEEP__TESSARO.ksdt", "{}");
    put("TMP/TMP__TESSARO.tmp", "{}");
    QStringList symbols;
    for (const auto& entry : local_dataset_descriptors(root)) symbols << entry.symbol;
    // The order of the folder listing is not fixed, so only the set of symbols is compared.
    symbols.sort();
    EXPECT_EQ(symbols, QStringList({"EUR", "OTHER", "XAUUSD"}));
}

TEST_F(DatasetLocal, ScanKeepsTheFirstPlaceOfADuplicateAndTheLaterFile) {
    // Two folders claim the same symbol; `n` tells afterwards which file was kept.
    put("A/A__TESSARO.ksdt", R"({"symbol":"XAUUSD","n":1})");
    put("B/B__TESSARO.ksdt", R"({"symbol":"XAUUSD","n":2})");
    put("C/C__TESSARO.ksdt", "{}");
    const auto table = local_dataset_descriptors(root);
    // Three files but two entries, because the duplicate replaces an entry and adds none.
    ASSERT_EQ(table.size(), 2u);
    const auto xau = std::find_if(table.begin(), table.end(), [](const auto& e) { return e.symbol == "XAUUSD"; });
    const auto c = std::find_if(table.begin(), table.end(), [](const auto& e) { return e.symbol == "C"; });
    // Whichever of A and B the folder listing gave first holds the place; the other one's file wins.
    const bool a_first = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort).indexOf("A") <
                         QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort).indexOf("B");
    EXPECT_TRUE(xau->path.endsWith(a_first ? "B/B__TESSARO.ksdt" : "A/A__TESSARO.ksdt"));
    // Path and content have to come from the same file, so both are checked against the listing
    // order.
    EXPECT_EQ(json::find(*xau->meta, "n")->GetInt(), a_first ? 2 : 1);
    EXPECT_NE(c, table.end());
}

class UsageMarks : public DatasetLocal {
protected:
    // The trailing 999 microseconds must not show up in the stamp, which has whole seconds.
    FixedClock clock{DateTime::from_fields(2024, 6, 1, 10, 11, 12, 999)};
    // Declared after `clock`, which it refers to, so it is also released first.
    ScopedClock pinned{clock};
};

TEST_F(UsageMarks, FirstMarkWritesTheDatasetSectionExactly) {
    put("XAUUSD/XAUUSD__TESSARO.ksdt", R"({"symbol":"XAUUSD"})");
    mark_dataset_used(state, root + "/XAUUSD/XAUUSD__TESSARO.ksdt");
    // The whole text is compared, so key order, the blanks around '=' and the closing empty line
    // are all fixed.
    EXPECT_EQ(usage_text("XAUUSD"), "[Dataset]\nsource = server\nsymbol = XAUUSD\nused = true\n"
                                    "last_used_at = 2024-06-01T10:11:12Z\ndescriptor = XAUUSD__TESSARO.ksdt\n\n");
    // One mark leaves a single file, with no temporary copy beside it.
    EXPECT_EQ(QDir(state + "/usage").entryList(QDir::Files), QStringList({"XAUUSD__TESSARO.ini"}));
}

TEST_F(UsageMarks, LaterMarksKeepOtherSectionsAndKeys) {
    // Starts from a file that already has a foreign section, a foreign key and a `used` that has
    // to flip.
    put("usage/XAUUSD__TESSARO.ini", "[BacktestState]\nlast = 1\n\n[Dataset]\nextra = 7\nused = false\n", state);
    put("XAUUSD/XAUUSD__TESSARO.ksdt", R"({"symbol":" XAUUSD "})");
    mark_dataset_used(state, root + "/XAUUSD/XAUUSD__TESSARO.ksdt");
    // Existing keys keep their place and only change value, so `used` stays right after `extra`;
    // missing keys are added behind them. The symbol is stored trimmed.
    EXPECT_EQ(usage_text("XAUUSD"), "[BacktestState]\nlast = 1\n\n[Dataset]\nextra = 7\nused = true\nsource = server\n"
                                    "symbol = XAUUSD\nlast_used_at = 2024-06-01T10:11:12Z\n"
                                    "descriptor = XAUUSD__TESSARO.ksdt\n\n");
}

TEST_F(UsageMarks, WhatIsMarked) {
    // The extension may be in any case, but the __TESSARO suffix may not: in row B it is not cut
    // off and becomes part of the symbol. Broken JSON still marks under the file name, while valid
    // JSON that is not an object marks nothing. A symbol from the content that is no valid name,
    // or that points outside the folder, is not replaced by the file name.
    struct Row {
        const char* file;
        const char* content;
        const char* marked;  // the usage file's symbol, "" for nothing written
    } rows[] = {
        {"A/EURUSD__TESSARO.KSDT", "{}", "EURUSD"},
        {"B/eurusd__tessaro.ksdt", "{}", "eurusd__tessaro"},
        {"C/__TESSARO.ksdt", "{}", ""},
        {"D/GBPUSD__TESSARO.ksdt", "{broken", "GBPUSD"},
        {"E/AUDUSD__TESSARO.ksdt", "[1]", ""},
        {"F/X__TESSARO.ksdt", R"({"symbol":"%"})", ""},
        {"G/Y__TESSARO.ksdt", R"({"symbol":"../../evil"})", ""},
        {"H/Z__TESSARO.ksdt", R"({"symbol":"/abs/path"})", ""},
        {"I/data.parquet", "{}", ""},
    };
    for (const Row& row : rows) {
        // Removes the previous row's mark, which would otherwise be counted for this one.
        QDir(state).removeRecursively();
        put(row.file, row.content);
        mark_dataset_used(state, QDir(root).filePath(row.file));
        const QStringList written = QDir(state + "/usage").entryList(QDir::Files);
        if (*row.marked)
            EXPECT_EQ(written, QStringList(QString::fromUtf8(row.marked) + "__TESSARO.ini")) << row.file;
        else
            EXPECT_TRUE(written.isEmpty()) << row.file;
    }
    // No file at all, and no per-user folder to write into: nothing, and no failure.
    mark_dataset_used(state, root + "/none/NONE__TESSARO.ksdt");
    put("J/J__TESSARO.ksdt", "{}");
    mark_dataset_used(QString(), root + "/J/J__TESSARO.ksdt");
    // With an empty state folder a careless join would create "usage" in the working directory.
    EXPECT_FALSE(QFileInfo::exists("usage"));
}

TEST_F(UsageMarks, QueryTruthTable) {
    // Either source is enough: a descriptor with `used` true or a `last_used_at`, or a usage file
    // with a true word in any case. A BacktestState section counts as use even beside `used =
    // false`, but not beside a word that is no boolean. Section names are case-sensitive, and a
    // byte order mark makes the file unreadable. A broken descriptor does not hide a good usage
    // file.
    struct Row {
        const char* descriptor;  // nullptr: none
        const char* usage;       // nullptr: none
        bool used;
    } rows[] = {
        {nullptr, nullptr, false},
        {nullptr, "[Dataset]\nused = YES\n", true},
        {nullptr, "[Dataset]\nused = TRUE\n", true},
        {nullptr, "[Dataset]\nused = ON\n", true},
        {nullptr, "[Dataset]\nused = 1\n", true},
        {nullptr, "[Dataset]\nused = false\n", false},
        {nullptr, "[Dataset]\nused = no\n", false},
        {nullptr, "[Dataset]\nused = 0\n", false},
        {nullptr, "[Dataset]\nused = false\n[BacktestState]\nk = v\n", true},
        {nullptr, "[Dataset]\nused = maybe\n[BacktestState]\nk = v\n", false},
        {nullptr, "[Dataset]\nsymbol = X\n", false},
        {nullptr, "[dataset]\nused = true\n", false},
        {nullptr, "\xEF\xBB\xBF[Dataset]\nused = true\n", false},
        {nullptr, "key = before section\n", false},
        {R"({"last_used_at":"2024-01-01T00:00:00Z"})", nullptr, true},
        {R"({"used":true})", nullptr, true},
        {R"({"used":false,"last_used_at":null})", nullptr, false},
        {"{broken", "[Dataset]\nused = true\n", true},
    };
    for (const Row& row : rows) {
        // Both folders are cleared, since a leftover descriptor or usage file could answer for the
        // next row.
        QDir(state).removeRecursively();
        QDir(root).removeRecursively();
        if (row.descriptor) put("XAUUSD/XAUUSD__TESSARO.ksdt", row.descriptor);
        if (row.usage) put("usage/XAUUSD__TESSARO.ini", row.usage, state);
        EXPECT_EQ(dataset_is_used(root, state, " XAUUSD "), row.used)
            << (row.descriptor ? row.descriptor : "-") << " | " << (row.usage ? row.usage : "-");
    }
    // The planted file is exactly what the symbol ".." would lead to, so the false below comes
    // from refusing the symbol, not from a missing file.
    put("usage/..__TESSARO.ini", "[Dataset]\nused = true\n", state);
    EXPECT_FALSE(dataset_is_used(root, state, ".."));
    EXPECT_FALSE(dataset_usage_path(state, "../x"));
    EXPECT_FALSE(dataset_usage_path(QString(), "XAUUSD"));
}

TEST_F(DatasetLocal, CoverageTable) {
    // `parts_dir` names another folder, yet the rows below find their files in parts/, so that key
    // has no say here.
    const char* descriptor_with_coverage =
        R"({"coverage_start":"2024-01-01","coverage_end":"2024-02-01","parts_dir":"elsewhere",
            "files":[{"file":"X_2024_03.parquet"}]})";
    // The server's items are used first, but only those whose file is in parts/. If they give no
    // bounds, the descriptor's items are tried the same way, and its stated coverage comes last.
    // That is why the March file beats the January coverage in the row with an empty list. Only
    // the last component of `file` is looked up, so "2024/X_2024_05.parquet" matches
    // X_2024_05.parquet. An item with an impossible month, or with an offset that cannot be
    // compared, is dropped alone and the others still count.
    struct Row {
        const char* name;
        const char* remote;        // nullptr: none
        const char* descriptor;    // nullptr: none
        QStringList present;       // files in parts/
        const char* start;
        const char* end;
    } rows[] = {
        {"nothing", nullptr, nullptr, {}, "none", "none"},
        {"two months present", R"({"files":[{"period":"2024-04","file":"a.parquet"},{"period":"2024-05","file":"b.parquet"}]})",
         nullptr, {"a.parquet", "b.parquet"}, "2024-04-01T00:00:00", "2024-05-31T23:59:59.999999"},
        {"parts missing: the descriptor's coverage", R"({"files":[{"period":"2024-04","file":"a.parquet"}]})",
         descriptor_with_coverage, {}, "2024-01-01T00:00:00", "2024-02-01T00:00:00"},
        {"entry without files: the descriptor's", R"({"files":[]})", descriptor_with_coverage, {"X_2024_03.parquet"},
         "2024-03-01T00:00:00", "2024-03-31T23:59:59.999999"},
        {"folder part in file", R"({"files":[{"file":"2024/X_2024_05.parquet"}]})", nullptr, {"X_2024_05.parquet"},
         "2024-05-01T00:00:00", "2024-05-31T23:59:59.999999"},
        {"end only", R"({"files":[{"file":"a.parquet","coverage_end":"2024-05-02"}]})", nullptr, {"a.parquet"}, "none",
         "2024-05-02T00:00:00"},
        {"no bounds: the descriptor decides", R"({"files":[{"file":"plain.parquet"}]})", descriptor_with_coverage,
         {"plain.parquet"}, "2024-01-01T00:00:00", "2024-02-01T00:00:00"},
        {"a .part file does not count", R"({"files":[{"period":"2024-04","file":"a.parquet"}]})", nullptr,
         {"a.parquet.part"}, "none", "none"},
        {"broken descriptor", nullptr, "{broken", {}, "none", "none"},
        {"an item whose month makes no date is left out",
         R"({"files":[{"period":"2024-13","file":"a.parquet"},{"period":"2024-04","file":"b.parquet"}]})", nullptr,
         {"a.parquet", "b.parquet"}, "2024-04-01T00:00:00", "2024-04-30T23:59:59.999999"},
        {"an item that cannot be ordered is left out",
         R"({"files":[{"period":"2024-04","file":"a.parquet"},{"coverage_start":"2024-01-01T00:00:00Z","file":"b.parquet"}]})",
         nullptr, {"a.parquet", "b.parquet"}, "2024-04-01T00:00:00", "2024-04-30T23:59:59.999999"},
    };
    const auto show = [](const OptDatasetTime& t) { return t ? dataset_iso_text(*t) : QStringLiteral("none"); };
    for (const Row& row : rows) {
        QDir(root).removeRecursively();
        // Creates parts/ even for rows that put nothing in it, so an empty folder is what they
        // test.
        QDir().mkpath(root + "/XAUUSD/parts");
        if (row.descriptor) put("XAUUSD/XAUUSD__TESSARO.ksdt", row.descriptor);
        for (const QString& f : row.present) put("XAUUSD/parts/" + f, "x");
        // Stays empty when the row has no server entry, which the call below passes on as a null
        // pointer.
        std::optional<json::Document> remote;
        if (row.remote) remote = json::parse(row.remote);
        const auto [s, e] = dataset_local_coverage(root, "XAUUSD", remote ? &*remote : nullptr);
        EXPECT_EQ(show(s), QString::fromUtf8(row.start)) << row.name;
        EXPECT_EQ(show(e), QString::fromUtf8(row.end)) << row.name;
    }
}

}  // namespace
}  // namespace tessaro
