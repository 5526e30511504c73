#include "platform/frame/memory_p.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace tessaro::frame::detail {

std::shared_ptr<void> allocate_uninitialized(size_t bytes) {
    constexpr size_t HUGE_PAGE = size_t(2) << 20;
    if (bytes >= HUGE_PAGE) {
        // Huge pages (where the system offers them on request) fill with 512 times fewer faults.
        const size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        void* p = std::aligned_alloc(HUGE_PAGE, rounded);
        if (!p) throw std::bad_alloc();
        ::madvise(p, rounded, MADV_HUGEPAGE);
        return std::shared_ptr<void>(p, std::free);
    }
    void* p = std::malloc(std::max<size_t>(bytes, 1));
    if (!p) throw std::bad_alloc();
    return std::shared_ptr<void>(p, std::free);
}

}  // namespace tessaro::frame::detail
