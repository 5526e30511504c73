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
