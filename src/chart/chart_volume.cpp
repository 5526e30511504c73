// The volume panel: a view box over the bottom 6 % of the candle view, linked along x, with the
// volume bars of rising and falling candles.

#include "chart/chart_widget.h"
#include "chart/chart_widget_p.h"
#include "chart/constants.h"
#include "platform/plot/types.h"
#include "platform/plot/view_box.h"
#include "widgets/colour_alpha.h"

#include <algorithm>

namespace tessaro {

namespace {
// Draws the volume bars in a view box of their own behind the candles. The box and its two bar
// items, one for rising and one for falling candles, are made on first use and refilled on later
// calls. It shares the candle view's x range through a link, while its height range comes from the
// cached maximum volume.
constexpr int VOLUME_FILL_ALPHA = 120;
constexpr int WHITE_UP_OUTLINE_ALPHA = 200;
// Below the default z of 0, so sibling items at that level are painted over the volume.
constexpr double VOLUME_Z = -10;

}  // namespace

// The three vectors run in parallel: entry i of each describes the same candle, and `x` and
// `volumes` must be at least as long as `up_mask`, whose length drives the loop.
void ChartWidget::_update_volume(const std::vector<double>& volumes, const std::vector<int64_t>& x,
                                 const std::vector<uint8_t>& up_mask, const QString& up_color_str,
                                 const QString& down_color_str, double width) {
    plot::ViewBox* main_box = _candle_plot ? _candle_plot->getViewBox() : nullptr;
    if (!_volume_viewbox) {
        _volume_viewbox = new plot::ViewBox();
        _volume_viewbox->setMenuEnabled(false);
        if (_candle_plot && _candle_plot->scene()) _candle_plot->scene()->addItem(_volume_viewbox);
        _volume_viewbox->setXLink(main_box);
        _volume_viewbox->setZValue(VOLUME_Z);
        if (main_box) {
            const std::function<void()> sync = detail::make_volume_sync(this, main_box);
            // The box is added straight to the scene, so it has to be placed again whenever the
            // candle view is resized. Passing the chart as context ends the connection with the
            // chart.
            connect(main_box, &plot::ViewBox::sigResized, this, [sync] { sync(); });
            // Places the box now, without waiting for the next resize to do it.
            sync();
        }
    } else {
        _volume_viewbox->show();
    }

    const QColor up_fill = with_alpha(detail::chart_color(up_color_str), VOLUME_FILL_ALPHA);
    const QColor down_fill = with_alpha(detail::chart_color(down_color_str), VOLUME_FILL_ALPHA);
    // Only the hexadecimal white gets the falling colour around its bars: "white" and "w" do not.
    const QColor up_outline = up_color_str.toLower() == QLatin1String("#ffffff")
                                  ? with_alpha(down_fill, WHITE_UP_OUTLINE_ALPHA)
                                  : up_fill;
    const QColor& down_outline = down_fill;

    // Takes the item pointer by reference, so the first call for a side stores the item it makes
    // in the member passed in.
    const auto feed = [&](plot::BarItem*& item, bool up, const QColor& fill, const QColor& outline) {
        plot::Vec bx, bh;
        const auto n = std::count(up_mask.begin(), up_mask.end(), uint8_t(up ? 1 : 0));
        bx.reserve(qsizetype(n));
        bh.reserve(qsizetype(n));
        for (size_t i = 0; i < up_mask.size(); ++i) {
            if (bool(up_mask[i]) != up) continue;
            bx.append(double(x[i]));
            bh.append(volumes[i]);
        }
        const QBrush brush = plot::makeBrush(fill);
        const QPen pen = plot::makePen(outline, 1);
        if (!item) {
            // Made with a single bar of zero height; the real data follows at once through
            // `setOpts`.
            item = new plot::BarItem(
                {.x = plot::Vec{0.0}, .height = plot::Vec{0.0}, .width = width, .brush = brush, .pen = pen});
            _volume_viewbox->addItem(item);
        }
        // Also runs when no candle has this direction: the empty vectors then replace the bars of
        // the previous draw.
        item->setOpts({.x = bx, .height = bh, .width = width, .brush = brush, .pen = pen});
        item->show();
    };
    feed(_volume_up_bars, true, up_fill, up_outline);
    feed(_volume_down_bars, false, down_fill, down_outline);

    // The scale is read from the cache and not from `volumes`, so the caller must have updated
    // `_cached_max_vol` first. With no volume at all, 1.0 keeps the range from collapsing to zero
    // height.
    const double max_vol = _cached_max_vol > 0 ? _cached_max_vol : 1.0;
    _volume_viewbox->setYRange(0.0, max_vol, 0.0);
}

}  // namespace tessaro
