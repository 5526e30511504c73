#pragma once
// Generated ticks for the demos: two days from 4 March 2024, one every 10 s, a bid that wanders
// around 2000 and an ask 0.3 above it.

#include "platform/frame/frame.h"
#include "support/datetime.h"

#include <cmath>
#include <vector>

namespace tessaro::demo {

inline frame::FramePtr two_days_of_ticks() {
    std::vector<int64_t> ns;
    std::vector<double> bid, ask, vol;
    const DateTime first = DateTime::from_fields(2024, 3, 4);
    for (int i = 0; i < 2 * 24 * 360; ++i) {
        ns.push_back((first.micros() + int64_t(i) * 10'000'000LL) * 1000);
        const double b = 2000.0 + std::sin(i * 0.011) * 6.0 + std::cos(i * 0.0023) * 9.0 + (i % 7) * 0.08;
        bid.push_back(b);
        ask.push_back(b + 0.3);
        vol.push_back(1.0 + i % 5);
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", ns, frame::TimeUnit::Nanoseconds),
                               frame::Column::from_float64("bid", bid), frame::Column::from_float64("ask", ask),
                               frame::Column::from_float64("volume", vol)});
}

}  // namespace tessaro::demo
