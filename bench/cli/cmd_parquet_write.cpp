// tessaro_bench parquet-write-sample DIR: writes Parquet files covering every column type the
// writer takes and every codec (with and without a text dictionary, several row groups and
// pages), each with <name>.expected.json holding its values as text, for read-back checks in
// other engines (bench/peers/readback_check.mjs).
#include "cli/command.h"

#include "platform/base/error.h"
#include "platform/frame/parquet.h"
#include "support/json.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <limits>

namespace tessaro::bench {
namespace {

using namespace tessaro::frame;

// Every value is computed from the row index, so equal row counts give equal frames. The differing
// moduli spread the special cases over different rows: row 0 has an empty note, row 4 is the first
// null, row 7 the first NaN bid.
frame::FramePtr sample_frame(int64_t rows) {
    std::vector<double> bid;
    std::vector<float> volume;
    std::vector<int64_t> count, us, ms, ns;
    std::vector<int32_t> offset, day;
    std::vector<uint8_t> flag;
    std::vector<std::string> note, symbol;
    std::vector<bool> valid;
    for (int64_t i = 0; i < rows; ++i) {
        // NaN is a value of its own here, distinct from null. The two can meet: row 411 is NaN by
        // this test (411 % 101 = 7) and also null by the mask (411 % 11 = 4).
        bid.push_back(i % 101 == 7 ? std::numeric_limits<double>::quiet_NaN() : 1900.0 + double(i % 4000) * 0.01);
        volume.push_back(float(i % 17) * 0.25f + 0.1f);
        // Odd rows grow past 32 bits quickly (row 3 holds 3000000021) and even rows are zero or
        // negative (row 2 holds -6), so both width and sign are exercised.
        count.push_back(i % 2 ? i * 1'000'000'007LL : -i * 3);
        us.push_back(1'704'240'000'213'000 + i * 1'537);
        ms.push_back(1'704'240'000'213 + i * 3);
        // The step is one nanosecond short of a millisecond, so the last digits change from row to
        // row (row 0 ends in 123, row 1 in 122) and a reader that drops to microseconds shows up.
        ns.push_back(1'704'240'000'213'000'123 + i * 999'999);
        offset.push_back(int32_t(i % 2001) - 1000);
        day.push_back(int32_t(19'700 + i / 500));
        flag.push_back(uint8_t(i % 3 == 1));
        // Mixes non-ASCII letters with double quotes, which need escaping in the JSON. Every ninth
        // row is an empty string that must not come back as null.
        note.push_back(i % 9 == 0 ? "" : "Lệnh " + std::to_string(i % 250) + " — giá \"mở\"");
        symbol.push_back(i % 3 == 0 ? "XAUUSD" : i % 3 == 1 ? "EURUSD" : "BTCUSD");
        valid.push_back(i % 11 != 4);
    }
    // All nullable columns share one mask, so their nulls fall in the same rows; the columns made
    // without `valid` have none. datetime and time_utc hold the same numbers and differ only in
    // the time zone.
    return Frame::make({
        Column::from_datetime("datetime", us, TimeUnit::Microseconds),
        Column::from_float64("bid", bid, valid),
        Column::from_float32("volume", volume, valid),
        Column::from_int64("count", count, valid),
        Column::from_int32("offset", offset),
        Column::from_bool("flag", flag, valid),
        Column::from_text("note", note, valid),
        Column::from_text("symbol", symbol),
        Column::from_date("day", day, valid),
        Column::from_datetime("time_ms", ms, TimeUnit::Milliseconds),
        Column::from_datetime("time_ns", ns, TimeUnit::Nanoseconds, {}, valid),
        Column::from_datetime("time_utc", us, TimeUnit::Microseconds, "UTC"),
    });
}

// Values as text: integers, times and dates as integers in their unit, floats with 17 digits
// (exact when read back), "NaN" for NaN, null for null.
json::Value cell(const Column& c, int64_t i, json::Allocator& a) {
    // Tested before the type, because a null row still has a value underneath: row 411 has to give
    // null, not "NaN".
    if (c.is_null(i)) return json::Value(rapidjson::kNullType);
    switch (c.type().id) {
        case TypeId::Bool: return json::Value(c.u8()[size_t(i)] != 0);
        case TypeId::Float32:
        case TypeId::Float64: {
            // Float32 is widened to double before printing, so 0.1f appears as
            // 0.10000000149011612. A checker has to widen its own value the same way before
            // comparing.
            const double v = c.as_double(i);
            // JSON has no number for NaN, so it is written as a string.
            if (std::isnan(v)) return json::make_string(std::string_view("NaN"), a);
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", v);
            return json::make_string(std::string_view(buf), a);
        }
        case TypeId::Text: return json::make_string(c.text(i), a);
        // Integers are quoted because a JSON reader that keeps numbers as doubles is exact only up
        // to 2^53, about 9.0e15, while the nanosecond times are near 1.7e18.
        default: return json::make_string(std::to_string(c.get(i).as_int64()), a);
    }
}

void write_expected(const Frame& f, const std::string& path) {
    json::Document doc(rapidjson::kObjectType);
    auto& a = doc.GetAllocator();
    doc.AddMember("rows", json::Value(int64_t(f.height())), a);
    json::Value columns(rapidjson::kArrayType);
    for (const Column& c : f.columns()) {
        // rapidjson moves a value into its parent and leaves it null, so `col` and `values` are
        // created anew for each column.
        json::Value col(rapidjson::kObjectType);
        col.AddMember("name", json::make_string(c.name(), a), a);
        col.AddMember("type", json::make_string(c.type().to_string(), a), a);
        json::Value values(rapidjson::kArrayType);
        for (int64_t i = 0; i < c.size(); ++i) values.PushBack(cell(c, i, a), a);
        col.AddMember("values", values, a);
        columns.PushBack(col, a);
    }
    doc.AddMember("columns", columns, a);
    QFile out(QString::fromStdString(path));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw Error("Không ghi được " + path);
    const std::string text = json::write(doc);
    out.write(text.data(), qint64(text.size()));
}

int run(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tessaro_bench parquet-write-sample DIR\n");
        return 2;
    }
    const QString dir = QString::fromStdString(args[0]);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", args[0].c_str());
        return 1;
    }
    struct Codec {
        const char* name;
        parquet::Compression compression;
    };
    // The name becomes part of the file name: zstd with a dictionary gives
    // sample_zstd_dict.parquet.
    const Codec codecs[] = {{"uncompressed", parquet::Compression::Uncompressed},
                            {"snappy", parquet::Compression::Snappy},
                            {"gzip", parquet::Compression::Gzip},
                            {"zstd", parquet::Compression::Zstd},
                            {"lz4raw", parquet::Compression::Lz4Raw},
                            {"brotli", parquet::Compression::Brotli}};
    try {
        const FramePtr small = sample_frame(5000);
        for (const Codec& codec : codecs)
            for (bool dictionary : {false, true}) {
                parquet::WriteOptions options;
                options.compression = codec.compression;
                options.dictionary = dictionary;
                // 5000 rows at 2000 to a group make groups of 2000, 2000 and 1000, so a shorter
                // last group is covered too.
                options.row_group_size = 2000;
                const std::string base =
                    QDir(dir).filePath(QString("sample_%1%2").arg(codec.name, dictionary ? "_dict" : "")).toStdString();
                parquet::write_file(*small, base + ".parquet", options);
                // Taken from the frame in memory, not from the Parquet file just written, so a
                // writing error cannot slip into the expected values.
                write_expected(*small, base + ".expected.json");
                std::printf("%s.parquet\n", base.c_str());
            }
        // Pages of a full million-row group, zstd at a high level.
        const FramePtr large = sample_frame(300'000);
        // Codec and row group size stay at the defaults of WriteOptions; the file name relies on
        // that default codec being zstd.
        parquet::WriteOptions options;
        options.compression_level = 12;
        options.dictionary = true;
        const std::string base = QDir(dir).filePath("sample_large_zstd").toStdString();
        parquet::write_file(*large, base + ".parquet", options);
        write_expected(*large, base + ".expected.json");
        std::printf("%s.parquet\n", base.c_str());
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace

TESSARO_BENCH_COMMAND("parquet-write-sample", "parquet-write-sample DIR   write sample Parquet files for read-back checks",
                      run);

}  // namespace tessaro::bench
