#pragma once
// Memory for column values that the caller fills completely: not zero-filled, and for large
// buffers aligned to huge pages and advised for them when the system has them free and keeps
// them, so that filling them costs few page faults.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::frame::detail {

inline constexpr size_t HUGE_PAGE_BYTES = size_t(2) << 20;

// Fails with std::bad_alloc.
std::shared_ptr<void> allocate_uninitialized(size_t bytes);

// Maps the pages of [data, data + bytes) for writing in one call, just before a decoder fills
// them: the kernel then maps them in one pass instead of taking a fault a page inside the
// decoder (a cold read of 10 M ticks spent 0.3 s of processor time on those faults, a quarter
// less so). A page or so at a time keeps the cleared memory in the cache for the decoder. Only
// a hint: on a system without it nothing happens, and the decoder's writes fault as before.
void prefault_for_write(void* data, size_t bytes);

// Free blocks of huge-page size (and larger, counted in huge pages) in the text of
// /proc/buddyinfo, whose rows list the free blocks of each order from order 0 up.
int64_t free_huge_blocks(std::string_view buddyinfo);

// A virtio device as /sys/bus/virtio/devices lists it: its id ("0x0005"), its feature bits as a
// text of '0' and '1' from bit 0 on, and whether a driver drives it.
struct VirtioDevice {
    std::string device;
    std::string features;
    bool bound = false;
};

// Whether the free blocks of huge-page size are handed back to a hypervisor: a driven memory
// balloon that reports free pages, at a reporting order (the page_reporting module's parameter)
// of at most a huge page's. Such a block is no longer backed by the host, and filling it makes
// the host fault in every one of its small pages.
bool huge_blocks_go_to_host(std::optional<int> reporting_order, const std::vector<VirtioDevice>& devices);

}  // namespace tessaro::frame::detail
