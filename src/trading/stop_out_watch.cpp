#include "trading/stop_out_watch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

// The first trial moves each price by this share of it; the band is then scaled to the loss found.
constexpr double TRIAL_SHARE = 0.01;
// A corner keeps at least this share of the quote's room above the floor; the band aims at twice it.
constexpr double KEPT_ROOM = 0.25;
constexpr int NARROWINGS = 6;

}  // namespace

StopOutBand StopOutBand::everywhere() {
    constexpr double INF = std::numeric_limits<double>::infinity();
    return {true, -INF, INF};
}

StopOutBand stop_out_band(double bid, double ask, double floor,
                          const std::function<std::optional<double>(double, double)>& equity_at) {
    if (!std::isfinite(bid) || !std::isfinite(ask) || bid <= 0.0 || ask <= 0.0) return {};
    const std::optional<double> here = equity_at(bid, ask);
    if (!here || !std::isfinite(*here) || !(*here > floor)) return {};
    const double room = *here - floor;
    // Never past half the price: a corner at or below zero values nothing real.
    const double widest = std::min(bid, ask) / 2.0;
    double width = std::min(widest, TRIAL_SHARE * std::max(bid, ask));
    const std::optional<double> trial = equity_at(bid - width, ask + width);
    if (!trial || !std::isfinite(*trial)) return {};
    const double loss = *here - *trial;
    if (loss > 0.0) width = std::min(widest, width * (room * 2.0 * KEPT_ROOM) / loss);
    for (int i = 0; i < NARROWINGS && width > 0.0; ++i, width /= 4.0) {
        const std::optional<double> corner = equity_at(bid - width, ask + width);
        if (corner && std::isfinite(*corner) && *corner > floor + KEPT_ROOM * room)
            return {true, bid - width, ask + width};
    }
    return {};
}

}  // namespace tessaro
