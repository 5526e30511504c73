// Chart mode (candles or a close line), hiding the items of a mode and the volume, the volume
// band and the deferred redraw.

#include "chart/chart_widget.h"
#include "chart/constants.h"

namespace tessaro {

namespace cc = chart_constants;

// Case is ignored, and an unknown mode or the one already set leaves everything untouched. With no
// plot data the mode and the full-update flag are still stored, but nothing is drawn.
void ChartWidget::set_chart_mode(const QString& mode) {
    const QString lower = mode.toLower();
    if (lower != QLatin1String("candlestick") && lower != QLatin1String("line")) return;
    if (lower == _chart_mode) return;
    _chart_mode = lower;
    _full_update_due = true;
    if (_plot_data) draw_candlestick(_plot_data, true);
}

void ChartWidget::_hide_all_items() {
    // The casts give the braced list a single element type; the item classes differ, so it would
    // not compile without them.
    for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(_up_bars), static_cast<QGraphicsItem*>(_down_bars),
                                static_cast<QGraphicsItem*>(_up_wick_plot), static_cast<QGraphicsItem*>(_down_wick_plot),
                                static_cast<QGraphicsItem*>(_close_line), _live_candle_wick, _live_candle_body,
                                _live_candle_doji})
        if (item) item->hide();
}

void ChartWidget::_hide_volume_items() {
    for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(_volume_up_bars),
                                static_cast<QGraphicsItem*>(_volume_down_bars),
                                static_cast<QGraphicsItem*>(_volume_viewbox)})
        if (item) item->hide();
}

void ChartWidget::deferred_draw() {
    // A null frame and one with no rows are treated alike: the status goes out and the viewport
    // repaints, but update_plot is not run.
    if (!_plot_data || _plot_data->height() == 0) {
        emit status_update(QStringLiteral("xin chào"));
        if (_plot_widget) _plot_widget->viewport()->update();
        return;
    }
    update_plot(false);
    if (_plot_widget) _plot_widget->viewport()->update();
}

namespace detail {

// The callable holds the box weakly and does nothing once it is deleted, but it holds the chart as
// a raw pointer, so the chart must outlive it.
std::function<void()> make_volume_sync(ChartWidget* chart, plot::ViewBox* candle_box) {
    return [chart, box = QPointer<plot::ViewBox>(candle_box)] {
        if (!box || !chart->volume_viewbox()) return;
        const QRectF rect = box->sceneBoundingRect();
        // Negated so that a NaN height returns here too.
        if (!(rect.height() > 0)) return;
        const double height = cc::VOLUME_BAND_SHARE * rect.height();
        // Scene y grows downwards: with a share of 0.2, a box from 0 to 400 would get a band from
        // 320 to 400.
        chart->volume_viewbox()->setGeometry(QRectF(rect.left(), rect.bottom() - height, rect.width(), height));
    };
}

}  // namespace detail

}  // namespace tessaro
