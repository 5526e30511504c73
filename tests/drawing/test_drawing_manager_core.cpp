// The drawing manager's state, metadata, visibility, locking, tool modes and the mapping
// between times and bar positions.

#include "drawing/note_text_item.h"
#include "drawing/position_tool_handle.h"
#include "drawing_manager_fixture.h"
#include "platform/base/error.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/roi.h"

#include <QRegularExpression>

namespace tessaro::test {
namespace {

using drawing::DrawingObjectPtr;

TEST_F(DrawingManagerTest, ConstructionSetsTheToolStateTimersAndTables) {
    EXPECT_TRUE(manager->objects.empty());
    EXPECT_FALSE(manager->drawing_mode);
    EXPECT_FALSE(manager->selected_object);
    EXPECT_FALSE(manager->edit_mode);
    EXPECT_FALSE(manager->updating_fib);
    EXPECT_FALSE(manager->is_dragging);
    EXPECT_FALSE(manager->start_point);
    EXPECT_TRUE(manager->temp_points.empty());
    EXPECT_FALSE(manager->_position_pending_obj);
    // The assertion ends the test on a null timer, since the next lines dereference it.
    ASSERT_NE(manager->_position_finalize_timer, nullptr);
    EXPECT_TRUE(manager->_position_finalize_timer->isSingleShot());
    EXPECT_EQ(manager->_position_finalize_timer->interval(), 70);
    EXPECT_TRUE(manager->_position_view_sync_timer->isSingleShot());
    EXPECT_EQ(manager->_position_view_sync_timer->interval(), 45);

    QStringList tools;
    // The order of the table is part of the check, and the two indexed lookups below depend on it:
    // entry 4 is the zigzag, which has no fixed number of points, and entry 10 is the triangle
    // with three.
    for (const auto& [tool, count] : drawing::points_required()) tools << tool;
    EXPECT_EQ(tools, QStringList({"rectangle", "line", "hray", "fibonacci", "zigzag", "vline", "note", "arrow_up",
                                  "arrow_down", "circle_marker", "triangle", "long_position", "short_position"}));
    EXPECT_EQ(drawing::points_required()[4].second, std::nullopt);
    EXPECT_EQ(drawing::points_required()[10].second, 3);

    // The drawing colour named white is a translucent tint and not Qt's own white: alpha 165 of
    // 255, with less red than blue.
    const QColor white = QColor::fromString(*drawing::color_map_value("white"));
    EXPECT_EQ(white.alpha(), 165);
    EXPECT_EQ(white.red(), 0xA2);
    EXPECT_EQ(white.blue(), 0xDF);
}

TEST_F(DrawingManagerTest, MetadataCompletionAddsAVersionFourIdOnce) {
    DrawingObjectPtr rect = manager->add_object("rectangle", pts({{0, 1}, {1, 2}}));
    ASSERT_TRUE(rect);
    manager->ensure_object_metadata(rect);
    // The pattern fixes the version digit at 4 and the variant digit at 8, 9, a or b. It also
    // demands lower case without the braces that QUuid::toString() adds by default.
    static const QRegularExpression uuid4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    EXPECT_TRUE(uuid4.match(*rect->id).hasMatch()) << rect->id->toStdString();
    EXPECT_EQ(rect->name, "Rectangle 1");
    EXPECT_EQ(rect->visible, true);
    EXPECT_EQ(rect->locked, false);
    // A copy by value, so that the second call can be compared with the state before it; a second
    // pointer would follow any change.
    const drawing::DrawingObject before = *rect;
    manager->ensure_object_metadata(rect);
    EXPECT_EQ(rect->id, before.id);
    EXPECT_EQ(rect->name, before.name);
}

TEST_F(DrawingManagerTest, DefaultNamesCountTheDrawingsOfTheTypeAtNamingTime) {
    std::vector<DrawingObjectPtr> rects;
    for (int i = 0; i < 3; ++i) rects.push_back(manager->add_object("rectangle", pts({{0, 1}, {1, 2}})));
    for (const auto& r : rects) manager->ensure_object_metadata(r);
    EXPECT_EQ(rects[0]->name, "Rectangle 1");
    EXPECT_EQ(rects[2]->name, "Rectangle 3");
    manager->remove_object(rects[0]);
    // Two rectangles are left and the new one makes three, so "Rectangle 3" is given a second
    // time. Default names are therefore not unique, and a drawing has to be found by its id.
    DrawingObjectPtr next = manager->ensure_object_metadata(manager->add_object("rectangle", pts({{0, 1}, {1, 2}})));
    EXPECT_EQ(next->name, "Rectangle 3");

    // The first content is 33 characters once its spaces are trimmed, and the name keeps 28 of
    // them: "Hello" and 23 letters. The words "Text" and "Note" and an empty content count as no
    // content and give a number instead. The numbers start at 2 because the first row's note is
    // counted too.
    const struct {
        QString content;
        QString name;
    } notes[] = {
        {"  " + QString(33, 'a').replace(0, 5, "Hello") + "  ", "Note: Hello" + QString(23, 'a')},
        {"Text", "Note 2"},
        {"Note", "Note 3"},
        {"", "Note 4"},
    };
    for (const auto& row : notes) {
        DrawingObjectPtr note = manager->add_object("note", pts({{1, 1}}), "blue", std::nullopt, {{"content", row.content}});
        if (row.content.isEmpty()) note->properties.set("content", "");  // creation shows "Text"
        EXPECT_EQ(manager->ensure_object_metadata(note)->name, row.name) << row.content.toStdString();
    }
    // A type outside the tool table still gets a readable name, with the underscore as a space and
    // capitals on the words. The record is not in the manager's list, and its number is still 1.
    EXPECT_EQ(manager->default_object_name(make_drawing("chart_mark")), "Chart Mark 1");
}

TEST_F(DrawingManagerTest, FindObjectByIdMatchesTheTextOfTheId) {
    auto obj = make_drawing("line");
    obj->id = QStringLiteral("17");
    auto other = make_drawing("line");
    // The matching record comes first, so the untouched second one shows that the search stops at
    // the match.
    manager->objects = {obj, other};
    EXPECT_EQ(manager->find_object_by_id(QString::number(17)), obj);
    EXPECT_FALSE(other->id) << "records after the match are not completed";
    // A search without an id returns before it completes any record, which is why `other` still
    // has no name below.
    EXPECT_EQ(manager->find_object_by_id(std::nullopt), nullptr);
    EXPECT_FALSE(other->name);
}

// Counts how often the walk sets its visibility.
class CountingItem : public QGraphicsObject {
public:
    int visibility_changes = 0;
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override {
        if (change == ItemVisibleChange) ++visibility_changes;
        // Qt applies the value that itemChange returns, so the change has to be passed on for the
        // item to be hidden at all.
        return QGraphicsObject::itemChange(change, value);
    }
};

TEST_F(DrawingManagerTest, HidingWalksEveryItemOnceAndClearsOnlyItsOwnSelection) {
    CountingItem a, b, c;
    auto obj = make_drawing("line");
    obj->artist = &a;
    // `a` appears three times, as the artist and in two groups, and its count must still be 1.
    obj->sub_artists = {{&a}, {&b, &c}, {&a}};
    auto other = make_drawing("line");
    manager->objects = {obj, other};

    manager->selected_object = drawing::SelectedObject{"graphic", other};
    manager->set_object_visible(obj, false);
    EXPECT_TRUE(manager->selected_object) << "another drawing's selection stays";
    EXPECT_EQ(a.visibility_changes, 1);
    EXPECT_EQ(b.visibility_changes, 1);
    EXPECT_EQ(c.visibility_changes, 1);
    EXPECT_FALSE(a.isVisible() || b.isVisible() || c.isVisible());
    EXPECT_EQ(obj->visible, false);
    EXPECT_EQ(chart->workspace_marks, 1);

    // The same drawing is hidden again, this time while selected: the selection is dropped even
    // though its items are hidden already.
    manager->selected_object = drawing::SelectedObject{"graphic", obj};
    manager->set_object_visible(obj, false);
    EXPECT_FALSE(manager->selected_object);

    manager->set_object_visible(obj, true, /*refresh=*/false);
    EXPECT_EQ(obj->visible, true);
    EXPECT_FALSE(a.isVisible()) << "shown at the next placement pass";
    // Each of the three calls marks the workspace once, including the one that hides a hidden
    // drawing and the one without a refresh.
    EXPECT_EQ(chart->workspace_marks, 3);
}

TEST_F(DrawingManagerTest, HidingSkipsItemsAlreadyGone) {
    auto* gone = new CountingItem;
    CountingItem kept;
    auto obj = make_drawing("rectangle");
    obj->artist = gone;
    obj->fill_item = &kept;
    // The record still refers to the deleted item when the hiding starts. The walk has to notice
    // that it is gone and go on to the fill item.
    delete gone;
    manager->set_object_visible(obj, false);
    EXPECT_FALSE(kept.isVisible());
}

TEST_F(DrawingManagerTest, LockingSetsMovabilityAndHidesHandles) {
    DrawingObjectPtr hray = manager->add_object("hray", pts({{1, 100}}));
    auto* line = qobject_cast<plot::InfiniteLine*>(hray->artist.data());
    ASSERT_TRUE(line);
    // Set by hand so that the lock has something to clear.
    line->setMovable(true);
    manager->set_object_locked(hray, true);
    EXPECT_FALSE(line->movable());
    manager->set_object_locked(hray, false);
    EXPECT_FALSE(line->movable()) << "not in edit mode";
    // Unlocking gives a line back only the movability its record holds. The first unlock therefore
    // leaves it fixed, and the second, after this change, frees it.
    hray->movable = true;
    manager->set_object_locked(hray, false);
    EXPECT_TRUE(line->movable());

    DrawingObjectPtr note = manager->add_object("note", pts({{1, 100}}));
    auto* item = qobject_cast<drawing::NoteTextItem*>(note->artist.data());
    manager->set_object_locked(note, true);
    EXPECT_FALSE(item->flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_EQ(item->cursor().shape(), Qt::ArrowCursor);
    manager->set_object_locked(note, false);
    // Unlike the line, a note can be moved as soon as it is unlocked, with no flag set on its
    // record, and the cursor changes with it.
    EXPECT_TRUE(item->flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_EQ(item->cursor().shape(), Qt::OpenHandCursor);

    DrawingObjectPtr rect = manager->add_object("rectangle", pts({{0, 1}, {1, 2}}));
    auto* roi = qobject_cast<plot::Roi*>(rect->artist.data());
    manager->set_object_locked(rect, true);
    for (auto* handle : roi->getHandles()) EXPECT_FALSE(handle->isVisible());

    auto position = make_drawing("long_position");
    // The handles belong to this vector; the record only receives their addresses.
    std::vector<std::unique_ptr<drawing::PositionToolHandle>> handles;
    for (const char* role : {"entry", "target", "stop", "width"}) {
        handles.push_back(std::make_unique<drawing::PositionToolHandle>(1.0, 1.0, role));
        position->position_handles.emplace_back(role, handles.back().get());
    }
    manager->set_object_locked(position, true);
    for (const auto& h : handles) EXPECT_FALSE(h->isVisible());
    manager->set_object_locked(position, false);
    for (const auto& h : handles) EXPECT_FALSE(h->isVisible()) << "unlocking shows no handle";
    // Eight calls to set_object_locked give eight marks: three for the line, two for the note, one
    // for the rectangle and two for the position. The add_object calls add none.
    EXPECT_EQ(chart->workspace_marks, 8);
}

TEST_F(DrawingManagerTest, DrawingModeNormalisesTheNameAndResetsTheToolState) {
    // Names are put in lower case and spaces become underscores, but capitals inside a word add
    // none: "ZigZag" is "zigzag". The text "None", an empty text and no value all mean no tool,
    // while an unknown name is stored and not refused.
    const struct {
        std::optional<QString> mode;
        std::optional<QString> stored;
    } rows[] = {
        {"Long Position", "long_position"}, {"ZigZag", "zigzag"}, {"None", std::nullopt},
        {"", std::nullopt},                 {std::nullopt, std::nullopt}, {"Some Tool", "some_tool"},
    };
    for (const auto& row : rows) {
        // The state is filled again for each row, so the reset is checked for the rows that end
        // with no tool as well.
        manager->edit_mode = true;
        manager->is_dragging = true;
        manager->start_point = QPointF(1, 2);
        manager->temp_points = {{1, 2}, {3, 4}};
        manager->selected_object = drawing::SelectedObject{"graphic", make_drawing("line")};
        auto* preview = new CountingItem;
        // The preview is both on the plot and in `temp_artist`, because the mode change has to
        // take it off the one and clear the other.
        plot.addItem(preview);
        manager->temp_artist = preview;

        manager->set_drawing_mode(row.mode);
        EXPECT_EQ(manager->drawing_mode, row.stored) << row.mode.value_or("<none>").toStdString();
        EXPECT_FALSE(manager->edit_mode || manager->is_dragging || manager->start_point || manager->selected_object);
        EXPECT_TRUE(manager->temp_points.empty()) << "no tool starts with another tool's points";
        EXPECT_FALSE(manager->temp_artist);
        // Only addresses are compared here, so the check does not touch the preview, which may no
        // longer exist.
        EXPECT_FALSE(plot_items().contains(preview));
    }
}

TEST_F(DrawingManagerTest, WorkspaceMarkOnlyWithAMainWindow) {
    manager->mark_workspace_dirty();
    EXPECT_EQ(chart->workspace_marks, 1);
    // The fake chart counts every mark it receives, so the count stays at 1 only if the manager
    // itself asks for the main window first.
    chart->main_window = false;
    manager->mark_workspace_dirty();
    EXPECT_EQ(chart->workspace_marks, 1);
    drawing::ChartDrawingManager without_chart(nullptr, nullptr);
    without_chart.mark_workspace_dirty();  // nothing, silently
}

// ---- time and bar positions ----

TEST_F(DrawingManagerTest, TimesMapToBarPositionsAndBack) {
    // Between candles the position is interpolated. Outside them the spacing of the two nearest
    // edge candles is carried on: 13:30 is one and a half hours after the candle at 2, which gives
    // 3.5, and 9:30 gives -0.5.
    const struct {
        DateTime time;
        double x;
    } to_x[] = {
        {at(10), 0.0}, {at(10, 30), 0.5}, {at(11), 1.0}, {at(12), 2.0}, {at(9, 30), -0.5}, {at(13, 30), 3.5},
    };
    for (const auto& row : to_x) EXPECT_DOUBLE_EQ(*manager->_time_to_x(row.time), row.x) << row.time.isoformat();

    // The way back follows the same rule: 2.25 is a quarter of an hour past the last candle, so
    // 12:15.
    const struct {
        double x;
        DateTime time;
    } to_time[] = {
        {0.5, at(10, 30)}, {2.0, at(12)}, {-1.0, at(9)}, {2.25, at(12, 15)}, {1.0, at(11)}, {0.0, at(10)},
    };
    for (const auto& row : to_time) EXPECT_EQ(*manager->_x_to_time(row.x), row.time) << row.x;

    // Fractions of a microsecond round to the nearest one.
    EXPECT_EQ(*manager->_x_to_time(1.0 / 3.0), at(10, 20));
    EXPECT_EQ(manager->_x_to_time(1e-10 / 3600.0)->micros(), at(10).micros());
    // One position is 3600 seconds here, so this x is 0.7 microseconds after 10:00. Rounding gives
    // 1 where cutting off the fraction would give 0; the x before it is 0.0001 microseconds and
    // gives 0.
    EXPECT_EQ(manager->_x_to_time(0.7e-6 / 3600.0)->micros(), at(10).micros() + 1);
}

TEST_F(DrawingManagerTest, AGapMapsInProportionToTheElapsedSeconds) {
    // Friday 10:00 and Monday 10:00: Saturday 10:00 is a third of the way.
    chart->bars = bars_at({at(10, 0, 5), at(10, 0, 8)});
    // The candles are 72 hours and one position apart, so 24 hours give 24/72. The position is a
    // floating-point result and gets a tolerance, while the time is rounded to whole microseconds
    // and compares exactly.
    EXPECT_NEAR(*manager->_time_to_x(at(10, 0, 6)), 1.0 / 3.0, 1e-12);
    EXPECT_EQ(*manager->_x_to_time(1.0 / 3.0), at(10, 0, 6));
}

TEST_F(DrawingManagerTest, EdgeWindowsOfTheMapping) {
    // A single candle has no spacing to carry on, so any time maps to position 0 and any position
    // to that candle's time.
    chart->bars = bars_at({at(10)});
    EXPECT_EQ(manager->_time_to_x(at(3)), 0.0);
    EXPECT_EQ(manager->_x_to_time(-7.5), at(10));

    chart->bars = bars_at({});
    // An empty window has nothing to map to and gives no value, as does a missing input on a
    // filled window below.
    EXPECT_EQ(manager->_time_to_x(at(10)), std::nullopt);
    EXPECT_EQ(manager->_x_to_time(1.0), std::nullopt);
    chart->bars = bars_at({at(10), at(11)});
    EXPECT_EQ(manager->_time_to_x(std::nullopt), std::nullopt);
    EXPECT_EQ(manager->_x_to_time(std::nullopt), std::nullopt);

    // Equal edge candles: the extension adds nothing.
    chart->bars = bars_at({at(10), at(10), at(11), at(11)});
    // The first two candles are both at 10:00, so the spacing at that edge is zero. The mapping
    // must not divide by it, and stays on the edge position: 0 on the left and 3 on the right.
    EXPECT_EQ(manager->_time_to_x(at(9)), 0.0);
    EXPECT_EQ(manager->_time_to_x(at(15)), 3.0);
    EXPECT_EQ(manager->_x_to_time(-2.0), at(10));
    EXPECT_EQ(manager->_x_to_time(5.0), at(11));
    // Inside the window a time equal to two candles maps to the first of them.
    chart->bars = bars_at({at(9), at(10), at(10), at(11)});
    // The candles at 10:00 sit at positions 1 and 2.
    EXPECT_EQ(manager->_time_to_x(at(10)), 1.0);

    chart->bars = nullptr;
    // A missing frame is not treated like an empty one: it throws instead of giving no value, so a
    // caller has to have a frame before it maps.
    EXPECT_THROW(manager->_time_to_x(at(10)), Error);
}

TEST_F(DrawingManagerTest, MappingFollowsTheUnitOfTheTimeColumn) {
    // The same candles in milliseconds. Read as microseconds they would lie 3.6 seconds apart
    // instead of an hour, and 10:15 would not come out at 0.25.
    chart->bars = frame::Frame::make({frame::Column::from_datetime(
        "datetime", {at(10).micros() / 1000, at(11).micros() / 1000}, frame::TimeUnit::Milliseconds)});
    EXPECT_DOUBLE_EQ(*manager->_time_to_x(at(10, 15)), 0.25);
    EXPECT_EQ(*manager->_x_to_time(0.25), at(10, 15));
}

}  // namespace
}  // namespace tessaro::test
