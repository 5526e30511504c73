// The account bar as a panel of its own over a real trading desk: the refresh with its figures,
// warning, snapshot and dashes, the cards' colours by theme and sign, and what it does when the
// desk announces (on the next turn, at once, at the step's pace).

#include "app/account_bar/account_bar.h"
#include "app/account_bar/account_bar_services.h"
#include "app/account_bar/account_figures.h"
#include "chart/chart_fixtures.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"
#include "common/no_slippage.h"
#include "common/test_support.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/sound_manager.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "trading/replay_gap.h"
#include "trading/strategy_executor.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tessaro::test {
namespace {

DateTime at(int y, int mo, int d, int h = 0, int mi = 0) { return DateTime::from_fields(y, mo, d, h, mi); }

class RecordingSound final : public SoundManager {
public:
    std::vector<std::pair<QString, double>> plays;
    void play(const QString& filename, double volume) override { plays.emplace_back(filename, volume); }
};

// The window's answers, kept by the test: the theme, the settings, risk actions, the speaker, and
// the stop-outs and control restyles asked for.
class FakeBarServices final : public NullAccountBarServices {
public:
    const Theme* shown_theme = nullptr;
    ini::IniFile settings_file;
    bool risk = true;
    bool skip = false;
    RecordingSound speaker;
    int restyles = 0;

    const Theme* theme() const override { return shown_theme; }
    const ini::IniFile* settings() const override { return &settings_file; }
    bool skip_ui_update() const override { return skip; }
    bool risk_actions_enabled() const override { return risk; }
    SoundManager* sound() override { return &speaker; }
    void style_trade_controls() override { ++restyles; }
};

class AccountBarPanelTest : public ::testing::Test {
protected:
    void SetUp() override { set_ui_language(QStringLiteral("vi")); }
    AccountBar& make_bar() {
        auto* row = new QHBoxLayout(&window);
        bar = new AccountBar(desk, services, &window);
        row->addWidget(bar->capital_card());
        for (QFrame* card : bar->metric_cards()) row->addWidget(card);
        return *bar;
    }
    TradingSystem& engine() { return engine_of(desk); }
    void add_position(const char* trade_id) {
        PositionRecord p;
        p.trade_id = QString::fromLatin1(trade_id);
        p.asset = engine().symbol();
        p.type = QStringLiteral("buy");
        p.open_price = 2000.0;
        p.lot_size = 0.01;
        p.status = QStringLiteral("open");
        p.open_time = at(2024, 3, 4);
        engine().restore_position(p);
    }
    QString money(double usd) { return services.converter()->format(usd); }

    TradingDesk desk{QStringLiteral("XAUUSD")};
    FakeBarServices services;
    QWidget window;
    AccountBar* bar = nullptr;  // owned by the window
};

TEST_F(AccountBarPanelTest, RefreshShowsTheFiguresWarnsAndFallsBackToDashes) {
    AccountBar& b = make_bar();
    FundingRecord deposit;
    deposit.amount = 0.3;
    engine().restore_funding_record(deposit);
    add_position("p1");
    b.update_equity_label();
    // No quotes: the margin counts, the open P/L is 0; a low margin level warns at its volume.
    ASSERT_TRUE(engine().last_equity_info());
    const EquityInfo info = *engine().last_equity_info();
    EXPECT_DOUBLE_EQ(*info.equity, 0.3);
    EXPECT_DOUBLE_EQ(*info.unrealized, 0.0);
    EXPECT_GT(*info.used_margin, 0.0);
    ASSERT_EQ(services.speaker.plays.size(), 1u);
    EXPECT_EQ(services.speaker.plays[0].first, "pip_warning.wav");
    EXPECT_EQ(services.speaker.plays[0].second, margin_warning_volume(*info.margin_level).value_or(-1));
    EXPECT_EQ(b.equity_value()->text(), money(0.3));
    EXPECT_EQ(b.change_pct()->text(), "+0.00%");
    EXPECT_EQ(b.margin_value()->text(), money(*info.used_margin));
    EXPECT_EQ(b.initial_capital_label()->toolTip(),
              QString::fromUtf8("Vốn gốc của tài khoản: ") + money(engine().get_initial_balance()));
    EXPECT_EQ(services.restyles, 1) << "the window's controls follow each refresh of the cards";
    EXPECT_EQ(engine().positions().size(), 1u) << "the bar shows the account below its floor; the stop-out is the replay's";

    // Two refreshes without a change leave the same sheets behind.
    const QString sheet = b.metric_cards()[0]->styleSheet();
    b.update_equity_label();
    EXPECT_EQ(b.metric_cards()[0]->styleSheet(), sheet);

    // Without risk actions the figures show without sound; skip mode freezes the cards.
    services.speaker.plays.clear();
    services.risk = false;
    b.update_equity_label();
    EXPECT_TRUE(services.speaker.plays.empty());
    services.skip = true;
    const QString shown = b.equity_value()->text();
    engine().restore_funding_record(deposit);
    b.update_equity_label();
    EXPECT_EQ(b.equity_value()->text(), shown);
    services.skip = false;

    // An unreadable setting puts the dash on the seven labels, keeps the snapshot and says why.
    services.settings_file.ensure_section("FundChallenge");
    services.settings_file.set("FundChallenge", "enabled", "maybe");
    testing::internal::CaptureStderr();
    b.update_equity_label();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[Tessaro core] equity-ui: "), std::string::npos);
    for (QLabel* label : {b.initial_capital_label(), b.equity_value(), b.change_value(), b.open_pl_value(),
                          b.margin_value(), b.ml_value(), b.change_pct()})
        EXPECT_EQ(label->text(), QString::fromUtf8("—"));
    EXPECT_EQ(*engine().last_equity_info(), info);
}

TEST_F(AccountBarPanelTest, CardsColourTheMarginLevelAndKeepAnIconTheFontLacks) {
    services.shown_theme = &theme_by_name(QStringLiteral("Midnight"));
    AccountBar& b = make_bar();
    const auto usd = [](double v) { return QString::number(v, 'f', 2) + QStringLiteral(" $"); };
    const std::pair<double, std::pair<const char*, const char*>> rows[] = {
        {49.99, {"49.99%", "#FF7575"}},         {50.0, {"50.00%", "#F59E0B"}},
        {99.99, {"99.99%", "#F59E0B"}},         {100.0, {"100.00%", "#B8C0CC"}},
        {12345.678, {"12345.68%", "#B8C0CC"}}, {std::numeric_limits<double>::infinity(), {"—", "#B8C0CC"}},
    };
    QFrame* ml = b.metric_cards().back();
    ml->setProperty("_metric_icon_name", QStringLiteral("fa5s.no-such-icon"));
    auto* icon = qobject_cast<QLabel*>(ml->property("_metric_icon_label").value<QObject*>());
    const qint64 before = icon->pixmap().cacheKey();
    for (const auto& [level, look] : rows) {
        b.render_compact_equity(100.0, 90.0, 0.0, -10.0, 5.0, 85.0, -0.001, level, usd);
        EXPECT_EQ(b.ml_value()->text(), QString::fromUtf8(look.first));
        EXPECT_TRUE(b.ml_value()->styleSheet().contains(look.second)) << look.first;
    }
    // Zero P/L has no sign and the neutral colour; the badge follows the exact (negative) value.
    EXPECT_EQ(b.change_value()->text(), "0.00 $");
    EXPECT_EQ(b.open_pl_value()->text(), "-10.00 $");
    EXPECT_EQ(b.change_pct()->text(), "-0.00%");
    EXPECT_TRUE(b.change_pct()->styleSheet().contains("#4A1F24"));
    EXPECT_EQ(icon->pixmap().cacheKey(), before);
    EXPECT_TRUE(ml->styleSheet().contains("#3A4655"));
}

TEST_F(AccountBarPanelTest, FollowsTheDeskOnTheNextTurnAtOnceAndAtTheStepsPace) {
    FixedClock clock(DateTime::from_fields(2024, 1, 1), 0.0);
    ScopedClock pin(clock);
    AccountBar& b = make_bar();
    QSignalSpy refreshed(&b, &AccountBar::account_bar_updated);
    engine().account_balance = 10000;
    engine().leverage = 100;
    desk.set_quote(2001.0, 2001.5, at(2024, 3, 4, 0, 10));

    // A booked order shows after the order returned.
    const ActionResult booked = engine().place_order(QStringLiteral("buy"), 2001.0, 2001.5, TimeValue(at(2024, 3, 4, 0, 10)), 0.01);
    ASSERT_TRUE(booked.ok) << booked.message.toStdString();
    EXPECT_EQ(refreshed.count(), 0);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(refreshed.count(), 1);

    // A close the trader made shows at once; an edit of a stop does not move the figures.
    desk.announce_trader_change(PositionChange{PositionChange::Kind::Edited, 0, std::nullopt});
    EXPECT_EQ(refreshed.count(), 1);
    desk.announce_trader_change(PositionChange{PositionChange::Kind::Closed, 0, std::nullopt});
    EXPECT_EQ(refreshed.count(), 2);

    // The step: at most every 0.25 s, the first time and on a new candle at once.
    const struct {
        double at_s;
        bool new_candle;
        int refreshes;
    } rows[] = {{0.0, false, 1}, {0.10, false, 0}, {0.26, false, 1}, {0.30, false, 0}, {0.31, true, 1}};
    for (const auto& row : rows) {
        refreshed.clear();
        clock.set_monotonic(row.at_s);
        desk.announce_step_checked(row.new_candle);
        EXPECT_EQ(refreshed.count(), row.refreshes) << row.at_s;
    }
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {


// A strategy whose every step enters: a market order of `side` and `lot` through the chart it
// runs on, as a strategy's entry is placed.
class EnteringStrategy final : public StrategyExecutor {
public:
    QString side = QStringLiteral("buy");
    double lot = 0.01;
    StrategyStepResult execute(const frame::FramePtr&, long long, DateTime time, std::optional<double> bid,
                               std::optional<double> ask, TradingChart* chart) override {
        const ActionResult placed = chart->place_strategy_order(side, bid.value_or(0.0), ask.value_or(0.0), time, lot,
                                                                std::nullopt, std::nullopt, false, 0.0,
                                                                QStringLiteral("Entry"));
        return {placed.ok, placed.message};
    }
};

// The ways the walk opens and closes positions between its ticks.
enum class Move { TraderOrder, PendingOrder, StrategyEntry, TraderClose };
constexpr Move MOVES[] = {Move::TraderOrder, Move::PendingOrder, Move::StrategyEntry, Move::TraderClose};

// What the look ahead, watching the account from the start of a stretch of the walk in which
// nothing opened or closed, finds over that stretch's ticks: the stop-out at the tick the check
// booked it (`booked_at`), or nothing.
void expect_the_look_finds(const GapWatch& watch, const std::vector<int64_t>& times_ns, const std::vector<double>& bids,
                           const std::vector<double>& asks, std::optional<DateTime> booked_at) {
    ASSERT_TRUE(watch.stop_out);
    const std::optional<GapCrossing> found = GapScan(watch).run(times_ns, bids, asks);
    ASSERT_EQ(found.has_value(), booked_at.has_value());
    if (found) {
        EXPECT_EQ(found->level, GapLevel::StopOut);
        EXPECT_EQ(found->time, *booked_at);
    }
}

// Random accounts of buys and sells (on a symbol quoted in USD and on one quoted against it)
// walked through random quotes, the spread widening now and then, with positions opened and
// closed at random ticks of the walk the ways the replay meets them: the trader's order and close,
// a pending order filled by the step's pass, a strategy's entry, and a stop or target reached by
// the exit check. At every tick the band kept by the desk lets a quote by only where a fresh
// valuation finds the account above its floor; the look ahead's valuation of the same account is
// the fresh one to the cent; the tick check books the stop-out at the first tick the fresh
// valuation finds at or below the floor, and the look ahead over each stretch of ticks in which
// the account stood as it was, behind its own band, finds it at that tick too.
TEST(StopOutBand, TheKeptBandAndTheLooksValuationAgreeWithAFreshValuationAtEveryTick) {
    std::mt19937 rng(172);
    test::NoSlippage no_slippage;
    ScopedRandom pin_random(no_slippage);
    // The walks must try the band and the booking both: quiet ticks, and runs stopped out or not;
    // and each way of opening and closing, and the stop-out after one.
    long long quiet_ticks = 0, ticks = 0;
    int stopped_runs = 0, standing_runs = 0, stopped_after_a_move = 0;
    std::map<Move, int> moves_made;
    int exits_closed = 0;
    const frame::FramePtr bars = make_bars(300);
    for (const char* symbol : {"XAUUSD", "USDJPY"}) {
        for (int run = 0; run < 40; ++run) {
            SCOPED_TRACE(std::string(symbol) + " run " + std::to_string(run));
            TradingDesk desk{QString::fromLatin1(symbol)};
            FiguresStopOutJudge judge(desk, nullptr);
            desk.set_stop_out_judge(&judge);
            TradingSystem& engine = engine_of(desk);
            auto strategy = std::make_shared<EnteringStrategy>();
            engine.strategy = strategy;
            NullChartHost chart_host;
            ChartWidget chart(bars, bar_start(), QStringLiteral("M1"), &desk, &chart_host);
            chart.set_replay_bar(bars->height() - 1);
            const bool jpy = QLatin1String(symbol) == QLatin1String("USDJPY");
            double mid = jpy ? 150.0 : 2000.0;
            const double tick = jpy ? 0.01 : 0.05;
            FundingRecord deposit;
            deposit.amount = std::uniform_real_distribution<double>(50.0, 2000.0)(rng);
            engine.restore_funding_record(deposit);
            const int n = std::uniform_int_distribution<int>(1, 4)(rng);
            for (int i = 0; i < n; ++i) {
                PositionRecord p;
                p.trade_id = QStringLiteral("p%1").arg(i);
                p.asset = engine.symbol();
                p.type = std::bernoulli_distribution(0.6)(rng) ? QStringLiteral("buy") : QStringLiteral("sell");
                p.open_price = mid + std::uniform_real_distribution<double>(-2.0, 2.0)(rng) * tick;
                p.lot_size = std::uniform_int_distribution<int>(1, 300)(rng) / 100.0;
                p.status = QStringLiteral("open");
                p.open_time = at(2024, 3, 4);
                engine.restore_position(p);
            }
            DateTime t = at(2024, 3, 4, 1);
            bool booked = false, moved = false;
            // The look ahead's watch of the account as it stands at the start of a stretch, and the
            // stretch's ticks.
            GapWatch watch;
            std::vector<int64_t> times_ns;
            std::vector<double> bids, asks;
            const auto begin_stretch = [&] {
                watch = GapWatch{desk.gap_positions(), {}, desk.gap_stop_out(), std::nullopt};
                times_ns.clear();
                bids.clear();
                asks.clear();
            };
            const auto account_mark = [&] {
                return std::make_pair(engine.positions().size(), engine.trade_history().size());
            };
            desk.set_step_quote(mid - tick * 2, mid + tick * 2, t);
            begin_stretch();
            for (int k = 0; k < 3000 && !booked; ++k) {
                mid += std::normal_distribution<double>(0.0, 3.0)(rng) * tick;
                const double spread = tick * (std::bernoulli_distribution(0.05)(rng) ? 40.0 : 4.0);
                const double bid = mid - spread / 2, ask = mid + spread / 2;
                t = t.add_seconds(1);
                // The step's stages before the stop-out: its quote, the exit check, the pending pass.
                const auto before_stages = account_mark();
                desk.set_step_quote(bid, ask, t);
                ChartWidget::ReplayCursor& cursor = chart.edit_cursor();
                cursor.current_time = t;
                cursor.last_close_price = bid;
                cursor.current_ask_price = ask;
                const size_t trades_before = engine.trade_history().size();
                desk.check_sl_tp(bid, ask, t);
                exits_closed += int(engine.trade_history().size() - trades_before);
                const size_t open_before_pass = engine.positions().size();
                chart.manage_pending_orders(bid, ask, t);
                moves_made[Move::PendingOrder] += int(engine.positions().size() - open_before_pass);
                if (account_mark() != before_stages) {
                    ASSERT_NO_FATAL_FAILURE(expect_the_look_finds(watch, times_ns, bids, asks, std::nullopt));
                    begin_stretch();
                }
                const AccountFigures fresh = compute_account_figures(desk, nullptr);
                // The band kept holds for the account as it stands now: valued afresh at its corner,
                // where the account is at its lowest inside it, the account stands above its floor.
                if (const StopOutBand& band = kept_stop_out_band(desk);
                    band.valid && std::isfinite(band.bid_floor) && std::isfinite(band.ask_ceiling)) {
                    desk.set_step_quote(band.bid_floor, band.ask_ceiling, t);
                    const AccountFigures corner = compute_account_figures(desk, nullptr);
                    desk.set_step_quote(bid, ask, t);
                    ASSERT_FALSE(corner.stop_out_condition) << "tick " << k;
                }
                const bool quiet = desk.stop_out_surely_quiet(bid, ask);
                if (quiet) {
                    ASSERT_FALSE(fresh.stop_out_condition) << "tick " << k;
                }
                quiet_ticks += quiet;
                ++ticks;
                if (const std::optional<GapStopOut> look = desk.gap_stop_out()) {
                    ASSERT_NEAR(look->equity(bid, ask), fresh.total_equity, 1e-9) << "tick " << k;
                    ASSERT_EQ(look->reached(bid, ask), fresh.stop_out_condition);
                }
                times_ns.push_back(t.micros() * 1000);
                bids.push_back(bid);
                asks.push_back(ask);
                const auto before_check = account_mark();
                booked = desk.check_stop_out(bid, ask, t);
                ASSERT_EQ(booked, fresh.stop_out_condition) << "tick " << k;
                if (booked) {
                    // Every position open at the tick is closed by it.
                    EXPECT_TRUE(engine.positions().empty());
                    EXPECT_EQ(engine.trade_history().size(), before_check.second + before_check.first);
                    ASSERT_NO_FATAL_FAILURE(expect_the_look_finds(watch, times_ns, bids, asks, t));
                    break;
                }
                // After the stop-out's stage, now and then: a strategy's step, or the trader's click.
                if (!std::bernoulli_distribution(0.01)(rng)) continue;
                const Move move = MOVES[std::uniform_int_distribution<size_t>(0, std::size(MOVES) - 1)(rng)];
                const bool buy = std::bernoulli_distribution(0.6)(rng);
                const QString side = buy ? QStringLiteral("buy") : QStringLiteral("sell");
                // Up to most of what the free margin allows (the entry that moves the floor nearest);
                // a hedge, which takes no margin, at a lot as it comes.
                double lot = std::uniform_int_distribution<int>(1, 100)(rng) / 100.0;
                const double per_lot =
                    desk.hedged_margin_for_new_order(side, 1.0, buy ? ask : bid, engine.symbol().toUpper()).increase;
                if (per_lot > 0 && fresh.available_margin > 0)
                    lot = std::max(0.01, std::floor(fresh.available_margin / per_lot *
                                                    std::uniform_real_distribution<double>(0.2, 0.9)(rng) * 100) /
                                             100);
                const auto before_move = account_mark();
                switch (move) {
                    case Move::TraderOrder: {
                        // Now and then with a stop and a target a few ticks away, for the exit check.
                        QVariant sl, tp;
                        if (std::bernoulli_distribution(0.5)(rng)) {
                            const double away = std::uniform_int_distribution<int>(5, 40)(rng) * tick;
                            sl = buy ? bid - away : ask + away;
                            tp = buy ? ask + away : bid - away;
                        }
                        chart.place_order(side, std::nullopt, std::nullopt, {}, QVariant(lot), sl, tp);
                        break;
                    }
                    case Move::PendingOrder: {
                        // Met within a few ticks, some at once, by the pass of a later step.
                        static const char* const TYPES[] = {"buy_limit", "sell_limit", "buy_stop", "sell_stop"};
                        const char* type = TYPES[std::uniform_int_distribution<size_t>(0, std::size(TYPES) - 1)(rng)];
                        const double price = mid + std::uniform_int_distribution<int>(-6, 6)(rng) * tick;
                        chart.add_pending_order(QString::fromLatin1(type), price, lot, {}, {}, false, 0.0, nullptr);
                        break;
                    }
                    case Move::StrategyEntry:
                        strategy->side = side;
                        strategy->lot = lot;
                        chart.execute_auto_strategy(bars, bars->height() - 1, t, bid, ask);
                        break;
                    case Move::TraderClose:
                        if (!engine.positions().empty())
                            chart.close_position(std::uniform_int_distribution<long long>(
                                0, (long long)engine.positions().size() - 1)(rng));
                        break;
                }
                if (account_mark() != before_move) {
                    ++moves_made[move];
                    moved = true;
                    ASSERT_NO_FATAL_FAILURE(expect_the_look_finds(watch, times_ns, bids, asks, std::nullopt));
                    begin_stretch();
                }
            }
            if (!booked) {
                ASSERT_NO_FATAL_FAILURE(expect_the_look_finds(watch, times_ns, bids, asks, std::nullopt));
            }
            (booked ? stopped_runs : standing_runs)++;
            if (booked) stopped_after_a_move += moved;
            desk.set_stop_out_judge(nullptr);
        }
    }
    EXPECT_GT(quiet_ticks, ticks / 2);
    EXPECT_GT(stopped_runs, 10);
    EXPECT_GT(standing_runs, 10);
    EXPECT_GT(stopped_after_a_move, 5);
    for (const Move move : MOVES) EXPECT_GT(moves_made[move], 5) << int(move);
    EXPECT_GT(exits_closed, 5);
}

}  // namespace
}  // namespace tessaro::test
