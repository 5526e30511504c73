// The forming candle of the replay: three overlay items over the last plotted candle (wick, body,
// doji line), drawn on every tick between redraws, and the widening of the price range when the
// candle nears the top or bottom of the view.

#include "chart/chart_widget.h"
#include "chart/chart_widget_p.h"
#include "platform/plot/types.h"
#include "platform/plot/view_box.h"
#include "support/clock.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {
constexpr double WICK_Z = 120, BODY_Z = 121, DOJI_Z = 122;
constexpr double BODY_WIDTH = 0.4;
constexpr double DOJI_HALF_WIDTH = 0.2;
constexpr double DOJI_TOLERANCE = 1e-12;
constexpr double EDGE_BAND = 0.075;
constexpr long long THROTTLE_MS = 70;
// One frame of a 60 Hz screen: a forming candle drawn more often is never seen.
constexpr int LIVE_CANDLE_FRAME_MS = 16;
constexpr double FLAT_PAD_SHARE = 0.001, FLAT_PAD_MIN = 1e-6;
constexpr double TOP_MARGIN = 0.10, BOTTOM_MARGIN = 0.10, VOLUME_EXTRA_MARGIN = 0.12;

plot::CurveItem* as_curve(QGraphicsItem* item) { return static_cast<plot::CurveItem*>(item); }
plot::BarItem* as_bar(QGraphicsItem* item) { return static_cast<plot::BarItem*>(item); }
}  // namespace

bool ChartWidget::_ensure_live_replay_candle_overlay() {
    if (!_candle_plot) return false;
    try {
        if (!_live_candle_wick) {
            _live_candle_wick = new plot::CurveItem();
            _live_candle_wick->setZValue(WICK_Z);
            _candle_plot->addItem(_live_candle_wick);
        }
        if (!_live_candle_body) {
            const QColor up = detail::chart_color(_candle_up);
            _live_candle_body = new plot::BarItem({.x = plot::Vec{0.0}, .y0 = plot::Vec{0.0}, .height = plot::Vec{0.0},
                                                   .width = BODY_WIDTH, .brush = plot::makeBrush(up),
                                                   .pen = plot::makePen(up, 1)});
            _live_candle_body->setZValue(BODY_Z);
            _candle_plot->addItem(_live_candle_body);
        }
        if (!_live_candle_doji) {
            _live_candle_doji = new plot::CurveItem();
            _live_candle_doji->setZValue(DOJI_Z);
            _candle_plot->addItem(_live_candle_doji);
        }
    } catch (const std::exception& e) {
        _on_refresh_error(QStringLiteral("_ensure_live_replay_candle_overlay"), e);
        return false;
    }
    return true;
}

void ChartWidget::_hide_live_replay_candle_overlay() {
    for (QGraphicsItem* item : {_live_candle_wick, _live_candle_body, _live_candle_doji})
        if (item) item->hide();
}

void ChartWidget::_update_live_replay_candle_graphics() {
    try {
        if (_is_scrolled_to_history || _chart_mode != QLatin1String("candlestick")) {
            _hide_live_replay_candle_overlay();
            return;
        }
        const frame::FramePtr frame = _plot_data;
        if (!current_candle() || !frame || frame->height() == 0) {
            _hide_live_replay_candle_overlay();
            return;
        }
        const frame::Column* times = frame->find("datetime");
        if (!times) return;
        const std::optional<DateTime> candle_time = current_candle()->datetime;
        const std::optional<DateTime> last_time = detail::frame_time_at(*times, frame->height() - 1);
        if (!candle_time || !last_time || *candle_time != *last_time) {
            _hide_live_replay_candle_overlay();
            return;
        }
        if (!_ensure_live_replay_candle_overlay()) return;

        const FormingCandle& candle = *current_candle();
        std::optional<double> close_value = last_close_price();
        if (!close_value || std::isnan(*close_value)) close_value = candle.close;
        if (!close_value) return;
        const double close = *close_value;
        const double open = candle.open.value_or(close);
        const double high = std::max({candle.high.value_or(close), close, open});
        const double low = std::min({candle.low.value_or(close), close, open});
        const double x = double(frame->height() - 1);

        const bool rising = close >= open;
        const QString color_text = rising ? _candle_up : _candle_down;
        const QColor color = detail::chart_color(color_text);
        const QColor wick_color = rising && detail::is_white_text(color_text) ? QColor(Qt::black) : color;
        const QPen wick_pen = plot::makePen(wick_color, 1);

        plot::CurveItem* wick = as_curve(_live_candle_wick);
        wick->setData({x, x}, {low, high});
        wick->setPen(wick_pen);
        wick->show();

        const double body_height = std::abs(close - open);
        const double tolerance = std::max({std::abs(open), std::abs(close), 1.0}) * DOJI_TOLERANCE;
        plot::CurveItem* doji = as_curve(_live_candle_doji);
        plot::BarItem* body = as_bar(_live_candle_body);
        if (body_height <= tolerance) {
            body->hide();
            doji->setData({x - DOJI_HALF_WIDTH, x + DOJI_HALF_WIDTH}, {open, open});
            doji->setPen(wick_pen);
            doji->show();
        } else {
            doji->hide();
            body->setOpts({.x = plot::Vec{x}, .y0 = plot::Vec{std::min(open, close)}, .height = plot::Vec{body_height},
                           .width = BODY_WIDTH, .brush = plot::makeBrush(color), .pen = wick_pen});
            body->show();
        }

        try {
            update_close_price_line();
        } catch (const std::exception& e) {
            _on_refresh_error(QStringLiteral("update_close_price_line"), e);
        }
        _live_replay_autoscale_if_needed(low, high);
    } catch (const std::exception& e) {
        _on_refresh_error(QStringLiteral("_update_live_replay_candle_graphics"), e);
    }
}

void ChartWidget::_draw_live_candle_at_frame_pace(int timer_interval_ms) {
    if (timer_interval_ms >= LIVE_CANDLE_FRAME_MS || !_live_candle_drawn.isValid() ||
        _live_candle_drawn.elapsed() >= LIVE_CANDLE_FRAME_MS) {
        _live_candle_drawn.start();
        _update_live_replay_candle_graphics();
        return;
    }
    if (_live_candle_draw_pending) return;
    _live_candle_draw_pending = true;
    const qint64 rest = std::max<qint64>(0, LIVE_CANDLE_FRAME_MS - _live_candle_drawn.elapsed());
    QTimer::singleShot(int(rest), this, [this] {
        _live_candle_draw_pending = false;
        _live_candle_drawn.start();
        _update_live_replay_candle_graphics();
    });
}

void ChartWidget::_live_replay_autoscale_if_needed(double live_low, double live_high) {
    if (!_auto_adjust_y || _is_scrolled_to_history || !_candle_plot) return;
    plot::ViewBox* vb = _candle_plot->getViewBox();
    if (!vb) return;
    try {
        const plot::ViewRange range = vb->viewRange();
        const double bottom = range.y.min, top = range.y.max;
        const double span = top - bottom;
        if (!std::isfinite(span) || span <= 0) return;
        const double edge = span * EDGE_BAND;
        if (live_high < top - edge && live_low > bottom + edge) return;

        const long long now = static_cast<long long>(program_clock().monotonic_seconds() * 1000.0);
        if (now - _live_y_adjust_last_ms < THROTTLE_MS) return;
        _live_y_adjust_last_ms = now;

        double low = live_low, high = live_high;
        const frame::FramePtr frame = _plot_data;
        if (frame && frame->height() > 0 && frame->has_column("high") && frame->has_column("low")) {
            const auto [frame_low, frame_high] = detail::low_high_extent(*frame);
            low = std::min(frame_low, live_low);
            high = std::max(frame_high, live_high);
            // std::min/max drop a NaN of the frame only when it comes second; keep it visible.
            if (std::isnan(frame_low)) low = frame_low;
            if (std::isnan(frame_high)) high = frame_high;
        }
        if (!std::isfinite(low) || !std::isfinite(high)) return;
        if (high <= low) {
            const double pad = std::max(std::abs(low) * FLAT_PAD_SHARE, FLAT_PAD_MIN);
            low -= pad;
            high += pad;
        }
        const double price_span = high - low;
        const double bottom_margin = BOTTOM_MARGIN + (_show_volume ? VOLUME_EXTRA_MARGIN : 0.0);
        vb->setRange(range.x, plot::Range{low - price_span * bottom_margin, high + price_span * TOP_MARGIN}, 0.0,
                     true);
    } catch (const std::exception& e) {
        _on_refresh_error(QStringLiteral("_live_replay_autoscale_if_needed"), e);
    }
}

}  // namespace tessaro
