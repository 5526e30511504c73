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

// Free blocks of huge-page size go back to the host only through a driven balloon that offers
// free page reporting (feature bit 5), reporting blocks of a huge page or smaller.
TEST(Memory, HugeBlocksGoToTheHostOnlyThroughAReportingBalloon) {
    const VirtioDevice reporting{"0x0005\n", "0110010100000000", true};
    const VirtioDevice no_reporting{"0x0005\n", "0110000100000000", true};
    const VirtioDevice unbound{"0x0005\n", "0110010100000000", false};
    const VirtioDevice disk{"0x0002\n", "0110010100000000", true};
    struct Case {
        const char* name;
        std::optional<int> order;
        std::vector<VirtioDevice> devices;
        bool goes;
    };
    const Case cases[] = {
        {"reporting balloon at order 9", 9, {disk, reporting}, true},
        {"reporting balloon at a smaller order", 7, {reporting}, true},
        {"reporting only of larger blocks", 11, {reporting}, false},
        {"no reporting module", std::nullopt, {reporting}, false},
        {"balloon without reporting", 9, {no_reporting}, false},
        {"balloon without its driver", 9, {unbound}, false},
        {"another device with that bit", 9, {disk}, false},
        {"no device", 9, {}, false},
        {"features cut short", 9, {{"0x0005", "0110", true}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(huge_blocks_go_to_host(c.order, c.devices), c.goes) << c.name;
}

}  // namespace
}  // namespace tessaro::frame::detail
