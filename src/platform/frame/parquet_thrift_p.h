#pragma once
// The Thrift compact protocol, as far as Parquet footers and page headers use it: a bounded
// reader over untrusted bytes and a writer. The reader never reads past its buffer, limits
// nesting and list sizes, and reports every fault as detail::Corrupt.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::frame::parquet::detail {

// A fault in the bytes of a file. The reader catches it and adds the file and column.
class Corrupt : public std::runtime_error {
public:
    explicit Corrupt(const std::string& what) : std::runtime_error(what) {}
};
[[noreturn]] void corrupt(const std::string& what);

// Unsigned LEB128 varints and the zigzag mapping of signed values, as both the compact protocol
// and the value encodings store integers.
inline void append_uleb128(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(char(uint8_t(v) | 0x80));
        v >>= 7;
    }
    out.push_back(char(uint8_t(v)));
}
inline uint64_t zigzag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
inline int64_t unzigzag(uint64_t v) { return int64_t(v >> 1) ^ -int64_t(v & 1); }

// Element and field types of the compact protocol.
enum class CType : uint8_t {
    Stop = 0,
    BoolTrue = 1,
    BoolFalse = 2,
    Byte = 3,
    I16 = 4,
    I32 = 5,
    I64 = 6,
    Double = 7,
    Binary = 8,
    List = 9,
    Set = 10,
    Map = 11,
    Struct = 12,
};

struct ListHeader {
    CType element = CType::Stop;
    int64_t size = 0;
};

class CompactReader {
public:
    CompactReader(const uint8_t* data, size_t size) : _data(data), _size(size) {}

    size_t position() const { return _pos; }

    // Walks the fields of a struct: call begin_struct, then next_field until it returns false
    // (at the stop byte), reading or skipping each field's value in between.
    void begin_struct();
    bool next_field(int16_t& id, CType& type);

    bool read_bool(CType field_type);  // field_type: the type nibble of the field, or Byte in a list
    int8_t read_byte();
    int16_t read_i16();
    int32_t read_i32();
    int64_t read_i64();
    double read_double();
    std::string_view read_binary();
    std::string read_string() { return std::string(read_binary()); }
    ListHeader read_list_header();
    void skip(CType type);

    // Reads a value of the field's type, failing on a type that does not match.
    int32_t field_i32(CType type);
    int64_t field_i64(CType type);
    std::string field_string(CType type);
    bool field_bool(CType type);
    void expect(CType type, CType wanted);

private:
    uint64_t read_varint();
    uint8_t byte();
    void need(size_t n) const;

    const uint8_t* _data;
    size_t _size;
    size_t _pos = 0;
    std::vector<int16_t> _last_ids;  // field id of the last field of each open struct
};

class CompactWriter {
public:
    std::string& bytes() { return _out; }

    void begin_struct() { _last_ids.push_back(0); }
    void end_struct();  // writes the stop byte
    void field(int16_t id, CType type);

    void field_i32(int16_t id, int32_t v) {
        field(id, CType::I32);
        write_i32(v);
    }
    void field_i64(int16_t id, int64_t v) {
        field(id, CType::I64);
        write_i64(v);
    }
    void field_bool(int16_t id, bool v) { field(id, v ? CType::BoolTrue : CType::BoolFalse); }
    void field_binary(int16_t id, std::string_view v) {
        field(id, CType::Binary);
        write_binary(v);
    }
    void field_struct_begin(int16_t id) {
        field(id, CType::Struct);
        begin_struct();
    }
    void field_list_begin(int16_t id, CType element, int64_t size) {
        field(id, CType::List);
        write_list_header(element, size);
    }

    void write_i32(int32_t v) { write_varint(zigzag(v)); }
    void write_i64(int64_t v) { write_varint(zigzag(v)); }
    void write_binary(std::string_view v);
    void write_list_header(CType element, int64_t size);

private:
    void write_varint(uint64_t v) { append_uleb128(_out, v); }

    std::string _out;
    std::vector<int16_t> _last_ids;
};

}  // namespace tessaro::frame::parquet::detail
