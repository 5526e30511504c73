// What a position tool knows of the replay: the replay time and price, the ticks behind them
// (through the chart's tick-array cache, which the replay engine shares), the end of the candle
// at the tool's right edge, the incremental scan of the ticks for the entry touch and the first
// target or stop hit, and the mapping of times onto the plotted bars.

#include "drawing/chart_drawing_manager.h"
#include "drawing/position_tool_keys.h"

#include "chart/chart_widget.h"
#include "data/bars.h"
#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/frame/column.h"

#include <algorithm>
#include <cmath>

namespace tessaro::drawing {

// ---- the chart's own form ----

TimeValue ChartWidgetDrawingChart::last_reference_time() const {
    // Without a chart the answer is an empty TimeValue, so callers must treat a missing time as
    // normal.
    return _chart ? TimeValue(_chart->last_reference_time()) : TimeValue();
}

std::optional<DateTime> ChartWidgetDrawingChart::current_time() const {
    return _chart ? _chart->current_time() : std::nullopt;
}

std::optional<double> ChartWidgetDrawingChart::last_close_price() const {
    return _chart ? _chart->last_close_price() : std::nullopt;
}

QString ChartWidgetDrawingChart::timeframe() const { return _chart ? _chart->timeframe() : QString(); }

frame::FramePtr ChartWidgetDrawingChart::data() const { return _chart ? _chart->bars() : nullptr; }

frame::FramePtr ChartWidgetDrawingChart::tick_frame() const {
    // The ticks hang off the chart's backtest app, so a chart without one, or an app without a
    // data processor, simply has no tick frame.
    if (!_chart || !_chart->backtest_app()) return nullptr;
    DataProcessor* processor = _chart->backtest_app()->data_processor();
    return processor ? processor->filtered_data() : nullptr;
}

TickArraysPtr ChartWidgetDrawingChart::tick_arrays(const frame::FramePtr& ticks) {
    if (!_chart || !ticks) return nullptr;
    // The chart's own arrays are reused only when they were made from this very frame, which is a
    // pointer comparison rather than a comparison of contents, and when the chart still holds a
    // non-empty time array.
    if (_chart->tick_arrays_source() == ticks && _chart->tick_arrays() && !_chart->time_array().empty())
        return _chart->tick_arrays();
    DataProcessor* processor = _chart->backtest_app() ? _chart->backtest_app()->data_processor() : nullptr;
    if (!processor) return nullptr;
    // The data processor converts once per frame; the source and the arrays are replaced together.
    const TickArraysPtr arrays = processor->get_tick_arrays(ticks);
    if (!arrays) return nullptr;
    // Handing the frame and its arrays back to the chart lets the next call with the same frame
    // take the early return above instead of going to the processor again.
    _chart->_timeline_take_arrays(ticks, arrays);
    return arrays;
}

// ---- shared helpers of the position tool ----

namespace position {

std::optional<int> timeframe_minutes(const QString& code) {
    // The code is upper-cased before the lookup, so "h1" and "H1" give the same length.
    const std::optional<int64_t> minutes = tessaro::timeframe_minutes(code.toUpper());
    return minutes ? std::optional<int>(int(*minutes)) : std::nullopt;
}

// Three outcomes are possible: an empty value means no time, a known type is converted, and a
// value of another type throws. Callers that read a record outside a try pass that error on.
std::optional<DateTime> read_time(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    if (value.typeId() == qMetaTypeId<DateTime>()) return value.value<DateTime>();
    if (value.typeId() == QMetaType::Nullptr) return std::nullopt;
    if (value.typeId() == QMetaType::QDateTime) return TimeUtils::normalize_time(value.toDateTime());
    if (value.typeId() == QMetaType::QString) return TimeUtils::normalize_time(value.toString());
    throw Error(QStringLiteral("[TimeUtils] Không hỗ trợ kiểu %1").arg(QString::fromLatin1(value.typeName())));
}

// Counterpart of read_time(): a missing time is stored as a nullptr variant, which read_time()
// turns back into no time.
QVariant time_value(const std::optional<DateTime>& time) {
    return time ? QVariant::fromValue(*time) : QVariant::fromValue(nullptr);
}

// An absent number is nullopt, while a value that is present but not convertible throws; a numeric
// string such as "1.25" is accepted, because QVariant converts it.
std::optional<double> read_double(const QVariant& value) {
    if (!value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr) return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok) throw Error("Giá của công cụ vị thế phải là số");
    return number;
}

double round_to(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = std::nearbyint(value * scale) / scale;
    // Scaling a huge value can overflow to infinity, in which case the value is returned
    // unrounded. In the normal case round_to(1.234567891, 8) scales to 123456789.1, rounds to
    // 123456789 and gives 1.23456789.
    return std::isfinite(scaled) ? scaled : value;
}

// Microseconds are stored instead of a DateTime so that signatures compare as plain integers; a
// missing time becomes a null entry, which signatures_equal() matches only with another null.
QVariant signature_time(const std::optional<DateTime>& time) {
    return time ? QVariant(qint64(time->micros())) : QVariant();
}

// Compares entry by entry, types included, so an integer 1 does not match a double 1.0. A stored
// value that is not a list, such as a cleared signature, never matches and so forces the caller to
// recompute.
bool signatures_equal(const QVariant& stored, const QVariantList& fresh) {
    if (stored.typeId() != QMetaType::QVariantList) return false;
    const QVariantList old = stored.toList();
    if (old.size() != fresh.size()) return false;
    for (qsizetype i = 0; i < old.size(); ++i) {
        const QVariant &a = old[i], &b = fresh[i];
        if (a.isNull() != b.isNull()) return false;
        if (a.isNull()) continue;
        if (a.typeId() != b.typeId()) return false;
        // Doubles compare by value, so a NaN equals nothing.
        if (a.typeId() == QMetaType::Double) {
            if (!(a.toDouble() == b.toDouble())) return false;
        } else if (a != b) {
            return false;
        }
    }
    return true;
}

bool is_long(const DrawingObjectPtr& obj) { return obj->type_or(QString()) == QLatin1String("long_position"); }

double number_at(const frame::Column& column, int64_t row) {
    // A null cell becomes NaN, so the range tests and isfinite checks of the callers reject it
    // without a separate null test.
    if (column.is_null(row)) return std::nan("");
    switch (column.type().id) {
        case frame::TypeId::Float64:
            return column.f64()[size_t(row)];
        case frame::TypeId::Int64:
            return double(column.i64()[size_t(row)]);
        default:
            return column.get(row).as_double();
    }
}

BarTimes::BarTimes(const frame::Column& column) {
    // A column of another type is refused with an exception; the methods below construct BarTimes
    // inside a try and turn that into their fallback result.
    if (!column.type().is_datetime()) throw Error("Cột thời gian của nến không phải kiểu ngày giờ");
    _values = column.i64();
    _unit = column.type().unit;
}

}  // namespace position

using namespace position;

namespace {

// A tick time (nanoseconds) as the naive instant TimeUtils makes of an array element.
std::optional<DateTime> tick_instant(int64_t nanos) {
    // The not-a-time marker is an ordinary integer, so it has to be caught before the conversion
    // or it would pass for a real instant.
    if (nanos == NOT_A_TIME) return std::nullopt;
    return TimeUtils::normalize_time(DateTimeScalar{nanos, ScalarUnit::Nanosecond});
}

// Needs times in ascending order. With times 10, 20, 20, 30 and t = 20 the result is 1, the first
// of the equal ticks; a time past the end gives the size of the span.
int64_t first_at_or_after(std::span<const int64_t> times, DateTime t) {
    return int64_t(std::lower_bound(times.begin(), times.end(), saturated_nanos(t)) - times.begin());
}

// With times 10, 20, 20, 30 and t = 20 the result is 3, so subtracting 1 gives the last tick at or
// before t, here index 2. A time before the first tick gives 0, and the subtraction then yields
// -1, which callers must test for.
int64_t first_after(std::span<const int64_t> times, DateTime t) {
    return int64_t(std::upper_bound(times.begin(), times.end(), saturated_nanos(t)) - times.begin());
}

bool usable_bars(const frame::FramePtr& bars) { return bars && !bars->is_empty() && bars->has_column("datetime"); }

}  // namespace

// ---- lookups ----

std::optional<DateTime> ChartDrawingManager::_position_current_time() const {
    try {
        // The reference time has priority; an empty one falls through to the chart's clock just as
        // a refused one does.
        if (const std::optional<DateTime> t = TimeUtils::normalize_time(_host->last_reference_time())) return t;
    } catch (const std::exception&) {
        log_caught_failure("ChartDrawingManager::_position_current_time (reference time)");
        // A refused reference time leaves the chart's clock to answer.
    }
    try {
        return TimeUtils::normalize_time(_host->current_time());
    } catch (const std::exception&) {
        log_caught_failure("ChartDrawingManager::_position_current_time (chart time)");
        return std::nullopt;
    }
}

std::optional<double> ChartDrawingManager::_position_current_price() const {
    // A NaN or infinite last close is treated like a missing one, and the last plotted bar answers
    // instead.
    if (const std::optional<double> price = _host->last_close_price(); price && std::isfinite(*price)) return price;
    const frame::FramePtr bars = _host->plot_data();
    if (!bars || bars->is_empty()) return std::nullopt;
    try {
        const frame::Column* close = bars->find("close");
        if (!close) return std::nullopt;
        // The frame is known to hold rows here, so the last index is valid; a null close comes
        // back as NaN and fails the next test.
        const double last = number_at(*close, close->size() - 1);
        if (std::isfinite(last)) return last;
    } catch (const std::exception&) {
        log_caught_failure("ChartDrawingManager::_position_last_price");
    }
    return std::nullopt;
}

TickArraysPtr ChartDrawingManager::_position_tick_arrays() const {
    try {
        const frame::FramePtr ticks = _host->tick_frame();
        if (!ticks || ticks->is_empty()) return nullptr;
        TickArraysPtr arrays = _host->tick_arrays(ticks);
        // Ticks are addressed by one index into both arrays, so a difference in length makes every
        // pairing doubtful and the arrays are refused as a whole.
        if (!arrays || arrays->bids.size != arrays->times.size()) return nullptr;
        return arrays;
    } catch (const std::exception&) {
        log_caught_failure("ChartDrawingManager::_position_tick_arrays");
        return nullptr;
    }
}

std::optional<double> ChartDrawingManager::_position_price_at_or_before(const TimeValue& when) const {
    const std::optional<DateTime> t = TimeUtils::normalize_time(when);
    if (!t) return std::nullopt;
    const TickArraysPtr arrays = _position_tick_arrays();
    if (!arrays || arrays->size() == 0) return std::nullopt;
    const TimeArray times = to_nanoseconds(arrays->times);
    // Among ticks with the same time the last one wins, since first_after() steps past all of
    // them. An index of -1 means that the time lies before the first tick, where no price is known
    // yet.
    const int64_t idx = first_after(times.values.span(), *t) - 1;
    if (idx < 0) return std::nullopt;
    const double bid = arrays->bids[std::min<int64_t>(idx, arrays->bids.size - 1)];
    if (!std::isfinite(bid)) return std::nullopt;
    return bid;
}

std::optional<DateTime> ChartDrawingManager::_position_right_candle_end_time(const TimeValue& right_time) {
    const std::optional<DateTime> t = TimeUtils::normalize_time(right_time);
    if (!t) return std::nullopt;
    // The time is taken as the candle's opening: 10:00 on a 15 minute timeframe gives
    // 10:14:59.999999. Stopping one microsecond short keeps the next candle's first tick out of
    // the range.
    if (const std::optional<int> minutes = timeframe_minutes(_host->timeframe()))
        return t->add_micros(int64_t(*minutes) * 60 * MICROS_PER_SECOND - 1);
    try {
        frame::FramePtr bars = _host->data();
        // With no known timeframe length the candle's end is read from the bars, from the chart's
        // own data first and from the plotted frame if that has no usable times.
        if (!usable_bars(bars)) bars = _host->plot_data();
        if (!usable_bars(bars)) return t;
        // The frame itself is the key, so a later frame can never be served these times.
        if (bars != _position_bar_time_cache_frame || bars->height() != _position_bar_time_cache_rows) {
            // The row count belongs to the key as well, so the times are read again if the same
            // frame has changed its height.
            const BarTimes times(bars->column("datetime"));
            std::vector<int64_t> micros(times.size());
            for (std::size_t i = 0; i < times.size(); ++i) micros[i] = times[i];
            // The cache fields are replaced only after every time has been converted, so an
            // exception during the conversion leaves the earlier entry whole.
            _position_bar_times_np = std::move(micros);
            _position_bar_time_cache_frame = bars;
            _position_bar_time_cache_rows = bars->height();
        }
        const auto& values = _position_bar_times_np;
        if (values.empty()) return t;
        // Finds the bar that contains t. With bar starts 100, 200, 300 and t = 250 the index is 1
        // and the end is 299, one before the next start. Before the first bar or within the last
        // one there is no end to derive, and t itself is returned.
        const auto idx = std::upper_bound(values.begin(), values.end(), t->micros()) - values.begin() - 1;
        if (idx < 0) return t;
        if (std::size_t(idx + 1) < values.size()) return DateTime::from_micros(values[std::size_t(idx + 1)] - 1);
        return t;
    } catch (const std::exception&) {
        log_caught_failure("position tool bar end time");
        return t;
    }
}

// ---- the progress scan ----

void ChartDrawingManager::_reset_position_scan_cache(const DrawingObjectPtr& obj) {
    if (!obj) return;
    for (const QString& key : progress_keys()) obj->properties.remove(key);
}

// Looks at the ticks from the left edge to the current replay time, resuming where the last call
// stopped. An empty pair means that the data is insufficient or the entry has not been touched; a
// price without a side means an open position; a side of "tp" or "sl" means a finished one. The
// price is the bid at the current end of the range, not the price of the hit.
std::pair<std::optional<QString>, std::optional<double>> ChartDrawingManager::_position_scan_progress_state(
    const DrawingObjectPtr& obj, const TimeValue& left_time, const TimeValue& right_time, const TimeValue& now_time,
    double entry, double target, double stop) {
    const TickArraysPtr arrays = _position_tick_arrays();
    if (!arrays || arrays->size() == 0) return {};
    const std::optional<DateTime> left = TimeUtils::normalize_time(left_time);
    const std::optional<DateTime> right = TimeUtils::normalize_time(right_time);
    const std::optional<DateTime> now = TimeUtils::normalize_time(now_time);
    if (!left || !right || !now) return {};
    const DateTime right_limit = _position_right_candle_end_time(*right).value_or(*right);
    // The scan ends at the replay time or at the end of the right edge's candle, whichever comes
    // first, so ticks beyond either are not examined.
    const DateTime effective = std::min(*now, right_limit);

    const TimeArray time_array = to_nanoseconds(arrays->times);
    const std::span<const int64_t> times = time_array.values.span();
    const frame::SharedArray<double>& bids = arrays->bids;
    const int64_t n_bids = bids.size;
    const int64_t left_idx = first_at_or_after(times, *left);
    int64_t end_idx = first_after(times, effective) - 1;
    // These tests cover a range that ends before the first tick, a left edge after the last tick
    // and, further down, a range with no tick in it.
    if (end_idx < 0 || left_idx >= n_bids) return {};
    end_idx = std::min(end_idx, n_bids - 1);
    if (end_idx < left_idx) return {};

    PropertyRecord& record = obj->properties;
    const bool long_side = is_long(obj);
    // Edges, prices and direction decide the result, so a change in one of them invalidates the
    // stored progress. The replay time is deliberately absent from the list: it moves between
    // calls, and including it would restart the scan on each move. Order and types must stay
    // stable, because signatures_equal() checks both.
    const QVariantList signature{signature_time(left),         signature_time(right),  round_to(entry, 10),
                                 round_to(target, 10),         round_to(stop, 10),     long_side};
    const QVariant stored_signature = record.value(SCAN_SIGNATURE);
    const bool had_signature = stored_signature.isValid() && !stored_signature.isNull();
    if (!had_signature || !signatures_equal(stored_signature, signature)) {
        // Progress without a signature is kept, for instance an entry touch recorded from the
        // bars; only a signature that differs clears it. The new signature is written after the
        // reset, so it survives whichever keys the reset removes.
        if (had_signature) _reset_position_scan_cache(obj);
        record.set(SCAN_SIGNATURE, signature);
    }

    const double current_price = bids[end_idx];
    std::optional<DateTime> entry_time = read_time(record.value(ENTRY_HIT_TIME));
    const QVariant side_value = record.value(HIT_SIDE);
    const QString stored_side = side_value.typeId() == QMetaType::QString ? side_value.toString() : QString();
    const std::optional<DateTime> hit_time = read_time(record.value(HIT_TIME));

    if (entry_time && *entry_time > effective) {
        // The replay went back before the touch: the touch is looked for again from the rewound
        // time, at tick level.
        record.set(ENTRY_HIT_TIME, time_value(std::nullopt));
        record.set(ENTRY_HIT_PRICE, QVariant());
        // Setting the scan end to the rewound time leaves no ticks for this call, which therefore
        // returns an empty pair further down; later calls continue from the first tick after that
        // time. The stored hit stays in the record and is judged again once a new touch is found.
        record.set(SCAN_END_TIME, time_value(effective));
        entry_time.reset();
    }
    // A stored hit counts only with a known entry touch and while its time has been reached. After
    // a rewind to between touch and hit it does not hold, and it holds again when the replay
    // passes the hit time. It is a lambda capturing by reference because entry_time may change
    // before the second use.
    const auto stored_hit_holds = [&] {
        return entry_time && (stored_side == QLatin1String("tp") || stored_side == QLatin1String("sl")) &&
               (!hit_time || *hit_time <= effective);
    };
    if (stored_hit_holds()) {
        record.set(SCAN_END_TIME, time_value(effective));
        return {stored_side, current_price};
    }

    const std::optional<DateTime> scan_end = read_time(record.value(SCAN_END_TIME));
    int64_t scan_after_idx = left_idx;
    // Resumes at the first tick after the stored scan end: with the left edge at tick 5 and the
    // scan end at the time of tick 8, scanning starts at tick 9.
    if (scan_end) scan_after_idx = std::max(left_idx, first_after(times, *scan_end));

    int64_t exit_start = 0;
    bool touched_now = false;
    if (!entry_time) {
        // All ticks up to the current end were already examined without a touch.
        if (scan_after_idx > end_idx) return {};
        const double scale = std::max(std::abs(entry), 1.0);
        // The tolerance grows with the price: about 2e-7 for an entry of 2000, and 1e-10 for
        // entries of 1 or less.
        const double eps = std::max(1e-10, scale * 1e-10);
        // Starting from the last tick of the previous call lets a crossing that falls between two
        // calls be noticed. At the left edge there is no earlier tick in range, so the first tick
        // is paired with itself and counts only when it lies on the entry.
        double prev = scan_after_idx > left_idx ? bids[scan_after_idx - 1] : bids[scan_after_idx];
        std::optional<int64_t> touch;
        for (int64_t i = scan_after_idx; i <= end_idx; ++i) {
            const double bid = bids[i];
            ++position_counters.ticks_examined;
            // A product of zero or less means that the price stood on opposite sides of the entry.
            // With entry 100, a previous bid of 99.8 and a bid of 100.3, it is -0.2 * 0.3 = -0.06,
            // a touch although no tick quoted 100 itself.
            if (std::abs(bid - entry) <= eps || (prev - entry) * (bid - entry) <= 0.0) {
                touch = i;
                break;
            }
            prev = bid;
        }
        if (!touch) {
            // The time of the last examined tick is stored rather than the replay time, and the
            // next call starts just after it.
            record.set(SCAN_END_TIME, time_value(tick_instant(times[size_t(end_idx)])));
            return {};
        }
        entry_time = tick_instant(times[size_t(*touch)]);
        record.set(ENTRY_HIT_TIME, time_value(entry_time));
        const double touch_bid = bids[*touch];
        record.set(ENTRY_HIT_PRICE, std::isnan(touch_bid) ? entry : touch_bid);
        // The touching tick is tested against target and stop too, since a price jump can cross
        // the entry and reach one of them in a single tick.
        exit_start = *touch;
        touched_now = true;
    } else {
        // The stored touch need not match a tick exactly, because the bar search records a
        // candle's opening time; the first tick from that time on is used. The larger index avoids
        // repeating ticks already examined.
        const int64_t entry_idx = first_at_or_after(times, *entry_time);
        exit_start = std::max(scan_after_idx, entry_idx);
    }

    // Reached when a rewind dropped the touch but not the hit: once the entry is touched again, a
    // stored hit whose time has been reached stands without a new scan.
    if (touched_now && stored_hit_holds()) {
        record.set(SCAN_END_TIME, time_value(effective));
        return {stored_side, current_price};
    }

    // exit_start is already past the stored scan end and not before the entry touch.
    const int64_t scan_start = std::max(left_idx, exit_start);
    // After a rewind behind the stored scan end the start lies past the end, so the loop does not
    // run; the write after it then moves the scan end back to the current range.
    for (int64_t i = scan_start; i <= end_idx; ++i) {
        const double bid = bids[i];
        ++position_counters.ticks_examined;
        // For a long with target 110 and stop 95, a bid of 94.8 hits the stop; for a short with
        // target 90 and stop 105, a bid of 105.2 does. Reaching the level exactly counts as a hit.
        const bool tp = long_side ? bid >= target : bid <= target;
        const bool sl = long_side ? bid <= stop : bid >= stop;
        if (!tp && !sl) continue;
        // Both tests can hold for one tick only when target and stop lie in crossed order; the
        // target then takes precedence.
        const QString side = tp ? QStringLiteral("tp") : QStringLiteral("sl");
        record.set(HIT_SIDE, side);
        if (const std::optional<DateTime> when = tick_instant(times[size_t(i)])) {
            record.set(HIT_TIME, time_value(when));
            record.set(HIT_PRICE, bid);
        }
        record.set(SCAN_END_TIME, time_value(tick_instant(times[size_t(end_idx)])));
        return {side, current_price};
    }
    record.set(SCAN_END_TIME, time_value(tick_instant(times[size_t(end_idx)])));
    return {std::nullopt, current_price};
}

// ---- times on the plotted bars ----

std::optional<double> ChartDrawingManager::_position_time_to_x(const TimeValue& when, bool fractional) const {
    // The x coordinate is the index of the bar holding the time, plus the elapsed share of that
    // bar if fractional is set. With bars at 10:00, 10:15 and 10:30, the time 10:20 gives 1, or
    // about 1.333 with the fraction.
    const std::optional<DateTime> t = TimeUtils::normalize_time(when);
    const frame::FramePtr bars = _host->plot_data();
    if (!t || !bars || bars->is_empty() || !bars->has_column("datetime")) return std::nullopt;
    try {
        const BarTimes times(bars->column("datetime"));
        const int64_t n = int64_t(times.size());
        if (n == 0) return std::nullopt;
        int64_t idx = 0;
        {
            int64_t lo = 0, hi = n;
            while (lo < hi) {
                const int64_t mid = lo + (hi - lo) / 2;
                // Upper-bound search: lo ends as the index of the first bar starting after t, so
                // the bar before it contains t. Times before the first bar are clamped to bar 0.
                if (times[size_t(mid)] <= t->micros())
                    lo = mid + 1;
                else
                    hi = mid;
            }
            idx = std::clamp<int64_t>(lo - 1, 0, n - 1);
        }
        if (!fractional) return double(idx);
        const int64_t bar_start = times[size_t(idx)];
        double frac = 0.0;
        // The gap to the next bar serves as the bar's length, which also suits uneven bars;
        // requiring a later start keeps the divisor above zero.
        if (idx + 1 < n && times[size_t(idx + 1)] > bar_start) {
            frac = double(t->micros() - bar_start) / double(times[size_t(idx + 1)] - bar_start);
        } else {
            const std::optional<int> minutes = timeframe_minutes(_host->timeframe());
            if (!minutes) return double(idx);
            // The last bar has no successor, so the timeframe supplies its length: six minutes
            // into a 15 minute bar is 360 / 900 = 0.4.
            frac = (double(t->micros() - bar_start) / double(MICROS_PER_SECOND)) / std::max(1.0, *minutes * 60.0);
        }
        // The lower clamp maps times before the first bar to its start; the upper one caps how far
        // a time after the last bar can move past that bar's index.
        return double(idx) + std::clamp(frac, 0.0, MAX_BAR_FRACTION);
    } catch (const std::exception&) {
        log_caught_failure("position tool time to x");
        return std::nullopt;
    }
}

std::optional<double> ChartDrawingManager::_position_bar_x_at_or_before(const TimeValue& when) const {
    return _position_time_to_x(when, false);
}

// Coarser search for the entry touch, used when no touch time is stored or its x cannot be worked
// out: the first bar whose low-high range contains the entry price is taken, and the touch is
// written to the record.
std::optional<double> ChartDrawingManager::_position_find_entry_touch_from_bars(const DrawingObjectPtr& obj,
                                                                                double x_left, double x_right,
                                                                                std::optional<DateTime> now_time) {
    const frame::FramePtr bars = _host->plot_data();
    if (!bars || bars->is_empty() || obj->relative_coords.empty()) return std::nullopt;
    for (const char* name : {"datetime", "high", "low"})
        if (!bars->has_column(name)) return std::nullopt;
    try {
        if (!obj->relative_coords[0].price) return std::nullopt;
        const double entry = *obj->relative_coords[0].price;
        const int64_t n = bars->height();
        if (n <= 0) return std::nullopt;
        // The range is widened to whole bars and cut to the frame: edges 3.4 and 7.2 examine bars
        // 3 to 8.
        const int64_t start_i = std::max<int64_t>(0, int64_t(std::floor(x_left)));
        int64_t end_i = std::min<int64_t>(n - 1, int64_t(std::ceil(x_right)));
        const std::optional<DateTime> now = now_time ? now_time : _position_current_time();
        const std::optional<double> now_x = now ? _position_time_to_x(*now) : std::nullopt;
        // Bars after the replay's present are left out, so a touch is not reported before the
        // replay reaches it.
        if (now_x) end_i = std::min(end_i, std::max<int64_t>(0, int64_t(std::floor(*now_x))));
        if (end_i < start_i) return std::nullopt;
        const frame::Column& high = bars->column("high");
        const frame::Column& low = bars->column("low");
        const BarTimes times(bars->column("datetime"));
        for (int64_t i = start_i; i <= end_i; ++i) {
            const double lo = number_at(low, i), hi = number_at(high, i);
            // Written as a negated range test so that a NaN from a null high or low skips the bar,
            // since every comparison with NaN is false.
            if (!(lo <= entry && entry <= hi)) continue;
            // The candle's opening time stands for the touch, as bars do not tell the exact
            // moment. _position_scan_progress_state() reads this key and starts its exit search
            // from there.
            obj->properties.set(ENTRY_HIT_TIME, time_value(DateTime::from_micros(times[size_t(i)])));
            obj->properties.set(ENTRY_HIT_PRICE, entry);
            obj->properties.set(ENTRY_HIT_X, double(i));
            // The null signature marks this x as not tied to a view of the bars, so
            // _position_entry_progress_x() works it out again from the stored time.
            obj->properties.set(ENTRY_HIT_X_SIGNATURE, QVariant());
            return double(i);
        }
    } catch (const std::exception&) {
        log_caught_failure("ChartDrawingManager::_position_find_entry_touch_from_bars");
    }
    return std::nullopt;
}

std::optional<double> ChartDrawingManager::_position_entry_progress_x(const DrawingObjectPtr& obj, double x_left,
                                                                      double x_right,
                                                                      std::optional<DateTime> now_time) {
    const std::optional<DateTime> hit_time = read_time(obj->properties.value(ENTRY_HIT_TIME));
    const frame::FramePtr bars = _host->plot_data();
    if (!bars || bars->is_empty()) return std::nullopt;
    if (!hit_time) return _position_find_entry_touch_from_bars(obj, x_left, x_right, now_time);
    // With reversed edges this yields x_left, whereas std::clamp requires ordered bounds.
    const auto clamp = [&](double x) { return std::max(x_left, std::min(x_right, x)); };
    try {
        std::optional<DateTime> first, last;
        if (const frame::Column* column = bars->find("datetime")) {
            const BarTimes times(*column);
            if (times.size() > 0) {
                first = DateTime::from_micros(times[0]);
                last = DateTime::from_micros(times[times.size() - 1]);
            }
        }
        // The stored x is an index into the plotted bars, so it is valid only while the frame
        // keeps its length and its first and last times. The edges are included because the stored
        // value is already clamped to them.
        const QVariantList signature{_host->timeframe(),      qint64(bars->height()),  signature_time(first),
                                     signature_time(last),    signature_time(hit_time), round_to(x_left, 8),
                                     round_to(x_right, 8)};
        const std::optional<double> stored_x = read_double(obj->properties.value(ENTRY_HIT_X));
        if (stored_x && signatures_equal(obj->properties.value(ENTRY_HIT_X_SIGNATURE), signature))
            return clamp(*stored_x);
        std::optional<double> hit_x = _position_time_to_x(*hit_time);
        // The stored time could not be placed on the bars, so the touch is searched for in their
        // price ranges instead.
        if (!hit_x) hit_x = _position_find_entry_touch_from_bars(obj, x_left, x_right, now_time);
        if (!hit_x) return std::nullopt;
        const double x = clamp(*hit_x);
        obj->properties.set(ENTRY_HIT_X, x);
        obj->properties.set(ENTRY_HIT_X_SIGNATURE, signature);
        return x;
    } catch (const std::exception&) {
        log_caught_failure("position tool entry touch x");
        // An unreadable time column or stored x ends here as well, and the bar search gives the
        // last possible answer.
        return _position_find_entry_touch_from_bars(obj, x_left, x_right, now_time);
    }
}

}  // namespace tessaro::drawing
