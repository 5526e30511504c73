#pragma once
// The HTML5 named character references, generated at build time from the standard's public list.

#include <span>

namespace tessaro::html::detail {

struct NamedReference {
    const char* name;   // with its closing ";" where the name has one (legacy names have none)
    char32_t first;     // the one or two code points the reference stands for
    char32_t second;    // 0 when there is only one
};

// Sorted by name in ASCII order.
extern const std::span<const NamedReference> NAMED_REFERENCES;

}  // namespace tessaro::html::detail
