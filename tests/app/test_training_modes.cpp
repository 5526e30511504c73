// Training modes from the main window: the guards, the mode switch and the countdown, the trade
// window cycle, the end of a timed session with its record and report, and the status overlay.

#include "window_fixtures.h"

#include "support/clock.h"
#include "support/random.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>

namespace tessaro::test {
namespace {

const QString NORMAL = QString::fromUtf8("Bình thường");
const QString EASY = QString::fromUtf8("Dễ");
const QString MEDIUM = QString::fromUtf8("Trung bình");
const QString HARD = QString::fromUtf8("Khó");

class TrainingWindow : public RecordingWindow {
public:
    using RecordingWindow::RecordingWindow;
    int starts = 0;
    void _safe_start_backtest() override { ++starts; }
};

class TrainingModesTest : public WindowTest {
protected:
    // A window out of level training, as the owner reads a fresh settings file: no level start is
    // awaited, so the reaction modes alone decide.
    TrainingWindow& make() {
        training = std::make_unique<TrainingWindow>(options());
        EXPECT_FALSE(training->level_progress().training_on());
        return *training;
    }
    void TearDown() override {
        training.reset();
        WindowTest::TearDown();
    }
    std::unique_ptr<TrainingWindow> training;
    FixedClock clock{DateTime::from_fields(2024, 3, 4, 10), 5000.0};
    ScopedClock scoped{clock};
};

TEST_F(TrainingModesTest, OrderRuleAndEngineLocks) {
    TrainingWindow& w = make();
    struct Row {
        QString mode;
        bool started, window_open, allowed;
    } rows[] = {
        {NORMAL, false, false, true}, {MEDIUM, false, true, false}, {EASY, true, false, true},
        {MEDIUM, true, false, false}, {HARD, true, true, true},
    };
    for (const Row& r : rows) {
        w.set_practice_mode(r.mode);
        w.set_reaction_started(r.started);
        w.set_reaction_window_open(r.window_open);
        EXPECT_EQ(w._reaction_order_allowed(), r.allowed) << r.mode.toStdString() << r.started << r.window_open;
        EXPECT_EQ(w.trading_host().reaction_order_allowed(), r.allowed);
    }
    EXPECT_EQ(w._reaction_min_speed(HARD), 25);
    w.set_practice_mode(EASY);
    EXPECT_EQ(w._reaction_min_speed(QString()), 10);

    const DateTime now = clock.now();
    struct Lock {
        std::optional<DateTime> until;
        std::optional<QString> reason;
        bool blocked, hard;
    } locks[] = {
        {std::nullopt, std::nullopt, false, false},
        {now, QStringLiteral("margin_call"), false, false},  // ends now: strict comparison
        {now.add_seconds(1), QStringLiteral("loss_streak"), true, false},
        {now.add_seconds(1), QStringLiteral("margin_call"), true, true},
        {now.add_seconds(1), QStringLiteral("limit"), true, true},
    };
    for (const Lock& l : locks) {
        w.trading_desk()->restore_lock_until(l.until);
        w.trading_desk()->restore_lock_reason(l.reason);
        EXPECT_EQ(w._reaction_entry_blocked_by_system(), l.blocked) << l.reason.value_or("-").toStdString();
        EXPECT_EQ(w._reaction_replay_hard_locked(), l.hard) << l.reason.value_or("-").toStdString();
    }
}

TEST_F(TrainingModesTest, ReactionControlsHoldTheSpeedAndResumeOnlyWhenFree) {
    TrainingWindow& w = make();
    w.set_practice_mode(MEDIUM);
    w.set_reaction_started(true);
    w.set_reaction_window_open(true);
    w.replay_speed_slider()->setRange(1, 30);
    w.replay_speed_slider()->setValue(12);
    w._apply_reaction_controls();
    EXPECT_EQ(w.replay_speed_slider()->value(), 20);
    EXPECT_EQ(w.replay_speed_slider()->minimum(), 20);
    EXPECT_EQ(w.replay_speed_slider()->maximum(), 30);
    EXPECT_TRUE(w.replay_speed_slider()->isEnabled());
    EXPECT_FALSE(w.run_pause_button()->isEnabled());
    EXPECT_TRUE(w.buy_button()->isEnabled());
    EXPECT_EQ(w.starts, 0);  // no chart: nothing to resume

    w.replay_speed_slider()->setValue(27);
    w.trading_desk()->restore_lock_until(clock.now().add_seconds(60));
    w.trading_desk()->restore_lock_reason(QStringLiteral("margin_call"));
    w._apply_reaction_controls();
    EXPECT_EQ(w.replay_speed_slider()->value(), 27);
    EXPECT_FALSE(w.replay_speed_slider()->isEnabled());
    EXPECT_FALSE(w.buy_button()->isEnabled());

    w.set_practice_mode(NORMAL);
    w.buy_button()->setEnabled(false);
    w._apply_reaction_controls();  // outside reaction training nothing changes
    EXPECT_FALSE(w.buy_button()->isEnabled());
}

TEST_F(TrainingModesTest, SwitchToHardLocksControlsAndCountsDownUntilSwitchedBack) {
    write_settings(QString::fromUtf8("[Settings]\ntraining_duration = 10 phút\n"));
    TrainingWindow& w = make();
    w.resize(1000, 800);
    w.replay_speed_slider()->setRange(1, 30);
    w.replay_speed_slider()->setValue(12);
    w.toggle_training_mode(HARD);
    EXPECT_EQ(w.practice_mode(), HARD);
    EXPECT_EQ(w.training_minutes(), 10);
    EXPECT_EQ(w.replay_speed_slider()->value(), 25);
    EXPECT_EQ(w.replay_speed_slider()->minimum(), 25);
    EXPECT_FALSE(w.replay_speed_slider()->isEnabled());
    EXPECT_FALSE(w.buy_button()->isEnabled());
    EXPECT_FALSE(w.run_pause_button()->isEnabled());
    ASSERT_TRUE(w.countdown_label());
    EXPECT_EQ(w.countdown_label()->text(), QStringLiteral("5"));
    EXPECT_EQ(w.countdown_label()->geometry(), QRect(300, 200, 400, 400));
    EXPECT_EQ(w.centre_countdown(), 4);

    // Back to normal during the countdown: its steps are dropped and no session opens.
    w.toggle_training_mode(NORMAL);
    EXPECT_FALSE(w.countdown_label());
    run_events_for(1100);
    EXPECT_EQ(w.centre_countdown(), 4);
    w.set_mode_to_start(HARD);
    w.finalize_start_training();
    EXPECT_FALSE(w.reaction_started());
    EXPECT_FALSE(w.training_countdown()->isActive());
    EXPECT_TRUE(w.run_pause_button()->isEnabled());
    EXPECT_TRUE(w.buy_button()->isEnabled());
    EXPECT_EQ(w.replay_speed_slider()->minimum(), 1);
}

TEST_F(TrainingModesTest, OpeningStartsClockWindowsAndReplay) {
    TrainingWindow& w = make();
    w.set_practice_mode(MEDIUM);
    w.set_mode_to_start(MEDIUM);
    w.set_training_minutes(5);
    w.replay_speed_slider()->setRange(1, 30);
    w.replay_speed_slider()->setValue(3);
    w.finalize_start_training();
    EXPECT_TRUE(w.reaction_started());
    EXPECT_EQ(w.training_started_at(), clock.now());
    EXPECT_EQ(w.training_timer_text()->text(), QStringLiteral("05:00"));
    EXPECT_TRUE(w.training_countdown()->isActive());
    EXPECT_EQ(w.replay_speed_slider()->value(), 20);
    EXPECT_TRUE(w.psycho_on());
    EXPECT_EQ(w.psycho_timer_text()->text(), QString::fromUtf8("CHỜ..."));
    EXPECT_FALSE(w.buy_button()->isEnabled());
    EXPECT_EQ(w.starts, 1);

    w.set_training_minutes(0);  // no limit: no clock
    w.training_countdown()->stop();
    w.set_practice_mode(EASY);
    w.set_mode_to_start(EASY);
    w.finalize_start_training();
    EXPECT_FALSE(w.training_countdown()->isActive());
    EXPECT_TRUE(w.buy_button()->isEnabled());
}

TEST_F(TrainingModesTest, TradeWindowCountsDownAndCloses) {
    TrainingWindow& w = make();
    w.set_practice_mode(MEDIUM);
    w.set_psycho_trade_time_ms(15000);
    w.set_training_started_at(clock.now());
    w.set_training_minutes(0);
    w.start_psycho_countdown(true);
    EXPECT_TRUE(w.reaction_window_open());
    EXPECT_TRUE(w.buy_button()->isEnabled());
    EXPECT_TRUE(w.buy_button()->styleSheet().contains("#00FF00"));  // first blink step
    // A render of the account bar restyles the bar's controls and leaves the blink as it is.
    w._style_trade_controls();
    EXPECT_TRUE(w.buy_button()->styleSheet().contains("#00FF00"));
    clock.set_monotonic(5000.05);
    w.update_psycho_timer();
    EXPECT_EQ(w.psycho_timer_text()->text(), QStringLiteral("00:14:950"));
    EXPECT_TRUE(w.psycho_timer_text()->styleSheet().contains("background: green"));
    clock.set_monotonic(5005.0);
    w.update_psycho_timer();
    EXPECT_EQ(w.psycho_timer_text()->text(), QStringLiteral("00:10:000"));
    EXPECT_EQ(w.psycho_timer_text()->styleSheet(),
              QStringLiteral("font-weight: bold; color: white; background: #D50000; border-radius: 4px;"));
    clock.set_monotonic(5015.0);
    w.update_psycho_timer();
    EXPECT_FALSE(w.reaction_window_open());
    EXPECT_FALSE(w.psycho_countdown()->isActive());
    EXPECT_FALSE(w.buy_button()->isEnabled());
    EXPECT_EQ(w.psycho_timer_text()->text(), QString::fromUtf8("CHỜ..."));

    w.stop_psycho_mode();
    EXPECT_TRUE(w.psycho_timer_text()->isHidden());
    EXPECT_EQ(w.psycho_timer_text()->text(), QStringLiteral("00:00:000"));
    EXPECT_TRUE(w.buy_button()->isEnabled());
    EXPECT_TRUE(w.sell_button()->isEnabled());
}

TEST_F(TrainingModesTest, SessionEndRecordsAndReports) {
    TrainingWindow& w = make();
    std::vector<std::pair<QString, QString>> boxes;
    w.set_dialog(&WindowDialogs::exec_training_report_box,
                 [&](QMessageBox& box) { boxes.emplace_back(box.windowTitle(), box.text()); });
    w.show_training_report();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, QString::fromUtf8("Báo cáo luyện tập"));
    EXPECT_EQ(boxes[0].second, QString::fromUtf8("Chưa có dữ liệu phiên luyện tập nào."));

    const DateTime start = clock.now();
    w.set_practice_mode(HARD);
    w.set_training_started_at(start);
    w.set_training_minutes(30);
    for (double p : {10.004, -5.0, 0.0}) {
        ClosedTradeRecord t;
        t.profit = p;
        t.type = QStringLiteral("buy");
        t.real_close_time = start.add_seconds(60);
        w.trading_desk()->restore_trade(t);
    }
    clock.set_now(start.add_seconds(1799.4));
    w.update_training_timer();
    EXPECT_EQ(w.training_timer_text()->text(), QStringLiteral("00:00"));
    EXPECT_TRUE(w.practice_sessions().isEmpty());
    clock.set_now(start.add_seconds(1800));
    w.update_training_timer();
    ASSERT_EQ(w.practice_sessions().size(), 1);
    const QVariantMap record = w.practice_sessions().front().toMap();
    EXPECT_EQ(record.value("mode").toString(), HARD);
    EXPECT_EQ(record.value("trades").toLongLong(), 3);
    EXPECT_DOUBLE_EQ(record.value("win_rate").toDouble(), 33.3);
    EXPECT_DOUBLE_EQ(record.value("profit").toDouble(), 5.0);
    EXPECT_EQ(w.practice_mode(), NORMAL);
    EXPECT_EQ(w.training_timer_text()->text(), QString::fromUtf8("HẾT GIỜ!"));
    EXPECT_FALSE(w.training_timer_text()->isHidden());

    w.show_training_report();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].first, QString::fromUtf8("Báo cáo chi tiết luyện tập"));
    EXPECT_TRUE(boxes[1].second.contains(QString::fromUtf8("<b>Tổng lệnh đóng trong phiên:</b> 3<br>")));
    EXPECT_TRUE(boxes[1].second.contains(QString::fromUtf8("<b>Thắng:</b> 1 (33.3%)")));
}

// The window reads the level owner's replay lock: a plain jump on the locked symbol of a level
// that locks the start shows why it is refused; elsewhere nothing is told. With no data loaded,
// neither jump starts anything.
TEST_F(TrainingModesTest, PlainJumpUnderTheLevelLockShowsItsPopup) {
    const QString refused = QString::fromUtf8(
        "Random Jump đang khóa trong Level Training.\n\nHãy tiếp tục replay tới cuối dữ liệu hoặc chuyển sang mã khác.");
    const struct {
        const char* name;
        bool training;
        long long level;
        const char* locked_symbol;
        bool told;
    } rows[] = {
        {"locked symbol", true, 3, "xauusd ", true},
        {"another symbol", true, 3, "EURUSD", false},
        {"level without the lock", true, 6, "XAUUSD", false},
        {"training off", false, 3, "XAUUSD", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TrainingWindow& w = make();
        w.loading_session()->name_symbol(QStringLiteral("XAUUSD"));
        w.level_progress().restore_training_on(row.training);
        put_level(w, row.level);
        w.level_progress().lock_replay(QString::fromLatin1(row.locked_symbol), clock.now());
        take_shown_popups();
        EXPECT_FALSE(w.jump_to_random_day(false));
        EXPECT_EQ(take_shown_popups(), row.told ? QStringList{refused} : QStringList{});
        EXPECT_FALSE(w.jump_to_random_day(true));  // no data: nothing starts
        EXPECT_FALSE(w.reaction_random_jump_pending());
        EXPECT_EQ(w._choose_reaction_random_anchor(), std::nullopt);
        EXPECT_TRUE(take_shown_popups().isEmpty());
    }
}

TEST_F(TrainingModesTest, OverlaySitsUnderTheZoneInsideThePanel) {
    TrainingWindow& w = make();
    w.resize(1200, 800);
    w.show();
    run_events_for(50);
    w._position_reaction_status_overlay();
    const QPoint zone = w.trade_center_zone_widget()->mapTo(w.trading_panel_frame(), QPoint(0, 0));
    const QRect placed = w.reaction_overlay()->geometry();
    const int wide = placed.width();  // 180 px, or more where the reaction timer needs it
    EXPECT_GE(wide, 180);
    const int x = zone.x() + (w.trade_center_zone_widget()->width() - wide) / 2;
    const int y = zone.y() + w.trade_center_zone_widget()->height() + 2;
    EXPECT_EQ(placed.x(), std::clamp(x, 0, std::max(0, w.trading_panel_frame()->width() - wide)));
    EXPECT_EQ(placed.y(), std::clamp(y, 0, std::max(0, w.trading_panel_frame()->height() - 28)));
}

}  // namespace
}  // namespace tessaro::test
