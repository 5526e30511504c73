#pragma once
// Where a lazy scan reads its rows: a list of parts (Parquet files, a CSV file, tables in
// memory), each a sequence of row groups with optional statistics, read one row group at a time.
// A part is read through the interface of an open Parquet file, so every kind of part is pruned
// and decoded the same way.

#include "platform/frame/parquet.h"

#include <memory>
#include <string>
#include <vector>

namespace tessaro::frame {

using ScanPart = parquet::Reader;
using ScanPartPtr = std::shared_ptr<const ScanPart>;

class ScanSource {
public:
    virtual ~ScanSource() = default;
    // The path (or name) the source reads, for messages.
    virtual std::string description() const = 0;
    // The schema a query over the source is built on: that of its first part. Fails with
    // tessaro::Error when the source cannot be opened.
    virtual Schema schema() const = 0;
    // Every part, open, in reading order. Fails with tessaro::Error naming the part that cannot
    // be opened.
    virtual std::vector<ScanPartPtr> open_parts() const = 0;
};
using ScanSourcePtr = std::shared_ptr<const ScanSource>;

// One Parquet file.
ScanSourcePtr parquet_file_source(const std::string& path);
// Every file whose name ends in ".parquet" directly in the folder (subfolders are not searched),
// in ascending order of their names, listed anew each time the source is read.
ScanSourcePtr parquet_folder_source(const std::string& folder);
// A CSV file (every column text), one row group.
ScanSourcePtr csv_file_source(const std::string& path);

// Tables in memory: each part a list of row groups of one schema. With `statistics`, every row
// group carries the exact minimum, maximum and null count of each column.
class MemoryPart final : public ScanPart {
public:
    MemoryPart(std::string name, std::vector<FramePtr> row_groups, bool statistics = true);
    // Row groups with the statistics given (one RowGroupInfo per frame).
    MemoryPart(std::string name, std::vector<FramePtr> row_groups, std::vector<parquet::RowGroupInfo> stats);

    const std::string& path() const override { return _name; }
    const parquet::FileInfo& info() const override { return _info; }
    FramePtr read_row_group(int row_group, const std::vector<int>& columns,
                            const std::atomic<bool>* cancel = nullptr) const override;

private:
    std::string _name;
    std::vector<FramePtr> _groups;
    parquet::FileInfo _info;
};

ScanSourcePtr memory_source(std::vector<ScanPartPtr> parts);

}  // namespace tessaro::frame
