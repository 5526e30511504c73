#pragma once
// Memory for column values that the caller fills completely: not zero-filled, and for large
// buffers aligned to and advised for huge pages, so that filling them costs few page faults.

#include <cstddef>
#include <memory>

namespace tessaro::frame::detail {

// Fails with std::bad_alloc.
std::shared_ptr<void> allocate_uninitialized(size_t bytes);

}  // namespace tessaro::frame::detail
