/*
 * Runs the strategy library's load, save and set-aside functions against real files and checks
 * both the returned records and the bytes left on disk. The tests share a fixture that gives each
 * one its own temporary folder with a single library path in it. Loading tests put raw bytes at
 * that path first, while the save test builds a library in memory and reads the file back.
 */
#include "persistence/strategy_library.h"

#include "common/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// ---- the library file ----

struct LibraryFile : ::testing::Test {
    QString path() const { return QDir(dir.path()).filePath("strategies.json"); }
    // Opening with WriteOnly truncates, so a test can call this repeatedly and no bytes of a
    // longer earlier text remain. A failed ASSERT here returns from this helper only; the calling
    // test runs on.
    void write(const QByteArray& bytes) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(LibraryFile, LoadCleansTheRecordsAndKeepsFileOrder) {
    // Names are trimmed before they are compared: " B " and "B" are one strategy, which keeps its
    // first place but takes the later value, lot_size 0.2. The blank name, the null config and the
    // entry that is no object are dropped, while "A", with no config at all, stays and gets an
    // empty one. That leaves B, then A.
    write("\xEF\xBB\xBF" R"({"version": 1, "strategies": {
        " B ": {"config": {"lot_size": 0.1}, "realtime_ui_update": "false", "note": "dropped"},
        "   ": {"config": {}},
        "A": {"realtime_ui_update": false, "updated_at": 5},
        "N": {"config": null},
        "X": 3,
        "B": {"config": {"lot_size": 0.2}, "realtime_ui_update": 0}}, "other": 1})");
    const StrategyLibraryLoad load = load_strategy_library(path());
    EXPECT_FALSE(load.unreadable);
    ASSERT_EQ(load.library.size(), 2u);
    EXPECT_EQ(load.library.entries()[0].first, QStringLiteral("B"));
    EXPECT_EQ(load.library.entries()[1].first, QStringLiteral("A"));
    const StrategyLibraryRecord& b = load.library.entries()[0].second;
    EXPECT_EQ(json::write(*b.config), R"({"lot_size":0.2})");
    EXPECT_FALSE(b.realtime_ui_update);
    const StrategyLibraryRecord& a = load.library.entries()[1].second;
    EXPECT_EQ(json::write(*a.config), "{}");
    EXPECT_FALSE(a.realtime_ui_update);
    EXPECT_EQ(a.updated_at, QStringLiteral("5"));
}

TEST_F(LibraryFile, OtherFormsAndUnreadableFiles) {
    struct Case {
        QByteArray text;
        size_t size;
        bool unreadable;
    };
    // Only text that cannot be parsed counts as unreadable. Valid JSON of an unexpected shape
    // loads as an empty library without the flag.
    const Case cases[] = {
        {R"({"S": {"config": {}}})", 1, false},
        {R"({"version": 1})", 0, false},
        {R"({"strategies": []})", 0, false},
        {"[]", 0, false},
        {"{not json", 0, true},
        {"\xFF\xFE{}", 0, true},
    };
    for (const Case& c : cases) {
        write(c.text);
        const StrategyLibraryLoad load = load_strategy_library(path());
        EXPECT_EQ(load.library.size(), c.size) << c.text.constData();
        EXPECT_EQ(load.unreadable, c.unreadable) << c.text.constData();
    }
    // A missing file is not an unreadable one, so there is nothing to set aside.
    QFile::remove(path());
    EXPECT_FALSE(load_strategy_library(path()).unreadable);
}

TEST_F(LibraryFile, SaveWritesTheFileFormAndAnUnreadableFileIsKeptAside) {
    StrategyLibrary library;
    StrategyLibraryRecord record;
    record.config = std::make_shared<json::Document>(json::parse(R"({"lot_size": 10.0, "rules": []})"));
    record.updated_at = QStringLiteral("2025-03-14T09:26:53");
    library.put(QStringLiteral("Chiến lược Việt"), record);
    library.put(QStringLiteral("Z"), StrategyLibraryRecord{std::make_shared<json::Document>(rapidjson::kObjectType), false, {}});
    // Putting an existing name again replaces its record in place: the expected text has it once,
    // still ahead of "Z".
    library.put(QStringLiteral("Chiến lược Việt"), record);
    save_strategy_library(path(), library);
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QString::fromUtf8(R"({
  "version": 1,
  "strategies": {
    "Chiến lược Việt": {
      "config": {
        "lot_size": 10.0,
        "rules": []
      },
      "realtime_ui_update": true,
      "updated_at": "2025-03-14T09:26:53"
    },
    "Z": {
      "config": {},
      "realtime_ui_update": false,
      "updated_at": ""
    }
  }
})"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"strategies.json"});

    write("{broken");
    // The caller supplies the stamp that ends the new name. The file is moved with its bytes
    // unchanged, so the library path is free afterwards.
    const QString kept = keep_unreadable_library(path(), QStringLiteral("20250314-092653"));
    EXPECT_TRUE(kept.endsWith(QStringLiteral("strategies.json.bad-20250314-092653")));
    QFile k(kept);
    ASSERT_TRUE(k.open(QIODevice::ReadOnly));
    EXPECT_EQ(k.readAll(), QByteArray("{broken"));
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(LibraryFile, AFailedSaveLeavesTheTargetAndNoTemporary) {
    // A folder in the library's place cannot be replaced by a file.
    QDir().mkpath(QDir(path()).filePath("kept"));
    EXPECT_FALSE(test::error_of([&] { save_strategy_library(path(), StrategyLibrary{}); }).isEmpty());
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_TRUE(QFileInfo::exists(QDir(path()).filePath("kept")));
    // Hidden files are listed too, so a leftover temporary with a dot name would also show. The
    // folder at the library's path is not counted, being no file.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
}  // namespace tessaro
