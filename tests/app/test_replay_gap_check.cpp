// The look ahead of a move of the replay forward, on its own: a low-memory load's question, whose
// ticks past the loaded day are read from the tick file in pieces, asked while Qt's shared pool is
// held, so that the look is under way for as long as the test says. The answer it keeps answers
// only the very question it looked at: an order placed or moved while the look ran, or after it
// answered, is looked at afresh; and a tick file put in the place of the loaded one is refused,
// not read.

#include "data_loading_fixtures.h"
#include "held_pool.h"

#include "app/replay_gap/replay_gap_check.h"
#include "data/file_thread.h"
#include "data/tick_arrays.h"

#include <QSignalSpy>

namespace tessaro::test {
namespace {

// The ticks of the file: from 1 March every five minutes, the bid 0.01 higher each, the ask 0.2
// above it (ticks_between).
DateTime tick_time(int n) { return DateTime::from_fields(2024, 3, 1).add_micros(int64_t(n) * 5 * MICROS_PER_MINUTE); }
double tick_ask(int n) { return 2000.2 + 0.01 * double(n); }
// A price the ask reaches first at tick `n`.
double reached_at(int n) { return tick_ask(n) - 0.005; }

// A buy stop order of 0.01 lot whose trigger the ask reaches first at tick `n`.
GapOrder buy_stop_reached_at(int n) {
    return GapOrder{QStringLiteral("buy_stop"), 0.01, DateTime::from_fields(2024, 3, 1, 12), reached_at(n), false};
}

class ReplayGapCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        file = write_tick_file(dir.path() + "/XAUUSD.parquet",
                               ticks_between(DateTime::from_fields(2024, 3, 1), DateTime::from_fields(2024, 3, 21), 5));
    }

    // From noon on 1 March to 20 March, over a buy whose levels lie far away: the first day is
    // loaded, the rest read from the file as it stands now.
    GapQuestion question() const {
        GapQuestion q;
        GapPosition buy;
        buy.type = QStringLiteral("buy");
        buy.lot = 0.01;
        buy.open_time = DateTime::from_fields(2024, 3, 1, 12);
        buy.stop_loss = 1000.0;
        buy.take_profit = 5000.0;
        q.watch.positions.push_back(buy);
        q.after = DateTime::from_fields(2024, 3, 1, 12);
        q.up_to = DateTime::from_fields(2024, 3, 20);
        q.ticks.loaded =
            make_tick_arrays(ticks_between(DateTime::from_fields(2024, 3, 1), DateTime::from_fields(2024, 3, 2), 5));
        q.ticks.windowed = true;
        q.ticks.file = file;
        q.ticks.stamp = source_stamp_of(file);
        return q;
    }

    // The answer the check gives once its look has answered.
    static std::optional<GapAnswer> answered(ReplayGapCheck& check, const GapQuestion& q) {
        QSignalSpy told(&check, &ReplayGapCheck::answered);
        if (std::optional<GapAnswer> kept = check.answer(q)) return kept;
        EXPECT_TRUE(told.wait(30000)) << "the look never answered";
        return check.answer(q);
    }

    QTemporaryDir dir;
    QString file;
};

// The question of each row asked while the look at the question before it runs (the pool held), and
// again once the check has answered that one: never answered with the other's answer.
TEST_F(ReplayGapCheckTest, TheKeptAnswerAnswersOnlyTheQuestionWhoseWatchItLookedAt) {
    const struct {
        const char* name;
        std::vector<GapOrder> before;  // the orders of the first question
        std::vector<GapOrder> after;   // those of the question asked meanwhile
        std::optional<int> crossed;    // the tick at which the second question's order is reached
    } rows[] = {
        {"an order placed", {}, {buy_stop_reached_at(2000)}, 2000},
        {"an order moved nearer", {buy_stop_reached_at(5000)}, {buy_stop_reached_at(2000)}, 2000},
        {"an order moved past the stretch", {buy_stop_reached_at(2000)}, {buy_stop_reached_at(9000)}, std::nullopt},
        {"an order cancelled", {buy_stop_reached_at(2000)}, {}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GapQuestion first = question(), second = question();
        first.watch.orders = row.before;
        second.watch.orders = row.after;
        const auto check_second = [&](const std::optional<GapAnswer>& answer) {
            ASSERT_TRUE(answer);
            ASSERT_FALSE(answer->unread) << answer->unread->why.toStdString();
            if (!row.crossed) {
                EXPECT_FALSE(answer->crossing) << "answered with the first question's answer";
                return;
            }
            ASSERT_TRUE(answer->crossing) << "answered with the first question's answer";
            EXPECT_FALSE(answer->crossing->position);
            EXPECT_EQ(answer->crossing->index, 0u);
            EXPECT_EQ(answer->crossing->time, tick_time(*row.crossed));
        };

        // While the look at the first one runs.
        {
            ReplayGapCheck check;
            HeldPool held;
            EXPECT_EQ(check.answer(first), std::nullopt);
            EXPECT_EQ(check.answer(first), std::nullopt);
            EXPECT_EQ(check.looks_started(), 1) << "the same question asked twice looks once";
            EXPECT_EQ(check.answer(second), std::nullopt);
            EXPECT_EQ(check.looks_started(), 2) << "the look at the first question went on for the second";
            held.release();
            check_second(answered(check, second));
            EXPECT_EQ(check.looks_started(), 2);
        }
        // Once the first one has answered.
        {
            ReplayGapCheck check;
            const std::optional<GapAnswer> kept = answered(check, first);
            ASSERT_TRUE(kept);
            EXPECT_EQ(kept->crossing.has_value(), !row.before.empty());
            EXPECT_EQ(check.answer(first).has_value(), true) << "the same question is answered from the kept answer";
            EXPECT_EQ(check.looks_started(), 1);
            check_second(answered(check, second));
            EXPECT_EQ(check.looks_started(), 2);
        }
    }
}

// A file put in the place of the loaded one (another size, another time) is refused with its
// reason, not read: the move is refused as if its ticks had reached a level. The file as loaded is
// read and answers.
TEST_F(ReplayGapCheckTest, ATickFilePutInThePlaceOfTheLoadedOneIsRefusedNotRead) {
    GapQuestion q = question();
    q.watch.orders = {buy_stop_reached_at(2000)};
    {
        ReplayGapCheck check;
        const std::optional<GapAnswer> as_loaded = answered(check, q);
        ASSERT_TRUE(as_loaded && as_loaded->crossing);
        EXPECT_EQ(as_loaded->crossing->time, tick_time(2000));
    }
    // Another file of the same name: ticks of every five minutes whose bid never reaches the order.
    QFile::remove(file);
    std::vector<int64_t> times;
    std::vector<double> bids, asks, volumes;
    for (DateTime t = DateTime::from_fields(2024, 3, 1); t <= DateTime::from_fields(2024, 3, 22);
         t = t.add_micros(5 * MICROS_PER_MINUTE)) {
        times.push_back(t.nanos());
        bids.push_back(1900.0);
        asks.push_back(1900.2);
        volumes.push_back(1.0);
    }
    using frame::Column;
    write_tick_file(file, frame::Frame::make({Column::from_datetime("datetime", std::move(times), frame::TimeUnit::Nanoseconds),
                                              Column::from_float64("bid", std::move(bids)),
                                              Column::from_float64("ask", std::move(asks)),
                                              Column::from_float64("volume", std::move(volumes))}));
    ASSERT_NE(source_stamp_of(file), q.ticks.stamp);

    ReplayGapCheck check;
    const std::optional<GapAnswer> replaced = answered(check, q);
    ASSERT_TRUE(replaced);
    EXPECT_FALSE(replaced->crossing);
    ASSERT_TRUE(replaced->unread) << "the other file was read as the loaded one";
    EXPECT_EQ(replaced->unread->why,
              QString::fromUtf8("File %1 đã bị thay bằng một file khác sau khi tải (kích thước hoặc thời điểm sửa đổi "
                                "đã khác)")
                  .arg(file));
    // The stretch it could not read: from the loaded day's last tick to the move's end.
    EXPECT_EQ(replaced->unread->from, DateTime::from_fields(2024, 3, 2));
    EXPECT_EQ(replaced->unread->to, q.up_to);
}

}  // namespace
}  // namespace tessaro::test
