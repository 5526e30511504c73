#pragma once
// What a chart shows of its bars and prices: the view's ranges and the limits its last fit set,
// kept to be put back after a redraw that changes the chart's look only.

#include "platform/plot/view_box.h"

namespace tessaro {

struct ChartViewWindow {
    plot::ViewRange range;
    plot::ViewBox::Limits limits;
};

}  // namespace tessaro
