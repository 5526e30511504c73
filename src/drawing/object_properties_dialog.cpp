/*
 * Builds a modal form for one drawing, with sections chosen by its type, and moves values between
 * the drawing's property record and the widgets. The constructor fills gaps in a new drawing from
 * the saved defaults, then the section builders read the record, falling back to built-in values.
 * On OK, _collect writes the widgets back into the shared record; saving as default collects into
 * a separate record instead and leaves the form open. Both first pass _typed_fields_stand, which
 * can hold them back over a typed field. Deleting only emits a signal and closes the form as
 * rejected.
 */
#include "drawing/object_properties_dialog.h"

#include "platform/base/number_format.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"
#include "widgets/dialog_buttons.h"
#include "widgets/finish_typed_fields.h"
#include "widgets/refusal_line.h"
#include "widgets/readable_colour.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <cmath>

namespace tessaro::drawing {

namespace {

inline constexpr int DIALOG_MIN_WIDTH_PX = 460;
inline constexpr int DIALOG_SPACING_PX = 12;
inline constexpr int SWATCH_PX = 32;
inline constexpr int BG_SWATCH_PX = 30;
inline constexpr int RECT_ALPHA_DEFAULT = 50;
// Percentages, like the rectangle's opacity, but kept between 5 and 80, so a position's zones can
// be set neither fully clear nor fully solid from this form.
inline constexpr int POSITION_ALPHA_MIN = 5;
inline constexpr int POSITION_ALPHA_MAX = 80;
inline constexpr int POSITION_ALPHA_DEFAULT = 24;
inline constexpr int ALPHA_STEP = 5;
inline constexpr int FONT_SIZE_MIN = 6;
inline constexpr int FONT_SIZE_MAX = 48;
inline constexpr int FONT_SIZE_DEFAULT = 11;
// The font size's longest refusal at the dialog's width, with the size the field keeps.
inline constexpr int FONT_REFUSAL_LINES = 3;
// The note background counts opacity from 0 to 255 and shows the bare number, unlike the percent
// sliders.
inline constexpr int BG_ALPHA_MAX = 255;
inline constexpr int BG_ALPHA_DEFAULT = 220;
// The 17 levels fill two blocks of this grid, nine rows in the first and eight in the second.
inline constexpr int FIB_GRID_ROWS = 9;
inline constexpr auto TP_COLOR_DEFAULT = "#089981";
inline constexpr auto SL_COLOR_DEFAULT = "#F23645";

// Untranslated texts, built once on first use; the combo box translates them as it is filled and
// puts a prompt before them, so text 0 is entry 1.
const QStringList& predefined_texts() {
    static const QStringList texts = {
        QStringLiteral("Mua"),           QStringLiteral("Bán"),         QStringLiteral("Chờ mua"),
        QStringLiteral("Chờ bán"),       QStringLiteral("Engulfing"),   QStringLiteral("Tweezer"),
        QStringLiteral("Inside Bar"),    QStringLiteral("Vùng mua"),    QStringLiteral("Vùng bán"),
        QStringLiteral("Vùng nguy hiểm"), QStringLiteral("Vùng tích lũy"), QStringLiteral("Hỗ trợ"),
        QStringLiteral("Kháng cự"),      QStringLiteral("BOS"),         QStringLiteral("CHoCH"),
        QStringLiteral("Order Block"),   QStringLiteral("FVG"),         QStringLiteral("Target"),
        QStringLiteral("Stop Loss"),     QStringLiteral("Take Profit"), QStringLiteral("Theo dõi"),
        QStringLiteral("Cảnh báo"),
    };
    return texts;
}

// A stored number as a slider value, clamped first so that no value overflows; a value that is
// no number gives the fallback.
int slider_value(const QVariant& value, int fallback, int low, int high) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Infinity and NaN take the fallback too, since clamping would let NaN through to a cast that
    // is undefined for it. With range 5 to 80, a stored 24.9 gives 24, 300 gives 80, the text "40"
    // gives 40 and "abc" gives the fallback.
    if (!value.isValid() || !ok || !std::isfinite(number)) return fallback;
    return static_cast<int>(std::trunc(std::clamp(number, double(low), double(high))));
}

// Only an absent key takes the fallback. A stored 0 or empty text is an answer, and it means
// false.
bool stored_bool(const PropertyRecord& record, const char* key, bool fallback) {
    const QVariant value = record.value(QString::fromLatin1(key));
    return value.isValid() ? property_truth(value) : fallback;
}

std::optional<double> as_number(const QVariant& value) {
    // QVariant would convert these as well, reading "0.5" as 0.5 and true as 1; for Fibonacci
    // levels only real numbers count.
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::Bool) return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok) return std::nullopt;
    return number;
}

// Decides which properties a default may fill. Unlike property_truth it does not treat 0 or false
// as empty, so an opacity of 0 or a box switched off survives.
bool empty_value(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return true;
    if (value.typeId() == QMetaType::QString) return value.toString().isEmpty();
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList().isEmpty();
    return false;
}

QString percent_text(int value) { return ui_text(QString::number(value) + QLatin1Char('%')); }

// An opacity slider in steps of 5 with its "<value>%" label beside it, as one row of `layout`.
std::pair<QSlider*, QLabel*> percent_slider(QVBoxLayout* layout, int low, int high, int value, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    // The range goes first: a new QSlider runs from 0 to 99 and would cut a value of 100 down to
    // 99.
    slider->setRange(low, high);
    // Sets the move of one key press and does not round the value: a stored 52 stays 52 until the
    // slider is moved.
    slider->setSingleStep(ALPHA_STEP);
    slider->setValue(value);
    auto* label = new QLabel(percent_text(slider->value()), parent);
    // The label is the connection's context, so the link ends with the label and the lambda cannot
    // outlive the pointer it holds.
    QObject::connect(slider, &QSlider::valueChanged, label, [label](int v) { label->setText(percent_text(v)); });
    auto* row = new QHBoxLayout();
    row->addWidget(slider);
    row->addWidget(label);
    layout->addLayout(row);
    return {slider, label};
}

// One round swatch per colour, in map order, the one named `selected` checked (exact name).
void add_swatches(const std::vector<std::pair<QString, QString>>& colours, const QString& selected, int size_px,
                  const QString& style, QButtonGroup* group, QHBoxLayout* row, QWidget* parent) {
    for (const auto& [name, colour] : colours) {
        auto* button = new QRadioButton(parent);
        button->setFixedSize(size_px, size_px);
        // The object name carries the colour's name; checked_name reads it back when the choice is
        // saved.
        button->setObjectName(name);
        button->setStyleSheet(style.arg(colour));
        group->addButton(button);
        row->addWidget(button);
        // A stored name that is not in the map leaves every swatch unchecked, and _collect then
        // keeps the record's colour as it is.
        if (name == selected) button->setChecked(true);
    }
}

// A button with a fill of its own (the green "Lưu làm mặc định", the red "Xóa"): `colour`'s
// nearest shade under which white words read, a step darker under the pointer and another when
// pressed, so that it reads on any theme's ground and answers the pointer.
QString own_fill_button_style(const char* colour, bool bold) {
    constexpr double HOVER_DARKER = 0.12;
    constexpr double PRESSED_DARKER = 0.25;
    const QColor fill = readable_on(QColor(Qt::white), QColor(QLatin1String(colour)), READABLE_TEXT);
    // Both shades start from the adjusted fill, not the colour passed in, so the white words keep
    // at least the contrast they have on the button at rest.
    const QColor hover = blended(fill, Qt::black, HOVER_DARKER), pressed = blended(fill, Qt::black, PRESSED_DARKER);
    const QString weight = bold ? QStringLiteral(" font-weight: bold;") : QString();
    return QStringLiteral("QPushButton { background-color: %1; color: white; border: 1px solid %3;%4 padding: 0px 14px; }"
                          "QPushButton:hover { background-color: %2; border-color: %2; }"
                          "QPushButton:pressed { background-color: %3; border-color: %3; }")
        .arg(fill.name(), hover.name(), pressed.name(), weight);
}

// A colour swatch's edge (and the chosen one's) in its colour's nearest shade that reads on the
// dialog's ground: a black or white swatch on a ground of its own colour still shows its circle.
QString swatch_edge(const QWidget& dialog, const char* colour) {
    return readable_icon_on(dialog.palette().color(QPalette::Window), QColor(QLatin1String(colour))).name();
}

QString checked_name(const QButtonGroup* group) {
    if (!group) return {};
    const QAbstractButton* button = group->checkedButton();
    return button ? button->objectName() : QString();
}

}  // namespace

// Lowers everything after the first letter, so "rectangle" becomes "Rectangle" and "stopLine"
// would become "Stopline". Used for display only; comparisons use the raw type.
QString capitalised_type(const QString& obj_type) {
    if (obj_type.isEmpty()) return obj_type;
    return obj_type.left(1).toUpper() + obj_type.mid(1).toLower();
}

// Reduces a record to the four keys both position types share. Only a missing value is replaced: a
// record holding nothing but fill_alpha 40 gives 40, labels on and the two built-in colours, while
// a stored false for show_labels stays false.
PropertyRecord position_values(const PropertyRecord& properties) {
    const auto or_default = [&](const char* key, const QVariant& fallback) {
        const QVariant value = properties.value(QString::fromLatin1(key));
        return value.isValid() ? value : fallback;
    };
    return {{QStringLiteral("fill_alpha"), or_default("fill_alpha", POSITION_ALPHA_DEFAULT)},
            {QStringLiteral("show_labels"), or_default("show_labels", true)},
            {QStringLiteral("tp_color"), or_default("tp_color", QString::fromLatin1(TP_COLOR_DEFAULT))},
            {QStringLiteral("sl_color"), or_default("sl_color", QString::fromLatin1(SL_COLOR_DEFAULT))}};
}

// Must stay in ascending order, because each neighbouring pair forms a fill zone: 17 levels give
// 16 zones. Stored levels are matched to these by exact equality, so altering a number here
// unlinks it from drawings that hold the old one.
const std::vector<double>& ObjectPropertiesDialog::all_levels() {
    static const std::vector<double> levels = {-0.786, -0.618, -0.5, -0.382, -0.236, 0.0,   0.236, 0.382, 0.5,
                                               0.618,  0.786,  1.0,  1.236,  1.382,  1.618, 2.0,   2.618};
    return levels;
}

ObjectPropertiesDialog::ObjectPropertiesDialog(DrawingObjectPtr record, QWidget* parent, bool is_new)
    : QDialog(parent), obj(std::move(record)), is_new_object(is_new), color_map(drawing::color_map()) {
    // Everything below reads and writes through obj, so a null record is replaced by an empty one
    // whose type becomes "unknown". Such a type gets the colour row and the buttons only.
    if (!obj) obj = std::make_shared<DrawingObject>();
    obj_type = obj->type.value_or(QStringLiteral("unknown"));
    // Kept as a replaceable function, so the message box can be swapped for something that does
    // not block.
    show_information = [](QWidget* owner, const QString& title, const QString& text) {
        QMessageBox::information(owner, title, text);
    };
    setWindowTitle(ui_text(QStringLiteral("Properties: ") + capitalised_type(obj_type)));
    setModal(true);
    setMinimumWidth(DIALOG_MIN_WIDTH_PX);
    // Has to come before the sections, which read their starting values from the record once,
    // while they are built.
    if (is_new_object) _fill_from_defaults();

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(DIALOG_SPACING_PX);
    const bool fibonacci = obj_type == QLatin1String("fibonacci");
    if (!fibonacci && !is_position_type(obj_type)) _build_color_row(layout);
    if (obj_type == QLatin1String("rectangle")) _build_rectangle_section(layout);
    if (is_position_type(obj_type)) _build_position_section(layout);
    if (obj_type == QLatin1String("note")) _build_note_sections(layout);
    if (fibonacci) _build_fibonacci_section(layout);
    _build_button_row(layout);
}

void ObjectPropertiesDialog::_fill_from_defaults() {
    // Deliberately on the caller's record: the opener of a new drawing reads the filled values
    // even when the dialog is cancelled.
    const PropertyRecord type_default = defaults.get_default(obj_type);
    // Walks the default's keys only; anything else in the drawing stays untouched. If the default
    // holds a colour and an opacity of 50, a drawing with no colour and opacity 0 takes the colour
    // and keeps its 0.
    for (const auto& [key, value] : type_default.entries())
        if (empty_value(obj->properties.value(key))) obj->properties.set(key, value);
}

void ObjectPropertiesDialog::_build_color_row(QVBoxLayout* layout) {
    layout->addWidget(new QLabel(ui_text("Màu chính:"), this));
    color_group = new QButtonGroup(this);
    color_group->setExclusive(true);
    selected_color = obj->properties.value(QStringLiteral("color"), QStringLiteral("blue")).toString();
    auto* row = new QHBoxLayout();
    // Passing "%1" as the first argument puts that marker back into the text, so the edge colours
    // are fixed here and add_swatches fills in each swatch's own colour later.
    const QString style = QStringLiteral(
        "QRadioButton::indicator { width: 24px; height: 24px; border-radius: 12px; background-color: %1; "
        "border: 2px solid %2; } QRadioButton::indicator:checked { border: 3px solid %3; }")
                              .arg(QStringLiteral("%1"), swatch_edge(*this, "#555555"), swatch_edge(*this, "#FF6600"));
    add_swatches(color_map, selected_color, SWATCH_PX, style, color_group, row, this);
    // Connected after the swatches exist, so the initial check does not run it. A change of swatch
    // toggles two buttons; the one being unchecked is ignored.
    connect(color_group, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* button, bool checked) {
        if (checked) selected_color = button->objectName();
    });
    layout->addLayout(row);
}

void ObjectPropertiesDialog::_build_rectangle_section(QVBoxLayout* layout) {
    layout->addWidget(new QLabel(ui_text("Độ đậm fill:"), this));
    std::tie(fill_alpha_slider, fill_alpha_label) = percent_slider(
        layout, 0, 100, slider_value(obj->properties.value(QStringLiteral("fill_alpha")), RECT_ALPHA_DEFAULT, 0, 100),
        this);
}

void ObjectPropertiesDialog::_build_position_section(QVBoxLayout* layout) {
    layout->addWidget(new QLabel(ui_text("Độ đậm vùng TP / SL:"), this));
    // A stored value outside the limits is shown at the nearer one, and OK writes that back: an
    // opacity of 2 opens as 5 and is saved as 5.
    std::tie(position_fill_alpha_slider, position_fill_alpha_label) =
        percent_slider(layout, POSITION_ALPHA_MIN, POSITION_ALPHA_MAX,
                       slider_value(obj->properties.value(QStringLiteral("fill_alpha")), POSITION_ALPHA_DEFAULT,
                                    POSITION_ALPHA_MIN, POSITION_ALPHA_MAX),
                       this);
    position_show_labels_cb = new QCheckBox(ui_text("Hiển thị Entry / TP / SL và R:R"), this);
    position_show_labels_cb->setChecked(stored_bool(obj->properties, "show_labels", true));
    layout->addWidget(position_show_labels_cb);
    auto* hint = new QLabel(ui_text("Kéo các ô vuông xanh trên biểu đồ để chỉnh Entry, TP, SL và chiều rộng vùng."), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color:%1; font-size:11px;").arg(readable_on_window(*this, "#777777")));
    layout->addWidget(hint);
}

void ObjectPropertiesDialog::_build_note_sections(QVBoxLayout* layout) {
    const PropertyRecord& record = obj->properties;
    layout->addWidget(new QLabel(ui_text("Nội dung ghi chú:"), this));
    predefined_combo = new QComboBox(this);
    predefined_combo->setMinimumHeight(36);
    // Entry 0 is the prompt, which insert_predefined_text skips.
    predefined_combo->addItems(ui_text_list(QStringList{QStringLiteral("— Chọn nhanh —")} + predefined_texts()));
    layout->addWidget(predefined_combo);
    content_edit = new QTextEdit(this);
    content_edit->setMaximumHeight(80);
    content_edit->setPlainText(record.value(QStringLiteral("content"), QString()).toString());
    layout->addWidget(content_edit);
    // The activated signal comes from the user's choice alone, so filling the box does not
    // overwrite the stored content, and picking the same entry again inserts it again.
    connect(predefined_combo, &QComboBox::activated, this, [this] { insert_predefined_text(); });

    auto* font_group = new QGroupBox(ui_text("Font chữ"), this);
    auto* font_layout = new QHBoxLayout(font_group);
    font_layout->setSpacing(15);
    font_layout->addWidget(new QLabel(ui_text("Cỡ chữ:"), font_group));
    font_size_spin = new WholeSpinBox(font_group);
    font_size_spin->set_field_name(QStringLiteral("Cỡ chữ"));
    // The field has taken back the size it held before the typing: one the trader did not type.
    connect(font_size_spin, &WholeSpinBox::refused, this, [this](const QString& message) {
        // The refusal line is created further down. The lambda reads the member when the signal
        // arrives, and by the time anyone can type it is set.
        font_refusal_line->tell(message, font_size_spin, RefusalLine::FieldHolds::TakenBack);
    });
    font_size_spin->setRange(FONT_SIZE_MIN, FONT_SIZE_MAX);
    // Fitted to the field's limits beforehand: a stored 72 opens as 48, a missing size as 11.
    font_size_spin->setValue(
        slider_value(record.value(QStringLiteral("font_size")), FONT_SIZE_DEFAULT, FONT_SIZE_MIN, FONT_SIZE_MAX));
    font_size_spin->setSuffix(ui_text(" pt"));
    font_size_spin->setMinimumWidth(80);
    font_layout->addWidget(font_size_spin);
    bold_cb = new QCheckBox(ui_text("Đậm (B)"), font_group);
    bold_cb->setChecked(stored_bool(record, "font_bold", false));
    font_layout->addWidget(bold_cb);
    italic_cb = new QCheckBox(ui_text("Nghiêng (I)"), font_group);
    italic_cb->setChecked(stored_bool(record, "font_italic", false));
    font_layout->addWidget(italic_cb);
    layout->addWidget(font_group);
    font_refusal_line = new RefusalLine(this, FONT_REFUSAL_LINES);
    layout->addWidget(font_refusal_line);

    bg_enabled_cb = new QCheckBox(ui_text("Hiển thị nền"), this);
    bg_enabled_cb->setChecked(stored_bool(record, "note_bg_enabled", true));
    layout->addWidget(bg_enabled_cb);

    bg_group = new QGroupBox(ui_text("Tùy chọn nền"), this);
    auto* bg_layout = new QVBoxLayout(bg_group);
    bg_layout->addWidget(new QLabel(ui_text("Màu nền:"), bg_group));
    auto* bg_color_layout = new QHBoxLayout();
    bg_color_group = new QButtonGroup(this);
    bg_color_group->setExclusive(true);
    selected_bg_color = record.value(QStringLiteral("note_bg_color"), QStringLiteral("white")).toString();
    const QString style = QStringLiteral(
        "QRadioButton::indicator { width: 20px; height: 20px; border-radius: 10px; background-color: %1; "
        "border: 2px solid %2; } QRadioButton::indicator:checked { border: 3px solid %3; }")
                              .arg(QStringLiteral("%1"), swatch_edge(*this, "#666666"), swatch_edge(*this, "#FF6600"));
    add_swatches(color_map, selected_bg_color, BG_SWATCH_PX, style, bg_color_group, bg_color_layout, bg_group);
    bg_layout->addLayout(bg_color_layout);
    auto* alpha_layout = new QHBoxLayout();
    alpha_layout->addWidget(new QLabel(ui_text("Độ mờ nền:"), bg_group));
    alpha_slider = new QSlider(Qt::Horizontal, bg_group);
    // Set before the value for the same reason as in percent_slider: the default of 220 would
    // otherwise be cut to 99.
    alpha_slider->setRange(0, BG_ALPHA_MAX);
    alpha_slider->setValue(slider_value(record.value(QStringLiteral("note_bg_alpha")), BG_ALPHA_DEFAULT, 0, BG_ALPHA_MAX));
    alpha_layout->addWidget(alpha_slider);
    alpha_label = new QLabel(ui_text(QString::number(alpha_slider->value())), bg_group);
    alpha_layout->addWidget(alpha_label);
    connect(alpha_slider, &QSlider::valueChanged, alpha_label,
            [label = alpha_label](int value) { label->setText(ui_text(QString::number(value))); });
    bg_layout->addLayout(alpha_layout);
    border_cb = new QCheckBox(ui_text("Có viền"), bg_group);
    border_cb->setChecked(stored_bool(record, "note_border", true));
    bg_layout->addWidget(border_cb);
    layout->addWidget(bg_group);

    connect(bg_enabled_cb, &QCheckBox::toggled, bg_group, [group = bg_group](bool checked) { group->setVisible(checked); });
    // The toggled signal reports changes only, so the starting state is applied by hand. Hiding
    // the group keeps its settings, and ticking the box again brings them back as they were.
    bg_group->setVisible(bg_enabled_cb->isChecked());
}

void ObjectPropertiesDialog::_build_fibonacci_section(QVBoxLayout* layout) {
    layout->addWidget(new QLabel(ui_text("Fibo Levels:"), this));
    const QVariant stored = obj->properties.value(QStringLiteral("selected_levels"));
    // A stored empty list is respected and ticks no level; the six standard levels apply only
    // where no list is stored. Entries that are no numbers are dropped.
    if (stored.isValid() && (stored.typeId() == QMetaType::QVariantList)) {
        for (const QVariant& level : stored.toList())
            if (const auto number = as_number(level)) selected_levels.push_back(*number);
    } else {
        selected_levels = {0.0, 0.382, 0.5, 0.618, 0.786, 1.0};
    }
    const std::vector<double>& levels = all_levels();
    auto* grid = new QGridLayout();
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const double level = levels[i];
        // Levels run down the first block and on into the second, each with its box and its Fill
        // box beside it. Index 10, which is 0.786, lands in row 1, column 3, with its fill in
        // column 4; column 2 stays empty between the blocks.
        const int row = static_cast<int>(i) % FIB_GRID_ROWS;
        const int column = 3 * (static_cast<int>(i) / FIB_GRID_ROWS);
        auto* box = new QCheckBox(ui_text(fixed_point_text(level, 3)), this);
        // An exact comparison: a stored 0.61 ticks nothing, and as OK writes only the ticked
        // boxes, it is not in the list saved afterwards.
        box->setChecked(std::find(selected_levels.begin(), selected_levels.end(), level) != selected_levels.end());
        level_checkboxes.emplace_back(level, box);
        grid->addWidget(box, row, column);
        // The last level has no upper neighbour and so opens no zone. Fill boxes start hidden;
        // _update_fill_visibility decides which of them appear.
        if (i + 1 < levels.size()) {
            auto* fill = new QCheckBox(ui_text("Fill"), this);
            fill->setVisible(false);
            fill->setEnabled(false);
            fill_checkboxes.emplace_back(FibZone{level, levels[i + 1]}, fill);
            grid->addWidget(fill, row, column + 1);
        }
    }
    layout->addLayout(grid);
    // Connected once every box is set and listed, so the handler does not run on a half-built
    // grid.
    for (const auto& [level, box] : level_checkboxes)
        connect(box, &QCheckBox::toggled, this, [this] { _update_fill_visibility(); });

    // Zones match by both ends and in order: [0.5, 0.618] ticks its box, [0.618, 0.5] or a list of
    // another length does not.
    const QVariantList zones = obj->properties.value(QStringLiteral("fill_zones")).toList();
    for (const auto& [zone, box] : fill_checkboxes) {
        for (const QVariant& saved : zones) {
            const QVariantList pair = saved.toList();
            if (pair.size() != 2) continue;
            const auto low = as_number(pair[0]);
            const auto high = as_number(pair[1]);
            if (low && high && *low == zone.first && *high == zone.second) box->setChecked(true);
        }
    }
    // Follows the restoring of the zones, so that a saved zone whose levels are not both ticked is
    // unticked again. In the other order it would stay ticked while hidden, and be saved.
    _update_fill_visibility();
}

void ObjectPropertiesDialog::_update_fill_visibility() {
    std::vector<double> checked;
    for (const auto& [level, box] : level_checkboxes)
        if (box->isChecked()) checked.push_back(level);
    const auto has = [&](double level) { return std::find(checked.begin(), checked.end(), level) != checked.end(); };
    for (const auto& [zone, box] : fill_checkboxes) {
        const bool usable = has(zone.first) && has(zone.second);
        box->setVisible(usable);
        box->setEnabled(usable);
        // _collect looks at the tick alone, not at visibility, so a hidden box must not keep it.
        // Ticking the level again therefore brings the zone back unfilled.
        if (!usable) box->setChecked(false);
    }
}

void ObjectPropertiesDialog::_build_button_row(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout();
    auto* save_button = new QPushButton(ui_text("Lưu làm mặc định"), this);
    save_button->setStyleSheet(own_fill_button_style("#4CAF50", false));
    mark_dialog_button(save_button, DialogButtonRole::Other);
    connect(save_button, &QPushButton::clicked, this, [this] { save_as_default(); });
    row->addWidget(save_button);
    row->addStretch();
    auto* ok_button = new QPushButton(ui_text("OK"), this);
    mark_dialog_button(ok_button, DialogButtonRole::Confirm);
    connect(ok_button, &QPushButton::clicked, this, [this] { accept(); });
    row->addWidget(ok_button);
    auto* cancel_button = new QPushButton(ui_text("Hủy"), this);
    mark_dialog_button(cancel_button, DialogButtonRole::Other);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel_button);
    auto* delete_button = new QPushButton(ui_text("Xóa"), this);
    delete_button->setStyleSheet(own_fill_button_style("red", true));
    mark_dialog_button(delete_button, DialogButtonRole::Other);
    connect(delete_button, &QPushButton::clicked, this, [this] { delete_object(); });
    row->addWidget(delete_button);
    layout->addLayout(row);
}

void ObjectPropertiesDialog::insert_predefined_text() {
    const QString text = predefined_combo->currentText().trimmed();
    // Replaces the whole note rather than adding to it.
    if (!text.isEmpty() && predefined_combo->currentIndex() > 0) content_edit->setPlainText(text);
}

// Copies the widgets into a record. For a drawing it updates the existing properties; for a
// default it starts from an empty record and leaves out what belongs to one drawing, such as a
// note's text. Sections the type does not have are skipped, by type or by their null widgets.
void ObjectPropertiesDialog::_collect(PropertyRecord& into, bool for_default) const {
    // With no swatch checked the key is left alone, so a colour name the map does not know
    // survives an OK.
    if (color_group && color_group->checkedButton()) into.set(QStringLiteral("color"), checked_name(color_group));
    if (obj_type == QLatin1String("note")) {
        if (!for_default) into.set(QStringLiteral("content"), content_edit->toPlainText().trimmed());
        const bool background = bg_enabled_cb->isChecked();
        into.set(QStringLiteral("note_bg_enabled"), background);
        if (background) {
            if (bg_color_group && bg_color_group->checkedButton())
                into.set(QStringLiteral("note_bg_color"), checked_name(bg_color_group));
            into.set(QStringLiteral("note_bg_alpha"), alpha_slider->value());
            into.set(QStringLiteral("note_border"), border_cb->isChecked());
        } else if (!for_default) {
            // Without a background the drawing loses these three keys, and the form falls back to
            // white, 220 and a border when it opens again. A default record starts empty and has
            // nothing to remove.
            into.remove(QStringLiteral("note_bg_color"));
            into.remove(QStringLiteral("note_bg_alpha"));
            into.remove(QStringLiteral("note_border"));
        }
        into.set(QStringLiteral("font_size"), font_size_spin->value());
        into.set(QStringLiteral("font_bold"), bold_cb->isChecked());
        into.set(QStringLiteral("font_italic"), italic_cb->isChecked());
    }
    if (obj_type == QLatin1String("rectangle") && fill_alpha_slider)
        into.set(QStringLiteral("fill_alpha"), fill_alpha_slider->value());
    if (is_position_type(obj_type)) {
        if (position_fill_alpha_slider) into.set(QStringLiteral("fill_alpha"), position_fill_alpha_slider->value());
        if (position_show_labels_cb) into.set(QStringLiteral("show_labels"), position_show_labels_cb->isChecked());
        // The form has no widgets for these two colours, so a default takes them from the drawing,
        // or from the built-in pair where the drawing has none.
        if (for_default) {
            const PropertyRecord values = position_values(obj->properties);
            into.set(QStringLiteral("tp_color"), values.value(QStringLiteral("tp_color")));
            into.set(QStringLiteral("sl_color"), values.value(QStringLiteral("sl_color")));
        }
    }
    if (obj_type == QLatin1String("fibonacci")) {
        if (!level_checkboxes.empty()) {
            // Follows the order of all_levels, so the list is ascending. With nothing ticked an
            // empty list is stored, which reopens as no levels and not as the standard six.
            QVariantList levels;
            for (const auto& [level, box] : level_checkboxes)
                if (box->isChecked()) levels.append(level);
            into.set(QStringLiteral("selected_levels"), levels);
        }
        if (!fill_checkboxes.empty()) {
            // Each pair is wrapped in a QVariant so that it is added as one element, giving [[0.5,
            // 0.618]]. Appending the bare list would splice in two loose numbers, which the
            // reading side skips.
            QVariantList zones;
            for (const auto& [zone, box] : fill_checkboxes)
                if (box->isChecked()) zones.append(QVariant(QVariantList{zone.first, zone.second}));
            into.set(QStringLiteral("fill_zones"), zones);
        }
    }
}

bool ObjectPropertiesDialog::_typed_fields_stand() {
    // Typing still in progress is finished first, so that a refusal raised by that step is already
    // on the line when it is asked. Only notes have the line; for other types it is null.
    return finish_typed_fields(*this) && !(font_refusal_line && font_refusal_line->holds_back_confirm());
}

void ObjectPropertiesDialog::accept() {
    // Returning here leaves the form open and the record unchanged.
    if (!_typed_fields_stand()) return;
    // Has to run before the position defaults are taken, since those are read from the record just
    // updated. Its fill_alpha then comes from the slider and is a whole number, as
    // save_position_defaults requires.
    _collect(obj->properties, false);
    // Every OK on a position tool makes its values the default of both position types.
    if (is_position_type(obj_type)) defaults.save_position_defaults(position_values(obj->properties));
    QDialog::accept();
}

void ObjectPropertiesDialog::save_as_default() {
    if (!_typed_fields_stand()) return;
    // A fresh record keeps the drawing itself unchanged. It replaces the type's stored default
    // whole, so a note saved with its background off stores no background colour, opacity or
    // border.
    PropertyRecord record;
    _collect(record, true);
    if (is_position_type(obj_type))
        defaults.save_position_defaults(record);
    else
        defaults.save_default(obj_type, record);
    // Reached only after the save has returned; an empty function means no message.
    if (show_information)
        show_information(this, ui_text("Thành công"),
                         ui_text(QStringLiteral("Đã lưu cấu hình mặc định cho ") + capitalised_type(obj_type)));
}

void ObjectPropertiesDialog::delete_object() {
    // Emitted while the form is still open, so directly connected receivers act before it closes.
    // The Rejected result keeps the opener from taking this for an OK, and nothing is collected
    // from the widgets.
    emit delete_requested();
    done(QDialog::Rejected);
}

}  // namespace tessaro::drawing
