// Pages of optional columns as other writers lay them out (levels in front of the values, in
// pages of any size, compressed with zstd in one or many blocks, or with snappy): read straight
// into place, they give exactly what the same pages stored uncompressed give through the general
// reading, and what was written.
#include "platform/frame/parquet.h"
#include "platform/frame/parquet_test_support.h"

#include "platform/frame/parquet_codec_p.h"
#include "platform/frame/parquet_encoding_p.h"
#include "platform/frame/parquet_format_p.h"
#include "platform/frame/parquet_source_p.h"
#include "platform/frame/parquet_thrift_p.h"

#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <zstd.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tessaro::frame::test {
namespace {

using namespace parquet::detail;

// How a page's bytes are stored.
enum class Store {
    Plain,          // uncompressed: the general reading
    Zstd,           // one zstd frame of default blocks
    ZstdTinyBlocks, // one zstd frame whose first blocks are a few bytes each
    Snappy,
};

Codec codec_of(Store store) {
    switch (store) {
        case Store::Plain: return Codec::Uncompressed;
        case Store::Snappy: return Codec::Snappy;
        default: return Codec::Zstd;
    }
}

template <class T>
void put(std::string& out, T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}

std::string zstd_frame(const std::string& body, bool tiny_blocks) {
    ZSTD_CCtx* ctx = ZSTD_createCCtx();
    ZSTD_CCtx_setPledgedSrcSize(ctx, body.size());
    std::string out(ZSTD_compressBound(body.size()) + 1024, '\0');
    ZSTD_outBuffer dst{out.data(), out.size(), 0};
    size_t from = 0;
    // Flushing after a few bytes closes a block there.
    if (tiny_blocks)
        for (size_t cut : {size_t(1), size_t(3), size_t(7)}) {
            cut = std::min(cut, body.size());
            ZSTD_inBuffer src{body.data() + from, cut - from, 0};
            ZSTD_compressStream2(ctx, &dst, &src, ZSTD_e_flush);
            from = cut;
        }
    ZSTD_inBuffer src{body.data() + from, body.size() - from, 0};
    while (ZSTD_compressStream2(ctx, &dst, &src, ZSTD_e_end) != 0) {
    }
    ZSTD_freeCCtx(ctx);
    out.resize(dst.pos);
    return out;
}

// One optional column "v" of `physical` values, in row groups of pages of the given rows.
struct Layout {
    PhysicalType physical = PhysicalType::Double;
    std::vector<std::vector<int64_t>> row_groups;  // rows per page
};

struct Written {
    std::string bytes;
    std::vector<std::optional<double>> values;  // as the reader's column gives them
};

Written write_file(const Layout& layout, Store store, std::mt19937_64& rng, double null_share, bool packed_levels) {
    Written w;
    w.bytes = "PAR1";
    FileMetaData meta;
    SchemaElement root;
    root.name = "schema";
    root.num_children = 1;
    SchemaElement v;
    v.name = "v";
    v.type = int32_t(layout.physical);
    v.repetition = int32_t(Repetition::Optional);
    meta.schema = {root, v};
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const auto& pages : layout.row_groups) {
        const int64_t start = int64_t(w.bytes.size());
        int64_t rows = 0;
        for (int64_t n : pages) {
            std::vector<uint32_t> levels(static_cast<size_t>(n), 0u);
            std::string values;
            for (int64_t i = 0; i < n; ++i) {
                levels[size_t(i)] = unit(rng) >= null_share;
                if (!levels[size_t(i)]) {
                    w.values.push_back(std::nullopt);
                    continue;
                }
                const double x = std::round((unit(rng) - 0.5) * 2e6);
                w.values.push_back(x);
                switch (layout.physical) {
                    case PhysicalType::Int32: put(values, int32_t(x)); break;
                    case PhysicalType::Int64: put(values, int64_t(x)); break;
                    case PhysicalType::Float: put(values, float(x)); break;
                    default: put(values, x); break;
                }
            }
            std::string level_bytes;
            if (packed_levels) {
                // Bit-packed groups of eight only, as some writers store them.
                const size_t groups = (size_t(n) + 7) / 8;
                uint64_t header = (uint64_t(groups) << 1) | 1;
                while (header >= 0x80) {
                    level_bytes.push_back(char((header & 0x7F) | 0x80));
                    header >>= 7;
                }
                level_bytes.push_back(char(header));
                std::string bits(groups, '\0');
                for (int64_t i = 0; i < n; ++i)
                    if (levels[size_t(i)]) bits[size_t(i >> 3)] = char(uint8_t(bits[size_t(i >> 3)]) | (1u << (i & 7)));
                level_bytes += bits;
            } else {
                encode_hybrid(levels.data(), levels.size(), 1, level_bytes);
            }
            std::string body;
            put(body, uint32_t(level_bytes.size()));
            body += level_bytes;
            body += values;
            std::string stored = body;
            if (store == Store::Zstd || store == Store::ZstdTinyBlocks)
                stored = zstd_frame(body, store == Store::ZstdTinyBlocks);
            else if (store == Store::Snappy)
                compress(Codec::Snappy, 0, reinterpret_cast<const uint8_t*>(body.data()), body.size(), stored);
            PageHeader h;
            h.type = int32_t(PageType::DataPage);
            h.uncompressed_page_size = int32_t(body.size());
            h.compressed_page_size = int32_t(stored.size());
            h.data_page = DataPageHeader{int32_t(n), int32_t(Encoding::Plain), int32_t(Encoding::Rle), int32_t(Encoding::Rle)};
            w.bytes += serialize_page_header(h);
            w.bytes += stored;
            rows += n;
        }
        ColumnMetaData cm;
        cm.type = int32_t(layout.physical);
        cm.encodings = {int32_t(Encoding::Plain), int32_t(Encoding::Rle)};
        cm.path_in_schema = {"v"};
        cm.codec = int32_t(codec_of(store));
        cm.num_values = rows;
        cm.total_compressed_size = int64_t(w.bytes.size()) - start;
        cm.total_uncompressed_size = cm.total_compressed_size;
        cm.data_page_offset = start;
        ColumnChunk chunk;
        chunk.meta_data = cm;
        RowGroup g;
        g.columns = {chunk};
        g.num_rows = rows;
        g.total_byte_size = cm.total_compressed_size;
        meta.row_groups.push_back(g);
        meta.num_rows += rows;
    }
    const std::string footer = serialize_file_metadata(meta);
    w.bytes += footer;
    put(w.bytes, uint32_t(footer.size()));
    w.bytes += "PAR1";
    return w;
}

std::shared_ptr<parquet::Reader> open(const std::string& bytes) { return open_reader(memory_source(bytes), "pages.parquet"); }

// The whole file (decoded into one buffer per column), and its row groups one by one.
std::vector<FramePtr> reads(const parquet::Reader& reader) {
    std::vector<int> groups;
    for (size_t g = 0; g < reader.info().row_groups.size(); ++g) groups.push_back(int(g));
    std::vector<FramePtr> out{reader.read_row_groups(groups, {0}, nullptr, 0)};
    for (int g : groups) out.push_back(reader.read_row_group(g, {0}, nullptr));
    return out;
}

std::vector<std::optional<double>> cells(const std::vector<FramePtr>& group_frames) {
    std::vector<std::optional<double>> out;
    for (const auto& f : group_frames) {
        const Column& c = f->column(size_t(0));
        for (int64_t i = 0; i < c.size(); ++i) out.push_back(c.is_null(i) ? std::nullopt : std::optional(c.as_double(i)));
    }
    return out;
}

TEST(ParquetPages, OptionalPagesReadStraightIntoPlaceAsTheGeneralReadingReadsThem) {
    std::mt19937_64 rng(20240611);
    const PhysicalType types[] = {PhysicalType::Double, PhysicalType::Int64, PhysicalType::Int32, PhysicalType::Float};
    // Shares of nulls: none (the straight path), one in a great many (pages that look like it
    // but are not), some, and all.
    const double null_shares[] = {0.0, 0.0, 0.00002, 0.3, 1.0};
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        Layout layout;
        layout.physical = types[round % 4];
        const int groups = 1 + int(rng() % 3);
        for (int g = 0; g < groups; ++g) {
            std::vector<int64_t> pages;
            const int n_pages = 1 + int(rng() % 4);
            // Pages of a few rows up to several zstd blocks.
            for (int p = 0; p < n_pages; ++p) pages.push_back(rng() % 3 == 0 ? int64_t(1 + rng() % 40) : int64_t(1 + rng() % 60000));
            layout.row_groups.push_back(pages);
        }
        const double nulls = null_shares[size_t(round) % std::size(null_shares)];
        const bool packed = round % 7 == 3;
        const uint64_t seed = rng();
        const auto written = [&](Store store) {
            std::mt19937_64 same(seed);
            return write_file(layout, store, same, nulls, packed);
        };
        const auto general = reads(*open(written(Store::Plain).bytes));
        for (const Store store : {Store::Zstd, Store::ZstdTinyBlocks, Store::Snappy}) {
            SCOPED_TRACE(int(store));
            const Written w = written(store);
            const auto direct = reads(*open(w.bytes));
            ASSERT_EQ(frame_difference(*direct[0], *general[0]), "");
            const std::vector<FramePtr> by_group(direct.begin() + 1, direct.end());
            const std::vector<FramePtr> general_by_group(general.begin() + 1, general.end());
            EXPECT_EQ(cells(by_group), cells(general_by_group));
            EXPECT_EQ(cells({direct[0]}), w.values);
        }
    }
}

TEST(ParquetPages, ABrokenFrameOnTheStraightPathIsAFaultOfTheFile) {
    std::mt19937_64 rng(7);
    Layout layout;
    layout.row_groups = {{5000, 5000}};
    Written w = write_file(layout, Store::Zstd, rng, 0.0, false);
    // The second page's frame, past its header, is overwritten in the middle.
    const size_t second = w.bytes.find("\x28\xB5\x2F\xFD", w.bytes.find("\x28\xB5\x2F\xFD") + 4);
    ASSERT_NE(second, std::string::npos);
    for (size_t i = second + 40; i < second + 80; ++i) w.bytes[i] = char(0xFF);
    try {
        open(w.bytes)->read_row_groups({0}, {0}, nullptr, 0);
        FAIL() << "read a broken frame";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("zstd"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tessaro::frame::test
