/*
 * Finds number inputs built from plain toolkit widgets instead of the project's own decimal and
 * whole-number fields. While a NumberFieldWalk lives, it filters the application's events, and
 * each widget's Show event sends that widget and its descendants through look_at. There _outside
 * classifies a widget, the caller's predicate may exempt it, and _note records the rest as text.
 * Item views get extra handling, because their cell editors do not exist until editing starts.
 */
#include "number_field_walk.h"

#include "widgets/decimal_field.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionViewItem>

namespace tessaro::test {

namespace {

// The layout, at any depth under `layout`, that holds `widget` itself.
const QLayout* layout_holding(const QLayout* layout, const QWidget& widget) {
    // Also ends the recursion: a layout item that holds a widget or a spacer returns a null
    // layout.
    if (!layout) return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == &widget) return layout;
        if (const QLayout* inner = layout_holding(item->layout(), widget)) return inner;
    }
    return nullptr;
}

// The words a trader reads beside `field`: its form row's label, a label naming it its buddy, the
// label just before it in its row, else its place holder or object name.
QString label_of(const QWidget& field) {
    QWidget* window = field.window();
    // Form layouts without this field return null and are passed over. The const_cast is needed
    // because Qt takes a non-const pointer for the lookup.
    for (const QFormLayout* form : window->findChildren<QFormLayout*>())
        if (const auto* label = qobject_cast<const QLabel*>(form->labelForField(const_cast<QWidget*>(&field))))
            return label->text();
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() == &field) return label->text();
    const QWidget* parent = field.parentWidget();
    if (const QLayout* row = parent ? layout_holding(parent->layout(), field) : nullptr) {
        const int at = row->indexOf(const_cast<QWidget*>(&field));
        // Walks backwards past widgets that are not labels, so in a row of label, field A, field
        // B, both fields get the same label.
        for (int i = at - 1; i >= 0; --i)
            if (const auto* label = qobject_cast<const QLabel*>(row->itemAt(i)->widget())) return label->text();
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(&field); line && !line->placeholderText().isEmpty())
        return QStringLiteral("placeholder ") + line->placeholderText();
    return field.objectName();
}

}  // namespace

// Builds keys such as QDialog#order "New order", leaving out empty parts. Windows with the same
// class, name and title share one key, and so share their counts.
QString window_key(const QWidget& window) {
    QString key = QString::fromLatin1(window.metaObject()->className());
    if (!window.objectName().isEmpty()) key += QLatin1Char('#') + window.objectName();
    if (!window.windowTitle().isEmpty()) key += QStringLiteral(" \"") + window.windowTitle() + QLatin1Char('"');
    return key;
}

NumberFieldWalk::NumberFieldWalk(std::function<bool(const QWidget&)> allowed) : _allowed(std::move(allowed)) {
    // The application object must exist before the walk is built and must outlive it, since the
    // destructor uses it too.
    qApp->installEventFilter(this);
}

NumberFieldWalk::~NumberFieldWalk() { qApp->removeEventFilter(this); }

// Returning false lets the event continue to its widget, so watching does not change the behaviour
// under test. The isWidgetType check is what makes the static_cast valid.
bool NumberFieldWalk::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) look_at(*static_cast<QWidget*>(watched));
    return false;
}

bool NumberFieldWalk::_is_rule_field(const QWidget& widget) {
    return qobject_cast<const DecimalSpinBox*>(&widget) || qobject_cast<const WholeSpinBox*>(&widget) ||
           qobject_cast<const DecimalLineEdit*>(&widget);
}

QString NumberFieldWalk::_outside(const QWidget& widget) const {
    // Has to come first: a rule field that is also a spin box or a line edit would be reported by
    // the checks below. An empty result means there is nothing to report.
    if (_is_rule_field(widget)) return {};
    if (const auto* box = qobject_cast<const QAbstractSpinBox*>(&widget)) {
        // A date is picked, not typed as a number.
        if (qobject_cast<const QDateTimeEdit*>(box)) return {};
        return QStringLiteral("a toolkit spin box");
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(&widget)) {
        // A spin box's own text is the spin box's.
        if (qobject_cast<const QAbstractSpinBox*>(line->parentWidget())) return {};
        if (plain_field_of(line)) return {};
        // The toolkit's text prompt asks for a text (a strategy's name); its number modes are
        // read as the dialog below.
        if (const auto* input = qobject_cast<const QInputDialog*>(line->window());
            input && input->inputMode() == QInputDialog::TextInput)
            return {};
        return QStringLiteral("a line edit neither the rule's nor marked");
    }
    if (const auto* input = qobject_cast<const QInputDialog*>(&widget);
        input && input->inputMode() != QInputDialog::TextInput)
        return QStringLiteral("an input dialog asking for a number");
    return {};
}

void NumberFieldWalk::_note(const QWidget& field, const QWidget& window, const QString& label) {
    const QString why = _outside(field);
    // The predicate is asked only about widgets that already have a reason against them.
    if (why.isEmpty() || _allowed(field)) return;
    // The four-argument arg substitutes in one pass, so a "%1" inside a title or label stays
    // literal text.
    _findings.insert(QStringLiteral("%1: %2 (%3) \"%4\"")
                         .arg(window_key(window), why, QString::fromLatin1(field.metaObject()->className()), label));
}

// Samples the first row, one editor per editable column, so an empty table yields nothing and an
// editor used only in later rows is not seen.
void NumberFieldWalk::_open_cell_editors(QAbstractItemView& view) {
    QAbstractItemModel* model = view.model();
    if (view.editTriggers() == QAbstractItemView::NoEditTriggers || !model || model->rowCount(view.rootIndex()) == 0)
        return;
    for (int column = 0; column < model->columnCount(view.rootIndex()); ++column) {
        const QModelIndex index = model->index(0, column, view.rootIndex());
        if (!(model->flags(index) & Qt::ItemIsEditable)) continue;
        QAbstractItemDelegate* delegate = view.itemDelegateForIndex(index);
        if (!delegate) continue;
        QStyleOptionViewItem option;
        option.initFrom(view.viewport());
        // Asks the delegate directly, without putting the view into edit mode or loading the
        // cell's value.
        QWidget* editor = delegate->createEditor(view.viewport(), option, index);
        if (!editor) continue;
        ++_cell_editors[window_key(*view.window())];
        const QString label =
            QStringLiteral("cell of ") + model->headerData(column, Qt::Horizontal).toString().trimmed();
        // An editor may be a container, so its children are checked too; findChildren leaves out
        // the editor itself.
        QList<QWidget*> parts = editor->findChildren<QWidget*>();
        parts.prepend(editor);
        for (const QWidget* part : parts) _note(*part, *view.window(), label);
        // Deleted at once so it does not linger as a child of the viewport. The caller's widget
        // list was taken earlier and holds no pointer to it.
        delete editor;
    }
}

void NumberFieldWalk::look_at(QWidget& root) {
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    int rule_fields = 0;
    for (QWidget* widget : widgets) {
        // Descendants can include dialogs that are windows themselves; their fields do not count
        // towards this window, though they are still checked under their own.
        if (widget->window() == root.window() && _is_rule_field(*widget)) ++rule_fields;
        _note(*widget, *widget->window(), label_of(*widget));
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) _open_cell_editors(*view);
    }
    if (root.isWindow()) {
        // The lookup creates an entry even when the count is zero, so a window without number
        // fields is still on record. Later walks can only raise the count.
        int& most = _windows[window_key(root)];
        most = std::max(most, rule_fields);
    }
}

QStringList NumberFieldWalk::findings() const {
    QStringList out(_findings.begin(), _findings.end());
    // Sorting makes the order independent of the container and of the order in which windows were
    // shown.
    out.sort();
    return out;
}

}  // namespace tessaro::test
