#include "widgets/dialog_buttons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace tessaro {

namespace {

// A sheet's rule for a button's property is read when the button is polished.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// Marks each button box's confirm as its dialog is shown. A dialog's show event comes after its
// children's, when each box has made its first accepting button the default where the dialog
// named none, and before the dialog's window takes the focus that could move the default.
class ConfirmMarker final : public QObject {
public:
    // The application's child by this name is the marker it has.
    static constexpr const char* NAME = "tessaro_confirm_marker";

    explicit ConfirmMarker(QObject* parent) : QObject(parent) { setObjectName(QString::fromLatin1(NAME)); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) mark(*dialog);
        return false;
    }

private:
    static void mark(QDialog& dialog) {
        if (dialog.property(YES_NO_QUESTION_PROPERTY).toBool()) return;
        for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>()) {
            if (box->window() != &dialog) continue;
            QPushButton* confirm = nullptr;
            QPushButton* first_accepting = nullptr;
            bool marked = false;
            for (QAbstractButton* b : box->buttons()) {
                auto* button = qobject_cast<QPushButton*>(b);
                if (!button) continue;
                // Marked by its dialog, or at an earlier showing.
                marked = marked || button->property(DIALOG_BUTTON_PROPERTY).isValid();
                if (button->isDefault()) confirm = button;
                if (!first_accepting && box->buttonRole(button) == QDialogButtonBox::AcceptRole) first_accepting = button;
            }
            if (marked) continue;
            // A dialog that names no default gets one only once it is shown: its first accepting button.
            if (!confirm) confirm = first_accepting;
            if (!confirm) continue;
            mark_dialog_button(confirm, DialogButtonRole::Confirm);
            repolish(confirm);
        }
    }
};

}  // namespace

void mark_dialog_button(QPushButton* button, DialogButtonRole role) {
    if (!button) return;
    button->setProperty(DIALOG_BUTTON_PROPERTY,
                        role == DialogButtonRole::Confirm ? DIALOG_BUTTON_CONFIRM : DIALOG_BUTTON_OTHER);
}

void mark_confirming_buttons_as_shown(QApplication& app) {
    if (app.findChild<QObject*>(QString::fromLatin1(ConfirmMarker::NAME), Qt::FindDirectChildrenOnly)) return;
    app.installEventFilter(new ConfirmMarker(&app));
}

void mark_yes_no_question(QMessageBox& box) {
    box.setProperty(YES_NO_QUESTION_PROPERTY, true);
    for (QAbstractButton* button : box.buttons()) repolish(button);
}

}  // namespace tessaro
