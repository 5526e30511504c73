#pragma once
// The level status bar's own colour set for each of the four application themes: the colours and
// alphas of its cards, labels, painted badge, sparkline and objective states. Fixed at build time.

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace tessaro {

// Colours are "#RRGGBB"; `top_highlight` is "#AARRGGBB", alpha first, as Qt reads an eight-digit
// name. The alphas are 0 to 255.
struct HudThemePreset {
    std::string_view bar_bg;
    std::string_view bar_border;
    std::string_view card_start;
    std::string_view card_mid;
    std::string_view card_end;
    std::string_view unlock_start;
    std::string_view unlock_mid;
    std::string_view unlock_end;
    std::string_view text;
    std::string_view text_soft;
    std::string_view muted;
    std::string_view muted2;
    std::string_view level;
    std::string_view level_text;
    std::string_view progress;
    std::string_view objective;
    std::string_view objective_text;
    std::string_view gold;
    std::string_view gold_text;
    std::string_view gold_muted;
    std::string_view track;
    std::string_view track_border;
    std::string_view hover;
    std::string_view objective_bg;
    std::string_view objective_border;
    std::string_view unlock_bg;
    std::string_view unlock_border;
    std::string_view badge_text;
    std::string_view badge_top;
    std::string_view badge_mid;
    std::string_view badge_end;
    std::string_view progress_a;
    std::string_view progress_b;
    std::string_view progress_c;
    std::string_view danger;
    std::string_view danger_bg;
    std::string_view warning;
    std::string_view warning_bg;
    std::string_view ready;
    std::string_view ready_bg;
    std::string_view normal_bg;
    int wash_alpha;
    int border_alpha;
    std::string_view top_highlight;
    int spark_fill_alpha;

    // The value of a key of HUD_PRESET_KEYS as text (alphas in decimal); absent for any other key.
    std::optional<QString> value(std::string_view key) const;
};

struct HudThemePresetEntry {
    std::string_view name;
    HudThemePreset colours;
};

// The presets in the order of the themes; "Midnight" and "Sunset Gold" are the dark ones.
const std::array<HudThemePresetEntry, 4>& hud_theme_presets();
// The preset of that exact theme name, absent for any other name.
const HudThemePreset* hud_theme_preset(const QString& name);
// The preset every reader uses while no theme has been applied.
const HudThemePreset& default_hud_preset();
inline constexpr std::string_view HUD_DEFAULT_THEME = "Mint Minimal";
// True for the two dark themes.
bool is_dark_hud_theme(const QString& name);

// A preset colour as a QString.
inline QString hud_colour(std::string_view colour) { return QString::fromLatin1(colour.data(), int(colour.size())); }

// A caption colour of the preset where it reads on the card under it (every stop of the card's
// gradient and its accent wash; the unlock card's with `unlock`), else its nearest shade that does.
QString hud_caption_colour(const HudThemePreset& preset, std::string_view colour, bool unlock = false);

// The 45 keys of a preset, in the table's order.
extern const std::array<std::string_view, 45> HUD_PRESET_KEYS;

}  // namespace tessaro
