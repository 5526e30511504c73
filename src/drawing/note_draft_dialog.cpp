/*
 * Fits the drawing properties dialog to the interface a chart uses for a new note. The constructor
 * copies the draft into a fresh record; after the modal run, text and colour are read from the
 * dialog's own widgets and state, not from that record.
 */
#include "drawing/note_draft_dialog.h"

#include "drawing/object_properties_dialog.h"

#include <QTextEdit>

namespace tessaro::drawing {

NoteDraftDialog::NoteDraftDialog(const NoteDraft& draft, QWidget* parent) {
    auto record = std::make_shared<DrawingObject>();
    record->type = draft.type;
    record->properties.set(QStringLiteral("content"), draft.content);
    record->properties.set(QStringLiteral("color"), draft.color);
    _dialog = std::make_unique<drawing::ObjectPropertiesDialog>(record, parent, false);
}

// Defined here because unique_ptr needs the complete dialog type to delete it.
NoteDraftDialog::~NoteDraftDialog() = default;

bool NoteDraftDialog::exec_accepted() { return _dialog->exec() == QDialog::Accepted; }

QString NoteDraftDialog::content_text() const {
    return _dialog->content_edit ? _dialog->content_edit->toPlainText() : QString();
}

QString NoteDraftDialog::selected_color() const { return _dialog->selected_color; }

std::unique_ptr<tessaro::ObjectPropertiesDialog> make_note_draft_dialog(const NoteDraft& draft, QWidget* parent) {
    return std::make_unique<NoteDraftDialog>(draft, parent);
}

}  // namespace tessaro::drawing
