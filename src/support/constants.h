#pragma once
// Constants of the support area.

namespace tessaro {

// The deepest nesting of objects and arrays a JSON text may have, read or written. Reading and
// writing recurse once per level, so a bound keeps a hostile file from exhausting the stack; the
// program's own files nest a handful of levels.
inline constexpr int JSON_MAX_DEPTH = 512;

}  // namespace tessaro
