#pragma once
// The tick source of every reader of tick data: a Parquet tick file, or a dataset descriptor
// (.ksdt) whose monthly Parquet parts lie in a folder beside it, opened as a lazy frame of
// exactly `datetime` (naive microseconds, in display time, never null), `bid`, `ask` and
// `volume` (float64), in source order. Only the schema is read here; the callers add their time
// filters and aggregates and run the query.

#include "platform/frame/lazy_frame.h"
#include "platform/ini/ini_file.h"

#include <QString>

namespace tessaro {

struct TickSourceOptions {
    bool display_vietnam_time = false;  // times moved DISPLAY_VIETNAM_SHIFT_HOURS later
};

// `[Settings] display_vietnam_time` of the settings object (false when there is none, when the
// key is missing or when its value is no boolean word).
TickSourceOptions tick_source_options(const ini::IniFile* config);

// Fails with tessaro::Error:
//   "Không đọc được Tessaro dataset descriptor: <cause>"  the descriptor cannot be read or is not
//                                                         JSON (a byte-order mark included)
//   "Dataset Tessaro không hợp lệ"                        its `type` is not the dataset type
//   "Thư mục data parts phải nằm trong thư mục của descriptor: <parts_dir>"
//                                                         `parts_dir` is absolute or leads outside
//   "Không tìm thấy thư mục data parts: <folder>"         the parts folder does not exist
//   "Chưa có file Parquet trong <folder>"                 it holds no *.parquet file
//   "Thiếu cột bắt buộc: <names>"                         columns missing, in the order
//                                                         datetime, bid, ask, volume
//   the scan's own text                                   the Parquet source cannot be opened
// Running the query fails when a price or volume does not convert to a float, and when a later
// part of a dataset lacks a column or holds one that does not convert (naming the part).
frame::LazyFrame build_lazy_frame(const QString& file_path, const TickSourceOptions& options);
frame::LazyFrame build_lazy_frame(const QString& file_path, const ini::IniFile* config = nullptr);

// The tick query over an open source: its four columns found, converted, renamed, selected,
// rows without a time dropped, times shifted. Fails with "Thiếu cột bắt buộc: <names>".
frame::LazyFrame tick_query(const frame::LazyFrame& source, const TickSourceOptions& options);

}  // namespace tessaro
