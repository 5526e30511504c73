// The replay's timer as the window runs it: in skip mode the steps run in batches between two
// turns of the event loop, and what the trader gets (the trades, the balance, the positions left,
// the pending orders, the window's refreshes at each replay time) is what one step per timeout
// gives.

#include "app/history/history_panel.h"
#include "chart_window_fixtures.h"
#include "common/desk_seam.h"

#include "support/clock.h"
#include "support/json.h"
#include "support/random.h"

#include <QEventLoop>
#include <set>
#include <QTimer>

namespace tessaro::test {
namespace {

// Ticks every 2 s for six hours from 2024-03-04 00:00 (10 800 ticks).
frame::FramePtr six_hours() { return tick_run(at(2024, 3, 4), 6 * 1800, 2.0); }

// A window that notes each table, account and history refresh with the replay time it came at
// (the history's as its panel announces each rebuild).
class NotingWindow : public ChartsWindow {
public:
    explicit NotingWindow(WindowOptions options) : ChartsWindow(std::move(options)) {
        QObject::connect(history_view(), &HistoryPanel::history_table_updated, this, [this] { note("history"); });
        QObject::connect(positions_view(), &PositionsPanel::positions_table_updated, this, [this] { note("positions"); });
        QObject::connect(account_bar_view(), &AccountBar::account_bar_updated, this, [this] { note("equity"); });
    }
    std::vector<QString> notes;
    void note(const char* what) {
        const std::optional<DateTime> t = chart_list().empty() ? std::nullopt : chart_list().front()->current_time();
        notes.push_back(QString::fromLatin1(what) + QLatin1Char('@') +
                        (t ? QString::fromStdString(t->isoformat(' ')) : QStringLiteral("-")));
    }
};

struct RunResult {
    std::string trades, positions;
    double balance = 0;
    size_t pending = 0;
    int opened = 0, closed = 0;
    long long steps = 0;
    std::vector<QString> notes;
    std::multiset<QString> close_notes;
    size_t open_positions = 0;
    // Each follower's replay time, tick and bars, every column of every row.
    std::vector<std::string> followers;
    // Looks at the running replay that found a follower with master steps noted but not made yet.
    int deferred_seen = 0;
    bool ticks_searchable = false;
    // Looks at the running replay where the window's master time or speed was not the master's
    // own: the step publishes both on every tick, the quiet step too.
    int unpublished_seen = 0;
    int looks = 0;
};

// The records as written, without the ids that are new in every run: the trade id a fill draws and
// the usage session each window opens.
template <class Records>
std::string json_of(const Records& records) {
    json::Document doc;
    doc.SetArray();
    for (const auto& r : records) {
        json::Value record = r.to_json(doc.GetAllocator());
        for (const char* key : {"trade_id", "session_id", "close_session_id"}) record.RemoveMember(key);
        doc.PushBack(record, doc.GetAllocator());
    }
    return json::write(doc);
}

// What the trader gets from a run (the trades, the positions, the balance, the pending orders,
// the orders opened and closed, the closes' notes and the refreshes) is what `want` got.
void expect_same_account(const RunResult& got, const RunResult& want) {
    EXPECT_EQ(got.trades, want.trades);
    EXPECT_EQ(got.positions, want.positions);
    EXPECT_EQ(got.balance, want.balance);
    EXPECT_EQ(got.pending, want.pending);
    EXPECT_EQ(got.opened, want.opened);
    EXPECT_EQ(got.closed, want.closed);
    EXPECT_EQ(got.close_notes, want.close_notes);
    EXPECT_EQ(got.notes, want.notes);
}

class ReplayPaceTest : public ChartWindowTest {
protected:
    // One skip-mode replay of the six hours from 00:10 to the last tick, with five positions
    // whose take-profit, stop-loss and trailing stops are reached at different times, one that
    // stays open, and a buy limit that fills; `budget_ms` 0 runs one step per timeout. Charts of
    // `follower_timeframes` follow the master.
    RunResult run(double budget_ms, const std::vector<QString>& follower_timeframes = {}) {
        const PinnedRun pinned;
        auto window = std::make_unique<NotingWindow>(options());
        NotingWindow& w = *window;
        ChartWidget* master = replay_charts(w, six_hours(), at(2024, 3, 4, 0, 10), follower_timeframes, budget_ms);

        TradingSystem& engine = engine_of(*w.trading_desk());
        // A deposit behind the balance the account bar shows: no stop-out comes into the runs.
        FundingRecord deposit;
        deposit.amount = 10'000.0;
        engine.restore_funding_record(deposit);
        struct Opening {
            const char* side;
            double lot;
            std::optional<double> stop_loss, take_profit;
            std::optional<double> trailing_usd;
        };
        const Opening openings[] = {{"buy", 0.01, std::nullopt, 2004.0, std::nullopt},
                                    {"sell", 0.01, 2006.0, std::nullopt, std::nullopt},
                                    {"buy", 0.02, std::nullopt, std::nullopt, 4.0},
                                    {"sell", 0.01, std::nullopt, std::nullopt, 3.0},
                                    {"buy", 0.01, 1990.0, 2100.0, 40.0}};
        for (const Opening& o : openings) {
            PositionRecord pos;
            pos.trade_id = QString::number(engine.positions().size());
            pos.status = QStringLiteral("open");
            pos.type = QString::fromLatin1(o.side);
            pos.lot_size = o.lot;
            pos.open_price = 2002.0;
            pos.open_time = at(2024, 3, 4, 0, 10);
            pos.asset = QStringLiteral("XAUUSD");
            pos.stop_loss = o.stop_loss;
            pos.take_profit = o.take_profit;
            engine.restore_position(pos);
            if (o.trailing_usd) engine.enable_trailing_sl((long long)engine.positions().size() - 1, *o.trailing_usd);
        }
        master->add_pending_order("buy_limit", 2000.2, 0.01, 1995.0, 2005.0, false, 0.0, nullptr);

        enter_skip_mode(w);
        w.notes.clear();
        const DateTime last = at(2024, 3, 4, 5, 59, 58);
        w.toggle_backtest();
        int deferred_seen = 0;
        int unpublished_seen = 0;
        int looks = 0;
        EXPECT_TRUE(run_loop_until(
            [&] {
                // Once the replay has stepped: before that the window holds the start it was given.
                if (master->step_counter() > 0) {
                    ++looks;
                    unpublished_seen += w.master_replay_time() != master->current_time() ||
                                        w.master_replay_speed() != master->speed();
                }
                for (size_t i = 1; i < w.chart_list().size(); ++i)
                    if (w.chart_list()[i]->has_deferred_steps()) {
                        ++deferred_seen;
                        break;
                    }
                return master->current_time() == last;
            },
            60000))
            << (master->current_time() ? master->current_time()->isoformat(' ') : std::string("-"))
            << " running " << master->is_backtest_running() << " balance " << engine.account_balance;
        w.pause_replay();

        RunResult r;
        r.trades = json_of(engine.trade_history());
        r.positions = json_of(engine.positions());
        r.balance = engine.account_balance;
        r.pending = master->pending_orders().size();
        r.opened = master->skip_mode_orders_opened();
        r.closed = master->skip_mode_orders_closed();
        r.steps = master->step_counter();
        r.notes = w.notes;
        for (const ClosedTradeRecord& trade : engine.trade_history()) r.close_notes.insert(trade.close_note.value_or(QString()));
        r.open_positions = engine.positions().size();
        for (size_t i = 1; i < w.chart_list().size(); ++i) r.followers.push_back(chart_state_text(*w.chart_list()[i]));
        r.deferred_seen = deferred_seen;
        r.unpublished_seen = unpublished_seen;
        r.looks = looks;
        r.ticks_searchable = w.processor()->get_tick_arrays()->distinct_whole_micros();
        window.reset();
        flush();
        return r;
    }
};

TEST_F(ReplayPaceTest, SkipModeInBatchesGivesWhatOneStepPerTimeoutGives) {
    const RunResult single = run(0.0);
    const RunResult batched = run(REPLAY_BATCH_BUDGET_MS);
    // The fixture reaches every exit: the take-profit, the stop-loss, both trailing stops and the
    // filled limit's own level close five trades; one position stays open.
    EXPECT_EQ(single.closed, 5);
    EXPECT_EQ(single.opened, 1);
    EXPECT_EQ(single.pending, 0u);
    EXPECT_FALSE(single.notes.empty());
    EXPECT_EQ(single.close_notes,
              (std::multiset<QString>{"Hit SL", "Hit TP", "Hit TP", "Trailing SL", "Trailing SL"}));
    EXPECT_EQ(single.open_positions, 1u);
    // Between every two looks the window's master time and speed were the master's.
    for (const RunResult* r : {&single, &batched}) {
        EXPECT_GT(r->looks, 1);
        EXPECT_EQ(r->unpublished_seen, 0) << r->looks;
    }

    expect_same_account(batched, single);
}

// The followers move on every master step: batched or one step per timeout, each follower ends
// with the same bars, and the trades are those of the master alone.
TEST_F(ReplayPaceTest, FollowersEndWithTheSameBarsBatchedOrNotAndLeaveTheTradesAlone) {
    const std::vector<QString> followers{QStringLiteral("M5"), QStringLiteral("M1")};
    const RunResult alone = run(REPLAY_BATCH_BUDGET_MS);
    const RunResult single = run(0.0, followers);
    const RunResult batched = run(REPLAY_BATCH_BUDGET_MS, followers);
    ASSERT_EQ(single.followers.size(), 2u);
    EXPECT_EQ(single.followers[0].rfind("M5 2024-03-04 05:59:58 tick 10799\n", 0), 0u) << single.followers[0].substr(0, 80);
    EXPECT_EQ(single.followers[1].rfind("M1 2024-03-04 05:59:58 tick 10799\n", 0), 0u) << single.followers[1].substr(0, 80);
    EXPECT_EQ(batched.followers, single.followers);
    for (const RunResult* r : {&single, &batched}) {
        EXPECT_EQ(r->trades, alone.trades);
        EXPECT_EQ(r->positions, alone.positions);
        EXPECT_EQ(r->balance, alone.balance);
        EXPECT_EQ(r->closed, alone.closed);
        EXPECT_EQ(r->notes, alone.notes);
    }
}

// One, three and four charts, batched and one step per timeout: the trader gets the trades, the
// positions, the balance, the closes and the refreshes of one chart stepping once per timeout
// (the stops are checked once per master step whatever the number of charts), and each follower
// ends with the same bars whatever the pace and however many followers run beside it.
TEST_F(ReplayPaceTest, OneThreeAndFourChartsBatchedOrNotGiveTheSameAccountAndFollowerBars) {
    const std::vector<QString> timeframes{QStringLiteral("M5"), QStringLiteral("M1"), QStringLiteral("M15")};
    const RunResult reference = run(0.0);
    ASSERT_EQ(reference.closed, 5);
    // Each follower's bars by its place among the followers, as the first run that had it left them.
    std::vector<std::string> follower_bars;
    for (const size_t charts : {size_t(1), size_t(3), size_t(4)}) {
        const std::vector<QString> followers(timeframes.begin(), timeframes.begin() + std::ptrdiff_t(charts - 1));
        for (const double budget_ms : {0.0, double(REPLAY_BATCH_BUDGET_MS)}) {
            SCOPED_TRACE(std::to_string(charts) + " charts, budget " + std::to_string(budget_ms) + " ms");
            const RunResult r = run(budget_ms, followers);
            expect_same_account(r, reference);
            ASSERT_EQ(r.followers.size(), followers.size());
            // The window's load made arrays the look-ahead searches, and the followers deferred.
            EXPECT_TRUE(r.ticks_searchable);
            if (charts > 1 && budget_ms == 0.0) {
                EXPECT_GT(r.deferred_seen, 0);
            }
            for (size_t i = 0; i < r.followers.size(); ++i) {
                EXPECT_EQ(r.followers[i].rfind(followers[i].toStdString() + " 2024-03-04 05:59:58 tick 10799\n", 0), 0u)
                    << r.followers[i].substr(0, 80);
                if (i == follower_bars.size())
                    follower_bars.push_back(r.followers[i]);
                else
                    EXPECT_EQ(r.followers[i], follower_bars[i]) << followers[i].toStdString();
            }
        }
    }
    EXPECT_EQ(follower_bars.size(), 3u);
}

}  // namespace
}  // namespace tessaro::test
