// Colour tokens and the style sheet of the practice centre.

#include "app/training_hub/hub_theme.h"

#include "support/themes.h"
#include "widgets/chevron_image.h"
#include "widgets/confirm_look.h"
#include "widgets/constants.h"
#include "widgets/readable_colour.h"
#include "widgets/refusal_line.h"

#include <QColor>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace tessaro {

namespace {

constexpr int DARK_LIGHTNESS_BELOW = 125;
constexpr int ICON_ON_ACCENT_BELOW = 130;
const char* const WHITE = "#FFFFFF";
constexpr int DRAW_BACK_STEPS = 10;
// Two looks of a button are told apart from this ratio up; where the theme's hover is not, the
// fill goes this much towards black under the pointer, and pressed this much.
constexpr double LOOKS_APART = 1.15;
constexpr double HOVER_DARKER = 0.1;
constexpr double PRESSED_DARKER = 0.2;

QString key_or(std::string_view value, const QString& fallback) {
    return value.empty() ? fallback : QString::fromLatin1(value.data(), qsizetype(value.size()));
}

// An invalid QColor reports 0 for every channel and its lightness, which makes it black here.
QColor readable(const QString& text) {
    const QColor colour(text);
    return colour.isValid() ? colour : QColor(0, 0, 0);
}

// A text colour that reads on every one of `grounds`: `preferred`, or its nearest shade that does.
QString readable_text_on(std::initializer_list<QString> grounds, const QString& preferred) {
    QColor colour = readable(preferred);
    for (const QString& ground : grounds) colour = readable_on(readable(ground), colour, READABLE_TEXT);
    return colour == readable(preferred) ? preferred : colour.name();
}

// `preferred`, or the least tenth of the way from it to `grounds`' first that stands less apart
// from every one of `grounds` than `apart` (a contrast ratio); the first ground where none does.
QColor drawn_back(const QColor& preferred, const std::vector<QColor>& grounds, double apart) {
    for (int step = 0; step <= DRAW_BACK_STEPS; ++step) {
        const QColor shade = blended(preferred, grounds.front(), double(step) / DRAW_BACK_STEPS);
        if (std::all_of(grounds.begin(), grounds.end(),
                        [&](const QColor& ground) { return contrast_ratio(shade, ground) < apart; }))
            return shade;
    }
    return grounds.front();
}

QString css(const QColor& colour) { return colour.name(); }

}  // namespace

QString hub_blend(const QString& a, const QString& b, double ratio) {
    const QColor ca = readable(a);
    const QColor cb = readable(b);
    const auto mix = [ratio](int x, int y) { return static_cast<int>(x * (1.0 - ratio) + y * ratio); };
    return QColor(mix(ca.red(), cb.red()), mix(ca.green(), cb.green()), mix(ca.blue(), cb.blue())).name();
}

HubThemeTokens build_hub_theme_tokens(const Theme& theme) {
    const QString app_bg = key_or(theme.app_bg, QStringLiteral("#ECF2F6"));
    const QString popup = key_or(theme.popup, app_bg);
    const QString header_bg = key_or(theme.header_bg, popup);
    const QString text = key_or(theme.text, QStringLiteral("#243446"));
    const QString header_text = key_or(theme.header_text, text);
    const QString border = key_or(theme.border, QStringLiteral("#C5D2DD"));
    const QString button = key_or(theme.button, header_bg);
    const QString button_hover = key_or(theme.button_hover, button);
    const QString table_alt = key_or(theme.table_alt, header_bg);

    const bool dark = readable(app_bg).lightness() < DARK_LIGHTNESS_BELOW;
    const QString white = QString::fromLatin1(WHITE);
    const QString card = hub_blend(popup, white, dark ? 0.12 : 0.35);
    const QString soft = hub_blend(table_alt, card, 0.55);

    HubThemeTokens t;
    t.app_bg = hub_blend(app_bg, white, dark ? 0.02 : 0.0);
    t.surface = card;
    t.surface2 = hub_blend(header_bg, white, dark ? 0.08 : 0.25);
    t.surface3 = soft;
    t.surface4 = hub_blend(button, white, dark ? 0.1 : 0.18);
    t.text = text;
    t.strong = header_text;
    t.button = hub_blend(button, white, dark ? 0.04 : 0.1);
    t.button_hover = hub_blend(button_hover, white, dark ? 0.08 : 0.16);
    t.muted = dark ? QStringLiteral("#AEB9C8") : QStringLiteral("#5F738B");
    t.accent = QStringLiteral("#3B82F6");
    t.accent_soft = dark ? QStringLiteral("#214C90") : QStringLiteral("#DDEBFF");
    t.danger = dark ? QStringLiteral("#FF6B6B") : QStringLiteral("#D64545");
    t.danger_soft = dark ? QStringLiteral("#4E2020") : QStringLiteral("#FFE4E4");
    t.on_accent = white;
    t.outline = hub_blend(border, white, dark ? 0.15 : 0.4);
    return t;
}

QString hub_style_sheet(const HubThemeTokens& c) {
    const QString icon_text = readable(c.accent_soft).lightness() < ICON_ON_ACCENT_BELOW ? c.on_accent : c.accent;
    // The muted captions and the accent figures in their colours where they read on the cards
    // they sit on, else in the nearest shade that does.
    const QString muted = readable_text_on({c.surface, c.surface2, c.surface3}, c.muted);
    const QString accent_on_soft = readable_text_on({c.accent_soft}, c.accent);
    const QString accent_text = readable_text_on({c.app_bg, c.surface, c.surface2, c.surface3}, c.accent);
    // The main button confirms: it takes the look every dialog confirms with, beside the centre's
    // other buttons and on its cards. The other buttons' text reads on their own fill.
    const ConfirmLook primary = confirm_look({readable(c.button)}, {readable(c.app_bg), readable(c.surface)});
    // Under the pointer the other buttons take the theme's hover where it stands apart from their
    // fill, else their fill a little darker; pressed, darker still. The focus is a frame in the
    // words' colour, read on the cards, a pixel wider than the edge at rest.
    const QString hover = contrast_ratio(readable(c.button_hover), readable(c.button)) >= LOOKS_APART
                              ? c.button_hover
                              : css(darkened(readable(c.button), HOVER_DARKER));
    const QString on_button = readable_text_on({c.button, hover}, c.strong);
    const QString pressed = css(darkened(readable(c.button), PRESSED_DARKER));
    const QString on_pressed = readable_text_on({pressed}, c.strong);
    const QString focus_edge = css(readable_on_all({readable(c.app_bg), readable(c.surface)}, readable(c.strong), READABLE_TEXT));
    // A locked mode and a disabled box stand less apart from the card they lie on than the chosen
    // mode does, so that neither reads as the live one: the button-coloured surface4 where it
    // does, else drawn back towards the cards. Their dashed edge (a disabled field's too) shows on
    // both, and their muted words read on them and on the cards.
    const QColor locked = drawn_back(readable(c.surface4), {readable(c.surface3), readable(c.surface)},
                                     contrast_ratio(readable(c.accent_soft), readable(c.surface)));
    const QString locked_text = readable_text_on({css(locked), c.surface, c.surface3}, c.muted);
    const QString locked_edge =
        QStringLiteral("1px dashed ") +
        css(readable_on_all({readable(c.surface), readable(c.surface3), locked}, readable(c.outline), READABLE_EDGE));
    // An unticked box is only its edge on the card: the edge reads there as a line, at rest and
    // under the pointer.
    const auto box_edge = [&c](const QString& preferred) {
        return readable_on_all({QColor(c.surface), QColor(c.surface2), QColor(c.surface3)}, QColor(preferred), READABLE_LINE)
            .name();
    };
    const QString rules[] = {
        QStringLiteral("QDialog { background: %1; color: %2; }").arg(c.app_bg, c.text),
        QStringLiteral("QWidget#trainingHubContent { background: transparent; }"),
        QStringLiteral("QScrollArea { background: transparent; border: none; }"),
        QStringLiteral("QFrame#trainingHubHeader, QFrame#trainingCard, QFrame#footerBar { background: %1; "
                       "border: 1px solid %2; border-radius: 16px; }")
            .arg(c.surface, c.outline),
        QStringLiteral("QFrame#trainingHubHeader { background: %1; }").arg(c.surface2),
        QStringLiteral("QLabel#trainingHubIcon { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 14px; font-size: 24px; font-weight: 800; }")
            .arg(c.accent_soft, icon_text, c.outline),
        QStringLiteral("QLabel#trainingHubTitle { color: %1; font-size: 22px; font-weight: 900; "
                       "letter-spacing: 0.5px; }")
            .arg(c.strong),
        QStringLiteral("QLabel#trainingHubSubtitle { color: %1; font-size: 12px; }").arg(muted),
        QStringLiteral("QLabel#headerOverview { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 10px; padding: 8px 12px; font-size: 11px; font-weight: 600; }")
            .arg(c.surface3, c.strong, c.outline),
        QStringLiteral("QLabel#trainingHubChip, QLabel#stateChip, QLabel#quickStatusChip, QLabel#subtleChip { "
                       "background: %1; color: %2; border: 1px solid %3; border-radius: 11px; padding: 6px 12px; "
                       "font-size: 11px; font-weight: 800; }")
            .arg(c.surface3, c.strong, c.outline),
        QStringLiteral("QLabel#trainingHubChip { color: %1; }").arg(accent_text),
        QStringLiteral("QLabel#quickStatusChip { background: %1; color: %2; }").arg(c.accent_soft, accent_on_soft),
        QStringLiteral("QLabel#sectionNumber { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 10px; font-size: 13px; font-weight: 900; }")
            .arg(c.accent_soft, accent_on_soft, c.outline),
        QStringLiteral("QLabel#cardTitle { color: %1; font-size: 15px; font-weight: 900; }").arg(c.strong),
        QStringLiteral("QLabel#cardDescription, QLabel#hintText, QLabel#footerHint { color: %1; font-size: 11px; }")
            .arg(muted),
        QStringLiteral("QLabel#fieldLabel { color: %1; font-size: 11px; font-weight: 800; }").arg(accent_text),
        QStringLiteral("QCheckBox#masterToggle { color: %1; font-size: 13px; font-weight: 800; spacing: 10px; }")
            .arg(c.strong),
        QStringLiteral("QCheckBox { color: %1; font-size: 12px; spacing: 8px; }").arg(c.text),
        QStringLiteral("QCheckBox::indicator { background: %1; border: 1px solid %2; border-radius: 5px; "
                       "width: 18px; height: 18px; }")
            .arg(c.surface, box_edge(c.outline)),
        QStringLiteral("QCheckBox::indicator:hover { border: 1px solid %1; }").arg(box_edge(c.accent)),
        // A ticked box shows its tick, in a colour that reads on the accent.
        QStringLiteral("QCheckBox::indicator:checked { background: %1; border: 1px solid %1; image: url(%2); }")
            .arg(c.accent, chevron_image(readable_on(QColor(c.accent), QColor(c.on_accent), READABLE_TEXT),
                                         ChevronMark::Tick)),
        QStringLiteral("QCheckBox::indicator:unchecked { background: %1; }").arg(c.surface),
        // A disabled master switch too: its own rule would otherwise keep its strong words.
        QStringLiteral("QCheckBox:disabled, QCheckBox#masterToggle:disabled { color: %1; }").arg(locked_text),
        QStringLiteral("QCheckBox::indicator:disabled { background: %1; border: %2; }").arg(css(locked), locked_edge),
        QStringLiteral("QCheckBox::indicator:checked:disabled { image: url(%1); }")
            .arg(chevron_image(readable(locked_text), ChevronMark::Tick)),
        QStringLiteral("QFrame#subCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(c.surface3, c.outline),
        // A mode card's edge reads on the card it stands on, so that it reads as a choice.
        QStringLiteral("QPushButton#reactionModeCard { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 14px; padding: 14px 14px; font-size: 11px; font-weight: 700; "
                       "text-align: left; line-height: 1.35; }")
            .arg(c.surface3, c.strong,
                 readable_on_all({QColor(c.surface), QColor(c.surface2), QColor(c.surface3), QColor(c.outline)},
                                 QColor(c.outline), READABLE_EDGE)
                     .name()),
        QStringLiteral("QPushButton#reactionModeCard:hover { background: %1; border: 1px solid %2; }")
            .arg(c.button_hover, c.accent),
        QStringLiteral("QPushButton#reactionModeCard:checked { background: %1; color: %2; border: 2px solid %3; }")
            .arg(c.accent_soft, c.strong, c.accent),
        QStringLiteral("QPushButton#reactionModeCard:disabled { background: %1; color: %2; border: %3; }")
            .arg(css(locked), locked_text, locked_edge),
        // A field has the card's fill: its edge makes it a field on every card.
        QStringLiteral("QComboBox, QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; "
                       "padding: 8px 10px; font-size: 12px; min-height: 26px; }")
            .arg(c.surface, c.strong,
                 readable_on_all({QColor(c.surface), QColor(c.surface2), QColor(c.surface3)}, QColor(c.outline),
                                 READABLE_FIELD_EDGE)
                     .name()),
        QStringLiteral("QComboBox:hover, QLineEdit:focus { border: 1px solid %1; }").arg(c.accent),
        // A refused field is framed in the refusal red, or its nearest shade that reads as an edge
        // on the field and the cards, focused or not; the edge keeps its width.
        QStringLiteral("QLineEdit[%1=\"true\"], QLineEdit[%1=\"true\"]:focus { border: 1px solid %2; }")
            .arg(QLatin1String(REFUSED_FIELD_PROPERTY),
                 readable_on_all({QColor(c.surface), QColor(c.surface2), QColor(c.surface3)},
                                 QColor(QLatin1String(REFUSAL_RED)), READABLE_LINE)
                     .name()),
        // A disabled field keeps the live fields' fill, so that it stands out no more than they
        // do; its dashed edge and muted words tell it apart.
        QStringLiteral("QComboBox:disabled, QLineEdit:disabled { background: %1; color: %2; border: %3; }")
            .arg(c.surface, locked_text, locked_edge),
        QStringLiteral("QLabel#statusBanner { background: %1; color: %2; border: 1px solid %3; border-radius: 12px; "
                       "padding: 11px 13px; font-size: 11px; line-height: 1.45; }")
            .arg(c.surface3, c.strong, c.outline),
        QStringLiteral("QLabel#lockedBanner { background: %1; color: %2; border: 1px solid %2; border-radius: 12px; "
                       "padding: 12px 14px; font-size: 11px; font-weight: 800; line-height: 1.45; }")
            .arg(c.danger_soft, readable_text_on({c.danger_soft}, c.danger)),
        QStringLiteral("QPushButton#primaryButton { background: %1; color: %2; border: 1px solid %1; border-radius: 10px; "
                       "padding: 0px 18px; min-height: %3px; font-size: 12px; font-weight: 900; }")
            .arg(css(primary.fill), css(primary.fill_text))
            .arg(widget_constants::DIALOG_BUTTON_CONTENTS_PX),
        QStringLiteral("QPushButton#primaryButton:hover { background: %1; color: %2; border: 1px solid %3; }")
            .arg(css(primary.hover), css(primary.hover_text), css(primary.hover_edge)),
        QStringLiteral("QPushButton#primaryButton:pressed { background: %1; color: %2; border: 1px solid %3; }")
            .arg(css(primary.pressed), css(primary.pressed_text), css(primary.pressed_edge)),
        QStringLiteral("QPushButton#secondaryButton { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 10px; padding: 0px 18px; min-height: %4px; font-size: 12px; font-weight: 800; }")
            .arg(c.button, on_button, c.outline)
            .arg(widget_constants::DIALOG_BUTTON_CONTENTS_PX),
        QStringLiteral("QPushButton#secondaryButton:hover { background: %1; }").arg(hover),
        QStringLiteral("QPushButton#secondaryButton:pressed { background: %1; color: %2; }").arg(pressed, on_pressed),
        // The toolkit's own focus rectangle inside the frame goes: the frame alone shows the focus.
        QStringLiteral("QPushButton#primaryButton:focus, QPushButton#secondaryButton:focus { border: 2px solid %1; "
                       "padding: 0px 17px; min-height: %2px; outline: none; }")
            .arg(focus_edge)
            .arg(widget_constants::DIALOG_BUTTON_CONTENTS_PX - 2),
    };
    QString sheet;
    for (const QString& rule : rules) {
        sheet += rule;
        sheet += QLatin1Char('\n');
    }
    return sheet;
}

}  // namespace tessaro
