// Placing drawings by the replay clock on every rebuild, removing and clearing them, and the
// chart's saved drawing list.

#include "drawing/note_text_item.h"
#include "drawing/path_fill_item.h"
#include "drawing/position_tool_handle.h"
#include "drawing_manager_fixture.h"
#include "platform/base/error.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/fill_between_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/roi.h"
#include "support/json.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace tessaro::test {
namespace {

using drawing::DrawingObjectPtr;

// Counts the position tool's redraws.
class CountingManager : public drawing::ChartDrawingManager {
public:
    using ChartDrawingManager::ChartDrawingManager;
    // The override counts and does not pass the call on, so what the tests see of a position tool
    // is the work of the placement pass itself: its anchors, handles and visibility.
    void _update_position_visuals(const DrawingObjectPtr&, bool update_progress, bool lightweight) override {
        ++redraws;
        // True for a light redraw that also leaves the progress alone. It is overwritten on each
        // call, so it describes the latest redraw.
        last_lightweight = lightweight && !update_progress;
    }
    int redraws = 0;
    bool last_lightweight = false;
};

// Fixture for tests that run a whole placement pass. The pass maps the times in coords onto the
// chart's current bars and sets positions and visibility from them, so a test changes a time, the
// bars or the clock, runs update_objects and then reads the items.
class PlacementTest : public DrawingManagerTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the manager swap and the view work on what it
        // prepares. The view from -1 to 3 leaves room on both sides of the bars at index 0 to 2.
        DrawingManagerTest::SetUp();
        counting = use_manager<CountingManager>();
        view_x(-1.0, 3.0);
    }
    // Zero padding keeps the range exactly as given. With a margin, a note at 0.4 could still fall
    // inside a view that starts at 0.5.
    void view_x(double lo, double hi) { plot.getViewBox()->setXRange(lo, hi, 0.0); }
    DrawingObjectPtr note_at(double x, double y = 5.0) {
        return manager->add_object("note", pts({{x, y}}), std::nullopt, std::nullopt, {{"content", "n"}});
    }
    // A null item counts as not shown.
    static bool shown(const QGraphicsObject* item) { return item && item->isVisible(); }
    static bool hidden_flag(const DrawingObjectPtr& obj) {
        return obj->properties.value("_hidden_until_left_edge").toBool();
    }

    // A long position tool made by hand: a line and two zones, four handles.
    DrawingObjectPtr position_tool(std::vector<drawing::DrawingPoint> coords) {
        // The record goes straight into the manager's list without add_object, so no defaults are
        // merged and relative_coords stays empty until a pass fills it. The plot gains seven
        // items: one line, two zones and four handles.
        auto obj = std::make_shared<drawing::DrawingObject>();
        obj->type = QStringLiteral("long_position");
        auto* line = new plot::CurveItem({}, {}, QPen(Qt::blue));
        plot.addItem(line);
        obj->artist = line;
        for (int i = 0; i < 2; ++i) {
            auto* zone = new plot::CurveItem({}, {}, QPen(Qt::green));
            plot.addItem(zone);
            obj->sub_artists.push_back({zone});
        }
        for (const char* role : {"target", "entry", "stop", "width"}) {
            auto* handle = new drawing::PositionToolHandle(0, 0, QString::fromLatin1(role));
            // The handle is linked back to its record and entered twice below, under its role in
            // position_handles and as a group of its own in sub_artists. Removal has to cope with
            // both entries for one item.
            handle->obj_dict = obj;
            plot.addItem(handle);
            obj->position_handles.emplace_back(QString::fromLatin1(role), handle);
            obj->sub_artists.push_back({handle});
        }
        // The order of the anchors carries their meaning: entry, width, target, stop. Prices 100,
        // 100, 110 and 95 therefore put the target handle at 110 and the stop handle at 95.
        obj->coords = std::move(coords);
        obj->properties.set("color", "blue");
        manager->objects.push_back(obj);
        return obj;
    }
    static QPointF handle_pos(const DrawingObjectPtr& obj, const char* role) {
        for (const auto& [r, h] : obj->position_handles)
            if (r == QLatin1String(role)) return h->pos();
        return {};
    }

    CountingManager* counting = nullptr;
};

// ---- replay clock and replay hiding ----

TEST_F(PlacementTest, TheClockIsTheLastTickElseTheLastBar) {
    // No tick is set yet, so the last of the bars at 10, 11 and 12 o'clock gives the time. A tick
    // wins over the bars even when it is earlier, and the bars may then be null.
    EXPECT_EQ(manager->_current_replay_time_for_objects(chart->bars), at(12));
    chart->clock = at(10, 30);
    EXPECT_EQ(manager->_current_replay_time_for_objects(chart->bars), at(10, 30));
    EXPECT_EQ(manager->_current_replay_time_for_objects(nullptr), at(10, 30));
    chart->clock.reset();
    EXPECT_EQ(manager->_current_replay_time_for_objects(nullptr), std::nullopt);
}

TEST_F(PlacementTest, ADrawingAfterTheClockWaitsUntilTheReplayReachesIt) {
    // The bars are an hour apart, so index 1.0 is 11:00:00 and 1.0 + 1/3600 is 11:00:01. A time
    // equal to the clock is already due.
    chart->clock = at(11);
    DrawingObjectPtr due = note_at(1.0);                      // exactly at the clock
    DrawingObjectPtr later = note_at(1.0 + 1.0 / 3600.0);     // one second later
    manager->add_object("hray", pts({{2.5, 7.0}}));           // a ray after the clock
    DrawingObjectPtr ray = manager->objects.back();
    DrawingObjectPtr user_hidden = note_at(2.0);
    // Its time, 12:00, is also after the clock, so two reasons for hiding meet. The replay key
    // stays off a drawing the user hid, and reaching 12:00 below must not bring it back.
    user_hidden->visible = false;

    manager->update_objects(nullptr);
    EXPECT_TRUE(shown(due->artist));
    EXPECT_FALSE(hidden_flag(due));
    EXPECT_FALSE(shown(later->artist));
    EXPECT_TRUE(hidden_flag(later));
    EXPECT_TRUE(shown(ray->artist));
    EXPECT_FALSE(shown(user_hidden->artist));
    EXPECT_FALSE(user_hidden->properties.contains("_hidden_until_left_edge"));

    chart->clock = at(12);
    manager->update_objects(nullptr);
    EXPECT_TRUE(shown(later->artist));
    EXPECT_FALSE(later->properties.contains("_hidden_until_left_edge"));
    EXPECT_FALSE(shown(user_hidden->artist)) << "the replay never shows what the user hid";
}

TEST_F(PlacementTest, WithoutTimesNothingIsHiddenByTheReplay) {
    chart->clock = at(10);
    DrawingObjectPtr line = manager->add_object("line", pts({{1, 1}, {2, 2}}));
    // The anchors at 11:00 and 12:00 lie after the clock at 10:00. With their times taken away
    // there is nothing to compare, so the line is not marked as waiting.
    for (auto& point : line->coords) point.time.reset();
    manager->update_objects(nullptr);
    EXPECT_FALSE(line->properties.contains("_hidden_until_left_edge"));
}

// ---- placement by type ----

TEST_F(PlacementTest, PointDrawingsShowOnlyInsideTheVisibleRangeEdgesIncluded) {
    // No tick is set, so the clock stands at the last bar, index 2, and holds back none of the
    // rows. What hides 0.4 and 1.6 is the view alone.
    view_x(0.5, 1.5);
    const struct {
        double x;
        bool shown;
    } rows[] = {{0.5, true}, {1.5, true}, {1.0, true}, {0.4, false}, {1.6, false}};
    for (const auto& row : rows) {
        DrawingObjectPtr note = note_at(row.x);
        manager->update_objects(nullptr);
        EXPECT_EQ(shown(note->artist), row.shown) << row.x;
        if (row.shown) {
            EXPECT_NEAR(note->artist->pos().x(), row.x, 1e-9);
        }
    }
}

TEST_F(PlacementTest, ARectangleWithAnUnmappableCornerHidesWithItsFillAndCurves) {
    DrawingObjectPtr rect = manager->add_object("rectangle", pts({{0, 1}, {1, 2}}));
    // A corner without a time has no index, and the rectangle needs both corners. Its four items
    // are separate on the plot, so hiding the region alone would leave the fill and the two curves
    // standing.
    rect->coords[1].time.reset();
    manager->update_objects(nullptr);
    for (QGraphicsObject* item : {rect->artist.data(), rect->fill_item.data(), rect->top_line.data(),
                                  rect->bottom_line.data()})
        EXPECT_FALSE(shown(item));
}

TEST_F(PlacementTest, LinesMoveSilentlyWhileRectanglesReportTheirMove) {
    DrawingObjectPtr line = manager->add_object("line", pts({{0, 1}, {1, 2}}));
    DrawingObjectPtr rect = manager->add_object("rectangle", pts({{0, 1}, {1, 2}}));
    // The bars change under the drawings (a finer window): both must move.
    chart->bars = bars_at({at(9), at(9, 30), at(10), at(10, 30), at(11), at(11, 30), at(12)});
    // On half-hour bars from 9:00 the anchor times 10:00 and 11:00 are at index 2 and 4, where
    // they were at 0 and 1 before. The wider view keeps them in range.
    view_x(-1, 7);
    QSignalSpy line_changes(qobject_cast<plot::Roi*>(line->artist.data()), &plot::Roi::sigRegionChanged);
    QSignalSpy rect_changes(qobject_cast<plot::Roi*>(rect->artist.data()), &plot::Roi::sigRegionChanged);
    manager->update_objects(nullptr);
    // A line's change signal leads to the write-back into its record, as in a drag. Moving it
    // silently keeps the pass from writing back into the record it is reading.
    EXPECT_EQ(line_changes.count(), 0);
    EXPECT_GT(rect_changes.count(), 0);
    auto* roi = qobject_cast<plot::Roi*>(line->artist.data());
    const auto handles = roi->getHandles();
    // Handle positions are in the line's own coordinates, so mapToParent turns them into plot
    // coordinates first.
    EXPECT_NEAR(roi->mapToParent(handles[0]->pos()).x(), 2.0, 1e-9);
    EXPECT_NEAR(roi->mapToParent(handles[1]->pos()).x(), 4.0, 1e-9);
    ASSERT_EQ(rect->relative_coords.size(), 2u);
    EXPECT_NEAR(*rect->relative_coords[1].x, 4.0, 1e-9);
}

TEST_F(PlacementTest, AnUnmappedLinePointKeepsItsHandleAndCountsAsZero) {
    DrawingObjectPtr line = manager->add_object("line", pts({{0, 1}, {1.5, 2}}));
    line->coords[1].time.reset();
    line->coords[0].time = t(0.5);
    manager->update_objects(nullptr);
    auto* roi = qobject_cast<plot::Roi*>(line->artist.data());
    EXPECT_NEAR(roi->mapToParent(roi->getHandles()[0]->pos()).x(), 0.5, 1e-9);
    // The handle stays at its old 1.5 while the record gets 0.0 for the same point, not an empty
    // value. After such a pass the item and relative_coords differ in x.
    EXPECT_NEAR(roi->mapToParent(roi->getHandles()[1]->pos()).x(), 1.5, 1e-9);
    ASSERT_EQ(line->relative_coords.size(), 2u);
    EXPECT_EQ(line->relative_coords[1].x, 0.0);
    EXPECT_EQ(line->relative_coords[1].price, 2.0);
}

TEST_F(PlacementTest, ATriangleWithoutThreeAnchorsKeepsItsFill) {
    manager->add_object("triangle", pts({{0, 1}, {1, 3}, {2, 1}}));
    DrawingObjectPtr tri = manager->objects.back();
    auto* fill = qobject_cast<drawing::PathFillItem*>(tri->fill_item.data());
    manager->update_objects(nullptr);
    const QPainterPath placed = fill->path();
    EXPECT_EQ(placed.elementCount(), 4);
    tri->coords.pop_back();
    // Two anchors are left and one of them has moved. A rebuilt fill would differ from the saved
    // path, so equality shows that the pass left it alone.
    tri->coords[0].time = t(0.5);
    manager->update_objects(nullptr);
    EXPECT_EQ(fill->path(), placed);
}

TEST_F(PlacementTest, ARecordWithoutTypeEndsThePassAfterTheEarlierDrawings) {
    DrawingObjectPtr first = note_at(1.0);
    DrawingObjectPtr broken = note_at(1.0);
    DrawingObjectPtr last = note_at(1.0);
    // Both outer notes get a new time, so their positions tell how far the pass came. It works in
    // list order: the first note has moved to 0.5 before the error, the last is still at 1.0, and
    // nothing is rolled back.
    first->coords[0].time = t(0.5);
    last->coords[0].time = t(0.5);
    broken->type.reset();
    EXPECT_THROW(manager->update_objects(nullptr), Error);
    EXPECT_NEAR(first->artist->pos().x(), 0.5, 1e-9);
    EXPECT_NEAR(last->artist->pos().x(), 1.0, 1e-9);
}

TEST_F(PlacementTest, NoBarsChangeNothing) {
    DrawingObjectPtr note = note_at(1.0);
    // The new time would move the note to 0.5 if the pass placed anything. A null frame and a
    // frame without rows both count as no bars.
    note->coords[0].time = t(0.5);
    for (const frame::FramePtr& bars : {frame::FramePtr(), bars_at({})}) {
        chart->bars = bars;
        EXPECT_NO_THROW(manager->update_objects(nullptr));
        EXPECT_NEAR(note->artist->pos().x(), 1.0, 1e-9);
    }
}

// ---- position tools ----

TEST_F(PlacementTest, PositionToolsArePlacedWithAtLeastOneBarOfWidth) {
    // The width anchor is half a bar to the right of the entry. Placement widens that to one bar,
    // 0.5 + 1 = 1.5, in relative_coords and for the handle.
    DrawingObjectPtr tool = position_tool({{t(0.5), 100.0}, {t(1.0), 100.0}, {t(0.5), 110.0}, {t(0.5), 95.0}});
    manager->_position_syncing = false;
    manager->update_objects(nullptr);
    ASSERT_EQ(tool->relative_coords.size(), 4u);
    EXPECT_DOUBLE_EQ(*tool->relative_coords[1].x, 1.5);
    EXPECT_EQ(handle_pos(tool, "width"), QPointF(1.5, 100.0));
    EXPECT_EQ(handle_pos(tool, "target"), QPointF(0.5, 110.0));
    EXPECT_EQ(handle_pos(tool, "stop"), QPointF(0.5, 95.0));
    EXPECT_EQ(counting->redraws, 1);
    EXPECT_FALSE(counting->last_lightweight);
    EXPECT_FALSE(manager->_position_syncing);
    // Starting once from false and once from true tells a restore from a plain reset, which would
    // clear a flag that an outer caller had set.
    manager->_position_syncing = true;
    manager->update_objects(nullptr);
    EXPECT_TRUE(manager->_position_syncing) << "the pass restores the flag it found";

    // While a handle is dragged: a light redraw and the handles stay.
    manager->_position_syncing = false;
    tool->properties.set("_position_interacting", true);
    // The entry moves to index 0 so that the result can be told apart: a handle still at 0.5 was
    // left alone, one at 0 would have been pulled away during the drag.
    tool->coords[0].time = t(0.0);
    manager->update_objects(nullptr);
    EXPECT_TRUE(counting->last_lightweight);
    EXPECT_EQ(handle_pos(tool, "entry"), QPointF(0.5, 100.0));

    // Three anchors: hidden, handles and zones included.
    tool->properties.remove("_position_interacting");
    tool->coords.pop_back();
    manager->update_objects(nullptr);
    EXPECT_FALSE(shown(tool->artist));
    EXPECT_FALSE(shown(tool->sub_artists[0][0]));
    for (const auto& [role, handle] : tool->position_handles) EXPECT_FALSE(handle->isVisible()) << role.toStdString();
}

// ---- removal and clearing ----

TEST_F(PlacementTest, RemovalTakesEveryItemOffOnceAndReleasesTheSelection) {
    DrawingObjectPtr rect = manager->add_object("rectangle", pts({{0, 1}, {1, 2}}));
    DrawingObjectPtr other = note_at(1.0);
    // The plot holds four items for the rectangle: region, fill and two curves. The extra group
    // names two of them again, so the count of four below depends on repeats being recognised.
    rect->sub_artists.push_back({rect->artist, rect->fill_item});  // listed twice: removed once
    const int before_items = plot_items().size();
    const int marks = chart->workspace_marks;
    manager->selected_object = drawing::SelectedObject{"graphic", other};
    manager->edit_mode = true;
    manager->remove_object(rect);
    EXPECT_EQ(plot_items().size(), before_items - 4);
    EXPECT_EQ(manager->objects, std::vector<DrawingObjectPtr>{other});
    ASSERT_TRUE(manager->selected_object) << "another drawing's selection stays";
    EXPECT_FALSE(manager->edit_mode);
    EXPECT_EQ(chart->workspace_marks, marks + 1);

    manager->remove_object(other);
    EXPECT_FALSE(manager->selected_object);
    // A null drawing is accepted and marks nothing. The second mark comes from the note removed
    // just above.
    manager->remove_object(nullptr);
    EXPECT_EQ(chart->workspace_marks, marks + 2);

    // A record outside the list still leaves the plot and marks the workspace.
    DrawingObjectPtr stray = note_at(1.0);
    // Clearing the list directly leaves the items on the plot, so the note still shows although
    // the manager no longer lists its record.
    manager->objects.clear();
    const int with_stray = plot_items().size();
    manager->remove_object(stray);
    EXPECT_EQ(plot_items().size(), with_stray - 1);
    EXPECT_EQ(chart->workspace_marks, marks + 3);
}

TEST_F(PlacementTest, RemovingTheEditedNoteDiscardsItsEditor) {
    DrawingObjectPtr note = note_at(1.0);
    QWidget parent;
    auto* editor = new drawing::InlineNoteEditor(&parent);
    editor->setText("typed");
    manager->note_editor = editor;
    manager->editing_note = note;
    manager->remove_object(note);
    // A deferred delete waits for the event loop, which does not run in this test, so it is
    // delivered by hand before the pointers are checked. The content is still n afterwards: the
    // typed text is dropped, not committed on the way out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(manager->note_editor);
    EXPECT_FALSE(manager->editing_note);
    EXPECT_EQ(note->properties.value("content").toString(), "n");
}

TEST_F(PlacementTest, RemovingAPositionToolTakesItsItemsAndHandles) {
    DrawingObjectPtr tool = position_tool({{t(0.5), 100.0}, {t(1.0), 100.0}, {t(0.5), 110.0}, {t(0.5), 95.0}});
    const int before = plot_items().size();
    manager->remove_object(tool);
    EXPECT_EQ(plot_items().size(), before - 7);
}

TEST_F(PlacementTest, ClearAllResetsTheToolAndAsksForNoModeOnlyOnTheActiveChart) {
    // The tool state is filled afresh in both rounds, since clear_all empties it. The resets do
    // not depend on the chart being active; the request for no mode does.
    for (const bool active : {true, false}) {
        chart->active = active;
        chart->mode_requests = 0;
        manager->drawing_mode = QStringLiteral("zigzag");
        manager->temp_points = {QPointF(1, 1), QPointF(2, 2)};
        auto* preview = new plot::CurveItem({0, 1}, {1, 2}, QPen(Qt::red));
        plot.addItem(preview);
        manager->temp_artist = preview;
        manager->is_dragging = true;
        const int marks = chart->workspace_marks;
        manager->clear_all();
        EXPECT_EQ(chart->workspace_marks, marks) << "an empty chart marks nothing";
        EXPECT_FALSE(manager->drawing_mode);
        EXPECT_TRUE(manager->temp_points.empty());
        EXPECT_FALSE(manager->temp_artist);
        EXPECT_FALSE(manager->is_dragging);
        EXPECT_EQ(chart->mode_requests, active ? 1 : 0);
    }
}

// ---- the saved drawing list ----

class SavedListTest : public PlacementTest {
protected:
    std::string save() {
        // The values are made with doc's allocator, so doc has to outlive them. As a member of the
        // fixture it does.
        json::Value list = manager->get_serializable_objects(doc.GetAllocator());
        return json::write(list);
    }
    void load(const std::string& text, double hours = 0.0) {
        // The parsed list is gone when this call returns, so records that the manager keeps for
        // later cannot lean on it.
        json::Document list = json::parse(text);
        manager->load_and_add_objects(list, hours);
    }
    json::Document doc;
};

TEST_F(SavedListTest, RecordsKeepTheirKeysInOrderAndDropWhatALoadRebuilds) {
    DrawingObjectPtr rect = manager->add_object("rectangle", pts({{0, 1}, {1, 2}}));
    rect->coords[0].time = at(10).add_micros(250'000);
    // Two internal keys meet two fates. The replay key is written like an ordinary property, in
    // the order it was set, while the scan index is left out of the text.
    rect->properties.set("_hidden_until_left_edge", true);
    rect->properties.set("_position_scan_index", 4);
    rect->id = "r1";
    rect->name = "Box";
    EXPECT_EQ(save(), "[{\"type\":\"rectangle\",\"coords\":[[\"2024-01-05T10:00:00.250000\",1.0],"
                      "[\"2024-01-05T11:00:00\",2.0]],\"color\":\"blue\",\"selected_levels\":null,"
                      "\"fill_alpha\":50,\"_hidden_until_left_edge\":true,\"id\":\"r1\",\"name\":\"Box\","
                      "\"visible\":true,\"locked\":false}]");
}

TEST_F(SavedListTest, APositionToolCarriesItsSixStateKeys) {
    DrawingObjectPtr tool = position_tool({{at(10), 100.0}, {at(11), 100.0}, {at(10), 110.0}, {at(10), 95.0}});
    tool->properties.set("_position_hit_side", "tp");
    tool->properties.set("_position_hit_time", QVariant::fromValue(at(11, 30)));
    tool->id = "p";
    tool->name = "P";
    const std::string text = save();
    EXPECT_NE(text.find("\"position_state\":{\"entry_hit_time\":null,\"entry_hit_price\":null,\"hit_side\":\"tp\","
                        "\"hit_time\":\"2024-01-05T11:30:00\",\"hit_price\":null,\"scan_end_time\":null}}"),
              std::string::npos)
        << text;
    // The values move into position_state and are not written a second time under their property
    // keys. With an underscore at both ends, the search text matches neither the key
    // position_state nor the type long_position.
    EXPECT_EQ(text.find("_position_"), std::string::npos) << text;
}

TEST_F(SavedListTest, ARecordTheWriterCannotEncodeIsLeftOutAlone) {
    DrawingObjectPtr bad = note_at(1.0);
    bad->properties.set("content", QPointF(1, 2));
    note_at(1.5);
    testing::internal::CaptureStderr();
    const std::string text = save();
    const std::string err = testing::internal::GetCapturedStderr();
    const json::Document list = json::parse(text);
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_NE(err.find("left out of the saved list"), std::string::npos);
}

TEST_F(SavedListTest, ALoadRestoresIdentityAndReplacesTheDrawings) {
    note_at(1.0);
    // The first record has a number as object_id and a blank name, and comes back with a text id
    // and a generated name. The second has no time and 0 for visible, read as false. The third has
    // no id and gets one of 36 characters, the length of a UUID with hyphens and without braces.
    load(R"([{"type":"line","coords":[["2024-01-05T10:00:00",1],["2024-01-05T11:00:00",2]],"object_id":17,"name":"  "},
             {"type":"hray","coords":[[null,7.5]],"id":"ray","visible":0},
             {"type":"note","coords":[["2024-01-05T11:00:00",3]],"content":"hi","locked":true}])");
    ASSERT_EQ(manager->objects.size(), 3u);
    const DrawingObjectPtr line = manager->objects[0], ray = manager->objects[1], note = manager->objects[2];
    EXPECT_EQ(line->id, "17");
    EXPECT_EQ(line->name, "Line 1");
    EXPECT_EQ(ray->id, "ray");
    EXPECT_EQ(ray->visible, false);
    EXPECT_FALSE(ray->artist->isVisible());
    EXPECT_EQ(ray->coords[0].time, std::nullopt);
    EXPECT_EQ(ray->coords[0].price, 7.5);
    EXPECT_EQ(note->locked, true);
    EXPECT_EQ(note->properties.value("content").toString(), "hi");
    EXPECT_EQ(note->id->size(), 36);

    load("[]");
    EXPECT_TRUE(manager->objects.empty());
}

TEST_F(SavedListTest, TheHourShiftMovesAnchorTimesBothWays) {
    for (const double hours : {5.0, -5.0}) {
        // The shift acts on the stored time: 10:00 becomes 15:00 or 05:00. Both lie outside the
        // bars from 10 to 12, and neither is pulled back to them.
        load(R"([{"type":"note","coords":[["2024-01-05T10:00:00",3]]}])", hours);
        ASSERT_EQ(manager->objects.size(), 1u);
        EXPECT_EQ(manager->objects[0]->coords[0].time, at(hours > 0 ? 15 : 5));
    }
}

TEST_F(SavedListTest, ARoundTripOverATimeframeChangeKeepsTimesAndIdentity) {
    manager->add_object("line", pts({{0.5, 1}, {2, 2}}));
    note_at(1.0)->locked = true;
    manager->objects[1]->visible = false;
    const std::string saved = save();
    chart->bars = bars_at({at(9), at(9, 30), at(10), at(10, 30), at(11), at(11, 30), at(12)});
    load(saved);
    EXPECT_EQ(save(), saved);
    // The saved text holds times, not indexes. The anchor at index 0.5 was saved as 10:30, which
    // is index 3 on half-hour bars from 9:00.
    EXPECT_NEAR(*manager->objects[0]->relative_coords[0].x, 3.0, 1e-9);
}

TEST_F(SavedListTest, WithoutBarsTheListWaitsForTheFirstBars) {
    // Here content stands after locked and the price is 3, while a record written from a drawing
    // has its properties before id and a price such as 3.0. Equal text from save() thus shows that
    // the waiting record is passed through, not rebuilt.
    const std::string list = R"([{"type":"note","coords":[["2024-01-05T11:00:00",3]],"id":"n","name":"N","visible":true,"locked":false,"content":"x"}])";
    chart->bars = nullptr;
    load(list);
    EXPECT_TRUE(manager->objects.empty());
    EXPECT_TRUE(manager->has_pending_load());
    EXPECT_EQ(save(), list) << "a save in between writes the records back unchanged";
    chart->bars = bars_at({at(10), at(11), at(12)});
    manager->update_objects(nullptr);
    ASSERT_EQ(manager->objects.size(), 1u);
    EXPECT_EQ(manager->objects[0]->id, "n");
    EXPECT_FALSE(manager->has_pending_load());
}

TEST_F(SavedListTest, ABadRecordIsKeptAsReadAndTheLoadGoesOn) {
    // Each row breaks a different rule: a date not in ISO form, three values in an anchor, a
    // number as time, a list as position_state, a points key, an unknown type, one anchor for a
    // line, a number as content, and a text in place of a record.
    const char* bad_records[] = {
        R"({"type":"note","coords":[["5 January 2024",3]]})",
        R"({"type":"note","coords":[["2024-01-05T11:00:00",3,4]]})",
        R"({"type":"note","coords":[[17,3]]})",
        R"({"type":"note","coords":[["2024-01-05T11:00:00",3]],"position_state":[1]})",
        R"({"type":"note","coords":[["2024-01-05T11:00:00",3]],"points":[]})",
        R"({"type":"spiral","coords":[["2024-01-05T11:00:00",3]]})",
        R"({"type":"line","coords":[["2024-01-05T11:00:00",3]]})",
        R"({"type":"note","coords":[["2024-01-05T11:00:00",3]],"content":5})",
        R"("not a record")",
    };
    const std::string good = R"({"type":"note","coords":[["2024-01-05T11:00:00",3]],"id":"g","name":"G","visible":true,"locked":false,"content":"x"})";
    for (const char* bad : bad_records) {
        testing::internal::CaptureStderr();
        // The hour shift is there to show that it does not touch the bad record, which has to come
        // back with the time it was read with.
        load(std::string("[") + bad + "," + good + "]", 1.0);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(manager->objects.size(), 1u) << bad;
        EXPECT_EQ(manager->objects[0]->id, "g");
        EXPECT_NE(err.find("saved drawing 0 kept as read"), std::string::npos) << bad;
        const json::Document saved = json::parse(save());
        ASSERT_EQ(saved.Size(), 2u) << bad;
        // Kept records are written after the drawings, so the bad one, first in the input, comes
        // back at position 1. Sending both sides through the same writer takes differences in
        // layout out of the comparison.
        EXPECT_EQ(json::write(saved[1]), json::write(json::parse(bad))) << bad;
    }
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

// ---- editing from the object list ----

TEST_F(PlacementTest, AnAcceptedDialogRestylesAndMarksOnlyThen) {
    DrawingObjectPtr rect = manager->add_object("rectangle", pts({{0, 1}, {1, 2}}));
    DrawingObjectPtr line = manager->add_object("line", pts({{0, 1}, {1, 2}}));
    const struct {
        bool accept;
        int marks;
    } rows[] = {{false, 0}, {true, 1}};
    // Cancel has to come first: the check for a pen other than red relies on the line still having
    // its creation colour.
    for (const auto& row : rows) {
        // The callback takes the place of the dialog. It changes the properties in both rounds and
        // only its answer differs, so restyling and marking must depend on the answer.
        manager->run_properties_dialog = [&](const DrawingObjectPtr& obj, const std::function<void()>&) {
            obj->properties.set("color", "#FF0000");
            obj->properties.set("fill_alpha", 40);
            return row.accept;
        };
        const int before = chart->workspace_marks;
        manager->edit_object_properties(rect);
        manager->edit_object_properties(line);
        EXPECT_EQ(chart->workspace_marks - before >= row.marks * 2, true) << row.accept;
        auto* fill = qobject_cast<plot::FillBetweenItem*>(rect->fill_item.data());
        auto* roi = qobject_cast<plot::Roi*>(line->artist.data());
        if (row.accept) {
            // 40 percent of 255 is 102. The region stays without a pen, so on a rectangle the new
            // colour shows in the fill.
            EXPECT_EQ(fill->brush().color().alpha(), 102);
            EXPECT_EQ(fill->brush().color().red(), 255);
            EXPECT_EQ(qobject_cast<plot::Roi*>(rect->artist.data())->pen().style(), Qt::NoPen);
            EXPECT_EQ(roi->pen().color(), QColor("#FF0000"));
            EXPECT_EQ(roi->hoverPen().color(), QColor(Qt::yellow));
            EXPECT_EQ(roi->hoverPen().widthF(), 2.0);
        } else {
            EXPECT_EQ(chart->workspace_marks, before) << "cancel marks nothing";
            EXPECT_NE(roi->pen().color(), QColor("#FF0000"));
        }
    }
    // A null drawing has to return before the dialog, since the callback still installed here
    // dereferences what it is given.
    manager->edit_object_properties(nullptr);
}

}  // namespace
}  // namespace tessaro::test
