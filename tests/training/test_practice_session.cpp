/*
 * Checks training-session arithmetic, report texts and random choices against values worked out by
 * hand. Small builders make trades and funding entries, which the tests pass to session_figures or
 * session_balances and then on to records or HTML reports. The figures are computed from pointers
 * into a vector of trades, so that vector has to stay alive and unresized until they are done.
 * Tests of random choices queue their draws in a ScriptedRandom and pin it with ScopedRandom for
 * the rest of the test, which makes the order and number of draws part of what is checked.
 */
#include "platform/frame/frame.h"
#include "support/random.h"
#include "training/practice_session.h"
#include "training/random_points.h"

#include <gtest/gtest.h>

#include <deque>

namespace tessaro {
namespace {

// Fixture times fall in January 2024, whose 1st is a Monday; the weekday reasoning in the anchor
// and jump-day tests rests on that.
DateTime at(int d, int h = 0, int m = 0, int s = 0) { return DateTime::from_fields(2024, 1, d, h, m, s); }

// Passing std::nullopt leaves the profit or close time absent, which is a different case from
// zero. A null id leaves trade_id at the record's own default.
ClosedTradeRecord trade(std::optional<double> profit, std::optional<DateTime> closed, const char* type = "buy",
                        const char* id = nullptr) {
    ClosedTradeRecord t;
    t.profit = profit;
    t.real_close_time = closed;
    t.type = QString::fromLatin1(type);
    if (id) t.trade_id = QString::fromLatin1(id);
    return t;
}

FundingRecord funding(const char* type, double amount, std::optional<DateTime> when, const char* id = nullptr) {
    FundingRecord r;
    // Types such as "Nạp vốn" are UTF-8 text; read as Latin-1, each accented letter would become
    // several characters and the type would no longer match.
    r.type = QString::fromUtf8(type);
    r.amount = amount;
    r.real_time = when;
    if (id) r.trade_id = QString::fromLatin1(id);
    return r;
}

// Replays the given uniform draws (as fractions of the range) and whole numbers.
class ScriptedRandom final : public RandomSource {
public:
    std::deque<double> reals;
    std::deque<int64_t> ints;
    // An exhausted queue yields 0.0, the low end of the range, instead of failing, so a test that
    // queues too few draws gets no warning from here.
    double random() override {
        const double v = reals.empty() ? 0.0 : reals.front();
        if (!reals.empty()) reals.pop_front();
        return v;
    }
    // Returns the mean and ignores the spread, so a normal draw is fixed without being scripted.
    double gauss(double mu, double) override { return mu; }
    // A scripted integer is the final value, not an offset from a. One outside [a, b] is moved to
    // the nearer bound, which can hide a wrong range in the caller; an empty queue gives a.
    int64_t randint(int64_t a, int64_t b) override {
        const int64_t v = ints.empty() ? a : ints.front();
        if (!ints.empty()) ints.pop_front();
        return std::clamp(v, a, b);
    }
    uint64_t bits64() override { return 0; }
};

TEST(TrainingDuration, SettingTexts) {
    struct Case {
        std::optional<QString> text;
        long long minutes;
        bool unreadable;
    } cases[] = {
        {std::nullopt, 30, false},
        {QString::fromUtf8("Không giới hạn"), 0, false},
        {QString::fromUtf8("10 phút"), 10, false},
        {QString::fromUtf8("45"), 45, false},
        {QString::fromUtf8("99999999999 phút"), 1440, false},
        {QString::fromUtf8("1441 phút"), 1440, false},
        {QString::fromUtf8("phút 10"), 30, true},
        {QString::fromUtf8("-5 phút"), 30, true},
        {QString(), 30, true},
    };
    // Absent text means the 30-minute default and is not an error, while text that does not start
    // with a number gives the same 30 with the flag raised. Zero stands for unlimited, and large
    // values stop at 1440 minutes, one day, even when the number would overflow 32 bits.
    for (const Case& c : cases) {
        // Reset for each case, so a true left by an earlier unreadable text cannot carry over.
        bool unreadable = false;
        EXPECT_EQ(training_duration_minutes(c.text, &unreadable), c.minutes) << c.text.value_or("<none>").toStdString();
        EXPECT_EQ(unreadable, c.unreadable) << c.text.value_or("<none>").toStdString();
    }
}

TEST(SessionRecord, SelectionBoundsAndRoundedFigures) {
    const DateTime start = at(2, 10);
    const DateTime now = at(2, 10, 30);
    const std::vector<ClosedTradeRecord> history = {
        trade(99, start.add_seconds(-1)),  // a second early
        trade(10.004, start),              // at the start: in
        trade(-5, at(2, 10, 10)),
        trade(std::nullopt, at(2, 10, 20)),  // no profit: a trade, not a win
        trade(50, std::nullopt),             // never closed in real time
        trade(7, now.add_seconds(1)),        // after the count
    };
    // The three kept trades have profits of 10.004, -5 and none. A close time equal to the start
    // is inside the session; an absent one is outside any session.
    const auto selected = select_session_trades(history, start, now);
    ASSERT_EQ(selected.size(), 3u);
    const TrainingSessionRecord r =
        make_session_record(start, now, QString::fromUtf8("Khó"), session_figures(selected), 30);
    // The trade without a profit still counts in the divisor: 1 win of 3 is 33.33%, kept as 33.3.
    // The profit 10.004 - 5 = 5.004 is kept as 5.0.
    EXPECT_EQ(r.trades, 3);
    EXPECT_EQ(r.wins, 1);
    EXPECT_DOUBLE_EQ(r.win_rate, 33.3);
    EXPECT_DOUBLE_EQ(r.profit, 5.0);
    EXPECT_EQ(r.duration_minutes, 30);

    // 1 of 16 is exactly 6.25%, which binary floating point holds without error, so this is a true
    // tie; rounding half up would give 6.3.
    EXPECT_DOUBLE_EQ(win_rate_pct(1, 16), 6.2);  // half to even
    EXPECT_DOUBLE_EQ(win_rate_pct(3, 8), 37.5);
    EXPECT_DOUBLE_EQ(win_rate_pct(0, 0), 0.0);

    const auto back = TrainingSessionRecord::from_variant(r.to_variant());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->start, start);
    EXPECT_EQ(back->end, now);
    EXPECT_EQ(back->mode, QString::fromUtf8("Khó"));
    // A map without its start and end times yields no record at all, not one with default times.
    EXPECT_FALSE(TrainingSessionRecord::from_variant(QVariantMap{{"mode", "Dễ"}}));
}

TEST(SessionFigures, GrossStreaksAndSides) {
    auto figures_of = [](std::vector<std::pair<double, const char*>> rows) {
        std::vector<ClosedTradeRecord> history;
        for (auto& [p, side] : rows) history.push_back(trade(p, at(2), side));
        // Pointers are taken only after history is full, because a push_back that reallocates
        // would leave earlier ones dangling.
        std::vector<const ClosedTradeRecord*> all;
        for (auto& t : history) all.push_back(&t);
        return session_figures(all);
    };
    // A zero profit counts as a losing trade but adds nothing to the gross loss: 4 trades less 1
    // win leaves 3 losing, while the loss is 10 + 5 = 15.
    const SessionFigures a = figures_of({{30, "buy"}, {-10, "buy"}, {0, "buy"}, {-5, "buy"}});
    EXPECT_DOUBLE_EQ(a.gross_profit, 30);
    EXPECT_DOUBLE_EQ(a.gross_loss, 15);
    EXPECT_EQ(a.wins, 1);
    EXPECT_EQ(a.losing(), 3);

    // Sides match whatever their letter case, so "BUY" and "buy" add up to 5 + 1 = 6. Streaks run
    // across sides: 5, 3 is the winning run of two, and -2, 0 the losing one, since zero does not
    // break it.
    const SessionFigures b = figures_of({{5, "BUY"}, {3, "Sell"}, {-2, "sell"}, {0, "other"}, {1, "buy"}});
    EXPECT_EQ(b.wins, 3);
    EXPECT_EQ(b.losing(), 2);
    EXPECT_DOUBLE_EQ(b.gross_loss, 2);
    EXPECT_EQ(b.max_win_streak, 2);
    EXPECT_EQ(b.max_loss_streak, 2);
    EXPECT_EQ(b.buy_trades, 2);
    EXPECT_EQ(b.sell_trades, 2);  // "other" is on neither side
    EXPECT_EQ(b.buy_win, 2);
    EXPECT_DOUBLE_EQ(b.buy_profit, 6);
    EXPECT_DOUBLE_EQ(b.sell_profit, 1);

    const SessionFigures c = figures_of({{20, "buy"}, {20, "sell"}});
    EXPECT_EQ(c.buy_win, 1);
    EXPECT_EQ(c.sell_win, 1);
    EXPECT_DOUBLE_EQ(c.buy_profit, 20);
    EXPECT_DOUBLE_EQ(c.sell_profit, 20);
}

TEST(SessionBalances, EventsOrderAndProtectionWindow) {
    const DateTime start = at(5, 9);
    const DateTime end = at(5, 10);
    const std::vector<ClosedTradeRecord> history = {
        trade(-40, at(4), "buy", "t1"),           // before: its protection counts by this time
        trade(-7, std::nullopt, "buy"),           // no time: the earliest
        trade(100, start, "sell"),                // at the start: not before it
    };
    const std::vector<FundingRecord> fund = {
        funding("Nạp vốn", 1000, at(1)),
        funding("BALANCE_PROTECTION", 40, at(5, 9, 30), "t1"),  // booked inside the session
        funding("BALANCE_PROTECTION", 5, end),                  // at the end: counted
        funding("BALANCE_PROTECTION", 6, end.add_seconds(1)),   // a second late
        funding("BALANCE_PROTECTION", 9, std::nullopt),         // no time: never
        funding("Nạp vốn", 500, at(5, 9, 15)),                  // a deposit in the session
    };
    // The balance before is 1000 - 40 + 40 - 7 = 993: the protection tied to t1 takes the time of
    // that trade, not its own booking time. The balance after is 993 + 100 + 45 = 1138, so the 500
    // deposited during the session enters neither figure.
    const SessionBalances b = session_balances(history, fund, _balance_protection_by_trade_id(fund), start, end, 100);
    EXPECT_DOUBLE_EQ(b.before, 1000 - 40 + 40 - 7);
    EXPECT_DOUBLE_EQ(b.protection, 45);
    EXPECT_DOUBLE_EQ(b.after, b.before + 100 + 45);

    // Equal times: the trade's change comes before the funding entry, so a session starting
    // between them in order (the same instant) sums neither.
    const std::vector<ClosedTradeRecord> tie_trades = {trade(-30, at(3))};
    const std::vector<FundingRecord> tie_fund = {funding("Rút vốn", -20, at(3)), funding("Nạp vốn", 50, at(2))};
    // One second after the tie, both entries are in the past: 50 - 30 - 20 = 0. Starting at the
    // tied instant itself leaves just the 50 from the day before.
    EXPECT_DOUBLE_EQ(session_balances(tie_trades, tie_fund, {}, at(3, 0, 0, 1), at(4), 0).before, 0.0);
    EXPECT_DOUBLE_EQ(session_balances(tie_trades, tie_fund, {}, at(3), at(4), 0).before, 50.0);
}

TEST(SessionReport, BodiesAsShown) {
    TrainingSessionRecord s;
    s.start = at(5, 9, 0, 0);
    s.end = at(5, 9, 30, 1);
    s.mode = QString::fromUtf8("Trung bình");
    // The record keeps its default trade count, which selects the sentence about no closed trades.
    // The span in brackets comes from end minus start, with hours unpadded.
    EXPECT_EQ(session_short_report_html(s),
              QString::fromUtf8("<center><h2>BÁO CÁO PHIÊN LUYỆN TẬP</h2></center><b>Chế độ:</b> Trung bình<br>"
                                "<b>Thời gian:</b> 09:00:00 → 09:30:01 (0:30:01)<br><br>"
                                "<b>Không có lệnh nào đóng trong phiên luyện tập.</b>"));

    const std::vector<ClosedTradeRecord> history = {trade(3, at(5, 9, 10), "sell"), trade(1.5, at(5, 9, 11), "sell")};
    std::vector<const ClosedTradeRecord*> all = {&history[0], &history[1]};
    SessionBalances b;
    b.before = 0.5;
    b.after = 5.0;
    // The plus sign appears for positive amounts when a sign is asked for, so zero prints as
    // "$0.00"; the report pieces below depend on that.
    const MoneyFormat money = [](double v, bool signed_) {
        return (signed_ && v > 0 ? QStringLiteral("+") : QString()) + QStringLiteral("$") + QString::number(v, 'f', 2);
    };
    // The two wins total 3 + 1.5 = 4.50, an average of 2.25. With no losses the profit factor
    // reads "inf", and a side without trades shows "0%" with no decimal, unlike the computed
    // "100.0%".
    const QString body = session_report_html(s, session_figures(all), b, money);
    EXPECT_TRUE(body.startsWith(QString::fromUtf8("<center><h2>BÁO CÁO CHI TIẾT PHIÊN LUYỆN TẬP</h2></center>")));
    for (const char* piece : {
             "<b>Vốn đầu phiên:</b> $0.50<br><b>Vốn cuối phiên:</b> $5.00<br>",
             "<b>Lợi nhuận phiên:</b> +$4.50 (+450.00%)<br><br>",  // against max(balance, 1)
             "<b>Tổng lệnh đóng trong phiên:</b> 2<br><b>Thắng:</b> 2 (100.0%) | <b>Lỗ:</b> 0<br>",
             "<b>Profit Factor:</b> inf<br><b>Avg Win:</b> $2.25 | <b>Avg Loss:</b> $0.00<br>",
             "<b>Max liên thắng:</b> 2 | <b>Max liên thua:</b> 0<br><br>",
             "<b>BUY:</b> 0 lệnh | Thắng 0 (0%) | P/L $0.00<br>",
             "<b>SELL:</b> 2 lệnh | Thắng 2 (100.0%) | P/L +$4.50<br><br>",
         })
        EXPECT_TRUE(body.contains(QString::fromUtf8(piece))) << piece;
    EXPECT_TRUE(body.endsWith(QString::fromUtf8("<i>Chỉ tính lệnh đóng (real_close_time) trong thời gian luyện tập</i>")));

    const std::vector<ClosedTradeRecord> mixed = {trade(7, at(5)), trade(-3, at(5))};
    std::vector<const ClosedTradeRecord*> both = {&mixed[0], &mixed[1]};
    // Gross profit over gross loss is 7 / 3, shown to two places as 2.33.
    EXPECT_TRUE(session_report_html(s, session_figures(both), b, money).contains(QStringLiteral("Factor:</b> 2.33<br>")));
}

TEST(SessionClock, LabelTextsAndColours) {
    struct Case {
        double left;
        const char* text;
        const char* colour;
    } cases[] = {
        {1799.4, "29:59", "#1976D2"}, {300.5, "05:00", "#1976D2"}, {300, "05:00", "#FF5722"},
        {60, "01:00", "red"},         {59.9, "00:59", "red"},
    };
    // The text drops the fraction, but the colour is chosen from the full value: 300.5 and 300
    // both read 05:00, yet only the latter has reached the orange limit. Both limits belong to the
    // more urgent colour, so exactly 60 is already red.
    for (const Case& c : cases) {
        EXPECT_EQ(training_clock_text(c.left), QString::fromLatin1(c.text)) << c.left;
        EXPECT_EQ(training_clock_style(c.left),
                  QStringLiteral("font-weight: bold; font-size: 13pt; color: white; background: ") + c.colour +
                      QStringLiteral("; border-radius: 6px; padding: 4px;"))
            << c.left;
    }
    // The input is in milliseconds: 14950 is 14 s and 950 ms. A negative remainder is shown as
    // zero.
    EXPECT_EQ(reaction_window_text(14950), QStringLiteral("00:14:950"));
    EXPECT_EQ(reaction_window_text(12650), QStringLiteral("00:12:650"));
    EXPECT_EQ(reaction_window_text(-3), QStringLiteral("00:00:000"));
}

TEST(ReactionAnchor, RangeMarginsAndRedraws) {
    ScriptedRandom rng;
    ScopedRandom pin(rng);
    // Same first and last instant: that instant, not truncated.
    const DateTime odd = at(1, 10, 5, 7).add_micros(3);
    EXPECT_EQ(choose_reaction_anchor(odd, odd, std::nullopt), odd);
    EXPECT_EQ(choose_reaction_anchor(std::nullopt, odd, std::nullopt), std::nullopt);

    // Monday 1st to Friday 5th: draws over Tuesday 00:00 .. Thursday 00:00, truncated to the minute.
    rng.reals = {0.0};
    EXPECT_EQ(choose_reaction_anchor(at(1), at(5), std::nullopt), at(2));
    rng.reals = {0.999999};
    // 0.999999 of the 48-hour range lands a fraction of a second before Thursday, and dropping the
    // seconds gives Wednesday 23:59.
    EXPECT_EQ(choose_reaction_anchor(at(1), at(5), std::nullopt), at(3, 23, 59));
    // Replay on Tuesday: a Tuesday draw is drawn again.
    rng.reals = {0.25, 0.75};
    // The first draw is 12 hours in, Tuesday noon, and is rejected; the second is 36 hours in,
    // Wednesday noon.
    EXPECT_EQ(choose_reaction_anchor(at(1), at(5), QDate(2024, 1, 2)), at(3, 12));
    // Two days exactly keep the whole range.
    rng.reals = {0.5};
    EXPECT_EQ(choose_reaction_anchor(at(1), at(3), std::nullopt), at(2));
    // Every draw on the current day: the 24th is returned.
    rng.reals.assign(24, 0.1);
    rng.reals.push_back(0.9);
    EXPECT_EQ(choose_reaction_anchor(at(1, 0), at(1, 10), QDate(2024, 1, 1)), at(1, 1));
    // One value left in the queue shows that the redraws stopped at 24: 0.1 of the ten hours is
    // 01:00, and the 0.9 was not drawn.
    EXPECT_EQ(rng.reals.size(), 1u);
}

TEST(JumpDay, DistinctDatesCandidateAndNearest) {
    std::vector<int64_t> times;
    // The column is declared in nanoseconds, so the microsecond times are multiplied by 1000.
    for (const DateTime t : {at(5, 1), at(5, 2), at(8, 3), at(8, 4), at(9)}) times.push_back(t.micros() * 1000);
    const TickFrame ticks = frame::Frame::make(
        {frame::Column::from_datetime("datetime", std::move(times), frame::TimeUnit::Nanoseconds)});
    const std::vector<QDate> dates = distinct_dates(ticks);
    ASSERT_EQ(dates, (std::vector<QDate>{QDate(2024, 1, 5), QDate(2024, 1, 8), QDate(2024, 1, 9)}));
    EXPECT_TRUE(distinct_dates(nullptr).empty());

    // Saturday 6th: Friday (1 day) beats Monday (2 days), unless Friday is the current day.
    const QDate saturday(2024, 1, 6);
    EXPECT_EQ(pick_jump_date(dates, std::nullopt, saturday), QDate(2024, 1, 5));
    EXPECT_EQ(pick_jump_date(dates, QDate(2024, 1, 5), saturday), QDate(2024, 1, 8));
    // Only the current day has ticks: it is taken anyway.
    EXPECT_EQ(pick_jump_date({QDate(2024, 1, 5)}, QDate(2024, 1, 5), std::nullopt), QDate(2024, 1, 5));
    EXPECT_EQ(pick_jump_date({}, std::nullopt, saturday), std::nullopt);

    ScriptedRandom rng;
    ScopedRandom pin(rng);
    const QDate first(2024, 1, 1), last(2024, 1, 10), current(2024, 1, 4);
    // Days are drawn as Julian day numbers: the 1st plus 3 is the 4th, the current day, so the 5th
    // comes back. A draw of the 3rd, below it, is kept as it is.
    rng.ints = {first.toJulianDay() + 3};  // the draw that hits the current day moves up by one
    EXPECT_EQ(candidate_jump_day(first, last, current), QDate(2024, 1, 5));
    rng.ints = {first.toJulianDay() + 2};
    EXPECT_EQ(candidate_jump_day(first, last, current), QDate(2024, 1, 3));
    rng.ints = {first.toJulianDay()};
    EXPECT_EQ(candidate_jump_day(first, first, first), first);  // a one-day range
    // Full-data pick: uniform among the others.
    rng.ints = {1};
    // Without the current 5th, the 8th and 9th remain, and index 1 picks the 9th.
    EXPECT_EQ(pick_jump_date(dates, QDate(2024, 1, 5), std::nullopt), QDate(2024, 1, 9));
}

}  // namespace
}  // namespace tessaro
