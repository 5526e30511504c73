#pragma once
// The engine's one line on standard error for a fault it recovers from (a bad stored value
// replaced by its default, a step that failed after an order was booked): the prefix, the
// message and a line break, flushed at once.

#include <QString>

#include <exception>

namespace tessaro {

inline constexpr const char* CORE_LOG_PREFIX = "[Tessaro core] ";

void write_core_line(const QString& message);

// The class name of an error without its namespaces, as a core line names a caught failure.
QString exception_class_name(const std::exception& error);

}  // namespace tessaro
