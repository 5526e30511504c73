#pragma once
// A bounded parallel loop for decoding and encoding row groups and column chunks.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaro::frame::parquet::detail {

// Runs fn(0) .. fn(n - 1) on at most one thread per core; stops handing out work after a
// failure and, once every thread has finished, rethrows the failure of the lowest index. Work is
// handed out in order, so every lower index has run by then: the error is the one a loop in
// order would give.
template <class F>
void parallel_for(size_t n, F&& fn) {
    const size_t threads = std::min<size_t>(n, std::max(1u, std::thread::hardware_concurrency()));
    if (threads <= 1) {
        for (size_t i = 0; i < n; ++i) fn(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    size_t error_index = n;
    std::mutex error_mutex;
    auto work = [&] {
        while (!failed.load()) {
            const size_t i = next.fetch_add(1);
            if (i >= n) return;
            try {
                fn(i);
            } catch (...) {
                std::lock_guard lock(error_mutex);
                if (i < error_index) {
                    error = std::current_exception();
                    error_index = i;
                }
                failed = true;
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    if (error) std::rethrow_exception(error);
}

}  // namespace tessaro::frame::parquet::detail
