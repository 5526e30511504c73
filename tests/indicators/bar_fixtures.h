#pragma once
// Small bar frames for the indicator tests: columns as given, times one hour apart by default.

#include "platform/frame/frame.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace tessaro::indicators::testing {

inline constexpr int64_t HOUR_US = 3'600'000'000LL;
inline constexpr int64_t DAY_US = 24 * HOUR_US;
inline const double NaN = std::numeric_limits<double>::quiet_NaN();

// 2024-03-04 00:00 (a Monday) in microseconds.
inline constexpr int64_t MONDAY_US = 1709510400LL * 1'000'000LL;

struct Bars {
    std::vector<double> high, low, close, volume;
    std::vector<int64_t> times;  // empty: hourly from MONDAY_US
    bool with_datetime = true;
    bool float64 = false;  // prices as float64, as the replay builds a chart's bars

    frame::FramePtr frame() const {
        std::vector<frame::Column> columns;
        if (with_datetime) {
            std::vector<int64_t> t = times;
            if (t.empty())
                for (size_t i = 0; i < close.size(); ++i) t.push_back(MONDAY_US + int64_t(i) * HOUR_US);
            columns.push_back(frame::Column::from_datetime("datetime", t, frame::TimeUnit::Microseconds));
        }
        auto f32 = [this](const char* name, const std::vector<double>& v) {
            return float64 ? frame::Column::from_float64(name, v)
                           : frame::Column::from_float32(name, std::vector<float>(v.begin(), v.end()));
        };
        columns.push_back(f32("high", high.empty() ? close : high));
        columns.push_back(f32("low", low.empty() ? close : low));
        columns.push_back(f32("close", close));
        columns.push_back(f32("volume", volume.empty() ? std::vector<double>(close.size(), 1.0) : volume));
        return frame::Frame::make(std::move(columns));
    }
};

// A deterministic zig-zag price path of n bars with highs and lows around the close.
inline Bars wave(int n, double base = 100.0) {
    Bars b;
    for (int i = 0; i < n; ++i) {
        const double c = base + 10 * std::sin(i * 0.3) + 0.05 * i;
        b.close.push_back(c);
        b.high.push_back(c + 1 + (i % 3) * 0.5);
        b.low.push_back(c - 1 - (i % 4) * 0.25);
        b.volume.push_back(100 + (i * 37) % 50);
    }
    return b;
}

// Values of a column as doubles, missing as std::nullopt.
inline std::vector<std::optional<double>> values_of(const frame::Column& c) {
    std::vector<std::optional<double>> out;
    for (int64_t i = 0; i < c.size(); ++i)
        out.push_back(c.is_null(i) ? std::nullopt : std::optional<double>(c.as_double(i)));
    return out;
}

}  // namespace tessaro::indicators::testing
