#pragma once
// The properties dialog a chart opens for a note it is about to place: the note tool's text and
// colour come from a dialog on a draft record that is dropped afterwards.

#include "chart/chart_host.h"

#include <memory>

class QWidget;

namespace tessaro::drawing {

class ObjectPropertiesDialog;

class NoteDraftDialog final : public tessaro::ObjectPropertiesDialog {
public:
    NoteDraftDialog(const NoteDraft& draft, QWidget* parent);
    ~NoteDraftDialog() override;

    bool exec_accepted() override;
    QString content_text() const override;
    QString selected_color() const override;

    drawing::ObjectPropertiesDialog& dialog() const { return *_dialog; }

private:
    std::unique_ptr<drawing::ObjectPropertiesDialog> _dialog;
};

// The chart's factory of that dialog.
std::unique_ptr<tessaro::ObjectPropertiesDialog> make_note_draft_dialog(const NoteDraft& draft, QWidget* parent);

}  // namespace tessaro::drawing
