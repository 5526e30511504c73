// The order dialog's entry line: construction by order type, the ENTRY tag on the price axis,
// the hover tags, removal, and the drag that draws the stop-loss and take-profit lines.

#include "chart/pending_entry_line.h"
#include "lines_fixtures.h"

#include <QGraphicsSceneMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

using test::ShownLinesChart;

// The expected pen and tag colours, alpha included: comparing two QColor values compares the alpha
// too, so an opaque grey would not match.
const QColor GREY(120, 120, 120, 220);
const QColor SL_COLOR(200, 50, 50, 230);
const QColor TP_COLOR(50, 200, 50, 230);

// A shown chart (view y 1990..2010) with a pending line at 2000 added as the dialog adds it.
struct PendingChart : ShownLinesChart {
    std::unique_ptr<PendingEntryLine> line;
    explicit PendingChart(const char* order_type = "buy", double entry = 2000) {
        line = std::make_unique<PendingEntryLine>(&chart, entry, QString::fromUtf8(order_type));
        chart.candle_plot()->addItem(line.get());
        line->setZValue(100);
    }
    // An event for calling `_update_temp_line` directly. The price is mapped to a fractional scene
    // position, so it is not rounded to a whole pixel as in `drag`.
    std::unique_ptr<QGraphicsSceneMouseEvent> at_price(double price) {
        auto ev = std::make_unique<QGraphicsSceneMouseEvent>(QEvent::GraphicsSceneMouseMove);
        ev->setScenePos(box()->mapViewToScene(QPointF(50, price)));
        ev->setButtons(Qt::LeftButton);
        return ev;
    }
    // A real left drag on the viewport from the line through `path`, released at the last point.
    void drag(std::initializer_list<double> path) {
        // The press has to land on the line, so the start is taken from the line's present value.
        const QPoint on = at(40, line->value());
        // The pointer is moved on to the line before the press, as with a real mouse, so the hover
        // comes first.
        move(on);
        press(on);
        QPoint last = on;
        for (double price : path) {
            last = at(40, price);
            move(last);
        }
        // Released where the last move ended, so the release adds a signal but no further
        // movement.
        release(last);
    }
    double axis_height() const { return chart.price_axis()->boundingRect().height(); }
};

// The first argument of each recorded signal, in the order of emission; here that is the price.
std::vector<double> values(const QSignalSpy& spy) {
    std::vector<double> out;
    for (const QList<QVariant>& args : spy) out.push_back(args.at(0).toDouble());
    return out;
}

TEST(PendingEntryLine, ConstructionByOrderType) {
    struct Row {
        const char* type;
        bool is_buy;
        const char *caption, *sl, *tp;
    };
    const Row rows[] = {
        {"buy", true, "PENDING BUY", "SL ▼", "TP ▲"},
        {"Buy Limit", true, "PENDING BUY LIMIT", "SL ▼", "TP ▲"},
        {"BUY STOP", true, "PENDING BUY STOP", "SL ▼", "TP ▲"},
        {"sell", false, "PENDING SELL", "SL ▲", "TP ▼"},
        {"sell limit", false, "PENDING SELL LIMIT", "SL ▲", "TP ▼"},
        {"buyx", false, "PENDING BUYX", "SL ▲", "TP ▼"},
    };
    for (const Row& row : rows) {
        PendingChart shown(row.type, 1.085);
        PendingEntryLine& line = *shown.line;
        EXPECT_EQ(line.is_buy, row.is_buy) << row.type;
        EXPECT_EQ(line.order_type, QString::fromUtf8(row.type).toLower());
        EXPECT_EQ(line.label->toPlainText(), row.caption);
        EXPECT_EQ(line.sl_tag->toPlainText(), row.sl);
        EXPECT_EQ(line.tp_tag->toPlainText(), row.tp);
    }
    PendingChart shown("buy", 1.085);
    PendingEntryLine& line = *shown.line;
    EXPECT_EQ(line.pen().color(), GREY);
    EXPECT_EQ(line.pen().widthF(), 2);
    EXPECT_EQ(line.pen().style(), Qt::DashLine);
    EXPECT_FALSE(line.movable());
    // The line itself cannot be moved; a drag on it draws the stop-loss or take-profit line
    // instead.
    EXPECT_EQ(line.cursor().shape(), Qt::PointingHandCursor);
    // The caption hangs 12 price units under the line at x 0, bottom-centred, in its own grey.
    EXPECT_EQ(line.label->parentItem(), &line);
    EXPECT_EQ(line.label->pos(), QPointF(0, -12));
    EXPECT_EQ(line.label->anchor(), QPointF(0.5, 1.0));
    EXPECT_EQ(line.label->font().pointSize(), 9);
    EXPECT_TRUE(line.label->font().bold());
    // The ENTRY tag stays on the price axis where the line put it; the caller set only the line's z.
    EXPECT_EQ(line.entry_label->toPlainText(), "ENTRY 1.08500");
    EXPECT_EQ(line.entry_label->_bg_color, GREY);
    EXPECT_EQ(line.entry_label->parentItem(), shown.chart.price_axis());
    EXPECT_EQ(line.entry_label->zValue(), 1100);
    EXPECT_EQ(line.entry_label->anchor(), QPointF(0, 0.5));
    EXPECT_EQ(line.zValue(), 100);
    EXPECT_EQ(line.label_group->parentItem(), shown.box()->childGroup());
    EXPECT_TRUE(line.label_group->flags() & QGraphicsItem::ItemHasNoContents);
    EXPECT_EQ(line.label_group->zValue(), 1200);
    EXPECT_FALSE(line.label_group->isVisible());
    EXPECT_EQ(line.sl_tag->_bg_color, QColor(229, 57, 53));
    EXPECT_EQ(line.tp_tag->_bg_color, QColor(67, 160, 71));
    // These three are null until the first drag makes them, so code that uses them has to check
    // first.
    EXPECT_FALSE(line.pending_sl_line || line.pending_tp_line || line.temp_axis_label);
}

TEST(PendingEntryLine, PriceTagHeightOnTheAxisIsNotClamped) {
    PendingChart shown;
    PendingEntryLine& line = *shown.line;
    const double h = shown.axis_height();
    const struct {
        double price, y;
    } rows[] = {{1990, h}, {2010, 0}, {2000, h / 2}, {2020, -h / 2}};
    // The height is h * (2010 - price) / 20, counted down from the top of the axis. 2020 lies
    // above the view and gives -h / 2, so the tag goes off the axis and does not stick to its
    // edge.
    for (const auto& row : rows) {
        line._update_price_label_position(line.entry_label, row.price);
        EXPECT_DOUBLE_EQ(line.entry_label->pos().y(), row.y) << row.price;
        EXPECT_EQ(line.entry_label->pos().x(), 2);
        EXPECT_EQ(line.entry_label->target_price, row.price);
    }
    // Without a tag the call does nothing, which it must bear because a tag may have been taken
    // away already.
    line._update_price_label_position(nullptr, 1995);
}

// A side that is already set is not offered again; with both set there is nothing left to drag, so
// the cursor says forbidden and the whole tag group stays hidden.
TEST(PendingEntryLine, HoverShowsTheTagsOfTheSidesNotSet) {
    struct Row {
        const char* what;
        bool sl_set, tp_set;
    };
    const Row rows[] = {{"none", false, false}, {"stop-loss set", true, false}, {"both set", true, true}};
    for (const Row& row : rows) {
        PendingChart shown;
        PendingEntryLine& line = *shown.line;
        line.sl_has_been_set = row.sl_set;
        line.tp_has_been_set = row.tp_set;
        const QPoint mouse = shown.at(40, 2000);
        // The pointer first goes off the line, so that the next move is a real entry and raises
        // the hover event.
        shown.move(shown.at(40, 2008));
        shown.move(mouse);
        EXPECT_EQ(line.pen().color(), GREY.lighter(140)) << row.what;
        EXPECT_EQ(line.pen().widthF(), 2.5);
        const bool both = row.sl_set && row.tp_set;
        EXPECT_EQ(line.cursor().shape(), both ? Qt::ForbiddenCursor : Qt::PointingHandCursor) << row.what;
        EXPECT_EQ(line.label_group->isVisible(), !both) << row.what;
        if (!both) {
            EXPECT_EQ(line.sl_tag->isVisible(), !row.sl_set);
            EXPECT_TRUE(line.tp_tag->isVisible());
            EXPECT_NEAR(line.tp_tag->sceneBoundingRect().center().x(), mouse.x() + 36, 1) << row.what;
            // Zoomed along x, the tags keep their 36 px.
            shown.set_range(10, 60, 1990, 2010);
            // The group's position is in view units and moves with the zoom, while the tag's
            // distance from it is in pixels. Both are therefore compared in scene coordinates.
            const QPointF point = shown.box()->mapViewToScene(line.label_group->pos());
            EXPECT_NEAR(line.tp_tag->sceneBoundingRect().center().x(), point.x() + 36, 1) << row.what;
        }
        shown.move(shown.at(40, 2008));
        // Leaving has to put back pen, tags and cursor, also from the forbidden state of the last
        // row.
        EXPECT_EQ(line.pen(), line.default_pen) << row.what;
        EXPECT_FALSE(line.label_group->isVisible());
        EXPECT_EQ(line.cursor().shape(), Qt::PointingHandCursor);
    }
}

TEST(PendingEntryLine, RemoveTakesEverythingOffAndSignalsOnEveryCall) {
    PendingChart shown;
    PendingEntryLine& line = *shown.line;
    // For a buy at 2000, 1995 draws the stop-loss and 2005 the take-profit, so both lines and the
    // axis tag exist before the removal.
    line._update_temp_line(shown.at_price(1995).get());
    line._update_temp_line(shown.at_price(2005).get());
    ASSERT_TRUE(line.pending_sl_line && line.pending_tp_line && line.temp_axis_label);
    QSignalSpy cancelled(&line, &PendingEntryLine::cancelled);
    // Guarded pointers turn null when their object is destroyed. They show that the items are
    // deleted at once, not just taken out of the scene.
    const QPointer<plot::GraphicsWidget> group = line.label_group;
    const QPointer<plot::InfiniteLine> sl = line.pending_sl_line;
    line.remove();
    EXPECT_EQ(line.scene(), nullptr);
    EXPECT_EQ(line.label->parentItem(), &line) << "the caption leaves with the line";
    EXPECT_FALSE(group);
    EXPECT_FALSE(sl);
    EXPECT_FALSE(line.entry_label || line.temp_axis_label || line.pending_tp_line);
    // The second call finds no scene and no children. It must still get through, and it signals
    // again, so a receiver has to expect `cancelled` more than once.
    line.remove();
    EXPECT_EQ(cancelled.count(), 2);
}

TEST(PendingEntryLine, DragDrawsTheSideOfTheOrder) {
    struct Row {
        const char* type;
        double to;
        bool stop;
    };
    // The entry price itself is on the take-profit side for both directions.
    const Row rows[] = {{"buy", 1996.5, true},  {"buy", 2003.5, false}, {"buy", 2000, false},
                        {"sell", 2003.5, true}, {"sell", 1996.5, false}, {"sell", 2000, false}};
    for (const Row& row : rows) {
        PendingChart shown(row.type);
        PendingEntryLine& line = *shown.line;
        QSignalSpy sl(&line, &PendingEntryLine::sl_moved);
        QSignalSpy tp(&line, &PendingEntryLine::tp_moved);
        const auto ev = shown.at_price(row.to);
        // Exactly at the entry: the pointer's own price is the entry price.
        if (row.to == 2000) line.entry_price = shown.box()->mapSceneToView(ev->scenePos()).y();
        line._update_temp_line(ev.get());
        plot::InfiniteLine* drawn = row.stop ? line.pending_sl_line : line.pending_tp_line;
        ASSERT_TRUE(drawn) << row.type << row.to;
        // One call draws one side only; the other line stays null until the pointer gets there.
        EXPECT_FALSE(row.stop ? line.pending_tp_line : line.pending_sl_line);
        EXPECT_EQ(drawn->pen().color(), row.stop ? SL_COLOR : TP_COLOR);
        EXPECT_EQ(drawn->pen().style(), Qt::DashLine);
        EXPECT_EQ(drawn->pen().widthF(), 2);
        EXPECT_EQ(drawn->hoverPen().color(), (row.stop ? SL_COLOR : TP_COLOR).lighter(120));
        EXPECT_EQ(drawn->hoverPen().widthF(), 3);
        EXPECT_TRUE(drawn->movable());
        EXPECT_EQ(drawn->zValue(), 1000);
        EXPECT_EQ(line.temp_axis_label->_bg_color, row.stop ? SL_COLOR : TP_COLOR);
        EXPECT_EQ(line.temp_axis_label->parentItem(), shown.chart.price_axis());
        // The signal goes out with each update during the drag, not just at its end.
        EXPECT_EQ((row.stop ? sl : tp).count(), 1) << row.type << row.to;
        EXPECT_EQ((row.stop ? tp : sl).count(), 0);
    }
}

TEST(PendingEntryLine, MouseDragReportsEveryMoveAndRoundsAtTheRelease) {
    PendingChart shown;
    PendingEntryLine& line = *shown.line;
    // Two decimals make the rounding visible, because the price under a whole pixel is in general
    // not a round number.
    shown.engine.set_price_decimals(2);
    QSignalSpy sl(&line, &PendingEntryLine::sl_moved);
    QSignalSpy tp(&line, &PendingEntryLine::tp_moved);
    shown.drag({1998, 1996, 1995});
    const QPoint release = shown.at(40, 1995);
    const double p = shown.price_at(release);
    ASSERT_EQ(sl.count(), 4) << "three moves and the release";
    EXPECT_DOUBLE_EQ(values(sl).back(), round_to_places(p, 2));
    // Index 2 is the third move, at the same pixel as the release. It carries the raw price, and
    // the fourth value is the same price rounded to two places.
    EXPECT_DOUBLE_EQ(values(sl)[2], p) << "moves are unrounded";
    EXPECT_DOUBLE_EQ(line.pending_sl_line->value(), p) << "the line keeps the drag price";
    // Only the release marks a side as set; the axis tag goes away with it.
    EXPECT_TRUE(line.sl_has_been_set);
    EXPECT_FALSE(line.tp_has_been_set);
    EXPECT_FALSE(line.temp_axis_label);
    EXPECT_EQ(tp.count(), 0);

    // A set side ignores drags out of the entry line; the other side draws with a new tag.
    shown.drag({1997});
    EXPECT_EQ(sl.count(), 4);
    EXPECT_FALSE(line.temp_axis_label);
    shown.drag({2004});
    // One move and the release; the first side being set does not hinder the second.
    EXPECT_EQ(tp.count(), 2);
    EXPECT_TRUE(line.tp_has_been_set);
    ASSERT_TRUE(line.pending_tp_line);

    // Both set: no tags at hover; reset clears the flags and hides the lines, which stay.
    line.reset_sl_tp_flags();
    EXPECT_FALSE(line.sl_has_been_set || line.tp_has_been_set);
    // The lines are hidden and not deleted, so the pointers stay valid after the reset.
    EXPECT_FALSE(line.pending_sl_line->isVisible());
    EXPECT_TRUE(line.pending_tp_line);
}

// A single gesture can draw both sides. 1996 reports one stop-loss move, 2005 one take-profit move
// and its release, and only the side of the release counts as set.
TEST(PendingEntryLine, CrossingTheEntryDrawsTheOtherSideAndOnlyItIsSet) {
    PendingChart shown;
    PendingEntryLine& line = *shown.line;
    QSignalSpy sl(&line, &PendingEntryLine::sl_moved);
    QSignalSpy tp(&line, &PendingEntryLine::tp_moved);
    shown.drag({1996, 2005});
    ASSERT_TRUE(line.pending_sl_line && line.pending_tp_line);
    EXPECT_NEAR(line.pending_sl_line->value(), 1996, 0.1) << "left where the crossing left it";
    EXPECT_EQ(sl.count(), 1);
    EXPECT_EQ(tp.count(), 2);
    EXPECT_FALSE(line.sl_has_been_set);
    EXPECT_TRUE(line.tp_has_been_set);
}

TEST(PendingEntryLine, ClicksAndReleasesOffTheDrawnSideSetNothing) {
    PendingChart shown;
    PendingEntryLine& line = *shown.line;
    QSignalSpy sl(&line, &PendingEntryLine::sl_moved);
    QSignalSpy tp(&line, &PendingEntryLine::tp_moved);
    const QPoint on = shown.at(40, 2000);
    shown.move(shown.at(40, 2008));
    shown.move(on);
    ASSERT_TRUE(line.label_group->isVisible());
    shown.press(on);
    // The tags are hidden by the press itself, before it is known whether a drag follows.
    EXPECT_FALSE(line.label_group->isVisible()) << "the press hides the tags";
    shown.release(on);
    // A press and release without a move is no drag: no line is made and no price reported.
    EXPECT_EQ(sl.count() + tp.count(), 0);
    EXPECT_FALSE(line.pending_sl_line || line.pending_tp_line);

    // Take-profit set; a drag to the stop side that comes back to the set side on release.
    line.tp_has_been_set = true;
    // 1996 draws the stop-loss once. 2005 is on the take-profit side, which is set and so ignored,
    // and the release there must not mark the stop-loss as set.
    shown.drag({1996, 2005});
    EXPECT_EQ(sl.count(), 1);
    EXPECT_FALSE(line.sl_has_been_set) << "released on a side the gesture did not draw";
    EXPECT_FALSE(line.temp_axis_label);
}

TEST(PendingEntryLine, PlacedLinesDraggedDirectlyReportUnroundedAndSetValueIsSilent) {
    PendingChart shown;
    PendingEntryLine& line = *shown.line;
    shown.drag({1995});
    ASSERT_TRUE(line.pending_sl_line);
    // The spy is made after the first drag, so it counts only what happens to the line already
    // placed.
    QSignalSpy sl(&line, &PendingEntryLine::sl_moved);
    line.pending_sl_line->setValue(1993);
    // A value set by the program must not signal; a receiver that writes the price back would
    // otherwise set off the next signal.
    EXPECT_EQ(sl.count(), 0);
    // Dragged across the entry, the stop line still reports as the stop.
    const QPoint from = shown.at(60, 1993);
    shown.move(from);
    shown.press(from);
    shown.move(shown.at(60, 1999));
    shown.move(shown.at(60, 2004));
    shown.release(shown.at(60, 2004));
    ASSERT_GE(sl.count(), 2);
    EXPECT_DOUBLE_EQ(values(sl).back(), line.pending_sl_line->value());
    EXPECT_NEAR(line.pending_sl_line->value(), 2004, 0.1);
    // Directly dragged lines keep their role. The entry price decides the side only for drags that
    // begin on the entry line.
    EXPECT_FALSE(line.tp_has_been_set);
}

TEST(PendingEntryLine, LabelDecimalsFollowTheEngine) {
    PendingChart shown("buy", 1.08);
    // The default view covers 1990 to 2010; the range has to include 1.0845 for the mapping there
    // and back to be precise.
    shown.set_range(0, 100, 1.07, 1.09);
    PendingEntryLine& line = *shown.line;
    shown.engine.set_price_decimals(10);
    line._update_temp_line(shown.at_price(1.0845).get());
    ASSERT_TRUE(line.temp_axis_label);
    // Ten decimals give 12 characters. Only the length and the beginning are compared, because the
    // mapped price may come out as 1.0844999999.
    EXPECT_EQ(line.temp_axis_label->toPlainText().size(), QStringLiteral("1.0845000000").size());
    EXPECT_TRUE(line.temp_axis_label->toPlainText().startsWith("1.084"));
}

}  // namespace
}  // namespace tessaro
