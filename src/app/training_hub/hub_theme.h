#pragma once
// The practice centre's own look: a palette of sixteen colour tokens derived from the theme in
// force (dark or light by the lightness of its background) and the one style sheet, set on the
// dialog, that styles every child through its object name.

#include <QString>

namespace tessaro {

struct Theme;

struct HubThemeTokens {
    QString app_bg, surface, surface2, surface3, surface4, text, strong, button, button_hover, muted, accent,
        accent_soft, danger, danger_soft, on_accent, outline;
};

// `a` and `b` mixed channel by channel, `ratio` the share of `b`, truncated toward zero; an
// unreadable colour mixes as black. Lower-case "#rrggbb".
QString hub_blend(const QString& a, const QString& b, double ratio);

// A key left empty in `theme` takes its fallback (see the builder).
HubThemeTokens build_hub_theme_tokens(const Theme& theme);

// The 40 rules in their fixed order.
QString hub_style_sheet(const HubThemeTokens& tokens);

}  // namespace tessaro
