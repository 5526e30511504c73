#pragma once
// The report file's name: "Master_Report_" + the data file's stem + "_" + the moment of writing
// ("%Y%m%d_%H%M%S_%f") + ".html".

#include "support/datetime.h"

#include <QString>

#include <optional>

namespace tessaro {

inline constexpr int REPORT_STEM_MAX_CHARS = 42;

// The data file's name without its last extension, every run of characters that are not
// letters, digits, "_", "." or "-" made one "_", cut to 42 characters; "Replay" without a file.
QString report_stem(const std::optional<QString>& current_file);
QString report_file_name(const std::optional<QString>& current_file, DateTime now);
// Whether `name` is one report_file_name makes (any stem, a moment in its form).
bool is_report_file_name(const QString& name);

}  // namespace tessaro
