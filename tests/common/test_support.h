#pragma once
// Small helpers shared by the test programs.

#include "common/qt_printers.h"

#include <QString>
#include <QTemporaryDir>

#include <ostream>
#include <string>

namespace tessaro::test {

// Path of a fixture under tests/data/.
QString data_path(const QString& relative);
std::string data_path_std(const std::string& relative);

// Whole file as bytes.
std::string read_file(const QString& path);
void write_file(const QString& path, const std::string& bytes);

}  // namespace tessaro::test
