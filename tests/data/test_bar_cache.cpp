/*
 * Checks how cached bar frames are named and how long they are kept. The key tests pin the text
 * built from path, timeframe, end, partial flag and bar limit, and the digests made from the same
 * values. The cache tests store frames of known estimated size and follow the entry order and the
 * byte total through lookups, stores and evictions.
 */
#include "data/bar_cache.h"

#include "bar_test_support.h"
#include "data/constants.h"
#include "platform/frame/compute.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using frame::Column;
using frame::Frame;
using frame::FramePtr;
using test::dt;

// An absent limit drops the last part of the text, while 0 and -3 are written as given. An absent
// end becomes None, and microseconds appear just when they are not zero.
TEST(CacheKey, TextAndDigest) {
    struct Case {
        std::optional<QString> path;
        const char* tf;
        std::optional<DateTime> end;
        bool partial;
        std::optional<int64_t> max_bars;
        const char* text;
    };
    // The zero character is joined in as a QChar because it would end a plain C string early.
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b.parquet");
    const Case cases[] = {
        {QStringLiteral("D:/data/XAUUSD.parquet"), "M5", dt(2024, 3, 4, 10, 15), true, 300,
         "XAUUSD_M5_2024-03-04T10:15:00_True_300"},
        {QStringLiteral("D:/data/XAUUSD.parquet"), "M5", dt(2024, 3, 4, 10, 15), true, std::nullopt,
         "XAUUSD_M5_2024-03-04T10:15:00_True"},
        {QStringLiteral("/d/XAUUSD.parquet"), "H1", dt(2024, 3, 4, 10, 15, 0, 250000), false, -3,
         "XAUUSD_H1_2024-03-04T10:15:00.250000_False_-3"},
        {QStringLiteral("/d/EURUSD__TESSARO.ksdt"), "W", std::nullopt, false, 0, "EURUSD__TESSARO_W_None_False_0"},
        {QString(), "M1", dt(2024, 3, 4), false, std::nullopt, "unknown_file_M1_2024-03-04T00:00:00_False"},
        {std::nullopt, "M1", dt(2024, 3, 4), false, std::nullopt, "unknown_file_M1_2024-03-04T00:00:00_False"},
        {nul, "M1", dt(2024, 3, 4), false, std::nullopt, "invalid_path_M1_2024-03-04T00:00:00_False"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cache_key_text(c.path, QString::fromLatin1(c.tf), c.end, c.partial, c.max_bars),
                  QString::fromLatin1(c.text));
    // The literal digests pin the exact key: a change to the text or to the hashing shows up here
    // even if keys still differ from one another.
    EXPECT_EQ(create_stable_cache_key(QStringLiteral("D:/data/XAUUSD.parquet"), QStringLiteral("M5"),
                                      dt(2024, 3, 4, 10, 15), true, 300),
              QStringLiteral("7042b35726982b12dfc0879d8d0f8b22"));
    EXPECT_EQ(create_stable_cache_key(QStringLiteral("D:/data/XAUUSD.parquet"), QStringLiteral("M5"),
                                      dt(2024, 3, 4, 10, 15), true),
              QStringLiteral("38d0df9a4ebf648dd0333426fd9df33b"));
    // Limits 5 and 10 both give 10 bars but are other requests; so is an end one microsecond off.
    const QString path = QStringLiteral("/d/XAUUSD.parquet");
    const auto base = create_stable_cache_key(path, QStringLiteral("M5"), dt(2024, 3, 4), false, 5);
    EXPECT_NE(base, create_stable_cache_key(path, QStringLiteral("M5"), dt(2024, 3, 4), false, 10));
    EXPECT_NE(base, create_stable_cache_key(path, QStringLiteral("M5"), dt(2024, 3, 4, 0, 0, 0, 1), false, 5));
}

// The last dot splits off the suffix, except when it starts or ends the name: ".hidden" and
// "file." stay whole, while "..parquet" gives ".".
TEST(CacheKey, PathStemAsAPathNamesIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"D:/data/XAUUSD.parquet", "XAUUSD"}, {"a/b.c.parquet", "b.c"}, {".hidden", ".hidden"}, {"dir/", "dir"},
        {"file.", "file."},                   {"x/..", ".."},           {"a/.", "a"},            {"..parquet", "."},
        {"/", ""},
    };
    for (const auto& [path, stem] : cases) EXPECT_EQ(path_stem(QString::fromLatin1(path)), QString::fromLatin1(stem)) << path;
}

// A frame whose size estimate is `rows` x 10 columns x 8 bytes; the columns share one buffer.
FramePtr frame_of_rows(int64_t rows) {
    // Even the datetime column holds floats here, which is enough since these tests look at size
    // and identity, not at bar values.
    const Column one = Column::from_float64("open", std::vector<double>(size_t(rows), 1.0));
    std::vector<Column> cols;
    for (const char* name : BAR_COLUMNS) cols.push_back(one.renamed(name));
    return Frame::make(std::move(cols));
}

QString key(char c) { return QString(QLatin1Char(c)); }

// Eight frames fill the cache to its item limit, so each later store must push out the entry used
// longest ago.
TEST(BarCache, LimitsAndLeastRecentlyUsedEviction) {
    BarCache cache;
    EXPECT_EQ(cache.max_cache_items, 8);
    EXPECT_EQ(cache.max_cache_memory, 104857600);
    EXPECT_EQ(cache.current_cache_memory, 0);

    const FramePtr small = frame_of_rows(10);  // 800 bytes
    for (char c = 'A'; c <= 'H'; ++c) {
        EXPECT_EQ(cache.lookup_cached(key(c)), nullptr);
        cache.store_in_cache(key(c), QStringLiteral("M5"), small);
    }
    EXPECT_EQ(cache.current_cache_memory, 8 * 800);
    EXPECT_EQ(cache.lookup_cached(key('A')).get(), small.get());  // the very frame stored
    cache.store_in_cache(key('I'), QStringLiteral("M5"), small);
    EXPECT_FALSE(cache.cache.contains(key('B')));
    EXPECT_TRUE(cache.cache.contains(key('A')));
    EXPECT_EQ(cache.cache.size(), 8u);
    EXPECT_EQ(cache.current_cache_memory, 8 * 800);
    std::vector<QString> order;
    // Entries run from least to most recently used, so A stands after H although it was stored
    // first.
    for (const auto& e : cache.cache.entries()) order.push_back(e.first);
    EXPECT_EQ(order, (std::vector<QString>{key('C'), key('D'), key('E'), key('F'), key('G'), key('H'), key('A'),
                                           key('I')}));

    // An empty result costs nothing but takes a place.
    cache.store_in_cache(key('J'), QStringLiteral("M5"), empty_bar_frame());
    EXPECT_FALSE(cache.cache.contains(key('C')));
    // C's 800 bytes leave and the empty frame adds none: 6400 - 800 = 5600, still with eight
    // entries.
    EXPECT_EQ(cache.current_cache_memory, 7 * 800);
    EXPECT_EQ(cache.cache.size(), 8u);

    cache.clear_cache();
    EXPECT_TRUE(cache.cache.empty());
    EXPECT_EQ(cache.current_cache_memory, 0);
}

TEST(BarCache, SizeRules) {
    BarCache cache;
    const FramePtr small = frame_of_rows(10);
    cache.store_in_cache(key('A'), QStringLiteral("M5"), small);
    // An M1 frame over 24 MiB is not stored; at exactly 24 MiB it is.
    const FramePtr big_m1 = frame_of_rows(MAX_CACHED_M1_FRAME_BYTES / 80 + 1);
    // With 80 bytes a row, 24 MiB divides into 314,572 whole rows; one more makes 25,165,840
    // bytes, 16 over the limit.
    cache.store_in_cache(key('B'), QStringLiteral("M1"), big_m1);
    EXPECT_FALSE(cache.cache.contains(key('B')));
    // The refused frame must leave the byte total alone, so just A's 800 bytes are counted.
    EXPECT_EQ(cache.current_cache_memory, 800);
    const FramePtr edge_m1 = frame_of_rows(MAX_CACHED_M1_FRAME_BYTES / 80);
    // The limit is not a multiple of 80, so the remainder of 64 bytes is taken off to match whole
    // rows.
    ASSERT_EQ(frame::estimate_dataframe_size(edge_m1), MAX_CACHED_M1_FRAME_BYTES - MAX_CACHED_M1_FRAME_BYTES % 80);
    cache.store_in_cache(key('C'), QStringLiteral("M1"), edge_m1);
    EXPECT_TRUE(cache.cache.contains(key('C')));
    // Another timeframe is stored whatever its size; over the limit it goes at once with all the rest.
    const FramePtr huge = frame_of_rows(104857600 / 80 + 1);
    // This frame is 80 bytes over the memory limit by itself. Dropping the older A and C cannot
    // bring the total under it, so eviction goes on until D is gone too.
    cache.store_in_cache(key('D'), QStringLiteral("H1"), huge);
    EXPECT_TRUE(cache.cache.empty());
    EXPECT_EQ(cache.current_cache_memory, 0);
}

}  // namespace
}  // namespace tessaro
