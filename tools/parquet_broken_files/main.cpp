// Writes small Parquet files, each broken in one way, for the reader's tests:
//   parquet_broken_files OUTPUT_DIR
// Each file holds one required DOUBLE column "v" of three rows, built page by page so that
// exactly one size, offset, index or frame is wrong.
#include "platform/frame/parquet_codec_p.h"
#include "platform/frame/parquet_format_p.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace tessaro::frame::parquet::detail;

namespace {

constexpr int64_t ROWS = 3;

template <class T>
void put(std::string& out, T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}

std::string plain_values() {
    std::string s;
    for (double v : {1.5, 2.5, 3.5}) put(s, v);
    return s;
}

struct Page {
    PageHeader header;
    std::string body;  // as stored (compressed)
};

Page data_page(std::string body, int32_t encoding = int32_t(Encoding::Plain), int32_t values = ROWS) {
    Page p;
    p.header.type = int32_t(PageType::DataPage);
    p.header.uncompressed_page_size = int32_t(body.size());
    p.header.compressed_page_size = int32_t(body.size());
    p.header.data_page = DataPageHeader{values, encoding, int32_t(Encoding::Rle), int32_t(Encoding::Rle)};
    p.body = std::move(body);
    return p;
}

struct FileParts {
    std::vector<Page> pages;
    Codec codec = Codec::Uncompressed;
    std::function<void(FileMetaData&)> edit_meta;        // after the honest metadata is made
    std::function<void(std::string&)> edit_bytes;         // on the finished file
};

std::string build(const FileParts& parts) {
    std::string file = "PAR1";
    const int64_t start = int64_t(file.size());
    std::optional<int64_t> dictionary_offset;
    int64_t data_offset = -1;
    for (const Page& p : parts.pages) {
        if (p.header.type == int32_t(PageType::DictionaryPage)) dictionary_offset = int64_t(file.size());
        else if (data_offset < 0) data_offset = int64_t(file.size());
        file += serialize_page_header(p.header);
        file += p.body;
    }
    FileMetaData meta;
    SchemaElement root;
    root.name = "schema";
    root.num_children = 1;
    SchemaElement v;
    v.name = "v";
    v.type = int32_t(PhysicalType::Double);
    v.repetition = int32_t(Repetition::Required);
    meta.schema = {root, v};
    meta.num_rows = ROWS;
    ColumnMetaData cm;
    cm.type = int32_t(PhysicalType::Double);
    cm.encodings = {int32_t(Encoding::Plain)};
    cm.path_in_schema = {"v"};
    cm.codec = int32_t(parts.codec);
    cm.num_values = ROWS;
    cm.total_compressed_size = int64_t(file.size()) - start;
    cm.total_uncompressed_size = cm.total_compressed_size;
    cm.data_page_offset = data_offset;
    cm.dictionary_page_offset = dictionary_offset;
    ColumnChunk chunk;
    chunk.meta_data = cm;
    RowGroup g;
    g.columns = {chunk};
    g.num_rows = ROWS;
    g.total_byte_size = cm.total_uncompressed_size;
    meta.row_groups = {g};
    if (parts.edit_meta) parts.edit_meta(meta);
    const std::string footer = serialize_file_metadata(meta);
    file += footer;
    put(file, uint32_t(footer.size()));
    file += "PAR1";
    if (parts.edit_bytes) parts.edit_bytes(file);
    return file;
}

void write(const std::string& dir, const std::string& name, const std::string& bytes) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    std::printf("%s (%zu bytes)\n", name.c_str(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: parquet_broken_files OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const FileParts honest{{data_page(plain_values())}, Codec::Uncompressed, {}, {}};

    // The footer's Thrift stops half-way: its length field counts only what is left.
    write(dir, "truncated_footer.parquet", [&] {
        std::string f = build(honest);
        uint32_t len;
        std::memcpy(&len, f.data() + f.size() - 8, 4);
        const uint32_t cut = len / 2;
        const size_t footer_start = f.size() - 8 - len;
        f.erase(footer_start + cut, len - cut);
        std::memcpy(f.data() + f.size() - 8, &cut, 4);
        return f;
    }());

    // The length field claims more than the whole file.
    write(dir, "footer_length_too_large.parquet", build({honest.pages, Codec::Uncompressed, {}, [](std::string& f) {
                                                             const uint32_t len = 1'000'000;
                                                             std::memcpy(f.data() + f.size() - 8, &len, 4);
                                                         }}));

    write(dir, "bad_magic.parquet",
          build({honest.pages, Codec::Uncompressed, {}, [](std::string& f) { f[f.size() - 1] = '2'; }}));

    // A page that says it is far longer than its column chunk (and the file).
    write(dir, "page_larger_than_file.parquet", [&] {
        FileParts parts = honest;
        parts.pages[0].header.compressed_page_size = 1 << 20;
        return build(parts);
    }());

    // A column chunk that reaches past the end of the data.
    write(dir, "chunk_outside_file.parquet",
          build({honest.pages, Codec::Uncompressed,
                 [](FileMetaData& m) { m.row_groups[0].columns[0].meta_data->total_compressed_size = 1'000'000; }, {}}));

    // A dictionary of two values and an index of 5.
    write(dir, "dictionary_index_out_of_range.parquet", [&] {
        Page dict;
        std::string entries;
        put(entries, 1.5);
        put(entries, 2.5);
        dict.header.type = int32_t(PageType::DictionaryPage);
        dict.header.uncompressed_page_size = dict.header.compressed_page_size = int32_t(entries.size());
        dict.header.dictionary_page = DictionaryPageHeader{2, int32_t(Encoding::Plain)};
        dict.body = entries;
        // Bit width 3, one bit-packed group of 8 values: 0, 1, 5 (then padding).
        std::string indices;
        indices.push_back(char(3));
        indices.push_back(char((1 << 1) | 1));
        const uint32_t packed = 0u | (1u << 3) | (5u << 6);
        indices.push_back(char(packed & 0xFF));
        indices.push_back(char((packed >> 8) & 0xFF));
        indices.push_back(char((packed >> 16) & 0xFF));
        return build({{dict, data_page(indices, int32_t(Encoding::RleDictionary))}, Codec::Uncompressed, {}, {}});
    }());

    // A zstd frame whose header says it holds more than the page header declares.
    write(dir, "zstd_frame_lies.parquet", [&] {
        std::string twice = plain_values() + plain_values();
        std::string frame;
        compress(Codec::Zstd, 3, reinterpret_cast<const uint8_t*>(twice.data()), twice.size(), frame);
        Page p = data_page(frame);
        p.header.uncompressed_page_size = int32_t(plain_values().size());
        return build({{p}, Codec::Zstd, {}, {}});
    }());

    // A snappy block whose length prefix disagrees with the page header.
    write(dir, "snappy_length_lies.parquet", [&] {
        const std::string values = plain_values();
        std::string block;
        compress(Codec::Snappy, 0, reinterpret_cast<const uint8_t*>(values.data()), values.size(), block);
        Page p = data_page(block);
        p.header.uncompressed_page_size = int32_t(values.size() + 8);
        return build({{p}, Codec::Snappy, {}, {}});
    }());

    // Pages that hold fewer values than the row group has rows.
    write(dir, "too_few_values.parquet", [&] {
        std::string two;
        put(two, 1.5);
        put(two, 2.5);
        return build({{data_page(two, int32_t(Encoding::Plain), 2)}, Codec::Uncompressed, {}, {}});
    }());

    // A footer that claims a trillion rows for three stored values: refused without reserving
    // memory for the claim.
    write(dir, "rows_claim_huge.parquet", build({honest.pages, Codec::Uncompressed, [](FileMetaData& m) {
                                                     const int64_t claim = int64_t(1) << 40;
                                                     m.num_rows = claim;
                                                     m.row_groups[0].num_rows = claim;
                                                     m.row_groups[0].columns[0].meta_data->num_values = claim;
                                                 }, {}}));

    // The page's checksum does not match its bytes.
    write(dir, "checksum_mismatch.parquet", [&] {
        FileParts parts = honest;
        parts.pages[0].header.crc = int32_t(crc32_of(reinterpret_cast<const uint8_t*>(parts.pages[0].body.data()),
                                                     parts.pages[0].body.size()) ^ 1u);
        return build(parts);
    }());
    return 0;
}
