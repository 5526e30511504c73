// The vertical scale: the automatic fit of every redraw, the one-off fit, the check and repair of
// a manual range, and the auto-Y button's two modes.

#include "chart/chart_widget.h"
#include "chart/chart_widget_p.h"
#include "chart/constants.h"
#include "platform/plot/view_box.h"
#include "support/ui_text.h"
#include "widgets/readable_colour.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace cc = chart_constants;

namespace {
constexpr double TOP_MARGIN = 0.08;
constexpr double BOTTOM_MARGIN = 0.08;
constexpr double VOLUME_EXTRA_MARGIN = 0.12;
constexpr double FLAT_SPAN = 1e-6;
constexpr double ONE_OFF_MIN_SPAN_SHARE = 1e-6;
constexpr double ONE_OFF_VOLUME_BOTTOM = 0.2;
constexpr double VALIDATION_FLAT_PAD = 1e-6;
constexpr double VALIDATION_MIN_SPAN_SHARE = 1e-9;
constexpr double TOO_WIDE_FACTOR = 120;

frame::FramePtr frame_or(const frame::FramePtr& frame, const frame::FramePtr& fallback) {
    return frame ? frame : fallback;
}
}  // namespace

namespace detail {

QString auto_y_colour(bool automatic) {
    // The white letter on the green or red face: the nearest shades on which it reads.
    static const QString green =
        readable_on(QColor(Qt::white), QColor(QStringLiteral("#4CAF50")), READABLE_TEXT).name(QColor::HexRgb).toUpper();
    static const QString red =
        readable_on(QColor(Qt::white), QColor(QStringLiteral("#f44336")), READABLE_TEXT).name(QColor::HexRgb).toUpper();
    return automatic ? green : red;
}

void set_auto_y_look(QPushButton* button, bool automatic) {
    if (!button) return;
    button->setText(ui_text(automatic ? "A" : "N"));
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none; "
                                         "font-weight: bold; font-size: 13px; }")
                              .arg(auto_y_colour(automatic)));
}

}  // namespace detail

void ChartWidget::adjust_axes(plot::ViewBox* vb, std::pair<double, double> y_range) {
    if (!_plot_data || _plot_data->height() <= 0 || !vb) return;
    const auto [x0, x1] = _tv_x_range_for_plot();
    auto [y_min, y_max] = y_range;
    if (!(y_max > y_min)) y_max = y_min + FLAT_SPAN;
    const double span = y_max - y_min;
    const double bottom = BOTTOM_MARGIN + (_show_volume ? VOLUME_EXTRA_MARGIN : 0.0);
    const double lo = y_min - span * bottom;
    const double hi = y_max + span * TOP_MARGIN;
    // Manual panning and zooming stop one span beyond the fit, until the next automatic fit.
    // The limits go first: the layer clamps every range to the limits in force, and those of
    // the previous fit would hold the view away from candles that moved far.
    vb->setLimits({.yMin = lo - span, .yMax = hi + span});
    vb->setRange(plot::Range{x0, x1}, plot::Range{lo, hi}, 0.0);
}

bool ChartWidget::_tv_fit_visible_y_once(const frame::FramePtr& given) {
    const frame::FramePtr frame = frame_or(given, _plot_data);
    if (!frame || frame->height() == 0 || !_candle_plot) return false;
    const auto [y_min, y_max] = detail::low_high_extent(*frame);
    if (!std::isfinite(y_min) || !std::isfinite(y_max)) return false;
    const double span = std::max(y_max - y_min, std::max(std::abs(y_max), 1.0) * ONE_OFF_MIN_SPAN_SHARE);
    const double bottom_pad = span * (_show_volume ? ONE_OFF_VOLUME_BOTTOM : BOTTOM_MARGIN);
    const double y0 = y_min - bottom_pad;
    const double y1 = y_max + span * TOP_MARGIN;
    plot::ViewBox* vb = _candle_plot->getViewBox();
    if (!vb) return false;
    // The limits of the last automatic fit would clamp this range in manual mode: the one-off
    // fit lifts them back to those of a new chart, so the candles can always be brought back.
    vb->setLimits({.yMin = -cc::VIEW_Y_LIMIT, .yMax = cc::VIEW_Y_LIMIT});
    const auto [x0, x1] = _tv_x_range_for_plot();
    vb->setRange(plot::Range{x0, x1}, plot::Range{y0, y1}, 0.0, true);
    _cached_y_range = plot::Range{y0, y1};
    return true;
}

bool ChartWidget::_tv_validate_visible_y(const frame::FramePtr& given, bool force_fit) {
    const frame::FramePtr frame = frame_or(given, _plot_data);
    if (!frame || frame->height() == 0 || !_candle_plot) return false;
    try {
        auto [lo, hi] = detail::low_high_extent(*frame);
        if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
        if (!(hi > lo)) {
            const double pad = std::max(std::abs(lo) * VALIDATION_FLAT_PAD, VALIDATION_FLAT_PAD);
            lo -= pad;
            hi += pad;
        }
        const double price_span =
            std::max(hi - lo, std::max({std::abs(hi), std::abs(lo), 1.0}) * VALIDATION_MIN_SPAN_SHARE);
        plot::ViewBox* vb = _candle_plot->getViewBox();
        if (!vb) return false;
        const plot::Range y = vb->viewRange().y;
        const double view_span = y.max - y.min;
        const bool invalid = !std::isfinite(y.min) || !std::isfinite(y.max) || !std::isfinite(view_span) ||
                             view_span <= 0;
        const bool detached = !invalid && (hi < y.min || lo > y.max);
        const bool too_wide = !invalid && view_span > price_span * TOO_WIDE_FACTOR;
        if (force_fit || invalid || detached || too_wide) return _tv_fit_visible_y_once(frame);
        return true;
    } catch (const std::exception& e) {
        _on_refresh_error(QStringLiteral("_tv_validate_visible_y"), e);
        if (!force_fit) return false;
        try {
            return _tv_fit_visible_y_once(frame);
        } catch (const std::exception& again) {
            _on_refresh_error(QStringLiteral("_tv_fit_visible_y_once"), again);
            return false;
        }
    }
}

void ChartWidget::toggle_auto_y() {
    _auto_adjust_y = !_auto_adjust_y;
    detail::set_auto_y_look(_btn_auto_y, _auto_adjust_y);
    try {
        // Back to automatic always refits; into manual keeps the range unless it is unusable.
        _tv_validate_visible_y(_plot_data, _auto_adjust_y);
    } catch (const std::exception& e) {
        _on_refresh_error(QStringLiteral("toggle_auto_y"), e);
    }
}

}  // namespace tessaro
