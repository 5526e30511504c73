// tessaro_bench: command-line measurements of the program's engines (see `tessaro_bench help`).
#include "cli/command.h"

#include <QCoreApplication>

#include <cstdio>

namespace tessaro::bench {

// The list is a function-local static, built on the first call, so registrars running during
// static initialisation in other source files can add to it before main() starts, whatever order
// those files initialise in.
std::vector<Command>& commands() {
    static std::vector<Command> list;
    return list;
}

}  // namespace tessaro::bench

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    using tessaro::bench::commands;
    if (argc < 2 || std::string(argv[1]) == "help" || std::string(argv[1]) == "--help") {
        std::printf("usage: tessaro_bench COMMAND [ARGS]\n\ncommands:\n");
        for (const auto& c : commands()) std::printf("  %s\n", c.usage.c_str());
        // Asking for help is a success (0); giving no command is a usage error (2), the same code
        // an unknown command gets below.
        return argc < 2 ? 2 : 0;
    }
    const std::string name = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& c : commands())
        if (c.name == name) return c.run(args);
    std::fprintf(stderr, "tessaro_bench: unknown command '%s'\n", name.c_str());
    return 2;
}
