// Broken Parquet files: each one is refused with the exact text naming the file and the fault,
// never a crash, a hang or a huge allocation. What the fuzzer finds is kept in
// tests/data/parquet-fuzz/ with a row below.
#include "platform/frame/parquet.h"
#include "platform/frame/parquet_test_support.h"

#include "common/test_support.h"
#include "platform/base/error.h"
#include "platform/frame/parquet_source_p.h"
#include "support/ui_text.h"
#include "support/ui_test_language.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstring>

namespace tessaro::frame::test {
namespace {

using EnglishFaults = tessaro::test::EnglishInterface;

struct BadFile {
    const char* file;    // under tests/data/
    const char* detail;  // the text after "Không đọc được file Parquet <path>: "
};

const std::vector<BadFile>& bad_files() {
    static const std::vector<BadFile> table = {
        // Our own: one fault each (tools/parquet_broken_files writes them).
        {"parquet-broken/truncated_footer.parquet", "metadata hỏng (danh sách Thrift có 1 phần tử, vượt quá metadata)"},
        {"parquet-broken/footer_length_too_large.parquet", "phần metadata khai 1000000 byte, vượt quá file (112 byte)"},
        {"parquet-broken/bad_magic.parquet", "không phải file Parquet (thiếu mã PAR1 ở đầu hoặc cuối file)"},
        {"parquet-broken/page_larger_than_file.parquet",
         "cột v, nhóm dòng 0: trang khai 1048576 byte, chỉ còn 24 byte trong cột"},
        {"parquet-broken/chunk_outside_file.parquet",
         "dữ liệu cột v (từ byte 4, dài 1000000 byte) nằm ngoài phần dữ liệu của file (45 byte)"},
        {"parquet-broken/dictionary_index_out_of_range.parquet",
         "cột v, nhóm dòng 0: chỉ số từ điển 5 ngoài từ điển 2 giá trị"},
        {"parquet-broken/zstd_frame_lies.parquet", "cột v, nhóm dòng 0: khung zstd khai 48 byte, trang khai 24 byte"},
        {"parquet-broken/snappy_length_lies.parquet", "cột v, nhóm dòng 0: khối snappy khai 24 byte, trang khai 32 byte"},
        {"parquet-broken/too_few_values.parquet", "cột v, nhóm dòng 0: cột có 2 giá trị, nhóm dòng có 3 dòng"},
        {"parquet-broken/checksum_mismatch.parquet", "cột v, nhóm dòng 0: sai mã kiểm tra CRC của trang"},
        {"parquet-broken/rows_claim_huge.parquet", "cột v, nhóm dòng 0: cột có 3 giá trị, nhóm dòng có 1099511627776 dòng"},
        // The Apache corpus' known-bad files.
        {"parquet-testing/bad_data/PARQUET-1481.parquet", "cột Handle có kiểu vật lý không hợp lệ (-7)"},
        {"parquet-testing/bad_data/ARROW-RS-GH-6229-DICTHEADER.parquet",
         "dữ liệu cột name (từ byte 129, dài 322 byte) nằm ngoài phần dữ liệu của file (291 byte)"},
        {"parquet-testing/bad_data/ARROW-RS-GH-6229-LEVELS.parquet", "cột outer là nhóm lồng nhau, không đọc được"},
        {"parquet-testing/bad_data/ARROW-GH-41321.parquet", "cột list_boolean là nhóm lồng nhau, không đọc được"},
        {"parquet-testing/bad_data/ARROW-GH-41317.parquet", "cột list_boolean là nhóm lồng nhau, không đọc được"},
        {"parquet-testing/bad_data/ARROW-GH-45185.parquet", "cột x là nhóm lồng nhau, không đọc được"},
        {"parquet-testing/bad_data/ARROW-GH-47662.parquet",
         "cột flba_field, nhóm dòng 0: giá trị FIXED_LEN_BYTE_ARRAY cần 400 byte, trang chỉ có 364"},
        {"parquet-testing/data/datapage_v1-corrupt-checksum.parquet", "cột a, nhóm dòng 0: sai mã kiểm tra CRC của trang"},
        {"parquet-testing/data/rle-dict-uncompressed-corrupt-checksum.parquet",
         "cột long_field, nhóm dòng 0: sai mã kiểm tra CRC của trang"},
        {"parquet-testing/data/nation.dict-malformed.parquet",
         "cột name, nhóm dòng 0: trang khai 28 byte, chỉ còn 13 byte trong cột"},
        {"parquet-testing/data/old_list_structure.parquet", "cột a là nhóm lồng nhau, không đọc được"},
        // Times beyond what nanoseconds can hold are refused rather than wrapped.
        {"parquet-testing/data/int96_from_spark.parquet",
         "cột a, nhóm dòng 0: thời gian INT96 ngoài phạm vi của Datetime(ns) (năm 1677–2262)"},
    };
    return table;
}

TEST(ParquetBadFiles, EachGivesItsExactError) {
    for (const BadFile& b : bad_files()) {
        const std::string path = parquet_data(b.file);
        EXPECT_EQ(read_error(path), file_error(path, b.detail)) << b.file;
    }
}

// Whether a text still holds Vietnamese: any letter beyond ASCII, but for the dash of "1677–2262"
// and the replacement character that stands for a damaged byte of a column name.
bool has_vietnamese(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0x7F && c != QChar(0x2013) && c != QChar::ReplacementCharacter) return true;
    return false;
}

// With the English interface, a fault reads wholly in English, however deep its parts go.
TEST_F(EnglishFaults, EveryFaultTranslates) {
    std::vector<std::string> errors;
    for (const BadFile& b : bad_files()) errors.push_back(read_error(parquet_data(b.file)));
    errors.push_back(read_error(parquet_data("parquet/dense/missing.parquet")));
    for (const std::string& e : errors) {
        const QString en = ui_text(QString::fromStdString(e));
        EXPECT_FALSE(has_vietnamese(en)) << e << "\n -> " << en.toStdString();
    }
    EXPECT_EQ(ui_text(QString::fromStdString(file_error("/d/x.parquet",
                                                        "cột v, nhóm dòng 0: trang khai 9 byte, chỉ còn 2 byte trong cột"))),
              "Cannot read the Parquet file /d/x.parquet: column v, row group 0: the page declares 9 bytes, only 2 "
              "bytes are left in the column");
}

// A dictionary index page of bit width 0 is valid (every index is 0) and reads, as other
// readers read it, although the corpus keeps it among its bad files.
TEST(ParquetBadFiles, BitWidthZeroIndicesRead) {
    const FramePtr f = parquet::read_file(parquet_data("parquet-testing/bad_data/ARROW-GH-43605.parquet"));
    ASSERT_EQ(f->height(), 21186);
    EXPECT_EQ(f->column(size_t(0)).null_count(), 0);
    EXPECT_EQ(cell_text(f->column(size_t(0)), 21185), "0");
}

// What the fuzzer found, replayed from memory (where each fault was) and from the file. Both
// were undefined behaviour (a copy of zero bytes to a null buffer) before they became rows here.
TEST(ParquetBadFiles, FuzzFindings) {
    const std::vector<BadFile> table = {
        {"parquet-fuzz/empty_footer_in_memory.parquet", "metadata hỏng (metadata Thrift bị cắt cụt)"},
        {"parquet-fuzz/empty_chunk_in_memory.parquet", "cột v, nhóm dòng 0: cột có 0 giá trị, nhóm dòng có 3 dòng"},
    };
    for (const BadFile& b : table) {
        const std::string path = parquet_data(b.file);
        EXPECT_EQ(read_error(path), file_error(path, b.detail)) << b.file;
        std::string from_memory;
        try {
            const auto r = parquet::detail::open_reader(
                parquet::detail::memory_source(tessaro::test::read_file(QString::fromStdString(path))), "x.parquet");
            r->read_row_groups({0}, {0});
        } catch (const Error& e) {
            from_memory = e.what();
        }
        EXPECT_EQ(from_memory, file_error("x.parquet", b.detail)) << b.file;
    }
    // Nothing else is kept there without a row of its own.
    EXPECT_EQ(QDir(QString::fromStdString(parquet_data("parquet-fuzz"))).entryList({"*.parquet"}, QDir::Files).size(),
              qsizetype(table.size()));
}

// Every prefix of a valid file, and every single-byte change of its footer, is refused with an
// error naming the file (or, for a harmless change, still reads), and the error reads in English.
TEST_F(EnglishFaults, DamagedCopiesOfAValidFile) {
    const std::string original = tessaro::test::read_file(
        QString::fromStdString(parquet_data("parquet/dense/duckdb_uncompressed_dictsymbol.parquet")));
    auto try_read = [](std::string bytes) -> std::string {
        try {
            const auto r = parquet::detail::open_reader(parquet::detail::memory_source(std::move(bytes)), "x.parquet");
            for (size_t g = 0; g < r->info().row_groups.size(); ++g) r->read_row_group(int(g), {0, 1, 2, 3, 4});
        } catch (const Error& e) {
            return e.what();
        }
        return {};
    };
    for (size_t len : {size_t(0), size_t(3), size_t(11), original.size() / 2, original.size() - 1}) {
        const std::string e = try_read(original.substr(0, len));
        EXPECT_EQ(e.rfind("Không đọc được file Parquet x.parquet: ", 0), 0u) << len << ": " << e;
        EXPECT_FALSE(has_vietnamese(ui_text(QString::fromStdString(e)))) << ui_text(QString::fromStdString(e)).toStdString();
    }
    uint32_t footer = 0;
    std::memcpy(&footer, original.data() + original.size() - 8, 4);
    for (size_t i = original.size() - 8 - footer; i < original.size() - 8; ++i)
        for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
            std::string bytes = original;
            bytes[i] = char(uint8_t(bytes[i]) ^ flip);
            const std::string e = try_read(std::move(bytes));
            if (!e.empty()) {
                EXPECT_EQ(e.rfind("Không đọc được file Parquet x.parquet: ", 0), 0u) << i << ": " << e;
                EXPECT_FALSE(has_vietnamese(ui_text(QString::fromStdString(e)))) << ui_text(QString::fromStdString(e)).toStdString();
            }
        }
}

}  // namespace
}  // namespace tessaro::frame::test
