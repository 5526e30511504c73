// Stands in for the intro helper in the launch tests: called as the real helper is
// ("--tsr-startup-video-helper VIDEO READY DONE"), it reads what to do from VIDEO:
//   ready  write the ready flag, then end once the done flag exists (at most 20 s)
//   exit   end at once without a flag
//   hang   write nothing and end after at most 20 s
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 5 || std::strcmp(argv[1], "--tsr-startup-video-helper") != 0) return 2;
    const char* mode = argv[2];
    const std::filesystem::path ready = argv[3], done = argv[4];
    if (std::strcmp(mode, "exit") == 0) return 0;
    if (std::strcmp(mode, "ready") == 0) {
        if (FILE* f = std::fopen(ready.c_str(), "wb")) {
            std::fputs("1", f);
            std::fclose(f);
        }
    }
    for (int i = 0; i < 2000; ++i) {
        if (std::strcmp(mode, "ready") == 0 && std::filesystem::exists(done)) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
