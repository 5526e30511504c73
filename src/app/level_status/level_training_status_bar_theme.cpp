// The bar's theme: the theme name from what it is given, the preset applied to the cards, the
// painted widgets, the bar's style sheet and the icon-font icons of its buttons.

#include "app/level_status/level_training_status_bar.h"

#include "platform/base/core_log.h"
#include "support/themes.h"
#include "support/ui_text.h"
#include "widgets/premium_hud_card.h"

#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace tessaro {

namespace {

// Settles on one theme name, finds its colour preset and pushes that preset into every painted
// part of the bar. The apply_theme overloads differ only in how they reach a name; all of them end
// in _apply_theme_style. That method stores the name and the preset first, because the helpers it
// calls afterwards take no theme argument. The bar's own style sheet sets the base look, and the
// sheets that single widgets get for their current state lie on top of it.
constexpr int UNLOCK_BORDER_ALPHA_CAP = 180;
constexpr int UNLOCK_BORDER_ALPHA_EXTRA = 25;
constexpr int DARK_GLOW_ALPHA = 55;
constexpr int LIGHT_GLOW_ALPHA = 26;

// An exact, case-sensitive match against the names in THEMES.
bool is_theme_name(const QString& name) {
    return std::any_of(THEMES.begin(), THEMES.end(), [&](const ThemeEntry& e) { return name == hud_colour(e.name); });
}

// Compares through the member pointers in THEME_KEYS, so a colour missing from that list plays no
// part in the comparison.
bool same_colours(const Theme& a, const Theme& b) {
    return std::all_of(THEME_KEYS.begin(), THEME_KEYS.end(),
                       [&](const ThemeKey& k) { return a.*(k.member) == b.*(k.member); });
}

// Builds one sheet for the bar and all its children, which it picks by object name. Renaming a
// widget's object name without changing the selector here silently loses its style.
QString bar_style_sheet(const HudThemePreset& c) {
    QString s;
    s += QStringLiteral("QFrame#LevelTrainingStatusBar { background:%1; border:1px solid %2; border-radius:8px; }")
             .arg(hud_colour(c.bar_bg), hud_colour(c.bar_border));
    // Clears the background of every label so that the cards show through. Selectors with an
    // object name are more specific, so the state badge still gets its own fill and border.
    s += QStringLiteral("QLabel { background:transparent; border:none; }");
    s += QStringLiteral("QLabel#levelTitle { color:%1; font-size:14px; font-weight:800; }").arg(hud_colour(c.text));
    s += QStringLiteral("QLabel#profileText { color:%1; font-size:12px; font-weight:800; }").arg(hud_caption_colour(c, c.level_text));
    s += QStringLiteral("QLabel#levelSubtitle { color:%1; font-size:10px; }").arg(hud_caption_colour(c, c.muted));
    s += QStringLiteral("QLabel#hudCaption { color:%1; font-size:10px; font-weight:650; }").arg(hud_caption_colour(c, c.muted));
    s += QStringLiteral("QLabel#hudCaptionBlue { color:%1; font-size:10px; font-weight:750; }").arg(hud_caption_colour(c, c.objective_text));
    s += QStringLiteral("QLabel#progressPrimary { color:%1; font-size:14px; font-weight:800; }").arg(hud_colour(c.text_soft));
    s += QStringLiteral("QLabel#progressPercent { color:%1; font-size:14px; font-weight:900; }").arg(hud_caption_colour(c, c.level_text));
    s += QStringLiteral("QLabel#progressMeta { color:%1; font-size:9px; }").arg(hud_caption_colour(c, c.muted2));
    s += QStringLiteral("QLabel#objectiveValue { color:%1; font-size:12px; font-weight:700; }").arg(hud_caption_colour(c, c.text_soft));
    s += QStringLiteral("QLabel#objectiveStateBadge { color:%1; background:%2; border:1px solid %3; border-radius:5px; "
                        "padding:1px 5px; font-size:8px; font-weight:800; }")
             .arg(hud_colour(c.objective_text), hud_colour(c.normal_bg), hud_colour(c.objective));
    s += QStringLiteral("QLabel#unlockCaption { color:%1; font-size:10px; font-weight:800; }").arg(hud_caption_colour(c, c.gold, true));
    s += QStringLiteral("QLabel#unlockValue { color:%1; font-size:13px; font-weight:850; }").arg(hud_colour(c.gold_text));
    s += QStringLiteral("QLabel#unlockCounter, QLabel#unlockDots { color:%1; font-size:9px; }")
             .arg(hud_caption_colour(c, c.gold_muted, true));
    s += QStringLiteral("QProgressBar#levelProgress { background:%1; border:1px solid %2; border-radius:4px; }")
             .arg(hud_colour(c.track), hud_colour(c.track_border));
    // The same three stops as the normal state in _style_progress_state, so a bar looks alike
    // before and after its first styling.
    s += QStringLiteral("QProgressBar#levelProgress::chunk { background:qlineargradient(x1:0,y1:0,x2:1,y2:0, "
                        "stop:0 %1, stop:0.60 %2, stop:1 %3); border-radius:3px; }")
             .arg(hud_colour(c.progress_a), hud_colour(c.progress_b), hud_colour(c.progress_c));
    s += QStringLiteral("QToolButton#objectiveIcon { background:%1; border:1px solid %2; border-radius:8px; }")
             .arg(hud_colour(c.objective_bg), hud_colour(c.objective_border));
    s += QStringLiteral("QToolButton#unlockIcon { background:%1; border:1px solid %2; border-radius:8px; }")
             .arg(hud_colour(c.unlock_bg), hud_colour(c.unlock_border));
    s += QStringLiteral("QToolButton#hudNavButton, QToolButton#carouselButton { background:transparent; border:none; "
                        "border-radius:4px; padding:1px; }");
    s += QStringLiteral("QToolButton#hudNavButton:hover, QToolButton#carouselButton:hover { background:%1; }")
             .arg(hud_colour(c.hover));
    // Comes after the hover rule on purpose: the two are equally specific, so the later one wins
    // and a disabled button does not light up under the pointer.
    s += QStringLiteral("QToolButton#carouselButton:disabled { background:transparent; }");
    return s;
}

}  // namespace

// Tries three sources in turn: the theme passed in, the saved setting, then the default. A null
// theme goes straight to the setting.
QString LevelTrainingStatusBar::_resolve_theme_name(const Theme* theme) const {
    if (theme) {
        for (const ThemeEntry& e : THEMES)
            if (&e.colours == theme || same_colours(e.colours, *theme)) return hud_colour(e.name);
    }
    try {
        const QString name = app->settings_theme();
        // The setting is checked as well, so a saved name that is no longer in THEMES leads to the
        // default.
        if (is_theme_name(name)) return name;
    } catch (...) {
        // An unreadable setting counts as none.
        log_caught_failure("LevelTrainingStatusBar::_resolve_theme_name (theme setting)");
    }
    return hud_colour(DEFAULT_THEME_NAME);
}

QString LevelTrainingStatusBar::_resolve_theme_name(const QString& theme_name) const {
    if (is_theme_name(theme_name)) return theme_name;
    // The typed null selects the pointer overload and stands for "no theme given".
    return _resolve_theme_name(static_cast<const Theme*>(nullptr));
}

void LevelTrainingStatusBar::apply_theme(const Theme& theme) { _apply_theme_style(_resolve_theme_name(&theme)); }
void LevelTrainingStatusBar::apply_theme(const QString& theme_name) { _apply_theme_style(_resolve_theme_name(theme_name)); }
// Without an argument the saved setting is read again, which suits a caller that knows only that
// the theme may have changed.
void LevelTrainingStatusBar::apply_theme() { _apply_theme_style(_resolve_theme_name(static_cast<const Theme*>(nullptr))); }

// Applies everything in one go. The progress pages are not touched here: they pick up the new
// theme at their next render, when the theme name recorded on the bar no longer matches.
void LevelTrainingStatusBar::_apply_theme_style(const QString& theme_name) {
    const HudThemePreset* preset = hud_theme_preset(theme_name);
    // A name without a preset of its own is drawn in the default colours, but _hud_theme_name
    // still keeps the name itself.
    if (!preset) preset = &default_hud_preset();
    _hud_theme_name = theme_name;
    _hud_colors = preset;
    const HudThemePreset& c = *preset;

    // The four cards share everything but the accent, so a new shared card property belongs in
    // this lambda.
    const auto card_theme = [&](std::string_view accent) {
        detail::HudCardTheme t;
        t.accent = hud_colour(accent);
        t.bg_start = hud_colour(c.card_start);
        t.bg_mid = hud_colour(c.card_mid);
        t.bg_end = hud_colour(c.card_end);
        t.wash_alpha = c.wash_alpha;
        t.border_alpha = c.border_alpha;
        t.top_highlight = hud_colour(c.top_highlight);
        return t;
    };
    level_card->setTheme(card_theme(c.level));
    progress_card->setTheme(card_theme(c.progress));
    objective_card->setTheme(card_theme(c.objective));
    // The unlock card starts from the common theme and then replaces the background and
    // strengthens the border.
    detail::HudCardTheme unlock = card_theme(c.gold);
    unlock.bg_start = hud_colour(c.unlock_start);
    unlock.bg_mid = hud_colour(c.unlock_mid);
    unlock.bg_end = hud_colour(c.unlock_end);
    // The border is raised by 25 but held at 180: a preset alpha of 120 gives 145, while 170 would
    // give 195 and is cut to 180.
    unlock.border_alpha = std::min(UNLOCK_BORDER_ALPHA_CAP, c.border_alpha + UNLOCK_BORDER_ALPHA_EXTRA);
    unlock_card->setTheme(unlock);

    level_badge->setTheme(hud_colour(c.level), hud_colour(c.badge_text), hud_colour(c.badge_top), hud_colour(c.badge_mid), hud_colour(c.badge_end),
                          is_dark_hud_theme(theme_name) ? DARK_GLOW_ALPHA : LIGHT_GLOW_ALPHA);
    level_spark->setTheme(hud_colour(c.level), hud_colour(c.progress_c), hud_colour(c.level), c.spark_fill_alpha);
    // Replaces only the bar's own sheet. Sheets set directly on child widgets stay, which is why
    // the objective's colours are applied again below.
    _set_style_sheet(this, bar_style_sheet(c));
    _update_icons();

    // Read before the reset below, which would lose it. The dereference is reached only for a
    // non-empty value, so the optional is known to be set there.
    const QString state = _last_objective_state.value_or(QString()).isEmpty() ? QStringLiteral("normal")
                                                                               : *_last_objective_state;
    // Without this, _apply_objective_state would see the same state and return early, leaving the
    // objective in the previous theme's colours.
    _last_objective_state.reset();
    _apply_objective_state(state);
    update();
}

// Redraws the button icons in the theme's colours. Icons are coloured when they are made, so this
// has to run at every theme change.
void LevelTrainingStatusBar::_update_icons() {
    const HudThemePreset& c = _colours();
    struct Step {
        QToolButton* button;
        const char* glyph;
        std::string_view colour;
        int size_px;  // 0: the size is set after both arrows
    };
    // The order counts: the loop stops at the first icon that cannot be made, and the buttons
    // before it keep their new ones.
    const Step steps[] = {{level_detail_btn, "fa5s.chevron-right", c.muted, 9},
                          {objective_icon, "fa5s.bullseye", c.objective, 20},
                          {unlock_icon, "fa5s.lock", c.gold, 19},
                          {unlock_prev, "fa5s.chevron-left", c.gold, 0},
                          {unlock_next, "fa5s.chevron-right", c.gold, 0}};
    for (const Step& step : steps) {
        const QIcon made = icon_for(QString::fromLatin1(step.glyph), QColor(hud_colour(step.colour)));
        // A null icon is taken to mean that the icon font is not usable. Only the three arrow
        // buttons have a text to fall back on; the objective and lock buttons get none.
        if (made.isNull()) {
            // The icons set so far stay; the navigation buttons fall back to text glyphs.
            level_detail_btn->setText(ui_text(QString::fromUtf8("›")));
            unlock_prev->setText(ui_text(QString::fromUtf8("‹")));
            unlock_next->setText(ui_text(QString::fromUtf8("›")));
            return;
        }
        step.button->setIcon(made);
        if (step.size_px > 0) step.button->setIconSize(QSize(step.size_px, step.size_px));
    }
    // Reached only when all five icons were made, so the text fallback leaves the arrows' icon
    // size alone.
    unlock_prev->setIconSize(QSize(8, 8));
    unlock_next->setIconSize(QSize(8, 8));
}

}  // namespace tessaro
