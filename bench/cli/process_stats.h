#pragma once
// Wall time and resident memory of the running tool, for the commands that report them.

#include <chrono>
#include <fstream>
#include <string>

namespace tessaro::bench {

inline double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Resident memory now ("VmRSS:") or at its peak ("VmHWM:"), in KiB.
inline long resident_kib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return 0;
}

}  // namespace tessaro::bench
