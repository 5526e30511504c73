#pragma once
// What the level status bar reads of the main window and asks of it, as one small interface
// that the window's adapter (beside the window) answers in full; tests start their fakes from
// NullLevelStatusHost.

#include "support/datetime.h"
#include "trading/level_progress_metrics.h"
#include "training/level_requirements.h"

#include <QString>

#include <optional>

namespace tessaro {

struct Theme;

class LevelStatusHost {
public:
    virtual ~LevelStatusHost() = default;
    virtual bool level_based_training() const = 0;
    virtual QString user_profile() const = 0;
    virtual std::optional<long long> stored_level() const = 0;
    virtual LevelRequirements level_requirements(const QString& profile, long long level) const = 0;
    // The trading engine's level metrics; absent without an engine. May throw.
    virtual std::optional<LevelProgressMetrics> key_progress_metrics() = 0;
    // The real-time drawdown check; true when it ran a violation reset.
    virtual bool enforce_level_dd_violation(const std::optional<LevelProgressMetrics>& metrics) = 0;
    virtual long long level_trades() const = 0;
    virtual long long pending_candle_inc() const = 0;
    virtual double level_avg_rr() const = 0;
    virtual std::optional<double> current_dd_limit() const = 0;
    virtual long long current_streak() const = 0;
    virtual std::optional<DateTime> lock_until() const = 0;
    // The window's theme table; null when it has none.
    virtual const Theme* theme() const = 0;
    // Key "theme" of section "Settings" (fallback "Mint Minimal"). May throw.
    virtual QString settings_theme() const = 0;
    // Builds the level roadmap and runs it modally. May throw.
    virtual void show_progress_dialog() = 0;
};

// A bar without a window: training off, the FOUNDATION profile and the program's level
// requirements, no engine, counters at zero, no lock or theme, the Mint Minimal setting.
class NullLevelStatusHost : public LevelStatusHost {
public:
    bool level_based_training() const override { return false; }
    QString user_profile() const override { return QStringLiteral("FOUNDATION"); }
    std::optional<long long> stored_level() const override { return std::nullopt; }
    LevelRequirements level_requirements(const QString& profile, long long level) const override { return get_level_requirements(profile, level); }
    std::optional<LevelProgressMetrics> key_progress_metrics() override { return std::nullopt; }
    bool enforce_level_dd_violation(const std::optional<LevelProgressMetrics>&) override { return false; }
    long long level_trades() const override { return 0; }
    long long pending_candle_inc() const override { return 0; }
    double level_avg_rr() const override { return 0.0; }
    std::optional<double> current_dd_limit() const override { return std::nullopt; }
    long long current_streak() const override { return 0; }
    std::optional<DateTime> lock_until() const override { return std::nullopt; }
    const Theme* theme() const override { return nullptr; }
    QString settings_theme() const override { return QStringLiteral("Mint Minimal"); }
    void show_progress_dialog() override {}
};

}  // namespace tessaro
