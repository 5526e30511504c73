#pragma once
// The chart item of a note (a text dragged with the left button, reporting its moves and double
// clicks to the drawing manager) and the one-line editor laid over a note to edit it in place.
// A note is drawn over the candles and, centred on its point where it fits, slides along its
// point so that it stays whole inside the plot near the plot's edges.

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
    // The text, kept inside the plot as it is laid out.
    void setText(const QString& text);
    void viewTransformChanged() override;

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

private:
    // The anchor nearest the centre that keeps the text's box inside the view box.
    void _keep_inside_view();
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
