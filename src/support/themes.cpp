#include "support/themes.h"

#include "platform/ini/ini_file.h"

namespace tessaro {

namespace {

QString to_qstring(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

const Theme& default_theme() {
    for (const ThemeEntry& entry : THEMES)
        if (entry.name == DEFAULT_THEME_NAME) return entry.colours;
    return THEMES.back().colours;
}

}  // namespace

QString Theme::colour(std::string_view key) const {
    for (const ThemeKey& k : THEME_KEYS)
        if (k.name == key) return to_qstring(this->*k.member);
    return {};
}

const Theme& theme_by_name(const QString& name) {
    for (const ThemeEntry& entry : THEMES)
        if (to_qstring(entry.name) == name) return entry.colours;
    return default_theme();
}

const Theme& theme_from_settings(const ini::IniFile& settings) {
    return theme_by_name(settings.get(QStringLiteral("Settings"), QStringLiteral("theme"), to_qstring(DEFAULT_THEME_NAME)));
}

std::optional<QString> theme_name_of(const Theme& theme) {
    for (const ThemeEntry& entry : THEMES)
        if (&entry.colours == &theme) return to_qstring(entry.name);
    return std::nullopt;
}

}  // namespace tessaro
