#pragma once
// Named values of the indicators area.

namespace tessaro::indicators {

// How long one entry into plug-in code (an import, one initialize, calculate or update) may run.
inline constexpr int PLUGIN_CALL_LIMIT_MS = 5000;
// After the limit, how often the interrupt is raised again until the call returns.
inline constexpr int PLUGIN_CALL_REPEAT_MS = 200;
// Results an adapter keeps, and bar-by-bar records (one per parameter set and caller).
inline constexpr int PLUGIN_MAX_CACHE = 24;

}  // namespace tessaro::indicators
