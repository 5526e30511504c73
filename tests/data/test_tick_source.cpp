/*
 * Checks the path from a tick file to a lazy query with four fixed columns. The first tests feed
 * in-memory frames to tick_query and look at column lookup, time conversion, the display shift and
 * price conversion. The fixture tests then go through build_lazy_frame, which takes either a
 * Parquet file or a .ksdt descriptor that points to a folder of Parquet parts. Error texts are
 * compared in full in nearly all cases, so rewording a message in the source breaks these tests.
 */
#include "data/tick_source.h"

#include "platform/base/error.h"
#include "platform/frame/parquet.h"

#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace tessaro {
namespace {

using test::error_of;

using frame::Column;
using frame::DataType;
using frame::Frame;
using frame::FramePtr;
using frame::LazyFrame;
using frame::TimeUnit;

constexpr int64_t US = 1'000'000;
// Both constants are counts of microseconds since 1970 with no zone attached. T2100 is late enough
// that a shift of a few hours crosses midnight, which the display shift test relies on.
const int64_t T0930 = int64_t(1709285400) * US;  // 2024-03-01 09:30:00
const int64_t T2100 = int64_t(1709326800) * US;  // 2024-03-01 21:00:00

LazyFrame query(const FramePtr& f, bool shift = false) {
    return tick_query(LazyFrame::from_frame(f), TickSourceOptions{shift});
}

// Takes the column names as parameters so that a test can misspell or recase one of them while the
// types and values stay valid.
FramePtr ticks(const std::string& dt, const std::string& bid, const std::string& ask, const std::string& vol) {
    return Frame::make({Column::from_datetime(dt, {T0930, T2100}, TimeUnit::Microseconds),
                        Column::from_float64(bid, {1.5, 2.5}), Column::from_float64(ask, {1.6, 2.6}),
                        Column::from_float64(vol, {1, 2})});
}

TEST(TickQuery, ColumnsAreFoundByWholeNameWithoutCase) {
    // The text column stands first, so the expected schema holds only if columns are picked by
    // name and not by position.
    const auto out = query(Frame::make({Column::from_text("flags", {"a", "b"}), ticks("DateTime", "BID", "Ask", "Volume")->column(0),
                                        ticks("DateTime", "BID", "Ask", "Volume")->column(1),
                                        ticks("DateTime", "BID", "Ask", "Volume")->column(2),
                                        ticks("DateTime", "BID", "Ask", "Volume")->column(3)}))
                         .collect();
    const frame::Schema expected{{"datetime", DataType::datetime(TimeUnit::Microseconds)},
                                 {"bid", DataType::float64()},
                                 {"ask", DataType::float64()},
                                 {"volume", DataType::float64()}};
    EXPECT_EQ(out->schema(), expected);  // the flags column is gone
    EXPECT_EQ(out->column("bid").f64()[1], 2.5);

    struct Case {
        std::vector<std::string> names;
        const char* message;
    };
    // Names are matched whole: an underscore, a leading space or a shortened name counts as
    // missing. The message lists the missing columns in the order datetime, bid, ask, volume,
    // whatever order the input has, so a frame with datetime and volume reports "bid, ask". These
    // errors come from building the query; nothing is collected.
    const Case cases[] = {
        {{"date_time", "bid", "ask", "volume"}, "Thiếu cột bắt buộc: datetime"},
        {{" datetime", "bid", "ask", "volume"}, "Thiếu cột bắt buộc: datetime"},
        {{"datetime", "bid", "ask", "vol"}, "Thiếu cột bắt buộc: volume"},
        {{"datetime", "volume", "x", "y"}, "Thiếu cột bắt buộc: bid, ask"},
        {{"a", "b", "c", "d"}, "Thiếu cột bắt buộc: datetime, bid, ask, volume"},
    };
    for (const auto& c : cases) {
        const auto f = ticks(c.names[0], c.names[1], c.names[2], c.names[3]);
        EXPECT_EQ(error_of([&] { query(f); }), QString::fromUtf8(c.message));
    }
    // Of bid and Bid, the later column is the one read.
    const auto two = Frame::make({Column::from_datetime("datetime", {T0930}, TimeUnit::Microseconds),
                                  Column::from_float64("bid", {1}), Column::from_float64("Bid", {9}),
                                  Column::from_float64("ask", {2}), Column::from_float64("volume", {3})});
    EXPECT_EQ(query(two).collect()->column("bid").f64()[0], 9);
}

// Of the seven texts five survive. "16:30:00.5+0700" is 09:30:00.5 in UTC, hence T0930 + 500'000;
// "01/03/2024 09:30" fits no format and the empty entry has no time, so both rows are dropped
// without an error.
TEST(TickQuery, TimesOfEveryKindBecomeNaiveMicroseconds) {
    const auto expect_times = [](const FramePtr& f, const std::vector<int64_t>& times) {
        const auto out = query(f).collect();
        ASSERT_EQ(out->height(), int64_t(times.size()));
        for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(out->column("datetime").i64()[i], times[i]) << i;
    };
    // Puts the time column under test beside constant prices. Here n must equal the number of
    // times, dropped ones included, since it sets the length of the other three columns.
    const auto prices = [](int64_t n, Column time) {
        return Frame::make({std::move(time), Column::from_float64("bid", std::vector<double>(size_t(n), 1)),
                            Column::from_float64("ask", std::vector<double>(size_t(n), 1)),
                            Column::from_float64("volume", std::vector<double>(size_t(n), 1))});
    };
    // Texts: the five formats in order, an offset converted to UTC; texts that fit none go.
    expect_times(prices(7, Column::from_optional_text("datetime", {"2024-03-01 09:30:00", "2024-03-01T09:30:00",
                                                                 "2024-03-01 09:30:00.250", "2024-03-01 16:30:00.5+0700",
                                                                 "2024-03-01T09:30:00.000001", "01/03/2024 09:30",
                                                                 std::nullopt})),
                 {T0930, T0930, T0930 + 250'000, T0930 + 500'000, T0930 + 1});
    // The 999 ns beyond a whole microsecond are cut off, not rounded up, so the first time is
    // exactly T0930.
    expect_times(prices(2, Column::from_datetime("datetime", {T0930 * 1000 + 999, T2100 * 1000}, TimeUnit::Nanoseconds)),
                 {T0930, T2100});
    // A zone on the column does not move the time: the UTC wall clock is kept and the zone is
    // gone.
    expect_times(prices(1, Column::from_datetime("datetime", {T0930 / 1000}, TimeUnit::Milliseconds, "UTC")), {T0930});
    expect_times(prices(1, Column::from_int64("datetime", {T0930})), {T0930});  // a count of microseconds
    // A date becomes its midnight: 19783 days times 86400 seconds is 2024-03-01 00:00. The second
    // list marks the other entry as null, and its row goes.
    expect_times(prices(2, Column::from_date("datetime", {19783, 0}, {true, false})), {int64_t(19783) * 86400 * US});
}

TEST(TickQuery, DisplayTimeShiftAndEmptyPrices) {
    // Mixes the column types on purpose: a bid with a null in its first row, asks as text and
    // volumes as integers. All of them have to come out as Float64. Unlike a null time, a null
    // price does not cost the row.
    const auto f = Frame::make({Column::from_datetime("datetime", {T0930, T2100}, TimeUnit::Microseconds),
                                Column::from_float64("bid", {0, 2}, {false, true}), Column::from_text("ask", {"1.5", "2"}),
                                Column::from_int64("volume", {1, 2})});
    const auto shifted = query(f, true).collect();
    // The shift is added to the stored count itself, so the column then holds the later wall-clock
    // time.
    EXPECT_EQ(shifted->column("datetime").i64()[0], T0930 + 5 * 3600 * US);  // 14:30
    EXPECT_EQ(shifted->column("datetime").i64()[1], int64_t(1709344800) * US);  // 2024-03-02 02:00
    EXPECT_TRUE(shifted->column("bid").is_null(0));  // the row stays, its bid empty
    EXPECT_EQ(shifted->column("ask").f64()[0], 1.5);
    EXPECT_EQ(shifted->column("volume").type(), DataType::float64());

    // The option stays off without a config, without the section and with a value that is no clear
    // yes or no; "True" with a capital letter turns it on.
    ini::IniFile config;
    EXPECT_FALSE(tick_source_options(nullptr).display_vietnam_time);
    EXPECT_FALSE(tick_source_options(&config).display_vietnam_time);
    config.add_section(QStringLiteral("Settings"));
    config.set(QStringLiteral("Settings"), QStringLiteral("display_vietnam_time"), QStringLiteral("maybe"));
    EXPECT_FALSE(tick_source_options(&config).display_vietnam_time);
    config.set(QStringLiteral("Settings"), QStringLiteral("display_vietnam_time"), QStringLiteral("True"));
    EXPECT_TRUE(tick_source_options(&config).display_vietnam_time);

    const auto bad = Frame::make({Column::from_datetime("datetime", {T0930}, TimeUnit::Microseconds),
                                  Column::from_text("bid", {"abc"}), Column::from_float64("ask", {1}),
                                  Column::from_float64("volume", {1})});
    // A text that is not a number fails the whole read instead of turning into a null, and the
    // message names the value, the column and the source, here "memory".
    EXPECT_EQ(error_of([&] { query(bad).collect(); }),
              QStringLiteral("Không chuyển được giá trị \"abc\" của cột bid sang Float64 (memory)"));
}

// ---- sources on disk ----

class TickSourceFiles : public ::testing::Test {
protected:
    QString path(const QString& name) const { return _dir.filePath(name); }
    // Creates the parent folders first, so a name such as "parts/ticks.csv" works in a fresh
    // directory. Returns the full path for passing on to build_lazy_frame.
    QString write_text(const QString& name, const std::string& text) const {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        test::write_file(path(name), text);
        return path(name);
    }
    void write_ticks(const QString& name, const FramePtr& f) const {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        frame::parquet::write_file(*f, path(name).toStdString());
    }
    // Error messages carry the path with links resolved, which can differ from the temporary
    // directory's own path. Qt gives an empty result for a path that does not exist, so call this
    // only after the file or folder has been created.
    QString canonical(const QString& name) const { return QFileInfo(path(name)).canonicalFilePath(); }
    QTemporaryDir _dir;
};

TEST_F(TickSourceFiles, DescriptorErrors) {
    // Left without its closing brace so that each case can end the object at once or add a
    // parts_dir first.
    const std::string ok_type = R"({"type": "tessaro_remote_dataset")";
    struct Case {
        std::string text;
        QString message;
    };
    // The parts folder does not exist in these cases, so the expected path starts from the
    // canonical descriptor folder and the cases append the last piece.
    const QString parts_missing = QStringLiteral("Không tìm thấy thư mục data parts: ") + QDir(_dir.path()).canonicalPath();
    // The positions in the JSON messages are byte offsets from 0: the text `{"type": ` is 9 bytes
    // long, so the missing value is reported at 9, and the lone surrogate's backslash is byte 49.
    // For parts_dir, null and false fall back to "parts" and the number 2024 is read as a folder
    // name. A path is judged after its ".." steps are resolved, so "a/../b" is accepted as "b"
    // while "a/../../x" is refused. Backslashes count as separators too, and a refused path is
    // quoted as written.
    const Case cases[] = {
        {"\xEF\xBB\xBF" + ok_type + "}", QStringLiteral("Không đọc được Tessaro dataset descriptor: JSON có BOM")},
        {"{\"type\": \"tessaro_remote_dataset\", \"x\": \"\xC3\x28\"}",
         QStringLiteral("Không đọc được Tessaro dataset descriptor: văn bản không phải UTF-8")},
        {"{\"type\": ", QStringLiteral("Không đọc được Tessaro dataset descriptor: JSON không hợp lệ: "
                                       "Invalid value. (vị trí 9)")},
        // A lone surrogate escape reads to bytes that are not UTF-8 either.
        {ok_type + R"(, "parts_dir": "\udc00"})",
         QStringLiteral("Không đọc được Tessaro dataset descriptor: JSON không hợp lệ: "
                        "The surrogate pair in string is invalid. (vị trí 49)")},
        {R"({"parts_dir": "parts"})", QStringLiteral("Dataset Tessaro không hợp lệ")},
        {R"({"type": "other"})", QStringLiteral("Dataset Tessaro không hợp lệ")},
        {R"(["tessaro_remote_dataset"])", QStringLiteral("Dataset Tessaro không hợp lệ")},
        {ok_type + "}", parts_missing + "/parts"},
        {ok_type + R"(, "parts_dir": null})", parts_missing + "/parts"},
        {ok_type + R"(, "parts_dir": ""})", parts_missing + "/parts"},
        {ok_type + R"(, "parts_dir": false})", parts_missing + "/parts"},
        {ok_type + R"(, "parts_dir": 2024})", parts_missing + "/2024"},
        {ok_type + R"(, "parts_dir": "a/../b"})", parts_missing + "/b"},
        {ok_type + R"(, "parts_dir": "/etc"})",
         QStringLiteral("Thư mục data parts phải nằm trong thư mục của descriptor: /etc")},
        {ok_type + R"(, "parts_dir": "../x"})",
         QStringLiteral("Thư mục data parts phải nằm trong thư mục của descriptor: ../x")},
        {ok_type + R"(, "parts_dir": "a/../../x"})",
         QStringLiteral("Thư mục data parts phải nằm trong thư mục của descriptor: a/../../x")},
        {ok_type + R"(, "parts_dir": "C:\\data"})",
         QStringLiteral("Thư mục data parts phải nằm trong thư mục của descriptor: C:\\data")},
        {ok_type + R"(, "parts_dir": "..\\..\\x"})",
         QStringLiteral("Thư mục data parts phải nằm trong thư mục của descriptor: ..\\..\\x")},
    };
    for (const auto& c : cases) {
        // The same file is overwritten for each case, so the directory and thus the expected paths
        // stay the same throughout.
        const QString file = write_text(QStringLiteral("XAUUSD__TESSARO.ksdt"), c.text);
        EXPECT_EQ(error_of([&] { build_lazy_frame(file); }), c.message) << c.text;
    }
    const QString missing = path(QStringLiteral("none.ksdt"));
    // Only the start of the message is fixed here; whatever follows the path is left open.
    EXPECT_TRUE(error_of([&] { build_lazy_frame(missing); })
                    .startsWith(QStringLiteral("Không đọc được Tessaro dataset descriptor: không mở được file ") + missing))
        << error_of([&] { build_lazy_frame(missing); }).toStdString();

    // A parts folder without Parquet files, or a file in its place.
    const QString descriptor = write_text(QStringLiteral("D__TESSARO.KSDT"), ok_type + "}");
    write_text(QStringLiteral("parts/ticks.csv"), "datetime\n");
    EXPECT_EQ(error_of([&] { build_lazy_frame(descriptor); }),
              QStringLiteral("Chưa có file Parquet trong ") + canonical(QStringLiteral("parts")));
    test::write_file(path(QStringLiteral("file_parts")), "x");
    // This name has no "__TESSARO" and the one above has its extension in capitals, yet both are
    // read as descriptors.
    const QString on_file = write_text(QStringLiteral("F.ksdt"), ok_type + R"(, "parts_dir": "file_parts"})");
    EXPECT_EQ(error_of([&] { build_lazy_frame(on_file); }),
              QStringLiteral("Chưa có file Parquet trong ") + canonical(QStringLiteral("file_parts")));
}

// Builds n rows one second apart whose prices count up from 0. The times are counted in
// microseconds: the column is made as nanoseconds and then relabelled, which leaves the numbers as
// they are. The mixed-case names make the parts go through the caseless lookup as well.
FramePtr month(int64_t first, int n, const std::string& bid_name = "bid") {
    std::vector<int64_t> t;
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        t.push_back(first + i * US);
        v.push_back(i);
    }
    return Frame::make({Column::from_datetime("DateTime", t, TimeUnit::Nanoseconds).reinterpreted(
                            DataType::datetime(TimeUnit::Microseconds)),
                        Column::from_float64(bid_name, v), Column::from_float64("ask", v), Column::from_float64("Volume", v)});
}

TEST_F(TickSourceFiles, DatasetPartsAreReadAsOneTableInNameOrder) {
    // February is written before January, so the row order checked below can only come from the
    // file names. The text file and the folder named like a Parquet file must be passed over,
    // which leaves 2 + 3 rows; index 2 is the first February tick.
    write_ticks(QStringLiteral("parts/2024-02.parquet"), month(T0930 + 100 * US, 3));
    write_ticks(QStringLiteral("parts/2024-01.parquet"), month(T0930, 2));
    write_text(QStringLiteral("parts/notes.txt"), "x");
    QDir().mkpath(path(QStringLiteral("parts/sub.parquet")));
    const QString descriptor = write_text(QStringLiteral("X__TESSARO.KSDT"), R"({"type": "tessaro_remote_dataset"})");
    const auto out = build_lazy_frame(descriptor).collect();
    ASSERT_EQ(out->height(), 5);
    EXPECT_EQ(out->column("datetime").i64()[0], T0930);
    EXPECT_EQ(out->column("datetime").i64()[2], T0930 + 100 * US);

    // A later part without a bid column, or with one that does not convert, names itself.
    write_ticks(QStringLiteral("parts/2024-03.parquet"), month(T0930 + 200 * US, 1, "offer"));
    // The first two parts are good, so the error has to name the one part that is not, by its
    // canonical path.
    EXPECT_EQ(error_of([&] { build_lazy_frame(descriptor).collect(); }),
              QStringLiteral("Phần dữ liệu ") + canonical(QStringLiteral("parts")) +
                  QStringLiteral("/2024-03.parquet thiếu cột bid"));
    auto dates = month(T0930 + 200 * US, 1);
    // Replaces the bid with a date column, a type with no conversion to a price. The part is then
    // written over the previous 2024-03 file.
    dates = dates->with_column(Column::from_date("bid", {1}));
    write_ticks(QStringLiteral("parts/2024-03.parquet"), dates);
    EXPECT_EQ(error_of([&] { build_lazy_frame(descriptor).collect(); }),
              QStringLiteral("Phần dữ liệu ") + canonical(QStringLiteral("parts")) +
                  QStringLiteral("/2024-03.parquet: Cột bid có kiểu Date, không chuyển được sang Float64"));
}

TEST_F(TickSourceFiles, PlainPathsAreScannedAsParquetWhateverTheirName) {
    // The ending ".bak" shows that content decides, not the name. The CSV below has the right
    // columns but is refused, since it is not Parquet.
    write_ticks(QStringLiteral("ticks.parquet.bak"), month(T0930, 4));
    const auto out = build_lazy_frame(path(QStringLiteral("ticks.parquet.bak"))).collect();
    EXPECT_EQ(out->height(), 4);
    test::write_file(path(QStringLiteral("ticks.csv")), "datetime,bid,ask,volume\n2024-03-01 09:30:00,1,1,1\n");
    // The "(no error)" text stands for a call that threw nothing, so these two lines ask for some
    // error and leave its wording open.
    EXPECT_NE(error_of([&] { build_lazy_frame(path(QStringLiteral("ticks.csv"))); }), QStringLiteral("(no error)"));
    EXPECT_NE(error_of([&] { build_lazy_frame(path(QStringLiteral("missing.parquet"))); }), QStringLiteral("(no error)"));
}

}  // namespace
}  // namespace tessaro
