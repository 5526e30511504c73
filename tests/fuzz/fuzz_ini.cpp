// libFuzzer target of the INI reader: any bytes, read in every file's dialect (see
// ini_round_trip.h for the property; its findings are replayed by tests/platform/ini).
#include "../platform/ini/ini_round_trip.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!tessaro::ini::ini_round_trip_fault(bytes).empty()) std::abort();
    return 0;
}
