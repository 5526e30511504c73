#pragma once
// Bars: the bid and ask OHLC bars of the ten timeframes built from ticks. The bar frame and its
// one shared empty form, the one-pass resampling of the loaded ticks up to a replay time, the
// windowed aggregation of ticks or bars over frames and lazy scans, and the values of one
// forming bar. Nothing here keeps state; every result is a frame nobody changes afterwards.

#include "data/tick_arrays.h"
#include "data/tick_frame.h"
#include "platform/frame/lazy_frame.h"
#include "support/datetime.h"

#include <QString>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <variant>

namespace tessaro {

// The columns of a BarFrame, in order: the window start, bid OHLC, ask OHLC, summed volume.
inline constexpr std::array<const char*, 10> BAR_COLUMNS{"datetime", "open",     "high",     "low",
                                                         "close",    "ask_open", "ask_high", "ask_low",
                                                         "ask_close", "volume"};

// `EMPTY_DF`: no rows; `datetime` as microsecond date-times, the nine others as float32. Made on
// first use and the very same frame for the whole process.
const frame::FramePtr& empty_bar_frame();

// The window interval and the bar length of a timeframe code (exactly one of the ten); absent
// for any other text.
std::optional<frame::Interval> timeframe_interval(QStringView timeframe);
std::optional<int64_t> timeframe_minutes(QStringView timeframe);
// Fails with tessaro::Error "TF không hợp lệ: <timeframe>" for a code outside the ten.
void check_timeframe(const QString& timeframe);

// The replay time a resample runs to: absent (the time of the last tick), a date-time (used as
// it is) or any other value in its text form, read as an ISO 8601 date-time.
class ResampleEnd {
public:
    ResampleEnd() = default;
    ResampleEnd(std::nullopt_t) {}
    ResampleEnd(DateTime time) : _v(time) {}
    ResampleEnd(const std::optional<DateTime>& time) {
        if (time) _v = *time;
    }
    ResampleEnd(const QString& text) : _v(text) {}
    ResampleEnd(const char* text) : _v(QString::fromUtf8(text)) {}

    bool is_absent() const { return std::holds_alternative<std::monostate>(_v); }
    // The settled end; a text that is not ISO 8601 fails with the reader's error.
    DateTime settle(DateTime last_tick) const;

private:
    std::variant<std::monostate, DateTime, QString> _v;
};

// The time in nanoseconds since the epoch, held at the int64 bounds outside the years 1677 to 2262.
int64_t saturated_nanos(DateTime time);

// Time counts between microseconds and a frame time unit, floored.
int64_t micros_to_unit(int64_t micros, frame::TimeUnit unit);
int64_t unit_to_micros(int64_t value, frame::TimeUnit unit);

// The bars of `ticks` up to `end_time`, after the bar cache missed: the ticks up to `end_time`
// found by an upper-bound search of `times_ns` (the tick times as sorted nanoseconds), with a
// bar limit only the ticks of (max(10, max_bars) + 8) bar lengths before it, those with a bid and
// an ask above 0 aggregated in one pass (slices over LAZY_THRESHOLD rows split over the scan
// pool), the newest bars kept, and without `include_partial` a last bar whose window has not
// ended dropped. EMPTY_DF when no tick qualifies. Labels carry the tick frame's time type.
frame::FramePtr resample_ticks(const TickFrame& ticks, std::span<const int64_t> times_ns, const QString& timeframe,
                               DateTime end_time, bool include_partial, std::optional<int64_t> max_bars);

// `_aggregate_ohlc_lazy`: the windowed bars of ticks (`from_ohlc` false: bid, ask, volume) or of
// bars merged into longer ones (true: the BarFrame columns), sorted by window start. First and
// last are taken in time order (a stable sort by time), so rows need not come sorted; the lazy
// form streams the scan.
frame::FramePtr aggregate_ohlc(const frame::FramePtr& base, const frame::Interval& freq, bool from_ohlc);
frame::FramePtr aggregate_ohlc(const frame::LazyFrame& base, const frame::Interval& freq, bool from_ohlc,
                               const frame::ScanOptions& options = {});

// The running bid and ask open, high, low, close and the volume of one bar, in the order of the
// bar columns after `datetime`.
struct BarAccumulator {
    double o = 0, h = 0, l = 0, c = 0, ao = 0, ah = 0, al = 0, ac = 0, v = 0;
    void start(double bid, double ask, double volume) {
        o = h = l = c = bid;
        ao = ah = al = ac = ask;
        v = volume;
    }
    void add(double bid, double ask, double volume) {
        h = std::max(h, bid);
        l = std::min(l, bid);
        c = bid;
        ah = std::max(ah, ask);
        al = std::min(al, ask);
        ac = ask;
        v += volume;
    }
    std::array<double, 9> values() const { return {o, h, l, c, ao, ah, al, ac, v}; }
};

// The values of one bar from ticks (`_calc_partial_bar`).
struct PartialBar {
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double ask_open = 0.0;
    double ask_high = 0.0;
    double ask_low = 0.0;
    double ask_close = 0.0;
    double volume = 0.0;
    bool operator==(const PartialBar&) const = default;
};

// The bar of `timeframe` starting at `bar_start` from the ticks of `tick_df` with
// bar_start <= datetime < bar_start + its length, in row order: all zeros for no such tick.
// Fails with "TF không hợp lệ: <timeframe>" for a code outside the ten.
PartialBar calc_partial_bar(const frame::FramePtr& tick_df, DateTime bar_start, const QString& timeframe);

// The newest `n` rows, as a tail of the dataframe engine takes them: a negative `n` keeps all
// rows but the first |n|.
frame::FramePtr tail_rows(const frame::FramePtr& frame, int64_t n);

}  // namespace tessaro
