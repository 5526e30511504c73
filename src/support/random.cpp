#include "support/random.h"

#include <atomic>
#include <mutex>

namespace tessaro {

namespace {

// The default source is shared by every thread, so draws are serialised.
class LockedRandom final : public RandomSource {
public:
    double random() override { std::lock_guard lock(_mutex); return _inner.random(); }
    double gauss(double mu, double sigma) override { std::lock_guard lock(_mutex); return _inner.gauss(mu, sigma); }
    int64_t randint(int64_t a, int64_t b) override { std::lock_guard lock(_mutex); return _inner.randint(a, b); }
    uint64_t bits64() override { std::lock_guard lock(_mutex); return _inner.bits64(); }

private:
    std::mutex _mutex;
    EngineRandom _inner;
};

std::atomic<RandomSource*> g_random{nullptr};

RandomSource& default_source() {
    static LockedRandom source;
    return source;
}

}  // namespace

EngineRandom::EngineRandom() {
    std::random_device device;
    std::seed_seq seq{device(), device(), device(), device()};
    _engine.seed(seq);
}

double EngineRandom::random() { return std::uniform_real_distribution<double>(0.0, 1.0)(_engine); }

double EngineRandom::gauss(double mu, double sigma) { return std::normal_distribution<double>(mu, sigma)(_engine); }

int64_t EngineRandom::randint(int64_t a, int64_t b) { return std::uniform_int_distribution<int64_t>(a, b)(_engine); }

RandomSource& program_random() {
    RandomSource* source = g_random.load(std::memory_order_acquire);
    return source ? *source : default_source();
}

ScopedRandom::ScopedRandom(RandomSource& source) : _previous(g_random.exchange(&source)) {}
ScopedRandom::~ScopedRandom() { g_random.store(_previous); }

}  // namespace tessaro
