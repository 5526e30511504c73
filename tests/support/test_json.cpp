#include "support/json.h"

#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

TEST(Json, KeepsMemberOrderAndExactIntegers) {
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
    try {
        json::parse(with_bom);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("JSON có BOM"));
    }
    EXPECT_EQ(json::parse(with_bom, {.allow_bom = true})["a"].GetInt(), 1);
    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "{\"a\":1} x"}) EXPECT_THROW(json::parse(bad), Error) << bad;
}

TEST(Json, Accessors) {
    const auto doc = json::parse(R"({"type": "tessaro_remote_dataset", "n": 3, "s": 5})");
    EXPECT_EQ(json::get_string(doc, "type"), "tessaro_remote_dataset");
    EXPECT_EQ(json::get_string(doc, "n"), std::nullopt);
    EXPECT_EQ(json::get_number(doc, "n"), 3.0);
    EXPECT_EQ(json::find(doc, "missing"), nullptr);
}

}  // namespace
}  // namespace tessaro
