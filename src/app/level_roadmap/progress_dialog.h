#pragma once
// The level roadmap: a modal, read-only picture of the level training taken when it opens (the
// level, the profile, the lock, practice time and trades, goals, conditions, unlocks and the next
// priority), built anew at every opening. It writes nothing; building it refreshes the level status
// bar's cached metrics once.

#include "app/level_status/level_status_host.h"
#include "support/datetime.h"
#include "trading/level_progress_metrics.h"
#include "training/level_requirements.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tessaro {

class LevelTrainingStatusBar;

// What the roadmap reads of the main window beyond the level status bar's own sources.
class RoadmapHost {
public:
    virtual ~RoadmapHost() = default;
    virtual LevelStatusHost& level_state() = 0;
    // The roadmap cannot be built without a trading engine.
    virtual bool has_trading_system() const = 0;
    virtual std::optional<QString> lock_reason() const = 0;
    // The window's level status bar; null when it has none.
    virtual LevelTrainingStatusBar* level_status_bar() = 0;
};

// A roadmap without a window: an engine is assumed, no lock reason, no status bar (the level
// state stays the fake's to give).
class NullRoadmapHost : public RoadmapHost {
public:
    bool has_trading_system() const override { return true; }
    std::optional<QString> lock_reason() const override { return std::nullopt; }
    LevelTrainingStatusBar* level_status_bar() override { return nullptr; }
};

// The colours of one opening, derived from the active theme.
struct RoadmapPalette {
    QString app_bg, popup_bg, panel_bg, subpanel_bg, progress_bg, border_color, text_color, title_color;
    QString button_bg, button_hover, muted_color, soft_text, button_text, success, danger, warning, info;
    QString danger_soft;
    // The close button's edge: `border_color`, or its nearest shade that stands out from `app_bg`
    // (a dark theme's button is hardly lighter than the dialog it stands on).
    QString button_edge;
};

// The level state the roadmap shows, read once when it is built.
struct RoadmapSnapshot {
    QString profile;
    long long curr_lvl = 1;
    LevelRequirements req;
    LevelProgressMetrics metrics;
    bool has_pf = false;  // the metrics were read, so the profit factor is known
    long long curr_candles = 0;
    long long target_candles = 0;
    long long curr_trades = 0;
    std::optional<double> min_trades;
    std::optional<double> max_trades;
    double flex_dd = 0.0;
    double current_dd_limit = 0.0;
    DateTime now;
    std::optional<DateTime> lock_until;
    std::optional<QString> lock_reason;
    bool is_locked = false;
    long long current_streak = 0;
};

// One condition of the two condition sections.
struct ConditionRow {
    QString key;
    QString name;
    std::optional<double> current;
    std::optional<double> required;
    QString mode;  // "min" or "max"
    QString unit;  // "", " lệnh" or "%"
    QString icon;
    QString fallback;
    QString hint;
};

struct ConditionEvaluation {
    std::optional<double> val;
    std::optional<double> target;
    double ratio = 0.0;
    bool passed = false;
    QString tone;
    QString state_text;
    QString chip_bg;
    int progress_pct = 0;
    QString req_text;
};

class ProgressDialog final : public QDialog {
    Q_OBJECT
public:
    ProgressDialog(RoadmapHost& host, QWidget* parent = nullptr);

    // ---- helpers shared by the cards ----
    // c1 moved toward c2 by amount (clamped to 0..1), halves to even, as lower-case #rrggbb; an
    // invalid colour reads as black; a NaN amount gives c1 itself.
    static QString _blend(const QString& c1, const QString& c2, double amount);
    static RoadmapPalette resolve_palette(const QString& theme_name);
    // 45m, 1h 00m, 2h 05m; negative and NaN give 0m.
    static QString minutes_to_hm(double minutes);
    static QString _format_condition_value(const std::optional<double>& value, const QString& unit);
    // The tone and the state text of a discipline limit used to `ratio`.
    static std::pair<QString, QString> _limit_state(const RoadmapPalette& p, double ratio, bool passed);
    static ConditionEvaluation evaluate_condition(const RoadmapPalette& p, const ConditionRow& row);
    static RoadmapSnapshot take_snapshot(RoadmapHost& host);
    static std::vector<ConditionRow> completion_conditions(const RoadmapSnapshot& s);
    static std::vector<ConditionRow> discipline_limits(const RoadmapSnapshot& s);
    // The missing practice time and trades, and the objective line of the level status bar.
    static QStringList remaining_bits(const RoadmapSnapshot& s);
    static QString objective_line(RoadmapHost& host);
    // 12500 as "12,500".
    static QString grouped_count(long long n);

    const RoadmapPalette& palette_colours() const { return _p; }
    const RoadmapSnapshot& snapshot() const { return _s; }

private:
    void _build_header();
    void _build_lock_notice();
    void _build_stat_cards();
    void _build_goals();
    void _add_condition_section(const QString& section_title, const std::vector<ConditionRow>& items,
                                bool limit_section = false);
    QLabel* _condition_icon(const QString& icon_name, const QString& fallback, const QString& color);
    void _build_unlocks();
    void _build_next_priority();
    void _build_footer();
    QWidget* make_stat_card(const QString& caption, const QString& value, const QString& detail, double pct,
                            const QString& chunk);

    RoadmapHost& app;
    RoadmapPalette _p;
    RoadmapSnapshot _s;
    QVBoxLayout* root = nullptr;
    QVBoxLayout* layout = nullptr;
};

}  // namespace tessaro
