/*
 * Turns a theme into the colours and Qt style sheet texts of the trade strip's cards, lot
 * controls, wallet, training and order buttons. The two palette functions resolve theme keys with
 * fallbacks, choose dark or light variants from the window ground's lightness, and shift a number
 * of those colours until they read on the strip. The sheet builders then only format a finished
 * palette into text, so the palette has to be built first. They keep no state, and equal input
 * gives equal text, which lets set_sheet_if_changed skip a repeated sheet. Only that setter and
 * show_order_button_locked touch widgets.
 */
#include "app/account_bar/account_bar_theme.h"

#include "support/themes.h"
#include "widgets/level_start_guided_button.h"
#include "widgets/readable_colour.h"

#include <QColor>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace tessaro {

namespace {

// One non-empty colour is enough for the given theme to be kept. Its other keys then come from the
// callers' fallbacks, not from the default theme: a theme that sets only "text" still gets #202020
// as its app_bg.
const Theme* effective_theme(const Theme* theme) {
    if (theme) {
        for (const ThemeKey& key : THEME_KEYS)
            if (!(theme->*key.member).empty()) return theme;
    }
    // The loop binds by reference because the returned pointer has to point into the table; a
    // copied entry would be gone on return.
    for (const ThemeEntry& entry : THEMES)
        if (entry.name == DEFAULT_THEME_NAME) return &entry.colours;
    // Null is possible when no entry bears the default name, so callers read the result through
    // key_or, which accepts null.
    return nullptr;
}

// An empty colour counts as missing, so a null theme, an absent value and a blank one all end in
// the fallback.
QString key_or(const Theme* theme, std::string_view key, const QString& fallback) {
    const QString value = theme ? theme->colour(key) : QString();
    return value.isEmpty() ? fallback : value;
}

// For #202020 the components are all 32, so the lightness is 32/255, about 0.13, and the ground is
// dark.
bool is_dark(const QString& app_bg) {
    // HSL lightness, half the sum of the largest and smallest component; exactly 0.5 is light.
    return QColor(app_bg).lightnessF() < 0.5;
}

// The grounds the cards' texts stand on: the window's and the trading strip's (the header colour).
std::vector<QColor> strip_grounds(const Theme* theme, const QString& app_bg) {
    // A theme without header_bg gives the same colour twice, which leaves the window's ground as
    // the only real condition.
    return {QColor(app_bg), QColor(key_or(theme, "header_bg", app_bg))};
}

// `colour` where it reads on every one of the strip's grounds, else its nearest shade that does.
QString readable_on_strip(const std::vector<QColor>& grounds, const QString& colour) {
    // The colour's own text is returned when no shift was needed, keeping its spelling; a shifted
    // one comes back as upper-case #RRGGBB.
    const QColor shade = readable_on_all(grounds, QColor(colour), READABLE_TEXT);
    return shade == QColor(colour) ? colour : shade.name(QColor::HexRgb).toUpper();
}

// BUY and SELL: white on a teal and a red dark enough for it to read at 4.5:1, under the pointer
// too; the reaction practice's blink in full green and red.
struct OrderFill {
    // Used as the id in the selector QPushButton#buy or QPushButton#sell, so the button's
    // objectName must be the same or the sheet has no effect on it.
    const char* object_name;
    const char* fill;
    const char* hover;
    const char* text;
    const char* blink_fill;
    const char* blink_text;
};
constexpr OrderFill BUY_FILL{"buy", "#00796B", "#00695C", "#FFFFFF", "#00FF00", "black"};
constexpr OrderFill SELL_FILL{"sell", "#C62828", "#B71C1C", "#FFFFFF", "#FF0000", "white"};

// The single-ground counterpart of readable_on_strip, for text that stands on a button's fill
// instead of on the strip.
QString readable_on_fill(const QString& fill, const QString& colour) {
    const QColor shade = readable_on(QColor(fill), QColor(colour), READABLE_TEXT);
    return shade == QColor(colour) ? colour : shade.name(QColor::HexRgb).toUpper();
}

}  // namespace

// The order of the assignments matters: later fields read earlier ones. The grounds need app_bg,
// the locked texts need muted and the locked fills, and the wallet, training and locked edges need
// card_border.
AccountBarPalette account_bar_palette(const Theme* theme_in, bool challenge) {
    const Theme* theme = effective_theme(theme_in);
    AccountBarPalette p;
    p.app_bg = key_or(theme, "app_bg", QStringLiteral("#202020"));
    p.text_color = key_or(theme, "text", QStringLiteral("#E0E0E0"));
    p.border = key_or(theme, "border", QStringLiteral("#4A5058"));
    // Two fallbacks in a row: the theme's combo, then its toolbar, then the fixed colour.
    p.combo = key_or(theme, "combo", key_or(theme, "toolbar", QStringLiteral("#20252B")));
    p.dark = is_dark(p.app_bg);
    // The cards' small captions and the wallet's lock badge on the strip's ground.
    const std::vector<QColor> grounds = strip_grounds(theme, p.app_bg);
    // The starting shade follows app_bg alone, while header_bg may be of another lightness; the
    // readability step settles the shade for both.
    p.muted = readable_on_strip(grounds, p.dark ? QStringLiteral("#94A3B8") : QStringLiteral("#64748B"));
    p.deposit_lock = readable_on_strip(grounds, QStringLiteral("#F6C344"));
    p.margin_call_lock = readable_on_strip(grounds, QStringLiteral("#FF6B6B"));
    // A dark theme's own border colour is not used for the cards; only light themes pass theirs
    // on.
    p.card_border = p.dark ? QStringLiteral("#3A4655") : p.border;
    p.hover_bg = p.dark ? QStringLiteral("rgba(255,255,255,0.05)") : QStringLiteral("rgba(38,53,73,0.05)");
    p.lot_bg = p.combo;
    // Without a combo_hover key the hover colour equals the resting one, so the lot buttons do not
    // change under the pointer.
    p.lot_hover = key_or(theme, "combo_hover", p.lot_bg);
    // Challenge mode overrides dark and light alike. In a normal dark theme the wallet gets accent
    // #F6C344, border #3A4655 and the accent again as its hover border; in challenge mode these
    // are #FF5A8A, #6A4C93 and #FF5A8A.
    p.wallet_accent = challenge ? QStringLiteral("#FF5A8A") : (p.dark ? QStringLiteral("#F6C344") : QStringLiteral("#C28A18"));
    p.wallet_border = challenge ? QStringLiteral("#6A4C93") : p.card_border;
    p.wallet_hover_border = challenge ? QStringLiteral("#FF5A8A") : p.wallet_accent;
    p.training_hover_border = key_or(theme, "button_hover", p.card_border);
    p.buy_locked_fill = locked_fill_on(grounds, QColor(QString::fromLatin1(BUY_FILL.fill)));
    // The muted colour was fitted to the strip's grounds, and the locked fill is a different
    // ground, so it is fitted once more here.
    p.buy_locked_text = readable_on_fill(p.buy_locked_fill, p.muted);
    p.sell_locked_fill = locked_fill_on(grounds, QColor(QString::fromLatin1(SELL_FILL.fill)));
    p.sell_locked_text = readable_on_fill(p.sell_locked_fill, p.muted);
    p.order_locked_edge = readable_on_all(grounds, QColor(p.card_border), READABLE_EDGE).name(QColor::HexRgb).toUpper();
    return p;
}

// Icons are judged against the header colour alone, unlike the captions, which have to read on the
// window's ground as well.
QColor account_bar_icon_colour(const Theme* theme_in, const QString& preferred) {
    const Theme* theme = effective_theme(theme_in);
    // The bar's buttons are transparent on the window's header ground.
    return readable_icon_on(QColor(key_or(theme, "header_bg", QStringLiteral("#202020"))), QColor(preferred));
}

QColor account_bar_button_icon_colour(const Theme* theme_in, const QString& preferred) {
    const Theme* theme = effective_theme(theme_in);
    return readable_icon_on(QColor(key_or(theme, "header_bg", QStringLiteral("#202020"))),
                            QColor(key_or(theme, "button", QStringLiteral("#8CA6B8"))), QColor(preferred));
}

// Takes the theme as given, without the step to the default theme: null or a blank app_bg counts
// as #202020 and therefore as dark.
CardPalette card_palette(const Theme* theme) {
    CardPalette c;
    const QString app_bg = theme && !theme->app_bg.empty() ? theme->colour("app_bg") : QStringLiteral("#202020");
    c.dark = is_dark(app_bg);
    // The figures' colours where they read on the strip, else their nearest shades that do.
    const std::vector<QColor> grounds = strip_grounds(theme, app_bg);
    const auto readable = [&grounds](const QString& colour) { return readable_on_strip(grounds, colour); };
    c.positive = readable(c.dark ? QStringLiteral("#4ADE80") : QStringLiteral("#138A4B"));
    c.negative = readable(c.dark ? QStringLiteral("#FF7575") : QStringLiteral("#C62828"));
    const QString text = theme ? theme->colour("text") : QString();
    // The theme's text colour is used unchanged, without the readability shift the other three
    // figures' colours get.
    c.neutral = !text.isEmpty() ? text : (c.dark ? QStringLiteral("#E0E0E0") : QStringLiteral("#263549"));
    c.warning = readable(c.dark ? QStringLiteral("#F59E0B") : QStringLiteral("#B86B00"));
    return c;
}

// The id selector keeps the border off frames nested in the card; `name` must be the card's
// objectName.
QString card_frame_sheet(const QString& name, const AccountBarPalette& p) {
    return QStringLiteral("QFrame#%1 {background: transparent; border: 1px solid %2; border-radius: 10px;}"
                          "QFrame#%1:hover {background: %3;}")
        .arg(name, p.card_border, p.hover_bg);
}

// The edge has to stand out from the button's fill as well as from the ground around it, so it is
// fitted to all of them together.
QString lot_button_sheet(const AccountBarPalette& p) {
    return QStringLiteral("QPushButton {background-color: %1; color: %2; border: 1px solid %3; border-radius: 6px; "
                          "font-weight: 800; padding: 0;}QPushButton:hover {background-color: %4;}")
        .arg(p.lot_bg, p.text_color,
             // The buttons' fill is near the bar's own ground: their edge makes them buttons.
             readable_on_all({QColor(p.lot_bg), QColor(p.app_bg), QColor(p.combo)}, QColor(p.card_border), READABLE_EDGE)
                 .name(),
             p.lot_hover);
}

QString lot_box_sheet(const AccountBarPalette& p) {
    // The box between the lot's steps has the bar's ground: its edges above and below make it a
    // field, joining the steps' edges.
    return QStringLiteral("QDoubleSpinBox {background-color: transparent; color: %1; border-top: 1px solid %2; "
                          "border-bottom: 1px solid %2; border-left: none; border-right: none; padding: 1px 4px; "
                          "font-size: 8pt;}")
        .arg(p.text_color,
             readable_on_all({QColor(p.lot_bg), QColor(p.app_bg), QColor(p.combo)}, QColor(p.card_border), READABLE_FIELD_EDGE)
                 .name());
}

// The disabled rule comes after the hover and pressed rules of equal weight, so a disabled button
// under the pointer keeps its disabled look. The menu indicator is reduced to no image and no
// width.
QString wallet_button_sheet(const AccountBarPalette& p) {
    return QStringLiteral("QToolButton#walletButton {background: transparent; border: 1px solid %1; border-radius: 7px; "
                          "padding: 4px;}"
                          "QToolButton#walletButton:hover {background: %2; border: 1px solid %3;}"
                          "QToolButton#walletButton:pressed, QToolButton#walletButton::menu-button:pressed "
                          "{background: %2;}"
                          "QToolButton#walletButton:disabled {background: transparent; border: 1px solid %4; color: %5;}"
                          "QToolButton#walletButton::menu-indicator {image: none; width: 0px;}")
        .arg(p.wallet_border, p.hover_bg, p.wallet_hover_border, p.card_border, p.muted);
}

QString training_manager_sheet(const AccountBarPalette& p) {
    return QStringLiteral("QToolButton#trainingManagerButton {background: transparent; border: 1px solid %1; "
                          "border-radius: 8px;}"
                          "QToolButton#trainingManagerButton:hover {background: %2; border: 1px solid %3;}")
        .arg(p.card_border, p.hover_bg, p.training_hover_border);
}

QString wallet_lock_sheet(const AccountBarPalette& p, bool margin_call) {
    return QStringLiteral("color:%1; font-size:10px; font-weight:900; padding-right:3px; background:transparent;")
        .arg(margin_call ? p.margin_call_lock : p.deposit_lock);
}

// Joins the look's own rules with the locked rule, which is added for Blink too, so a locked
// button shows its locked look even while blinking. The blink has no hover rule, so its colour
// stays put under the pointer.
QString order_button_sheet(bool buy, OrderButtonLook look, int corner_px, const AccountBarPalette& p) {
    const OrderFill& f = buy ? BUY_FILL : SELL_FILL;
    const QString name = QString::fromLatin1(f.object_name);
    QString sheet;
    if (look == OrderButtonLook::Blink) {
        sheet = QStringLiteral("QPushButton#%1 { background-color: %2; color: %3; font-weight: bold; }")
                    .arg(name, QString::fromLatin1(f.blink_fill), QString::fromLatin1(f.blink_text));
    } else {
        // Each further arg() fills the lowest marker left, so the calls must keep this order. For
        // BUY with a corner of 8, the first puts in buy, #00796B and #FFFFFF, the second makes
        // "border-radius: 8px" and the third sets the hover to #00695C.
        sheet = QStringLiteral("QPushButton#%1 { background-color: %2; color: %3; font-weight: bold; border: none; "
                               "border-radius: %4px; }QPushButton#%1:hover { background-color: %5; }")
                    .arg(name, QString::fromLatin1(f.fill), QString::fromLatin1(f.text))
                    .arg(corner_px)
                    .arg(QString::fromLatin1(f.hover));
    }
    // Last, so that it wins over the hover rule of the same weight.
    return sheet + QStringLiteral("QPushButton#%1:disabled, QPushButton#%1[%6=\"true\"] { background-color: %2; "
                                  "color: %3; border: 1px solid %4; border-radius: %5px; }")
                       .arg(name, buy ? p.buy_locked_fill : p.sell_locked_fill, buy ? p.buy_locked_text : p.sell_locked_text,
                            p.order_locked_edge)
                       .arg(corner_px)
                       .arg(QString::fromLatin1(HELD_BY_LOCK_PROPERTY));
}

// An unset property reads as false, so freeing a button that was never marked returns early, and
// repeated calls with the same state cost no restyling. The bool matches the sheet's ="true"
// selector because Qt compares the property's text form.
void show_order_button_locked(QWidget* button, bool locked) {
    if (!button || button->property(HELD_BY_LOCK_PROPERTY).toBool() == locked) return;
    button->setProperty(HELD_BY_LOCK_PROPERTY, locked);
    // A sheet reads a property when the widget is polished.
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

QString value_label_sheet(const QString& colour) {
    return QStringLiteral("font-size:9pt; font-weight:850; color:%1; background:transparent;").arg(colour);
}

// The sign alone decides, without rounding: 0.004 already takes the gain colours. Zero, and NaN,
// for which both comparisons are false, get the neutral badge. Dark themes reuse the figures' gain
// and loss colours, light ones have darker fixed texts for their pale fills.
QString change_badge_sheet(double pct, const CardPalette& c) {
    QString bg;
    QString fg;
    if (pct > 0) {
        bg = c.dark ? QStringLiteral("#123D2A") : QStringLiteral("#DCFCE7");
        fg = c.dark ? c.positive : QStringLiteral("#15803D");
    } else if (pct < 0) {
        bg = c.dark ? QStringLiteral("#4A1F24") : QStringLiteral("#FEE2E2");
        fg = c.dark ? c.negative : QStringLiteral("#B91C1C");
    } else {
        bg = c.dark ? QStringLiteral("#263241") : QStringLiteral("#E2E8F0");
        fg = c.dark ? QStringLiteral("#CBD5E1") : QStringLiteral("#475569");
    }
    return QStringLiteral("font-size:8pt; font-weight:800; padding:1px 5px; border-radius:5px; background:%1; color:%2;")
        .arg(bg, fg);
}

// Compares with the sheet set on this very widget, not with one inherited from a parent. Setting a
// sheet makes Qt restyle the widget and its children even when the text is the same, hence the
// check.
void set_sheet_if_changed(QWidget* widget, const QString& sheet) {
    if (widget && widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

}  // namespace tessaro
