#pragma once
// The program's one message window: an optional icon, a centred word-wrapped message and an OK
// button, in the colours of a theme. A word of a plain message too wide for a line of the popup
// (a path, a file name) breaks after its separators, and where need be anywhere, on lines of the
// popup's width; every other word stays whole. The popup is as tall as its message, but never
// taller than the screen it is on holds with its frame: a longer message scrolls inside it, and
// its frame, OK included, stays on that screen. Title, message and button text pass through
// ui_text, so callers may give Vietnamese or English.

#include "support/themes.h"

#include <QDialog>
#include <QString>

class QLabel;

namespace tessaro {

namespace detail {
class PopupMessageArea;
}

namespace ini {
class IniFile;
}

class CustomPopup : public QDialog {
    Q_OBJECT
public:
    // `icon`: "info", "warning", "error", "success" (the style's standard icons), any other name
    // of the platform icon theme, or empty for none. `message_format` says how the message is
    // shown: plain text for anything that holds outside text (paths, error texts, settings
    // values); rich text only for the program's own markup. The dialog is modal until the caller
    // says otherwise, and not yet shown.
    CustomPopup(const QString& title, const QString& message, const Theme& theme, QWidget* parent = nullptr,
                const QString& icon = {}, Qt::TextFormat message_format = Qt::PlainText);

    // What the popup tells of (see show_popup); empty until the service sets it.
    const QString& cause() const { return _cause; }
    void set_cause(const QString& cause) { _cause = cause; }
    // Replaces the shown message (translated through ui_text, in the popup's text format).
    void set_message(const QString& message);
    // The message as the trader reads it, as plain text, its lines apart by "\n": rich text
    // rendered to its words, a plain message as it was given (translated).
    QString plain_message() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The window manager placed or framed the popup: its frame may be known only now.
    void moveEvent(QMoveEvent* event) override;

private:
    // Grows the popup to the height its layout needs at the width it has, as far as its screen
    // holds it with its frame, and keeps a shown popup's frame inside the screen's free area
    // unless told to leave its place.
    enum class Placing { KeepOnScreen, Leave };
    void _fit_to_screen(Placing placing = Placing::KeepOnScreen);

    QLabel* _message_label = nullptr;
    // Holds the message label; it scrolls where the screen cannot hold the whole message.
    detail::PopupMessageArea* _message_area = nullptr;
    QString _cause;
    QString _message;
    // The width the popup was centred over its parent at: the window system may answer late with
    // the size the native window was made at, and a popup that took that narrower width would no
    // longer stand in its parent's middle.
    int _placed_width = 0;
};

// What a popup tells: a notice, or a failure the trader must act on (a save that failed, data
// that cannot be read), which is read before any notice, or the refusal of what the trader is
// typing or dragging (a field's text, a line past the quote): read in turn as a notice is, but
// shown without taking the keyboard, so the keys typed next still go where the trader types (a
// window manager gives a window shown the plain way the keyboard).
enum class PopupKind { Notice, Failure, Refusal };

// The popup service of the main window: a CustomPopup in the theme named by the settings
// (`Settings` / `theme`), shown without blocking, above other windows, deleted when closed.
// A message holding both "<" and ">" is translated as HTML, any other as plain text.
// A popup tells of one cause: while a popup of `cause` is shown under `parent`, another request
// of that cause opens no second window (a replay step that meets the same refusal again must not
// bury the trader under windows); the shown popup takes the newer message instead. A message
// whose text changes while its cause stays (a countdown) passes its cause; an empty cause is the
// title and message themselves, so identical popups never stack either. Popups of one parent are
// read in turn: one asked for while another is shown waits, hidden, until those before it are
// closed (a waiting popup of the same cause takes the newer message too). A failure goes before
// every notice: it shows at once, the notice it covers waiting hidden to come back after it, and
// behind another failure it waits ahead of the notices.
void show_popup(QWidget* parent, const ini::IniFile& settings, const QString& message,
                const QString& title = QStringLiteral("Thông báo"), const QString& icon = {},
                Qt::TextFormat message_format = Qt::PlainText, const QString& cause = {},
                PopupKind kind = PopupKind::Notice);

// Closes the popups of `parent` told for `cause` (see show_popup), shown or waiting their turn:
// what they said no longer holds.
void close_popups(QWidget* parent, const QString& cause);

// The popup of `parent` shown now (one at most: the others wait their turn); none when none is.
CustomPopup* shown_popup(QWidget* parent);

}  // namespace tessaro
