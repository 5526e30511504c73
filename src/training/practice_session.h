#pragma once
// The figures of a timed practice session: its length setting, which closed trades belong to it,
// the record kept when its time is up, the report's sums and balances and the report's text, and
// the texts of the session clock and of the trade-window countdown.

#include "support/datetime.h"
#include "trading/records.h"
#include "trading/stopout_views.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace tessaro {

inline constexpr long long TRAINING_DEFAULT_MINUTES = 30;
// A day: the longest session a setting can ask for, so minutes x 60 never overflows.
inline constexpr long long TRAINING_MAX_MINUTES = 1440;
inline constexpr const char* TRAINING_UNLIMITED_TEXT = "Không giới hạn";

// [Settings] training_duration in minutes: absent -> 30, "Không giới hạn" -> 0, a text that starts
// with a whole number -> that number (at most 1440); anything else -> 30 with `unreadable` set.
long long training_duration_minutes(const std::optional<QString>& text, bool* unreadable = nullptr);

// The closed trades whose real_close_time lies in [start, end], in history order.
std::vector<const ClosedTradeRecord*> select_session_trades(const std::vector<ClosedTradeRecord>& history,
                                                            DateTime start, DateTime end);

// The sums and counts over the session trades, each in one pass; `profit` absent counts as 0.
struct SessionFigures {
    long long trades = 0;
    double profit = 0.0;
    long long wins = 0;  // profit > 0
    double gross_profit = 0.0;
    double gross_loss = 0.0;  // a positive amount
    long long max_win_streak = 0;
    long long max_loss_streak = 0;  // runs of trades that did not win
    long long buy_trades = 0, sell_trades = 0;
    long long buy_win = 0, sell_win = 0;
    double buy_profit = 0.0, sell_profit = 0.0;

    long long losing() const { return trades - wins; }
};
SessionFigures session_figures(const std::vector<const ClosedTradeRecord*>& trades);

// 100 x wins / trades to one decimal (half to even); 0.0 without trades.
double win_rate_pct(long long wins, long long trades);

// One finished timed session, as `training_sessions` keeps it (keys in this order).
struct TrainingSessionRecord {
    DateTime start;
    DateTime end;
    QString mode;
    long long trades = 0;
    long long wins = 0;
    double win_rate = 0.0;
    double profit = 0.0;
    long long duration_minutes = 0;

    QVariantMap to_variant() const;
    // Absent when `start`, `end` or `mode` cannot be read.
    static std::optional<TrainingSessionRecord> from_variant(const QVariant& value);
};
TrainingSessionRecord make_session_record(DateTime start, DateTime end, const QString& mode,
                                          const SessionFigures& figures, long long duration_minutes);

// The balance at the session start (balance events from 0, in time order, trades before funding
// at equal times), the protection booked within the session and the balance at its end.
struct SessionBalances {
    double before = 0.0;
    double protection = 0.0;
    double after = 0.0;
};
SessionBalances session_balances(const std::vector<ClosedTradeRecord>& history,
                                 const std::vector<FundingRecord>& funding, const ProtectionByTrade& protection_by_trade,
                                 DateTime start, DateTime end, double profit_session);

// "H:MM:SS" of end - start, fractions dropped.
QString session_duration_text(DateTime start, DateTime end);
// Money as the converter writes it: (amount in USD, signed).
using MoneyFormat = std::function<QString(double usd, bool signed_)>;
// The report bodies, in Vietnamese (the caller passes them through ui_text).
QString session_short_report_html(const TrainingSessionRecord& session);
QString session_report_html(const TrainingSessionRecord& session, const SessionFigures& figures,
                            const SessionBalances& balances, const MoneyFormat& money);

// The session clock: "mm:ss" of the seconds left and the label's style for them.
QString training_clock_text(double remaining_seconds);
QString training_clock_style(double remaining_seconds);
QString training_clock_style_with(const QString& colour);
// The trade window's countdown: "00:SS:mmm".
QString reaction_window_text(long long remaining_ms);

}  // namespace tessaro
