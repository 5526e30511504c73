/*
 * Opens and paints table cells as text fields and gives one cell the look of a refused field.
 * set_refused_cell() records the cell and makes a hidden line edit, whose style and palette
 * paint() borrows. Editor and painting both ask _framed(), so they agree on when the look applies.
 * The persistent index follows its cell when rows are inserted or removed above it.
 */
#include "widgets/text_cell_delegate.h"

#include "widgets/decimal_field.h"
#include "widgets/refusal_line.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tessaro {

namespace {

// The search starts at the widget itself and climbs its parents; a null widget gives null.
const QAbstractItemView* view_of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* view = qobject_cast<const QAbstractItemView*>(w)) return view;
    return nullptr;
}

}  // namespace

QWidget* TextCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    if (_on_edit) _on_edit(index);
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // An editor of another kind, such as a spin box for a number, is returned as made.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        mark_plain_field(line, PlainField::Text);
        // Opened on the refused cell, the editor is the refused field itself.
        if (_framed(index, option.widget)) mark_refused_field(*line, true);
    }
    return editor;
}

bool TextCellDelegate::_framed(const QModelIndex& index, const QWidget* widget) const {
    const QAbstractItemView* view = view_of(widget);
    // Two invalid indexes compare equal, so isValid() keeps an unset refusal from matching one.
    return _refused.isValid() && index == QModelIndex(_refused) && view && is_marked_refused(*view);
}

void TextCellDelegate::set_refused_cell(const QModelIndex& index) {
    if (QModelIndex(_refused) == index) return;
    _refused = index;
    // The look needs the delegate's parent to be the view; otherwise the cell is recorded but
    // painted plainly.
    auto* view = qobject_cast<QAbstractItemView*>(parent());
    if (!view) return;
    if (index.isValid() && !_refused_look) {
        // A child of the view, so that the sheets over the view give it their rules.
        _refused_look = new QLineEdit(view);
        _refused_look->hide();
        _refused_look->setFocusPolicy(Qt::NoFocus);
        mark_plain_field(_refused_look, PlainField::Text);
        mark_refused_field(*_refused_look, true);
    }
    // The whole viewport is repainted, so the former cell loses its frame as the new one gains it.
    view->viewport()->update();
}

void TextCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!_framed(index, option.widget) || !_refused_look) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // A widget that is not shown has not been polished yet, and its palette and frame are read
    // below.
    _refused_look->ensurePolished();
    // The cell as a refused field: the field's fill and refused edge, its text in the field's colour.
    QStyleOptionFrame frame;
    frame.initFrom(_refused_look);
    frame.rect = option.rect;
    frame.lineWidth = _refused_look->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, _refused_look);
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    _refused_look->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, painter, _refused_look);
    QStyleOptionViewItem text = option;
    initStyleOption(&text, index);
    // With a line width of 1, a cell 100 wide leaves 95 for the text, starting 4 in from the left.
    text.rect = option.rect.adjusted(frame.lineWidth + 3, 0, -frame.lineWidth, 0);
    // The pen and font are put back, since the view paints other cells with the same painter.
    painter->save();
    painter->setPen(_refused_look->palette().color(QPalette::Text));
    painter->setFont(text.font);
    painter->drawText(text.rect, int(text.displayAlignment) | Qt::TextSingleLine,
                      text.fontMetrics.elidedText(text.text, text.textElideMode, text.rect.width()));
    painter->restore();
}

}  // namespace tessaro
