#pragma once
// The engine's CSV export of the trade history and statistics: builds the file, writes it
// atomically and reports through the message boxes it is given.

#include "support/action_result.h"

#include <QString>

#include <functional>

class QWidget;

namespace tessaro {

class TradingSystem;

// A message box without parent: kind "information" or "critical", title and text already
// through ui_text.
using ExportMessageBox = std::function<void(const QString& kind, const QString& title, const QString& text)>;

// `export_type` "history", "stats" or "both". Success: (true, "Đã xuất thành công → " + path);
// no data: (false, "Không có dữ liệu"); failure: (false, the error's text). An existing file is
// replaced only by a complete new one.
ActionResult export_history(const TradingSystem& engine, const QString& path, const QString& export_type,
                            const ExportMessageBox& message_box);

}  // namespace tessaro
