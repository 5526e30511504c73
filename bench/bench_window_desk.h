#pragma once
// A main window over synthetic ticks (one a second from 2024-01-01) put straight into its data
// processor and trading engine, on a temporary working folder prepared as a returning user's (the
// survey done, the current guide seen, no level training), so that no first-start box waits for a
// click: the set-up of the benchmarks that drive the real window.

#include "app/guide/guide_steps.h"
#include "app/main_window.h"
#include "common/whole_settings.h"
#include "data/data_processor.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <random>

namespace tessaro::bench {

inline const DateTime FIRST_TICK = DateTime::from_fields(2024, 1, 1);

// An open XAUUSD position of 0.01 lot at 2000 from the first tick, named by `index`: a buy for an
// even one, a sell for an odd one.
inline PositionRecord open_position_at_2000(int index) {
    PositionRecord pos;
    pos.trade_id = QString::number(index);
    pos.status = QStringLiteral("open");
    pos.type = index % 2 ? QStringLiteral("sell") : QStringLiteral("buy");
    pos.lot_size = 0.01;
    pos.open_price = 2000.0;
    pos.open_time = FIRST_TICK;
    pos.asset = QStringLiteral("XAUUSD");
    return pos;
}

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

// `count` ticks, one a second from 2024-01-01, on a random walk of 0.05 a step (new highs and
// lows now and then, as real prices make them), the ask 0.3 above the bid.
inline frame::FramePtr random_walk_ticks(int64_t count) {
    const auto n = static_cast<size_t>(count);
    std::vector<int64_t> ns(n);
    std::vector<double> bid(n), ask(n), vol(n, 1.0);
    std::mt19937 gen(7);
    std::normal_distribution<double> step(0.0, 0.05);
    double price = 2000.0;
    for (size_t i = 0; i < n; ++i) {
        ns[i] = (FIRST_TICK.micros() + int64_t(i) * 1'000'000) * 1000;
        price += step(gen);
        bid[i] = price;
        ask[i] = price + 0.3;
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", std::move(ns), frame::TimeUnit::Nanoseconds),
                               frame::Column::from_float64("bid", std::move(bid)),
                               frame::Column::from_float64("ask", std::move(ask)),
                               frame::Column::from_float64("volume", std::move(vol))});
}

// Runs the event loop, sleeping while nothing is due, for `ms` milliseconds.
inline void run_event_loop_for(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Window options on `working` prepared as a returning user's (a PRO trader, whose deposit limit
// takes the benchmarks' deposits), so that no first-start box waits.
inline WindowOptions returning_user_options(const QString& working) {
    QDir().mkpath(working + QStringLiteral("/user"));
    QFile settings(working + QStringLiteral("/user/settings.ini"));
    if (settings.open(QIODevice::WriteOnly))
        settings.write(test::with_every_section(QStringLiteral("[User]\nprofile = PRO\nsurvey_completed = True\n\n[Settings]\n"
                                                               "has_shown_guide = True\nguide_version = %1\n"
                                                               "level_based_training = False\n")
                                                    .arg(GUIDE_VERSION))
                           .toUtf8());
    settings.close();
    WindowOptions options;
    options.working_dir = [working] { return working; };
    return options;
}

// The start-up mission and the exit review are modal windows nobody answers here.
inline void answer_modal_windows(VavororeZiz& window) {
    window.set_dialog(&WindowDialogs::exec_startup_mission, [](QDialog&) { return int(QDialog::Accepted); });
    window.set_dialog(&WindowDialogs::exec_exit_review, [](QDialog&) { return int(QDialog::Accepted); });
}

struct Desk {
    QTemporaryDir dir;
    std::unique_ptr<VavororeZiz> window;
    explicit Desk(int64_t tick_count) : Desk(ticks(tick_count)) {}
    explicit Desk(const frame::FramePtr& t) {
        window = std::make_unique<VavororeZiz>(returning_user_options(dir.path()));
        answer_modal_windows(*window);
        window->processor()->install_ticks(t);
        // As a load leaves them: the step tests the end of the data against the last tick's time.
        if (t && t->height() > 0) {
            const frame::Column& times = t->column("datetime");
            window->processor()->set_source_range(
                DateTime::from_micros(unit_to_micros(times.i64().front(), times.type().unit)),
                DateTime::from_micros(unit_to_micros(times.i64().back(), times.type().unit)));
        }
        window->trading_desk()->set_tick_data(t);
    }
    void start_at(DateTime t) { window->start_date_field()->setDateTime(TimeUtils::to_qdatetime(t)); }
};

}  // namespace tessaro::bench
