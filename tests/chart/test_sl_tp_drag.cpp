// The drag of a stop-loss or take-profit line with the risk cap, the replay slow-down while a line
// is held, and the hover card.

#include "trading/trading_desk.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"
#include "chart/chart_counters.h"
#include "chart/chart_view_box.h"
#include "chart/sl_tp_lines.h"
#include "levels_fixtures.h"

#include <QCursor>
#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::level_position;
using test::ShownLevels;

// Records what the card is given, then shows it.
class CardChart : public test::LevelsChart {
public:
    using LevelsChart::LevelsChart;
    // Holds the arguments of one call as they came in, before any formatting. Here y is a price,
    // not a pixel, so the tests compare it with the level of a line.
    struct Card {
        double y, pl;
        std::optional<double> ratio;
        std::optional<QString> warning, kind;
    };
    std::vector<Card> cards;
    // Gets one entry for each call of update_sl_tp_lines, true if a drag was still marked as
    // running when the call began.
    std::vector<bool> dragging_at_rebuild;
    // The drag state is noted before the base class runs, so the entry shows what the rebuild
    // found and not what it left behind.
    void update_sl_tp_lines() override {
        dragging_at_rebuild.push_back(dragging().has_value());
        LevelsChart::update_sl_tp_lines();
    }
    // The card is recorded before the base class decides whether to show it, so cards counts calls
    // and also holds those that end with a hidden card.
    void update_sl_tp_tooltip(double y, double pl, std::optional<double> ratio, std::optional<QString> warning = {},
                              std::optional<QString> kind = {}) override {
        cards.push_back({y, pl, ratio, warning, kind});
        ChartWidget::update_sl_tp_tooltip(y, pl, ratio, warning, kind);
    }
};

// The example position of the risk cap: buy 2000, 0.5 lot, contract size 100, risk 100, in level
// training outside the fund challenge, equity 10000.
struct DragChart {
    // Declaration order matters here: engine refers into desk, and chart is built with the
    // addresses of desk and host. Both must exist before chart and outlive it, which holds because
    // members are destroyed in reverse order.
    TradingDesk desk{QStringLiteral("XAUUSD")};
    TradingSystem& engine = test::engine_of(desk);
    test::LevelsHost host;
    CardChart chart{test::make_bars(300), test::bar_start(), "M1", &desk, &host};

    // Builds a shown chart with one position and its stop line. With 0.5 lot and contract size
    // 100, one price unit is worth 50, so the starting stop, one unit from the entry, risks 50.
    // The risk of 100 is reached two units away, at 1998 for a buy and 2002 for a sell.
    explicit DragChart(const char* type = "buy") {
        chart.calls = &host.calls;
        // Replaces the check for an active window, so whether the card shows does not depend on
        // the test window having the focus.
        chart.set_sl_tp_card_window_active([] { return true; });
        chart.resize(900, 600);
        chart.show();
        QApplication::processEvents();
        // A fixed range of 1990 to 2010 keeps the prices used by the mouse tests on screen and
        // ties them to known pixels. It is set after the first round of events, when the shown
        // widget has its size.
        test::set_view_range(box(), plot::Range{0, 100}, plot::Range{1990, 2010});
        QApplication::processEvents();
        test::edit_asset_config(engine, [](AssetConfig& entry) { entry.contract_size = 100; });
        PositionRecord pos = level_position(type, 2000, std::string(type) == "buy" ? 1999.0 : 2001.0, std::nullopt);
        pos.initial_risk_usd = 100;
        engine.replace_positions({pos});
        test::record_equity(desk, 10000);
        // Training is what puts the risk cap in force, so tests that want a line to move freely
        // switch it off again.
        host.training = true;
        // Called last, because the line and tag for key {0, "sl"} are made from the position put
        // into the engine above.
        chart.update_sl_tp_lines();
    }
    plot::ViewBox* box() const { return chart.candle_plot()->getViewBox(); }
    QWidget* viewport() const { return chart.plot_widget()->viewport(); }
    // The scene point is used directly as a viewport pixel and rounded to a whole one. A price
    // read back after a mouse move can therefore differ slightly from the price asked for.
    QPoint at(double x, double price) const { return box()->mapViewToScene(QPointF(x, price)).toPoint(); }
    // The event is built by hand because a move during a drag has no button of its own but must
    // report the left button as held. sendEvent delivers it at once, so the caller can check the
    // result on the next line.
    void move(QPoint p) {
        QMouseEvent ev(QEvent::MouseMove, QPointF(p), viewport()->mapToGlobal(QPointF(p)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &ev);
    }
    // Gives null both when the key has no entry and when the line behind it has been deleted,
    // since the map holds QPointers.
    detail::SlowSLTPLine* line(int idx = 0, const char* kind = "sl") {
        const QPointer<detail::SlowSLTPLine>* l = chart.sl_tp_lines().find(SlTpLineKey{idx, kind});
        return l ? l->data() : nullptr;
    }
    RoundedPriceLabel* tag(int idx = 0, const char* kind = "sl") {
        const QPointer<RoundedPriceLabel>* t = chart.sl_tp_axis_labels().find(SlTpLineKey{idx, kind});
        return t ? t->data() : nullptr;
    }
    // The index is the place in the engine's list at the time of the call, so after a position is
    // inserted or dropped the same index can mean another position.
    const PositionRecord& pos(int i = 0) { return engine.positions()[size_t(i)]; }
    // The first position changed in place, as a restored state would bring it.
    template <class Edit>
    void edit(Edit&& e) { test::edit_position(engine, 0, std::forward<Edit>(e)); }
};

// ---- profit or loss at a price ----

TEST(SlTpDrag, ProfitOrLossAtAPriceAndBack) {
    DragChart d;
    // (1995 - 2000) * 0.5 lot * 100 = -250, and the way back for a profit of 50 is 2000 + 50 / 50
    // = 2001.
    EXPECT_DOUBLE_EQ(d.chart._pl_at_price(d.pos(), 1995), -250);
    EXPECT_DOUBLE_EQ(d.chart._pl_at_price(d.pos(), 2001), 50);
    EXPECT_EQ(d.chart._price_at_pl(d.pos(), 50), 2001.0);
    // A sell turns the sign: a fall of 5 earns 250, and a loss of 100 lies two units above the
    // entry.
    PositionRecord sell = level_position("sell", 2000, std::nullopt, std::nullopt);
    EXPECT_DOUBLE_EQ(d.chart._pl_at_price(sell, 1995), 250);
    EXPECT_EQ(d.chart._price_at_pl(sell, -100), 2002.0);

    PositionRecord no_lot = d.pos();
    no_lot.lot_size.reset();  // 0.01 lot
    EXPECT_DOUBLE_EQ(d.chart._pl_at_price(no_lot, 2001), 1);
    // A lot of 0 is not treated like a missing one. No price move would change the P/L then, so
    // there is no price to return.
    no_lot.lot_size = 0;
    EXPECT_FALSE(d.chart._price_at_pl(no_lot, 50));

    d.chart.set_desk(nullptr);  // no engine entry to read: contract size 100000
    no_lot.lot_size.reset();
    // 0.5 * 0.01 lot * 100000 = 500.
    EXPECT_DOUBLE_EQ(d.chart._pl_at_price(no_lot, 2000.5), 500);
}

// ---- drag steps and the risk cap ----

TEST(SlTpDrag, RiskCapOfLevelTraining) {
    test::LanguageScope english("en");
    // The line is dragged to the price in to, and written is the level expected first on the card
    // and then in the position after the release. The function in set changes one condition of the
    // standard setup.
    struct Row {
        const char* name;
        const char* type;
        const char* kind;
        double to;
        std::function<void(DragChart&)> set;
        double written;
        bool warned;
    };
    const auto none = [](DragChart&) {};
    // At 1995 the buy would lose 250, more than the risk of 100, so the stop is held at 2000 - 100
    // / 50 = 1998. A loss of exactly 100 passes without a warning. The later rows each take away
    // one condition of the cap, or drag the target instead, and the line then keeps the price it
    // was dragged to.
    const std::vector<Row> rows{
        {"buy past the risk", "buy", "sl", 1995, none, 1998, true},
        {"exactly the risk", "buy", "sl", 1998, none, 1998, false},
        {"sell past the risk", "sell", "sl", 2005, none, 2002, true},
        {"fund challenge", "buy", "sl", 1995, [](DragChart& d) { d.host.challenge = true; }, 1995, false},
        {"training off", "buy", "sl", 1995, [](DragChart& d) { d.host.training = false; }, 1995, false},
        {"take profit", "buy", "tp", 1995, none, 1995, false},
        {"no risk", "buy", "sl", 1995, [](DragChart& d) { d.edit([](PositionRecord& p) { p.initial_risk_usd.reset(); }); }, 1995, false},
        {"no equity", "buy", "sl", 1995, [](DragChart& d) { test::record_equity(d.desk, 0); }, 1995, false},
        {"no snapshot", "buy", "sl", 1995, [](DragChart& d) { d.desk.record_equity(nullptr); }, 1995, false},
    };
    for (const Row& r : rows) {
        DragChart d(r.type);
        r.set(d);
        // Reads the position again at each call, as the same level is compared before the drag,
        // during it and after the release. For the take-profit row it starts out empty.
        const auto level = [&] { return std::string(r.kind) == "sl" ? d.pos().stop_loss : d.pos().take_profit; };
        const std::optional<double> before = level();
        // Makes one drag step directly, without the mouse, so the price is exact and the step can
        // be checked for giving exactly one card.
        d.chart.drag_sl_tp(0, r.kind, r.to);
        EXPECT_EQ(level(), before) << r.name << ": the position keeps its level while the line is held";
        EXPECT_EQ(d.chart.dragging(), r.kind) << r.name;
        EXPECT_EQ(d.chart.dragging_pos_idx(), 0) << r.name;
        ASSERT_EQ(d.chart.cards.size(), 1u) << r.name;
        EXPECT_EQ(d.chart.cards[0].y, r.written) << r.name;
        EXPECT_EQ(d.chart.cards[0].kind, r.kind) << r.name;
        if (r.warned) {
            // The safe price in the warning has five decimals whatever the tick size, unlike the
            // price in the title of the card.
            EXPECT_EQ(d.chart.cards[0].warning, "Maximum risk 100.00 $ exceeded!\nSL moved to safe price: " +
                                                    QString::number(r.written, 'f', 5))
                << r.name;
        } else {
            EXPECT_FALSE(d.chart.cards[0].warning) << r.name;
        }
        d.chart.end_drag_sl_tp(0, r.kind);
        EXPECT_EQ(level(), r.written) << r.name << ": written at the release";
    }
}

// The risk counts as exceeded here, yet no price can be worked out for it with a contract size of
// 0. The stop then falls back to the entry price of 2000, on the card as well as in the position,
// and the warning gives that reason in the chosen language.
TEST(SlTpDrag, NoSafePriceTakesTheEntryPrice) {
    for (const char* language : {"vi", "en"}) {
        test::LanguageScope scope(language);
        DragChart d;
        test::edit_asset_config(d.engine, [](AssetConfig& entry) { entry.contract_size = 0; });
        d.edit([](PositionRecord& p) { p.lot_size = 0.5; });
        test::edit_position(d.engine, 0, [&](PositionRecord& p) { p.initial_risk_usd = -1; });  // any move past the entry is over the risk
        d.chart.drag_sl_tp(0, "sl", 1995);
        EXPECT_EQ(d.chart.cards.back().y, 2000);
        d.chart.end_drag_sl_tp(0, "sl");
        EXPECT_EQ(d.pos().stop_loss, 2000);
        EXPECT_EQ(d.chart.cards.back().warning,
                  std::string(language) == "en"
                      ? "SL moved to entry price because a safe level could not be calculated"
                      : "SL được đưa về giá mở do không tính được mức an toàn");
    }
}

TEST(SlTpDrag, RewardToRiskAndTheTag) {
    struct Row {
        const char* name;
        // These are the levels before the drag. The ratio is worked out with the dragged price in
        // place of the level named by kind, and with the other level as it stands here.
        std::optional<double> stop, target;
        const char* kind;
        double to;
        std::optional<double> ratio;
    };
    // Entry is 2000, so a stop at 1998 risks 2 and a target at 2004 gains 4, a ratio of 2. A stop
    // at 2001 leaves no risk to divide by, and a target of 0 counts as none; both give no ratio. A
    // target on the loss side gives 0, not a negative number.
    const Row rows[] = {
        {"stop 1998, target 2004", 1999, 2004, "sl", 1998, 2.0},
        {"stop above the entry", 1999, 2004, "sl", 2001, std::nullopt},
        {"no target", 1999, std::nullopt, "sl", 1998, std::nullopt},
        {"target of 0", 1999, 0.0, "sl", 1998, std::nullopt},
        {"target on the loss side", 1998, 2004, "tp", 1999, 0.0},
    };
    for (const Row& r : rows) {
        DragChart d;
        d.edit([&](PositionRecord& p) {
            p.stop_loss = r.stop;
            p.take_profit = r.target;
        });
        // The chart was built from a position without a target, so the take-profit line and its
        // tag exist only after this refresh.
        d.chart.update_sl_tp_lines();
        d.chart.drag_sl_tp(0, r.kind, r.to);
        EXPECT_EQ(d.chart.cards.back().ratio, r.ratio) << r.name;
        RoundedPriceLabel* tag = d.tag(0, r.kind);
        ASSERT_TRUE(tag) << r.name;
        // None of the dragged prices goes beyond the cap at 1998, so the tag must show exactly the
        // price of the step.
        EXPECT_EQ(tag->target_price, r.to) << r.name;
        EXPECT_EQ(tag->toPlainText(), QString::number(r.to, 'f', 2)) << r.name;
    }
}

// The list holds one position, so index 1 is just past its end. The step must leave drag state,
// card, position and line placements untouched.
TEST(SlTpDrag, AStepPastTheEndDoesNothing) {
    DragChart d;
    // Taken after the setup, which places lines itself, so that a difference can come only from
    // the step.
    const int placements = d.chart.placements;
    d.chart.drag_sl_tp(1, "sl", 1995);
    EXPECT_FALSE(d.chart.dragging());
    EXPECT_FALSE(d.chart.dragging_pos_idx());
    EXPECT_TRUE(d.chart.cards.empty());
    EXPECT_EQ(d.pos().stop_loss, 1999);
    EXPECT_EQ(d.chart.placements, placements);
}

// The order matters: a refresh during a drag leaves the held line where the pointer put it. If the
// drag state were cleared after the rebuild, the line would not be brought from the dragged price
// to the written one.
TEST(SlTpDrag, EndOfDragInOrder) {
    DragChart d;
    d.chart.drag_sl_tp(0, "sl", 1995);
    // Both records are emptied after the drag step, so what they hold later comes from the release
    // alone.
    d.host.calls.clear();
    d.chart.dragging_at_rebuild.clear();
    d.chart.end_drag_sl_tp(0, "sl");
    EXPECT_EQ(d.chart.dragging_at_rebuild, std::vector<bool>{false}) << "cleared before the rebuild";
    EXPECT_EQ(d.host.calls, (std::vector<QString>{"slowdown_end", "hide_card", "update_sl_tp_lines",
                                                  "update_trailing_sl_lines_only"}));
    EXPECT_FALSE(d.chart.dragging());
    EXPECT_FALSE(d.chart.dragging_pos_idx());
    EXPECT_FALSE(d.chart.sl_tp_hover_card()->isVisible());
    EXPECT_EQ(d.line()->value(), 1998) << "the capped line goes to its safe price";
    EXPECT_FALSE(d.chart.dragging()) << "that move is no drag step";
    // Still the one card of the drag step: moving the line to 1998 during the rebuild did not run
    // a second step.
    EXPECT_EQ(d.chart.cards.size(), 1u);
}

// A stop of 1996 risks 200, twice the limit, but it was put into the engine and not dragged, so
// the cap leaves it alone. Likewise a setValue on the line moves the picture without writing to
// the position or starting a drag.
TEST(SlTpDrag, ProgramMovesOfALineAreNoDragSteps) {
    DragChart d;
    d.edit([](PositionRecord& p) { p.stop_loss = 1996; });  // far past the risk, were it capped
    d.chart.update_sl_tp_lines();
    EXPECT_EQ(d.line()->value(), 1996);
    d.line()->setValue(1993);
    EXPECT_EQ(d.pos().stop_loss, 1996);
    EXPECT_FALSE(d.chart.dragging());
    EXPECT_TRUE(d.chart.cards.empty());
}

// Runs the whole path from press to release through real mouse events. While the line is held, the
// line follows the pointer and the tag shows the capped level; at the release both meet at the
// level written to the position.
TEST(SlTpDrag, UserDragThroughTheMouse) {
    test::LanguageScope english("en");
    DragChart d;
    const QPoint start = d.at(50, 1999);
    QTest::mousePress(d.viewport(), Qt::LeftButton, {}, start);
    d.move(start + QPoint(0, 5));
    const QPoint target = d.at(50, 1995);
    d.move(target);
    EXPECT_EQ(d.pos().stop_loss, 1999) << "the position keeps its level while the line is held";
    EXPECT_EQ(d.tag()->target_price, 1998) << "capped at once";
    // A price unit covers more than 20 pixels in this setup, so rounding the pointer to a whole
    // pixel shifts the price by less than 0.025. The tolerance leaves room for that.
    EXPECT_NEAR(d.line()->value(), 1995, 0.05) << "the line stays under the pointer";
    EXPECT_EQ(d.chart.dragging(), "sl");
    EXPECT_TRUE(d.chart.sl_tp_hover_card()->isVisible());
    // The line break in the warning text has become a br tag in the card's HTML.
    EXPECT_TRUE(d.chart.last_sl_tp_hover_html()->contains("exceeded!<br>SL moved to safe price: 1998.00000"));
    // A refresh of the lines while the line is held (another position booked or closed) leaves the
    // held line under the pointer and its tag at the level it shows.
    d.chart.update_sl_tp_lines();
    EXPECT_NEAR(d.line()->value(), 1995, 0.05);
    EXPECT_EQ(d.tag()->target_price, 1998);
    QTest::mouseRelease(d.viewport(), Qt::LeftButton, {}, target);
    EXPECT_EQ(d.pos().stop_loss, 1998);
    EXPECT_EQ(d.line()->value(), 1998);
    EXPECT_FALSE(d.chart.dragging());
    EXPECT_FALSE(d.chart.sl_tp_hover_card()->isVisible());
    // Panning is held back during a line drag. A block left behind after the release would keep
    // the chart from being panned.
    EXPECT_FALSE(static_cast<CustomViewBox*>(d.box())->_tv_pan_is_blocked());
}

// Nothing is written while the line is held, wherever it passes: the card and the tag show the
// line's level (the card says so where a release would be refused). The release judges the line
// at the quote of that moment: written where the quote takes it, else the level from before the
// drag stays and is named, and a position that closed meanwhile is left alone.
TEST(SlTpDrag, TheReleaseWritesTheLevelOrKeepsTheOneFromBeforeTheDrag) {
    test::LanguageScope english("en");
    struct Row {
        const char* name;
        // Several steps let a line pass through a refused zone and come back, which must have no
        // effect on what the release writes.
        std::vector<double> steps;  // the line's prices, the last one where it is released
        std::function<void(DragChart&)> before_release;
        std::optional<double> level;  // after the release
        std::vector<QString> told;
    };
    const QString past = QStringLiteral("A BUY's stop-loss must be below the current Bid.");
    const QString kept = past + QStringLiteral("\nThe stop-loss stays at 1999.00.");
    const auto nothing = [](DragChart&) {};
    // The drag starts with a Bid of 2000. A stop at 2000.5 is refused, but is written once the Bid
    // has risen to 2001.5. A stop at 1999.5 was fine while dragged and is refused after the Bid
    // fell to 1999.2. In the last row another position has taken index 0, and its stop of 1997
    // must stay as it is, without a message.
    const Row rows[] = {
        {"released past the quote", {1998.5, 2000.5}, nothing, 1999, {kept}},
        {"through the quote and back", {2000.5, 2001.0, 1998.5}, nothing, 1998.5, {}},
        {"the quote moved to take it", {1998.5, 2000.5}, [](DragChart& d) { d.desk.set_quote(2001.5, 2001.8); }, 2000.5, {}},
        {"the quote moved past it", {1999.5}, [](DragChart& d) { d.desk.set_quote(1999.2, 1999.5); }, 1999,
         {past + QStringLiteral("\nThe stop-loss stays at 1999.00.")}},
        {"its position closed meanwhile", {1998.5, 2000.5},
         [](DragChart& d) {
             d.desk.set_quote(2001.5, 2001.8);
             PositionRecord other = level_position("buy", 2000, 1997, std::nullopt);
             other.trade_id = QStringLiteral("other");
             d.engine.replace_positions({other});
         },
         1997, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        DragChart d;
        // Without training the risk cap takes no part, so the quote alone decides.
        d.host.training = false;
        // The position needs an id of its own, because the last row replaces it with another one
        // at the same index before the release.
        d.edit([](PositionRecord& p) { p.trade_id = QStringLiteral("dragged"); });
        d.desk.set_quote(2000.0, 2000.3);
        for (const double step : r.steps) {
            d.chart.drag_sl_tp(0, "sl", step);
            EXPECT_EQ(d.pos().stop_loss, 1999) << "nothing written at " << step;
            EXPECT_EQ(d.chart.cards.back().y, step) << "the card shows the line's level";
            // The card judges each step by the quote of that moment, with a Bid of 2000 throughout
            // the steps, so a price at or above it brings the warning.
            EXPECT_EQ(d.chart.cards.back().warning, step >= 2000.0 ? std::optional<QString>(past) : std::nullopt);
            EXPECT_EQ(d.tag()->target_price, step);
        }
        // The quote or the position changes after the last step, with no further step to refresh
        // the card, so the release has to judge anew.
        r.before_release(d);
        d.chart.end_drag_sl_tp(0, "sl");
        EXPECT_EQ(d.pos().stop_loss, r.level);
        // After a refusal the line and tag go back to the kept level. Every row sets level, so
        // reading it here is allowed.
        EXPECT_EQ(d.line()->value(), *r.level);
        EXPECT_EQ(d.tag()->target_price, *r.level);
        EXPECT_EQ(d.host.popups, r.told);
        EXPECT_FALSE(d.chart.dragging());
    }
}

TEST(SlTpDrag, ClosingAnEarlierPositionDuringADragLeavesNoDragStateBehind) {
    DragChart d;
    d.host.training = false;
    // Put in front of the existing position, which moves to index 1. Its stop at 1992 lies far
    // from the 1999 line that the mouse will take hold of.
    test::insert_position(d.engine, 0, level_position("buy", 2000, 1992, std::nullopt));
    d.chart.update_sl_tp_lines();
    // A QPointer turns null when the line is deleted, which is how the test sees that the line is
    // gone without touching it.
    QPointer<detail::SlowSLTPLine> held = d.line(1);
    const QPoint start = d.at(50, 1999);
    QTest::mousePress(d.viewport(), Qt::LeftButton, {}, start);
    d.move(start + QPoint(0, 5));
    d.move(d.at(50, 1997));
    ASSERT_EQ(d.chart.dragging_pos_idx(), 1);

    // The first position closes; its refresh re-uses key 0 for the held position's level.
    test::drop_position(d.engine, 0);
    d.chart.update_sl_tp_lines();
    // Runs pending deletions while the mouse button is still down. The further moves below must
    // work whatever this has removed.
    ShownLevels::flush_deletes();
    const double level = *d.pos().stop_loss;
    EXPECT_NEAR(d.line(0)->value(), level, 1e-8);
    // The mouse still belongs to the old line of index 1, whose position now has index 0. Had this
    // move been written by index, it would have hit a wrong entry or none.
    d.move(d.at(50, 1996));
    EXPECT_EQ(d.pos().stop_loss, level) << "the swept line writes nothing";
    QTest::mouseRelease(d.viewport(), Qt::LeftButton, {}, d.at(50, 1996));
    ShownLevels::flush_deletes();
    EXPECT_FALSE(held) << "deleted once its drag finished";
    EXPECT_FALSE(d.chart.dragging());
    EXPECT_FALSE(d.chart.dragging_pos_idx());
    EXPECT_FALSE(static_cast<CustomViewBox*>(d.box())->_tv_pan_is_blocked()) << "a pan works again";
}

// ---- replay slow-down ----

struct SlowDown {
    DragChart d;
    // Declared after d because it uses d's desk and host. It plays the follower, while d.chart is
    // the master whose speed changes.
    test::LevelsChart other{test::make_bars(50), test::bar_start(), "M1", &d.desk, &d.host};
    SlowDown(int speed = 20, bool running = true) {
        // The slow-down finds the master through this list; with an empty list there is nothing to
        // slow.
        d.host.chart_list = {&d.chart, &other};
        d.chart.set_master(true);
        d.chart.mark_backtest_running(running);
        d.chart.set_speed(speed);
        // The host keeps a speed level of its own beside the chart's, and the slow-down has to
        // change and restore both.
        d.host.speed_level = speed;
    }
};

TEST(SlTpSlowDown, BeginSlowsTheMasterAndEndRestoresIt) {
    struct Row {
        int speed;
        int reduced;
        int stored;
    };
    // A speed of 20 drops to 3, while 2 is already slow enough and stays. A speed of 0 is raised
    // to 1, and 1 is also what is stored, so the end restores 1 and not 0.
    for (const Row& r : {Row{20, 3, 20}, Row{2, 2, 2}, Row{0, 1, 1}}) {
        SlowDown s(r.speed);
        s.other._begin_sl_tp_drag_slowdown();  // a follower's line slows the master
        EXPECT_EQ(s.d.chart.speed(), r.reduced) << r.speed;
        EXPECT_EQ(s.d.host.speed_level, r.reduced) << r.speed;
        EXPECT_EQ(s.d.host._sl_tp_drag_original_speed, r.stored) << r.speed;
        if (r.speed == 20) {
            EXPECT_EQ(s.d.chart.backtest_timer()->interval(), 1000);
        }
        // A second begin must not store the reduced speed as the original one, or 20 would come
        // back as 3. The second end finds nothing stored and changes nothing.
        s.d.chart._begin_sl_tp_drag_slowdown();
        s.d.chart._end_sl_tp_drag_slowdown();
        s.d.chart._end_sl_tp_drag_slowdown();
        EXPECT_EQ(s.d.chart.speed(), r.stored) << r.speed;
        EXPECT_EQ(s.d.host.speed_level, r.stored) << r.speed;
        EXPECT_FALSE(s.d.host._sl_tp_drag_original_speed);
        // One entry for the reduced speed and one empty entry for the end, although begin and end
        // were each called twice.
        EXPECT_EQ(s.d.host.labels, (std::vector<std::optional<int>>{r.reduced, std::nullopt})) << r.speed;
    }
}

TEST(SlTpSlowDown, NothingToSlowOrRestore) {
    // With the replay not running, begin stores nothing and sets no label, so the end has nothing
    // to restore.
    SlowDown paused(20, false);
    paused.d.chart._begin_sl_tp_drag_slowdown();
    paused.d.chart._end_sl_tp_drag_slowdown();
    EXPECT_EQ(paused.d.chart.speed(), 20);
    EXPECT_TRUE(paused.d.host.labels.empty());

    SlowDown lost;
    lost.d.chart._begin_sl_tp_drag_slowdown();
    // The charts vanish between begin and end. The host still gets its speed back and forgets the
    // stored one, but the former master keeps the reduced speed of 3.
    lost.d.host.chart_list.clear();
    lost.d.chart._end_sl_tp_drag_slowdown();
    EXPECT_EQ(lost.d.host.speed_level, 20);
    EXPECT_FALSE(lost.d.host._sl_tp_drag_original_speed);
    EXPECT_EQ(lost.d.chart.speed(), 3) << "no chart is touched";

    DragChart alone;  // no charts in the main window
    alone.chart._begin_sl_tp_drag_slowdown();
    EXPECT_FALSE(alone.host._sl_tp_drag_original_speed);
}

TEST(SlTpSlowDown, HoldingTheLineSlowsTheReplayUntilRelease) {
    SlowDown s;
    const QPoint start = s.d.at(50, 1999);
    QTest::mousePress(s.d.viewport(), Qt::LeftButton, {}, start);
    // The press alone slows the replay, before the line has moved at all.
    EXPECT_EQ(s.d.chart.speed(), 3);
    s.d.move(start + QPoint(0, 10));
    QTest::mouseRelease(s.d.viewport(), Qt::LeftButton, {}, start + QPoint(0, 10));
    EXPECT_EQ(s.d.chart.speed(), 20);
    EXPECT_EQ(s.d.host.labels, (std::vector<std::optional<int>>{3, std::nullopt}));
}

// ---- hover card ----

TEST(SlTpCard, PricesFollowTheTickSize) {
    struct Row {
        double tick;
        int decimals;
    };
    // The decimals are those needed to write the tick: 0.25 needs two, 0.5 one, 10 none. They stop
    // at six for very small ticks, and a tick that is zero, negative or not finite gives two.
    for (const Row& r : {Row{0.01, 2}, Row{0.00001, 5}, Row{0.25, 2}, Row{0.5, 1}, Row{1, 0}, Row{10, 0},
                         Row{1e-08, 6}, Row{0, 2}, Row{-0.01, 2}, Row{test::NaN, 2}, Row{test::Inf, 2}, Row{0.1, 1},
                         Row{100, 0}})
        EXPECT_EQ(detail::hover_price_decimals(r.tick), r.decimals) << r.tick;

    struct Text {
        double price;
        int decimals;
        const char* text;
    };
    // Exact halves go to the even neighbour, so 18250.5 becomes 18,250 but 18251.5 becomes 18,252.
    // Thousands are grouped, and a minus sign stays in front of the first group.
    for (const Text& t : {Text{2345.678, 2, "2,345.68"}, Text{1.084567, 5, "1.08457"}, Text{18250.5, 0, "18,250"},
                          Text{18251.5, 0, "18,252"}, Text{-1234567.891, 2, "-1,234,567.89"}, Text{999, 0, "999"},
                          Text{0.5, 2, "0.50"}})
        EXPECT_EQ(detail::grouped_price_text(t.price, t.decimals), t.text) << t.price;

    DragChart d;
    test::edit_asset_config(d.engine, [](AssetConfig& entry) { entry.tick_size = 1; });
    EXPECT_EQ(d.chart._format_sl_tp_hover_price(18251.5), "18,252");
}

TEST(SlTpCard, HtmlOfTheCard) {
    // A loss of 250 on an equity of 10000 gives the 2.50% row. The warning contains each character
    // that HTML needs escaped, and a line break that must turn into a br tag.
    detail::SlTpCardParts parts{"SL", "1,998.00", "-100.00 $", "#fb7185",
                                detail::equity_at_risk_row(-250, 10000), detail::reward_risk_text(1.5),
                                "a < b & c\n'd' \"e\""};
    EXPECT_EQ(detail::sl_tp_card_html(parts),
              "<div style=\"color:#e2e8f0;font-family:Segoe UI,Arial;font-size:10pt\"><div "
              "style=\"color:#fb7185;font-size:11pt\"><b>SL · 1,998.00</b></div><table cellpadding=\"2\" "
              "cellspacing=\"0\" width=\"180\"><tr><td style=\"color:#94a3b8\">P/L</td><td align=\"right\" "
              "style=\"color:#fb7185\"><b>-100.00 $</b></td></tr><tr><td style=\"color:#94a3b8\">Rủi ro trên "
              "vốn</td><td align=\"right\" style=\"color:#fb7185\"><b>2.50%</b></td></tr><tr><td "
              "style=\"color:#94a3b8\">R:R</td><td align=\"right\"><b>1.50:1</b></td></tr></table><div "
              "style=\"color:#fca5a5;margin-top:8px\">a &lt; b &amp; c<br>&#x27;d&#x27; &quot;e&quot;</div></div>");
    // The kind chooses the title colour: red for SL, green for TP, and blue for the combined
    // SL/TP. The P/L colour is passed in separately.
    parts.kind = "TP";
    EXPECT_TRUE(detail::sl_tp_card_html(parts).contains("color:#34d399;font-size:11pt"));
    parts.kind = "SL/TP";
    EXPECT_TRUE(detail::sl_tp_card_html(parts).contains("color:#93c5fd;font-size:11pt"));

    EXPECT_EQ(detail::reward_risk_text(std::nullopt), "—");
    EXPECT_EQ(detail::reward_risk_text(test::Inf), "—");
    EXPECT_EQ(detail::reward_risk_text(-0.5), "-0.50:1");
    EXPECT_EQ(detail::reward_risk_text(2), "2.00:1");
    // The row is left out, as an empty string, unless there is a loss and an equity above zero to
    // measure it against.
    for (const auto& [pl, equity] : std::vector<std::pair<std::optional<double>, std::optional<double>>>{
             {std::nullopt, 10000.0}, {0.0, 10000.0}, {50.0, 10000.0}, {-250.0, 0.0}, {-250.0, std::nullopt}})
        EXPECT_EQ(detail::equity_at_risk_row(pl, equity), "") << pl.value_or(-1);
    // Opened only here, since the full HTML above is compared in the default language.
    test::LanguageScope english("en");
    EXPECT_TRUE(detail::equity_at_risk_row(-250, 10000).contains(">Equity at risk<"));
}

TEST(SlTpCard, PlacementAroundThePointer) {
    struct Row {
        const char* name;
        QPoint mouse;
        QSize widget;
        std::optional<QPoint> at;
    };
    const QSize card(200, 100);
    // The card sits 18 pixels right of and below the pointer: 100 + 18 = 118. Where it would not
    // fit it goes to the other side, as in 800 - 18 - 200 = 582, and it keeps 8 pixels from the
    // edges. A widget narrower than 200 + 16 = 216 or lower than 100 + 16 = 116 has no place for
    // it.
    const Row rows[] = {
        {"right of and below", {100, 100}, {900, 600}, QPoint(118, 118)},
        {"near the right edge", {800, 100}, {900, 600}, QPoint(582, 118)},
        {"near the bottom", {100, 550}, {900, 600}, QPoint(118, 432)},
        {"corner", {890, 590}, {900, 600}, QPoint(672, 472)},
        {"margins kept", {5, 5}, {230, 130}, QPoint(8, 8)},
        {"too narrow", {10, 10}, {215, 600}, std::nullopt},
        {"too low", {10, 10}, {900, 115}, std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(detail::hover_card_position(r.mouse, r.widget, card), r.at) << r.name;
}

TEST(SlTpCard, TheCardWidgetAndItsStates) {
    DragChart d;
    // The card is placed by the real cursor and not by an argument, so the cursor must be set
    // before the call.
    QCursor::setPos(d.chart.plot_widget()->mapToGlobal(QPoint(100, 100)));
    d.chart.update_sl_tp_tooltip(1998, -100, 2.0, {}, QStringLiteral("sl"));
    auto* card = qobject_cast<QFrame*>(d.chart.sl_tp_hover_card());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->parentWidget(), d.chart.plot_widget());
    EXPECT_EQ(card->objectName(), "slTpHoverCard");
    // The card lies over the chart, and mouse events have to reach the chart below it for a drag
    // to go on.
    EXPECT_TRUE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(card->styleSheet(),
              "QFrame#slTpHoverCard {background:#111c2c;border:1px solid #50627a;border-radius:9px;}");
    QLabel* label = d.chart.sl_tp_hover_content();
    EXPECT_EQ(label->objectName(), "slTpHoverContent");
    EXPECT_EQ(label->textFormat(), Qt::RichText);
    // The same width as the table in the card's HTML.
    EXPECT_EQ(label->width(), 180);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(9, 8, 9, 8));
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->pos(), QPoint(118, 118));
    EXPECT_TRUE(d.chart.last_sl_tp_hover_html()->contains("<b>SL · 1,998.00</b>"));
    EXPECT_TRUE(d.chart.last_sl_tp_hover_html()->contains("<b>-100.00 $</b>"));
    // A loss of 100 on the recorded equity of 10000.
    EXPECT_TRUE(d.chart.last_sl_tp_hover_html()->contains("<b>1.00%</b>"));
    EXPECT_TRUE(d.chart.last_sl_tp_hover_html()->contains("<b>2.00:1</b>"));

    // Rounded corners: outside the curve the card is see-through, inside it is the card's fill.
    const QImage picture = card->grab().toImage();
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(picture.width() - 1, picture.height() - 1)), 0);
    // Four pixels down is below the one-pixel border and still above the text, which starts after
    // a margin of 8, so this pixel shows the plain fill.
    EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, 4)), QColor(QStringLiteral("#111c2c")));

    // The same card with the pointer moved: moved, its text not set again.
    const long texts = detail::chart_counters().hover_card_texts;
    QCursor::setPos(d.chart.plot_widget()->mapToGlobal(QPoint(300, 200)));
    d.chart.update_sl_tp_tooltip(1998, -100, 2.0, {}, QStringLiteral("sl"));
    EXPECT_EQ(detail::chart_counters().hover_card_texts, texts);
    EXPECT_EQ(card->pos(), QPoint(318, 218));

    // A P/L that is no number, and a kind from the drag state.
    d.chart.set_level_drag(QStringLiteral("tp"), std::nullopt);
    // No kind is passed, so the title takes TP from the drag state. Without a usable P/L the value
    // is a dash in a neutral colour and the equity row is missing.
    d.chart.update_sl_tp_tooltip(1998, test::NaN, std::nullopt);
    EXPECT_TRUE(d.chart.last_sl_tp_hover_html()->contains("color:#cbd5e1\"><b>—</b>"));
    EXPECT_TRUE(d.chart.last_sl_tp_hover_html()->contains("<b>TP · "));
    EXPECT_FALSE(d.chart.last_sl_tp_hover_html()->contains("%</b>"));
    // A kind that is passed goes before the drag state, which still says tp, and a kind other than
    // sl or tp gets the combined title.
    d.chart.update_sl_tp_tooltip(1998, 0, std::nullopt, {}, QStringLiteral("tsl"));
    EXPECT_TRUE(d.chart.last_sl_tp_hover_html()->contains("color:#34d399\"><b>0.00 $</b>")) << "zero: green, unsigned";
    EXPECT_TRUE(d.chart.last_sl_tp_hover_html()->contains("<b>SL/TP · "));

    // Hidden for a price that is no number, or an inactive window; the HTML is forgotten.
    for (const auto& hide : std::vector<std::function<void()>>{
             [&] { d.chart.update_sl_tp_tooltip(test::NaN, -100, 2.0); },
             [&] {
                 d.chart.set_sl_tp_card_window_active([] { return false; });
                 d.chart.update_sl_tp_tooltip(1998, -100, 2.0);
                 // Must be put back, or the card could not be shown again by the steps that
                 // follow.
                 d.chart.set_sl_tp_card_window_active([] { return true; });
             }}) {
        // Shows the card first, so that the checks after hide prove a change and not a card that
        // was hidden all along.
        d.chart.update_sl_tp_tooltip(1998, -100, 2.0);
        ASSERT_TRUE(card->isVisible());
        hide();
        EXPECT_FALSE(card->isVisible());
        EXPECT_FALSE(d.chart.last_sl_tp_hover_html());
    }

    // Too small a widget hides the card but keeps its HTML.
    d.chart.update_sl_tp_tooltip(1998, -100, 2.0);
    // 150 pixels is less than the 180 of the text alone, so no position fits.
    d.chart.resize(150, 600);
    QApplication::processEvents();
    d.chart.update_sl_tp_tooltip(1998, -100, 2.0);
    EXPECT_FALSE(card->isVisible());
    EXPECT_TRUE(d.chart.last_sl_tp_hover_html());
}

TEST(SlTpCard, PointerNearALineShowsItsCardThroughTheMotionHub) {
    DragChart d;
    d.edit([](PositionRecord& p) { p.take_profit = 2004; });
    d.chart.update_sl_tp_lines();
    // No button is held in this event, so it counts as hovering and cannot start a drag.
    const auto hover = [&](QPoint p) {
        QMouseEvent ev(QEvent::MouseMove, QPointF(p), d.viewport()->mapToGlobal(QPointF(p)), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(d.viewport(), &ev);
    };
    // Four pixels off the line is within reach, and the card shows the line's price, not the
    // pointer's. The P/L is -1 * 50 = -50, and the ratio is 4 to target over 1 to stop.
    hover(d.at(50, 1999) + QPoint(0, 4));
    ASSERT_TRUE(d.chart.sl_tp_hover_card() && d.chart.sl_tp_hover_card()->isVisible());
    EXPECT_TRUE(d.chart.last_sl_tp_hover_html()->contains("<b>SL · 1,999.00</b>"));
    EXPECT_TRUE(d.chart.last_sl_tp_hover_html()->contains("<b>-50.00 $</b>"));
    EXPECT_TRUE(d.chart.last_sl_tp_hover_html()->contains("<b>4.00:1</b>"));
    hover(d.at(50, 2004));
    EXPECT_TRUE(d.chart.last_sl_tp_hover_html()->contains("<b>TP · 2,004.00</b>"));
    // Halfway between the two lines, 2.5 price units from each, far outside the reach of both.
    hover(d.at(50, 2001.5));
    EXPECT_FALSE(d.chart.sl_tp_hover_card()->isVisible());
    EXPECT_FALSE(d.chart.last_sl_tp_hover_html());
}

TEST(SlTpCard, HoverTargetIsTheNearestLineUnderTwelvePixels) {
    DragChart d;
    plot::ViewBox* box = d.box();
    // Scene y grows downwards, so the lower price has the larger y and the difference is positive.
    const double px_per_price = box->mapViewToScene(QPointF(50, 2000)).y() - box->mapViewToScene(QPointF(50, 2001)).y();
    const auto scene_at = [&](double price, double px_below) {
        return box->mapViewToScene(QPointF(50, price)) + QPointF(0, px_below);
    };
    // With the trailing stop enabled the fixed stop is no hover target, even with the pointer
    // right on its price; the target still is.
    PositionRecord trailing = level_position("buy", 2000, 1999, 2001);
    trailing.trailing_sl_enabled = true;
    struct Row {
        const char* name;
        std::vector<PositionRecord> positions;
        QPointF pointer;
        std::optional<int> idx;
        std::optional<QString> key;
    };
    // The reach ends just below 12 pixels, so 12.0 finds nothing. At equal distance the earlier
    // position wins, and within a position the stop goes before the target. Otherwise the nearer
    // line wins, even if it is the target.
    const std::vector<Row> rows{
        {"11.9 px", {level_position("buy", 2000, 1999, std::nullopt)}, scene_at(1999, 11.9), 0, "stop_loss"},
        {"12.0 px", {level_position("buy", 2000, 1999, std::nullopt)}, scene_at(1999, 12.0), {}, {}},
        {"trailing: target only", {trailing}, scene_at(1999, 0), {}, {}},
        {"trailing target", {trailing}, scene_at(2001, 1), 0, "take_profit"},
        {"earlier position wins",
         {level_position("buy", 2000, 1999, std::nullopt), level_position("buy", 2000, 1999, std::nullopt)},
         scene_at(1999, 2), 0, "stop_loss"},
        {"stop before target", {level_position("buy", 2000, 1999, 1999)}, scene_at(1999, 0), 0, "stop_loss"},
        {"nearer of two", {level_position("buy", 2000, 1999, 1999.5)}, scene_at(1999.5, 1), 0, "take_profit"},
    };
    ASSERT_GT(px_per_price, 20) << "one price unit is far more than the reach";
    for (const Row& r : rows) {
        d.engine.replace_positions(r.positions);
        const auto [idx, key] = d.chart._sl_tp_hover_target(box, r.pointer, 50);
        EXPECT_EQ(idx, r.idx) << r.name;
        EXPECT_EQ(key, r.key) << r.name;
    }
}

}  // namespace
}  // namespace tessaro
