// libFuzzer target of the workspace reader: any bytes as a stored workspace file are either not
// taken, or taken and saved as the program saves them, and then read back to the same value
// (see tests/persistence/workspace_round_trip.h; its findings become rows of the workspace
// file's tests).
#include "../persistence/workspace_round_trip.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QTemporaryDir folder;
    const std::string fault = tessaro::workspace_round_trip_fault(
        std::string_view(reinterpret_cast<const char*>(data), size), folder.path());
    if (!fault.empty()) {
        std::fprintf(stderr, "workspace round trip: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
