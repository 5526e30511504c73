/*
 * Turns exceptions into single lines on standard error and keeps a process-wide memory so that a
 * failure repeating under one member does not fill the output. The reporters that take an
 * exception_ptr pass it to describe_failure, which rethrows it to learn its kind and text, and
 * write_core_line puts out the finished line. Only log_caught_failure consults the memory, under
 * its mutex; write_failure_line writes on each call and leaves pacing to its caller.
 */
#include "platform/base/core_log.h"

#include "platform/base/error.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>

namespace tessaro {

void write_core_line(const QString& message) {
    // The line is built whole, break included, and handed over in one fwrite, so lines from
    // several threads do not mix within each other.
    const QByteArray line = (QLatin1StringView(CORE_LOG_PREFIX) + message + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

QString exception_class_name(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    // With no buffer given, __cxa_demangle returns memory from malloc, so the pointer must release
    // it with free, not delete.
    const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                           std::free);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    // "std::out_of_range" gives "out_of_range"; a name without "::" is returned whole.
    const qsizetype cut = name.lastIndexOf(QLatin1String("::"));
    return cut >= 0 ? name.mid(cut + 2) : name;
}

void write_failure_line(const QString& scope, const std::exception& error) noexcept {
    try {
        write_core_line(scope + QStringLiteral(": ") + exception_class_name(error) + QStringLiteral(": ") +
                        QString::fromUtf8(error.what()));
    } catch (...) {
        // Out of memory while reporting: nothing is left to write with.
        return;
    }
}

void write_failure_line(const QString& scope, const std::exception_ptr& error) noexcept {
    try {
        const CaughtFailure failure = describe_failure(error);
        write_core_line(scope + QStringLiteral(": ") + failure.kind + QStringLiteral(": ") + failure.text);
    } catch (...) {
        return;
    }
}

namespace {

struct FailureMemory {
    std::mutex lock;
    // Per member: the (kind, text) pairs written so far.
    std::map<std::string, std::set<std::pair<QString, QString>>> written;
};

// Lives as long as the process: a thread may still report while the program's statics go.
FailureMemory& failure_memory() {
    static FailureMemory& memory = *new FailureMemory;
    return memory;
}

}  // namespace

CaughtFailure describe_failure(const std::exception_ptr& error) {
    if (!error) return {QStringLiteral("unknown"), QStringLiteral("no exception")};
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        // Must stay ahead of the std::exception handler, which would also catch an Error. A class
        // derived from Error is reported as "Error" too, not by its own name.
        return {QStringLiteral("Error"), e.message()};
    } catch (const std::exception& e) {
        return {exception_class_name(e), QString::fromUtf8(e.what())};
    } catch (...) {
        return {QStringLiteral("unknown"), QStringLiteral("an exception of unknown type")};
    }
}

QString failure_text(const std::exception_ptr& error) {
    if (!error) return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Outside a handler current_exception is null, and the line then reads "unknown: no exception".
void log_caught_failure(const char* member) { log_caught_failure(member, std::current_exception()); }

void log_caught_failure(const char* member, const std::exception_ptr& error) {
    try {
        const CaughtFailure failure = describe_failure(error);
        const std::string name = member ? member : "?";
        const QString shown = QString::fromUtf8(name.c_str());
        QString line;
        {
            // The lock covers only the memory. The line is written after this block, so a slow
            // standard error does not hold up other threads that report.
            FailureMemory& memory = failure_memory();
            const std::lock_guard<std::mutex> guard(memory.lock);
            auto& seen = memory.written[name];
            std::pair<QString, QString> key{failure.kind, failure.text};
            // Comes before the limit check: a failure already written stays silent and cannot set
            // off the last line.
            if (seen.count(key)) return;
            // With a limit of 8, the first eight different failures are stored and written. The
            // ninth finds size 8 and adds the empty pair, making 9, so a tenth falls to the silent
            // branch.
            if (seen.size() < size_t(MAX_LOGGED_FAILURES_PER_MEMBER)) {
                seen.insert(std::move(key));
                line = shown + QStringLiteral(" failed: ") + failure.kind + QStringLiteral(": ") + failure.text;
            } else if (seen.size() == size_t(MAX_LOGGED_FAILURES_PER_MEMBER)) {
                seen.emplace();  // an empty kind, which no failure has: the last line is written
                line = shown + QStringLiteral(" failed again; further failures of it are not shown");
            } else {
                return;
            }
        }
        write_core_line(line);
    } catch (...) {
        // Out of memory while reporting: the failure stays unreported rather than escaping a
        // handler that promised to go on.
        return;
    }
}

void forget_logged_failures() {
    FailureMemory& memory = failure_memory();
    const std::lock_guard<std::mutex> guard(memory.lock);
    // Members that had reached their limit start again from zero.
    memory.written.clear();
}

}  // namespace tessaro
