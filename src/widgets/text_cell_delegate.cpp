#include "widgets/text_cell_delegate.h"

#include "widgets/decimal_field.h"

#include <QLineEdit>

namespace tessaro {

QWidget* TextCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) mark_plain_field(line, PlainField::Text);
    return editor;
}

}  // namespace tessaro
