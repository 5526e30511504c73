// Creating the drawing tools' chart items and writing moved items back into their records.

#include "drawing/arrow_roi.h"
#include "drawing/note_text_item.h"
#include "drawing/path_fill_item.h"
#include "drawing_manager_fixture.h"
#include "platform/base/error.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/fill_between_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/roi.h"
#include "platform/plot/scatter_item.h"
#include "platform/plot/text_item.h"
#include "widgets/readable_colour.h"

namespace tessaro::test {
namespace {

using drawing::DrawingObjectPtr;
using drawing::DrawingPoint;
using drawing::RelativePoint;

// Gives null for an item that is gone as well as for one of another class, so a test that checks
// the class asserts the pointer first.
template <typename T>
T* item_of(const QPointer<QGraphicsObject>& item) {
    return qobject_cast<T*>(item.data());
}

// Builds points with both values set. Tests about a missing index or price write their
// RelativePoint out with nullopt.
std::vector<RelativePoint> rel(std::initializer_list<std::pair<double, double>> points) {
    std::vector<RelativePoint> out;
    for (const auto& [x, y] : points) out.push_back({x, y});
    return out;
}

// ---- the creation frame ----

TEST_F(DrawingManagerTest, GuardCasesCreateNothing) {
    // The first five rows stop for want of points, chart, bars, rows or a known type; the others
    // have a wrong number of points for their type. A triangle takes exactly three, whereas a line
    // accepts more than the two it uses.
    const struct {
        const char* name;
        QString type;
        std::vector<drawing::DrawingInputPoint> points;
        std::function<void(FakeDrawingChart&)> chart_state;
    } rows[] = {
        {"no points", "line", {}, {}},
        {"no chart", "line", pts({{1, 1}, {2, 2}}), [](FakeDrawingChart& c) { c.chart = false; }},
        {"no bars yet", "line", pts({{1, 1}, {2, 2}}), [](FakeDrawingChart& c) { c.bars = nullptr; }},
        {"no rows", "line", pts({{1, 1}, {2, 2}}), [](FakeDrawingChart& c) { c.bars = bars_at({}); }},
        {"unknown tool", "spiral", pts({{1, 1}, {2, 2}}), {}},
        {"rectangle with one point", "rectangle", pts({{10, 100}}), {}},
        {"line with one point", "line", pts({{10, 100}}), {}},
        {"fibonacci with one point", "fibonacci", pts({{10, 100}}), {}},
        {"triangle with two points", "triangle", pts({{1, 1}, {2, 2}}), {}},
        {"triangle with four points", "triangle", pts({{1, 1}, {2, 2}, {3, 1}, {4, 4}}), {}},
        {"zigzag with one point", "zigzag", pts({{1, 1}}), {}},
        {"arrow with one point", "arrow_up", pts({{10, 100}}), {}},
    };
    for (const auto& row : rows) {
        // The fixture is set up again for each row, so neither items nor a changed chart state
        // reach the next one.
        SetUp();
        // Calling an empty std::function throws, so rows without a chart state skip this.
        if (row.chart_state) row.chart_state(*chart);
        // Null alone does not prove that nothing was made, as arrows and circle markers return
        // null when they succeed. Hence the checks of the list and the plot.
        EXPECT_EQ(manager->add_object(row.type, row.points), nullptr) << row.name;
        EXPECT_TRUE(manager->objects.empty()) << row.name;
        EXPECT_TRUE(plot_items().isEmpty()) << row.name;
    }
}

TEST_F(DrawingManagerTest, MalformedInputFailsBeforeAnyItemIsAdded) {
    // A point may arrive as a QPointF or as a loose QVariant, and the rows fill the second form
    // with wrong types and wrong lengths. In several of them good points come before the bad one,
    // so checking has to be finished before the first item goes on the plot.
    const struct {
        const char* name;
        QString type;
        std::vector<drawing::DrawingInputPoint> points;
        drawing::PropertyRecord options;
    } rows[] = {
        {"first point a number", "hray", {QVariant(12.5)}, {}},
        {"first point of three values", "line", {QVariantList{1, 2, 3}, QPointF(1, 1)}, {}},
        {"second point a text", "line", {QPointF(1, 1), QVariant("2,3")}, {}},
        {"rectangle corner of one value", "rectangle", {QPointF(1, 1), QVariantList{2}}, {}},
        {"fibonacci second point", "fibonacci", {QPointF(1, 1), QVariant()}, {}},
        {"triangle corner", "triangle", {QPointF(1, 1), QPointF(2, 2), QVariantList{"a", "b"}}, {}},
        {"zigzag vertex", "zigzag", {QPointF(1, 1), QPointF(2, 2), QVariant(3)}, {}},
        {"arrow head", "arrow_down", {QPointF(1, 1), QVariant(true)}, {}},
        {"fill_alpha as text", "rectangle", pts({{1, 1}, {2, 2}}), {{"fill_alpha", "50"}}},
        {"note content a number", "note", pts({{1, 1}}), {{"content", 42}}},
        {"note font size a word", "note", pts({{1, 1}}), {{"font_size", "big"}}},
    };
    for (const auto& row : rows) {
        SetUp();
        // Too few points return null, but malformed values throw. A colour is given, so no stored
        // defaults mix with the options of the row.
        EXPECT_THROW(manager->add_object(row.type, row.points, "blue", std::nullopt, row.options), Error) << row.name;
        EXPECT_TRUE(manager->objects.empty()) << row.name;
        EXPECT_TRUE(plot_items().isEmpty()) << row.name;
    }
}

TEST_F(DrawingManagerTest, DefaultsMergeOnlyWhenNoColourIsGiven) {
    // The stored 30 differs from the caller's 70 and from the branch's 50, so the value found
    // later tells where it came from.
    manager->defaults.save_default("rectangle", {{"color", "green"}, {"fill_alpha", 30}});
    // The merge goes key by key and the caller wins: the colour comes from the stored default,
    // fill_alpha from the call.
    DrawingObjectPtr merged = manager->add_object("rectangle", pts({{0, 1}, {1, 2}}), std::nullopt, std::nullopt,
                                                  {{"fill_alpha", 70}});
    EXPECT_EQ(merged->properties.value("color"), "green");
    EXPECT_EQ(merged->properties.value("fill_alpha"), 70);

    DrawingObjectPtr stored = manager->add_object("rectangle", pts({{0, 1}, {1, 2}}));
    EXPECT_EQ(stored->properties.value("fill_alpha"), 30);

    // A given colour switches the merge off as a whole, not for the colour alone, so the stored 30
    // is not used either.
    DrawingObjectPtr explicit_colour = manager->add_object("rectangle", pts({{0, 1}, {1, 2}}), "red");
    EXPECT_EQ(explicit_colour->properties.value("color"), "red");
    EXPECT_EQ(explicit_colour->properties.value("fill_alpha"), 50) << "nothing merged: the branch's own 50";
}

// ---- lines ----

TEST_F(DrawingManagerTest, HorizontalRayRecord) {
    DrawingObjectPtr hray = manager->add_object("hray", pts({{12.5, 1950.0}}));
    ASSERT_TRUE(hray);
    EXPECT_EQ(manager->objects.back(), hray);
    EXPECT_EQ(hray->type, "hray");
    // The keys are compared as a list, so their order counts. It is also the order in which the
    // saved record writes them.
    EXPECT_EQ(hray->properties.keys(), QStringList({"color", "selected_levels", "fill_alpha"}));
    EXPECT_EQ(hray->properties.value("color"), "red");
    // Both keys are present with a null value; the list of keys above would fail if they were left
    // out.
    EXPECT_TRUE(hray->properties.value("selected_levels").isNull());
    EXPECT_TRUE(hray->properties.value("fill_alpha").isNull());
    EXPECT_FALSE(hray->fill_item || hray->top_line || hray->bottom_line);
    EXPECT_TRUE(hray->sub_artists.empty() && hray->fill_zone_items.empty());
    EXPECT_EQ(hray->coords, (std::vector<DrawingPoint>{{t(12.5), 1950.0}}));
    EXPECT_EQ(hray->relative_coords, rel({{12.5, 1950.0}}));
    auto* line = item_of<plot::InfiniteLine>(hray->artist);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isHorizontal());
    EXPECT_DOUBLE_EQ(line->value(), 1950.0);
    EXPECT_FALSE(line->movable());
    EXPECT_EQ(line->pen().color(), QColor("red"));
    // A cosmetic pen keeps its width on screen whatever the zoom.
    EXPECT_TRUE(line->pen().isCosmetic());

    DrawingObjectPtr vline = manager->add_object("vline", pts({{15.5, 101.25}}));
    auto* vertical = item_of<plot::InfiniteLine>(vline->artist);
    EXPECT_FALSE(vertical->isHorizontal());
    // The value of a vertical line is an index and that of a horizontal one a price, though at
    // creation both records keep index and price.
    EXPECT_DOUBLE_EQ(vertical->value(), 15.5);
    EXPECT_FALSE(vertical->movable());
    EXPECT_EQ(vline->properties.value("color"), "orange");
    EXPECT_EQ(vline->relative_coords, rel({{15.5, 101.25}}));
}

TEST_F(DrawingManagerTest, TrendLineUsesTheFirstTwoPointsInOrder) {
    // The third point is ignored, and the first two are not sorted by index: 20 stays ahead of 10
    // in both lists of the record.
    DrawingObjectPtr line = manager->add_object("line", pts({{20, 110}, {10, 100}, {30, 120}}));
    EXPECT_EQ(line->relative_coords, rel({{20, 110}, {10, 100}}));
    EXPECT_EQ(line->coords, (std::vector<DrawingPoint>{{t(20), 110}, {t(10), 100}}));
    EXPECT_EQ(line->properties.value("color"), "blue");
    auto* roi = item_of<plot::SegmentRoi>(line->artist);
    ASSERT_TRUE(roi);
    EXPECT_EQ(roi->pen().color(), QColor("blue"));
    EXPECT_EQ(roi->pen().widthF(), 1.0);
    EXPECT_EQ(roi->hoverPen().color(), QColor("blue"));
    EXPECT_EQ(roi->hoverPen().widthF(), 2.0);
    EXPECT_EQ(roi->handlePen().style(), Qt::NoPen);
    EXPECT_EQ(roi->handleHoverPen().widthF(), 3.0);
    EXPECT_TRUE(roi->translatable());

    // Dragging the segment writes both handle positions back.
    roi->setPos(QPointF(2, 5));
    EXPECT_EQ(line->relative_coords, rel({{22, 115}, {12, 105}}));
    EXPECT_EQ(line->coords[0].time, t(22));
}

// On a dark chart a built-in colour that hardly shows there (the trend line's blue) takes its
// nearest lighter shade that reads there as a line; one that reads, a colour the trader stored
// as the type's default, one the caller gives and a note's text (on its own ground) stay as they
// are, and a light chart keeps the built-in colours.
TEST_F(DrawingManagerTest, OnADarkChartABuiltInColourTakesAShadeThatReads) {
    const QColor dark("#0F161B");
    chart->ground = dark;
    for (const char* type : {"line", "triangle", "zigzag"}) {
        SCOPED_TRACE(type);
        const QColor built_in(drawing::ObjectDefaults::_get_hardcoded_default(type).value("color").toString());
        // The same three points suit the three types: the triangle needs exactly three, and the
        // line takes the first two.
        manager->add_object(type, pts({{0, 1}, {1, 3}, {2, 1}}));
        ASSERT_FALSE(manager->objects.empty());
        const QColor shown(manager->objects.back()->properties.value("color").toString());
        // Three conditions pin the shade down: a contrast of at least 3 against the ground, more
        // lightness than the built-in colour, and a hue at most 3 degrees away, so that blue stays
        // blue.
        EXPECT_GE(contrast_ratio(shown, dark), 3.0) << shown.name().toStdString();
        EXPECT_GT(shown.lightness(), built_in.lightness());
        EXPECT_NEAR(shown.hsvHue(), built_in.hsvHue(), 3);
    }
    const auto colour_of = [&](const char* type, std::optional<QString> given = std::nullopt) {
        // The size is compared so that a failed creation shows as a text of its own and not as the
        // colour of the drawing before it.
        const size_t before = manager->objects.size();
        manager->add_object(type, pts({{0, 1}, {1, 3}, {2, 1}}), given);
        return manager->objects.size() > before ? manager->objects.back()->properties.value("color").toString()
                                                : QStringLiteral("(none)");
    };
    // Parsing the text and writing it again in upper case gives the same text only if it already
    // has this form. A name such as blue would fail.
    EXPECT_EQ(colour_of("line"), QColor(colour_of("line")).name(QColor::HexRgb).toUpper()) << "written as #RRGGBB";
    EXPECT_EQ(colour_of("hray"), "red");
    EXPECT_EQ(colour_of("line", QStringLiteral("blue")), "blue");
    EXPECT_EQ(colour_of("note"), "blue");
    // This is the same blue as the built-in one, so being stored is what exempts it. The default
    // stays in force for lines from here on, and the light chart is therefore tried with a
    // triangle.
    manager->defaults.save_default("line", {{"color", "#0000FF"}});
    EXPECT_EQ(colour_of("line"), "#0000FF");

    chart->ground = QColor("#EAEEF1");
    EXPECT_EQ(colour_of("triangle"), "purple");
}

TEST_F(DrawingManagerTest, WriteBackOfLinesAndRegions) {
    DrawingObjectPtr hray = manager->add_object("hray", pts({{12.5, 1950.0}}));
    auto* hline = item_of<plot::InfiniteLine>(hray->artist);
    hline->setValue(105);
    manager->update_coords_from_roi(hline);
    // A horizontal line knows its price but no index, so the write-back clears the time that
    // creation had stored. For the vertical line below it is the price that goes. Code that reads
    // coords has to expect either half to be missing.
    EXPECT_EQ(hray->coords, (std::vector<DrawingPoint>{{std::nullopt, 105.0}}));
    EXPECT_EQ(hray->relative_coords, (std::vector<RelativePoint>{{std::nullopt, 105.0}}));

    DrawingObjectPtr vline = manager->add_object("vline", pts({{1, 1}}));
    auto* vertical = item_of<plot::InfiniteLine>(vline->artist);
    vertical->setValue(20);
    manager->update_coords_from_roi(vertical);
    EXPECT_EQ(vline->coords, (std::vector<DrawingPoint>{{t(20), std::nullopt}}));
    EXPECT_EQ(vline->relative_coords, (std::vector<RelativePoint>{{20.0, std::nullopt}}));

    DrawingObjectPtr rect = manager->add_object("rectangle", pts({{1, 1}, {2, 2}}));
    auto* region = item_of<plot::RectRoi>(rect->artist);
    region->setPos(QPointF(20.25, 1900), false);
    region->setSize(QPointF(10, 50));
    // The record holds opposite corners, not a position and a size: 20.25 + 10 = 30.25 and 1900 +
    // 50 = 1950. Again the item's own change brings the write-back.
    EXPECT_EQ(rect->relative_coords, rel({{20.25, 1900}, {30.25, 1950}}));
    EXPECT_EQ(rect->coords, (std::vector<DrawingPoint>{{t(20.25), 1900}, {t(30.25), 1950}}));

    DrawingObjectPtr zigzag = manager->add_object("zigzag", pts({{0, 1}, {1, 3}, {2, 1}, {3, 4}, {4, 2}}));
    auto* polyline = item_of<plot::PolylineRoi>(zigzag->artist);
    polyline->setPos(QPointF(1, 0));
    EXPECT_EQ(zigzag->relative_coords, rel({{1, 1}, {2, 3}, {3, 1}, {4, 4}, {5, 2}}));
    EXPECT_EQ(zigzag->coords.size(), 5u);

    // An item of no drawing, or no bars, changes nothing.
    plot::InfiniteLine stranger(3.0, 0);
    const auto before = hray->coords;
    manager->update_coords_from_roi(&stranger);
    chart->bars = bars_at({});
    hline->setValue(200);
    manager->update_coords_from_roi(hline);
    EXPECT_EQ(hray->coords, before);
}

// ---- rectangle ----

TEST_F(DrawingManagerTest, RectangleGeometryDragAndItemOrder) {
    // The corners are given high first. The region turns them into a low corner, (10, 100), and a
    // positive size of 10 by 10.
    DrawingObjectPtr rect = manager->add_object("rectangle", pts({{20, 110}, {10, 100}}));
    auto* region = item_of<plot::RectRoi>(rect->artist);
    auto* top = item_of<plot::CurveItem>(rect->top_line);
    auto* bottom = item_of<plot::CurveItem>(rect->bottom_line);
    auto* fill = item_of<plot::FillBetweenItem>(rect->fill_item);
    ASSERT_TRUE(region && top && bottom && fill);
    EXPECT_EQ(region->pos(), QPointF(10, 100));
    EXPECT_EQ(region->size(), QPointF(10, 10));
    // top_line takes the price of the second point, whichever is higher, so it lies at 100 here.
    // The drag below writes the corners back low first, and it then carries 112.
    EXPECT_EQ(top->getData().second, (plot::Vec{100, 100}));
    EXPECT_EQ(bottom->getData().second, (plot::Vec{110, 110}));
    EXPECT_EQ(fill->curves(), std::make_pair(bottom, top));
    EXPECT_EQ(region->pen().style(), Qt::NoPen);
    EXPECT_EQ(region->hoverPen().widthF(), 2.0);
    // The order is checked along with the content: the two curves, the fill that spans them, then
    // the region.
    EXPECT_EQ(plot_items(), (QList<QGraphicsItem*>{top, bottom, fill, region}));
    EXPECT_EQ(rect->properties.keys(), QStringList({"color", "selected_levels", "fill_alpha"}));

    // One move carries the record and both curves along. Curves left behind would hold the fill,
    // which spans them, at the old place.
    region->setPos(QPointF(15, 102));
    EXPECT_EQ(rect->relative_coords, rel({{15, 102}, {25, 112}}));
    EXPECT_EQ(top->getData(), std::make_pair(plot::Vec{15, 25}, plot::Vec{112, 112}));
    EXPECT_EQ(bottom->getData(), std::make_pair(plot::Vec{15, 25}, plot::Vec{102, 102}));

    // After the record has left the list, a change writes nothing.
    manager->objects.clear();
    region->setPos(QPointF(40, 300));
    EXPECT_EQ(rect->relative_coords, rel({{15, 102}, {25, 112}}));
}

TEST_F(DrawingManagerTest, RectangleFillAlphaFromThePercentage) {
    // The expected alphas are the percentage times 2.55 with the fraction cut off: 50 gives 127.5
    // and so 127, 12.5 gives 31.875 and so 31. For 100 the product in doubles falls just short of
    // 255, hence 254.
    const struct {
        QVariant fill_alpha;
        int alpha;
        QVariant stored;
    } rows[] = {
        {50, 127, 50}, {24, 61, 24}, {100, 254, 100}, {0, 0, 0}, {QVariant(), 127, 50}, {12.5, 31, 12.5},
    };
    for (const auto& row : rows) {
        drawing::PropertyRecord options;
        // An invalid QVariant in a row means that the option is left out. A key that is present
        // with a null value is tried after the loop; both end at 50.
        if (row.fill_alpha.isValid()) options.set("fill_alpha", row.fill_alpha);
        DrawingObjectPtr rect = manager->add_object("rectangle", pts({{0, 1}, {1, 2}}), "blue", std::nullopt, options);
        EXPECT_EQ(item_of<plot::FillBetweenItem>(rect->fill_item)->brush().color().alpha(), row.alpha)
            << row.fill_alpha.toString().toStdString();
        EXPECT_EQ(rect->properties.value("fill_alpha"), row.stored);
    }
    DrawingObjectPtr none = manager->add_object("rectangle", pts({{0, 1}, {1, 2}}), "blue", std::nullopt,
                                                {{"fill_alpha", QVariant::fromValue(nullptr)}});
    EXPECT_EQ(item_of<plot::FillBetweenItem>(none->fill_item)->brush().color().alpha(), 127);
    EXPECT_EQ(none->properties.value("fill_alpha"), 50);
}

// ---- Fibonacci ----

struct Level {
    QString label;
    double price;
    QString color;
};

// Reads the drawn items, not the record, and so gives what the chart displays. A group holds the
// line first and its label second; a level is horizontal, so its first y value is its price.
std::vector<Level> levels_of(const DrawingObjectPtr& fib) {
    std::vector<Level> out;
    for (const auto& group : fib->sub_artists) {
        auto* curve = qobject_cast<plot::CurveItem*>(group.at(0).data());
        auto* text = qobject_cast<plot::TextItem*>(group.at(1).data());
        out.push_back({text->toPlainText(), curve->getData().second.at(0), curve->pen().color().name()});
    }
    return out;
}

TEST_F(DrawingManagerTest, FibonacciLevelsUpwardsAndDownwards) {
    manager->add_object("fibonacci", pts({{10, 100}, {20, 200}}));
    ASSERT_EQ(manager->objects.size(), 1u);
    DrawingObjectPtr up = manager->objects.back();
    // Ratio 0 lies on the first point and 1 on the second, so 0.382 gives 100 + 0.382 times 100 =
    // 138.2. The colours go by position in the list of levels.
    const std::vector<Level> expected = {
        {"0.000", 100, QColor("blue").name()},   {"0.382", 138.2, QColor("green").name()},
        {"0.500", 150, QColor("orange").name()}, {"0.618", 161.8, QColor("purple").name()},
        {"0.786", 178.6, QColor("brown").name()}, {"1.000", 200, QColor("pink").name()},
    };
    const auto check = [](const std::vector<Level>& got, const std::vector<Level>& want) {
        // A failed ASSERT leaves this lambda, not the test. It keeps the loop from reading past
        // the end of a shorter list.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].label, want[i].label);
            EXPECT_NEAR(got[i].price, want[i].price, 1e-9) << want[i].label.toStdString();
            EXPECT_EQ(got[i].color, want[i].color);
        }
    };
    check(levels_of(up), expected);
    EXPECT_EQ(up->properties.keys(), QStringList({"fill_zones", "color", "selected_levels"}));
    auto* base = item_of<plot::SegmentRoi>(up->artist);
    EXPECT_EQ(base->pen().style(), Qt::DashLine);
    EXPECT_EQ(base->pen().color().alpha(), 128);
    EXPECT_FALSE(base->translatable());

    manager->add_object("fibonacci", pts({{10, 200}, {20, 100}}));
    std::vector<Level> mirrored = expected;
    // Swapping the two prices mirrors the levels around 150: 300 - 138.2 = 161.8, the same as 200
    // - 38.2.
    for (Level& level : mirrored) level.price = 300 - level.price;
    check(levels_of(manager->objects.back()), mirrored);

    // Ratios may lie outside 0 to 1 and keep the order in which they were selected. Upwards they
    // give 100 + 161.8 = 261.8 and 100 - 23.6 = 76.4, downwards 200 - 161.8 = 38.2 and 200 + 23.6
    // = 223.6.
    manager->add_object("fibonacci", pts({{10, 100}, {20, 200}}), "blue", QVariantList{1.618, -0.236});
    check(levels_of(manager->objects.back()), {{"1.618", 261.8, QColor("blue").name()},
                                               {"-0.236", 76.4, QColor("green").name()}});
    manager->add_object("fibonacci", pts({{10, 200}, {20, 100}}), "blue", QVariantList{1.618, -0.236});
    check(levels_of(manager->objects.back()), {{"1.618", 38.2, QColor("blue").name()},
                                               {"-0.236", 223.6, QColor("green").name()}});
}

TEST_F(DrawingManagerTest, FibonacciSkipsUnknownRatiosAndZonesButKeepsThem) {
    // The ratio 0.25 is not a known level. It gets no line, but it stays in the record and still
    // counts for the colours: 0.5 is third in the list and takes orange, not green.
    manager->add_object("fibonacci", pts({{10, 100}, {20, 200}}), "blue", QVariantList{0.0, 0.25, 0.5});
    DrawingObjectPtr fib = manager->objects.back();
    const auto levels = levels_of(fib);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[1].label, "0.500");
    EXPECT_EQ(levels[1].color, QColor("orange").name());
    EXPECT_EQ(fib->properties.value("selected_levels").toList(), (QVariantList{0.0, 0.25, 0.5}));

    // One of these four zones can be drawn. There is no 0.236 among the default levels, a single
    // text is no pair, and three values are one too many.
    const QVariantList zones{QVariantList{0.382, 0.5}, QVariantList{0.236, 0.382}, QVariant("0.5"),
                             QVariantList{0.0, 0.5, 1.0}};
    manager->add_object("fibonacci", pts({{10, 100}, {20, 200}}), std::nullopt, std::nullopt, {{"fill_zones", zones}});
    fib = manager->objects.back();
    ASSERT_EQ(fib->fill_zone_items.size(), 1u);
    auto* fill = item_of<plot::FillBetweenItem>(fib->fill_zone_items[0]);
    const QColor green("green");
    // The zone takes its colour from the line of its first ratio, here the green of 0.382, with an
    // alpha of 40. The z value of -1 puts it behind items at the default of 0.
    EXPECT_EQ(fill->brush().color(), QColor(green.red(), green.green(), green.blue(), 40));
    EXPECT_EQ(fill->zValue(), -1);
    EXPECT_EQ(fib->properties.value("fill_zones").toList(), zones);
}

TEST_F(DrawingManagerTest, FibonacciHandleDragMovesTheLevels) {
    manager->add_object("fibonacci", pts({{10, 100}, {20, 200}}), "blue", QVariantList{0.0, 0.5, 1.0},
                        {{"fill_zones", QVariantList{QVariantList{0.0, 0.5}}}});
    DrawingObjectPtr fib = manager->objects.back();
    auto* base = item_of<plot::SegmentRoi>(fib->artist);
    // The span grows from 100 to 200, so level 0.5 moves to 100 + 100 = 200 and level 1.0 to 300.
    base->movePoint(base->getHandles()[1], QPointF(20, 300));
    EXPECT_EQ(fib->relative_coords, rel({{10, 100}, {20, 300}}));
    const auto levels = levels_of(fib);
    EXPECT_DOUBLE_EQ(levels[1].price, 200);
    EXPECT_DOUBLE_EQ(levels[2].price, 300);
    // The flag has to be down again after a drag, because a change that arrives while it is set is
    // ignored.
    EXPECT_FALSE(manager->updating_fib);

    // A level missing from the items leaves the others at their own prices.
    fib->sub_artists.pop_back();
    // Two groups of items now face four ratios, one of them unknown. The span becomes 400, so 0.5
    // belongs at 300. Pairing by plain position would give the second group the ratio 0.25 and a
    // price of 200.
    fib->properties.set("selected_levels", QVariantList{0.0, 0.25, 0.5, 1.0});
    base->movePoint(base->getHandles()[1], QPointF(20, 500));
    const auto moved = levels_of(fib);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_DOUBLE_EQ(moved[0].price, 100);
    EXPECT_DOUBLE_EQ(moved[1].price, 300);
}

TEST_F(DrawingManagerTest, FibonacciGuardAndRelayout) {
    manager->add_object("fibonacci", pts({{10, 100}, {20, 200}}));
    DrawingObjectPtr fib = manager->objects.back();
    auto* base = item_of<plot::SegmentRoi>(fib->artist);

    // Raising the flag by hand imitates a change that arrives while another one is still being
    // handled.
    manager->updating_fib = true;
    base->movePoint(base->getHandles()[1], QPointF(20, 300));
    EXPECT_EQ(fib->relative_coords, rel({{10, 100}, {20, 200}})) << "a re-entrant change is ignored";
    manager->updating_fib = false;

    // Candle times the mapping cannot read: the write-back fails and the flag is reset.
    chart->bars = frame::Frame::make({frame::Column::from_float64("datetime", {1.0, 2.0})});
    // The handler is called directly so that the error reaches the test. The flag must come down
    // on this path too, or later drags would be ignored.
    EXPECT_THROW(manager->_on_fib_resized(base), Error);
    EXPECT_FALSE(manager->updating_fib);
    chart->bars = bars_at({at(10), at(11), at(12)});

    // Of the six default levels two groups are left, 0 and 0.382. The recalculation uses the
    // prices passed in and copes with the shorter list: 1000 + 0.382 times 1000 = 1382.
    fib->sub_artists.resize(2);
    manager->_recalculate_fibonacci_visuals(fib, 0, 5, 1000, 2000);
    const auto levels = levels_of(fib);
    EXPECT_DOUBLE_EQ(levels[0].price, 1000);
    EXPECT_NEAR(levels[1].price, 1382, 1e-9);
    // Both prices are 0, so levels that were recalculated all the same would drop to 0.
    manager->_recalculate_fibonacci_visuals(fib, std::nullopt, 5, 0, 0);
    EXPECT_DOUBLE_EQ(levels_of(fib)[0].price, 1000) << "an anchor off the bars leaves the levels";
}

TEST_F(DrawingManagerTest, FibonacciWriteBackRefillsZonesFromTheirLines) {
    manager->add_object("fibonacci", pts({{10, 100}, {20, 200}}), "blue", QVariantList{0.0, 0.5, 1.0},
                        {{"fill_zones", QVariantList{QVariantList{0.0, 0.5}, QVariantList{0.5, 1.0}}}});
    DrawingObjectPtr fib = manager->objects.back();
    ASSERT_EQ(fib->fill_zone_items.size(), 2u);
    auto* first = item_of<plot::FillBetweenItem>(fib->fill_zone_items[0]);
    auto* second = item_of<plot::FillBetweenItem>(fib->fill_zone_items[1]);
    fib->sub_artists.pop_back();  // the level 1.0 has no line any more
    // A zone is coloured from the pen of its first line. Taking that pen away makes the refill
    // visible: the write-back changes the brush to white and keeps the alpha of 40.
    item_of<plot::CurveItem>(fib->sub_artists[0][0])->setPen(QPen(Qt::NoPen));
    const QBrush second_brush = second->brush();
    manager->update_coords_from_roi(fib->artist);
    EXPECT_EQ(first->brush().color(), QColor(255, 255, 255, 40)) << "a line without a pen fills white";
    EXPECT_EQ(second->brush(), second_brush) << "skipped: its upper level has no line";
}

// ---- triangle and zigzag ----

TEST_F(DrawingManagerTest, TriangleItemsAndReshape) {
    // The colour brings an alpha of its own, hex 80 or 128. The fill takes over its red, green and
    // blue but uses an alpha of 50.
    manager->add_object("triangle", pts({{1, 100}, {3, 120}, {5, 100}}), "#80FF0000");
    ASSERT_EQ(manager->objects.size(), 1u);
    DrawingObjectPtr triangle = manager->objects.back();
    auto* outline = item_of<plot::PolylineRoi>(triangle->artist);
    auto* fill = item_of<drawing::PathFillItem>(triangle->fill_item);
    ASSERT_TRUE(outline && fill);
    EXPECT_EQ(triangle->properties.keys(), QStringList({"color"}));
    // Creation leaves the fill without a path. It is built by a placement pass or, as below, by
    // the first reshape.
    EXPECT_TRUE(fill->path().isEmpty());
    EXPECT_EQ(fill->brush().color(), QColor(255, 0, 0, 50));
    EXPECT_FALSE(outline->translatable());
    EXPECT_TRUE(outline->isClosed());
    EXPECT_EQ(outline->hoverPen().color(), QColor("yellow"));
    EXPECT_EQ(outline->handleHoverPen().widthF(), 4.0);
    // The outline cannot be dragged as a whole, and its edges take no mouse input either, which
    // leaves the corner handles for changing the shape.
    for (QGraphicsObject* edge : outline->segments()) {
        EXPECT_EQ(edge->acceptedMouseButtons(), Qt::NoButton);
        EXPECT_FALSE(edge->acceptHoverEvents());
        EXPECT_FALSE(edge->isEnabled());
    }
    EXPECT_EQ(plot_items(), (QList<QGraphicsItem*>{fill, outline}));
    EXPECT_EQ(triangle->coords, (std::vector<DrawingPoint>{{t(1), 100}, {t(3), 120}, {t(5), 100}}));

    outline->movePoint(outline->getHandles()[1], QPointF(4, 130));
    EXPECT_EQ(triangle->relative_coords, rel({{1, 100}, {4, 130}, {5, 100}}));
    // The bounds run from 1 to 5 and from 100 to 130, so the fill has followed the moved corner.
    EXPECT_EQ(fill->path().boundingRect(), QRectF(QPointF(1, 100), QPointF(5, 130)));

    // The write-back goes by the manager's list. With the record gone from it the handle still
    // moves, but the record stays as it was.
    manager->objects.clear();
    outline->movePoint(outline->getHandles()[1], QPointF(2, 140));
    EXPECT_EQ(triangle->relative_coords, rel({{1, 100}, {4, 130}, {5, 100}}));
}

TEST_F(DrawingManagerTest, ZigzagKeepsItsOwnPoints) {
    std::vector<drawing::DrawingInputPoint> points;
    for (int i = 0; i < 200; ++i) points.emplace_back(QPointF(i * 0.01, 100 + i));
    DrawingObjectPtr zigzag = manager->add_object("zigzag", points);
    ASSERT_TRUE(zigzag);
    EXPECT_EQ(zigzag->coords.size(), 200u);
    EXPECT_EQ(zigzag->relative_coords.size(), 200u);
    // The caller's vector is emptied before the last point, 199 times 0.01 and 100 + 199, is read,
    // which shows that the record holds its own copy.
    points.clear();
    EXPECT_EQ(zigzag->relative_coords.back(), (RelativePoint{1.99, 299.0}));
    auto* roi = item_of<plot::PolylineRoi>(zigzag->artist);
    EXPECT_FALSE(roi->isClosed());
    EXPECT_EQ(roi->handlePen().style(), Qt::NoPen);
}

// ---- arrows and marker ----

TEST_F(DrawingManagerTest, ArrowsPointAtTheSecondPointAndFollowTheirRecord) {
    // An arrow that was created returns null as well, so its record has to be fetched from the
    // list.
    EXPECT_EQ(manager->add_object("arrow_down", pts({{10, 100}, {20, 120}})), nullptr);
    ASSERT_EQ(manager->objects.size(), 1u);
    DrawingObjectPtr arrow = manager->objects.back();
    auto* item = item_of<drawing::ArrowROI>(arrow->artist);
    ASSERT_TRUE(item);
    // The item is linked to its record, so a move can be written back without a search in the
    // manager's list.
    EXPECT_EQ(item->obj_dict, arrow);
    EXPECT_EQ(arrow->properties.keys(), QStringList({"color"}));
    EXPECT_EQ(arrow->properties.value("color"), "red");
    EXPECT_EQ(item->pen_color, QColor("red"));
    const auto handles = item->getHandles();
    EXPECT_EQ(item->mapToParent(handles[1]->pos()), QPointF(20, 120)) << "the head";

    item->setPos(QPointF(3, 0));
    EXPECT_EQ(arrow->relative_coords, rel({{13, 100}, {23, 120}}));
    EXPECT_EQ(arrow->coords[0].time, t(13));

    // A record that has left the list is still the arrow's own.
    manager->objects.clear();
    // Positions are counted from the original points: 10 + 4 = 14, not 13 + 4. Rectangle and
    // triangle stop writing once their record is off the list; the arrow goes on.
    item->setPos(QPointF(4, 0));
    EXPECT_EQ(arrow->relative_coords, rel({{14, 100}, {24, 120}}));
}

TEST_F(DrawingManagerTest, CircleMarkerIsOneFixedSizeSpot) {
    // Two points are given and the first one is used. As with arrows, the result is null and the
    // record is read from the list.
    EXPECT_EQ(manager->add_object("circle_marker", pts({{10, 100}, {20, 200}}), "red"), nullptr);
    DrawingObjectPtr marker = manager->objects.back();
    auto* scatter = item_of<plot::ScatterItem>(marker->artist);
    ASSERT_TRUE(scatter);
    ASSERT_EQ(scatter->points().size(), 1);
    EXPECT_EQ(scatter->points()[0].pos, QPointF(10, 100));
    EXPECT_EQ(scatter->style().size, 40);
    EXPECT_EQ(scatter->style().symbol, "o");
    EXPECT_EQ(scatter->style().pen.style(), Qt::NoPen);
    // The given red is kept, with an alpha of 100 in place of its full 255.
    EXPECT_EQ(scatter->style().brush.color(), QColor(255, 0, 0, 100));
    EXPECT_EQ(marker->relative_coords, rel({{10, 100}}));
}

// ---- note ----

TEST_F(DrawingManagerTest, NoteLookFromItsRecord) {
    // A note uses the first point and ignores the second. The content is trimmed before it is
    // stored, so the record and the item hold the same text.
    DrawingObjectPtr note = manager->add_object("note", pts({{10, 100}, {20, 200}}), std::nullopt, std::nullopt,
                                                {{"content", "  buy here  "}});
    ASSERT_TRUE(note);
    EXPECT_EQ(manager->objects.back(), note);
    EXPECT_EQ(note->properties.keys(),
              QStringList({"color", "content", "note_bg_enabled", "note_bg_color", "note_bg_alpha", "note_border",
                           "font_size", "font_bold", "font_italic"}));
    EXPECT_EQ(note->properties.value("content"), "buy here");
    auto* item = item_of<drawing::NoteTextItem>(note->artist);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->toPlainText(), "buy here");
    // With this anchor the middle of the text sits on the point, not one of its corners.
    EXPECT_EQ(item->anchor(), QPointF(0.5, 0.5));
    EXPECT_EQ(item->pos(), QPointF(10, 100));
    // The table's blue hardly shows on the table's lavender "white": the built-in text takes the
    // nearest shade of it that reads on the see-through box over any chart, its border with it.
    const QColor box(0xA2, 0xA2, 0xDF, 220);
    // With an alpha of 220 out of 255 the box lets some of the chart through. Blending it over
    // black and over white gives the darkest and the lightest ground the text can meet, and the
    // shade is asked to read on both.
    const QColor default_text =
        readable_on_all({blended(Qt::black, box, box.alphaF()), blended(Qt::white, box, box.alphaF())},
                        QColor("#007AFF"), READABLE_TEXT);
    EXPECT_GE(contrast_ratio(default_text, blended(Qt::black, box, box.alphaF())), 4.5);
    EXPECT_EQ(default_text.hsvHue(), QColor("#007AFF").hsvHue());
    EXPECT_EQ(item->color(), default_text);
    EXPECT_EQ(item->fill.color(), box);
    EXPECT_EQ(item->border.color(), default_text);
    EXPECT_EQ(item->border.widthF(), 2.0);
    EXPECT_EQ(item->current_font.pointSize(), 11);

    // Table names such as green or black give the note's own shades, other readable colours such
    // as yellow are used as they are, and unreadable ones fall back to blue text or a white box.
    // The border takes the text colour but needs a background: without one there is none, even
    // when it is switched on.
    const struct {
        const char* name;
        std::optional<QString> color;
        drawing::PropertyRecord options;
        QColor text;
        QBrush fill;
        QPen border;
    } rows[] = {
        {"empty content", "blue", {{"content", "   "}}, default_text, QColor(0xA2, 0xA2, 0xDF, 220),
         QPen(default_text, 2)},
        {"no background", "green", {{"note_bg_enabled", false}, {"note_border", true}}, QColor("#34C759"),
         QBrush(Qt::NoBrush), QPen(Qt::NoPen)},
        {"no border", "red", {{"note_border", false}, {"note_bg_color", "black"}, {"note_bg_alpha", 100}},
         QColor("#FF3B30"), QColor(0x2d, 0x2d, 0x2d, 100), QPen(Qt::NoPen)},
        {"readable colour text", "#FF0000", {{"note_bg_color", "yellow"}}, QColor("#FF0000"),
         QColor(255, 255, 0, 220), QPen(QColor("#FF0000"), 2)},
        {"unreadable colour text", "no such colour", {{"note_bg_color", "neither"}}, QColor("#0000FF"),
         QColor(255, 255, 255, 220), QPen(QColor("#0000FF"), 2)},
    };
    for (const auto& row : rows) {
        DrawingObjectPtr n = manager->add_object("note", pts({{1, 1}}), row.color, std::nullopt, row.options);
        auto* it = item_of<drawing::NoteTextItem>(n->artist);
        EXPECT_EQ(it->color(), row.text) << row.name;
        EXPECT_EQ(it->fill, row.fill) << row.name;
        EXPECT_EQ(it->border, row.border) << row.name;
    }
    // Content that is empty is replaced by a word, so a note is not left with nothing to show.
    DrawingObjectPtr empty = manager->add_object("note", pts({{1, 1}}), "blue", std::nullopt, {{"content", ""}});
    EXPECT_EQ(empty->properties.value("content"), "Text");

    // The font takes whole points, so the fraction is cut off for display, 12.7 to 12, while the
    // record keeps the value it was given.
    DrawingObjectPtr sized = manager->add_object("note", pts({{1, 1}}), "blue", std::nullopt, {{"font_size", 12.7}});
    EXPECT_EQ(item_of<drawing::NoteTextItem>(sized->artist)->current_font.pointSize(), 12);
    EXPECT_EQ(sized->properties.value("font_size"), 12.7);
}

TEST_F(DrawingManagerTest, MovingANoteRewritesItsCoordinates) {
    DrawingObjectPtr note = manager->add_object("note", pts({{10, 100}}));
    auto* item = item_of<drawing::NoteTextItem>(note->artist);
    // A plain setPos is enough: the move itself triggers the write-back, which replaces both the
    // index and the time.
    item->setPos(15, 105);
    EXPECT_EQ(note->relative_coords, rel({{15, 105}}));
    EXPECT_EQ(note->coords, (std::vector<DrawingPoint>{{t(15), 105}}));
    // Once the record is off the list the item still moves to 16, but the record stays at 15.
    manager->objects.clear();
    item->setPos(16, 106);
    EXPECT_EQ(note->relative_coords, rel({{15, 105}}));
}

TEST_F(DrawingManagerTest, AFaultInACallbackStaysInTheDrawing) {
    DrawingObjectPtr rect = manager->add_object("rectangle", pts({{1, 1}, {2, 2}}));
    // A column of plain numbers in place of times makes the mapping fail, as in the Fibonacci test
    // above, where the handler throws when it is called directly.
    chart->bars = frame::Frame::make({frame::Column::from_float64("datetime", {1.0, 2.0})});
    auto* region = item_of<plot::RectRoi>(rect->artist);
    // The move emits the signal that runs the write-back, and Qt does not support exceptions
    // passing through signal delivery, so the failure has to end inside the callback. The record
    // keeps its old corners whole.
    EXPECT_NO_THROW(region->setPos(QPointF(5, 5)));
    EXPECT_EQ(rect->relative_coords, rel({{1, 1}, {2, 2}}));
}

}  // namespace
}  // namespace tessaro::test
