#pragma once
// Named values of the indicators area.

namespace tessaro::indicators {

// How long one entry into plug-in code (an import, one initialize, calculate or update) may run.
inline constexpr int PLUGIN_CALL_LIMIT_MS = 5000;
// After the limit, how often the interrupt is raised again until the call returns.
inline constexpr int PLUGIN_CALL_REPEAT_MS = 200;
// The message of a plug-in call stopped at the limit, and of one left behind there.
inline constexpr const char* PLUGIN_CALL_LIMIT_TEXT = "Plugin chạy quá 5 giây";
// Results an adapter keeps, and bar-by-bar records (one per parameter set and caller).
inline constexpr int PLUGIN_MAX_CACHE = 24;

// A Sunday whose first bar opens at or after this hour is the start of Monday's trading day
// (pivot periods).
inline constexpr int SUNDAY_EVENING_SESSION_HOUR = 12;

}  // namespace tessaro::indicators
