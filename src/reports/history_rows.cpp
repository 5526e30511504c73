/*
 * Turns closed trades and funding records into the rows of two history tables, the normal one and
 * the one for fund challenges, each with a running balance. Records become steps, which are split
 * by table, sorted oldest first, balanced and then written as cells, newest first. HistoryTimeline
 * keeps the balanced steps, so that appended records can be placed among them without writing
 * every row again. rebuild has to come first, and extend may follow only while can_extend agrees;
 * after forget or a failed extend a new rebuild is needed. The other functions read single facts
 * from the records and the configuration.
 */
#include "reports/history_rows.h"

#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/json.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <map>

namespace tessaro {

namespace {

constexpr const char* TIME_FORMAT = "%Y-%m-%d %H:%M:%S";

using Step = HistoryTimeline::Step;

// Carries one step to the cell writers. Either trade or funding is set, pointing into the input's
// vectors, and a dt of min() stands for no known time.
struct HistoryEvent {
    DateTime dt = DateTime::min();
    const ClosedTradeRecord* trade = nullptr;
    const FundingRecord* funding = nullptr;
    double change = 0.0;
    double balance_after = 0.0;
};

QString time_text(const std::optional<DateTime>& value) {
    if (!value) return {};
    return QString::fromStdString(value->strftime(TIME_FORMAT));
}

QString fixed(double value, int decimals) {
    if (!std::isfinite(value)) return QString::number(value);
    return fixed_point_text(value, decimals);
}

// An absent level gives an empty cell, unlike the open and close prices, where an absent value
// shows as 0.00000.
QString level_text(const std::optional<double>& value) {
    if (!value) return {};
    return fixed(*value, 5);
}

QString trimmed(const std::optional<QString>& text) { return text.value_or(QString()).trimmed(); }

bool has_fund_marker(const QString& text) { return text.contains(QLatin1String(HISTORY_FUND_MARKER)); }

QString capitalised(const QString& text) {
    if (text.isEmpty()) return text;
    return text.left(1).toUpper() + text.mid(1).toLower();
}

// Writes cells in one currency with one number of decimals, both fixed at construction: 0 decimals
// for a currency that has none, else 2. _decimals is computed from _currency, so _currency must
// stay declared before it. The input is held by reference.
class RowWriter {
public:
    explicit RowWriter(const HistoryRowsInput& input)
        : _input(input), _currency(input.converter.code()),
          _decimals(input.converter.decimals_for(_currency) == 0 ? 0 : 2) {}

    // The rows of `steps` (oldest first) in display order: newest first.
    std::vector<HistoryRow> rows(const std::vector<Step>& steps) const {
        std::vector<HistoryRow> out;
        out.reserve(steps.size());
        // Counts down from the last step to 0: three steps give rows numbered 3, 2, 1.
        for (size_t i = steps.size(); i-- > 0;) out.push_back(row(steps[i], static_cast<long long>(i) + 1));
        return out;
    }

    // The row of the step that is the `number`-th oldest of its table.
    HistoryRow row(const Step& step, long long number) const {
        // step.index is a position in the input's vectors, so kept steps stay right only while new
        // records are added at the end. at() throws for an index past it.
        HistoryEvent event;
        event.dt = step.dt;
        if (step.funding) {
            event.funding = &_input.funding.at(step.index);
        } else {
            event.trade = &_input.trades.at(step.index);
        }
        event.change = step.change;
        event.balance_after = step.balance_after;
        return row(event, number);
    }

    QString money(double value_usd) const { return _input.converter.format(value_usd, _currency, false, false, _decimals); }

private:

    HistoryRow row(const HistoryEvent& event, long long number) const {
        HistoryRow cells;
        cells[0].text = QString::number(number);
        if (event.dt != DateTime::min()) cells[1].text = time_text(event.dt);
        if (event.trade) {
            trade_cells(*event.trade, event, cells);
        } else {
            funding_cells(*event.funding, cells);
        }
        // Change and balance are common to both kinds of row. The fixed cell indexes follow the
        // order of history_table_headers, where 12 is the profit and 13 the balance.
        cells[12].text = money(event.change);
        cells[13].text = money(event.balance_after);
        return cells;
    }

    void trade_cells(const ClosedTradeRecord& trade, const HistoryEvent& event, HistoryRow& cells) const {
        cells[HISTORY_COL_TYPE].text = trade_side_text(trade);
        cells[3].text = trade.asset ? *trade.asset : _input.engine_symbol;
        cells[4].text = fixed(trade.open_price.value_or(0.0), 5);
        cells[5].text = fixed(trade.close_price.value_or(0.0), 5);
        cells[6].text = time_text(trade.open_time);
        cells[7].text = time_text(trade.close_time);
        const double lot = trade.lot_size.value_or(0.0);
        cells[HISTORY_COL_LOT].text = _input.format_lot ? _input.format_lot(lot) : fixed(lot, 2);
        const double spread = trade.spread_cost.value_or(0.0);
        if (spread != 0.0) cells[9].text = QStringLiteral("-") + money(spread);
        cells[10].text = money(trade.open_slippage_value.value_or(0.0));
        cells[11].text = money(trade.close_slippage_value.value_or(0.0));
        if (event.change > 0) cells[HISTORY_COL_PROFIT].color = QString::fromLatin1(HISTORY_PROFIT_GREEN);
        if (event.change < 0) cells[HISTORY_COL_PROFIT].color = QString::fromLatin1(HISTORY_PROFIT_RED);
        cells[14].text = level_text(trade.stop_loss);
        cells[15].text = level_text(trade.take_profit);
        // The note among the extra keys is used only when open_note is absent; one that is present
        // but blank stays blank.
        const QString open_note = trade.open_note ? trade.open_note->trimmed() : trimmed(extra_text(trade.extra, "note"));
        note_cell(cells[HISTORY_COL_OPEN_NOTE], open_note);
        note_cell(cells[HISTORY_COL_CLOSE_NOTE], trimmed(trade.close_note));
    }

    void funding_cells(const FundingRecord& entry, HistoryRow& cells) const {
        const QString kind = TradingSystem::_is_balance_protection_record(entry)
                                 ? ui_choice("Bảo vệ số dư âm", "Negative Balance Protection")
                                 : capitalised(entry.type.value_or(QString()));
        cells[2].text = ui_text(kind);
        cells[6].text = time_text(entry.time);
        note_cell(cells[HISTORY_COL_OPEN_NOTE], funding_note(entry));
    }

    static void note_cell(HistoryCell& cell, const QString& note) {
        cell.text = ui_system_note(note);
        if (!cell.text.isEmpty()) cell.tooltip = ui_text(cell.text);
    }

    const HistoryRowsInput& _input;
    QString _currency;
    int _decimals;

public:
    static QString funding_note(const FundingRecord& entry) {
        return extra_text(entry.extra, "note").value_or(QString());
    }
};

// The running balances from `from` on, as one pass from the oldest event gives them: each
// challenge's from the capital its trades carry, else from `start`; the steps before `from`
// keeping theirs.
void balance_from(std::vector<Step>& steps, size_t from, double start) {
    // The capitals are collected in a pass of their own, so that one also holds for steps standing
    // before the trade that carries it. The first capital found for a challenge wins.
    std::map<QString, double> capitals;
    for (const Step& step : steps)
        if (step.run && step.capital) capitals.try_emplace(*step.run, *step.capital);
    std::map<QString, double> balances;
    QString run;
    for (size_t i = 0; i < steps.size(); ++i) {
        Step& step = steps[i];
        // Funding steps carry no run and count toward the challenge of the step before them: on a
        // capital of 10000, a profit of 200 and then a funding of -50 give 10200 and 10150. In the
        // normal table no step has a run, so one balance under the empty key serves them all.
        if (step.run) run = *step.run;
        const auto capital = capitals.find(run);
        double& balance = balances.try_emplace(run, capital != capitals.end() ? capital->second : start).first->second;
        if (i < from) {
            // Kept steps only reload their stored balance. With start 0, changes 100, -30, 50 and
            // from = 2, the balance is set to 100, then 70, and the last step gets 120.
            balance = step.balance_after;
            continue;
        }
        balance += step.change;
        step.balance_after = balance;
    }
}

// Oldest first, by time; equal times keep the order they were listed in (trades first).
void order_and_balance(std::vector<Step>& steps, double start) {
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.dt < b.dt; });
    balance_from(steps, 0, start);
}

// The same order as one comparison, for placing an appended event among those kept.
bool step_before(const Step& a, const Step& b) {
    if (a.dt != b.dt) return a.dt < b.dt;
    // split_steps lists trades before funding and each by index, so these tie-breaks repeat what
    // the stable sort yields in rebuild. If they differed, extending could give another order and
    // other balances than rebuilding.
    if (a.funding != b.funding) return !a.funding;
    return a.index < b.index;
}

bool is_fund_trade(const ClosedTradeRecord& trade) {
    // The spaces keep the end of one note and the start of the next from running together into a
    // marker that neither holds.
    const QString marker = trade.open_note.value_or(QString()) + QChar(' ') + trade.close_note.value_or(QString()) +
                           QChar(' ') + extra_text(trade.extra, "note").value_or(QString());
    return has_fund_marker(marker);
}

Step trade_step(const ClosedTradeRecord& trade, size_t index) {
    // A trade without a real closing time gets min(), which sorts it first and leaves its time
    // cell blank. The balance of 0.0 holds only until balance_from fills it in.
    return {trade.real_close_time.value_or(DateTime::min()), false, index, trade.profit.value_or(0.0), 0.0, std::nullopt,
            std::nullopt};
}

Step funding_step(const FundingRecord& entry, size_t index) {
    return {entry.real_time.value_or(DateTime::min()), true, index, entry.amount.value_or(0.0), 0.0, std::nullopt,
            std::nullopt};
}

// The steps of the records from `trades` and `funding` on, each into its table.
void split_steps(const HistoryRowsInput& input, size_t trades, size_t funding, std::vector<Step>& normal,
                 std::vector<Step>& fund) {
    for (size_t i = trades; i < input.trades.size(); ++i) {
        const ClosedTradeRecord& trade = input.trades[i];
        if (!is_fund_trade(trade)) {
            normal.push_back(trade_step(trade, i));
            continue;
        }
        Step step = trade_step(trade, i);
        // A missing challenge_id becomes an empty run, not an absent one. The trade then belongs
        // to the unnamed challenge and is not counted toward the one before it.
        step.run = trade.challenge_id.value_or(QString());
        if (trade.challenge_capital && std::isfinite(*trade.challenge_capital)) step.capital = *trade.challenge_capital;
        fund.push_back(std::move(step));
    }
    for (size_t i = funding; i < input.funding.size(); ++i)
        (has_fund_marker(RowWriter::funding_note(input.funding[i])) ? fund : normal).push_back(funding_step(input.funding[i], i));
}

// The appended steps of one table put in their places, balanced, and told as rows.
HistoryTimeline::TableChange place_steps(std::vector<Step>& steps, const std::vector<Step>& appended, double start,
                                         const RowWriter& writer, size_t old_trades, size_t old_funding) {
    HistoryTimeline::TableChange change;
    if (appended.empty()) return change;
    size_t lowest = steps.size();
    for (const Step& step : appended) {
        // The search needs steps already sorted by step_before. lowest ends as the earliest
        // position touched; the steps before it keep their numbers and balances.
        const auto at = std::upper_bound(steps.begin(), steps.end(), step, step_before);
        lowest = std::min(lowest, size_t(at - steps.begin()));
        steps.insert(at, step);
    }
    balance_from(steps, lowest, start);
    // Display rows count from the newest: the step at `i` (oldest first) is row size - 1 - i and
    // carries the number i + 1. Walking from the newest gives the new rows in ascending rows.
    const size_t size = steps.size();
    // With five kept steps and one appended at i = 3, rows 0 and 1 are restated as numbers 6 and
    // 5, row 2 is added as number 4, and the three oldest are left out.
    for (size_t i = size; i-- > lowest;) {
        const Step& step = steps[i];
        const int row = int(size - 1 - i);
        const bool added = step.funding ? step.index >= old_funding : step.index >= old_trades;
        if (added) {
            change.added.push_back({row, writer.row(step, static_cast<long long>(i) + 1)});
        } else {
            change.restated.push_back({row, QString::number(static_cast<long long>(i) + 1), writer.money(step.balance_after)});
        }
    }
    return change;
}

}  // namespace

// The stored value is JSON text. A string comes back without its quotes, and null counts as no
// text, just like an absent key. Any other value, such as 12, comes back as it is stored, and so
// does text that does not parse, after the failure is logged.
std::optional<QString> extra_text(const ExtraKeys& extra, const std::string& key) {
    const std::string* stored = extra.find(key);
    if (!stored) return std::nullopt;
    try {
        const json::Document doc = json::parse(*stored, {.allow_bom = false, .allow_nan_inf = true});
        if (doc.IsNull()) return std::nullopt;
        if (doc.IsString()) return json::to_qstring(doc);
    } catch (const std::exception&) {
        log_caught_failure("reading a stored extra text");
    }
    return QString::fromStdString(*stored);
}

QString trade_side_text(const ClosedTradeRecord& trade) {
    // Anything but "buy" in any letter case, an absent type included, reads "Sell".
    return trade.type.value_or(QString()).toLower() == QLatin1String("buy") ? QStringLiteral("Buy") : QStringLiteral("Sell");
}

const QStringList& history_table_headers() {
    static const QStringList headers{
        QStringLiteral("STT"), QString::fromUtf8("Thời gian thực tế"), QStringLiteral("Loại"), QString::fromUtf8("Mã tài sản"),
        QString::fromUtf8("Giá mở"), QString::fromUtf8("Giá đóng"), QString::fromUtf8("Thời gian mở"),
        QString::fromUtf8("Thời gian đóng"), QStringLiteral("Lot"), QStringLiteral("Spread"), QString::fromUtf8("Trượt mở"),
        QString::fromUtf8("Trượt đóng"), QString::fromUtf8("Lợi nhuận"), QString::fromUtf8("Số dư"), QStringLiteral("SL"),
        QStringLiteral("TP"), QString::fromUtf8("Ghi chú mở"), QString::fromUtf8("Ghi chú đóng")};
    return headers;
}

// Balance protection records are not counted although they do get rows, so the count can be lower
// than the rows of both tables together.
long long history_record_count(const std::vector<ClosedTradeRecord>& trades, const std::vector<FundingRecord>& funding) {
    const auto counted = std::count_if(funding.begin(), funding.end(), [](const FundingRecord& entry) {
        return !TradingSystem::_is_balance_protection_record(entry);
    });
    return static_cast<long long>(trades.size()) + static_cast<long long>(counted);
}

double fund_challenge_capital(const ini::IniFile* config) {
    if (!config || !config->has_section(QStringLiteral("FundChallenge"))) return 0.0;
    const QString package = config->value(QStringLiteral("FundChallenge"), QStringLiteral("package")).value_or(QStringLiteral("0 USD"));
    // Only the first word counts, without its commas: "10,000 USD" gives 10000. A blank value
    // yields no words and has to return before front() is called; text that is no finite number
    // gives 0.
    const QStringList words = package.split(QChar(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return 0.0;
    QString first = words.front();
    first.remove(QChar(','));
    bool ok = false;
    const double capital = first.trimmed().toDouble(&ok);
    return ok && std::isfinite(capital) ? capital : 0.0;
}

HistoryTables build_history_rows(const HistoryRowsInput& input) { return HistoryTimeline().rebuild(input); }

// Sums up what shapes the text of the rows. Sample amounts and labels are formatted and their
// results kept, so a currency, lot format or language that changes these samples makes the context
// differ. Rows already shown would then no longer match newly written ones.
HistoryTimeline::Context HistoryTimeline::context_of(const HistoryRowsInput& input) {
    const RowWriter writer(input);
    constexpr double PROBE_AMOUNT = -1234.5678;
    constexpr double PROBE_LOT = 0.01;
    return {input.engine_symbol, input.fund_capital, writer.money(PROBE_AMOUNT),
            input.format_lot ? input.format_lot(PROBE_LOT) : QString(),
            ui_choice("Bảo vệ số dư âm", "Negative Balance Protection") + ui_text(QStringLiteral("Nạp vốn"))};
}

HistoryTables HistoryTimeline::rebuild(const HistoryRowsInput& input) {
    // Emptying the timeline first means that an exception further down leaves no context, so
    // can_extend refuses until a rebuild succeeds.
    forget();
    std::vector<Step> normal;
    std::vector<Step> fund;
    split_steps(input, 0, 0, normal, fund);
    order_and_balance(normal, 0.0);
    order_and_balance(fund, input.fund_capital);
    const RowWriter writer(input);
    HistoryTables tables{writer.rows(normal), writer.rows(fund)};
    _context = context_of(input);
    _trades = input.trades.size();
    _funding = input.funding.size();
    _normal = std::move(normal);
    _fund = std::move(fund);
    return tables;
}

bool HistoryTimeline::can_extend(const HistoryRowsInput& input) const {
    // Only the counts and the context are compared, not the records themselves: the caller must
    // have left the earlier records in place and unchanged. The test of _context comes first
    // because the last comparison dereferences it.
    return _context && input.trades.size() >= _trades && input.funding.size() >= _funding && context_of(input) == *_context;
}

HistoryTimeline::Changes HistoryTimeline::extend(const HistoryRowsInput& input) {
    // An exception while steps are being inserted could leave one table extended and the other
    // not. The guard then drops everything; it is dismissed once both tables and the counts agree.
    auto forget_on_failure = qScopeGuard([this] { forget(); });
    std::vector<Step> normal;
    std::vector<Step> fund;
    split_steps(input, _trades, _funding, normal, fund);
    const RowWriter writer(input);
    Changes changes{place_steps(_normal, normal, 0.0, writer, _trades, _funding),
                    place_steps(_fund, fund, input.fund_capital, writer, _trades, _funding)};
    // The counts move only after both tables are placed, as place_steps tells new records from
    // kept ones by the old counts.
    _trades = input.trades.size();
    _funding = input.funding.size();
    forget_on_failure.dismiss();
    return changes;
}

void HistoryTimeline::forget() {
    _context.reset();
    _trades = 0;
    _funding = 0;
    _normal.clear();
    _fund.clear();
}

}  // namespace tessaro
