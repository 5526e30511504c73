// The per-trade table: rows from the closed trades, the note filters, the emotion tags and the
// stop and risk columns.
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "trading/constants.h"
#include "trading/metrics_constants.h"
#include "trading/performance_metrics_p.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace tessaro::detail {

namespace {

// Records written by the engine carry no commission; a restored one keeps it among its unknown keys.
double read_commission(const ClosedTradeRecord& trade) {
    const std::string* text = trade.extra.find(std::string("commission"));
    if (!text) return 0.0;
    const json::Document doc = json::parse(*text, {.allow_bom = false, .allow_nan_inf = true});
    double number = 0.0;
    // A list made uniform holds null where a record had no commission.
    if (doc.IsNull()) return 0.0;
    if (doc.IsNumber()) return doc.GetDouble();
    if (doc.IsString() && parse_float_strict(std::string_view(doc.GetString(), doc.GetStringLength()), number))
        return number;
    throw Error(QStringLiteral("Giá trị %1 không phải số: %2")
                    .arg(QStringLiteral("commission"), QString::fromStdString(*text)));
}

// The side in capitals. The engine writes "buy" and "sell": those two share one text each
// instead of upper-casing a copy per trade.
QString upper_type(const std::optional<QString>& type) {
    static const QString buy = QString::fromUtf8(DEFAULT_TRADE_TYPE);
    static const QString sell = QString::fromUtf8(SELL_TRADE_TYPE);
    if (!type) return buy;
    if (*type == QLatin1StringView("buy") || *type == buy) return buy;
    if (*type == QLatin1StringView("sell") || *type == sell) return sell;
    return type->toUpper();
}

TradeStatsRow row_of(const ClosedTradeRecord& trade) {
    TradeStatsRow row;
    row.profit = trade.profit.value_or(0.0);
    row.commission = read_commission(trade);
    row.spread_cost = trade.spread_cost.value_or(0.0);
    row.stop_loss = trade.stop_loss;
    row.take_profit = trade.take_profit;
    row.type = upper_type(trade.type);
    row.close_price = trade.close_price.value_or(0.0);
    row.open_price = trade.open_price.value_or(0.0);
    row.lot_size = trade.lot_size.value_or(DEFAULT_TRADE_LOT);
    row.close_time = trade.close_time;
    row.open_note = trade.open_note;
    row.close_note = trade.close_note;
    return row;
}

// One filter list: the empty text stands for a blank note, the other texts are compared with the
// trimmed note exactly (the texts themselves are not trimmed).
class CompiledFilter {
public:
    explicit CompiledFilter(const std::vector<QString>& filter) {
        for (const QString& text : filter) {
            if (text.isEmpty())
                _has_blank = true;
            else
                _specific.insert(text);
        }
    }
    bool matches(const std::optional<QString>& note) const {
        if (!note) return _has_blank;
        const QString trimmed = note->trimmed();
        return trimmed.isEmpty() ? _has_blank : _specific.contains(trimmed);
    }

private:
    bool _has_blank = false;
    QSet<QString> _specific;
};

QString trimmed_or_empty(const std::optional<QString>& note) { return note ? note->trimmed() : QString(); }

// The price a close is judged at against its levels. A stop or target the engine closed the trade
// by (its close note says which) was hit wherever the fill slipped to, so the trade reads as
// closed exactly at that level; any other close, an older record's included, is judged at its
// close price.
double judged_close_price(const TradeStatsRow& row) {
    if (row.close_note) {
        const QString& note = *row.close_note;
        if (row.has_sl && (note == QLatin1StringView(CLOSE_NOTE_HIT_SL) || note == QLatin1StringView(CLOSE_NOTE_TRAILING_SL)))
            return *row.stop_loss;
        if (row.has_tp && note == QLatin1StringView(CLOSE_NOTE_HIT_TP)) return *row.take_profit;
    }
    return row.close_price;
}

}  // namespace

bool note_matches(const std::optional<QString>& note, const std::vector<QString>& filter) {
    return CompiledFilter(filter).matches(note);
}

QString extract_emotion(const QString& note) {
    // Most notes carry no tag: the fallback is decoded once, not once per trade.
    static const QString none = QString::fromUtf8(NO_EMOTION_TEXT);
    if (note.isEmpty()) return none;
    const qsizetype n = note.size();
    qsizetype open = note.indexOf(QLatin1Char('['));
    while (open >= 0) {
        qsizetype i = open + 1;
        while (i < n && note[i] != QLatin1Char(']') && note[i] != QLatin1Char('\n')) ++i;
        if (i == n) return none;
        if (note[i] == QLatin1Char(']')) return note.mid(open + 1, i - open - 1).trimmed();
        // Every "[" before this line feed runs into it as well.
        open = note.indexOf(QLatin1Char('['), i + 1);
    }
    return none;
}

TradeStatsFrame build_trade_table(const std::vector<ClosedTradeRecord>& trade_history, const NoteFilters& filters) {
    TradeStatsFrame table;
    if (trade_history.empty()) return table;
    table.has_columns = true;

    std::optional<CompiledFilter> open_filter;
    std::optional<CompiledFilter> close_filter;
    if (filters.open_note_filter) open_filter.emplace(*filters.open_note_filter);
    if (filters.close_note_filter) close_filter.emplace(*filters.close_note_filter);

    table.rows.reserve(trade_history.size());
    for (size_t i = 0; i < trade_history.size(); ++i) {
        // Every row is read before any is filtered out, so a bad value fails whatever the filters.
        TradeStatsRow row = row_of(trade_history[i]);
        row.history_index = i;
        if (open_filter && !open_filter->matches(row.open_note)) continue;
        if (close_filter && !close_filter->matches(row.close_note)) continue;
        // The close note speaks only when the open note is blank.
        QString notes = trimmed_or_empty(row.open_note);
        if (notes.isEmpty()) notes = trimmed_or_empty(row.close_note);
        row.emotion = extract_emotion(notes);
        table.rows.push_back(std::move(row));
    }
    return table;
}

double balance_before(const Balances& balances, const TradeStatsRow& row) {
    // A trade without a close time has no place on the curve: it counts against the capital.
    if (!row.close_time || row.history_index >= balances.balance_before_trade.size()) return balances.von_goc;
    const double before = balances.balance_before_trade[row.history_index];
    return std::isnan(before) ? balances.von_goc : before;
}

void add_stop_and_risk_columns(TradeStatsFrame& table, const Balances& balances) {
    const double contract_size = balances.contract_size;
    for (TradeStatsRow& row : table.rows) {
        const bool buy = row.type == QLatin1StringView(DEFAULT_TRADE_TYPE);
        row.is_win = row.profit > 0;
        // A level stored as 0 is no level; a negative one is.
        row.has_sl = row.stop_loss && *row.stop_loss != 0;
        row.has_tp = row.take_profit && *row.take_profit != 0;
        row.has_both_sltp = row.has_sl && row.has_tp;
        row.has_any_sltp = row.has_sl || row.has_tp;
        row.no_sltp = !row.has_sl && !row.has_tp;
        const double close = judged_close_price(row);
        row.hit_sl = row.has_sl && (buy ? close <= *row.stop_loss : close >= *row.stop_loss);
        row.hit_tp = row.has_tp && (buy ? close >= *row.take_profit : close <= *row.take_profit);
        row.early_exit_sl_loss = row.has_sl && !row.hit_sl && row.profit < 0;
        row.early_exit_tp_win = row.has_tp && !row.hit_tp && row.profit > 0;

        row.balance_before = balance_before(balances, row);

        // Signed: a stop beyond the entry on the profit side is a negative risk.
        row.risk_abs_usd = row.has_sl ? (buy ? row.open_price - *row.stop_loss : *row.stop_loss - row.open_price) *
                                            row.lot_size * contract_size
                                      : 0.0;
        row.reward_abs_usd = row.has_tp ? (buy ? *row.take_profit - row.open_price : row.open_price - *row.take_profit) *
                                              row.lot_size * contract_size
                                        : 0.0;
        const bool measurable = is_measurable_balance(row.balance_before);
        const auto of_balance = [&row, measurable](double usd) {
            return measurable ? usd / row.balance_before * 100 : 0.0;
        };
        // A stop already in profit risks nothing: it is no risk of the trade, not a negative one.
        row.risk_pct = row.risk_abs_usd >= 0 ? std::optional<double>(of_balance(row.risk_abs_usd)) : std::nullopt;
        row.reward_pct = row.has_tp ? std::optional<double>(of_balance(row.reward_abs_usd)) : std::nullopt;
        row.rr_ratio = row.has_tp && row.risk_abs_usd > 0 ? std::optional<double>(row.reward_abs_usd / row.risk_abs_usd)
                                                          : std::nullopt;
    }
}

}  // namespace tessaro::detail
