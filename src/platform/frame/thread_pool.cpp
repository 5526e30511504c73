#include "platform/frame/thread_pool.h"

#include "platform/base/core_log.h"
#include "platform/frame/lazy_frame.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace tessaro::frame::detail {

namespace {

constexpr int MAX_POOL_THREADS = 32;

class Pool {
public:
    // The workers are started by a thread of their own: creating fifteen threads takes the
    // creator about a millisecond, which the first caller (a file being opened) spends reading
    // the footer instead.
    explicit Pool(int threads) : _size(threads) {
        _starter = std::thread([this, threads] {
            try {
                for (int i = 0; i < threads; ++i)
                    _threads.emplace_back([this] {
                        set_up_heap();
                        loop();
                    });
            } catch (const std::system_error&) {
                log_caught_failure("starting the frame worker threads");
                // Fewer workers than planned: their jobs stay queued, and every caller of
                // run_ordered produces the tasks left to it on its own thread.
            }
            _started.store(true);
            _started.notify_all();
        });
    }
    // Creating a thread maps its stack, which locks the address space for writing: parallel
    // work waits until the workers exist rather than fault in pages while they are created
    // (by then they usually do).
    void wait_until_started() const { _started.wait(false); }
    ~Pool() {
        _starter.join();
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _cv.notify_all();
        for (auto& t : _threads) t.join();
    }
    int size() const { return _size; }
    void submit(std::function<void()> job) {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
        }
        _cv.notify_one();
    }

private:
    // A thread's first allocation sets up its malloc arena, which maps and protects memory: that
    // locks the process's address space for writing and stalls every thread faulting in pages
    // meanwhile. Done as the worker starts, not inside its first decoding task.
    static void set_up_heap() {
        void* p = std::malloc(1);
        asm volatile("" : : "r"(p) : "memory");  // kept: the compiler may not drop the pair
        std::free(p);
    }

    void loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(_mutex);
                _cv.wait(lock, [this] { return _stopping || !_jobs.empty(); });
                if (_stopping && _jobs.empty()) return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            job();
        }
    }
    std::mutex _mutex;
    std::condition_variable _cv;
    std::deque<std::function<void()>> _jobs;
    const int _size;
    std::vector<std::thread> _threads;  // filled by _starter alone, read after it is joined
    std::thread _starter;
    std::atomic<bool> _started{false};
    bool _stopping = false;
};

// The processors this process may run on (fewer than the machine's when it is confined to some
// of them, as in a container or under taskset): more threads than that would only take turns.
int usable_processors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    return int(std::thread::hardware_concurrency());
}

Pool& pool() {
    static Pool instance(std::clamp(usable_processors(), 1, MAX_POOL_THREADS));
    return instance;
}

// State of one run, shared with the pool jobs so that a job that starts after the run ended
// finds it stopped and leaves at once.
struct Run {
    std::mutex mutex;
    std::condition_variable cv;
    size_t n = 0;
    size_t window = 0;
    size_t next_start = 0;
    size_t next_consume = 0;
    std::vector<uint8_t> done;
    int running = 0;  // jobs inside produce
    bool stop = false;
    std::exception_ptr error;
    const std::function<void(size_t)>* produce = nullptr;

    bool can_start() const { return !stop && next_start < n && next_start < next_consume + window; }

    // Produces one task with the lock held on entry and on return.
    void produce_one(std::unique_lock<std::mutex>& lock) {
        const size_t i = next_start++;
        lock.unlock();
        std::exception_ptr failure;
        try {
            (*produce)(i);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure) {
            if (!error) error = failure;
            stop = true;
        }
        done[i] = 1;
        cv.notify_all();
    }

    void work() {
        std::unique_lock lock(mutex);
        if (stop) return;
        ++running;
        for (;;) {
            cv.wait(lock, [this] { return stop || next_start >= n || can_start(); });
            if (!can_start()) break;
            produce_one(lock);
        }
        --running;
        cv.notify_all();
    }
};

}  // namespace

int pool_size() { return pool().size(); }

void run_ordered(size_t n, size_t window, int workers, const std::function<void(size_t)>& produce,
                 const std::function<void(size_t)>& consume) {
    if (n == 0) return;
    auto run = std::make_shared<Run>();
    run->n = n;
    run->window = std::max<size_t>(window, 1);
    run->done.assign(n, 0);
    run->produce = &produce;
    const int helpers = std::clamp(workers, 0, std::min(pool_size(), int(n) - 1));
    if (helpers > 0) pool().wait_until_started();
    for (int k = 0; k < helpers; ++k) pool().submit([run] { run->work(); });

    std::unique_lock lock(run->mutex);
    for (size_t i = 0; i < n && !run->stop; ++i) {
        while (!run->done[i] && !run->stop) {
            // Rather than wait, the calling thread produces the next task itself.
            if (run->can_start()) run->produce_one(lock);
            else run->cv.wait(lock);
        }
        if (run->stop) break;
        lock.unlock();
        try {
            consume(i);
        } catch (...) {
            lock.lock();
            if (!run->error) run->error = std::current_exception();
            run->stop = true;
            break;
        }
        lock.lock();
        ++run->next_consume;
        run->cv.notify_all();
    }
    run->stop = true;
    run->cv.notify_all();
    run->cv.wait(lock, [&] { return run->running == 0; });
    if (run->error) std::rethrow_exception(run->error);
}

void parallel_ranges(int64_t n, int64_t min_size, const std::function<void(int64_t, int64_t)>& fn) {
    if (n <= 0) return;
    const int64_t by_size = n / std::max<int64_t>(min_size, 1);
    const int64_t ranges = std::clamp<int64_t>(by_size, 1, int64_t(pool_size()) + 1);
    if (ranges == 1) {
        fn(0, n);
        return;
    }
    const auto begin_of = [&](int64_t k) { return n * k / ranges; };
    run_ordered(
        size_t(ranges), size_t(ranges), int(ranges) - 1,
        [&](size_t k) { fn(begin_of(int64_t(k)), begin_of(int64_t(k) + 1)); }, [](size_t) {});
}

int pool_workers(int max_threads) {
    int limit = max_threads;
    if (limit <= 0) {
        bool ok = false;
        limit = qEnvironmentVariableIntValue(MAX_THREADS_ENV, &ok);
        if (!ok || limit <= 0) limit = pool_size();
    }
    return std::clamp(limit - 1, 0, pool_size());
}

}  // namespace tessaro::frame::detail
