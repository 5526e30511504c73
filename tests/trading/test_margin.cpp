/*
 * Checks how the engine charges margin, from single figures up to a whole account. Leverage is
 * resolved first and stored, then the open positions are split into fund and normal accounts,
 * netted per asset, and the remaining lots are charged at an average entry price. The same netting
 * is run with a proposed order added, to show what that order would cost. A last group covers the
 * shortfall in dollars, which is worked out in whole cents from decimal text so that half cents
 * round predictably. Hosts and settings are handed over by pointer, so they must outlive the calls
 * that read them.
 */
#include "common/test_support.h"
#include "common/desk_seam.h"
#include "order_fixtures.h"
#include "common/engine_desk.h"
#include "trading/decimal_cents.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro {
namespace {

using test::FakeOrderHost;
using test::make_settings;
using test::open_position;

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The tag is searched for in the note and the open note joined together with nothing between them,
// which is why "([Fu" followed by "nd])" counts as a fund position.
TEST(MarginFundTag, NoteAndOpenNote) {
    struct Row {
        const char* name;
        std::optional<const char*> note;
        // The extra fields hold raw JSON text, so a string carries its own quotation marks and
        // "null" is a JSON null, unlike an empty entry here, which leaves the key out.
        const char* extra_open_note;  // JSON, or empty for none
        bool fund;
    } rows[] = {
        {"fund_tag_with_words", "([Fund]) breakout", "", true},
        {"vietnamese_tag_in_open_note", "", R"x("ghi chú ([Quỹ])")x", true},
        {"tag_split_across_both", "([Fu", R"x("nd])")x", true},
        {"plain_note", "breakout", "", false},
        {"null_note", std::nullopt, "", false},
        {"open_note_null", "x", "null", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PositionRecord pos;
        if (row.note) pos.note = QString::fromUtf8(*row.note);
        if (*row.extra_open_note) pos.extra.insert_or_assign("open_note", row.extra_open_note);
        EXPECT_EQ(TradingSystem::_is_fund_margin_position(pos), row.fund);
    }
}

// A readable setting wins over the switch in both directions: "true" with the switch off gives
// fund mode, "off" with it on does not. An unreadable one such as "maybe" leaves the choice to the
// switch. A settings object without the section means no fund mode, even with the switch on.
TEST(MarginFundMode, SettingThenTheChallengesSwitch) {
    TradingSystem alone(QStringLiteral("XAUUSD"));
    EXPECT_FALSE(alone._fund_margin_mode_enabled());

    FakeOrderHost host;
    TradingSystem engine(QStringLiteral("XAUUSD"), nullptr, &host);
    engine.set_fund_challenge_enabled(true);
    // No settings object: the challenge's switch.
    EXPECT_TRUE(engine._fund_margin_mode_enabled());

    struct Row {
        const char* value;  // null: no section
        bool flag;
        bool mode;
    } rows[] = {{nullptr, true, false}, {"true", false, true}, {"off", true, false}, {"maybe", true, true},
                {"maybe", false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "no section");
        auto settings = row.value ? make_settings({{"FundChallenge", {{"enabled", row.value}}}}) : ini::IniFile();
        // The host keeps only the address of this iteration's settings, so it is set again in
        // every round before the engine reads it.
        host.settings = &settings;
        engine.set_fund_challenge_enabled(row.flag);
        EXPECT_EQ(engine._fund_margin_mode_enabled(), row.mode);
    }
    // The last settings object is gone once the loop ends, so the pointer to it is cleared.
    host.settings = nullptr;
}

TEST(MarginActiveAccount, OpenPositionsOfTheActiveAccountOnly) {
    FakeOrderHost host;
    TradingSystem engine(QStringLiteral("XAUUSD"), nullptr, &host);
    engine.replace_positions({open_position("buy", 1, 2000), open_position("sell", 1, 2000, "([Fund])"),
                        open_position("buy", 2, 2000)});
    // The third position is closed after loading; it would otherwise join the first in the normal
    // account.
    test::edit_position(engine, 2, [&](PositionRecord& p) { p.status = QStringLiteral("closed"); });
    auto normal = engine._margin_positions_for_active_account();
    ASSERT_EQ(normal.size(), 1u);
    // The result holds pointers into the engine's own list, not copies, so they must not be kept
    // across a change to the positions.
    EXPECT_EQ(normal[0], &engine.positions()[0]);
    engine.set_fund_challenge_enabled(true);
    auto fund = engine._margin_positions_for_active_account();
    ASSERT_EQ(fund.size(), 1u);
    EXPECT_EQ(fund[0], &engine.positions()[1]);
}

// The first usable source wins: the setting, the engine field, the asset configuration, then 500.
// A source is usable when it is a positive whole number, so "0", "-50", "200.5" and "abc" are
// passed over, while the blanks in " 150 " do no harm.
TEST(MarginLeverage, SourcesInOrderAndStoredInBoth) {
    struct Row {
        const char* setting;  // null: no settings object
        long long engine_leverage;
        std::optional<long long> config_leverage;
        long long expected;
    } rows[] = {
        {"200", 300, 400, 200},   {"0", 300, 400, 300},     {"-50", 300, 400, 300},  {"200.5", 300, 400, 300},
        {"abc", 300, 400, 300},   {" 150 ", 0, 400, 150},   {"0", 0, 400, 400},      {"0", -5, std::nullopt, 500},
        {nullptr, 0, std::nullopt, 500}, {nullptr, 250, 400, 250},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting ? row.setting : "none");
        auto settings = make_settings({{"Settings", {{"leverage", row.setting ? row.setting : "0"}}}});
        FakeOrderHost host;
        TradingSystem engine(QStringLiteral("XAUUSD"), nullptr, &host);
        // For a null setting the object built above stays unattached, so the engine sees no
        // settings at all rather than a leverage of "0".
        if (row.setting) host.settings = &settings;
        engine.leverage = row.engine_leverage;
        test::edit_asset_config(engine, [&](AssetConfig& entry) { entry.leverage = row.config_leverage; });
        EXPECT_EQ(engine._effective_leverage(), row.expected);
        // Reading the leverage also writes it: the value found replaces both the engine field and
        // the asset configuration, whichever source it came from.
        EXPECT_EQ(engine.leverage, row.expected);
        EXPECT_EQ(engine.config()->leverage, row.expected);
    }
    // A missing key reads as "0" and falls through.
    auto no_key = make_settings({{"Settings", {}}});
    FakeOrderHost host;
    host.settings = &no_key;
    TradingSystem engine(QStringLiteral("XAUUSD"), nullptr, &host);
    engine.leverage = 100;
    EXPECT_EQ(engine._effective_leverage(), 100);
}

// The margin is the size of the lots x contract size x price / leverage, converted to USD where
// the quote currency needs it. Leverage that is zero, negative or NaN counts as 1, giving the full
// 200000 for one lot of XAUUSD.
TEST(MarginOfLots, Table) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    struct Row {
        const char* name;
        double lots;
        double price;
        const char* symbol;
        double contract_size;
        double leverage;
        // With USD as the base currency the price drops out: USDJPY costs 100000 / 500 = 200 at
        // 150 and at 151 alike. The index row stays in its own figures: 2 x 18000 / 20 = 1800.
        double expected;
    } rows[] = {
        {"xau_one_lot", 1, 2000, "XAUUSD", 100, 100, 2000.0},
        {"negative_lots_charge_their_size", -2, 2000, "XAUUSD", 100, 100, 4000.0},
        {"leverage_zero_is_one", 1, 2000, "XAUUSD", 100, 0, 200000.0},
        {"leverage_negative_is_one", 1, 2000, "XAUUSD", 100, -10, 200000.0},
        {"leverage_nan_is_one", 1, 2000, "XAUUSD", 100, NaN, 200000.0},
        {"price_zero", 1, 0, "XAUUSD", 100, 100, 0.0},
        {"contract_zero", 1, 2000, "XAUUSD", 0, 100, 0.0},
        {"lots_zero", 0, 2000, "XAUUSD", 100, 100, 0.0},
        {"usdjpy_price_free_at_150", 1, 150, "USDJPY", 100000, 500, 200.0},
        {"usdjpy_price_free_at_151", 1, 151, "USDJPY", 100000, 500, 200.0},
        {"eurusd", 1, 1.1, "EURUSD", 100000, 100, 1100.0},
        // Quote JPY: 1 lot x 100000 x 160 / 100 yen at the fallback 150 yen per USD.
        {"eurjpy_converted", 1, 160, "EURJPY", 100000, 100, 160000.0 / 150.0},
        {"index_unconverted", 2, 18000, "US100", 1, 20, 1800.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(
            engine._calculate_margin(row.lots, row.price, QString::fromUtf8(row.symbol), row.contract_size, row.leverage),
            row.expected);
    }
    // NaN lots must stay visible as NaN instead of turning into 0. This stands apart from the
    // table because NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(engine._calculate_margin(NaN, 2000, QStringLiteral("XAUUSD"), 100, 100)));
}

// XAUUSD: contract size 100; leverage 100 through the engine field.
struct HedgeRow {
    const char* name;
    std::vector<PositionRecord> positions;
    // The ask is the fallback price for an asset where no counted position has a usable entry
    // price; without it the charge is 0.
    std::optional<double> latest_ask;
    double expected;
};

// Opposite sides of one asset offset, and the net lots are charged at the average price of the
// larger side. Three buys at 2000 and one at 2100 average (6000 + 2100) / 4 = 2025, so four lots
// cost 8100. With one buy against three sells at 1900, two lots at 1900 remain. Closed positions,
// pending types and lots that are zero, missing or infinite are skipped.
std::vector<HedgeRow> hedge_rows() {
    // Contract size and leverage are both 100 and cancel out, but are written out to show where
    // they enter. This holds for XAUUSD only, so the USDJPY part of the last row is spelled out
    // separately.
    const auto margin = [](double lots, double price) { return lots * 100 * price / 100; };
    PositionRecord closed = open_position("buy", 1, 2000);
    closed.status = QStringLiteral("closed");
    // Without an asset the position is netted as XAUUSD, the engine's symbol, and so cancels the
    // sell in its row.
    PositionRecord no_asset = open_position("buy", 1, 2000);
    no_asset.asset.reset();
    return {
        {"buy_and_sell_offset", {open_position("buy", 1, 2000), open_position("sell", 1, 2010)}, {}, 0.0},
        {"net_of_the_larger_side", {open_position("buy", 2, 2000), open_position("sell", 0.5, 1990)}, {},
         margin(1.5, 2000)},
        {"average_entry_price", {open_position("buy", 1, 2000), open_position("buy", 1, 2100)}, {}, margin(2, 2050)},
        {"lot_weighted_average", {open_position("buy", 3, 2000), open_position("buy", 1, 2100)}, {},
         margin(4, 2025)},
        {"dominant_sell_side", {open_position("buy", 1, 2000), open_position("sell", 3, 1900)}, {}, margin(2, 1900)},
        // A position without a price adds its lots but never dilutes the reference price.
        {"missing_price_keeps_the_reference", {open_position("buy", 1, 2000), open_position("buy", 1, std::nullopt)},
         {}, margin(2, 2000)},
        {"no_priced_position_uses_the_ask", {open_position("buy", 1, std::nullopt)}, 2050.0, margin(1, 2050)},
        {"no_price_and_no_ask", {open_position("buy", 1, 0.0)}, {}, 0.0},
        {"fund_and_normal_never_offset", {open_position("buy", 1, 2000, "([Fund])"), open_position("sell", 1, 2000)},
         {}, 2 * margin(1, 2000)},
        {"one_hundred_billionth_of_a_lot", {open_position("buy", 1.00000000001, 2000), open_position("sell", 1, 2000)},
         {}, 0.0},
        {"skipped_positions",
         {closed, open_position("buy_limit", 1, 2000), open_position("buy", 0, 2000),
          open_position("buy", std::nullopt, 2000), open_position("buy", INF, 2000)},
         {}, 0.0},
        {"side_in_capitals", {open_position("BUY", 1, 2000)}, {}, margin(1, 2000)},
        {"negative_lots_count_their_size", {open_position("sell", -1, 2000)}, {}, margin(1, 2000)},
        {"missing_asset_is_the_engine_symbol", {no_asset, open_position("sell", 1, 2000)}, {}, 0.0},
        {"assets_do_not_offset",
         {open_position("buy", 1, 2000), open_position("sell", 1, 150, "", "USDJPY")}, {},
         margin(1, 2000) + 1 * 100000 / 100.0},
    };
}

TEST(MarginHedged, Table) {
    for (const auto& row : hedge_rows()) {
        SCOPED_TRACE(row.name);
        TradingDesk desk(QStringLiteral("XAUUSD"));
        TradingSystem& engine = test::engine_of(desk);
        engine.leverage = 100;
        desk.set_quote(std::nullopt, row.latest_ask);
        engine.replace_positions(row.positions);
        // The tolerance is tight enough to matter: a net of 0.00000000001 lots at 2000 would cost
        // 0.00000002, which is above it, so that row passes only because so small a remainder is
        // treated as nothing.
        EXPECT_NEAR(engine._hedged_used_margin(), row.expected, 1e-9);
        // Passing every position explicitly must give the same result as the call without
        // arguments, skipped positions included.
        std::vector<const PositionRecord*> all;
        for (const auto& pos : engine.positions()) all.push_back(&pos);
        EXPECT_NEAR(engine._hedged_used_margin(all), row.expected, 1e-9);
    }
}

// Lots may arrive as text from stored JSON. "0.5" is read as a number, and "half" makes its
// position count for nothing without spoiling the other one.
TEST(MarginHedged, LotSizeTextFromAFileCounts) {
    const json::Document doc = json::parse(
        R"([{"status": "open", "type": "buy", "lot_size": "0.5", "open_price": 2000, "asset": "XAUUSD"},)"
        R"( {"status": "open", "type": "buy", "lot_size": "half", "open_price": 2000, "asset": "XAUUSD"}])");
    TradingSystem engine(QStringLiteral("XAUUSD"));
    engine.leverage = 100;
    engine.replace_positions(positions_from_json(doc));
    EXPECT_DOUBLE_EQ(engine._hedged_used_margin(), 0.5 * 100 * 2000 / 100);
}

// The engine trades XAUUSD, but the contract size must come from the position's own asset; with
// the engine's 100 the result would be 0.2.
TEST(MarginHedged, RestoredPositionOfAnotherSymbolUsesItsOwnContractSize) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    engine.leverage = 500;
    engine.replace_positions({open_position("buy", 1, 150, "", "USDJPY")});
    // USDJPY: 1 lot of 100000 USD at 1:500, not 100 units.
    EXPECT_DOUBLE_EQ(engine._hedged_used_margin(), 200.0);
}

TEST(MarginHedged, LeverageRuleRunsAndIsStored) {
    auto settings = make_settings({{"Settings", {{"leverage", "200"}}}});
    FakeOrderHost host;
    host.settings = &settings;
    TradingSystem engine(QStringLiteral("XAUUSD"), nullptr, &host);
    engine.leverage = 999;
    engine.replace_positions({open_position("buy", 1, 2000)});
    // The setting of 200 overrides the 999 in the field before the margin is worked out: 100 x
    // 2000 / 200 = 1000.
    EXPECT_DOUBLE_EQ(engine._hedged_used_margin(), 1000.0);
    EXPECT_EQ(engine.leverage, 200);
    EXPECT_EQ(engine.config()->leverage, 200);
}

// The three figures are the margin before the order, the margin after it, and the increase. The
// increase stops at zero: a sell that cancels the open buy takes the margin from 2000 to 0 and
// reports 0, not -2000.
TEST(MarginNewOrder, BeforeAfterAndIncrease) {
    FakeOrderHost host;
    TradingSystem engine(QStringLiteral("XAUUSD"), nullptr, &host);
    engine.leverage = 100;
    engine.replace_positions({open_position("buy", 1, 2000)});

    EXPECT_EQ(engine._hedged_margin_for_new_order(QStringLiteral("sell"), 1, 2000, QStringLiteral("XAUUSD")),
              (NewOrderMargin{2000.0, 0.0, 0.0}));
    // Without a symbol the order is taken to be in the engine's own, so it adds to the open buy.
    EXPECT_EQ(engine._hedged_margin_for_new_order(QStringLiteral("buy"), 1, 2000), (NewOrderMargin{2000.0, 4000.0, 2000.0}));
    // A side the walk skips adds nothing.
    EXPECT_EQ(engine._hedged_margin_for_new_order(QStringLiteral("buy_limit"), 1, 2000),
              (NewOrderMargin{2000.0, 2000.0, 0.0}));
    // The proposed orders were only tried out; the engine's list still holds the one buy.
    EXPECT_EQ(engine.positions().size(), 1u);

    // In fund mode the proposed order joins the fund account, apart from the normal buy.
    engine.set_fund_challenge_enabled(true);
    EXPECT_EQ(engine._hedged_margin_for_new_order(QStringLiteral("sell"), 1, 2000), (NewOrderMargin{0.0, 2000.0, 2000.0}));
}

// Both amounts are rounded to cents, halves away from zero, before they are subtracted, and a
// surplus gives 0. So 100.005 becomes 100.01 and is short by 0.01, and -10.005 becomes -10.01,
// which makes 60.01 against 50. Anything that cannot be turned into cents gives an infinite
// shortfall, so it can never pass as enough margin.
TEST(MarginShortfall, Table) {
    struct Row {
        const char* name;
        double required;
        double available;
        double expected;
    } rows[] = {
        {"half_cent_rounds_up", 100.005, 100.00, 0.01},
        {"below_half_cent", 100.004, 100.00, 0.0},
        {"enough_margin", 50.0, 80.0, 0.0},
        {"negative_available_half_away_from_zero", 50.0, -10.005, 60.01},
        {"plain", 1234.5, 1000.25, 234.25},
        {"tiny_exponent_form", 1e-05, 0.0, 0.0},
        {"large_exact", 1e20, 0.0, 1e20},
        {"required_infinite", INF, 0.0, INF},
        {"required_nan", NaN, 0.0, INF},
        {"available_infinite", 10.0, -INF, INF},
        // An amount of 28 digits in cents fits; one of 30 does not.
        {"twenty_eight_digits", 1e25, 0.0, 1e25},
        {"too_many_digits", 1e27, 0.0, INF},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TradingSystem::_margin_shortfall_usd(row.required, row.available), row.expected);
    }

    const auto text = [](const char* required, const char* available) {
        // A null pointer stands for a missing amount, which the text form must treat like an
        // unreadable one.
        const auto opt = [](const char* t) { return t ? std::optional(QString::fromUtf8(t)) : std::nullopt; };
        return TradingSystem::_margin_shortfall_usd(opt(required), opt(available));
    };
    EXPECT_EQ(text("100.005", "100"), 0.01);
    EXPECT_EQ(text(" 2.5e1 ", "0"), 25.0);
    EXPECT_EQ(text(nullptr, "0"), INF);
    EXPECT_EQ(text("abc", "0"), INF);
    EXPECT_EQ(text("10", "ten"), INF);
    EXPECT_EQ(text("Infinity", "0"), INF);
}

// Covers the parser on its own. Exponents are applied before rounding, so "12.345e1" is 123.45, or
// 12345 cents. A hugely negative exponent simply gives 0, whereas a hugely positive one is refused
// because the amount cannot fit.
TEST(DecimalCents, RoundingAndLimits) {
    struct Row {
        const char* text;
        std::optional<long long> cents;
    } rows[] = {
        {"0.005", 1},  {"-0.005", -1},        {"0.0049999", 0}, {"1e-5", 0},   {"12.345e1", 12345},
        {".5", 50},    {"5.", 500},           {"+3", 300},      {"0", 0},      {"-0.00", 0},
        {"1e", {}},    {"e5", {}},            {"1.2.3", {}},    {"", {}},      {"nan", {}},
        {"inf", {}},   {"1e999999999999", {}}, {"1e-999999999", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto cents = decimal_text_to_cents(row.text, 28);
        // This has to be an ASSERT: were only one side empty, the code below could read a value
        // from an empty optional.
        ASSERT_EQ(cents.has_value(), row.cents.has_value());
        if (cents) {
            EXPECT_EQ(static_cast<long long>(*cents), *row.cents);
        }
    }
    // The rounding carry can push an amount past the limit.
    EXPECT_FALSE(decimal_text_to_cents("99999999999999999999999999.995", 28).has_value());
    // Twenty-six nines and two decimals fill exactly 28 digits of cents. Rounding .995 up turns
    // them into a 1 followed by 28 zeros, which is one digit too many.
    EXPECT_TRUE(decimal_text_to_cents("99999999999999999999999999.99", 28).has_value());
    // Differences beyond 28 digits are rounded to 28 (halves to even) before becoming a double.
    const Cents big = Cents(99999999999999999LL) * Cents(1000000000000LL);  // 29 digits
    EXPECT_EQ(cents_to_double(big, 28), 9.9999999999999999e26);
    // The sign survives the conversion, and the last two digits become the decimals.
    EXPECT_EQ(cents_to_double(-12345, 28), -123.45);
}

}  // namespace
}  // namespace tessaro
