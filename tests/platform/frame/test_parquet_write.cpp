// Writing Parquet files: every column type and codec reads back exactly, statistics bound each
// row group, and a failed write leaves the target as it was.
#include "platform/frame/parquet.h"
#include "platform/frame/parquet_test_support.h"

#include "common/test_support.h"
#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace tessaro::frame::test {
namespace {

using parquet::Compression;
using parquet::WriteOptions;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Every writable type, with nulls in some columns, NaN, empty and non-ASCII text.
FramePtr sample(int64_t rows) {
    // The columns differ on purpose in what they stress. A valid NaN falls on rows 5, 102, 199 and
    // so on, while some_null marks rows 3, 10, 17 and so on as null. Row 199 is both, so a null
    // must hide the NaN stored under it.
    std::vector<double> f64;
    std::vector<float> f32;
    std::vector<int64_t> i64, ms, us, ns;
    std::vector<int32_t> i32, days;
    std::vector<uint8_t> flags;
    std::vector<std::string> text, symbol;
    std::vector<bool> some_null, valid;
    for (int64_t i = 0; i < rows; ++i) {
        f64.push_back(i % 97 == 5 ? NaN : 2000.0 + double(i % 1000) * 0.01);
        f32.push_back(float(i % 13) * 0.5f);
        // Starts at -7, so the first row is negative. From row 2148 on the values no longer fit in
        // 32 bits, which the 20000-row sample reaches.
        i64.push_back(i * 1'000'003 - 7);
        i32.push_back(int32_t(i % 1000) - 500);
        flags.push_back(uint8_t(i % 3 == 0));
        // The day moves on once per 100 rows, so this column is long runs of one value, unlike the
        // times below, which change on each row.
        days.push_back(int32_t(19000 + i / 100));
        us.push_back(1'704'240'000'213'000 + i * 1'234);
        ms.push_back(1'704'240'000'213 + i);
        // Steps of 999 ns are not whole microseconds: row 1 ends in 999, so a writer that stored a
        // coarser unit would lose digits and fail the comparison.
        ns.push_back(1'704'240'000'213'000'000 + i * 999);
        // Empty and null must stay apart: row 0 is a valid empty string, row 10 is an empty string
        // under a null. The other rows repeat 45 texts, few enough for a dictionary to pay off.
        text.push_back(i % 10 == 0 ? "" : "giá " + std::to_string(i % 50));
        symbol.push_back(i % 2 ? "XAUUSD" : "EURUSD");
        some_null.push_back(i % 7 != 3);
        valid.push_back(true);
    }
    // Columns built without some_null have no nulls, so both kinds are written. The "ns" column
    // passes {} for the time zone only to reach the validity argument after it, and "utc" holds
    // the same counts as "datetime" but carries a zone, which must survive in the schema.
    return Frame::make({
        Column::from_datetime("datetime", us, TimeUnit::Microseconds),
        Column::from_float64("bid", f64, some_null),
        Column::from_float32("volume", f32, some_null),
        Column::from_int64("count", i64),
        Column::from_int32("offset", i32, some_null),
        Column::from_bool("flag", flags, some_null),
        Column::from_text("note", text, some_null),
        Column::from_text("symbol", symbol),
        Column::from_date("day", days),
        Column::from_datetime("ms", ms, TimeUnit::Milliseconds),
        Column::from_datetime("ns", ns, TimeUnit::Nanoseconds, {}, some_null),
        Column::from_datetime("utc", us, TimeUnit::Microseconds, "UTC"),
    });
}

// googletest builds a new fixture for each test, so each one gets its own empty directory, removed
// with the fixture. Tests can therefore reuse file names and count directory entries without
// seeing each other's files.
class ParquetWrite : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return QDir(_dir.path()).filePath(QString::fromStdString(name)).toStdString(); }
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also show
    // up.
    QStringList entries() const { return QDir(_dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir _dir;
};

TEST_F(ParquetWrite, EveryTypeAndCodecReadsBack) {
    const FramePtr frame = sample(1000);
    for (Compression codec : {Compression::Uncompressed, Compression::Snappy, Compression::Gzip, Compression::Zstd,
                              Compression::Lz4Raw, Compression::Brotli})
        for (bool dictionary : {false, true})
            for (int64_t group : {int64_t(1) << 20, int64_t(333)}) {
                SCOPED_TRACE(::testing::Message() << int(codec) << " dict " << dictionary << " group " << group);
                WriteOptions options;
                options.compression = codec;
                options.dictionary = dictionary;
                options.row_group_size = group;
                // The name is the same in all 24 combinations, so after the first one each write
                // replaces an existing file. The entry check after the loops relies on this.
                const std::string file = path("ticks.parquet");
                parquet::write_file(*frame, file, options);
                const auto reader = parquet::Reader::open(file);
                // Rounds up: with groups of 333 it is (1000 + 332) / 333 = 4, the last group
                // holding a single row; with 1 << 20 all rows fit in one group.
                EXPECT_EQ(reader->info().row_groups.size(), size_t((1000 + group - 1) / group));
                EXPECT_EQ(reader->info().schema, frame->schema());
                // An empty string means no difference. The sample has valid NaN in "bid", so this
                // can only pass when the comparison takes two NaN in the same place as equal.
                EXPECT_EQ(frame_difference(*parquet::read_file(file), *frame), "");
            }
    EXPECT_EQ(entries(), QStringList{"ticks.parquet"});  // no temporary file left behind
}

TEST_F(ParquetWrite, ManyPagesAndAFullDictionary) {
    // Over a million doubles make several pages; unique long texts overflow the dictionary,
    // which then falls back to plain values.
    const int64_t rows = 300'000;
    std::vector<double> v(static_cast<size_t>(rows));
    std::vector<std::string> t(static_cast<size_t>(rows));
    for (int64_t i = 0; i < rows; ++i) {
        v[size_t(i)] = std::sin(double(i));
        // The number alone makes each text unique, and 0 to 16 trailing x vary the length. Row 18
        // gives "value 142542x". No text repeats, so a dictionary grows with each row and saves
        // nothing.
        t[size_t(i)] = "value " + std::to_string(i * 7919) + std::string(size_t(i % 17), 'x');
    }
    const FramePtr frame = Frame::make({Column::from_float64("v", v), Column::from_text("t", t)});
    WriteOptions options;
    // Set explicitly so that the test does not hang on the default.
    options.dictionary = true;
    parquet::write_file(*frame, path("big.parquet"), options);
    EXPECT_EQ(frame_difference(*parquet::read_file(path("big.parquet")), *frame), "");
}

TEST_F(ParquetWrite, StatisticsBoundEachRowGroup) {
    const FramePtr frame = sample(1000);
    WriteOptions options;
    options.row_group_size = 250;
    parquet::write_file(*frame, path("s.parquet"), options);
    const auto reader = parquet::Reader::open(path("s.parquet"));
    for (size_t g = 0; g < 4; ++g) {
        // The expected bounds are worked out from the source frame, not from the file read back,
        // so an error shared by writer and reader cannot hide. Group g must hold rows g * 250 up
        // to, but not including, (g + 1) * 250.
        const FramePtr part = frame->slice(int64_t(g) * 250, 250);
        for (size_t c = 0; c < frame->width(); ++c) {
            const Column& col = part->column(c);
            const auto& stats = reader->info().row_groups[g].columns[c];
            SCOPED_TRACE(col.name());
            EXPECT_EQ(stats.null_count, col.null_count());
            // ASSERT rather than EXPECT, because the lines below dereference both bounds. It holds
            // since each column has at least one usable value in each group of 250 rows.
            ASSERT_TRUE(stats.min_value && stats.max_value);
            EXPECT_EQ(stats.min_value->type, col.type());
            // The bounds are the smallest and largest non-null, non-NaN values.
            Scalar lo, hi;
            bool any = false;
            for (int64_t i = 0; i < col.size(); ++i) {
                if (col.is_null(i) || (col.type().is_float() && std::isnan(col.as_double(i)))) continue;
                const Scalar s = col.get(i);
                // Texts compare byte by byte, not by the number in them: in the first group the
                // smallest is "" from row 0 and the largest is "giá 9", although "giá 49" occurs
                // too. The rest compare as doubles; near 1.7e18 doubles lie 256 apart, so
                // nanosecond rows 999 apart still keep their order.
                auto less = [&](const Scalar& a, const Scalar& b) {
                    if (col.type().id == TypeId::Text) return std::get<std::string>(a.value) < std::get<std::string>(b.value);
                    return a.as_double() < b.as_double();
                };
                // lo and hi hold nothing until the first usable value, so any must be tested
                // before less() reads them.
                if (!any || less(s, lo)) lo = s;
                if (!any || less(hi, s)) hi = s;
                any = true;
            }
            // Text has no numeric form, so its bounds are compared as whole scalars.
            if (col.type().id == TypeId::Text) {
                EXPECT_EQ(*stats.min_value, lo);
                EXPECT_EQ(*stats.max_value, hi);
            } else {
                EXPECT_EQ(stats.min_value->as_double(), lo.as_double());
                EXPECT_EQ(stats.max_value->as_double(), hi.as_double());
            }
        }
    }
    // Writes over the same file. Column 0 has no nulls or NaN, so with statistics on it would have
    // a bound; a missing one can only come from the option.
    options.statistics = false;
    parquet::write_file(*frame, path("s.parquet"), options);
    EXPECT_FALSE(parquet::Reader::open(path("s.parquet"))->info().row_groups[0].columns[0].min_value);
}

TEST_F(ParquetWrite, EmptyFrameAndZstdLevel) {
    // With no rows the frame still has its twelve typed columns, so the file has to carry the
    // schema without any data to infer it from.
    const FramePtr empty = sample(0);
    parquet::write_file(*empty, path("e.parquet"));
    const FramePtr back = parquet::read_file(path("e.parquet"));
    EXPECT_EQ(back->height(), 0);
    EXPECT_EQ(back->schema(), empty->schema());

    // The codec is left at its default, so the size comparison passes only if that codec heeds
    // compression_level. The repeating sample of 20000 rows gives the levels room to differ.
    const FramePtr frame = sample(20000);
    WriteOptions fast, strong;
    fast.compression_level = 1;
    strong.compression_level = 19;
    parquet::write_file(*frame, path("fast.parquet"), fast);
    parquet::write_file(*frame, path("strong.parquet"), strong);
    EXPECT_LT(QFileInfo(QString::fromStdString(path("strong.parquet"))).size(),
              QFileInfo(QString::fromStdString(path("fast.parquet"))).size());
}

TEST_F(ParquetWrite, AFailedWriteLeavesTheTargetAsItWas) {
    const std::string target = path("keep.parquet");
    parquet::write_file(*sample(10), target);
    // The bytes are kept rather than a decoded frame, so the final check also catches a rewrite
    // that holds equal data.
    const std::string before = tessaro::test::read_file(QString::fromStdString(target));

    // Returns an empty string when the write succeeds, so a write that should have been refused
    // shows up as a text mismatch. Each call aims at the existing target, which is what puts that
    // file at stake.
    const auto error_of = [&](const Frame& frame, const WriteOptions& options = {}) -> std::string {
        try {
            parquet::write_file(frame, target, options);
        } catch (const Error& e) {
            return e.what();
        }
        return {};
    };
    const std::string prefix = "Không ghi được file Parquet " + target + ": ";
    const FramePtr zoned = Frame::make({Column::from_datetime("t", {1, 2}, TimeUnit::Microseconds, "Asia/Ho_Chi_Minh")});
    EXPECT_EQ(error_of(*zoned),
              prefix + "cột t có kiểu Datetime(us, Asia/Ho_Chi_Minh), chỉ ghi được thời gian không múi giờ hoặc UTC");
    const FramePtr nulls = Frame::make({Column::nulls("n", DataType::null_type(), 3)});
    EXPECT_EQ(error_of(*nulls), prefix + "cột n chỉ có giá trị rỗng, không có kiểu để ghi");
    WriteOptions bad;
    bad.row_group_size = 0;
    EXPECT_EQ(error_of(*sample(3), bad), prefix + "số dòng mỗi nhóm dòng phải lớn hơn 0");

    // Checked once after all three refusals: none of them may have changed the target or left
    // another file beside it.
    EXPECT_EQ(tessaro::test::read_file(QString::fromStdString(target)), before);
    EXPECT_EQ(entries(), QStringList{"keep.parquet"});

    // The parent directory does not exist, so this write fails on the file system and not on the
    // frame or the options.
    const std::string nowhere = path("missing/x.parquet");
    try {
        parquet::write_file(*sample(3), nowhere);
        FAIL();
    } catch (const Error& e) {
        // rfind with position 0 tests for a prefix only. The reason after the colon is left open,
        // unlike in the exact matches above.
        EXPECT_EQ(std::string(e.what()).rfind("Không ghi được file Parquet " + nowhere + ": ", 0), 0u) << e.what();
    }
}

}  // namespace
}  // namespace tessaro::frame::test
