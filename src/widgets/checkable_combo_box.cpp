#include "widgets/checkable_combo_box.h"

#include "support/ui_text.h"
#include "widgets/decimal_field.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStringList>

#include <utility>

namespace tessaro {

namespace {

// The command rows are known by their shown text alone, untranslated.
const QString SELECT_ALL = QStringLiteral("Select All");
const QString UNSELECT_ALL = QStringLiteral("Unselect All");

bool is_command(const QString& text) { return text == SELECT_ALL || text == UNSELECT_ALL; }

}  // namespace

CheckableComboBox::CheckableComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    lineEdit()->setReadOnly(true);
    mark_plain_field(lineEdit(), PlainField::Text);
    lineEdit()->setPlaceholderText(ui_text("Select options..."));
    // With a placeholder of its own the box selects no entry when rows arrive, so it never
    // writes an entry's text over the picks in the edit field.
    setPlaceholderText(lineEdit()->placeholderText());
    installEventFilter(this);
    lineEdit()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
    popup()->installEventFilter(this);
    _block_item_logic = false;
    connect(standard_model(), &QStandardItemModel::itemChanged, this, &CheckableComboBox::_handle_item_changed);
}

QStandardItemModel* CheckableComboBox::standard_model() const {
    return qobject_cast<QStandardItemModel*>(model());
}

QWidget* CheckableComboBox::popup() const { return view()->window(); }

// The list opens on the press, as a popup that takes the mouse from then on: the release of the
// same click goes to the list's window, which reads a release outside it as a click outside and
// closes. That release, near where the press went down, is the end of the opening click and is
// left out; one elsewhere (the pointer dragged onto a row, or away) counts as any other.
bool CheckableComboBox::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((watched == this || watched == lineEdit()) && type == QEvent::MouseButtonPress) {
        if (view()->isVisible()) {
            hidePopup();
        } else {
            showPopup();
            if (view()->isVisible()) _opening_press = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        }
        return true;
    }
    const bool in_list = watched == view()->viewport() || watched == popup();
    if (watched == popup() && type == QEvent::Hide) leave_unless_pointed_at();
    if (in_list && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->globalPosition().toPoint();
        _last_list_press = at;
        const std::optional<QPoint> opened_at = std::exchange(_opening_press, std::nullopt);
        if (type == QEvent::MouseButtonPress) {
            // A press on the box itself closes the list, as any press outside it does, and stops
            // there: handed on to the box, it would open the list again.
            if (watched == popup()) popup()->setAttribute(Qt::WA_NoMouseReplay, rect().contains(mapFromGlobal(at)));
            return QComboBox::eventFilter(watched, event);
        }
        if (opened_at && (at - *opened_at).manhattanLength() < QApplication::startDragDistance()) return true;
        if (watched != view()->viewport()) return QComboBox::eventFilter(watched, event);
        if (QStandardItem* item = standard_model()->itemFromIndex(view()->indexAt(mouse->position().toPoint())))
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // Consumed either way: the popup stays open and the current entry never changes.
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

// While the list is open it takes every pointer event, so the box hears nothing of a pointer
// that left it; once the list has closed, the window system tells of no leave either, and the box
// would show its look under the pointer until the pointer came back. It leaves where the pointer
// is elsewhere: where the press that closed the list went down, else where the pointer is now.
void CheckableComboBox::leave_unless_pointed_at() {
    const QPoint pointer = std::exchange(_last_list_press, std::nullopt).value_or(QCursor::pos());
    for (QWidget* part : {static_cast<QWidget*>(this), static_cast<QWidget*>(lineEdit())}) {
        if (!part || !part->testAttribute(Qt::WA_UnderMouse)) continue;
        if (part->rect().contains(part->mapFromGlobal(pointer))) continue;
        part->setAttribute(Qt::WA_UnderMouse, false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(part, &leave);
        part->update();
    }
}

void CheckableComboBox::hidePopup() {
    _opening_press.reset();
    QComboBox::hidePopup();
}

void CheckableComboBox::addItem(const QString& text, const std::optional<QString>& display_text) {
    auto* item = new QStandardItem(display_text.value_or(text));
    item->setData(text, Qt::UserRole);
    item->setCheckable(true);
    item->setCheckState(Qt::Unchecked);
    standard_model()->appendRow(item);
}

void CheckableComboBox::_handle_item_changed(QStandardItem* item) {
    if (_block_item_logic) return;
    {
        // Cleared on every way out, an exception included.
        struct Block {
            bool& flag;
            explicit Block(bool& f) : flag(f) { flag = true; }
            ~Block() { flag = false; }
        } block(_block_item_logic);

        QStandardItemModel* items = standard_model();
        const Qt::CheckState state = item->checkState();
        const QString text = item->text();
        if (text == SELECT_ALL && state == Qt::Checked) {
            for (int row = 0; row < items->rowCount(); ++row) {
                QStandardItem* each = items->item(row);
                each->setCheckState(each->text() == UNSELECT_ALL ? Qt::Unchecked : Qt::Checked);
            }
        } else if (text == UNSELECT_ALL && state == Qt::Checked) {
            for (int row = 0; row < items->rowCount(); ++row) items->item(row)->setCheckState(Qt::Unchecked);
        } else {
            QStandardItem* select_all = nullptr;
            bool all_checked = true;
            for (int row = 0; row < items->rowCount(); ++row) {
                QStandardItem* each = items->item(row);
                if (each->text() == SELECT_ALL)
                    select_all = each;
                else if (each->text() != UNSELECT_ALL && each->checkState() == Qt::Unchecked)
                    all_checked = false;
            }
            if (select_all) select_all->setCheckState(all_checked ? Qt::Checked : Qt::Unchecked);
        }
    }
    update_text();
}

QList<const QStandardItem*> CheckableComboBox::checked_data_items() const {
    QList<const QStandardItem*> checked;
    const QStandardItemModel* items = standard_model();
    for (int row = 0; row < items->rowCount(); ++row) {
        const QStandardItem* item = items->item(row);
        if (item->checkState() == Qt::Checked && !is_command(item->text())) checked.append(item);
    }
    return checked;
}

void CheckableComboBox::update_text() {
    QStringList picked;
    for (const QStandardItem* item : checked_data_items()) picked.append(item->text());
    lineEdit()->setText(ui_text(picked.join(QStringLiteral(", "))));
}

QVariantList CheckableComboBox::get_selected_items() const {
    QVariantList selected;
    for (const QStandardItem* item : checked_data_items()) selected.append(item->data(Qt::UserRole));
    return selected;
}

}  // namespace tessaro
