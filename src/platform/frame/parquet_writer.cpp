// Writing flat Parquet files: PLAIN values (or a dictionary for text) in data pages v1 with
// RLE definition levels, min_value/max_value statistics per column chunk, page checksums, and
// the chosen codec; the file is written next to the target and renamed over it.
#include "platform/frame/parquet.h"

#include "platform/base/error.h"
#include "platform/frame/parquet_codec_p.h"
#include "platform/frame/parquet_encoding_p.h"
#include "platform/frame/parquet_format_p.h"
#include "platform/frame/parquet_parallel_p.h"

#include <QSaveFile>
#include <QString>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <unordered_map>

namespace tessaro::frame::parquet {

namespace {

using namespace detail;

// Counted before compression and without definition levels, so it steers page_rows rather than
// capping a page: a text page ends after the row that reaches it.
constexpr size_t PAGE_TARGET_BYTES = size_t(1) << 20;
// A text dictionary larger than this is not worth it: the chunk is written PLAIN instead.
constexpr size_t DICTIONARY_MAX_BYTES = size_t(1) << 20;
// Text bounds longer than this are left out of the statistics rather than bloat the footer.
constexpr size_t STATS_MAX_TEXT_BYTES = 4096;
constexpr char CREATED_BY[] = "tessaro version 0.1.0";

// Encoding errors such as an oversized page are thrown without the path; write_file catches them
// and puts this prefix in front.
std::string write_prefix(const std::string& path) { return "Không ghi được file Parquet " + path + ": "; }

Codec codec_of(Compression c) {
    switch (c) {
        case Compression::Uncompressed: return Codec::Uncompressed;
        case Compression::Snappy: return Codec::Snappy;
        case Compression::Gzip: return Codec::Gzip;
        case Compression::Zstd: return Codec::Zstd;
        case Compression::Lz4Raw: return Codec::Lz4Raw;
        case Compression::Brotli: return Codec::Brotli;
    }
    return Codec::Uncompressed;
}

// What is decided about a column once, before any encoding. The pointer refers into the caller's
// frame and ChunkEncoder keeps references to both, so plans and frame have to outlive the parallel
// encoding.
struct Plan {
    const Column* column = nullptr;
    PhysicalType physical = PhysicalType::Int32;
    SchemaElement element;
    bool optional = false;
    bool dictionary = false;
};

// Throws for a type that cannot be written. write_file plans all columns before it opens the
// output, so such a column fails the call without creating a file.
Plan plan_column(const Column& c, bool dictionary, const std::string& path) {
    Plan p;
    p.column = &c;
    // Decided from the nulls of the whole column, not per row group. A group that happens to have
    // none still writes definition levels when another group has some, because the schema entry
    // holds for the entire file.
    p.optional = c.null_count() > 0;
    p.element.name = c.name();
    p.element.repetition = int32_t(p.optional ? Repetition::Optional : Repetition::Required);
    LogicalType lt;
    switch (c.type().id) {
        case TypeId::Bool: p.physical = PhysicalType::Boolean; break;
        case TypeId::Int32: p.physical = PhysicalType::Int32; break;
        case TypeId::Int64: p.physical = PhysicalType::Int64; break;
        case TypeId::Float32: p.physical = PhysicalType::Float; break;
        case TypeId::Float64: p.physical = PhysicalType::Double; break;
        case TypeId::Date:
            p.physical = PhysicalType::Int32;
            lt.kind = LogicalType::Kind::Date;
            p.element.converted_type = int32_t(ConvertedType::Date);
            break;
        case TypeId::Text:
            p.physical = PhysicalType::ByteArray;
            lt.kind = LogicalType::Kind::String;
            p.element.converted_type = int32_t(ConvertedType::Utf8);
            // Only a permission: build_dictionary can still give up chunk by chunk, so one column
            // may mix dictionary and PLAIN chunks.
            p.dictionary = dictionary;
            break;
        case TypeId::Datetime: {
            const DataType& t = c.type();
            if (!t.time_zone.empty() && t.time_zone != "UTC")
                throw Error(write_prefix(path) + "cột " + c.name() + " có kiểu " + t.to_string() +
                            ", chỉ ghi được thời gian không múi giờ hoặc UTC");
            p.physical = PhysicalType::Int64;
            lt.kind = LogicalType::Kind::Timestamp;
            lt.adjusted_to_utc = !t.time_zone.empty();
            lt.unit = t.unit == TimeUnit::Milliseconds ? 0 : t.unit == TimeUnit::Microseconds ? 1 : 2;
            // The legacy annotations mean UTC-adjusted times, so only those carry them.
            if (lt.adjusted_to_utc && t.unit == TimeUnit::Milliseconds)
                p.element.converted_type = int32_t(ConvertedType::TimestampMillis);
            if (lt.adjusted_to_utc && t.unit == TimeUnit::Microseconds)
                p.element.converted_type = int32_t(ConvertedType::TimestampMicros);
            break;
        }
        case TypeId::Null:
            throw Error(write_prefix(path) + "cột " + c.name() + " chỉ có giá trị rỗng, không có kiểu để ghi");
    }
    p.element.type = int32_t(p.physical);
    if (lt.kind != LogicalType::Kind::Other) p.element.logical_type = lt;
    return p;
}

// Copies the value in the host's byte order, so the bytes are little-endian only on a
// little-endian host. The width written is that of T; the uint32_t casts on lengths at the call
// sites fix them at 4 bytes.
template <class T>
void append_le(std::string& out, T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}

// Statistics of rows [start, start + n): nulls, and the smallest and largest value.
template <class T>
Statistics fixed_statistics(const Column& c, int64_t start, int64_t n) {
    Statistics s;
    const auto values = c.values<T>();
    // Tells "no value yet" from a real bound of 0. If it stays false, as in a chunk of nulls and
    // NaNs, only the null count is set. For 3, null, -2 the result is min -2, max 3 and one null.
    bool any = false;
    T lo{}, hi{};
    int64_t nulls = 0;
    for (int64_t i = start; i < start + n; ++i) {
        if (c.is_null(i)) {
            ++nulls;
            continue;
        }
        const T v = values[size_t(i)];
        if constexpr (std::is_floating_point_v<T>)
            if (std::isnan(v)) continue;  // NaN has no place in an order; bounds ignore it
        if (!any) {
            lo = hi = v;
            any = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    s.null_count = nulls;
    if (any) {
        if constexpr (std::is_floating_point_v<T>) {
            // A zero bound could stand for either sign: -0 below, +0 above.
            if (lo == T(0)) lo = -T(0);
            if (hi == T(0)) hi = T(0);
        }
        std::string a, b;
        // Bool values are held one per byte; a bound is written as a single byte of exactly 0 or
        // 1, whatever non-zero value the column holds.
        if constexpr (std::is_same_v<T, uint8_t>) {
            a.push_back(char(lo ? 1 : 0));
            b.push_back(char(hi ? 1 : 0));
        } else {
            append_le(a, lo);
            append_le(b, hi);
        }
        s.min_value = std::move(a);
        s.max_value = std::move(b);
    }
    return s;
}

Statistics text_statistics(const Column& c, int64_t start, int64_t n) {
    Statistics s;
    int64_t nulls = 0;
    bool any = false;
    std::string_view lo, hi;
    for (int64_t i = start; i < start + n; ++i) {
        if (c.is_null(i)) {
            ++nulls;
            continue;
        }
        const std::string_view v = c.text(i);  // byte order: unsigned, as the format compares text
        if (!any) {
            lo = hi = v;
            any = true;
        } else {
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
    }
    s.null_count = nulls;
    // The bounds are dropped as a pair: one long value, say a 5000-byte maximum, removes a short
    // minimum too, while the null count stays.
    if (any && lo.size() <= STATS_MAX_TEXT_BYTES && hi.size() <= STATS_MAX_TEXT_BYTES) {
        s.min_value = std::string(lo);
        s.max_value = std::string(hi);
    }
    return s;
}

// One encoded column chunk; offsets in its metadata are relative to the chunk's start.
struct Chunk {
    std::string bytes;
    ColumnMetaData meta;
};

// Encodes one column over one row range without touching the file, so chunks can be built on
// separate threads. An instance serves a single encode call: the byte total and the index position
// accumulate over it, and the chunk is moved out at the end.
class ChunkEncoder {
public:
    ChunkEncoder(const Plan& plan, int64_t start, int64_t rows, Codec codec, int level)
        : _p(plan), _c(*plan.column), _start(start), _rows(rows), _codec(codec), _level(level) {}

    Chunk encode(bool statistics) {
        _chunk.meta.type = int32_t(_p.physical);
        _chunk.meta.path_in_schema = {_c.name()};
        _chunk.meta.codec = int32_t(_codec);
        _chunk.meta.num_values = _rows;
        _chunk.meta.encodings = {int32_t(Encoding::Plain), int32_t(Encoding::Rle)};
        // The dictionary page has to go in before data_page_offset is taken, as that offset is
        // simply the size of the chunk so far. If build_dictionary returns false, the data pages
        // below fall back to PLAIN.
        if (_p.dictionary && build_dictionary()) {
            _chunk.meta.encodings.push_back(int32_t(Encoding::RleDictionary));
            write_dictionary_page();
        }
        _chunk.meta.data_page_offset = int64_t(_chunk.bytes.size());
        for (int64_t row = _start; row < _start + _rows;) {
            const int64_t n = page_rows(row);
            write_data_page(row, n);
            row += n;
        }
        _chunk.meta.total_uncompressed_size = _uncompressed;
        _chunk.meta.total_compressed_size = int64_t(_chunk.bytes.size());
        if (statistics) _chunk.meta.statistics = compute_statistics();
        return std::move(_chunk);
    }

private:
    // An 8-byte type gives 1048576 / 8 = 131072 rows per page; text adds 4 bytes per row for the
    // length prefix. The result is at least 1 while rows remain, otherwise encode would loop
    // forever.
    int64_t page_rows(int64_t row) const {
        const int64_t left = _start + _rows - row;
        if (_c.type().id == TypeId::Text) {
            size_t bytes = 0;
            int64_t n = 0;
            while (n < left && bytes < PAGE_TARGET_BYTES) bytes += _c.text(row + n++).size() + 4;
            return n;
        }
        const int64_t width = _c.type().id == TypeId::Bool ? 1 : _c.type().value_width();
        return std::min<int64_t>(left, std::max<int64_t>(1, int64_t(PAGE_TARGET_BYTES) / width));
    }

    // Numbers each distinct text in order of first appearance: b, a, b makes entries b, a and
    // indices 0, 1, 0. Nulls get no index, so positions in _indices are not row numbers. The
    // entries are views into the column's text, not copies.
    bool build_dictionary() {
        std::unordered_map<std::string_view, uint32_t> ids;
        size_t bytes = 0;
        _indices.reserve(size_t(_rows));
        for (int64_t i = _start; i < _start + _rows; ++i) {
            if (_c.is_null(i)) continue;
            const std::string_view v = _c.text(i);
            auto [it, inserted] = ids.try_emplace(v, uint32_t(_entries.size()));
            if (inserted) {
                _entries.push_back(v);
                bytes += v.size() + 4;
                // Both lists must be emptied: write_data_page picks dictionary encoding by
                // _entries being non-empty, and leftovers would make it write indices with no
                // dictionary page in the chunk.
                if (bytes > DICTIONARY_MAX_BYTES) {
                    _entries.clear();
                    _indices.clear();
                    return false;
                }
            }
            _indices.push_back(it->second);
        }
        // Width 1 at least: some readers mishandle indices of width 0.
        _index_width = std::max(1, bit_width_of(_entries.empty() ? 0 : _entries.size() - 1));
        return true;
    }

    // Fills in the sizes and checksum, which are known only after compression, then appends header
    // and body to the chunk. The header stores sizes as int32_t, hence the limit; it is checked
    // again after compressing because data can grow.
    void put_page(PageHeader header, const std::string& body) {
        if (body.size() > size_t(std::numeric_limits<int32_t>::max())) throw Error("trang quá lớn");
        compress(_codec, _level, reinterpret_cast<const uint8_t*>(body.data()), body.size(), _compressed);
        if (_compressed.size() > size_t(std::numeric_limits<int32_t>::max())) throw Error("trang quá lớn");
        header.uncompressed_page_size = int32_t(body.size());
        header.compressed_page_size = int32_t(_compressed.size());
        // The checksum covers the bytes as stored, so damage can be found before decompressing.
        // The cast keeps the 32 bits in a signed field.
        header.crc = int32_t(crc32_of(reinterpret_cast<const uint8_t*>(_compressed.data()), _compressed.size()));
        const std::string h = serialize_page_header(header);
        _chunk.bytes += h;
        _chunk.bytes += _compressed;
        // The header counts here too, as it does in the chunk's byte size, so the two totals
        // differ only by the page bodies.
        _uncompressed += int64_t(h.size() + body.size());
    }

    void write_dictionary_page() {
        std::string body;
        // The order must stay that of _entries, since an index is the position of its text in this
        // page.
        for (std::string_view v : _entries) {
            append_le(body, uint32_t(v.size()));
            body.append(v);
        }
        PageHeader h;
        h.type = int32_t(PageType::DictionaryPage);
        h.dictionary_page = DictionaryPageHeader{int32_t(_entries.size()), int32_t(Encoding::Plain)};
        _chunk.meta.dictionary_page_offset = int64_t(_chunk.bytes.size());
        put_page(std::move(h), body);
    }

    // An optional column's body starts with the 4-byte length of the levels and the levels
    // themselves, so a reader can tell where the values begin. Calls must follow row order, since
    // _index_pos remembers where the previous page stopped in _indices.
    void write_data_page(int64_t row, int64_t n) {
        _body.clear();
        if (_p.optional) {
            _levels.clear();
            encode_def_levels(_c, row, n, _levels);
            append_le(_body, uint32_t(_levels.size()));
            _body += _levels;
        }
        Encoding encoding = Encoding::Plain;
        if (!_entries.empty()) {
            encoding = Encoding::RleDictionary;
            // A page of 100 rows with 10 nulls takes 90 indices and moves _index_pos on by 90.
            const size_t valid = size_t(valid_in(row, n));
            // The indices are preceded by their bit width in one byte; 5 entries, for example,
            // have indices up to 4 and need 3 bits.
            _body.push_back(char(_index_width));
            encode_hybrid(_indices.data() + _index_pos, valid, _index_width, _body);
            _index_pos += valid;
        } else {
            append_plain(row, n);
        }
        PageHeader h;
        h.type = int32_t(PageType::DataPage);
        h.data_page = DataPageHeader{int32_t(n), int32_t(encoding), int32_t(Encoding::Rle), int32_t(Encoding::Rle)};
        put_page(std::move(h), _body);
    }

    int64_t valid_in(int64_t row, int64_t n) const {
        return _c.null_count() == 0 ? n : n - _c.slice(row, n).null_count();
    }

    template <class T>
    void append_fixed(int64_t row, int64_t n) {
        const auto values = _c.values<T>();
        // Without nulls the rows lie next to each other in the column's memory and are copied in
        // one go. With nulls each valid value is appended alone, leaving no gap for the missing
        // ones.
        if (_c.null_count() == 0) {
            _body.append(reinterpret_cast<const char*>(values.data() + row), size_t(n) * sizeof(T));
            return;
        }
        for (int64_t i = row; i < row + n; ++i)
            if (_c.is_valid(i)) append_le(_body, values[size_t(i)]);
    }

    void append_plain(int64_t row, int64_t n) {
        switch (_c.type().id) {
            // Packs bits from the lowest up, eight values per byte: true, false, true gives binary
            // 101, or 5. A null takes no bit, and a last byte that is partly filled keeps 0 in its
            // unused high bits.
            case TypeId::Bool: {
                const auto values = _c.values<uint8_t>();
                uint8_t byte = 0;
                int bit = 0;
                for (int64_t i = row; i < row + n; ++i) {
                    if (_c.is_null(i)) continue;
                    if (values[size_t(i)]) byte |= uint8_t(1u << bit);
                    if (++bit == 8) {
                        _body.push_back(char(byte));
                        byte = 0;
                        bit = 0;
                    }
                }
                if (bit) _body.push_back(char(byte));
                return;
            }
            case TypeId::Int32:
            case TypeId::Date: append_fixed<int32_t>(row, n); return;
            case TypeId::Int64:
            case TypeId::Datetime: append_fixed<int64_t>(row, n); return;
            case TypeId::Float32: append_fixed<float>(row, n); return;
            case TypeId::Float64: append_fixed<double>(row, n); return;
            case TypeId::Text:
                for (int64_t i = row; i < row + n; ++i) {
                    if (_c.is_null(i)) continue;
                    const std::string_view v = _c.text(i);
                    append_le(_body, uint32_t(v.size()));
                    _body.append(v);
                }
                return;
            case TypeId::Null: return;
        }
    }

    Statistics compute_statistics() const {
        switch (_c.type().id) {
            case TypeId::Bool: return fixed_statistics<uint8_t>(_c, _start, _rows);
            case TypeId::Int32:
            case TypeId::Date: return fixed_statistics<int32_t>(_c, _start, _rows);
            case TypeId::Int64:
            case TypeId::Datetime: return fixed_statistics<int64_t>(_c, _start, _rows);
            case TypeId::Float32: return fixed_statistics<float>(_c, _start, _rows);
            case TypeId::Float64: return fixed_statistics<double>(_c, _start, _rows);
            case TypeId::Text: return text_statistics(_c, _start, _rows);
            case TypeId::Null: break;
        }
        return {};
    }

    const Plan& _p;
    const Column& _c;
    int64_t _start;
    int64_t _rows;
    Codec _codec;
    int _level;
    Chunk _chunk;
    int64_t _uncompressed = 0;
    std::string _body, _levels, _compressed;
    std::vector<std::string_view> _entries;
    std::vector<uint32_t> _indices;
    size_t _index_pos = 0;
    int _index_width = 1;
};

// Counts the bytes written, which gives write_file the offsets for the footer. If it is destroyed
// before commit, QSaveFile drops the temporary file and an existing target stays as it was, so an
// exception while encoding or writing leaves no half-written file there.
class FileOut {
public:
    explicit FileOut(const std::string& path) : _path(path), _file(QString::fromStdString(path)) {
        if (!_file.open(QIODevice::WriteOnly))
            throw Error(write_prefix(path) + _file.errorString().toStdString());
    }
    void write(const std::string& bytes) {
        if (_file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            throw Error(write_prefix(_path) + _file.errorString().toStdString());
        _offset += int64_t(bytes.size());
    }
    int64_t offset() const { return _offset; }
    void commit() {
        if (!_file.commit()) throw Error(write_prefix(_path) + _file.errorString().toStdString());
    }

private:
    std::string _path;
    QSaveFile _file;  // a unique temporary file beside the target, renamed over it on commit
    int64_t _offset = 0;
};

}  // namespace

void write_file(const Frame& frame, const std::string& path, const WriteOptions& options) {
    if (options.row_group_size <= 0) throw Error(write_prefix(path) + "số dòng mỗi nhóm dòng phải lớn hơn 0");
    std::vector<Plan> plans;
    for (const Column& c : frame.columns()) plans.push_back(plan_column(c, options.dictionary, path));
    const Codec codec = codec_of(options.compression);

    FileMetaData meta;
    meta.version = 1;
    meta.created_by = CREATED_BY;
    SchemaElement root;
    root.name = "schema";
    root.num_children = int32_t(plans.size());
    // The schema is a flattened tree: the root, whose num_children says how many follow, then one
    // leaf per column. The row groups below list their chunks in this same order.
    meta.schema.push_back(root);
    for (const Plan& p : plans) meta.schema.push_back(p.element);
    // Without an order declared per column, readers may ignore min_value and max_value.
    meta.column_orders = std::vector<ColumnOrder>(plans.size(), ColumnOrder::TypeDefined);
    meta.num_rows = frame.height();

    FileOut out(path);
    out.write(std::string(MAGIC, MAGIC_SIZE));
    // Row groups are encoded a batch at a time (every column chunk of the batch in parallel)
    // and written in order; memory holds one batch of encoded chunks.
    const int64_t height = frame.height();
    // Rounds up: 10 rows in groups of 4 give (10 + 3) / 4 = 3 groups, of 4, 4 and 2 rows. An empty
    // frame gives 0 groups, and the file holds just the magic and the tail.
    const int64_t groups = (height + options.row_group_size - 1) / options.row_group_size;
    const size_t cols = std::max<size_t>(plans.size(), 1);
    // Aims at about one chunk per hardware thread: 16 threads and 5 columns make 3 groups, or 15
    // chunks. With more columns than threads the division gives 0 and the outer max raises it to
    // 1.
    const int64_t batch = std::max<int64_t>(1, int64_t(std::max(1u, std::thread::hardware_concurrency()) / cols));
    for (int64_t first = 0; first < groups; first += batch) {
        const int64_t count = std::min(batch, groups - first);
        std::vector<Chunk> chunks(size_t(count) * plans.size());
        try {
            // Tasks number the chunks group by group: with 3 columns, task 7 is the batch's third
            // group (7 / 3 = 2) and column 1 (7 % 3). Each task assigns just its own element of
            // chunks, so they need no lock.
            parallel_for(chunks.size(), frame::detail::pool_size(), [&](size_t task) {
                const int64_t g = first + int64_t(task / plans.size());
                const int64_t start = g * options.row_group_size;
                const int64_t rows = std::min(options.row_group_size, height - start);
                chunks[task] = ChunkEncoder(plans[task % plans.size()], start, rows, codec, options.compression_level)
                                   .encode(options.statistics);
            });
        } catch (const Error& e) {
            throw Error(write_prefix(path) + e.what());
        } catch (const std::bad_alloc&) {
            throw Error(write_prefix(path) + "không đủ bộ nhớ");
        } catch (const std::exception& e) {
            throw Error(write_prefix(path) + e.what());
        }
        for (int64_t k = 0; k < count; ++k) {
            const int64_t start = (first + k) * options.row_group_size;
            RowGroup g;
            g.num_rows = std::min(options.row_group_size, height - start);
            g.file_offset = out.offset();
            int64_t compressed = 0;
            for (size_t c = 0; c < plans.size(); ++c) {
                Chunk& chunk = chunks[size_t(k) * plans.size() + c];
                // Read before the write below advances it, to turn chunk-relative offsets into
                // file offsets. With base 1000 and a dictionary page of 200 bytes, the dictionary
                // offset 0 becomes 1000 and the data offset 200 becomes 1200.
                const int64_t base = out.offset();
                ColumnChunk cc;
                cc.meta_data = std::move(chunk.meta);
                cc.meta_data->data_page_offset += base;
                if (cc.meta_data->dictionary_page_offset) *cc.meta_data->dictionary_page_offset += base;
                g.total_byte_size += cc.meta_data->total_uncompressed_size;
                compressed += cc.meta_data->total_compressed_size;
                out.write(chunk.bytes);
                // Assigning a fresh string releases the chunk's memory now, where clear would
                // usually keep the capacity.
                chunk.bytes = std::string();
                g.columns.push_back(std::move(cc));
            }
            g.total_compressed_size = compressed;
            meta.row_groups.push_back(std::move(g));
        }
    }
    const std::string footer = serialize_file_metadata(meta);
    // A reader starts at the end of the file: the magic, then the 4-byte footer length, then back
    // over that many bytes to the metadata. The length therefore counts the footer alone.
    std::string tail = footer;
    append_le(tail, uint32_t(footer.size()));
    tail.append(MAGIC, MAGIC_SIZE);
    out.write(tail);
    out.commit();
}

}  // namespace tessaro::frame::parquet
