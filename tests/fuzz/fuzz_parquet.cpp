// libFuzzer target for the Parquet reader: any bytes as a file, its footer and every row group.
// Crashes, hangs, undefined behaviour and errors other than tessaro::Error are findings; each
// one becomes a file in tests/data/parquet-fuzz/ that the reader's tests replay.
#include "platform/base/error.h"
#include "platform/frame/parquet_source_p.h"

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace {

// A footer may honestly describe far more rows than its bytes (a run-length page of nulls, a
// long dictionary text repeated); such files are real, but decoding them here would only
// measure memory. Inputs whose declared rows times size pass this bound are left unread.
constexpr int64_t MAX_ROWS_TIMES_BYTES = int64_t(1) << 28;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessaro::frame::parquet;
    try {
        const auto reader = detail::open_reader(
            detail::memory_source(std::string(reinterpret_cast<const char*>(data), size)), "fuzz.parquet");
        const FileInfo& info = reader->info();
        if (info.num_rows > MAX_ROWS_TIMES_BYTES / std::max<int64_t>(1, int64_t(size))) return 0;
        std::vector<int> columns(info.schema.size());
        std::iota(columns.begin(), columns.end(), 0);
        // Both ways of reading: row group by row group, and all row groups into one frame.
        if (size % 2 == 0) {
            for (size_t g = 0; g < info.row_groups.size(); ++g) reader->read_row_group(int(g), columns);
        } else {
            std::vector<int> groups(info.row_groups.size());
            std::iota(groups.begin(), groups.end(), 0);
            reader->read_row_groups(groups, columns);
        }
    } catch (const tessaro::Error&) {
        // A clear refusal is the expected outcome for most inputs.
    }
    return 0;
}
