// The entry line of an open position: construction, hover tags, the mouse protocol and the drag
// that sets a stop-loss or take-profit (side rule, risk cap of level training, ratio, the
// position found again by its trade id).

#include "chart/entry_drag_line.h"
#include "common/engine_desk.h"
#include "lines_fixtures.h"
#include "common/test_support.h"
#include "support/ui_language.h"
#include "support/ui_text.h"

#include <QGraphicsSceneMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

using test::LinesChart;
using test::make_position;
using test::ShownLinesChart;

// Expected pens of the temporary line and its axis tag while a level is dragged. They are slightly
// transparent and differ from the opaque backgrounds of the hover tags, which ConstructionBySide
// checks separately.
const QColor SL_COLOR(200, 50, 50, 230);
const QColor TP_COLOR(50, 200, 50, 230);

// Counts the drag operations and runs them.
class CountingLine : public EntryDragLine {
public:
    using EntryDragLine::EntryDragLine;
    // Each counter rises before the base method runs, so a call counts even when the base method
    // does nothing with it. The tests read them to tell a click from a drag.
    int creates = 0, updates = 0, finalizes = 0;
    void _create_temp_line(QGraphicsSceneMouseEvent* ev) override {
        ++creates;
        EntryDragLine::_create_temp_line(ev);
    }
    void _update_temp_line(QGraphicsSceneMouseEvent* ev) override {
        ++updates;
        EntryDragLine::_update_temp_line(ev);
    }
    void _finalize_sl_tp(QGraphicsSceneMouseEvent* ev) override {
        ++finalizes;
        EntryDragLine::_finalize_sl_tp(ev);
    }
};


using test::LanguageScope;

// A shown chart with open positions and the entry line of the first one (buy 2000, lot 0.1)
// placed by the overlay (z 50).
struct EntryChart : ShownLinesChart {
    // Owned by this struct. A test that deletes the line itself must set this to null, or the
    // destructor deletes it a second time.
    CountingLine* line = nullptr;
    explicit EntryChart(std::vector<PositionRecord> positions = {make_position("buy", 2000, "a")},
                        int pos_idx = 0) {
        // The positions must be in the engine before the line is built, because the constructor
        // checks its index against the current list and throws when the index lies beyond it.
        engine.replace_positions(std::move(positions));
        line = new CountingLine(pos_idx, &chart, 2000, 0);
        chart.candle_plot()->addItem(line);
        line->setZValue(50);
    }
    // This body runs before the base class is torn down, so the line goes while the chart and its
    // scene still exist.
    ~EntryChart() { delete line; }
    // A mouse event at a price, for the drag operations called directly.
    std::unique_ptr<QGraphicsSceneMouseEvent> at_price(double price) {
        auto ev = std::make_unique<QGraphicsSceneMouseEvent>(QEvent::GraphicsSceneMouseMove);
        // The price is turned into a scene point with the range visible at the time of the call,
        // so a range change between creating and using the event would shift its price. The x of
        // 50 is arbitrary, since a horizontal line only takes the price.
        ev->setScenePos(box()->mapViewToScene(QPointF(50, price)));
        ev->setButtons(Qt::LeftButton);
        return ev;
    }
    // Does what one mouse move of a drag does: the first call creates the temporary line and then
    // updates it, later calls only update. One call yields one card, which the tests expecting a
    // single card rely on.
    void drag_op(double price) {
        auto ev = at_price(price);
        if (!line->temp_line) line->_create_temp_line(ev.get());
        line->_update_temp_line(ev.get());
    }
    // Finishes the drag without a press or release passing through the scene, so nothing here
    // depends on hit testing or pixel rounding. The temporary event lives until the full statement
    // ends, long enough for the call.
    void release_op(double price) { line->_finalize_sl_tp(at_price(price).get()); }
    void set_equity(double equity) {
        test::record_equity(desk, equity);
    }
    QPointF scene_center(QGraphicsItem* item) const { return item->sceneBoundingRect().center(); }
};

TEST(EntryDragLine, ConstructionBySide) {
    struct Row {
        const char* type;
        int pos_idx;
        QColor color;
        std::optional<bool> is_buy;
        // The arrows point to where the level lies from the entry: a buy has its stop-loss below
        // and its take-profit above, a sell the reverse.
        const char *sl, *tp;
    };
    // "BUY" must give the same line as "buy", so the case of the type does not matter. Index -1
    // has neither side: it is grey, its is_buy is empty, and it falls to the same arrows as a
    // sell.
    const Row rows[] = {
        {"buy", 0, QColor(30, 100, 200, 230), true, "SL ▼", "TP ▲"},
        {"BUY", 0, QColor(30, 100, 200, 230), true, "SL ▼", "TP ▲"},
        {"sell", 0, QColor(200, 100, 30, 230), false, "SL ▲", "TP ▼"},
        {"buy", -1, QColor(120, 120, 120, 230), std::nullopt, "SL ▲", "TP ▼"},
    };
    for (const Row& row : rows) {
        EntryChart shown({make_position(row.type, 2000, "a")}, row.pos_idx);
        EntryDragLine& line = *shown.line;
        EXPECT_EQ(line.base_color, row.color) << row.type << row.pos_idx;
        EXPECT_EQ(line.is_buy, row.is_buy);
        EXPECT_EQ(line.pen().color(), row.color);
        EXPECT_EQ(line.pen().widthF(), 1);
        EXPECT_EQ(line.pen().style(), Qt::DashLine);
        EXPECT_EQ(line.default_pen, line.pen());
        EXPECT_FALSE(line.movable());
        EXPECT_EQ(line.sl_tag->toPlainText(), row.sl);
        EXPECT_EQ(line.tp_tag->toPlainText(), row.tp);
        EXPECT_EQ(line.sl_tag->_bg_color, QColor(229, 57, 53));
        EXPECT_EQ(line.tp_tag->_bg_color, QColor(67, 160, 71));
        EXPECT_EQ(line.sl_tag->anchor(), QPointF(0.5, 0.5));
        EXPECT_EQ(line.sl_tag->font().pointSize(), 8);
        EXPECT_EQ(line.sl_tag->parentItem(), line.label_group);
        // The group hangs in the view box's child group and not under the line, so its position is
        // in chart coordinates and it does not vanish with the line by parenthood alone.
        EXPECT_EQ(line.label_group->parentItem(), shown.box()->childGroup());
        EXPECT_EQ(line.label_group->zValue(), 1200);
        EXPECT_FALSE(line.label_group->isVisible());
        EXPECT_TRUE(line.label_group->flags() & QGraphicsItem::ItemHasNoContents);
        EXPECT_EQ(line.tag_pixel_spacing, 36);
        EXPECT_FALSE(line.temp_line);
        EXPECT_TRUE(line.acceptHoverEvents());
        EXPECT_EQ(line.cursor().shape(), Qt::PointingHandCursor);
    }
    // A fresh line stands at z 1000 until the overlay lowers it.
    ShownLinesChart shown;
    shown.engine.replace_positions({make_position("buy", 2000, "a")});
    // Declared after the chart, so it is destroyed first, as in EntryChart.
    EntryDragLine line(0, &shown.chart, 2000, 0);
    EXPECT_EQ(line.zValue(), 1000);
}

TEST(EntryDragLine, IndexBeyondThePositionsFails) {
    ShownLinesChart shown;
    shown.engine.replace_positions({make_position("buy", 1, "a"), make_position("buy", 2, "b"),
                              make_position("buy", 3, "c")});
    // With three positions the last valid index is 2, so 3 is the smallest index that must be
    // refused.
    EXPECT_EQ(test::error_of([&] { EntryDragLine line(3, &shown.chart, 2000, 0); }),
              "pos_idx 3 vượt quá số positions hiện có");
    // A chart built with a null first argument counts as having no positions: index 0 already
    // fails, with the same message.
    ChartWidget no_engine(nullptr, test::bar_start());
    EXPECT_EQ(test::error_of([&] { EntryDragLine line(0, &no_engine, 2000, 0); }),
              "pos_idx 0 vượt quá số positions hiện có");
    // Shown in English, the message and the risk warning have their catalogue rows.
    LanguageScope english("en");
    // The looked-up texts already have their numbers filled in, so the translation has to carry 3,
    // 50.00 and 1995.00000 over into the English sentence.
    EXPECT_EQ(ui_text("pos_idx 3 vượt quá số positions hiện có"), "pos_idx 3 exceeds the number of available positions");
    EXPECT_EQ(ui_text("Không được vượt rủi ro tối đa 50.00 $!\nSL được đưa về mức an toàn: 1995.00000"),
              "Maximum risk 50.00 $ exceeded!\nSL moved to safe price: 1995.00000");
}

TEST(EntryDragLine, DestructionTakesTheHintTagsAlong) {
    EntryChart shown;
    // A QPointer turns null when its object is destroyed, so the test can ask about the group
    // after the delete without touching freed memory.
    const QPointer<plot::GraphicsWidget> group = shown.line->label_group;
    ASSERT_TRUE(group && group->scene());
    delete shown.line;
    // Keeps the destructor of EntryChart from deleting the line again.
    shown.line = nullptr;
    EXPECT_FALSE(group);
}

TEST(EntryDragLine, HoverShowsTheTagsOfTheMissingLevels) {
    struct Row {
        const char* what;
        std::optional<double> sl, tp;
        bool sl_shown, tp_shown;
    };
    const Row rows[] = {
        {"no levels", {}, {}, true, true},
        {"stop-loss set", 1990, {}, false, true},
        {"take-profit set", {}, 2010, true, false},
        {"both set", 1990, 2010, false, false},
    };
    for (const Row& row : rows) {
        PositionRecord pos = make_position("buy", 2000, "a");
        pos.stop_loss = row.sl;
        pos.take_profit = row.tp;
        EntryChart shown({pos});
        EntryDragLine& line = *shown.line;
        const QPoint mouse = shown.at(40, 2000);
        // The pointer first rests off the line at 2008, so the next move is a real entry onto the
        // line and triggers the hover.
        shown.move(shown.at(40, 2008));
        shown.move(mouse);
        EXPECT_EQ(line.pen().widthF(), 2.5) << row.what;
        EXPECT_EQ(line.pen().color(), QColor(30, 100, 200, 230).lighter(150));
        EXPECT_EQ(line.pen().style(), Qt::DashLine);
        // A tag is offered for a level that is still missing, so the group shows when at least one
        // is. With both 1990 and 2010 set there is nothing to offer, though the pen is still
        // highlighted.
        EXPECT_EQ(line.label_group->isVisible(), row.sl_shown || row.tp_shown) << row.what;
        // Qt reports the children of a hidden item as hidden too, so checking the single tags
        // would say nothing here.
        if (!line.label_group->isVisible()) continue;
        EXPECT_EQ(line.sl_tag->isVisible(), row.sl_shown) << row.what;
        EXPECT_EQ(line.tp_tag->isVisible(), row.tp_shown) << row.what;
        // Both positions are checked even when one tag is hidden: a lone tag stays on its own
        // side, 36 px from the pointer, and does not move to the middle. The one pixel of
        // tolerance absorbs rounding.
        EXPECT_NEAR(shown.scene_center(line.sl_tag).x(), mouse.x() - 36, 1) << row.what;
        EXPECT_NEAR(shown.scene_center(line.tp_tag).x(), mouse.x() + 36, 1) << row.what;
        EXPECT_NEAR(shown.scene_center(line.sl_tag).y(), shown.box()->mapViewToScene(QPointF(0, 2000)).y(), 1);
    }
}

TEST(EntryDragLine, HintTagsKeepTheirPixelDistanceAndLeavingRestoresTheLine) {
    EntryChart shown;
    EntryDragLine& line = *shown.line;
    shown.move(shown.at(40, 2008));
    shown.move(shown.at(40, 2000));
    // The group's x is a chart coordinate, so it has to be mapped to the scene before it can be
    // compared with pixels. It is taken before the zoom as the reference.
    const QPointF hover_point = shown.box()->mapViewToScene(QPointF(line.label_group->pos().x(), 2000));
    // Zoomed in twice along x: still 36 px on each side of the hover point.
    shown.set_range(10, 60, 1990, 2010);
    const QPointF moved = shown.box()->mapViewToScene(QPointF(line.label_group->pos().x(), 2000));
    // Proves that the zoom really moved the hover point on screen. Otherwise the two distance
    // checks below would pass without any repositioning.
    EXPECT_NE(moved.x(), hover_point.x());
    EXPECT_NEAR(shown.scene_center(line.sl_tag).x(), moved.x() - 36, 1);
    EXPECT_NEAR(shown.scene_center(line.tp_tag).x(), moved.x() + 36, 1);

    shown.move(shown.at(40, 2008));
    EXPECT_EQ(line.pen(), line.default_pen);
    EXPECT_FALSE(line.label_group->isVisible());
}

TEST(EntryDragLine, HoverOnALineOfNoPositionShowsNoTags) {
    // A negative index is no position: never the last one of the list.
    EntryChart shown({make_position("buy", 2000, "a")}, -1);
    shown.move(shown.at(40, 2008));
    shown.move(shown.at(40, 2000));
    // The wider pen shows that the hover did reach the line, so the hidden group below is a
    // decision and not a missed event.
    EXPECT_EQ(shown.line->pen().widthF(), 2.5);
    EXPECT_FALSE(shown.line->label_group->isVisible());
}

TEST(EntryDragLine, ClickWithoutMoveSlowsRestoresAndRebuildsOnce) {
    EntryChart shown;
    LinesChart& chart = shown.chart;
    const QPoint on = shown.at(40, 2000);
    shown.move(shown.at(40, 2008));
    shown.move(on);
    ASSERT_TRUE(shown.line->label_group->isVisible());
    shown.press(on);
    EXPECT_FALSE(shown.line->label_group->isVisible()) << "the press hides the tags";
    // The scene sends later mouse events to its grabber, so a drag keeps reaching the line after
    // the pointer has left it.
    EXPECT_EQ(chart.plot_widget()->plotScene()->mouseGrabberItem(), shown.line);
    shown.release(on);
    // The press begins the slowdown and the release ends it, even when no drag took place in
    // between.
    EXPECT_EQ(chart.slowdown, (std::vector<QString>{"begin", "end"}));
    EXPECT_EQ(shown.line->creates, 0);
    EXPECT_EQ(shown.line->finalizes, 0);
    EXPECT_EQ(chart.sl_tp_rebuilds, 0) << "after the event, not inside it";
    // The rebuild is queued, so the count stays at 0 until the event loop runs here.
    QApplication::processEvents();
    EXPECT_EQ(chart.sl_tp_rebuilds, 1);
    EXPECT_FALSE(shown.engine.positions()[0].stop_loss);
    EXPECT_FALSE(shown.engine.positions()[0].take_profit);
}

TEST(EntryDragLine, DragMakesOneTemporaryLineAndWritesOnRelease) {
    EntryChart shown;
    LinesChart& chart = shown.chart;
    CountingLine& line = *shown.line;
    const QPoint on = shown.at(40, 2000);
    shown.move(on);
    shown.press(on);
    // The first move of the drag already goes below the entry of a buy, which is the stop-loss
    // side.
    shown.move(shown.at(40, 1997));
    ASSERT_TRUE(line.temp_line);
    EXPECT_EQ(line.temp_line->pen().color(), SL_COLOR);
    EXPECT_EQ(line.temp_axis_label->_bg_color, SL_COLOR);
    EXPECT_EQ(chart.dragging(), "sl");
    EXPECT_EQ(chart.dragging_pos_idx(), 0);
    // Crossing the entry turns line, tag and card to the take-profit side.
    shown.move(shown.at(40, 2004));
    EXPECT_EQ(line.creates, 1);
    // Two moves give one creation and two updates, so the first move both creates the line and
    // updates it.
    EXPECT_EQ(line.updates, 2);
    EXPECT_EQ(line.temp_line->pen().color(), TP_COLOR);
    EXPECT_EQ(line.temp_line->pen().widthF(), 2);
    EXPECT_EQ(line.temp_line->pen().style(), Qt::DashLine);
    EXPECT_EQ(line.temp_line->zValue(), 1000);
    EXPECT_FALSE(line.temp_line->movable());
    EXPECT_EQ(line.temp_axis_label->_bg_color, TP_COLOR);
    EXPECT_EQ(line.temp_axis_label->parentItem(), chart.price_axis());
    EXPECT_EQ(line.temp_axis_label->zValue(), 1100);
    // Each of the two moves asked for its own card, and the kind follows the side the pointer was
    // on at that moment.
    ASSERT_EQ(chart.cards.size(), 2u);
    EXPECT_EQ(chart.cards[0].kind, "sl");
    EXPECT_EQ(chart.cards[1].kind, "tp");
    EXPECT_EQ(chart.dragging(), "tp");
    // The mouse stands on a whole pixel, so the price under it may differ slightly from 2004. The
    // expectation is read back from that same pixel.
    const double price = shown.price_at(shown.at(40, 2004));
    EXPECT_EQ(line.temp_line->value(), price);
    // The tag reads the symbol's two decimals and stands at its price on the axis.
    EXPECT_EQ(line.temp_axis_label->toPlainText(), QString::number(price, 'f', 2));
    const double height = chart.price_axis()->boundingRect().height();
    // The visible range runs from 1990 to 2010 and the axis counts from the top. A price near 2004
    // gives 1 - 14 / 20 = 0.3, so the tag stands about 30 percent down the axis.
    EXPECT_EQ(line.temp_axis_label->pos(), QPointF(2, (1 - (price - 1990) / 20) * height));

    // Watches the temporary line without owning it, so its deletion on release can be seen.
    const QPointer<plot::InfiniteLine> temp = line.temp_line;
    // The motion hub hides the card on every move outside a drag (the first move of a drag
    // included, before the drag state is set): from here on only the release may hide it.
    chart.card_hides = 0;
    shown.release(shown.at(40, 2004));
    EXPECT_EQ(line.finalizes, 1);
    EXPECT_FALSE(temp) << "removed and deleted";
    EXPECT_FALSE(line.temp_axis_label);
    EXPECT_FALSE(chart.dragging());
    EXPECT_FALSE(chart.dragging_pos_idx());
    EXPECT_EQ(chart.card_hides, 1);
    EXPECT_EQ(chart.slowdown, (std::vector<QString>{"begin", "end"}));
    const PositionRecord& pos = shown.engine.positions()[0];
    EXPECT_FALSE(pos.stop_loss) << "only the release point decides";
    ASSERT_TRUE(pos.take_profit);
    EXPECT_NEAR(*pos.take_profit, price, 1e-9);
    QApplication::processEvents();
    // A drag that stored a level leads to two rebuilds once the queue has run, where the plain
    // click above leads to one.
    EXPECT_EQ(chart.sl_tp_rebuilds, 2);
}

TEST(EntryDragLine, DoubleClickAsksTheChartToClose) {
    for (const int pos_idx : {0, -1}) {
        EntryChart shown({make_position("buy", 2000, "a")}, pos_idx);
        const QPoint on = shown.at(40, 2000);
        shown.move(on);
        shown.double_click(on);
        // A line of no position closes nothing.
        EXPECT_EQ(shown.chart.double_clicks, pos_idx < 0 ? std::vector<int>{} : std::vector<int>{0});
        // Guards front() and back() below, which are undefined on an empty vector. For index -1 it
        // also shows that the empty close list does not come from a click that missed.
        ASSERT_FALSE(shown.chart.slowdown.empty()) << "the double click never reached the line";
        // Only the two ends are checked, so the test does not fix how many begin and end pairs a
        // double click produces.
        EXPECT_EQ(shown.chart.slowdown.front(), "begin");
        EXPECT_EQ(shown.chart.slowdown.back(), "end");
    }
}

TEST(EntryDragLine, RightButtonGoesToTheLayerOnly) {
    EntryChart shown;
    const QPoint on = shown.at(40, 2000);
    shown.move(on);
    shown.press(on, Qt::RightButton);
    // The same motion with the left button would start a drag; here it must create nothing and
    // never begin the slowdown.
    shown.move(shown.at(40, 1995));
    shown.release(shown.at(40, 1995), Qt::RightButton);
    EXPECT_TRUE(shown.chart.slowdown.empty());
    EXPECT_EQ(shown.line->creates, 0);
    EXPECT_FALSE(shown.line->temp_line);
}

TEST(EntryDragLine, ReleaseSideDecidesTheField) {
    struct Row {
        const char* type;
        double release;
        bool stop_loss;
    };
    // A release exactly at the entry of 2000 counts as take-profit for both sides: a stop-loss has
    // to lie strictly on the losing side, below for a buy and above for a sell.
    const Row rows[] = {
        {"buy", 1995, true},  {"buy", 2005, false}, {"buy", 2000, false},
        {"sell", 2005, true}, {"sell", 1995, false}, {"sell", 2000, false},
        {"buy", 1500, true},  // far below the visible range
    };
    for (const Row& row : rows) {
        EntryChart shown({make_position(row.type, 2000, "a")});
        shown.drag_op(row.release);
        shown.release_op(row.release);
        const PositionRecord& pos = shown.engine.positions()[0];
        // Picks the field the row expects to be written and the opposite one, which must stay
        // empty.
        const std::optional<double>& written = row.stop_loss ? pos.stop_loss : pos.take_profit;
        const std::optional<double>& other = row.stop_loss ? pos.take_profit : pos.stop_loss;
        ASSERT_TRUE(written) << row.type << " " << row.release;
        EXPECT_EQ(*written, row.release) << row.type << " " << row.release;
        EXPECT_FALSE(other);
    }
}

TEST(EntryDragLine, RiskCapOfLevelTraining) {
    struct Row {
        const char* what;
        bool training, challenge;
        std::optional<double> risk;
        std::optional<double> equity;  // none: no snapshot
        double drag;
        double expected;  // where the line stands and what the release stores
        bool warned;
    };
    // The cap needs training on, challenge off, a risk amount, an equity above 0 and a drag to the
    // stop-loss side; the uncapped rows take away one of these or stay within the risk. One price
    // unit is worth 10 $ here, so a risk of 50 allows 5 units: 1990.5 would lose 95 and is moved
    // to 1995, while 1995 itself is still allowed without a warning.
    const Row rows[] = {
        {"capped", true, false, 50, 1000, 1990.5, 1995, true},
        {"within the risk", true, false, 50, 1000, 1997, 1997, false},
        {"exactly the risk", true, false, 50, 1000, 1995, 1995, false},
        {"challenge on", true, true, 50, 1000, 1990.5, 1990.5, false},
        {"training off", false, false, 50, 1000, 1990.5, 1990.5, false},
        {"no risk", true, false, {}, 1000, 1990.5, 1990.5, false},
        {"equity 0", true, false, 50, 0, 1990.5, 1990.5, false},
        {"no equity snapshot", true, false, 50, {}, 1990.5, 1990.5, false},
        {"take-profit", true, false, 50, 1000, 2009.5, 2009.5, false},
    };
    for (const Row& row : rows) {
        PositionRecord pos = make_position("buy", 2000, "a");
        pos.initial_risk_usd = row.risk;
        EntryChart shown({pos});
        shown.host.training = row.training;
        shown.host.challenge = row.challenge;
        // A row without equity records no snapshot at all, which is a different case from a
        // recorded equity of 0. Neither applies the cap.
        if (row.equity) shown.set_equity(*row.equity);
        shown.drag_op(row.drag);
        EXPECT_DOUBLE_EQ(shown.line->temp_line->value(), row.expected) << row.what;
        ASSERT_EQ(shown.chart.cards.size(), 1u);
        const test::CardCall& card = shown.chart.cards[0];
        EXPECT_DOUBLE_EQ(card.y, row.expected) << row.what;
        // The card's profit follows the capped price, not the pointer: the first row shows (1995 -
        // 2000) * 10 = -50 and not -95.
        EXPECT_DOUBLE_EQ(card.pl, (row.expected - 2000) * 10) << row.what;
        EXPECT_EQ(card.warning.has_value(), row.warned) << row.what;
        // The release passes the raw pointer price again, so the cap must also be applied when the
        // level is stored and not only while it is drawn.
        shown.release_op(row.drag);
        const PositionRecord& after = shown.engine.positions()[0];
        EXPECT_DOUBLE_EQ(row.drag < 2000 ? *after.stop_loss : *after.take_profit, row.expected) << row.what;
    }
}

TEST(EntryDragLine, RiskCapWarningInBothLanguages) {
    PositionRecord pos = make_position("buy", 2000, "a");
    pos.initial_risk_usd = 50;
    // The expected amount comes from an engine's own converter, so the test does not depend on how
    // money is formatted. The temporary chart lasts until the end of this statement.
    const QString risk = ShownLinesChart().engine.converter->format(50);
    for (const char* language : {"vi", "en"}) {
        // Opened before the chart is built and closed after it is gone, so the whole drag runs in
        // this language.
        LanguageScope scope(language);
        EntryChart shown({pos});
        shown.host.training = true;
        shown.set_equity(1000);
        // 1980 would lose 200 $ against a risk of 50, so the cap applies and the warning names
        // 1995. The warning prints five decimals, unlike the axis tag with its two.
        shown.drag_op(1980);
        ASSERT_EQ(shown.chart.cards.size(), 1u);
        const QString expected = std::string(language) == "vi"
                                     ? "Không được vượt rủi ro tối đa " + risk + "!\nSL được đưa về mức an toàn: 1995.00000"
                                     : "Maximum risk " + risk + " exceeded!\nSL moved to safe price: 1995.00000";
        EXPECT_EQ(shown.chart.cards[0].warning, expected) << language;
    }
    // The main window's converter gives the risk text when it has one.
    CurrencyConverter display;
    // Built after the converter it points to, so the pointer set below stays valid for the chart's
    // whole life.
    EntryChart shown({pos});
    shown.host.training = true;
    shown.host.display_converter = &display;
    shown.set_equity(1000);
    shown.drag_op(1980);
    EXPECT_TRUE(shown.chart.cards[0].warning->contains(display.format(50)));
}

TEST(EntryDragLine, RewardToRiskRatio) {
    struct Row {
        const char* what;
        std::optional<double> sl, tp;
        double drag;
        std::optional<double> ratio;
    };
    // The ratio is the take-profit distance divided by the stop-loss distance from the entry, with
    // the dragged price standing in for its own level: 10 / 5 = 2.0 and 6 / 4 = 1.5. A stop at
    // 2001 on a buy from 2000 risks nothing, so there is no ratio, just as when the other level is
    // missing.
    const Row rows[] = {
        {"stop-loss drag without take-profit", {}, {}, 1995, {}},
        {"stop-loss drag with take-profit", {}, 2010, 1995, 2.0},
        {"take-profit drag with stop-loss", 1996, {}, 2006, 1.5},
        {"take-profit drag without stop-loss", {}, {}, 2006, {}},
        {"stop on the winning side", 2001, {}, 2006, {}},
    };
    for (const Row& row : rows) {
        PositionRecord pos = make_position("buy", 2000, "a");
        pos.stop_loss = row.sl;
        pos.take_profit = row.tp;
        EntryChart shown({pos});
        shown.drag_op(row.drag);
        ASSERT_EQ(shown.chart.cards.size(), 1u);
        // Must stop the test on a mismatch, because the ratio is dereferenced below whenever the
        // row expects one.
        ASSERT_EQ(shown.chart.cards[0].ratio.has_value(), row.ratio.has_value()) << row.what;
        if (row.ratio) {
            EXPECT_NEAR(*shown.chart.cards[0].ratio, *row.ratio, 1e-9) << row.what;
        }
    }
}

TEST(EntryDragLine, ReleaseWritesToTheDraggedTradeWhereverItMoved) {
    // The second position's line is held when the first one closes: its trade takes the level
    // at its new index, and nothing else changes.
    EntryChart shown({make_position("buy", 1990, "first"), make_position("buy", 2000, "second")}, 1);
    const QPoint on = shown.at(40, 2000);
    shown.move(on);
    shown.press(on);
    shown.move(shown.at(40, 1996));
    // Removing the first position while the button is held shifts "second" from index 1 to 0, so
    // the index the line was built with no longer points to it.
    test::drop_position(shown.engine, 0);
    shown.move(shown.at(40, 1995));
    // The next move has looked the trade up again and reports its new index.
    EXPECT_EQ(shown.chart.dragging_pos_idx(), 0);
    shown.release(shown.at(40, 1995));
    ASSERT_EQ(shown.engine.positions().size(), 1u);
    ASSERT_TRUE(shown.engine.positions()[0].stop_loss);
    // The tolerance covers the whole-pixel position of the mouse, as the expected price is written
    // out here and not read back from the pixel.
    EXPECT_NEAR(*shown.engine.positions()[0].stop_loss, 1995, 0.05);

    // The held trade itself closed: nothing is written, and the drag state is cleared.
    EntryChart gone({make_position("buy", 2000, "held"), make_position("buy", 2000, "other")}, 0);
    gone.move(gone.at(40, 2000));
    gone.press(gone.at(40, 2000));
    gone.move(gone.at(40, 1996));
    // "other" now sits at index 0 with the same side and entry as the closed trade. A write by
    // index would land on it unnoticed, so only the trade id can tell the two apart.
    test::drop_position(gone.engine, 0);
    gone.move(gone.at(40, 1995));
    gone.release(gone.at(40, 1995));
    // The position read here is "other", the one left in the list.
    EXPECT_FALSE(gone.engine.positions()[0].stop_loss);
    EXPECT_FALSE(gone.engine.positions()[0].take_profit);
    EXPECT_FALSE(gone.chart.dragging());
    EXPECT_FALSE(gone.line->temp_line);
    // The slowdown begun by the press is ended even though the trade is gone; otherwise the chart
    // would stay slowed.
    EXPECT_EQ(gone.chart.slowdown.back(), "end");
}

}  // namespace
}  // namespace tessaro
