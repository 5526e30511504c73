/*
 * Decodes and encodes the value and level encodings of Parquet pages, working on raw byte ranges
 * and raising Corrupt for malformed input. The hybrid and the delta decoder both pull packed
 * values out through extract_bits, with a faster group-wise path for widths up to 32. The delta
 * byte-array decoders first read a delta stream of lengths, take its end position as the start of
 * the next section, then append to the caller's TextData. Definition levels become validity bits
 * in a bitmap that must be zero from the given offset on, since zero runs write nothing and packed
 * bits are ORed in. The encoder emits the layout HybridDecoder reads.
 */
#include "platform/frame/parquet_encoding_p.h"

#include "platform/frame/parquet_thrift_p.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace tessaro::frame::parquet::detail {

namespace {

// Upper bound for the values of one hybrid run, 2^31 - 1. Bit-packed runs count groups of 8, so
// they are held to MAX_RUN_LENGTH / 8 groups, which also keeps the later groups * bit width
// product far from overflowing.
constexpr int64_t MAX_RUN_LENGTH = (int64_t(1) << 31) - 1;

// Reads an unsigned LEB128 integer: 7 payload bits per byte, lowest first, with the high bit
// meaning that more follow. AC 02 gives 0x2C + (2 << 7) = 300. `pos` ends up just past the last
// byte read, and `what` names the data in the error text.
uint64_t read_uleb(const uint8_t* data, size_t size, size_t& pos, const char* what) {
    uint64_t result = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= size) corrupt(std::string(what) + " bị cắt cụt");
        const uint8_t b = data[pos++];
        result |= uint64_t(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return result;
    }
    // Reached when ten bytes (shifts 0 to 63) all carried the continuation bit, more than a 64-bit
    // value can need.
    corrupt(std::string(what) + ": số nguyên quá dài");
}

// One value of `bit_width` (0..64) bits at bit `bit` of `src`, reading only inside `size`.
inline uint64_t extract_bits(const uint8_t* src, size_t size, uint64_t bit, int bit_width) {
    // Width 0 means every value is 0 and no bytes are stored, so `src` must not be touched.
    if (bit_width == 0) return 0;
    const size_t byte = size_t(bit >> 3);
    const int shift = int(bit & 7);
    uint64_t v;
    // Two 8-byte words cover the worst case of 7 + 64 bits. For bit 13 and width 5, byte is 1 and
    // shift is 5, so the value comes from the top three bits of byte 1 and the low two of byte 2.
    if (byte + 16 <= size) {
        const uint64_t lo = load_le<uint64_t>(src + byte);
        v = lo >> shift;
        // The second word is needed only when the value crosses the first one. The test can't hold
        // for shift 0, as the width is at most 64, so the shift by 64 - shift never becomes a
        // shift by 64, which C++ leaves undefined.
        if (shift + bit_width > 64) v |= load_le<uint64_t>(src + byte + 8) << (64 - shift);
    } else {
        // Near the end: byte by byte, missing bytes read as zero.
        uint8_t tmp[16] = {};
        const size_t n = byte < size ? std::min<size_t>(16, size - byte) : 0;
        if (n > 0) std::memcpy(tmp, src + byte, n);
        const uint64_t lo = load_le<uint64_t>(tmp);
        v = lo >> shift;
        if (shift + bit_width > 64) v |= load_le<uint64_t>(tmp + 8) << (64 - shift);
    }
    // Width 64 is kept out of the mask for the same reason: shifting a 64-bit one by 64 is
    // undefined.
    return bit_width == 64 ? v : v & ((uint64_t(1) << bit_width) - 1);
}

// Unpacks with the width known at compile time. One 8-byte load is enough per value, because a
// shift of at most 7 plus at most 32 bits stays within 64. With BW = 3, value 5 of a group starts
// at bit 15, so it is loaded from byte 1 and shifted by 7.
template <int BW>
void unpack_fixed(const uint8_t* src, size_t src_size, uint32_t* out, size_t n) {
    constexpr uint64_t MASK = (uint64_t(1) << BW) - 1;
    size_t i = 0;
    // Whole groups of 8 values (BW bytes each) while an 8-byte load stays inside the input.
    for (; i + 8 <= n && (i / 8) * BW + BW + 8 <= src_size; i += 8) {
        const uint8_t* base = src + (i / 8) * BW;
        for (int j = 0; j < 8; ++j) {
            const int bit = j * BW;
            out[i + size_t(j)] = uint32_t((load_le<uint64_t>(base + (bit >> 3)) >> (bit & 7)) & MASK);
        }
    }
    // Handles the last partial group, and whole groups too near the end of the input for a full
    // 8-byte load; extract_bits does its own bounds handling.
    for (; i < n; ++i) out[i] = uint32_t(extract_bits(src, src_size, uint64_t(i) * BW, BW));
}

// Turns the runtime width into a call of the matching unpack_fixed instance. Entry 0 of the table
// is width 1, hence bw - 1; `bw` must lie in 1..32, and the caller deals with 0 itself.
template <int... BWs>
void unpack_dispatch(std::integer_sequence<int, BWs...>, int bw, const uint8_t* src, size_t size, uint32_t* out,
                     size_t n) {
    using Fn = void (*)(const uint8_t*, size_t, uint32_t*, size_t);
    static constexpr Fn table[] = {&unpack_fixed<BWs + 1>...};
    table[bw - 1](src, size, out, n);
}

// Counts the ones among the first `n` bits, lowest bit of each byte first. For n = 13 it counts
// byte 0 whole and byte 1 masked with 0x1F, so padding bits after the last level don't add to the
// result.
int64_t popcount_bits(const uint8_t* src, int64_t n) {
    int64_t count = 0;
    const int64_t whole = n >> 3;
    int64_t k = 0;
    for (; k + 8 <= whole; k += 8) count += std::popcount(load_le<uint64_t>(src + k));
    for (; k < whole; ++k) count += std::popcount(unsigned(src[k]));
    if (n & 7) count += std::popcount(unsigned(src[whole] & ((1u << (n & 7)) - 1)));
    return count;
}

// Only ever enlarges the bitmap. Added bytes are zero, which the level decoders rely on: a bit
// they don't set reads as null.
void grow_bitmap(Bitmap& bits, int64_t total_bits) {
    const size_t bytes = size_t((total_bits + 7) >> 3);
    if (bits.size() < bytes) bits.resize(bytes, 0);
}

}  // namespace

void unpack_bits32(const uint8_t* src, size_t src_size, int bit_width, uint32_t* out, size_t n) {
    // The dispatch table has no entry for width 0, so the zeros are written here.
    if (bit_width == 0) {
        std::fill(out, out + n, 0u);
        return;
    }
    unpack_dispatch(std::make_integer_sequence<int, 32>{}, bit_width, src, src_size, out, n);
}

void set_bit_range(Bitmap& bits, int64_t from, int64_t n, bool value) {
    if (n <= 0) return;
    int64_t i = from;
    const int64_t end = from + n;
    while (i < end && (i & 7)) bitmap_set(bits, i++, value);
    // Bits before the first byte boundary were set one at a time; whole bytes now go through
    // memset. For from = 5 and n = 14, bits 5 to 7 are single, byte 1 is filled, and bits 16 to 18
    // follow singly. A range inside one byte skips the memset because whole_end is not above i.
    const int64_t whole_end = end & ~int64_t(7);
    if (i < whole_end) {
        std::memset(bits.data() + (i >> 3), value ? 0xFF : 0, size_t((whole_end - i) >> 3));
        i = whole_end;
    }
    while (i < end) bitmap_set(bits, i++, value);
}

void copy_bits(uint8_t* dst, int64_t dst_bit, const uint8_t* src, int64_t n) {
    if (n <= 0) return;
    const int shift = int(dst_bit & 7);
    uint8_t* d = dst + (dst_bit >> 3);
    const int64_t whole = n >> 3;
    const int rest = int(n & 7);
    // Source and destination share byte boundaries, so whole bytes are copied directly. The
    // trailing bits are masked first, so that padding in the source doesn't leak into bits that a
    // later append will OR into.
    if (shift == 0) {
        std::memcpy(d, src, size_t(whole));
        if (rest) d[whole] |= uint8_t(src[whole] & ((1u << rest) - 1));
        return;
    }
    // Each source byte straddles two destination bytes. With shift 3, 0xB5 puts 0xA8 into d[k] and
    // 0x05 into d[k + 1]. Since the bits are ORed, anything already set in the target range would
    // stay set.
    for (int64_t k = 0; k < whole; ++k) {
        d[k] |= uint8_t(src[k] << shift);
        d[k + 1] |= uint8_t(src[k] >> (8 - shift));
    }
    if (rest) {
        const uint8_t b = uint8_t(src[whole] & ((1u << rest) - 1));
        d[whole] |= uint8_t(b << shift);
        // The next byte is touched only if the remainder really spills over: shift 3 with 4 bits
        // left ends inside d[whole], and the byte after it may lie beyond the bitmap.
        if (shift + rest > 8) d[whole + 1] |= uint8_t(b >> (8 - shift));
    }
}

// ---- RLE / bit-packing hybrid ----

HybridDecoder::HybridDecoder(const uint8_t* data, size_t size, int bit_width)
    : _data(data), _size(size), _bit_width(bit_width) {
    // Values are handed out as uint32_t, so 32 is the widest usable width. Width 0 is accepted,
    // and both kinds of run then yield zeros.
    if (bit_width < 0 || bit_width > 32) corrupt("độ rộng bit " + std::to_string(bit_width) + " không hợp lệ");
}

// Parses one run header and leaves `_pos` at the next one. The low bit of the header picks the
// kind: 0x03 is bit-packed with one group of 8 values, 0x10 is a repeated run of 8. Packed runs
// point into the input, which must outlive them. get_batch moves the same position, so a run taken
// directly here is one that get_batch will not see.
bool HybridDecoder::next_run(HybridRun& run) {
    while (_pos < _size) {
        const uint64_t header = read_uleb(_data, _size, _pos, "dữ liệu RLE");
        if (header & 1) {
            const uint64_t groups = header >> 1;
            if (groups == 0) continue;
            if (groups > uint64_t(MAX_RUN_LENGTH / 8)) corrupt("đoạn bit-packed quá dài");
            const uint64_t bytes = groups * uint64_t(_bit_width);
            // A packed run cut off by the end of the data is accepted with the values that fit.
            // With width 3 and two groups, 6 bytes are announced; if only 4 remain, the count is
            // 32 / 3 = 10 instead of 16.
            const size_t available = size_t(std::min<uint64_t>(bytes, _size - _pos));
            run.repeated = false;
            run.packed = _data + _pos;
            run.packed_size = available;
            run.count = _bit_width == 0 ? int64_t(groups * 8) : int64_t(uint64_t(available) * 8 / uint64_t(_bit_width));
            _pos += available;
            if (run.count == 0) continue;
            return true;
        }
        const uint64_t count = header >> 1;
        if (count > uint64_t(MAX_RUN_LENGTH)) corrupt("đoạn RLE quá dài");
        const size_t value_bytes = size_t((_bit_width + 7) / 8);
        if (value_bytes > _size - _pos) corrupt("dữ liệu RLE bị cắt cụt");
        uint32_t value = 0;
        // The repeated value is stored little-endian in whole bytes, so it can exceed what the bit
        // width allows; width 1 still takes a full byte. decode_def_levels_hybrid checks for that.
        for (size_t k = 0; k < value_bytes; ++k) value |= uint32_t(_data[_pos + k]) << (8 * k);
        _pos += value_bytes;
        // An empty run is dropped only after its value bytes are consumed, otherwise the next
        // header would be read from them.
        if (count == 0) continue;
        run.repeated = true;
        run.value = value;
        run.count = int64_t(count);
        return true;
    }
    return false;
}

// Keeps the current run in `_run` between calls, so a batch may stop anywhere in a run and the
// next one resumes there. Fewer than `n` values come back only when the data has ended.
size_t HybridDecoder::get_batch(uint32_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        if (_run_used >= _run.count) {
            if (!next_run(_run)) break;
            _run_used = 0;
        }
        const size_t take = size_t(std::min<int64_t>(_run.count - _run_used, int64_t(n - done)));
        if (_run.repeated) {
            std::fill(out + done, out + done + take, _run.value);
        } else if (_bit_width == 0) {
            std::fill(out + done, out + done + take, 0u);
        } else if (_run_used % 8 == 0) {
            // Eight values of any width fill whole bytes, so a multiple of 8 values used means a
            // byte boundary: 16 values of width 3 end at byte 6, and the fast unpacker can start
            // there.
            const size_t byte = size_t(_run_used / 8) * size_t(_bit_width);
            unpack_bits32(_run.packed + byte, _run.packed_size - byte, _bit_width, out + done, take);
        } else {
            // An earlier batch stopped inside a group, so the next value may start in the middle
            // of a byte and each one is extracted by its bit position.
            for (size_t k = 0; k < take; ++k)
                out[done + k] = uint32_t(extract_bits(_run.packed, _run.packed_size,
                                                      uint64_t(_run_used + int64_t(k)) * uint64_t(_bit_width),
                                                      _bit_width));
        }
        _run_used += int64_t(take);
        done += take;
    }
    return done;
}

int64_t decode_def_levels_hybrid(const uint8_t* data, size_t size, int64_t n, Bitmap& bits, int64_t offset) {
    grow_bitmap(bits, offset + n);
    HybridDecoder dec(data, size, 1);
    HybridRun run;
    int64_t done = 0, valid = 0;
    while (done < n && dec.next_run(run)) {
        // Packed runs are padded to a multiple of 8 values, so the last one can hold more than the
        // page needs: for n = 10, a run of 16 levels gives 10.
        const int64_t take = std::min(run.count, n - done);
        if (run.repeated) {
            if (run.value > 1) corrupt("mức định nghĩa " + std::to_string(run.value) + " vượt quá mức tối đa 1");
            if (run.value) {
                set_bit_range(bits, offset + done, take, true);
                valid += take;
            }
        } else {
            copy_bits(bits.data(), offset + done, run.packed, take);
            valid += popcount_bits(run.packed, take);
        }
        done += take;
    }
    if (done < n)
        corrupt("chỉ có " + std::to_string(done) + " mức định nghĩa, trang khai " + std::to_string(n) + " giá trị");
    return valid;
}

bool levels_all_defined(const uint8_t* data, size_t size, int64_t n) {
    HybridDecoder dec(data, size, 1);
    HybridRun run;
    int64_t done = 0;
    try {
        while (done < n && dec.next_run(run)) {
            const int64_t take = std::min(run.count, n - done);
            // Stops at the first run with a null. Packed runs count as all defined only if the
            // ones among the levels in use equal their number.
            if (run.repeated ? run.value != 1 : popcount_bits(run.packed, take) != take) return false;
            done += take;
        }
    } catch (const Corrupt&) {
        // Passed on: the general reading that follows meets the same fault and names it.
        return false;
    }
    return done == n;
}

int64_t decode_def_levels_bit_packed(const uint8_t* data, size_t size, int64_t n, Bitmap& bits, int64_t offset) {
    const size_t bytes = size_t((n + 7) / 8);
    // One bit per level and no run headers, so the byte count alone decides whether the input
    // suffices. It is checked before the bitmap grows.
    if (bytes > size)
        corrupt("chỉ có " + std::to_string(size * 8) + " mức định nghĩa, trang khai " + std::to_string(n) + " giá trị");
    grow_bitmap(bits, offset + n);
    int64_t valid = 0;
    for (int64_t i = 0; i < n; ++i) {
        // The deprecated packing fills each byte from its most significant bit.
        if ((data[i >> 3] >> (7 - (i & 7))) & 1) {
            bitmap_set(bits, offset + i, true);
            ++valid;
        }
    }
    return valid;
}

// ---- delta binary packing ----

DeltaBinaryPackedDecoder::DeltaBinaryPackedDecoder(const uint8_t* data, size_t size) : _data(data), _size(size) {
    // The header holds block size, miniblocks per block, value count and the zigzag first value,
    // in that order. A block of 128 with 4 miniblocks gives 32 values per miniblock.
    const uint64_t block = varint();
    const uint64_t minis = varint();
    const uint64_t total = varint();
    if (block == 0 || block % 128 != 0 || block > uint64_t(INT32_MAX))
        corrupt("kích thước khối delta " + std::to_string(block) + " không hợp lệ");
    // A multiple of 32 values per miniblock makes its size a whole number of bytes at every width,
    // which load_miniblock uses in its division by 8.
    if (minis == 0 || block % minis != 0 || (block / minis) % 32 != 0)
        corrupt("số khối nhỏ delta " + std::to_string(minis) + " không hợp lệ");
    if (total > uint64_t(INT32_MAX)) corrupt("số giá trị delta " + std::to_string(total) + " quá lớn");
    _block_size = int64_t(block);
    _miniblocks = int64_t(minis);
    _per_miniblock = int64_t(block / minis);
    _total = int64_t(total);
    _last = uint64_t(zigzag_varint());
    _widths.resize(size_t(_miniblocks));
    // An index equal to the miniblock count makes the first load_miniblock call read a block
    // header. Streams with one value or none thus never look for a block.
    _miniblock_index = _miniblocks;  // no block started
    _mini_left = 0;
}

uint64_t DeltaBinaryPackedDecoder::varint() { return read_uleb(_data, _size, _pos, "dữ liệu delta"); }

int64_t DeltaBinaryPackedDecoder::zigzag_varint() { return unzigzag(varint()); }

// Reads the smallest delta of the block and one width byte per miniblock. The widths are validated
// only when a miniblock is loaded, so those of unused trailing miniblocks don't matter.
void DeltaBinaryPackedDecoder::start_block() {
    _min_delta = uint64_t(zigzag_varint());
    if (size_t(_miniblocks) > _size - _pos) corrupt("dữ liệu delta bị cắt cụt");
    std::memcpy(_widths.data(), _data + _pos, size_t(_miniblocks));
    _pos += size_t(_miniblocks);
    _miniblock_index = 0;
}

void DeltaBinaryPackedDecoder::load_miniblock() {
    if (_miniblock_index >= _miniblocks) start_block();
    const int width = _widths[size_t(_miniblock_index)];
    if (width > 64) corrupt("độ rộng bit delta " + std::to_string(width) + " không hợp lệ");
    const size_t full = size_t(_per_miniblock) * size_t(width) / 8;
    // The last miniblock should be padded; accept one cut after its last needed value.
    const int64_t needed = std::min<int64_t>(_per_miniblock, _total - _read);
    // With 32 values of width 5 the full size is 20 bytes, but if only 3 values are still to come,
    // 15 bits or 2 bytes are enough to go on.
    const size_t needed_bytes = (size_t(needed) * size_t(width) + 7) / 8;
    const size_t available = _size - _pos;
    if (needed_bytes > available) corrupt("dữ liệu delta bị cắt cụt");
    _mini = _data + _pos;
    _mini_size = std::min(full, available);
    _mini_width = width;
    _mini_used = 0;
    // Set to the full count even in a shortened last miniblock; the check against `_total` at the
    // top of get keeps reads from reaching the padding values.
    _mini_left = _per_miniblock;
    _pos += _mini_size;
    ++_miniblock_index;
}

void DeltaBinaryPackedDecoder::get(int64_t* out, int64_t n) {
    if (n > _total - _read) corrupt("dữ liệu delta có ít giá trị hơn trang khai");
    int64_t k = 0;
    // The first value comes from the header and has no delta, so it is handed out once, before any
    // miniblock is loaded.
    if (n > 0 && _read == 0) {
        out[k++] = int64_t(_last);
        ++_read;
    }
    while (k < n) {
        if (_mini_left == 0) load_miniblock();
        const int64_t take = std::min(_mini_left, n - k);
        uint64_t last = _last;
        const uint64_t min_delta = _min_delta;
        for (int64_t j = 0; j < take; ++j) {
            // Stored deltas are offsets from the block's minimum. After 7, a minimum of -2 and
            // packed 0, 1, 3 give 5, 4, 5. The sum is unsigned because signed overflow would be
            // undefined.
            const uint64_t delta =
                extract_bits(_mini, _mini_size, uint64_t(_mini_used + j) * uint64_t(_mini_width), _mini_width);
            last += min_delta + delta;  // wraps, as the format asks
            out[k + j] = int64_t(last);
        }
        _last = last;
        _mini_used += take;
        _mini_left -= take;
        _read += take;
        k += take;
    }
}

size_t DeltaBinaryPackedDecoder::end_position() {
    // Values not read yet still occupy their miniblocks.
    if (_read < _total) {
        // Decodes the rest into a scratch buffer of at most 4096 values, purely to move `_pos`
        // past the miniblocks they occupy.
        std::vector<int64_t> rest(size_t(std::min<int64_t>(_total - _read, 4096)));
        while (_read < _total) get(rest.data(), std::min<int64_t>(int64_t(rest.size()), _total - _read));
    }
    return _pos;
}

// ---- byte arrays ----

void decode_plain_byte_arrays(const uint8_t* data, size_t size, int64_t n, TextData& out) {
    // Each value takes at least its 4-byte length.
    if (n > int64_t(size / 4))
        corrupt("trang có " + std::to_string(size) + " byte, không đủ cho " + std::to_string(n) + " chuỗi");
    out.offsets.reserve(out.offsets.size() + size_t(n));
    // The n length fields don't end up in the text, so what remains of the page bounds the text
    // size. The check above keeps this subtraction from going below zero.
    out.bytes.reserve(out.bytes.size() + size - size_t(n) * 4);
    size_t pos = 0;
    for (int64_t i = 0; i < n; ++i) {
        if (size - pos < 4) corrupt("chuỗi thứ " + std::to_string(i) + " bị cắt cụt");
        const uint32_t len = load_le<uint32_t>(data + pos);
        pos += 4;
        if (len > size - pos)
            corrupt("chuỗi dài " + std::to_string(len) + " byte, vượt quá trang (còn " + std::to_string(size - pos) +
                    " byte)");
        out.bytes.append(reinterpret_cast<const char*>(data + pos), len);
        out.offsets.push_back(int64_t(out.bytes.size()));
        pos += len;
    }
}

namespace {

// Lengths of `n` values from a delta stream; returns where the stream ended.
size_t read_lengths(const uint8_t* data, size_t size, int64_t n, std::vector<int64_t>& lengths, const char* what) {
    // The stream may hold more than `n` values. end_position then runs through the surplus, so the
    // returned offset, relative to `data`, is where the next section begins.
    DeltaBinaryPackedDecoder dec(data, size);
    if (dec.total_values() < n)
        corrupt(std::string(what) + " có " + std::to_string(dec.total_values()) + " giá trị, trang khai " +
                std::to_string(n));
    lengths.resize(size_t(n));
    dec.get(lengths.data(), n);
    return dec.end_position();
}

// Checks that the lengths are not negative and fit in `available` bytes; returns their sum.
int64_t checked_total(const std::vector<int64_t>& lengths, size_t available) {
    int64_t total = 0;
    for (int64_t len : lengths) {
        if (len < 0) corrupt("độ dài chuỗi âm (" + std::to_string(len) + ")");
        total += len;
        if (total > int64_t(available)) corrupt("các chuỗi dài hơn phần còn lại của trang");
    }
    return total;
}

}  // namespace

void decode_delta_length_byte_arrays(const uint8_t* data, size_t size, int64_t n, TextData& out) {
    std::vector<int64_t> lengths;
    // All lengths come first, then the texts back to back: lengths 2, 0, 3 split the next 5 bytes
    // into three values, the middle one empty.
    size_t pos = read_lengths(data, size, n, lengths, "độ dài chuỗi delta");
    const int64_t total = checked_total(lengths, size - pos);
    out.offsets.reserve(out.offsets.size() + size_t(n));
    out.bytes.reserve(out.bytes.size() + size_t(total));
    for (int64_t len : lengths) {
        out.bytes.append(reinterpret_cast<const char*>(data + pos), size_t(len));
        out.offsets.push_back(int64_t(out.bytes.size()));
        pos += size_t(len);
    }
}

void decode_delta_byte_arrays(const uint8_t* data, size_t size, int64_t n, TextData& out) {
    std::vector<int64_t> prefixes, suffixes;
    size_t pos = read_lengths(data, size, n, prefixes, "độ dài tiền tố delta");
    // Prefix lengths, suffix lengths and suffix bytes follow one another. read_lengths counts from
    // the pointer it is given, so the second result is added to `pos`.
    pos += read_lengths(data + pos, size - pos, n, suffixes, "độ dài hậu tố delta");
    checked_total(suffixes, size - pos);
    out.offsets.reserve(out.offsets.size() + size_t(n));
    int64_t prev_begin = 0, prev_len = 0;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t prefix = prefixes[size_t(i)];
        // A prefix can't be longer than the value before it, so the first value must have prefix
        // 0. After "hello", prefix 3 and suffix "p" give "help".
        if (prefix < 0 || prefix > prev_len)
            corrupt("tiền tố dài " + std::to_string(prefix) + " byte, chuỗi trước chỉ có " + std::to_string(prev_len));
        const int64_t begin = int64_t(out.bytes.size());
        // The prefix is copied from the previous value, already in `bytes` (append may move it).
        out.bytes.append(size_t(prefix), '\0');
        std::memmove(out.bytes.data() + begin, out.bytes.data() + prev_begin, size_t(prefix));
        out.bytes.append(reinterpret_cast<const char*>(data + pos), size_t(suffixes[size_t(i)]));
        pos += size_t(suffixes[size_t(i)]);
        out.offsets.push_back(int64_t(out.bytes.size()));
        prev_begin = begin;
        prev_len = int64_t(out.bytes.size()) - begin;
    }
}

void decode_byte_stream_split(const uint8_t* data, size_t size, int64_t n, int width, uint8_t* out) {
    if (width <= 0 || n < 0 || uint64_t(n) * uint64_t(width) > size)
        corrupt("trang byte-stream-split có " + std::to_string(size) + " byte, không đủ cho " + std::to_string(n) +
                " giá trị");
    // Byte k of all values lies together in stream k. With 12 bytes and width 4 the stride is 3,
    // and value 1 is gathered from bytes 1, 4, 7 and 10. A stride of at least n keeps every index
    // below width * stride, hence within `size`.
    const size_t stride = size / size_t(width);
    if (stride < size_t(n)) corrupt("trang byte-stream-split không khớp số giá trị");
    for (int k = 0; k < width; ++k) {
        const uint8_t* stream = data + size_t(k) * stride;
        for (int64_t i = 0; i < n; ++i) out[size_t(i) * size_t(width) + size_t(k)] = stream[i];
    }
}

// ---- writing ----

int bit_width_of(uint64_t max_value) { return max_value == 0 ? 0 : 64 - std::countl_zero(max_value); }

namespace {

void flush_packed(const uint32_t* values, size_t n, int bit_width, std::string& out) {
    if (n == 0) return;
    // Rounds up to whole groups and leaves the missing values as zero bits: 10 values of width 3
    // give 2 groups, header 5 and 6 bytes. A reader takes the padding for values, so only the last
    // run of a stream may be padded.
    const size_t groups = (n + 7) / 8;
    append_uleb128(out, (uint64_t(groups) << 1) | 1);
    const size_t start = out.size();
    out.append(groups * size_t(bit_width), '\0');
    // Taken after the append, which may have moved the string's buffer.
    auto* dst = reinterpret_cast<uint8_t*>(out.data() + start);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t bit = uint64_t(i) * uint64_t(bit_width);
        uint64_t v = values[i];
        for (int b = 0; b < bit_width; ++b)
            if ((v >> b) & 1) dst[(bit + uint64_t(b)) >> 3] |= uint8_t(1u << ((bit + uint64_t(b)) & 7));
    }
}

}  // namespace

// Scans for repeats in steps of 8 and collects everything else from `packed_start` into one packed
// run. For 1, 2, 3 and then thirteen 5s, the first 8 values are packed and the remaining eight 5s
// become a repeated run.
void encode_hybrid(const uint32_t* values, size_t n, int bit_width, std::string& out) {
    constexpr size_t MIN_REPEAT = 8;
    const size_t value_bytes = size_t((bit_width + 7) / 8);
    size_t packed_start = 0, i = 0;
    while (i < n) {
        size_t j = i + 1;
        while (j < n && values[j] == values[i]) ++j;
        if (j - i >= MIN_REPEAT) {
            // Pending values go out before the repeat to keep the order. Their number is a
            // multiple of 8 here, as `i` moved in steps of 8 since packed_start, so no padding
            // lands in mid-stream.
            flush_packed(values + packed_start, i - packed_start, bit_width, out);
            append_uleb128(out, uint64_t(j - i) << 1);
            for (size_t k = 0; k < value_bytes; ++k) out.push_back(char(uint8_t(values[i] >> (8 * k))));
            i = j;
            packed_start = i;
        } else {
            // Bit-packed runs hold whole groups of 8, so repeats are only looked for at group starts.
            i = std::min(n, i + MIN_REPEAT);
        }
    }
    flush_packed(values + packed_start, n - packed_start, bit_width, out);
}

void encode_def_levels(const Column& column, int64_t offset, int64_t n, std::string& out) {
    if (n == 0) return;
    // Without nulls one repeated run of 1s is enough: 100 rows become C8 01 (100 << 1) and the
    // value byte 01. The count for the whole column is tried first, so the slice is made only if
    // the column has nulls somewhere.
    if (column.null_count() == 0 || column.slice(offset, n).null_count() == 0) {
        append_uleb128(out, uint64_t(n) << 1);
        out.push_back('\1');
        return;
    }
    std::vector<uint32_t> levels(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) levels[size_t(i)] = column.is_valid(offset + i) ? 1u : 0u;
    encode_hybrid(levels.data(), levels.size(), 1, out);
}

}  // namespace tessaro::frame::parquet::detail
