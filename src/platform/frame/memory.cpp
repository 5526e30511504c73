#include "platform/frame/memory_p.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

// The memory balloon's device id and its free page reporting feature bit.
constexpr std::string_view BALLOON_DEVICE = "0x0005";
constexpr size_t BALLOON_REPORTING_BIT = 5;

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int64_t system_free_huge_blocks() { return free_huge_blocks(file_text("/proc/buddyinfo")); }

// Read once: the balloon and its reporting order do not change while the program runs.
bool system_huge_blocks_go_to_host() {
    static const bool answer = [] {
        std::optional<int> order;
        const std::string text = file_text("/sys/module/page_reporting/parameters/page_reporting_order");
        if (!text.empty()) {
            try {
                order = std::stoi(text);
            } catch (const std::exception&) {
                order.reset();
            }
        }
        std::vector<VirtioDevice> devices;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/virtio/devices", error)) {
            VirtioDevice d;
            d.device = file_text(entry.path() / "device");
            d.features = file_text(entry.path() / "features");
            d.bound = std::filesystem::exists(entry.path() / "driver", error);
            devices.push_back(std::move(d));
        }
        return huge_blocks_go_to_host(order, devices);
    }();
    return answer;
}

}  // namespace

bool huge_blocks_go_to_host(std::optional<int> reporting_order, const std::vector<VirtioDevice>& devices) {
    if (!reporting_order || *reporting_order > HUGE_PAGE_ORDER) return false;
    for (const VirtioDevice& d : devices) {
        const std::string_view id = std::string_view(d.device).substr(0, d.device.find_first_of(" \n"));
        if (d.bound && id == BALLOON_DEVICE && d.features.size() > BALLOON_REPORTING_BIT &&
            d.features[BALLOON_REPORTING_BIT] == '1')
            return true;
    }
    return false;
}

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
        // would cost. So the buffer is advised only when the system has blocks enough for it,
        // and never in a virtual machine whose free blocks of that size go back to the host:
        // there a huge page comes back unbacked and fills five times slower than small pages
        // taken from the kernel's recent free lists (1.1 to 1.4 s of system time for 320 MB
        // against 0.2 s, measured).
        if (!system_huge_blocks_go_to_host() && system_free_huge_blocks() >= int64_t(rounded / HUGE_PAGE_BYTES))
            ::madvise(p, rounded, MADV_HUGEPAGE);
        return std::shared_ptr<void>(p, std::free);
    }
    void* p = std::malloc(std::max<size_t>(bytes, 1));
    if (!p) throw std::bad_alloc();
    return std::shared_ptr<void>(p, std::free);
}

void prefault_for_write(void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    constexpr uintptr_t PAGE_MASK = 4095;
    if (bytes == 0) return;
    const uintptr_t from = reinterpret_cast<uintptr_t>(data) & ~PAGE_MASK;
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes + PAGE_MASK) & ~PAGE_MASK;
    // A kernel older than 5.14 refuses the advice (EINVAL): the writes then fault page by page.
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace tessaro::frame::detail
