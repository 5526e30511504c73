#pragma once
// The ticks of a stretch of time read from the tick file in pieces, each handed on before the next
// is read, so that a stretch of months is never held whole. The look ahead of a move of the replay
// forward reads so the ticks it passes where they are not loaded.

#include "data/constants.h"
#include "data/file_thread.h"
#include "data/tick_arrays.h"
#include "data/tick_source.h"
#include "support/datetime.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace tessaro {

// How long the pieces of a stretch may be: as many days as `max_rows` ticks fill at the source's
// density, so that a piece holds about the ticks of a low-memory window and no more.
struct StretchPieces {
    double rows_per_day = 0.0;  // 0: not known; pieces then grow to a week and a day
    long long max_rows = DEFAULT_WINDOW_TARGET_ROWS;
};

struct TickStretch {
    QString file;
    TickSourceOptions options;
    // The file as its load found it: another file put in its place is refused, as a window move
    // refuses it. None: not looked at (a dataset, whose parts are the data).
    std::optional<SourceStamp> stamp;
    DateTime after;  // ticks strictly later
    DateTime up_to;  // ticks at or before
    StretchPieces pieces;
};

// Fails with "File <path> đã bị thay bằng một file khác sau khi tải (kích thước hoặc thời điểm sửa
// đổi đã khác)" when the file at `path` is no longer the one `stamp` describes; a file that is gone
// passes here and fails in the read that follows, with the reader's own words.
void refuse_replaced_source(const QString& path, const std::optional<SourceStamp>& stamp);

// Hands `take` the ticks of the stretch piece by piece in time order, each piece sorted with one
// tick a time as a window read leaves it, until `take` returns false or the stretch is read. The
// first piece is a day, each next one twice as long up to the length `pieces` allows, and never
// longer than the ticks of the piece before give at `max_rows` (a busy stretch, a denser part of
// the file: the next piece is shortened to what holds `max_rows` at the density just read). Fails
// with tessaro::Error when the file cannot be read or is no longer the stamped one, and with
// frame::SCAN_CANCELLED once `cancel` is set (looked at before each piece and by the scan).
void read_tick_stretch(const TickStretch& stretch, const std::function<bool(const TickArrays&)>& take,
                       const std::atomic<bool>* cancel = nullptr);

}  // namespace tessaro
