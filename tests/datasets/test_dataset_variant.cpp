// The dataset manifest as the window's catalogue holds it (QVariant maps and lists) and back.

#include "common/golden_file.h"
#include "common/test_support.h"
#include "datasets/dataset_variant.h"

#include <gtest/gtest.h>

namespace tessaro::test {
namespace {

// A stored manifest read into the catalogue and written back gives the bytes it gave before the
// converters became one (keys sorted by the map, whole numbers kept whole, null kept).
TEST(DatasetVariant, AStoredManifestWrittenBackKeepsItsBytes) {
    const json::Document stored = json::parse(read_file(data_path("variant_json/manifest.json")));
    const std::string written = json::write(variant_to_json(json_to_variant(stored)));
    EXPECT_EQ(golden_mismatch(written, "variant_json/manifest.out.json"), "");
}

}  // namespace
}  // namespace tessaro::test
