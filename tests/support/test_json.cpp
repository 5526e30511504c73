/*
 * Reads JSON text with json::parse, writes it back with json::write and compares the result, in
 * many places as exact output text or an exact refusal message. Behaviour of the reader that fits
 * one input and one outcome sits in the READ_CASES table, which a single loop runs, so covering
 * another input means adding a row. The writer tests go through json::output_forms, so one check
 * covers each form that list returns. json_round_trip_fault, which gives an empty string when it
 * has nothing to report, is applied both to the table's accepted texts and to the seed files on
 * disk. The tests share only constants, so they can run in any order.
 */
#include "support/json.h"

#include "common/test_support.h"
#include "json_round_trip.h"
#include "platform/base/error.h"
#include "support/constants.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>

namespace tessaro {
namespace {

TEST(Json, KeepsMemberOrderAndExactIntegers) {
    // The numbers sit where a detour through double would show: 9007199254740993 is 2^53 + 1,
    // which a double would turn into 9007199254740992, and -9223372036854775808 is the lowest
    // signed 64-bit value. 2500.0 must keep its ".0", or it would read back as an integer.
    const auto doc = json::parse(R"({"z": 1, "a": 9007199254740993, "m": -9223372036854775808, "f": 2500.0})");
    EXPECT_EQ(json::write(doc), R"({"z":1,"a":9007199254740993,"m":-9223372036854775808,"f":2500.0})");
    EXPECT_EQ(json::write(doc, json::spaced_one_line(false)),
              R"({"z": 1, "a": 9007199254740993, "m": -9223372036854775808, "f": 2500.0})");
}

TEST(Json, WritesTheProgramsTextForms) {
    const auto doc = json::parse(R"({"path": "C:\\Dữ liệu\\a\"b", "n": [1e-05, 0.1, 1e16], "e": {}, "l": []})");
    EXPECT_EQ(json::write(doc, json::spaced_one_line(true)),
              R"({"path": "C:\\D\u1eef li\u1ec7u\\a\"b", "n": [1e-05, 0.1, 1e+16], "e": {}, "l": []})");
    EXPECT_EQ(json::write(doc, json::spaced_one_line(false)),
              R"({"path": "C:\\Dữ liệu\\a\"b", "n": [1e-05, 0.1, 1e+16], "e": {}, "l": []})");
    const auto small = json::parse(R"({"working_dir": "😀"})");
    EXPECT_EQ(json::write(small, json::indented(4, true)), "{\n    \"working_dir\": \"\\ud83d\\ude00\"\n}");
    const auto ctrl = json::parse("[\"a\\u0001\\n\\t\"]");
    EXPECT_EQ(json::write(ctrl), "[\"a\\u0001\\n\\t\"]");
}

TEST(Json, NanAndInfinityOnlyWhereAllowed) {
    EXPECT_THROW(json::parse("[NaN]"), Error);
    // Reading and writing have separate switches: a document that was allowed to hold NaN is still
    // refused by a writer left at its defaults.
    const auto doc = json::parse("[NaN, Infinity, -Infinity, 1.5]", {.allow_bom = false, .allow_nan_inf = true});
    EXPECT_TRUE(std::isnan(doc[0].GetDouble()));
    json::WriteOptions strict;
    EXPECT_THROW(json::write(doc, strict), Error);
    json::WriteOptions lenient;
    lenient.allow_nan_inf = true;
    EXPECT_EQ(json::write(doc, lenient), "[NaN,Infinity,-Infinity,1.5]");
}

TEST(Json, ByteOrderMarkAndBrokenText) {
    const std::string with_bom = "\xEF\xBB\xBF{\"a\": 1}";
    // A plain EXPECT_THROW could not look at the message, so the exception is caught by hand.
    // FAIL() ends the test if parse returns normally.
    try {
        json::parse(with_bom);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("JSON có BOM"));
    }
    EXPECT_EQ(json::parse(with_bom, {.allow_bom = true})["a"].GetInt(), 1);
    // In order: no value at all, an object left open, a member without a value, a trailing comma,
    // and extra text after a complete value.
    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "{\"a\":1} x"}) EXPECT_THROW(json::parse(bad), Error) << bad;
    // Inside a string the mark is a character of the value: it reads back, written and read again, as it was.
    const QString marked = QString(QChar(0xFEFF)) + QChar(0xFEFF) + QStringLiteral("x");
    // The document has to start as an object, because AddMember works only on one. The string
    // opens with two marks, so a conversion that drops a leading mark would shorten it, and the
    // second pass checks that the value stays stable.
    json::Document doc(rapidjson::kObjectType);
    doc.AddMember("s", json::make_string(marked, doc.GetAllocator()), doc.GetAllocator());
    const json::Document back = json::parse(json::write(doc));
    EXPECT_EQ(json::to_qstring(back["s"]), marked);
    EXPECT_EQ(json::to_qstring(json::parse(json::write(back))["s"]), marked);
}

TEST(Json, Accessors) {
    const auto doc = json::parse(R"({"type": "tessaro_remote_dataset", "n": 3, "s": 5})");
    EXPECT_EQ(json::get_string(doc, "type"), "tessaro_remote_dataset");
    // A member of another type counts as absent: the integer 3 is not turned into text. get_number
    // does accept an integer and returns it as a double.
    EXPECT_EQ(json::get_string(doc, "n"), std::nullopt);
    EXPECT_EQ(json::get_number(doc, "n"), 3.0);
    EXPECT_EQ(json::find(doc, "missing"), nullptr);
}


// Texts the reader once got wrong (crashes, wrong values, damaged or hand-made files accepted)
// and the fuzz target's findings: each with the value it reads to, in the lenient compact form,
// or the exact refusal.
struct ReadCase {
    const char* name;
    // A std::string and not a C string, because some rows hold NUL bytes. Those rows pass the
    // length explicitly: "[1]\0[2]" is 7 bytes, and without the 7 it would stop after "[1]".
    std::string text;
    json::ParseOptions options;
    // Empty can stand for a refusal because no JSON value is written as an empty text.
    std::string value;  // empty: refused with `error`
    std::string error = {};
};

// The rows name one of these three option sets, and STRICT is simply the defaults: no byte-order
// mark, no NaN or Infinity.
const json::ParseOptions STRICT{};
const json::ParseOptions NAN_INF{.allow_bom = false, .allow_nan_inf = true};
const json::ParseOptions BOM{.allow_bom = true, .allow_nan_inf = false};

std::string invalid(const std::string& reason, int offset) {
    return "JSON không hợp lệ: " + reason + " (vị trí " + std::to_string(offset) + ")";
}

// These strings, the option sets above and the two helper functions feed the initializer of
// READ_CASES. Objects at namespace scope are initialized in the order they are defined within a
// source file, so they must stay above the table.
const std::string TOO_BIG = "Number too big to be stored in double.";
const std::string INVALID_VALUE = "Invalid value.";
const std::string BAD_ENCODING = "Invalid encoding in string.";
const std::string BAD_SURROGATE = "The surrogate pair in string is invalid.";

// Repeats the opening text, then the closing text: nested(3, "[", "]") gives "[[[]]]". With
// "{\"a\":" and "}" the innermost member has no value, so that text is usable only where the depth
// limit stops the reader first.
std::string nested(int levels, const std::string& open, const std::string& close) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
}

// Depth refusals point just past the opening that goes too far. With brackets the 513th stands at
// offset 512, which gives 513; with "{\"a\":", 512 levels take 2560 bytes and the next brace ends
// at 2561.
const ReadCase READ_CASES[] = {
    // Numbers: converted from the whole token, correctly rounded; out of range refused.
    {"80 digits below 1e-400", "0." + std::string(80, '1') + "e-400", STRICT, "0.0"},
    {"zero with a negative exponent", "[0e-40, 0.0E-30, 0e-100, -0.0e-5]", STRICT, "[0.0,0.0,0.0,-0.0]"},
    {"underflow to zero keeps the sign", "[1e-400, -1e-400, 2.4703282292062327e-324]", STRICT, "[0.0,-0.0,0.0]"},
    {"subnormals", "[4.9e-324, 2.4703282292062328e-324, 1e-320]", STRICT, "[5e-324,5e-324,1e-320]"},
    {"largest double", "1.7976931348623158e308", STRICT, "1.7976931348623157e+308"},
    {"just past the largest double", "1.7976931348623159e308", STRICT, "", invalid(TOO_BIG, 0)},
    {"1.8e308", "[1.8e308]", STRICT, "", invalid(TOO_BIG, 1)},
    {"1.8e308 where NaN is allowed", "1.8e308", NAN_INF, "", invalid(TOO_BIG, 0)},
    {"1e309", "1e309", STRICT, "", invalid(TOO_BIG, 0)},
    {"exact 64-bit integers", "[18446744073709551615, -9223372036854775808, -0, 4294967296]", STRICT,
     "[18446744073709551615,-9223372036854775808,0,4294967296]"},
    {"integers beyond 64 bits are doubles", "[18446744073709551616, -9223372036854775809]", STRICT,
     "[1.8446744073709552e+19,-9.223372036854776e+18]"},
    {"a fraction or an exponent makes a double", "[1e2, 1.0, 5E-1]", STRICT, "[100.0,1.0,0.5]"},
    {"17 digits correctly rounded", "[0.30000000000000004, 9007199254740993.0]", STRICT,
     "[0.30000000000000004,9007199254740992.0]"},
    {"number grammar", "[01]", STRICT, "", invalid("Missing a comma or ']' after an array element.", 2)},
    // NaN and Infinity: exactly the three tokens, where allowed, and nothing after them.
    {"the three tokens", "[NaN, Infinity, -Infinity]", NAN_INF, "[NaN,Infinity,-Infinity]"},
    {"tokens not allowed", "Infinity", STRICT, "", invalid(INVALID_VALUE, 0)},
    {"Infinity.5", "Infinity.5", NAN_INF, "", invalid(INVALID_VALUE, 0)},
    {"NaNe5", "[NaNe5]", NAN_INF, "", invalid(INVALID_VALUE, 1)},
    {"Infe-23", "Infe-23", NAN_INF, "", invalid(INVALID_VALUE, 0)},
    {"Inf", "Inf", NAN_INF, "", invalid(INVALID_VALUE, 0)},
    {"-NaN", "-NaN", NAN_INF, "", invalid(INVALID_VALUE, 0)},
    {"Infinity then digits", "[Infinity1]", NAN_INF, "", invalid("Missing a comma or ']' after an array element.", 9)},
    // Encoding: strict UTF-8 and no lone surrogate.
    {"byte ff", "\"\xff\"", STRICT, "", invalid(BAD_ENCODING, 1)},
    {"truncated sequence", "\"\xc3\x41\"", STRICT, "", invalid(BAD_ENCODING, 1)},
    {"encoded surrogate", "\"\xed\xa0\x80\"", STRICT, "", invalid(BAD_ENCODING, 1)},
    {"overlong NUL", "\"\xc0\x80\"", STRICT, "", invalid(BAD_ENCODING, 1)},
    {"beyond U+10FFFF", "\"\xf4\x90\x80\x80\"", STRICT, "", invalid(BAD_ENCODING, 1)},
    {"lone low surrogate escape", "\"\\udc00\"", STRICT, "", invalid(BAD_SURROGATE, 1)},
    {"lone low surrogate escape after others", "\"ab\\n\\ud83d\\ude00\\udc00\"", STRICT, "", invalid(BAD_SURROGATE, 17)},
    {"byte ff after an escape", "[\"\\u00e9\\t\xff\"]", STRICT, "", invalid(BAD_ENCODING, 10)},
    {"lone low surrogate escape in a key", "{\"a\\udfff\": 1}", STRICT, "", invalid(BAD_SURROGATE, 3)},
    {"lone high surrogate escape", "\"\\ud800x\"", STRICT, "", invalid(BAD_SURROGATE, 1)},
    {"surrogate pair escape", "\"\\ud83d\\ude00\"", STRICT, "\"\xf0\x9f\x98\x80\""},
    {"escaped NUL inside a string", "\"a\\u0000b\"", STRICT, "\"a\\u0000b\""},
    // Byte-order mark: one whole mark, and only where allowed.
    {"two marks", "\xef\xbb\xbf\xef\xbb\xbf[1]", BOM, "", invalid(INVALID_VALUE, 3)},
    {"one mark", "\xef\xbb\xbf[1]", BOM, "[1]"},
    {"last byte of a mark", "\xbf[1]", BOM, "", invalid(INVALID_VALUE, 0)},
    {"first two bytes of a mark", "\xef\xbb[1]", STRICT, "", invalid(INVALID_VALUE, 0)},
    {"first two bytes of a second mark", "\xef\xbb\xbf\xef\xbb[1]", BOM, "", invalid(INVALID_VALUE, 3)},
    // NUL: the text is read to its end.
    {"NUL after the value", std::string("[1]\0[2]", 7), STRICT, "", invalid("byte NUL", 3)},
    {"NUL after a mark", std::string("\xef\xbb\xbf[1]\0", 7), BOM, "", invalid("byte NUL", 6)},
    {"NUL inside a string", std::string("[\"a\0\"]", 6), STRICT, "", invalid("byte NUL", 3)},
    // Fuzz findings. The first: the library's document handler computed with a null pointer on
    // the first event of any text (reported by clang's undefined-behaviour check).
    {"settings seed", "{\n    \"working_dir\": \"C:\\\\Users\\\\Tr\\u1ea7n\"\n}", STRICT,
     "{\"working_dir\":\"C:\\\\Users\\\\Tr\xe1\xba\xa7n\"}"},
    // A repeated key: read once, in the place of its first member with the value of its last, so
    // that what is read writes and reads back the same.
    {"a key twice", R"({"a": 1, "a": 2})", STRICT, R"({"a":2})"},
    {"a key three times among others", R"({"a": 1, "b": 2, "a": [3], "c": 4, "a": {"d": 5}})", STRICT,
     R"({"a":{"d":5},"b":2,"c":4})"},
    {"a repeated key inside a repeated key's value", R"({"x": {"y": 1}, "x": {"y": 2, "z": 3, "y": 4}})", STRICT,
     R"({"x":{"y":4,"z":3}})"},
    {"a key twice among forty others", [] {
         std::string text = "{";
         // Gives k0 to k39, each followed by a comma, so the closing literal can append a second
         // k7 directly.
         for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
         return text + "\"k7\": \"last\"}";
     }(),
     STRICT, [] {
         std::string text = "{";
         // The repeated k7 stays in its first place, between k6 and k8, and takes the later value
         // "last".
         for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + (i == 7 ? "\"last\"" : std::to_string(i)) + ",";
         // Replaces the comma left by the last pass of the loop, so the object is closed without a
         // trailing comma.
         text.back() = '}';
         return text;
     }()},
    {"a repeat after records of the same keys", R"([{"a": 1, "b": 2}, {"a": 3, "b": 4}, {"a": 5, "a": 6}])", STRICT,
     R"([{"a":1,"b":2},{"a":3,"b":4},{"a":6}])"},
    {"long keys that differ only in the middle", R"({"abcdefgh_X_12345678": 1, "abcdefgh_Y_12345678": 2})", STRICT,
     R"({"abcdefgh_X_12345678":1,"abcdefgh_Y_12345678":2})"},
    {"keys that differ in case or by an escape only", R"({"a": 1, "A": 2, "\u0061": 3})", STRICT, R"({"a":3,"A":2})"},
    // Depth: a fixed bound on reading.
    {"deepest nesting", nested(JSON_MAX_DEPTH, "[", "]"), STRICT, nested(JSON_MAX_DEPTH, "[", "]")},
    {"one level too deep", nested(JSON_MAX_DEPTH + 1, "[", "]"), STRICT, "",
     invalid("lồng sâu quá 512 cấp", JSON_MAX_DEPTH + 1)},
    {"200 000 unclosed brackets", std::string(200000, '['), STRICT, "", invalid("lồng sâu quá 512 cấp", 513)},
    {"60 000 nested objects", nested(60000, "{\"a\":", "}"), STRICT, "", invalid("lồng sâu quá 512 cấp", 2561)},
};

TEST(JsonRead, EachTextReadsToItsValueOrIsRefused) {
    // Some rows hold NaN or Infinity, which the default write options refuse.
    json::WriteOptions lenient;
    lenient.allow_nan_inf = true;
    for (const ReadCase& c : READ_CASES) {
        try {
            const json::Document doc = json::parse(c.text, c.options);
            // If a text that should be refused is read after all, this comparison fails, because
            // the expected value is empty and the written one is not. The EXPECT macros do not
            // stop the loop, so the remaining rows still run.
            EXPECT_EQ(json::write(doc, lenient), c.value) << c.name;
            // Only the text is handed over; the row's options play no part in this check.
            EXPECT_EQ(json::json_round_trip_fault(c.text), "") << c.name;
        } catch (const Error& e) {
            // Reports a text that should have been read but was refused. Exceptions from write
            // land here too, since both calls share the try block.
            EXPECT_TRUE(c.value.empty()) << c.name << ": " << e.what();
            EXPECT_EQ(e.what(), c.error) << c.name;
        }
    }
}

// The repeated keys are named once each, an inner object's first; a text without any names none.
TEST(JsonRead, RepeatedKeysAreNamedOnceEach) {
    const struct {
        const char* text;
        // In the first row "a" repeats in the inner and in the outer object, yet it is listed
        // once. In the last row "a" occurs three times, but in three different objects, so nothing
        // is a repeat.
        json::RepeatedKeys repeated;
    } cases[] = {
        {R"({"a": 1, "b": {"a": 2, "a": 3}, "b": 4, "a": 5})", {"a", "b"}},
        {R"([{"y_range": [1], "y_range": [2]}, {"y_range": [3], "y_range": [4]}])", {"y_range"}},
        {R"({"a": {"a": 1}, "b": [{"a": 2}]})", {}},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so names found in one text cannot show up in the next.
        json::RepeatedKeys repeated;
        (void)json::parse(c.text, {}, &repeated);
        EXPECT_EQ(repeated, c.repeated) << c.text;
    }
}

TEST(JsonRead, IntegersKeepTheirKinds) {
    // Each integer sits at an edge: 4294967296 is one past the 32-bit unsigned range, -2147483649
    // one below the 32-bit signed range, and 18446744073709551615 fits only an unsigned 64-bit
    // integer. 1.0 stays a double although its value is whole.
    const auto doc = json::parse("[1, -1, 4294967296, -2147483649, 18446744073709551615, 1.0]");
    EXPECT_TRUE(doc[0].IsUint() && doc[0].IsInt());
    EXPECT_TRUE(doc[1].IsInt() && !doc[1].IsUint());
    EXPECT_TRUE(doc[2].IsInt64() && !doc[2].IsUint());
    EXPECT_TRUE(doc[3].IsInt64() && !doc[3].IsInt());
    EXPECT_TRUE(doc[4].IsUint64() && !doc[4].IsInt64());
    EXPECT_TRUE(doc[5].IsDouble());
}

// A character outside the basic plane, escaped or raw, is one value that every output form
// writes (escaped as a surrogate pair in the ASCII forms) and reads back.
TEST(JsonWrite, CharacterOutsideTheBasicPlaneRoundTrips) {
    const std::string raw = "\xf0\x9f\x98\x80";
    for (const std::string& text : {std::string("[\"\\ud83d\\ude00\"]"), "[\"" + raw + "\"]"}) {
        const json::Document doc = json::parse(text);
        // Compares the parsed bytes before any writing, so a reading error is not mistaken for a
        // writing one.
        ASSERT_EQ(std::string(doc[0].GetString(), doc[0].GetStringLength()), raw) << text;
        for (const auto& [name, form] : json::output_forms(false)) {
            const std::string written = json::write(doc, form);
            // The quotes are part of the searched text, so the character must be the whole string
            // value, with nothing added on either side.
            EXPECT_NE(written.find(form.ensure_ascii ? "\"\\ud83d\\ude00\"" : "\"" + raw + "\""), std::string::npos)
                << name << ": " << written;
            EXPECT_TRUE(json::same_value(json::parse(written), doc)) << name;
        }
    }
}

TEST(JsonWrite, RefusesWhatCouldNotBeReadBack) {
    json::Document doc;
    // In order: a byte that UTF-8 does not use, a lead byte without its continuation, an encoded
    // surrogate, an overlong NUL and a four-byte sequence cut short.
    for (const char* bytes : {"\xff", "a\xc3\x41", "\xed\xa0\x80", "\xc0\x80", "\xf0\x9f\x98"}) {
        // The value is built directly because parse refuses such bytes, so they could not reach
        // the writer through it.
        const json::Value value = json::make_string(std::string_view(bytes), doc.GetAllocator());
        for (const auto& [name, form] : json::output_forms(false)) {
            try {
                json::write(value, form);
                ADD_FAILURE() << name << " wrote " << bytes;
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), QStringLiteral("JSON: văn bản không phải UTF-8")) << name;
            }
        }
    }
    const auto deepest = json::parse(nested(JSON_MAX_DEPTH, "[", "]"));
    json::Value deeper(rapidjson::kArrayType);
    // Wraps the deepest readable array in one more, giving 513 levels, which parse would refuse to
    // build. The copy is made with doc's allocator because PushBack takes over the element, and
    // the container's memory should come from one allocator.
    deeper.PushBack(json::Value(deepest, doc.GetAllocator()), doc.GetAllocator());
    try {
        json::write(deeper);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("JSON: lồng sâu quá 512 cấp"));
    }
}

// The fuzz target's seeds hold the property it checks.
TEST(JsonFuzzSeeds, RoundTripHolds) {
    const QString folder = QStringLiteral(TESSARO_SOURCE_DIR "/tests/fuzz/corpus/json");
    const QStringList files = QDir(folder).entryList(QDir::Files);
    // entryList gives an empty list for a folder that does not exist, and the loop below would
    // then pass without checking a single seed.
    EXPECT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        const std::string bytes = test::read_file(folder + QLatin1Char('/') + name);
        EXPECT_EQ(json::json_round_trip_fault(bytes), "") << name.toStdString();
    }
}

}  // namespace
}  // namespace tessaro
