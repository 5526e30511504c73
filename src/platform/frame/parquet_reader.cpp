// Opening Parquet files: the footer, the flat schema and its frame types, the column chunks'
// places (checked against the file), and reading row groups and whole files.
#include "platform/frame/parquet.h"

#include "platform/base/error.h"
#include "platform/frame/combine.h"
#include "platform/frame/parquet_codec_p.h"
#include "platform/frame/parquet_column_p.h"
#include "platform/frame/parquet_encoding_p.h"
#include "platform/frame/parquet_format_p.h"
#include "platform/frame/parquet_memory_p.h"
#include "platform/frame/parquet_parallel_p.h"
#include "platform/frame/parquet_source_p.h"
#include "platform/frame/parquet_thrift_p.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaro::frame::parquet {

namespace detail {

namespace {

// Lead-in shared by this source file's errors that name a Parquet file. It ends in ": " so that
// the cause can be appended directly, and the base Reader::read_row_groups below reaches it as
// detail::prefix.
std::string prefix(const std::string& path) { return "Không đọc được file Parquet " + path + ": "; }

// Owns the descriptor from construction on and closes it on destruction. The size is the one
// measured at opening, so a file that grows later still reads as its old length. pread takes its
// offset as an argument and leaves the descriptor's position alone, so several decoding threads
// can read through one source at once.
class FileSource final : public Source {
public:
    FileSource(int fd, int64_t size, std::string path) : _fd(fd), _size(size), _path(std::move(path)) {}
    ~FileSource() override { ::close(_fd); }
    int64_t size() const override { return _size; }
    void read(int64_t offset, size_t n, uint8_t* out) const override {
        size_t done = 0;
        // pread may return fewer bytes than asked for, so the loop goes on from what has arrived:
        // for n = 100 with 60 read, the next call asks for 40 bytes at offset + 60.
        while (done < n) {
            const ssize_t got = ::pread(_fd, out + done, n - done, off_t(offset + int64_t(done)));
            if (got < 0) {
                // A signal interrupted the call before it read anything; the same range is asked
                // for again.
                if (errno == EINTR) continue;
                throw Error(prefix(_path) + "lỗi đọc file (" + std::strerror(errno) + ")");
            }
            // Zero means end of file before n bytes arrived, for instance because the file shrank
            // after it was opened. Without this exit the loop would spin forever.
            if (got == 0) throw Error(prefix(_path) + "file bị cắt ngắn trong khi đọc");
            done += size_t(got);
        }
    }

private:
    int _fd;
    int64_t _size;
    std::string _path;
};

// Serves reads out of a string it owns. The range is not checked here: callers must keep offset +
// n within size(), which load and locate establish for the footer and the chunks.
class MemorySource final : public Source {
public:
    explicit MemorySource(std::string bytes) : _bytes(std::move(bytes)) {}
    int64_t size() const override { return int64_t(_bytes.size()); }
    void read(int64_t offset, size_t n, uint8_t* out) const override {
        // memcpy requires valid pointers even for a length of zero, and an empty read may come
        // with a null `out`.
        if (n > 0) std::memcpy(out, _bytes.data() + offset, n);
    }

private:
    std::string _bytes;
};

// Where one column chunk's data lies, checked against the data part of the file.
ChunkLocation locate(const ColumnDesc& c, const RowGroup& g, const ColumnChunk& chunk, int64_t data_end) {
    // These checks run for each column of each row group while the file is being opened, so one
    // unreadable chunk makes the whole file fail, even if its column would not be requested later.
    if (chunk.encrypted) corrupt("cột " + c.name + " được mã hoá, không đọc được");
    if (chunk.file_path) corrupt("dữ liệu cột " + c.name + " nằm ở file khác (" + *chunk.file_path + ")");
    // Must come before the dereference below; check_row_groups also relies on it when it reaches
    // for the chunk's statistics.
    if (!chunk.meta_data) corrupt("cột " + c.name + " thiếu metadata");
    const ColumnMetaData& m = *chunk.meta_data;
    if (m.type != int32_t(c.physical)) corrupt("cột " + c.name + " có kiểu trong nhóm dòng khác lược đồ");
    // The schema is flat, so a column's path is exactly one part: its own name.
    if (m.path_in_schema.size() != 1 || m.path_in_schema[0] != c.name)
        corrupt("cột " + c.name + " có đường dẫn trong nhóm dòng không khớp lược đồ");
    // Nulls count as values, and a flat column has one value per row. A group of 100 rows
    // therefore needs num_values = 100, however many of them are null.
    if (m.num_values != g.num_rows)
        corrupt("cột " + c.name + ": metadata khai " + std::to_string(m.num_values) + " giá trị, nhóm dòng có " +
                std::to_string(g.num_rows) + " dòng");
    ChunkLocation loc;
    // The chunk starts at the data page unless a dictionary page lies before it. With data at 50
    // and a dictionary at 4 the start becomes 4; with data at 4 and a dictionary offset of 0 it
    // stays 4; with data at 0 and a dictionary at 4 it becomes 4.
    loc.offset = m.data_page_offset;
    // A dictionary page comes first. Some writers record 0 for either offset when there is no
    // such page (or no data page, in an empty chunk): only offsets past the magic count.
    if (m.dictionary_page_offset && *m.dictionary_page_offset >= int64_t(MAGIC_SIZE) &&
        (*m.dictionary_page_offset < loc.offset || loc.offset < int64_t(MAGIC_SIZE)))
        loc.offset = *m.dictionary_page_offset;
    loc.size = m.total_compressed_size;
    // The end is tested by subtraction, since offset + size could overflow on hostile-sized
    // numbers; the earlier terms make sure the difference is not negative. With data_end = 1000
    // and offset = 900, a size of 100 fits and 101 is refused.
    if (loc.offset < int64_t(MAGIC_SIZE) || loc.size < 0 || loc.offset > data_end || loc.size > data_end - loc.offset)
        corrupt("dữ liệu cột " + c.name + " (từ byte " + std::to_string(loc.offset) + ", dài " +
                std::to_string(loc.size) + " byte) nằm ngoài phần dữ liệu của file (" + std::to_string(data_end) +
                " byte)");
    if (!codec_supported(m.codec)) {
        // Only codes 0 to 7 have a name in Codec; other codes are reported as the bare number.
        const std::string name = m.codec >= 0 && m.codec <= 7 ? codec_name(m.codec) : std::to_string(m.codec);
        corrupt("cột " + c.name + " dùng kiểu nén " + name + ", không được hỗ trợ");
    }
    loc.codec = Codec(m.codec);
    loc.num_rows = g.num_rows;
    // A negative uncompressed total counts as 0 instead of failing the file. read_row_groups uses
    // this figure to size buffers ahead of decoding.
    loc.uncompressed_size = std::max<int64_t>(m.total_uncompressed_size, 0);
    return loc;
}

// Opening does all the footer work: load fills _columns, _chunks and _info, and the const read
// methods afterwards only look things up in them. Both read methods turn a row group and column
// index into a ColumnDesc and a ChunkLocation, and decode that chunk from the shared source.
class FileReader final : public Reader {
public:
    FileReader(std::shared_ptr<const Source> source, std::string path)
        : _path(std::move(path)), _source(std::move(source)) {
        // load reports faults as Corrupt without knowing the file's name; the path is added here.
        // Read errors from FileSource carry the path already and pass through as they are.
        try {
            load();
        } catch (const Corrupt& e) {
            throw Error(prefix(_path) + e.what());
        } catch (const std::bad_alloc&) {
            throw Error(prefix(_path) + "không đủ bộ nhớ để đọc metadata");
        }
    }

    const std::string& path() const override { return _path; }
    const FileInfo& info() const override { return _info; }

    FramePtr read_row_group(int row_group, const std::vector<int>& columns,
                            const std::atomic<bool>* cancel) const override {
        if (row_group < 0 || size_t(row_group) >= _chunks.size())
            throw Error(prefix(_path) + "không có nhóm dòng " + std::to_string(row_group));
        // All indices are checked before any decoding, because the lambda below uses them
        // unchecked.
        for (int col : columns)
            if (col < 0 || size_t(col) >= _columns.size())
                throw Error(prefix(_path) + "không có cột thứ " + std::to_string(col));
        std::vector<Column> out;
        out.reserve(columns.size());
        // Chunks are decoded one after another on the calling thread, and the frame's columns
        // follow the order of `columns`, not that of the file.
        for (int col : columns)
            out.push_back(guarded(row_group, col, [&] {
                return read_column_chunk(*_source, _columns[size_t(col)], _chunks[size_t(row_group)][size_t(col)], cancel);
            }));
        return Frame::make(std::move(out));
    }

    FramePtr read_row_groups(const std::vector<int>& row_groups, const std::vector<int>& columns,
                             const std::atomic<bool>* cancel, int max_threads) const override {
        // Checked up front, since everything below, including the tasks on pool threads, indexes
        // with these numbers directly.
        for (int g : row_groups)
            if (g < 0 || size_t(g) >= _chunks.size()) throw Error(prefix(_path) + "không có nhóm dòng " + std::to_string(g));
        for (int col : columns)
            if (col < 0 || size_t(col) >= _columns.size())
                throw Error(prefix(_path) + "không có cột thứ " + std::to_string(col));
        // With no row groups there is nothing to decode, but the result still carries the names
        // and types of the requested columns.
        if (row_groups.empty()) {
            Schema schema;
            for (int col : columns) schema.push_back(_info.schema[size_t(col)]);
            return Frame::empty(schema);
        }
        // The pool's workers start (when this is the process's first parallel work) while the
        // buffers are allocated below, before any thread faults in pages.
        const int workers = frame::detail::pool_workers(max_threads);
        // The calling thread takes tasks too, hence one more than the pool's workers.
        const size_t readers = size_t(workers) + 1;
        const size_t n_groups = row_groups.size(), n_cols = columns.size();
        // Running row counts: groups of 100, 50 and 70 rows give 0, 100, 150, 220. Group k fills
        // rows first_row[k] up to first_row[k + 1], and the last entry is the total. Any column's
        // location would do for the count, as locate copies it from the row group.
        std::vector<int64_t> first_row(n_groups + 1, 0);
        for (size_t k = 0; k < n_groups; ++k)
            first_row[k + 1] = first_row[k] + _chunks[size_t(row_groups[k])][0].num_rows;
        const int64_t total = first_row[n_groups];

        // Fixed-width columns go straight into one buffer each, when the rows the footer claims
        // are in proportion to the bytes of those row groups; the others are joined afterwards.
        int64_t bytes = 0;
        // Counts all columns of the chosen row groups, not just the requested ones, because the
        // row count being judged belongs to the whole group.
        for (int g : row_groups)
            for (const ChunkLocation& loc : _chunks[size_t(g)]) bytes += loc.size;
        // The row count is only a claim in the footer. Without this test a small file could demand
        // a huge allocation before a single page is decoded; when it fails, no shared buffer is
        // made and every column takes the piecewise route.
        const bool plausible = total <= RESERVE_VALUES_PER_BYTE * bytes + MIN_RESERVE_VALUES;
        std::vector<std::shared_ptr<void>> buffers(n_cols);
        for (size_t j = 0; j < n_cols && plausible; ++j) {
            const ColumnDesc& c = _columns[size_t(columns[j])];
            const int width = c.type.value_width();
            // Types without a fixed value width cannot be placed by row number, and all-null
            // columns have no values to place. Their buffers[j] stays null, which the later steps
            // read as "decode in pieces and join".
            if (width > 0 && c.conversion != Conversion::AllNull) {
                try {
                    buffers[j] = allocate_uninitialized(size_t(total) * size_t(width));
                } catch (const std::bad_alloc&) {
                    throw Error(prefix(_path) + "không đủ bộ nhớ");
                }
            }
        }
        // The largest compressed and uncompressed sizes among the requested chunks, so that a
        // buffer prepared once suits whichever chunk a thread picks up.
        int64_t chunk_bytes = 0, page_bytes = 0;
        for (int g : row_groups)
            for (int col : columns) {
                const ChunkLocation& loc = _chunks[size_t(g)][size_t(col)];
                chunk_bytes = std::max(chunk_bytes, loc.size);
                page_bytes = std::max(page_bytes, loc.uncompressed_size);
            }
        // One task per chunk, numbered row group by row group as k * n_cols + j. With 3 columns,
        // task 7 is group position 2, column position 1.
        const size_t tasks = n_groups * n_cols;
        // No more chunks are decoded at once than there are tasks or readers, so the smaller
        // number of buffers is enough.
        prepare_chunk_buffers(std::min(tasks, readers), size_t(chunk_bytes), size_t(page_bytes));
        // Each task writes only to its own slot in these vectors, so they need no lock; their
        // sizes must not change while the loop runs.
        std::vector<Column> pieces(tasks);
        std::vector<std::shared_ptr<Bitmap>> validity(tasks);
        parallel_for(tasks, workers, [&](size_t task) {
            const size_t k = task / n_cols, j = task % n_cols;
            const int g = row_groups[k], col = columns[j];
            const ColumnDesc& c = _columns[size_t(col)];
            const ChunkLocation& loc = _chunks[size_t(g)][size_t(col)];
            if (buffers[j]) {
                // Byte position of the group's first row: for 8-byte values starting at row 100
                // this is byte 800. The groups' row ranges do not overlap, so tasks can fill one
                // column's buffer side by side.
                auto* dest = static_cast<uint8_t*>(buffers[j].get()) + first_row[k] * c.type.value_width();
                validity[task] = guarded(g, col, [&] { return read_column_chunk_into(*_source, c, loc, cancel, dest); });
            } else {
                pieces[task] = guarded(g, col, [&] { return read_column_chunk(*_source, c, loc, cancel); });
            }
        });
        std::vector<Column> out;
        for (size_t j = 0; j < n_cols; ++j) {
            const ColumnDesc& c = _columns[size_t(columns[j])];
            if (!buffers[j]) {
                std::vector<Column> parts;
                // Collected by increasing k, so rows keep the order in which the row groups were
                // requested, whichever task finished first.
                for (size_t k = 0; k < n_groups; ++k) parts.push_back(std::move(pieces[k * n_cols + j]));
                out.push_back(n_groups == 1 ? std::move(parts[0]) : frame::concat_columns(parts));
                continue;
            }
            std::shared_ptr<Bitmap> bits;
            // A bitmap for the whole column is made as soon as one group is found to have its own.
            // If none has, `bits` stays null and the column is built without one. The initial
            // false bits are all overwritten by the loop below, whose ranges cover every row.
            for (size_t k = 0; k < n_groups && !bits; ++k)
                if (validity[k * n_cols + j]) bits = std::make_shared<Bitmap>(bitmap_all(total, false));
            // The row groups' bits laid side by side, a byte at a time; groups without a null
            // are all valid.
            for (size_t k = 0; k < n_groups && bits; ++k) {
                const auto& part = validity[k * n_cols + j];
                const int64_t rows = first_row[k + 1] - first_row[k];
                if (part)
                    copy_bits(bits->data(), first_row[k], part->data(), rows);
                else
                    set_bit_range(*bits, first_row[k], rows, true);
            }
            out.push_back(column_over(c, buffers[j], total, std::move(bits)));
        }
        return Frame::make(std::move(out));
    }

private:
    // Runs one chunk's decoding, naming the file, column and row group in any fault.
    template <class F>
    auto guarded(int row_group, int col, F&& fn) const -> std::invoke_result_t<F> {
        // The place is spelled out only for a fault, not for every chunk read.
        const auto where = [&] {
            return prefix(_path) + "cột " + _columns[size_t(col)].name + ", nhóm dòng " + std::to_string(row_group) + ": ";
        };
        // length_error is what standard containers throw when asked for more than they can ever
        // hold, so it is reported as lack of memory too. Other exceptions pass through unchanged.
        try {
            return fn();
        } catch (const Corrupt& e) {
            throw Error(where() + e.what());
        } catch (const std::bad_alloc&) {
            throw Error(where() + "không đủ bộ nhớ");
        } catch (const std::length_error&) {
            throw Error(where() + "không đủ bộ nhớ");
        }
    }

    static Column column_over(const ColumnDesc& c, const std::shared_ptr<void>& buffer, int64_t rows,
                              std::shared_ptr<Bitmap> bits) {
        // The argument's value is ignored; its type selects the element type T. The array shares
        // ownership of `buffer`, so the column keeps the memory alive without copying it.
        auto make = [&](auto tag) {
            using T = decltype(tag);
            return Column::from_shared_array<T>(c.name, c.type, SharedArray<T>{buffer, static_cast<const T*>(buffer.get()), rows},
                                                std::move(bits));
        };
        // Each element type must be as wide as value_width() says for that type, since the buffer
        // was sized and filled by that width. Bool takes a whole byte per value.
        switch (c.type.id) {
            case TypeId::Bool: return make(uint8_t{});
            case TypeId::Int32:
            case TypeId::Date: return make(int32_t{});
            case TypeId::Int64:
            case TypeId::Datetime: return make(int64_t{});
            case TypeId::Float32: return make(float{});
            case TypeId::Float64: return make(double{});
            case TypeId::Text:
            case TypeId::Null: break;
        }
        return {};
    }

    // Works from the file's end inwards: magic and footer length first, then the footer, then the
    // schema, then the row groups. Each step relies on the checks of the one before it.
    void load() {
        const int64_t size = _source->size();
        // The minimum is 12 bytes: 4 for the leading magic and 8 for the length and closing magic.
        // It also keeps the two reads below inside the file.
        if (size < int64_t(MAGIC_SIZE + FOOTER_TAIL_SIZE))
            corrupt("file quá ngắn (" + std::to_string(size) + " byte), không phải file Parquet");
        uint8_t head[MAGIC_SIZE], tail[FOOTER_TAIL_SIZE];
        _source->read(0, MAGIC_SIZE, head);
        _source->read(size - int64_t(FOOTER_TAIL_SIZE), FOOTER_TAIL_SIZE, tail);
        // Tested before the ordinary magic, as an encrypted footer would otherwise be reported as
        // not being Parquet at all.
        if (std::memcmp(tail + 4, MAGIC_ENCRYPTED, MAGIC_SIZE) == 0)
            corrupt("file được mã hoá, không đọc được");
        if (std::memcmp(tail + 4, MAGIC, MAGIC_SIZE) != 0 || std::memcmp(head, MAGIC, MAGIC_SIZE) != 0)
            corrupt("không phải file Parquet (thiếu mã PAR1 ở đầu hoặc cuối file)");
        // The length is stored little-endian and is put together byte by byte, whatever the
        // machine's own order: bytes 10 02 00 00 (hex) give 528. The casts keep the shift by 24
        // out of signed arithmetic.
        const uint32_t footer_size = uint32_t(tail[0]) | uint32_t(tail[1]) << 8 | uint32_t(tail[2]) << 16 |
                                     uint32_t(tail[3]) << 24;
        const int64_t room = size - int64_t(MAGIC_SIZE + FOOTER_TAIL_SIZE);
        // Checked before the length is used to allocate. A file of 1000 bytes leaves room for 988
        // bytes of metadata.
        if (int64_t(footer_size) > room)
            corrupt("phần metadata khai " + std::to_string(footer_size) + " byte, vượt quá file (" +
                    std::to_string(size) + " byte)");
        // Offset where the footer begins and column data must end: 1000 - 8 - 528 = 464. The check
        // above keeps it at 4 or more, past the leading magic.
        const int64_t data_end = size - int64_t(FOOTER_TAIL_SIZE) - int64_t(footer_size);
        std::vector<uint8_t> footer(footer_size);
        _source->read(data_end, footer_size, footer.data());
        FileMetaData meta;
        try {
            meta = parse_file_metadata(footer.data(), footer.size());
        } catch (const Corrupt& e) {
            corrupt(std::string("metadata hỏng (") + e.what() + ")");
        }
        // Here the footer itself is readable and the file ends in the ordinary magic, so the
        // encryption shows only after parsing.
        if (meta.encrypted) corrupt("file được mã hoá, không đọc được");
        // Must run before check_row_groups, which matches each row group's chunks against _columns
        // by position.
        describe_schema(meta);
        check_row_groups(meta, data_end);
    }

    void describe_schema(const FileMetaData& meta) {
        if (meta.schema.empty()) corrupt("metadata hỏng (lược đồ rỗng)");
        // Element 0 is the root, whose children are the columns; the elements after it must all be
        // leaves.
        const SchemaElement& root = meta.schema[0];
        const int64_t children = root.num_children.value_or(0);
        // This pass comes before the count check so that a nested file is refused with the name of
        // the offending column instead of a puzzling count mismatch.
        for (size_t i = 1; i < meta.schema.size(); ++i) {
            const SchemaElement& e = meta.schema[i];
            if (e.num_children && *e.num_children > 0) corrupt("cột " + e.name + " là nhóm lồng nhau, không đọc được");
            if (!e.type) corrupt("cột " + e.name + " là nhóm lồng nhau, không đọc được");
        }
        if (children != int64_t(meta.schema.size()) - 1)
            corrupt("lược đồ khai " + std::to_string(children) + " cột nhưng có " +
                    std::to_string(meta.schema.size() - 1));
        const auto& orders = meta.column_orders;
        // One order per column, root excluded; this is what makes the [i - 1] lookup below stay in
        // range.
        if (orders && orders->size() != meta.schema.size() - 1) corrupt("metadata hỏng (số thứ tự cột khác số cột)");
        for (size_t i = 1; i < meta.schema.size(); ++i) {
            ColumnDesc c = describe_column(meta.schema[i]);
            // Names must be unique because read_file finds columns by name and would reach only
            // the first of two.
            for (const ColumnDesc& other : _columns)
                if (other.name == c.name) corrupt("tên cột trùng: " + c.name);
            if (orders) {
                c.has_order = true;
                c.order = (*orders)[i - 1];
            }
            // _info.schema and _columns grow together, so one column index serves both. The field
            // is copied out before `c` is moved away.
            _info.schema.push_back(Field{c.name, c.type});
            _columns.push_back(std::move(c));
        }
    }

    void check_row_groups(const FileMetaData& meta, int64_t data_end) {
        if (meta.num_rows < 0) corrupt("metadata khai số dòng âm");
        int64_t total = 0;
        for (size_t g = 0; g < meta.row_groups.size(); ++g) {
            const RowGroup& rg = meta.row_groups[g];
            if (rg.num_rows < 0) corrupt("nhóm dòng " + std::to_string(g) + " khai số dòng âm");
            // Needed before rg.columns is indexed by the schema's column numbers below.
            if (rg.columns.size() != _columns.size())
                corrupt("nhóm dòng " + std::to_string(g) + " có " + std::to_string(rg.columns.size()) +
                        " cột, lược đồ có " + std::to_string(_columns.size()));
            RowGroupInfo info;
            info.num_rows = rg.num_rows;
            std::vector<ChunkLocation> locations;
            for (size_t i = 0; i < _columns.size(); ++i) {
                // Has to precede the statistics line, which dereferences meta_data on the strength
                // of locate having refused a chunk without it.
                locations.push_back(locate(_columns[i], rg, rg.columns[i], data_end));
                const auto& stats = rg.columns[i].meta_data->statistics;
                info.columns.push_back(stats ? decode_statistics(_columns[i], *stats) : ColumnChunkStats{});
            }
            // Compared against the remaining room before adding, because signed overflow is
            // undefined.
            if (rg.num_rows > INT64_MAX - total) corrupt("metadata khai số dòng quá lớn");
            total += rg.num_rows;
            // _chunks and _info.row_groups gain one entry each per group, so a row group index is
            // valid in both.
            _chunks.push_back(std::move(locations));
            _info.row_groups.push_back(std::move(info));
        }
        if (total != meta.num_rows)
            corrupt("metadata khai " + std::to_string(meta.num_rows) + " dòng, các nhóm dòng có " +
                    std::to_string(total));
        _info.num_rows = total;
    }

    std::string _path;
    std::shared_ptr<const Source> _source;
    std::vector<ColumnDesc> _columns;
    std::vector<std::vector<ChunkLocation>> _chunks;  // [row group][column]
    FileInfo _info;
};

}  // namespace

std::shared_ptr<const Source> open_file_source(const std::string& path) {
    // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error(prefix(path) + "không mở được file (" + std::strerror(errno) + ")");
    struct stat st {};
    // Only regular files are accepted: the reader needs a meaningful size and reads at arbitrary
    // offsets, which a pipe, for example, cannot offer.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Nothing owns the descriptor yet at this point, so it was closed by hand; FileSource
        // takes over that duty on the line below the check.
        throw Error(prefix(path) + "không phải file thường");
    }
    return std::make_shared<FileSource>(fd, int64_t(st.st_size), path);
}

std::shared_ptr<const Source> memory_source(std::string bytes) { return std::make_shared<MemorySource>(std::move(bytes)); }

// `name` is not opened here; it serves path() and the error messages, so a memory source can be
// given any label.
std::shared_ptr<Reader> open_reader(std::shared_ptr<const Source> source, const std::string& name) {
    return std::make_shared<FileReader>(std::move(source), name);
}

}  // namespace detail

std::shared_ptr<Reader> Reader::open(const std::string& path) {
    // The decoding pool's workers start (once per process) while the footer is read and the
    // read is planned, so that setting up their heaps never meets a decode faulting in pages.
    frame::detail::pool_size();
    // The footer is read and checked before this returns, while column data is not touched until a
    // read method is called.
    return detail::open_reader(detail::open_file_source(path), path);
}

FramePtr read_file(const std::string& path, const std::vector<std::string>& columns, int max_threads) {
    const auto reader = Reader::open(path);
    const FileInfo& info = reader->info();
    std::vector<int> indices;
    // An empty list means all columns; otherwise the result follows the order of the names given.
    if (columns.empty()) {
        for (size_t i = 0; i < info.schema.size(); ++i) indices.push_back(int(i));
    } else {
        for (const std::string& name : columns) {
            auto it = std::find_if(info.schema.begin(), info.schema.end(),
                                   [&](const Field& f) { return f.name == name; });
            if (it == info.schema.end()) throw Error("Không có cột: " + name);
            indices.push_back(int(it - info.schema.begin()));
        }
    }
    std::vector<int> groups(info.row_groups.size());
    for (size_t g = 0; g < groups.size(); ++g) groups[g] = int(g);
    // All row groups in file order, with no cancel flag. A file without row groups yields an empty
    // frame with the chosen columns.
    return reader->read_row_groups(groups, indices, nullptr, max_threads);
}

// General version built on read_row_group alone; FileReader overrides it. Here a task is a whole
// row group, so every part is a complete frame and the parts are joined column by column at the
// end.
FramePtr Reader::read_row_groups(const std::vector<int>& row_groups, const std::vector<int>& columns,
                                 const std::atomic<bool>* cancel, int max_threads) const {
    if (row_groups.empty()) {
        Schema schema;
        for (int col : columns) {
            // Checked here because read_row_group, which validates the indices in the other case,
            // is not called when there are no groups.
            if (col < 0 || size_t(col) >= info().schema.size())
                throw Error(detail::prefix(path()) + "không có cột thứ " + std::to_string(col));
            schema.push_back(info().schema[size_t(col)]);
        }
        return Frame::empty(schema);
    }
    std::vector<FramePtr> parts(row_groups.size());
    // Each result goes to the slot of its position k, so the order of the rows does not depend on
    // which thread finishes first.
    detail::parallel_for(parts.size(), frame::detail::pool_workers(max_threads),
                         [&](size_t k) { parts[k] = read_row_group(row_groups[k], columns, cancel); });
    if (parts.size() == 1) return parts[0];
    std::vector<Column> out;
    for (size_t c = 0; c < columns.size(); ++c) {
        std::vector<Column> pieces;
        // `c` is a position in the requested list, not a file column index: for columns {4, 1},
        // column(0) of each part is the file's column 4.
        for (const FramePtr& p : parts) pieces.push_back(p->column(c));
        out.push_back(concat_columns(pieces));
    }
    return Frame::make(std::move(out));
}

}  // namespace tessaro::frame::parquet
