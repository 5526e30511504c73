#pragma once
// CSV files as the program imports them: UTF-8 text (a leading byte-order mark is skipped), a
// header row of column names, fields separated by commas and optionally quoted with double quotes
// (a doubled quote inside stands for one; quoted fields may span lines), lines ending in LF or
// CRLF. Every column is read as text; an empty unquoted field is null, an empty quoted field the
// empty text. Empty lines are skipped.

#include "platform/frame/frame.h"

#include <string>
#include <string_view>

namespace tessaro::frame {

// Fails with tessaro::Error "Không đọc được CSV <path>: <reason>" when the file cannot be read,
// and "Lỗi CSV <path>, dòng N: <what>" when its text is malformed.
FramePtr read_csv(const std::string& path);
// The same for text in memory; `name` stands for the path in messages.
FramePtr parse_csv(std::string_view text, const std::string& name);

}  // namespace tessaro::frame
