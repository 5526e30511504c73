#pragma once
// Sub-commands of the tessaro_bench tool. Each cli/cmd_*.cpp registers its commands with
// TESSARO_BENCH_COMMAND; main() dispatches on the first argument.

#include <functional>
#include <string>
#include <vector>

namespace tessaro::bench {

struct Command {
    std::string name;
    std::string usage;
    std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<Command>& commands();

struct CommandRegistrar {
    CommandRegistrar(std::string name, std::string usage, std::function<int(const std::vector<std::string>&)> run) {
        commands().push_back({std::move(name), std::move(usage), std::move(run)});
    }
};

}  // namespace tessaro::bench

#define TESSARO_BENCH_CONCAT2(a, b) a##b
#define TESSARO_BENCH_CONCAT(a, b) TESSARO_BENCH_CONCAT2(a, b)
#define TESSARO_BENCH_COMMAND(name, usage, fn) \
    static ::tessaro::bench::CommandRegistrar TESSARO_BENCH_CONCAT(tessaro_bench_cmd_, __LINE__)(name, usage, fn)
