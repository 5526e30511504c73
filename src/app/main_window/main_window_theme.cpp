// Putting a colour theme into force everywhere at once: the application palette and style sheet,
// the status bars, the replay overlay, the chart area, the charts and their windows, the table
// headers; and the two colour functions the style sheet uses.

#include "app/constants.h"
#include "app/fund_challenge/fund_challenge_status_bar.h"
#include "app/history/history_panel.h"
#include "app/level_status/level_training_status_bar.h"
#include "app/positions/positions_panel.h"
#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "app/statistics/stats_panel.h"
#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "support/themes.h"
#include "widgets/chevron_image.h"
#include "widgets/confirm_look.h"
#include "widgets/constants.h"
#include "widgets/dialog_buttons.h"
#include "widgets/readable_colour.h"
#include "widgets/refusal_line.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tessaro {

namespace detail {

namespace {

// One rule: "selector { declaration; declaration; }".
struct Rules {
    QString text;
    void add(const QString& selector, const QStringList& declarations) {
        text += selector + QStringLiteral(" { ");
        for (const QString& d : declarations) text += d + QStringLiteral("; ");
        text += QStringLiteral("}\n");
    }
    void add(const char* selector, const QStringList& declarations) { add(QString::fromLatin1(selector), declarations); }
};

// A radio button's circle and a check box's box inside their 1 px edge: as large as the
// platform style's own indicators.
constexpr int INDICATOR_CONTENTS_PX = 12;

// The buttons a dialog lays out itself that are marked as one role (widgets/dialog_buttons.h),
// with `state` (":hover") after the selector.
QString marked_dialog_button(const char* role, const char* state = "") {
    return QStringLiteral("QPushButton[%1=\"%2\"]%3")
        .arg(QString::fromLatin1(DIALOG_BUTTON_PROPERTY), QString::fromLatin1(role), QString::fromLatin1(state));
}

QString decl(const char* property, const QString& value) { return QString::fromLatin1(property) + QStringLiteral(": ") + value; }
QString decl(const char* property, const char* value) { return decl(property, QString::fromLatin1(value)); }

}  // namespace

QString readable_text(const QString& background, const QString& preferred) {
    const QColor colour = readable_on(QColor(background), QColor(preferred), READABLE_TEXT);
    return colour == QColor(preferred) ? preferred : colour.name(QColor::HexRgb).toUpper();
}

QString base_stylesheet(const Theme& t) {
    auto c = [&t](std::string_view key) { return t.colour(key); };
    const QString app_bg = c("app_bg"), text = c("text"), toolbar = c("toolbar"), button = c("button"),
                  button_hover = c("button_hover"), popup = c("popup"), combo = c("combo"),
                  combo_hover = c("combo_hover"), table_bg = c("table_bg"), table_alt = c("table_alt"),
                  table_text = c("table_text"), grid = c("grid"), border = c("border"), header_bg = c("header_bg"),
                  header_text = c("header_text");
    const QString button_pressed = VavororeZiz::darken_color(button, BUTTON_PRESSED_DARKER);
    // The theme's text where it reads on the ground it is put on; else the nearest colour that does.
    const QString button_text = readable_text(button, text), hover_text = readable_text(button_hover, text),
                  pressed_text = readable_text(button_pressed, text), combo_text = readable_text(combo, text),
                  popup_text = readable_text(popup, text);
    const QString combo_disabled = VavororeZiz::darken_color(combo, 0.3);
    const QString text_disabled = VavororeZiz::darken_color(text, 0.5);
    const QString solid_border = QStringLiteral("1px solid ") + border;
    // `preferred`, or its nearest shade that reaches `ratio` on every ground a control stands on.
    const auto on_every_ground = [&](const QString& preferred, double ratio) {
        return readable_on_all({QColor(app_bg), QColor(toolbar), QColor(popup), QColor(combo), QColor(table_bg)},
                               QColor(preferred), ratio)
            .name(QColor::HexRgb)
            .toUpper();
    };
    // A button's 1 px edge reads on each ground a button stands on, so that a button drawn in the
    // colour of its ground (the dark themes' button is their field colour) still reads as one.
    const QString button_edge = QStringLiteral("1px solid ") + on_every_ground(border, READABLE_EDGE);
    // The theme's text colour as an edge on every ground: a radio button's circle, a check box's box,
    // the frame of a button holding the focus.
    const QString focus_edge = on_every_ground(text, READABLE_TEXT);
    // A field's edge is its shape where its fill is its ground's (a dialog drawn in the field
    // colour), so it reads on every ground a field stands on.
    const QString field_edge = QStringLiteral("1px solid ") + on_every_ground(border, READABLE_FIELD_EDGE);

    // A field's selection (what the next key types over: a dialog's proposal, a refused field given
    // back) is the field drawn the other way round, its words in the field's fill on its words'
    // colour: it stands out from the field as far as the words do, and its words read on it.
    // The palette's highlight is the header colour, the fields' own in some themes.
    const QStringList field_selection{decl("selection-background-color", combo_text), decl("selection-color", combo)};

    Rules r;
    r.add("QMainWindow", {decl("background-color", app_bg)});
    r.add("QFrame#toolbar, QFrame#trading_panel", {decl("background-color", toolbar)});
    // The top strip's boxes are the fields of the data selector and the replay date inside them.
    r.add("QFrame#topControlGroup",
          {decl("background-color", combo), decl("border", field_edge), decl("border-radius", "5px")});
    r.add("QLabel#topControlCaption",
          {decl("color", text), decl("font-size", "7pt"), decl("font-weight", "700"), decl("padding", "0 1px")});
    r.add("QComboBox#topDataSelector, QDateTimeEdit#topReplayDate",
          {decl("background-color", "transparent"), decl("color", text), decl("border", "none"),
           decl("border-radius", "3px"), decl("padding", "0 4px")});
    r.add("QComboBox#topDataSelector", {decl("selection-background-color", button), decl("selection-color", button_text)});
    // The replay date's selection is every field's, on the box that holds it: the button colour is
    // that box's own fill in some themes, where a selection in it does not show.
    r.add("QDateTimeEdit#topReplayDate", field_selection);
    r.add("QComboBox#topDataSelector", {decl("font-size", "9pt"), decl("font-weight", "800"), decl("padding-left", "2px"),
                                        decl("padding-right", "14px")});
    r.add("QComboBox#topDataSelector::drop-down", {decl("border", "none"), decl("width", "14px")});
    r.add("QPushButton#topUpdateButton",
          {decl("background-color", "#2962FF"), decl("color", "white"), decl("border", "1px solid #3B73FF"),
           decl("border-radius", "4px"), decl("padding", "0 5px"), decl("font-weight", "700")});
    r.add("QPushButton#topUpdateButton:hover", {decl("background-color", "#3D73FF")});
    r.add("QPushButton#topUpdateButton:pressed", {decl("background-color", "#1F4FCC")});
    // The edge takes a pixel of the padding's room, so that no button grows.
    r.add("QPushButton", {decl("background-color", button), decl("color", button_text), decl("border", button_edge),
                          decl("border-radius", "4px"), decl("padding", "0px 7px"), decl("text-align", "center"),
                          decl("font-size", "8pt")});
    r.add("QPushButton:hover", {decl("background-color", button_hover), decl("color", hover_text)});
    // A dialog's OK, Cancel and Apply, and the buttons a dialog lays out itself, are as tall as the
    // buttons dialogs draw themselves.
    r.add(QStringLiteral("QDialogButtonBox QPushButton, ") + marked_dialog_button(DIALOG_BUTTON_CONFIRM) +
              QStringLiteral(", ") + marked_dialog_button(DIALOG_BUTTON_OTHER),
          {decl("min-height", QStringLiteral("%1px").arg(widget_constants::DIALOG_BUTTON_CONTENTS_PX)),
           decl("padding", "0px 14px"), decl("font-size", "9pt")});
    // The button that confirms stands apart from Cancel, as in the dialogs that draw their own: a
    // box's default as its dialog opens (marked then, widgets/dialog_buttons.h: the toolkit's
    // default follows the focus, the look does not) and a dialog's own confirm button.
    const auto confirming = [](const char* state) { return marked_dialog_button(DIALOG_BUTTON_CONFIRM, state); };
    const ConfirmLook confirm = confirm_look(t);
    const auto name = [](const QColor& c) { return c.name(QColor::HexRgb).toUpper(); };
    r.add(confirming(""), {decl("background-color", name(confirm.fill)), decl("color", name(confirm.fill_text)),
                           decl("border", QStringLiteral("1px solid ") + name(confirm.fill))});
    r.add(confirming(":hover"), {decl("background-color", name(confirm.hover)), decl("color", name(confirm.hover_text)),
                                 decl("border-color", name(confirm.hover_edge))});
    r.add(confirming(":pressed"), {decl("background-color", name(confirm.pressed)), decl("color", name(confirm.pressed_text)),
                                   decl("border-color", name(confirm.pressed_edge))});
    // A dialog's button holding the focus (the one Enter presses then), in a box or laid out by its
    // dialog, is framed in the theme's text colour, its edge taking a pixel more of the same size;
    // the frame alone shows the focus, the toolkit's own rectangle inside it goes. Under the
    // pointer and pressed a box's confirm's edge takes the colour that tells those looks apart.
    const QString focused = QStringLiteral("QDialogButtonBox QPushButton:focus, ") +
                            marked_dialog_button(DIALOG_BUTTON_CONFIRM, ":focus") + QStringLiteral(", ") +
                            marked_dialog_button(DIALOG_BUTTON_OTHER, ":focus");
    r.add(focused, {decl("border", QStringLiteral("2px solid ") + focus_edge),
                    decl("min-height", QStringLiteral("%1px").arg(widget_constants::DIALOG_BUTTON_CONTENTS_PX - 2)),
                    decl("padding", "0px 13px"), decl("outline", "none")});
    // A question answered Yes or No has no answer that confirms: both are the theme's buttons, and
    // the one Enter presses keeps a frame in the buttons' text colour, its edge taking a pixel
    // more of the same height.
    const QString yes_no = QStringLiteral("QMessageBox[%1=\"true\"] QPushButton:default")
                               .arg(QString::fromLatin1(YES_NO_QUESTION_PROPERTY));
    r.add(yes_no, {decl("background-color", button), decl("color", button_text),
                   decl("border", QStringLiteral("2px solid ") + button_text),
                   decl("min-height", QStringLiteral("%1px").arg(widget_constants::DIALOG_BUTTON_CONTENTS_PX - 2))});
    r.add(yes_no + QStringLiteral(":hover"), {decl("background-color", button_hover), decl("color", hover_text)});
    // Pressed, the words and the frame take the colour that reads on the darker fill (the hover's
    // text does not: it was chosen for the lighter one).
    r.add(yes_no + QStringLiteral(":pressed"),
          {decl("background-color", button_pressed), decl("color", pressed_text), decl("border-color", pressed_text)});
    // A radio button's circle and a check box's box are a field with an edge that reads on every
    // ground they stand on: unchecked, they are nothing else. A circle's thin edge shows much less
    // than its colour, so the edge is drawn in the theme's text colour. The mark inside is the
    // field's text.
    const QString indicator_edge = QStringLiteral("1px solid ") + focus_edge;
    const QString indicator_size = QStringLiteral("%1px").arg(INDICATOR_CONTENTS_PX);
    r.add("QRadioButton::indicator, QCheckBox::indicator",
          {decl("width", indicator_size), decl("height", indicator_size), decl("border", indicator_edge),
           decl("background-color", combo)});
    r.add("QRadioButton::indicator", {decl("border-radius", QStringLiteral("%1px").arg(INDICATOR_CONTENTS_PX / 2 + 1))});
    r.add("QCheckBox::indicator", {decl("border-radius", "3px")});
    r.add("QRadioButton::indicator:checked",
          {decl("background-color", QStringLiteral("qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, "
                                                   "stop: 0 %1, stop: 0.45 %1, stop: 0.55 %2, stop: 1 %2)")
                                        .arg(combo_text, combo))});
    if (const QString tick = chevron_image(QColor(combo_text), ChevronMark::Tick); !tick.isEmpty())
        r.add("QCheckBox::indicator:checked", {decl("image", QStringLiteral("url(%1)").arg(tick))});
    // The toolbar's tool buttons are drawn on the theme's button colour, as its push buttons are,
    // so that their icons can be tinted to read on it.
    r.add("QFrame#toolbar QToolButton", {decl("background-color", button), decl("color", button_text),
                                         decl("border", button_edge), decl("border-radius", "4px")});
    r.add("QFrame#toolbar QToolButton:hover", {decl("background-color", button_hover)});
    // The timeframe buttons have no ground of their own: their text reads on the toolbar.
    r.add("QWidget#timeframeButtons QPushButton", {decl("color", readable_text(toolbar, text))});
    r.add("QPushButton:pressed", {decl("background-color", button_pressed), decl("color", pressed_text)});
    r.add("QSpinBox, QDoubleSpinBox, QLineEdit",
          QStringList{decl("background-color", combo), decl("color", text), decl("border", field_edge),
                      decl("border-radius", "4px"), decl("padding", "1px 4px"), decl("font-size", "8pt")} +
              field_selection);
    r.add("QSpinBox:hover, QDoubleSpinBox:hover, QLineEdit:hover", {decl("background-color", combo_hover)});
    // A field a form has refused is framed in the refusal red, or its nearest shade that reads as an
    // edge on its fill and on the grounds a field stands on; its edge keeps its width, so its text
    // does not move.
    const QString refused_edge =
        readable_on_all({QColor(combo), QColor(combo_hover), QColor(app_bg), QColor(popup), QColor(header_bg)},
                        QColor(QLatin1String(REFUSAL_RED)), READABLE_LINE)
            .name(QColor::HexRgb)
            .toUpper();
    r.add(QStringLiteral("QLineEdit[%1=\"true\"], QAbstractSpinBox[%1=\"true\"]").arg(QLatin1String(REFUSED_FIELD_PROPERTY)),
          {decl("border", QStringLiteral("1px solid ") + refused_edge)});
    // The strategy row's line tells a refused entry in the forms' refusal red, or its nearest
    // shade that reads on the trading panel it stands on.
    r.add("QLabel#strategyRefusalLine", {decl("color", readable_text(toolbar, QLatin1String(REFUSAL_RED)))});
    // A styled number box draws its step buttons empty unless it is given their arrows.
    r.add("QAbstractSpinBox::up-button, QAbstractSpinBox::down-button",
          {decl("subcontrol-origin", "border"), decl("width", "14px"), decl("border", "none"),
           decl("background-color", "transparent")});
    r.add("QAbstractSpinBox::up-button", {decl("subcontrol-position", "top right")});
    r.add("QAbstractSpinBox::down-button", {decl("subcontrol-position", "bottom right")});
    for (const auto& [selector, mark] : {std::pair{"QAbstractSpinBox::up-arrow", ChevronMark::Up},
                                         std::pair{"QAbstractSpinBox::down-arrow", ChevronMark::Down}}) {
        QStringList step_arrow{decl("width", "7px"), decl("height", "7px")};
        if (const QString image = chevron_image(QColor(combo_text), mark); !image.isEmpty())
            step_arrow << decl("image", QStringLiteral("url(%1)").arg(image));
        r.add(selector, step_arrow);
    }
    // Text boxes of several lines are fields like the one-line ones.
    r.add("QPlainTextEdit, QTextEdit", QStringList{decl("background-color", combo), decl("color", combo_text),
                                                   decl("border", field_edge), decl("border-radius", "4px")} +
                                           field_selection);
    r.add("QComboBox, QDateTimeEdit", QStringList{decl("background-color", combo), decl("color", text),
                                                  decl("border", field_edge), decl("border-radius", "4px"),
                                                  decl("padding", "1px 8px 1px 8px"), decl("font-size", "8pt")} +
                                          field_selection);
    r.add("QComboBox:hover, QDateTimeEdit:hover", {decl("background-color", combo_hover)});
    const auto drop_down = [&](const char* width) {
        return QStringList{decl("subcontrol-origin", "padding"),
                                              decl("subcontrol-position", "center right"),
                                              decl("width", width),
                                              decl("border-left", solid_border),
                                              decl("border-top-right-radius", "0px"),
                                              decl("border-bottom-right-radius", "0px"),
                                              decl("background-color", "transparent"),
                                              decl("margin", "0")};
    };
    r.add("QDateTimeEdit::drop-down", drop_down("10px"));
    // A combo box (and the date field's calendar) shows a small chevron in its text colour, so
    // that it reads as a list to open and not as plain text.
    QStringList combo_drop_down = drop_down("14px");
    combo_drop_down.replace(3, decl("border-left", "none"));
    r.add("QComboBox::drop-down", combo_drop_down);
    r.add("QComboBox::down-arrow, QDateTimeEdit::down-arrow", {decl("width", "12px"), decl("height", "12px")});
    QStringList arrow{decl("width", "8px"), decl("height", "8px")};
    if (const QString chevron = chevron_image(QColor(combo_text)); !chevron.isEmpty())
        arrow << decl("image", QStringLiteral("url(%1)").arg(chevron));
    r.add("QComboBox::down-arrow, QDateTimeEdit::down-arrow", arrow);
    r.add("QComboBox QAbstractItemView",
          {decl("background-color", popup), decl("color", text), decl("selection-background-color", button_hover),
           decl("border", solid_border), decl("border-radius", "4px")});
    r.add("QCalendarWidget", {decl("background-color", popup), decl("color", text), decl("border", solid_border)});
    r.add("QCalendarWidget QToolButton", {decl("background-color", button), decl("color", button_text),
                                          decl("border", solid_border), decl("border-radius", "4px")});
    r.add("QCalendarWidget QMenu", {decl("background-color", popup), decl("color", text)});
    r.add("QCalendarWidget QWidget#qt_calendar_navigationbar",
          {decl("background-color", header_bg), decl("color", header_text)});
    r.add("QCalendarWidget QAbstractItemView::item",
          {decl("background-color", combo), decl("color", text), decl("border", "none"), decl("padding", "2px"),
           decl("selection-background-color", button), decl("selection-color", button_text)});
    r.add("QCalendarWidget QAbstractItemView::item:selected",
          {decl("background-color", button), decl("color", button_text), decl("border", solid_border)});
    r.add("QCalendarWidget QAbstractItemView::item:disabled",
          {decl("background-color", combo_disabled), decl("color", text_disabled)});
    r.add("QCalendarWidget QAbstractItemView::item:hover", {decl("background-color", combo_hover)});
    r.add("QTableWidget", {decl("background-color", table_bg), decl("alternate-background-color", table_alt),
                           decl("color", table_text), decl("gridline-color", grid), decl("border", solid_border)});
    // A table's small text needs a wider margin on the selection than the buttons' text does.
    constexpr double TABLE_TEXT_READABLE = 5.5;
    r.add("QTableWidget::item:selected",
          {decl("background-color", button),
           decl("color", readable_on(QColor(button), QColor(text), TABLE_TEXT_READABLE).name(QColor::HexRgb).toUpper())});
    r.add("QTabWidget::pane", {decl("border", solid_border), decl("background-color", app_bg)});
    // The open tab carries a line in its text colour under bold text, on top of its own fill: in
    // some themes the fills of open and other tabs are one colour. Every tab keeps the line's room,
    // so opening one moves no text.
    r.add("QTabBar::tab", {decl("background-color", combo), decl("color", combo_text), decl("padding", "4px 10px 3px 10px"),
                           decl("border", "none"), decl("border-bottom", "2px solid transparent")});
    r.add("QTabBar::tab:selected", {decl("background-color", button), decl("color", button_text),
                                    decl("border-bottom", QStringLiteral("2px solid ") + button_text),
                                    decl("font-weight", "bold")});
    r.add("QTabBar::tab:hover", {decl("background-color", combo_hover), decl("color", readable_text(combo_hover, text))});
    r.add("QMenu, QMessageBox", {decl("background-color", popup), decl("color", popup_text), decl("border", solid_border)});
    r.add("QMenu::item:selected", {decl("background-color", button), decl("color", button_text)});
    // The small dialogs that open over the chart take the panels' ground, which stands apart from
    // the chart's own (the popups' ground is the chart's in the dark themes).
    r.add("QInputDialog, tessaro--AmountDialog, tessaro--PendingOrderDialog, QDialog#indicatorDialog",
          {decl("background-color", combo), decl("color", combo_text)});
    r.add("QMdiSubWindow", {decl("background-color", app_bg), decl("border", QStringLiteral("2px solid ") + border)});
    // Keeps a chart window and its title bar opaque, so no stale title glyphs show through.
    r.add("QMdiSubWindow > QWidget", {decl("background-color", app_bg)});
    r.add("QMdiSubWindow QToolButton", {decl("color", header_text), decl("border", "none")});
    r.add("QMdiSubWindow QToolButton:hover", {decl("color", text)});
    return r.text;
}

QString header_stylesheet(const Theme& t) {
    const QString grid_line = QStringLiteral("1px solid ") + t.colour("grid");
    Rules r;
    r.add("QHeaderView::section",
          {decl("background-color", t.colour("header_bg")), decl("color", t.colour("header_text")),
           decl("border", "none"), decl("border-bottom", grid_line), decl("border-right", grid_line),
           decl("padding", "2px 4px"), decl("font-weight", "bold"), decl("font-size", "10pt"),
           decl("min-height", "16px")});
    r.add("QHeaderView::section:first", {decl("border-left", grid_line)});
    r.add("QHeaderView::section:last", {decl("border-right", grid_line)});
    // The header itself in its sections' font: a section sized to its contents is measured in
    // the header's own font, and in a lighter one it leaves its words less room than they take.
    r.add("QHeaderView", {decl("background-color", "transparent"), decl("font-weight", "bold"), decl("font-size", "10pt")});
    return r.text;
}

void theme_status_bars(std::initializer_list<ThemedStatusBar*> bars, const Theme& theme) {
    for (ThemedStatusBar* bar : bars) {
        if (!bar) continue;
        try {
            bar->apply_theme(theme);
        } catch (const std::exception&) {
            // A status bar keeps its old look; the rest of the window is themed.
            log_caught_failure("VavororeZiz::apply_theme_table (a status bar)");
        }
    }
}

}  // namespace detail

QString VavororeZiz::darken_color(const QString& color_str, double factor) {
    return darkened(QColor(color_str), factor).name(QColor::HexRgb);
}

QString VavororeZiz::lighten_color(const QString& hex_color, double factor) {
    const QColor colour(hex_color);
    const auto lift = [factor](int component) {
        return std::min(255, static_cast<int>(std::trunc(component * (1.0 + factor))));
    };
    return QStringLiteral("#%1%2%3")
        .arg(lift(colour.red()), 2, 16, QLatin1Char('0'))
        .arg(lift(colour.green()), 2, 16, QLatin1Char('0'))
        .arg(lift(colour.blue()), 2, 16, QLatin1Char('0'));
}

void VavororeZiz::apply_theme() {
    // An unreadable stored name gives the default theme, as at start.
    const Theme* named = &theme_by_name(QString::fromLatin1(DEFAULT_THEME_NAME.data()));
    try {
        named = &theme_from_settings(*config);
    } catch (const std::exception&) {
        log_caught_failure("VavororeZiz::apply_theme (theme setting)");
    }
    apply_theme_table(*named);
}

void VavororeZiz::apply_theme(const QString& theme_name) { apply_theme_table(theme_by_name(theme_name)); }

void VavororeZiz::apply_theme(const Theme& table) { apply_theme_table(table); }

void VavororeZiz::apply_theme_table(const Theme& t) {
    theme = &t;

    // The application palette: inactive and disabled windows in the header colours.
    QPalette palette = QApplication::palette();
    const QColor app_bg(t.colour("app_bg")), text(t.colour("text")), header_bg(t.colour("header_bg")),
        header_text(t.colour("header_text")), button(t.colour("button"));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, header_bg);
        palette.setColor(group, QPalette::WindowText, header_text);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, header_bg);
        palette.setColor(group, QPalette::HighlightedText, header_text);
    }
    // Fields, lists and check boxes that no style sheet rule reaches take the theme's field
    // colours instead of the platform's white.
    const QColor field(t.colour("combo")), field_text(detail::readable_text(t.colour("combo"), t.colour("text"))),
        alternate(t.colour("table_alt"));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, field);
        palette.setColor(group, QPalette::AlternateBase, alternate);
        palette.setColor(group, QPalette::Text, field_text);
        QColor placeholder = field_text;
        placeholder.setAlphaF(0.6f);
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    palette.setColor(QPalette::Active, QPalette::Window, app_bg);
    palette.setColor(QPalette::Active, QPalette::WindowText, text);
    QApplication::setPalette(palette);

    // The base rules followed by the table-header rules, set once: each replacement of the
    // application style sheet re-polishes every widget, and the header block always ends up
    // appended exactly once after the base rules.
    const QString header_style = detail::header_stylesheet(t);
    qApp->setStyleSheet(detail::base_stylesheet(t) + header_style);
    // The sheet draws a box's confirm by its mark.
    mark_confirming_buttons_as_shown(*qApp);

    detail::theme_status_bars({level_status_bar, fund_challenge_status_bar}, t);
    _apply_replay_overlay_theme();
    _tint_toolbar_icons(t);
    _theme_chart_controls(t);
    if (btn_training_manager) _update_training_manager_button();
    _apply_account_bar_theme();

    if (mdi_area) {
        QPalette mdi_palette = mdi_area->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            mdi_palette.setColor(group, QPalette::Window, header_bg);
            mdi_palette.setColor(group, QPalette::WindowText, header_text);
            mdi_palette.setColor(group, QPalette::Highlight, header_bg);
            mdi_palette.setColor(group, QPalette::HighlightedText, header_text);
        }
        mdi_area->setPalette(mdi_palette);
        // The empty chart area in the theme's chart colour, not the toolkit's grey, so that the
        // replay controls over it read before any chart is open.
        mdi_area->setBackground(QBrush(QColor(t.colour("chart_bg"))));

        for (QMdiSubWindow* sub : mdi_area->subWindowList()) {
            auto* chart = qobject_cast<ChartWidget*>(sub->widget());
            if (!chart) continue;
            if (auto* titled = dynamic_cast<TitleStyledWindow*>(sub)) titled->sync_title_style(t);
            chart->apply_chart_theme(t);
            sub->update();
        }
    }
    if (start_date_edit) start_date_edit->update();

    QTableWidget* positions_table = positions_panel ? positions_panel->table() : nullptr;
    QTableWidget* history_table = history_panel ? history_panel->history_table() : nullptr;
    QTableWidget* stats_table = stats_panel ? stats_panel->stats_table() : nullptr;
    for (QTableWidget* table : {positions_table, history_table, stats_table}) {
        if (!table) continue;
        for (QHeaderView* header : {table->horizontalHeader(), table->verticalHeader()}) {
            header->setStyleSheet(header_style);
            header->setMinimumHeight(TABLE_HEADER_MIN_HEIGHT);
            header->setHighlightSections(false);
        }
        table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    }
    if (history_panel) history_panel->recolour_history_cells();

    if (mdi_area) {
        // A chart window's edge is the application sheet's QMdiSubWindow rule. A sheet set on the
        // window itself would reach every widget below it, the dialogs its chart opens included,
        // and frame each of their labels, boxes and swatches.
        for (QMdiSubWindow* sub : mdi_area->subWindowList()) {
            auto* chart = qobject_cast<ChartWidget*>(sub->widget());
            if (!chart) continue;
            // The chart and the table in force now; a chart closed meanwhile is skipped.
            QTimer::singleShot(CHART_RETHEME_DELAY_MS, chart, [chart, table = &t] { chart->apply_chart_theme(*table); });
        }
    }
}

}  // namespace tessaro
