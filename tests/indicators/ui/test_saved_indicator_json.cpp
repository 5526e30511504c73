// The saved indicator list's JSON form, read and written back.

#include "common/golden_file.h"
#include "common/test_support.h"
#include "indicators/ui/saved_indicator_json.h"

#include <gtest/gtest.h>

namespace tessaro::indicators::test {
namespace {

// A stored list read and written back gives the bytes it gave before the converters became one.
TEST(SavedIndicatorJson, AStoredListWrittenBackKeepsItsBytes) {
    const std::string stored = tessaro::test::read_file(tessaro::test::data_path("variant_json/indicators.json"));
    const std::string written = saved_indicators_to_json(saved_indicators_from_json(stored));
    EXPECT_EQ(tessaro::test::golden_mismatch(written, "variant_json/indicators.out.json"), "");
}

}  // namespace
}  // namespace tessaro::indicators::test
