// The chart's saved drawing list, restored and saved again.

#include "common/golden_file.h"
#include "common/test_support.h"
#include "drawing_manager_fixture.h"

namespace tessaro::test {
namespace {

// A stored list restored on the chart and saved again gives the bytes it gave before the
// converters became one: numbers, texts, lists, null and a nested object kept as its text.
TEST_F(DrawingManagerTest, AStoredListRestoredAndSavedAgainKeepsItsBytes) {
    const json::Document stored = json::parse(read_file(data_path("variant_json/drawings.json")));
    manager->load_and_add_objects(stored);
    ASSERT_EQ(manager->objects.size(), 4u);
    json::Document saved;
    const json::Value list = manager->get_serializable_objects(saved.GetAllocator());
    EXPECT_EQ(golden_mismatch(json::write(list), "variant_json/drawings.out.json"), "");
}

}  // namespace
}  // namespace tessaro::test
