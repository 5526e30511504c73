#pragma once
// The modal properties dialog of one drawing: the sections its type has (colour row, rectangle
// fill, position-tool options, note text and style, Fibonacci levels and fills) over the
// caller's own record, which only OK writes; "Lưu làm mặc định" stores the values as the type's
// default and "Xóa" asks the opener to delete the drawing.

#include "drawing/drawing_object.h"
#include "drawing/object_defaults.h"

#include <QDialog>

#include <functional>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QSlider;
class QTextEdit;
class QVBoxLayout;

namespace tessaro {
class RefusalLine;
class WholeSpinBox;
}  // namespace tessaro

namespace tessaro::drawing {

using FibZone = std::pair<double, double>;

class ObjectPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    ObjectPropertiesDialog(DrawingObjectPtr obj, QWidget* parent = nullptr, bool is_new_object = false);

    // Writes the controls into obj (positions also store their values as both position types'
    // default), then closes with Accepted. Like the default's save, it first finishes the typing
    // of the font size: a text the field refuses writes nothing and keeps the dialog open with
    // the field selected.
    void accept() override;
    // Stores the controls' values (no note text) as the type's default and confirms; obj stays.
    void save_as_default();
    // Emits delete_requested (handled before it returns), then closes with Rejected.
    void delete_object();
    // A quick text other than the first entry replaces the note's whole text.
    void insert_predefined_text();

    // The nine Fibonacci levels offered, ascending.
    static const std::vector<double>& all_levels();

    DrawingObjectPtr obj;
    QString obj_type;
    bool is_new_object;
    ObjectDefaults defaults;
    std::vector<std::pair<QString, QString>> color_map;

    // Colour row (every type but Fibonacci and the position tools).
    QButtonGroup* color_group = nullptr;
    QString selected_color;
    // Rectangle.
    QSlider* fill_alpha_slider = nullptr;
    QLabel* fill_alpha_label = nullptr;
    // Position tools.
    QSlider* position_fill_alpha_slider = nullptr;
    QLabel* position_fill_alpha_label = nullptr;
    QCheckBox* position_show_labels_cb = nullptr;
    // Note.
    QComboBox* predefined_combo = nullptr;
    QTextEdit* content_edit = nullptr;
    WholeSpinBox* font_size_spin = nullptr;
    // The font size's refusal, under its group.
    RefusalLine* font_refusal_line = nullptr;
    QCheckBox* bold_cb = nullptr;
    QCheckBox* italic_cb = nullptr;
    QCheckBox* bg_enabled_cb = nullptr;
    QGroupBox* bg_group = nullptr;
    QButtonGroup* bg_color_group = nullptr;
    QString selected_bg_color;
    QSlider* alpha_slider = nullptr;
    QLabel* alpha_label = nullptr;
    QCheckBox* border_cb = nullptr;
    // Fibonacci.
    std::vector<double> selected_levels;
    std::vector<std::pair<double, QCheckBox*>> level_checkboxes;
    std::vector<std::pair<FibZone, QCheckBox*>> fill_checkboxes;

    // Shows the confirmation of save_as_default (a message box; tests replace it).
    std::function<void(QWidget* parent, const QString& title, const QString& text)> show_information;

signals:
    void delete_requested();

private:
    // The font size's typing finished by the rule and no size a refusal brought back standing in
    // it: what the confirm may take.
    bool _typed_fields_stand();
    void _fill_from_defaults();
    void _build_color_row(QVBoxLayout* layout);
    void _build_rectangle_section(QVBoxLayout* layout);
    void _build_position_section(QVBoxLayout* layout);
    void _build_note_sections(QVBoxLayout* layout);
    void _build_fibonacci_section(QVBoxLayout* layout);
    void _build_button_row(QVBoxLayout* layout);
    void _update_fill_visibility();
    // The values both operations write, by type, in write order.
    void _collect(PropertyRecord& into, bool for_default) const;
};

// "Long_position" from "long_position": the first letter upper case, the rest lower case.
QString capitalised_type(const QString& obj_type);
// The values of the four swatch-free keys of a position tool, read back from its record.
PropertyRecord position_values(const PropertyRecord& properties);

}  // namespace tessaro::drawing
