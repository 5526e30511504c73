// The stop-loss and take-profit lines of positions, the trailing-stop group lines, and their
// removal by double-click.

#include "chart/chart_counters.h"
#include "common/engine_desk.h"
#include "chart/sl_tp_lines.h"
#include "levels_fixtures.h"
#include "platform/base/error.h"
#include "widgets/dialog_buttons.h"

#include <QGraphicsSceneMouseEvent>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::level_position;
using test::ShownLevels;

// Null covers two cases: the key is not in the map, or its QPointer was cleared because the label
// was deleted. Tests that must tell a swept entry from a dead one check the map's size as well.
RoundedPriceLabel* tag_of(ChartWidget& chart, int idx, const char* kind) {
    const QPointer<RoundedPriceLabel>* tag = chart.sl_tp_axis_labels().find(SlTpLineKey{idx, kind});
    return tag ? tag->data() : nullptr;
}
// Gives null in the same two cases as tag_of. Several tests dereference the result directly, so
// they must ask for a level that is drawn.
detail::SlowSLTPLine* line_of(ChartWidget& chart, int idx, const char* kind) {
    const QPointer<detail::SlowSLTPLine>* line = chart.sl_tp_lines().find(SlTpLineKey{idx, kind});
    return line ? line->data() : nullptr;
}

// ---- stop-loss and take-profit lines ----

TEST(SlTpLines, ALevelGivesADashedLineAndATagOfItsKind) {
    ShownLevels s;
    // The stop has three decimals on purpose: 1995.126 must stay whole as the line's value while
    // its tag reads 1995.13. With a two-decimal stop, a line that had been rounded like its tag
    // would pass unnoticed.
    s.engine.replace_positions({level_position("buy", 2000, 1995.126, 2010)});
    // The counter is compared with a reading taken just before the update, so placements made
    // during set-up do not matter.
    const int placements = s.chart.placements;
    s.chart.update_sl_tp_lines();

    struct Row {
        const char* kind;
        QColor line;
        QColor tag;
        double price;
        const char* text;
    };
    const Row rows[] = {{"sl", QColor(255, 0, 0), QColor(200, 50, 50, 230), 1995.126, "1995.13"},
                        {"tp", QColor(0, 128, 0), QColor(50, 200, 50, 230), 2010, "2010.00"}};
    for (const Row& r : rows) {
        detail::SlowSLTPLine* line = line_of(s.chart, 0, r.kind);
        RoundedPriceLabel* tag = tag_of(s.chart, 0, r.kind);
        // ASSERT rather than EXPECT, because the checks below dereference both pointers and the
        // test has to end here if either is null.
        ASSERT_TRUE(line && tag) << r.kind;
        EXPECT_EQ(line->value(), r.price) << r.kind;
        EXPECT_EQ(line->pen().color(), r.line) << r.kind;
        EXPECT_EQ(line->pen().style(), Qt::DashLine) << r.kind;
        EXPECT_EQ(line->pen().widthF(), 1.0) << r.kind;
        // The hover pen is solid red for both kinds, so a take-profit line changes from green to
        // red under the mouse, while a stop changes its dash alone.
        EXPECT_EQ(line->hoverPen().color(), QColor(255, 0, 0)) << r.kind;
        EXPECT_EQ(line->hoverPen().style(), Qt::SolidLine) << r.kind;
        EXPECT_TRUE(line->movable() && line->isHorizontal()) << r.kind;
        EXPECT_EQ(line->zValue(), 40) << r.kind;
        EXPECT_EQ(line->idx, 0) << r.kind;
        EXPECT_EQ(line->line_type, r.kind);
        EXPECT_EQ(line->scene(), s.chart.plot_widget()->scene()) << r.kind;
        // The tag writes the symbol's two decimals, though the level keeps ten.
        EXPECT_EQ(tag->toPlainText(), r.text) << r.kind;
        EXPECT_EQ(tag->_bg_color, r.tag) << r.kind;
        EXPECT_EQ(tag->_text_color, QColor("#FFFFFF")) << r.kind;
        EXPECT_EQ(tag->_radius, 4) << r.kind;
        EXPECT_EQ(tag->font().family(), "Arial");
        EXPECT_EQ(tag->font().pointSize(), 8);
        EXPECT_TRUE(tag->font().bold());
        // target_price is an optional. Comparing it with a plain number fails when it is empty as
        // well as when it differs.
        EXPECT_EQ(tag->target_price, r.price) << r.kind;
        EXPECT_EQ(tag->parentItem(), s.chart.price_axis()) << r.kind;
        EXPECT_EQ(tag->zValue(), 850) << r.kind;
    }
    // The tags are placed once per update, after both levels have been handled, not once per tag:
    // two levels add 1 to the count.
    EXPECT_EQ(s.chart.placements, placements + 1);
}

TEST(SlTpLines, WithoutAPriceAxisTagsGoOnThePlotAndStayThere) {
    ShownLevels s;
    PriceAxis* axis = s.chart.price_axis();
    // Both kinds of tag are first created with no axis to hang on. The axis pointer is kept in a
    // local so that it can be put back for the second round.
    s.chart.set_price_axis(nullptr);
    s.engine.replace_positions({level_position("buy", 2000, 1995, std::nullopt)});
    // The group needs a position of its own, since a trailing position draws no ordinary stop
    // line. Index 0 supplies the "sl" tag and this one supplies the group tag.
    PositionRecord group = level_position("buy", 2000, 1990, std::nullopt);
    group.trailing_sl_enabled = true;
    s.engine.restore_position(group);
    s.chart.update_sl_tp_lines();
    s.chart.update_trailing_sl_lines_only();
    // With the axis back and the levels unchanged, the second updates meet the existing keys. A
    // tag keeps the parent it got at creation; it is not moved to the axis later.
    s.chart.set_price_axis(axis);
    s.chart.update_sl_tp_lines();
    s.chart.update_trailing_sl_lines_only();
    // A single trailing group exists here, so begin() is its tag.
    for (RoundedPriceLabel* tag : {tag_of(s.chart, 0, "sl"), s.chart.tsl_axis_labels().begin()->second.data()}) {
        ASSERT_TRUE(tag);
        EXPECT_NE(tag->parentItem(), axis);
        EXPECT_EQ(tag->scene(), s.chart.plot_widget()->scene());
    }
}

TEST(SlTpLines, WhichLevelsAreDrawn) {
    struct Row {
        const char* name;
        // The levels are optional so that a level of 0 and no level at all stay different cases:
        // 0.0 is drawn, nullopt is not.
        std::optional<double> sl, tp;
        bool trailing;
        std::vector<const char*> kinds;
    };
    const Row rows[] = {
        {"both", 1995, 2010, false, {"sl", "tp"}},
        {"trailing: target only", 1995, 2010, true, {"tp"}},
        {"level 0 is drawn", 0.0, std::nullopt, false, {"sl"}},
        {"none is not", std::nullopt, std::nullopt, false, {}},
    };
    for (const Row& r : rows) {
        ShownLevels s;
        PositionRecord pos = level_position("sell", 2000, r.sl, r.tp);
        pos.trailing_sl_enabled = r.trailing;
        s.engine.replace_positions({pos});
        s.chart.update_sl_tp_lines();
        // The sizes rule out extra lines and the loop below finds the expected ones; together they
        // fix the exact set of kinds.
        EXPECT_EQ(s.chart.sl_tp_lines().size(), r.kinds.size()) << r.name;
        EXPECT_EQ(s.chart.sl_tp_axis_labels().size(), r.kinds.size()) << r.name;
        for (const char* kind : r.kinds) EXPECT_TRUE(line_of(s.chart, 0, kind)) << r.name << " " << kind;
    }
    // A stop drawn before the trailing stop came on is swept by the next call.
    ShownLevels s;
    s.engine.replace_positions({level_position("buy", 2000, 1995, std::nullopt)});
    s.chart.update_sl_tp_lines();
    // Held in a QPointer so that the deletion can be observed. Sweeping takes the line out of the
    // scene at once, but the object lives on until the deferred deletes run, which is why scene()
    // can still be asked below.
    QPointer<detail::SlowSLTPLine> before = line_of(s.chart, 0, "sl");
    test::edit_position(s.engine, 0, [&](PositionRecord& p) { p.trailing_sl_enabled = true; });
    s.chart.update_sl_tp_lines();
    EXPECT_TRUE(s.chart.sl_tp_lines().empty());
    EXPECT_FALSE(before->scene());
    ShownLevels::flush_deletes();
    EXPECT_FALSE(before);
}

TEST(SlTpLines, LevelsAreRoundedHalfEvenToThePriceDecimals) {
    struct Row {
        int decimals;
        double level, expected;
        const char* text;  // with the symbol's two decimals
    };
    // The first three rows are exact ties in binary, so they show the rounding rule: 2000.125 goes
    // down to 2000.12 and 2000.375 up to 2000.38, both ending in an even digit. Rounding half up
    // would give 2000.13, and 1999.3 in the third row. The last row drops digits beyond the tenth
    // decimal.
    const Row rows[] = {{2, 2000.125, 2000.12, "2000.12"},
                        {2, 2000.375, 2000.38, "2000.38"},
                        {1, 1999.25, 1999.2, "1999.20"},
                        {10, 1995.123456789049, 1995.1234567890, "1995.12"}};
    for (const Row& r : rows) {
        ShownLevels s;
        // This setting governs the level, not the tag's text. With 1 decimal the line sits at
        // 1999.2 and the tag reads 1999.20; with 10 the line keeps 1995.1234567890 and the tag
        // reads 1995.12.
        s.engine.set_price_decimals(r.decimals);
        s.engine.replace_positions({level_position("buy", 2000, r.level, std::nullopt)});
        s.chart.update_sl_tp_lines();
        EXPECT_DOUBLE_EQ(line_of(s.chart, 0, "sl")->value(), r.expected) << r.level;
        EXPECT_DOUBLE_EQ(*tag_of(s.chart, 0, "sl")->target_price, r.expected) << r.level;
        EXPECT_EQ(tag_of(s.chart, 0, "sl")->toPlainText(), r.text) << r.level;
    }
}

TEST(SlTpLines, AfterACloseTheKeysAreReusedAndTheLastIsSwept) {
    ShownLevels s;
    s.engine.replace_positions({level_position("buy", 2000, 1991, std::nullopt), level_position("buy", 2000, 1992, std::nullopt),
                          level_position("buy", 2000, 1993, std::nullopt)});
    s.chart.update_sl_tp_lines();
    // QPointers serve two purposes here: comparing addresses shows that an item was reused, and a
    // null shows that it was deleted.
    QPointer<detail::SlowSLTPLine> l0 = line_of(s.chart, 0, "sl"), l1 = line_of(s.chart, 1, "sl"),
                                   l2 = line_of(s.chart, 2, "sl");
    QPointer<RoundedPriceLabel> t0 = tag_of(s.chart, 0, "sl"), t2 = tag_of(s.chart, 2, "sl");
    // Read after the first update, so a difference of zero later means that the second update
    // built no line and no tag.
    const long made = detail::chart_counters().level_items_made;

    // Keys are built from the position's index, not its identity. After index 0 goes, the stops
    // 1992 and 1993 move to indices 0 and 1, so the lines for those keys are kept and moved, and
    // key 2 is left without a position.
    test::drop_position(s.engine, 0);
    s.chart.update_sl_tp_lines();
    EXPECT_EQ(detail::chart_counters().level_items_made, made) << "nothing new";
    EXPECT_EQ(line_of(s.chart, 0, "sl"), l0.data());
    EXPECT_EQ(line_of(s.chart, 1, "sl"), l1.data());
    EXPECT_EQ(l0->value(), 1992);
    EXPECT_EQ(l1->value(), 1993);
    EXPECT_EQ(tag_of(s.chart, 0, "sl"), t0.data());
    EXPECT_EQ(t0->toPlainText(), "1992.00");
    EXPECT_FALSE(line_of(s.chart, 2, "sl"));
    EXPECT_FALSE(tag_of(s.chart, 2, "sl"));
    EXPECT_FALSE(t2) << "the swept tag is deleted";
    // Unlike the tag, the line is still alive at this point: it has left the map and the scene,
    // and its deletion waits for flush_deletes.
    ASSERT_TRUE(l2);
    EXPECT_FALSE(l2->scene());
    ShownLevels::flush_deletes();
    EXPECT_FALSE(l2);
}

TEST(SlTpLines, AKeptLineMovesOnlyWhenItIsOffByMoreThanTheTolerance) {
    ShownLevels s;
    s.engine.replace_positions({level_position("buy", 2000, 1995, std::nullopt)});
    s.chart.update_sl_tp_lines();
    detail::SlowSLTPLine* line = line_of(s.chart, 0, "sl");
    struct Row {
        double line_at;
        bool moves;
    };
    // The offsets bracket the tolerance: 9e-9 is still accepted and 2e-8 is not. Doubles near 1995
    // are about 2e-13 apart, so both offsets survive the addition.
    for (const Row& r : {Row{1995, false}, Row{1995 + 9e-9, false}, Row{1995 + 2e-8, true}, Row{1996, true}}) {
        line->setValue(r.line_at);
        // Read after setValue, so that the difference counts the moves of the update alone.
        const long moves = detail::chart_counters().level_line_moves;
        s.chart.update_sl_tp_lines();
        EXPECT_EQ(detail::chart_counters().level_line_moves - moves, r.moves ? 1 : 0) << r.line_at;
        // A line within the tolerance is not nudged onto the level; it keeps the slightly
        // different value it had. The comparison is therefore exact in both cases.
        EXPECT_EQ(line->value(), r.moves ? 1995 : r.line_at) << r.line_at;
    }
}

TEST(SlTpLines, NoPositionsOrNoPlotClearsEverythingWithoutPlacingTags) {
    // Both reasons for having nothing to draw must clear the same state: the position list is
    // empty, or the positions remain but the chart has no plot.
    for (const bool no_plot : {false, true}) {
        ShownLevels s;
        s.engine.replace_positions({level_position("buy", 2000, 1995, 2010)});
        s.chart.update_sl_tp_lines();
        // The hover card is shown first so that the update has something to hide, along with the
        // remembered text that belongs to it.
        s.chart.update_sl_tp_tooltip(1995, -250, 2.0, {}, QStringLiteral("sl"));
        ASSERT_TRUE(s.chart.sl_tp_hover_card()->isVisible());
        QPointer<detail::SlowSLTPLine> line = line_of(s.chart, 0, "sl");
        QPointer<RoundedPriceLabel> tag = tag_of(s.chart, 0, "tp");
        const int placements = s.chart.placements;

        // The plot is detached for a single update and then put back. Restoring it draws nothing
        // by itself, as the empty maps below confirm.
        plot::PlotItem* plot = s.chart.candle_plot();
        if (no_plot)
            s.chart.set_candle_plot(nullptr);
        else
            s.engine.replace_positions({});
        s.chart.update_sl_tp_lines();
        s.chart.set_candle_plot(plot);
        EXPECT_TRUE(s.chart.sl_tp_lines().empty()) << no_plot;
        EXPECT_TRUE(s.chart.sl_tp_axis_labels().empty()) << no_plot;
        EXPECT_FALSE(s.chart.sl_tp_hover_card()->isVisible()) << no_plot;
        EXPECT_FALSE(s.chart.last_sl_tp_hover_html()) << no_plot;
        EXPECT_EQ(s.chart.placements, placements) << no_plot;
        // The tag is already gone here, whereas the line needs the deferred deletes to run first.
        EXPECT_FALSE(tag) << no_plot;
        ShownLevels::flush_deletes();
        EXPECT_FALSE(line) << no_plot;
    }
}

TEST(SlTpLines, ALevelThatIsNoNumberStopsTheCallBeforeTheSweep) {
    ShownLevels s;
    s.engine.replace_positions({level_position("buy", 2000, 1995, std::nullopt), level_position("buy", 2000, 1996, std::nullopt),
                          level_position("buy", 2000, 1997, std::nullopt)});
    s.chart.update_sl_tp_lines();
    const int placements = s.chart.placements;
    // The new list has a good level at index 0, a bad one at index 1, and nothing at index 2. The
    // update moves the first line to 1994, throws at the second, and so does not reach the sweep
    // that would have removed the third line or the placement that follows.
    s.engine.replace_positions({level_position("buy", 2000, 1994, std::nullopt),
                          level_position("buy", 2000, test::NaN, std::nullopt)});
    EXPECT_THROW(s.chart.update_sl_tp_lines(), Error);
    EXPECT_EQ(line_of(s.chart, 0, "sl")->value(), 1994) << "handled before the bad level";
    EXPECT_TRUE(line_of(s.chart, 2, "sl")) << "no sweep";
    EXPECT_EQ(s.chart.placements, placements) << "no placement";
    // The overlay refresh goes on past it.
    EXPECT_NO_THROW(s.chart.refresh_overlays(false));
}

// ---- trailing-stop group lines ----

detail::TrailingStopLine* group_line(ChartWidget& chart, const char* side, double price) {
    // The price is part of the key, so pass the rounded stop: a group made from 1995.00000000001
    // is found under 1995.
    const QPointer<detail::TrailingStopLine>* line = chart.trailing_sl_lines().find(TrailingGroupKey{side, price});
    return line ? line->data() : nullptr;
}

// Passing false for on gives a position that has a stop but belongs to no group. The take-profit
// is left empty in both cases.
PositionRecord trailing(const char* type, std::optional<double> stop, bool on = true) {
    PositionRecord pos = level_position(type, 2000, stop, std::nullopt);
    pos.trailing_sl_enabled = on;
    return pos;
}

TEST(TrailingLines, GroupsBySideAndRoundedStop) {
    struct Row {
        const char* name;
        std::vector<PositionRecord> positions;
        std::vector<std::pair<TrailingGroupKey, std::vector<int>>> groups;
    };
    // In the first row 1995.00000000001 rounds to 1995 and "BUY" is folded to "buy", so positions
    // 0 and 2 share one line although neither field is identical. The sell between them shows that
    // the indices are positions in the engine's list, not counts within the group.
    const Row rows[] = {
        {"same side, same rounded stop",
         {trailing("buy", 1995.00000000001), trailing("sell", 2005), trailing("BUY", 1995)},
         {{{"buy", 1995}, {0, 2}}, {{"sell", 2005}, {1}}}},
        {"buy and sell at one price", {trailing("buy", 1995), trailing("sell", 1995)},
         {{{"buy", 1995}, {0}}, {{"sell", 1995}, {1}}}},
        {"no stop, or trailing off", {trailing("buy", std::nullopt), trailing("buy", 1995, false)}, {}},
    };
    for (const Row& r : rows) {
        ShownLevels s;
        s.engine.replace_positions(r.positions);
        const int placements = s.chart.placements;
        s.chart.update_trailing_sl_lines_only();
        ASSERT_EQ(s.chart.trailing_sl_lines().size(), r.groups.size()) << r.name;
        EXPECT_EQ(s.chart.tsl_axis_labels().size(), r.groups.size()) << r.name;
        for (const auto& [key, indices] : r.groups) {
            // The byte array from toLatin1 is a temporary that lives until the end of this full
            // expression, long enough for the lookup but not for keeping the pointer.
            detail::TrailingStopLine* line = group_line(s.chart, key.first.toLatin1().constData(), key.second);
            ASSERT_TRUE(line) << r.name;
            EXPECT_EQ(line->indices, indices) << r.name;
            EXPECT_EQ(line->value(), key.second) << r.name;
            EXPECT_EQ(line->pen().color(), QColor(255, 165, 0)) << r.name;
            EXPECT_EQ(line->pen().style(), Qt::DashLine) << r.name;
            EXPECT_TRUE(line->movable());
            EXPECT_EQ(line->zValue(), 45);
            RoundedPriceLabel* tag = *s.chart.tsl_axis_labels().find(key);
            EXPECT_EQ(tag->_bg_color, QColor(200, 120, 0, 230)) << r.name;
            EXPECT_EQ(tag->zValue(), 880);
            EXPECT_EQ(tag->target_price, key.second);
            EXPECT_EQ(tag->parentItem(), s.chart.price_axis());
        }
        // This holds as long as there are positions, even when none of them trails. With an empty
        // position list the tags are not placed, as BadInputAndEmptyLists checks.
        EXPECT_EQ(s.chart.placements, placements + 1) << r.name << ": placed even with no group";
    }
}

TEST(TrailingLines, ItemsFollowTheirKeyAndDraggedLinesSnapBack) {
    ShownLevels s;
    // The plain position in front is there to be dropped: that shifts the group's indices from {1,
    // 2} to {0, 1} while its key, side and price, stays the same.
    s.engine.replace_positions({level_position("buy", 2000, 1980, std::nullopt), trailing("buy", 1995),
                          trailing("buy", 1995)});
    s.chart.update_trailing_sl_lines_only();
    QPointer<detail::TrailingStopLine> line = group_line(s.chart, "buy", 1995);
    EXPECT_EQ(line->indices, (std::vector<int>{1, 2}));

    // Indices shift down after a close; a dragged line goes back to its price.
    test::drop_position(s.engine, 0);
    // Stands in for a drag. The update has to do two things to the kept line: refresh its indices
    // and undo this move.
    line->setValue(1999);
    s.chart.update_trailing_sl_lines_only();
    EXPECT_EQ(group_line(s.chart, "buy", 1995), line.data());
    EXPECT_EQ(line->indices, (std::vector<int>{0, 1}));
    EXPECT_EQ(line->value(), 1995);

    // A stop that advances to another rounded price gets new items; the old ones go.
    QPointer<RoundedPriceLabel> old_tag = *s.chart.tsl_axis_labels().find(TrailingGroupKey{"buy", 1995});
    // Both members must advance. If one stayed at 1995, the old key would still have a position
    // and its line would rightly remain.
    test::edit_position(s.engine, 0, [](PositionRecord& p) { p.stop_loss = 1996.5; });
    test::edit_position(s.engine, 1, [](PositionRecord& p) { p.stop_loss = 1996.5; });
    s.chart.update_trailing_sl_lines_only();
    ASSERT_TRUE(group_line(s.chart, "buy", 1996.5));
    EXPECT_NE(group_line(s.chart, "buy", 1996.5), line.data());
    EXPECT_EQ(s.chart.trailing_sl_lines().size(), 1u);
    EXPECT_FALSE(old_tag);
    ShownLevels::flush_deletes();
    EXPECT_FALSE(line);
}

TEST(TrailingLines, BadInputAndEmptyLists) {
    ShownLevels s;
    PositionRecord sideless = trailing("buy", 1995);
    // Without a type there is no side to build the group key from, so the update throws instead of
    // skipping the position.
    sideless.type.reset();
    s.engine.replace_positions({sideless});
    EXPECT_THROW(s.chart.update_trailing_sl_lines_only(), Error);
    s.engine.replace_positions({trailing("buy", test::Inf)});
    EXPECT_THROW(s.chart.update_trailing_sl_lines_only(), Error);

    // After two failed updates the same chart must still be able to draw a group; that group then
    // gives the empty list something to clear.
    s.engine.replace_positions({trailing("buy", 1995)});
    s.chart.update_trailing_sl_lines_only();
    const int placements = s.chart.placements;
    s.engine.replace_positions({});
    s.chart.update_trailing_sl_lines_only();
    EXPECT_TRUE(s.chart.trailing_sl_lines().empty());
    EXPECT_TRUE(s.chart.tsl_axis_labels().empty());
    EXPECT_EQ(s.chart.placements, placements);
}

// ---- double-click removal ----

struct Question {
    QString title, text;
};

// Carries just the event type and the button, with no position or scene. That is enough for
// handlers called directly; tests of the whole mouse path use send_double_click instead.
std::unique_ptr<QGraphicsSceneMouseEvent> double_click_event(Qt::MouseButton button) {
    auto ev = std::make_unique<QGraphicsSceneMouseEvent>(QEvent::GraphicsSceneMouseDoubleClick);
    ev->setButton(button);
    return ev;
}

TEST(LevelRemoval, DoubleClickOnAStopAsksAndYesRemovesIt) {
    for (const bool yes : {false, true}) {
        ShownLevels s;
        // The view must contain the stop at 1.2345678, otherwise the double-click below would have
        // no line to land on.
        s.set_range(0, 100, 1.2, 1.25);
        PositionRecord pos = level_position("buy", 1.22, 1.2345678, std::nullopt, 0.1);
        pos.trade_id = QStringLiteral("a");
        s.engine.replace_positions({pos});
        s.chart.update_sl_tp_lines();
        std::vector<Question> asked;
        // Replaces the question, so no dialog opens and the return value plays the user's answer.
        s.chart.set_sl_tp_removal_question([&](QWidget* parent, const QString& title, const QString& text) {
            EXPECT_EQ(parent, &s.chart);
            asked.push_back({title, text});
            // Logged in the same list as the host's calls, so one comparison checks that the
            // question comes before any change.
            s.host.calls.push_back(QStringLiteral("asked"));
            return yes;
        });
        // Drops what the set-up logged, leaving the calls caused by the double-click.
        s.host.calls.clear();
        test::send_double_click(s.viewport(), s.at(50, 1.2345678));
        std::erase(s.host.calls, QStringLiteral("slowdown_end"));  // each release ends a slow-down
        ASSERT_EQ(asked.size(), 1u) << yes;
        EXPECT_EQ(asked[0].title, "Xóa Stop Loss");
        // The question writes the price with five decimals and the lot with two: 1.2345678 becomes
        // 1.23457 and 0.1 becomes 0.10.
        EXPECT_EQ(asked[0].text, "Bạn có chắc muốn xóa Stop Loss tại giá <b>1.23457</b>?<br>Position: BUY - Lot: 0.10");
        if (!yes) {
            EXPECT_EQ(s.engine.positions()[0].stop_loss, 1.2345678);
            EXPECT_EQ(s.host.calls, (std::vector<QString>{"asked"}));
            continue;
        }
        EXPECT_FALSE(s.engine.positions()[0].stop_loss);
        EXPECT_EQ(s.host.calls, (std::vector<QString>{"asked", "trader_changed", "update_sl_tp_lines",
                                                      "draw_pending_orders"}));
        // The test does not call an update after the click; the removal itself leads to the line
        // being swept.
        EXPECT_TRUE(s.chart.sl_tp_lines().empty());
    }
}

TEST(LevelRemoval, WhatTheHandlerTakes) {
    ShownLevels s;
    s.engine.replace_positions({level_position("sell", 2000, 2005, 1990)});
    s.chart.update_sl_tp_lines();
    int questions = 0;
    // The comma expression counts the question and then answers yes.
    s.chart.set_sl_tp_removal_question([&](QWidget*, const QString&, const QString&) { return ++questions, true; });
    const auto handler = s.chart._make_line_click_handler(line_of(s.chart, 0, "tp"));

    const auto right = double_click_event(Qt::RightButton);
    EXPECT_FALSE(handler(right.get())) << "right button: not taken";
    EXPECT_EQ(questions, 0);

    const auto left = double_click_event(Qt::LeftButton);
    EXPECT_TRUE(handler(left.get()));
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(s.engine.positions()[0].take_profit);
    EXPECT_EQ(s.engine.positions()[0].stop_loss, 2005) << "the stop stays";

    // The handler looks the level up when it is called, not when it is made. The same handler that
    // took the first double-click therefore declines once the take-profit is empty.
    EXPECT_FALSE(handler(left.get())) << "the level is gone: no question";
    s.engine.replace_positions({});
    EXPECT_FALSE(handler(left.get())) << "no position";
    // This line was not made by an update, so it was never given a position or a kind to act on.
    detail::SlowSLTPLine unbound(&s.chart);
    EXPECT_FALSE(s.chart._make_line_click_handler(&unbound)(left.get()));
    EXPECT_EQ(questions, 1);
}

TEST(LevelRemoval, AnswerAppliesToTheAskedPositionWhereverItIs) {
    ShownLevels s;
    PositionRecord first = level_position("buy", 2000, 1995, std::nullopt);
    first.trade_id = QStringLiteral("a");
    PositionRecord second = level_position("buy", 2000, 1996, std::nullopt);
    second.trade_id = QStringLiteral("b");
    s.engine.replace_positions({first, second});
    s.chart.update_sl_tp_lines();
    // The question covers position "b" at index 1. Dropping "a" while it is open moves "b" to
    // index 0, so an index remembered from before the question would point past the end of the
    // list.
    s.chart.set_sl_tp_removal_question([&](QWidget*, const QString&, const QString&) {
        test::drop_position(s.engine, 0);  // closed while the question was open
        return true;
    });
    const auto left = double_click_event(Qt::LeftButton);
    s.chart._make_line_click_handler(line_of(s.chart, 1, "sl"))(left.get());
    ASSERT_EQ(s.engine.positions().size(), 1u);
    EXPECT_FALSE(s.engine.positions()[0].stop_loss);

    // Here the asked position disappears altogether. The answer is yes but there is nothing left
    // to change, and the handler still reports the double-click as taken.
    s.chart.set_sl_tp_removal_question([&](QWidget*, const QString&, const QString&) {
        s.engine.replace_positions({});
        return true;
    });
    s.engine.replace_positions({first});
    s.chart.update_sl_tp_lines();
    EXPECT_TRUE(s.chart._make_line_click_handler(line_of(s.chart, 0, "sl"))(left.get())) << "gone meanwhile: nothing";
}

TEST(LevelRemoval, QuestionBoxIsRichTextWithNoAsDefault) {
    QWidget parent;
    const auto box = detail::make_removal_question_box(&parent, "Xóa Stop Loss", "a <b>b</b>");
    EXPECT_EQ(box->textFormat(), Qt::RichText);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    // With No as the default, pressing Enter at once leaves the level in place.
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    // A Yes/No question: the themes draw neither answer as the one that confirms.
    EXPECT_TRUE(box->property(YES_NO_QUESTION_PROPERTY).toBool());
    EXPECT_EQ(box->windowTitle(), "Xóa Stop Loss");
    EXPECT_EQ(box->parentWidget(), &parent);
}

TEST(LevelRemoval, EnglishQuestion) {
    // Set before the chart is built and held for the whole test, so the question is worded while
    // English is in force.
    test::LanguageScope english("en");
    ShownLevels s;
    s.engine.replace_positions({level_position("sell", 2000, std::nullopt, 1990.5)});
    s.chart.update_sl_tp_lines();
    Question asked;
    s.chart.set_sl_tp_removal_question([&](QWidget*, const QString& title, const QString& text) {
        asked = {title, text};
        return false;
    });
    const auto left = double_click_event(Qt::LeftButton);
    s.chart._make_line_click_handler(line_of(s.chart, 0, "tp"))(left.get());
    EXPECT_EQ(asked.title, "Delete Take Profit");
    // No lot is passed to level_position here; the 0.50 is the fixture's default. The price is
    // padded to five decimals.
    EXPECT_EQ(asked.text, "Are you sure you want to delete Take Profit at price <b>1990.50000</b>?<br>Position: SELL - Lot: 0.50");
}

TEST(LevelRemoval, TrailingGroupDoubleClickTurnsItsStopsOffWithoutAQuestion) {
    ShownLevels s;
    s.engine.replace_positions({trailing("buy", 1995), trailing("sell", 2005), trailing("buy", 1995)});
    s.chart.update_trailing_sl_lines_only();
    // A trailing group is removed without asking, so the callback fails the test if it is reached
    // at all.
    s.chart.set_sl_tp_removal_question([](QWidget*, const QString&, const QString&) -> bool {
        ADD_FAILURE() << "no question";
        return false;
    });
    detail::TrailingStopLine* line = group_line(s.chart, "buy", 1995);
    // The indices are overwritten by hand so that they disagree with the group: position 2 is left
    // out although it shares the stop, and an index past the end is added. The removal must follow
    // this list and skip the one that does not exist.
    line->indices = {0, 5};  // 5 names no position
    s.host.calls.clear();
    test::send_double_click(s.viewport(), s.at(50, 1995));
    EXPECT_EQ(s.engine.positions()[0].trailing_sl_enabled, false);
    EXPECT_FALSE(s.engine.positions()[0].stop_loss);
    EXPECT_EQ(s.engine.positions()[2].stop_loss, 1995) << "not among the indices";
    EXPECT_EQ(s.engine.positions()[1].stop_loss, 2005);
    // The order differs from removing a single stop: the lines are redrawn before the trader
    // change is reported, and the group lines are refreshed last.
    EXPECT_EQ(s.host.calls, (std::vector<QString>{"update_sl_tp_lines", "trader_changed",
                                                  "update_trailing_sl_lines_only"}));
    EXPECT_TRUE(group_line(s.chart, "buy", 1995)) << "position 2 still holds the group";
}

TEST(LevelRemoval, StaleGroupIndicesNeverClearAnotherPositionsStop) {
    ShownLevels s;
    s.engine.replace_positions({trailing("buy", 1995), level_position("buy", 2000, 1985, std::nullopt),
                          trailing("buy", 1995)});
    s.chart.update_trailing_sl_lines_only();
    detail::TrailingStopLine* line = group_line(s.chart, "buy", 1995);
    ASSERT_EQ(line->indices, (std::vector<int>{0, 2}));
    // The first position closes; the trailing lines are not refreshed before the double-click.
    test::drop_position(s.engine, 0);
    // The line still holds {0, 2}, but the list is now a plain stop at 1985 followed by the
    // trailing one at 1995. Index 0 names a position outside the group and index 2 names none, so
    // nothing may be cleared, and the refresh corrects the indices to {1}.
    s.chart._delete_trailing_group(line);
    EXPECT_EQ(s.engine.positions()[0].stop_loss, 1985) << "moved into index 0, not of the group";
    EXPECT_EQ(s.engine.positions()[1].stop_loss, 1995) << "moved out of index 2";
    // The flag is optional; unset counts as off.
    EXPECT_FALSE(s.engine.positions()[0].trailing_sl_enabled.value_or(false));
    EXPECT_EQ(group_line(s.chart, "buy", 1995)->indices, (std::vector<int>{1})) << "refreshed at once";
}

TEST(LevelRemoval, ClickOperationsActOnlyOnADoubleClick) {
    ShownLevels s;
    // Each removal changes the positions, so every part below starts again from the same four and
    // an empty call log.
    const auto reset = [&] {
        // The stops are chosen around 1.2: the second is 5e-9 away and counts as the same price,
        // the fourth is 1e-4 away and does not. The third matches exactly but trails, which must
        // exempt it from the combined removal.
        s.engine.replace_positions({level_position("buy", 2000, 1.2, 2010), level_position("buy", 2000, 1.200000005, 2010),
                              trailing("buy", 1.2), level_position("buy", 2000, 1.2001, 2010)});
        s.host.calls.clear();
    };
    const plot::MouseClickEvent single(Qt::LeftButton, {}, {}, {}, false);
    // The last argument is what marks the click as double; the two events are otherwise alike.
    const plot::MouseClickEvent dbl(Qt::LeftButton, {}, {}, {}, true);

    reset();
    s.chart._handle_combined_line_click(single, 1.2, "sl");
    EXPECT_EQ(s.engine.positions()[0].stop_loss, 1.2);
    EXPECT_TRUE(s.host.calls.empty());
    s.chart._handle_combined_line_click(dbl, 1.2, "sl");
    EXPECT_FALSE(s.engine.positions()[0].stop_loss);
    EXPECT_FALSE(s.engine.positions()[1].stop_loss);
    EXPECT_EQ(s.engine.positions()[2].stop_loss, 1.2) << "trailing keeps it";
    EXPECT_EQ(s.engine.positions()[3].stop_loss, 1.2001);
    EXPECT_EQ(s.host.calls, (std::vector<QString>{"update_sl_tp_lines", "trader_changed"}));

    reset();
    s.chart._handle_combined_line_click(dbl, 2010, "tp");
    // The trailing position had no take-profit to begin with; the other three lose theirs at 2010.
    for (const PositionRecord& pos : s.engine.positions()) EXPECT_FALSE(pos.take_profit);

    reset();
    s.chart.update_trailing_sl_lines_only();
    detail::TrailingStopLine* line = group_line(s.chart, "buy", 1.2);
    // Cleared after the group line is drawn, so an empty log proves that the single click did
    // nothing.
    s.host.calls.clear();
    s.chart._handle_tsl_click(single, line);
    EXPECT_TRUE(s.host.calls.empty());
    EXPECT_EQ(s.engine.positions()[2].stop_loss, 1.2);
    s.chart._handle_tsl_click(dbl, line);
    EXPECT_FALSE(s.engine.positions()[2].stop_loss);

    reset();
    // The line for index 3 has to exist before it can be handed to the removal, which clears the
    // one level that the line stands for and leaves that position's stop alone.
    s.chart.update_sl_tp_lines();
    s.chart._delete_single_sl_tp(line_of(s.chart, 3, "tp"));
    EXPECT_FALSE(s.engine.positions()[3].take_profit);
    EXPECT_EQ(s.engine.positions()[3].stop_loss, 1.2001);
}

}  // namespace
}  // namespace tessaro
