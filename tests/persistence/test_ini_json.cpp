// JSON texts inside INI values take the form of their file.
#include "common/test_support.h"
#include "persistence/ini_json.h"
#include "platform/ini/ini_text.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// One JSON document is rendered under two INI dialects, then the symbol-state form goes through
// set, write, parse and get to show that its note comes back unchanged.
TEST(IniJson, FormOfEachFile) {
    const json::Document doc = json::parse(R"({"note": "Đóng do SL | lãi 5%", "lots": [0.01, 2], "ratio": NaN})",
                                           json::ParseOptions{false, true});
    EXPECT_EQ(ini_json_text(doc, ini::Dialect::settings_ini()),
              R"({"note": "Đóng do SL | lãi 5%", "lots": [0.01, 2], "ratio": NaN})");
    EXPECT_EQ(ini_json_text(doc, ini::Dialect::symbol_state()),
              R"({"note": "\u0110\u00f3ng do SL | l\u00e3i 5%", "lots": [0.01, 2], "ratio": NaN})");

    // A trade note with "%" survives a symbol-state file write and read.
    ini::IniFile state(ini::Dialect::symbol_state());
    state.add_section("BacktestState");
    state.set("BacktestState", "trade_history", ini_json_text(doc, state.dialect()));
    const QByteArray text = ini::write_ini(state);
    // Without the cast, a signed char would hold bytes from 0x80 up as negatives, which would pass
    // this check.
    for (char c : text) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "the file is pure ASCII";
    const ini::ReadResult back = ini::parse_ini(text, ini::Dialect::symbol_state());
    ASSERT_TRUE(back.ok());
    const json::Document again =
        json::parse(back.document.get("BacktestState", "trade_history").toStdString(), json::ParseOptions{false, true});
    EXPECT_EQ(json::to_qstring(again["note"]), "Đóng do SL | lãi 5%");
}

}  // namespace
}  // namespace tessaro
