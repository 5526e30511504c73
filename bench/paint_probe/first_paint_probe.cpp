// Preloaded into the real program by bench/run_first_paint.sh to time its start to the first chart
// paint without a hook in the program itself. The program creates its first audio output right after
// the first paint of a chart has reached the screen (the welcome sound waits for it), so the first
// call of QAudioOutput's constructor marks that moment. The probe writes the wall clock in
// nanoseconds to the file TESSARO_PAINT_PROBE_FILE names, once, and hands the call on unchanged.
// It removes LD_PRELOAD at load so that no child process carries it.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

std::atomic<bool> marked{false};
const char* probe_file = nullptr;

__attribute__((constructor)) void take_settings() {
    probe_file = getenv("TESSARO_PAINT_PROBE_FILE");
    unsetenv("LD_PRELOAD");
}

void mark() {
    if (marked.exchange(true) || !probe_file) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char line[64];
    const int size = snprintf(line, sizeof line, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    const int fd = open(probe_file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    if (write(fd, line, size_t(size)) != size) perror("first_paint_probe: write");
    close(fd);
}

}  // namespace

// QAudioOutput::QAudioOutput(QObject*), the complete-object constructor.
extern "C" void _ZN12QAudioOutputC1EP7QObject(void* self, void* parent) {
    using Ctor = void (*)(void*, void*);
    static const Ctor next = reinterpret_cast<Ctor>(dlsym(RTLD_NEXT, "_ZN12QAudioOutputC1EP7QObject"));
    mark();
    if (!next) {
        fputs("first_paint_probe: the real QAudioOutput constructor was not found\n", stderr);
        abort();
    }
    next(self, parent);
}
