// The account bar on the main window: the refresh with its sound, cards, snapshot and fallback,
// the stop-out with its report and level consequence, and the lock tick with its gating.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"

#include "app/account_bar/account_bar.h"
#include "app/account_bar/account_bar_theme.h"
#include "app/account_bar/account_figures.h"
#include "chart/chart_fixtures.h"
#include "support/clock.h"
#include "support/random.h"
#include "support/sound_manager.h"
#include "support/themes.h"
#include "trading/currency_converter.h"
#include "training/level_referee.h"
#include "widgets/constants.h"
#include "widgets/dialog_buttons.h"
#include "widgets/level_start_guided_button.h"
#include "widgets/readable_colour.h"

#include <QTableWidget>
#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace tessaro::test {
namespace {

class RecordingSound final : public SoundManager {
public:
    std::vector<std::pair<QString, double>> plays;
    void play(const QString& filename, double volume) override { plays.emplace_back(filename, volume); }
};

// Every read of "now" is one second later, so the report's minutes are counted after the margin call.
class SteppingClock final : public Clock {
public:
    explicit SteppingClock(DateTime start) : _now(start) {}
    DateTime now() const override {
        const DateTime t = _now;
        _now = _now.add_seconds(1);
        return t;
    }
    DateTime utc_now() const override { return _now; }
    double monotonic_seconds() const override { return 500.0; }

private:
    mutable DateTime _now;
};

class LastPick final : public RandomSource {
public:
    double random() override { return 0.0; }
    double gauss(double mu, double) override { return mu; }
    int64_t randint(int64_t, int64_t b) override { return b; }
    uint64_t bits64() override { return 0; }
};

class AccountWindow : public VavororeZiz {
public:
    AnsweredOnboardingBoxes _onboarding_boxes{*this};
    using VavororeZiz::VavororeZiz;
    RecordingSound recorder;
    std::vector<QString> calls;
    bool waiting = false;
    // Reaction practice in force without its session started: its wait holds the orders back.
    bool reaction_waiting = false;
    SoundManager* _account_sound() override { return &recorder; }
    void apply_user_restrictions() override { calls.push_back("apply_user_restrictions"); }
    void update_level_icon() override { calls.push_back("update_level_icon"); }
    // The window's own answer, from the level in force and its start lock, rather than `waiting`.
    bool own_wait = false;
    bool _level_training_waiting_for_start() override {
        return own_wait ? VavororeZiz::_level_training_waiting_for_start() : waiting;
    }
    bool _reaction_training_active() override { return reaction_waiting || VavororeZiz::_reaction_training_active(); }
};

class AccountBarTest : public ChartWindowTest {
protected:
    void TearDown() override {
        account.reset();
        ChartWindowTest::TearDown();
    }
    AccountWindow& make() {
        account = std::make_unique<AccountWindow>(options());
        account->equity_timer()->stop();
        account->lock_countdown()->stop();
        return *account;
    }
    static void add_position(AccountWindow& w, const char* trade_id, bool with_type = true, double open_price = 2000.0) {
        PositionRecord p;
        p.trade_id = QString::fromLatin1(trade_id);
        p.asset = w.engine()->symbol();
        if (with_type) p.type = QStringLiteral("buy");
        p.open_price = open_price;
        p.lot_size = 0.01;
        p.status = QStringLiteral("open");
        p.open_time = at(2024, 3, 4);
        engine_of(*w.trading_desk()).restore_position(p);
    }
    // Ticks and a master chart whose replay stands at 00:10.
    void replay_at(AccountWindow& w, DateTime time) {
        const frame::FramePtr ticks = tick_run(at(2024, 3, 4), 100, 30.0);
        w.processor()->install_ticks(ticks);
        w.trading_desk()->set_tick_data(ticks);
        auto* chart = new ChartWidget(make_bars(50), bar_start(), "M1", w.trading_desk(), &w.chart_host(), &w);
        chart->set_master(true);
        chart->edit_cursor().current_time = time;
        w.append_chart(chart);
    }
    // A tick of the replay at the master's time, its stop-out judged as the step judges it, and
    // the turn of the event loop after the step that brings its report.
    static void tick(AccountWindow& w) {
        const ChartWidget* master = w.chart_list().front();
        const std::optional<int64_t> k =
            tick_index_at_or_before(w.processor()->_get_filtered_time_array(), *master->current_time());
        if (k) {
            const TickArraysPtr arrays = w.processor()->get_tick_arrays();
            const double bid = arrays->bids[*k], ask = arrays->asks[*k];
            w.trading_desk()->set_step_quote(bid, ask, master->current_time());
            w.trading_desk()->check_stop_out(bid, ask, *master->current_time());
        }
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // Funding control on, with the day's funding cycles and margin calls counted on `day`: the
    // lock tick's check of a new day keeps the locks a row puts in place.
    static void discipline_of_the_day(TradingSystem& e, DateTime day) {
        e.lock_funding_enabled = true;
        e.funding_cycle_date = day.date().toString(Qt::ISODate);
        e.margin_call_date = e.funding_cycle_date;
    }
    // A window in `language` shown at a laptop's size.
    AccountWindow& laptop_window(const char* language) {
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        AccountWindow& w = make();
        w.showNormal();
        w.resize(1366, 768);
        run_events_for(20);
        return w;
    }
    // Funding control on 2024-06-01 with the margin call as the reason of a trading lock, whose end
    // each test sets.
    static TradingSystem& margin_call_lock_of_the_day(AccountWindow& w) {
        TradingSystem& e = engine_of(*w.trading_desk());
        discipline_of_the_day(e, at(2024, 6, 1));
        e.trading_lock_reason = QString("margin_call");
        return e;
    }
    std::unique_ptr<AccountWindow> account;
};

TEST_F(AccountBarTest, RefreshShowsTheFiguresWarnsAndFallsBackToDashes) {
    AccountWindow& w = make();
    FundingRecord deposit;
    deposit.amount = 0.3;
    engine_of(*w.trading_desk()).restore_funding_record(deposit);
    add_position(w, "p1");
    w.account_bar_view()->update_equity_label();
    // No quotes: the margin counts, the open P/L is 0; a low margin level warns at the critical volume.
    ASSERT_TRUE(w.engine()->last_equity_info());
    const EquityInfo info = *w.engine()->last_equity_info();
    EXPECT_DOUBLE_EQ(*info.equity, 0.3);
    EXPECT_DOUBLE_EQ(*info.unrealized, 0.0);
    EXPECT_GT(*info.used_margin, 0.0);
    EXPECT_FALSE(info.current_time.present());
    ASSERT_EQ(w.recorder.plays.size(), 1u);
    EXPECT_EQ(w.recorder.plays[0].first, "pip_warning.wav");
    EXPECT_EQ(w.recorder.plays[0].second, margin_warning_volume(*info.margin_level).value_or(-1));
    EXPECT_EQ(w.account_bar_view()->equity_value()->text(), w.currency_converter()->format(0.3));
    EXPECT_EQ(w.account_bar_view()->change_pct()->text(), "+0.00%");
    EXPECT_EQ(w.account_bar_view()->initial_capital_label()->toolTip(),
              QString::fromUtf8("Vốn gốc của tài khoản: ") + w.currency_converter()->format(w.engine()->get_initial_balance()));
    EXPECT_EQ(w.buy_button()->text(), QString::fromUtf8("MUA"));

    // Two refreshes without a change leave the same sheets behind.
    const QString sheet = w.wallet_button()->styleSheet();
    w.account_bar_view()->update_equity_label();
    EXPECT_EQ(w.wallet_button()->styleSheet(), sheet);

    // While the restore runs the figures show without sound; skip_ui_update freezes the cards.
    w.recorder.plays.clear();
    w.restore_runs().arm_startup(true);
    w.account_bar_view()->update_equity_label();
    EXPECT_TRUE(w.recorder.plays.empty());
    w.restore_runs().finish();

    // An unreadable setting puts the dash on the seven labels and keeps the snapshot.
    w.settings()->ensure_section("FundChallenge");
    w.settings()->set("FundChallenge", "enabled", "maybe");
    w.account_bar_view()->update_equity_label();
    for (QLabel* label : {w.account_bar_view()->initial_capital_label(), w.account_bar_view()->equity_value(), w.account_bar_view()->change_value(), w.account_bar_view()->open_pl_value(),
                          w.account_bar_view()->margin_value(), w.account_bar_view()->ml_value(), w.account_bar_view()->change_pct()})
        EXPECT_EQ(label->text(), QString::fromUtf8("—"));
    EXPECT_EQ(*w.engine()->last_equity_info(), info);
}

// While the replay runs the positions row and the account bar refresh on throttles of their own,
// and the account timer rests while paused: the pause shows both at the quote it stopped at.
TEST_F(AccountBarTest, PausedThePositionsRowAndTheAccountBarShowTheSameOpenResult) {
    AccountWindow& w = make();
    FundingRecord deposit;
    deposit.amount = 1000.0;
    engine_of(*w.trading_desk()).restore_funding_record(deposit);
    engine_of(*w.trading_desk()).account_balance = 1000.0;
    add_position(w, "p1");
    replay_at(w, at(2024, 3, 4, 0, 10));
    ChartWidget* master = w.chart_list().front();
    // Each tick as the step lands on it: on the chart and into the desk.
    master->edit_cursor().last_close_price = 2003.17;
    master->edit_cursor().current_ask_price = 2003.47;
    w.trading_desk()->set_quote(2003.17, 2003.47);
    master->_refresh_trade_ui_throttled(true);
    // A later tick reached the account bar; the positions' throttle was not due yet.
    master->edit_cursor().last_close_price = 1998.52;
    master->edit_cursor().current_ask_price = 1998.82;
    w.trading_desk()->set_quote(1998.52, 1998.82);
    w.account_bar_view()->update_equity_label();
    master->mark_backtest_running(true);
    master->pause_backtest();
    // 0.01 lot of 100 ounces from 2000.00 to the bid 1998.52.
    EXPECT_TRUE(w.positions_view()->table()->item(1, 7)->text().startsWith(QStringLiteral("-1.48"))) << w.positions_view()->table()->item(1, 7)->text().toStdString();
    EXPECT_TRUE(w.account_bar_view()->open_pl_value()->text().startsWith(QStringLiteral("-1.48"))) << w.account_bar_view()->open_pl_value()->text().toStdString();
}

// A live theme change recolours what the bar shows at once, also while the replay stands still
// and nothing refreshes the figures.
TEST_F(AccountBarTest, ALiveThemeChangeRecoloursTheValuesAtOnce) {
    AccountWindow& w = make();
    w.apply_theme(QStringLiteral("Mint Minimal"));
    FundingRecord deposit;
    deposit.amount = 1000.0;
    engine_of(*w.trading_desk()).restore_funding_record(deposit);
    engine_of(*w.trading_desk()).account_balance = 1000.0;
    w.account_bar_view()->update_equity_label();
    for (const char* name : {"Midnight", "Sunset Gold", "Mint Minimal"}) {
        w.apply_theme(QString::fromLatin1(name));
        const CardPalette c = card_palette(&theme_by_name(name));
        for (QLabel* value : {w.account_bar_view()->equity_value(), w.account_bar_view()->margin_value(), w.account_bar_view()->ml_value(),
                              w.account_bar_view()->change_value(), w.account_bar_view()->open_pl_value()})
            EXPECT_TRUE(value->styleSheet().contains(QStringLiteral("color:") + c.neutral))
                << name << " " << value->styleSheet().toStdString();
        EXPECT_EQ(w.account_bar_view()->change_pct()->styleSheet(), change_badge_sheet(0.0, c)) << name;
    }
}

TEST_F(AccountBarTest, FundModeNeverStopsOutTheChallengeAccount) {
    // The challenge account is bounded by its own loss limits (the engine's real-time check), so
    // the bar neither warns nor liquidates it at any equity.
    AccountWindow& w = make();
    replay_at(w, at(2024, 3, 4, 0, 10));
    w.settings()->ensure_section("FundChallenge");
    w.settings()->set("FundChallenge", "enabled", "true");
    w.settings()->set("FundChallenge", "package", "5,000 USD");
    add_position(w, "p1");
    test::edit_position(engine_of(*w.trading_desk()), w.engine()->positions().size() - 1, [&](PositionRecord& p) { p.note = QStringLiteral("([Fund])"); });
    ClosedTradeRecord loss;
    loss.profit = -10000.0;
    loss.close_note = QStringLiteral("([Fund])");
    loss.real_close_time = at(2024, 6, 1);
    engine_of(*w.trading_desk()).restore_trade(loss);
    w.set_dialog(&WindowDialogs::exec_stop_out_box, [](QMessageBox&) { ADD_FAILURE() << "no report"; });
    w.account_bar_view()->update_equity_label();
    EXPECT_EQ(w.engine()->positions().size(), 1u);
    EXPECT_TRUE(w.recorder.plays.empty());
    EXPECT_EQ(w.account_bar_view()->initial_capital_label()->text(), w.currency_converter()->format(5000.0));
    EXPECT_LT(*w.engine()->last_equity_info()->equity, 0.0);
}

// The buttons show the quote a market order books, the master's, whichever chart is active.
TEST_F(AccountBarTest, OrderButtonsAndTheEngineFollowTheMasterWhicheverChartIsActive) {
    AccountWindow& w = make();
    auto* master = new ChartWidget(make_bars(50), bar_start(), "M1", nullptr, &w.chart_host(), &w);
    auto* other = new ChartWidget(make_bars(50), bar_start(), "M1", nullptr, &w.chart_host(), &w);
    w.set_chart_list({other, master});
    master->set_master(true);
    master->edit_cursor().last_close_price = 2345.678;
    master->edit_cursor().current_ask_price = 2346.0;
    other->edit_cursor().last_close_price = 1.0852349;
    other->edit_cursor().current_ask_price = std::nullopt;
    w.make_chart_active(other);
    w._refresh_order_quotes();
    EXPECT_EQ(w.buy_button()->text(), QString::fromUtf8("MUA\n2,346.00"));
    EXPECT_EQ(w.sell_button()->text(), QString::fromUtf8("BÁN\n2,345.68"));
    EXPECT_FALSE(w.engine()->latest_bid()) << "the buttons write nothing into the desk";
    w.make_chart_active(nullptr);
    w._refresh_order_quotes();
    EXPECT_EQ(w.buy_button()->text(), QString::fromUtf8("MUA\n2,346.00"));
    // Without a master, no quote.
    master->set_master(false);
    w._refresh_order_quotes();
    EXPECT_EQ(w.buy_button()->text(), QString::fromUtf8("MUA"));
    master->set_master(true);
    // The quote read back for an order: the master's, into the desk.
    EXPECT_EQ(w._sync_trading_quotes_from_master_chart(),
              (std::pair<std::optional<double>, std::optional<double>>{2345.678, 2346.0}));
    EXPECT_EQ(w.engine()->latest_bid(), 2345.678);
    // A master quote that is not usable leaves the engine's quotes as they were.
    master->edit_cursor().current_ask_price = std::nan("");
    EXPECT_EQ(w._sync_trading_quotes_from_master_chart(),
              (std::pair<std::optional<double>, std::optional<double>>{}));
    EXPECT_EQ(w.engine()->latest_ask(), 2346.0);
    set_ui_language("en");
    master->edit_cursor().current_ask_price = 2346.0;
    w._refresh_order_quotes();
    EXPECT_EQ(w.buy_button()->text(), "BUY\n2,346.00");
}

TEST_F(AccountBarTest, StopOutClosesRegistersDemotesAndReportsTheEnforcedLock) {
    AccountWindow& w = make();
    SteppingClock clock(at(2024, 6, 1, 12));
    ScopedClock pin(clock);
    LastPick pick;
    ScopedRandom scripted(pick);
    replay_at(w, at(2024, 3, 4, 0, 10));
    add_position(w, "p1");
    w.level_progress().restore_training_on(true);
    put_level(w, 3);
    w.level_progress().set_profile("<b>X</b>");
    w.level_progress().restore_trade_count(7);
    int boxes = 0;
    QString text;
    w.set_dialog(&WindowDialogs::exec_stop_out_box, [&](QMessageBox& box) {
        ++boxes;
        text = box.text();
        EXPECT_EQ(box.textFormat(), Qt::RichText);
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        EXPECT_EQ(box.windowTitle(), QString::fromUtf8("🚨 MARGIN CALL - STOP OUT 🚨"));
        // A tick while the box is open opens no second one.
        tick(w);
    });
    tick(w);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(w.engine()->positions().empty());
    ASSERT_EQ(w.engine()->trade_history().size(), 1u);
    EXPECT_EQ(w.engine()->margin_call_daily_count, 1);
    EXPECT_TRUE(text.contains(QString::fromUtf8("Margin Call #1 trong ngày → khóa NẠP VỐN + MỞ LỆNH MỚI 9 phút.")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Bạn bị <b>hạ cấp</b>: Level 3 → Level 2 (&lt;b&gt;X&lt;/b&gt;)<br>"
                                                "Toàn bộ tiến trình level đã reset về 0.<br>")));
    EXPECT_FALSE(text.contains("**"));
    // The rich text's warning sign is set in the colour emoji font.
    EXPECT_TRUE(text.contains(QString::fromUtf8("<span style=\"font-family:'Noto Color Emoji'\">⚠️</span> Vui lòng")));
    EXPECT_EQ(w.level_progress().level(), 2);
    EXPECT_EQ(w.level_progress().stats().level_trades, 0);
    EXPECT_EQ(w.settings()->get("Progress", "current_level"), "2");
    EXPECT_EQ(w.settings()->get("Progress", "trades_completed"), "0");
    EXPECT_EQ(w.calls, (std::vector<QString>{"apply_user_restrictions", "update_level_icon"}));
    ASSERT_FALSE(w.recorder.plays.empty());
    EXPECT_EQ(w.recorder.plays.back(), (std::pair<QString, double>{"stop_out_hit_6.wav", 1.0}));
    const EquityInfo& info = *w.engine()->last_equity_info();
    EXPECT_DOUBLE_EQ(*info.equity, w.engine()->account_balance);
    EXPECT_EQ(*info.margin_level, std::numeric_limits<double>::infinity());
    EXPECT_EQ(w.account_bar_view()->ml_value()->text(), QString::fromUtf8("—"));

    // An earlier, longer lock is the one the report states.
    w.level_progress().restore_training_on(false);
    engine_of(*w.trading_desk()).trading_lock_until = at(2024, 6, 1, 15);
    // Bought above the tick's bid: the first stop-out's closes left the account a little gain.
    add_position(w, "p2", true, 2003.0);
    tick(w);
    EXPECT_EQ(boxes, 2);
    EXPECT_TRUE(text.contains(QString::fromUtf8("Margin Call #2 trong ngày → khóa NẠP VỐN + MỞ LỆNH MỚI 179 phút.")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Chế độ Tự Do đang bật → Không bị hạ level.")));
}

// How long a margin call locks follows the cooldown table and the day roll, which drops every
// lock at midnight: the fifth and every later call of the day lock for the rest of the day, and
// the report, the wallet's badge and the BUY/SELL tooltip say so; any earlier one is a cooldown of
// minutes, which all three count down to its end or to the midnight that cuts it short, where the
// report says "đến 00:00". A cooldown that ends exactly at midnight is one of minutes all the same.
// Past midnight the new day has dropped every lock.
TEST_F(AccountBarTest, AMarginCallsLockIsToldUntilItsEndOrTheMidnightThatEndsIt) {
    const struct {
        const char* name;
        long long calls_before;  // margin calls of the day before this one
        DateTime call;
        long long number;                      // the call's number in the report
        const char* lock_vi;                   // the report's lock wording
        const char* lock_en;
        const char* badge_vi;                  // the badge and the tooltip 30 s after the call
        const char* badge_en;
        const char* tip_vi;
        const char* tip_en;
    } rows[] = {
        {"the first call at noon", 0, at(2024, 6, 1, 12), 1, "10 phút.", "for 10 minutes.", "MC\n09:30", "MC\n09:30",
         "Margin Call: khóa mở lệnh · còn 09:30", "Margin Call: new trades locked · 09:30 left"},
        {"the first call 2 min 23 s before midnight", 0, at(2024, 6, 1, 23, 57, 37), 1, "đến 00:00.", "until 00:00.",
         "MC\n01:53", "MC\n01:53", "Margin Call: khóa mở lệnh · còn 01:53", "Margin Call: new trades locked · 01:53 left"},
        {"the first call eight minutes before midnight", 0, at(2024, 6, 1, 23, 52), 1, "đến 00:00.", "until 00:00.",
         "MC\n07:30", "MC\n07:30", "Margin Call: khóa mở lệnh · còn 07:30", "Margin Call: new trades locked · 07:30 left"},
        {"the first call ending exactly at midnight", 0, at(2024, 6, 1, 23, 50), 1, "10 phút.", "for 10 minutes.",
         "MC\n09:30", "MC\n09:30", "Margin Call: khóa mở lệnh · còn 09:30", "Margin Call: new trades locked · 09:30 left"},
        {"the fourth call an hour before midnight", 3, at(2024, 6, 1, 23), 4, "đến 00:00.", "until 00:00.",
         "MC\n59:30", "MC\n59:30", "Margin Call: khóa mở lệnh · còn 59:30", "Margin Call: new trades locked · 59:30 left"},
        {"the fifth call at noon", 4, at(2024, 6, 1, 12), 5, "đến ngày mai.", "until tomorrow.", "MC 🔒\nHẾT NGÀY",
         "MC 🔒\nREST OF DAY", "Margin Call: khóa mở lệnh đến ngày mai", "Margin Call: new trades locked until tomorrow"},
        {"a sixth call before midnight", 5, at(2024, 6, 1, 23, 52), 5, "đến ngày mai.", "until tomorrow.",
         "MC 🔒\nHẾT NGÀY", "MC 🔒\nREST OF DAY", "Margin Call: khóa mở lệnh đến ngày mai",
         "Margin Call: new trades locked until tomorrow"},
    };
    for (const char* language : {"vi", "en"}) {
        const bool en = QLatin1String(language) == QLatin1String("en");
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        AccountWindow& w = make();
        FixedClock clock(at(2024, 6, 1, 12));
        ScopedClock pin(clock);
        replay_at(w, at(2024, 3, 4, 0, 10));
        TradingSystem& e = engine_of(*w.trading_desk());
        QString report;
        w.set_dialog(&WindowDialogs::exec_stop_out_box, [&](QMessageBox& box) { report = box.text(); });
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(language) + ": " + row.name);
            clock.set_now(row.call);
            discipline_of_the_day(e, row.call);
            e.margin_call_daily_count = row.calls_before;
            e.margin_call_count = row.calls_before;
            e.trading_lock_until.reset();
            e.trading_lock_reason.reset();
            e.deposit_lock_until.reset();
            e.deposit_lock_reason.reset();
            // A buy opened far above the bid: the account stands below the stop-out floor.
            e.account_balance = 1.0;
            PositionRecord p;
            p.trade_id = QStringLiteral("p1");
            p.asset = e.symbol();
            p.type = QStringLiteral("buy");
            p.open_price = 2100.0;
            p.lot_size = 0.01;
            p.status = QStringLiteral("open");
            p.open_time = at(2024, 3, 4);
            e.restore_position(p);
            report.clear();
            tick(w);
            ASSERT_FALSE(report.isEmpty());
            const QString call_line =
                en ? QStringLiteral("Margin Call #%1 today → DEPOSITS + NEW TRADES locked %2").arg(row.number).arg(QString::fromUtf8(row.lock_en))
                   : QString::fromUtf8("Margin Call #%1 trong ngày → khóa NẠP VỐN + MỞ LỆNH MỚI %2")
                         .arg(row.number)
                         .arg(QString::fromUtf8(row.lock_vi));
            EXPECT_TRUE(report.contains(call_line)) << report.toStdString();

            clock.advance_seconds(30);
            w.update_lock_countdown();
            EXPECT_FALSE(w.wallet_lock_text()->isHidden());
            EXPECT_EQ(w.wallet_lock_text()->text(), QString::fromUtf8(en ? row.badge_en : row.badge_vi));
            EXPECT_FALSE(w.buy_button()->isEnabled());
            EXPECT_TRUE(w.buy_button()->toolTip().endsWith(QStringLiteral("\n") + QString::fromUtf8(en ? row.tip_en : row.tip_vi)))
                << w.buy_button()->toolTip().toStdString();

            // The next day begins with no lock.
            clock.set_now(row.call.date_start().add_days(1).add_seconds(60));
            w.update_lock_countdown();
            EXPECT_TRUE(w.wallet_lock_text()->isHidden());
            EXPECT_TRUE(w.buy_button()->isEnabled());
        }
        account.reset();
        set_ui_language(QStringLiteral("vi"));
    }
}

// The liquidation report is a message box of the theme in force: its ground the theme's, its bold
// red text readable there, its OK as tall as every dialog's buttons and drawn as the button that
// confirms, its title and texts as they were.
TEST_F(AccountBarTest, TheStopOutReportReadsInEveryTheme) {
    for (const ThemeEntry& entry : THEMES) {
        const QString name = QString::fromLatin1(entry.name.data(), int(entry.name.size()));
        SCOPED_TRACE(name.toStdString());
        AccountWindow& w = make();
        w.apply_theme(name);
        replay_at(w, at(2024, 3, 4, 0, 10));
        add_position(w, "p1");
        int boxes = 0;
        w.set_dialog(&WindowDialogs::exec_stop_out_box, [&](QMessageBox& box) {
            ++boxes;
            box.show();
            QApplication::processEvents();
            EXPECT_EQ(box.windowTitle(), QString::fromUtf8("🚨 MARGIN CALL - STOP OUT 🚨"));
            EXPECT_TRUE(box.text().contains(QString::fromUtf8("TÀI KHOẢN ĐÃ BỊ THANH LÝ")));
            const QImage picture = box.grab().toImage();
            const QColor ground = picture.pixelColor(4, picture.height() - 4);
            EXPECT_EQ(ground, QColor(entry.colours.popup.data())) << ground.name().toStdString();
            auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(text->font().bold());
            EXPECT_GE(contrast_ratio(text->palette().color(QPalette::WindowText), ground), 4.5);
            QAbstractButton* ok = box.button(QMessageBox::Ok);
            ASSERT_NE(ok, nullptr);
            EXPECT_EQ(ok->height(), widget_constants::DIALOG_BUTTON_HEIGHT_PX);
            // Drawn as a dialog's own confirming button is.
            QDialog other(&w);
            auto* confirm = new QPushButton(QStringLiteral("OK"), &other);
            mark_dialog_button(confirm, DialogButtonRole::Confirm);
            other.show();
            QApplication::processEvents();
            const auto fill = [](QAbstractButton* b) { return b->grab().toImage().pixelColor(4, b->height() / 2); };
            EXPECT_EQ(fill(ok), fill(confirm)) << fill(ok).name().toStdString();
        });
        tick(w);
        EXPECT_EQ(boxes, 1);
    }
}

// The report's deposit figures, for a cycle whose limit and remainder have a part of a cent
// beyond them, are those the deposit box takes once the cooldown is over: its cycle line and the
// most it takes.
TEST_F(AccountBarTest, TheStopOutReportNamesTheDepositFiguresTheBoxTakes) {
    AccountWindow& w = make();
    FixedClock clock(at(2024, 6, 1, 12));
    ScopedClock pin(clock);
    replay_at(w, at(2024, 3, 4, 0, 10));
    add_position(w, "p1");
    w.level_progress().set_profile("PRO");
    TradingSystem& e = engine_of(*w.trading_desk());
    discipline_of_the_day(e, at(2024, 6, 1));
    e.funding_reference = 455.408;
    e.funding_cycle_used = 100.0;
    QString report;
    w.set_dialog(&WindowDialogs::exec_stop_out_box, [&](QMessageBox& box) { report = box.text(); });
    tick(w);
    const auto figure_after = [](const QString& text, const QString& lead) {
        const qsizetype at = text.indexOf(lead);
        if (at < 0) return QString();
        return text.mid(at + lead.size()).section(QStringLiteral("<br>"), 0, 0).section(QStringLiteral(" ("), 0, 0);
    };
    const QString limit = figure_after(report, QString::fromUtf8("Hạn mức chu kỳ nạp hiện tại: "));
    const QString quota = figure_after(report, QString::fromUtf8("Quota vốn mới còn lại sau cooldown: "));
    EXPECT_EQ(limit, QString::fromUtf8("455.40 $")) << report.toStdString();
    EXPECT_EQ(quota, QString::fromUtf8("355.40 $")) << report.toStdString();

    ASSERT_TRUE(e.deposit_lock_until);
    clock.set_now(e.deposit_lock_until->add_seconds(1));
    std::vector<AmountPromptRequest> asked;
    w.set_dialog(&WindowDialogs::funding_amount_dialog, [&](const AmountPromptRequest& request) {
        asked.push_back(request);
        return std::optional<double>();
    });
    w.handle_add_funds();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].maximum_text, quota);
    EXPECT_EQ(figure_after(asked[0].label.split('\n').value(2), QString::fromUtf8("- Hạn mức chu kỳ: ")), limit)
        << asked[0].label.toStdString();
}

// Below its floor, the account is shown and never stopped out by a refresh: the stop-out is the
// replay's, at a tick, and a replay time before the ticks has none to close at.
TEST_F(AccountBarTest, ARefreshOrAReplayTimeBeforeTheTicksClosesNothing) {
    AccountWindow& w = make();
    replay_at(w, at(2024, 3, 3, 23));
    add_position(w, "p1");
    w.set_dialog(&WindowDialogs::exec_stop_out_box, [](QMessageBox&) { ADD_FAILURE() << "no report"; });
    w.account_bar_view()->update_equity_label();
    tick(w);
    EXPECT_EQ(w.engine()->positions().size(), 1u);
    EXPECT_TRUE(w.engine()->trade_history().empty());
}

TEST_F(AccountBarTest, AFailingCloseRegistersNoMarginCallAndIsToldOncePerPosition) {
    AccountWindow& w = make();
    replay_at(w, at(2024, 3, 4, 0, 10));
    add_position(w, "typeless", false);
    w.set_dialog(&WindowDialogs::exec_stop_out_box, [](QMessageBox&) { ADD_FAILURE() << "no report"; });
    for (int i = 0; i < 3; ++i) tick(w);
    flush();
    EXPECT_EQ(w.engine()->positions().size(), 1u);
    EXPECT_EQ(w.engine()->margin_call_daily_count, 0);
    for (const auto& play : w.recorder.plays) EXPECT_FALSE(play.first.startsWith("stop_out"));
    const auto texts = popup_texts(w);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], QString::fromUtf8("Stop Out: đã đóng 0 vị thế; chưa đóng được: typeless."));
}

TEST_F(AccountBarTest, LockTickEndsExpiredLocksAndShowsTheCountdown) {
    AccountWindow& w = make();
    FixedClock clock(at(2024, 6, 1, 12));
    ScopedClock pin(clock);
    TradingSystem& e = engine_of(*w.trading_desk());

    // A lock ending now ends in this tick; loss streak resets and says so once.
    e.lock_until = at(2024, 6, 1, 12);
    e.lock_reason = QString("loss_streak");
    LevelProgressSnapshot streak = w.level_progress().snapshot();
    streak.current_streak = 4;
    w.level_progress().restore(streak);
    w.update_lock_countdown();
    w.update_lock_countdown();
    flush();
    EXPECT_EQ(w.level_progress().current_streak(), 0);
    EXPECT_FALSE(e.lock_until);
    EXPECT_TRUE(w.lock_timer_text()->isHidden());
    EXPECT_EQ(popup_texts(w).size(), 1u);
    EXPECT_TRUE(QFile::exists(settings_path())) << "the expiry saves";

    // A drawdown lock restores the level's limit: max_dd 0 or missing gives +inf.
    struct DdRow {
        const char* profile;
        long long level;
    };
    for (const DdRow& row : {DdRow{"FOUNDATION", 1}, DdRow{"NOBODY", 1}}) {
        const double max_dd = w.level_referee().level_risk_limits(row.profile, row.level).value_or(LevelRiskLimits{}).max_dd.value_or(0.0);
        w.level_progress().set_profile(row.profile);
        put_level(w, row.level);
        LevelPenalty penalty = w.level_progress().penalty();
        penalty.dd_penalty_added = 3.0;
        w.level_progress().restore_penalty(penalty);
        e.lock_until = at(2024, 6, 1, 11);
        e.lock_reason = QString("dd_violation");
        w.update_lock_countdown();
        EXPECT_EQ(w.level_progress().penalty().dd_penalty_added, 0.0);
        if (max_dd != 0.0) {
            EXPECT_EQ(w.level_progress().penalty().current_dd_limit, max_dd) << row.profile;
            EXPECT_EQ(w.level_progress().penalty().hard_dd_cap, max_dd * 2.5) << row.profile;
        } else {
            EXPECT_EQ(w.level_progress().penalty().current_dd_limit, std::numeric_limits<double>::infinity()) << row.profile;
        }
    }

    // Margin call: no popup, the flag cleared.
    const size_t popups = popup_texts(w).size();
    e.is_margin_call_triggered = true;
    e.lock_until = at(2024, 6, 1, 11);
    e.lock_reason = QString("margin_call");
    w.update_lock_countdown();
    flush();
    EXPECT_FALSE(e.is_margin_call_triggered);
    EXPECT_EQ(popup_texts(w).size(), popups);

    // Running locks: the label, a reason named from the counters, or the bare "Khóa".
    struct LabelRow {
        std::optional<QString> reason;
        long long streak_locks;
        int seconds_left;
        const char* text;
        const char* colour;
        std::optional<QString> stored;
    };
    const LabelRow rows[] = {
        {QString("loss_streak"), 0, 245, "Khóa Chuỗi Thua:\n04:05", "purple", QString("loss_streak")},
        {QString("None"), 2, 7265, "Khóa Chuỗi Thua:\n121:05", "purple", QString("loss_streak")},
        {std::nullopt, 0, 60, "Khóa:\n01:00", "gray", std::nullopt},
        {QString("limit"), 0, 5, "Giới hạn:\n00:05", "orange", QString("limit")},
    };
    for (const LabelRow& row : rows) {
        LevelPenalty penalty = w.level_progress().penalty();
        penalty.streak_lock_count = row.streak_locks;
        w.level_progress().restore_penalty(penalty);
        e.lock_until = at(2024, 6, 1, 12).add_seconds(row.seconds_left + 0.5);
        if (row.reason)
            e.lock_reason = *row.reason;
        else
            e.lock_reason = std::nullopt;
        w.update_lock_countdown();
        EXPECT_FALSE(w.lock_timer_text()->isHidden()) << row.text;
        EXPECT_EQ(w.lock_timer_text()->text(), QString::fromUtf8(row.text));
        // The reason's colour, or its nearest shade that reads on the strip.
        EXPECT_EQ(w.lock_timer_text()->styleSheet(), QStringLiteral("color: %1; font-weight: bold; font-size: 9px;")
                                                         .arg(readable_on_window(*w.lock_timer_text(), row.colour)));
        EXPECT_EQ(e.lock_reason.value(), row.stored) << row.text;
    }
}

TEST_F(AccountBarTest, GatingTableAndTheCapitalDisciplineBadges) {
    AccountWindow& w = make();
    FixedClock clock(at(2024, 6, 1, 12));
    ScopedClock pin(clock);
    TradingSystem& e = engine_of(*w.trading_desk());
    struct Row {
        const char* name;
        std::optional<QString> penalty;
        bool level_training;
        const char* profile;
        long long level;
        bool waiting;
        bool funding_lock;
        bool buy_enabled;  // while the level start is awaited the guided buttons stay clickable
        bool play_enabled;
        bool forward_enabled;
        bool rewind_enabled;
    };
    const Row rows[] = {
        {"dd without level training", QString("dd_violation"), false, "PRO", 1, false, false, true, false, false, false},
        {"dd in level training", QString("dd_violation"), true, "PRO", 4, false, false, false, false, false, false},
        {"streak FOUNDATION 3", QString("loss_streak"), true, "FOUNDATION", 3, false, false, false, false, false, false},
        {"streak FOUNDATION 2 keeps", QString("loss_streak"), true, "FOUNDATION", 2, false, false, true, false, false, false},
        {"streak PRO 3", QString("loss_streak"), true, "PRO", 3, false, false, false, false, false, false},
        {"streak PRO 4 keeps", QString("loss_streak"), true, "PRO", 4, false, false, true, false, false, false},
        {"waiting for the level start", std::nullopt, true, "PRO", 1, true, false, true, true, false, false},
        {"free with funding lock", std::nullopt, false, "PRO", 1, false, true, true, true, true, false},
        {"free", std::nullopt, false, "PRO", 1, false, false, true, true, true, true},
    };
    const auto settings_text = [this] {
        QFile file(settings_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = settings_text();
    for (const Row& row : rows) {
        // Each row starts from play and rewind off and BUY/SELL on, so "unchanged" is visible.
        w.waiting = false;
        w.run_pause_button()->setEnabled(false);
        w.forward_button()->setEnabled(false);
        w.rewind_button()->setEnabled(false);
        w.buy_button()->setEnabled(true);
        w.sell_button()->setEnabled(true);
        w.level_progress().restore_training_on(row.level_training);
        w.level_progress().set_profile(row.profile);
        put_level(w, row.level);
        w.waiting = row.waiting;
        e.lock_funding_enabled = row.funding_lock;
        e.lock_until = row.penalty ? std::optional<DateTime>(at(2024, 6, 1, 13)) : std::nullopt;
        e.lock_reason = row.penalty ? *row.penalty : QString();
        w.update_lock_countdown();
        EXPECT_EQ(w.buy_button()->isEnabled(), row.buy_enabled) << row.name;
        EXPECT_EQ(w.sell_button()->isEnabled(), row.buy_enabled) << row.name;
        EXPECT_EQ(w.run_pause_button()->isEnabled(), row.play_enabled) << row.name;
        EXPECT_EQ(w.forward_button()->isEnabled(), row.forward_enabled) << row.name;
        EXPECT_EQ(w.rewind_button()->isEnabled(), row.rewind_enabled) << row.name;
    }
    EXPECT_EQ(settings_text(), before) << "an ordinary tick writes no file";

    // A deposit lock of the funding cycles: the gold countdown and a locked wallet.
    e.lock_until.reset();
    e.lock_funding_enabled = true;
    e.deposit_lock_until = at(2024, 6, 1, 12, 7, 30);
    e.deposit_lock_reason = QString("cycle");
    e.funding_cycle_date = at(2024, 6, 1).date().toString(Qt::ISODate);
    e.margin_call_date = e.funding_cycle_date;
    w.update_lock_countdown();
    EXPECT_FALSE(w.wallet_lock_text()->isHidden());
    EXPECT_EQ(w.wallet_lock_text()->text(), QString::fromUtf8("NẠP\n07:30"));
    const AccountBarPalette palette = account_bar_palette(w.current_theme(), false);
    EXPECT_EQ(w.wallet_lock_text()->styleSheet(), wallet_lock_sheet(palette, false));
    EXPECT_FALSE(w.wallet_button()->isEnabled());
    EXPECT_EQ(w.wallet_button()->toolTip(), QString::fromUtf8("Nạp vốn đang trong thời gian cooldown"));

    // The fifth margin call, locked until tomorrow: red badge, BUY/SELL off with the margin-call
    // tooltip.
    e.deposit_lock_until.reset();
    e.trading_lock_until = at(2024, 6, 2);
    e.trading_lock_reason = QString("margin_call");
    e.margin_call_daily_count = 5;
    w.update_lock_countdown();
    EXPECT_EQ(w.wallet_lock_text()->text(), QString::fromUtf8("MC 🔒\nHẾT NGÀY"));
    EXPECT_EQ(w.wallet_lock_text()->styleSheet(), wallet_lock_sheet(palette, true));
    // The card render leaves a shown badge to the lock tick.
    w._apply_account_bar_theme();
    EXPECT_EQ(w.wallet_lock_text()->styleSheet(), wallet_lock_sheet(palette, true));
    EXPECT_FALSE(w.buy_button()->isEnabled());
    EXPECT_EQ(w.buy_button()->toolTip(), QString::fromUtf8("Phím tắt: Shift + B\nMargin Call: khóa mở lệnh đến ngày mai"));
    EXPECT_EQ(w.wallet_button()->toolTip(), QString::fromUtf8("Margin Call: nạp vốn đang bị khóa"));

    // In the fund challenge the wallet is the challenge's; the badge still counts down the margin
    // call's lock on new entries beside the locked BUY/SELL, and no deposit lock of practice.
    w.challenge_session()->start(std::nullopt, false, {});
    w.wallet_button()->setEnabled(true);
    w.update_lock_countdown();
    EXPECT_FALSE(w.wallet_lock_text()->isHidden());
    EXPECT_EQ(w.wallet_lock_text()->text(), QString::fromUtf8("MC 🔒\nHẾT NGÀY"));
    EXPECT_TRUE(w.wallet_button()->isEnabled());
    EXPECT_FALSE(w.buy_button()->isEnabled());
    e.trading_lock_until.reset();
    e.trading_lock_reason.reset();
    e.deposit_lock_until = at(2024, 6, 2);
    w.update_lock_countdown();
    EXPECT_TRUE(w.wallet_lock_text()->isHidden()) << "a deposit lock is practice's wallet's";
    e.deposit_lock_until.reset();

    // The lock ends: the layout's tooltips come back.
    w.challenge_session()->stop();
    w.update_lock_countdown();
    EXPECT_TRUE(w.buy_button()->isEnabled());
    EXPECT_EQ(w.buy_button()->toolTip(), QString::fromUtf8("Phím tắt: Shift + B"));
}

// The lock badge's countdown reads on the trading strip of every theme: the cooldown's gold and
// the margin call's red where they read there (Midnight's), else the nearest shade of their hue
// that does.
TEST_F(AccountBarTest, TheLockBadgeReadsOnTheStripOfEveryTheme) {
    AccountWindow& w = make();
    FixedClock clock(at(2024, 6, 1, 12));
    ScopedClock pin(clock);
    TradingSystem& e = engine_of(*w.trading_desk());
    discipline_of_the_day(e, at(2024, 6, 1));
    const QRegularExpression colour_rule(QStringLiteral("(?:^|;)\\s*color:\\s*(#[0-9A-Fa-f]{6})"));
    for (const ThemeEntry& entry : THEMES) {
        const QString name = QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
        w.apply_theme(name);
        for (const bool margin_call : {false, true}) {
            e.deposit_lock_until = margin_call ? std::nullopt : std::optional<DateTime>(at(2024, 6, 1, 12, 9, 58));
            e.deposit_lock_reason = QString("cycle");
            e.trading_lock_until = margin_call ? std::optional<DateTime>(at(2024, 6, 1, 12, 9, 58)) : std::nullopt;
            e.trading_lock_reason = QString("margin_call");
            w.update_lock_countdown();
            ASSERT_FALSE(w.wallet_lock_text()->isHidden()) << name.toStdString();
            const QRegularExpressionMatch match = colour_rule.match(w.wallet_lock_text()->styleSheet());
            ASSERT_TRUE(match.hasMatch()) << w.wallet_lock_text()->styleSheet().toStdString();
            const QColor shown(match.captured(1));
            for (const std::string_view ground : {entry.colours.header_bg, entry.colours.app_bg}) {
                EXPECT_GE(contrast_ratio(shown, QColor(QString::fromUtf8(ground.data(), qsizetype(ground.size())))), 4.5)
                    << name.toStdString() << (margin_call ? " margin call " : " cooldown ") << shown.name().toStdString();
            }
            if (name == QLatin1String("Midnight")) {
                EXPECT_EQ(shown, QColor(margin_call ? "#FF6B6B" : "#F6C344")) << "Midnight keeps the badge's own colours";
            }
        }
    }
}

// A button as the window paints it: the ground in a ring just outside it, its fill (the median
// of its inside) and its text's colour (the pixel of its inside that stands out most from the
// fill).
struct PaintedButton {
    QColor ground;
    QColor fill;
    QColor text;
};

QColor median_colour(std::vector<QRgb> pixels) {
    std::sort(pixels.begin(), pixels.end(), [](QRgb a, QRgb b) { return qGray(a) < qGray(b); });
    return pixels.empty() ? QColor() : QColor(pixels[pixels.size() / 2]);
}

PaintedButton painted(QWidget& window, QWidget& button) {
    // The ring starts a pixel out, past the edge's anti-aliasing; the inside leaves the edge out.
    constexpr int GAP = 1, RING = 2, EDGE = 3;
    const QRect r(button.mapTo(&window, QPoint(0, 0)), button.size());
    const int out = GAP + RING;
    const QImage picture = window.grab(r.adjusted(-out, -out, out, out)).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect face(out, out, r.width(), r.height());
    const QRect near_face = face.adjusted(-GAP, -GAP, GAP, GAP);
    const QRect inside = face.adjusted(EDGE, EDGE, -EDGE, -EDGE);
    std::vector<QRgb> ring, fill;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            if (!near_face.contains(x, y)) ring.push_back(picture.pixel(x, y));
            if (inside.contains(x, y)) fill.push_back(picture.pixel(x, y));
        }
    PaintedButton p{median_colour(ring), median_colour(fill), QColor()};
    double strongest = 0.0;
    for (const QRgb pixel : fill)
        if (const double ratio = contrast_ratio(QColor(pixel), p.fill); ratio > strongest) {
            strongest = ratio;
            p.text = QColor(pixel);
        }
    return p;
}

// A locked button's look beside its live one: its fill stands out from the ground at most half as
// much, and its text still reads at 3:1 on it.
void expect_locked_look(const PaintedButton& locked, const PaintedButton& live) {
    EXPECT_LE(contrast_ratio(locked.fill, locked.ground), contrast_ratio(live.fill, live.ground) / 2)
        << "fill " << locked.fill.name().toStdString() << " on " << locked.ground.name().toStdString() << ", live "
        << live.fill.name().toStdString();
    EXPECT_GE(contrast_ratio(locked.text, locked.fill), 3.0)
        << locked.text.name().toStdString() << " on " << locked.fill.name().toStdString();
}

// While a margin call locks new orders, BUY and SELL are drawn locked in every theme and both
// languages: their fill stands out from the strip at most half as much as their live fill does,
// their text still reads at 3:1 on it; their tooltips keep the shortcut and say why after it.
TEST_F(AccountBarTest, ALockedBuyAndSellLookLockedAndSayWhyInEveryTheme) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        AccountWindow& w = laptop_window(language);
        FixedClock clock(at(2024, 6, 1, 12));
        ScopedClock pin(clock);
        TradingSystem& e = margin_call_lock_of_the_day(w);
        const bool en = QLatin1String(language) == QLatin1String("en");
        for (const ThemeEntry& entry : THEMES) {
            const QString name = QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
            SCOPED_TRACE(name.toStdString());
            w.apply_theme(name);
            const struct {
                QPushButton* button;
                const char* shortcut;
            } sides[] = {{w.buy_button(), en ? "Shortcut: Shift + B" : "Phím tắt: Shift + B"},
                         {w.sell_button(), en ? "Shortcut: Shift + S" : "Phím tắt: Shift + S"}};
            e.trading_lock_until.reset();
            w.update_lock_countdown();
            run_events_for(20);
            std::vector<PaintedButton> live;
            for (const auto& side : sides) {
                ASSERT_TRUE(side.button->isEnabled());
                EXPECT_EQ(side.button->toolTip(), QString::fromUtf8(side.shortcut));
                live.push_back(painted(w, *side.button));
            }
            e.trading_lock_until = at(2024, 6, 1, 12, 9, 58);
            w.update_lock_countdown();
            run_events_for(20);
            for (size_t i = 0; i < std::size(sides); ++i) {
                QPushButton* button = sides[i].button;
                SCOPED_TRACE(button->objectName().toStdString());
                ASSERT_FALSE(button->isEnabled());
                expect_locked_look(painted(w, *button), live[i]);
                EXPECT_EQ(button->toolTip(),
                          QString::fromUtf8(sides[i].shortcut) + "\n" +
                              QString::fromUtf8(en ? "Margin Call: new trades locked · 09:58 left"
                                                   : "Margin Call: khóa mở lệnh · còn 09:58"));
            }
        }
        // The lock ends: the shortcut alone again.
        e.trading_lock_until.reset();
        w.update_lock_countdown();
        EXPECT_TRUE(w.buy_button()->isEnabled());
        EXPECT_EQ(w.buy_button()->toolTip(), QString::fromUtf8(en ? "Shortcut: Shift + B" : "Phím tắt: Shift + B"));
        account.reset();
        set_ui_language(QStringLiteral("vi"));
    }
}

// While a level waits for its start, a margin call's lock still shows on BUY and SELL in every
// theme and both languages: they stay clickable, so that a click brings the level's start guide,
// but they are drawn locked, and their tooltips name the lock first and the level's hint after it.
// A redraw of the level's start controls between two ticks keeps both.
TEST_F(AccountBarTest, ALockWhileTheLevelWaitsForItsStartLooksLockedAndNamesTheLockFirst) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        AccountWindow& w = laptop_window(language);
        FixedClock clock(at(2024, 6, 1, 12));
        ScopedClock pin(clock);
        TradingSystem& e = margin_call_lock_of_the_day(w);
        w.own_wait = true;
        w.level_progress().set_profile("FOUNDATION");
        put_level(w, 1);
        w.level_progress().restore_training_on(true);
        w._sync_training_replay_lock_ui();
        ASSERT_TRUE(w._level_training_waiting_for_start());
        const bool en = QLatin1String(language) == QLatin1String("en");
        const QString hint = QString::fromUtf8(en ? "🔒 Level not started · click for start-date instructions"
                                                  : "🔒 Chưa bắt đầu Level · bấm để xem hướng dẫn chọn ngày");
        const QString lock = QString::fromUtf8(en ? "Margin Call: new trades locked · 09:58 left"
                                                  : "Margin Call: khóa mở lệnh · còn 09:58");
        for (const ThemeEntry& entry : THEMES) {
            const QString name = QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
            SCOPED_TRACE(name.toStdString());
            w.apply_theme(name);
            QPushButton* const sides[] = {w.buy_button(), w.sell_button()};
            e.trading_lock_until.reset();
            w.update_lock_countdown();
            run_events_for(20);
            std::vector<PaintedButton> live;
            for (QPushButton* button : sides) {
                ASSERT_TRUE(button->isEnabled());
                EXPECT_EQ(button->toolTip(), hint);
                live.push_back(painted(w, *button));
            }
            e.trading_lock_until = at(2024, 6, 1, 12, 9, 58);
            w.update_lock_countdown();
            run_events_for(20);
            for (const bool redrawn : {false, true}) {
                SCOPED_TRACE(redrawn ? "after the level's start controls were drawn again" : "at the tick");
                if (redrawn) {
                    w._sync_training_replay_lock_ui();
                    run_events_for(20);
                }
                for (size_t i = 0; i < std::size(sides); ++i) {
                    QPushButton* button = sides[i];
                    SCOPED_TRACE(button->objectName().toStdString());
                    EXPECT_TRUE(button->isEnabled()) << "a click must still reach the level's start guide";
                    expect_locked_look(painted(w, *button), live[i]);
                    EXPECT_EQ(button->toolTip(), lock + "\n" + hint);
                }
            }
            // The lock ends while the level still waits: its hint alone, in the live look.
            e.trading_lock_until.reset();
            w.update_lock_countdown();
            run_events_for(20);
            for (size_t i = 0; i < std::size(sides); ++i) {
                EXPECT_EQ(sides[i]->toolTip(), hint);
                EXPECT_EQ(painted(w, *sides[i]).fill, live[i].fill) << sides[i]->objectName().toStdString();
            }
        }
        account.reset();
        set_ui_language(QStringLiteral("vi"));
    }
}

// The other locks that disable BUY and SELL say so after the shortcut as well: a level training
// lock with its time left, the reaction practice's wait, and a penalty lock during that practice;
// a lock that leaves them enabled adds nothing.
TEST_F(AccountBarTest, EveryLockThatDisablesBuyAndSellNamesItselfInTheirTooltips) {
    FixedClock clock(at(2024, 6, 1, 12));
    ScopedClock pin(clock);
    struct Row {
        const char* name;
        const char* penalty;  // empty: none
        bool level_training;
        bool reaction_waiting;
        const char* vi;       // the line after the shortcut; empty: none
        const char* en;
    };
    const Row rows[] = {
        {"loss streak at a level it blocks", "loss_streak", true, false, "Khóa Chuỗi Thua: 04:05", "Losing streak lock: 04:05"},
        {"drawdown in level training", "dd_violation", true, false, "Cooldown DD: 04:05", "Cooldown DD: 04:05"},
        {"the reaction practice's wait", "", false, true, "CHỜ...", "PLEASE WAIT..."},
        {"a limit lock during the reaction practice", "limit", false, true, "Giới hạn: 04:05", "Limit: 04:05"},
        {"a limit lock leaves them enabled", "limit", false, false, "", ""},
    };
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        AccountWindow& w = make();
        const bool en = QLatin1String(language) == QLatin1String("en");
        const QString shortcut = QString::fromUtf8(en ? "Shortcut: Shift + B" : "Phím tắt: Shift + B");
        const QString sell_shortcut = QString::fromUtf8(en ? "Shortcut: Shift + S" : "Phím tắt: Shift + S");
        TradingSystem& e = engine_of(*w.trading_desk());
        w.level_progress().set_profile("FOUNDATION");
        put_level(w, 3);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            w.level_progress().restore_training_on(row.level_training);
            w.reaction_waiting = row.reaction_waiting;
            e.lock_until = *row.penalty ? std::optional<DateTime>(at(2024, 6, 1, 12, 4, 5)) : std::nullopt;
            e.lock_reason = QString::fromLatin1(row.penalty);
            w.update_lock_countdown();
            const QString why = QString::fromUtf8(en ? row.en : row.vi);
            EXPECT_EQ(w.buy_button()->isEnabled(), why.isEmpty());
            EXPECT_EQ(w.buy_button()->toolTip(), why.isEmpty() ? shortcut : shortcut + "\n" + why);
            EXPECT_EQ(w.sell_button()->toolTip(), why.isEmpty() ? sell_shortcut : sell_shortcut + "\n" + why);
            // Once the lock and the wait are over, the shortcut alone.
            w.reaction_waiting = false;
            e.lock_until.reset();
            w.update_lock_countdown();
            EXPECT_TRUE(w.buy_button()->isEnabled());
            EXPECT_EQ(w.buy_button()->toolTip(), shortcut);
            EXPECT_EQ(w.sell_button()->toolTip(), sell_shortcut);
        }
        account.reset();
        set_ui_language(QStringLiteral("vi"));
    }
}

TEST_F(AccountBarTest, MarginCallPenaltyLockForcesTheReplayToSpeedThree) {
    AccountWindow& w = make();
    const frame::FramePtr ticks = two_days();
    w.processor()->install_ticks(ticks);
    w.trading_desk()->set_tick_data(ticks);
    w.processor()->set_current_file(dir.path() + "/XAUUSD.parquet");
    w.loading_session()->name_symbol("XAUUSD");
    w.start_date_field()->setDateTime(TimeUtils::to_qdatetime(at(2024, 3, 4, 12, 7)));
    w.add_new_chart();
    ASSERT_FALSE(w.chart_list().empty());
    ChartWidget* master = w.chart_list().front();
    FixedClock clock(at(2024, 6, 1, 12));
    ScopedClock pin(clock);
    w.replay_speed_slider()->setValue(9);
    engine_of(*w.trading_desk()).lock_until = at(2024, 6, 1, 13);
    engine_of(*w.trading_desk()).lock_reason = QString("margin_call");
    w.update_lock_countdown();
    EXPECT_TRUE(master->is_backtest_running());
    EXPECT_EQ(master->speed(), 3);
    EXPECT_EQ(w.replay_speed_slider()->value(), 3);
    EXPECT_FALSE(w.replay_speed_slider()->isEnabled());
    EXPECT_FALSE(w.run_pause_button()->isEnabled());
    EXPECT_EQ(w.equity_timer()->interval(), 1000);
    // Already at speed 3: nothing is restarted.
    w.equity_timer()->setInterval(777);
    w.update_lock_countdown();
    EXPECT_EQ(w.equity_timer()->interval(), 777);
    w.pause_replay();
}

}  // namespace
}  // namespace tessaro::test
