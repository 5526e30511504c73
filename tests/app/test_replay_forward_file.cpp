// A move of the replay forward in low-memory mode, with a position open whose ticks on the way lie
// beyond the loaded window, as the trader meets it in the real window: those ticks are read from
// the data file, a level they reach refuses the move with the time the market reaches it, a move
// that reaches nothing goes through, and with the file gone the move is refused as if the ticks
// had reached a level, naming the stretch that could not be read and why.

#include "data_loading_fixtures.h"
#include "held_pool.h"

#include "app/replay_gap/replay_gap_check.h"

#include "chart/chart_widget.h"
#include "chart/pending_order.h"
#include "data/data_processor.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QDateTimeEdit>
#include <QFile>
#include <QPushButton>

#include <cmath>

namespace tessaro::test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }
QString time_text(DateTime t) { return QString::fromStdString(t.strftime("%Y-%m-%d %H:%M:%S")); }

// The ticks of load_windowed_file: from 1 March every five minutes, the bid 0.01 higher each.
DateTime tick_time(int n) { return DateTime::from_fields(2024, 3, 1).add_micros(int64_t(n) * 5 * MICROS_PER_MINUTE); }
double tick_bid(int n) { return 2000.0 + 0.01 * double(n); }
double tick_ask(int n) { return tick_bid(n) + 0.2; }

class ForwardOverTheFileTest : public ReplayingTest {
protected:
    // The REPLAY field set to `t` and "Cập nhật" clicked; the popups told once the move was told
    // or made (closed).
    QStringList update_to(DateTime t) {
        const std::optional<DateTime> stood = replay_time();
        replaying->start_date_field()->setDateTime(TimeUtils::to_qdatetime(t));
        replaying->update_chart_button()->click();
        // Told or made once the look at the ticks it passes has answered, however long the read.
        EXPECT_TRUE(run_loop_until([&] { return !shown_popups().empty() || replay_time() != stood; }, 30000))
            << "the move to " << time_text(t).toStdString() << " was neither told nor made";
        return take_shown_popups();
    }
    ChartWidget* master() const { return replaying->chart_list().front(); }

    std::optional<DateTime> replay_time() const { return master()->current_time(); }

    // The file loaded windowed, its chart shown from 2 March, the greeting closed, an account of
    // 10 000 $; where the replay stands.
    DateTime started_on_the_file() {
        QString file;
        load_windowed_file("XAUUSD_ahead.parquet", file);
        take_shown_popups();
        show_chart_from_march_2();
        run_loop_until([] { return !shown_popups().empty(); }, 5000);  // the greeting of a file without saved state
        take_shown_popups();
        replaying->trading_desk()->restore_balance(
            {.initial_balance = 10'000.0, .account_balance = 10'000.0, .peak_balance = 10'000.0});
        return replay_time().value_or(DateTime());
    }

    void buy(std::optional<double> stop, std::optional<double> target) {
        const ActionResult placed =
            master()->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01),
                                  stop ? QVariant(*stop) : QVariant(), target ? QVariant(*target) : QVariant());
        ASSERT_TRUE(placed.ok) << placed.message.toStdString();
    }
};

TEST_F(ForwardOverTheFileTest, TheTicksPastTheWindowAreReadFromTheFileAndAFileGoneRefusesTheMove) {
    QString file;
    ASSERT_NO_FATAL_FAILURE(load_windowed_file("XAUUSD_ahead.parquet", file));
    ReplayingWindow& w = *replaying;
    take_shown_popups();
    ASSERT_NO_FATAL_FAILURE(show_chart_from_march_2());
    run_loop_until([] { return !shown_popups().empty(); }, 5000);  // the greeting of a file without saved state
    take_shown_popups();
    w.trading_desk()->restore_balance(
        {.initial_balance = 10'000.0, .account_balance = 10'000.0, .peak_balance = 10'000.0});
    const DateTime start = *replay_time();

    // A buy whose take-profit the bid reaches nearly three days on, past the loaded window.
    const double target_price = std::round((*master()->last_close_price() + 8.0) * 100.0) / 100.0;
    ASSERT_NO_FATAL_FAILURE(buy(std::nullopt, target_price));
    int n = 0;
    while (tick_bid(n) < target_price) ++n;
    const DateTime reached = tick_time(n);
    ASSERT_TRUE(w.processor()->window_end());
    ASSERT_GT(reached, *w.processor()->window_end()) << "the level lies in the loaded window";
    const QString refused =
        u("Không thể đưa replay tới mốc 2024-03-08 00:00:00: trước mốc đó giá chạm một mức của lệnh đang mở, và bước "
          "nhảy sẽ bỏ qua mức này.\n\n• Vị thế Buy 0.01 lot, mở lúc ") +
        time_text(start) + u(": Take Profit ") + QString::number(target_price, 'f', 2) + u(", giá chạm lúc ") +
        time_text(reached) +
        u("\n\nHãy chạy replay tới đó (chế độ thường hoặc Skip Mode), nơi mức này được khớp tại giá và thời điểm của "
          "nó, hoặc đóng vị thế này trước, rồi chuyển replay.");
    EXPECT_EQ(update_to(DateTime::from_fields(2024, 3, 8)), QStringList{refused});
    EXPECT_EQ(replay_time(), start);
    ASSERT_EQ(w.engine()->positions().size(), 1u);
    EXPECT_TRUE(w.engine()->trade_history().empty());

    // Up to an hour before it, past the window too: nothing on the way, the move is made.
    const DateTime before = reached.add_micros(-MICROS_PER_HOUR);
    EXPECT_EQ(update_to(before), QStringList{});
    ASSERT_TRUE(run_loop_until([&] { return replay_time() == before; }, 10000))
        << replay_time().value_or(DateTime()).isoformat(' ');
    EXPECT_EQ(w.engine()->positions().size(), 1u);

    // Closed, and a buy opened whose levels lie far away; then the file goes. The ticks past the
    // window cannot be read: the move is refused as if they reached a level, and says so.
    w.settings()->set(QStringLiteral("Settings"), QStringLiteral("one_click_trading"), QStringLiteral("True"));
    w.close_position_at_index(0);
    ASSERT_TRUE(w.engine()->positions().empty());
    const double bid = *master()->last_close_price();
    ASSERT_NO_FATAL_FAILURE(buy(bid - 50.0, bid + 50.0));
    ASSERT_TRUE(QFile::remove(file));
    const DateTime loaded_to = *w.processor()->window_end();
    const DateTime far = DateTime::from_fields(2024, 3, 12);
    const QString unread =
        u("Không thể đưa replay tới mốc 2024-03-12 00:00:00: không đọc được giá từ ") + time_text(loaded_to) +
        u(" đến ") + time_text(far) +
        u(" trong file dữ liệu, nên không biết giá có chạm mức nào của các lệnh đang mở hay không.\n\nLý do: Không đọc "
          "được file Parquet ") +
        file +
        u(": không mở được file (No such file or directory)\n\nHãy chạy replay tới đó (chế độ thường hoặc Skip Mode), "
          "hoặc đóng các vị thế và hủy các lệnh chờ trước, rồi chuyển replay.");
    EXPECT_EQ(update_to(far), QStringList{unread});
    EXPECT_EQ(replay_time(), before);
    EXPECT_EQ(w.engine()->positions().size(), 1u);
}

// A stop-limit order is watched at its stop, where the trigger pass turns it into its limit order:
// the move is refused at the first tick whose ask reaches the stop, past the loaded window, and
// names that price; its limit (above the stop) comes later.
TEST_F(ForwardOverTheFileTest, AStopLimitOrderIsWatchedAtItsStopNotItsLimit) {
    ASSERT_NO_FATAL_FAILURE(started_on_the_file());
    ReplayingWindow& w = *replaying;
    int n = 0;
    while (tick_ask(n) < *master()->current_ask_price() + 8.0) ++n;
    const double stop = std::round(tick_ask(n) * 100.0) / 100.0 - 0.005;
    const double limit = stop + 10.0;
    master()->add_stop_limit_order(QStringLiteral("buy_stop_limit"), stop, limit, 0.01, {}, {}, false, 0.0, nullptr);
    ASSERT_EQ(master()->pending_orders().size(), 1u);
    while (tick_ask(n) < stop) ++n;
    ASSERT_GT(tick_time(n), *w.processor()->window_end()) << "the stop lies in the loaded window";
    const PendingOrder& order = master()->pending_orders().front();
    const QString refused =
        u("Không thể đưa replay tới mốc 2024-03-12 00:00:00: trước mốc đó giá chạm một mức của lệnh đang mở, và bước "
          "nhảy sẽ bỏ qua mức này.\n\n• Lệnh chờ ") +
        pending::menu_type_name(QStringLiteral("buy_stop_limit")) + u(" 0.01 lot, đặt lúc ") + time_text(*order.time.value()) +
        u(": giá kích hoạt ") + QString::number(stop, 'f', 2) + u(", giá chạm lúc ") + time_text(tick_time(n)) +
        u("\n\nHãy chạy replay tới đó (chế độ thường hoặc Skip Mode), nơi lệnh chờ được khớp tại giá và thời điểm của "
          "nó, hoặc hủy lệnh chờ này trước, rồi chuyển replay.");
    EXPECT_EQ(update_to(DateTime::from_fields(2024, 3, 12)), QStringList{refused});
}

// A move that waits for its look at the ticks it passes is not made once the trader starts the
// replay meanwhile: the look is given up, and when it would have answered nothing moves the
// replay and nothing is told.
TEST_F(ForwardOverTheFileTest, AMoveWaitingForItsLookIsDroppedWhenPlayStarts) {
    ASSERT_NO_FATAL_FAILURE(started_on_the_file());
    ReplayingWindow& w = *replaying;
    const double bid = *master()->last_close_price();
    ASSERT_NO_FATAL_FAILURE(buy(bid - 200.0, bid + 200.0));
    const DateTime far = DateTime::from_fields(2024, 3, 12);
    {
        // No event is handled while the pool is held: the window's painting shares the pool.
        HeldPool held;
        w.start_date_field()->setDateTime(TimeUtils::to_qdatetime(far));
        w.update_chart_button()->click();
        ASSERT_TRUE(w.replay_gap_check().looking()) << "the move did not wait for its look";
        EXPECT_TRUE(shown_popups().empty());
        w.run_pause_button()->click();
        ASSERT_TRUE(master()->is_backtest_running());
        w.run_pause_button()->click();
        ASSERT_FALSE(master()->is_backtest_running());
        EXPECT_FALSE(w.replay_gap_check().looking()) << "the look went on";
    }
    // The look's end heard, had it gone on.
    const std::optional<DateTime> paused = replay_time();
    run_events_for(500);
    EXPECT_EQ(replay_time(), paused) << "the waiting move was made after Play";
    EXPECT_LT(replay_time().value_or(far), far);
    EXPECT_TRUE(shown_popups().empty()) << take_shown_popups().join("\n").toStdString();
    EXPECT_EQ(w.engine()->positions().size(), 1u);
}

}  // namespace
}  // namespace tessaro::test
