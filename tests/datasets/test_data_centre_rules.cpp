// The data centre's rules without widgets: size texts, the local file list, the server period of
// an entry, the newer-data check with its digest cache, and the status line.

#include "common/test_support.h"
#include "datasets/data_centre_rules.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessaro::test {
namespace {

TEST(DataCentreRules, SizeTexts) {
    // The unit is picked before rounding: 1048575 bytes is still below 1 MB and so reads "1024.0
    // KB". 1280 bytes is exactly 1.25 KB and prints as 1.2. GB is the largest unit here, with two
    // decimals, and a negative size counts as zero.
    const std::pair<long long, const char*> cases[] = {
        {0, "0 B"},           {-4, "0 B"},           {1023, "1023 B"},
        {1024, "1.0 KB"},     {1280, "1.2 KB"},      {1536, "1.5 KB"},
        {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {1073741823, "1024.0 MB"},
        {1073741824, "1.00 GB"}, {5905580032LL, "5.50 GB"}, {1099511627776LL, "1024.00 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(format_data_size(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(DataCentreRules, LocalFilesInNameOrder) {
    QTemporaryDir dir;
    for (const char* name : {"b.parquet", "A.parquet", "a_2.parquet", "a-1.parquet", "m2.parquet", "m10.parquet",
                             "GOLD.PARQUET", "x.tar.parquet", "x.csv", "x.parquet.bak"})
        write_file(dir.filePath(name), "abc");
    // A part inside a subfolder must not appear in the list, since only the folder itself is read.
    QDir(dir.path()).mkpath("tessaro/X/parts");
    write_file(dir.filePath("tessaro/X/parts/2024-01.parquet"), "x");
    QStringList rows;
    for (const LocalDataFile& f : local_data_files(dir.path()))
        rows << f.name + "|" + f.format + "|" + format_data_size(f.size_bytes);
    // Order ignores case but compares whole file names, extension included: "a-1.parquet" precedes
    // "A.parquet" because '-' sorts before '.'. Digits compare one by one, which puts m10 before
    // m2. Only the last suffix is cut off, so x.tar keeps its dot.
    EXPECT_EQ(rows, QStringList({"a-1|PARQUET|3 B", "A|PARQUET|3 B", "a_2|PARQUET|3 B", "b|PARQUET|3 B",
                                 "GOLD|PARQUET|3 B", "m10|PARQUET|3 B", "m2|PARQUET|3 B", "x.tar|PARQUET|3 B"}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(local_data_files(dir.filePath("missing")).empty());
}

QString bounds_text(const std::string& entry) {
    const json::Document doc = json::parse(entry);
    const auto [start, end] = server_bounds(&doc);
    const auto text = [](const OptDatasetTime& t) { return t ? dataset_iso_text(*t) : QStringLiteral("none"); };
    return text(start) + " " + text(end);
}

TEST(DataCentreRules, ServerBoundsPreferCoverageThenItems) {
    // The entry's own coverage wins even though its files reach further on both sides.
    EXPECT_EQ(bounds_text(R"({"coverage_start":"2024-02-01","coverage_end":"2024-03-31",
                              "files":[{"period":"2023-01"},{"period":"2025-01"}]})"),
              "2024-02-01T00:00:00 2024-03-31T00:00:00");
    // Each bound is settled separately: the start comes from the January item, while the stated
    // end stands although an April item exists.
    EXPECT_EQ(bounds_text(R"({"coverage_end":"2024-03-15","files":[{"period":"2024-01"},{"period":"2024-04"}]})"),
              "2024-01-01T00:00:00 2024-03-15T00:00:00");
    // The number 7 and month 13 are passed over without spoiling the rest; the earliest start and
    // the latest end of the remaining items are taken.
    EXPECT_EQ(bounds_text(R"({"files":[{"period":"2024-03"},7,{"period":"2024-01"},{"period":"2024-13"}]})"),
              "2024-01-01T00:00:00 2024-03-31T23:59:59.999999");
    EXPECT_EQ(bounds_text("{}"), "none none");
    EXPECT_EQ(bounds_text(R"({"files":[]})"), "none none");
}

// Starts each test with one local part, 2024-05, and a descriptor whose coverage ends on
// 2024-05-31. The tests vary the server's entry, and sometimes the local files, against that
// state.
class NewerData : public ::testing::Test {
protected:
    void SetUp() override {
        descriptor = dir.filePath("XAUUSD/XAUUSD__TESSARO.ksdt");
        // Also creates the descriptor's folder, so it has to come before both writes.
        QDir(dir.path()).mkpath("XAUUSD/parts");
        write_file(descriptor, R"({"coverage_end":"2024-05-31"})");
        write_file(dir.filePath("XAUUSD/parts/2024-05.parquet"), "part bytes");
        digest = QString::fromLatin1(
            QCryptographicHash::hash(QByteArrayLiteral("part bytes"), QCryptographicHash::Sha256).toHex());
    }
    bool newer(const std::string& meta) {
        const json::Document doc = json::parse(meta);
        // The cache lives as long as the test, so a second call can reuse digests from the first.
        return server_has_newer_data(descriptor, &doc, cache);
    }
    QTemporaryDir dir;
    QString descriptor;
    QString digest;
    PartDigestCache cache;
};

TEST_F(NewerData, DigestDecidesWhenGiven) {
    // Upper case here and the blanks around the value below show that the comparison ignores both.
    const std::string sha = digest.toUpper().toStdString();
    // A matching digest settles the question: the 2030 coverage end is not consulted, and the
    // absent April part does not count because it is not the newest.
    EXPECT_FALSE(newer(R"({"coverage_end":"2030-01-01","files":[{"file":"2024-04.parquet","period":"2024-04"},
        {"file":"2024-05.parquet","period":"2024-05","sha256":"  )" + sha + R"(  "}]})"));
    EXPECT_TRUE(newer(R"({"files":[{"file":"2024-05.parquet","period":"2024-05","sha256":"00"}]})"));
    // The newest is missing even though an older one is present.
    EXPECT_TRUE(newer(R"({"files":[{"file":"2024-05.parquet","period":"2024-05"},{"file":"2024-06.parquet","period":"2024-06"}]})"));
    // Of equal (period, file) pairs the later one is the newest.
    EXPECT_TRUE(newer(R"({"files":[{"file":"2024-05.parquet","period":"2024-05","sha256":")" + sha +
                      R"("},{"file":"2024-05.parquet","period":"2024-05","sha256":"ff"}]})"));
    // Neither item names a usable file, so there is nothing to compare.
    EXPECT_FALSE(newer(R"({"files":[{"file":""},{"period":"2024-05"}]})"));
}

TEST_F(NewerData, CoverageEndsDecideWithoutDigest) {
    // Without a sha256 the part's presence is not enough, and the coverage ends are compared
    // instead.
    const char* part = R"("files":[{"file":"2024-05.parquet","period":"2024-05"}])";
    EXPECT_FALSE(newer(std::string(R"({"coverage_end":"2024-05-31",)") + part + "}"));
    EXPECT_TRUE(newer(std::string(R"({"coverage_end":"2024-06-30",)") + part + "}"));
    // No stated end means no update. The end is not worked out from the May item, whose last
    // microsecond would lie after the descriptor's midnight.
    EXPECT_FALSE(newer(std::string("{") + part + "}"));
    write_file(descriptor, "not json");
    // An unreadable descriptor offers no local end to compare with, so the server counts as newer.
    EXPECT_TRUE(newer(std::string(R"({"coverage_end":"2024-05-31",)") + part + "}"));
    // No descriptor: nothing to update.
    QFile::remove(descriptor);
    EXPECT_FALSE(newer(std::string(R"({"coverage_end":"2030-01-01",)") + part + "}"));
}

TEST_F(NewerData, UnchangedPartIsHashedOnce) {
    const std::string meta = R"({"files":[{"file":"2024-05.parquet","period":"2024-05","sha256":")" +
                             digest.toStdString() + R"("}]})";
    EXPECT_FALSE(newer(meta));
    const long long once = cache.bytes_hashed();
    // "part bytes" is 10 bytes long, so the part was read exactly once.
    EXPECT_EQ(once, 10);
    EXPECT_FALSE(newer(meta));
    EXPECT_EQ(cache.bytes_hashed(), once);
    // Going from 10 to 16 bytes makes the cached digest stale without relying on the file time's
    // resolution.
    write_file(dir.filePath("XAUUSD/parts/2024-05.parquet"), "other part bytes");  // the size changes
    EXPECT_TRUE(newer(meta));
    EXPECT_GT(cache.bytes_hashed(), once);
}

TEST(DataCentreRules, StatusTexts) {
    EXPECT_EQ(server_status_text(""), "Đang chuẩn bị danh sách dữ liệu…");
    EXPECT_EQ(server_status_text("offline"), "Không kết nối được Server · dữ liệu đã tải vẫn dùng offline");
    // A state other than the empty one and "offline" is shown as it stands, which lets an error
    // message pass through.
    EXPECT_EQ(server_status_text("error"), "error");
}

}  // namespace
}  // namespace tessaro::test
