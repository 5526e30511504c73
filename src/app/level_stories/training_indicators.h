#pragma once
// The signs of the active training modes: the level badge's emoji and the training-centre
// button's accent, mode line, style rules and tooltip.

#include <QString>

#include <optional>

namespace tessaro {

struct Theme;

// "🏆" for PRO; otherwise the level's emoji, "🌱" for a level outside 1..6.
QString level_badge_text(const QString& profile, std::optional<long long> level);

struct TrainingButtonMode {
    QString accent;
    QString mode_line;  // through ui_text
};
// The fund challenge wins over a reaction mode, which wins over level training.
TrainingButtonMode training_button_mode(bool fund_on, const QString& reaction_mode, bool level_on, const Theme& theme);
// The button's three rules in the theme's button colours with the mode's border.
QString training_manager_mode_sheet(const Theme& theme, const QString& accent);
// Only the mode's border, to go after another sheet of the same button.
QString training_manager_accent_rules(const QString& accent);
// The seven-line tooltip, translated as a whole.
QString training_manager_tooltip(const QString& mode_line, bool level_on, const QString& reaction_mode, bool fund_on);

}  // namespace tessaro
