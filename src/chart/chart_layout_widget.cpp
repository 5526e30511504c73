// Wheel zoom about the window's right end, overlay placement on resize and show, and the left
// release handed to the drawing manager.

#include "chart/chart_layout_widget.h"

#include "chart/chart_widget.h"
#include "chart/chart_widget_p.h"
#include "chart/constants.h"
#include "platform/base/core_log.h"
#include "platform/plot/axis_item.h"
#include "platform/plot/plot_item.h"
#include "support/clock.h"

#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace cc = chart_constants;

namespace {
constexpr double WHEEL_ZOOM_OUT = 1.1;
constexpr double WHEEL_ZOOM_IN = 0.9;
constexpr double WHEEL_HISTORY_SHARE = 0.75;
constexpr long long WHEEL_HISTORY_MIN = 200;
constexpr int AUTO_Y_RIGHT_OFFSET_PX = 38;
constexpr int AUTO_Y_BOTTOM_OFFSET_PX = 40;
// The candles keep at least this share of the chart's height: the indicator panels below them
// give way first when the chart window is short (the statistics opened on a laptop's screen).
constexpr double CANDLES_MIN_HEIGHT_SHARE = 0.4;
constexpr int FALLBACK_MIN_CANDLES = 80;

std::optional<DateTime> last_time(const frame::FramePtr& frame) {
    if (!detail::has_rows(frame) || !frame->has_column("datetime")) return std::nullopt;
    return detail::frame_time_at(frame->column("datetime"), frame->height() - 1);
}

bool is_surface_failure(const char* what) {
    const QString text = QString::fromUtf8(what);
    return text.contains(QStringLiteral("CreateDIBSection")) || text.contains(QStringLiteral("qt_imageToWinHBITMAP"));
}
}  // namespace

CustomGraphicsLayoutWidget::CustomGraphicsLayoutWidget(ChartWidget* parent_widget)
    : plot::GraphicsLayoutWidget(nullptr), pw(parent_widget) {}

void CustomGraphicsLayoutWidget::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (!detail::has_rows(pw->bars())) return;
    const int delta = event->angleDelta().y();
    if (delta == 0) return;
    setUpdatesEnabled(false);
    struct Finish {
        CustomGraphicsLayoutWidget* w;
        ~Finish() {
            w->setUpdatesEnabled(true);
            w->update();
            if (w->pw->is_backtest_running())
                QTimer::singleShot(0, w->pw, [c = w->pw] { c->_tv_restore_running_replay_view(); });
        }
    } finish{this};
    try {
        _zoom_step(delta);
    } catch (const std::exception& e) {
        log_caught_failure("CustomGraphicsLayoutWidget::wheelEvent (zoom)");
        if (!is_surface_failure(e.what())) return;
        pw->set_num_candles(std::max(FALLBACK_MIN_CANDLES, pw->num_candles() / 2));
        pw->set_plot_data(pw->get_visible_data());
        if (detail::has_rows(pw->plot_data())) pw->update_plot(true);
    }
}

void CustomGraphicsLayoutWidget::_zoom_step(int delta) {
    const int old_num_candles = pw->num_candles();
    const long long old_start_idx = pw->start_idx();
    long long history_added = 0;
    const std::optional<DateTime> old_end_time = last_time(pw->plot_data());
    long long current_end_idx = std::min<long long>(pw->start_idx() + pw->num_candles(), pw->bars()->height());
    const double factor = delta > 0 ? WHEEL_ZOOM_OUT : WHEEL_ZOOM_IN;
    // Zooming in scales the candles the window shows. A window longer than the bars up to its
    // right end (a follower of a longer timeframe early in the data) shows them all, and scaling
    // its length would leave the screen as it was for several notches. Zooming out scales the
    // length, and older bars are asked for to fill it.
    const long long scaled = delta > 0 ? pw->num_candles() : std::min<long long>(pw->num_candles(), current_end_idx);
    const int new_num_candles = std::max(
        cc::MIN_NUM_CANDLES, std::min(static_cast<int>(std::trunc(double(scaled) * factor)), cc::MAX_NUM_CANDLES));
    if (new_num_candles > current_end_idx) {
        const long long need = std::max({new_num_candles - current_end_idx,
                                         static_cast<long long>(std::trunc(new_num_candles * WHEEL_HISTORY_SHARE)),
                                         WHEEL_HISTORY_MIN});
        std::optional<DateTime> anchor;
        try {
            anchor = TimeUtils::normalize_time(pw->current_time());
        } catch (const std::exception&) {
            log_caught_failure("CustomGraphicsLayoutWidget::_zoom_step (anchor time)");
            anchor.reset();
        }
        const long long added = pw->_prepend_history_bars(need);
        history_added += std::max(0LL, added);
        if (added > 0) {
            current_end_idx += added;
            // The new bars must reach the replay rows too, as after a pan or a count change;
            // otherwise the next candle sync rebuilds from rows that never saw them.
            try {
                pw->_prime_incremental_replay_state(anchor);
            } catch (const std::exception& e) {
                pw->_on_refresh_error(QStringLiteral("_prime_incremental_replay_state"), e);
            }
        }
    }
    pw->set_num_candles(new_num_candles);
    pw->set_start_idx(std::max<long long>(0, current_end_idx - pw->num_candles()));
    const long long max_start_idx = std::max<long long>(0, pw->bars()->height() - pw->num_candles());
    pw->set_scrolled_to_history(pw->start_idx() < max_start_idx);
    const bool changed = pw->num_candles() != old_num_candles || pw->start_idx() != old_start_idx || history_added > 0;
    if (!changed) return;
    pw->set_plot_data(pw->get_visible_data());
    if (!detail::has_rows(pw->plot_data())) return;
    pw->update_plot(true);
    const long long current_ms = program_clock().now().micros() / 1000;
    const std::optional<DateTime> new_end_time = last_time(pw->plot_data());
    if ((!old_end_time || new_end_time != old_end_time) && current_ms - _last_emit_time >= _debounce_interval_ms &&
        !pw->is_backtest_running() && new_end_time) {
        emit pw->endTimeChanged(QVariant::fromValue(*new_end_time));
        _last_emit_time = current_ms;
    }
}

void CustomGraphicsLayoutWidget::resizeEvent(QResizeEvent* event) {
    if (plot::PlotItem* candles = pw ? pw->candle_plot() : nullptr) {
        double axes_px = 0;
        for (const QString& side : {QStringLiteral("top"), QStringLiteral("bottom")})
            if (plot::AxisItem* axis = candles->isAxisShown(side) ? candles->getAxis(side) : nullptr)
                axes_px += axis->stripSize();
        candles->setMinimumHeight(std::floor(event->size().height() * CANDLES_MIN_HEIGHT_SHARE) + axes_px);
    }
    plot::GraphicsLayoutWidget::resizeEvent(event);
    if (!pw) return;
    if (pw->btn_auto_y())
        pw->btn_auto_y()->move(pw->width() - AUTO_Y_RIGHT_OFFSET_PX, pw->height() - AUTO_Y_BOTTOM_OFFSET_PX);
    if (pw->fixed_grid()) pw->fixed_grid()->update_size(width(), height());
    if (pw->candle_plot()) pw->candle_plot()->update();
    pw->_position_chart_watermark();
    pw->_position_tv_right_handle();
}

void CustomGraphicsLayoutWidget::showEvent(QShowEvent* event) {
    plot::GraphicsLayoutWidget::showEvent(event);
    if (!pw) return;
    pw->_position_chart_watermark();
    pw->_position_tv_right_handle();
}

void CustomGraphicsLayoutWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        try {
            if (pw && pw->drawing_manager()) pw->drawing_manager()->_handle_mouse_release(event->position());
        } catch (const std::exception& e) {
            pw->_on_refresh_error(QStringLiteral("_handle_mouse_release"), e);
        }
    }
    plot::GraphicsLayoutWidget::mouseReleaseEvent(event);
}

}  // namespace tessaro
