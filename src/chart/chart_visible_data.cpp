// The visible window of bars, its validity check and the first window of a new chart.

#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "data/bars.h"
#include "platform/frame/cast.h"
#include "platform/frame/ops.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tessaro {

namespace cc = chart_constants;

namespace {

// Cuts the visible window out of the bars, decides whether a frame can be drawn and sets up a new
// chart's first window. The window reader needs all eight price columns and drops rows holding a
// non-finite number, whereas the validity check needs only the four bid columns and repairs
// volumes in place of dropping rows. A frame that passes the check becomes `_plot_data`. Empty
// windows come back as frames with a schema and no rows, so callers test the height.
const std::vector<std::string> PRICE_COLUMNS{"open",     "high",     "low",     "close",
                                             "ask_open", "ask_high", "ask_low", "ask_close"};

// Clears the mask where the column holds no finite number.
void keep_finite(const frame::Column& column, std::vector<uint8_t>& mask) {
    const int64_t n = column.size();
    const auto mark = [&](auto values) {
        // The null test is separate because the typed storage of a null row may still hold a
        // finite number.
        for (int64_t i = 0; i < n; ++i)
            if (!std::isfinite(double(values[size_t(i)])) || column.is_null(i)) mask[size_t(i)] = 0;
    };
    switch (column.type().id) {
    case frame::TypeId::Float64: mark(column.f64()); break;
    case frame::TypeId::Float32: mark(column.f32()); break;
    default:
        for (int64_t i = 0; i < n; ++i)
            if (!std::isfinite(column.as_double(i))) mask[size_t(i)] = 0;
    }
}

}  // namespace

namespace detail {

frame::FramePtr bar_schema_empty_frame() {
    frame::Schema schema{{"datetime", frame::DataType::datetime(frame::TimeUnit::Microseconds)}};
    // Starts at 1 because the first place is taken by the datetime column, entered above with its
    // own type.
    for (size_t i = 1; i < BAR_COLUMNS.size(); ++i) schema.push_back({BAR_COLUMNS[i], frame::DataType::float64()});
    return frame::Frame::empty(schema);
}

}  // namespace detail

frame::FramePtr ChartWidget::get_visible_data() {
    if (!bars() || bars()->height() == 0) return detail::bar_schema_empty_frame();
    // Once bars exist, an empty result carries their own columns instead of the fixed bar schema.
    const auto data_schema_empty = [this] { return frame::Frame::empty(bars()->schema()); };
    if (!bars()->has_column("datetime")) return data_schema_empty();
    for (const auto& name : PRICE_COLUMNS)
        if (!bars()->has_column(name)) return data_schema_empty();

    const long long total = bars()->height();
    const long long n = _num_candles;
    // With 500 bars and 100 candles a start of 450 is pulled back to 400, so the window stays
    // full.
    _start_idx = std::max(0LL, std::min(_start_idx, std::max(0LL, total - n)));
    if (_backtest_idx) {
        // With the replay on row 250 and 100 candles the start is capped at 151, which makes row
        // 250 the last one shown.
        const long long cap = std::max(0LL, *_backtest_idx + 1 - n);
        if (_start_idx > cap) _start_idx = cap;
    }
    const long long end = std::min(_start_idx + n, total);
    const long long length = std::max(0LL, end - _start_idx);
    if (length == 0) return data_schema_empty();

    const frame::FramePtr window = bars()->slice(_start_idx, length);
    std::vector<std::string> keep{"datetime"};
    keep.insert(keep.end(), PRICE_COLUMNS.begin(), PRICE_COLUMNS.end());
    const frame::Column* volume = window->find("volume");
    // A volume that is not numeric is left out, so the rows are then judged by their prices alone.
    if (volume && volume->type().is_numeric()) keep.push_back("volume");
    const frame::FramePtr selected = window->select(keep);

    std::vector<uint8_t> mask(size_t(selected->height()), 1);
    // Starts at 1 to leave the datetime untested. Each pass can only clear entries, so a row
    // survives only when every tested column is finite there; the result can therefore have fewer
    // rows than `_num_candles`.
    for (size_t c = 1; c < keep.size(); ++c) keep_finite(selected->column(keep[c]), mask);
    const bool all_kept = std::all_of(mask.begin(), mask.end(), [](uint8_t m) { return m != 0; });
    const frame::FramePtr result = all_kept ? selected : selected->filter(mask);
    if (result->height() == 0) return data_schema_empty();
    return result;
}

// On a refusal `_plot_data` keeps what it held; it is replaced only on the way to returning true.
bool ChartWidget::is_data_valid(const frame::FramePtr& given) {
    const frame::FramePtr tested = given ? given : _plot_data;
    if (!tested || tested->height() == 0) return false;
    for (const char* name : {"open", "high", "low", "close"})
        if (!tested->has_column(name)) return false;

    frame::FramePtr repaired = tested;
    const frame::Column* volume = tested->find("volume");
    if (volume && volume->type().is_numeric()) {
        std::vector<double> values(size_t(volume->size()));
        bool changed = false;
        double largest = -INFINITY;
        for (int64_t i = 0; i < volume->size(); ++i) {
            double v = volume->as_double(i);
            if (!std::isfinite(v)) {
                // Replaced before the maximum is taken, so an infinite volume counts as 0 and does
                // not by itself set off the clipping below.
                v = 0;
                changed = true;
            }
            values[size_t(i)] = v;
            largest = std::max(largest, v);
        }
        // One outlier above 1e9 flattens every volume into 0 .. 1e6 (the panel's scale).
        if (largest > cc::VOLUME_OUTLIER) {
            // Touches every row and not just the outlier: a volume of 500 stays, 3,000,000 becomes
            // 1,000,000 and a negative one becomes 0.
            for (double& v : values) v = std::clamp(v, 0.0, cc::VOLUME_CLIP);
            changed = true;
        }
        if (changed) {
            frame::Column fixed = frame::Column::from_float64("volume", std::move(values));
            // The repaired values are doubles; casting them back keeps the column's type as it
            // was.
            if (volume->type() != fixed.type()) fixed = frame::cast(fixed, volume->type());
            repaired = tested->with_column(std::move(fixed));
        }
    }
    _plot_data = repaired;
    return true;
}

void ChartWidget::initialize_plot_data() {
    if (!bars() || bars()->height() == 0) return;
    const frame::Column& times = bars()->column("datetime");
    // The start date is brought to the column's own time unit, so that the raw integers below can
    // be compared directly.
    const int64_t from = times.type().is_datetime() ? micros_to_unit(_start_date.micros(), times.type().unit)
                                                    : _start_date.micros();
    std::vector<uint8_t> mask(size_t(times.size()), 0);
    // A column that is neither a datetime nor a 64-bit integer gives an empty span; the mask then
    // stays all zero and no row is selected.
    const auto values = times.type().is_datetime() || times.type().id == frame::TypeId::Int64
                            ? times.i64()
                            : std::span<const int64_t>();
    // The start itself is included, and a row with a missing time is left out.
    for (size_t i = 0; i < values.size(); ++i) mask[i] = times.is_valid(int64_t(i)) && values[i] >= from;
    frame::FramePtr after = frame::sort_by(bars()->filter(mask), "datetime");
    // Relies on the sort above to keep the latest rows: of 250 rows with 100 candles, rows 150 to
    // 249 remain.
    if (after->height() > _num_candles) after = after->slice(after->height() - _num_candles, _num_candles);
    _plot_data = after;
    update_plot(true);
}

}  // namespace tessaro
