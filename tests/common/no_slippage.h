#pragma once
// Random sources of fixed draws for the fills: none that slips (every order filled and closed at
// its quote), and one whose every slip has one size and one direction.

#include "support/random.h"

namespace tessaro::test {

class NoSlippage final : public RandomSource {
public:
    double random() override { return 0.99; }
    double gauss(double, double) override { return 0.0; }
    int64_t randint(int64_t a, int64_t) override { return a; }
    uint64_t bits64() override { return 0; }
};

// A fill's two draws, the same at every call: the size of the slippage and whether it goes
// against the trader (a uniform draw below the adverse probability does).
class FixedSlippage final : public RandomSource {
public:
    FixedSlippage(double magnitude, bool adverse) : _magnitude(magnitude), _uniform(adverse ? 0.0 : 0.999) {}
    double random() override { return _uniform; }
    double gauss(double, double) override { return _magnitude; }
    int64_t randint(int64_t a, int64_t) override { return a; }
    uint64_t bits64() override { return 0; }

private:
    double _magnitude, _uniform;
};

}  // namespace tessaro::test
