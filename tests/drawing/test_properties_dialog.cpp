/*
 * Opens the properties dialog on drawing records made for each test, works its controls directly,
 * and checks what accepting, rejecting, saving as default and deleting leave behind. The controls
 * take their values from the record when the dialog is built, and accepting writes them back.
 * Saving as default goes to the defaults store and leaves the record alone. Opening a record as
 * new fills in its missing values at once, while an existing one stays unchanged until it is
 * accepted. The last test reaches the same dialog through the note draft.
 */
#include "drawing/note_draft_dialog.h"
#include "drawing/object_properties_dialog.h"
#include "drawing_fixtures.h"
#include "support/ui_language.h"
#include "widgets/decimal_field.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

namespace tessaro::test {
namespace {

using drawing::ObjectPropertiesDialog;
using drawing::PropertyRecord;

// The helpers are static and share only last_message, which keeps its text from one use to the
// next. A test should read it right after the action that sets it.
class PropertiesDialogTest : public DefaultsStoreTest {
protected:
    // The dialog has no parent, so the returned pointer is its only owner. It is neither shown nor
    // run here; a test that needs real visibility calls show() itself.
    static std::unique_ptr<ObjectPropertiesDialog> open(const drawing::DrawingObjectPtr& obj, bool is_new = false) {
        auto dialog = std::make_unique<ObjectPropertiesDialog>(obj, nullptr, is_new);
        // Replaces the message box, which would otherwise wait for a click, and keeps title and
        // text joined by a bar for the test to compare.
        dialog->show_information = [](QWidget*, const QString& title, const QString& text) {
            last_message = title + " | " + text;
        };
        return dialog;
    }
    static std::vector<QString> checked_levels(const ObjectPropertiesDialog& dialog) {
        std::vector<QString> out;
        for (const auto& [level, box] : dialog.level_checkboxes)
            if (box->isChecked()) out.push_back(box->text());
        return out;
    }
    static std::vector<std::pair<double, double>> visible_fills(const ObjectPropertiesDialog& dialog) {
        std::vector<std::pair<double, double>> out;
        for (const auto& [zone, box] : dialog.fill_checkboxes)
            if (!box->isHidden()) out.push_back(zone);
        return out;
    }
    static inline QString last_message;
};

// A section that does not apply is not built, so its pointer stays null and its list empty. Code
// using these members has to check the type or the pointer first.
TEST_F(PropertiesDialogTest, SectionsFollowTheType) {
    struct Case {
        const char* type;
        bool colour, rectangle, position, note, fibonacci;
    };
    const Case cases[] = {
        {"rectangle", true, true, false, false, false},     {"note", true, false, false, true, false},
        {"fibonacci", false, false, false, false, true},    {"long_position", false, false, true, false, false},
        {"short_position", false, false, true, false, false}, {"line", true, false, false, false, false},
        {"circle_marker", true, false, false, false, false}, {"unknown", true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto dialog = open(make_drawing(c.type));
        EXPECT_EQ(dialog->color_group != nullptr, c.colour);
        EXPECT_EQ(dialog->fill_alpha_slider != nullptr, c.rectangle);
        EXPECT_EQ(dialog->position_fill_alpha_slider != nullptr, c.position);
        EXPECT_EQ(dialog->content_edit != nullptr, c.note);
        EXPECT_EQ(!dialog->level_checkboxes.empty(), c.fibonacci);
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(dialog->minimumWidth(), 460);
    }
    auto untyped = open(std::make_shared<drawing::DrawingObject>());
    EXPECT_EQ(untyped->obj_type, "unknown");
    EXPECT_EQ(untyped->windowTitle(), "Properties: Unknown");
    // Only the first letter of the type is raised in the title; the underscore stays.
    EXPECT_EQ(open(make_drawing("long_position"))->windowTitle(), "Properties: Long_position");
}

// The stored colour has to equal a swatch name letter for letter, so "Pink" checks nothing. A
// record without a colour starts on blue.
TEST_F(PropertiesDialogTest, ColourRowChecksTheStoredNameExactly) {
    struct Case {
        QVariant stored;
        const char* checked;  // "" for none
    };
    const Case cases[] = {{QVariant(), "blue"}, {QStringLiteral("pink"), "pink"}, {QStringLiteral("Pink"), ""},
                          {QStringLiteral("#123456"), ""}};
    for (const Case& c : cases) {
        auto obj = make_drawing("line");
        // An invalid variant stands for a record without the key, so nothing is set.
        if (c.stored.isValid()) obj->properties.set("color", c.stored);
        auto dialog = open(obj);
        const QList<QAbstractButton*> swatches = dialog->color_group->buttons();
        ASSERT_EQ(swatches.size(), 9);
        QStringList names;
        for (auto* swatch : swatches) {
            names << swatch->objectName();
            EXPECT_EQ(swatch->size(), QSize(32, 32));
        }
        EXPECT_EQ(names, QStringList({"black", "white", "blue", "red", "green", "orange", "purple", "brown", "pink"}));
        const QAbstractButton* checked = dialog->color_group->checkedButton();
        EXPECT_EQ(checked ? checked->objectName() : QString(), QString::fromLatin1(c.checked));
        dialog->accept();
        // With a swatch checked, accepting writes its name, so a record without a colour ends up
        // with blue. With none checked, "#123456" has to survive the accept.
        const QVariant written = checked ? QVariant(checked->objectName()) : c.stored;
        EXPECT_EQ(obj->properties.value("color"), written) << "an unchecked row leaves the colour as it was";
    }
}

// The rectangle slider runs from 0 to 100 and starts at 50, the one for position tools runs from 5
// to 80 and starts at 24. A stored 130 shows as 100, a 3 as 5, a 95 as 80, and 37.9 loses its
// fraction.
TEST_F(PropertiesDialogTest, SlidersClampStoredValuesAndOkWritesTheClampedValue) {
    struct Case {
        const char* type;
        QVariant stored;
        int shown;
    };
    const Case cases[] = {{"rectangle", QVariant(), 50}, {"rectangle", 130, 100}, {"rectangle", -4, 0},
                          {"long_position", QVariant(), 24}, {"long_position", 3, 5}, {"short_position", 95, 80},
                          {"long_position", 37.9, 37}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.stored.toString().toStdString());
        auto obj = make_drawing(c.type);
        if (c.stored.isValid()) obj->properties.set("fill_alpha", c.stored);
        auto dialog = open(obj);
        // Only one of the two sliders exists for a given type, and the other pointer is null.
        QSlider* slider = dialog->fill_alpha_slider ? dialog->fill_alpha_slider : dialog->position_fill_alpha_slider;
        QLabel* label = dialog->fill_alpha_label ? dialog->fill_alpha_label : dialog->position_fill_alpha_label;
        EXPECT_EQ(slider->value(), c.shown);
        EXPECT_EQ(label->text(), QString::number(c.shown) + "%");
        EXPECT_EQ(slider->singleStep(), 5);
        dialog->accept();
        // Nobody moved the slider, yet the record now holds the limited value: a stored 130 has
        // become 100.
        EXPECT_EQ(obj->properties.value("fill_alpha").toInt(), c.shown);
    }
}

TEST_F(PropertiesDialogTest, KeyboardStepMovesTheRectangleSliderByFive) {
    auto dialog = open(make_drawing("rectangle"));
    dialog->fill_alpha_slider->setFocus();
    // Nothing is stored, so the slider starts at 50 and one key press adds its single step of 5.
    // The label has to follow without the dialog being accepted.
    QTest::keyClick(dialog->fill_alpha_slider, Qt::Key_Right);
    EXPECT_EQ(dialog->fill_alpha_slider->value(), 55);
    EXPECT_EQ(dialog->fill_alpha_label->text(), "55%");
}

// Opening a record as new writes defaults into it straight away, and rejecting does not take them
// back. Values of 0 and false count as set and stay, while a null content becomes an empty text
// and the absent note_bg_alpha becomes 220.
TEST_F(PropertiesDialogTest, NewObjectFillKeepsZeroAndFalseAndSurvivesCancel) {
    auto obj = make_drawing("rectangle", {{"fill_alpha", 0}, {"color", QString()}});
    auto dialog = open(obj, true);
    EXPECT_EQ(dialog->fill_alpha_slider->value(), 0);
    dialog->reject();
    EXPECT_EQ(obj->properties.value("fill_alpha").toInt(), 0);
    EXPECT_EQ(obj->properties.value("color").toString(), "blue");

    auto note = make_drawing("note", {{"note_border", false}, {"content", QVariant::fromValue(nullptr)}});
    auto note_dialog = open(note, true);
    EXPECT_FALSE(note_dialog->border_cb->isChecked());
    EXPECT_EQ(note->properties.value("content").toString(), "");
    EXPECT_EQ(note->properties.value("note_bg_alpha").toInt(), 220);

    auto existing = make_drawing("rectangle", {{"color", QString()}});
    // A copy of the record, since the dialog works on the same object. Opened as existing, it must
    // come out of a reject unchanged.
    const PropertyRecord before = existing->properties;
    open(existing)->reject();
    EXPECT_EQ(existing->properties, before);
}

TEST_F(PropertiesDialogTest, NoteSectionDefaultsAndQuickTexts) {
    auto obj = make_drawing("note");
    auto dialog = open(obj);
    // The checks on bg_group use isVisible, which is true only for a widget inside a window that
    // is shown.
    dialog->show();
    EXPECT_EQ(dialog->content_edit->toPlainText(), "");
    EXPECT_EQ(dialog->font_size_spin->value(), 11);
    EXPECT_EQ(dialog->font_size_spin->minimum(), 6);
    EXPECT_EQ(dialog->font_size_spin->maximum(), 48);
    EXPECT_FALSE(dialog->bold_cb->isChecked());
    EXPECT_FALSE(dialog->italic_cb->isChecked());
    EXPECT_TRUE(dialog->bg_enabled_cb->isChecked());
    EXPECT_TRUE(dialog->bg_group->isVisible());
    EXPECT_EQ(dialog->bg_color_group->checkedButton()->objectName(), "white");
    EXPECT_EQ(dialog->alpha_slider->value(), 220);
    EXPECT_EQ(dialog->alpha_label->text(), "220");
    EXPECT_TRUE(dialog->border_cb->isChecked());
    // One prompt at index 0 and 22 texts after it.
    ASSERT_EQ(dialog->predefined_combo->count(), 23);
    EXPECT_EQ(dialog->predefined_combo->itemText(0), "— Chọn nhanh —");

    dialog->content_edit->setPlainText("something");
    // The prompt is not a text to insert, so choosing it leaves the note as it was.
    dialog->predefined_combo->setCurrentIndex(0);
    dialog->insert_predefined_text();
    EXPECT_EQ(dialog->content_edit->toPlainText(), "something");
    dialog->predefined_combo->setCurrentIndex(8);
    // Setting the index in code does not emit activated, which Qt sends for a choice made by the
    // user, so the test sends it. The chosen text replaces the whole content and is not added to
    // it.
    emit dialog->predefined_combo->activated(8);
    EXPECT_EQ(dialog->content_edit->toPlainText(), "Vùng mua");

    dialog->bg_enabled_cb->setChecked(false);
    EXPECT_FALSE(dialog->bg_group->isVisible());
    dialog->alpha_slider->setValue(100);
    EXPECT_EQ(dialog->alpha_label->text(), "100");
}

TEST_F(PropertiesDialogTest, QuickTextsAreInsertedTranslatedInEnglish) {
    // The language is set before the dialog is opened, so that its list is filled in English.
    set_ui_language("en");
    auto dialog = open(make_drawing("note"));
    dialog->predefined_combo->setCurrentIndex(1);
    dialog->insert_predefined_text();
    EXPECT_EQ(dialog->content_edit->toPlainText(), dialog->predefined_combo->itemText(1));
    EXPECT_EQ(dialog->predefined_combo->itemText(1), "Buy");
    // Other tests here compare Vietnamese texts, so the language has to be set back. The checks
    // above do not stop the test when they fail, so this line is still reached.
    set_ui_language("vi");
}

// Accepting trims the space around the text but keeps the line break inside it. With the
// background off, its colour, opacity and border keys are removed from the record, not just
// ignored. A font size of 99 is limited to 48.
TEST_F(PropertiesDialogTest, AcceptedNoteWritesStrippedTextAndDropsBackgroundKeysWhenOff) {
    auto obj = make_drawing("note", {{"note_bg_color", QStringLiteral("red")}, {"note_bg_alpha", 10},
                                     {"note_border", true}, {"font_size", 99}});
    auto dialog = open(obj);
    dialog->content_edit->setPlainText("\n  line one\nline two \t\n");
    dialog->bg_enabled_cb->setChecked(false);
    dialog->bold_cb->setChecked(true);
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The order counts: font_size keeps the place it had in the record, and the keys new to it
    // follow in the order they were written.
    EXPECT_EQ(obj->properties.keys(), QStringList({"font_size", "color", "content", "note_bg_enabled", "font_bold", "font_italic"}));
    EXPECT_EQ(obj->properties.value("content").toString(), "line one\nline two");
    EXPECT_EQ(obj->properties.value("font_size").toInt(), 48);
    EXPECT_TRUE(obj->properties.value("font_bold").toBool());

    auto with_bg = make_drawing("note");
    auto second = open(with_bg);
    // Text made of blanks alone is stored as empty.
    second->content_edit->setPlainText("   \n ");
    second->bg_color_group->button(-2)->setChecked(true);  // the first swatch: black
    second->accept();
    EXPECT_EQ(with_bg->properties.value("content").toString(), "");
    EXPECT_EQ(with_bg->properties.value("note_bg_color").toString(), "black");
    // The background was left on, so its keys are written even though the record had none of them;
    // opacity and border take their defaults.
    EXPECT_EQ(with_bg->properties.value("note_bg_alpha").toInt(), 220);
    EXPECT_TRUE(with_bg->properties.value("note_border").toBool());
}

// A fill box belongs to two neighbouring levels, so 17 levels give 16 boxes, and box i spans
// levels i and i + 1. It is visible only while both levels are checked. With 0.236 off by default,
// the two zones touching it are hidden although 0 and 0.382 are checked.
TEST_F(PropertiesDialogTest, FibonacciFillBoxesFollowTheirTwoLevels) {
    auto obj = make_drawing("fibonacci");
    auto dialog = open(obj);
    ASSERT_EQ(dialog->level_checkboxes.size(), 17u);
    ASSERT_EQ(dialog->fill_checkboxes.size(), 16u);
    EXPECT_EQ(dialog->level_checkboxes.front().second->text(), "-0.786");
    EXPECT_EQ(checked_levels(*dialog), (std::vector<QString>{"0.000", "0.382", "0.500", "0.618", "0.786", "1.000"}));
    using Zones = std::vector<std::pair<double, double>>;
    EXPECT_EQ(visible_fills(*dialog), (Zones{{0.382, 0.5}, {0.5, 0.618}, {0.618, 0.786}, {0.786, 1.0}}));

    QCheckBox* fill_05 = dialog->fill_checkboxes[8].second;  // 0.5 to 0.618
    ASSERT_EQ(dialog->fill_checkboxes[8].first, std::make_pair(0.5, 0.618));
    fill_05->setChecked(true);
    // Level 0.500 borders two zones, so clearing it hides both the one from 0.382 and the one to
    // 0.618. It also unchecks and disables the latter, so a hidden box cannot carry a zone into
    // the record.
    dialog->level_checkboxes[8].second->setChecked(false);  // 0.500
    EXPECT_EQ(visible_fills(*dialog), (Zones{{0.618, 0.786}, {0.786, 1.0}}));
    EXPECT_FALSE(fill_05->isChecked());
    EXPECT_FALSE(fill_05->isEnabled());
    dialog->level_checkboxes[8].second->setChecked(true);
    // Checking the level again makes its zone available but does not bring back the earlier tick.
    EXPECT_FALSE(fill_05->isChecked());
    EXPECT_TRUE(fill_05->isEnabled());
}

TEST_F(PropertiesDialogTest, FibonacciRestoresNeighbourPairsOnlyAndWritesInMapOrder) {
    auto obj = make_drawing("fibonacci",
                            {{"selected_levels", QVariantList{0, 0.382, 0.5, 0.618, 2.618, 0.3}},
                             {"fill_zones", QVariantList{QVariantList{0.5, 0.618}, QVariantList{0.382, 0.618},
                                                         QVariantList{0.0, 0.236}, QStringLiteral("junk")}}});
    auto dialog = open(obj);
    EXPECT_EQ(checked_levels(*dialog), (std::vector<QString>{"0.000", "0.382", "0.500", "0.618", "2.618"}));
    std::vector<std::pair<double, double>> checked_fills;
    for (const auto& [zone, box] : dialog->fill_checkboxes)
        if (box->isChecked()) checked_fills.push_back(zone);
    EXPECT_EQ(checked_fills, (std::vector<std::pair<double, double>>{{0.5, 0.618}}));
    dialog->accept();
    EXPECT_EQ(obj->properties.value("selected_levels").toList(), (QVariantList{0.0, 0.382, 0.5, 0.618, 2.618}));
    EXPECT_EQ(obj->properties.value("fill_zones").toList(), (QVariantList{QVariantList{0.5, 0.618}}));

    // Clearing every level and accepting again must store an empty list, not fall back to the
    // default levels.
    for (auto& [level, box] : dialog->level_checkboxes) box->setChecked(false);
    dialog->accept();
    EXPECT_TRUE(obj->properties.value("selected_levels").toList().isEmpty());
}

// Accepting a position tool also updates the defaults, and for both types, although only a short
// one was edited. The next long tool therefore starts with the same style.
TEST_F(PropertiesDialogTest, OkOnAPositionToolStoresItsValuesForBothTypes) {
    auto obj = make_drawing("short_position", {{"tp_color", QStringLiteral("#00FF00")}, {"show_labels", false}});
    auto dialog = open(obj);
    EXPECT_FALSE(dialog->position_show_labels_cb->isChecked());
    dialog->accept();
    // This store object is created after the accept, so it reads what was really saved.
    drawing::ObjectDefaults defaults;
    for (const char* type : {"long_position", "short_position"}) {
        const PropertyRecord stored = defaults.get_default(type);
        EXPECT_EQ(stored.keys(), QStringList({"tp_color", "sl_color", "fill_alpha", "show_labels"}));
        EXPECT_EQ(stored.value("tp_color").toString(), "#00FF00");
        EXPECT_EQ(stored.value("fill_alpha").toInt(), 24);
        EXPECT_FALSE(stored.value("show_labels").toBool());
    }
}

// The defaults come from the controls and hold only style keys: the note's text is left out, and
// so is a colour where the type has no colour row. The key order is compared as well.
TEST_F(PropertiesDialogTest, SaveAsDefaultStoresTheControlsButNeverTouchesTheRecord) {
    struct Case {
        const char* type;
        QStringList stored_keys;
        const char* message;
    };
    const Case cases[] = {
        {"note",
         {"color", "note_bg_enabled", "note_bg_color", "note_bg_alpha", "note_border", "font_size", "font_bold",
          "font_italic"},
         "Thành công | Đã lưu cấu hình mặc định cho Note"},
        {"fibonacci", {"selected_levels", "fill_zones"}, "Thành công | Đã lưu cấu hình mặc định cho Fibonacci"},
        {"rectangle", {"color", "fill_alpha"}, "Thành công | Đã lưu cấu hình mặc định cho Rectangle"},
        {"arrow_down", {"color"}, "Thành công | Đã lưu cấu hình mặc định cho Arrow_down"},
        {"long_position", {"tp_color", "sl_color", "fill_alpha", "show_labels"},
         "Thành công | Đã lưu cấu hình mặc định cho Long_position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto obj = make_drawing(c.type, {{"content", QStringLiteral("hello")}, {"color", QStringLiteral("red")}});
        // A copy taken before the dialog opens, so the comparison after the reject covers anything
        // that opening, saving or closing might have written.
        const PropertyRecord before = obj->properties;
        auto dialog = open(obj);
        dialog->save_as_default();
        dialog->reject();
        EXPECT_EQ(obj->properties, before);
        EXPECT_EQ(last_message, QString::fromUtf8(c.message));
        EXPECT_EQ(drawing::ObjectDefaults().get_default(c.type).keys(), c.stored_keys);
    }
}

TEST_F(PropertiesDialogTest, DeleteEmitsBeforeClosingRejected) {
    auto dialog = open(make_drawing("line"));
    // Starting at -1 keeps three cases apart: -1 if the signal never came, 0 if it came after the
    // dialog had closed, and 1 if the dialog was still open.
    int result_seen = -1;
    QObject::connect(dialog.get(), &ObjectPropertiesDialog::delete_requested, [&] { result_seen = dialog->isVisible(); });
    // Without this the dialog would not be visible at any time, and the order of signal and
    // closing could not be told.
    dialog->show();
    dialog->delete_object();
    EXPECT_EQ(result_seen, 1);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

// The draft reads its text and colour straight from the controls, so both are current without the
// dialog being accepted.
TEST_F(PropertiesDialogTest, NewNoteDraftGivesTheTextAndTheCheckedColour) {
    drawing::NoteDraftDialog draft(NoteDraft{}, nullptr);
    // The draft gives access to its dialog by reference, so this is used only while the draft
    // exists.
    drawing::ObjectPropertiesDialog& dialog = draft.dialog();
    EXPECT_EQ(dialog.obj_type, "note");
    EXPECT_EQ(draft.selected_color(), "blue");
    dialog.content_edit->setPlainText("  abc ");
    for (QAbstractButton* swatch : dialog.color_group->buttons())
        if (swatch->objectName() == "red") swatch->setChecked(true);
    // The test trims the text itself, so it does not require content_text() to do so.
    EXPECT_EQ(draft.content_text().trimmed(), "abc");
    EXPECT_EQ(draft.selected_color(), "red");
}

}  // namespace
}  // namespace tessaro::test
