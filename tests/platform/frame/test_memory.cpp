#include "platform/frame/memory_p.h"

#include <gtest/gtest.h>

namespace tessaro::frame::detail {
namespace {

// Huge-page blocks free in the kernel's lists: order 9 counts one, order 10 two, and so on;
// smaller orders, rows that are no zone and unreadable counts add nothing.
TEST(Memory, FreeHugeBlocksFromTheBuddyLists) {
    struct Case {
        const char* name;
        const char* text;
        int64_t blocks;
    };
    const Case cases[] = {
        {"orders 9 and 10 of every zone",
         "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3\n"
         "Node 0, zone    DMA32   7436   5212   4845   3620   2260   1134    256     63     24      3      4\n"
         "Node 0, zone   Normal   1884   1216   1015   3114   2088    726    152     19      0      5      2\n",
         1 + 3 * 2 + 3 + 4 * 2 + 5 + 2 * 2},
        {"fragmented: nothing above order 8",
         "Node 0, zone   Normal   1884   1216   1015   3114   2088    726    152     19      7      0      0\n", 0},
        {"a larger order counts in huge pages", "Node 1, zone   Normal 0 0 0 0 0 0 0 0 0 0 0 1\n", 4},
        {"no zone rows", "garbage\n\n", 0},
        {"empty", "", 0},
        {"counts cut short", "Node 0, zone   Normal   12   x  9 9 9 9 9 9 9 9 9\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(free_huge_blocks(c.text), c.blocks);
    }
}

}  // namespace
}  // namespace tessaro::frame::detail
