// The colour themes: names, order, keys and every colour, and the choice of the theme in force.
#include "common/qt_printers.h"
#include "platform/ini/ini_file.h"
#include "support/themes.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

// The string view carries its own length, so the conversion does not rely on a closing zero byte.
QString Q(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

TEST(Themes, TableHoldsTheFourThemesWithTheirSixteenColoursInOrder) {
    const char* const names[] = {"Midnight", "Sunset Gold", "Ocean Mist", "Mint Minimal"};
    // One row per key, in key order; one column per theme, in table order.
    const char* const rows[16][5] = {
        {"app_bg", "#0F161B", "#2A2420", "#C5D8E0", "#EAEEF1"},
        {"text", "#B8C0CC", "#E0C68A", "#1C2A38", "#263549"},
        {"toolbar", "#0F161B", "#2A2420", "#C5D8E0", "#EAEEF1"},
        {"button", "#1A2229", "#C15F15", "#4A9BE0", "#8CA6B8"},
        {"button_hover", "#2A343D", "#E07F2E", "#3B8BD4", "#7A95A8"},
        {"popup", "#0C1217", "#221E1B", "#E8F1F5", "#FFFFFF"},
        {"combo", "#1A2229", "#322A25", "#D6E6EF", "#DFE4E9"},
        {"combo_hover", "#2A343D", "#4A3A2F", "#B8D6E8", "#CCD4DB"},
        {"table_bg", "#0F161B", "#2A2420", "#C5D8E0", "#EAEEF1"},
        {"table_alt", "#161E24", "#322A25", "#D9E8EF", "#F3F6F8"},
        {"table_text", "#B8C0CC", "#E0C68A", "#1C2A38", "#263549"},
        {"grid", "#2F383F", "#8B6648", "#2E7AB3", "#8A9CA9"},
        {"border", "#252D35", "#5F4A38", "#4A9BE0", "#B9C6D1"},
        {"chart_bg", "#0F161B", "#2A2420", "#C5D8E0", "#EAEEF1"},
        {"header_bg", "#1A2229", "#342C27", "#B8D6E8", "#E0E6EB"},
        {"header_text", "#D0D8E3", "#F0D9A3", "#0F2A4A", "#263549"},
    };
    // Fatal checks, because the loops below index names and rows by these sizes: a fifth theme or
    // a seventeenth key would read past the end of the local arrays.
    ASSERT_EQ(THEMES.size(), 4u);
    ASSERT_EQ(THEME_KEYS.size(), 16u);
    for (size_t t = 0; t < THEMES.size(); ++t) {
        EXPECT_EQ(THEMES[t].name, names[t]);
        for (size_t k = 0; k < THEME_KEYS.size(); ++k) {
            EXPECT_EQ(THEME_KEYS[k].name, rows[k][0]) << k;
            // Column 0 of a row holds the key, so theme t stands in column t + 1. For t = 2 and k
            // = 3 this compares the button colour of Ocean Mist with "#4A9BE0".
            EXPECT_EQ(THEMES[t].colours.*THEME_KEYS[k].member, rows[k][t + 1]) << names[t] << ' ' << rows[k][0];
            EXPECT_EQ(THEMES[t].colours.colour(rows[k][0]), QString::fromLatin1(rows[k][t + 1]));
        }
    }
    // An unknown key gives an empty string instead of failing.
    EXPECT_EQ(THEMES[0].colours.colour("no_such_key"), QString());
}

TEST(Themes, ThemeInForceComesFromTheSettingsWithMintMinimalAsDefault) {
    const Theme& mint = THEMES[3].colours;
    struct Case {
        const char* name;
        std::optional<QString> setting;
        const Theme* expected;
    };
    // The expected value is a pointer into THEMES, so a case passes only when the very table entry
    // is returned; an equal copy would not do. Names are matched exactly: a different letter case
    // or one leading blank is enough to fall back to the default.
    const Case cases[] = {
        {"absent", std::nullopt, &mint},
        {"Midnight", QStringLiteral("Midnight"), &THEMES[0].colours},
        {"Ocean Mist", QStringLiteral("Ocean Mist"), &THEMES[2].colours},
        {"lower case", QStringLiteral("midnight"), &mint},
        {"outer blanks", QStringLiteral(" Sunset Gold"), &mint},
        {"unknown", QStringLiteral("Solarized"), &mint},
        {"empty", QString(), &mint},
    };
    for (const Case& c : cases) {
        ini::IniFile settings;
        settings.add_section(QStringLiteral("Settings"));
        // In the "absent" case the section exists without the key; the last check of this test
        // goes further and has no section at all.
        if (c.setting) settings.set(QStringLiteral("Settings"), QStringLiteral("theme"), *c.setting);
        EXPECT_EQ(&theme_from_settings(settings), c.expected) << c.name;
    }
    EXPECT_EQ(&theme_from_settings(ini::IniFile{}), &mint);
}

TEST(Themes, NameOfAnEntryGoesByIdentityNotByColours) {
    for (const ThemeEntry& entry : THEMES) EXPECT_EQ(theme_name_of(entry.colours), Q(entry.name));
    // The copy holds the same sixteen colours at another address, so it has no name.
    const Theme copy = THEMES[2].colours;
    EXPECT_EQ(theme_name_of(copy), std::nullopt);
}

}  // namespace
}  // namespace tessaro
