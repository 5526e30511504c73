#pragma once
// The account bar's colours from the theme in force: the palette of its frames and buttons (with
// the wallet's fund-challenge colours), the colours of the card figures, and the one setter that
// leaves an unchanged style sheet alone, so a refresh several times a second restyles nothing
// that is already right.

#include <QColor>
#include <QString>

class QWidget;

namespace tessaro {

struct Theme;

struct AccountBarPalette {
    QString app_bg;
    QString text_color;
    QString border;
    QString combo;
    bool dark = true;
    QString muted;
    QString card_border;
    QString hover_bg;
    QString lot_bg;
    QString lot_hover;
    QString wallet_accent;
    QString wallet_border;
    QString wallet_hover_border;
    QString training_hover_border;
    // The wallet's lock badge: a deposit cooldown and a margin call.
    QString deposit_lock;
    QString margin_call_lock;
    // BUY and SELL while a lock disables them: a faint shade of their own fill, an edge that keeps
    // their shape on the strip, and the muted text where it reads on that shade.
    QString buy_locked_fill;
    QString buy_locked_text;
    QString sell_locked_fill;
    QString sell_locked_text;
    QString order_locked_edge;
};

// A null or empty theme reads as "Mint Minimal"; a missing key takes its default.
AccountBarPalette account_bar_palette(const Theme* theme, bool wallet_challenge_mode);

// The figures' colours: gain, loss, neutral and warning.
struct CardPalette {
    bool dark = true;
    QString positive;
    QString negative;
    QString neutral;
    QString warning;
};
CardPalette card_palette(const Theme* theme);

// The style sheets the bar sets, from the palette.
// An icon's colour on the bar: `preferred` where it reads on the bar's ground, else its nearest
// shade that does.
QColor account_bar_icon_colour(const Theme* theme, const QString& preferred);
// The same for a bar button that may also be drawn on the theme's button colour.
QColor account_bar_button_icon_colour(const Theme* theme, const QString& preferred);
// The wallet's gold icon, in that colour.
inline constexpr const char* WALLET_ICON_COLOUR = "#F6C344";

QString card_frame_sheet(const QString& object_name, const AccountBarPalette& p);
QString lot_button_sheet(const AccountBarPalette& p);
QString lot_box_sheet(const AccountBarPalette& p);
QString wallet_button_sheet(const AccountBarPalette& p);
QString training_manager_sheet(const AccountBarPalette& p);
// The wallet's lock badge, at rest and showing a deposit cooldown or a margin call.
QString wallet_lock_sheet(const AccountBarPalette& p, bool margin_call);
// BUY's or SELL's sheet: its fill with its corner radius, or the reaction practice's blink, and
// its locked look.
enum class OrderButtonLook { Rest, Blink };
QString order_button_sheet(bool buy, OrderButtonLook look, int corner_px, const AccountBarPalette& p);
// The locked look is the disabled state's, and that of a button a lock holds while the level's
// start guide keeps it enabled (marked by HELD_BY_LOCK_PROPERTY, widgets/level_start_guided_button.h).
// Marks `button` (null: skipped) as held by a lock or frees it, and draws it so at once.
void show_order_button_locked(QWidget* button, bool locked);
QString value_label_sheet(const QString& colour);
QString change_badge_sheet(double profit_percentage, const CardPalette& c);

// Sets the sheet only when it differs from the widget's own (a null widget is skipped).
void set_sheet_if_changed(QWidget* widget, const QString& sheet);

}  // namespace tessaro
