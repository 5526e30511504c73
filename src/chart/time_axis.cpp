/*
 * Turns row positions into ticks and time labels, and a left drag into a new candle count for the
 * owner chart. The label times are a copy of the plotted frame's "datetime" column, rebuilt when
 * the owner's frame is a different object from the one last copied. tickStrings goes through that
 * check, while tickValues works on numbers alone. A drag keeps its starting count and endpoint
 * from the start event to the finish, and each event computes the zoom afresh from them.
 */
#include "chart/time_axis.h"

#include "chart/chart_counters.h"
#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "chart/axis_parts.h"
#include "data/bars.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace cc = chart_constants;

namespace {

// Nearest whole number, halves to the even neighbour; none for a value without one.
std::optional<long long> round_even(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double r = std::nearbyint(value);
    // Below this bound the cast cannot overflow and a double still holds each whole number
    // exactly. Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    if (std::abs(r) > 9.0e15) return std::nullopt;
    return static_cast<long long>(r);
}

}  // namespace

// The bounds are exclusive: exactly 30 days still gets "%d/%m". 0.3 days is 7.2 hours, so a
// six-hour span shows the clock time alone.
const char* time_label_format(double days) {
    if (days > 730) return "%Y";
    if (days > 180) return "%Y-%m";
    if (days > 30) return "%d/%m/%Y";
    if (days > 7) return "%d/%m";
    if (days > 0.3) return "%d/%m %H:%M";
    return "%H:%M";
}

TimeAxis::TimeAxis(std::vector<std::optional<DateTime>> datetimes, const QString& orientation, int grid_spacing,
                   ChartWidget* owner, QGraphicsItem* parent)
    : plot::AxisItem(orientation, parent),
      owner(owner),
      datetimes(std::move(datetimes)),
      grid_spacing(grid_spacing) {
    setAcceptHoverEvents(true);
    detail::make_readout(&cross_time_bg, &cross_time_label);
}

TimeAxis::~TimeAxis() { detail::delete_readout(&cross_time_bg, &cross_time_label); }

void TimeAxis::sync_plot_window(const frame::FramePtr& plot_data, bool repaint) {
    // This return also skips the repaint, and a frame altered in place goes unnoticed.
    if (plot_data == _tv_datetime_source) return;
    const frame::Column* column = plot_data ? plot_data->find("datetime") : nullptr;
    if (!plot_data || plot_data->height() == 0 || !column) {
        // An unusable frame is not remembered, so a non-null one is looked at again on the next
        // call.
        _tv_datetime_source = nullptr;
        datetimes.clear();
    } else {
        ++detail::chart_counters().datetime_rebuilds;
        std::vector<std::optional<DateTime>> times;
        times.reserve(size_t(column->size()));
        const bool is_time = column->type().is_datetime();
        for (int64_t i = 0; i < column->size(); ++i) {
            // Rows without a time still get an entry, because tickStrings uses the row number as
            // the index. A column of another type gives only empty entries, and so blank labels.
            if (!is_time || column->is_null(i)) {
                times.emplace_back();
                continue;
            }
            const int64_t micros = unit_to_micros(column->i64()[size_t(i)], column->type().unit);
            times.push_back(DateTime::from_epoch_micros_checked(micros));
        }
        datetimes = std::move(times);
        _tv_datetime_source = plot_data;
    }
    if (repaint) {
        invalidatePicture();
        update();
    }
}

const std::vector<std::optional<DateTime>>& TimeAxis::_active_datetimes() {
    if (owner && owner->plot_data() != _tv_datetime_source) sync_plot_window(owner->plot_data());
    return datetimes;
}

QList<plot::TickLevel> TimeAxis::tickValues(double minVal, double maxVal, double size) {
    const double lo = minVal, hi = maxVal, span = hi - lo;
    const double width = std::max(1.0, size);
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(span) || span <= 0) return {};
    const int pitch = std::max(cc::TIME_AXIS_MIN_PITCH_PX, grid_spacing * 2);
    // Takes the smallest whole step that keeps the pitch. With a 100 px pitch, 200 rows over 800
    // px give 200 * 100 / 800 = 25. From lo = -10 the first tick is ceil(-0.4) * 25, a negative
    // zero, which the loop turns into 0. Multiples count from row 0, so panning at one zoom keeps
    // ticks on the same rows.
    const double raw_step = std::ceil(span * pitch / width);
    if (!std::isfinite(raw_step) || raw_step > 9.0e15) return {};
    const double step = std::max(1.0, raw_step);
    const double first = std::ceil(lo / step) * step;
    const double last = std::floor(hi);
    plot::Vec ticks;
    for (double t = first; t <= last; t += step) ticks.append(t + 0.0);  // +0.0 turns -0 into 0
    return {plot::TickLevel{step, ticks}};
}

QStringList TimeAxis::tickStrings(const plot::Vec& values, double, double) {
    QStringList out;
    // The result needs one string per value on each return path; values outside the rows or
    // without a time stay blank.
    for (qsizetype i = 0; i < values.size(); ++i) out.append(QString());
    const auto& dts = _active_datetimes();
    if (values.isEmpty() || dts.empty()) return out;
    const long long n = static_cast<long long>(dts.size());
    std::optional<long long> lo, hi;
    for (double v : values) {
        const auto p = round_even(v);
        if (!p || *p < 0 || *p >= n) continue;
        // Only ticks on existing rows count towards the span. With 100 rows and ticks at -25, 0,
        // 25, 50, 75 and 100, it runs from row 0 to row 75.
        lo = lo ? std::min(*lo, *p) : *p;
        hi = hi ? std::max(*hi, *p) : *p;
    }
    if (!lo) return out;
    // Stays 0 when either end row has no time, which selects "%H:%M".
    double span_seconds = 0;
    if (dts[size_t(*lo)] && dts[size_t(*hi)])
        span_seconds = DateTime::seconds_between(*dts[size_t(*hi)], *dts[size_t(*lo)]);
    const char* format = time_label_format(span_seconds / 86400.0);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const auto p = round_even(values[i]);
        if (!p || *p < 0 || *p >= n || !dts[size_t(*p)]) continue;
        out[i] = QString::fromStdString(dts[size_t(*p)]->strftime(format));
    }
    return out;
}

void TimeAxis::hoverEvent(plot::HoverEvent* ev) { detail::axis_drag_hover(this, ev, Qt::SizeHorCursor); }

void TimeAxis::mouseDragEvent(plot::MouseDragEvent* ev) {
    if (ev->button() != Qt::LeftButton || !owner) {
        plot::AxisItem::mouseDragEvent(ev);
        return;
    }
    ChartWidget& chart = *owner;
    if (ev->isStart()) {
        _drag_start_num = chart.num_candles();
        _drag_endpoint = chart.is_backtest_running() ? chart._tv_current_end_global() : chart._tv_visible_end_global();
    }
    const QPointF offset = ev->pos() - ev->buttonDownPos();
    const double dx = offset.x(), dy = offset.y();
    // The axis with the larger movement decides, horizontal on a tie. The exponential makes equal
    // distances scale equally: TIME_DRAG_PX_PER_E pixels to the left turn 100 candles into 272,
    // before the limits.
    const double factor = std::abs(dx) >= std::abs(dy) ? std::exp(-dx / cc::TIME_DRAG_PX_PER_E)
                                                       : std::exp(-dy / cc::TIME_DRAG_VERTICAL_PX_PER_E);
    const int base = std::max(cc::MIN_NUM_CANDLES,
                              _drag_start_num && *_drag_start_num != 0 ? *_drag_start_num : chart.num_candles());
    // The upper limit is applied while the value is still a double, since a long drag could exceed
    // what an int holds.
    const double scaled = std::min(std::nearbyint(base * factor), double(cc::MAX_NUM_CANDLES));
    const int count = std::max(cc::MIN_NUM_CANDLES, static_cast<int>(scaled));
    // A running backtest moves its end during the drag, so the endpoint is read again on each
    // event; otherwise the one from the start stays the anchor.
    const std::optional<long long> endpoint =
        chart.is_backtest_running() ? std::optional<long long>(chart._tv_current_end_global()) : _drag_endpoint;
    chart._tv_set_num_candles_right_anchored(count, endpoint, true);
    if (ev->isFinish()) {
        _drag_start_num.reset();
        _drag_endpoint.reset();
        // Deferred until control returns to the event loop. With the chart as context object, the
        // call is dropped if the chart is destroyed first.
        if (chart.is_backtest_running())
            QTimer::singleShot(0, &chart, [&chart] { chart._tv_restore_running_replay_view(); });
    }
    ev->accept();
}

}  // namespace tessaro
