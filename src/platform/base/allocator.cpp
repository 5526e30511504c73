#include "platform/base/allocator.h"

#include "platform/base/core_log.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessaro {

void hand_large_buffers_back() {
#if defined(__GLIBC__)
    // A threshold set here also holds the trim threshold at its default: both stop moving.
    if (mallopt(M_MMAP_THRESHOLD, LARGE_BUFFER_BYTES) != 1)
        write_core_line(QStringLiteral("the allocator refused its large-buffer threshold; freed buffers may stay held"));
#endif
}

void release_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace tessaro
