// The trading-session boxes of a chart: one translucent box per run of bars inside a session,
// kept up incrementally as the bars grow or the window slides, and refitted to the visible
// price range.

#include "chart/chart_counters.h"
#include "chart/chart_widget.h"
#include "chart/crosshair_p.h"
#include "chart/session_hours.h"
#include "data/tick_source.h"
#include "platform/base/core_log.h"

#include <QGraphicsScene>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace sessions {

// The range is half-open: the opening hour is inside, the closing hour is not. When open is not
// below close the session runs past midnight: with 21.5 to 5.0, hours 23.0 and 4.5 are inside and
// 5.0 is outside. A close of 0.0 takes the same branch and means "until midnight", since no hour
// of the day is below zero.
bool is_in_session(double hour, double open_hour, double close_hour) {
    if (open_hour < close_hour) return open_hour <= hour && hour < close_hour;
    return hour >= open_hour || hour < close_hour;
}

// Goes by fixed calendar dates, 10 March to 6 November inclusive, whatever the year or weekday.
bool is_daylight_saving(int month, int day) {
    if (month >= 4 && month <= 10) return true;
    if (month == 3) return day >= 10;
    if (month == 11) return day < 7;
    return false;
}

// The position in the returned array is the session's identity: update_session_lines uses the same
// index for the brush and for the open-box slot, so the three rows must keep their order. Vietnam
// hours do not depend on the date; otherwise the summer table differs in its first row alone.
std::array<SessionHours, 3> get_session_hours(DateTime dt, bool is_vn_time) {
    if (is_vn_time) return {{{7.0, 16.0}, {15.0, 0.0}, {21.5, 5.0}}};
    if (is_daylight_saving(dt.month(), dt.day())) return {{{3.0, 12.0}, {10.0, 19.0}, {16.5, 0.0}}};
    return {{{2.0, 11.0}, {10.0, 19.0}, {16.5, 0.0}}};
}

// Minutes become a fraction so that a bar at 21:30 gives 21.5 and meets a half-hour opening
// exactly; seconds are dropped.
double bar_hour(DateTime dt) { return dt.hour() + dt.minute() / 60.0; }

// The floor on the span and on the margin gives the boxes a height even when the visible range is
// flat. A range that is not finite yields no bounds, and both callers then leave the rectangles
// alone.
std::optional<std::pair<double, double>> session_y_bounds(double lower, double upper) {
    if (!std::isfinite(lower) || !std::isfinite(upper)) return std::nullopt;
    const double span = std::max(upper - lower, MIN_Y_SPAN);
    const double margin = std::max(span * Y_MARGIN_SHARE, MIN_Y_SPAN);
    return std::pair{lower - margin, upper + margin};
}

// An exact, case-sensitive match that lists several spellings of the same timeframe; a name not in
// the list gets boxes.
bool has_session_boxes(const QString& timeframe) {
    static const QStringList without = {QStringLiteral("H4"), QStringLiteral("MN1"), QStringLiteral("1W"),
                                        QStringLiteral("1D"), QStringLiteral("D1"),  QStringLiteral("W1"),
                                        QStringLiteral("1M")};
    return !without.contains(timeframe);
}

}  // namespace sessions

using sessions::SESSION_KEYS;

// Also resets the progress record, so the next update assigns every bar again from row 0. The
// stored context stays.
void ChartWidget::clear_session_lines() {
    std::vector<QGraphicsRectItem*> taken;
    taken.swap(_session_lines);
    // Boxes of a deleted plot went with it.
    if (plot::PlotItem* plot = _candle_plot_guard.data()) {
        for (QGraphicsRectItem* box : taken) {
            if (box->scene()) plot->removeItem(box);
            if (box->scene()) box->scene()->removeItem(box);  // not in the data group: take it out anyway
            delete box;
        }
    }
    _session_processed_count = 0;
    _session_last_datetime.reset();
    _session_first_datetime.reset();
    _session_y_bounds.reset();
    _session_active.fill(std::nullopt);
}

// Runs on each change of the view's price range, so it rewrites the vertical extent alone and
// keeps each box's x and width.
void ChartWidget::_sync_session_rect_vertical_range() {
    if (_session_lines.empty()) return;
    plot::PlotItem* plot = _candle_plot_guard.data();
    plot::ViewBox* box = plot ? plot->getViewBox() : nullptr;
    if (!box) return;
    const plot::Range y = box->viewRange().y;
    const auto bounds = sessions::session_y_bounds(y.min, y.max);
    // Unchanged bounds end the call here, before any rectangle is touched.
    if (!bounds || _session_y_bounds == bounds) return;
    _session_y_bounds = bounds;
    const auto [bottom, top] = *bounds;
    for (QGraphicsRectItem* item : _session_lines) {
        if (!item->scene()) return;  // a box taken off the plot: the next update rebuilds
        const QRectF r = item->rect();
        item->setRect(r.x(), bottom, r.width(), top - bottom);
    }
}

// Resumes after the last bar already assigned. It first checks that this bar still stands where it
// was; if the window slid, the boxes are moved along with it, and if the bars cannot be matched,
// everything is rebuilt.
void ChartWidget::update_session_lines(bool force) {
    if (!_plot_data || _plot_data->is_empty() || _plot_data->height() <= 0) return;
    const frame::Frame& bars = *_plot_data;
    if (!sessions::has_session_boxes(_timeframe) || !_show_sessions) {
        if (!_session_lines.empty()) clear_session_lines();
        return;
    }
    plot::PlotItem* plot = _candle_plot_guard.data();
    if (!plot) {
        clear_session_lines();
        return;
    }
    // The loader shifts the ticks to Vietnam time under the same reading of the same key.
    const bool is_vn_time = tick_source_options(_backtest_app ? _backtest_app->config() : nullptr).display_vietnam_time;
    const std::pair<QString, bool> context{_timeframe, is_vn_time};

    if (std::any_of(_session_lines.begin(), _session_lines.end(),
                    [scene = plot->scene()](QGraphicsRectItem* b) { return !scene || b->scene() != scene; }))
        clear_session_lines();
    // Another timeframe gives the bar indexes another meaning, and another time setting selects
    // other session hours, so boxes made under the old pair cannot be kept.
    if (force || _session_context != context) {
        clear_session_lines();
        _session_context = context;
    }

    long long processed = _session_processed_count;
    const long long total = bars.height();
    if (processed > 0) {
        try {
            const std::optional<DateTime> previous_dt = _session_last_datetime;
            // Fewer bars than were processed gives no time here, which counts as a mismatch below.
            const std::optional<DateTime> check_dt =
                processed <= total ? detail::bar_datetime(bars, processed - 1) : std::nullopt;
            if (!previous_dt || check_dt != previous_dt) {
                const std::optional<DateTime> first_now = detail::bar_datetime(bars, 0);
                // A slide is accepted only when the first bar is now later than the remembered
                // one, which means that bars left at the front.
                const bool can_shift =
                    _session_first_datetime && first_now && *first_now > *_session_first_datetime && previous_dt;
                const long long old_index = can_shift ? detail::first_bar_at(bars, *previous_dt) : -1;
                // With 100 bars processed and the last of them now at row 79, the shift is 99 - 79
                // = 20 and work resumes at row 80.
                const long long shift = (processed - 1) - old_index;
                if (old_index >= 0 && shift > 0) {
                    // Iterates over a copy because the loop erases from the member list.
                    const std::vector<QGraphicsRectItem*> boxes = _session_lines;
                    for (QGraphicsRectItem* item : boxes) {
                        const QRectF r = item->rect();
                        const double x = r.x() - double(shift);
                        // With a shift of 20, a box at x 5 and width 10 ends at -5 and is dropped;
                        // one at x 15 ends at 5 and stays, starting at -5.
                        if (x + r.width() <= 0) {
                            plot->removeItem(item);
                            _session_lines.erase(std::find(_session_lines.begin(), _session_lines.end(), item));
                            // An open record must not keep pointing at the box deleted below.
                            for (auto& open : _session_active)
                                if (open && open->item == item) open.reset();
                            delete item;
                        } else {
                            item->setRect(x, r.y(), r.width(), r.height());
                        }
                    }
                    // The start moves with its rectangle, since later widths are measured from it.
                    for (auto& open : _session_active)
                        if (open) open->start -= double(shift);
                    processed = old_index + 1;
                    // Stored here because the return for "no new bars" skips the bookkeeping at
                    // the end.
                    _session_first_datetime = first_now;
                } else {
                    clear_session_lines();
                    processed = 0;
                }
            }
        } catch (const std::exception&) {
            // A failure may leave some boxes moved and others not, so all are dropped and rebuilt.
            log_caught_failure("ChartWidget::update_session_lines");
            clear_session_lines();
            processed = 0;
        }
    }

    if (processed >= total) {
        _session_processed_count = total;
        return;
    }
    if (!_session_brushes_qt) {
        std::array<QBrush, 3> brushes;
        for (size_t k = 0; k < brushes.size(); ++k) {
            const auto& c = sessions::SESSION_RGBA[k];
            brushes[k] = QBrush(QColor(c[0], c[1], c[2], c[3]));
        }
        _session_brushes_qt = brushes;
        _session_no_pen = QPen(Qt::NoPen);
    }
    // The existing boxes are refitted before the new bounds are stored below; afterwards the
    // equality test would skip them.
    _sync_session_rect_vertical_range();

    plot::ViewBox* view_box = plot->getViewBox();
    if (!view_box) return;
    const plot::Range y = view_box->viewRange().y;
    const auto bounds = sessions::session_y_bounds(y.min, y.max);
    if (!bounds) return;  // the same rows are assigned once the range is finite
    const double bottom = bounds->first, height = bounds->second - bounds->first;
    _session_y_bounds = bounds;

    // The box starts at minimum width; its real width is set when the session closes or, if it is
    // still open, after the loop.
    const auto create_session_rect = [&](size_t key, long long start_index) {
        auto* item = new QGraphicsRectItem();
        item->setPen(_session_no_pen);
        item->setBrush((*_session_brushes_qt)[key]);
        item->setZValue(sessions::SESSION_Z);
        item->setRect(double(start_index), bottom, sessions::MIN_BOX_WIDTH, height);
        plot->addItem(item, true);
        _session_lines.push_back(item);
        return SessionBoxRecord{double(start_index), item};
    };

    detail::chart_counters().session_rows_assigned += total - processed;
    for (long long index = processed; index < total; ++index) {
        const std::optional<DateTime> dt = detail::bar_datetime(bars, index);
        if (!dt) continue;  // a bar without a time leaves every session as it is
        const double hour = sessions::bar_hour(*dt);
        const auto hours = sessions::get_session_hours(*dt, is_vn_time);
        // Each session is judged on its own, so overlapping ones, such as 10 to 19 and 16.5 to 0,
        // have two boxes open at once.
        for (size_t k = 0; k < SESSION_KEYS.size(); ++k) {
            const bool inside = sessions::is_in_session(hour, hours[k].open, hours[k].close);
            std::optional<SessionBoxRecord>& open = _session_active[k];
            if (inside && !open) {
                open = create_session_rect(k, index);
            } else if (!inside && open) {
                // The current bar is the first one outside, so a box opened at 12 and closed at 20
                // is 8 wide and covers bars 12 to 19.
                const double width = std::max(sessions::MIN_BOX_WIDTH, double(index) - open->start);
                open->item->setRect(open->start, bottom, width, height);
                open.reset();
            }
        }
    }
    // Sessions still running reach to the end of the bars and keep their record, so the next
    // update widens the same box.
    for (auto& open : _session_active) {
        if (!open) continue;
        const double width = std::max(sessions::MIN_BOX_WIDTH, double(total) - open->start);
        open->item->setRect(open->start, bottom, width, height);
    }
    _session_processed_count = total;
    _session_first_datetime = detail::bar_datetime(bars, 0);
    // If the last bar has no time, nothing is stored and the next update rebuilds from row 0.
    _session_last_datetime = detail::bar_datetime(bars, total - 1);
}

}  // namespace tessaro
