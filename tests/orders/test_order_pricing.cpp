// Journal tags and the refusal predicate, the quote chain, the tick search and the lot limit by
// margin.

#include "common/desk_seam.h"
#include "orders/order_dialog.h"
#include "orders/order_quotes.h"
#include "support/action_result.h"
#include "trading/journal_tags.h"
#include "trading/order_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tessaro {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

TEST(JournalTags, ListsAreExactAndNotesNeverStoreThePlaceholder) {
    EXPECT_EQ(JournalTags::EMOTIONS().size(), 6);
    EXPECT_EQ(JournalTags::PRESETS().size(), 25);
    EXPECT_EQ(JournalTags::CLOSE_PSYCHOLOGY().size(), 7);
    EXPECT_EQ(JournalTags::CLOSE_REASONS().size(), 7);
    // Index 24 is the last of the 25 presets, so this pins the end of the list as well as its
    // length.
    EXPECT_EQ(JournalTags::PRESETS().at(24), u("Biến động do tin tức"));
    // The shield and the warning sign carry the variation selector U+FE0F.
    EXPECT_EQ(JournalTags::CLOSE_REASONS().at(2), QString::fromUcs4(U"\U0001F6E1\uFE0F Chạm SL"));
    EXPECT_EQ(JournalTags::CLOSE_REASONS().at(4), QString::fromUcs4(U"\u26A0\uFE0F Tin tức"));
    // Index 0 is left out of the comparison, and so is the seventh closing entry; the five between
    // them must match in text and in order.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(JournalTags::EMOTIONS().at(i), JournalTags::CLOSE_PSYCHOLOGY().at(i));

    const struct {
        std::optional<QString> emotion;
        const char* journal;
        const char* note;
    } rows[] = {
        {u("😨 Lo lắng"), "  - Phá vỡ giả \n", "[😨 Lo lắng] - Phá vỡ giả"},
        {u("🔥 FOMO"), "", "[🔥 FOMO] "},
        {u("-- Chọn cảm xúc --"), " lý do ", "lý do"},
        {std::nullopt, "lý do", "lý do"},
        {QString(), "lý do", "lý do"},
    };
    // The journal text is trimmed before the tag goes in front, so the first row loses its outer
    // blanks and line break and follows the bracketed emotion after one space. The placeholder
    // entry and a missing emotion add no tag, which leaves the trimmed text alone.
    for (const auto& row : rows) EXPECT_EQ(JournalTags::open_note(row.emotion, u(row.journal)), u(row.note)) << row.note;
}

TEST(JournalTags, EngineToldTraderFollowsTheEnginesOwnReporting) {
    const struct {
        QString message;
        bool told;
    } rows[] = {
        {QString(), true},  // a margin refusal: its popup told the user
        {u("Đang khóa giao dịch do vi phạm Level"), true},
        {u("Trading is locked due to a Level violation"), true},
        {u("Capital discipline lock"), true},
        {u("Đang khóa DD"), true},
        {u("Vi phạm lock (giảm level)"), true},
        {u("Lệnh không hợp lệ"), false},
        {u("Quá giới hạn vị thế"), false},
        {u("Reaction training lock"), false},
        {u("Chưa có equity info"), false},
        {u("Lot size không hợp lệ"), false},
        {u(""), false},
    };
    // The word "lock" does not decide by itself: "Capital discipline lock" counts as told and
    // "Reaction training lock" does not, so a predicate matching that word alone would fail here.
    for (const auto& row : rows)
        EXPECT_EQ(engine_told_trader(ActionResult::failure(row.message)), row.told) << row.message.toStdString();
    EXPECT_FALSE(engine_told_trader(ActionResult::success()));
}

// The array gets a bare pointer and no owner, so the vector must outlive the result and must not
// reallocate meanwhile. The non-const reference keeps a temporary from being passed in.
TimeArray times_of(std::vector<int64_t>& storage) {
    TimeArray t;
    t.values = frame::SharedArray<int64_t>{nullptr, storage.data(), int64_t(storage.size())};
    return t;
}

TEST(OrderQuotes, TickRowIsTheLastTickAtOrBeforeTheTimeClamped) {
    std::vector<int64_t> storage{100, 200, 300};
    const TimeArray times = times_of(storage);
    const struct {
        int64_t anchor;
        int64_t row;
    } rows[] = {{200, 1}, {250, 1}, {50, 0}, {100, 0}, {301, 2}, {300, 2}};
    // An anchor of 250 falls between ticks 200 and 300 and takes row 1; 50 lies before the first
    // tick and is clamped to row 0, while 301 stays on the last row, 2.
    for (const auto& row : rows) EXPECT_EQ(tick_row_at(times, row.anchor), row.row) << row.anchor;
    std::vector<int64_t> none;
    // With no ticks there is no row to clamp to, so the answer is empty rather than 0.
    EXPECT_FALSE(tick_row_at(times_of(none), 5).has_value());
}

TEST(OrderQuotes, EachSideComesFromTheFirstSourceWithAUsablePrice) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    auto arrays = std::make_shared<TickArrays>();
    // The tick arrays only point into these three vectors. Writing to an element later therefore
    // changes what the next resolve reads, without building the arrays again.
    static std::vector<int64_t> times{DateTime::from_fields(2024, 1, 1, 10).nanos(), DateTime::from_fields(2024, 1, 1, 11).nanos()};
    static std::vector<double> bids{1.1, 1.2};
    static std::vector<double> asks{1.15, 1.25};
    arrays->times = times_of(times);
    arrays->bids = {nullptr, bids.data(), 2};
    arrays->asks = {nullptr, asks.data(), 2};
    int tick_reads = 0;

    QuoteSources s;
    s.master = [] { return QuotePair{2000.0, 2000.5}; };
    s.chart_bid = 1.0;
    s.ticks = [&] {
        ++tick_reads;
        return TickArraysPtr(arrays);
    };
    // Half an hour after the first tick and half an hour before the second, so the search lands on
    // row 0, with bid 1.1 and ask 1.15.
    s.replay_time = DateTime::from_fields(2024, 1, 1, 10, 30);
    s.latest_bid = 9.0;
    s.latest_ask = 9.5;
    QuotePair q = resolve_order_quotes(s);
    EXPECT_EQ(q.bid, 2000.0);
    EXPECT_EQ(q.ask, 2000.5);
    EXPECT_EQ(tick_reads, 0);

    // A bid of 0 from the master chart falls to the chart's last close; the ask stays.
    s.master = [] { return QuotePair{0.0, 2000.5}; };
    q = resolve_order_quotes(s);
    EXPECT_EQ(q.bid, 1.0);
    EXPECT_EQ(q.ask, 2000.5);

    // A failing master step and no chart fields: the tick at the replay time.
    s.master = []() -> QuotePair { throw std::runtime_error("no chart"); };
    s.chart_bid.reset();
    q = resolve_order_quotes(s);
    EXPECT_EQ(q.bid, 1.1);
    EXPECT_EQ(q.ask, 1.15);
    // Three resolves have run and the ticks were read once: the first two found both sides earlier
    // in the chain, and the third took bid and ask from a single read.
    EXPECT_EQ(tick_reads, 1);

    // Unusable tick values fall to the engine's latest quotes.
    bids[0] = NaN;
    asks[0] = -1.0;
    q = resolve_order_quotes(s);
    EXPECT_EQ(q.bid, 9.0);
    EXPECT_EQ(q.ask, 9.5);
    // The vectors are static and keep their contents, so a repeated run in the same process would
    // otherwise start with the unusable values.
    bids[0] = 1.1;
    asks[0] = 1.15;

    // The master step still throws, and a null tick source is passed over without being called.
    // Only the engine's bid remains, so the bid is 9.0 and the ask stays empty.
    s.ticks = nullptr;
    s.latest_ask.reset();
    q = resolve_order_quotes(s);
    EXPECT_EQ(q.bid, 9.0);
    EXPECT_FALSE(q.ask.has_value());
}

TEST(OrderQuotes, UsablePriceIsFiniteAndPositive) {
    // The price itself comes back, not a flag, so an empty result can stand for every rejected
    // input below.
    EXPECT_EQ(usable_price(1.5), 1.5);
    for (const std::optional<double> v : {std::optional<double>{}, std::optional<double>(0.0), std::optional<double>(-1.0),
                                          std::optional<double>(std::numeric_limits<double>::infinity()),
                                          std::optional<double>(std::numeric_limits<double>::quiet_NaN())})
        EXPECT_FALSE(usable_price(v).has_value());
}

// XAUUSD at 2000 with 100 ounces a lot and leverage 1000: 200 USD of margin a lot.
struct MarginDesk {
    MarginDesk() { engine->leverage = 1000; }
    std::pair<double, double> limits(const char* side, double available, double step = 0.01, int decimals = 2) {
        return margin_lot_limits(trading, QString::fromLatin1(side), 2000.0, available, 100.0, 1000.0, step, decimals);
    }
    TradingDesk trading{QStringLiteral("XAUUSD"), nullptr, nullptr};
    // Must stay declared after the desk: members are initialised in declaration order, and this
    // pointer is taken from the finished desk. The constructor body then sets the leverage through
    // it.
    TradingSystem* engine = &test::engine_of(trading);
};

TEST(OrderMargin, LotLimitCountsTheOtherSideAsOffsetAndFloorsToTheStep) {
    MarginDesk desk;
    // On a flat account both sides get 1000 / 200 = 5 lots.
    EXPECT_EQ(desk.limits("buy", 1000), std::make_pair(5.0, 5.0));
    EXPECT_EQ(desk.limits("sell", 1000), std::make_pair(5.0, 5.0));
    desk.engine->restore_position(test::open_position("sell", 1.0, 2000.0, "", "xauusd"));
    desk.engine->restore_position(test::open_position("buy", 3.0, 2000.0, "", "BTCUSD"));
    // The open sell lot raises the buy limit by twice its size, 5 + 2 x 1 = 7, and its lower-case
    // symbol still matches. The sell limit stays at 5, because the 3 bought lots belong to another
    // symbol.
    EXPECT_NEAR(desk.limits("buy", 1000).second, 7.0, 1e-9);
    EXPECT_NEAR(desk.limits("sell", 1000).second, 5.0, 1e-9);

    MarginDesk raw;
    // 6.98 USD pays for 0.0349 lots. Flooring gives 0.03 at a step of 0.01 and 0.034 at 0.001;
    // rounding to nearest would give 0.035 there, more than the margin covers.
    EXPECT_EQ(raw.limits("buy", 0.0349 * 200).second, 0.03);
    EXPECT_EQ(raw.limits("buy", 0.0349 * 200, 0.001, 3).second, 0.034);
    // A whole number of steps computed a hair low keeps its last step.
    EXPECT_EQ(raw.limits("buy", 0.03 * 200).second, 0.03);
    // A price of 0 would make the margin per lot 0, so the result is zero lots instead of a
    // division by it.
    EXPECT_EQ(margin_lot_limits(raw.trading, QStringLiteral("buy"), 0.0, 1000, 100, 1000, 0.01, 2), std::make_pair(0.0, 0.0));
}

TEST(OrderLimits, LargerCapAppliesAndOnlyAPositiveMinimumRatioCounts) {
    const struct {
        std::optional<double> pct, usd, rr;
        std::optional<double> risk;
        bool has_rr;
    } rows[] = {
        {2.0, 50.0, std::nullopt, 200.0, false},
        {std::nullopt, 50.0, 1.5, 50.0, true},
        {0.0, std::nullopt, 0.0, std::nullopt, false},
        {0.1, 50.0, -1.0, 50.0, false},
    };
    for (const auto& row : rows) {
        // With 10000 of equity, 2 % is 200 and beats the 50 USD cap, while 0.1 % is only 10 and
        // loses to it. A percentage of 0 with no USD cap leaves no risk limit at all.
        const OrderLevelLimits l = order_level_limits(row.pct, row.usd, row.rr, 10000.0);
        EXPECT_EQ(l.initial_risk_usd, row.risk);
        EXPECT_EQ(l.has_risk_limit, row.risk.has_value());
        EXPECT_EQ(l.has_min_rr_limit, row.has_rr);
    }
}

}  // namespace
}  // namespace tessaro
