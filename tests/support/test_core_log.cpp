// The line a recovered failure leaves on standard error: the member, the kind and text of each
// type of exception, written once per failure, with a bound on the lines of one member.

#include "platform/base/core_log.h"
#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tessaro {
namespace {

// Not derived from std::exception, so it offers no text to read and has to be reported as unknown.
struct Odd {};

// Really throws the value, because std::current_exception returns a pointer to it only while a
// handler is running. The object is thrown as type E, so an out_of_range keeps its own kind in the
// log.
template <typename E>
std::exception_ptr thrown(E error) {
    try {
        throw error;
    } catch (...) {
        return std::current_exception();
    }
}

// Returns whatever the callback wrote to standard error. GoogleTest allows one capture at a time,
// so calls must not be nested, and the callback must not let an exception out or the capture stays
// open.
std::string logged(const std::function<void()>& run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

// The record of failures already written outlasts a test. It is cleared before each test so that
// no expected line is held back, and after it so that later tests start afresh.
class CaughtFailureLog : public testing::Test {
protected:
    void SetUp() override { forget_logged_failures(); }
    void TearDown() override { forget_logged_failures(); }
};

TEST_F(CaughtFailureLog, EachTypeOfExceptionGivesItsKindAndText) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* line;
        const char* text;  // the text alone, as a message to the trader quotes it
    };
    // All rows report under the member "save" without clearing the record, so their order matters:
    // the last row is silent only because the one before it was written first.
    const Case cases[] = {
        {"error", thrown(Error(QString::fromUtf8("Không ghi được tệp"))),
         "[Tessaro core] save failed: Error: Không ghi được tệp\n", "Không ghi được tệp"},
        {"std", thrown(std::out_of_range("index 7")), "[Tessaro core] save failed: out_of_range: index 7\n",
         "index 7"},
        {"unknown", thrown(Odd{}), "[Tessaro core] save failed: unknown: an exception of unknown type\n",
         "unknown error"},
        {"int", thrown(42), "", "unknown error"},  // the same kind and text as the previous row: nothing more
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logged([&] { log_caught_failure("save", c.error); }), c.line) << c.name;
        EXPECT_EQ(failure_text(c.error), QString::fromUtf8(c.text)) << c.name;
    }
    // The two functions answer a null pointer differently: one says there is no exception, the
    // other gives the general text.
    EXPECT_EQ(describe_failure(nullptr).text, "no exception");
    EXPECT_EQ(failure_text(nullptr), "unknown error");
}

TEST_F(CaughtFailureLog, OnceForEachMemberAndFailure) {
    const std::string log = logged([] {
        for (int i = 0; i < 3; ++i) {
            try {
                throw Error("disk full");
            } catch (...) {
                // Without a second argument the exception being handled is used, so these calls
                // belong inside the handler. Three passes through the loop leave one line for each
                // of the two members.
                log_caught_failure("A::save");
                log_caught_failure("B::load");
            }
        }
        log_caught_failure("A::save", thrown(Error("read only")));
        log_caught_failure("A::save", thrown(std::runtime_error("disk full")));  // another kind
    });
    EXPECT_EQ(log,
              "[Tessaro core] A::save failed: Error: disk full\n"
              "[Tessaro core] B::load failed: Error: disk full\n"
              "[Tessaro core] A::save failed: Error: read only\n"
              "[Tessaro core] A::save failed: runtime_error: disk full\n");
    // Once the record is cleared, a failure that was written before is written again.
    forget_logged_failures();
    EXPECT_EQ(logged([] { log_caught_failure("B::load", thrown(Error("disk full"))); }),
              "[Tessaro core] B::load failed: Error: disk full\n");
}

TEST_F(CaughtFailureLog, AMemberWhoseTextKeepsChangingStopsAfterItsBound) {
    const std::string log = logged([] {
        // Each text is new, so repetition alone would stop none of them. The bound lets the first
        // ones through, then a single notice is written and the rest stay silent.
        for (int i = 0; i < MAX_LOGGED_FAILURES_PER_MEMBER + 5; ++i)
            log_caught_failure("tick", thrown(Error("at step " + std::to_string(i))));
        // A full member stays silent, while another member has a count of its own and still gets
        // its line.
        log_caught_failure("tick", thrown(Error("at step 0")));
        log_caught_failure("other", thrown(Error("at step 0")));
    });
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(log.substr(start, end - start));
    // The lines up to the bound, one notice for "tick" and one line for "other" make the bound
    // plus 2.
    ASSERT_EQ(lines.size(), size_t(MAX_LOGGED_FAILURES_PER_MEMBER + 2)) << log;
    EXPECT_EQ(lines[size_t(MAX_LOGGED_FAILURES_PER_MEMBER) - 1],
              "[Tessaro core] tick failed: Error: at step " + std::to_string(MAX_LOGGED_FAILURES_PER_MEMBER - 1));
    EXPECT_EQ(lines[size_t(MAX_LOGGED_FAILURES_PER_MEMBER)],
              "[Tessaro core] tick failed again; further failures of it are not shown");
    EXPECT_EQ(lines.back(), "[Tessaro core] other failed: Error: at step 0");
}

TEST_F(CaughtFailureLog, ThreadsReportingTogetherWriteEachFailureOnce) {
    const std::string log = logged([] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([] {
                // Four threads make 800 reports of one failure. Only one line may come out, so
                // looking up the record and adding to it must act as one step across threads.
                for (int i = 0; i < 200; ++i) log_caught_failure("worker", thrown(Error("stopped")));
            });
        // The threads must end before the callback returns, because the captured text is read
        // right after that.
        for (std::thread& thread : threads) thread.join();
    });
    EXPECT_EQ(log, "[Tessaro core] worker failed: Error: stopped\n");
}

}  // namespace
}  // namespace tessaro
