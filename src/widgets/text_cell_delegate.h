#pragma once
// The editor of a table cell that holds text the trader types in place (a rule's cells, a drawing's
// name): the toolkit's own line edit, marked as the text field it is. Whoever owns the table reads
// what the cell holds; a number in it goes through the typed numbers' rule there, refused by name.
// A cell its owner refuses is drawn framed as a refused field of the forms is, its editor too.

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class QLineEdit;

namespace tessaro {

class TextCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The cell the owner's refusal is about (an invalid index: none). It is drawn framed while
    // the view is marked refused (widgets/refusal_line.h), that is while the refusal is told.
    void set_refused_cell(const QModelIndex& index);
    // Runs as the trader begins to edit a cell in place, before its editor takes the cell's text.
    void set_on_edit(std::function<void(const QModelIndex&)> on_edit) { _on_edit = std::move(on_edit); }

private:
    bool _framed(const QModelIndex& index, const QWidget* view) const;

    QPersistentModelIndex _refused;
    std::function<void(const QModelIndex&)> _on_edit;
    // A field like the cell's editor, marked refused and never shown: the look the cell is drawn
    // with, as the theme gives a refused field. Made with the first refused cell.
    QPointer<QLineEdit> _refused_look;
};

}  // namespace tessaro
