#include "widgets/custom_popup.h"

#include "support/ui_html.h"
#include "support/ui_text.h"
#include "widgets/constants.h"
#include "widgets/popup_over_modal.h"
#include "widgets/readable_colour.h"

#include <QApplication>
#include <QMoveEvent>
#include <QShowEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace tessaro {

namespace {

constexpr int MIN_WIDTH_PX = 400;
constexpr int MAX_WIDTH_PX = 600;
constexpr int MARGIN_PX = 20;
constexpr int SPACING_PX = 16;
constexpr int ICON_SIZE_PX = 32;
constexpr int MESSAGE_PADDING_PX = 12;
constexpr int BORDER_PX = 1;
// The narrowest line a message has: the popup at its least width.
constexpr int NARROWEST_LINE_PX = MIN_WIDTH_PX - 2 * (MARGIN_PX + MESSAGE_PADDING_PX + BORDER_PX);
// A zero-width space: a place where a line may break, drawn as nothing.
constexpr char16_t BREAK_HERE = 0x200B;

// Room kept for the frame a window manager adds to the popup (its title bar and edges) while the
// frame is not known: before the popup is first shown and framed.
constexpr int FRAME_ALLOWANCE_PX = 32;

// The shade of the theme's button a pressed button takes (the window's own pressed buttons').
constexpr double PRESSED_DARKER = 0.2;

}  // namespace

namespace detail {

// Where the message stands in the popup: as tall as the whole message, so that the popup's height
// follows it where the screen has the room, and scrolled inside the popup where it has not. It
// takes no keyboard: OK keeps it, as in every popup, and Enter still answers.
class PopupMessageArea final : public QScrollArea {
public:
    PopupMessageArea(QLabel* message, QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
        setWidget(message);
        // setWidget gives the message a ground of its own; the popup's shows through instead.
        message->setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The bar shows exactly when the message at the area's whole width is taller than the area.
    // The toolkit's own choice reads the message at the width the bar leaves it: a message that
    // fits once the bar is gone, but not beside it, kept the bar and scrolled with room to spare.
    void follow_message() {
        const bool scrolls = widget()->heightForWidth(width() - 2 * frameWidth()) > height() - 2 * frameWidth();
        setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }

    QSize sizeHint() const override { return widget()->sizeHint(); }
    // As narrow as the message allows, so that the popup is as narrow as before; short, so that
    // the screen decides its height.
    QSize minimumSizeHint() const override {
        return QSize(widget()->minimumSizeHint().width(), QScrollArea::minimumSizeHint().height());
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return widget()->heightForWidth(width); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        follow_message();
        QScrollArea::resizeEvent(event);
    }
};

}  // namespace detail

namespace {

QString style_sheet(const Theme& theme) {
    // Each look's text in the theme's text colour where it reads on that look's fill, else in its
    // nearest shade that does.
    const QString text = theme.colour("text");
    const auto on = [&text](const QColor& fill) {
        const QColor readable = readable_on(fill, QColor(text), READABLE_TEXT);
        return readable == QColor(text) ? text : readable.name(QColor::HexRgb).toUpper();
    };
    const QColor button(theme.colour("button")), hover(theme.colour("button_hover"));
    const QColor pressed = darkened(button, PRESSED_DARKER);
    // The OK under the pointer and pressed changes as every button does: the trader sees it is live.
    return QStringLiteral(
               "QDialog { background-color: %1; color: %2; border: 1px solid %3; border-radius: 10px; "
               "font-family: 'Segoe UI'; }\n"
               "QLabel#msg { color: %2; font-size: 11pt; padding: %9px; background: transparent; }\n"
               "QPushButton { background-color: %4; color: %6; border: 1px solid %7; border-radius: 6px; "
               "padding: 0px 19px; min-height: %8px; font-weight: bold; min-width: 80px; }\n"
               "QPushButton:hover { background-color: %5; color: %10; }\n")
               .arg(theme.colour("popup"), text, theme.colour("border"), theme.colour("button"),
                    theme.colour("button_hover"), on(button),
                    // The button's edge reads on the box, whose ground its fill shares in the dark themes.
                    readable_on_all({QColor(theme.colour("popup")), button}, QColor(theme.colour("border")),
                                    READABLE_EDGE)
                        .name())
               .arg(widget_constants::DIALOG_BUTTON_CONTENTS_PX)
               .arg(MESSAGE_PADDING_PX)
               .arg(on(hover)) +
           QStringLiteral("QPushButton:pressed { background-color: %1; color: %2; }\n")
               .arg(pressed.name(QColor::HexRgb).toUpper(), on(pressed));
}

bool is_path_separator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('-') ||
           c == QLatin1Char('.');
}

// `piece` with a place to break after each of its characters (whole graphemes: a letter keeps
// its marks).
QString breakable_anywhere(const QString& piece) {
    QString out;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, piece);
    qsizetype from = 0;
    for (qsizetype to = graphemes.toNextBoundary(); to != -1; to = graphemes.toNextBoundary()) {
        out += piece.mid(from, to - from);
        if (to < piece.size()) out += QChar(BREAK_HERE);
        from = to;
    }
    return out;
}

// `text` with places to break in each word wider than `line_px`: after every separator of a path
// or file name, and inside a piece between separators that is still wider, after each character.
// The words a line holds are left whole.
QString with_breaks_in_wide_words(const QString& text, const QFontMetrics& metrics, int line_px) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace()) ++end;
        const QString word = text.mid(i, end - i);
        if (metrics.horizontalAdvance(word) <= line_px) {
            out += word;
        } else {
            qsizetype from = 0;
            for (qsizetype at = 0; at < word.size(); ++at) {
                if (!is_path_separator(word.at(at)) && at + 1 < word.size()) continue;
                const QString piece = word.mid(from, at + 1 - from);
                out += metrics.horizontalAdvance(piece) > line_px ? breakable_anywhere(piece) : piece;
                if (at + 1 < word.size()) out += QChar(BREAK_HERE);
                from = at + 1;
            }
        }
        while (end < text.size() && text.at(end).isSpace()) out += text.at(end++);
        i = end;
    }
    return out;
}

bool shows_rich_text(const QLabel& label, const QString& text) {
    return label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
}

// Shows `message` in `label`; a plain one with places to break in its words too wide for a line.
void show_message(QLabel& label, const QString& message) {
    if (shows_rich_text(label, message)) {
        label.setText(message);
        return;
    }
    label.ensurePolished();
    label.setText(with_breaks_in_wide_words(message, label.fontMetrics(), NARROWEST_LINE_PX));
}

QIcon icon_for(const QString& name) {
    QStyle* style = QApplication::style();
    if (name == QLatin1String("info")) return style->standardIcon(QStyle::SP_MessageBoxInformation);
    if (name == QLatin1String("warning")) return style->standardIcon(QStyle::SP_MessageBoxWarning);
    if (name == QLatin1String("error")) return style->standardIcon(QStyle::SP_MessageBoxCritical);
    if (name == QLatin1String("success")) return style->standardIcon(QStyle::SP_DialogApplyButton);
    return QIcon::fromTheme(name);
}

}  // namespace

CustomPopup::CustomPopup(const QString& title, const QString& message, const Theme& theme, QWidget* parent,
                         const QString& icon, Qt::TextFormat message_format)
    : QDialog(parent) {
    setWindowTitle(ui_text(title));
    setModal(true);
    setMinimumWidth(MIN_WIDTH_PX);
    setMaximumWidth(MAX_WIDTH_PX);
    setStyleSheet(style_sheet(theme));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(MARGIN_PX, MARGIN_PX, MARGIN_PX, MARGIN_PX);
    layout->setSpacing(SPACING_PX);

    if (!icon.isEmpty()) {
        auto* icon_label = new QLabel(this);
        const QPixmap pixmap = icon_for(icon).pixmap(ICON_SIZE_PX, ICON_SIZE_PX);
        if (pixmap.isNull()) {
            icon_label->setText(ui_text(icon == QLatin1String("success") ? "✅" : "ℹ️"));
            // The glyph takes the icon's place: its size, in the dialog's text colour (the dialog's
            // own colour does not reach its child labels).
            icon_label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; }")
                                          .arg(theme.colour("text"))
                                          .arg(ICON_SIZE_PX));
        } else {
            icon_label->setPixmap(pixmap);
        }
        icon_label->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon_label);
    }

    _message_label = new QLabel(this);
    _message_label->setObjectName(QStringLiteral("msg"));
    _message_label->setTextFormat(message_format);
    _message = ui_text(message);
    show_message(*_message_label, _message);
    _message_label->setWordWrap(true);
    _message_label->setAlignment(Qt::AlignCenter);
    _message_area = new detail::PopupMessageArea(_message_label, this);
    layout->addWidget(_message_area);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(ui_text("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    layout->addStretch();
}

void CustomPopup::set_message(const QString& message) {
    _message = ui_text(message);
    show_message(*_message_label, _message);
    // The label's own change of size stops at its area, which scrolls it: the popup's layout
    // hears of it through the area.
    _message_area->updateGeometry();
    if (isVisible()) _fit_to_screen();
    _message_area->follow_message();
}

QString CustomPopup::plain_message() const {
    if (!shows_rich_text(*_message_label, _message)) return _message;
    QTextDocument document;
    document.setHtml(_message);
    return document.toPlainText();
}

void CustomPopup::showEvent(QShowEvent* event) {
    // The dialog centres itself over its parent here, at the width it has now.
    QDialog::showEvent(event);
    if (!event->spontaneous()) _placed_width = width();
}

void CustomPopup::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    _fit_to_screen();
}

void CustomPopup::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // A place the window system tells may be a late answer to the place the native window was
    // made at (the screen's corner) before the answer to the place the dialog asked for: moving
    // the popup back onto the screen from there would make the corner the place it keeps.
    if (isVisible()) _fit_to_screen(event->spontaneous() ? Placing::Leave : Placing::KeepOnScreen);
}

// The toolkit works a window's height out for the width it first guesses for a word-wrapped
// message, not the width the popup then takes between its minimum and maximum: the message wraps
// into more lines than its label has room for, and the label, centred, cuts the first and the
// last. The height follows the width the popup really has, up to what the screen holds: a notice
// listing thirty orders is taller than a laptop's screen, and its OK would hang below the edge.
void CustomPopup::_fit_to_screen(Placing placing) {
    QLayout* box = layout();
    if (!box || !box->hasHeightForWidth()) return;
    const QScreen* on = screen();
    const QRect area = on ? on->availableGeometry() : QRect();
    int frame_height = frameGeometry().height() - height();
    if (frame_height <= 0 && !windowFlags().testFlag(Qt::FramelessWindowHint)) frame_height = FRAME_ALLOWANCE_PX;
    const int room = area.isEmpty() ? INT_MAX : area.height() - frame_height;
    int width = std::max(this->width(), _placed_width);
    if (box->totalHeightForWidth(width) > room) {
        // The message scrolls, and its bar takes a part of its lines: at the least width the lines
        // keep the width a word is broken to fit.
        width = std::max(width, std::min(MAX_WIDTH_PX, MIN_WIDTH_PX + _message_area->verticalScrollBar()->sizeHint().width()));
    }
    const int height = std::min(std::max(this->height(), box->totalHeightForWidth(width)), room);
    if (width != this->width() || height != this->height()) {
        resize(width, height);
        // The window system may tell of the new size later: the message is laid out at it now, so
        // that no paint shows it cut.
        box->invalidate();
        box->activate();
    }
    if (!isVisible() || area.isEmpty() || placing == Placing::Leave) return;
    // A popup that grew once shown, or that its parent's middle put partly off the screen, is
    // moved back onto it, frame and all.
    const QRect frame = frameGeometry();
    QPoint at = frame.topLeft();
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height())));
    if (at != frame.topLeft()) move(at);
}

namespace {

// Marks a popup that waits, hidden, for the popups before it under its parent to close.
constexpr const char* WAITING_PROPERTY = "_tsr_popup_waiting";
// Marks a popup that tells of a failure (PopupKind::Failure).
constexpr const char* FAILURE_PROPERTY = "_tsr_popup_failure";

bool waiting(const CustomPopup* popup) { return popup->property(WAITING_PROPERTY).toBool(); }
bool failure(const CustomPopup* popup) { return popup->property(FAILURE_PROPERTY).toBool(); }

QList<CustomPopup*> popups_under(QWidget* parent) {
    return parent->findChildren<CustomPopup*>(QString(), Qt::FindDirectChildrenOnly);
}

// The popup of `cause` among the popups of `parent` (the top-level windows without one) that is
// shown or waits its turn.
CustomPopup* open_popup_of(QWidget* parent, const QString& cause) {
    const auto matches = [&](QWidget* widget) -> CustomPopup* {
        auto* popup = qobject_cast<CustomPopup*>(widget);
        return popup && (popup->isVisible() || waiting(popup)) && popup->cause() == cause ? popup : nullptr;
    };
    if (parent) {
        for (CustomPopup* popup : popups_under(parent))
            if (matches(popup)) return popup;
        return nullptr;
    }
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (CustomPopup* popup = matches(widget)) return popup;
    return nullptr;
}

CustomPopup* shown_under(QWidget* parent) {
    for (CustomPopup* popup : popups_under(parent))
        if (popup->isVisible()) return popup;
    return nullptr;
}

bool any_open_under(QWidget* parent) {
    for (CustomPopup* popup : popups_under(parent))
        if (popup->isVisible() || waiting(popup)) return true;
    return false;
}

// Shows the first waiting failure of `parent`, else its first waiting notice (each in the order
// they were asked for), once none is shown. A notice a failure covered was asked for before the
// notices that wait behind it, so it comes back first.
void show_next_under(QWidget* parent) {
    if (shown_under(parent)) return;
    const QList<CustomPopup*> popups = popups_under(parent);
    for (const bool failures : {true, false}) {
        for (CustomPopup* popup : popups) {
            if (!waiting(popup) || failure(popup) != failures) continue;
            popup->setProperty(WAITING_PROPERTY, false);
            popup->show();
            return;
        }
    }
}

}  // namespace

CustomPopup* shown_popup(QWidget* parent) { return shown_under(parent); }

void close_popups(QWidget* parent, const QString& cause) {
    while (CustomPopup* open = open_popup_of(parent, cause)) {
        if (waiting(open)) {
            // Never shown: it goes without its turn.
            open->setProperty(WAITING_PROPERTY, false);
            open->deleteLater();
        } else {
            open->close();
        }
    }
}

void show_popup(QWidget* parent, const ini::IniFile& settings, const QString& message, const QString& title,
                const QString& icon, Qt::TextFormat message_format, const QString& cause, PopupKind kind) {
    const bool markup = message.contains(QLatin1Char('<')) && message.contains(QLatin1Char('>'));
    const QString shown_title = ui_text(title);
    const QString shown_message = markup ? ui_html(message) : ui_text(message);
    const QString popup_cause = cause.isEmpty() ? shown_title + QChar(0x1F) + shown_message : cause;
    if (CustomPopup* open = open_popup_of(parent, popup_cause)) {
        open->set_message(shown_message);
        return;
    }
    auto* popup = new CustomPopup(shown_title, shown_message, theme_from_settings(settings), parent, icon,
                                  message_format);
    popup->set_cause(popup_cause);
    popup->setProperty(FAILURE_PROPERTY, kind == PopupKind::Failure);
    popup->setWindowModality(Qt::NonModal);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    keep_answerable_over_modal_windows(popup);
    // Shown on top, it still leaves the keyboard where it was; a click on it gives it the keyboard.
    if (kind == PopupKind::Refusal) popup->setAttribute(Qt::WA_ShowWithoutActivating);
    if (!parent) {
        popup->show();
        return;
    }
    // Popups of one window are read one at a time: a later one would cover an earlier one, all
    // but its title, so it waits until those before it are closed.
    QObject::connect(popup, &QDialog::finished, parent, [parent] { show_next_under(parent); });
    if (kind == PopupKind::Failure) {
        // A failure is not kept behind news: the notice shown steps back until it is read.
        if (CustomPopup* shown = shown_under(parent); shown && !failure(shown)) {
            shown->setProperty(WAITING_PROPERTY, true);
            shown->hide();
        }
    }
    if (any_open_under(parent) && (kind != PopupKind::Failure || shown_under(parent))) {
        popup->setProperty(WAITING_PROPERTY, true);
        return;
    }
    popup->show();
}

}  // namespace tessaro
