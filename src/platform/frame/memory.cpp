#include "platform/frame/memory_p.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <string>

#include <sys/mman.h>

namespace tessaro::frame::detail {

namespace {

// Order of a huge page in the kernel's free lists: 2 MiB = 4 KiB << 9.
constexpr int HUGE_PAGE_ORDER = 9;

int64_t system_free_huge_blocks() {
    std::ifstream in("/proc/buddyinfo");
    if (!in) return 0;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return free_huge_blocks(text);
}

}  // namespace

int64_t free_huge_blocks(std::string_view buddyinfo) {
    int64_t blocks = 0;
    std::istringstream rows{std::string(buddyinfo)};
    std::string row;
    while (std::getline(rows, row)) {
        // "Node 0, zone   Normal   1884   1216 ...": the counts follow the zone's name.
        const size_t zone = row.find("zone");
        if (zone == std::string::npos) continue;
        std::istringstream fields(row.substr(zone + 4));
        std::string name;
        fields >> name;
        int64_t count = 0;
        for (int order = 0; fields >> count; ++order) {
            if (order < HUGE_PAGE_ORDER || count <= 0) continue;
            const int shift = std::min(order - HUGE_PAGE_ORDER, 20);
            blocks += count << shift;
        }
    }
    return blocks;
}

std::shared_ptr<void> allocate_uninitialized(size_t bytes) {
    if (bytes >= HUGE_PAGE_BYTES) {
        const size_t rounded = (bytes + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
        void* p = std::aligned_alloc(HUGE_PAGE_BYTES, rounded);
        if (!p) throw std::bad_alloc();
        // Huge pages fill with 512 times fewer faults, but only when free ones are at hand: when
        // memory is fragmented (free memory taken by the page cache), a fault on an advised
        // range compacts memory first and stalls the faulting thread far longer than small pages
        // would cost. So the buffer is advised only when the system has blocks enough for it.
        if (system_free_huge_blocks() >= int64_t(rounded / HUGE_PAGE_BYTES)) ::madvise(p, rounded, MADV_HUGEPAGE);
        return std::shared_ptr<void>(p, std::free);
    }
    void* p = std::malloc(std::max<size_t>(bytes, 1));
    if (!p) throw std::bad_alloc();
    return std::shared_ptr<void>(p, std::free);
}

}  // namespace tessaro::frame::detail
