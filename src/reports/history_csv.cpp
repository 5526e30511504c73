/*
 * Builds the trade-history export in two stages: records of text fields first, then the bytes of
 * the CSV file. history_csv_records picks the layout by export type, turns each closed trade into
 * one record and appends the statistics that StatsWriter collects as label and value pairs. The
 * csv_format functions decide how numbers, nulls, infinities and free text look as fields.
 * history_csv_bytes has to run last, because quoting works on the finished field and nothing
 * before it escapes commas, quotes or line breaks.
 */
#include "reports/history_csv.h"

#include "platform/base/number_format.h"
#include "reports/history_rows.h"
#include "reports/report_format.h"
#include "support/ui_export_text.h"
#include "trading/currency_converter.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// The width of a full record. It has to equal the number of entries in trade_headers and in the
// list trade_record returns, since the statistics rows of a combined export are padded to it.
constexpr int TRADE_COLUMNS = 15;
constexpr const char* STATS_SEPARATOR = "=== BÁO CÁO THỐNG KÊ ===";

QString u(const char* text) { return QString::fromUtf8(text); }

// Python's text of a float that is not finite.
QString special_float(double value) {
    // NaN is tested first: it compares false with 0 and would otherwise come out as "inf". A
    // finite value must not get here, as it would be named an infinity too.
    if (std::isnan(value)) return QStringLiteral("nan");
    return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

QString grouped(double value, int decimals) {
    // The digits come from the magnitude and the minus is put in front afterwards: -2345.5 at 5
    // decimals gives "-2,345.50000". The sign bit decides, so a negative that rounds to zero keeps
    // its minus.
    const QString digits = grouped_fixed_point_text(std::fabs(value), decimals);
    return std::signbit(value) ? QStringLiteral("-") + digits : digits;
}

// A figure the statistics hold no value for.
const QString MISSING = QStringLiteral("—");

struct StatRow {
    QString label;
    QString value;
};

// Collects the statistics rows in display order. A key can be absent, present with a null, or
// present with a value, and the helpers treat the first two differently: an absent ratio reads
// "0.00", a null one "—". The input and its metrics are held by reference and must outlive the
// writer; rows() moves the result out, so a writer serves for one call.
class StatsWriter {
public:
    explicit StatsWriter(const HistoryCsvInput& input) : _in(input), _m(input.metrics) {}

    std::vector<StatRow> rows() {
        section("=== THÔNG TIN CHUNG ===");
        add("Tên file", csv_format::guarded(raw("file_name") ? _m.file_name : QStringLiteral("Unknown")));
        add("Vốn gốc", money(metric("von_goc")));
        add("Tổng nạp", money(metric("total_deposited")));
        add("Tổng rút", money(metric("total_withdrawn")));
        add("Số dư cuối kỳ", money(metric("ending_balance")));
        add("Lợi nhuận ròng", money(metric("total_profit")));
        // The percentage is shown only against a positive von_goc; a zero, negative or absent one
        // gives "N/A".
        add("Lợi nhuận ròng (%)", metric("von_goc") > 0 ? csv_format::percent(metric("net_profit_pct")) : QStringLiteral("N/A"));
        section("=== HIỆU SUẤT GIAO DỊCH ===");
        add("Tổng lệnh", count("total_trades"));
        add("Lệnh thắng", count("winning_trades"));
        add("Lệnh thua", count("losing_trades"));
        add("Tỷ lệ thắng", csv_format::percent(metric("win_rate")));
        add("Lợi nhuận TB/lệnh", money(metric("avg_profit")));
        add("Lợi nhuận TB thắng", money(metric("avg_win")));
        add("Lỗ TB thua", money(metric("avg_loss")));
        add("Hệ số lợi nhuận (PF)", ratio("profit_factor"));
        section("=== RỦI RO & DRAW DOWN ===");
        add("Max Drawdown", money(metric("max_drawdown")));
        add("Max Drawdown (%)", csv_format::percent(metric("max_drawdown_percent_original")));
        add("Calmar Ratio", ratio("calmar_ratio"));
        add("Recovery Factor", ratio("recovery_factor"));
        add("Chuỗi thắng dài nhất", count("max_consecutive_wins"));
        add("Chuỗi thua dài nhất", count("max_consecutive_losses"));
        if (!_m.note_stats.empty()) notes();
        section("=== BUY vs SELL ===");
        direction("BUY", "buy_");
        direction("SELL", "sell_");
        section("=== THỜI GIAN ===");
        add("Ngày bắt đầu", csv_format::guarded(text_or("start_date", _m.start_date)));
        add("Ngày kết thúc", csv_format::guarded(text_or("end_date", _m.end_date)));
        section("=== PHÍ ===");
        add("Tổng Spread", money(metric("total_spread_cost")));
        add("Tổng hoa hồng", money(metric("total_commission")));
        return std::move(_rows);
    }

private:
    void section(const char* label) { _rows.push_back({u(label), QString()}); }
    void add(const char* label, const QString& value) { _rows.push_back({u(label), value}); }
    void add(const QString& label, const QString& value) { _rows.push_back({label, value}); }

    std::optional<MetricValue> raw(const std::string& key) const { return _m.value(key); }
    // The record holds the key and has no value for it.
    bool missing(const std::string& key) const {
        const auto value = raw(key);
        return value && value->is_null();
    }
    // An absent key counts as 0. Where a null has to show as a dash, the caller must ask missing()
    // first.
    double metric(const std::string& key) const {
        const auto value = raw(key);
        return value ? value->to_double(0.0) : 0.0;
    }
    QString count(const std::string& key) const {
        const auto value = raw(key);
        return value && !value->is_null() ? value->to_text() : QStringLiteral("0");
    }
    QString ratio(const std::string& key) const {
        const auto value = raw(key);
        return value ? csv_format::ratio(*value) : QStringLiteral("0.00");
    }
    QString text_or(const std::string& key, const QString& text) const {
        return raw(key) ? text : QStringLiteral("N/A");
    }
    QString money(double value) const { return _in.converter.format(value); }

    void notes() {
        section("=== THỐNG KÊ THEO TỪNG NOTE ===");
        std::vector<const std::pair<QString, NoteStatsRow>*> order;
        for (const auto& entry : _m.note_stats) order.push_back(&entry);
        // Notes with the most trades come first, and the stable sort leaves equal counts in the
        // order of note_stats. Sorting pointers copies no row.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto* a, const auto* b) { return a->second.total_trades > b->second.total_trades; });
        for (const auto* entry : order) {
            const NoteStatsRow& row = entry->second;
            add(QStringLiteral("Note: ") + entry->first, QString());
            add("   Tổng lệnh", QString::number(row.total_trades));
            add("   Tỷ lệ thắng", csv_format::percent(row.win_rate));
            add("   Lợi nhuận thuần", money(row.net_profit));
            add("   Gross Profit", money(row.gross_profit));
            // The loss is shown negative whichever sign it is stored with: 120 and -120 both
            // become -120.
            add("   Gross Loss", money(-std::fabs(row.gross_loss)));
            add("   Profit Factor", csv_format::ratio(row.profit_factor));
            add("   Max Win Streak", QString::number(row.max_consecutive_wins));
            add("   Avg R:R", row.avg_rr_ratio ? csv_format::reward_risk(*row.avg_rr_ratio) : MISSING);
        }
    }

    // The prefix completes the metric keys: "buy_" and "trades" make "buy_trades". A null win rate
    // shows a dash, but an absent one does not count as missing() and shows as a formatted 0.
    void direction(const char* side, const std::string& prefix) {
        add(QStringLiteral("→ ") + QLatin1String(side), QString());
        add(QStringLiteral("   Tổng lệnh ") + QLatin1String(side), count(prefix + "trades"));
        add("   Tỷ lệ thắng", missing(prefix + "win_rate") ? MISSING : csv_format::percent(metric(prefix + "win_rate")));
        add("   Lợi nhuận", money(metric(prefix + "total_profit")));
        add("   Gross Profit", money(metric(prefix + "gross_profit")));
        add("   Gross Loss", money(-std::fabs(metric(prefix + "gross_loss"))));
        add("   Profit Factor", ratio(prefix + "profit_factor"));
        add("   Max Win Streak", count(prefix + "max_consecutive_wins"));
        add("   Avg R:R", missing(prefix + "avg_rr") ? MISSING : csv_format::reward_risk(metric(prefix + "avg_rr")));
    }

    const HistoryCsvInput& _in;
    const PerformanceMetrics& _m;
    std::vector<StatRow> _rows;
};

// The fields stand in the order of trade_headers, so neither list can change without the other. An
// absent number is written as 0 and an absent time as an empty field, which keeps the record at
// full width.
QStringList trade_record(const ClosedTradeRecord& trade, const HistoryCsvInput& input) {
    const CurrencyConverter& money = input.converter;
    const double profit = trade.profit.value_or(0.0);
    // The engine writes none; a record restored from older state keeps one among its other keys.
    const double commission = report::commission_of(trade);
    // An asset that is present is kept even when empty. Only an absent one falls back to the
    // engine's symbol, and then to "Unknown" when that is empty as well.
    QString pair = trade.asset ? *trade.asset : input.engine_symbol;
    if (pair.isEmpty() && !trade.asset) pair = QStringLiteral("Unknown");
    auto time = [](const std::optional<DateTime>& value) {
        return value ? QString::fromStdString(value->strftime("%Y-%m-%d %H:%M:%S")) : QString();
    };
    // The side as the history table shows it: a spreadsheet of the file tells a buy from a sell.
    return {trade_side_text(trade),
            csv_format::guarded(pair),
            csv_format::fixed(trade.open_price.value_or(0.0), 5),
            csv_format::fixed(trade.close_price.value_or(0.0), 5),
            time(trade.open_time),
            time(trade.close_time),
            csv_format::fixed(trade.lot_size.value_or(0.0), 3),
            money.format(profit),
            money.format(trade.spread_cost.value_or(0.0)),
            money.format(trade.open_slippage_value.value_or(0.0)),
            money.format(trade.close_slippage_value.value_or(0.0)),
            money.format(commission),
            money.format(profit - commission),
            csv_format::guarded(trade.open_note.value_or(QString())),
            csv_format::guarded(trade.close_note.value_or(QString()))};
}

QString quoted(const QString& field) {
    static const QRegularExpression needs(QStringLiteral("[,\"\r\n]"));
    if (!field.contains(needs)) return field;
    QString body = field;
    // Inner quotes are doubled before the outer pair is added; the other way round the outer pair
    // would be doubled too.
    body.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    // Every inner line break is written as CR LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // CR LF pairs are already a single LF here, so this meets only lone CRs. Without that first
    // reduction one CR LF would end as two line breaks.
    body.replace(QChar('\r'), QChar('\n'));
    body.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return QChar('"') + body + QChar('"');
}

}  // namespace

namespace csv_format {

QString fixed(double value, int decimals) {
    // The replacement has two zeros for any positive number of decimals: an infinite price at 5
    // decimals reads "0.00", not "0.00000".
    if (!std::isfinite(value)) return decimals > 0 ? QStringLiteral("0.00") : QStringLiteral("0");
    return grouped(value, decimals);
}

// The value is already in percent and is not multiplied: 55.5 gives "55.50%", and NaN gives
// "nan%".
QString percent(double value) {
    if (!std::isfinite(value)) return special_float(value) + QChar('%');
    return fixed_point_text(value, 2) + QChar('%');
}

QString ratio(const MetricValue& value) {
    // Infinity may arrive as text and is recognised in any letter case and with spaces around it.
    // Other text is parsed and passed through this function again as a number, so " 1.85 " gives
    // "1.85"; text that is no number gives "0.00".
    if (value.is_text()) {
        const QString lower = std::get<QString>(value.storage()).trimmed().toLower();
        if (lower == QLatin1String("inf") || lower == QLatin1String("infinity")) return u("Vô hạn");
        bool ok = false;
        const double number = lower.toDouble(&ok);
        return ok ? ratio(MetricValue(number)) : QStringLiteral("0.00");
    }
    if (value.is_null()) return MISSING;
    const double number = value.to_double(0.0);
    // Positive infinity is taken out before the general check, which leaves NaN and negative
    // infinity to special_float.
    if (std::isinf(number) && number > 0) return u("Vô hạn");
    if (!std::isfinite(number)) return special_float(number);
    return fixed_point_text(number, 2);
}

QString reward_risk(double value) {
    if (!std::isfinite(value)) return QStringLiteral("1:") + special_float(value);
    return QStringLiteral("1:") + fixed_point_text(value, 2);
}

QString guarded(const QString& stored_text) {
    // A spreadsheet skips leading tabs and line breaks before it decides that a cell is a formula.
    qsizetype start = 0;
    while (start < stored_text.size() && (stored_text[start] == '\t' || stored_text[start] == '\r' || stored_text[start] == '\n'))
        ++start;
    // The apostrophe goes before the whole text, with its leading tabs and breaks kept behind it.
    // Text that is empty or holds only tabs and breaks comes back unchanged.
    if (start < stored_text.size()) {
        const QChar first = stored_text[start];
        if (first == '=' || first == '+' || first == '-' || first == '@') return QChar('\'') + stored_text;
    }
    return stored_text;
}

}  // namespace csv_format

// The match is exact, letter case included: "Both" gives none.
std::optional<HistoryExportType> history_export_type(const QString& text) {
    if (text == QLatin1String("history")) return HistoryExportType::History;
    if (text == QLatin1String("stats")) return HistoryExportType::Stats;
    if (text == QLatin1String("both")) return HistoryExportType::Both;
    return std::nullopt;
}

std::optional<std::vector<QStringList>> history_csv_records(const HistoryCsvInput& input, HistoryExportType type) {
    const QStringList trade_headers{u("Loại"), u("Cặp"), u("Giá mở"), u("Giá đóng"), u("Thời gian mở"),
                                    u("Thời gian đóng"), u("Khối lượng"), u("Lợi nhuận"), QStringLiteral("Spread"),
                                    u("Trượt mở"), u("Trượt đóng"), u("Hoa hồng"), u("Lợi nhuận ròng"),
                                    QStringLiteral("Open Note"), QStringLiteral("Close Note")};
    auto label = [&](const QString& text) { return input.english ? ui_export_label(text) : text; };
    std::vector<QStringList> records;
    // Only a pure history export can have nothing to say: without trades the combined one still
    // holds its header, the separator and the statistics.
    if (type == HistoryExportType::History && input.trades.empty()) return std::nullopt;
    // A statistics-only file borrows the first two trade headers for its label and value columns.
    const QStringList headers = type == HistoryExportType::Stats ? QStringList{u("Loại"), u("Cặp")} : trade_headers;
    QStringList shown_headers = headers;
    if (input.english)
        for (QString& header : shown_headers) header = ui_export_header(header);
    records.push_back(shown_headers);
    if (type != HistoryExportType::Stats)
        for (const ClosedTradeRecord& trade : input.trades) records.push_back(trade_record(trade, input));
    if (type == HistoryExportType::History) return records;
    const int width = type == HistoryExportType::Stats ? 2 : TRADE_COLUMNS;
    // Pads to the header's width so that the records of one file have equally many fields: 13
    // empty ones follow in a combined export, none in a statistics-only one.
    auto spread = [&](const QString& first, const QString& second) {
        QStringList record{first, second};
        while (record.size() < width) record.push_back(QString());
        return record;
    };
    if (type == HistoryExportType::Both) records.push_back(spread(label(u(STATS_SEPARATOR)), QString()));
    // rows() returns its vector by value, so the loop keeps the rows alive although the temporary
    // writer is gone before the first pass.
    for (const StatRow& row : StatsWriter(input).rows()) records.push_back(spread(label(row.label), row.value));
    return records;
}

QByteArray history_csv_bytes(const std::vector<QStringList>& records) {
    QString text;
    for (const QStringList& record : records) {
        QStringList fields;
        fields.reserve(record.size());
        for (const QString& field : record) fields.push_back(quoted(field));
        text += fields.join(QChar(','));
        text += QStringLiteral("\r\n");
    }
    // The byte-order mark lets spreadsheet programs recognise UTF-8; without it many of them read
    // the Vietnamese letters in a local code page.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

}  // namespace tessaro
