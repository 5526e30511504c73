#pragma once
// The named indicator series that custom strategies and the Bollinger redraw ask for: a name
// ("SMA", "BOLLINGER_UPPER", "MACD", ..., or a plug-in output "ID.output") and its parameters,
// computed over given bars or over the chart's bars and window.

#include "platform/frame/frame.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

namespace tessaro::indicators {

// Absent: nothing could be computed; else one series, or a tuple of series, one value per bar.
using SeriesResult = std::optional<std::vector<frame::Column>>;

// What the calculation needs of the chart when no bars are given.
struct ChartSeriesSource {
    frame::FramePtr data;                // the chart's bars (null: none)
    std::optional<long long> start_idx;  // the first row of the window, when the chart has one
    long long visible_rows = 0;          // rows of the chart's window frame
    bool skip_ui_update = false;         // live updates off: the whole frame counts
};

// A plug-in output over `bars`, with the series' parameters in the plug-in's declared order;
// absent while no plug-in answers for `id`.
using ExternalSeriesHook = std::function<SeriesResult(const QString& id, const QString& output,
                                                      const QVariantList& params, const frame::FramePtr& bars)>;

// Fails with tessaro::Error when a parameter cannot be read as a number.
SeriesResult calc_series(const QString& name, const QVariantList& params, const ChartSeriesSource& chart,
                         const frame::FramePtr& data = nullptr, const ExternalSeriesHook& external = {});

}  // namespace tessaro::indicators
