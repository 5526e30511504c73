// The fund-challenge bar's colours: a dark or a light palette of its own, picked by the
// lightness of the theme's background, for the cards, the fill bars and one style sheet that
// styles every label by its object name.

#include "app/fund_challenge/fund_challenge_status_bar.h"

#include "app/fund_challenge/hud_widgets.h"
#include "support/themes.h"
#include "widgets/premium_hud_card.h"
#include "widgets/readable_colour.h"

#include <QColor>

#include <array>
#include <vector>

namespace tessaro {

namespace {

// Dresses the fund-challenge bar for one theme. apply_theme without an argument settles which
// theme counts and hands it to the overload, which pushes colours to the four cards and the two
// fill bars and then sets the style sheet built by fund_hud_stylesheet. The overload and the sheet
// both ask fund_hud_is_dark for the side, so cards and text land on the same palette. Label
// colours from the palette are shifted for contrast against the gradients in CARD_COLOURS, so a
// change to a gradient can change text shades too.
constexpr int DARK_LIGHTNESS_BELOW = 125;

// Plain C strings let both palettes be constexpr. They are filled by position, so a field added or
// moved here must be added or moved in both tables. divider holds rgba() text, which a style sheet
// reads but a QColor built from a name does not.
struct HudPalette {
    const char* muted;
    const char* purple;
    const char* purple_soft;
    const char* green;
    const char* red;
    const char* amber;
    const char* blue;
    const char* track;
    const char* divider;
    const char* profit_neg_end;
    const char* risk_neg_start;
    const char* risk_neg_end;
};

constexpr HudPalette DARK_PALETTE{"#A8B4C3", "#8B5CF6", "#2B1C44", "#34D399", "#FF6B76", "#F5C451",
                                  "#6EA8FF", "#28313A", "rgba(255,255,255,0.14)", "#FF9A9A", "#F59E0B", "#FF6B6B"};
constexpr HudPalette LIGHT_PALETTE{"#667B8D", "#7C3AED", "#EDE6FF", "#0F9D67", "#D43F4E", "#A96C00",
                                   "#2F80ED", "#DCE4EA", "rgba(38,53,73,0.18)", "#FF7B7B", "#D97706", "#EF4444"};

// One card's settings; the pairs are dark / light.
struct CardColours {
    const char* accent;
    std::array<const char*, 2> bg_start;
    std::array<const char*, 2> bg_mid;
    std::array<const char*, 2> bg_end;
    std::array<int, 2> wash_alpha;
    std::array<int, 2> border_alpha;
};

// The rows follow the order of the cards array in apply_theme: plan, profit, risk, discipline. A
// row moved here without its card there recolours the wrong card. In each pair index 0 is the dark
// value and 1 the light one.
constexpr std::array<CardColours, 4> CARD_COLOURS{{
    {"#10B981", {"#122C2B", "#F5FFFC"}, {"#0E1F21", "#EBFAF5"}, {"#0A1418", "#E5F6F0"}, {48, 40}, {110, 130}},
    {"#2F80ED", {"#12263D", "#F4F9FF"}, {"#0E1B2D", "#EAF3FF"}, {"#09111C", "#E3EEFF"}, {50, 42}, {110, 130}},
    {"#F59E0B", {"#2B2110", "#FFF9ED"}, {"#1F170B", "#FFF4DA"}, {"#140F08", "#FFF0CC"}, {46, 36}, {115, 135}},
    {"#8B5CF6", {"#1B1631", "#F8F4FF"}, {"#141125", "#F1EAFE"}, {"#0D0B16", "#EAE1FF"}, {50, 42}, {112, 132}},
}};

QString key_or(const Theme& theme, std::string_view key, const QString& fallback) {
    const QString value = theme.colour(key);
    return value.isEmpty() ? fallback : value;
}

const HudPalette& palette_for(bool dark) { return dark ? DARK_PALETTE : LIGHT_PALETTE; }

}  // namespace

namespace detail {

// The lightness is Qt's HSL one, from 0 to 255, and the test is strict: 124 is dark, 125 is light.
// A theme without app_bg is judged by #E8EDF1, whose lightness is (241 + 232) / 2, about 236, and
// so gets the light palette.
bool fund_hud_is_dark(const Theme& theme) {
    return QColor(key_or(theme, "app_bg", QStringLiteral("#E8EDF1"))).lightness() < DARK_LIGHTNESS_BELOW;
}

QString fund_hud_stylesheet(const Theme& theme) {
    const QString text = key_or(theme, "text", QStringLiteral("#263549"));
    const QString strong = key_or(theme, "header_text", text);
    const HudPalette& p = palette_for(fund_hud_is_dark(theme));
    const bool dark = fund_hud_is_dark(theme);
    // The HUD's small text (bold letters under 14 pt need the ratio of plain text) on every card's
    // ground: each colour where it reads on all of them, else its nearest shade that does.
    std::vector<QColor> grounds;
    // Four cards with three gradient stops each give 12 grounds. Only the side in use goes in;
    // with both sides, one colour would have to read on dark and light grounds at once.
    for (const CardColours& card : CARD_COLOURS)
        for (const auto* stops : {&card.bg_start, &card.bg_mid, &card.bg_end}) grounds.emplace_back(QLatin1String((*stops)[dark ? 0 : 1]));
    // Holds grounds by reference, so the list must be filled before the first call. name(HexRgb)
    // writes the shade as #RRGGBB and drops any alpha.
    const auto readable = [&grounds](const char* colour) {
        return readable_on_all(grounds, QColor(QLatin1String(colour)), READABLE_TEXT).name(QColor::HexRgb).toUpper();
    };
    const QString muted = readable(p.muted);
    const QString green = readable(p.green);
    const QString red = readable(p.red);
    const QString amber = readable(p.amber);
    const QString purple = readable(p.purple);
    // The badge's letters on its green wash, taken at its strongest over the cards' grounds.
    constexpr double BADGE_WASH_SHARE = 0.25;
    // The same green as the rgba(16,185,129,…) of the badge rule below, so the two must change
    // together. Each channel moves a quarter of the way to it: the dark ground #0A1418, which is
    // 10, 20, 24, becomes about 11.5, 61.3, 50.3.
    const QColor wash_colour(16, 185, 129);
    std::vector<QColor> washed;
    for (const QColor& ground : grounds)
        washed.push_back(QColor::fromRgbF(float(ground.redF() + (wash_colour.redF() - ground.redF()) * BADGE_WASH_SHARE),
                                          float(ground.greenF() + (wash_colour.greenF() - ground.greenF()) * BADGE_WASH_SHARE),
                                          float(ground.blueF() + (wash_colour.blueF() - ground.blueF()) * BADGE_WASH_SHARE)));
    const QString badge_green = readable_on_all(washed, QColor(green), READABLE_TEXT).name(QColor::HexRgb).toUpper();
    // Each rule fills its own %1 before the pieces are joined; one arg() on the joined text would
    // put the same colour into every %1. The plain QLabel rule sets the default, and the rules
    // with an object name win over it by being more specific, wherever they stand.
    return QStringLiteral("QFrame#FundChallengeStatusBar { background: transparent; border: none; }\n") +
           QStringLiteral("QLabel { background: transparent; border: none; color: %1; }\n").arg(text) +
           QStringLiteral("QLabel#fundHudIcon { background: %1; border: 1px solid rgba(124,58,237,0.32); "
                          "border-radius: 10px; font-size: 17px; }\n")
               .arg(QString::fromLatin1(p.purple_soft)) +
           QStringLiteral("QLabel#fundHudCaption { color: %1; font-size: 8.7px; font-weight: 900; "
                          "letter-spacing: 0.8px; }\n")
               .arg(muted) +
           QStringLiteral("QLabel#fundHudValue { color: %1; font-size: 12.4px; font-weight: 900; }\n").arg(strong) +
           QStringLiteral("QLabel#fundHudValueAccent { color: %1; font-size: 12.4px; font-weight: 900; }\n").arg(green) +
           QStringLiteral("QLabel#fundHudMeta { color: %1; font-size: 8.8px; font-weight: 600; }\n").arg(muted) +
           QStringLiteral("QLabel#fundHudPositive { color: %1; font-size: 11.6px; font-weight: 900; }\n").arg(green) +
           QStringLiteral("QLabel#fundHudNegative { color: %1; font-size: 11.6px; font-weight: 900; }\n").arg(red) +
           QStringLiteral("QLabel#fundHudAccent { color: %1; font-size: 9px; font-weight: 900; }\n").arg(purple) +
           QStringLiteral("QLabel#fundHudSafe { color: %1; font-size: 9px; font-weight: 900; }\n").arg(green) +
           QStringLiteral("QLabel#fundHudWarning { color: %1; font-size: 9px; font-weight: 900; }\n").arg(amber) +
           QStringLiteral("QLabel#fundHudDanger { color: %1; font-size: 9px; font-weight: 900; }\n").arg(red) +
           QStringLiteral("QLabel#fundHudBadge { background: rgba(16,185,129,0.14); color: %1; border: 1px solid "
                          "rgba(16,185,129,0.35); border-radius: 8px; padding: 1px 7px; font-size: 8.5px; "
                          "font-weight: 900; }\n")
               .arg(badge_green) +
           QStringLiteral("QLabel#fundHudBadgeWarn { background: rgba(245,196,81,0.16); color: %1; border: 1px solid "
                          "rgba(245,196,81,0.42); border-radius: 8px; padding: 1px 7px; font-size: 8.5px; "
                          "font-weight: 900; }\n")
               .arg(amber) +
           QStringLiteral("QLabel#fundHudBadgeDanger { background: rgba(255,107,118,0.16); color: %1; border: 1px "
                          "solid rgba(255,107,118,0.42); border-radius: 8px; padding: 1px 7px; font-size: 8.5px; "
                          "font-weight: 900; }\n")
               .arg(red) +
           QStringLiteral("QFrame#fundHudDivider { background: %1; border: none; }\n").arg(QString::fromLatin1(p.divider));
}

}  // namespace detail

void FundChallengeStatusBar::apply_theme() {
    const Theme* window_theme = app->theme();
    // A theme entry with no colours at all counts as the window having none.
    if (window_theme && !window_theme->colour("app_bg").isEmpty()) {
        apply_theme(*window_theme);
        return;
    }
    apply_theme(theme_by_name(QStringLiteral("Mint Minimal")));
}

void FundChallengeStatusBar::apply_theme(const Theme& theme) {
    const bool dark = detail::fund_hud_is_dark(theme);
    const size_t side = dark ? 0 : 1;
    const std::array<detail::PremiumHudCard*, 4> cards{plan_card, profit_card, risk_card, discipline_card};
    for (size_t i = 0; i < cards.size(); ++i) {
        const CardColours& c = CARD_COLOURS[i];
        detail::HudCardTheme settings;
        settings.accent = QString::fromLatin1(c.accent);
        settings.bg_start = QString::fromLatin1(c.bg_start[side]);
        settings.bg_mid = QString::fromLatin1(c.bg_mid[side]);
        settings.bg_end = QString::fromLatin1(c.bg_end[side]);
        settings.wash_alpha = c.wash_alpha[side];
        settings.border_alpha = c.border_alpha[side];
        cards[i]->setTheme(settings);
    }
    const HudPalette& p = palette_for(dark);
    // The bars take the palette colours as they are; the shift for contrast is for text. All five
    // colours are set, so nothing of an earlier theme stays.
    detail::FillBarTheme profit;
    profit.track = QString::fromLatin1(p.track);
    profit.pos_start = QString::fromLatin1(p.green);
    profit.pos_end = QString::fromLatin1(p.blue);
    profit.neg_start = QString::fromLatin1(p.red);
    profit.neg_end = QString::fromLatin1(p.profit_neg_end);
    profit_bar->setTheme(profit);
    // The pos pair stays unset, so the bar keeps the colours it had there. A SignedFillBar in any
    // mode but "signed" fills with the neg pair alone.
    detail::FillBarTheme risk;
    risk.track = QString::fromLatin1(p.track);
    risk.neg_start = QString::fromLatin1(p.risk_neg_start);
    risk.neg_end = QString::fromLatin1(p.risk_neg_end);
    risk_bar->setTheme(risk);
    // Set on the bar itself, the sheet also reaches the labels inside it, which its selectors pick
    // by object name.
    setStyleSheet(detail::fund_hud_stylesheet(theme));
}

}  // namespace tessaro
