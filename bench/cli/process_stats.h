#pragma once
// Wall time, processor time and resident memory of the running tool, for the commands that
// report them.

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <string>

namespace tessaro::bench {

inline double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// User and system processor time of the whole process (every thread) so far, in milliseconds.
struct CpuTimes {
    double user_ms = 0.0;
    double system_ms = 0.0;

    static CpuTimes now() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
        return {ms(usage.ru_utime), ms(usage.ru_stime)};
    }
    CpuTimes operator-(const CpuTimes& earlier) const {
        return {user_ms - earlier.user_ms, system_ms - earlier.system_ms};
    }
};

// Resident memory now ("VmRSS:") or at its peak ("VmHWM:"), in KiB.
inline long resident_kib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return 0;
}

}  // namespace tessaro::bench
