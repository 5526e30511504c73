#pragma once
// The record of one indicator drawn on a chart: its identity, its drawn objects and, under
// their configuration key names, its parameters and colours. A key a record lacks is an empty
// optional (or a null pointer for a drawn object).

#include "indicators/calculations.h"

#include <QColor>
#include <QString>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QGraphicsItem;

namespace tessaro::plot {
class CurveItem;
class FillBetweenItem;
class InfiniteLine;
class PlotItem;
}  // namespace tessaro::plot

namespace tessaro::indicators {

class IndicatorLabel;
struct ExternalState;

// The map an indicator is added from: `name`, the parameter and colour keys of its type
// (colours as QColor or colour text), `indicator_id` where one is carried along, and for a
// plug-in its `params`.
using IndicatorConfig = QVariantMap;

struct IchimokuColors {
    QColor tenkan, kijun, span_a, span_b, chikou;
};

struct IndicatorItem {
    QString indicator_id;
    QString name;
    QString kind;  // "overlay", "external", or the panel kind ("rsi", "macd", ...)
    IndicatorLabel* label_item = nullptr;

    // ---- drawn objects ----
    plot::CurveItem* item = nullptr;
    std::optional<std::vector<QGraphicsItem*>> sub_items;
    plot::PlotItem* panel = nullptr;
    std::optional<std::vector<plot::InfiniteLine*>> ref_lines;
    std::vector<plot::FillBetweenItem*> cloud_items;
    std::vector<plot::CurveItem*> cloud_curves;  // the edges the cloud fills lie between (not shown)
    std::vector<double> st_full;                 // SUPERTREND values over the frame at creation
    std::vector<int> trend_full;                 // and its trends
    // ---- Supertrend rows: the bar times of the first and the last row the arrays were computed
    // from, so a frame that no longer continues them (older bars in front, another timeframe, a
    // rebuild) is computed afresh; none: the frame has no bar times. The recursion's state before
    // the last row and the high, low and close that row had: a last bar still forming is
    // computed again once it has changed or the frame has grown ----
    std::optional<int64_t> st_first_time, st_last_time;
    SupertrendCarry st_carry;
    std::optional<std::array<double, 3>> st_last_bar;
    // ---- end of Supertrend rows ----

    // ---- parameters ----
    std::optional<double> period, k, fast, slow, signal, k_period, d_period, stoch_upper, stoch_lower, rsi_upper,
        rsi_lower, upper, lower, multiplier, tenkan, kijun, senkou, cloud_opacity, num_bars, opacity;
    std::optional<QString> type, timeframe;

    // ---- colours ----
    std::optional<QColor> color, rsi_upper_color, rsi_lower_color, sma_color, upper_color, lower_color, macd_color,
        signal_color, hist_color, k_color, d_color, ref_color, up_color, down_color, pp_color, r1s1_color, r2s2_color,
        r3s3_color;
    std::optional<IchimokuColors> colors;

    // Keys of plug-in records, which the plug-in side fills.
    QVariantMap external;
    // ---- plug-in indicators: drawn outputs, panel row and error state ----
    std::shared_ptr<ExternalState> external_state;
    // ---- end of plug-in indicators ----
};

}  // namespace tessaro::indicators
