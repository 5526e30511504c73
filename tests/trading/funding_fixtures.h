#pragma once
// A main window as the capital-discipline operations see it, and a pinned wall clock.

#include "support/clock.h"
#include "trading/trading_system.h"
#include "trading_fixtures.h"

#include <QStringList>

#include <ostream>

#include <optional>
#include <utility>

namespace tessaro {

inline void PrintTo(const DateTime& time, std::ostream* os) { *os << time.isoformat(); }

}  // namespace tessaro

namespace tessaro::test {

class FundingHost : public FakeHost {
public:
    std::optional<QString> profile;
    std::optional<long long> level;
    bool charts = false;
    std::optional<DateTime> chart_time;
    // Popups shown, as (message, title).
    std::vector<std::pair<QString, QString>> popups;

    std::optional<QString> user_profile() const override { return profile; }
    std::optional<long long> user_level() const override { return level; }
    void show_popup(const QString& message, const QString& title) override { popups.emplace_back(message, title); }
    bool has_charts() const override { return charts; }
    std::optional<DateTime> master_chart_time() const override { return chart_time; }
};

// A wall clock pinned for the test's lifetime.
class PinnedClock {
public:
    explicit PinnedClock(DateTime now) : _clock(now), _scope(_clock) {}
    void set(DateTime now) { _clock.set_now(now); }
    void advance_seconds(double seconds) { _clock.advance_seconds(seconds); }

private:
    FixedClock _clock;
    ScopedClock _scope;
};

}  // namespace tessaro::test
