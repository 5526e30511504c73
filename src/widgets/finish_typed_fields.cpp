#include "widgets/finish_typed_fields.h"

#include "widgets/decimal_field.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>

namespace tessaro {

bool finish_typed_fields(QWidget& form) {
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        // A dialog opened over the form (a rule's editor over the builder) confirms its own.
        if (widget->window() != form.window()) continue;
        auto* field = dynamic_cast<detail::DecimalTyping*>(widget);
        // The field gives itself back, selected, once it has told its refusal.
        if (field && field->finish_typing()) return false;
    }
    return true;
}

void select_typed_field(QWidget& field) {
    // A tab widget's pages stand in its own stack; a hidden tab is left as it is.
    for (QWidget* page = &field; page && !page->isWindow(); page = page->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (const int index = tabs ? tabs->indexOf(page) : -1; index >= 0 && tabs->isTabVisible(index))
            tabs->setCurrentIndex(index);
    }
    field.setFocus(Qt::OtherFocusReason);
    if (auto* box = qobject_cast<QAbstractSpinBox*>(&field))
        box->selectAll();
    else if (auto* line = qobject_cast<QLineEdit*>(&field))
        line->selectAll();
}

}  // namespace tessaro
