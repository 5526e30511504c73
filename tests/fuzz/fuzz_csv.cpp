// libFuzzer target of the CSV reader and the time formats: any bytes either read as a table of
// text columns of one length, or fail with tessaro::Error; every value then goes through the
// time formats without fault.
#include "platform/base/error.h"
#include "platform/frame/cast.h"
#include "platform/frame/csv.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessaro::frame;
    static const std::vector<TimeFormat> formats{TimeFormat("%Y-%m-%d %H:%M:%S"), TimeFormat("%Y-%m-%d %H:%M:%S.%f%z"),
                                                 TimeFormat("%Y-%m-%dT%H:%M:%S.%f")};
    FramePtr frame;
    try {
        frame = parse_csv(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.csv");
    } catch (const tessaro::Error&) {
        return 0;
    }
    for (const auto& c : frame->columns()) {
        if (c.type().id != TypeId::Text || c.size() != frame->height()) std::abort();
        const Column times = parse_datetime(c, formats, TimeUnit::Nanoseconds);
        if (times.size() != c.size()) std::abort();
        (void)cast(c, DataType::float64());
    }
    return 0;
}
