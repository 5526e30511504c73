// The tick stretch reader: pieces of growing length over the tick source's time filter.

#include "data/tick_stretch.h"

#include "platform/base/error.h"
#include "platform/frame/lazy_frame.h"

#include <algorithm>

namespace tessaro {

namespace {

// A stretch is read a day first and then in pieces twice as long as the one before, up to a week
// and a day: the first level the look ahead meets is most often near, and no piece holds more
// ticks than a low-memory window does.
constexpr int64_t FIRST_PIECE_MICROS = MICROS_PER_DAY;
constexpr int64_t LONGEST_PIECE_MICROS = 8 * MICROS_PER_DAY;

frame::Scalar scalar_at(DateTime t) {
    return frame::Scalar{frame::DataType::datetime(frame::TimeUnit::Microseconds), t.micros()};
}

}  // namespace

void refuse_replaced_source(const QString& path, const std::optional<SourceStamp>& stamp) {
    if (!stamp) return;
    if (const std::optional<SourceStamp> now = source_stamp_of(path); now && *now != *stamp)
        throw Error(QStringLiteral("File %1 đã bị thay bằng một file khác sau khi tải (kích thước hoặc thời điểm "
                                   "sửa đổi đã khác)")
                        .arg(path));
}

void read_tick_stretch(const TickStretch& stretch, const std::function<bool(const TickArrays&)>& take,
                       const std::atomic<bool>* cancel) {
    if (stretch.up_to <= stretch.after) return;
    const frame::LazyFrame source = FileThread::build_lazy_frame(stretch.file, stretch.options);
    frame::ScanOptions options;
    options.cancel = cancel;
    int64_t piece = FIRST_PIECE_MICROS;
    // The source's times are whole microseconds: a piece starts a microsecond after the last one.
    DateTime from = stretch.after.add_micros(1);
    while (from <= stretch.up_to) {
        if (cancel && cancel->load(std::memory_order_relaxed)) throw Error(frame::SCAN_CANCELLED);
        refuse_replaced_source(stretch.file, stretch.stamp);
        const DateTime to = stretch.up_to.micros() - from.micros() < piece ? stretch.up_to : from.add_micros(piece - 1);
        const frame::FramePtr rows = source.filter_between("datetime", scalar_at(from), scalar_at(to)).collect(options);
        const TickFrame ticks = FileThread::normalize_tick_frame(rows);
        if (ticks && ticks->height() > 0 && !take(*make_tick_arrays(ticks))) return;
        if (to == stretch.up_to) return;
        from = to.add_micros(1);
        piece = std::min(piece * 2, LONGEST_PIECE_MICROS);
    }
}

}  // namespace tessaro
