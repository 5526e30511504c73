#include "platform/frame/parquet_codec_p.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace tessaro::frame::parquet::detail {
namespace {

// The page checksum one bit at a time, straight from the reflected polynomial.
uint32_t crc_bitwise(const uint8_t* p, size_t n) {
    uint32_t crc = ~uint32_t(0);
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Every length around the folding's block sizes, at every alignment, and a large page.
TEST(ParquetCrc, EqualsTheBitwiseChecksum) {
    EXPECT_EQ(crc32_of(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);  // the check value
    EXPECT_EQ(crc32_of(nullptr, 0), 0u);
    std::mt19937 random(2024);
    std::vector<uint8_t> bytes((size_t(1) << 20) + 77);
    for (auto& b : bytes) b = uint8_t(random());
    for (size_t offset = 0; offset < 16; ++offset)
        for (size_t n = 0; n <= 300; ++n) {
            ASSERT_EQ(crc32_of(bytes.data() + offset, n), crc_bitwise(bytes.data() + offset, n))
                << "offset " << offset << ", length " << n;
        }
    EXPECT_EQ(crc32_of(bytes.data(), bytes.size()), crc_bitwise(bytes.data(), bytes.size()));
    const std::vector<uint8_t> ones(4096, 0xFF), zeros(4099, 0);
    EXPECT_EQ(crc32_of(ones.data(), ones.size()), crc_bitwise(ones.data(), ones.size()));
    EXPECT_EQ(crc32_of(zeros.data(), zeros.size()), crc_bitwise(zeros.data(), zeros.size()));
}

}  // namespace
}  // namespace tessaro::frame::parquet::detail
