/*
 * Tests the object manager dialog, the switching of drawing modes and the tool palette against
 * fake hosts. FakeChartHost gives a chart a FakeDrawingManager whose calls list records operations
 * as text, so tests compare both what was called and in which order. The dialog fills its table
 * from the manager's objects, and its row controls act back on that manager. FakeModesHost holds
 * the state that set_drawing_mode reads and writes: the active widget, the mode, the crosshair
 * owner and the open dialog. ObjectsFixture joins both hosts, as the Objects mode opens a dialog
 * on a real chart.
 */
#include "chart/chart_widget.h"
#include "drawing/draggable_popup.h"
#include "drawing/drawing_modes.h"
#include "drawing/object_manager_dialog.h"
#include "drawing_fixtures.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace tessaro::test {
namespace {

using drawing::DrawingObjectPtr;
using drawing::ObjectManagerDialog;

class FakeChartHost : public NullChartHost {
public:
    // Read when a chart asks for its manager, so a test has to change it before it builds the
    // chart.
    bool with_manager = true;
    DrawingManager* make_drawing_manager(plot::PlotItem* plot, ChartWidget* chart) override {
        if (!with_manager) return NullChartHost::make_drawing_manager(plot, chart);
        return new FakeDrawingManager(plot, chart);
    }
};

DateTime chart_start() { return DateTime::from_fields(2024, 1, 2); }

// Members are destroyed in reverse order, so host, which is declared first, outlives the chart
// that holds its address.
struct ManagerFixture : ::testing::Test {
    FakeChartHost host;
    QWidget app;
    std::unique_ptr<ChartWidget> chart = std::make_unique<ChartWidget>(nullptr, chart_start(), "M1", nullptr, &host);
    // Null when the chart's manager is of another class. It goes through chart, so it must not be
    // called after chart.reset().
    FakeDrawingManager* manager() { return dynamic_cast<FakeDrawingManager*>(chart->drawing_manager()); }
    // Pushes straight into the manager's list, which leaves calls empty and tells no dialog. Add
    // drawings before the dialog is built, or call refresh_table afterwards.
    DrawingObjectPtr add(const QString& type, const QString& name = {}) {
        auto obj = make_drawing(type);
        if (!name.isEmpty()) obj->name = name;
        manager()->objects.push_back(obj);
        return obj;
    }
    // The check box sits inside a container widget in the cell, so it is searched for among the
    // children; the push button is the cell widget itself and a cast is enough.
    static QCheckBox* box(QTableWidget* table, int row, int column) {
        return table->cellWidget(row, column)->findChild<QCheckBox*>();
    }
    static QPushButton* button(QTableWidget* table, int row, int column) {
        return qobject_cast<QPushButton*>(table->cellWidget(row, column));
    }
};

TEST_F(ManagerFixture, TableListsTheDrawingsInOrderAndFillingTriggersNothing) {
    ASSERT_NE(manager(), nullptr);
    add("rectangle");
    auto note = add("note");
    // Set before the dialog is built, because the name column shows the content: "Note: Buy zone".
    note->properties.set("content", QStringLiteral("Buy zone"));
    auto line = add("line");
    line->visible = false;
    line->locked = true;
    ObjectManagerDialog dialog(&app, chart.get());
    EXPECT_EQ(dialog.windowTitle(), "Quản lý đối tượng");
    EXPECT_EQ(dialog.size(), QSize(760, 470));
    EXPECT_FALSE(dialog.isModal());
    QTableWidget* table = dialog.table;
    ASSERT_EQ(table->rowCount(), 3);
    QStringList headers;
    for (int c = 0; c < table->columnCount(); ++c) headers << table->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, QStringList({"Tên", "Loại", "Hiện", "Khóa", "Sửa", "Xóa"}));
    EXPECT_EQ(table->item(0, 0)->text(), "Rectangle 1");
    EXPECT_EQ(table->item(1, 0)->text(), "Note: Buy zone");
    EXPECT_EQ(table->item(2, 1)->text(), "line");
    EXPECT_TRUE(table->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(table->item(0, 1)->flags() & Qt::ItemIsEditable);
    // The row carries the drawing's id as item data, which lets its controls find the drawing
    // again after the list order has changed.
    EXPECT_EQ(table->item(1, 1)->data(Qt::UserRole).toString(), *note->id);
    EXPECT_EQ(note->id->size(), 36);
    EXPECT_TRUE(box(table, 0, 2)->isChecked());
    EXPECT_FALSE(box(table, 2, 2)->isChecked());
    EXPECT_TRUE(box(table, 2, 3)->isChecked());
    EXPECT_EQ(button(table, 0, 4)->text(), "⚙");
    EXPECT_EQ(button(table, 0, 5)->width(), 36);
    EXPECT_EQ(dialog.count_label->text(), "Tổng: 3 đối tượng");
    // Filling sets cell texts, and a QTableWidget reports those just like an edit by the user. The
    // empty list shows that the filling was not taken for edits, and the next check that signals
    // are on again, without which later renames would go unnoticed.
    EXPECT_TRUE(manager()->calls.isEmpty());
    EXPECT_FALSE(table->signalsBlocked());

    // The dialog is not told about this removal; the row goes when refresh_table reads the list
    // again.
    manager()->objects.pop_back();
    dialog.refresh_table();
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(dialog.count_label->text(), "Tổng: 2 đối tượng");
}

TEST_F(ManagerFixture, RowControlsActOnTheIdTheyWereBuiltWith) {
    auto first = add("rectangle", "A");
    add("line", "B");
    ObjectManagerDialog dialog(&app, chart.get());
    QPushButton* delete_a = button(dialog.table, 0, 5);
    // The list changes behind the table: the row still means drawing A.
    std::swap(manager()->objects[0], manager()->objects[1]);
    // After the swap index 0 is B, so a lookup by row number would remove the wrong drawing. The
    // click also refills the table, so delete_a is not used again.
    delete_a->click();
    EXPECT_EQ(manager()->calls, QStringList({"remove A", "dirty"}));
    EXPECT_EQ(dialog.table->rowCount(), 1);
    EXPECT_EQ(dialog.table->item(0, 0)->text(), "B");

    manager()->calls.clear();
    box(dialog.table, 0, 2)->setChecked(false);
    box(dialog.table, 0, 3)->setChecked(true);
    // The last digit separates two paths: a single row's change passes 1, while the batch buttons
    // pass 0 and follow up with one update_objects.
    EXPECT_EQ(manager()->calls, QStringList({"visible B 0 1", "locked B 1 1"}));

    // A row whose drawing is gone does nothing.
    manager()->calls.clear();
    // The list is emptied without a refresh, so row B stays in the table with an id that no longer
    // matches a drawing. Its controls must find nothing and must not rebuild the table either,
    // hence the one row left at the end.
    manager()->objects.clear();
    button(dialog.table, 0, 4)->click();
    box(dialog.table, 0, 2)->setChecked(true);
    EXPECT_TRUE(manager()->calls.isEmpty());
    EXPECT_EQ(dialog.table->rowCount(), 1);
    (void)first;
}

TEST_F(ManagerFixture, EditRebuildsWhateverTheOutcome) {
    auto obj = add("rectangle", "A");
    ObjectManagerDialog dialog(&app, chart.get());
    // Runs inside the manager's edit call and changes the drawing behind the dialog's back. The
    // new name can reach the cell only if the dialog refills its table after the edit returns.
    manager()->on_edit = [&](const DrawingObjectPtr& edited) {
        edited->name = QStringLiteral("Renamed");
    };
    button(dialog.table, 0, 4)->click();
    EXPECT_EQ(manager()->calls, QStringList({"edit A"}));
    EXPECT_EQ(dialog.table->item(0, 0)->text(), "Renamed");
    (void)obj;
}

TEST_F(ManagerFixture, RenameTrimsAndAnEmptyNameTakesTheDefault) {
    auto obj = add("hray", "Old");
    ObjectManagerDialog dialog(&app, chart.get());
    // Setting the item's text raises the same change signal as a finished cell edit, so no editor
    // has to be opened.
    dialog.table->item(0, 0)->setText("  Support  ");
    EXPECT_EQ(*obj->name, "Support");
    // The drawing gets the trimmed name while the cell keeps the typed spaces; a blank name,
    // below, does rewrite the cell.
    EXPECT_EQ(dialog.table->item(0, 0)->text(), "  Support  ");
    manager()->calls.clear();
    dialog.table->item(0, 0)->setText("   ");
    EXPECT_EQ(*obj->name, "Horizontal Ray 1");
    EXPECT_EQ(dialog.table->item(0, 0)->text(), "Horizontal Ray 1");
    // The list was cleared after the first rename, so both marks belong to the blank one: writing
    // the default name into the cell is a change of its own and passes through the rename once
    // more.
    EXPECT_EQ(manager()->calls, QStringList({"dirty", "dirty"}));
    manager()->calls.clear();
    dialog.table->item(0, 1)->setText("other");
    EXPECT_TRUE(manager()->calls.isEmpty());
}

TEST_F(ManagerFixture, BatchActionsMakeOneUpdateAndOneDirtyMark) {
    add("rectangle", "A");
    add("line", "B");
    ObjectManagerDialog dialog(&app, chart.get());
    struct Case {
        QPushButton* button;
        QStringList calls;
    };
    // With two drawings a batch gives two changes, one update and one dirty mark: four entries,
    // where an update and a mark for each drawing would give six. Hide runs before show, which the
    // check after the loop relies on.
    const Case cases[] = {
        {dialog.hide_all_btn, {"visible A 0 0", "visible B 0 0", "update_objects", "dirty"}},
        {dialog.show_all_btn, {"visible A 1 0", "visible B 1 0", "update_objects", "dirty"}},
        {dialog.unlock_all_btn, {"locked A 0 0", "locked B 0 0", "update_objects", "dirty"}},
    };
    for (const Case& c : cases) {
        manager()->calls.clear();
        c.button->click();
        EXPECT_EQ(manager()->calls, c.calls);
    }
    // Asks for a ticked box, put as a double negative: show all ran after hide all, and unlocking
    // leaves visibility alone. The box is fetched again because a refill may have replaced the
    // cell widgets.
    EXPECT_FALSE(box(dialog.table, 0, 2)->isChecked() == false);
    manager()->objects.clear();
    manager()->calls.clear();
    // An empty list still gives the update and the dirty mark, and the refill removes the two
    // stale rows.
    dialog.hide_all_btn->click();
    EXPECT_EQ(manager()->calls, QStringList({"update_objects", "dirty"}));
    EXPECT_EQ(dialog.table->rowCount(), 0);
}

TEST_F(ManagerFixture, SelectingARowSelectsTheVisibleDrawing) {
    auto hidden = add("rectangle", "H");
    hidden->visible = false;
    auto free_tool = add("long_position", "L");
    auto locked_tool = add("short_position", "S");
    locked_tool->locked = true;
    ObjectManagerDialog dialog(&app, chart.get());
    // A hidden drawing cannot be selected on the chart, so choosing its row leaves the selection
    // empty.
    dialog.table->selectRow(0);
    EXPECT_FALSE(manager()->selected_object);
    dialog.table->selectRow(1);
    ASSERT_TRUE(manager()->selected_object);
    EXPECT_EQ(manager()->selected_object->obj, free_tool);
    EXPECT_EQ(manager()->selected_object->type, "graphic");
    EXPECT_EQ(manager()->calls, QStringList({"handles L 1"}));
    dialog.table->selectRow(2);
    EXPECT_EQ(manager()->selected_object->obj, locked_tool);
    // Still the one entry from row 1: a locked tool becomes the selected object, but its handles
    // are not shown.
    EXPECT_EQ(manager()->calls, QStringList({"handles L 1"}));
}

TEST(ObjectManagerWithoutManager, ListsNothingAndEveryActionIsANoOp) {
    FakeChartHost host;
    host.with_manager = false;
    ChartWidget chart(nullptr, chart_start(), "M1", nullptr, &host);
    ObjectManagerDialog dialog(nullptr, &chart);
    EXPECT_EQ(dialog.table->rowCount(), 0);
    EXPECT_EQ(dialog.count_label->text(), "Tổng: 0 đối tượng");
    dialog.show_all_btn->click();
    dialog.unlock_all_btn->click();
    // Called directly, as there is no row whose button could be clicked. Both calls have to return
    // without using the null manager.
    dialog._edit_object("x");
    dialog._focus_selected();
    EXPECT_EQ(dialog.table->rowCount(), 0);
}

TEST_F(ManagerFixture, ClosesWhenItsChartIsDestroyed) {
    ObjectManagerDialog dialog(&app, chart.get());
    dialog.show();
    // The dialog outlives its chart here. It has to drop its manager pointer, or the refresh below
    // would read a destroyed object.
    chart.reset();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.manager, nullptr);
    dialog.refresh_table();
    EXPECT_EQ(dialog.table->rowCount(), 0);
}

// ---- drawing modes ----

class FakeModesHost : public drawing::DrawingModesHost {
public:
    // Crosshair state of one chart. The toggle count tells a chart that was switched on and off
    // again from one that was never touched.
    struct Chart {
        bool forced = false;
        int toggles = 0;
    };
    bool active = true;
    QWidget* active_widget = nullptr;
    QWidget* last_chart = nullptr;
    drawing::DraggablePopup* palette = nullptr;
    QWidget parent;
    std::optional<QString> mode;
    QPointer<QWidget> crosshair_owner;
    QPointer<ObjectManagerDialog> dialog;
    std::map<QWidget*, Chart> charts;
    std::map<QWidget*, FakeDrawingManager*> managers;

    bool has_active_window() override { return active; }
    QWidget* active_window_widget() override { return active_widget; }
    QWidget* active_chart() override { return last_chart; }
    drawing::DraggablePopup* drawing_popup() override { return palette; }
    QWidget* dialog_parent() override { return &parent; }
    std::optional<QString> current_mode() override { return mode; }
    void set_current_mode(std::optional<QString> m) override { mode = std::move(m); }
    // Handed out by reference so that the mode code can store a new owner. The QPointer turns null
    // by itself when the widget is deleted.
    QPointer<QWidget>& crosshair_chart() override { return crosshair_owner; }
    QPointer<ObjectManagerDialog>& object_manager_dialog() override { return dialog; }
    drawing::DrawingToolsManager* drawing_manager_of(QWidget* chart) override {
        auto it = managers.find(chart);
        return it == managers.end() ? nullptr : it->second;
    }
    // Uses count because operator[] would insert the widget and so make any widget that was asked
    // about look like a chart with a crosshair.
    bool has_crosshair_force(QWidget* chart) override { return charts.count(chart) > 0; }
    // Adds a missing entry as a side effect, so has_crosshair_force has to be asked first.
    bool crosshair_forced(QWidget* chart) override { return charts[chart].forced; }
    void toggle_crosshair_force(QWidget* chart) override {
        charts[chart].forced = !charts[chart].forced;
        ++charts[chart].toggles;
    }
};

// Plain widgets are enough here, as they serve as keys of the host's two maps. The widget named
// plain is left out of both, so it has neither a crosshair nor a manager.
struct ModesFixture : ::testing::Test {
    FakeModesHost host;
    QWidget chart_a, chart_b, plain;
    FakeDrawingManager manager_a, manager_b;
    drawing::DraggablePopup palette{nullptr, drawing::drawing_modes(), {}};
    void SetUp() override {
        // The bare lookup inserts a default entry, and its presence is what has_crosshair_force
        // reports.
        host.charts[&chart_a];
        host.charts[&chart_b];
        host.managers[&chart_a] = &manager_a;
        host.managers[&chart_b] = &manager_b;
        host.active_widget = &chart_a;
        host.palette = &palette;
    }
    // Names of the marked buttons in palette order. The style sheet counts as well as the checked
    // state, because the Objects button cannot be checked and shows its mark by style alone.
    QStringList marked() const {
        QStringList names;
        for (const auto& [mode, button] : palette.drawing_buttons)
            if (button->isChecked() || !button->styleSheet().isEmpty()) names << mode;
        return names;
    }
};

TEST_F(ModesFixture, ToolChosenTwiceArmsThenClears) {
    drawing::set_drawing_mode(host, QStringLiteral("Rectangle"));
    EXPECT_EQ(manager_a.drawing_mode, "rectangle");
    EXPECT_EQ(host.mode, "Rectangle");
    EXPECT_EQ(marked(), QStringList({"Rectangle"}));
    // Choosing the current mode again switches it off in three places: the manager, the host and
    // the palette.
    drawing::set_drawing_mode(host, QStringLiteral("Rectangle"));
    EXPECT_FALSE(manager_a.drawing_mode);
    EXPECT_FALSE(host.mode);
    EXPECT_TRUE(marked().isEmpty());
    drawing::set_drawing_mode(host, QStringLiteral("Long Position"));
    // The manager gets the mode in lower case with underscores, while the host keeps the label as
    // shown.
    EXPECT_EQ(manager_a.drawing_mode, "long_position");
}

TEST_F(ModesFixture, NoActiveWindowChangesNothing) {
    host.mode = QStringLiteral("Line");
    host.active = false;
    drawing::set_drawing_mode(host, QStringLiteral("Rectangle"));
    // The old mode survives: without an active window the request ends before it reaches the
    // host's mode or a manager.
    EXPECT_EQ(host.mode, "Line");
    EXPECT_TRUE(manager_a.calls.isEmpty());
}

TEST_F(ModesFixture, CrosshairBelongsToTheChartItWasSwitchedOnFor) {
    drawing::set_drawing_mode(host, QStringLiteral("Crosshair"));
    EXPECT_TRUE(host.charts[&chart_a].forced);
    EXPECT_EQ(host.mode, "Crosshair");
    EXPECT_EQ(marked(), QStringList({"Crosshair"}));
    // Another chart becomes active; choosing a tool there turns chart A's crosshair off and
    // never turns chart B's on.
    host.active_widget = &chart_b;
    drawing::set_drawing_mode(host, QStringLiteral("Line"));
    EXPECT_FALSE(host.charts[&chart_a].forced);
    EXPECT_FALSE(host.charts[&chart_b].forced);
    // An unforced crosshair alone would prove little, since two toggles also end unforced. A count
    // of zero shows that chart B was left alone.
    EXPECT_EQ(host.charts[&chart_b].toggles, 0);
    EXPECT_EQ(manager_b.drawing_mode, "line");
    EXPECT_FALSE(manager_a.drawing_mode);

    drawing::set_drawing_mode(host, QStringLiteral("Crosshair"));
    drawing::set_drawing_mode(host, QStringLiteral("Crosshair"));
    EXPECT_FALSE(host.charts[&chart_b].forced);
    // One toggle on and one off for chart B, after which no mode remains.
    EXPECT_EQ(host.charts[&chart_b].toggles, 2);
    EXPECT_FALSE(host.mode);
}

TEST_F(ModesFixture, ModesOnAWidgetWithoutToolsEndWithNoMode) {
    host.active_widget = &plain;
    host.mode = QStringLiteral("Line");
    drawing::set_drawing_mode(host, QStringLiteral("Crosshair"));
    // The earlier Line is cleared too, so the host never reports a tool that the active widget
    // cannot use.
    EXPECT_FALSE(host.mode);
    drawing::set_drawing_mode(host, QStringLiteral("Rectangle"));
    EXPECT_FALSE(host.mode);
    EXPECT_TRUE(marked().isEmpty());
}

TEST_F(ModesFixture, NoneFromTheManagerIsAModeOfItsOwn) {
    drawing::set_drawing_mode(host, QStringLiteral("Line"));
    drawing::set_drawing_mode(host, QStringLiteral("None"));
    EXPECT_FALSE(manager_a.drawing_mode);
    // The host stores the word None as its mode while the manager has no tool at all. Choosing it
    // again therefore counts as a repeat and clears the mode.
    EXPECT_EQ(host.mode, "None");
    EXPECT_TRUE(marked().isEmpty());
    drawing::set_drawing_mode(host, QStringLiteral("None"));
    EXPECT_FALSE(host.mode);
}

// Uses a real ChartWidget, which the object manager dialog needs. The chart is declared last and
// destroyed first, while both hosts still exist.
struct ObjectsFixture : ::testing::Test {
    FakeChartHost chart_host;
    FakeModesHost host;
    ChartWidget chart{nullptr, chart_start(), "M1", nullptr, &chart_host};
    void SetUp() override {
        host.active_widget = &chart;
        host.managers[&chart] = dynamic_cast<FakeDrawingManager*>(chart.drawing_manager());
        // Line is armed in the manager and in the host alike, so the test can see both being
        // cleared.
        host.managers[&chart]->drawing_mode = QStringLiteral("line");
        host.mode = QStringLiteral("Line");
    }
};

TEST_F(ObjectsFixture, ObjectsClearsTheToolAndKeepsOneManagerOpen) {
    drawing::set_drawing_mode(host, QStringLiteral("Objects"));
    EXPECT_FALSE(host.mode);
    EXPECT_FALSE(host.managers[&chart]->drawing_mode);
    // A QPointer of its own keeps watching the first dialog after host.dialog has moved on to the
    // second.
    QPointer<ObjectManagerDialog> first = host.dialog;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    drawing::show_object_manager(host);
    QPointer<ObjectManagerDialog> second = host.dialog;
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->isVisible());
    // The replaced dialog is closed at once but deleted through a posted event. Delivering those
    // events by hand stands for a turn of the event loop, and the late deletion must not clear
    // host.dialog, which already points to the second dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_EQ(host.dialog, second);
    EXPECT_EQ(host.parent.findChildren<ObjectManagerDialog*>().size(), 1);

    // No chart anywhere: nothing opens and the open one stays.
    host.active = false;
    host.active_widget = nullptr;
    drawing::show_object_manager(host);
    EXPECT_EQ(host.dialog, second);
    EXPECT_TRUE(second->isVisible());
    // Deleting the dialog empties the host's QPointer, so a later call cannot reach a dead dialog.
    delete second.data();
    EXPECT_FALSE(host.dialog);
}

// ---- the palette ----

TEST(DraggablePopup, ButtonsFacesAndMarks) {
    QStringList clicked;
    drawing::DraggablePopup palette(nullptr, drawing::drawing_modes(), [&](const QString& m) { clicked << m; },
                                    [](const QString& name, const QColor&) {
                                        // Fails for two icons: they get their letter faces.
                                        if (name == "mdi.crosshairs-gps" || name == "mdi.arrow-up-bold") return QIcon();
                                        QPixmap pixmap(16, 16);
                                        pixmap.fill(Qt::white);
                                        return QIcon(pixmap);
                                    });
    EXPECT_EQ(palette.size(), QSize(555, 35));
    EXPECT_TRUE(palette.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(palette.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(palette.windowType(), Qt::Tool);
    EXPECT_FALSE(palette.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(palette.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(palette.header_label->text(), "Chế độ vẽ:");
    EXPECT_EQ(palette.header_label->height(), 28);
    ASSERT_EQ(palette.drawing_buttons.size(), 15u);
    // Indexes follow the order of drawing_modes: 0 is Objects, 1 Crosshair and 5 Hray. The cast is
    // unchecked, so it relies on each button being a QPushButton.
    const auto button = [&](int i) { return static_cast<QPushButton*>(palette.drawing_buttons[std::size_t(i)].second); };
    EXPECT_EQ(button(0)->text(), "OBJ");
    EXPECT_EQ(button(0)->size(), QSize(36, 24));
    EXPECT_FALSE(button(0)->isCheckable());
    // Where the icon function returned a null icon the button shows a letter; button 2 got an icon
    // and has no text.
    EXPECT_EQ(button(1)->text(), "C");
    EXPECT_TRUE(button(1)->icon().isNull());
    EXPECT_EQ(button(12)->text(), "a");
    EXPECT_EQ(button(2)->text(), "");
    EXPECT_FALSE(button(2)->icon().isNull());
    EXPECT_EQ(button(2)->size(), QSize(24, 24));
    EXPECT_EQ(button(14)->toolTip(), "circle_marker");

    button(5)->click();
    EXPECT_EQ(clicked, QStringList({"Hray"}));

    palette.set_active_button(QStringLiteral("Rectangle"));
    // The second call has to take the mark off Rectangle. The loop then finds exactly index 1
    // checked and styled.
    palette.set_active_button(QStringLiteral("Crosshair"));
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(button(i)->isChecked(), i == 1) << i;
        EXPECT_EQ(button(i)->styleSheet().isEmpty(), i != 1) << i;
    }
    palette.set_active_button(QStringLiteral("Objects"));
    // This button is not checkable, so the style sheet is its whole mark.
    EXPECT_FALSE(button(0)->isChecked());
    EXPECT_EQ(button(0)->styleSheet(), drawing::active_button_style());
    // An unknown name matches no button and so clears every mark.
    palette.set_active_button(QStringLiteral("nothing"));
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(button(i)->styleSheet().isEmpty() && !button(i)->isChecked());
}

TEST(DraggablePopup, PaintedPositionFaceHasItsTwoZonesAndTheLine) {
    const QImage face = drawing::DraggablePopup::position_face(true).toImage();
    // The samples lie above and below the middle line. The short face swaps the two colours, so
    // its upper sample has the colour of the long face's lower one; the corner stays transparent.
    EXPECT_EQ(face.pixelColor(10, 5), QColor("#16A085"));
    EXPECT_EQ(face.pixelColor(10, 14), QColor("#E74C3C"));
    EXPECT_EQ(face.pixelColor(1, 1).alpha(), 0);
    const QImage short_face = drawing::DraggablePopup::position_face(false).toImage();
    EXPECT_EQ(short_face.pixelColor(10, 5), QColor("#E74C3C"));
}

}  // namespace
}  // namespace tessaro::test
