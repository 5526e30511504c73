#include "drawing/note_text_item.h"

#include "platform/base/error.h"
#include "platform/plot/view_box.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tessaro::drawing {

namespace {
inline constexpr int NOTE_FONT_SIZE_PT = 11;
// Above the candles (bodies 2, the forming candle up to 122) and the trade lines, below the
// position tools' lines and tags.
inline constexpr double NOTE_Z = 130;
inline constexpr double CENTRE = 0.5;

// The share of the box before the point, nearest the centre, that keeps [point - share * size,
// point + (1 - share) * size] inside [low, high]; a box larger than the span starts at `low`.
double inside_share(double point, double low, double high, double size) {
    if (!(size > 0) || !std::isfinite(point)) return CENTRE;
    double share = std::min(CENTRE, (point - low) / size);
    share = std::max(share, 1.0 - (high - point) / size);
    if (high - low < size) share = (point - low) / size;
    return std::clamp(share, 0.0, 1.0);
}
}  // namespace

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
    setZValue(NOTE_Z);
}

void NoteTextItem::setText(const QString& text) {
    plot::TextItem::setText(text);
    _keep_inside_view();
}

void NoteTextItem::viewTransformChanged() {
    plot::TextItem::viewTransformChanged();
    _keep_inside_view();
}

void NoteTextItem::_keep_inside_view() {
    plot::ViewBox* box = getViewBox();
    QGraphicsItem* parent = parentItem();
    if (!box || !parent || !textItem()) return;
    const QRectF area = box->sceneBoundingRect();
    if (area.isEmpty()) return;
    const QPointF point = parent->mapToScene(pos());
    const QSizeF inner = textItem()->boundingRect().size();
    const QSizeF size = mapRectToScene(QRectF(QPointF(0, 0), inner)).size();
    const QPointF wanted(inside_share(point.x(), area.left(), area.right(), size.width()),
                         inside_share(point.y(), area.top(), area.bottom(), size.height()));
    if (wanted != anchor()) setAnchor(wanted);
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
    _keep_inside_view();
}

QVariant NoteTextItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemPositionHasChanged) {
        _keep_inside_view();
        if (on_moved) on_moved(this);
    }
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
