#pragma once
// What the level status bar reads of the main window and asks of it, as one small interface:
// the defaults are what the bar does when the window lacks the member (tests pass fakes, the
// program passes the window's adapter).

#include "support/datetime.h"
#include "trading/level_progress_metrics.h"
#include "training/level_requirements.h"

#include <QString>

#include <optional>

namespace tessaro {

struct Theme;
class VavororeZiz;

class LevelStatusHost {
public:
    virtual ~LevelStatusHost() = default;
    virtual bool level_based_training() const { return false; }
    virtual QString user_profile() const { return QStringLiteral("FOUNDATION"); }
    virtual std::optional<long long> stored_level() const { return std::nullopt; }
    virtual LevelRequirements level_requirements(const QString& profile, long long level) const {
        return get_level_requirements(profile, level);
    }
    // The trading engine's level metrics; absent without an engine. May throw.
    virtual std::optional<LevelProgressMetrics> key_progress_metrics() { return std::nullopt; }
    // The real-time drawdown check; true when it ran a violation reset.
    virtual bool enforce_level_dd_violation(const std::optional<LevelProgressMetrics>& /*metrics*/) { return false; }
    virtual long long level_trades() const { return 0; }
    virtual long long pending_candle_inc() const { return 0; }
    virtual double level_avg_rr() const { return 0.0; }
    virtual std::optional<double> current_dd_limit() const { return std::nullopt; }
    virtual long long current_streak() const { return 0; }
    virtual std::optional<DateTime> lock_until() const { return std::nullopt; }
    // The window's theme table; null when it has none.
    virtual const Theme* theme() const { return nullptr; }
    // Key "theme" of section "Settings" (fallback "Mint Minimal"). May throw.
    virtual QString settings_theme() const { return QStringLiteral("Mint Minimal"); }
    // Builds the level roadmap and runs it modally. May throw.
    virtual void show_progress_dialog() {}
};

// The adapter over the main window.
class WindowLevelStatusHost final : public LevelStatusHost {
public:
    explicit WindowLevelStatusHost(VavororeZiz& window) : _window(window) {}
    bool level_based_training() const override;
    QString user_profile() const override;
    std::optional<long long> stored_level() const override;
    LevelRequirements level_requirements(const QString& profile, long long level) const override;
    std::optional<LevelProgressMetrics> key_progress_metrics() override;
    bool enforce_level_dd_violation(const std::optional<LevelProgressMetrics>& metrics) override;
    long long level_trades() const override;
    long long pending_candle_inc() const override;
    double level_avg_rr() const override;
    std::optional<double> current_dd_limit() const override;
    long long current_streak() const override;
    std::optional<DateTime> lock_until() const override;
    const Theme* theme() const override;
    QString settings_theme() const override;
    void show_progress_dialog() override;

private:
    VavororeZiz& _window;
};

}  // namespace tessaro
