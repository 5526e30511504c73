#pragma once
// The process preparation every role of the program runs first, before any Qt object exists:
// the allocator's large-buffer threshold, the shell identity, the multimedia log rule and the frame
// engine's thread limit.

#include <QString>

#include <optional>

namespace tessaro {

inline constexpr const char* APP_USER_MODEL_ID = "Tessaro Pro.Tessaro - Trading Simulator";
inline constexpr const char* QT_LOGGING_RULES_VALUE = "qt.multimedia.*=false";
// The processor count assumed when the system reports none.
inline constexpr int FALLBACK_CPU_COUNT = 4;

// The thread limit written for `cpu_count` processors (none or zero: the fallback count).
QString frame_thread_limit_for(std::optional<int> cpu_count);

// What the preparation did: the processor count it used, when it computed the limit.
struct StartupEnvironment {
    std::optional<int> _cpu_count;
};

// Sets the allocator to hand freed large buffers back to the system, writes QT_LOGGING_RULES
// (always) and the frame engine's thread limit (only when absent).
// Standard output and error stay as they are, so a failed start can say why.
StartupEnvironment prepare_startup_environment();

}  // namespace tessaro
