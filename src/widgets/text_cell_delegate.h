#pragma once
// The editor of a table cell that holds text the trader types in place (a rule's cells, a drawing's
// name): the toolkit's own line edit, marked as the text field it is. Whoever owns the table reads
// what the cell holds; a number in it goes through the typed numbers' rule there, refused by name.

#include <QStyledItemDelegate>

namespace tessaro {

class TextCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace tessaro
