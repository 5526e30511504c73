/*
 * Turns a practice session into figures, a storable record and Vietnamese HTML reports, and
 * formats the countdown clocks. Trades are first selected by closing time, and session_figures
 * reduces them to totals and streaks. From these come the session record and, together with the
 * whole history and the funding, the balances before and after. The full report takes record,
 * figures and balances as separate arguments, so they must describe the same session. Selected
 * trades are pointers into the caller's history, which must outlive them unchanged.
 */
#include "training/practice_session.h"

#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "support/datetime_parser.h"
#include "support/time_utils.h"
#include "trading/rounding.h"
#include "trading/trading_system.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessaro {

long long training_duration_minutes(const std::optional<QString>& text, bool* unreadable) {
    // Cleared first, so the flag reflects this call alone even on the early returns. An absent
    // text takes the default without being marked unreadable.
    if (unreadable) *unreadable = false;
    if (!text) return TRAINING_DEFAULT_MINUTES;
    const QString trimmed = text->trimmed();
    if (trimmed == QString::fromUtf8(TRAINING_UNLIMITED_TEXT)) return 0;
    // Only the first word is read, so "30 phút" gives 30, while "30phút" is rejected because the
    // whole word must consist of digits.
    const QString first = trimmed.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
    qsizetype digits = 0;
    while (digits < first.size() && first[digits].isDigit() && first[digits].unicode() < 128) ++digits;
    // Covers empty text as well, where no digit is found.
    if (digits == 0 || digits != first.size()) {
        if (unreadable) *unreadable = true;
        return TRAINING_DEFAULT_MINUTES;
    }
    // Long digit runs are capped before they are read, so nothing overflows.
    if (digits > 6) return TRAINING_MAX_MINUTES;
    return std::min(first.toLongLong(), TRAINING_MAX_MINUTES);
}

// Both bounds are inclusive, and a trade without a closing time is skipped. The result keeps the
// order of the history.
std::vector<const ClosedTradeRecord*> select_session_trades(const std::vector<ClosedTradeRecord>& history,
                                                            DateTime start, DateTime end) {
    std::vector<const ClosedTradeRecord*> out;
    for (const ClosedTradeRecord& trade : history) {
        if (!trade.real_close_time) continue;
        const DateTime t = *trade.real_close_time;
        // The address is that of the element in history, so changes that reallocate the vector
        // leave these pointers dangling.
        if (start <= t && t <= end) out.push_back(&trade);
    }
    return out;
}

// Makes one pass in the given order, on which the streaks depend. A trade without a profit is
// treated as 0.
SessionFigures session_figures(const std::vector<const ClosedTradeRecord*>& trades) {
    SessionFigures f;
    // One signed counter holds the current run: positive for wins, negative for the rest. Profits
    // of 5, 3, -2 and 0 take it through 1, 2, -1 and -2, giving a longest winning and a longest
    // losing run of 2 each.
    long long current = 0;
    for (const ClosedTradeRecord* trade : trades) {
        const double p = trade->profit.value_or(0.0);
        ++f.trades;
        f.profit += p;
        if (p > 0) {
            ++f.wins;
            f.gross_profit += p;
            current = current > 0 ? current + 1 : 1;
            f.max_win_streak = std::max(f.max_win_streak, current);
        } else {
            // A break-even trade extends the losing run but adds nothing to the gross loss.
            if (p < 0) f.gross_loss += p;
            current = current < 0 ? current - 1 : -1;
            f.max_loss_streak = std::max(f.max_loss_streak, -current);
        }
        // Lowered before the comparison, so "BUY" and "buy" count alike. Any other type enters the
        // totals but neither side.
        const QString side = trade->type.value_or(QString()).toLower();
        if (side == QLatin1String("buy")) {
            ++f.buy_trades;
            f.buy_profit += p;
            if (p > 0) ++f.buy_win;
        } else if (side == QLatin1String("sell")) {
            ++f.sell_trades;
            f.sell_profit += p;
            if (p > 0) ++f.sell_win;
        }
    }
    // The losses were summed with their sign; from here on the total is positive, as the
    // profit-factor division expects.
    f.gross_loss = std::fabs(f.gross_loss);
    return f;
}

double win_rate_pct(long long wins, long long trades) {
    if (trades <= 0) return 0.0;
    // One win in three trades gives 33.3; the result has one decimal.
    return round_half_even(100.0 * double(wins) / double(trades), 1);
}

QVariantMap TrainingSessionRecord::to_variant() const {
    QVariantMap map;
    // QVariantMap sorts its keys; the workspace writer keeps whatever order it is given, so the
    // record's order is the one the writer documents.
    map.insert(QStringLiteral("start"), start.to_qstring());
    map.insert(QStringLiteral("end"), end.to_qstring());
    map.insert(QStringLiteral("mode"), mode);
    map.insert(QStringLiteral("trades"), trades);
    map.insert(QStringLiteral("wins"), wins);
    map.insert(QStringLiteral("win_rate"), win_rate);
    map.insert(QStringLiteral("profit"), profit);
    map.insert(QStringLiteral("duration_minutes"), duration_minutes);
    return map;
}

std::optional<TrainingSessionRecord> TrainingSessionRecord::from_variant(const QVariant& value) {
    const QVariantMap map = value.toMap();
    auto read_time = [&](const char* key) -> std::optional<DateTime> {
        // A time may arrive as a QDateTime or as text, the form to_variant writes; both end up as
        // a DateTime.
        const QVariant v = map.value(QLatin1String(key));
        if (v.metaType().id() == QMetaType::QDateTime) return TimeUtils::from_qdatetime(v.toDateTime());
        try {
            return parse_datetime_tolerant(v.toString()).to_naive_utc();
        } catch (...) {
            // A time that cannot be parsed is logged and makes the whole record absent, because
            // start and end are both required.
            log_caught_failure("TrainingSessionRecord::from_variant (a time)");
            return std::nullopt;
        }
    };
    const std::optional<DateTime> start = read_time("start");
    const std::optional<DateTime> end = read_time("end");
    // Besides the two times only the mode key must exist. A missing number does not reject the
    // record, since converting an invalid QVariant yields 0.
    if (!start || !end || !map.contains(QStringLiteral("mode"))) return std::nullopt;
    TrainingSessionRecord r;
    r.start = *start;
    r.end = *end;
    r.mode = map.value(QStringLiteral("mode")).toString();
    r.trades = map.value(QStringLiteral("trades")).toLongLong();
    r.wins = map.value(QStringLiteral("wins")).toLongLong();
    r.win_rate = map.value(QStringLiteral("win_rate")).toDouble();
    r.profit = map.value(QStringLiteral("profit")).toDouble();
    r.duration_minutes = map.value(QStringLiteral("duration_minutes")).toLongLong();
    return r;
}

TrainingSessionRecord make_session_record(DateTime start, DateTime end, const QString& mode,
                                          const SessionFigures& figures, long long duration_minutes) {
    TrainingSessionRecord r;
    r.start = start;
    r.end = end;
    r.mode = mode;
    r.trades = figures.trades;
    r.wins = figures.wins;
    r.win_rate = win_rate_pct(figures.wins, figures.trades);
    // Money is rounded to two decimals for the record only; the figures keep the full sum, which
    // the report uses.
    r.profit = figures.trades ? round_half_even(figures.profit, 2) : 0.0;
    r.duration_minutes = duration_minutes;
    return r;
}

// Rebuilds the opening balance by summing the changes dated before start, then adds the session's
// profit and protection. With a deposit of 1000 and a gain of 50 before the session, a session
// profit of 20 and protection of 5, before is 1050 and after is 1075.
SessionBalances session_balances(const std::vector<ClosedTradeRecord>& history,
                                 const std::vector<FundingRecord>& funding, const ProtectionByTrade& protection_by_trade,
                                 DateTime start, DateTime end, double profit_session) {
    struct Event {
        DateTime dt;
        double change;
    };
    std::vector<Event> events;
    events.reserve(history.size() + funding.size());
    for (const ClosedTradeRecord& trade : history) {
        const double protection = protection_by_trade.value(trade.trade_id.value_or(QString()));
        // A trade without a closing time is given the earliest possible time, so it sorts first
        // and counts towards the opening balance.
        events.push_back({trade.real_close_time.value_or(DateTime::min()), trade.profit.value_or(0.0) + protection});
    }
    SessionBalances b;
    for (const FundingRecord& record : funding) {
        const DateTime dt = record.real_time.value_or(DateTime::min());
        // Protection records are kept out of the events. They count only when they carry their own
        // time and it lies within the session, bounds included.
        if (TradingSystem::_is_balance_protection_record(record)) {
            if (record.real_time && start <= dt && dt <= end) b.protection += record.amount.value_or(0.0);
            continue;
        }
        events.push_back({dt, record.amount.value_or(0.0)});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& c) { return a.dt < c.dt; });
    for (const Event& e : events) {
        // The events are sorted, so the first one at or after start ends the sum. A change exactly
        // at start is not part of the opening balance.
        if (!(e.dt < start)) break;
        b.before += e.change;
    }
    b.after = b.before + profit_session + b.protection;
    return b;
}

QString session_duration_text(DateTime start, DateTime end) {
    // Integer division drops the fraction of a second towards zero, so the text shows whole
    // seconds.
    const int64_t total = (end - start).count() / MICROS_PER_SECOND;
    // The parts are taken from the magnitude and the sign is added once in front: -90 seconds
    // gives "-0:01:30", and 3725 seconds gives "1:02:05".
    const int64_t magnitude = std::llabs(total);
    const QString text = QStringLiteral("%1:%2:%3")
                             .arg(magnitude / 3600)
                             .arg((magnitude / 60) % 60, 2, 10, QLatin1Char('0'))
                             .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
    return total < 0 ? QStringLiteral("-") + text : text;
}

namespace {

QString hms(DateTime t) { return QString::fromStdString(t.strftime("%H:%M:%S")); }

// Shared opening of both reports. Start and end show only the time of day, and the duration
// follows in brackets.
QString header(const QString& title, const TrainingSessionRecord& s) {
    return QStringLiteral("<center><h2>") + title + QStringLiteral("</h2></center>") + QString::fromUtf8("<b>Chế độ:</b> ") +
           s.mode + QStringLiteral("<br>") + QString::fromUtf8("<b>Thời gian:</b> ") + hms(s.start) +
           QString::fromUtf8(" → ") + hms(s.end) + QStringLiteral(" (") + session_duration_text(s.start, s.end) +
           QStringLiteral(")<br><br>");
}

QString shortest(double value) { return QString::fromStdString(format_float_repr(value)); }
// A side's rate: 0 without trades, else the shortest form of the rounded rate.
QString side_rate(long long wins, long long trades) {
    return trades ? shortest(win_rate_pct(wins, trades)) : QStringLiteral("0");
}

}  // namespace

QString session_short_report_html(const TrainingSessionRecord& session) {
    return header(QString::fromUtf8("BÁO CÁO PHIÊN LUYỆN TẬP"), session) +
           QString::fromUtf8("<b>Không có lệnh nào đóng trong phiên luyện tập.</b>");
}

QString session_report_html(const TrainingSessionRecord& session, const SessionFigures& f,
                            const SessionBalances& b, const MoneyFormat& money) {
    // Both averages fall back to 0 when their count is zero, which avoids a division by zero.
    const double avg_win = f.wins ? f.gross_profit / double(f.wins) : 0.0;
    const double avg_loss = f.losing() ? f.gross_loss / double(f.losing()) : 0.0;
    // Without any gross loss the factor has no finite value and is printed as "inf".
    const QString pf = f.gross_loss == 0.0 ? QStringLiteral("inf") : shortest(round_half_even(f.gross_profit / f.gross_loss, 2));
    // The divisor is at least 1, so an opening balance that is zero or negative cannot cause a
    // division by zero or flip the sign. A profit of 50 on 1000 gives 5.00.
    const double net_pct = round_half_even(100.0 * f.profit / std::max(b.before, 1.0), 2);
    // The plus sign is added by hand for zero and above; a negative number brings its own sign.
    const QString net = (net_pct >= 0 ? QStringLiteral("+") : QString()) + fixed_point_text(net_pct, 2);
    QString body = header(QString::fromUtf8("BÁO CÁO CHI TIẾT PHIÊN LUYỆN TẬP"), session);
    body += QString::fromUtf8("<b>Vốn đầu phiên:</b> ") + money(b.before, false) + QStringLiteral("<br>");
    body += QString::fromUtf8("<b>Vốn cuối phiên:</b> ") + money(b.after, false) + QStringLiteral("<br>");
    body += QString::fromUtf8("<b>Lợi nhuận phiên:</b> ") + money(f.profit, true) + QStringLiteral(" (") + net +
            QStringLiteral("%)<br><br>");
    body += QString::fromUtf8("<b>Tổng lệnh đóng trong phiên:</b> ") + QString::number(f.trades) + QStringLiteral("<br>");
    body += QString::fromUtf8("<b>Thắng:</b> ") + QString::number(f.wins) + QStringLiteral(" (") +
            shortest(win_rate_pct(f.wins, f.trades)) + QString::fromUtf8("%) | <b>Lỗ:</b> ") +
            QString::number(f.losing()) + QStringLiteral("<br>");
    body += QStringLiteral("<b>Profit Factor:</b> ") + pf + QStringLiteral("<br>");
    body += QStringLiteral("<b>Avg Win:</b> ") + money(avg_win, false) + QStringLiteral(" | <b>Avg Loss:</b> ") +
            money(avg_loss, false) + QStringLiteral("<br>");
    body += QString::fromUtf8("<b>Max liên thắng:</b> ") + QString::number(f.max_win_streak) +
            QString::fromUtf8(" | <b>Max liên thua:</b> ") + QString::number(f.max_loss_streak) + QStringLiteral("<br><br>");
    body += QStringLiteral("<b>BUY:</b> ") + QString::number(f.buy_trades) + QString::fromUtf8(" lệnh | Thắng ") +
            QString::number(f.buy_win) + QStringLiteral(" (") + side_rate(f.buy_win, f.buy_trades) +
            QStringLiteral("%) | P/L ") + money(f.buy_profit, f.buy_trades > 0) + QStringLiteral("<br>");
    body += QStringLiteral("<b>SELL:</b> ") + QString::number(f.sell_trades) + QString::fromUtf8(" lệnh | Thắng ") +
            QString::number(f.sell_win) + QStringLiteral(" (") + side_rate(f.sell_win, f.sell_trades) +
            QStringLiteral("%) | P/L ") + money(f.sell_profit, f.sell_trades > 0) + QStringLiteral("<br><br>");
    body += QString::fromUtf8("<i>Chỉ tính lệnh đóng (real_close_time) trong thời gian luyện tập</i>");
    return body;
}

QString training_clock_text(double remaining_seconds) {
    // Rounds down, unlike the lock countdown in level_rules.cpp: 59.9 seconds shows as "00:59".
    // Negative time shows as "00:00", and the minutes may run past 99.
    const auto whole = static_cast<long long>(std::floor(std::max(remaining_seconds, 0.0)));
    return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString training_clock_style_with(const QString& colour) {
    return QStringLiteral("font-weight: bold; font-size: 13pt; color: white; background: ") + colour +
           QStringLiteral("; border-radius: 6px; padding: 4px;");
}

QString training_clock_style(double remaining_seconds) {
    // The bounds belong to the more urgent colour: exactly 300 seconds is already orange and
    // exactly 60 is red.
    if (remaining_seconds > 300) return training_clock_style_with(QStringLiteral("#1976D2"));
    if (remaining_seconds > 60) return training_clock_style_with(QStringLiteral("#FF5722"));
    return training_clock_style_with(QStringLiteral("red"));
}

QString reaction_window_text(long long remaining_ms) {
    // Clamped so that an expired window shows "00:00:000". The last group is milliseconds, hence
    // three digits: 1500 gives "00:01:500".
    remaining_ms = std::max(remaining_ms, 0LL);
    return QStringLiteral("00:%1:%2")
        .arg(remaining_ms / 1000, 2, 10, QLatin1Char('0'))
        .arg(remaining_ms % 1000, 3, 10, QLatin1Char('0'));
}

}  // namespace tessaro
