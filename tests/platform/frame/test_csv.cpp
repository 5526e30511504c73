/*
 * Checks the CSV reader in three parts: what a well-formed text turns into, which message a
 * malformed one raises, and how a file that cannot be opened is reported. The reader leaves every
 * column as text, so the only distinction it makes among values is between null and empty text.
 * Error messages carry the source name and a line number counted from 1.
 */
#include "platform/frame/csv.h"

#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/test_support.h"

namespace tessaro::frame {
namespace {

TEST(Csv, ReadsEveryColumnAsText) {
    // One input covers a byte order mark, both kinds of line ending, a blank line, doubled quotes,
    // a line break inside quotes and a last row without a line break. The blank line yields no
    // row, so four remain.
    const std::string text =
        "\xEF\xBB\xBF"
        "datetime,bid,note\r\n"
        "2024-01-03T00:00:00.213,2000.92,\"a, \"\"quoted\"\" note\"\r\n"
        "\n"
        "2024-01-03T00:00:00.259,,\"\"\n"
        "2024-01-03T00:00:01,1.5,\"two\nlines\"\n"
        "2024-01-03T00:00:02,2,Việt Nam";
    const auto f = parse_csv(text, "ticks.csv");
    ASSERT_EQ(f->names(), (std::vector<std::string>{"datetime", "bid", "note"}));
    ASSERT_EQ(f->height(), 4);
    for (const auto& c : f->columns()) EXPECT_EQ(c.type(), DataType::text());
    EXPECT_EQ(f->column("note").text(0), "a, \"quoted\" note");
    EXPECT_TRUE(f->column("bid").is_null(1));  // empty and unquoted: null
    EXPECT_TRUE(f->column("note").is_valid(1));  // quoted and empty: the empty text
    EXPECT_EQ(f->column("note").text(1), "");
    EXPECT_EQ(f->column("note").text(2), "two\nlines");
    EXPECT_EQ(f->column("note").text(3), "Việt Nam");
    EXPECT_EQ(parse_csv("a,b\n", "x")->height(), 0);
}

TEST(Csv, MalformedTextNamesTheLineAndTheFault) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "Lỗi CSV f.csv, dòng 1: không có dòng tiêu đề"},
        {"\n\n", "Lỗi CSV f.csv, dòng 1: không có dòng tiêu đề"},
        {"a,b\n1,2\n3\n", "Lỗi CSV f.csv, dòng 3: có 1 trường, dòng tiêu đề có 2"},
        {"a,b\n1,2,\n", "Lỗi CSV f.csv, dòng 2: có 3 trường, dòng tiêu đề có 2"},
        {"a,b\n1,\"2\n3,4\n", "Lỗi CSV f.csv, dòng 2: dấu ngoặc kép mở ở dòng này không được đóng"},
        {"a,b\n\"1\"x,2\n", "Lỗi CSV f.csv, dòng 2: có ký tự sau dấu ngoặc kép đóng"},
        {"a,b\n1,2\"3\n", "Lỗi CSV f.csv, dòng 2: dấu ngoặc kép giữa trường không được bao ngoặc"},
        {"a,a\n1,2\n", "Lỗi CSV f.csv, dòng 1: tên cột trùng: a"},
        {"a,b\n1,\xC3\x28\n", "Lỗi CSV f.csv, dòng 2: văn bản không phải UTF-8"},
        {"a,b\n\"x\ny\",1\n\xFF,2\n", "Lỗi CSV f.csv, dòng 4: văn bản không phải UTF-8"},
    };
    for (const auto& c : cases) {
        try {
            parse_csv(c.text, "f.csv");
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.text;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(Csv, FileThatCannotBeRead) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("missing.csv").toStdString();
    try {
        read_csv(path);
        FAIL();
    } catch (const Error& e) {
        // Only the start of the message is fixed here; the reason after the colon is left open.
        EXPECT_TRUE(e.message().startsWith(QString::fromStdString("Không đọc được CSV " + path + ": "))) << e.what();
    }
    test::write_file(dir.filePath("ok.csv"), "x\n1\n");
    EXPECT_EQ(read_csv(dir.filePath("ok.csv").toStdString())->height(), 1);
}

}  // namespace
}  // namespace tessaro::frame
