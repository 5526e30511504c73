#pragma once
// The chart demo's pending orders: one line of each kind and a one-cancels-other pair, and the
// order menu or an order dialog written to a picture in place of the chart.

#include <QString>

namespace tessaro {

class ChartWidget;

// Records the orders between `lo` and `hi` (the drawn window's price range).
void show_pending_lines(ChartWidget& chart, double lo, double hi);
// `what`: "menu-below", "menu-above", "limit", "stop-limit" or "oco". Opens it at a price near
// the current bar's close, writes it to `path` and closes it; whether the picture was written.
bool pending_popup_shot(ChartWidget& chart, const QString& what, const QString& path);

}  // namespace tessaro
