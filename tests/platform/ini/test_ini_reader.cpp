// The reader and writer shared by every INI file: line syntax, rejection, merging, round trips.
#include "common/test_support.h"
#include "platform/base/error.h"
#include "platform/ini/ini_text.h"
#include "platform/ini/ini_round_trip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessaro::ini {
namespace {

// Stops at the first NUL of the literal; inputs that contain one have to go through raw().
QByteArray bytes(const char* text) { return QByteArray(text); }
// Every byte of a literal, NULs included.
template <size_t N>
QByteArray raw(const char (&text)[N]) {
    // N counts the terminating NUL of the literal, which is no part of the input.
    return QByteArray(text, qsizetype(N - 1));
}

// A function that returns a value cannot use ASSERT, so a rejected text is reported and the test
// goes on with whatever part was read. The error is only dereferenced when the check fails, since
// an accepted text has none.
IniFile read_ok(const QByteArray& text, const Dialect& dialect = Dialect::settings_ini()) {
    ReadResult r = parse_ini(text, dialect);
    EXPECT_TRUE(r.ok()) << r.error->toStdString();
    return r.document;
}

TEST(IniReader, LineSyntax) {
    // A line splits at its first "=" or ":", so "first=a=b:c" has the value "a=b:c". The indented
    // line right under [Main2] has no key above it to continue and therefore begins one; its "#"
    // is part of the key because a comment sign counts only at the start of a line.
    const IniFile doc = read_ok(bytes(
        "# comment\n"
        "; another\n"
        "[Main]\n"
        "Plain = value with  inner  blanks  \n"
        "colon: 12\n"
        "empty =\n"
        "first=a=b:c\n"
        "[Main2]\n"
        "  indented # not a comment = x\n"
        "   # indented comment\n"
        "[main]\n"
        "k = lower-case section is another section\n"));
    EXPECT_EQ(doc.sections(), QStringList({"Main", "Main2", "main"}));
    EXPECT_EQ(doc.get("Main", "PLAIN"), "value with  inner  blanks");
    EXPECT_EQ(doc.get("Main", "colon"), "12");
    EXPECT_EQ(doc.get("Main2", "indented # not a comment"), "x");
    EXPECT_TRUE(doc.has_option("Main", "empty"));
    // The fallback is for absent keys. A key with nothing after its delimiter is present and gives
    // the empty text.
    EXPECT_EQ(doc.get("Main", "empty", "fallback"), "");
    EXPECT_EQ(doc.get("Main", "first"), "a=b:c");
    EXPECT_FALSE(doc.has_option("Main", "k"));
    EXPECT_EQ(doc.items("Main").size(), 4u);
}

TEST(IniReader, ContinuationLinesAndLineEnds) {
    // CR LF, a lone CR and a lone LF each end a line, even mixed in one file. An empty line inside
    // a value survives when an indented line follows it, as between "two" and "three"; the empty
    // lines before "c" are dropped. A comment inside a value vanishes without leaving an empty
    // line.
    const IniFile doc = read_ok(bytes(
        "[S]\r\n"
        "a = one\r\n"
        "\ttwo\r\n"
        "\r\n"
        "    three\r"
        "b = x\n"
        "\t# comment inside a value\n"
        "\ty\n"
        "\n"
        "\n"
        "c = last\n"));
    EXPECT_EQ(doc.get("S", "a"), "one\ntwo\n\nthree");
    EXPECT_EQ(doc.get("S", "b"), "x\ny");
    EXPECT_EQ(doc.get("S", "c"), "last");
}

TEST(IniReader, IndentedKeyLinesContinueOnlyWhenDeeper) {
    // Indentation is compared with that of the current key: "b" stands level with "a" and starts a
    // new key, whereas "c = 3" is deeper than "b" and becomes the second line of its value,
    // delimiter and all.
    const IniFile doc = read_ok(bytes("[S]\n  a = 1\n  b = 2\n    c = 3\n"));
    EXPECT_EQ(doc.get("S", "a"), "1");
    EXPECT_EQ(doc.get("S", "b"), "2\nc = 3");
}

struct RejectCase {
    const char* name;
    const char* text;
    const char* error;
};

// The full message is compared, line number included. Encoding faults name no line, and a repeated
// key is reported in its folded form, "a" for the "A" in the file.
TEST(IniReader, RejectsTheWholeFile) {
    const RejectCase cases[] = {
        {"key before header", "a = 1\n[S]\n", "line 1: key line before the first section header: a = 1"},
        {"duplicate section", "[S]\na = 1\n[T]\n[S]\n", "line 4: section given twice: S"},
        {"duplicate key any case", "[S]\na = 1\nA = 2\n", "line 3: key given twice in section S: a"},
        {"line without delimiter", "[S]\na = 1\njunk\n", "line 3: neither a section header nor a key line: junk"},
        {"nothing before delimiter", "[S]\n= 1\n", "line 2: neither a section header nor a key line: = 1"},
        {"empty header", "[S]\n[]\n", "line 2: not a section header: []"},
        {"header with text after it", "[S] x = 1\n", "line 1: not a section header: [S] x = 1"},
        {"invalid UTF-8", "[S]\na = \xC3\x28\n", "not valid UTF-8"},
        {"encoded surrogate", "[S]\na = \xED\xA0\x80\n", "not valid UTF-8"},
        {"overlong encoding", "[S]\na = \xC0\xAF\n", "not valid UTF-8"},
        {"truncated sequence", "[S]\na = \xE2\x82", "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        const ReadResult r = parse_ini(QByteArray(c.text), Dialect::settings_ini());
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error->toStdString(), c.error) << c.name;
    }
}

// A leading byte-order mark, as an editor saves one: settings.ini and the symbol-state files read
// past it, whatever their line ends; the files that refuse one still do, and text that is no
// UTF-8 after the mark (a second mark included) is refused with its reason.
TEST(IniReader, ReadsPastAByteOrderMarkWhereTheFileAllowsOne) {
    const struct {
        const char* name;
        Dialect dialect;
        bool read_past;
    } dialects[] = {{"settings", Dialect::settings_ini(), true},
                    {"symbol state", Dialect::symbol_state(), true},
                    {"asset configs", Dialect::asset_configs(), false},
                    {"usage marks", Dialect::usage_marks(), false}};
    for (const auto& d : dialects) {
        SCOPED_TRACE(d.name);
        // Two line-end styles, because the mark sits directly before the first header and must not
        // upset either. The "[" after it is no hex digit, so it ends the escape sequence in the
        // literal.
        for (const char* text : {"\xEF\xBB\xBF[S]\na = 1\n", "\xEF\xBB\xBF[S]\r\na = 1\r\n"}) {
            const ReadResult r = parse_ini(QByteArray(text), d.dialect);
            if (!d.read_past) {
                ASSERT_FALSE(r.ok());
                EXPECT_EQ(*r.error, "not valid UTF-8: the text starts with a byte-order mark");
                continue;
            }
            ASSERT_TRUE(r.ok()) << r.error->toStdString();
            EXPECT_EQ(r.document.sections(), QStringList{"S"});
            EXPECT_EQ(r.document.get("S", "a"), "1");
            // Neither the mark nor the CR LF ends survive writing: both inputs come out as the
            // same plain text.
            EXPECT_EQ(write_ini(r.document), "[S]\na = 1\n\n");
        }
        // The remaining inputs concern what follows a skipped mark, which dialects that refuse the
        // mark never get to.
        if (!d.read_past) continue;
        // One mark is skipped, not a run of them. The second stays in the text as a character
        // before "[", so the first line is no longer a header, and the message shows it.
        const struct {
            const char* text;
            const char* error;
        } refused[] = {
            {"\xEF\xBB\xBF[S]\na = \xC3\x28\n", "not valid UTF-8"},
            {"\xEF\xBB\xBF\xEF\xBB\xBF[S]\na = 1\n", "line 1: neither a section header nor a key line: \xEF\xBB\xBF[S]"},
        };
        for (const auto& c : refused) {
            const ReadResult r = parse_ini(QByteArray(c.text), d.dialect);
            ASSERT_FALSE(r.ok()) << c.text;
            EXPECT_EQ(*r.error, QString::fromUtf8(c.error));
        }
    }
}

TEST(IniReader, KeepsThePartBeforeAFaultForReadersThatWantIt) {
    // The fault is the second [A] in the seventh line. The sections read before it are complete,
    // including the continuation of "y", so a caller that wants partial data can use the document
    // although ok() is false. Check ok() first where partial data would be wrong.
    const ReadResult r = parse_ini(bytes("[A]\nx = 1\ny = 2\n\tmore\n[B]\nz = 3\n[A]\nw = 4\n"), Dialect::symbol_state());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.document.sections(), QStringList({"A", "B"}));
    EXPECT_EQ(r.document.get("A", "y"), "2\nmore");
    EXPECT_EQ(r.document.get("B", "z"), "3");
}

TEST(IniReader, MergingReadKeepsMemoryOnlyKeysAndPlaces) {
    IniFile target;
    target.add_section("S");
    target.set("S", "memory_only", "m");
    target.set("S", "shared", "old");
    target.add_section("Z");
    // "Shared" folds to "shared" and so meets the key already in memory; "new" and [T] have no
    // counterpart there.
    const IniFile file = read_ok(bytes("[S]\nnew = n\nShared = from file\n[T]\nt = 1\n"));
    // Merging replaces values in place and appends what is new. "shared" stays second with the
    // file's value, "new" goes to the end, "memory_only" is kept, and [T] follows [Z].
    target.merge(file);
    EXPECT_EQ(target.sections(), QStringList({"S", "Z", "T"}));
    const auto items = target.items("S");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], std::make_pair(QString("memory_only"), QString("m")));
    EXPECT_EQ(items[1], std::make_pair(QString("shared"), QString("from file")));
    EXPECT_EQ(items[2], std::make_pair(QString("new"), QString("n")));
}

TEST(IniReader, MergeFileLeavesTargetUntouchedOnRejection) {
    // A folder of its own: several builds may run this test at the same time.
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("merge_test.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The fault comes after a perfectly readable "a", so a merge applied line by line would
    // already have changed the target.
    f.write("[S]\na = from file\n[S]\n");
    // Closing flushes the buffered bytes; the file is opened again by its path below.
    f.close();
    IniFile target;
    target.add_section("S");
    target.set("S", "a", "memory");
    const auto fault = merge_ini_file(target, path);
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(target.get("S", "a"), "memory");
    EXPECT_EQ(target.sections(), QStringList({"S"}));
    // With the file gone, cannot_open tells a file that could not be opened from one that was read
    // and rejected; ok() is false in both cases.
    QFile::remove(path);
    const ReadResult missing = read_ini_file(path, Dialect::settings_ini());
    EXPECT_TRUE(missing.cannot_open);
    EXPECT_FALSE(missing.ok());
}

// What the tolerant second read takes from files the reader rejects, as "section.key=value"
// lines in file order.
TEST(IniTolerantReader, TakesEveryLineThatReadsOnItsOwn) {
    // The input is a byte array and not a C string because some rows contain NULs and bytes that
    // are no text.
    struct Row {
        const char* name;
        QByteArray file;
        QStringList taken;
    };
    // Repeated keys and sections keep their first place and take the last value. A last line
    // without a line end is dropped, since "long_value = 20" may be the start of a longer number.
    // A damaged header closes the section before it: "b = 2" after "[broken" is lost rather than
    // credited to [S], and reading resumes at [T].
    const Row rows[] = {
        {"a key given twice keeps the last", bytes("[S]\na = 1\nb = 2\nA = 3\n"), {"S.a=3", "S.b=2"}},
        {"a section given twice merges", bytes("[F]\nx = 1\n[G]\ny = 2\n[F]\nx = 5\nz = 6\n"),
         {"F.x=5", "F.z=6", "G.y=2"}},
        {"a cut file keeps the lines before the cut", bytes("[S]\na = 1\nlong_value = 20"), {"S.a=1"}},
        {"a header cut in half", bytes("[S]\na = 1\n[Fund"), {"S.a=1"}},
        {"keys before any section and unrecognised lines", bytes("k = 0\n[S]\nneither\na = 1\n[broken\nb = 2\n[T]\nc = 3\n"),
         {"S.a=1", "T.c=3"}},
        {"lines that are not text", raw("\xEF\xBB\xBF[S]\na = \xFF\xFE\nb = 2\n\x00\x01\x02\n"),
         {"S.b=2"}},
        {"doubled percent signs and continuation lines", bytes("[S]\np = 50%% off\nm = one\n  two\nn = 3\r\n"),
         {"S.p=50% off", "S.m=one\ntwo", "S.n=3"}},
        {"random bytes", raw("\x93\x11\xC3[\x80\n\xFA=\xFB\r\x7F\x05"), {}},
    };
    for (const Row& row : rows) {
        const IniFile doc = read_ini_tolerantly(row.file, Dialect::settings_ini());
        // Flattening the document into one list makes the order of sections and keys part of the
        // comparison, not just the values.
        QStringList taken;
        for (const QString& section : doc.sections())
            for (const auto& [key, value] : doc.items(section)) taken << section + "." + key + "=" + value;
        EXPECT_EQ(taken, row.taken) << row.name;
    }
}

TEST(IniWriter, WritesSectionsKeysAndOneEmptyLineAfterEach) {
    IniFile doc;
    doc.add_section("Settings");
    doc.set("Settings", "Timeframe", "M5");
    doc.set("Settings", "empty", "");
    doc.set("Settings", "note", "Lãi 5% hôm nay");
    doc.add_section("Empty");
    doc.add_section("Last");
    // Three kinds of line break, each written as one blank. With CR LF counted as a single break,
    // "two" and "three" end up one blank apart.
    doc.set("Last", "multi", "one\ntwo\r\nthree\rfour");
    EXPECT_EQ(write_ini(doc).toStdString(),
              "[Settings]\ntimeframe = M5\nempty = \nnote = Lãi 5%% hôm nay\n\n"
              "[Empty]\n\n"
              "[Last]\nmulti = one two three four\n\n");
}

TEST(IniWriter, RoundTripsWhatItWrites) {
    // The dialects treat the same input differently, so the expectations compare the two documents
    // with each other instead of with fixed texts. "50%% done" is plain text where set() escapes,
    // but means "50% done" under usage_marks().
    for (const Dialect& dialect : {Dialect::settings_ini(), Dialect::symbol_state(), Dialect::usage_marks()}) {
        IniFile doc(dialect);
        // A "]" inside the name must survive, so a header cannot simply end at the first one.
        doc.add_section("A b]c");
        doc.set("A b]c", "k e y", "50%% done");
        // This value is covered by the comparison of the two written texts alone: a writer that
        // joins lines does not give its breaks back.
        doc.set("A b]c", "lines", "first\n\nthird");
        // U+2028 is a line separator in Unicode, but it must not end a line here, or the rest of
        // the value would be lost or rejected.
        doc.set("A b]c", "unicode", "Đóng do \u2028 trailing");
        const QByteArray first = write_ini(doc);
        const ReadResult back = parse_ini(first, dialect);
        ASSERT_TRUE(back.ok()) << back.error->toStdString();
        EXPECT_EQ(write_ini(back.document), first);
        EXPECT_EQ(back.document.get("A b]c", "k e y"), doc.get("A b]c", "k e y"));
        EXPECT_EQ(back.document.get("A b]c", "unicode"), doc.get("A b]c", "unicode"));
    }
}

TEST(IniFileSurface, SectionsAndKeysThatWouldNotReadBackAreRefused) {
    IniFile doc;
    // set() does not create a missing section, so a mistyped name fails instead of adding a
    // section nobody reads.
    EXPECT_THROW(doc.set("Missing", "a", "1"), Error);
    doc.add_section("S");
    EXPECT_THROW(doc.add_section("S"), Error);
    EXPECT_THROW(doc.add_section(""), Error);
    EXPECT_THROW(doc.add_section("a\nb"), Error);
    // Each of these would come back as something else: outer blanks are trimmed, "=" and ":" split
    // the line too early, a line break cuts it in two, "[" looks like a header, and "#" or ";"
    // turns the line into a comment.
    for (const char* bad : {"", " a", "a ", "a=b", "a:b", "a\nb", "[a", "#a", ";a"}) {
        EXPECT_THROW(doc.set("S", bad, "v"), Error) << bad;
    }
    // Only the wording is checked here; that the call throws is already asserted at the top of the
    // test.
    try {
        doc.set("Missing", "a", "1");
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "No section: Missing");
    }
    doc.set("S", "Key", "1");
    // The same key in another case overwrites the first instead of adding a second, which the
    // reader would reject as given twice.
    doc.set("S", "KEY", "2");
    EXPECT_EQ(doc.items("S").size(), 1u);
    EXPECT_EQ(doc.get("S", "key"), "2");
    EXPECT_TRUE(doc.remove_option("S", "kEy"));
    // Removing what is not there reports false, for a missing key and a missing section alike, and
    // does not throw.
    EXPECT_FALSE(doc.remove_option("S", "key"));
    EXPECT_FALSE(doc.remove_option("Missing", "key"));
    // With a fallback, get() also puts up with a missing section.
    EXPECT_EQ(doc.get("Missing", "key", "fallback"), "fallback");
}

}  // namespace
}  // namespace tessaro::ini

namespace tessaro::ini {
namespace {

// Every input the fuzz target found a fault with, replayed; and the fuzz seeds.
TEST(IniFuzzFindings, RoundTripHolds) {
    for (const QString& folder : {test::data_path(QStringLiteral("platform/ini/fuzz")), QStringLiteral(TESSARO_SOURCE_DIR "/tests/fuzz/corpus/ini")}) {
        const QStringList files = QDir(folder).entryList(QDir::Files);
        // A missing folder lists no files either. Without this check a wrong path would let the
        // test pass with nothing replayed.
        EXPECT_FALSE(files.isEmpty()) << folder.toStdString();
        for (const QString& name : files) {
            const std::string bytes = test::read_file(folder + QLatin1Char('/') + name);
            // The size is passed explicitly because fuzz inputs may contain NULs. An empty result
            // means that the property held in each dialect the function tries; otherwise the text
            // names the dialect that broke it.
            EXPECT_EQ(ini_round_trip_fault(QByteArrayView(bytes.data(), qsizetype(bytes.size()))), "") << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace tessaro::ini
