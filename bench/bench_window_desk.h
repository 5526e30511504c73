#pragma once
// A main window over synthetic ticks (one a second from 2024-01-01) put straight into its data
// processor and trading engine, on a temporary working folder: the set-up of the benchmarks that
// drive the real window.

#include "app/main_window.h"
#include "data/data_processor.h"
#include "trading/trading_system.h"

#include <QDateTimeEdit>
#include <QTemporaryDir>

#include <memory>

namespace tessaro::bench {

inline const DateTime FIRST_TICK = DateTime::from_fields(2024, 1, 1);

// `count` ticks, one a second, from 2024-01-01.
inline frame::FramePtr ticks(int64_t count) {
    const auto n = static_cast<size_t>(count);
    std::vector<int64_t> ns(n);
    std::vector<double> bid(n), ask(n), vol(n, 1.0);
    for (int64_t i = 0; i < count; ++i) {
        ns[size_t(i)] = (FIRST_TICK.micros() + i * 1'000'000) * 1000;
        bid[size_t(i)] = 2000.0 + 0.01 * double(i % 997) - 0.02 * double(i % 31);
        ask[size_t(i)] = bid[size_t(i)] + 0.3;
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", std::move(ns), frame::TimeUnit::Nanoseconds),
                               frame::Column::from_float64("bid", std::move(bid)),
                               frame::Column::from_float64("ask", std::move(ask)),
                               frame::Column::from_float64("volume", std::move(vol))});
}

struct Desk {
    QTemporaryDir dir;
    std::unique_ptr<VavororeZiz> window;
    explicit Desk(int64_t tick_count) {
        WindowOptions options;
        const QString working = dir.path();
        options.working_dir = [working] { return working; };
        window = std::make_unique<VavororeZiz>(std::move(options));
        const frame::FramePtr t = ticks(tick_count);
        window->data_processor->data = t;
        window->data_processor->filtered_data = t;
        window->trading_system->data = t;
    }
    void start_at(DateTime t) { window->start_date_edit->setDateTime(TimeUtils::to_qdatetime(t)); }
};

}  // namespace tessaro::bench
