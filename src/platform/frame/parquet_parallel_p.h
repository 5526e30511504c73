#pragma once
// A parallel loop for decoding and encoding row groups and column chunks, on the frame layer's
// one bounded pool of threads (shared with the scans, so reads running at once do not each
// start a thread per core).

#include "platform/frame/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <vector>

namespace tessaro::frame::parquet::detail {

// Runs fn(0) .. fn(n - 1) on up to `workers` of the pool's threads and the calling thread; stops
// handing out work after a failure and, once every started task has finished, rethrows the
// failure of the lowest index. Work is handed out in order, so every lower index has run by then:
// the error is the one a loop in order would give.
template <class F>
void parallel_for(size_t n, int workers, F&& fn) {
    if (n <= 1 || workers <= 0) {
        for (size_t i = 0; i < n; ++i) fn(i);
        return;
    }
    std::vector<std::exception_ptr> errors(n);
    std::atomic<size_t> failed_at{n};
    const auto produce = [&](size_t i) {
        if (i > failed_at.load()) return;
        try {
            fn(i);
        } catch (...) {
            errors[i] = std::current_exception();
            size_t seen = failed_at.load();
            while (i < seen && !failed_at.compare_exchange_weak(seen, i)) {
            }
        }
    };
    // Tasks are consumed in order: the first one that failed ends the run with its error.
    const auto consume = [&](size_t i) {
        if (errors[i]) std::rethrow_exception(errors[i]);
    };
    frame::detail::run_ordered(n, n, workers, produce, consume);
}

}  // namespace tessaro::frame::parquet::detail
