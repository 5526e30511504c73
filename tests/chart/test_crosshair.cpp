// The crosshair, its axis tags, the motion hub and the follower crosshair.

#include "chart/chart_counters.h"
#include "chart/crosshair_p.h"
#include "common/desk_seam.h"
#include "crosshair_fixture.h"
#include "platform/plot/types.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QGraphicsScene>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using test::ShownCrosshairChart;

// The two box colours of the axis tags, used by the pointer tests and the follower tests alike. A
// flat candle counts as rising.
const QColor RISING(34, 139, 34, 200);
const QColor FALLING(178, 34, 34, 200);

// Each tag is a box and a text that are shown and hidden separately, so all four items are
// checked.
bool tags_hidden(const ChartWidget& c) {
    return !c.time_axis()->cross_time_bg->isVisible() && !c.time_axis()->cross_time_label->isVisible() &&
           !c.price_axis()->cross_price_bg->isVisible() && !c.price_axis()->cross_price_label->isVisible();
}
// True when none of the nine items is visible. A false result says no more than that at least one
// is, so tests for a shown crosshair check the items by name.
bool all_hidden(const ChartWidget& c) {
    return !c.v_line()->isVisible() && !c.h_line()->isVisible() && tags_hidden(c) && !c.measure_bg()->isVisible() &&
           !c.measure_line()->isVisible() && !c.measure_label()->isVisible();
}

// A half goes to the even neighbour: 4.5 gives 4, but 5.5 gives 6. The result isn't limited to
// existing bars, as -0.6 gives -1, so a caller has to check the range itself.
TEST(CrosshairTexts, BarIndexRoundsHalvesToEven) {
    const std::pair<double, long long> rows[] = {{4.5, 4}, {5.5, 6}, {-0.4, 0}, {-0.6, -1}, {2.5, 2},
                                                 {3.5, 4}, {2.4999, 2}, {2.6, 3}, {0.5, 0}, {-1.5, -2}};
    for (const auto& [x, idx] : rows) EXPECT_EQ(detail::nearest_bar(x), idx) << x;
    // NaN and infinity have no nearest whole number and get a marker of their own instead of an
    // index.
    EXPECT_EQ(detail::nearest_bar(NAN), detail::NO_BAR);
    EXPECT_EQ(detail::nearest_bar(INFINITY), detail::NO_BAR);
}

// Rounds to five decimals, so 1.234567 becomes 1.23457, and then drops zeros behind the point.
// Zeros in front of it stay: 2000 remains "2000".
TEST(CrosshairTexts, PriceHasFiveDecimalsWithoutTrailingZeros) {
    const std::pair<double, const char*> rows[] = {{1.234567, "1.23457"}, {2000, "2000"}, {0, "0"},
                                                   {0.1, "0.1"},          {1.234, "1.234"}, {1950.5, "1950.5"},
                                                   {1.2345, "1.2345"},    {-3.25, "-3.25"}};
    for (const auto& [price, text] : rows) EXPECT_EQ(detail::crosshair_price_text(price), text) << price;
    // The seconds are cut off, not rounded: 14:30:59 shows as 14:30.
    EXPECT_EQ(detail::crosshair_time_text(DateTime::from_fields(2024, 3, 5, 14, 30, 59)), "2024-03-05 14:30");
}

// The items exist as soon as the chart is shown and are merely hidden, so a pointer move has
// nothing to create. MotionHub checks the same by counting the scene's items.
TEST(CrosshairItems, AreMadeOnceHiddenAndIgnoredByTheRange) {
    ShownCrosshairChart s;
    ChartWidget& c = *s.chart;
    ASSERT_TRUE(c.v_line() && c.h_line() && c.measure_line() && c.measure_bg() && c.measure_label());
    EXPECT_TRUE(all_hidden(c));
    EXPECT_DOUBLE_EQ(c.v_line()->angle(), 90);
    EXPECT_DOUBLE_EQ(c.h_line()->angle(), 0);
    EXPECT_FALSE(c.v_line()->movable());
    EXPECT_EQ(c.v_line()->pen().color(), QColor("gray"));
    EXPECT_EQ(c.v_line()->pen().style(), Qt::DashLine);
    EXPECT_EQ(c.measure_color(), QColor(30, 144, 255, 255));
    // The same blue as the lines with an alpha of 30, so the candles show through the measured
    // area.
    EXPECT_EQ(c.measure_bg_color(), QColor(30, 144, 255, 30));
    EXPECT_EQ(c.measure_bg()->brush().color(), QColor(30, 144, 255, 30));
    EXPECT_DOUBLE_EQ(c.measure_bg()->pen().widthF(), 2);
    EXPECT_DOUBLE_EQ(c.measure_line()->pen().widthF(), 2.5);
    EXPECT_EQ(c.measure_label()->color(), QColor("#A0A0A0"));
    EXPECT_EQ(c.measure_label()->anchor(), QPointF(0.5, 0.5));
    EXPECT_TRUE(c.measure_label()->font().bold());
    EXPECT_EQ(c.measure_label()->font().pointSize(), 10);
    // The label lies one step above the area, which would otherwise be free to cover its text.
    EXPECT_DOUBLE_EQ(c.measure_bg()->zValue(), 100);
    EXPECT_DOUBLE_EQ(c.measure_label()->zValue(), 101);
    // The mark keeps these items out of the range computation. Without it, an automatic range
    // could follow the crosshair and shift the chart under the pointer.
    for (QGraphicsItem* item : std::initializer_list<QGraphicsItem*>{c.v_line(), c.h_line(), c.measure_line(), c.measure_bg(),
                                                                     c.measure_label()})
        EXPECT_TRUE(item->data(plot::detail::IGNORE_BOUNDS_KEY).toBool());
    // The tags are top-level scene items in viewport pixels.
    QGraphicsScene* scene = c.plot_widget()->plotScene();
    const std::initializer_list<QGraphicsItem*> tags{c.time_axis()->cross_time_bg, c.time_axis()->cross_time_label,
                                                     c.price_axis()->cross_price_bg, c.price_axis()->cross_price_label};
    for (QGraphicsItem* tag : tags) {
        EXPECT_EQ(tag->scene(), scene);
        // Without a parent a tag isn't clipped or moved by the view box, so it can be drawn over
        // the axes outside it.
        EXPECT_EQ(tag->parentItem(), nullptr);
    }
}

// Returns the new state of the mode. Switching on changes the cursor at once but draws nothing;
// switching off hides the whole crosshair at once and drops a running measurement with its start
// point.
TEST(CrosshairForce, TogglesTheModeAndTheCrossCursor) {
    ShownCrosshairChart s;
    ChartWidget& c = *s.chart;
    EXPECT_TRUE(c.toggle_crosshair_force());
    EXPECT_EQ(c.plot_widget()->cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(all_hidden(c));  // nothing until the next move
    c.update_crosshair(s.scene_at(5, 100), {});
    // The start is in bar and price units, while update_crosshair takes scene coordinates. The
    // measured area is drawn by the next move.
    c.begin_measuring(QPointF(2, 95));
    c.update_crosshair(s.scene_at(6, 101), {});
    EXPECT_TRUE(c.v_line()->isVisible() && c.measure_bg()->isVisible());
    EXPECT_FALSE(c.toggle_crosshair_force());
    EXPECT_EQ(c.plot_widget()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(all_hidden(c));
    EXPECT_FALSE(c.is_measuring());
    EXPECT_FALSE(c.measure_start_pos());
}

// The lines stand at the exact pointer position, while the tag's time and colour come from the
// nearest bar. At 6.1 the vertical line is at 6.1 and the tag shows bar 6.
TEST(Crosshair, FollowsThePointerWithTagsColouredByTheCandle) {
    ShownCrosshairChart s;
    ChartWidget& c = *s.chart;
    c.toggle_crosshair_force();
    const QRectF area = s.box()->sceneBoundingRect();
    struct Row {
        double x;
        QColor box;
        const char* time;
    };
    // Bar 5 rises, 6 falls, 7 is flat; 4.5 is bar 4 (flat), 5.5 bar 6; 22 is beyond the bars.
    const Row rows[] = {{5.2, RISING, "2024-03-04 00:05"}, {6.1, FALLING, "2024-03-04 00:06"},
                        {7.0, RISING, "2024-03-04 00:07"}, {4.5, RISING, "2024-03-04 00:04"},
                        {5.5, FALLING, "2024-03-04 00:06"}, {22.0, RISING, ""}};
    for (const Row& row : rows) {
        const double y = 101.25;
        // The second argument is the default value throughout this test; the position alone
        // decides the result.
        c.update_crosshair(s.scene_at(row.x, y), {});
        EXPECT_TRUE(c.v_line()->isVisible() && c.h_line()->isVisible()) << row.x;
        EXPECT_NEAR(c.v_line()->value(), row.x, 1e-6);
        EXPECT_NEAR(c.h_line()->value(), y, 1e-6);
        EXPECT_EQ(c.price_axis()->cross_price_bg->brush().color(), row.box) << row.x;
        EXPECT_EQ(c.price_axis()->cross_price_label->brush().color(), QColor("white"));
        // Compared with the line's own value and not with y, since the way to scene coordinates
        // and back can leave a tiny difference.
        EXPECT_EQ(c.price_axis()->cross_price_label->text(), detail::crosshair_price_text(c.h_line()->value()));
        EXPECT_TRUE(c.price_axis()->cross_price_label->isVisible());
        // Beyond the last bar there is no time to show, so this tag disappears. The price tag
        // stays and falls back to the rising colour.
        EXPECT_EQ(c.time_axis()->cross_time_label->isVisible(), *row.time != 0) << row.x;
        if (*row.time) {
            EXPECT_EQ(c.time_axis()->cross_time_label->text(), row.time);
            EXPECT_EQ(c.time_axis()->cross_time_bg->brush().color(), row.box);
        }
    }
    // Geometry of both tags for the last position inside the bars.
    const double x = 6.3, y = 97.5;
    c.update_crosshair(s.scene_at(x, y), {});
    // The view spans 25 bars and prices from 90 to 110. Bar 6.3 lies 6.3 / 25 = 0.252 of the width
    // from the left. Scene y grows downwards, so price 97.5 lies 1 - 7.5 / 20 = 0.625 of the
    // height below the top.
    const double px = area.left() + (c.v_line()->value() - 0) / 25 * area.width();
    const double py = area.top() + (1 - (c.h_line()->value() - 90) / 20) * area.height();
    // Text sizes depend on the fonts of the machine, so they are read from the items and not
    // written as numbers.
    const QRectF t = c.time_axis()->cross_time_label->boundingRect();
    const QRectF p = c.price_axis()->cross_price_label->boundingRect();
    const auto near_rect = [](QRectF a, QRectF b) {
        return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6 &&
               std::abs(a.width() - b.width()) < 1e-6 && std::abs(a.height() - b.height()) < 1e-6;
    };
    // The box is centred on the line, starts 3 pixels below the view and leaves 6 pixels on both
    // sides of the text. The text starts 2 pixels below the box's top edge, hence the 5 below.
    EXPECT_TRUE(near_rect(c.time_axis()->cross_time_bg->rect(),
                          QRectF(px - t.width() / 2 - 6, area.bottom() + 3, t.width() + 12, t.height() + 4)));
    EXPECT_NEAR(c.time_axis()->cross_time_label->pos().x(), px - t.width() / 2, 1e-6);
    EXPECT_NEAR(c.time_axis()->cross_time_label->pos().y(), area.bottom() + 5, 1e-6);
    EXPECT_TRUE(near_rect(c.price_axis()->cross_price_bg->rect(),
                          QRectF(area.right() + 5, py - p.height() / 2 - 2, p.width() + 12, p.height() + 4)));
    // The box starts 5 pixels right of the view and the text 6 pixels further, which makes 11.
    EXPECT_NEAR(c.price_axis()->cross_price_label->pos().x(), area.right() + 11, 1e-6);
    EXPECT_NEAR(c.price_axis()->cross_price_label->pos().y(), py - p.height() / 2, 1e-6);
}

TEST(Crosshair, HiddenWithoutTheForcedModeAndNoTimesInTheFundChallenge) {
    ShownCrosshairChart s;
    ChartWidget& c = *s.chart;
    // Shown by hand first, so that the update has to hide them; items that were hidden from the
    // start would prove nothing.
    c.v_line()->show();
    c.time_axis()->cross_time_bg->show();
    c.update_crosshair(s.scene_at(5, 100), {});
    EXPECT_TRUE(all_hidden(c));

    c.toggle_crosshair_force();
    // Set while the chart is running: the flag takes effect with the next update and removes the
    // time but not the price.
    s.host.fund = true;
    c.update_crosshair(s.scene_at(5, 100), {});
    EXPECT_FALSE(c.time_axis()->cross_time_label->isVisible());
    EXPECT_TRUE(c.price_axis()->cross_price_label->isVisible());

    // No bars: no time, a green box, the price still shown.
    s.host.fund = false;
    c.set_plot_data(nullptr);
    c.update_crosshair(s.scene_at(6, 100), {});
    EXPECT_FALSE(c.time_axis()->cross_time_label->isVisible());
    EXPECT_EQ(c.price_axis()->cross_price_bg->brush().color(), RISING);
    // A frame without any columns is not null, so a null check isn't enough before a column is
    // looked up.
    c.set_plot_data(frame::Frame::make({}));
    c.update_crosshair(s.scene_at(6, 100), {});
    EXPECT_FALSE(c.time_axis()->cross_time_label->isVisible());
}

// Outside the view the crosshair normally goes away, but a running measurement keeps both on
// screen, so dragging past the edge doesn't lose it.
TEST(Crosshair, OutsideTheViewHidesUnlessMeasuring) {
    ShownCrosshairChart s;
    ChartWidget& c = *s.chart;
    c.toggle_crosshair_force();
    c.update_crosshair(s.scene_at(5, 100), {});
    // 20 pixels right of the view's right edge and 50 below its top, which is over the price axis.
    const QPointF over_axis = s.box()->sceneBoundingRect().topRight() + QPointF(20, 50);
    c.begin_measuring(QPointF(2, 95));
    c.update_crosshair(s.scene_at(6, 101), {});
    c.update_crosshair(over_axis, {});
    EXPECT_TRUE(c.v_line()->isVisible() && c.measure_bg()->isVisible() && c.is_measuring());
    c.end_measuring();
    // The same point as before; what has changed is that no measurement is running any more.
    c.update_crosshair(over_axis, {});
    EXPECT_TRUE(all_hidden(c));
}

// Calls the tag code directly, so the forced mode isn't needed. An empty text hides that tag's box
// together with its text and leaves the other tag as it should be for its own text.
TEST(CrosshairTags, EmptyTextsAndEmptyRangesHideTheirTagOnly) {
    ShownCrosshairChart s;
    ChartWidget& c = *s.chart;
    c.update_crosshair_labels(5, 100, "", "100");
    EXPECT_FALSE(c.time_axis()->cross_time_label->isVisible() || c.time_axis()->cross_time_bg->isVisible());
    EXPECT_TRUE(c.price_axis()->cross_price_label->isVisible() && c.price_axis()->cross_price_bg->isVisible());
    // The time tag was hidden by the call before, so this also shows that a hidden tag comes back.
    c.update_crosshair_labels(5, 100, "2024-03-04 00:05", "");
    EXPECT_TRUE(c.time_axis()->cross_time_label->isVisible() && c.time_axis()->cross_time_bg->isVisible());
    EXPECT_FALSE(c.price_axis()->cross_price_label->isVisible() || c.price_axis()->cross_price_bg->isVisible());
    // A tag whose axis has no text item is hidden through the box alone.
    const QRectF left_edge = s.box()->sceneBoundingRect();
    // At bar 0 the tag is centred on the left edge of the view, so half the text plus 6 pixels
    // stick out. For a text 100 pixels wide the box begins 56 pixels left of the edge.
    c.update_crosshair_labels(0, 100, "2024-03-04 00:00", "100");
    const double w = c.time_axis()->cross_time_label->boundingRect().width();
    EXPECT_NEAR(c.time_axis()->cross_time_bg->rect().left(), left_edge.left() - w / 2 - 6, 1e-6);  // not clamped
}

// ---- motion hub ----

class HubChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    // Holds the order of target lookups and hide calls. Shown cards go to tips instead and leave
    // no entry here.
    std::vector<QString> calls;
    // What the lookup hands back: the index of a position and the name of its level. Both empty
    // means that no line is within reach.
    std::pair<std::optional<int>, std::optional<QString>> target;
    struct Tip {
        double y, pl;
        std::optional<double> rr;
        QString kind;
    };
    std::vector<Tip> tips;

    void _hide_sl_tp_hover_card() override { calls.push_back("hide_card"); }
    // Replaces the search around the pointer, so a test picks the hovered line itself and the
    // pointer's height doesn't matter.
    std::pair<std::optional<int>, std::optional<QString>> _sl_tp_hover_target(plot::ViewBox*, QPointF,
                                                                              double) override {
        calls.push_back("target");
        return target;
    }
    // A buy of one unit: the P/L is the price minus 100.
    double _pl_at_price(const PositionRecord&, double price) override { return price - 100; }
    // Stores the values instead of showing a card. A missing kind is stored as an empty string.
    void update_sl_tp_tooltip(double y, double pl, std::optional<double> rr, std::optional<QString>,
                              std::optional<QString> kind) override {
        tips.push_back({y, pl, rr, kind.value_or(QString())});
    }
};

// A master chart that is shown and has a desk, ready for real mouse moves. The members are
// destroyed from the bottom up, so the chart goes before the desk and the host it uses.
struct ShownHub {
    test::CrossHost host;
    TradingDesk desk{QStringLiteral("XAUUSD")};
    // Initialised from the desk, so it has to be declared after it.
    TradingSystem& trading = test::engine_of(desk);
    std::unique_ptr<HubChart> chart;
    ShownHub() {
        auto bars = test::make_bars(20);
        chart = std::make_unique<HubChart>(bars, test::bar_start(), QStringLiteral("M1"), &desk, &host);
        chart->set_plot_data(bars);
        chart->set_master(true);
        chart->resize(900, 600);
        chart->show();
        QApplication::processEvents();
        // Set after the chart is shown and laid out, so the layout can't change the range again.
        // The 20 bars end at index 19, which leaves empty space up to 25 for the moves beyond the
        // last bar.
        test::set_view_range(chart->candle_plot()->getViewBox(), plot::Range{0, 25}, plot::Range{90, 110});
        QApplication::processEvents();
    }
    // Goes from bar and price through the scene to viewport pixels. The result is rounded to whole
    // pixels, so a line moved this way is compared with a tolerance of 0.1 bars.
    QPoint at(double x, double y) const {
        return chart->plot_widget()->mapFromScene(chart->candle_plot()->getViewBox()->mapViewToScene(QPointF(x, y)));
    }
};

// An invalid QVariant is how the signal says that there is no time.
std::optional<DateTime> time_of(const QVariant& v) {
    if (!v.isValid()) return std::nullopt;
    return v.value<DateTime>();
}

TEST(MotionHub, MasterPublishesTheBarTimeAndNoneOutsideOrBeyondTheBars) {
    ShownHub s;
    HubChart& c = *s.chart;
    c.toggle_crosshair_force();
    // Installed after the mode is switched on, so it records what the moves publish.
    QSignalSpy spy(&c, &ChartWidget::crosshairTimeChanged);
    QWidget* vp = c.plot_widget()->viewport();
    QTest::mouseMove(vp, s.at(3.2, 100));
    QTest::mouseMove(vp, s.at(23, 100));  // right of the last bar: none, the crosshair still follows
    // At least two and not exactly two, since further move events may arrive. The checks count
    // from the end for the same reason.
    ASSERT_GE(spy.size(), 2);
    // The entry before the last belongs to the first move: 3.2 is nearest to bar 3, whose time is
    // 00:03.
    EXPECT_EQ(time_of(spy.at(spy.size() - 2).at(0)), DateTime::from_fields(2024, 3, 4, 0, 3));
    EXPECT_FALSE(time_of(spy.last().at(0)));
    EXPECT_TRUE(c.v_line()->isVisible());
    EXPECT_NEAR(c.v_line()->value(), 23, 0.1);

    // Over the price axis: card and crosshair hidden, measurement ended, none published.
    c.begin_measuring(QPointF(3, 100));
    c.calls.clear();
    const QPointF axis = c.candle_plot()->getViewBox()->sceneBoundingRect().topRight() + QPointF(20, 100);
    QTest::mouseMove(vp, c.plot_widget()->mapFromScene(axis));
    EXPECT_FALSE(time_of(spy.last().at(0)));
    EXPECT_EQ(c.calls, std::vector<QString>{"hide_card"});
    EXPECT_TRUE(all_hidden(c));
    EXPECT_FALSE(c.is_measuring());

    // Published in the fund challenge too; a follower publishes nothing.
    s.host.fund = true;
    const auto before = spy.size();
    QTest::mouseMove(vp, s.at(4, 100));
    // Exactly one signal for the move, although the time tag itself is hidden in this mode.
    EXPECT_EQ(spy.size(), before + 1);
    EXPECT_EQ(time_of(spy.last().at(0)), DateTime::from_fields(2024, 3, 4, 0, 4));
    // Both paths are tried for the follower, inside the view and over the axis. A follower that
    // published would answer the master with times of its own.
    c.set_master(false);
    QTest::mouseMove(vp, s.at(5, 100));
    QTest::mouseMove(vp, c.plot_widget()->mapFromScene(axis));
    EXPECT_EQ(spy.size(), before + 1);
}

// The hub asks which line is under the pointer, then shows its card or hides it. The ratio is the
// profit at the take profit divided by the loss at the stop: 5 / 2 = 2.5 for the first position.
TEST(MotionHub, DrivesTheHoverCardUnlessALineIsDragged) {
    ShownHub s;
    HubChart& c = *s.chart;
    PositionRecord with_both;
    with_both.stop_loss = 98;  // P/L -2
    with_both.take_profit = 105;  // P/L +5
    // At 101 the stop already earns 1, so there is no loss to divide by and the ratio is absent.
    PositionRecord sl_in_profit;
    sl_in_profit.stop_loss = 101;
    sl_in_profit.take_profit = 105;
    PositionRecord no_tp;
    no_tp.stop_loss = 98;
    // The take profit would lose 1. The ratio is then 0 and not negative, and it is still present.
    PositionRecord losing_tp;
    losing_tp.stop_loss = 98;
    losing_tp.take_profit = 99;
    // The index in each row below refers to the order of this list.
    s.trading.replace_positions({with_both, sl_in_profit, no_tp, losing_tp});
    struct Row {
        int index;
        const char* key;
        double y, pl;
        std::optional<double> rr;
        const char* kind;
    };
    const Row rows[] = {{0, "stop_loss", 98, -2, 2.5, "sl"}, {0, "take_profit", 105, 5, 2.5, "tp"},
                        {1, "stop_loss", 101, 1, std::nullopt, "sl"}, {2, "stop_loss", 98, -2, std::nullopt, "sl"},
                        {3, "stop_loss", 98, -2, 0.0, "sl"}};
    QWidget* vp = c.plot_widget()->viewport();
    double x = 3;
    for (const Row& row : rows) {
        c.tips.clear();
        c.target = {row.index, QString::fromLatin1(row.key)};
        // The pointer moves one bar further for each row, since a move to the same place might not
        // produce an event.
        QTest::mouseMove(vp, s.at(x += 1, 100));
        ASSERT_EQ(c.tips.size(), 1u) << row.index << row.key;
        // The card is placed at the price of the line, not at the pointer's 100.
        EXPECT_DOUBLE_EQ(c.tips[0].y, row.y);
        EXPECT_DOUBLE_EQ(c.tips[0].pl, row.pl);
        EXPECT_EQ(c.tips[0].rr, row.rr) << row.index << row.key;
        EXPECT_EQ(c.tips[0].kind, row.kind);
    }
    // Nothing within reach: hidden on every move.
    c.target = {};
    c.calls.clear();
    QTest::mouseMove(vp, s.at(6, 100));
    EXPECT_EQ(c.calls, (std::vector<QString>{"target", "hide_card"}));
    // While a line is dragged the hub leaves the card alone but still moves the crosshair.
    c.toggle_crosshair_force();
    // Stands for a stop line that is being dragged. Even the lookup is left out then, so the list
    // of calls stays empty.
    c.set_level_drag(QStringLiteral("sl"), std::nullopt);
    c.calls.clear();
    c.tips.clear();
    QTest::mouseMove(vp, s.at(7, 100));
    EXPECT_TRUE(c.calls.empty());
    EXPECT_TRUE(c.tips.empty());
    EXPECT_NEAR(c.v_line()->value(), 7, 0.1);
}

TEST(MotionHub, RunsBeforeTheDrawingManagerAndCreatesNoItemsNorRefits) {
    // The drawing manager's own connection is made after the hub's.
    struct OrderManager : DrawingManager {
        // The list belongs to the host, which is declared before the chart and so outlives it and
        // this manager.
        OrderManager(plot::PlotItem* p, ChartWidget* c, std::vector<QString>* order)
            : DrawingManager(p, c), order(order) {}
        // Connects to the same signal as the hub and leaves out the base class's connections, so
        // the manager does nothing here but report.
        void connect_mouse_events(plot::GraphicsScene* scene) override {
            connect(scene, &plot::GraphicsScene::sigMouseMoved, this, [this] { order->push_back("manager"); });
        }
        std::vector<QString>* order;
    };
    struct OrderHost : test::CrossHost {
        std::vector<QString> order;
        DrawingManager* make_drawing_manager(plot::PlotItem* p, ChartWidget* c) override {
            return new OrderManager(p, c, &order);
        }
    } host;
    struct OrderChart : ChartWidget {
        using ChartWidget::ChartWidget;
        // Null until the chart is built, so earlier moves aren't recorded.
        std::vector<QString>* order = nullptr;
        // Notes the call first and then runs the real hub, whose work the second half of the test
        // measures.
        void on_motion_notify(QPointF pos) override {
            if (order) order->push_back("hub");
            ChartWidget::on_motion_notify(pos);
        }
    };
    auto bars = test::make_bars(3000);
    OrderChart chart(bars, test::bar_start(), "M1", nullptr, &host);
    chart.set_plot_data(bars);
    chart.order = &host.order;
    chart.resize(900, 600);
    chart.show();
    QApplication::processEvents();
    plot::ViewBox* box = chart.candle_plot()->getViewBox();
    box->setRange(plot::Range{0, 3000}, plot::Range{90, 110}, 0.0);
    // The x range is fixed and the y range automatic, the setting in which a careless item would
    // trigger a new fit on a move.
    box->enableAutoRange(false, true);
    QApplication::processEvents();
    chart.toggle_crosshair_force();
    QWidget* vp = chart.plot_widget()->viewport();
    QTest::mouseMove(vp, chart.plot_widget()->mapFromScene(box->mapViewToScene(QPointF(10, 100))));
    ASSERT_GE(host.order.size(), 2u);
    EXPECT_EQ(host.order[0], "hub");
    EXPECT_EQ(host.order[1], "manager");

    // The baselines are taken after the first move, so whatever that move sets up isn't counted
    // against the following ones.
    const int items = chart.plot_widget()->plotScene()->items().size();
    const long fits = plot::counters().boundsComputations;
    const plot::ViewRange range = box->viewRange();
    // Moves from bar 100 to bar 2050 in steps of 50, with prices from 95 to 101. All points lie
    // inside the view, so each one takes the normal path.
    for (int i = 0; i < 40; ++i)
        QTest::mouseMove(vp, chart.plot_widget()->mapFromScene(box->mapViewToScene(QPointF(100 + i * 50, 95 + i % 7))));
    // Lets postponed work run, so that a refit put off to the event loop would show in the
    // counters.
    QApplication::processEvents();
    EXPECT_EQ(chart.plot_widget()->plotScene()->items().size(), items);
    EXPECT_EQ(plot::counters().boundsComputations, fits);
    EXPECT_EQ(box->viewRange(), range);
}

// ---- follower ----

TEST(FollowerCrosshair, MarksItsOwnCandleAtTheMastersTime) {
    // 20 bars, one minute apart, master.
    ShownCrosshairChart master(20, 1, true);
    // Bars every 5 minutes from 00:10: 00:10, 00:15, ... 01:45.
    ShownCrosshairChart follower(20, 5, false, test::bar_start().add_micros(10 * 60'000'000LL));
    // The test makes the connection itself; the two charts know nothing of each other.
    QObject::connect(master.chart.get(), &ChartWidget::crosshairTimeChanged, follower.chart.get(),
            &ChartWidget::on_crosshair_time_changed);
    ChartWidget& f = *follower.chart;
    // Refers to a column inside the follower's frame, so it must not be used after the plot data
    // is replaced further down.
    const frame::Column& close = f.plot_data()->column("close");
    struct Row {
        DateTime time;
        long long idx;
    };
    const DateTime t0 = test::bar_start();
    // The rule is the last candle at or before the time, limited to the candles that exist. At
    // 00:22 that is the candle of 00:20 with index 2; 00:00 is held at 0 and the next day at 19.
    const Row rows[] = {{t0.add_micros(15 * 60'000'000LL), 1},   // equal to a candle time
                        {t0.add_micros(22 * 60'000'000LL), 2},   // between 00:20 and 00:25: the earlier
                        {t0, 0},                                 // before the first candle
                        {t0.add_days(1), 19}};                   // after the last
    for (const Row& row : rows) {
        // Emitted by hand, so any time can be sent, including one outside the master's bars.
        emit master.chart->crosshairTimeChanged(QVariant::fromValue(row.time));
        EXPECT_TRUE(f.v_line()->isVisible());
        EXPECT_DOUBLE_EQ(f.v_line()->value(), double(row.idx));
        // The master sends a time and no price, so there is no height for a horizontal line. The
        // price tag shows the close of the marked candle instead.
        EXPECT_FALSE(f.h_line()->isVisible());
        const double c = close.f64()[size_t(row.idx)];
        EXPECT_EQ(f.price_axis()->cross_price_label->text(), detail::crosshair_price_text(c));
        // The tag shows the follower's own candle time: for index 2 it is 10 + 5 * 2 = 20 minutes,
        // so 00:20 and not the master's 00:22.
        EXPECT_EQ(f.time_axis()->cross_time_label->text(),
                  detail::crosshair_time_text(t0.add_micros((10 + 5 * row.idx) * 60'000'000LL)));
        const double open = f.plot_data()->column("open").f64()[size_t(row.idx)];
        EXPECT_EQ(f.price_axis()->cross_price_bg->brush().color(), c < open ? FALLING : RISING);
    }
    // The follower looks at its own host, so the time disappears here whatever the master's host
    // says.
    follower.host.fund = true;
    emit master.chart->crosshairTimeChanged(QVariant::fromValue(t0.add_micros(30 * 60'000'000LL)));
    EXPECT_FALSE(f.time_axis()->cross_time_label->isVisible());
    EXPECT_TRUE(f.price_axis()->cross_price_label->isVisible());

    // The master's "no time" clears the follower, including the price tag that was still shown.
    emit master.chart->crosshairTimeChanged(QVariant());
    EXPECT_TRUE(all_hidden(f));
    // Without bars there is no candle to mark, so even a valid time leaves everything hidden.
    f.set_plot_data(nullptr);
    emit master.chart->crosshairTimeChanged(QVariant::fromValue(t0));
    EXPECT_TRUE(all_hidden(f));

    // The master ignores the call.
    master.chart->on_crosshair_time_changed(QVariant::fromValue(t0));
    EXPECT_TRUE(all_hidden(*master.chart));
}

// The whole path from a real mouse move to the second chart. The forced mode is on in neither
// chart: the master publishes without it, and the follower shows its line without it.
TEST(FollowerCrosshair, FollowsTheMastersPointerThroughTheWiring) {
    ShownCrosshairChart master(20, 1, true);
    ShownCrosshairChart follower(20, 1, false);
    QObject::connect(master.chart.get(), &ChartWidget::crosshairTimeChanged, follower.chart.get(),
            &ChartWidget::on_crosshair_time_changed);
    QTest::mouseMove(master.viewport(), master.viewport_at(8.2, 100));
    // An exact comparison works although the pointer is rounded to pixels: 8.2 becomes bar 8, its
    // time is sent, and the follower finds its own candle 8.
    EXPECT_DOUBLE_EQ(follower.chart->v_line()->value(), 8);
    EXPECT_TRUE(follower.chart->v_line()->isVisible());
    const QPointF axis = master.box()->sceneBoundingRect().topRight() + QPointF(20, 100);
    // Moving onto the axis makes the master publish an empty time, and that hides the follower's
    // line.
    QTest::mouseMove(master.viewport(), master.chart->plot_widget()->mapFromScene(axis));
    EXPECT_FALSE(follower.chart->v_line()->isVisible());
}

}  // namespace
}  // namespace tessaro
