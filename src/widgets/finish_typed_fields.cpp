#include "widgets/finish_typed_fields.h"

#include "widgets/decimal_field.h"

#include <QAbstractSpinBox>
#include <QLineEdit>

namespace tessaro {

bool finish_typed_fields(QWidget& form) {
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        // A dialog opened over the form (a rule's editor over the builder) confirms its own.
        if (widget->window() != form.window()) continue;
        auto* field = dynamic_cast<detail::DecimalTyping*>(widget);
        if (!field || !field->finish_typing()) continue;
        widget->setFocus(Qt::OtherFocusReason);
        if (auto* box = qobject_cast<QAbstractSpinBox*>(widget))
            box->selectAll();
        else if (auto* line = qobject_cast<QLineEdit*>(widget))
            line->selectAll();
        return false;
    }
    return true;
}

}  // namespace tessaro
