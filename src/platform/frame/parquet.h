#pragma once
// Parquet files: reading flat tables (schema without rows, column projection, row groups one at
// a time with their statistics) and writing them. Files are outside input: every size, offset
// and count is checked, and a bad file fails with tessaro::Error naming the file and the fault.

#include "platform/frame/frame.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::frame::parquet {

// Statistics of one column chunk, taken only from the `min_value`/`max_value` fields (never from
// the legacy `min`/`max` fields, nor for INT96 columns), as values of the column's frame type.
struct ColumnChunkStats {
    std::optional<Scalar> min_value;
    std::optional<Scalar> max_value;
    std::optional<int64_t> null_count;
};

struct RowGroupInfo {
    int64_t num_rows = 0;
    std::vector<ColumnChunkStats> columns;  // one per schema field, in schema order
};

struct FileInfo {
    Schema schema;  // frame types the columns read into
    int64_t num_rows = 0;
    std::vector<RowGroupInfo> row_groups;
};

// An open Parquet file. Reading row groups is safe from several threads at once.
class Reader {
public:
    // Reads and checks the footer. Fails with tessaro::Error naming the file.
    static std::shared_ptr<Reader> open(const std::string& path);
    virtual ~Reader() = default;

    virtual const std::string& path() const = 0;
    virtual const FileInfo& info() const = 0;
    // The chosen columns (indices into the schema, in the order given) of one row group.
    // `cancel`, when given, is polled between pages; a set flag fails with tessaro::Error("cancelled").
    virtual FramePtr read_row_group(int row_group, const std::vector<int>& columns,
                                    const std::atomic<bool>* cancel = nullptr) const = 0;
    // Several row groups (in the order given) as one frame, decoded in parallel on a bounded
    // pool of threads straight into the frame's columns (nothing to concatenate afterwards), on
    // at most `max_threads` threads with the caller's (0: the scans' limit, TESSARO_FRAME_MAX_THREADS,
    // else all).
    virtual FramePtr read_row_groups(const std::vector<int>& row_groups, const std::vector<int>& columns,
                                     const std::atomic<bool>* cancel = nullptr, int max_threads = 0) const;
};

// The whole file (or the named columns, in the order given) as one frame, on at most
// `max_threads` threads as read_row_groups; fails with tessaro::Error ("Không có cột: <name>")
// for a name the file does not have.
FramePtr read_file(const std::string& path, const std::vector<std::string>& columns = {}, int max_threads = 0);

enum class Compression { Uncompressed, Snappy, Gzip, Zstd, Lz4Raw, Brotli };

struct WriteOptions {
    Compression compression = Compression::Zstd;
    int compression_level = 3;         // zstd, gzip (1-9) and brotli (0-11); others have none
    int64_t row_group_size = 1 << 20;  // rows per row group
    bool dictionary = false;           // dictionary-encode text columns
    bool statistics = true;            // min_value/max_value per row group
};

// Writes the frame to a uniquely named temporary file in the target's folder and renames it over
// the target. Supported column types: Float64, Float32, Int64, Int32, Bool, Text, Date and
// naive Datetime (ms, us or ns; a "UTC" zone is stored as UTC-adjusted). Columns with nulls are
// optional, the others required. Fails with tessaro::Error; the target is then left unchanged.
void write_file(const Frame& frame, const std::string& path, const WriteOptions& options = {});

}  // namespace tessaro::frame::parquet
