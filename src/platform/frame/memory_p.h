#pragma once
// Memory for column values that the caller fills completely: not zero-filled, and for large
// buffers aligned to huge pages and advised for them when the system has them free, so that
// filling them costs few page faults.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tessaro::frame::detail {

inline constexpr size_t HUGE_PAGE_BYTES = size_t(2) << 20;

// Fails with std::bad_alloc.
std::shared_ptr<void> allocate_uninitialized(size_t bytes);

// Free blocks of huge-page size (and larger, counted in huge pages) in the text of
// /proc/buddyinfo, whose rows list the free blocks of each order from order 0 up.
int64_t free_huge_blocks(std::string_view buddyinfo);

}  // namespace tessaro::frame::detail
