#pragma once
// A combo box whose popup rows carry check boxes, so that any number of entries can be picked;
// the edit field lists the picked entries. Rows showing "Select All" and "Unselect All" act as
// commands: the first ticks every other row, the second clears every row.

#include <QComboBox>
#include <QList>
#include <QPoint>
#include <QString>
#include <QVariant>

#include <optional>

class QStandardItem;
class QStandardItemModel;

namespace tessaro {

class CheckableComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CheckableComboBox(QWidget* parent = nullptr);

    // Appends one unticked, checkable row showing `display_text` (else `text`), with `text` as
    // its user data. QComboBox::addItem is not virtual: this one is reached through this type.
    void addItem(const QString& text, const std::optional<QString>& display_text = std::nullopt);
    // The user data of the ticked data rows, in row order.
    QVariantList get_selected_items() const;
    // Rewrites the edit field from the ticked data rows (for owners that ticked rows while the
    // model's signals were blocked).
    void update_text();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void hidePopup() override;

    // True while _handle_item_changed itself changes ticks; owners read it to skip those changes.
    bool _block_item_logic = false;

    void _handle_item_changed(QStandardItem* item);

private:
    QStandardItemModel* standard_model() const;
    // The list's window: the popup that takes every mouse event while it is open.
    QWidget* popup() const;
    QList<const QStandardItem*> checked_data_items() const;

    // Takes the look under the pointer off the box and its edit field once the list has closed,
    // where the pointer is not over them.
    void leave_unless_pointed_at();

    // Where (on the screen) the press that opened the list went down, until the next press or
    // release in the list: the release of that click ends it and is no answer.
    std::optional<QPoint> _opening_press;
    // Where the last press or release the list took went, until the list closes.
    std::optional<QPoint> _last_list_press;
};

}  // namespace tessaro
