/*
 * Answers a level status bar's questions from public fields that a test sets directly. The fake
 * host reads a field only when the matching method is called, so a change takes effect at the next
 * call and needs no notification. The fail flags make a method throw instead of answering, and
 * they win over any value set beside them. Requirement rows are built by chained setters, and the
 * event pump lets queued events and timers run between two checks.
 */
#pragma once
// A level status bar over a host whose level state, metrics, lock, theme and roadmap the test
// sets, with counters of what the bar asked for.

#include "app/level_status/level_training_status_bar.h"
#include "platform/base/error.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessaro::test {

// A requirement row with only the fields a case names.
struct Req {
    LevelRequirements row;
// Each setter returns the same object, so calls chain: Req().candles(50).min_pf(1.5) sets two
// fields and leaves the others as LevelRequirements initialises them.
#define TESSARO_REQ_FIELD(name) \
    Req& name(double v) {       \
        row.name = v;           \
        return *this;           \
    }
    TESSARO_REQ_FIELD(practice_minutes)
    TESSARO_REQ_FIELD(candles)
    TESSARO_REQ_FIELD(min_trades)
    TESSARO_REQ_FIELD(max_trades)
    TESSARO_REQ_FIELD(min_pf)
    TESSARO_REQ_FIELD(max_dd)
    TESSARO_REQ_FIELD(max_loss_streak)
#undef TESSARO_REQ_FIELD
    operator LevelRequirements() const { return row; }
};

class FakeLevelHost : public NullLevelStatusHost {
public:
    bool training = true;
    QString profile = QStringLiteral("FOUNDATION");
    std::optional<long long> level = 1;
    std::optional<LevelRequirements> req;  // absent: the program's table
    bool requirements_fail = false;
    std::optional<LevelProgressMetrics> metrics = LevelProgressMetrics{};
    bool metrics_fail = false;
    int fetches = 0;
    std::function<bool()> enforce;  // the drawdown check; false when unset
    int enforce_calls = 0;
    long long trades = 0;
    long long pending = 0;
    long long streak = 0;
    std::optional<double> dd_limit;
    std::optional<DateTime> lock;
    // Borrowed, not owned: a Theme set here must outlive its use through the host.
    const Theme* window_theme = nullptr;
    QString settings = QStringLiteral("Mint Minimal");
    bool settings_fail = false;
    int dialogs = 0;
    std::function<void()> on_dialog;

    bool level_based_training() const override { return training; }
    QString user_profile() const override { return profile; }
    std::optional<long long> stored_level() const override { return level; }
    // A row set in `req` is returned for every profile and level; both arguments matter only when
    // it is absent.
    LevelRequirements level_requirements(const QString& p, long long l) const override {
        if (requirements_fail) throw Error("no requirement table");
        return req ? *req : get_level_requirements(p, l);
    }
    // Counts before it may throw, so a failed fetch is in `fetches` too. An empty `metrics` is a
    // different case: the call succeeds and returns nothing.
    std::optional<LevelProgressMetrics> key_progress_metrics() override {
        ++fetches;
        if (metrics_fail) throw Error("metrics unavailable");
        return metrics;
    }
    bool enforce_level_dd_violation(const std::optional<LevelProgressMetrics>&) override {
        ++enforce_calls;
        return enforce ? enforce() : false;
    }
    long long level_trades() const override { return trades; }
    long long pending_candle_inc() const override { return pending; }
    std::optional<double> current_dd_limit() const override { return dd_limit; }
    long long current_streak() const override { return streak; }
    std::optional<DateTime> lock_until() const override { return lock; }
    const Theme* theme() const override { return window_theme; }
    QString settings_theme() const override {
        if (settings_fail) throw Error("settings unreadable");
        return settings;
    }
    // The count goes up first, so `on_dialog` already sees this call included.
    void show_progress_dialog() override {
        ++dialogs;
        if (on_dialog) on_dialog();
    }
};

// Polls without sleeping when the queue is empty. With 0 ms the loop never runs and no event is
// processed; a slow handler can carry it past `ms`.
inline void pump_events_for(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace tessaro::test
