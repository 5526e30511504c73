// The requests to end the program, SIGTERM and SIGINT, raised in this process: the watch turns
// them into one call on its thread, however many come, and puts back the handlers it found.
#include "platform/desktop/termination_watch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

#ifndef Q_OS_WIN
#include <csignal>
#endif

namespace tessaro::desktop {
namespace {

#ifndef Q_OS_WIN

// Only a hang reaches this bound: raise() returns once the handler has written its byte.
constexpr int HANG_BOUND_MS = 10000;
// Rounds of event processing after which a pending request would have been delivered.
constexpr int SETTLE_ROUNDS = 5;

volatile std::sig_atomic_t g_own_handler_calls = 0;
extern "C" void own_handler(int) { g_own_handler_calls = g_own_handler_calls + 1; }

using Handler = void (*)(int);

Handler handler_of(int signal_number) {
    struct sigaction current {};
    sigaction(signal_number, nullptr, &current);
    return current.sa_handler;
}

void set_handler(int signal_number, Handler handler) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

void process_until(const std::function<bool()>& done) {
    const QDeadlineTimer bound(HANG_BOUND_MS);
    while (!done() && !bound.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void settle() {
    for (int i = 0; i < SETTLE_ROUNDS; ++i) QCoreApplication::processEvents();
}

class TerminationWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        _term = handler_of(SIGTERM);
        _int = handler_of(SIGINT);
    }
    void TearDown() override {
        set_handler(SIGTERM, _term);
        set_handler(SIGINT, _int);
    }

private:
    Handler _term = SIG_DFL;
    Handler _int = SIG_DFL;
};

// A second signal comes while the first request's call runs (as it does while the close saves,
// its question box running events) and one more after: the call is made once. A signal ignored
// from the start stays ignored, and the watch's end puts back what it found.
TEST_F(TerminationWatchTest, ManySignalsMakeOneCallAndTheHandlersFoundComeBack) {
    struct Case {
        const char* name;
        int signal_number;
        Handler found;
        int calls;
    };
    const Case cases[] = {
        {"SIGTERM over the default", SIGTERM, SIG_DFL, 1},
        {"SIGINT over the default", SIGINT, SIG_DFL, 1},
        {"SIGTERM over a handler of the program's own", SIGTERM, own_handler, 1},
        {"SIGINT ignored from the start", SIGINT, SIG_IGN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_handler(c.signal_number, c.found);
        int calls = 0;
        {
            TerminationWatch watch([&] {
                ++calls;
                std::raise(c.signal_number);
                settle();
            });
            ASSERT_TRUE(watch.installed());
            EXPECT_EQ(handler_of(c.signal_number) == c.found, c.found == SIG_IGN) << "only an ignored signal is left alone";
            std::raise(c.signal_number);
            if (c.calls > 0) process_until([&] { return calls > 0; });
            settle();
            std::raise(c.signal_number);
            settle();
            EXPECT_EQ(calls, c.calls);
        }
        EXPECT_EQ(handler_of(c.signal_number), c.found);
        if (c.found == own_handler) {
            g_own_handler_calls = 0;
            std::raise(c.signal_number);
            EXPECT_EQ(g_own_handler_calls, 1) << "the program's own handler answers again";
        }
    }
}

// The desktop session's end takes the one request first: a signal after it makes no call.
TEST_F(TerminationWatchTest, ARequestClaimedElsewhereIsTheOneRequest) {
    int calls = 0;
    TerminationWatch watch([&] { ++calls; });
    ASSERT_TRUE(watch.installed());
    EXPECT_TRUE(watch.claim());
    EXPECT_FALSE(watch.claim());
    std::raise(SIGTERM);
    settle();
    EXPECT_EQ(calls, 0);
    // One watch at a time: a second one installs nothing and leaves the first in place.
    TerminationWatch second([] {});
    EXPECT_FALSE(second.installed());
    EXPECT_NE(handler_of(SIGTERM), SIG_DFL);
}

#endif

}  // namespace
}  // namespace tessaro::desktop
