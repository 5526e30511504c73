#include "platform/frame/memory_p.h"

#include "platform/base/core_log.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tessaro::frame::detail {

namespace {

// Order of a huge page in the kernel's free lists: 2 MiB = 4 KiB << 9.
constexpr int HUGE_PAGE_ORDER = 9;

// The memory balloon's device id and its free page reporting feature bit.
constexpr std::string_view BALLOON_DEVICE = "0x0005";
constexpr size_t BALLOON_REPORTING_BIT = 5;

// Whether free page reporting, at this order, hands back blocks of a huge page.
bool reports_huge_blocks(std::optional<int> order) { return order && *order <= HUGE_PAGE_ORDER; }

// Read with the system's calls, not a file stream: the first stream of a process builds the
// C++ locale, whose first writes copy pages of the library, and once the decoding threads run
// each such copy stops every processor they ran on to flush its address cache (a few tenths of
// a millisecond of the first read in a process, before any decoding starts).
std::string file_text(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(block, size_t(got));
    }
    ::close(fd);
    return text;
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
                log_caught_failure("reading the page reporting order");
                order.reset();
            }
        }
        // Without reporting of blocks this small no device needs a look, and of the devices only
        // a balloon's features and driver matter: each file of this folder costs tens of
        // microseconds on the first read of a file.
        if (!reports_huge_blocks(order)) return false;
        std::vector<VirtioDevice> devices;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/virtio/devices", error)) {
            VirtioDevice d;
            d.device = file_text(entry.path() / "device");
            if (d.device.rfind(BALLOON_DEVICE, 0) == 0) {
                d.features = file_text(entry.path() / "features");
                d.bound = std::filesystem::exists(entry.path() / "driver", error);
            }
            devices.push_back(std::move(d));
        }
        return huge_blocks_go_to_host(order, devices);
    }();
    return answer;
}

}  // namespace

bool huge_blocks_go_to_host(std::optional<int> reporting_order, const std::vector<VirtioDevice>& devices) {
    if (!reports_huge_blocks(reporting_order)) return false;
    for (const VirtioDevice& d : devices) {
        const std::string_view id = std::string_view(d.device).substr(0, d.device.find_first_of(" \n"));
        if (d.bound && id == BALLOON_DEVICE && d.features.size() > BALLOON_REPORTING_BIT &&
            d.features[BALLOON_REPORTING_BIT] == '1')
            return true;
    }
    return false;
}

int64_t free_huge_blocks(std::string_view buddyinfo) {
    // Parsed by hand, not with string streams, for the locale's sake (see file_text).
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    int64_t blocks = 0;
    while (!buddyinfo.empty()) {
        const size_t end = std::min(buddyinfo.find('\n'), buddyinfo.size());
        std::string_view row = buddyinfo.substr(0, end);
        buddyinfo.remove_prefix(std::min(end + 1, buddyinfo.size()));
        // "Node 0, zone   Normal   1884   1216 ...": the counts follow the zone's name.
        const size_t zone = row.find("zone");
        if (zone == std::string_view::npos) continue;
        row.remove_prefix(zone + 4);
        const auto skip_blanks = [&] {
            while (!row.empty() && blank(row.front())) row.remove_prefix(1);
        };
        skip_blanks();
        while (!row.empty() && !blank(row.front())) row.remove_prefix(1);  // the zone's name
        for (int order = 0;; ++order) {
            skip_blanks();
            int64_t count = 0;
            const auto [next, error] = std::from_chars(row.data(), row.data() + row.size(), count);
            if (error != std::errc()) break;
            row.remove_prefix(size_t(next - row.data()));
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
