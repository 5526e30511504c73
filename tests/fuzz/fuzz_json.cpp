// libFuzzer target of the JSON reader and writer: any bytes, read with every option set; what
// reads must write in every output form and read back to the same value (see
// tests/support/json_round_trip.h; its findings become rows of the JSON tests' table).
#include "../support/json_round_trip.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fault =
        tessaro::json::json_round_trip_fault(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "json round trip: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
