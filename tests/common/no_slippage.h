#pragma once
// A random source that fills and closes every order at its quote: a normal draw of zero size.

#include "support/random.h"

namespace tessaro::test {

class NoSlippage final : public RandomSource {
public:
    double random() override { return 0.99; }
    double gauss(double, double) override { return 0.0; }
    int64_t randint(int64_t a, int64_t) override { return a; }
    uint64_t bits64() override { return 0; }
};

}  // namespace tessaro::test
