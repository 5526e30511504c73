#pragma once
// The fund-challenge heads-up bar, 58 px high, shown while the fund challenge is on: four painted
// cards with the package and target, the profit with a signed fill bar, the used loss limits with
// a safe/warning/danger word and the discipline figures. It refreshes once a second from challenge
// metrics cached for 4 s, and a left click anywhere on it opens the fund-challenge info dialog.

#include "app/fund_challenge/fund_challenge_host.h"
#include "app/themed_faces.h"

#include <QFrame>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QTimer;

namespace tessaro {

namespace detail {
class PremiumHudCard;
class RotatingMetricWidget;
class SignedFillBar;
}  // namespace detail

// What the refresh reads from the three sources, counted for the benchmarks and tests.
struct FundHudCounts {
    long long metrics_fetches = 0;
    long long status_reads = 0;
    long long repolishes = 0;
};

class FundChallengeStatusBar final : public QFrame, public ThemedStatusBar {
    Q_OBJECT
public:
    static constexpr int REFRESH_INTERVAL_MS = 1000;
    static constexpr double METRICS_CACHE_SECONDS = 4.0;
    static constexpr int HEIGHT_PX = 58;

    // The program's bar: it keeps the window's adapter for its life.
    FundChallengeStatusBar(std::unique_ptr<FundChallengeHost> host, QWidget* parent);
    // A bar over any host (tests); `host` outlives the bar.
    FundChallengeStatusBar(FundChallengeHost& host, QWidget* parent);
    ~FundChallengeStatusBar() override;

    void set_active(bool active);
    void refresh(bool force_metrics = false);

    // ---- theme ----
    void apply_theme(const Theme& theme) override;
    // The window's current theme, else "Mint Minimal". A theme name is not looked up.
    void apply_theme();
    void apply_theme(const QString& /*theme_name*/) { apply_theme(); }

    // ---- small operations of the refresh ----
    // The cached challenge metrics, fetched again when at least METRICS_CACHE_SECONDS old, when
    // empty, or when forced; a failed fetch leaves it empty.
    const std::optional<FundChallengeMetrics>& _metrics(bool force = false);
    // `v` as a number, or `fallback` when it does not read as one.
    static double _f(const QString& v, double fallback = 0.0);
    static double _f(const std::optional<double>& v, double fallback = 0.0) { return v ? *v : fallback; }
    static double _f(double v, double /*fallback*/ = 0.0) { return v; }
    static double _f(bool v, double /*fallback*/ = 0.0) { return v ? 1.0 : 0.0; }
    // The display text of a USD amount; "0" whenever it cannot be made.
    QString _fmt_money(double value_usd, bool signed_ = false) const;
    QString _fmt_money(const QString& value_usd, bool signed_ = false) const;
    // Puts on the risk bar the figure of the risk line on show.
    void _sync_risk_bar();

    bool timer_active() const;

    FundChallengeHost* app = nullptr;
    std::optional<FundChallengeMetrics> _cached_metrics;
    double _last_metrics_ts = 0.0;
    std::pair<double, double> _risk_bar_values{0.0, 0.0};
    FundHudCounts counts;

    // ---- widgets ----
    detail::PremiumHudCard* plan_card = nullptr;
    QLabel* plan_icon = nullptr;
    QLabel* plan_value = nullptr;
    QLabel* plan_target = nullptr;
    QLabel* plan_badge = nullptr;
    detail::PremiumHudCard* profit_card = nullptr;
    detail::RotatingMetricWidget* profit_rotator = nullptr;
    QLabel* profit_pct = nullptr;
    detail::SignedFillBar* profit_bar = nullptr;
    detail::PremiumHudCard* risk_card = nullptr;
    detail::RotatingMetricWidget* risk_rotator = nullptr;
    QLabel* risk_state = nullptr;
    detail::SignedFillBar* risk_bar = nullptr;
    detail::PremiumHudCard* discipline_card = nullptr;
    QLabel* challenge_status = nullptr;
    QLabel* discipline_value = nullptr;
    detail::RotatingMetricWidget* discipline_rotator = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void _build();
    void _restyle(QLabel* label);
    void _set_state_name(QLabel* label, const QString& name);

    QTimer* _timer = nullptr;
    std::unique_ptr<FundChallengeHost> _owned_host;
};

namespace detail {

// The bar's style sheet for one theme's background, text and strong-text colours.
QString fund_hud_stylesheet(const Theme& theme);
// Whether the bar takes its dark palette for this theme: "app_bg" lightness below 125.
bool fund_hud_is_dark(const Theme& theme);

}  // namespace detail

}  // namespace tessaro
