// Reading Parquet files written by other engines: the tick files of Polars and DuckDB against
// what Polars reads from them, and the flat files of the Apache Parquet test corpus.
#include "platform/frame/parquet.h"
#include "platform/frame/parquet_test_support.h"

#include "platform/frame/calendar.h"
#include "platform/frame/lazy_frame.h"
#include "platform/frame/parquet_source_p.h"
#include "platform/frame/thread_pool.h"
#include "platform/frame/csv.h"

#include "common/test_support.h"
#include "platform/base/error.h"
#include "support/json.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>

namespace tessaro::frame::test {
namespace {

using parquet::Reader;
using parquet::read_file;

// ---- tick files ----

// Polars sums a float chunk in blocks of 128 combined pairwise, the leftover at the end summed
// on its own and nulls counted as zero; a chunk per row group. Summing the same way makes the
// figures of expected.json exact.
double block_sum(const double* v, size_t n) {
    // Adds strictly from left to right, since rounding depends on the order of the additions; n of
    // 0 gives 0, which covers a chunk with no leftover.
    double s = 0;
    for (size_t i = 0; i < n; ++i) s += v[i];
    return s;
}
// Splits in half until a piece has at most 128 values, then adds the two halves' sums on the way
// back up. A piece need not be exactly 128 long: 4992 values halve through 2496, 1248, 624, 312
// and 156 down to pieces of 78.
double pairwise(const double* v, size_t n) {
    if (n <= 128) return block_sum(v, n);
    // The right half takes n - n / 2, so an odd length loses nothing: 129 values split into 64 and
    // 65.
    return pairwise(v, n / 2) + pairwise(v + n / 2, n - n / 2);
}
// The sum of one column of one row group. The values are copied out first so that nulls can be
// replaced and the block sums can run over a plain array.
double chunk_sum(const Column& c) {
    std::vector<double> v(size_t(c.size()));
    // The null test has to come before the value is taken: a null bid holds NaN in its slot, and
    // one NaN would turn the whole sum into NaN.
    for (int64_t i = 0; i < c.size(); ++i) v[size_t(i)] = c.is_null(i) ? 0.0 : c.as_double(i);
    // Rounds down to a multiple of 128: 5000 rows give a main part of 4992 and a leftover of 8.
    // Below 128 rows the main part is 0 and everything goes through the leftover sum.
    const size_t main = v.size() / 128 * 128;
    return (main > 0 ? pairwise(v.data(), main) : 0.0) + block_sum(v.data() + main, v.size() - main);
}
// Reads the file one row group at a time, because the bounds of the chunks decide how the
// additions are grouped. Summing the whole column in one go could differ in the last bits and fail
// the exact comparison.
double polars_sum(const Reader& reader, int column) {
    double total = 0;
    // Totals are added in file order. The projection names one column, so it sits at position 0 of
    // the frame whatever its index in the file.
    for (size_t g = 0; g < reader.info().row_groups.size(); ++g)
        total += chunk_sum(reader.read_row_group(int(g), {column})->column(size_t(0)));
    return total;
}

// "DataType(Datetime(us,UTC))" -> "Datetime(us, UTC)", as the frame names the type.
std::string frame_type_name(std::string polars) {
    // "DataType(" is 9 characters and the closing parenthesis one more, hence 9 and 10:
    // "DataType(Float64)" becomes "Float64". The input must carry this wrapper.
    polars = polars.substr(9, polars.size() - 10);
    const size_t comma = polars.find(',');
    // A type without a comma has no second parameter to reformat and is returned as unwrapped.
    if (comma == std::string::npos) return polars;
    // Takes what lies between the comma and the final parenthesis. "Datetime(us,UTC)" gives "UTC",
    // while "Datetime(us,)" gives an empty zone and so ends up as "Datetime(us)".
    const std::string zone = polars.substr(comma + 1, polars.size() - comma - 2);
    return polars.substr(0, comma) + (zone.empty() ? ")" : ", " + zone + ")");
}

// Brings a time to microseconds whatever unit the file stored, so files of different units compare
// against one figure. It reads the raw slot without a null test, so the row must hold a value.
// Nanoseconds are cut toward zero: 1999 becomes 1.
int64_t to_micros(const Column& c, int64_t row) {
    const int64_t v = c.i64()[size_t(row)];
    switch (c.type().unit) {
        case TimeUnit::Milliseconds: return v * 1000;
        case TimeUnit::Nanoseconds: return v / 1000;
        case TimeUnit::Microseconds: return v;
    }
    // Reached when the unit is none of the three cases; the value then passes through unscaled.
    return v;
}

// "2024-01-03T00:00:00.213" as microseconds.
int64_t parse_micros(const std::string& t) {
    // Starting from zero matters: sscanf leaves the fields it does not reach untouched, so a date
    // without a time counts as midnight.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::sscanf(t.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    int64_t frac = 0;
    const size_t dot = t.find('.');
    if (dot != std::string::npos) {
        std::string digits = t.substr(dot + 1);
        // Makes the fraction exactly six digits before it is read as a whole number: "213" becomes
        // "213000", that is 213000 microseconds, and digits past the sixth are dropped.
        digits.resize(6, '0');
        frac = std::stoll(digits);
    }
    // Days, hours and minutes are folded into minutes, then scaled by 60'000'000; seconds and
    // fraction are added after that. For 2024-01-03T00:00:00.213, day 19725 since 1970 gives
    // 1704240000000000, and the fraction makes it 1704240000213000.
    return ((days_from_civil(y, unsigned(mo), unsigned(d)) * 24 + h) * 60 + mi) * 60'000'000LL + s * 1'000'000LL + frac;
}

// The parameter is the name of a folder under "parquet/" that holds the tick files and their
// expected.json.
class TickFixtures : public ::testing::TestWithParam<std::string> {};

// expected.json drives the test: its keys are file names and its values the figures for that file.
// A file absent from it is not read here.
TEST_P(TickFixtures, ReadToWhatPolarsReads) {
    const std::string folder = "parquet/" + GetParam() + "/";
    const json::Document expected = json::parse(tessaro::test::read_file(
        QString::fromStdString(parquet_data(folder + "expected.json"))));
    // Guards against a short or empty expected.json, with which the loop below would pass while
    // checking little or nothing.
    ASSERT_GE(expected.MemberCount(), 11u);
    for (auto it = expected.MemberBegin(); it != expected.MemberEnd(); ++it) {
        const std::string file = it->name.GetString();
        SCOPED_TRACE(folder + file);
        const json::Value& e = it->value;
        // The file is opened twice over: the reader gives access to single row groups for the
        // sums, and the frame holds all rows for the other checks.
        const auto reader = Reader::open(parquet_data(folder + file));
        const FramePtr frame = read_file(parquet_data(folder + file));
        // Height and width are asserted, not merely expected, because the column loop and the
        // first and last row below index by them.
        ASSERT_EQ(frame->height(), e["rows"].GetInt64());
        ASSERT_EQ(frame->width(), e["columns"].Size());
        for (rapidjson::SizeType c = 0; c < e["columns"].Size(); ++c) {
            EXPECT_EQ(frame->column(c).name(), e["columns"][c].GetString());
            EXPECT_EQ(frame->column(c).type().to_string(), frame_type_name(e["dtypes"][c].GetString()));
        }
        const Column& time = frame->column("datetime");
        // The times are stored as text in the JSON, so the computed number is turned into text for
        // the comparison.
        EXPECT_EQ(std::to_string(to_micros(time, 0)), e["first_datetime_us"].GetString());
        EXPECT_EQ(std::to_string(to_micros(time, time.size() - 1)), e["last_datetime_us"].GetString());
        // Compared with == on doubles and no tolerance, which holds up only while polars_sum adds
        // in the same order as the engine that made the figure. Columns 1, 2 and 3 are bid, ask
        // and volume.
        EXPECT_EQ(polars_sum(*reader, 1), e["bid_sum"].GetDouble());
        EXPECT_EQ(polars_sum(*reader, 2), e["ask_sum"].GetDouble());
        EXPECT_EQ(polars_sum(*reader, 3), e["volume_sum"].GetDouble());
        EXPECT_EQ(frame->column("bid").null_count(), e["bid_nulls"].GetInt64());
    }
}

INSTANTIATE_TEST_SUITE_P(Parquet, TickFixtures, ::testing::Values("dense", "sparse"));

// Every value of every dense file, against the CSV of the same ticks.
TEST(ParquetTicks, EveryValueMatchesTheCsv) {
    // The CSV is the reference for all the dense files, so it is read once, and its height is
    // asserted before rows are looked up in it.
    const FramePtr csv = frame::read_csv(parquet_data("parquet/dense/polars_ticks.csv"));
    ASSERT_EQ(csv->height(), 5000);
    auto field = [&](int64_t row, size_t c) { return std::string(csv->column(c).text(row)); };
    // Here expected.json serves as the list of files; its figures are not used.
    const json::Document expected = json::parse(
        tessaro::test::read_file(QString::fromStdString(parquet_data("parquet/dense/expected.json"))));
    for (auto it = expected.MemberBegin(); it != expected.MemberEnd(); ++it) {
        const std::string file = it->name.GetString();
        SCOPED_TRACE(file);
        // Asking for the four columns by name fixes which ones are read, whatever else a file may
        // hold.
        const FramePtr f = read_file(parquet_data("parquet/dense/" + file), {"datetime", "bid", "ask", "volume"});
        const bool bid_nulls = f->column("bid").null_count() > 0;
        int mismatches = 0;
        // Stops after five bad rows, so that a file that is wrong throughout does not flood the
        // log.
        for (int64_t i = 0; i < f->height() && mismatches < 5; ++i) {
            bool ok = to_micros(f->column("datetime"), i) == parse_micros(field(i, 0));
            // A null bid has no value to compare, so the bid of that row is passed over, while its
            // time, ask and volume are still checked.
            if (!(bid_nulls && f->column("bid").is_null(i))) ok = ok && f->column("bid").as_double(i) == std::stod(field(i, 1));
            ok = ok && f->column("ask").as_double(i) == std::stod(field(i, 2));
            ok = ok && f->column("volume").as_double(i) == std::stod(field(i, 3));
            if (!ok) {
                ++mismatches;
                ADD_FAILURE() << "row " << i;
            }
        }
        if (bid_nulls) {
            // A null bid holds NaN in its slot, so that the array can be used as it is.
            for (int64_t i = 0; i < f->height(); ++i)
                if (f->column("bid").is_null(i)) {
                    EXPECT_TRUE(std::isnan(f->column("bid").f64()[size_t(i)]));
                    // One null is enough for this check, so the search ends at the first one
                    // found.
                    break;
                }
        }
    }
}

// Checks the metadata against the data itself: the bounds, types and null counts of the
// statistics, then the order and spelling of requested columns.
TEST(ParquetTicks, SchemaStatisticsAndProjection) {
    const auto r = Reader::open(parquet_data("parquet/sparse/duckdb_snappy_rowgroups.parquet"));
    ASSERT_EQ(r->info().row_groups.size(), 10u);
    EXPECT_EQ(r->info().num_rows, 20000);
    // min_value/max_value of each row group bound its times.
    for (size_t g = 0; g < r->info().row_groups.size(); ++g) {
        const auto& stats = r->info().row_groups[g].columns[0];
        ASSERT_TRUE(stats.min_value && stats.max_value);
        const Column t = r->read_row_group(int(g), {0})->column(size_t(0));
        // Comparing the minimum with the first time and the maximum with the last relies on the
        // ticks of a row group being in ascending order.
        EXPECT_EQ(stats.min_value->as_int64(), t.i64().front());
        EXPECT_EQ(stats.max_value->as_int64(), t.i64().back());
        // The bound has to carry the column's full type, unit included, or its raw integer would
        // mean another time.
        EXPECT_EQ(stats.min_value->type, t.type());
        EXPECT_EQ(stats.null_count, 0);
    }
    const FramePtr f = read_file(parquet_data("parquet/sparse/polars_zstd_ms.parquet"), {"ask", "datetime"});
    // Columns come back in the order asked for, not in the order of the file.
    EXPECT_EQ(f->names(), (std::vector<std::string>{"ask", "datetime"}));
    try {
        // Names are matched with case: the file has "bid", so "Bid" must be reported as missing.
        // FAIL() returns from the test instead of throwing, so the catch below cannot swallow it.
        read_file(parquet_data("parquet/sparse/polars_zstd_ms.parquet"), {"Bid"});
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Không có cột: Bid");
    }
    const auto p = Reader::open(parquet_data("parquet/dense/polars_zstd_bid_nulls.parquet"));
    EXPECT_EQ(p->info().row_groups[0].columns[1].null_count, 584);
}

// Eight threads share one reader and read its row groups in overlapping order; the result must
// equal what a single thread read beforehand.
TEST(ParquetTicks, RowGroupsReadFromManyThreadsAtOnce) {
    const auto r = Reader::open(parquet_data("parquet/sparse/duckdb_snappy_rowgroups.parquet"));
    const int groups = int(r->info().row_groups.size());
    std::vector<FramePtr> serial;
    for (int g = 0; g < groups; ++g) serial.push_back(r->read_row_group(g, {0, 1, 2, 3}));
    // The threads only count mismatches, and the check is made once they have all been joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // The thread number is captured by value, because the loop goes on changing it after
            // the thread has started.
            for (int round = 0; round < 5; ++round)
                for (int g = 0; g < groups; ++g) {
                    // Threads start at different groups and wrap around: with 10 groups, thread 3
                    // reads 3 to 9 and then 0 to 2. At a given moment they therefore tend to be in
                    // different parts of the file.
                    const int group = (g + t) % groups;
                    if (!frame_difference(*r->read_row_group(group, {0, 1, 2, 3}), *serial[size_t(group)]).empty())
                        ++failures;
                }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
}

// A reader that only forwards, so that the general read_row_groups (join of row groups) runs.
class Forwarding : public Reader {
public:
    // Overrides path, info and read_row_group but leaves read_row_groups alone, so a call to that
    // one lands in the base class, which gets its data through this object.
    explicit Forwarding(std::shared_ptr<Reader> r) : _r(std::move(r)) {}
    const std::string& path() const override { return _r->path(); }
    const parquet::FileInfo& info() const override { return _r->info(); }
    FramePtr read_row_group(int g, const std::vector<int>& c, const std::atomic<bool>* cancel) const override {
        return _r->read_row_group(g, c, cancel);
    }

private:
    // Shared ownership keeps the wrapped reader alive for as long as this one.
    std::shared_ptr<Reader> _r;
};

// Checks the joined read two ways: against the general implementation reached through Forwarding,
// and against the row groups read singly and lined up one after another.
TEST(ParquetTicks, SeveralRowGroupsAsOneFrame) {
    for (const char* file : {"parquet/sparse/duckdb_snappy_rowgroups.parquet", "parquet/sparse/polars_zstd_bid_nulls.parquet",
                             "parquet-testing/data/floating_orders_nan_count.parquet"}) {
        SCOPED_TRACE(file);
        const auto r = Reader::open(parquet_data(file));
        const int groups = int(r->info().row_groups.size());
        std::vector<int> picked, columns;
        // With 10 groups this picks 9, 7, 5, 3 and 1; a file with a single group still yields
        // group 0. The result must follow the order of this list.
        for (int g = groups - 1; g >= 0; g -= 2) picked.push_back(g);  // some groups, out of order
        // Columns are asked for in reverse, so a reader that ignored the requested order would be
        // caught.
        for (int c = int(r->info().schema.size()) - 1; c >= 0; --c) columns.push_back(c);
        const FramePtr direct = r->read_row_groups(picked, columns);
        const FramePtr general = Forwarding(r).read_row_groups(picked, columns);
        EXPECT_EQ(frame_difference(*direct, *general), "");
        // Where the next picked group begins in the joined frame. It grows by the height of each
        // part, so at the end it must equal the full height.
        int64_t row = 0;
        for (int g : picked) {
            const FramePtr part = r->read_row_group(g, columns);
            EXPECT_EQ(frame_difference(*direct->slice(row, part->height()), *part), "") << "group " << g;
            row += part->height();
        }
        EXPECT_EQ(row, direct->height());
        // An empty list of groups gives a frame of no rows, not an error.
        EXPECT_EQ(r->read_row_groups({}, columns)->height(), 0);
    }
}

// A file source that notes the threads it is read from.
class ThreadNotingSource final : public parquet::detail::Source {
public:
    // Wraps a real source and passes the reads on, so the reader behaves as usual while the test
    // learns which threads did the work.
    explicit ThreadNotingSource(std::shared_ptr<const Source> inner) : _inner(std::move(inner)) {}
    int64_t size() const override { return _inner->size(); }
    void read(int64_t offset, size_t n, uint8_t* out) const override {
        {
            // The lock covers the note alone and is released before the read, so reads from
            // several threads can still overlap. Holding it longer would make them take turns.
            std::lock_guard lock(_mutex);
            _threads.insert(std::this_thread::get_id());
        }
        _inner->read(offset, n, out);
    }
    // Counts distinct thread ids, however many reads each made.
    size_t threads() const {
        std::lock_guard lock(_mutex);
        return _threads.size();
    }
    // True when exactly one thread has read and it is the given one; with no reads at all it is
    // false.
    bool only(std::thread::id id) const {
        std::lock_guard lock(_mutex);
        return _threads.size() == 1 && *_threads.begin() == id;
    }

private:
    std::shared_ptr<const Source> _inner;
    // Mutable because read() is const yet has to note its thread.
    mutable std::mutex _mutex;
    mutable std::set<std::thread::id> _threads;
};

TEST(ParquetTicks, WholeReadKeepsToTheThreadLimitOfTheScans) {
    // With fewer than two threads in the pool, limits of one and two could not be told apart.
    if (frame::detail::pool_size() < 2) GTEST_SKIP() << "one processor: every read runs on one thread";
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/ticks.parquet";
    std::vector<int64_t> times;
    std::vector<double> bids;
    // 65536 rows in groups of 1024 make 64 row groups, and three columns in each make 192 chunks:
    // enough separate pieces to tempt a reader to use more threads than allowed.
    for (int64_t i = 0; i < 64 * 1024; ++i) {
        times.push_back(i);
        bids.push_back(2000.0 + double(i % 97));
    }
    const FramePtr f = Frame::make({Column::from_datetime("datetime", times, TimeUnit::Microseconds),
                                    Column::from_float64("bid", bids), Column::from_float64("ask", bids)});
    parquet::WriteOptions options;
    options.row_group_size = 1024;  // 64 row groups, 192 chunks
    parquet::write_file(*f, path, options);
    // The reference is read back from the same file with default settings, so the cases below
    // differ from it in their limits alone.
    const FramePtr expected = read_file(path);

    struct Case {
        const char* name;
        // Zero leaves the choice to the environment variable; a positive number takes precedence
        // over it.
        int max_threads;
        std::optional<QString> env;
        size_t most_threads;
    };
    const Case cases[] = {{"one thread asked", 1, std::nullopt, 1},
                          {"two threads asked", 2, std::nullopt, 2},
                          {"the variable's limit", 0, QString("1"), 1},
                          {"the argument wins over the variable", 2, QString("1"), 2}};
    for (const Case& c : cases) {
        // Lives to the end of the loop body, so both reads of this case run under the same
        // setting.
        const tessaro::test::ScopedEnv env(MAX_THREADS_ENV, c.env);
        // A fresh source for each case, or threads noted in an earlier case would be counted
        // again.
        const auto source = std::make_shared<ThreadNotingSource>(parquet::detail::open_file_source(path));
        const auto reader = parquet::detail::open_reader(source, path);
        std::vector<int> groups(reader->info().row_groups.size());
        for (size_t g = 0; g < groups.size(); ++g) groups[g] = int(g);
        const FramePtr got = reader->read_row_groups(groups, {0, 1, 2}, nullptr, c.max_threads);
        EXPECT_EQ(frame_difference(*got, *expected), "") << c.name;
        // An upper bound, not an exact count: a read allowed two threads may finish on one.
        EXPECT_LE(source->threads(), c.most_threads) << c.name;
        if (c.most_threads == 1) {
            // With a limit of one, the work has to stay on the calling thread, not move to a
            // single pool thread.
            EXPECT_TRUE(source->only(std::this_thread::get_id())) << c.name;
        }
        // The same limit through read_file. It opens the path itself, so no threads can be counted
        // here and the content alone is compared.
        EXPECT_EQ(frame_difference(*read_file(path, {}, c.max_threads), *expected), "") << c.name;
    }
}

TEST(ParquetTicks, CancelAndBadArguments) {
    const std::string path = parquet_data("parquet/dense/polars_zstd_ms.parquet");
    const auto r = Reader::open(path);
    // The flag is set before the read begins, so the outcome does not depend on timing.
    std::atomic<bool> cancel{true};
    try {
        r->read_row_group(0, {0}, &cancel);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "cancelled");
    }
    // One past the end in both directions: this file has row group 0 and columns 0 to 3.
    EXPECT_THROW(r->read_row_group(1, {0}), Error);
    EXPECT_THROW(r->read_row_group(0, {4}), Error);
    EXPECT_EQ(read_error(parquet_data("parquet/dense/missing.parquet")),
              file_error(parquet_data("parquet/dense/missing.parquet"), "không mở được file (No such file or directory)"));
}

// ---- the Apache Parquet test corpus ----

class ExpectCsv : public ::testing::TestWithParam<std::string> {};

// An empty unquoted field is a null (as the CSV reader reads it); everything else is the value's text.
TEST_P(ExpectCsv, ValuesMatch) {
    // The data file and its expected CSV share this stem and differ in the ending.
    const std::string base = parquet_data("parquet-testing/data/" + GetParam());
    const FramePtr csv = frame::read_csv(base + "_expect.csv");
    const FramePtr f = read_file(base + ".parquet");
    // Both sizes are asserted first, since the loops take their bounds from one frame and index
    // the other with them.
    ASSERT_EQ(f->height(), csv->height());
    ASSERT_EQ(f->width(), csv->width());
    // Shared by all columns, so at most 10 mismatches are reported for a whole file.
    int mismatches = 0;
    // By position: some files name their columns a little differently ("c_customer_sk:").
    for (size_t c = 0; c < csv->width(); ++c) {
        const Column& col = f->column(c);
        const Column& expected = csv->column(c);
        for (int64_t i = 0; i < f->height() && mismatches < 10; ++i) {
            // Both sides are compared as text, with "null" standing for a missing value, so one
            // loop serves columns of any type.
            const std::string want = expected.is_null(i) ? "null" : std::string(expected.text(i));
            const std::string got = cell_text(col, i);
            if (got != want) {
                ++mismatches;
                ADD_FAILURE() << expected.name() << " row " << i << ": " << got << " != " << want;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Parquet, ExpectCsv,
                         ::testing::Values("delta_binary_packed", "delta_byte_array", "delta_encoding_optional_column",
                                           "delta_encoding_required_column"));

// One column of one file. The column is read alone, and a file may appear several times in the
// table for different columns.
struct KnownValues {
    const char* file;
    int64_t rows;
    const char* column;
    const char* type;
    std::vector<std::pair<int64_t, std::string>> cells;  // row and its text
    int64_t nulls = -1;                                    // -1: not checked
};

// Values the corpus documents for its files (and that both peers read back).
TEST(ParquetCorpus, KnownValues) {
    // Floating values are written with up to 17 significant digits, enough to tell any two doubles
    // apart: a Float32 of 1.1 widened to double shows as 1.1000000238418579. An empty list of
    // cells leaves the height, the type and, where given, the null count to be checked.
    const std::vector<KnownValues> table = {
        {"alltypes_plain.parquet", 8, "id", "Int32", {{0, "4"}, {7, "1"}}},
        {"alltypes_plain.parquet", 8, "bool_col", "Boolean", {{0, "true"}, {1, "false"}}},
        {"alltypes_plain.parquet", 8, "float_col", "Float32", {{1, "1.1000000238418579"}}},
        {"alltypes_plain.parquet", 8, "double_col", "Float64", {{1, "10.1"}}},
        {"alltypes_plain.parquet", 8, "date_string_col", "String", {{0, "03/01/09"}}},
        // INT96: 2009-03-01 00:00:00 and 2009-02-01 00:01:00 as nanoseconds.
        {"alltypes_plain.parquet", 8, "timestamp_col", "Datetime(ns)", {{0, "1235865600000000000"}, {7, "1230768060000000000"}}},
        {"alltypes_plain.snappy.parquet", 2, "id", "Int32", {{0, "6"}, {1, "7"}}},
        {"alltypes_dictionary.parquet", 2, "string_col", "String", {{0, "0"}, {1, "1"}}},
        {"int32_decimal.parquet", 24, "value", "Float64", {{0, "1"}, {23, "24"}}},
        {"int64_decimal.parquet", 24, "value", "Float64", {{0, "1"}, {23, "24"}}},
        {"fixed_length_decimal.parquet", 24, "value", "Float64", {{0, "1"}, {23, "24"}}},
        {"fixed_length_decimal_legacy.parquet", 24, "value", "Float64", {{0, "1"}, {23, "24"}}},
        {"byte_array_decimal.parquet", 24, "value", "Float64", {{0, "1"}, {23, "24"}}},
        {"float16_nonzeros_and_nans.parquet", 8, "x", "Float32",
         {{0, "null"}, {1, "1"}, {2, "-2"}, {3, "nan"}, {4, "0"}, {5, "-1"}, {6, "-0"}, {7, "2"}}, 1},
        {"float16_zeros_and_nans.parquet", 3, "x", "Float32", {{0, "null"}, {1, "0"}, {2, "nan"}}, 1},
        {"hadoop_lz4_compressed.parquet", 4, "v11", "Float64", {{0, "42"}, {1, "7.7000000000000002"}, {2, "42.125"}}},
        {"non_hadoop_lz4_compressed.parquet", 4, "c1", "String", {{0, "abc"}, {3, "def"}}},
        {"lz4_raw_compressed.parquet", 4, "c0", "Int64", {{0, "1593604800"}, {3, "1593604801"}}},
        {"hadoop_lz4_compressed_larger.parquet", 10000, "a", "String", {{0, "c7ce6bef-d5b0-4863-b199-8ea8c7fb117b"}}},
        {"lz4_raw_compressed_larger.parquet", 10000, "a", "String", {{0, "c7ce6bef-d5b0-4863-b199-8ea8c7fb117b"}}},
        {"concatenated_gzip_members.parquet", 513, "long_col", "Int64", {{0, "1"}, {512, "513"}}},
        {"dict-page-offset-zero.parquet", 39, "l_partkey", "Int32", {{0, "1552"}, {38, "1552"}}},
        {"delta_length_byte_array.parquet", 1000, "FRUIT", "String", {{0, "apple_banana_mango0"}, {999, "apple_banana_mango998001"}}},
        {"rle_boolean_encoding.parquet", 68, "datatype_boolean", "Boolean", {{0, "true"}, {1, "false"}, {2, "null"}}, 6},
        {"nan_in_stats.parquet", 2, "x", "Float64", {{0, "1"}, {1, "nan"}}},
        {"single_nan.parquet", 1, "mycol", "Float64", {{0, "null"}}, 1},
        {"datapage_v2_empty_datapage.snappy.parquet", 1, "value", "Float32", {{0, "null"}}, 1},
        {"page_v2_empty_compressed.parquet", 10, "integer_column", "Int32", {{0, "null"}, {9, "null"}}, 10},
        {"int32_with_null_pages.parquet", 1000, "int32_field", "Int32", {}, 275},
        {"fixed_length_byte_array.parquet", 1000, "flba_field", "String", {{1, "null"}}, 105},
        {"overflow_i16_page_cnt.parquet", 40000, "inc", "Boolean", {}, 0},
        {"column_chunk_key_value_metadata.parquet", 0, "column1", "Int32", {}, 0},
        {"unknown-logical-type.parquet", 3, "column with unknown type", "String", {{0, "unknown string 1"}}},
        {"sort_columns.parquet", 6, "a", "Int64", {{0, "null"}, {1, "2"}, {5, "1"}}, 2},
        {"sort_columns.parquet", 6, "b", "String", {{0, "a"}, {5, "c"}}, 0},
        {"floating_orders_nan_count.parquet", 50, "double_ieee754", "Float64", {}, 0},
        {"binary.parquet", 12, "foo", "String", {{1, "\x01"}, {11, "\x0b"}}, 0},
        {"binary_truncated_min_max.parquet", 12, "utf8_no_truncation", "String", {{0, "Blart Versenwald III"}, {1, "Al"}}, 0},
        {"plain-dict-uncompressed-checksum.parquet", 1000, "binary_field", "String",
         {{0, "a655fd0e-9949-4059-bcae-fd6a002a4652"}}, 0},
        {"rle-dict-snappy-checksum.parquet", 1000, "binary_field", "String", {{0, "c95e263a-f5d4-401f-8107-5ca7146a1f98"}}, 0},
        {"rle-dict-snappy-checksum.parquet", 1000, "long_field", "Int64", {{0, "0"}, {999, "0"}}, 0},
        {"floating_orders_nan_count.parquet", 50, "float16_ieee754", "Float32", {}, 0},
    };
    for (const KnownValues& k : table) {
        SCOPED_TRACE(std::string(k.file) + " " + k.column);
        FramePtr f;
        // A file that cannot be read is recorded as a failure and the table goes on, so one error
        // does not hide the others.
        try {
            f = read_file(parquet_data(std::string("parquet-testing/data/") + k.file), {k.column});
        } catch (const Error& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        // A wrong height ends the whole test, because the rows listed below might lie outside the
        // column.
        ASSERT_EQ(f->height(), k.rows);
        const Column& c = f->column(size_t(0));
        EXPECT_EQ(c.type().to_string(), k.type);
        for (const auto& [row, text] : k.cells) {
            EXPECT_EQ(cell_text(c, row), text) << "row " << row;
        }
        if (k.nulls >= 0) {
            EXPECT_EQ(c.null_count(), k.nulls);
        }
    }
}

// Files that hold the same values under different encodings, codecs or page layouts.
TEST(ParquetCorpus, SameValuesUnderOtherEncodings) {
    const std::vector<std::pair<std::string, std::string>> same = {
        {"alltypes_tiny_pages.parquet", "alltypes_tiny_pages_plain.parquet"},
        {"datapage_v1-uncompressed-checksum.parquet", "datapage_v1-snappy-compressed-checksum.parquet"},
        {"hadoop_lz4_compressed.parquet", "non_hadoop_lz4_compressed.parquet"},
        {"hadoop_lz4_compressed.parquet", "lz4_raw_compressed.parquet"},
        {"hadoop_lz4_compressed_larger.parquet", "lz4_raw_compressed_larger.parquet"},
    };
    for (const auto& [a, b] : same) {
        SCOPED_TRACE(a + " / " + b);
        const FramePtr x = read_file(parquet_data("parquet-testing/data/" + a));
        const FramePtr y = read_file(parquet_data("parquet-testing/data/" + b));
        EXPECT_EQ(frame_difference(*x, *y), "");
        // Two empty frames would also be equal, so the comparison counts for something only when
        // rows were read.
        EXPECT_GT(x->height(), 0);
    }
    // Each byte-stream-split column beside its plain twin.
    const FramePtr f = read_file(parquet_data("parquet-testing/data/byte_stream_split_extended.gzip.parquet"));
    int pairs = 0;
    for (const Column& c : f->columns()) {
        const std::string& name = c.name();
        // Pairs are found by name: a column "x_plain" is looked up again as "x_byte_stream_split",
        // and columns without "_plain" are passed over.
        const size_t at = name.find("_plain");
        if (at == std::string::npos) continue;
        const std::string twin = name.substr(0, at) + "_byte_stream_split";
        const Column& other = f->column(twin);
        // Both columns are renamed to "x", so that their differing names cannot count as a
        // difference between the frames.
        EXPECT_EQ(frame_difference(*Frame::make({c.renamed("x")}), *Frame::make({other.renamed("x")})), "") << twin;
        ++pairs;
    }
    // Without this, a file whose names no longer matched the pattern would pass with nothing
    // compared.
    EXPECT_GE(pairs, 6);
    const FramePtr bss = read_file(parquet_data("parquet-testing/data/byte_stream_split.zstd.parquet"));
    EXPECT_EQ(bss->height(), 300);
    EXPECT_EQ(cell_text(bss->column("f32"), 0), "1.7640523910522461");
}

TEST(ParquetCorpus, StatisticsOnlyFromMinValueAndMaxValue) {
    // INT96 statistics are never exposed; legacy min/max are ignored.
    const auto plain = Reader::open(parquet_data("parquet-testing/data/alltypes_plain.parquet"));
    for (const auto& s : plain->info().row_groups[0].columns) {
        EXPECT_FALSE(s.min_value.has_value());
        EXPECT_FALSE(s.max_value.has_value());
    }
    // A NaN bound is dropped rather than trusted.
    const auto nan = Reader::open(parquet_data("parquet-testing/data/nan_in_stats.parquet"));
    EXPECT_FALSE(nan->info().row_groups[0].columns[0].min_value.has_value());
    const auto ints = Reader::open(parquet_data("parquet-testing/data/int32_with_null_pages.parquet"));
    const auto& s = ints->info().row_groups[0].columns[0];
    ASSERT_TRUE(s.min_value && s.max_value);
    const Column c = read_file(ints->path())->column(size_t(0));
    // Starting at the opposite extremes lets the first valid value replace both.
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (int64_t i = 0; i < c.size(); ++i)
        if (c.is_valid(i)) {
            // Null slots are skipped, as the bounds describe the values present; the 32-bit values
            // are widened to match as_int64().
            lo = std::min<int64_t>(lo, c.i32()[size_t(i)]);
            hi = std::max<int64_t>(hi, c.i32()[size_t(i)]);
        }
    // The bounds must be attained by real values, not merely enclose them.
    EXPECT_EQ(s.min_value->as_int64(), lo);
    EXPECT_EQ(s.max_value->as_int64(), hi);
    EXPECT_EQ(s.null_count, 275);
}

}  // namespace
}  // namespace tessaro::frame::test
