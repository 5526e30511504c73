#pragma once
// The level-training heads-up bar, 58 px high, shown while level training is on: four gradient
// cards with the level and its shield badge, a sliding carousel of the level's requirements, the
// next objective and what the next level unlocks. It refreshes once a second from level metrics
// cached for 4 s, and a left click anywhere on its cards opens the level roadmap.

#include "app/level_status/hud_painted.h"
#include "app/level_status/hud_theme_presets.h"
#include "app/level_status/level_snapshot.h"
#include "app/level_status/level_status_host.h"
#include "app/themed_faces.h"

#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QPropertyAnimation;
class QTimer;
class QToolButton;

namespace tessaro {

namespace detail {
class PremiumHudCard;
}

// One entry of the requirement carousel.
struct ProgressItem {
    QString key;  // a condition name, or "level" for the fallback item
    QString title;
    QString value;
    int pct = 0;
    QString percent_text;
    QString status;
    QString state;  // "breach", "warning", "complete" or "normal"
};

// One of the carousel's two stacked pages.
struct ProgressPage {
    QWidget* page = nullptr;
    QLabel* title = nullptr;
    QLabel* primary = nullptr;
    QLabel* percent = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* hint = nullptr;
    QToolButton* detail = nullptr;
};

// What a refresh of an unchanged bar must not do; counted for the benchmarks and tests.
struct HudWriteCounts {
    long long set_text = 0;
    long long set_style_sheet = 0;
    long long metrics_fetches = 0;
};

class LevelTrainingStatusBar final : public QFrame, public ThemedStatusBar {
    Q_OBJECT
public:
    static constexpr double METRICS_CACHE_SECONDS = 4.0;
    static constexpr int REFRESH_INTERVAL_MS = 1000;
    static constexpr int UNLOCK_ROTATE_MS = 4300;
    static constexpr int CONDITION_ROTATE_MS = 4600;
    static constexpr int PROGRESS_ANIMATION_MS = 240;

    // The program's bar: it keeps the window's adapter for its life.
    LevelTrainingStatusBar(std::unique_ptr<LevelStatusHost> host, QWidget* parent);
    // A bar over any host (tests); `host` outlives the bar.
    LevelTrainingStatusBar(LevelStatusHost& host, QWidget* parent);
    ~LevelTrainingStatusBar() override;

    // ---- switching and refreshing ----
    void set_training_enabled(bool enabled);
    void refresh(bool force_metrics = false);
    // The once-a-second tick: a refresh that fails ends where it failed and is reported once,
    // until a refresh succeeds again; the next tick starts over.
    void _refresh_from_timer();

    // ---- metrics cache and text helpers ----
    std::optional<LevelProgressMetrics> _get_metrics(bool force = false);
    void invalidate_metrics();
    // Sets ui_text of `text` only when the label does not already show it.
    bool _set_text_if_changed(QLabel* widget, const QString& text);
    static QString _minutes_to_hm(double minutes) { return minutes_to_hm(minutes); }

    // ---- snapshot and objective ----
    LevelSnapshot _condition_snapshot(bool force_metrics = false);
    LevelObjective _build_objective(const LevelSnapshot& snap) const;
    void _apply_objective_state(const QString& state);

    // ---- carousel ----
    std::vector<ProgressItem> _build_progress_items(const LevelSnapshot& snap) const;
    void _render_progress_page(int page_index);
    void _style_progress_state(const ProgressPage& page, const QString& state);
    void _step_progress(bool manual = false);
    // Ends a slide under way at once, both pages at rest and the incoming one in front.
    void _stop_progress_slide();

    // ---- unlocks ----
    static std::map<QString, std::map<long long, QStringList>> _unlock_map();
    void _render_unlock();
    void _step_unlock(int direction, bool automatic = false);

    // ---- theme ----
    void apply_theme(const Theme& theme) override;
    void apply_theme(const QString& theme_name);
    void apply_theme();
    QString _resolve_theme_name(const Theme* theme) const;
    QString _resolve_theme_name(const QString& theme_name) const;
    void _apply_theme_style(const QString& theme_name);
    void _update_icons();
    const HudThemePreset& _colours() const { return _hud_colors ? *_hud_colors : default_hud_preset(); }

    // ---- click targets ----
    bool eventFilter(QObject* obj, QEvent* event) override;
    void _open_progress_dialog();

    // ---- state ----
    LevelStatusHost* app = nullptr;
    QStringList _unlock_items;
    int _unlock_index = 0;
    std::optional<LevelProgressMetrics> _cached_metrics;
    double _last_metrics_ts = 0.0;
    std::optional<QString> _last_objective_state;
    std::vector<ProgressItem> _progress_items;
    int _progress_index = 0;
    int _progress_page_index = 0;
    bool _progress_sliding = false;
    std::optional<QString> _hud_theme_name;
    const HudThemePreset* _hud_colors = nullptr;
    bool _progress_dialog_open = false;  // one roadmap at a time
    bool _refresh_failure_reported = false;
    HudWriteCounts counts;
    // Where the button icons come from; an icon-font icon by glyph name and colour.
    std::function<QIcon(const QString&, const QColor&)> icon_for;

    // ---- widgets ----
    detail::PremiumHudCard* level_card = nullptr;
    detail::PremiumHudCard* progress_card = nullptr;
    detail::PremiumHudCard* objective_card = nullptr;
    detail::PremiumHudCard* unlock_card = nullptr;
    detail::LevelShieldBadge* level_badge = nullptr;
    QLabel* level_title = nullptr;
    QLabel* profile_pill = nullptr;
    QLabel* level_subtitle = nullptr;
    detail::HudSparkline* level_spark = nullptr;
    QToolButton* level_detail_btn = nullptr;
    QWidget* progress_viewport = nullptr;
    std::vector<ProgressPage> progress_pages;
    QToolButton* objective_icon = nullptr;
    QLabel* objective_title = nullptr;
    QLabel* objective_state_badge = nullptr;
    QLabel* objective_value = nullptr;
    QToolButton* unlock_icon = nullptr;
    QToolButton* unlock_prev = nullptr;
    QLabel* unlock_title = nullptr;
    QLabel* unlock_counter = nullptr;
    QLabel* unlock_value = nullptr;
    QLabel* unlock_dots = nullptr;
    QToolButton* unlock_next = nullptr;
    std::optional<std::vector<QWidget*>> _level_hud_click_targets;
    QTimer* _refresh_timer = nullptr;
    QTimer* _unlock_timer = nullptr;
    QTimer* _condition_timer = nullptr;
    // One pair, made at the first slide and reused by every later one.
    QPropertyAnimation* _slide_out = nullptr;
    QPropertyAnimation* _slide_in = nullptr;
    QWidget* _slide_outgoing = nullptr;
    int _slide_incoming_index = 0;

private:
    void _build();
    void _build_level_card();
    void _build_progress_card();
    void _build_objective_card();
    void _build_unlock_card();
    void _wire_click_targets();
    void _finish_slide();
    void _set_style_sheet(QWidget* widget, const QString& sheet);
    void _set_button_text(QToolButton* button, const QString& text);

    std::unique_ptr<LevelStatusHost> _owned_host;
};

}  // namespace tessaro
