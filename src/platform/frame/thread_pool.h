#pragma once
// The bounded pool of worker threads on which scans decode row groups. One pool serves every
// scan of the process; a scan asks for some of its workers and its calling thread works too, so
// a scan always progresses even while other scans hold every worker.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tessaro::frame::detail {

// Worker threads of the pool (the processors the process may run on, at least 1 and at most 32).
int pool_size();

// The pool threads a run may ask for besides its calling thread, under a limit of threads that
// counts the caller too: `max_threads` when above 0, else the whole number of the environment
// variable TESSARO_FRAME_MAX_THREADS (read at each call) when it is 1 or more, else the pool's size.
int pool_workers(int max_threads);

// Runs produce(i) for i = 0 .. n - 1 on up to `workers` pool threads and the calling thread,
// and consume(i) on the calling thread in ascending order of i, each after its produce(i). At
// most `window` tasks are produced ahead of the next one to consume, which bounds what waits in
// memory. The first exception of a produce or consume stops the run (tasks not yet started are
// skipped) and is rethrown here once every started task has returned.
void run_ordered(size_t n, size_t window, int workers, const std::function<void(size_t)>& produce,
                 const std::function<void(size_t)>& consume);

// Splits [0, n) into contiguous ranges of at least `min_size` values, about one per thread, and
// runs fn(begin, end) for each on the pool and the calling thread. The first exception is
// rethrown here once every started range has returned.
void parallel_ranges(int64_t n, int64_t min_size, const std::function<void(int64_t, int64_t)>& fn);

}  // namespace tessaro::frame::detail
