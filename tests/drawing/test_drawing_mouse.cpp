// The chart's mouse input for drawings, driven by synthetic events on a plot in a scene: presses,
// completed clicks, previews, releases and the hit test with its pixel tolerances.

#include "drawing/arrow_roi.h"
#include "drawing/note_text_item.h"
#include "drawing_manager_fixture.h"
#include "support/ui_text.h"

#include <QCoreApplication>
#include "platform/plot/curve_item.h"
#include "platform/plot/events.h"
#include "platform/plot/graphics_scene.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/roi.h"
#include "platform/plot/scatter_item.h"

namespace tessaro::test {
namespace {

using drawing::ChartDrawingManager;
using drawing::DrawingObjectPtr;

// Counts what a double click opens.
class MouseManager : public ChartDrawingManager {
public:
    using ChartDrawingManager::ChartDrawingManager;
    // Both edit entry points record into the same list, so a test sees that an edit was opened but
    // not which of the two opened it.
    void edit_object_properties(const DrawingObjectPtr& obj) override { edited.push_back(obj); }
    void _edit_from_double_click(const DrawingObjectPtr& obj) override { edited.push_back(obj); }
    void open_note_dialog(drawing::NoteTextItem* item) override { dialogs.push_back(item); }
    // Records first and calls the base only when `real_inline_editor` is set. With the flag off, a
    // test can check that an editor was asked for without a widget or a view behind the chart.
    void _start_note_inline_edit(const DrawingObjectPtr& obj, bool select_all) override {
        inline_edits.push_back(obj);
        select_all_seen = select_all;
        if (real_inline_editor) ChartDrawingManager::_start_note_inline_edit(obj, select_all);
    }
    bool real_inline_editor = false;
    std::vector<DrawingObjectPtr> edited;
    std::vector<drawing::NoteTextItem*> dialogs;
    std::vector<DrawingObjectPtr> inline_edits;
    bool select_all_seen = false;
};

// Holds a plot in a scene with a fixed view range, so that points can be written as view
// coordinates: x from 0 to 4, y from 0 to 100. Clicks and moves go in through the scene's signals,
// releases through a direct call to the manager.
class MouseTest : public DrawingManagerTest {
protected:
    // The order matters: the base fixture comes first, then `use_manager` puts a recording manager
    // in place, and the signals are connected to that one at the end. The range is set with zero
    // padding, so the view spans exactly the given numbers.
    void SetUp() override {
        DrawingManagerTest::SetUp();
        mouse = use_manager<MouseManager>();
        scene.addItem(&plot);
        plot.setGeometry(QRectF(0, 0, 640, 480));
        plot.getViewBox()->setRange(plot::Range{0, 4}, plot::Range{0, 100}, 0.0);
        manager->connect_mouse_events(&scene);
    }
    // The manager goes first, while the scene and plot it is connected to still exist. The plot
    // must then leave the scene, because a `QGraphicsScene` deletes the items it still holds when
    // it is destroyed, and this plot belongs to the fixture. The scene, a member of the derived
    // class, is destroyed before the base's members.
    void TearDown() override {
        manager.reset();
        scene.removeItem(&plot);
        DrawingManagerTest::TearDown();
    }
    QPointF scene_at(QPointF view) { return plot.getViewBox()->mapViewToScene(view); }
    void click(QPointF view, Qt::MouseButton button = Qt::LeftButton, bool is_double = false) {
        click_scene(scene_at(view), button, is_double);
    }
    // Takes scene pixels, so a test can click outside the plot area, which `click` with its view
    // coordinates is not meant for. The event lives on the stack and is valid only until the emit
    // returns, so a slot must not keep the pointer.
    void click_scene(QPointF pos, Qt::MouseButton button = Qt::LeftButton, bool is_double = false) {
        plot::MouseClickEvent ev(button, Qt::NoModifier, pos, pos, is_double);
        emit scene.sigMouseClicked(&ev);
    }
    void move(QPointF view) { emit scene.sigMouseMoved(scene_at(view)); }
    void release(QPointF view) { manager->_handle_mouse_release(scene_at(view)); }
    // One completed left click as the chart delivers it: the release first, then the click.
    void tap(QPointF view) {
        // With no drag under way the release does nothing and the click then starts the drag. In
        // the opposite order the release would find the drag just started and finish it at once
        // with two equal points.
        release(view);
        click(view);
    }
    // Handle positions are local to the ROI, so they are mapped to its parent to compare with the
    // points that were clicked. The drawing must have a ROI as its artist; the cast is not
    // checked.
    static std::vector<QPointF> handle_points(const DrawingObjectPtr& obj) {
        std::vector<QPointF> out;
        auto* roi = qobject_cast<plot::Roi*>(obj->artist.data());
        for (plot::RoiHandle* h : roi->getHandles()) out.push_back(roi->mapToParent(h->pos()));
        return out;
    }

    plot::GraphicsScene scene;
    MouseManager* mouse = nullptr;
};

// ---- geometry ----

TEST(HitGeometry, TrianglesAndSegments) {
    using M = ChartDrawingManager;
    // Points on an edge or a corner depend on the order of the vertices. (5, 0), (0, 0) and (5, 5)
    // lie on the border and count as inside for the counter-clockwise order but not for the
    // clockwise one, while the interior point (2, 2) is inside for both.
    const struct {
        QPointF p;
        bool counter_clockwise_inside, clockwise_inside;
    } points[] = {{{5, 0}, true, false}, {{0, 0}, true, false}, {{5, 5}, true, false},
                  {{2, 2}, true, true},  {{6, 6}, false, false}, {{-1, 1}, false, false}};
    for (const auto& row : points) {
        EXPECT_EQ(M::_point_in_triangle(row.p, {0, 0}, {10, 0}, {0, 10}), row.counter_clockwise_inside) << row.p.x();
        EXPECT_EQ(M::_point_in_triangle(row.p, {0, 0}, {0, 10}, {10, 0}), row.clockwise_inside) << row.p.x();
    }
    // Three vertices on one line have no area, and the test then accepts the whole line through
    // them: (20, 20) counts as inside although it lies far beyond (2, 2), while (1, 0), off the
    // line, does not.
    EXPECT_TRUE(M::_point_in_triangle({20, 20}, {0, 0}, {1, 1}, {2, 2}));
    EXPECT_FALSE(M::_point_in_triangle({1, 0}, {0, 0}, {1, 1}, {2, 2}));

    // The distance is to the segment, not to the endless line. (15, 0) is 5 beyond the end at (10,
    // 0), and (-3, 4) is 5 from the start by the 3-4-5 triangle. In the last row both ends
    // coincide, and the result is the plain distance to that point.
    const struct {
        QPointF p, a, b;
        double d;
    } segments[] = {{{15, 0}, {0, 0}, {10, 0}, 5}, {{-3, 4}, {0, 0}, {10, 0}, 5}, {{5, 0}, {0, 0}, {10, 0}, 0},
                    {{5, 7}, {0, 0}, {10, 0}, 7},  {{3, 4}, {0, 0}, {0, 0}, 5}};
    for (const auto& row : segments) EXPECT_DOUBLE_EQ(M::_point_line_distance(row.p, row.a, row.b), row.d);
    EXPECT_DOUBLE_EQ(M::_point_distance({0, 0}, {3, 4}), 5.0);
}

// ---- press and ending a tool ----

TEST_F(MouseTest, APressWithoutAToolMakesEverythingImmovableAndSelects) {
    DrawingObjectPtr locked_note = manager->add_object("note", pts({{1, 50}}), std::nullopt, std::nullopt, {{"content", "a"}});
    DrawingObjectPtr free_note = manager->add_object("note", pts({{3, 50}}), std::nullopt, std::nullopt, {{"content", "b"}});
    DrawingObjectPtr line = manager->add_object("line", pts({{0.5, 10}, {2.5, 30}}));
    manager->set_object_locked(locked_note, true, false);
    // Every drawing is made movable by hand, so the checks after the click prove that the press
    // itself cleared the field.
    for (const auto& obj : manager->objects) obj->movable = true;
    // Nothing lies near (2, 90): the notes are at 50 and the line ends at 30. The press has to
    // clear the movable state even when it hits nothing.
    click({2, 90});
    EXPECT_FALSE(manager->selected_object);
    for (const auto& obj : manager->objects) EXPECT_EQ(obj->movable, false);
    // The drawing's `movable` field and the item's flag are separate. The press clears the field
    // on both notes, yet the free note's item keeps its flag and only the locked one lacks it.
    EXPECT_FALSE(locked_note->artist->flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_TRUE(free_note->artist->flags() & QGraphicsItem::ItemIsMovable);

    // The line rises from (0.5, 10) to (2.5, 30), so (1.5, 20) is its midpoint.
    click({1.5, 20});
    ASSERT_TRUE(manager->selected_object);
    EXPECT_EQ(manager->selected_object->obj, line);
}

TEST_F(MouseTest, OneClickToolsEndTheToolEvenWithoutBars) {
    for (const char* tool : {"hray", "vline", "circle_marker"}) {
        for (const bool with_bars : {true, false}) {
            // Without bars no drawing can be built, but the tool must still end and the chart must
            // still get its one mode request. Otherwise a click on an empty chart would leave the
            // tool switched on.
            chart->bars = with_bars ? bars_at({at(10), at(11), at(12)}) : bars_at({});
            manager->objects.clear();
            chart->mode_requests = 0;
            manager->drawing_mode = QString::fromLatin1(tool);
            click({1, 50});
            EXPECT_FALSE(manager->drawing_mode) << tool;
            EXPECT_EQ(chart->mode_requests, 1) << tool;
            EXPECT_EQ(manager->objects.size(), with_bars ? 1u : 0u) << tool;
        }
    }
}

TEST_F(MouseTest, ClicksOutsideThePlotAreaOrOfOtherButtonsChangeNothing) {
    manager->drawing_mode = QStringLiteral("line");
    const QRectF area = plot.getViewBox()->sceneBoundingRect();
    // Five pixels past the corner in both directions is outside the view box, whatever space the
    // axes take.
    click_scene(area.bottomRight() + QPointF(5, 5));
    click({1, 50}, Qt::RightButton);
    EXPECT_FALSE(manager->is_dragging);
    EXPECT_FALSE(manager->temp_artist);
    EXPECT_EQ(manager->drawing_mode, "line");
}

// ---- two-point tools, the triangle, the zigzag, the arrow and the note ----

TEST_F(MouseTest, TwoPointToolsFromThePaletteTakeAClickAndASecondRelease) {
    // Each round clears the objects and sets the tool again, because finishing a drawing resets
    // the mode.
    for (const char* tool : {"rectangle", "line", "fibonacci"}) {
        manager->objects.clear();
        manager->drawing_mode = QString::fromLatin1(tool);
        tap({0.5, 70});  // the first release finds no drag; its click starts one
        ASSERT_TRUE(manager->is_dragging) << tool;
        EXPECT_EQ(manager->start_point, QPointF(0.5, 70));
        // Between the first click and the first move the preview is only a dot at the start point.
        ASSERT_TRUE(qobject_cast<plot::ScatterItem*>(manager->temp_artist.data())) << tool;
        move({2.5, 20});
        EXPECT_TRUE(manager->temp_artist);
        release({2.5, 20});
        ASSERT_EQ(manager->objects.size(), 1u) << tool;
        EXPECT_FALSE(manager->drawing_mode);
        EXPECT_FALSE(manager->is_dragging);
        EXPECT_FALSE(manager->temp_artist);
        // The first point has the higher price, 70 against 20, so any sorting by price would swap
        // the two and fail here.
        EXPECT_EQ(manager->objects[0]->relative_coords[0], (drawing::RelativePoint{0.5, 70.0})) << "unsorted";
        EXPECT_EQ(manager->objects[0]->relative_coords[1], (drawing::RelativePoint{2.5, 20.0}));
    }
}

// There is no minimum drag length: a release exactly on the start point completes the line.
TEST_F(MouseTest, EqualPointsStillMakeADrawing) {
    manager->drawing_mode = QStringLiteral("line");
    tap({1, 50});
    release({1, 50});
    EXPECT_EQ(manager->objects.size(), 1u);
}

// The second tap sends both a release and a click at (1.5, 80), yet that vertex may be counted
// only once, so the result has exactly three handles in the order they were placed. The last
// release has no click after it, so it must clear the drag state and the tool itself.
TEST_F(MouseTest, ATriangleTakesThreeReleasesAndEndsItsOwnDrag) {
    manager->drawing_mode = QStringLiteral("triangle");
    tap({0.5, 10});
    tap({1.5, 80});
    EXPECT_TRUE(manager->is_dragging);
    release({2.5, 10});
    ASSERT_EQ(manager->objects.size(), 1u);
    EXPECT_EQ(handle_points(manager->objects[0]), (std::vector<QPointF>{{0.5, 10}, {1.5, 80}, {2.5, 10}}));
    EXPECT_FALSE(manager->is_dragging);
    EXPECT_FALSE(manager->start_point);
    EXPECT_FALSE(manager->drawing_mode);
}

TEST_F(MouseTest, AZigzagCollectsClicksAndEndsOnADoubleClickOfAnyButton) {
    manager->drawing_mode = QStringLiteral("zigzag");
    click({1, 50}, Qt::LeftButton, /*is_double=*/true);
    // While a tool is active a double click belongs to the tool, so it must open neither an editor
    // nor a dialog.
    EXPECT_EQ(mouse->edited.size() + mouse->dialogs.size(), 0u);
    EXPECT_EQ(manager->drawing_mode, "zigzag") << "a double click before the first vertex keeps the tool";

    // The preview changes with the number of vertices: one gives a dot, two give a dashed curve.
    click({0.5, 10});
    auto* dot = qobject_cast<plot::ScatterItem*>(manager->temp_artist.data());
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->points().size(), 1);
    click({1.5, 60});
    auto* band = qobject_cast<plot::CurveItem*>(manager->temp_artist.data());
    ASSERT_TRUE(band);
    EXPECT_EQ(band->pen().style(), Qt::DashLine);
    EXPECT_EQ(band->pen().color(), QColor("#006400"));
    click({2.5, 30});
    move({3, 40});
    // Three fixed vertices plus the pointer's position make four points. The pointer's point is
    // temporary and must not reach the finished zigzag.
    EXPECT_EQ(qobject_cast<plot::CurveItem*>(manager->temp_artist.data())->getData().first.size(), 4u);

    // Unlike a single click, the finishing double click counts with the right button and even
    // outside the plot. Its position is not added as a vertex: the zigzag keeps the three that
    // were clicked.
    click_scene(QPointF(-50, -50), Qt::RightButton, /*is_double=*/true);
    ASSERT_EQ(manager->objects.size(), 1u);
    EXPECT_EQ(handle_points(manager->objects[0]).size(), 3u);
    EXPECT_TRUE(manager->temp_points.empty());
    EXPECT_FALSE(manager->temp_artist);
    EXPECT_FALSE(manager->drawing_mode);
}

TEST_F(MouseTest, AnArrowStoresItsTailInvisiblyThenBuilds) {
    manager->drawing_mode = QStringLiteral("arrow_up");
    click({0.5, 10});
    // After the first click only `temp_points` shows that an arrow has been started; the preview
    // appears with the first move.
    EXPECT_FALSE(manager->temp_artist);
    EXPECT_EQ(manager->temp_points.size(), 1u);
    move({2, 50});
    auto* preview = qobject_cast<drawing::ArrowROI*>(manager->temp_artist.data());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->pen_color, QColor("#00FF00"));
    // The preview follows the pointer and so lies under the next click. It accepts no buttons and
    // hides its handles, so it cannot take that click for itself.
    EXPECT_EQ(preview->acceptedMouseButtons(), Qt::NoButton);
    for (plot::RoiHandle* h : preview->getHandles()) EXPECT_FALSE(h->isVisible());
    click({2, 50});
    ASSERT_EQ(manager->objects.size(), 1u);
    EXPECT_EQ(manager->objects[0]->type, "arrow_up");
    EXPECT_TRUE(manager->temp_points.empty());
    EXPECT_FALSE(manager->drawing_mode);
}

TEST_F(MouseTest, ANoteClickBuildsTextAndOpensTheEditorOnlyWhenBuilt) {
    manager->drawing_mode = QStringLiteral("note");
    click({1, 50});
    ASSERT_EQ(mouse->inline_edits.size(), 1u);
    EXPECT_TRUE(mouse->select_all_seen);
    EXPECT_EQ(mouse->inline_edits[0]->properties.value("content").toString(), "Text");
    // Without bars no note is built, so there is nothing to edit: the count stays at one from the
    // first click, while the tool still ends.
    chart->bars = bars_at({});
    manager->drawing_mode = QStringLiteral("note");
    click({1, 50});
    EXPECT_EQ(mouse->inline_edits.size(), 1u);
    EXPECT_FALSE(manager->drawing_mode);
}

TEST_F(MouseTest, ClicksWhileTheReplayPointIsPickedHereAreIgnored) {
    // Both kinds of click are swallowed while picking, and the tool stays selected so that drawing
    // can go on afterwards.
    chart->picking = true;
    manager->drawing_mode = QStringLiteral("hray");
    click({1, 50});
    click({1, 50}, Qt::LeftButton, true);
    EXPECT_TRUE(manager->objects.empty());
    EXPECT_EQ(manager->drawing_mode, "hray");
}

// ---- previews ----

TEST_F(MouseTest, TheRectanglePreviewSitsAtItsLowerLeftCornerWithAPositiveSize) {
    manager->drawing_mode = QStringLiteral("rectangle");
    click({2, 50});
    // The start is (2, 50). The position is the smaller x and the smaller y of start and pointer,
    // and the size is the absolute difference. A pointer at (1, 70) gives x = 1 and y = 50, with
    // width 1 and height 20; a pointer on the start gives size zero.
    const struct {
        QPointF pointer, pos, size;
    } rows[] = {{{1, 30}, {1, 30}, {1, 20}}, {{1, 70}, {1, 50}, {1, 20}}, {{2, 50}, {2, 50}, {0, 0}}};
    for (const auto& row : rows) {
        move(row.pointer);
        auto* rect = qobject_cast<plot::RectRoi*>(manager->temp_artist.data());
        ASSERT_TRUE(rect);
        EXPECT_EQ(rect->pos(), row.pos);
        EXPECT_EQ(rect->size(), row.size);
    }
    manager->drawing_mode.reset();
    QPointer<QGraphicsObject> kept = manager->temp_artist;
    move({3, 10});
    EXPECT_EQ(manager->temp_artist, kept) << "no tool: moves change nothing";
}

TEST_F(MouseTest, TheTrianglePreviewIsOpen) {
    manager->drawing_mode = QStringLiteral("triangle");
    tap({0.5, 10});
    tap({1.5, 80});
    move({2.5, 10});
    auto* band = qobject_cast<plot::CurveItem*>(manager->temp_artist.data());
    ASSERT_TRUE(band);
    // A closed outline would repeat 0.5 as a fourth value.
    EXPECT_EQ(band->getData().first, (plot::Vec{0.5, 1.5, 2.5}));
}

TEST_F(MouseTest, ManyMovesKeepOnePreviewOnThePlot) {
    manager->drawing_mode = QStringLiteral("line");
    click({0.5, 10});
    move({1, 20});
    // Counted after the first move, when the start dot has already given way to the line preview,
    // so any growth comes from the moves that follow.
    const int items = plot_items().size();
    for (int i = 0; i < 50; ++i) move({1 + i * 0.01, 20});
    // Objects released with `deleteLater` live on until their deferred delete event is delivered,
    // so these events are sent before the items are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(plot_items().size(), items);
}

// ---- hit test ----

TEST_F(MouseTest, EachDrawingIsHitWithinItsOwnTolerance) {
    // The limits are strict: a horizontal line is hit at 9.9 pixels and missed at 10, an arrow at
    // 14.9 and 15. The marker and zigzag rows fit a limit on the sum of both offsets: 20 + 19.9 =
    // 39.9 hits and 40 misses, 5 + 4.9 = 9.9 hits and 10 misses.
    const struct {
        const char* type;
        std::vector<QPointF> points;
        QPointF offset_px;  // from the first anchor's scene point
        bool hit;
    } rows[] = {
        {"line", {{1, 50}, {3, 50}}, {0, 9.9}, true},       {"line", {{1, 50}, {3, 50}}, {0, 10}, false},
        {"hray", {{1, 50}}, {0, 9.9}, true},                 {"hray", {{1, 50}}, {0, 10}, false},
        {"vline", {{1, 50}}, {9.9, 0}, true},                {"vline", {{1, 50}}, {10, 0}, false},
        {"arrow_up", {{1, 50}, {3, 50}}, {0, 14.9}, true},   {"arrow_up", {{1, 50}, {3, 50}}, {0, 15}, false},
        {"circle_marker", {{1, 50}}, {20, 19.9}, true},      {"circle_marker", {{1, 50}}, {20, 20}, false},
        {"zigzag", {{1, 50}, {3, 20}}, {5, 4.9}, true},      {"zigzag", {{1, 50}, {3, 20}}, {5, 5}, false},
    };
    for (const auto& row : rows) {
        // Only the row's own drawing may be on the chart, or a neighbour could supply the hit.
        manager->objects.clear();
        std::vector<drawing::DrawingInputPoint> input;
        for (const QPointF& p : row.points) input.emplace_back(p);
        manager->add_object(row.type, input);
        ASSERT_EQ(manager->objects.size(), 1u) << row.type;
        const QPointF at = scene_at(row.points[0]) + row.offset_px;
        // The first two arguments are the same in every row, so only the scene point decides the
        // outcome.
        manager->select_object(0, 0, at);
        EXPECT_EQ(bool(manager->selected_object), row.hit) << row.type << " " << row.offset_px.x() << "," << row.offset_px.y();
    }
}

TEST_F(MouseTest, NearestWinsAndANoteOverARectangleBeatsIt) {
    DrawingObjectPtr rect = manager->add_object("rectangle", pts({{0.5, 10}, {3.5, 90}}));
    DrawingObjectPtr note = manager->add_object("note", pts({{1, 30}}), std::nullopt, std::nullopt, {{"content", "x"}});
    const QPointF inside = note->artist->sceneBoundingRect().center();
    // This point is inside both drawings, since the note lies within the rectangle, and the note
    // must win.
    manager->select_object(0, 0, inside);
    ASSERT_TRUE(manager->selected_object);
    EXPECT_EQ(manager->selected_object->obj, note);
    // Just outside the note's box but within its margin.
    const QRectF box = note->artist->sceneBoundingRect();
    manager->select_object(0, 0, QPointF(box.right() + 5.9, box.center().y()));
    EXPECT_EQ(manager->selected_object->obj, note);
    // The margin around the note ends between 5.9 and 6.5 pixels. Past it the same spot falls
    // through to the rectangle behind.
    manager->select_object(0, 0, QPointF(box.right() + 6.5, box.center().y()));
    EXPECT_EQ(manager->selected_object->obj, rect);

    // The point that has just hit the rectangle is used again, so the lock alone makes the
    // difference.
    manager->set_object_locked(rect, true, false);
    manager->select_object(0, 0, QPointF(box.right() + 6.5, box.center().y()));
    EXPECT_FALSE(manager->selected_object) << "locked drawings are never hit";
}

TEST_F(MouseTest, ALineDraggedWholeIsHitWhereItIsNow) {
    DrawingObjectPtr line = manager->add_object("line", pts({{1, 50}, {3, 50}}));
    auto* roi = qobject_cast<plot::Roi*>(line->artist.data());
    // Dragging the whole line changes the item's position, so the hit test has to add that offset:
    // the line built at 50 now answers at 80 and no longer at 50.
    roi->setPos(QPointF(0, 30));  // moved up by 30 in price
    manager->select_object(0, 0, scene_at({2, 80}));
    ASSERT_TRUE(manager->selected_object);
    manager->select_object(0, 0, scene_at({2, 50}));
    EXPECT_FALSE(manager->selected_object);
}

// ---- double click ----

TEST_F(MouseTest, DoubleClicksOpenTheNoteDialogOrEnterEditMode) {
    DrawingObjectPtr note = manager->add_object("note", pts({{1, 30}}), std::nullopt, std::nullopt, {{"content", "x"}});
    DrawingObjectPtr line = manager->add_object("line", pts({{2, 70}, {3, 70}}));
    click_scene(note->artist->sceneBoundingRect().center(), Qt::LeftButton, true);
    EXPECT_EQ(mouse->dialogs.size(), 1u);
    EXPECT_TRUE(mouse->edited.empty());

    click({2.5, 70}, Qt::LeftButton, true);
    ASSERT_EQ(mouse->edited.size(), 1u);
    EXPECT_EQ(mouse->edited[0], line);
    // Edit mode turns on `movable` for the drawing that was hit, the field that a plain press
    // clears.
    EXPECT_TRUE(manager->edit_mode);
    EXPECT_EQ(line->movable, true);

    // A double click on empty space is the way out: it leaves edit mode and drops the selection.
    click({0.2, 95}, Qt::LeftButton, true);
    EXPECT_FALSE(manager->edit_mode);
    EXPECT_FALSE(manager->selected_object);
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

// ---- the inline note editor ----

class InlineEditTest : public MouseTest {
protected:
    // The base set-up must run first because it creates `mouse`. The view gives the editor a
    // viewport to sit in, and the flag makes the recording override pass the call on to the real
    // editor code.
    void SetUp() override {
        MouseTest::SetUp();
        view = std::make_unique<QGraphicsView>(&scene);
        view->resize(660, 500);
        view->show();
        chart->view = view.get();
        mouse->real_inline_editor = true;
    }
    // The editor is closed while both the manager and the view still exist. Several tests end with
    // it already closed, so closing must also work when none is open.
    void TearDown() override {
        manager->_close_note_editor(false);
        view.reset();
        MouseTest::TearDown();
    }
    // The price is fixed at 50, so a second note needs another x to stand apart from the first.
    DrawingObjectPtr note(const QString& content, double x = 1.0) {
        return manager->add_object("note", pts({{x, 50}}), std::nullopt, std::nullopt, {{"content", content}});
    }
    std::unique_ptr<QGraphicsView> view;
};

TEST_F(InlineEditTest, APlaceholderNoteOpensEmptyAndAnEmptyCommitKeepsItsText) {
    // Both words count as placeholders, so the editor opens empty instead of offering them as text
    // to edit.
    for (const char* content : {"Text", "Note"}) {
        DrawingObjectPtr n = note(QString::fromLatin1(content));
        manager->_start_note_inline_edit(n, true);
        drawing::InlineNoteEditor* editor = manager->note_editor;
        ASSERT_TRUE(editor) << content;
        EXPECT_TRUE(editor->text().isEmpty());
        EXPECT_EQ(editor->placeholderText(), ui_text("Nhập ghi chú..."));
        EXPECT_EQ(editor->styleSheet(),
                  "QLineEdit {background: rgba(255,255,255,235);border: 1px solid #3b82f6;border-radius: 4px;"
                  "padding: 3px 6px;color: #1f2937;}");
        EXPECT_GE(editor->width(), 100);
        EXPECT_LE(editor->width(), 320);
        EXPECT_GE(editor->height(), 26);
        // The note is hidden while the editor stands in its place and must come back when the
        // editor closes, also when nothing was changed.
        EXPECT_FALSE(n->artist->isVisible());
        emit editor->commitRequested();
        // `commitRequested` closes the editor before the emit returns, unlike `editingFinished`,
        // whose commit is deferred.
        EXPECT_FALSE(manager->note_editor);
        EXPECT_EQ(n->properties.value("content").toString(), content);
        EXPECT_TRUE(n->artist->isVisible());
    }
}

TEST_F(InlineEditTest, TypedTextIsStoredTrimmedAndEscapeKeepsTheOldText) {
    DrawingObjectPtr n = note("old");
    manager->_start_note_inline_edit(n, true);
    manager->note_editor->setText("  fresh  ");
    emit manager->note_editor->cancelRequested();
    EXPECT_EQ(n->properties.value("content").toString(), "old");

    manager->_start_note_inline_edit(n, true);
    // The second editor starts from the stored text, not from what was typed before the cancel.
    EXPECT_EQ(manager->note_editor->text(), "old");
    manager->note_editor->setText("  fresh  ");
    emit manager->note_editor->commitRequested();
    EXPECT_EQ(n->properties.value("content").toString(), "fresh");
}

TEST_F(InlineEditTest, OpeningAnotherEditorCommitsTheFirstAndANonNoteChangesNothing) {
    DrawingObjectPtr first = note("a");
    DrawingObjectPtr second = note("b", 2.0);
    manager->_start_note_inline_edit(first, true);
    manager->note_editor->setText("typed");
    DrawingObjectPtr line = manager->add_object("line", pts({{0, 1}, {1, 2}}));
    // The type is checked before the open editor is touched; otherwise this call would commit or
    // close the first note's editor.
    manager->_start_note_inline_edit(line, true);
    EXPECT_EQ(manager->editing_note, first) << "a drawing that is not a note leaves the editor open";
    manager->_start_note_inline_edit(second, true);
    // No commit was requested for the first note. Opening the second editor stored its text, so
    // typed words are not lost when the trader goes straight to another note.
    EXPECT_EQ(first->properties.value("content").toString(), "typed");
    EXPECT_EQ(manager->editing_note, second);
}

// A note longer than the editor's first width shows whole in it, not scrolled to its end: the
// one-line editor is as wide as the words need, up to the viewport; and it widens as the trader
// types on.
TEST_F(InlineEditTest, ALongNoteShowsWholeAndTheEditorWidensAsTheTraderTypes) {
    const QString words = QString::fromUtf8("Chờ nến xác nhận rồi mới vào lệnh khi giá chạm vùng kháng cự");
    DrawingObjectPtr n = note(words, 2.0);
    manager->_start_note_inline_edit(n, false);
    drawing::InlineNoteEditor* editor = manager->note_editor;
    ASSERT_TRUE(editor);
    const int viewport_px = view->viewport()->width();
    // Measured with the editor's own font, so the test does not depend on the fonts of the
    // machine. The 28 pixels added below are the room the editor needs besides the words.
    const auto needed = [editor](const QString& text) { return editor->fontMetrics().horizontalAdvance(text); };
    // The largest width is the viewport less 4 pixels on each side. If the words did not fit into
    // that, the editor would be capped and the width checks below would mean nothing, so the test
    // stops here.
    ASSERT_LT(needed(words) + 28, viewport_px - 8) << "the case's note fits the viewport";
    EXPECT_GE(editor->width(), needed(words) + 28);
    EXPECT_GE(editor->x(), 4);
    EXPECT_LE(editor->x() + editor->width(), viewport_px - 4);
    const int before = editor->width();
    // Setting the text is enough to widen the editor; nothing else is called between the two
    // measurements.
    editor->setText(words + QString::fromUtf8(" ở đây"));
    EXPECT_GT(editor->width(), before);
    EXPECT_GE(editor->width(), needed(editor->text()) + 28);
    // Longer than the viewport, it takes the viewport inside its margins.
    editor->setText(words + words + words);
    // At full width the left edge is at 4 and the right edge at the viewport's width less 4, so
    // both margins hold.
    EXPECT_EQ(editor->width(), viewport_px - 8);
    EXPECT_EQ(editor->x(), 4);
}

TEST_F(InlineEditTest, TheEditorStaysFourPixelsInsideTheViewport) {
    // At x = 3.95 of 4 the note is almost at the right edge, where an editor at least 100 pixels
    // wide would stick out. It has to move left until 4 pixels remain.
    DrawingObjectPtr n = note("right edge", 3.95);
    manager->_start_note_inline_edit(n, true);
    drawing::InlineNoteEditor* editor = manager->note_editor;
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->x(), view->viewport()->width() - editor->width() - 4);
}

TEST_F(InlineEditTest, TwoDeferredCommitsCloseTheEditorOnce) {
    DrawingObjectPtr n = note("x");
    manager->_start_note_inline_edit(n, true);
    // A `QPointer` turns null when the widget is destroyed, which lets the test check the deletion
    // itself and not only that the manager let go of the editor.
    QPointer<drawing::InlineNoteEditor> editor = manager->note_editor;
    editor->setText("y");
    // Qt can emit this signal twice for one edit, on Return and again when the focus is lost. Both
    // commits are queued before either runs, so the second one must cope with an editor that is
    // already closed.
    emit editor->editingFinished();
    emit editor->editingFinished();
    QCoreApplication::processEvents();
    // `processEvents` runs the queued commits, but deferred deletes posted outside a running event
    // loop need this explicit call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(manager->note_editor);
    EXPECT_FALSE(editor);
    EXPECT_EQ(n->properties.value("content").toString(), "y");
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

// ---- the note dialog ----

TEST_F(InlineEditTest, TheNoteDialogCommitsTheEditorThenAppliesWhatWasChosen) {
    DrawingObjectPtr n = note("old");
    auto* item = qobject_cast<drawing::NoteTextItem*>(n->artist.data());
    std::string seen_content;
    // The chosen text is trimmed before it is stored, so "  hi  " becomes "hi", and a text of
    // blanks only falls back to "Text".
    const struct {
        const char* chosen;
        bool accept;
        const char* stored;
    } rows[] = {{"  hi  ", true, "hi"}, {"   ", true, "Text"}, {"ignored", false, "Text"}};
    for (const auto& row : rows) {
        // Stands in for the modal dialog: it writes the choices into the drawing's properties and
        // returns whether they were accepted. It captures the loop's row by reference, so it is
        // set anew in each round.
        manager->run_properties_dialog = [&](const DrawingObjectPtr& obj, const std::function<void()>&) {
            seen_content = obj->properties.value("content").toString().toStdString();
            obj->properties.set("content", QString::fromLatin1(row.chosen));
            obj->properties.set("note_bg_enabled", false);
            return row.accept;
        };
        // The qualified name bypasses the override in `MouseManager`, which would only record the
        // call.
        manager->ChartDrawingManager::open_note_dialog(item);
        if (row.accept) {
            EXPECT_EQ(n->properties.value("content").toString(), row.stored);
            EXPECT_EQ(item->toPlainText(), row.stored);
            // With the background switched off the item must have neither fill nor border.
            EXPECT_EQ(item->fill.style(), Qt::NoBrush);
            EXPECT_EQ(item->border.style(), Qt::NoPen);
        }
    }
    // An open editor's text is stored before the dialog starts from it.
    manager->_start_note_inline_edit(n, true);
    manager->note_editor->setText("typed");
    // This one deletes the note while the dialog is still running, so `open_note_dialog` must cope
    // with a drawing that is gone from the list when the call returns. The content is read before
    // the deletion.
    manager->run_properties_dialog = [&](const DrawingObjectPtr& obj, const std::function<void()>& on_delete) {
        seen_content = obj->properties.value("content").toString().toStdString();
        on_delete();
        return false;
    };
    manager->ChartDrawingManager::open_note_dialog(item);
    EXPECT_EQ(seen_content, "typed");
    EXPECT_TRUE(manager->objects.empty()) << "Xóa removes the note inside the dialog's loop";
}

}  // namespace
}  // namespace tessaro::test
