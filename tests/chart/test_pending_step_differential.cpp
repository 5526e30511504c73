// What a chart keeps from tick to tick for its pending orders (the records its last pass saw and
// the band of quotes in which none of them triggers), against a fresh chart given the same
// records after every tick: random trading and random pending orders of every type over random
// walks of quotes with gaps, the orders added, paired, cancelled, restored and written from
// outside the chart between the ticks.

#include "chart/chart_host.h"
#include "chart/chart_widget.h"
#include "chart/pending_order.h"
#include "common/no_slippage.h"
#include "support/json.h"
#include "trading/step_differential.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaro {
namespace {

using test::StepAccount;
using test::StepMarket;
using test::StepOutcome;
using test::StepQuote;
using test::TradingSequence;
using test::engine_of;

// Fills by both charts of every run: the runs must reach the orders they check. Of the limit
// orders' fills, those booked at the limit itself (a slip against the trader stopped there) and
// those booked past it.
int fills_seen = 0;
int limit_fills_at_limit = 0;
int limit_fills_past_limit = 0;
// The step's quote, and the fills after which the desk stood at another: a fill is priced at its
// own quotes, while whatever reads the account meanwhile (a refusal's free margin, a stop-out)
// reads it at the step's.
std::optional<double> step_bid, step_ask;
int fills_off_the_step_quote = 0;

class CountingChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    ActionResult _fill_pending_order(const PendingOrder& order, const QString& side, double price, double spread,
                                     double lot, DateTime time) override {
        ++fills_seen;
        const size_t before = engine_of(*desk()).positions().size();
        ActionResult result = ChartWidget::_fill_pending_order(order, side, price, spread, lot, time);
        if (desk()->bid() != step_bid || desk()->ask() != step_ask) ++fills_off_the_step_quote;
        const std::vector<PositionRecord>& positions = engine_of(*desk()).positions();
        const QString type = order.type.value_or(QString());
        const bool buy_limit = type == QLatin1String(pending::BUY_LIMIT);
        if ((buy_limit || type == QLatin1String(pending::SELL_LIMIT)) && positions.size() > before && order.price) {
            const double open = positions.back().open_price.value_or(0.0);
            const double limit = *order.price;
            if (open == limit) ++limit_fills_at_limit;
            if (buy_limit ? open > limit : open < limit) ++limit_fills_past_limit;
        }
        return result;
    }
};

const DateTime FIRST_BAR = DateTime::from_fields(2024, 3, 4);

// Flat minute bars for the chart to stand on; the pass reads none of them.
frame::FramePtr flat_bars(int n) {
    std::vector<int64_t> times;
    for (int i = 0; i < n; ++i) times.push_back(FIRST_BAR.micros() + int64_t(i) * 60'000'000LL);
    const std::vector<double> price(size_t(n), 2000.0);
    return frame::Frame::make({frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds),
                               frame::Column::from_float64("open", price), frame::Column::from_float64("high", price),
                               frame::Column::from_float64("low", price), frame::Column::from_float64("close", price),
                               frame::Column::from_float64("volume", price)});
}

std::string record_text(const PendingOrder& order) {
    json::Document doc;
    json::WriteOptions options;
    options.allow_nan_inf = true;
    return json::write(order.to_json(doc.GetAllocator()), options);
}

// The account with a chart whose pending orders the step passes after the exit check, as the
// replay step does.
class PendingStepAccount : public StepAccount {
public:
    explicit PendingStepAccount(const StepMarket& market)
        : StepAccount(market), chart(flat_bars(300), FIRST_BAR, "M1", &desk(), &chart_host) {
        chart.set_replay_bar(100);
        chart.edit_cursor().current_time = FIRST_BAR;
    }

    std::vector<ActionResult> step(const StepQuote& q) override {
        std::vector<ActionResult> results = StepAccount::step(q);
        chart.edit_cursor().current_time = q.time;
        chart.edit_cursor().last_close_price = q.bid;
        chart.edit_cursor().current_ask_price = q.ask;
        const size_t before = engine().positions().size();
        step_bid = desk().bid();
        step_ask = desk().ask();
        chart.manage_pending_orders(q.bid, q.ask, q.time);
        // A fill books a position under a new random trade id on each side: the fresh account's
        // take the running one's, so that every other field is compared.
        if (_running && engine().positions().size() > before) {
            std::vector<PositionRecord> positions = engine().positions();
            const std::vector<PositionRecord>& theirs = _running->engine().positions();
            for (size_t k = before; k < positions.size() && k < theirs.size(); ++k)
                positions[k].trade_id = theirs[k].trade_id;
            engine().replace_positions(std::move(positions));
        }
        return results;
    }

    void take_over(const StepAccount& running) override {
        StepAccount::take_over(running);
        _running = &running;
        const ChartWidget& from = static_cast<const PendingStepAccount&>(running).chart;
        chart.edit_cursor().current_time = from.current_time();
        chart.replace_pending_orders(from.pending_orders());
    }

    std::string difference(const StepOutcome& mine, const StepAccount& fresh,
                           const StepOutcome& theirs) const override {
        std::string d = StepAccount::difference(mine, fresh, theirs);
        if (!d.empty()) return d;
        const std::vector<PendingOrder>& a = chart.pending_orders();
        const std::vector<PendingOrder>& b = static_cast<const PendingStepAccount&>(fresh).chart.pending_orders();
        if (a.size() != b.size())
            return "pending orders: running " + std::to_string(a.size()) + ", fresh " + std::to_string(b.size());
        for (size_t k = 0; k < a.size(); ++k)
            if (record_text(a[k]) != record_text(b[k]))
                return "pending order " + std::to_string(k) + ": running " + record_text(a[k]) + ", fresh " +
                       record_text(b[k]);
        return {};
    }

    NullChartHost chart_host;
    CountingChart chart;

private:
    const StepAccount* _running = nullptr;  // the account a fresh one was given the records of
};

PendingStepAccount& layer(StepAccount& a) { return static_cast<PendingStepAccount&>(a); }

// The pending orders' paths: the plain, stop-limit and pair writers near the price (so that
// many trigger within some ticks, some at once), the trader's cancel, a restored list, and a list
// written from outside the chart (a tool adding or dropping a record).
void add_pending_actions(TradingSequence& seq) {
    const auto price_near = [&seq](const StepQuote& q, double ticks) {
        return round_to_places(q.bid + ticks * seq.market().tick_sigma, seq.market().decimals);
    };
    const auto levels = [&seq](const StepQuote& q, bool buy, QVariant& sl, QVariant& tp) {
        const double sigma = seq.market().tick_sigma;
        if (seq.chance(0.3)) sl = buy ? q.bid - seq.uniform(20, 60) * sigma : q.ask + seq.uniform(20, 60) * sigma;
        if (seq.chance(0.3)) tp = buy ? q.ask + seq.uniform(20, 60) * sigma : q.bid - seq.uniform(20, 60) * sigma;
    };
    constexpr size_t MOST_LISTED = 12;
    auto saved = std::make_shared<std::vector<PendingOrder>>();

    seq.add_action("pending order", 3, [&seq, price_near, levels](StepAccount& a, const StepQuote& q) -> std::string {
        ChartWidget& chart = layer(a).chart;
        if (chart.pending_orders().size() >= MOST_LISTED) return {};
        static const char* const TYPES[] = {"buy_limit", "sell_limit", "buy_stop", "sell_stop"};
        const char* type = TYPES[seq.pick(std::size(TYPES))];
        const double price = price_near(q, seq.uniform(-25, 25));
        QVariant sl, tp;
        levels(q, QString::fromLatin1(type).startsWith(QStringLiteral("buy")), sl, tp);
        const bool trailing = seq.chance(0.3);
        const double lot = seq.chance(0.5) ? 0.01 : 0.1;
        chart.add_pending_order(QString::fromLatin1(type), price, lot, sl, tp, trailing,
                                trailing ? seq.distance_usd(a.engine(), lot) : 0.0, nullptr);
        return std::string("pending ") + type + " at " + format_float_repr(price);
    });
    seq.add_action("pending stop-limit", 1, [&seq, price_near](StepAccount& a, const StepQuote& q) -> std::string {
        ChartWidget& chart = layer(a).chart;
        if (chart.pending_orders().size() >= MOST_LISTED) return {};
        const bool buy = seq.chance(0.5);
        const double stop = price_near(q, seq.uniform(-20, 20));
        const double limit = round_to_places(stop + (buy ? 1 : -1) * seq.uniform(0, 5) * seq.market().tick_sigma,
                                             seq.market().decimals);
        chart.add_stop_limit_order(buy ? QStringLiteral("buy_stop_limit") : QStringLiteral("sell_stop_limit"), stop,
                                   limit, 0.01, {}, {}, false, 0.0, nullptr);
        return std::string(buy ? "buy" : "sell") + " stop-limit at " + format_float_repr(stop);
    });
    seq.add_action("pending pair", 1, [&seq, price_near](StepAccount& a, const StepQuote& q) -> std::string {
        ChartWidget& chart = layer(a).chart;
        if (chart.pending_orders().size() + 2 > MOST_LISTED) return {};
        const double above = price_near(q, seq.uniform(2, 20)), below = price_near(q, -seq.uniform(2, 20));
        const bool stops = seq.chance(0.5);
        chart.add_oco_order(stops ? QStringLiteral("buy_stop") : QStringLiteral("sell_limit"), above,
                            stops ? QStringLiteral("sell_stop") : QStringLiteral("buy_limit"), below, 0.01, {}, {},
                            false, 0.0, nullptr);
        return "pair at " + format_float_repr(above) + " and " + format_float_repr(below);
    });
    seq.add_action("pending cancel", 1.5, [&seq](StepAccount& a, const StepQuote&) -> std::string {
        ChartWidget& chart = layer(a).chart;
        if (chart.pending_orders().empty()) return {};
        const size_t idx = seq.pick(chart.pending_orders().size());
        chart.cancel_pending_order(int(idx));
        return "cancel pending " + std::to_string(idx);
    });
    seq.add_action("pending restore", 2, [&seq, saved](StepAccount& a, const StepQuote&) -> std::string {
        ChartWidget& chart = layer(a).chart;
        if (seq.chance(0.6) || saved->empty()) {
            *saved = chart.pending_orders();
            return {};
        }
        chart.restore_pending_orders(*saved);
        return "restore " + std::to_string(saved->size()) + " pending orders";
    });
    seq.add_action("pending outside write", 0.5, [&seq, price_near](StepAccount& a, const StepQuote& q) -> std::string {
        ChartWidget& chart = layer(a).chart;
        std::vector<PendingOrder> list = chart.pending_orders();
        if (!list.empty() && seq.chance(0.5)) {
            list.erase(list.begin() + std::ptrdiff_t(seq.pick(list.size())));
            chart.replace_pending_orders(list);
            return "a pending order dropped from outside";
        }
        PendingOrder order;
        order.type = seq.chance(0.5) ? QStringLiteral("sell_stop") : QStringLiteral("buy_stop");
        order.price = price_near(q, order.type == QStringLiteral("sell_stop") ? -seq.uniform(0, 10) : seq.uniform(0, 10));
        order.lot_size = 0.01;
        chart.list_pending_order(order);
        return "a pending order written from outside";
    });
}

// Every fill's slippage drawn against the trader: a limit order's stops at its limit, a stop
// order's goes on, and the kept records and bands still agree with a fresh chart's.
TEST(ReplayStepPendingOrders, FillsThatSlipAgainstTheTraderMatchAFreshChart) {
    const StepMarket gold{"XAUUSD", 2, 2000.0, 0.08, 0.30};
    test::FixedSlippage adverse(0.0003, true);
    fills_seen = limit_fills_at_limit = limit_fills_past_limit = 0;
    test::StepDifferential run{13, {gold}, 1500};
    run.make_account = [](const StepMarket& m) { return std::make_unique<PendingStepAccount>(m); };
    run.extend = add_pending_actions;
    run.draws = &adverse;
    const std::string difference = test::run_step_differential(run);
    EXPECT_TRUE(difference.empty()) << difference;
    EXPECT_GT(limit_fills_at_limit, 0) << "the run filled limit orders whose slip the limit stopped";
    EXPECT_EQ(limit_fills_past_limit, 0);
}

TEST(ReplayStepPendingOrders, MatchesAFreshChartAfterEveryTick) {
    const StepMarket gold{"XAUUSD", 2, 2000.0, 0.08, 0.30};
    const StepMarket bitcoin{"BTCUSD", 2, 60000.0, 6.0, 12.0};
    constexpr uint64_t SEEDS[] = {11, 12};
    constexpr int TICKS = 1500;
    fills_seen = fills_off_the_step_quote = 0;
    std::map<std::string, int> paths;
    for (const uint64_t seed : SEEDS) {
        test::StepDifferential run{seed, {gold, bitcoin}, TICKS};
        run.make_account = [](const StepMarket& m) { return std::make_unique<PendingStepAccount>(m); };
        run.extend = add_pending_actions;
        test::StepRunCounts counts;
        const std::string difference = test::run_step_differential(run, &counts);
        EXPECT_TRUE(difference.empty()) << difference;
        for (const auto& [path, n] : counts.paths) paths[path] += n;
    }
    EXPECT_GT(fills_seen, 100) << "the runs filled pending orders";
    EXPECT_EQ(fills_off_the_step_quote, 0) << "a fill left its own quotes on the desk";
    for (const char* path : {"pending order", "pending stop-limit", "pending pair", "pending cancel",
                             "pending restore", "pending outside write"})
        EXPECT_GT(paths[path], 0) << path;
}

}  // namespace
}  // namespace tessaro
