// The tick stretch reader: pieces of growing length over the tick source's time filter.

#include "data/tick_stretch.h"

#include "platform/base/error.h"
#include "platform/frame/lazy_frame.h"

#include <algorithm>

namespace tessaro {

namespace {

// A stretch is read a day first and then in pieces twice as long as the one before: the first
// level the look ahead meets is most often near, and no piece holds more ticks than a low-memory
// window does. Where the file's density is not known, pieces grow to a week and a day.
constexpr int64_t FIRST_PIECE_MICROS = MICROS_PER_DAY;
constexpr int64_t UNKNOWN_DENSITY_PIECE_MICROS = 8 * MICROS_PER_DAY;
// The shortest piece, however dense the file: a second of ticks.
constexpr int64_t SHORTEST_PIECE_MICROS = 1'000'000;

int64_t clamp_piece(double micros) {
    if (!(micros < double(INT64_MAX / 2))) return INT64_MAX / 2;
    return std::max(SHORTEST_PIECE_MICROS, int64_t(micros));
}

// The longest piece `pieces` allows.
int64_t longest_piece(const StretchPieces& pieces) {
    if (!(pieces.rows_per_day > 0.0) || pieces.max_rows <= 0) return UNKNOWN_DENSITY_PIECE_MICROS;
    return clamp_piece(double(pieces.max_rows) / pieces.rows_per_day * double(MICROS_PER_DAY));
}

frame::Scalar scalar_at(DateTime t) {
    return frame::Scalar{frame::DataType::datetime(frame::TimeUnit::Microseconds), t.micros()};
}

// The piece that holds `max_rows` ticks at the density of the later half of `ticks` (read up to
// `to`): where the file grows denser, the next piece is as short as the ticks it now meets ask.
int64_t piece_at_density_of(const TickArrays& ticks, DateTime to, long long max_rows) {
    const TimeArray ns = to_nanoseconds(ticks.times);
    const int64_t half = ns.size() / 2;
    const int64_t since_micros = to.micros() - ns.values[half] / 1000 + 1;
    return clamp_piece(double(since_micros) * double(max_rows) / double(ns.size() - half));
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
    const int64_t longest = longest_piece(stretch.pieces);
    const long long max_rows = stretch.pieces.max_rows > 0 ? stretch.pieces.max_rows : DEFAULT_WINDOW_TARGET_ROWS;
    int64_t piece = std::min(FIRST_PIECE_MICROS, longest);
    // The source's times are whole microseconds: a piece starts a microsecond after the last one.
    DateTime from = stretch.after.add_micros(1);
    while (from <= stretch.up_to) {
        if (cancel && cancel->load(std::memory_order_relaxed)) throw Error(frame::SCAN_CANCELLED);
        refuse_replaced_source(stretch.file, stretch.stamp);
        const DateTime to = stretch.up_to.micros() - from.micros() < piece ? stretch.up_to : from.add_micros(piece - 1);
        const frame::FramePtr rows = source.filter_between("datetime", scalar_at(from), scalar_at(to)).collect(options);
        const TickFrame ticks = FileThread::normalize_tick_frame(rows);
        const TickArraysPtr arrays = ticks && ticks->height() > 0 ? make_tick_arrays(ticks) : nullptr;
        if (arrays && !take(*arrays)) return;
        if (to == stretch.up_to) return;
        from = to.add_micros(1);
        piece = std::min(piece * 2, longest);
        if (arrays) piece = std::min(piece, piece_at_density_of(*arrays, to, max_rows));
    }
}

}  // namespace tessaro
