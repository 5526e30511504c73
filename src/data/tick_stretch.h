#pragma once
// The ticks of a stretch of time read from the tick file in pieces, each handed on before the next
// is read, so that a stretch of months is never held whole. The look ahead of a move of the replay
// forward reads so the ticks it passes where they are not loaded.

#include "data/file_thread.h"
#include "data/tick_arrays.h"
#include "data/tick_source.h"
#include "support/datetime.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace tessaro {

struct TickStretch {
    QString file;
    TickSourceOptions options;
    // The file as its load found it: another file put in its place is refused, as a window move
    // refuses it. None: not looked at (a dataset, whose parts are the data).
    std::optional<SourceStamp> stamp;
    DateTime after;  // ticks strictly later
    DateTime up_to;  // ticks at or before
};

// Fails with "File <path> đã bị thay bằng một file khác sau khi tải (kích thước hoặc thời điểm sửa
// đổi đã khác)" when the file at `path` is no longer the one `stamp` describes; a file that is gone
// passes here and fails in the read that follows, with the reader's own words.
void refuse_replaced_source(const QString& path, const std::optional<SourceStamp>& stamp);

// Hands `take` the ticks of the stretch piece by piece in time order, each piece sorted with one
// tick a time as a window read leaves it, until `take` returns false or the stretch is read. Fails
// with tessaro::Error when the file cannot be read or is no longer the stamped one, and with
// frame::SCAN_CANCELLED once `cancel` is set (looked at before each piece and by the scan).
void read_tick_stretch(const TickStretch& stretch, const std::function<bool(const TickArrays&)>& take,
                       const std::atomic<bool>* cancel = nullptr);

}  // namespace tessaro
