// A note's font size typed key by key in its properties dialog, opened from the chart of the real
// window: a whole number of points in its range is what the note keeps; a mark ("12.5", "12,5") or
// a size outside 6 to 48 is refused by name and never brought to the nearest end; OK or "Lưu làm
// mặc định" clicked while the field still holds a text it refuses confirms nothing, the dialog
// staying open with the field selected.
#include "chart_window_fixtures.h"
#include "typed_fields.h"

#include "drawing/chart_drawing_manager.h"
#include "drawing/object_properties_dialog.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"
#include "widgets/refusal_line.h"

#include <QPushButton>
#include <QSpinBox>

namespace tessaro::test {
namespace {

using drawing::ObjectPropertiesDialog;

QString u(const char* s) { return QString::fromUtf8(s); }

QPushButton* button_named(QWidget& dialog, const char* text) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == ui_text(u(text))) return button;
    return nullptr;
}

class NoteFontSizeTest : public PromptedChartWindowTest<RecordedWarnings> {
protected:
    // A note on the chart of the window in `language`; its manager.
    drawing::ChartDrawingManager* note_in(const char* language, drawing::DrawingObjectPtr& note) {
        ChartsWindow& w = shown_on_two_days(QStringLiteral("[Settings]\nui_language = %1\n").arg(QString::fromLatin1(language)));
        if (w.chart_list().empty()) return nullptr;
        auto* manager = dynamic_cast<drawing::ChartDrawingManager*>(w.chart_list().back()->drawing_manager());
        if (!manager) return nullptr;
        note = manager->add_object(QStringLiteral("note"), {QVariant(QPointF(20, 2000.0))}, std::nullopt, std::nullopt,
                                   {{QStringLiteral("content"), QStringLiteral("Vùng mua")}});
        return note ? manager : nullptr;
    }
};

TEST_F(NoteFontSizeTest, AWholeSizeInRangeIsKeptAndAnyOtherTextIsRefusedByName) {
    const struct {
        const char* typed;
        int kept;
        bool refused;
    } cases[] = {{"14", 14, false}, {"12.5", 11, true}, {"12,5", 11, true}, {"60", 11, true}, {"3", 11, true}};
    for (const char* language : {"vi", "en"})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(language) + " \"" + c.typed + "\"");
            drawing::DrawingObjectPtr note;
            drawing::ChartDrawingManager* manager = note_in(language, note);
            ASSERT_NE(manager, nullptr);
            QString typed;
            QString told;
            bool framed = false;
            ASSERT_TRUE(drive_modal<ObjectPropertiesDialog>([&] { manager->edit_object_properties(note); },
                                                            [&](ObjectPropertiesDialog& dialog) {
                                                                typed = type_then_tab(dialog.font_size_spin, u(c.typed));
                                                                told = dialog.font_refusal_line->text();
                                                                framed = dialog.font_refusal_line->refused_field() ==
                                                                         dialog.font_size_spin;
                                                                QTest::mouseClick(button_named(dialog, "OK"), Qt::LeftButton);
                                                            }));
            EXPECT_EQ(note->properties.value(QStringLiteral("font_size")).toInt(), c.kept);
            // Told beside the field, in the dialog's own line, never in a box.
            EXPECT_TRUE(prompts->take().isEmpty());
            if (c.refused) {
                EXPECT_TRUE(framed);
                EXPECT_TRUE(told.contains(ui_text(u("Cỡ chữ")) + ": ")) << told.toStdString();
                EXPECT_TRUE(told.contains(typed)) << told.toStdString();
            } else {
                EXPECT_TRUE(told.isEmpty()) << told.toStdString();
            }
            charts_window.reset();
            flush();
        }
}

TEST_F(NoteFontSizeTest, AConfirmOverARefusedSizeConfirmsNothingAndSelectsTheField) {
    for (const char* button : {"OK", "Lưu làm mặc định"}) {
        SCOPED_TRACE(button);
        drawing::DrawingObjectPtr note;
        drawing::ChartDrawingManager* manager = note_in("vi", note);
        ASSERT_NE(manager, nullptr);
        bool open = false, selected = false;
        int informed = 0;
        QString told;
        ASSERT_TRUE(drive_modal<ObjectPropertiesDialog>(
            [&] { manager->edit_object_properties(note); },
            [&](ObjectPropertiesDialog& dialog) {
                dialog.show_information = [&](QWidget*, const QString&, const QString&) { ++informed; };
                type_keys(dialog.font_size_spin, QStringLiteral("12.5"));
                QTest::mouseClick(button_named(dialog, button), Qt::LeftButton);
                settle();
                told = dialog.font_refusal_line->text();
                open = dialog.isVisible();
                selected = dialog.font_size_spin->hasFocus() &&
                           dialog.font_size_spin->findChild<QLineEdit*>()->selectedText() == QStringLiteral("11");
            }));
        EXPECT_TRUE(open);
        EXPECT_TRUE(selected);
        EXPECT_EQ(informed, 0) << "no default stored";
        EXPECT_TRUE(prompts->take().isEmpty());
        EXPECT_TRUE(told.contains(u("Cỡ chữ: \"12.5\""))) << told.toStdString();
        EXPECT_EQ(note->properties.value(QStringLiteral("font_size")).toInt(), 11);
        charts_window.reset();
        flush();
    }
}

}  // namespace
}  // namespace tessaro::test
