#pragma once
// Helpers shared by the Parquet tests: fixture paths, the exact error a read gives, and frame
// comparison that treats NaN as equal to NaN.

#include "platform/frame/frame.h"

#include <string>

namespace tessaro::frame::test {

std::string parquet_data(const std::string& relative);

// The tessaro::Error text of reading the whole file, or "" when it reads.
std::string read_error(const std::string& path);

// The reader's text for a fault in a file: "Không đọc được file Parquet <path>: <detail>".
std::string file_error(const std::string& path, const std::string& detail);

// Empty when equal, else what differs first.
std::string frame_difference(const Frame& a, const Frame& b);

// Cell as text: "null", integers and times as integers, floats with 17 digits, text as is.
std::string cell_text(const Column& c, int64_t row);

}  // namespace tessaro::frame::test
