/*
 * Maps the two settings to one of three axis cases, then applies that case to whichever chart
 * parts exist, skipping those that are null.
 */
#include "settings/chart_axes_rule.h"

#include "chart/chart_widget.h"
#include "chart/fixed_grid_item.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/text_item.h"

namespace tessaro {

AxisCase axis_case(bool hide_flag, bool level_training) {
    if (!hide_flag) return AxisCase::EverythingShown;
    return level_training ? AxisCase::PriceAxisOnly : AxisCase::EverythingHidden;
}

void apply_axis_case(ChartWidget& chart, AxisCase axis_case, bool record_state) {
    // The price axis disappears in one case and the time axis appears in one, so PriceAxisOnly
    // yields true and false, with margins of 50 and 0.
    const bool price_shown = axis_case != AxisCase::EverythingHidden;
    const bool time_shown = axis_case == AxisCase::EverythingShown;
    if (chart.last_candle_label()) chart.last_candle_label()->setVisible(price_shown);
    if (chart.candle_plot()) {
        chart.candle_plot()->showAxis(QStringLiteral("right"), price_shown);
        chart.candle_plot()->showAxis(QStringLiteral("bottom"), time_shown);
    }
    if (chart.fixed_grid()) {
        chart.fixed_grid()->margin_right = price_shown ? PRICE_AXIS_MARGIN_PX : 0;
        chart.fixed_grid()->margin_bottom = time_shown ? TIME_AXIS_MARGIN_PX : 0;
    }
    if (record_state) chart.record_axis_visibility(std::pair<bool, bool>{price_shown, time_shown});
    // Comes last because the pixmap has to be redrawn with the margins set above.
    if (chart.fixed_grid()) chart.fixed_grid()->update_pixmap();
}

}  // namespace tessaro
