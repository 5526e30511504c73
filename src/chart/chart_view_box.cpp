// Mouse behaviour of the candle plot: whole-bar pan with older history at the end of a drag,
// the order menu, the measuring start, the drawing keys and the drag of a tool drawn by dragging.

#include "chart/chart_view_box.h"

#include "chart/chart_widget.h"
#include "chart/chart_widget_p.h"
#include "platform/base/core_log.h"
#include "platform/plot/events.h"
#include "support/clock.h"

#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {
// The window moves at most once per this many seconds while _dragging.
constexpr double PAN_RENDER_INTERVAL_S = 0.022;
// A floor for the history request, so a drag that overshoots by a few bars still loads a useful
// block.
constexpr long long MIN_PAN_HISTORY_REQUEST = 500;

// Empty when the frame has no rows or no datetime column. The pan compares this value before and
// after a move to tell whether the visible end changed.
std::optional<DateTime> last_time(const frame::FramePtr& frame) {
    if (!detail::has_rows(frame) || !frame->has_column("datetime")) return std::nullopt;
    return detail::frame_time_at(frame->column("datetime"), frame->height() - 1);
}

bool shift_held() { return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier); }
}  // namespace

// The chart is held as a plain pointer and used without a null check in the handlers below, so it
// must be valid for as long as events can arrive.
CustomViewBox::CustomViewBox(ChartWidget* parent_widget) : plot::ViewBox(), pw(parent_widget) {}

bool CustomViewBox::_tv_pan_is_blocked() const {
    if (ChartHost* app = pw->backtest_app()) {
        if (app->replay_point_mode() && app->replay_cut_chart() == pw) return true;
    }
    if (pw->dragging()) return true;
    // A mode that is set but empty counts as no armed tool and does not block the pan.
    if (DrawingManager* dm = pw->drawing_manager()) {
        if ((dm->drawing_mode && !dm->drawing_mode->isEmpty()) || dm->is_dragging) return true;
    }
    return false;
}

void CustomViewBox::_hide_measure_items() {
    if (pw->measure_bg()) pw->measure_bg()->hide();
    if (pw->measure_line()) pw->measure_line()->hide();
    if (pw->measure_label()) pw->measure_label()->hide();
}

// The note is added only if the dialog is accepted and its trimmed text is not empty.
void CustomViewBox::_place_note(double x, double y) {
    if (pw->object_properties_dialog_factory()) {
        std::unique_ptr<ObjectPropertiesDialog> dialog = pw->object_properties_dialog_factory()(NoteDraft{}, pw);
        if (dialog && dialog->exec_accepted()) {
            const QString text = dialog->content_text().trimmed();
            if (!text.isEmpty() && pw->drawing_manager())
                pw->drawing_manager()->add_object(QStringLiteral("note"), {QPointF(x, y)}, dialog->selected_color(),
                                                text);
        }
    }
    // Reached after a cancelled dialog or blank text too, so one press uses up the held key
    // whatever the outcome.
    ChartHost* app = pw->backtest_app();
    app->set_drawing_key(std::nullopt);
    app->set_drawing_mode(QStringLiteral("None"));
    app->set_drawing_mode(std::nullopt);
}

// The order of the tests sets the priority: the order menu, then measuring, then a held drawing
// key. A press that matches none of them goes to the base class.
void CustomViewBox::mousePressEvent(QGraphicsSceneMouseEvent* ev) {
    const QPointF view = mapSceneToView(ev->scenePos());
    if (ev->button() == Qt::RightButton) {
        pw->show_order_menu(view.x(), view.y());
        // Not taken as a grab: a line under the pointer still gets its right click.
        ev->ignore();
        return;
    }
    if (ev->button() == Qt::LeftButton) {
        if (pw->crosshair_forced() && shift_held()) {
            pw->begin_measuring(view);
            _hide_measure_items();
            ev->accept();
            return;
        }
        ChartHost* app = pw->backtest_app();
        const std::optional<QString> key = app ? app->drawing_key() : std::nullopt;
        if (key && !key->isEmpty()) {
            const QString lower = key->toLower();
            if (lower == QStringLiteral("note")) {
                _place_note(view.x(), view.y());
            } else {
                app->set_drawing_mode(lower.left(1).toUpper() + lower.mid(1));
                app->set_drawing_mode(lower);
                // The mode is set before the press is handed over, so the manager handles it with
                // the tool already armed.
                if (pw->drawing_manager()) pw->drawing_manager()->on_button_press(ev);
            }
            ev->accept();
            return;
        }
    }
    plot::ViewBox::mousePressEvent(ev);
}

// The release that ends a measurement is kept from the base class, as was the press that began it.
void CustomViewBox::mouseReleaseEvent(QGraphicsSceneMouseEvent* ev) {
    if (ev->button() == Qt::LeftButton && pw->is_measuring()) {
        pw->end_measuring();
        _hide_measure_items();
        ev->accept();
        return;
    }
    plot::ViewBox::mouseReleaseEvent(ev);
}

void CustomViewBox::mouseMoveEvent(QGraphicsSceneMouseEvent* ev) {
    plot::ViewBox::mouseMoveEvent(ev);
    if (pw->is_measuring() && pw->measure_start_pos()) {
        const QPointF p2 = mapSceneToView(ev->scenePos());
        pw->update_measurement_live(pw->measure_start_pos()->x(), pw->measure_start_pos()->y(), p2.x(), p2.y());
    }
}

void CustomViewBox::mouseDragEvent(plot::MouseDragEvent* ev, std::optional<int> axis) {
    // Drags on a single axis and drags with other buttons keep the base behaviour. During a replay
    // the view is restored through a zero timer, which runs once this handler has returned and is
    // dropped if the chart is destroyed first.
    if (axis || ev->button() != Qt::LeftButton) {
        plot::ViewBox::mouseDragEvent(ev, axis);
        if (ev->isFinish() && pw->is_backtest_running())
            QTimer::singleShot(0, pw, [c = pw] { c->_tv_restore_running_replay_view(); });
        return;
    }
    // Decided once at the start and kept for the whole drag. It must come before the blocked test,
    // because an armed tool also blocks the pan. The drawing begins where the button went down,
    // not where the drag was recognised.
    if (ev->isStart())
        _drag_draws = !pw->is_measuring() && !pw->dragging() && pw->drawing_manager() &&
                      pw->drawing_manager()->begin_drag_drawing(ev->buttonDownScenePos());
    if (_drag_draws) {
        // The release finishes the drawing (the layout widget hands it to the drawing manager).
        if (ev->isFinish()) _drag_draws = false;
        ev->accept();
        return;
    }
    if (_tv_pan_is_blocked()) {
        ev->ignore();
        return;
    }
    if (pw->is_measuring() || (pw->crosshair_forced() && shift_held())) {
        ev->accept();
        return;
    }
    if (!detail::has_rows(pw->bars())) {
        ev->accept();
        return;
    }
    // Clears what an earlier drag left behind. The matching end_scroll is in _finish_pan.
    if (ev->isStart()) {
        _legacy_pan_residual = 0.0;
        _legacy_pan_last_render = 0.0;
        _legacy_pan_pending_older = 0;
        pw->begin_scroll();
    }
    const double dx_px = ev->pos().x() - ev->lastPos().x();
    const double width_px = std::max(1.0, sceneBoundingRect().width());
    // Pixels become fractional bars, and dragging right moves toward older ones. With 100 candles
    // across 800 px, a 20 px move to the right adds -2.5.
    _legacy_pan_residual += -dx_px * std::max(1, pw->num_candles()) / width_px;

    const double now = program_clock().monotonic_seconds();
    // The last event ignores the interval, so whole bars still waiting are applied before the drag
    // ends.
    const bool may_move = ev->isFinish() || now - _legacy_pan_last_render >= PAN_RENDER_INTERVAL_S;
    // Truncation goes toward zero in both directions: -2.5 moves the window by -2 and leaves -0.5
    // for later events.
    const long long bar_shift = may_move ? static_cast<long long>(std::trunc(_legacy_pan_residual)) : 0;
    if (bar_shift != 0) {
        _legacy_pan_residual -= double(bar_shift);
        const long long old_start = pw->start_idx();
        long long target_start = old_start + bar_shift;
        // From start 3, a shift of -5 gives target -2: an overshoot of 2 is remembered and the
        // window stops at bar 0.
        if (target_start < 0) {
            _legacy_pan_pending_older = std::max(_legacy_pan_pending_older, -target_start);
            target_start = 0;
        }
        // The start at which the newest bar is in view: 900 for 1000 bars and 100 candles, and 0
        // when there are fewer bars than candles.
        const long long max_start_idx = std::max<long long>(0, pw->bars()->height() - pw->num_candles());
        pw->set_start_idx(std::max(0LL, std::min(target_start, max_start_idx)));
        pw->set_scrolled_to_history(pw->start_idx() < max_start_idx);
        if (pw->start_idx() != old_start) {
            // Read before the plot data is replaced, otherwise both ends would be equal and the
            // signal would not be sent.
            const std::optional<DateTime> old_end = last_time(pw->plot_data());
            pw->set_plot_data(pw->get_visible_data());
            if (detail::has_rows(pw->plot_data())) {
                pw->update_plot(true);
                const std::optional<DateTime> new_end = last_time(pw->plot_data());
                if ((!old_end || new_end != old_end) && !pw->is_backtest_running() && new_end)
                    emit pw->endTimeChanged(QVariant::fromValue(*new_end));
            }
            _legacy_pan_last_render = now;
        }
    }
    // Comes after the move above, so an overshoot made by the last event is counted.
    if (ev->isFinish()) _finish_pan();
    ev->accept();
}

void CustomViewBox::_finish_pan() {
    const long long req = _legacy_pan_pending_older;
    // Dragging back to newer bars before the release leaves the start above 0 and cancels the
    // load. A running replay loads nothing here.
    if (req > 0 && pw->start_idx() <= 0 && !pw->is_backtest_running()) {
        std::optional<DateTime> old_anchor;
        try {
            // Taken before the bars change. If it fails, the load goes on with an empty anchor.
            old_anchor = TimeUtils::normalize_time(pw->current_time());
        } catch (const std::exception&) {
            log_caught_failure("CustomViewBox::_finish_pan (anchor time)");
            old_anchor.reset();
        }
        const long long n = pw->num_candles();
        long long added = 0;
        try {
            // An overshoot of 30 with 100 candles asks for the largest of 130, 200 and 500, so
            // 500. An overshoot of 700 with 300 candles asks for 1000.
            added = pw->_prepend_history_bars(std::max({req + n, 2 * n, MIN_PAN_HISTORY_REQUEST}));
        } catch (const std::exception& e) {
            pw->_on_refresh_error(QStringLiteral("_prepend_history_bars"), e);
            added = 0;
        }
        if (added > 0) {
            try {
                pw->_prime_incremental_replay_state(old_anchor);
            } catch (const std::exception& e) {
                // A failure here is reported, but the window is still moved and redrawn, since the
                // bars have already been added.
                pw->_on_refresh_error(QStringLiteral("_prime_incremental_replay_state"), e);
            }
            // Computed again because the prepended bars have made the frame longer.
            const long long max_start_idx = std::max<long long>(0, pw->bars()->height() - n);
            pw->set_start_idx(std::max(0LL, std::min(req, max_start_idx)));
            pw->set_scrolled_to_history(pw->start_idx() < max_start_idx);
            pw->set_plot_data(pw->get_visible_data());
            if (detail::has_rows(pw->plot_data())) pw->update_plot(true);
        }
    }
    pw->end_scroll();
    _legacy_pan_residual = 0.0;
    _legacy_pan_pending_older = 0;
    if (pw->is_backtest_running()) QTimer::singleShot(0, pw, [c = pw] { c->_tv_restore_running_replay_view(); });
}

}  // namespace tessaro
