#pragma once
// The program-wide random generator, seeded once from std::random_device. Tests replace it
// with a scripted source through ScopedRandom.

#include <cstdint>
#include <random>

namespace tessaro {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Uniform in [0, 1).
    virtual double random() = 0;
    // Uniform in [a, b].
    virtual double uniform(double a, double b) { return a + (b - a) * random(); }
    // Normal distribution with mean mu and standard deviation sigma.
    virtual double gauss(double mu, double sigma) = 0;
    // Uniform whole number in [a, b].
    virtual int64_t randint(int64_t a, int64_t b) = 0;
    // 64 random bits.
    virtual uint64_t bits64() = 0;
};

// The generator every area draws from.
RandomSource& program_random();

// A Mersenne-twister source; the program's default, also useful seeded in tests.
class EngineRandom final : public RandomSource {
public:
    EngineRandom();  // seeded from std::random_device
    explicit EngineRandom(uint64_t seed) : _engine(seed) {}
    double random() override;
    double gauss(double mu, double sigma) override;
    int64_t randint(int64_t a, int64_t b) override;
    uint64_t bits64() override { return _engine(); }

private:
    std::mt19937_64 _engine;
};

class ScopedRandom {
public:
    explicit ScopedRandom(RandomSource& source);
    ~ScopedRandom();
    ScopedRandom(const ScopedRandom&) = delete;
    ScopedRandom& operator=(const ScopedRandom&) = delete;

private:
    RandomSource* _previous;
};

}  // namespace tessaro
