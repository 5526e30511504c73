/*
 * Builds closed trades and funding entries with fixed defaults, so a test spells out just the
 * figures it is about. The records are gathered in a plain struct whose vectors a test can fill or
 * change, and the statistics are computed from them on each call, so later edits count in the next
 * result. Times are offsets from one fixed start day, independent of the wall clock. The printers
 * sit in the namespace of the types they print because GoogleTest finds them by argument-dependent
 * lookup.
 */
#pragma once
// Builders of trade and funding histories for the statistics tests.

#include "common/qt_printers.h"
#include "support/datetime.h"
#include "trading/performance_metrics.h"
#include "trading/records.h"

#include <QString>

#include <optional>
#include <ostream>
#include <vector>

namespace tessaro {

// A figure in its printed form ("None", "12.5", "inf"), not its bytes.
inline void PrintTo(const MetricValue& value, std::ostream* os) { *os << value.to_text().toStdString(); }

// A note's row by its counts and averages.
inline void PrintTo(const NoteStatsRow& row, std::ostream* os) {
    // An absent average prints as None, so a failed assertion tells it apart from a computed 0.
    const auto figure = [os](const char* name, const std::optional<double>& value) {
        *os << ' ' << name << '=';
        if (value)
            *os << *value;
        else
            *os << "None";
    };
    *os << row.total_trades << " trades, " << row.winning_trades << " won, net " << row.net_profit;
    figure("avg_rr_ratio", row.avg_rr_ratio);
    figure("avg_risk_pct", row.avg_risk_pct);
    figure("avg_reward_pct", row.avg_reward_pct);
    figure("max_risk_single_pct", row.max_risk_single_pct);
}

}  // namespace tessaro

namespace tessaro::test {

// 2024-01-01 00:00 plus whole days, hours and minutes.
inline DateTime day(int days, int hours = 0, int minutes = 0) {
    // For example, day(1, 2, 30) is 2024-01-02 02:30.
    return DateTime::from_fields(2024, 1, 1).add_days(days).add_micros(hours * MICROS_PER_HOUR +
                                                                       minutes * MICROS_PER_MINUTE);
}

inline FundingRecord funding(double amount, std::optional<DateTime> time, const char* type = nullptr) {
    FundingRecord record;
    // Without an explicit type the sign picks the label: -50 gives "Rút vốn", while 0 and above
    // give "Nạp vốn". The amount keeps its sign either way.
    record.type = QString::fromUtf8(type ? type : (amount < 0 ? "Rút vốn" : "Nạp vốn"));
    record.amount = amount;
    record.time = time;
    return record;
}

inline FundingRecord protection(double amount, const QString& trade_id, std::optional<DateTime> time = day(0),
                                const char* type = "BALANCE_PROTECTION") {
    // The type is passed on explicitly, so the sign of the amount does not choose the label here.
    FundingRecord record = funding(amount, time, type);
    record.trade_id = trade_id;
    return record;
}

inline ClosedTradeRecord trade(double profit, std::optional<DateTime> close_time, const QString& open_note = {},
                               const char* type = "buy") {
    ClosedTradeRecord record;
    record.type = QString::fromUtf8(type);
    record.profit = profit;
    record.close_time = close_time;
    record.open_note = open_note;
    record.close_note = QString();
    // Equal prices and no spread cost: the profit is whatever the caller gave and does not follow
    // from a price move.
    record.open_price = 100.0;
    record.close_price = 100.0;
    record.lot_size = 0.01;
    record.spread_cost = 0.0;
    return record;
}

struct History {
    std::vector<ClosedTradeRecord> trades;
    std::vector<FundingRecord> funding;
    std::optional<double> contract_size;
    std::optional<QString> current_file;

    // The initializers are positional, so their order must match the fields of MetricsSource.
    MetricsSource source() const { return MetricsSource{trades, funding, contract_size, current_file}; }
    PerformanceMetrics metrics(const NoteFilters& filters = {}) const {
        return get_performance_metrics(source(), filters);
    }
};

// A deposit of `amount` on day 0.
inline History funded(double amount = 1000.0) {
    History h;
    // The call reaches the free function; inside History the member of the same name would hide
    // it.
    h.funding = {funding(amount, day(0))};
    return h;
}

// Sets the open-note side alone; the close-note filter keeps its default.
inline NoteFilters open_filter(std::vector<QString> notes) {
    NoteFilters filters;
    filters.open_note_filter = std::move(notes);
    return filters;
}

inline NoteFilters close_filter(std::vector<QString> notes) {
    NoteFilters filters;
    filters.close_note_filter = std::move(notes);
    return filters;
}

}  // namespace tessaro::test
