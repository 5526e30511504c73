#pragma once
// What may come before a run of equal values that a rolling window must forget entirely: a spike,
// a larger spike and a long random walk, by name.

#include <random>
#include <utility>
#include <vector>

namespace tessaro::test {

inline const std::vector<std::pair<const char*, std::vector<double>>>& histories_before_a_flat_run() {
    static const auto histories = [] {
        std::mt19937 rng(11);
        std::normal_distribution<double> step(0, 1);
        std::vector<double> walk;
        for (double p = 2000; walk.size() < 300'000; p += step(rng)) walk.push_back(p);
        return std::vector<std::pair<const char*, std::vector<double>>>{
            {"a spike", {2000.37, 2000.41, 2000.29, 987654.32, 2000.33}},
            {"a larger spike", {2000.37, 2000.41, 2000.29, 98765432.1, 2000.33}},
            {"a long walk", std::move(walk)},
        };
    }();
    return histories;
}

}  // namespace tessaro::test
