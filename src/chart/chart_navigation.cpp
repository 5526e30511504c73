// The chart's event filter (axis-strip drags, cursors, the hover card on leave, the Shift
// release) and the load of older history in front of the chart's bars.

#include "chart/chart_widget.h"
#include "chart/chart_widget_p.h"
#include "chart/chart_replay_p.h"
#include "chart/constants.h"
#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "platform/frame/combine.h"
#include "platform/frame/ops.h"

#include <QMouseEvent>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace cc = chart_constants;

namespace {
// Reach of each strip outward from the plot's edge, in scene units; the axis item's own far edge
// cuts it shorter when that comes first.
constexpr double TIME_STRIP_DEPTH_PX = 32.0;
constexpr double PRICE_STRIP_WIDTH_PX = 88.0;
// Pixels of axis-strip drag that change the count or the span by a factor of e.
constexpr double AXIS_DRAG_SCALE_PX = 220.0;
// Keeps the lower price bound below the upper one when the starting range is flat or a long drag
// shrinks the span towards zero.
constexpr double MIN_PRICE_SPAN = 1e-12;
constexpr long long HISTORY_REQUEST_MIN = 100;
constexpr long long HISTORY_REQUEST_MAX = 5000;
constexpr long long HISTORY_REQUEST_DEFAULT = 400;
const QString TIME_DRAG = QStringLiteral("time");
const QString PRICE_DRAG = QStringLiteral("price");

// Both flags stay false when there is no candle plot or the pointer is over neither axis. Where
// both could hold, the code tests time first.
struct StripHit {
    bool time = false;
    bool price = false;
};
}  // namespace

// Moves the visible window so that it ends at the last bar at or before the given time. A value
// that does not convert to a DateTime leaves the target empty and changes nothing.
void ChartWidget::on_end_time_changed(const QVariant& time) {
    std::optional<DateTime> target;
    try {
        if (time.canConvert<DateTime>()) target = time.value<DateTime>();
    } catch (const std::exception&) {
        log_caught_failure("ChartWidget::on_end_time_changed");
        return;
    }
    if (!target || !detail::has_rows(bars())) return;
    const long long pos = detail::last_bar_at_or_before(bars(), *target);
    const long long desired_end_idx = std::max(0LL, pos);
    const long long num = _num_candles;
    // With 100 candles, an end index of 499 starts the window at 400. An end index of 30 starts it
    // at 0, so the window then runs past the requested bar.
    const long long new_start_idx = std::max(0LL, desired_end_idx - num + 1);
    // A shift of one bar or none is ignored, and this return also leaves the scrolled-to-history
    // flag as it was.
    if (std::abs(new_start_idx - _start_idx) <= 1) return;
    _start_idx = new_start_idx;
    _plot_data = get_visible_data();
    if (detail::has_rows(_plot_data)) {
        update_plot(false);
        plot::ViewBox* vb = _candle_plot ? _candle_plot->getViewBox() : nullptr;
        if (_auto_adjust_y && vb) {
            const auto [y_min, y_max] = detail::low_high_extent(*_plot_data);
            adjust_axes(vb, {y_min, y_max});
        } else {
            _tv_apply_x_range(true);
        }
    }
    // With 1000 bars and 100 candles the last possible start is 900: a start of 899 counts as
    // scrolled back, 900 does not. When the bars do not fill the window the limit is 0 and the
    // flag is false.
    const long long max_start = std::max<long long>(0, bars()->height() - _num_candles);
    _is_scrolled_to_history = _start_idx < max_start;
}

void ChartWidget::_end_crosshair_and_measuring_display() {
    if (_v_line) _v_line->hide();
    if (_h_line) _h_line->hide();
    if (_time_axis) {
        if (_time_axis->cross_time_label) _time_axis->cross_time_label->hide();
        if (_time_axis->cross_time_bg) _time_axis->cross_time_bg->hide();
    }
    if (_price_axis) {
        if (_price_axis->cross_price_label) _price_axis->cross_price_label->hide();
        if (_price_axis->cross_price_bg) _price_axis->cross_price_bg->hide();
    }
    _measure_points.clear();
    if (_measure_line) _measure_line->hide();
    if (_measure_label) _measure_label->hide();
    if (_measure_bg) _measure_bg->hide();
}

// The full reset, used on button release. The other ways a drag ends reset only the mode, origin
// and price range; the count and endpoint left over are rewritten by the next press on the time
// strip.
void ChartWidget::_tv_clear_axis_drag() {
    _tv_axis_drag_mode.reset();
    _tv_axis_drag_origin.reset();
    _tv_axis_drag_num.reset();
    _tv_axis_drag_endpoint.reset();
    _tv_axis_drag_y_range.reset();
    _tv_axis_last_num.reset();
}

// The axis strips get the viewport's mouse events first, and what they take goes no further. They
// return false for a leave, so the hover card is still hidden below.
bool ChartWidget::eventFilter(QObject* watched, QEvent* event) {
    // The event's type first: the plot sends other events while it is destroyed, when it is no
    // longer a plot, and nothing of it may be read then.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::Leave && type != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    QWidget* viewport = _plot_widget ? _plot_widget->viewport() : nullptr;
    if (viewport && watched == viewport &&
        (type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::Leave)) {
        try {
            // An exception is reported and the event then carries on as if the strips had not
            // taken it.
            if (_tv_axis_strip_event(viewport, event)) return true;
        } catch (const std::exception& e) {
            _on_refresh_error(QStringLiteral("eventFilter"), e);
        }
    }
    if (_plot_widget && (watched == _plot_widget || watched == viewport) && type == QEvent::Leave)
        _hide_sl_tp_hover_card();
    // Keys are matched on the plot widget itself, not its viewport. The type test must stay ahead
    // of the cast, which is valid only for key events.
    if (_plot_widget && watched == _plot_widget && type == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift) {
        _end_crosshair_and_measuring_display();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true for a left press on a strip and for the moves and release of a running drag. Plain
// hovering only sets the cursor and returns false, so the plot still receives those moves.
bool ChartWidget::_tv_axis_strip_event(QWidget* viewport, QEvent* event) {
    // The zero delay runs the restore from the event loop, after the current event is done.
    // Passing the chart as context cancels it if the chart is destroyed first.
    const auto restore_later = [this] {
        QTimer::singleShot(0, this, [this] { _tv_restore_running_replay_view(); });
    };
    const auto hover_cursor = [&](const StripHit& hit) {
        if (hit.time)
            viewport->setCursor(Qt::SizeHorCursor);
        else if (hit.price)
            viewport->setCursor(Qt::SizeVerCursor);
        else if (_crosshair_forced)
            viewport->setCursor(Qt::CrossCursor);
        else
            viewport->unsetCursor();
    };
    // Must come before the cast below, since a leave event is not a QMouseEvent.
    if (event->type() == QEvent::Leave) {
        // Tested before the reset, which would erase the mode. An empty mode compares unequal to
        // the text.
        if (_tv_axis_drag_mode == TIME_DRAG && _is_backtest_running) restore_later();
        _tv_axis_drag_mode.reset();
        _tv_axis_drag_origin.reset();
        _tv_axis_drag_y_range.reset();
        if (_crosshair_forced)
            viewport->setCursor(Qt::CrossCursor);
        else
            viewport->unsetCursor();
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF pos = mouse->position();
    StripHit hit;
    if (_candle_plot) {
        const QRectF p = _candle_plot->getViewBox()->sceneBoundingRect();
        // This mapToScene overload takes whole pixels, so the position is rounded to the nearest
        // one instead of being truncated.
        const QPointF s = _plot_widget->mapToScene(
            QPoint(static_cast<int>(std::nearbyint(pos.x())), static_cast<int>(std::nearbyint(pos.y()))));
        const double sx = s.x(), sy = s.y();
        plot::AxisItem* bottom = _candle_plot->getAxis(QStringLiteral("bottom"));
        if (bottom && bottom->isVisible()) {
            const QRectF t = bottom->sceneBoundingRect();
            // The pointer must be within both the plot's and the axis's width, and below the plot.
            // With the plot's bottom at 500 and an axis from 500 to 520, the strip is 500 to 520;
            // an axis reaching 560 would be cut at 532.
            hit.time = p.left() <= sx && sx <= p.right() && t.left() <= sx && sx <= t.right() &&
                       std::max(p.bottom(), t.top()) <= sy && sy <= std::min(p.bottom() + TIME_STRIP_DEPTH_PX, t.bottom());
        }
        plot::AxisItem* right = _candle_plot->getAxis(QStringLiteral("right"));
        if (right && right->isVisible()) {
            const QRectF r = right->sceneBoundingRect();
            hit.price = p.top() <= sy && sy <= p.bottom() && r.top() <= sy && sy <= r.bottom() &&
                        std::max(p.right(), r.left()) <= sx &&
                        sx <= std::min(p.right() + PRICE_STRIP_WIDTH_PX, r.right());
        }
    }
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        if (hit.time) {
            _tv_axis_drag_mode = TIME_DRAG;
            _tv_axis_drag_origin = pos;
            _tv_axis_drag_num = _num_candles;
            // Outside a replay this endpoint anchors the whole drag. During a replay each applied
            // move reads the current end again, because the replay may have advanced.
            _tv_axis_drag_endpoint = _is_backtest_running ? _tv_current_end_global() : _tv_visible_end_global();
            _tv_axis_last_num = _num_candles;
            viewport->setCursor(Qt::SizeHorCursor);
            return true;
        }
        if (hit.price) {
            _tv_axis_drag_mode = PRICE_DRAG;
            _tv_axis_drag_origin = pos;
            // The range is read before the switch to manual mode, so the drag scales from what was
            // on screen at the press.
            const plot::ViewRange range = _candle_plot->getViewBox()->viewRange();
            _tv_axis_drag_y_range = std::make_pair(range.y.min, range.y.max);
            _set_manual_y_mode();
            viewport->setCursor(Qt::SizeVerCursor);
            return true;
        }
    }
    // A move without the left button means the release never arrived here. The drag is dropped
    // without the full refresh of a normal release, and the move goes on as a hover.
    if (type == QEvent::MouseMove && _tv_axis_drag_mode && !(mouse->buttons() & Qt::LeftButton)) {
        if (_tv_axis_drag_mode == TIME_DRAG && _is_backtest_running) restore_later();
        _tv_axis_drag_mode.reset();
        _tv_axis_drag_origin.reset();
        _tv_axis_drag_y_range.reset();
    }
    if (type == QEvent::MouseMove && _tv_axis_drag_mode) {
        const QPointF origin = _tv_axis_drag_origin.value_or(pos);
        if (*_tv_axis_drag_mode == TIME_DRAG) {
            const double dx = pos.x() - origin.x();
            const int stored = _tv_axis_drag_num.value_or(0);
            const int base = std::max(cc::MIN_NUM_CANDLES, stored != 0 ? stored : _num_candles);
            // Scaled from the count at the press, so successive moves do not compound. From 100
            // candles, 220 pixels to the left gives 272 and 220 to the right gives 37, before
            // clamping.
            const double factor = std::exp(-dx / AXIS_DRAG_SCALE_PX);
            // Clamped before the conversion: a long drag to the left overflows an int.
            const int new_num = static_cast<int>(std::clamp(std::nearbyint(base * factor),
                                                            double(cc::MIN_NUM_CANDLES), double(cc::MAX_NUM_CANDLES)));
            const int last = _tv_axis_last_num.value_or(0) != 0 ? *_tv_axis_last_num : -1;
            // Small moves often round to the count already applied: one pixel left from 100
            // candles gives 100.46, so 100, and the chart is not touched.
            if (new_num != last) {
                const long long endpoint =
                    _is_backtest_running ? _tv_current_end_global() : _tv_axis_drag_endpoint.value_or(0);
                _tv_set_num_candles_right_anchored(new_num, endpoint, false);
                _tv_axis_last_num = new_num;
            }
            viewport->setCursor(Qt::SizeHorCursor);
            return true;
        }
        const double dy = pos.y() - origin.y();
        plot::ViewBox* vb = _candle_plot->getViewBox();
        std::pair<double, double> y_range;
        if (_tv_axis_drag_y_range) {
            y_range = *_tv_axis_drag_y_range;
        } else {
            const plot::ViewRange range = vb->viewRange();
            y_range = {range.y.min, range.y.max};
        }
        const double center = (y_range.first + y_range.second) / 2;
        const double base_span = std::max(MIN_PRICE_SPAN, y_range.second - y_range.first);
        // The centre stays fixed while the span scales. For a range of 100 to 120, dragging 220
        // pixels down narrows the span from 20 to about 7.36, giving 106.32 to 113.68; dragging up
        // widens it.
        const double span = std::max(MIN_PRICE_SPAN, base_span * std::exp(-dy / AXIS_DRAG_SCALE_PX));
        vb->setYRange(center - span / 2, center + span / 2, 0.0);
        viewport->setCursor(Qt::SizeVerCursor);
        return true;
    }
    if (type == QEvent::MouseButtonRelease && _tv_axis_drag_mode) {
        // The mode is read before the clear below. Only a time drag needs the replay view restored
        // or a full refresh.
        if (*_tv_axis_drag_mode == TIME_DRAG) {
            if (_is_backtest_running) restore_later();
            _tv_schedule_full_refresh(100);
        }
        _tv_clear_axis_drag();
        hover_cursor(hit);
        return true;
    }
    if (type == QEvent::MouseMove) hover_cursor(hit);
    return false;
}

// Returns how many bars were put in front of the chart's own, or 0 when nothing changed.
long long ChartWidget::_prepend_history_bars(std::optional<long long> requested_bars) {
    DataProcessor* dp = _backtest_app ? _backtest_app->data_processor() : nullptr;
    if (!dp || !detail::has_rows(bars())) return 0;
    if (_history_exhausted_left) return 0;
    if (!bars()->has_column("datetime")) return 0;
    const std::optional<DateTime> first_time = detail::frame_time_at(bars()->column("datetime"), 0);
    const std::optional<DateTime> global_min = TimeUtils::normalize_time(dp->global_min_date());
    if (!first_time) return 0;
    // Within a second of the earliest known date there is nothing older to load; the flag makes
    // later calls return at once. Without a known earliest date this test is skipped.
    if (global_min && *first_time <= *global_min + std::chrono::seconds(1)) {
        _history_exhausted_left = true;
        return 0;
    }
    long long requested = requested_bars.value_or(0);
    // None and 0 both mean the default: the visible count, but at least 400. The clamp then
    // applies, so a request for 20 becomes 100 and one for 9000 becomes 5000.
    if (requested == 0) requested = std::max<long long>(_num_candles, HISTORY_REQUEST_DEFAULT);
    requested = std::max(HISTORY_REQUEST_MIN, std::min(requested, HISTORY_REQUEST_MAX));
    frame::FramePtr older = dp->load_history_bars_before(_timeframe, *first_time, QVariant::fromValue(requested));
    if (!detail::has_rows(older)) {
        // An empty answer counts as the end of history only when the first bar lies within one bar
        // step of the earliest date. Otherwise a later call may ask again.
        if (global_min && *first_time <= *global_min + get_time_delta()) _history_exhausted_left = true;
        return 0;
    }
    try {
        const frame::Column& times = older->column("datetime");
        std::vector<uint8_t> keep(size_t(older->height()), 0);
        for (int64_t i = 0; i < older->height(); ++i) {
            const std::optional<DateTime> t = detail::frame_time_at(times, i);
            // Strictly older, so the chart's first bar is not taken twice; rows without a readable
            // time are dropped as well.
            keep[size_t(i)] = t && *t < *first_time;
        }
        older = older->filter(keep);
    } catch (const std::exception&) {
        // Unfiltered: the de-duplication below still keeps the chart's own bars.
        log_caught_failure("ChartWidget::_prepend_history_bars (older bars filter)");
    }
    if (!detail::has_rows(older)) return 0;
    const int64_t old_height = bars()->height();
    // The order matters: the chart's bars come last, so where times collide the keep-last step
    // below retains the chart's row, not the loaded one.
    frame::FramePtr combined = frame::concat_vertical({older, bars()});
    combined = frame::unique_keep_last(combined, "datetime", frame::KeepOrder::SortedByKey);
    const long long added = combined->height() - old_height;
    if (added <= 0) return 0;
    set_bars(combined);
    // Both indexes count from the first bar. After 400 bars go in front, the bar at 50 sits at
    // 450; without the shift the replay position and the window would jump back in time.
    if (_backtest_idx) *_backtest_idx += added;
    _start_idx += added;
    _cached_y_range.reset();
    _cached_time_range.reset();
    _full_update_due = true;
    _indicator_dirty = true;
    if (_indicator_manager) {
        // The bars are already in place, so a failed redraw is reported and the count is still
        // returned.
        try {
            _indicator_manager->redraw_all();
        } catch (const std::exception& e) {
            _on_refresh_error(QStringLiteral("redraw_all"), e);
        }
    }
    return added;
}

}  // namespace tessaro
