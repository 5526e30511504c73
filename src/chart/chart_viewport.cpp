// The right-anchored candle window: current and visible end, the right margin in pixels and in
// bars, the X range, the quick slice, the time-axis hand-over and the right-edge handle; and the
// window changes (right margin, candle count with the right end held, return to the latest bar).

#include "chart/chart_widget.h"
#include "chart/chart_widget_p.h"
#include "chart/constants.h"
#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "platform/plot/view_box.h"
#include "support/time_utils.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace cc = chart_constants;
using detail::has_rows;

namespace {
// Works out which rows of the bars a chart shows and how much empty space follows the last one.
// `_start_idx` and `_num_candles` are the shared state: the visible end is derived from them and
// capped at the replay bar, and the methods that move the window rewrite `_start_idx`. The pixel
// margin is converted into bar units to give the x range, in which the first plotted row lies at
// 0. That range is computed from the row count of `_plot_data`, so after a move the new window
// must be stored there before the range is applied.
constexpr double MARGIN_NONE_PX = 0.01;
constexpr long long MIN_FAST_SLICE = 10;
constexpr long long MIN_HISTORY_REQUEST = 500;

}  // namespace

// The largest start that still fills the window up to the current end: with the end at row 999 and
// 100 candles it is 999 + 1 - 100 = 900. With fewer bars than candles the difference is negative
// and 0 is returned.
long long ChartWidget::_tv_max_start_idx() const {
    if (!has_rows(bars())) return 0;
    return std::max(0LL, _tv_current_end_global() + 1 - std::max(1, _num_candles));
}

// In viewport pixels, cut to the viewport so that a part lying outside it is not counted. The cut
// can leave an empty rectangle, so callers test the size as well as the presence.
std::optional<QRect> ChartWidget::_tv_plot_bounds() const {
    plot::ViewBox* vb = _candle_plot ? _candle_plot->getViewBox() : nullptr;
    if (!vb || !_plot_widget || !_plot_widget->viewport()) return std::nullopt;
    const QPolygon mapped = _plot_widget->mapFromScene(vb->sceneBoundingRect());
    return mapped.boundingRect() & _plot_widget->viewport()->rect();
}

// Falls back to the widget's own width while the plot has no usable rectangle, and never returns
// less than 1, so callers can divide by it.
double ChartWidget::_tv_plot_width() const {
    const std::optional<QRect> bounds = _tv_plot_bounds();
    if (bounds && bounds->width() > 1) return double(bounds->width());
    return double(std::max(1, width()));
}

// Newer bars hidden to the right use up the margin. On a plot 1000 px wide with 100 candles a bar
// takes 10 px, so a configured 60 px shrinks to 20 when the window ends 4 bars behind and to 0
// from 6 bars on.
double ChartWidget::_tv_effective_right_margin_px(std::optional<long long> visible_len) const {
    const long long n = std::max(1LL, visible_len.value_or(_num_candles));
    const double w = _tv_plot_width();
    // The minimum also bounds the cap, so on a very narrow plot the minimum wins over the ratio.
    const double max_px = std::max(_tv_right_margin_min_px, w * _tv_right_margin_max_ratio);
    const double configured = std::max(_tv_right_margin_min_px, std::min(_tv_right_margin_px, max_px));
    const long long behind = std::max(0LL, _tv_current_end_global() - _tv_visible_end_global());
    if (behind <= 0) return configured;
    const double bar_px = w / std::max(1.0, double(n));
    return std::max(0.0, configured - double(behind) * bar_px);
}

// The n - 1 steps between the bars get the w - m pixels left of the margin, and the margin is
// expressed at that same scale. With 101 bars, 1000 px and a 200 px margin: 100 * 200 / 800 = 25
// bars, and 25 of the resulting 125 units are again 200 of 1000 px.
double ChartWidget::_tv_margin_bars_from_px(double margin_px, std::optional<long long> visible_len) const {
    const long long n = std::max(1LL, visible_len.value_or(_num_candles));
    const double w = _tv_plot_width();
    // Held below the plot width, so that at least one pixel is left for the bars and the divisor
    // stays positive.
    const double m = std::max(0.0, std::min(margin_px, std::max(0.0, w - 1.0)));
    if (m <= MARGIN_NONE_PX) return 0.0;
    const double usable = std::max(1.0, w - m);
    const double span = std::max(1.0, double(n - 1));
    return std::max(0.0, span * m / usable);
}

std::pair<double, double> ChartWidget::_tv_x_range_for_plot() const {
    if (!has_rows(_plot_data)) return {0.0, 1.0};
    const long long n = std::max<long long>(1, _plot_data->height());
    const double last = std::max(0.0, double(n - 1));
    // The plotted row count is passed rather than `_num_candles`, since the window can hold fewer
    // rows than were asked for.
    const double margin_px = _tv_effective_right_margin_px(n);
    const double margin_bars = _tv_margin_bars_from_px(margin_px, n);
    // The floor of 1 keeps a single bar from giving a range of zero width.
    return {0.0, std::max(1.0, last + margin_bars)};
}

// Only slices: unlike `get_visible_data` it neither checks columns nor drops rows with non-finite
// prices. It also stores the clamped `_start_idx`.
frame::FramePtr ChartWidget::_tv_get_visible_data_fast() {
    if (!has_rows(bars())) {
        DataProcessor* processor = _backtest_app ? _backtest_app->data_processor() : nullptr;
        return processor ? DataProcessor::EMPTY_DF() : frame::Frame::empty({});
    }
    const long long total = bars()->height();
    const long long num = std::max<long long>(_num_candles, MIN_FAST_SLICE);
    // In a replay the rows after the replay bar stay out. With 100 bars, the replay on row 41, 10
    // candles and a start of 50, the limit is 42, the start drops to 32 and the rows are 32 to 41.
    const long long limit = _backtest_idx ? std::min(total, std::max(*_backtest_idx + 1, 0LL)) : total;
    _start_idx = std::max(0LL, std::min(_start_idx, std::max(limit - num, 0LL)));
    const long long end = std::min(_start_idx + num, limit);
    if (end <= _start_idx) return bars()->slice(0, 0);
    return bars()->slice(_start_idx, end - _start_idx);
}

bool ChartWidget::_tv_update_scrolled_state() {
    _is_scrolled_to_history = _tv_visible_end_global() < _tv_current_end_global();
    return _is_scrolled_to_history;
}

void ChartWidget::_tv_apply_x_range(bool preserve_y) {
    if (!has_rows(_plot_data) || !_candle_plot) return;
    plot::ViewBox* vb = _candle_plot->getViewBox();
    if (!vb) return;
    const auto [x0, x1] = _tv_x_range_for_plot();
    if (preserve_y) {
        // The y range in force is read back and set together with x, so moving the window leaves
        // the prices where they were.
        const plot::Range y = vb->viewRange().y;
        vb->setRange(plot::Range{x0, x1}, y, 0.0, true);
    } else {
        vb->setXRange(x0, x1, 0.0);
    }
}

void ChartWidget::_tv_sync_time_axis(const frame::FramePtr& given) {
    const frame::FramePtr frame = given ? given : _plot_data;
    if (!_candle_plot) return;
    try {
        auto* axis = qobject_cast<TimeAxis*>(_candle_plot->getAxis(QStringLiteral("bottom")));
        // The cast gives null for a bottom axis of another class; it is then replaced once, and
        // later calls reuse the new axis.
        if (!axis) {
            axis = new TimeAxis({}, QStringLiteral("bottom"), _read_grid_spacing(), this);
            _candle_plot->setAxisItems({{QStringLiteral("bottom"), axis}});
        }
        axis->owner = this;
        axis->set_viewbox(_candle_plot->getViewBox());
        _time_axis = axis;
        axis->sync_plot_window(frame, true);
    } catch (const std::exception& e) {
        _on_refresh_error(QStringLiteral("_tv_sync_time_axis"), e);
    }
}

void ChartWidget::_position_tv_right_handle() {
    QWidget* handle = _tv_right_handle;
    if (!handle) return;
    const std::optional<QRect> bounds = _tv_plot_bounds();
    if (!bounds || bounds->width() <= 0 || bounds->height() <= 0) return;
    const double max_px = std::max(_tv_right_margin_min_px, double(bounds->width()) * _tv_right_margin_max_ratio);
    // Stored back: a plot that narrows shrinks the configured margin for good.
    _tv_right_margin_px = std::max(_tv_right_margin_min_px, std::min(_tv_right_margin_px, max_px));
    // Halves go to the even integer, as the rest of the chart's pixel rounding does.
    int x = int(std::nearbyint(double(bounds->right()) - _tv_right_margin_px - handle->width() / 2.0));
    // QRect::right() is the last pixel inside, hence the + 1: on pixels 0 to 799 a handle 10 px
    // wide goes no further than x = 790. If the handle is wider than the plot, the left edge wins.
    x = std::max(bounds->left(), std::min(x, bounds->right() - handle->width() + 1));
    const int y = std::max(0, bounds->top() - 1);
    handle->move(x, y);
    handle->raise();
}

void ChartWidget::_set_tv_right_margin_px(double value, bool refresh) {
    const double max_px = std::max(_tv_right_margin_min_px, _tv_plot_width() * _tv_right_margin_max_ratio);
    _tv_right_margin_px = std::max(_tv_right_margin_min_px, std::min(value, max_px));
    if (refresh && has_rows(_plot_data)) {
        try {
            _tv_apply_x_range(true);
        } catch (const std::exception& e) {
            _on_refresh_error(QStringLiteral("_set_tv_right_margin_px"), e);
            update_plot(true);
        }
    }
    // Done without a refresh too, because the handle's place depends on the margin just stored.
    _position_tv_right_handle();
}

// Keeps the bar at the right end in place and moves the start. Where that would begin before row
// 0, older bars are loaded in front first; whatever is still lacking is absorbed by clamping the
// start to 0.
void ChartWidget::_tv_set_num_candles_right_anchored(int new_num, std::optional<long long> endpoint_global,
                                                     bool full_update) {
    if (!has_rows(bars())) return;
    const int old = _num_candles;
    const int n = std::max(cc::MIN_NUM_CANDLES, std::min(new_num, cc::MAX_NUM_CANDLES));
    long long endpoint = endpoint_global.value_or(_tv_visible_end_global());
    const long long start = endpoint - n + 1;
    if (start < 0 && !_is_backtest_running) {
        // For 300 candles ending at row 99 the start is -200, so the request is the largest of 200
        // + 300, 600 and 500, that is 600 rows.
        const long long need = std::max({-start + n, 2LL * n, MIN_HISTORY_REQUEST});
        std::optional<DateTime> anchor;
        try {
            // Taken before the bars are extended, as a time and not a row, because rows added in
            // front shift every index.
            anchor = TimeUtils::normalize_time(current_time());
        } catch (const std::exception&) {
            log_caught_failure("ChartWidget::_tv_set_num_candles_right_anchored (anchor time)");
            anchor.reset();
        }
        long long added = 0;
        try {
            added = _prepend_history_bars(need);
        } catch (const std::exception& e) {
            _on_refresh_error(QStringLiteral("_prepend_history_bars"), e);
            added = 0;
        }
        if (added > 0) {
            // The same bar now lies `added` rows further on: after 600 new rows, endpoint 99
            // becomes 699 and a window of 300 starts at 400.
            endpoint += added;
            try {
                _prime_incremental_replay_state(anchor);
            } catch (const std::exception& e) {
                _on_refresh_error(QStringLiteral("_prime_incremental_replay_state"), e);
            }
        }
    }
    _num_candles = n;
    endpoint = std::min(endpoint, _tv_current_end_global());
    _start_idx = std::max(0LL, endpoint - n + 1);
    _start_idx = std::max(0LL, std::min(_start_idx, _tv_max_start_idx()));
    _tv_update_scrolled_state();
    // With an unchanged count and no full update nothing is redrawn, though the start and the
    // scrolled flag have been brought up to date.
    if (n != old || full_update) _tv_refresh_visible_window(full_update);
}

void ChartWidget::jump_to_latest_view(bool refresh) {
    if (!has_rows(bars())) return;
    _start_idx = _tv_max_start_idx();
    _is_scrolled_to_history = false;
    _is_scrolling = false;
    // Cleared so that a later move to the left may ask for older bars again.
    _history_exhausted_left = false;
    _plot_data = _tv_get_visible_data_fast();
    if (!has_rows(_plot_data)) _plot_data = get_visible_data();
    if (!has_rows(_plot_data)) return;
    _tv_sync_time_axis(_plot_data);
    if (refresh) update_plot(true);
    _tv_validate_visible_y(_plot_data, true);
    // Comes after the y check, since it reads the y range back and keeps it.
    _tv_apply_x_range(true);
    _position_tv_right_handle();
}

}  // namespace tessaro
