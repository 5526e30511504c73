#pragma once
// Parquet's value and level encodings over bounded, untrusted bytes: the RLE/bit-packing
// hybrid (levels, dictionary indices, booleans), the deprecated MSB-first bit packing of
// levels, delta binary packing, delta-length and delta byte arrays, and the byte-stream split.
// Decoders never read past their input and fail with detail::Corrupt.

#include "platform/frame/column.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::frame::parquet::detail {

// Little-endian reads from bytes of any alignment.
template <class T>
inline T load_le(const uint8_t* p) {
    T v;
    __builtin_memcpy(&v, p, sizeof(T));
    return v;
}

// Unpacks `n` values of `bit_width` bits (1..32), least significant bit first, from `src`
// (which holds at least ceil(n * bit_width / 8) bytes).
void unpack_bits32(const uint8_t* src, size_t src_size, int bit_width, uint32_t* out, size_t n);

// One run of the RLE/bit-packing hybrid.
struct HybridRun {
    bool repeated = false;
    uint32_t value = 0;             // repeated run: the value
    const uint8_t* packed = nullptr;  // bit-packed run: its bytes
    size_t packed_size = 0;
    int64_t count = 0;  // values in the run (bit-packed: the values its bytes hold)
};

class HybridDecoder {
public:
    HybridDecoder(const uint8_t* data, size_t size, int bit_width);
    // The next run, or false at the end of the data.
    bool next_run(HybridRun& run);
    // Decodes up to `n` values; returns how many the data held.
    size_t get_batch(uint32_t* out, size_t n);
    int bit_width() const { return _bit_width; }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _pos = 0;
    int _bit_width;
    // The run being consumed by get_batch.
    HybridRun _run;
    int64_t _run_used = 0;
};

// Definition levels of a flat optional column (max level 1) as validity bits appended to
// `bits` from bit `offset` (the bitmap is grown to fit). Returns the count of valid values;
// fails unless exactly `n` levels are present.
int64_t decode_def_levels_hybrid(const uint8_t* data, size_t size, int64_t n, Bitmap& bits, int64_t offset);
// Whether the first `n` levels of hybrid-encoded definition levels are all 1 (no null); false
// also where the levels cannot be read.
bool levels_all_defined(const uint8_t* data, size_t size, int64_t n);
int64_t decode_def_levels_bit_packed(const uint8_t* data, size_t size, int64_t n, Bitmap& bits, int64_t offset);

// Sets bits [from, from + n) of a bitmap already large enough.
void set_bit_range(Bitmap& bits, int64_t from, int64_t n, bool value);
// Copies `n` bits from `src` (bit 0 first) to bit `dst_bit` of `dst`, whose bits there are zero.
void copy_bits(uint8_t* dst, int64_t dst_bit, const uint8_t* src, int64_t n);

// Delta binary packing (INT32 and INT64 values; 32-bit values wrap as the format asks).
class DeltaBinaryPackedDecoder {
public:
    DeltaBinaryPackedDecoder(const uint8_t* data, size_t size);
    int64_t total_values() const { return _total; }
    // Decodes the next `n` values (n <= what is left).
    void get(int64_t* out, int64_t n);
    // Bytes consumed once every value has been read (the data after it starts there).
    size_t end_position();

private:
    uint64_t varint();
    int64_t zigzag_varint();
    void start_block();
    void load_miniblock();

    const uint8_t* _data;
    size_t _size;
    size_t _pos = 0;
    int64_t _block_size = 0;
    int64_t _miniblocks = 0;
    int64_t _per_miniblock = 0;
    int64_t _total = 0;
    int64_t _read = 0;  // values handed out
    uint64_t _last = 0;
    uint64_t _min_delta = 0;
    std::vector<uint8_t> _widths;
    int64_t _miniblock_index = 0;  // next miniblock of the current block
    // The miniblock being read.
    const uint8_t* _mini = nullptr;
    size_t _mini_size = 0;
    int _mini_width = 0;
    int64_t _mini_used = 0;
    int64_t _mini_left = 0;
};

// Byte arrays decoded into text data (values appended).
void decode_plain_byte_arrays(const uint8_t* data, size_t size, int64_t n, TextData& out);
void decode_delta_length_byte_arrays(const uint8_t* data, size_t size, int64_t n, TextData& out);
void decode_delta_byte_arrays(const uint8_t* data, size_t size, int64_t n, TextData& out);

// Byte-stream split of `n` values of `width` bytes into `out` (n * width bytes).
void decode_byte_stream_split(const uint8_t* data, size_t size, int64_t n, int width, uint8_t* out);

// Writing: the hybrid encoding of `n` values (bit-packed in groups of 8, repeated runs where
// a value repeats at least 8 times), without a length prefix.
void encode_hybrid(const uint32_t* values, size_t n, int bit_width, std::string& out);
// Definition levels (bit width 1) of rows [offset, offset + n) of a column.
void encode_def_levels(const Column& column, int64_t offset, int64_t n, std::string& out);
int bit_width_of(uint64_t max_value);

}  // namespace tessaro::frame::parquet::detail
