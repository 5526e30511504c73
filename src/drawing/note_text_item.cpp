#include "drawing/note_text_item.h"

#include "platform/base/error.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace tessaro::drawing {

namespace {
inline constexpr int NOTE_FONT_SIZE_PT = 11;
}

NoteTextItem::NoteTextItem(const QString& text, const plot::ColorSpec& color, QPointF anchor, Callback on_moved_cb,
                           Callback on_double_click_cb, QGraphicsItem* parent)
    : plot::TextItem(text, color, anchor, Qt::NoPen, Qt::NoBrush, parent),
      on_moved(std::move(on_moved_cb)),
      on_double_click(std::move(on_double_click_cb)) {
    // The base's construction cannot reach this class's itemChange; nothing is lost by storing
    // the callbacks afterwards.
    setFlag(ItemIsMovable);
    setFlag(ItemIsSelectable);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::OpenHandCursor);
    if (textItem()) textItem()->setAcceptedMouseButtons(Qt::NoButton);
    current_font = QFont(QStringLiteral("Arial"), NOTE_FONT_SIZE_PT);
    setFont(current_font);
}

void NoteTextItem::update_font(std::optional<QVariant> size, std::optional<bool> bold, std::optional<bool> italic) {
    QFont font = current_font;
    if (size) {
        bool ok = false;
        const double points = size->toDouble(&ok);
        if (!ok || !std::isfinite(points) || size->typeId() == QMetaType::Bool)
            throw Error(QStringLiteral("The font size is not a number: %1").arg(size->toString()));
        font.setPointSize(static_cast<int>(std::trunc(points)));
    }
    if (bold) font.setBold(*bold);
    if (italic) font.setItalic(*italic);
    current_font = font;
    setFont(current_font);
}

QVariant NoteTextItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemPositionHasChanged && on_moved) on_moved(this);
    return plot::TextItem::itemChange(change, value);
}

void NoteTextItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() == Qt::LeftButton) setCursor(Qt::ClosedHandCursor);
    plot::TextItem::mousePressEvent(event);
}

void NoteTextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    setCursor(Qt::OpenHandCursor);
    plot::TextItem::mouseReleaseEvent(event);
}

void NoteTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    if (!on_double_click) {
        plot::TextItem::mouseDoubleClickEvent(event);
        return;
    }
    // The timer's context is the item: a note deleted before the call drops it.
    QTimer::singleShot(0, this, [this] {
        if (on_double_click) on_double_click(this);
    });
    event->accept();
}

void InlineNoteEditor::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit commitRequested();
        event->accept();
        return;
    case Qt::Key_Escape:
        emit cancelRequested();
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void InlineNoteEditor::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Emitted from the event loop, after the focus change; blocked signals suppress it and a
    // deleted editor drops it.
    QTimer::singleShot(0, this, [this] { emit commitRequested(); });
}

}  // namespace tessaro::drawing
