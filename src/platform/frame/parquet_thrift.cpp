/*
 * Reads and writes Thrift's compact protocol, the encoding of Parquet metadata. A caller opens a
 * struct with begin_struct, then loops on next_field, and must read or skip each value before
 * asking for the next field. Reader and writer both keep a stack of last field ids, one entry per
 * open struct, because ids are stored as differences. In the reader that stack also limits nesting
 * depth. Malformed input ends in corrupt, which throws.
 */
#include "platform/frame/parquet_thrift_p.h"

#include <cstring>

namespace tessaro::frame::parquet::detail {

namespace {

// Deeper nesting than Parquet's own structures use only comes from a damaged or hostile footer.
constexpr size_t MAX_STRUCT_DEPTH = 64;

}  // namespace

void corrupt(const std::string& what) { throw Corrupt(what); }

// Compares with the bytes left instead of adding n to _pos, so a huge n cannot overflow the sum.
// This relies on _pos never passing _size.
void CompactReader::need(size_t n) const {
    if (n > _size - _pos) corrupt("metadata Thrift bị cắt cụt");
}

uint8_t CompactReader::byte() {
    need(1);
    return _data[_pos++];
}

// Seven bits per byte, lowest group first, with the high bit set while more follow. AC 02 gives 44
// + (2 << 7) = 300. After ten bytes without an end it fails.
uint64_t CompactReader::read_varint() {
    uint64_t result = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const uint8_t b = byte();
        result |= uint64_t(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return result;
    }
    corrupt("số nguyên Thrift quá dài");
}

// The new entry is 0, so the first field's difference is its id itself. next_field removes the
// entry when it meets the end of the struct.
void CompactReader::begin_struct() {
    if (_last_ids.size() >= MAX_STRUCT_DEPTH) corrupt("metadata Thrift lồng quá sâu");
    _last_ids.push_back(0);
}

// Needs an open struct. With last id 3, the header 0x25 means difference 2 and type 5, so the id
// is 5. A zero difference means the full id follows.
bool CompactReader::next_field(int16_t& id, CType& type) {
    const uint8_t header = byte();
    // Only an entirely zero byte ends the struct.
    if (header == 0) {
        _last_ids.pop_back();
        return false;
    }
    const uint8_t t = header & 0x0F;
    if (t > uint8_t(CType::Struct)) corrupt("kiểu trường Thrift không hợp lệ (" + std::to_string(t) + ")");
    type = CType(t);
    const uint8_t delta = header >> 4;
    if (delta != 0)
        id = int16_t(_last_ids.back() + delta);
    else
        id = read_i16();
    _last_ids.back() = id;
    return true;
}

// A bool field carries its value in the header type, so nothing is consumed for the two bool
// types.
bool CompactReader::read_bool(CType field_type) {
    if (field_type == CType::BoolTrue) return true;
    if (field_type == CType::BoolFalse) return false;
    // Inside a list a bool is one byte; 1 is true.
    return byte() == 1;
}

int8_t CompactReader::read_byte() { return int8_t(byte()); }

int16_t CompactReader::read_i16() {
    // Zigzag maps small negative numbers to small codes: 0, 1, 2, 3 stand for 0, -1, 1, -2.
    const int64_t v = unzigzag(read_varint());
    if (v < INT16_MIN || v > INT16_MAX) corrupt("số nguyên Thrift i16 ngoài phạm vi");
    return int16_t(v);
}

int32_t CompactReader::read_i32() {
    const int64_t v = unzigzag(read_varint());
    if (v < INT32_MIN || v > INT32_MAX) corrupt("số nguyên Thrift i32 ngoài phạm vi");
    return int32_t(v);
}

int64_t CompactReader::read_i64() { return unzigzag(read_varint()); }

double CompactReader::read_double() {
    need(8);
    double v;
    // Copied because the position in the buffer need not be aligned for a double.
    std::memcpy(&v, _data + _pos, 8);
    _pos += 8;
    return v;
}

// The result is a view into the reader's buffer, so it must not outlive those bytes.
std::string_view CompactReader::read_binary() {
    const uint64_t n = read_varint();
    // Compared as 64 bits before narrowing to size_t, so a large length cannot wrap to a small
    // one.
    if (n > _size - _pos) corrupt("chuỗi Thrift dài " + std::to_string(n) + " byte, vượt quá metadata");
    std::string_view v(reinterpret_cast<const char*>(_data + _pos), size_t(n));
    _pos += size_t(n);
    return v;
}

ListHeader CompactReader::read_list_header() {
    const uint8_t header = byte();
    ListHeader h;
    const uint8_t t = header & 0x0F;
    if (t > uint8_t(CType::Struct)) corrupt("kiểu phần tử danh sách Thrift không hợp lệ");
    h.element = CType(t);
    const uint8_t short_size = header >> 4;
    // 15 in the upper four bits means the size follows as a varint: 0x35 announces 3 elements,
    // while 0xF5 0x14 announces 20.
    const uint64_t size = short_size == 15 ? read_varint() : short_size;
    // Every element takes at least one byte, so a longer list cannot fit in what is left.
    if (size > _size - _pos) corrupt("danh sách Thrift có " + std::to_string(size) + " phần tử, vượt quá metadata");
    h.size = int64_t(size);
    return h;
}

// Moves past one value of the given type, recursing into containers, so that unknown fields can be
// ignored.
void CompactReader::skip(CType type) {
    switch (type) {
        // Reached when a header has type 0 but a nonzero id difference, or when a container names
        // type 0 for its elements.
        case CType::Stop: corrupt("trường Thrift không hợp lệ");
        case CType::BoolTrue:
        case CType::BoolFalse: return;
        case CType::Byte: byte(); return;
        case CType::I16:
        case CType::I32:
        case CType::I64: read_varint(); return;
        case CType::Double: need(8); _pos += 8; return;
        case CType::Binary: read_binary(); return;
        case CType::List:
        case CType::Set: {
            const ListHeader h = read_list_header();
            if (h.element == CType::BoolTrue || h.element == CType::BoolFalse) {
                // Skipping a bool by its type consumes nothing, yet list elements take a byte
                // each, so they are passed over in one step.
                need(size_t(h.size));
                _pos += size_t(h.size);
                return;
            }
            if (_last_ids.size() >= MAX_STRUCT_DEPTH) corrupt("metadata Thrift lồng quá sâu");
            _last_ids.push_back(0);  // counts the nesting of containers too
            for (int64_t i = 0; i < h.size; ++i) skip(h.element);
            _last_ids.pop_back();
            return;
        }
        case CType::Map: {
            const uint64_t n = read_varint();
            // An empty map ends after its size; there is no byte with the key and value types.
            if (n == 0) return;
            if (n > _size - _pos) corrupt("bảng Thrift vượt quá metadata");
            const uint8_t kv = byte();
            const uint8_t k = kv >> 4, v = kv & 0x0F;
            if (k > uint8_t(CType::Struct) || v > uint8_t(CType::Struct)) corrupt("kiểu bảng Thrift không hợp lệ");
            if (_last_ids.size() >= MAX_STRUCT_DEPTH) corrupt("metadata Thrift lồng quá sâu");
            _last_ids.push_back(0);
            for (uint64_t i = 0; i < n; ++i) {
                // In maps a bool takes a byte like in lists.
                if (CType(k) == CType::BoolTrue || CType(k) == CType::BoolFalse) byte(); else skip(CType(k));
                if (CType(v) == CType::BoolTrue || CType(v) == CType::BoolFalse) byte(); else skip(CType(v));
            }
            _last_ids.pop_back();
            return;
        }
        case CType::Struct: {
            begin_struct();
            int16_t id = 0;
            CType t = CType::Stop;
            while (next_field(id, t)) skip(t);
            return;
        }
    }
    corrupt("kiểu Thrift không hợp lệ");
}

void CompactReader::expect(CType type, CType wanted) {
    if (type != wanted) corrupt("trường Thrift có kiểu sai");
}

int32_t CompactReader::field_i32(CType type) {
    expect(type, CType::I32);
    return read_i32();
}

// An i32 is widened; any type other than these two fails.
int64_t CompactReader::field_i64(CType type) {
    // Some writers store small 64-bit fields as i32; the value is the same.
    if (type == CType::I32) return read_i32();
    expect(type, CType::I64);
    return read_i64();
}

std::string CompactReader::field_string(CType type) {
    expect(type, CType::Binary);
    return read_string();
}

bool CompactReader::field_bool(CType type) {
    if (type != CType::BoolTrue && type != CType::BoolFalse) corrupt("trường Thrift có kiểu sai");
    return type == CType::BoolTrue;
}

// ---- writer ----

void CompactWriter::end_struct() {
    // The zero byte is what next_field takes as the end of the struct.
    _out.push_back('\0');
    _last_ids.pop_back();
}

// The counterpart of next_field; a struct must be open. The short form holds differences 1 to 15.
// Going from id 3 to 20 is 17, so a header with zero difference is written, followed by the zigzag
// id.
void CompactWriter::field(int16_t id, CType type) {
    const int delta = id - _last_ids.back();
    if (delta > 0 && delta <= 15) {
        _out.push_back(char(uint8_t((delta << 4) | uint8_t(type))));
    } else {
        _out.push_back(char(uint8_t(type)));
        write_varint(zigzag(id));
    }
    _last_ids.back() = id;
}

void CompactWriter::write_binary(std::string_view v) {
    write_varint(v.size());
    _out.append(v);
}

void CompactWriter::write_list_header(CType element, int64_t size) {
    // Size 15 already needs the long form, because 15 in the upper bits is the marker for it. The
    // size must not be negative.
    if (size < 15) {
        _out.push_back(char(uint8_t((size << 4) | uint8_t(element))));
    } else {
        _out.push_back(char(uint8_t(0xF0 | uint8_t(element))));
        write_varint(uint64_t(size));
    }
}

}  // namespace tessaro::frame::parquet::detail
