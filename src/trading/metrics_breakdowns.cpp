// The figures of the table split by side, by emotion tag and by note.
#include "trading/metrics_constants.h"
#include "trading/performance_metrics_p.h"

#include <QHash>

#include <algorithm>

namespace tessaro::detail {

namespace {

// Rows grouped by a key in one pass, the groups in the order of their first row.
template <class Group>
class Grouping {
public:
    // Finds the key's group or appends an empty one. The returned reference holds only until the
    // next new key, since growing the vector may move the groups; the index therefore stores
    // positions, not pointers.
    Group& operator[](const QString& key) {
        const auto it = _index.constFind(key);
        if (it != _index.constEnd()) return _groups[*it].second;
        _index.insert(key, _groups.size());
        _groups.emplace_back(key, Group{});
        return _groups.back().second;
    }
    // Handed out mutable so that a caller may move the groups away; the index no longer fits them
    // afterwards, so no key may be looked up after that.
    std::vector<std::pair<QString, Group>>& groups() { return _groups; }

private:
    QHash<QString, size_t> _index;
    std::vector<std::pair<QString, Group>> _groups;
};

// Reads the results out of the running figures, so it must come after the side's last row has been
// added.
void finish_side(SideFigures& side) {
    side.streaks = side.figures.streaks.result();
    side.averages = side.figures.risk.result();
}

}  // namespace

BuySell buy_sell_breakdown(const TradeStatsFrame& table) {
    BuySell result;
    const QLatin1StringView buy(DEFAULT_TRADE_TYPE);
    const QLatin1StringView sell(SELL_TRADE_TYPE);
    // Any other type belongs to neither side.
    for (const TradeStatsRow& row : table.rows) {
        if (row.type == buy)
            result.buy.figures.add(row);
        else if (row.type == sell)
            result.sell.figures.add(row);
    }
    for (SideFigures* side : {&result.buy, &result.sell}) {
        finish_side(*side);
        // The rule's value is kept as it is, whereas note_breakdown passes it through
        // reported_profit_factor.
        side->profit_factor = profit_factor_rule(side->figures.gross_profit, side->figures.gross_loss());
    }
    return result;
}

// Counts trades per emotion tag, largest group first. A row that is not a win counts as a loss, so
// wins and losses add up to the group's count.
KeyedRows<EmotionStatsRow> emotion_breakdown(const TradeStatsFrame& table) {
    KeyedRows<EmotionStatsRow> stats;
    const long long total = static_cast<long long>(table.rows.size());
    if (total == 0) return stats;
    Grouping<EmotionStatsRow> groups;
    for (const TradeStatsRow& row : table.rows) {
        EmotionStatsRow& group = groups[row.emotion];
        ++group.count;
        ++(row.is_win ? group.wins : group.losses);
    }
    stats = std::move(groups.groups());
    // Tags of equal count keep the order of their first trade.
    std::stable_sort(stats.begin(), stats.end(),
                     [](const auto& a, const auto& b) { return a.second.count > b.second.count; });
    for (auto& [emotion, row] : stats) {
        // The share is of all rows in the table, the win rate of the group alone: 3 of 8 trades
        // with 2 wins give 37.5 and 66.7. A group exists only once a row has been counted in it,
        // so the second divisor is at least 1.
        row.pct = rounded(100.0 * double(row.count) / double(total), 1);
        row.win_rate = rounded(100.0 * double(row.wins) / double(row.count), 1);
    }
    return stats;
}

// Gathers figures per note, in the order in which each note first appears; unlike the emotions,
// the rows are not sorted by size.
KeyedRows<NoteStatsRow> note_breakdown(const TradeStatsFrame& table, const NoteFilters& filters) {
    KeyedRows<NoteStatsRow> stats;
    if (table.rows.empty()) return stats;
    // The mere presence of a close note filter picks the close notes for grouping; its text is not
    // looked at here.
    const bool by_close = filters.close_note_filter.has_value();
    const QString group_by = by_close ? QStringLiteral("close_note") : QStringLiteral("open_note");

    // Notes that differ only in surrounding white space are one note.
    Grouping<GroupFigures> groups;
    for (const TradeStatsRow& row : table.rows) {
        const std::optional<QString>& note = by_close ? row.close_note : row.open_note;
        // Rows with no note, or only white space in it, join no group, so the totals of the groups
        // can fall short of the table's row count.
        if (!note) continue;
        const QString key = note->trimmed();
        if (key.isEmpty()) continue;
        groups[key].add(row);
    }

    stats.reserve(groups.groups().size());
    for (const auto& [note, figures] : groups.groups()) {
        NoteStatsRow row;
        row.note = note;
        row.group_by = group_by;
        row.total_trades = figures.trades;
        row.winning_trades = figures.wins;
        row.losing_trades = figures.trades - figures.wins;
        row.win_rate = rounded(100.0 * double(figures.wins) / double(std::max(figures.trades, 1LL)), 2);
        row.net_profit = rounded(figures.profit, 2);
        row.gross_profit = rounded(figures.gross_profit, 2);
        row.gross_loss = rounded(figures.gross_loss(), 2);
        // Worked out from the unrounded sums: a gross loss of 0.004 is shown as 0.0, and taking
        // the factor from that rounded figure would treat the group as having no loss.
        row.profit_factor = reported_profit_factor(profit_factor_rule(figures.gross_profit, figures.gross_loss()));
        const Streaks streaks = figures.streaks.result();
        row.max_consecutive_wins = streaks.wins;
        row.max_consecutive_losses = streaks.losses;
        const RiskAverages averages = figures.risk.result();
        row.avg_rr_ratio = rounded(averages.avg_rr, 2);
        row.avg_risk_pct = rounded(averages.avg_risk_pct, 3);
        row.avg_reward_pct = rounded(averages.avg_reward_pct, 3);
        row.max_risk_single_pct = rounded(averages.max_risk_pct_single, 3);
        stats.emplace_back(note, std::move(row));
    }
    return stats;
}

}  // namespace tessaro::detail
