// The rounded price label, the slow SL/TP line, the bid and ask lines and the placement of the
// price tags on the price axis.

#include "trading/trading_desk.h"
#include "chart/chart_lines_p.h"
#include "chart/crosshair_p.h"
#include "chart/rounded_price_label.h"
#include "chart/slow_sl_tp_line.h"
#include "common/desk_seam.h"
#include "widgets/readable_colour.h"
#include "lines_fixtures.h"

#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace tessaro {
namespace {

using test::LinesChart;
using test::ShownLinesChart;

// ---- rounded price label ----

// Paints the label alone on a transparent image; `origin` is where the item's (0, 0) lands.
QImage paint_label(RoundedPriceLabel& label, QPointF origin) {
    // Everything outside the label stays at alpha 0, so a test can tell a painted pixel from an
    // untouched one by its alpha alone.
    QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(origin);
    // The label is painted directly, without a scene, so whatever it settles while painting, such
    // as its text colour, is settled by this call.
    label.paint(&painter, nullptr, nullptr);
    return image;
}

// Each radius builds its own label, checks the geometry and the given colours before any paint,
// then reads single pixels of the painted box.
TEST(RoundedPriceLabel, BoxIsTheTextWidenedByTwoOnEachSide) {
    for (const double radius : {0.0, 6.0}) {
        RoundedPriceLabel label(QStringLiteral("1.23450"), "#FFFFFF", "#FF0000", radius, {0, 0.5});
        // The qualified call goes past the label's own override to the plain text's box, the
        // measure the widened box is compared with.
        const QRectF text = label.plot::TextItem::boundingRect();
        const QRectF box = label.boundingRect();
        EXPECT_EQ(box, text.adjusted(-2, 0, 2, 0)) << radius;
        EXPECT_EQ(label._radius, radius);
        EXPECT_EQ(label._text_color, QColor("#FFFFFF"));
        // This has to be read before the first paint: painting may turn the text to another shade
        // when the given one does not read on the fill.
        EXPECT_EQ(label.color(), QColor("#FFFFFF"));
        EXPECT_FALSE(label.target_price);

        // The shift by box.left() puts the box's left edge on pixel column 20 whatever the font's
        // metrics are, and leaves empty columns beside it for the outline checks.
        const QPointF origin(20 - box.left(), 30);
        const QImage image = paint_label(label, origin);
        const QRect inner = box.translated(origin).toRect();
        EXPECT_EQ(image.pixelColor(inner.center()), QColor(255, 0, 0)) << radius;
        // QRect counts its last column as inside, so left() - 1 and right() + 1 are the first
        // columns outside the box on either side.
        EXPECT_EQ(image.pixelColor(inner.left() - 1, inner.center().y()).alpha(), 0) << "no outline";
        EXPECT_EQ(image.pixelColor(inner.right() + 1, inner.center().y()).alpha(), 0);
        // Square corners at radius 0; a rounded corner leaves the corner pixel empty.
        EXPECT_EQ(image.pixelColor(inner.topLeft()).alpha(), radius == 0 ? 255 : 0) << radius;
    }
}

TEST(RoundedPriceLabel, NewBackgroundShowsAtTheNextPaint) {
    RoundedPriceLabel label(QStringLiteral("TP"), "#FFFFFF", QColor(200, 50, 50, 230), 4, {0.5, 0.5});
    const QPointF origin(100, 30);
    // With the anchor at (0.5, 0.5) the label is centred on the origin, so (100, 30) is its
    // middle. The fill has alpha 230: red is stored premultiplied as 200 * 230 / 255, about 180,
    // and pixelColor divides the alpha out again to give 200.
    EXPECT_EQ(paint_label(label, origin).pixelColor(100, 30).red(), 200);
    // The field is written directly and nothing else is called, so paint has to read the fill anew
    // each time; a fill cached at construction would fail the check below.
    label._bg_color = QColor(50, 200, 50);
    const QColor after = paint_label(label, origin).pixelColor(100, 30);
    EXPECT_EQ(after, QColor(50, 200, 50));
}

// White stays where it reads; on the bid's light blue, the ask's red and the hint tags' fills the
// text turns to a shade that reads at 4.5:1, and the fill keeps its colour.
TEST(RoundedPriceLabel, TextReadsOnItsFillOnceShown) {
    // The first four fills are too light for white text at 4.5:1 and the last two are dark enough,
    // so the table covers both the replaced and the kept text colour.
    const struct {
        const char* fill;
        bool stays_white;
    } rows[] = {{"#4DA6FF", false}, {"#FF4D4D", false}, {"#E53935", false}, {"#43A047", false},
                {"#1E64C8", true},  {"#202020", true}};
    for (const auto& row : rows) {
        RoundedPriceLabel label(QStringLiteral("2087.38000"), "#FFFFFF", row.fill, 6, {0, 0.5});
        // Nothing is read from this image. The paint is what fits the text colour to the fill, so
        // it must come before color() is read.
        paint_label(label, {20, 30});
        EXPECT_GE(contrast_ratio(label.color(), QColor(row.fill)), 4.5) << row.fill;
        EXPECT_EQ(label.color() == QColor("#FFFFFF"), row.stays_white) << row.fill;
        EXPECT_EQ(label._bg_color, QColor(row.fill));
    }
    // A fill changed later takes its text along at the next paint.
    RoundedPriceLabel label(QStringLiteral("TP"), "#FFFFFF", "#202020", 4, {0.5, 0.5});
    // This first paint settles the text for the dark fill, where white stays; the second one must
    // then work from a text colour that was already settled once.
    paint_label(label, {20, 30});
    label._bg_color = QColor("#4DA6FF");
    paint_label(label, {20, 30});
    EXPECT_GE(contrast_ratio(label.color(), label._bg_color), 4.5);
}

// A pending order's label keeps its line's colour where it reads on the chart and takes the
// nearest shade that does where not (the Buy Limit's pure blue on the dark themes' chart).
TEST(PendingLabelColour, ReadsOnTheChartsGround) {
    // The same blue stands on a dark and on a white ground, which shows that the outcome depends
    // on the pair and not on the line's colour alone. The last row has alpha 200 and is still
    // kept, apart from its alpha.
    const struct {
        QColor line;
        const char* ground;
        bool kept;
    } rows[] = {{QColor(0, 0, 255), "#0F161B", false}, {QColor(128, 0, 128), "#0F161B", false},
                {QColor(0, 0, 255), "#FFFFFF", true},  {QColor(0, 206, 209, 200), "#0F161B", true}};
    for (const auto& row : rows) {
        const QColor shown = detail::pending_label_colour(row.line, QColor(row.ground));
        EXPECT_GE(contrast_ratio(shown, QColor(row.ground)), 4.5) << row.line.name().toStdString() << " on " << row.ground;
        // QColor compares alpha too, so the line's colour is made opaque first. For the row with
        // alpha 200 this also demands that the label's colour comes back with alpha 255.
        QColor opaque = row.line;
        opaque.setAlpha(255);
        EXPECT_EQ(shown == opaque, row.kept) << row.line.name().toStdString() << " on " << row.ground;
    }
}

// ---- slow SL/TP line ----

void send_mouse(QGraphicsScene* scene, QGraphicsItem* item, QEvent::Type type, Qt::MouseButton button) {
    QGraphicsSceneMouseEvent ev(type);
    ev.setButton(button);
    // In Qt, button() is the one that caused the event and buttons() are those still held after
    // it: the pressed one at a press, none at a release.
    ev.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::MouseButtons(button) : Qt::NoButton);
    // Sending through the scene straight to the item skips the search for the item under the
    // mouse, so no position has to be set and the line need not be hit.
    scene->sendEvent(item, &ev);
}

// Hands one drag event to the line's handler without any mouse movement. Start, last and current
// position are the same point, so the distance is zero and only the button and the two flags tell
// the events apart.
void send_drag(detail::SlowSLTPLine& line, Qt::MouseButton button, bool start, bool finish) {
    const QPointF at = line.mapToScene(QPointF(50, 0));
    plot::MouseDragEvent ev(button, button, Qt::NoModifier, at, at, at, start, finish);
    ev.setReceiver(&line);
    line.mouseDragEvent(&ev);
}

// Runs the same table for a movable and a fixed line: the slow-down follows the button and the
// phase of the event, and being movable makes no difference to it.
TEST(SlowSLTPLine, EachEventBeginsOrEndsTheSlowDown) {
    ShownLinesChart shown;
    LinesChart& chart = shown.chart;
    for (const bool movable : {true, false}) {
        // The line is made anew in each round and deleted at its end, while the chart is shared by
        // both rounds.
        auto* line = new detail::SlowSLTPLine(&chart, 2000, 0, plot::makePen("r"), std::nullopt, movable);
        chart.candle_plot()->addItem(line);
        EXPECT_EQ(line->_slow_chart, &chart);
        QGraphicsScene* scene = line->scene();
        struct Row {
            const char* what;
            std::function<void()> send;
            std::vector<QString> expected;
        };
        // Beginning and ending are not symmetric. Only the left button begins a slow-down, but a
        // release or a drag finish of either button ends it, so an "end" can come without a
        // "begin" before it. A drag move between start and finish records nothing.
        const Row rows[] = {
            {"left press", [&] { send_mouse(scene, line, QEvent::GraphicsSceneMousePress, Qt::LeftButton); },
             {"begin"}},
            {"right press", [&] { send_mouse(scene, line, QEvent::GraphicsSceneMousePress, Qt::RightButton); }, {}},
            {"left release", [&] { send_mouse(scene, line, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton); },
             {"end"}},
            {"right release", [&] { send_mouse(scene, line, QEvent::GraphicsSceneMouseRelease, Qt::RightButton); },
             {"end"}},
            {"left drag start", [&] { send_drag(*line, Qt::LeftButton, true, false); }, {"begin"}},
            {"left drag move", [&] { send_drag(*line, Qt::LeftButton, false, false); }, {}},
            {"left drag finish", [&] { send_drag(*line, Qt::LeftButton, false, true); }, {"end"}},
            {"right drag start", [&] { send_drag(*line, Qt::RightButton, true, false); }, {}},
            {"right drag finish", [&] { send_drag(*line, Qt::RightButton, false, true); }, {"end"}},
        };
        for (const Row& row : rows) {
            // The chart appends to this list, so it is emptied before each row; otherwise a row
            // would also be compared with the records of those before it.
            chart.slowdown.clear();
            row.send();
            EXPECT_EQ(chart.slowdown, row.expected) << row.what << (movable ? " movable" : " fixed");
        }
        // Deleting a graphics item also takes it out of its scene, so the next round starts
        // without this line.
        delete line;
    }
}

// Unlike the table test above, this one sends real mouse input to the viewport, so hit testing and
// drag detection take part and the order of the records over a whole gesture is checked.
TEST(SlowSLTPLine, ClickAndDragThroughTheScene) {
    ShownLinesChart shown;
    LinesChart& chart = shown.chart;
    // The line has to be movable here, since the drag below is also expected to change its value.
    auto* line = new detail::SlowSLTPLine(&chart, 2000, 0, plot::makePen("r", 1, Qt::DashLine), std::nullopt, true);
    chart.candle_plot()->addItem(line);
    line->idx = 0;
    line->line_type = QStringLiteral("sl");
    const QPoint on = shown.at(50, 2000);

    // A plain left click: slowed at the press, restored at the release.
    shown.move(on);
    shown.press(on);
    shown.release(on);
    EXPECT_EQ(chart.slowdown, (std::vector<QString>{"begin", "end"}));

    // A drag: the press and the drag start begin, the finish and the release end; the line
    // follows the mouse.
    chart.slowdown.clear();
    // Five price units lower. With a view of 20 units over some 560 px that is about 140 px, so
    // each of the four moves below covers about 35 px.
    const QPoint to = shown.at(50, 1995);
    shown.move(on);
    shown.press(on);
    // The steps are computed in whole pixels from the start point rather than added up, so
    // rounding does not pile up and the last step, i = 4, lands exactly on the target.
    for (int i = 1; i <= 4; ++i) shown.move(on + (to - on) * i / 4);
    shown.release(to);
    // One gesture gives two begins in a row and two ends in a row, so the receiver must bear a
    // begin while already slowed and an end after it was already restored.
    EXPECT_EQ(chart.slowdown, (std::vector<QString>{"begin", "begin", "end", "end"}));
    // The mouse moves in whole pixels, and at about 28 px per price unit a pixel is worth some
    // 0.036, so the value can only be near 1995; 0.1 allows for nearly three pixels.
    EXPECT_NEAR(line->value(), 1995, 0.1);

    // A right click begins nothing.
    chart.slowdown.clear();
    shown.move(to);
    shown.press(to, Qt::RightButton);
    shown.release(to, Qt::RightButton);
    EXPECT_EQ(chart.slowdown, std::vector<QString>{"end"});
}

// ---- bid and ask lines ----

frame::FramePtr last_bar(std::optional<double> close, std::optional<double> ask_close) {
    // Builds a frame of two rows whose first value is 1.0, so that code reading the first bar
    // instead of the last would show 1.0. A side given as none gets no column at all, which
    // differs from a column holding NaN.
    std::vector<frame::Column> columns;
    if (close) columns.push_back(frame::Column::from_float64("close", {1.0, *close}));
    if (ask_close) columns.push_back(frame::Column::from_float64("ask_close", {1.0, *ask_close}));
    return frame::Frame::make(std::move(columns));
}

TEST(BidAskLines, TagsShowFiveDecimalsAtTheirZValues) {
    struct Row {
        double bid, ask;
        const char *bid_text, *ask_text;
    };
    // The first two rows are padded with zeros to five decimals; in the third the bid 1.23456789
    // is rounded up to 1.23457 in its text, while the line keeps the full value.
    const Row rows[] = {
        {1.2345, 1.2347, "1.23450", "1.23470"},
        {2650.5, 2650.7, "2650.50000", "2650.70000"},
        {1.23456789, 1.23458, "1.23457", "1.23458"},
    };
    for (const Row& row : rows) {
        ShownLinesChart shown;
        LinesChart& chart = shown.chart;
        // A dark chart: the lines keep their own colours there.
        chart.apply_chart_theme(theme_by_name(QStringLiteral("Midnight")));
        chart.edit_cursor().last_close_price = row.bid;
        chart.edit_cursor().current_ask_price = row.ask;
        chart.update_close_price_line();
        // The checks below follow these pointers, so a missing line or tag has to stop the test
        // here instead of failing a single expectation.
        ASSERT_TRUE(chart.bid_line() && chart.ask_line() && chart.bid_label() && chart.ask_label());
        EXPECT_EQ(chart.bid_line()->value(), row.bid);
        EXPECT_EQ(chart.ask_line()->value(), row.ask);
        EXPECT_EQ(chart.bid_label()->toPlainText(), row.bid_text);
        EXPECT_EQ(chart.ask_label()->toPlainText(), row.ask_text);
        // The bid side lies at 1000 and the ask side at 990, so where the two overlap the bid is
        // drawn on top.
        EXPECT_EQ(chart.bid_line()->zValue(), 1000);
        EXPECT_EQ(chart.bid_label()->zValue(), 1000);
        EXPECT_EQ(chart.ask_line()->zValue(), 990);
        EXPECT_EQ(chart.ask_label()->zValue(), 990);
        EXPECT_EQ(chart.bid_line()->pen().color(), QColor("#4DA6FF"));
        EXPECT_EQ(chart.ask_line()->pen().color(), QColor("#FF4D4D"));
        EXPECT_EQ(chart.bid_line()->pen().style(), Qt::SolidLine);
        EXPECT_EQ(chart.bid_line()->angle(), 0);
        EXPECT_EQ(chart.bid_label()->_bg_color, QColor("#4DA6FF"));
        EXPECT_EQ(chart.ask_label()->_bg_color, QColor("#FF4D4D"));
        EXPECT_EQ(chart.bid_label()->_radius, 6);
        EXPECT_EQ(chart.bid_label()->anchor(), QPointF(0, 0.5));
        EXPECT_EQ(chart.bid_label()->font().pointSize(), 9);
        EXPECT_TRUE(chart.bid_label()->font().bold());
        // The tag is a child of the axis and is placed in the axis's pixels, while the line is a
        // child of the view's child group and lives in chart coordinates. That is why the tags
        // have to be placed again when the visible range changes.
        EXPECT_EQ(chart.bid_label()->parentItem(), chart.price_axis());
        EXPECT_EQ(chart.bid_line()->parentItem(), chart.candle_plot()->getViewBox()->childGroup());
    }
}

// The colour of the middle luminance among `colours`.
QColor median_colour(std::vector<QColor> colours) {
    // Contrast against black grows with luminance, so this sorts from dark to light.
    std::sort(colours.begin(), colours.end(),
              [](const QColor& a, const QColor& b) { return contrast_ratio(a, Qt::black) < contrast_ratio(b, Qt::black); });
    // For an even count this takes the upper of the two middle colours, e.g. index 2 of 4. The
    // list must not be empty.
    return colours[colours.size() / 2];
}

// A solid line as the chart paints it near viewport height `y`: the middle colour of the row
// (of those around `y`) whose pixels differ most often from the ground, and that ground.
struct PaintedRow {
    QColor line, ground;
    int differing = 0;
};
PaintedRow read_painted_row(const QImage& picture, double y, int left, int right, const QColor& ground) {
    PaintedRow best;
    // Covers a row or more on each side, because rounding and the pen's width can shift the
    // painted line: y = 100.4 gives rows 99 to 102, y = 100 gives 99 to 101.
    for (int row = int(std::floor(y)) - 1; row <= int(std::ceil(y)) + 1; ++row) {
        std::vector<QColor> pixels;
        for (int x = left; x < right; ++x)
            if (picture.pixelColor(x, row) != ground) pixels.push_back(picture.pixelColor(x, row));
        // A row must beat the best one so far, so the upper row wins a tie. A row with no
        // differing pixel is skipped too, as 0 <= 0, which keeps the empty list away from
        // median_colour.
        if (int(pixels.size()) <= best.differing) continue;
        best = {median_colour(pixels), ground, int(pixels.size())};
    }
    // If no row differs from the ground, the result keeps invalid colours and a count of 0; the
    // caller has to check the count before it uses the colour.
    return best;
}

// The bid and ask lines, one pixel wide, read at 3:1 as painted on every theme's chart, brought
// into that theme from another: on the light charts in the nearest shade of their colour that
// does, on the dark ones in their own colours. Their tags keep their fills, with text that reads.
TEST(BidAskLines, TheLinesReadAsPaintedOnEveryThemesChart) {
    const struct {
        const char* theme;
        bool own_colours;
    } rows[] = {{"Midnight", true}, {"Sunset Gold", true}, {"Ocean Mist", false}, {"Mint Minimal", false}};
    // The prices are 6.4 units apart, about 180 px in this view, so the few rows read around one
    // line never reach the other.
    constexpr double BID = 1997.3, ASK = 2003.7;
    const QColor bid_colour("#4DA6FF"), ask_colour("#FF4D4D");
    for (size_t t = 0; t < std::size(rows); ++t) {
        SCOPED_TRACE(rows[t].theme);
        const Theme& theme = theme_by_name(QString::fromLatin1(rows[t].theme));
        const QColor ground(theme.colour("chart_bg"));
        ShownLinesChart shown;
        LinesChart& chart = shown.chart;
        // The grid's rows are not a price line's: off, so that none is read for one.
        chart.set_show_grid(false);
        // The lines are made under the next row's theme, with the last row wrapping round to the
        // first. Sunset Gold is thus entered from the light Ocean Mist, where the lines had been
        // darkened, and must bring their own colours back.
        chart.apply_chart_theme(theme_by_name(QString::fromLatin1(rows[(t + 1) % std::size(rows)].theme)));
        chart.edit_cursor().last_close_price = BID;
        chart.edit_cursor().current_ask_price = ASK;
        chart.update_close_price_line();
        // The price lines are not updated again after this call, so switching the theme must
        // recolour the existing lines by itself.
        chart.apply_chart_theme(theme);
        QApplication::processEvents();
        ASSERT_TRUE(chart.bid_line() && chart.ask_line() && chart.bid_label() && chart.ask_label());
        // Every pixel is opaque in this format, so comparing with the ground colour cannot fail on
        // alpha alone.
        const QImage picture = shown.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The scan stops at half the width, which keeps the price axis and its tags on the right
        // out of the count.
        const int left = shown.viewport()->width() / 10, right = shown.viewport()->width() / 2;
        const struct {
            const char* side;
            double price;
            QColor table;
            plot::InfiniteLine* line;
            RoundedPriceLabel* tag;
        } sides[] = {{"bid", BID, bid_colour, chart.bid_line(), chart.bid_label()},
                     {"ask", ASK, ask_colour, chart.ask_line(), chart.ask_label()}};
        for (const auto& side : sides) {
            SCOPED_TRACE(side.side);
            // The price goes from view coordinates to the scene and from there to the viewport,
            // whose pixels are those of the grabbed picture.
            const double y = chart.plot_widget()->mapFromScene(shown.box()->mapViewToScene(QPointF(50, side.price))).y();
            const PaintedRow painted = read_painted_row(picture, y, left, right, ground);
            // At least nine tenths of the span must differ from the ground. This has to hold
            // before the colour is judged, since without a line there is no meaningful colour to
            // read.
            ASSERT_GT(painted.differing, (right - left) * 9 / 10) << "the line is drawn, unbroken";
            EXPECT_GE(contrast_ratio(painted.line, ground), 3.0)
                << painted.line.name().toStdString() << " on " << ground.name().toStdString();
            const QColor pen = side.line->pen().color();
            EXPECT_EQ(pen == side.table, rows[t].own_colours) << pen.name().toStdString();
            if (!rows[t].own_colours) {
                EXPECT_LT(pen.lightness(), side.table.lightness()) << "a darker shade of its colour";
                // Darkening in 8-bit channels rounds the hue a little, so a few degrees are
                // allowed; a larger change would make it another colour rather than a shade.
                EXPECT_LE(std::abs(pen.hsvHue() - side.table.hsvHue()), 3) << pen.name().toStdString();
            }
            EXPECT_EQ(side.tag->_bg_color, side.table) << "the tag keeps its fill";
            EXPECT_GE(contrast_ratio(side.tag->color(), side.table), 4.5);
        }
    }
}

TEST(BidAskLines, PricesFallBackToTheEngineAndBeforeTheReplayToTheLastBar) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* what;
        std::optional<double> chart_bid, chart_ask, engine_bid, engine_ask;
        bool replay_ready;
        frame::FramePtr bars;
        std::optional<double> bid, ask;  // none: nothing drawn
    };
    // A price counts only if it is finite and above zero. Each side tries the chart's price, then
    // the engine's and, only while the replay is not ready, the last bar's. For "bid 0" that gives
    // 2.5 from the engine beside the chart's own ask of 1.6. If either side finds nothing, neither
    // is drawn: "engine NaN" has an ask of 1.6 and still shows no line.
    const Row rows[] = {
        {"chart prices", 1.5, 1.6, 2.5, 2.6, true, nullptr, 1.5, 1.6},
        {"bid 0", 0.0, 1.6, 2.5, 2.6, true, nullptr, 2.5, 1.6},
        {"bid -1", -1.0, 1.6, 2.5, 2.6, true, nullptr, 2.5, 1.6},
        {"bid NaN", nan, 1.6, 2.5, 2.6, true, nullptr, 2.5, 1.6},
        {"bid inf", inf, 1.6, 2.5, 2.6, true, nullptr, 2.5, 1.6},
        {"bid absent", {}, 1.6, 2.5, 2.6, true, nullptr, 2.5, 1.6},
        {"ask absent", 1.5, {}, 2.5, 2.6, true, nullptr, 1.5, 2.6},
        {"last bar", {}, {}, {}, {}, false, last_bar(2000.1, 2000.4), 2000.1, 2000.4},
        {"last bar fills only the missing side", 1.5, {}, {}, {}, false, last_bar(2000.1, 2000.4), 1.5, 2000.4},
        {"replay ready: no last bar", 1.5, {}, {}, {}, true, last_bar(2000.1, 2000.4), {}, {}},
        {"no ask_close column", 1.5, {}, {}, {}, false, last_bar(2000.1, {}), {}, {}},
        {"no bars", 1.5, {}, {}, {}, false, nullptr, {}, {}},
        {"empty bars", 1.5, {}, {}, {}, false, frame::Frame::make({}), {}, {}},
        {"last bar NaN", {}, {}, {}, {}, false, last_bar(nan, 2000.4), {}, {}},
        {"engine NaN", {}, 1.6, nan, {}, true, nullptr, {}, {}},
    };
    for (const Row& row : rows) {
        ShownLinesChart shown;
        // The fixture may already have lines from its construction; they are removed so that the
        // rows expecting none do not find old ones.
        shown.remove_price_lines();
        LinesChart& chart = shown.chart;
        chart.edit_cursor().last_close_price = row.chart_bid;
        chart.edit_cursor().current_ask_price = row.chart_ask;
        shown.desk.set_quote(row.engine_bid, row.engine_ask);
        // The replay counts as ready with both a current time and a replay bar, so both are set
        // here and both are cleared in the other case.
        if (row.replay_ready) {
            chart.edit_cursor().current_time = test::bar_start();
            chart.set_replay_bar(0);
        } else {  // construction prepared the replay: take it back
            chart.edit_cursor().current_time.reset();
            chart.set_replay_bar(std::nullopt);
        }
        chart.set_plot_data(row.bars);
        chart.update_close_price_line();
        // The expected bid stands for both sides, since the table leaves either both prices empty
        // or neither.
        if (!row.bid) {
            EXPECT_FALSE(chart.bid_line()) << row.what;
            EXPECT_FALSE(chart.ask_line()) << row.what;
            continue;
        }
        ASSERT_TRUE(chart.bid_line() && chart.ask_line()) << row.what;
        EXPECT_DOUBLE_EQ(chart.bid_line()->value(), *row.bid) << row.what;
        EXPECT_DOUBLE_EQ(chart.ask_line()->value(), *row.ask) << row.what;
    }
}

TEST(BidAskLines, LaterCallsMoveTheSameItemsAndSwitchedOffSidesAreDeleted) {
    ShownLinesChart shown;
    LinesChart& chart = shown.chart;
    chart.edit_cursor().current_time = test::bar_start();  // the replay is ready: no last-bar prices
    chart.set_replay_bar(0);
    chart.edit_cursor().last_close_price = 2000.0;
    chart.edit_cursor().current_ask_price = 2000.5;
    chart.update_close_price_line();
    // QPointer turns null when its object is deleted, so these copies can tell a deleted item from
    // one the chart has merely let go of.
    const QPointer<plot::InfiniteLine> bid_line = chart.bid_line(), ask_line = chart.ask_line();
    const QPointer<RoundedPriceLabel> bid_label = chart.bid_label(), ask_label = chart.ask_label();
    // The count catches items left behind: an update that made new lines beside the old ones would
    // raise it even if the chart's pointers looked right.
    const qsizetype items = chart.plot_widget()->plotScene()->items().size();

    chart.edit_cursor().last_close_price = 2001.25;
    chart.edit_cursor().current_ask_price = 2001.75;
    chart.update_close_price_line();
    EXPECT_EQ(chart.bid_line(), bid_line);
    EXPECT_EQ(chart.ask_label(), ask_label);
    EXPECT_EQ(chart.bid_line()->value(), 2001.25);
    EXPECT_EQ(chart.ask_label()->toPlainText(), "2001.75000");
    EXPECT_EQ(chart.plot_widget()->plotScene()->items().size(), items);

    // Ask side off and the ask unknown: nothing changes at all.
    chart.set_show_ask_line(false);
    chart.edit_cursor().current_ask_price.reset();
    chart.edit_cursor().last_close_price = 2002.0;
    // With one price unknown the update stops before it touches either side. The bid keeps 2001.25
    // although 2002.0 is already set, and the switched-off ask items are still there.
    chart.update_close_price_line();
    EXPECT_TRUE(ask_line && ask_label);
    EXPECT_EQ(chart.bid_line()->value(), 2001.25);

    // Ask side off: its items leave the scene and are deleted; the bid side moves.
    chart.edit_cursor().current_ask_price = 2002.5;
    // Both prices are known now, so this call catches up on everything the previous one left: the
    // ask items go and the bid moves to 2002.0.
    chart.update_close_price_line();
    EXPECT_FALSE(chart.ask_line());
    EXPECT_FALSE(chart.ask_label());
    EXPECT_FALSE(ask_line) << "deleted";
    EXPECT_FALSE(ask_label) << "deleted";
    EXPECT_EQ(chart.bid_line()->value(), 2002.0);

    // On again: made anew.
    chart.set_show_ask_line(true);
    // The ask price was not set again; the new line takes the 2002.5 that stayed in the cursor
    // while the side was off.
    chart.update_close_price_line();
    ASSERT_TRUE(chart.ask_line());
    EXPECT_EQ(chart.ask_line()->value(), 2002.5);

    // This switch governs the bid side: its line and its tag are both deleted.
    chart.set_show_close_line(false);
    chart.update_close_price_line();
    EXPECT_FALSE(bid_line);
    EXPECT_FALSE(bid_label);
}

TEST(BidAskLines, WithoutAPriceAxisTheTagsGoToTheCandlePlot) {
    ShownLinesChart shown;
    // An existing tag would be moved rather than made anew and would keep its parent, so the old
    // ones go before the axis is taken away.
    shown.remove_price_lines();
    LinesChart& chart = shown.chart;
    chart.set_price_axis(nullptr);
    chart.edit_cursor().last_close_price = 1.5;
    chart.edit_cursor().current_ask_price = 1.6;
    chart.update_close_price_line();
    ASSERT_TRUE(chart.bid_label());
    EXPECT_EQ(chart.bid_label()->parentItem(), chart.candle_plot()->getViewBox()->childGroup());
}

TEST(BidAskLines, TagsAndTheCrosshairReadoutFitInsideTheChart) {
    ShownLinesChart shown;
    LinesChart& chart = shown.chart;
    chart.edit_cursor().last_close_price = 2075.33;
    chart.edit_cursor().current_ask_price = 2075.63;
    chart.update_close_price_line();
    ASSERT_TRUE(chart.bid_label());
    EXPECT_EQ(chart.bid_label()->toPlainText(), "2075.33000");
    // The viewport's width is compared directly with scene rectangles, which relies on the two
    // sharing their origin and scale.
    const double right_edge = shown.viewport()->width();
    EXPECT_LE(chart.bid_label()->sceneBoundingRect().right(), right_edge);
    // The tag must also begin no further left than the view box ends, so that it does not cover
    // the candles.
    EXPECT_GE(chart.bid_label()->sceneBoundingRect().left(), shown.box()->sceneBoundingRect().right());
    chart.update_crosshair_labels(50, 2000.12345, "", detail::crosshair_price_text(2000.12345));
    EXPECT_LE(chart.price_axis()->cross_price_bg->sceneBoundingRect().right(), right_edge);
}

// ---- axis price label placement ----

struct PlacementChart : ShownLinesChart {
    // The position (7, 7) and the centred anchor are markers: placing a tag sets x to 2 and the
    // anchor to (0, 0.5), so a tag that still has the markers was not touched.
    RoundedPriceLabel* label(std::optional<double> target = {}) {
        auto* tag = new RoundedPriceLabel(QStringLiteral("x"), "#FFFFFF", "#808080", 4, {0.5, 0.5}, chart.price_axis());
        tag->target_price = target;
        tag->setPos(7, 7);
        return tag;
    }
    // Range 100..110 on an axis 500 px high.
    PlacementChart() {
        remove_price_lines();
        set_range(0, 100, 100, 110);
        // The height is set after the range, here and again after a later range change, so that
        // 500 px is what the placement works with. Ten price units then give 50 px each: y = (110
        // - price) * 50.
        chart.price_axis()->resize(chart.price_axis()->size().width(), 500);
    }
};

// The heights follow from that scale: 107.5 gives 125, 111 gives -50 and 99 gives 550, the last
// two lying outside the axis. The priced tags are at least 50 px apart, so keeping neighbours
// clear of each other shifts none of them.
TEST(PriceLabelPlacement, EachTagStandsAtItsPriceUnclamped) {
    PlacementChart shown;
    LinesChart& chart = shown.chart;
    // The bid tag takes its price from the line's value, so a line without any quote behind it is
    // enough here.
    chart.set_bid_line(new plot::InfiniteLine(107.5, 0));
    chart.candle_plot()->addItem(chart.bid_line());
    chart.set_bid_label(shown.label());
    chart.set_ask_label(shown.label());  // no ask line: price 0
    // An entry tag has its price in the key of its map, so it needs no target price, unlike the
    // stop tags below, whose key holds only an index and a type.
    chart.place_pos_axis_label(111.0, shown.label());
    chart.place_pos_axis_label(110.0, shown.label());
    chart.place_sl_tp_axis_label(SlTpLineKey{0, "sl"}, shown.label(99));
    chart.place_sl_tp_axis_label(SlTpLineKey{0, "tp"}, shown.label());  // no price
    // An entry without a tag must be passed over when the tags are placed.
    chart.place_sl_tp_axis_label(SlTpLineKey{1, "sl"}, nullptr);
    chart.place_tsl_axis_label(TrailingGroupKey{"buy", 100.0}, shown.label(100));
    chart.place_tsl_axis_label(TrailingGroupKey{"sell", 105.0}, shown.label(105));
    chart.update_price_labels_position();

    EXPECT_EQ(chart.bid_label()->pos(), QPointF(2, 125));
    EXPECT_EQ(chart.bid_label()->anchor(), QPointF(0, 0.5));
    // A price of 0 is 110 units below the top of the range, so the tag lands at 110 * 50 = 5500,
    // far below the axis.
    EXPECT_EQ(chart.ask_label()->pos(), QPointF(2, 5500));
    EXPECT_EQ((*chart.pos_axis_labels().find(111.0))->pos(), QPointF(2, -50));
    EXPECT_EQ((*chart.pos_axis_labels().find(110.0))->pos(), QPointF(2, 0));
    EXPECT_EQ((*chart.sl_tp_axis_labels().find(SlTpLineKey{0, "sl"}))->pos(), QPointF(2, 550));
    RoundedPriceLabel* unpriced = *chart.sl_tp_axis_labels().find(SlTpLineKey{0, "tp"});
    EXPECT_EQ(unpriced->pos(), QPointF(7, 7));
    EXPECT_EQ(unpriced->anchor(), QPointF(0.5, 0.5));
    EXPECT_EQ((*chart.tsl_axis_labels().find(TrailingGroupKey{"buy", 100.0}))->pos(), QPointF(2, 500));
    EXPECT_EQ((*chart.tsl_axis_labels().find(TrailingGroupKey{"sell", 105.0}))->pos(), QPointF(2, 250));
    EXPECT_TRUE((*chart.pos_axis_labels().find(111.0))->isVisible()) << "moved, never hidden";

    // A range change moves the tags in the same pass.
    shown.set_range(0, 100, 100, 120);
    chart.price_axis()->resize(chart.price_axis()->size().width(), 500);
    chart.update_price_labels_position();
    // The range is now 20 units over 500 px, 25 px each, so 107.5 stands at (120 - 107.5) * 25 =
    // 312.5.
    EXPECT_EQ(chart.bid_label()->pos(), QPointF(2, 312.5));
}

// With no axis or no height there is no scale to place by, so the pass must leave the tags as they
// are instead of gathering them at one height.
TEST(PriceLabelPlacement, NothingMovesWithoutAnAxisOrAHeight) {
    for (const char* what : {"no axis", "zero height"}) {
        PlacementChart shown;
        LinesChart& chart = shown.chart;
        // The tag is made before the axis is taken away, because its helper uses the axis as the
        // parent.
        chart.place_sl_tp_axis_label(SlTpLineKey{0, "sl"}, shown.label(105));
        if (std::string(what) == "no axis")
            chart.set_price_axis(nullptr);
        else
            chart.price_axis()->resize(chart.price_axis()->size().width(), 0);
        chart.update_price_labels_position();
        EXPECT_EQ((*chart.sl_tp_axis_labels().find(SlTpLineKey{0, "sl"}))->pos(), QPointF(7, 7)) << what;
    }
}

// A tag with its price, as the chart's owners put them on the axis.
struct PricedTag {
    QPointer<RoundedPriceLabel> tag;
    double price;
};

// The bid and ask tags of one update, then the entry tags at `entries` and the stop tags at
// `stops`, as the position and SL/TP lines make them.
std::vector<PricedTag> put_tags(LinesChart& chart, double bid, double ask, const std::vector<double>& entries,
                                const std::vector<double>& stops) {
    chart.edit_cursor().last_close_price = bid;
    chart.edit_cursor().current_ask_price = ask;
    chart.update_close_price_line();
    // The order of the result is fixed: bid at 0, ask at 1, then the entries, then the stops.
    // Callers rely on these indices.
    std::vector<PricedTag> tags{{chart.bid_label(), bid}, {chart.ask_label(), ask}};
    for (double price : entries) {
        RoundedPriceLabel* tag = detail::make_axis_tag(&chart, detail::fixed_price_text(price, 2), "#2E7D32", 900);
        // The price is the key here, so the entries of one call need distinct prices to keep a tag
        // each.
        chart.place_pos_axis_label(price, tag);
        tags.push_back({tag, price});
    }
    for (size_t i = 0; i < stops.size(); ++i) {
        RoundedPriceLabel* tag = detail::make_axis_tag(&chart, detail::fixed_price_text(stops[i], 2), "#C83232", 850);
        // The key below holds no price, and a stop tag without a target price would not be placed
        // at all.
        tag->target_price = stops[i];
        chart.place_sl_tp_axis_label(SlTpLineKey{int(i), "sl"}, tag);
        tags.push_back({tag, stops[i]});
    }
    // The tags are placed together once all are on the axis, since the room each one needs depends
    // on its neighbours.
    chart.update_price_labels_position();
    return tags;
}

// The scene height of a price on the candle view: where its line runs.
double line_y(const ShownLinesChart& shown, double price) { return shown.at(50, price).y(); }
// Tags are anchored at half their height, so the centre of the box is the height the tag stands
// for and can be compared with line_y.
double centre_y(const RoundedPriceLabel* tag) { return tag->sceneBoundingRect().center().y(); }

TEST(PriceLabelPlacement, TagsOfNearbyPricesStandApartInPriceOrderNearTheirPrices) {
    // View 1990..2010 over some 560 px: a cent is about a third of a pixel, a tag about 16 px high.
    struct Row {
        const char* what;
        double bid, ask;
        std::vector<double> entries, stops;
    };
    // At about 28 px per unit these prices lie far closer than a tag is high: the five at the top
    // edge span 0.2 units, under 6 px, so without being moved apart they would cover each other.
    const Row rows[] = {
        {"bid and ask two cents apart", 2000.00, 2000.02, {}, {}},
        {"an entry between bid and ask", 2000.00, 2000.04, {2000.02}, {}},
        {"entry and stop at one price beside the bid", 2000.00, 2000.30, {2000.10}, {2000.10}},
        {"a crowd at the top edge", 2009.90, 2009.95, {2010.0, 2009.80}, {2009.85}},
        {"two separate pairs", 1995.00, 1995.02, {2005.00}, {2005.01}},
    };
    for (const Row& row : rows) {
        ShownLinesChart shown;
        std::vector<PricedTag> tags = put_tags(shown.chart, row.bid, row.ask, row.entries, row.stops);
        // Highest price first is the order from the top of the screen down. The sort is stable, so
        // at equal prices an entry stays ahead of a stop, and the entry's tag is expected to stand
        // above the stop's.
        std::stable_sort(tags.begin(), tags.end(), [](const PricedTag& a, const PricedTag& b) { return a.price > b.price; });
        double column = 0;
        // Adds up the heights of all tags plus 1 px each; four tags of 16 px give 68. This is the
        // bound for how far a tag may be pushed from its price.
        for (const PricedTag& t : tags) column += t.tag->sceneBoundingRect().height() + 1;
        for (size_t i = 0; i < tags.size(); ++i) {
            ASSERT_TRUE(tags[i].tag) << row.what;
            const QRectF box = tags[i].tag->sceneBoundingRect();
            EXPECT_EQ(tags[i].tag->pos().x(), 2) << row.what;
            // Never further from its price than the whole crowd is high.
            EXPECT_LT(std::abs(box.center().y() - line_y(shown, tags[i].price)), column) << row.what << " #" << i;
            if (i == 0) continue;
            const QRectF above = tags[i - 1].tag->sceneBoundingRect();
            // Only neighbours are compared. As every tag starts below the end of the one before
            // it, no two tags further apart in the list can overlap either.
            EXPECT_LE(above.bottom(), box.top()) << row.what << ": tag " << i - 1 << " covers tag " << i;
        }
    }
}

// The stop at 2001 and the ask at 2005 are over 100 px apart and need no shifting, so only the
// entry at the bid's price could push another tag away.
TEST(PriceLabelPlacement, ATagAloneOrBesideAHiddenOneKeepsTheHeightOfItsPrice) {
    ShownLinesChart shown;
    std::vector<PricedTag> tags = put_tags(shown.chart, 1995.0, 2005.0, {1995.0}, {2001.0});
    // The entry tag at the bid's price is hidden by its owner: the bid needs no room for it.
    tags[2].tag->hide();
    // The tags were first placed while the entry was still visible, so this second pass must also
    // bring the bid back to its own height.
    shown.chart.update_price_labels_position();
    for (size_t i : {0, 1, 3}) EXPECT_NEAR(centre_y(tags[i].tag), line_y(shown, tags[i].price), 0.5) << i;
}

TEST(PriceLabelPlacement, TagsFollowTheirPricesWhenTheAxesComeBack) {
    // Hidden while the replay steps on, the axes come back with the visible range unchanged but a
    // shorter price axis: the tags must stand on their lines at once.
    const std::vector<QStringList> hidden_sets = {{"right", "bottom"}, {"bottom"}, {"right"}};
    // Showing the bottom axis takes height from the price axis, while showing the right one brings
    // back the price axis itself, so each is tried alone and both together.
    for (const QStringList& hidden : hidden_sets) {
        ShownLinesChart shown;
        LinesChart& chart = shown.chart;
        for (const QString& axis : hidden) chart.candle_plot()->hideAxis(axis);
        // The tags are placed here while the axes are hidden, that is, for a layout that no longer
        // holds once they return.
        std::vector<PricedTag> tags = put_tags(chart, 1994.0, 2006.0, {}, {});  // a replay step
        for (const QString& axis : hidden) chart.candle_plot()->showAxis(axis);
        // Lets the pending layout and its follow-up events run. The test does not ask for a new
        // placement itself, so the chart has to do it on its own.
        QApplication::processEvents();
        for (const PricedTag& t : tags)
            EXPECT_NEAR(centre_y(t.tag), line_y(shown, t.price), 0.5) << hidden.join('+').toStdString() << " " << t.price;
    }
}

TEST(PriceTexts, TickSizeGivesTheDecimals) {
    // The decimals are those needed to write the tick exactly: 0.25 needs two, 5 needs none. A
    // tick that is zero, negative or NaN says nothing about the decimals and gives 5.
    const std::pair<double, int> rows[] = {{0.01, 2}, {0.25, 2}, {0.00001, 5}, {1, 0}, {0.1, 1},
                                           {5, 0},    {0.001, 3}, {0, 5},      {-0.01, 5},
                                           {std::numeric_limits<double>::quiet_NaN(), 5}};
    for (const auto& [tick, decimals] : rows) EXPECT_EQ(detail::tick_size_decimals(tick), decimals) << tick;
    TradingDesk desk(QStringLiteral("US100"));
    TradingSystem& engine = test::engine_of(desk);
    EXPECT_EQ(detail::symbol_price_decimals(&engine), 2);
    // Without an engine there is no tick size to go by, and the same 5 decimals are used.
    EXPECT_EQ(detail::symbol_price_decimals(nullptr), 5);
}

}  // namespace
}  // namespace tessaro
