// Switching trailing stops on and off: the first stop, the trailing keys, the messages, and
// placement switching it on for a new order.

#include "exit_fixtures.h"
#include "common/engine_desk.h"
#include "platform/base/error.h"
#include "support/ui_language.h"
#include "support/ui_text.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::ExitDesk;
using test::exit_position;

// The distance is an amount of money, turned into a price move by dividing by lot x contract size,
// then taken below the open price for a buy and above it for a sell. A missing lot counts as 1: 50
// / (1 x 100) = 0.50, so 1899.50. A closer stop already set, such as 1899, is still replaced by
// 1895.
TEST(TrailingStop, FirstStopFromTheOpenPrice) {
    struct Row {
        const char* name;
        const char* type;
        std::optional<double> lot;
        std::optional<double> old_stop;
        double stop;
    } rows[] = {
        {"buy", "buy", 0.10, std::nullopt, 1895.00},  // 50 / (0.10 x 100) = 5.00
        {"sell", "sell", 0.10, std::nullopt, 1905.00},
        {"tighter_stop_replaced", "buy", 0.10, 1899.0, 1895.00},
        {"no_lot_is_one", "buy", std::nullopt, std::nullopt, 1899.50},
        {"rounded_to_the_price_decimals", "buy", 0.3, std::nullopt, 1898.33},  // 1.666...
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        // The first stop is rounded to this precision, which the 1898.33 row depends on.
        desk.engine->set_price_decimals(2);
        desk.engine->replace_positions({exit_position(row.type, 1900.00)});
        // Replaces the fixture's lot with the row's, including the empty one.
        test::edit_position(*desk.engine, 0, [&](PositionRecord& p) { p.lot_size = row.lot; });
        test::edit_position(*desk.engine, 0, [&](PositionRecord& p) { p.stop_loss = row.old_stop; });
        EXPECT_EQ(desk.engine->enable_trailing_sl(0, 50),
                  ActionResult::success(QStringLiteral("Đã bật Trailing SL (50.00 $) cho vị thế 0")));
        const PositionRecord& pos = desk.engine->positions()[0];
        EXPECT_DOUBLE_EQ(*pos.stop_loss, row.stop);
        EXPECT_EQ(pos.trailing_sl_enabled, true);
        EXPECT_EQ(pos.trailing_distance, 50.0);
        // Anchor, high and low all start from the open price.
        EXPECT_EQ(pos.trail_anchor.value(), 1900.0);
        EXPECT_EQ(pos.highest_since_open.value(), 1900.0);
        EXPECT_EQ(pos.lowest_since_open.value(), 1900.0);
    }
}

// A second switch-on must not forget how far the price has already run, but it does take the new
// distance and work out the stop afresh.
TEST(TrailingStop, SwitchingOnAgainKeepsAnchorAndExtremes) {
    ExitDesk desk;
    desk.engine->set_price_decimals(2);
    // Two equal positions, with the work done on index 1, so code that always touched the first
    // one would fail.
    desk.engine->replace_positions({exit_position("buy", 1900.00), exit_position("buy", 1900.00)});
    test::edit_position(*desk.engine, 1, [](PositionRecord& p) { p.open_time.reset(); });
    ASSERT_TRUE(desk.engine->enable_trailing_sl(1, 50).ok);
    // A missing open time is filled with the start of 1970 when trailing is switched on.
    EXPECT_EQ(desk.engine->positions()[1].open_time, DateTime::from_fields(1970, 1, 1));
    // Moves the high and the open price away from their first values, so that kept and
    // recalculated fields can be told apart.
    test::edit_position(*desk.engine, 1, [](PositionRecord& p) {
        p.highest_since_open = 1930.0;
        p.trail_anchor = std::nullopt;  // a stored null anchor is replaced
        p.open_price = 1910.0;
    });
    ASSERT_TRUE(desk.engine->disable_trailing_sl(1).ok);
    // A reference to the engine's own record, taken before the next call. The checks below see the
    // update because the record is changed in place.
    const PositionRecord& pos = desk.engine->positions()[1];
    const ActionResult again = desk.engine->enable_trailing_sl(1, 20);
    EXPECT_EQ(again.message, QStringLiteral("Đã bật Trailing SL (20.00 $) cho vị thế 1"));
    EXPECT_EQ(pos.highest_since_open.value(), 1930.0);
    // Still the old 1900 although the open price is now 1910: an existing extreme is not started
    // again.
    EXPECT_EQ(pos.lowest_since_open.value(), 1900.0);
    EXPECT_EQ(pos.trail_anchor.value(), 1910.0);
    EXPECT_EQ(pos.trailing_distance, 20.0);
    // 20 / (0.10 x 100) = 2.00 below the new 1910.
    EXPECT_DOUBLE_EQ(*pos.stop_loss, 1908.0);
    EXPECT_EQ(pos.trailing_sl_enabled, true);
}

TEST(TrailingStop, SwitchingOffLeavesTheStop) {
    ExitDesk desk;
    desk.engine->replace_positions({exit_position("buy", 1900.00)});
    ASSERT_TRUE(desk.engine->enable_trailing_sl(0, 50).ok);
    test::edit_position(*desk.engine, 0, [&](PositionRecord& p) { p.stop_loss = 1921.5; });  // where trailing moved it
    // A copy, since a reference would follow the change and make the comparison pass trivially.
    const PositionRecord before = desk.engine->positions()[0];
    EXPECT_EQ(desk.engine->disable_trailing_sl(0), ActionResult::success(QStringLiteral("Tắt Trailing SL cho vị thế 0")));
    PositionRecord expected = before;
    // Just the flag may differ. Comparing whole records also catches a change to the stop, anchor,
    // extremes or distance.
    expected.trailing_sl_enabled = false;
    EXPECT_EQ(desk.engine->positions()[0], expected);
}

// Covers a negative index, the first one past the end and one far beyond. Both calls report a
// failure message instead of throwing, and the list stays as it was.
TEST(TrailingStop, IndexOutsideTheList) {
    ExitDesk desk;
    desk.engine->replace_positions({exit_position("buy", 1900.00)});
    const auto before = desk.engine->positions();
    for (const long long idx : {-1LL, 1LL, 7LL}) {
        EXPECT_EQ(desk.engine->enable_trailing_sl(idx, 50), ActionResult::failure(QStringLiteral("Vị thế không tồn tại.")));
        EXPECT_EQ(desk.engine->disable_trailing_sl(idx), ActionResult::failure(QStringLiteral("Vị thế không tồn tại.")));
    }
    EXPECT_EQ(desk.engine->positions(), before);
}

// The zero leaves nothing to divide the 50 by, so no first stop can be worked out. Trailing is
// switched on all the same and the existing stop of 1880 stays in place.
TEST(TrailingStop, WithoutLotOrContractSizeTheStopWaitsForTheExitCheck) {
    ExitDesk desk;
    desk.engine->replace_positions({exit_position("buy", 1900.00, 0.0)});
    test::edit_position(*desk.engine, 0, [&](PositionRecord& p) { p.stop_loss = 1880.0; });
    ASSERT_TRUE(desk.engine->enable_trailing_sl(0, 50).ok);
    EXPECT_EQ(desk.engine->positions()[0].stop_loss, 1880.0);
    EXPECT_EQ(desk.engine->positions()[0].trailing_sl_enabled, true);
}

TEST(TrailingStop, WithoutOpenPriceFailsBeforeWriting) {
    ExitDesk desk;
    desk.engine->replace_positions({exit_position("buy", 1900.00)});
    // The open time is cleared as well because switching on would fill it in. Finding it still
    // empty afterwards shows that the missing price was noticed before anything was written.
    test::edit_position(*desk.engine, 0, [](PositionRecord& p) {
        p.open_price.reset();
        p.open_time.reset();
    });
    const auto before = desk.engine->positions();
    // A missing open price throws, unlike a bad index, which comes back as a failed result.
    EXPECT_THROW(desk.engine->enable_trailing_sl(0, 50), Error);
    EXPECT_EQ(desk.engine->positions(), before);
}

// The amount in the message is formatted by the converter. The expected text uses the same call,
// so the test does not depend on an exchange rate.
TEST(TrailingStop, MessagesInTheDisplayCurrencyAndInEnglish) {
    ExitDesk desk;
    desk.engine->converter->display_currency = QStringLiteral("EUR");
    desk.engine->replace_positions({exit_position("buy", 1900.00)});
    const ActionResult result = desk.engine->enable_trailing_sl(0, 50);
    EXPECT_EQ(result.message, QStringLiteral("Đã bật Trailing SL (") + desk.engine->converter->format(50) +
                                  QStringLiteral(") cho vị thế 0"));
    test::UiLanguage english("en");
    // Translation works on the finished Vietnamese message and has to carry the amount and the
    // index over into the English one.
    EXPECT_EQ(ui_text(QStringLiteral("Đã bật Trailing SL (50.00 $) cho vị thế 0")),
              QStringLiteral("Trailing stop enabled (50.00 $) for position 0"));
    EXPECT_EQ(ui_text(QStringLiteral("Tắt Trailing SL cho vị thế 3")), QStringLiteral("Trailing stop disabled for position 3"));
    EXPECT_EQ(ui_text(QStringLiteral("Vị thế không tồn tại.")), QStringLiteral("Position does not exist."));
}

// Placing an order with trailing requested must give the same first stop as switching it on by
// hand: 1900 - 50 / (0.10 x 100) = 1895.00.
TEST(TrailingStop, PlacementSwitchesItOnForTheNewPosition) {
    ExitDesk desk;
    desk.engine->set_price_decimals(2);
    desk.engine->leverage = 100;
    const ActionResult placed = desk.engine->place_order(QStringLiteral("buy"), 1900.0, 1900.0, test::EXIT_TIME, 0.10,
                                                         std::nullopt, std::nullopt, true, 50.0);
    // Stops here with the engine's message if the order was refused; otherwise at(0) would throw
    // on an empty list and hide the reason.
    ASSERT_TRUE(placed.ok) << placed.message.toStdString();
    const PositionRecord& pos = desk.engine->positions().at(0);
    EXPECT_EQ(pos.trailing_sl_enabled, true);
    EXPECT_DOUBLE_EQ(*pos.stop_loss, 1895.00);
    EXPECT_EQ(pos.trail_anchor.value(), 1900.0);
}

}  // namespace
}  // namespace tessaro
