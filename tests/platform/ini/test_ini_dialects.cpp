// The options in which the program's INI files differ: "%" handling, the DEFAULT section, line
// breaks inside values, and the strictness every file shares.
#include "common/test_support.h"
#include "platform/base/error.h"
#include "platform/ini/ini_text.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessaro::ini {
namespace {

// Turns an expected Error into its message so that a test can compare the wording. Other exception
// types pass through and fail the test by themselves.
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message().toStdString();
    }
    // Returned when nothing was thrown; it equals no expected message, so a missing error shows up
    // as a failed comparison.
    return "<no error>";
}

// In these two dialects set() takes the plain text and the escaping is internal: "12%" is stored
// and written as "12%%", and get() halves it again. Callers must not double the sign themselves.
TEST(DoubledPercent, TextsWithPercentSurviveAWriteAndARead) {
    for (const Dialect& dialect : {Dialect::settings_ini(), Dialect::symbol_state()}) {
        IniFile doc(dialect);
        doc.add_section("Penalty");
        doc.set("Penalty", "lock_reason", "Sụt giảm 12% vốn");
        doc.set("Penalty", "plain", "100");
        const QByteArray text = write_ini(doc);
        EXPECT_EQ(text.toStdString(), "[Penalty]\nlock_reason = Sụt giảm 12%% vốn\nplain = 100\n\n");
        const ReadResult back = parse_ini(text, dialect);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back.document.get("Penalty", "lock_reason"), "Sụt giảm 12% vốn");
    }
}

// Parsing keeps values as written and leaves the percent check to get(), so one bad value does not
// cost the user the file. "%(good)s" fails too, because this dialect knows no references and
// accepts "%" only when doubled.
TEST(DoubledPercent, ALonePercentFailsThatValueOnlyAndIsWrittenBackAsRead) {
    const QByteArray file("[S]\nbad = 50% off\nalso_bad = 100%\nref = %(good)s\ngood = 1%%\n\n");
    ReadResult r = parse_ini(file, Dialect::settings_ini());
    ASSERT_TRUE(r.ok());
    IniFile& doc = r.document;
    EXPECT_EQ(error_of([&] { doc.get("S", "bad"); }), "Invalid '%' in value of bad: 50% off");
    EXPECT_THROW(doc.get("S", "also_bad"), Error);
    EXPECT_THROW(doc.get("S", "ref"), Error);
    // items() decodes each value of the section, so a single bad one fails the call, while
    // has_option() looks at the key alone.
    EXPECT_THROW(doc.items("S"), Error);
    EXPECT_TRUE(doc.has_option("S", "bad"));
    EXPECT_EQ(doc.get("S", "good"), "1%");
    // Values that were only read go back out in their raw form. Escaping them again would turn
    // "100%" into "100%%" and the good "1%%" into "1%%%%".
    EXPECT_EQ(write_ini(doc), file);
    // Setting the same text stores the escaped form, which repairs this key; the neighbours that
    // were not set stay as they were read.
    doc.set("S", "bad", "50% off");
    EXPECT_EQ(doc.get("S", "bad"), "50% off");
    EXPECT_EQ(write_ini(doc).toStdString(),
              "[S]\nbad = 50%% off\nalso_bad = 100%\nref = %(good)s\ngood = 1%%\n\n");
}

// No keys are lent to other sections here: "shared" stays visible in DEFAULT alone, and DEFAULT is
// listed like the rest.
TEST(DoubledPercent, DefaultIsAnOrdinarySection) {
    ReadResult r = parse_ini(QByteArray("[DEFAULT]\nshared = 1\n[S]\nown = 2\n"), Dialect::settings_ini());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.document.sections(), QStringList({"DEFAULT", "S"}));
    EXPECT_FALSE(r.document.has_option("S", "shared"));
}

TEST(ReferencePercent, ResolvesReferencesFromTheSectionAndDefault) {
    // References are looked up when a value is read, not while parsing, so "folder" finds "root"
    // although DEFAULT comes last in the file. Names in references ignore case as keys do:
    // "%(Symbol)s" finds "symbol".
    ReadResult r = parse_ini(QByteArray(
                                 "[Dataset]\n"
                                 "symbol = XAUUSD\n"
                                 "descriptor = %(Symbol)s__TESSARO.ksdt\n"
                                 "folder = %(root)s/usage\n"
                                 "percent = 100%%\n"
                                 "lone = 5%\n"
                                 "missing = %(nothing)s\n"
                                 "bad_form = %(symbol)d\n"
                                 "[DEFAULT]\n"
                                 "root = /data\n"
                                 "loop = %(loop)s\n"),
                             Dialect::usage_marks());
    ASSERT_TRUE(r.ok()) << r.error->toStdString();
    const IniFile& doc = r.document;
    // In this dialect DEFAULT is a source of fallback keys and is hidden from the section list,
    // yet its keys count as options of the other sections.
    EXPECT_EQ(doc.sections(), QStringList({"Dataset"}));
    EXPECT_FALSE(doc.has_section("DEFAULT"));
    EXPECT_EQ(doc.get("Dataset", "descriptor"), "XAUUSD__TESSARO.ksdt");
    EXPECT_EQ(doc.get("Dataset", "folder"), "/data/usage");
    EXPECT_EQ(doc.get("Dataset", "percent"), "100%");
    EXPECT_TRUE(doc.has_option("Dataset", "root"));
    EXPECT_EQ(error_of([&] { doc.get("Dataset", "lone"); }), "Invalid '%' in value of lone: 5%");
    EXPECT_EQ(error_of([&] { doc.get("Dataset", "missing"); }), "Missing reference %(nothing)s in value of missing");
    EXPECT_THROW(doc.get("Dataset", "bad_form"), Error);
    // The key comes from DEFAULT and refers to itself. Expansion has a depth limit, so the cycle
    // ends in an error instead of endless recursion.
    EXPECT_EQ(error_of([&] { doc.get("Dataset", "loop"); }), "References nested too deeply in loop: %(loop)s");
    // items() lends the DEFAULT keys first.
    IniFile small(Dialect::usage_marks());
    // DEFAULT needs no add_section() before the first set(), unlike ordinary sections.
    small.set("DEFAULT", "root", "/r");
    small.add_section("S");
    small.set("S", "own", "x");
    small.set("S", "root", "/own");
    const auto items = small.items("S");
    // Two entries, not three: "root" exists in both places, keeps the early position that DEFAULT
    // gives it and takes the section's own value "/own".
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], std::make_pair(QString("root"), QString("/own")));
    EXPECT_EQ(items[1], std::make_pair(QString("own"), QString("x")));
}

TEST(ReferencePercent, SettingALonePercentFailsAndDefaultIsWrittenFirst) {
    IniFile doc(Dialect::usage_marks());
    doc.add_section("Dataset");
    // Here set() checks the text instead of escaping it, because "%" may begin a reference. The
    // caller has to pass "%%" for a percent sign; an unfinished "%(x)" or an empty name is refused
    // before it can reach a file.
    EXPECT_EQ(error_of([&] { doc.set("Dataset", "symbol", "50%"); }), "Invalid '%' in value: 50%");
    EXPECT_THROW(doc.set("Dataset", "symbol", "%(x)"), Error);
    EXPECT_THROW(doc.set("Dataset", "symbol", "%()s"), Error);
    EXPECT_THROW(doc.add_section("DEFAULT"), Error);
    // Only the form of a reference is checked at this point: "a" does not exist until DEFAULT gets
    // it two calls later.
    doc.set("Dataset", "ok", "100%% %(a)s");
    doc.set("Dataset", "multi", "line one\nline two");
    doc.set("DEFAULT", "a", "x");
    // DEFAULT comes first although it was filled last. The line break in "multi" is written with a
    // tab after it, so that the reader takes "line two" as a continuation and not as a new line of
    // the section.
    EXPECT_EQ(write_ini(doc).toStdString(),
              "[DEFAULT]\na = x\n\n[Dataset]\nok = 100%% %(a)s\nmulti = line one\n\tline two\n\n");
    EXPECT_EQ(doc.get("Dataset", "ok"), "100% x");
    // A DEFAULT section without keys is not written.
    IniFile empty(Dialect::usage_marks());
    empty.add_section("Dataset");
    EXPECT_EQ(write_ini(empty).toStdString(), "[Dataset]\n\n");
}

// The bad value does no harm to its neighbours: "used" still reads as true, and writing gives back
// "5%" unchanged.
TEST(ReferencePercent, ALonePercentReadFromAFileFailsOnlyWhenRead) {
    ReadResult r = parse_ini(QByteArray("[Dataset]\nsymbol = 5%\nused = true\n"), Dialect::usage_marks());
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.document.getboolean("Dataset", "used"));
    EXPECT_THROW(r.document.get("Dataset", "symbol"), Error);
    EXPECT_EQ(write_ini(r.document).toStdString(), "[Dataset]\nsymbol = 5%\nused = true\n\n");
}

// Every file is strict in the same way; asset_configs.ini is the one that users edit by hand.
TEST(AssetConfigsDialect, HandEditedFileRules) {
    // Both delimiters, a comment line and mixed case in one file: keys are folded to lower case,
    // so "Contract_Size" answers to "contract_size", while section names keep their case and must
    // match exactly.
    const QByteArray good(
        "; per-symbol parameters\n"
        "[Asset_XAUUSD]\n"
        "lot_size: 0.02\n"
        "Contract_Size = 100\n"
        "unit = USD\n"
        "[asset_EURUSD]\n"
        "unit = pips\n");
    const ReadResult ok = parse_ini(good, Dialect::asset_configs());
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.document.sections(), QStringList({"Asset_XAUUSD", "asset_EURUSD"}));
    EXPECT_DOUBLE_EQ(ok.document.getfloat("Asset_XAUUSD", "lot_size"), 0.02);
    EXPECT_DOUBLE_EQ(ok.document.getfloat("Asset_XAUUSD", "contract_size"), 100.0);
    EXPECT_FALSE(ok.document.has_section("Asset_EURUSD"));
    // In order: a section given twice, a key before the first header, a line without a delimiter,
    // and a key repeated in another case. Each of them makes the whole file fail.
    for (const char* bad : {"[Asset_A]\nunit = USD\n[Asset_A]\nunit = USD\n", "lot_size = 1\n[Asset_A]\n",
                            "[Asset_A]\nlot_size 0.02\n", "[Asset_A]\nunit = USD\nUNIT = usd\n"}) {
        EXPECT_FALSE(parse_ini(QByteArray(bad), Dialect::asset_configs()).ok()) << bad;
    }
}

}  // namespace
}  // namespace tessaro::ini
