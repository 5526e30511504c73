// The exit check of every replay step: which price a side is tested on, target before stop, the
// close notes, trailing moves, the T+2 hold, stop alignment, the one sound of a pass, the order
// of the results, bad records, and closes made while the check holds the positions lock.

#include "exit_fixtures.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"
#include "platform/base/error.h"
#include "trading/rounding.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <unordered_map>
#include <utility>

namespace tessaro {
namespace {

using test::EXIT_TIME;
using test::ExitDesk;
using test::exit_position;
using test::make_settings;

// Another thread's view of the lock: true while someone holds it.
bool lock_is_held(std::recursive_mutex& lock) {
    bool held = false;
    std::thread probe([&] {
        if (lock.try_lock())
            lock.unlock();
        else
            held = true;
    });
    probe.join();
    return held;
}

// The desk's one position: 0.1 lot of `type` opened at 2000 as "t1", with these stops (a trailing
// stop's distance far enough that no move here reaches the price).
void hold_one_position(ExitDesk& desk, const char* type, std::optional<double> stop_loss,
                       std::optional<double> take_profit, std::optional<bool> trailing) {
    PositionRecord pos = exit_position(type, 2000.0, 0.1, "t1");
    pos.stop_loss = stop_loss;
    pos.take_profit = take_profit;
    pos.trailing_sl_enabled = trailing;
    pos.trailing_distance = 1000.0;
    desk.engine->replace_positions({pos});
}

TEST(CheckSlTp, NoPositions) {
    ExitDesk desk;
    EXPECT_TRUE(desk.engine->check_sl_tp(2000, 2000.5, EXIT_TIME).empty());
    EXPECT_TRUE(desk.sound.played.empty());
}

TEST(CheckSlTp, WhenATargetOrStopIsReached) {
    struct Row {
        const char* name;
        const char* type;
        double bid;
        double ask;
        std::optional<double> stop_loss;
        std::optional<double> take_profit;
        std::optional<bool> trailing;
        const char* note;  // null: stays open
    } rows[] = {
        {"buy_bid_equals_stop", "buy", 1990, 1990.5, 1990, std::nullopt, std::nullopt, "Hit SL"},
        {"buy_bid_below_stop", "buy", 1980, 1990.5, 1990, std::nullopt, false, "Hit SL"},
        {"buy_ask_at_stop_is_not_tested", "buy", 1990.1, 1989, 1990, std::nullopt, std::nullopt, nullptr},
        {"sell_ask_equals_target", "sell", 1989.5, 1990, std::nullopt, 1990, std::nullopt, "Hit TP"},
        {"buy_target_above_bid_below_ask", "buy", 2000, 2001, std::nullopt, 2000.5, std::nullopt, nullptr},
        {"sell_target_below_ask_above_bid", "sell", 2000, 2001, std::nullopt, 2000.5, std::nullopt, nullptr},
        {"sell_ask_equals_stop", "sell", 2009.5, 2010, 2010, std::nullopt, std::nullopt, "Hit SL"},
        {"both_reached_is_target", "buy", 2000, 2000.5, 2001, 1999, std::nullopt, "Hit TP"},
        {"any_other_type_is_a_sell", "SELL", 1989.5, 1990, std::nullopt, 1990, std::nullopt, "Hit TP"},
        {"trailing_stop_never_moved", "buy", 1990, 1990.5, 1995, std::nullopt, true, "Trailing SL"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        hold_one_position(desk, row.type, row.stop_loss, row.take_profit, row.trailing);
        const std::vector<ActionResult> results = desk.engine->check_sl_tp(row.bid, row.ask, EXIT_TIME);
        if (!row.note) {
            EXPECT_TRUE(results.empty());
            EXPECT_EQ(desk.engine->positions().size(), 1u);
            continue;
        }
        EXPECT_EQ(results, std::vector<ActionResult>{ActionResult::success(QStringLiteral("Đóng lệnh thành công"))});
        ASSERT_EQ(desk.engine->trade_history().size(), 1u);
        EXPECT_EQ(desk.engine->trade_history()[0].close_note, QString::fromUtf8(row.note));
        EXPECT_EQ(desk.engine->trade_history()[0].close_time, EXIT_TIME);
    }
}

// A take-profit is a limit: its close takes a slip in the trader's favour and an adverse one only
// up to the target (a buy's close never below it, a sell's never above); a stop-loss and a
// trailing stop slip either way. The booked slippage is the fill's distance from the quote the
// check closed at. 0.1 lot of XAUUSD is ten ounces: 1.00 of price is 10 USD.
TEST(CheckSlTp, ATakeProfitNeverClosesPastItsTargetAStopSlipsEitherWay) {
    constexpr double SLIP = 0.00003;  // under the ceiling of the US session at 16:00 UTC
    const struct Row {
        const char* name;
        const char* type;
        double bid, ask;
        std::optional<double> stop_loss, take_profit;
        bool trailing;
        bool adverse;
        const char* note;
        double quoted;  // the quote the close is made at
        double filled;
    } rows[] = {
        {"buy_tp_at_target_adverse", "buy", 2000.0, 2000.5, {}, 2000.0, false, true, "Hit TP", 2000.0, 2000.0},
        {"buy_tp_at_target_favourable", "buy", 2000.0, 2000.5, {}, 2000.0, false, false, "Hit TP", 2000.0,
         2000.0 * (1 + SLIP)},
        {"buy_tp_just_past_adverse", "buy", 2000.05, 2000.55, {}, 2000.0, false, true, "Hit TP", 2000.05, 2000.0},
        {"buy_tp_far_past_adverse", "buy", 2001.0, 2001.5, {}, 2000.0, false, true, "Hit TP", 2001.0,
         2001.0 * (1 - SLIP)},
        {"sell_tp_at_target_adverse", "sell", 1999.5, 2000.0, {}, 2000.0, false, true, "Hit TP", 2000.0, 2000.0},
        {"sell_tp_at_target_favourable", "sell", 1999.5, 2000.0, {}, 2000.0, false, false, "Hit TP", 2000.0,
         2000.0 * (1 - SLIP)},
        {"sell_tp_just_past_adverse", "sell", 1999.45, 1999.95, {}, 2000.0, false, true, "Hit TP", 1999.95, 2000.0},
        {"sell_tp_far_past_adverse", "sell", 1998.5, 1999.0, {}, 2000.0, false, true, "Hit TP", 1999.0,
         1999.0 * (1 + SLIP)},
        {"buy_sl_adverse", "buy", 1990.0, 1990.5, 1990.0, {}, false, true, "Hit SL", 1990.0, 1990.0 * (1 - SLIP)},
        {"buy_sl_favourable", "buy", 1990.0, 1990.5, 1990.0, {}, false, false, "Hit SL", 1990.0,
         1990.0 * (1 + SLIP)},
        {"sell_sl_adverse", "sell", 2009.5, 2010.0, 2010.0, {}, false, true, "Hit SL", 2010.0, 2010.0 * (1 + SLIP)},
        {"buy_trailing_adverse", "buy", 1990.0, 1990.5, 1995.0, {}, true, true, "Trailing SL", 1990.0,
         1990.0 * (1 - SLIP)},
        {"sell_trailing_adverse", "sell", 2009.5, 2010.0, 2005.0, {}, true, true, "Trailing SL", 2010.0,
         2010.0 * (1 + SLIP)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        test::FixedSlippage draws(SLIP, row.adverse);
        const ScopedRandom pin(draws);
        hold_one_position(desk, row.type, row.stop_loss, row.take_profit, row.trailing);
        desk.engine->check_sl_tp(row.bid, row.ask, EXIT_TIME);
        ASSERT_EQ(desk.engine->trade_history().size(), 1u);
        const ClosedTradeRecord& trade = desk.engine->trade_history()[0];
        EXPECT_EQ(trade.close_note, QString::fromUtf8(row.note));
        const double close = trade.close_price.value_or(0.0);
        EXPECT_NEAR(close, row.filled, 1e-9);
        if (row.take_profit && QByteArray(row.type) == "buy") {
            EXPECT_GE(close, *row.take_profit);
        }
        if (row.take_profit && QByteArray(row.type) == "sell") {
            EXPECT_LE(close, *row.take_profit);
        }
        EXPECT_NEAR(trade.close_slippage_value.value_or(-1.0), (close - row.quoted) * 10.0, 1e-7);
        EXPECT_NEAR(row.quoted * (1 + trade.close_slippage_pct.value_or(-1.0)), close, 1e-9);
        const double points = QByteArray(row.type) == "buy" ? close - 2000.0 : 2000.0 - close;
        EXPECT_NEAR(trade.profit.value_or(0.0), std::round(points * 10.0 * 100.0) / 100.0, 1e-9);
    }
}

TEST(CheckSlTp, RecordsThatTakeNoPart) {
    ExitDesk desk;
    desk.open({{"buy", 2000}, {"buy", 2000}, {"buy", 2000}});
    test::edit_position(*desk.engine, 0, [&](PositionRecord& p) { p.status = QStringLiteral("closed"); });
    test::edit_position(*desk.engine, 1, [](PositionRecord& p) { p.status.reset(); });
    test::edit_positions(*desk.engine, [](PositionRecord& pos) {
        pos.stop_loss = 1995.0;
        pos.trailing_sl_enabled = true;
        pos.trailing_distance = 0.0;  // no move, but the stored stop is still tested
    });
    const auto results = desk.engine->check_sl_tp(1990, 1990.5, EXIT_TIME);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(desk.closed_ids(), std::vector<QString>{"p2"});
    EXPECT_EQ(desk.engine->trade_history()[0].close_note, QStringLiteral("Trailing SL"));
    EXPECT_FALSE(desk.engine->positions()[0].highest_since_open.present());
}

TEST(CheckSlTp, OneSoundPerPass) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::optional<double>, std::optional<double>>> stops_and_targets;
        bool skip_ui;
        std::vector<std::pair<QString, double>> played;
    } rows[] = {
        {"stop_and_target", {{1995, std::nullopt}, {std::nullopt, 1985}, {1995, std::nullopt}}, false,
         {{QStringLiteral("sl_hit.wav"), 0.5}}},
        {"targets_only", {{std::nullopt, 1985}, {std::nullopt, 1980}}, false, {{QStringLiteral("tp_hit.wav"), 0.9}}},
        {"nothing_reached", {{1980, 2000}}, false, {}},
        {"real_time_interface_off", {{1995, std::nullopt}, {std::nullopt, 1985}}, true, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        desk.engine->skip_ui_update = row.skip_ui;
        for (const auto& [sl, tp] : row.stops_and_targets) {
            desk.open({{"buy", 2000}});
            test::edit_position(*desk.engine, desk.engine->positions().size() - 1, [&](PositionRecord& p) { p.stop_loss = sl; });
            test::edit_position(*desk.engine, desk.engine->positions().size() - 1, [&](PositionRecord& p) { p.take_profit = tp; });
        }
        desk.engine->check_sl_tp(1990, 1990.5, EXIT_TIME);
        EXPECT_EQ(desk.sound.played, row.played);
    }
    // Without a sound service, or a main window, nothing plays and the positions still close.
    ExitDesk silent;
    silent.host.sound_service = nullptr;
    silent.open({{"buy", 2000}});
    test::edit_position(*silent.engine, 0, [&](PositionRecord& p) { p.stop_loss = 1995.0; });
    EXPECT_EQ(silent.engine->check_sl_tp(1990, 1990.5, EXIT_TIME).size(), 1u);
}

TEST(CheckSlTp, ResultsHighestIndexFirstRefusalsIncluded) {
    ExitDesk desk;
    auto settings = make_settings({{"Settings", {{"tplus2_mode", "true"}}}});
    desk.host.settings = &settings;
    desk.open({{"sell", 2000}, {"sell", 2000}, {"sell", 2000}, {"buy", 2000}});
    test::edit_position(*desk.engine, 0, [&](PositionRecord& p) { p.stop_loss = 2005.0; });    // hit
    test::edit_position(*desk.engine, 2, [&](PositionRecord& p) { p.take_profit = 2010.0; });  // hit
    // A buy of today outside the hold's reach would pass; a sell is never held. The buy is
    // closed by its own T+2 check inside the close: refused, and still listed.
    test::edit_position(*desk.engine, 3, [&](PositionRecord& p) { p.open_time = DateTime::from_fields(2024, 3, 5, 9); });
    test::edit_position(*desk.engine, 3, [&](PositionRecord& p) { p.take_profit = 2005.0; });
    const DateTime thursday = DateTime::from_fields(2024, 3, 7, 10);
    const std::vector<ActionResult> results = desk.engine->check_sl_tp(2008.5, 2009, thursday);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].ok);  // index 3: the buy
    EXPECT_TRUE(results[1].ok);  // index 2: target
    EXPECT_TRUE(results[2].ok);  // index 0: stop
    EXPECT_EQ(desk.closed_ids(), (std::vector<QString>{"p3", "p2", "p0"}));
    EXPECT_EQ(desk.open_ids(), std::vector<QString>{"p1"});
}

TEST(CheckSlTp, ARefusedCloseIsListedAndSetsItsSound) {
    // The pass reads the T+2 switch once; the reaction to its first close switches the rule on,
    // so the close of the next buy is refused by the close's own check.
    ExitDesk desk;
    auto settings = make_settings({{"Settings", {{"tplus2_mode", "false"}}}});
    desk.host.settings = &settings;
    desk.open({{"buy", 2000}, {"sell", 2000}});
    test::edit_position(*desk.engine, 0, [&](PositionRecord& p) { p.open_time = DateTime::from_fields(2024, 3, 5, 9); });
    test::edit_position(*desk.engine, 0, [&](PositionRecord& p) { p.stop_loss = 1995.0; });
    test::edit_position(*desk.engine, 1, [&](PositionRecord& p) { p.take_profit = 1995.0; });
    desk.host.on_close = [&] { settings.set(QStringLiteral("Settings"), QStringLiteral("tplus2_mode"), QStringLiteral("true")); };
    const std::vector<ActionResult> results = desk.engine->check_sl_tp(1990, 1990.5, EXIT_TIME);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(results[1], ActionResult::failure(QStringLiteral(
                              "Không thể bán – Chưa đủ T+2! Mua 05/03/2024 (Thứ Ba) → bán từ 07/03/2024 (Thứ Năm)")));
    EXPECT_EQ(desk.open_ids(), std::vector<QString>{"p0"});
    EXPECT_EQ(desk.sound.played, (std::vector<std::pair<QString, double>>{{QStringLiteral("sl_hit.wav"), 0.5}}));

    // Held in the pass itself: nothing is listed and no sound.
    ExitDesk held;
    held.host.settings = &settings;
    held.open({{"buy", 2000}});
    test::edit_position(*held.engine, 0, [&](PositionRecord& p) { p.open_time = DateTime::from_fields(2024, 3, 1, 9); });
    test::edit_position(*held.engine, 0, [&](PositionRecord& p) { p.stop_loss = 1995.0; });
    EXPECT_TRUE(held.engine->check_sl_tp(1990, 1990.5, DateTime::from_fields(2024, 3, 4, 23, 59)).empty());
    EXPECT_TRUE(held.sound.played.empty());
}

TEST(CheckSlTp, TrailingStopOnlyRatchetsInThePositionsFavour) {
    struct Step {
        double bid;
        double ask;
        std::optional<double> stop;  // after the step
        double extreme;
    };
    struct Row {
        const char* name;
        const char* type;
        std::optional<double> initial_stop;
        std::vector<Step> steps;
    } rows[] = {
        // Distance 50 USD on 0.1 lot x 100: 5.00 of price.
        {"buy", "buy", std::nullopt,
         {{2000, 2000.5, 1995, 2000}, {2010, 2010.5, 2005, 2010}, {2007, 2007.5, 2005, 2010}, {2012, 2012.5, 2007, 2012}}},
        {"sell", "sell", std::nullopt,
         {{1999.5, 2000, 2005, 2000}, {1989.5, 1990, 1995, 1990}, {1992.5, 1993, 1995, 1990}}},
        {"buy_tighter_stop_kept", "buy", 1999.0, {{2002, 2002.5, 1999, 2002}, {2004.5, 2005, 1999.5, 2004.5}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        desk.engine->set_price_decimals(2);
        PositionRecord pos = exit_position(row.type, 2000.0);
        pos.trailing_sl_enabled = true;
        pos.trailing_distance = 50.0;
        pos.stop_loss = row.initial_stop;
        desk.engine->replace_positions({pos});
        for (const Step& step : row.steps) {
            SCOPED_TRACE(step.bid);
            EXPECT_TRUE(desk.engine->check_sl_tp(step.bid, step.ask, EXIT_TIME).empty());
            const PositionRecord& p = desk.engine->positions().at(0);
            EXPECT_EQ(p.stop_loss, step.stop);
            const AddedKey<double>& extreme =
                QLatin1StringView(row.type) == QLatin1StringView("buy") ? p.highest_since_open : p.lowest_since_open;
            EXPECT_EQ(extreme.value(), step.extreme);
        }
    }
    // A stop moved on a step is tested on that step: a fast fall after a high closes at once.
    ExitDesk desk;
    PositionRecord pos = exit_position("buy", 2000.0);
    pos.trailing_sl_enabled = true;
    pos.trailing_distance = 50.0;
    pos.highest_since_open = 2020.0;
    desk.engine->replace_positions({pos});
    EXPECT_EQ(desk.engine->check_sl_tp(2014, 2014.5, EXIT_TIME).size(), 1u);
    EXPECT_EQ(desk.engine->trade_history().at(0).close_note, QStringLiteral("Trailing SL"));
    EXPECT_EQ(desk.engine->trade_history().at(0).stop_loss, 2015.0);
}

TEST(CheckSlTp, TrailingDistanceConvertsTheQuoteCurrency) {
    // USDJPY: 50 USD over 0.2 lot x 100 000 JPY is worth 50 x 150 / 20 000 = 0.375 yen.
    FixedClock clock(test::EXIT_NOW);
    ScopedClock pin(clock);
    test::FakeExitHost host;
    TradingSystem engine(QStringLiteral("USDJPY"), nullptr, &host);
    engine.set_price_decimals(3);
    PositionRecord buy = exit_position("buy", 150.0, 0.2);
    buy.asset = QStringLiteral("USDJPY");
    buy.trailing_sl_enabled = true;
    buy.trailing_distance = 50.0;
    PositionRecord sell = buy;
    sell.type = QStringLiteral("sell");
    sell.lot_size = std::nullopt;  // one lot
    engine.replace_positions({buy, sell});
    EXPECT_TRUE(engine.check_sl_tp(149.9, 149.92, EXIT_TIME).empty());
    const double buy_distance = engine._price_distance_for_usd(50.0, 0.2, QStringLiteral("USDJPY"), 100000.0);
    const double sell_distance = engine._price_distance_for_usd(50.0, 1.0, QStringLiteral("USDJPY"), 100000.0);
    EXPECT_DOUBLE_EQ(buy_distance, 0.375);
    EXPECT_EQ(engine.positions()[0].stop_loss, round_half_even(150.0 - buy_distance, 3));
    EXPECT_EQ(engine.positions()[1].stop_loss, round_half_even(149.92 + sell_distance, 3));
    EXPECT_EQ(engine.positions()[0].stop_loss, 149.625);
}

// The stops a pass reuses from the ticks before it are the stops a fresh engine works out from
// the same positions and quotes: on a USD-quoted symbol (one rate throughout) and on a pair whose
// quote converts at the live price (a new rate every tick), through changes of the decimals, a
// distance and a lot, and after the slots shift.
TEST(CheckSlTp, TrailingStopsCarriedAcrossTicksMatchAFreshEngine) {
    FixedClock clock(test::EXIT_NOW);
    ScopedClock pin(clock);
    struct Market {
        const char* symbol;
        double start;
        double tick_sigma;
        double spread;
    } markets[] = {{"XAUUSD", 2000.0, 0.08, 0.3}, {"USDJPY", 150.0, 0.012, 0.02}};
    struct Seed {
        const char* type;
        double lot;
        double distance_usd;
        std::optional<double> take_profit;  // a fraction of the start away
    } seeds[] = {
        {"buy", 0.2, 50.0, std::nullopt}, {"sell", 0.1, 30.0, std::nullopt}, {"buy", 1.0, 200.0, 0.004},
        {"sell", 0.5, 120.0, -0.0033},    {"buy", 0.05, 10.0, std::nullopt}, {"sell", 0.3, 75.0, std::nullopt},
    };
    for (const Market& market : markets) {
        SCOPED_TRACE(market.symbol);
        const QString symbol = QString::fromLatin1(market.symbol);
        const auto make_desk = [&] {
            auto desk = std::make_unique<TradingDesk>(symbol);
            test::engine_of(*desk).set_price_decimals(3);
            return desk;
        };
        const std::unique_ptr<TradingDesk> warm_desk = make_desk();
        TradingSystem* const warm = &test::engine_of(*warm_desk);
        for (const Seed& seed : seeds) {
            PositionRecord pos = exit_position(seed.type, market.start, seed.lot, seed.type);
            pos.asset = symbol;
            pos.trailing_sl_enabled = true;
            pos.trailing_distance = seed.distance_usd;
            if (seed.take_profit) pos.take_profit = market.start * (1 + *seed.take_profit);
            warm->restore_position(pos);
        }
        std::mt19937 gen(11);
        std::normal_distribution<double> move(0.0, market.tick_sigma);
        double bid = market.start;
        size_t closes = 0;
        for (int tick = 0; tick < 600; ++tick) {
            SCOPED_TRACE(tick);
            if (tick == 60) test::edit_position(*warm, 1, [](PositionRecord& p) { p.trailing_distance = 12.0; });
            if (tick == 90) test::edit_position(*warm, 0, [](PositionRecord& p) { p.lot_size = 0.4; });
            if (tick == 120) warm->set_price_decimals(2);
            if (tick == 210) {
                std::vector<PositionRecord> rest(warm->positions().begin() + 1, warm->positions().end());
                warm->replace_positions(std::move(rest));
            }
            // Every 30th tick repeats the price: the changes above come while no extreme moves.
            if (tick % 30 != 0) bid += move(gen);
            const double ask = bid + market.spread;
            const std::unique_ptr<TradingDesk> fresh_desk = make_desk();
            TradingSystem* const fresh = &test::engine_of(*fresh_desk);
            fresh->set_price_decimals(warm->price_decimals());
            fresh->replace_positions(warm->positions());
            for (TradingDesk* desk : {warm_desk.get(), fresh_desk.get()}) desk->set_quote(bid, ask);
            const std::vector<ActionResult> warm_results = warm->check_sl_tp(bid, ask, EXIT_TIME);
            EXPECT_EQ(warm_results, fresh->check_sl_tp(bid, ask, EXIT_TIME));
            ASSERT_EQ(warm->positions().size(), fresh->positions().size());
            for (size_t k = 0; k < warm->positions().size(); ++k) {
                SCOPED_TRACE(k);
                EXPECT_EQ(warm->positions()[k].stop_loss, fresh->positions()[k].stop_loss);
                ASSERT_TRUE(warm->positions()[k] == fresh->positions()[k]);
            }
            ASSERT_EQ(warm->trade_history().size() - closes, fresh->trade_history().size());
            for (size_t k = 0; k < fresh->trade_history().size(); ++k) {
                EXPECT_EQ(warm->trade_history()[closes + k].stop_loss, fresh->trade_history()[k].stop_loss);
                EXPECT_EQ(warm->trade_history()[closes + k].close_note, fresh->trade_history()[k].close_note);
            }
            closes = warm->trade_history().size();
        }
        // The walk exercised what it is meant to: stops moved, and some positions closed on them.
        EXPECT_GE(closes, 2u) << warm->positions().size();
        EXPECT_FALSE(warm->positions().empty()) << closes;
    }
}

// A position that takes the place of another with the same lot, distance and extreme trails from
// its own side: after a reversal at the top (either way, on a USD-quoted symbol and on a pair that
// converts at the live price), and when the lower of two hedged positions is closed and the other
// moves down into its place.
// The step keeps, per position, the prices inside which a tick changes nothing; the check must
// act exactly where it acts on a fresh engine: at a stop or target equal to the price, one cent past
// a trailing stop's extreme, after an edit made between two quiet ticks, and when the distance's
// price moves under a stop that was quiet (another contract size, symbol or number of decimals,
// each through the engine's writer, or a quote rate that is the price).
TEST(CheckSlTp, AQuietPositionIsCheckedExactlyWhereTheCheckActs) {
    using Edit = std::function<void(TradingSystem&)>;
    struct Step {
        double bid;
        double ask;
        const char* closed;  // the close note of this step, or null
        std::optional<double> stop;  // of the first position left open after the step
        Edit before = nullptr;
    };
    struct Row {
        const char* name;
        const char* symbol;
        int decimals;
        std::vector<PositionRecord> positions;
        std::vector<Step> steps;
    };
    const auto position = [](const char* type, std::optional<double> sl, std::optional<double> tp,
                             std::optional<double> trailing_usd = std::nullopt, double open = 2000.0) {
        PositionRecord pos = exit_position(type, open);
        pos.stop_loss = sl;
        pos.take_profit = tp;
        if (trailing_usd) {
            pos.trailing_sl_enabled = true;
            pos.trailing_distance = *trailing_usd;
        }
        return pos;
    };
    const Row rows[] = {
        // 0.1 lot x 100 ounces: 50 USD is 5.00 of price.
        {"buy_target_at_equality", "XAUUSD", 2,
         {position("buy", 1995, 2005)},
         {{2000, 2000.5, nullptr, 1995}, {2000, 2000.5, nullptr, 1995}, {2004.99, 2005.49, nullptr, 1995},
          {2005, 2005.5, "Hit TP", std::nullopt}}},
        {"buy_stop_at_equality", "XAUUSD", 2,
         {position("buy", 1995, 2005)},
         {{2000, 2000.5, nullptr, 1995}, {1995.01, 1995.51, nullptr, 1995}, {1995, 1995.5, "Hit SL", std::nullopt}}},
        {"sell_stop_and_target_on_the_ask", "XAUUSD", 2,
         {position("sell", 2005, 1995)},
         {{1999.5, 2000, nullptr, 2005}, {2004.49, 2004.99, nullptr, 2005}, {1994.5, 1995, "Hit TP", std::nullopt}}},
        {"buy_trailing_at_then_past_its_extreme", "XAUUSD", 2,
         {position("buy", std::nullopt, std::nullopt, 50.0)},
         {{2000, 2000.5, nullptr, 1995}, {2000, 2000.5, nullptr, 1995}, {1996, 1996.5, nullptr, 1995},
          {2000.01, 2000.51, nullptr, 1995.01}, {1995.01, 1995.51, "Trailing SL", std::nullopt}}},
        {"sell_trailing_past_its_extreme", "XAUUSD", 2,
         {position("sell", std::nullopt, std::nullopt, 50.0)},
         {{1999.5, 2000, nullptr, 2005}, {1999.49, 1999.99, nullptr, 2004.99}, {2004.49, 2004.99, "Trailing SL", std::nullopt}}},
        // Both quiet together; the sell's stop is reached on the ask while the buy stays quiet.
        {"a_buy_and_a_sell_one_reached", "XAUUSD", 2,
         {position("buy", 1990, 2010), position("sell", 2003, 1990)},
         {{2000, 2000.5, nullptr, 1990}, {2002.5, 2003, "Hit SL", 1990}, {2002.5, 2003, nullptr, 1990}}},
        {"stop_edited_between_quiet_ticks", "XAUUSD", 2,
         {position("buy", 1990, 2010)},
         {{2000, 2000.5, nullptr, 1990},
          {2000, 2000.5, nullptr, 1999.5, [](TradingSystem& ts) { ts.set_stop_loss(0, 1999.5); }},
          {1999.5, 2000, "Hit SL", std::nullopt}}},
        {"target_edited_between_quiet_ticks", "XAUUSD", 2,
         {position("buy", 1990, 2010)},
         {{2000, 2000.5, nullptr, 1990},
          {2000, 2000.5, "Hit TP", std::nullopt, [](TradingSystem& ts) { ts.set_take_profit(0, 2000); }}}},
        {"trailing_switched_on_between_quiet_ticks", "XAUUSD", 2,
         {position("buy", 1990, 2010)},
         {{2003, 2003.5, nullptr, 1990},
          {2003, 2003.5, nullptr, 1998, [](TradingSystem& ts) { ts.enable_trailing_sl(0, 50.0); }},
          {1998, 1998.5, "Trailing SL", std::nullopt}}},
        // An edited asset entry: 50 USD on 0.1 lot x 1000 is 0.50 of price.
        {"contract_size_changed_under_a_quiet_trailing_stop", "XAUUSD", 2,
         {position("buy", std::nullopt, std::nullopt, 50.0)},
         {{2000, 2000.5, nullptr, 1995},
          {2000, 2000.5, nullptr, 1999.5, [](TradingSystem& ts) {
               test::edit_asset_config(ts, [](AssetConfig& entry) { entry.contract_size = 1000; });
           }}}},
        // Another symbol selected: 50 USD on 0.1 lot x 1 coin is 500.00 of price, x 100 ounces 5.00.
        {"symbol_selected_under_a_quiet_trailing_stop", "BTCUSD", 2,
         {position("buy", std::nullopt, std::nullopt, 50.0)},
         {{2000, 2000.5, nullptr, 1500},
          {2000, 2000.5, nullptr, 1500},
          {2000, 2000.5, nullptr, 1995, [](TradingSystem& ts) { ts.select_symbol(QStringLiteral("XAUUSD")); }}}},
        // 50.37 USD is 5.037 of price: two decimals stop it at 1994.96, a third one at 1994.963.
        {"price_decimals_changed_under_a_quiet_trailing_stop", "XAUUSD", 2,
         {position("buy", std::nullopt, std::nullopt, 50.37)},
         {{2000, 2000.5, nullptr, 1994.96},
          {2000, 2000.5, nullptr, 1994.96},
          {2000, 2000.5, nullptr, 1994.963, [](TradingSystem& ts) { ts.set_price_decimals(3); }}}},
        // The same symbol and unit written again (equal texts, other buffers): the stop stays.
        {"symbol_and_unit_written_again_under_a_quiet_trailing_stop", "XAUUSD", 2,
         {position("buy", std::nullopt, std::nullopt, 50.0)},
         {{2000, 2000.5, nullptr, 1995},
          {2000, 2000.5, nullptr, 1995,
           [](TradingSystem& ts) {
               ts.select_symbol(QString::fromLatin1(ts.symbol().toLatin1()));
               test::edit_asset_config(
                   ts, [](AssetConfig& entry) { entry.unit = QString::fromLatin1(entry.unit.toLatin1()); });
           }},
          {2001, 2001.5, nullptr, 1996}}},
        // Quoted in yen: the distance's price is 100 USD x mid / (0.1 x 100 000), so a falling
        // price below the extreme pulls the stop up.
        {"quote_rate_moves_a_quiet_trailing_stop", "USDJPY", 3,
         {position("buy", std::nullopt, std::nullopt, 100.0, 150.0)},
         {{150, 150.01, nullptr, 148.5}, {150, 150.01, nullptr, 148.5}, {149, 149.01, nullptr, 148.51}}},
    };
    // Each row the check's own way, and the replay step's: the check left out wherever the engine
    // tells the tick surely quiet from what it keeps.
    for (const bool step_way : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (step_way ? ", the step's way" : ", the check alone"));
            ExitDesk desk(true, row.symbol);
            desk.engine->set_price_decimals(row.decimals);
            desk.engine->replace_positions(row.positions);
            for (size_t k = 0; k < row.steps.size(); ++k) {
                SCOPED_TRACE("step " + std::to_string(k));
                const Step& step = row.steps[k];
                if (step.before) step.before(*desk.engine);
                const size_t trades = desk.engine->trade_history().size();
                if (step_way) {
                    desk.trading->set_step_quote(step.bid, step.ask, EXIT_TIME);
                    if (!desk.trading->exit_check_surely_quiet(step.bid, step.ask))
                        desk.engine->check_sl_tp(step.bid, step.ask, EXIT_TIME);
                } else {
                    desk.trading->set_quote(step.bid, step.ask, EXIT_TIME);
                    desk.engine->check_sl_tp(step.bid, step.ask, EXIT_TIME);
                }
                if (step.closed) {
                    ASSERT_EQ(desk.engine->trade_history().size(), trades + 1);
                    EXPECT_EQ(desk.engine->trade_history().back().close_note, QString::fromLatin1(step.closed));
                } else {
                    EXPECT_EQ(desk.engine->trade_history().size(), trades);
                }
                const std::vector<PositionRecord>& open = desk.engine->positions();
                EXPECT_EQ(open.empty() ? std::nullopt : open.front().stop_loss, step.stop);
            }
        }
    }
}

// A writer called by the reaction to a close inside the pass, after the trailing stops were worked
// out, comes after the pass noted the band basis, and the pass still ends with a quiet band: the
// next quiet tick must see the change all the same. 50.37 USD is 5.037 of price: 1994.96 with two
// decimals, 1994.963 with three.
TEST(CheckSlTp, DecimalsChangedByAReactionInsideThePassAreHonouredOnTheNextQuietTick) {
    for (const bool step_way : {false, true}) {
        SCOPED_TRACE(step_way ? "the step's way" : "the check alone");
        ExitDesk desk;
        desk.engine->set_price_decimals(2);
        PositionRecord trailing = exit_position("buy", 2000.0);
        trailing.trailing_sl_enabled = true;
        trailing.trailing_distance = 50.37;
        PositionRecord target = exit_position("sell", 2000.0);
        target.take_profit = 2001.0;
        // The pass goes downwards: the trailing stop is worked out first, then the sell's close
        // changes the decimals.
        desk.engine->replace_positions({target, trailing});
        bool changed = false;
        desk.host.on_close = [&] {
            if (!std::exchange(changed, true)) desk.engine->set_price_decimals(3);
        };
        for (const double expected_stop : {1994.96, 1994.963}) {
            SCOPED_TRACE(expected_stop);
            if (step_way) {
                desk.trading->set_step_quote(2000, 2000.5, EXIT_TIME);
                if (!desk.trading->exit_check_surely_quiet(2000, 2000.5))
                    desk.engine->check_sl_tp(2000, 2000.5, EXIT_TIME);
            } else {
                desk.trading->set_quote(2000, 2000.5, EXIT_TIME);
                desk.engine->check_sl_tp(2000, 2000.5, EXIT_TIME);
            }
            ASSERT_EQ(desk.engine->positions().size(), 1u);
            EXPECT_EQ(desk.engine->positions().front().stop_loss, expected_stop);
        }
        EXPECT_TRUE(changed);
    }
}

TEST(CheckSlTp, ANewTrailingPositionTrailsFromItsOwnSide) {
    struct Quote {
        double bid;
        double ask;
    };
    struct Row {
        const char* name;
        const char* symbol;
        int decimals;
        Quote first_quote;   // the first position opens here
        Quote second_quote;  // the first position trails here, then the second opens
        const char* first_side;
        const char* second_side;
        double lot;
        double distance_usd;
        bool hedged;  // the second opens while the first is still open; the first closes after a step
        double first_profit;
        double second_stop;
    } rows[] = {
        {"buy_then_sell", "XAUUSD", 2, {2000.00, 2000.30}, {2001.00, 2001.30}, "buy", "sell", 0.1, 10, false, 7.00,
         2002.00},
        {"sell_then_buy", "XAUUSD", 2, {2001.00, 2001.30}, {2000.00, 2000.30}, "sell", "buy", 0.1, 10, false, 7.00,
         1999.30},
        // 200 USD are 0.02 yen for the first stop (no conversion) but about 3 yen for the exit
        // check's stops (at the live mid price): the sell keeps the stop that trailing gave it.
        {"usdjpy_buy_then_sell", "USDJPY", 3, {150.000, 150.010}, {150.100, 150.110}, "buy", "sell", 0.1, 200, false,
         6.00, 150.120},
        {"lower_hedge_closed", "XAUUSD", 2, {2000.00, 2000.30}, {2001.00, 2001.30}, "buy", "sell", 0.1, 10, true, 7.00,
         2002.00},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::ExitDesk desk(true, row.symbol);
        TradingSystem& engine = *desk.engine;
        engine.set_price_decimals(row.decimals);
        DateTime time = EXIT_TIME;
        // The replay step: the quote, then the exit check.
        const auto step = [&](const Quote& q) {
            time = time.add_seconds(1);
            desk.trading->set_quote(q.bid, q.ask, time);
            return engine.check_sl_tp(q.bid, q.ask, time);
        };
        const auto open = [&](const char* side, const Quote& q) {
            ASSERT_TRUE(engine
                            .place_order(QString::fromLatin1(side), q.bid, q.ask, time, row.lot, std::nullopt,
                                         std::nullopt, true, row.distance_usd)
                            .ok);
        };
        step(row.first_quote);
        open(row.first_side, row.first_quote);
        EXPECT_TRUE(step(row.second_quote).empty());
        if (row.hedged) {
            open(row.second_side, row.second_quote);
            EXPECT_TRUE(step(row.second_quote).empty());
        }
        ASSERT_TRUE(engine.close_position(0, row.second_quote.bid, row.second_quote.ask, time).ok);
        if (!row.hedged) open(row.second_side, row.second_quote);

        EXPECT_TRUE(step(row.second_quote).empty());
        EXPECT_EQ(engine.trade_history().at(0).profit, row.first_profit);
        EXPECT_EQ(engine.trade_history().size(), 1u)
            << engine.trade_history().back().close_note.value_or(QString()).toStdString();
        if (engine.positions().size() != 1u) {
            ADD_FAILURE() << engine.positions().size() << " positions open";
            continue;
        }
        EXPECT_EQ(engine.positions()[0].type, QString::fromLatin1(row.second_side));
        EXPECT_EQ(engine.positions()[0].stop_loss, row.second_stop);
    }
}

TEST(CheckSlTp, TPlus2HoldFreezesABuy) {
    ExitDesk desk;
    auto settings = make_settings({{"Settings", {{"tplus2_mode", "true"}}}});
    desk.host.settings = &settings;
    desk.engine->set_price_decimals(2);
    desk.open({{"buy", 2000}, {"sell", 2000}});
    test::edit_positions(*desk.engine, [](PositionRecord& pos) {
        pos.open_time = DateTime::from_fields(2024, 1, 5, 10);  // Friday
        pos.trailing_sl_enabled = true;
        pos.trailing_distance = 50.0;
        pos.highest_since_open = 2000.0;
        pos.lowest_since_open = 2000.0;
        pos.stop_loss = 1995.0;
    });
    test::edit_position(*desk.engine, 1, [&](PositionRecord& p) { p.stop_loss = 2100.0; });
    // Monday: the buy is held whole, though its bid went up and then below its stop.
    EXPECT_TRUE(desk.engine->check_sl_tp(2003, 2003.5, DateTime::from_fields(2024, 1, 8, 10)).empty());
    EXPECT_TRUE(desk.engine->check_sl_tp(1990, 1990.5, DateTime::from_fields(2024, 1, 8, 23, 59)).empty());
    ASSERT_EQ(desk.engine->positions().size(), 2u);
    EXPECT_EQ(desk.engine->positions()[0].highest_since_open.value(), 2000.0);
    EXPECT_EQ(desk.engine->positions()[0].stop_loss, 1995.0);
    // The sell is never held: its stop trailed down with the ask.
    EXPECT_EQ(desk.engine->positions()[1].lowest_since_open.value(), 1990.5);
    EXPECT_EQ(desk.engine->positions()[1].stop_loss, 1995.5);
    // Tuesday midnight: the buy trails again.
    desk.engine->check_sl_tp(2010, 2010.5, DateTime::from_fields(2024, 1, 9));
    EXPECT_EQ(desk.engine->positions()[0].highest_since_open.value(), 2010.0);
    EXPECT_EQ(desk.engine->positions()[0].stop_loss, 2005.0);
}

TEST(CheckSlTp, StopsEqualToThePriceDecimalsAreAlignedAfterATrailingMove) {
    const auto run = [](bool trailing_moves, bool extra_position, bool third_closes) {
        ExitDesk desk;
        desk.engine->set_price_decimals(2);
        desk.open({{"buy", 2000}, {"sell", 2000}, {"buy", 2000}});
        test::edit_position(*desk.engine, 0, [&](PositionRecord& p) { p.stop_loss = 1900.12345; });
        test::edit_position(*desk.engine, 1, [&](PositionRecord& p) { p.stop_loss = 1900.12349; });
        test::edit_position(*desk.engine, 1, [&](PositionRecord& p) { p.status = QStringLiteral("pending"); });  // takes part all the same
        test::edit_position(*desk.engine, 2, [&](PositionRecord& mover) {
            mover.trailing_sl_enabled = trailing_moves;
            mover.trailing_distance = 50.0;
            mover.stop_loss = 1800.0;
            if (third_closes) mover.take_profit = 2000.0;
        });
        if (extra_position) {
            desk.open({{"buy", 2000}});
            test::edit_position(*desk.engine, desk.engine->positions().size() - 1, [&](PositionRecord& p) { p.stop_loss = 1700.123456; });  // alone under its key
        }
        desk.engine->check_sl_tp(2001, 2001.5, EXIT_TIME);
        std::vector<std::optional<double>> stops;
        for (const auto& pos : desk.engine->positions()) stops.push_back(pos.stop_loss);
        return stops;
    };
    using Stops = std::vector<std::optional<double>>;
    EXPECT_EQ(run(true, true, false), (Stops{1900.12, 1900.12, 1996.0, 1700.123456}));
    EXPECT_EQ(run(false, false, false), (Stops{1900.12345, 1900.12349, 1800.0}));
    // A moved stop whose position then closed still counts; two positions are left.
    EXPECT_EQ(run(true, false, true), (Stops{1900.12, 1900.12}));
}

// Random lists of stops, many sharing their rounded value (NaN, zero and its negative among
// them), come out of a trailing move aligned as a plain count of the rounded values says.
TEST(CheckSlTp, AlignmentAgreesWithAPlainCountOverRandomStops) {
    std::mt19937 gen(11);
    const double pool[] = {1900.12345, 1900.12349, 1900.1201, 1899.995, 1900.0, 1850.5, 0.0, -0.0,
                           std::nan(""), 1700.123456, 1850.49999};
    std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        ExitDesk desk;
        desk.engine->set_price_decimals(2);
        const size_t n = 2 + size_t(round % 9);
        std::vector<std::optional<double>> before;
        for (size_t i = 0; i < n; ++i) {
            desk.open({{"buy", 2000}});
            const std::optional<double> stop = (round + int(i)) % 7 == 3 ? std::nullopt : std::optional(pool[pick(gen)]);
            test::edit_position(*desk.engine, i, [&](PositionRecord& p) { p.stop_loss = stop; });
            before.push_back(stop);
        }
        const size_t mover = size_t(round) % n;
        test::edit_position(*desk.engine, mover, [&](PositionRecord& p) {
            p.trailing_sl_enabled = true;
            p.trailing_distance = 50.0;
            p.stop_loss = 1000.0;
        });
        desk.engine->check_sl_tp(2001, 2001.5, EXIT_TIME);
        ASSERT_EQ(desk.engine->positions().size(), n);
        before[mover] = desk.engine->positions()[mover].stop_loss;  // its trailed value, already rounded

        std::unordered_map<double, int> counts;
        for (const auto& stop : before)
            if (stop) ++counts[round_half_even(*stop, 2)];
        for (size_t i = 0; i < n; ++i) {
            const std::optional<double>& got = desk.engine->positions()[i].stop_loss;
            if (!before[i]) {
                EXPECT_FALSE(got) << i;
                continue;
            }
            const double key = round_half_even(*before[i], 2);
            const double want = counts[key] > 1 ? key : *before[i];
            ASSERT_TRUE(got) << i;
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(*got)) << i;
            else
                EXPECT_EQ(std::bit_cast<uint64_t>(*got), std::bit_cast<uint64_t>(want)) << i << " " << *before[i];
        }
    }
}

TEST(CheckSlTp, AlignmentNeedsMoreThanOnePositionLeft) {
    ExitDesk desk;
    desk.engine->set_price_decimals(2);
    desk.open({{"buy", 2000}, {"buy", 2000}});
    test::edit_position(*desk.engine, 0, [&](PositionRecord& p) { p.stop_loss = 1900.12345; });
    test::edit_position(*desk.engine, 1, [&](PositionRecord& p) { p.trailing_sl_enabled = true; });
    test::edit_position(*desk.engine, 1, [&](PositionRecord& p) { p.trailing_distance = 50.0; });
    test::edit_position(*desk.engine, 1, [&](PositionRecord& p) { p.take_profit = 2000.0; });  // moves, then closes
    desk.engine->check_sl_tp(2001, 2001.5, EXIT_TIME);
    ASSERT_EQ(desk.engine->positions().size(), 1u);
    EXPECT_EQ(desk.engine->positions()[0].stop_loss, 1900.12345);
}

TEST(CheckSlTp, ABadRecordEndsThePassWithoutSound) {
    struct Row {
        const char* name;
        std::function<void(PositionRecord&)> spoil;
        const char* error;
    } rows[] = {
        {"no_type", [](PositionRecord& p) { p.type.reset(); }, "Vị thế thiếu khóa type"},
        {"no_open_price_for_trailing",
         [](PositionRecord& p) {
             p.open_price.reset();
             p.trailing_sl_enabled = true;
             p.trailing_distance = 50.0;
         },
         "Vị thế thiếu khóa open_price"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitDesk desk;
        desk.open({{"buy", 2000}, {"buy", 2000}});
        test::edit_position(*desk.engine, 0, row.spoil);
        test::edit_position(*desk.engine, 1, [&](PositionRecord& p) { p.stop_loss = 1995.0; });  // closed before the bad record is reached
        try {
            desk.engine->check_sl_tp(1990, 1990.5, EXIT_TIME);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(row.error));
        }
        EXPECT_FALSE(lock_is_held(desk.engine->positions_lock));
        EXPECT_TRUE(desk.sound.played.empty());
        EXPECT_EQ(desk.closed_ids(), std::vector<QString>{"p1"});
    }
    // A record without open price passes when trailing does not need it.
    ExitDesk desk;
    desk.open({{"buy", 2000}});
    test::edit_position(*desk.engine, 0, [](PositionRecord& p) { p.open_price.reset(); });
    EXPECT_TRUE(desk.engine->check_sl_tp(1990, 1990.5, EXIT_TIME).empty());
}

TEST(CheckSlTp, ClosesInsideTheLockedPassAndALevelResetClosingEverything) {
    ExitDesk desk;
    desk.trading->set_quote(1990.0, 1990.5);  // the snapshot after each close values the rest under the lock
    desk.open({{"buy", 2000}, {"buy", 2000}, {"buy", 2000}, {"buy", 2000}});
    test::edit_positions(*desk.engine, [](PositionRecord& pos) { pos.stop_loss = 1995.0; });
    std::vector<bool> held_during_close;
    int resets = 0;
    desk.host.on_close = [&] {
        held_during_close.push_back(lock_is_held(desk.engine->positions_lock));
        // The first stop hit breaks a level rule: the reset liquidates every position.
        if (resets++ == 0)
            desk.engine->close_all_positions(1990, 1990, EXIT_TIME, false, QStringLiteral("Thanh lý do vi phạm"));
    };
    const std::vector<ActionResult> results = desk.engine->check_sl_tp(1990, 1990.5, EXIT_TIME);
    // The pass skips the indices the reset emptied and ends normally.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_TRUE(desk.engine->positions().empty());
    EXPECT_EQ(desk.closed_ids(), (std::vector<QString>{"p3", "p2", "p1", "p0"}));
    EXPECT_EQ(desk.engine->trade_history()[1].close_note, QStringLiteral("Thanh lý do vi phạm"));
    EXPECT_EQ(held_during_close, (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(lock_is_held(desk.engine->positions_lock));
    EXPECT_EQ(desk.sound.played, (std::vector<std::pair<QString, double>>{{QStringLiteral("sl_hit.wav"), 0.5}}));
}

}  // namespace
}  // namespace tessaro
