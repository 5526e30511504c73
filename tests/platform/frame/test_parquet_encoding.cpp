// The level and index encodings on the examples the format's encoding document gives, and
// their faults, below the file layer.
#include "platform/frame/parquet_encoding_p.h"
#include "platform/frame/parquet_parallel_p.h"
#include "platform/frame/parquet_thrift_p.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace tessaro::frame::parquet::detail {
namespace {

std::string fault_of(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Corrupt& e) {
        return e.what();
    }
    return {};
}

TEST(ParquetEncoding, HybridRunsAsTheFormatDescribesThem) {
    // 0..7 bit-packed at width 3: one group, header (1 << 1) | 1, bytes 10001000 11000110 11111010.
    const uint8_t packed[] = {0x03, 0x88, 0xC6, 0xFA};
    uint32_t out[8] = {};
    HybridDecoder a(packed, sizeof packed, 3);
    ASSERT_EQ(a.get_batch(out, 8), 8u);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(out[i], i);
    // A repeated run of 300 fives at width 3: header 600 as ULEB128, then one value byte.
    const uint8_t repeated[] = {0xD8, 0x04, 0x05};
    std::vector<uint32_t> many(400);
    HybridDecoder b(repeated, sizeof repeated, 3);
    EXPECT_EQ(b.get_batch(many.data(), many.size()), 300u);  // the data ends after 300
    EXPECT_EQ(many[299], 5u);
    // Writing and reading back values of every width.
    for (int width = 1; width <= 32; ++width) {
        std::vector<uint32_t> values(1000);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = uint32_t(i < 500 ? (i * 2654435761u) : 7u) & (width == 32 ? ~0u : (1u << width) - 1);
        std::string bytes;
        encode_hybrid(values.data(), values.size(), width, bytes);
        std::vector<uint32_t> back(values.size());
        HybridDecoder d(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), width);
        ASSERT_EQ(d.get_batch(back.data(), back.size()), values.size()) << width;
        EXPECT_EQ(back, values) << width;
    }
}

TEST(ParquetEncoding, DefinitionLevels) {
    // Deprecated bit packing fills bytes from the top bit: 1,0,1,0,0,0,0,0 then 1,1.
    const uint8_t msb_first[] = {0xA0, 0xC0};
    Bitmap bits;
    EXPECT_EQ(decode_def_levels_bit_packed(msb_first, sizeof msb_first, 10, bits, 0), 4);
    for (int i : {0, 2, 8, 9}) EXPECT_TRUE(bitmap_get(bits, i)) << i;
    for (int i : {1, 3, 4, 7}) EXPECT_FALSE(bitmap_get(bits, i)) << i;
    // Hybrid levels appended at an unaligned offset: 3 valid, then a packed group 0,1,1,0,1,0,0,1.
    const uint8_t hybrid[] = {0x06, 0x01, 0x03, 0x96};
    EXPECT_EQ(decode_def_levels_hybrid(hybrid, sizeof hybrid, 11, bits, 10), 7);
    const int want[] = {1, 1, 1, 0, 1, 1, 0, 1, 0, 0, 1};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(bitmap_get(bits, 10 + i), want[i] == 1) << i;

    const uint8_t level_two[] = {0x08, 0x02};
    EXPECT_EQ(fault_of([&] { decode_def_levels_hybrid(level_two, 2, 4, bits, 0); }),
              "mức định nghĩa 2 vượt quá mức tối đa 1");
    const uint8_t short_run[] = {0x08, 0x01};
    EXPECT_EQ(fault_of([&] { decode_def_levels_hybrid(short_run, 2, 9, bits, 0); }),
              "chỉ có 4 mức định nghĩa, trang khai 9 giá trị");
    EXPECT_EQ(fault_of([&] { decode_def_levels_bit_packed(msb_first, 2, 17, bits, 0); }),
              "chỉ có 16 mức định nghĩa, trang khai 17 giá trị");
}

TEST(ParquetEncoding, DeltaAndByteArrayFaults) {
    // Block size 100 is not a multiple of 128.
    const uint8_t bad_block[] = {100, 4, 1, 0};
    EXPECT_EQ(fault_of([&] { DeltaBinaryPackedDecoder d(bad_block, sizeof bad_block); }),
              "kích thước khối delta 100 không hợp lệ");
    // One value only: no block follows the header, and the stream ends there.
    const uint8_t single[] = {0x80, 0x01, 4, 1, 0x0A, 0xEE};
    DeltaBinaryPackedDecoder one(single, sizeof single);
    int64_t v = 0;
    one.get(&v, 1);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(one.end_position(), 5u);
    // A length running past the page.
    const uint8_t plain[] = {9, 0, 0, 0, 'a', 'b'};
    TextData text;
    EXPECT_EQ(fault_of([&] { decode_plain_byte_arrays(plain, sizeof plain, 1, text); }),
              "chuỗi dài 9 byte, vượt quá trang (còn 2 byte)");
    EXPECT_EQ(fault_of([&] { decode_plain_byte_arrays(plain, sizeof plain, 2, text); }),
              "trang có 6 byte, không đủ cho 2 chuỗi");
}

TEST(ParquetEncoding, ThriftLimits) {
    // A list that claims more elements than bytes remain, and nesting without end.
    const uint8_t long_list[] = {0x19, 0xF8, 0xFF, 0xFF, 0x0F};
    EXPECT_EQ(fault_of([&] {
                  CompactReader r(long_list, sizeof long_list);
                  r.begin_struct();
                  int16_t id;
                  CType t;
                  r.next_field(id, t);
                  r.skip(t);
              }),
              "danh sách Thrift có 262143 phần tử, vượt quá metadata");
    const std::string deep(200, char(0x1C));  // field 1, struct, again and again
    EXPECT_EQ(fault_of([&] {
                  CompactReader r(reinterpret_cast<const uint8_t*>(deep.data()), deep.size());
                  r.skip(CType::Struct);
              }),
              "metadata Thrift lồng quá sâu");
}

// The parallel loop that decodes chunks: every task runs once, and of several failures the one
// of the lowest index is reported, as a loop in order would report it, even when a later task
// fails first.
TEST(ParquetParallel, RunsEachTaskAndReportsTheFirstFailureInOrder) {
    std::vector<std::atomic<int>> runs(200);
    parallel_for(runs.size(), frame::detail::pool_size(), [&](size_t i) { ++runs[i]; });
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << i;

    for (int round = 0; round < 5; ++round) {
        std::string reported;
        try {
            parallel_for(64, frame::detail::pool_size(), [](size_t i) {
                if (i == 3) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    throw std::runtime_error("task 3");
                }
                if (i == 40) throw std::runtime_error("task 40");
            });
        } catch (const std::runtime_error& e) {
            reported = e.what();
        }
        EXPECT_EQ(reported, "task 3") << round;
    }
}

}  // namespace
}  // namespace tessaro::frame::parquet::detail
