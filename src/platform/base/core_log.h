#pragma once
// The engine's one line on standard error for a fault it recovers from (a bad stored value
// replaced by its default, a step that failed after an order was booked): the prefix, the
// message and a line break, flushed at once.

#include <QString>

#include <exception>

namespace tessaro {

inline constexpr const char* CORE_LOG_PREFIX = "[Tessaro core] ";

void write_core_line(const QString& message);

// What a caught exception says: its kind ("Error" for tessaro::Error, the class name of any other
// std::exception without its namespaces, "unknown" for anything else) and its text.
struct CaughtFailure {
    QString kind;
    QString text;
};
CaughtFailure describe_failure(const std::exception_ptr& error);
// The class name of a std::exception without its namespaces: the kind a core line names.
QString exception_class_name(const std::exception& error);
// Only the text: what a std::exception says, "unknown error" for anything else (and for none).
QString failure_text(const std::exception_ptr& error);

// How many different failures of one member are written before the rest are only counted; a
// failure whose text changes every time (a time, a count) cannot flood standard error.
inline constexpr int MAX_LOGGED_FAILURES_PER_MEMBER = 8;

// For a failure the program goes on after: "<member> failed: <kind>: <text>" through
// write_core_line, the first time `member` fails with that kind and text; a repeat writes nothing.
// Past MAX_LOGGED_FAILURES_PER_MEMBER different failures of one member, one last line says that
// further ones are not shown. Never throws; safe from any thread. The first form reads the
// exception being handled and belongs inside a catch block.
void log_caught_failure(const char* member);
void log_caught_failure(const char* member, const std::exception_ptr& error);

// "<scope>: <class>: <text>" through write_core_line, for a reporter that keeps its own pace (a
// refresh that may fail on every replay step writes at most once per interval). Never throws: a
// line that cannot be written is dropped rather than reaching the step that failed.
void write_failure_line(const QString& scope, const std::exception& error) noexcept;
// The same for whatever was thrown: "<scope>: <kind>: <text>" as describe_failure names them.
void write_failure_line(const QString& scope, const std::exception_ptr& error) noexcept;

// Forgets which failures were written (tests that look for a line start from here).
void forget_logged_failures();

}  // namespace tessaro
