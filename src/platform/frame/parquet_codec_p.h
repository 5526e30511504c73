#pragma once
// Page compression codecs over Debian's libraries. Decompression is given the exact size the
// page header declares and fails (detail::Corrupt) when the data yields anything else; no
// output buffer is sized from an untrusted figure beyond what the codec could produce.

#include "platform/frame/parquet_format_p.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tessaro::frame::parquet::detail {

// A growable byte buffer that is not zero-filled (decoded pages overwrite all of it).
class ByteBuffer {
public:
    uint8_t* data() { return _data.get(); }
    const uint8_t* data() const { return _data.get(); }
    size_t size() const { return _size; }
    size_t capacity() const { return _capacity; }
    // Keeps the first `keep` bytes when it has to grow.
    void resize(size_t size, size_t keep = 0);
    // Capacity for `capacity` bytes (the contents are not kept when it grows).
    void reserve(size_t capacity);

private:
    std::unique_ptr<uint8_t[]> _data;
    size_t _size = 0;
    size_t _capacity = 0;
};

bool codec_supported(int32_t codec);
const char* codec_name(int32_t codec);

// Whether `out_size` bytes are a size the codec could produce from `in_size` bytes without
// streaming: callers may then decompress straight into memory of that size.
bool plausible_direct_size(Codec codec, const uint8_t* in, size_t in_size, size_t out_size);

// Decompresses exactly `out_size` bytes into `out` (memory the caller owns).
void decompress_into(Codec codec, const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size);

// Decompresses exactly `head_size + tail_size` bytes, the first `head_size` into `head` and the
// rest into `tail`, passing through `bounce` only the blocks that hold the head. Returns false,
// having written nothing, where the codec or the data does not allow it (then decompress into a
// buffer of its own); fails as decompress_into does on data that is not what it declares.
bool decompress_split(Codec codec, const uint8_t* in, size_t in_size, uint8_t* head, size_t head_size, uint8_t* tail,
                      size_t tail_size, ByteBuffer& bounce);

// Decompresses into `out`, sized to exactly `out_size`; where the declared size is beyond what
// the input can plausibly give, the buffer grows only as output is actually produced.
void decompress(Codec codec, const uint8_t* in, size_t in_size, size_t out_size, ByteBuffer& out);

// Compresses `in` with the codec (level: zstd, gzip and brotli levels; ignored by others).
void compress(Codec codec, int level, const uint8_t* in, size_t in_size, std::string& out);

uint32_t crc32_of(const uint8_t* data, size_t size);

}  // namespace tessaro::frame::parquet::detail
