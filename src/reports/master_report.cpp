/*
 * Builds the master report's HTML text in one pass: the checked notes become filters and captions,
 * the statistics are computed for those filters, and the matching trades are collected once and
 * shared with the sections through a ReportContext. A failure while the filters, captions or
 * statistics are prepared gives an error page, and an empty result gives a page that names the
 * filters. Otherwise the fragments are joined in document order, the language pass runs over the
 * whole text, and the chart library goes in last. The collected trades are pointers into the
 * caller's history, which has to stay unchanged during the call.
 */
#include "reports/master_report.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/html/html_entities.h"
#include "reports/report_chart_library.h"
#include "reports/report_content.h"
#include "reports/report_page.h"
#include "support/clock.h"
#include "support/ui_html.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"

#include <cmath>
#include <limits>

namespace tessaro {

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// Turns the checked rows into the list of notes to accept. An absent widget, an empty selection or
// one that contains "All" gives no filter, even when other rows are checked with it. "blank"
// becomes the empty string, which matches a missing note: {"blank", "scalp"} gives {"", "scalp"}.
std::optional<std::vector<QString>> note_filter(const std::optional<QStringList>& selection) {
    if (!selection || selection->isEmpty() || selection->contains(QStringLiteral("All"))) return std::nullopt;
    std::vector<QString> filter;
    for (const QString& item : *selection) filter.push_back(item == QLatin1String("blank") ? QString() : item);
    return filter;
}

// Shows "All" in the same cases where note_filter gives no filter, so caption and filter agree.
// The names are escaped here, after joining; later code puts the caption into markup as it is and
// must not escape it again.
QString note_caption(const std::optional<QStringList>& selection) {
    if (!note_filter(selection)) return QStringLiteral("All");
    QStringList shown;
    for (const QString& item : *selection) shown.push_back(ui_system_note(item));
    return html::escape(shown.join(QStringLiteral(", ")), true);
}

// The match is exact and case-sensitive, and one equal entry is enough.
bool passes(const std::optional<std::vector<QString>>& filter, const QString& note) {
    if (!filter) return true;
    for (const QString& entry : *filter)
        if (entry == note) return true;
    return false;
}

// The message is exception text, so it is escaped before it goes into the markup.
QString error_page(const QString& message) {
    return ui_html(QStringLiteral("<div style=\"color:#d80000; padding:20px; background:#ffe6e6; border-radius:8px;\">") +
                       u("Lỗi khi tính metrics: ") + html::escape(message, true) + QStringLiteral("</div>"),
                   true);
}

QString no_trade_page(const QString& group_info) {
    return ui_html(group_info +
                       QStringLiteral("<div style=\"text-align:center; padding:40px; color:#d2332f; font-size:18px; "
                                      "background:#fdf2f2; border-radius:10px; border:1px solid #ebccd1;\">") +
                       u("<h2>Không có lệnh nào khớp bộ lọc hiện tại</h2>"
                         "<p>Hãy thử chọn \"All\" hoặc thay đổi filter khác để xem báo cáo.</p></div>"),
                   true);
}

// filter_desc goes in without escaping, because it is built from captions that note_caption has
// already escaped.
QString group_banner(const QString& filter_desc, long long total_after_filter) {
    return QStringLiteral("<div style=\"background:#e8f4fd; padding:15px; border-radius:8px; margin-bottom:20px; "
                          "border-left:5px solid #3498db; font-size:16px;\">"
                          "<strong style=\"color:#2c5aa0;\">") +
           u("Đang hiển thị báo cáo phân tích cho nhóm:") + QStringLiteral("</strong><br><span style=\"font-weight:bold;\">") +
           filter_desc + QStringLiteral("</span><br><span style=\"color:#555;\">") + u("Tổng lệnh sau lọc: ") +
           QString::number(total_after_filter) + QStringLiteral("</span></div>");
}

}  // namespace

QString report_money(const CurrencyConverter& converter, double value, bool force_sign, bool blank_zero) {
    // This test comes first because NaN fails the comparison below and would reach the converter.
    if (!std::isfinite(value)) return QStringLiteral("0");
    // The limit applies to the value before conversion: 0.004 and -0.004 both give the dash, 0.01
    // does not.
    if (blank_zero && std::fabs(value) < 0.01) return u("—");
    return converter.format(value, {}, force_sign);
}

QString report_money(const CurrencyConverter& converter, const QString& value, bool force_sign, bool blank_zero) {
    bool ok = false;
    // Text that does not parse, such as an empty string, gives "0". Text that parses as infinity
    // or NaN also ends as "0", through the finite check of the other overload.
    const double number = value.trimmed().toDouble(&ok);
    return ok ? report_money(converter, number, force_sign, blank_zero) : QStringLiteral("0");
}

// The result keeps the history order and holds pointers to its elements, so it is valid only while
// the vector lives and is not reallocated.
std::vector<const ClosedTradeRecord*> filter_report_trades(const std::vector<ClosedTradeRecord>& history,
                                                           const NoteFilters& filters) {
    std::vector<const ClosedTradeRecord*> out;
    for (const ClosedTradeRecord& trade : history) {
        // A missing note and one made of spaces both become the empty string here, the value that
        // "blank" stands for in a filter.
        const QString open_note = trade.open_note.value_or(QString()).trimmed();
        const QString close_note = trade.close_note.value_or(QString()).trimmed();
        if (passes(filters.open_note_filter, open_note) && passes(filters.close_note_filter, close_note))
            out.push_back(&trade);
    }
    return out;
}

ProfitList filtered_profit_list(const std::vector<const ClosedTradeRecord*>& filtered_trades) {
    ProfitList list;
    list.profits.reserve(filtered_trades.size());
    // A trade without a stored profit counts as 0.0, so it falls into the share of results >= 0.
    for (const ClosedTradeRecord* trade : filtered_trades) list.profits.push_back(trade->profit.value_or(0.0));
    // Leaves both shares at 0 for an empty list and avoids a division by zero below.
    if (list.profits.empty()) return list;
    std::size_t wins = 0;
    for (double profit : list.profits) wins += profit >= 0 ? 1 : 0;
    list.pos_pct = 100.0 * double(wins) / double(list.profits.size());
    // Taken as the remainder so that the two shares add up to 100: profits 5, 0 and -2 give two of
    // three, about 66.67 and 33.33.
    list.neg_pct = 100.0 - list.pos_pct;
    return list;
}

MasterReportSections default_master_report_sections() {
    MasterReportSections s;
    // The cover function needs no statistics but does need a date, so this adapter drops the
    // metrics and reads the program clock when the cover is built.
    s.cover = [](const ReportTrades& trades, const PerformanceMetrics&, const QString& file_name, const QString& open_caption,
                 const QString& close_caption, const CurrencyConverter& converter) {
        return build_master_report_cover(trades, file_name, open_caption, close_caption, converter,
                                         program_clock().now().date());
    };
    s.diagnose = diagnose_trade_section;
    s.notes = report_notes_section;
    s.equity = report_equity_section;
    s.risk = report_risk_section;
    s.distribution = report_distribution_section;
    s.exit = report_exit_section;
    s.direction = report_direction_section;
    return s;
}

QString analyze_metrics(const MasterReportInput& input) {
    PerformanceMetrics metrics;
    NoteFilters filters;
    QString open_caption;
    QString close_caption;
    // Only the filters, captions and statistics are covered by this block; an exception from a
    // section further down leaves analyze_metrics.
    try {
        filters.open_note_filter = note_filter(input.selected_open);
        filters.close_note_filter = note_filter(input.selected_close);
        open_caption = note_caption(input.selected_open);
        close_caption = note_caption(input.selected_close);
        metrics = input.metrics(filters);
    } catch (const std::exception& error) {
        log_caught_failure("building the master report");
        return error_page(QString::fromStdString(error.what()));
    }
    const QString filter_desc = QStringLiteral("Open Note: ") + open_caption + QStringLiteral(" | Close Note: ") + close_caption;
    // Static, so that the reference below can stand for a missing history without copying a
    // vector.
    static const std::vector<ClosedTradeRecord> no_history;
    const std::vector<ClosedTradeRecord>& history = input.trade_history ? *input.trade_history : no_history;
    const auto total_value = metrics.value("total_trades");
    // A missing total counts as 0 and leads to the no-trade page.
    const long long total_after_filter = total_value ? static_cast<long long>(total_value->to_double(0.0)) : 0;
    if (history.empty() || total_after_filter == 0) return no_trade_page(group_banner(filter_desc, total_after_filter));

    const CurrencyConverter& converter = *input.converter;
    const ReportTrades filtered = filter_report_trades(history, filters);
    const ProfitList profits = filtered_profit_list(filtered);
    // The values follow the field order of ReportContext. It keeps references to metrics, filtered
    // and profits, so these locals must outlive it. The equity series starts as the trade balance,
    // and the last, empty value is equity_funding.
    const ReportContext ctx{metrics,
                            converter,
                            converter.symbol(),
                            converter.rate_for(),
                            converter.decimals_for(),
                            filters,
                            filtered,
                            profits,
                            input.funding_history,
                            trade_balance_series(filtered, metrics.initial_balance.to_double(0.0)),
                            {}};
    const MasterReportSections& s = input.sections;

    QStringList html;
    // The quote of the lang attribute is still open after this text, so master_report_head has to
    // begin by closing it.
    html.push_back(QStringLiteral("<!doctype html><html lang=\"") + (ui_is_english() ? QStringLiteral("en") : QStringLiteral("vi")) +
                   master_report_head());
    html.push_back(master_report_chrome());
    html.push_back(s.cover(filtered, metrics, metrics.file_name, open_caption, close_caption, converter));
    html.push_back(s.notes(ctx, s));
    // Must run before the sections that read ctx.equity: the equity section replaces the trade
    // balance series there with the account equity curve.
    html.push_back(s.equity(ctx, s));
    html.push_back(s.risk(ctx, s));
    html.push_back(s.distribution(ctx, s));
    html.push_back(s.exit(ctx, s));
    html.push_back(s.direction(ctx, s));
    // Target of the cover's "#mr-conclusion" link, placed just before the overview diagnosis.
    html.push_back(QStringLiteral("<span id=\"mr-conclusion\"></span>"));
    html.push_back(s.diagnose(QStringLiteral("overview"), filtered, metrics, converter));
    for (const QString& fragment : input.extra_fragments) html.push_back(fragment);
    html.push_back(master_report_methodology(input.now));
    html.push_back(QStringLiteral("</main></div></div></body></html>"));

    // The language pass runs before the library is inserted, so it does not touch the script text.
    QString text = ui_html(html.join(QChar('\n')), true);
    // No value means the bundled copy, while a present but empty text removes the slot without
    // writing a script element.
    const QString library = input.chart_library.value_or(bundled_chart_library());
    const QString slot = QString::fromLatin1(REPORT_CHART_LIBRARY_SLOT);
    const qsizetype at = text.indexOf(slot);
    if (at >= 0) text.replace(at, slot.size(), library.isEmpty() ? QString() : QStringLiteral("<script>") + library + QStringLiteral("</script>"));
    return text;
}

}  // namespace tessaro
