#pragma once
// How the memory the program frees goes back to the system. The tick columns of a window, a piece
// of the look ahead or a bar cache are buffers of megabytes, allocated and freed again and again;
// glibc's allocator raises the size from which it maps such buffers on its own each time one is
// freed, and keeps every smaller freed buffer in its heaps from then on, so a process that reads
// the same window six times holds it six times over. On other systems both calls do nothing.

namespace tessaro {

// The size from which a buffer is mapped on its own and unmapped when freed, held where glibc
// starts it instead of rising: the program calls this once at its start.
inline constexpr int LARGE_BUFFER_BYTES = 128 * 1024;
void hand_large_buffers_back();

// Hands the heap memory that freed frames leave with the allocator back to the system at once.
void release_free_memory();

}  // namespace tessaro
