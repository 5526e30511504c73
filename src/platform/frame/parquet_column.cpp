/*
 * Decodes a single column chunk into a Column or into a caller's memory. decode_chunk borrows
 * buffers from a shared pool, reads the chunk's bytes and runs a ChunkReader, which walks the
 * pages in order, turns definition levels into a bitmap and passes values to the ValueDecoder
 * chosen by physical type. The decoder gathers valid values only, without gaps; its finish step
 * converts them and spreads them to their rows after the last page. PLAIN pages of a suitable
 * width can be decompressed straight into the values. A dictionary page must precede the data
 * pages.
 */
#include "platform/frame/parquet_column_p.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/frame/parquet_codec_p.h"
#include "platform/frame/parquet_encoding_p.h"
#include "platform/frame/parquet_memory_p.h"
#include "platform/frame/parquet_thrift_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>


namespace tessaro::frame::parquet::detail {

namespace {

// Indices are unpacked this many at a time into an array on the stack, so no heap memory is needed
// between the page and the values.
constexpr size_t INDEX_BATCH = 1024;
constexpr int64_t JULIAN_DAY_OF_EPOCH = 2440588;
constexpr int64_t NANOS_PER_DAY = 86400LL * 1000000000LL;
constexpr size_t INT96_BYTES = 12;
constexpr size_t LENGTH_PREFIX_BYTES = 4;
// The length prefix and one run of levels fit in this (the most a page of values without a null
// carries in front of them); a page with more is read the general way.
constexpr size_t MAX_DIRECT_LEVEL_BYTES = 64;

// Returns null for numbers outside the enum. checked_encoding uses that as its test, so an
// encoding left out of this switch is refused as invalid.
const char* encoding_name(Encoding e) {
    switch (e) {
        case Encoding::Plain: return "PLAIN";
        case Encoding::PlainDictionary: return "PLAIN_DICTIONARY";
        case Encoding::Rle: return "RLE";
        case Encoding::BitPacked: return "BIT_PACKED";
        case Encoding::DeltaBinaryPacked: return "DELTA_BINARY_PACKED";
        case Encoding::DeltaLengthByteArray: return "DELTA_LENGTH_BYTE_ARRAY";
        case Encoding::DeltaByteArray: return "DELTA_BYTE_ARRAY";
        case Encoding::RleDictionary: return "RLE_DICTIONARY";
        case Encoding::ByteStreamSplit: return "BYTE_STREAM_SPLIT";
    }
    return nullptr;
}

[[noreturn]] void unsupported_encoding(Encoding e) {
    const char* name = encoding_name(e);
    // The temporary string behind c_str() lives until the end of the full expression, so its text
    // is copied into the message in time.
    corrupt(std::string("mã hoá ") + (name ? name : std::to_string(int32_t(e)).c_str()) +
            " không dùng được cho kiểu của cột");
}

// `need` has 64 bits because callers pass a value count multiplied by a width, a product that can
// exceed 32 bits.
void need_bytes(size_t have, uint64_t need, const char* what) {
    if (need > have)
        corrupt(std::string(what) + " cần " + std::to_string(need) + " byte, trang chỉ có " + std::to_string(have));
}

// The 12 bytes are a 64-bit count of nanoseconds within the day, then a 32-bit Julian day. Day
// 2440589 with 5 ns gives 1 * 86,400,000,000,000 + 5 = 86,400,000,000,005. The sum is formed in
// 128 bits because a 32-bit day number times the nanoseconds of a day can overflow 64 bits before
// the range test sees it.
int64_t int96_to_nanos(const uint8_t* p) {
    const auto nanos_of_day = __int128(load_le<int64_t>(p));
    const int64_t julian_day = load_le<int32_t>(p + 8);
    const __int128 nanos = __int128(julian_day - JULIAN_DAY_OF_EPOCH) * NANOS_PER_DAY + nanos_of_day;
    // Nanoseconds reach only the years 1677 to 2262; a wrapped time would be silently wrong.
    if (nanos < INT64_MIN || nanos > INT64_MAX) corrupt("thời gian INT96 ngoài phạm vi của Datetime(ns) (năm 1677–2262)");
    return int64_t(nanos);
}

// Reads the bit width byte and the indices of a dictionary-encoded page, `gather` receiving
// batches of indices already checked against the dictionary's size.
template <class Gather>
void decode_indices(const uint8_t* data, size_t size, int64_t n, int64_t dict_size, Gather&& gather) {
    if (size < 1) corrupt("trang chỉ số từ điển không có dữ liệu");
    const int bit_width = data[0];
    // The indices are unpacked into uint32_t, which cannot hold a wider one.
    if (bit_width > 32) corrupt("độ rộng bit chỉ số từ điển " + std::to_string(bit_width) + " không hợp lệ");
    HybridDecoder dec(data + 1, size - 1, bit_width);
    uint32_t idx[INDEX_BATCH];
    int64_t done = 0;
    while (done < n) {
        const size_t want = size_t(std::min<int64_t>(int64_t(INDEX_BATCH), n - done));
        const size_t got = dec.get_batch(idx, want);
        // Fewer indices than asked for means the data ran out; the partial batch is not gathered.
        if (got < want)
            corrupt("chỉ có " + std::to_string(done + int64_t(got)) + " chỉ số từ điển, trang cần " +
                    std::to_string(n));
        uint32_t max_index = 0;
        for (size_t k = 0; k < got; ++k) max_index = std::max(max_index, idx[k]);
        // Testing the largest index covers the whole batch, so `gather` can look up entries
        // without a test of its own. With an empty dictionary even index 0 fails.
        if (int64_t(max_index) >= dict_size)
            corrupt("chỉ số từ điển " + std::to_string(max_index) + " ngoài từ điển " + std::to_string(dict_size) +
                    " giá trị");
        gather(idx, got);
        done += int64_t(got);
    }
}

// Moves `dense` valid values (at the front of `v`, which holds `rows` slots) to their rows,
// filling null rows with `null_value`; backwards, so it works in place.
template <class U>
void spread(U* v, int64_t dense, const Bitmap& bits, int64_t rows, U null_value) {
    // k is the number of dense values still to place. It never exceeds i + 1, so a value is read
    // at or before the slot it goes to and no unread value is overwritten. For rows valid, null,
    // valid, valid and dense values a, b, c: c goes to row 3, b to row 2, row 1 gets null_value
    // and a stays at row 0. `dense` must equal the number of set bits.
    int64_t k = dense;
    for (int64_t i = rows - 1; i >= 0; --i) {
        // Whole bytes of valid bits move as a block.
        if ((i & 7) == 7 && bits[size_t(i >> 3)] == 0xFF && k >= 8) {
            // Source and target can overlap, hence memmove. i drops by 7 here and by one more in
            // the loop header, eight rows in all.
            std::memmove(v + i - 7, v + k - 8, 8 * sizeof(U));
            k -= 8;
            i -= 7;
            continue;
        }
        if (bitmap_get(bits, i))
            v[i] = v[--k];
        else
            v[i] = null_value;
    }
}

// The decoded dense values as the chunk's `rows` values: in place in a caller's slice (an
// empty Column is returned), or as a column over the buffer's own memory.
template <class U>
Column build(const ColumnDesc& c, ValueBuffer<U>& values, const std::shared_ptr<Bitmap>& validity, int64_t rows) {
    // Without a bitmap there are no nulls: the dense values already stand one per row and need no
    // spreading.
    if (validity) {
        U null_value{};
        // Null rows hold NaN in floating-point columns and zero in the others, where only the
        // bitmap tells them from a real zero.
        if constexpr (std::is_floating_point_v<U>) null_value = std::numeric_limits<U>::quiet_NaN();
        // Spreading writes up to slot rows - 1, so the room has to exist first; the size is raised
        // once the slots are filled.
        values.reserve(rows);
        spread(values.data(), values.size(), *validity, rows, null_value);
        values.set_size(rows);
    }
    if (values.external()) return {};
    return Column::from_shared_array<U>(c.name, c.type, values.shared(), validity);
}

// Converted values go to the caller's slice when there is one, else to memory of their own.
template <class U>
ValueBuffer<U> converted_buffer(void* dest, int64_t rows, int64_t dense) {
    if (dest) return ValueBuffer<U>(static_cast<U*>(dest), rows);
    // Sized for the rows and not just for the dense values, so that build can spread them in the
    // same memory.
    return ValueBuffer<U>(std::max(rows, dense));
}

// One flag per row, true where there is a value. Text columns are built from such flags, while the
// fixed-width ones are given the bitmap itself.
std::vector<bool> flags_of(const Bitmap& bits, int64_t rows) {
    std::vector<bool> flags(static_cast<size_t>(rows));
    for (int64_t i = 0; i < rows; ++i) flags[size_t(i)] = bitmap_get(bits, i);
    return flags;
}

// Gathers the valid values of a chunk's pages in page order; nulls play no part until finish
// receives the bitmap. ChunkReader calls load_dictionary at most once, before any data page, and
// finish once at the end. A decoder that reports a direct_width must also hand out memory through
// append_raw and take it back through drop_raw.
class ValueDecoder {
public:
    virtual ~ValueDecoder() = default;
    // Bytes of one PLAIN value when pages may be decompressed straight into the values, else 0.
    virtual size_t direct_width() const { return 0; }
    // Slots taken here count as values at once, so the caller has to fill them or give them back.
    // ChunkReader tests direct_width first and so does not meet this null.
    virtual uint8_t* append_raw(int64_t) { return nullptr; }
    // Gives back the last `n` values taken by append_raw.
    virtual void drop_raw(int64_t) {}
    virtual void load_dictionary(const uint8_t* data, size_t size, int64_t n) = 0;
    virtual void decode(Encoding encoding, const uint8_t* data, size_t size, int64_t n) = 0;
    // The valid values gathered so far, without nulls or dictionary entries.
    virtual int64_t count() const = 0;
    // The column of the chunk's `rows` values; with a caller's slice the values are left there
    // and an empty column is returned.
    virtual Column finish(const ColumnDesc& c, const std::shared_ptr<Bitmap>& validity, int64_t rows) = 0;

protected:
    void require_dictionary() const {
        if (!_has_dictionary) corrupt("trang dữ liệu dùng từ điển nhưng cột không có trang từ điển");
    }
    // Also set by a dictionary page with no entries, which is not the same as having no dictionary
    // page.
    bool _has_dictionary = false;
};

// Needed beside the value type because Int64 and Int96 both decode to int64_t but are laid out
// differently in a page.
enum class Fixed { Bool, Int32, Int64, Int96, Float, Double };

// Values of a fixed width. `dest`, when given, is the caller's slice of the chunk's rows in the
// column's frame type; without a conversion the values are decoded straight into it.
template <class T, Fixed K>
class FixedDecoder final : public ValueDecoder {
public:
    // Only an unconverted column decodes straight into `dest`, which has room for the chunk's
    // rows. With a conversion, the raw values gather in memory of their own and finish writes the
    // results to `dest`.
    FixedDecoder(const ColumnDesc& c, int64_t reserve, int64_t rows, void* dest)
        : _values(dest && c.conversion == Conversion::None ? ValueBuffer<T>(static_cast<T*>(dest), rows)
                                                            : ValueBuffer<T>(reserve)),
          _dest(dest) {}

    // BOOLEAN values are packed as bits and INT96 values take 12 bytes for an 8-byte result, so
    // their page bytes cannot serve as the values.
    size_t direct_width() const override { return K == Fixed::Bool || K == Fixed::Int96 ? 0 : sizeof(T); }
    uint8_t* append_raw(int64_t n) override { return reinterpret_cast<uint8_t*>(_values.append(n)); }
    // Shortens from the end, so nothing else may be appended between append_raw and this call.
    void drop_raw(int64_t n) override { _values.set_size(_values.size() - n); }
    int64_t count() const override { return _values.size(); }

    void load_dictionary(const uint8_t* data, size_t size, int64_t n) override {
        _dict.clear();
        // The callback makes room for the entries and returns it. decode_plain first checks that
        // the page has the bytes for them, so a count that is merely claimed allocates nothing.
        decode_plain(
            data, size, n, [&](int64_t m) { return (_dict.resize(size_t(m)), _dict.data()); });
        _has_dictionary = true;
    }

    void decode(Encoding encoding, const uint8_t* data, size_t size, int64_t n) override {
        switch (encoding) {
            case Encoding::Plain: decode_plain(data, size, n, [&](int64_t m) { return _values.append(m); }); return;
            case Encoding::PlainDictionary:
            case Encoding::RleDictionary: {
                require_dictionary();
                decode_indices(data, size, n, int64_t(_dict.size()), [&](const uint32_t* idx, size_t got) {
                    T* out = _values.append(int64_t(got));
                    const T* dict = _dict.data();
                    for (size_t k = 0; k < got; ++k) out[k] = dict[idx[k]];
                });
                return;
            }
            case Encoding::Rle:
                if constexpr (K == Fixed::Bool) {
                    // RLE booleans carry a 4-byte length in front, then runs with a bit width of
                    // 1. Bytes after that length are ignored.
                    need_bytes(size, LENGTH_PREFIX_BYTES, "dữ liệu RLE");
                    const uint32_t len = load_le<uint32_t>(data);
                    need_bytes(size - LENGTH_PREFIX_BYTES, len, "dữ liệu RLE");
                    HybridDecoder dec(data + LENGTH_PREFIX_BYTES, len, 1);
                    uint32_t buf[INDEX_BATCH];
                    for (int64_t done = 0; done < n;) {
                        const size_t want = size_t(std::min<int64_t>(int64_t(INDEX_BATCH), n - done));
                        const size_t got = dec.get_batch(buf, want);
                        if (got < want) corrupt("dữ liệu RLE có ít giá trị hơn trang khai");
                        T* out = _values.append(int64_t(got));
                        for (size_t k = 0; k < got; ++k) out[k] = buf[k] != 0;
                        done += int64_t(got);
                    }
                    return;
                }
                break;
            case Encoding::DeltaBinaryPacked:
                if constexpr (K == Fixed::Int32 || K == Fixed::Int64) {
                    DeltaBinaryPackedDecoder dec(data, size);
                    // Surplus values are accepted and left unread; too few fail before anything is
                    // appended.
                    if (dec.total_values() < n)
                        corrupt("dữ liệu delta có " + std::to_string(dec.total_values()) + " giá trị, trang khai " +
                                std::to_string(n));
                    int64_t buf[INDEX_BATCH];
                    for (int64_t done = 0; done < n;) {
                        const int64_t take = std::min<int64_t>(int64_t(INDEX_BATCH), n - done);
                        dec.get(buf, take);
                        T* out = _values.append(take);
                        for (int64_t k = 0; k < take; ++k) out[k] = T(buf[k]);
                        done += take;
                    }
                    return;
                }
                break;
            case Encoding::ByteStreamSplit:
                if constexpr (K != Fixed::Bool && K != Fixed::Int96) {
                    // Comes before append_raw, so slots are taken only if the page has the bytes
                    // to fill them.
                    need_bytes(size, uint64_t(n) * sizeof(T), "dữ liệu byte-stream-split");
                    decode_byte_stream_split(data, size, n, int(sizeof(T)), append_raw(n));
                    return;
                }
                break;
            default: break;
        }
        // Reached by known encodings that do not suit the type: for a DOUBLE column the RLE case
        // compiles to a plain break and ends here.
        unsupported_encoding(encoding);
    }

    Column finish(const ColumnDesc& c, const std::shared_ptr<Bitmap>& validity, int64_t rows) override {
        // The conversion decides alone: whatever the pages held is dropped.
        if (c.conversion == Conversion::AllNull) return Column::nulls(c.name, c.type, rows);
        const int64_t n = _values.size();
        const T* in = _values.data();
        if constexpr (K == Fixed::Int32) {
            if (c.conversion == Conversion::Uint32ToInt64) {
                auto out = converted_buffer<int64_t>(_dest, rows, n);
                int64_t* w = out.append(n);
                // Going through uint32_t makes the top bit count as value, so a stored -1 becomes
                // 4294967295.
                for (int64_t i = 0; i < n; ++i) w[i] = int64_t(uint32_t(in[i]));
                return build(c, out, validity, rows);
            }
        }
        if constexpr (K == Fixed::Int64) {
            if (c.conversion == Conversion::Uint64ToInt64) {
                // Unsigned values from 2^63 up do not fit Int64, and read as signed they are the
                // negative ones: 9223372036854775808 appears as the lowest int64_t and fails.
                for (int64_t i = 0; i < n; ++i)
                    if (in[i] < 0)
                        corrupt("giá trị UINT64 " + std::to_string(uint64_t(in[i])) + " vượt quá phạm vi Int64");
                // The bits are the same in both types, so without a `dest` the gathered values
                // serve as the column unchanged. With one they must be copied, since the
                // constructor gathers converted columns elsewhere.
                if (_dest) {
                    auto out = converted_buffer<int64_t>(_dest, rows, n);
                    std::memcpy(out.append(n), in, size_t(n) * sizeof(int64_t));
                    return build(c, out, validity, rows);
                }
            }
        }
        if constexpr (K == Fixed::Int32 || K == Fixed::Int64) {
            if (c.conversion == Conversion::Decimal) {
                auto out = converted_buffer<double>(_dest, rows, n);
                double* w = out.append(n);
                for (int64_t i = 0; i < n; ++i) w[i] = decimal_from_integer(int64_t(in[i]), c.decimal_scale);
                return build(c, out, validity, rows);
            }
        }
        return build(c, _values, validity, rows);
    }

private:
    // Decodes `n` PLAIN values into the memory `room(n)` returns.
    template <class Room>
    static void decode_plain(const uint8_t* data, size_t size, int64_t n, Room&& room) {
        if (n < 0) corrupt("số giá trị âm");
        if (n == 0) return;
        if constexpr (K == Fixed::Bool) {
            // Values are packed eight to a byte, lowest bit first. Ten values need (10 + 7) / 8 =
            // 2 bytes, and value 9 is bit 1 of byte 1.
            need_bytes(size, (uint64_t(n) + 7) / 8, "giá trị BOOLEAN");
            T* out = room(n);
            for (int64_t i = 0; i < n; ++i) out[i] = (data[i >> 3] >> (i & 7)) & 1;
        } else if constexpr (K == Fixed::Int96) {
            need_bytes(size, uint64_t(n) * INT96_BYTES, "giá trị INT96");
            T* out = room(n);
            for (int64_t i = 0; i < n; ++i) out[i] = int96_to_nanos(data + size_t(i) * INT96_BYTES);
        } else {
            need_bytes(size, uint64_t(n) * sizeof(T), "giá trị PLAIN");
            // PLAIN values are little-endian, so this copy counts on a little-endian machine.
            // Bytes past the n values are ignored.
            std::memcpy(room(n), data, size_t(n) * sizeof(T));
        }
    }

    ValueBuffer<T> _values;
    // Used by the conversions in finish; an unconverted column reaches the caller's slice through
    // _values instead.
    void* _dest;
    std::vector<T> _dict;
};

// BYTE_ARRAY (fixed_length 0) and FIXED_LEN_BYTE_ARRAY values, kept as text data.
class BytesDecoder final : public ValueDecoder {
public:
    // `dest`: the caller's slice for the Decimal and Float16 conversions (text stays here).
    BytesDecoder(int64_t reserve, int32_t fixed_length, void* dest) : _fixed(fixed_length), _dest(dest) {
        // Value i is the text from offsets[i] to offsets[i + 1], so n values need n + 1 offsets.
        // count and append_offsets rely on the list holding one offset before the first value
        // arrives.
        _values.offsets.reserve(size_t(reserve) + 1);
    }
    int64_t count() const override { return int64_t(_values.offsets.size()) - 1; }

    void load_dictionary(const uint8_t* data, size_t size, int64_t n) override {
        _dict = TextData{};
        decode_plain(_dict, data, size, n);
        _has_dictionary = true;
    }

    void decode(Encoding encoding, const uint8_t* data, size_t size, int64_t n) override {
        switch (encoding) {
            case Encoding::Plain: decode_plain(_values, data, size, n); return;
            case Encoding::PlainDictionary:
            case Encoding::RleDictionary: {
                require_dictionary();
                const int64_t dict_size = int64_t(_dict.offsets.size()) - 1;
                decode_indices(data, size, n, dict_size, [&](const uint32_t* idx, size_t got) {
                    for (size_t k = 0; k < got; ++k) {
                        // The index was checked against dict_size, one less than the number of
                        // offsets, so idx[k] + 1 is still in range. With offsets 0, 3, 5, index 1
                        // copies the two bytes from 3 up to 5.
                        const int64_t b = _dict.offsets[idx[k]], e = _dict.offsets[idx[k] + 1];
                        _values.bytes.append(_dict.bytes, size_t(b), size_t(e - b));
                        _values.offsets.push_back(int64_t(_values.bytes.size()));
                    }
                });
                return;
            }
            case Encoding::DeltaLengthByteArray:
                if (_fixed == 0) {
                    decode_delta_length_byte_arrays(data, size, n, _values);
                    return;
                }
                break;
            case Encoding::DeltaByteArray: {
                // The position of the first offset this page will add. The delta decoder is not
                // given the fixed length, so such columns have their new lengths checked
                // afterwards.
                const size_t first = _values.offsets.size();
                decode_delta_byte_arrays(data, size, n, _values);
                if (_fixed > 0) check_fixed(first);
                return;
            }
            case Encoding::ByteStreamSplit:
                if (_fixed > 0) {
                    need_bytes(size, uint64_t(n) * uint64_t(_fixed), "dữ liệu byte-stream-split");
                    // Joined straight into the text bytes, then given their offsets.
                    const size_t at = _values.bytes.size();
                    // The byte check above comes first, so the text grows only by bytes the page
                    // has. The values are then joined at `at`, right behind the earlier ones.
                    _values.bytes.resize(at + size_t(n) * size_t(_fixed));
                    decode_byte_stream_split(data, size, n, _fixed, reinterpret_cast<uint8_t*>(_values.bytes.data() + at));
                    append_offsets(_values, n);
                    return;
                }
                break;
            default: break;
        }
        unsupported_encoding(encoding);
    }

    Column finish(const ColumnDesc& c, const std::shared_ptr<Bitmap>& validity, int64_t rows) override {
        if (c.conversion == Conversion::AllNull) return Column::nulls(c.name, c.type, rows);
        const int64_t n = count();
        // These columns hold numbers in byte form: decimals are read as big-endian values of their
        // own length, half floats as two little-endian bytes.
        if (c.conversion == Conversion::Decimal || c.conversion == Conversion::Float16) {
            auto value = [&](int64_t i) {
                return reinterpret_cast<const uint8_t*>(_values.bytes.data()) + _values.offsets[size_t(i)];
            };
            auto length = [&](int64_t i) { return size_t(_values.offsets[size_t(i) + 1] - _values.offsets[size_t(i)]); };
            if (c.conversion == Conversion::Decimal) {
                auto out = converted_buffer<double>(_dest, rows, n);
                double* w = out.append(n);
                for (int64_t i = 0; i < n; ++i) w[i] = decimal_from_big_endian(value(i), length(i), c.decimal_scale);
                return build(c, out, validity, rows);
            }
            auto out = converted_buffer<float>(_dest, rows, n);
            float* w = out.append(n);
            for (int64_t i = 0; i < n; ++i) w[i] = float_from_half(load_le<uint16_t>(value(i)));
            return build(c, out, validity, rows);
        }
        if (!validity) return Column::from_text_data(c.name, std::move(_values));
        // Nulls take no bytes: only the offsets are laid out again.
        std::vector<int64_t> offsets(size_t(rows) + 1);
        // k counts the valid rows so far and offsets[k] is where their text ends, so a null
        // repeats the offset before it. Offsets 0, 3, 5, 9 with rows valid, null, valid, valid
        // become 0, 3, 3, 5, 9.
        int64_t k = 0;
        for (int64_t i = 0; i < rows; ++i) {
            if (bitmap_get(*validity, i)) ++k;
            offsets[size_t(i) + 1] = _values.offsets[size_t(k)];
        }
        _values.offsets = std::move(offsets);
        return Column::from_text_data(c.name, std::move(_values), flags_of(*validity, rows));
    }

private:
    void append_fixed(TextData& out, const uint8_t* data, int64_t n) const {
        out.bytes.append(reinterpret_cast<const char*>(data), size_t(n) * size_t(_fixed));
        append_offsets(out, n);
    }
    // Offsets of `n` values of the fixed length whose bytes were just added.
    void append_offsets(TextData& out, int64_t n) const {
        out.offsets.reserve(out.offsets.size() + size_t(n));
        // Continues from the end of the text already there: with a fixed length of 4 and a last
        // offset of 20, the new ones are 24, 28 and so on.
        int64_t end = out.offsets.back();
        for (int64_t i = 0; i < n; ++i) out.offsets.push_back(end += _fixed);
    }

    void decode_plain(TextData& out, const uint8_t* data, size_t size, int64_t n) const {
        if (n < 0) corrupt("số giá trị âm");
        if (_fixed == 0) {
            decode_plain_byte_arrays(data, size, n, out);
            return;
        }
        need_bytes(size, uint64_t(n) * uint64_t(_fixed), "giá trị FIXED_LEN_BYTE_ARRAY");
        append_fixed(out, data, n);
    }

    // `first` is at least 1, since the list already holds an offset before the page is decoded, so
    // i - 1 is a valid position.
    void check_fixed(size_t first) const {
        for (size_t i = first; i < _values.offsets.size(); ++i)
            if (_values.offsets[i] - _values.offsets[i - 1] != _fixed)
                corrupt("giá trị dài " + std::to_string(_values.offsets[i] - _values.offsets[i - 1]) +
                        " byte trong cột có độ dài cố định " + std::to_string(_fixed));
    }

    int32_t _fixed;
    void* _dest;
    TextData _values;
    TextData _dict;
};

// `reserve` sizes a decoder's own first allocation, while `rows` is the room in `dest`; the two
// can differ.
std::unique_ptr<ValueDecoder> make_decoder(const ColumnDesc& c, int64_t reserve, int64_t rows, void* dest) {
    switch (c.physical) {
        case PhysicalType::Boolean: return std::make_unique<FixedDecoder<uint8_t, Fixed::Bool>>(c, reserve, rows, dest);
        case PhysicalType::Int32: return std::make_unique<FixedDecoder<int32_t, Fixed::Int32>>(c, reserve, rows, dest);
        case PhysicalType::Int64: return std::make_unique<FixedDecoder<int64_t, Fixed::Int64>>(c, reserve, rows, dest);
        case PhysicalType::Int96: return std::make_unique<FixedDecoder<int64_t, Fixed::Int96>>(c, reserve, rows, dest);
        case PhysicalType::Float: return std::make_unique<FixedDecoder<float, Fixed::Float>>(c, reserve, rows, dest);
        case PhysicalType::Double: return std::make_unique<FixedDecoder<double, Fixed::Double>>(c, reserve, rows, dest);
        case PhysicalType::ByteArray: return std::make_unique<BytesDecoder>(reserve, 0, dest);
        case PhysicalType::FixedLenByteArray: return std::make_unique<BytesDecoder>(reserve, c.type_length, dest);
    }
    // A physical type outside the enum matches no case and ends here.
    corrupt("kiểu vật lý không hợp lệ");
}

Encoding checked_encoding(int32_t e) {
    // Having a name is the test for being known, so the later switches and messages can rely on an
    // encoding that exists.
    if (!encoding_name(Encoding(e))) corrupt("mã hoá " + std::to_string(e) + " không hợp lệ");
    return Encoding(e);
}

// Decodes the pages of one chunk.
class ChunkReader {
public:
    ChunkReader(const ColumnDesc& c, const ChunkLocation& loc, const uint8_t* data, size_t size, void* dest,
                ByteBuffer& scratch)
        : _c(c), _loc(loc), _data(data), _size(size), _scratch(scratch) {
        // The row count is only a claim, so the first allocation is also limited by the chunk's
        // size in bytes; a column that really holds more grows as it is decoded. The reader keeps
        // references to the descriptions and `scratch` and a pointer to `data`, all of which must
        // outlive it.
        const int64_t reserve = std::max<int64_t>(
            0, std::min<int64_t>(loc.num_rows, RESERVE_VALUES_PER_BYTE * int64_t(size) + MIN_RESERVE_VALUES));
        _decoder = make_decoder(c, reserve, loc.num_rows, dest);
        // A required column has no definition levels to record, so its bitmap stays empty.
        if (c.optional) _bits.reserve(size_t((reserve + 7) / 8));
    }

    // The chunk's column (or, decoding into a caller's slice, an empty column), and its
    // validity bits when it holds a null.
    Column run(const std::atomic<bool>* cancel, std::shared_ptr<Bitmap>* validity_out = nullptr) {
        // Goes from page header to page body until the chunk's bytes are used up. Can run only
        // once per reader, since the bitmap and the decoder's values may be moved out at the end.
        size_t pos = 0;
        while (pos < _size) {
            // Looked at between pages only: a page already begun is finished before the request
            // takes effect.
            if (cancel && cancel->load(std::memory_order_relaxed)) throw Error("cancelled");
            size_t header_size = 0;
            PageHeader h;
            try {
                h = parse_page_header(_data + pos, _size - pos, header_size);
            } catch (const Corrupt& e) {
                corrupt(std::string("đầu trang hỏng (") + e.what() + ")");
            }
            pos += header_size;
            // Signs are tested before the casts to size_t, which would turn a negative size into a
            // huge one.
            if (h.compressed_page_size < 0 || h.uncompressed_page_size < 0) corrupt("trang có kích thước âm");
            if (size_t(h.compressed_page_size) > _size - pos)
                corrupt("trang khai " + std::to_string(h.compressed_page_size) + " byte, chỉ còn " +
                        std::to_string(_size - pos) + " byte trong cột");
            const uint8_t* page = _data + pos;
            const size_t csize = size_t(h.compressed_page_size);
            pos += csize;
            // The checksum covers the page as stored, so it is compared before anything is
            // decompressed.
            if (h.crc && crc32_of(page, csize) != uint32_t(*h.crc)) corrupt("sai mã kiểm tra CRC của trang");
            switch (PageType(h.type)) {
                case PageType::DictionaryPage: read_dictionary(h, page, csize); break;
                case PageType::DataPage: read_v1(h, page, csize); break;
                case PageType::DataPageV2: read_v2(h, page, csize); break;
                // Holds no column values, and pos has already moved past it.
                case PageType::IndexPage: break;
                default: corrupt("loại trang " + std::to_string(h.type) + " không hợp lệ");
            }
        }
        if (_rows != _loc.num_rows)
            corrupt("cột có " + std::to_string(_rows) + " giá trị, nhóm dòng có " + std::to_string(_loc.num_rows) +
                    " dòng");
        std::shared_ptr<Bitmap> validity;
        // Fewer values than rows means at least one null. An optional column without nulls gets no
        // bitmap at all.
        if (_c.optional && _decoder->count() < _rows) validity = std::make_shared<Bitmap>(std::move(_bits));
        // The steps that place values on rows rely on one value per set bit: 1000 rows with 30
        // nulls must have exactly 970 values, or they would read past the gathered ones or leave
        // some unplaced.
        if (_decoder->count() != _rows - (validity ? frame::detail::count_nulls(*validity, 0, _rows) : 0))
            corrupt("số giá trị giải mã không khớp số dòng");
        if (validity_out) *validity_out = validity;
        return _decoder->finish(_c, validity, _rows);
    }

private:
    // The page's bytes after decompression (the page itself when stored uncompressed).
    const uint8_t* inflate(const uint8_t* in, size_t in_size, size_t out_size, bool compressed) {
        // The pointer leads either into the chunk's own bytes or into _scratch, where it holds
        // only until the next page is decompressed, so decoders must copy what they keep.
        if (!compressed || _loc.codec == Codec::Uncompressed) {
            if (in_size != out_size && compressed)
                corrupt("trang không nén khai " + std::to_string(out_size) + " byte nhưng có " +
                        std::to_string(in_size) + " byte");
            return in;
        }
        decompress(_loc.codec, in, in_size, out_size, _scratch);
        return _scratch.data();
    }

    int64_t check_values(int32_t num_values) const {
        if (num_values < 0) corrupt("trang có số giá trị âm (" + std::to_string(num_values) + ")");
        // Compared with the rows still open, which keeps _rows from ever passing num_rows and the
        // bitmap within the chunk's rows.
        if (num_values > _loc.num_rows - _rows)
            corrupt("các trang có nhiều giá trị hơn " + std::to_string(_loc.num_rows) + " dòng của nhóm dòng");
        return num_values;
    }

    void read_dictionary(const PageHeader& h, const uint8_t* page, size_t csize) {
        if (!h.dictionary_page) corrupt("trang từ điển thiếu phần đầu từ điển");
        if (_seen_dictionary) corrupt("cột có hơn một trang từ điển");
        // Pages already decoded could not have used it; in the same way, a second dictionary would
        // change what the indices mean halfway through.
        if (_seen_data) corrupt("trang từ điển nằm sau trang dữ liệu");
        const DictionaryPageHeader& d = *h.dictionary_page;
        if (d.num_values < 0) corrupt("trang từ điển khai số giá trị âm (" + std::to_string(d.num_values) + ")");
        const Encoding enc = checked_encoding(d.encoding);
        // Either number is read as plain values here; in a data page PLAIN_DICTIONARY means
        // indices instead.
        if (enc != Encoding::Plain && enc != Encoding::PlainDictionary) unsupported_encoding(enc);
        const size_t usize = size_t(h.uncompressed_page_size);
        const uint8_t* data = inflate(page, csize, usize, true);
        _decoder->load_dictionary(data, usize, d.num_values);
        _seen_dictionary = true;
    }

    // True when the decompressed bytes are exactly the values: 1000 INT32 values must give 4000
    // bytes. Uncompressed chunks are left out, as inflate returns their pages in place and decode
    // copies them once.
    bool direct(Encoding enc, int64_t n, size_t usize) const {
        const size_t width = _decoder->direct_width();
        return enc == Encoding::Plain && width > 0 && usize == size_t(n) * width && _loc.codec != Codec::Uncompressed;
    }

    void read_v1(const PageHeader& h, const uint8_t* page, size_t csize) {
        if (!h.data_page) corrupt("trang dữ liệu thiếu phần đầu trang");
        // Set before the return for empty pages, so even a page without values rules out a later
        // dictionary.
        _seen_data = true;
        const DataPageHeader& d = *h.data_page;
        const int64_t n = check_values(d.num_values);
        const Encoding enc = checked_encoding(d.encoding);
        const size_t usize = size_t(h.uncompressed_page_size);
        if (n == 0) return;
        // A required column has no levels in front, so the page is nothing but values. A size the
        // codec could not plausibly give goes to inflate, which grows its buffer step by step or
        // fails.
        if (!_c.optional && direct(enc, n, usize) && plausible_direct_size(_loc.codec, page, csize, usize)) {
            uint8_t* values = _decoder->append_raw(n);
            frame::detail::prefault_for_write(values, usize);
            decompress_into(_loc.codec, page, csize, values, usize);
            _rows += n;
            return;
        }
        // Has to start as null: after direct_with_levels it tells a page still to be decompressed
        // from one already put together in _scratch.
        const uint8_t* data = nullptr;
        if (_c.optional && direct_with_levels(enc, d, page, csize, n, usize, data)) return;
        if (!data) data = inflate(page, csize, usize, true);
        size_t size = usize;
        int64_t valid = n;
        if (_c.optional) {
            const Encoding level_enc = checked_encoding(d.definition_level_encoding);
            // RLE levels carry their own length, so the values begin at 4 + len: with len 3 in a
            // page of 8007 bytes, 8000 bytes of values remain.
            if (level_enc == Encoding::Rle) {
                need_bytes(size, LENGTH_PREFIX_BYTES, "mức định nghĩa");
                const uint32_t len = load_le<uint32_t>(data);
                need_bytes(size - LENGTH_PREFIX_BYTES, len, "mức định nghĩa");
                // The bits are placed from row _rows on, so _rows may advance only after the
                // levels are read.
                valid = decode_def_levels_hybrid(data + LENGTH_PREFIX_BYTES, len, n, _bits, _rows);
                data += LENGTH_PREFIX_BYTES + len;
                size -= LENGTH_PREFIX_BYTES + len;
            } else if (level_enc == Encoding::BitPacked) {
                valid = decode_def_levels_bit_packed(data, size, n, _bits, _rows);
                // This form has no length prefix: one bit per row, rounded up to whole bytes.
                const size_t bytes = size_t((n + 7) / 8);
                data += bytes;
                size -= bytes;
            } else {
                corrupt(std::string("mức định nghĩa dùng mã hoá ") + encoding_name(level_enc) + ", không hợp lệ");
            }
        }
        // A page of nulls may carry no value bytes at all. decode_indices, for one, fails on an
        // empty section even when no value is wanted.
        if (valid > 0) _decoder->decode(enc, data, size, valid);
        _rows += n;
    }

    // An optional column's page of version 1 holds its definition levels in front of the values,
    // compressed with them. Where the page is what a column without a null gives (one short run
    // of levels, then a value for every row), the values are decompressed straight into place:
    // after the chunk's first page the levels land on the last bytes of the values before, which
    // are put back; the first page passes its first block through the scratch buffer (zstd).
    // Returns true when the page was read so; otherwise `data` is left null, or points at the
    // whole page decompressed for the general reading.
    bool direct_with_levels(Encoding enc, const DataPageHeader& d, const uint8_t* page, size_t csize, int64_t n,
                            size_t usize, const uint8_t*& data) {
        // For 1000 doubles without a null the values take 8000 bytes. One run of 1000 levels takes
        // 2 bytes of run header and 1 of level, so with the length prefix the head is 7 bytes and
        // usize 8007. Up to append_raw the tests leave the decoder untouched, so returning false
        // costs nothing.
        const size_t width = _decoder->direct_width();
        if (enc != Encoding::Plain || width == 0 || _loc.codec == Codec::Uncompressed ||
            checked_encoding(d.definition_level_encoding) != Encoding::Rle)
            return false;
        const size_t values_size = size_t(n) * width;
        // The head must hold the length prefix and at least one byte of levels.
        if (usize <= values_size + LENGTH_PREFIX_BYTES) return false;
        const size_t head_size = usize - values_size;
        uint8_t head[MAX_DIRECT_LEVEL_BYTES];
        if (head_size > sizeof head || !plausible_direct_size(_loc.codec, page, csize, usize)) return false;
        // Taken before append_raw, which raises the count.
        const size_t before = size_t(_decoder->count()) * width;
        uint8_t* values = _decoder->append_raw(n);
        frame::detail::prefault_for_write(values, values_size);
        // The page is decompressed in one piece starting head_size bytes before its values, so
        // those bytes must belong to values this chunk has already decoded. For the first page
        // they would lie in front of the buffer or the caller's slice.
        if (before >= head_size) {
            uint8_t kept[MAX_DIRECT_LEVEL_BYTES];
            std::memcpy(kept, values - head_size, head_size);
            decompress_into(_loc.codec, page, csize, values - head_size, usize);
            // The head is read out before the earlier values are put back over it; the other order
            // would lose the levels.
            std::memcpy(head, values - head_size, head_size);
            std::memcpy(values - head_size, kept, head_size);
        } else if (!decompress_split(_loc.codec, page, csize, head, head_size, values, values_size, _scratch)) {
            // Nothing was written, so the slots go back and `data` stays null, which makes read_v1
            // decompress the page in the usual way.
            _decoder->drop_raw(n);
            return false;
        }
        const uint32_t len = load_le<uint32_t>(head);
        // The head's size was worked out as if every row had a value, and this confirms it. With
        // 15 bytes of levels and only 999 doubles, usize is 4 + 15 + 7992 = 8011 and the supposed
        // head 11 bytes, so len is 15 where 7 is expected. The levels themselves are tested as
        // well, since sizes can agree by chance.
        if (len == head_size - LENGTH_PREFIX_BYTES && levels_all_defined(head + LENGTH_PREFIX_BYTES, len, n)) {
            decode_def_levels_hybrid(head + LENGTH_PREFIX_BYTES, len, n, _bits, _rows);
            _rows += n;
            return true;
        }
        // The page has nulls after all: put it together again for the general reading.
        _scratch.resize(usize);
        std::memcpy(_scratch.data(), head, head_size);
        std::memcpy(_scratch.data() + head_size, values, values_size);
        // The slots go back only after their bytes have been copied. The general reading then
        // appends the valid values from the same position.
        _decoder->drop_raw(n);
        data = _scratch.data();
        return false;
    }

    // In this version the levels lie uncompressed in front of the values, so they are read from
    // the stored page and only the bytes after them go through the codec.
    void read_v2(const PageHeader& h, const uint8_t* page, size_t csize) {
        if (!h.data_page_v2) corrupt("trang dữ liệu v2 thiếu phần đầu trang");
        _seen_data = true;
        const DataPageHeaderV2& d = *h.data_page_v2;
        const int64_t n = check_values(d.num_values);
        const Encoding enc = checked_encoding(d.encoding);
        if (d.num_nulls < 0 || d.num_nulls > n)
            corrupt("trang khai " + std::to_string(d.num_nulls) + " giá trị rỗng trên " + std::to_string(n) + " giá trị");
        // Widened to 64 bits so that adding two 32-bit lengths cannot overflow in the test below.
        const int64_t rep_len = d.repetition_levels_byte_length, def_len = d.definition_levels_byte_length;
        if (rep_len < 0 || def_len < 0 || uint64_t(rep_len + def_len) > csize ||
            rep_len + def_len > int64_t(h.uncompressed_page_size))
            corrupt("độ dài các mức của trang v2 không hợp lệ");
        // A flat column has no repetition levels; some writers still store a run of zeros,
        // which is skipped (the schema already ruled out nested data).
        if (n == 0) return;
        int64_t valid = n;
        if (_c.optional) {
            valid = decode_def_levels_hybrid(page + rep_len, size_t(def_len), n, _bits, _rows);
            // The count from the levels decides how many values are decoded, so a header that
            // disagrees with it is refused before they are touched.
            if (n - valid != d.num_nulls)
                corrupt("trang khai " + std::to_string(d.num_nulls) + " giá trị rỗng, các mức định nghĩa cho " +
                        std::to_string(n - valid));
        } else if (d.num_nulls > 0) {
            corrupt("cột bắt buộc có " + std::to_string(d.num_nulls) + " giá trị rỗng");
        }
        const uint8_t* values = page + rep_len + def_len;
        const size_t values_csize = csize - size_t(rep_len + def_len);
        // Both page sizes include the levels, so their length comes off each. A page of 8007 bytes
        // with 7 bytes of levels leaves 8000 for the values.
        const size_t values_usize = size_t(h.uncompressed_page_size) - size_t(rep_len + def_len);
        const bool compressed = d.is_compressed;
        // With nothing but nulls there are no values to read, yet the rows still count.
        if (valid == 0) {
            _rows += n;
            return;
        }
        // Pages with nulls can go this way too, because the levels are not mixed with the values:
        // 1000 rows of doubles with 200 nulls give 800 * 8 = 6400 bytes, decompressed as one dense
        // block that finish spreads later.
        if (compressed && direct(enc, valid, values_usize) &&
            plausible_direct_size(_loc.codec, values, values_csize, values_usize)) {
            uint8_t* out = _decoder->append_raw(valid);
            frame::detail::prefault_for_write(out, values_usize);
            decompress_into(_loc.codec, values, values_csize, out, values_usize);
        } else {
            // A page flagged as not compressed is used as it lies, so its stored size replaces the
            // declared one.
            const uint8_t* data = inflate(values, values_csize, compressed ? values_usize : values_csize, compressed);
            _decoder->decode(enc, data, compressed ? values_usize : values_csize, valid);
        }
        _rows += n;
    }

    const ColumnDesc& _c;
    const ChunkLocation& _loc;
    const uint8_t* _data;
    size_t _size;
    std::unique_ptr<ValueDecoder> _decoder;
    // One bit per row, set where there is a value, filled page by page and handed over by run.
    Bitmap _bits;
    ByteBuffer& _scratch;
    // Rows read so far, nulls included, whereas the decoder's count leaves them out.
    int64_t _rows = 0;
    bool _seen_dictionary = false;
    bool _seen_data = false;
};

}  // namespace

namespace {

// The bytes of a chunk and its decompressed pages go through buffers that are handed back after
// each chunk and reused by the next, on any thread: reading a chunk then costs no fresh pages.
// What is kept is bounded; a larger buffer is let go.
constexpr size_t KEPT_BUFFER_BYTES = size_t(64) << 20;
constexpr size_t KEPT_TOTAL_BYTES = size_t(256) << 20;

// What one chunk needs while it is decoded: its bytes as read, and the page being decompressed.
struct ChunkBuffers {
    ByteBuffer chunk;
    ByteBuffer scratch;
    size_t bytes() const { return chunk.capacity() + scratch.capacity(); }
};

class BufferPool {
public:
    // The pair given back last is taken first. _kept counts only pairs lying in _free, so the
    // pair's capacity comes off here. An empty pool yields a new pair with no memory behind it
    // yet.
    std::unique_ptr<ChunkBuffers> take() {
        std::lock_guard lock(_mutex);
        if (_free.empty()) return std::make_unique<ChunkBuffers>();
        auto b = std::move(_free.back());
        _free.pop_back();
        _kept -= b->bytes();
        return b;
    }
    void prepare(size_t count, size_t chunk_bytes, size_t scratch_bytes) {
        chunk_bytes = std::min(chunk_bytes, KEPT_BUFFER_BYTES);
        scratch_bytes = std::min(scratch_bytes, KEPT_BUFFER_BYTES);
        // No more than the pool keeps: a footer's sizes are only claims.
        count = std::min(count, KEPT_TOTAL_BYTES / std::max<size_t>(chunk_bytes + scratch_bytes, 1));
        // The pairs are all held until the end, since giving one back inside the loop would let
        // the next take return the same one. With 64 MiB and 16 MiB asked for, count is at most
        // 256 / 80 = 3.
        std::vector<std::unique_ptr<ChunkBuffers>> taken;
        try {
            for (size_t i = 0; i < count; ++i) {
                taken.push_back(take());
                taken.back()->chunk.reserve(chunk_bytes);
                taken.back()->scratch.reserve(scratch_bytes);
            }
        } catch (const std::bad_alloc&) {
            log_caught_failure("reserving decode buffers ahead");
            // Only a head start: the decoders allocate what they still need.
        }
        // Runs after a failed allocation too, so the pairs prepared up to then still reach the
        // pool.
        for (auto& b : taken) give(std::move(b));
    }
    void give(std::unique_ptr<ChunkBuffers> b) {
        // Oversized buffers are swapped for empty ones before the total is looked at, so one huge
        // chunk does not keep its partner buffer out of the pool.
        if (b->chunk.capacity() > KEPT_BUFFER_BYTES) b->chunk = ByteBuffer();
        if (b->scratch.capacity() > KEPT_BUFFER_BYTES) b->scratch = ByteBuffer();
        std::lock_guard lock(_mutex);
        // Returning here frees the pair, because `b` owns it.
        if (_kept + b->bytes() > KEPT_TOTAL_BYTES) return;
        _kept += b->bytes();
        _free.push_back(std::move(b));
    }

private:
    std::mutex _mutex;
    std::vector<std::unique_ptr<ChunkBuffers>> _free;
    size_t _kept = 0;
};

BufferPool& buffer_pool() {
    // Created on first use and shared by all threads; the language makes this initialisation
    // thread-safe.
    static BufferPool pool;
    return pool;
}

}  // namespace

void prepare_chunk_buffers(size_t readers, size_t chunk_bytes, size_t page_bytes) {
    buffer_pool().prepare(readers, chunk_bytes, page_bytes);
}

namespace {

Column decode_chunk(const Source& source, const ColumnDesc& column, const ChunkLocation& location,
                    const std::atomic<bool>* cancel, void* dest, std::shared_ptr<Bitmap>* validity) {
    // Gives the buffers back even when reading or decoding throws. It is declared before the
    // reader and so destroyed after it, which keeps the reader's references valid throughout.
    struct Lease {
        std::unique_ptr<ChunkBuffers> b = buffer_pool().take();
        ~Lease() { buffer_pool().give(std::move(b)); }
    } lease;
    ChunkBuffers& buffers = *lease.b;
    buffers.chunk.resize(size_t(location.size));
    source.read(location.offset, size_t(location.size), buffers.chunk.data());
    ChunkReader reader(column, location, buffers.chunk.data(), size_t(location.size), dest, buffers.scratch);
    return reader.run(cancel, validity);
}

}  // namespace

Column read_column_chunk(const Source& source, const ColumnDesc& column, const ChunkLocation& location,
                         const std::atomic<bool>* cancel) {
    // With no slice and no separate bitmap asked for, the returned Column carries both the values
    // and its nulls.
    return decode_chunk(source, column, location, cancel, nullptr, nullptr);
}

std::shared_ptr<Bitmap> read_column_chunk_into(const Source& source, const ColumnDesc& column,
                                               const ChunkLocation& location, const std::atomic<bool>* cancel,
                                               void* dest) {
    // Stays null when the chunk has no nulls. The Column from decode_chunk is dropped, so the
    // values must have gone to `dest`; plain text never does and has to be read with
    // read_column_chunk.
    std::shared_ptr<Bitmap> validity;
    decode_chunk(source, column, location, cancel, dest, &validity);
    return validity;
}

}  // namespace tessaro::frame::parquet::detail
