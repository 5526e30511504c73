#pragma once
// The chart item of a note (a text dragged with the left button, reporting its moves and double
// clicks to the drawing manager) and the one-line editor laid over a note to edit it in place.

#include "platform/plot/text_item.h"

#include <QFont>
#include <QLineEdit>

#include <functional>
#include <optional>

namespace tessaro::drawing {

class NoteTextItem : public plot::TextItem {
    Q_OBJECT
public:
    using Callback = std::function<void(NoteTextItem*)>;

    explicit NoteTextItem(const QString& text = {}, const plot::ColorSpec& color = "k", QPointF anchor = {0, 0},
                          Callback on_moved = {}, Callback on_double_click = {}, QGraphicsItem* parent = nullptr);

    // Each given value replaces its part of current_font (a size is cut to whole points); the
    // font is then given to the text again. A size that is no number fails with tessaro::Error
    // and changes nothing.
    void update_font(std::optional<QVariant> size = std::nullopt, std::optional<bool> bold = std::nullopt,
                     std::optional<bool> italic = std::nullopt);

    QFont current_font;
    // Run for every completed position change, from code or a drag.
    Callback on_moved;
    // Run once from the event loop after a double click, while the item still exists.
    Callback on_double_click;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
};

class InlineNoteEditor : public QLineEdit {
    Q_OBJECT
public:
    explicit InlineNoteEditor(QWidget* parent = nullptr) : QLineEdit(parent) {}

signals:
    void commitRequested();
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace tessaro::drawing
