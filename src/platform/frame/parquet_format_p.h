#pragma once
// The parts of the Parquet file metadata (footer) and page headers this layer reads and writes,
// with their Thrift field numbers. Parsing checks the types and presence of required fields
// and fails with detail::Corrupt; value ranges are checked where the values are used.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::frame::parquet::detail {

inline constexpr char MAGIC[] = "PAR1";
inline constexpr char MAGIC_ENCRYPTED[] = "PARE";
inline constexpr size_t MAGIC_SIZE = 4;
inline constexpr size_t FOOTER_TAIL_SIZE = 8;  // metadata length (4 bytes) + magic

enum class PhysicalType : int32_t {
    Boolean = 0,
    Int32 = 1,
    Int64 = 2,
    Int96 = 3,
    Float = 4,
    Double = 5,
    ByteArray = 6,
    FixedLenByteArray = 7,
};

enum class ConvertedType : int32_t {
    Utf8 = 0,
    Map = 1,
    MapKeyValue = 2,
    List = 3,
    Enum = 4,
    Decimal = 5,
    Date = 6,
    TimeMillis = 7,
    TimeMicros = 8,
    TimestampMillis = 9,
    TimestampMicros = 10,
    Uint8 = 11,
    Uint16 = 12,
    Uint32 = 13,
    Uint64 = 14,
    Int8 = 15,
    Int16 = 16,
    Int32 = 17,
    Int64 = 18,
    Json = 19,
    Bson = 20,
    Interval = 21,
};

enum class Repetition : int32_t { Required = 0, Optional = 1, Repeated = 2 };

enum class Encoding : int32_t {
    Plain = 0,
    PlainDictionary = 2,
    Rle = 3,
    BitPacked = 4,
    DeltaBinaryPacked = 5,
    DeltaLengthByteArray = 6,
    DeltaByteArray = 7,
    RleDictionary = 8,
    ByteStreamSplit = 9,
};

enum class Codec : int32_t {
    Uncompressed = 0,
    Snappy = 1,
    Gzip = 2,
    Lzo = 3,
    Brotli = 4,
    Lz4Hadoop = 5,
    Zstd = 6,
    Lz4Raw = 7,
};

enum class PageType : int32_t { DataPage = 0, IndexPage = 1, DictionaryPage = 2, DataPageV2 = 3 };

// The LogicalType union, reduced to what decides a frame type.
struct LogicalType {
    enum class Kind : uint8_t {
        Other,  // a kind this layer does not know: the converted type and physical type decide
        String,
        Map,
        List,
        Enum,
        Decimal,
        Date,
        Time,
        Timestamp,
        Integer,
        Unknown,  // always null
        Json,
        Bson,
        Uuid,
        Float16,
    };
    Kind kind = Kind::Other;
    int32_t scale = 0;      // Decimal
    int32_t precision = 0;  // Decimal
    bool adjusted_to_utc = false;  // Time, Timestamp
    int unit = 1;                  // Time, Timestamp: 0 ms, 1 us, 2 ns
    int bit_width = 0;             // Integer
    bool is_signed = true;         // Integer
};

struct SchemaElement {
    std::optional<int32_t> type;
    std::optional<int32_t> type_length;
    std::optional<int32_t> repetition;
    std::string name;
    std::optional<int32_t> num_children;
    std::optional<int32_t> converted_type;
    std::optional<int32_t> scale;
    std::optional<int32_t> precision;
    std::optional<LogicalType> logical_type;
};

struct Statistics {
    std::optional<std::string> max_value;
    std::optional<std::string> min_value;
    std::optional<int64_t> null_count;
};

struct ColumnMetaData {
    int32_t type = 0;
    std::vector<int32_t> encodings;
    std::vector<std::string> path_in_schema;
    int32_t codec = 0;
    int64_t num_values = 0;
    int64_t total_uncompressed_size = 0;
    int64_t total_compressed_size = 0;
    int64_t data_page_offset = 0;
    std::optional<int64_t> dictionary_page_offset;
    std::optional<Statistics> statistics;
};

struct ColumnChunk {
    std::optional<std::string> file_path;
    int64_t file_offset = 0;
    std::optional<ColumnMetaData> meta_data;
    bool encrypted = false;  // crypto metadata or an encrypted column metadata is present
};

struct RowGroup {
    std::vector<ColumnChunk> columns;
    int64_t total_byte_size = 0;
    int64_t num_rows = 0;
    std::optional<int64_t> file_offset;
    std::optional<int64_t> total_compressed_size;
};

// ColumnOrder union: which kind is set.
enum class ColumnOrder : uint8_t { Unknown, TypeDefined, Ieee754Total, Int96Timestamp };

struct FileMetaData {
    int32_t version = 1;
    std::vector<SchemaElement> schema;
    int64_t num_rows = 0;
    std::vector<RowGroup> row_groups;
    std::optional<std::string> created_by;
    std::optional<std::vector<ColumnOrder>> column_orders;
    bool encrypted = false;  // an encryption algorithm is set (plaintext-footer encryption)
};

struct DataPageHeader {
    int32_t num_values = 0;
    int32_t encoding = 0;
    int32_t definition_level_encoding = 0;
    int32_t repetition_level_encoding = 0;
};

struct DictionaryPageHeader {
    int32_t num_values = 0;
    int32_t encoding = 0;
};

struct DataPageHeaderV2 {
    int32_t num_values = 0;
    int32_t num_nulls = 0;
    int32_t num_rows = 0;
    int32_t encoding = 0;
    int32_t definition_levels_byte_length = 0;
    int32_t repetition_levels_byte_length = 0;
    bool is_compressed = true;
};

struct PageHeader {
    int32_t type = 0;
    int32_t uncompressed_page_size = 0;
    int32_t compressed_page_size = 0;
    std::optional<int32_t> crc;
    std::optional<DataPageHeader> data_page;
    std::optional<DictionaryPageHeader> dictionary_page;
    std::optional<DataPageHeaderV2> data_page_v2;
};

// Parses the footer's metadata (the bytes between the data and the length field).
FileMetaData parse_file_metadata(const uint8_t* data, size_t size);
// Parses a page header at the start of the bytes; `header_size` receives its length.
PageHeader parse_page_header(const uint8_t* data, size_t size, size_t& header_size);

std::string serialize_file_metadata(const FileMetaData& meta);
std::string serialize_page_header(const PageHeader& header);

}  // namespace tessaro::frame::parquet::detail
