// Long and short position tools: their geometry from a drag or saved points, the items and record
// they are made of, their hit test, the restore of their replay progress, and the editing paths
// that end in their dialog (with the Fibonacci level rebuild of the same paths).

#include "drawing/path_fill_item.h"
#include "drawing/position_tool_handle.h"
#include "drawing_manager_fixture.h"
#include "platform/base/error.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/graphics_scene.h"
#include "platform/plot/roi.h"
#include "platform/plot/text_item.h"
#include "support/json.h"

namespace tessaro::test {
namespace {

using drawing::DrawingObjectPtr;

// Puts one plot with a known view in a scene of its own, so that the points a test writes as bar
// and price map to fixed places on screen. The plot comes from the base fixture and outlives the
// scene declared here, which is why TearDown has to take it out of the scene again.
class PositionToolTest : public DrawingManagerTest {
protected:
    void SetUp() override {
        DrawingManagerTest::SetUp();
        scene.addItem(&plot);
        plot.setGeometry(QRectF(0, 0, 640, 480));
        // The padding of 0.0 keeps the visible prices at exactly 1900 to 2000. The flat drags
        // depend on it: 8 % of that span of 100 is 8, so an entry at 1950 gives 1958 and 1942.
        plot.getViewBox()->setRange(plot::Range{0, 40}, plot::Range{1900, 2000}, 0.0);
    }
    void TearDown() override {
        // The manager goes first, while the plot holding its items is still in the scene. The plot
        // then leaves the scene before the scene is destroyed, since a Qt graphics scene deletes
        // the items it still holds.
        manager.reset();
        scene.removeItem(&plot);
        DrawingManagerTest::TearDown();
    }
    // Returns the new object, or null when add_object returned without adding one. The count is
    // compared because back() alone would hand out an older object, or be undefined on an empty
    // list. Errors thrown by add_object pass through to the test.
    DrawingObjectPtr make(const char* type, std::initializer_list<QPointF> points, drawing::PropertyRecord options = {},
                          std::optional<QString> color = std::nullopt) {
        const std::size_t before = manager->objects.size();
        manager->add_object(type, pts(points), color, std::nullopt, std::move(options));
        return manager->objects.size() > before ? manager->objects.back() : nullptr;
    }
    static double price_of(const DrawingObjectPtr& obj, int i) { return *obj->relative_coords[std::size_t(i)].price; }
    static double x_of(const DrawingObjectPtr& obj, int i) { return *obj->relative_coords[std::size_t(i)].x; }
    // False as soon as one handle is missing or hidden, so a false result does not prove that all
    // four are hidden. An object without handles gives true, because the loop then has nothing to
    // reject.
    static bool handles_shown(const DrawingObjectPtr& obj) {
        for (const auto& [role, handle] : obj->position_handles)
            if (!handle || !handle->isVisible()) return false;
        return true;
    }
    QPointF scene_at(QPointF view) { return plot.getViewBox()->mapViewToScene(view); }
    std::string save() {
        // The list is built with this document's allocator, so the document has to live until
        // json::write has turned the list into text.
        json::Document doc;
        json::Value list = manager->get_serializable_objects(doc.GetAllocator());
        return json::write(list);
    }
    // The hours are the time shift handed to the loader; 0.0 keeps the saved times as they are.
    void load(const std::string& text, double hours = 0.0) {
        const json::Document doc = json::parse(text);
        manager->load_and_add_objects(doc, hours);
    }

    plot::GraphicsScene scene;
};

// ---- geometry of a new tool ----

TEST_F(PositionToolTest, PricesAndWidthFromADragOrSavedPoints) {
    // Each row gives the input points and the expected right edge, target and stop. A drag has the
    // entry and the release point. Only its price distance counts, and the tool type decides the
    // sides: a long from 1950 released at 1945 has a distance of 5, so its target is 1955 and its
    // stop 1945. Saved rows list entry, right edge, target and stop. The smallest side gap is 0.04
    // at a price of 2000 and 1e-08 at an entry of zero.
    const struct {
        const char* name;
        const char* type;
        std::vector<QPointF> points;
        double right_x, target, stop;
    } rows[] = {
        // A flat drag takes 8 % of the visible range 1900-2000.
        {"flat long", "long_position", {{2, 1950}, {20, 1950}}, 20, 1958, 1942},
        {"flat short", "short_position", {{2, 1950}, {20, 1950}}, 20, 1942, 1958},
        {"long dragged down", "long_position", {{2, 1950}, {20, 1945}}, 20, 1955, 1945},
        {"short dragged up", "short_position", {{2, 1950}, {20, 1956}}, 20, 1944, 1956},
        {"narrow drag widens to 8 bars", "long_position", {{2, 1950}, {5, 1960}}, 10, 1960, 1940},
        {"drag left of the entry", "long_position", {{6, 1950}, {1, 1960}}, 14, 1960, 1940},
        {"third point ignored", "long_position", {{2, 1950}, {20, 1960}, {30, 1990}}, 20, 1960, 1940},
        {"drag below the gap", "long_position", {{2, 2000}, {20, 2000.01}}, 20, 2000.04, 1999.96},
        // Four points are a saved tool: no eight-bar minimum, but one bar and the side gap hold.
        {"saved three bars", "long_position", {{2, 1950}, {5, 1950}, {2, 1970}, {2, 1930}}, 5, 1970, 1930},
        {"saved edge at entry", "long_position", {{2, 1950}, {2, 1950}, {2, 1970}, {2, 1930}}, 3, 1970, 1930},
        {"saved edge left", "short_position", {{4, 1950}, {1, 1950}, {4, 1930}, {4, 1970}}, 5, 1930, 1970},
        {"saved target wrong side", "long_position", {{2, 2000}, {6, 2000}, {2, 1990}, {2, 2010}}, 6, 2000.04, 1999.96},
        {"entry zero", "long_position", {{2, 0}, {6, 0}, {2, -1}, {2, 1}}, 6, 1e-08, -1e-08},
    };
    for (const auto& row : rows) {
        // Each row starts from an empty list, so the size check below proves that this row made
        // exactly one tool.
        manager->objects.clear();
        std::vector<drawing::DrawingInputPoint> input;
        for (const QPointF& p : row.points) input.emplace_back(p);
        manager->add_object(row.type, input);
        ASSERT_EQ(manager->objects.size(), 1u) << row.name;
        const DrawingObjectPtr obj = manager->objects.back();
        const double entry_x = row.points[0].x(), entry = row.points[0].y();
        EXPECT_EQ(obj->type, row.type) << row.name;
        ASSERT_EQ(obj->relative_coords.size(), 4u) << row.name;
        EXPECT_DOUBLE_EQ(x_of(obj, 0), entry_x) << row.name;
        EXPECT_DOUBLE_EQ(x_of(obj, 1), row.right_x) << row.name;
        EXPECT_DOUBLE_EQ(x_of(obj, 2), entry_x) << row.name;
        EXPECT_DOUBLE_EQ(x_of(obj, 3), entry_x) << row.name;
        EXPECT_DOUBLE_EQ(price_of(obj, 0), entry) << row.name;
        EXPECT_DOUBLE_EQ(price_of(obj, 1), entry) << row.name;
        // Target and stop come out of arithmetic, hence the tolerance. It has to stay below 1e-08,
        // or the row with the entry at zero would also accept a tool with no gap at all.
        EXPECT_NEAR(price_of(obj, 2), row.target, 1e-9) << row.name;
        EXPECT_NEAR(price_of(obj, 3), row.stop, 1e-9) << row.name;
        // The times are those of the bar positions; target and stop carry the entry's.
        EXPECT_EQ(obj->coords[0].time, manager->_x_to_time(entry_x)) << row.name;
        EXPECT_EQ(obj->coords[1].time, manager->_x_to_time(row.right_x)) << row.name;
        EXPECT_EQ(obj->coords[2].time, obj->coords[0].time) << row.name;
        EXPECT_EQ(obj->coords[3].time, obj->coords[0].time) << row.name;
        EXPECT_EQ(obj->coords[3].price, price_of(obj, 3)) << row.name;
    }
}

// A single point is refused quietly and gives null, while a point that cannot be read throws.
// Either way neither the object list nor the plot may gain anything.
TEST_F(PositionToolTest, TooFewOrMalformedPointsMakeNothing) {
    const int items_before = int(plot_items().size());
    EXPECT_FALSE(make("long_position", {{2, 1950}}));
    EXPECT_THROW(manager->add_object("long_position", {drawing::DrawingInputPoint(QPointF(2, 1950)),
                                                       drawing::DrawingInputPoint(QStringLiteral("x"))}),
                 Error);
    EXPECT_THROW(manager->add_object("short_position", {drawing::DrawingInputPoint(QPointF(2, 1950)),
                                                        drawing::DrawingInputPoint(QVariantList{1, "y"})}),
                 Error);
    // Both points are good here, so the error comes from the opacity that is not a number. The
    // item count below shows that a tool failing on its style leaves no items behind.
    EXPECT_THROW(make("long_position", {{2, 1950}, {20, 1960}}, {{"fill_alpha", "much"}}, QStringLiteral("blue")),
                 Error);
    EXPECT_TRUE(manager->objects.empty());
    EXPECT_EQ(int(plot_items().size()), items_before);
}

// ---- the record and its items ----

TEST_F(PositionToolTest, ARecordOwnsItsSixteenItemsAndFourHandles) {
    // The tool in view, so that its tags stand at its levels and not at the plot's edge.
    plot.getViewBox()->setRange(plot::Range{0, 40}, plot::Range{1950, 2050}, 0.0);
    // The plot has items of its own, so the test counts from this baseline and not from zero.
    const int items_before = int(plot_items().size());
    DrawingObjectPtr obj = make("long_position", {{2, 2000}, {20, 2010}});
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->properties.keys(), QStringList({"tp_color", "sl_color", "fill_alpha", "show_labels", "color"}));
    EXPECT_EQ(obj->properties.value("tp_color").toString(), "#089981");
    EXPECT_EQ(obj->properties.value("sl_color").toString(), "#F23645");
    EXPECT_EQ(obj->properties.value("fill_alpha").toInt(), 24);
    EXPECT_EQ(obj->properties.value("show_labels").toBool(), true);
    EXPECT_EQ(obj->properties.value("color").toString(), "blue");

    // The entry line is held in artist and not in this list, so 15 entries here and that line make
    // the 16 items counted on the plot below.
    EXPECT_EQ(obj->sub_artists.size(), 15u);
    ASSERT_EQ(obj->position_handles.size(), 4u);
    const char* roles[] = {"target", "entry", "stop", "width"};
    for (int i = 0; i < 4; ++i) {
        const auto& [role, handle] = obj->position_handles[std::size_t(i)];
        EXPECT_EQ(role, roles[i]);
        ASSERT_TRUE(handle);
        EXPECT_EQ(handle->role, roles[i]);
        EXPECT_EQ(handle->obj_dict, obj);
        EXPECT_FALSE(handle->isVisible()) << "handles wait for a selection";
        // The handles fill the last four places of sub_artists, 11 for the target to 14 for the
        // width, in the order of position_handles. Code that inserts an item before them shifts
        // these indexes.
        EXPECT_EQ(obj->sub_artists[std::size_t(11 + i)].front().data(), handle.data());
    }
    EXPECT_EQ(int(plot_items().size()), items_before + 16);

    // The first drawing: zones, lines and labels at the record's prices.
    auto* tp = qobject_cast<drawing::PathFillItem*>(obj->tp_fill.data());
    auto* sl = qobject_cast<drawing::PathFillItem*>(obj->sl_fill.data());
    ASSERT_TRUE(tp && sl);
    // The rectangles are in bars and prices, so their y is the lower price: the target zone runs
    // from 2000 to 2010 and the stop zone from 1990 to 2000. Both are 18 bars wide, from 2 to 20.
    EXPECT_EQ(tp->path().boundingRect(), QRectF(2, 2000, 18, 10));
    EXPECT_EQ(sl->path().boundingRect(), QRectF(2, 1990, 18, 10));
    // The record holds the opacity in percent and the brush needs it out of 255: 24 % of 255 is
    // 61.2, cut to 61.
    EXPECT_EQ(tp->brush().color(), QColor(0x08, 0x99, 0x81, 61));
    EXPECT_EQ(sl->brush().color(), QColor(0xF2, 0x36, 0x45, 61));
    EXPECT_EQ(tp->zValue(), -0.15);
    // A higher z value than the zone's -0.15, so the progress fill is painted over the zone it
    // belongs to.
    EXPECT_EQ(obj->tp_progress_fill->zValue(), -0.1);
    EXPECT_FALSE(obj->progress_price_edge->isVisible());
    EXPECT_FALSE(obj->progress_terminal_marker->isVisible());
    auto* entry_line = qobject_cast<plot::CurveItem*>(obj->artist.data());
    ASSERT_TRUE(entry_line);
    // The record keeps the colour name blue, while the pen carries the shade that is drawn for it.
    EXPECT_EQ(entry_line->pen().color(), QColor("#2962FF"));
    EXPECT_EQ(entry_line->getData().second, plot::Vec({2000, 2000}));
    EXPECT_EQ(qobject_cast<plot::CurveItem*>(obj->tp_line.data())->getData().second, plot::Vec({2010, 2010}));
    auto* tp_label = qobject_cast<plot::TextItem*>(obj->tp_label.data());
    auto* entry_label = qobject_cast<plot::TextItem*>(obj->entry_label.data());
    auto* sl_label = qobject_cast<plot::TextItem*>(obj->sl_label.data());
    // The distance is 10 on an entry of 2000, which is 0.50 %. The stop is also 10 away, so the
    // ratio of reward to risk is 10 / 10 = 1.00.
    EXPECT_EQ(tp_label->toPlainText(), "TP  +10.00  (0.50%)  R:R 1.00");
    EXPECT_EQ(entry_label->toPlainText(), "LONG  Entry 2,000.00");
    EXPECT_EQ(sl_label->toPlainText(), "SL  -10.00  (0.50%)");
    EXPECT_EQ(tp_label->anchor(), QPointF(0.5, 1.0));
    EXPECT_EQ(sl_label->anchor(), QPointF(0.5, 0.0));
    // The label sits halfway along the tool, at (2 + 20) / 2 = 11, on the target price.
    EXPECT_EQ(tp_label->pos(), QPointF(11, 2010));
    EXPECT_TRUE(tp_label->isVisible());

    // Removal takes every one of them off the plot.
    manager->remove_object(obj);
    EXPECT_EQ(int(plot_items().size()), items_before);
}

TEST_F(PositionToolTest, SavedStyleKeysAreReusedAndLabelsCanBeOff) {
    DrawingObjectPtr obj = make("short_position", {{2, 1950}, {6, 1950}, {2, 1940}, {2, 1955}},
                                {{"tp_color", "#112233"}, {"sl_color", "#445566"}, {"fill_alpha", 150.7},
                                 {"show_labels", false}},
                                QStringLiteral("blue"));
    ASSERT_TRUE(obj);
    // The fraction of 150.7 is cut off, but the value above 100 stays in the record. Only the
    // brush limits it, as the next check shows with an alpha of 255.
    EXPECT_EQ(obj->properties.value("fill_alpha").toLongLong(), 150);
    auto* tp = qobject_cast<drawing::PathFillItem*>(obj->tp_fill.data());
    EXPECT_EQ(tp->brush().color(), QColor(0x11, 0x22, 0x33, 255)) << "the opacity is held at 100 %";
    for (QGraphicsObject* label : {obj->tp_label.data(), obj->entry_label.data(), obj->sl_label.data()})
        EXPECT_FALSE(label->isVisible());
    // Switching the labels off only hides them; their text is still filled in.
    EXPECT_EQ(qobject_cast<plot::TextItem*>(obj->entry_label.data())->toPlainText(), "SHORT  Entry 1,950.00");
}

// ---- hit test ----

TEST_F(PositionToolTest, ZonesAndTheEntryLineAreHit) {
    DrawingObjectPtr obj = make("long_position", {{10, 1950}, {20, 1970}});
    ASSERT_TRUE(obj);
    // The tool covers bars 10 to 20, with its target at 1970 and its stop mirrored to 1930. The
    // hits lie in the target zone, in the stop zone and on the entry line. The misses lie right of
    // the tool, above its target and left of its entry.
    const struct {
        QPointF at;
        bool hit;
    } rows[] = {{{15, 1960}, true}, {{15, 1935}, true}, {{15, 1950}, true},
                {{25, 1950}, false}, {{15, 1985}, false}, {{5, 1950}, false}};
    for (const auto& row : rows) {
        const auto selected = manager->select_object(0, 0, scene_at(row.at));
        EXPECT_EQ(selected.has_value(), row.hit) << row.at.x() << "," << row.at.y();
    }
    // The press shows the hit tool's handles.
    manager->_press_at(scene_at({15, 1960}));
    EXPECT_TRUE(handles_shown(obj));
    // A press on empty space ends the selection, so the handles must not all be showing any more.
    manager->_press_at(scene_at({35, 1990}));
    EXPECT_FALSE(handles_shown(obj));
}

// ---- the saved list ----

TEST_F(PositionToolTest, ProgressStateAndStyleSurviveASaveAndLoad) {
    DrawingObjectPtr obj = make("long_position", {{1, 1950}, {2, 1950}, {1, 1970}, {1, 1930}},
                                {{"tp_color", "#010203"}, {"show_labels", false}}, QStringLiteral("blue"));
    ASSERT_TRUE(obj);
    // The replay progress lives in the record under keys starting with _position_. The test sets
    // them by hand, since no replay runs here.
    obj->properties.set("_position_entry_hit_time", QVariant::fromValue(at(11, 30)));
    obj->properties.set("_position_entry_hit_price", 1950.5);
    obj->properties.set("_position_hit_side", "tp");
    obj->properties.set("_position_hit_time", QVariant::fromValue(at(12)));
    obj->properties.set("_position_hit_price", 1970.0);
    obj->properties.set("_position_scan_end_time", QVariant::fromValue(at(12, 15)));
    obj->properties.set("_position_scan_signature", "sig");
    const std::string saved = save();
    const QString id = obj->id.value_or(QString());
    ASSERT_FALSE(id.isEmpty());
    // The private key names must not reach the saved text. The progress is written under
    // position_state instead, which this search does not match because no underscore stands before
    // it.
    EXPECT_EQ(saved.find("_position_"), std::string::npos);

    // Both rounds load the same saved text, so the five hours count from the original times and do
    // not build on the first round.
    for (const double hours : {0.0, 5.0}) {
        // In the second round the tool from the first is still in the list. Loading must leave one
        // object, not two.
        load(saved, hours);
        ASSERT_EQ(manager->objects.size(), 1u) << hours;
        const DrawingObjectPtr back = manager->objects[0];
        // Hours become microseconds, and five of them are 18,000,000,000, too many for 32 bits.
        const auto shift = [&](DateTime t) { return t.add_micros(static_cast<int64_t>(hours * 3600e6)); };
        EXPECT_EQ(back->id, id);
        EXPECT_EQ(back->coords[0].time, shift(at(11)));
        EXPECT_EQ(back->coords[2].price, 1970.0);
        EXPECT_EQ(back->properties.value("tp_color").toString(), "#010203");
        EXPECT_FALSE(back->tp_label->isVisible());
        EXPECT_EQ(back->properties.value("_position_entry_hit_time").value<DateTime>(), shift(at(11, 30)));
        EXPECT_EQ(back->properties.value("_position_entry_hit_price").toDouble(), 1950.5);
        EXPECT_EQ(back->properties.value("_position_hit_side").toString(), "tp");
        EXPECT_EQ(back->properties.value("_position_hit_time").value<DateTime>(), shift(at(12)));
        EXPECT_EQ(back->properties.value("_position_hit_price").toDouble(), 1970.0);
        EXPECT_EQ(back->properties.value("_position_scan_end_time").value<DateTime>(), shift(at(12, 15)));
        // The scan signature is the one progress value set above that does not come back. The end
        // time of the scan does, moved by the same shift as the other times.
        EXPECT_FALSE(back->properties.contains("_position_scan_signature"));
        EXPECT_EQ(back->sub_artists.size(), 15u);
    }
}

// Entry time and entry price are taken together: without a time the price is dropped, even if it
// is a good number. With a time, a price that cannot be read is kept as null, and one given as
// text with spaces around it is still read, so " 1951.5 " becomes 1951.5.
TEST_F(PositionToolTest, ProgressStateReadingRules) {
    // The text stops right after the position_state key. Each row supplies the value, and the loop
    // closes the object and the list.
    const std::string head =
        R"([{"type":"short_position","coords":[["2024-01-05T11:00:00",1950],["2024-01-05T12:00:00",1950],)"
        R"(["2024-01-05T11:00:00",1930],["2024-01-05T11:00:00",1970]],"color":"blue","position_state":)";
    const struct {
        const char* state;
        bool entry_set;
        std::optional<double> entry_price;  // none: stored as null
        QString side;                       // empty: not stored
    } rows[] = {
        {R"({"entry_hit_time":"2024-01-05T11:10:00","entry_hit_price":"abc","hit_side":"TP"})", true, std::nullopt, ""},
        {R"({"entry_hit_time":null,"entry_hit_price":1950,"hit_side":"sl","hit_time":"2024-01-05T11:20:00"})", false,
         std::nullopt, "sl"},
        {R"({"entry_hit_time":"2024-01-05T11:10:00","entry_hit_price":" 1951.5 "})", true, 1951.5, ""},
    };
    for (const auto& row : rows) {
        load(head + row.state + "}]");
        ASSERT_EQ(manager->objects.size(), 1u) << row.state;
        const auto& p = manager->objects[0]->properties;
        EXPECT_EQ(p.contains("_position_entry_hit_time"), row.entry_set) << row.state;
        EXPECT_EQ(p.contains("_position_entry_hit_price"), row.entry_set) << row.state;
        if (row.entry_set && row.entry_price) {
            EXPECT_EQ(p.value("_position_entry_hit_price").toDouble(), *row.entry_price) << row.state;
        } else if (row.entry_set) {
            EXPECT_TRUE(p.value("_position_entry_hit_price").isNull()) << row.state;
        }
        EXPECT_EQ(p.contains("_position_hit_side"), !row.side.isEmpty()) << row.state;
        if (!row.side.isEmpty()) {
            EXPECT_EQ(p.value("_position_hit_side").toString(), row.side) << row.state;
        }
    }
}

// ---- editing paths ----

TEST_F(PositionToolTest, CancelOnADoubleClickKeepsEditingAndShowsHandlesAgain) {
    DrawingObjectPtr tool = make("long_position", {{10, 1950}, {20, 1970}});
    // The line lies right of the tool and above its target, so a double click on one cannot hit
    // the other.
    DrawingObjectPtr line = manager->add_object("line", pts({{25, 1990}, {35, 1990}}));
    bool accept = false;
    // The stub holds accept by reference, so setting it to true later changes the answer without a
    // new stub. It writes the colour before answering, so a cancelled round also has a changed
    // value that could wrongly reach the items.
    manager->run_properties_dialog = [&](const DrawingObjectPtr& obj, const std::function<void()>&) {
        EXPECT_FALSE(handles_shown(tool)) << "the dialog opens over a tool without handles";
        obj->properties.set("color", "#FF0000");
        return accept;
    };
    manager->on_double_click(scene_at({15, 1960}));
    EXPECT_TRUE(manager->edit_mode);
    EXPECT_TRUE(handles_shown(tool));

    auto* roi = qobject_cast<plot::Roi*>(line->artist.data());
    // The pen is copied, so the comparison after the cancel is with its earlier state.
    const QPen pen_before = roi->pen();
    manager->on_double_click(scene_at({30, 1990}));
    EXPECT_TRUE(manager->edit_mode);
    EXPECT_EQ(roi->pen(), pen_before) << "cancel applies nothing";
    EXPECT_TRUE(roi->movable());

    accept = true;
    manager->on_double_click(scene_at({30, 1990}));
    EXPECT_EQ(roi->pen().color(), QColor("#FF0000"));
    // The new colour goes to the line's own pen, while the hover pen of its handles stays yellow
    // and 4 wide.
    EXPECT_EQ(roi->handleHoverPen().color(), QColor(Qt::yellow));
    EXPECT_EQ(roi->handleHoverPen().widthF(), 4.0);
}

TEST_F(PositionToolTest, AFibonacciLevelSetChangedInTheDialogGetsExactlyItsLines) {
    DrawingObjectPtr fib = make("fibonacci", {{2, 1900}, {10, 2000}});
    ASSERT_TRUE(fib);
    // The sets shrink and grow from round to round, so the rebuild has to both add and remove
    // lines. The last one lacks level 0, which the fill zone below needs.
    const QVariantList level_sets[] = {{0.0, 0.5, 1.0}, {0.0, 0.236, 0.382, 0.5, 0.618, 0.786, 1.0, 1.618}, {0.5}};
    for (const QVariantList& levels : level_sets) {
        manager->run_properties_dialog = [&](const DrawingObjectPtr& obj, const std::function<void()>&) {
            obj->properties.set("selected_levels", levels);
            obj->properties.set("fill_zones", QVariantList{QVariantList{0.0, 0.5}});
            return true;
        };
        // Every level has two items and every drawn zone one. Taking them off the total leaves the
        // items that are not part of this drawing, counted before the edit so that leftovers show
        // up afterwards.
        const int others = int(plot_items().size()) - int(fib->sub_artists.size()) * 2 -
                           int(fib->fill_zone_items.size());
        // Three passes with the same levels: if a rebuild left old items on the plot, the total
        // below would grow with each pass.
        for (int pass = 0; pass < 3; ++pass) manager->edit_object_properties(fib);
        ASSERT_EQ(fib->sub_artists.size(), std::size_t(levels.size()));
        // A zone is drawn only if both of its levels are in the set. The eight levels therefore
        // give 8 * 2 + 1 = 17 items, and the set with 0.5 alone gives 2.
        const bool has_zone = levels.contains(0.0) && levels.contains(0.5);
        EXPECT_EQ(fib->fill_zone_items.size(), has_zone ? 1u : 0u);
        EXPECT_EQ(int(plot_items().size()), others + int(levels.size()) * 2 + (has_zone ? 1 : 0));
        for (int i = 0; i < levels.size(); ++i) {
            auto* curve = qobject_cast<plot::CurveItem*>(fib->sub_artists[std::size_t(i)][0].data());
            ASSERT_TRUE(curve);
            // Level 0 at the first point's price, whatever the set.
            EXPECT_DOUBLE_EQ(curve->getData().second[0], 1900 + levels[i].toDouble() * 100);
        }
    }
}

}  // namespace
}  // namespace tessaro::test
