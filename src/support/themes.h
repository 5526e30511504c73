#pragma once
// The four colour themes of the interface, in the order the settings dialog lists them. The
// table is fixed at build time; readers keep references to its entries, so an entry's address
// is its identity (a copy of the colours is not the theme).

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace tessaro {

namespace ini {
class IniFile;
}

// One theme's colours, "#" and six upper-case hexadecimal digits each, in the table's key order.
struct Theme {
    std::string_view app_bg;
    std::string_view text;
    std::string_view toolbar;
    std::string_view button;
    std::string_view button_hover;
    std::string_view popup;
    std::string_view combo;
    std::string_view combo_hover;
    std::string_view table_bg;
    std::string_view table_alt;
    std::string_view table_text;
    std::string_view grid;
    std::string_view border;
    std::string_view chart_bg;
    std::string_view header_bg;
    std::string_view header_text;

    // The colour of a key of THEME_KEYS; an empty text for any other key.
    QString colour(std::string_view key) const;
};

struct ThemeKey {
    std::string_view name;
    std::string_view Theme::*member;
};

inline constexpr std::array<ThemeKey, 16> THEME_KEYS{{
    {"app_bg", &Theme::app_bg},
    {"text", &Theme::text},
    {"toolbar", &Theme::toolbar},
    {"button", &Theme::button},
    {"button_hover", &Theme::button_hover},
    {"popup", &Theme::popup},
    {"combo", &Theme::combo},
    {"combo_hover", &Theme::combo_hover},
    {"table_bg", &Theme::table_bg},
    {"table_alt", &Theme::table_alt},
    {"table_text", &Theme::table_text},
    {"grid", &Theme::grid},
    {"border", &Theme::border},
    {"chart_bg", &Theme::chart_bg},
    {"header_bg", &Theme::header_bg},
    {"header_text", &Theme::header_text},
}};

struct ThemeEntry {
    std::string_view name;
    Theme colours;
};

inline constexpr std::array<ThemeEntry, 4> THEMES{{
    {"Midnight",
     {"#0F161B", "#B8C0CC", "#0F161B", "#1A2229", "#2A343D", "#0C1217", "#1A2229", "#2A343D", "#0F161B",
      "#161E24", "#B8C0CC", "#2F383F", "#252D35", "#0F161B", "#1A2229", "#D0D8E3"}},
    {"Sunset Gold",
     {"#2A2420", "#E0C68A", "#2A2420", "#C15F15", "#E07F2E", "#221E1B", "#322A25", "#4A3A2F", "#2A2420",
      "#322A25", "#E0C68A", "#8B6648", "#5F4A38", "#2A2420", "#342C27", "#F0D9A3"}},
    {"Ocean Mist",
     {"#C5D8E0", "#1C2A38", "#C5D8E0", "#4A9BE0", "#3B8BD4", "#E8F1F5", "#D6E6EF", "#B8D6E8", "#C5D8E0",
      "#D9E8EF", "#1C2A38", "#2E7AB3", "#4A9BE0", "#C5D8E0", "#B8D6E8", "#0F2A4A"}},
    {"Mint Minimal",
     {"#EAEEF1", "#263549", "#EAEEF1", "#8CA6B8", "#7A95A8", "#FFFFFF", "#DFE4E9", "#CCD4DB", "#EAEEF1",
      "#F3F6F8", "#263549", "#8A9CA9", "#B9C6D1", "#EAEEF1", "#E0E6EB", "#263549"}},
}};

// The default theme, and the one any name outside the table selects.
inline constexpr std::string_view DEFAULT_THEME_NAME = "Mint Minimal";

// The entry of that exact name (letter case counts); the default theme for any other name.
const Theme& theme_by_name(const QString& name);
// The theme in force: key `theme` of section `Settings`, the default theme when it is absent.
const Theme& theme_from_settings(const ini::IniFile& settings);
// The name of the table entry that is `theme` itself (not one with equal colours).
std::optional<QString> theme_name_of(const Theme& theme);

}  // namespace tessaro
