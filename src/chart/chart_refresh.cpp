// The central redraw of a chart (full rebuild or incremental update, axis visibility, grid,
// ranges, indicators, drawings, overlays and price lines) and the two-level navigation refresh.

#include "chart/chart_widget.h"
#include "chart/chart_widget_p.h"
#include "chart/constants.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/plot/view_box.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tessaro {

namespace cc = chart_constants;
using detail::has_rows;

namespace {
// Space the fixed grid leaves beside the right and bottom axes. update_plot hands over 0 instead
// for an axis it hides.
constexpr int AXIS_MARGIN_RIGHT = 50;
constexpr int AXIS_MARGIN_BOTTOM = 30;
constexpr int MIN_NAV_FULL_DELAY_MS = 60;

// Copies the current value into the remembered one when they differ; whether they did.
template <typename T>
bool remember(const T& current, std::optional<T>& remembered) {
    // An empty remembered value counts as a difference, so the first redraw finds the layout
    // changed and takes the full path.
    if (remembered && *remembered == current) return false;
    remembered = current;
    return true;
}


// The full refresh of navigation: the exact visible slice (stored even when empty), then the
// time axis, the full redraw and the handle.
void full_refresh_of_visible_data(ChartWidget& chart) {
    chart.set_plot_data(chart.get_visible_data());
    if (!has_rows(chart.plot_data())) return;
    chart._tv_sync_time_axis(chart.plot_data());
    chart.update_plot(true);
    chart._position_tv_right_handle();
}
}  // namespace

void ChartWidget::_on_refresh_error(const QString& scope, const std::exception&) {
    // Called from the catch that swallowed the failure, so the exception being handled is it.
    const std::string member = "ChartWidget refresh (" + scope.toStdString() + ")";
    // With scope "grid" the failure is logged under "ChartWidget refresh (grid)".
    log_caught_failure(member.c_str());
}

// Redraws from _plot_data, which the caller must have set to the visible slice beforehand. An
// early return, for missing data or during a light navigation pass, leaves the pending flags
// (_full_update_due, _flags_changed, the overlay requests) as they are, so the next complete pass
// still honours them. Failures outside the guarded steps, such as in the candle drawing, end the
// pass and are logged by the outer handler.
void ChartWidget::update_plot(bool full_update) {
    // Each optional step swallows its own failure so that the rest of the redraw still runs.
    const auto guarded = [this](const char* scope, auto&& step) {
        try {
            step();
            return true;
        } catch (const std::exception& e) {
            _on_refresh_error(QString::fromLatin1(scope), e);
            return false;
        }
    };
    try {
        if (!is_data_valid() || !has_rows(_plot_data)) return;
        // This own handle keeps the slice alive to the end of the pass, even if a step replaces
        // _plot_data; the reference to its time column below depends on that.
        const frame::FramePtr df = _plot_data;
        _tv_sync_time_axis(df);
        // _tv_light_refresh_visible_window holds this flag while it draws, so an update_plot
        // reached from inside it stops after the time axis instead of running the heavy steps.
        if (_tv_nav_light_active) return;

        const auto [y_min, y_max] = detail::low_high_extent(*df);
        _cached_y_range = plot::Range{y_min, y_max};
        const frame::Column& times = df->column("datetime");
        std::optional<DateTime> time_min, time_max;
        // The whole column is scanned, so the range does not rely on the rows being sorted. Rows
        // without a time are skipped, and if no row has one the cached range is cleared rather
        // than left from an earlier slice.
        for (int64_t i = 0; i < times.size(); ++i) {
            const std::optional<DateTime> t = detail::frame_time_at(times, i);
            if (!t) continue;
            if (!time_min || *t < *time_min) time_min = t;
            if (!time_max || *t > *time_max) time_max = t;
        }
        if (time_min && time_max) _cached_time_range = std::pair{*time_min, *time_max};
        else _cached_time_range.reset();

        bool need_full_rebuild = full_update || _full_update_due;
        // Taken before anything is drawn: a full update requested while this pass runs stays set
        // for the next one.
        _full_update_due = false;
        if (_flags_changed) {
            need_full_rebuild = true;
            _flags_changed = false;
        }
        // A pair left out of the comparison would still differ at the next redraw and cause a
        // second full rebuild for the same change.
        bool layout_changed = false;
        // Every pair is compared and remembered: the loop never stops at the first difference.
        layout_changed |= remember(_show_volume, _last_show_volume);
        layout_changed |= remember(_show_grid, _last_show_grid);
        layout_changed |= remember(_show_ask_line, _last_show_ask_line);
        layout_changed |= remember(_show_close_line, _last_show_close_line);
        layout_changed |= remember(_show_trade_history, _last_show_trade_history);
        layout_changed |= remember(_show_color_filter, _last_show_color_filter);
        layout_changed |= remember(_candle_up, _last_candle_up);
        layout_changed |= remember(_candle_down, _last_candle_down);
        // The incremental path further down only touches the last candle, so the first pass must
        // go the full way whatever the caller asked for.
        if (layout_changed || !_candles_initialized) {
            need_full_rebuild = true;
            _candles_initialized = true;
        }

        if (need_full_rebuild) {
            _hide_live_replay_candle_overlay();
            draw_candlestick(df, true);
        } else {
            update_last_candle(df);
        }
        update_session_lines();

        // Two different reasons hide axes. With _hide_labels_axes set during level-based training
        // only the time axis goes: margins are 50 on the right and 0 at the bottom. The same flag
        // outside that training hides both axes and the last candle's label, with margins 0 and 0.
        // A fund challenge alone hides just the time axis.
        const bool challenge_hide_time =
            (_backtest_app && _backtest_app->fund_challenge_enabled()) || _fund_challenge_hide_time_axis;
        const bool level_training_active = _backtest_app && _backtest_app->level_based_training();
        const bool training_hide_time = level_training_active && _hide_labels_axes;
        const bool manual_hide_all = _hide_labels_axes && !level_training_active;
        const bool hide_time_axis = challenge_hide_time || training_hide_time || manual_hide_all;
        const bool desired_right_axis = !manual_hide_all;
        const bool desired_bottom_axis = !hide_time_axis;
        const int margin_right = manual_hide_all ? 0 : AXIS_MARGIN_RIGHT;
        const int margin_bottom = hide_time_axis ? 0 : AXIS_MARGIN_BOTTOM;
        if (_last_candle_label) _last_candle_label->setVisible(!manual_hide_all);
        const std::pair axis_state{desired_right_axis, desired_bottom_axis};
        // The state is remembered after both showAxis calls have returned. If either throws, or
        // there is no candle plot, it stays different and the next redraw tries again.
        if (_last_axis_visibility_state != axis_state) {
            guarded("axes", [&] {
                if (!_candle_plot) throw Error("Không có biểu đồ nến");
                _candle_plot->showAxis(QStringLiteral("right"), desired_right_axis);
                _candle_plot->showAxis(QStringLiteral("bottom"), desired_bottom_axis);
                _last_axis_visibility_state = axis_state;
            });
        }

        if (_fixed_grid) {
            const std::tuple new_grid_state{margin_right, margin_bottom, manual_hide_all, hide_time_axis, _show_grid};
            // The margins are assigned on every pass, while the pixmap is rebuilt only when a
            // rebuild, a layout change or a new margin, visibility or grid state calls for it.
            _fixed_grid->margin_right = margin_right;
            _fixed_grid->margin_bottom = margin_bottom;
            if (need_full_rebuild || layout_changed || _last_fixed_grid_state != new_grid_state) {
                guarded("grid", [&] { _fixed_grid->update_pixmap(); });
                _last_fixed_grid_state = new_grid_state;
            }
        }

        plot::ViewBox* vb = _candle_plot ? _candle_plot->getViewBox() : nullptr;
        // This runs on incremental passes too, but the range below is set only on a full rebuild,
        // so this function does not undo the user's pan or zoom on each tick.
        if (vb) vb->disableAutoRange();
        if (need_full_rebuild && vb) {
            if (_auto_adjust_y) {
                adjust_axes(vb, {y_min, y_max});
            } else {
                // The user's Y range stays; only X follows the window.
                const plot::Range y = vb->viewRange().y;
                const auto [x0, x1] = _tv_x_range_for_plot();
                vb->setRange(plot::Range{x0, x1}, y, 0.0, true);
                _tv_validate_visible_y(df, false);
            }
        }

        if (_indicator_manager && (need_full_rebuild || _indicator_dirty)) {
            // The dirty flag stays set after a failure, so the next redraw recomputes again.
            guarded("indicators", [&] {
                _indicator_manager->redraw_all();
                _indicator_dirty = false;
            });
        }
        // Drawn objects are laid out again only on a full rebuild; the progress of positions is
        // brought up to date on every pass.
        if (_drawing_manager) {
            if (need_full_rebuild) guarded("drawings", [&] { _drawing_manager->update_objects(df); });
            guarded("position_progress", [&] { _drawing_manager->update_position_progress(); });
        }

        const bool need_positions = _need_refresh_positions;
        const bool need_trades = _need_refresh_trades;
        // The time of the slice's first row tells whether the window has moved. If the slice
        // started at 09:00 and now starts at 09:05, the overlays are refreshed even on an
        // incremental pass with no request pending.
        std::optional<DateTime> overlay_origin;
        guarded("overlay_origin", [&] { overlay_origin = detail::frame_time_at(times, 0); });
        const bool overlay_window_changed = overlay_origin != _last_trade_overlay_origin;
        if (need_full_rebuild || need_positions || need_trades || layout_changed || overlay_window_changed) {
            // Cleared before the refresh, so that a request raised while it runs is kept for the
            // next pass.
            _need_refresh_positions = false;
            _need_refresh_trades = false;
            guarded("overlays", [&] {
                refresh_overlays(need_full_rebuild);
                // Reached only when refresh_overlays succeeded: after a failure on a moved window
                // the origins still differ, and the next pass refreshes again.
                _last_trade_overlay_origin = overlay_origin;
            });
        }

        guarded("price_lines", [&] { update_close_price_line(); });
        if (need_full_rebuild && _drawing_manager)
            guarded("position_view_sync", [&] { _drawing_manager->schedule_position_view_sync(); });
    } catch (const std::exception& e) {
        _on_refresh_error(QStringLiteral("update_plot"), e);
    }
}

// Range and limits are captured together because show_view_window needs both to put the view back.
// Empty when there is no candle plot.
std::optional<ChartViewWindow> ChartWidget::view_window() const {
    plot::ViewBox* vb = _candle_plot ? _candle_plot->getViewBox() : nullptr;
    if (!vb) return std::nullopt;
    return ChartViewWindow{vb->viewRange(), vb->limits()};
}

void ChartWidget::show_view_window(const ChartViewWindow& view) {
    plot::ViewBox* vb = _candle_plot ? _candle_plot->getViewBox() : nullptr;
    if (!vb) return;
    // The limits first: those of a later fit would clamp the range put back.
    vb->setLimits(view.limits);
    vb->setRange(view.range.x, view.range.y, 0.0, true);
    // The check reads _plot_data, so the slice to be shown must already be in place when this
    // method is called, as it is in redraw_keeping_view.
    _tv_validate_visible_y(_plot_data, false);
}

// The view is read before the redraw because a full update_plot sets the X range anew, and the Y
// range too under automatic adjustment. Without a plot there is nothing to restore, and the slice
// is still refreshed.
void ChartWidget::redraw_keeping_view() {
    const std::optional<ChartViewWindow> kept = view_window();
    set_plot_data(get_visible_data());
    update_plot(true);
    if (kept) show_view_window(*kept);
}

// ---- navigation refresh ----

void ChartWidget::_tv_refresh_visible_window(bool full_update) {
    // A navigation step draws the candles at once and leaves indicators, drawings and overlays to
    // the delayed full refresh. Each step starts the timer again, so a quick run of steps pushes
    // that costly work back until the movement pauses.
    if (!full_update) {
        _tv_light_refresh_visible_window();
        _tv_schedule_full_refresh();
        return;
    }
    full_refresh_of_visible_data(*this);
}

void ChartWidget::_tv_light_refresh_visible_window() {
    const frame::FramePtr frame = _tv_get_visible_data_fast();
    // Unlike the full refresh, an empty slice is not stored here: the previous data and picture
    // stay.
    if (!has_rows(frame)) return;
    _plot_data = frame;
    _tv_nav_light_active = true;
    // The destructor clears the flag on every way out, exceptions included. A flag left set would
    // make each later update_plot stop right after the time axis.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{_tv_nav_light_active};

    _tv_sync_time_axis(frame);
    draw_candlestick(frame, true);
    plot::ViewBox* vb = _candle_plot ? _candle_plot->getViewBox() : nullptr;
    if (vb) {
        if (_auto_adjust_y) {
            adjust_axes(vb, detail::low_high_extent(*frame));
        } else {
            _tv_apply_x_range(true);
            _tv_validate_visible_y(frame, false);
        }
    }
    // Only the price line's failure is swallowed here; one from the axis or candle drawing above
    // goes on to the caller.
    try {
        update_close_price_line();
    } catch (const std::exception& e) {
        _on_refresh_error(QStringLiteral("price_lines"), e);
    }
    if (_is_scrolled_to_history) _hide_live_replay_candle_overlay();
    _position_tv_right_handle();
    if (_plot_widget) _plot_widget->viewport()->update();
}

void ChartWidget::_tv_schedule_full_refresh(double delay_ms) {
    if (!_tv_nav_full_timer) return;
    // Fractions are dropped, then the value is clamped while still a double, since converting one
    // beyond the range of int is undefined. So 250.7 gives 250, 12.9 gives 60 and 1e12 gives
    // INT_MAX, while NaN or an infinity falls back to NAV_FULL_REFRESH_MS.
    const double whole = std::trunc(delay_ms);
    const int interval = std::isfinite(whole) ? int(std::clamp(whole, double(MIN_NAV_FULL_DELAY_MS), double(INT_MAX)))
                                              : cc::NAV_FULL_REFRESH_MS;
    _tv_nav_full_timer->start(interval);
}

// Does nothing without bars. A failure outside update_plot's own handling reaches the caller,
// whereas _redraw_whole_plot logs it and still asks for a repaint.
void ChartWidget::_tv_finish_navigation_refresh() {
    if (!has_rows(bars())) return;
    full_refresh_of_visible_data(*this);
}

void ChartWidget::_redraw_whole_plot() {
    if (!has_rows(bars())) return;
    try {
        full_refresh_of_visible_data(*this);
    } catch (const std::exception& e) {
        _on_refresh_error(QStringLiteral("_redraw_whole_plot"), e);
    }
    // The plot repaints only what changed, and what it takes for changed is where an item stood at
    // the last paint of any part of the plot: a line moved just before a paint of another part
    // left its old place unpainted.
    if (_plot_widget) _plot_widget->viewport()->update();
}

void ChartWidget::_tv_restore_running_replay_view() {
    if (!_is_backtest_running || !has_rows(bars())) return;
    try {
        jump_to_latest_view(true);
    } catch (const std::exception& e) {
        _on_refresh_error(QStringLiteral("_tv_restore_running_replay_view"), e);
        // With the jump failed, both scroll flags are dropped so the chart does not stay held in
        // history: the replay's redraw moves _start_idx along with the current bar only while
        // _is_scrolled_to_history is false.
        _is_scrolled_to_history = false;
        _is_scrolling = false;
    }
}

}  // namespace tessaro
