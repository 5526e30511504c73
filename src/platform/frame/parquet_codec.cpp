/*
 * Turns compressed page bytes into output of a size fixed in advance, and compresses bytes for
 * writing. decompress asks plausible_direct_size whether the declared size is believable for the
 * input: if so, the output is allocated whole and decompress_into picks the codec; if not, zstd
 * and brotli go through loops that enlarge the buffer as output arrives, and the other codecs are
 * refused. decompress_split cuts the output of one zstd frame between two destinations. Bad input
 * is reported through corrupt, a failed allocation as std::bad_alloc. The zstd contexts are kept
 * per thread and reused between calls.
 */
#include "platform/frame/parquet_codec_p.h"

#include "platform/frame/parquet_thrift_p.h"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <lz4.h>
#include <snappy.h>
#include <zlib.h>
// The block-by-block decoding that lets one frame's output go to two places.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <algorithm>
#include <cstring>

namespace tessaro::frame::parquet::detail {

namespace {

// Outputs up to this size are allocated as declared: a lie then costs at most this much.
constexpr size_t DIRECT_LIMIT_BYTES = size_t(16) << 20;
// The most each format can expand its input (snappy ~21x, lz4 ~255x, deflate ~1032x); zstd and
// brotli can expand further, and beyond this ratio their output is grown as it is produced.
constexpr size_t SNAPPY_MAX_RATIO = 32;
constexpr size_t LZ4_MAX_RATIO = 256;
constexpr size_t DEFLATE_MAX_RATIO = 1032;
constexpr size_t STREAMING_RATIO = 1024;
constexpr size_t HADOOP_HEADER_BYTES = 8;
// A split's head is the few bytes of levels in front of a page's values.
constexpr size_t MAX_SPLIT_HEAD_BYTES = 64;

std::string sizes_text(size_t got, size_t declared) {
    return "giải nén ra " + std::to_string(got) + " byte, trang khai " + std::to_string(declared) + " byte";
}

// The result is an exclusive bound in plausible_direct_size. With the default of 1, an output past
// the direct limit that is at least as large as its input is refused.
size_t ratio_of(Codec codec) {
    switch (codec) {
        case Codec::Snappy: return SNAPPY_MAX_RATIO;
        case Codec::Lz4Raw:
        case Codec::Lz4Hadoop: return LZ4_MAX_RATIO;
        case Codec::Gzip: return DEFLATE_MAX_RATIO;
        case Codec::Zstd:
        case Codec::Brotli: return STREAMING_RATIO;
        default: return 1;
    }
}

// Owns a thread's decompression context and frees it when the thread ends. ctx is null if creation
// failed, which zstd_dctx tests before handing it out.
struct ZstdD {
    ZSTD_DCtx* ctx = ZSTD_createDCtx();
    ~ZstdD() { ZSTD_freeDCtx(ctx); }
};
struct ZstdC {
    ZSTD_CCtx* ctx = ZSTD_createCCtx();
    ~ZstdC() { ZSTD_freeCCtx(ctx); }
};

// The one-shot, streaming and split decoders on a thread all share this context, so each has to
// begin a new session: zstd_streaming resets it, decompress_split calls ZSTD_decompressBegin, and
// ZSTD_decompressDCtx starts afresh by itself.
ZSTD_DCtx* zstd_dctx() {
    thread_local ZstdD d;
    if (!d.ctx) throw std::bad_alloc();
    return d.ctx;
}

// Compares the size in the frame header with the page's before any decoding. A frame may leave its
// size out; that is accepted here and left to the byte count after decoding. For a page of 1000
// bytes, a lone frame declaring 600 fails, while a first frame declaring 600 with more data behind
// it passes, because later frames can supply the other 400.
void check_zstd_frame_size(const uint8_t* in, size_t in_size, size_t out_size) {
    const unsigned long long declared = ZSTD_getFrameContentSize(in, in_size);
    if (declared == ZSTD_CONTENTSIZE_ERROR) corrupt("dữ liệu zstd hỏng (không phải khung zstd)");
    if (declared == ZSTD_CONTENTSIZE_UNKNOWN) return;
    // Only a lone frame must carry the page's whole size.
    const size_t frame = ZSTD_findFrameCompressedSize(in, in_size);
    if (ZSTD_isError(frame)) corrupt(std::string("dữ liệu zstd hỏng: ") + ZSTD_getErrorName(frame));
    if (frame == in_size ? declared != out_size : declared > out_size)
        corrupt("khung zstd khai " + std::to_string(declared) + " byte, trang khai " + std::to_string(out_size) +
                " byte");
}

void gzip_into(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
    z_stream z{};
    // 15 + 32: gzip or zlib header, detected from the data.
    if (inflateInit2(&z, 15 + 32) != Z_OK) throw std::bad_alloc();
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(in_size);
    z.next_out = out;
    z.avail_out = uInt(out_size);
    int rc = Z_OK;
    for (;;) {
        // Z_FINISH tells zlib that all the input and all the output room are already there, so one
        // call decodes a whole member. The loop comes round again only to start a further member.
        rc = inflate(&z, Z_FINISH);
        if (rc == Z_STREAM_END) {
            // Concatenated gzip members: continue with the next one.
            if (z.avail_in > 0 && z.avail_out > 0) {
                // The reset leaves next_in, next_out and the remaining counts alone, so the next
                // member's output lands right behind the previous one.
                if (inflateReset(&z) != Z_OK) break;
                continue;
            }
            break;
        }
        // Zlib stopped for want of room, so the data holds more than was declared; the tests after
        // the loop report that separately from damaged data.
        if (rc == Z_BUF_ERROR && z.avail_out == 0) break;
        if (rc != Z_OK) break;
    }
    // Worked out from the room left, because inflateReset sets zlib's own total_out back to zero
    // at each member.
    const size_t produced = out_size - z.avail_out;
    const bool ended = rc == Z_STREAM_END;
    const char* msg = z.msg;
    // The stream is closed before any of the checks below can throw, otherwise zlib's state would
    // leak.
    inflateEnd(&z);
    if (!ended) {
        if (z.avail_out == 0 && produced == out_size)
            corrupt("dữ liệu gzip dài hơn " + std::to_string(out_size) + " byte trang khai");
        corrupt(std::string("dữ liệu gzip hỏng") + (msg ? std::string(": ") + msg : std::string()));
    }
    if (produced != out_size) corrupt(sizes_text(produced, out_size));
}

// Reads blocks that start with a big-endian uncompressed size, followed by chunks that each start
// with a big-endian compressed size. A block of 300 bytes whose chunks give 200 and 100 ends after
// the second chunk, and the next four bytes are the next block's size. A mismatch returns false
// rather than failing, since decompress_into then tries another reading; `out` may be partly
// written by then.
bool hadoop_lz4_into(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
    auto be32 = [](const uint8_t* p) {
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    };
    size_t pos = 0, produced = 0;
    while (pos < in_size) {
        if (in_size - pos < HADOOP_HEADER_BYTES) return false;
        const size_t block_raw = be32(in + pos);
        pos += 4;
        // Compared with the room left, so a block that claims too much is refused before any of
        // its chunks is decoded.
        if (block_raw > out_size - produced) return false;
        const size_t block_end = produced + block_raw;
        // A block is one or more compressed chunks, each with its own length.
        while (produced < block_end) {
            if (in_size - pos < 4) return false;
            const size_t chunk = be32(in + pos);
            pos += 4;
            if (chunk > in_size - pos) return false;
            const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(in + pos),
                                              reinterpret_cast<char*>(out + produced), int(chunk),
                                              int(block_end - produced));
            // A chunk that yields nothing is refused like an error: a block still short of its
            // size has to advance with each chunk.
            if (n <= 0) return false;
            produced += size_t(n);
            pos += chunk;
        }
    }
    return produced == out_size;
}

void lz4_raw_into(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
    // The LZ4 call takes int sizes, so anything above 2147483647 is refused before the casts.
    if (in_size > size_t(INT32_MAX) || out_size > size_t(INT32_MAX)) corrupt("trang lz4 quá lớn");
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(in), reinterpret_cast<char*>(out), int(in_size),
                                      int(out_size));
    if (n < 0) corrupt("dữ liệu lz4 hỏng");
    if (size_t(n) != out_size) corrupt(sizes_text(size_t(n), out_size));
}

// Used when the declared size is too large for the input to be allocated at once. An input of
// 20,000 bytes declaring 100 MiB starts with 20,000 * 1024 = 20,480,000 bytes, then grows to
// 40,960,000, 81,920,000 and finally 104,857,600, but only while the output really fills each
// step.
void zstd_streaming(const uint8_t* in, size_t in_size, size_t out_size, ByteBuffer& out) {
    ZSTD_DCtx* ctx = zstd_dctx();
    // An earlier call may have thrown in the middle of a frame; the reset drops that unfinished
    // session.
    ZSTD_DCtx_reset(ctx, ZSTD_reset_session_only);
    size_t capacity = std::min(out_size, std::max(DIRECT_LIMIT_BYTES, in_size * STREAMING_RATIO));
    out.resize(capacity);
    ZSTD_inBuffer src{in, in_size, 0};
    ZSTD_outBuffer dst{out.data(), capacity, 0};
    for (;;) {
        const size_t rc = ZSTD_decompressStream(ctx, &dst, &src);
        if (ZSTD_isError(rc)) corrupt(std::string("dữ liệu zstd hỏng: ") + ZSTD_getErrorName(rc));
        // With the input used up and room to spare, the decoder has nothing left to flush. A
        // result of 0 marks a completed frame; any other value asks for input that is not there.
        if (src.pos == src.size && dst.pos < dst.size) {
            if (rc != 0) corrupt("dữ liệu zstd bị cắt cụt");
            break;
        }
        if (dst.pos == dst.size) {
            if (capacity == out_size) {
                // Full: anything more is beyond the declared size.
                uint8_t probe = 0;
                // One spare byte lets the decoder read what may still follow the last output, such
                // as a checksum. If that byte gets written, or input is left over, the data goes
                // on past the declared size.
                ZSTD_outBuffer extra{&probe, 1, 0};
                const size_t more = ZSTD_decompressStream(ctx, &extra, &src);
                if (ZSTD_isError(more) || extra.pos > 0 || src.pos < src.size)
                    corrupt("dữ liệu zstd dài hơn " + std::to_string(out_size) + " byte trang khai");
                break;
            }
            const size_t grown = std::min(out_size, capacity * 2);
            // Growing moves the buffer, so the bytes produced so far are kept and dst is rebuilt
            // on the new address at the same position.
            out.resize(grown, dst.pos);
            capacity = grown;
            dst = ZSTD_outBuffer{out.data(), capacity, dst.pos};
        }
    }
    if (dst.pos != out_size) corrupt(sizes_text(dst.pos, out_size));
    out.resize(out_size, out_size);
}

// Grows the buffer as zstd_streaming does, but is driven by the decoder's result: it goes round
// only while more output room is asked for. If that is asked for when the room already equals
// out_size, the data is longer than declared.
void brotli_streaming(const uint8_t* in, size_t in_size, size_t out_size, ByteBuffer& out) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) throw std::bad_alloc();
    size_t capacity = std::min(out_size, std::max(DIRECT_LIMIT_BYTES, in_size * STREAMING_RATIO));
    out.resize(capacity);
    size_t avail_in = in_size;
    const uint8_t* next_in = in;
    size_t produced = 0;
    BrotliDecoderResult rc = BROTLI_DECODER_RESULT_ERROR;
    for (;;) {
        // Pointer and room are worked out anew on each pass, because the resize below can move the
        // buffer.
        size_t avail_out = capacity - produced;
        uint8_t* next_out = out.data() + produced;
        rc = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
        produced = capacity - avail_out;
        if (rc != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) break;
        if (capacity == out_size) break;
        const size_t grown = std::min(out_size, capacity * 2);
        out.resize(grown, produced);
        capacity = grown;
    }
    BrotliDecoderDestroyInstance(state);
    if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
        corrupt("dữ liệu brotli dài hơn " + std::to_string(out_size) + " byte trang khai");
    // A request for more input ends here too: the whole input was given at once, so it must have
    // been cut short.
    if (rc != BROTLI_DECODER_RESULT_SUCCESS) corrupt("dữ liệu brotli hỏng");
    if (produced != out_size) corrupt(sizes_text(produced, out_size));
    out.resize(out_size, out_size);
}

}  // namespace

// Grows to exactly `size`, with the new bytes uninitialised. If the capacity suffices, nothing
// moves and `keep` plays no part. On growth, bytes beyond `keep` are lost, which by default is all
// of them, and pointers taken from data() become invalid.
void ByteBuffer::resize(size_t size, size_t keep) {
    if (size > _capacity) {
        std::unique_ptr<uint8_t[]> grown(new uint8_t[size]);
        if (keep > 0) std::memcpy(grown.get(), _data.get(), std::min(keep, _size));
        _data = std::move(grown);
        _capacity = size;
    }
    _size = size;
}

// Growing sets the size back to 0, as the new memory holds nothing yet; a buffer already large
// enough keeps both its contents and its size.
void ByteBuffer::reserve(size_t capacity) {
    if (capacity <= _capacity) return;
    _data.reset(new uint8_t[capacity]);
    _capacity = capacity;
    _size = 0;
}

// Answers for reading: Lz4Hadoop is accepted here although compress refuses it. Numbers outside
// the enum end at the last return.
bool codec_supported(int32_t codec) {
    switch (Codec(codec)) {
        case Codec::Uncompressed:
        case Codec::Snappy:
        case Codec::Gzip:
        case Codec::Brotli:
        case Codec::Lz4Hadoop:
        case Codec::Zstd:
        case Codec::Lz4Raw: return true;
        case Codec::Lzo: return false;
    }
    return false;
}

const char* codec_name(int32_t codec) {
    switch (Codec(codec)) {
        case Codec::Uncompressed: return "UNCOMPRESSED";
        case Codec::Snappy: return "SNAPPY";
        case Codec::Gzip: return "GZIP";
        case Codec::Lzo: return "LZO";
        case Codec::Brotli: return "BROTLI";
        case Codec::Lz4Hadoop: return "LZ4";
        case Codec::Zstd: return "ZSTD";
        case Codec::Lz4Raw: return "LZ4_RAW";
    }
    return "?";
}

bool plausible_direct_size(Codec codec, const uint8_t*, size_t in_size, size_t out_size) {
    if (codec == Codec::Uncompressed) return out_size == in_size;
    // Small sizes pass whatever the input, even an empty one; decoding then finds any mismatch.
    if (out_size <= DIRECT_LIMIT_BYTES) return true;
    // Whole-number division against the codec's bound. For zstd, 64 MiB from 100,000 bytes gives
    // 671 and is direct, while from 50,000 bytes it gives 1342 and is not. The test for empty
    // input also guards the division.
    return in_size > 0 && out_size / in_size < ratio_of(codec);
}

void decompress_into(Codec codec, const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
    // Both sizes have to be zero: an empty input for a non-empty output must still fail, and input
    // bytes for an empty output must still be checked.
    if (out_size == 0 && in_size == 0) return;  // an empty page section
    switch (codec) {
        case Codec::Uncompressed:
            if (in_size != out_size) corrupt(sizes_text(in_size, out_size));
            std::memcpy(out, in, out_size);
            return;
        case Codec::Snappy: {
            size_t n = 0;
            if (!snappy::GetUncompressedLength(reinterpret_cast<const char*>(in), in_size, &n))
                corrupt("dữ liệu snappy hỏng");
            // RawUncompress is not told how much room there is, so this comparison is what keeps
            // it inside `out`.
            if (n != out_size) corrupt("khối snappy khai " + std::to_string(n) + " byte, trang khai " +
                                       std::to_string(out_size) + " byte");
            if (!snappy::RawUncompress(reinterpret_cast<const char*>(in), in_size, reinterpret_cast<char*>(out)))
                corrupt("dữ liệu snappy hỏng");
            return;
        }
        case Codec::Gzip: gzip_into(in, in_size, out, out_size); return;
        case Codec::Zstd: {
            check_zstd_frame_size(in, in_size, out_size);
            const size_t n = ZSTD_decompressDCtx(zstd_dctx(), out, out_size, in, in_size);
            if (ZSTD_isError(n)) corrupt(std::string("dữ liệu zstd hỏng: ") + ZSTD_getErrorName(n));
            if (n != out_size) corrupt(sizes_text(n, out_size));
            return;
        }
        case Codec::Lz4Raw: lz4_raw_into(in, in_size, out, out_size); return;
        case Codec::Lz4Hadoop:
            // Older writers used the raw block under this codec, without the Hadoop framing.
            if (hadoop_lz4_into(in, in_size, out, out_size)) return;
            // Starts again at the front of `out`, overwriting whatever the framed attempt left
            // there.
            lz4_raw_into(in, in_size, out, out_size);
            return;
        case Codec::Brotli: {
            // Goes in as the room available and comes back as the number of bytes written.
            size_t n = out_size;
            const auto rc = BrotliDecoderDecompress(in_size, in, &n, out);
            if (rc != BROTLI_DECODER_RESULT_SUCCESS) corrupt("dữ liệu brotli hỏng hoặc dài hơn trang khai");
            if (n != out_size) corrupt(sizes_text(n, out_size));
            return;
        }
        case Codec::Lzo: break;
    }
    corrupt(std::string("kiểu nén ") + codec_name(int32_t(codec)) + " không được hỗ trợ");
}

// Decodes block by block, so the values reach their place without a second buffer for the whole
// page. With a head of 7 bytes and a first block of 131,072, `bounce` takes that block, 7 bytes go
// to `head` and 131,065 to `tail`, and the next block is decoded at tail + 131,065.
bool decompress_split(Codec codec, const uint8_t* in, size_t in_size, uint8_t* head, size_t head_size, uint8_t* tail,
                      size_t tail_size, ByteBuffer& bounce) {
    if (codec != Codec::Zstd || head_size > MAX_SPLIT_HEAD_BYTES || tail_size == 0) return false;
    const size_t out_size = head_size + tail_size;
    if (!plausible_direct_size(codec, in, in_size, out_size)) return false;
    // One frame that declares the page's size, or nothing is written.
    if (ZSTD_getFrameContentSize(in, in_size) != out_size || ZSTD_findFrameCompressedSize(in, in_size) != in_size)
        return false;
    ZSTD_DCtx* ctx = zstd_dctx();
    const size_t begun = ZSTD_decompressBegin(ctx);
    if (ZSTD_isError(begun)) corrupt(std::string("dữ liệu zstd hỏng: ") + ZSTD_getErrorName(begun));
    // The blocks that make up the head are decoded into `bounce`, whose bytes past the head then
    // open the tail; the blocks after them go straight to the tail, reading back into `bounce`
    // as the one earlier segment the decoder keeps in view.
    bounce.resize(head_size + ZSTD_BLOCKSIZE_MAX);
    // A block goes to `bounce` only while fewer than head_size bytes are there, so the extra
    // ZSTD_BLOCKSIZE_MAX leaves room for a whole block. `bounce` must not be resized before the
    // loop ends, since later blocks can refer back to it.
    size_t pos = 0, produced = 0, bounced = 0;
    bool in_tail = false;
    // The decoder names the input size it wants next, be it a header, a block or a checksum; 0
    // means the frame is complete. Steps that decode no block give n = 0.
    for (size_t next = ZSTD_nextSrcSizeToDecompress(ctx); next > 0; next = ZSTD_nextSrcSizeToDecompress(ctx)) {
        if (next > in_size - pos) corrupt("dữ liệu zstd bị cắt cụt");
        uint8_t* dst = nullptr;
        size_t room = 0;
        if (!in_tail) {
            dst = bounce.data() + bounced;
            room = bounce.size() - bounced;
        } else {
            dst = tail + (produced - head_size);
            room = out_size - produced;
        }
        const size_t n = ZSTD_decompressContinue(ctx, dst, room, in + pos, next);
        if (ZSTD_isError(n)) corrupt(std::string("dữ liệu zstd hỏng: ") + ZSTD_getErrorName(n));
        pos += next;
        produced += n;
        // Has to come before the copy into `tail`, because it is what limits bounced - head_size
        // to tail_size.
        if (produced > out_size) corrupt("dữ liệu zstd dài hơn " + std::to_string(out_size) + " byte trang khai");
        if (!in_tail) {
            bounced += n;
            if (bounced >= head_size) {
                std::memcpy(head, bounce.data(), head_size);
                std::memcpy(tail, bounce.data() + head_size, bounced - head_size);
                in_tail = true;
            }
        }
    }
    if (pos != in_size || produced != out_size) corrupt(sizes_text(produced, out_size));
    return true;
}

void decompress(Codec codec, const uint8_t* in, size_t in_size, size_t out_size, ByteBuffer& out) {
    if (plausible_direct_size(codec, in, in_size, out_size)) {
        out.resize(out_size);
        decompress_into(codec, in, in_size, out.data(), out_size);
        return;
    }
    if (codec == Codec::Zstd) {
        check_zstd_frame_size(in, in_size, out_size);
        zstd_streaming(in, in_size, out_size, out);
        return;
    }
    if (codec == Codec::Brotli) {
        brotli_streaming(in, in_size, out_size, out);
        return;
    }
    // Snappy, LZ4 and gzip arrive here when the size is beyond what their format can give, and
    // uncompressed data when the two sizes differ.
    corrupt("trang khai " + std::to_string(out_size) + " byte, không thể giải nén ra từ " + std::to_string(in_size) +
            " byte " + codec_name(int32_t(codec)));
}

// The compressing branches size `out` from a bound on the result, compress in one call and then
// cut `out` to the bytes written.
void compress(Codec codec, int level, const uint8_t* in, size_t in_size, std::string& out) {
    switch (codec) {
        case Codec::Uncompressed: out.assign(reinterpret_cast<const char*>(in), in_size); return;
        case Codec::Snappy: {
            out.resize(snappy::MaxCompressedLength(in_size));
            size_t n = 0;
            snappy::RawCompress(reinterpret_cast<const char*>(in), in_size, out.data(), &n);
            out.resize(n);
            return;
        }
        case Codec::Gzip: {
            z_stream z{};
            // Levels outside 1 to 9 become zlib's default, so 0 does not mean storing without
            // compression and a level of 19 is no error.
            const int gz_level = level >= 1 && level <= 9 ? level : Z_DEFAULT_COMPRESSION;
            // 15 + 16: a gzip header and trailer, as the format asks.
            if (deflateInit2(&z, gz_level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                throw std::bad_alloc();
            out.resize(deflateBound(&z, uLong(in_size)) + 32);
            z.next_in = const_cast<Bytef*>(in);
            z.avail_in = uInt(in_size);
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            const int rc = deflate(&z, Z_FINISH);
            const size_t n = out.size() - z.avail_out;
            deflateEnd(&z);
            if (rc != Z_STREAM_END) throw std::runtime_error("gzip compression failed");
            out.resize(n);
            return;
        }
        case Codec::Zstd: {
            thread_local ZstdC c;
            if (!c.ctx) throw std::bad_alloc();
            out.resize(ZSTD_compressBound(in_size));
            const size_t n = ZSTD_compressCCtx(c.ctx, out.data(), out.size(), in, in_size, level);
            if (ZSTD_isError(n)) throw std::runtime_error(ZSTD_getErrorName(n));
            out.resize(n);
            return;
        }
        case Codec::Lz4Raw: {
            out.resize(size_t(LZ4_compressBound(int(in_size))));
            const int n = LZ4_compress_default(reinterpret_cast<const char*>(in), out.data(), int(in_size),
                                               int(out.size()));
            if (n <= 0) throw std::runtime_error("lz4 compression failed");
            out.resize(size_t(n));
            return;
        }
        case Codec::Brotli: {
            size_t n = BrotliEncoderMaxCompressedSize(in_size);
            // Zero means the library could give no bound. The size chosen instead is an estimate,
            // and a result that does not fit makes the encoder fail below.
            if (n == 0) n = in_size + 1024;
            out.resize(n);
            // Forces the level into brotli's range of 0 to 11, so 15 becomes 11 and -3 becomes 0.
            const int quality = std::clamp(level, BROTLI_MIN_QUALITY, BROTLI_MAX_QUALITY);
            if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in_size, in, &n,
                                       reinterpret_cast<uint8_t*>(out.data())))
                throw std::runtime_error("brotli compression failed");
            out.resize(n);
            return;
        }
        case Codec::Lz4Hadoop:
        case Codec::Lzo: break;
    }
    throw std::runtime_error(std::string("unsupported codec for writing: ") + codec_name(int32_t(codec)));
}

}  // namespace tessaro::frame::parquet::detail
