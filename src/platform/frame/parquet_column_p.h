#pragma once
// One flat Parquet column: how its stored values map to a frame type, its statistics as frame
// values, and the decoding of one column chunk (pages, levels, encodings) into a Column.

#include "platform/frame/parquet.h"
#include "platform/frame/parquet_format_p.h"
#include "platform/frame/parquet_source_p.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tessaro::frame::parquet::detail {

// Values are allocated up front only in proportion to the bytes that hold them, so that a
// footer that lies about its row count costs nothing; beyond that, buffers grow as values come.
inline constexpr int64_t RESERVE_VALUES_PER_BYTE = 16;
inline constexpr int64_t MIN_RESERVE_VALUES = 4096;

// How stored values become frame values.
enum class Conversion : uint8_t {
    None,
    Uint32ToInt64,
    Uint64ToInt64,  // fails on values beyond the signed range
    Decimal,        // unscaled integer or big-endian bytes to Float64
    Float16,        // 2 bytes to Float32
    AllNull,        // the Null logical type: every value is null
};

struct ColumnDesc {
    std::string name;
    PhysicalType physical = PhysicalType::Int32;
    int32_t type_length = 0;  // FIXED_LEN_BYTE_ARRAY only
    bool optional = false;    // definition level 1; required columns have none
    DataType type;            // the frame type it reads into
    Conversion conversion = Conversion::None;
    int32_t decimal_scale = 0;
    ColumnOrder order = ColumnOrder::Unknown;  // from the footer; Unknown when absent
    bool has_order = false;
};

// The frame type of a flat schema leaf; fails with Corrupt on a leaf this layer cannot read.
ColumnDesc describe_column(const SchemaElement& element);

// `min_value`/`max_value` and the null count as frame values; absent where they cannot be
// trusted (INT96, an unknown column order, NaN bounds, values of the wrong size).
ColumnChunkStats decode_statistics(const ColumnDesc& column, const Statistics& stats);

// Where a column chunk lies in the file (already checked to lie inside it).
struct ChunkLocation {
    int64_t offset = 0;
    int64_t size = 0;
    Codec codec = Codec::Uncompressed;
    int64_t num_rows = 0;            // rows of the row group
    int64_t uncompressed_size = 0;   // the pages' bytes as the footer gives them: a hint only
};

// Decodes one column chunk. Faults in the data fail with Corrupt; a set `cancel` fails with
// tessaro::Error("cancelled").
Column read_column_chunk(const Source& source, const ColumnDesc& column, const ChunkLocation& location,
                         const std::atomic<bool>* cancel);

// Decodes one column chunk straight into `dest`, the chunk's rows in the column's frame type
// (not for text columns); returns its validity bits, null when it holds no null.
std::shared_ptr<Bitmap> read_column_chunk_into(const Source& source, const ColumnDesc& column,
                                               const ChunkLocation& location, const std::atomic<bool>* cancel,
                                               void* dest);

// Makes room, before a parallel read, for `readers` chunks of up to `chunk_bytes` read at once
// with pages of up to `page_bytes` decompressed. The buffers are allocated here, on the calling
// thread: a decoding thread that maps memory locks the address space for writing and stalls
// every other thread that is faulting in pages meanwhile.
void prepare_chunk_buffers(size_t readers, size_t chunk_bytes, size_t page_bytes);

// Values of the Decimal and Float16 conversions, shared with the statistics.
double decimal_from_big_endian(const uint8_t* bytes, size_t size, int32_t scale);
double decimal_from_integer(int64_t unscaled, int32_t scale);
float float_from_half(uint16_t half);

}  // namespace tessaro::frame::parquet::detail
