/*
 * Turns files and in-memory tables into the lists of parts that a lazy scan reads row group by row
 * group. The file sources open a part under a mutex on first demand and keep it, so later calls
 * get the same shared object; the memory source is handed its parts ready made. A CSV file is
 * parsed whole and wrapped as a MemoryPart with a single row group, while Parquet files go to the
 * Parquet reader. Each source reports the schema of its first part, without comparing the later
 * parts to it.
 */
#include "platform/frame/scan_source.h"

#include "platform/base/error.h"
#include "platform/frame/csv.h"
#include "platform/frame/ops.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace tessaro::frame {

namespace {

// One file, opened on first use and kept: a Parquet footer is read once, a CSV file parsed once;
// the open part is immutable and safe to share between runs.
class SingleFileSource final : public ScanSource {
public:
    using Opener = ScanPartPtr (*)(const std::string& path);
    SingleFileSource(std::string path, Opener open) : _path(std::move(path)), _open(open) {}
    std::string description() const override { return _path; }
    Schema schema() const override { return part()->info().schema; }
    std::vector<ScanPartPtr> open_parts() const override { return {part()}; }

private:
    // The lock is held while the file opens, so threads that arrive together wait for one open
    // instead of each doing their own. When the opener throws, _part stays null and the next call
    // tries again.
    ScanPartPtr part() const {
        std::lock_guard lock(_mutex);
        if (!_part) _part = _open(_path);
        return _part;
    }
    std::string _path;
    Opener _open;
    mutable std::mutex _mutex;
    mutable ScanPartPtr _part;
};

// The folder is listed on each call but readers are kept by path: a file added later appears on
// the next call, while one already opened is not opened again.
class ParquetFolderSource final : public ScanSource {
public:
    explicit ParquetFolderSource(std::string folder) : _folder(std::move(folder)) {}
    std::string description() const override { return _folder; }
    Schema schema() const override {
        // list() throws when nothing matches, so front() has an element.
        const auto files = list();
        return open(files.front())->info().schema;
    }
    std::vector<ScanPartPtr> open_parts() const override {
        std::vector<ScanPartPtr> parts;
        for (const auto& f : list()) parts.push_back(open(f));
        return parts;
    }

private:
    std::vector<std::string> list() const {
        const QDir dir(QString::fromStdString(_folder));
        std::vector<std::string> names;
        // Hidden files count too. The suffix test is case-sensitive, so "a.parquet" is taken and
        // "a.PARQUET" is not.
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const std::string name = entry.fileName().toStdString();
            if (name.size() >= 8 && name.compare(name.size() - 8, 8, ".parquet") == 0) names.push_back(name);
        }
        // Byte order of UTF-8 names is the order of their code points.
        std::sort(names.begin(), names.end());
        if (names.empty()) throw Error("Chưa có file Parquet trong " + _folder);
        std::vector<std::string> paths;
        for (const auto& n : names) paths.push_back(dir.filePath(QString::fromStdString(n)).toStdString());
        return paths;
    }
    // Search and insertion share one lock, so a path gets a single reader even when two runs ask
    // at once. A failed open adds nothing to the cache.
    ScanPartPtr open(const std::string& path) const {
        std::lock_guard lock(_mutex);
        auto it = std::find_if(_cache.begin(), _cache.end(), [&](const auto& r) { return r->path() == path; });
        if (it != _cache.end()) return *it;
        auto reader = parquet::Reader::open(path);
        _cache.push_back(reader);
        return reader;
    }
    std::string _folder;
    mutable std::mutex _mutex;
    mutable std::vector<ScanPartPtr> _cache;
};

class MemorySource final : public ScanSource {
public:
    // An empty list is refused here because description() and schema() read the first part
    // unchecked.
    explicit MemorySource(std::vector<ScanPartPtr> parts) : _parts(std::move(parts)) {
        if (_parts.empty()) throw Error("Nguồn dữ liệu không có phần nào");
    }
    std::string description() const override { return _parts.front()->path(); }
    Schema schema() const override { return _parts.front()->info().schema; }
    std::vector<ScanPartPtr> open_parts() const override { return _parts; }

private:
    std::vector<ScanPartPtr> _parts;
};

// Entries follow the frame's column order, so a column index fits both schema and statistics. A
// null from min or max leaves that bound unset.
parquet::RowGroupInfo exact_stats(const Frame& f) {
    parquet::RowGroupInfo info;
    info.num_rows = f.height();
    for (const auto& c : f.columns()) {
        parquet::ColumnChunkStats st;
        st.null_count = c.null_count();
        const Scalar lo = min(c), hi = max(c);
        if (!lo.is_null()) st.min_value = lo;
        if (!hi.is_null()) st.max_value = hi;
        info.columns.push_back(std::move(st));
    }
    return info;
}

}  // namespace

MemoryPart::MemoryPart(std::string name, std::vector<FramePtr> row_groups, bool statistics)
    : _name(std::move(name)), _groups(std::move(row_groups)) {
    if (_groups.empty()) throw Error("Bảng " + _name + " không có nhóm dòng nào");
    _info.schema = _groups.front()->schema();
    for (const auto& g : _groups) {
        if (g->schema() != _info.schema) throw Error("Các nhóm dòng của " + _name + " khác cột");
        _info.num_rows += g->height();
        if (statistics) {
            _info.row_groups.push_back(exact_stats(*g));
        } else {
            // Without statistics each column still gets an empty entry, which keeps indexing by
            // column in range.
            parquet::RowGroupInfo bare;
            bare.num_rows = g->height();
            bare.columns.resize(_info.schema.size());
            _info.row_groups.push_back(std::move(bare));
        }
    }
}

// The delegated constructor checks the groups and fills in schema and total rows; then the given
// statistics replace the bare ones. Row counts are taken from the frames, whatever the caller
// wrote, and column entries are cut or padded to the schema: one entry for three columns gains two
// empty ones.
MemoryPart::MemoryPart(std::string name, std::vector<FramePtr> row_groups, std::vector<parquet::RowGroupInfo> stats)
    : MemoryPart(std::move(name), std::move(row_groups), false) {
    if (stats.size() != _groups.size()) throw Error("Số thống kê khác số nhóm dòng của " + _name);
    for (size_t g = 0; g < stats.size(); ++g) {
        stats[g].num_rows = _groups[g]->height();
        stats[g].columns.resize(_info.schema.size());
    }
    _info.row_groups = std::move(stats);
}

FramePtr MemoryPart::read_row_group(int row_group, const std::vector<int>& columns,
                                    const std::atomic<bool>* cancel) const {
    if (cancel && cancel->load()) throw Error(std::string("cancelled"));
    if (row_group < 0 || size_t(row_group) >= _groups.size())
        throw Error(_name + ": không có nhóm dòng " + std::to_string(row_group));
    const FramePtr& g = _groups[size_t(row_group)];
    std::vector<Column> cols;
    // Columns come back in the order asked for: {2, 0} puts column 2 first.
    for (int c : columns) cols.push_back(g->column(size_t(c)));
    return Frame::make(std::move(cols));
}

ScanSourcePtr parquet_file_source(const std::string& path) {
    return std::make_shared<SingleFileSource>(path, [](const std::string& p) -> ScanPartPtr {
        return parquet::Reader::open(p);
    });
}
ScanSourcePtr parquet_folder_source(const std::string& folder) {
    return std::make_shared<ParquetFolderSource>(folder);
}
ScanSourcePtr csv_file_source(const std::string& path) {
    return std::make_shared<SingleFileSource>(path, [](const std::string& p) -> ScanPartPtr {
        // With statistics off, a CSV part carries no bounds to prune by.
        return std::make_shared<MemoryPart>(p, std::vector<FramePtr>{read_csv(p)}, false);
    });
}
ScanSourcePtr memory_source(std::vector<ScanPartPtr> parts) { return std::make_shared<MemorySource>(std::move(parts)); }

}  // namespace tessaro::frame
