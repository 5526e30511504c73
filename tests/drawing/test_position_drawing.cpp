// Position tools on the chart: zones and labels in the full and the light redraw, the handle
// rule, the tool's visibility, the live progress during the replay, a drag with its settling
// and the placement again after a change of the visible range.

#include "drawing/path_fill_item.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/text_item.h"
#include "position_replay_fixture.h"
#include "widgets/readable_colour.h"

#include <QTest>

#include <cmath>

namespace tessaro::test {
namespace {

using drawing::DrawingObjectPtr;
namespace keys = drawing::position;

// The rectangle in the item's own coordinates, so a position or transform of the item does not
// show in it. The cast gives null for other item classes, so pass zones and progress fills only.
QRectF rect_of(QGraphicsObject* item) { return qobject_cast<drawing::PathFillItem*>(item)->path().boundingRect(); }
int brush_alpha(QGraphicsObject* item) { return qobject_cast<drawing::PathFillItem*>(item)->brush().color().alpha(); }
QString text_of(QGraphicsObject* item) { return qobject_cast<plot::TextItem*>(item)->toPlainText(); }
// Null when the tool has no handle of that role; most callers use the result unchecked, so a
// misspelt role crashes the test.
drawing::PositionToolHandle* handle(const DrawingObjectPtr& obj, const char* role) {
    for (const auto& [name, h] : obj->position_handles)
        if (name == QLatin1String(role)) return h;
    return nullptr;
}
// The four items that draw live progress, apart from the zones and labels that are there without a
// replay.
std::vector<QGraphicsObject*> progress_items(const DrawingObjectPtr& obj) {
    return {obj->tp_progress_fill, obj->sl_progress_fill, obj->progress_price_edge, obj->progress_terminal_marker};
}

// ---- zones and labels ----

TEST_F(PositionReplayTest, LabelsGiveDistancesPercentagesAndTheRatio) {
    // The first row reads: distance 2010 - 2000 = 10, share 10 / 2000 = 0.50%, ratio 10 / 5 =
    // 2.00. Thousands are grouped in prices and distances but not in percentages or ratios. A type
    // other than long_position reads SHORT, and a stop at the entry gives ratio 0.00 instead of a
    // division by zero. With entry 0 the divisor is held at 1e-12, hence the huge percentage.
    struct Case {
        const char* type;
        double entry, target, stop;
        const char *tp, *side, *sl;
    } cases[] = {
        {"long_position", 2000, 2010, 1995, "TP  +10.00  (0.50%)  R:R 2.00", "LONG  Entry 2,000.00",
         "SL  -5.00  (0.25%)"},
        {"long_position", 100, 1334.5, 99, "TP  +1,234.50  (1234.50%)  R:R 1234.50", "LONG  Entry 100.00",
         "SL  -1.00  (1.00%)"},
        {"short_position", 2000, 1990, 2005, "TP  +10.00  (0.50%)  R:R 2.00", "SHORT  Entry 2,000.00",
         "SL  -5.00  (0.25%)"},
        {"other", 2000, 2010, 2000, "TP  +10.00  (0.50%)  R:R 0.00", "SHORT  Entry 2,000.00", "SL  -0.00  (0.00%)"},
        {"long_position", 0, 1, -1, "TP  +1.00  (100000000000000.00%)  R:R 1.00", "LONG  Entry 0.00",
         "SL  -1.00  (100000000000000.00%)"},
    };
    for (const Case& c : cases) {
        auto obj = make("long_position", {{10, 2000}, {20, 2000}, {10, 2010}, {10, 1995}});
        ASSERT_TRUE(obj);
        // Changed after creation, so one kind of tool serves all rows and the redraw alone decides
        // the wording.
        obj->type = QString::fromLatin1(c.type);
        obj->relative_coords = {{10.0, c.entry}, {20.0, c.entry}, {10.0, c.target}, {10.0, c.stop}};
        manager->_update_position_visuals(obj);
        EXPECT_EQ(text_of(obj->tp_label), QString::fromUtf8(c.tp));
        EXPECT_EQ(text_of(obj->entry_label), QString::fromUtf8(c.side));
        EXPECT_EQ(text_of(obj->sl_label), QString::fromUtf8(c.sl));
        if (c.stop == c.entry) {
            // A hair high: 1e-12 as far as the zone's corner coordinates can hold it.
            EXPECT_NEAR(rect_of(obj->sl_fill).height(), 1e-12, 1e-12);
        }
    }
}

// 0.125, 0.375, 2.625 and 1000.125 are exact binary ties: each goes to the even last digit.
TEST_F(PositionReplayTest, LabelTiesGoToTheEvenDigit) {
    // In the first row 0.25 / 2.00 = 0.125 prints as 0.12, where rounding halves up would give
    // 0.13. In the last row the stop distance 0.375 goes up to 0.38, as 8 is the even digit. That
    // row also shows that the percentage divides by the size of a negative entry: 0.125 / 2.625 is
    // +4.76%.
    struct Case {
        double entry, target, stop;
        const char *tp, *side, *sl;
    } cases[] = {
        {100.0, 100.25, 98.0, "TP  +0.25  (0.25%)  R:R 0.12", "LONG  Entry 100.00", "SL  -2.00  (2.00%)"},
        {1000.0, 1000.125, 999.0, "TP  +0.12  (0.01%)  R:R 0.12", "LONG  Entry 1,000.00", "SL  -1.00  (0.10%)"},
        {2.625, 3.625, 2.125, "TP  +1.00  (38.10%)  R:R 2.00", "LONG  Entry 2.62", "SL  -0.50  (19.05%)"},
        {-2.625, -2.5, -3.0, "TP  +0.12  (4.76%)  R:R 0.33", "LONG  Entry -2.62", "SL  -0.38  (14.29%)"},
    };
    for (const Case& c : cases) {
        auto obj = make("long_position", {{10, 2000}, {20, 2000}, {10, 2010}, {10, 1995}});
        ASSERT_TRUE(obj);
        obj->relative_coords = {{10.0, c.entry}, {20.0, c.entry}, {10.0, c.target}, {10.0, c.stop}};
        manager->_update_position_visuals(obj);
        EXPECT_EQ(text_of(obj->tp_label), QString::fromUtf8(c.tp));
        EXPECT_EQ(text_of(obj->entry_label), QString::fromUtf8(c.side));
        EXPECT_EQ(text_of(obj->sl_label), QString::fromUtf8(c.sl));
    }
}

TEST_F(PositionReplayTest, ZoneOpacityIsACutPercentLimitedToAHundred) {
    auto obj = make("long_position", {{10, 100}, {20, 100}, {10, 110}, {10, 95}});
    // 24 percent of 255 is 61.2, cut to 61. 24.9 is cut to 24 first and gives 61 as well, where
    // the uncut value would give 63. 150 and -20 are limited to 100 and 0.
    const std::pair<QVariant, int> cases[] = {{24, 61}, {150, 255}, {-20, 0}, {24.9, 61}};
    for (const auto& [percent, channel] : cases) {
        obj->properties.set(QStringLiteral("fill_alpha"), percent);
        manager->_update_position_visuals(obj);
        EXPECT_EQ(brush_alpha(obj->tp_fill), channel) << percent.toString().toStdString();
        EXPECT_EQ(brush_alpha(obj->sl_fill), channel);
    }
}

TEST_F(PositionReplayTest, TheDrawnWidthIsAtLeastOneBar) {
    auto obj = make("long_position", {{10, 100}, {20, 100}, {10, 110}, {10, 95}});
    obj->relative_coords[1].x = 10.3;
    const auto before = obj->relative_coords;
    manager->_update_position_visuals(obj);
    // The stored edge is 0.3 bars from the entry, and the drawing widens it to 1. The comparison
    // at the end shows that the stored points are not changed by this.
    EXPECT_DOUBLE_EQ(rect_of(obj->tp_fill).width(), 1.0);
    // Too narrow for its tag between the handles: the tag starts past the handle at its left end.
    auto* tag = qobject_cast<plot::TextItem*>(obj->tp_label.data());
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->anchor().x(), 0.0);
    EXPECT_GT(tag->pos().x(), 10.0);
    EXPECT_EQ(obj->relative_coords, before);
}

TEST_F(PositionReplayTest, TheLightRedrawMovesButKeepsTextsAndColours) {
    // The target moves to 130: in view, so its tag stands at it and not at the plot's edge.
    plot.getViewBox()->setRange(plot::Range{0, 40}, plot::Range{90, 150}, 0.0);
    auto obj = make("long_position", {{10, 100}, {20, 100}, {10, 110}, {10, 95}});
    // Shown by hand, so that the two redraws can be told apart: the full one without progress
    // leaves these items alone, the light one hides them.
    for (QGraphicsObject* item : progress_items(obj)) item->setVisible(true);
    obj->relative_coords[2].price = 120.0;
    obj->properties.set(QStringLiteral("tp_color"), QStringLiteral("#FF0000"));
    manager->_update_position_visuals(obj, /*update_progress=*/false, /*lightweight=*/false);
    for (QGraphicsObject* item : progress_items(obj)) EXPECT_TRUE(item->isVisible());  // both flags false

    obj->relative_coords[2].price = 130.0;
    obj->properties.set(QStringLiteral("tp_color"), QStringLiteral("#00FF00"));
    manager->_update_position_visuals(obj, /*update_progress=*/false, /*lightweight=*/true);
    // Geometry follows the new price, 130 - 100 = 30, while the text still gives the distance of
    // the last full redraw, 120 - 100 = 20, with ratio 20 / 5 = 4.
    EXPECT_DOUBLE_EQ(rect_of(obj->tp_fill).height(), 30.0);
    EXPECT_DOUBLE_EQ(obj->tp_label->pos().y(), 130.0);
    EXPECT_EQ(text_of(obj->tp_label), QStringLiteral("TP  +20.00  (20.00%)  R:R 4.00"));
    // The tag keeps the full redraw's fill: the darker shade of the red that its white words read on.
    EXPECT_EQ(qobject_cast<plot::TextItem*>(obj->tp_label.data())->fill.color(),
              readable_on(Qt::white, QColor("#FF0000"), READABLE_TEXT));
    for (QGraphicsObject* item : progress_items(obj)) EXPECT_FALSE(item->isVisible());
}

TEST_F(PositionReplayTest, LabelsSwitchedOffStayHiddenButGetTheirTexts) {
    auto obj = make("long_position", {{10, 100}, {20, 100}, {10, 110}, {10, 95}});
    obj->properties.set(QStringLiteral("show_labels"), false);
    obj->relative_coords[2].price = 120.0;
    // The full redraw comes first and sets the texts; the light one after it must neither show the
    // labels nor change what they say.
    for (const bool light : {false, true}) {
        manager->_update_position_visuals(obj, false, light);
        for (QGraphicsObject* label : {obj->tp_label.data(), obj->entry_label.data(), obj->sl_label.data()})
            EXPECT_FALSE(label->isVisible());
    }
    EXPECT_EQ(text_of(obj->tp_label), QStringLiteral("TP  +20.00  (20.00%)  R:R 4.00"));
}

TEST_F(PositionReplayTest, ARectangleIsPutBackToNoTransformAndNoOffset) {
    auto obj = make("long_position", {{10, 100}, {20, 100}, {10, 110}, {10, 95}});
    QGraphicsObject* zone = obj->tp_fill;
    // A leftover offset or scale would displace the rectangle, since its path is given in plain
    // chart coordinates.
    zone->setPos(5, 5);
    zone->setTransform(QTransform::fromScale(2, 3));
    manager->_set_position_fill_geometry(zone, 1, 2, -3, 4);
    EXPECT_TRUE(zone->transform().isIdentity());
    EXPECT_EQ(zone->pos(), QPointF(0, 0));
    const QRectF rect = rect_of(zone);
    EXPECT_EQ(rect.topLeft(), QPointF(1, 2));
    // The width of -3 is raised to 1e-12 so that the rectangle never turns inside out. The
    // tolerance allows for the digits lost when so small a width is added to x = 1.
    EXPECT_NEAR(rect.width(), 1e-12, 1e-15);
    EXPECT_DOUBLE_EQ(rect.height(), 4);
    // A missing item is accepted and ignored.
    manager->_set_position_fill_geometry(nullptr, 1, 2, 3, 4);
}

TEST_F(PositionReplayTest, ShortPointsChangeNoItem) {
    auto obj = make("long_position", {{10, 100}, {20, 100}, {10, 110}, {10, 95}});
    const QRectF before = rect_of(obj->tp_fill);
    // Three points are one short of entry, right edge, target and stop. Both calls must return
    // before they touch an item, and the missing signature shows that no progress was recorded as
    // drawn.
    obj->relative_coords.pop_back();
    manager->_update_position_visuals(obj);
    manager->_update_position_progress_for_object(obj);
    EXPECT_EQ(rect_of(obj->tp_fill), before);
    EXPECT_FALSE(obj->properties.contains(keys::VISUAL_SIGNATURE));
}

// ---- handles and visibility ----

TEST_F(PositionReplayTest, HandlesKeepTheirSideTheGapAndOneBarOfWidth) {
    auto long_tool = make("long_position", {{10, 2000}, {20, 2000}, {10, 2010}, {10, 1995}});
    auto short_tool = make("short_position", {{10, 2000}, {20, 2000}, {10, 1990}, {10, 2005}});
    // Target and stop keep the entry's x and stay on their own side of its price, at least a gap
    // away. At 2000 the gap is 0.04, so a long target proposed at 1990 returns as 2000.04. The
    // width handle keeps the entry's price and at least one bar, 10 + 1 = 11. The entry itself
    // moves freely.
    struct Case {
        DrawingObjectPtr tool;
        const char* role;
        QPointF proposed, returned;
    } cases[] = {
        {long_tool, "target", {14, 1990}, {10, 2000.04}}, {long_tool, "target", {14, 2050}, {10, 2050}},
        {long_tool, "stop", {12, 2000}, {10, 1999.96}},   {short_tool, "target", {12, 2001}, {10, 1999.96}},
        {short_tool, "stop", {12, 1995}, {10, 2000.04}},  {long_tool, "width", {10.4, 2100}, {11, 2000}},
        {short_tool, "width", {25.5, 1900}, {25.5, 2000}}, {long_tool, "entry", {3, 1500}, {3, 1500}},
    };
    for (const Case& c : cases) {
        const std::optional<QPointF> got = manager->_position_constrain_handle(handle(c.tool, c.role), c.proposed);
        ASSERT_TRUE(got);
        EXPECT_DOUBLE_EQ(got->x(), c.returned.x()) << c.role;
        EXPECT_DOUBLE_EQ(got->y(), c.returned.y()) << c.role;
    }
    // The gap's floor, and a record without type following the short rules.
    auto low = make("long_position", {{10, 0}, {20, 0}, {10, 1}, {10, -1}});
    EXPECT_DOUBLE_EQ(manager->_position_constrain_handle(handle(low, "target"), {10, -5})->y(), 1e-08);
    // The rule measures from the entry handle. The gap in proportion to the price, 0.04 at 2000,
    // would be 8e-09 at 0.0004, so the floor of 1e-08 still applies.
    handle(low, "entry")->set_data_pos(10, 0.0004);
    EXPECT_DOUBLE_EQ(manager->_position_constrain_handle(handle(low, "target"), {10, 0})->y(), 0.0004 + 1e-08);
    low->type.reset();
    EXPECT_DOUBLE_EQ(manager->_position_constrain_handle(handle(low, "target"), {10, 5})->y(), 0.0004 - 1e-08);
    // No record, or no entry handle: the proposed point stands.
    drawing::PositionToolHandle loose(0, 0, QStringLiteral("target"));
    EXPECT_EQ(manager->_position_constrain_handle(&loose, {3, 4}), QPointF(3, 4));
    auto no_entry = std::make_shared<drawing::DrawingObject>();
    no_entry->type = QStringLiteral("long_position");
    // Now the handle has a record, but that record lists no entry handle to measure from.
    loose.obj_dict = no_entry;
    EXPECT_EQ(manager->_position_constrain_handle(&loose, {3, 4}), QPointF(3, 4));
}

TEST_F(PositionReplayTest, HidingTakesTheHandlesAlongShowingLeavesThemHidden) {
    auto obj = make("long_position", {{10, 100}, {20, 100}, {10, 110}, {10, 95}});
    manager->_set_position_handles_visible(obj, true);
    // Called on the spot: gathers the main item and the sub-items without the handles, whose
    // visibility follows a different rule.
    const auto items = [&] {
        std::vector<QGraphicsObject*> all{obj->artist};
        for (const auto& group : obj->sub_artists)
            for (QGraphicsObject* item : group)
                if (!qobject_cast<drawing::PositionToolHandle*>(item)) all.push_back(item);
        return all;
    }();
    // The count is asserted so that the loops below cannot pass on an empty or shortened list.
    ASSERT_EQ(items.size(), 12u);
    manager->_set_position_visible(obj, false);
    for (QGraphicsObject* item : items) EXPECT_FALSE(item->isVisible());
    for (const auto& [role, h] : obj->position_handles) EXPECT_FALSE(h->isVisible());
    manager->_set_position_visible(obj, true);
    for (QGraphicsObject* item : items) EXPECT_TRUE(item->isVisible());
    // Hiding took the handles away, and showing must not bring them back, even though they were
    // visible before.
    for (const auto& [role, h] : obj->position_handles) EXPECT_FALSE(h->isVisible());
    auto bare = bare_tool("long_position");
    manager->_set_position_visible(bare, false);
}

// ---- live progress ----

class ProgressTest : public PositionReplayTest {
protected:
    // Creates the tool, puts the ticks and the replay time in place and runs one progress pass.
    // Bids and times are paired by index. Ticks from an earlier call are still there while the new
    // tool is being made.
    DrawingObjectPtr running(const char* type, std::initializer_list<QPointF> points, std::vector<double> bids,
                             std::vector<DateTime> times, DateTime now) {
        auto obj = make(type, points);
        replay->ticks = tick_frame_of(times, bids);
        replay->now = now;
        manager->update_position_progress();
        return obj;
    }
    static void expect_fill(QGraphicsObject* fill, QRectF rect) {
        // A failed ASSERT leaves just this helper; the calling test goes on with its next line.
        ASSERT_TRUE(fill->isVisible());
        const QRectF got = rect_of(fill);
        EXPECT_NEAR(got.x(), rect.x(), 1e-9);
        EXPECT_NEAR(got.y(), rect.y(), 1e-9);
        EXPECT_NEAR(got.width(), rect.width(), 1e-6);
        EXPECT_NEAR(got.height(), rect.height(), 1e-9);
    }
};

TEST_F(ProgressTest, TheFillGrowsTowardsTheTargetWithAnEdgeAtThePrice) {
    auto obj = running("long_position", {{0, 100}, {2, 100}, {0, 110}, {0, 95}}, {100, 105}, {at(10), at(10, 30)},
                       at(10, 30));
    // One bar is an hour and x 0 is 10:00, so 10:30 lies at 0.5. The fill runs from the entry at
    // 100 up to the bid of 105.
    expect_fill(obj->tp_progress_fill, QRectF(0, 100, 0.5, 5));
    EXPECT_EQ(brush_alpha(obj->tp_progress_fill), 107);
    EXPECT_FALSE(obj->sl_progress_fill->isVisible());
    EXPECT_FALSE(obj->progress_terminal_marker->isVisible());
    auto* edge = qobject_cast<plot::CurveItem*>(obj->progress_price_edge.data());
    ASSERT_TRUE(edge->isVisible());
    // Both x values are equal: the edge is a vertical line at the current time, from the entry to
    // the price.
    EXPECT_EQ(edge->getData().first, (plot::Vec{0.5, 0.5}));
    EXPECT_EQ(edge->getData().second, (plot::Vec{100, 105}));
    QColor edge_colour = QColor("#089981").darker(165);
    edge_colour.setAlpha(240);
    EXPECT_EQ(edge->pen().color(), edge_colour);
    EXPECT_DOUBLE_EQ(edge->pen().widthF(), 2.2);

    // The same state again touches nothing and asks for no repaint.
    const long long repaints = manager->position_counters.progress_repaints;
    // The drawn state is remembered as a signature. An equal one makes the pass return false and
    // leaves the repaint counter as it was.
    EXPECT_FALSE(manager->update_position_progress());
    EXPECT_EQ(manager->position_counters.progress_repaints, repaints);
}

TEST_F(ProgressTest, HitsFillTheWholeZoneUpToTheHitTime) {
    auto obj = running("long_position", {{0, 100}, {2, 100}, {0, 110}, {0, 95}}, {100, 111}, {at(10), at(10, 30)},
                       at(11));
    // The bid of 111 passes the target of 110, so the fill takes the zone's full height of 10. It
    // ends at the hit time, 10:30 or x 0.5, and stays there while the replay runs on to 11:30.
    expect_fill(obj->tp_progress_fill, QRectF(0, 100, 0.5, 10));
    replay->now = at(11, 30);
    manager->update_position_progress();
    expect_fill(obj->tp_progress_fill, QRectF(0, 100, 0.5, 10));

    // A stop hit without its time ends at the replay time.
    auto sl = make("long_position", {{0, 100}, {2, 100}, {0, 110}, {0, 95}});
    // The lowest bid, 96, never reaches the stop at 95. The hit comes from the properties set by
    // hand below, so the missing hit time is really put to the test.
    replay->ticks = tick_frame_of({at(10), at(10, 45)}, {100, 96});
    replay->now = at(10, 45);
    manager->_reset_position_scan_cache(sl);  // its creation has already drawn from the earlier ticks
    sl->properties.set(keys::ENTRY_HIT_TIME, QVariant::fromValue(at(10)));
    sl->properties.set(keys::HIT_SIDE, QStringLiteral("sl"));
    manager->update_position_progress();
    // The full stop zone from 95 to 100, ending at the replay time 10:45, which is x 0.75.
    expect_fill(sl->sl_progress_fill, QRectF(0, 95, 0.75, 5));
    EXPECT_FALSE(sl->tp_progress_fill->isVisible());
}

TEST_F(ProgressTest, PastTheRightEdgeTheFillStopsThere) {
    auto obj = running("long_position", {{0, 100}, {1, 100}, {0, 110}, {0, 95}}, {100, 103}, {at(10), at(10, 30)},
                       at(12, 30));
    // The replay time lies at x 2.5, but the tool ends at 1, so the fill is one bar wide and keeps
    // the price's height of 3.
    expect_fill(obj->tp_progress_fill, QRectF(0, 100, 1.0, 3));
}

TEST_F(ProgressTest, AShortToolMirrorsAndAPriceAtTheEntryShowsNothing) {
    auto obj = running("short_position", {{0, 100}, {2, 100}, {0, 90}, {0, 105}}, {100, 97}, {at(10), at(10, 30)},
                       at(10, 30));
    // For a short tool a falling price is progress: the fill hangs from the entry at 100 down to
    // 97.
    expect_fill(obj->tp_progress_fill, QRectF(0, 97, 0.5, 3));
    auto flat = running("long_position", {{0, 100}, {2, 100}, {0, 110}, {0, 95}}, {100, 100}, {at(10), at(10, 30)},
                        at(10, 30));
    EXPECT_FALSE(flat->tp_progress_fill->isVisible());
    EXPECT_FALSE(flat->progress_price_edge->isVisible());
}

TEST_F(ProgressTest, TheProgressIsMoreOpaqueThanItsZone) {
    // The channels match 18, 42, 52 and 92 percent of 255, cut to whole numbers. A fully
    // transparent zone therefore still shows its progress, and an opaque one keeps it slightly
    // see-through.
    const std::pair<int, int> cases[] = {{0, 45}, {24, 107}, {30, 132}, {100, 234}};
    for (const auto& [percent, channel] : cases) {
        auto obj = make("long_position", {{0, 100}, {2, 100}, {0, 110}, {0, 95}});
        obj->properties.set(QStringLiteral("fill_alpha"), percent);
        replay->ticks = tick_frame_of({at(10), at(10, 30)}, {100, 105});
        replay->now = at(10, 30);
        manager->update_position_progress();
        EXPECT_EQ(brush_alpha(obj->tp_progress_fill), channel) << percent;
        // Removed so that each round's pass has a single tool to draw.
        manager->remove_object(obj);
    }
}

TEST_F(ProgressTest, ShowingAToolForgetsItsDrawnProgress) {
    auto obj = running("long_position", {{0, 100}, {2, 100}, {0, 110}, {0, 95}}, {100, 105}, {at(10), at(10, 30)},
                       at(10, 30));
    ASSERT_TRUE(obj->properties.contains(keys::VISUAL_SIGNATURE));
    manager->_set_position_visible(obj, true);
    // Showing a tool turns on its progress items too, including those that do not belong to its
    // state. Without the signature the next pass has to redraw, and it hides the marker and the
    // stop fill again.
    EXPECT_FALSE(obj->properties.contains(keys::VISUAL_SIGNATURE));
    EXPECT_TRUE(manager->update_position_progress());
    EXPECT_FALSE(obj->progress_terminal_marker->isVisible());
    EXPECT_FALSE(obj->sl_progress_fill->isVisible());
}

TEST_F(ProgressTest, ACorruptOrDraggedToolLeavesTheOthersDrawn) {
    auto bad = make("long_position", {{0, 100}, {2, 100}, {0, 110}, {0, 95}});
    auto dragged = make("long_position", {{0, 100}, {2, 100}, {0, 110}, {0, 95}});
    auto good = make("long_position", {{0, 100}, {2, 100}, {0, 110}, {0, 95}});
    // The target price is taken out of both point lists, so the pass cannot recover it from
    // either.
    bad->relative_coords[2].price.reset();
    bad->coords[2].price.reset();
    dragged->properties.set(keys::INTERACTING, true);
    replay->ticks = tick_frame_of({at(10), at(10, 30)}, {100, 105});
    replay->now = at(10, 30);
    // True because the good tool was drawn. It was created last, so the pass had to get past the
    // other two.
    EXPECT_TRUE(manager->update_position_progress());
    EXPECT_TRUE(good->tp_progress_fill->isVisible());
    EXPECT_FALSE(dragged->properties.contains(keys::VISUAL_SIGNATURE));

    // The placement pass goes on past the corrupt tool as well.
    good->relative_coords[0].x = 30.0;
    manager->update_objects(nullptr);
    // The x of 30 was planted; the placement works it out again from the stored time, 10:00, which
    // is x 0.
    EXPECT_DOUBLE_EQ(*good->relative_coords[0].x, 0.0);
}

// ---- drag and settling ----

class DragTest : public PositionReplayTest {
protected:
    DrawingObjectPtr tool() { return make("long_position", {{10, 100}, {25, 100}, {10, 110}, {10, 95}}); }
    // Reads x and price of each point without a check, so every point must have both.
    static std::vector<std::pair<double, double>> points(const DrawingObjectPtr& obj) {
        std::vector<std::pair<double, double>> out;
        for (const auto& p : obj->relative_coords) out.emplace_back(*p.x, *p.price);
        return out;
    }
};

TEST_F(DragTest, TheEntryCarriesTheOtherHandles) {
    auto obj = tool();
    // Kept to show that a move does not mark the workspace as changed.
    const int marks = chart->workspace_marks;
    handle(obj, "entry")->setPos(12.5, 102);
    // The entry moved by 2.5 bars and 2 in price, and each other point by the same amount: 25
    // becomes 27.5, 110 becomes 112 and 95 becomes 97.
    EXPECT_EQ(points(obj), (std::vector<std::pair<double, double>>{{12.5, 102}, {27.5, 102}, {12.5, 112}, {12.5, 97}}));
    EXPECT_EQ(handle(obj, "target")->pos(), QPointF(12.5, 112));
    EXPECT_EQ(handle(obj, "stop")->pos(), QPointF(12.5, 97));
    EXPECT_EQ(handle(obj, "width")->pos(), QPointF(27.5, 102));
    EXPECT_TRUE(obj->properties.value(keys::INTERACTING).toBool());
    EXPECT_TRUE(manager->_position_finalize_timer->isActive());
    EXPECT_EQ(chart->workspace_marks, marks);
    // Labels keep their texts until the drag is settled.
    EXPECT_EQ(text_of(obj->entry_label), QStringLiteral("LONG  Entry 100.00"));

    handle(obj, "width")->setPos(10.4, 130);
    // One bar right of the moved entry, 12.5 + 1 = 13.5, and back on its price of 102.
    EXPECT_EQ(handle(obj, "width")->pos(), QPointF(13.5, 102));
}

TEST_F(DragTest, TheWidthStaysOneBarRightOfTheEntryOnItsPrice) {
    auto obj = tool();
    handle(obj, "width")->setPos(10.4, 130);
    EXPECT_EQ(handle(obj, "width")->pos(), QPointF(11.0, 100));
    // The stored point gets the limited position, not the proposed one, so handle and record
    // agree.
    EXPECT_EQ(points(obj)[1], (std::pair<double, double>{11.0, 100}));
}

TEST_F(DragTest, TheSettlingStoresTimesAndRedrawsInFull) {
    auto obj = tool();
    // A hit position from before the move. It no longer fits the new entry, so the settling has to
    // remove it.
    obj->properties.set(keys::ENTRY_HIT_X, 3.0);
    handle(obj, "entry")->setPos(12.5, 102);
    // Called directly instead of waiting for the timer. During the drag the x positions change;
    // the settling turns them into times and stores those in coords, with target and stop sharing
    // the entry's time.
    manager->_finalize_position_interaction();
    const auto left = manager->_x_to_time(12.5), right = manager->_x_to_time(27.5);
    EXPECT_EQ(obj->coords, (std::vector<drawing::DrawingPoint>{{left, 102}, {right, 102}, {left, 112}, {left, 97}}));
    EXPECT_FALSE(obj->properties.value(keys::INTERACTING).toBool());
    EXPECT_FALSE(obj->properties.contains(keys::ENTRY_HIT_X));
    EXPECT_EQ(text_of(obj->entry_label), QStringLiteral("LONG  Entry 102.00"));
    EXPECT_FALSE(manager->_position_pending_obj);
}

TEST_F(DragTest, ManyQuickMovesEndInOneSettling) {
    auto obj = tool();
    for (double x : {11.0, 11.5, 12.0, 12.5}) handle(obj, "entry")->setPos(x, 100);
    // The timer needs the event loop, which has not run since the moves, so nothing can have been
    // settled yet.
    EXPECT_EQ(manager->position_counters.finalizes, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager->position_counters.finalizes > 0; }, 5000));
    // The extra wait would let a second settling show up, if each move had queued its own.
    QTest::qWait(100);
    EXPECT_EQ(manager->position_counters.finalizes, 1);
}

TEST_F(DragTest, SettlingEdgeCasesKeepWhatTheToolHad) {
    // Removed before the timer fired: nothing changes.
    auto removed = tool();
    handle(removed, "entry")->setPos(12.5, 102);
    const auto coords = removed->coords;
    manager->remove_object(removed);
    manager->_finalize_position_interaction();
    EXPECT_EQ(removed->coords, coords);

    // Three points only clear the flag.
    auto short_points = tool();
    handle(short_points, "entry")->setPos(12.5, 102);
    short_points->relative_coords.pop_back();
    const auto before = short_points->coords;
    manager->_finalize_position_interaction();
    EXPECT_FALSE(short_points->properties.value(keys::INTERACTING).toBool());
    EXPECT_EQ(short_points->coords, before);

    // No bars give no time: the tool keeps its times.
    auto no_bars = tool();
    handle(no_bars, "entry")->setPos(12.5, 102);
    const auto kept = no_bars->coords;
    // The bars are taken away after the drag, so x can no longer be turned into a time. The flag
    // is still cleared; otherwise the tool would count as dragged from then on.
    replay->bars = bars_at({});
    manager->_finalize_position_interaction();
    EXPECT_EQ(no_bars->coords, kept);
    EXPECT_FALSE(no_bars->properties.value(keys::INTERACTING).toBool());
}

TEST_F(DragTest, AToolReplacedAsPendingIsSettledFirst) {
    auto first = tool();
    auto second = tool();
    handle(first, "entry")->setPos(12.5, 102);
    // There is one pending slot. Moving the second tool settles the first at once, or its new
    // times would be lost when the slot is taken over.
    handle(second, "entry")->setPos(13.5, 102);
    EXPECT_FALSE(first->properties.value(keys::INTERACTING).toBool());
    EXPECT_EQ(first->coords[0].time, manager->_x_to_time(12.5));
    EXPECT_EQ(manager->_position_pending_obj, second);
}

// ---- placement after a change of the visible range ----

class CountingProgressManager : public drawing::ChartDrawingManager {
public:
    using ChartDrawingManager::ChartDrawingManager;
    // Counts the passes and then lets the base class do its work, so behaviour stays the same.
    int progress_calls = 0;
    bool update_position_progress() override {
        ++progress_calls;
        return ChartDrawingManager::update_position_progress();
    }
};

TEST_F(PositionReplayTest, ABurstOfRangeChangesGivesOnePass) {
    auto obj = make("long_position", {{0, 100}, {2, 100}, {0, 110}, {0, 95}});
    // Requests that come before the event loop runs are joined into a single pass by the timer.
    for (int i = 0; i < 5; ++i) manager->schedule_position_view_sync();
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager->position_counters.resyncs > 0; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(manager->position_counters.resyncs, 1);

    // No restart while a tool is dragged.
    obj->properties.set(keys::INTERACTING, true);
    manager->schedule_position_view_sync();
    // A pass during the drag would work from the old stored times and pull the tool back from
    // under the cursor.
    EXPECT_FALSE(manager->_position_view_sync_timer->isActive());
}

TEST_F(PositionReplayTest, ThePassPlacesIdleToolsFromTheirTimes) {
    auto idle = make("long_position", {{0, 100}, {2, 100}, {0, 110}, {0, 95}});
    auto dragged = make("long_position", {{0, 100}, {2, 100}, {0, 110}, {0, 95}});
    idle->coords[1].time = idle->coords[0].time;  // the right edge on the left one
    // Planted x values. The idle tool must go back to the 0 that its time gives, while the dragged
    // one keeps its 7.
    idle->relative_coords[0].x = 7.0;
    dragged->relative_coords[0].x = 7.0;
    dragged->properties.set(keys::INTERACTING, true);
    // The pass has to put this flag back to what it was and not simply clear it, so that an outer
    // operation that set it keeps its guard.
    manager->_position_syncing = true;
    manager->_resync_position_geometry_after_view_change();
    EXPECT_TRUE(manager->_position_syncing);
    EXPECT_DOUBLE_EQ(*idle->relative_coords[0].x, 0.0);
    // Both times are equal, which gives no width; the one-bar minimum puts the right edge at 0 +
    // 1.
    EXPECT_DOUBLE_EQ(*idle->relative_coords[1].x, 1.0);
    EXPECT_EQ(handle(idle, "width")->pos(), QPointF(1.0, 100));
    EXPECT_DOUBLE_EQ(*dragged->relative_coords[0].x, 7.0);
}

TEST_F(PositionReplayTest, APassWithoutPositionToolsRefreshesNothing) {
    auto* counting = use_manager<CountingProgressManager>();
    counting->_resync_position_geometry_after_view_change();
    // With no position tool on the chart the pass ends before it asks for a progress update.
    EXPECT_EQ(counting->progress_calls, 0);
}

}  // namespace
}  // namespace tessaro::test
