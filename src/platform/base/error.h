#pragma once
// The one exception type that crosses an area boundary: it carries the exact text of the
// failure, as the user or the caller is meant to see it.

#include <QString>

#include <stdexcept>
#include <string>

namespace tessaro {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    explicit Error(const char* message) : std::runtime_error(message) {}
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace tessaro
