// The account bar as a panel of its own over a real trading desk: the refresh with its figures,
// warning, snapshot and dashes, the cards' colours by theme and sign, and what it does when the
// desk announces (on the next turn, at once, at the step's pace).

#include "app/account_bar/account_bar.h"
#include "app/account_bar/account_bar_services.h"
#include "app/account_bar/account_figures.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"
#include "common/test_support.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/sound_manager.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>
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


// Random accounts of buys and sells (on a symbol quoted in USD and on one quoted against it)
// walked through random quotes, the spread widening now and then: at every tick the band kept
// by the desk lets a quote by only where a fresh valuation finds the account above its floor;
// the look ahead's valuation of the same account is the fresh one to the cent; the tick check
// books the stop-out at the first tick the fresh valuation finds at or below the floor, and the
// look ahead over the same ticks, behind its own band, finds it at that tick too.
TEST(StopOutBand, TheKeptBandAndTheLooksValuationAgreeWithAFreshValuationAtEveryTick) {
    std::mt19937 rng(172);
    // The walks must try the band and the booking both: quiet ticks, and runs stopped out or not.
    long long quiet_ticks = 0, ticks = 0;
    int stopped_runs = 0, standing_runs = 0;
    for (const char* symbol : {"XAUUSD", "USDJPY"}) {
        for (int run = 0; run < 40; ++run) {
            TradingDesk desk{QString::fromLatin1(symbol)};
            FiguresStopOutJudge judge(desk, nullptr);
            desk.set_stop_out_judge(&judge);
            TradingSystem& engine = engine_of(desk);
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
            bool booked = false;
            std::optional<DateTime> booked_at;
            // The look ahead's watch of the account as it stands before the walk, and the walk's ticks.
            desk.set_step_quote(mid - tick * 2, mid + tick * 2, t);
            const GapWatch watch{desk.gap_positions(), {}, desk.gap_stop_out(), std::nullopt};
            std::vector<int64_t> times_ns;
            std::vector<double> bids, asks;
            for (int k = 0; k < 3000 && !booked; ++k) {
                mid += std::normal_distribution<double>(0.0, 3.0)(rng) * tick;
                const double spread = tick * (std::bernoulli_distribution(0.05)(rng) ? 40.0 : 4.0);
                const double bid = mid - spread / 2, ask = mid + spread / 2;
                t = t.add_seconds(1);
                desk.set_step_quote(bid, ask, t);
                const AccountFigures fresh = compute_account_figures(desk, nullptr);
                const bool quiet = desk.stop_out_surely_quiet(bid, ask);
                if (quiet) {
                    ASSERT_FALSE(fresh.stop_out_condition) << symbol << " run " << run << " tick " << k;
                }
                quiet_ticks += quiet;
                ++ticks;
                if (const std::optional<GapStopOut> look = desk.gap_stop_out()) {
                    ASSERT_NEAR(look->equity(bid, ask), fresh.total_equity, 1e-9) << symbol << " tick " << k;
                    ASSERT_EQ(look->reached(bid, ask), fresh.stop_out_condition);
                }
                times_ns.push_back(t.micros() * 1000);
                bids.push_back(bid);
                asks.push_back(ask);
                booked = desk.check_stop_out(bid, ask, t);
                ASSERT_EQ(booked, fresh.stop_out_condition) << symbol << " run " << run << " tick " << k;
                if (booked) booked_at = t;
            }
            (booked ? stopped_runs : standing_runs)++;
            if (booked) {
                EXPECT_TRUE(engine.positions().empty());
                EXPECT_EQ(engine.trade_history().size(), size_t(n));
            }
            // The look over the same ticks finds the stop-out at the tick the check booked it, or none.
            ASSERT_TRUE(watch.stop_out);
            const std::optional<GapCrossing> found = GapScan(watch).run(times_ns, bids, asks);
            ASSERT_EQ(found.has_value(), booked_at.has_value()) << symbol << " run " << run;
            if (found) {
                EXPECT_EQ(found->level, GapLevel::StopOut);
                EXPECT_EQ(found->time, *booked_at);
            }
            desk.set_stop_out_judge(nullptr);
        }
    }
    EXPECT_GT(quiet_ticks, ticks / 2);
    EXPECT_GT(stopped_runs, 10);
    EXPECT_GT(standing_runs, 10);
}

}  // namespace
}  // namespace tessaro::test
